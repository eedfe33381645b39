// People groups: relation masks, group tests over member lists (with the
// broken-list bound and bad group numbers), group bookkeeping of the level
// repair, players' agents made of persons, and network team truces.
#include "thing_world_fixture.h"

#include "lvfiles.h"
#include "lvobjctv.h"
#include "lvtrains.h"
#include "people.h"

namespace {

// Fixture for the tests below. Each test starts with zeroed peep statistics, default war flags and
// level definition, and an initialised pool of 64 script commands, so a bit found in war_flags was
// set by the test itself. Member lists are not built here: a test that calls a group test first
// creates its persons and then calls build_same_type_headers().
class Groups : public ThingWorld {
protected:
    // Backing store of the global game_commands pointer. It must keep its size while a test runs,
    // because a reallocation would leave that pointer dangling.
    std::vector<Command> cmds = std::vector<Command>(64);
    u32 old_cmd_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        for (auto &w : war_flags)
            w = WarFlag{};
        level_def = LevelDef{};
        thing_groups_clear_all_actions();
        // The pool pointer and its limit are both in place before init_commands() runs, so the two
        // globals describe the same 64 entries by then.
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        init_commands();
    }
    void TearDown() override
    {
        // cmds is destroyed together with the fixture, so the global pointer must not outlive it.
        // The limit goes back to the value saved in SetUp().
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        ThingWorld::TearDown();
    }

    // Creates a person and returns its index in things. Group and EffectiveGroup start equal;
    // tests that need them to differ overwrite EffectiveGroup afterwards. Health is set to 100 so
    // that the person counts as living.
    s16 person(u8 group, s32 x = 1000, s32 z = 1000, u8 type = 4)
    {
        s16 i = make_thing(TT_PERSON, type, x, z);
        things[i].U.UPerson.Group = group;
        things[i].U.UPerson.EffectiveGroup = group;
        things[i].Health = 100;
        return i;
    }
};

TEST_F(Groups, RelationMasksUseTheLowFiveBitsOfEveryGroupNumber)
{
    struct Case {
        u8 a, b;
        // The expected position in war_flags is row a & 31 and bit b & 31. For example 99 & 31 =
        // 3, 160 & 31 = 0 and 130 & 31 = 2.
        u32 row, bit;
        bool truce;  // 99 is no group, which has no truce either way
    } cases[] = {
        {1, 2, 1, 2, true},
        {99, 5, 3, 5, false},   // an empty vehicle's group reads as group 3
        {5, 99, 5, 3, false},
        {160, 130, 0, 2, true}, // insane offsets and numbers past the table
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.a) * 1000 + c.b);
        // Cleared for every case, because the loop over the other rows further down would
        // otherwise find the bits of the case before.
        for (auto &w : war_flags)
            w = WarFlag{};
        groups_set_kill_on_sight(c.a, c.b, 1);
        groups_set_truce(c.a, c.b, 1);
        EXPECT_EQ(war_flags[c.row].KillOnSight, 1u << c.bit);
        // The setter writes the truce bit even when one number is 99. Only the query two lines
        // below refuses that number, which is why the expected truce is kept apart from the
        // expected mask.
        EXPECT_EQ(war_flags[c.row].Truce, 1u << c.bit);
        EXPECT_TRUE(groups_have_kill_on_sight(c.a, c.b));
        EXPECT_EQ(groups_have_truce(c.a, c.b), c.truce);
        EXPECT_FALSE(groups_have_kill_if_armed(c.a, c.b));
        groups_set_truce(c.a, c.b, 0);
        EXPECT_EQ(war_flags[c.row].Truce, 0u);
        // Nothing was written past the 32 rows.
        for (u32 r = 0; r < WAR_FLAGS_COUNT; r++)
            if (r != c.row) {
                EXPECT_EQ(war_flags[r].KillOnSight, 0u) << r;
            }
    }
    EXPECT_TRUE(groups_equal(31, 31));
    // Equality does not fold numbers as the masks do: 32 is not even equal to itself, and 99 is
    // not equal to 3 although both use row 3.
    EXPECT_FALSE(groups_equal(32, 32));
    EXPECT_FALSE(groups_equal(99, 3));
}

