// Statics on fire and fires: each static kind's outcome, the lights going
// out, flyer blast damage, scale effects at the map edge; fires of every
// kind, the cell marks of debris fires, the burning of people, statics and
// razor wire in the fire's cell, the flame steps and sizes, an empty pool,
// and two runs of burning streets from one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "engine_records.h"
#include "enginexpl.h"
#include "fire.h"
#include "people.h"
#include "people_death.h"
#include "statics.h"
#include "thing_process.h"
#include "vehicle.h"
#include "bang.h"

namespace {

// The record of calls made through the hooks. The hook lambdas capture nothing and cannot reach
// the fixture, so they write to this one list, which SetUp empties before each test.
std::vector<std::string> &fire_seen()
{
    static std::vector<std::string> seen;
    return seen;
}
void saw(const std::string &s) { fire_seen().push_back(s); }

// Replaces the hooks through which statics and fires reach sound, explosions, shockwaves and
// deaths with recorders. A test sets something on fire and then compares seen() with the expected
// calls in their exact order, which also pins down the order of the steps inside the code under
// test.
class Fires : public WeaponWorld {
protected:
    // Small pools owned by the fixture; the game's pointers are aimed at them in SetUp and cleared
    // in TearDown before the vectors go. Both counts start at 1, so record 0 is never in use and a
    // link of 0 can mean none.
    std::vector<FullLight> lights = std::vector<FullLight>(16);
    std::vector<LightCommand> commands = std::vector<LightCommand>(16);

    void SetUp() override
    {
        WeaponWorld::SetUp();
        // Puts all 511 flames on the free list and the count of burning flames at 0, which the
        // pool checks rely on.
        FIRE_init();
        fire_seen().clear();
        game_full_lights = lights.data();
        game_light_commands = commands.data();
        next_full_light = next_light_command = 1;
        // The defaults come first, so a hook that is not replaced below still has its real
        // function.
        statics_hooks = statics_hooks_default;
        statics_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            saw("sample " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        // The volume is recorded for statics, as it differs by kind: 127 for most of those with a
        // sound, 60 for kind 1100.
        statics_hooks.play_dist_ssample = [](void *, s16 s, u16 vol, u16, u16, s8 loop, u8) -> SampleInfo * {
            saw("ssample " + std::to_string(s) + " v" + std::to_string(vol) + (loop ? " loop" : ""));
            return nullptr;
        };
        statics_hooks.bang_new4 = [](s32, FineHeight, s32, s32 type) { saw("bang " + std::to_string(type)); };
        statics_hooks.do_shockwave = [](s32, AltHeight, s32, s32 r, s32 s, Thing *) {
            saw("shock " + std::to_string(r) + "," + std::to_string(s));
        };
        // Only the kind is noted and no fire is made, so burning a static takes no flame from the
        // pool and adds nothing to the cell.
        statics_hooks.FIRE_new = [](s32, EighthHeight, s32, u8 kind) { saw("fire " + std::to_string(kind)); };
        statics_hooks.start_crashing = [](Thing *p) { saw("crash@" + std::to_string(p->SelfIndex)); };
        fire_hooks = fire_hooks_default;
        fire_hooks.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8 loop, u8) -> SampleInfo * {
            saw("ssample " + std::to_string(s) + (loop ? " loop" : ""));
            return nullptr;
        };
        // Does nothing and records nothing. The random draw for the light is still made by the
        // caller, which is why tests that choose a seed count it as draw 0.
        fire_hooks.apply_super_quick_light = [](s16, s16, u16) {};
        fire_hooks.set_person_dead = [](Thing *p, u16 how) {
            saw("dead@" + std::to_string(p->SelfIndex) + " " + std::to_string(how));
        };
        // Leaves the static as it is. Tests that need it to leave the cell install their own
        // version.
        fire_hooks.set_static_on_fire = [](SimpleThing *p) { saw("static@" + std::to_string(p->SelfIndex)); };
        fire_hooks.bang_new4 = [](s32, FineHeight, s32, s32 type) { saw("bang " + std::to_string(type)); };
        // A shockwave without an owner is written as "by 0".
        fire_hooks.do_shockwave = [](s32, AltHeight, s32, s32 r, s32 s, Thing *p_owner) {
            saw("shock " + std::to_string(r) + "," + std::to_string(s) + " by "
                + std::to_string(p_owner ? p_owner->SelfIndex : 0));
        };
        fire_hooks.snap_razor_wire = [](Thing *p) { saw("snap@" + std::to_string(p->SelfIndex)); };
    }
    void TearDown() override
    {
        statics_hooks = statics_hooks_default;
        fire_hooks = fire_hooks_default;
        game_full_lights = nullptr;
        game_light_commands = nullptr;
        next_full_light = next_light_command = 0;
        WeaponWorld::TearDown();
    }

    // Joins the records with bars, in the order of the calls. An empty string means that no hook
    // wrote anything.
    static std::string seen()
    {
        std::string s;
        for (const std::string &e : fire_seen())
            s += (s.empty() ? "" : "|") + e;
        return s;
    }

    // A static of the given kind at height 40, kept in StartFrame because that is where the
    // burning code reads the kind. Timer, flags and effect data are zeroed, so every value checked
    // afterwards was put there by the burning, and no lights are attached.
    s16 static_of(u16 kind, s32 mx, s32 mz)
    {
        const s16 s = make_sthing(TT_STATIC, 0, mx, mz, 40);
        sthings[s].StartFrame = kind;
        sthings[s].Timer1 = 0;
        sthings[s].Flag = 0;
        sthings[s].U.UEffect = TngUEffect{};
        return s;
    }

    // The fires in play, newest first.
    static std::vector<s16> fires()
    {
        std::vector<s16> out;
        // The callback returns true to go on to the next thing. The indices are copied out, so a
        // caller may remove fires while going through the result.
        for_each_used_sthing([&out](s16 i) {
            if (sthings[i].Type == TT_FIRE)
                out.push_back(i);
            return true;
        });
        return out;
    }

    // A fire's flames, head first.
    static std::vector<u16> flames_of(s16 fire)
    {
        std::vector<u16> out;
        // Index 0 ends the chain. The size bound stops a chain that has been tied into a loop, so
        // such a mistake shows as a wrong count and not as a hang.
        for (u16 f = (u16)sthings[fire].U.UEffect.FlameHead; f != 0 && out.size() < FIRE_FLAMES_COUNT;
             f = FIRE_flame[f].Next)
            out.push_back(f);
        return out;
    }

    static u32 free_flames()
    {
        u32 n = 0;
        // The free list starts at word_1E08B8 and uses the same Next field as a fire's chain, so a
        // flame can be on only one of the two.
        for (u16 f = word_1E08B8; f != 0 && n < FIRE_FLAMES_COUNT; f = FIRE_flame[f].Next)
            n++;
        return n;
    }

    // A flameless fire at a map point, made by hand.
    s16 bare_fire(s32 mx, s32 mz)
    {
        const s16 f = make_sthing(TT_FIRE, 0, mx, mz);
        // Clears FlameHead with the rest. Without flames, ASM_FIRE_process_flame has only the cell
        // and its occupants to deal with.
        sthings[f].U.UEffect = TngUEffect{};
        return f;
    }

