// Sparks, drifting smoke, gas, swirling smoke from smoke generators and
// splashes: the short-lived effects that move a little, grow and vanish.
#include "effects.h"

#include "collision.h"
#include "enginsprt.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "nuclear.h"
#include "people.h"
#include "people_death.h"
#include "people_hit.h"
#include "search.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "explode.h"
#include "bang.h"
#include "crater.h"
#include "razor.h"
#include "statics.h"

// The initialisers are positional, so their order has to match the members of EffectHooks.
// Neighbours with the same signature, such as person_go_insane and person_go_sleep, would change
// places without a compile error.
const EffectHooks effect_hooks_default = {
    do_explode,
    quick_crater,
    do_shockwave,
    bang_new4,
    play_dist_sample,
    play_dist_ssample,
    stop_sample_using_heap,
    ASM_set_dist_volume,
    set_static_on_fire,
    person_go_insane,
    person_go_sleep,
    finalise_razor_wire,
    set_person_dead,
    init_recoil,
    stop_being_persuaded,
    thing_hit_by_bullet,
    apply_full_light,
};
// The writable copy that this file calls through. An entry can be replaced at run time and put
// back by assigning effect_hooks_default.
EffectHooks effect_hooks = effect_hooks_default;

// Helpers shared by the effect modules ----------------------------------------

Thing *effect_owner_person(s16 owner)
{
    if (owner <= 0 || owner >= THINGS_LIMIT || things == nullptr)
        return nullptr;
    Thing *p_owner = &things[owner];
    return (p_owner->Type == TT_PERSON) ? p_owner : nullptr;
}

u16 effect_frame_step(u16 frame)
{
    const Frame *p_frm = anim_frame(frame);
    return (p_frm != nullptr) ? p_frm->Next : frame;
}

TqBool effect_frame_is_last(u16 frame)
{
    const Frame *p_frm = anim_frame(frame);
    return p_frm == nullptr || (p_frm->Unkn4 & 1) != 0;
}

void effect_person_mode_frame(Thing *p_person, u8 mode)
{
    const u16 type = p_person->SubType;
    if (type >= PEOPLE_FRAMES_TYPES || mode >= PEOPLE_FRAMES_MODES)
        return;
    // The facing is added before the lookup of the frame, while StartFrame keeps the mode's entry
    // less one without the facing.
    const u16 entry = people_frames[type][mode];
    p_person->Frame = nstart_ani_entry(entry + p_person->U.UPerson.Angle);
    p_person->StartFrame = (u16)(entry - 1);
}

void person_turn_from_effect(Thing *p_person, s32 x, s32 z)
{
    // The angle is rounded to the nearest of eight directions of 256 units each: 300 gives (300 +
    // 128) >> 8 = 1. Adding 8 before the mask keeps negative results in 0..7. FleeAngle holds this
    // direction, and the person is then turned to the opposite one, here 5.
    const s32 a = arctan(x - (p_person->X >> 8), (p_person->Z >> 8) - z);
    p_person->U.UPerson.FleeAngle = (u8)((((a + 128) >> 8) + 8) & 7);
    change_person_angle(p_person, (u8)((p_person->U.UPerson.FleeAngle + 4) & 7));
}

// Unlinks a simple thing from the map and frees its slot.
static void effect_remove(SimpleThing *p_sthing)
{
    // The index is read first and the thing leaves its cell's chain before the slot is freed, so
    // that no chain still leads to a free slot.
    s16 idx = p_sthing->SelfIndex;
    delete_snode(p_sthing);
    remove_sthing(idx);
}

static TqBool fine_point_on_map(s32 x, s32 z)
{
    // Fine coordinates have 256 steps to a map unit and a cell is 256 map units wide, hence the
    // shift by 16: 0x30000 is cell 3.
    return map_tile_in_range(x >> 16, z >> 16);
}

// The chest level is the three-bit field at bits 6 to 8 of UMod: 0xC0 gives level 3.
static u8 chest_level(const Thing *p_person) { return (u8)((p_person->U.UPerson.UMod >> 6) & 7); }

// Sparks ------------------------------------------------------------------------

