// Save games: the slot files, the payload, the loader's conversions of older
// versions, the check value and the scrambler, the slot descriptions and the
// storage screen's callbacks.
#include "savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "fetext.h"
#include "game.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqtime.h"
#include "lvobjdisp.h"
#include "menus.h"
#include "options.h"
#include "research.h"
#include "save_bytes.h"
#include "user_settings.h"
#include "weapon.h"
#include "febrief.h"
#include "fecryo.h"
#include "feequip.h"
#include "mission.h"
#include "femain.h"
#include "feresearch.h"
#include "festorage.h"
#include "feworld.h"

// Row r of the visible rows describes slot save_slot_base + r + 1, so with a base of 10 the first
// row is slot 11. The row after the visible ones belongs to slot 0, the mortal game's file.
char save_slot_names[SAVE_SLOT_ROWS][SAVE_DESC_LEN];
// An alias of the slot 0 row, not a copy: a description that load_game or save_game_write puts
// here is in the list at once.
char (&save_active_desc)[SAVE_DESC_LEN] = save_slot_names[SAVE_SLOT_VISIBLE_ROWS];
s32 save_slot_base;
// Below zero no slot is chosen, 0 is the mortal game's slot, and higher numbers are ordinary
// slots.
s16 save_slot = -1;
// Description of the chosen ordinary slot. Saving takes its text from here and fills it in when it
// is empty; loading overwrites it with the description found in the file.
char save_slot_name[SAVE_DESC_LEN];
// Seed of the scrambler for slot 0. A slot 0 file can be read back only while this holds the value
// it was written with, so it has to change together with the file.
u32 save_mortal_salt;
// save_file_replace writes through this pointer. A replacement must return the number of bytes
// written, since any other result counts as a failed save.
s32 (*save_file_write)(TqFileHandle handle, const void *data, u32 count) = LqFileWrite;

