// Fires: starting one of the five kinds with its first flames, and a fire's
// turn: the floor light, burning its cell, snapping wire, and the walk over
// its flames with the step each flame type makes when its timer runs out.
#include "fire.h"

#include <algorithm>

#include "enginexpl.h"
#include "enginfloor.h"
#include "enginsprt.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "memory_table.h"
#include "razor.h"
#include "people.h"
#include "people_death.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "bang.h"
#include "statics.h"

const FireHooks fire_hooks_default = {
    play_dist_ssample,
    apply_super_quick_light,
    set_person_dead,
    set_static_on_fire,
    bang_new4,
    do_shockwave,
    snap_razor_wire,
};
FireHooks fire_hooks = fire_hooks_default;

namespace {

// A fire's first flames: Count flames of a Type spread by Mask around the
// fire, with a first StepTimer of Timer + (random & TimerMask), or
// Timer - (random & TimerMask) when Down.
struct FireStart {
    u8 Count;
    u8 Type;
    s16 Mask;
    s8 Size;
    u8 Timer;
    u8 TimerMask;
    TqBool Down;
};
constexpr FireStart fire_start_rocket[] = {
    {4, 4, 63, 100, 18, 15, false}, {4, 4, 255, 30, 18, 15, false},
    {4, 5, 255, 100, 24, 15, false}, {8, 5, 511, 30, 24, 15, false},
};
constexpr FireStart fire_start_column[] = {{1, 10, 63, 30, 2, 0, false}};
constexpr FireStart fire_start_debris[] = {
    {3, 6, 63, 100, 43, 3, true}, {3, 7, 255, 30, 43, 3, true},
    {3, 8, 255, 100, 53, 3, true}, {3, 9, 511, 30, 53, 3, true},
};
constexpr FireStart fire_start_taper[] = {{1, 21, 63, 30, 6, 0, false}, {1, 21, 63, 30, 12, 0, false}};
constexpr FireStart fire_start_car[] = {{1, 21, 63, 30, 12, 0, false}};

struct FireStartSet {
    const FireStart *Rows;
    u8 Count;
};
constexpr FireStartSet fire_starts[] = {
    {nullptr, 0},
    {fire_start_rocket, 4},
    {fire_start_column, 1},
    {fire_start_debris, 4},
    {fire_start_taper, 2},
    {fire_start_car, 1},
};

// The direction marks a debris fire writes into its eight neighbours, in
// eighths of a turn from the fire's cell.
struct CellMark {
    s8 DX, DZ;
    u8 Dir;
};
constexpr CellMark fire_cell_marks[] = {
    {1, 0, 0}, {1, -1, 1}, {0, -1, 2}, {-1, -1, 3}, {-1, 0, 4}, {-1, 1, 5}, {0, 1, 6}, {1, 1, 7},
};

void fire_mark_cells(s32 x, s32 z)
{
    const s32 cx = x >> 16, cz = z >> 16;
    if (map_tile_in_range(cx, cz))
        map_element(cx, cz)->Flags2 &= (u8)~FIRE_MARK_CLEARED;
    for (const CellMark &m : fire_cell_marks) {
        const s32 tx = cx + m.DX, tz = cz + m.DZ;
        if (!map_tile_in_range(tx, tz))
            continue;
        MapElement *p_cell = map_element(tx, tz);
        p_cell->Flags2 = (u8)((p_cell->Flags2 & 0x0F) | FIRE_MARK_DIRECTION | (m.Dir << 5));
    }
}

u16 flame_take(void)
{
    const u16 flame = word_1E08B8;
    if (flame == 0 || flame >= FIRE_FLAMES_COUNT)
        return 0;
    word_1E08B8 = FIRE_flame[flame].Next;
    dword_1E08BC++;
    return flame;
}

void flame_give(u16 flame)
{
    FIRE_flame[flame].Next = word_1E08B8;
    word_1E08B8 = flame;
    dword_1E08BC--;
}

// Where a flame made by a step stands: spread by a mask around a point, or
// scattered at a random angle and distance (sine shifted by Shift).
struct FlamePlace {
    s32 X, Z;
    s16 Mask;   // 0: scattered
    u8 Shift;
};

// A flame made by a step: Life = LifeBase + (random & 15), StepTimer
// Timer + (random & TimerMask) or, when Down, Timer - (random & TimerMask).
struct StepFlame {
    u8 Type;
    s8 Size;
    u8 LifeBase;
    u8 Timer;
    u8 TimerMask;
    TqBool Down;
    u16 Anim;
};

u8 timer_draw(u8 base, u8 mask, TqBool down)
{
    if (mask == 0)
        return base;
    const u16 r = LqRandomAnyShort();
    return (u8)(down ? base - (r & mask) : base + (r & mask));
}

// Takes a flame (none: nothing made and nothing drawn), places and fills it
// and pushes it on the fire's chain.
void step_flame(SimpleThing *p_fire, const FlamePlace &place, s32 y, const StepFlame &kind)
{
    const u16 flame = flame_take();
    if (flame == 0)
        return;
    FireFlame &f = FIRE_flame[flame];
    f.Type = kind.Type;
    if (place.Mask != 0) {
        const u16 rx = LqRandomAnyShort();
        f.X = (s16)(place.X + (rx & place.Mask) - (place.Mask >> 1));
        const u16 rz = LqRandomAnyShort();
        f.Z = (s16)(place.Z + (rz & place.Mask) - (place.Mask >> 1));
    } else {
        const s32 a = LqRandomAnyShort() & LQ_ANGLE_MASK;
        const s32 d = LqRandomAnyShort() & 255;
        f.X = (s16)(place.X + (((lq_sin(a) >> place.Shift) * d) >> 8));
        f.Z = (s16)(place.Z + (((lq_cos(a) >> place.Shift) * d) >> 8));
    }
    f.Y = (s16)y;
    f.Size = kind.Size;
    f.Life = (u8)(kind.LifeBase + (LqRandomAnyShort() & 15));
    f.StepTimer = timer_draw(kind.Timer, kind.TimerMask, kind.Down);
    f.SizeSpeed = 0;
    f.SizeAccel = -1;
    f.AnimSpeed = (u8)(50 + (LqRandomAnyShort() & 63));
    f.AnimTimer = (s8)(LqRandomAnyShort() & 127);
    u16 frame = nstart_ani_entry(kind.Anim);
    for (s32 steps = 0; steps < FIRE_FLAME_START_STEPS_MAX; steps++) {
        f.Frame = frame;
        if ((LqRandomAnyShort() & 3) == 0)
            break;
        frame = anim_frame_next(frame);
    }
    FIRE_add_flame(p_fire->SelfIndex, flame);
}

// The ground flames of a debris fire: each type makes its own successor.
constexpr StepFlame ground_flames[4] = {
    {6, 100, 43, 43, 3, true, FIRE_FLAME_ANIM_SMALL},
    {7, 30, 43, 43, 3, true, FIRE_FLAME_ANIM_SMALL},
    {8, 100, 53, 53, 3, true, FIRE_FLAME_ANIM_LARGE},
    {9, 30, 53, 53, 3, true, FIRE_FLAME_ANIM_LARGE},
};
constexpr s16 ground_flame_masks[4] = {63, 255, 255, 511};

// The step of a flame whose StepTimer ran out; returns its next StepTimer.
u8 flame_step(SimpleThing *p_fire, u16 flame)
{
    const FireFlame f = FIRE_flame[flame];
    const s32 fx = p_fire->X >> 8, fz = p_fire->Z >> 8;
    auto around = [fx, fz](s16 mask) { return FlamePlace{fx, fz, mask, 0}; };
    switch (f.Type) {
    case 4:
        if ((LqRandomAnyShort() & 1) == 0) {
            step_flame(p_fire, around(255), fire_eighths_y(p_fire).raw(), StepFlame{5, 30, 33, 100, 0, false, FIRE_FLAME_ANIM_SMALL});
            for (int i = 0; i < 2; i++)
                step_flame(p_fire, around(511), fire_eighths_y(p_fire).raw(), StepFlame{5, 30, 33, 100, 0, false, FIRE_FLAME_ANIM_LARGE});
        }
        return FIRE_STEP_AGAIN_NEVER;
    case 1:
    case 5:
    case 20:
    case 24:
        return FIRE_STEP_AGAIN_NEVER;
    case 6:
    case 7:
    case 8:
    case 9: {
        const s32 ground = fine_to_eighths(alt_at_point((s16)fx, (s16)fz)).raw();
        step_flame(p_fire, around(ground_flame_masks[f.Type - 6]), ground, ground_flames[f.Type - 6]);
        return 0;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        step_flame(p_fire, around(63), f.Y + 50, StepFlame{(u8)(f.Type + 1), 30, 53, 3, 0, false, FIRE_FLAME_ANIM_SMALL});
        return FIRE_STEP_AGAIN_NEVER;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        step_flame(p_fire, around(63), f.Y + 50, StepFlame{(u8)(f.Type + 1), 30, 53, 3, 0, false, FIRE_FLAME_ANIM_SMALL});
        for (int i = 0; i < 2; i++)
            step_flame(p_fire, FlamePlace{f.X, f.Z, 0, 9}, f.Y,
                StepFlame{5, 100, 43, 18, 15, false, FIRE_FLAME_ANIM_SMALL});
        for (int i = 0; i < 2; i++)
            step_flame(p_fire, FlamePlace{f.X, f.Z, 0, 8}, f.Y,
                StepFlame{5, 100, 53, 24, 15, false, FIRE_FLAME_ANIM_LARGE});
        return FIRE_STEP_AGAIN_NEVER;
    case 21:
        step_flame(p_fire, around(127), f.Y + 35, StepFlame{22, 30, 53, 8, 0, false, FIRE_FLAME_ANIM_SMALL});
        return FIRE_STEP_AGAIN_NEVER;
    case 22:
        step_flame(p_fire, around(63), f.Y + 55, StepFlame{23, 30, 53, 8, 0, false, FIRE_FLAME_ANIM_SMALL});
        return FIRE_STEP_AGAIN_NEVER;
    case 23:
        step_flame(p_fire, around(31), f.Y + 55, StepFlame{24, 30, 53, 8, 0, false, FIRE_FLAME_ANIM_SMALL});
        return FIRE_STEP_AGAIN_NEVER;
    default:
        return 0;
    }
}

// People and statics standing in the fire's cell burn. The walk reads each
// successor before the thing is handled: a static set on fire may leave the
// chain.
void fire_burn_cell(SimpleThing *p_fire)
{
    const s32 tx = p_fire->X >> 16, tz = p_fire->Z >> 16;
    if (!map_tile_in_range(tx, tz))
        return;
    const TqBool whole = for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, FIRE_CELL_WALK_MAX, [](s16 i) {
        if (i > 0) {
            Thing *p = &things[i];
            if (p->Type != TT_PERSON || (p->Flag & TngF_Destroyed) || p->Health < 0)
                return true;
            const s32 damage = FIRE_BURN_DAMAGE - 16 * person_mod_chest_level(p);
            if (damage > 0) {
                p->Health = (s16)(p->Health - damage);
                if (p->Health < 0)
                    fire_hooks.set_person_dead(p, DEATH_BURNT);
            }
        } else {
            SimpleThing *p = &sthings[i];
            if (p->Type == TT_STATIC && !(p->Flag & TngF_Destroyed))
                fire_hooks.set_static_on_fire(p);
        }
        return true;
    });
    if (!whole)
        LqErrorLog("KRVN: %s: Thing chain of cell %d,%d longer than %d\n", __func__, (int)tx, (int)tz,
            (int)FIRE_CELL_WALK_MAX);
}

// A razor wire named by a collision list entry of the fire's cell. Only a
// `Thing` that is a wire is taken; its owner names the shockwave's owner
// only when it is a `Thing` slot.
void fire_snap_wire(SimpleThing *p_fire, s32 wire)
{
    Thing *p_wire = thing_in_pool(wire);
    if (p_wire == nullptr)
        return;
    if (p_wire->Type != TT_RAZOR_WIRE)
        return;
    if (p_wire->SubType != 0) {
        // The fire's height is in eighths: the bang takes fine units, the
        // shockwave altitude units.
        const FineHeight fine_y = eighths_to_fine(fire_eighths_y(p_fire));
        fire_hooks.bang_new4(p_fire->X, fine_y, p_fire->Z, FIRE_WIRE_BANG);
        const s16 owner = p_wire->Owner;
        Thing *p_owner = thing_in_pool(owner);
        fire_hooks.do_shockwave(p_fire->X >> 8, fine_to_alt(fine_y), p_fire->Z >> 8, FIRE_WIRE_SHOCK_RADIUS,
            FIRE_WIRE_SHOCK_STRENGTH, p_owner);
    }
    fire_hooks.snap_razor_wire(p_wire);
}

void fire_burn_wires(SimpleThing *p_fire)
{
    const s32 tx = p_fire->X >> 16, tz = p_fire->Z >> 16;
    if (!map_tile_in_range(tx, tz) || game_col_vects_list == nullptr)
        return;
    // Snapping a wire takes its entries out of the list, and an exploding
    // wire's shockwave may bring down a building that frees more, the entry
    // read next among them. After a snap the walk starts again from the
    // cell's head and passes over the entries it has already been to, so
    // that each entry still draws its chance once and no freed entry is
    // followed.
    MapElement *p_mapel = map_element(tx, tz);
    u16 visited[FIRE_COL_WALK_MAX];
    u32 nvisited = 0;
    TqBool restarted = false;
    u16 entry = (u16)p_mapel->ColHead;
    for (u32 steps = 0; entry != 0 && entry < game_col_vects_list_limit && steps < FIRE_COL_WALK_MAX; steps++) {
        const u16 next = game_col_vects_list[entry].Next & COLVL_NEXT_MASK;
        if (restarted && std::find(visited, visited + nvisited, entry) != visited + nvisited) {
            entry = next;
            continue;
        }
        visited[nvisited++] = entry;
        const s16 owner = game_col_vects_list[entry].Owner;
        if (owner < 0 && (LqRandomAnyShort() & 7) == 0) {
            fire_snap_wire(p_fire, -(s32)owner);
            restarted = true;
            entry = (u16)p_mapel->ColHead;
            continue;
        }
        entry = next;
    }
}

} // namespace

