// Panel input: clicks on the HUD panels and the per-turn panel states of the
// mouse user. Every effect on the world is an order in the local player's
// packet.
#include "hud_input.h"
#include "camera_height.h"

#include "control.h"
#include "control_calls.h"
#include "game.h"
#include "guiboxes.h"
#include "hud.h"
#include "ingame_input.h"
#include "level.h"
#include "engincam.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "map.h"
#include "mouse.h"
#include "people.h"
#include "sndslots.h"
#include "sound.h"
#include "thing.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"

// Maps mouse presses on the HUD and the scanner to immediate orders or to gestures that last
// several turns. check_panel_button takes a fresh press, tries the scanner and then the panels
// under the pointer, and hands the press to check_panel_input, which sends an order at once or
// starts a gesture by writing PanelMode. process_panel_state carries that gesture on from the held
// buttons until a release, a drop, the loss of the agent or a hidden HUD ends it. PanelMode holds
// both the kind of gesture and the agent slot, so the two halves must agree on its ranges.
static u8 local_plyr() { return local_player_no % PLAYERS_LIMIT; }
static u8 mouse_user_no() { return mouser % LOCAL_USERS_MAX_COUNT; }

static const Panel *panel_of(s16 panel)
{
    if (game_panel == nullptr || panel < 0 || panel >= PANELS_MAX)
        return nullptr;
    return &game_panel[panel];
}

// The agent of a panel's slot when it is a person, else null.
static Thing *panel_agent(const Panel *p_panel)
{
    if (p_panel->ID >= AGENTS_PER_PLAYER)
        return nullptr;
    // A slot holds a thing number, and 0 or less is taken as no agent. The range and type tests
    // come before the pointer is handed out, since callers read person fields through it.
    const s32 idx = (s32)players[local_plyr()].Agents[p_panel->ID];
    if (idx <= 0 || idx >= THINGS_LIMIT || things[idx].Type != TT_PERSON)
        return nullptr;
    return &things[idx];
}

static Thing *slot_agent(s32 slot)
{
    if (slot < 0 || slot >= AGENTS_PER_PLAYER)
        return nullptr;
    return player_agent_person(local_plyr(), slot);
}

// Sprite sizes along a line: the first, and the second and third where the
// flag says the pieces stand in line (0 adds nothing, negative ends the sum).
static s32 panel_sprites_length(const Panel *p_panel, TqBool in_line, s32 (*size)(s32))
{
    s32 len = size(p_panel->Spr[0]);
    if (!in_line)
        return len;
    for (s32 i = 1; i < 3; i++) {
        if (p_panel->Spr[i] < 0)
            break;
        if (p_panel->Spr[i] != 0)
            len += size(p_panel->Spr[i]);
    }
    return len;
}

void panel_get_size(s16 panel, s32 *p_width, s32 *p_height)
{
    const Panel *p_panel = panel_of(panel);
    *p_width = 0;
    *p_height = 0;
    if (p_panel == nullptr)
        return;
    // One nonzero side is enough to take both from the layout, so a panel with Width 0 and Height
    // 12 reports 0 by 12 and its sprites are not consulted.
    if (p_panel->Width != 0 || p_panel->Height != 0) {
        *p_width = p_panel->Width;
        *p_height = p_panel->Height;
        return;
    }
    if (p_panel->Spr[0] < 0)
        return;
    *p_width = panel_sprites_length(p_panel, (p_panel->Flags & PanF_SPRITES_IN_LINE_HORIZ) != 0, hud_sprite_width);
    *p_height = panel_sprites_length(p_panel, (p_panel->Flags & PanF_SPRITES_IN_LINE_VERTC) != 0, hud_sprite_height);
}

TqBool panel_active_based_on_target(s16 panel)
{
    const Panel *p_panel = panel_of(panel);
    if (p_panel == nullptr)
        return false;
    if (p_panel->Type == PanT_WeaponEnergy || p_panel->Type == PanT_Grouping)
        return true;
    if (p_panel->ID >= playable_agents)
        return true;
    const Thing *p_agent = panel_agent(p_panel);
    return p_agent != nullptr && !(p_agent->Flag & PF_DESTROYED);
}

