// The thing world's consistency check; see world_check.h.
#include "world_check.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "map.h"
#include "pathfind.h"
#include "thing.h"

namespace {

// Declared apart from its body because GCC does not take the attribute on a definition. It makes
// the compiler check the arguments against the format string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    // A longer message is cut to 319 characters by `vsnprintf`, not written past the end.
    char buf[320];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

// Where each slot was met: which list, and on which cell's chain.
enum SlotList : u8 { ON_NONE = 0, ON_USED = 1, ON_FREE = 2 };

// What the walks have learned of one pool. The offset makes negative slots usable as indices: with
// 1500, simple thing -1 is entry 1499 and -1499 is entry 1.
struct Seen {
    std::vector<u8> list;      // SlotList, by slot + offset
    std::vector<s32> chain;    // the cell whose chain holds the slot, -1 none
    s32 offset;                // slot index + offset is the vector index
};

// One pool's used and free lists. `first` and `last` bound the slots handed
// out (things 1..999, simple things -1..-1499); the simple things' free list
// ends at slot -1500, which is never handed out and keeps no links.
// `next_of`/`prev_of` read the list links.
template <typename Next, typename Prev>
std::string check_pool(const char *what, Seen &seen, s32 first, s32 last, s16 end, s16 used_head, s16 empty_head,
    u32 used_count, Next next_of, Prev prev_of)
{
    // Counts both ends in either direction: 1 to 999 is 999 slots, -1 to -1499 is 1499.
    const u32 slots = (u32)(last >= first ? last - first + 1 : first - last + 1);
    auto in_range = [&](s32 i) { return first > 0 ? (i >= first && i <= last) : (i <= first && i >= last); };
    const struct {
        s16 head;
        u8 mark;
        const char *name;
    } lists[] = {{used_head, ON_USED, "used"}, {empty_head, ON_FREE, "free"}};
    u32 counted[2] = {0, 0};
    for (int l = 0; l < 2; l++) {
        s16 prev = 0;
        s16 i = lists[l].head;
        // Slot 0 ends either list; `end` is a second stop for the simple things' free list, whose
        // last link leads to -1500.
        while (i != 0 && i != end) {
            // Must come before the lookup in `seen.list`, since a damaged link could point outside
            // the vector.
            if (!in_range(i))
                return format("%s %s list: slot %d after %d is outside the pool", what, lists[l].name, i, prev);
            // A slot is marked when first met, so the walk cannot go on for ever: with links 5, 6,
            // 5 it stops at the second 5. The marks are kept for the second list and for
            // `check_cells`.
            u8 &m = seen.list[i + seen.offset];
            if (m != ON_NONE)
                return format("%s %s list: slot %d after %d is met again (already on the %s list): a loop or a "
                              "slot on two lists",
                    what, lists[l].name, i, prev, m == ON_USED ? "used" : "free");
            m = lists[l].mark;
            // `prev` starts at 0, so the head of a list must link back to 0.
            if (prev_of(i) != prev)
                return format("%s %s list: slot %d links back to %d, not %d", what, lists[l].name, i, prev_of(i), prev);
            counted[l]++;
            prev = i;
            i = next_of(i);
        }
    }
    if (counted[0] != used_count)
        return format("%s used list holds %u slots, the count says %u", what, counted[0], used_count);
    // The counted slots are distinct and in range by now, so a sum that falls short means some
    // slot kept `ON_NONE`. The loop looks for the first one, testing `last` before it stops.
    if (counted[0] + counted[1] != slots) {
        for (s32 i = first;; i += (first > 0 ? 1 : -1)) {
            if (seen.list[i + seen.offset] == ON_NONE)
                return format("%s slot %d is on neither the used nor the free list", what, i);
            if (i == last)
                break;
        }
    }
    return "";
}

// Relies on the marks `check_pool` left, so both pools must have passed first. Each slot found is
// tied to its cell in `chain`.
std::string check_cells(Seen &things_seen, Seen &sthings_seen)
{
    if (game_my_big_map == nullptr)
        return "";
    for (s32 tz = 0; tz < MAP_TILE_HEIGHT; tz++) {
        for (s32 tx = 0; tx < MAP_TILE_WIDTH; tx++) {
            const s32 cell = tz * MAP_TILE_WIDTH + tx;
            s16 prev = 0;
            s16 i = game_my_big_map[cell].MapwhoHead;
            while (i != 0) {
                // Tested before the index reaches the vectors or the pools.
                if (!thing_index_is_valid(i))
                    return format("cell (%d,%d): slot %d after %d is outside both pools", tx, tz, i, prev);
                Seen &seen = i > 0 ? things_seen : sthings_seen;
                const char *pool = i > 0 ? "thing" : "simple thing";
                // Catches a slot that was given back to its pool but left on the map.
                if (seen.list[i + seen.offset] != ON_USED)
                    return format("cell (%d,%d): %s slot %d after %d is %s", tx, tz, pool, i, prev,
                        seen.list[i + seen.offset] == ON_FREE ? "free" : "on no pool list");
                // Holds the first cell that met the slot, which finds both a slot on two chains
                // and a loop within one. The message splits the number back into x (remainder) and
                // z (quotient).
                s32 &on = seen.chain[i + seen.offset];
                if (on >= 0)
                    return format("cell (%d,%d): %s slot %d after %d is met again, already on cell (%d,%d)'s chain",
                        tx, tz, pool, i, prev, on % MAP_TILE_WIDTH, on / MAP_TILE_WIDTH);
                on = cell;
                // The two pools have different types, so the shared fields are copied out and the
                // tests below are written once.
                s32 x, z;
                s16 back, next;
                u8 type;
                if (i > 0) {
                    const Thing &t = things[i];
                    x = t.X, z = t.Z, back = t.MapwhoPrev, next = t.MapwhoNext, type = t.Type;
                } else {
                    const SimpleThing &t = sthings[i];
                    x = t.X, z = t.Z, back = t.MapwhoPrev, next = t.MapwhoNext, type = t.Type;
                }
                // The cell is the position without its low 16 bits: an X of 1024000 lies in column
                // 15.
                if ((x >> 16) != tx || (z >> 16) != tz)
                    return format("cell (%d,%d): %s slot %d (type %d) stands in cell (%d,%d)", tx, tz, pool, i, type,
                        x >> 16, z >> 16);
                if (back != prev)
                    return format("cell (%d,%d): %s slot %d (type %d) links back to %d, not %d", tx, tz, pool, i, type,
                        back, prev);
                prev = i;
                i = next;
            }
        }
    }
    return "";
}

// Walks the used list with no loop guard of its own, so it must follow a clean `check_pool`.
// Holders are noted first, then the free list, then what neither reached.
std::string check_paths()
{
    std::vector<s16> holder(MY_PATHS_COUNT, 0);  // the thing holding each record, -1 the free list
    for (s16 t = things_used_head; t > 0 && t < THINGS_LIMIT; t = things[t].ListNext) {
        const Thing &th = things[t];
        if (th.Type != TT_PERSON && th.Type != TT_VEHICLE)
            continue;
        // Persons and vehicles keep the index in different union members, so the type decides
        // which one is read. 0 means no path.
        const s16 first = th.Type == TT_VEHICLE ? th.U.UVehicle.PathIndex : th.U.UPerson.PathIndex;
        for (s16 r = first; r != 0; r = my_paths[r].Next) {
            if (r < 0 || r >= MY_PATHS_COUNT)
                return format("thing %d (type %d) holds path record %d outside the pool", t, th.Type, r);
            // The text made by the inner `format` is a temporary that lasts until the whole return
            // expression is done, so its `c_str` is still valid when read.
            if (holder[r] != 0)
                return format("path record %d held by thing %d (type %d) is %s", r, t, th.Type,
                    holder[r] < 0 ? "free" : format("held by thing %d too (or loops)", holder[r]).c_str());
            if (my_paths[r].WayPointCount == 0)
                return format("path record %d held by thing %d (type %d) is marked free", r, t, th.Type);
            holder[r] = t;
        }
    }
    u32 free_count = 0;
    for (s16 r = head_my_path; r != 0; r = my_paths[r].Next) {
        if (r < 0 || r >= MY_PATHS_COUNT)
            return format("path free list: record %d outside the pool", r);
        // A positive holder is a thing that still uses the record; -1 was set earlier in this same
        // walk, so the list loops.
        if (holder[r] != 0)
            return format("path free list: record %d is %s", r,
                holder[r] < 0 ? "met again (a loop)" : format("held by thing %d", holder[r]).c_str());
        if (my_paths[r].WayPointCount != 0)
            return format("path free list: record %d is marked in use", r);
        holder[r] = -1;
        free_count++;
    }
    u32 held = 0;
    // Starts at 1 because index 0 ends the lists and is no record to hand out.
    for (s32 r = 1; r < MY_PATHS_COUNT; r++) {
        if (holder[r] > 0)
            held++;
        else if (holder[r] == 0)
            return format("path record %d (%s) is held by nothing in play and not on the free list", r,
                my_paths[r].WayPointCount != 0 ? "in use" : "marked free");
    }
    // `path_count` runs one above the records held: with 3 held it must be 4.
    if ((s32)held + 1 != path_count)
        return format("path records in use: %u held, the pool's count says %d", held, path_count - 1);
    (void)free_count;
    return "";
}

} // namespace

