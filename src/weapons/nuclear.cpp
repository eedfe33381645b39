// The nuclear bomb (flash, blast, ring of burning smoke, mushroom cloud),
// the gas canister, the flamer with its flames, standing flames, and
// burning by napalm with its kill accounting.
#include "nuclear.h"

#include "collision.h"
#include "effects.h"
#include "enginbckt.h"
#include "enginface.h"
#include "game.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "menus.h"
#include "people.h"
#include "people_death.h"
#include "people_hit.h"
#include "person_move.h"
#include "search.h"
#include "thing.h"
#include "weapon.h"
#include "statics.h"

// Runs the area weapons turn by turn. A bomb or canister counts up Timer1, and the puffs and
// flames it or the flamer spawns count theirs down. Spawners pass their owner's index into
// U.UEffect.Owner, so a burn can later be credited: flame to flame_burns, to napalm_person, to
// burn_kill_accounting. Handlers take themselves off the map through effect_remove and must not
// use the record after it. The jet's flames share ingame.NapalmFlamesCount, raised when one is
// made and lowered when one is removed; it dims the light of a small fire.
static void effect_remove(SimpleThing *p_sthing)
{
    s16 idx = p_sthing->SelfIndex;
    // Off the map's list first, then the slot is freed, so the list does not name a free slot.
    delete_snode(p_sthing);
    remove_sthing(idx);
}

// Lets a puff begin part-way into its animation; with 0 steps the frame comes back unchanged.
static u16 frame_steps(u16 frame, s32 steps)
{
    for (s32 i = 0; i < steps; i++)
        frame = effect_frame_step(frame);
    return frame;
}

// Three bits, 6 to 8, so 0 to 7: a UMod of 0x100 gives 4, the lowest level that napalm_person
// treats as immune.
static u8 chest_level(const Thing *p_person) { return (u8)((p_person->U.UPerson.UMod >> 6) & 7); }
// The bits from 12 up: 0x2000 gives 2, the level that quarters burn damage.
static u8 skin_level(const Thing *p_person) { return (u8)(p_person->U.UPerson.UMod >> 12); }

// The nuclear bomb ------------------------------------------------------------------

// The ring of burning smoke that runs out from a blast.
static void blast_ring(const SimpleThing *p_bomb, s32 x, AltHeight y, s32 z)
{
    // Starting from the turn number makes the slower puffs fall on other angles from one turn to
    // the next.
    u32 k = gameturn;
    // 2048 units are a full circle. The last puff stands at 2040, so the gap that closes the ring
    // is 8, not 20. k steps in the loop header, so a puff that could not be made still takes its
    // turn in the alternation.
    for (s32 a = 0; a < 2048; a += NUCB_RING_STEP, k++) {
        // 512 units are a quarter circle, which turns the sine table into a cosine. The jitter is
        // -15 to 16, and the jittered offset serves as both the start position and the direction
        // of flight.
        const s32 c = (lqSinTable[a + 512] >> 8) + (LqRandomAnyShort() & 31) - 15;
        const s32 s = (lqSinTable[a] >> 8) + (LqRandomAnyShort() & 31) - 15;
        SimpleThing *p_puff = create_scale_effect(x + c, y, z + s, NUCB_RING_FRAME, NUCB_RING_LIFE);
        if (p_puff == nullptr)
            continue;
        const s32 odd = (s32)(k & 1);
        TngUEffect &e = p_puff->U.UEffect;
        p_puff->SubType = SubTT_SEFF_BURNING_SMOKE;
        p_puff->Scale = 256;
        seff_set_growth(p_puff, 0);
        e.VY = 0, e.AY = 0;
        // Odd puffs fly at 15 times their offset and even ones at 16, so the ring spreads in
        // depth. An offset of 256 gives 3840 or 4096.
        e.VX = (s16)(16 * c - odd * c);
        e.VZ = (s16)(16 * s - odd * s);
        // The pull is back towards the centre, a sixteenth of the offset: 256 gives -16.
        e.AX = (s16)((-c) >> 4);
        e.AZ = (s16)((-s) >> 4);
        e.Owner = p_bomb->U.UEffect.Owner;
    }
}