TqBool mouse_move_over_panel(s16 panel)
{
    const Panel *p_panel = panel_of(panel);
    if (p_panel == nullptr || !(p_panel->Flags & PanF_ENABLED) || p_panel->ID >= playable_agents)
        return false;
    s32 w, h;
    panel_get_size(panel, &w, &h);
    return mouse_move_over_box_coords(p_panel->X, p_panel->Y, p_panel->X + w, p_panel->Y + h);
}

TqBool panel_mouse_move_mood_value(s16 panel, s16 *p_mood)
{
    const Panel *p_panel = panel_of(panel);
    if (p_panel == nullptr)
        return false;
    // A layout may leave Width 0 and let the sprites size the bar.
    s32 w, h;
    panel_get_size(panel, &w, &h);
    // Stops the division below on a bar that measures no width, and leaves p_mood unwritten.
    if (w <= 0)
        return false;
    const s32 p = (s16)mouse_move_position_horizonal_over_bar_coords(p_panel->X);
    // Maps 0..w onto -88..88: with w 88, offset 0 gives -88, 44 gives 176 * 44 / 88 - 88 = 0, and
    // 88 gives 88. Multiplying before dividing keeps the steps fine; an offset past either end of
    // the bar is held at the limits below.
    s32 mood = 2 * PANEL_MOOD_MAX * p / w - PANEL_MOOD_MAX;
    if (mood < -PANEL_MOOD_MAX)
        mood = -PANEL_MOOD_MAX;
    if (mood > PANEL_MOOD_MAX)
        mood = PANEL_MOOD_MAX;
    *p_mood = (s16)mood;
    return true;
}

TqBool mouse_over_infrared_slant_box(s16 panel)
{
    const Panel *p_panel = panel_of(panel);
    if (p_panel == nullptr || game_panel_shifts == nullptr)
        return false;
    // Shift numbers start at 1, hence the index one lower. With the panel and the shift both at 0,
    // a press at (5, 10) is inside, as 10 > 0 and 5 < 10, while (12, 10) is right of the slope.
    // The test has no left or lower limit, so callers must already know that the pointer is on the
    // panel.
    const PanelShiftPair &b = game_panel_shifts->Sh[PaSh_GroupPaneToThermalBox - 1];
    const s32 x = lqDisplay.MousePressX, y = lqDisplay.MousePressY;
    // The box is the group box's lower left corner, under the lamp: below
    // its top row and left of a 45-degree edge rising to the right.
    return y > p_panel->Y + b.y && x - b.x - p_panel->X < y - b.y - p_panel->Y;
}

// A chat line being typed keeps the panel state until Enter sends it: a
// click on a gesture's panel (a mood bar, a weapon button) then starts no
// gesture.
static TqBool typing_chat_line(const Player *p_player, u8 user) { return p_player->PanelMode[user] == PaSt_CHAT; }

// The flag records that the sample may be running, and process_panel_state uses it to stop the
// sound once no mood gesture is left. Starting is skipped while a copy plays, so repeated clicks
// do not stack copies.
static void mood_sample_start()
{
    if (!user_input_calls.sample_playing(0, SMP_MOOD_DRAG, nullptr))
        control_calls.play_sample(0, SMP_MOOD_DRAG, 127, 64, 100, -1, 2);
    ingame.Flags |= GamF_PanelAgentControl;
}

