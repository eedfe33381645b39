// Players and the cryo roster: names and sexes, agent queries, weapon delays,
// placing agents, and the checks of saved records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "thing_world_fixture.h"
#include "campaign.h"
#include "control.h"
#include "cybmods.h"
#include "lvfiles.h"
#include "control_calls.h"
#include "fx_guitext.h"
#include "game.h"
#include "lqmaths.h"
#include "menus.h"
#include "options.h"
#include "people.h"

namespace {

// Gives each test a thing world with empty cryo records, four playable agents, local player 0 and
// numbered interface strings, then checks how the player code changes that shared global state. A
// test usually places agents with agent(), sets a few record fields, calls one function and reads
// the records, things or log back. Calls out of the player code go through the control_calls
// table, where single entries are replaced by lambdas. The base SetUp must run first and the base
// TearDown last, with the globals reset in between.
class Players : public ThingWorld {
protected:
    // Owns the characters that gui_strings points into. Resizing it or assigning a longer string
    // during a test could leave those pointers dangling, so TearDown nulls them before the vector
    // dies.
    std::vector<std::string> texts = std::vector<std::string>(1000);

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        control_calls = control_calls_default;
        playable_agents = 4;
        local_player_no = 0;
        background_type = 0;
        cryo_agents = CryoAgents{};
        // Each text spells its own index, so an expected "T80" proves that entry 80 was looked up.
        for (size_t i = 0; i < texts.size(); i++) {
            texts[i] = "T" + std::to_string(i);
            gui_strings[i] = texts[i].data();
        }
    }

    void TearDown() override
    {
        for (size_t i = 0; i < texts.size(); i++)
            gui_strings[i] = nullptr;
        control_calls = control_calls_default;
        background_type = 0;
        ThingWorld::TearDown();
    }

    // Makes a person and enters it as the player's agent in that slot. Slots stand 10 units apart
    // in x, so slot 2 is at 1020.
    Thing *agent(u8 plyr, s32 slot)
    {
        Thing *p = new_sim_person(1000 + slot * 10, AltHeight(0), 1000, 1);
        reset_default_player_agent(plyr, slot, p, -1);
        return p;
    }
};

// Worked out by hand from the generator (seed 1): b = 0x1BF5, the 32 swaps and
// the two mask draws.
TEST_F(Players, RosterNamesAndSexesOfFixedSeed)
{
    // A shuffle of the 32 values 56 to 87, each used once. Background 1 expects the same order 48
    // lower, so 69 becomes 21.
    const u8 expect_bg0[32] = {69, 77, 76, 62, 85, 87, 71, 80, 60, 61, 72, 82, 81, 70, 74, 63,
        57, 78, 79, 68, 84, 64, 56, 66, 67, 59, 75, 65, 58, 83, 86, 73};
    for (u8 bg : {0, 1}) {
        background_type = bg;
        // Reseeded on each pass, so both backgrounds draw the same sequence and must end with the
        // same mask.
        lqSeed = 1;
        cryo_agents_assign_random_names_and_sex();
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(cryo_agents.NameIndex[i], expect_bg0[i] - (bg == 1 ? 48 : 0)) << (int)bg << " " << i;
        EXPECT_EQ(cryo_agents.FemaleMask, 0x9B905EBBu);
    }
}

TEST_F(Players, AgentNameTexts)
{
    cryo_agents.NameIndex[0] = 3;
    cryo_agents.NameIndex[1] = 4;
    cryo_agents.FemaleMask = 0x1;
    struct Row { u8 bg; s32 agent; const char *text; };
    // Background 0 ignores the mask and adds the name index to 77: 77 + 3 = 80. Background 1 picks
    // its base by the agent's mask bit: 227 + 3 = 230 when set, 177 + 4 = 181 when clear. Agents
    // -1 and 32 lie outside the roster and get text 536.
    const Row rows[] = {
        {0, 0, "T80"}, {0, 1, "T81"}, {1, 0, "T230"}, {1, 1, "T181"}, {1, -1, "T536"}, {0, 32, "T536"},
    };
    for (const Row &r : rows) {
        background_type = r.bg;
        EXPECT_STREQ(get_cryo_agent_name(r.agent), r.text) << (int)r.bg << " " << r.agent;
    }
}

