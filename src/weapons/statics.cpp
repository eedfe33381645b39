// Statics on fire: lights out, then by the static's kind a flare, a blast,
// gas, a bomb, a standing flame, fires or nothing; the flyers' share of the
// flares; and the scale effect things.
#include "statics.h"

#include <cstdint>

#include "bang.h"
#include "engine_records.h"
#include "lqlog.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "weapon.h"
#include "fire.h"

// The initialiser is positional, so its entries must keep the order of the members of
// StaticsHooks. Burning statics and flyer damage call through the writable statics_hooks, not
// through this table.
const StaticsHooks statics_hooks_default = {
    play_dist_sample,
    play_dist_ssample,
    bang_new4,
    do_shockwave,
    FIRE_new,
    start_crashing,
};
// A plain copy, so a replaced entry can be put back from the constant default.
StaticsHooks statics_hooks = statics_hooks_default;

namespace {

// A flyer's States that count as in the air: flying (58, 66, 67) and
// hovering (65).
constexpr s16 FLYER_FLYING_A = 58;
constexpr s16 FLYER_HOVERING = 65;
constexpr s16 FLYER_FLYING_B = 66;
constexpr s16 FLYER_FLYING_C = 67;

s32 abs_s32(s32 v) { return v < 0 ? -v : v; }

// What a static of a kind does when it is set on fire and how it is left.
enum StaticAction : u8 {
    SA_NOTHING,      // already burnt
    SA_GAS,          // a canister of gas
    SA_BOMB,         // a nuclear bomb about to go off
    SA_BLAST,        // a bang and a strong shockwave
    SA_FLAME,        // a standing flame; the static goes
    SA_FLARE,        // a rising flare that hurts flyers
    SA_FIRES,        // fires of a kind
    SA_QUIET,        // only switched off
    SA_OTHER,        // a small bang; the static goes
};

// One row serves an inclusive range of StartFrame values. What Param means depends on Action.
// State and BurntLook are applied after the switch in ASM_set_static_on_fire, so the two actions
// that return early, SA_FLAME and SA_OTHER, never reach them.
struct StaticRule {
    u16 KindFirst, KindLast;
    StaticAction Action;
    u8 Param;          // gas SubType, fire kind, or flare's bang type
    u8 Fires;          // fires made
    // Zero or above replaces the TngSt_BURNING that every static is given first.
    s16 State;         // -1 unchanged
    s16 Timer1;
    u16 BurntLook;     // new StartFrame, 0 unchanged
};

// The first matching row wins. Example: StartFrame 1049 finds STATIC_FIRE_PAIR_B, which makes two
// fires of kind 4, sets Timer1 to 40 and changes the look to 1063. That look lies in 1060..1064,
// so a second burning finds the first row and makes no effect.
constexpr StaticRule static_rules[] = {
    {STATIC_BURNT_FIRST, STATIC_BURNT_LAST, SA_NOTHING, 0, 0, TngSt_DESTROYED, 0, 0},
    {STATIC_GAS_INSANITY, STATIC_GAS_INSANITY, SA_GAS, SubTT_GREN_GAS_INSANITY, 0, -1, 100, STATIC_BURNT_GAS},
    {STATIC_GAS_SLEEP, STATIC_GAS_SLEEP, SA_GAS, SubTT_GREN_GAS_SLEEP, 0, -1, 100, STATIC_BURNT_GAS},
    {STATIC_BOMB, STATIC_BOMB, SA_BOMB, 0, 0, -1, 100, STATIC_BURNT_GAS},
    {STATIC_BLAST, STATIC_BLAST, SA_BLAST, 0, 0, -1, 100, STATIC_BURNT_GAS},
    {STATIC_FLAME_FIRST, STATIC_FLAME_LAST, SA_FLAME, 0, 0, -1, 0, 0},
    {STATIC_FLARE_HIGH_1, STATIC_FLARE_HIGH_1, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_HIGH_2, STATIC_FLARE_HIGH_2, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_LOW_1, STATIC_FLARE_LOW_1, SA_FLARE, BANG_FLARE_LOW, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_HIGH_3, STATIC_FLARE_HIGH_3, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_HIGH_4, STATIC_FLARE_HIGH_4, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_HIGH_5, STATIC_FLARE_HIGH_5, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_LOW_2, STATIC_FLARE_LOW_2, SA_FLARE, BANG_FLARE_LOW, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FLARE_HIGH_6, STATIC_FLARE_HIGH_6, SA_FLARE, BANG_FLARE_HIGH, 0, TngSt_BURNING_QUIET, 9, STATIC_BURNT_FLARE},
    {STATIC_FIRE_PAIR_A, STATIC_FIRE_PAIR_A, SA_FIRES, 4, 2, TngSt_BURNING_QUIET, 40, STATIC_BURNT_PAIR_A},
    {STATIC_QUIET, STATIC_QUIET, SA_QUIET, 0, 0, TngSt_BURNING_QUIET, 40, 0},
    {STATIC_FIRE_COLUMN_A, STATIC_FIRE_COLUMN_A, SA_FIRES, 2, 1, TngSt_BURNING_QUIET, 40, STATIC_BURNT_COLUMN_A},
    {STATIC_FIRE_COLUMN_B, STATIC_FIRE_COLUMN_B, SA_FIRES, 2, 1, TngSt_BURNING_QUIET, 40, STATIC_BURNT_COLUMN_B},
    {STATIC_FIRE_COLUMN_C, STATIC_FIRE_COLUMN_C, SA_FIRES, 2, 1, TngSt_BURNING_QUIET, 40, STATIC_BURNT_COLUMN_C},
    {STATIC_FIRE_PAIR_B, STATIC_FIRE_PAIR_B, SA_FIRES, 4, 2, TngSt_BURNING_QUIET, 40, STATIC_BURNT_PAIR_B},
};
constexpr StaticRule static_rule_other = {0, 0, SA_OTHER, 0, 0, -1, 40, 0};

// The result refers to a table that lives as long as the program, so the caller may keep it while
// it changes the static's StartFrame. A kind without a row gets static_rule_other.
const StaticRule &static_rule(u16 kind)
{
    for (const StaticRule &r : static_rules)
        if (kind >= r.KindFirst && kind <= r.KindLast)
            return r;
    return static_rule_other;
}

// Whether a pointer names a record of the simple thing pool.
TqBool sthing_pointer_in_pool(const SimpleThing *p_sthing)
{
    if (sthings == nullptr || p_sthing == nullptr)
        return false;
    // The pool lies below the sthings pointer: valid indexes run from -STHINGS_LIMIT to -1. The
    // upper bound works out to &sthings[0], which is refused.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(&sthings[-STHINGS_LIMIT]);
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(p_sthing);
    // The addresses are compared as integers because ordering unrelated pointers is not defined in
    // C++. The remainder test refuses a pointer into the middle of a record.
    return p >= first && p < first + (std::uintptr_t)STHINGS_LIMIT * sizeof(SimpleThing)
        && (p - first) % sizeof(SimpleThing) == 0;
}

// The full lights of a static go dark and their commands turn to the fire's.
void static_lights_out(SimpleThing *p_static)
{
    if (game_full_lights == nullptr)
        return;
    // The head is an index into game_full_lights; zero or less means the static has no light.
    s16 light = p_static->U.UEffect.LightHead;
    // The step limit ends the walk even if the chain loops back on itself, and the comparison with
    // next_full_light stops it at an index beyond the lights in use.
    for (u32 steps = 0; steps < STATIC_LIGHT_CHAIN_MAX && light > 0 && (u16)light < next_full_light; steps++) {
        FullLight &l = game_full_lights[light];
        l.Intensity = 0;
        // Command numbers run 1 to next_light_command - 1.
        if (l.Command != 0 && l.Command < next_light_command && game_light_commands != nullptr)
            game_light_commands[l.Command].Kind = LCmdK_ON_FIRE;
        // A link of 0, or one that turns negative as s16, ends the chain.
        light = (s16)l.NextLight;
    }
}

void static_remove(SimpleThing *p_static)
{
    // The record must leave the map's chain before its slot is given back. The caller must not
    // touch p_static afterwards.
    delete_snode(p_static);
    remove_sthing(p_static->SelfIndex);
}

void static_small_bang(SimpleThing *p_static, u16 sample, u16 vol, s32 bang, s32 strength)
{
    statics_hooks.play_dist_ssample(p_static, (s16)sample, vol, 64, 100, 0, 1);
    // The bang takes fine coordinates, while the shockwave takes map units, hence the shift by 8:
    // a fine X of 25600 is map X 100.
    statics_hooks.bang_new4(p_static->X, thing_fine_y(p_static), p_static->Z, bang);
    statics_hooks.do_shockwave(p_static->X >> 8, fine_to_alt(thing_fine_y(p_static)), p_static->Z >> 8, STATIC_SHOCK_RADIUS,
        strength,
        nullptr);
}

} // namespace

