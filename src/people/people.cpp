// People: person types and "people.ini", person creation and attributes,
// animation frames, and the per-turn person state machine.
#include "people.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "conf_reader.h"
#include "command.h"
#include "control.h"
#include "cybmods.h"
#include "confini.h"
#include "dirs.h"
#include "game.h"
#include "hud.h"
#include "level.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmemory.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "pathtrig.h"
#include "people_danger.h"
#include "people_items.h"
#include "people_protect.h"
#include "scandraw.h"
#include "lvfiles.h"

// Person types ------------------------------------------------------------------

// The built-in statistics: types 0..15 and the closing record.
#define PEEP_TYPE_STATS_BUILTIN \
    {0, 0, 0, 0, 0, 0, 0, {}}, \
    {1000, 1024, 2048, 1024, 20, 5, 512, {}}, \
    {1000, 1024, 2048, 1024, 20, 1, 512, {}}, \
    {600, 524, 2048, 601, 10, 2, 312, {}}, \
    {100, 100, 400, 300, 0, 1, 172, {}}, \
    {100, 100, 400, 300, 0, 1, 160, {}}, \
    {600, 600, 900, 601, 15, 3, 312, {}}, \
    {4000, 1000, 800, 2001, 9999, 2, 362, {}}, \
    {600, 400, 800, 601, 6, 2, 362, {}}, \
    {600, 524, 2024, 601, 10, 2, 312, {}}, \
    {200, 100, 300, 200, 0, 1, 212, {}}, \
    {600, 524, 2024, 601, 0, 1, 312, {}}, \
    {2000, 1024, 2048, 1024, 20, 5, 512, {}}, \
    {100, 100, 400, 300, 0, 1, 150, {}}, \
    {110, 100, 400, 300, 0, 1, 212, {}}, \
    {100, 100, 400, 300, 0, 1, 212, {}}, \
    {0, 0, 0, 0, 0, 0, 0, {}},

// The macro expands the same records into both tables, so this one can stay an untouched copy for
// reset_peep_type_stats while the next is edited in place by the config readers.
static constexpr PeepTypeStat peep_type_stats_default[PEEP_TYPE_STATS_COUNT] = {PEEP_TYPE_STATS_BUILTIN};
PeepTypeStat peep_type_stats[PEEP_TYPE_STATS_COUNT] = {PEEP_TYPE_STATS_BUILTIN};

// Display names by type number. An empty first byte means the type has no name, which
// person_type_name relies on.
char peep_type_stats_a[PERSON_TYPES_COUNT][PEEP_TYPE_NAME_LEN];
TqNamedEnum peep_names[PERSON_TYPES_COUNT];
// One bit for each type number, lowest bit first: 0x2028 has bits 3, 5 and 13 set, so person_sex
// gives 1 for types 3, 5 and 13.
u16 female_peep = 0x2028;

// Indexed by a thing's State, so the order here has to stay in step with the state numbers and
// with person_state_handlers; an entry added in the middle would shift each later name.
const char person_states[PERSON_STATES_COUNT][PERSON_STATE_NAME_LEN] = {
    "NONE_STATE", "GOTO_POINT", "BOMB_BUILDING", "WANDER", "EXPLODE_EFFECT", "WAIT", "AGENT_DEFENSIVE",
    "PICKUP_ITEM", "DROP_ITEM", "SHOOT_PERS_WT_BG", "SHOOT_BGUN_AT", "DIE", "DIEING", "DEAD",
    "INIT_SAVE_VICTIM", "SAVE_VICTIM", "GOTO_PERSON", "WAIT_P_DEAD", "WAIT_ALL_G_DEAD", "WAIT_MEM_G_DEAD",
    "WAIT_P_NEAR", "WAIT_MEM_G_NEAR", "WAIT_P_ARRIVES", "WAIT_MEM_G_ARRIV", "WAIT_TIME", "DEFINE_ROUTE",
    "STATE_UNUSED_1A", "KILL_PERSON", "BLOCK_PERSON", "SCARE_PERSON", "USE_ITEM", "STATIONARY_SHOT",
    "RECOIL_HIT", "VEHICLE_PARKED", "VEHICLE_DRIVEN", "GOTO_POINT_REL", "PERSON_BURNING", "IN_VEHICLE",
    "DRIVING_VEHICLE", "V_GOTO_POINT_FLY", "PERSUADE_PERSON", "FOLLOW_PERSON", "SUPPORT_PERSON",
    "PROTECT_PERSON", "GET_ITEM", "USE_VEHICLE", "USE_VEH_TO_POINT", "WAIT_VEHICLE", "GOTO_VEHICLE",
    "CATCH_TRAIN", "WAIT_TRAIN", "DESTROY_BUILDING", "WANDER_DRIVE", "GO_PLANT_MINE", "WAIT_TO_EXIT_VEH",
    "CATCH_FERRY", "EXIT_FERRY", "AVOID_GROUP", "INIT_COMMAND", "BEING_PERSUADED",
};

namespace {

// Weapon numbers by person type, with 0 for no weapon. new_sim_person turns a number n into bit n
// - 1 of WeaponsCarried.
constexpr u8 person_type_favourite_weapon[PERSON_TYPES_COUNT] = {0, 2, 4, 1, 0, 0, 0, 3, 3, 1, 0, 1, 4, 0, 0, 0};
constexpr s16 person_type_radius[PERSON_TYPES_COUNT] = {
    80, 80, 100, 80, 100, 100, 100, 384, 80, 80, 100, 100, 100, 100, 100, 80};

// Numbering starts at 1 because 0 closes the key tables below, and read_person takes values of 0
// or less as no key.
enum PeopleConfCmd : s32 {
    PCCmd_PersonTypesCount = 1,
    PCCmd_Name,
    PCCmd_MaxHealth,
    PCCmd_MaxShield,
    PCCmd_MaximumStamina,
    PCCmd_MaxEnergy,
    PCCmd_PersuadeRequired,
    PCCmd_PersuadeWorth,
    PCCmd_Speed,
};

const TqNamedEnum people_conf_common_cmds[] = {
    {"PersonTypesCount", PCCmd_PersonTypesCount},
    {nullptr, 0},
};

// Apart from Name, a key added here also needs a case in peep_stat_field: read_person writes
// through the pointer it returns without testing it for null.
const TqNamedEnum people_conf_person_cmds[] = {
    {"Name", PCCmd_Name},
    {"MaxHealth", PCCmd_MaxHealth},
    {"MaxShield", PCCmd_MaxShield},
    {"MaximumStamina", PCCmd_MaximumStamina},
    {"MaxEnergy", PCCmd_MaxEnergy},
    {"PersuadeRequired", PCCmd_PersuadeRequired},
    {"PersuadeWorth", PCCmd_PersuadeWorth},
    {"Speed", PCCmd_Speed},
    {nullptr, 0},
};

// At most this many bytes of "people.ini" are read.
constexpr s32 PEOPLE_CONF_MAX_LEN = 0x100000;

// Maps a key to the field it fills, so that one line in read_person can store seven different
// statistics. Name gives null because its text goes to peep_type_stats_a instead.
s16 *peep_stat_field(PeepTypeStat *p_stat, s32 cmd)
{
    switch (cmd) {
    case PCCmd_MaxHealth: return &p_stat->MaxHealth;
    case PCCmd_MaxShield: return &p_stat->MaxShield;
    case PCCmd_MaximumStamina: return &p_stat->MaximumStamina;
    case PCCmd_MaxEnergy: return &p_stat->MaxEnergy;
    case PCCmd_PersuadeRequired: return &p_stat->PersuadeRequired;
    case PCCmd_PersuadeWorth: return &p_stat->PersuadeWorth;
    case PCCmd_Speed: return &p_stat->Speed;
    default: return nullptr;
    }
}

// Values read from stored things that lie outside their tables are reported
// once per kind, then read as 0.
enum PersonFaultKind : u32 {
    // Each kind is a single bit, as person_faults_logged collects them in one mask.
    PFK_TYPE = 0x1,
    PFK_ANIM_MODE = 0x2,
};
// Shared by all persons, so a fault of one person also silences the same kind for the others until
// people_clear_fault_log runs.
u32 person_faults_logged;

void log_person_fault_once(u32 kind, const char *func, const Thing *p_person, const char *what, s32 value)
{
    // This runs from per-turn code such as the speed and frame calculations, where a bad stored
    // value would otherwise write a log line over and over.
    if (person_faults_logged & kind)
        return;
    person_faults_logged |= kind;
    LqWarnLog("KRVN: %s: Person %d has %s %d outside its table; read as 0\n", func, (int)p_person->SelfIndex, what,
        (int)value);
}

// The person's type as an index of the type tables.
u8 person_type_index(const Thing *p_person, const char *func)
{
    // SubType is a stored byte and may hold up to 255, more than the type tables have entries for,
    // so it is checked before it becomes an index.
    u8 ptype = p_person->SubType;
    if (ptype < PERSON_TYPES_COUNT)
        return ptype;
    log_person_fault_once(PFK_TYPE, func, p_person, "type", ptype);
    return 0;
}

// A type number given by code as an index of the type tables.
u8 type_index(s32 ptype)
{
    // Unlike person_type_index this falls back to type 0 without a log line, since there is no
    // person to name.
    return (ptype >= 0 && ptype < PERSON_TYPES_COUNT) ? (u8)ptype : 0;
}

// Entry of `people_frames` for the person's type and a mode: the index in
// `nstart_ani` of the mode's facing-0 animation.
u16 person_frames_entry(const Thing *p_person, u8 mode, const char *func)
{
    // Both indexes are forced into the table before the read. Type 4 with mode 0 gives 321, and
    // the same type with a mode past the table also gives 321, after one warning.
    u8 ptype = person_type_index(p_person, func);
    if (mode >= PEOPLE_FRAMES_MODES) {
        log_person_fault_once(PFK_ANIM_MODE, func, p_person, "animation mode", mode);
        mode = 0;
    }
    return people_frames[ptype][mode];
}

// The mask keeps the result in 0..7, so adding it to an animation entry stays within the eight
// facings that follow one another there.
inline u8 person_facing(const Thing *p_person) { return p_person->U.UPerson.Angle & 7; }

// Periodic work spread over the turns by the person's own index.
inline TqBool person_turn_of(const Thing *p_person, u32 period_mask)
{
    // The mask must be a power of two less one. With mask 7, person 5 is due on turns 3, 11, 19
    // and so on, while person 6 is due one turn earlier, which spreads the load.
    return (((u32)(s32)p_person->SelfIndex + gameturn) & period_mask) == 0;
}

// Lays the values of "people.ini" over peep_type_stats and peep_type_stats_a. run passes
// read_common and read_person to the base class's read_text, which gives back the count used to
// build peep_names.
struct PeopleConfReader : ConfFileReader {
    // The [common] section: the number of person sections, -1 when absent.
    s32 read_common()
    {
        // The value -1 is kept apart from a count of 0: run leaves peep_names alone for a negative
        // count but still fills it for 0.
        if (!find_common_section())
            return -1;
        // Stays 0 when the section is there but holds no readable PersonTypesCount.
        s32 count = 0;
        read_section_keys(people_conf_common_cmds, [&](s32 cmd) {
            s32 k = 0;
            if (cmd == PCCmd_PersonTypesCount && read_number(people_conf_common_cmds, cmd, &k))
                count = k;
        });
        // The count has to be capped, because read_person uses its section number directly as an
        // index of the statistics and name tables.
        if (count > PERSON_TYPES_COUNT) {
            LqWarnLog("KRVN: %s: %s: PersonTypesCount %d is above the %d person types; only %d are read.\n",
                "read_people_conf_file", fname, (int)count, (int)PERSON_TYPES_COUNT, (int)PERSON_TYPES_COUNT);
            count = PERSON_TYPES_COUNT;
        }
        return count;
    }