namespace {

// ---------------------------------------------------------------------------
// The scrambler. STORED FORMAT: every value below is part of the save-file
// format; changing any of them makes every existing save unreadable. The
// scrambling hides the payload from casual editing only, it protects nothing.

struct SaveCryptoParams {
    u8 Len;    // words of the generator's table
    u8 LagA;   // the two entries added, this many places behind the position
    // In each row below this equals Len, so the second entry added is the one at the position
    // itself, just before it is overwritten.
    u8 LagB;
    u32 Mult;  // multiplier of the seeding generator while this table is filled
};

constexpr SaveCryptoParams save_crypto_params[3] = {
    {17, 5, 17, 69069u},
    {31, 3, 31, 1664525u},
    {55, 24, 55, 22695477u},
};
// Seed of the ordinary slots; the mortal game seeds with its salt.
constexpr u32 SAVE_CRYPTO_ORDINARY_SEED = 0x4E56524Bu;
// The seeding generator is a 32-bit multiplicative one (its state times the
// table's multiplier, wrapping at 2^32); each table entry takes the upper
// 16 bits of the state after a step.
constexpr int SAVE_CRYPTO_SEED_SHIFT = 16;
// Must be at least the largest Len above, because the three generators share one table type.
constexpr u8 SAVE_CRYPTO_TABLE_MAX = 55;

struct SaveCryptoGen {
    u32 Table[SAVE_CRYPTO_TABLE_MAX];
    // Entry the next step overwrites, always below the generator's Len; until then it holds the
    // oldest value of the table.
    u8 Pos;
    // Bit 32 of the last sum. It is not added into the next sum; save_crypto_docrypt reads it to
    // decide which generators step.
    u8 Carry;
};

// State shared by the whole scrambler. It moves on with each word processed, so
// save_crypto_make_hashtable has to run before every separate buffer.
SaveCryptoGen save_crypto_gens[3];

// An additive generator with two lags. With step 0 it returns the entry at the position and
// changes nothing, so asking again gives the same value; otherwise it makes a new entry and moves
// on.
u32 save_crypto_transform(int g, u8 step)
{
    SaveCryptoGen &gen = save_crypto_gens[g];
    const SaveCryptoParams &par = save_crypto_params[g];
    if (!step)
        return gen.Table[gen.Pos];
    // The sum is taken in 64 bits so that the carry survives: 0xFFFFFFFF + 2 stores 1 and leaves a
    // carry of 1. For the first table at position 0 the entries added are (0 + 17 - 5) % 17 = 12
    // and (0 + 17 - 17) % 17 = 0.
    const u64 sum = (u64)gen.Table[(gen.Pos + par.Len - par.LagA) % par.Len]
        + (u64)gen.Table[(gen.Pos + par.Len - par.LagB) % par.Len];
    gen.Table[gen.Pos] = (u32)sum;
    gen.Carry = (u8)(sum >> 32);
    gen.Pos = (u8)((gen.Pos + 1) % par.Len);
    return (u32)sum;
}

// ---------------------------------------------------------------------------
// Stored records, field by field; one list serves reading and writing.

// Each takes the record's address; one list serves reading and writing.
template <typename IO, typename B> void io_cryo(IO &io, B *b)
{
    // The order of these lines is the order in the file. Moving, adding or dropping one shifts
    // everything behind it, so such a change needs a new version and a branch for the old layout
    // in parse_payload.
    SAVE_FIELD(io, b, CryoAgents, Weapons);
    SAVE_FIELD(io, b, CryoAgents, Mods);
    SAVE_FIELD(io, b, CryoAgents, FemaleMask);
    SAVE_FIELD(io, b, CryoAgents, NameIndex);
    SAVE_FIELD(io, b, CryoAgents, FourPacks);
    SAVE_FIELD(io, b, CryoAgents, NumAgents);
}

template <typename IO, typename B> void io_research(IO &io, B *b)
{
    SAVE_FIELD(io, b, Research, WeaponProgress);
    SAVE_FIELD(io, b, Research, ModProgress);
    SAVE_FIELD(io, b, Research, WeaponDaysDone);
    SAVE_FIELD(io, b, Research, ModDaysDone);
    SAVE_FIELD(io, b, Research, WeaponFunding);
    SAVE_FIELD(io, b, Research, ModFunding);
    SAVE_FIELD(io, b, Research, Scientists);
    SAVE_FIELD(io, b, Research, NumLabs);
    SAVE_FIELD(io, b, Research, CurrentWeapon);
    SAVE_FIELD(io, b, Research, CurrentMod);
    SAVE_FIELD(io, b, Research, WeaponsAllowed);
    SAVE_FIELD(io, b, Research, ModsAllowed);
    SAVE_FIELD(io, b, Research, WeaponsCompleted);
    SAVE_FIELD(io, b, Research, ModsCompleted);
}

template <typename IO, typename B> void io_player(IO &io, B *b)
{
    for (int u = 0; u < LOCAL_USERS_MAX_COUNT; u++) {
        // The inputs of the local users come first, one whole set after another; each set is
        // addressed by hand from the start of the array inside the record.
        B *ui = b + offsetof(Player, UserInputs) + u * sizeof(UserInput);
        SAVE_FIELD(io, ui, UserInput, Bits);
        SAVE_FIELD(io, ui, UserInput, Dt);
        SAVE_FIELD(io, ui, UserInput, Turn);
        SAVE_FIELD(io, ui, UserInput, Unkn8);
        SAVE_FIELD(io, ui, UserInput, OnFace);
        SAVE_FIELD(io, ui, UserInput, ControlMode);
        SAVE_FIELD(io, ui, UserInput, Unkn32);
    }
    SAVE_FIELD(io, b, Player, ControlledThing);
    SAVE_FIELD(io, b, Player, Unkn152);
    SAVE_FIELD(io, b, Player, Agents);
    SAVE_FIELD(io, b, Player, PreviousWeapon);
    SAVE_FIELD(io, b, Player, PanelMode);
    SAVE_FIELD(io, b, Player, PanelWeapon);
    SAVE_FIELD(io, b, Player, Unkn184);
    SAVE_FIELD(io, b, Player, MissionAgentMask);
    SAVE_FIELD(io, b, Player, Unkn188);
    SAVE_FIELD(io, b, Player, SendArmed);
    SAVE_FIELD(io, b, Player, SendStep);
    SAVE_FIELD(io, b, Player, LastActionCode);
    SAVE_FIELD(io, b, Player, Unkn202);
    SAVE_FIELD(io, b, Player, DoubleMode);
    SAVE_FIELD(io, b, Player, Unkn207);
    SAVE_FIELD(io, b, Player, AgentWeapons);
    SAVE_FIELD(io, b, Player, AgentMods);
    SAVE_FIELD(io, b, Player, AimY);
    SAVE_FIELD(io, b, Player, ShotPoint);
    SAVE_FIELD(io, b, Player, Unkn246);
    SAVE_FIELD(io, b, Player, ShotFace);
    SAVE_FIELD(io, b, Player, Unkn250);
    SAVE_FIELD(io, b, Player, PointedThing);
    SAVE_FIELD(io, b, Player, Target);
    SAVE_FIELD(io, b, Player, TargetKind);
    SAVE_FIELD(io, b, Player, AgentFourPacks);
    SAVE_FIELD(io, b, Player, WeaponDelay);
    SAVE_FIELD(io, b, Player, AimX);
    SAVE_FIELD(io, b, Player, AimZ);
}

template <typename IO, typename B> void io_date(IO &io, B *b)
{
    io.field_at(b, sizeof(GameDate), 1);
}

template <typename IO, typename B> void io_mission_status(IO &io, B *b)
{
    SAVE_FIELD(io, b, MissionStatus, CityDays);
    SAVE_FIELD(io, b, MissionStatus, CityHours);
    SAVE_FIELD(io, b, MissionStatus, Days);
    SAVE_FIELD(io, b, MissionStatus, Hours);
    // The counters as eight words, then the rest of the union as bytes.
    SAVE_FIELD(io, b, MissionStatus, AgentsKilled);
    constexpr size_t counts_end = offsetof(MissionStatus, AgentsKilled) + sizeof(MissionStatus::AgentsKilled);
    // The length is worked out from the offsets, so this fills exactly the gap up to AgentsLost
    // and relies on that field lying behind the union.
    io.field_at(b + counts_end, offsetof(MissionStatus, AgentsLost) - counts_end, 1);
    SAVE_FIELD(io, b, MissionStatus, AgentsLost);
    SAVE_FIELD(io, b, MissionStatus, AgentsGained);
}

// Mail rows are all bytes.
template <typename IO, typename B> void io_row(IO &io, B *b)
{
    io.field_at(b, sizeof(EmailItem), 1);
}
// io_row uses the size of EmailItem for the new mail rows too, which holds only while both types
// are equally long.
static_assert(sizeof(EmailItem) == sizeof(NewMailItem));

template <typename Rec> u8 *rec_bytes(Rec &rec) { return reinterpret_cast<u8 *>(&rec); }

// A record's stored image, for the older versions that fill parts of it.
template <size_t N> void record_to_image(void (*io)(SaveWriter &, u8 *), u8 *rec, u8 (&img)[N])
{
    // The image starts as the current record in stored form. A caller then overwrites the ranges
    // an old file holds and turns it back with image_to_record, so the fields the file lacks keep
    // their current values.
    SaveWriter wr{std::span<u8>(img)};
    io(wr, rec);
}

template <size_t N> void image_to_record(void (*io)(SaveReader &, u8 *), const u8 (&img)[N], u8 *rec)
{
    SaveReader rd{std::span<const u8>(img)};
    io(rd, rec);
}

// Everything a payload holds, parsed and checked before any of it is applied.
struct SaveStaging {
    s32 Credits;
    alignas(8) CryoAgents Cryo;
    alignas(8) Research Rsrch;
    alignas(8) Player Plyr;
    GameDate Date, WepDate, ModDate;
    u8 NextEmail, NextBrief, OldMissionBrief, NextRef, NewMail, BackgroundType;
    // Signed on purpose: a positive value is a brief, a negative one an e-mail, and 0 means that
    // no mail is open.
    s8 OpenBrief;
    // False for versions below 10, and also when the open brief turned out stale; apply_payload
    // then leaves the mission records alone.
    TqBool HasMissionStatus;
    alignas(8) MissionStatus MStatus;
    EmailItem Emails[EMAILS_MAX_COUNT];
    EmailItem Briefs[BRIEFS_MAX_COUNT];
    NewMailItem NewMails[NEWMAILS_MAX_COUNT];
    u16 CurrentMissionState;
    u16 MissionOpen[std::size(mission_open)];
    s16 MissionState[std::size(mission_state)];
    u16 NextMission;
    // Indexed by mission number, with row 0 unused. The first three bytes are the special
    // triggers, the fourth is the Complete value.
    u8 MissionBytes[MISSIONS_MAX_COUNT][4];
    TqBool HasLogin;
    char Login[SAVE_LOGIN_NAME_LEN];
    TqBool HasCities;
    u8 CityInfo[CITIES_MAX_COUNT];
    u8 AutoResearch;
};

// Fourpack order of the consumable kinds, for the oldest player blocks.
constexpr u8 save_old_fourpack_kinds[FOURPACK_KINDS] = {12, 13, 6, 10, 11};
// Sizes of the blocks of the older versions.
constexpr size_t SAVE_OLD_CRYO_LEN = 228;
// Values in one progress history. The old files store two such histories in a row, with one byte
// for each value.
constexpr size_t SAVE_OLD_RESEARCH_HISTORY = RESEARCH_ITEMS * RESEARCH_HISTORY;
// This and the other constants ending in FROM are offsets in the stored image of the present
// record, not positions in the file. They have to be revised if the field lists above change.
constexpr size_t SAVE_OLD_RESEARCH_TAIL_FROM = 1280;
constexpr size_t SAVE_OLD_RESEARCH_SKIPPED = 640;
constexpr size_t SAVE_V4_PLAYER_HEAD = 144;
constexpr size_t SAVE_V4_PLAYER_TAIL_FROM = 282;
constexpr size_t SAVE_V4_PLAYER_TAIL = 48;
constexpr size_t SAVE_V0_PLAYER_HEAD = 164;
constexpr size_t SAVE_V0_PLAYER_FOURPACKS_FROM = 262;
constexpr size_t SAVE_V0_PLAYER_FOURPACKS = 8;
constexpr size_t SAVE_V10_MSTATUS_HEAD = 8;
constexpr size_t SAVE_V7_SKIPPED = 32;

// Returns true when the value is bad, so a chain of calls joined with || stops and logs at the
// first bad count.
TqBool save_count_bad(const char *fname, const char *what, int value, int min, int max)
{
    if (value >= min && value <= max)
        return false;
    LqErrorLog("KRVN: %s: \"%s\" holds %s %d outside %d..%d; not loaded\n", "load_game", fname, what, value, min,
        max);
    return true;
}

// Reads the payload strictly in stored order into the staging record and returns false as soon as
// it must be refused. The live game is read for defaults but not assigned to here, so a refused
// file leaves it as it was. The reader's ok flag is tested at a few points instead of after each
// read.
TqBool parse_payload(std::span<const u8> payload, u32 ver, const char *fname, SaveStaging *p_st)
{
    SaveStaging &st = *p_st;
    SaveReader rd{payload};
    st.Credits = (s32)rd.u32le();

    st.Cryo = cryo_agents;
    if (ver >= 5) {
        io_cryo(rd, rec_bytes(st.Cryo));
    } else {
        // Older files hold the first 228 bytes of the block and then the agent count as a single
        // byte. What lies between the two in the image keeps the current game's values.
        u8 img[sizeof(CryoAgents)];
        record_to_image(io_cryo<SaveWriter, u8>, rec_bytes(st.Cryo), img);
        rd.bytes(img, SAVE_OLD_CRYO_LEN);
        rd.bytes(&img[offsetof(CryoAgents, NumAgents)], 1);
        image_to_record(io_cryo<SaveReader, u8>, img, rec_bytes(st.Cryo));
    }
    for (int i = 0; i < CRYO_AGENTS_MAX; i++) {
        cybmod_fix_all(&st.Cryo.Mods[i]);
        // The fourpacks here are grouped by agent, so agent i starts at i * FOURPACK_KINDS. In the
        // player record they are grouped by kind instead.
        sanitize_weapon_quantities(&st.Cryo.Weapons[i], &st.Cryo.FourPacks[i * FOURPACK_KINDS]);
    }
    cryo_agents_record_check(&st.Cryo, fname);

    st.Rsrch = research;
    if (ver >= 3) {
        io_research(rd, rec_bytes(st.Rsrch));
    } else {
        u8 img[sizeof(Research)];
        record_to_image(io_research<SaveWriter, u8>, rec_bytes(st.Rsrch), img);
        for (size_t i = 0; i < 2 * SAVE_OLD_RESEARCH_HISTORY; i++) {
            // The histories were bytes and are now 16-bit words with the low byte first, so a
            // stored 200 becomes the bytes 200, 0. The factor 2 in the loop covers weapons and
            // mods together.
            img[2 * i] = rd.u8le();
            img[2 * i + 1] = 0;
        }
        // The rest of the old block matches the present layout from this offset to the end of the
        // record, so it is read straight into the image.
        rd.bytes(&img[SAVE_OLD_RESEARCH_TAIL_FROM], sizeof(Research) - SAVE_OLD_RESEARCH_TAIL_FROM);
        rd.skip(SAVE_OLD_RESEARCH_SKIPPED);
        image_to_record(io_research<SaveReader, u8>, img, rec_bytes(st.Rsrch));
    }

    // Starting from the current player gives the fields missing in an old block a value; the
    // remainder keeps the index inside the player array.
    st.Plyr = players[local_player_no % PLAYERS_LIMIT];
    if (ver >= 7) {
        io_player(rd, rec_bytes(st.Plyr));
    } else {
        u8 img[sizeof(Player)];
        record_to_image(io_player<SaveWriter, u8>, rec_bytes(st.Plyr), img);
        if (ver >= 4) {
            // Versions 4 to 6 hold two pieces of the image, bytes 0 to 143 and bytes 282 to 329;
            // the bytes between them stay as they are.
            rd.bytes(img, SAVE_V4_PLAYER_HEAD);
            rd.bytes(&img[SAVE_V4_PLAYER_TAIL_FROM], SAVE_V4_PLAYER_TAIL);
        } else {
            rd.bytes(img, SAVE_V0_PLAYER_HEAD);
            rd.bytes(&img[SAVE_V0_PLAYER_FOURPACKS_FROM], SAVE_V0_PLAYER_FOURPACKS);
        }
        image_to_record(io_player<SaveReader, u8>, img, rec_bytes(st.Plyr));
        if (ver < 4) {
            for (int a = 0; a < AGENTS_PER_PLAYER; a++) {
                for (int fp = 0; fp < FOURPACK_KINDS; fp++) {
                    // The oldest blocks are followed by this pass, which sets the fourpack to 1
                    // for each of these kinds an agent carries. The index runs by kind first: kind
                    // 2 of agent 1 is at 2 * AGENTS_PER_PLAYER + 1.
                    if (weapons_has_weapon(st.Plyr.AgentWeapons[a], save_old_fourpack_kinds[fp]))
                        st.Plyr.AgentFourPacks[fp * AGENTS_PER_PLAYER + a] = 1;
                }
            }
            // The oldest block does not supply these arrays, and without the clearing they would
            // keep the values of the game running before the load.
            std::memset(st.Plyr.AimX, 0, sizeof(st.Plyr.AimX));
            std::memset(st.Plyr.AimZ, 0, sizeof(st.Plyr.AimZ));
            std::memset(st.Plyr.WeaponDelay, 0, sizeof(st.Plyr.WeaponDelay));
        }
    }
    for (u16 &mods : st.Plyr.AgentMods)
        cybmod_fix_all(&mods);
    player_record_check(&st.Plyr, fname);

    io_date(rd, rec_bytes(st.Date));
    io_date(rd, rec_bytes(st.WepDate));
    io_date(rd, rec_bytes(st.ModDate));
    // Twelve bytes of counters start here. The first five values are each followed by a skipped
    // byte, while the last two stand side by side; the counters array in build_payload has the
    // same layout.
    st.NextEmail = rd.u8le();
    rd.skip(1);
    st.NextBrief = rd.u8le();
    rd.skip(1);
    st.OldMissionBrief = rd.u8le();
    rd.skip(1);
    // The cast brings the sign back: a stored 0xFE is -2, the second e-mail.
    st.OpenBrief = (s8)rd.u8le();
    rd.skip(1);
    st.NextRef = rd.u8le();
    rd.skip(1);
    st.NewMail = rd.u8le();
    st.BackgroundType = rd.u8le();
    if (!rd.ok) {
        LqErrorLog("KRVN: %s: \"%s\" cut short before the mail counters; not loaded\n", "load_game", fname);
        return false;
    }
    // These limits come from the array sizes. The counts drive the loops that fill the fixed mail
    // arrays below, and the campaign number is used as an index, so nothing may use them before
    // this test.
    if (save_count_bad(fname, "e-mail count", st.NextEmail, 0, EMAILS_MAX_COUNT)
        || save_count_bad(fname, "brief count", st.NextBrief, 0, BRIEFS_MAX_COUNT)
        || save_count_bad(fname, "new mail count", st.NewMail, 0, NEWMAILS_MAX_COUNT)
        || save_count_bad(fname, "campaign", st.BackgroundType, 0, CAMPAIGNS_MAX_COUNT - 1)
        || save_count_bad(fname, "open brief", st.OpenBrief, -EMAILS_MAX_COUNT, BRIEFS_MAX_COUNT)
        || save_count_bad(fname, "old mission brief", st.OldMissionBrief, 0, BRIEFS_MAX_COUNT))
        return false;
    // Games written before the mission brief was forgotten at a mission's
    // end may name a brief the lists no longer hold: the game loads with no
    // mail open, and its mission record, which belonged to no brief, is
    // dropped.
    TqBool open_brief_stale = false;
    // A narrower test than the one above, against the file's own counts: with 3 briefs and 2
    // e-mails, values from -2 to 3 are accepted and 5 is stale.
    if (st.OpenBrief < -(int)st.NextEmail || st.OpenBrief > (int)st.NextBrief) {
        LqWarnLog("KRVN: %s: \"%s\" holds open brief %d beyond its %d briefs and %d e-mails; none open\n",
            "load_game", fname, (int)st.OpenBrief, (int)st.NextBrief, (int)st.NextEmail);
        // Only noted here, because the mission record that follows must still be read in full to
        // keep the reader in step.
        open_brief_stale = true;
    }
    if (st.OldMissionBrief > st.NextBrief) {
        LqWarnLog("KRVN: %s: \"%s\" holds old mission brief %d beyond its %d briefs; none\n", "load_game", fname,
            (int)st.OldMissionBrief, (int)st.NextBrief);
        st.OldMissionBrief = 0;
    }

    st.HasMissionStatus = (ver >= 10);
    // The current record serves as the starting point, so that fields a version 10 or 11 block
    // lacks have a value. When no record belongs to the open brief the start is all default
    // values.
    st.MStatus = (st.OpenBrief >= 0 && st.OpenBrief < MISSION_STATUS_LIMIT) ? mission_status[st.OpenBrief]
                                                                             : MissionStatus{};
    if (ver >= 12) {
        io_mission_status(rd, rec_bytes(st.MStatus));
    } else if (ver >= 10) {
        u8 img[sizeof(MissionStatus)];
        record_to_image(io_mission_status<SaveWriter, u8>, rec_bytes(st.MStatus), img);
        // Versions 10 and 11 store eight leading bytes, two that are skipped, and then the lost
        // and gained agents as one byte each.
        rd.bytes(img, SAVE_V10_MSTATUS_HEAD);
        rd.skip(2);
        img[offsetof(MissionStatus, AgentsLost)] = rd.u8le();
        img[offsetof(MissionStatus, AgentsGained)] = rd.u8le();
        image_to_record(io_mission_status<SaveReader, u8>, img, rec_bytes(st.MStatus));
    }
    if (open_brief_stale) {
        st.OpenBrief = 0;
        st.HasMissionStatus = false;
    }
    // The rows have no count of their own in front of them; the three counts checked above decide
    // where each list ends.
    for (u8 i = 0; i < st.NextEmail; i++)
        io_row(rd, rec_bytes(st.Emails[i]));
    for (u8 i = 0; i < st.NextBrief; i++)
        io_row(rd, rec_bytes(st.Briefs[i]));
    for (u8 i = 0; i < st.NewMail; i++)
        io_row(rd, rec_bytes(st.NewMails[i]));
    st.CurrentMissionState = rd.u16le();
    rd.field(st.MissionOpen);
    rd.field(st.MissionState);
    if (ver <= 7)
        rd.skip(SAVE_V7_SKIPPED);
    if (ver >= 12) {
        // Both layouts take two bytes, so what follows lies at the same place: the older versions
        // use a byte and a skipped byte, version 12 a full word.
        st.NextMission = rd.u16le();
    } else {
        st.NextMission = rd.u8le();
        rd.skip(1);
    }
    if (!rd.ok) {
        LqErrorLog("KRVN: %s: \"%s\" cut short before the missions; not loaded\n", "load_game", fname);
        return false;
    }
    // The trigger bytes land on the records of the campaign as it is reloaded.
    const u16 campaign_missions = campaign_missions_count(st.BackgroundType);
    // The value is one more than the highest mission number, as missions count from 1: 5 stands
    // for missions 1 to 4. It may exceed neither the array nor the campaign.
    if (save_count_bad(fname, "mission count", st.NextMission, 0, std::min<int>(MISSIONS_MAX_COUNT, campaign_missions)))
        return false;
    for (u16 missi = 1; missi < st.NextMission; missi++) {
        rd.bytes(st.MissionBytes[missi], 3);
        // Version 0 and 1 files have no Complete byte. The value filled in here is only a
        // placeholder, as apply_payload does not use it for those versions.
        st.MissionBytes[missi][3] = (ver >= 2) ? rd.u8le() : (u8)mission_list[missi].Complete;
    }
    st.HasLogin = (ver >= 6);
    if (st.HasLogin)
        rd.bytes(st.Login, sizeof(st.Login));
    st.HasCities = (ver >= 11);
    st.AutoResearch = ingame.AutoResearch;
    if (st.HasCities) {
        // The file does not say how many cities it holds. The count comes from the loaded city
        // list, which must be as long as it was at saving, or AutoResearch is read from the wrong
        // byte.
        const u8 ncities = std::min<u8>(num_cities, CITIES_MAX_COUNT);
        rd.bytes(st.CityInfo, ncities);
        st.AutoResearch = rd.u8le();
    }
    // The last test covers everything since the mission count. Bytes left over are accepted, as
    // build_payload pads the end.
    if (!rd.ok) {
        LqErrorLog("KRVN: %s: \"%s\" cut short in its payload of %u bytes; not loaded\n", "load_game", fname,
            (unsigned)payload.size());
        return false;
    }
    return true;
}

// Copies a completely parsed record into the live game. It has no way to fail, so it may be called
// only after parse_payload returned true. The order matters: the campaign is reloaded in the
// middle, and the values that belong to its missions go in afterwards.
void apply_payload(const SaveStaging &st, u32 ver, const char *fname)
{
    ingame.Credits = st.Credits;
    cryo_agents = st.Cryo;
    research = st.Rsrch;
    players[local_player_no % PLAYERS_LIMIT] = st.Plyr;
    // Runs after both the agents and the player are assigned, so that it works on the loaded
    // records and not on those of the game before.
    players_sync_from_cryo();
    global_date = st.Date;
    research_curr_wep_date = st.WepDate;
    research_curr_mod_date = st.ModDate;
    global_date_research_ticks_reset();
    next_email = st.NextEmail;
    next_brief = st.NextBrief;
    old_mission_brief = st.OldMissionBrief;
    open_brief = st.OpenBrief;
    next_ref = st.NextRef;
    new_mail = st.NewMail;
    background_type = st.BackgroundType;
    // Rebuilds the mission list and next_mission for the loaded campaign. The triggers and
    // Complete values below would be lost if they were set before this.
    load_missions(background_type);
    if (st.HasMissionStatus && open_brief >= 0 && open_brief < MISSION_STATUS_LIMIT)
        mission_status[open_brief] = st.MStatus;
    // The mail stores hold the loaded mail and nothing of the game before
    // past it.
    std::fill(std::copy_n(st.Emails, st.NextEmail, email_store), std::end(email_store), EmailItem{});
    // copy_n returns the place after the last row copied and the fill goes on from there: with 3
    // briefs, rows 0 to 2 are loaded and row 3 onward is emptied.
    std::fill(std::copy_n(st.Briefs, st.NextBrief, brief_store), std::end(brief_store), EmailItem{});
    std::fill(std::copy_n(st.NewMails, st.NewMail, newmail_store), std::end(newmail_store), NewMailItem{});
    ingame.CurrentMissionState = st.CurrentMissionState;
    std::copy(std::begin(st.MissionOpen), std::end(st.MissionOpen), mission_open);
    std::copy(std::begin(st.MissionState), std::end(st.MissionState), mission_state);
    if (st.NextMission > next_mission)
        LqErrorLog("KRVN: %s: \"%s\" holds %d missions, the campaign reloaded %d; the rest skipped\n", "load_game",
            fname, (int)st.NextMission - 1, (int)next_mission - 1);
    int bad_triggers = 0;
    // Bounded by both counts, so a file with more missions than the reloaded campaign cannot write
    // past the campaign's records.
    for (u16 missi = 1; missi < st.NextMission && missi < next_mission; missi++) {
        Mission *p_missi = &mission_list[missi];
        for (int i = 0; i < 3; i++) {
            const u8 trig = st.MissionBytes[missi][i];
            // A trigger has to name an existing mission: with next_mission at 12, 11 is kept,
            // while 12 becomes 0 and is counted for the warning.
            p_missi->SpecialTrigger[i] = (trig < next_mission) ? trig : 0;
            bad_triggers += (trig >= next_mission);
        }
        if (ver >= 2)
            p_missi->Complete = (s8)st.MissionBytes[missi][3];
    }
    if (bad_triggers != 0)
        LqWarnLog("KRVN: %s: \"%s\" names %d missions outside the campaign as triggers; cleared\n", "load_game",
            fname, bad_triggers);
    if (st.HasLogin) {
        // The whole name is cleared first, so that nothing of a longer earlier name remains behind
        // the bytes copied.
        std::memset(login_name, 0, sizeof(login_name));
        std::memcpy(login_name, st.Login, sizeof(st.Login));
    } else if (login_name[0] == '\0') {
        // Files before version 6 hold no name. The one already set stays, and only an empty one
        // gets this default.
        LqStringCopy(login_name, "ANON", sizeof(login_name));
    }
    // No mark or offered level of the game before stays on the cities; the
    // pages mark them again from the loaded briefs.
    cities_forget_briefs_marks();
    if (st.HasCities) {
        for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++) {
            // The level is stored before the recount of the same city, and both follow the
            // clearing of the old marks.
            cities[city].Info = st.CityInfo[city];
            recount_city_credit_reward_of_briefs(city);
        }
        ingame.AutoResearch = st.AutoResearch;
    }
}

