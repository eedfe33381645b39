// People and items: the carrying limits, fetch orders passed between agents,
// picking up, and dropping weapons, mines and special items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "people_items.h"
#include "people_protect.h"
#include "command.h"
#include "memory_table.h"

namespace {

// Every test here runs against a command table owned by the fixture and item hooks that only log
// their calls. A test can therefore write script commands freely, and it checks a sample or a
// planted mine by looking for its text in the weapon call log.
class PeopleItems : public WeaponWorld {
protected:
    // Backs game_commands while a test runs, so it must not be resized after SetUp has taken its
    // data pointer.
    std::vector<Command> commands;
    Command *saved_commands = nullptr;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        // The replacement gets as many entries as are reported for the game's own table, so an
        // index that fits there fits here too. All entries start cleared.
        commands.assign((size_t)get_memory_ptr_allocated_count((void **)&game_commands), Command{});
        saved_commands = game_commands;
        game_commands = commands.data();
        people_items_hooks = people_items_hooks_default;
        // The text names the sample and the person, as in "sample 69@5" for person 5, so a test
        // can tell who made the sound. Hooks are captureless lambdas and can reach only globals,
        // hence the shared log.
        people_items_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("sample " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        people_items_hooks.plant_mine = [](Thing *p) { weapon_call("plant_mine@" + std::to_string(p->SelfIndex)); };
        // Agent slots 0 to 3 are used by the tests below, so four agents have to be playable.
        playable_agents = 4;
    }

    void TearDown() override
    {
        // The pointer goes back before the fixture and its vector are destroyed; otherwise
        // game_commands would be left pointing at freed storage.
        game_commands = saved_commands;
        people_items_hooks = people_items_hooks_default;
        WeaponWorld::TearDown();
    }

    // Makes a person with an Uzi into an agent in the given slot. A test that assigns
    // WeaponsCarried afterwards replaces the whole mask, including whatever the Uzi put there.
    Thing *agent(s32 mx, s32 mz, u8 slot)
    {
        Thing *a = person(mx, mz, WEP_UZI);
        make_agent(a, 0, slot);
        return a;
    }

    // Returns the new item's index, or 0 after recording a failure. EXPECT is used because a fatal
    // ASSERT cannot return from a function that has a result.
    s16 item(s32 mx, s32 mz, u16 kind)
    {
        SimpleThing *p = create_item(mx, AltHeight(0), mz, 1004, kind);
        EXPECT_NE(p, nullptr);
        return p != nullptr ? p->SelfIndex : 0;
    }

    // Runs a person's item state until it ends (at most 100 turns).
    void run_state(Thing *p, s16 state)
    {
        // The bound keeps a state that never ends from hanging the test. Running out of turns is
        // not reported here, so callers check the state or its effects afterwards. Any state other
        // than PICKUP_ITEM is run as a drop.
        for (int t = 0; t < 100 && p->State == state; t++) {
            if (state == PICKUP_ITEM)
                person_pickup(p);
            else
                person_drop_item(p);
        }
    }

