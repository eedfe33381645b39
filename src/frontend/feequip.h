// The equipment page: the weapon shop between missions, with the agent
// selector, name box, offer button and cost box that the cryo chamber shares.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenTextBox;
struct ScreenInfoBox;
struct ScreenShape;

enum EquipLimits : s32 {
    EQUIP_WEAPON_LIST_LAST = 31,   // weapon kinds listed: 1..31
    EQUIP_CHEAT_WEAPON_LAST = 32,  // the research cheat stops after this kind
    EQUIP_SLOTS = 6,
    EQUIP_SLOT_PITCH = 44,
    EQUIP_SLOT_W = 181,
    EQUIP_SLOT_H = 42,
    EQUIP_AGENT_SHAPES = 5,        // agents 0..3, then the name shape
    EQUIP_COST_TEXT_SIZE = 20,
    // `selected_agent` values besides 0..3.
    SELAGENT_NONE = -1,
    SELAGENT_ALL = 4,
};

// What the offer button can do for a kind (equip_offer_can_buy_or_sell).
enum EquipOfferMode : u8 {
    EQOFR_NONE = 0,
    EQOFR_BUY = 1,
    EQOFR_SELL = 2,
};

enum EquipStrings : u16 {
    GSTR_EQ_CATEGORY_FIRST = 59,
    GSTR_EQ_UNRESEARCHED = 65,
    GSTR_EQ_SELL = 407,
    GSTR_EQ_LIST_HEAD = 408,
    GSTR_EQ_LIST_TITLE = 425,
    GSTR_EQ_CATEGORY = 426,
    GSTR_EQ_DAMAGE = 427,
    GSTR_EQ_RANGE = 428,
    GSTR_EQ_ENERGY = 429,
    GSTR_EQ_ALL_AGENTS = 534,
    GSTR_EQ_NO_DESCRIPTION = 536,
    GSTR_EQ_HEADING = 370,
};

enum EquipSprites : u16 {
    EQSPR_AGENT_PANEL = 139,
    EQSPR_AGENT_NUMBER_FIRST = 140,
    EQSPR_AGENT_HOVER = 144,
    EQSPR_LIST_ROW = 15,  // of the panel set: its height is a list row's
};

enum EquipColours : u8 {
    EQ_COLOUR_BACK = 56,
    EQ_COLOUR_SELECTED = 87,
    EQ_COLOUR_ICON = 174,
    EQ_COLOUR_SLOT = 243,
    EQ_COLOUR_TEXT = 247,
};

extern s8 selected_agent;
extern u8 selected_weapon;
extern u8 mo_weapon;
extern u8 mo_from_agent;
extern char equip_cost_text[EQUIP_COST_TEXT_SIZE];
extern u8 equip_agents_panel_draw_state;
extern u8 equip_agent_name_draw_state;
extern u8 display_box_content;
extern u8 cheat_research_weapon;

extern ScreenTextBox equip_list_box;
extern ScreenBox weapon_slots;
extern ScreenTextBox equip_name_box;
extern ScreenTextBox equip_display_box;
extern ScreenButton equip_offer_buy_button;
extern ScreenInfoBox equip_cost_box;
extern ScreenButton equip_all_agents_button;
extern ScreenShape equip_agent_select_shapes[EQUIP_AGENT_SHAPES];

// What a page does with the shared agent selector: the equipment page drops
// dragged weapons on a panel, the cryo chamber refreshes its body view.
// InputPanelShape is the page's input of agent panel i (show_agent_selector
// calls it every frame).
struct AgentSelectorOps {
    TqBool TakesDrops;
    void (*AfterSelect)();
    u8 (*InputPanelShape)(ScreenShape *shape, s32 i);
    // The all-agents key: 3 when it selected all agents, else 1.
    u8 (*InputAllAgents)();
};
extern const AgentSelectorOps equip_selector_ops;

// The team agents that exist: the first four of the roster, fewer when the
// roster is shorter. "All four" stands for these alone.
s32 equip_team_agents();
// The agents a purchase, sale or fitting acts on, first to last: the
// selected agent, or every team agent with all selected; none (last below
// first) when the selected agent is not in the roster.
void equip_traded_agents(s32 *first, s32 *last);
// Keeps the selection on an agent of the roster: a selected team agent that
// has left it (lost on a mission, or not in a loaded roster) gives way to the
// last team agent there is, or to none.
void equip_selection_follow_roster();

