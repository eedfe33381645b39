// The mission's user interface: the per-turn reading of the view, display,
// option, music, agent and weapon keys, the mouse orders on the map, the
// cheat keys, the critical action prompt and the chat line's keys. Every
// order goes into the local player's packet through a packet builder.
#include "ingame_input.h"
#include "camera_height.h"

#include "control.h"
#include "display.h"
#include "enginface.h"
#include "engincam.h"
#include "game.h"
#include "game_options.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "hud.h"
#include "hud_message.h"
#include "hud_input.h"
#include "level.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpng.h"
#include "lqscreen.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "map.h"
#include "menus.h"
#include "mission.h"
#include "movies.h"
#include "mydraw.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "qvaudio.h"
#include "sound.h"
#include "thing.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"
#include "fepause.h"
#include "mission_end.h"

// Turn of the last press of each agent key, by local user and then agent slot. `agent_keys_input`
// compares it with the present turn to tell a double press, which centres the camera, from a
// single one.
u16 last_sel_agent_turn[4][4] = {
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};
// The same for the six weapon keys, by local user and key. `weapon_select_input` turns a quick
// second press into a weapon order for the group.
u16 last_sel_weapon_turn[4][6] = {
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

// No real stamp can have this value: `turn_stamp` masks the turn to 15 bits, so its results end at
// 0x7FFF.
static constexpr u16 STAMP_NONE = 0xFFFF;

// Forgets all earlier key presses. A stamp left from a previous run of turns could by chance lie
// just behind the present turn, and the first press of a key would then count as the second of a
// pair.
void ingame_input_reset_stamps()
{
    for (auto &row : last_sel_agent_turn)
        for (u16 &s : row)
            s = STAMP_NONE;
    for (auto &row : last_sel_weapon_turn)
        for (u16 &s : row)
            s = STAMP_NONE;
}

// The remainder keeps the index within `players`, whatever the global holds.
static u8 local_plyr() { return local_player_no % PLAYERS_LIMIT; }
static u8 mouse_user_no() { return mouser % LOCAL_USERS_MAX_COUNT; }
static u16 turn_stamp() { return (u16)(gameturn & INPUT_TURN_MASK); }
// Turns since a stamp, in 15 bits; a missing stamp is far away.
static u32 turns_since(u16 stamp)
{
    // The largest distance there is, so that a first press falls outside the double press windows.
    if (stamp == STAMP_NONE)
        return INPUT_TURN_MASK;
    // Masking after the subtraction carries the distance over the wrap of the counter. With a
    // stamp of 0x7FFE and a present turn of 0x0003 the result is 5, not a large or negative
    // number.
    return (u32)((turn_stamp() - stamp) & INPUT_TURN_MASK);
}

// A ground point's height as the orders carry it, in altitude units.
static s16 ground_point_y(s32 x, s32 z)
{
    // The point is lifted by this amount above the ground. It is already in altitude units, so the
    // fine height read from the map is converted before the two are added. With no map loaded the
    // raise alone is the height.
    const AltHeight raise(INPUT_GROUND_POINT_RAISE);
    if (game_my_big_map == nullptr)
        return (s16)raise.raw();
    return (s16)(fine_to_alt(alt_at_point((s16)x, (s16)z)) + raise).raw();
}

static TqBool map_point_in_range(s32 x, s32 z)
{
    // Both ends are inside the range. Callers test the full 32-bit coordinates before casting them
    // to the packet's 16 bits, since a point far outside could look valid after the cast.
    return x >= INPUT_MAP_COORD_MIN && x <= MAP_COORD_MAX && z >= INPUT_MAP_COORD_MIN && z <= MAP_COORD_MAX;
}

// Mouse orders -----------------------------------------------------------------------

static s32 mouse_left_click(Player *p_player, u16 agent, TqBool second)
{
    Packet *p_pckt = &packets[local_plyr()];
    // The press is used up before the target is looked at, so a click that leads to no order is
    // spent too and does not come back next turn.
    lqDisplay.LeftPressed = 0;
    const s16 target = p_player->Target;
    if (target != 0) {
        // What the pointer lies on picks the order, and `second` picks its `_FF` or fast form.
        // Following a person has one form, so there a double click gives the same order as a
        // single one. A kind not listed here goes on to the ground order below.
        switch (p_player->TargetKind) {
        case PTK_PERSON:
        case PTK_PERSON_OTHER:
            my_build_packet(p_pckt, PAct_FOLLOW_PERSON, agent, target, 0, 0);
            return 1;
        case PTK_FACE:
            // Without a face number there is nothing to walk on, so the click is treated as one on
            // the ground.
            if (p_player->PointedThing == 0)
                break;
            // The packet's Y carries the face number here, not a height; `packet_action_face`
            // reads it back by the action code.
            my_build_packet(p_pckt, second ? PAct_AGENT_GOTO_FACE_PT_ABS_FF : PAct_AGENT_GOTO_FACE_PT_ABS, agent,
                (s16)mouse_map_x, p_player->PointedThing, (s16)mouse_map_z);
            return 1;
        case PTK_VEHICLE:
            my_build_packet(p_pckt, second ? PAct_GO_ENTER_VEHICLE_FF : PAct_GO_ENTER_VEHICLE, agent, target, 0, 0);
            return 1;
        case PTK_ITEM:
            my_build_packet(p_pckt, second ? PAct_GET_ITEM_FAST : PAct_GET_ITEM, agent, target, 0, 0);
            return 1;
        default:
            break;
        }
    }
    // With several local users the click always means the ground, whatever mode user 0 has. A
    // single user must be in mouse mode; otherwise the click only asks for the mouse back.
    if (p_player->DoubleMode != 0 || user_input_control_mode_get(local_plyr(), 0) == UInpCtr_MOUSE) {
        // Returning 0 leaves the turn's packet free, so the caller can still read the weapon keys.
        if (!map_point_in_range(mouse_map_x, mouse_map_z))
            return 0;
        my_build_packet(p_pckt, second ? PAct_AGENT_GOTO_GND_PT_ABS_FF : PAct_AGENT_GOTO_GND_PT_ABS, agent,
            (s16)mouse_map_x, ground_point_y(mouse_map_x, mouse_map_z), (s16)mouse_map_z);
        return 1;
    }
    // The one user steers with keys: the click gives the mouse back.
    do_change_mouse(POINTER_CONTROL_SWITCH);
    // The mode itself is not written here. It travels as an order in the packet, like the other
    // actions.
    build_packet(p_pckt, PAct_CONTROL_MODE, UInpCtr_MOUSE, 0, 0, 0);
    return 1;
}

// A right click with a mine or a spreading weapon; 1 when it gave the order
// of the turn, 0 when the held button's fire goes on.
static s32 mouse_right_click(Player *p_player, u16 agent, u8 weapon, TqBool second)
{
    Packet *p_pckt = &packets[local_plyr()];
    // Only the press is used up. `RightHeld` stays as it is, so when this method returns 0 for an
    // ordinary weapon, `process_mouse_inputs` goes straight on to `mouse_right_held` and the agent
    // fires in the same turn.
    lqDisplay.RightPressed = 0;
    const TqBool face = p_player->TargetKind == PTK_FACE;
    const s16 x = (s16)mouse_map_x, z = (s16)mouse_map_z;
    // One variable for two meanings: the face number when a face is pointed at, else the ground
    // height. It must follow the same `face` test as the choice of action code below, or the order
    // would be read with the wrong meaning.
    const s16 y = face ? p_player->PointedThing : ground_point_y(mouse_map_x, mouse_map_z);
    u16 code;
    if (weapon_is_for_planting(weapon)) {
        if (face)
            code = second ? PAct_PLANT_MINE_AT_FACE_PT_FF : PAct_PLANT_MINE_AT_FACE_PT;
        else
            code = second ? PAct_PLANT_MINE_AT_GND_PT_FF : PAct_PLANT_MINE_AT_GND_PT;
    } else if (weapon_is_for_spreading_on_ground(weapon)) {
        if (face)
            code = second ? PAct_SHOOT_AT_FACE_POINT_FF : PAct_SHOOT_AT_FACE_POINT;
        else
            code = second ? PAct_SHOOT_AT_GND_POINT_FF : PAct_SHOOT_AT_GND_POINT;
    } else {
        return 0;
    }
    my_build_packet(p_pckt, code, agent, x, y, z);
    // Once per click: the held button does not fire it again.
    user_input_control_flags_raise(local_plyr(), mouse_user_no(), UInpCtr_RIGHT_LATCH);
    return 1;
}

static s32 mouse_right_held(Player *p_player, u16 agent)
{
    Packet *p_pckt = &packets[local_plyr()];
    // A face is tested first, since it needs its own order with the face number in Y. Then comes
    // the ground, when no thing is the target, and last the thing itself. The fast forms are not
    // used for a held button.
    if (p_player->TargetKind == PTK_FACE) {
        my_build_packet(p_pckt, PAct_SHOOT_AT_FACE_POINT, agent, (s16)mouse_map_x, p_player->PointedThing,
            (s16)mouse_map_z);
        return 1;
    }
    if (p_player->Target <= 0) {
        if (!map_point_in_range(mouse_map_x, mouse_map_z))
            return 0;
        my_build_packet(p_pckt, PAct_SHOOT_AT_GND_POINT, agent, (s16)mouse_map_x,
            ground_point_y(mouse_map_x, mouse_map_z), (s16)mouse_map_z);
        return 1;
    }
    my_build_packet(p_pckt, PAct_SHOOT_AT_THING, agent, p_player->Target, 0, 0);
    return 1;
}

// Reads the mouse for the turn and returns 1 when it took the turn's order, else 0. The panel is
// asked before the map, so a click on a button does not also send the agent walking to the ground
// behind it.
s32 process_mouse_inputs()
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Player *p_player = &players[plyr];
    UserInput *p_usrinp = &p_player->UserInputs[user];
    // A latch lasts until its button is let go. This comes before the early returns below, so a
    // release is noticed even while another display mode is on or the agent cannot act.
    if (!lqDisplay.LeftHeld)
        user_input_control_flags_clear(plyr, user, UInpCtr_LEFT_LATCH);
    if (!lqDisplay.RightHeld)
        user_input_control_flags_clear(plyr, user, UInpCtr_RIGHT_LATCH);
    if (ingame.DisplayMode != DpM_ENGINEPLY && ingame.DisplayMode != DpM_UNKN_3B)
        return 0;
    // The weapon under the mouse is found again for this turn's pointer,
    // whatever the last frame drew.
    update_weapon_under_mouse();
    if (process_panel_state())
        return 1;
    if (lqDisplay.LeftPressed || lqDisplay.RightPressed || lqDisplay.LeftHeld || lqDisplay.RightHeld) {
        if (check_panel_button())
            return 1;
    }
    const u16 agent = (u16)p_player->ControlledThing[user];
    const Thing *p_agent = person_in_pool((s16)agent);
    // Only map orders need an agent able to act. The panel was served above, so it still answers
    // when the controlled person is missing, burning or destroyed.
    if (p_agent == nullptr || p_agent->State == PERSON_BURNING || (p_agent->Flag & PF_DESTROYED))
        return 0;
    const TqBool right_latched = user_input_control_flags_check(plyr, user, UInpCtr_RIGHT_LATCH);
    TqBool second = false;
    // Left and right clicks share one stamp for the user, so a left click followed soon by a right
    // one also makes a pair. Clearing the stamp after a pair makes a third quick click the first
    // of a new one. For example, with a window of 8 turns, clicks at turns 100, 103 and 105 count
    // as first, second and first.
    if (lqDisplay.LeftPressed || (lqDisplay.RightPressed && !right_latched)) {
        // A stamp of 0 is no earlier click.
        const u16 t = turn_stamp();
        if (p_usrinp->Turn != 0 && (u32)((t - p_usrinp->Turn) & INPUT_TURN_MASK) < INPUT_DOUBLE_CLICK_TURNS) {
            second = true;
            p_usrinp->Turn = 0;
        } else {
            p_usrinp->Turn = t;
        }
    }
    if (lqDisplay.LeftPressed)
        return mouse_left_click(p_player, agent, second);
    if (lqDisplay.RightPressed && !right_latched) {
        if (mouse_right_click(p_player, agent, p_agent->U.UPerson.CurrentWeapon, second))
            return 1;
    }
    // `right_latched` was read before this turn's click. That is enough, because
    // `mouse_right_click` returns 1 whenever it raises the latch, and this line is then not
    // reached.
    if (lqDisplay.RightHeld && !right_latched)
        return mouse_right_held(p_player, agent);
    return 0;
}

