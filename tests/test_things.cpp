// Thing pools: slot taking and giving back, limits, slot claiming, lookups,
// creators and log descriptions.
#include "thing_world_fixture.h"

#include <cstring>

#include "bang.h"
#include "building.h"
#include "door.h"
#include "enginlght.h"
#include "fire.h"
#include "lvfiles_map.h"
#include "lvtrains.h"
#include "mine.h"
#include "pathtrig.h"
#include "people_persuade.h"
#include "pods.h"
#include "razor.h"
#include "sound.h"
#include "statics.h"
#include "strand.h"
#include "thing_clone.h"
#include "vehicle.h"
#include "vehmech.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "weapon_laser.h"
#include "weapon_launch.h"
#include "people.h"
#include "poly.h"

namespace {

// Walks a pool list from its head; stops after limit entries.
std::vector<s16> walk_things(s16 head, size_t limit = 2000)
{
    // The limit is about twice the pool's 999 usable slots, so a looping list ends in a vector of
    // the wrong size and a failed comparison instead of a hung test. Index 0 ends the list, and a
    // sound link never names it.
    std::vector<s16> out;
    for (s16 i = head; i != 0 && out.size() < limit; i = things[i].ListNext)
        out.push_back(i);
    return out;
}

std::vector<s16> walk_sthings(s16 head, size_t limit = 3000)
{
    // Simple things live at negative indexes, so the walk goes through slots such as -1, -2, -3
    // and ends at 0 just as the other pool does. The limit of 3000 is twice the 1500 slots and
    // bounds a loop.
    std::vector<s16> out;
    for (s16 i = head; i != 0 && out.size() < limit; i = sthings[i].ListNext)
        out.push_back(i);
    return out;
}

using ThingPools = ThingWorld;

// The world check names the first broken list, cell, slot or path record of
// each fault planted in a sound world: two people and an air strike on one
// cell, an item on another, the first person walking a path of two records.
TEST_F(ThingPools, TheWorldCheckNamesWhatIsBroken)
{
    // `plant` gets the four slots made for the case and spoils one thing in a sound world. `named`
    // is the entire text expected back from world_check, so any second complaint or changed
    // wording fails the case.
    struct Case {
        const char *what;
        void (*plant)(s16 a, s16 b, s16 strike, s16 item);
        const char *named;
    };
    // The slot numbers in these texts follow from the order of creation: a is 1, b is 2, the
    // strike is 3, and the two items are -1 and -2. The newest thing heads a cell's chain, so cell
    // (3,3) reads 3, 2, 1. That is why slot 1 comes "after 2" and slot 2 should link back to 3.
    const Case cases[] = {
        {"a slot freed while on its cell", [](s16 a, s16, s16, s16) { remove_thing(a); },
            "cell (3,3): thing slot 1 after 2 is free"},
        {"a thing moved without its chain", [](s16, s16 b, s16, s16) { things[b].X += 256 << 8; },
            "cell (3,3): thing slot 2 (type 3) stands in cell (4,3)"},
        {"a thing linked into a second cell", [](s16 a, s16, s16, s16) { map_element(2, 2)->MapwhoHead = a; },
            "cell (2,2): thing slot 1 (type 3) stands in cell (3,3)"},
        {"a chain looping back", [](s16 a, s16, s16, s16) { things[a].MapwhoNext = things[a].MapwhoPrev; },
            "cell (3,3): thing slot 2 after 1 is met again, already on cell (3,3)'s chain"},
        {"a broken back link", [](s16, s16 b, s16, s16) { things[b].MapwhoPrev = 0; },
            "cell (3,3): thing slot 2 (type 3) links back to 0, not 3"},
        {"a free slot twice on the free list", [](s16, s16, s16, s16) {
             // Slots 1 to 3 are taken, so the free head is 4. Linking it to itself makes the walk
             // meet 4 straight after 4.
             things[things_empty_head].ListNext = things_empty_head;
         }, "thing free list: slot 4 after 4 is met again (already on the free list): a loop or a slot on two lists"},
        {"a simple slot lost from both lists", [](s16, s16, s16, s16) {
             // The head -3 is cut off and -4 becomes a proper head with no previous link. The free
             // list that remains is sound, so the fault shows only when the slots on both lists
             // are compared with the whole pool.
             const s16 h = sthings_empty_head;
             sthings_empty_head = sthings[h].ListNext;
             sthings[sthings_empty_head].ListPrev = 0;
         }, "simple thing slot -3 is on neither the used nor the free list"},
        {"a freed walker's path left in use", [](s16 a, s16, s16, s16) {
             // delete_node takes the walker off its cell first. Without it the check would stop at
             // the freed slot on the cell chain, as in the first case, before it came to the path
             // record.
             delete_node(&things[a]);
             remove_thing(a);
         }, "path record 1 (in use) is held by nothing in play and not on the free list"},
        {"a path held twice", [](s16 a, s16 b, s16, s16) {
             // Thing 1 keeps record 1 and thing 2 now names it as well, so the record has two
             // holders while every list stays in order.
             things[b].U.UPerson.PathIndex = things[a].U.UPerson.PathIndex;
         }, "path record 1 held by thing 1 (type 3) is held by thing 2 too (or loops)"},
    };
    for (const Case &c : cases) {
        // Pools, path records and cell chains are all reset for each case, so the damage of the
        // last case is gone and the slot and record numbers start again at the values the expected
        // texts name.
        init_things();
        init_my_paths();
        clear_mapwho_on_whole_map();
        // Map units divided by 256 give the cell: 3 * 256 + 10 is 778, which lies in cell 3. The
        // three things differ only in the offset within the cell, so they share one chain.
        const s16 a = make_thing(TT_PERSON, 1, 3 * 256 + 10, 3 * 256 + 10);
        const s16 b = make_thing(TT_PERSON, 1, 3 * 256 + 20, 3 * 256 + 20);
        const s16 strike = make_thing(TT_AIR_STRIKE, 0, 3 * 256 + 30, 3 * 256 + 30);
        const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 5 * 256, 5 * 256);
        // This item takes slot -2, which leaves -3 as the first free simple slot, the one named by
        // the lost slot case.
        make_sthing(TT_DROPPED_ITEM, 0, 6 * 256, 6 * 256);
        things[a].SelfIndex = a;
        things[b].SelfIndex = b;
        // The path must be given after init_my_paths, so that the walker's PathIndex is record 1.
        // The last two cases depend on that number.
        g_fat_data.PathLength = 6;
        use_nav_data(&things[a], 0);
        // The world has to pass before anything is planted; otherwise a mistake in the setup could
        // be taken for the planted fault.
        ASSERT_EQ(world_check(), "") << c.what;
        c.plant(a, b, strike, item);
        EXPECT_EQ(world_check(), c.named) << c.what;
    }
}

