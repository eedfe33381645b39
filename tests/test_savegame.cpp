// Save games, user settings and "keys.dat": files written into the log
// environment's directory and read back through the real readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dirs.h"
#include "fecryo.h"
#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "fx_save.h"
#include "game.h"
#include "guiboxes.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "research.h"
#include "rules.h"
#include "savegame.h"
#include "sound.h"
#include "user_settings.h"
#include "engincam.h"
#include "mission.h"

namespace {

::testing::Environment *const savegame_env = add_temp_dir_log_env("savegame");

namespace fs = std::filesystem;
// The path is relative, so these tests depend on the working directory the log environment has
// set. Both fixtures delete the whole "qdata" tree and create this directory again before each
// test.
const std::string SAVE_DIR = "qdata/savegame";

FxBytes read_bytes(const std::string &path)
{
    return fx_read_file(path);
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next line of a test opens the file. Existing content is replaced, not appended to.
void write_bytes(const std::string &path, const FxBytes &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char *)bytes.data(), (long)bytes.size());
}

// The campaign file of campaign 0: three missions.
void put_campaign(int missions)
{
    // With 3 missions the text is a [common] section holding "MissionsCount = 3", then empty
    // [mission0] to [mission2] and [missuccess0] to [missuccess2] sections. load_missions() needs
    // the file in place, so SetUp() calls this first.
    fs::create_directories("conf");
    std::string t = "[common]\nMissionsCount = " + std::to_string(missions) + "\n";
    for (int i = 0; i < missions; i++)
        t += "[mission" + std::to_string(i) + "]\n[missuccess" + std::to_string(i) + "]\n";
    std::ofstream("conf/miss000.ini", std::ios::trunc) << t;
}

// A copy of everything a load may change, to see that a refused load
// changed none of it.
struct GameSnapshot {
    // The big structures are kept whole, but the arrays are represented by one entry each: e-mail
    // 0, mission_open 0, mission 1 and city 0. A change to another entry goes unnoticed unless a
    // test checks it separately.
    s32 credits;
    CryoAgents cryo;
    Research rsrch;
    Player plyr;
    GameDate date;
    u16 ne, nb;
    s16 ob;
    u8 nm, bg;
    EmailItem email0;
    u16 mopen0;
    s8 complete1;
    u8 trig1;
    std::string login;
    u8 info0;

    static GameSnapshot take()
    {
        // This is positional initialization: the values must stay in the order the fields are
        // declared. Two neighbours of compatible types swapped by mistake would still compile.
        return {ingame.Credits, cryo_agents, research, players[local_player_no], global_date, next_email, next_brief,
            open_brief, new_mail, background_type, email_store[0], mission_open[0], mission_list[1].Complete,
            mission_list[1].SpecialTrigger[0], login_name, cities[0].Info};
    }
    bool operator==(const GameSnapshot &o) const
    {
        // memcmp covers the whole of each structure, so a member added to Research or Player is
        // compared without an edit here. A field added to GameSnapshot itself needs its own term.
        return credits == o.credits && !std::memcmp(&cryo, &o.cryo, sizeof(cryo))
            && !std::memcmp(&rsrch, &o.rsrch, sizeof(rsrch)) && !std::memcmp(&plyr, &o.plyr, sizeof(plyr))
            && !std::memcmp(&date, &o.date, sizeof(date)) && ne == o.ne && nb == o.nb && ob == o.ob && nm == o.nm
            && bg == o.bg && !std::memcmp(&email0, &o.email0, sizeof(email0)) && mopen0 == o.mopen0
            && complete1 == o.complete1 && trig1 == o.trig1 && login == o.login && info0 == o.info0;
    }
};

class SaveGames : public ::testing::Test {
protected:
    // The last 64 bytes lie beyond the size the game knows about and hold 0xA5 as a guard.
    // TearDown() looks for changes there, which shows a save or load that ran past
    // SAVE_GAME_BUFFER_SIZE.
    std::vector<u8> buffer = std::vector<u8>(SAVE_GAME_BUFFER_SIZE + 64, 0xA5);
    // Stands in for the game's own memory block while campaigns are loaded. It has to hold the
    // campaign strings pool, and the 4096 bytes on top leave room for other allocations.
    std::vector<u8> engine = std::vector<u8>(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    size_t mark = 0;

    // Order matters here: the memory block, the objectives array, the campaign file and
    // campaigns[0] must be ready before load_missions(0) uses them. The game state is cleared
    // afterwards, so each test starts from the same small campaign of three missions whatever the
    // test before it left in the globals.
    void SetUp() override
    {
        fs::remove_all("qdata");
        fs::create_directories(SAVE_DIR);
        save_game_buffer = buffer.data();
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        game_used_objectives = used.data();
        put_campaign(3);
        campaigns[0] = Campaign{};
        campaigns[0].TextName = "Corp";
        background_type = 0;
        load_missions(0);
        ingame = InGame{};
        login_control = LoginControl{};
        // In state 6 the storage callbacks act on a slot; StorageCallbacksWithoutASlotShowText564
        // switches to 5 to see them return 0 instead.
        login_control.State = 6;
        local_player_no = 0;
        players[0] = Player{};
        cryo_agents = CryoAgents{};
        research = Research{};
        std::strcpy(login_name, "ACE");
        num_cities = 2;
        for (City &c : cities)
            c = City{};
        next_email = next_brief = old_mission_brief = next_ref = 0;
        new_mail = 0;
        open_brief = 0;
        save_mortal_salt = 0;
        save_slot = -1;
        save_slot_base = 0;
        // FailedSaveKeepsThePreviousFileAndSalt swaps this hook for one that writes too little, so
        // both SetUp() and TearDown() put the real writer back.
        save_file_write = LqFileWrite;
        // Day 12, month 7, year 75: the generated descriptions show it as "12:07:75".
        global_date = GameDate{0, 0, 12, 7, 75};
        mark = log_mark();
    }

    // The globals point into vectors owned by the fixture, which are destroyed right after this
    // runs. They are set to null so that no later test reaches freed memory through them.
    void TearDown() override
    {
        for (size_t i = SAVE_GAME_BUFFER_SIZE; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], 0xA5) << "save buffer overrun at " << i;
        save_game_buffer = nullptr;
        save_file_write = LqFileWrite;
        game_used_objectives = nullptr;
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
        campaigns[0] = Campaign{};
        next_mission = 0;
    }

