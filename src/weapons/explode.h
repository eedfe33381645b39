// Debris faces and exploding objects and buildings: faces of 3D objects and
// floor cells that fly, bounce, fall and break up, and the body of a
// building's destruction (falling slabs, people on its roof, its footprint's
// collision data, walk mesh and scanner picture, structures and mines on it,
// people and vehicles around it). The debris pool and its low-level routines
// live with the renderer (enginexpl.h); the entry points the rest of the game
// already calls are declared in weapon.h.
#pragma once
#include "enginexpl.h"
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SampleInfo;

// Kinds of a debris face (`ExFace.Type`).
enum ExFaceKinds : u8 {
    EXF_BOUNCE_TRI = 1,
    EXF_BOUNCE_QUAD = 2,
    EXF_FALL_TRI = 3,
    EXF_FALL_QUAD = 4,
    EXF_FLY_TRI = 5,
    EXF_FLY_QUAD = 6,
};

enum ExplodeLimitsMore {
    // A flying face waits while its Timer is above this.
    EXF_FLY_WAIT_END = 1000,
    // Entries of the scanner redraw ring.
    REDO_SCANNER_COUNT = 128,
    // Steps through one map cell's chain of things while a building goes,
    // restarts included.
    EXPLODE_CELL_STEPS_MAX = 4096,
};

// One rectangle of the scanner picture to redraw, in half cells: first row
// (Z), first column (X), last row, last column.
struct RedoScanner {
    u8 Row1, Col1, Row2, Col2;
};
KV_RECORD_SIZE(RedoScanner, 4);

extern s32 ex_face_anim_enabled;
extern RedoScanner redo_scanner[REDO_SCANNER_COUNT];
// Write and read index of `redo_scanner` (equal: empty).
extern s32 dword_1AA5C4, dword_1AA5C8;

// The calls debris and collapsing buildings make into the other modules, in
// one table so that tests can record them.
struct ExplodeHooks {
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*quick_crater)(s32 tile_x, s32 tile_z, u32 size);
    void (*FIRE_new)(s32 x, EighthHeight y, s32 z, u8 kind);
    void (*scanner_fill_in_a_little_bit)(s32 row1, s32 col1, s32 row2, s32 col2);
    void (*collapse_building)(s32 x, AltHeight y, s32 z, Thing *p_building);
    void (*init_mgun_explode)(Thing *p_gun);
    void (*make_triangle_solid)(s32 index);
    void (*triangulation_unkn_func_002)(s32 x1, s32 z1, s32 x2, s32 z2);
    void (*do_shockwave_person)(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner);
    void (*set_person_dead)(Thing *p_person, u16 how);
    void (*start_crashing)(Thing *p_vehicle);
    void (*init_mech_explode)(Thing *p_vehicle);
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*remove_thing)(s16 tng_idx);
    void (*remove_sthing)(s16 tng_idx);
};
extern ExplodeHooks explode_hooks;
extern const ExplodeHooks explode_hooks_default;

// Debris faces.
u16 create_explode_face_tri(const ExFacePoint &a, const ExFacePoint &b, const ExFacePoint &c, u16 texture,
    u16 draw_mode, s32 colour);
u16 create_explode_face_quad(const ExFacePoint &a, const ExFacePoint &b, const ExFacePoint &c,
    const ExFacePoint &d, u16 texture, u16 draw_mode, s32 colour);
void explode_face_setup_move_from_epicenter(u16 face, s32 ox, s32 oy, s32 oz);
void explode_face_setup_move_random(u16 face);
// Flying debris from every face of an object; the number of faces made.
s32 object_explode_faces(s32 object);
void animate_explode(void);

// Exploding buildings.
// The nuclear blast's sweep at a map point, its height in altitude units.
void do_explode(s32 x, AltHeight y, s32 z);
void do_people_on_exploding_building(s16 bldng);
TqBool sit_on_my_face(s16 face, s16 bldng);

void init_object_explode_faces(void);
void process_explode(void);
// Breaks a building's objects into debris.
void ASM_explode_thing_building(s16 bldng, s32 x, AltHeight y, s32 z);
// --- Needed by the vehicles.
void explode_thing_object(s16 thing);
// --- Needed by the mission view's frame: enlists the flying debris faces.
void draw_explode();
s32 thing_explode_faces(Thing *p_thing);
void floor_explode_faces(s32 tile_x, s32 tile_z);
