// Embedded animation slots: FLIC animations shown inside other pictures
// (billboards in the city, the equipment and cryo-chamber models, the netscan
// views), each slot fixing the output buffer, the playback flags and, for
// some, the file name. The slots share two players.
#pragma once
#include "lqflic.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;

#define AniSl_SLOTS_COUNT 11
#define EMBANIM_PLAYERS_COUNT 2
#define EMBANIM_BILLBOARDS_COUNT 4

enum AnimSlot : u8 {
    AniSl_FULLSCREEN = 0,
    AniSl_BILLBOARD = 1,
    AniSl_EQVIEW = 2,
    AniSl_CYBORG_INOUT = 3,
    AniSl_INTRO = 4,
    AniSl_MCOMP_A = 5,
    AniSl_MCOMP_B = 6,
    AniSl_MCOMP_C = 7,
    AniSl_CYBORG_BRTH = 8,
    AniSl_NETSCAN = 9,
    AniSl_UNUSED_PAGE4_LOW = 10,
};

// Samples of the equipment and cryo-chamber models and of the billboards.
enum EmbanimSample : u16 {
    SMP_EMBANIM_MODEL_START = 135,
    SMP_EMBANIM_MODEL_HALF = 115,
};

extern TqAnimation animations[EMBANIM_PLAYERS_COUNT];
extern u8 anim_slots[AniSl_SLOTS_COUNT];
extern u8 active_anim;
extern u8 anim_can_change_palette;
extern u8 billboard_anim_no;
// First sample number of each billboard animation's sound.
extern u8 byte_154BB4[EMBANIM_BILLBOARDS_COUNT];

// The sound calls of the slots, so that a test can record them.
struct EmbanimSoundHooks {
    SampleInfo *(*PlayHeap)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*PlayDist)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
};
extern EmbanimSoundHooks embanim_sound;

void embanim_init();
// Resets both players to their empty state.
void setup_host_sub6();
void ASM_setup_host_sub6();

// (Re)opens the slot's animation from its first frame: the player, or null
// when the file cannot be opened or does not fit the slot's buffer.
TqAnimation *embanim_reinit(u8 anislot);
// 1 when the animation had already shown its last frame (or is not open).
s32 embanim_do_next_frame(u8 anislot);
// 1 when there was no previous frame (or the animation is not open).
s32 embanim_do_prev_frame(u8 anislot);
s16 embanim_current_frame_number(u8 anislot);
void embanim_clear_output_buffer(u8 anislot);
u8 *embanim_type_get_output_buffer(u8 anislot);
// Bytes of the slot's output buffer; 0 when it is not there.
u32 embanim_type_get_output_buffer_size(u8 anislot);

void embanim_set_netscan_file(u8 anislot, u8 number);
void embanim_set_weapon_model_file(u8 anislot, u8 number);
void embanim_set_cybmod_model_file(u8 anislot, u8 number);
void embanim_set_cyborg_part_file(u8 anislot, u8 part, u8 kind);

void embanim_billboard_select_rand();
void embanim_billboard_broadcast_sound();

// Decode one sub-chunk for the active player.
void anim_show_FLI_SS2_NP();
void anim_show_FLI_BRUN_NP();
void anim_show_FLI_LC_NP();
