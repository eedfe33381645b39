// Packet recordings: the bytes of a recording, its numbering, the header
// check, the lobby records it carries, broken files, and the fire modifier
// of orders that a recording stores without parameters.
#include "thing_world_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign.h"
#include "control.h"
#include "control_calls.h"
#include "game.h"
#include "lqfile.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "menus.h"
#include "netplayer.h"
#include "options.h"
#include "packet_record.h"
#include "people.h"

namespace {

using Bytes = std::vector<u8>;

// Appends the low 16 bits of v, low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so
// a negative coordinate has to arrive as its 16-bit pattern: (u16)-60 is 0xFFC4 and gives C4 FF.
void le16(Bytes &b, u32 v)
{
    b.push_back((u8)v);
    b.push_back((u8)(v >> 8));
}
// Low word first, each word through le16, so the four bytes run from lowest to highest: 0xA1B2C3D4
// becomes D4 C3 B2 A1.
void le32(Bytes &b, u32 v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// Builds the 12 bytes that open a recording: four magic characters, then four 16-bit words.
// header(1, 7, 3, 5) is "PCKT" 01 00 07 00 03 00 05 00. Four characters are read from magic
// whatever its length, so a replacement must have at least four.
Bytes header(u16 campaign, u16 mission, u16 map, u16 level, const char *magic = "PCKT")
{
    Bytes b(magic, magic + 4);
    for (u16 v : {campaign, mission, map, level})
        le16(b, v);
    return b;
}

// Counts matches by searching again from one character past the last hit, so overlapping matches
// count too: "aa" is found twice in "aaa". The tests use it on the log text to see how many lines
// a step added.
size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Runs each test inside the log directory, with its own qdata/savegame below it, because
// recordings are opened by a path relative to the working directory. The globals that SetUp fills
// describe mission 7 on map 3, level 5; the expected headers and the file name rc01m007 repeat
// those numbers, so a change here has to be made there too.
class PacketRecordTest : public ThingWorld {
protected:
    // The directory the test program was in before SetUp moved it. TearDown goes back there,
    // otherwise the next test would start inside this test's directory.
    std::filesystem::path old_cwd;

    void SetUp() override
    {
        ThingWorld::SetUp();
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(log_dir);
        std::filesystem::create_directories("qdata/savegame");
        background_type = 1;
        ingame.CurrentMission = 7;
        next_mission = 10;
        // Mission 7 is rebuilt from an empty entry, so its alternative level is unset unless a
        // test fills it in. HeaderMismatchesWarn does that with ReLevelNo.
        mission_list[7] = Mission{};
        mission_list[7].MapNo = 3;
        mission_list[7].LevelNo = 5;
        // Entry 0 must be empty: a header naming a mission beyond the campaign is compared with
        // mission 0, and the test for that expects map 0 and level 0 to match.
        mission_list[0] = Mission{};
        current_map = 3;
        current_level = 5;
        local_player_no = 0;
        net_host_player_no = 0;
        net_game_play_flags = 0;
        exit_game = 0;
        login_control = LoginControl{};
        cryo_agents = CryoAgents{};
        std::memset(network_players, 0, sizeof(network_players));
        std::memset(packets, 0, sizeof(packets));
        // Tests start out recording. Those that read a file back switch to PktRec_PLAYBACK and set
        // packet_rec_no themselves before PacketRecord_OpenRead.
        pktrec_mode = PktRec_RECORD;
    }

    void TearDown() override
    {
        // Comes first because a test that stops at a failed ASSERT can leave its recording open,
        // and the handle is global.
        PacketRecord_Close();
        pktrec_mode = 0;
        packet_rec_no = 0;
        background_type = 0;
        next_mission = 0;
        mission_list[0] = mission_list[7] = Mission{};
        current_map = current_level = 0;
        exit_game = 0;
        net_game_play_flags = 0;
        // Leaves the log directory before the base class tears down, since the working directory
        // is still inside it up to here.
        std::filesystem::current_path(old_cwd);
        ThingWorld::TearDown();
    }

    // Reads a whole recording in binary. If the file cannot be opened the result is empty, so a
    // missing recording shows up as a failed comparison and not as an exception.
    static Bytes file_bytes(const std::string &name)
    {
        std::ifstream in("qdata/savegame/" + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces the file of that name with exactly these bytes. The directory has to exist, which
    // SetUp sees to; a failed open is not reported here.
    static void put_file(const std::string &name, const Bytes &b)
    {
        std::ofstream out("qdata/savegame/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
    }

    // The state that the four lobby records carry.
    void set_player_state()
    {
        for (int a = 0; a < 4; a++) {
            // The four bytes of a weapon word differ from each other and the low one also names
            // the agent, so swapped bytes or swapped agents would show. Agent 2 holds 0x01020302,
            // stored as 02 03 02 01, and its mods 0x0A02 are stored as 02 0A.
            cryo_agents.Weapons[a] = 0x01020300u + a;
            cryo_agents.Mods[a] = (u16)(0x0A00 + a);
        }
        // The values run from 1 to 20 in roster order, agent x 5 + kind. Agent 1, kind 2 sits at
        // index 7 and holds 8, which lets the playback test check the reordering into the player's
        // own table.
        for (int i = 0; i < 20; i++)
            cryo_agents.FourPacks[i] = (u8)(i + 1);
        cryo_agents.Weapons[4] = 0xEEEE;  // beyond the four agents: not carried
        // Bits 0, 1 and 3: a team without agent 2.
        players[0].MissionAgentMask = 0x0B;
        login_control.StartCash = 5000;
        login_control.Team = 2;
        login_control.Faction = 2;
        login_control.TechLevel = 4;
        login_control.City = 6;
        // Two of the modes have bits above the low byte. The record holds one byte for each user,
        // so 0x4002 is stored as 2 and 0x8000 as 0, as bytes 14 and 16 of the expected type 8
        // record show.
        const u16 modes[4] = {1, 0x4002, 3, 0x8000};
        for (int u = 0; u < 4; u++)
            players[0].UserInputs[u].ControlMode = modes[u];
        players[0].DoubleMode = 1;
        selected_net_user = 7;
        // A negative amount checks that the sign survives: -300 is 0xFFFFFED4, stored as D4 FE FF
        // FF in bytes 21-24.
        ingame.Expenditure = -300;
        ingame.GameMode = 5;
    }
};

// The recording of the state above, two turns and the seed kept before the
// start: built field by field as the records' layouts give them. A record
// keeps the bytes that its own type does not write from the one before.
Bytes expected_recording(u32 kept_seed, u32 seed_now)
{
    Bytes out = header(1, 7, 3, 5);
    // One buffer serves all four records and is not cleared between them. What a type leaves alone
    // therefore still holds the previous record's bytes: in the type 8 record, bytes 9-12 are the
    // four-pack values 9 to 12, and byte 19 still holds 19. Clearing rec before each record would
    // break the comparison.
    u8 rec[26] = {};
    // Appends a copy of the buffer as it stands, so each record must be complete before the call.
    auto emit = [&]() { out.insert(out.end(), rec, rec + 26); };
    // 14: weapons and mods of roster agents 0-3.
    rec[0] = 14;
    // Weapons take bytes 1-16, four for each agent, and mods bytes 17-24, two for each agent. For
    // agent 3 that is 13-16 and 23-24.
    for (int a = 0; a < 4; a++) {
        u32 w = 0x01020300u + a;
        for (int k = 0; k < 4; k++)
            rec[1 + 4 * a + k] = (u8)(w >> (8 * k));
        rec[17 + 2 * a] = (u8)a;
        rec[18 + 2 * a] = 0x0A;
    }
    emit();
    // 15: four-packs as agent x 5 + kind, then the team mask.
    rec[0] = 15;
    for (int i = 0; i < 20; i++)
        rec[1 + i] = (u8)(i + 1);
    rec[21] = 0x0B;
    emit();
    // 8: the progress layout (paint bytes 9-12 and byte 25 not written).
    rec[0] = 8;
    Bytes credits;
    // The credits field carries login_control.StartCash, not ingame.Credits: 5000 is 0x1388,
    // stored as 88 13 00 00.
    le32(credits, 5000);
    std::copy(credits.begin(), credits.end(), rec + 1);
    rec[5] = 2;
    rec[6] = 2;
    rec[7] = 4;
    rec[8] = 6;
    // Bytes 13-16 are the low bytes of the four users' control modes and byte 17 is DoubleMode.
    // Byte 20 below is selected_net_user.
    rec[13] = 1;
    rec[14] = 2;
    rec[15] = 3;
    rec[16] = 0;
    rec[17] = 1;
    rec[18] = 0;
    rec[20] = 7;
    Bytes spent;
    le32(spent, (u32)-300);
    std::copy(spent.begin(), spent.end(), rec + 21);
    emit();
    // 19: the kept seed and game mode.
    rec[0] = 19;
    Bytes seed;
    // The seed fills bytes 1-4 and the game mode bytes 5-6. The rest of the record repeats the
    // type 8 record before it.
    le32(seed, kept_seed);
    le16(seed, 5);
    std::copy(seed.begin(), seed.end(), rec + 1);
    emit();
    // Turn 1: user 0 walks, user 1 orders nothing: 12 + 2 + 2 bytes, the
    // seed word after each user.
    for (u16 v : {11, 40, 4352, 120, 9216})
        le16(out, v);
    // The seed word is the low half of the generator's value at the time of writing, not of the
    // kept seed: 0x5555ABCD gives CD AB.
    le16(out, seed_now & 0xFFFF);
    // User 1's code is 0, so only the code itself is stored; the Data 41 and the three 9s that
    // write_two_turns puts into the slot leave no trace.
    le16(out, 0);
    le16(out, seed_now & 0xFFFF);
    // Turn 2: user 0 fires standing (no parameters), user 1 changes mood.
    le16(out, 0x8000);
    le16(out, seed_now & 0xFFFF);
    for (u16 v : {(u16)35, (u16)41, (u16)-60, (u16)0, (u16)0})
        le16(out, v);
    // This turn is 2 + 2 for user 0 and 10 + 2 for user 1, again 16 bytes, the figure that
    // PacketRecord_Write returns for both turns.
    le16(out, seed_now & 0xFFFF);
    return out;
}

// Fills player 0's slots and writes two turns; the recording must already be open and its lobby
// records written. The second argument is the last user to store, so 1 means users 0 and 1. The
// expected bytes use one seed for both turns, so nothing may draw a random number in between.
void write_two_turns()
{
    packets[0].Actions[0] = {11, 40, 4352, 120, 9216};
    packets[0].Actions[1] = {0, 41, 9, 9, 9};
    packets[0].Actions[2] = {11, 42, 1, 2, 3};  // beyond DoubleMode: not written
    EXPECT_EQ(PacketRecord_Write(&packets[0], 1), 16);
    packets[0].Actions[0] = {0x8000, 40, 5, 6, 7};
    packets[0].Actions[1] = {35, 41, -60, 0, 0};
    EXPECT_EQ(PacketRecord_Write(&packets[0], 1), 16);
}

TEST_F(PacketRecordTest, RecordingBytesAreExact)
{
    set_player_state();
    lqSeed = 0xA1B2C3D4u;
    // Has to run while lqSeed still holds the value the playback needs. The seed changes on the
    // next line, and the type 19 record must still show the kept one while the turns show the new
    // one.
    packet_record_keep_seed();
    lqSeed = 0x5555ABCDu;  // the mission start drew numbers since
    EXPECT_EQ(PacketRecord_OpenWrite(), 12);
    packet_write_whole_player_init();
    write_two_turns();
    PacketRecord_Close();
    EXPECT_EQ(file_bytes("rc01m007.s01"), expected_recording(0xA1B2C3D4u, 0x5555ABCDu));

    // Without a kept seed the record takes the seed of the moment.
    EXPECT_EQ(PacketRecord_OpenWrite(), 12);
    // The first recording used up the kept seed, so this one falls back on 0x5555ABCD. Its type 19
    // record is the fourth and starts at 12 + 3 x 26 = 90; byte 91 is then the seed's lowest byte,
    // CD, and byte 94 its highest, 55.
    packet_write_whole_player_init();
    PacketRecord_Close();
    Bytes second = file_bytes("rc01m007.s02");
    // Stops the test on a wrong size, because the checks below index straight into the vector.
    ASSERT_EQ(second.size(), 12u + 4 * 26);
    EXPECT_EQ(second[12 + 3 * 26], 19);
    EXPECT_EQ(second[12 + 3 * 26 + 1], 0xCD);
    EXPECT_EQ(second[12 + 3 * 26 + 4], 0x55);
}

TEST_F(PacketRecordTest, RecordingsAreNumberedOneThenTwo)
{
    for (u16 n : {1, 2}) {
        EXPECT_EQ(PacketRecord_OpenWrite(), 12);
        EXPECT_EQ(packet_rec_no, n);
        PacketRecord_Close();
    }
    // Nothing was written between opening and closing, so each file is the bare 12-byte header.
    // Opening the second recording must also leave the first as it was.
    EXPECT_EQ(file_bytes("rc01m007.s01"), header(1, 7, 3, 5));
    EXPECT_EQ(file_bytes("rc01m007.s02"), header(1, 7, 3, 5));
    ingame.CurrentMission = 8;
    EXPECT_EQ(PacketRecord_OpenWrite(), 12);
    EXPECT_EQ(packet_rec_no, 1) << "another mission counts on its own";
}

TEST_F(PacketRecordTest, PlaybackRestoresLobbyStateAndTurns)
{
    set_player_state();
    lqSeed = 0xA1B2C3D4u;
    packet_record_keep_seed();
    ASSERT_EQ(PacketRecord_OpenWrite(), 12);
    packet_write_whole_player_init();
    write_two_turns();
    PacketRecord_Close();

    // A fresh game: everything the records carry is different.
    players[0] = Player{};
    cryo_agents = CryoAgents{};
    login_control = LoginControl{};
    ingame.GameMode = 0;
    ingame.Credits = 1;
    lqSeed = 1;
    std::memset(network_players, 0, sizeof(network_players));
    std::memset(packets, 0, sizeof(packets));
    pktrec_mode = PktRec_PLAYBACK;
    // Picks the file to play: number 1 is rc01m007.s01.
    packet_rec_no = 1;
    EXPECT_EQ(PacketRecord_OpenRead(), 1);
    // The lobby records lie between the header and the first turn, so they have to be read before
    // PacketRecord_Read is called.
    packet_read_whole_player_init();
    for (int a = 0; a < 4; a++) {
        // The unary plus hands EXPECT_EQ a plain value instead of a reference to the record's
        // field.
        EXPECT_EQ(+players[0].AgentWeapons[a], 0x01020300u + a);
        EXPECT_EQ(cryo_agents.Weapons[a], 0x01020300u + a);
        EXPECT_EQ(players[0].AgentMods[a], 0x0A00 + a);
        for (int k = 0; k < 5; k++) {
            // The player's table is ordered by kind and then agent, the roster's by agent and then
            // kind. Agent 1, kind 2 is index 9 here and index 7 in the roster, and both must hold
            // 8.
            EXPECT_EQ(players[0].AgentFourPacks[k * 4 + a], a * 5 + k + 1) << a << " " << k;
            EXPECT_EQ(cryo_agents.FourPacks[a * 5 + k], a * 5 + k + 1);
        }
    }
    EXPECT_EQ(cryo_agents.Weapons[4], 0u);
    EXPECT_EQ(players[0].MissionAgentMask, 0x0B);
    EXPECT_EQ(players[0].DoubleMode, 1);
    EXPECT_EQ(players[0].UserInputs[1].ControlMode, 2) << "the low byte; latches are not carried";
    EXPECT_EQ(players[0].UserInputs[2].ControlMode, 3);
    EXPECT_EQ(group_factions[0], 2);
    EXPECT_EQ(net_player_teams[0], 2);
    EXPECT_EQ(login_control.TechLevel, 4);
    EXPECT_EQ(ingame.Credits, 5000) << "the host's credits";
    EXPECT_EQ(lqSeed, 0xA1B2C3D4u);
    EXPECT_EQ(ingame.GameMode, 5);
    EXPECT_EQ(log_text().find("Error"), std::string::npos) << log_text();

    Packet k{};
    // Filled with 7s so that the read has something to clear: user 1's first recorded order has no
    // parameters.
    k.Actions[1] = {7, 7, 7, 7, 7};
    EXPECT_EQ(PacketRecord_Read(&k, 1), 1);
    EXPECT_EQ(k.Actions[0].Code, 11);
    EXPECT_EQ(k.Actions[0].Data, 40);
    EXPECT_EQ(k.Actions[0].Z, 9216);
    EXPECT_EQ(k.Actions[1].Code, 0);
    EXPECT_EQ(k.Actions[1].Data, 0) << "parameters of a code without them are cleared";
    // The same packet is read into again on purpose. It still holds Data 40 from turn 1, and the
    // Data 0 expected below shows that the old value does not linger.
    EXPECT_EQ(PacketRecord_Read(&k, 1), 1);
    EXPECT_EQ(k.Actions[0].Code, 0x8000);
    EXPECT_EQ(k.Actions[0].Data, 0) << "fire standing replays with Data 0";
    EXPECT_EQ(k.Actions[1].Code, 35);
    EXPECT_EQ(k.Actions[1].X, -60);
    // The end: empty orders from then on.
    EXPECT_EQ(PacketRecord_Read(&k, 1), -1);
    EXPECT_EQ(k.Actions[1].Code, 0);
    EXPECT_EQ(k.Actions[1].X, 0);
    // Running out of turns is a normal end: the game is not told to exit and the playback mode
    // stays on.
    EXPECT_EQ(exit_game, 0);
    EXPECT_EQ(pktrec_mode, PktRec_PLAYBACK);
}

// A mission started from the command line has no tech level (0): its
// recording carries the 0 and the playback takes it back without a warning,
// on a mission started from the command line ("-p N" with "-m") as on one
// started from the menus ("-p N" alone).
TEST_F(PacketRecordTest, CommandLineStartPlaysBackWithoutATechLevel)
{
    set_player_state();
    login_control.TechLevel = 0;
    ASSERT_EQ(PacketRecord_OpenWrite(), 12);
    packet_write_whole_player_init();
    PacketRecord_Close();
    // The progress record is the third, so its byte 7 is at 12 + 2 x 26 + 7 = 71 in the file.
    EXPECT_EQ(file_bytes("rc01m007.s01")[12 + 2 * 26 + 7], 0) << "the progress record's tech level byte";

    struct Case {
        u8 game_mode;
        u8 tech_after;
        bool refused;
    };
    constexpr Case cases[] = {{GamM_SingleMission, 0, false}, {GamM_Campaign, 0, false}};
    const u8 saved_mode = ingame.GameMode;
    for (const Case &c : cases) {
        ingame.GameMode = c.game_mode;
        // A value other than 0, so that the 0 expected afterwards must have come from the
        // recording.
        login_control.TechLevel = 3;
        std::memset(network_players, 0, sizeof(network_players));
        pktrec_mode = PktRec_PLAYBACK;
        packet_rec_no = 1;
        // The log grows through the whole loop. Remembering its length limits the search below to
        // what this round added.
        const size_t mark = log_text().size();
        ASSERT_EQ(PacketRecord_OpenRead(), 1);
        packet_read_whole_player_init();
        PacketRecord_Close();
        EXPECT_EQ(login_control.TechLevel, c.tech_after) << "game mode " << (int)c.game_mode;
        const std::string log = log_text().substr(mark);
        EXPECT_EQ(log.find("tech level 0 out of range") != std::string::npos, c.refused) << log;
        EXPECT_EQ(exit_game, 0);
    }
    ingame.GameMode = saved_mode;
}

// Headers that do not match the mission warn, and the level decides what is
// loaded.
TEST_F(PacketRecordTest, HeaderMismatchesWarn)
{
    // One header with the level number it must lead to and the exact warnings, none missing and
    // none extra. Level numbers print in two parts, which fit (n - 1) % 15 + 1 and (n - 1) / 15:
    // 20 prints as 5.1 and 33 as 3.2. A word of 0xFFFF is not compared, and the level then comes
    // from the mission.
    struct Case {
        Bytes head;
        s16 use_level;
        std::vector<std::string> lines;
    } cases[] = {
        {header(1, 7, 3, 5), 5, {}},
        {header(0xFFFF, 7, 0xFFFF, 0xFFFF), 5, {}},
        {header(1, 7, 3, 5, "PCKX"), 5, {"Warning: KRVN: PacketRecord_OpenRead: qdata/savegame/rc01m007.s01: Packet file has bad magic value"}},
        {header(2, 7, 3, 5), 5, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects campaign 2, not 1"}},
        // Mission 8 of the campaign is compared: its map and level are 0.
        {header(1, 8, 3, 5), 5,
            {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects mission 8, not 7",
                "Warning: KRVN: PacketRecord_OpenRead: Packet file expects map 3, not 0",
                "Warning: KRVN: PacketRecord_OpenRead: Packet file expects level 5.0, not 0.0"}},
        // A mission beyond the campaign: mission 0 is compared.
        {header(1, 40, 0, 0), 0, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects mission 40, not 7"}},
        {header(1, 7, 4, 5), 5, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects map 4, not 3"}},
        {header(1, 7, 3, 20), 20, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects level 5.1, not 5.0"}},
        {header(1, 7, 3, 9), 9, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects level 9.0, not 5.0"}},
        {header(1, 7, 3, 33), 33, {"Warning: KRVN: PacketRecord_OpenRead: Packet file expects level 3.2, not 5.0"}},
        {header(1, 7, 3, 12), 12, {}},  // the mission's alternative level
    };
    // Lets the last row's level 12 pass without a warning. The other rows use different levels, so
    // this changes nothing for them.
    mission_list[7].ReLevelNo = 12;
    pktrec_mode = PktRec_PLAYBACK;
    packet_rec_no = 1;
    for (const Case &c : cases) {
        // Each case starts with an empty log, because the number of warnings is counted over the
        // whole text.
        LqErrorLogReset();
        std::filesystem::remove("error.log");
        LqErrorLogSetup(log_dir.c_str(), nullptr, 1);
        put_file("rc01m007.s01", c.head);
        // No row expects -1, so the check below also proves that opening the file set the level.
        packet_rec_use_levelno = -1;
        EXPECT_EQ(PacketRecord_OpenRead(), 1);
        PacketRecord_Close();
        EXPECT_EQ(packet_rec_use_levelno, c.use_level) << testing::PrintToString(c.head);
        std::string log = log_text();
        EXPECT_EQ(count_of(log, "Warning: "), c.lines.size()) << log;
        // The line break is part of the search, so a warning with extra text at its end does not
        // pass.
        for (const std::string &line : c.lines)
            EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(exit_game, 0);
    }
}

// Broken files from outside: what is refused ends the playback as a
// missing file does; what only ends early leaves the orders empty.
TEST_F(PacketRecordTest, BrokenRecordings)
{
    // Makes a 26-byte record of zeros with the given type and then sets single bytes by position,
    // which must stay below 26.
    auto rec = [](u8 type, std::initializer_list<std::pair<int, u8>> bytes) {
        Bytes r(26, 0);
        r[0] = type;
        for (auto [at, v] : bytes)
            r[at] = v;
        return r;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes head = header(1, 7, 3, 5);
    // Seed bytes 44 33 22 11 read back as 0x11223344, with game mode 2 behind them.
    const Bytes seed = rec(19, {{1, 0x44}, {2, 0x33}, {3, 0x22}, {4, 0x11}, {5, 2}});
    // Control mode 1 for user 0 and DoubleMode 1, the two values checked below to see that an
    // accepted record took effect.
    const Bytes faction = rec(8, {{13, 1}, {17, 1}});
    Bytes turn_cut = {11, 0, 40, 0, 1, 0, 2, 0, 3, 0};  // a walk without its seed word
    // An empty file vector means that no file is created at all. A line of nullptr means that the
    // case must not log any error.
    struct Case {
        const char *what;
        Bytes file;
        bool refused;
        const char *line;
    } cases[] = {
        {"missing file", {}, true, "Error: KRVN: PacketRecord_OpenRead: Packet file open failed\n"},
        {"short header", Bytes(head.begin(), head.begin() + 7), true, "Packet file header cut short\n"},
        {"type-12 record", join({head, rec(12, {{20, 0}}), seed}), true,
            "Packet file lobby record of type 12 refused\n"},
        {"DoubleMode 9", join({head, rec(8, {{17, 9}}), seed}), true, "Packet file lobby record of type 8 refused\n"},
        {"control mode 6", join({head, rec(8, {{15, 6}}), seed}), true,
            "Packet file lobby record of type 8 refused\n"},
        {"no type 19", join({head, faction}), false,
            "Error: KRVN: packet_read_whole_player_init: Cannot read more packets\n"},
        {"cut turn", join({head, faction, seed, turn_cut}), false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("qdata/savegame/rc01m007.s01");
        if (!c.file.empty())
            put_file("rc01m007.s01", c.file);
        pktrec_mode = PktRec_PLAYBACK;
        packet_rec_no = 1;
        // A refused case leaves exit_game at 1 and the mode at 0, so these are set again each time
        // round, together with the values that must stay untouched.
        exit_game = 0;
        players[0] = Player{};
        lqSeed = 5;
        size_t errors_before = count_of(log_text(), "Error: ");
        // The result is ignored, since a refusal may come here or only at the records. The reader
        // below is called even when no file could be opened.
        PacketRecord_OpenRead();
        packet_read_whole_player_init();
        std::string log = log_text();
        if (c.line != nullptr) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        EXPECT_EQ(exit_game, c.refused ? 1 : 0);
        EXPECT_EQ(pktrec_mode, c.refused ? 0 : PktRec_PLAYBACK);
        EXPECT_EQ(packet_rec_fh == LQ_FILE_INVALID, c.refused);
        if (c.refused) {
            EXPECT_EQ(players[0].DoubleMode, 0) << "nothing of a refused record is applied";
            EXPECT_EQ(lqSeed, 5u);
            // The refusal has already closed the file, as the invalid handle shows, so there is
            // nothing left to read or close.
            continue;
        }
        EXPECT_EQ(players[0].DoubleMode, 1);
        EXPECT_EQ(players[0].UserInputs[0].ControlMode, 1);
        // Every turn read from here on gives empty slots.
        Packet k{};
        k.Actions[0] = {11, 40, 1, 2, 3};
        // For the cut turn all 10 bytes of the order are there and only the seed word is missing.
        // Still the whole turn is dropped and the slot emptied, and the second read below gives
        // the same answer.
        EXPECT_EQ(PacketRecord_Read(&k, 1), -1);
        EXPECT_EQ(k.Actions[0].Code, 0) << "a cut turn is not half an order";
        EXPECT_EQ(k.Actions[0].Data, 0);
        EXPECT_EQ(PacketRecord_Read(&k, 1), -1);
        if (std::string(c.what) == "cut turn") {
            EXPECT_EQ(lqSeed, 0x11223344u);
            EXPECT_EQ(count_of(log, "Error: "), errors_before) << log;
        }
        PacketRecord_Close();
    }
}

TEST_F(PacketRecordTest, WriteFailuresLogOnceAndStopRecording)
{
    // The save directory is gone: nothing can be created.
    std::filesystem::remove_all("qdata/savegame");
    EXPECT_EQ(PacketRecord_OpenWrite(), -1);
    std::string log = log_text();
    // Counted after the failed open, so the calls below must not add to it.
    size_t errors = count_of(log, "Error: ");
    EXPECT_EQ(PacketRecord_Write(&packets[0], 0), -1);
    packet_write_whole_player_init();
    EXPECT_EQ(count_of(log_text(), "Error: "), errors) << "nothing more is logged";
    EXPECT_NE(log.find("Error: KRVN: PacketRecord_OpenWrite: Packet file \"qdata/savegame/rc01m007.s01\" cannot be "
                       "created; not recording\n"),
        std::string::npos)
        << log;

    // A full disk: the first failed write logs, the rest are quiet.
    packet_rec_fh = LqFileOpen("/dev/full", LQ_FILE_MODE_OLD);
    // /dev/full is a Linux device that opens normally and fails writes for lack of space. The
    // handle is set directly, past PacketRecord_OpenWrite, which could not open such a path.
    ASSERT_NE(packet_rec_fh, LQ_FILE_INVALID);
    packets[0].Actions[0] = {11, 1, 2, 3, 4};
    EXPECT_EQ(PacketRecord_Write(&packets[0], 0), -1);
    // The failed write gives up the handle, and that keeps the next call quiet: it finds no
    // recording open.
    EXPECT_EQ(packet_rec_fh, LQ_FILE_INVALID);
    EXPECT_EQ(PacketRecord_Write(&packets[0], 0), -1);
    log = log_text();
    EXPECT_EQ(count_of(log, "write failed; recording stopped"), 1u) << log;
}

// Lobby records beyond the replay: the progress data's host rules and the
// shared-equipment rules of a network game.
TEST_F(PacketRecordTest, ProgressDataHostRules)
{
    // Flags, sender and record contents first, then what the host's record must leave behind. Rows
    // with flag 0x08 use the sign of the credits as a selector: -800 sets ingame.Credits to 800
    // and leaves the start values, while 900 leaves Credits at 10 and sets CashAtStart and
    // StartCash. Without that flag -700 and 700 end alike.
    struct Case {
        u8 flags;
        u8 plyr;
        s32 credits;
        u8 tech;
        s32 want_credits, want_cash_at_start;
        u32 want_start;
        u8 want_tech;
        s32 want_spent;
    } cases[] = {
        {0x00, 0, 700, 3, 700, 700, 700, 3, 0},
        {0x00, 0, -700, 3, 700, 700, 700, 3, 0},
        {0x01, 0, 700, 3, 10, 20, 30, 3, 0},
        {0x02, 0, 700, 3, 700, 700, 700, 1, 0},
        {0x09, 0, -800, 3, 800, 20, 30, 3, -5},
        {0x09, 0, 900, 3, 10, 900, 900, 3, -5},
        {0x00, 1, 700, 3, 10, 20, 30, 1, 0},  // not the host: only its own fields
    };
    for (const Case &c : cases) {
        net_game_play_flags = c.flags;
        // Starting values 10, 20, 30 and 1 all differ, so the expected columns show which fields a
        // record left alone.
        ingame.Credits = 10;
        ingame.CashAtStart = 20;
        login_control.StartCash = 30;
        login_control.TechLevel = 1;
        ingame.Expenditure = 0;
        NetworkPlayer &r = network_players[c.plyr];
        r = NetworkPlayer{};
        r.Type = NPAct_FACTION_CHANGE;
        netrec_put_s32(r.U.Progress.Credits, c.credits);
        netrec_put_s32(r.U.Progress.Expenditure, -5);
        r.U.Progress.TechLevel = c.tech;
        r.U.Progress.Faction = 2;
        r.U.Progress.ControlMode[3] = 2;
        r.U.Progress.DoubleMode = 2;
        net_player_action_execute(c.plyr, 0);
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.credits));
        EXPECT_EQ(ingame.Credits, c.want_credits);
        EXPECT_EQ(ingame.CashAtStart, c.want_cash_at_start);
        EXPECT_EQ(login_control.StartCash, c.want_start);
        EXPECT_EQ(login_control.TechLevel, c.want_tech);
        EXPECT_EQ(ingame.Expenditure, c.want_spent);
        // Faction, control mode and DoubleMode belong to the sender and are taken over in every
        // row, host or not.
        EXPECT_EQ(group_factions[c.plyr], 2);
        EXPECT_EQ(players[c.plyr].UserInputs[3].ControlMode, 2);
        EXPECT_EQ(players[c.plyr].DoubleMode, 2);
    }
    // With shared equipment the progress record sends the credits as a
    // difference on even turns.
    net_game_play_flags = 0x08;
    ingame.Credits = 1234;
    login_control.StartCash = 99;
    network_players[0].Type = NPAct_NO_ACTION;
    for (u32 turn : {4u, 5u}) {
        gameturn = turn;
        network_players[0].Type = NPAct_NO_ACTION;
        net_player_action_prepare(0);
        EXPECT_EQ(network_players[0].Type, NPAct_PROGRESS);
        // The sending side of the sign rule above: turn 4 sends ingame.Credits negated, -1234, and
        // turn 5 sends StartCash, 99.
        EXPECT_EQ(netrec_get_s32(network_players[0].U.Progress.Credits), turn == 4 ? -1234 : 99);
    }
}

TEST_F(PacketRecordTest, EquipmentAndTeamMaskRules)
{
    std::memset(net_player_names, 0, sizeof(net_player_names));
    std::strcpy(net_player_names[0], "HOST");
    std::strcpy(net_player_names[2], "ANNA");
    // Replaces the player's whole record with one that carries weapons for agent 0 only;
    // everything else in it is zero.
    auto weapons_record = [](u8 plyr, u32 weapons) {
        NetworkPlayer &r = network_players[plyr];
        r = NetworkPlayer{};
        r.Type = NPAct_CRYO_EQUIP;
        netrec_put_u32(r.U.CryoEquip.Weapons[0], weapons);
    };
    in_network_game = 1;
    net_game_play_flags = 0x08;
    weapons_record(1, 0x77);
    net_player_action_execute(1, 0);
    for (const Player &p : players)
        EXPECT_EQ((u32)+p.AgentWeapons[0], 0u) << "a non-host's record changes nothing";
    EXPECT_EQ(cryo_agents.Weapons[0], 0u);
    weapons_record(0, 0x55);
    // With shared equipment the host's record goes to the players who have a name, here 0 and 2,
    // and to the roster.
    net_player_action_execute(0, 2);
    EXPECT_EQ(+players[0].AgentWeapons[0], 0x55u);
    EXPECT_EQ(+players[2].AgentWeapons[0], 0x55u);
    EXPECT_EQ(+players[1].AgentWeapons[0], 0u) << "a player without a name is left";
    EXPECT_EQ(cryo_agents.Weapons[0], 0x55u);
    net_game_play_flags = 0;
    weapons_record(3, 0x33);
    net_player_action_execute(3, 0);
    EXPECT_EQ(+players[3].AgentWeapons[0], 0x33u);
    EXPECT_EQ(cryo_agents.Weapons[0], 0x55u) << "without shared equipment the roster stays";

    // Only the low four bits of the mask count as agents, so 0x30 is as empty as 0x00 and becomes
    // 0x0F. A partial team is kept outside a network game (0x05) but filled up inside one (0x07).
    struct Case {
        u8 network;
        u8 mask;
        u8 want;
        const char *line;
    } cases[] = {
        {0, 0x00, 0x0F, "Cannot start a game with empty team, switching to full"},
        {0, 0x30, 0x0F, "Cannot start a game with empty team, switching to full"},
        {0, 0x05, 0x05, nullptr},
        {1, 0x07, 0x0F, "Partial team in network game, mask 0x7; switching to full"},
        {1, 0x0F, 0x0F, nullptr},
    };
    for (const Case &c : cases) {
        in_network_game = c.network;
        size_t warnings = count_of(log_text(), "Warning: ");
        NetworkPlayer &r = network_players[0];
        r = NetworkPlayer{};
        r.Type = NPAct_EQUIP_FOURPACK;
        r.U.FourPacks.MissionAgentMask = c.mask;
        net_player_action_execute(0, 0);
        EXPECT_EQ(players[0].MissionAgentMask, c.want) << (int)c.mask;
        std::string log = log_text();
        EXPECT_EQ(count_of(log, "Warning: "), warnings + (c.line ? 1 : 0)) << log;
        if (c.line) {
            EXPECT_NE(log.find(std::string("KRVN: net_player_action_execute: ") + c.line + "\n"), std::string::npos)
                << log;
        }
    }
    // TearDown does not reset these two, so the test does it itself.
    in_network_game = 0;
    std::memset(net_player_names, 0, sizeof(net_player_names));
}

// A code whose low byte is 0 is stored without parameters and replays with
// Data 0: its fire modifier goes to the agent that the slot's user steers,
// so the live order and its replay set the same trigger.
TEST_F(PacketRecordTest, FireModifierOfAnOrderWithoutParametersReplaysAlike)
{
    // Uses the game's own control functions, because the test looks at the flag they leave on the
    // agents.
    control_calls = control_calls_default;
    Thing *agents[4];
    for (int slot = 0; slot < 4; slot++) {
        agents[slot] = new_sim_person(1000 + slot * 10, AltHeight(0), 1000, 1);
        ASSERT_NE(agents[slot], nullptr);
        reset_default_player_agent(0, slot, agents[slot], -1);
    }
    ingame.PlayersMask = 0x01;
    players[0].DoubleMode = 1;
    // User 2 gets an agent too although DoubleMode 1 puts only users 0 and 1 in play. Slot 2 must
    // still go by its Data; following this entry would clear agent 2's trigger in the last step,
    // where it is expected to stay set.
    for (int u = 0; u < 3; u++)
        players[0].ControlledThing[u] = (u16)agents[u]->SelfIndex;
    const u16 a0 = (u16)agents[0]->SelfIndex, a1 = (u16)agents[1]->SelfIndex, a2 = (u16)agents[2]->SelfIndex;
    // A slot's Data after an earlier order: another of the player's agents.
    const u16 stale = (u16)agents[3]->SelfIndex;
    struct Step {
        PacketAction slot0, slot1, slot2;
        bool t0, t1, t2;
    };
    // Step 1 fires agents 0 and 1. In step 2 slot 1 has no fire bit and a stale Data, and agent 1
    // must still be released, since user 1 steers it. In step 3 slot 2 names nobody, so agent 2
    // keeps the trigger it got in step 2.
    const Step steps[] = {
        {{0x8000, a0, 0, 0, 0}, {0x8000, a1, 0, 0, 0}, {0, 0, 0, 0, 0}, true, true, false},
        {{0x8000, a0, 0, 0, 0}, {0, stale, 0, 0, 0}, {0x8000, a2, 0, 0, 0}, true, false, true},
        {{0, a0, 0, 0, 0}, {0, stale, 0, 0, 0}, {0, 0, 0, 0, 0}, false, false, true},
    };
    for (int replay = 0; replay < 2; replay++) {
        SCOPED_TRACE(replay ? "replayed" : "live");
        // The triggers are cleared once for each pass and not for each step: the steps build on
        // one another, but the replayed pass must not inherit from the live one.
        for (Thing *p : agents)
            p->Flag &= ~PF_TRIGGER;
        for (const Step &s : steps) {
            packets[0].Actions[0] = s.slot0;
            packets[0].Actions[1] = s.slot1;
            // The third user is not in play: a recording does not carry
            // its slot, which keeps what it had.
            packets[0].Actions[2] = s.slot2;
            if (replay) {
                // Does to the slots what a recording does: the Data of the users in play is lost,
                // and slot 2 is left alone.
                packets[0].Actions[0].Data = 0;
                packets[0].Actions[1].Data = 0;
            }
            process_packets();
            EXPECT_EQ((agents[0]->Flag & PF_TRIGGER) != 0, s.t0);
            EXPECT_EQ((agents[1]->Flag & PF_TRIGGER) != 0, s.t1);
            EXPECT_EQ((agents[2]->Flag & PF_TRIGGER) != 0, s.t2) << "beyond the users in play Data names the agent";
            EXPECT_EQ(agents[3]->Flag & PF_TRIGGER, 0u);
        }
    }
}

} // namespace
