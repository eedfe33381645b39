// Bangs: a bang thing owns a chain of flame puffs that burst into rings,
// spheres and scatters of smaller puffs, and a chain of fragments that fly,
// trail smaller bangs and end in an impact, a splash or a shockwave.
// Shockwaves: one sweep over the cells in reach that hurts, knocks down,
// crashes, collapses and sets off what stands there.
#include "bang.h"

#include "building.h"
#include "collision.h"
#include "enginexpl.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "people_hit.h"
#include "renderer.h"
#include "enginsprt.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "weapon.h"
#include "crater.h"
#include "statics.h"


// Makes explosions and blast waves. new_bang takes a simple thing, hangs flying fragments and one
// flame puff on it from fixed pools and puts it on the map; process_bang then advances both chains
// each turn, bursting puffs into child puffs and turning fragments into trails and impacts. These
// start further bangs, and smoke-trail fragments also start do_shockwave, which sweeps map cells
// and passes each thing in reach to a handler for its kind. The two free lists and the bangdetail
// table are shared by all bangs, and until bang_set_detail_level has filled that table, ring and
// sphere bursts make no puffs.
s32 bangdetail[BANG_DETAIL_COUNT];
s32 minimum_explode_size;
s32 minimum_explode_and;
s32 minimum_explode_depth;

// The entries are matched to the hooks by position, so their order must follow the field order of
// BangHooks.
const BangHooks bang_hooks_default = {
    play_dist_sample,
    play_dist_ssample,
    create_sound_effect,
    create_temp_light,
    sea_texture,
    start_crashing,
    init_mgun_explode,
    collapse_building,
};
// A writable copy of the defaults; the code below calls these eight functions through it, so
// replacing an entry redirects every such call here.
BangHooks bang_hooks = bang_hooks_default;