void process_nuclear_bomb(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    const s32 x = p_sthing->X >> 8, z = p_sthing->Z >> 8;
    const AltHeight y = fine_to_alt(thing_fine_y(p_sthing));
    const s32 t = p_sthing->Timer1;
    engn_nuclear_shade_timer = t;
    // Growth feeds on itself: a radius of 24 becomes 24 + 3 + 4 = 31. Shrinking takes a quarter
    // and 4 more, so 24 becomes 14. It can pass below 0 before turn 25 sets it to 0, which is why
    // the flash tests for a radius above 0.
    if (t < NUCB_FLASH_GROW_END)
        p_sthing->Radius = (s16)(p_sthing->Radius + (p_sthing->Radius >> 3) + 4);
    else if (t < NUCB_FLASH_SHRINK_END)
        p_sthing->Radius = (s16)(p_sthing->Radius - (p_sthing->Radius >> 2) - 4);
    else
        p_sthing->Radius = 0;
    // The flash overexposes the view for as long as its circle shows: the
    // frame draws the city's faces in the flash's own light.
    if (p_sthing->Flag & NUCB_FLASH)
        nuclear_overexposure = p_sthing->Radius > 0;
    // Timer1 rises by one a turn, so this equality holds on one turn; a bomb started with a later
    // timer would skip the blast.
    if (t == NUCB_BLAST_TURN) {
        Thing *p_owner = effect_owner_person(p_sthing->U.UEffect.Owner);
        const TqBool full = (p_sthing->Flag & NUCB_FULL_SIZE) != 0;
        effect_hooks.do_explode(x, y, z);
        // x and z are map units here; a further shift by 8 gives the tile.
        effect_hooks.quick_crater(x >> 8, z >> 8, NUCB_CRATER_SIZE);
        effect_hooks.do_shockwave(x, y, z, NUCB_SHOCK_RADIUS, full ? NUCB_SHOCK_FULL : NUCB_SHOCK_SMALL, p_owner);
        // The countdown is keyed by the bomb's own index, so it has to be stopped while the bomb
        // still holds that slot.
        effect_hooks.stop_sample_using_heap(p_sthing->SelfIndex, SMP_BOMB_COUNTDOWN);
        // The blast is heard from its owner, or from the bomb when it has none.
        if (p_owner != nullptr)
            effect_hooks.play_dist_sample(p_owner, SMP_NUCLEAR_BLAST, 127, 64, 100, 0, 3);
        else
            effect_hooks.play_dist_ssample(p_sthing, SMP_NUCLEAR_BLAST, 127, 64, 100, 0, 3);
        // This call takes fine units, hence the shifts back up by 8.
        effect_hooks.bang_new4(x << 8, alt_to_fine(y), z << 8, NUCB_BANG_TYPE);
        blast_ring(p_sthing, x, y, z);
    }
    // Runs for t from 21 to 29, the removal turn included, so a full-size bomb sends up nine
    // rings.
    if (t > NUCB_BLAST_TURN && (p_sthing->Flag & NUCB_FULL_SIZE))
        test_stuff(x, y, z);
    p_sthing->Timer1++;
    // t is the timer before the increment, so the bomb goes on the turn that began with 29.
    if (t > NUCB_LAST_TURN) {
        effect_remove(p_sthing);
        nuclear_overexposure = 0;
    }
}

