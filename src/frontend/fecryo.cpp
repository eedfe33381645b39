// The cryo chamber page: the agent roster and the team, the mods on offer
// and their fitting, and the mods' name texts the debriefing and research
// pages share.
#include "fecryo.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "cybmods.h"
#include "display.h"
#include "embanim.h"
#include "feblokey.h"
#include "feequip.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "netplayer.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"

namespace {

// Interface texts of the mod groups (legs, arms, chest, brain, skin) and of
// the level words.
constexpr u16 mod_group_type_strid[MODGRP_COUNT] = {74, 71, 72, 70, 73};
enum CryoNameStrings : u16 {
    GSTR_MOD_SKIN_LEVEL = 75,
    GSTR_MOD_LEVEL = 76,
};

TqBool mod_in_range(u8 mod) { return mod >= 1 && mod <= MOD_LAST; }

// Skin mods take a level word of their own; the other groups share one. Both callers have checked
// the mod's range before they get here.
const char *level_word(u8 mod)
{
    return gui_string(cybmod_group_type(mod) == MODGRP_SKIN ? GSTR_MOD_SKIN_LEVEL : GSTR_MOD_LEVEL);
}

} // namespace

// Two checks guard the table: a mod outside 1..MOD_LAST gives the empty text, and so does a group
// with no entry in mod_group_type_strid, which would otherwise be read past its end.
const char *fe_gtext_cybmod_group_type_name(u8 mod)
{
    if (!mod_in_range(mod))
        return "";
    const u8 group = cybmod_group_type(mod);
    if (group >= MODGRP_COUNT)
        return "";
    return gui_string(mod_group_type_strid[group]);
}

const char *fe_gtext_cybmod_level(u8 mod)
{
    if (!mod_in_range(mod))
        return "";
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s %d", level_word(mod), (int)cybmod_version(mod));
    return loctext_to_gtext(buf);
}

// Builds the whole name in a local buffer, then copies as much as both the caller's buffer and
// CYBMOD_LONG_NAME_MAX allow, so the result is cut short rather than refused. Any size above 0
// leaves buf terminated, even for a mod out of range; size 0 writes nothing at all.
int snprint_cybmod_type_long_name(char *buf, u32 size, u8 mod)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    if (!mod_in_range(mod))
        return 0;
    char full[96];
    std::snprintf(full, sizeof(full), "%s %s %d", fe_gtext_cybmod_group_type_name(mod), level_word(mod),
        (int)cybmod_version(mod));
    // One byte is held back for the terminator. A size of 8 gives a limit of 7 characters, a size
    // of 21 gives 20, and a size of 64 is still held to 20.
    u32 limit = size - 1;
    if (limit > CYBMOD_LONG_NAME_MAX)
        limit = CYBMOD_LONG_NAME_MAX;
    u32 n = 0;
    for (; n < limit && full[n] != '\0'; n++)
        buf[n] = full[n];
    buf[n] = '\0';
    return (int)n;
}

// --- The cryo chamber page.

u8 selected_mod;
// equip_name_box.Text points straight at this buffer while the page is in use, so
// update_cybmod_name_text changes the shown name in place.
char cybmod_name_text[CYBMOD_LONG_NAME_MAX + 1];
// Number of the last mod the cheat completed. It is raised before use, so from 0 the first step
// completes mod 1.
u8 cheat_research_cybmods;

ScreenTextBox cryo_agent_list_box;
ScreenBox cryo_blokey_box;
ScreenTextBox cryo_cybmod_list_box;
ScreenButton cryo_offer_cancel_button;