    // Builds a WeaponsCarried mask in which kind k has bit k - 1: kinds({1, 2}) is 3 and
    // kinds({6}) is 32. Kinds must lie between 1 and 32, since 0 would shift by a negative amount.
    static u32 kinds(std::initializer_list<u16> ks)
    {
        u32 w = 0;
        for (u16 k : ks)
            w |= 1u << (k - 1);
        return w;
    }
};

TEST_F(PeopleItems, AgentsCarrySixKindsAndFourOfEachFourPack)
{
    struct Case {
        const char *what;
        u32 carried;
        u8 grenades; // the agent's count of kind 6
        u16 kind;
        s32 refused;
    };
    // Kinds 6, 17 and 23 are left out so that the cases can use them as the extra kind.
    const u32 six = kinds({1, 2, 3, 4, 5, 15});
    // The carried sets are chosen around the limit. Kinds 1, 2, 3, 4, 5 and 23 set six bits but
    // fill five places, so kind 17 still fits; with kind 15 added the places are full and it is
    // refused.
    const Case cases[] = {
        {"a seventh kind", six, 0, 17, 1},
        {"a kind it carries", kinds({1, 2}), 0, 2, 1},
        {"a new kind beside five", kinds({1, 2, 3, 4, 5}), 0, 17, 0},
        {"kind 23 takes none of the six places", kinds({1, 2, 3, 4, 23}) | kinds({5}), 0, 17, 0},
        {"a seventh kind beside kind 23", six | kinds({23}), 0, 17, 1},
        {"a first grenade beside five kinds and kind 23", kinds({1, 2, 3, 4, 5, 23}), 0, 6, 0},
        {"a fifth grenade", kinds({6}), 4, 6, 1},
        {"a fourth grenade", kinds({6}), 3, 6, 0},
        {"a first grenade beside six kinds", six, 0, 6, 1},
        {"nothing", six, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty world and cleared players, so neither people nor grenade
        // counts carry over from the case before.
        init_things();
        for (auto &pl : players)
            pl = Player{};
        Thing *a = agent(4000, 4000, 1);
        a->U.UPerson.WeaponsCarried = c.carried;
        players[0].AgentFourPacks[2 * 4 + 1] = c.grenades;
        EXPECT_EQ(do_i_have_weapon(a, c.kind), c.refused);
        const s16 it = item(4000, 4000, c.kind);
        person_init_pickup(a, it);
        // The pickup itself has to agree with do_i_have_weapon: it starts exactly in the cases
        // answered 0, including the item of kind 0 offered to a full agent.
        EXPECT_EQ(a->State == PICKUP_ITEM, c.refused == 0);
    }
}

TEST_F(PeopleItems, AFullAgentPassesTheFetchToTheNearestProtectorWhichReturnsAfterwards)
{
    Thing *boss = agent(4000, 4000, 0);
    // Six places are taken, so kind 17 would be a seventh and the boss cannot fetch it himself.
    boss->U.UPerson.WeaponsCarried = kinds({1, 2, 3, 4, 5, 15});
    Thing *near = agent(4300, 4000, 1);
    Thing *farther = agent(4000, 5500, 2);
    // Stands 100 units from the boss, closer than the chosen helper at 300, to show that being
    // close does not make an agent a helper.
    Thing *busy = agent(4100, 4000, 3); // not protecting
    for (Thing *p : {near, farther})
        make_peep_protect_peep(p, boss);
    const s16 it = item(4500, 4000, 17);
    person_init_get_item(boss, it, 0);
    EXPECT_NE(boss->State, GET_ITEM);
    EXPECT_EQ(near->State, GET_ITEM);
    EXPECT_EQ(near->GotoThingIndex, it);
    // The flag is up for the whole errand and must be down again once the fetcher is back at its
    // protecting, as checked at the end.
    EXPECT_TRUE(near->Flag2 & PF2_PROTECT_HANDOVER);
    EXPECT_TRUE(near->Flag2 & PF2_RUNNING);
    EXPECT_EQ(farther->State, PROTECT_PERSON);
    EXPECT_NE(busy->State, GET_ITEM);
    // A second order for the same item is dropped: it is being fetched.
    person_init_get_item(boss, it, 0);
    EXPECT_EQ(farther->State, PROTECT_PERSON);
    // The fetcher picks it up and protects its owner again.
    person_init_pickup(near, it);
    // The walk is skipped: the pickup is started by hand while the fetcher still stands 200 units
    // from the item.
    ASSERT_EQ(near->State, PICKUP_ITEM);
    run_state(near, PICKUP_ITEM);
    EXPECT_TRUE(near->U.UPerson.WeaponsCarried & kinds({17}));
    EXPECT_EQ(near->State, PROTECT_PERSON);
    // During the fetch this field held the item's index, so the return has to point it at the boss
    // again.
    EXPECT_EQ(near->GotoThingIndex, boss->SelfIndex);
    EXPECT_FALSE(near->Flag2 & PF2_PROTECT_HANDOVER);
    EXPECT_FALSE(near->Flag & PF_SLEEPING);
    EXPECT_EQ(sthings[it].Type, TT_NONE) << "the item is freed";
    EXPECT_TRUE(called("sample 69@" + std::to_string(near->SelfIndex)));
}

// Kind 23, which every person carries, takes none of the six places on any
// of the fetch paths, as it takes none for the walking fetch.
TEST_F(PeopleItems, TheAlwaysHeldKindTakesNoPlaceOnAnyFetchPath)
{
    struct Case {
        const char *what;
        u32 extra;     // kinds beside the five every helper carries
        bool fetched;  // the helper is sent for a sixth kind
    };
    // In both cases the helper has six bits set, so a plain bit count could not tell them apart.
    // Only kind 15 fills the sixth place.
    const Case cases[] = {
        {"five kinds and kind 23", kinds({23}), true},
        {"six kinds", kinds({15}), false},
    };
    const u32 five = kinds({1, 2, 3, 4, 5});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("the running fetch");
            init_things();
            Thing *a = agent(4000, 4000, 0);
            a->U.UPerson.WeaponsCarried = five | c.extra;
            person_init_get_item_fast(a, item(4500, 4000, 17), 0);
            EXPECT_EQ(a->State == GET_ITEM, c.fetched);
        }
        {
            SCOPED_TRACE("the hand-over to a protector");
            init_things();
            Thing *boss = agent(4000, 4000, 0);
            // Seven bits, of which kind 23 does not count: the boss is full in both cases and must
            // pass the order on.
            boss->U.UPerson.WeaponsCarried = kinds({1, 2, 3, 4, 5, 15, 23});
            Thing *near = agent(4300, 4000, 1);
            near->U.UPerson.WeaponsCarried = five | c.extra;
            make_peep_protect_peep(near, boss);
            person_init_get_item(boss, item(4500, 4000, 17), 0);
            EXPECT_EQ(near->State == GET_ITEM, c.fetched);
        }
        {
            SCOPED_TRACE("a persuaded follower sent by the running fetch");
            init_things();
            Thing *a = agent(4000, 4000, 0);
            // The ordering agent has plenty of room here, yet the follower is the one expected to
            // go if it can carry the item.
            a->U.UPerson.WeaponsCarried = kinds({1, 23});
            Thing *f = person(4300, 4000);
            f->U.UPerson.Group = a->U.UPerson.Group;
            // Group and flag together stand in for a real persuasion.
            f->Flag |= PF_PERSUADED;
            f->U.UPerson.WeaponsCarried = five | c.extra;
            // Runs after the follower exists and before the order that has to find him; the other
            // two fetch paths are tested without it.
            build_same_type_headers();
            person_init_get_item_fast(a, item(4500, 4000, 17), 0);
            EXPECT_EQ(f->State == GET_ITEM, c.fetched);
        }
    }
}

