// The mission flow: the state slots of the open missions, the per-turn test
// of the current mission with its proximity beep, the mission end with its
// rewards and the chain of next missions, the preparation of new games and
// the roster of cryo agents that these fill.
#pragma once
#include "lqtypes.h"

struct SampleInfo;
struct Player;
struct Thing;

enum MissionStateLimits {
    MISSION_STATE_SLOTS = 50,          // slot 0 is not part of the list
    MISSION_SUCCESS_TEST_LIMIT = 100,  // success objectives tested per turn
    MISSION_FAIL_TEST_LIMIT = 90,      // fail objectives tested per turn
    MISSION_INIT_OBJECTIVES_LIMIT = 100,
    MISSION_FAIL_BANK_TOGETHER = 3,    // fail objectives of this bank fail only together
    MISSION_BLIPS_TESTED = 15,         // scanner blips the proximity beep looks at
    MISSION_BEEP_SAMPLE = 94,
    MISSION_BEEP_PERIOD_SILENT = 60,   // periods from here on make no beep
    MISSION_PERSONS_WALK_LIMIT = 1000,
};

// States of a mission in its slot.
enum MissionStates : s16 {
    MSt_FAILED = -1,
    MSt_UNDECIDED = 0,
    MSt_SUCCEEDED = 1,
};

// What a mission end leads to (`check_open_next_mission`).
enum MissionOutcomes : u8 {
    MOut_NOTHING = 0,
    MOut_SUCCESS = 1,
    MOut_FAILURE = 2,
    MOut_SPECIAL_CHAIN_MOVES_ON = 3,
    MOut_REMAIN_UNTIL_SUCCESS = 4,
    MOut_SUCCESS_NEXT_PART_NOW = 5,
    MOut_FINAL_MISSION = 6,
};

// Bit of `InGame.Flags` that silences the proximity beep.
enum { MISSION_BEEP_OFF_FLAG = 0x200000 };

// --- Mission state slots (kept in saved games).
extern u16 mission_open[MISSION_STATE_SLOTS];
extern s16 mission_state[MISSION_STATE_SLOTS];

void clear_mission_state_slots();
// The slot 1..49 holding the mission; 0 when none (also for mission 0).
u16 find_mission_state_slot(u16 missi);
// The first free slot 1..49 (the one after it is made the list's end); 0 none.
u16 find_empty_mission_state_slot();
void remove_mission_state_slot(u16 missi);
// Hands the mission's slot to the new mission with state 0; a mission
// without a slot gets the new one a slot of its own. The slot, 0 when none.
u16 replace_mission_state_slot(u16 missi, u16 new_missi);
s16 get_mission_state_using_state_slot(u16 missi);
void set_mission_state_using_state_slot(u16 missi, s16 state);

// --- The per-turn mission test.
void init_mission_states();
s16 test_missions(u8 reset);
s16 test_single_mission(s16 missi);
s16 ASM_test_single_mission(s16 missi);
void post_process_blips();
void ASM_post_process_blips();
// The proximity beep counts its turns from 0 again: every start of a mission
// beeps first at the turn its first start beeped.
void proximity_beep_reset();
void compound_mission_brief_store_next();
void compound_mission_immediate_start_next();

// --- Mission end.


// New games.
extern const u32 starting_cash_amounts[8];

// The roster four-pack slot of a weapon kind, FOURPACK_SLOT_NONE for others.
enum { FOURPACK_SLOT_NONE = 5 };

// The calls of the mission flow into the sound, menus and movies, in one
// table so that a test can watch them.
struct MissionCalls {
    SampleInfo *(*play_sample)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    u8 (*queue_up_new_mail)(u8 kind, s16 number);
    void (*play_smacker)(s32 movie);
    void (*restart_back_into_mission)(u16 missi);
    void (*init_outro)();
};

// --- The level start's routines the mission flow calls.