// Weapon, medikit, shield and thermal keys -------------------------------------------

s32 weapon_select_input()
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Packet *p_pckt = &packets[plyr];
    const s16 agent = (s16)players[plyr].ControlledThing[0];
    // The key is cleared whether or not the person can use a medikit. A refused press is therefore
    // spent, and the keys below are still read in the same turn. Shield and thermal work the same
    // way.
    if (is_gamekey_pressed(GAMEKEY_MEDIKIT)) {
        clear_gamekey_pressed(GAMEKEY_MEDIKIT);
        if (person_can_use_medikit(agent)) {
            my_build_packet(p_pckt, PAct_AGENT_USE_MEDIKIT, (u16)agent, 0, 0, 0);
            return 1;
        }
    }
    if (is_gamekey_pressed(GAMEKEY_SHIELD)) {
        clear_gamekey_pressed(GAMEKEY_SHIELD);
        if (person_can_toggle_supershield(agent)) {
            my_build_packet(p_pckt, PAct_SHIELD_TOGGLE, (u16)agent, 0, 0, 0);
            return 1;
        }
    }
    if (is_gamekey_pressed(GAMEKEY_THERMAL)) {
        clear_gamekey_pressed(GAMEKEY_THERMAL);
        if (player_can_toggle_thermal(plyr)) {
            my_build_packet(p_pckt, PAct_THERMAL_TOGGLE, (u16)agent, 0, 0, 0);
            return 1;
        }
    }
    u8 weapon = 0;
    s32 i;
    // The first pressed key with a weapon behind it wins, and `i` keeps its place for the stamp
    // below. Keys of empty places are cleared and passed over. `find_nth_weapon_held` counts from
    // 1, hence `i + 1`; a result of 0 means no weapon.
    for (i = 0; i < 6; i++) {
        const u16 gkey = (u16)(GAMEKEY_WEAPON_1 + i);
        if (!is_gamekey_pressed(gkey))
            continue;
        clear_gamekey_pressed(gkey);
        weapon = (agent > 0) ? find_nth_weapon_held(agent, (u8)(i + 1)) : 0;
        if (weapon != 0)
            break;
    }
    if (weapon == 0)
        return 0;
    u16 *p_stamp = &last_sel_weapon_turn[user][i];
    const u32 half = game_num_fps / 2;
    // A second press within half of `game_num_fps` turns orders the weapon for the group. The
    // stamp is then moved back by that half, so the next press cannot count as a double. With
    // `half` 8, a stamp of 100 and a press at 103, the stamp becomes 92; a press at 104 is 12
    // turns away and selects for the agent alone.
    if (turns_since(*p_stamp) < half) {
        const Thing *p_agent = person_in_pool(agent);
        const u8 current = (p_agent != nullptr) ? p_agent->U.UPerson.CurrentWeapon : 0;
        // The Y parameter tells the two cases apart: 2 when the agent's current weapon is already
        // the chosen one, 1 when it is not.
        my_build_packet(p_pckt, PAct_SELECT_GRP_SPEC_WEAPON, (u16)agent, weapon, (current == weapon) ? 2 : 1, 0);
        *p_stamp = (u16)((*p_stamp - half) & INPUT_TURN_MASK);
    } else {
        my_build_packet(p_pckt, PAct_SELECT_SPECIFIC_WEAPON, (u16)agent, weapon, 0, 0);
        *p_stamp = turn_stamp();
    }
    return 1;
}