TEST_F(Players, MissionAgentCountAndDelays)
{
    struct Row { u8 dmode; u8 mask; s32 count; };
    // The count is not the number of set bits. In mode 0 only the masks 1, 3 and 7 give fewer than
    // four here, and mask 5 gives 4; in mode 1, mask 2 alone gives 2.
    const Row rows[] = {
        {0, 15, 4}, {0, 5, 4}, {0, 1, 1}, {0, 3, 2}, {0, 7, 3}, {0, 0, 4}, {0, 255, 4},
        {1, 3, 2}, {1, 1, 1}, {1, 2, 2}, {2, 3, 2}, {2, 7, 3}, {3, 6, 4},
    };
    for (const Row &r : rows) {
        players[0].DoubleMode = r.dmode;
        players[0].MissionAgentMask = r.mask;
        EXPECT_EQ(player_agents_place_in_mission_count(0), r.count) << (int)r.dmode << " " << (int)r.mask;
    }
    // Delays are held to 0..255: 300 is stored as 255, and -5 below as 0.
    player_agent_set_weapon_delay(0, 1, 5, 300);
    EXPECT_EQ(player_agent_weapon_delay(0, 1, 5), 255);
    // The array is flat with 32 entries an agent, so agent 1's weapon 5 is entry 37.
    EXPECT_EQ(players[0].WeaponDelay[32 + 5], 255);
    player_agent_set_weapon_delay(0, 1, 5, -5);
    EXPECT_EQ(player_agent_weapon_delay(0, 1, 5), 0);
    // Agent 4 and weapon 32 are each one past the end. Weapon 32 of agent 1 would otherwise index
    // entry 64, which belongs to agent 2.
    player_agent_set_weapon_delay(0, 4, 5, 9);
    player_agent_set_weapon_delay(0, 1, 32, 9);
    EXPECT_EQ(players[0].WeaponDelay[127], 0) << "out of range stores nothing";
}

TEST_F(Players, NextAgentSkipsUnusable)
{
    Thing *a[4];
    for (int i = 0; i < 4; i++)
        a[i] = agent(0, i);
    // The search starts after slot 1, passes the knocked out slot 2 and settles on slot 3.
    players[0].ControlledThing[0] = (u16)a[1]->SelfIndex;
    a[2]->Flag2 |= PF2_KNOCKED_OUT;
    EXPECT_EQ(get_next_player_agent(0), a[3]->SelfIndex);
    for (Thing *p : a)
        p->Flag |= PF_DESTROYED;
    EXPECT_EQ(get_next_player_agent(0), a[2]->SelfIndex) << "all destroyed: the slot after the start";
    // Thing 0 matches no slot, so the start is 4 and the slot after it wraps to (4 + 1) % 4 = 1.
    // All four are still destroyed, so that slot is returned as it is.
    players[0].ControlledThing[0] = 0;
    EXPECT_EQ(get_next_player_agent(0), a[1]->SelfIndex) << "no match starts from slot 4";
}

// Thermal vision costs the steered agent 3 energy a turn: 111 energy keep it
// on for 36 turns and the 37th takes the last 3 and ends it.
TEST_F(Players, ThermalViewLastsWhileTheAgentsEnergyDoes)
{
    // The stub plays nothing and returns no sample, keeping sound out of the test; TearDown
    // restores the default table.
    control_calls.play_sample = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    Thing *p = agent(0, 0);
    p->U.UPerson.WeaponEnergy = 111;
    ingame.Flags &= ~GamF_ThermalView;
    ASSERT_TRUE(player_can_toggle_thermal(0));
    player_toggle_thermal();
    ASSERT_TRUE(ingame.Flags & GamF_ThermalView);
    int turns_on = 0;
    // The limit of 100 turns makes a view that never ends fail the count below instead of hanging
    // the test.
    for (int turn = 0; turn < 100 && (ingame.Flags & GamF_ThermalView); turn++) {
        player_update_thermal(0);
        // Counted after the update, so the turn that spends the last energy and ends the view is
        // left out.
        if (ingame.Flags & GamF_ThermalView)
            turns_on++;
    }
    EXPECT_EQ(turns_on, 36);
    EXPECT_FALSE(ingame.Flags & GamF_ThermalView);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 0);
    player_update_thermal(0);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 0) << "a view that is off costs nothing";
    EXPECT_FALSE(player_can_toggle_thermal(0));
    // Switched on again, it can be switched off whatever energy is left.
    p->U.UPerson.WeaponEnergy = 101;
    // The update takes the 101 down to 98 before the toggle is asked about again.
    player_toggle_thermal();
    player_update_thermal(0);
    ASSERT_TRUE(ingame.Flags & GamF_ThermalView);
    EXPECT_TRUE(player_can_toggle_thermal(0));
    player_toggle_thermal();
    EXPECT_FALSE(ingame.Flags & GamF_ThermalView);
}

