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


// The other pages, the bars and their widget families: nothing yet.
void init_controls_screen_boxes() {}
void init_options_audio_screen_boxes() {}
void init_options_gfx_screen_boxes() {}
void init_net_screen_boxes() {}
void init_storage_screen_boxes() {}
void reset_net_screen_boxes_flags() {}
void reset_controls_screen_boxes_flags() {}
void reset_storage_screen_boxes_flags() {}
void reset_options_audio_boxes_flags() {}
void reset_options_gfx_boxes_flags() {}
void set_flag01_storage_screen_boxes() {}
void set_flag01_net_screen_boxes() {}
void set_flag01_controls_screen_boxes() {}
TqBool controls_calibration_in_progress() { return false; }
void delete_saved_game(u8 slot) { (void)slot; }
void update_options_screen_state() {}
void net_sessionlist_clear() {}
// The system menu's sub-screen pages.
void show_net_screen() {}
void show_storage_screen() {}
void show_controls_screen() {}
void show_options_audio_screen() {}
void show_options_gfx_screen() {}
TqBool is_defining_control_key() { return false; }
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
int autosave_game() { return (ingame.Flags & GamF_MortalGame) ? 0 : 1; }
void switch_net_screen_boxes_to_initiate() {}
void net_grpaint_clear_op() {}
// --- Needed by save games and the game options.
void mark_storage_screen_boxes_redraw() {}
// --- Needed by the in-game input: no pause screen yet; the mission goes on.
s32 pause_screen_handle() { return 0; }