// Builds the payload into the buffer; its length, or 0 when it does not fit.
u32 build_payload(u8 *buf, u32 size)
{
    // Writes what the newest branches of parse_payload read, in the same order; the two have to be
    // changed together. The writer's ok flag is tested once at the end, so a full buffer shows up
    // as a length of 0.
    SaveWriter wr{std::span<u8>(buf, size)};
    wr.put_u32((u32)ingame.Credits);
    io_cryo(wr, rec_bytes(cryo_agents));
    io_research(wr, rec_bytes(research));
    io_player(wr, rec_bytes(players[local_player_no % PLAYERS_LIMIT]));
    io_date(wr, rec_bytes(global_date));
    io_date(wr, rec_bytes(research_curr_wep_date));
    io_date(wr, rec_bytes(research_curr_mod_date));
    // Catches a field list that has changed length without the fixed end being adjusted. A writer
    // that ran out of room is let through, as it is reported by the return value.
    LQASSERT(!wr.ok || wr.pos == SAVE_PAYLOAD_FIXED_END, "src/savegame");
    // Counts beyond their stores are not written (and their rows not either).
    const u8 nemail = (u8)std::min<u16>(next_email, EMAILS_MAX_COUNT);
    const u8 nbrief = (u8)std::min<u16>(next_brief, BRIEFS_MAX_COUNT);
    const u8 nnewmail = std::min<u8>(new_mail, NEWMAILS_MAX_COUNT);
    // A negative open brief is stored as its low byte, -2 as 0xFE, and parse_payload casts it back
    // to a signed value.
    const u8 counters[12] = {nemail, 0, nbrief, 0, (u8)old_mission_brief, 0, (u8)open_brief, 0, (u8)next_ref, 0,
        nnewmail, background_type};
    wr.bytes(counters, sizeof(counters));
    if (open_brief >= 0 && open_brief < MISSION_STATUS_LIMIT) {
        io_mission_status(wr, rec_bytes(mission_status[open_brief]));
    } else {
        // The record takes its place in the file even when no brief is open, because the reader
        // expects it in every file from version 10 on.
        wr.zeros(sizeof(MissionStatus));
    }
    for (u8 i = 0; i < nemail; i++)
        io_row(wr, rec_bytes(email_store[i]));
    for (u8 i = 0; i < nbrief; i++)
        io_row(wr, rec_bytes(brief_store[i]));
    for (u8 i = 0; i < nnewmail; i++)
        io_row(wr, rec_bytes(newmail_store[i]));
    wr.put_u16(ingame.CurrentMissionState);
    wr.field(mission_open);
    wr.field(mission_state);
    const u16 nmissions = std::min<u16>(next_mission, MISSIONS_MAX_COUNT);
    wr.put_u16(nmissions);
    for (u16 missi = 1; missi < nmissions; missi++) {
        wr.bytes(mission_list[missi].SpecialTrigger, 3);
        wr.put_u8((u8)mission_list[missi].Complete);
    }
    // Written at its full fixed length whatever the length of the name, so the city bytes behind
    // it do not move.
    wr.bytes(login_name, SAVE_LOGIN_NAME_LEN);
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++)
        wr.put_u8(cities[city].Info);
    wr.put_u8(ingame.AutoResearch);
    // load_game refuses lengths that are not a multiple of 8, so a payload of 1001 bytes gets 7
    // zeros and ends at 1008. The test of ok stops the loop when the buffer has no room for the
    // padding.
    while (wr.ok && wr.pos % 8 != 0)
        wr.put_u8(0);
    return wr.ok ? (u32)wr.pos : 0;
}