namespace {

// The explosion detail last set.
int bang_detail_set;

// Detail 0 (full) and 1 (reduced): ring angle steps and counts, sphere
// elevation steps, rings and radii per size, then the trail mask.
constexpr s32 bang_detail_levels[2][BANG_DETAIL_COUNT] = {
    {512, 4, 227, 9, 120, 17, 70, 29, 256, 2, 3, 128, 4, 5, 128, 4, 8, 102, 5, 13, 1},
    {682, 3, 409, 5, 186, 11, 120, 17, 256, 2, 3, 256, 2, 3, 128, 4, 5, 128, 4, 8, 3},
};
// Indexed by detail level: entry 0 is for full detail, entry 1 for reduced detail.
constexpr s32 explode_size_by_detail[2] = {444, 1111};
constexpr s32 explode_and_by_detail[2] = {31, 15};
constexpr s32 explode_depth_by_detail[2] = {1, 2};

// A bang's light stands this far above it, in eighths, the lamps' height
// unit; a thing's fine height has 32 fine units to an eighth.
constexpr EighthHeight BANG_LIGHT_RISE(100);

// A composite bang: its sub-bangs and the light above it.
struct CompositeBang {
    s32 Type;
    // Each number is a row of simple_bangs, so new_bang calls itself only one level deep.
    s32 Sub[3];  // 0 ends
    s32 LightRise;  // eighths above the bang
    s16 Intensity, Extra, Lifetime;
};
constexpr CompositeBang composite_bangs[] = {
    {10, {11, 12, 0}, 100, 128, 128, 25},
    {15, {16, 17, 18}, 100, 80, 80, 20},
    {20, {21, 22, 0}, 100, 50, 50, 5},
    {25, {26, 27, 28}, 200, 256, 10, 5},
    {45, {46, 47, 48}, 150, 128, 128, 25},
};

// Fragment counts: a fixed count, or a base plus a random part.
enum FragmentCount : u8 { FC_NONE, FC_6_9, FC_4_7, FC_4_11 };
struct SimpleBang {
    s32 Type;
    u8 PuffType;
    // Kind1 gives plain fragments, Kind3 fire trails and Kind2 smoke trails; the fields stand in
    // the order new_bang deals the fragments out.
    u8 Kind1, Kind3, Kind2;  // FragmentCount
    // When this is not zero, every fragment of the bang starts straight up at FlareVY, so a row
    // should not mix flares with the other kinds.
    u8 Flares;
    // The turn counter process_bang runs: values below 100 count down to 0, while 100 counts up
    // and drops to 0 after five turns.
    s16 State;
    s8 FlareVY;              // the flare's rising speed
    s16 LightLifetime;       // a light BANG_LIGHT_RISE above: 50, 50, this lifetime (0 none)
};
constexpr SimpleBang simple_bangs[] = {
    {11, 53, FC_6_9, FC_6_9, FC_6_9, 0, 0, 0, 0},
    {12, 51, FC_NONE, FC_NONE, FC_NONE, 0, 0, 0, 0},
    {16, 64, FC_4_7, FC_4_7, FC_4_7, 0, 0, 0, 0},
    {17, 61, 0, 0, 0, 0, 0, 0, 0},
    {22, 61, 0, 0, 0, 0, 0, 0, 0},
    {18, 90, 0, 0, 0, 0, 0, 0, 0},
    {21, 63, FC_NONE, FC_4_11, FC_NONE, 0, 0, 0, 0},
    {26, 84, 0, 0, 0, 0, 0, 0, 0},
    {27, 86, 0, 0, 0, 0, 0, 0, 0},
    {28, 88, 0, 0, 0, 0, 0, 0, 0},
    {30, 100, 0, 0, 0, 0, 0, 0, 0},
    {35, 101, 0, 0, 0, 0, 0, 0, 0},
    {40, 82, 0, 0, 0, 0, 0, 0, 0},
    {46, 99, 0, 0, 0, 0, 0, 0, 0},
    {47, 95, 0, 0, 0, 0, 0, 0, 0},
    {48, 97, 0, 0, 0, 0, 0, 0, 0},
    {50, 104, 0, 0, 0, 0, 100, 0, 0},
    {53, 104, 0, 0, 0, 0, 0, 0, 0},
    {55, 106, 0, 0, 0, 0, 15, 0, 0},
    {60, 111, 0, 0, 0, 0, 0, 0, 0},
    {65, 114, 0, 0, 0, 0, 0, 0, 0},
    {75, 150, 0, 0, 0, 0, 0, 0, 0},
    {80, 140, 0, 0, 0, 0, 0, 0, 0},
    {85, 130, 0, 0, 0, 0, 0, 0, 0},
    {90, 120, 0, 0, 0, 0, 0, 0, 0},
    {95, 190, 0, 0, 0, 0, 0, 0, 0},
    {100, 180, 0, 0, 0, 0, 0, 0, 0},
    {105, 170, 0, 0, 0, 0, 0, 0, 0},
    {110, 160, 0, 0, 0, 0, 0, 0, 0},
    {115, 150, 0, 0, 0, 1, 0, 127, 15},
    {120, 150, 0, 0, 0, 1, 0, 64, 10},
};

// Burst delays drawn at random; any other value is taken as it stands.
enum PuffDelay : s16 { PD_3_10 = 256, PD_3_6 = 257 };
struct PuffType {
    u8 Types[5];  // the puff types sharing the row; 0 ends
    // Packed bits: 0-1 size, 2-3 velocity shift, 4-5 pattern (0 ring, 1 sphere, 2 upper half
    // sphere, 3 scatter), 0x40 add the parent's velocity, 0x80 start at the parent puff. For
    // example 0xD6 is a sphere of size 2 at half speed that starts at the puff and moves on with
    // it.
    u8 Burst;
    // Turns before the burst, tested on its low six bits. 255 in effect means no burst: it would
    // take 63 turns to come round, and the slowest row, 14 frames at 3 eighths a turn, is over
    // after 38.
    s16 Delay;
    s8 Life;
    // The low four bits are the animation speed in eighths of a frame per turn and the bits above
    // choose the drag. A random 0 to 3 is added, so the low four bits must stay at 12 or less or
    // the sum would carry into the drag bits.
    u8 MotionBase;
    u16 Anim;
};
// A burst makes puffs of the type one below its own, so each row that bursts needs that type in
// the table as well: 51 bursts into 50, which bursts into 49, which does not burst.
constexpr PuffType puff_types[] = {
    {{49, 59, 69, 149, 189}, 0x00, 255, 14, 117, 900},
    {{50}, 0xD6, PD_3_10, 14, 53, 900},
    {{51}, 0x35, 0, 14, 7, 900},
    {{52, 119, 139, 159, 179}, 0x00, 255, 14, 101, 900},
    {{53, 120}, 0x23, 0, 14, 7, 900},
    {{60}, 0xD9, PD_3_6, 14, 37, 900},
    {{61, 71}, 0x39, 0, 14, 7, 900},
    {{63}, 0x00, 255, 14, 87, 900},
    {{64, 130}, 0x26, 0, 14, 7, 900},
    {{70}, 0xD8, PD_3_6, 14, 37, 900},
    {{72}, 0x00, 255, 14, 85, 900},
    {{73}, 0x24, 0, 14, 5, 900},
    {{82}, 0x00, 255, 14, 71, 900},
    {{83, 85, 87}, 0x00, 255, 14, 37, 900},
    {{84, 90}, 0x03, 0, 14, 11, 900},
    {{86}, 0x03, 1, 14, 11, 900},
    {{88}, 0x03, 2, 14, 11, 900},
    {{89, 96}, 0x00, 255, 14, 119, 900},
    {{94}, 0x00, 255, 14, 23, 900},
    {{95}, 0x07, 12, 14, 3, 900},
    {{97}, 0x23, 12, 14, 3, 900},
    {{98}, 0x00, 255, 14, 115, 900},
    {{99, 140}, 0x25, 0, 14, 7, 900},
    {{100}, 0x00, 255, 4, 69, 905},
    {{101}, 0x00, 255, 7, 117, 908},
    {{103}, 0x00, 255, 7, 37, 908},
    {{104}, 0x04, 0, 7, 11, 908},
    {{105}, 0x00, 255, 7, 21, 908},
    {{106}, 0x09, 0, 7, 11, 908},
    {{110}, 0x00, 255, 7, 53, 908},
    {{111}, 0x23, 0, 7, 7, 908},
    {{113}, 0x00, 255, 1, 17, 925},
    {{114}, 0x05, 0, 1, 1, 925},
    {{129, 169}, 0x00, 255, 14, 69, 900},
    {{150}, 0x28, 0, 14, 7, 900},
    {{160}, 0x13, 0, 14, 7, 900},
    {{170}, 0x16, 0, 14, 7, 900},
    {{180}, 0x15, 0, 14, 7, 900},
    {{190}, 0x18, 0, 14, 7, 900},
};

// The map is 128 cells of 65536 position units a side, so this is the last position on it: 128 *
// 65536 - 1.
constexpr s32 BANG_COORD_MAX = 0x7FFFFF;
// The low six bits of 255 are 63, so a puff that has burst is not due again for 63 turns, longer
// than it lives.
constexpr u8 PUFF_BURST_DONE = 255;
constexpr u8 BURST_ADD_VELOCITY = 0x40;
constexpr u8 BURST_AT_PUFF = 0x80;
constexpr u8 MOTION_DRAG_EIGHTH = 0x10;
constexpr u8 MOTION_DRAG_QUARTER = 0x20;
constexpr u8 MOTION_DRAG_HALF = 0x40;
constexpr s8 FLARE_BURN_OUT_VY = 20;
constexpr s16 BEAM_LONG_START = 100, BEAM_LONG_END = 105;
constexpr u8 SPLASH_SUBTYPE = 60;
constexpr u16 SPLASH_SCALE_BASE = 62;
constexpr s32 FRAGMENT_SHOCKWAVE_RADIUS = 512, FRAGMENT_SHOCKWAVE_STRENGTH = 800;
constexpr s32 BODY_DEATH_SHOCKWAVE = 11;
constexpr s16 STATE_BURNING = 36;
constexpr s16 STATE_WRECKED = 13;
constexpr u8 SUBTYPE_MOUNTED_GUN = 32;
constexpr u8 SUBTYPE_PLANTED_MINE = 12;
constexpr u8 SUBTYPE_ITEM_MINE = 13;
constexpr u32 FLAG_MINE_ARMED = 0x40000;
constexpr s16 MINE_TIMER_IDLE = 999, MINE_TIMER_ARMED = 140;

inline s32 rnd() { return (s32)LqRandomAnyShort(); }

const CompositeBang *find_composite(s32 type)
{
    for (const CompositeBang &c : composite_bangs)
        if (c.Type == type)
            return &c;
    return nullptr;
}

const SimpleBang *find_simple(s32 type)
{
    for (const SimpleBang &b : simple_bangs)
        if (b.Type == type)
            return &b;
    return nullptr;
}

// Zero pads the unused places of a row, so a puff of type 0 must not match one of them.
const PuffType *find_puff_type(u8 type)
{
    for (const PuffType &p : puff_types)
        for (u8 t : p.Types)
            if (t != 0 && t == type)
                return &p;
    return nullptr;
}

s32 fragment_count(u8 code)
{
    switch (code) {
    case FC_6_9:
        return 6 + (rnd() & 3);
    case FC_4_7:
        return 4 + (rnd() & 3);
    case FC_4_11:
        return 4 + (rnd() & 7);
    default:
        return 0;
    }
}

u16 get_some_shrapnel()
{
    // Index 0 means none, so slot 0 is not handed out. The slot keeps its old contents, including
    // its free-list link, and the caller must set Next before the chain is walked.
    u16 idx = shrapnel_free;
    if (idx == 0 || idx >= SHRAPNEL_COUNT)
        return 0;
    shrapnel_free = shrapnel[idx].Next;
    return idx;
}

// The child puff after its velocity is set: type, timing, position, and the
// velocity shifted and perhaps carried on from its parent.
void finish_child(u16 c, const Phwoar &parent, const SimpleThing *p_bang)
{
    Phwoar &ch = phwoar[c];
    // The type drops by one with each generation, which is what ends a chain of bursts.
    ch.Type = (u8)(parent.Type - 1);
    ch.FrameFraction = 0;
    fillin_phwoar_type_info(c);
    if (parent.Burst & BURST_AT_PUFF) {
        ch.X = parent.X, ch.Y = parent.Y, ch.Z = parent.Z;
    } else {
        ch.X = p_bang->X, ch.Y = thing_fine_y(p_bang).raw(), ch.Z = p_bang->Z;
    }
    // Slows the child by halves: a shift of 2 turns a velocity of 64 into 16. The parent's own
    // velocity is added afterwards and is not reduced.
    const int shift = (parent.Burst >> 2) & 3;
    ch.VX = (s8)(ch.VX >> shift);
    ch.VY = (s8)(ch.VY >> shift);
    ch.VZ = (s8)(ch.VZ >> shift);
    if (parent.Burst & BURST_ADD_VELOCITY) {
        ch.VX = (s8)(ch.VX + parent.VX);
        ch.VY = (s8)(ch.VY + parent.VY);
        ch.VZ = (s8)(ch.VZ + parent.VZ);
    }
}

// Puffs a burst makes go in before the bursting puff, so the walk meets them
// on the next turn; *p_prev follows the last one put in.
struct BurstLink {
    SimpleThing *p_bang;
    // Index of the puff before the parent in the chain, 0 when the parent is at the head. It
    // points at the walk's own variable, so that after the burst the walk can still unlink the
    // parent correctly.
    u16 *p_prev;
    u16 parent;
};

void link_child(BurstLink &bl, u16 c)
{
    // The child goes between the last puff put in and the parent. With A before parent P, children
    // c1 and c2 give A, c1, c2, P, and prev ends at c2.
    phwoar[c].Next = bl.parent;
    if (*bl.p_prev == 0)
        bl.p_bang->U.UEffect.PhwoarHead = (s16)c;
    else
        phwoar[*bl.p_prev].Next = c;
    *bl.p_prev = c;
}

// Angle h goes round in 2048 steps and e is the elevation, 512 being straight up. The sine, scaled
// to 65536, is shifted down to at most 64 so that it fits a signed byte with room for the jitter;
// vy_sign -1 mirrors the puff below the horizon.
void sphere_velocity(Phwoar &ch, s32 h, s32 e, s32 vy_sign)
{
    const s32 ce = lq_cos(e);
    ch.VX = (s8)(((lq_sin(h) >> 10) * ce) >> 16);
    ch.VZ = (s8)(((lq_cos(h) >> 10) * ce) >> 16);
    ch.VY = (s8)((vy_sign * lq_sin(e)) >> 10);
}

void burst_puff(BurstLink &bl)
{
    const Phwoar parent = phwoar[bl.parent];
    const u8 size = parent.Burst & 3;
    const u8 pattern = (parent.Burst >> 4) & 3;
    if (pattern == 0) {
        // The ring pairs fill entries 0 to 7 of bangdetail, two for each size. Step times count
        // comes to about a full turn of 2048, for example 227 * 9 = 2043.
        const s32 step = bangdetail[size * 2], count = bangdetail[size * 2 + 1];
        s32 h = 0;
        for (s32 n = 0; n < count; n++) {
            u16 c = get_some_phwoar();
            if (c == 0)
                continue;
            Phwoar &ch = phwoar[c];
            ch.VX = (s8)(lq_sin(h) >> 10);
            ch.VY = 0;
            ch.VZ = (s8)(lq_cos(h) >> 10);
            // Adds -3 to 4 so that the ring does not look perfectly even.
            ch.VX = (s8)(ch.VX + (rnd() & 7) - 3);
            ch.VZ = (s8)(ch.VZ + (rnd() & 7) - 3);
            finish_child(c, parent, bl.p_bang);
            link_child(bl, c);
            h += step;
        }
    } else if (pattern == 1 || pattern == 2) {
        // Sphere entries start at 8, three for each size: elevation step, number of rings, and
        // puffs round the equator.
        const s32 estep = bangdetail[8 + size * 3], rings = bangdetail[9 + size * 3];
        const s32 radius = bangdetail[10 + size * 3];
        for (s32 r = 0; r < rings; r++) {
            const s32 e = r * estep;
            // Rings shrink with the cosine towards the top, and the 1 added keeps n above zero for
            // the divisions below. Size 0 has a radius of 3: the equator gets 3 + 1 = 4 puffs and
            // the ring at elevation 256 gets 2 + 1 = 3.
            const s32 n = ((radius * lq_cos(e)) >> 16) + 1;
            s32 h = 0;
            for (s32 a = 0; a < n; a++) {
                u16 c = get_some_phwoar();
                if (c != 0) {
                    sphere_velocity(phwoar[c], h, e, 1);
                    phwoar[c].VX = (s8)(phwoar[c].VX + (rnd() & 15) - 7);
                    phwoar[c].VZ = (s8)(phwoar[c].VZ + (rnd() & 15) - 7);
                    finish_child(c, parent, bl.p_bang);
                    link_child(bl, c);
                    // The ring at elevation 0 is its own mirror image, so it is not doubled. Size
                    // 0 thus gives 4 + 2 * 3 = 10 puffs as a sphere and 4 + 3 = 7 as a half
                    // sphere.
                    if (pattern == 1 && e != 0) {
                        u16 m = get_some_phwoar();
                        if (m != 0) {
                            sphere_velocity(phwoar[m], h, e, -1);
                            phwoar[m].VX = (s8)(phwoar[m].VX + (rnd() & 15) - 7);
                            phwoar[m].VZ = (s8)(phwoar[m].VZ + (rnd() & 15) - 7);
                            finish_child(m, parent, bl.p_bang);
                            link_child(bl, m);
                        }
                    }
                    if (pattern == 2)
                        h += 2048 / n;
                }
                if (pattern == 1)
                    h += 2048 / n;
            }
        }
    } else {
        // A scatter of 1, 3, 5 or 7 puffs by size, in random directions and nearly level: the
        // elevation stays under 64 of 2048, about 11 degrees.
        for (s32 n = 0; n < 2 * size + 1; n++) {
            u16 c = get_some_phwoar();
            if (c == 0)
                continue;
            const s32 h = rnd() & 2047;
            const s32 e = rnd() & 63;
            sphere_velocity(phwoar[c], h, e, 1);
            finish_child(c, parent, bl.p_bang);
            link_child(bl, c);
        }
    }
}

// Rounding makes this uneven near zero: with shift 1 a velocity of 1 stays at 1, while -1 becomes
// 0.
inline s8 drag(s8 v, int shift) { return (s8)(v - (v >> shift)); }

void process_puffs(SimpleThing *p_bang)
{
    u16 prev = 0;
    u16 idx = (u16)p_bang->U.UEffect.PhwoarHead;
    for (s32 steps = 0; idx != 0; steps++) {
        // A bad index or a chain longer than the limit ends the walk for this turn, so a chain
        // that loops cannot hang the game.
        if (idx >= PHWOARS_COUNT || steps >= BANG_PUFF_WALK_MAX)
            break;
        // The burst comes before the lifetime check and the countdown, so a delay of 0 bursts on
        // the first turn and a delay of 3 on the fourth.
        if ((phwoar[idx].BurstDelay & 63) == 0) {
            BurstLink bl{p_bang, &prev, idx};
            burst_puff(bl);
            phwoar[idx].BurstDelay = PUFF_BURST_DONE;
        }
        Phwoar &p = phwoar[idx];
        const u16 next = p.Next;
        if (p.Life <= 0) {
            if (prev == 0)
                p_bang->U.UEffect.PhwoarHead = (s16)next;
            else
                phwoar[prev].Next = next;
            // The puff is unlinked before it is given back, because the pool overwrites its Next;
            // the walk goes on from the copy taken above.
            give_some_phwoar(idx);
            idx = next;
            continue;
        }
        p.BurstDelay = (u8)(p.BurstDelay - 1);
        p.FrameFraction = (u8)(p.FrameFraction + (p.Motion & 15));
        // Speeds reach 14 eighths a turn, so two frames can pass at once. At speed 7 the fraction
        // goes 7, then 14, which spends one frame of life and leaves 6.
        while (p.FrameFraction >= 8) {
            p.FrameFraction = (u8)(p.FrameFraction - 8);
            p.Life = (s8)(p.Life - 1);
            // The frame is not advanced once life runs out; the puff stays in the chain until the
            // next turn's walk frees it.
            if (p.Life > 0)
                p.Frame = anim_frame_next(p.Frame);
        }
        // Heights use a finer scale than X and Z here, an eighth of the step for the same
        // velocity.
        p.X += p.VX * 1024;
        p.Y += p.VY * 128;
        p.Z += p.VZ * 1024;
        static const struct {
            u8 Bit;
            int Shift;
        } drags[3] = {{MOTION_DRAG_HALF, 1}, {MOTION_DRAG_QUARTER, 2}, {MOTION_DRAG_EIGHTH, 3}};
        // The drags add up, half first: with all three bits set a velocity of 64 becomes 32, then
        // 24, then 21.
        for (const auto &d : drags) {
            if (p.Motion & d.Bit)
                p.VX = drag(p.VX, d.Shift), p.VY = drag(p.VY, d.Shift), p.VZ = drag(p.VZ, d.Shift);
        }
        prev = idx;
        idx = next;
    }
}

void fragment_impact(const Shrapnel &f, FineHeight ground, TqBool on_ground)
{
    const s32 mx = f.X >> 8, mz = f.Z >> 8;
    u16 sample;
    // Only a fragment that came down on the ground can splash; one that hit a wall above water
    // makes the impact bang.
    if (on_ground && bang_hooks.sea_texture(floor_texture_at_point((s16)mx, (s16)mz))) {
        SimpleThing *p_splash = create_scale_effect(mx, fine_to_alt(ground), mz, FRAME_BANG_SPLASH, 8);
        // The splash may fail to be made, but its sound is played all the same.
        if (p_splash != nullptr) {
            p_splash->SubType = SPLASH_SUBTYPE;
            p_splash->Scale = (u16)(SPLASH_SCALE_BASE + (rnd() & 127));
        }
        sample = SMP_BANG_SPLASH;
    } else {
        bang_new4(f.X, shrapnel_fine_y(f), f.Z, BANG_IMPACT);
        // The blast has no owner, so deaths it causes are credited to nobody.
        if (f.Type == SHRAPNEL_SMOKE_TRAIL)
            do_shockwave(mx, fine_to_alt(shrapnel_fine_y(f)), mz, FRAGMENT_SHOCKWAVE_RADIUS, FRAGMENT_SHOCKWAVE_STRENGTH,
                nullptr);
        // Picked by the turn number, so all impacts within one turn share the same sound.
        static const u16 impact_samples[3] = {SMP_BANG_IMPACT_A, SMP_BANG_IMPACT_B, SMP_BANG_IMPACT_C};
        sample = impact_samples[gameturn % 3];
    }
    bang_hooks.create_sound_effect(mx, AltHeight(0), mz, sample, 0, 0);
}

void process_fragments(SimpleThing *p_bang)
{
    u16 prev = 0;
    u16 idx = (u16)p_bang->U.UEffect.ShrapnelHead;
    auto unlink = [&](u16 i, u16 next) {
        if (prev == 0)
            p_bang->U.UEffect.ShrapnelHead = (s16)next;
        else
            shrapnel[prev].Next = next;
        give_some_shrapnel(i);
    };
    for (s32 steps = 0; idx != 0; steps++) {
        if (idx >= SHRAPNEL_COUNT || steps >= BANG_FRAGMENT_WALK_MAX)
            break;
        Shrapnel &f = shrapnel[idx];
        // Taken before anything else, because unlink hands the slot back to the pool and
        // overwrites its Next.
        const u16 next = f.Next;
        f.X += f.VX * 256;
        f.Y += f.VY * 32;
        f.Z += f.VZ * 256;
        f.VY = (s8)(f.VY - 3);
        f.Pitch = (u8)(f.Pitch + f.PitchSpin);
        f.Yaw = (u8)(f.Yaw + f.YawSpin);
        // The mask is 1 at full detail and 3 at reduced, giving a trail bang every second or every
        // fourth turn.
        const TqBool trail_turn = (gameturn & (u32)bangdetail[20]) == 0;
        if (f.Type == SHRAPNEL_SMOKE_TRAIL && trail_turn)
            bang_new4(f.X, shrapnel_fine_y(f), f.Z, BANG_SMOKE_TRAIL);
        else if (f.Type == SHRAPNEL_FIRE_TRAIL && trail_turn)
            bang_new4(f.X, shrapnel_fine_y(f), f.Z, BANG_FIRE_TRAIL);
        else if (f.Type == SHRAPNEL_FLARE) {
            bang_new4(f.X, shrapnel_fine_y(f), f.Z, BANG_SMOKE_TRAIL);
            // Flares rise a second time each turn and then lose a quarter of their speed. Starting
            // at 127 they go 93, 68, 49, 35, 24, 16 and burst on the sixth turn; starting at 64
            // they burst on the fourth.
            f.Y += f.VY * 32;
            f.VY = (s8)(f.VY - (f.VY >> 2));
        }
        // A fragment that leaves the map vanishes without an impact. This must come before the
        // height and collision lookups, which need a position on the map.
        if ((f.X >> 16) < 0 || (f.X >> 16) > 127 || (f.Z >> 16) < 0 || (f.Z >> 16) > 127) {
            unlink(idx, next);
            idx = next;
            continue;
        }
        const FineHeight ground = alt_at_point((s16)(f.X >> 8), (s16)(f.Z >> 8));
        const TqBool on_ground = ground > shrapnel_fine_y(f);
        TqBool hit = on_ground;
        // Flares pass through walls; only the ground stops them.
        if (!hit && f.Type != SHRAPNEL_FLARE)
            hit = check_col_collision(f.X >> 8, fine_to_alt(shrapnel_fine_y(f)), f.Z >> 8) != 0;
        if (hit) {
            // The impact comes first: while the fragment is still out, a
            // pool it emptied refuses the impact bang.
            fragment_impact(f, ground, on_ground);
            unlink(idx, next);
            idx = next;
            continue;
        }
        if (f.Type == SHRAPNEL_FLARE && f.VY <= FLARE_BURN_OUT_VY) {
            // Copied because the slot is given back first and the new bang may take it for one of
            // its own fragments. Freeing it first also leaves a free fragment, without which
            // new_bang makes nothing.
            const Shrapnel flare = f;
            unlink(idx, next);
            bang_new4(flare.X, shrapnel_fine_y(flare), flare.Z, BANG_MEDIUM);
            idx = next;
            continue;
        }
        prev = idx;
        idx = next;
    }
}

} // namespace