TEST_F(Players, RosterWeaponsRefreshOnlyMissionSlots)
{
    // Weapon numbers start at 1 and weapon n is bit n - 1, so weapon 3 is 1 << 2. Roster agent 5
    // has no team slot, so only the roster changes.
    players[0].AgentWeapons[2] = 0;
    EXPECT_TRUE(player_cryo_add_weapon_one(5, 3));
    EXPECT_EQ(cryo_agents.Weapons[5], 1u << 2);
    for (u32 w : players[0].AgentWeapons)
        EXPECT_EQ(w, 0u);
    EXPECT_TRUE(player_cryo_add_weapon_one(2, 3));
    EXPECT_EQ(players[0].AgentWeapons[2], 1u << 2);
    EXPECT_FALSE(player_cryo_add_weapon_one(32, 3));
    // A transfer clears the giver's bit and sets the taker's, and the team slots of both must
    // follow.
    EXPECT_TRUE(player_cryo_transfer_weapon_between_agents(2, 1, 3));
    EXPECT_EQ(players[0].AgentWeapons[2], 0u);
    EXPECT_EQ(players[0].AgentWeapons[1], 1u << 2);
}

// A fitted mod is the roster agent's, and a team agent's also in the local
// player's slot; a mod the agent may not take changes nothing.
TEST_F(Players, FittedModReachesRosterAndTeamSlot)
{
    constexpr u8 CHEST1 = 7, ARMS2 = 5;
    EXPECT_TRUE(player_cryo_add_cybmod(1, CHEST1));
    EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[1]), 1);
    EXPECT_EQ(cybmod_chest_level(&players[0].AgentMods[1]), 1);
    // Accepted because agent 1 was given a chest just above; agent 0, which has none, is refused
    // the same arms below.
    EXPECT_TRUE(player_cryo_add_cybmod(1, ARMS2));
    EXPECT_EQ(cybmod_arms_level(&players[0].AgentMods[1]), 2);
    EXPECT_TRUE(player_cryo_add_cybmod(6, CHEST1));
    EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[6]), 1);
    const u16 before = cryo_agents.Mods[0];
    EXPECT_FALSE(player_cryo_add_cybmod(0, ARMS2)) << "arms need a chest";
    EXPECT_EQ(cryo_agents.Mods[0], before);
}

TEST_F(Players, SlotMismatchLogsAndGivesNoWeapon)
{
    Thing *a0 = agent(0, 0);
    Thing *a1 = agent(0, 1);
    // With nothing in hand, the agent's previous weapon is the answer.
    a0->U.UPerson.CurrentWeapon = 0;
    players[0].PreviousWeapon[0] = 7;
    EXPECT_EQ(player_agent_current_or_prev_weapon(0, 0), 7);
    a1->U.UPerson.CurrentWeapon = 4;
    // ComCur is 4 * player + slot, so 3 claims slot 3 of player 0 while the agent fills slot 1.
    // The mismatch gives 0 even though weapon 4 is in hand.
    a1->U.UPerson.ComCur = 3;
    EXPECT_EQ(player_agent_current_or_prev_weapon(0, 1), 0);
    std::string log = log_text();
    std::string line = "KRVN: player_agent_current_or_prev_weapon: Player 0 agent (thing "
        + std::to_string(a1->SelfIndex) + ") claims it has slot 3 while in fact it fills 1\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and last match coincide only if the line was logged once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line";
}

TEST_F(Players, EmptyGroupGetsOnePerson)
{
    level_def.PlayableGroups[0] = 7;
    // Stands in for the real handover: walks the used things and makes up to count people of the
    // group into agents, returning how many. It finds someone only once a person of group 7
    // exists.
    control_calls.make_group_into_players = [](u16 group, u8 plyr, u8 count, s16 faction) -> s32 {
        s32 made = 0;
        for (s16 i = things_used_head; i > 0 && made < count; i = things[i].ListNext) {
            if (things[i].Type == TT_PERSON && things[i].U.UPerson.Group == group) {
                reset_default_player_agent(plyr, made, &things[i], faction);
                made++;
            }
        }
        return made;
    };
    // Taken before the call, since placing adds a person and the logged number is the count before
    // that.
    s32 used = things_used;
    EXPECT_EQ(place_single_player(), 1);
    EXPECT_NE(log_text().find("KRVN: place_single_player: Player 0 group 7 playable agents not found amongst "
                  + std::to_string(used) + " things\n"),
        std::string::npos) << log_text();
    Thing *p = player_agent_person(0, 0);
    ASSERT_NE(p, nullptr);
    // Positions carry 8 fraction bits, so this is map coordinate 513.
    EXPECT_EQ(p->X, 513 << 8);
    EXPECT_EQ(p->Z, 513 << 8);
    EXPECT_NE(p->Flag & PF_PLAYER_AGENT, 0u);
    EXPECT_EQ(p->U.UPerson.ComCur, 0);
    // Lowered from the 4 set in SetUp to the number actually placed.
    EXPECT_EQ(playable_agents, 1);
    level_def.PlayableGroups[0] = 0;
}

