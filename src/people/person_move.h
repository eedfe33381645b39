// Person movement and the collision questions asked with the same rules.
#pragma once
#include "lqtypes.h"
#include "people.h"

struct Thing;
struct SimpleThing;

enum PersonMoveLimits {
    PERSON_MOVE_CHAIN_LIMIT = 410,    // things examined per cell chain
    PERSON_MOVE_DAMAGED_CHAIN = 400,  // a chain this long is taken as damaged
    PERSON_MOVE_WALL_ENTRIES = 30,    // wall list entries examined per cell
    STATIC_RADII_COUNT = 256,
    STATIC_RADII_FIRST_START = 999,   // the animation start of the table's entry 0
    STATIC_WIDTH_PER_HALF_PIXEL = 4,  // map units a frame's half pixel spans
};

// Walking headings of the eight facings, length 256: (X, Z).
extern const s16 angle_direction[8][2];
// Collision size of each kind of static, at its StartFrame - 999: the width
// in map units of the frame a standing static shows; the walk test keeps a
// walker half of it from the static's middle.
extern s16 static_radii[STATIC_RADII_COUNT];
// Measures every kind's entry from the animation tables; 0 for a kind without
// a frame. The level start calls it.
void static_radii_fill(void);
// Result of the last wall test: the wall's list entry, a door's list entry,
// the door's vector and the side the mover meets it from.
extern s16 word_1AA38E;
extern s16 word_1AA390;
extern s16 word_1AA392;
extern s16 word_1AA394;
// Forgets the last wall test: a level start has had none, and a wall's entry
// of the last level's list names nothing in this one.
void person_move_forget_wall_test(void);

// A static's radius; 0 for a StartFrame outside the table.
s16 static_radius(const SimpleThing *p_static);

s32 person_move(Thing *p_person);
// The person or vehicle a person moving to fine point (x, y, z) bumps into.
s32 check_for_other_people(s32 x, FineHeight y, s32 z, Thing *p_person);
s32 check_for_people(s32 x, FineHeight y, s32 z, s32 radius);
s32 do_move_colide(Thing *p_person, s32 dx, s32 dz, s32 cell);
s32 move_colide_on_tile(Thing *p_person, s32 tile_x, s32 tile_z, s32 dx, s32 dz);
TqBool move_blocked_by_collision_vect(Thing *p_person, s32 v);
void adjust_speed_for_colvect_collision(s32 *p_dx, s32 *p_dz, Thing *p_person, s32 v);
void set_thing_height_on_ground_mesh(Thing *p_thing, s32 x, s32 z);
void process_random_speech(Thing *p_person, TqBool quiet);
s32 vector_in_way(Thing *p_thing, s32 dx, s32 dz);
s32 check_col_collision_when_moved_by(Thing *p_thing, s32 dx, s32 dz);
s32 thing_collide_with_thing_when_moved_by(Thing *p_thing, s32 dx, s32 dz);
TqBool check_ground_unkn01(Thing *p_thing, s32 dx, s32 dz);

// What the debug overlay draws with; a test may install recording doubles.
struct PersonMoveDrawHooks {
    void (*line_at_ground)(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour);
    void (*number_at_ground)(s32 x, s32 z, s32 number);
    void (*flat_circle)(s32 x, AltHeight y, s32 z, s32 radius, u8 colour);
};
extern PersonMoveDrawHooks person_move_draw_hooks;
extern const PersonMoveDrawHooks person_move_draw_hooks_default;
void process_im_shoved(Thing *p_person);
