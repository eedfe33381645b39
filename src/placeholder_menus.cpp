// Stand-in for the front-end pages still to be written: they show nothing.
#include "menus.h"

#include <cstdio>

#include "dirs.h"
#include "display.h"
#include "game_sprts.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "mydraw.h"
#include "fetext.h"
#include "guiboxes.h"
#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "mission.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "femain.h"
#include "femail.h"


// The network page and its widget family: nothing yet.
void init_net_screen_boxes() {}
void reset_net_screen_boxes_flags() {}
void set_flag01_net_screen_boxes() {}
void net_sessionlist_clear() {}
// The system menu's sub-screen pages.
void show_net_screen() {}
char net_unkn2_text[20];

// --- Needed by the thing world.
LoginControl login_control;


// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
// --- Needed by the mission flow: the state the steps set is kept.
u8 selected_net_user;
u8 selected_net_session;
void switch_net_screen_boxes_to_initiate() {}
void net_grpaint_clear_op() {}
// The network lobby's paint canvas and eject buttons.
void net_grpaint_draw_op(s16 x, s16 y, u8 colour, u8 op, u8 plyr)
{
    (void)x;
    (void)y;
    (void)colour;
    (void)op;
    (void)plyr;
}
void reset_net_screen_EJECT_flags() {}
// --- Needed by save games and the game options.
