// Intelligent doors: a door thing made the first time a person walks into a
// door face, sliding the face's texture open and shut and freed once shut;
// and the dome and building-lock commands of level scripts.
#pragma once
#include "lqtypes.h"
#include "thing.h"

struct ObjectFace4;
struct SampleInfo;

enum DoorLimits {
    DOOR_STHINGS_MAX = 1495,     // no new door while more simple things are in use
    DOOR_OPEN_TURNS = 7,
    DOOR_NEAR = 100,             // a person this near keeps a door open
    DOOR_ANIM_TYPES = 1,
};

// A door thing's `State`.
enum DoorStates : s16 {
    DOOR_IDLE = 0,
    DOOR_OPENING = 1,
    DOOR_CLOSING = 2,
    DOOR_OPEN = 3,
};

// A door thing's `Flag` bits.
enum DoorFlags : u32 {
    DOOR_TOUCHED = 0x1,
    DOOR_PASSABLE = 0x2,
};

enum DoorSamples : s16 {
    SMP_DOOR_OPEN = 50,
    SMP_DOOR_CLOSE = 53,
};

// One door animation: where its steps lie on the texture pages.
struct DoorAnim {
    u8 Page;
    u8 U;
    u8 V;
    u8 Width;
    u8 Height;
    u8 Steps;
};
extern const DoorAnim door_anim_page[DOOR_ANIM_TYPES];

// The door's quad face, kept in the link field a door never uses.
inline s16 &door_face(SimpleThing *p_door) { return p_door->MapwhoPrev; }
// A door face's door thing (a simple thing index, 0 none).
s16 face_door_thing(const ObjectFace4 *p_face);
void set_face_door_thing(ObjectFace4 *p_face, s16 door);

struct DoorHooks {
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    s32 (*check_for_people)(s32 x, FineHeight y, s32 z, s32 radius);
};
extern DoorHooks door_hooks;
extern const DoorHooks door_hooks_default;

// Opens the door of a collision vector a person walks into; 1 when it may pass.
s32 create_intelligent_door(s16 vect);
// Forgets which faces' bad door data was logged; called at a level start.
void door_reset_warnings();
void process_intelligent_door(SimpleThing *p_door);
void apply_texture_to_face(s32 step, s32 type, s32 face);
s32 person_open_dome(Thing *p_person, s16 building);
s32 person_close_dome(Thing *p_person, s16 building);
s32 person_lock_building(Thing *p_person, s16 building);
s32 person_unlock_building(Thing *p_person, s16 building);
