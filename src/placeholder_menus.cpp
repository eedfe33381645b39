// Stand-in for the front-end menus until their modules are written: the
// menu frame shows a plain title screen.
#include "menus.h"

#include <cstdio>

#include "dirs.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"

u8 reload_menu_flags;

void show_menu_screen()
{
    if (reload_menu_flags & 0x01)
        reload_menu_flags &= ~0x01;
    LqScreenClear(0);
    const char *title = "Nimbrel";
    s32 w = LqTextStringWidth(title);
    lqDisplay.DrawColour = colour_grey2;
    lqDisplay.DrawFlags = 0x40;
    LqTextDraw((lqDisplay.GraphicsScreenWidth - w) / 2, lqDisplay.GraphicsScreenHeight / 2, title);
    lqDisplay.DrawFlags = 0;
}

// --- Needed by the thing world.
LoginControl login_control;

u8 flic_mods[4];
u8 old_flic_mods[4];

// --- Needed by the interface texts: the back buffer of the front end's
// scratch layout, which holds the text scratch behind the screen image.
u8 *back_buffer;