void make_save_description(char *desc)
{
    const char *name = nullptr;
    if (background_type < CAMPAIGNS_MAX_COUNT)
        name = campaigns[background_type].TextName;
    char text[128];
    // A campaign named Abc on day 5, month 3, year 95 gives "ABC 05:03:95 NC". An unknown campaign
    // leaves the name empty, and the result is cut to the description's length.
    std::snprintf(text, sizeof(text), "%s %02d:%02d:%02d NC", (name != nullptr) ? name : "", (int)global_date.Day,
        (int)global_date.Month, (int)global_date.Year);
    LqStringToUpper(text);
    LqStringCopy(desc, text, SAVE_DESC_LEN);
}

void show_gui_alert(u16 text_id)
{
    const char *text = gui_strings[text_id];
    // The text is passed as an argument and not as the format, so a percent sign in it is shown as
    // it stands.
    alert_box_text_fmt("%s", (text != nullptr) ? text : "");
}

enum SaveAlertTexts : u16 {
    GUI_STRING_NO_SLOT = 564,
    GUI_STRING_LOAD_NO_FILE = 565,
    GUI_STRING_SAVE_FAILED = 566,
    GUI_STRING_LOAD_BAD_FILE = 567,
    GUI_STRING_SAVE_DONE = 571,
    GUI_STRING_LOAD_DONE = 572,
};

