// Stand-in for the parts of the game host still to be written (movies): each
// function does the least start-up relies on.
#include "game.h"
#include "movies.h"

#include "lqlog.h"

void play_intro() {}

// --- Needed by level start: the camera of the outro.
void ASM_traffic_unkn_func_01(void) {}
// --- Needed by the mission flow: no movies yet.
void play_smacker(s32 movie) { (void)movie; }
void play_smacker_then_back_to_engine(s32 movie) { (void)movie; }
void play_smacker_then_back_to_menu(s32 movie)
{
    LqErrorLog("KRVN: %s: Movie %d is not played\n", __func__, (int)movie);
}
void init_outro() {}
