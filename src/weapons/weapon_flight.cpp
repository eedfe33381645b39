// Rockets in flight: moved, steered, kept above the ground, trailed by smoke
// and blown up.
#include "weapon_flight.h"

#include "collision.h"
#include "enginbeam.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "lvfiles.h"
#include "map.h"
#include "people.h"
#include "people_hit.h"
#include "renderer.h"
#include "search.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "weapon_launch.h"
#include "bang.h"
#include "crater.h"
#include "fire.h"
#include "statics.h"

// Moves rockets and laser things on by one turn and ends them. A rocket counts down, vets and
// steers toward its target, then tests its next position against map edge, ground and scenery
// before it moves there and looks for something to strike. Plain and electric beams dealt their
// damage when launched, so here they only spark and expire, while guided bolts turn toward a
// victim and damage it on contact. Ending a shot frees its thing, so each step returns at once
// after that.
const WeaponFlightHooks weapon_flight_hooks_default = {
    stop_sample_using_heap,
    bang_new4,
    FIRE_new,
    create_sound_effect,
    do_shockwave,
    sea_texture,
};
WeaponFlightHooks weapon_flight_hooks = weapon_flight_hooks_default;

namespace {

TqBool tile_in_map(s32 fine) { return fine >= 0 && (fine >> 16) < MAP_TILE_WIDTH; }

s32 abs32(s32 v) { return v < 0 ? -v : v; }

// 32-bit product that wraps as the machine does.
s32 mul32(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }

// The rough distance of two map deltas: the larger plus half the smaller.
s32 dist_rough(s32 a, s32 b)
{
    a = abs32(a), b = abs32(b);
    return (a < b) ? (b + (a >> 1)) : (a + (b >> 1));
}

// Drops a rocket's target that is a friend of its owner or burning.
void rocket_check_target(Thing *p_rocket)
{
    Thing *p_target = thing_in_pool((s32)p_rocket->PTarget);
    if (p_target == nullptr)
        return;
    const Thing *p_owner = thing_in_pool(p_rocket->Owner);
    if (p_owner != nullptr) {
        const u8 own = p_owner->U.UPerson.EffectiveGroup;
        const u8 their = p_target->U.UPerson.EffectiveGroup;
        // The owner's truce mask has one bit per group, so group 3 is tested with 1 << 3 = 8. Only
        // the owner's side of the truce is consulted.
        if (their == own || (war_flags[own & 0x1F].Truce & (1u << (their & 0x1F))))
            p_rocket->PTarget = 0;
    }
    if (p_target->State == PERSON_BURNING)
        p_rocket->PTarget = 0;
}

// Splashes on sea or blows up elsewhere, then frees the rocket. Only the splash uses ground, so
// callers with landed false may pass 0. The flight sound is keyed by the rocket's index and must
// be stopped first.
void rocket_explode(Thing *p_rocket, TqBool landed, s32 ground)
{
    const s32 x = p_rocket->X, y = thing_fine_y(p_rocket).raw(), z = p_rocket->Z;
    Thing *p_owner = thing_in_pool(p_rocket->Owner);
    TqBool sea = false;
    if (landed && tile_in_map(x) && tile_in_map(z))
        sea = weapon_flight_hooks.sea_texture(map_element(x >> 16, z >> 16)->Texture & 0x3FFF);
    if (sea) {
        SimpleThing *p_splash =
            create_scale_effect(x >> 8, AltHeight(ground), z >> 8, ROCKET_SPLASH_FRAME, ROCKET_SPLASH_LIFE);
        if (p_splash != nullptr) {
            p_splash->SubType = SubTT_SEFF_SPLASH_WATER;
            p_splash->Scale = (u16)((LqRandomAnyShort() & 127) + 62);
        }
        weapon_flight_hooks.create_sound_effect(x >> 8, AltHeight(0), z >> 8, SMP_SPLASH, 0, 0);
    } else {
        const FineHeight alt = alt_at_point((s16)(x >> 8), (s16)(z >> 8));
        // The limit is in fine units: fire starts within about 78 altitude units (20000 / 256) of
        // the ground.
        if (abs32(y - alt.raw()) < ROCKET_FIRE_HEIGHT)
            weapon_flight_hooks.FIRE_new(x, fine_to_eighths(alt), z, 1);
        weapon_flight_hooks.bang_new4(x, FineHeight(y), z, ROCKET_BANG_TYPE);
        weapon_flight_hooks.create_sound_effect(x >> 8, fine_to_alt(FineHeight(y)), z >> 8, SMP_ROCKET_BANG, 127, 0);
        weapon_flight_hooks.do_shockwave(x >> 8, fine_to_alt(FineHeight(y)), z >> 8, ROCKET_SHOCK_RADIUS, ROCKET_SHOCK_STRENGTH, p_owner);
    }
    // Unlinked from the map before it is freed, or the map list would lead to a freed slot.
    delete_node(p_rocket);
    remove_thing(p_rocket->SelfIndex);
}

void stop_flight_sound(const Thing *p_rocket)
{
    weapon_flight_hooks.stop_sample_using_heap(p_rocket->SelfIndex, SMP_ROCKET_FLIGHT);
}

// The thing a rocket that flew on strikes, 0 none.
s16 rocket_hit_thing(Thing *p_rocket)
{
    if (p_rocket->PTarget == 0)
        return 0;
    Thing *p_target = thing_in_pool((s32)p_rocket->PTarget);
    // A target with this flag is measured directly, against 24 altitude units and the sum of both
    // radii. Otherwise the search may return a person other than the target.
    if (p_target != nullptr && (p_target->Flag & TngF_Destroyed)) {
        const s32 dy = fine_to_alt(thing_height_fine(p_target) - thing_fine_y(p_rocket)).raw();
        const s32 d = dist_rough((p_target->X - p_rocket->X) >> 8, (p_target->Z - p_rocket->Z) >> 8);
        if (dy >= -ROCKET_HIT_HEIGHT && dy <= ROCKET_HIT_HEIGHT && d < p_target->Radius + p_rocket->Radius)
            return p_target->SelfIndex;
        return 0;
    }
    return check_for_radius_hit_person(p_rocket->X, thing_fine_y(p_rocket), p_rocket->Z, p_rocket->Radius,
        thing_in_pool(p_rocket->Owner), true, 0);
}

void smoke_puff(const Thing *p_rocket, u16 frame, s32 p, s32 s, s32 q)
{
    SimpleThing *e = create_scale_effect(p_rocket->X >> 8, fine_to_alt(thing_fine_y(p_rocket)), p_rocket->Z >> 8, frame,
        ROCKET_SMOKE_LIFE);
    if (e == nullptr)
        return;
    e->SubType = ROCKET_SMOKE_SUBTYPE;
    e->Scale = 256;
    e->StartFrame = 0;
    e->Timer1 = (s16)(ROCKET_SMOKE_LIFE + (LqRandomAnyShort() & 7) - 4);
    const s32 speed = p_rocket->Speed;
    // Part of the rocket's motion, plus the outward push, plus a random part of -256 to 240
    // sideways but only -16 to 15 in height.
    e->U.UEffect.VX = (s16)((mul32(speed, p_rocket->VX) >> 5) + p + (LqRandomAnyShort() & 31) * 16 - 256);
    e->U.UEffect.VY = (s16)((mul32(speed, p_rocket->VY) >> 5) + s + (LqRandomAnyShort() & 31) - 16);
    e->U.UEffect.VZ = (s16)((mul32(speed, p_rocket->VZ) >> 5) + q + (LqRandomAnyShort() & 31) * 16 - 256);
    e->U.UEffect.AX = (s16)-(p >> 3);
    e->U.UEffect.AY = (s16)-(s >> 3);
    e->U.UEffect.AZ = (s16)-(q >> 3);
    e->U.UEffect.Owner = p_rocket->Owner;
}

void rocket_smoke_trail(const Thing *p_rocket)
{
    // Takes the angles 256, 768, 1280 and 1792 of a 2048 circle. (-VZ, VX) lies at right angles to
    // the horizontal flight direction, so the puffs spread around the path, one at full and one at
    // half push per angle.
    for (s32 a = 256; a < 2048; a += 512) {
        const s32 c = lqSinTable[a + 512];
        const s32 s = lqSinTable[a] >> 10;
        const s32 p = mul32(-p_rocket->VZ, c);
        const s32 q = mul32(p_rocket->VX, c);
        const u16 frame = (a <= 1024) ? 1101 : 1103;
        smoke_puff(p_rocket, frame, p >> 15, s, q >> 15);
        smoke_puff(p_rocket, (u16)(frame - 1), p >> 16, s >> 1, q >> 16);
    }
}

} // namespace

