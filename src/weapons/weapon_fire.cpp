// Weapons fire: the per-turn weapon step of a person and the firing of the
// weapon in hand, the geometry of a shot, the instant-hit guns and the
// effects of their hits.
#include "weapon_fire.h"

#include <cstring>

#include "building.h"
#include "collision.h"
#include "control.h"
#include "cybmods.h"
#include "engincam.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "person_move.h"
#include "renderer.h"
#include "research.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "people_danger.h"
#include "bang.h"
#include "mine.h"
#include "nuclear.h"
#include "razor.h"
#include "statics.h"
#include "vehicle_weapon.h"
#include "weapon_laser.h"
#include "weapon_launch.h"

namespace {

// The pitch of a sample the source is playing.
void set_playing_sample_pitch(s16 source, u16 sample, u16 pitch) { SetSamplePitch(source, (s16)sample, pitch); }

// Length given to Timer1 and StartTimer1 when process_move_while_firing drops a runner out of the
// run to fire.
constexpr s32 RUN_SLOWDOWN_TIMER = 48;
constexpr u32 VEHICLE_FLAG2_AWAY = TgF2_Unkn0002;
// The shot heights are in fine units, 256 to a map unit. A muzzle at 5632 sits 22 map units above
// the shooter's own height, while a grenade, at 2560, leaves from 10.
constexpr s32 SHOT_HEIGHT_HAND = 5632;
constexpr s32 SHOT_HEIGHT_GRENADE = 2560;
constexpr s32 SHOT_HEIGHT_TURRET = 5440;
constexpr s32 SHOT_HEIGHT_TURRET_LOW = 1600;
constexpr s32 SHOT_HEIGHT_TURRET_HIGH = 6400;
constexpr u16 TURRET_FRAME_TWIN = 18;
constexpr s32 SHOT_HEIGHT_MECH = 6144;
// In fine units, so 20 map units. It lifts the end of a stasis shot off the ground and a rocket's
// end point above the height of the marked spot.
constexpr s32 SHOT_SPOT_HEIGHT = 5120;
constexpr s32 BULLET_RADIUS = 50;
// Passed for a wall hit whatever gun fired. ASM_bul_hit_vector halves it, so one bullet costs a
// building 2 points of health.
constexpr s16 WALL_BULLET_DAMAGE = 4;
constexpr s32 SPLASH_SCALE = 62;
constexpr s32 MINE_TRIGGER_RADIUS = -50;
constexpr s16 SPARK_RADIUS = 5;
constexpr s16 SPARK_TIMER = 20;
constexpr s16 BURST_SPARK_TIMER = 3;
constexpr s32 GRENADE_BEST_RANGE = 1280;
constexpr u16 SMP_LOOP_PITCH_AGENT = 100;
constexpr u16 SMP_LOOP_PITCH_OTHER = 110;
// Kind k sits in bit k - 1, as in a carried set. The low byte 0x9f has bits 5 and 6 clear, which
// leaves out WEP_GRENADE and WEP_PERSUADER; the thrown kinds 10 and 11 and both medikits are left
// out the same way. A person who has just thrown a grenade is therefore moved to another kind if a
// choosable one is held.
constexpr u32 CHOOSABLE_WEAPONS_MASK = 0xf29d799fu;


// Null when PTarget names no usable pool entry, so callers test the result before reading it.
Thing *person_target(const Thing *p) { return thing_in_pool((s32)p->PTarget); }

s16 energy_used(u8 kind) { return weapon_def(kind).EnergyUsed; }

// These five kinds fire on release instead of on the pull. The same five appear in
// weapon_init_shot, which makes the shot, and in weapon_set_timer_for_refire, which sets the
// delay; a new charged kind has to be added to all three.
TqBool kind_is_charged(u8 kind)
{
    return kind == WEP_LASER || kind == WEP_ELEC_LASER || kind == WEP_ROCKET_LAUNCHER || kind == WEP_CHARGED_BEAM
        || kind == WEP_GUIDED_BEAM;
}

void play_once(Thing *p, u16 sample)
{
    weapon_fire_hooks.play_dist_sample(p, sample, 127, 64, 100, 0, 1);
}

// The -1 where play_once passes 0 makes the sample repeat, so whoever starts one here must also
// see to its end, through stop_sample or end_gun_loop.
void play_looped(Thing *p, u16 sample, u16 pitch)
{
    weapon_fire_hooks.play_dist_sample(p, sample, 127, 64, pitch, -1, 1);
}

void stop_sample(const Thing *p, u16 sample) { weapon_fire_hooks.stop_sample_using_heap(p->SelfIndex, sample); }

// Both samples are stopped because a release may come before or after the hum has given way to the
// full-charge sound.
void stop_charge_samples(const Thing *p)
{
    stop_sample(p, SMP_CHARGE_HUM);
    stop_sample(p, SMP_CHARGE_FULL);
}

// The looped firing sound of the uzi or the minigun ends.
void end_gun_loop(Thing *p, u8 kind)
{
    // The sample number includes the agent slot, so two agents firing the same gun have separate
    // loops. The sum must be the one start_gun_loop used, or a different sample would be released
    // and the loop would go on.
    if (kind == WEP_UZI) {
        weapon_fire_hooks.release_looped_sample(p->SelfIndex, (u16)(SMP_UZI_LOOP + agent_slot_or_0(p)));
    } else {
        weapon_fire_hooks.release_looped_sample(p->SelfIndex, (u16)(SMP_MINIGUN_LOOP + agent_slot_or_0(p)));
        play_once(p, (u16)(SMP_MINIGUN_WIND_DOWN + agent_slot_or_0(p)));
    }
    // Without clearing this, start_gun_loop would take the loop for still running and the next
    // burst would be silent.
    p->Flag2 &= ~PF2_FIRE_SOUND_LOOP;
}

void set_anim(Thing *p, u8 mode) { set_person_anim_mode(p, mode); }

} // namespace

// Entries fill the struct by position, so their order must follow the member order of
// WeaponFireHooks. Two neighbours of the same signature could be swapped without the compiler
// objecting.
const WeaponFireHooks weapon_fire_hooks_default = {
    play_dist_sample,
    play_dist_ssample,
    play_sample_using_heap,
    stop_sample_using_heap,
    ReleaseLoopedSample,
    IsSamplePlaying,
    set_playing_sample_pitch,
    init_laser,
    init_laser_6shot,
    init_laser_elec,
    init_laser_beam,
    init_laser_q_sep,
    init_rocket,
    init_grenade,
    init_flamer,
    init_stasis_gun,
    init_time_gun,
    init_c_iff,
    init_air_strike,
    init_taser,
    init_razor_wire,
    update_razor_wire,
    finalise_razor_wire,
    process_vehicle_weapon,
    process_mech_weapon,
    process_mindlash,
    give_take_me_weapon,
    set_person_persuaded,
    get_soul,
    alert_peeps,
    check_persons_target,
    check_persons_target2,
    person_has_weapon_target_within_range,
    calc_person_heavy_weapon_spread,
    person_init_plant_mine_where_standing,
    do_shockwave,
    create_scale_effect,
};
// A writable copy: the code here calls through this table, so replacing an entry redirects that
// call, and assigning weapon_fire_hooks_default puts the normal functions back.
WeaponFireHooks weapon_fire_hooks = weapon_fire_hooks_default;

// The per-turn step ----------------------------------------------------------------

void process_weapon(Thing *p_person)
{
    // The order matters. The blocked mark is cleared before the target checks, the delay is
    // counted down before the weapon is used, and recovery comes before the early returns, so
    // immune people and those in vehicles still recover energy and health.
    TngUPerson &u = p_person->U.UPerson;
    process_energy_alarm(p_person);
    u.Flag3 &= ~PF3_SHOT_BLOCKED;
    process_move_while_firing(p_person);

    // Escorts join their owner's fire.
    if ((p_person->Flag & PF_PERSUADED) || p_person->State == PROTECT_PERSON) {
        Thing *p_owner = thing_in_pool(p_person->Owner);
        Thing *p_target = (p_owner != nullptr) ? person_target(p_owner) : nullptr;
        if (p_target != nullptr && p_target->State == DEAD && (p_owner->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED))
            && weapon_fire_hooks.person_has_weapon_target_within_range(p_person, p_target)) {
            p_person->Flag |= PF_TRIGGER;
            // The escort takes over the owner's target. PF_SAP has to go with it, since a shot
            // with that flag set goes to the marked spot and ignores PTarget.
            p_person->PTarget = p_owner->PTarget;
            p_person->Flag &= ~PF_SAP;
        }
    }

    process_automedkit(p_person);
    // A delay of 0 here means that no shot followed in the last step. During a held burst the
    // delay reaches 0 further down, in process_weapon_continuous_fire, and the next shot sets it
    // again in the same step, so the loop sound is not cut between shots.
    if (u.WeaponTurn == 0)
        process_weapon_wind_down(p_person);
    if (u.MaxStamina != 0)
        process_stamina(p_person);
    process_energy_recovery(p_person);
    process_health_recovery(p_person);
    process_weapon_continuous_fire(p_person);

    if (p_person->Flag & PF_IMMUNE)
        return;
    if (p_person->Flag & PF_IN_VEHICLE) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        if (p_vehicle != nullptr && p_vehicle->Type == TT_VEHICLE) {
            if (p_vehicle->Flag2 & VEHICLE_FLAG2_AWAY)
                return;
            // In a tank or a mech the vehicle's own gun is worked and the weapon in hand is left
            // alone. People in other vehicles fall through and use what they hold.
            if (p_vehicle->SubType == SubTT_VEH_TANK) {
                weapon_fire_hooks.process_vehicle_weapon(p_vehicle, p_person);
                return;
            }
            if (p_vehicle->SubType == SubTT_VEH_MECH) {
                weapon_fire_hooks.process_mech_weapon(p_vehicle, p_person);
                return;
            }
        }
    }
    process_wielded_weapon(p_person);
}

