// Things: the two pools with their free and used lists, lookups, predicates,
// log descriptions and the creators of the simple kinds.
#include "thing.h"

#include <cstdarg>
#include <cstdio>

#include "building.h"
#include "command.h"
#include "game.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "people.h"
#include "renderer.h"
#include "vehicle.h"
#include "memory_table.h"

// Hands out and takes back slots of two fixed arrays, `things` with positive indices and `sthings`
// with negative ones, by relinking records between a free and a used chain held in the records
// themselves. init_just_things builds the chains and has to run before a slot is taken. A
// simple-kind creator then takes a slot, clears it with its links kept, fills it in and enters it
// on the map last. The sign of an index picks the pool and 0 means no thing, so lookups test the
// range before reading. Heads, counts, marks and open walks are shared state that has to change
// together.
Thing *things;
// Indexed from -1 down to -STHINGS_LIMIT, so the pointer has to stand above the simple records,
// not at the start of their block.
SimpleThing *sthings;
u16 things_used;
s16 things_used_head;
s16 things_empty_head;
u16 sthings_used;
s16 sthings_used_head;
s16 sthings_empty_head;
s16 unkn01_thing_idx;
// get_new_thing zeroes the entry of the slot it hands out, so an id does not pass on to the next
// thing in that slot.
u16 things_unique_id[THINGS_LIMIT];

// Which slots the pool routines handed out and have not taken back: a slot
// marked here whose links agree with its neighbours is on the used list
// without a walk, so taking and freeing stay constant time however long the
// lists grow. The marks only ever say "in use" of a slot the routines took;
// a slot without a mark (pools written wholesale, as a loader does, or a
// removal repeated) is looked up in the records as before.
static u8 thing_taken[THINGS_LIMIT];
// One entry longer than the limit because index -STHINGS_LIMIT maps to entry STHINGS_LIMIT.
static u8 sthing_taken[STHINGS_LIMIT + 1];

// Negates the index, so -1 uses entry 1. The index has to be range-checked before the call.
static inline u8 &sthing_mark(s16 tng_idx) { return sthing_taken[-tng_idx]; }

// The free and used lists of one pool, written once for both: `pool` is
// indexed by slot (positive for things, negative for simple things), 0 ends
// a list. Taking moves the free head `h` to the head of the used list and
// clears its `Flag`; giving back moves a used slot to the head of the free
// list. The callers check the slot and keep their marks.
template <typename Rec>
static void pool_take_slot(Rec *pool, s16 h, s16 *p_empty_head, s16 *p_used_head, u16 *p_used)
{
    s16 u = *p_used_head;
    Rec *p_rec = &pool[h];
    // 0 is the end mark and not a list member, so an empty used list has no old head to link back.
    if (u != 0)
        pool[u].ListPrev = h;
    p_rec->ListPrev = 0;
    p_rec->Flag = 0;
    // The free successor has to be read before ListNext is overwritten with the old used head.
    // With free chain 1, 2, 3 and nothing used, the first take leaves used 1 and free 2, 3; the
    // second leaves used 2, 1 and free 3.
    s16 f = p_rec->ListNext;
    p_rec->ListNext = u;
    if (f != 0)
        pool[f].ListPrev = 0;
    (*p_used)++;
    *p_used_head = h;
    *p_empty_head = f;
}

// Head of the chain of walks under way, linked through Outer. Both pools share it: their indices
// differ in sign, so a removal in one never matches a slot that a walk of the other holds.
ThingWalk *used_list_walks = nullptr;

// A walk remembers the slot it will visit next. If that slot is freed meanwhile, its ListNext
// leads into the free list, so the walk is moved on to the slot's used successor. With used chain
// 5, 3, 2 and a walk holding 3, removing 3 makes it hold 2.
void thing_walks_pass_over(ThingWalk *p_open, s16 tng_idx, s16 next)
{
    for (ThingWalk *w = p_open; w != nullptr; w = w->Outer)
        if (w->Next == tng_idx)
            w->Next = next;
}

// Pushes the slot on the front of the free list, so the slot freed last is handed out first. The
// slot has to be on the used list: unless it is the head, its ListPrev is used as an index
// unchecked, and a stale one would tie the two lists together.
template <typename Rec>
static void pool_give_back_slot(Rec *pool, s16 tng_idx, s16 *p_empty_head, s16 *p_used_head, u16 *p_used)
{
    Rec *p_rec = &pool[tng_idx];
    s16 p = p_rec->ListPrev;
    s16 n = p_rec->ListNext;
    thing_walks_pass_over(used_list_walks, tng_idx, n);
    if (n != 0)
        pool[n].ListPrev = p;
    // The head has no predecessor to relink; its ListPrev is 0, which would name the null slot, so
    // the list head itself moves on.
    if (tng_idx != *p_used_head)
        pool[p].ListNext = n;
    else
        *p_used_head = n;
    p_rec->ListNext = *p_empty_head;
    p_rec->ListPrev = 0;
    if (*p_empty_head != 0)
        pool[*p_empty_head].ListPrev = tng_idx;
    *p_empty_head = tng_idx;
    (*p_used)--;
}

