// Thing searches: visiting orders, candidate tests, filters, walk guards,
// the searches built on them and the shot hit search.
#include "thing_world_fixture.h"

#include <climits>

#include "lvfiles.h"
#include "people.h"
#include "search.h"

namespace {

using ThingSearch = ThingWorld;

// Four zeros serve the filters that read no argument. The rest of a search comes from its own
// arguments: type, subtype (-1 for any), centre and radius.
ThingFilterParams no_params()
{
    return ThingFilterParams{0, 0, 0, 0};
}

TEST_F(ThingSearch, CircleTestIsStrictAndIgnoresHeight)
{
    s16 t = make_thing(TT_PERSON, 1, 1000, 1000, 500);
    // The offset is 3 and 4, so the squared distance is 25. Radius 6 gives 36 and passes; radius 5
    // gives 25, which is not greater, and fails. The height of 500 plays no part, and with radius
    // 0 even a thing exactly at the centre is outside.
    EXPECT_TRUE(thing_is_within_circle(t, 1003, 1004, 6));
    EXPECT_FALSE(thing_is_within_circle(t, 1003, 1004, 5));
    EXPECT_FALSE(thing_is_within_circle(t, 1000, 1000, 0));
    ThingFilterParams params = no_params();
    // The full search must keep the same strict edge as the plain test. The person has subtype 1,
    // so asking for subtype 2 or for another type yields 0, the index that means nothing was
    // found.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(1003, 1004, 6, TT_PERSON, -1, bfilter_match_all, &params), t);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(1003, 1004, 5, TT_PERSON, -1, bfilter_match_all, &params), 0);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(1003, 1004, 6, TT_PERSON, 2, bfilter_match_all, &params), 0);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(1003, 1004, 6, TT_VEHICLE, -1, bfilter_match_all, &params), 0);
}

TEST_F(ThingSearch, RadiusDecidesBetweenSpiralAndLists)
{
    // A vehicle on the per-type list but not on any cell chain: only the list
    // searches can see it.
    s16 v = make_thing(TT_VEHICLE, 40, 5000, 5000);
    delete_node(&things[v]);
    // The lists are built after the vehicle exists, and unlinking it from its cell leaves it on
    // them. The two search methods therefore give different answers, which shows which one ran.
    build_same_type_headers();
    ThingFilterParams params = no_params();
    // A cell is 256 units wide, so 3840 is exactly 15 cells and still takes the spiral, which
    // misses the unlinked vehicle. One unit more switches to the lists, which find it.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, 3840, TT_VEHICLE, -1, bfilter_match_all, &params), 0);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, 3841, TT_VEHICLE, -1, bfilter_match_all, &params), v);
    // The largest radius still counts as far more than 15 cells.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, INT_MAX, TT_VEHICLE, -1, bfilter_match_all, &params), v);
    EXPECT_EQ(find_thing_type_within_circle_with_mfilter(5000, 5000, INT_MAX, TT_VEHICLE, -1, mfilter_nearest, &params), v);
    // A linked one 15 cells away along both axes is found at radius 3840 by the spiral.
    s16 w = make_thing(TT_VEHICLE, 40, 5000 + 2600, 5000 + 2600);
    // The squared distance is 2 * 2600 * 2600 = 13,520,000, below 3840 squared, 14,745,600. The
    // unlinked vehicle sits right at the centre, yet this one is returned, so the spiral did the
    // search.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, 3840, TT_VEHICLE, -1, bfilter_match_all, &params), w);
    // Type -1 never uses the spiral: the used lists see the unlinked one.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, 10, -1, -1, bfilter_match_all, &params), v);
    // A negative radius visits the nine cells around the centre, as a radius
    // of 0 does, but the distance test squares it: things within |r| count.
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, -300, TT_VEHICLE, -1, bfilter_match_all, &params), 0);
    // This one lies 200 away in the next cell, 20 against 19. It is inside 300 but outside 150,
    // and radius 0 rejects it although its cell is visited.
    s16 near = make_thing(TT_VEHICLE, 40, 5000 + 200, 5000);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, -300, TT_VEHICLE, -1, bfilter_match_all, &params),
        near);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, 0, TT_VEHICLE, -1, bfilter_match_all, &params), 0);
    EXPECT_EQ(find_thing_type_within_circle_with_bfilter(5000, 5000, -150, TT_VEHICLE, -1, bfilter_match_all, &params),
        0);
}