// Returns true when the click is settled, which ends the search in check_panel_button; false lets
// it try panels further down. A mood click returns whether an order was sent, so a drag can begin
// on a false result.
static TqBool panel_left_click(s16 panel, const Panel *p_panel, Thing *p_agent)
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    Packet *p_pckt = &packets[plyr];
    const u16 controlled = (u16)p_player->ControlledThing[user];
    switch (p_panel->Type) {
    case PanT_AgentBadge:
    case PanT_AgentHealth:
    case PanT_AgentEnergy:
        if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED) || (p_agent->Flag2 & PF2_KNOCKED_OUT))
            return false;
        if (p_player->DoubleMode != 0) {
            // With DoubleMode on, a badge click sends no order: it stores the slot plus 1, and the
            // WeaponEnergy case later compares that with the user number plus 1.
            byte_153198 = (u8)(p_panel->ID + 1);
            return true;
        }
        my_build_packet(p_pckt, PAct_SELECT_AGENT, (u16)p_player->ControlledThing[0], p_agent->SelfIndex, 0, 0);
        user_input_control_flags_raise(plyr, 0, UInpCtr_LEFT_LATCH);
        return true;
    case PanT_AgentMood: {
        if (p_agent == nullptr || p_agent->State == DEAD)
            return false;
        user_input_control_flags_raise(plyr, user, UInpCtr_LEFT_LATCH);
        TqBool sent = false;
        s16 mood;
        // The value is compared after limit_mood, since a pointer beyond what this agent can take
        // would otherwise send an order that changes nothing. The order itself carries the
        // unlimited value.
        if (panel_active_based_on_target(panel) && panel_mouse_move_mood_value(panel, &mood)
            && limit_mood(p_agent, mood) != p_agent->U.UPerson.Mood) {
            my_build_packet(p_pckt, PAct_AGENT_SET_MOOD, p_agent->SelfIndex, mood, 0, 0);
            sent = true;
        }
        if (typing_chat_line(p_player, user))
            return sent;
        // Adding the slot packs gesture and agent into one number: slot 2 gives 9 + 2 = 11, and
        // panel_state_mood subtracts 9 to get the slot back.
        p_player->PanelMode[user] = (u8)(PaSt_MOOD_DRAG + p_panel->ID);
        mood_sample_start();
        return sent;
    }
    case PanT_AgentWeapon:
        if (p_agent == nullptr || !person_can_accept_control(p_agent->SelfIndex))
            return false;
        user_input_control_flags_raise(plyr, user, UInpCtr_LEFT_LATCH);
        if (!typing_chat_line(p_player, user))
            p_player->PanelMode[user] = (u8)(PaSt_WEAPON_SELECT + p_panel->ID);
        return true;
    case PanT_AgentMedi:
        if (p_agent == nullptr || !person_can_use_medikit(p_agent->SelfIndex))
            return false;
        my_build_packet(p_pckt, PAct_AGENT_USE_MEDIKIT, p_agent->SelfIndex, 0, 0, 0);
        return true;
    case PanT_WeaponEnergy:
        if (p_player->DoubleMode != 0 && byte_153198 != user + 1)
            return false;
        if (!person_can_toggle_supershield((s16)controlled))
            return false;
        my_build_packet(p_pckt, PAct_SHIELD_TOGGLE, controlled, 0, 0, 0);
        user_input_control_flags_raise(plyr, user, UInpCtr_LEFT_LATCH);
        return true;
    case PanT_Grouping:
        // The slanted corner toggles thermal, the rest of the panel raises protection. A corner
        // click is used up even when thermal cannot be toggled, so it does not turn into a
        // protection order.
        if (!mouse_over_infrared_slant_box(panel)) {
            user_input_control_flags_raise(plyr, user, UInpCtr_LEFT_LATCH);
            if (panel_active_based_on_target(panel))
                my_build_packet(p_pckt, PAct_PROTECT_INC, controlled, 0, 0, 0);
            return true;
        }
        if (player_can_toggle_thermal(plyr))
            my_build_packet(p_pckt, PAct_THERMAL_TOGGLE, controlled, 0, 0, 0);
        return true;
    default:
        return false;
    }
}

