// The cryo chamber page: the agents' roster and team, the mod list, buying
// and fitting mods, the mod's display area; and the mods' name texts that
// the debriefing and research pages share with it.
#pragma once
#include "lqtypes.h"

enum CryoNameLimits {
    CYBMOD_LONG_NAME_MAX = 20,  // characters of a mod's long name
};

// "<group> <level word> <version>", at most CYBMOD_LONG_NAME_MAX characters;
// the empty text for a mod outside 1..16. Returns the length written.
int snprint_cybmod_type_long_name(char *buf, u32 size, u8 mod);
// The group's caption, e.g. "LEGS"; the empty text for no mod.
const char *fe_gtext_cybmod_group_type_name(u8 mod);
// "<level word> <version>" in the text scratch (lives until the frame ends).
const char *fe_gtext_cybmod_level(u8 mod);

// --- The cryo chamber page.
struct ScreenButton;
struct ScreenShape;
struct ScreenTextBox;

enum CryoStrings : u16 {
    GSTR_CRYO_HEADING = 369,
    GSTR_CRYO_ROSTER_TITLE = 430,
    GSTR_CRYO_POWER = 432,
    GSTR_CRYO_RESILIENCE = 433,
    GSTR_CRYO_PROPERTY = 434,
    GSTR_CRYO_PROPERTY_FIRST = 645,
};

enum CryoLimits : s32 {
    CRYO_ROW_PITCH = 25,
    CRYO_TEAM_ROWS = 4,
    CRYO_CHEAT_MOD_LAST = 16,  // the research cheat stops after this mod
};

struct ScreenBox;
extern ScreenTextBox cryo_agent_list_box;
extern ScreenBox cryo_blokey_box;
extern ScreenTextBox cryo_cybmod_list_box;
extern ScreenButton cryo_offer_cancel_button;
extern u8 selected_mod;
extern char cybmod_name_text[CYBMOD_LONG_NAME_MAX + 1];
extern u8 cheat_research_cybmods;

TqBool cybmod_available_for_purchase(u8 mod);
TqBool cryo_offer_can_buy_or_sell();
void update_cybmod_cost_text();
void update_cybmod_name_text();
void cryo_update_for_selected_cybmod();
u8 do_equip_offer_buy_cybmod();
u8 do_cryo_offer_cancel(u8 click);
TqBool cybmod_has_display_anim(u8 mod);
// The mod's display area (animation or description) and its switching click.
void draw_display_box_content_mod(ScreenTextBox *box);
TqBool input_display_box_content_mod(ScreenTextBox *box);
// Swaps roster entry `row` with team slot `slot` (0..3).
void switch_local_player_agents(s32 row, s32 slot);
// A click on a team row's number cell: who goes on the mission.
void cryo_mission_toggle_click(s32 row);
// A click on a roster row: that agent takes the selected team slot.
void cryo_roster_row_click(s32 row);
// The research cheat's next step: completes the next mod, up to 16.
void cryo_cheat_research_cybmod();
s32 cryo_count_listed_mods();

// The cryo chamber's panel input (its InputPanelShape): a selection also
// refreshes the body view.
u8 input_cryo_agent_panel_shape(ScreenShape *shape, s32 i);
u8 input_cryo_all_agents_button();
u8 do_cryo_all_agents_set(u8 click);
void reset_cryo_screen_player_state();
void skip_flashy_draw_cryo_chamber_screen_boxes();

// The cryo chamber's agent list takes the roster's count.
void cryo_agent_list_box_set_count(u8 count);
// One frame of the page: the last widget's result (3 once all are drawn).
u8 show_cryo_chamber_screen();
void init_cryo_screen_boxes();
void reset_cryo_screen_boxes_flags();
void set_flag01_cryo_screen_boxes();
void switch_shared_equip_screen_buttons_to_cybmod();