void set_static_on_fire(SimpleThing *p_static) { ASM_set_static_on_fire(p_static); }

// Works in three steps: the changes shared by all kinds, the action of the kind's rule, then the
// rule's state, timer and burnt look. Actions that remove the static return before the third step.
void ASM_set_static_on_fire(SimpleThing *p_static)
{
    if (!sthing_pointer_in_pool(p_static))
        return;
    p_static->State = TngSt_BURNING;
    p_static->StartTimer1 = 10;
    p_static->Flag |= TngF_Destroyed;
    static_lights_out(p_static);

    // Position and rule are read up front, because the static may be removed and its StartFrame
    // replaced further down.
    const s32 x = p_static->X, z = p_static->Z;
    const FineHeight y = thing_fine_y(p_static);
    const StaticRule &rule = static_rule(p_static->StartFrame);
    switch (rule.Action) {
    case SA_NOTHING:
    case SA_QUIET:
        break;
    case SA_GAS: {
        // The canister is built by the bomb's maker and then retyped. When none can be made, the
        // static still takes its burnt look.
        SimpleThing *p_canister = init_nuclear_bomb(x >> 8, fine_to_alt(y), z >> 8);
        if (p_canister != nullptr) {
            p_canister->Type = TT_CANISTER;
            p_canister->SubType = rule.Param;
            // The sound belongs to the new canister, not to the static, and passes -1 for loop
            // where the other calls here pass 0.
            statics_hooks.play_dist_ssample(p_canister,
                (rule.Param == SubTT_GREN_GAS_INSANITY) ? SMP_GAS_INSANITY : SMP_GAS_SLEEP, 127, 64, 100, -1, 1);
        }
        break;
    }
    case SA_BOMB: {
        SimpleThing *p_bomb = init_nuclear_bomb(x >> 8, fine_to_alt(y), z >> 8);
        if (p_bomb != nullptr) {
            p_bomb->Timer1 = 19;
            p_bomb->Radius = -5;
        }
        break;
    }
    case SA_BLAST:
        static_small_bang(p_static, SMP_STATIC_BLAST, 127, BANG_MEDIUM, 200);
        break;
    case SA_FLAME: {
        SimpleThing *p_flame =
            create_scale_effect(x >> 8, fine_to_alt(y), z >> 8, STATIC_FLAME_FRAME, STATIC_FLAME_LIFE);
        if (p_flame != nullptr) {
            // create_scale_effect has set SubType to 0 and StartFrame to 923 (924 - 1); both are
            // overwritten, while Frame keeps the flame's animation.
            p_flame->SubType = STATIC_FLAME_SUBTYPE;
            p_flame->Scale = 0;
            p_flame->StartFrame = 0;
            p_flame->U.UEffect.VX = p_flame->U.UEffect.VY = p_flame->U.UEffect.VZ = 0;
            p_flame->U.UEffect.AX = (s16)(x >> 8);
            p_flame->U.UEffect.AY = (s16)fine_to_alt(y).raw();
            p_flame->U.UEffect.AZ = (s16)(z >> 8);
        }
        // The static goes even if no flame could be made. Returning here keeps the common tail
        // from writing into a released record.
        static_remove(p_static);
        return;
    }
    case SA_FLARE: {
        statics_hooks.play_dist_ssample(p_static, SMP_STATIC_FLARE, 127, 64, 100, 0, 1);
        statics_hooks.bang_new4(x, y, z, rule.Param);
        // A low flare does half the damage of a high one at the same distance.
        apply_unkn_vehicle50_damage(x, z, rule.Param == BANG_FLARE_LOW ? 2500 : 5000);
        statics_hooks.do_shockwave(x >> 8, fine_to_alt(y), z >> 8, STATIC_SHOCK_RADIUS, 100, nullptr);
        break;
    }
    case SA_FIRES:
        for (u8 i = 0; i < rule.Fires; i++)
            statics_hooks.FIRE_new(x, fine_to_eighths(y), z, rule.Param);
        break;
    case SA_OTHER:
        static_small_bang(p_static, SMP_STATIC_BLAST, 60, BANG_MEDIUM, 100);
        p_static->Timer1 = rule.Timer1;
        static_remove(p_static);
        return;
    }
    if (rule.State >= 0)
        p_static->State = rule.State;
    p_static->Timer1 = rule.Timer1;
    // The new StartFrame also decides which rule applies next time. Only gas, bomb and blast move
    // Frame to the burnt animation at once; the others keep the Frame they have.
    if (rule.BurntLook != 0) {
        p_static->StartFrame = rule.BurntLook;
        if (rule.Action == SA_GAS || rule.Action == SA_BOMB || rule.Action == SA_BLAST)
            p_static->Frame = nstart_ani_entry(rule.BurntLook);
    }
}