namespace {

// Kept in a box's Flags beside the GBxFlg bits: the parts drawn once are already in the
// background. On the mod list box it also means that the ratings lie over the list's background,
// which ratings_underlay must give back.
constexpr u16 CRYO_STATIC_DRAWN = 0x8000;
constexpr u8 CRYO_COLOUR_BACK = 56;
constexpr u8 CRYO_COLOUR_SELECTED = 87;
constexpr u8 power_colours[8] = {167, 168, 169, 170, 171, 172, 173, 174};
constexpr u8 resilience_colours[8] = {111, 65, 105, 162, 236, 253, 254, 87};
constexpr u8 CRYO_MOD_ANIM_BASE = 31;  // init_weapon_anim(mod + 31) names "mod-%02d.fli" with mod - 1

TqBool in_network_lobby_state() { return login_control.State == LOGIN_STATE_NETWORK; }
// The remainder keeps the index inside players whatever local_player_no holds.
Player *local_player() { return &players[local_player_no % PLAYERS_LIMIT]; }
TqBool mod_valid(u8 mod) { return mod >= 1 && mod <= MOD_LAST; }

TqBool agent_has_chest(s32 agent) { return cybmod_chest_level(&local_player()->AgentMods[agent]) != 0; }

// The background under the mod's ratings, kept while they are drawn into
// it: when the offer ends the list takes the box again over the background
// it had, not over the ratings' frames and captions.
constexpr s32 CRYO_RATINGS_W = 208, CRYO_RATINGS_H = 272;
// Rows are CRYO_RATINGS_W bytes apart whatever the box's own width. The size matches the 208 by
// 272 that init_cryo_screen_boxes gives the mod list box; enlarging that box means enlarging this
// too, as a larger box is neither kept nor restored.
u8 ratings_underlay[CRYO_RATINGS_W * CRYO_RATINGS_H];

// Copies the box's area row by row, from the back buffer to the store when save is true and the
// other way when it is false. Both directions clip alike, so a restore matches its save only while
// the box keeps its place and size and the screen its dimensions.
void ratings_underlay_move(const ScreenTextBox *box, TqBool save)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    if (back_buffer == nullptr || box->Width > CRYO_RATINGS_W || box->Height > CRYO_RATINGS_H)
        return;
    // Clips the columns to the screen. A box at X 500 and 208 wide on a 640 wide screen copies 140
    // bytes a row; one at X -10 starts at screen column 0, which is column 10 of the store.
    const s32 x0 = box->X < 0 ? 0 : box->X, x1 = box->X + box->Width > sw ? sw : box->X + box->Width;
    for (s32 r = 0; r < box->Height && x1 > x0; r++) {
        const s32 y = box->Y + r;
        if (y < 0 || y >= sh)
            continue;
        u8 *in_background = back_buffer + (size_t)y * (size_t)sw + (size_t)x0;
        u8 *kept = ratings_underlay + (size_t)r * CRYO_RATINGS_W + (size_t)(x0 - box->X);
        if (save)
            std::memcpy(kept, in_background, (size_t)(x1 - x0));
        else
            std::memcpy(in_background, kept, (size_t)(x1 - x0));
    }
}

// Saved when the frame's draw list is drawn, after the copies queued before
// it: a box opened in this very frame (the page entered again with a mod
// on offer) has its background in the back buffer only then.
void ratings_underlay_save() { ratings_underlay_move(&cryo_cybmod_list_box, true); }

void refresh_body_view()
{
    update_flic_mods(flic_mods);
    set_mod_draw_states_flag08();
}

// A new selection can change whether the offer may be traded as well as which body is shown, so
// both are brought up to date.
void cryo_after_select()
{
    check_buy_sell_button();
    refresh_body_view();
}

// Every agent selector call of this page passes this one table, so the panel, the all-agents
// button and the key for it share the same follow-up in cryo_after_select.
const AgentSelectorOps cryo_selector_ops = {false, cryo_after_select, input_cryo_agent_panel_shape,
    input_cryo_all_agents_button};

// Restarts the display area for the selected mod: the animation when display_box_content is 0 and
// the mod has one, otherwise its description from the start. It must run after each change of the
// mod or of display_box_content, because draw_display_box_content_mod only carries on what was
// started here.
void cryo_display_box_redraw()
{
    ScreenTextBox *box = &cryo_cybmod_list_box;
    if (display_box_content == 0 && cybmod_has_display_anim(selected_mod)) {
        // The animation has no lines to scroll, so the scroll bar left from the list or a
        // description is taken off.
        box->Flags &= (u16)~(GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
        init_weapon_anim((u8)(selected_mod + CRYO_MOD_ANIM_BASE));
        box->TextFadePos = -2;
        return;
    }
    display_box_restart_text(box, mod_valid(selected_mod) ? cybmod_description_text(selected_mod) : "");
}

} // namespace

// Mods above 12 have no animation, so their description shows whatever display_box_content says.
TqBool cybmod_has_display_anim(u8 mod) { return mod >= 1 && mod <= 12; }

void draw_display_box_content_mod(ScreenTextBox *box)
{
    // The same test as in cryo_display_box_redraw, and the two must stay alike: otherwise this
    // would step an animation that was never started for the mod.
    if (display_box_content == 0 && cybmod_has_display_anim(selected_mod)) {
        equip_display_anim_step(box);
        return;
    }
    display_box_text_window(box);
    flashy_draw_text(0, 0, box->Text, box->TextSpeed, box->TextTopLine, &box->TextFadePos, FLASHY_RUN_NONE);
}

// Takes a click inside the display area, 4 pixels in from the edges and ending at Y + 144, just
// above the ratings that begin at Y + 149. Returns true only when the click was used.
TqBool input_display_box_content_mod(ScreenTextBox *box)
{
    if (!lqDisplay.LeftPressed ||
        !mouse_down_over_box_coords(box->X + 4, box->Y + 4, box->X + box->Width - 4, box->Y + 144))
        return false;
    // Clearing the press keeps the widgets drawn later in the frame from acting on the same click.
    lqDisplay.LeftPressed = 0;
    display_box_content_state_switch();
    cryo_display_box_redraw();
    return true;
}