void process_energy_alarm(Thing *p_person)
{
    if (!(p_person->Flag & PF_CONTROLLED))
        return;
    // The alarm follows the local player's first controlled thing, so the energy of other agents,
    // and of other players' agents, does not sound it.
    const Player &plyr = players[local_player_no % PLAYERS_LIMIT];
    if ((s16)plyr.ControlledThing[0] != p_person->SelfIndex)
        return;
    if (p_person->U.UPerson.WeaponEnergy < low_energy_alarm_level)
        low_energy_alarm_play();
    else if ((gameturn & 7) == 0)
        low_energy_alarm_stop();
}

void low_energy_alarm_play(void)
{
    // Called on each turn of low energy. The test keeps the sample from being started again on top
    // of itself.
    if (!weapon_fire_hooks.is_sample_playing(0, SMP_LOW_ENERGY_ALARM, nullptr))
        weapon_fire_hooks.play_sample_using_heap(0, SMP_LOW_ENERGY_ALARM, 127, 64, 100, -1, 1);
}

void low_energy_alarm_stop(void)
{
    if (weapon_fire_hooks.is_sample_playing(0, SMP_LOW_ENERGY_ALARM, nullptr))
        weapon_fire_hooks.stop_sample_using_heap(0, SMP_LOW_ENERGY_ALARM);
}

void process_move_while_firing(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (!(p_person->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)))
        return;
    // Firing breaks off a run, except with razor wire, which is laid while moving, and with empty
    // hands. The speed is worked out again once the running flag is gone.
    if ((p_person->Flag2 & PF2_RUNNING) && u.CurrentWeapon != 0 && !weapon_is_for_spreading_on_ground(u.CurrentWeapon)) {
        set_anim(p_person, gun_out_anim(p_person, 0));
        p_person->Timer1 = RUN_SLOWDOWN_TIMER;
        p_person->StartTimer1 = RUN_SLOWDOWN_TIMER;
        p_person->Flag2 &= ~PF2_RUNNING;
        p_person->Speed = calc_person_speed(p_person);
    }
    if (p_person->Flag & PF_IN_VEHICLE) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        // The trigger is let go in a crashing vehicle, so nothing is fired during the crash. If a
        // weapon was being charged, process_wielded_weapon would see the cleared trigger as a
        // release.
        if (p_vehicle != nullptr && p_vehicle->State == VehSt_CRASHING) {
            p_person->Flag &= ~PF_TRIGGER;
            return;
        }
    }
    // With PF_SAP set the aim is a point on the map, so there is no target to check.
    if (!(p_person->Flag & PF_SAP))
        weapon_fire_hooks.check_persons_target(p_person);
    if (u.Target2 != 0) {
        weapon_fire_hooks.check_persons_target2(p_person);
        return;
    }
    // Agents are not turned toward the target here; other people are, on each turn that they fire.
    // The shift by 8 turns fine coordinates into map units.
    if (p_person->Type == TT_MINE || is_agent(p_person))
        return;
    const Thing *p_target = person_target(p_person);
    if (p_target != nullptr)
        change_person_angle_full(p_person,
            angle_between_points(p_person->X >> 8, p_person->Z >> 8, p_target->X >> 8, p_target->Z >> 8));
}

void process_weapon_continuous_fire(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const u8 kind = u.CurrentWeapon;
    // Kept from before the count so that the code below runs just on the turn the delay runs out.
    // A person whose delay was 0 already leaves at once, and the end of a burst is handled one
    // time.
    const s16 turn_before = u.WeaponTurn;
    // An agent's delay is read from the player's table, where it is kept for each weapon kind, and
    // overwrites the person's own field. Other people count the field itself down.
    if (is_agent(p_person))
        u.WeaponTurn = (s16)player_weapon_time(p_person);
    if (turn_before == 0)
        return;
    if (!is_agent(p_person))
        u.WeaponTurn--;
    if (u.WeaponTurn != 0)
        return;
    // Animations 14 and 15 are the firing poses that gun_out_anim gives for mode 1. With the delay
    // over, the person goes back to holding the weapon, mode 0.
    if ((u.AnimMode == 14 || u.AnimMode == 15) && p_person->Type != TT_MINE)
        set_anim(p_person, gun_out_anim(p_person, 0));
    if (kind != WEP_UZI && kind != WEP_MINIGUN && kind != WEP_FLAMER)
        return;
    // The burst goes on while the trigger is held and the energy exceeds the cost of a shot. This
    // is the same strict comparison as in init_fire_weapon; if the two differed, the loop could
    // sound with no shots or stop during them.
    if (energy_used(kind) < u.WeaponEnergy && (p_person->Flag & PF_TRIGGER))
        return;
    if (kind == WEP_FLAMER) {
        stop_sample(p_person, SMP_FLAMER_LOOP);
        play_once(p_person, SMP_FLAMER_END);
        p_person->Flag2 &= ~PF2_FIRE_SOUND_LOOP;
    } else {
        end_gun_loop(p_person, kind);
    }
}

void process_weapon_wind_down(Thing *p_person)
{
    // The flag alone tells that a loop is sounding; without it there is nothing to release. The
    // flamer is left to process_weapon_continuous_fire, which uses other samples for it.
    if (!(p_person->Flag2 & PF2_FIRE_SOUND_LOOP))
        return;
    const u8 kind = p_person->U.UPerson.CurrentWeapon;
    if (kind == WEP_UZI || kind == WEP_MINIGUN)
        end_gun_loop(p_person, kind);
}

void process_energy_recovery(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (u.WeaponEnergy >= u.MaxEnergy)
        return;
    // People with PF2_QUIET are refilled in one step, even while a delay is running. The others
    // gain 2 a turn, and just while no refire delay is pending.
    if (p_person->Flag2 & PF2_QUIET)
        u.WeaponEnergy = u.MaxEnergy;
    else if (u.WeaponTurn == 0)
        u.WeaponEnergy += 2;
}

void process_health_recovery(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const s32 chest = cybmod_chest_level(&u.UMod);
    if (chest == 4)
        person_set_helath_to_max_limit(p_person);
    // Agents heal on even turns, other people one turn in eight.
    const u32 mask = is_agent(p_person) ? 1 : 7;
    if ((gameturn & mask) != 0 || p_person->Health >= (s32)u.MaxHealth)
        return;
    // Chest level 0 gives 4 points and level 3 gives 16. The strength of the mood, of either sign,
    // cuts that down: at chest level 1 a mood of -20 turns 8 into 4, and a mood of 40 turns it
    // into 2.
    s32 amount = (chest + 1) * 4;
    const s32 m = (u.Mood < 0) ? -(s32)u.Mood : u.Mood;
    if (m > 32)
        amount /= 4;
    else if (m > 16)
        amount /= 2;
    // Bit 2 of the turn is clear whenever the mask 7 lets someone through, so this affects agents
    // alone: under a strong mood they heal on one turn in four.
    if (m > 64 && (gameturn & 2) != 0)
        amount = 0;
    p_person->Health = (s16)(p_person->Health + amount);
}

void process_automedkit(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (!weapons_has_weapon(u.WeaponsCarried, WEP_AUTO_MEDIKIT))
        return;
    // The kit works below an eighth of full health. With MaxHealth 800 the limit is 100: a person
    // at 99 is restored and one at 100 is not. The kit is removed from the set as it is used.
    if (p_person->Health >= (s32)(u.MaxHealth >> 3))
        return;
    p_person->Health = (s16)u.MaxHealth;
    person_weapons_remove_one(p_person, WEP_AUTO_MEDIKIT);
    play_once(p_person, SMP_AUTOMEDIKIT);
}

