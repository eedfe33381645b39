// Local users' direct control: the input bits of keyboard and controller
// users, the control modes, the choice of the mouse user and one order per
// user and turn.
#include "user_input.h"

#include "control_calls.h"
#include "game.h"
#include "lqassert.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqjoystick.h"
#include "engincam.h"
#include "options.h"
#include "people.h"
#include "person_move.h"
#include "sound.h"
#include "thing.h"

// Readers of keyboard and controller OR their findings into a user's `Bits`, so the word has to be
// cleared before it is filled again. `update_agent_move_direction_deltas` then compares the
// direction with the last one to decide on running, and `input_user_control_agent` turns the
// finished word into at most one order in the player's packet. State that outlives a turn sits in
// the `Player` record: the send handshake, the last action code and the double-press stamp.
// `mouser` and `my_build_packet` are chosen together from the control modes, so modes must be set
// before `init_user_input_local_controls` runs.
#define USER_INPUT_SOURCE "../../src/user_input"

u8 mouser;

static TqBool default_standing_on_vehicle(Thing *p_person) { return person_is_standing_on_vehicle(p_person); }
static TqBool default_can_enter_vehicle(Thing *p_person, Thing *p_vehicle) { return can_i_enter_vehicle(p_person, p_vehicle); }

const UserInputCalls user_input_calls_default = {
    default_standing_on_vehicle,
    default_can_enter_vehicle,
    IsSamplePlaying,
};
// A writable copy: replacing an entry here leaves the default table intact to restore from.
UserInputCalls user_input_calls = user_input_calls_default;

// The packet builder of each local user's slot.
static constexpr PacketBuilder user_slot_builders[LOCAL_USERS_MAX_COUNT] = {
    build_packet, build_packet2, build_packet3, build_packet4,
};

// Both indices are asserted before the arrays are indexed, so each accessor built on this needs a
// valid player and a valid user slot.
static UserInput *user_input_of(u8 plyr, u8 user)
{
    LQASSERT(plyr < PLAYERS_LIMIT, USER_INPUT_SOURCE);
    LQASSERT(user < LOCAL_USERS_MAX_COUNT, USER_INPUT_SOURCE);
    return &players[plyr].UserInputs[user];
}

// Direction bits -----------------------------------------------------------------

s8 get_agent_move_direction_delta_x(const UserInput *p_usrinp) { return (s8)(p_usrinp->Bits & UsrInB_DIR_X); }
// The cast to s8 brings the sign back: a field of 0xFF00 shifts down to 0xFF and reads as -1.
s8 get_agent_move_direction_delta_z(const UserInput *p_usrinp) { return (s8)((p_usrinp->Bits & UsrInB_DIR_Z) >> 8); }

// Returns the delta as a bare byte, so that a negative value cannot spread its sign into the
// neighbouring bits when it is ORed in: -1 becomes 0xFF, and -200 is limited to -127 and becomes
// 0x81.
static u8 clamp_delta(s32 value)
{
    if (value > USER_DIR_DELTA_MAX)
        value = USER_DIR_DELTA_MAX;
    if (value < -USER_DIR_DELTA_MAX)
        value = -USER_DIR_DELTA_MAX;
    return (u8)(s8)value;
}

void set_agent_move_direction_delta_x(UserInput *p_usrinp, s32 value) { p_usrinp->Bits |= clamp_delta(value); }
void set_agent_move_direction_delta_z(UserInput *p_usrinp, s32 value) { p_usrinp->Bits |= (u32)clamp_delta(value) << 8; }

void do_user_input_bits_direction_clear(UserInput *p_usrinp) { p_usrinp->Bits &= ~(u32)UsrInB_DIRECTION; }
// Clears the upper half of the word, the run bit included; the direction deltas stay and need
// their own clear.
void do_user_input_bits_control_clear_all(UserInput *p_usrinp) { p_usrinp->Bits &= ~(u32)UsrInB_CONTROLS; }
void do_user_input_bits_control_clear_nonmove(UserInput *p_usrinp)
{
    p_usrinp->Bits &= (u32)UsrInB_DIRECTION | (u32)UsrInB_RUN;
}

// A plain 0 or 1 lets opposite keys be subtracted, so left and right held together give no
// direction.
static s32 kbd_held(u16 gkey) { return is_gamekey_kbd_pressed(gkey) ? 1 : 0; }