void test_stuff(s32 x, AltHeight y, s32 z)
{
    s32 n = 0;
    // Odd turns shift the ring by 128, half the spacing, so successive rings fill each other's
    // gaps.
    for (s32 a = (gameturn & 1) ? 128 : 0; a < 2048; a += 256, n++) {
        // The jitter is -27 to 27 round the offset from the centre.
        const s32 c = (lqSinTable[a + 512] >> 8) + (s32)(LqRandomAnyShort() % 55) - 27;
        const s32 s = (lqSinTable[a] >> 8) + (s32)(LqRandomAnyShort() % 55) - 27;
        const s32 life = (n & 1) ? 40 : 40 + (s32)(LqRandomAnyShort() % 10);
        SimpleThing *p_puff = create_scale_effect(x + c, y, z + s, MUSHROOM_FRAME, life);
        if (p_puff == nullptr)
            continue;
        TngUEffect &e = p_puff->U.UEffect;
        p_puff->SubType = SubTT_SEFF_MUSHROOM;
        p_puff->Scale = MUSHROOM_SCALE;
        seff_set_growth(p_puff, MUSHROOM_GROWTH);
        e.VY = MUSHROOM_RISE;
        e.VX = (s16)c, e.VZ = (s16)s;
        // For mushroom puffs these fields hold the bomb's position, not an acceleration.
        // process_mushroom reads AY back as the height the cloud started from.
        e.AX = (s16)x, e.AY = (s16)y.raw(), e.AZ = (s16)z;
    }
}

void process_mushroom(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    TngUEffect &e = p_sthing->U.UEffect;
    // Height above the bomb, in the units AY was stored in.
    const s32 h = (thing_fine_y(p_sthing).raw() >> 8) - e.AY;
    s32 nx, nz;
    // Below the foot height the puff is drawn in, faster the higher it is, which makes the stem;
    // above it the puff is pushed outwards, which makes the cap. With VX 256, a height of 40 moves
    // it 5120 fine units inwards and a height of 120 moves it 2560 outwards.
    if (h < MUSHROOM_FOOT) {
        nx = p_sthing->X - e.VX * (h >> 1);
        nz = p_sthing->Z - e.VZ * (h >> 1);
    } else {
        const s32 d = (h - MUSHROOM_FOOT) >> 2;
        nx = p_sthing->X + e.VX * d;
        nz = p_sthing->Z + e.VZ * d;
    }
    // The foot height acts as a spring's rest point: at 40 the rise gains 320, at 120 it loses
    // 320. The lower bound limits how fast the puff can sink.
    s32 vy = e.VY + (MUSHROOM_FOOT - h) * 8;
    if (vy < MUSHROOM_VY_MIN)
        vy = MUSHROOM_VY_MIN;
    e.VY = (s16)vy;
    move_smapwho(p_sthing, &nx, thing_fine_y(p_sthing).raw() + (e.VY >> 1), &nz);
    p_sthing->Scale = (u16)(p_sthing->Scale + seff_growth(p_sthing));
    // A puff that starts with a timer of 0 or less is not counted down and stays.
    if (p_sthing->Timer1 > 0) {
        p_sthing->Timer1--;
        if (p_sthing->Timer1 == 0)
            effect_remove(p_sthing);
    }
}

// The gas canister ------------------------------------------------------------------

s32 canister_volume(s32 t)
{
    // Turn 1 gives 10 and turn 9 gives 90.
    if (t < CANISTER_FADE_IN_END)
        return t * 10;
    // Turn 191 gives 90, falling by 10 a turn to 0 at turn 200.
    if (t >= CANISTER_FADE_OUT_START && t <= CANISTER_LAST_TURN)
        return (CANISTER_LAST_TURN - t) * 10;
    // Not a volume: it tells process_canister to leave the sound as it is, as in the steady
    // stretch from turn 10 to 190.
    return -1;
}