void apply_unkn_vehicle50_damage(s32 x, s32 z, s32 strength)
{
    if (game_my_big_map == nullptr || things == nullptr)
        return;
    // A fine coordinate has 8 fraction bits and a tile is 256 map units wide, so 16 bits go: fine
    // 0x123456 lies in tile 0x12. The scan covers 5 by 5 tiles around it.
    const s32 cx = x >> 16, cz = z >> 16;
    for (s32 tx = cx - FLYER_BLAST_CELLS; tx <= cx + FLYER_BLAST_CELLS; tx++) {
        for (s32 tz = cz - FLYER_BLAST_CELLS; tz <= cz + FLYER_BLAST_CELLS; tz++) {
            if (!map_tile_in_range(tx, tz))
                continue;
            // Returning true moves on to the next thing in the chain. Indexes of zero or less do
            // not name records of the things pool and are skipped.
            for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, FLYER_CELL_WALK_MAX, [&](s16 i) {
                if (i <= 0)
                    return true;
                Thing *p = &things[i];
                if (p->Type != TT_VEHICLE || p->SubType != SubTT_VEH_FLYING)
                    return true;
                if (p->State != FLYER_FLYING_A && p->State != FLYER_HOVERING && p->State != FLYER_FLYING_B
                    && p->State != FLYER_FLYING_C)
                    return true;
                const s32 dx = abs_s32(p->X - x), dz = abs_s32(p->Z - z);
                const s32 big = dx > dz ? dx : dz, small = dx > dz ? dz : dx;
                // Distance without a square root, about 0.96 of the longer side plus 0.40 of the
                // shorter. For sides 1024 and 768 it gives 1290, where the true length is 1280.
                const s32 d = big - (big >> 5) - (big >> 7) + (small >> 2) + (small >> 3) + (small >> 6) + (small >> 7);
                // Damage falls in a straight line to nothing at 600 map units. With strength 5000,
                // a flyer 88 units away loses 512 * 5000 >> 9 = 5000, and one 344 units away loses
                // 2500.
                const s32 damage = ((FLYER_BLAST_REACH - (d >> 8)) * strength) >> 9;
                if (damage <= 0)
                    return true;
                // Survivors are marked as burning too; only a flyer left with no health goes on to
                // crash.
                p->U.UVehicle.TrafficFlags |= VehTF_BURNING;
                p->Health = (s16)(p->Health - damage);
                if (p->Health <= 0) {
                    p->Flag |= TngF_Destroyed;
                    statics_hooks.start_crashing(p);
                    statics_hooks.play_dist_sample(p, SMP_FLYER_DOWN, 127, 64, 100, 0, 1);
                }
                return true;
            });
        }
    }
}