s32 recalc_rocket_direction(Thing *p_rocket)
{
    const Thing *p_target = thing_in_pool((s32)p_rocket->PTarget);
    if (p_target == nullptr)
        return 0;
    const s32 dx = (p_target->X - p_rocket->X) >> 8;
    const s32 dy = fine_to_alt(thing_height_fine(p_target) - thing_fine_y(p_rocket)).raw();
    const s32 dz = (p_target->Z - p_rocket->Z) >> 8;
    s32 h = (s32)LqSqrL((u32)(dx * dx + dz * dz));
    // Directly above or below the target the horizontal distance is 0 and would divide by zero.
    if (h == 0)
        h = 1;
    // Makes the horizontal part 256 long: dx 300, dy 50 and dz 400 give h 500 and the direction
    // 153, 25, 204. The height part is not limited.
    const s32 vx = dx * 256 / h, vy = dy * 256 / h, vz = dz * 256 / h;
    // Negative when the target is more than a quarter turn off the present direction; 64 bits keep
    // the sum from wrapping.
    const s64 dot = (s64)vx * p_rocket->VX + (s64)vy * p_rocket->VY + (s64)vz * p_rocket->VZ;
    if (dot < 0)
        return 0;
    p_rocket->VX = vx;
    p_rocket->VY = vy;
    p_rocket->VZ = vz;
    return 1;
}