    // A campaign state worth saving.
    void fill_state()
    {
        // The values are nonzero and differ from what SetUp() leaves, so a field that is lost or
        // read from the wrong offset shows up in the comparison. Entries are set at the end of the
        // used range too, such as email_store[1] with next_email at 2.
        ingame.Credits = 54321;
        cryo_agents.NumAgents = 3;
        cryo_agents.Weapons[1] = 0x5;
        cryo_agents.NameIndex[2] = 9;
        research.Scientists = 12;
        research.WeaponProgress[3][4] = 777;
        players[0].UserInputs[0].Bits = 0xABCD;
        global_date = GameDate{1, 2, 3, 4, 76};
        next_email = 2;
        email_store[1] = EmailItem{5, 1, 2, 75, 9};
        next_brief = 1;
        brief_store[0] = EmailItem{6, 3, 4, 75, 2};
        new_mail = 1;
        newmail_store[0] = NewMailItem{7, 8, 75, 2, 1};
        // A positive value is the number of an open brief counted from 1, so 1 means
        // brief_store[0]. Negative values count e-mails the same way and 0 means nothing is open.
        open_brief = 1;
        mission_status[1].AgentsLost = 4;
        mission_status[1].C.CivsKilled = 300;
        ingame.CurrentMissionState = 2;
        mission_open[3] = 2;
        mission_state[3] = -1;
        mission_list[2].SpecialTrigger[1] = 1;
        mission_list[2].Complete = 1;
        cities[1].Info = 4;
        ingame.AutoResearch = 1;
        // The local player's agents follow the roster, as in play.
        players_sync_from_cryo();
    }

    static std::string slot_file(const char *name) { return SAVE_DIR + "/" + name; }

    // The file as the loader sees it: the scrambled payload undone.
    static FxBytes plain_payload(const FxBytes &file, u8 ordinary)
    {
        // The header is 33 bytes: 25 for the description with its terminator, the payload length
        // at 25 and the version at 29. The payload follows, then the 4-byte check value at 33 +
        // length.
        u32 len = fx_get_u32(file.data() + 25);
        FxBytes p(file.begin() + SAVE_HEADER_LEN, file.begin() + SAVE_HEADER_LEN + len);
        // The version is given as 12, so this suits files the game has just written, not older
        // fixtures. For a mortal file (ordinary 0) save_mortal_salt must still hold the salt the
        // file was written with. EXPECT is used because ASSERT cannot return from a function with
        // a result.
        EXPECT_TRUE(save_game_decrypt_and_verify(12, ordinary, p.data(), len, fx_get_u32(file.data() + 33 + len)));
        return p;
    }

    // A slot file of the fixture's payload, scrambled as an ordinary slot
    // when the version asks for it.
    static FxBytes fixture_file(const FxSaveFields &fields)
    {
        FxBytes payload = fx_save_payload(fields);
        // The check value belongs to the plain bytes, so it has to be taken before
        // save_game_encrypt() changes the payload in place. Versions up to 8 are stored
        // unscrambled, and 9 is the first one that is scrambled.
        u32 check = fx_save_check(payload);
        if (fields.Version > 8)
            save_game_encrypt(fields.Version, 1, payload.data(), (u32)payload.size());
        return fx_save_file("OLD GAME", (u32)payload.size(), fields.Version, payload, check);
    }
};

// Saves, spoils part of the state, loads and compares, then saves again. The first half shows that
// values return to their places; the identical second file shows that nothing was dropped or
// altered on the way, including fields that have no check of their own here.
TEST_F(SaveGames, OrdinarySlotRoundTripGivesIdenticalBytes)
{
    fill_state();
    char desc[SAVE_DESC_LEN] = "MY GAME";
    ASSERT_EQ(save_game_write(1, desc), 0);
    EXPECT_STREQ(desc, "MY GAME");
    FxBytes first = read_bytes(slot_file("Korvath0.sav"));
    ASSERT_FALSE(first.empty());
    const GameSnapshot saved = GameSnapshot::take();

    // These changes make the load prove itself: without them the old values would still be in
    // memory and the checks would pass even if nothing had been read.
    ingame.Credits = 1;
    next_email = 0;
    mission_list[2].Complete = 0;
    cities[1].Info = 0;
    std::strcpy(login_name, "OTHER");
    char got[SAVE_DESC_LEN] = {};
    ASSERT_EQ(load_game(1, got), 0);
    EXPECT_STREQ(got, "MY GAME");
    EXPECT_EQ(ingame.Credits, 54321);
    // The starting cash is not something fill_state() sets. The load derives both copies from the
    // loaded credits.
    EXPECT_EQ(ingame.CashAtStart, 54321);
    EXPECT_EQ(login_control.StartCash, 54321u);
    EXPECT_EQ(research.WeaponProgress[3][4], 777);
    EXPECT_EQ(email_store[1].Mission, 9);
    EXPECT_EQ(newmail_store[0].Kind, 1);
    EXPECT_EQ(mission_status[1].C.CivsKilled, 300);
    EXPECT_EQ(mission_list[2].SpecialTrigger[1], 1);
    EXPECT_EQ(mission_list[2].Complete, 1);
    EXPECT_EQ(cities[1].Info, 4);
    EXPECT_STREQ(login_name, "ACE");
    EXPECT_TRUE(GameSnapshot::take() == saved);

    ASSERT_EQ(save_game_write(1, desc), 0);
    EXPECT_EQ(read_bytes(slot_file("Korvath0.sav")), first);
}

