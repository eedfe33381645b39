// Thing drawing: the dispatch that turns each thing of a map cell's chain
// into draw-list entries by its Type, and the builders of the object-based
// kinds (vehicles with their turrets, shadows, glares and health bars,
// rockets, buildings) and of the small effects (sparks, scale effects,
// nuclear flashes, souls). People, statics and items: tngpersdrw.h.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct LocalMat;
struct SortSprite;
struct SortLine;
struct ShadowPoint;
struct ShadowTexture;

#define SHADOW_TEXTURE_ROWS 36
#define MASTER_GLARE_ROWS 32
#define CAR_GLARE_POINTS 41
// Rocket objects the frame can draw; more rockets show only their glow.
#define ROCKET_OBJECTS_PER_FRAME 15

// A vehicle model's glare points: the first of car_glare and how many.
struct MasterGlare {
    u8 First;
    u8 Count;
};
// A glare point in the vehicle's own frame (X across, Y up with negative
// values above the body, Z along it); side 0 centre, 1 and 2 the sides.
#pragma pack(push, 1)
struct CarGlare {
    s16 X, Y, Z;
    u8 Side;
};
#pragma pack(pop)
KV_RECORD_SIZE(CarGlare, 7);
KV_RECORD_SIZE(MasterGlare, 2);

extern const MasterGlare master_glare[MASTER_GLARE_ROWS];
extern const CarGlare car_glare[CAR_GLARE_POINTS];
extern const ShadowTexture shadowtexture[SHADOW_TEXTURE_ROWS];

// What the thing drawing calls outside its own code: the other subsystems
// (view input, keys, mechs, people) and the object drawing and enlisting.
// They start as the real operations; tests put recorders here.
struct ThingDrawHooks {
    void (*check_mouse_overvehicle)(Thing *p_vehicle, u8 kind);
    TqBool (*is_gamekey_pressed)(u16 gkey);
    void (*mech_unkn_func_03)(Thing *p_vehicle);
    s32 (*person_shield_glow_brightness)(Thing *p_person);
    TqBool (*person_is_in_a_train)(Thing *p_person);
    s32 (*draw_rot_object)(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing);
    s32 (*draw_rot_object2)(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing);
    s32 (*draw_object)(u16 object);
    s32 (*build_glare)(s32 x, EighthHeight y, s32 z, s32 size);
    s32 (*build_polygon_circle)(s32 x, AltHeight y, s32 z, s32 radius, s32 unused1, s32 unused2, s32 unused3, u8 colour,
        s16 rim_shade, s16 centre_shade);
    SortSprite *(*enlist_draw_long_health_bar)(s32 x, EighthHeight y, s32 z, s32 depth_offset, s32 depth_limit, u16 value,
        u16 maximum, s32 data, u8 colour1, u8 colour2);
    s32 (*draw_shadow_at_coords)(const ShadowPoint *p1, const ShadowPoint *p2, const ShadowPoint *p3,
        const ShadowPoint *p4, const ShadowTexture *p_shtextr, s32 depth);
    void (*draw_hud_frame_on_screen)(s16 x, s16 y, u16 frame, u16 scale);
    void (*draw_hud_frame_on_screen_unscaled_but_scale_pos)(s16 x, s16 y, u16 frame, u16 scale);
};
extern ThingDrawHooks thing_draw_hooks;
extern const ThingDrawHooks thing_draw_hooks_default;

// Draws one thing; the next thing of its cell's chain (0 ends it), or -9999
// for an index outside both pools.
s16 draw_thing_object(s16 tng_idx);

void build_vehicle(Thing *p_vehicle);
void build_rocket(Thing *p_rocket);
void build_building(Thing *p_bldng);
void build_spark(SimpleThing *p_sthing);
void build_scale_effect(SimpleThing *p_sthing);
void build_nuclear_bomb(SimpleThing *p_sthing);
void build_soul(SimpleThing *p_sthing);

void do_car_glare(Thing *p_vehicle);
void process_child_object(Thing *p_vehicle);
// Returns the special face of the shadow, 0 when none was made.
s32 draw_vehicle_shadow(s16 tng_idx, s32 depth);
s32 draw_object_model_shadow(const ShadowPoint *p_pos, u16 model, u16 matrix, s32 depth, TqBool road_car);
void get_object_shadow_bound_points_xz(ShadowPoint *p_corners, const ShadowPoint *p_pos,
    const ShadowTexture *p_shtextr, const LocalMat *p_mat);
void get_object_shadow_bound_points_y(ShadowPoint *p_corners, const ShadowPoint *p_pos);
// The height of the ground or surface under a shadow corner, in eighths.
EighthHeight get_flat_surface_height_at_ground_callback(const ShadowPoint *p_point);
EighthHeight get_flat_surface_height_below_real_pos_callback(const ShadowPoint *p_point);
extern EighthHeight (*get_flat_surface_height_below_point_cb)(const ShadowPoint *p_point);
void draw_vehicle_health(Thing *p_thing, s32 depth);

// A vehicle's glowing ring: counts down from 6 to 1 while it shows.
u8 vehicle_ring_countdown(const Thing *p_vehicle);
void vehicle_set_ring_countdown(Thing *p_vehicle, u8 count);

// The fire's builder (those of beams, strands and explosions: enginbeam.h).
void FIRE_draw_fire(SimpleThing *p_sthing);

// Forgets which faults of thing data were already logged.
void thing_draw_reset_fault_marks();