// Each axis is filled only while it is still 0, so the first source to report a direction wins and
// the OR in the setter lands on an empty field.
void do_user_input_bits_direction_from_kbd(UserInput *p_usrinp)
{
    if (get_agent_move_direction_delta_x(p_usrinp) == 0)
        set_agent_move_direction_delta_x(p_usrinp, kbd_held(GAMEKEY_RIGHT) - kbd_held(GAMEKEY_LEFT));
    if (get_agent_move_direction_delta_z(p_usrinp) == 0)
        set_agent_move_direction_delta_z(p_usrinp, kbd_held(GAMEKEY_UP) - kbd_held(GAMEKEY_DOWN));
}

void do_user_input_bits_direction_from_joy(UserInput *p_usrinp, u8 controller)
{
    if (controller >= LQ_JOY_SLOTS)
        return;
    if (get_agent_move_direction_delta_x(p_usrinp) == 0)
        set_agent_move_direction_delta_x(p_usrinp, joy.DigitalX[controller]);
    // The controller's Y axis runs against the Z delta, where forward is positive, hence the minus
    // sign.
    if (get_agent_move_direction_delta_z(p_usrinp) == 0)
        set_agent_move_direction_delta_z(p_usrinp, -joy.DigitalY[controller]);
}

// Action bits ----------------------------------------------------------------------

void do_user_input_bits_actions_from_kbd(u32 *p_bits)
{
    if (is_gamekey_kbd_pressed(GAMEKEY_FIRE))
        *p_bits |= UsrInB_FIRE;
    if (is_gamekey_kbd_pressed(GAMEKEY_CHANGE_MOOD))
        *p_bits |= UsrInB_CHANGE_MOOD;
    if (is_gamekey_kbd_pressed(GAMEKEY_NEXT_AGENT))
        *p_bits |= UsrInB_NEXT_AGENT;
    // Taking the key press away here makes one press raise the bit once; fire, mood and next agent
    // stay readable for as long as they are held.
    if (is_gamekey_kbd_pressed(GAMEKEY_DROP)) {
        clear_gamekey_kbd_pressed(GAMEKEY_DROP);
        *p_bits |= UsrInB_DROP;
    }
    if (is_gamekey_kbd_pressed(GAMEKEY_SELF_DESTRUCT)) {
        clear_gamekey_kbd_pressed(GAMEKEY_SELF_DESTRUCT);
        *p_bits |= UsrInB_SELF_DESTRUCT;
    }
}

// Matches the keyboard reader, except that a controller has no next-agent action here.
void do_user_input_bits_actions_from_joy(u32 *p_bits, u8 controller)
{
    if (is_gamekey_joy_pressed(GAMEKEY_FIRE, controller))
        *p_bits |= UsrInB_FIRE;
    if (is_gamekey_joy_pressed(GAMEKEY_CHANGE_MOOD, controller))
        *p_bits |= UsrInB_CHANGE_MOOD;
    if (is_gamekey_joy_pressed(GAMEKEY_DROP, controller)) {
        clear_gamekey_joy_pressed(GAMEKEY_DROP, controller);
        *p_bits |= UsrInB_DROP;
    }
    if (is_gamekey_joy_pressed(GAMEKEY_SELF_DESTRUCT, controller)) {
        clear_gamekey_joy_pressed(GAMEKEY_SELF_DESTRUCT, controller);
        *p_bits |= UsrInB_SELF_DESTRUCT;
    }
}