    // One flame pushed on a fire by hand.
    static u16 hand_flame(s16 fire, u8 type, u8 life, u8 step, s16 y = 0)
    {
        // Takes the head of the free list and raises the burning count with it, so that free and
        // burning flames still add up to 511. The list must not be empty when this is called.
        const u16 f = word_1E08B8;
        // Next has to be read before the record is cleared two lines below, or the rest of the
        // free list would be lost.
        word_1E08B8 = FIRE_flame[f].Next;
        dword_1E08BC++;
        FIRE_flame[f] = FireFlame{};
        FIRE_flame[f].Type = type;
        FIRE_flame[f].Life = life;
        FIRE_flame[f].StepTimer = step;
        FIRE_flame[f].AnimSpeed = 50;
        FIRE_flame[f].AnimTimer = 127;
        FIRE_flame[f].SizeAccel = -1;
        // A thing's position has eight fraction bits and a flame's has none.
        FIRE_flame[f].X = (s16)(sthings[fire].X >> 8);
        FIRE_flame[f].Z = (s16)(sthings[fire].Z >> 8);
        FIRE_flame[f].Y = y;
        // Puts the flame at the head of the fire's chain, so one pushed earlier ends up further
        // back.
        FIRE_add_flame(fire, f);
        return f;
    }

    // A seed from which the draws numbered in `want` (0 the first) all give
    // (random & mask) == 0.
    static u32 seed_where(std::vector<int> want, u16 mask)
    {
        for (u32 s = 1; s < 200000; s++) {
            lqSeed = s;
            bool ok = true;
            for (int i = 0, w = 0; w < (int)want.size(); i++) {
                const u16 r = LqRandomAnyShort();
                if (i == want[w]) {
                    ok = ok && (r & mask) == 0;
                    w++;
                }
            }
            if (ok)
                return s;
        }
        // The failure is noted and 1 returned, so the test carries on to its own checks.
        ADD_FAILURE() << "no seed";
        return 1;
    }
};

// Statics ------------------------------------------------------------------------

TEST_F(Fires, EachStaticKindTakesItsOutcome)
{
    // calls is the whole record joined by bars, look the StartFrame after burning, and removed
    // tells whether the static must be off its cell and its slot free.
    struct Case {
        u16 kind;
        const char *calls;
        s16 state, timer;
        u16 look;
        bool removed;
    };
    // The rows group by outcome: explode and go dark as 1052, keep their look with a timer of 40,
    // start one or two fires and change their look, or end as 1058 in state 36. The last two
    // vanish at once.
    const Case cases[] = {
        {1004, "ssample 54 v127|bang 120|shock 768,100", 12, 9, 1052, false},
        {999, "ssample 54 v127|bang 115|shock 768,100", 12, 9, 1052, false},
        {1038, "ssample 54 v127|bang 120|shock 768,100", 12, 9, 1052, false},
        {1050, "ssample 54 v127|bang 115|shock 768,100", 12, 9, 1052, false},
        {1030, "", 12, 40, 1030, false},
        {1001, "fire 4|fire 4", 12, 40, 1061, false},
        {1049, "fire 4|fire 4", 12, 40, 1063, false},
        {1034, "fire 2", 12, 40, 1064, false},
        {1035, "fire 2", 12, 40, 1062, false},
        {1047, "fire 2", 12, 40, 1065, false},
        {1062, "", 13, 0, 1062, false},
        {1028, "ssample 37 v127|bang 20|shock 768,200", 36, 100, 1058, false},
        {1025, "ssample 32 v127 loop", 36, 100, 1058, false},
        {1026, "ssample 31 v127 loop", 36, 100, 1058, false},
        {1027, "", 36, 100, 1058, false},
        {1006, "", 0, 0, 0, true},
        {1100, "ssample 37 v60|bang 20|shock 768,100", 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        fire_seen().clear();
        const s16 s = static_of(c.kind, 3000, 3000);
        // Counted with the static already made. Once that has gone and one thing has come in its
        // place, the number must be the same again.
        const u16 used = sthings_used;
        set_static_on_fire(&sthings[s]);
        EXPECT_EQ(seen(), c.calls);
        // 3000 >> 8 is 11, the tile that holds the static on both axes.
        const std::vector<s16> on_cell = chain(3000 >> 8, 3000 >> 8);
        const bool listed = std::find(on_cell.begin(), on_cell.end(), s) != on_cell.end();
        EXPECT_EQ(!listed, c.removed);
        if (c.removed) {
            EXPECT_EQ(sthings[s].Type, TT_NONE);
        } else {
            EXPECT_EQ(sthings[s].State, c.state);
            EXPECT_EQ(sthings[s].Timer1, c.timer);
            EXPECT_EQ(sthings[s].StartFrame, c.look);
            EXPECT_NE(sthings[s].Flag & TngF_Destroyed, 0u);
            if (c.look == 1058) {
                EXPECT_EQ(sthings[s].Frame, 10000 + 1058);
            }
            // Taken off the cell's chain before the slot is given back, or the chain would lead
            // into a free slot.
            delete_snode(&sthings[s]);
            remove_sthing(s);
        }
        // What the gas, bomb and flame kinds leave behind.
        if (c.kind == 1025 || c.kind == 1026 || c.kind == 1027 || c.kind == 1006) {
            // The static is gone, the thing it left has come.
            ASSERT_EQ(sthings_used, used);
            // New things go to the head of the used list, so the one just left behind is found
            // there.
            const s16 made = sthings_used_head;
            const SimpleThing &m = sthings[made];
            if (c.kind == 1027) {
                EXPECT_EQ(m.Type, TT_NUCLEAR_BOMB);
                EXPECT_EQ(m.Timer1, 19);
                EXPECT_EQ(m.Radius, -5);
            } else if (c.kind == 1006) {
                EXPECT_EQ(m.Type, TT_SCALE_EFFECT);
                EXPECT_EQ(m.SubType, 57);
                EXPECT_EQ(m.Timer1, 40);
                EXPECT_EQ(m.Frame, 10000 + 924);
                EXPECT_EQ(m.StartFrame, 0);
                EXPECT_EQ(m.Scale, 0);
                // The point of the static is kept as well, in whole map units: 3000, 40, 3000.
                EXPECT_EQ(m.U.UEffect.AX, 3000);
                EXPECT_EQ(m.U.UEffect.AY, 40);
                EXPECT_EQ(m.U.UEffect.AZ, 3000);
            } else {
                EXPECT_EQ(m.Type, TT_CANISTER);
                EXPECT_EQ(m.SubType, c.kind == 1025 ? 4 : 5);
            }
            delete_snode(&sthings[made]);
            remove_sthing(made);
        }
    }
}

TEST_F(Fires, LightsGoOutUpToTheCountsAndCommandsBelowTheirCount)
{
    // Lights 1 -> 2 -> 3 -> 1 (a loop); light 3 lies at the fill count.
    next_full_light = 3;
    next_light_command = 4;
    // Light 1 has command 2, light 2 has command 4 and light 3 has command 3. That places one
    // command below the count of 4, one exactly on it, and one behind a light that is itself not
    // to be touched.
    const u16 cmd_of[] = {0, 2, 4, 3};
    for (u16 i = 1; i <= 3; i++) {
        lights[i].Intensity = 100;
        lights[i].Command = cmd_of[i];
        // i % 3 + 1 leads 1 to 2, 2 to 3 and 3 back to 1, so no link of 0 ever ends the walk.
        lights[i].NextLight = (u16)(i % 3 + 1);
    }
    for (LightCommand &c : commands)
        c.Kind = LCmdK_FLICKER;
    const s16 s = static_of(1030, 2000, 2000);
    sthings[s].U.UEffect.LightHead = 1;
    set_static_on_fire(&sthings[s]);
    EXPECT_EQ(lights[1].Intensity, 0);
    EXPECT_EQ(lights[2].Intensity, 0);
    // Its index equals next_full_light, so the walk stops before it: the light keeps its 100 and
    // command 3 keeps its kind, although 3 is below the command count.
    EXPECT_EQ(lights[3].Intensity, 100);
    EXPECT_EQ(commands[2].Kind, LCmdK_ON_FIRE);
    // Command 4 is one past the filled ones: untouched.
    EXPECT_EQ(commands[4].Kind, LCmdK_FLICKER);
    EXPECT_EQ(commands[3].Kind, LCmdK_FLICKER);

    // A loop within the count ends by the step bound.
    next_full_light = 4;
    // With the count at 4 all three lights are inside it, so the index check no longer breaks the
    // loop and only the bound on steps can. Light 3 now has to go dark.
    lights[3].Intensity = 100;
    sthings[s].U.UEffect.LightHead = 1;
    set_static_on_fire(&sthings[s]);
    EXPECT_EQ(lights[3].Intensity, 0);
    EXPECT_EQ(commands[3].Kind, LCmdK_ON_FIRE);

    // A record outside the pool is ignored.
    SimpleThing outside = sthings[s];
    // The copy would carry the state set by the burning above; zeroed, it shows that nothing was
    // written.
    outside.State = 0;
    set_static_on_fire(&outside);
    EXPECT_EQ(outside.State, 0);
}

// Calls the blast directly, one flyer at a time, to pin the loss at chosen distances. A last flyer
// is then hit through a burning static, to see what follows when its health runs out.
TEST_F(Fires, FlaresHurtOnlyFlyersInTheAirByDistance)
{
    struct Case {
        s32 dx, dz;   // map units from the blast
        s16 state;
        s32 strength;
        s16 loss;
    };
    // The loss falls in a straight line to nothing at 625 units. At full strength 5000 it is 5859
    // in the middle; at 300 units 325/625 of that is left, 3046, and at 624 only 9. Half the
    // strength gives half the loss, 2929.
    const Case cases[] = {
        {0, 0, 65, 5000, 5859},
        {300, 0, 58, 5000, 3046},
        {0, -300, 66, 5000, 3046},
        {624, 0, 67, 5000, 9},
        {625, 0, 58, 5000, 0},
        {0, 0, 0, 5000, 0},        // parked
        {0, 0, 65, 2500, 2929},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dz) + " state " + std::to_string(c.state));
        fire_seen().clear();
        const s16 v = make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 5000 + c.dx, 5000 + c.dz);
        things[v].State = c.state;
        things[v].Health = 10000;
        things[v].U.UVehicle.TrafficFlags = 0;
        // The blast takes its position with eight fraction bits, and make_thing takes whole map
        // units.
        apply_unkn_vehicle50_damage(5000 << 8, 5000 << 8, c.strength);
        EXPECT_EQ(things[v].Health, 10000 - c.loss);
        // The burning mark comes with any loss at all, even the 9 at the rim, and not without one.
        EXPECT_EQ((things[v].U.UVehicle.TrafficFlags & VehTF_BURNING) != 0, c.loss > 0);
        // The largest loss leaves 4141 of the 10000, so nothing crashes and no sound is played.
        EXPECT_EQ(seen(), "");
        // Removed after each row, so that a blast meets exactly one flyer.
        delete_node(&things[v]);
        remove_thing(v);
    }
    // Health run out: destroyed, crashing, with its sample.
    const s16 v = make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 5000, 5000);
    things[v].State = 65;
    // Exactly the loss in the middle of the blast, so health ends at 0: reaching zero already
    // destroys the flyer, without going below it.
    things[v].Health = 5859;
    const s16 flare = static_of(999, 5000, 5000);
    set_static_on_fire(&sthings[flare]);
    EXPECT_LE(things[v].Health, 0);
    EXPECT_NE(things[v].Flag & TngF_Destroyed, 0u);
    // The order shows that the flyer is hit between the bang and the shockwave of the flare.
    EXPECT_EQ(seen(), "ssample 54 v127|bang 115|crash@" + std::to_string(v) + "|sample 95@" + std::to_string(v)
        + "|shock 768,100");
}