// Pools and detail -----------------------------------------------------------------

void bang_init(void)
{
    shrapnel_init();
    phwoar_init();
}

void bang_set_detail_level(int detail)
{
    // Any other level is ignored and the one in force stays. Bursts and trails read the table as
    // they happen, so a change also affects bangs already under way.
    if (detail != 0 && detail != 1)
        return;
    for (int i = 0; i < BANG_DETAIL_COUNT; i++)
        bangdetail[i] = bang_detail_levels[detail][i];
    minimum_explode_size = explode_size_by_detail[detail];
    minimum_explode_and = explode_and_by_detail[detail];
    minimum_explode_depth = explode_depth_by_detail[detail];
    bang_detail_set = detail;
}

int bang_detail_level_in_force(void) { return bang_detail_set; }

void ASM_bang_set_detail(int detail) { bang_set_detail_level(detail); }

// Takes the head of the free list, or returns 0 when it is empty. The record is not cleared, so
// the caller must set its position, velocity, type and Next.
u16 get_some_phwoar(void)
{
    u16 idx = phwoar_free;
    if (idx == 0 || idx >= PHWOARS_COUNT)
        return 0;
    phwoar_free = phwoar[idx].Next;
    phwoar_num_used++;
    phwoar_num_free--;
    return idx;
}