// Critical action prompt ---------------------------------------------------------------

s32 critical_action_input()
{
    // Stops for the answer and returns 1 only for the Y key. Any other result of the wait,
    // including the end of the time, counts as no. The music change made before the question is
    // set back after it, so a new exit from this method must do that too.
    static const char text[] = "Confirm Critical Action Y/N?";
    DangerMusicFadeSwitch(2, 4);
    SetMusicTempo(110, 1000);
    // The box is measured in the sprite font in use; without one (the
    // mission view keeps none) in the built-in font the question is drawn
    // in, so that the box still holds it, centred.
    s32 h = my_char_height('A');
    s32 text_w = my_string_width(text);
    if (h == 0) {
        h = LQ_FONT_ROWS;
        text_w = 0;
        for (const char *p = text; *p != '\0'; p++)
            text_w += prop_text_draw_char(nullptr, (u8)*p, 0, 0, 0, 0);
    }
    // The box leaves one character height free on each side of the text and is three heights tall.
    // On a 640 by 480 screen with `h` 10 and a text 200 wide, the box is 220 by 30 at (210, 225),
    // and the text starts at (220, 235).
    const s32 w = text_w + 2 * h;
    const s32 x = (lqDisplay.GraphicsScreenWidth - w) / 2;
    const s32 y = (lqDisplay.GraphicsScreenHeight - 3 * h) / 2;
    draw_purple_rect(x, y, w, 3 * h, 0);
    // White, to be read on the box's dark fill.
    draw_text((s16)(x + h), (s16)(y + h), text, colour_lookup[COLOUR_WHITE]);
    const s32 key = screen_wait_seconds_or_until_yesno_key(CRITICAL_ACTION_WAIT_SECONDS);
    DangerMusicFadeSwitch(1, 1);
    SetMusicTempoNormal();
    return key == KC_Y ? 1 : 0;
}

