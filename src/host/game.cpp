// Start-up and shut-down: `main`'s order, the set-up steps with their result
// flags, the texture pages, the start-up failure screen and the colour-table
// rebuilds.
#include "game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bat.h"
#include "control.h"
#include "display.h"
#include "gameloop.h"
#include "hud.h"
#include "lqassert.h"
#include "lqbase.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "menus.h"
#include "people.h"
#include "renderer.h"
#include "sound.h"
#include "movies.h"
#include "user_settings.h"
#include "embanim.h"
#include "campaign.h"
#include "level.h"
#include "cybmods.h"
#include "rules.h"
#include "thing.h"
#include "weapon.h"
#include "dirs.h"
#include "confini.h"
#include "options.h"
#include "memory_table.h"
#include "map.h"
#include "linksmk.h"
#include "fetext.h"
#include "bang.h"
#include "explode.h"

InGame ingame;

u8 exit_game;
u8 in_network_game;
u8 is_single_game;
u8 cmdln_param_bcg;
u8 cmdln_colour_tables;
u8 game_high_resolution;
u8 linear_vec_pal[256];
u8 *vec_pal;
u8 colour_brown2 = 60, colour_grey2 = 61, colour_grey1 = 62;
u16 shadow_tmap_page;
// The video BIOS information block of the DOS screen layer; nothing reads it
// here, start-up still allocates its 256 low bytes.
u8 *lqVesaData;

static const char game_version[] = "0.3.8.4358";
static const char game_release[] = "standard";

// Palette indices that fading leaves alone; ends with 0.
const u8 fade_unaffected_colours[] = {
    1, 2, 3,
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
    224, 225, 226, 227, 228, 229, 230, 231,
    240, 241, 242, 243, 244, 245, 246,
    254, 255, 0,
};

#define LOAD_ROW(name, start, end, len, flags) \
    { name, (u8 **)(start), (u8 **)(end), len, flags }

TqLoadFile missionspr_load_files[] = {
    LOAD_ROW("*VESA", &lqVesaData, nullptr, 256, 1),
    LOAD_ROW("*W_SCREEN", &lqDisplay.WScreen, nullptr, 2560 * 1441, 0),
    LOAD_ROW("data/pop2-3.dat", &pop1_data, &pop1_data_end, 0, 0),
    LOAD_ROW("data/pop2-3.tab", &pop1_sprites, &pop1_sprites_end, 0, 0),
    LOAD_ROW("data/mspr-0.dat", &m_sprites_data, &m_sprites_data_end, 0, 0),
    LOAD_ROW("data/mspr-0.tab", &m_sprites, &m_sprites_end, 0, 0),
    LOAD_ROW("data/mele-0.ani", &melement_ani, &mele_ani_end, 0, 0),
    LOAD_ROW("data/nsta-0.ani", &nstart_ani, &nstart_ani_end, 0, 0),
    LOAD_ROW("data/nfra-0.ani", &frame, &frame_end, 0, 0),
    LOAD_ROW("data/fontc0-7.dat", &small_font_data, &small_font_data_end, 0, 0),
    LOAD_ROW("data/fontc0-7.tab", &small_font, &small_font_end, 0, 0),
    LOAD_ROW("data/pointr0-3.dat", &pointer_data, &pointer_data_end, 0, 0),
    LOAD_ROW("data/pointr0-3.tab", &pointer_sprites, &pointer_sprites_end, 0, 0),
    LOAD_ROW("qdata/pal.pal", &display_palette, nullptr, 0, 0),
    LOAD_ROW("", nullptr, nullptr, 0, 0),
};

/******************************************************************************/
// What the start-up files must hold