SimpleThing *create_scale_effect(s32 x, AltHeight y, s32 z, u16 start, s32 life)
{
    return ASM_create_scale_effect(x, y, z, start, life);
}

SimpleThing *ASM_create_scale_effect(s32 x, AltHeight y, s32 z, u16 start, s32 life)
{
    if (x < 0 || x > MAP_COORD_MAX || z < 0 || z > MAP_COORD_MAX)
        return nullptr;
    // Checked before a slot is asked for, so effects stop being made once sthings_used reaches
    // STHINGS_TAKE_LIMIT.
    if (sthings_used > STHINGS_TAKE_LIMIT - 1)
        return nullptr;
    const s16 tng_idx = get_new_sthing();
    // Index 0 means that no slot was free.
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    // The position is written before add_node_sthing, which links the thing into the map by it.
    p_sthing->X = x << 8;
    set_thing_fine_y(p_sthing, alt_to_fine(y));
    p_sthing->Z = z << 8;
    p_sthing->Frame = nstart_ani_entry(start);
    // StartFrame holds one less than the animation asked for, while Frame is looked up from the
    // number itself.
    p_sthing->StartFrame = (u16)(start - 1);
    add_node_sthing(tng_idx);
    p_sthing->Type = TT_SCALE_EFFECT;
    p_sthing->SubType = 0;
    p_sthing->Radius = SCALE_EFFECT_RADIUS;
    p_sthing->Flag = TngF_Unkn0004;
    // The life is cut to 16 bits, so callers must keep it below 32768.
    p_sthing->Timer1 = (s16)life;
    return p_sthing;
}