// Decides what the list shows, how long it is and whether an open offer may stand. The mod must be
// researched or, in the network lobby, within the login's tech level; chest mods then need nothing
// more, while the other groups need a chest already fitted. With all agents selected, one team
// member without a chest leaves only chest mods on the list.
TqBool cybmod_available_for_purchase(u8 mod)
{
    if (!mod_valid(mod))
        return false;
    if (!is_research_cymod_completed(mod) &&
        !(in_network_lobby_state() && login_control.TechLevel >= mod_tech_level[mod]))
        return false;
    // Checked before the chest rule, because selected_agent is used below as an index into
    // AgentMods.
    if (selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return false;
    if (cybmod_group_type(mod) == MODGRP_CHEST)
        return true;
    if (selected_agent < SELAGENT_ALL)
        return agent_has_chest(selected_agent);
    const s32 team = equip_team_agents();
    for (s32 a = 0; a < team; a++)
        if (!agent_has_chest(a))
            return false;
    // With no team the loop finds nobody lacking a chest, so an empty team has to be refused here.
    return team > 0;
}

TqBool cryo_offer_can_buy_or_sell() { return selected_agent >= 0 && selected_agent <= SELAGENT_ALL; }

// Costs are stored in tens: a Cost of 50 shows as 500. do_equip_offer_buy_cybmod applies the same
// factor, so the two must change together. Without a mod the text is left empty.
void update_cybmod_cost_text()
{
    equip_cost_text[0] = '\0';
    if (mod_valid(selected_mod))
        std::snprintf(equip_cost_text, sizeof(equip_cost_text), "%ld", (long)mod_defs[selected_mod].Cost * 10);
}

void update_cybmod_name_text() { snprint_cybmod_type_long_name(cybmod_name_text, sizeof(cybmod_name_text), selected_mod); }

// Brings the page in line with selected_mod and has to follow every change of it. A valid mod
// opens the offer with its name, cost and display area; 0 empties both texts and turns the box
// back into the list.
void cryo_update_for_selected_cybmod()
{
    update_cybmod_name_text();
    update_cybmod_cost_text();
    equip_name_box.Text = cybmod_name_text;
    equip_name_box.TextFadePos = -5;
    switch_equip_offer_to_buy();
    ScreenTextBox *box = &cryo_cybmod_list_box;
    if (mod_valid(selected_mod)) {
        cryo_display_box_redraw();
        return;
    }
    // Back to the list: its rows and scroll bar start again, over the
    // background the ratings were drawn into.
    if (box->Flags & CRYO_STATIC_DRAWN)
        ratings_underlay_move(box, false);
    // Dropping the drawn bit makes the next offer keep the background and draw its ratings anew.
    // The scroll bar bits return because an animation may have taken them off.
    box->Flags = (u16)((box->Flags & ~CRYO_STATIC_DRAWN) | GBxFlg_AnimRestarted | GBxFlg_TextBoxScrollBar |
        GBxFlg_TextBoxKeepScrollBar);
    box->Text = nullptr;
}

// Fits the selected mod to the traded agents one by one, charging for each fitting that succeeds.
// Returns 0 and leaves the offer open when nobody was fitted; otherwise it closes the offer and
// returns 1.
u8 do_equip_offer_buy_cybmod()
{
    const u8 mod = selected_mod;
    if (!mod_valid(mod) || selected_agent < 0 || selected_agent > SELAGENT_ALL)
        return 0;
    const s32 price = mod_defs[mod].Cost * 10;
    s32 first, last;
    equip_traded_agents(&first, &last);
    TqBool fitted = false;
    for (s32 a = first; a <= last; a++) {
        // Tested for each agent, so money can run out partway and the earlier fittings stay. With
        // 1200 credits and a price of 500, two agents are fitted, 200 credits remain and the third
        // ends the loop.
        if (ingame.Credits < price)
            break;
        // An agent the mod cannot be added to costs nothing, and the next one is still tried.
        if (!player_cryo_add_cybmod(a, mod))
            continue;
        mod_draw_update_on_change(mod);
        // The price is widened before it is negated, so the sum is handed to credits_add as a
        // signed 64-bit change. Expenditure grows by the same amount, which the debriefing needs
        // to work out the income.
        ingame.Credits = credits_add(ingame.Credits, -(s64)price);
        ingame.Expenditure = credits_add(ingame.Expenditure, price);
        fitted = true;
    }
    if (!fitted)
        return 0;
    // Sent once after the loop, so one sync covers all the agents fitted by this purchase.
    if (in_network_lobby_state() && (net_game_play_flags & NGPF_SHARED_EQUIP))
        net_schedule_player_cryo_equip_sync();
    selected_mod = 0;
    cryo_update_for_selected_cybmod();
    refresh_equip_list = 1;
    return 1;
}

u8 do_cryo_offer_cancel(u8 click)
{
    (void)click;
    // Must come before the update, which reads selected_mod to decide between the offer and the
    // list.
    selected_mod = 0;
    cryo_update_for_selected_cybmod();
    refresh_equip_list = 1;
    return 1;
}

// Swaps two roster entries across every per-agent column of cryo_agents, then writes the changed
// team slots to the player. A new per-agent column has to be swapped here as well, or it would
// stay behind with the wrong agent. Out of range arguments change nothing, and row equal to slot
// leaves the roster as it was.
void switch_local_player_agents(s32 row, s32 slot)
{
    if (row < 0 || row >= CRYO_AGENTS_MAX || slot < 0 || slot >= AGENTS_PER_PLAYER)
        return;
    CryoAgents &c = cryo_agents;
    const u32 wa = c.Weapons[row];
    c.Weapons[row] = c.Weapons[slot];
    c.Weapons[slot] = wa;
    const u16 ma = c.Mods[row];
    c.Mods[row] = c.Mods[slot];
    c.Mods[slot] = ma;
    const u8 na = c.NameIndex[row];
    c.NameIndex[row] = c.NameIndex[slot];
    c.NameIndex[slot] = na;
    // Both bits are read before either is cleared. With mask 0b0010, row 1 and slot 0, ba is 1 and
    // bb is 0; clearing both gives 0, and putting them back crosswise gives 0b0001.
    const u32 ba = (c.FemaleMask >> row) & 1u, bb = (c.FemaleMask >> slot) & 1u;
    c.FemaleMask = (c.FemaleMask & ~((1u << row) | (1u << slot))) | (bb << row) | (ba << slot);
    // FourPacks is one flat array with FOURPACK_KINDS entries in a row for each agent, so the swap
    // goes kind by kind.
    for (s32 k = 0; k < FOURPACK_KINDS; k++) {
        const u8 fa = c.FourPacks[row * FOURPACK_KINDS + k];
        c.FourPacks[row * FOURPACK_KINDS + k] = c.FourPacks[slot * FOURPACK_KINDS + k];
        c.FourPacks[slot * FOURPACK_KINDS + k] = fa;
    }
    Player *p_player = local_player();
    // Roster rows from AGENTS_PER_PLAYER on have no agent slot in Player, so only the team slot is
    // written back for them.
    if (row < AGENTS_PER_PLAYER)
        player_update_from_cryo_agent(row, p_player, row);
    player_update_from_cryo_agent(slot, p_player, slot);
}

// Sends the team by rows from the top: a click on an unmarked row marks it and all rows above, a
// click on a marked row unmarks it and all below. From 0x07 a click on row 1 leaves 0x01, and a
// click on row 3 then gives 0x0F.
void cryo_mission_toggle_click(s32 row)
{
    if (row < 0 || row >= CRYO_TEAM_ROWS)
        return;
    if (in_network_lobby_state()) {
        gui_play_sample(SMP_FE_BUTTON_REFUSED, 1);
        return;
    }
    gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 1);
    u8 &mask = local_player()->MissionAgentMask;
    if (mask & (1u << row)) {
        for (s32 j = row; j < CRYO_TEAM_ROWS; j++)
            mask &= (u8)~(1u << j);
        // At least one agent always goes: a click on row 0 of 0x0F clears all four bits, and row 0
        // is then set again.
        if ((mask & 0x0F) == 0)
            mask |= (u8)(1u << row);
    } else {
        for (s32 j = 0; j <= row; j++)
            mask |= (u8)(1u << j);
    }
}

