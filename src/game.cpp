// The running game record and the start-up globals.
#include "game.h"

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

int game_main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    return 0;
}