// Whether a slot is on the used list, read from the records: following the
// back links from the slot reaches the head of the list it is on. A broken
// link (out of range, or not matched by the forward link) counts as not in
// use, so that a removal never joins the two lists.
static TqBool thing_slot_walks_to_used_head(s16 tng_idx)
{
    s16 cur = tng_idx;
    // The step limit ends the walk if damaged links form a ring; the slot then counts as not in
    // use.
    for (u32 k = 0; k < THINGS_LIMIT; k++) {
        s16 p = things[cur].ListPrev;
        // A walk back through the free list also ends at a zero link, but on the free head, so the
        // comparison with the used head tells the two lists apart.
        if (p == 0)
            return cur == things_used_head;
        if (p < 0 || p >= THINGS_LIMIT || things[p].ListNext != cur)
            return false;
        cur = p;
    }
    return false;
}

// Mirror of thing_slot_walks_to_used_head for the simple pool: valid links are negative, so the
// range tests are turned round.
static TqBool sthing_slot_walks_to_used_head(s16 tng_idx)
{
    s16 cur = tng_idx;
    for (u32 k = 0; k < STHINGS_LIMIT; k++) {
        s16 p = sthings[cur].ListPrev;
        if (p == 0)
            return cur == sthings_used_head;
        if (p > 0 || p < -STHINGS_LIMIT || sthings[p].ListNext != cur)
            return false;
        cur = p;
    }
    return false;
}

TqBool thing_slot_in_use(s16 tng_idx)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT || things_used_head == 0)
        return false;
    // The mark alone does not settle the answer. When the neighbour checks fail, control falls
    // through to the walk instead of answering false.
    if (thing_taken[tng_idx]) {
        // A marked slot whose predecessor is the head or another marked slot
        // that links back to it, and whose successor links back as well.
        const s16 p = things[tng_idx].ListPrev, n = things[tng_idx].ListNext;
        // A zero back link is not proof enough, as the head of the free list has one too; the slot
        // must also be the used head.
        const TqBool prev_ok = (p == 0) ? (tng_idx == things_used_head)
                                        : (p > 0 && p < THINGS_LIMIT && thing_taken[p] && things[p].ListNext == tng_idx);
        const TqBool next_ok = (n == 0) || (n > 0 && n < THINGS_LIMIT && things[n].ListPrev == tng_idx);
        if (prev_ok && next_ok)
            return true;
    }
    return thing_slot_walks_to_used_head(tng_idx);
}

static TqBool sthing_slot_in_use(s16 tng_idx)
{
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT || sthings_used_head == 0)
        return false;
    if (sthing_mark(tng_idx)) {
        const s16 p = sthings[tng_idx].ListPrev, n = sthings[tng_idx].ListNext;
        const TqBool prev_ok = (p == 0) ? (tng_idx == sthings_used_head)
                                        : (p < 0 && p >= -STHINGS_LIMIT && sthing_mark(p) &&
                                              sthings[p].ListNext == tng_idx);
        const TqBool next_ok = (n == 0) || (n < 0 && n >= -STHINGS_LIMIT && sthings[n].ListPrev == tng_idx);
        if (prev_ok && next_ok)
            return true;
    }
    return sthing_slot_walks_to_used_head(tng_idx);
}

// Indexed directly by type number, so a name's place is its meaning: TEMP_LIGHT has to stay at
// position 54. Inserting a name in the middle would shift those after it.
const char *thing_type_names[] = {
    "NONE", "UNKN1", "VEHICLE", "PERSON", "UNKN4", "STATIC", "ROCKET", "UNKN7",
    "UNKN8", "BUILDING", "UNKN10", "LASER11", "LASER_GUIDED", "UNKN13", "UNKN14", "MINE",
    "GRENADE", "SPARK", "UNKN18", "LASER_ELEC", "INTELLIG_DOOR", "SCALE_EFFECT", "NUCLEAR_BOMB", "UNKN23",
    "SMOKE_GENERTR", "DROPPED_ITEM", "CARRIED_ITEM", "ELECTR_STRAND", "RAZOR_WIRE", "LASER29", "TIME_POD", "AIR_STRIKE",
    "CANISTER", "VEH_TURRET", "UNKN34", "UNKN35", "STASIS_POD", "SOUL", "LASER38", "UNKN39",
    "UNKN40", "UNKN41", "UNKN42", "UNKN43", "UNKN44", "UNKN45", "UNKN46", "UNKN47",
    "UNKN48", "UNKN49", "BANG", "UNKN51", "FIRE", "SFX", "TEMP_LIGHT", "UNKN55",
    "UNKN56", nullptr,
};
// The added one is the closing nullptr. Raising THING_TYPES_COUNT without adding a name stops the
// build here.
static_assert(sizeof(thing_type_names) / sizeof(thing_type_names[0]) == THING_TYPES_COUNT + 1);