// Ordinary slots count from 1 and file names from 0, so slot 1 is Korvath0.sav and slot 8 is
// Korvath7.sav. From slot 9 the name takes a three-digit form, korva008.sav. With the mortal flag
// the slot number has no influence: slot 5 gives Korvathm.sav.
TEST_F(SaveGames, SlotNumbersPickTheFileAndTheMortalFlagPicksTheMortalFile)
{
    const struct {
        u8 slot;
        u32 flags;
        const char *file;
    } cases[] = {
        {1, 0, "Korvath0.sav"},
        {8, 0, "Korvath7.sav"},
        {9, 0, "korva008.sav"},
        {5, GamF_MortalGame, "Korvathm.sav"},
    };
    for (const auto &c : cases) {
        // The directory is emptied for each case, so the count of .sav files below sees just what
        // this save wrote. A mortal save also leaves keys.dat and a settings file, which the
        // extension test passes over.
        fs::remove_all(SAVE_DIR);
        fs::create_directories(SAVE_DIR);
        ingame.Flags = c.flags;
        char desc[SAVE_DESC_LEN] = "X";
        ASSERT_EQ(save_game_write(c.slot, desc), 0) << c.file;
        EXPECT_TRUE(fs::exists(slot_file(c.file))) << c.file;
        size_t saves = 0;
        for (const auto &e : fs::directory_iterator(SAVE_DIR))
            saves += e.path().extension() == ".sav";
        EXPECT_EQ(saves, 1u) << c.file;
    }
}

// An empty description is built from the campaign name in capitals, the date and "NC"; typed text
// is kept, except in a mortal game, where the generated text replaces it. The field holds 24
// characters and a terminator, so the 25-letter campaign name loses its last letter and leaves no
// room for the date.
TEST_F(SaveGames, DescriptionIsGeneratedAndPayloadPaddedToEightBytes)
{
    const struct {
        const char *name;
        u32 flags;
        const char *given;
        const char *expect;
    } cases[] = {
        {"Corp", 0, "", "CORP 12:07:75 NC"},
        {"Corp", 0, "Typed Name", "Typed Name"},
        {"Corp", GamF_MortalGame, "Typed Name", "CORP 12:07:75 NC"},
        {"A Very Long Campaign Name", 0, "", "A VERY LONG CAMPAIGN NAM"},
        {nullptr, 0, "", " 12:07:75 NC"},
    };
    for (const auto &c : cases) {
        campaigns[0].TextName = c.name;
        ingame.Flags = c.flags;
        char desc[SAVE_DESC_LEN] = {};
        std::strcpy(desc, c.given);
        ASSERT_EQ(save_game_write(1, desc), 0);
        EXPECT_STREQ(desc, c.expect);
        FxBytes file = read_bytes(slot_file(c.flags ? "Korvathm.sav" : "Korvath0.sav"));
        // The string is built up to the first zero byte, so this compares the terminated
        // description at the start of the file and ignores the header fields behind it.
        EXPECT_EQ(std::string((const char *)file.data()), c.expect);
    }
    // Payload end: the fixed part, counters, status, no rows, the mission
    // slots, 2 missions of 4 bytes, the name, 2 cities, auto research.
    ingame.Flags = 0;
    char desc[SAVE_DESC_LEN] = "P";
    ASSERT_EQ(save_game_write(1, desc), 0);
    FxBytes file = read_bytes(slot_file("Korvath0.sav"));
    const u32 len = fx_get_u32(file.data() + 25);
    EXPECT_EQ(len % 8, 0u);
    EXPECT_EQ(fx_get_u32(file.data() + 29), 12u);
    EXPECT_EQ(file.size(), SAVE_HEADER_LEN + len + 4u);
    // The parts add up to 2489 bytes. Rounded up to a multiple of 8 that gives 2496, so bytes 2489
    // to 2495 are padding. They must be zero, otherwise leftovers from the buffer would reach the
    // file and equal games could give different files.
    const u32 used = 2206 + 12 + 40 + 2 + 200 + 2 + 2 * 4 + 16 + 2 + 1;
    ASSERT_EQ(len, (used + 7) / 8 * 8);
    FxBytes plain = plain_payload(file, 1);
    for (u32 i = used; i < len; i++)
        EXPECT_EQ(plain[i], 0) << i;
}

// Each mortal save takes a new salt, appends it to keys.dat and stores it in the last 4 bytes of
// the player's settings file. As the salt seeds the scrambling, a copy of the file made before the
// latest save no longer passes the check, even though its content is the same.
TEST_F(SaveGames, MortalSaveRenewsTheSaltAndAnOldCopyNoLongerLoads)
{
    fill_state();
    ingame.Flags = GamF_MortalGame;
    ASSERT_EQ(save_game_write(0, save_active_desc), 0);
    const FxBytes old_copy = read_bytes(slot_file("Korvathm.sav"));
    FxBytes keys = read_bytes(SAVE_DIR + "/keys.dat");
    ASSERT_EQ(keys.size(), 4u);
    FxBytes settings = read_bytes(SAVE_DIR + "/ace.ini");
    ASSERT_EQ(settings.size(), 350u);
    EXPECT_EQ(fx_get_u32(keys.data()), fx_get_u32(settings.data() + 346));
    EXPECT_EQ(fx_get_u32(keys.data()), save_mortal_salt);
    // This must be undone now, while save_mortal_salt still holds the salt of the first save.
    // After the second save the same call would fail its check.
    const FxBytes old_plain = plain_payload(old_copy, 0);

    char desc[SAVE_DESC_LEN] = {};
    ASSERT_EQ(load_game(0, desc), 0);
    ASSERT_EQ(save_game_write(3, desc), 0);
    keys = read_bytes(SAVE_DIR + "/keys.dat");
    // Two saves, two salts of 4 bytes: the file grows and the newest salt is the last one, at
    // offset 4. MissingOrShortFilesGiveDefaults relies on the same order when it reads the salt
    // back.
    ASSERT_EQ(keys.size(), 8u);
    settings = read_bytes(SAVE_DIR + "/ace.ini");
    EXPECT_EQ(fx_get_u32(keys.data() + 4), fx_get_u32(settings.data() + 346));
    const FxBytes new_file = read_bytes(slot_file("Korvathm.sav"));
    EXPECT_EQ(plain_payload(new_file, 0), old_plain);

    write_bytes(slot_file("Korvathm.sav"), old_copy);
    const GameSnapshot before = GameSnapshot::take();
    EXPECT_EQ(load_game(0, desc), 2);
    EXPECT_TRUE(GameSnapshot::take() == before);
    // Putting the newer file back shows that the refusal came from the old salt and that the
    // failed load left the current salt in force.
    write_bytes(slot_file("Korvathm.sav"), new_file);
    EXPECT_EQ(load_game(0, desc), 0);
}