void FIRE_add_flame(s16 fire, u16 flame)
{
    if (flame == 0 || flame >= FIRE_FLAMES_COUNT || fire >= 0 || fire < -STHINGS_LIMIT)
        return;
    SimpleThing *p_fire = &sthings[fire];
    FIRE_flame[flame].Next = (u16)p_fire->U.UEffect.FlameHead;
    p_fire->U.UEffect.FlameHead = (s16)flame;
}

void FIRE_new(s32 x, EighthHeight y, s32 z, u8 kind)
{
    if ((x >> 8) < 0 || (x >> 8) > MAP_COORD_MAX || (z >> 8) < 0 || (z >> 8) > MAP_COORD_MAX)
        return;
    if (word_1E08B8 == 0)
        return;
    const s16 fire = get_new_sthing();
    if (fire == 0)
        return;
    SimpleThing *p_fire = &sthings[fire];
    clear_sthing_record(p_fire);
    p_fire->Type = TT_FIRE;
    p_fire->U.UEffect.FlameHead = 0;
    p_fire->X = x;
    set_fire_eighths_y(p_fire, y);
    p_fire->Z = z;
    fire_hooks.play_dist_ssample(p_fire, SMP_FIRE_LOOP, 127, 64, 100, -1, 1);
    if (kind == FIRE_KIND_DEBRIS)
        fire_mark_cells(x, z);
    if (kind < sizeof(fire_starts) / sizeof(fire_starts[0])) {
        const FireStartSet &set = fire_starts[kind];
        for (u8 row = 0; row < set.Count; row++) {
            const FireStart &s = set.Rows[row];
            for (u8 n = 0; n < s.Count; n++) {
                const u8 timer = timer_draw(s.Timer, s.TimerMask, s.Down);
                const u16 flame =
                    FIRE_spawn_flame((s16)(x >> 8), y, (s16)(z >> 8), s.Mask, s.Size, s.Type, timer);
                FIRE_add_flame(fire, flame);
            }
        }
    }
    add_node_sthing(fire);
}