    void read_person(s32 n)
    {
        // A missing section leaves the record as it was, and so does a missing key. The file
        // therefore only needs to hold what differs from the values already in the table.
        if (!find_numbered_section("person", n))
            return;
        PeepTypeStat *p_stat = &peep_type_stats[n];
        read_section_keys(people_conf_person_cmds, [&](s32 cmd) {
            s32 k = 0;
            // Text and numbers part here: the name goes to its own character table, and what
            // remains with a positive number is a key that has a field in PeepTypeStat.
            if (cmd == PCCmd_Name)
                read_name(people_conf_person_cmds, cmd, peep_type_stats_a[n]);
            else if (cmd > 0 && read_number(people_conf_person_cmds, cmd, &k))
                *peep_stat_field(p_stat, cmd) =
                    conf_field_number<s16>(place(), LqNamedEnumGetName(people_conf_person_cmds, cmd), k);
        });
    }

    void run(const char *text, s32 len)
    {
        const s32 count = read_text(text, len, [&] { return read_common(); }, [&](s32 n) { read_person(n); });
        // The list is built after the persons are read, because it is made from the names they
        // have just stored.
        if (count >= 0)
            conf_fill_named_list(peep_names, peep_type_stats_a, count);
    }
};

} // namespace

// Clearing the whole mask lets each kind of fault be logged once more.
void people_clear_fault_log(void) { person_faults_logged = 0; }

void reset_peep_type_stats(void)
{
    // Reading a config only overwrites the keys it finds, so without this copy the values of an
    // earlier config would show through a later one that leaves them out.
    std::memcpy(peep_type_stats, peep_type_stats_default, sizeof(peep_type_stats));
    std::memset(peep_type_stats_a, 0, sizeof(peep_type_stats_a));
    for (TqNamedEnum &e : peep_names)
        e = TqNamedEnum{nullptr, 0};
}

void read_people_conf_text(const char *fname, const char *text, s32 len)
{
    // A null text or a negative length is treated as an empty file, which leaves the statistics as
    // they are instead of failing.
    if (text == nullptr || len < 0)
        len = 0;
    // Text beyond the limit is cut off, not refused, so keys placed after that point are not read.
    if (len > PEOPLE_CONF_MAX_LEN)
        len = PEOPLE_CONF_MAX_LEN;
    // The inner braces fill the ConfFileReader base: the function name used in messages, the file
    // name, and an empty last part.
    PeopleConfReader reader{{"read_people_conf_file", fname, {}}};
    reader.run(text != nullptr ? text : "", len);
}

void read_people_conf_file(void)
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/people.ini", game_dirs[DirPlace_Config].path);
    ConfText ct = conf_text_load(fname, PEOPLE_CONF_MAX_LEN);
    // Opened tells a file that could not be opened from one that had no memory for its text. The
    // first still runs the reader, on empty text; the second returns without reading anything.
    if (!ct.Opened) {
        LqErrorLog("KRVN: %s: Could not open people types config file, going with defaults.\n", __func__);
        read_people_conf_text(fname, "", 0);
        // The buffer of conf_text_load belongs to this function, so it is released on this path
        // too whenever there is one.
        if (ct.Text != nullptr)
            LqMemoryFree(ct.Text);
        return;
    }
    if (ct.Text == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for \"%s\", going with defaults.\n", __func__,
            (int)ct.Len + 16, fname);
        return;
    }
    read_people_conf_text(fname, ct.Text, ct.Len);
    LqMemoryFree(ct.Text);
}

void load_peep_type_stats(void)
{
    read_people_conf_file();
}

void load_peep_type_stats_bin(void)
{
    // The file covers the first twelve types. Records from 12 on keep whatever the table already
    // holds.
    enum { BIN_RECORDS = 12, BIN_SIZE = BIN_RECORDS * (s32)sizeof(PeepTypeStat) };
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/peepdefs.dat", game_dirs[DirPlace_Data].path);
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    // The file is optional: when it cannot be opened the table stays unchanged and nothing is
    // logged.
    if (fh == LQ_FILE_INVALID)
        return;
    u8 raw[BIN_SIZE];
    s32 got = LqFileRead(fh, raw, BIN_SIZE);
    LqFileClose(fh);
    // Only whole fields that were read are taken.
    for (s32 w = 0; got > 0 && 2 * w + 1 < got; w++) {
        // A record is treated as ten 16-bit words in a row from MaxHealth on, so the member order
        // of PeepTypeStat is the file's layout. Word 13 lands in record 1 as its word 3. Bytes
        // come low first: E8 03 is 1000. With 5 bytes read, words 0 and 1 are taken and the odd
        // byte is dropped.
        s16 *p_stat = &peep_type_stats[w / 10].MaxHealth + (w % 10);
        *p_stat = (s16)(raw[2 * w] | (raw[2 * w + 1] << 8));
    }
}

const char *person_type_name(u16 ptype)
{
    // A type that is within range but was never given a name gets the same fallback text as one
    // out of range.
    if (ptype >= PERSON_TYPES_COUNT || peep_type_stats_a[ptype][0] == '\0')
        return "OUTRNG_PERSON";
    // This points into the table itself, so a later reset or config read changes the text behind a
    // pointer that was kept.
    return peep_type_stats_a[ptype];
}

TqBool person_type_is_korv_agent(s32 ptype) { return ptype == 1; }
TqBool person_type_is_basic_civilian(s32 ptype) { return ptype == 4 || ptype == 5 || ptype == 13 || ptype == 14; }
TqBool person_type_is_tough_civilian(s32 ptype) { return ptype == 11 || ptype == 15; }
TqBool person_type_is_scientist(s32 ptype) { return ptype == 10; }
TqBool person_type_is_security(s32 ptype) { return ptype == 6 || ptype == 7 || ptype == 8; }

// Covers types 4, 5, 10, 11, 13, 14 and 15, that is both civilian groups and the scientists.
TqBool person_type_is_wide_definition_civilian(s32 ptype)
{
    return person_type_is_basic_civilian(ptype) || person_type_is_tough_civilian(ptype)
        || person_type_is_scientist(ptype);
}

TqBool person_type_faction_is_korvid(s32 ptype) { return ptype == 1; }
TqBool person_type_faction_is_church(s32 ptype) { return ptype == 2 || ptype == 12; }
TqBool person_type_faction_is_punks(s32 ptype) { return ptype == 3 || ptype == 9; }