// Puts the clicked agent into the selected team slot and the agent from that slot into the clicked
// row. It is refused with a sound in the network lobby and when no single slot is selected.
void cryo_roster_row_click(s32 row)
{
    if (row < 0 || row >= cryo_agents.NumAgents)
        return;
    // All four selected name no single team slot to swap with.
    if (in_network_lobby_state() || selected_agent < 0 || selected_agent >= SELAGENT_ALL) {
        gui_play_sample(SMP_FE_BUTTON_REFUSED, 1);
        return;
    }
    gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 1);
    switch_local_player_agents(row, selected_agent);
    // The swap changed who stands in the clicked row. A row below the team size is passed on as a
    // team slot; a row further down is not one, so SELAGENT_NONE goes instead.
    blokey_forget_last_agent((s8)(row < SELAGENT_ALL ? row : SELAGENT_NONE));
    check_buy_sell_button();
    refresh_body_view();
}

void cryo_cheat_research_cybmod()
{
    if (cheat_research_cybmods >= CRYO_CHEAT_MOD_LAST)
        return;
    cheat_research_cybmods++;
    research_cymod_complete(cheat_research_cybmods);
    refresh_equip_list = 1;
}

// Uses the same test as draw_cryo_mod_rows, so the box's line count and the rows drawn agree.
s32 cryo_count_listed_mods()
{
    s32 n = 0;
    for (u8 m = 1; m <= MOD_LAST; m++)
        if (cybmod_available_for_purchase(m))
            n++;
    return n;
}