TEST_F(Fires, ScaleEffectsOnlyOnTheMapAndBelowThePoolLimit)
{
    struct Case {
        s32 x, z;
        bool made;
    };
    // A side of the map is 128 tiles of 256 units, so 0x7FFF is the last valid coordinate and
    // 0x8000 the first beyond it. Each axis is tried on its own.
    const Case cases[] = {{0x7FFF, 0x7FFF, true}, {0x8000, 10, false}, {10, 0x8000, false}, {-1, 10, false},
        {0, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        const u16 used = sthings_used;
        SimpleThing *p = create_scale_effect(c.x, AltHeight(7), c.z, 1087, 8);
        EXPECT_EQ(p != nullptr, c.made);
        // A refused effect must not use up a slot.
        EXPECT_EQ(sthings_used, used + (c.made ? 1 : 0));
        if (p == nullptr)
            continue;
        EXPECT_EQ(p->Type, TT_SCALE_EFFECT);
        EXPECT_EQ(p->SubType, 0);
        EXPECT_EQ(p->X, c.x << 8);
        EXPECT_EQ(thing_fine_y(p).raw(), 7 << 8);
        EXPECT_EQ(p->Frame, 10000 + 1087);
        // One less than the frame number that was asked for, 1087.
        EXPECT_EQ(p->StartFrame, 1086);
        EXPECT_EQ(p->Radius, 64);
        EXPECT_EQ(p->Flag, TngF_Unkn0004);
        EXPECT_EQ(p->Timer1, 8);
        // The new effect goes to the head of the chain of its own tile.
        EXPECT_EQ(map_element(c.x >> 8, c.z >> 8)->MapwhoHead, p->SelfIndex);
    }
    // Fills the pool with plain slots up to the limit. Position and frame would be accepted, so
    // the refusal that follows is due to the pool alone.
    while (sthings_used < STHINGS_TAKE_LIMIT)
        ASSERT_NE(get_new_sthing(), 0);
    EXPECT_EQ(create_scale_effect(100, AltHeight(0), 100, 1087, 8), nullptr);
    EXPECT_EQ(sthings_used, STHINGS_TAKE_LIMIT);
}

// The flares hurt a flyer hovering over the static with their kind's
// strength; the other kinds leave it alone.
TEST_F(Fires, StaticKindsHurtFlyersWithTheirFlaresStrength)
{
    struct Case {
        u16 kind;
        s16 loss;
    };
    // 5859 is the loss for a blast of 5000 and 2929 for one of 2500, both at distance 0.
    const Case cases[] = {
        {1004, 2929}, {1038, 2929}, {999, 5859}, {1002, 5859}, {1008, 5859}, {1032, 5859}, {1037, 5859},
        {1050, 5859}, {1028, 0}, {1030, 0}, {1001, 0}, {1100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const s16 v = make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 5000, 5000);
        things[v].State = 65;
        things[v].Health = 10000;
        const s16 s = static_of(c.kind, 5000, 5000);
        set_static_on_fire(&sthings[s]);
        EXPECT_EQ(10000 - things[v].Health, c.loss);
        delete_node(&things[v]);
        remove_thing(v);
        // Kind 1100 removes itself while burning. Taking it off its cell and giving back its slot
        // a second time would harm both lists.
        if (sthings[s].Type == TT_STATIC) {
            delete_snode(&sthings[s]);
            remove_sthing(s);
        }
    }
}

// Scale effects are made while fewer than 1496 simple things are in use.
TEST_F(Fires, ScaleEffectsUpToTheSimpleThingLimit)
{
    struct Case {
        u16 used;
        bool made;
    };
    // The rows must rise, because the loop below only ever adds things. After row 1494 has made
    // its effect, 1495 are in use and the next row needs no filling.
    for (const Case &c : {Case{1494, true}, Case{1495, true}, Case{1496, false}}) {
        SCOPED_TRACE(c.used);
        while (sthings_used < c.used)
            ASSERT_NE(get_new_sthing(), 0);
        ASSERT_EQ(sthings_used, c.used);
        // The count is compared before the new effect is added: with 1495 in use one more is made,
        // and 1496 refuses.
        EXPECT_EQ(create_scale_effect(100, AltHeight(0), 100, 1087, 8) != nullptr, c.made);
        EXPECT_EQ(sthings_used, c.used + (c.made ? 1 : 0));
    }
}

// Fires --------------------------------------------------------------------------

TEST_F(Fires, KindsStartTheirFlames)
{
    struct Case {
        u8 kind;
        std::vector<u8> types;   // head first: the last made first
        std::vector<int> timers; // -1: any in the kind's range
    };
    // Twelve flames of type 5 in front of eight of type 4. As the chain is listed newest first,
    // the type 4 flames are the ones made first.
    std::vector<u8> rocket(8, 5);
    rocket.insert(rocket.end(), 4, 5);
    rocket.insert(rocket.end(), 8, 4);
    const Case cases[] = {
        {1, rocket, {}},
        {2, {10}, {2}},
        {3, {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6}, {}},
        {4, {21, 21}, {12, 6}},
        {5, {21}, {12}},
        {6, {}, {}},
        {0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.kind);
        // A full pool and a count of 0 for each row, so that the count can be compared with the
        // length of this one fire's chain.
        FIRE_init();
        fire_seen().clear();
        // A tile is 256 units with eight fraction bits, hence the shift by 16: the fire stands at
        // the corner of tile 20, 20.
        FIRE_new(20 << 16, EighthHeight(5), 20 << 16, c.kind);
        const std::vector<s16> all = fires();
        ASSERT_EQ(all.size(), 1u);
        const s16 fire = all[0];
        EXPECT_EQ(fire_eighths_y(&sthings[fire]).raw(), 5);
        EXPECT_EQ(map_element(20, 20)->MapwhoHead, fire);
        EXPECT_EQ(seen(), "ssample 16 loop");
        const std::vector<u16> fl = flames_of(fire);
        ASSERT_EQ(fl.size(), c.types.size());
        EXPECT_EQ(dword_1E08BC, (s32)fl.size());
        for (size_t i = 0; i < fl.size(); i++) {
            const FireFlame &f = FIRE_flame[fl[i]];
            EXPECT_EQ(f.Type, c.types[i]);
            EXPECT_EQ(f.Y, 5);
            // Kinds without fixed timers draw them at random: types 4 and 5 from sixteen values,
            // 18 to 33 and 24 to 39, and types 6 to 9 from four, starting at 40 or 50.
            if (!c.timers.empty())
                EXPECT_EQ(f.StepTimer, c.timers[i]);
            else if (f.Type == 4)
                EXPECT_TRUE(f.StepTimer >= 18 && f.StepTimer <= 33) << (int)f.StepTimer;
            else if (f.Type == 5)
                EXPECT_TRUE(f.StepTimer >= 24 && f.StepTimer <= 39) << (int)f.StepTimer;
            else if (f.Type <= 7)
                EXPECT_TRUE(f.StepTimer >= 40 && f.StepTimer <= 43) << (int)f.StepTimer;
            else
                EXPECT_TRUE(f.StepTimer >= 50 && f.StepTimer <= 53) << (int)f.StepTimer;
        }
        // A flameless fire ends on its first turn.
        if (fl.empty()) {
            // Kinds 6 and 0 make a fire with no flames, which stays in play and on its cell until
            // it is first processed.
            process_sthing(&sthings[fire], fire);
            EXPECT_TRUE(fires().empty());
            EXPECT_EQ(map_element(20, 20)->MapwhoHead, 0);
        } else {
            delete_snode(&sthings[fire]);
            remove_sthing(fire);
        }
    }
}

// Each kind's flames take their row's Size and lie within their row's
// spread around the fire, reaching well past the next smaller spread.
TEST_F(Fires, KindsSizeAndSpreadTheirFlames)
{
    // mask bounds the random offset. The value drawn lies in 0 to mask, and half the mask is taken
    // off: 63 gives -31 to 32.
    struct Row {
        u8 type;
        s8 size;
        s32 mask;
        u32 count;
    };
    struct Case {
        u8 kind;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {1, {{4, 100, 63, 4}, {4, 30, 255, 4}, {5, 100, 255, 4}, {5, 30, 511, 8}}},
        {2, {{10, 30, 63, 1}}},
        {3, {{6, 100, 63, 3}, {7, 30, 255, 3}, {8, 100, 255, 3}, {9, 30, 511, 3}}},
        {4, {{21, 30, 63, 2}}},
        {5, {{21, 30, 63, 1}}},
    };
    // Away from the tile's corner and different on the two axes, so flames placed around the tile
    // and not around the fire, or with the axes swapped, would fall outside the limits.
    const s32 fx = 20 * 256 + 77, fz = 31 * 256 + 5;
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.kind);
        std::vector<s32> reach(c.rows.size(), 0);
        // One fire of kind 2 or 5 has a single flame, too little to show a spread. Over 24 seeds
        // the greatest offset of each row is collected.
        for (u32 seed = 1; seed <= 24; seed++) {
            FIRE_init();
            lqSeed = seed * 7919;
            FIRE_new(fx << 8, EighthHeight(0), fz << 8, c.kind);
            const s16 fire = fires().at(0);
            std::vector<u16> fl = flames_of(fire);
            // The chain has the newest flame first; turned round, it can be read against the rows
            // from the top.
            std::reverse(fl.begin(), fl.end());  // in the order made
            size_t k = 0;
            for (size_t r = 0; r < c.rows.size(); r++) {
                const Row &row = c.rows[r];
                for (u32 n = 0; n < row.count; n++, k++) {
                    ASSERT_LT(k, fl.size());
                    const FireFlame &f = FIRE_flame[fl[k]];
                    EXPECT_EQ(f.Type, row.type) << k;
                    EXPECT_EQ(f.Size, row.size) << k;
                    for (s32 off : {f.X - fx, f.Z - fz}) {
                        EXPECT_GE(off, -(row.mask >> 1)) << k;
                        EXPECT_LE(off, row.mask - (row.mask >> 1)) << k;
                        reach[r] = std::max(reach[r], std::abs(off));
                    }
                }
            }
            // No flames beyond those the rows account for.
            EXPECT_EQ(k, fl.size());
            delete_snode(&sthings[fire]);
            remove_sthing(fire);
        }
        // The limits above would also pass a spread that is too small. For mask 511 the reach must
        // exceed 255 * 3 / 4 = 191, while mask 255 gets no further than 128.
        for (size_t r = 0; r < c.rows.size(); r++)
            EXPECT_GT(reach[r], (c.rows[r].mask >> 1) * 3 / 4) << "row " << r;
    }
}