// True for types 1, 2, 3, 9 and 12. The security types 6, 7 and 8 belong neither here nor to the
// wide civilian group.
TqBool person_type_is_any_major_faction(s32 ptype)
{
    return person_type_faction_is_korvid(ptype) || person_type_faction_is_church(ptype)
        || person_type_faction_is_punks(ptype);
}

// Narrower than the church faction, which also holds type 12.
TqBool person_type_only_affected_by_adv_persuader(s32 ptype) { return ptype == 2; }

u8 person_type_get_favourite_weapon(s32 ptype)
{
    return person_type_favourite_weapon[type_index(ptype)];
}

// The groups tested do not overlap, so the order of the tests does not matter: types 1, 2 and 12
// give 1000, types 3 and 9 give 150, type 10 gives 500, and any other number gives 100.
s32 person_type_get_persuasion_credit(s32 ptype)
{
    if (person_type_faction_is_church(ptype) || person_type_faction_is_korvid(ptype))
        return 1000;
    if (person_type_faction_is_punks(ptype))
        return 150;
    if (person_type_is_scientist(ptype))
        return 500;
    return 100;
}

// The type passed in decides, not the person's SubType, so a caller can ask for the radius of a
// type the person does not have yet. A number outside the table reads type 0's radius, 80.
s16 calc_person_radius_type(const Thing *p_person, s32 ptype)
{
    (void)p_person;
    return person_type_radius[type_index(ptype)];
}

TqBool person_sex(const Thing *p_person)
{
    u8 ptype = person_type_index(p_person, __func__);
    // Type 5 as an example: 0x2028 shifted right by 5 is 0x101, whose lowest bit is 1.
    return (female_peep >> ptype) & 1;
}

// Builds the text in steps, with pos carried from one append to the next, and returns the final
// pos. A person walking to a point prints as "GOTO_POINT( Coord(3,0,7) )", with the middle number
// fixed at 0; a state without details has empty brackets.
int snprint_person_state(char *buf, u32 buflen, const Thing *p_person)
{
    if (buf == nullptr || buflen == 0)
        return 0;
    // Ends the string before the first append, so the buffer holds valid text from the start.
    buf[0] = '\0';
    u32 pos = 0;
    s16 state = p_person->State;
    // State comes from a stored thing, so a number without a name is printed as "STATE_n" and not
    // looked up.
    if (state >= 0 && state < PERSON_STATES_COUNT)
        snprint_append(buf, buflen, &pos, "%s( ", person_states[state]);
    else
        snprint_append(buf, buflen, &pos, "STATE_%d( ", (int)state);
    if (state == PROTECT_PERSON)
        snprint_append(buf, buflen, &pos, "Person(%d)", (int)p_person->GotoThingIndex);
    else if (state == GOTO_POINT)
        snprint_append(buf, buflen, &pos, "Coord(%d,%d,%d)", (int)p_person->U.UPerson.GotoX, 0,
            (int)p_person->U.UPerson.GotoZ);
    snprint_append(buf, buflen, &pos, " )");
    return (int)pos;
}

// Person creation and attributes -------------------------------------------------

u8 person_mod_chest_level(const Thing *p_person) { return cybmod_chest_level(&p_person->U.UPerson.UMod); }
u8 person_mod_legs_level(const Thing *p_person) { return cybmod_legs_level(&p_person->U.UPerson.UMod); }
u8 person_mod_arms_level(const Thing *p_person) { return cybmod_arms_level(&p_person->U.UPerson.UMod); }
u8 person_mod_brain_level(const Thing *p_person) { return cybmod_brain_level(&p_person->U.UPerson.UMod); }
u8 person_mod_skin_level(const Thing *p_person) { return cybmod_skin_level(&p_person->U.UPerson.UMod); }
void set_person_mod_chest_level(Thing *p_person, u8 level) { set_cybmod_chest_level(&p_person->U.UPerson.UMod, level); }
void set_person_mod_legs_level(Thing *p_person, u8 level) { set_cybmod_legs_level(&p_person->U.UPerson.UMod, level); }
void set_person_mod_arms_level(Thing *p_person, u8 level) { set_cybmod_arms_level(&p_person->U.UPerson.UMod, level); }
void set_person_mod_brain_level(Thing *p_person, u8 level) { set_cybmod_brain_level(&p_person->U.UPerson.UMod, level); }
void set_person_mod_skin_level(Thing *p_person, u8 level) { set_cybmod_skin_level(&p_person->U.UPerson.UMod, level); }

// Changes the levels alone. Health, shield and energy keep the values worked out from the old mods
// until set_person_stats_type or the two setters it calls run again.
void person_give_best_mods(Thing *p_person)
{
    set_person_mod_brain_level(p_person, 3);
    set_person_mod_legs_level(p_person, 3);
    set_person_mod_arms_level(p_person, 3);
    set_person_mod_chest_level(p_person, 3);
}

void person_set_helath_to_max_limit(Thing *p_person)
{
    p_person->U.UPerson.MaxHealth = 0x3FFF;
    // Health goes to 32766, which still fits a signed 16-bit number, while MaxHealth is 16383.
    // Such a person therefore starts with twice the maximum, where other persons start with Health
    // equal to it.
    p_person->Health = 2 * 0x3FFF;
}

void person_set_energy_to_max_limit(Thing *p_person)
{
    p_person->U.UPerson.MaxEnergy = 0x7DFF;
    p_person->U.UPerson.WeaponEnergy = 0x7DFF;
}

// Health and shield come from the type's record plus shares for the mod levels, so the mods must
// be set before this call. The type is taken from the argument, not from SubType.
void set_person_health_shield_type(Thing *p_person, s32 ptype)
{
    TngUPerson &u = p_person->U.UPerson;
    const PeepTypeStat &stat = peep_type_stats[type_index(ptype)];
    s32 health = stat.MaxHealth, shield = stat.MaxShield;
    s32 chest = person_mod_chest_level(p_person), brain = person_mod_brain_level(p_person);
    s32 legs = person_mod_legs_level(p_person), arms = person_mod_arms_level(p_person);
    // Each brain level adds half the base value: a base of 1000 with brain level 2 gives 2000.
    u.ShieldEnergy = (s16)(shield + (brain * shield) / 2);
    // Chest and brain count a half per level, legs and arms a quarter, and the sum is divided by
    // 4. A base of 1000 with all four at level 3 adds (1500 + 1500 + 750 + 750) / 4 = 1125, giving
    // 2125. Each division is a whole-number one, so the grouping matters for small values.
    p_person->Health =
        (s16)(health + ((chest * health) / 2 + (brain * health) / 2 + (legs * health) / 4 + (arms * health) / 4) / 4);
    u.MaxHealth = (u16)p_person->Health;
    u.MaxShield = u.ShieldEnergy;
    // Has to come last, because it replaces the Health and MaxHealth just stored. The shield keeps
    // its computed value.
    if (chest == 4)
        person_set_helath_to_max_limit(p_person);
}

void set_person_energy_stamina_type(Thing *p_person, s32 ptype)
{
    TngUPerson &u = p_person->U.UPerson;
    const PeepTypeStat &stat = peep_type_stats[type_index(ptype)];
    s32 energy = stat.MaxEnergy;
    s32 chest = person_mod_chest_level(p_person);
    // Half the base is added for each chest level, so 1000 at level 3 becomes 2500. Stamina below
    // takes no share from the mods.
    u.MaxEnergy = (s16)(energy + (chest * energy) / 2);
    u.WeaponEnergy = u.MaxEnergy;
    u.MaxStamina = stat.MaximumStamina;
    u.Stamina = stat.MaximumStamina;
    // Chest level 4 again overrides the computed figures, so this follows the stores above.
    if (chest == 4)
        person_set_energy_to_max_limit(p_person);
}

s16 set_person_stats_type(Thing *p_person, s32 ptype)
{
    set_person_health_shield_type(p_person, ptype);
    set_person_energy_stamina_type(p_person, ptype);
    p_person->U.UPerson.PersuadePower = 0;
    // calc_person_speed looks at the person's SubType and not at ptype. For a change of type,
    // SubType must already hold the new one, or the speed would belong to the old type.
    p_person->Speed = calc_person_speed(p_person);
    return p_person->Speed;
}

// Adds twice the sum of 50 per legs level and the size of the mood to the type's speed. Legs level
// 2 with mood -40 gives 2 * (100 + 40) = 280, so a base of 600 becomes 880. Nothing is stored;
// callers assign the result to Speed.
s16 calc_person_speed(const Thing *p_person)
{
    // 16-bit arithmetic, narrowed after every step.
    const TngUPerson &u = p_person->U.UPerson;
    s16 mood = u.Mood;
    // The mood counts by its size alone, so a mood of -40 speeds a person up as much as one of 40.
    s16 mood_abs = (s16)(mood < 0 ? -mood : mood);
    s16 bonus = (s16)(person_mod_legs_level(p_person) * 50);
    bonus = (s16)(bonus + mood_abs);
    bonus = (s16)(2 * bonus);
    s16 speed = (s16)(peep_type_stats[person_type_index(p_person, __func__)].Speed + bonus);
    // The halving stands before the two bonuses, which are therefore added in full: 880 becomes
    // 440, and running then makes it 952.
    if (u.CurrentWeapon == 8)
        speed = (s16)(speed >> 1);
    if (p_person->Flag & PF_PERSUADED)
        speed = (s16)(speed + 250);
    if (p_person->Flag2 & PF2_RUNNING)
        speed = (s16)(speed + 512);
    // The cap is applied after all bonuses, so they cannot lift the result past 2048.
    if (speed > 2048)
        speed = 2048;
    return speed;
}