void process_canister(SimpleThing *p_sthing)
{
    const s32 x = p_sthing->X >> 8, z = p_sthing->Z >> 8;
    const AltHeight y = fine_to_alt(thing_fine_y(p_sthing));
    p_sthing->Radius = 0;
    // The bomb writes this same global, so with both on the map the one processed last sets the
    // shade.
    engn_nuclear_shade_timer = p_sthing->Timer1;
    const TqBool insanity = p_sthing->SubType == CANISTER_INSANITY;
    const TqBool sleep = p_sthing->SubType == CANISTER_SLEEP;
    // Four jets a quarter circle apart. They turn by 64 units a turn, so one jet takes 32 turns to
    // come round.
    for (s32 a = 0; a < 2048; a += 512) {
        const s32 angle = (p_sthing->Timer1 * 64 + a) & 2047;
        const s32 cs = lqSinTable[angle + 512], sn = lqSinTable[angle];
        // A sixteenth less a sixty-fourth is 3/64 of the table value: 65536 gives 3072. The random
        // part adds -400 to 399.
        const s32 c = (cs >> 4) - (cs >> 6) + (s32)(LqRandomAnyShort() % 800) - 400;
        const s32 s = (sn >> 4) - (sn >> 6) + (s32)(LqRandomAnyShort() % 800) - 400;
        const s32 life = (LqRandomAnyShort() & 15) + 20;
        SimpleThing *p_puff = create_scale_effect(x, y, z, CANISTER_PUFF_FRAME, life);
        if (p_puff == nullptr)
            continue;
        TngUEffect &e = p_puff->U.UEffect;
        p_puff->Frame = frame_steps(p_puff->Frame, 2);
        p_puff->SubType = SubTT_SEFF_GAS;
        p_puff->Scale = CANISTER_PUFF_SCALE;
        seff_set_growth(p_puff, CANISTER_PUFF_GROWTH);
        e.VY = 8, e.AY = 0;
        e.VX = (s16)c, e.VZ = (s16)s;
        // Backwards at a thirty-second of the speed: 3072 gives -96.
        e.AX = (s16)((-c) >> 5), e.AZ = (s16)((-s) >> 5);
        e.Owner = p_sthing->U.UEffect.Owner;
        if (insanity) {
            p_puff->Flag |= TF_GAS_INSANITY;
        } else if (sleep) {
            p_puff->Flag |= TF_GAS_SLEEP;
            // Replaces the frame set above: the sleep gas has its own animation, entered two steps
            // in as well.
            p_puff->Frame = frame_steps(nstart_ani_entry(CANISTER_SLEEP_FRAME), 2);
        }
    }
    // Advanced before the volume is worked out, so canister_volume sees the new turn.
    p_sthing->Timer1++;
    const s32 t = p_sthing->Timer1;
    const s16 sample = insanity ? SMP_GAS_INSANITY : SMP_GAS_SLEEP;
    const s32 vol = canister_volume(t);
    if (vol >= 0)
        effect_hooks.set_dist_volume(p_sthing, sample, vol);
    if (t > CANISTER_LAST_TURN) {
        // The sound is found by the canister's index, so it is stopped before that slot is freed.
        effect_hooks.stop_sample_using_heap(p_sthing->SelfIndex, sample);
        effect_remove(p_sthing);
        nuclear_overexposure = 0;
    }
}

// Napalm --------------------------------------------------------------------------

void burn_kill_accounting(s16 owner, s16 victim)
{
    Thing *p_owner = effect_owner_person(owner);
    // A burn whose owner is no person, or whose victim index is 0, negative or past the pool, is
    // credited to nobody.
    if (p_owner == nullptr || victim <= 0 || victim >= THINGS_LIMIT)
        return;
    // A single player's burn kills go to the mission the agents took on.
    if (!in_network_game) {
        // Kills by other groups are dropped here, and the return below keeps single-player kills
        // out of the network statistics.
        if (p_owner->U.UPerson.EffectiveGroup == ingame.LocalPlayerGroup)
            people_hit_hooks.killed_person_add_to_stats(&things[victim], old_mission_brief);
        return;
    }
    person_update_kill_stats(p_owner, &things[victim]);
}

static s32 napalm_static(SimpleThing *p_static)
{
    // Returning 0 throughout keeps statics out of the kill accounting.
    if (p_static->State == PERSON_BURNING || (p_static->Flag & TngF_Destroyed))
        return 0;
    // Damage adds up in the static's own health over several touches; the caller's multiplier is
    // not applied to statics.
    p_static->U.UEffect.StaticHealth = (s16)(p_static->U.UEffect.StaticHealth - weapon_defs[WEP_FLAMER].HitDamage);
    if (p_static->U.UEffect.StaticHealth <= 0)
        effect_hooks.set_static_on_fire(p_static);
    return 0;
}