// Cheats -------------------------------------------------------------------------------

s32 input_agents_cheats()
{
    const u8 plyr = local_plyr();
    // In a network game the letters typed into a chat line must not set off the cheats on the same
    // keys.
    if (in_network_game && players[plyr].PanelMode[mouse_user_no()] == PANEL_STATE_CHAT)
        return 0;
    if (!(ingame.UserFlags & UsrF_Cheats))
        return 0;
    Packet *p_pckt = &packets[plyr];
    // Every machine executes the teleport alike, so it works in network games.
    if (is_key_pressed(KC_T, KMod_ALT)) {
        clear_key_pressed(KC_T);
        my_build_packet(p_pckt, PAct_CHEAT_AGENT_TELEPORT, (u16)players[plyr].ControlledThing[0], (s16)mouse_map_x, 0,
            (s16)mouse_map_z);
        return 1;
    }
    // The cheats below this test are for single games only.
    if (in_network_game)
        return 0;
    if (is_key_pressed(KC_Q, KMod_ALT)) {
        clear_key_pressed(KC_Q);
        // Data 1 here and 0 for the Shift form below are what set the two orders apart; both have
        // the same code.
        my_build_packet(p_pckt, PAct_CHEAT_ALL_AGENTS, 1, 0, 0, 0);
        return 1;
    }
    if (is_key_pressed(KC_Q, KMod_SHIFT)) {
        clear_key_pressed(KC_Q);
        my_build_packet(p_pckt, PAct_CHEAT_ALL_AGENTS, 0, 0, 0, 0);
        return 1;
    }
    return 0;
}

// These keys set the mission's result directly and build no packet. The return value is therefore
// 0 in every case: the turn's order is still free.
s32 input_mission_cheats()
{
    if (!(ingame.UserFlags & UsrF_Cheats))
        return 0;
    if (is_key_pressed(KC_C, KMod_ALT)) {
        clear_key_pressed(KC_C);
        mission_result = 1;
    }
    if (is_key_pressed(KC_F, KMod_ALT)) {
        clear_key_pressed(KC_F);
        mission_result = 255;
    }
    return 0;
}

// Music and volume keys ----------------------------------------------------------------

static u16 volume_step(u16 vol, s32 dir)
{
    // Shift gives fine steps of 1, otherwise the step is 10. The sum is made in a signed 32-bit
    // number so that 5 less 10 is -5 and is held at 0; in 16 unsigned bits it would wrap to 65531
    // and end at the maximum.
    const s32 step = (lqShift & KMod_SHIFT) ? 1 : 10;
    s32 v = (s32)vol + dir * step;
    if (v < 0)
        v = 0;
    if (v > GAME_OPTION_VOLUME_MAX)
        v = GAME_OPTION_VOLUME_MAX;
    return (u16)v;
}