void FIRE_process_flame(SimpleThing *p_fire) { ASM_FIRE_process_flame(p_fire); }

void ASM_FIRE_process_flame(SimpleThing *p_fire)
{
    const u16 light = LqRandomAnyShort();
    fire_hooks.apply_super_quick_light((s16)(p_fire->X >> 8), (s16)(p_fire->Z >> 8), (u16)(light & 15));
    fire_burn_cell(p_fire);
    fire_burn_wires(p_fire);

    // Flames made by the steps go on the head of the chain: this walk does
    // not reach them.
    u16 prev = 0;
    u16 flame = (u16)p_fire->U.UEffect.FlameHead;
    for (u32 steps = 0; flame != 0; steps++) {
        if (flame >= FIRE_FLAMES_COUNT || steps >= FIRE_FLAMES_COUNT) {
            LqErrorLog("KRVN: %s: Fire %d flame chain broken at flame %d\n", __func__, (int)p_fire->SelfIndex,
                (int)flame);
            break;
        }
        FireFlame &f = FIRE_flame[flame];
        const u16 next = f.Next;
        f.Life--;
        if (f.Life == 0) {
            if (prev != 0)
                FIRE_flame[prev].Next = next;
            else
                p_fire->U.UEffect.FlameHead = (s16)next;
            flame_give(flame);
            flame = next;
            continue;
        }
        f.Size = (s8)(f.Size + (f.SizeSpeed >> 3));
        if ((gameturn & 3) == 0)
            f.SizeSpeed = (s8)(f.SizeSpeed + f.SizeAccel);
        const s32 anim = f.AnimTimer - f.AnimSpeed;
        if (anim <= 0) {
            f.AnimTimer = 100;
            f.Frame = anim_frame_next(f.Frame);
        } else {
            f.AnimTimer = (s8)anim;
        }
        f.StepTimer--;
        if (f.StepTimer == 0)
            f.StepTimer = flame_step(p_fire, flame);
        prev = flame;
        flame = next;
    }
}