TEST_F(SaveGames, FailedSaveKeepsThePreviousFileAndSalt)
{
    ingame.Flags = GamF_MortalGame;
    ASSERT_EQ(save_game_write(0, save_active_desc), 0);
    const FxBytes good = read_bytes(slot_file("Korvathm.sav"));
    const u32 salt = save_mortal_salt;

    // Writes half of what is asked and hands back the result of that shorter write, as a full disk
    // might. The lambda captures nothing, which lets it convert to the plain function pointer of
    // the hook.
    save_file_write = [](TqFileHandle h, const void *d, u32 n) -> s32 {
        return LqFileWrite(h, d, n / 2);
    };
    // The credits differ from those in the good file, so a save that replaced it in spite of the
    // error could not leave equal bytes.
    ingame.Credits = 99;
    EXPECT_EQ(save_game_write(0, save_active_desc), 1);
    save_file_write = LqFileWrite;
    EXPECT_EQ(save_mortal_salt, salt);
    EXPECT_EQ(read_bytes(slot_file("Korvathm.sav")), good);
    // One salt of 4 bytes, not two: the salt made for the failed save must not stay in the key
    // file. If it did, a program that took its salt from there could no longer open the surviving
    // save.
    EXPECT_EQ(read_bytes(SAVE_DIR + "/keys.dat").size(), 4u);
    for (const auto &e : fs::directory_iterator(SAVE_DIR))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    char desc[SAVE_DESC_LEN];
    EXPECT_EQ(load_game(0, desc), 0);

    // A directory that is not there.
    ingame.Flags = 0;
    fs::remove_all(SAVE_DIR);
    char d2[SAVE_DESC_LEN] = "X";
    EXPECT_EQ(save_game_write(2, d2), 1);
}

// Later versions added to the layout: the login name is read from version 6 on, the mission status
// from 10 and the city information from 11. For a file older than that the value in memory stays.
// The version list has members on both sides of each of these steps, and of the start of
// scrambling at 9.
TEST_F(SaveGames, OlderVersionsLoadByTheirLayout)
{
    for (u32 ver : {2u, 4u, 5u, 6u, 8u, 9u, 11u}) {
        SCOPED_TRACE(ver);
        FxSaveFields fields;
        fields.Version = ver;
        write_bytes(slot_file("Korvath0.sav"), fixture_file(fields));
        // These three are preset so that "kept" and "loaded" can be told apart: "BOB" remains
        // after a version 5 file and turns into "ACE" after version 6.
        std::strcpy(login_name, "BOB");
        cities[0].Info = 0;
        mission_status[1] = MissionStatus{};
        char desc[SAVE_DESC_LEN];
        ASSERT_EQ(load_game(1, desc), 0);
        EXPECT_STREQ(desc, "OLD GAME");
        EXPECT_EQ(ingame.Credits, fields.Credits);
        EXPECT_EQ(cryo_agents.NameIndex[0], fields.CryoName0);
        EXPECT_EQ(cryo_agents.NumAgents, fields.CryoNumAgents);
        EXPECT_EQ(research.WeaponProgress[0][1], fields.ResearchProgress);
        EXPECT_EQ(players[0].UserInputs[0].Bits, fields.PlayerBits);
        EXPECT_EQ(global_date.Month, fields.Date[3]);
        EXPECT_EQ(next_email, fields.NextEmail);
        EXPECT_EQ(brief_store[0].RefNum, 3);
        EXPECT_EQ(newmail_store[0].Mission, 1);
        EXPECT_EQ(ingame.CurrentMissionState, fields.CurrentMissionState);
        EXPECT_EQ(mission_open[0], fields.MissionOpen0);
        EXPECT_EQ(mission_state[0], fields.MissionState0);
        EXPECT_EQ(mission_list[1].SpecialTrigger[0], fields.Trigger);
        EXPECT_EQ(mission_list[1].Complete, fields.Complete);
        EXPECT_STREQ(login_name, ver >= 6 ? "ACE" : "BOB");
        EXPECT_EQ(cities[0].Info, ver >= 11 ? fields.CityInfo : 0);
        EXPECT_EQ(mission_status[1].AgentsLost, ver >= 10 ? fields.AgentsLost : 0);
    }
    // Version 5 names an empty login "ANON".
    FxSaveFields fields;
    fields.Version = 5;
    write_bytes(slot_file("Korvath0.sav"), fixture_file(fields));
    login_name[0] = '\0';
    char desc[SAVE_DESC_LEN];
    ASSERT_EQ(load_game(1, desc), 0);
    EXPECT_STREQ(login_name, "ANON");
}