TEST_F(ThingSearch, VehicleListsIncludeShipsOnlyForAnySubtype)
{
    s16 ship = make_thing(TT_VEHICLE, 54, 100, 100);
    s16 gun = make_thing(TT_BUILDING, 32, 100, 100);
    build_same_type_headers();
    ThingFilterParams params = no_params();
    // Everything stands at the search centre, so the radius rejects nothing here and only type and
    // subtype decide. Subtype -1 must reach the ship of subtype 54 and the building of subtype 32.
    EXPECT_EQ(find_thing_type_on_same_type_list_within_circle_with_bfilter(100, 100, 50, TT_VEHICLE, -1,
                  bfilter_match_all, &params), ship);
    EXPECT_EQ(find_thing_type_on_same_type_list_within_circle_with_bfilter(100, 100, 50, TT_VEHICLE, 2,
                  bfilter_match_all, &params), 0);
    EXPECT_EQ(find_thing_type_on_same_type_list_with_bfilter(TT_BUILDING, -1, bfilter_match_all, &params), gun);
    EXPECT_EQ(find_thing_type_on_same_type_list_with_bfilter(TT_BUILDING, 3, bfilter_match_all, &params), 0);
}

TEST_F(ThingSearch, NearestAndFarthest)
{
    s16 far = make_thing(TT_PERSON, 1, 1300, 1000);
    s16 tie1 = make_thing(TT_PERSON, 1, 1100, 1000);
    s16 tie2 = make_thing(TT_PERSON, 1, 1000, 1100);  // same distance, other cell
    ThingFilterParams params = no_params();
    s16 found = find_thing_type_within_circle_with_mfilter(1000, 1000, 1000, TT_PERSON, -1, mfilter_nearest, &params);
    // Both ties lie 100 away; the spiral meets cell (4, 3) before (3, 4).
    EXPECT_EQ(found, tie1);
    // The spiral search called directly must settle the tie the same way: an equal score in a
    // later cell does not replace the one already held.
    EXPECT_EQ(find_thing_type_on_spiral_near_tile_with_mfilter(1000, 1000, 1000, 5, TT_PERSON, -1, mfilter_nearest,
                  &params), tie1);
    // Naming cell (3, 4) limits the search to that one chain, so the other tie in cell (4, 3)
    // cannot win here.
    EXPECT_EQ(find_thing_on_mapwho_tile_within_circle_with_bfilter(3, 4, 1000, 1000, 1000, TT_PERSON, -1,
                  bfilter_match_all, &params), tie2);
    // The single-cell search hands back its winning score through this pointer, here the squared
    // distance, so that results from several cells can be compared.
    s32 best = 0;
    EXPECT_EQ(find_thing_on_mapwho_tile_within_circle_with_mfilter(&best, 4, 3, 1000, 1000, 1000, TT_PERSON, -1,
                  mfilter_nearest, &params), tie1);
    EXPECT_EQ(best, 100 * 100);
    // An empty cell must overwrite the 10000 left by the previous call. INT_MAX loses against any
    // real score, because lower scores win.
    EXPECT_EQ(find_thing_on_mapwho_tile_within_circle_with_mfilter(&best, 9, 9, 1000, 1000, 1000, TT_PERSON, -1,
                  mfilter_nearest, &params), 0);
    EXPECT_EQ(best, INT_MAX);
    // Within one cell the first of equal scores stays.
    s16 same_cell_a = make_thing(TT_MINE, 48, 1100, 1010);
    s16 same_cell_b = make_thing(TT_MINE, 48, 1100, 990);
    // Both mines are 10 away and score 100. New things go to the head of the cell chain, so the
    // one made last is met first and keeps its place.
    EXPECT_EQ(find_thing_on_mapwho_tile_within_circle_with_mfilter(&best, 4, 3, 1100, 1000, 100, TT_MINE, 48,
                  mfilter_nearest, &params), same_cell_b);
    (void)same_cell_a;

    // The lists have to be rebuilt once all persons exist, since the farthest search is not given
    // a cell or radius to work from. The candidates are 300, 100 and 100 away.
    build_same_type_headers();
    EXPECT_EQ(search_things_for_type_farthest_from_xz(1000, 1000, TT_PERSON, -1), far);
    EXPECT_EQ(search_things_for_any_including_offmap_nearest_within_circle(1310, 1000, 50), far);
}