void process_wielded_weapon(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const u8 kind = u.CurrentWeapon;
    // Weapons that act just by being held come first, then the upkeep of a disguise, then the
    // trigger. The disguise is thus put on and pays its first turn of energy within one step.
    process_weapon_wield_affecting_area(p_person, kind);
    process_clone_disguise(p_person);
    process_wielded_weapon_fire(p_person, kind);
    // Set by init_fire_weapon for a charged kind, possibly in the call just above, so charging
    // begins on the turn of the pull. Other kinds are finished at this point.
    if (!(p_person->Flag & PF_TRIGGER_PRESSED))
        return;

    // Charging.
    if (kind != WEP_ROCKET_LAUNCHER) {
        // A charge costs energy on each turn it is held, until the timer has passed its maximum;
        // that turn brings it back to the maximum instead and costs nothing. The rocket launcher
        // is left out because it pays once, on release.
        if (u.WeaponTimer > CHARGE_TIMER_MAX)
            u.WeaponTimer = CHARGE_TIMER_MAX;
        else
            u.WeaponEnergy -= CHARGE_ENERGY_PER_TURN;
    }
    if (p_person->Flag & PF_TRIGGER) {
        if (u.WeaponTimer == 14) {
            stop_sample(p_person, SMP_CHARGE_HUM);
            play_looped(p_person, SMP_CHARGE_FULL, 100);
        } else {
            // The hum rises with the charge: timer 0 gives pitch 100, the one it was started with,
            // and timer 10 gives 120.
            weapon_fire_hooks.set_sample_pitch(p_person->SelfIndex, SMP_CHARGE_HUM, (u16)((u.WeaponTimer + 50) * 2));
        }
        weapon_inc_timer(p_person, kind);
        // An agent aiming at a marked spot holds the charge until the trigger is let go from
        // outside; the limits below do not apply.
        const TqBool at_spot_agent = is_agent(p_person) && (p_person->Flag & PF_SAP);
        if (!at_spot_agent) {
            s32 limit = 5;
            // People no player steers let go by themselves at a charge that depends on the brain
            // level: 4, 8 or 12 for levels 0, 1 and 2, the maximum from level 3. Besides agents,
            // this covers one thing index in four, at half health or better and on foot; the rest
            // let go at 5.
            if (is_agent(p_person)
                || ((p_person->SelfIndex & 3) == 0 && p_person->Health >= (s32)(u.MaxHealth >> 1)
                    && !(p_person->Flag & PF_IN_VEHICLE))) {
                const s32 brain = person_mod_brain_level(p_person);
                limit = (brain >= 3) ? CHARGE_TIMER_MAX : (brain + 1) * 4;
            }
            if (u.WeaponTimer >= limit && !(p_person->Flag & PF_CONTROLLED))
                p_person->Flag &= ~PF_TRIGGER;
        }
        // A launcher without a target cannot build up its timer. From 0 it gains 2 and is put
        // back, which stays under the lowest limit of 4, so it is not released on its own.
        if (kind == WEP_ROCKET_LAUNCHER && person_target(p_person) == nullptr)
            u.WeaponTimer = 0;
    }
    // The trigger may have been cleared by the limit above, so reaching the limit fires in the
    // same step.
    if (p_person->Flag & PF_TRIGGER)
        return;

    // Release.
    process_weapon_recoil(p_person);
    // The shot must come before the refire timer is set, because it takes its charge from
    // WeaponTimer, which weapon_set_timer_for_refire raises to 5 when it is lower. The other way
    // round, a short tap would fire with a charge of 5.
    weapon_init_shot(p_person, kind);
    if (kind == WEP_ROCKET_LAUNCHER)
        weapon_consume_energy(p_person, kind);
    weapon_set_timer_for_refire(p_person, kind);
    p_person->Flag &= ~PF_TRIGGER_PRESSED;
    // The timer is at least 5 by now, so the mark needs a real charge of 6 or more.
    if (u.WeaponTimer > 5 && kind != WEP_ROCKET_LAUNCHER)
        p_person->Flag |= PF_WEAPON_CHARGED;
}

void weapon_inc_timer(Thing *p_person, u8 kind)
{
    p_person->U.UPerson.WeaponTimer += (kind == WEP_ROCKET_LAUNCHER) ? 2 : 1;
}

void weapon_set_timer_for_refire(Thing *p_person, u8 kind)
{
    TngUPerson &u = p_person->U.UPerson;
    s32 extra = 0;
    // A charge let go early is paid for with a longer delay. Released at timer 2, extra is 3, so
    // the weapon waits ReFireDelay + 3 turns; from 5 upward the wait is ReFireDelay alone.
    if (u.WeaponTimer > 4) {
        set_person_weapon_turn(p_person, (s16)(u.WeaponTimer - 3));
    } else {
        set_person_weapon_turn(p_person, u.WeaponTimer);
        extra = 5 - u.WeaponTimer;
        u.WeaponTimer = 5;
    }
    if (kind == WEP_LASER && p_person->SubType == 7)
        u.WeaponTurn = 1;
    else if (kind == WEP_LASER || kind == WEP_ELEC_LASER || kind == WEP_ROCKET_LAUNCHER || kind == WEP_CHARGED_BEAM
        || kind == WEP_GUIDED_BEAM)
        u.WeaponTurn = (s16)(weapon_def(kind).ReFireDelay + extra);
    // The field was written directly just above. This second call copies the final delay to the
    // player's table, from which an agent's delay is read back on the next step.
    set_person_weapon_turn(p_person, u.WeaponTurn);
}

void set_person_weapon_turn(Thing *p_person, s16 turns)
{
    if (is_agent(p_person)) {
        // Agents run by a script keep no delay: nothing is stored here, and player_weapon_time
        // answers 0 for them.
        if (agent_runs_script(p_person))
            return;
        p_person->U.UPerson.WeaponTurn = turns;
        // An agent no player holds keeps no delay table.
        if (agent_commanding_player(p_person) >= 0)
            player_agent_set_weapon_delay((u8)agent_commanding_player(p_person), agent_owner_slot(p_person),
                p_person->U.UPerson.CurrentWeapon, turns);
        return;
    }
    p_person->U.UPerson.WeaponTurn = turns;
}

// Unlike set_person_weapon_turn, this leaves people alone who are not commanded by a player and
// does not ask about scripts. The result is 0 in every case and carries no information.
s32 set_player_weapon_turn(Thing *p_person, s16 turns)
{
    if (agent_commanded_by_player(p_person)) {
        if (agent_commanding_player(p_person) >= 0)
            player_agent_set_weapon_delay((u8)agent_commanding_player(p_person), agent_owner_slot(p_person),
                p_person->U.UPerson.CurrentWeapon, turns);
        p_person->U.UPerson.WeaponTurn = turns;
    }
    return 0;
}

u16 player_weapon_time(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // For people other than agents this is a plain read with no side effect. For an agent it also
    // counts the delay table down, so it must be called once a turn; a second call would make the
    // weapons ready too early.
    if (!is_agent(p_person))
        return (u16)u.WeaponTurn;
    if (agent_runs_script(p_person))
        return 0;
    // An agent no player holds reads delays out of range: none.
    const u8 plyr = agent_commanding_player(p_person) >= 0 ? (u8)agent_commanding_player(p_person) : (u8)PLAYERS_LIMIT;
    const s32 slot = agent_owner_slot(p_person);
    // Entry 0 counts too: a thrown weapon's last use leaves its delay there.
    for (u8 kind = 0; kind <= 30; kind++) {
        const u8 delay = player_agent_weapon_delay(plyr, slot, kind);
        if (delay != 0)
            player_agent_set_weapon_delay(plyr, slot, kind, delay - 1);
    }
    // In a tank or mech the delay belongs to the vehicle's gun and not to a carried kind, so the
    // person's own field is counted down, stopping at 0.
    if (p_person->Flag & PF_IN_VEHICLE) {
        const Thing *p_vehicle = thing_in_pool(u.Vehicle);
        if (p_vehicle != nullptr && (p_vehicle->SubType == SubTT_VEH_TANK || p_vehicle->SubType == SubTT_VEH_MECH))
            return (u16)((u.WeaponTurn > 0) ? u.WeaponTurn - 1 : 0);
    }
    return player_agent_weapon_delay(plyr, slot, u.CurrentWeapon);
}

void weapon_consume_energy(Thing *p_person, u8 kind)
{
    // The cost is subtracted without a floor, so the energy may become negative.
    // process_clone_disguise relies on that to find an agent who has run out. In a network game
    // the disguise costs half, rounded down.
    s16 used = energy_used(kind);
    if (kind == WEP_CLONE_DISGUISE && in_network_game)
        used = (s16)(used >> 1);
    p_person->U.UPerson.WeaponEnergy -= used;
}