// Sizes of the records the loaded files hold.
enum StartupFileLayout {
    DISPLAY_PALETTE_FILE_SIZE = 768,  // 256 colours of three 6-bit components
    PALETTE_COMPONENT_MAX = 63,
    SPRITE_REC_SIZE = 6,              // u32 offset into the ".dat", u8 width, u8 height
    NSTART_REC_SIZE = 2,              // u16 first frame of an animation
    ANIM_FRAME_REC_SIZE = 8,          // u16 first element, u8 width, height, flags, spare, u16 next frame
    ANIM_FRAME_NEXT = 6,
    ANIM_ELEMENT_REC_SIZE = 10,       // u16 sprite table offset, s16 x, y, u16 flags, u16 next element
    ANIM_ELEMENT_NEXT = 8,
    // Animation starts the game names: the people's, up to the agent number
    // markers of the panel (1520 to 1527).
    ANIM_STARTS_NAMED = 1528,
};

static TqLoadFile *startup_file_row(const char *fname)
{
    int idx = LqDataFindNameIndex(missionspr_load_files, fname);
    return (idx < 0) ? nullptr : &missionspr_load_files[idx];
}

static size_t startup_file_length(const TqLoadFile *row)
{
    return (row != nullptr && *row->Start != nullptr && row->SLength > 0) ? (size_t)row->SLength : 0;
}

// Whether the run-length rows of one sprite (n > 0: n pixels follow, n < 0:
// skip -n, 0 ends the row) all end inside the data and within its width.
static TqBool sprite_rows_sound(const u8 *d, const u8 *data_end, int width, int height, const u8 **rows_end)
{
    for (int row = 0; row < height; row++) {
        int x = 0;
        for (;;) {
            if (d >= data_end)
                return false;
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n > 0) {
                if (data_end - d < n)
                    return false;
                d += n;
                x += n;
            } else {
                x -= n;
            }
            if (x > width)
                return false;
        }
    }
    *rows_end = d;
    return true;
}

// A sprite set: a table of whole sprite headers whose rows lie inside the data.
static TqBool check_sprite_set(const char *tab_name, const char *dat_name)
{
    const TqLoadFile *tab_row = startup_file_row(tab_name);
    const TqLoadFile *dat_row = startup_file_row(dat_name);
    size_t tab_len = startup_file_length(tab_row), dat_len = startup_file_length(dat_row);
    if (tab_len == 0 || dat_len == 0)
        return true;  // not loaded: the load step has said so
    if (tab_len % SPRITE_REC_SIZE != 0) {
        LqErrorLog("KRVN: %s: Sprite table \"%s\" has %d bytes, not a whole number of %d-byte entries\n", __func__,
            tab_name, (int)tab_len, (int)SPRITE_REC_SIZE);
        return false;
    }
    const u8 *tab = *tab_row->Start, *dat = *dat_row->Start;
    size_t used = 0;
    for (size_t i = 0; i < tab_len / SPRITE_REC_SIZE; i++) {
        const u8 *rec = tab + SPRITE_REC_SIZE * i;
        u32 offs = llong(rec);
        int width = rec[4], height = rec[5];
        const u8 *rows_end = dat + offs;
        if (offs > dat_len || (height > 0 && !sprite_rows_sound(dat + offs, dat + dat_len, width, height, &rows_end))) {
            LqErrorLog("KRVN: %s: Sprite %d of \"%s\" (offset %u, %dx%d) does not fit the %d bytes of \"%s\"\n",
                __func__, (int)i, tab_name, (unsigned)offs, width, height, (int)dat_len, dat_name);
            return false;
        }
        used = std::max(used, (size_t)(rows_end - dat));
    }
    // Sprites are stored one after another: data beyond the last one means
    // that the table lost entries.
    if (used < dat_len)
        LqWarnLog("KRVN: %s: Sprite table \"%s\" uses %d of the %d bytes of \"%s\": entries may be missing\n",
            __func__, tab_name, (int)used, (int)dat_len, dat_name);
    return true;
}

// A table of fixed-size records whose u16 link at link_at names one of the
// link_limit records of link_file.
static TqBool check_record_links(const char *func, const char *fname, size_t rec_size, size_t link_at,
    size_t link_limit, const char *link_file)
{
    const TqLoadFile *row = startup_file_row(fname);
    size_t len = startup_file_length(row);
    if (len == 0)
        return true;
    if (len % rec_size != 0) {
        LqErrorLog("KRVN: %s: Animation table \"%s\" has %d bytes, not a whole number of %d-byte records\n", func,
            fname, (int)len, (int)rec_size);
        return false;
    }
    const u8 *data = *row->Start;
    for (size_t i = 0; i < len / rec_size; i++) {
        u16 link = lword(data + rec_size * i + link_at);
        if (link >= link_limit) {
            LqErrorLog("KRVN: %s: Record %d of \"%s\" names record %d of \"%s\", which holds %d\n", func, (int)i,
                fname, (int)link, link_file, (int)link_limit);
            return false;
        }
    }
    return true;
}