TEST_F(ThingSearch, WalkGuardsStopBrokenChains)
{
    s16 a = make_thing(TT_PERSON, 1, 100, 100);
    s16 b = make_thing(TT_PERSON, 1, 110, 110);
    // The newer thing heads the chain and already points to the older one, so this single link
    // closes the loop.
    things[a].MapwhoNext = b;  // a cycle: b -> a -> b ...
    ThingFilterParams params = no_params();
    // Neither person is a vehicle, so no match can end the walk early and only the guard can stop
    // it. The search then reports nothing found and logs its own name.
    EXPECT_EQ(find_thing_on_mapwho_tile_within_circle_with_bfilter(0, 0, 100, 100, 10, TT_VEHICLE, -1,
                  bfilter_match_all, &params), 0);
    EXPECT_NE(log_text().find("KRVN: find_thing_on_mapwho_tile_within_circle_with_bfilter: Infinite loop in mapwho things list"),
        std::string::npos);
    // Stopping the walk must not throw away the best candidate so far: the person at distance 0 is
    // still returned.
    EXPECT_EQ(find_thing_type_on_spiral_near_tile_with_mfilter(100, 100, 50, 9, TT_PERSON, -1, mfilter_nearest, &params), a);
    // The shot search walks the same broken chain and must also come back, with no hit.
    EXPECT_EQ(check_for_radius_hit_person(120 << 8, FineHeight(0), 120 << 8, 1, nullptr, 1, 0), 0);

    // The rebuild comes before the links are broken by hand, because building the lists sets those
    // links again.
    build_same_type_headers();
    things[a].SameTypeNext = b;
    things[b].SameTypeNext = a;
    // Both persons have subtype 1, so subtype 7 matches neither and the walk goes on until the
    // guard ends it.
    EXPECT_EQ(find_thing_type_on_same_type_list_with_bfilter(TT_PERSON, 7, bfilter_match_all, &params), 0);
    EXPECT_NE(log_text().find("KRVN: find_thing_type_on_same_type_list_with_bfilter: Infinite loop in same type things list"),
        std::string::npos);
}

TEST_F(ThingSearch, Filters)
{
    s16 item = make_sthing(TT_DROPPED_ITEM, 7, 200, 200);
    sthings[item].U.UEffect.WeaponType = 7;
    s16 held = make_sthing(TT_CARRIED_ITEM, 9, 200, 200);
    sthings[held].U.UEffect.WeaponType = 9;
    s16 p = make_thing(TT_PERSON, 1, 200, 200);
    // Weapon n is stored as bit n - 1, so weapon 9 is bit 8.
    things[p].U.UPerson.WeaponsCarried = 1u << (9 - 1);
    s16 ferry = make_thing(TT_VEHICLE, 54, 200, 200);
    things[ferry].U.UVehicle.WaitingAtStop = 1;
    // The ferry waits at a stop but still moves, which must fail the filter for waiting and
    // stopped vehicles.
    things[ferry].Speed = 3;

    // Each row gives a filter, the index of the thing it judges, the weapon argument and the
    // expected answer. An argument of -1 accepts any weapon, but the thing must still be of the
    // right kind: a person is no item and an item carries nothing.
    struct Case {
        ThingBoolFilter filter;
        s16 idx;
        s16 arg;
        bool ok;
    } cases[] = {{bfilter_item_is_weapon, item, 7, true}, {bfilter_item_is_weapon, item, 8, false},
        {bfilter_item_is_weapon, held, -1, true}, {bfilter_item_is_weapon, p, -1, false},
        {bfilter_person_carries_weapon, p, 9, true}, {bfilter_person_carries_weapon, p, 7, false},
        {bfilter_person_carries_weapon, p, -1, true}, {bfilter_person_carries_weapon, item, -1, false},
        {bfilter_waiting_stopped, ferry, 0, false}, {bfilter_match_all, item, 0, true}};
    for (const Case &c : cases) {
        ThingFilterParams params = {c.arg, 0, 0, 0};
        // The cast makes every nonzero result count as a match.
        EXPECT_EQ((bool)c.filter(c.idx, &params), c.ok) << c.idx << " " << c.arg;
    }
    // Stopping the ferry must come after the table has run, since one row relies on it moving. Now
    // both conditions hold and the search finds it.
    things[ferry].Speed = 0;
    EXPECT_EQ(search_for_ferry(200, AltHeight(0), 200, 10), ferry);
    // The lowest score wins, so the squared distance is taken from a large constant: 100 away
    // gives 0x40000000 - 10000, and anything farther scores lower still.
    EXPECT_EQ(mfilter_farthest(p, 100, 200, nullptr), 0x40000000 - 100 * 100);
}