// Every free slot of both pools filled with another kind's leftovers: all
// bytes 0xA5 but the list links and the slot's own index.
void poison_free_slots()
{
    // The walk follows the free list itself, so slots in use are left alone. The index range stops
    // it at a link out of the pool, and n bounds it if the list loops.
    for (s16 i = things_empty_head, n = 0; i > 0 && i < THINGS_LIMIT && n < THINGS_LIMIT; i = things[i].ListNext, n++) {
        Thing &t = things[i];
        const Thing keep = t;
        std::memset((void *)&t, 0xA5, sizeof(t));
        // The links are restored before the loop steps on, because the step reads ListNext from
        // this same record. The pool also needs them to hand the slot out afterwards, and
        // SelfIndex is the slot's own and no leftover.
        t.ListPrev = keep.ListPrev, t.ListNext = keep.ListNext, t.SelfIndex = keep.SelfIndex;
    }
    // The same filling for the negative slots: the range test is mirrored, and 0 again ends the
    // list.
    for (s16 i = sthings_empty_head, n = 0; i < 0 && i > -STHINGS_LIMIT && n < STHINGS_LIMIT;
         i = sthings[i].ListNext, n++) {
        SimpleThing &t = sthings[i];
        const SimpleThing keep = t;
        std::memset((void *)&t, 0xA5, sizeof(t));
        t.ListPrev = keep.ListPrev, t.ListNext = keep.ListNext, t.SelfIndex = keep.SelfIndex;
    }
}

// The thing slot `at` if the creator made a thing of the type there, else 0.
s16 made_of_type(s16 at, u8 type) { return thing_slot_in_use(at) && things[at].Type == type ? at : 0; }

// A thing a row's creator needs beside it, made alike in both runs.
s16 helper_thing(u8 type, u8 subtype, s32 mx, s32 mz)
{
    const s16 i = get_new_thing();
    if (i == 0)
        return 0;
    Thing *p = &things[i];
    // In the second run the slot just taken may still hold the 0xA5 filling. Clearing it keeps the
    // helper alike in both runs, so a difference in the compared record comes from the creator
    // under test and not from its helper.
    clear_thing_record(p);
    p->Type = type, p->SubType = subtype;
    // X and Z hold map units shifted up by 8. They must be set before add_node_thing, since a
    // thing has to be on the chain of the cell its position falls in.
    p->X = mx << 8, p->Z = mz << 8;
    add_node_thing(i);
    return i;
}

// The slot the shot a person fires takes: the first free one.
s16 shot_of(s16 person, u8 type, void (*fire)(Thing *p_person))
{
    // The head has to be read before firing, because taking the slot moves it. Any helper things
    // must also exist by now, or one of them would get this slot in place of the shot.
    const s16 at = things_empty_head;
    things[person].Flag |= PF_CONTROLLED;  // a beam goes straight ahead
    fire(&things[person]);
    // The firing functions are called through a type that returns nothing, so the slot is checked
    // afterwards: if it is still free or holds another type, the result is 0.
    return made_of_type(at, type);
}