static TqBool check_anim_tables()
{
    size_t sprites = startup_file_length(startup_file_row("data/mspr-0.tab")) / SPRITE_REC_SIZE;
    size_t starts = startup_file_length(startup_file_row("data/nsta-0.ani")) / NSTART_REC_SIZE;
    size_t frames = startup_file_length(startup_file_row("data/nfra-0.ani")) / ANIM_FRAME_REC_SIZE;
    size_t elements = startup_file_length(startup_file_row("data/mele-0.ani")) / ANIM_ELEMENT_REC_SIZE;
    TqBool ok = check_record_links(__func__, "data/nsta-0.ani", NSTART_REC_SIZE, 0, frames, "data/nfra-0.ani");
    if (!check_record_links(__func__, "data/nfra-0.ani", ANIM_FRAME_REC_SIZE, 0, elements, "data/mele-0.ani") ||
        !check_record_links(__func__, "data/nfra-0.ani", ANIM_FRAME_REC_SIZE, ANIM_FRAME_NEXT, frames,
            "data/nfra-0.ani"))
        ok = false;
    if (!check_record_links(__func__, "data/mele-0.ani", ANIM_ELEMENT_REC_SIZE, ANIM_ELEMENT_NEXT, elements,
            "data/mele-0.ani"))
        ok = false;
    // Elements name their sprite by its byte offset in the sprite table.
    const TqLoadFile *row = startup_file_row("data/mele-0.ani");
    for (size_t i = 0; ok && i < elements; i++) {
        u16 to_sprite = lword(*row->Start + ANIM_ELEMENT_REC_SIZE * i);
        if (to_sprite % SPRITE_REC_SIZE != 0 || to_sprite / SPRITE_REC_SIZE >= sprites) {
            LqErrorLog("KRVN: %s: Record %d of \"%s\" names sprite offset %d outside the %d sprites of \"%s\"\n",
                __func__, (int)i, "data/mele-0.ani", (int)to_sprite, (int)sprites, "data/mspr-0.tab");
            ok = false;
        }
    }
    // Starts the game asks for beyond the table show nothing.
    if (ok && starts > 0 && starts < ANIM_STARTS_NAMED)
        LqWarnLog("KRVN: %s: \"%s\" holds %d animation starts, fewer than the %d the game names\n", __func__,
            "data/nsta-0.ani", (int)starts, (int)ANIM_STARTS_NAMED);
    return ok;
}

static TqBool check_display_palette_file()
{
    const char *fname = "qdata/pal.pal";
    const TqLoadFile *row = startup_file_row(fname);
    size_t len = startup_file_length(row);
    if (len == 0)
        return true;
    if (len != DISPLAY_PALETTE_FILE_SIZE) {
        LqErrorLog("KRVN: %s: Palette file \"%s\" has %d bytes, expected %d\n", __func__, fname, (int)len,
            (int)DISPLAY_PALETTE_FILE_SIZE);
        return false;
    }
    for (size_t i = 0; i < len; i++) {
        if ((*row->Start)[i] > PALETTE_COMPONENT_MAX) {
            LqErrorLog("KRVN: %s: Palette file \"%s\" holds %d at byte %d, above the highest component %d\n",
                __func__, fname, (int)(*row->Start)[i], (int)i, (int)PALETTE_COMPONENT_MAX);
            return false;
        }
    }
    return true;
}

static void free_startup_file(const char *fname)
{
    TqLoadFile *row = startup_file_row(fname);
    if (row != nullptr) {
        LqDataFree(row);
        row->SLength = 0;
    }
}