TEST_F(Fires, RefusedOffTheMapOrWithoutFlames)
{
    struct Case {
        s32 x, z;
        bool made;
    };
    // 32767 is the last map unit on either axis. The bare -1 is less than one unit below zero and
    // is refused all the same.
    const Case cases[] = {{32767 << 8, 100 << 8, true}, {32768 << 8, 100 << 8, false}, {100 << 8, 32767 << 8, true},
        {100 << 8, 32768 << 8, false}, {-1, 100 << 8, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        FIRE_init();
        fire_seen().clear();
        FIRE_new(c.x, EighthHeight(0), c.z, 2);
        EXPECT_EQ(fires().size(), c.made ? 1u : 0u);
        // Kind 2 uses one flame, and a refused fire none.
        EXPECT_EQ(free_flames(), c.made ? 510u : 511u);
        EXPECT_EQ(seen(), c.made ? "ssample 16 loop" : "");
        // The loop goes through the copy that fires() returned once, so removing things inside it
        // does not disturb it.
        for (s16 f : fires())
            delete_snode(&sthings[f]), remove_sthing(f);
    }
    // An empty free list by hand. A kind that needs a flame and gets none leaves no fire behind.
    word_1E08B8 = 0;
    FIRE_new(100 << 8, EighthHeight(0), 100 << 8, 2);
    EXPECT_TRUE(fires().empty());

    // No simple thing left: no fire, no sound, no flame taken.
    FIRE_init();
    fire_seen().clear();
    // Takes slots until none is left; the bound only keeps the loop finite.
    for (u32 n = 0; n < STHINGS_LIMIT && get_new_sthing() != 0; n++) {
    }
    FIRE_new(100 << 8, EighthHeight(0), 100 << 8, 2);
    EXPECT_TRUE(fires().empty());
    // Had the flame been taken before the slot was found missing, one would have leaked here.
    EXPECT_EQ(free_flames(), 511u);
    EXPECT_EQ(seen(), "");
}

TEST_F(Fires, DebrisFiresMarkTheNeighboursOnTheMap)
{
    struct Case {
        s32 cx, cz;
        u32 marked;
    };
    // Eight neighbours inside the map, five at an edge and three in a corner.
    const Case cases[] = {{40, 40, 8}, {0, 0, 3}, {127, 127, 3}, {0, 60, 5}, {127, 0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cz));
        // 0x85 has bits set both at the top and at the bottom, so it shows which ones are replaced
        // and which are kept.
        for (MapElement &m : map)
            m.Flags2 = 0x85;
        FIRE_init();
        // The half tile added puts the fire in the middle of its cell.
        FIRE_new((c.cx << 16) + 0x8000, EighthHeight(0), (c.cz << 16) + 0x8000, 3);
        // The top bit is cleared and the low 05 stays.
        EXPECT_EQ(map_element(c.cx, c.cz)->Flags2, 0x05);
        u32 marked = 0;
        // Direction 0 is one tile along x. The numbers then go round through lower z, so 2 is -z,
        // 4 is -x and 6 is +z.
        const s32 dx[] = {1, 1, 0, -1, -1, -1, 0, 1}, dz[] = {0, -1, -1, -1, 0, 1, 1, 1};
        for (int d = 0; d < 8; d++) {
            const s32 tx = c.cx + dx[d], tz = c.cz + dz[d];
            if (!map_tile_in_range(tx, tz))
                continue;
            // The low 05 is kept, 0x10 is the mark, and the direction stands in the top three
            // bits: d = 4 gives 0x15 | 0x80 = 0x95.
            EXPECT_EQ(map_element(tx, tz)->Flags2, 0x15 | (d << 5)) << d;
            marked++;
        }
        EXPECT_EQ(marked, c.marked);
        // Every marked value contains 0x10, so none of them can equal the 0x85 it started from.
        // Counting over the whole map shows that nothing beyond the cell and its neighbours was
        // written.
        u32 changed = 0;
        for (const MapElement &m : map)
            changed += m.Flags2 != 0x85;
        EXPECT_EQ(changed, c.marked + 1);
        for (s16 f : fires())
            delete_snode(&sthings[f]), remove_sthing(f);
    }
}