u8 input_cryo_agent_panel_shape(ScreenShape *shape, s32 i) { return input_agent_panel_shape(shape, i, &cryo_selector_ops); }

u8 do_cryo_all_agents_set(u8 click)
{
    (void)click;
    equip_select_agent(SELAGENT_ALL, &cryo_selector_ops);
    return 1;
}

// Handles the keyboard shortcut for selecting all agents. It is ignored while a text is being
// edited, and the key is cleared so that one press acts once. Returns 3 when the key was taken and
// 1 otherwise.
u8 input_cryo_all_agents_button()
{
    if (!edit_flag && is_key_pressed(KC_5, KMod_DONTCARE)) {
        clear_key_pressed(KC_5);
        do_cryo_all_agents_set(0);
        return 3;
    }
    return 1;
}

// --- Drawing.

namespace {

// Draws the frame and title once into the background, then the visible roster rows every frame.
// Clicks are handled while the rows are drawn, since each row's place is only worked out there.
u8 show_cryo_agent_list(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    if (!(box->Flags & CRYO_STATIC_DRAWN)) {
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 4, Y + box->ScrollWindowOffset + 4, (u32)(box->Width - 20),
            (u32)(box->ScrollWindowHeight + 23), CRYO_COLOUR_BACK);
        lqFontPtr = med_font_set();
        my_set_text_window((u16)X, (u16)Y, box->Width, box->Height);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 2, gui_string(GSTR_CRYO_ROSTER_TITLE), 0);
        lqDisplay.DrawFlags = 0;
        copy_text_box_beside_scroll_column(box);
        box->Flags |= CRYO_STATIC_DRAWN;
    }
    my_set_text_window((u16)(X + 4), (u16)(Y + box->ScrollWindowOffset + 4), (u16)(box->Width - 20),
        (u16)(box->ScrollWindowHeight + 23));
    lqFontPtr = med_font_set();
    // Copied before the rows handle their clicks, so a change of the mission mask shows from the
    // next frame.
    const u8 mask = local_player()->MissionAgentMask;
    s32 y = 3;
    for (s32 row = box->TextTopLine; row < cryo_agents.NumAgents && y < box->ScrollWindowHeight; row++) {
        const s32 wy = text_window_y1;
        // The number cell lies inside the row, so it is tested first; otherwise a click meant for
        // the mission mark would swap agents. Either branch clears the press, so no later row sees
        // it.
        if (row < CRYO_TEAM_ROWS && lqDisplay.LeftPressed &&
            mouse_down_over_box_coords(X + 7, wy + y + 31 - 31, X + 31, wy + y + 53 - 31)) {
            lqDisplay.LeftPressed = 0;
            cryo_mission_toggle_click(row);
        } else if (lqDisplay.LeftPressed &&
            mouse_down_over_box_coords(text_window_x1, wy + y - 1, text_window_x2, wy + y + 23)) {
            lqDisplay.LeftPressed = 0;
            cryo_roster_row_click(row);
        }
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 7, wy + y, 24, 22, CRYO_COLOUR_BACK);
        char num[16];
        std::snprintf(num, sizeof(num), "%d", (int)row + 1);
        const TqBool going = row < CRYO_TEAM_ROWS && (mask & (1u << row));
        lqDisplay.DrawFlags = (u16)(going ? TXTDF_ONE_COLOUR : 0);
        lqDisplay.DrawColour = CRYO_COLOUR_SELECTED;
        // Centres the number in its 24 pixel cell: a number 8 pixels wide starts at 3 + 8 = 11.
        draw_text_purple_list2(3 + (24 - my_string_width(num)) / 2, y + 6, loctext_to_gtext(num), 0);
        lqDisplay.DrawFlags = (u16)(row < CRYO_TEAM_ROWS ? PDF_HOTSPOT : 0);
        const char *name = get_cryo_agent_name(row);
        draw_text_purple_list2(30, y + 6, name != nullptr ? name : "", 0);
        lqDisplay.DrawFlags = 0;
        // The same pitch is set as the box's LineHeight in init_cryo_screen_boxes; scrolling and
        // drawing agree only while both use it.
        y += CRYO_ROW_PITCH;
    }
    return 1;
}

// The offer has closed: BUY, CANCEL and the cost animate again at the next.
void offer_buttons_restart()
{
    equip_cost_box.Flags = 0x09;
    equip_offer_buy_button.Flags |= GBxFlg_RestartAnim;
    cryo_offer_cancel_button.Flags |= GBxFlg_RestartAnim;
}