TqBool check_mission_sprite_files()
{
    static const char *const sprite_sets[][2] = {
        {"data/pop2-3.tab", "data/pop2-3.dat"},
        {"data/mspr-0.tab", "data/mspr-0.dat"},
        {"data/fontc0-7.tab", "data/fontc0-7.dat"},
        {"data/pointr0-3.tab", "data/pointr0-3.dat"},
    };
    TqBool ok = true;
    // What fails a check is not used at all: a set is dropped whole.
    for (const auto &set : sprite_sets) {
        if (!check_sprite_set(set[0], set[1])) {
            free_startup_file(set[0]);
            free_startup_file(set[1]);
            ok = false;
        }
    }
    if (!check_anim_tables()) {
        free_startup_file("data/nsta-0.ani");
        free_startup_file("data/nfra-0.ani");
        free_startup_file("data/mele-0.ani");
        ok = false;
    }
    if (!check_display_palette_file()) {
        free_startup_file("qdata/pal.pal");
        ok = false;
    }
    return ok;
}

// Debugging hooks; they do nothing in a release build.
void debug_trace_place(int place) { (void)place; }
void debug_trace_setup(int step) { (void)step; }
void debug_trace_turn_bound(u32 turn) { (void)turn; }
void player_debug(const char *text) { (void)text; }
void setup_debug_obj_trace() {}
void test_open(int scenario) { (void)scenario; }
void merged_noop_unkn1() {}