const char *state_change_result_names[] = {
    "accepted", "already done", "change denied", "goal unattainable", nullptr,
};

// Pool management ------------------------------------------------------------

void init_things(void)
{
    gameturn = 0;
    init_things_memory_with_user_heap();
    // Stops before init_just_things would write through a null pool pointer; init_commands is then
    // not run either.
    if (things == nullptr || sthings == nullptr) {
        LqErrorLog("KRVN: %s: Thing pools not allocated\n", __func__);
        return;
    }
    init_just_things();
    init_commands();
}

// Rebuilds both free chains over memory that is already allocated. Whatever was handed out before
// is dropped, so indices kept from earlier no longer name anything.
void init_just_things(void)
{
    for (s16 n = 1; n < STHINGS_LIMIT; n++) {
        SimpleThing *p_sthing = &sthings[-n];
        *p_sthing = SimpleThing{};
        // Slot -1 gets back link 0 and forward link -2. Slot -(STHINGS_LIMIT - 1) links on to
        // -STHINGS_LIMIT, whose cleared record holds the 0 that ends the chain.
        p_sthing->ListPrev = -(n - 1);
        p_sthing->ListNext = -(n + 1);
        p_sthing->SelfIndex = -n;
        p_sthing->U.UEffect.Age = 0;
    }
    // The last simple slot is never handed out and ends the free list; the
    // null thing reads as a thing of type 0. Both stay cleared.
    sthings[-STHINGS_LIMIT] = SimpleThing{};
    things[0] = Thing{};
    sthings_empty_head = -1;
    sthings_used_head = 0;
    for (s16 n = 1; n < THINGS_LIMIT; n++) {
        Thing *p_thing = &things[n];
        *p_thing = Thing{};
        p_thing->ListPrev = n - 1;
        // The last slot gets 0 as its end mark, because index THINGS_LIMIT already lies outside
        // the pool.
        p_thing->ListNext = (n + 1 < THINGS_LIMIT) ? n + 1 : 0;
        p_thing->SelfIndex = n;
    }
    things_empty_head = 1;
    things_used_head = 0;
    // Both used lists are now empty: every walk under way ends.
    for (ThingWalk *w = used_list_walks; w != nullptr; w = w->Outer)
        w->Next = 0;
    things_used = 0;
    for (u16 &id : things_unique_id)
        id = 0;
    sthings_used = 0;
    for (u8 &m : thing_taken)
        m = 0;
    for (u8 &m : sthing_taken)
        m = 0;
    things_net_random_seed = THINGS_NET_RANDOM_SEED;
}

s16 get_new_thing(void)
{
    // Refuses once things_used has reached THINGS_TAKE_LIMIT, even if the free list still has
    // slots. Callers have to treat 0 as no slot.
    if (things_used > THINGS_TAKE_LIMIT - 1)
        return 0;
    s16 h = things_empty_head;
    if (h <= 0 || h >= THINGS_LIMIT)
        return 0;
    pool_take_slot(things, h, &things_empty_head, &things_used_head, &things_used);
    Thing *p_thing = &things[h];
    // Only the links, the three flag fields and the unique id are reset. Other fields keep what
    // the slot's former thing left, so the caller has to set or clear them.
    p_thing->Flag2 = 0;
    p_thing->U.UPerson.Flag3 = 0;
    things_unique_id[h] = 0;
    thing_taken[h] = 1;
    return h;
}

void remove_thing(s16 tng_idx)
{
    // The in-use test makes a repeated removal harmless to the lists: without it the slot would
    // enter the free list twice and things_used would drop twice.
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT || !thing_slot_in_use(tng_idx)) {
        LqErrorLog("KRVN: %s: Thing %d is not in use; not removed\n", __func__, (int)tng_idx);
        return;
    }
    pool_give_back_slot(things, tng_idx, &things_empty_head, &things_used_head, &things_used);
    thing_taken[tng_idx] = 0;
}