// Items the level placed were never counted among those lying about: taking
// one leaves the count at 0, taking a dropped one counts it down.
TEST_F(PeopleItems, PickingUpCountsTheItemsLyingAboutDownToZeroOnly)
{
    for (s16 count : {0, 3}) {
        SCOPED_TRACE(count);
        init_things();
        Thing *p = person(4000, 4000);
        const s16 it = item(4000, 4000, 17);
        // Set after the world and the item are made, so that creating them cannot disturb the
        // starting count.
        ingame.DroppedItemsCount = count;
        person_init_pickup(p, it);
        ASSERT_EQ(p->State, PICKUP_ITEM);
        run_state(p, PICKUP_ITEM);
        EXPECT_TRUE(p->U.UPerson.WeaponsCarried & kinds({17}));
        EXPECT_EQ(sthings[it].Type, TT_NONE);
        EXPECT_EQ(ingame.DroppedItemsCount, count == 0 ? 0 : count - 1);
    }
}

// The pickup ends the script: the person waits as at any script's end, in a
// state whose turn looks for targets again.
TEST_F(PeopleItems, AScriptEndingWithAFetchLeavesThePickupWhenDone)
{
    Thing *p = person(4000, 4000);
    const s16 it = item(4000, 4000, 17);
    // Index 0 cannot be used for the command, because ComCur is 0 once the script has ended.
    const u16 c = 1; // the script's only command
    game_commands[c].Type = TNG_CMD_GET_ITEM;
    game_commands[c].OtherThing = it;
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c;
    p->Flag |= PF_INIT_COMMAND;
    p->State = NONE_STATE;
    TqBool picked = false;
    int turn = 0;
    // PICKUP_ITEM is a passing state, so picked remembers that it was seen. The loop stops on the
    // first turn after it is left; a pickup that never ends stops at 200 turns and fails below
    // with the turn count.
    for (; turn < 200 && !(picked && p->State != PICKUP_ITEM); turn++) {
        process_person(p);
        picked = picked || p->State == PICKUP_ITEM;
    }
    ASSERT_TRUE(picked);
    EXPECT_TRUE(p->U.UPerson.WeaponsCarried & kinds({17}));
    EXPECT_NE(p->State, PICKUP_ITEM) << "after " << turn << " turns";
    // A few more turns let the person settle, since the loop stops as soon as the pickup is left
    // and the end of the script may still have to be handled.
    for (int t = 0; t < 5; t++)
        process_person(p);
    EXPECT_EQ(p->State, WAIT);
    EXPECT_EQ(p->U.UPerson.ComCur, 0);
}