constexpr u8 SCREEN_TYPE_NONE = 99;

// The opening of the load and save buttons: the description of the chosen
// slot, or null with the button's result in *p_result (0 outside a
// single-player game, 1 after the alert that no slot is chosen). A slot
// scrolled out of the list is not acted on: the page shows no slot chosen.
char *chosen_slot_desc_row(int *p_result)
{
    if (login_control.State != LOGIN_STATE_SINGLE) {
        *p_result = 0;
        return nullptr;
    }
    // The negative value is tested on its own first; together with save_slot_in_view this leaves
    // slot 0 and the slots of the visible rows.
    if (save_slot < 0 || !save_slot_in_view()) {
        show_gui_alert(GUI_STRING_NO_SLOT);
        *p_result = 1;
        return nullptr;
    }
    // The result is a writable buffer of SAVE_DESC_LEN characters, which load_game fills and
    // save_game_write may fill.
    return save_slot == 0 ? save_active_desc : save_slot_name;
}

} // namespace

// ---------------------------------------------------------------------------
// Check value and scrambler.

u32 save_buffer_hash(const u8 *data, u32 length)
{
    // XOR of the data taken as 32-bit words with the low byte first. Missing bytes of a last short
    // word count as zero, so 01 00 00 00 02 gives 1 ^ 2 = 3, and empty data gives 0.
    u32 hash = 0;
    for (u32 i = 0; i < length; i += 4) {
        u32 word = 0;
        for (u32 k = 0; k < 4 && i + k < length; k++)
            word |= (u32)data[i + k] << (8 * k);
        hash ^= word;
    }
    return hash;
}