// Credits plus an amount, saturated to the s32 field; every change of
// Credits and Expenditure goes through it.
s32 credits_add(s32 credits, s64 amount)
{
    const s64 sum = (s64)credits + amount;
    return (s32)(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

// Not called by the game: copies fade level 63 over the first ghost row.
void colour_tables_ghost_fixup()
{
    LqMemoryCopy(&pixmap.ghost_table[0], &pixmap.fade_table[256 * 63], 256);
}

const char *KVResourceMapping(short index)
{
    return (index == 1) ? "A" : nullptr;
}

[[noreturn]] void tests_execute()
{
    // There are no built-in tests.
    exit(0);
}

void bang_set_detail(int detail)
{
    ASM_bang_set_detail(detail);
}

TqBool setup_log()
{
    printf("Nimbrel ver %s (%s release)\n", game_version, game_release);
    fflush(stdout);
    if (LqErrorLogSetup(nullptr, nullptr, 1) != 1) {
        printf("Execution log setup failed\n");
        fflush(stdout);
        return false;
    }
    LqSyncLog("Application: nimbrel ver %s (%s release)\n", game_version, game_release);
    return true;
}

void reset_log()
{
    LqSyncLog("Application: nimbrel ver %s closing\n", game_version);
    LqErrorLogReset();
}

TqBool game_initialise()
{
    if (LqBaseInitialise() != 1) {
        LqErrorLog("KRVN: %s: Quorvel Library initialization failed\n", __func__);
        cmdln_tell_user("cannot open the window: %s", LqBaseInitialiseFailure());
        return false;
    }
    LqSetUserResourceMapping(KVResourceMapping);
    LqSetTitle("Nimbrel");
    LqSetIcon(1);
    setup_file_names();
    return true;
}

TqBool game_setup_stuff()
{
    for (int i = 0; i < 256; i++)
        linear_vec_pal[i] = (u8)i;
    vec_pal = linear_vec_pal;
    if (display_palette == nullptr) {
        colour_brown2 = 60;
        colour_grey2 = 61;
        colour_grey1 = 62;
        LqErrorLog("KRVN: %s: Display palette not set, using dummies\n", __func__);
        return false;
    }
    colour_brown2 = LqPaletteFindColour(display_palette, 42, 37, 30);
    colour_grey2 = LqPaletteFindColour(display_palette, 32, 32, 32);
    colour_grey1 = LqPaletteFindColour(display_palette, 16, 16, 16);
    return true;
}

static void texture_page_name(char *buf, size_t len, int page)
{
    snprintf(buf, len, "data/tex%02d.dat", page);
}

int existing_texturemaps()
{
    char fname[64];
    int count = 0;
    for (; count < TEXTURE_PAGES_MAX; count++) {
        texture_page_name(fname, sizeof(fname), count);
        if (!LqFileExists(fname))
            break;
    }
    // Pages after a missing one are not used: say where the count ended.
    if (count < TEXTURE_PAGES_MAX)
        LqSyncLog("KRVN: %s: Found %d texture pages, \"%s\" does not exist\n", __func__, count, fname);
    return count;
}

int reload_texturemaps()
{
    char fname[64];
    int count = 0;
    for (int i = 0; vec_tmap[i] != nullptr; i++) {
        texture_page_name(fname, sizeof(fname), i);
        // A page file is raw 256x256 bytes: a longer one would run past the
        // page, a shorter one is cut.
        s32 len = LqFileLengthRnc(fname);
        if (len != TEXTURE_PAGE_SIZE) {
            LqErrorLog("KRVN: %s: Texture page \"%s\" has bad length %d\n", __func__, fname, (int)len);
            continue;
        }
        if (LqFileLoadAt(fname, vec_tmap[i]) != len)
            continue;
        count++;
    }
    return count;
}

// Returns false when the pages could not be allocated.
TqBool load_texturemaps()
{
    if (vec_tmap[0] == nullptr) {
        int count = existing_texturemaps();
        if (alloc_texturemaps(count) != 1) {
            exit_game = true;
            return false;
        }
        shadow_tmap_page = (u16)(count - 1);
    }
    reload_texturemaps();
    return true;
}

void load_prim_quad()
{
    unkn2_pos_x = 64;
    unkn2_pos_y = 64;
    unkn2_pos_z = 64;
    data_1c8428 = 0;
    prim_unknprop01 = 1000;
    read_primveh_obj(primvehobj_fname);
    read_textwalk();
    engine_render_lights = 1;
    ingame.DisplayMode = DpM_MENUS;
    if (cmdln_param_bcg == 'c')
        test_open(99);
    else if (cmdln_param_bcg == 'd')
        test_open(100);
}

// The danger music's turn counter: above 100 the agents' danger is looked at.
static s32 danger_music_turns;

void update_danger_music(u8 mode)
{
    if (mode == 0) {
        danger_music_turns++;
    } else if (mode == 1) {
        danger_music_turns = 101;
        ingame.AgentsAttacked = 1;
    } else if (mode == 2) {
        ingame.AgentsAttacked = 0;
        danger_music_turns = 0;
        SetMusicVolume(3000, 0);
        // The song is going out: it is no longer raised, so that a danger
        // that lasts past the pause brings it in again.
        ingame.DangerMusicPlaying = 0;
    }
    if (danger_music_turns > 100) {
        s32 danger = ingame.AgentsAttacked;
        if (danger == 0) {
            const Player &p = players[local_player_no];
            s32 slots = (playable_agents < AGENTS_PER_PLAYER) ? (s32)playable_agents : (s32)AGENTS_PER_PLAYER;
            for (s32 i = 0; i < slots; i++) {
                s16 idx = (s16)p.Agents[i];
                const Thing *agent = thing_in_pool(idx);
                if (agent == nullptr)
                    continue;
                if (agent->Type != TT_PERSON || (agent->Flag & TngF_Destroyed) != 0)
                    continue;
                if ((s32)agent->Health < (s32)(agent->U.UPerson.MaxHealth >> 1)) {
                    danger++;
                    danger_music_turns = -100;
                }
            }
        }
        if (ingame.DangerMusicPlaying) {
            if (danger != 0) {
                danger_music_turns = 101;
            } else {
                SetMusicVolume(3000, 0);
                ingame.DangerMusicPlaying = 0;
            }
        }
        if (!ingame.DangerMusicPlaying) {
            if (danger != 0) {
                SetMusicVolume(300, 127);
                danger_music_turns = -40;
                ingame.DangerMusicPlaying = 1;
            } else {
                danger_music_turns = 101;
            }
        }
    }
    ingame.AgentsAttacked = 0;
}

void danger_music_reset()
{
    ingame.DangerMusicPlaying = 0;
    ingame.AgentsAttacked = 0;
    danger_music_turns = 0;
    // A song the last mission had raised and this one keeps starts silent
    // as well.
    SetMusicVolume(0, 0);
}

void start_mission_song(s32 song)
{
    const u16 before = SongCurrentlyPlaying;
    StartMusic(song, 0);
    // The new song starts silent: while the danger music was up it is no
    // longer raised, and the danger is looked for on the next turn, so that
    // the new song comes in for as long as the danger lasts.
    if (SongCurrentlyPlaying != before && ingame.DangerMusicPlaying) {
        ingame.DangerMusicPlaying = 0;
        danger_music_turns = 101;
    }
}

void init_korvath_audio()
{
    AudioInitOptions opts{};
    opts.IniPath = "sound";
    opts.SoundDriverPath = "sound";
    opts.SoundDataPath = "sound";
    opts.SoundType = 1622;
    opts.InitFlags = AudInit_MusicWanted | AudInit_SoundWanted;
    opts.MaxNumberOfSamples = 10;
    opts.StereoSound = 1;
    opts.AutoScanForSoundHardware = 1;
    opts.DisableLoadSounds = 1;
    opts.UseCurrentAwe32Soundfont = 1;
    opts.InitRedbookAudio = 2;
    InitAudio(&opts);
    // Without track music no song is ever started.
    if (!GetCDAble()) {
        if (GetMusicInstalled() && GetMusicAble())
            LqWarnLog("KRVN: %s: no track music: the songs are switched off with it\n", __func__);
        StopMusicIfActive();
    }
}

void init_korvath()
{
    init_korvath_audio();
    fill_ail_sample_ids();
    if (GetSoundInstalled() && GetSoundAble() && GetSoundActive())
        ingame.Flags |= GamF_SoundOn;
    setup_heaps(0, language_3str);
}

TqBool setup_host()
{
    TqBool ret = true;
    BAT_unknsub_20(0, 0, 0, 0, vec_tmap[4] != nullptr ? vec_tmap[4] + BAT_SCREEN_OFFSET : nullptr);
    smack_malloc_setup();
    setup_initial_screen_mode();
    if (keyboard_mode_direct)
        LqKeyboardOpen();
    else
        LqIKeyboardOpen();
    init_buffered_keys();
    setup_mouse_pointers();
    lqMouseAutoReset = 0;
    mouse_setup(1);
    LQASSERT(ingame.TrenchcoatPreference == 0, "../../src/game");
    LQASSERT(ingame.PanelPermutation == -2, "../../src/game");
    setup_multicolor_sprites();
    if (load_pop_sprites_for_current_mode() == -1) {
        LqErrorLog("KRVN: %s: Load pop sprites failed.\n", __func__);
        ret = false;
    }
    if (load_mouse_pointers_sprites_for_current_mode() == -1) {
        LqErrorLog("KRVN: %s: Load mouse pinters sprites failed.\n", __func__);
        ret = false;
    }
    if (load_small_font_for_current_ingame_mode() == -1) {
        LqErrorLog("KRVN: %s: Load small font sprites failed.\n", __func__);
        ret = false;
    }
    if (init_memory(mem_game) == -1) {
        LqErrorLog("KRVN: %s: Init memory failed.\n", __func__);
        ret = false;
    }
    propagate_memory_sizes();
    init_korvath();
    LoadSounds(0);
    LoadMusic(0);
    setup_host_sub6();
    play_intro();
    embanim_init();
    return ret;
}

void create_tables_file_from_palette()
{
    LqColourTablesGenerate(display_palette, fade_unaffected_colours, "data/tables.dat");
}

#define FADE_ROWS 64
#define FADE_ROW_LEN 320

void create_tables_file_from_fade()
{
    const char *fname = "data/fade.dat";
    if (!LqFileExists(fname)) {
        LqErrorLog("KRVN: %s: Cannot find input file for tables update\n", __func__);
        return;
    }
    // The file must be exactly the 64 rows the scratch buffer holds.
    s32 len = LqFileLengthRnc(fname);
    if (len != FADE_ROWS * FADE_ROW_LEN) {
        LqErrorLog("KRVN: %s: Input file \"%s\" has %d bytes, expected %d\n", __func__, fname,
            (int)len, FADE_ROWS * FADE_ROW_LEN);
        return;
    }
    static u8 fade_buf[FADE_ROWS * FADE_ROW_LEN];
    if (LqFileLoadAt(fname, fade_buf) != len) {
        LqErrorLog("KRVN: %s: Cannot find input file for tables update\n", __func__);
        return;
    }
    for (int j = 0; j < FADE_ROWS; j++)
        LqMemoryCopy(&pixmap.fade_table[256 * j], &fade_buf[FADE_ROW_LEN * j], 256);
    LqFileSaveAt("data/tables.dat", &pixmap, sizeof(pixmap));
}

// Set once start-up has failed: closing the window from then on still ends
// the program with the failure's exit code.
static TqBool game_startup_failed;
// Set when the game was ended because its input could not be used.
static TqBool game_input_failed;
// Set when the game was ended at once by a failure it cannot go on after.
static TqBool game_failed_at_once;

void game_exit_with_failure()
{
    exit_game = 1;
    game_input_failed = true;
}

void game_startup_fail_screen()
{
    game_startup_failed = true;
    if (lqDisplay.WScreen == nullptr)
        return;
    TqBool was_locked = LqScreenIsLocked();
    if (!was_locked)
        LqScreenLock();
    lqDisplay.DrawFlags = 0;
    static u8 vga_palette[768];
    LqPaletteDataFillDefVGA(vga_palette);
    LqPaletteSet(vga_palette);
    LqScreenClear(0);
    u8 white = LqPaletteFindColour(vga_palette, 63, 63, 63);
    u8 grey = LqPaletteFindColour(vga_palette, 32, 32, 32);
    u8 dark_grey = LqPaletteFindColour(vga_palette, 16, 16, 16);
    u8 dark_blue = LqPaletteFindColour(vga_palette, 0, 0, 16);

    s32 w = lqDisplay.GraphicsScreenWidth;
    s32 h = lqDisplay.GraphicsScreenHeight;
    s32 cx = w / 2, cy = h / 2;
    s32 m = (w < h) ? w : h;
    s32 step = m / 20;
    if (step > 0) {
        s32 line = m / 128;
        for (s32 x = (w % step) / 2 - m / 256; x < w; x += step)
            LqDrawBox(x, 0, line, h, grey);
        for (s32 y = (h % step) / 2 - m / 256; y < h; y += step)
            LqDrawBox(0, y, w, line, grey);
    }
    LqDrawCircle(cx, cy, m / 2, dark_grey);
    LqDrawCircle(cx, cy, m * 31 / 64, dark_blue);
    s32 s = m * 128 / 181;
    LqPaletteDraw(cx - s / 2, cy - s / 2, s / 16, s / 16, 0);
    LqDrawBox(cx - s / 6, cy - m / 32, s / 3, m * 5 / 64, 0);
    draw_text(cx - 40, cy - m / 64, "K.E.L.V.A.R.", white);
    draw_text(cx - 40, cy, "Game startup failed!", white);
    draw_text(cx - 40, cy + m / 64, "Check \"error.log\".", white);
    if (!was_locked)
        LqScreenUnlock();
    swap_wscreen();
    for (int i = 0; i < game_num_fps * 5; i++)
        game_update();
}

TqBool game_setup()
{
    TqBool ret = true;
    engine_mem_alloc_ptr = (u8 *)LqMemoryAlloc(engine_mem_alloc_size);
    if (engine_mem_alloc_ptr == nullptr) {
        LqErrorLog("KRVN: %s: Allocating engine memory failed.\n", __func__);
        ret = false;
    }
    if (!load_texturemaps()) {
        LqErrorLog("KRVN: %s: Allocating texture pages failed.\n", __func__);
        ret = false;
    }
    int load_failed = LqDataLoadAll(missionspr_load_files);
    if (!check_mission_sprite_files() || load_failed != 0) {
        LqErrorLog("KRVN: %s: Initial loading of mission sprite files failed.\n", __func__);
        ret = false;
    }
    if (!read_rules_file()) {
        LqErrorLog("KRVN: %s: Rules config file loading failed.\n", __func__);
        ret = false;
    }
    read_weapons_conf_file();
    read_cybmods_conf_file();
    bang_init();
    init_object_explode_faces();
    init_search_spiral();
    bang_set_detail(0);
    FIRE_init();
    if (!game_setup_stuff()) {
        LqErrorLog("KRVN: %s: Setting up some misc stuff failed.\n", __func__);
        ret = false;
    }
    if (!create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end)) {
        LqErrorLog("KRVN: %s: National strings list creation failed.\n", __func__);
        ret = false;
    }
    if (!setup_host())
        ret = false;
    read_user_settings();
    setup_color_lookups();
    init_things();
    setup_sprites_small_font();
    load_peep_type_stats();
    load_campaigns();
    player_mission_agents_toggle_reset(local_player_no);
    if (is_single_game || cmdln_param_bcg)
        load_prim_quad();
    init_engine();
    if (cmdln_param_bcg == 0) {
        LqScreenClear(0);
        swap_wscreen();
        LqPaletteSet(display_palette);
    }
    // "-m c,0" starts no mission, but its campaign is checked all the same.
    if (is_single_game && ret && (ingame.CurrentMission != 0 || ingame.GameMode == GamM_SingleMission))
        prep_single_mission();
    if (in_network_game || cmdln_param_bcg) {
        ingame.DisplayMode = DpM_MENUS;
        reload_menu_flags |= 0x01;
    }
    if (cmdln_colour_tables == 1)
        create_tables_file_from_palette();
    else if (cmdln_colour_tables == 2)
        create_tables_file_from_fade();
    if (!ret) {
        LqErrorLog("KRVN: %s: Part of the game startup has failed. See the log lines above for a cause.\n", __func__);
        tell_missing_data_places();
        game_startup_fail_screen();
    }
    return ret;
}

void engine_reset()
{
    if (engine_mem_alloc_ptr != nullptr)
        LqMemoryFree(engine_mem_alloc_ptr);
    engine_mem_alloc_ptr = nullptr;
}

void host_reset()
{
    StopCD();
    setup_heaps(1, language_3str);
    FreeAudio();
    engine_reset();
    reset_multicolor_sprites();
    reset_mouse_pointers();
    LqMouseReset();
    LqKeyboardClose();
    LqScreenReset();
    LqNetworkReset();
}

void game_reset()
{
    host_reset();
    free_texturemaps();
    LqDataFreeAll(missionspr_load_files);
}

[[noreturn]] void game_quit()
{
    host_reset();
    LqBaseReset();
    exit((game_startup_failed || game_input_failed || game_failed_at_once) ? 1 : 0);
}

[[noreturn]] void game_quit_with_failure()
{
    game_failed_at_once = true;
    game_quit();
}

int game_main(int argc, char **argv)
{
    lqDisplay.ScreenMode = 1;
    game_high_resolution = 0;
    ingame.GameMode = GamM_None;
    ingame.LowerMemoryUse = 0;
    ingame.Flags = 0;
    setup_log();
    JoyDriverInit();
    if (process_options(argc, argv) != 1)
        return 1;
    fixup_options();
    adjust_memory_use();
    if (!game_initialise())
        return 1;
    read_conf_file();
    setup_language_file_names();
    display_set_full_screen(cmdln_fullscreen);
    TqBool capture = (conf_mouse_capture == 2) || (conf_mouse_capture == 3 && cmdln_fullscreen);
    LqMouseChangeCapture(capture);
    display_set_lowres_stretch(cmdln_lores_stretch);
    set_default_user_settings();
    read_strings_file();
    // A failed start, once its failure screen is over, shuts down as a
    // finished game does: the sound device and the screen are closed, and
    // game_quit ends it with exit code 1.
    if (game_setup())
        game_process();
    game_reset();
    if (in_network_game)
        LqNetworkReset();
    JoyDriverShutdown();
    reset_log();
    LqMemoryReset();
    game_quit();
    return 0;
}