// Ties the mood to the stamina left, then restores some stamina. The mood is held before the
// refill, so a turn's gain affects the limit from the next call on.
void process_stamina(Thing *p_person)
{
    if (p_person->Type != TT_PERSON)
        return;
    TngUPerson &u = p_person->U.UPerson;
    // A maximum of 0 or below (possible through "people.ini") gives no room.
    s32 limit = 0;
    // Full stamina allows a mood from -88 to 88, and 500 of 1000 allows 44 either way. The product
    // is formed in 32 bits, as 16 would be too few for it.
    if (u.MaxStamina > 0)
        limit = (s32)u.Stamina * 88 / (s32)u.MaxStamina;
    if (u.Mood > limit)
        u.Mood = (s16)limit;
    else if (u.Mood < -limit)
        u.Mood = (s16)-limit;
    // Each call gives back 2 plus the chest level, so level 3 recovers 5 a call.
    if (u.Stamina < u.MaxStamina)
        u.Stamina = (s16)(u.Stamina + person_mod_chest_level(p_person) + 2);
    if (u.Stamina < 0)
        u.Stamina = 0;
}

void init_person_thing(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // These read the mods and the type's record, so SubType and any mods have to be in place
    // before this function is called.
    set_person_health_shield_type(p_person, p_person->SubType);
    set_person_energy_stamina_type(p_person, p_person->SubType);
    u.PersuadePower = 0;
    p_person->Radius = calc_person_radius_type(p_person, p_person->SubType);
    // On any level but 0 the person starts with no weapon in hand. new_sim_person tests
    // CurrentWeapon after this call, so there the favourite weapon is not added to the carried
    // ones either.
    if (current_level != 0)
        u.CurrentWeapon = 0;
    // A person already marked destroyed is set up as a body: the state goes straight to DEAD and
    // no new frame is chosen.
    if (p_person->Flag & PF_DESTROYED) {
        u.AnimMode = 20;
        p_person->State = DEAD;
        u.ArmsPose = 1;
        u.FireAnim = 0;
    } else {
        switch_person_anim_mode(p_person, 0);
    }
}

// Creates a person at a map point and puts it on the map; null means no slot was to be had. The y
// passed in is ignored, as the height is taken from the ground at x and z.
Thing *new_sim_person(s32 x, AltHeight y, s32 z, s32 ptype)
{
    (void)y;
    s16 tng_idx;
    // A type above 100 does not ask for a new thing: it takes over the slot in unkn01_thing_idx
    // and makes a type 1 person there. An index past the pool becomes 0 and so ends in the null
    // return below.
    if (ptype > 100) {
        ptype = 1;
        tng_idx = unkn01_thing_idx;
        if (tng_idx >= THINGS_LIMIT)
            tng_idx = 0;
    } else {
        tng_idx = get_new_thing();
    }
    if (tng_idx <= 0)
        return nullptr;
    Thing *p_person = &things[tng_idx];
    // Drawn once and used twice: bits 1 to 3 give the facing, and the remainder by 3 gives the
    // FrameId of a type 3 person.
    u16 r = LqRandomAnyShort();
    // A reused slot must not bring its last user's state, mods, path or
    // script along.
    if (on_mapwho(p_person))
        delete_node(p_person);
    // The slot is taken off the map before its record is cleared, while the record still holds its
    // old position and links.
    clear_thing_record(p_person);
    TngUPerson &u = p_person->U.UPerson;
    // Positions carry 8 more bits than the map coordinates passed in: x = 300 is stored as 76800.
    // Shifting right by 8 gives 300 back, and shifting by 16 gives tile 1.
    p_person->X = x << 8;
    p_person->Z = z << 8;
    u.Target2 = 0;
    set_thing_fine_y(p_person, alt_at_point((s16)x, (s16)z));
    p_person->Speed = 512;
    u.Angle = (r >> 1) & 7;
    u.AnimMode = 0;
    p_person->Timer1 = 48;
    p_person->StartTimer1 = 48;
    u.OnFace = 0;
    p_person->Type = TT_PERSON;
    p_person->Radius = calc_person_radius_type(p_person, ptype);
    // Must be known before person_reset_default_anim_mode below, which picks a gun animation when
    // a weapon is in hand.
    u.CurrentWeapon = person_type_get_favourite_weapon(ptype);
    if (ptype == 1)
        u.Angle = 0;
    else if (ptype == 3)
        u.FrameId = r % 3;
    // The animation and statistics calls that follow read the type from SubType, so it is stored
    // ahead of them.
    p_person->SubType = (u8)ptype;
    // Groups follow the type with an offset of 4, so a type 1 person belongs to group 5.
    u.Group = (u8)(ptype + 4);
    u.EffectiveGroup = u.Group;
    person_reset_default_anim_mode(p_person);
    init_person_thing(p_person);
    // Sets bit 22 for every person made here and drops any other bit. By the numbering of the next
    // lines that is weapon 23.
    u.WeaponsCarried = 0x400000;
    // Weapon n sits at bit n - 1. The range test keeps 0 from giving a shift by -1.
    if (u.CurrentWeapon != 0 && u.CurrentWeapon <= WEAPON_TYPES_COUNT)
        u.WeaponsCarried |= 1u << (u.CurrentWeapon - 1);
    u.EffectiveGroup = u.Group;
    // Replaces the 512 set earlier with the type's plain speed. Mods, mood and running come in
    // when calc_person_speed is next used.
    p_person->Speed = peep_type_stats[type_index(ptype)].Speed;
    // Linking waits until position and type are complete, so the person is not found on the map
    // half made.
    add_node_thing(tng_idx);
    u.ComHead = 0;
    u.ComCur = 0;
    return p_person;
}

TqBool person_is_dead(s16 tng_idx)
{
    // An index without a thing in the pool answers false, so false does not prove that there is a
    // living person.
    const Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return false;
    return p_thing->Type == TT_PERSON && p_thing->State == DEAD;
}

// Wider than person_is_dead: a person still falling or on fire already counts, although its state
// handler has work left to do.
TqBool person_is_dead_or_dying(s16 tng_idx)
{
    const Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return false;
    return p_thing->Type == TT_PERSON
        && (p_thing->State == DEAD || p_thing->State == DIEING || p_thing->State == PERSON_BURNING);
}

TqBool person_can_accept_control(s16 tng_idx)
{
    // The destroyed test is separate because a thing can carry that mark without being in one of
    // the three states tested first.
    return !person_is_dead_or_dying(tng_idx) && !thing_is_destroyed(tng_idx);
}

TqBool person_carries_weapon(const Thing *p_person, u8 weapon)
{
    return weapons_has_weapon(p_person->U.UPerson.WeaponsCarried, weapon);
}

TqBool person_carries_any_medikit(s16 tng_idx)
{
    const Thing *p_person = thing_in_pool(tng_idx);
    if (p_person == nullptr)
        return false;
    return person_carries_weapon(p_person, 28) || person_carries_weapon(p_person, 27);
}

// The disguise counts only when the caller asks for it and the person wears one. Passing false
// gives the true type in either case.
static s32 person_shown_type(const Thing *p_person, TqBool use_disguise)
{
    if (use_disguise && (p_person->Flag2 & PF2_CLONE_DISGUISE))
        return p_person->U.UPerson.DisguiseType;
    return p_person->SubType;
}

TqBool person_is_basic_civilian(const Thing *p_person, TqBool use_disguise)
{
    return person_type_is_basic_civilian(person_shown_type(p_person, use_disguise));
}

TqBool person_is_scientist(const Thing *p_person, TqBool use_disguise)
{
    return person_type_is_scientist(person_shown_type(p_person, use_disguise));
}

TqBool person_is_other_players_agent(const Thing *p_person, u8 plyr)
{
    // agent_owner_player gives -1 when no place can be worked out, and -1 equals no player number,
    // so such an agent counts as another player's.
    return is_agent(p_person) && agent_owner_player(p_person) != plyr;
}

static u8 agent_slots_in_use(void)
{
    // Bounds the loops over a player's Agents to four slots, whatever playable_agents says.
    return playable_agents < 4 ? playable_agents : 4;
}

// Returns the slot from 0 up, or -1 when the player number is out of range or none of the slots in
// use holds this person.
s32 person_slot_as_player_agent(const Thing *p_person, u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return -1;
    for (s32 i = 0; i < agent_slots_in_use(); i++) {
        if ((s16)players[plyr].Agents[i] == p_person->SelfIndex)
            return i;
    }
    return -1;
}

