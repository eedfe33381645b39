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

void play_intro();

// --- Needed by level start: the camera of the outro.
void traffic_unkn_func_01(void);
void ASM_traffic_unkn_func_01(void);
// --- Needed by the mission flow: the movies after a mission and the outro.
void play_smacker(s32 movie);
void play_smacker_then_back_to_engine(s32 movie);
// --- Needed by the menu loop: the intro again after the main menu idled.
void play_smacker_then_back_to_menu(s32 movie);
void init_outro();
