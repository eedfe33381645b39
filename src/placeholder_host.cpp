// Stand-in for the parts of the game host still to be written (movies): each
// function does the least start-up relies on.
#include "game.h"
#include "movies.h"

void play_intro() {}