TqBool person_is_player_agent_in_slot(const Thing *p_person, u8 plyr)
{
    return plyr < PLAYERS_LIMIT && (s16)players[plyr].Agents[0] == p_person->SelfIndex;
}

// Only players in the game count: the table of a player not in it may still
// hold a thing index of an earlier level.
TqBool player_agent_place(const Thing *p_person, u8 *p_plyr, u8 *p_slot)
{
    // Players are searched in number order and the first match wins. The two results are written
    // only on success, so a caller's starting values survive a false return.
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        const s32 slot = person_slot_as_player_agent(p_person, plyr);
        if (slot >= 0) {
            *p_plyr = plyr;
            *p_slot = (u8)slot;
            return true;
        }
    }
    return false;
}

// A player's agent's place: from `ComCur` while its player commands it (a
// value past the eight players' slots names none), from the agent tables
// while its `ComCur` is a command of its script.
static TqBool agent_place(const Thing *p_person, u8 *p_plyr, u8 *p_slot)
{
    if (p_person == nullptr || !is_agent(p_person))
        return false;
    // ComCur has two meanings: a command index while a script runs, and a packed player and slot
    // otherwise. Unpacking a command index would name a random player, so the script case has to
    // be split off first.
    if (agent_runs_script(p_person))
        return player_agent_place(p_person, p_plyr, p_slot);
    // Four slots to a player: the value 13 is player 3, slot 1, since 13 >> 2 is 3 and 13 & 3 is
    // 1.
    const s16 comcur = p_person->U.UPerson.ComCur;
    if (comcur < 0 || comcur >= PLAYERS_LIMIT * AGENTS_PER_PLAYER)
        return false;
    *p_plyr = (u8)(comcur >> 2);
    *p_slot = (u8)(comcur & 3);
    return true;
}

s32 agent_owner_player(const Thing *p_person)
{
    u8 plyr = 0, slot = 0;
    // Gives -1 for a null person, one who is no agent, or an agent whose place is not found.
    return agent_place(p_person, &plyr, &slot) ? plyr : -1;
}

s32 agent_owner_slot(const Thing *p_person)
{
    u8 plyr = 0, slot = 0;
    return agent_place(p_person, &plyr, &slot) ? slot : -1;
}

// Differs from agent_owner_player for an agent running its script: that agent still has an owner,
// but nobody commands it, so this gives -1.
s32 agent_commanding_player(const Thing *p_person)
{
    return agent_commanded_by_player(p_person) ? agent_owner_player(p_person) : -1;
}

// For callers that need an index in any case. The result 0 does not tell slot 0 from having no
// slot.
u16 agent_slot_or_0(const Thing *p_person)
{
    const s32 slot = agent_owner_slot(p_person);
    return slot < 0 ? 0 : (u16)slot;
}

s16 person_current_command(const Thing *p_person)
{
    // While a player commands the agent, ComCur holds the player and slot, so it must not be
    // handed out as a command; 0 stands for none.
    return agent_commanded_by_player(p_person) ? 0 : p_person->U.UPerson.ComCur;
}

TqBool person_has_slot_in_any_player_dcontrol(s16 tng_idx)
{
    const Thing *p_person = thing_in_pool(tng_idx);
    return p_person != nullptr && !person_is_executing_commands(tng_idx) && is_agent(p_person);
}

s32 person_get_dcontrol_player(s16 tng_idx)
{
    if (!person_has_slot_in_any_player_dcontrol(tng_idx))
        return -1;
    // The test above has already shown that the index lies in the pool, so it can be used
    // directly.
    return agent_owner_player(&things[tng_idx]);
}

// Gives -1 both for a person outside direct control and for one controlled by a different player.
s32 person_slot_in_player_dcontrol(s16 tng_idx, u8 plyr)
{
    if (!person_has_slot_in_any_player_dcontrol(tng_idx) || agent_owner_player(&things[tng_idx]) != plyr)
        return -1;
    return agent_owner_slot(&things[tng_idx]);
}

// Only an agent under its player's orders has a user vector; for anybody
// else the player index stays out of range, which reads as a zero vector.
s16 player_agent_person_clear_user_vect_y(const Thing *p_person)
{
    const TqBool own = agent_commanded_by_player(p_person);
    return player_agent_clear_user_vect_y(own ? (u8)agent_owner_player(p_person) : (u8)PLAYERS_LIMIT,
        (s16)agent_owner_slot(p_person));
}

void player_agent_person_get_user_vect(const Thing *p_person, s32 *p_vect)
{
    const TqBool own = agent_commanded_by_player(p_person);
    player_agent_get_user_vect(own ? (u8)agent_owner_player(p_person) : (u8)PLAYERS_LIMIT,
        (s16)agent_owner_slot(p_person), p_vect);
}

// Moves a player's control to another person. If the new one was protecting somebody, the roles
// turn round: with 10 leading and 11 and 12 protecting it, changing to 11 asks 10 to protect 11,
// points 12 at 11, and sets 11 free.
void player_change_person(s16 tng_idx, u8 plyr)
{
    Thing *p_person = thing_in_pool(tng_idx);
    if (p_person == nullptr || p_person->Type != TT_PERSON || plyr >= PLAYERS_LIMIT)
        return;
    Player *p_player = &players[plyr];
    const PersonTurnCalls &calls = person_turn_calls;
    // The old person is released before the new one is marked, so choosing the person already
    // controlled still ends with PF_CONTROLLED set.
    Thing *p_old = thing_in_pool((s16)p_player->ControlledThing[0]);
    if (p_old != nullptr) {
        p_old->Flag &= ~PF_CONTROLLED;
        p_old->PTarget = 0;
    }
    // A handover still waiting is settled now and not in the next process_person, so that the role
    // change below sees the person as protecting its owner.
    if (p_person->Flag2 & PF2_PROTECT_HANDOVER) {
        p_person->GotoThingIndex = p_person->Owner;
        p_person->State = PROTECT_PERSON;
        calls.person_protect_update_follow_distance(p_person, p_person->GotoThingIndex);
        p_person->Flag2 &= ~PF2_PROTECT_HANDOVER;
    }
    p_player->ControlledThing[0] = (u16)tng_idx;
    p_person->U.UPerson.Target2 = 0;
    p_person->Flag |= PF_CONTROLLED;
    // A person who was not protecting anybody leads no one new, so there are no roles to change.
    if (p_person->State != PROTECT_PERSON)
        return;
    // Kept in a local because the loop below compares against it and the person's own
    // GotoThingIndex is cleared at the end.
    s16 protected_idx = p_person->GotoThingIndex;
    // The former leader is turned into a protector only while it is able to act and is not already
    // protecting someone itself.
    Thing *p_protected = thing_in_pool(protected_idx);
    if (p_protected != nullptr && !(p_protected->Flag & (PF_DESTROYED | PF_IMMUNE))
        && p_protected->State != PROTECT_PERSON)
        calls.make_peep_protect_peep(p_protected, p_person);
    for (s32 i = 0; i < agent_slots_in_use(); i++) {
        Thing *p_agent = thing_in_pool((s16)p_player->Agents[i]);
        // The new leader may be in this table too and must not be told to protect itself.
        if (p_agent == nullptr || p_agent == p_person)
            continue;
        if (p_agent->State != PROTECT_PERSON || p_agent->GotoThingIndex != protected_idx)
            continue;
        p_agent->GotoThingIndex = tng_idx;
        p_agent->Owner = tng_idx;
        calls.person_protect_update_follow_distance(p_agent, tng_idx);
        // The path led towards the old leader, so it is dropped once the new target is set.
        calls.remove_path(p_agent);
    }
    // Ends the new leader's own protecting; otherwise it and the former leader would each be
    // protecting the other.
    p_person->State = NONE_STATE;
    p_person->Owner = 0;
    p_person->GotoThingIndex = 0;
}

// Person animation ---------------------------------------------------------------