// A creator makes the same thing in a slot another thing left as in a slot
// never used: each kind is made twice from one start, once after the free
// slots were filled with leftovers, and the two records are compared byte
// for byte (the turns, drawing and searches read no more than the record).
TEST_F(ThingPools, CreatorsMakeTheSameThingInAReusedSlot)
{
    struct Case {
        const char *kind;
        s16 (*make)(s16 person);  // the slot made
    };
    // A row learns its slot in one of three ways: from the creator's result, from the free list
    // head read just before the call, or from the field in which an owner keeps the new thing. The
    // functions capture nothing, which lets them be stored as plain function pointers.
    static const Case cases[] = {
        {"static", [](s16) { return add_static(40, FineHeight(512), 40, 1005, 3); }},
        {"dropped item", [](s16) { return create_item(40 * 256, AltHeight(2), 40 * 256, 0, 5)->SelfIndex; }},
        {"time pod", [](s16) { return create_time_pod(40 * 256, AltHeight(2), 40 * 256, 90)->SelfIndex; }},
        {"nuclear bomb", [](s16) { return init_nuclear_bomb(40 * 256, AltHeight(2), 40 * 256)->SelfIndex; }},
        {"sound effect", [](s16) {
             const s16 at = sthings_empty_head;
             create_sound_effect(40 * 256, AltHeight(2), 40 * 256, 12, 127, 0);
             return at;
         }},
        {"scale effect", [](s16) { return create_scale_effect(40 * 256, AltHeight(2), 40 * 256, 900, 20)->SelfIndex; }},
        {"stasis pod", [](s16 p) { return create_stasis_pod(40 * 256, AltHeight(2), 40 * 256, 50, &things[p])->SelfIndex; }},
        {"fire", [](s16) {
             // FIRE_new takes the finer coordinates: 40 << 16 is the same place as 40 * 256 map
             // units shifted up by 8, so this fire stands where the things of the other rows do.
             const s16 at = sthings_empty_head;
             FIRE_new(40 << 16, EighthHeight(20), 40 << 16, 1);
             return at;
         }},
        {"spark", [](s16) { return init_spark(40 * 256, AltHeight(2), 40 * 256)->SelfIndex; }},
        {"electric strand", [](s16) {
             return create_electric_strand(40 * 256, EighthHeight(9), 40 * 256, 41 * 256, EighthHeight(9), 40 * 256, 0)
                 ->SelfIndex;
         }},
        {"growing strand", [](s16 p) {
             return create_growing_e_strand(40 * 256, EighthHeight(9), 40 * 256, &things[p], 30, p)->SelfIndex;
         }},
        {"bang", [](s16 p) {
             const s16 at = sthings_empty_head;
             new_bang(40 << 16, FineHeight(512), 40 << 16, 11, p, 0);
             return at;
         }},
        {"soul", [](s16 p) {
             const s16 at = sthings_empty_head;
             get_soul(&things[p], &things[p]);
             return at;
         }},
        {"temporary light", [](s16) { return create_temp_light(40 << 16, FineHeight(512), 40 << 16, 90, 9, 20); }},
        {"building", [](s16) { return create_building_thing(40 * 256, 800, 40 * 256, 0, 1, -1); }},
        {"track building", [](s16) { return create_unkn_building_subtp27(40 * 256, 40 * 256, 0, Fine8Height(800)); }},
        {"razor wire", [](s16 p) {
             // The wire's slot is read from the person who lays it, where init_razor_wire leaves
             // it.
             init_razor_wire(&things[p], 1);
             return things[p].U.UPerson.RazorWire;
         }},
        {"person", [](s16) { return new_sim_person(40 * 256, AltHeight(0), 40 * 256, 4)->SelfIndex; }},
        {"mech part", [](s16) {
             LocalMat m{};
             return init_unkn1thing(&m, 40 << 16, EighthHeight(30), 40 << 16, 1, 2, 3, 0);
         }},
        {"traffic node of the map", [](s16) {
             // The source record is zeroed and filled alike in both runs, so a byte that differs
             // in the clone can only stem from the pool slot it was written to. The other rows
             // that clone a record of the map rest on the same point.
             SimpleThing rec{};
             rec.Type = TT_UNKN10;
             rec.X = 40 << 16, rec.Z = 40 << 16;
             rec.SelfIndex = -7;
             return ASM_new_thing_traffic_clone(&rec);
         }},
        {"static of the map", [](s16) {
             SimpleThing rec{};
             rec.Type = TT_STATIC;
             rec.X = 40 << 16, rec.Z = 40 << 16;
             rec.StartFrame = 1005;
             rec.Timer1 = 3;
             return new_thing_static_clone(&rec);
         }},
        {"smoke generator of the map", [](s16) {
             SimpleThing rec{};
             rec.Type = TT_SMOKE_GENERTR;
             rec.X = 40 << 16, rec.Z = 40 << 16;
             rec.Timer1 = 3;
             return new_thing_smoke_gen_clone(&rec);
         }},
        {"building in the slot the map names", [](s16) {
             // The last argument asks for slot 7, where the earlier building row passes -1 and
             // leaves the choice to the pool. Slot 7 is free here because only the person in slot
             // 1 exists, and being on the free list it gets the filling too.
             return create_building_thing(40 * 256, 800, 40 * 256, 0, 1, 7);
         }},
        {"agent in a slot taken for it", [](s16) {
             // The slot is taken first and then replaced in place, so the agent is built over
             // whatever the slot held. The type test turns a replacement that made no person into
             // 0.
             const s16 at = get_new_thing();
             replace_thing_given_thing_idx(40 * 256, AltHeight(0), 40 * 256, 1, at);
             return things[at].Type == TT_PERSON ? at : (s16)0;
         }},
        {"train carriage", [](s16) {
             const s16 track = helper_thing(TT_BUILDING, SubTT_BLD_TRAIN_TRACK, 30 * 256, 30 * 256);
             things[track].U.UObject.StationFace1 = things[track].U.UObject.StationFace2 = 1;
             // The count is set in the row so that the second run does not start with the train
             // made by the first.
             ingame.TrainsCount = 0;
             return create_train_carriage(0, 0, 0, TRAIN_TEMPLATE_ENGINE);
         }},
        {"tank turret", [](s16) {
             const s16 tank = helper_thing(TT_VEHICLE, SubTT_VEH_TANK, 30 * 256, 30 * 256);
             things[tank].U.UVehicle.MatrixIndex = 0;
             // The turret is a thing of its own; its slot is read from the tank's Turret field
             // after the call.
             veh_add(&things[tank], 18);
             return things[tank].U.UVehicle.Turret;
         }},
        {"shuttle pod", [](s16) {
             const s16 loader = helper_thing(TT_BUILDING, 1, 30 * 256, 30 * 256);
             things[loader].VX = 40, things[loader].VZ = 40;
             // This is read after the loader has taken its slot: the person is 1, the loader 2,
             // and so the pod is expected in 3.
             const s16 at = things_empty_head;
             create_a_pod(nullptr, &things[loader]);
             return made_of_type(at, TT_VEHICLE);
         }},
        {"door", [](s16) {
             // Both arrays are static and so outlive a run. The two entries the row fills are
             // therefore written afresh each time, in case the first run changed them.
             static ObjectFace4 faces[4];
             static ColVect vects[2];
             faces[2] = ObjectFace4{};
             vects[1] = ColVect{10200, 0, 10240, 10300, 40, 10240, -2};
             // The global tables are pointed at the small arrays here only for the one call.
             // Pointers, limits and the next face index have to be put back together, since a
             // table of 4 faces under the old limit would let an index run past its end.
             ObjectFace4 *const kept_faces = game_object_faces4;
             const u32 kept_faces_limit = game_object_faces4_limit, kept_vects_limit = game_col_vects_limit;
             const u16 kept_next_face = next_object_face4;
             ColVect *const kept_vects = game_col_vects;
             // With the next face index equal to the limit, faces 0 to 3 all count as taken and
             // the index of the face in use lies inside the table.
             game_object_faces4 = faces, game_object_faces4_limit = 4, next_object_face4 = 4;
             game_col_vects = vects, game_col_vects_limit = 2;
             const s16 at = sthings_empty_head;
             create_intelligent_door(1);
             game_object_faces4 = kept_faces, game_object_faces4_limit = kept_faces_limit;
             next_object_face4 = kept_next_face;
             game_col_vects = kept_vects, game_col_vects_limit = kept_vects_limit;
             return sthings[at].Type == TT_INTELLIG_DOOR ? at : (s16)0;
         }},
        {"rocket", [](s16 p) { return shot_of(p, TT_ROCKET, [](Thing *q) { init_rocket(q); }); }},
        {"tank's rocket", [](s16 p) {
             // Tank and turret are linked by hand and the person is put in the tank before the
             // shot. The slots run person 1, tank 2, turret 3, so the rocket is looked for in 4.
             const s16 tank = helper_thing(TT_VEHICLE, SubTT_VEH_TANK, 40 * 256, 40 * 256);
             const s16 turret = helper_thing(TT_VEH_TURRET, 0, 40 * 256, 40 * 256);
             things[tank].U.UVehicle.Turret = turret;
             things[p].U.UPerson.Vehicle = tank;
             return shot_of(p, TT_ROCKET, [](Thing *q) { init_v_rocket(q); });
         }},
        {"mech's rocket", [](s16 p) {
             const s16 mech = helper_thing(TT_VEHICLE, SubTT_VEH_MECH, 40 * 256, 40 * 256);
             things[p].U.UPerson.Vehicle = mech;
             return shot_of(p, TT_ROCKET, [](Thing *q) {
                 // The mech is found again through the person's Vehicle field, because a function
                 // that captured its slot could not be passed as the plain pointer shot_of takes.
                 init_mech_rocket(q, &things[q->U.UPerson.Vehicle], 40 * 256, EighthHeight(80), 40 * 256);
             });
         }},
        {"grenade", [](s16 p) {
             return shot_of(p, TT_GRENADE, [](Thing *q) { init_grenade(q, SubTT_GREN_GAS_SLEEP); });
         }},
        {"air strike", [](s16 p) { return shot_of(p, TT_AIR_STRIKE, [](Thing *q) { init_air_strike(q); }); }},
        {"laser", [](s16 p) { return shot_of(p, TT_LASER11, [](Thing *q) { init_laser(q, 5); }); }},
        {"charged beam", [](s16 p) {
             return shot_of(p, TT_LASER29, [](Thing *q) { init_laser_beam(q, 5, WEP_CHARGED_BEAM); });
         }},
        {"electric laser", [](s16 p) { return shot_of(p, TT_LASER_ELEC, [](Thing *q) { init_laser_elec(q, 5); }); }},
        {"guided laser", [](s16 p) {
             const s16 other = helper_thing(TT_PERSON, 1, 44 * 256, 40 * 256);
             things[other].U.UPerson.Group = things[other].U.UPerson.EffectiveGroup = 3;
             // The headers must be built after the second person is made and given his group, or
             // they could not include him when the laser looks for a target.
             build_same_type_headers();
             return shot_of(p, TT_LASER_GUIDED, [](Thing *q) { init_laser_guided(q, 1); });
         }},
        {"mounted gun's laser", [](s16 p) {
             // A building fires this one, so shot_of, which marks the shooter as a controlled
             // person, does not fit. The gun names the person as its target by slot number, and
             // the free head is read after the gun has taken its own slot.
             const s16 gun = helper_thing(TT_BUILDING, SubTT_BLD_MGUN, 38 * 256, 40 * 256);
             things[gun].PTarget = (u32)p;
             const s16 at = things_empty_head;
             init_mgun_laser(&things[gun], 4);
             return made_of_type(at, TT_LASER11);
         }},
        {"sentry mine", [](s16 p) { return shot_of(p, TT_MINE, [](Thing *q) { init_c_iff(q); }); }},
    };
    in_network_game = 1;  // sparks are made out of view too
    reset_peep_type_stats();
    for (const Case &c : cases) {
        // Element 0 holds the record made in a fresh pool and element 1 the one made after the
        // filling. All else is reset at the start of each run, so the slot's old contents are the
        // one thing that differs.
        std::vector<u8> made[2];
        for (int reused = 0; reused < 2; reused++) {
            init_things();
            init_my_paths();
            clear_mapwho_on_whole_map();
            FIRE_init();
            bang_init();
            // Random seed, turn and next matrix index can end up in a record and may move on while
            // a thing is made. With the same start in both runs they give equal bytes.
            lqSeed = LQ_SEED_INITIAL;
            gameturn = 5;
            next_local_mat = 1;
            // The person is made before the free slots are filled, so the creator meets the same
            // person in both runs.
            const s16 person = make_thing(TT_PERSON, 1, 40 * 256 + 9, 40 * 256 + 9);
            things[person].SelfIndex = person;
            if (reused)
                poison_free_slots();
            const s16 slot = c.make(person);
            // A creator that made nothing, or a row that answered with the person's own slot, must
            // not reach the comparison: two equal but wrong records would pass.
            ASSERT_TRUE(thing_index_is_valid(slot) && slot != person) << c.kind;
            // The sign of the slot tells the pool and with it the record size: above 0 it is a
            // Thing, below 0 a SimpleThing.
            const u8 *p = slot > 0 ? (const u8 *)&things[slot] : (const u8 *)&sthings[slot];
            made[reused].assign(p, p + (slot > 0 ? sizeof(Thing) : sizeof(SimpleThing)));
        }
        // Offsets are gathered rather than stopping at the first one, so a failure lists every
        // byte of the record that differs, from which the uncleared fields can be found.
        std::string differ;
        for (size_t k = 0; k < made[0].size(); k++)
            if (made[0][k] != made[1][k])
                differ += " " + std::to_string(k);
        EXPECT_EQ(differ, "") << c.kind << ": the bytes at these offsets keep a reused slot's leftovers";
    }
    in_network_game = 0;
}