// Of the three action readers, this one alone picks up the send and protect keys.
void do_user_input_bits_actions_from_joy_and_kbd(u32 *p_bits)
{
    if (is_gamekey_pressed(GAMEKEY_FIRE))
        *p_bits |= UsrInB_FIRE;
    if (is_gamekey_pressed(GAMEKEY_CHANGE_MOOD))
        *p_bits |= UsrInB_CHANGE_MOOD;
    if (is_gamekey_pressed(GAMEKEY_NEXT_AGENT))
        *p_bits |= UsrInB_NEXT_AGENT;
    if (is_gamekey_pressed(GAMEKEY_SEND_AGENT)) {
        clear_gamekey_pressed(GAMEKEY_SEND_AGENT);
        *p_bits |= UsrInB_SEND_AGENT;
    }
    // The fixed key and the configurable one raise the same bit, so pressing both in one turn
    // still asks for protection once.
    if (is_key_pressed(KEY_PROTECT_FIXED, KMod_DONTCARE)) {
        clear_key_pressed(KEY_PROTECT_FIXED);
        *p_bits |= UsrInB_PROTECT;
    }
    if (is_gamekey_pressed(GAMEKEY_PROTECT)) {
        clear_gamekey_pressed(GAMEKEY_PROTECT);
        *p_bits |= UsrInB_PROTECT;
    }
    if (is_gamekey_pressed(GAMEKEY_DROP)) {
        clear_gamekey_pressed(GAMEKEY_DROP);
        *p_bits |= UsrInB_DROP;
    }
    if (is_gamekey_pressed(GAMEKEY_SELF_DESTRUCT)) {
        clear_gamekey_pressed(GAMEKEY_SELF_DESTRUCT);
        *p_bits |= UsrInB_SELF_DESTRUCT;
    }
}

// `Dt[0]` keeps the last real direction across a release, `Dt[1]` the present one, and `Turn` the
// turn of the release, or 0 while a direction is held. Right released at turn 100 and pressed
// again at 106 is 6 turns apart and runs; at 107 it does not.
void update_agent_move_direction_deltas(UserInput *p_usrinp)
{
    const s32 dx = get_agent_move_direction_delta_x(p_usrinp);
    const s32 dz = get_agent_move_direction_delta_z(p_usrinp);
    // For deltas of -1 to 1 each direction has its own code: right is 6, left 4, forward 9, back
    // 1, and none 5.
    const u8 code = (u8)(dx + 4 * dz + USER_DIR_CODE_NONE);
    const u16 now = (u16)(gameturn & USER_TURN_MASK);
    p_usrinp->Dt[1] = code;
    // A stamp of 0 is no release; the turn counter's low bits may wrap
    // between the release and the press.
    if (p_usrinp->Dt[0] == code && p_usrinp->Turn != 0
        && ((now - p_usrinp->Turn) & USER_TURN_MASK) <= USER_DOUBLE_TAP_TURNS) {
        // This test has to come before the update below, which overwrites both the stamp and the
        // remembered direction. The mask handles the wrap: a release at 0x7FFE and a press at
        // 0x0002 count as 4 turns.
        p_usrinp->Turn = 0;
        p_usrinp->Bits |= UsrInB_RUN;
    }
    if (dx != 0 || dz != 0) {
        // Going from one direction straight to another clears the stamp but leaves the run bit, so
        // a running agent can turn without slowing down.
        p_usrinp->Turn = 0;
        p_usrinp->Dt[0] = code;
    } else {
        // Only the first idle turn sets the stamp; later ones must not move it, or the
        // double-press window would never close.
        if (p_usrinp->Turn == 0)
            p_usrinp->Turn = now;
        p_usrinp->Bits &= ~(u32)UsrInB_RUN;
    }
}

// Control modes ----------------------------------------------------------------------

void reset_user_input(void)
{
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        Player *p_player = &players[plyr];
        for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
            p_player->SendArmed[user] = 0;
            p_player->SendStep[user] = 0;
            do_user_input_bits_control_clear_all(&p_player->UserInputs[user]);
        }
    }
}

void user_inputs_level_reset(void)
{
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
            UserInput *p_usrinp = &players[plyr].UserInputs[user];
            p_usrinp->Bits = 0;
            p_usrinp->Dt[0] = 0;
            p_usrinp->Dt[1] = 0;
            p_usrinp->Turn = 0;
            p_usrinp->OnFace = 0;
            // The mask keeps the chosen mode in bits 0 to 12 and drops the button latches above
            // it.
            p_usrinp->ControlMode &= UInpCtr_MODE_MASK;
        }
    }
}

void reset_user_input_directions(void)
{
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
            UserInput *p_usrinp = &players[plyr].UserInputs[user];
            do_user_input_bits_direction_clear(p_usrinp);
            p_usrinp->Bits &= ~(u32)UsrInB_RUN;
            p_usrinp->Dt[0] = 0;
            p_usrinp->Dt[1] = 0;
            p_usrinp->Turn = 0;
        }
    }
}