void process_rocket(Thing *p_rocket)
{
    if (--p_rocket->Timer1 <= 0) {
        stop_flight_sound(p_rocket);
        rocket_explode(p_rocket, false, 0);
        return;
    }
    rocket_check_target(p_rocket);
    // Steers every second turn, and adding the index splits even and odd rockets between the
    // turns. A target found behind the rocket on such a turn ends it.
    if (p_rocket->SubType == ROCKET_SUBTYPE_HOMING && p_rocket->PTarget != 0 && ((gameturn + (u32)p_rocket->SelfIndex) & 1) == 0
        && recalc_rocket_direction(p_rocket) == 0) {
        stop_flight_sound(p_rocket);
        rocket_explode(p_rocket, false, 0);
        return;
    }
    const s32 speed = p_rocket->Speed;
    // Direction times speed over 4, in fine units: VX 256 at speed 64 gives 4096, or 16 map units
    // a turn.
    const s32 nx = p_rocket->X + (mul32(p_rocket->VX, speed) >> 2);
    s32 ny = thing_fine_y(p_rocket).raw() + (mul32(p_rocket->VY, speed) >> 2);
    const s32 nz = p_rocket->Z + (mul32(p_rocket->VZ, speed) >> 2);
    // Must precede the ground and cell lookups, which index the map by this position.
    if (!tile_in_map(nx) || !tile_in_map(nz)) {
        stop_flight_sound(p_rocket);
        rocket_explode(p_rocket, false, 0);
        return;
    }
    TqBool landed = false;
    const s32 ground = fine_to_alt(alt_at_point((s16)(nx >> 8), (s16)(nz >> 8))).raw();
    const s32 h = ny >> 5;
    const s32 floor = ground * 8 + ROCKET_GROUND_CLEARANCE;
    // Counted in eighths: over ground at 100 the floor is 880. Below 855 on a blocking cell the
    // rocket explodes; otherwise, below 880, it is lifted to 28160 fine units, which is 880
    // eighths again.
    if (h + ROCKET_GROUND_TOUCH < floor && (map_element(nx >> 16, nz >> 16)->Flags2 & MAP_CELL_GROUND_BLOCK)) {
        stop_flight_sound(p_rocket);
        rocket_explode(p_rocket, true, ground);
        return;
    }
    if (h < floor)
        ny = ground * 256 + ROCKET_LIFT_FINE;
    s16 c = (s16)check_col_collision(nx >> 8, fine_to_alt(FineHeight(ny)) + AltHeight(8), nz >> 8);
    if (c == 0 && (p_rocket->SubType == ROCKET_SUBTYPE_HOMING || (p_rocket->Flag & TF_SHOT_AT_SPOT))) {
        const s32 d = dist_rough((p_rocket->X >> 8) - p_rocket->U.UWeapon.TargetX,
            (p_rocket->Z >> 8) - p_rocket->U.UWeapon.TargetZ);
        // Measured from the position before this turn's move. Arrival is passed on as a collision
        // of -1, and only a shot at a spot counts as landed, so only that one can splash.
        if (d < ROCKET_ARRIVAL_DIST) {
            c = -1;
            if (p_rocket->Flag & TF_SHOT_AT_SPOT)
                landed = true;
        }
    }
    if (c != 0) {
        stop_flight_sound(p_rocket);
        rocket_explode(p_rocket, landed, ground);
        return;
    }
    move_mapwho(p_rocket, nx, ny, nz);
    const s16 hit = rocket_hit_thing(p_rocket);
    if (hit != 0) {
        stop_flight_sound(p_rocket);
        // Comes before the explosion, because the direction and owner are read from the rocket
        // that it frees.
        thing_hit_by_bullet(hit, weapon_def(WEP_ROCKET_LAUNCHER).HitDamage, (s16)p_rocket->VX, (s16)p_rocket->VY,
            (s16)p_rocket->VZ, p_rocket->Owner, ROCKET_HIT_KIND);
        rocket_explode(p_rocket, false, ground);
        return;
    }
    rocket_smoke_trail(p_rocket);
}