u16 people_frames[PEOPLE_FRAMES_TYPES][PEOPLE_FRAMES_MODES] = {
    {1, 33, 33, 1, 40, 40, 33, 33, 33, 33, 73, 65, 9, 41, 25, 25, 57, 1010, 1018, 17, 1200, 49}, // type 0
    {1, 33, 33, 1, 40, 40, 33, 33, 33, 33, 73, 65, 9, 41, 25, 25, 57, 1010, 1018, 17, 1200, 49}, // type 1
    {113, 113, 113, 81, 113, 113, 113, 113, 113, 113, 153, 145, 89, 121, 105, 105, 137, 1010, 1018, 97, 1212, 129}, // type 2
    {241, 273, 273, 1, 40, 40, 273, 273, 273, 273, 313, 305, 249, 281, 265, 265, 297, 1010, 1018, 241, 1236, 289}, // type 3
    {321, 353, 353, 321, 353, 353, 353, 353, 353, 353, 393, 385, 329, 361, 345, 345, 377, 1010, 1018, 337, 1248, 369}, // type 4
    {401, 433, 433, 1, 433, 433, 433, 433, 433, 433, 473, 465, 409, 441, 425, 425, 457, 1010, 1018, 401, 1260, 449}, // type 5
    {561, 593, 593, 561, 593, 593, 593, 593, 593, 593, 633, 625, 569, 601, 593, 593, 617, 1010, 1018, 577, 1415, 609}, // type 6
    {1040, 1040, 1040, 1, 40, 40, 1040, 1040, 1040, 1040, 313, 313, 1018, 1040, 1040, 1040, 1040, 1010, 1018, 1040, 1040, 1040}, // type 7
    {481, 513, 513, 513, 513, 513, 513, 513, 513, 513, 553, 545, 489, 521, 505, 505, 537, 1010, 1018, 497, 1272, 529}, // type 8
    {161, 193, 193, 161, 193, 193, 193, 193, 193, 193, 233, 225, 169, 201, 185, 185, 217, 1010, 1018, 177, 1224, 209}, // type 9
    {641, 673, 673, 673, 673, 673, 673, 673, 673, 673, 713, 705, 649, 665, 689, 689, 697, 1010, 1018, 657, 1295, 689}, // type 10
    {721, 753, 753, 753, 753, 753, 753, 753, 753, 753, 713, 785, 729, 761, 753, 753, 777, 1010, 1018, 737, 1307, 769}, // type 11
    {801, 833, 833, 833, 833, 833, 833, 833, 833, 833, 873, 865, 809, 841, 825, 825, 857, 1010, 1018, 817, 1319, 825}, // type 12
    {1331, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1395, 1387, 1339, 1371, 1355, 1355, 1379, 1010, 1018, 1331, 1403, 1347}, // type 13
    {1427, 1459, 1459, 1459, 1459, 1459, 1459, 1459, 1459, 1459, 1491, 1483, 1435, 1467, 1451, 1451, 1475, 1010, 1018, 1427, 1499, 1443}, // type 14
    {1331, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1363, 1395, 1387, 1339, 1371, 1355, 1355, 1379, 1010, 1018, 1331, 1403, 1331}, // type 15
};

// Starts the animation of the current mode and facing at its first frame. StartFrame is one below
// the facing 0 entry, so StartFrame + facing + 1 is the entry in use. Type 4, mode 0, facing 2:
// entry 321, StartFrame 320, Frame from entry 323.
void reset_person_frame(Thing *p_person)
{
    u16 entry = person_frames_entry(p_person, p_person->U.UPerson.AnimMode, __func__);
    p_person->StartFrame = (u16)(entry - 1);
    p_person->Frame = nstart_ani_entry((s32)p_person->StartFrame + person_facing(p_person) + 1);
}

void set_person_anim_mode(Thing *p_person, u8 mode)
{
    p_person->U.UPerson.AnimMode = mode;
    reset_person_frame(p_person);
}

// Changes the mode without restarting the movement, unlike set_person_anim_mode. Three frames into
// the old animation becomes three frames into the new one.
void switch_person_anim_mode(Thing *p_person, u8 mode)
{
    TngUPerson &u = p_person->U.UPerson;
    u8 facing = person_facing(p_person);
    u16 old_entry = person_frames_entry(p_person, u.AnimMode, __func__);
    // Has to be measured before AnimMode is overwritten, because the old entry is found through
    // the old mode.
    s32 phase = (s32)p_person->Frame - (s32)nstart_ani_entry(old_entry + facing);
    u.AnimMode = mode;
    u16 new_entry = person_frames_entry(p_person, mode, __func__);
    p_person->StartFrame = (u16)(new_entry - 1);
    p_person->Frame = (u16)(nstart_ani_entry(new_entry + facing) + phase);
}

// Takes n as a direct index of nstart_ani, for animations that look the same from all sides. The
// facing is not added, and AnimMode keeps its value.
void set_person_frame_noangle(Thing *p_person, u16 n)
{
    p_person->StartFrame = (u16)(n - 1);
    p_person->Frame = nstart_ani_entry(n);
}

s32 get_person_anim_subframe(const Thing *p_person)
{
    s32 k = (s32)p_person->Frame - (s32)nstart_ani_entry((s32)p_person->StartFrame + person_facing(p_person) + 1);
    // A frame that does not belong to the current start and facing gives a difference outside
    // 0..11, which is answered as 0.
    return (k >= 0 && k <= 11) ? k : 0;
}

void change_person_angle(Thing *p_person, u8 dir)
{
    dir &= 7;
    // Without this return, a person told its present direction every turn would be thrown back to
    // the first frame each time and never be seen to step.
    if (dir == p_person->U.UPerson.Angle)
        return;
    p_person->U.UPerson.Angle = dir;
    u16 entry = person_frames_entry(p_person, p_person->U.UPerson.AnimMode, __func__);
    // StartFrame needs no change, since it belongs to the mode's facing 0 entry whichever way the
    // person looks.
    p_person->Frame = nstart_ani_entry(entry + dir);
}

void change_person_angle_full(Thing *p_person, s32 angle)
{
    // A full circle is 2048, so a facing spans 256, and adding 128 rounds to the nearest one: 127
    // gives 0, 128 gives 1, and 1920 wraps round to 0.
    change_person_angle(p_person, (u8)(((angle + 128) >> 8) & 7));
}

void person_reset_default_anim_mode(Thing *p_person)
{
    if (p_person->U.UPerson.CurrentWeapon != 0)
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    else
        set_person_anim_mode(p_person, 0);
}

void set_person_animmode_walk(Thing *p_person)
{
    // A burning or destroyed person keeps its own animation, even if an order to walk still
    // reaches it.
    if (p_person->State == PERSON_BURNING || (p_person->Flag & PF_DESTROYED))
        return;
    set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    p_person->Timer1 = 48;
    p_person->StartTimer1 = 48;
    // Must be cleared before the speed is worked out, because calc_person_speed adds 512 while
    // PF2_RUNNING is set.
    p_person->Flag2 &= ~(PF2_RUNNING | PF2_IGNORE_ENEMIES);
    p_person->Speed = calc_person_speed(p_person);
}

void set_person_animmode_run(Thing *p_person)
{
    if (p_person->State == PERSON_BURNING || (p_person->Flag & PF_DESTROYED)
        || (p_person->Flag2 & PF2_KNOCKED_OUT))
        return;
    // Mode 19 is not set again when it is already on, so repeated orders to run do not restart the
    // animation.
    if (p_person->U.UPerson.AnimMode != 19)
        set_person_anim_mode(p_person, 19);
    p_person->Timer1 = 48;
    p_person->StartTimer1 = 48;
    // Set ahead of the next line, so that the new speed includes the running bonus.
    p_person->Flag2 |= PF2_RUNNING;
    p_person->Speed = calc_person_speed(p_person);
}

// Person state machine -----------------------------------------------------------

constexpr PersonStateHandler person_state_handlers[PERSON_STATES_COUNT] = {
    person_find_next_state,     // 0 NONE_STATE
    person_goto_point,          // 1 GOTO_POINT
    nullptr,                    // 2 BOMB_BUILDING
    process_wander,             // 3 WANDER
    nullptr,                    // 4 EXPLODE_EFFECT
    person_wait,                // 5 WAIT
    nullptr,                    // 6 AGENT_DEFENSIVE
    person_pickup,              // 7 PICKUP_ITEM
    person_drop_item,           // 8 DROP_ITEM
    nullptr,                    // 9 SHOOT_PERS_WT_BG
    nullptr,                    // 10 SHOOT_BGUN_AT
    nullptr,                    // 11 DIE
    person_dieing,              // 12 DIEING
    person_dead,                // 13 DEAD
    person_save_victim,         // 14 INIT_SAVE_VICTIM
    person_save_victim,         // 15 SAVE_VICTIM
    [](Thing *p) { person_goto_person_nav(p); }, // 16 GOTO_PERSON
    nullptr,                    // 17 WAIT_P_DEAD
    nullptr,                    // 18 WAIT_ALL_G_DEAD
    nullptr,                    // 19 WAIT_MEM_G_DEAD
    nullptr,                    // 20 WAIT_P_NEAR
    nullptr,                    // 21 WAIT_MEM_G_NEAR
    nullptr,                    // 22 WAIT_P_ARRIVES
    nullptr,                    // 23 WAIT_MEM_G_ARRIV
    nullptr,                    // 24 WAIT_TIME
    nullptr,                    // 25 DEFINE_ROUTE
    nullptr,                    // 26 STATE_UNUSED_1A
    person_kill_person,         // 27 KILL_PERSON
    person_block_person,        // 28 BLOCK_PERSON
    person_scare_person,        // 29 SCARE_PERSON
    nullptr,                    // 30 USE_ITEM
    process_stationary_shot,    // 31 STATIONARY_SHOT
    person_recoil,              // 32 RECOIL_HIT
    nullptr,                    // 33 VEHICLE_PARKED
    nullptr,                    // 34 VEHICLE_DRIVEN
    person_goto_point_rel,      // 35 GOTO_POINT_REL
    person_burning,             // 36 PERSON_BURNING
    nullptr,                    // 37 IN_VEHICLE
    nullptr,                    // 38 DRIVING_VEHICLE
    nullptr,                    // 39 V_GOTO_POINT_FLY
    person_persuade_person,     // 40 PERSUADE_PERSON
    person_follow_person,       // 41 FOLLOW_PERSON
    process_support_person,     // 42 SUPPORT_PERSON
    process_protect_person,     // 43 PROTECT_PERSON
    person_get_item,            // 44 GET_ITEM
    person_use_vehicle,         // 45 USE_VEHICLE
    nullptr,                    // 46 USE_VEH_TO_POINT
    person_wait_vehicle,        // 47 WAIT_VEHICLE
    nullptr,                    // 48 GOTO_VEHICLE
    person_catch_train,         // 49 CATCH_TRAIN
    process_wait_train,         // 50 WAIT_TRAIN
    person_destroy_building,    // 51 DESTROY_BUILDING
    nullptr,                    // 52 WANDER_DRIVE
    person_go_plant_mine,       // 53 GO_PLANT_MINE
    person_attempt_to_leave_vehicle, // 54 WAIT_TO_EXIT_VEH
    person_catch_ferry,         // 55 CATCH_FERRY
    person_attempt_to_leave_ferry, // 56 EXIT_FERRY
    process_avoid_group,        // 57 AVOID_GROUP
    person_init_command,        // 58 INIT_COMMAND
    person_being_persuaded,     // 59 BEING_PERSUADED
};