TEST_F(Groups, ThingRelationsTakeTheEffectiveGroupAndRefuseBadIndices)
{
    s16 a = person(4), b = person(6);
    // 4 + 128 = 132, and 132 & 31 = 4. Person b was created in group 6, so the match below holds
    // only if EffectiveGroup is read, and read with the high bits dropped.
    things[a].U.UPerson.EffectiveGroup = 4 + 128; // insane
    things[b].U.UPerson.EffectiveGroup = 4;
    EXPECT_TRUE(things_check_same_group(a, b));
    EXPECT_FALSE(things_check_same_group(a, 0));
    EXPECT_FALSE(things_check_same_group(-3, b));
    // Sets only bit 9 of row 4. The one-way check therefore succeeds from a to b and fails from b
    // to a, while the any-way check accepts either direction.
    groups_set_truce(4, 9, 1);
    things[b].U.UPerson.EffectiveGroup = 9;
    EXPECT_TRUE(things_check_have_truce_one_way(a, b));
    EXPECT_FALSE(things_check_have_truce_one_way(b, a));
    EXPECT_TRUE(things_check_have_truce_any_way(b, a));
    thing_groups_set_kill_on_sight_one_way(b, a);
    // The first thing gives the row and the second the bit: b is in group 9, and a's 132 folds to
    // 4.
    EXPECT_EQ(war_flags[9].KillOnSight, 1u << 4);
    // Index 0 and negative indices are ignored. The mask of row 9 is compared again below to show
    // that neither call added a bit.
    thing_groups_set_kill_on_sight_one_way(0, a);
    thing_groups_set_kill_on_sight_one_way(b, -2);
    EXPECT_EQ(war_flags[9].KillOnSight, 1u << 4);
    // Guardians belong to the row of the thing's own group, so b in group 9 has them and a in
    // group 4 does not.
    war_flags[9].Guardians[0] = 3;
    EXPECT_TRUE(thing_group_has_guardians(b));
    EXPECT_FALSE(thing_group_has_guardians(a));
    EXPECT_FALSE(thing_group_has_guardians(0));
}

