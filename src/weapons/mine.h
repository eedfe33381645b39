// Planted mines and c_iff sentries: the timed mine that goes off as a small
// bomb, the proximity mine that shocks the persons around it, and the
// sentry that finds targets like a mounted gun and fires its laser.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct SampleInfo;

enum MineTimings : s16 {
    MINE_DORMANT = 999,          // a fuse of this never counts
    MINE_WARNING_AT = 60,        // the warning sound starts at this fuse
    MINE_SHORT_FUSE = 7,         // what a cut-short fuse becomes
    MINE_SHOCK_FIRST = -6,       // a triggered proximity mine's two shocks
    MINE_SHOCK_SECOND = -11,
    MINE_GONE = -15,             // ... and its end
    MINE_BOMB_TIMER = 20,        // a mine's bomb blasts on its next turn
};

enum MineLimits {
    MINE_TRIGGER_RADIUS = 512,
    C_IFF_REACH_SHIFT = 7,       // the sentry stands 128 ahead of its user
    C_IFF_SCAN_MASK = 7,         // a sentry without a target looks every 8 turns
    C_IFF_EYE_HEIGHT = 20,
};

// Planted mine `Flag` bit: the fuse is cut short once the mine is armed.
enum MineFlags : u32 {
    MINE_FLAG_SHORT_FUSE = 0x40000,
};

enum MineSamples : s16 {
    SMP_MINE_WARNING = 38,
    SMP_C_IFF_PLACED = 39,
};

// A new sentry's fields.
enum CIffValues {
    C_IFF_TIMER = 30,
    C_IFF_START_FRAME = 1032,
    C_IFF_FLAG = 0x4,
    C_IFF_RADIUS = 50,
    C_IFF_STATE = 5,
    C_IFF_ON_FACE = 1,
    C_IFF_ENERGY = 1024,
    C_IFF_HEALTH = 3072,
};

struct MineHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*init_electricity_bomb)(s32 x, AltHeight y, s32 z, s16 owner);
    void (*process_weapon)(Thing *p_sentry);
};
extern MineHooks mine_hooks;
extern const MineHooks mine_hooks_default;

// One turn of a c_iff sentry; `process_mine` calls it.
void process_c_iff(Thing *p_sentry);
// One turn of a planted mine or a c_iff sentry (either form), and a
// sentry's set-up.
void process_mine(Thing *p_thing);
void process_mine(SimpleThing *p_sthing);
void init_c_iff(Thing *p_person);