TEST_F(ThingSearch, SearchesBuiltOnTheFamily)
{
    SimpleThing *item = create_item(3000, AltHeight(0), 3000, 0, 5);  // subtype 5, not 0
    ASSERT_NE(item, nullptr);
    // The item lies 10 away, well inside 50, so only the weapon number separates this call from
    // the next.
    EXPECT_EQ(find_dropped_weapon_within_circle(3010, 3000, 50, 5), item->SelfIndex);
    EXPECT_EQ(find_dropped_weapon_within_circle(3010, 3000, 50, 6), 0);

    s16 car = make_thing(TT_VEHICLE, 40, 6000, 6000);
    EXPECT_EQ(search_for_vehicle(6010, 6000), car);  // within 48
    EXPECT_EQ(search_for_vehicle(6500, 6000), car);  // within 1024
    // At 2000 away the car is outside the wider of the two radii, so both attempts fail.
    EXPECT_EQ(search_for_vehicle(8000, 6000), 0);

    s16 station = make_thing(TT_BUILDING, 47, 9000, 9000);
    // The station is 3000 away, nearly 12 cells, far beyond the reach of the vehicle search.
    EXPECT_EQ(search_for_station(9000 + 3000, 9000), station);

    s16 p = make_thing(TT_PERSON, 1, 200, 9000);
    // Bit 3 stands for weapon 4, which is why 4 is found below and 5 is not.
    things[p].U.UPerson.WeaponsCarried = 1u << 3;
    build_same_type_headers();
    EXPECT_EQ(find_person_carrying_weapon(4), p);
    EXPECT_EQ(find_person_carrying_weapon(5), 0);
    EXPECT_EQ(find_person_carrying_weapon_within_circle(210, 9000, 20, 4), p);
    // Starting from a value other than -1 proves that the failed search writes the answer itself.
    // The person stands right at the centre and is still not accepted.
    s16 answer = 5;
    EXPECT_EQ(find_person_which_can_be_persuaded_now(200, 9000, 100, car, 0, &answer), 0);
    EXPECT_EQ(answer, -1);
}

TEST_F(ThingSearch, SearchByIndexSkipsTurrets)
{
    s16 turret = make_thing(TT_VEH_TURRET, 0, 10, 10);
    s16 car = make_thing(TT_VEHICLE, 40, 10, 10);
    s16 spark = make_sthing(TT_SPARK, 0, 10, 10);
    // A turret is in use like the car but is reported as 0. The static spark is accepted, so
    // indexes from both pools work here. Index 0 and an index nothing was created under also give
    // 0.
    EXPECT_EQ(search_things_for_index(turret), 0);
    EXPECT_EQ(search_things_for_index(car), car);
    EXPECT_EQ(search_things_for_index(spark), spark);
    EXPECT_EQ(search_things_for_index(0), 0);
    EXPECT_EQ(search_things_for_index(500), 0);
}

