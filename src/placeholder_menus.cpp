// Stand-in for the front-end pages still to be written: they show nothing.
#include "menus.h"

#include <cstdio>
#include <cstring>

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
#include "control.h"
#include "keyboard.h"
#include "lqtime.h"
#include "netplayer.h"
#include "network.h"
#include "options.h"


// --- Needed by the thing world.
LoginControl login_control;


// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
// --- Needed by the mission flow: the state the steps set is kept.
// --- Needed by save games and the game options.