// Mirrors the mood and weapon cases of panel_left_click for the group: they start the group ranges
// of PanelMode, 5 to 8 for weapons and 13 to 16 for moods. The mood bar of slot 2 gives 13 + 2 =
// 15.
static TqBool panel_right_click(s16 panel, const Panel *p_panel, Thing *p_agent)
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    Packet *p_pckt = &packets[plyr];
    switch (p_panel->Type) {
    case PanT_AgentMood: {
        if (p_agent == nullptr || p_agent->State == DEAD)
            return false;
        user_input_control_flags_raise(plyr, user, UInpCtr_RIGHT_LATCH);
        TqBool sent = false;
        s16 mood;
        if (panel_active_based_on_target(panel) && panel_mouse_move_mood_value(panel, &mood)) {
            my_build_packet(p_pckt, PAct_GROUP_SET_MOOD, p_agent->SelfIndex, mood, 0, 0);
            sent = true;
        }
        if (typing_chat_line(p_player, user))
            return sent;
        p_player->PanelMode[user] = (u8)(PaSt_MOOD_GROUP_DRAG + p_panel->ID);
        mood_sample_start();
        return sent;
    }
    case PanT_AgentWeapon:
        if (p_agent == nullptr || !person_can_accept_control(p_agent->SelfIndex))
            return false;
        user_input_control_flags_raise(plyr, user, UInpCtr_RIGHT_LATCH);
        if (!typing_chat_line(p_player, user))
            p_player->PanelMode[user] = (u8)(PaSt_WEAPON_GROUP + p_panel->ID);
        return true;
    case PanT_Grouping:
        user_input_control_flags_raise(plyr, user, UInpCtr_RIGHT_LATCH);
        if (panel_active_based_on_target(panel))
            my_build_packet(p_pckt, PAct_PROTECT_TOGGLE, (u16)p_player->ControlledThing[user], 0, 0, 0);
        return true;
    default:
        return false;
    }
}

// The right button held over an agent's badge: the camera follows the agent,
// which becomes the controlled one.
static TqBool panel_badge_held(const Panel *p_panel, Thing *p_agent)
{
    const u8 plyr = local_plyr();
    Player *p_player = &players[plyr];
    if (p_panel->Type != PanT_AgentBadge || p_player->DoubleMode != 0 || !lqDisplay.RightHeld)
        return false;
    if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED))
        return false;
    // Read as signed, so a number above 32767 turns negative and fails the range test before
    // things is indexed.
    const s32 controlled = (s32)(s16)p_player->ControlledThing[mouse_user_no()];
    if (controlled > 0 && controlled < THINGS_LIMIT && (things[controlled].Flag & 0x400))
        return false;
    game_set_cam_track_thing_xz(p_agent->SelfIndex);
    set_camera_alt(fine_to_alt(thing_fine_y(p_agent)));
    my_build_packet(&packets[plyr], PAct_SELECT_AGENT, (u16)controlled, p_agent->SelfIndex, 0, 0);
    // When the agent is already the controlled one, the view centre is also set at once. The shift
    // by 8 drops the fraction of the coordinate, so 0x1280 becomes 0x12.
    if (controlled == p_agent->SelfIndex) {
        engn_xc = p_agent->X >> 8;
        engn_zc = p_agent->Z >> 8;
    }
    return true;
}

TqBool check_panel_input(s16 panel)
{
    const Panel *p_panel = panel_of(panel);
    if (p_panel == nullptr)
        return false;
    Thing *p_agent = panel_agent(p_panel);
    if (lqDisplay.LeftPressed) {
        // The press is cleared before the handler runs, so a refused click is spent too and cannot
        // be taken again by a lower panel.
        lqDisplay.LeftPressed = 0;
        if (panel_left_click(panel, p_panel, p_agent))
            return true;
    }
    if (lqDisplay.RightPressed) {
        lqDisplay.RightPressed = 0;
        if (panel_right_click(panel, p_panel, p_agent))
            return true;
    }
    // A right press on a badge is refused by panel_right_click and arrives here in the same call,
    // as RightHeld is a separate flag from the press just cleared.
    return panel_badge_held(p_panel, p_agent);
}