// A person whose health the burn took to 0 starts burning.
static void person_start_burning(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // Done while the persuaded flag is still set; the flag is cleared a few lines below.
    if (p_person->Flag & PF_PERSUADED)
        effect_hooks.stop_being_persuaded(p_person);
    effect_hooks.play_dist_sample(p_person, SMP_PERSON_BURNING, 127, 64, 100, -1, 2);
    p_person->State = PERSON_BURNING;
    u.FrameId = 0;
    p_person->Flag |= PF_IMMUNE;
    p_person->Flag &= ~(0x1u | 0x80u | PF_RECOIL | PF_PERSUADED);
    // The mask leaves 0 to 31, so burning persons do not run in step.
    u.SpecialTimer = (u8)((LqRandomAnyShort() + 50) & 31);
    u.Timer2 = u.StartTimer2 = NAPALM_BURN_TIME;
    p_person->Timer1 = p_person->StartTimer1 = NAPALM_BURN_TIME;
    u.AnimMode = u.OldAnimMode = ANIM_BURNING;
    p_person->Flag2 &= ~(PF2_INSANE | PF2_KNOCKED_OUT);
    effect_person_mode_frame(p_person, ANIM_BURNING);
    u.Target2 = 0;
}

s32 napalm_person(s16 tng_idx, s32 mul)
{
    // Negative indexes name sthings, and the array is indexed by the negative number itself.
    if (tng_idx < 0) {
        if (tng_idx < -STHINGS_LIMIT || sthings[tng_idx].Type != TT_STATIC)
            return 0;
        return napalm_static(&sthings[tng_idx]);
    }
    Thing *p_person = thing_in_pool(tng_idx);
    if (p_person == nullptr)
        return 0;
    if (p_person->Type != TT_PERSON || p_person->State == PERSON_BURNING || (p_person->Flag & PF_DESTROYED))
        return 0;
    if (p_person->SubType == NAPALM_IMMUNE_TYPE || chest_level(p_person) > NAPALM_CHEST_IMMUNE_ABOVE)
        return 0;
    s32 damage = weapon_defs[WEP_FLAMER].HitDamage;
    // Quartered before the multiplier, and rounded down: a damage of 10 with a multiplier of 3
    // gives 2 * 3 = 6, not 7.
    if (skin_level(p_person) == 2)
        damage /= 4;
    damage *= mul;
    p_person->Health = (s16)(p_person->Health - damage);
    if (p_person->Health > 0) {
        if (!(p_person->Flag2 & PF2_KNOCKED_OUT)) {
            const s32 c = (s16)lqSinTable[p_person->U.UPerson.FleeAngle * 8 + 512];
            effect_hooks.init_recoil(p_person, c, 0, c, 7);
        }
        return 0;
    }
    // A person lying knocked out does not go through the burning state but dies at once. Both
    // outcomes return 1, so both are credited.
    if (p_person->Flag2 & PF2_KNOCKED_OUT) {
        effect_hooks.set_person_dead(p_person, DEATH_BURNT);
        return 1;
    }
    person_start_burning(p_person);
    return 1;
}