void process_spark(SimpleThing *p_sthing)
{
    // The value before the decrement decides: a spark with Timer1 at 3 can move on three turns and
    // is removed on the fourth. Touching the ground ends it sooner.
    const s16 t = p_sthing->Timer1;
    p_sthing->Timer1 = (s16)(t - 1);
    // A timer already below 0 (never made so) ends as one at 0 does.
    if (t <= 0 || alt_at_point((s16)(p_sthing->X >> 8), (s16)(p_sthing->Z >> 8)) > thing_fine_y(p_sthing)) {
        effect_remove(p_sthing);
        return;
    }
    // The trail point is stored before the move, so it holds the place the spark is about to
    // leave.
    TngUEffect &e = p_sthing->U.UEffect;
    e.AX = (s16)(p_sthing->X >> 8);
    set_spark_trail_alt(p_sthing, fine_to_alt(thing_fine_y(p_sthing)));
    e.AZ = (s16)(p_sthing->Z >> 8);
    // The move uses the old vertical speed and gravity shows from the next turn: at VY 100 the
    // spark rises 100 now and keeps 68.
    const s32 vy = e.VY;
    e.VY = (s16)(vy - SPARK_GRAVITY);
    s32 nx = p_sthing->X + e.VX, nz = p_sthing->Z + e.VZ;
    move_smapwho(p_sthing, &nx, thing_fine_y(p_sthing).raw() + vy, &nz);
}

// Drifting smoke, gas and burning smoke -----------------------------------------

// The things one puff's gas reaches, gathered before any is touched.
static s16 gas_victims[GAS_VICTIMS_MAX];

// The gas of one puff acts on everybody within its scale, each once.
static void gas_puff_acts(SimpleThing *p_sthing)
{
    Thing *p_owner = effect_owner_person(p_sthing->U.UEffect.Owner);
    const s32 count =
        radius_hits_once(p_sthing->X, thing_fine_y(p_sthing), p_sthing->Z, p_sthing->Scale, gas_victims, GAS_VICTIMS_MAX);
    for (s32 n = 0; n < count; n++) {
        s16 h = gas_victims[n];
        if (h < 0)
            continue;
        Thing *p_victim = &things[h];
        if (p_victim->Type != TT_PERSON || p_victim == p_owner || chest_level(p_victim) >= GAS_CHEST_IMMUNE_LEVEL)
            continue;
        // Members of the owner's group are spared. A puff whose owner is not a person has no group
        // to spare and acts on everyone else it reaches.
        if (p_owner != nullptr && p_victim->U.UPerson.Group == p_owner->U.UPerson.Group)
            continue;
        // The wire being laid is finalised before the gas changes what the person does.
        if (p_victim->Flag2 & PF2_LAYING_RAZOR_WIRE)
            effect_hooks.finalise_razor_wire(p_victim);
        // Insanity wins when a puff carries both gas bits.
        if (p_sthing->Flag & TF_GAS_INSANITY)
            effect_hooks.person_go_insane(p_victim);
        else
            effect_hooks.person_go_sleep(p_victim);
    }
}

// Burning smoke sets the first thing within its scale alight.
static void burning_smoke_acts(SimpleThing *p_sthing)
{
    s16 h = check_for_radius_hit_person(p_sthing->X, thing_fine_y(p_sthing), p_sthing->Z, p_sthing->Scale, nullptr,
        false, 0);
    if (h == 0)
        return;
    // A negative h is a simple thing: it skips the person checks and goes straight to
    // napalm_person.
    if (h > 0) {
        Thing *p_victim = &things[h];
        if (p_victim->Type != TT_PERSON || p_victim->State == PERSON_BURNING || p_victim->State == DIEING
            || (p_victim->Flag & PF_DESTROYED))
            return;
        // A knocked out person is not turned round, but still burns.
        if (!(p_victim->Flag2 & PF2_KNOCKED_OUT))
            person_turn_from_effect(p_victim, p_sthing->X >> 8, p_sthing->Z >> 8);
    }
    if (napalm_person(h, BURNING_SMOKE_DAMAGE_MUL) == 1)
        burn_kill_accounting(p_sthing->U.UEffect.Owner, h);
}