// Replaces the whole word, so latches raised earlier are lost; the getter masks them off and
// returns the mode alone.
void user_input_control_mode_set(u8 plyr, u8 user, u16 mode) { user_input_of(plyr, user)->ControlMode = mode; }
u16 user_input_control_mode_get(u8 plyr, u8 user) { return user_input_of(plyr, user)->ControlMode & UInpCtr_MODE_MASK; }
void user_input_control_flags_raise(u8 plyr, u8 user, u16 flags) { user_input_of(plyr, user)->ControlMode |= flags; }
void user_input_control_flags_clear(u8 plyr, u8 user, u16 flags) { user_input_of(plyr, user)->ControlMode &= (u16)~flags; }
TqBool user_input_control_flags_check(u8 plyr, u8 user, u16 flags)
{
    // All the flags asked for must be set: with only the left latch raised, asking for both
    // latches gives false.
    return (user_input_of(plyr, user)->ControlMode & flags) == flags;
}

void players_init_default_control_mode()
{
    reset_user_groups();
    reset_user_input();
    // Only user 0 is given the mouse; the other users' modes are left as they were.
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        user_input_control_mode_set(plyr, 0, UInpCtr_MOUSE);
}

void set_default_player_control()
{
    const u8 plyr = local_player_no % PLAYERS_LIMIT;
    players[plyr].DoubleMode = 0;
    // Every slot gets the mouse mode, but with `DoubleMode` at 0 the mouse goes to user 0 whatever
    // the modes say.
    for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++)
        user_input_control_mode_set(plyr, user, UInpCtr_MOUSE);
}

void init_user_input_local_controls(void)
{
    const u8 plyr = local_player_no % PLAYERS_LIMIT;
    if (players[plyr].DoubleMode == 0) {
        mouser = 0;
        my_build_packet = build_packet;
        return;
    }
    // Only a user in play (0 to DoubleMode) takes the mouse: the orders built
    // for the mouse user go into its slot, and a recording holds the slots of
    // the users in play alone.
    for (u8 user = 0; user <= players[plyr].DoubleMode && user < LOCAL_USERS_MAX_COUNT; user++) {
        // The lowest-numbered mouse user wins. With `DoubleMode` 2, users 0, 1 and 2 are tried and
        // user 3 is not.
        if (user_input_control_mode_get(plyr, user) == UInpCtr_MOUSE) {
            mouser = user;
            my_build_packet = user_slot_builders[user];
            return;
        }
    }
    // Here `mouser` and `my_build_packet` keep their earlier values.
    LqWarnLog("KRVN: %s: Unusual control mode - no user with mouse control\n", __func__);
}

// The view glue reads this byte of the mouse user: 17 while a chat line is typed.
u16 get_player_control_mode(u8 plyr)
{
    LQASSERT(plyr < PLAYERS_LIMIT, USER_INPUT_SOURCE);
    return players[plyr].PanelMode[mouser % LOCAL_USERS_MAX_COUNT];
}

// One order per user -----------------------------------------------------------------

s32 process_send_person(u8 plyr, u8 user)
{
    const UserInput *p_usrinp = user_input_of(plyr, user);
    Player *p_player = &players[plyr];
    u8 armed = p_player->SendArmed[user];
    u8 step = p_player->SendStep[user];
    // Arming also restarts the steps, since a completed request leaves the step at 3.
    if (armed != 1) {
        armed = 1;
        step = 0;
    }
    const TqBool clear = (p_usrinp->Bits & UsrInB_SEND_AGENT) == 0;
    s32 done = 0;
    if (clear && step == 0) {
        step = 1;
    } else if (!clear && step == 1) {
        step = 2;
    } else if (clear && step == 2) {
        step = 3;
        armed = 0;
        done = 1;
    }
    p_player->SendArmed[user] = armed;
    p_player->SendStep[user] = step;
    return done;
}

// Agents of the player protecting someone or dead.
static s32 count_agents_protecting_or_dead(u8 plyr)
{
    s32 count = 0;
    for (s32 slot = 0; slot < playable_agents && slot < AGENTS_PER_PLAYER; slot++) {
        const Thing *p_agent = player_agent_person(plyr, slot);
        // A slot that names no person is not counted.
        if (p_agent != nullptr && (p_agent->State == PROTECT_PERSON || p_agent->State == DEAD))
            count++;
    }
    return count;
}