s16 get_new_sthing(void)
{
    if (sthings_used > STHINGS_TAKE_LIMIT - 1)
        return 0;
    s16 h = sthings_empty_head;
    if (h >= 0 || h < -STHINGS_LIMIT)
        return 0;
    // Of the record only the links and Flag are reset here, which is why the creators below call
    // clear_sthing_record straight after taking a slot.
    pool_take_slot(sthings, h, &sthings_empty_head, &sthings_used_head, &sthings_used);
    sthing_mark(h) = 1;
    return h;
}

void remove_sthing(s16 tng_idx)
{
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT || !sthing_slot_in_use(tng_idx)) {
        LqErrorLog("KRVN: %s: SThing %d is not in use; not removed\n", __func__, (int)tng_idx);
        return;
    }
    // With the type gone, get_thing_safe no longer matches an old index to this slot until the
    // slot is used again. remove_thing, by contrast, leaves Type as it was.
    sthings[tng_idx].Type = TT_NONE;
    pool_give_back_slot(sthings, tng_idx, &sthings_empty_head, &sthings_used_head, &sthings_used);
    sthing_mark(tng_idx) = 0;
}

// Moves one particular slot from the free to the used list, where get_new_thing takes whichever is
// first. Returns false for an index out of range, a slot already in use, or one whose predecessor
// does not link to it. THINGS_TAKE_LIMIT is not consulted.
TqBool func_75ef8(s16 tng_idx)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT)
        return false;
    // The slot must not be on the used list.
    TqBool on_used_list = false;
    walk_thing_list(
        things_used_head, THINGS_LIMIT, [](s16 i) { return i > 0 && i < THINGS_LIMIT; },
        [](s16 i) { return things[i].ListNext; },
        [&](s16 i) {
            // Overwritten at each visit, so a match is kept only if the walk ends there; returning
            // false on the match asks for that.
            on_used_list = (i == tng_idx);
            return !on_used_list;
        });
    if (on_used_list)
        return false;
    Thing *p_thing = &things[tng_idx];
    s16 p = p_thing->ListPrev;
    s16 n = p_thing->ListNext;
    if (tng_idx == things_empty_head) {
        things_empty_head = n;
        if (n != 0)
            things[n].ListPrev = 0;
    } else {
        // A free slot that is not the head has a free predecessor.
        if (p <= 0 || p >= THINGS_LIMIT || things[p].ListNext != tng_idx)
            return false;
        // With free chain 4, 7, 9 and slot 7 wanted, p is 4 and n is 9, so 4 and 9 are joined
        // before 7 moves to the used list.
        things[p].ListNext = n;
        if (n != 0)
            things[n].ListPrev = p;
    }
    // Past this point nothing may fail: the slot has left the free list and would otherwise be on
    // neither.
    s16 u = things_used_head;
    if (u != 0)
        things[u].ListPrev = tng_idx;
    p_thing->ListPrev = 0;
    p_thing->ListNext = u;
    p_thing->Flag = 0;
    p_thing->Flag2 = 0;
    things_used_head = tng_idx;
    things_used++;
    thing_taken[tng_idx] = 1;
    return true;
}

// Resets a record of either pool without losing its place. Clearing the links as well would cut
// the used list at this slot. Since Flag and the other fields go too, call it before filling the
// record in.
template <typename Rec>
static void clear_record_keeping_links(Rec *p_rec)
{
    const s16 list_prev = p_rec->ListPrev, list_next = p_rec->ListNext, self = p_rec->SelfIndex;
    *p_rec = Rec{};
    p_rec->ListPrev = list_prev;
    p_rec->ListNext = list_next;
    p_rec->SelfIndex = self;
}

void clear_thing_record(Thing *p_thing) { clear_record_keeping_links(p_thing); }

void clear_sthing_record(SimpleThing *p_sthing) { clear_record_keeping_links(p_sthing); }

// Lookups and predicates -----------------------------------------------------

TqBool thing_type_is_simple(s16 ttype)
{
    // Decides which pool a type belongs to. get_thing_safe relies on it, so a simple type missing
    // from this list would be looked for under positive indices and not found.
    switch (ttype) {
    case TT_STATIC:
    case TT_SPARK:
    case TT_INTELLIG_DOOR:
    case TT_SCALE_EFFECT:
    case TT_NUCLEAR_BOMB:
    case TT_SMOKE_GENERTR:
    case TT_DROPPED_ITEM:
    case TT_CARRIED_ITEM:
    case TT_ELECTR_STRAND:
    case TT_TIME_POD:
    case TT_CANISTER:
    case TT_STASIS_POD:
    case TT_SOUL:
    case TT_BANG:
    case TT_FIRE:
    case TT_SFX:
    case TT_TEMP_LIGHT:
        return true;
    default:
        return false;
    }
}