std::string world_check()
{
    std::string fault = world_check_things();
    // Paths are looked at after the lists and cells pass, so the first fault reported is the more
    // basic one.
    if (fault.empty() && things != nullptr)
        fault = check_paths();
    return fault;
}

std::string world_check_things()
{
    // Without both pools there is nothing to walk, and the world counts as sound.
    if (things == nullptr || sthings == nullptr)
        return "";
    Seen ts{std::vector<u8>(THINGS_LIMIT, ON_NONE), std::vector<s32>(THINGS_LIMIT, -1), 0};
    // One entry more than the limit, so that slots -1500 to 0 map to entries 0 to 1500.
    Seen ss{std::vector<u8>(STHINGS_LIMIT + 1, ON_NONE), std::vector<s32>(STHINGS_LIMIT + 1, -1), STHINGS_LIMIT};
    std::string fault = check_pool("thing", ts, 1, THINGS_LIMIT - 1, 0, things_used_head, things_empty_head, things_used,
        [](s16 i) { return things[i].ListNext; }, [](s16 i) { return things[i].ListPrev; });
    if (fault.empty())
        fault = check_pool("simple thing", ss, -1, -(STHINGS_LIMIT - 1), -STHINGS_LIMIT, sthings_used_head, sthings_empty_head,
            sthings_used, [](s16 i) { return sthings[i].ListNext; }, [](s16 i) { return sthings[i].ListPrev; });
    if (fault.empty())
        fault = check_cells(ts, ss);
    return fault;
}
