// Stasis pods and time pods: spheres that grow, hold and shrink, slowing the
// things inside them (stasis) or sending them out of the world for a while
// (time).
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct SampleInfo;
struct SNDSAMPLE;

enum PodValues {
    POD_GROW_STEP = 16,
    POD_SHRINK_STEP = 32,
    STASIS_HOLD_TURNS = 100,
    POD_SHRINK_TURNS = 23,
    POD_END_TURNS = 25,
    STASIS_HEIGHT_REACH = 85,
    TIME_AWAY_TURNS = 100,
    SMP_STASIS_POD = 44,
    SMP_TIME_POD = 56,
    SMP_TIME_TRAVEL = 51,
    POD_COORD_MAX = 32768,
};

enum StasisPodStates : s16 {
    StasisPod_GROWING = 0,
    StasisPod_HOLDING = 1,
    StasisPod_SHRINKING = 2,
    StasisPod_ENDED = 3,
};
enum TimePodStates : s16 {
    TimePod_GROWING = 0,
    TimePod_SHRINKING = 1,
    TimePod_ENDED = 2,
};

// The pods' sound calls; tests put recorders in their place.
struct PodHooks {
    TqBool (*is_sample_playing)(s32 source, s16 sample, SNDSAMPLE *handle);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*set_dist_volume)(SimpleThing *p_sthing, s16 sample, s32 volume);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_looped_weapon_sample)(Thing *p_person, u8 weapon);
};
extern const PodHooks pod_hooks_default;
extern PodHooks pod_hooks;

void find_and_stasis(SimpleThing *p_pod, s32 radius);
void find_and_time_travel(SimpleThing *p_pod);

SimpleThing *create_stasis_pod(s32 x, AltHeight y, s32 z, s32 count, Thing *p_target);
void process_time_pod(SimpleThing *p_sthing);
void process_stasis_pod(SimpleThing *p_sthing);