// Lasers in flight ------------------------------------------------------------------

namespace {

void remove_shot(Thing *p_shot)
{
    delete_node(p_shot);
    remove_thing(p_shot->SelfIndex);
}

} // namespace

void process_laser(Thing *p_laser)
{
    if (--p_laser->Timer1 <= 0) {
        remove_shot(p_laser);
        return;
    }
    // A beam keeps its far end in VX and VZ, in map units, so the sparks appear where it stopped.
    init_spark(p_laser->VX, beam_end_alt(p_laser), p_laser->VZ);
}

void process_laser_elec(Thing *p_laser)
{
    if (--p_laser->Timer1 <= 0) {
        remove_shot(p_laser);
        return;
    }
    if (p_laser->State != 0)
        return;
    SimpleThing *p_spark = init_spark(p_laser->VX, beam_end_alt(p_laser), p_laser->VZ);
    if (p_spark != nullptr)
        p_spark->Scale = colour_lookup[4];
}

void process_laser_guided(Thing *p_bolt)
{
    Thing *p_target = thing_in_pool((s32)p_bolt->PTarget);
    if (p_target == nullptr) {
        remove_shot(p_bolt);
        return;
    }
    const s64 dx = (p_bolt->X - p_target->X) >> 8, dz = (p_bolt->Z - p_target->Z) >> 8;
    // Height plays no part: 90 and 90 map units give 16200, below 128 squared (16384), and count
    // as a hit.
    const TqBool hit = dx * dx + dz * dz < (s64)LASER_GUIDED_HIT_DIST * LASER_GUIDED_HIT_DIST;
    const s32 heading = p_bolt->U.UWeapon.Heading & 0x7FF;
    if (hit)
        thing_hit_by_bullet(p_target->SelfIndex, LASER_GUIDED_DAMAGE, (s16)(lqSinTable[heading] >> 5), 0,
            (s16)(lqSinTable[heading + 512] >> 5), p_bolt->Owner, LASER_GUIDED_HIT_KIND);
    // The blow falls before the countdown, so a bolt can still strike on its last turn.
    if (--p_bolt->Timer1 <= 0 || hit) {
        remove_shot(p_bolt);
        return;
    }
    const s32 wanted = arctan((p_target->X >> 8) - (p_bolt->X >> 8), -((p_target->Z >> 8) - (p_bolt->Z >> 8)));
    s32 len = 0;
    // Also fills len, the length of this turn's step. The mask below wraps the heading, so 2040 +
    // 20 becomes 12.
    const s32 turn = calc_angle_rate(wanted, heading, &len);
    const s32 h = (heading + turn) & 0x7FF;
    p_bolt->U.UWeapon.Heading = (s16)h;
    move_mapwho(p_bolt, p_bolt->X + ((lqSinTable[h] * len) >> 8), thing_fine_y(p_bolt).raw(),
        p_bolt->Z + ((lqSinTable[h + 512] * len) >> 8));
}
