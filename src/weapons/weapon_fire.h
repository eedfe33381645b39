// Weapons fire: the per-turn weapon step of a person (charging, releasing,
// refire delays, energy and health recovery, looped firing sounds, the clone
// disguise), the firing dispatcher, the geometry of a shot's start and end,
// the instant-hit guns (uzi, minigun, long range rifle) and their impacts.
#pragma once
#include "lqtypes.h"
#include "thing.h"

struct SampleInfo;
struct SNDSAMPLE;
struct Thing;
struct SimpleThing;

// Samples of the weapon step and the instant-hit guns.
enum WeaponFireSamples : u16 {
    SMP_AUTOMEDIKIT = 2,
    SMP_FIRE_LASER_ELEC = 6,
    SMP_CHARGE_HUM = 7,
    SMP_FLAMER_START = 13,
    SMP_FLAMER_LOOP = 14,
    SMP_FLAMER_END = 15,
    SMP_LASER_FIRED = 18,
    SMP_RIFLE_FIRED = 33,
    SMP_GRENADE_THROWN = 36,
    SMP_CHARGE_FULL = 52,
    SMP_PUFF = 68,
    SMP_UZI_LOOP = 80,      // + agent slot
    SMP_MINIGUN_LOOP = 84,  // + agent slot
    SMP_MINIGUN_WIND_DOWN = 88, // + agent slot
    SMP_LOW_ENERGY_ALARM = 93,
};

// Hit kinds the instant-hit guns pass with their hits.
enum BulletHitKinds : u16 {
    HIT_UZI = 1,
    HIT_LASER_ELEC = 2,
    HIT_LASER_BEAM = 3,
    HIT_LASER = 4,
    HIT_ROCKET = 6,
    HIT_MINIGUN = 7,
    HIT_RIFLE = 8,
    HIT_CRATER = 9,
    HIT_STRAND = 10,
};

// Hit codes of the line tracers (besides a negative scenery entry and a
// positive `Thing` index).
enum TracerHitCodes : s32 {
    TRACE_HIT_STATIC = 0x40000000,
    TRACE_HIT_GROUND = 0x20000000,
};

// Scale effects the impacts make besides the splashes of the thing world.
enum WeaponImpactFrames : u16 {
    FRAME_FLOOR_SMOKE = 1090,
    FRAME_BULLET_PUFF = 1054,
};

enum WeaponFireLimits {
    SPARK_TAKE_LIMIT = 1496,     // no spark once this many simple things are used
    SHOT_MAP_FINE_MAX = 0x7FFFFF, // a shot's start lies within the map
    CHARGE_TIMER_MAX = 15,
    CHARGE_ENERGY_PER_TURN = 8,
};

// The calls the weapon step makes into Parts written elsewhere and into the
// sound library, in one table so that tests can record them.
struct WeaponFireHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_sample_using_heap)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*release_looped_sample)(s32 source, s16 sample);
    TqBool (*is_sample_playing)(s32 source, s16 sample, SNDSAMPLE *handle);
    void (*set_sample_pitch)(s16 source, u16 sample, u16 pitch);
    // Launchers of the projectile and beam weapons.
    void (*init_laser)(Thing *p_person, u16 strength);
    void (*init_laser_6shot)(Thing *p_person, u16 strength);
    void (*init_laser_elec)(Thing *p_person, u16 strength);
    void (*init_laser_beam)(Thing *p_person, u16 strength, u8 kind);
    void (*init_laser_q_sep)(Thing *p_person, u16 strength);
    void (*init_rocket)(Thing *p_person);
    void (*init_grenade)(Thing *p_person, u16 subtype);
    void (*init_flamer)(Thing *p_person);
    void (*init_stasis_gun)(Thing *p_person);
    void (*init_time_gun)(Thing *p_person);
    void (*init_c_iff)(Thing *p_person);
    void (*init_air_strike)(Thing *p_person);
    void (*init_taser)(Thing *p_person);
    void (*init_razor_wire)(Thing *p_person, u8 type);
    void (*update_razor_wire)(Thing *p_person);
    void (*finalise_razor_wire)(Thing *p_person);
    void (*process_vehicle_weapon)(Thing *p_vehicle, Thing *p_person);
    void (*process_mech_weapon)(Thing *p_vehicle, Thing *p_person);
    s16 (*process_mindlash)(Thing *p_person, u8 mode, s16 *p_energy);
    void (*give_take_me_weapon)(Thing *p_person, u16 kind, s32 delta, s16 item);
    // People.
    void (*set_person_persuaded)(Thing *p_person, Thing *p_persuader, s16 energy);
    void (*get_soul)(Thing *p_person, Thing *p_taker);
    void (*alert_peeps)(s32 x, AltHeight y, s32 z, Thing *p_person);
    void (*check_persons_target)(Thing *p_person);
    void (*check_persons_target2)(Thing *p_person);
    TqBool (*person_has_weapon_target_within_range)(Thing *p_person, Thing *p_target);
    s32 (*calc_person_heavy_weapon_spread)(Thing *p_person);
    StateChangeResult (*person_init_plant_mine_where_standing)(Thing *p_person, u8 kind);
    // Effects.
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    SimpleThing *(*create_scale_effect)(s32 x, AltHeight y, s32 z, u16 frame, s32 duration);
};
extern WeaponFireHooks weapon_fire_hooks;
extern const WeaponFireHooks weapon_fire_hooks_default;