// The offer.
TqBool weapon_available_for_purchase(u8 kind);
u8 equip_offer_can_buy_or_sell(u8 kind);
u8 get_buy_sell_button_mode();
void check_buy_sell_button();
void switch_equip_offer_to_buy();
void switch_equip_offer_to_sell();
TqBool equip_offer_is_sell();
void equip_update_for_selected_weapon();
u8 do_equip_offer_buy(u8 click);
u8 do_equip_offer_buy_weapon();
u8 sell_equipment(u8 click);
// Whether the local player may buy and sell now (a client of a game whose
// host equips everybody may not).
TqBool equip_local_player_may_trade();
// Whether the local machine hosts the game; a test may put its own in place.
extern TqBool (*equip_hosts_the_game_fn)(void);

// Dragging weapons between agents and onto research.
void equip_slot_pressed(u8 kind);
void equip_drop_on_agent(s32 agent);
TqBool dragged_weapon_can_drop_on_research();
void dragged_weapon_drop_on_research();

// The weapon kinds a slot box shows for the selection (at most six, in kind
// order); their number.
s32 equip_slot_kinds(u8 *kinds);
// Four-pack count of the slot's kind: the agent's, or the lowest of the
// team agents with all selected.
u8 equip_slot_fourpack_count(u8 kind);
// The research cheat's next step: completes the next weapon kind, up to 32.
void equip_cheat_research_weapon();
// Counts the buyable kinds 1..31 into the list's line count.
void equip_refresh_list();
s32 equip_count_listed_weapons();

// The shared selector. Agent panel i's number key and pointer for a page:
// selects the agent, takes a dragged weapon where the page takes drops; 1
// idle, 2 idle and selected, 3 under the pointer, 4 pressed.
u8 input_agent_panel_shape(ScreenShape *shape, s32 i, const AgentSelectorOps *ops);
// The equipment page's panel input (its InputPanelShape).
u8 input_equip_agent_panel_shape(ScreenShape *shape, s32 i);
u8 input_equip_all_agents_button();
void equip_select_agent(s8 agent, const AgentSelectorOps *ops);
u8 show_agent_selector(const AgentSelectorOps *ops);
u8 do_equip_all_agents_set(u8 click);

// Bars of eight cells.
void draw_discrete_rects_bar_bk(s32 x, s32 y, s32 w, s32 h, u8 colour);
void draw_discrete_rects_bar_lv(s32 x, s32 y, s32 w, s32 h, s32 value, const u8 *colours);
void init_weapon_anim(u8 n);
TqBool weapon_has_display_anim(u8 kind);
void display_box_content_state_switch();
// The display area: the weapon's animation or its description, and the click
// in it that switches between them (true when it did).
void draw_display_box_content_wep(ScreenTextBox *box);
TqBool input_display_box_content_wep(ScreenTextBox *box);
// The name and display boxes filled anew for selected_weapon.
void equip_name_box_redraw(ScreenTextBox *box);
void equip_display_box_redraw(ScreenTextBox *box);
// The display area's animation: a frame after the start delay, drawn at the
// end of the menu frame into the area's window.
void equip_display_anim_step(ScreenTextBox *box);
// The display area in text mode, shared with the cryo chamber: the text
// starts again from its first line, its lines counted in the small font it
// is drawn in, so that the scroll bar is sized for it when the box draws
// next; and the window it is drawn in, beside the scroll bar.
void display_box_restart_text(ScreenTextBox *box, const char *text);
void display_box_text_window(ScreenTextBox *box);
void weapon_flic_data_to_screen();

void skip_flashy_draw_equipment_screen_boxes();
void reset_equip_screen_player_state();

// One frame of the page: the last widget's result (3 once all are drawn).
u8 show_equipment_screen();
void init_equip_screen_boxes();
void init_equip_screen_shapes();
void reset_equip_screen_boxes_flags();
void set_flag01_equip_screen_boxes();
void equip_screen_forget_hovered_weapon();
void switch_shared_equip_screen_buttons_to_equip();
void update_equip_cost_text();
void reset_cryo_and_equip_selections();