TEST_F(ThingPools, InitialisedPoolsHandOutSlotsInOrderUpToTheLimits)
{
    // Slot 0 is the null thing and is on no list, which leaves 999 slots of the 1000. The simple
    // pool has 1500 slots, -1 to -1500.
    EXPECT_EQ(walk_things(things_empty_head).size(), 999u);
    EXPECT_EQ(walk_sthings(sthings_empty_head).size(), 1500u);
    // Initialising numbers the slots down to -1499 only. The farthest one, -1500, is on the free
    // list but keeps index 0.
    EXPECT_EQ(sthings[-1500].SelfIndex, 0);
    EXPECT_EQ(sthings[-1499].SelfIndex, -1499);

    // The pool refuses before it is empty: 996 of the 999 slots are handed out and the next
    // request gives 0 with three still free. The simple pool stops at 1496 of 1500, leaving four.
    // A refused request must not raise the count either.
    for (int n = 1; n <= 996; n++)
        ASSERT_EQ(get_new_thing(), n);
    EXPECT_EQ(get_new_thing(), 0);
    EXPECT_EQ(things_used, 996);
    for (int n = 1; n <= 1496; n++)
        ASSERT_EQ(get_new_sthing(), -n);
    EXPECT_EQ(get_new_sthing(), 0);
    EXPECT_EQ(sthings_used, 1496);

    // The used list runs from the newest to the oldest.
    std::vector<s16> used = walk_things(things_used_head);
    ASSERT_EQ(used.size(), 996u);
    EXPECT_EQ(used.front(), 996);
    EXPECT_EQ(used.back(), 1);
    EXPECT_EQ(things[things_used_head].ListPrev, 0);
}

TEST_F(ThingPools, FreeListIsAStackAndRemovingTheHeadPromotesItsSuccessor)
{
    // The slots are 1, 2 and 3 and the used list runs c, b, a. Removing c tests the head, where b
    // must become the head with no previous link, and removing a tests the tail.
    s16 a = get_new_thing(), b = get_new_thing(), c = get_new_thing();
    ASSERT_EQ(things_used_head, c);
    remove_thing(c);
    EXPECT_EQ(things_used_head, b);
    EXPECT_EQ(things[b].ListPrev, 0);
    remove_thing(a);
    EXPECT_EQ(walk_things(things_used_head), std::vector<s16>({b}));
    // The slot freed last comes back first: a was removed after c, so a is handed out before c.
    EXPECT_EQ(get_new_thing(), a);
    EXPECT_EQ(get_new_thing(), c);
    EXPECT_EQ(things_used, 3);

    s16 s1 = get_new_sthing(), s2 = get_new_sthing();
    // A type is set so that the check after the removal shows remove_sthing wiping it, and not
    // merely a slot that never had one.
    sthings[s1].Type = TT_STATIC;
    remove_sthing(s1);
    EXPECT_EQ(sthings[s1].Type, TT_NONE);
    EXPECT_EQ(walk_sthings(sthings_used_head), std::vector<s16>({s2}));
    EXPECT_EQ(get_new_sthing(), s1);
}

