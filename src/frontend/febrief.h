// The brief page: the open brief's or e-mail's text, the city map of the
// mission's city on the scanner, the netscan objectives bought so far and
// NETSCAN, which buys the next one.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenTextBox;
struct ScreenButton;

enum BriefLimits {
    BRIEF_TEXT_SIZE = 16384,
    BRIEF_TEXT_STORED_MAX = 16380,  // bytes of a file kept behind the colour code
    BRIEF_SCANNER_SPEED_MAX = 256,
    NETSCAN_MAP_SIZE = 65536,
    NETSCAN_NONE = 255,
};

// `brief_citymap_content`.
enum BriefCitymapContent : u8 {
    BCC_MAP = 0,
    BCC_VIDEO_DISMISSED = 1,
    BCC_VIDEO = 2,
};

extern char mission_briefing_text[BRIEF_TEXT_SIZE];
extern u8 selected_netscan_objective;
extern u8 brief_state_city_selected;
extern u8 brief_citymap_content;
extern u8 mail_num_active_cities;
extern s32 brief_scanner_rotation_speed;
extern char brief_netscan_cost_text[16];
extern ScreenBox brief_graphical_box;
extern ScreenTextBox brief_netscan_box;
extern ScreenTextBox brief_mission_text_box;
extern ScreenButton unkn1_ACCEPT_button;
extern ScreenButton brief_NETSCAN_button;

// Loads the file's text behind the colour code; 0 when it cannot be read.
s32 load_mail_text(const char *path);
// The city map from "maps/map%03d.scn": at most NETSCAN_MAP_SIZE bytes, the
// rest zero; 1 when the file was read whole.
s32 load_netscan_map(u8 mapno);
void load_netscan_data(u8 city, u8 level);
// The objectives of the chosen city that the player has bought and that
// exist.
u8 brief_bought_objectives(u8 city);
// The objective's text, or null when it lies outside the loaded texts.
const char *netscan_objective_text(u8 nsobv);
u8 netscan_objective_lines(u8 nsobv);
void update_netscan_cost_button(u8 city);
u8 brief_do_netscan_enhance(u8 click);
u8 accept_mission(u8 click);
u8 do_unkn1_CANCEL(u8 click);
void brief_choose_city(u8 city);
u8 count_selectable_cities();
void input_citymap_scanner();
void input_brief_mission_text_box(ScreenTextBox *box);
u8 show_citymap_box(ScreenBox *box);
u8 show_brief_netscan_box(ScreenTextBox *box);
// Copies the netscan video's picture into the city map's inside.
void purple_unkn2_data_to_screen();
void reset_brief_screen_player_state();
void skip_flashy_draw_mission_screen_boxes();

void update_brief_screen_netscan_button(u16 text_id);
void show_mission_screen();
void init_brief_screen_scanner();
void init_brief_screen_boxes();
void reset_brief_screen_boxes_flags();
void set_flag01_brief_screen_boxes();
void brief_load_mission_info();
void brief_forget_selections();
void update_open_brief();