// The scanner's double-click rule (a stamp of 0 is no earlier click): a click
// less than INPUT_DOUBLE_CLICK_TURNS after the last one is the fast form and
// forgets the last one.
static TqBool scanner_second_click(UserInput *p_usrinp)
{
    const u16 t = (u16)(gameturn & INPUT_TURN_MASK);
    // Subtracting under the mask keeps the distance right when the turn counter wraps. Clearing
    // the stamp on a fast click means that a third quick click counts as a first one again.
    if (p_usrinp->Turn != 0 && (u32)((t - p_usrinp->Turn) & INPUT_TURN_MASK) < INPUT_DOUBLE_CLICK_TURNS) {
        p_usrinp->Turn = 0;
        return true;
    }
    p_usrinp->Turn = t;
    return false;
}

TqBool check_scanner_input()
{
    s32 x, z;
    if (!SCANNER_find_position(lqDisplay.MousePressX, lqDisplay.MousePressY, &x, &z))
        return false;
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    Packet *p_pckt = &packets[plyr];
    UserInput *p_usrinp = &p_player->UserInputs[user];
    const u16 controlled = (u16)p_player->ControlledThing[user];
    const s16 height = (s16)(((game_my_big_map != nullptr) ? fine_to_alt(alt_at_point((s16)x, (s16)z)).raw() : 0) + 20);
    if (lqDisplay.LeftPressed) {
        lqDisplay.LeftPressed = 0;
        user_input_control_flags_raise(plyr, user, UInpCtr_LEFT_LATCH);
        // In single mode, a click made while another control mode is active only switches the user
        // to the mouse. It gives no walking order and leaves the double-click stamp alone.
        if (p_player->DoubleMode == 0 && user_input_control_mode_get(plyr, user) != UInpCtr_MOUSE) {
            do_change_mouse(POINTER_CONTROL_SWITCH);
            my_build_packet(p_pckt, PAct_CONTROL_MODE, UInpCtr_MOUSE, 0, 0, 0);
            return true;
        }
        const u16 code = scanner_second_click(p_usrinp) ? PAct_AGENT_GOTO_GND_PT_ABS_FF : PAct_AGENT_GOTO_GND_PT_ABS;
        if (person_can_accept_control((s16)controlled))
            my_build_packet(p_pckt, code, controlled, (s16)x, height, (s16)z);
        return true;
    }
    if (lqDisplay.RightPressed) {
        lqDisplay.RightPressed = 0;
        user_input_control_flags_raise(plyr, user, UInpCtr_RIGHT_LATCH);
        if (p_player->DoubleMode != 0)
            return true;
        const Thing *p_thing = thing_in_pool(controlled);
        const u8 weapon = (p_thing != nullptr) ? p_thing->U.UPerson.CurrentWeapon : 0;
        const TqBool face = p_player->TargetKind == PTK_FACE;
        const TqBool second = scanner_second_click(p_usrinp);
        u16 code;
        // Weapons that are planted or spread have a fast form for the second click; the others
        // send the same order for both, though the stamp is still updated.
        if (weapon_is_for_planting(weapon))
            code = face ? (second ? PAct_PLANT_MINE_AT_FACE_PT_FF : PAct_PLANT_MINE_AT_FACE_PT)
                        : (second ? PAct_PLANT_MINE_AT_GND_PT_FF : PAct_PLANT_MINE_AT_GND_PT);
        else if (weapon_is_for_spreading_on_ground(weapon))
            code = face ? (second ? PAct_SHOOT_AT_FACE_POINT_FF : PAct_SHOOT_AT_FACE_POINT)
                        : (second ? PAct_SHOOT_AT_GND_POINT_FF : PAct_SHOOT_AT_GND_POINT);
        else
            code = face ? PAct_SHOOT_AT_FACE_POINT : PAct_SHOOT_AT_GND_POINT;
        // For a face target the height argument carries the value of PointedThing instead of a
        // height.
        if (person_can_accept_control((s16)controlled))
            my_build_packet(p_pckt, code, controlled, (s16)x, face ? p_player->PointedThing : height, (s16)z);
        return true;
    }
    return false;
}