TEST_F(Players, NoGroupAtAllFallsBackToDefaultPlacement)
{
    // People that hand over nobody: four default agents stand in a row.
    control_calls.make_group_into_players = [](u16, u8, u8, s16) -> s32 { return 0; };
    // The result stays 0 although four agents get placed, so it cannot be read as a count of
    // agents present.
    EXPECT_EQ(place_single_player(), 0);
    EXPECT_EQ(playable_agents, 4);
    for (s32 i = 0; i < 4; i++) {
        Thing *p = player_agent_person(0, i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_NE(p->Flag & PF_PLAYER_AGENT, 0u);
        EXPECT_EQ(p->U.UPerson.ComCur, i);
        // Neighbours stand 256 map units apart in x: agent 0 at 11520, agent 1 at 11776, both
        // shifted by the 8 fraction bits. Z is the same for all.
        EXPECT_EQ(p->X, ((45 << 8) + 256 * i) << 8);
        EXPECT_EQ(p->Z, (46 << 8) << 8);
    }
}

TEST_F(Players, SavedRecordsAreBroughtIntoRange)
{
    Player p{};
    p.DoubleMode = 9;
    p.Agents[2] = 5000;
    p.ControlledThing[0] = 0xFFFFFFFF;
    p.Agents[1] = 12;
    // The result counts the repaired fields: the mode, Agents[2] and ControlledThing[0] each fall
    // back to 0, while the 12 in Agents[1] is in range and kept.
    EXPECT_EQ(player_record_check(&p, "save.dat"), 3);
    EXPECT_EQ(p.DoubleMode, 0);
    EXPECT_EQ(p.Agents[2], 0u);
    EXPECT_EQ(p.ControlledThing[0], 0u);
    EXPECT_EQ(p.Agents[1], 12u);
    CryoAgents c{};
    c.NumAgents = 200;
    EXPECT_EQ(cryo_agents_record_check(&c, "save.dat"), 1);
    EXPECT_EQ(c.NumAgents, 32);
    EXPECT_NE(log_text().find("save.dat"), std::string::npos);

    Thing *a = agent(1, 0);
    players[1].ControlledThing[0] = (u16)a->SelfIndex;
    EXPECT_TRUE(thing_is_player_agent_under_direct_control(a->SelfIndex));
    // Decodes to player 8191, slot 3, and the -4 below to player -1. Both must be rejected before
    // they index the player records.
    a->U.UPerson.ComCur = 0x7FFF;
    EXPECT_FALSE(thing_is_player_agent_under_direct_control(a->SelfIndex));
    a->U.UPerson.ComCur = -4;
    EXPECT_FALSE(thing_is_player_agent_under_direct_control(a->SelfIndex));
}

TEST_F(Players, NetworkNamesAreBounded)
{
    net_player_names_clear();
    // Twenty letters are cut to 16. The stored name is compared as raw bytes because it need not
    // end in a zero.
    net_player_name_set(3, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::memcmp(net_player_names[3], "ABCDEFGHIJKLMNOP", 16), 0);
    char buf[32];
    net_player_name_copy(buf, sizeof(buf), 3);
    EXPECT_STREQ(buf, "ABCDEFGHIJKLMNOP");
    // The size includes the terminator, so 4 bytes hold three letters.
    net_player_name_copy(buf, 4, 3);
    EXPECT_STREQ(buf, "ABC");
    // The buffer still holds "ABC", so an empty result shows that the terminator is written even
    // when there is no name to copy.
    net_player_name_copy(buf, sizeof(buf), 9);
    EXPECT_STREQ(buf, "");
}

TEST(PlayerTexts, SampleInstallationNamesTheAgents)
{
    std::vector<std::string> s = fx_guitext_strings();
    // Covers entries 77 to 276, the range the agent name lookups draw from. A set drops
    // duplicates, so 200 entries remain only if every name differs. The list must reach entry 960,
    // as the indexing here is unchecked.
    std::set<std::string> names(s.begin() + 77, s.begin() + 277);
    EXPECT_EQ(names.size(), 200u) << "all different";
    for (int k = 77; k <= 276; k++)
        EXPECT_EQ(s[k].find("TEXT"), std::string::npos) << k;
    EXPECT_EQ(s[536], "UNKNOWN") << "a nameless agent's name and an unknown weapon's description";
    EXPECT_EQ(s[960], "HAS LEFT THE GAME");
}

} // namespace