void process_wielded_weapon_fire(Thing *p_person, u8 kind)
{
    TngUPerson &u = p_person->U.UPerson;
    if (kind == WEP_FLAMER) {
        // Other people fire the flamer in bursts: on the last turn of the delay their trigger is
        // let go. Agents keep it for as long as it is held.
        if (u.WeaponTurn == 1 && !is_agent(p_person))
            p_person->Flag &= ~PF_TRIGGER;
        // The flame goes on while the delay runs, even after the trigger is released. This is why
        // the flamer does not wait for the delay to reach 0 as other weapons do.
        if (u.WeaponTurn > 1) {
            init_fire_weapon(p_person);
        } else if (p_person->Flag & PF_TRIGGER) {
            // The sounds start just on the first turn of a pull. PF2_TRIGGER_LAST_TURN keeps a
            // held trigger from starting them again.
            if (u.WeaponTurn == 0 && !(p_person->Flag2 & PF2_TRIGGER_LAST_TURN)) {
                play_looped(p_person, SMP_FLAMER_LOOP, 100);
                play_once(p_person, SMP_FLAMER_START);
                p_person->Flag2 |= PF2_FIRE_SOUND_LOOP;
            }
            init_fire_weapon(p_person);
            // Replaces the 10 that init_fire_weapon puts in when the delay was 0. For a person who
            // is not an agent, 5 counts down to 4, 3 and 2, which fire again, and at 1 the trigger
            // is dropped: four flames to a pull while the energy lasts.
            u.WeaponTurn = 5;
        } else {
            // Between bursts the aim goes back to the facing: the 8 directions become steps of 32
            // on a circle of 256, so direction 3 gives 96.
            u.AimAngle = (u8)(u.Angle * 32);
        }
        return;
    }
    if (kind == WEP_RAZOR_WIRE || kind == WEP_RAZOR_WIRE_2) {
        // Laying wire lasts over many turns: the first pull starts it, a held trigger or
        // PF2_RAZOR_HOLD extends it, and letting go of both finishes it. The refire delay plays no
        // part.
        if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE) {
            if ((p_person->Flag & PF_TRIGGER) || (p_person->Flag2 & PF2_RAZOR_HOLD))
                weapon_fire_hooks.update_razor_wire(p_person);
            else
                weapon_fire_hooks.finalise_razor_wire(p_person);
        } else if (p_person->Flag & PF_TRIGGER) {
            weapon_fire_hooks.init_razor_wire(p_person, (kind == WEP_RAZOR_WIRE) ? 0 : 1);
        }
        return;
    }
    // A new shot needs a pulled trigger, no delay left and no charge in progress. Without the last
    // test a held charge would begin again each turn, since init_fire_weapon resets its timer to
    // 0.
    if (!(p_person->Flag & PF_TRIGGER) || u.WeaponTurn != 0 || (p_person->Flag & PF_TRIGGER_PRESSED))
        return;
    if (kind == 0) {
        // Pulling the trigger with empty hands still alerts the people around the person's own
        // position.
        weapon_fire_hooks.alert_peeps(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8, p_person);
        return;
    }
    process_weapon_recoil(p_person);
    init_fire_weapon(p_person);
}

void process_weapon_wield_affecting_area(Thing *p_person, u8 kind)
{
    s16 energy = 0;
    switch (kind) {
    case WEP_PERSUADER:
    case WEP_PERSUADER_2: {
        // The call gives back a thing index and, through energy, the amount handed on to
        // set_person_persuaded. An index that leads to no thing means nobody was caught this turn.
        Thing *p_found = thing_in_pool(weapon_fire_hooks.process_mindlash(p_person, (kind == WEP_PERSUADER) ? 0 : 1, &energy));
        if (p_found != nullptr)
            weapon_fire_hooks.set_person_persuaded(p_found, p_person, energy);
        break;
    }
    case WEP_TASER:
        weapon_fire_hooks.init_taser(p_person);
        break;
    case WEP_SOUL_DRAIN:
        // The drain works until the holder has twice the normal maximum of health. Adding the
        // thing index to the turn spreads the search, so that different holders look on different
        // turns of the eight.
        if (p_person->Health < 2 * (s32)p_person->U.UPerson.MaxHealth
            && ((p_person->SelfIndex + gameturn) & 7) == 0) {
            Thing *p_found = thing_in_pool(weapon_fire_hooks.process_mindlash(p_person, 2, &energy));
            if (p_found != nullptr)
                weapon_fire_hooks.get_soul(p_found, p_person);
        }
        break;
    case WEP_CLONE_DISGUISE:
        init_clone_disguise(p_person);
        break;
    default:
        break;
    }
}

// Clone disguise ---------------------------------------------------------------------

void init_clone_disguise(Thing *p_person)
{
    static const u8 disguises[4] = {4, 5, 13, 14};
    // Guards the saved type: a second start would store the disguise in DisguiseType, and the
    // person could not get the real SubType back.
    if (p_person->Flag2 & PF2_CLONE_DISGUISE)
        return;
    p_person->U.UPerson.DisguiseType = p_person->SubType;
    const u16 r = LqRandomAnyShort();
    p_person->SubType = disguises[r & 3];
    p_person->Flag2 |= PF2_CLONE_DISGUISE;
    set_anim(p_person, 0);
    p_person->Speed = calc_person_speed(p_person);
}

void process_clone_disguise(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (!(p_person->Flag2 & PF2_CLONE_DISGUISE))
        return;
    weapon_consume_energy(p_person, WEP_CLONE_DISGUISE);
    // An agent without energy puts the item away, which ends the disguise in the test below. Other
    // people keep it for as long as it is their current weapon.
    if (is_agent(p_person) && u.WeaponEnergy < 0)
        u.CurrentWeapon = 0;
    if (u.CurrentWeapon != WEP_CLONE_DISGUISE)
        reset_clone_disguise(p_person);
}

void reset_clone_disguise(Thing *p_person)
{
    if (!(p_person->Flag2 & PF2_CLONE_DISGUISE))
        return;
    p_person->Flag2 &= ~PF2_CLONE_DISGUISE;
    p_person->SubType = p_person->U.UPerson.DisguiseType;
    p_person->Speed = calc_person_speed(p_person);
    reset_person_frame(p_person);
}

// Aiming and poses -----------------------------------------------------------------

void process_weapon_recoil(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // This matters just for shots at a marked spot. It fixes the point in VX, VY and VZ, from
    // which thing_fire_shot_finish_position_at_marked_spot reads it, so it has to run before the
    // shot is made.
    if (!(p_person->Flag & PF_SAP))
        return;
    if (is_agent(p_person) && !agent_runs_script(p_person)) {
        s32 spot[3];
        player_agent_person_get_user_vect(p_person, spot);
        u.ComTimer = -1;
        p_person->VX = spot[0];
        p_person->VY = spot[1];
        p_person->VZ = spot[2];
        return;
    }
    if (!(p_person->Flag & PF_PERSUADED))
        return;
    const Thing *p_owner = thing_in_pool(p_person->Owner);
    if (p_owner == nullptr)
        return;
    s32 x, y, z;
    if (agent_commanding_player(p_owner) >= 0) {
        const Player &plyr = players[agent_commanding_player(p_owner)];
        x = plyr.ShotPoint[0];
        y = plyr.ShotPoint[1];
        z = plyr.ShotPoint[2];
    } else {
        // Any other owner keeps the point it shoots at in its own vector.
        x = p_owner->VX;
        y = p_owner->VY;
        z = p_owner->VZ;
    }
    // The escort shoots at its owner's point but stands elsewhere, so the point is pulled in to
    // the escort's own weapon range, measured from the escort.
    map_limit_distance_to_target_fast(p_person->X >> 8, thing_fine_y(p_person).raw() >> 8, p_person->Z >> 8, &x, &y, &z,
        get_weapon_range(p_person));
    u.ComTimer = -1;
    p_person->VX = x;
    p_person->VY = y;
    p_person->VZ = z;
}

u8 gun_out_anim(Thing *p_person, u8 mode)
{
    // A destroyed person keeps the pose it has, so callers can pass the result to set_anim without
    // a test of their own.
    if (p_person->Flag & PF_DESTROYED)
        return p_person->U.UPerson.AnimMode;
    // Light and heavy guns have parallel poses: mode 0 holds (1 or 2), mode 1 fires (14 or 15) and
    // mode 2 gives 6 or 7. The firing numbers are tested in process_weapon_continuous_fire and
    // must be changed together with it.
    switch (p_person->U.UPerson.CurrentWeapon) {
    case WEP_UZI:
    case WEP_ROCKET_LAUNCHER:
    case WEP_PERSUADER:
    case WEP_SPARE_19:
    case WEP_STASIS_GUN:
    case WEP_SOUL_DRAIN:
    case WEP_TIME_GUN:
        return (mode == 2) ? 6 : (mode == 1) ? 14 : 1;
    case WEP_MINIGUN:
    case WEP_LASER:
    case WEP_ELEC_LASER:
    case WEP_FLAMER:
    case WEP_RIFLE:
    case WEP_CHARGED_BEAM:
    case WEP_GUIDED_BEAM:
        return (mode == 2) ? 7 : (mode == 1) ? 15 : 2;
    default:
        return (p_person->State == WAIT) ? 21 : 0;
    }
}

void choose_best_weapon_for_range(Thing *p_person, s32 distance)
{
    TngUPerson &u = p_person->U.UPerson;
    u32 held = u.WeaponsCarried & CHOOSABLE_WEAPONS_MASK;
    if (p_person->Flag & PF_PERSUADED)
        held &= ~(1u << (WEP_TASER - 1));
    // Two candidates are kept: the hardest hitter that reaches past the distance, and the longest
    // range as a fallback. Both comparisons are strict, so the lower kind wins a tie. If nothing
    // choosable is held, the current weapon stays.
    u8 best_range = 0, best_damage = 0;
    for (u8 kind = 1; kind <= 31; kind++) {
        if (!(held & (1u << (kind - 1))))
            continue;
        const WeaponDef &def = weapon_def(kind);
        if (best_range == 0 || def.RangeBlocks > weapon_def(best_range).RangeBlocks)
            best_range = kind;
        // A block is 256 map units and the range must exceed the distance. At 1280 a weapon of 5
        // blocks does not qualify, one of 6 does.
        if ((s32)def.RangeBlocks * 256 > distance
            && (best_damage == 0 || def.HitDamage > weapon_def(best_damage).HitDamage))
            best_damage = kind;
    }
    if (best_damage != 0)
        u.CurrentWeapon = best_damage;
    else if (best_range != 0)
        u.CurrentWeapon = best_range;
}