void process_drift_smoke(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    if (p_sthing->Timer1 < SMOKE_FRAME_SLOW_LIFE && (gameturn & 1))
        p_sthing->Frame = effect_frame_step(p_sthing->Frame);
    TngUEffect &e = p_sthing->U.UEffect;
    if (!(p_sthing->Flag & TF_EFFECT_STOPPED)) {
        // Speeds count in quarters of the step made: VX 64 moves the puff 256 fine units, one map
        // unit.
        s32 nx = p_sthing->X + e.VX * 4, ny = thing_fine_y(p_sthing).raw() + e.VY * 4, nz = p_sthing->Z + e.VZ * 4;
        if (p_sthing->SubType != SubTT_SEFF_GAS) {
            // Shallow dips are lifted back over the floor: with the ground at 8192, a puff bound
            // for 7000 is put at 8256. A deeper one keeps its height for the collision test. Gas
            // is not lifted.
            const s32 g = alt_at_point((s16)(nx >> 8), (s16)(nz >> 8)).raw();
            if (ny < g && g - ny < SMOKE_SLIDE_DEPTH)
                ny = g + SMOKE_SLIDE_LIFT;
        }
        if (!fine_point_on_map(nx, nz)) {
            // A puff leaving the map is not moved. The negative timer makes the check below remove
            // it on this same turn.
            p_sthing->Timer1 = -1;
        } else {
            // A blocked puff stays where it is, and the flag keeps it there on later turns while
            // it goes on growing. Its life is cut to 5 at most, this turn included.
            if (check_col_collision(nx >> 8, fine_to_alt(FineHeight(ny)), nz >> 8) != 0) {
                p_sthing->Flag |= TF_EFFECT_STOPPED;
                if (p_sthing->Timer1 > SMOKE_STOPPED_LIFE)
                    p_sthing->Timer1 = SMOKE_STOPPED_LIFE;
            } else {
                move_smapwho(p_sthing, &nx, ny, &nz);
            }
            e.VX = (s16)(e.VX + e.AX);
            e.VY = (s16)(e.VY + e.AY);
            e.VZ = (s16)(e.VZ + e.AZ);
        }
    }
    p_sthing->Scale = (u16)(p_sthing->Scale + seff_growth(p_sthing));
    p_sthing->Timer1--;
    // After the removal the record no longer belongs to this puff, so the gas and fire steps must
    // not be reached.
    if (p_sthing->Timer1 <= 0) {
        effect_remove(p_sthing);
        return;
    }
    if ((p_sthing->Flag & (TF_GAS_INSANITY | TF_GAS_SLEEP)) && (gameturn % GAS_ACT_PERIOD) == 0
        && p_sthing->Scale > GAS_ACT_MIN_SCALE)
        gas_puff_acts(p_sthing);
    if (p_sthing->SubType == SubTT_SEFF_BURNING_SMOKE)
        burning_smoke_acts(p_sthing);
}

// Swirling smoke ------------------------------------------------------------------

void process_special_drift_smoke(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    p_sthing->State++;
    const s32 t = seff_age(p_sthing);
    p_sthing->Frame = effect_frame_step(p_sthing->Frame);
    TngUEffect &e = p_sthing->U.UEffect;
    s32 nx = p_sthing->X + e.VX * 4, ny = thing_fine_y(p_sthing).raw() + e.VY * 4, nz = p_sthing->Z + e.VZ * 4;
    // The puff turns 32 of 2048 angle steps a turn, a full circle in 64 turns, and the offset is
    // scaled by its age, so the spiral widens. The index runs up to 2559, so the sine table has to
    // reach a quarter past the circle.
    const s32 ang = (t * 32) & 2047;
    nx += (s16)((lqSinTable[ang + 512] * t) >> 11);
    nz += (s16)((lqSinTable[ang] * t) >> 11);
    move_smapwho(p_sthing, &nx, ny, &nz);
    p_sthing->Scale = (u16)(p_sthing->Scale + seff_growth(p_sthing));
    // For StartTimer1 turns the speed is scaled by AX / 256: with AX at 240, a VX of 100 becomes
    // 93. AY is added to the vertical speed on all turns, damped or not.
    if (p_sthing->StartTimer1 > 0) {
        p_sthing->StartTimer1--;
        e.VX = (s16)((e.VX * e.AX) >> 8);
        e.VY = (s16)((e.VY * e.AX) >> 8);
        e.VZ = (s16)((e.VZ * e.AX) >> 8);
    }
    e.VY = (s16)(e.VY + e.AY);
    // Only a timer above 0 counts down; a puff that starts at 0 is not ended here.
    if (p_sthing->Timer1 > 0) {
        p_sthing->Timer1--;
        if (p_sthing->Timer1 == 0)
            effect_remove(p_sthing);
    }
}

