// Action packets: the code table, the printer and builders, and execution of
// the slots over a small synthetic world whose outside calls are recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "thing_world_fixture.h"
#include "control.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "options.h"
#include "people.h"
#include "weapon.h"
#include "weapon_fire.h"

namespace {

// Calls in the order they were made. The recorders capture nothing and so have to share a global;
// it grows until a test or the fixture clears it.
std::vector<std::string> seen;

void rec(const std::string &s) { seen.push_back(s); }
std::string n(s32 v) { return std::to_string(v); }
// Things are written by their index, so expected strings can be put together from SelfIndex
// without knowing where a thing was created.
std::string t(const Thing *p) { return p ? n(p->SelfIndex) : "null"; }

// Every outside call of player control, recorded as "name(args)".
ControlCalls recording_calls()
{
    // Starts from the game's own functions, so a call that is not replaced below really runs and
    // leaves nothing in the list.
    ControlCalls c = control_calls_default;
    c.thing_goto_point = [](Thing *p, s32 x, s32 y, s32 z) { rec("goto(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + ")"); };
    c.thing_goto_point_rel = [](Thing *p, s32 x, s32 y, s32 z) { rec("goto_rel(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + ")"); };
    c.thing_goto_point_rel_fast = [](Thing *p, s32 x, s32 y, s32 z, u8 pl) { rec("goto_rel_fast(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + "," + n(pl) + ")"); };
    c.thing_goto_point_fast = [](Thing *p, s32 x, s32 y, s32 z, u8 pl) { rec("goto_fast(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + "," + n(pl) + ")"); };
    c.thing_goto_point_on_face = [](Thing *p, s32 x, s32 z, s32 f) { rec("goto_face(" + t(p) + "," + n(x) + "," + n(z) + "," + n(f) + ")"); };
    c.thing_goto_point_on_face_fast = [](Thing *p, s32 x, s32 z, s32 f, u8 pl) { rec("goto_face_fast(" + t(p) + "," + n(x) + "," + n(z) + "," + n(f) + "," + n(pl) + ")"); };
    c.person_init_follow_person = [](Thing *p, Thing *o) { rec("follow(" + t(p) + "," + t(o) + ")"); };
    c.make_peeps_scatter = [](Thing *p, s32 x, s32 z) { rec("scatter(" + t(p) + "," + n(x) + "," + n(z) + ")"); };
    c.person_enter_vehicle = [](Thing *p, Thing *v) { rec("enter(" + t(p) + "," + t(v) + ")"); };
    c.person_go_enter_vehicle = [](Thing *p, Thing *v) { rec("go_enter(" + t(p) + "," + t(v) + ")"); };
    c.person_go_enter_vehicle_fast = [](Thing *p, Thing *v, u8 pl) { rec("go_enter_fast(" + t(p) + "," + t(v) + "," + n(pl) + ")"); };
    c.person_attempt_to_leave_vehicle = [](Thing *p) -> s32 { rec("leave(" + t(p) + ")"); return 1; };
    c.person_init_pickup = [](Thing *p, s16 i) { rec("pickup(" + t(p) + "," + n(i) + ")"); };
    c.person_init_get_item = [](Thing *p, s16 i, u8 pl) { rec("get_item(" + t(p) + "," + n(i) + "," + n(pl) + ")"); };
    c.person_init_get_item_fast = [](Thing *p, s16 i, u8 pl) { rec("get_item_fast(" + t(p) + "," + n(i) + "," + n(pl) + ")"); };
    c.person_init_drop_item_where_standing = [](Thing *p, s16 i) -> s32 { rec("drop(" + t(p) + "," + n(i) + ")"); return 0; };
    c.person_init_plant_mine = [](Thing *p, s32 x, s32 y, s32 z, s32 f) { rec("mine(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + "," + n(f) + ")"); };
    c.person_init_plant_mine_fast = [](Thing *p, s32 x, s32 y, s32 z, s32 f) { rec("mine_fast(" + t(p) + "," + n(x) + "," + n(y) + "," + n(z) + "," + n(f) + ")"); };
    // The height is recorded as its raw number, so an order's Y of 6 appears as 6.
    c.thing_shoot_at_point = [](Thing *p, s32 x, AltHeight y, s32 z, u32 m) { rec("shoot(" + t(p) + "," + n(x) + "," + n(y.raw()) + "," + n(z) + "," + n((s32)m) + ")"); };
    c.thing_shoot_at_face_point = [](Thing *p, s32 x, s16 f, s32 z, u32 m) { rec("shoot_face(" + t(p) + "," + n(x) + "," + n(f) + "," + n(z) + "," + n((s32)m) + ")"); };
    c.thing_shoot_at_thing = [](Thing *p, s16 i) { rec("shoot_thing(" + t(p) + "," + n(i) + ")"); };
    c.select_new_weapon = [](Thing *p, s32 d) -> u8 { rec("select_new(" + t(p) + "," + n(d) + ")"); return 5; };
    c.peep_change_weapon = [](Thing *p) { rec("change_weapon(" + t(p) + ")"); };
    c.thing_select_specific_weapon = [](Thing *p, u8 w, u32 m) -> s32 { rec("select(" + t(p) + "," + n(w) + "," + n((s32)m) + ")"); return (s32)m; };
    c.thing_deselect_weapon = [](Thing *p) -> s32 { rec("deselect(" + t(p) + ")"); return 1; };
    c.thing_select_best_weapon_for_range = [](Thing *p, s32 r) -> s32 { rec("best(" + t(p) + "," + n(r) + ")"); return 2; };
    // Returns without recording, so it never shows up in an expected string.
    c.research_weapon_complete = [](u8) {};
    c.call_protect = [](Thing *p, u8 pl) { rec("protect(" + t(p) + "," + n(pl) + ")"); };
    c.call_unprotect = [](Thing *p, u8 pl, u8 m) { rec("unprotect(" + t(p) + "," + n(pl) + "," + n(m) + ")"); };
    c.count_protect = [](Thing *, u8) -> s32 { return 0; };
    // Limits only upwards: 200 becomes 88, while -200 passes unchanged. Both values are used in
    // tests below.
    c.limit_mood = [](Thing *, s16 m) -> s16 { return m > 88 ? 88 : m; };
    // A medikit is allowed below 10 health. The execution table uses 5 for the order that works
    // and 100 for the one that is refused.
    c.person_can_use_medikit = [](s16 i) -> TqBool { return things[i].Health < 10; };
    c.person_use_medikit = [](Thing *p, u8 pl) -> s32 { rec("medikit(" + t(p) + "," + n(pl) + ")"); return 1; };
    c.person_can_toggle_supershield = [](s16) -> TqBool { return true; };
    c.person_supershield_toggle = [](Thing *p) { rec("shield(" + t(p) + ")"); };
    c.person_self_destruct = [](Thing *p) { rec("self_destruct(" + t(p) + ")"); };
    c.set_person_dead = [](Thing *p, u16 how) { rec("dead(" + t(p) + "," + n(how) + ")"); };
    c.show_goto_point = [](u16 f) { rec("marker(" + n(f) + ")"); };
    c.user_input_control_mode_set = [](u8 pl, u8 u, u16 m) { rec("control_mode(" + n(pl) + "," + n(u) + "," + n(m) + ")"); };
    c.player_chat_message_add_key = [](u8 pl, u16 k) { rec("chat(" + n(pl) + "," + n(k) + ")"); };
    c.player_message_fmt = [](u8 pl, const char *s) { rec("message(" + n(pl) + "," + s + ")"); };
    c.LqNetworkSessionStop = [](u8 pl) { rec("session_stop(" + n(pl) + ")"); };
    c.StopCD = []() { rec("stop_cd"); };
    c.StopAllSamples = []() { rec("stop_samples"); };
    c.SetMusicVolume = [](s32 ms, u8 v) { rec("music(" + n(ms) + "," + n(v) + ")"); };
    // Silent here, so that clicks do not clutter the expected strings; the test about weapon
    // sounds installs its own version.
    c.play_sample = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    return c;
}

// Joins the list with single spaces, giving "" when nothing was called, which is how the tests
// state that an order had no effect outside.
std::string joined()
{
    std::string s;
    for (const std::string &e : seen)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

TEST(PacketRecords, PlayerAndRosterRoundTripByteForByte)
{
    std::vector<u8> in(sizeof(Player) + sizeof(CryoAgents));
    // Neighbouring bytes differ, and as 37 is odd the pattern repeats only after 256 bytes, so a
    // field at a slightly wrong offset reads a wrong value. Byte 206 holds (206 x 37 + 11) mod 256
    // = 209, which DoubleMode must then show.
    for (size_t i = 0; i < in.size(); i++)
        in[i] = (u8)(i * 37 + 11);
    Player p;
    CryoAgents c;
    std::memcpy(&p, in.data(), sizeof(p));
    std::memcpy(&c, in.data() + sizeof(p), sizeof(c));
    // These four checks pin the fields to fixed byte offsets. Adding or moving a member ahead of
    // one of them makes them fail even though the copy back and forth would still match.
    EXPECT_EQ(p.DoubleMode, in[206]);
    EXPECT_EQ(p.MissionAgentMask, in[187]);
    EXPECT_EQ(p.WeaponDelay[0], in[282]);
    EXPECT_EQ(c.NumAgents, in[sizeof(Player) + 388]);
    std::vector<u8> out(in.size());
    std::memcpy(out.data(), &p, sizeof(p));
    std::memcpy(out.data() + sizeof(p), &c, sizeof(c));
    EXPECT_EQ(in, out);
}

TEST(PacketTable, CountsAndNames)
{
    // The count covers Data, X, Y and Z in that order. The fire bit 0x8000 is ignored, so 0x800C
    // counts and reads as 12, but other high bits are not: 256 is out of range and does not wrap
    // to 0. Code 0 has one parameter in this table although a recording stores none for it.
    struct Row { u16 code; u8 count; const char *name; };
    const Row rows[] = {
        {0, 1, "NONE"}, {2, 0, "MISSN_ABORT"}, {11, 4, "AGENT_GOTO_GND_PT_ABS"}, {13, 3, "SELECT_NEXT_WEAPON"},
        {15, 2, "UNKNACTN_0F"}, {22, 0, "UNKNACTN_16"}, {51, 3, "UNKNACTN_33"}, {60, 0, "UNKNACTN_3C"},
        {66, 1, "CHEAT_ALL_AGENTS"}, {67, 1, "BAT_REWARD"}, {68, 0, "outranged"}, {254, 0, "outranged"}, {255, 1, "AGENT_SELF_DESTRUCT"},
        {256, 0, "outranged"}, {0x800C, 4, "AGENT_GOTO_GND_PT_REL"}, {0xFFFF, 0, "outranged"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(packet_action_params_count(r.code), r.count) << r.code;
        EXPECT_STREQ(get_packet_action_name(r.code), r.name) << r.code;
    }
    EXPECT_STREQ(get_packet_action_result_text(0), "action done");
    EXPECT_STREQ(get_packet_action_result_text(6), "thing in bad state");
    // Numbers on either side of the result list give a fixed text, so the lookup must check both
    // ends.
    EXPECT_STREQ(get_packet_action_result_text(7), "outranged");
    EXPECT_STREQ(get_packet_action_result_text(-1), "outranged");
}

TEST(PacketTable, PrintedSlotsAndBoundedBuffers)
{
    // The number of values printed follows the code's parameter count: code 0 shows Data alone,
    // code 16 Data and X. The fire bit does not appear, and an unknown code prints its number
    // without values.
    struct Row { PacketAction a; const char *text; };
    const Row rows[] = {
        {{11, 12, 4352, 120, 9216}, "AGENT_GOTO_GND_PT_ABS( Data(12), X(4352), Y(120), Z(9216) )"},
        {{0, 5, 1, 2, 3}, "NONE( Data(5) )"},
        {{255, 7, 0, 0, 0}, "AGENT_SELF_DESTRUCT( Data(7) )"},
        {{77, 1, 2, 3, 4}, "OUTRANGED77()"},
        {{0x8000 | 16, 65535, -3, 0, 0}, "PICKUP( Data(65535), X(-3) )"},
        {{2, 0, 0, 0, 0}, "MISSN_ABORT(  )"},
    };
    for (const Row &r : rows) {
        char buf[192];
        snprint_packet(buf, sizeof(buf), &r.a);
        EXPECT_STREQ(buf, r.text);
        std::string full = r.text;
        // Every smaller buffer holds a terminated prefix, and nothing beyond it.
        for (u32 size = 1; size <= full.size() + 1; size++) {
            // Eight spare characters behind the size passed on. A buffer of size n must hold the
            // first n - 1 characters and a terminator, so size 1 gives an empty string, and the
            // '#' right behind it must survive.
            std::vector<char> small(size + 8, '#');
            snprint_packet(small.data(), size, &r.a);
            EXPECT_EQ(std::string(small.data()), full.substr(0, size - 1)) << size;
            EXPECT_EQ(small[size], '#');
        }
    }
}

TEST(PacketTable, Builders)
{
    local_player_no = 0;
    players[0] = Player{};
    Packet p{};
    // Values that the refused order below must leave in place.
    p.Actions[0] = {0, 1, 2, 3, 4};
    // Code 2 has no parameters in the table; the builder answers nullptr and does not touch the
    // slot.
    EXPECT_EQ(build_packet(&p, 2, 9, 9, 9, 9), nullptr);
    EXPECT_EQ(p.Actions[0].Code, 0);
    EXPECT_EQ(p.Actions[0].Data, 1);
    ingame.UserZoom = 200;
    // Writes slot 1, as build_packet4 writes slot 3. Code 13 has three parameters, so 40, 7 and 9
    // are stored and the last argument, 11, is left out.
    EXPECT_EQ(build_packet2(&p, 13, 40, 7, 9, 11), &p);
    EXPECT_EQ(p.Actions[1].Code, 13);
    EXPECT_EQ(p.Actions[1].Data, 40);
    EXPECT_EQ(p.Actions[1].X, 7);
    EXPECT_EQ(p.Actions[1].Y, 9);
    EXPECT_EQ(p.Actions[1].Z, 0) << "Z kept";
    EXPECT_EQ(ingame.UserZoom, 120);
    EXPECT_EQ(players[0].LastActionCode[1], 13);
    ingame.UserZoom = 200;
    build_packet4(&p, 0x800C, 3, -1, -2, -3);
    EXPECT_EQ(p.Actions[3].Code, 0x800C);
    EXPECT_EQ(p.Actions[3].Z, -3);
    // The order for slot 1 brought the zoom down from 200 to 120; this one must leave it alone.
    EXPECT_EQ(ingame.UserZoom, 200);
    // The remembered code is without the fire bit: 0x800C is kept as 0x0C.
    EXPECT_EQ(players[0].LastActionCode[3], 0x0C);
}

// A world just large enough for accepting and refusing orders: two agents of player 0, one of
// player 1, a civilian, a vehicle and two small things. Calls to the outside go to the recorders,
// so a test fills packets, runs them and compares joined() with the expected text.
class Packets : public ThingWorld {
protected:
    // a0 and a1 are player 0's agents in slots 0 and 1, b0 is player 1's first agent, and civ
    // belongs to no player. They point into the current world, and SetUp fills them again each
    // time it runs.
    Thing *a0 = nullptr, *a1 = nullptr, *b0 = nullptr, *civ = nullptr;
    s16 vehicle = 0, item = 0, effect = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        control_calls = recording_calls();
        seen.clear();
        playable_agents = 4;
        local_player_no = 0;
        debug_log_things = 0;
        exit_game = 0;
        // The limits for face numbers: 9 is the last good one on the positive side and -4 on the
        // negative side. The table tries 10 and -5 and expects both to be refused.
        next_object_face3 = 10;
        next_object_face4 = 5;
        std::memset(packets, 0, sizeof(packets));
        a0 = agent(0, 0);
        a1 = agent(0, 1);
        b0 = agent(1, 0);
        civ = new_sim_person(1200, AltHeight(0), 1200, 4);
        vehicle = make_thing(TT_VEHICLE, 1, 1100, 1100);
        item = make_sthing(TT_DROPPED_ITEM, 0, 1000, 1000);
        effect = make_sthing(TT_SPARK, 0, 1000, 1000);
        // Both players take part; process_packets passes over the packets of a player whose bit is
        // missing.
        ingame.PlayersMask = 0x03;
    }

    void TearDown() override
    {
        // The call table is global and would otherwise keep recording for whatever test runs next.
        control_calls = control_calls_default;
        debug_log_things = 0;
        next_object_face3 = next_object_face4 = 0;
        ThingWorld::TearDown();
    }

    Thing *agent(u8 plyr, s32 slot)
    {
        Thing *p = new_sim_person(1000 + slot * 10, AltHeight(0), 1000 + plyr * 10, 1);
        // Goes straight to the default table, so making an agent does not depend on which calls
        // are installed at the moment.
        control_calls_default.reset_default_player_agent(plyr, slot, p, -1);
        return p;
    }
};

TEST_F(Packets, ExecutionTable)
{
    // The first five names are indexes into ids[] below and must keep its order. RAW is no index:
    // such a row puts its x value into Data, for orders whose Data is not an agent.
    enum Who { A0, A1, B0, CIV, NOBODY, RAW };
    // Bits, so that a row can combine them: ARMED | DROPPING gives an agent with a weapon that is
    // already busy dropping something.
    enum Setup { NONE = 0, DROPPING = 1, KNOCKED = 2, SCRIPT = 4, ARMED = 8, HURT = 16 };
    // One order, the state of agent a0 before it, the result and the calls expected. Result 0
    // means done, 4 an agent that is not the player's own, and 6 a thing in a bad state. The call
    // text uses names such as A0 and VEH that are replaced by indexes before the comparison.
    struct Row { u16 code; Who who; s32 x, y, z; int setup; s16 result; const char *calls; };
    // X values: 1000 the vehicle, 1001 the item, 1002 the spark, 1003 agent a1,
    // 1004 agent b0, 1005 the civilian; they are replaced before the order runs.
    const Row rows[] = {
        {0, A0, 0, 0, 0, NONE, 0, ""},
        {11, A0, 4352, 120, 9216, NONE, 0, "marker(1) goto(A0,4352,120,9216)"},
        {11, B0, 1, 2, 3, NONE, 4, ""},
        {11, CIV, 1, 2, 3, NONE, 4, ""},
        {11, NOBODY, 1, 2, 3, NONE, 3, ""},
        {12, A0, 0, 0, 10, NONE, 0, "goto_rel(A0,0,0,10)"},
        {25, A0, 0, 0, 10, NONE, 0, "goto_rel_fast(A0,0,0,10,0)"},
        {13, A0, 0, 0, 0, NONE, 0, "select_new(A0,1) change_weapon(A0)"},
        {13, A0, 0, 0, 0, DROPPING, 6, ""},
        {27, A0, 0, 0, 0, KNOCKED, 6, ""},
        {14, A0, 0, 0, 0, NONE, 6, ""},
        {14, A0, 0, 0, 0, ARMED, 0, "drop(A0,0)"},
        {14, A0, 0, 0, 0, ARMED | DROPPING, 5, ""},
        {15, A0, 0, 0, 0, NONE, 2, ""},
        {77, A0, 0, 0, 0, NONE, 2, ""},
        {16, A0, 1001, 0, 0, NONE, 0, "pickup(A0,ITEM)"},
        {16, A0, 1002, 0, 0, NONE, 3, ""},
        {16, A0, 1000, 0, 0, NONE, 3, ""},
        {20, A0, 1000, 0, 0, NONE, 0, "enter(A0,VEH)"},
        {20, A0, 1001, 0, 0, NONE, 3, ""},
        {20, B0, 1000, 0, 0, NONE, 4, ""},
        {20, A0, 1000, 0, 0, SCRIPT, 6, ""},
        {21, A0, 0, 0, 0, NONE, 0, "leave(A0)"},
        {23, RAW, 1003, 0, 0, NONE, 0, "sample"},
        {23, RAW, 1004, 0, 0, NONE, 4, ""},
        {23, RAW, 1001, 0, 0, NONE, 3, ""},
        {26, A0, 5, 6, 7, NONE, 0, "shoot(A0,5,6,7,0)"},
        {47, A0, 5, 6, 7, NONE, 0, "shoot(A0,5,6,7,1)"},
        {56, A0, 5, 6, 7, NONE, 0, "shoot_face(A0,5,6,7,0)"},
        {57, A0, 5, 6, 7, NONE, 0, "shoot_face(A0,5,6,7,1)"},
        {56, A0, 5, 10, 7, NONE, 3, ""},
        {57, A0, 5, -5, 7, NONE, 3, ""},
        {28, A0, 0, 0, 0, NONE, 0, "protect(A0,0)"},
        {29, A0, 0, 0, 0, NONE, 0, "unprotect(A0,0,0)"},
        {30, A0, 1002, 0, 0, NONE, 0, "shoot_thing(A0,SPARK)"},
        {30, A0, 1005, 0, 0, NONE, 0, "shoot_thing(A0,CIV)"},
        {30, A0, 999, 0, 0, NONE, 3, ""},
        {30, A0, -1499, 0, 0, NONE, 3, ""},
        {31, A0, 1001, 0, 0, NONE, 0, "get_item(A0,ITEM,0)"},
        {31, A0, 1005, 0, 0, NONE, 3, ""},
        {44, A0, 1001, 0, 0, NONE, 0, "get_item_fast(A0,ITEM,0)"},
        {44, A0, 7, 0, 0, NONE, 3, ""},
        {32, A0, 1, 2, 3, NONE, 0, "mine(A0,1,2,3,0)"},
        {32, A0, 1, 2, 3, DROPPING, 5, ""},
        {46, A0, 1, 2, 3, KNOCKED, 6, ""},
        {33, A0, 3, 1, 0, NONE, 0, "select(A0,3,1) change_weapon(A0)"},
        {33, A0, 3, 2, 0, NONE, 3, ""},
        {33, A0, 3, -1, 0, NONE, 3, ""},
        {33, A0, 0, 0, 0, NONE, 3, ""},
        {33, A0, 33, 0, 0, NONE, 3, ""},
        {33, A0, 32, 0, 0, NONE, 0, "select(A0,32,0) change_weapon(A0)"},
        {33, B0, 3, 0, 0, NONE, 4, ""},
        {33, NOBODY, 3, 0, 0, NONE, 3, ""},
        {33, A0, 3, 0, 0, DROPPING, 6, ""},
        {49, A0, 3, 3, 0, NONE, 0, "change_weapon(A0) select(A0,3,3)"},
        {49, A0, 3, 4, 0, NONE, 3, ""},
        {49, A0, 40, 0, 0, NONE, 3, ""},
        {34, A0, 4, 0, 0, NONE, 0, "drop(A0,4)"},
        {35, A0, 200, 0, 0, NONE, 0, "mood88"},
        {36, A0, 1000, 0, 0, NONE, 0, "go_enter(A0,VEH)"},
        {36, B0, 1001, 0, 0, NONE, 4, ""},
        {36, A0, 1001, 0, 0, NONE, 3, ""},
        {43, A0, 1000, 0, 0, NONE, 0, "go_enter_fast(A0,VEH,0)"},
        {43, B0, 1001, 0, 0, NONE, 3, ""},
        {37, A0, 1005, 0, 0, NONE, 0, "follow(A0,CIV)"},
        {37, A0, 1000, 0, 0, NONE, 3, ""},
        {37, A0, 1005, 0, 0, SCRIPT, 6, ""},
        {38, RAW, 0x4005, 0, 0, NONE, 0, "control_mode(0,0,16389)"},
        {38, RAW, 6, 0, 0, NONE, 3, ""},
        {39, A0, 5, 9, 7, NONE, 0, "marker(1) goto_face(A0,5,7,9)"},
        {39, A0, 5, -4, 7, NONE, 0, "marker(1) goto_face(A0,5,7,-4)"},
        {39, A0, 5, 10, 7, NONE, 3, ""},
        {42, A0, 5, -5, 7, NONE, 3, ""},
        {40, A0, 1, 2, 3, NONE, 0, "marker(1) goto_fast(A0,1,2,3,0)"},
        {58, A0, 1, 3, 2, NONE, 0, "mine(A0,1,0,2,3)"},
        {59, A0, 1, 300, 2, NONE, 3, ""},
        {45, A0, 0, 0, 0, NONE, 0, "shield(A0)"},
        {48, A0, 8, 0, 9, NONE, 0, "scatter(A0,8,9)"},
        {48, A0, 8, 0, 9, SCRIPT, 6, ""},
        {50, A0, 0, 0, 0, NONE, 6, ""},
        {50, A0, 0, 0, 0, HURT, 0, "medikit(A0,0)"},
        {53, RAW, 4, 0, 0, NONE, 0, ""},
        {53, RAW, 5, 0, 0, NONE, 3, ""},
        {54, RAW, 40, 0, 0, NONE, 3, ""},
        {55, RAW, 0x17F, 0, 0, NONE, 0, "chat(0,383)"},
        {55, RAW, 0x180, 0, 0, NONE, 3, ""},
        {55, RAW, 0xFEFF, 0, 0, NONE, 3, ""},
        {64, A0, 0, 0, 0, NONE, 6, ""},
        {66, RAW, 2, 0, 0, NONE, 3, ""},
        {255, A0, 0, 0, 0, NONE, 0, "self_destruct(A0)"},
        {255, A0, 0, 0, 0, SCRIPT, 6, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "code " << r.code << " x " << r.x << " result " << r.result);
        seen.clear();
        // An order may change the agents, so each row starts from the same state: idle, healthy,
        // unarmed and with a neutral mood. Without this the result of a row would depend on those
        // before it.
        for (Thing *p : {a0, a1, b0}) {
            p->State = NONE_STATE;
            p->Flag2 = 0;
            p->Health = 100;
            p->U.UPerson.CurrentWeapon = 0;
            p->U.UPerson.Mood = 0;
        }
        // Cleared so that code 23 has to set it; the check for "sample" looks at this field.
        players[0].ControlledThing[0] = 0;
        if (r.setup & DROPPING)
            a0->State = DROP_ITEM;
        if (r.setup & KNOCKED)
            a0->Flag2 |= PF2_KNOCKED_OUT;
        if (r.setup & SCRIPT)
            a0->Flag2 |= PF2_EXECUTING_COMMANDS;
        if (r.setup & ARMED)
            a0->U.UPerson.CurrentWeapon = 4;
        if (r.setup & HURT)
            a0->Health = 5;
        const s16 ids[] = {a0->SelfIndex, a1->SelfIndex, b0->SelfIndex, civ->SelfIndex, 0};
        // NOBODY gives Data 0, which names no thing and leads to result 3.
        u16 data = r.who == RAW ? (u16)r.x : (u16)ids[r.who];
        s32 x = r.x;
        // Code 23 names the agent to take over in X. Its rows are RAW, so Data keeps the plain
        // 1003 or 1004, but X still has to be turned into a real index. Other RAW rows keep their
        // x as it is, since there it is a key or a mode.
        if (r.who != RAW || r.code == 23) {
            const s16 subst[] = {vehicle, item, effect, a1->SelfIndex, b0->SelfIndex, civ->SelfIndex};
            if (x >= 1000 && x <= 1005)
                x = subst[x - 1000];
        }
        packets[0].Actions[0] = {r.code, data, (s16)x, (s16)r.y, (s16)r.z};
        EXPECT_EQ(process_packet(0, 0), r.result);
        std::string want = r.calls;
        // Replaces each occurrence of a name by its index. The loop ends because the digits put in
        // cannot contain the name again.
        auto put = [&](const char *key, s16 v) {
            for (size_t at; (at = want.find(key)) != std::string::npos;)
                want.replace(at, strlen(key), std::to_string(v));
        };
        put("A0", a0->SelfIndex);
        put("A1", a1->SelfIndex);
        put("VEH", vehicle);
        put("ITEM", item);
        put("SPARK", effect);
        put("CIV", civ->SelfIndex);
        // "sample" and "mood88" are not call texts but markers for orders whose effect lies in a
        // field; in those rows the list of calls is not compared.
        if (want == "sample") {
            EXPECT_EQ(players[0].ControlledThing[0], (u32)a1->SelfIndex) << "control handed over";
        } else if (want == "mood88") {
            EXPECT_EQ(a0->U.UPerson.Mood, 88);
        } else {
            EXPECT_EQ(joined(), want);
        }
        if (r.result >= 3) {
            EXPECT_EQ(b0->U.UPerson.Mood, 0);
        }
    }
}

// A weapon taken in hand by the local player's agent says its name; the group
// selection keeps its click; other players' changes are silent.
TEST_F(Packets, WeaponChangesSayTheWeaponsNameToTheLocalPlayer)
{
    control_calls.play_sample = [](s16 src, s16 smp, u16, u16, u16, s8, u8) -> SampleInfo * {
        rec("sample(" + n(src) + "," + n(smp) + ")");
        return nullptr;
    };
    control_calls.play_disk_sample = [](s32, u16 speech, u16 v, u16 pan, u16 pitch, s8 loop, u8 type) -> SampleInfo * {
        rec("disk(" + n(speech) + "," + n(v) + "," + n(pan) + "," + n(pitch) + "," + n(loop) + "," + n(type) + ")");
        return nullptr;
    };
    // Also puts the weapon in hand, which the recorder used by the table does not do; code that
    // looks at CurrentWeapon after the order then sees the new weapon.
    control_calls.thing_select_specific_weapon = [](Thing *p, u8 w, u32 m) -> s32 {
        p->U.UPerson.CurrentWeapon = w;
        return (s32)m;
    };
    control_calls.peep_change_weapon = [](Thing *) {};
    control_calls.select_new_weapon = [](Thing *, s32) -> u8 { return 5; };
    background_type = 0;
    // The agent and the sending player stay the same in every row, only the local player changes.
    // With Local 1 the order comes from somebody else's agent and nothing may be heard. Code 49
    // gives sample 44 and no spoken name.
    const struct {
        u8 Local;
        u16 Code;
        s16 X, Y;
        const char *Calls;
    } cases[] = {
        {0, 13, 0, 0, "disk(16,127,64,100,0,3)"},
        {0, 33, 7, 0, "disk(12,127,64,100,0,3)"},
        {0, 49, 7, 2, "sample(0,44)"},
        {1, 13, 0, 0, ""},
        {1, 33, 7, 0, ""},
    };
    for (const auto &c : cases) {
        seen.clear();
        local_player_no = c.Local;
        a0->U.UPerson.CurrentWeapon = 0;
        packets[0].Actions[0] = {c.Code, (u16)a0->SelfIndex, c.X, c.Y, 0};
        EXPECT_EQ(process_packet(0, 0), 0);
        EXPECT_EQ(joined(), c.Calls) << "code " << c.Code << " local " << (int)c.Local;
    }
}

// A weapon key with the trigger held: the charge sounds of the weapon put
// away stop, and the weapon taken out is the one the agent returns to, as
// with the next-weapon key.
TEST_F(Packets, WeaponKeyStopsTheChargeAndRemembersTheNewWeapon)
{
    // The real weapon functions run here, since the sounds stopped and the weapon remembered are
    // their work. Only the call that stops a sample is recorded.
    control_calls.thing_select_specific_weapon = control_calls_default.thing_select_specific_weapon;
    control_calls.peep_change_weapon = control_calls_default.peep_change_weapon;
    control_calls.play_disk_sample = [](s32, u16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    people_shoot_hooks.stop_sample_using_heap = [](s16 src, s16 smp) { rec("stop(" + n(src) + "," + n(smp) + ")"); };
    a0->Flag |= PF_TRIGGER_PRESSED;
    // Weapon w is bit w - 1 of the carried set. Both weapons must be in it, or the agent could not
    // switch from one to the other.
    a0->U.UPerson.WeaponsCarried = (1u << (WEP_MINIGUN - 1)) | (1u << (WEP_LASER - 1));
    a0->U.UPerson.CurrentWeapon = WEP_MINIGUN;
    players[0].PreviousWeapon[0] = WEP_MINIGUN;
    packets[0].Actions[0] = {33, (u16)a0->SelfIndex, WEP_LASER, 0, 0};
    EXPECT_EQ(process_packet(0, 0), 0);
    // Put back by hand, because TearDown restores control_calls but not these hooks.
    people_shoot_hooks = people_shoot_hooks_default;
    EXPECT_EQ(a0->U.UPerson.CurrentWeapon, WEP_LASER);
    const std::string self = n(a0->SelfIndex);
    // Both charge sounds are stopped, the hum first, and both on the agent itself.
    EXPECT_EQ(joined(), "stop(" + self + "," + n(SMP_CHARGE_HUM) + ") stop(" + self + "," + n(SMP_CHARGE_FULL) + ")");
    EXPECT_EQ(players[0].PreviousWeapon[0], WEP_LASER);
}

// A leave order for an agent on foot (a peer's or a recording's packet, or
// the order given twice) leaves it on its cell's chain once: the chain does
// not loop back into itself.
TEST_F(Packets, LeavingAVehicleOnFootKeepsTheAgentOnItsCellOnce)
{
    // The real function has to run: the recorder would only note the call and leave the cell's
    // chain as it was.
    control_calls.person_attempt_to_leave_vehicle = control_calls_default.person_attempt_to_leave_vehicle;
    // An empty text means that the world is consistent. Checking it before the order makes sure
    // that a fault found afterwards comes from the order.
    ASSERT_EQ(world_check(), "");
    packets[0].Actions[0] = {21, (u16)a0->SelfIndex, 0, 0, 0};
    process_packets();
    EXPECT_EQ(world_check(), "");
    EXPECT_TRUE(on_mapwho(a0));
}

TEST_F(Packets, FireModifierOnlyOnOwnAgentsAndSlotsCleared)
{
    packets[0].Actions[0] = {0x8000, (u16)a0->SelfIndex, 0, 0, 0};
    // The Data of code 55 is a key, here with the same number as agent b0. The slot has no fire
    // bit, so taking that number for an agent would clear b0's trigger, which is set below and
    // must survive.
    packets[0].Actions[1] = {55, (u16)b0->SelfIndex, 0, 0, 0};
    packets[1].Actions[2] = {12, (u16)b0->SelfIndex, 0, 0, 100};
    b0->Flag |= PF_TRIGGER;
    ingame.PlayersMask = 0x01;
    // Only player 0 is in the mask. Player 1's order stays in its packet, waiting for the second
    // call below.
    process_packets();
    EXPECT_NE(a0->Flag & PF_TRIGGER, 0u) << "code 0 still sets the fire bit";
    EXPECT_NE(b0->Flag & PF_TRIGGER, 0u) << "player 0's slot did not touch player 1's agent";
    EXPECT_EQ(packets[1].Actions[2].Code, 12) << "a player outside the mask is not executed";
    ingame.PlayersMask = 0x03;
    process_packets();
    EXPECT_EQ(b0->Flag & PF_TRIGGER, 0u) << "player 1's own order clears it";
    for (const Packet &p : packets)
        for (const PacketAction &a : p.Actions)
            EXPECT_EQ(a.Code, 0);
    // The list covers both calls of process_packets. The chat key appears once, so its slot was
    // really cleared after the first, and the fire order with code 0 makes no call at all.
    EXPECT_EQ(joined(), "chat(0," + std::to_string(b0->SelfIndex) + ") goto_rel(" + std::to_string(b0->SelfIndex) + ",0,0,100)");
}

TEST_F(Packets, GroupWeaponReachesTheProtectors)
{
    Thing *a2 = agent(0, 2);
    // Protecting a0 is what makes these two its group: the state together with the Owner index.
    for (Thing *p : {a1, a2}) {
        p->State = PROTECT_PERSON;
        p->Owner = a0->SelfIndex;
    }
    // Bit 2 is weapon 3, the one ordered below. a1 can take it; a2 carries nothing and is given
    // the best weapon for the range instead.
    a1->U.UPerson.WeaponsCarried = 1u << 2;
    a2->U.UPerson.WeaponsCarried = 0;
    packets[0].Actions[0] = {49, (u16)a0->SelfIndex, 3, 2, 0};
    EXPECT_EQ(process_packet(0, 0), 0);
    std::string i0 = std::to_string(a0->SelfIndex), i1 = std::to_string(a1->SelfIndex),
                i2 = std::to_string(a2->SelfIndex);
    EXPECT_EQ(joined(), "change_weapon(" + i0 + ") select(" + i0 + ",3,2) change_weapon(" + i1 + ") select(" + i1
            + ",3,2) best(" + i2 + ",1280)");
    seen.clear();
    // The order names a1, a member and not the head, and the mood must still reach a0 and a2.
    packets[0].Actions[0] = {52, (u16)a1->SelfIndex, -200, 0, 0};
    EXPECT_EQ(process_packet(0, 0), 0);
    EXPECT_EQ(a0->U.UPerson.Mood, -200) << "the group head, through the recording limit";
    EXPECT_EQ(a2->U.UPerson.Mood, -200);
    EXPECT_EQ(b0->U.UPerson.Mood, 0);
}

TEST_F(Packets, AbortAndLogLines)
{
    // Outside a network game an abort order simply ends the game; the network cases have their own
    // tests below.
    in_network_game = 0;
    packets[0].Actions[0] = {2, 0, 0, 0, 0};
    EXPECT_EQ(process_packet(0, 0), 0);
    EXPECT_EQ(exit_game, 1);
    exit_game = 0;

    // Turns on the line that process_packet writes for each order. TearDown switches it off again.
    debug_log_things = 0x02;
    packets[0].Actions[0] = {11, (u16)a0->SelfIndex, 4352, 120, 9216};
    // Player 1's agent in player 0's packet: the order is refused and logged as a warning, while
    // one that was carried out is logged as "Sync".
    packets[0].Actions[1] = {11, (u16)b0->SelfIndex, 1, 2, 3};
    packets[0].Actions[2] = {0, 5, 0, 0, 0};
    process_packet(0, 0);
    process_packet(0, 1);
    process_packet(0, 2);
    std::string log = log_text();
    EXPECT_NE(log.find("Sync: KRVN: process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data("
                  + std::to_string(a0->SelfIndex) + "), X(4352), Y(120), Z(9216) ): action done\n"),
        std::string::npos) << log;
    EXPECT_NE(log.find("Warning: KRVN: process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data("
                  + std::to_string(b0->SelfIndex) + "), X(1), Y(2), Z(3) ): invalid agent slot\n"),
        std::string::npos) << log;
    EXPECT_EQ(log.find("NONE("), std::string::npos) << "code 0 is not logged";
}

// The billboard game's reward comes as an order: each agent of the packet's
// player without a skin mod gets one, with one draw of the game's generator;
// a skin is kept. In a network game the sender is another machine's player:
// its agents get the skins, the local player's (0) none.
TEST_F(Packets, BatRewardSkinsTheSendersAgents)
{
    // Fresh is the one agent that must get a skin in this case, Skinned one that must keep its
    // own, and Others those that the order must not reach.
    struct Case {
        u8 network;
        u8 sender;
        Thing *Skinned;        // the sender's agent with a skin already, or none
        Thing *Fresh;          // the sender's agent without one
        Thing *Others[2];      // agents of other players, without one
    };
    const Case cases[] = {
        {0, 0, a1, a0, {b0, nullptr}},
        {1, 1, nullptr, b0, {a0, a1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.network ? "network game, from player 1" : "single player");
        in_network_game = c.network;
        // Skins from the first case would otherwise count as kept ones in the second, and no
        // number would be drawn for them.
        for (Thing *p : {a0, a1, b0})
            set_person_mod_skin_level(p, 0);
        if (c.Skinned != nullptr)
            set_person_mod_skin_level(c.Skinned, 3);
        const u32 seed = lqSeed;
        // Comes in slot 1 and names one agent only, but counts for the sending player's whole
        // team.
        packets[c.sender].Actions[1] = {PAct_BAT_REWARD, (u16)c.Fresh->SelfIndex, 0, 0, 0};
        EXPECT_EQ(process_packet(c.sender, 1), PARes_DONE);
        const u32 after = lqSeed;
        // Repeats a single draw from the seed saved before the order. If the generator ends at the
        // same value, the order drew exactly once; the real value is then put back.
        lqSeed = seed;
        LqRandomAnyShort();
        EXPECT_EQ(after, lqSeed) << "one draw of the game's generator, for the agent without a skin";
        lqSeed = after;
        EXPECT_GE(person_mod_skin_level(c.Fresh), 1);
        EXPECT_LE(person_mod_skin_level(c.Fresh), 4);
        if (c.Skinned != nullptr) {
            EXPECT_EQ(person_mod_skin_level(c.Skinned), 3) << "a skin is kept";
        }
        for (Thing *p : c.Others) {
            if (p != nullptr) {
                EXPECT_EQ(person_mod_skin_level(p), 0) << "another player's agent " << p->SelfIndex;
            }
        }
    }
    in_network_game = 0;
}

TEST_F(Packets, NetworkLeaveUsesBoundedName)
{
    in_network_game = 1;
    net_ctx->Service.Type = NetSvc_IPX;
    local_player_no = 0;
    net_players_num = 3;
    // The names fill their whole field and leave no room for a terminator. Reading on past player
    // 1's name would run into the Zs of player 2, and the expected message holds only Ns.
    std::memset(net_player_names[1], 'N', NET_PLAYER_NAME_LEN);
    std::memset(net_player_names[2], 'Z', NET_PLAYER_NAME_LEN);
    packets[1].Actions[0] = {2, 0, 0, 0, 0};
    EXPECT_EQ(process_packet(1, 0), 0);
    EXPECT_EQ(joined(), "dead(" + std::to_string(b0->SelfIndex) + ",12) message(1,NNNNNNNNNNNNNNNN ) session_stop(1)");
    // Player 1's bit has left 0x03, and the count of players falls from 3 to 2, so later turns no
    // longer run that player's packets.
    EXPECT_EQ(ingame.PlayersMask, 0x01);
    EXPECT_EQ(net_players_num, 2);
    EXPECT_EQ(b0->Flag & PF_PLAYER_AGENT, 0u);
    // TearDown does not reset the network globals, so the test ends by putting them back.
    in_network_game = 0;
    net_ctx->Service.Type = NetSvc_NONE;
}

TEST_F(Packets, LocalLeaveSilencesTheMissionBeforeStoppingTheSession)
{
    in_network_game = 1;
    net_ctx->Service.Type = NetSvc_IPX;
    // Now the player who leaves is the local one, and this decides what happens: music and samples
    // stop and the display goes to the menus, with no message about the player leaving.
    local_player_no = 1;
    ingame.DisplayMode = 0;
    packets[1].Actions[0] = {2, 0, 0, 0, 0};
    EXPECT_EQ(process_packet(1, 0), 0);
    // The order matters as much as the calls: the sound has to be off before the session is
    // stopped.
    EXPECT_EQ(joined(), "dead(" + std::to_string(b0->SelfIndex) + ",12) stop_cd stop_samples music(0,100) session_stop(1)");
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    in_network_game = 0;
    local_player_no = 0;
    net_ctx->Service.Type = NetSvc_NONE;
}

// Two runs of one packet sequence over one world end in the same state.
TEST_F(Packets, SameSequenceSameTurns)
{
    auto run = [&]() {
        // The test framework has already called SetUp once, so each run first takes that world
        // down and builds a new one. Both runs thus start from the same point, and a0, a1 and b0
        // are set anew.
        TearDown();
        // The map is emptied by hand so that nothing the first run left in it reaches the second.
        std::fill(map.begin(), map.end(), MapElement{});
        SetUp();
        // SetUp has just installed the recorders. The real functions are needed, as recorded calls
        // would not move anything.
        control_calls = control_calls_default;
        std::vector<u8> snapshot;
        // Set after the world is built, so that draws made while building it do not count.
        lqSeed = 12345;
        for (int turn = 0; turn < 20; turn++) {
            packets[0].Actions[0] = {(u16)(turn % 2 ? 12 : 35), (u16)a0->SelfIndex, (s16)(turn * 7), 0, (s16)(turn * 3)};
            // Weapon and mode run through 0-4 and 0-2. Weapon 0 and mode 2 are refused for code
            // 33, so the sequence mixes orders that work with orders that do not.
            packets[0].Actions[1] = {33, (u16)a1->SelfIndex, (s16)(turn % 5), (s16)(turn % 3), 0};
            packets[1].Actions[0] = {65, (u16)b0->SelfIndex, (s16)(100 + turn), 0, (s16)(90 + turn)};
            packets[1].Actions[3] = {(u16)(0x8000 | 0), (u16)b0->SelfIndex, 0, 0, 0};
            // Orders first, then one turn of the world, so that each order takes effect within its
            // own turn.
            process_packets();
            process_things();
        }
        // Three things byte for byte, then four bytes for the turn checksum and four for the seed.
        // The seed shows whether both runs drew equally many numbers, even where the agents look
        // alike.
        snapshot.resize(sizeof(Thing) * 3 + 8);
        std::memcpy(snapshot.data(), a0, sizeof(Thing));
        std::memcpy(snapshot.data() + sizeof(Thing), a1, sizeof(Thing));
        std::memcpy(snapshot.data() + 2 * sizeof(Thing), b0, sizeof(Thing));
        u32 check = ingame.TurnChecksum;
        std::memcpy(snapshot.data() + 3 * sizeof(Thing), &check, sizeof(check));
        std::memcpy(snapshot.data() + 3 * sizeof(Thing) + 4, &lqSeed, sizeof(lqSeed));
        return snapshot;
    };
    std::vector<u8> first = run();
    std::vector<u8> second = run();
    EXPECT_EQ(first, second);
    // Guards against two runs that are equal only because nothing happened. The last order, on
    // turn 19, sends b0 to cell 119, and shifted left by 8 that is 30464.
    EXPECT_EQ(b0->X, (100 + 19) << 8) << "the teleport ran";
}

} // namespace
