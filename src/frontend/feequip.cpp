// The equipment page: the weapon list, the selected agent's slots, the
// weapon's ratings and animation, buying and selling for one agent or all
// four, dragging weapons between agents or onto research. The agent
// selector, name box, offer button and cost box serve the cryo chamber too.
#include "feequip.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "display.h"
#include "embanim.h"
#include "feapp.h"
#include "feblokey.h"
#include "fecryo.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "keyboard.h"
#include "menus.h"
#include "mydraw.h"
#include "netplayer.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "weapon.h"

// Runs the equipment page as an immediate loop: show_equipment_screen draws the boxes each frame,
// and their draw functions also read the mouse. The handlers meet in shared globals:
// selected_agent and selected_weapon say what is traded, mo_weapon and mo_from_agent hold a drag,
// and the offer button's callback records whether the offer buys or sells. The boxes and shapes
// must be initialised first, and switch_shared_equip_screen_buttons_to_equip prepares the widgets
// shared with the cryo chamber on entry. Trades change cryo_agents and ingame.Credits, then in a
// shared-equipment network game net_players_copy_equip_and_cryo is called.
s8 selected_agent = SELAGENT_NONE;
u8 selected_weapon;
// Kind being dragged, 0 when there is no drag; mo_from_agent has a meaning only while this is
// nonzero.
u8 mo_weapon;
u8 mo_from_agent;
char equip_cost_text[EQUIP_COST_TEXT_SIZE];
// Raised to make the next frame recount the list's rows; equip_refresh_list lowers it again.
u8 refresh_equip_list;
// This state and the name's below are 0 while the opening animation runs and 1 once it is over.
// Other values are logged and treated like 1.
u8 equip_agents_panel_draw_state;
u8 equip_agent_name_draw_state;
// 0 shows the weapon's animation in the display box, nonzero its description.
u8 display_box_content;
// Last kind the research cheat completed, so the next press goes on with the kind after it.
u8 cheat_research_weapon;
// Called through a pointer, so the answer to who hosts can be replaced without touching the
// trading code.
TqBool (*equip_hosts_the_game_fn)(void) = net_local_player_hosts_the_game;

static ScreenTextBox equip_list_head_box;
ScreenBox weapon_slots;
ScreenTextBox equip_list_box;
ScreenTextBox equip_name_box;
ScreenTextBox equip_display_box;
ScreenButton equip_offer_buy_button;
ScreenInfoBox equip_cost_box;
ScreenButton equip_all_agents_button;
ScreenShape equip_agent_select_shapes[EQUIP_AGENT_SHAPES];

namespace {

// Page-private bit in a box's Flags: the box's fixed art has been drawn and copied to the
// background. reset_equip_screen_boxes_flags assigns Flags whole, which drops the bit and has the
// art drawn again.
constexpr u16 EQ_STATIC_DRAWN = 0x8000;
// A closed outline, with the last point equal to the first. The order of the points matters: the
// hit test and the drawing use point 0 for the number tab and point 1 for the start of the name
// strip.
constexpr s16 agent_panel_shape_points_x[] = {0, 23, 120, 103, 35, 22, 7, 0};
constexpr s16 agent_panel_shape_points_y[] = {23, 0, 0, 17, 17, 30, 30, 23};
constexpr s16 agent_name_shape_points_x[] = {0, 181, 164, 0, 0};
constexpr s16 agent_name_shape_points_y[] = {0, 0, 17, 17, 0};
constexpr u8 bar_colours_rising[8] = {167, 168, 169, 170, 171, 172, 173, 174};
constexpr u8 bar_colours_range[8] = {111, 65, 105, 162, 236, 253, 254, 87};
constexpr u8 BAR_EMPTY_A = 166;
constexpr u8 BAR_EMPTY_B = 109;
// Splits one number range in two: 5 names weapon model 5, while 35 names mod model 35 - 32 = 3.
constexpr u8 EQ_ANIM_MODEL_BASE = 32;  // init_weapon_anim numbers from here name mod animations

// Backing store for equip_name_box.Text. The box holds a pointer to it, so the text must live
// outside the function that writes it.
char weapon_name_text[64];
// Whether the name and description shown are an unresearched weapon's: a
// research day that completes it while the page shows brings its own.
TqBool offer_texts_unresearched;

// Whether the page's own offer sells: the offer button is shared with the cryo
// chamber, which makes it a BUY, so the page keeps its offer here to show it
// again when it is entered anew.
TqBool equip_page_offer_sells;

TqBool in_network_lobby_state() { return login_control.State == LOGIN_STATE_NETWORK; }
TqBool single_player_state() { return login_control.State == LOGIN_STATE_SINGLE; }
// The shared-equipment flag counts only in the network state; a value left in it has no effect on
// a single-player game.
TqBool host_equips_everybody() { return in_network_lobby_state() && (net_game_play_flags & NGPF_SHARED_EQUIP); }
// Kind 0 stands for no weapon, so valid kinds start at 1. The upper bound keeps the lookups in
// weapon_defs and the rating tables in range.
TqBool kind_valid(u8 kind) { return kind >= 1 && kind < WEAPON_TYPES_COUNT; }
TqBool one_agent_selected() { return selected_agent >= 0 && selected_agent < SELAGENT_ALL; }

TqBool agent_carries(s32 agent, u8 kind) { return weapons_has_weapon(cryo_agents.Weapons[agent], kind); }

// Tests the agents actually in the team, which may be fewer than four. An empty team gives false;
// without the last test the loop would pass with nobody to check.
TqBool all_four_carry(u8 kind)
{
    const s32 team = equip_team_agents();
    for (s32 a = 0; a < team; a++)
        if (!agent_carries(a, kind))
            return false;
    return team > 0;
}

// Outside the single-player state no kind counts as unresearched here, so network games get real
// names, descriptions and purchases whatever the research says.
TqBool unresearched_in_single_player(u8 kind) { return !is_research_weapon_completed(kind) && single_player_state(); }

void charge(s32 price)
{
    // The price is widened before it is negated, so the negation cannot overflow. Expenditure
    // grows by the same price; a refund in sell_equipment raises Credits but does not lower
    // Expenditure.
    ingame.Credits = credits_add(ingame.Credits, -(s64)price);
    ingame.Expenditure = credits_add(ingame.Expenditure, price);
}

void set_offer(TqBool sell)
{
    // The label and the callback change together, because equip_offer_is_sell reads the offer back
    // from the callback. Changing one alone would show one trade and carry out the other.
    equip_offer_buy_button.Text = sell ? gui_string(GSTR_EQ_SELL) : gui_string(GSTR_ACCEPT);
    equip_offer_buy_button.CallBackFn = sell ? sell_equipment : do_equip_offer_buy;
    if (screentype != ST_CRYO_CHAMBER)
        equip_page_offer_sells = sell;
}

// Whether the selection (one agent, or all four) carries the kind.
TqBool selection_carries(u8 kind)
{
    if (one_agent_selected())
        return agent_carries(selected_agent, kind);
    return selected_agent == SELAGENT_ALL && all_four_carry(kind);
}

// The page entered again shows the offer it left, while that offer still
// stands: a sale while the selection carries the weapon (the cryo chamber may
// have selected another agent), a purchase unless the weapon is unresearched
// in a single-player game (a load may have brought another research).
// Otherwise the offer is the one an agent selection would make.
void restore_page_offer()
{
    const u8 kind = selected_weapon;
    if (equip_page_offer_sells ? selection_carries(kind) : !unresearched_in_single_player(kind)) {
        set_offer(equip_page_offer_sells);
        return;
    }
    // Example: the page was left selling for agent 0 and the cryo chamber then selected agent 2,
    // who lacks the weapon. The sale no longer stands, so a researched weapon becomes a purchase.
    // With EQOFR_NONE the button keeps its old state, but display_weapon_info does not draw it.
    const u8 mode = equip_offer_can_buy_or_sell(kind);
    if (mode != EQOFR_NONE)
        set_offer(mode == EQOFR_SELL);
}

} // namespace