void save_crypto_make_hashtable(u8 ordinary)
{
    // One state runs through all three tables: the second goes on from where the first stopped, so
    // the order of the tables is part of the format as well.
    u32 state = ordinary ? SAVE_CRYPTO_ORDINARY_SEED : save_mortal_salt;
    for (int g = 0; g < 3; g++) {
        SaveCryptoGen &gen = save_crypto_gens[g];
        std::memset(&gen, 0, sizeof(gen));
        for (u8 i = 0; i < save_crypto_params[g].Len; i++) {
            // As the state is only ever multiplied, a seed of 0 stays 0 and fills the tables with
            // zeros; save_game_write therefore never picks 0 as a salt.
            state *= save_crypto_params[g].Mult;
            gen.Table[i] = state >> SAVE_CRYPTO_SEED_SHIFT;
        }
    }
    for (int g = 0; g < 3; g++) {
        save_crypto_gens[g].Pos = 0;
        // One step before use leaves each position at 1. The entries are still 16-bit values whose
        // sum cannot reach 2^32, so the carries start at 0 and the first word of data steps all
        // three generators.
        save_crypto_transform(g, 1);
    }
}

u32 save_crypto_transform1(u8 step) { return save_crypto_transform(0, step); }
u32 save_crypto_transform2(u8 step) { return save_crypto_transform(1, step); }
u32 save_crypto_transform3(u8 step) { return save_crypto_transform(2, step); }

// Combines the data with a key stream by XOR, so the same call scrambles and restores, provided
// the tables were freshly made with the same seed. It works on whole words: a length that is not a
// multiple of 4 leaves the last bytes unchanged.
void save_crypto_docrypt(u8 *data, u32 length)
{
    for (u32 i = 0; i + 4 <= length; i += 4) {
        // The carries are read before any generator moves, as a step changes its own carry. With
        // carries 1, 0, 0 the first generator stands still and gives its waiting entry while the
        // others step; with equal carries all three step.
        const u8 c1 = save_crypto_gens[0].Carry, c2 = save_crypto_gens[1].Carry, c3 = save_crypto_gens[2].Carry;
        // The generator whose carry differs from the other two is only asked.
        const u8 s1 = (c1 == c2 || c1 == c3) ? 1 : 0;
        const u8 s2 = (c2 == c1 || c2 == c3) ? 1 : 0;
        const u8 s3 = (c3 == c1 || c3 == c2) ? 1 : 0;
        u32 key = save_crypto_transform1(s1);
        key ^= save_crypto_transform2(s2);
        key ^= save_crypto_transform3(s3);
        for (int k = 0; k < 4; k++)
            data[i + k] ^= (u8)(key >> (8 * k));
    }
}

u32 save_game_encrypt(u32 version, u8 ordinary, u8 *data, u32 length)
{
    (void)version;
    // The check value is taken from the plain payload, before the buffer is scrambled in place;
    // the reading side computes it after restoring.
    const u32 check = save_buffer_hash(data, length);
    save_crypto_make_hashtable(ordinary);
    save_crypto_docrypt(data, length);
    return check;
}