void init_shoot_recoil(Thing *p_person, s32 dx, s32 dz)
{
    TngUPerson &u = p_person->U.UPerson;
    const u16 angle = arctan(dx, -dz);
    if ((p_person->Flag2 & PF2_QUIET) || (p_person->Flag & PF_RECOIL))
        return;
    u.SpecialTimer = 3;
    // The angle is out of 2048. At 512 FleeAngle becomes 64 of 256, while Angle becomes 2 + 4 = 6
    // of 8, the opposite direction: the person is pushed one way and faces the other.
    u.FleeAngle = (u8)(angle / 8);
    // Keeps the pose to return to. If the recoil pose is already showing it is not stored, or the
    // person would go back to recoiling.
    if (u.AnimMode != 16)
        u.OldAnimMode = u.AnimMode;
    u.Angle = (u8)(((angle >> 8) + 4) & 7);
    set_anim(p_person, 16);
    p_person->Flag |= PF_RECOIL;
}

// Firing ------------------------------------------------------------------------------

namespace {

void mark_target(Thing *p_person)
{
    if (!is_agent(p_person))
        return;
    const Thing *p_target = person_target(p_person);
    if (p_target != nullptr && !(p_target->Flag & PF_DESTROYED))
        p_person->Flag2 |= PF2_SHOOTING_TARGET;
}

void pay(Thing *p_person, u8 kind) { p_person->U.UPerson.WeaponEnergy -= energy_used(kind); }
void refire(Thing *p_person, u8 kind) { p_person->U.UPerson.WeaponTurn = weapon_def(kind).ReFireDelay; }
void unpress(Thing *p_person) { p_person->Flag &= ~PF_TRIGGER_PRESSED; }

void start_gun_loop(Thing *p_person, u16 first_sample, u16 pitch)
{
    // The loop is started once and then left to run; shots that follow in the burst find the flag
    // set and add no second sound.
    if (!(p_person->Flag2 & PF2_FIRE_SOUND_LOOP))
        play_looped(p_person, (u16)(first_sample + agent_slot_or_0(p_person)), pitch);
    p_person->Flag2 |= PF2_FIRE_SOUND_LOOP;
}

} // namespace

void init_fire_weapon(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (p_person->Flag & PF_SLEEPING)
        return;
    if (p_person->Type != TT_MINE && (p_person->State == NONE_STATE || p_person->State == WAIT))
        set_anim(p_person, gun_out_anim(p_person, 1));
    const u8 kind = u.CurrentWeapon;
    // Strictly more than the cost is needed, so a shot leaves at least 1 point. With less, nothing
    // is fired, and the minigun alone answers with a sound.
    if (u.WeaponEnergy > energy_used(kind)) {
        if (!in_network_game && !is_single_game && is_agent(p_person) && !is_research_weapon_completed(kind)) {
            const u16 r = LqRandomAnyShort();
            // An agent using a weapon whose research is unfinished has 4 chances in 17 that the
            // energy drops to one point above the cost. A kind that pays here is then left with 1
            // point. The value cannot rise, since the test above guarantees at least that much.
            if (r % 17 <= 3)
                u.WeaponEnergy = (s16)(energy_used(kind) + 1);
        }
        // For these kinds the pull just opens the charge. The cost, the shot and the refire delay
        // follow in process_wielded_weapon, so their cases below do no more than mark the target
        // and start the hum.
        if (kind_is_charged(kind)) {
            p_person->Flag |= PF_TRIGGER_PRESSED;
            u.WeaponTimer = 0;
        }
        switch (kind) {
        case WEP_UZI:
            pay(p_person, kind), unpress(p_person), mark_target(p_person);
            init_uzi(p_person);
            refire(p_person, kind);
            start_gun_loop(p_person, SMP_UZI_LOOP, is_agent(p_person) ? SMP_LOOP_PITCH_AGENT : SMP_LOOP_PITCH_OTHER);
            break;
        case WEP_MINIGUN:
            pay(p_person, kind), unpress(p_person), mark_target(p_person);
            init_minigun(p_person);
            refire(p_person, kind);
            start_gun_loop(p_person, SMP_MINIGUN_LOOP, 100);
            break;
        case WEP_LASER:
        case WEP_CHARGED_BEAM:
        case WEP_GUIDED_BEAM:
            mark_target(p_person);
            if (p_person->Flag & PF_CONTROLLED)
                play_looped(p_person, SMP_CHARGE_HUM, 100);
            break;
        case WEP_ELEC_LASER:
            mark_target(p_person);
            if ((p_person->Flag & PF_CONTROLLED) && !(p_person->Flag2 & PF2_QUIET))
                play_looped(p_person, SMP_CHARGE_HUM, 100);
            break;
        case WEP_GRENADE:
        case WEP_THROWN_B:
        case WEP_THROWN_C:
            // An agent uses up one of its stock with each throw. Other people keep the weapon and
            // are moved to another one after the throw.
            if (is_agent(p_person))
                person_weapons_remove_one(p_person, kind);
            pay(p_person, kind);
            weapon_fire_hooks.init_grenade(p_person,
                (kind == WEP_GRENADE) ? SubTT_GREN_NUCLEAR : (kind == WEP_THROWN_B) ? SubTT_GREN_GAS_INSANITY
                                                                                    : SubTT_GREN_GAS_SLEEP);
            play_once(p_person, SMP_GRENADE_THROWN);
            refire(p_person, kind);
            if (!is_agent(p_person))
                choose_best_weapon_for_range(p_person, GRENADE_BEST_RANGE);
            break;
        case WEP_FLAMER:
            pay(p_person, kind);
            weapon_fire_hooks.init_flamer(p_person);
            if (u.WeaponTurn == 0)
                u.WeaponTurn = 10;
            break;
        case WEP_PLANTED_A:
        case WEP_PLANTED_B:
            if (!(p_person->Flag2 & PF2_NO_PLANT))
                weapon_fire_hooks.person_init_plant_mine_where_standing(p_person, kind);
            break;
        case WEP_RIFLE:
            unpress(p_person), pay(p_person, kind), mark_target(p_person);
            init_long_range(p_person);
            refire(p_person, kind);
            play_once(p_person, SMP_RIFLE_FIRED);
            break;
        case WEP_AIR_STRIKE:
            // The strike is taken from the person's weapons and no energy is charged for it.
            weapon_fire_hooks.give_take_me_weapon(p_person, WEP_AIR_STRIKE, -1, p_person->SelfIndex);
            weapon_fire_hooks.init_air_strike(p_person);
            break;
        case WEP_STASIS_GUN:
            pay(p_person, kind), unpress(p_person);
            weapon_fire_hooks.init_stasis_gun(p_person);
            refire(p_person, kind);
            break;
        case WEP_TIME_GUN:
            pay(p_person, kind), unpress(p_person);
            weapon_fire_hooks.init_time_gun(p_person);
            refire(p_person, kind);
            break;
        case WEP_C_IFF:
            person_weapons_remove_one(p_person, kind);
            pay(p_person, kind), unpress(p_person);
            weapon_fire_hooks.init_c_iff(p_person);
            refire(p_person, kind);
            break;
        default:
            break;
        }
    } else if (kind == WEP_MINIGUN) {
        play_once(p_person, (u16)(SMP_MINIGUN_WIND_DOWN + agent_slot_or_0(p_person)));
    }
    // The marked spot is spent with the shot. It is kept while a weapon charges, because the
    // release still aims at it, and for the flamer, which goes on firing on later turns.
    if (!(p_person->Flag & PF_TRIGGER_PRESSED) && u.CurrentWeapon != WEP_FLAMER)
        p_person->Flag &= ~PF_SAP;
    // The cases above write just the person's field. Without this copy player_weapon_time would
    // read the old table entry on the next step and the agent would fire again with no delay.
    if (is_agent(p_person))
        set_player_weapon_turn(p_person, u.WeaponTurn);
}

void weapon_init_shot(Thing *p_person, u8 kind)
{
    // The charge in turns, handed to the beam weapons. The rocket does not receive it.
    const u16 s = (u16)p_person->U.UPerson.WeaponTimer;
    u16 sample = 0;
    switch (kind) {
    case WEP_LASER:
        if (p_person->SubType == 7)
            weapon_fire_hooks.init_laser_6shot(p_person, s);
        else
            weapon_fire_hooks.init_laser(p_person, s);
        sample = SMP_LASER_FIRED;
        break;
    case WEP_ELEC_LASER:
        weapon_fire_hooks.init_laser_elec(p_person, s);
        stop_charge_samples(p_person);
        if (!(p_person->Flag2 & PF2_QUIET))
            play_once(p_person, SMP_FIRE_LASER_ELEC);
        return;
    case WEP_ROCKET_LAUNCHER:
        weapon_fire_hooks.init_rocket(p_person);
        stop_charge_samples(p_person);
        return;
    case WEP_CHARGED_BEAM:
        weapon_fire_hooks.init_laser_beam(p_person, s, WEP_CHARGED_BEAM);
        sample = 5;
        break;
    case WEP_GUIDED_BEAM:
        weapon_fire_hooks.init_laser_q_sep(p_person, s);
        sample = 28;
        break;
    default:
        return;
    }
    stop_charge_samples(p_person);
    play_once(p_person, sample);
}