// The entries are matched to the members of PersonTurnCalls by position, so both have to change
// together. The null is state_handler, the one hook process_person tests before calling it.
const PersonTurnCalls person_turn_calls_default = {
    process_tasered_person,
    process_knocked_out,
    stop_looped_weapon_sample,
    person_intel,
    remove_path,
    process_im_shoved,
    person_recoil,
    process_persuaded,
    person_run_away,
    process_weapon,
    calc_lighting,
    process_lighting_unkn1,
    process_danger,
    person_command_until_check_condition,
    person_init_command,
    person_kill_target2,
    process_protect_person,
    process_wander,
    make_peep_protect_peep,
    person_protect_update_follow_distance,
    draw_map_flat_circle,
    draw_text_transformed,
    person_init_wait,
    person_finish_executing_commands,
    is_command_completed,
    nullptr,
};

// The turn code calls through this writable copy, so replacing an entry redirects that step
// without touching the defaults.
PersonTurnCalls person_turn_calls = person_turn_calls_default;

// Turns a command number into a pointer. Null without a log line means no command; null with one
// means a number outside the pool, which callers treat as the end of the script.
const Command *person_command_checked(const Thing *p_person, s32 cmd, const char *caller)
{
    if (cmd == 0)
        return nullptr;
    // Stays 0 when there is no command pool, so any number but 0 is then refused.
    s32 count = 0;
    if (game_commands != nullptr)
        count = get_memory_ptr_allocated_count((void **)&game_commands);
    if (cmd < 0 || cmd >= count) {
        LqWarnLog("KRVN: %s: Person %s %d command %d is outside the command pool (%d); script ended\n", caller,
            person_type_name(p_person->SubType), (int)p_person->SelfIndex, (int)cmd, (int)count);
        return nullptr;
    }
    return &game_commands[cmd];
}

// The handler of NONE_STATE: decides what a person with nothing to do does next. An agent outside
// a script waits, and so does a person without a command; otherwise the script starts, goes on, or
// ends.
void person_find_next_state(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const PersonTurnCalls &calls = person_turn_calls;
    if (is_agent(p_person) && !(p_person->Flag2 & PF2_EXECUTING_COMMANDS)) {
        calls.person_init_wait(p_person, 50);
        return;
    }
    if (u.ComCur == 0) {
        calls.person_finish_executing_commands(p_person);
        calls.person_init_wait(p_person, 50);
        return;
    }
    // Starts the current command without moving past it. The mark is set, for example, when
    // insanity ends and the interrupted command has to begin again.
    if (p_person->Flag & PF_INIT_COMMAND) {
        p_person->Flag &= ~PF_INIT_COMMAND;
        calls.person_init_command(p_person);
        return;
    }
    // The state stays NONE_STATE, so the question is put again on the next turn.
    if (!calls.is_command_completed(p_person))
        return;
    // Without a head there is no script to step through, so the person waits and ComCur is left
    // alone.
    if (u.ComHead == 0) {
        calls.person_init_wait(p_person, 50);
        return;
    }
    // A current or next command outside the pool ends the script.
    const Command *p_cmd = person_command_checked(p_person, u.ComCur, __func__);
    // Both the current command and the one it names are checked, and a bad one of either kind
    // leaves next at 0, which takes the same way out as a normal end.
    s32 next = (p_cmd != nullptr) ? p_cmd->Next : 0;
    if (next != 0 && person_command_checked(p_person, next, __func__) == nullptr)
        next = 0;
    // Stored before the calls below, which are given just the person and so find the command
    // through it.
    u.ComCur = (s16)next;
    if (next == 0) {
        calls.person_finish_executing_commands(p_person);
        calls.person_init_wait(p_person, 100);
    } else {
        calls.person_init_command(p_person);
    }
}