TEST_F(PeopleItems, AWalkerStopsWhenItsItemIsTakenBySomeoneElse)
{
    Thing *p = person(4000, 4000);
    const s16 it = item(4600, 4000, 2);
    ASSERT_EQ(person_init_cmd_get_item(p, it), StCh_ACCEPTED);
    EXPECT_EQ(p->State, GET_ITEM);
    // Raised by hand to show that giving up the walk clears it.
    p->Flag2 |= PF2_PROTECT_OWNER;
    // Changing the type is all it takes to make the item count as taken; the walker finds out on
    // its next turn and stops.
    sthings[it].Type = TT_CARRIED_ITEM;
    person_get_item(p);
    EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_FALSE(p->Flag2 & PF2_PROTECT_OWNER);
}

TEST_F(PeopleItems, APlainDropOfAMineLeavesItDormantAndAPlantingDropPlantsIt)
{
    for (bool planting : {false, true}) {
        SCOPED_TRACE(planting ? "planting" : "plain");
        init_things();
        weapon_calls().clear();
        Thing *p = person(4000, 4000, WEP_PLANTED_A);
        // Read after the person is made, so the difference later counts only what the drop
        // creates.
        const u16 items_before = sthings_used;
        ASSERT_EQ(person_init_drop_item_where_standing(p, WEP_PLANTED_A), StCh_ACCEPTED);
        EXPECT_EQ(p->State, DROP_ITEM);
        // The planting drop is a drop marked after it starts.
        if (planting)
            p->Flag2 |= PF2_NO_PLANT;
        run_state(p, DROP_ITEM);
        EXPECT_EQ(p->State, NONE_STATE);
        EXPECT_FALSE(p->Flag & PF_SLEEPING);
        if (planting) {
            // Despite its name, PF2_NO_PLANT is what selects planting when the drop ends. The hook
            // here only logs the call, so no item appears and the count stays the same.
            EXPECT_TRUE(called("plant_mine@" + std::to_string(p->SelfIndex)));
            EXPECT_FALSE(p->Flag2 & PF2_NO_PLANT);
            EXPECT_EQ(sthings_used, items_before);
            continue;
        }
        ASSERT_EQ(sthings_used, items_before + 1);
        // The head of the used list is the newest item, which holds only because nothing else is
        // created after the drop.
        const SimpleThing &m = sthings[sthings_used_head];
        EXPECT_EQ(m.Type, TT_DROPPED_ITEM);
        EXPECT_EQ(m.U.UEffect.WeaponType, WEP_PLANTED_A);
        EXPECT_EQ(m.Radius, 50);
        // 999 in both timers marks the dormant mine; a planted one gets 140, as the tests of
        // people's orders show.
        EXPECT_EQ(m.Timer1, 999);
        EXPECT_EQ(m.StartTimer1, 999);
        EXPECT_FALSE(p->U.UPerson.WeaponsCarried & kinds({WEP_PLANTED_A})) << "the mine left the person";
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
        EXPECT_TRUE(called("sample 64@" + std::to_string(p->SelfIndex)));
    }
}