// Draws the mods on offer from TextTopLine down, each with its group on the left and its level on
// the right. A clicked row becomes the selected mod at once, so it is drawn in the selected colour
// in this same frame.
void draw_cryo_mod_rows(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    draw_box_purple_list(X + 4, Y + box->ScrollWindowOffset + 4, (u32)(box->Width - 20),
        (u32)(box->ScrollWindowHeight + 23), CRYO_COLOUR_BACK);
    lqDisplay.DrawFlags = 0;
    my_set_text_window((u16)(X + 4), (u16)(Y + box->ScrollWindowOffset + 4), (u16)(box->Width - 20),
        (u16)(box->ScrollWindowHeight + 23));
    lqFontPtr = box->Font;
    const s32 lh = my_char_height('A');
    s32 y = 0, row = 0;
    // Stops at the first row that would not fit whole: with the window height of 117 set at init,
    // a row is drawn while y + lh is at most 139.
    for (u8 m = 1; m <= MOD_LAST && box->ScrollWindowHeight + 22 >= y + lh; m++) {
        if (!cybmod_available_for_purchase(m))
            continue;
        // The top line counts listed mods, as the list's length does.
        if (row++ < box->TextTopLine)
            continue;
        if (lqDisplay.LeftPressed &&
            mouse_down_over_box_coords(text_window_x1, text_window_y1 + y, text_window_x2, text_window_y1 + y + lh)) {
            lqDisplay.LeftPressed = 0;
            selected_mod = m;
            cryo_update_for_selected_cybmod();
        }
        lqDisplay.DrawFlags = (u16)((selected_mod == m ? TXTDF_ONE_COLOUR : 0) | PDF_HOTSPOT);
        lqDisplay.DrawColour = CRYO_COLOUR_SELECTED;
        draw_text_purple_list2(3, y + 1, fe_gtext_cybmod_group_type_name(m), 0);
        lqDisplay.DrawFlags = (u16)((selected_mod == m ? TXTDF_ONE_COLOUR : 0) | TXTDF_ALIGN_RIGHT);
        draw_text_purple_list2(0, y + 1, fe_gtext_cybmod_level(m), 0);
        lqDisplay.DrawFlags = 0;
        y += lh + box->LineSpacing;
    }
}

// Shows the list while no mod is selected, and otherwise the offer: display area, ratings, cost
// and the two buttons. The ratings' frames and captions go into the background once per offer;
// their levels are drawn each frame.
u8 show_cryo_cybmod_list_box(ScreenTextBox *box)
{
    const s16 X = box->X, Y = box->Y;
    // Never done: the box is drawn anew every frame, not copied into the
    // background.
    if (!mod_valid(selected_mod)) {
        draw_cryo_mod_rows(box);
        return 0;
    }
    if (!(box->Flags & CRYO_STATIC_DRAWN)) {
        // Queued ahead of the copy that ends this block, so the background is kept before the
        // ratings get into it.
        draw_flic_purple_list(ratings_underlay_save);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_box_purple_list(X + 4, Y + 149, (u32)(box->Width - 8), 48, CRYO_COLOUR_BACK);
        draw_box_purple_list(X + 4, Y + 210, 200, 13, CRYO_COLOUR_BACK);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        lqFontPtr = small_med_font_set();
        my_set_text_window((u16)(X + 8), (u16)(Y + 152), 192, 17);
        draw_text_purple_list2(0, 0, gui_string(GSTR_CRYO_POWER), 0);
        my_set_text_window((u16)(X + 8), (u16)(Y + 177), 192, 17);
        draw_text_purple_list2(0, 0, gui_string(GSTR_CRYO_RESILIENCE), 0);
        my_set_text_window((u16)(X + 8), (u16)(Y + 200), 192, 19);
        draw_text_purple_list2(0, 0, gui_string(GSTR_CRYO_PROPERTY), 0);
        lqDisplay.DrawFlags = 0;
        draw_discrete_rects_bar_bk(X + 8, Y + 152, 192, 17, 166);
        draw_discrete_rects_bar_bk(X + 8, Y + 177, 192, 17, 109);
        copy_text_box_beside_scroll_column(box);
        box->Flags |= CRYO_STATIC_DRAWN;
    }
    const ModDef &def = mod_defs[selected_mod];
    draw_discrete_rects_bar_lv(X + 8, Y + 152, 192, 17, def.PowerOutput, power_colours);
    draw_discrete_rects_bar_lv(X + 8, Y + 177, 192, 17, def.Resilience, resilience_colours);
    lqFontPtr = small_font_set();
    my_set_text_window((u16)(X + 8), (u16)(Y + 200), 192, 19);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    // The property texts follow one another from GSTR_CRYO_PROPERTY_FIRST, so an AdditProp of 2
    // picks text 647. Subtracting the character height from 19 sets the value at the bottom of the
    // window whose top holds the caption.
    draw_text_purple_list2(0, 19 - my_char_height('A'), gui_string(GSTR_CRYO_PROPERTY_FIRST + def.AdditProp), 0);
    lqDisplay.DrawFlags = 0;
    draw_hotspot_purple_list(X + box->Width / 2, Y + 104);
    draw_display_box_content_mod(box);
    input_display_box_content_mod(box);
    equip_offer_buy_button.DrawFn(&equip_offer_buy_button);
    cryo_offer_cancel_button.DrawFn(&cryo_offer_cancel_button);
    equip_cost_box.DrawFn(&equip_cost_box);
    // Asked again because buying or cancelling sets selected_mod to 0, and the input above runs
    // after the check at the top.
    if (!mod_valid(selected_mod))
        offer_buttons_restart();
    return 0;
}

} // namespace