TEST_F(Fires, PeopleBurnByChestLevel)
{
    struct Case {
        u8 chest;
        s16 health, after;
        bool dies;
        u32 flag;
    };
    // Chest level 0 costs 32, level 1 costs 16 and from level 2 on nothing. Someone at health 0
    // still burns and is reported dead, while someone below 0 or marked destroyed is passed over.
    // At level 2 even health 0 brings no death.
    const Case cases[] = {
        {0, 100, 68, false, 0}, {1, 100, 84, false, 0}, {2, 100, 100, false, 0}, {0, 0, -32, true, 0},
        {1, 10, -6, true, 0}, {0, -1, -1, false, 0}, {0, 100, 100, false, TngF_Destroyed},
        {3, 100, 100, false, 0}, {2, 0, 0, false, 0},
    };
    const s16 fire = bare_fire(3000, 3000);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.chest) + " " + std::to_string(c.health));
        fire_seen().clear();
        Thing *p = person(3000, 3000);
        set_person_mod_chest_level(p, c.chest);
        p->Health = c.health;
        p->Flag |= c.flag;
        ASM_FIRE_process_flame(&sthings[fire]);
        EXPECT_EQ(p->Health, c.after);
        EXPECT_EQ(seen(), c.dies ? "dead@" + std::to_string(p->SelfIndex) + " 18" : "");
        delete_node(p);
        remove_thing(p->SelfIndex);
    }
}