s32 do_music_user_input()
{
    static const struct {
        u16 up, down;
        u16 *p_vol;
        void (*apply)(u16 vol);
    } volumes[] = {
        {GAMEKEY_MIDI_VOL_UP, GAMEKEY_MIDI_VOL_DOWN, &startscr_midivol, sfx_apply_midivol},
        {GAMEKEY_SAMPLE_VOL_UP, GAMEKEY_SAMPLE_VOL_DOWN, &startscr_samplevol, sfx_apply_samplevol},
        {GAMEKEY_CD_VOL_UP, GAMEKEY_CD_VOL_DOWN, &startscr_cdvolume, sfx_apply_cdvolume},
    };
    // Volume keys are not cleared here, so a key that stays pressed goes on changing the volume
    // with each call. The track keys below are cleared and step once.
    for (const auto &v : volumes) {
        if (is_gamekey_pressed(v.up)) {
            *v.p_vol = volume_step(*v.p_vol, 1);
            v.apply(*v.p_vol);
        }
        if (is_gamekey_pressed(v.down)) {
            *v.p_vol = volume_step(*v.p_vol, -1);
            v.apply(*v.p_vol);
        }
    }
    if (is_gamekey_pressed(GAMEKEY_CD_TRACK)) {
        clear_gamekey_pressed(GAMEKEY_CD_TRACK);
        game_option_inc(GOpt_CDTrack);
    }
    if (is_gamekey_pressed(GAMEKEY_MUSIC_TRACK)) {
        clear_gamekey_pressed(GAMEKEY_MUSIC_TRACK);
        game_option_inc(GOpt_MusicTrack);
        // Started after the option has been stepped, so that the song is the newly chosen one.
        start_mission_song(ingame.MusicTrack);
    }
    return 0;
}

// Engine option keys (read by the view's input) ----------------------------------------

void get_engine_inputs()
{
    static const u16 keys[2][2] = {{GAMEKEY_ENGINE_A, GOpt_DeepRadarSurfaceCol}, {GAMEKEY_ENGINE_B, GOpt_DeepRadarLineCol}};
    for (const auto &k : keys) {
        // The first number of a row is the key and the second the option it steps: up with Shift,
        // down without.
        if (!is_gamekey_pressed(k[0]))
            continue;
        clear_gamekey_pressed(k[0]);
        if (lqShift & KMod_SHIFT)
            game_option_inc(k[1]);
        else
            game_option_dec(k[1]);
    }
    // The bit follows the right Alt key while it is down, so the key is not cleared. In the other
    // perspectives the bit keeps what it last held.
    if (game_perspective == 3) {
        if (is_key_pressed(KC_RALT, KMod_DONTCARE))
            render_faces_flags |= 0x1;
        else
            render_faces_flags &= ~0x1u;
    }
}

// The per-turn reading -----------------------------------------------------------------

// F9, F10, F11 and the Ctrl+F keys; each is cleared when used.
static void display_keys_input()
{
    // One row of the toggle table. Just one of `option` and `flag` is set in a row: the loop below
    // looks at `option` first and uses `flag` only when it is 0.
    struct KeyToggle {
        u16 key;
        u8 mods;
        s32 option;    // a game option stepped, or 0
        u32 flag;      // an `ingame.Flags` bit toggled, or 0
    };
    static const KeyToggle toggles[] = {
        {KC_F1, KMod_CONTROL, GOpt_BillboardMovies, 0},
        {KC_F2, KMod_CONTROL, 0, GamF_Unkn0040},
        {KC_F3, KMod_CONTROL, 0, GamF_ExplodeFaces},
        {KC_F4, KMod_CONTROL, GOpt_AdvancedLights, 0},
        {KC_F6, KMod_CONTROL, GOpt_DeepRadar, 0},
        {KC_F10, KMod_CONTROL, 0, GamF_PanelsShown},
    };
    if (is_key_pressed(KC_F9, KMod_NONE)) {
        clear_key_pressed(KC_F9);
        game_option_inc(GOpt_PanelPermutation);
        // The panel sprites and the scanner colours go with the permutation, so both are set up
        // again after each change of it.
        load_pop_sprites_for_current_mode();
        init_scanner_colour();
    }
    if (is_key_pressed(KC_F9, KMod_CONTROL)) {
        clear_key_pressed(KC_F9);
        // Bitwise not undoes itself: 1 becomes -2, and -2 becomes 1 again, so a second press goes
        // back to the first arrangement.
        game_option_set(GOpt_PanelPermutation, ~ingame.PanelPermutation);
        load_pop_sprites_for_current_mode();
        init_scanner_colour();
    }
    if (is_key_pressed(KC_F10, KMod_NONE)) {
        clear_key_pressed(KC_F10);
        game_option_inc(GOpt_TrenchcoatPreference);
        prep_multicolor_sprites();
    }
    if (is_key_pressed(KC_F11, KMod_CONTROL)) {
        clear_key_pressed(KC_F11);
        reset_user_selected_brightness();
    }
    if (is_key_pressed(KC_F11, KMod_SHIFT)) {
        clear_key_pressed(KC_F11);
        change_brightness(-1);
        // Counts the user's steps next to the change itself, so the two lines must stay together,
        // here and for the step up.
        user_sel_brightness--;
    }
    if (is_key_pressed(KC_F11, KMod_NONE)) {
        clear_key_pressed(KC_F11);
        change_brightness(1);
        user_sel_brightness++;
    }
    for (const KeyToggle &t : toggles) {
        if (!is_key_pressed(t.key, t.mods))
            continue;
        clear_key_pressed(t.key);
        if (t.option != 0)
            game_option_inc(t.option);
        else
            ingame.Flags ^= t.flag;
        if (t.flag == GamF_PanelsShown)
            LqSyncLog("KRVN: %s: Panels %s\n", __func__, (ingame.Flags & GamF_PanelsShown) ? "shown" : "hidden");
    }
}