TqBool thing_type_is_pickup_item(s16 ttype)
{
    return (ttype == TT_DROPPED_ITEM) || (ttype == TT_CARRIED_ITEM);
}

// Checks the range only, not whether the slot is in use. The bounds differ: -STHINGS_LIMIT itself
// is a simple slot, while THINGS_LIMIT is one past the last thing.
TqBool thing_index_is_valid(s16 tng_idx)
{
    return (tng_idx > 0 && tng_idx < THINGS_LIMIT) || (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT);
}

TqBool thing_is_pickup_item(s16 tng_idx)
{
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT)
        return false;
    return thing_type_is_pickup_item(sthings[tng_idx].Type);
}

// An index that names no slot, 0 included, counts as destroyed, so a caller can drop a missing
// target and a dead one by the same test.
TqBool thing_is_destroyed(s16 tng_idx)
{
    if (tng_idx == 0)
        return true;
    if (!thing_index_is_valid(tng_idx))
        return true;
    if (tng_idx > 0)
        return (things[tng_idx].Flag & TngF_Destroyed) != 0;
    return (sthings[tng_idx].Flag & TngF_Destroyed) != 0;
}

// Gives null unless the index has the sign and range of the type's pool and the record there holds
// that very type. It does not ask whether the slot is on the used list.
Thing *get_thing_safe(s16 tng_idx, u8 ttype)
{
    if (thing_type_is_simple(ttype)) {
        // A simple record is returned under the Thing type, so the caller must use only fields a
        // SimpleThing really has.
        if (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT && sthings[tng_idx].Type == ttype)
            return reinterpret_cast<Thing *>(&sthings[tng_idx]);
    } else {
        if (tng_idx > 0 && tng_idx < THINGS_LIMIT && things[tng_idx].Type == ttype)
            return &things[tng_idx];
    }
    return nullptr;
}

Thing *effective_owner_of_thing(Thing *p_thing)
{
    if (p_thing == nullptr)
        return nullptr;
    // Tested first, so an agent stands for itself even while it carries the persuaded flag and has
    // another agent as owner.
    if (p_thing->Flag & TngF_PlayerAgent)
        return p_thing;
    // An owner that names no `Thing` slot reads as the null thing.
    s16 owner = p_thing->Owner;
    Thing *p_owner = (owner > 0 && owner < THINGS_LIMIT) ? &things[owner] : &things[0];
    if ((p_thing->Flag & TngF_Persuaded) && (p_owner->Flag & TngF_PlayerAgent))
        return p_owner;
    // Here the owner need not be an agent. A mine of this subtype with no valid owner yields the
    // null thing, not a null pointer.
    if (p_thing->Type == TT_MINE && p_thing->SubType == 48)
        return p_owner;
    return p_thing;
}

TqBool thing_position_uses_y_mul_8(const Thing *p_thing)
{
    // A building keeps its height eightfold (a mounted gun excepted), and
    // keeps it when a collapse turns it into a wreck of kind TT_UNKN55.
    const TqBool building = p_thing->Type == TT_BUILDING || p_thing->Type == TT_UNKN55;
    // True selects the ordinary height and false the eightfold one: a person gives true, a
    // building of subtype 32 gives true, and a building of another subtype gives false.
    return !(building && p_thing->SubType != 32);
}

EighthHeight thing_map_height(const Thing *p_thing)
{
    return thing_position_uses_y_mul_8(p_thing) ? fine_to_eighths(thing_fine_y(p_thing))
                                                : fine8_to_eighths(building_fine8_y(p_thing));
}

FineHeight thing_height_fine(const Thing *p_thing)
{
    // The eightfold case has to be settled before the others, as such a height read by
    // thing_fine_y would not be in the same scale.
    if (!thing_position_uses_y_mul_8(p_thing))
        return fine8_to_fine(building_fine8_y(p_thing));
    if (p_thing->Type == TT_VEHICLE)
        return vehicle_fine_y(p_thing);
    return thing_fine_y(p_thing);
}

// Writes the position in whole map units; a null output pointer skips that coordinate. Positions
// carry 8 fraction bits, so a stored X of 25727 gives 100. An index that names no slot gives x and
// z of 0.
void get_thing_position_mapcoords(s16 *x, EighthHeight *y, s16 *z, s16 tng_idx)
{
    s32 tx, tz;
    EighthHeight ty;
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT) {
        const Thing *p_thing = &things[tng_idx];
        tx = p_thing->X >> 8;
        ty = thing_map_height(p_thing);
        tz = p_thing->Z >> 8;
    } else if (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT) {
        const SimpleThing *p_sthing = &sthings[tng_idx];
        tx = p_sthing->X >> 8;
        ty = fine_to_eighths(thing_fine_y(p_sthing));
        tz = p_sthing->Z >> 8;
    } else {
        tx = tz = 0;
    }
    if (x != nullptr)
        *x = (s16)tx;
    if (y != nullptr)
        *y = ty.wrapped16();
    if (z != nullptr)
        *z = (s16)tz;
}