TEST_F(Fires, TheCellWalkGoesOnPastAStaticThatLeavesIt)
{
    // The statics' burning takes them off the cell and clears their links.
    fire_hooks.set_static_on_fire = [](SimpleThing *p) {
        saw("static@" + std::to_string(p->SelfIndex));
        delete_snode(p);
        // After this the static no longer tells where the chain goes on, so the walk must have
        // read the next link before it called the hook.
        p->MapwhoNext = p->MapwhoPrev = 0;
        remove_sthing(p->SelfIndex);
    };
    // Made first, so the person stands at the very end of the cell's chain, behind all the
    // statics.
    Thing *p = person(3000, 3000);
    p->Health = 100;
    const s16 a = static_of(1100, 3000, 3000);
    const s16 b = static_of(1100, 3000, 3000);
    const s16 destroyed = static_of(1100, 3000, 3000);
    // Already destroyed, so it must not be set on fire a second time.
    sthings[destroyed].Flag |= TngF_Destroyed;
    const s16 fire = bare_fire(3000, 3000);
    ASM_FIRE_process_flame(&sthings[fire]);
    EXPECT_EQ(seen(), "static@" + std::to_string(b) + "|static@" + std::to_string(a));
    // 100 - 32: the walk went past both statics that left and reached the last in the chain.
    EXPECT_EQ(p->Health, 68);

    // A chain that runs in a circle is walked a bounded number of steps.
    fire_hooks.set_static_on_fire = [](SimpleThing *) {};
    // The statics a and b are gone, so this ties the chain from the fire to the destroyed static
    // and back. The walk has to give up and log, not spin for ever.
    sthings[destroyed].MapwhoNext = fire;
    ASM_FIRE_process_flame(&sthings[fire]);
    EXPECT_NE(log_text().find("longer than"), std::string::npos);
}

TEST_F(Fires, RazorWireSnapsOnlyWhenTheEntryNamesAWire)
{
    Thing *owner = person(1000, 1000);
    // A wire of subtype 0 only snaps. Subtype 1 also sets off a bang and a shockwave, which is
    // credited to the wire's owner if that names a thing.
    const s16 plain = make_thing(TT_RAZOR_WIRE, 0, 3000, 3000);
    const s16 exploding = make_thing(TT_RAZOR_WIRE, 1, 3000, 3000);
    const s16 stray = make_thing(TT_RAZOR_WIRE, 1, 3000, 3000);
    things[exploding].Owner = owner->SelfIndex;
    things[stray].Owner = -5;   // not a Thing slot
    Thing *bystander = person(3000, 3000);
    // The cell's entries, head first; each negative word draws once.
    const s16 words[] = {(s16)-plain, 7, (s16)-exploding, (s16)-bystander->SelfIndex, -1200, (s16)-stray};
    MapElement *p_cell = map_element(3000 >> 8, 3000 >> 8);
    p_cell->ColHead = 0;
    // Filled from the last word to the first, since each new entry becomes the head and links to
    // the one before it.
    for (int i = 5; i >= 0; i--) {
        const u16 e = next_vects_list++;
        // The third entry carries a flag inside its link. The walk must strip it to find the next
        // entry, and the later wires in the expected record prove that it does.
        list[e] = ColVectList{1, (u16)(p_cell->ColHead | (i == 2 ? COLVL_SWITCHED_OFF : 0)), words[i]};
        p_cell->ColHead = (s16)e;
    }
    const s16 fire = bare_fire(3000, 3000);
    // Draw 0 is the floor light; draws 1..5 the negative words.
    lqSeed = seed_where({1, 2, 3, 4, 5}, 7);
    ASM_FIRE_process_flame(&sthings[fire]);
    const std::string o = std::to_string(owner->SelfIndex);
    // An exploding wire gives its bang and shockwave before it is snapped. The stray wire's owner
    // is no thing, so its shockwave is by 0.
    EXPECT_EQ(seen(), "snap@" + std::to_string(plain) + "|bang 15|shock 1024,1000 by " + o + "|snap@"
        + std::to_string(exploding) + "|bang 15|shock 1024,1000 by 0|snap@" + std::to_string(stray));

    // With the chance failing nothing is snapped.
    fire_seen().clear();
    lqSeed = seed_where({1}, 1);
    // Looks for a seed whose draw 1 does not pass the one in eight chance, starting from the seed
    // just found. The two trial draws move lqSeed, so it is set back to s before the fire is run.
    for (u32 s = lqSeed;; s++) {
        lqSeed = s;
        LqRandomAnyShort();
        if ((LqRandomAnyShort() & 7) != 0) {
            lqSeed = s;
            break;
        }
    }
    // The entry made last belongs to words[0], the plain wire; its link is cut so that no other
    // entry takes part.
    p_cell->ColHead = (s16)(next_vects_list - 1);  // the first entry only
    list[next_vects_list - 1].Next = 0;
    ASM_FIRE_process_flame(&sthings[fire]);
    EXPECT_EQ(seen(), "");
}

// An exploding wire's shockwave may bring down a building whose entries in
// the cell are freed, the entry after the wire among them: the walk does not
// follow the freed entry into the free list, where it would meet a wire of
// another cell, and the entries left in the cell still draw once each.
TEST_F(Fires, ASnappedWireThatFreesTheNextEntryDoesNotLeadTheWalkAstray)
{
    // Static because the hook below cannot capture, yet must know which wire was snapped and in
    // which cell.
    static s16 first, second, far;
    first = make_thing(TT_RAZOR_WIRE, 1, 3000, 3000);
    second = make_thing(TT_RAZOR_WIRE, 0, 3000, 3000);
    far = make_thing(TT_RAZOR_WIRE, 0, 9000, 9000);
    const s16 building = 40;
    static s32 cell;
    cell = (3000 >> 8) * MAP_TILE_WIDTH + (3000 >> 8);
    MapElement *p_cell = &game_my_big_map[cell];
    MapElement *p_far = map_element(9000 >> 8, 9000 >> 8);
    // Pushes an entry on the head of a cell, so the one added last is met first.
    auto add = [&](MapElement *p_mapel, s16 owner) {
        const u16 e = next_vects_list++;
        list[e] = ColVectList{1, (u16)p_mapel->ColHead, owner};
        p_mapel->ColHead = (s16)e;
        return e;
    };
    p_cell->ColHead = 0;
    p_far->ColHead = 0;
    add(p_cell, (s16)-second);
    add(p_cell, building);
    add(p_cell, (s16)-first);  // the head: the first wire, then the building's entry, then the second wire
    // Entries freed during the walk are linked to this list. A walk that followed a freed entry
    // would arrive at the far wire.
    link__MapColListEmptyHead = add(p_far, (s16)-far);  // a free list leading to another cell's wire
    // The first wire's snap takes its entry out, and its shockwave brings
    // the building down.
    fire_hooks.snap_razor_wire = [](Thing *p) {
        saw("snap@" + std::to_string(p->SelfIndex));
        // Only the first wire brings the building down; for the second the hook just records.
        if (p->SelfIndex == first) {
            del_thing_vectors_from_mapwho(cell, (s16)-first);
            // This removes the entry that the walk would go to next, which is the case being
            // tested.
            del_thing_vectors_from_mapwho(cell, 40);
        }
    };
    const s16 fire = bare_fire(3000, 3000);
    // Draw 0 is the floor light; draws 1 and 2 the two wires of the cell.
    lqSeed = seed_where({1, 2, 3}, 7);
    ASM_FIRE_process_flame(&sthings[fire]);
    EXPECT_EQ(seen(), "bang 15|shock 1024,1000 by 0|snap@" + std::to_string(first) + "|snap@" + std::to_string(second))
        << "the far wire is " << far;
}