TqBool save_game_decrypt_and_verify(u32 version, u8 ordinary, u8 *data, u32 length, u32 check)
{
    (void)version;
    // The flag must be the one used at saving, since it selects the seed. The buffer is changed in
    // place even when the check then fails.
    save_crypto_make_hashtable(ordinary);
    save_crypto_docrypt(data, length);
    return save_buffer_hash(data, length) == check;
}

// ---------------------------------------------------------------------------
// Files.

int save_file_replace(const char *fname, const u8 *data, u32 length)
{
    // The data goes to a second file beside the target and takes its name only when complete, so a
    // failure before the rename leaves the old file untouched. Returns 1 on success and -1 on
    // failure.
    char tmp_fname[KV_FNAME_SIZE];
    int n = std::snprintf(tmp_fname, sizeof(tmp_fname), "%s.tmp", fname);
    // snprintf returns the length the full name would need, so a result that reaches the array
    // size means the name was cut.
    if (n < 0 || (size_t)n >= sizeof(tmp_fname)) {
        LqErrorLog("KRVN: %s: File name too long: \"%s\"\n", "save_file_replace", fname);
        return -1;
    }
    TqFileHandle fh = LqFileOpen(tmp_fname, LQ_FILE_MODE_NEW);
    if (fh == LQ_FILE_INVALID) {
        LqErrorLog("KRVN: %s: Could not create \"%s\"\n", "save_file_replace", tmp_fname);
        return -1;
    }
    TqBool ok = save_file_write(fh, data, length) == (s32)length;
    // The flush comes before the rename, so that the final name is not given to contents that have
    // yet to reach the disk.
    ok = ok && LqFileFlush(fh) == 1;
    // The close stands first in the expression so that it runs even after a failed write or flush;
    // the other way round the handle would stay open.
    ok = (LqFileClose(fh) == 1) && ok;
    if (!ok || LqFileRename(tmp_fname, fname) != 1) {
        LqErrorLog("KRVN: %s: Could not write \"%s\"; the previous file kept\n", "save_file_replace", fname);
        LqFileDelete(tmp_fname);
        return -1;
    }
    // The rename reaches the disk with its directory.
    char dir[KV_FNAME_SIZE];
    LqStringCopy(dir, fname, sizeof(dir));
    char *sep = std::strrchr(dir, '/');
    // Where the file layer cannot name the directory (a place of the
    // file-name transform), there is nothing to open and nothing to log.
    if (sep != nullptr) {
        *sep = '\0';
        // The cut at the last slash turns "save/a.gam" into "save". The result of this flush does
        // not change the return value, as the new file is already in place.
        TqFileHandle dh = LqFileExists(dir) ? LqFileOpen(dir, LQ_FILE_MODE_READ_ONLY) : LQ_FILE_INVALID;
        if (dh != LQ_FILE_INVALID) {
            LqFileFlush(dh);
            LqFileClose(dh);
        }
    }
    return 1;
}

// Returns 0 on success and 1 on failure, unlike save_file_replace. The description must be
// SAVE_DESC_LEN characters long, as all of them are copied into the file, and it may be filled in
// here.
int save_game_write(u8 slot, char *desc)
{
    if (save_game_buffer == nullptr) {
        LqErrorLog("KRVN: %s: No save buffer, slot %d not written\n", "save_game_write", (int)slot);
        return 1;
    }
    const u32 length = build_payload(save_game_buffer, SAVE_GAME_BUFFER_SIZE);
    if (length == 0) {
        LqErrorLog("KRVN: %s: Payload does not fit the save buffer, slot %d not written\n", "save_game_write",
            (int)slot);
        return 1;
    }
    // A mortal game goes to slot 0 whatever slot is passed, and its description is made anew at
    // each save.
    const TqBool mortal = (ingame.Flags & GamF_MortalGame) != 0;
    if (mortal || desc[0] == '\0')
        make_save_description(desc);
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), mortal ? 0 : slot);

    // A mortal save takes a new salt; it is kept only once the file is in place.
    const u32 old_salt = save_mortal_salt;
    if (mortal) {
        // Saves within one second still get salts of their own, so that the
        // copy before stops loading; 0 would leave the payload unscrambled.
        u32 salt = (u32)LqTimeSec();
        while (salt == old_salt || salt == 0)
            salt++;
        // Has to be set before the encryption, which takes its seed from this variable.
        save_mortal_salt = salt;
    }
    // From here on the save buffer holds the scrambled payload and no longer the plain one.
    const u32 check = save_game_encrypt(SAVE_GAME_VERSION, mortal ? 0 : 1, save_game_buffer, length);
    std::vector<u8> file;
    file.reserve(SAVE_HEADER_LEN + length + SAVE_CHECK_LEN);
    // The file is the description, the payload length, the version, the payload and the check
    // value, in this order. It is put together in memory so that it can be written with one call.
    file.insert(file.end(), desc, desc + SAVE_DESC_LEN);
    file.resize(SAVE_HEADER_LEN + length + SAVE_CHECK_LEN);
    SaveWriter wr{std::span<u8>(file).subspan(SAVE_DESC_LEN)};
    wr.put_u32(length);
    wr.put_u32(SAVE_GAME_VERSION);
    wr.bytes(save_game_buffer, length);
    wr.put_u32(check);
    if (!wr.ok || save_file_replace(fname, file.data(), (u32)file.size()) != 1) {
        // The file still in slot 0 was scrambled with the old salt, so losing that value here
        // would make the earlier save unreadable.
        save_mortal_salt = old_salt;
        LqErrorLog("KRVN: %s: Slot %d not saved\n", "save_game_write", (int)slot);
        return 1;
    }
    // Only now does the file on disk match the new salt, so this must not move ahead of the write.
    if (mortal)
        resave_salt_to_keys();
    save_user_settings();
    return 0;
}