TEST_F(ThingPools, RemovingASlotThatIsNotInUseIsRefusedAndLogged)
{
    s16 a = get_new_thing(), b = get_new_thing();
    remove_thing(a);
    // A second removal would put the slot on the free list twice and lower the count again. The
    // counts below prove neither happened: one thing is used and 998 of 999 slots are free. The
    // calls with 0 and 1000 test both ends of the range.
    remove_thing(a);   // second removal
    remove_thing(0);
    remove_thing(1000);
    EXPECT_EQ(things_used, 1);
    EXPECT_EQ(walk_things(things_used_head), std::vector<s16>({b}));
    EXPECT_EQ(walk_things(things_empty_head).size(), 998u);

    s16 s = get_new_sthing();
    remove_sthing(s);
    remove_sthing(s);
    remove_sthing(-1501);
    EXPECT_EQ(sthings_used, 0);
    EXPECT_EQ(sthings_used_head, 0);
    EXPECT_EQ(walk_sthings(sthings_empty_head).size(), 1500u);

    std::string log = log_text();
    EXPECT_NE(log.find("KRVN: remove_thing: Thing 1 is not in use; not removed"), std::string::npos) << log;
    EXPECT_NE(log.find("KRVN: remove_sthing: SThing -1 is not in use; not removed"), std::string::npos);
}

TEST_F(ThingPools, PoolsFilledWholesaleCanRemoveTheirThings)
{
    // A loader that writes the pools and their list heads directly, as a
    // saved game does: slots 5 and 7 used, everything else free.
    init_just_things();
    // All links are cleared first, so the two lists built below hold just what this test writes.
    for (s16 n = 1; n < THINGS_LIMIT; n++) {
        things[n].ListPrev = 0;
        things[n].ListNext = 0;
    }
    s16 free_prev = 0;
    things_empty_head = 0;
    // Slots are chained in rising order with 5 and 7 left out, which gives 1, 2, 3, 4, 6, 8 and so
    // on, 997 free slots in all. The first one has no previous slot and becomes the head.
    for (s16 n = 1; n < THINGS_LIMIT; n++) {
        if (n == 5 || n == 7)
            continue;
        things[n].ListPrev = free_prev;
        if (free_prev != 0)
            things[free_prev].ListNext = n;
        else
            things_empty_head = n;
        free_prev = n;
    }
    things[7].ListNext = 5;
    things[5].ListPrev = 7;
    things_used_head = 7;
    things_used = 2;
    sthings[-2].ListNext = -4;  // -3 taken out of the free list
    sthings[-4].ListPrev = -2;
    sthings[-3].ListPrev = 0;
    sthings[-3].ListNext = 0;
    sthings_used_head = -3;
    sthings_used = 1;

    // The log's length is noted so that the search below covers only what the removals add.
    size_t mark = log_text().size();
    // These slots never went through get_new_thing, so the removal has to accept them from the
    // lists and counts alone. Slot 5 is the tail and 7 then the only entry; afterwards the free
    // list is back to all 999 slots.
    remove_thing(5);
    remove_thing(7);
    remove_sthing(-3);
    EXPECT_EQ(log_text().substr(mark).find("not in use"), std::string::npos) << log_text().substr(mark);
    EXPECT_EQ(things_used, 0);
    EXPECT_EQ(things_used_head, 0);
    EXPECT_EQ(walk_things(things_empty_head).size(), 999u);
    EXPECT_EQ(sthings_used, 0);
    EXPECT_EQ(walk_sthings(sthings_empty_head).size(), 1500u);
    // A free slot is still refused.
    remove_thing(100);
    EXPECT_NE(log_text().find("KRVN: remove_thing: Thing 100 is not in use; not removed"), std::string::npos);
    EXPECT_EQ(walk_things(things_empty_head).size(), 999u);
}

TEST_F(ThingPools, ClaimingAParticularSlot)
{
    s16 used = get_new_thing();  // slot 1
    struct Case {
        s16 idx;
        // The order of the rows matters: 500 succeeds once and is then refused as used. Slots 2
        // and 999 test the near and the far end of the free list, 0 and 1000 the numbers just
        // outside the pool.
        bool ok;
    } cases[] = {{0, false}, {1000, false}, {used, false}, {500, true}, {500, false}, {2, true}, {999, true}};
    for (const Case &c : cases)
        EXPECT_EQ(func_75ef8(c.idx), c.ok) << c.idx;
    // In use are slot 1 and the three claimed ones, 500, 2 and 999, so 995 of 999 stay free. The
    // latest claim heads the used list, and with 1 and 2 gone the free list starts at 3.
    EXPECT_EQ(things_used, 4);
    EXPECT_EQ(things_used_head, 999);
    std::vector<s16> free_list = walk_things(things_empty_head);
    EXPECT_EQ(free_list.size(), 995u);
    EXPECT_EQ(free_list.front(), 3);
    for (s16 i : free_list)
        EXPECT_TRUE(i != 2 && i != 500 && i != 999 && i != 1);
    // The next taken slot continues from the free list undisturbed.
    EXPECT_EQ(get_new_thing(), 3);
}

TEST_F(ThingPools, LookupsAndPredicates)
{
    s16 person = make_thing(TT_PERSON, 2, 100, 100);
    s16 item = make_sthing(TT_DROPPED_ITEM, 5, 100, 100);
    // Slot 0 counts as destroyed, so a caller holding no thing gets the same answer as one holding
    // a dead thing.
    EXPECT_TRUE(thing_is_destroyed(0));
    EXPECT_FALSE(thing_is_destroyed(person));
    things[person].Flag |= TngF_Destroyed;
    EXPECT_TRUE(thing_is_destroyed(person));

    Thing *null_thing = nullptr;
    // The lookup gives null for slot 0, for a number outside either pool and for a thing of
    // another type. Its result type is Thing * even for negative slots, so a simple thing has to
    // be cast back before use.
    EXPECT_EQ(get_thing_safe(person, TT_PERSON), &things[person]);
    EXPECT_EQ(get_thing_safe(0, TT_PERSON), null_thing);
    EXPECT_EQ(get_thing_safe(1000, TT_PERSON), null_thing);
    EXPECT_EQ(get_thing_safe(person, TT_VEHICLE), null_thing);
    EXPECT_EQ(get_thing_safe(item, TT_PERSON), null_thing);
    EXPECT_EQ(reinterpret_cast<SimpleThing *>(get_thing_safe(item, TT_DROPPED_ITEM)), &sthings[item]);
    EXPECT_EQ(get_thing_safe(-1501, TT_DROPPED_ITEM), null_thing);
    EXPECT_EQ(things[0].Type, TT_NONE);

    EXPECT_TRUE(thing_is_pickup_item(item));
    EXPECT_FALSE(thing_is_pickup_item(person));

    const int simple[] = {5, 17, 20, 21, 22, 24, 25, 26, 27, 30, 32, 36, 37, 50, 52, 53, 54};
    // The range runs past the known types on both sides, from -1 to 59, so that a number that
    // names no type is shown to count as not simple.
    for (int t = -1; t < 60; t++) {
        bool expected = std::find(std::begin(simple), std::end(simple), t) != std::end(simple);
        EXPECT_EQ((bool)thing_type_is_simple(t), expected) << t;
    }

    // A type number beyond the names gets a fixed text. For a person the name comes from the
    // subtype, so type 3 with subtype 7 must agree with person_type_name(7).
    EXPECT_STREQ(thing_type_name(57, 0), "OUTRANGED");
    EXPECT_STREQ(thing_type_name(3, 7), person_type_name(7));
    EXPECT_STREQ(thing_type_name(TT_TEMP_LIGHT, 0), "TEMP_LIGHT");
    EXPECT_STREQ(state_change_result_name(3), "goal unattainable");
}