// An index that names no slot is measured from x 0, z 0 and not refused, so a caller has to check
// both indices first if that matters.
int get_things_distance_mapcoords_fast(s16 tng1_idx, s16 tng2_idx)
{
    s16 x1, z1, x2, z2;
    EighthHeight y1, y2;
    get_thing_position_mapcoords(&x1, &y1, &z1, tng1_idx);
    get_thing_position_mapcoords(&x2, &y2, &z2, tng2_idx);
    return map_distance_coords_fast(x1, y1.raw(), z1, x2, y2.raw(), z2);
}

int get_things_distance_mapcoords_precise(s16 tng1_idx, s16 tng2_idx)
{
    s16 x1, z1, x2, z2;
    EighthHeight y1, y2;
    get_thing_position_mapcoords(&x1, &y1, &z1, tng1_idx);
    get_thing_position_mapcoords(&x2, &y2, &z2, tng2_idx);
    // The x and z differences are formed as int, so two s16 coordinates far apart do not wrap.
    return map_distance_deltas_precise(x2 - x1, (y2 - y1).raw(), z2 - z1);
}

const char *thing_type_name(s16 ttype, s16 stype)
{
    switch (ttype) {
    case TT_VEHICLE:
        return vehicle_type_name(stype);
    case TT_PERSON:
        return person_type_name(stype);
    case TT_BUILDING:
        return building_type_name(stype);
    default:
        break;
    }
    // Keeps the index off the closing nullptr, which a %s in the log text must not receive.
    if (ttype < 0 || ttype >= THING_TYPES_COUNT)
        return "OUTRANGED";
    return thing_type_names[ttype];
}

const char *state_change_result_name(s16 result)
{
    if (result < 0 || result > StCh_UNATTAIN)
        return "OUTRANGED";
    return state_change_result_names[result];
}

// Appends formatted text at *pos, never beyond buflen; keeps the NUL.
void snprint_append(char *buf, u32 buflen, u32 *pos, const char *fmt, ...)
{
    // With a single byte left there is room only for the NUL already standing there.
    if (*pos + 1 >= buflen)
        return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + *pos, buflen - *pos, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    *pos += (u32)n;
    // vsnprintf returns the length the full text would have had. With buflen 10, pos 6 and 8
    // characters to add, pos becomes 14 and is drawn back to 9, the place of the NUL.
    if (*pos >= buflen)
        *pos = buflen - 1;
}

int snprint_thing(char *buf, u32 buflen, const Thing *p_thing)
{
    if (buf == nullptr || buflen == 0)
        return 0;
    buf[0] = '\0';
    u32 pos = 0;
    snprint_append(buf, buflen, &pos, "T%02d = %s( ", (int)p_thing->SelfIndex,
        thing_type_name(p_thing->Type, p_thing->SubType));
    snprint_append(buf, buflen, &pos, "Coord(%d,%d,%d)", (int)(p_thing->X >> 8),
        (int)(thing_y_stored(p_thing) >> 8), (int)(p_thing->Z >> 8));
    if (p_thing->Health != 0)
        snprint_append(buf, buflen, &pos, ", Health(%hd)", p_thing->Health);
    if (p_thing->Flag != 0)
        snprint_append(buf, buflen, &pos, ", Flag(0x%lx)", (unsigned long)p_thing->Flag);
    // Asks for at least four free bytes: two for the separator, one for text and one for the NUL.
    // This also keeps the length passed on below above zero.
    if (p_thing->Type == TT_PERSON && pos + 3 < buflen) {
        snprint_append(buf, buflen, &pos, ", ");
        int n = snprint_person_state(buf + pos, buflen - pos, p_thing);
        if (n > 0)
            pos += (u32)n;
        // Holds pos inside the buffer in case the returned count is larger than the room that was
        // left.
        if (pos >= buflen)
            pos = buflen - 1;
    }
    snprint_append(buf, buflen, &pos, " )");
    return (int)pos;
}

int snprint_sthing(char *buf, u32 buflen, const SimpleThing *p_sthing)
{
    if (buf == nullptr || buflen == 0)
        return 0;
    buf[0] = '\0';
    u32 pos = 0;
    snprint_append(buf, buflen, &pos, "T%02d = %s( ", (int)p_sthing->SelfIndex,
        thing_type_name(p_sthing->Type, p_sthing->SubType));
    snprint_append(buf, buflen, &pos, "Coord(%d,%d,%d)", (int)(p_sthing->X >> 8),
        (int)(thing_y_stored(p_sthing) >> 8), (int)(p_sthing->Z >> 8));
    if (p_sthing->Flag != 0)
        snprint_append(buf, buflen, &pos, ", Flag(0x%lx)", (unsigned long)p_sthing->Flag);
    snprint_append(buf, buflen, &pos, " )");
    return (int)pos;
}

