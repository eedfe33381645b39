// The cryo chamber's body view: the selected agent as a cyborg, one picture
// per body part by its mod level, take-off and put-on animations when the
// mods change, a breathing loop once all four parts carry mods, and the
// list of the agent's mods beside the figure.
#pragma once
#include "lqtypes.h"

#include "femain.h"

struct ScreenBox;

// Body parts, as indexed in the level arrays.
enum BlokeyPart : u8 {
    BLOKEY_CHEST = 0,
    BLOKEY_BRAIN = 1,
    BLOKEY_ARMS = 2,
    BLOKEY_LEGS = 3,
    BLOKEY_PARTS = 4,
    // `current_drawing_mod` past the parts.
    BLOKEY_BREATHING = 4,
    BLOKEY_BACKGROUND = 5,
};

// Buffers inside the reserved part block.
enum BlokeyBuffer : u8 {
    BLOKEY_BUF_BREATH = 4,
    BLOKEY_BUF_BKGND = 5,
    BLOKEY_BUF_COUNT = 6,
};

// Bits of `mod_draw_states`.
enum ModDrawState : u8 {
    MDS_PUT_ON = 0x01,
    MDS_TAKE_OFF = 0x02,
    MDS_PRESENT = 0x04,
    MDS_CHANGE = 0x08,
};

// Samples of the figure.
enum BlokeySample : u16 {
    SMP_BLOKEY_BREATH_IN = 126,
    SMP_BLOKEY_BREATH_OUT = 127,
    SMP_BLOKEY_TAKE_OFF = 132,
    SMP_BLOKEY_COMPLETE = 134,
};

enum BlokeyLimits : s32 {
    BLOKEY_BREATH_HALF = 26,
    BLOKEY_BREATH_FULL = 52,
    BLOKEY_NAMES_ENTRIES = 5,
    // A part picture of this many bytes or fewer is no picture.
    BLOKEY_PICTURE_MIN = 3,
};

struct BlokeyRect {
    s16 X, Y, W, H;
};

constexpr u32 raw_file_scanline(u32 w) { return (w + 3) & ~3u; }

inline constexpr BlokeyRect equip_blokey_rect[BLOKEY_BUF_COUNT] = {
    {23, 0, 93, 197}, {46, 0, 47, 50}, {0, 49, 139, 148}, {23, 98, 93, 197}, {0, 0, 139, 197}, {0, 0, 139, 295},
};

constexpr u32 blokey_buf_size(u32 n) { return raw_file_scanline((u32)equip_blokey_rect[n].W) * (u32)equip_blokey_rect[n].H; }
constexpr u32 blokey_parts_size() { return blokey_buf_size(0) + blokey_buf_size(1) + blokey_buf_size(2) + blokey_buf_size(3); }
static_assert(blokey_parts_size() <= FE_CYBORG_PART_BUF_SIZE, "the part pictures fit the reserved block");
static_assert(blokey_buf_size(BLOKEY_BUF_BKGND) <= FE_CYBORG_PART_BUF_SIZE, "the background fits the reserved block");
static_assert(blokey_buf_size(BLOKEY_BUF_BREATH) <= FE_CYBORG_PART_BUF_SIZE, "a breathing frame fits the reserved block");
// The breathing frame shares its bytes with the chest, brain and arms but
// leaves the legs, which are drawn over it.
static_assert(blokey_buf_size(BLOKEY_BUF_BREATH) <= blokey_buf_size(0) + blokey_buf_size(1) + blokey_buf_size(2));

// The animation and file calls of the figure; the tests and the fuzz target
// put their own in place.
struct BlokeyAnimApi {
    void (*SetFile)(u8 anislot, u8 part, u8 kind);
    TqBool (*Open)(u8 anislot);
    s32 (*NextFrame)(u8 anislot);  // 1 once the last frame had been shown
    s32 (*PrevFrame)(u8 anislot);  // 1 once there was no previous frame
    void (*ClearOutput)(u8 anislot);
    // The slot's picture: pixels, width, height, row pitch; null for none.
    const u8 *(*Frame)(u8 anislot, s32 *p_w, s32 *p_h, s32 *p_pitch);
    // Reads a part picture into the animation scratch; its bytes (at most
    // the scratch's), -1 when the file cannot be read.
    s32 (*LoadPicture)(const char *fname, const u8 **pp_data);
};
extern BlokeyAnimApi blokey_anim;
extern const BlokeyAnimApi blokey_anim_default;

extern u8 mod_draw_states[BLOKEY_PARTS];
// The part levels the body view shows: chest, brain, arms, legs.
extern u8 flic_mods[BLOKEY_PARTS];
extern u8 old_flic_mods[BLOKEY_PARTS];
extern u8 current_drawing_mod;
extern u8 new_current_drawing_mod;
extern u8 current_frame;
extern u8 blokey_start_latch;

u8 show_cryo_blokey(ScreenBox *box);
// One step of the figure (the box is set up already).
void draw_blokey_body_mods(ScreenBox *box);
void draw_blokey_body_mods_names(ScreenBox *box);
void init_next_blokey_flic(ScreenBox *box);
// 0 start breathing, 1 take off, 2 put on, 3 nothing; *p_part the part.
u8 cryo_cyborg_mods_anim_get_stage(u8 *p_part);

void update_flic_mods(u8 *levels);
void set_mod_draw_states_flag08();
void reset_mod_draw_states_flag08();
void clear_mod_draw_states();
u8 cryo_blokey_mod_level(u8 entry);
u8 cryo_ordpart_to_mod_type(u8 entry, u8 level);
u8 mod_draw_update_on_change(u8 mod);
// The skin level the names list shows.
u8 cryo_blokey_skin_level();

u32 cryo_cyborg_part_buf_max_size();
u8 *cryo_cyborg_part_buf_ptr(u8 n);
void cryo_cyborg_part_buf_clear(u8 n);
void cryo_cyborg_part_buf_blokey_bkgnd_load();
void cryo_cyborg_part_buf_blokey_static_load(const u8 *levels, u8 part);
void cryo_cyborg_part_buf_blokey_static_load_all(const u8 *levels);
void cryo_cyborg_part_buf_blokey_static_clear_all();
void cryo_cyborg_part_buf_blokey_static_reload();
// A picture of `len` bytes into the buffer: only the buffer's bytes are
// taken, what a shorter picture lacks is zeroed.
void cryo_cyborg_part_buf_copy_picture(u8 n, const u8 *data, s32 len);
void cryo_cyborg_part_buf_blokey_fli_frame_copy(u8 part, u8 anislot);
void sprint_cryo_cyborg_mods_static_fname(char *buf, u32 size, const u8 *levels, u8 part);

void blokey_bkgnd_data_to_screen();
void blokey_part_buf_static_data_to_screen();
void blokey_part_buf_breath_data_to_screen();
void blokey_forget_last_agent(s8 agent);

void reset_mod_draw_states();