// A flame burns what it touches: statics at once, persons that its owner
// does not spare.
static void flame_burns(SimpleThing *p_flame, TqBool spare_dying)
{
    // The flame's Scale is the search radius, so a flame reaches further as it grows.
    const s16 h =
        check_for_radius_hit_person(p_flame->X, thing_fine_y(p_flame), p_flame->Z, p_flame->Scale, nullptr, false, 0);
    if (h == 0)
        return;
    if (h < 0) {
        // A static in the jet's way holds the flame as a person does: the
        // jet does not pass through benches and lamps.
        if (h >= -STHINGS_LIMIT && sthings[h].Type == TT_STATIC)
            p_flame->Flag |= TF_EFFECT_STOPPED;
        napalm_person(h, 1);
        return;
    }
    Thing *p_victim = &things[h];
    if (p_victim->Type != TT_PERSON)
        return;
    Thing *p_owner = effect_owner_person(p_flame->U.UEffect.Owner);
    if (p_victim == p_owner || p_victim->State == PERSON_BURNING)
        return;
    // The owner's group is not burnt, and since the flame is not stopped here, the jet passes
    // through them.
    if (p_owner != nullptr && p_victim->U.UPerson.EffectiveGroup == p_owner->U.UPerson.EffectiveGroup)
        return;
    // The moving jet flies on past the dying; a standing flame does not make this exception.
    if (spare_dying && (p_victim->State == DIEING || (p_victim->Flag & PF_DESTROYED)))
        return;
    // Set before the damage is tried, so a person immune to napalm still stops the jet.
    p_flame->Flag |= TF_EFFECT_STOPPED;
    if (!(p_victim->Flag2 & PF2_KNOCKED_OUT))
        person_turn_from_effect(p_victim, p_flame->X >> 8, p_flame->Z >> 8);
    if (napalm_person(h, 1) == 1)
        burn_kill_accounting(p_flame->U.UEffect.Owner, h);
}

// The flamer ----------------------------------------------------------------------

void init_flamer(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const u8 facing = u.Angle & 7;
    s32 x = p_person->X + (angle_direction[facing][0] << 6);
    s32 z = p_person->Z + (angle_direction[facing][1] << 6);
    s32 y = thing_fine_y(p_person).raw() + FLAMER_HEIGHT;
    if (p_person->PTarget > 0 && p_person->PTarget < THINGS_LIMIT) {
        const Thing *p_target = &things[p_person->PTarget];
        const s32 a = arctan((p_target->X >> 8) - (p_person->X >> 8), (p_person->Z >> 8) - (p_target->Z >> 8));
        // Rounds a 2048-unit angle to the nearest of eight facings: 300 gives 1, and 2000 gives 8,
        // which wraps to 0.
        change_person_angle(p_person, (u8)((((a + 128) >> 8) + 8) & 7));
    }
    // The aim has 256 steps to the circle and trails the facing. A gap over 128 means the short
    // way runs through 0: facing 7 is 224, so from aim 0 the aim steps down by 32. Smaller gaps
    // close by 8, and within 9 the aim rests.
    const s16 d = (s16)(u.Angle * 32 - u.AimAngle);
    if (d < -128)
        u.AimAngle += 32;
    else if (d > 128)
        u.AimAngle -= 32;
    else if (d < -9)
        u.AimAngle -= 8;
    else if (d > 9)
        u.AimAngle += 8;
    const s32 dx = (lqSinTable[u.AimAngle * 8] >> 8) + (LqRandomAnyShort() & 15) - 8;
    const s32 dy = (LqRandomAnyShort() & 15) - 8;
    const s32 dz = (lqSinTable[u.AimAngle * 8 + 512] >> 8) + (LqRandomAnyShort() & 15) - 8;
    // The flames start strung out along the jet; with dx 256 they stand 8192 fine units, or 32 map
    // units, apart. The position moves on in the loop header, so a flame that could not be made
    // leaves a gap.
    for (s32 i = 0; i < FLAMER_FLAMES; i++, x += dx * 32, y += dy * 2, z += dz * 32) {
        SimpleThing *p_flame = create_scale_effect(x >> 8, fine_to_alt(FineHeight(y)), z >> 8, FLAMER_FRAME, FLAMER_LIFE);
        if (p_flame == nullptr)
            continue;
        ingame.NapalmFlamesCount++;
        TngUEffect &e = p_flame->U.UEffect;
        p_flame->SubType = SubTT_SEFF_NAPALM;
        p_flame->Scale = FLAMER_SCALE;
        seff_set_growth(p_flame, FLAMER_GROWTH);
        // Shifts the life by -4 to 3 turns so that the flames of one burst do not go out together.
        p_flame->Timer1 = (s16)(p_flame->Timer1 + (LqRandomAnyShort() & 7) - 4);
        p_flame->Frame = frame_steps(p_flame->Frame, 5);
        e.VX = (s16)((dx + (LqRandomAnyShort() & 15) - 8) * 16);
        e.VY = (s16)(dy + (LqRandomAnyShort() & 15) - 8);
        e.VZ = (s16)((dz + (LqRandomAnyShort() & 15) - 8) * 16);
        // Half of dx a turn against a speed near 16 times dx would take about 32 turns to stop the
        // flame, longer than it lives.
        e.AX = (s16)((-dx) >> 1), e.AY = 0, e.AZ = (s16)((-dz) >> 1);
        e.Owner = p_person->SelfIndex;
    }
}