// Animation frames -----------------------------------------------------------

u16 nstart_ani_entry(s32 frame)
{
    // The table is the raw image of "data/nsta-0.ani": little-endian u16.
    s32 count = 0;
    // Two bytes make one entry. A table that is not loaded counts as having none, so each frame is
    // then logged and answered with 0.
    if (nstart_ani != nullptr && nstart_ani_end > nstart_ani)
        count = (s32)((nstart_ani_end - nstart_ani) / 2);
    if (frame < 0 || frame >= count) {
        LqErrorLog("KRVN: %s: Frame %d outside the animation start table (%d entries)\n",
            __func__, (int)frame, (int)count);
        return 0;
    }
    // Put together byte by byte, so neither the machine's byte order nor the alignment of the
    // table matters. Bytes 0x34 and 0x12 at offsets 10 and 11 make entry 5 equal to 0x1234.
    return (u16)(nstart_ani[2 * frame] | (nstart_ani[2 * frame + 1] << 8));
}

void set_thing_frame(Thing *p_thing, u16 frame)
{
    // Here StartFrame is the very entry shown, while func_756e4 stores one less than the base
    // entry for a person.
    LQASSERT(p_thing->Type != TT_PERSON, "../../src/thing");
    p_thing->StartFrame = frame;
    p_thing->Frame = nstart_ani_entry(frame);
}

void reset_thing_frame(Thing *p_thing)
{
    p_thing->Frame = nstart_ani_entry(p_thing->StartFrame);
}

void reset_sthing_frame(SimpleThing *p_sthing)
{
    p_sthing->Frame = nstart_ani_entry(p_sthing->StartFrame);
}

// Creators -------------------------------------------------------------------

s16 add_static(s32 x, FineHeight y, s32 z, u32 frame, s32 timer)
{
    if (sthings_used > STHINGS_TAKE_LIMIT - 1)
        return 0;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return 0;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    p_sthing->Type = TT_STATIC;
    // Adding 127 puts the static near the middle of its map unit; x 100 becomes 25727, and
    // shifting right by 8 still gives 100.
    p_sthing->X = x * 256 + 127;
    set_thing_fine_y(p_sthing, y);
    p_sthing->Z = z * 256 + 127;
    p_sthing->MapwhoPrev = 0;
    // StartFrame is one below the entry shown: frame 1059 stores 1058 here and takes Frame from
    // entry 1059.
    p_sthing->StartFrame = (u16)(frame - 1);
    p_sthing->Frame = nstart_ani_entry((s32)frame);
    p_sthing->Radius = 64;
    p_sthing->Flag = TngF_Unkn0004;
    p_sthing->Timer1 = (s16)timer;
    // Entered on the map only after the position is set, because the cell follows from it.
    add_node_sthing(tng_idx);
    return tng_idx;
}

void set_item_frames_for_weapon(SimpleThing *p_sthing, u16 weapon)
{
    u16 start;
    switch (weapon) {
    case 0:
        start = 1058;
        break;
    case 2: case 3: case 4: case 8: case 15: case 17: case 20:
        start = 1055;
        break;
    case 6: case 11: case 13:
        start = 1087;
        break;
    case 10: case 12:
        start = 1088;
        break;
    default:
        start = 1003;
        break;
    }
    p_sthing->StartFrame = start;
    // As in add_static, the entry shown is one past StartFrame: weapon 2 stores 1055 and takes
    // Frame from entry 1056.
    p_sthing->Frame = nstart_ani_entry(start + 1);
}

void dropped_items_count_down()
{
    // Counterpart of the increment in create_item; the test keeps the count from going below 0.
    if (ingame.DroppedItemsCount > 0)
        ingame.DroppedItemsCount--;
}