TqBool check_panel_button()
{
    const u8 plyr = local_plyr();
    // Both buttons together are tested first, before visibility and panels, so the order works
    // with a hidden HUD and neither press is left to act as a single click.
    if (lqDisplay.LeftPressed && lqDisplay.RightPressed) {
        lqDisplay.LeftPressed = 0;
        lqDisplay.RightPressed = 0;
        my_build_packet(&packets[plyr], PAct_PEEPS_SCATTER, (u16)players[plyr].ControlledThing[mouse_user_no()],
            (s16)mouse_map_x, 0, (s16)mouse_map_z);
        return true;
    }
    // A hidden HUD takes no click: the click is the view's.
    if (!panel_any_visible())
        return false;
    if (mouse_move_over_scanner() && check_scanner_input())
        return true;
    // Runs from the highest number down, so where panels overlap the later one in the layout gets
    // the first try.
    for (s16 panel = PANELS_MAX - 1; panel >= 0; panel--) {
        if (!panel_exists(panel) || !mouse_move_over_panel(panel))
            continue;
        // A panel of no type (a rail, a filler) only decorates: the click
        // under it is the view's.
        if (panel_of(panel)->Type == PanT_Default)
            continue;
        if (check_panel_input(panel))
            return true;
    }
    return false;
}

// States 1 to 8: a weapon chosen from an agent's list, for the agent (left
// button) or the group (right button); the other button drops it.
static TqBool panel_state_weapon(u8 state)
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    Packet *p_pckt = &packets[plyr];
    // The state splits into button and slot: 3 is the left gesture on slot 2, 6 the group gesture
    // on slot 1.
    const TqBool group = state >= PaSt_WEAPON_GROUP;
    const s32 slot = state - (group ? PaSt_WEAPON_GROUP : PaSt_WEAPON_SELECT);
    Thing *p_agent = slot_agent(slot);
    // Only a weapon of the agent whose button began the gesture: in a
    // "panel" style the list under the mouse is the controlled agent's.
    const u8 weapon = (agent_with_mouse_over_weapon == slot) ? p_player->PanelWeapon[user] : 0;
    u8 &drop_press = group ? lqDisplay.LeftPressed : lqDisplay.RightPressed;
    const u8 held = group ? lqDisplay.RightHeld : lqDisplay.LeftHeld;
    const u8 other_held = group ? lqDisplay.LeftHeld : lqDisplay.RightHeld;
    const u16 drop_latch = group ? UInpCtr_LEFT_LATCH : UInpCtr_RIGHT_LATCH;
    // Dereferences p_agent, so it may be called only after a null test, as both calls below do.
    // The latch it raises is that of the other button, the one that did the dropping.
    auto drop = [&]() {
        my_build_packet(p_pckt, PAct_DROP_HELD_WEAPON_SECR, p_agent->SelfIndex, weapon, 0, 0);
        user_input_control_flags_raise(plyr, user, drop_latch);
        p_player->PanelMode[user] = PaSt_NONE;
        return true;
    };
    if (drop_press && weapon != 0 && p_agent != nullptr) {
        drop_press = 0;
        return drop();
    }
    if (held)
        return false;
    // The left button is up but the right one is held over a weapon: this counts as a drop, even
    // though its press flag may already be gone.
    if (!group && other_held && weapon != 0 && p_agent != nullptr)
        return drop();
    p_player->PanelMode[user] = PaSt_NONE;
    if (weapon == 0 || p_agent == nullptr)
        return false;
    my_build_packet(p_pckt, group ? PAct_SELECT_GRP_SPEC_WEAPON : PAct_SELECT_SPECIFIC_WEAPON, p_agent->SelfIndex,
        weapon, 0, 0);
    lqDisplay.LeftPressed = 0;
    lqDisplay.RightPressed = 0;
    user_input_control_flags_clear(plyr, user, UInpCtr_LEFT_LATCH | UInpCtr_RIGHT_LATCH);
    return true;
}