TEST_F(ThingSearch, CylinderTests)
{
    s16 p = make_thing(TT_PERSON, 1, 1000, 1000, 100);
    things[p].Radius = 10;
    s16 v = make_thing(TT_VEHICLE, 40, 2000, 2000, 100);
    // Horizontally the two radii add up: 10 + 1 = 11, squared 121. An offset of 10 gives 100 and
    // hits; 11 gives 121, which is not below the limit, and misses.
    EXPECT_TRUE(thing_intersects_cylinder(p, 1010, AltHeight(100), 1000, 1, AltHeight(25)));
    EXPECT_FALSE(thing_intersects_cylinder(p, 1011, AltHeight(100), 1000, 1, AltHeight(25)));  // 121 = 1 + 100 + 20
    // Vertically the difference must stay below 25 in both directions. From 100 down to 76 is 24
    // and hits, while 75 and 125 are both exactly 25 away and miss.
    EXPECT_TRUE(thing_intersects_cylinder(p, 1000, AltHeight(76), 1000, 1, AltHeight(25)));
    EXPECT_FALSE(thing_intersects_cylinder(p, 1000, AltHeight(75), 1000, 1, AltHeight(25)));
    EXPECT_FALSE(thing_intersects_cylinder(p, 1000, AltHeight(125), 1000, 1, AltHeight(25)));
    // Vehicles and buildings can be hit from 80 further below their origin.
    EXPECT_TRUE(thing_intersects_cylinder(v, 2000, AltHeight(204), 2000, 1, AltHeight(25)));
    // The limit on this side is 25 + 80 = 105. Height 204 is 104 from the vehicle and hits; 205 is
    // exactly 105 and misses.
    EXPECT_FALSE(thing_intersects_cylinder(v, 2000, AltHeight(205), 2000, 1, AltHeight(25)));
    // The circle version uses the same sum of radii and takes no height.
    EXPECT_TRUE(thing_intersects_circle(p, 1010, 1000, 1));
}

TEST_F(ThingSearch, ShotHitsTheFirstPersonOfAnotherGroup)
{
    s16 shooter = make_thing(TT_PERSON, 1, 1000, 1000);
    things[shooter].U.UPerson.EffectiveGroup = 2;
    s16 friend_ = make_thing(TT_PERSON, 1, 1002, 1000);
    things[friend_].U.UPerson.EffectiveGroup = 2;
    s16 enemy = make_thing(TT_PERSON, 3, 1003, 1000);
    things[enemy].U.UPerson.EffectiveGroup = 5;
    s16 enemy2 = make_thing(TT_PERSON, 3, 1003, 1001);
    things[enemy2].U.UPerson.EffectiveGroup = 6;
    // Shot positions carry 8 fractional bits, while make_thing takes whole units, hence the shift.
    s32 x = 1003 << 8, z = 1000 << 8;
    // The chain holds enemy2, enemy, friend, shooter; the friend is never hit.
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), enemy2);
    // Each step removes the current target in a different way, by State and then by Flag, so the
    // next one along the chain is hit. In the end only the shooter and the friend remain, and the
    // result is 0.
    things[enemy2].State = 13;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), enemy);
    things[enemy].Flag |= TngF_Destroyed;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), 0);

    // A static in the way is hit first; one of the burnable kinds catches fire.
    s16 st = add_static(1003, FineHeight(0), 1000, 500, 0);
    // The static is placed exactly on the shot. StartFrame is set by hand because it decides the
    // kind: 1006 catches fire, 900 does not.
    sthings[st].X = x;
    sthings[st].Z = z;
    sthings[st].StartFrame = 1006;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), 0);
    EXPECT_EQ(sthings[st].State, 36);
    // It burns away into a standing flame; another kind stops the shot.
    EXPECT_EQ(sthings[st].Type, TT_NONE);
    // The first static's slot no longer holds a static after burning, so the second half needs a
    // new one. This time the call returns the static's index.
    st = add_static(1003, FineHeight(0), 1000, 500, 0);
    sthings[st].X = x;
    sthings[st].Z = z;
    sthings[st].StartFrame = 900;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), st);
}