// Smoke generators ------------------------------------------------------------------

void fix_smoke_generator_period(SimpleThing *p_generator, const char *fname)
{
    if (p_generator->U.UEffect.AZ >= 1)
        return;
    // The line is logged before the period is overwritten, so that it shows the value from the
    // file.
    LqWarnLog("KRVN: %s: Smoke generator SThing(%hd,%hu) in \"%s\" has period %hd, using 1\n", __func__,
        p_generator->SelfIndex, p_generator->U.UEffect.UniqueID, fname, p_generator->U.UEffect.AZ);
    p_generator->U.UEffect.AZ = 1;
}

void process_smoke_generator(SimpleThing *p_sthing)
{
    // The generator waits until the old timer is negative. With a period of 10 the new timer is
    // 10..19, and a timer of 10 brings the next puff on the twelfth call.
    const s16 t = p_sthing->Timer1;
    p_sthing->Timer1 = (s16)(t - 1);
    if (t >= 0)
        return;
    // Level start sets periods below 1 to 1; a generator made since then
    // gets the same.
    const s32 period = (smoke_generator_period(p_sthing) >= 1) ? smoke_generator_period(p_sthing) : 1;
    p_sthing->Timer1 = (s16)((s32)(LqRandomAnyShort() % (u32)period) + period);
    const s32 life = (LqRandomAnyShort() & 15) + 80;
    SimpleThing *p_puff = create_scale_effect(p_sthing->X >> 8, fine_to_alt(thing_fine_y(p_sthing)), p_sthing->Z >> 8,
        GENERATOR_PUFF_FRAME, life);
    if (p_puff == nullptr)
        return;
    const TngUEffect &g = p_sthing->U.UEffect;
    TngUEffect &e = p_puff->U.UEffect;
    p_puff->SubType = SubTT_SEFF_SWIRL_SMOKE;
    p_puff->Scale = GENERATOR_PUFF_SCALE;
    seff_set_growth(p_puff, GENERATOR_PUFF_GROWTH);
    // The puff inherits the generator's words: process_special_drift_smoke reads AX as its damping
    // and AY as its lift, and StartTimer1 as the number of damped turns.
    e.VX = g.VX, e.VY = g.VY, e.VZ = g.VZ;
    e.AX = g.AX, e.AY = g.AY, e.AZ = g.AZ;
    e.Owner = g.Owner;
    p_puff->StartTimer1 = p_sthing->StartTimer1;
    p_puff->State = 0;
    const s32 w = (s32)((gameturn * 128) & 2047);
    // The sway added to the start speed follows the game turn and repeats every 16 turns, so puffs
    // made on different turns set off differently.
    e.VX = (s16)(e.VX + (lqSinTable[w + 512] >> 10) - 32);
    e.VY = (s16)(e.VY + (lqSinTable[w] >> 10) - 32);
}

// Splashes ------------------------------------------------------------------------

void process_splash(SimpleThing *p_sthing)
{
    p_sthing->Timer1--;
    if (p_sthing->Timer1 > 0 && (p_sthing->Timer1 & 1)) {
        // Each child lands -128..127 map units from the splash on either axis.
        const s32 x = (p_sthing->X >> 8) + (LqRandomAnyShort() & 255) - 128;
        const s32 z = (p_sthing->Z >> 8) + (LqRandomAnyShort() & 255) - 128;
        // A child is thrown only onto the map.
        SimpleThing *p_child = map_coords_in_range(x, z)
            ? create_scale_effect(x, fine_to_alt(alt_at_point((s16)x, (s16)z)), z, SPLASH_FRAME, 0)
            : nullptr;
        if (p_child != nullptr) {
            p_child->SubType = SubTT_SEFF_SPLASH_WATER;
            p_child->Scale = (u16)((LqRandomAnyShort() & 127) + SPLASH_CHILD_SCALE_MIN);
        }
    }
    // The animation, not the timer, ends the splash. The next frame is tested before it is stored,
    // so the last frame is not shown.
    const u16 next = effect_frame_step(p_sthing->Frame);
    if (effect_frame_is_last(next)) {
        effect_remove(p_sthing);
        return;
    }
    p_sthing->Frame = next;
}