// Shot geometry ---------------------------------------------------------------------

TqBool thing_fire_shot_start_position(ShotPos *p_out, Thing *p_shooter, u8 kind, u8 barrel)
{
    // Works in fine units and writes to p_out just on success. On false the caller must drop the
    // shot, as p_out still holds whatever it held before.
    s32 x = p_shooter->X, y = thing_fine_y(p_shooter).raw(), z = p_shooter->Z;
    if (p_shooter->Type == TT_VEHICLE && p_shooter->SubType == SubTT_VEH_TANK) {
        const Thing *p_turret = thing_in_pool(p_shooter->U.UVehicle.Turret);
        if (p_turret == nullptr || p_turret->Type == TT_NONE || (p_turret->Flag & TngF_Destroyed)) {
            LqErrorLog("KRVN: %s: Tank %d has no turret %d for %s shot\n", __func__, p_shooter->SelfIndex,
                p_shooter->U.UVehicle.Turret, weapon_codename(kind));
            return false;
        }
        const s32 a = p_turret->U.UVehicle.Heading;
        // The muzzles lie 448 of 2048 to either side of the turret's heading, and bit 0 of barrel
        // picks the side. The turret's X and Z are added to the tank's, so they are offsets and
        // not places on the map.
        const s32 b = (barrel & 1) ? ((a + 448) & 2047) : ((a - 448) & 2047);
        x = p_shooter->X + p_turret->X - (lq_sin(b) * 3 / 2);
        z = p_shooter->Z + p_turret->Z - (lq_cos(b) * 3 / 2);
        // On the twin turret bit 1 of barrel picks the row: barrels 0 and 1 are the upper pair, 2
        // and 3 the lower. Other turrets have a single height and ignore that bit.
        if (p_turret->StartFrame != TURRET_FRAME_TWIN)
            y = thing_fine_y(p_shooter).raw() + thing_fine_y(p_turret).raw() + SHOT_HEIGHT_TURRET;
        else
            y = thing_fine_y(p_shooter).raw() + thing_fine_y(p_turret).raw() + ((barrel & 2) ? SHOT_HEIGHT_TURRET_LOW : SHOT_HEIGHT_TURRET_HIGH);
    } else if (p_shooter->Type == TT_VEHICLE) {
        // Among other vehicles the mech alone can fire from here, and not rockets; those are
        // refused with a log line.
        if (p_shooter->SubType != SubTT_VEH_MECH || kind == WEP_ROCKET_LAUNCHER) {
            LqErrorLog("KRVN: %s: Vehicle %d of subtype %d cannot fire %s shot from here\n", __func__,
                p_shooter->SelfIndex, p_shooter->SubType, weapon_codename(kind));
            return false;
        }
        const s32 a = p_shooter->U.UVehicle.Heading;
        x = p_shooter->X + ((lq_sin(a) * -96) >> 8);
        z = p_shooter->Z + ((lq_cos(a) * -96) >> 8);
        // One map unit higher for each barrel number, so shots from several barrels do not start
        // at the same point.
        y = thing_fine_y(p_shooter).raw() + barrel * 256 + SHOT_HEIGHT_MECH;
    } else if (p_shooter->Type == TT_PERSON && !(p_shooter->Flag2 & PF2_QUIET)) {
        const s32 dx = angle_direction[p_shooter->U.UPerson.Angle & 7][0];
        const s32 dz = angle_direction[p_shooter->U.UPerson.Angle & 7][1];
        // A rocket or grenade starts a quarter as far in front of the person as a bullet or beam
        // does.
        const s32 reach = (kind == WEP_ROCKET_LAUNCHER || kind == WEP_GRENADE) ? 32 : 128;
        x += dx * reach;
        z += dz * reach;
        y += (kind == WEP_GRENADE) ? SHOT_HEIGHT_GRENADE : SHOT_HEIGHT_HAND;
    } else if (p_shooter->Type == TT_BUILDING) {
        if (p_shooter->SubType == SubTT_BLD_MGUN) {
            const s32 a = p_shooter->U.UObject.AngleY;
            const s32 b = barrel ? ((a + 48) & 2047) : ((a - 48) & 2047);
            x = x + lq_sin(b) * 3 / 2;
            z = z - lq_cos(b) * 3 / 2;
        }
    } else {
        // People with PF2_QUIET and the remaining thing types fire from straight above their own
        // position, without a step forward.
        y += SHOT_HEIGHT_HAND;
    }
    // A muzzle offset can carry the start over the edge of the map when the shooter stands close
    // to it.
    if (x < 0 || x > SHOT_MAP_FINE_MAX || z < 0 || z > SHOT_MAP_FINE_MAX) {
        LqErrorLog("KRVN: %s: Start position for %s shot is beyond map area\n", __func__, weapon_codename(kind));
        return false;
    }
    p_out->X = x;
    p_out->Y = y;
    p_out->Z = z;
    return true;
}

namespace {

void thing_fire_shot_target_log(const char *func, const Thing *p_person, u8 kind, const ShotPos *p_start, const ShotPos *p_end,
    const Thing *p_target, const char *outcome)
{
    if (!(debug_log_things & 0x4))
        return;
    LqSyncLog("KRVN: %s: Attacker %s %d shot %s from Coord(%d,%d,%d) to Coord(%d,%d,%d), target %s %d %s\n", func,
        thing_type_name(p_person->Type, p_person->SubType), p_person->SelfIndex, weapon_codename(kind),
        p_start->X >> 8, p_start->Y >> 8, p_start->Z >> 8, p_end->X >> 8, p_end->Y >> 8, p_end->Z >> 8,
        thing_type_name(p_target->Type, p_target->SubType), p_target->SelfIndex, outcome);
}

void thing_fire_shot_at_spot_log(const char *func, const Thing *p_person, u8 kind, const ShotPos *p_start, const ShotPos *p_end,
    const char *where)
{
    if (!(debug_log_things & 0x4))
        return;
    LqSyncLog("KRVN: %s: Attacker %s %d shot %s from Coord(%d,%d,%d) to Coord(%d,%d,%d), %s\n", func,
        thing_type_name(p_person->Type, p_person->SubType), p_person->SelfIndex, weapon_codename(kind),
        p_start->X >> 8, p_start->Y >> 8, p_start->Z >> 8, p_end->X >> 8, p_end->Y >> 8, p_end->Z >> 8, where);
}

} // namespace

void thing_fire_shot_finish_position_at_marked_spot(ShotPos *p_out, const ShotPos *p_start, Thing *p_person, u8 kind)
{
    // The marked spot is in map units and the shot in fine units, hence the shift by 8.
    p_out->X = p_person->VX << 8;
    p_out->Z = p_person->VZ << 8;
    if (kind == WEP_STASIS_GUN) {
        s32 h = 0;
        if (person_has_slot_in_any_player_dcontrol(p_person->SelfIndex))
            h = player_agent_person_clear_user_vect_y(p_person);
        // The ground is read at the spot's map coordinates.
        p_out->Y = (h != 0) ? (h << 8) : (alt_at_point((s16)p_person->VX, (s16)p_person->VZ).raw() + SHOT_SPOT_HEIGHT);
    } else {
        p_out->Y = p_person->VY * 256 + ((kind == WEP_ROCKET_LAUNCHER) ? SHOT_SPOT_HEIGHT : 0);
    }
    thing_fire_shot_at_spot_log(__func__, p_person, kind, p_start, p_out, "at marked spot");
}

void thing_fire_shot_finish_position_straight_forward(ShotPos *p_out, const ShotPos *p_start, Thing *p_person, u8 kind)
{
    // The line runs level for the full range of the weapon. It has no target, so the caller treats
    // the end as open ground.
    const s32 r = get_persons_weapon_range(p_person, kind);
    const s32 dx = angle_direction[p_person->U.UPerson.Angle & 7][0];
    const s32 dz = angle_direction[p_person->U.UPerson.Angle & 7][1];
    p_out->X = p_start->X + r * dx;
    p_out->Y = p_start->Y;
    p_out->Z = p_start->Z + r * dz;
    thing_fire_shot_at_spot_log(__func__, p_person, kind, p_start, p_out, "straight forward");
}