// Creates the page's boxes, then places them by the heading and the all-agents button, which must
// already have their place and size. The positions given at creation are replaced by the layout
// below.
void init_cryo_screen_boxes()
{
    init_screen_text_box(&cryo_agent_list_box, 7, 122, 196, 303, 6, small_med_font_set(), 1);
    cryo_agent_list_box.DrawTextFn = show_cryo_agent_list;
    cryo_agent_list_box.LineHeight = CRYO_ROW_PITCH;
    // Leaves 27 pixels above the rows for the roster title; the height shrinks by as much, so the
    // lower end stays put.
    cryo_agent_list_box.ScrollWindowOffset += 27;
    cryo_agent_list_box.ScrollWindowHeight -= 27;
    cryo_agent_list_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    init_screen_box(&cryo_blokey_box, 212, 122, 203, 303, 6);
    cryo_blokey_box.SpecialDrawFn = show_cryo_blokey;
    init_screen_text_box(&cryo_cybmod_list_box, 425, 153, 208, 272, 6, small_med_font_set(), 1);
    cryo_cybmod_list_box.DrawTextFn = show_cryo_cybmod_list_box;
    cryo_cybmod_list_box.ScrollWindowHeight = 117;
    cryo_cybmod_list_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    init_screen_button(&cryo_offer_cancel_button, 628, 404, gui_string(GSTR_CANCEL), 6, med2_font_set(), 1,
        GBxFlg_AnimRestarted);
    cryo_offer_cancel_button.CallBackFn = do_cryo_offer_cancel;

    const s32 T = heading_box.Y + heading_box.Height, A = equip_all_agents_button.Height;
    // Three times the height left over, so M / 4 puts three quarters of it above the boxes. With T
    // 60, A 24 and a height of 303, 24 pixels are spare: the boxes start at 60 + 48 + 18 = 126 and
    // end 6 short of 435.
    const s32 M = 3 * (435 - T - 2 * A - cryo_blokey_box.Height);
    const s32 Wh = heading_box.Width;
    cryo_agent_list_box.X = heading_box.X;
    cryo_blokey_box.X = (s16)(heading_box.X + cryo_agent_list_box.Width +
        (Wh - cryo_agent_list_box.Width - cryo_blokey_box.Width - cryo_cybmod_list_box.Width) / 2);
    cryo_cybmod_list_box.X = (s16)(heading_box.X + Wh - cryo_cybmod_list_box.Width);
    cryo_agent_list_box.Y = (s16)(T + 2 * A + M / 4);
    cryo_blokey_box.Y = cryo_agent_list_box.Y;
    // Lines up the lower edges: at heights of 303 and 272 the mod box starts 31 pixels lower than
    // its neighbour.
    cryo_cybmod_list_box.Y = (s16)(cryo_agent_list_box.Y + cryo_blokey_box.Height - cryo_cybmod_list_box.Height);
    cryo_offer_cancel_button.X = (s16)(heading_box.X + Wh - cryo_offer_cancel_button.Width - 5);
    cryo_offer_cancel_button.Y = (s16)(cryo_cybmod_list_box.Y + cryo_cybmod_list_box.Height -
        cryo_offer_cancel_button.Height - 5);
}

void cryo_agent_list_box_set_count(u8 count) { cryo_agent_list_box.Lines = count; }

void reset_cryo_screen_player_state()
{
    selected_mod = 0;
    selected_agent = 0;
    // A count of 0 makes show_cryo_chamber_screen take the roster's count again.
    cryo_agent_list_box.Lines = 0;
}

// Assigns the flags instead of adding to them, which also drops CRYO_STATIC_DRAWN, so the frames
// and titles are drawn into the background again.
void reset_cryo_screen_boxes_flags()
{
    cryo_agent_list_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    cryo_cybmod_list_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    cryo_blokey_box.Flags = GBxFlg_RestartAnim;
}