TEST_F(ThingPools, EffectiveOwner)
{
    s16 agent = make_thing(TT_PERSON, 1, 10, 10);
    things[agent].Flag |= TngF_PlayerAgent;
    s16 civ = make_thing(TT_PERSON, 3, 10, 10);
    s16 mine = make_thing(TT_MINE, 48, 10, 10);
    s16 rocket = make_thing(TT_ROCKET, 0, 10, 10);
    things[civ].Owner = agent;
    things[mine].Owner = civ;
    things[rocket].Owner = agent;
    EXPECT_EQ(effective_owner_of_thing(nullptr), nullptr);
    EXPECT_EQ(effective_owner_of_thing(&things[agent]), &things[agent]);
    EXPECT_EQ(effective_owner_of_thing(&things[civ]), &things[civ]);  // not persuaded
    things[civ].Flag |= TngF_Persuaded;
    EXPECT_EQ(effective_owner_of_thing(&things[civ]), &things[agent]);
    // Ownership is followed one step only: the mine answers the civilian who laid it, although he
    // is persuaded and himself answers the agent. A rocket answers itself even with an owner set.
    EXPECT_EQ(effective_owner_of_thing(&things[mine]), &things[civ]);
    EXPECT_EQ(effective_owner_of_thing(&things[rocket]), &things[rocket]);
    // A mine without an owner (or with one that names no slot) answers the
    // null thing, never itself or a record outside the pool.
    const s16 no_owners[] = {0, -5, 1000};
    for (s16 o : no_owners) {
        things[mine].Owner = o;
        EXPECT_EQ(effective_owner_of_thing(&things[mine]), &things[0]) << o;
        // The civilian is still persuaded here, so he would answer his owner if there were one.
        // With a number that names no slot he falls back to himself, while the mine falls back to
        // slot 0.
        things[civ].Owner = o;
        EXPECT_EQ(effective_owner_of_thing(&things[civ]), &things[civ]) << o;
    }
}

TEST_F(ThingPools, CreatedItemsTakeTheirFramesFromTheWeaponKind)
{
    struct Case {
        u16 weapon;
        u16 start;
    } cases[] = {{0, 1058}, {2, 1055}, {20, 1055}, {6, 1087}, {13, 1087}, {10, 1088}, {12, 1088}, {1, 1003}, {31, 1003}};
    for (const Case &c : cases) {
        SimpleThing *p = create_item(300, AltHeight(2), 400, 1, c.weapon);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->StartFrame, c.start) << c.weapon;
        // The fixture's table gives 10000 + n for entry n, and the entry read is the one after
        // StartFrame. For weapon 0 the start is 1058, so entry 1059 gives frame 11059.
        EXPECT_EQ(p->Frame, 10000 + c.start + 1) << c.weapon;
        EXPECT_EQ(p->SubType, c.weapon);
        EXPECT_EQ(p->U.UEffect.WeaponType, c.weapon);
        EXPECT_EQ(p->X, 300 * 256);
        EXPECT_EQ(thing_fine_y(p).raw(), 2 * 256);
        EXPECT_EQ(p->Radius, 30);
        EXPECT_EQ(p->Flag, 4u);
    }
    EXPECT_EQ(ingame.DroppedItemsCount, 9);
    // 300 and 400 map units both divide to cell 1, so all nine items share the chain of cell
    // (1,1).
    EXPECT_EQ(chain(1, 1).size(), 9u);

    u16 used = sthings_used;
    // A coordinate of -1 or 32768 is off the map. The refusal must come before a slot is taken or
    // the item counted, which the two unchanged numbers below confirm.
    EXPECT_EQ(create_item(-1, AltHeight(0), 10, 0, 2), nullptr);
    EXPECT_EQ(create_item(10, AltHeight(0), 32768, 0, 2), nullptr);
    EXPECT_EQ(sthings_used, used);
    EXPECT_EQ(ingame.DroppedItemsCount, 9);
}

TEST_F(ThingPools, FramesBeyondTheAnimationTableAreRefused)
{
    // A table of 1000 entries: the item frames 1004 to 1089 lie beyond it.
    nstart_ani_end = nstart_ani + 2 * 1000;
    // Weapon 12 starts at 1088 and so needs entry 1089, past the 1000 in the table. The item is
    // still made, but with frame 0 instead of a value read from beyond the end.
    SimpleThing *p = create_item(10, AltHeight(0), 10, 0, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Frame, 0);
    // Entry 999 is the last one inside the table and must still work: the start is stored as 998
    // and the frame is 10999.
    s16 st = add_static(5, FineHeight(0), 5, 999, 0);
    EXPECT_EQ(sthings[st].Frame, 10999);
    EXPECT_EQ(sthings[st].StartFrame, 998);
    // The entry after 0xFFFF is 65536. The sum must not wrap round to entry 0, which would pass
    // the range check and give an ordinary frame.
    sthings[st].StartFrame = 0xFFFF;
    reset_sthing_frame(&sthings[st]);
    EXPECT_EQ(sthings[st].Frame, 0);
    EXPECT_NE(log_text().find("outside the animation start table"), std::string::npos);
}

