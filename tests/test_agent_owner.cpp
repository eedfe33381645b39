// A player's agent and its player. While its player commands it, an agent's
// ComCur holds its player and slot; while it runs its script, ComCur holds a
// command of the script and the agent is still its player's, by its place in
// that player's agent table. Kill credits, weapon counts, weapon sounds,
// control, protection and the questions about agents go to the agent's own
// player then, not to the player whose number the command index spells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "bang.h"
#include "calendar.h"
#include "collision.h"
#include "enginsprt.h"
#include "pathfind.h"
#include "people_death.h"
#include "people_hit.h"
#include "people_protect.h"
#include "razor.h"
#include "vehicle.h"
#include "weapon_fire.h"

namespace {

// A command index that, read as a player and slot, spells player 1, slot 1.
constexpr s16 SCRIPT_COMMAND = 1 * 4 + 1;
constexpr u8 OURS_PLAYER = 1, THEIR_PLAYER = 2;

class AgentOwner : public WeaponWorld {
protected:
    std::vector<Frame> frames = std::vector<Frame>(11300);

    void SetUp() override
    {
        WeaponWorld::SetUp();
        init_col_vects_linked_list();
        install_looping_frames(frames);
        bang_init();
        bang_set_detail_level(0);
        death_hooks = death_hooks_default;
        death_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        death_hooks.play_dist_speech = [](Thing *, u16, u16, u16, u16, s8, u8) -> s32 { return 0; };
        death_hooks.play_dist_ssample = [](void *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        death_hooks.play_sample_using_heap = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        death_hooks.stop_sample_using_heap = [](s16, s16) {};
        death_hooks.quick_crater = [](s32, s32, u32) {};
        death_hooks.start_crashing = [](Thing *) {};
        razor_hooks = razor_hooks_default;
        razor_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        razor_hooks.stop_sample_using_heap = [](s16, s16) {};
        razor_hooks.create_sound_effect = [](s32, AltHeight, s32, u16, s32, s32) -> SimpleThing * { return nullptr; };
        razor_hooks.set_person_dead = [](Thing *p, u16) { p->Flag |= PF_DESTROYED; };
        // The network kill table itself counts.
        people_hit_hooks.killed_mp_agent_add_to_stats = people_hit_hooks_default.killed_mp_agent_add_to_stats;
        clear_mission_status_all();
        in_network_game = 1;
        net_game_play_flags = 0;
        ingame.PlayersMask = (1u << OURS_PLAYER) | (1u << THEIR_PLAYER);
        playable_agents = 4;
        local_player_no = OURS_PLAYER;
    }

    void TearDown() override
    {
        in_network_game = 0;
        net_game_play_flags = 0;
        local_player_no = 0;
        clear_mission_status_all();
        death_hooks = death_hooks_default;
        razor_hooks = razor_hooks_default;
        ::frame = ::frame_end = nullptr;
        WeaponWorld::TearDown();
    }

    // A player's agent in a slot, of its player's group 5 + player.
    Thing *agent(u8 plyr, u8 slot, s32 mx = 4000, s32 mz = 4000, u8 weapon = WEP_UZI)
    {
        Thing *p = person(mx, mz, weapon);
        make_agent(p, plyr, slot);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = (u8)(5 + plyr);
        return p;
    }

    // Player 2's agent in slot 0 running its script, at its command 5.
    Thing *scripted(s32 mx = 4000, s32 mz = 4200, u8 weapon = WEP_UZI)
    {
        Thing *p = agent(THEIR_PLAYER, 0, mx, mz, weapon);
        p->Flag2 |= PF2_EXECUTING_COMMANDS;
        p->U.UPerson.ComCur = SCRIPT_COMMAND;
        return p;
    }

    // Every network kill count, "killer>victim:n" for each one not 0.
    static std::string kills()
    {
        std::string s;
        for (int k = 0; k < MISSION_STATUS_NET_PLAYERS; k++)
            for (int v = 0; v < MISSION_STATUS_NET_PLAYERS; v++)
                if (mission_status[k].AgentsKilled[v] != 0)
                    s += (s.empty() ? "" : " ") + std::to_string(k) + ">" + std::to_string(v) + ":"
                        + std::to_string(mission_status[k].AgentsKilled[v]);
        return s;
    }
};

TEST_F(AgentOwner, OwnerIsTheCommandingPlayerOrTheTableWhileTheScriptRuns)
{
    Thing *ours = agent(OURS_PLAYER, 3);
    Thing *theirs = scripted();
    Thing *civilian = person(4400, 4000);
    civilian->U.UPerson.ComCur = SCRIPT_COMMAND;
    EXPECT_EQ(agent_owner_player(ours), OURS_PLAYER);
    EXPECT_EQ(agent_owner_slot(ours), 3);
    EXPECT_EQ(agent_owner_player(theirs), THEIR_PLAYER);
    EXPECT_EQ(agent_owner_slot(theirs), 0);
    EXPECT_EQ(agent_commanding_player(theirs), -1) << "its player gives it no orders";
    EXPECT_EQ(person_current_command(theirs), SCRIPT_COMMAND);
    EXPECT_EQ(person_current_command(ours), 0) << "an agent under orders runs no command";
    EXPECT_EQ(agent_owner_player(civilian), -1);
    EXPECT_EQ(agent_slot_or_0(civilian), 0);
    // A table of a player not in the game is not asked.
    ingame.PlayersMask = 1u << OURS_PLAYER;
    EXPECT_EQ(agent_owner_player(theirs), -1);
    // An agent's value past the eight players' slots names nobody.
    ours->U.UPerson.ComCur = PLAYERS_LIMIT * AGENTS_PER_PLAYER;
    EXPECT_EQ(agent_owner_player(ours), -1);
}

// Each way of killing, once an agent of player 2 running its script kills
// player 1's agent and once the other way round: the kill table counts
// player 2 against player 1 and player 1 against player 2, not player 1
// against itself (what command 5 spells) nor nothing.
TEST_F(AgentOwner, KillsAreCreditedToTheAgentsOwnPlayers)
{
    struct Case {
        const char *what;
        std::function<void(Thing *killer, Thing *victim)> kill;
    };
    const Case cases[] = {
        {"a shot", [](Thing *k, Thing *v) { person_update_kill_stats(k, v); }},
        {"a destroyed vehicle's passenger",
            [](Thing *k, Thing *v) { stats_mp_add_person_kills_person(k->SelfIndex, v->SelfIndex); }},
        {"a car's driver",
            [this](Thing *k, Thing *v) {
                const s16 car = make_thing(TT_VEHICLE, 1, 5000, 3800);
                things[car].VZ = 64;
                things[car].U.UVehicle.PassengerHead = k->SelfIndex;
                v->Health = 10;
                ASM_person_hit_by_car(v, &things[car]);
            }},
        {"razor wire laid by the first agent",
            [](Thing *k, Thing *v) {
                init_razor_wire(k, 0);
                Thing *w = razor_wire_thing(k->U.UPerson.RazorWire);
                ASSERT_NE(w, nullptr);
                v->Health = 10;
                person_hit_razor_wire(v, w->SelfIndex);
                snap_razor_wire(w);
            }},
    };
    for (const Case &c : cases) {
        for (const bool script_kills : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (script_kills ? ", the scripted agent kills" : ", it is killed"));
            clear_mission_status_all();
            Thing *ours = agent(OURS_PLAYER, 0, 5000, 4000);
            Thing *theirs = scripted(5000, 4000);
            c.kill(script_kills ? theirs : ours, script_kills ? ours : theirs);
            EXPECT_EQ(kills(), script_kills ? "2>1:1" : "1>2:1");
        }
    }
}

TEST_F(AgentOwner, SelfDestructCostsTheAgentsOwnPlayer)
{
    agent(OURS_PLAYER, 0);
    Thing *theirs = scripted();
    set_person_mod_chest_level(theirs, 3);
    ASM_person_self_destruct(theirs);
    EXPECT_EQ(kills(), "2>2:3");
}

// The controlled agent of player 2 dies while it runs its script: player 2's
// control goes on to its next living agent; player 1 keeps its own.
TEST_F(AgentOwner, ControlPassesToTheNextAgentOfTheDeadAgentsPlayer)
{
    Thing *ours = agent(OURS_PLAYER, 1);
    Thing *theirs = scripted();
    Thing *mate = agent(THEIR_PLAYER, 1, 4400, 4000);
    ours->Flag |= PF_CONTROLLED;
    theirs->Flag |= PF_CONTROLLED;
    players[OURS_PLAYER].ControlledThing[0] = (u32)ours->SelfIndex;
    players[THEIR_PLAYER].ControlledThing[0] = (u32)theirs->SelfIndex;
    set_person_dead(theirs, 11);
    EXPECT_EQ((u32)players[THEIR_PLAYER].ControlledThing[0], (u32)mate->SelfIndex);
    EXPECT_EQ((u32)players[OURS_PLAYER].ControlledThing[0], (u32)ours->SelfIndex);
}

// Kept weapons: a network game that lets agents keep their weapons keeps
// those of the agent's own slot record.
TEST_F(AgentOwner, KeptWeaponsAreThoseOfTheAgentsOwnRecord)
{
    net_game_play_flags = NET_PLAY_KEEP_WEAPONS;
    Thing *theirs = scripted();
    theirs->U.UPerson.WeaponsCarried = (1u << (WEP_UZI - 1)) | (1u << (WEP_MINIGUN - 1));
    players[THEIR_PLAYER].AgentWeapons[0] = 1u << (WEP_UZI - 1);
    players[OURS_PLAYER].AgentWeapons[1] = 1u << (WEP_MINIGUN - 1);
    person_drops_weapons(theirs);
    std::vector<u16> dropped;
    for_each_used_sthing([&](s16 i) {
        if (sthings[i].Type == TT_DROPPED_ITEM)
            dropped.push_back(sthings[i].U.UEffect.WeaponType);
        return true;
    });
    EXPECT_EQ(dropped, std::vector<u16>{WEP_MINIGUN});
}

// The four-pack counts of an agent running its script are those of its own
// slot: what it is given, what it uses and what goes to the network store.
TEST_F(AgentOwner, FourPackCountsAreThoseOfTheAgentsOwnSlot)
{
    const u8 fp = weapon_fourpack_index(WEP_GRENADE);
    ASSERT_LT(fp, WEAPON_FOURPACK_SLOTS);
    struct Case {
        const char *what;
        void (*act)(Thing *p);
        u8 own_after;
        u8 stored_after;
    };
    const Case cases[] = {
        {"given one", [](Thing *p) { give_take_me_weapon(p, WEP_GRENADE, 1, p->SelfIndex); }, 3, 0},
        {"uses one", [](Thing *p) { person_weapons_remove_one(p, WEP_GRENADE); }, 1, 0},
        {"stored for the next network mission", [](Thing *p) { do_weapon_quantities_player_to_net(p); }, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Thing *theirs = scripted(4000, 4200, WEP_GRENADE);
        u8 &own = players[THEIR_PLAYER].AgentFourPacks[fp * AGENTS_PER_PLAYER + 0];
        u8 &spelled = players[OURS_PLAYER].AgentFourPacks[fp * AGENTS_PER_PLAYER + 1];
        own = 2;
        spelled = 4;
        net_agents__FourPacks[THEIR_PLAYER * AGENTS_PER_PLAYER + 0][fp] = 0;
        net_agents__FourPacks[SCRIPT_COMMAND][fp] = 0;
        c.act(theirs);
        EXPECT_EQ(own, c.own_after);
        EXPECT_EQ(spelled, 4);
        EXPECT_EQ(net_agents__FourPacks[THEIR_PLAYER * AGENTS_PER_PLAYER + 0][fp], c.stored_after);
        EXPECT_EQ(net_agents__FourPacks[SCRIPT_COMMAND][fp], 0);
    }
}

// An agent running its script fires the uzi, its script steps on, and the
// trigger is let go: the looped sound let go is the one started, that of its
// slot. A minigun winding down plays the wind-down of the same slot, 0 for
// a person that is no player's agent whatever its command.
TEST_F(AgentOwner, LoopedFiringSoundsStartAndEndOnTheAgentsSlot)
{
    weapon_defs[WEP_UZI].EnergyUsed = 5;
    Thing *theirs = scripted();
    theirs->Flag |= PF_TRIGGER;
    init_fire_weapon(theirs);
    const std::string i = std::to_string(theirs->SelfIndex);
    EXPECT_TRUE(called("loop 80@" + i + " pitch 100")) << weapon_calls_text();
    theirs->U.UPerson.ComCur = SCRIPT_COMMAND + 1;
    weapon_calls().clear();
    process_weapon_wind_down(theirs);
    EXPECT_EQ(weapon_calls_text(), "release 80@" + i);

    Thing *guard = person(4400, 4000, WEP_MINIGUN);
    guard->U.UPerson.ComCur = 7;
    guard->Flag2 |= PF2_FIRE_SOUND_LOOP;
    weapon_calls().clear();
    process_weapon_wind_down(guard);
    const std::string g = std::to_string(guard->SelfIndex);
    EXPECT_EQ(weapon_calls_text(), "release 84@" + g + "|play 88@" + g);
}

// Questions about an agent running its script are answered for its own
// player and slot.
TEST_F(AgentOwner, QuestionsAboutAnAgentRunningItsScript)
{
    Thing *ours = agent(OURS_PLAYER, 1);
    Thing *theirs = scripted();
    Thing *mate = agent(THEIR_PLAYER, 1, 4400, 4000, WEP_MINIGUN);
    players[OURS_PLAYER].ControlledThing[0] = (u32)ours->SelfIndex;
    players[THEIR_PLAYER].ControlledThing[0] = (u32)theirs->SelfIndex;
    EXPECT_FALSE(person_is_other_players_agent(theirs, THEIR_PLAYER));
    EXPECT_TRUE(person_is_other_players_agent(theirs, OURS_PLAYER));
    EXPECT_TRUE(thing_is_player_agent_under_direct_control(theirs->SelfIndex));
    theirs->U.UPerson.CurrentWeapon = WEP_UZI;
    EXPECT_EQ(player_agent_current_or_prev_weapon(THEIR_PLAYER, 0), WEP_UZI);
    EXPECT_EQ(log_text().find("claims it has slot"), std::string::npos) << log_text();
    // Its player's selected agent holds another weapon: its shots are aimed.
    players[THEIR_PLAYER].ControlledThing[0] = (u32)mate->SelfIndex;
    EXPECT_TRUE(player_agent_selected_holds_different_weapon_than(theirs));
    // Its mate protects it at the distance of slot 1 behind slot 0.
    make_peep_protect_peep(mate, theirs);
    EXPECT_EQ(mate->U.UPerson.ComRange, follow_dist[0 * 4 + 1]);
}

} // namespace