void equip_name_box_redraw(ScreenTextBox *box)
{
    weapon_name_text[0] = '\0';
    // Records which state the texts are built for; show_equipment_screen compares it each frame
    // and rebuilds them when the research state has changed.
    offer_texts_unresearched = kind_valid(selected_weapon) && unresearched_in_single_player(selected_weapon);
    if (kind_valid(selected_weapon)) {
        const char *name = unresearched_in_single_player(selected_weapon) ? gui_string(GSTR_EQ_UNRESEARCHED)
                                                                          : weapon_full_name(selected_weapon);
        // A null name becomes an empty string, and a name longer than 63 characters is cut to fit
        // the buffer.
        std::snprintf(weapon_name_text, sizeof(weapon_name_text), "%s", name != nullptr ? name : "");
    }
    box->Text = weapon_name_text;
    box->TextFadePos = -5;
}

void equip_display_box_redraw(ScreenTextBox *box)
{
    // The same condition chooses the branch in draw_display_box_content_wep. The two must agree,
    // or the box would draw a picture that was never started or text that was never laid out.
    if (display_box_content == 0 && weapon_has_display_anim(selected_weapon)) {
        box->Flags &= (u16)~(GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
        // Kinds count from 1 and models from 0, so kind 5 loads model 4. The test above has
        // already ruled out kind 0, which would wrap to 255.
        init_weapon_anim((u8)(selected_weapon - 1));
        // Gives a pause of two frames: equip_display_anim_step raises -2 to -1 and then to 0, and
        // the third call plays the first frame.
        box->TextFadePos = -2;
        return;
    }
    if (!kind_valid(selected_weapon))
        display_box_restart_text(box, "");
    else if (unresearched_in_single_player(selected_weapon))
        display_box_restart_text(box, gui_string(GSTR_EQ_NO_DESCRIPTION));
    else
        display_box_restart_text(box, weapon_description_text(selected_weapon));
}

void display_box_text_window(ScreenTextBox *box)
{
    // Leaves the small font current as well, so the measuring and drawing that follow use the same
    // window and font.
    my_set_text_window_for_text_box(box);
    lqFontPtr = small_font_set();
}

void display_box_restart_text(ScreenTextBox *box, const char *text)
{
    // Sets the scroll bar bits again, since showing an animation clears them, and returns to the
    // top so that a short text does not open at the old scroll position.
    box->Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar | GBxFlg_AnimRestarted;
    box->TextTopLine = 0;
    box->ScrollBarPos = 0;
    // Only the pointer is stored, so the caller's text has to outlive its time in the box.
    box->Text = text;
    // Must come before the two measurements below: character height depends on the current font,
    // and the line count on the font and the window width.
    display_box_text_window(box);
    box->LineHeight = (u8)(my_char_height('A') + box->LineSpacing);
    box->Lines = (u16)my_count_lines(text);
    box->TextFadePos = -5;
}

namespace {

// The page's selector: agent selected, offer checked.
void equip_after_select() { check_buy_sell_button(); }

} // namespace

const AgentSelectorOps equip_selector_ops = {true, equip_after_select, input_equip_agent_panel_shape,
    input_equip_all_agents_button};

// True for each kind but 0, which is what keeps the callers' kind minus one from wrapping.
TqBool weapon_has_display_anim(u8 kind) { return kind != 0; }

s32 equip_team_agents()
{
    // Caps the roster at one player's agents, so loops over the team do not reach further agents.
    // A roster of 2 gives 2; a longer one than AGENTS_PER_PLAYER gives AGENTS_PER_PLAYER.
    return cryo_agents.NumAgents < AGENTS_PER_PLAYER ? (s32)cryo_agents.NumAgents : AGENTS_PER_PLAYER;
}

void equip_traded_agents(s32 *first, s32 *last)
{
    // Yields an inclusive range that callers walk from first to last. The caller has to check
    // beforehand that the selection is one agent or all of them.
    const s32 team = equip_team_agents();
    *first = one_agent_selected() ? selected_agent : 0;
    *last = one_agent_selected() ? selected_agent : team - 1;
    // Makes the range empty when the selected agent is not in the team: with a team of 2 and agent
    // 3 selected, first is 3 and last becomes 2, so the caller's loop does not run. All selected
    // with an empty team gives 0 and -1, also empty.
    if (*last >= team)
        *last = *first - 1;
}

void equip_selection_follow_roster()
{
    // If the roster has shrunk to 2 while agent 3 was selected, agent 1 is selected instead. An
    // empty roster gives -1, which the trading and slot functions refuse; a selection of all is
    // left alone.
    if (one_agent_selected() && selected_agent >= equip_team_agents())
        selected_agent = (s8)(equip_team_agents() - 1);
}

// --- The offer.

TqBool weapon_available_for_purchase(u8 kind)
{
    if (!kind_valid(kind))
        return false;
    // Normal route: the kind must be both flagged available and researched.
    if ((weapon_defs[kind].Flags & WEPDFLG_AVAILABLE) && is_research_weapon_completed(kind))
        return true;
    // Network route: a kind whose tech level is at or below the lobby's is listed even if it is
    // not researched, so raising the level lengthens the list.
    return in_network_lobby_state() && login_control.TechLevel >= weapon_tech_level[kind];
}

u8 equip_offer_can_buy_or_sell(u8 kind)
{
    // Rejects selections outside one agent or all, and kinds outside the tables, before either is
    // used as an index.
    if (selected_agent < 0 || selected_agent > SELAGENT_ALL || !kind_valid(kind))
        return EQOFR_NONE;
    // For one agent, carrying the weapon decides for a sale. Another unit of a carried kind is
    // bought through the list, because picking a row sets a purchase without asking this function.
    if (selected_agent < SELAGENT_ALL) {
        if (agent_carries(selected_agent, kind))
            return EQOFR_SELL;
        return unresearched_in_single_player(kind) ? EQOFR_NONE : EQOFR_BUY;
    }
    // For all agents a researched kind is offered for purchase even when everyone has it, since
    // some may still have room. A sale is proposed here only for an unresearched kind that the
    // whole team carries; pressing a slot can still set a sale directly.
    if (is_research_weapon_completed(kind) || !single_player_state())
        return EQOFR_BUY;
    return all_four_carry(kind) ? EQOFR_SELL : EQOFR_NONE;
}

u8 get_buy_sell_button_mode()
{
    // The cryo chamber has its own test and never yields a sale here.
    if (screentype == ST_CRYO_CHAMBER)
        return cryo_offer_can_buy_or_sell() ? EQOFR_BUY : EQOFR_NONE;
    return equip_offer_can_buy_or_sell(selected_weapon);
}

// The callback is the only record of the offer on the button; a separate flag could drift away
// from what a click does.
TqBool equip_offer_is_sell() { return equip_offer_buy_button.CallBackFn == sell_equipment; }

void switch_equip_offer_to_buy() { set_offer(false); }
void switch_equip_offer_to_sell() { set_offer(true); }

void check_buy_sell_button()
{
    // With EQOFR_NONE neither branch runs and the button keeps its previous offer.
    const u8 mode = get_buy_sell_button_mode();
    if (mode == EQOFR_BUY)
        set_offer(false);
    else if (mode == EQOFR_SELL)
        set_offer(true);
    // Has to follow set_offer, because the price shown depends on which offer is set.
    update_equip_cost_text();
}

void update_equip_cost_text()
{
    if (screentype == ST_CRYO_CHAMBER) {
        update_cybmod_cost_text();
        return;
    }
    // Emptied first, so that with no valid weapon the cost box shows nothing instead of the last
    // price.
    equip_cost_text[0] = '\0';
    if (!kind_valid(selected_weapon))
        return;
    const s32 cost = weapon_defs[selected_weapon].Cost;
    // Must use the same factors as the trading functions. A Cost of 30 shows 3000 for a purchase
    // and 1500 for a sale, half the price.
    std::snprintf(equip_cost_text, sizeof(equip_cost_text), "%ld",
        (long)(equip_offer_is_sell() ? cost * 50 : cost * 100));
}

void equip_update_for_selected_weapon()
{
    // Choosing a weapon starts as a purchase, and this comes first because the cost text is
    // computed from the offer. A caller that wants a sale must switch the offer afterwards and
    // compute the cost again, as show_weapon_slots does.
    switch_equip_offer_to_buy();
    equip_name_box_redraw(&equip_name_box);
    equip_display_box_redraw(&equip_display_box);
    update_equip_cost_text();
}

// Only in a shared-equipment network game is trading limited, to the player who hosts; otherwise
// it is open to the local player.
TqBool equip_local_player_may_trade() { return !host_equips_everybody() || equip_hosts_the_game_fn(); }

u8 do_equip_offer_buy(u8 click)
{
    (void)click;
    // With nobody selected the click does nothing. The limits are checked here for both pages,
    // before the button's work is handed to the page that is showing.
    if (selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return 0;
    if (!equip_local_player_may_trade())
        return 0;
    if (screentype == ST_CRYO_CHAMBER)
        return do_equip_offer_buy_cybmod();
    return do_equip_offer_buy_weapon();
}

u8 do_equip_offer_buy_weapon()
{
    const u8 kind = selected_weapon;
    if (!kind_valid(kind) || selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return 0;
    // Price of one unit for one agent; the loop below charges it again for each agent served.
    const s32 price = weapon_defs[kind].Cost * 100;
    TqBool bought = false;
    s32 first, last;
    equip_traded_agents(&first, &last);
    for (s32 a = first; a <= last; a++) {
        // Checked anew for each agent, so money can run out partway. With 5000 credits and a price
        // of 2000, two agents are served and the loop stops at 1000. Earlier purchases are kept.
        if (ingame.Credits < price)
            break;
        // An agent without room is passed over and the next one still gets a turn. Credits move
        // only after the weapon has really been added, so a failed add costs nothing.
        if (free_slot(a, kind) && player_cryo_add_weapon_one(a, kind)) {
            charge(price);
            bought = true;
        }
    }
    // Called after the loop, when weapons and credits are both settled, and not at all if nothing
    // was bought. The offer stays a purchase, so a further click buys another unit.
    if (bought && host_equips_everybody())
        net_players_copy_equip_and_cryo();
    return bought ? 1 : 0;
}

u8 sell_equipment(u8 click)
{
    (void)click;
    if (!equip_local_player_may_trade())
        return 0;
    const u8 kind = selected_weapon;
    TqBool sold = false;
    // The button is shared, so the current page is checked too: this callback must not remove
    // weapons while the cryo chamber shows.
    if (screentype != ST_CRYO_CHAMBER && kind_valid(kind) && selected_agent >= 0 && selected_agent <= SELAGENT_ALL) {
        const s32 refund = weapon_defs[kind].Cost * 50;
        s32 first, last;
        equip_traded_agents(&first, &last);
        for (s32 a = first; a <= last; a++) {
            // Takes one unit from each agent in the range. Agents who have none are skipped and
            // bring no refund, so selling for all does not need everyone to carry the kind.
            if (player_cryo_remove_weapon_one(a, kind)) {
                ingame.Credits = credits_add(ingame.Credits, refund);
                sold = true;
            }
        }
    }
    // Unlike the purchase, this runs even when nothing was sold.
    if (host_equips_everybody())
        net_players_copy_equip_and_cryo();
    // A sale may have removed the last unit. One agent who no longer carries a researched kind is
    // then offered a purchase, while one who still has units keeps the sale.
    if (sold)
        check_buy_sell_button();
    // Reports the click as handled even when there was nothing to sell; only a player who may not
    // trade gets 0.
    return 1;
}

// --- Dragging.

void equip_slot_pressed(u8 kind)
{
    // A drag in progress is not replaced by a second press.
    if (mo_weapon != 0 || !kind_valid(kind))
        return;
    // With all four selected the slot is no one agent's: nothing to drag from.
    if (!one_agent_selected())
        return;
    mo_weapon = kind;
    mo_from_agent = (u8)selected_agent;
}

void equip_drop_on_agent(s32 agent)
{
    if (mo_weapon == 0)
        return;
    // The target must be another agent of this team with room for the kind, and the source must be
    // a valid index. If a condition fails, the weapon stays with its owner.
    if (agent >= 0 && agent < AGENTS_PER_PLAYER && agent < cryo_agents.NumAgents && mo_from_agent < AGENTS_PER_PLAYER &&
        agent != mo_from_agent && free_slot(agent, mo_weapon))
        player_cryo_transfer_weapon_between_agents(mo_from_agent, agent, mo_weapon);
    // The drag ends whether or not the weapon moved. The offer is then checked again, because the
    // transfer can change what the selected agent carries.
    mo_weapon = 0;
    check_buy_sell_button();
}

TqBool dragged_weapon_can_drop_on_research()
{
    if (mo_weapon == 0 || mo_from_agent >= AGENTS_PER_PLAYER)
        return false;
    // The research index counts from 0 and kinds from 1: a dragged kind 7 fits when CurrentWeapon
    // is 6. The test for no research comes first, so that marker is not taken for a weapon.
    return research.CurrentWeapon != RESEARCH_NONE && research.CurrentWeapon + 1 == mo_weapon;
}

void dragged_weapon_drop_on_research()
{
    // The order matters: the weapon is taken only if it fits the current research, and the
    // research call is made only if a unit was really removed.
    if (dragged_weapon_can_drop_on_research() && player_cryo_remove_weapon_one(mo_from_agent, mo_weapon))
        research_unkn_func_003();
    mo_weapon = 0;
    check_buy_sell_button();
}

// --- Slots, list, cheat.

s32 equip_slot_kinds(u8 *kinds)
{
    // The caller's array must hold EQUIP_SLOTS entries. Kinds are written in ascending order from
    // index 0, and the return value says how many entries are filled.
    s32 n = 0;
    if (selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return 0;
    // Stops when the slots are full, so further kinds with higher numbers are left out. For all
    // agents a slot appears only for a kind the whole team has.
    for (u8 k = 1; k <= EQUIP_WEAPON_LIST_LAST && n < EQUIP_SLOTS; k++) {
        const TqBool shown = one_agent_selected() ? agent_carries(selected_agent, k) : all_four_carry(k);
        if (shown)
            kinds[n++] = k;
    }
    return n;
}

u8 equip_slot_fourpack_count(u8 kind)
{
    const u8 fp = weapon_fourpack_index(kind);
    // An index at or past FOURPACK_KINDS marks a kind that has no pack count.
    if (fp >= FOURPACK_KINDS || selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return 0;
    // Counts lie agent after agent in one flat array: pack index 1 of agent 2 is at 2 *
    // FOURPACK_KINDS + 1.
    if (one_agent_selected())
        return cryo_agents.FourPacks[selected_agent * FOURPACK_KINDS + fp];
    // For the whole team the smallest count is shown, what each agent has at least: 4, 2, 3 and 4
    // give 2. The search starts from a full pack of 4.
    u8 low = 4;
    for (s32 a = 0; a < equip_team_agents(); a++) {
        const u8 n = cryo_agents.FourPacks[a * FOURPACK_KINDS + fp];
        if (n < low)
            low = n;
    }
    return low;
}

void equip_cheat_research_weapon()
{
    // Each call completes one more kind, starting with kind 1, and does nothing once the last
    // cheat kind is reached.
    if (cheat_research_weapon >= EQUIP_CHEAT_WEAPON_LAST)
        return;
    cheat_research_weapon++;
    research_weapon_complete(cheat_research_weapon);
    // The newly completed kind may add a row, so the list is counted again.
    refresh_equip_list = 1;
}

s32 equip_count_listed_weapons()
{
    // Uses the same range and test as show_weapon_list. If they differed, the scrolling range
    // would not match the rows drawn.
    s32 n = 0;
    for (u8 k = 1; k <= EQUIP_WEAPON_LIST_LAST; k++)
        if (weapon_available_for_purchase(k))
            n++;
    return n;
}

void equip_refresh_list()
{
    equip_list_box.Lines = (u16)equip_count_listed_weapons();
    equip_list_box.Flags |= GBxFlg_AnimRestarted;
    refresh_equip_list = 0;
}

// --- The shared agent selector.

void equip_select_agent(s8 agent, const AgentSelectorOps *ops)
{
    // The selection is stored before the hook runs, because equip_after_select works out the offer
    // from it. A null ops or hook changes the selection alone.
    selected_agent = agent;
    if (ops != nullptr && ops->AfterSelect != nullptr)
        ops->AfterSelect();
}

u8 do_equip_all_agents_set(u8 click)
{
    (void)click;
    equip_select_agent(SELAGENT_ALL, &equip_selector_ops);
    return 1;
}

u8 input_equip_all_agents_button()
{
    // While edit_flag is set, the digit is left in the key state instead of being used as a
    // shortcut.
    if (!edit_flag && is_key_pressed(KC_5, KMod_DONTCARE)) {
        clear_key_pressed(KC_5);
        // Goes through the button's callback, so the key does whatever the showing page has
        // installed there.
        if (equip_all_agents_button.CallBackFn != nullptr)
            equip_all_agents_button.CallBackFn(0);
        return 3;
    }
    return 1;
}

// The pointer over a panel, or where the latched press began: its number
// tab or its name strip.
static TqBool over_agent_panel_shape(const ScreenShape *shape, TqBool (*over_rect)(s32, s32, s32, s32, TqBool))
{
    // Both rectangles hang on outline points, so they move with the panel. The same geometry
    // serves the pointer and the press position, depending on the test passed in.
    const s32 x0 = shape->PtX[0], y0 = shape->PtY[0], x1 = shape->PtX[1], y1 = shape->PtY[1];
    return over_rect(x0 + 6, y0 - 6, 30, 15, false) || over_rect(x1, y1, 98, 18, false);
}

u8 input_agent_panel_shape(ScreenShape *shape, s32 i, const AgentSelectorOps *ops)
{
    // Number keys select directly and rely on consecutive key codes: panel 0 takes 1, panel 3
    // takes 4. The key is cleared even when no such agent exists.
    if (!edit_flag && is_key_pressed((u8)(KC_1 + i), KMod_DONTCARE)) {
        clear_key_pressed((u8)(KC_1 + i));
        if (i < cryo_agents.NumAgents)
            equip_select_agent((s8)i, ops);
    }
    const TqBool over = over_agent_panel_shape(shape, mouse_move_over_rect_adv);
    const TqBool valid = i < cryo_agents.NumAgents;
    if (!over) {
        // Leaving the panel forgets the press, so letting go elsewhere does not select. It also
        // allows the hover sound to play at the next entry. The state returned is 1 for idle, 2
        // for selected, 3 for hovered and 4 for held.
        shape->Flags &= (u16)~(GBxFlg_HoverSoundPlayed | GBxFlg_LeftPressPending);
        return (selected_agent == i || selected_agent == SELAGENT_ALL) ? 2 : 1;
    }
    if (!(shape->Flags & GBxFlg_HoverSoundPlayed)) {
        gui_play_sample(SMP_FE_HOVER, 1);
        shape->Flags |= GBxFlg_HoverSoundPlayed;
    }
    // Held, or a quick click let go before this frame: its latch is taken,
    // and the next frame, with the button up, selects.
    const TqBool clicked = lqDisplay.LeftPressed && over_agent_panel_shape(shape, mouse_down_over_rect_adv);
    // Selection waits for the release: this frame marks the press as pending, and a later frame
    // with the button up and the pointer still here acts on it.
    if (lqDisplay.LeftHeld || gui_joy_fire_held() || clicked) {
        if (clicked)
            lqDisplay.LeftPressed = 0;
        shape->Flags |= GBxFlg_LeftPressPending;
        return 4;
    }
    // A drop is handled before a pending click and clears it, so releasing a weapon over a panel
    // hands it over without also selecting that agent.
    if (ops->TakesDrops && mo_weapon != 0 && valid) {
        equip_drop_on_agent(i);
        shape->Flags &= (u16)~GBxFlg_LeftPressPending;
        return 3;
    }
    if (shape->Flags & GBxFlg_LeftPressPending) {
        shape->Flags &= (u16)~GBxFlg_LeftPressPending;
        // A panel without an agent behind it plays the refusal sound and leaves the selection as
        // it was.
        if (!valid) {
            gui_play_sample(SMP_FE_BUTTON_REFUSED, 1);
        } else {
            gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 1);
            equip_select_agent((s8)i, ops);
        }
    }
    return 3;
}

u8 input_equip_agent_panel_shape(ScreenShape *shape, s32 i)
{
    return input_agent_panel_shape(shape, i, &equip_selector_ops);
}

namespace {

void draw_agent_panel_shape(ScreenShape *shape, s32 i, u8 state)
{
    const TqSpriteSet *icons = fe_icons_sprites_set();
    const s32 x0 = shape->PtX[0], y2 = shape->PtY[2], x1 = shape->PtX[1], y1 = shape->PtY[1];
    // A held panel is drawn solid and the other states translucent. State 3 lays the hover sprite
    // on top at the same position.
    lqDisplay.DrawFlags = (u16)(state == 4 ? 0 : DRAW_TRANS1);
    if (const TqSprite *s = sprite_set_entry(icons, EQSPR_AGENT_PANEL))
        draw_sprite_purple_list(x0 - 59, y2 - 3, s);
    if (state == 3)
        if (const TqSprite *s = sprite_set_entry(icons, EQSPR_AGENT_HOVER))
            draw_sprite_purple_list(x0 - 59, y2 - 3, s);
    // The number is translucent only when the panel is idle, so a selected agent stands out by a
    // solid number.
    lqDisplay.DrawFlags = (u16)((state == 1 ? (u16)DRAW_TRANS1 : 0u) | (u16)PDF_HOTSPOT);
    if (const TqSprite *s = sprite_set_entry(icons, (u32)(EQSPR_AGENT_NUMBER_FIRST + i)))
        draw_sprite_purple_list(x1 - 16, y1 + 8, s);
    // DrawFlags is shared by the drawing calls, so it is put back to 0 to keep these flags out of
    // later drawing.
    lqDisplay.DrawFlags = 0;
}

void draw_equip_agent_name_shape(ScreenShape *shape)
{
    const s32 x = shape->PtX[0], y = shape->PtY[0];
    lqDisplay.DrawFlags = DRAW_TRANS1;
    draw_box_purple_list(x - 3, y - 3, 168, 24, EQ_COLOUR_BACK);
    draw_triangle_purple_list(x + 165, y - 3, x + 187, y - 3, x + 165, y + 20, EQ_COLOUR_BACK);
    lqDisplay.DrawFlags = 0;
    // Joins neighbouring points, so the 5 points give 4 lines; the outline closes because its last
    // point repeats the first.
    for (s32 p = 0; p + 1 < shape->PtCount; p++)
        draw_line_purple_list(shape->PtX[p], shape->PtY[p], shape->PtX[p + 1], shape->PtY[p + 1], shape->Colour);
    // With all agents selected, or none, the strip stays without a name.
    if (one_agent_selected()) {
        lqFontPtr = med_font_set();
        my_set_text_window((u16)x, (u16)y, 164, 17);
        const char *name = get_cryo_agent_name(selected_agent);
        draw_text_purple_list2(4, 3, name != nullptr ? name : "", 0);
    }
}

} // namespace

u8 show_agent_selector(const AgentSelectorOps *ops)
{
    ScreenShape *name_shape = &equip_agent_select_shapes[SELAGENT_ALL];
    // Input runs before drawing and also during the opening animation, so an agent can be chosen
    // before the panels have finished opening.
    ops->InputAllAgents();
    if (equip_agent_name_draw_state == 0) {
        if (flashy_draw_purple_shape(name_shape) == GBXR_OPEN)
            equip_agent_name_draw_state = 1;
    } else {
        if (equip_agent_name_draw_state != 1)
            LqErrorLog("KRVN: %s: Unexpected equip agent name draw state=%d\n", "show_equipment_screen",
                (int)equip_agent_name_draw_state);
        draw_equip_agent_name_shape(name_shape);
    }
    // Cleared by a panel that is still opening. The shared state moves to 1 only in a frame where
    // all of them report open, so they change over to normal drawing together.
    TqBool all_open = true;
    for (s32 i = SELAGENT_ALL - 1; i >= 0; i--) {
        ScreenShape *shape = &equip_agent_select_shapes[i];
        const u8 state = ops->InputPanelShape(shape, i);
        if (equip_agents_panel_draw_state == 0) {
            if (flashy_draw_purple_shape(shape) != GBXR_OPEN)
                all_open = false;
            if (state == 1 || state == 2)
                draw_agent_panel_shape(shape, i, 1);
        } else {
            if (equip_agents_panel_draw_state != 1)
                LqErrorLog("KRVN: %s: Unexpected equip agents panel draw state=%d\n", "show_equipment_screen",
                    (int)equip_agents_panel_draw_state);
            draw_agent_panel_shape(shape, i, state);
        }
    }
    if (equip_agents_panel_draw_state == 0 && all_open)
        equip_agents_panel_draw_state = 1;
    // Nonzero once both the panels and the name box are open; show_equipment_screen holds back its
    // boxes until then.
    return (equip_agents_panel_draw_state != 0 && equip_agent_name_draw_state != 0) ? 1 : 0;
}

// --- Bars.

void draw_discrete_rects_bar_bk(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    lqDisplay.DrawFlags = DRAW_TRANS1;
    // Eight cells along the bottom of the area. For w = 192 they start 24 pixels apart and are 192
    // * 9 / 80 = 21 wide, leaving gaps of 3; for h = 17 they start 10 pixels down.
    for (s32 i = 0; i < 8; i++)
        draw_box_purple_list(x + i * w / 8, y + h - 7, (u32)(w * 9 / 80), 7, colour);
    lqDisplay.DrawFlags = 0;
}

void draw_discrete_rects_bar_lv(s32 x, s32 y, s32 w, s32 h, s32 value, const u8 *colours)
{
    // Uses the background's geometry, so lit cells cover the empty ones exactly. A value of 3
    // lights cells 0 to 2, zero or less lights none, and more than 8 lights all eight without
    // reading past the colours.
    for (s32 i = 0; i < 8 && i < value; i++)
        draw_box_purple_list(x + i * w / 8, y + h - 7, (u32)(w * 9 / 80), 7, colours[i]);
}

void init_weapon_anim(u8 n)
{
    if (n < EQ_ANIM_MODEL_BASE)
        embanim_set_weapon_model_file(AniSl_EQVIEW, n);
    else
        embanim_set_cybmod_model_file(AniSl_EQVIEW, (u8)(n - EQ_ANIM_MODEL_BASE));
    // Comes after the model file is set, so that the slot starts over with the new model.
    embanim_reinit(AniSl_EQVIEW);
}

void display_box_content_state_switch() { display_box_content = (u8)!display_box_content; }

namespace {
// The drawing callback takes no arguments, so its target rectangle is passed through these
// variables and must be placed before the callback runs.
s32 display_anim_x, display_anim_y, display_anim_w, display_anim_h;
} // namespace

void equip_display_anim_place(s32 x, s32 y, s32 w, s32 h)
{
    display_anim_x = x;
    display_anim_y = y;
    display_anim_w = w;
    display_anim_h = h;
}

void weapon_flic_data_to_screen()
{
    const TqAnimation *p_anim = &animations[anim_slots[AniSl_EQVIEW] % EMBANIM_PLAYERS_COUNT];
    const u8 *src = embanim_type_get_output_buffer(AniSl_EQVIEW);
    const u32 room = embanim_type_get_output_buffer_size(AniSl_EQVIEW);
    u8 *screen = lqDisplay.WScreen;
    const s32 fw = p_anim->Header.Width, fh = p_anim->Header.Height;
    // A zero Scanline means the rows are packed, so the frame width serves as the row length.
    const s32 pitch = p_anim->Scanline != 0 ? p_anim->Scanline : fw;
    // Proves that the whole frame lies within the buffer before it is read. The last row needs
    // only its visible width: 100 by 70 with a pitch of 104 takes 104 * 69 + 100 = 7276 bytes. The
    // 64-bit product keeps large header values from overflowing.
    if (src == nullptr || screen == nullptr || fw <= 0 || fh <= 0 || pitch < fw ||
        (u64)pitch * (u64)(fh - 1) + (u64)fw > room)
        return;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // A frame larger than the rectangle is cropped at the right and bottom, not scaled.
    const s32 w = fw < display_anim_w ? fw : display_anim_w, h = fh < display_anim_h ? fh : display_anim_h;
    const s32 x0 = display_anim_x + lqDisplay.GraphicsWindowX, y0 = display_anim_y + lqDisplay.GraphicsWindowY;
    for (s32 r = 0; r < h; r++) {
        const s32 y = y0 + r;
        if (y < 0 || y >= sh)
            continue;
        const u8 *s = src + (size_t)r * (size_t)pitch;
        u8 *d = screen + (size_t)y * (size_t)sw;
        for (s32 c = 0; c < w; c++) {
            const s32 x = x0 + c;
            // Colour 0 is transparent and leaves the background visible. Columns outside the
            // screen are skipped one by one, as rows are above, so a partly visible picture is
            // still drawn.
            if (x >= 0 && x < sw && s[c] != 0)
                d[x] = s[c];
        }
    }
}

void equip_display_anim_step(ScreenTextBox *box)
{
    if (box->TextFadePos < 0) {
        box->TextFadePos++;
        return;
    }
    embanim_do_next_frame(AniSl_EQVIEW);
    // Leaves a 4-pixel border and keeps a 10 to 7 shape: the 208-wide box gives an area of 200 by
    // 140.
    equip_display_anim_place(box->X + 4, box->Y + 4, box->Width - 8, (box->Width - 8) * 7 / 10);
    draw_flic_purple_list(weapon_flic_data_to_screen);
}

void draw_display_box_content_wep(ScreenTextBox *box)
{
    if (display_box_content == 0 && weapon_has_display_anim(selected_weapon)) {
        equip_display_anim_step(box);
        return;
    }
    display_box_text_window(box);
    flashy_draw_text(0, 0, box->Text, box->TextSpeed, box->TextTopLine, &box->TextFadePos, FLASHY_RUN_NONE);
}

TqBool input_display_box_content_wep(ScreenTextBox *box)
{
    // The click area ends 144 pixels down, at the foot of the 140-pixel picture with its border,
    // so clicks on the ratings below do not switch the content.
    if (!lqDisplay.LeftPressed ||
        !mouse_down_over_box_coords(box->X + 4, box->Y + 4, box->X + box->Width - 4, box->Y + 144))
        return false;
    // Takes the latched press, so that the same click does not act again. The switch precedes the
    // redraw, which picks animation or text from the new state.
    lqDisplay.LeftPressed = 0;
    display_box_content_state_switch();
    equip_display_box_redraw(box);
    return true;
}

// --- Drawing the page.

namespace {

u8 show_weapon_name(ScreenTextBox *box)
{
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    flashy_draw_text(0, 4, box->Text, 2, 0, &box->TextFadePos, FLASHY_RUN_SHORT);
    lqDisplay.DrawFlags = 0;
    // Never done: the name changes with the offer, so it is not copied into
    // the background.
    return 0;
}

u8 show_weapon_list(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    // The background and title are drawn once and copied; the rows below are drawn each frame,
    // because selection and scrolling change them.
    if (!(box->Flags & EQ_STATIC_DRAWN)) {
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 4, Y + box->ScrollWindowOffset + 4, (u32)(box->Width - 20),
            (u32)(box->ScrollWindowHeight + 23), EQ_COLOUR_BACK);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        lqFontPtr = med_font_set();
        my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
        draw_text_purple_list2(0, 2, gui_string(GSTR_EQ_LIST_TITLE), 0);
        lqDisplay.DrawFlags = 0;
        copy_text_box_beside_scroll_column(box);
        box->Flags |= EQ_STATIC_DRAWN;
    }
    my_set_text_window((u16)(X + 4), (u16)(Y + box->ScrollWindowOffset + 4), (u16)(box->Width - 20),
        (u16)(box->ScrollWindowHeight + 23));
    lqFontPtr = small_med_font_set();
    const TqSprite *row_spr = sprite_set_entry(fepanel_sprites_set(), EQSPR_LIST_ROW);
    const s32 h = row_spr != nullptr && row_spr->Height > 0 ? row_spr->Height : 12;
    // On screens under 400 lines the mouse position is doubled to match the layout's coordinates.
    const s32 press_scale = lqDisplay.GraphicsScreenHeight < 400 ? 2 : 1;
    s32 y = 0, row = 0;
    // Stops before a row that would not fit whole. Kinds that are not for sale take up no height.
    for (u8 k = 1; k <= EQUIP_WEAPON_LIST_LAST && box->ScrollWindowHeight + 22 >= y + h; k++) {
        if (!weapon_available_for_purchase(k))
            continue;
        // Counts listed rows, not kinds: with TextTopLine at 2, the first two available weapons
        // are skipped, whatever their numbers.
        if (row++ < box->TextTopLine)
            continue;
        if (lqDisplay.LeftPressed) {
            const s32 px = lqDisplay.MousePressX * press_scale, py = lqDisplay.MousePressY * press_scale;
            if (in_box_coords(px, py, text_window_x1, text_window_y1 + y, text_window_x2, text_window_y1 + y + h)) {
                // Clears the press so that one click picks one row. The selection changes before
                // the colours are set below, so the row is highlighted in this same frame.
                lqDisplay.LeftPressed = 0;
                selected_weapon = k;
                equip_update_for_selected_weapon();
            }
        }
        lqDisplay.DrawFlags = (u16)(selected_weapon == k ? TXTDF_ONE_COLOUR : 0);
        lqDisplay.DrawColour = selected_weapon == k ? EQ_COLOUR_SELECTED : EQ_COLOUR_TEXT;
        const TqSprite *spr = sprite_set_entry(fepanel_sprites_set(), weapon_sprite_index(k, true));
        s32 sw = 0;
        if (spr != nullptr) {
            // The sprite needs the hotspot flag for itself, while the row's colour flag must
            // survive for the name drawn after it.
            const u16 f = lqDisplay.DrawFlags;
            lqDisplay.DrawFlags = (u16)(f | PDF_HOTSPOT);
            draw_sprite_purple_list(text_window_x1 + 2, text_window_y1 + y, spr);
            lqDisplay.DrawFlags = f;
            sw = spr->Width;
        }
        draw_text_purple_list2(sw + 4, y + 2, weapon_full_name(k), 0);
        lqDisplay.DrawFlags = 0;
        // The step must match the LineHeight set in init_equip_screen_boxes, which also adds 3 to
        // the row height.
        y += h + 3;
    }
    return 1;
}

void draw_weapon_slot(s32 x, s32 y)
{
    lqDisplay.DrawFlags = DRAW_TRANS1;
    // Builds a slanted slot from three boxes and two triangles that cut its lower left and upper
    // right corners.
    draw_box_purple_list(x, y, 154, 15, EQ_COLOUR_SLOT);
    draw_box_purple_list(x + 27, y + 15, 127, 12, EQ_COLOUR_SLOT);
    draw_box_purple_list(x + 27, y + 27, 154, 15, EQ_COLOUR_SLOT);
    draw_triangle_purple_list(x + 1, y + 15, x + 27, y + 15, x + 27, y + 41, EQ_COLOUR_SLOT);
    draw_triangle_purple_list(x + 154, y, x + 181, y + 27, x + 154, y + 27, EQ_COLOUR_SLOT);
    lqDisplay.DrawFlags = 0;
}

void draw_fourpack_slots(s32 x, s32 y, u8 count)
{
    const s32 at[4][2] = {{x + 28, y + 8}, {x + 28, y + 30}, {x + 150, y + 8}, {x + 150, y + 30}};
    for (s32 n = 0; n < 4; n++) {
        // The first count marks are solid and the rest translucent, so a count of 3 leaves the
        // last one faint.
        lqDisplay.DrawFlags = (u16)(n < count ? 0 : DRAW_TRANS1);
        draw_box_purple_list(at[n][0], at[n][1], 4, 4, EQ_COLOUR_ICON);
    }
    lqDisplay.DrawFlags = 0;
}

void show_weapon_slot(s32 x, s32 y, u8 kind)
{
    lqDisplay.DrawFlags = (u16)((u16)DRAW_ONE_COLOUR | (u16)PDF_HOTSPOT);
    lqDisplay.DrawColour = EQ_COLOUR_ICON;
    if (const TqSprite *s = sprite_set_entry(wepicons_sprites_set(), (u32)kind + 1))
        draw_sprite_purple_list(x, y, s);
    lqDisplay.DrawFlags = 0;
    if (weapon_fourpack_index(kind) < FOURPACK_KINDS)
        draw_fourpack_slots(x, y, equip_slot_fourpack_count(kind));
    // The slot that takes the press clears it, even when equip_slot_pressed then refuses to start
    // a drag.
    if (lqDisplay.LeftPressed && mouse_down_over_box_coords(x, y, x + EQUIP_SLOT_W, y + EQUIP_SLOT_H)) {
        lqDisplay.LeftPressed = 0;
        equip_slot_pressed(kind);
    }
}

u8 show_weapon_slots(ScreenBox *box)
{
    if (!(box->Flags & EQ_STATIC_DRAWN)) {
        for (s32 n = 0; n < EQUIP_SLOTS; n++)
            draw_weapon_slot(box->X + 5, box->Y + 5 + EQUIP_SLOT_PITCH * n);
        copy_box_purple_list(box->X, box->Y, box->Width, box->Height);
        box->Flags |= EQ_STATIC_DRAWN;
    }
    u8 kinds[EQUIP_SLOTS];
    const s32 n = equip_slot_kinds(kinds);
    for (s32 i = 0; i < n; i++)
        show_weapon_slot(box->X + 5, box->Y + 5 + EQUIP_SLOT_PITCH * i, kinds[i]);
    // While the button is held, a drag may be under way, so neither the selection nor the end of
    // the drag is handled yet.
    if (lqDisplay.LeftHeld)
        return 1;
    if (mo_weapon != 0 || lqDisplay.LeftReleased) {
        for (s32 i = 0; i < n; i++) {
            const s32 sx = box->X + 5, sy = box->Y + 5 + EQUIP_SLOT_PITCH * i;
            // The release stays latched while the pointer rests over the
            // slot: the sale already offered is not started again, which
            // would restart the name and the picture every frame.
            if (mouse_move_over_box_coords(sx, sy, sx + EQUIP_SLOT_W, sy + EQUIP_SLOT_H) &&
                (selected_weapon != kinds[i] || !equip_offer_is_sell())) {
                selected_weapon = kinds[i];
                // This call sets a purchase and its price, so the sale is set after it and the
                // cost computed once more. In another order the button would buy, or the box would
                // show the full price for a sale.
                equip_update_for_selected_weapon();
                switch_equip_offer_to_sell();
                update_equip_cost_text();
            }
        }
        // A weapon let go elsewhere stops being dragged. Over the research icon it is kept, so
        // that dragged_weapon_drop_on_research still finds it; agent panels have had their turn
        // earlier in the frame.
        if (mo_weapon != 0 && !mouse_over_purple_apps_icon(APP_ICON_RESEARCH))
            mo_weapon = 0;
    }
    return 1;
}

u8 display_weapon_info(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    if (!(box->Flags & EQ_STATIC_DRAWN)) {
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 4, Y + 158, (u32)(box->Width - 8), 13, EQ_COLOUR_BACK);
        draw_box_purple_list(X + 4, Y + 174, (u32)(box->Width - 8), 73, EQ_COLOUR_BACK);
        lqFontPtr = small_med_font_set();
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        // Pairs each caption with its vertical offset. The last three offsets are repeated in the
        // bar calls here and below and must change with them.
        const s32 caps[4][2] = {{GSTR_EQ_CATEGORY, 148}, {GSTR_EQ_DAMAGE, 177}, {GSTR_EQ_RANGE, 202},
            {GSTR_EQ_ENERGY, 227}};
        for (const auto &c : caps) {
            my_set_text_window((u16)(X + 8), (u16)(Y + c[1]), 192, 17);
            draw_text_purple_list2(0, 0, gui_string(c[0]), 0);
        }
        lqDisplay.DrawFlags = 0;
        draw_discrete_rects_bar_bk(X + 8, Y + 177, 192, 17, BAR_EMPTY_A);
        draw_discrete_rects_bar_bk(X + 8, Y + 202, 192, 17, BAR_EMPTY_B);
        draw_discrete_rects_bar_bk(X + 8, Y + 227, 192, 17, BAR_EMPTY_A);
        copy_text_box_beside_scroll_column(box);
        box->Flags |= EQ_STATIC_DRAWN;
    }
    const u8 k = selected_weapon;
    if (kind_valid(k)) {
        lqFontPtr = small_med_font_set();
        my_set_text_window((u16)(X + 8), (u16)(Y + 148), 192, 17);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        // Category captions are consecutive text numbers, so the weapon's category is added to the
        // first one.
        const s32 id = unresearched_in_single_player(k) ? GSTR_EQ_UNRESEARCHED
                                                        : GSTR_EQ_CATEGORY_FIRST + weapon_defs[k].Category;
        // Moves the text down so that its line ends at the bottom of the 17-pixel window.
        draw_text_purple_list2(0, 17 - my_char_height('A'), gui_string(id), 0);
        lqDisplay.DrawFlags = 0;
        draw_discrete_rects_bar_lv(X + 8, Y + 177, 192, 17, weapon_damage[k], bar_colours_rising);
        draw_discrete_rects_bar_lv(X + 8, Y + 202, 192, 17, weapon_range[k], bar_colours_range);
        draw_discrete_rects_bar_lv(X + 8, Y + 227, 192, 17, weapon_nrg[k], bar_colours_rising);
    }
    // The button is absent when the selection can neither buy nor sell the kind, which also hides
    // an offer left over from before.
    if (equip_offer_can_buy_or_sell(k) != EQOFR_NONE)
        equip_offer_buy_button.DrawFn(&equip_offer_buy_button);
    equip_cost_box.DrawFn(&equip_cost_box);
    draw_hotspot_purple_list(X + box->Width / 2, Y + 104);
    if (kind_valid(k)) {
        draw_display_box_content_wep(box);
        input_display_box_content_wep(box);
    }
    // Drawn anew every frame: the ratings, the offer and the model change.
    return 0;
}

void draw_dragged_weapon()
{
    if (mo_weapon == 0)
        return;
    const TqSprite *spr = sprite_set_entry(fepanel_sprites_set(), weapon_sprite_index(mo_weapon, true));
    if (spr == nullptr)
        return;
    s32 x = lqDisplay.MouseX, y = lqDisplay.MouseY;
    // Same doubling as in the list, so the sprite stays under the pointer on low screens.
    if (lqDisplay.GraphicsScreenHeight < 400) {
        x *= 2;
        y *= 2;
    }
    draw_sprite_purple_list(x, y, spr);
}

} // namespace

void init_equip_screen_boxes()
{
    init_screen_text_box(&equip_list_head_box, 7, 122, 191, 22, 6, small_med_font_set(), 1);
    equip_list_head_box.DrawTextFn = show_title_box;
    equip_list_head_box.Text = gui_string(GSTR_EQ_LIST_HEAD);
    equip_list_head_box.Font = med_font_set();
    equip_list_head_box.Flags |= GBxFlg_TextCenter;
    init_screen_box(&weapon_slots, 7, 153, 191, 272, 6);
    weapon_slots.SpecialDrawFn = show_weapon_slots;
    init_screen_text_box(&equip_list_box, 207, 122, 209, 303, 6, small_med_font_set(), 1);
    equip_list_box.DrawTextFn = show_weapon_list;
    // Makes room for the title inside the box. Offset and height change by the same 27, so the
    // lower edge of the scrolling area stays where it was.
    equip_list_box.ScrollWindowOffset += 27;
    equip_list_box.ScrollWindowHeight -= 27;
    equip_list_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    const TqSprite *row = sprite_set_entry(fepanel_sprites_set(), EQSPR_LIST_ROW);
    equip_list_box.LineHeight = (u8)((row != nullptr ? row->Height : 12) + 3);
    init_screen_text_box(&equip_name_box, 425, 122, 208, 22, 6, med_font_set(), 1);
    equip_name_box.DrawTextFn = show_weapon_name;
    equip_name_box.Text = "";
    init_screen_text_box(&equip_display_box, 425, 153, 208, 272, 6, small_font_set(), 3);
    equip_display_box.DrawTextFn = display_weapon_info;
    equip_display_box.ScrollWindowHeight = 117;
    equip_display_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    init_screen_button(&equip_offer_buy_button, 430, 404, gui_string(GSTR_ACCEPT), 6, med2_font_set(), 1, 0);
    // The width measurements below use the current font, so the button's own font has to be set
    // first.
    lqFontPtr = med2_font_set();
    const s32 wb = my_string_width(gui_string(GSTR_ACCEPT)), ws = my_string_width(gui_string(GSTR_EQ_SELL));
    // Sized for the wider of the two labels, so switching the offer does not resize the button:
    // widths of 50 and 38 give 54.
    equip_offer_buy_button.Width = (u16)((wb > ws ? wb : ws) + 4);
    equip_offer_buy_button.CallBackFn = do_equip_offer_buy;
    init_screen_info_box(&equip_cost_box, 504, 404, 124, gui_string(GSTR_COST), equip_cost_text, 6, med_font_set(),
        small_med_font_set(), 1);
    init_screen_button(&equip_all_agents_button, 7, 96, gui_string(GSTR_EQ_ALL_AGENTS), 6, med2_font_set(), 1,
        GBxFlg_RadioBtn);
    equip_all_agents_button.Width = 165;
    // The radio button compares the selection itself with SELAGENT_ALL, so choosing an agent on a
    // panel releases it without further code.
    equip_all_agents_button.RadioValuePtr = (u8 *)&selected_agent;
    equip_all_agents_button.RadioValue = SELAGENT_ALL;
    equip_all_agents_button.CallBackFn = do_equip_all_agents_set;

    // Layout under the heading.
    const s32 T = heading_box.Y + heading_box.Height, A = equip_all_agents_button.Height;
    // Horizontal space left beside the three columns, shared by the two gaps. A heading 626 wide
    // leaves 626 - 191 - 209 - 208 = 18, or 9 each. The second gap takes the odd pixel, so the
    // right column ends level with the heading.
    const s32 G = heading_box.Width - weapon_slots.Width - equip_list_box.Width - equip_name_box.Width;
    const s32 U = 435 - T - 2 * A - equip_list_box.Height;
    equip_all_agents_button.X = heading_box.X;
    equip_all_agents_button.Y = (s16)(T + A + U / 2 - U / 24);
    equip_list_head_box.X = heading_box.X;
    weapon_slots.X = heading_box.X;
    equip_list_head_box.Y = (s16)(T + 2 * A + (3 * U) / 4);
    equip_list_box.X = (s16)(weapon_slots.X + weapon_slots.Width + G / 2);
    equip_list_box.Y = equip_list_head_box.Y;
    // The slots and the display box are aligned to the list's lower edge, so this has to follow
    // the list's placement.
    weapon_slots.Y = (s16)(equip_list_box.Y + equip_list_box.Height - weapon_slots.Height);
    equip_name_box.X = (s16)(equip_list_box.X + equip_list_box.Width + G - G / 2);
    equip_display_box.X = equip_name_box.X;
    equip_name_box.Y = equip_list_box.Y;
    equip_display_box.Y = (s16)(equip_list_box.Y + equip_list_box.Height - equip_display_box.Height);
    equip_offer_buy_button.X = (s16)(equip_display_box.X + 5);
    equip_offer_buy_button.Y =
        (s16)(equip_display_box.Y + equip_display_box.Height - equip_offer_buy_button.Height - 5);
}

void init_equip_screen_shapes()
{
    // Centres a layout 640 wide: a window of 800 moves it 80 to the right. The panels then follow
    // at steps of 110.
    const s32 C = (lqDisplay.GraphicsWindowWidth - 640) / 2;
    for (s32 i = 0; i < SELAGENT_ALL; i++) {
        init_screen_shape(&equip_agent_select_shapes[i], (s16)(C + 178 + 110 * i), 72, agent_panel_shape_points_x,
            agent_panel_shape_points_y, 8, 256, 256, 6);
        equip_agent_select_shapes[i].Colour = EQ_COLOUR_ICON;
    }
    init_screen_shape(&equip_agent_select_shapes[SELAGENT_ALL], (s16)(C + 7), 72, agent_name_shape_points_x,
        agent_name_shape_points_y, 5, 256, 256, 6);
    equip_agent_select_shapes[SELAGENT_ALL].Colour = EQ_COLOUR_TEXT;
}

void reset_equip_screen_player_state()
{
    // Selects the first agent and no weapon, and ends any drag, so nothing refers to an earlier
    // player's state.
    selected_weapon = 0;
    selected_agent = 0;
    mo_weapon = 0;
    refresh_equip_list = 0;
    equip_page_offer_sells = false;
}

void reset_cryo_and_equip_selections()
{
    reset_equip_screen_player_state();
    reset_cryo_screen_player_state();
}

void reset_equip_screen_boxes_flags()
{
    // Plain assignments, so old bits such as EQ_STATIC_DRAWN vanish and the bits a box still needs
    // are listed again.
    equip_list_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    equip_display_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    equip_list_head_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextCenter);
    weapon_slots.Flags = GBxFlg_RestartAnim;
    equip_name_box.Flags = GBxFlg_RestartAnim;
    equip_cost_box.Flags = GBxFlg_RestartAnim;
    for (ScreenShape &s : equip_agent_select_shapes)
        s.Flags = GBxFlg_RestartAnim;
}

void set_flag01_equip_screen_boxes()
{
    // Adds the bit instead of assigning, which keeps others such as the radio button's. It belongs
    // after reset_equip_screen_boxes_flags, whose assignment would wipe the cost box's no-copy bit
    // set below.
    equip_all_agents_button.Flags |= GBxFlg_RestartAnim;
    equip_offer_buy_button.Flags |= GBxFlg_RestartAnim;
    if (screentype == ST_CRYO_CHAMBER)
        equip_cost_box.Flags |= GBxFlg_NoBkCopy;
}

void skip_flashy_draw_equipment_screen_boxes()
{
    skip_flashy_draw_heading_screen_boxes();
    equip_list_head_box.Flags |= GBxFlg_SkipAnim;
    weapon_slots.Flags |= GBxFlg_SkipAnim;
    equip_list_box.Flags |= GBxFlg_SkipAnim;
    equip_name_box.Flags |= GBxFlg_SkipAnim;
    equip_display_box.Flags |= GBxFlg_SkipAnim;
    equip_offer_buy_button.Flags |= GBxFlg_SkipAnim;
    equip_cost_box.Flags |= GBxFlg_SkipAnim;
    equip_all_agents_button.Flags |= GBxFlg_SkipAnim;
    // Assigned, not added: this removes the restart bit, which would otherwise make
    // show_equipment_screen set the two states below back to 0 in the next frame.
    for (ScreenShape &s : equip_agent_select_shapes)
        s.Flags = GBxFlg_SkipAnim;
    equip_agents_panel_draw_state = 1;
    equip_agent_name_draw_state = 1;
}

void equip_screen_forget_hovered_weapon() { mo_weapon = 0; }

void switch_shared_equip_screen_buttons_to_equip()
{
    set_heading_box_text(gui_string(GSTR_EQ_HEADING));
    refresh_equip_list = 1;
    // The cost box takes the space beside the offer button and ends 4 pixels inside the display
    // box. With a 54-wide button and a 208-wide box it starts at 66 and is 208 - 54 - 16 = 138
    // wide.
    equip_cost_box.X = (s16)(equip_display_box.X + equip_offer_buy_button.Width + 12);
    equip_cost_box.Width = (u16)(equip_display_box.Width - equip_offer_buy_button.Width - 16);
    equip_cost_box.Y = (s16)(equip_display_box.Y + equip_display_box.Height - equip_cost_box.Height - 5);
    equip_all_agents_button.CallBackFn = do_equip_all_agents_set;
    equip_name_box.Text = weapon_name_text;
    // Comes before the offer is restored, so that the offer is judged for an agent who is still in
    // the roster.
    equip_selection_follow_roster();
    equip_name_box_redraw(&equip_name_box);
    equip_display_box_redraw(&equip_display_box);
    restore_page_offer();
}

u8 show_equipment_screen()
{
    // Without a draw function the boxes have not been initialised, and the page reports not done.
    if (equip_list_box.DrawFn == nullptr)
        return 0;
    // Handled before the skip below: on a frame that does both, the states go to 0 and then to 1,
    // so the skip wins.
    if (equip_agent_select_shapes[0].Flags & GBxFlg_RestartAnim) {
        equip_agents_panel_draw_state = 0;
        equip_agent_name_draw_state = 0;
    }
    if (page_skip_key_pressed() || (game_projector_speed && is_heading_flag01()))
        skip_flashy_draw_equipment_screen_boxes();
    if ((ingame.UserFlags & UsrF_Cheats) && !edit_flag && is_key_pressed(KC_0, KMod_DONTCARE)) {
        clear_key_pressed(KC_0);
        equip_cheat_research_weapon();
    }
    // Counted again whenever the buyable kinds change, not only when asked
    // to: a network game's tech level may change while the page shows.
    if (refresh_equip_list || equip_list_box.Lines != (u16)equip_count_listed_weapons())
        equip_refresh_list();
    // Research may finish while the page is open. The name, description and offer are then rebuilt
    // together, so the button does not lag behind the text.
    if (kind_valid(selected_weapon) && offer_texts_unresearched != unresearched_in_single_player(selected_weapon)) {
        equip_name_box_redraw(&equip_name_box);
        equip_display_box_redraw(&equip_display_box);
        check_buy_sell_button();
    }
    if (draw_heading_box() == 0)
        return 0;
    // Runs before the slots on purpose: a weapon released over a panel must be handed over before
    // show_weapon_slots ends the drag.
    if (show_agent_selector(&equip_selector_ops) == 0)
        return 0;
    // Each box waits for the one before it to report done, so they open one after another, and an
    // unfinished box holds back those behind it.
    u8 done = equip_all_agents_button.DrawFn(&equip_all_agents_button);
    if (done)
        done = equip_list_head_box.DrawFn(&equip_list_head_box);
    if (done)
        done = weapon_slots.DrawFn(&weapon_slots);
    if (done)
        done = equip_list_box.DrawFn(&equip_list_box);
    if (done)
        done = equip_name_box.DrawFn(&equip_name_box);
    if (done)
        done = equip_display_box.DrawFn(&equip_display_box);
    // Comes after the boxes, so the dragged weapon lies over them.
    draw_dragged_weapon();
    return done;
}