// Mood key with a sideways direction: the mood moves a step, and the mood
// sound loops while the key is held.
static void build_mood_change(PacketBuilder builder, Packet *p_pckt, const Thing *p_agent, s16 agent, s32 dir_x)
{
    // The agent itself is not changed here: the order carries the new absolute mood. A mood of 95
    // raised by 10 is sent as 100.
    s32 mood = p_agent->U.UPerson.Mood;
    if (dir_x > 0) {
        mood += USER_MOOD_STEP;
        if (mood > USER_MOOD_MAX)
            mood = USER_MOOD_MAX;
    } else {
        mood -= USER_MOOD_STEP;
        if (mood < -USER_MOOD_MAX)
            mood = -USER_MOOD_MAX;
    }
    builder(p_pckt, PAct_AGENT_SET_MOOD, (u16)agent, (s16)mood, 0, 0);
    // The held key comes through here turn after turn, so the sample is started only when it is
    // not already playing.
    if (!user_input_calls.sample_playing(0, SMP_MOOD_CHANGE, nullptr))
        control_calls.play_sample(0, SMP_MOOD_CHANGE, 127, 64, 100, -1, 2);
    ingame.Flags |= GamF_PanelAgentControl;
}

// The user's input bits are worked on in an aligned copy (`p_bits`): the
// players' records are packed, and the bits of odd players lie off 4 bytes.
static s32 user_control_agent_with_bits(u8 plyr, u8 user, u32 *p_bits)
{
    const UserInput *p_usrinp = user_input_of(plyr, user);
    Player *p_player = &players[plyr];
    const PacketBuilder builder = user_slot_builders[user];
    Packet *p_pckt = &packets[plyr];
    const s16 agent = (s16)p_player->ControlledThing[user];
    // A stale or bad index steers nothing, as no agent does.
    Thing *p_agent = get_thing_safe(agent, TT_PERSON);

    // Shift with left or right turns the view in `do_rotate_map`, so the agent gets an idle order
    // meanwhile. The null test must stay ahead of every use of `p_agent` below.
    if (p_agent == nullptr || lqShift == KMod_SHIFT) {
        builder(p_pckt, PAct_NONE, (u16)agent, 0, 0, 0);
        return 1;
    }
    if (*p_bits & UsrInB_SELF_DESTRUCT) {
        *p_bits &= ~(u32)UsrInB_SELF_DESTRUCT;
        builder(p_pckt, PAct_AGENT_SELF_DESTRUCT, (u16)agent, 0, 0, 0);
        return 1;
    }
    // Inside a vehicle the drop key means getting out, so this test has to precede the plain
    // weapon drop.
    if ((*p_bits & UsrInB_DROP) && (p_agent->Flag & PF_IN_VEHICLE)) {
        *p_bits &= ~(u32)UsrInB_DROP;
        builder(p_pckt, PAct_LEAVE_VEHICLE, (u16)agent, p_agent->U.UPerson.Vehicle, 0, 0);
        return 1;
    }
    if (*p_bits & UsrInB_DROP) {
        builder(p_pckt, PAct_DROP_SELC_WEAPON_SECR, (u16)agent, 0, 0, 0);
        return 1;
    }
    if (*p_bits & UsrInB_PROTECT) {
        // With 4 playable agents, exactly 3 protecting or dead selects the toggle; any other
        // count, 4 included, gives the increment.
        const u16 code = (count_agents_protecting_or_dead(plyr) == playable_agents - 1) ? PAct_PROTECT_TOGGLE
                                                                                          : PAct_PROTECT_INC;
        builder(p_pckt, code, (u16)agent, 0, 0, 0);
        return 1;
    }
    if ((*p_bits & UsrInB_FIRE) && (p_agent->Flag & PF_TOUCHING_ITEM)) {
        *p_bits &= ~(u32)UsrInB_FIRE;
        builder(p_pckt, PAct_PICKUP, (u16)agent, p_agent->U.UPerson.Vehicle, 0, 0);
        return 1;
    }
    // When entry is refused the fire bit stays set and control falls through, so the same press
    // can still fire with the move or idle order at the end.
    if ((*p_bits & UsrInB_FIRE) && !(p_agent->Flag & PF_IN_VEHICLE) && user_input_calls.standing_on_vehicle(p_agent)) {
        const s16 vehicle = p_agent->U.UPerson.Vehicle;
        Thing *p_vehicle = &things[vehicle];
        if (user_input_calls.can_enter_vehicle(p_agent, p_vehicle)) {
            *p_bits &= ~(u32)UsrInB_FIRE;
            builder(p_pckt, PAct_ENTER_VEHICLE, (u16)agent, vehicle, 0, 0);
            return 1;
        }
        if (debug_log_things & 0x01) {
            LqErrorLog("KRVN: %s: Person %s %d state %d.%d cannot enter %s %d state %d.%d\n", "input_user_control_agent",
                person_type_name(p_agent->SubType), (int)agent, (int)p_agent->State, (int)p_agent->SubState,
                thing_type_name(p_vehicle->Type, p_vehicle->SubType), (int)vehicle, (int)p_vehicle->State,
                (int)p_vehicle->SubState);
        }
    }
    // The armed test keeps the handshake stepping on turns when the key is up. Until it completes,
    // nothing below is reached, so the agent gets no move order while `do_scroll_map` lets user 0
    // steer the target point with the direction keys.
    if ((*p_bits & UsrInB_SEND_AGENT) || p_player->SendArmed[user] == 1) {
        if (process_send_person(plyr, user) == 0)
            return 0;
        // The destination is the centre of the view at the moment the request completes.
        builder(p_pckt, PAct_AGENT_GOTO_GND_PT_ABS, (u16)agent, (s16)engn_xc, 0, (s16)engn_zc);
        return 1;
    }
    if (*p_bits & UsrInB_NEXT_AGENT) {
        // A held key builds no second selection while the last recorded action is still a
        // selection.
        if (p_player->LastActionCode[user] == PAct_SELECT_AGENT)
            return 0;
        builder(p_pckt, PAct_SELECT_AGENT, (u16)agent, get_next_player_agent(plyr), 0, 0);
        return 1;
    }

    // Scales a delta of 1 to 256; the limit of 127 gives 32512, which still fits the packet's s16
    // values.
    s32 x = (s32)get_agent_move_direction_delta_x(p_usrinp) << 8;
    s32 y = 0;
    s32 z = (s32)get_agent_move_direction_delta_z(p_usrinp) << 8;
    // Fire is a modifier on the order code, so one order can both move and shoot.
    const u16 fire = (*p_bits & UsrInB_FIRE) ? (u16)PAct_FIRE_MODIFIER : (u16)0;
    if (*p_bits & UsrInB_CHANGE_MOOD) {
        // Sideways wins over forward and back, so a diagonal with the mood key changes the mood
        // and not the weapon.
        if (x != 0) {
            build_mood_change(builder, p_pckt, p_agent, agent, x);
            return 1;
        }
        u16 code;
        if (z < 0) {
            code = PAct_SELECT_NEXT_WEAPON;
        } else if (z > 0) {
            code = PAct_SELECT_PREV_WEAPON;
        } else {
            // Letting go of the direction forgets the last action, so the same direction can step
            // the weapon again while the mood key stays down.
            p_player->LastActionCode[user] = 0;
            return 0;
        }
        // Holding the direction changes the weapon once, unlike the mood, which moves on with
        // every call.
        if (p_player->LastActionCode[user] == code)
            return 0;
        builder(p_pckt, code, (u16)agent, 0, 0, 0);
        return 1;
    }
    if (x != 0 || z != 0) {
        // The deltas are relative to the view and are turned into world directions only here,
        // because the mood and weapon choices above need the unrotated signs.
        local_to_worldr(&x, &y, &z);
        const u16 code = (*p_bits & UsrInB_RUN) ? PAct_AGENT_GOTO_GND_PT_REL_FF : PAct_AGENT_GOTO_GND_PT_REL;
        builder(p_pckt, code | fire, (u16)agent, (s16)x, 0, (s16)z);
        return 1;
    }
    // With no direction an order is still built, carrying the fire modifier if it is held.
    builder(p_pckt, PAct_NONE | fire, (u16)agent, 0, 0, 0);
    return 1;
}

s32 input_user_control_agent(u8 plyr, u8 user)
{
    UserInput *p_usrinp = user_input_of(plyr, user);
    u32 bits = p_usrinp->Bits;
    const s32 r = user_control_agent_with_bits(plyr, user, &bits);
    // The copy overwrites the stored word, which is how spent bits disappear from it; a change
    // made directly to `Bits` during the call would be lost.
    p_usrinp->Bits = bits;
    return r;
}