// Runs one person's turn. The order of the steps is a ranking: being frozen, tasered, knocked out,
// in recoil, persuaded or fleeing, a charged weapon, a second target and insanity each end the
// turn before the state handler is reached. Steps 1 to 5 still run for a frozen person.
void process_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const PersonTurnCalls &calls = person_turn_calls;

    // 1. An agent told to hand its protection over starts protecting its owner.
    if (is_agent(p_person) && (p_person->Flag2 & PF2_PROTECT_HANDOVER)
        && p_person->State != GET_ITEM && p_person->State != DROP_ITEM && p_person->State != PICKUP_ITEM
        && !(p_person->Flag & (PF_DESTROYED | PF_IMMUNE)) && !(p_person->Flag2 & (PF2_INSANE | PF2_KNOCKED_OUT))) {
        // Item states hold this back, so picking up or dropping is finished first. The mark stays
        // set until then and is cleared here, so the change happens once.
        p_person->GotoThingIndex = p_person->Owner;
        p_person->State = PROTECT_PERSON;
        calls.person_protect_update_follow_distance(p_person, p_person->GotoThingIndex);
        p_person->Flag2 &= ~PF2_PROTECT_HANDOVER;
    }

    // 2. Last turn's new-route mark ends: building a route to a person sets
    // it, and the person's protectors and followers drop their own paths on
    // seeing it.
    p_person->Flag2 &= ~PF2_TURN_MARK;
    // A door met by an earlier walk does not hold up this turn's wandering:
    // a wanderer reads the mark of its own move only.
    p_person->Flag2 &= ~PF2_DOOR_USED;

    // A planting walk or drop that another order replaced plants nothing
    // later: the mark goes once the person neither walks to plant nor drops.
    if ((p_person->Flag2 & PF2_NO_PLANT) && p_person->State != GO_PLANT_MINE && p_person->State != DROP_ITEM)
        p_person->Flag2 &= ~PF2_NO_PLANT;

    // 3. Indoors ends on a cell without a collision column (a crater's edge
    // piece beside the column index is none).
    if (p_person->Flag2 & PF2_INDOORS) {
        // A position shifted right by 16 is its map tile. The range test comes first, so
        // map_element is not asked for a tile off the map.
        s32 tile_x = p_person->X >> 16, tile_z = p_person->Z >> 16;
        if (!map_tile_in_range(tile_x, tile_z) || map_element_column(map_element(tile_x, tile_z)) == 0)
            p_person->Flag2 &= ~PF2_INDOORS;
    }

    // 4. The 128-turn tick. A boarding order for a train lapses whole: its
    // mark for the train to read goes with the person's own.
    if (person_turn_of(p_person, 127)) {
        // Person 5 gets here on turns 123, 251 and so on, as 5 + 123 = 128.
        u.Flag3 &= ~PF3_TICK;
        u.BoardBits &= ~VehPB_SENT_TO_ENTER;
        // A temporary path lives until the person's next tick, so how long it lasts depends on
        // when it was made and is at most 128 turns.
        if (p_person->Flag2 & PF2_TEMP_PATH) {
            u.ComTimer = -1;
            p_person->Flag2 &= ~PF2_TEMP_PATH;
            calls.remove_path(p_person);
        }
    }

    // 5. Protect-owner marker.
    if ((p_person->Flag2 & PF2_PROTECT_OWNER) && is_agent(p_person) && p_person->State != GET_ITEM
        && p_person->State != PICKUP_ITEM) {
        // The owner may be gone; then no protection is ordered, but the circle is still drawn.
        Thing *p_owner = thing_in_pool(p_person->Owner);
        if (p_owner != nullptr)
            calls.make_peep_protect_peep(p_person, p_owner);
        calls.draw_map_flat_circle(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8, 200,
            colour_lookup[1]);
    }

    // 6. - 8. Frozen, tasered, knocked out.
    if (p_person->Flag2 & PF2_FROZEN)
        return;
    // Tested after the frozen mark, so process_tasered_person is not called while the person is
    // frozen.
    if (p_person->Flag2 & PF2_TASERED) {
        calls.process_tasered_person(p_person);
        return;
    }
    if (p_person->Flag2 & PF2_KNOCKED_OUT) {
        calls.process_knocked_out(p_person);
        // This turn ends before the weapon step, so a looping weapon sound has to be stopped here
        // or it would play on.
        calls.stop_looped_weapon_sample(p_person, u.CurrentWeapon);
        return;
    }

    // 9. Insanity and blocked movement.
    if (p_person->Flag2 & PF2_INSANE) {
        // BumpCount has two uses: for an insane person it counts down the turns left, for others
        // it counts blocked moves in the branch below.
        u.BumpCount--;
        if (u.BumpCount == 0) {
            p_person->Flag2 &= ~PF2_INSANE;
            // Takes off the 128 that lifts a group above the normal range, so 133 becomes 5 again.
            // A group of 127 or less is left alone.
            if (u.EffectiveGroup > 127)
                u.EffectiveGroup -= 128;
            u.Target2 = 0;
            p_person->PTarget = 0;
            p_person->State = NONE_STATE;
            // With NONE_STATE this makes person_find_next_state start the interrupted command
            // afresh instead of asking whether it is complete.
            p_person->Flag |= PF_INIT_COMMAND;
            p_person->Speed = calc_person_speed(p_person);
        } else if (person_turn_of(p_person, 7)) {
            calls.person_intel(p_person);
        }
    } else {
        // An agent gives up its route at the third bump, anyone else at the ninth.
        u8 limit = is_agent(p_person) ? 2 : 8;
        // This does not depend on the person's index: everybody's count is wiped on the same turn,
        // so a few bumps spread over a long time do not add up.
        if ((gameturn & 2047) == 0)
            u.BumpCount = 0;
        if (u.BumpCount > limit) {
            u.BumpCount = 0;
            p_person->Flag &= ~PF_SIDESTEP;
            // A persuaded person loses the blocked path as well but does not get the mark.
            if (!(p_person->Flag & PF_PERSUADED))
                p_person->Flag |= PF_PASS_THROUGH;
            calls.remove_path(p_person);
            u.ComTimer = -1;
        }
    }

    // 10. Every fourth turn a moving person forgets touching an item or
    // standing on a vehicle.
    if ((gameturn & 3) == 0 && p_person->State != WAIT && p_person->State != NONE_STATE)
        p_person->Flag &= ~(PF_TOUCHING_ITEM | PF_ON_VEHICLE);

    // 11. Shove.
    if (u.ShoveCount != 0 && !(p_person->Flag & PF_DESTROYED)) {
        // A person who has moved by itself is already out of the way, so the shove is dropped.
        if (p_person->Flag2 & PF2_MOVED)
            u.ShoveCount = 0;
        else
            calls.process_im_shoved(p_person);
    }

    // 12. Take-over states.
    if (!(p_person->Flag & PF_IMMUNE)
        || (!(p_person->Flag & PF_DESTROYED)
            && (p_person->Flag & (PF_PERSUADED | PF_FLEEING | PF_RECOIL | PF_SUSPENDED | PF_WEAPON_CHARGED)))) {
        // Suspension is tested first and ends the turn without any weapon work or lighting. The
        // tests that follow are in order of rank, so a persuaded person in recoil recoils first.
        if (p_person->Flag & PF_SUSPENDED)
            return;
        if (p_person->Flag & PF_RECOIL) {
            calls.stop_looped_weapon_sample(p_person, u.CurrentWeapon);
            calls.person_recoil(p_person);
            calls.calc_lighting(p_person);
            calls.process_weapon(p_person);
            return;
        }
        if ((p_person->Flag & PF_PERSUADED) && !(p_person->Flag & PF_DESTROYED)) {
            calls.process_persuaded(p_person);
            calls.calc_lighting(p_person);
            calls.process_weapon(p_person);
            return;
        }
        // A controlled person does not run away: the flag may be set, but its player's orders go
        // on.
        if ((p_person->Flag & PF_FLEEING) && !(p_person->Flag & (PF_DESTROYED | PF_CONTROLLED))) {
            calls.person_run_away(p_person);
            calls.calc_lighting(p_person);
            return;
        }
        if (p_person->Flag & PF_WEAPON_CHARGED) {
            // The mark goes once the weapon's turn count has run out and the trigger is released.
            // The weapon is still worked this turn, and the state handler gets its turn from the
            // next one.
            if (u.WeaponTurn == 0 && !(p_person->Flag & PF_TRIGGER))
                p_person->Flag &= ~PF_WEAPON_CHARGED;
            calls.process_weapon(p_person);
            return;
        }
    }

    // 13. Danger scan of civilians and scientists.
    if (!(p_person->Flag & (PF_IMMUNE | PF_IN_VEHICLE | PF_PERSUADED | PF_SUSPENDED | PF_DESTROYED))
        && !(p_person->Flag2 & PF2_INSANE) && person_turn_of(p_person, 3)
        && (person_type_is_basic_civilian(p_person->SubType) || person_type_is_scientist(p_person->SubType)))
        calls.process_danger(p_person);

    // 14. Script conditions.
    if ((!is_agent(p_person) && !(p_person->Flag & PF_IMMUNE))
        || (p_person->Flag2 & PF2_EXECUTING_COMMANDS)) {
        // Conditions are checked every eighth turn by the person's index, so a script may react up
        // to seven turns late.
        if (person_turn_of(p_person, 7) && u.ComHead != 0 && !(p_person->Flag & PF_DESTROYED)) {
            const Command *p_cmd = person_command_checked(p_person, u.ComCur, __func__);
            if (p_cmd == nullptr && u.ComCur != 0) {
                // A command outside the pool ends the script here; person_find_next_state then
                // sees 0 and finishes it.
                u.ComCur = 0;
            } else if (p_cmd != nullptr && (p_cmd->Flags & CMDF_HAS_UNTIL)) {
                // The answer -1 leaves the script where it is, 0 ends it, and any other value is
                // the command to go on with, provided it lies in the pool.
                s16 next = calls.person_command_until_check_condition(p_person, u.ComCur);
                if (next != -1) {
                    if (next != 0 && person_command_checked(p_person, next, __func__) == nullptr)
                        next = 0;
                    u.ComCur = next;
                    // Cleared before the command starts, so nothing of the interrupted action's
                    // state is left for it.
                    p_person->State = NONE_STATE;
                    calls.person_init_command(p_person);
                }
            }
        }
    }

    // 15. Weapon work.
    if (p_person->Flag & (PF_DESTROYED | PF_IMMUNE))
        p_person->Flag &= ~PF_TRIGGER;
    else
        calls.process_weapon(p_person);

    // 16. Height display.
    if (debug_hud_collision == 1 && thing_fine_y(p_person).raw() != 0) {
        char text[16];
        std::snprintf(text, sizeof(text), "%ld", (long)thing_fine_y(p_person).raw());
        calls.draw_text_transformed(p_person->X >> 8, fine_to_eighths(thing_fine_y(p_person)), p_person->Z >> 8,
            text);
    }

    // 17. Second target.
    if (u.Target2 != 0 && !(p_person->Flag & (PF_DESTROYED | PF_IMMUNE))) {
        calls.person_kill_target2(p_person);
        // The turn ends here, so protecting is carried on by hand; in other states the person's
        // own work rests while it has a second target.
        if (p_person->State == PROTECT_PERSON)
            calls.process_protect_person(p_person);
        return;
    }

    // 18. Insane wandering.
    if (p_person->Flag2 & PF2_INSANE) {
        calls.process_wander(p_person);
        // Now and then an insane person gets a new speed between 500 and 1199, as the remainder by
        // 700 is at most 699.
        if (u.Timer2 == 1) {
            u16 r = LqRandomAnyShort();
            p_person->Speed = (s16)(500 + r % 700);
        }
        return;
    }

    // 19. State dispatch.
    s16 state = (s16)(p_person->State & 0x7FFF);
    // The mask above removes the sign bit, so the upper limit is the one bound left to test. A
    // state without a handler does nothing here but still gets its lighting.
    if (state < PERSON_STATES_COUNT && person_state_handlers[state] != nullptr) {
        // A hook, when set, is handed the handler and decides itself whether to run it.
        if (calls.state_handler != nullptr)
            calls.state_handler(p_person, state, person_state_handlers[state]);
        else
            person_state_handlers[state](p_person);
        // Compares the state from before the handler with the one after it, which catches the very
        // turn a walk ends. The person then goes back to protecting, unless a player controls it.
        if (state == GOTO_POINT && p_person->State == NONE_STATE && (u.Flag3 & PF3_PROTECT_AFTER_GOTO)
            && !(p_person->Flag & PF_CONTROLLED)) {
            p_person->State = PROTECT_PERSON;
            calls.person_protect_update_follow_distance(p_person, p_person->GotoThingIndex);
        }
    }

    // 20. Lighting.
    calls.calc_lighting(p_person);
    // Turns cut short above do not get here, which is why the recoil, persuaded and fleeing
    // branches call calc_lighting themselves.
    calls.process_lighting_unkn1(p_person);
}