// The puff must already be off its bang's chain and be given back only once, since Next now links
// the free list. Index 0 and indices out of range are ignored.
void give_some_phwoar(u16 idx)
{
    if (idx == 0 || idx >= PHWOARS_COUNT)
        return;
    phwoar[idx].Next = phwoar_free;
    phwoar_free = idx;
    phwoar_num_used--;
    phwoar_num_free++;
}

void give_some_shrapnel(u16 idx)
{
    if (idx == 0 || idx >= SHRAPNEL_COUNT)
        return;
    shrapnel[idx].Next = shrapnel_free;
    shrapnel_free = idx;
}

void fillin_phwoar_type_info(u16 idx)
{
    if (idx == 0 || idx >= PHWOARS_COUNT)
        return;
    Phwoar &p = phwoar[idx];
    // A type missing from the table leaves the record as it was, with whatever the slot's last
    // user put there.
    const PuffType *t = find_puff_type(p.Type);
    if (t == nullptr)
        return;
    p.Frame = nstart_ani_entry(t->Anim);
    p.Burst = t->Burst;
    p.Life = t->Life;
    p.Motion = (u8)(t->MotionBase + (rnd() & 3));
    if (t->Delay == PD_3_10)
        p.BurstDelay = (u8)(3 + (rnd() & 7));
    else if (t->Delay == PD_3_6)
        p.BurstDelay = (u8)(3 + (rnd() & 3));
    else
        p.BurstDelay = (u8)t->Delay;
}

