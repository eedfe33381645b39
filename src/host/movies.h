// Movies, intro and outro.
#pragma once
#include <cstddef>

#include "lqtypes.h"

// Movie numbers.
enum MovieNumber : s32 {
    MOVIE_INTRO = 0,
    MOVIE_AFTER_SUCCESS_FMV = 1,
    MOVIE_AFTER_FAILURE_FMV = 2,
    MOVIE_NEXT_PART_FMV = 3,
    MOVIE_GAME_OVER_FMV = 4,
    MOVIE_OUTRO = 5,
};
#define FMV_FNAME_SIZE 144

// The file of a movie number for the current campaign; empty when it has none.
void sprint_fmv_filename(s32 movie, char *out, size_t size);
void clear_smacker_skip_keys();
// Waits up to the seconds, presenting the screen each turn, for space, escape
// or return (continue) or for Y or N; the key's code, cleared, or 0 after the
// time-out.
s32 screen_wait_seconds_or_until_continue_key(s32 seconds);
s32 screen_wait_seconds_or_until_yesno_key(s32 seconds);

void play_intro();

// The movies after a mission and the outro.
void play_smacker(s32 movie);
void play_smacker_then_back_to_engine(s32 movie);
// The intro again after the main menu idled.
void play_smacker_then_back_to_menu(s32 movie);
