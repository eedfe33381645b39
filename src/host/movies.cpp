// Movies: the file of each movie number, the screen modes around a movie, the
// intro at start-up and the movies after missions.
#include "movies.h"

#include <cstdio>
#include <cstring>

#include "campaign.h"
#include "confini.h"
#include "dirs.h"
#include "display.h"
#include "game.h"
#include "gameloop.h"
#include "keyboard.h"
#include "linksmk.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqfile.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "menus.h"
#include "options.h"
#include "qvsmack.h"
#include "sound.h"

// A movie on the CD: the CD directory, a separator unless it ends in one
// (it may be given as "/some/dir" or "/some/dir/"), the language directory
// and the file.
static void sprint_cd_movie(char *out, size_t size, const char *file)
{
    const size_t n = std::strlen(cd_drive);
    const bool ends = n == 0 || cd_drive[n - 1] == '/' || cd_drive[n - 1] == '\\';
    std::snprintf(out, size, "%s%s%s/%s", cd_drive, ends ? "" : "/", game_dir_language, file);
}

void sprint_fmv_filename(s32 movie, char *out, size_t size)
{
    const u8 campaign = background_type;
    const char *file = nullptr;
    out[0] = '\0';
    switch (movie) {
    case MOVIE_INTRO:
        if (game_dirs[DirPlace_Sound].use_cd == 1)
            sprint_cd_movie(out, size, "intro.smk");
        else
            std::snprintf(out, size, "intro/%s", "intro.smk");
        return;
    case MOVIE_AFTER_SUCCESS_FMV:
        file = campaign == 0 ? "kor_mc.smk" : campaign == 1 ? "nax-mc.smk" : nullptr;
        break;
    case MOVIE_AFTER_FAILURE_FMV:
        file = campaign <= 1 ? "kor_fail.smk" : nullptr;
        break;
    case MOVIE_NEXT_PART_FMV:
        if (current_map != 46 || campaign > 1)
            return;
        file = campaign == 0 ? "kor_ele.smk" : "pym_ele.smk";
        if (game_dirs[DirPlace_Data].use_cd == 1)
            sprint_cd_movie(out, size, file);
        else
            std::snprintf(out, size, "data/%s", file);
        return;
    case MOVIE_GAME_OVER_FMV:
        file = campaign == 0 ? "kor_go.smk" : campaign == 1 ? "nax-go.smk" : nullptr;
        break;
    case MOVIE_OUTRO:
        if (campaign < CAMPAIGNS_MAX_COUNT && campaigns[campaign].OutroFMV != nullptr)
            std::snprintf(out, size, "%s", campaigns[campaign].OutroFMV);
        return;
    default:
        return;
    }
    if (file != nullptr)
        std::snprintf(out, size, "qdata/%s", file);
}

void clear_smacker_skip_keys()
{
    clear_key_pressed(KC_SPACE);
    clear_key_pressed(KC_RETURN);
    clear_key_pressed(KC_ESCAPE);
}

namespace {

// Clears the keys, then for seconds times the turn rate turns returns the
// first of them found down (cleared); each turn without one presents the
// screen and paces the turn.
s32 screen_wait_seconds_or_until_keys(s32 seconds, const u16 *keys, s32 count)
{
    for (s32 i = 0; i < count; i++)
        clear_key_pressed(keys[i]);
    const s32 turns = seconds * game_num_fps;
    for (s32 t = 0; t < turns; t++) {
        for (s32 i = 0; i < count; i++) {
            if (is_key_pressed(keys[i], KMod_DONTCARE)) {
                clear_key_pressed(keys[i]);
                return keys[i];
            }
        }
        swap_wscreen();
        game_update();
    }
    clear_key_pressed(0);
    return 0;
}

// The outro's closing picture: the campaign's raw 300 x 150 background in
// the middle of the graphics screen, under the game's first palette.
void show_outro_background()
{
    const TqBool was_locked = LqScreenIsLocked();
    if (!was_locked)
        display_lock();
    LqScreenClear(0);
    const u8 campaign = background_type;
    const char *bk = campaign < CAMPAIGNS_MAX_COUNT ? campaigns[campaign].OutroBkFn : nullptr;
    if (bk != nullptr && bk[0] != '\0')
        cover_screen_rect_with_raw_file((s16)((lqDisplay.GraphicsScreenWidth - 300) / 2),
            (s16)((lqDisplay.GraphicsScreenHeight - 150) / 2 - 1), 300, 150, bk);
    char fname[32];
    std::snprintf(fname, sizeof(fname), "qdata/pal%d.dat", 0);
    static u8 pal[768];
    if (LqFileLoadAtMax(fname, pal, sizeof(pal)) == (s32)sizeof(pal)) {
        LqScreenWaitVbi();
        LqPaletteSet(pal);
    }
    if (!was_locked)
        display_unlock();
    swap_wscreen();
}

} // namespace

s32 screen_wait_seconds_or_until_continue_key(s32 seconds)
{
    static const u16 keys[] = {KC_SPACE, KC_ESCAPE, KC_RETURN};
    return screen_wait_seconds_or_until_keys(seconds, keys, 3);
}

s32 screen_wait_seconds_or_until_yesno_key(s32 seconds)
{
    static const u16 keys[] = {KC_Y, KC_N};
    return screen_wait_seconds_or_until_keys(seconds, keys, 2);
}

void play_smacker(s32 movie)
{
    char fname[FMV_FNAME_SIZE];
    update_danger_music(2);
    sprint_fmv_filename(movie, fname, sizeof(fname));
    const bool lo = movie == MOVIE_INTRO || movie == MOVIE_OUTRO;
    const s32 mode = lo ? screen_mode_fmvid_lo : screen_mode_fmvid_hi;
    if (movie == MOVIE_OUTRO) {
        if (lqDisplay.ScreenMode != mode)
            setup_screen_mode(mode);
    } else if (lqDisplay.ScreenMode != mode && fname[0] != '\0') {
        setup_simple_screen_mode(mode);
    }
    LqMouseChangeSprite(nullptr);
    if (fname[0] != '\0') {
        show_black_screen();
        clear_smacker_skip_keys();
        play_smk(fname, 13, 0);
        smack_malloc_free_all();
    }
    if (movie == MOVIE_OUTRO)
        show_outro_background();
    else
        show_black_screen();
    game_hacky_update();
    clear_smacker_skip_keys();
}

void play_smacker_then_back_to_engine(s32 movie)
{
    const s32 mode = lqDisplay.ScreenMode;
    play_smacker(movie);
    // Set again even when the movie kept the mode: it has left its own palette.
    setup_screen_mode(mode);
}

void play_smacker_then_back_to_menu(s32 movie)
{
    stop_sample_using_heap(0, SMP_FE_BACKGROUND);
    stop_sample_using_heap(0, SMP_FE_BACKGROUND);
    play_smacker(movie);
    setup_screen_mode(screen_mode_menu);
    play_sample_using_heap(0, SMP_FE_BACKGROUND, 127, 64, 100, -1, 3);
    play_sample_using_heap(0, SMP_FE_BACKGROUND, 127, 64, 100, -1, 3);
}

void play_intro()
{
    if (!cmdln_param_bcg && !is_single_game)
        return;
    if (ingame.Flags & GamF_SkipIntro)
        return;
    if (cmdln_param_bcg)
        play_smacker_then_back_to_menu(MOVIE_INTRO);
    else
        play_smacker_then_back_to_engine(MOVIE_INTRO);
}