// Making a bang -------------------------------------------------------------------

void new_bang(s32 x, FineHeight y, s32 z, s32 type, s16 owner, s32 depth)
{
    // Trails and impacts rely on this check: a fragment may have just moved off the map when it
    // asks for a trail bang.
    if (x < 0 || x > BANG_COORD_MAX || z < 0 || z > BANG_COORD_MAX)
        return;
    // Both pools need a free entry, even for a bang without fragments.
    if (phwoar_free == 0 || shrapnel_free == 0)
        return;
    // Composites are looked up first, so a number present in both tables would act as the
    // composite. Each part can fail by itself when a pool runs dry; the light is asked for
    // regardless.
    if (const CompositeBang *c = find_composite(type)) {
        for (s32 sub : c->Sub)
            if (sub != 0)
                new_bang(x, y, z, sub, owner, depth + 1);
        bang_hooks.create_temp_light(x, y + eighths_to_fine(EighthHeight(c->LightRise)), z, c->Intensity,
            c->Extra, c->Lifetime);
        return;
    }
    // The type is looked up before a simple thing is taken: an unknown type
    // makes nothing and keeps the pool whole.
    const SimpleBang *b = find_simple(type);
    if (b == nullptr)
        return;
    const s16 tng = get_new_sthing();
    if (tng == 0)
        return;
    SimpleThing *p_bang = &sthings[tng];
    clear_sthing_record(p_bang);
    p_bang->Type = TT_BANG;
    p_bang->SubType = 0;
    p_bang->State = b->State;
    p_bang->X = x, p_bang->Z = z;
    set_thing_fine_y(p_bang, y);
    p_bang->SelfIndex = tng;
    // Sets both chain heads to 0, which the code below needs: the first fragment takes the old
    // head as its Next, and 0 ends the chain.
    p_bang->U.UEffect = TngUEffect{};
    p_bang->U.UEffect.Owner = owner;
    if (b->LightLifetime != 0)
        bang_hooks.create_temp_light(x, y + eighths_to_fine(BANG_LIGHT_RISE), z, 50, 50,
            b->LightLifetime);
    const s32 n1 = fragment_count(b->Kind1);
    const s32 n3 = fragment_count(b->Kind3);
    const s32 n2 = fragment_count(b->Kind2);
    const s32 total = n1 + n3 + n2 + b->Flares;
    for (s32 i = 0; i < total; i++) {
        const u16 f = get_some_shrapnel();
        // When the pool runs dry the bang simply has fewer fragments.
        if (f == 0)
            continue;
        Shrapnel &s = shrapnel[f];
        // Kinds are dealt in order of index: with counts 6, 7 and 8, fragments 0-5 are plain, 6-12
        // trail fire and 13-20 trail smoke.
        s.Type = (u8)(i < n1 ? SHRAPNEL_PLAIN
                : i < n1 + n3 ? SHRAPNEL_FIRE_TRAIL
                : i < n1 + n3 + n2 ? SHRAPNEL_SMOKE_TRAIL
                : SHRAPNEL_FLARE);
        s.X = x, s.Y = y.raw(), s.Z = z;
        if (b->Flares != 0) {
            s.VX = s.VZ = 0;
            s.VY = b->FlareVY;
        } else {
            const s32 h = rnd() & 2047;
            // Elevations run from 0 to 511, a quarter turn, so fragments start level or upwards
            // and not down.
            const s32 e = rnd() & 511;
            const s32 ce = lq_cos(e);
            s.VX = (s8)(((lq_sin(h) >> 10) * ce) >> 16);
            s.VZ = (s8)(((lq_cos(h) >> 10) * ce) >> 16);
            s.VY = (s8)(lq_sin(e) >> 10);
        }
        s.PitchSpin = (u8)(rnd() & 15);
        s.YawSpin = (u8)(rnd() & 31);
        s.Next = (u16)p_bang->U.UEffect.ShrapnelHead;
        p_bang->U.UEffect.ShrapnelHead = (s16)f;
    }
    const u16 puff = get_some_phwoar();
    if (puff != 0) {
        Phwoar &p = phwoar[puff];
        p.X = x, p.Y = y.raw(), p.Z = z;
        p.VX = p.VY = p.VZ = 0;
        p.FrameFraction = 0;
        p.Next = 0;
        p.Type = b->PuffType;
        fillin_phwoar_type_info(puff);
        p_bang->U.UEffect.PhwoarHead = (s16)puff;
    }
    // Linked into the map last, once the position and both chains are in place.
    add_node_sthing(tng);
}