static void log_user_input(const char *func, u8 plyr, u8 user)
{
    if (!(debug_log_things & 0x2))
        return;
    const UserInput *p_usrinp = &players[plyr].UserInputs[user];
    LqSyncLog("KRVN: %s: User %d.%d ControlMode 0x%04X Bits 0x%04X Turn %u Dt(%d,%d) OnFace %d\n", func, (int)plyr,
        (int)user, (unsigned)p_usrinp->ControlMode, (unsigned)p_usrinp->Bits, (unsigned)p_usrinp->Turn,
        (int)p_usrinp->Dt[0], (int)p_usrinp->Dt[1], (int)p_usrinp->OnFace);
}

// The place in this list is the agent slot in `Player::Agents`, so the order matters.
static constexpr u16 sel_agent_gkeys[4] = {GAMEKEY_AGENT_1, GAMEKEY_AGENT_2, GAMEKEY_AGENT_3, GAMEKEY_AGENT_4};

// Agent keys; 1 when one was taken.
static s32 agent_keys_input(Player *p_player)
{
    const u8 plyr = local_plyr();
    const u8 user = mouse_user_no();
    Packet *p_pckt = &packets[plyr];
    for (u8 i = 0; i < 4; i++) {
        if (!is_gamekey_pressed(sel_agent_gkeys[i]))
            continue;
        const s16 agent = (s16)p_player->Agents[i];
        const Thing *p_agent = person_in_pool(agent);
        // The key of an agent who cannot be taken is not cleared, and the search goes on to the
        // next slot.
        if (p_agent == nullptr || !person_can_accept_control(agent) || (p_agent->Flag2 & PF2_KNOCKED_OUT))
            continue;
        clear_gamekey_pressed(sel_agent_gkeys[i]);
        // With several local users no order is built here. The slot is noted as 1 to 4, and the
        // return of 1 ends the turn's reading.
        if (p_player->DoubleMode != 0) {
            byte_153198 = (u8)(i + 1);
            return 1;
        }
        const u16 controlled = (u16)p_player->ControlledThing[user];
        my_build_packet(p_pckt, PAct_SELECT_AGENT, controlled, agent, 0, 0);
        user_input_control_flags_raise(plyr, 0, UInpCtr_LEFT_LATCH);
        // A second press soon after the first also moves the camera to the agent. Unlike the
        // weapon stamps, this one is set to the present turn after each press, so a third quick
        // press centres the camera again.
        if (turns_since(last_sel_agent_turn[user][i]) <= INPUT_DOUBLE_AGENT_KEY_TURNS) {
            game_set_cam_track_thing_xz(agent);
            set_camera_alt(fine_to_alt(thing_fine_y(p_agent)));
            build_packet(p_pckt, PAct_SELECT_AGENT, controlled, agent, 0, 0);
            // When the agent was already the controlled one, the view jumps to him at once. The
            // shift by 8 drops the fraction bits of the thing's position: 0x12345 becomes 0x123.
            if (controlled == (u16)agent) {
                engn_xc = p_agent->X >> 8;
                engn_zc = p_agent->Z >> 8;
            }
        }
        last_sel_agent_turn[user][i] = turn_stamp();
        return 1;
    }
    return 0;
}

// Several users on one machine: each user's bits for the turn.
static s32 several_users_input(Player *p_player, s32 result)
{
    const u8 plyr = local_plyr();
    // `DoubleMode` counts the users beyond the first, so the last one is included: a value of 1
    // means users 0 and 1.
    for (u8 j = 0; j <= p_player->DoubleMode && j < LOCAL_USERS_MAX_COUNT; j++) {
        UserInput *p_usrinp = &p_player->UserInputs[j];
        const u16 mode = user_input_control_mode_get(plyr, j);
        do_user_input_bits_control_clear_nonmove(p_usrinp);
        if (mode == UInpCtr_MOUSE) {
            do_user_input_bits_control_clear_all(p_usrinp);
            result |= process_mouse_inputs();
        } else if (mode >= UInpCtr_JOYSTICK0 && mode <= UInpCtr_JOYSTICK3) {
            if (!person_can_accept_control((s16)p_player->ControlledThing[j]))
                break;
            do_user_input_bits_direction_clear(p_usrinp);
            // The joystick modes follow one another, so the distance from the first one is the
            // controller's number.
            const u8 controller = (u8)(mode - UInpCtr_JOYSTICK0);
            do_user_input_bits_direction_from_joy(p_usrinp, controller);
            u32 bits = p_usrinp->Bits;
            do_user_input_bits_actions_from_joy(&bits, controller);
            p_usrinp->Bits = bits;
        } else if (mode == UInpCtr_KEYBOARD) {
            if (person_can_accept_control((s16)p_player->ControlledThing[j])) {
                result = weapon_select_input();
                // The movement and action keys are read only when no weapon key took the turn's
                // order.
                if (!(result & 1)) {
                    do_user_input_bits_direction_clear(p_usrinp);
                    do_user_input_bits_direction_from_kbd(p_usrinp);
                    u32 bits = p_usrinp->Bits;
                    do_user_input_bits_actions_from_kbd(&bits);
                    p_usrinp->Bits = bits;
                }
            }
        }
        if (mode != UInpCtr_MOUSE)
            update_agent_move_direction_deltas(p_usrinp);
        log_user_input("do_user_interface", plyr, j);
    }
    return result;
}