s16 thing_fire_shot_finish_position_toward_target(ShotPos *p_out, const ShotPos *p_start, Thing *p_person,
    Thing *p_target, u8 kind)
{
    // Height aimed at above the target's base: 10 by default, 20 for rockets. A destroyed or
    // knocked-out target is aimed at on its base, as is whatever the stasis gun fires at.
    s32 h = 10;
    if (kind == WEP_ROCKET_LAUNCHER)
        h = 20;
    else if (kind == WEP_STASIS_GUN || (p_target->Flag & PF_DESTROYED)
        || (p_target->Type == TT_PERSON && (p_target->Flag2 & PF2_KNOCKED_OUT)))
        h = 0;
    p_out->X = p_target->X;
    // A building keeps its height eightfold: every target is aimed at in fine units.
    p_out->Y = (thing_height_fine(p_target) + alt_to_fine(AltHeight(h))).raw();
    p_out->Z = p_target->Z;
    // process_weapon clears this flag at the start of the person's step. Without it the target
    // counts as reached and no distance is worked out.
    if (!(p_person->U.UPerson.Flag3 & PF3_SHOT_BLOCKED)) {
        thing_fire_shot_target_log(__func__, p_person, kind, p_start, p_out, p_target, "reached");
        return p_target->SelfIndex;
    }
    const s32 r = get_persons_weapon_range(p_person, kind);
    const s32 dx = p_out->X - p_start->X, dy = p_out->Y - p_start->Y, dz = p_out->Z - p_start->Z;
    const s32 d = map_distance_deltas_fast(dx >> 8, dy >> 8, dz >> 8);
    // The target's radius is added to the range, so its near side is enough. Beyond that the end
    // is pulled back along the line: at range 1500 and distance 2000 a dx of 512000 becomes
    // 384000. The product is taken in 64 bits because it can exceed 32. The 0 tells the caller
    // that no target was reached.
    if (r + p_target->Radius < d) {
        p_out->X = p_start->X + (s32)((s64)dx * r / d);
        p_out->Y = p_start->Y + (s32)((s64)dy * r / d);
        p_out->Z = p_start->Z + (s32)((s64)dz * r / d);
        thing_fire_shot_target_log(__func__, p_person, kind, p_start, p_out, p_target, "too far");
        return 0;
    }
    thing_fire_shot_target_log(__func__, p_person, kind, p_start, p_out, p_target, "unexpectedly reached");
    return p_target->SelfIndex;
}

// Instant-hit guns -----------------------------------------------------------------

namespace {

// What sets the three bullet guns apart; damage, range and cost come from the weapon definitions.
// The two speeds multiply the sparks' velocity, one for blood and one for other hits.
struct InstantGun {
    u8 kind;
    u16 hit_kind;
    s32 splash_life;
    s32 sparks;
    s32 speed_blood;
    s32 speed_other;
};

// Whether sparks from a struck person are blood: on foot, alive, unshielded.
TqBool person_bleeds(const Thing *p)
{
    return !(p->Flag & (PF_IN_VEHICLE | PF_DESTROYED)) && p->U.UPerson.ShieldEnergy <= 0;
}

void instant_hit_shot(Thing *p_person, const InstantGun &gun)
{
    ShotPos start, end;
    if (!thing_fire_shot_start_position(&start, p_person, gun.kind, 0))
        return;
    s16 target_idx = 0;
    // Stays true while no target is reached. Then the end point is treated as a place on the
    // floor, which may splash or feel the small shockwave.
    TqBool open = true;
    Thing *p_target = person_target(p_person);
    if (p_person->Flag & PF_SAP) {
        thing_fire_shot_finish_position_at_marked_spot(&end, &start, p_person, gun.kind);
        // Cleared once the end point is known, so that the next shot aims at a target again unless
        // a new spot is marked.
        p_person->Flag &= ~PF_SAP;
    } else if (p_target != nullptr) {
        target_idx = thing_fire_shot_finish_position_toward_target(&end, &start, p_person, p_target, gun.kind);
        open = (target_idx == 0);
    } else {
        thing_fire_shot_finish_position_straight_forward(&end, &start, p_person, gun.kind);
    }
    const s32 sx = start.X >> 8, sz = start.Z >> 8;
    const AltHeight start_y = fine_to_alt(shot_fine_y(start));
    const s32 sy = start_y.raw();
    s32 ex = end.X >> 8, ez = end.Z >> 8;
    AltHeight end_y = fine_to_alt(shot_fine_y(end));
    if (gun.kind == WEP_MINIGUN)
        weapon_sweep(p_person, &ex, &end_y, &ez);
    u8 tracer_kind = 0;
    const s32 r = bul_path_end(sx, start_y, sz, &ex, &end_y, &ez, BULLET_RADIUS, p_person, &tracer_kind);
    const s32 ey = end_y.raw();
    const s16 damage = weapon_def(gun.kind).HitDamage;
    const s16 attacker = p_person->SelfIndex;
    TqBool blood = false, sparks = true;
    // Negative results must be handled first: they hold a wall entry with its sign turned, and
    // their high bits would also match the flag tests below.
    if (r < 0) {
        if (tracer_kind == COLHIT_VECTOR)
            bul_hit_vector(ex, end_y, ez, (s16)-r, WALL_BULLET_DAMAGE, gun.hit_kind);
        p_person->U.UPerson.Flag3 |= PF3_SHOT_BLOCKED;
    } else if (r & TRACE_HIT_GROUND) {
        // The bullet went into the ground.
    } else if (r & TRACE_HIT_STATIC) {
        // The index of a static is in the low 16 bits and is handed on negated, which tells it
        // apart from the index of an ordinary thing.
        thing_hit_by_bullet((s16)-(r & 0xFFFF), damage, ex - sx, ey - sy, ez - sz, attacker, gun.hit_kind);
    } else if (r > 0) {
        const Thing *p_hit = thing_in_pool(r);
        if (p_hit != nullptr && p_hit->Type == TT_PERSON) {
            blood = person_bleeds(p_hit);
            // A person who does not bleed, because of a shield, a vehicle or being destroyed,
            // gives off no sparks. Things other than people give sparks of the ordinary colour.
            sparks = blood;
        }
        // Damage goes to what stood in the way, which need not be the chosen target.
        thing_hit_by_bullet((s16)r, damage, ex - sx, ey - sy, ez - sz, attacker, gun.hit_kind);
    } else if (target_idx != 0) {
        Thing *p_hit = &things[target_idx];
        if (p_hit->Flag & PF_DESTROYED)
            weapon_shooting_creates_unkn2(p_hit->X >> 8, fine_to_alt(thing_height_fine(p_hit)), p_hit->Z >> 8);
        if (p_hit->Type == TT_PERSON) {
            blood = person_bleeds(p_hit);
            sparks = blood;
        }
        thing_hit_by_bullet(target_idx, damage, ex - sx, ey - sy, ez - sz, attacker, gun.hit_kind);
    }
    if (open) {
        // A bullet that ends in water or sludge leaves just the splash: no shockwave, no sparks
        // and nobody alerted.
        if (weapon_shooting_fluid_creates_splash(ex, ez, SPLASH_SCALE, gun.splash_life))
            return;
        weapon_fire_hooks.do_shockwave(ex, end_y, ez, MINE_TRIGGER_RADIUS, 1, p_person);
    }
    if (sparks)
        init_sparks(ex, end_y, ez, gun.sparks, blood ? gun.speed_blood : gun.speed_other, blood);
    if (damage != 0 && !(p_person->Flag2 & PF2_QUIET))
        weapon_fire_hooks.alert_peeps(ex, end_y, ez, p_person);
}

} // namespace

void init_uzi(Thing *p_person) { instant_hit_shot(p_person, InstantGun{WEP_UZI, HIT_UZI, 8, 3, 2, 2}); }
void init_minigun(Thing *p_person) { instant_hit_shot(p_person, InstantGun{WEP_MINIGUN, HIT_MINIGUN, 8, 4, 2, 3}); }
void init_long_range(Thing *p_person) { instant_hit_shot(p_person, InstantGun{WEP_RIFLE, HIT_RIFLE, 1, 3, 2, 4}); }

void weapon_sweep(Thing *p_person, s32 *p_x, AltHeight *p_y, s32 *p_z)
{
    const s32 s = weapon_fire_hooks.calc_person_heavy_weapon_spread(p_person);
    // Small spreads count as a steady aim and leave the end point as it is.
    if (s <= 9)
        return;
    const s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    const AltHeight py = fine_to_alt(thing_fine_y(p_person));
    const s32 d = map_distance_coords_fast(px, py.raw(), pz, *p_x, p_y->raw(), *p_z);
    const s32 a = arctan(*p_x - px, pz - *p_z);
    // The aim swings to and fro with the turns like a triangle wave. With spread 64, a sum of
    // index and turn of 5 gives 80; without jitter that folds back to 48, and less 32 the shot
    // goes 16 of 2048 to one side. The jitter adds -16 to 15. The height of the end point is not
    // changed.
    s32 k = (s32)(((u32)(p_person->SelfIndex + gameturn) * 16u) % (u32)(2 * s));
    const u16 jitter = LqRandomAnyShort();
    k += (jitter & 31) - 16;
    if (k > s)
        k = 2 * s - k;
    k -= s / 2;
    const s32 b = (a + k) & 2047;
    *p_x = px + (s32)(((s64)lq_sin(b) * d) >> 16);
    *p_z = pz + (s32)(((s64)lq_cos(b) * d) >> 16);
}

void bul_hit_vector(s32 x, AltHeight y, s32 z, s16 entry, s16 damage, u16 hit_kind)
{
    ASM_bul_hit_vector(x, y, z, entry, damage, hit_kind);
}