// A hit without a shooter (gas, flames, pods) belongs to no group: it spares
// nobody whom group 3, the low bits of that number, tolerates.
TEST_F(ThingSearch, HitWithoutAShooterSparesNoGroupsTruce)
{
    // The table is global, so it is cleared first; then the one truce set below is the only one
    // that can spare anybody.
    for (auto &w : war_flags)
        w = WarFlag{};
    // Bit n of Truce stands for group n, so group 3 tolerates group 5.
    war_flags[3].Truce = 1u << 5;
    s16 p = make_thing(TT_PERSON, 3, 1003, 1000);
    things[p].U.UPerson.Group = things[p].U.UPerson.EffectiveGroup = 5;
    const s32 x = 1003 << 8, z = 1000 << 8;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, nullptr, 0, 0), p);
    s16 hits[4] = {};
    // The return value is the number of hits written to the array. It is asserted before the first
    // entry is read.
    ASSERT_EQ(radius_hits_once(x, FineHeight(0), z, 5, hits, 4), 1);
    EXPECT_EQ(hits[0], p);
    // A shooter of group 3 does spare it.
    s16 shooter = make_thing(TT_PERSON, 1, 900, 900);
    things[shooter].U.UPerson.EffectiveGroup = 3;
    EXPECT_EQ(check_for_radius_hit_person(x, FineHeight(0), z, 5, &things[shooter], 0, 0), 0);
}

TEST_F(ThingSearch, QuadFaceOfAnObject)
{
    // Raw records are laid out by hand: 36 bytes for an object and 40 for a face, with room for 4
    // and 20. The vectors start zeroed, so the other objects have no quad faces. The byte offsets
    // must follow the structures if those change.
    std::vector<u8> objects(36 * 4), faces(40 * 20);
    // Object 2: quad faces 5 to 9.
    objects[2 * 36 + 6] = 5;
    objects[2 * 36 + 8] = 5;
    auto face = [&](int n, u8 flags, u8 value) {
        faces[n * 40 + 10] = flags;
        faces[n * 40 + 11] = value;
    };
    // A face matches when it has all the requested flag bits and the same value. 0x13 contains
    // 0x03 and passes; 0x01 lacks a bit and fails.
    face(5, 0x13, 4);
    face(6, 0x01, 4);
    face(8, 0x03, 4);
    face(9, 0x03, 7);
    face(10, 0x03, 4);  // beyond the object's faces
    game_objects = reinterpret_cast<Object *>(objects.data());
    game_object_faces4 = reinterpret_cast<ObjectFace4 *>(faces.data());
    // The limits are global and other tests rely on them, so they are kept for restoring at the
    // end.
    u32 old_objects_limit = game_objects_limit, old_faces_limit = game_object_faces4_limit;
    game_objects_limit = 4;
    game_object_faces4_limit = 20;
    EXPECT_EQ(search_object_for_qface(2, 0x03, 4, 0), 5);
    // The last argument is the face to continue after. From 5 the search passes 6, which lacks a
    // flag, and the zeroed 7, then stops at 8.
    EXPECT_EQ(search_object_for_qface(2, 0x03, 4, 5), 8);
    EXPECT_EQ(search_object_for_qface(2, 0x03, 7, 0), 9);
    // After 8 only face 9 is left, with value 7. Face 10 would match but belongs to no face range
    // of this object.
    EXPECT_EQ(search_object_for_qface(2, 0x03, 4, 8), 0);
    // Flags 0 and value 0 would match any zeroed face, so the result depends on the object's face
    // count alone.
    EXPECT_EQ(search_object_for_qface(1, 0x00, 0, 0), 0);  // no quad faces
    EXPECT_EQ(search_object_for_qface(4, 0x00, 0, 0), 0);  // beyond the objects
    // The pointers must be cleared before the vectors are destroyed. The checks above are EXPECT,
    // not ASSERT, so a failure still reaches this cleanup.
    game_objects = nullptr;
    game_object_faces4 = nullptr;
    game_objects_limit = old_objects_limit;
    game_object_faces4_limit = old_faces_limit;
}

} // namespace