// One user: the mouse first, then the weapon keys, then the keys' bits.
static s32 single_user_input(Player *p_player, s32 result)
{
    const u8 plyr = local_plyr();
    UserInput *p_usrinp = &p_player->UserInputs[0];
    if (user_input_control_mode_get(plyr, 0) == UInpCtr_MOUSE && is_gamekey_pressed(GAMEKEY_KEYBOARD_CONTROL)) {
        clear_gamekey_pressed(GAMEKEY_KEYBOARD_CONTROL);
        // Only the mode bits are cleared, which makes the mode 0. The two button latches in the
        // top bits stay, so a button still held is not taken for a new click.
        p_usrinp->ControlMode &= (u16)~UInpCtr_MODE_MASK;
        do_change_mouse(POINTER_CONTROL_SWITCH);
        p_player->SendArmed[0] = 0;
    }
    // Old bits go first, because the returns below leave before new ones are read, and last turn's
    // movement must not stay behind.
    do_user_input_bits_control_clear_all(p_usrinp);
    do_user_input_bits_direction_clear(p_usrinp);
    const s32 r = process_mouse_inputs();
    // Bit 0 means that the turn's order has been given. Each reader below runs only while it is
    // clear, so a mouse order is not overwritten by a weapon key.
    if ((result | r) & 1)
        return result | r;
    result += r + weapon_select_input();
    if (result & 1)
        return result;
    if (person_can_accept_control((s16)p_player->ControlledThing[0])) {
        // The packed record's bits go through an aligned copy.
        u32 bits = p_usrinp->Bits;
        do_user_input_bits_actions_from_joy_and_kbd(&bits);
        p_usrinp->Bits = bits;
        // With the keyboard or a joystick the direction bits also become movement. In mouse mode
        // they are read only while the mood key is held, and no movement is worked out from them.
        if (user_input_control_mode_get(plyr, 0) != UInpCtr_MOUSE) {
            do_user_input_bits_direction_from_kbd(p_usrinp);
            do_user_input_bits_direction_from_joy(p_usrinp, 0);
            update_agent_move_direction_deltas(p_usrinp);
        } else if (is_gamekey_pressed(GAMEKEY_CHANGE_MOOD)) {
            do_user_input_bits_direction_from_kbd(p_usrinp);
            do_user_input_bits_direction_from_joy(p_usrinp, 0);
        }
    }
    log_user_input("do_user_interface", plyr, 0);
    return result;
}