// Checks the file from the outside in: header, length, version, check value, then the payload
// itself. Live game state is replaced only after all of them pass, but the description and the
// save buffer are overwritten earlier, even if the load then fails.
int load_game(u16 slot, char *desc)
{
    if (save_game_buffer == nullptr) {
        LqErrorLog("KRVN: %s: No save buffer, slot %d not loaded\n", "load_game", (int)slot);
        return SvLd_NO_FILE;
    }
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), slot);
    if (!LqFileExists(fname))
        return SvLd_NO_FILE;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID)
        return SvLd_NO_FILE;
    const s32 flen = LqFileLengthHandle(fh);
    std::memset(desc, 0, SAVE_DESC_LEN);
    // The count is not tested, because a file that ends inside the description also fails the
    // header read that follows.
    LqFileRead(fh, desc, SAVE_DESC_LEN);
    desc[SAVE_DESC_LEN - 1] = '\0';
    u8 head[8];
    if (LqFileRead(fh, head, sizeof(head)) != (s32)sizeof(head)) {
        LqFileClose(fh);
        LqErrorLog("KRVN: %s: \"%s\" cut short in its header; not loaded\n", "load_game", fname);
        return SvLd_BAD_FILE;
    }
    SaveReader hr{std::span<const u8>(head)};
    const u32 length = hr.u32le();
    const u32 version = hr.u32le();
    // The length is tested before it is used to fill the buffer. The sum is made in 64 bits so
    // that it cannot wrap, and a file longer than needed is accepted.
    if (length > SAVE_GAME_BUFFER_SIZE || length % 8 != 0
        || (s64)SAVE_HEADER_LEN + length + SAVE_CHECK_LEN > (s64)flen) {
        LqFileClose(fh);
        LqErrorLog("KRVN: %s: \"%s\" of %d bytes holds a payload length of %u; not loaded\n", "load_game", fname,
            (int)flen, (unsigned)length);
        return SvLd_BAD_FILE;
    }
    u8 tail[SAVE_CHECK_LEN];
    const TqBool read_ok = LqFileRead(fh, save_game_buffer, length) == (s32)length
        && LqFileRead(fh, tail, sizeof(tail)) == (s32)sizeof(tail);
    LqFileClose(fh);
    if (!read_ok) {
        LqErrorLog("KRVN: %s: Could not read \"%s\"; not loaded\n", "load_game", fname);
        return SvLd_BAD_FILE;
    }
    if (version > SAVE_GAME_VERSION) {
        LqErrorLog("KRVN: %s: \"%s\" has unsupported format version %u; not loaded\n", "load_game", fname,
            (unsigned)version);
        return SvLd_BAD_FILE;
    }
    SaveReader tr{std::span<const u8>(tail)};
    const u32 check = tr.u32le();
    TqBool valid;
    // Older versions store the payload unscrambled, with the same check value. For the others slot
    // 0 selects the mortal salt and any other slot the fixed seed.
    if (version > SAVE_LAST_PLAIN_VERSION)
        valid = save_game_decrypt_and_verify(version, slot != 0, save_game_buffer, length, check);
    else
        valid = save_buffer_hash(save_game_buffer, length) == check;
    if (!valid) {
        LqErrorLog("KRVN: %s: \"%s\" fails its check value; not loaded\n", "load_game", fname);
        return SvLd_BAD_FILE;
    }
    static SaveStaging staging;
    // The object outlives the call, so it is reset to keep rows and flags of an earlier load out
    // of this one.
    staging = SaveStaging{};
    if (!parse_payload(std::span<const u8>(save_game_buffer, length), version, fname, &staging))
        return SvLd_BAD_FILE;
    apply_payload(staging, version, fname);
    read_user_settings();
    // The loaded credits become the new baseline and the spending starts again from zero.
    login_control.StartCash = (u32)staging.Credits;
    ingame.CashAtStart = staging.Credits;
    ingame.Expenditure = 0;
    return SvLd_OK;
}

void load_save_slot_names()
{
    for (int row = 0; row < SAVE_SLOT_ROWS; row++) {
        char *p_row = save_slot_names[row];
        // With a base of 10 and row 2 this is slot 13; a row past the visible ones stands for slot
        // 0.
        const u16 slot = (row < SAVE_SLOT_VISIBLE_ROWS) ? (u16)(save_slot_base + row + 1) : 0;
        char fname[KV_FNAME_SIZE];
        get_saved_game_fname(fname, sizeof(fname), slot);
        // Cleared before the file is looked for, so that each continue below leaves an empty row
        // and not the text of a slot shown earlier.
        p_row[0] = '\0';
        if (!LqFileExists(fname))
            continue;
        TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
        if (fh == LQ_FILE_INVALID)
            continue;
        // A file too short for a whole description is listed as empty instead of with a piece of
        // text.
        if (LqFileRead(fh, p_row, SAVE_DESC_LEN) != SAVE_DESC_LEN)
            p_row[0] = '\0';
        p_row[SAVE_DESC_LEN - 1] = '\0';
        LqFileClose(fh);
    }
}

TqBool save_slot_in_view()
{
    if (save_slot == 0)
        return true;
    // The inverse of the row numbering in load_save_slot_names: with a base of 10, slot 13 is row
    // 2 and slot 10 is row -1, out of view.
    const s32 row = save_slot - save_slot_base - 1;
    return save_slot > 0 && row >= 0 && row < SAVE_SLOT_VISIBLE_ROWS;
}

int load_game_slot()
{
    // Returns 0 only outside a single-player game. Every other path returns 1, failures included,
    // since the player has already been told by an alert.
    int result = 0;
    char *p_desc = chosen_slot_desc_row(&result);
    if (p_desc == nullptr)
        return result;
    const int ret = load_game((u16)save_slot, p_desc);
    if (ret == SvLd_NO_FILE) {
        show_gui_alert(GUI_STRING_LOAD_NO_FILE);
        return 1;
    }
    if (ret != SvLd_OK) {
        show_gui_alert(GUI_STRING_LOAD_BAD_FILE);
        return 1;
    }
    show_gui_alert(GUI_STRING_LOAD_DONE);
    // These texts are fetched again only after load_game has put the loaded campaign and research
    // in place.
    load_objectives_text();
    load_wep_mod_desc_text();
    mark_system_menu_screen_boxes_redraw();
    mark_sys_scr_shared_header_box_redraw();
    mark_storage_screen_boxes_redraw();
    // Set before the flag is tested at the end of the function, where it disables a menu button.
    if (save_slot == 0)
        ingame.Flags |= GamF_MortalGame;
    // The pages start on the loaded game alike, whether the load came
    // through the main page's LOAD GAME or from the storage page in the
    // middle of a game: one reset for both.
    reset_frontend_after_load();
    // The brief page's NETSCAN button as the loaded campaign names it.
    if (background_type < CAMPAIGNS_MAX_COUNT)
        update_brief_screen_netscan_button(campaigns[background_type].NetscanTextId);
    screentype = SCREEN_TYPE_NONE;
    game_system_screen = 0;
    reload_background_flag = 1;
    if (restore_savegame) {
        // Cleared on first use, so the button is enabled once for each time the flag was raised.
        restore_savegame = 0;
        sysmnu_button_enable(0, 5);
    }
    if (ingame.Flags & GamF_MortalGame)
        sysmnu_button_disable(1, 2);
    return 1;
}

int save_game_slot()
{
    int result = 0;
    char *p_desc = chosen_slot_desc_row(&result);
    if (p_desc == nullptr)
        return result;
    // An empty description is filled in through this pointer during the save, so the buffer on the
    // page then holds the text written to the file.
    if (save_game_write((u8)save_slot, p_desc) != 0)
        show_gui_alert(GUI_STRING_SAVE_FAILED);
    else
        show_gui_alert(GUI_STRING_SAVE_DONE);
    return 1;
}