TEST_F(PeopleItems, ADropOfAnUnsupportedValueIsLoggedAndChangesNothing)
{
    Thing *p = person(4000, 4000, WEP_UZI);
    // An existing simple thing, but neither a weapon kind nor an item, so being a real thing is
    // not enough to be dropped.
    const s16 lamp = make_sthing(TT_STATIC, 0, 4000, 4000);
    for (s16 value : {(s16)32, (s16)500, lamp}) {
        SCOPED_TRACE(value);
        const Thing before = *p;
        EXPECT_EQ(person_init_drop_item_where_standing(p, value), StCh_UNATTAIN);
        // Comparing the whole struct catches a change to any field, where checks of the state
        // alone would miss a flag or a timer.
        EXPECT_EQ(std::memcmp(&before, p, sizeof(Thing)), 0);
        EXPECT_NE(log_text().find("Drop called for unsupported item " + std::to_string(value) + "\n"),
            std::string::npos);
    }
}

TEST_F(PeopleItems, ASpecialItemGoesBackOnTheGroundWhereItsCarrierStands)
{
    Thing *p = person(4000, 4000);
    const s16 it = item(3000, 3000, 0);
    sthings[it].Type = TT_CARRIED_ITEM;
    // A carried item is not in the map's chains. It is taken out by hand here, so finding it on
    // the carrier's tile later proves that the drop linked it in again.
    delete_snode(&sthings[it]);
    sthings[it].U.UEffect.Carrier = p->SelfIndex;
    p->U.UPerson.OnFace = 0;
    person_init_drop_special(p, it);
    ASSERT_EQ(p->State, DROP_ITEM);
    run_state(p, DROP_ITEM);
    EXPECT_EQ(sthings[it].Type, TT_DROPPED_ITEM);
    EXPECT_EQ(sthings[it].X, p->X);
    EXPECT_EQ(sthings[it].Z, p->Z);
    // Positions keep 8 fraction bits and a tile is 256 units wide, so a shift by 16 gives the
    // tile: 4000 units lie in tile 15.
    EXPECT_EQ(get_mapwho_thing_index((s16)(p->X >> 16), (s16)(p->Z >> 16)), it);
    // Someone not carrying it is refused.
    Thing *q = person(4100, 4000);
    person_init_drop_special(q, it);
    EXPECT_EQ(q->State, NONE_STATE);
}

// A drop of a special item that another order cut short leaves no mark on
// the person's next drop: a weapon dropped then lands on the ground.
TEST_F(PeopleItems, AWeaponDropAfterAnInterruptedSpecialDropDropsTheWeapon)
{
    Thing *p = person(4000, 4000, WEP_UZI);
    const s16 it = item(3000, 3000, 0);
    sthings[it].Type = TT_CARRIED_ITEM;
    delete_snode(&sthings[it]);
    sthings[it].U.UEffect.Carrier = p->SelfIndex;
    person_init_drop_special(p, it);
    ASSERT_EQ(p->State, DROP_ITEM);
    // Overwriting the state means the special drop never reaches its end, so anything it noted
    // about the item is still there when the next drop starts.
    p->State = WAIT;  // another order replaces the drop
    const u16 items_before = sthings_used;
    ASSERT_EQ(person_init_drop_item_where_standing(p, WEP_UZI), StCh_ACCEPTED);
    run_state(p, DROP_ITEM);
    ASSERT_EQ(sthings_used, items_before + 1);
    // If the second drop still followed the first one's note, the special item would land here and
    // the Uzi would stay with the person.
    EXPECT_EQ(sthings[sthings_used_head].U.UEffect.WeaponType, WEP_UZI);
    EXPECT_FALSE(p->U.UPerson.WeaponsCarried & kinds({WEP_UZI}));
    EXPECT_EQ(sthings[it].Type, TT_CARRIED_ITEM) << "the special item stays carried";
}

} // namespace