void bang_new4(s32 x, FineHeight y, s32 z, s32 type) { new_bang(x, y, z, type, 0, 0); }
void bang_new5(s32 x, FineHeight y, s32 z, s32 type, s16 owner) { new_bang(x, y, z, type, owner, 0); }
void ASM_bang_new4(s32 x, FineHeight y, s32 z, s32 type) { new_bang(x, y, z, type, 0, 0); }

// One turn of a bang ------------------------------------------------------------------

void process_bang(SimpleThing *p_bang)
{
    // Values of 100 and up count upwards and fall to 0 on reaching 105; smaller ones count down
    // and stop at 0.
    if (p_bang->State >= BEAM_LONG_START) {
        p_bang->State++;
        if (p_bang->State >= BEAM_LONG_END)
            p_bang->State = 0;
    } else if (p_bang->State > 0) {
        p_bang->State--;
    }
    process_puffs(p_bang);
    process_fragments(p_bang);
}

// Shockwaves ---------------------------------------------------------------------------

namespace {

// Longer side plus half the shorter, which avoids a square root: 300 and 400 give 550, where the
// true distance is 500.
inline s32 shock_distance(s32 dx, s32 dz)
{
    const s32 ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
    return ax > az ? ax + az / 2 : az + ax / 2;
}

// Divides by the square of the distance in steps of 1 << shift. With shift 7, a strength of 800
// stays whole up to distance 255 and is 200 at 300; step 0 is kept out of the division.
inline s32 falloff(s32 strength, s32 dist, int shift)
{
    const s32 k = dist >> shift;
    return k != 0 ? strength / (k * k) : strength;
}

void mine_blows_up(Thing *p_mine)
{
    bang_hooks.play_dist_sample(p_mine, SMP_SHOCKWAVE_MINE, 127, 64, 100, 0, 3);
    bang_new4(p_mine->X, thing_fine_y(p_mine), p_mine->Z, BANG_MEDIUM);
    // The sentry stays on the map as a wreck, and this state keeps later shockwaves from hitting
    // it again.
    p_mine->State = STATE_WRECKED;
    p_mine->Flag |= TngF_Destroyed;
    p_mine->StartFrame = FRAME_SHOCKWAVE_MINE_WRECK;
    p_mine->Frame = nstart_ani_entry(FRAME_SHOCKWAVE_MINE_WRECK);
}

// The first collision entry of a cell: a building heading it is hit, any
// other thing's vectors there are taken away.
void shockwave_cell_walls(s32 cx, s32 cz, s32 strength, Thing *p_owner)
{
    const MapElement *p_mapel = map_element(cx, cz);
    const s16 head = p_mapel->ColHead;
    if (head <= 0 || game_col_vects_list == nullptr || (u32)head >= game_col_vects_list_limit)
        return;
    const s16 face = game_col_vects_list[head].Owner;
    Thing *p_thing = thing_in_pool(face);
    if (p_thing == nullptr)
        return;
    // A building is hit once for each cell whose first entry it owns, so a wide blast on a long
    // wall adds up: strength 800 takes 50 health per cell.
    if (p_thing->Type == TT_BUILDING)
        do_shockwave_building(512, strength, p_thing, p_owner);
    else
        del_thing_vectors_from_mapwho(cz * MAP_TILE_WIDTH + cx, face);
}

// The things of one cell, in the chain's order. A handler may take things
// off the chain (a mech breaking up, a mounted gun exploding, a blast set off
// on the way): the walk goes on with the next thing still on it.
void shockwave_cell_things(s32 cx, s32 cz, s32 x, AltHeight y, s32 z, s32 radius, s32 strength, TqBool quiet,
    Thing *p_owner)
{
    const s16 head = map_element(cx, cz)->MapwhoHead;
    const TqBool whole = for_each_thing_on_mapwho(head, SHOCKWAVE_CELL_WALK_MAX, [&](s16 idx) {
        // Positive indices are full things, negative ones simple things.
        if (idx > 0) {
            Thing *p = &things[idx];
            const s32 dx = (p->X >> 8) - x, dz = (p->Z >> 8) - z;
            const s32 dy = (fine_to_alt(thing_fine_y(p)) - y).raw();
            const s32 d = shock_distance(dx, dz);
            const TqBool destroyed = (p->Flag & TngF_Destroyed) != 0;
            // A quiet blast does nothing to full things; only the arming of mines further down
            // still happens.
            if (quiet)
                return true;
            // People must be within 85 height units; vehicles and mounted guns are reached over a
            // taller span, from 205 below to 185 above.
            if (p->Type == TT_PERSON && p->State != STATE_BURNING && !destroyed && dy > -85 && dy < 85
                && d < p->Radius + radius)
                do_shockwave_person(dx, dz, d, strength, p, p_owner);
            else if ((p->Type == TT_VEHICLE || (p->Type == TT_BUILDING && p->SubType == SUBTYPE_MOUNTED_GUN))
                && p->State != STATE_WRECKED && dy > -205 && dy < 185 && d < p->Radius + radius)
                do_shockwave_vehicle(dx, dz, d, strength, p, p_owner);
            else if (p->Type == TT_MINE && p->SubType == SubTT_MINE_C_IFF && !destroyed
                && p->State != STATE_WRECKED && (radius - d) * strength / radius > 0) {
                // A sentry in reach loses the whole strength whatever its distance, and its height
                // is not checked.
                p->Health = (s16)(p->Health - strength);
                if (p->Health <= 0)
                    mine_blows_up(p);
            }
            return true;
        }
        SimpleThing *p = &sthings[idx];
        const s32 dx = (p->X >> 8) - x, dz = (p->Z >> 8) - z;
        const s32 dy = (fine_to_alt(thing_fine_y(p)) - y).raw();
        const s32 d = shock_distance(dx, dz);
        const TqBool in_reach = dy > -205 && dy < 185 && d < p->Radius + radius;
        if (!quiet && p->Type == TT_SCALE_EFFECT && in_reach)
            do_shockwave_scale_effect(dx, dz, d, strength, p, nullptr);
        if (((p->Type == TT_DROPPED_ITEM && p->SubType == SUBTYPE_ITEM_MINE) || p->SubType == SUBTYPE_PLANTED_MINE)
            && in_reach) {
            p->Flag |= FLAG_MINE_ARMED;
            // Only an idle timer is started, so a second blast does not restart a countdown that
            // is already running.
            if (p->Timer1 == MINE_TIMER_IDLE)
                p->Timer1 = MINE_TIMER_ARMED;
        }
        return true;
    });
    if (!whole)
        LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", "do_shockwave");
}

} // namespace