SimpleThing *create_item(s32 x, AltHeight y, s32 z, u16 frame, u16 weapon)
{
    (void)frame; // the frames come from the weapon kind
    // Checked before a slot is taken, so a refusal leaves nothing to give back.
    if (!map_coords_in_range(x, z))
        return nullptr;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    p_sthing->Type = TT_DROPPED_ITEM;
    // SubType keeps only the low eight bits of the weapon number.
    p_sthing->SubType = (u8)weapon;
    p_sthing->U.UEffect.WeaponType = weapon;
    p_sthing->X = x * 256;
    set_thing_fine_y(p_sthing, alt_to_fine(y));
    p_sthing->Z = z * 256;
    p_sthing->Radius = 30;
    p_sthing->Timer1 = 5;
    p_sthing->StartTimer1 = 5;
    p_sthing->U.UEffect.Age = 0;
    p_sthing->U.UEffect.ItemFace = 0;
    p_sthing->Flag = TngF_Unkn0004;
    set_item_frames_for_weapon(p_sthing, weapon);
    // Counted only once a slot has been obtained, so failed calls leave the count alone.
    ingame.DroppedItemsCount++;
    add_node_sthing(tng_idx);
    return p_sthing;
}

SimpleThing *create_time_pod(s32 x, AltHeight y, s32 z, s32 duration)
{
    if (sthings_used >= STHINGS_TAKE_LIMIT || x < 0 || z < 0)
        return nullptr;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    p_sthing->Type = TT_TIME_POD;
    p_sthing->Radius = 0;
    p_sthing->StartFrame = 0;
    p_sthing->State = 0;
    p_sthing->X = x * 256;
    set_thing_fine_y(p_sthing, alt_to_fine(y));
    p_sthing->Z = z * 256;
    // Stored as s16, so durations above 32767 do not fit.
    p_sthing->Timer1 = (s16)duration;
    p_sthing->Flag = TngF_Unkn0004;
    add_node_sthing(tng_idx);
    return p_sthing;
}

SimpleThing *init_nuclear_bomb(s32 x, AltHeight y, s32 z)
{
    if (x < 0 || z < 0 || sthings_used >= STHINGS_TAKE_LIMIT)
        return nullptr;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    p_sthing->Type = TT_NUCLEAR_BOMB;
    p_sthing->Radius = 64;
    p_sthing->X = x * 256;
    set_thing_fine_y(p_sthing, alt_to_fine(y));
    p_sthing->Z = z * 256;
    p_sthing->Timer1 = 0;
    p_sthing->Flag = 0x10080004;
    add_node_sthing(tng_idx);
    // Takes map units, not the 256-fold position stored in the record. It is reached only when the
    // bomb got its slot, so a failed call sets no shade point.
    set_nuclear_shade_point(x, alt_to_eighths(y), z);
    return p_sthing;
}

void replace_thing_given_thing_idx(s32 x, AltHeight y, s32 z, s16 owner, s16 tng_idx)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT) {
        LqErrorLog("KRVN: %s: Thing index %d out of range\n", __func__, (int)tng_idx);
        return;
    }
    Thing *p_thing = &things[tng_idx];
    if (on_mapwho(p_thing))
        delete_node(p_thing);
    // Set before new_sim_person is called, so that the index is in place while the person is being
    // made.
    unkn01_thing_idx = tng_idx;
    Thing *p_person = new_sim_person(x, y, z, 101);
    if (p_person == nullptr)
        return;
    p_person->State = NONE_STATE;
    p_person->Owner = owner;
}

void func_756e4(s32 x, s32 z)
{
    // The running count serves as a cheap source of variety. The result is 1 to 11: a count of 30
    // gives 6, while both 24 and 25 give 1, as 0 is replaced.
    s32 ptype = things_used % 12;
    if (ptype == 0)
        ptype = 1;
    Thing *p_person = new_sim_person(x, AltHeight(0), z, ptype);
    if (p_person == nullptr)
        return;
    p_person->U.UPerson.Timer2 = 10;
    p_person->U.UPerson.StartTimer2 = 10;
    // things_used is read again after the person was created, so it need not be the count that
    // chose the type. A count of 31 here gives angle 7.
    u8 frame_offs = (u8)(things_used % 8);
    p_person->U.UPerson.Angle = frame_offs;
    u8 anim_mode = p_person->U.UPerson.AnimMode;
    u16 base = 0;
    // Both indices are checked before the table is read; outside it base stays 0.
    if (p_person->SubType < PEOPLE_FRAMES_TYPES && anim_mode < PEOPLE_FRAMES_MODES)
        base = people_frames[p_person->SubType][anim_mode];
    p_person->StartFrame = (u16)(base - 1);
    // The eight angles take eight consecutive entries starting at base.
    p_person->Frame = nstart_ani_entry(base + frame_offs);
    p_person->State = WANDER;
    u8 weapon = p_person->U.UPerson.CurrentWeapon;
    // Weapon numbers start at 1 and map to bits 0 to 31, so weapon 3 sets the value 4. 0 means no
    // weapon, and a number above 32 would shift beyond the 32-bit mask.
    if (weapon > 0 && weapon <= 32)
        p_person->U.UPerson.WeaponsCarried |= (1u << (weapon - 1));
}