// Flames ----------------------------------------------------------------------------

static void flame_frame(SimpleThing *p_flame)
{
    // The animation steps on alternate turns; adding the index makes neighbouring slots step on
    // different ones.
    if ((p_flame->SelfIndex + (s32)gameturn) & 1)
        p_flame->Frame = effect_frame_step(p_flame->Frame);
}

void process_napalm_flame(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    flame_frame(p_sthing);
    TngUEffect &e = p_sthing->U.UEffect;
    // A stopped flame stays where it is, but still grows, burns and gives light until its timer
    // runs out.
    if (!(p_sthing->Flag & TF_EFFECT_STOPPED)) {
        s32 nx = p_sthing->X + (e.VX << 2), ny = thing_fine_y(p_sthing).raw() + (e.VY << 2), nz = p_sthing->Z + (e.VZ << 2);
        if (!map_tile_in_range(nx >> 16, nz >> 16)) {
            // Off the map the flame is not moved; the countdown below finds the timer at or under
            // 0 and removes it on this same turn.
            p_sthing->Timer1 = -1;
        } else {
            // Tested at the new place before moving, so a blocked flame stays at its last free
            // position.
            if (check_col_collision(nx >> 8, fine_to_alt(FineHeight(ny)) + AltHeight(8), nz >> 8) != 0)
                p_sthing->Flag |= TF_EFFECT_STOPPED;
            else
                move_smapwho(p_sthing, &nx, ny, &nz);
            e.VX = (s16)(e.VX + e.AX);
            e.VY = (s16)(e.VY + e.AY);
            e.VZ = (s16)(e.VZ + e.AZ);
        }
    }
    // The timer counts down, so the constant growth applies to the early turns and the flame's own
    // growth to those below 10.
    p_sthing->Scale = (u16)(p_sthing->Scale + ((p_sthing->Timer1 < 10) ? (s32)seff_growth(p_sthing) : (s32)FLAME_LATE_GROWTH));
    p_sthing->Timer1--;
    if (p_sthing->Timer1 <= 0) {
        effect_remove(p_sthing);
        ingame.NapalmFlamesCount--;
        return;
    }
    flame_burns(p_sthing, true);
    s32 b = (LqRandomAnyShort() & 31) + 80;
    // Fewer than 20 flames give a share of the light: a base of 80 with 5 flames gives 20. A count
    // outside that range leaves the light at full.
    if (ingame.NapalmFlamesCount >= 0 && ingame.NapalmFlamesCount < FLAME_LIGHT_FULL_COUNT)
        b = b * ingame.NapalmFlamesCount / FLAME_LIGHT_FULL_COUNT;
    // The light stands 100 eighths (the lamps' height unit) above the flame.
    effect_hooks.apply_full_light((s16)(p_sthing->X >> 8), fine_to_eighths(thing_fine_y(p_sthing)) + EighthHeight(100),
        (s16)(p_sthing->Z >> 8),
        (s16)b, e.Owner);
}

void process_flame1(SimpleThing *p_sthing)
{
    flame_frame(p_sthing);
    // A standing flame with a timer of 0 burns without end; a positive one runs out once.
    if (p_sthing->Timer1 > 0) {
        p_sthing->Timer1--;
        if (p_sthing->Timer1 == 0) {
            effect_remove(p_sthing);
            return;
        }
    }
    flame_burns(p_sthing, false);
}