void do_shockwave(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner)
{
    if (game_my_big_map == nullptr)
        return;
    // A negative radius asks for a quiet blast of that size, which only arms mines.
    const TqBool quiet = radius < 0;
    if (quiet)
        radius = -radius;
    // Also keeps the division by the radius in the cell sweep from dividing by zero.
    if (radius == 0)
        return;
    // Converts to cells of 256 units, at least one each way: a radius of 512 sweeps 5 by 5 cells
    // and 100 sweeps 3 by 3. Things are then tested against the exact radius.
    s32 r = radius >> 8;
    if (r < 1)
        r = 1;
    for (s32 cx = (x >> 8) - r; cx <= (x >> 8) + r; cx++) {
        if (cx < 1 || cx > 127)
            continue;
        for (s32 cz = (z >> 8) - r; cz <= (z >> 8) + r; cz++) {
            if (cz < 1 || cz > 127)
                continue;
            if (!quiet)
                shockwave_cell_walls(cx, cz, strength, p_owner);
            shockwave_cell_things(cx, cz, x, y, z, radius, strength, quiet, p_owner);
        }
    }
}

void do_shockwave_person(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner)
{
    if (p_thing->Flag & TngF_Destroyed)
        return;
    const s32 dmg = falloff(strength, dist, 7);
    // A chest level of 4 or more takes away the health loss, but the shield is still drained and
    // the person still thrown back.
    if (person_mod_chest_level(p_thing) < 4)
        p_thing->Health = (s16)(p_thing->Health - dmg);
    if (p_thing->Type == TT_MINE && p_thing->Health <= 0) {
        bang_hooks.play_dist_ssample(p_thing, SMP_SHOCKWAVE_MINE, 127, 64, 100, 0, 3);
        bang_new4(p_thing->X, thing_fine_y(p_thing), p_thing->Z, BANG_MEDIUM);
        // Off the map first, then back to the pool.
        delete_node(p_thing);
        remove_thing(p_thing->SelfIndex);
        // Must return here: the record is back in the pool and may not be written to as a person.
        return;
    }
    p_thing->U.UPerson.ShieldEnergy = 0;
    // A person with exactly 0 health survives, unlike the mine above, which goes at 0.
    if (p_thing->Health < 0) {
        if (p_owner != nullptr)
            person_update_kill_stats(p_owner, p_thing);
        set_person_dead(p_thing, BODY_DEATH_SHOCKWAVE);
        return;
    }
    // Someone already knocked out takes the damage but is not thrown again.
    if (p_thing->Flag2 & PF2_KNOCKED_OUT)
        return;
    // Standing at the very centre gives no direction, so a random one from -256 to 255 on each
    // axis is used.
    if (dx == 0 && dz == 0) {
        dx = (rnd() & 511) - 256;
        dz = (rnd() & 511) - 256;
    }
    init_recoil(p_thing, dx, 0, dz, 0);
    p_thing->U.UPerson.SpecialTimer = 10;
}

