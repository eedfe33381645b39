// Per-turn thing processing: checksum, gating, deferral, off-map count-down,
// same-type lists, network clean-ups, random drops and the small handlers.
#include "thing_world_fixture.h"
#include "enginlght.h"

#include <set>
#include <string>
#include <vector>

#include "menus.h"
#include "sound.h"
#include "people.h"
#include "weapon.h"

namespace {

// Runs turns over small hand-made worlds and checks what each turn leaves behind: the checksum,
// the same-type lists, timers, lights, dropped weapons and explosions. Some tests go through
// checked_world_turn and others call one handler directly. The turn call does not advance
// gameturn, so tests set or step it themselves where the work depends on the turn number. Things
// and simple things live in shared pools chained by index, with 0 ending a chain. Tests that run
// several cases reset the pools, hooks or weapon definitions they changed.
class ThingTurns : public ThingWorld {
protected:
    // The temporary lights are made around the camera: put it at the origin,
    // with no light of a turn left by an earlier test.
    void SetUp() override
    {
        ThingWorld::SetUp();
        engn_xc = engn_zc = 0;
        // Lights are queued from slot 1, so a counter of 1 means an empty queue.
        next_unkn_full_light = 1;
    }
    void turn()
    {
        checked_world_turn();
        gameturn++;
    }
};

// A thing adds its index, fine X, height, type and state to the sum; a simple thing adds the same
// without its index. The building gives 2 + (2000 << 8) - 50 + 9 - 2 = 511959.
TEST_F(ThingTurns, ChecksumOfASmallWorld)
{
    s16 a = make_thing(TT_PERSON, 1, 1000, 50);
    set_thing_fine_y(&things[a], FineHeight(100));
    things[a].State = 3;
    things[a].U.UPerson.SpecialTimer = 100; // a wanderer standing still
    s16 b = make_thing(TT_BUILDING, 1, 2000, 60);
    set_building_fine8_y(&things[b], Fine8Height(-50));
    things[b].State = -2;
    s16 s = make_sthing(TT_STATIC, 0, 300, 70);
    set_thing_fine_y(&sthings[s], FineHeight(7));
    // The indexes are part of the expected sum, so they must be fixed before it means anything.
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    // A leftover value shows that the turn starts its sum afresh instead of adding to the old one.
    ingame.TurnChecksum = 12345;
    gameturn = 1;
    checked_world_turn();
    // (1 + 256000 + 100 + 3 + 3) + (2 + 512000 - 50 + 9 - 2) + (76800 + 7 + 5 + 0)
    EXPECT_EQ(ingame.TurnChecksum, 844878u);

    // Z does not count; a thing skipped while off the map still does.
    things[a].Z += 12345;
    things[b].Flag2 |= TgF2_Unkn0002;
    things[b].U.UPerson.AwayTimer = 100;
    checked_world_turn();
    EXPECT_EQ(ingame.TurnChecksum, 844878u);
}

// With commands off, a turn still rebuilds the same-type lists, zeroes the checksum and empties
// the light queue, but it does not process the things.
TEST_F(ThingTurns, WithoutScriptedCommandsOnlyTheHousekeepingRuns)
{
    s16 p = make_thing(TT_PERSON, 1, 10, 10);
    s16 light = make_sthing(TT_TEMP_LIGHT, 0, 10, 10);
    // The timer serves as a probe: processing the light takes one off it, so an unchanged 5 means
    // it was skipped.
    sthings[light].Timer1 = 5;
    ingame.Flags |= GamF_AdvLights;
    apply_full_light(1, EighthHeight(2), 3, 4, 0);
    EXPECT_EQ(next_unkn_full_light, 2);
    execute_commands = 0;
    ingame.TurnChecksum = 99;
    checked_world_turn();
    EXPECT_EQ(same_type_head[STH_PEOPLE], p);
    EXPECT_EQ(ingame.TurnChecksum, 0u);
    EXPECT_EQ(next_unkn_full_light, 1);
    EXPECT_EQ(sthings[light].Timer1, 5);

    execute_commands = 1;
    ingame.Flags = 0;  // without bit 0x80 nothing is processed either
    checked_world_turn();
    EXPECT_EQ(sthings[light].Timer1, 5);
    // This flag alone is enough for things to be processed again, and the probe drops from 5 to 4.
    ingame.Flags = GamF_ExplodeFaces;
    checked_world_turn();
    EXPECT_EQ(sthings[light].Timer1, 4);
}

// In slow mode the 32 turns process things on two of them, one in each sixteen. A network game or
// a recording ignores the mode and processes all 32.
TEST_F(ThingTurns, SlowModeProcessesEverySixteenthTurnInSinglePlayOnly)
{
    struct Case {
        u8 network;
        u8 recording;
        int processed;
    } cases[] = {{0, 0, 2}, {1, 0, 32}, {0, 1, 32}};
    for (const Case &c : cases) {
        init_things();
        // The map cells hold thing indexes, so they are cleared together with the pools; otherwise
        // a cell could still name a thing of the previous case.
        clear_mapwho_on_whole_map();
        // A timer of 1000 outlasts the 32 turns, so the amount taken off it is the number of turns
        // processed.
        s16 light = create_temp_light(10 << 8, FineHeight(0), 10 << 8, 0, 0, 1000);
        ingame.Flags = GamF_ExplodeFaces | GamF_Unkn0004;
        in_network_game = c.network;
        pktrec_mode = c.recording;
        for (gameturn = 0; gameturn < 32; gameturn++)
            checked_world_turn();
        EXPECT_EQ(1000 - sthings[light].Timer1, c.processed) << (int)c.network << (int)c.recording;
    }
}

// The strikes before and after the survivor both end in this turn, as does the first light. The
// walk must still reach the remaining ones after the current entry has been freed.
TEST_F(ThingTurns, ThingsThatFreeThemselvesDoNotBreakTheWalk)
{
    s16 s1 = make_thing(TT_AIR_STRIKE, 0, 100, 100);
    s16 s2 = make_thing(TT_AIR_STRIKE, 0, 100, 100);
    s16 s3 = make_thing(TT_AIR_STRIKE, 0, 100, 100);
    for (s16 s : {s1, s2, s3})
        delete_node(&things[s]);  // an air strike stands on no cell, as its launch makes it
    things[s1].Timer1 = 0;
    things[s2].Timer1 = 500;
    things[s3].Timer1 = 0;
    s16 light = create_temp_light(10 << 8, FineHeight(0), 10 << 8, 0, 0, 0);
    ASSERT_NE(light, 0);
    s16 light2 = create_temp_light(10 << 8, FineHeight(0), 10 << 8, 0, 0, 10);
    ingame.Flags |= GamF_AdvLights;
    gameturn = 1;
    checked_world_turn();
    // Only the strike with time left remains, and its timer fell by exactly one, so it was neither
    // skipped nor visited twice.
    EXPECT_EQ(things_used, 1);
    EXPECT_EQ(things_used_head, s2);
    EXPECT_EQ(things[s2].Timer1, 499);
    EXPECT_EQ(sthings_used, 1);
    EXPECT_EQ(sthings[light2].Timer1, 9);
    EXPECT_EQ(next_unkn_full_light, 2);  // the living light queued itself
}

// The check after a turn names a slot its own turn freed while it still
// stood on its cell: a strike placed on a cell by hand, which its turn frees
// without leaving the cell as a strike never on one does.
TEST_F(ThingTurns, TheCheckAfterATurnNamesASlotFreedOnItsCell)
{
    // A cell is 256 map units wide, so 4 * 256 + 9 = 1033 falls in cell 4 on both axes, the (4,4)
    // named by the expected message.
    const s16 strike = make_thing(TT_AIR_STRIKE, 0, 4 * 256 + 9, 4 * 256 + 9);
    things[strike].Timer1 = 0;
    // The turn number is part of the expected message.
    gameturn = 6;
    checked_world_turn();
    EXPECT_EQ(world_check_first_fault(), "after turn 6: cell (4,4): thing slot 1 after 0 is free");
    EXPECT_EQ(world_check_turns_checked(), 1u);
    // The fault was caused on purpose, so its record is cleared before the fixture finishes.
    world_check_reset();
}

TEST_F(ThingTurns, DeferredThingWaitsForItsQuarterTurn)
{
    for (int i = 1; i < 5; i++)
        make_thing(TT_BUILDING, 1, 10, 10);
    s16 t = make_thing(TT_AIR_STRIKE, 0, 10, 10);
    // The index decides which turn the deferred thing starts on. For index 5 that is turn 3, where
    // 3 + 5 = 8 is the first sum divisible by 4.
    ASSERT_EQ(t, 5);
    things[t].Timer1 = 1000;
    things[t].Flag2 |= TgF2_Unkn2000000;
    std::vector<u32> processed;
    for (gameturn = 0; gameturn < 9; gameturn++) {
        // A timer that changed marks a turn in which the thing was processed.
        s16 before = things[t].Timer1;
        checked_world_turn();
        if (things[t].Timer1 != before)
            processed.push_back(gameturn);
    }
    // After the first processed turn the deferral bit is gone, so the thing runs on every later
    // turn instead of one in four.
    EXPECT_EQ(processed, std::vector<u32>({3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(things[t].Flag2 & TgF2_Unkn2000000, 0u);
}

TEST_F(ThingTurns, OffMapThingReturnsAfterItsCountDown)
{
    s16 t = make_thing(TT_PERSON, 1, 500, 500);
    delete_node(&things[t]);
    things[t].Flag2 |= TgF2_Unkn0002;
    // A timer of 2 lasts through the multiples of 4 at turns 0 and 4, and the return comes at turn
    // 8.
    things[t].U.UPerson.AwayTimer = 2;
    s16 rider = make_thing(TT_PERSON, 1, 500, 500);
    delete_node(&things[rider]);
    // Someone riding in a vehicle must not be put back on a map cell, even when the count-down has
    // run out.
    things[rider].Flag |= TngF_InVehicle;
    things[rider].Flag2 |= TgF2_Unkn0002;
    things[rider].U.UPerson.AwayTimer = 0;
    for (gameturn = 0; gameturn < 8; gameturn++) {
        checked_world_turn();
        EXPECT_FALSE(on_mapwho(&things[t])) << gameturn;
    }
    checked_world_turn();  // turn 8, the third multiple of 4
    EXPECT_TRUE(on_mapwho(&things[t]));
    EXPECT_EQ(things[t].Flag2 & TgF2_Unkn0002, 0u);
    // One inside a vehicle has its bit cleared but stays off the map.
    EXPECT_EQ(things[rider].Flag2 & TgF2_Unkn0002, 0u);
    EXPECT_FALSE(on_mapwho(&things[rider]));
}

// The lists are rebuilt from the things in use, and subtypes may send a thing to a list of its
// own: vehicle 54 goes to the ships and building 32 to the guns. People of both types share one
// list and are also chained by group.
TEST_F(ThingTurns, SameTypeLists)
{
    s16 p1 = make_thing(TT_PERSON, 1, 10, 10);
    things[p1].U.UPerson.Group = 3;
    s16 v = make_thing(TT_VEHICLE, 40, 10, 10);
    s16 ship = make_thing(TT_VEHICLE, 54, 10, 10);
    s16 bld = make_thing(TT_BUILDING, 1, 10, 10);
    s16 gun = make_thing(TT_BUILDING, 32, 10, 10);
    s16 mine = make_thing(TT_MINE, 48, 10, 10);
    make_thing(TT_MINE, 12, 10, 10);
    s16 p2 = make_thing(TT_UNKN4, 1, 10, 10);
    // 35 modulo 32 is 3, which puts this person in the same group chain as p1.
    things[p2].U.UPerson.Group = 35;  // group taken modulo 32
    s16 hidden = make_thing(TT_PERSON, 1, 10, 10);
    things[hidden].U.UPerson.Group = 3;
    // This bit keeps a person out of both the people list and the group chain, though its type and
    // group would fit.
    things[hidden].Flag2 |= TgF2_Unkn400000;
    build_same_type_headers();

    EXPECT_EQ(same_type_head[STH_PEOPLE], p1);
    EXPECT_EQ(things[p1].SameTypeNext, p2);
    EXPECT_EQ(things[p2].SameTypeNext, 0);
    EXPECT_EQ(same_type_head[STH_GROUPS_FIRST + 3], p1);
    EXPECT_EQ(things[p1].SameGroupNext, p2);
    EXPECT_EQ(same_type_head[STH_VEHICLES], v);
    EXPECT_EQ(things[v].SameTypeNext, 0);
    EXPECT_EQ(same_type_head[STH_SHIPS], ship);
    EXPECT_EQ(same_type_head[STH_BUILDINGS], bld);
    EXPECT_EQ(same_type_head[STH_MGUNS], gun);
    EXPECT_EQ(same_type_head[STH_MINES], mine);
    // The mine of subtype 12 is not chained; the list takes subtype 48.
    EXPECT_EQ(things[mine].SameTypeNext, 0);

    // A subtype of -1 asks for the general list of a type. Mines have none, so they answer 0
    // unless 48 is given, and a type without lists also answers 0.
    struct Case {
        s16 type, subtype, head;
    } cases[] = {{TT_VEHICLE, -1, v}, {TT_VEHICLE, 54, ship}, {TT_BUILDING, -1, bld}, {TT_BUILDING, 32, gun},
        {TT_MINE, -1, 0}, {TT_MINE, 48, mine}, {TT_UNKN4, 0, p1}, {TT_ROCKET, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(get_thing_same_type_head(c.type, c.subtype), c.head) << c.type << "," << c.subtype;
}

// The first argument is the tech level; a second argument of 0 adds a new item, while 1 tries to
// upgrade one already lying there.
TEST_F(ThingTurns, RandomWeaponDropsFollowTheTechLevel)
{
    std::multiset<u16> kinds;
    for (int n = 0; n < 200; n++) {
        u16 before = sthings_used;
        process_things_unkn_sub2(1, 0);
        ASSERT_EQ(sthings_used, before + 1);
        // The new item is put at the head of the list, so the head is the one just dropped.
        kinds.insert(sthings[sthings_used_head].U.UEffect.WeaponType);
    }
    EXPECT_EQ(kinds.count(2) + kinds.count(18), 200u);
    EXPECT_GT(kinds.count(2), 0u);
    EXPECT_GT(kinds.count(18), 0u);
    EXPECT_EQ(ingame.DroppedItemsCount, 200);

    // Starts from an empty pool, so the walk below sees only items drawn at level 8.
    init_things();
    for (int n = 0; n < 600; n++)
        process_things_unkn_sub2(8, 0);
    std::set<u16> allowed = {2, 18, 27, 7, 11, 10, 4, 3, 8, 13, 12, 26, 15, 5, 6, 22, 28, 21, 25, 16, 29, 17};
    for (s16 i = sthings_used_head; i != 0; i = sthings[i].ListNext) {
        u16 k = sthings[i].U.UEffect.WeaponType;
        EXPECT_TRUE(allowed.count(k)) << k;
        // Dropped kinds 12 and 13 lie as dormant mines, with their own timer and radius.
        if (k == 12 || k == 13) {
            EXPECT_EQ(sthings[i].Timer1, 999);
            EXPECT_EQ(sthings[i].Radius, 50);
        }
    }

    u16 used = sthings_used;
    // Levels run from 1 to 8, and one outside that range drops nothing.
    process_things_unkn_sub2(9, 0);
    process_things_unkn_sub2(0, 0);
    EXPECT_EQ(sthings_used, used);
}

TEST_F(ThingTurns, EachTechLevelDropsExactlyItsLeadingKinds)
{
    // Kinds in table order; each level allows the rows whose weights add up
    // to its total (4, 17, 30, 51, 87, 129, 150, 158).
    const u16 order[] = {2, 18, 27, 7, 11, 10, 4, 3, 8, 13, 12, 26, 15, 5, 6, 22, 28, 21, 25, 16, 29, 17};
    const struct {
        s32 level;
        // The number of leading entries of the order list that a level may draw: level 2 allows
        // the first five, kinds 2, 18, 27, 7 and 11.
        size_t rows;
    } cases[] = {{1, 2}, {2, 5}, {3, 8}, {4, 11}, {5, 14}, {6, 18}, {7, 21}, {8, 22}};
    for (const auto &c : cases) {
        init_things();
        std::set<u16> drawn;
        // The sets must match exactly, so the rarest allowed kind has to turn up too. The last row
        // at level 8 weighs 158 - 150 = 8, about 61 of 1200 draws.
        for (int n = 0; n < 1200; n++) {
            process_things_unkn_sub2(c.level, 0);
            drawn.insert(sthings[sthings_used_head].U.UEffect.WeaponType);
        }
        std::set<u16> expected(order, order + c.rows);
        EXPECT_EQ(drawn, expected) << "tech level " << c.level;
    }
}

// The search for a landing place is bounded, so a map with no free cell ends in a log line and no
// item instead of an endless loop.
TEST_F(ThingTurns, RandomWeaponDropGivesUpWhenNoPlaceIsNice)
{
    // Every cell holds a collision column: no landing place anywhere.
    for (auto &el : map) {
        el.Flags2 |= MEF2_SlopeBlocksWalk;
        el.ColumnHead = 1;
    }
    process_things_unkn_sub2(3, 0);
    EXPECT_EQ(sthings_used, 0);
    EXPECT_NE(log_text().find("KRVN: process_things_unkn_sub2: No place to drop a weapon found after 1000 tries"),
        std::string::npos);
}

// Reads a weapons text through the game's reader of "weapons.ini".
void read_weapons_text(const std::string &text)
{
    read_weapons_conf_text("conf/weapons.ini", text.data(), (s32)text.size());
}

// Lays 20 dropped items of a kind and runs upgrading drops of a tech level
// (level 1 draws kinds 2 and 18) until one changes, at most 200; gives the
// kinds the items hold then.
std::vector<u16> drop_over_items(u16 wtype, s32 level = 1)
{
    // Clears the items of an earlier call, which would otherwise be counted among the 20.
    init_things();
    for (int n = 0; n < 20; n++)
        create_item(100 + n, AltHeight(0), 100, 0, wtype);
    std::vector<u16> kinds;
    for (int call = 0; call < 200; call++) {
        // Whether a call changes anything depends on the kind drawn, so it is repeated until an
        // item differs or the calls run out.
        process_things_unkn_sub2(level, 1);
        kinds.clear();
        bool changed = false;
        for (s16 i = sthings_used_head; i != 0; i = sthings[i].ListNext) {
            kinds.push_back(sthings[i].U.UEffect.WeaponType);
            changed = changed || sthings[i].U.UEffect.WeaponType != wtype;
        }
        // Stopping at the first change means the caller sees the effect of a single upgrade.
        if (changed)
            break;
    }
    return kinds;
}

TEST_F(ThingTurns, RandomWeaponUpgradeChangesOneItem)
{
    // The SMG (kind 1) costs more than the minigun (kind 2) and less than
    // kind 18: only a drawn 18 outranks the items.
    read_weapons_text("[common]\nWeaponsCount = 3\n[weapon1]\nCost = 1000\n[weapon2]\nCost = 500\n");
    init_things();
    for (int n = 0; n < 20; n++)
        create_item(100 + n, AltHeight(0), 100, 0, 1);
    int upgraded = 0;
    // The drawn kind is random, so calls are repeated until an upgrade appears; 18 is the one
    // acceptable result.
    for (int call = 0; call < 200 && upgraded == 0; call++) {
        process_things_unkn_sub2(1, 1);
        for (s16 i = sthings_used_head; i != 0; i = sthings[i].ListNext) {
            const u16 wtype = sthings[i].U.UEffect.WeaponType;
            EXPECT_NE(wtype, 2) << "a minigun ranks below the SMG now";
            if (wtype == 18) {
                upgraded++;
                // The picture must follow the new kind along with the weapon number.
                EXPECT_EQ(sthings[i].StartFrame, 1003);
            }
        }
    }
    EXPECT_EQ(upgraded, 1);

    // Read again with the SMG dearest of all: the ranks follow the new costs.
    read_weapons_text("[common]\nWeaponsCount = 2\n[weapon1]\nCost = 3000000\n");
    // Nothing outranks the SMG now, so all 200 calls must leave the items as they were.
    for (u16 wtype : drop_over_items(1))
        EXPECT_EQ(wtype, 1);
    // Weapon definitions are shared by all tests, so the changed costs are put back.
    reset_weapon_defs();
}

// An upgraded item is an item of its new kind to everything that reads it:
// one that was a mine stops being one, one that becomes a mine lies dormant
// as a dropped mine does, and neither goes off in the turns that follow.
TEST_F(ThingTurns, RandomWeaponUpgradeMakesAnItemOfTheNewKind)
{
    const struct {
        const char *costs;
        u16 item;
        // Level 4 is the lowest that can draw kinds 13 and 12, which are the tenth and eleventh
        // rows of the drop order. Level 1 draws just 2 and 18.
        s32 level;
        std::set<u16> becomes;
    } cases[] = {
        // Mines cheapest: a drawn minigun or kind 18 outranks them.
        {"[weapon2]\nCost = 500000\n[weapon18]\nCost = 500000\n[weapon12]\nCost = 100\n[weapon13]\nCost = 100\n", 12, 1,
            {2, 18}},
        {"[weapon2]\nCost = 500000\n[weapon18]\nCost = 500000\n[weapon12]\nCost = 100\n[weapon13]\nCost = 100\n", 13, 1,
            {2, 18}},
        // Mines dearest of all: only a drawn mine outranks the SMG.
        {"[weapon1]\nCost = 3000000\n[weapon12]\nCost = 5000000\n[weapon13]\nCost = 5000000\n", 1, 4, {12, 13}},
    };
    for (const auto &c : cases) {
        read_weapons_text(std::string("[common]\nWeaponsCount = 26\n") + c.costs);
        drop_over_items(c.item, c.level);
        SimpleThing *p_up = nullptr;
        // At most one of the 20 items differs from the laid kind, and that is the upgraded one.
        for (s16 i = sthings_used_head; i != 0; i = sthings[i].ListNext)
            if (sthings[i].U.UEffect.WeaponType != c.item)
                p_up = &sthings[i];
        ASSERT_NE(p_up, nullptr) << "kind " << c.item;
        const u16 now = p_up->U.UEffect.WeaponType;
        EXPECT_EQ(c.becomes.count(now), 1u) << "kind " << c.item << " became " << now;
        EXPECT_EQ(p_up->SubType, now) << "kind " << c.item;
        // Mines must end with radius 50 and timer 999, other items with 30 and 5. Values left from
        // the old kind would fail in either direction.
        const TqBool mine = now == 12 || now == 13;
        EXPECT_EQ(p_up->Radius, mine ? 50 : 30) << "kind " << c.item;
        EXPECT_EQ(p_up->Timer1, mine ? 999 : 5) << "kind " << c.item;
        // An item that went off would free itself or add effects, so an unchanged count and type
        // show that it stayed quiet for the 40 turns.
        const u16 used = sthings_used;
        for (int turn = 0; turn < 40; turn++)
            process_sthing(p_up, p_up->SelfIndex);
        EXPECT_EQ(sthings_used, used) << "kind " << c.item << " went off as " << now;
        EXPECT_EQ(p_up->Type, TT_DROPPED_ITEM) << "kind " << c.item;
    }
    reset_weapon_defs();
}

// An item is replaced when the drawn kind ranks above it. Kind 14 ranks below the drawn ones
// despite its cost of 400, while kind 20 is left alone despite its negative cost.
TEST_F(ThingTurns, RandomWeaponUpgradeFollowsTheCostOrder)
{
    // The sample installation's costs: SMG 40, kind 18 100, minigun 120,
    // kind 14 (no weapon on sale) 400, kind 25 1300 and kind 20 -1 (never
    // sold).
    read_weapons_text("[common]\nWeaponsCount = 26\n[weapon1]\nCost = 4000\n[weapon2]\nCost = 12000\n"
                      "[weapon14]\nCost = 40000\n[weapon18]\nCost = 10000\n[weapon20]\nCost = -100\n"
                      "[weapon25]\nCost = 130000\n");
    const struct {
        u16 item;
        // Level 1 draws 2 and 18. Over an SMG at 40 both win; over kind 18 at 100 only the minigun
        // at 120 does; over the minigun neither does.
        std::set<u16> after; // the kinds an upgrade may leave
    } cases[] = {
        {1, {1, 2, 18}},
        {18, {18, 2}},
        {14, {14, 2, 18}},
        {2, {2}},
        {20, {20}},
        {25, {25}},
    };
    for (const auto &c : cases) {
        const std::vector<u16> kinds = drop_over_items(c.item);
        ASSERT_EQ(kinds.size(), 20u) << "kind " << c.item;
        int changed = 0;
        for (u16 wtype : kinds) {
            EXPECT_EQ(c.after.count(wtype), 1u) << "kind " << c.item << " became " << wtype;
            changed += wtype != c.item;
        }
        // A set with more than one kind means an upgrade is possible, and then exactly one of the
        // 20 items changes. A set holding just the item's own kind means none may.
        EXPECT_EQ(changed, c.after.size() > 1 ? 1 : 0) << "kind " << c.item;
    }
    reset_weapon_defs();
}

// Old dropped items are detonated in network games, and how many must be the same for all peers
// without touching the shared random generator. The whole setup is run twice and must remove the
// same number.
TEST_F(ThingTurns, NetworkDetonationCountComesFromItsOwnGenerator)
{
    auto run = []() {
        // Both runs must start from the same pools, cells and item count, or their results could
        // not be compared.
        init_things();
        clear_mapwho_on_whole_map();
        ingame.DroppedItemsCount = 0;
        for (int n = 0; n < 160; n++) {
            SimpleThing *p = create_item(100 + n, AltHeight(0), 100, 0, 5);
            p->U.UEffect.Age = 1000;
        }
        in_network_game = 1;
        gameturn = 1;
        u32 seed = lqSeed;
        checked_world_turn();
        EXPECT_EQ(lqSeed, seed);  // the game's generator is left alone
        // The count of dropped items must fall along with the items that go off.
        EXPECT_EQ(ingame.DroppedItemsCount, (s16)sthings_used);
        return 160 - (int)sthings_used;
    };
    int first = run();
    // The run returns how many of the 160 items are gone; that number must lie between 2 and 33.
    EXPECT_GE(first, 2);
    EXPECT_LE(first, 33);
    EXPECT_EQ(run(), first);  // every peer that starts the level alike agrees
}

// The world holds 40 plain bodies and one player's agent, all dead. The agent must survive the
// clean-up and stay on its cell.
TEST_F(ThingTurns, DeadBodiesAreClearedInCrowdedNetworkGames)
{
    in_network_game = 1;
    for (int n = 0; n < 40; n++) {
        s16 p = make_thing(TT_PERSON, 3, 100, 100);
        things[p].State = 13;
        things[p].Flag |= TngF_Destroyed;
    }
    s16 agent = make_thing(TT_PERSON, 1, 100, 100);
    things[agent].State = 13;
    things[agent].Flag |= TngF_Destroyed | TngF_PlayerAgent;
    process_things_bang(16);
    // The argument 16 bounds the number removed, so between 25 and 40 of the 41 things may remain.
    EXPECT_GE(things_used, 41 - 16);
    EXPECT_LT(things_used, 41);
    EXPECT_EQ(things[agent].Type, TT_PERSON);
    EXPECT_TRUE(on_mapwho(&things[agent]));
}

// A grenade needs two calls: the first lands it and zeroes its timer, the second frees it and
// makes the effect its subtype calls for.
TEST_F(ThingTurns, GrenadesLandThenGoOff)
{
    struct Case {
        u8 subtype;
        // TT_NONE means that this subtype leaves no simple thing behind.
        u8 made;
    } cases[] = {{7, TT_NONE}, {3, TT_NUCLEAR_BOMB}, {4, TT_CANISTER}};
    for (const Case &c : cases) {
        init_things();
        s16 g = make_thing(TT_GRENADE, c.subtype, 1000, 1000, 0);
        set_thing_fine_y(&things[g], FineHeight(300));
        things[g].VX = 1;
        // Falling 400 from a height of 300 takes it below 0, so the first call already lands it.
        things[g].VY = -400;
        things[g].Timer1 = 50;
        things[g].Owner = 77;
        process_grenade(&things[g]);  // lands
        EXPECT_EQ(things[g].Timer1, 0);
        // A velocity of 1 moves the grenade one whole map unit, which is 256 in fine coordinates.
        EXPECT_EQ(things[g].X, (1000 << 8) + 256);
        EXPECT_EQ(things_used, 1);
        process_grenade(&things[g]);  // goes off
        EXPECT_EQ(things_used, 0);
        EXPECT_FALSE(on_mapwho(&things[g]));
        if (c.made == TT_NONE) {
            EXPECT_EQ(sthings_used, 0);
        } else {
            ASSERT_EQ(sthings_used, 1);
            const SimpleThing *p = &sthings[sthings_used_head];
            EXPECT_EQ(p->Type, c.made);
            EXPECT_EQ(p->U.UEffect.Owner, 77);
            // The effect appears where the grenade landed, at 1001, not where it was thrown from,
            // and keeps the thrower as owner.
            EXPECT_EQ(p->X, 1001 << 8);
            if (c.made == TT_CANISTER) {
                EXPECT_EQ(p->SubType, c.subtype);
            }
        }
    }
}

TEST_F(ThingTurns, HitReactions)
{
    s16 m = make_thing(TT_MINE, 48, 10, 10);
    things[m].Health = 100;
    EXPECT_EQ(mine_hit_by_bullet(&things[m], 30), 0);
    EXPECT_EQ(things[m].Health, 70);
    // The answer is the health taken by the fatal hit: 80 points of damage against 70 left gives
    // 70. A hit that leaves the mine alive answers 0, as does one on a destroyed mine.
    EXPECT_EQ(mine_hit_by_bullet(&things[m], 80), 70);
    EXPECT_EQ(things[m].State, 13);
    EXPECT_TRUE(things[m].Flag & TngF_Destroyed);
    EXPECT_EQ(things[m].StartFrame, 1069);
    EXPECT_EQ(things[m].Frame, 11069);
    EXPECT_EQ(mine_hit_by_bullet(&things[m], 80), 0);

    s16 st = add_static(20, FineHeight(0), 20, 30, 0);
    sthings[st].U.UEffect.StaticHealth = 10;
    // The static answers 100 for both hits. The first leaves 5 of its 10 health and its state
    // alone; the second uses up the rest and sets it burning.
    EXPECT_EQ(static_hit_by_bullet(&sthings[st], 5), 100);
    EXPECT_EQ(sthings[st].State, 0);
    EXPECT_EQ(static_hit_by_bullet(&sthings[st], 5), 100);
    EXPECT_EQ(sthings[st].State, 36);  // burning
    // Two steps of burning are left: after the first it still burns, after the second it is burnt
    // out.
    sthings[st].Timer1 = 2;
    sthings[st].Frame = 1;
    process_static(&sthings[st]);
    EXPECT_EQ(sthings[st].State, 36);
    process_static(&sthings[st]);
    EXPECT_EQ(sthings[st].State, 13);
    EXPECT_EQ(sthings[st].Frame, 10029);
}

TEST_F(ThingTurns, EffectsThatEndByThemselves)
{
    s16 bang = make_sthing(TT_BANG, 0, 50, 50);
    // With empty chains the explosion and the fire have nothing left to play, so the first turn
    // frees both.
    sthings[bang].U.UEffect.ShrapnelHead = 0;
    sthings[bang].U.UEffect.PhwoarHead = 0;
    s16 fire = make_sthing(TT_FIRE, 0, 50, 50);
    sthings[fire].U.UEffect.FlameHead = 0;
    SimpleThing *sfx = create_sound_effect(50, AltHeight(0), 50, 46, 127, 1);
    ASSERT_NE(sfx, nullptr);
    sfx->State = 1;
    ingame.CollapsingBuilding = 5;
    dont_bother_with_explode_faces = 0;
    gameturn = 1;
    checked_world_turn();
    EXPECT_TRUE(chain(0, 0).empty());
    EXPECT_EQ(sthings_used, 1);
    // The sound is held in state 1 while dont_bother_with_explode_faces is 0, and starts its
    // 100-turn timer once that is set.
    EXPECT_EQ(sfx->State, 1);  // waits for the explosion faces
    dont_bother_with_explode_faces = 1;
    checked_world_turn();
    EXPECT_EQ(sfx->State, 2);
    EXPECT_EQ(sfx->Timer1, 100);
    // The loop runs 101 turns, one more than the timer holds, so the effect reaches zero and is
    // also freed.
    for (int n = 0; n <= 100; n++)
        checked_world_turn();
    EXPECT_EQ(sthings_used, 0);
    EXPECT_EQ(ingame.CollapsingBuilding, 0);
}

TEST_F(ThingTurns, AirStrikeDropsTenBombsThenEnds)
{
    s16 strike = make_thing(TT_AIR_STRIKE, 0, 16000, 16000);
    delete_node(&things[strike]);  // a strike is not on the map lists
    things[strike].Timer1 = 400;
    things[strike].Owner = 9;
    int calls = 0;
    // The limit on calls keeps a strike that failed to end from hanging the test.
    while (things_used > 0 && calls < 1000) {
        process_air_strike(&things[strike]);
        calls++;
    }
    // A timer of 400 takes 400 calls to run down, and one more frees the strike.
    EXPECT_EQ(calls, 401);
    int bombs = 0;
    for (s16 i = sthings_used_head; i != 0; i = sthings[i].ListNext) {
        const SimpleThing *p = &sthings[i];
        ASSERT_EQ(p->Type, TT_NUCLEAR_BOMB);
        EXPECT_EQ(p->Timer1, 14);
        EXPECT_EQ(p->U.UEffect.Owner, 9);
        EXPECT_EQ(p->Radius, 0);
        EXPECT_EQ(p->Flag & TngF_Persuaded, 0u);
        // Each bomb may be scattered along X, but by no more than 1500 map units from the strike.
        EXPECT_LE(std::abs((p->X >> 8) - 16000), 1500);
        EXPECT_EQ(thing_fine_y(p).raw() >> 8, 10);
        bombs++;
    }
    EXPECT_EQ(bombs, 10);
}

// A request is queued when advanced lights are on, the game is not networked, the point is inside
// the render area, the queue has room and no pending light carries the same nonzero id.
TEST_F(ThingTurns, TemporaryLightRequests)
{
    // Render area 30 cells around (engn_xc, engn_zc): x and z strictly
    // within 3840 map units of it.
    engn_xc = 1000;
    engn_zc = 2000;
    render_area_a = render_area_b = 30;
    // A new request takes the last light slot in use, one below this counter, so 7 here gives
    // light 6 in the checks.
    next_full_light = 7;
    struct Case {
        const char *what;
        u32 flags;
        u8 network;
        s16 x, z, id;
        // Filling the queue first tests the id match and the limit: with eight pending a ninth is
        // taken, and with nine the request is dropped.
        int pending_before;  // lights already pending (ids 1..n)
        bool made;
    } cases[] = {
        {"made", GamF_AdvLights, 0, 1000, 2000, 0, 0, true},
        {"same id pending", GamF_AdvLights, 0, 1000, 2000, 3, 4, false},
        {"other id", GamF_AdvLights, 0, 1000, 2000, 9, 4, true},
        {"id 0 never matches", GamF_AdvLights, 0, 1000, 2000, 0, 4, true},
        {"west edge", GamF_AdvLights, 0, 1000 - 3840, 2000, 0, 0, false},
        {"inside west edge", GamF_AdvLights, 0, 1000 - 3839, 2000, 0, 0, true},
        {"east edge", GamF_AdvLights, 0, 1000 + 3840, 2000, 0, 0, false},
        {"south edge", GamF_AdvLights, 0, 1000, 2000 + 3840, 0, 0, false},
        {"north edge", GamF_AdvLights, 0, 1000, 2000 - 3840, 0, 0, false},
        {"advanced lights off", 0, 0, 1000, 2000, 0, 0, false},
        {"network game", GamF_AdvLights, 1, 1000, 2000, 0, 0, false},
        {"eight pending", GamF_AdvLights, 0, 1000, 2000, 0, 8, true},
        {"nine pending", GamF_AdvLights, 0, 1000, 2000, 0, 9, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        next_unkn_full_light = 1;
        for (int n = 1; n <= c.pending_before; n++)
            unkn_full_lights[next_unkn_full_light++] = UnknFullLight{0, 0, 0, 0, (s16)n};
        ingame.Flags = c.flags;
        in_network_game = c.network;
        apply_full_light(c.x, EighthHeight(5), c.z, 64, c.id);
        // Slots start at 1, so the counter is one more than the number of pending lights.
        ASSERT_EQ(next_unkn_full_light, c.pending_before + 1 + (c.made ? 1 : 0));
        if (c.made) {
            const UnknFullLight &l = unkn_full_lights[c.pending_before + 1];
            EXPECT_EQ(l.Light, 6);
            EXPECT_EQ(l.X, c.x);
            EXPECT_EQ(l.Y, 5);
            EXPECT_EQ(l.Z, c.z);
            EXPECT_EQ(l.Id, c.id);
        }
    }
    in_network_game = 0;
    // Napalm asks every turn with its owner's id: one light per turn.
    ingame.Flags = GamF_AdvLights;
    next_unkn_full_light = 1;
    for (int n = 0; n < 5; n++)
        apply_full_light(1000, EighthHeight(0), 2000, 64, 42);
    EXPECT_EQ(next_unkn_full_light, 2);
    // The update empties the queue, after which the same id may ask again.
    unkn_full_update_lights();
    EXPECT_EQ(next_unkn_full_light, 1);
    apply_full_light(1000, EighthHeight(0), 2000, 64, 42);
    EXPECT_EQ(next_unkn_full_light, 2);
    // These globals outlive the test, so the camera and the light counter are put back.
    engn_xc = engn_zc = 0;
    next_full_light = 1;
}

struct SoundEffectCall {
    s32 x, y, z;
    u16 sample;
    s32 vol, loop;
};
std::vector<SoundEffectCall> sound_effect_calls;
SimpleThing *record_sound_effect(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop)
{
    // The height is kept as its raw number, so it can be compared directly.
    sound_effect_calls.push_back({x, y.raw(), z, sample, vol, loop});
    // No sound thing is made, which leaves the splash as the only simple thing in the pool.
    return nullptr;
}

TEST_F(ThingTurns, GrenadeSplashesPlayTheirSoundOnce)
{
    struct Case {
        u16 frame;
        u8 subtype;
        u16 sample;
        TqBool on_ground;
    } cases[] = {{1087, 60, 3, false}, {1091, 58, 25, true}};
    thing_sound_effect = record_sound_effect;
    for (const Case &c : cases) {
        init_things();
        sound_effect_calls.clear();
        s16 g = make_thing(TT_GRENADE, 0, 1000, 1200, 0);
        grenade_splash(&things[g], c.frame, c.subtype, c.sample, c.on_ground);
        ASSERT_EQ(sthings_used, 1);
        const SimpleThing &splash = sthings[sthings_used_head];
        EXPECT_EQ(splash.Type, TT_SCALE_EFFECT);
        EXPECT_EQ(splash.SubType, c.subtype);
        // The size is 62 plus a random part of 0 to 127, so the test checks the range instead of
        // one value.
        EXPECT_GE(splash.Scale, 62);
        EXPECT_LE(splash.Scale, 62 + 127);
        ASSERT_EQ(sound_effect_calls.size(), 1u);
        const SoundEffectCall &call = sound_effect_calls[0];
        EXPECT_EQ(call.x, 1000);
        EXPECT_EQ(call.z, 1200);
        EXPECT_EQ(call.sample, c.sample);
        // Not looped, like the splashes of rockets and shots.
        EXPECT_EQ(call.vol, 0);
        EXPECT_EQ(call.loop, 0);
        // A splash that is not on the ground plays its sound at height 0; for the other the height
        // is not checked.
        if (!c.on_ground) {
            EXPECT_EQ(call.y, 0);
        }
    }
    // The hook is global, so the real sound function is put back for the tests that follow.
    thing_sound_effect = create_sound_effect;
}

TEST_F(ThingTurns, SelectedAgentsAreMarked)
{
    s16 a = make_thing(TT_PERSON, 1, 10, 10);
    s16 b = make_thing(TT_PERSON, 1, 10, 10);
    players[0].ControlledThing[0] = a;
    players[2].ControlledThing[0] = b;
    // Bit 0 stands for player 0. Player 2's bit is clear, so the person it controls stays
    // unmarked.
    ingame.PlayersMask = 0x1;
    checked_world_turn();
    EXPECT_TRUE(things[a].Flag & TngF_Unkn1000);
    EXPECT_FALSE(things[b].Flag & TngF_Unkn1000);
    // An entry of 0 names no thing, so slot 0 must not receive the mark.
    EXPECT_FALSE(things[0].Flag & TngF_Unkn1000);
}

} // namespace