// States 9 to 16: a mood bar dragged for the agent (left) or the group (right).
static TqBool panel_state_mood(u8 state)
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    const TqBool group = state >= PaSt_MOOD_GROUP_DRAG;
    const s32 slot = state - (group ? PaSt_MOOD_GROUP_DRAG : PaSt_MOOD_DRAG);
    const u8 held = group ? lqDisplay.RightHeld : lqDisplay.LeftHeld;
    if (!held) {
        if (group)
            user_input_control_flags_clear(plyr, user, UInpCtr_LEFT_LATCH | UInpCtr_RIGHT_LATCH);
        p_player->PanelMode[user] = PaSt_NONE;
        return false;
    }
    Thing *p_agent = slot_agent(slot);
    // An agent that died has no bar to drag: the drag ends.
    if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED)) {
        p_player->PanelMode[user] = PaSt_NONE;
        return false;
    }
    // A controlled person that cannot accept orders pauses the drag. The state stays, so the drag
    // resumes by itself while the button is held.
    if (!person_can_accept_control((s16)p_player->ControlledThing[user]))
        return false;
    s16 mood;
    // The bars are consecutive panels from 4, so slot 2 reads panel 6. The value follows the
    // pointer even after it has left the bar, and is then held at the bar's end.
    if (!panel_mouse_move_mood_value((s16)(PANEL_FIRST_MOOD_BAR + slot), &mood))
        return false;
    // A still pointer over an agent's bar sends nothing. The group order repeats, as one agent's
    // mood does not speak for the rest.
    if (!group && limit_mood(p_agent, mood) == p_agent->U.UPerson.Mood)
        return false;
    my_build_packet(&packets[plyr], group ? PAct_GROUP_SET_MOOD : PAct_AGENT_SET_MOOD, p_agent->SelfIndex, mood, 0, 0);
    return true;
}

void reset_panel_states()
{
    for (Player &p : players) {
        for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
            p.PanelMode[user] = PaSt_NONE;
            p.PanelWeapon[user] = 0;
        }
    }
    // 255 matches no agent slot, so panel_state_weapon reads weapon 0 whatever PanelWeapon holds.
    agent_with_mouse_over_weapon = 255;
}

TqBool process_panel_state()
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    // Hiding the HUD ends a gesture on its panels; a chat line goes on.
    if (p_player->PanelMode[user] != PaSt_NONE && p_player->PanelMode[user] < PaSt_CHAT && !panel_any_visible())
        p_player->PanelMode[user] = PaSt_NONE;
    // Read after the hidden HUD test, so a drag ended there also stops its sample in this same
    // call.
    const u8 state = p_player->PanelMode[user];
    const TqBool mood_state = state >= PaSt_MOOD_DRAG && state < PaSt_CHAT;
    if ((ingame.Flags & GamF_PanelAgentControl) && !mood_state) {
        // Every playing copy; a stop that fails cannot hold the turn.
        for (s32 n = 0; n < PANEL_MOOD_SAMPLE_STOPS && user_input_calls.sample_playing(0, SMP_MOOD_DRAG, nullptr); n++)
            stop_sample_using_heap(0, SMP_MOOD_DRAG);
        ingame.Flags &= ~GamF_PanelAgentControl;
    }
    if (state >= PaSt_WEAPON_SELECT && state < PaSt_MOOD_DRAG)
        return panel_state_weapon(state);
    if (mood_state)
        return panel_state_mood(state);
    if (state == PaSt_CHAT) {
        // One key is taken per call, so quick typing goes out over several calls. The low byte is
        // the key, and CHATK_SHIFT marks the Shift state as read at this moment.
        const u32 key = next_buffered_key();
        if (key == 0)
            return false;
        const u16 data = (u16)((key & 0xFF) | ((lqShift & KMod_SHIFT) ? CHATK_SHIFT : 0));
        my_build_packet(&packets[plyr], PAct_CHAT_MESSAGE_KEY, data, 0, 0, 0);
        return true;
    }
    return false;
}