void do_shockwave_vehicle(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner) { ASM_do_shockwave_vehicle(dx, dz, dist, strength, p_thing, p_owner); }

void ASM_do_shockwave_vehicle(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner)
{
    (void)dx, (void)dz, (void)p_owner;
    if (p_thing->Flag & TngF_Destroyed)
        return;
    s32 dmg = falloff(strength, dist, 7);
    // Tanks take half: strength 800 at distance 300 costs other vehicles 200 health and a tank
    // 100.
    if (p_thing->SubType == SubTT_VEH_TANK)
        dmg >>= 1;
    p_thing->Health = (s16)(p_thing->Health - dmg);
    p_thing->U.UVehicle.HitTimer = 10;
    if (p_thing->Health > 0)
        return;
    // A mounted gun is a building by type and reaches this point through the same sweep, so it
    // explodes instead of crashing.
    if (p_thing->Type == TT_VEHICLE)
        bang_hooks.start_crashing(p_thing);
    else
        bang_hooks.init_mgun_explode(p_thing);
}

void do_shockwave_scale_effect(s32 dx, s32 dz, s32 dist, s32 strength, SimpleThing *p_effect, Thing *p_owner)
{
    (void)p_owner;
    // The cap keeps a single push within 16 bits: the strongest, at distance 63, is 63 * 2000 / 8
    // = 15750. The push follows dx and dz, so an effect at the exact centre does not move.
    const s32 s = falloff(strength > 2000 ? 2000 : strength, dist, 5);
    p_effect->U.UEffect.VX = (s16)(p_effect->U.UEffect.VX + ((dx * s) >> 3));
    p_effect->U.UEffect.VZ = (s16)(p_effect->U.UEffect.VZ + ((dz * s) >> 3));
}

void do_shockwave_building(s32 ignored, s32 strength, Thing *p_building, Thing *p_owner)
{
    (void)ignored, (void)p_owner;
    if (p_building->Flag & TngF_Destroyed)
        return;
    // Distance plays no part; each call takes a sixteenth of the strength. The building collapses
    // only when its health falls below 0.
    p_building->Health = (s16)(p_building->Health - (strength >> 4));
    if (p_building->Health < 0)
        bang_hooks.collapse_building(p_building->X >> 8, eighths_to_alt(thing_map_height(p_building)),
            p_building->Z >> 8, p_building);
}