// A damaged file gives 2, a missing one gives 1, and neither may leave a half-loaded game. Every
// case therefore compares the state before and after, and expects the log to name the file.
TEST_F(SaveGames, DamagedFilesAreRefusedAndChangeNothing)
{
    fill_state();
    FxSaveFields good;
    // A case damages the file in one of two ways. A change to the fields is made before the check
    // value is computed, so the file is consistent and can be refused just for the value itself. A
    // change to the finished bytes comes after scrambling. A null pointer skips that way. The
    // large length is 0x00010008, 65544, a multiple of 8, so that it is not refused for its
    // remainder.
    const struct {
        const char *what;
        void (*fields)(FxSaveFields &);
        void (*file)(FxBytes &);
    } cases[] = {
        {"e-mail count", [](FxSaveFields &s) { s.NextEmail = 26; }, nullptr},
        {"brief count", [](FxSaveFields &s) { s.NextBrief = 13; }, nullptr},
        {"new mail count", [](FxSaveFields &s) { s.NewMail = 30; }, nullptr},
        {"campaign", [](FxSaveFields &s) { s.BackgroundType = 6; }, nullptr},
        {"open brief", [](FxSaveFields &s) { s.OpenBrief = 13; }, nullptr},
        {"open e-mail", [](FxSaveFields &s) { s.OpenBrief = -26; }, nullptr},
        {"old mission brief", [](FxSaveFields &s) { s.OldMissionBrief = 13; }, nullptr},
        {"missions beyond the campaign", [](FxSaveFields &s) { s.NextMission = 4; }, nullptr},
        {"missions beyond the list", [](FxSaveFields &s) { s.NextMission = 121; }, nullptr},
        {"length above the buffer", nullptr, [](FxBytes &f) { f[25] = 0x08; f[26] = 0x00; f[27] = 0x01; f[28] = 0; }},
        {"length not of 8", nullptr, [](FxBytes &f) { f[25] = 12; f[26] = f[27] = f[28] = 0; }},
        {"cut file", nullptr, [](FxBytes &f) { f.resize(f.size() - 10); }},
        {"flipped bit", nullptr, [](FxBytes &f) { f[SAVE_HEADER_LEN + 700] ^= 0x10; }},
        {"newer version", nullptr, [](FxBytes &f) { f[29] = 13; }},
        {"header only", nullptr, [](FxBytes &f) { f.resize(30); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FxSaveFields fields = good;
        if (c.fields)
            c.fields(fields);
        FxBytes file = fixture_file(fields);
        // Cutting 10 bytes removes the 4-byte check value and the last 6 bytes of payload. Cutting
        // to 30 ends inside the version field, which occupies bytes 29 to 32.
        if (c.file)
            c.file(file);
        write_bytes(slot_file("Korvath0.sav"), file);
        const GameSnapshot before = GameSnapshot::take();
        const size_t at = log_mark();
        char desc[SAVE_DESC_LEN];
        EXPECT_EQ(load_game(1, desc), 2);
        EXPECT_TRUE(GameSnapshot::take() == before);
        EXPECT_NE(log_since(at).find("Korvath0.sav"), std::string::npos) << log_since(at);
    }
    char desc[SAVE_DESC_LEN];
    // No file was written for slot 4, so this is the missing-file result, not the damaged one.
    EXPECT_EQ(load_game(4, desc), 1);
}

// A game saved once its open brief was deleted (as the world map left it
// after a won mission) loads with no mail open; its brief's mission record,
// which no brief owns, stays out of the game.
TEST_F(SaveGames, AnOpenBriefTheListsNoLongerHoldLoadsWithNoneOpen)
{
    // The two numbers are judged separately. In {1, 2, 1, 0} the open brief exists and stays while
    // the old one, past the end of the list, becomes 0. In the last case both exist and nothing
    // changes. Values beyond the capacity of the lists, such as 13 or -26, are refused by the load
    // instead.
    const struct {
        s8 open;
        u8 old;
        s8 open_loaded;
        u8 old_loaded;
    } cases[] = {{2, 2, 0, 0}, {-3, 0, 0, 0}, {1, 2, 1, 0}, {-2, 1, -2, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE((int)c.open);
        FxSaveFields fields;
        fields.OpenBrief = c.open;
        fields.OldMissionBrief = c.old;
        write_bytes(slot_file("Korvath0.sav"), fixture_file(fields));
        // Cleared first, so a loss count found here after the load could have come only from the
        // file.
        mission_status[2] = MissionStatus{};
        const size_t at = log_mark();
        char desc[SAVE_DESC_LEN];
        ASSERT_EQ(load_game(1, desc), 0) << log_since(at);
        EXPECT_EQ(open_brief, c.open_loaded);
        EXPECT_EQ(old_mission_brief, c.old_loaded);
        EXPECT_EQ(mission_status[2].AgentsLost, 0);
        EXPECT_EQ(next_brief, fields.NextBrief);
        // The log must name the file exactly when the load had to change one of the two numbers; a
        // file with valid numbers loads without a message.
        EXPECT_EQ(log_since(at).find("Korvath0.sav") != std::string::npos, c.open != c.open_loaded || c.old != c.old_loaded)
            << log_since(at);
    }
}

// A load sets the research dates anew: their first research day comes as in
// a program just started, whatever days the periods before it ran.
TqTime research_clock_now;
// Replaces the game's clock, so a test decides the time and global_date_tick() does not depend on
// how fast the machine runs.
int research_clock(TqTime *t)
{
    *t = research_clock_now;
    return 1;
}
int research_days_run;
// Replaces the daily research step with a counter. The tests need to know how often a day is run,
// not what it does to the research.
s32 count_research_day(u8)
{
    research_days_run++;
    return 0;
}

TEST_F(SaveGames, ALoadTakesTheFirstResearchDayOfItsDates)
{
    // These hooks and the minutes setting are not reset by SetUp(), so the end of the test puts
    // them back for the tests that follow.
    global_date_clock = research_clock;
    global_date_research_day = count_research_day;
    research_progress_rtc_minutes = 30;
    research_curr_wep_date = GameDate{9, 10, 2, 6, 74};
    research_curr_mod_date = GameDate{9, 10, 2, 6, 74};
    char desc[SAVE_DESC_LEN] = "PERIOD";
    ASSERT_EQ(save_game_write(1, desc), 0);
    research_clock_now = TqTime{10, 10, 0, 0};
    research_days_run = 0;
    global_date_tick();
    // Two research periods are running, one for weapons and one for modifications, and each has
    // its first day on this tick.
    ASSERT_EQ(research_days_run, 2) << "the periods' first days";
    ASSERT_EQ(load_game(1, desc), 0);
    // The clock moves on by a single step, from {10, 10} to {10, 11}, while the research interval
    // is 30 minutes. Two more days at this point come from the load having started the periods
    // anew, not from time gone by.
    research_clock_now = TqTime{10, 11, 0, 0};
    research_days_run = 0;
    global_date_tick();
    EXPECT_EQ(research_days_run, 2) << "the loaded dates' first days";
    global_date_clock = LqTime;
    global_date_research_day = research_daily_progress_for_type;
    research_progress_rtc_minutes = 0;
}

// With no slot chosen (-1) both callbacks return 1 and put text 564 into the alert. The alert is
// emptied between the calls so that the second one has to fill it itself. In state 5 they return
// 0.
TEST_F(SaveGames, StorageCallbacksWithoutASlotShowText564)
{
    static char text[] = "PICK A SLOT";
    char *kept = gui_strings[564];
    gui_strings[564] = text;
    save_slot = -1;
    alert_text[0] = '\0';
    EXPECT_EQ(load_game_slot(), 1);
    EXPECT_STREQ(alert_text, "PICK A SLOT");
    alert_text[0] = '\0';
    EXPECT_EQ(save_game_slot(), 1);
    EXPECT_STREQ(alert_text, "PICK A SLOT");
    login_control.State = 5;
    EXPECT_EQ(load_game_slot(), 0);
    EXPECT_EQ(save_game_slot(), 0);
    gui_strings[564] = kept;
}

// Row numbers start at 0, so slot 2 appears in row 1. A row is empty both when its file is missing
// (row 0) and when the file is too short to hold a header (row 2, 5 bytes).
TEST_F(SaveGames, SlotNamesShowDescriptionsAndEmptyRows)
{
    char desc[SAVE_DESC_LEN] = "SECOND";
    ASSERT_EQ(save_game_write(2, desc), 0);
    write_bytes(slot_file("Korvath2.sav"), FxBytes{'S', 'H', 'O', 'R', 'T'});
    save_slot_base = 0;
    load_save_slot_names();
    EXPECT_STREQ(save_slot_names[1], "SECOND");
    EXPECT_EQ(save_slot_names[0][0], '\0');
    EXPECT_EQ(save_slot_names[2][0], '\0');
    EXPECT_EQ(save_active_desc[0], '\0');
}

// The scrambler's values are a stored format: these bytes must not change.
// They were worked out apart from the game's code, by following the
// scrambler's steps with its values (the bytes 0, 1, 2... scrambled, then 32
// bytes taken from the given offset).
TEST_F(SaveGames, ScramblerKnownAnswer)
{
    const struct {
        u8 ordinary;
        u32 salt;
        u32 length;
        u32 offset;
        std::vector<u8> pinned;
    } cases[] = {
        {1, 0, 32, 0,
            {0x0B, 0xFA, 0x02, 0x03, 0x74, 0xFA, 0x07, 0x07, 0xCB, 0xE3, 0x0A, 0x0B, 0x10, 0x16, 0x0E, 0x0F, 0x8B,
                0x3C, 0x11, 0x13, 0xEE, 0xF8, 0x14, 0x17, 0xBE, 0xA2, 0x18, 0x1B, 0xDD, 0x53, 0x1E, 0x1F}},
        {1, 0, 4096, 4064,
            {0x2B, 0x71, 0x43, 0x9E, 0x41, 0x4E, 0x95, 0xCF, 0xCF, 0xD2, 0xFF, 0xA1, 0x48, 0x07, 0xA1, 0xCF, 0x0C,
                0x01, 0x41, 0x58, 0x94, 0xDE, 0x55, 0xA8, 0xB2, 0x61, 0x82, 0xB4, 0x4E, 0x5F, 0x71, 0xFA}},
        {0, 1700000000u, 4096, 4064,
            {0x9E, 0xE7, 0x9E, 0xE1, 0x02, 0x7C, 0xDE, 0x06, 0x6A, 0x42, 0x61, 0xDB, 0x80, 0xA4, 0x90, 0x80, 0x4D,
                0xD6, 0x04, 0xB4, 0x1A, 0xFE, 0x6D, 0x57, 0xDA, 0x2A, 0xFA, 0xD2, 0x52, 0xF2, 0xE7, 0xD3}},
    };
    for (const auto &c : cases) {
        save_mortal_salt = c.salt;
        std::vector<u8> plain(c.length);
        for (u32 i = 0; i < c.length; i++)
            plain[i] = (u8)i;
        std::vector<u8> data = plain;
        const u32 check = save_game_encrypt(12, c.ordinary, data.data(), c.length);
        // The returned check value is the hash of the plain data, although the buffer holds
        // scrambled bytes by the time the call returns.
        EXPECT_EQ(check, save_buffer_hash(plain.data(), c.length));
        EXPECT_EQ(std::vector<u8>(data.begin() + c.offset, data.begin() + c.offset + 32), c.pinned)
            << "ordinary " << (int)c.ordinary << " length " << c.length;
        EXPECT_TRUE(save_game_decrypt_and_verify(12, c.ordinary, data.data(), c.length, check));
        EXPECT_EQ(data, plain);
    }
}

// A second reading of the scrambler, kept apart from the game's code: each
// generator's entries as one growing sequence x, where a step appends
// x[n + len] = x[n + len - lag_a] + x[n + len - lag_b] and asking gives x[n].
// The seeding generator is a 32-bit multiplicative one whose upper 16 bits
// fill the tables, one value per entry.
struct RefScrambler {
    // x always holds n + len entries once seeded, so push_back() lands at x[n + len]. The second
    // lag equals len, which makes b the oldest entry in use: for the first generator step 0
    // computes x[17] = x[12] + x[0].
    struct Gen {
        u32 len, lag_a, lag_b, mult;
        std::vector<u32> x;
        u32 n = 0;
        u8 carry = 0;
        u32 step()
        {
            const u32 a = x[n + len - lag_a], b = x[n + len - lag_b];
            const u32 sum = a + b;
            // Unsigned addition wraps, and a sum below one of its terms means it did: 0xFFFFFFFF +
            // 2 gives 1, so the carry is 1. apply() uses these carries to decide which generators
            // move.
            carry = sum < a ? 1 : 0;
            x.push_back(sum);
            n++;
            return sum;
        }
        u32 ask() const { return x[n]; }
    };
    Gen gen[3] = {{17, 5, 17, 69069u, {}}, {31, 3, 31, 1664525u, {}}, {55, 24, 55, 22695477u, {}}};
    int asked = 0;

    // One state runs through all three tables without a restart, so the order of the generators
    // matters. It is multiplied before use: seed 1 gives 69069 first, whose upper 16 bits are 1.
    // Each generator then moves once, which sets the carries before the first key.
    explicit RefScrambler(u32 seed)
    {
        u32 state = seed;
        for (Gen &g : gen)
            for (u32 i = 0; i < g.len; i++) {
                state *= g.mult;
                g.x.push_back(state >> 16);
            }
        for (Gen &g : gen)
            g.step();
    }

    void apply(std::vector<u8> &data)
    {
        for (size_t i = 0; i + 4 <= data.size(); i += 4) {
            // The carries are copied before any generator moves, since step() overwrites them and
            // the choice has to rest on the previous round.
            const u8 c0 = gen[0].carry, c1 = gen[1].carry, c2 = gen[2].carry;
            int odd = -1;
            // With three equal carries all generators move. Otherwise two agree and the odd one
            // out stays put, giving its current entry: carries 0, 1, 0 hold back generator 1.
            if (!(c0 == c1 && c1 == c2))
                odd = c1 == c2 ? 0 : (c0 == c2 ? 1 : 2);
            u32 key = 0;
            for (int k = 0; k < 3; k++) {
                if (k == odd) {
                    key ^= gen[k].ask();
                    asked++;
                } else {
                    key ^= gen[k].step();
                }
            }
            // The lowest key byte goes to the first data byte. XOR makes the same pass scramble
            // and unscramble. Bytes after the last full group of four are left as they are.
            for (int k = 0; k < 4; k++)
                data[i + k] ^= (u8)(key >> (8 * k));
        }
    }
};

// Runs the game's scrambler and RefScrambler on the same data. ScramblerKnownAnswer pins a few
// bytes, while this covers 6000 bytes for several seeds, including the ends of the range.
TEST_F(SaveGames, ScramblerMatchesAnIndependentReading)
{
    const u32 ordinary_seed = 0x4E56524Bu;
    const struct {
        u8 ordinary;
        u32 salt;
    } cases[] = {{1, 0}, {0, 1}, {0, 0x80000000u}, {0, 1700000000u}, {0, 0xFFFFFFFFu}, {0, 0}};
    for (const auto &c : cases) {
        save_mortal_salt = c.salt;
        std::vector<u8> data(6000);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = (u8)(i * 7 + 3);
        std::vector<u8> expect = data;
        RefScrambler ref(c.ordinary ? ordinary_seed : c.salt);
        ref.apply(expect);
        // The tables must be built anew for each case, because scrambling moves the generators on
        // and the next pass would otherwise continue from there.
        save_crypto_make_hashtable(c.ordinary);
        save_crypto_docrypt(data.data(), (u32)data.size());
        EXPECT_EQ(data, expect) << "ordinary " << (int)c.ordinary << " salt " << c.salt;
        // Every seed but 0 (which leaves all tables empty) reaches both ways
        // of moving the generators within this length.
        if (c.ordinary || c.salt != 0) {
            // Without a held-back generator the comparison would have tested just the case where
            // all three move, so the test makes sure that both were reached.
            EXPECT_GT(ref.asked, 0) << "salt " << c.salt;
        }
    }
}

class UserSettingsFiles : public ::testing::Test {
protected:
    // The built-in key tables, kept for comparison with what read_user_settings() leaves in kbkeys
    // and jskeys.
    u16 default_kb[GAMEKEYS_COUNT];
    u32 default_js[GAMEKEYS_COUNT];

    void SetUp() override
    {
        fs::remove_all("qdata");
        fs::create_directories(SAVE_DIR);
        game_dirs[DirPlace_Savegame].path = "qdata/savegame";
        ingame = InGame{};
        local_player_no = 0;
        players[0] = Player{};
        std::strcpy(login_name, "Ace");
        save_mortal_salt = 0;
        save_file_write = LqFileWrite;
        set_default_game_keys();
        std::memcpy(default_kb, kbkeys, sizeof(kbkeys));
        std::memcpy(default_js, jskeys, sizeof(jskeys));
        // Cleared after the copy, so a default found in the table later was put there by
        // read_user_settings() and is not a remnant of this setup.
        std::memset(kbkeys, 0, sizeof(kbkeys));
    }
};

// Each format version has its own file size and number of keys. Keys below that number come from
// the file, the rest get the built-in values; the other settings checked here are read from all
// four versions.
TEST_F(UserSettingsFiles, EveryVersionKeepsTheDefaultsOfTheKeysItDoesNotHold)
{
    const struct {
        u32 version;
        size_t size;
    } cases[] = {{0, 126}, {1, 154}, {2, 238}, {3, 350}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        FxSettingsFields fields;
        fields.Version = c.version;
        FxBytes file = fx_user_settings(fields);
        ASSERT_EQ(file.size(), c.size);
        write_bytes(SAVE_DIR + "/ace.ini", file);
        read_user_settings();
        const int keys = fx_settings_keys(c.version);
        for (int k = 0; k < GAMEKEYS_COUNT; k++) {
            EXPECT_EQ(kbkeys[k], k < keys ? fields.KeyBase + k : default_kb[k]) << k;
            EXPECT_EQ(jskeys[k], k < keys ? fields.JoyMask : default_js[k]) << k;
        }
        EXPECT_EQ(startscr_midivol, 200);
        EXPECT_EQ(ingame.TrenchcoatPreference, 4);
        EXPECT_EQ(players[0].DoubleMode, 1);
        EXPECT_EQ(players[0].UserInputs[3].ControlMode, 0);
        EXPECT_EQ(save_mortal_salt, fields.Salt);
        EXPECT_EQ(ingame.Flags & GamF_DeepRadar, (u32)GamF_DeepRadar);
        EXPECT_EQ(ingame.Flags & GamF_AdvLights, 0u);
    }
}

// An unknown version is reported but still read, and values out of range are moved into it: a
// volume of 999 becomes 322, a panel permutation of -9 becomes -3. The cheat bit cannot be
// switched on from the file, while the other user flag is kept.
TEST_F(UserSettingsFiles, UnknownVersionCheatBitAndBadValues)
{
    FxSettingsFields fields;
    fields.Version = 7;
    fields.UserFlags = UsrF_Cheats | 0x0100;
    fields.Volumes[0] = 999;
    fields.PanelPermutation = -9;
    fields.Trenchcoat = 9;
    fields.CDTrack = 0;
    fields.MusicTrack = 7;
    fields.Perspective = 7;
    fields.DetailLevel = 5;
    fields.DoubleMode = 9;
    fields.ControlMode = 0x0009;
    fields.KeyBase = 250;  // keys 6 and up lie beyond the key table
    write_bytes(SAVE_DIR + "/ace.ini", fx_user_settings(fields));
    const size_t at = log_mark();
    read_user_settings();
    const std::string log = log_since(at);
    EXPECT_NE(log.find("Settings may be invalid, as \"qdata/savegame/ace.ini\" has unrecognized format version 7"),
        std::string::npos)
        << log;
    EXPECT_EQ(ingame.UserFlags, 0x0100);
    EXPECT_EQ(startscr_samplevol, 322);
    EXPECT_EQ(ingame.PanelPermutation, -3);
    EXPECT_EQ(ingame.TrenchcoatPreference, 5);
    EXPECT_EQ(ingame.CDTrack, 2);
    EXPECT_EQ(ingame.MusicTrack, 2);
    EXPECT_EQ(game_perspective, 5);
    EXPECT_EQ(ingame.DetailLevel, 1);
    EXPECT_EQ(players[0].DoubleMode, 3);
    EXPECT_EQ(players[0].UserInputs[0].ControlMode, 1);
    // 250 + 5 = 255 is the last code accepted. Key 6 would be 256, so it and the ones after it
    // keep their defaults.
    EXPECT_EQ(kbkeys[5], 255);
    EXPECT_EQ(kbkeys[6], default_kb[6]);
    EXPECT_EQ(kbkeys[51], default_kb[51]);

    // With the cheat flag already on it stays on, and the perspective may be 7.
    ingame.UserFlags = UsrF_Cheats;
    fields.UserFlags = 0;
    write_bytes(SAVE_DIR + "/ace.ini", fx_user_settings(fields));
    read_user_settings();
    EXPECT_EQ(ingame.UserFlags, UsrF_Cheats);
    EXPECT_EQ(game_perspective, 7);
}

TEST_F(UserSettingsFiles, MissingOrShortFilesGiveDefaults)
{
    // keys.dat gives the salt when no personal file does.
    write_bytes(SAVE_DIR + "/keys.dat", FxBytes{1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11});
    size_t at = log_mark();
    read_user_settings();
    EXPECT_NE(log_since(at).find("Sync: KRVN: read_user_settings: Build-in defaults used, as could not open "
                                 "\"qdata/savegame/default.ini\" file"),
        std::string::npos)
        << log_since(at);
    EXPECT_EQ(std::memcmp(kbkeys, default_kb, sizeof(kbkeys)), 0);
    EXPECT_EQ(startscr_cdvolume, 228);
    EXPECT_EQ(game_perspective, 5);
    EXPECT_EQ(save_mortal_salt, 0x11223344u);

    // A file shorter than its version's layout.
    FxBytes cut = fx_user_settings(FxSettingsFields{});
    // 300 of the 350 bytes remain. None of the values may be used, not even those before the cut:
    // the music volume is the default 322, not the 200 the file holds.
    cut.resize(300);
    write_bytes(SAVE_DIR + "/ace.ini", cut);
    at = log_mark();
    read_user_settings();
    EXPECT_NE(log_since(at).find("ace.ini\" of 300 bytes is shorter"), std::string::npos) << log_since(at);
    EXPECT_NE(log_since(at).find("Build-in defaults used"), std::string::npos);
    EXPECT_EQ(startscr_midivol, 322);

    // A keys.dat under 4 bytes leaves the salt as it is.
    write_bytes(SAVE_DIR + "/keys.dat", FxBytes{1, 2});
    save_mortal_salt = 77;
    // Both a file too short for one salt and a missing file give -1, and the salt in memory is not
    // touched.
    EXPECT_EQ(reload_salt_from_keys(), -1);
    EXPECT_EQ(save_mortal_salt, 77u);
    fs::remove(SAVE_DIR + "/keys.dat");
    EXPECT_EQ(reload_salt_from_keys(), -1);
}

TEST_F(UserSettingsFiles, SavedSettingsReadBack)
{
    FxSettingsFields fields;
    write_bytes(SAVE_DIR + "/ace.ini", fx_user_settings(fields));
    read_user_settings();
    const FxBytes written = read_bytes(SAVE_DIR + "/ace.ini");
    // Removed so that the comparison below cannot pass on the file the test wrote itself.
    fs::remove(SAVE_DIR + "/ace.ini");
    ASSERT_EQ(save_user_settings(), 0);
    EXPECT_EQ(read_bytes(SAVE_DIR + "/ace.ini"), written);
    // Names that differ in case share the file.
    std::strcpy(login_name, "ACE");
    // A value the file does not hold, so the 100 found afterwards shows that "ACE" really read the
    // file saved for "Ace".
    startscr_samplevol = 5;
    read_user_settings();
    EXPECT_EQ(startscr_samplevol, 100);
}

// A load from the storage page brings its own roster: the cryo chamber's agent
// list is left to count it again when the page shows, whether the roster grew
// or shrank, so that every loaded agent can be reached.
TEST_F(SaveGames, ALoadLeavesTheCryoRosterListToBeCountedAgain)
{
    const struct {
        u8 saved, before;
    } cases[] = {{20, 6}, {6, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.before << " agents, then a load of " << (int)c.saved);
        fill_state();
        cryo_agents.NumAgents = c.saved;
        char desc[SAVE_DESC_LEN] = "ROSTER";
        ASSERT_EQ(save_game_write(1, desc), 0);
        cryo_agents.NumAgents = c.before;
        // The list still counts the roster from before the load. If the load left that number, 20
        // loaded agents would be shown in a list of 6 lines.
        cryo_agent_list_box_set_count(c.before);
        save_slot = 1;
        save_slot_base = 0;
        load_save_slot_names();
        ASSERT_EQ(load_game_slot(), 1);
        // load_game_slot() also returns 1 when it merely shows an alert, so the roster size is
        // what proves that the game was loaded.
        ASSERT_EQ(cryo_agents.NumAgents, c.saved);
        EXPECT_EQ(cryo_agent_list_box.Lines, 0) << "counted again, from the loaded roster";
    }
}

} // namespace