// A fire's height is in the units of ground >> 5; the bang and shockwave of
// an exploding wire it snaps stand at that height in their own units.
TEST_F(Fires, AWireBlownByAFireOnRaisedGroundBlowsAtTheFiresHeight)
{
    const s16 wire = make_thing(TT_RAZOR_WIRE, 1, 3000, 3000);
    MapElement *p_cell = map_element(3000 >> 8, 3000 >> 8);
    const u16 e = next_vects_list++;
    list[e] = ColVectList{1, 0, (s16)-wire};
    p_cell->ColHead = (s16)e;
    const s16 fire = bare_fire(3000, 3000);
    // 100 * 256 >> 5 is 800 in the fire's units, 32 of the fine units each. So the bang has to be
    // at 800 * 32 = 25600 and the shockwave at 800 / 8 = 100.
    set_fire_eighths_y(&sthings[fire], EighthHeight((100 * 256) >> 5));  // a fire on ground of height 100 map units
    static s32 bang_y, shock_y;
    // -1 is neither of the expected heights, so a hook that was not called would show.
    bang_y = shock_y = -1;
    fire_hooks.bang_new4 = [](s32, FineHeight y_h, s32, s32) { const s32 y = y_h.raw(); bang_y = y; };
    fire_hooks.do_shockwave = [](s32, AltHeight y_h, s32, s32, s32, Thing *) { const s32 y = y_h.raw(); shock_y = y; };
    lqSeed = seed_where({1}, 7);
    ASM_FIRE_process_flame(&sthings[fire]);
    EXPECT_EQ(bang_y, 100 * 256);
    EXPECT_EQ(shock_y, 100);
}

// Each row puts one flame on a bare fire with one turn left on its step timer, so that its step is
// taken at once, and then checks what the step added and what became of the flame's own timer.
TEST_F(Fires, FlameStepsByType)
{
    struct Case {
        u8 type;
        u32 made;
        u8 made_type;    // of the first flame made
        s32 dy;          // its height over the stepping flame; -1000 the ground
        int timer_lo, timer_hi, life_lo, life_hi;
        u8 after;
    };
    // Types 6 to 9 put one flame of their own type on the ground and end with a timer of 0. The
    // rows from 10 to 23 raise the next type above themselves and start again at 127; 15 and 19
    // also scatter four flames of type 5.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 127},
        {5, 0, 0, 0, 0, 0, 0, 0, 127},
        {20, 0, 0, 0, 0, 0, 0, 0, 127},
        {24, 0, 0, 0, 0, 0, 0, 0, 127},
        {25, 0, 0, 0, 0, 0, 0, 0, 0},
        {6, 1, 6, -1000, 40, 43, 43, 58, 0},
        {7, 1, 7, -1000, 40, 43, 43, 58, 0},
        {8, 1, 8, -1000, 50, 53, 53, 68, 0},
        {9, 1, 9, -1000, 50, 53, 53, 68, 0},
        {10, 1, 11, 50, 3, 3, 53, 68, 127},
        {14, 1, 15, 50, 3, 3, 53, 68, 127},
        {15, 5, 16, 50, 3, 3, 53, 68, 127},
        {19, 5, 20, 50, 3, 3, 53, 68, 127},
        {21, 1, 22, 35, 8, 8, 53, 68, 127},
        {22, 1, 23, 55, 8, 8, 53, 68, 127},
        {23, 1, 24, 55, 8, 8, 53, 68, 127},
    };
    // The ground under the fire lies at 64 x 32 (in the height units of
    // alt_at_point).
    for (MapElement &m : map)
        m.Alt = 8;
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.type);
        FIRE_init();
        const s16 fire = bare_fire(3000, 3000);
        const u16 own = hand_flame(fire, c.type, 100, 1, 200);
        ASM_FIRE_process_flame(&sthings[fire]);
        std::vector<u16> fl = flames_of(fire);
        ASSERT_EQ(fl.size(), c.made + 1);
        // New flames go in front, so the one that stepped is still the last.
        EXPECT_EQ(fl.back(), own);
        EXPECT_EQ(FIRE_flame[own].StepTimer, c.after);
        // Exactly one turn of life is used, whatever the step makes.
        EXPECT_EQ(FIRE_flame[own].Life, 99);
        if (c.made == 0)
            continue;
        // Made this turn: not yet walked (the column's own successor is the
        // first made, so the last in the chain before the stepping flame).
        const FireFlame &f = FIRE_flame[fl[fl.size() - 2]];
        EXPECT_EQ(f.Type, c.made_type);
        EXPECT_EQ(f.Y, c.dy == -1000 ? 64 : 200 + c.dy);
        EXPECT_TRUE(f.StepTimer >= c.timer_lo && f.StepTimer <= c.timer_hi) << (int)f.StepTimer;
        EXPECT_TRUE(f.Life >= c.life_lo && f.Life <= c.life_hi) << (int)f.Life;
        EXPECT_EQ(f.SizeSpeed, 0);
        EXPECT_EQ(f.SizeAccel, -1);
        EXPECT_TRUE(f.AnimSpeed >= 50 && f.AnimSpeed <= 113);
        // The scattered flames of the upper column stay near the stepping flame.
        for (size_t i = 0; i + 2 < fl.size(); i++) {
            const FireFlame &s = FIRE_flame[fl[i]];
            EXPECT_EQ(s.Type, 5);
            EXPECT_EQ(s.Y, 200);
            const s32 reach = (i < 2) ? 255 : 127;  // the last two made reach further
            EXPECT_LE(std::abs(s.X - 3000), reach);
            EXPECT_LE(std::abs(s.Z - 3000), reach);
        }
        EXPECT_EQ(dword_1E08BC, (s32)fl.size());
    }
}

TEST_F(Fires, ABurstFlameThrowsThreeOnHalfItsSteps)
{
    for (u16 bit : {0, 1}) {
        SCOPED_TRACE(bit);
        FIRE_init();
        const s16 fire = bare_fire(3000, 3000);
        // 77 differs from the flame's own height of 200, so the check on Y shows that the thrown
        // flames start at the height of the fire.
        set_fire_eighths_y(&sthings[fire], EighthHeight(77));
        const u16 own = hand_flame(fire, 4, 100, 1, 200);
        // Draw 0 is the floor light, draw 1 the step's chance.
        for (u32 s = 1;; s++) {
            lqSeed = s;
            LqRandomAnyShort();
            if ((LqRandomAnyShort() & 1) == bit) {
                lqSeed = s;
                break;
            }
        }
        ASM_FIRE_process_flame(&sthings[fire]);
        const std::vector<u16> fl = flames_of(fire);
        // With an even draw three flames join the one that threw them; with an odd one it stays
        // alone.
        ASSERT_EQ(fl.size(), bit == 0 ? 4u : 1u);
        // The timer starts again whichever way the chance falls.
        EXPECT_EQ(FIRE_flame[own].StepTimer, 127);
        for (size_t i = 0; i + 1 < fl.size(); i++) {
            const FireFlame &f = FIRE_flame[fl[i]];
            EXPECT_EQ(f.Type, 5);
            EXPECT_EQ(f.Y, 77);
            EXPECT_EQ(f.StepTimer, 100);
            EXPECT_TRUE(f.Life >= 33 && f.Life <= 48);
            EXPECT_EQ(f.Size, 30);
        }
    }
}