void set_flag01_cryo_screen_boxes() { cryo_offer_cancel_button.Flags |= GBxFlg_RestartAnim; }

void skip_flashy_draw_cryo_chamber_screen_boxes()
{
    skip_flashy_draw_heading_screen_boxes();
    cryo_agent_list_box.Flags |= GBxFlg_SkipAnim;
    cryo_cybmod_list_box.Flags |= GBxFlg_SkipAnim;
    cryo_blokey_box.Flags |= GBxFlg_SkipAnim;
    equip_name_box.Flags |= GBxFlg_SkipAnim;
    equip_offer_buy_button.Flags |= GBxFlg_SkipAnim;
    equip_cost_box.Flags |= GBxFlg_SkipAnim;
    cryo_offer_cancel_button.Flags |= GBxFlg_SkipAnim;
    equip_all_agents_button.Flags |= GBxFlg_SkipAnim;
    // Assigned, not added: this also drops GBxFlg_RestartAnim, which would make
    // show_cryo_chamber_screen set the two draw states back to 0.
    for (ScreenShape &s : equip_agent_select_shapes)
        s.Flags = GBxFlg_SkipAnim;
    equip_agents_panel_draw_state = 1;
    equip_agent_name_draw_state = 1;
}

// Turns the shared equipment widgets over to this page. init_cryo_screen_boxes must have run, as
// the cost box is placed 5 pixels above the cancel button and 5 in from the sides of the mod list
// box.
void switch_shared_equip_screen_buttons_to_cybmod()
{
    set_heading_box_text(gui_string(GSTR_CRYO_HEADING));
    equip_cost_box.X = (s16)(cryo_cybmod_list_box.X + 5);
    equip_cost_box.Width = (u16)(cryo_cybmod_list_box.Width - 10);
    equip_cost_box.Y = (s16)(cryo_offer_cancel_button.Y - equip_cost_box.Height - 5);
    equip_all_agents_button.CallBackFn = do_cryo_all_agents_set;
    refresh_equip_list = 1;
    equip_selection_follow_roster();
    cryo_update_for_selected_cybmod();
}

// Runs one frame: skip and cheat keys first, then a check that the offer still holds, then the
// list's count, then the drawing. The checks come first so that the boxes are drawn from a valid
// selection and a fresh count.
u8 show_cryo_chamber_screen()
{
    if (cryo_agent_list_box.DrawFn == nullptr)
        return 0;
    if (equip_agent_select_shapes[0].Flags & GBxFlg_RestartAnim) {
        equip_agents_panel_draw_state = 0;
        equip_agent_name_draw_state = 0;
    }
    if (cryo_agent_list_box.Lines == 0)
        cryo_agent_list_box.Lines = cryo_agents.NumAgents;
    if (page_skip_key_pressed() || (game_projector_speed && is_heading_flag01()))
        skip_flashy_draw_cryo_chamber_screen_boxes();
    if ((ingame.UserFlags & UsrF_Cheats) && !edit_flag && is_key_pressed(KC_0, KMod_DONTCARE)) {
        clear_key_pressed(KC_0);
        cryo_cheat_research_cybmod();
    }
    // An offer stands while the selection may be fitted its mod, as the
    // list shows: another agent chosen without a chest, a roster swap or a
    // lower tech level closes it.
    if (mod_valid(selected_mod) && !cybmod_available_for_purchase(selected_mod)) {
        do_cryo_offer_cancel(0);
        offer_buttons_restart();
    }
    // The list is counted again whenever what it lists changes, not only
    // when asked to: another agent chosen, a roster swap or a copy of the
    // team's mods from the host change who has a chest for the mods that
    // need one, and a network game's tech level may change while the page
    // shows. A list counted for other mods cannot scroll to its end.
    if (!mod_valid(selected_mod) &&
        (refresh_equip_list || cryo_cybmod_list_box.Lines != (u16)cryo_count_listed_mods())) {
        cryo_cybmod_list_box.Lines = (u16)cryo_count_listed_mods();
        cryo_cybmod_list_box.Flags |= GBxFlg_AnimRestarted;
        refresh_equip_list = 0;
    }
    if (draw_heading_box() == 0)
        return 0;
    if (show_agent_selector(&cryo_selector_ops) == 0)
        return 0;
    // From here each widget is drawn only once the one before it has returned nonzero, so the page
    // builds up in this order.
    u8 done = equip_all_agents_button.DrawFn(&equip_all_agents_button);
    if (done)
        done = cryo_agent_list_box.DrawFn(&cryo_agent_list_box);
    if (done)
        done = cryo_blokey_box.DrawFn(&cryo_blokey_box);
    if (done)
        done = cryo_cybmod_list_box.DrawFn(&cryo_cybmod_list_box);
    if (done)
        done = equip_name_box.DrawFn(&equip_name_box);
    return done;
}
