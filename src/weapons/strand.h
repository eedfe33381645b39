// Electric strands: plain strands that show a discharge and crawl over a
// struck building, growing strands that shock persons and jump on, the
// electricity bomb, and the twitching of tasered persons.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "thing.h"

enum StrandKinds : u8 {
    SubTT_STRAND_PLAIN = 0,
    SubTT_STRAND_GROWING = 6,
};

enum StrandConsts : s32 {
    STRAND_LIFE = 5,
    STRAND_RADIUS = 50,
    STRAND_CRAWL_TURN = 4,         // a crawling strand spawns the next when its timer becomes this
    STRAND_CRAWL_HOPS = 15,
    STRAND_CANDIDATES_MAX = 100,
    STRAND_COORD_MAX = 32768,
    SMP_STRAND = 40,
    EBOMB_VICTIMS = 4,
    EBOMB_REACH_SQ = 3121152,      // about 1767 map units
    EBOMB_DURATION = 4,
    EBOMB_SHOCK_RADIUS = 700,
    STRAND_JUMP_REACH_SQ = 2097152, // about 1448 map units
    STRAND_JUMP_CHANCE = 7,         // in 16
    STRAND_VEHICLE_DAMAGE = 5000,
    STRAND_VEHICLE_SPREAD = 320,
    STRAND_HIT_KIND = 10,
    VEH_TRAFFIC_SHOCKED = 0x80,     // the vehicle's passenger took a shock
    ANIM_TASER_TWITCH = 16,
};

// A strand's heights are in eighths (the unit of a thing's map height and of
// the object points it crawls over): its own `Y` holds them x 256, in the
// eightfold fine unit, and its end point is kept in its tail words.
// (`strand_fine8_y` and `set_strand_fine8_y` are with the other readers of
// `Y` in thing.h.)
inline s16 strand_end_x(const SimpleThing *p) { return p->U.UEffect.W0; }
inline EighthHeight strand_end_y(const SimpleThing *p) { return EighthHeight(p->U.UEffect.W1); }
inline s16 strand_end_z(const SimpleThing *p) { return p->U.UEffect.W2; }
inline void strand_set_end(SimpleThing *p, s32 x, EighthHeight y, s32 z)
{
    p->U.UEffect.W0 = (s16)x, p->U.UEffect.W1 = (s16)y.raw(), p->U.UEffect.W2 = (s16)z;
}
// Crawling strands: the object crawled over, the face come along (positive
// a triangle, negative minus a quad) and the point reached.
inline s16 &strand_object(SimpleThing *p) { return p->U.UEffect.W3; }
inline s16 &strand_face(SimpleThing *p) { return p->U.UEffect.W4; }
inline s16 &strand_point(SimpleThing *p) { return p->U.UEffect.W5; }

SimpleThing *create_growing_e_strand(s32 x, EighthHeight y, s32 z, Thing *p_person, s32 duration, s16 owner);
// The electricity mine's discharge at a map point (its height in altitude
// units): strands to the nearest persons.
void init_electricity_bomb(s32 x, AltHeight y, s32 z, s16 owner);
void create_another_strand(SimpleThing *p_strand);

void person_tasered_turn(Thing *p_person);

SimpleThing *create_electric_strand(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s32 value);
void process_electric_strand(SimpleThing *p_sthing);
// The electric beam's wall hit at a map point (its height in altitude units,
// a beam's end): two strands crawl the wall.
void elec_hit_building(s32 x, AltHeight y, s32 z, s16 entry);