// A shot position: fine units (map coordinate << 8).
struct ShotPos {
    s32 X;
    s32 Y;   // fine units
    s32 Z;
};
inline FineHeight shot_fine_y(const ShotPos &p) { return FineHeight(p.Y); }
// A rocket's or grenade's target point: its height in altitude units.
inline AltHeight shot_target_alt(const Thing *p_shot) { return AltHeight(p_shot->U.UWeapon.TargetY); }
inline void set_shot_target_alt(Thing *p_shot, AltHeight y) { p_shot->U.UWeapon.TargetY = (s16)y.raw(); }

// The per-turn weapon step and its parts.
void process_weapon(Thing *p_person);
void process_wielded_weapon(Thing *p_person);
void process_wielded_weapon_fire(Thing *p_person, u8 kind);
void process_weapon_wield_affecting_area(Thing *p_person, u8 kind);
void process_weapon_continuous_fire(Thing *p_person);
void process_weapon_wind_down(Thing *p_person);
void process_move_while_firing(Thing *p_person);
void process_energy_alarm(Thing *p_person);
void low_energy_alarm_play(void);
void low_energy_alarm_stop(void);
void process_energy_recovery(Thing *p_person);
void process_health_recovery(Thing *p_person);
void process_automedkit(Thing *p_person);
void process_clone_disguise(Thing *p_person);
void init_clone_disguise(Thing *p_person);
void reset_clone_disguise(Thing *p_person);
void weapon_inc_timer(Thing *p_person, u8 kind);
void weapon_set_timer_for_refire(Thing *p_person, u8 kind);
void set_person_weapon_turn(Thing *p_person, s16 turns);
s32 set_player_weapon_turn(Thing *p_person, s16 turns);
u16 player_weapon_time(Thing *p_person);
void weapon_consume_energy(Thing *p_person, u8 kind);
void process_weapon_recoil(Thing *p_person);
u8 gun_out_anim(Thing *p_person, u8 mode);
void choose_best_weapon_for_range(Thing *p_person, s32 distance);
void init_shoot_recoil(Thing *p_person, s32 dx, s32 dz);

// Firing.
void init_fire_weapon(Thing *p_person);
void weapon_init_shot(Thing *p_person, u8 kind);
TqBool thing_fire_shot_start_position(ShotPos *p_out, Thing *p_shooter, u8 kind, u8 barrel);
void thing_fire_shot_finish_position_at_marked_spot(ShotPos *p_out, const ShotPos *p_start, Thing *p_person, u8 kind);
void thing_fire_shot_finish_position_straight_forward(ShotPos *p_out, const ShotPos *p_start, Thing *p_person, u8 kind);
s16 thing_fire_shot_finish_position_toward_target(ShotPos *p_out, const ShotPos *p_start, Thing *p_person, Thing *p_target, u8 kind);
void init_uzi(Thing *p_person);
void init_minigun(Thing *p_person);
void init_long_range(Thing *p_person);
void weapon_sweep(Thing *p_person, s32 *p_x, AltHeight *p_y, s32 *p_z);
// A bullet hits a building wall: the collision list entry names the building.
// Impacts and their effects at map points, their heights in altitude units.
void bul_hit_vector(s32 x, AltHeight y, s32 z, s16 entry, s16 damage, u16 hit_kind);
void ASM_bul_hit_vector(s32 x, AltHeight y, s32 z, s16 entry, s16 damage, u16 hit_kind);
SimpleThing *init_spark(s32 x, AltHeight y, s32 z);
void init_sparks(s32 x, AltHeight y, s32 z, s32 count, s32 speed, TqBool blood);
TqBool weapon_shooting_fluid_creates_splash(s32 x, s32 z, s32 scale, s32 life);
TqBool weapon_shooting_floor_creates_smoke(s32 x, s32 z);
void weapon_shooting_creates_unkn2(s32 x, AltHeight y, s32 z);
void shot_alerts_peeps(Thing *p_shot);
// A new cleared shot thing, or null with a log line naming the launcher.
Thing *new_shot_thing(const char *func);