TEST_F(ThingPools, StaticsAndTimePodsAreMadeOnTheMap)
{
    s16 st = add_static(3, FineHeight(77), 4, 20, 9);
    ASSERT_LT(st, 0);
    const SimpleThing *p = &sthings[st];
    // add_static takes map units and places the thing in the middle of one: 3 becomes 3 * 256 +
    // 127 = 895 in the finer unit. A cell is 65536 of those wide, so the static lies in cell
    // (0,0).
    EXPECT_EQ(p->X, 3 * 256 + 127);
    EXPECT_EQ(thing_fine_y(p).raw(), 77);
    EXPECT_EQ(p->Z, 4 * 256 + 127);
    EXPECT_EQ(p->Frame, 10020);
    EXPECT_EQ(p->StartFrame, 19);
    EXPECT_EQ(p->Radius, 64);
    EXPECT_EQ(p->Timer1, 9);
    EXPECT_EQ(map_element(0, 0)->MapwhoHead, st);

    SimpleThing *pod = create_time_pod(700, AltHeight(1), 800, 55);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->Type, TT_TIME_POD);
    EXPECT_EQ(pod->Timer1, 55);
    // 700 / 256 is 2 and 800 / 256 is 3, hence cell (2,3); the pod, being the newest there, heads
    // the chain.
    EXPECT_EQ(map_element(2, 3)->MapwhoHead, pod->SelfIndex);
    EXPECT_EQ(create_time_pod(-1, AltHeight(0), 0, 1), nullptr);

    SimpleThing *bomb = init_nuclear_bomb(900, AltHeight(0), 900);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->Flag, 0x10080004u);
    EXPECT_EQ(bomb->Radius, 64);
}

// A bomb's flash lights the faces around it as much on raised ground as on
// flat ground: its centre stands at the bomb's height in the unit of the
// object points (eighths), not at the map height.
TEST_F(ThingPools, NuclearFlashLightsRaisedGroundAsFlatGround)
{
    ObjectPoint *saved_points = game_object_points;
    Object *saved_objects = game_objects;
    const u32 saved_points_limit = game_object_points_limit, saved_objects_limit = game_objects_limit;
    std::vector<ObjectPoint> points(2);
    std::vector<Object> objects(2);
    game_object_points = points.data(), game_object_points_limit = (u32)points.size();
    game_objects = objects.data(), game_objects_limit = (u32)objects.size();
    // The face refers to object 1 and point 1, so entry 0 of both tables stays unused. The point
    // is all zero, which puts the corner exactly at the object's own position.
    ObjectFace3 face{};
    face.Object = 1;
    face.PointNo[0] = 1;
    s32 shade[2];
    for (int raised = 0; raised < 2; raised++) {
        const AltHeight ground(raised ? 64 : 0);
        // A wall corner on the ground 1000 map units from the bomb.
        objects[1] = Object{};
        objects[1].MapX = 900 + 1000, objects[1].MapZ = 900;
        // The object is raised by the same height as the bomb, only expressed in eighths. The
        // height difference is then 0 in both passes, and the 1000 units along X are the whole
        // distance.
        set_object_height_base(objects[1], alt_to_eighths(ground));
        ASSERT_NE(init_nuclear_bomb(900, ground, 900), nullptr);
        set_nuclear_shade_timer(1);
        TqPolyPoint corner{};
        shade[raised] = recalculate_enginepoint_shade_nuclear3(&corner, &face, 0);
    }
    // The distance squared is 1000000, and shifted down by 17 it is 7, so the shade is 16777216 /
    // 7 = 2396745. If the heights were compared in different units, the raised pass would see a
    // larger distance and give a smaller shade.
    EXPECT_EQ(shade[0], 0x1000000 / ((1000 * 1000) >> 17));
    EXPECT_EQ(shade[1], shade[0]);
    // The flash is ended and the tables are put back before the vectors go out of scope, or the
    // globals would point at freed memory.
    set_nuclear_shade_timer(0);
    game_object_points = saved_points, game_object_points_limit = saved_points_limit;
    game_objects = saved_objects, game_objects_limit = saved_objects_limit;
}

TEST_F(ThingPools, DescriptionsForTheLog)
{
    s16 i = make_thing(TT_ROCKET, 0, 1000, 2000, 3);
    // Health and flags are printed only when they are not 0, so each of the two descriptions shows
    // one of them and leaves the other out.
    things[i].Health = 0;
    things[i].Flag = 0x2;
    char buf[128];
    snprint_thing(buf, sizeof(buf), &things[i]);
    EXPECT_STREQ(buf, "T01 = ROCKET( Coord(1000,3,2000), Flag(0x2) )");
    things[i].Health = 42;
    things[i].Flag = 0;
    snprint_thing(buf, sizeof(buf), &things[i]);
    EXPECT_STREQ(buf, "T01 = ROCKET( Coord(1000,3,2000), Health(42) )");
    // Twelve bytes hold 11 characters and the closing zero. The text is cut, and the result is the
    // 11 characters written, not the length the full text would have had as with snprintf.
    char small[12];
    int n = snprint_thing(small, sizeof(small), &things[i]);
    EXPECT_STREQ(small, "T01 = ROCKE");
    EXPECT_EQ(n, 11);

    s16 s = make_sthing(TT_BANG, 0, 1, 2);
    sthings[s].Flag = 0;
    snprint_sthing(buf, sizeof(buf), &sthings[s]);
    EXPECT_STREQ(buf, "T-1 = BANG( Coord(1,0,2) )");
}

TEST_F(ThingPools, PositionsInMapCoordinates)
{
    s16 person = make_thing(TT_PERSON, 1, 1000, 2000);
    // Each kind of thing keeps its height in another unit and must come out in eighths. 32 fine
    // units make one eighth, so 32 * 50 gives 50; an ordinary building uses the finer unit, where
    // 256 * 70 gives 70. The gun, subtype 32, is a building but is read in fine units like the
    // person.
    set_thing_fine_y(&things[person], FineHeight(32 * 50));
    s16 bld = make_thing(TT_BUILDING, 3, 10, 20);
    set_building_fine8_y(&things[bld], Fine8Height(256 * 70));
    s16 gun = make_thing(TT_BUILDING, 32, 10, 20);
    set_thing_fine_y(&things[gun], FineHeight(32 * 70));
    s16 x, z;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, person);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y.raw(), 50);
    EXPECT_EQ(z, 2000);
    // Null may be passed for coordinates the caller does not want.
    get_thing_position_mapcoords(nullptr, &y, nullptr, bld);
    EXPECT_EQ(y.raw(), 70);
    get_thing_position_mapcoords(nullptr, &y, nullptr, gun);
    EXPECT_EQ(y.raw(), 70);
    // The differences are 1000 - 10 = 990 and 2000 - 20 = 1980. The height difference is passed as
    // 0 although the things stand at 70 and 50, so this distance is measured on the ground alone.
    EXPECT_EQ(get_things_distance_mapcoords_fast(bld, person), map_distance_deltas_fast(990, 0, 1980));
}