// Reads one turn of the local player's input. Bit 0 of the result is set when the turn's packet is
// taken, and -1 means that the pause screen asked to leave. View, display and sound keys come
// first and work even when no agent order may be given; after them the first reader that gives an
// order ends the turn.
s32 do_user_interface()
{
    const u8 plyr = local_plyr();
    Player *p_player = &players[plyr];
    const u8 user = mouse_user_no();
    Packet *p_pckt = &packets[plyr];
    update_danger_music(0);
    do_scroll_map();
    do_rotate_map();
    // What lies under the pointer in the frame just drawn is what a click on
    // the view acts on, whether the HUD is shown or hidden.
    hud_target_choose((s16)p_player->ControlledThing[0]);
    if (in_network_game && is_key_pressed(KC_RETURN, KMod_DONTCARE)) {
        clear_key_pressed(KC_RETURN);
        // Return is used up in either case. With a line already open it must not start another, as
        // that would clear what has been typed.
        if (p_player->PanelMode[user] != PANEL_STATE_CHAT && player_message_add_allowed(plyr)) {
            p_player->PanelMode[user] = PANEL_STATE_CHAT;
            reset_buffered_keys();
            player_message_clear(plyr);
            panel_objective_info_start();
        }
    }
    // While a chat line is typed the keys are the line's.
    if (p_player->PanelMode[user] == PANEL_STATE_CHAT)
        return process_mouse_inputs();
    if (is_gamekey_pressed(GAMEKEY_SCREENSHOT)) {
        clear_gamekey_pressed(GAMEKEY_SCREENSHOT);
        LqPngSaveScreen("korII", lqDisplay.WScreen, display_palette, false);
    }
    display_keys_input();
    // Game speed and pause are left out in network games, where the machines have to keep to the
    // same turns.
    const s32 result = in_network_game ? 0 : get_speed_control_inputs();
    if (is_gamekey_pressed(GAMEKEY_OPTION_17)) {
        clear_gamekey_pressed(GAMEKEY_OPTION_17);
        game_option_inc(GOpt_Flag200000);
    }
    if ((ingame.UserFlags & UsrF_Cheats) && is_key_pressed(KC_E, KMod_ALT | KMod_SHIFT)) {
        clear_key_pressed(KC_E);
        render_area_a = (u16)bound_render_area(render_area_a - 2);
        render_area_b = (u16)bound_render_area(render_area_b - 2);
    } else if ((ingame.UserFlags & UsrF_Cheats) && is_key_pressed(KC_E, KMod_ALT)) {
        clear_key_pressed(KC_E);
        render_area_a = (u16)bound_render_area(render_area_a + 2);
        render_area_b = (u16)bound_render_area(render_area_b + 2);
    }
    if (!in_network_game && is_gamekey_pressed(GAMEKEY_PAUSE) && pause_screen_handle() != 0)
        return -1;
    // Worked out in a signed 32-bit number and brought into range before it is stored, so that a
    // step below 0 stops there and does not wrap in the 8-bit field.
    s32 brightness = ingame.Scanner.Brightness;
    if (is_gamekey_pressed(GAMEKEY_BRIGHTNESS_UP))
        brightness += SCANNER_BRIGHTNESS_STEP;
    if (is_gamekey_pressed(GAMEKEY_BRIGHTNESS_DOWN))
        brightness -= SCANNER_BRIGHTNESS_STEP;
    if (brightness < 0)
        brightness = 0;
    if (brightness > SCANNER_BRIGHTNESS_MAX)
        brightness = SCANNER_BRIGHTNESS_MAX;
    ingame.Scanner.Brightness = (u8)brightness;
    do_music_user_input();
    if (!in_network_game && !(ingame.Flags & GamF_MortalGame) && is_gamekey_pressed(GAMEKEY_RESTART)) {
        clear_gamekey_pressed(GAMEKEY_RESTART);
        StopCD();
        test_missions(1);
        init_level_3d(1);
        mission_calls.restart_back_into_mission(ingame.CurrentMission);
    }
    // While a thing is tracked the agents take no orders. The packet is still filled, with an
    // empty action, so that nothing from before is left in it.
    if (ingame.TrackThing != 0) {
        build_packet(p_pckt, PAct_NONE, (u16)p_player->ControlledThing[0], 0, 0, 0);
        return result | 1;
    }
    if (agent_keys_input(p_player))
        return result | 1;
    // The same empty order as above, but tested after the agent keys: under this flag an agent can
    // still be selected.
    if (ingame.Flags & GamF_Unkn0100) {
        build_packet(p_pckt, PAct_NONE, (u16)p_player->ControlledThing[0], 0, 0, 0);
        return result | 1;
    }
    if (p_player->DoubleMode != 0)
        return several_users_input(p_player, result);
    return single_user_input(p_player, result);
}

// Chat line keys ---------------------------------------------------------------------------

static TqBool chat_char_accepted(u8 c)
{
    // Lower case is not accepted here; the caller turns letters into capitals first.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return true;
    for (const char *p = ".,-=!\"?()*#~+:;'"; *p != '\0'; p++)
        if ((u8)*p == c)
            return true;
    return false;
}

// Adds one key to a player's chat line. Keys of other players come this way too, so the line and
// its timer are those of `plyr`, while the panel state is touched only for the local player.
void player_chat_message_add_key(u8 plyr, u16 key)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    char *line = player_message_text[plyr];
    // A running timer means that the line is finished and on show. The next key ends the showing
    // and begins a new line.
    if (player_message_timer[plyr] != 0) {
        player_message_timer[plyr] = 0;
        line[0] = '\0';
    }
    const u16 k = key & (u16)~CHATK_SHIFT;
    const TqBool shift = (key & CHATK_SHIFT) != 0;
    s32 n = 0;
    // The search stops at `CHAT_LINE_MAX` even without an end mark, and the mark is then written
    // at that place. The buffer must hold one character more than the maximum.
    while (n < CHAT_LINE_MAX && line[n] != '\0')
        n++;
    line[n] = '\0';
    if (k == KC_BACK) {
        if (n > 0)
            line[n - 1] = '\0';
        return;
    }
    if (k == KC_RETURN) {
        const u8 me = local_plyr();
        // Return with Shift is for the sender's team: it is shown only where the sender's colour
        // is the local player's own. Without Shift the line is shown to everyone.
        if (!shift || net_player_colours[plyr] == net_player_colours[me])
            player_message_timer[plyr] = CHAT_SHOW_TURNS;
        else
            line[0] = '\0'; // another team's secret: nothing of it stays for the next message
        if (plyr == me)
            players[me].PanelMode[mouse_user_no()] = 0;
        return;
    }
    // Key codes from a peer or a recording reach here unchecked.
    if (k >= CHATK_TABLE_SIZE)
        return;
    u8 c = shift ? lqInkeyToAsciiShift[k] : lqInkeyToAscii[k];
    if (c >= 'a' && c <= 'z')
        c = (u8)(c - 'a' + 'A');
    if (!chat_char_accepted(c))
        return;
    // On a full line the new character replaces the last one. If the maximum were 4, adding E to
    // ABCD would give ABCE, and the end mark would still be inside the buffer.
    if (n >= CHAT_LINE_MAX)
        n = CHAT_LINE_MAX - 1;
    line[n] = (char)c;
    line[n + 1] = '\0';
}