TEST_F(Fires, AFlameWhoseLifeEndsWithItsTimerMakesNothing)
{
    struct Case {
        u8 life;
        u32 left;
    };
    // With life 1 the flame ends on the very turn its timer runs out; it goes back to the pool and
    // the step is not taken. With life 2 it is still alive after the turn and adds one flame, so
    // two are left.
    for (const Case &c : {Case{1, 0}, Case{2, 2}}) {
        SCOPED_TRACE((int)c.life);
        FIRE_init();
        const s16 fire = bare_fire(3000, 3000);
        hand_flame(fire, 10, c.life, 1);
        ASM_FIRE_process_flame(&sthings[fire]);
        EXPECT_EQ(flames_of(fire).size(), c.left);
        EXPECT_EQ(free_flames(), 511u - c.left);
        EXPECT_EQ(dword_1E08BC, (s32)c.left);
    }
}

TEST_F(Fires, SizeHoldsUntilTheFirstQuarterTurnThenFallsFaster)
{
    const s16 fire = bare_fire(3000, 3000);
    // Life and timer of 200 both outlast the 69 turns, so the size is all that happens to this
    // flame.
    const u16 f = hand_flame(fire, 1, 200, 200);
    FIRE_flame[f].Size = 100;
    struct Mark {
        u32 turn;
        s8 size;
    };
    // The speed drops by one at turns 4, 36 and 68, after that turn's size is done. One is lost
    // per turn from 5 to 36, going from 100 to 68, then two per turn down to 4 at turn 68, then
    // three.
    const Mark marks[] = {{3, 100}, {4, 100}, {5, 99}, {36, 68}, {37, 66}, {68, 4}, {69, 1}};
    size_t m = 0;
    for (gameturn = 1; gameturn <= 69; gameturn++) {
        ASM_FIRE_process_flame(&sthings[fire]);
        if (gameturn == marks[m].turn) {
            EXPECT_EQ(FIRE_flame[f].Size, marks[m].size) << gameturn;
            m++;
        }
    }
    // Makes sure that the loop came to every mark, since a missed one would leave its size
    // unchecked.
    EXPECT_EQ(m, sizeof(marks) / sizeof(marks[0]));
}

TEST_F(Fires, WithThePoolEmptyStepsMakeNothingAndTheFireEnds)
{
    FIRE_new(40 << 16, EighthHeight(0), 40 << 16, 3);
    const s16 fire = fires().at(0);
    // Other fires hold every other flame, and take each one given back.
    // A flame given back during a walk may be taken again by a later step,
    // so the chain never grows.
    u32 held = 0;
    size_t burning = flames_of(fire).size();
    for (u32 turns = 0; turns < 200 && !fires().empty(); turns++, gameturn++) {
        // Whatever lies on the free list is added to held and the list is emptied, so a flame that
        // ended last turn cannot be taken again this turn.
        held += free_flames();
        word_1E08B8 = 0;
        process_sthing(&sthings[fire], fire);
        if (!fires().empty()) {
            EXPECT_LE(flames_of(fire).size(), burning);
            burning = flames_of(fire).size();
        }
    }
    EXPECT_TRUE(fires().empty());
    // Every flame is counted once when it comes free. A total below 511 would mean that one was
    // lost, a higher one that one was given back twice.
    EXPECT_EQ(held + free_flames(), 511u);
    EXPECT_EQ(dword_1E08BC, 0);
}

// Counts the generator's steps from one seed to another.
u32 draws_between(u32 from, u32 to)
{
    // The seed is put back at the end, so counting has no effect on the run it measures.
    const u32 keep = lqSeed;
    lqSeed = from;
    u32 n = 0;
    // Steps until the seeds are equal. If to is never reached, the cap ends the search and 1000000
    // is returned.
    while (lqSeed != to && n < 1000000) {
        LqRandomAnyShort();
        n++;
    }
    lqSeed = keep;
    return n;
}

TEST_F(Fires, BurningStreetsReplayFromOneSeed)
{
    // The real hooks again, so that statics start real fires, wires and bangs act, and all of them
    // draw from the one generator.
    fire_hooks = fire_hooks_default;
    statics_hooks = statics_hooks_default;
    s32 most_flames = 0;
    // Puts back the pools, the lists of things, the map marks and the seed before it starts.
    // Anything carried over from the first run would make the second differ for a reason other
    // than the code under test.
    auto run = [this, &most_flames](std::vector<u32> &sums) {
        FIRE_init();
        bang_init();
        init_things();
        build_same_type_headers();
        for (MapElement &m : map)
            m.MapwhoHead = 0, m.Flags2 = 0;
        lqSeed = 4242;
        // The six people and, below, the six statics stand 40 units apart: 7680 to 7880 lies
        // within the one tile from 7680 to 7935, where the first five fires are lit too.
        for (int i = 0; i < 6; i++)
            person(30 * 256 + 40 * i, 30 * 256 + 100)->Health = 2000;
        static const u16 kinds[] = {1001, 1034, 1030, 1049, 1100, 1006};
        for (int i = 0; i < 6; i++)
            static_of(kinds[i], 30 * 256 + 40 * i, 30 * 256 + 100);
        for (gameturn = 0; gameturn < 300; gameturn++) {
            // Turns 0, 20, 40, 60 and 80 light one fire each, of kinds 1 to 5 in turn.
            if (gameturn < 5 * 20 && gameturn % 20 == 0)
                FIRE_new((30 * 256 + 100) << 8, EighthHeight(0), (30 * 256 + 100) << 8, (u8)(gameturn / 20 + 1));
            if (gameturn == 150)
                FIRE_new((31 * 256) << 8, EighthHeight(0), (31 * 256) << 8, 3);
            const u32 before = lqSeed;
            process_things();
            // Summing the indices on the free list shows when the two runs have different flames
            // free, even if their number is the same.
            u32 chain_sum = 0;
            for (u16 f = word_1E08B8, n = 0; f != 0 && n < FIRE_FLAMES_COUNT; f = FIRE_flame[f].Next, n++)
                chain_sum += f;
            sums.push_back(ingame.TurnChecksum ^ lqSeed ^ (chain_sum << 8) ^ (u32)dword_1E08BC);
            // Kept as an entry of its own, so a turn that makes more or fewer draws can be told
            // from one that only ends in another state.
            sums.push_back(draws_between(before, lqSeed));
            most_flames = std::max(most_flames, dword_1E08BC);
        }
    };
    std::vector<u32> a, b;
    run(a);
    run(b);
    // Two entries for each of the 300 turns. The first place where the lists differ gives the
    // turn: index / 2.
    EXPECT_EQ(a, b);
    // The fires did burn: the rocket's burst alone holds 20 flames.
    EXPECT_GE(most_flames, 20);
    // The debris fire's lines still creep.
    EXPECT_FALSE(fires().empty());
}

} // namespace