TEST_F(ThingPools, ReplacingAThingMakesAnAgentInItsSlot)
{
    for (int i = 0; i < 5; i++)
        make_thing(TT_BUILDING, 1, 100, 100);
    s16 t = 3;
    things[t].State = 7;
    // The slot stays in use throughout, so the count remains 5. It has to leave the old cell,
    // where four of the five buildings remain, and join the new one: 2000 / 256 is 7 and 3000 /
    // 256 is 11. The earlier State of 7 must not survive.
    replace_thing_given_thing_idx(2000, AltHeight(0), 3000, 42, t);
    EXPECT_EQ(unkn01_thing_idx, t);
    EXPECT_EQ(things_used, 5);
    EXPECT_EQ(chain(0, 0).size(), 4u);
    EXPECT_EQ(things[t].Type, TT_PERSON);
    EXPECT_EQ(things[t].State, 0);
    EXPECT_EQ(things[t].Owner, 42);
    EXPECT_EQ(chain(2000 >> 8, 3000 >> 8), std::vector<s16>({t}));
}

} // namespace

TEST_F(ThingPools, GuardedListWalkVisitsInOrderSurvivesRemovalAndStopsOnACycle)
{
    s16 a = get_new_thing(), b = get_new_thing(), c = get_new_thing();
    ASSERT_NE(c, 0);
    // In list order, the visitor removing the thing it is given.
    std::vector<s16> seen;
    // The walk must know the next slot by other means than the visited thing's link, since
    // removing b hands that link over to the free list. Slot a must still follow.
    EXPECT_TRUE(for_each_used_thing([&](s16 i) {
        seen.push_back(i);
        if (i == b)
            remove_thing(i);
        return true;
    }));
    EXPECT_EQ(seen, std::vector<s16>({c, b, a}));
    EXPECT_EQ(walk_things(things_used_head), std::vector<s16>({c, a}));
    // The visitor ends the walk.
    seen.clear();
    EXPECT_TRUE(for_each_used_thing([&](s16 i) {
        seen.push_back(i);
        return false;
    }));
    EXPECT_EQ(seen, std::vector<s16>({c}));
    // A list that loops back on itself ends after the limit, reported.
    things[a].ListNext = c;
    seen.clear();
    // False is kept for a walk cut off by its limit; a visitor that ends the walk early, as above,
    // gets true. The limit is the count of used things, here 2, so c and a are each seen once
    // before the loop is noticed.
    EXPECT_FALSE(for_each_used_thing([&](s16 i) {
        seen.push_back(i);
        return true;
    }));
    EXPECT_EQ(seen.size(), (size_t)things_used);
    // A link out of the pool (a simple thing's slot) ends the walk there.
    things[c].ListNext = -5;
    seen.clear();
    EXPECT_TRUE(for_each_used_thing([&](s16 i) {
        seen.push_back(i);
        return true;
    }));
    EXPECT_EQ(seen, std::vector<s16>({c}));
    things[c].ListNext = a;
    things[a].ListNext = 0;
}

static void free_pool_slot(s16 i, TqBool simple)
{
    // The caller says which pool the slot belongs to, so the cases below can run the same actions
    // on both.
    if (simple)
        remove_sthing(i);
    else
        remove_thing(i);
}

// A thing freed during a walk before its visit gets none, whoever frees it
// (the visited thing, a walk started inside the visit), and the walk stays on
// the used list: it neither runs into the free list nor, when the freed slot
// is taken again and stands at the head, comes back to things already seen.
// Every other thing is visited once, in list order. Both pools.
TEST_F(ThingPools, UsedListWalkGivesNoVisitToAThingFreedBeforeIt)
{
    struct Case {
        const char *what;
        // Run while visiting the newest thing; `older` holds the other three,
        // newest first.
        void (*act)(const s16 *older, TqBool simple);
        // Positions rather than slot numbers are listed, because the slots are positive in one
        // pool and negative in the other.
        int expect_seen[4]; // indices into {newest, older...}, -1 ends
    };
    const Case cases[] = {
        {"the next one freed", [](const s16 *o, TqBool s) { free_pool_slot(o[0], s); }, {0, 2, 3, -1}},
        {"the next one freed and its slot taken again",
            [](const s16 *o, TqBool s) {
                free_pool_slot(o[0], s);
                // The free list gives back the slot freed last, so the same number returns to use,
                // now at the head of the used list, behind the walk. If the walk had merely kept
                // this number as its next slot, it would start over from the head.
                ASSERT_EQ(s ? get_new_sthing() : get_new_thing(), o[0]);
            },
            {0, 2, 3, -1}},
        {"two later ones freed, the farther first",
            [](const s16 *o, TqBool s) {
                // After the farther one is gone, the next one links straight to the last. Freeing
                // that next one must then move the walk on to the last, position 3.
                free_pool_slot(o[1], s);
                free_pool_slot(o[0], s);
            },
            {0, 3, -1, -1}},
        {"the next one freed by a walk inside the visit",
            [](const s16 *o, TqBool s) {
                // The inner walk runs over the same list while the outer one waits in its visit.
                // The removal has to correct both, or the outer walk would go on with the freed
                // slot.
                const s16 victim = o[0];
                if (s)
                    for_each_used_sthing([victim](s16 i) {
                        if (i == victim)
                            remove_sthing(i);
                        return true;
                    });
                else
                    for_each_used_thing([victim](s16 i) {
                        if (i == victim)
                            remove_thing(i);
                        return true;
                    });
            },
            {0, 2, 3, -1}},
        {"the last one freed", [](const s16 *o, TqBool s) { free_pool_slot(o[2], s); }, {0, 1, 2, -1}},
    };
    for (TqBool simple : {false, true}) {
        for (const Case &c : cases) {
            init_just_things();
            s16 made[4];
            for (s16 &m : made)
                m = simple ? get_new_sthing() : get_new_thing();
            // New slots go to the head of the list, so the order of creation is reversed: slots 1
            // to 4 are visited as 4, 3, 2, 1. In the first case slot 3 is freed while 4 is
            // visited, and 4, 2, 1 are expected.
            const s16 slots[4] = {made[3], made[2], made[1], made[0]}; // list order: newest first
            std::vector<s16> seen, expect;
            for (int k : c.expect_seen)
                if (k >= 0)
                    expect.push_back(slots[k]);
            auto visit = [&](s16 i) {
                seen.push_back(i);
                // The action runs during the first visit only, when all three older things are
                // still to come.
                if (i == slots[0])
                    c.act(&slots[1], simple);
                return true;
            };
            EXPECT_TRUE(simple ? for_each_used_sthing(visit) : for_each_used_thing(visit));
            EXPECT_EQ(seen, expect) << c.what << (simple ? " (simple things)" : "");
            // No walk may remain noted once the call has returned, the nested one included; a
            // later removal would otherwise try to correct a walk that is over.
            EXPECT_EQ(used_list_walks, nullptr) << c.what;
        }
    }
    // One search after all cases shows that no action removed a slot twice, in either pool.
    EXPECT_EQ(log_text().find("not in use"), std::string::npos) << log_text();
}