// The hit point and the hit kind are taken and not used.
void ASM_bul_hit_vector(s32 x, AltHeight y, s32 z, s16 entry, s16 damage, u16 hit_kind)
{
    (void)x, (void)y, (void)z, (void)hit_kind;
    // Entry 0 means no wall, and the tables may not be loaded. Both indices are checked against
    // their limits before they are used.
    if (game_col_vects_list == nullptr || game_col_vects == nullptr || entry <= 0
        || (u32)entry >= game_col_vects_list_limit)
        return;
    const ColVectList *p_ent = &game_col_vects_list[entry];
    if (p_ent->Vect >= game_col_vects_limit || game_col_vects[p_ent->Vect].Face == 0)
        return;
    s16 owner = p_ent->Owner;
    if (owner <= 0 || owner >= THINGS_LIMIT || thing_is_destroyed(owner))
        return;
    Thing *p_bldng = &things[owner];
    weapon_fire_hooks.play_dist_sample(p_bldng, SMP_BULLET_HITS_BUILDING, 127, 64, 100, 0, 1);
    // The building falls when its health goes below 0, so one left at exactly 0 still stands.
    // During collapse_building the record holds the health from before the hit; the new value is
    // written afterwards.
    s32 health = p_bldng->Health - (damage >> 1);
    if (health < 0)
        collapse_building(p_bldng->X >> 8, eighths_to_alt(thing_map_height(p_bldng)), p_bldng->Z >> 8, p_bldng);
    p_bldng->Health = (s16)health;
}

// Impact effects ----------------------------------------------------------------------

SimpleThing *init_spark(s32 x, AltHeight y, s32 z)
{
    if (x < 0 || x > MAP_COORD_MAX || z < 0 || z > MAP_COORD_MAX)
        return nullptr;
    // In a game neither networked nor recorded, sparks outside the view are skipped. The test
    // depends on what this machine shows, and a skipped spark also skips two random draws, so with
    // it the random sequence would differ between machines or on replay.
    if (!in_network_game && !pktrec_mode && !area_overlaps_render_area(x, z, overall_scale * 5 / 256))
        return nullptr;
    const u16 r1 = LqRandomAnyShort() & 2047;
    const u16 r2 = LqRandomAnyShort() & 2047;
    // Sparks stop short of the full table, which leaves the last small things to other effects.
    if (sthings_used >= SPARK_TAKE_LIMIT)
        return nullptr;
    const s16 idx = get_new_sthing();
    if (idx == 0)
        return nullptr;
    SimpleThing *p = &sthings[idx];
    clear_sthing_record(p);
    p->Type = TT_SPARK;
    p->SubType = 0;
    p->State = 0;
    p->X = x << 8;
    set_thing_fine_y(p, alt_to_fine(AltHeight(y.raw() & 0xFFFFFF)));
    p->Z = z << 8;
    p->Radius = SPARK_RADIUS;
    p->Timer1 = SPARK_TIMER;
    p->StartTimer1 = SPARK_TIMER;
    p->Flag = TngF_Unkn0004;
    p->Scale = colour_lookup[1];
    // The sideways parts reach about 2048 either way and the vertical one about 512, so sparks
    // spread more than they rise. Even at the highest burst speed of 4 the products fit 16 bits.
    p->U.UEffect.VX = (s16)((lq_sin(r1) >> 8) * 8);
    p->U.UEffect.VY = (s16)((lq_cos(r1) >> 8) * 2);
    p->U.UEffect.VZ = (s16)((lq_sin(r2) >> 8) * 8);
    add_node_sthing(idx);
    return p;
}

void init_sparks(s32 x, AltHeight y, s32 z, s32 count, s32 speed, TqBool blood)
{
    const u16 colour = blood ? colour_lookup[1] : colour_lookup[4];
    for (s32 i = 0; i < count; i++) {
        // A null ends the burst, since the sparks share one position and the next would normally
        // fail for the same reason. The shorter timer and the chosen colour then replace the
        // defaults of init_spark.
        SimpleThing *p = init_spark(x, y, z);
        if (p == nullptr)
            return;
        p->Timer1 = BURST_SPARK_TIMER;
        p->Scale = colour;
        p->U.UEffect.VX = (s16)(p->U.UEffect.VX * speed);
        p->U.UEffect.VY = (s16)(p->U.UEffect.VY * speed);
        p->U.UEffect.VZ = (s16)(p->U.UEffect.VZ * speed);
    }
}

TqBool weapon_shooting_fluid_creates_splash(s32 x, s32 z, s32 scale, s32 life)
{
    u16 frame, sample;
    u8 subtype;
    // The result tells whether the floor is a fluid, not whether an effect was made: with no free
    // slot it is still true, and the caller still treats the bullet as swallowed.
    if (map_floor_is_water((s16)x, (s16)z)) {
        frame = FRAME_SPLASH_WATER, subtype = SubTT_SEFF_SPLASH_WATER, sample = SMP_SPLASH_WATER;
    } else if (map_floor_is_sludge((s16)x, (s16)z)) {
        frame = FRAME_SPLASH_SLUDGE, subtype = SubTT_SEFF_SPLASH_SLUDGE, sample = SMP_SPLASH_SLUDGE;
    } else {
        return false;
    }
    SimpleThing *p =
        weapon_fire_hooks.create_scale_effect(x, fine_to_alt(alt_at_point((s16)x, (s16)z)), z, frame, life);
    if (p != nullptr) {
        p->SubType = subtype;
        const u16 r = LqRandomAnyShort();
        // The size varies from shot to shot: with a scale of 62 the result lies between 62 and
        // 189.
        p->Scale = (u16)(scale + (r & 127));
        weapon_fire_hooks.play_dist_ssample(p, sample, 127, 64, 100, 0, 1);
    }
    return true;
}

TqBool weapon_shooting_floor_creates_smoke(s32 x, s32 z)
{
    // Despite the name, a solid floor gives no smoke: the effect appears on water and sludge, and
    // elsewhere the answer is false.
    if (!map_floor_is_water((s16)x, (s16)z) && !map_floor_is_sludge((s16)x, (s16)z))
        return false;
    SimpleThing *p =
        weapon_fire_hooks.create_scale_effect(x, fine_to_alt(alt_at_point((s16)x, (s16)z)), z, FRAME_FLOOR_SMOKE, 8);
    if (p != nullptr)
        p->SubType = SubTT_SEFF_SPLASH_SLUDGE;
    return true;
}

void weapon_shooting_creates_unkn2(s32 x, AltHeight y, s32 z)
{
    const u16 rx = LqRandomAnyShort();
    // The puff is moved by -32 to 31 map units on each axis, so repeated hits on one body do not
    // pile up on the same point.
    const s32 px = x + (rx & 63) - 32;
    const u16 rz = LqRandomAnyShort();
    const s32 pz = z + (rz & 63) - 32;
    SimpleThing *p = weapon_fire_hooks.create_scale_effect(px, y, pz, FRAME_BULLET_PUFF, 40);
    if (p == nullptr)
        return;
    p->SubType = SubTT_SEFF_SPLASH_SLUDGE;
    p->Scale = 256;
    weapon_fire_hooks.play_dist_ssample(p, SMP_PUFF, 127, 64, 100, 0, 1);
}

void shot_alerts_peeps(Thing *p_shot)
{
    Thing *p_owner = thing_in_pool(p_shot->Owner);
    // A shot whose owner is gone, or has PF2_QUIET, alerts nobody.
    if (p_owner == nullptr || (p_owner->Flag2 & PF2_QUIET))
        return;
    switch (p_shot->Type) {
    case TT_ROCKET:
    case TT_GRENADE:
        // People are alerted around the place the shot is going to, not around the shooter.
        // Rockets and grenades keep that place in their target fields, straight beams in VX and
        // VZ.
        weapon_fire_hooks.alert_peeps(p_shot->U.UWeapon.TargetX, shot_target_alt(p_shot), p_shot->U.UWeapon.TargetZ,
            p_owner);
        break;
    case TT_LASER11:
    case TT_LASER_ELEC:
    case TT_LASER29:
    case TT_LASER38:
        weapon_fire_hooks.alert_peeps(p_shot->VX, beam_end_alt(p_shot), p_shot->VZ, p_owner);
        break;
    case TT_LASER_GUIDED: {
        // A guided beam uses where its target is now; once the target is gone, nobody is alerted.
        const Thing *p_target = person_target(p_shot);
        if (p_target != nullptr)
            weapon_fire_hooks.alert_peeps(p_target->X >> 8, fine_to_alt(thing_fine_y(p_target)), p_target->Z >> 8,
                p_owner);
        break;
    }
    default:
        break;
    }
}

Thing *new_shot_thing(const char *func)
{
    const s16 idx = get_new_thing();
    // Index 0 stands for a full table. The caller must test for null; otherwise it gets a cleared
    // record and has to fill in the type, the owner and the position itself.
    if (idx == 0) {
        LqErrorLog("KRVN: %s: No thing slots for a shot\n", func);
        return nullptr;
    }
    Thing *p = &things[idx];
    clear_thing_record(p);
    return p;
}