TEST_F(Groups, GroupTestsOnEmptyDestroyedAndMixedGroups)
{
    // Group 2: empty. Group 3: all destroyed. Group 4: one dead, one living
    // in the vehicle, one living outside, one persuaded by a player's agent.
    s16 gone1 = person(3), gone2 = person(3);
    things[gone1].Flag |= PF_DESTROYED;
    things[gone2].Flag |= PF_DESTROYED;
    s16 agent = person(9);
    things[agent].Flag |= PF_PLAYER_AGENT;
    s16 veh = make_thing(TT_VEHICLE, 40, 1000, 1000);
    s16 dead = person(4), inside = person(4), outside = person(4), pers = person(4);
    things[dead].State = DEAD;
    things[inside].Flag |= PF_IN_VEHICLE;
    things[inside].U.UPerson.Vehicle = veh;
    things[pers].Flag |= PF_PERSUADED;
    things[pers].Owner = agent;
    (void)outside;
    // The group tests walk the member lists that this call builds, so everybody must have been
    // created before it.
    build_same_type_headers();

    struct Case {
        const char *name;
        // Expected results for groups 2, 3 and 4. "All" tests hold for an empty group, except for
        // arrival. A minimum of dead members fails for an empty group even when it is 0. Destroyed
        // members count as dead, so group 3 reaches n=2, while group 4 with its single dead member
        // stops at n=1.
        TqBool empty, destroyed, mixed;
        // A common signature lets one loop drive tests with different parameters. The lambdas
        // capture nothing, as they must to convert to a plain function pointer, so the vehicle and
        // the agent are handed in as arguments.
        TqBool (*test)(u16 g, s16 veh, s16 agent);
    } cases[] = {
        {"all destroyed", true, true, false, [](u16 g, s16, s16) { return all_group_members_destroyed(g); }},
        {"all persuaded", true, true, false, [](u16 g, s16, s16) { return all_group_persuaded(g); }},
        {"survivors in vehicle", true, true, false,
            [](u16 g, s16 v, s16) { return group_has_all_survivors_in_vehicle(g, v); }},
        {"n=0 dead", false, true, true, [](u16 g, s16, s16) { return group_has_no_less_members_dead(g, 0); }},
        {"n=1 dead", false, true, true, [](u16 g, s16, s16) { return group_has_no_less_members_dead(g, 1); }},
        {"n=2 dead", false, true, false, [](u16 g, s16, s16) { return group_has_no_less_members_dead(g, 2); }},
        {"1 in vehicle", false, false, true,
            [](u16 g, s16 v, s16) { return group_has_no_less_members_in_vehicle(g, v, 1); }},
        {"2 in vehicle", false, false, false,
            [](u16 g, s16 v, s16) { return group_has_no_less_members_in_vehicle(g, v, 2); }},
        {"1 persuaded by agent", false, false, true,
            [](u16 g, s16, s16 a) { return group_has_no_less_members_persuaded_by_person(g, a, 1); }},
        {"arrived", false, false, true, [](u16 g, s16, s16) { return all_group_arrived(g, 1000, 0, 1000, 1); }},
        {"mine count -1", true, true, false, [](u16 g, s16, s16 a) { return is_group_all_persuaded_by_me(g, a, -1); }},
        {"mine count 0", true, true, true, [](u16 g, s16, s16 a) { return is_group_all_persuaded_by_me(g, a, 0); }},
        {"mine count 1", false, false, true, [](u16 g, s16, s16 a) { return is_group_all_persuaded_by_me(g, a, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.test(2, veh, agent), c.empty);
        EXPECT_EQ(c.test(3, veh, agent), c.destroyed);
        EXPECT_EQ(c.test(4, veh, agent), c.mixed);
    }
}

TEST_F(Groups, NearThingCountsMembersInsideTheOpenCircle)
{
    s16 centre = make_sthing(TT_STATIC, 0, 2000, 2000);
    // The radius argument counts units of 64, and the distance must be smaller than the radius.
    // With 2 the limit is 128, so the person at 127 counts and the one at 128 does not; with 3 the
    // limit is 192 and both count.
    s16 on_edge = person(5, 2000 + 128, 2000);  // radius 2 x 64: on the edge
    s16 inside = person(5, 2000 + 127, 2000);
    (void)on_edge, (void)inside;
    build_same_type_headers();
    EXPECT_TRUE(group_has_no_less_members_near_thing(centre, 5, 1, 2));
    EXPECT_FALSE(group_has_no_less_members_near_thing(centre, 5, 2, 2));
    EXPECT_TRUE(group_has_no_less_members_near_thing(centre, 5, 2, 3));
    // The minimum is 0, which any number of members would reach, so the false result can only come
    // from the refused centre. The same holds for the destroyed centre below.
    EXPECT_FALSE(group_has_no_less_members_near_thing(0, 5, 0, 3));
    sthings[centre].Flag |= PF_DESTROYED;
    EXPECT_FALSE(group_has_no_less_members_near_thing(centre, 5, 0, 3));
}

TEST_F(Groups, BrokenMemberListsAndGroupsPastTheTableAreLoggedAndFalse)
{
    s16 a = person(6), b = person(6);
    build_same_type_headers();
    // A cycle in the member list.
    things[a].SameGroupNext = b;
    things[b].SameGroupNext = a;
    // Makes the walk over group 6 enter the cycle a, b, a. Without a bound on the steps the calls
    // below would not return.
    same_type_head[STH_GROUPS_FIRST + 6] = a;
    // Group 7 has no members, so "all destroyed" is true for it. A number outside the table gives
    // false instead, as checked further down with 32.
    EXPECT_TRUE(all_group_members_destroyed(7));
    EXPECT_FALSE(all_group_members_destroyed(6));
    EXPECT_FALSE(group_has_no_less_members_dead(6, 1)); // ends as at the list end
    things[a].Flag |= PF_PERSUADED;
    EXPECT_FALSE(is_group_all_persuaded_by_me(6, 999, 5));
    std::string log = log_text();
    EXPECT_NE(log.find("group_has_no_less_members_dead: Infinite loop in same group things list"), std::string::npos);
    EXPECT_NE(log.find("is_group_all_persuaded_by_me: Infinite loop in same group things list"), std::string::npos);
    // Group numbers of 32 and more.
    EXPECT_FALSE(all_group_members_destroyed(32));
    // Here 99 is not folded to 3 as in the relation masks; the number is refused, even with a
    // minimum of 0.
    EXPECT_FALSE(group_has_no_less_members_dead(99, 0));
    EXPECT_NE(log_text().find("all_group_members_destroyed: Group 32 is outside the 32 groups"), std::string::npos);
    EXPECT_FALSE(all_group_arrived(40, 0, 0, 0, 1));
    EXPECT_NE(log_text().find("all_group_arrived: Group 40 is outside the 32 groups"), std::string::npos);
}

TEST_F(Groups, UnusedGroupIdsCountingAndTransfers)
{
    person(0, 100, 100, 1);
    person(31, 100, 100, 2);
    for (int g = 1; g <= 29; g++)
        person((u8)g);
    // Only 30 is free now, so both search directions agree. With true the search runs down from
    // 31, and with false it runs up.
    EXPECT_EQ(find_unused_group_id(true), 30);
    EXPECT_EQ(find_unused_group_id(false), 30);
    person(30);
    EXPECT_EQ(find_unused_group_id(true), -1);
    init_things();
    person(1);
    // Only group 1 is in use, so the downward search stops at once at 31. The upward one gives 2:
    // group 0 is empty too but is not offered.
    EXPECT_EQ(find_unused_group_id(true), 31);
    EXPECT_EQ(find_unused_group_id(false), 2);

    init_things();
    s16 p1 = person(5, 0, 0, 1), p2 = person(5, 0, 0, 1), p3 = person(5, 0, 0, 1), other = person(5, 0, 0, 4);
    things[p3].U.UPerson.EffectiveGroup = 5;
    // A type of -1 counts everybody, here three persons of type 1 and one of type 4.
    EXPECT_EQ(count_people_in_group(5, -1), 4);
    EXPECT_EQ(count_people_in_group(5, 1), 3);
    // Skip one, move one: the skipped person and the others keep their group.
    EXPECT_EQ(group_to_group_transfer_people(5, 8, 1, 1, 1), 1);
    EXPECT_EQ(things[p1].U.UPerson.Group, 5);
    EXPECT_EQ(things[p2].U.UPerson.Group, 8);
    EXPECT_EQ(things[p2].U.UPerson.EffectiveGroup, 8);
    EXPECT_EQ(things[p3].U.UPerson.Group, 5);
    EXPECT_EQ(things[other].U.UPerson.Group, 5);
    // Four are asked for but only p1, p3 and other are left in group 5. The result is the number
    // really moved, and with p2 group 8 then holds four.
    EXPECT_EQ(group_to_group_transfer_people(5, 8, -1, 4), 3);
    EXPECT_EQ(count_people_in_group(8, -1), 4);
}

TEST_F(Groups, CopyMakesTheDestinationRelateLikeTheSource)
{
    // Bit 7 is a relation the destination has to inherit. Bits 3 and 9 concern the source itself
    // and the destination, and get replaced during the copy.
    war_flags[3].KillOnSight = (1u << 7) | (1u << 3) | (1u << 9);
    war_flags[3].Truce = 1u << 3;
    war_flags[3].Guardians[0] = 12;
    war_flags[7].KillOnSight = (1u << 3) | (1u << 9);
    war_flags[7].Truce = 1u << 3;
    // A leftover stance towards group 9. Row 7 has no such bit for group 3, so the copy must clear
    // this one and not merely add bits.
    war_flags[7].KillIfArmed = 1u << 9;
    level_def.PlayableGroups[0] = 0;
    level_def.PlayableGroups[1] = 3;
    level_def.PlayableGroups[2] = 3;
    groups_copy(3, 9, 7);
    // Row 3 lost its bits 3 and 9 of the kill masks, then got mutual kill.
    EXPECT_EQ(war_flags[3].KillOnSight, (1u << 7) | (1u << 9));
    EXPECT_EQ(war_flags[3].KillIfWeaponOut, 1u << 9);
    EXPECT_EQ(war_flags[9].KillOnSight, (1u << 7) | (1u << 3));
    EXPECT_EQ(war_flags[9].Guardians[0], 12);
    // Other rows see group 9 as they see group 3.
    EXPECT_EQ(war_flags[7].KillOnSight, (1u << 3) | (1u << 9));
    EXPECT_EQ(war_flags[7].Truce, (1u << 3) | (1u << 9));
    EXPECT_EQ(war_flags[7].KillIfArmed, 0u);
    EXPECT_EQ(level_def.PlayableGroups[1], 9);
    EXPECT_EQ(level_def.PlayableGroups[2], 9);
    // From group 0 only the first player moves.
    level_def.PlayableGroups[1] = 0;
    groups_copy(0, 4, 0);
    EXPECT_EQ(level_def.PlayableGroups[0], 4);
    EXPECT_EQ(level_def.PlayableGroups[1], 0);
}

TEST_F(Groups, GroupMembersBecomeTheAgentsOfAPlayer)
{
    level_def.PlayableGroups[0] = 2;
    players[0].AgentWeapons[0] = 0x5;
    players[0].AgentMods[0] = 0x12;
    // The used list runs newest first: a is met first.
    s16 b = person(2, 500, 600, 4);
    s16 a = person(2, 300, 400, 1);
    person(3);
    things[a].Health = 6000;
    // Agent a runs a script that begins with EXECUTE_COMS; b's script does not.
    u16 c1 = get_new_command(), c2 = get_new_command();
    game_commands[c1].Type = TNG_CMD_EXECUTE_COMS;
    game_commands[c1].Next = c2;
    game_commands[c2].Type = TNG_CMD_GO_TO_POINT;
    things[a].U.UPerson.ComHead = (s16)c1;
    things[b].U.UPerson.ComHead = (s16)c2;
    ingame.GameMode = 3;
    EXPECT_EQ(make_group_into_players(2, 0, 4, -1), 2);
    EXPECT_EQ((s16)players[0].Agents[0], a);
    EXPECT_EQ((s16)players[0].Agents[1], b);
    EXPECT_EQ(players[0].Agents[2], 0u);
    EXPECT_EQ(players[0].Agents[3], 0u);
    EXPECT_TRUE(things[a].Flag & PF_PLAYER_AGENT);
    // The health of 6000 set above is raised to the new maximum of 16383.
    EXPECT_EQ(things[a].Health, 16383);
    EXPECT_EQ(things[a].U.UPerson.MaxHealth, 16383);
    // The stored weapons 0x5 of slot 0 arrive with bit 0x400000 added.
    EXPECT_EQ(things[a].U.UPerson.WeaponsCarried, 0x400005u);
    EXPECT_EQ(things[a].U.UPerson.UMod, 0x12);
    EXPECT_EQ(things[a].U.UPerson.ComCur, (s16)c1);
    EXPECT_TRUE(things[a].Flag2 & PF2_EXECUTING_COMMANDS);
    EXPECT_TRUE(ingame.Flags & 0x100);
    EXPECT_EQ(things[b].U.UPerson.ComHead, 0);
    // With the script dropped, ComCur holds the agent's number, player * 4 + slot: 0 * 4 + 1 = 1.
    // The default agent below, player 1 and slot 2, gets 6.
    EXPECT_EQ(things[b].U.UPerson.ComCur, 1);
    EXPECT_EQ(netgame_agent_pos_x[1], 500);
    EXPECT_EQ(netgame_agent_pos_z[1], 600);
    // Direct control: user 0 only.
    EXPECT_EQ((s16)players[0].ControlledThing[0], a);
    EXPECT_TRUE(things[a].Flag & PF_CONTROLLED);
    EXPECT_EQ(players[0].ControlledThing[1], 0u);

    // A default agent keeps only the agent mark.
    s16 c = person(5);
    things[c].Flag |= PF_PERSUADED | PF_SLEEPING;
    things[c].Health = 5462;
    reset_default_player_agent(1, 2, &things[c], 2);
    // The whole word is compared, so this also proves that the persuaded and sleeping flags are
    // gone.
    EXPECT_EQ(things[c].Flag, (u32)PF_PLAYER_AGENT);
    EXPECT_EQ(things[c].Health, 16383);
    EXPECT_EQ(things[c].SubType, 9);
    EXPECT_EQ(things[c].U.UPerson.ComCur, 6);
    EXPECT_EQ((s16)players[1].Agents[2], c);
}

TEST_F(Groups, NetworkTeamMatesTruceWithEachOther)
{
    ingame.PlayersMask = 0x0F;
    level_def.PlayableGroups[0] = 1;
    level_def.PlayableGroups[1] = 2;
    level_def.PlayableGroups[2] = 3;
    level_def.PlayableGroups[3] = 4;
    u8 teams[8] = {1, 1, 7, 0};
    std::memcpy(net_player_teams, teams, sizeof(teams));
    // With every kill bit set beforehand, the cleared ones stand out: the masks checked below must
    // have lost exactly the team mate's bit.
    for (auto &w : war_flags)
        w.KillOnSight = w.KillIfArmed = w.KillIfWeaponOut = 0xFFFFFFFFu;
    unkn_truce_groups_sub1();
    // Players 0 and 1 share team 1 and play groups 1 and 2, so each row gets the bit of the other
    // group.
    EXPECT_EQ(war_flags[1].Truce, 1u << 2);
    EXPECT_EQ(war_flags[2].Truce, 1u << 1);
    EXPECT_EQ(war_flags[1].KillOnSight, ~(1u << 2));
    EXPECT_EQ(war_flags[2].KillIfArmed, ~(1u << 1));
    // A team outside 1..4 counts as none.
    EXPECT_EQ(war_flags[3].Truce, 0u);
    EXPECT_EQ(war_flags[4].Truce, 0u);
}

} // namespace
