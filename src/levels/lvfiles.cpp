// Level files: the reader of the whole file through a bounded cursor, the
// fix-ups that follow it, the level misc records, the saved 3D fill marks and
// the unique-id and nearest-building searches.
#include "lvfiles.h"

#include "building.h"

#include "enginprim.h"

#include <cstdio>
#include <cstring>

#include "campaign.h"
#include "command.h"
#include "cybmods.h"
#include "effects.h"
#include "engine_records.h"
#include "game.h"
#include "lqfile.h"
#include "lqlog.h"
#include "level.h"
#include "lqmaths.h"
#include "lvobjctv.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "vehicle.h"
#include "thing_clone.h"
#include "vehmech.h"
#include "vehnav.h"

// Turns a level file held whole in memory into live things, commands, objectives and misc records,
// then repairs what old formats or bad indexes leave behind. load_level_pc picks and loads the
// file and hands its bytes to load_level_pc_fixed, which has load_level_pc_data read the blocks in
// file order and then runs the fix-ups. The format version at the head of the file decides which
// blocks exist and how records are converted. Results land in shared tables and their next_ marks,
// so a new load resets those first. Slot numbers are put right last, since until then records
// still carry the slot they were saved from.
LevelDef level_def;
u8 mission_result;
WarFlag war_flags[WAR_FLAGS_COUNT];
u16 word_1531E0;
u16 unkn3de_len;
// Counter that ids made for this level start from; the reader resets it before the things and may
// replace it with the file's own value afterwards.
u16 game_level_unique_id;
u8 game_level_unkn1[LVBLK_UNKN];
u8 game_level_unkn2[LVBLK_UNKN];
u16 current_map;
u16 current_level;
u16 word_1C8446;

// Fill marks of the 3D tables as they stood before a level added its own objects, faces, normals
// and matrices; global_3d_store writes and reads them as one set.
s32 stored_g3d_next_object;
s32 stored_g3d_next_object_face3;
s32 stored_g3d_next_object_face4;
s32 stored_g3d_next_object_point;
s32 stored_g3d_next_normal;
s32 stored_g3d_next_face_texture;
s32 stored_g3d_next_floor_texture;
s32 stored_g3d_next_local_mat;
// True from a save of the marks until they are put back, so a second save cannot overwrite the
// first.
TqBool stored_global3d_inuse;

namespace {

// Reading position in a level file held whole; every read checks the bytes
// left first.
struct LevelCursor {
    std::span<const u8> data;
    size_t pos = 0;

    // The subtraction is unsigned, so pos must never pass the end of the data: a cursor one byte
    // too far would report an enormous remainder and has() would accept anything.
    size_t left() const { return data.size() - pos; }
    TqBool has(size_t n) const { return left() >= n; }
    // Does no check of its own; the caller must have had a true has(n) first. The pointer refers
    // to the file's buffer, so it lasts no longer than that buffer.
    const u8 *take(size_t n)
    {
        const u8 *p = data.data() + pos;
        pos += n;
        return p;
    }
    // Copies up to n bytes; the count copied.
    size_t take_some(void *out, size_t n)
    {
        // Clamps instead of failing, for blocks that may be partly kept: asked for 100 bytes with
        // 60 left, it copies 60 and leaves the cursor at the end.
        size_t k = n < left() ? n : left();
        std::memcpy(out, data.data() + pos, k);
        pos += k;
        return k;
    }
    // Stops at the end of the data, so a skip larger than the remainder makes the next has() fail
    // rather than run past the buffer.
    void skip(size_t n) { pos += (n < left()) ? n : left(); }
    // Built byte by byte, so the result depends neither on the host's byte order nor on alignment:
    // bytes 34 12 (hex) give 0x1234. Like take(), it needs has(2) first.
    u16 u16le() { const u8 *p = take(2); return (u16)(p[0] | (p[1] << 8)); }
    u32 u32le()
    {
        const u8 *p = take(4);
        return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
    }
};

const char *const LDFN = "load_level_pc_handle";

s32 rd_s32(const u8 *p) { return (s32)((u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24)); }

// Logs the cut. Callers put it in a comma expression and return the version after it, so a file
// cut after its version still counts as loaded and still gets the fix-ups.
TqBool short_block(const char *fname, const char *block, size_t need, size_t got)
{
    LqErrorLog("KRVN: %s: Level \"%s\" cut short in %s, need %u bytes, got %u; reading stopped\n",
        LDFN, fname, block, (unsigned)need, (unsigned)got);
    return false;
}

// Heading from two values of a local matrix; both are scaled down together
// until they fit the arc tangent's range.
} // namespace

u16 level_matrix_heading(s32 a, s32 b)
{
    s64 x = a, y = b;
    // Both values are halved together, which keeps their ratio and so the angle. A value of 1 <<
    // 24 takes three halvings to 1 << 21, the first below the limit of 1 << 22.
    while (x >= (1 << 22) || x <= -(1 << 22) || y >= (1 << 22) || y <= -(1 << 22)) {
        x /= 2;
        y /= 2;
    }
    // Angles run from 0 to 2047, so adding 1024 turns by half a circle and the mask wraps the sum:
    // 1500 becomes 2524, then 476.
    return (u16)((LqArcTanAngle((s32)x, (s32)y) + 1024) & 0x7FF);
}

namespace {

// Places a vehicle's body and matrix. False when the matrix table is full.
TqBool level_vehicle_setup(Thing *p_thing, const u8 *matx, TqBool *mech_ready, u32 fmtver)
{
    // The caller must have put the live slot into SelfIndex, because the object link and the mech
    // setup below both use it.
    if (fmtver <= 16)
        p_thing->U.UVehicle.Armour = 4;
    p_thing->U.UVehicle.PassengerHead = 0;
    p_thing->Flag2 &= TgF2_Unkn1000000;
    // Files of format 8 and before keep a vehicle's height eightfold.
    if (fmtver <= 8)
        set_thing_fine_y(p_thing, fine8_to_fine(vehicle_fine8_y(p_thing)));
    // Checked before a matrix or an object is taken, so on false the caller has just the thing
    // itself to undo.
    if (next_local_mat >= LOCAL_MATS_COUNT)
        return false;
    u16 mat = next_local_mat++;
    // The nine values lie row by row, four bytes each: i = 5 reads byte 20 into R[1][2].
    for (int i = 0; i < 9; i++)
        local_mats[mat].R[i / 3][i % 3] = rd_s32(matx + 4 * i);
    p_thing->U.UVehicle.MatrixIndex = mat;
    // Remembers where the normals stood, so that those added by the object copy can be told from
    // the ones added by the shift after it.
    u16 nrml_before = next_normal;
    s16 obj = (s16)copy_prim_obj_to_game_object((s16)(p_thing->X >> 8), (s16)(p_thing->Z >> 8),
        (s16)(prim_unknprop01 + p_thing->StartFrame), fine_to_alt(thing_fine_y(p_thing)));
    if (obj > 0) {
        // The body's point normals take the place of the face normals the
        // copy added.
        u16 nrml_after = next_normal;
        unkn_object_shift_03((u16)obj);
        unkn_object_shift_02(nrml_before, nrml_after, (u16)obj);
    }
    p_thing->U.UVehicle.Object = obj;
    // Links the object back to its vehicle; a copy that gave no object, or one beyond the table,
    // gets no link.
    if (obj > 0 && game_objects != nullptr && (u32)obj < game_objects_limit)
        game_objects[obj].ThingIndex = p_thing->SelfIndex;
    VNAV_unkn_func_207(p_thing);
    vehicle_set_heading(p_thing, level_matrix_heading(local_mats[mat].R[0][2], local_mats[mat].R[2][2]));
    veh_add(p_thing, (s16)p_thing->StartFrame);
    // A tank's turret has a matrix of its own, so its heading is worked out separately from the
    // body's. A matrix index not yet handed out is passed over, as that entry holds nothing of
    // this level.
    if (p_thing->SubType == SubTT_VEH_TANK) {
        s16 turret = vehicle_turret(p_thing);
        if (turret > 0 && turret < THINGS_LIMIT) {
            Thing *p_turret = thing_at(turret);
            if (p_turret->U.UVehicle.MatrixIndex < next_local_mat) {
                const LocalMat &m = local_mats[p_turret->U.UVehicle.MatrixIndex];
                vehicle_set_heading(p_turret, level_matrix_heading(m.R[0][2], m.R[2][2]));
            }
        }
    }
    // The mech tables are set up at the first mech of the file. The flag belongs to the reader,
    // which later uses it to decide whether mech parts need ids.
    if (p_thing->SubType == SubTT_VEH_MECH) {
        if (!*mech_ready) {
            init_mech();
            mech_unkn_func_02();
            *mech_ready = true;
        }
        mech_unkn_func_09(p_thing->SelfIndex);
    }
    return true;
}

// Lowers the count in place. Callers keep the original number as well, because surplus records
// still occupy the file and must be read past.
void restrict_count(u32 *count, u32 limit, const char *name)
{
    if (*count > limit) {
        LqErrorLog("KRVN: %s: Restricting \"%s\", wanted %d, limit %ld\n", LDFN, name, (int)*count, (long)limit);
        *count = limit;
    }
}

} // namespace

int level_file_name(char *buf, u32 buflen, const char *dir, u16 map, u16 level)
{
    // Levels above 15 reuse the numbers 1 to 15 and move the rest into the extension: level 16 of
    // map 9 gives c009l001.d1, level 30 gives l015.d1 and level 31 gives l001.d2. The result is
    // snprintf's, the length wanted even when the buffer was too small.
    if (level <= 15)
        return std::snprintf(buf, buflen, "%s/c%03dl%03d.dat", dir, map, level);
    return std::snprintf(buf, buflen, "%s/c%03dl%03d.d%d", dir, map, (level - 1) % 15 + 1, (level - 1) / 15);
}

// Decides just whether the reader warns; a thing of another type is logged and still loaded.
TqBool is_level_stored_thing(const Thing *p_thing)
{
    return p_thing->Type == TT_VEHICLE || p_thing->Type == TT_PERSON || p_thing->Type == TT_UNKN35;
}

TqBool is_level_stored_sthing(const SimpleThing *p_sthing)
{
    return p_sthing->Type == TT_DROPPED_ITEM || p_sthing->Type == TT_CARRIED_ITEM;
}

// Returns the format version, also when a later block is cut short, and -1 when not even the
// version could be read. What was read before a cut stays in the tables.
s32 load_level_pc_data(std::span<const u8> data, const char *fname)
{
    LevelCursor cur{data};
    // Every block after the things starts empty: a block the file's format
    // lacks, or one the file is cut short before (its version too), keeps
    // nothing of the last level's (its playable groups, war flags,
    // objectives, camera start and mounted guns).
    next_command = 1;
    level_def = LevelDef{};
    for (WarFlag &wf : war_flags)
        wf = WarFlag{};
    // Entry 0 is not used as an objective; the loops over this table start at 1, so a mark of 1
    // means empty.
    next_used_lvl_objective = 1;
    std::memset(game_level_unkn1, 0, LVBLK_UNKN);
    std::memset(game_level_unkn2, 0, LVBLK_UNKN);
    if (game_level_miscs != nullptr)
        std::memset(game_level_miscs, 0, LVBLK_MISCS);
    if (!cur.has(4)) {
        short_block(fname, "version", 4, cur.left());
        return -1;
    }
    u32 fmtver = cur.u32le();
    TqBool mech_ready = false;
    // The ids of what the level makes start where a level's own counter
    // starts at the least, whatever the last level left: a level without
    // its counter, and the parts made before it is read, take the same ids
    // at every start.
    game_level_unique_id = LEVEL_UNIQUE_ID_FIRST;
    mech_level_reset();
    // The view angle is the file's, or the program start's when the file
    // holds none: never what the turn keys left in the last mission.
    engn_cam_yaw = 0;

    // A file of version 0 has no thing block; its command count follows straight after the
    // version.
    if (fmtver != 0) {
        if (!cur.has(2))
            return short_block(fname, "thing count", 2, cur.left()), (s32)fmtver;
        u32 count = cur.u16le();
        // Thing records changed size at format 13; older ones are read at their own size and
        // converted into a current Thing below.
        size_t recsz = (fmtver >= 13) ? LVBLK_THING : LVBLK_OLD_THING;
        for (u32 i = 0; i < count; i++) {
            if (!cur.has(recsz))
                return short_block(fname, "things", recsz, cur.left()), (s32)fmtver;
            const u8 *rec = cur.take(recsz);
            Thing tmp;
            if (fmtver >= 13)
                std::memcpy(&tmp, rec, sizeof(Thing));
            else
                refresh_old_thing_format(&tmp, rec, fmtver);
            const u8 *matx = nullptr;
            // The matrix follows its vehicle's record and is taken before a slot is asked for. A
            // vehicle that finds no slot thus still leaves the cursor at the start of the next
            // record.
            if (tmp.Type == TT_VEHICLE) {
                if (!cur.has(LVBLK_MATRIX))
                    return short_block(fname, "vehicle matrix", LVBLK_MATRIX, cur.left()), (s32)fmtver;
                matx = cur.take(LVBLK_MATRIX);
            }
            s16 tng = get_new_thing();
            if (tng == 0) {
                LqErrorLog("KRVN: %s: No thing slots for level content\n", LDFN);
                continue;
            }
            Thing *p_thing = thing_at(tng);
            // The slot's own list links must outlive the copy, since the record overwrites the
            // whole Thing with links from the session that saved it. They are put back below.
            s16 prev = p_thing->ListPrev, next = p_thing->ListNext;
            std::memcpy(p_thing, &tmp, sizeof(Thing));
            // The id leaves the record before anything can reuse its bytes.
            set_thing_unique_id(tng, thing_record_unique_id(p_thing));
            if (!is_level_stored_thing(p_thing))
                LqWarnLog("KRVN: %s: Thing(%hd,%hd) group %hd at (%d,%d,%d) type=%d,%d\n", LDFN,
                    p_thing->SelfIndex, (s16)thing_unique_id(tng), (s16)p_thing->U.UObject.Group,
                    (int)(p_thing->X >> 8), (int)(thing_y_stored(p_thing) >> 8), (int)(p_thing->Z >> 8),
                    (int)p_thing->Type, (int)p_thing->SubType);
            // Moves a thing out of tile row 0: a Z of 0x8000 becomes 0x18000, which is row 1. One
            // tile is 0x10000 in these units.
            if ((p_thing->Z >> 8) <= 255)
                p_thing->Z += 0x10000;
            // A column past 127 is off the map, so the thing goes to column 64, the middle
            // (0x400000 >> 16).
            if ((p_thing->X >> 16) > 127)
                p_thing->X = 0x400000;
            p_thing->PTarget = 0;
            p_thing->ListPrev = prev;
            p_thing->ListNext = next;
            // Groups run from 0 to 31; a larger number, say 40, falls back to group 0. The
            // effective group is then started from the corrected value, so the order of these two
            // steps matters.
            if (p_thing->U.UObject.Group > 31)
                p_thing->U.UObject.Group = 0;
            p_thing->U.UObject.EffectiveGroup = p_thing->U.UObject.Group;
            // Records hold the slot they were saved from; the slot taken now
            // is what the lists and the matrix owner refer to.
            s16 saved_self = p_thing->SelfIndex;
            p_thing->SelfIndex = tng;
            add_node_thing(tng);
            // The saved slot number goes back into the record and stays there until
            // fix_level_indexes renumbers all slots at the end of the load.
            p_thing->SelfIndex = saved_self;

            if (p_thing->Type == TT_PERSON) {
                if (fmtver <= 14)
                    p_thing->Flag2 = 0;
                p_thing->U.UPerson.Flag3 = 0;
                // Keeps two stored bits, 0x20000000 and 0x01000000; the rest of Flag2 is dropped
                // with the old session's state.
                p_thing->Flag2 &= 0x21000000;
                // A person with this flag is not kept. The thing is already on the map lists by
                // now, so it must leave both the used list and its map cell, and SelfIndex has to
                // name the live slot while that happens.
                if (p_thing->Flag & 0x2000000) {
                    p_thing->SelfIndex = tng;
                    remove_thing(tng);
                    delete_node(p_thing);
                    continue;
                }
                reset_person_frame(p_thing);
                init_person_thing(p_thing);
                p_thing->Flag |= TngF_Unkn0004;
                if (fmtver <= 5)
                    p_thing->Flag |= 0x4000000;
                if (fmtver <= 11)
                    p_thing->U.UPerson.UMod = sanitize_cybmods_fmtver11_flags(p_thing->U.UPerson.UMod);
            }
            // The current frame is looked up again from StartFrame rather than taken from the
            // record, as a stored frame number need not fit the animations loaded now.
            if (p_thing->Type == TT_DROPPED_ITEM)
                p_thing->Frame = nstart_ani_entry(p_thing->StartFrame + 1);
            if (p_thing->Type == TT_VEHICLE) {
                s16 saved = p_thing->SelfIndex;
                // The setup writes SelfIndex into the object and hands it to the mech code, so it
                // must be the slot taken now, not the one in the file.
                p_thing->SelfIndex = tng;
                TqBool ok = level_vehicle_setup(p_thing, matx, &mech_ready, fmtver);
                p_thing->SelfIndex = saved;
                // With no matrix left the vehicle is taken off the lists again and reading goes
                // on, so persons and items after it are still loaded.
                if (!ok) {
                    LqErrorLog("KRVN: %s: Level \"%s\" has more than %d vehicle matrices; vehicle Thing(%hd) dropped\n",
                        LDFN, fname, (int)LOCAL_MATS_COUNT, saved);
                    p_thing->SelfIndex = tng;
                    remove_thing(tng);
                    delete_node(p_thing);
                    continue;
                }
            }
        }
    }

    // Commands.
    if (!cur.has(2))
        return short_block(fname, "command count", 2, cur.left()), (s32)fmtver;
    {
        // Two counts are kept: all wanted records are read so that the next block starts at the
        // right byte, but those past the table's limit are not stored. With 2100 wanted and room
        // for 2000, the cursor passes 2100 and 2000 are kept.
        u32 wanted = cur.u16le();
        u32 count = wanted;
        restrict_count(&count, game_commands_limit, "game_commands");
        u32 i;
        for (i = 0; i < wanted; i++) {
            if (!cur.has(LVBLK_COMMAND))
                break;
            const u8 *rec = cur.take(LVBLK_COMMAND);
            if (i < count)
                std::memcpy(&game_commands[i], rec, LVBLK_COMMAND);
        }
        // After a cut, i is the number of whole records read: 10 wanted and 6 present gives a mark
        // of 6, and reading stops here.
        next_command = (u16)(i < count ? i : count);
        if (i < wanted)
            return short_block(fname, "commands", LVBLK_COMMAND, cur.left()), (s32)fmtver;
    }

    if (fmtver > 1) {
        if (!cur.has(LVBLK_LEVEL_DEF))
            return short_block(fname, "level def", LVBLK_LEVEL_DEF, cur.left()), (s32)fmtver;
        std::memcpy(&level_def, cur.take(LVBLK_LEVEL_DEF), LVBLK_LEVEL_DEF);
    }
    // Runs for files without the block too, where the cleared values pass unchanged. Group numbers
    // above 31 become 0, as for things.
    for (u8 &g : level_def.PlayableGroups)
        if (g > 31)
            g = 0;

    if (fmtver > 2) {
        // The obsolete block and the war flags are checked as one, so a cut in either leaves the
        // war flags cleared rather than half filled.
        if (!cur.has(LVBLK_OBSOLETE1 + LVBLK_WAR_FLAGS))
            return short_block(fname, "war flags", LVBLK_OBSOLETE1 + LVBLK_WAR_FLAGS, cur.left()), (s32)fmtver;
        cur.skip(LVBLK_OBSOLETE1);
        std::memcpy(war_flags, cur.take(LVBLK_WAR_FLAGS), LVBLK_WAR_FLAGS);
    }
    for (WarFlag &wf : war_flags)
        for (u8 &g : wf.Guardians)
            if (g > 31)
                g = 0;
    // Two counted arrays no longer used. Their contents are passed over, yet their lengths must be
    // honoured or every later block would be read from the wrong place.
    if (fmtver > 2) {
        if (!cur.has(2))
            return short_block(fname, "obsolete records", 2, cur.left()), (s32)fmtver;
        word_1531E0 = cur.u16le();
        if (!cur.has((size_t)word_1531E0 * LVBLK_OBSOLETE_REC))
            return short_block(fname, "obsolete records", (size_t)word_1531E0 * LVBLK_OBSOLETE_REC, cur.left()), (s32)fmtver;
        cur.skip((size_t)word_1531E0 * LVBLK_OBSOLETE_REC);
        if (!cur.has(2))
            return short_block(fname, "obsolete bytes", 2, cur.left()), (s32)fmtver;
        unkn3de_len = cur.u16le();
        if (!cur.has(unkn3de_len))
            return short_block(fname, "obsolete bytes", unkn3de_len, cur.left()), (s32)fmtver;
        cur.skip(unkn3de_len);
    }

    if (fmtver > 3) {
        if (!cur.has(2))
            return short_block(fname, "simple thing count", 2, cur.left()), (s32)fmtver;
        u32 count = cur.u16le();
        for (u32 i = 0; i < count; i++) {
            if (!cur.has(LVBLK_STHING))
                return short_block(fname, "simple things", LVBLK_STHING, cur.left()), (s32)fmtver;
            const u8 *rec = cur.take(LVBLK_STHING);
            // The record has already been taken from the cursor, so running out of slots loses
            // this item without shifting those after it.
            s16 stng = get_new_sthing();
            if (stng == 0)
                continue;
            SimpleThing *p_sthing = sthing_at(stng);
            // As with things, the slot's list links are held aside while the record overwrites
            // them.
            s16 prev = p_sthing->ListPrev, next = p_sthing->ListNext;
            std::memcpy(p_sthing, rec, LVBLK_STHING);
            if (!is_level_stored_sthing(p_sthing))
                LqWarnLog("KRVN: %s: SThing(%hd,%hd) at (%d,%d,%d) type=%d,%d\n", LDFN, p_sthing->SelfIndex,
                    (s16)sthing_unique_id(p_sthing), (int)(p_sthing->X >> 8), (int)(thing_y_stored(p_sthing) >> 8),
                    (int)(p_sthing->Z >> 8), (int)p_sthing->Type, (int)p_sthing->SubType);
            // Up to format 17 a dropped item could be stored with type 0. Its SubType keeps the
            // low two bits, so 6 becomes 2.
            if (fmtver <= 17 && p_sthing->Type == 0) {
                p_sthing->Type = TT_DROPPED_ITEM;
                p_sthing->SubType &= 0x3;
            }
            p_sthing->ListPrev = prev;
            p_sthing->ListNext = next;
            // Carried items are not kept as map objects. This comes before add_node_sthing, so
            // freeing the slot is enough and there is no map cell to leave.
            if (p_sthing->Type == TT_CARRIED_ITEM) {
                remove_sthing(stng);
                continue;
            }
            if (p_sthing->Type == TT_DROPPED_ITEM)
                p_sthing->Frame = nstart_ani_entry(p_sthing->StartFrame + 1);
            if (p_sthing->Type == TT_SMOKE_GENERTR)
                fix_smoke_generator_period(p_sthing, fname);
            // A stored bang's chains name puff and fragment records that the
            // level start frees: it keeps none, and the thing world removes it.
            if (p_sthing->Type == TT_BANG)
                p_sthing->U.UEffect.ShrapnelHead = p_sthing->U.UEffect.PhwoarHead = 0;
            s16 saved_self = p_sthing->SelfIndex;
            p_sthing->SelfIndex = stng;
            add_node_sthing(stng);
            p_sthing->SelfIndex = saved_self;
        }
    }

    if (fmtver > 5) {
        if (!cur.has(2))
            return short_block(fname, "unique id", 2, cur.left()), (s32)fmtver;
        game_level_unique_id = cur.u16le();
        // Keeps values from 1000 to 9000 as they are. A stored 500 is replaced by the first level
        // id and 9500 by 4000, so the counter starts neither among the low ids nor near the top.
        if (game_level_unique_id <= 999)
            game_level_unique_id = LEVEL_UNIQUE_ID_FIRST;
        else if (game_level_unique_id > 9000)
            game_level_unique_id = 4000;
        // The mech parts built with the things take their ids from it.
        if (mech_ready)
            mech_parts_take_unique_ids();
    }

    if (fmtver > 6) {
        if (!cur.has(2))
            return short_block(fname, "objective count", 2, cur.left()), (s32)fmtver;
        // A cut here is not fatal: the whole records that were read are kept. With 10 wanted and
        // bytes for four and a half, the mark becomes 4 and the unread rest of the block is
        // zeroed.
        u32 wanted = cur.u16le();
        u32 count = wanted;
        restrict_count(&count, LEVEL_OBJECTIVES_COUNT, "used_lvl_objectives");
        size_t want_bytes = (size_t)count * LVBLK_OBJECTIVE;
        size_t got = cur.take_some(game_used_lvl_objectives, want_bytes);
        next_used_lvl_objective = (u16)count;
        if (got < want_bytes) {
            LqWarnLog("KRVN: %s: Array used_lvl_objectives truncated, got %d bytes\n", LDFN, (int)got);
            // Records not read in full are not kept.
            next_used_lvl_objective = (u16)(got / LVBLK_OBJECTIVE);
            std::memset((u8 *)game_used_lvl_objectives + got, 0, want_bytes - got);
        }
        // Surplus records beyond the capacity are read past.
        cur.skip((size_t)(wanted - count) * LVBLK_OBJECTIVE);
    }

    if (fmtver > 8) {
        // Both blocks are taken or neither is; a file cut within them leaves the two arrays zeroed
        // from the start of the load.
        if (!cur.has(2 * LVBLK_UNKN))
            return short_block(fname, "level blocks", 2 * LVBLK_UNKN, cur.left()), (s32)fmtver;
        std::memcpy(game_level_unkn1, cur.take(LVBLK_UNKN), LVBLK_UNKN);
        std::memcpy(game_level_unkn2, cur.take(LVBLK_UNKN), LVBLK_UNKN);
    }
    if (fmtver > 9) {
        // Entries that were read survive a cut, and the bytes after them are cleared so nothing of
        // an earlier level remains.
        size_t got = cur.take_some(game_level_miscs, LVBLK_MISCS);
        if (got < LVBLK_MISCS) {
            LqWarnLog("KRVN: %s: Array level_miscs truncated, got %d bytes\n", LDFN, (int)got);
            std::memset(reinterpret_cast<u8 *>(game_level_miscs) + got, 0, LVBLK_MISCS - got);
        }
    }
    if (fmtver > 15) {
        // Read into a buffer first, so an angle of fewer than four bytes is ignored and the camera
        // keeps the 0 set above.
        u8 yaw[4] = {0, 0, 0, 0};
        size_t got = cur.take_some(yaw, 4);
        if (got < 4)
            LqWarnLog("KRVN: %s: Field anglexz truncated, got %d bytes\n", LDFN, (int)got);
        else
            engn_cam_yaw = rd_s32(yaw);
    }
    return (s32)fmtver;
}

void store_3d_counters(const Stored3dCounters &saved)
{
    *saved.Object = next_object;
    *saved.ObjectFace3 = next_object_face3;
    *saved.ObjectFace4 = next_object_face4;
    *saved.ObjectPoint = next_object_point;
    *saved.Normal = next_normal;
    *saved.FaceTexture = next_face_texture;
    *saved.FloorTexture = next_floor_texture;
    *saved.LocalMat = next_local_mat;
}

// Lowering the marks gives up whatever was added since the save; the entries are not cleared, but
// the next additions overwrite them.
void restore_3d_counters(const Stored3dCounters &saved)
{
    next_object = (u16)*saved.Object;
    next_object_face3 = (u16)*saved.ObjectFace3;
    next_object_face4 = (u16)*saved.ObjectFace4;
    next_object_point = (u16)*saved.ObjectPoint;
    next_normal = (u16)*saved.Normal;
    next_face_texture = (u16)*saved.FaceTexture;
    next_floor_texture = (u16)*saved.FloorTexture;
    next_local_mat = (u16)*saved.LocalMat;
}

// Mode 0 saves and any other mode restores. Repeating either is harmless to the saved set: a
// second save is ignored until a restore has happened, and a restore without a save does nothing.
void global_3d_store(int mode)
{
    static const Stored3dCounters global = {&stored_g3d_next_object, &stored_g3d_next_object_face3,
        &stored_g3d_next_object_face4, &stored_g3d_next_object_point, &stored_g3d_next_normal,
        &stored_g3d_next_face_texture, &stored_g3d_next_floor_texture, &stored_g3d_next_local_mat};
    if (mode == 0) {
        if (stored_global3d_inuse)
            return;
        store_3d_counters(global);
        stored_global3d_inuse = true;
    } else {
        if (!stored_global3d_inuse)
            return;
        restore_3d_counters(global);
        stored_global3d_inuse = false;
    }
}

u32 debug_level(void)
{
    // A load-time debugging aid: it looks at every used thing and changes
    // nothing; the count tells a caller how far the walk went.
    u32 n = 0;
    for_each_used_thing([&n](s16) {
        n++;
        return true;
    });
    return n;
}

// Puts a new command at the head of the person's chain and returns its index, or 0 when the person
// is not a positive index or no command is free. The remaining fields are the caller's to fill.
s16 person_add_command(s16 person, u8 cmd_type)
{
    if (person <= 0)
        return 0;
    u16 cmd = get_new_command();
    if (cmd == 0)
        return 0;
    Thing *p_person = thing_at(person);
    // The old head must be stored in Next before ComHead changes, or the existing chain is lost:
    // with head 5 and new command 12, 12 points to 5 and the head becomes 12.
    game_commands[cmd].Next = (u16)p_person->U.UPerson.ComHead;
    p_person->U.UPerson.ComHead = (s16)cmd;
    game_commands[cmd].Type = cmd_type;
    return (s16)cmd;
}

// Gives persons of formats up to 4 something to do: whoever has no command gets a wander order
// with time 9999. Persons with a chain are left alone, and one for whom no command is free stays
// without.
void add_commands_from_person_states(void)
{
    for (s16 tng = things_used_head; tng > 0; tng = thing_at(tng)->ListNext) {
        Thing *p_thing = thing_at(tng);
        if (p_thing->Type != TT_PERSON || p_thing->U.UPerson.ComHead != 0)
            continue;
        s16 cmd = person_add_command(tng, TNG_CMD_WAND_TIME);
        if (cmd > 0)
            game_commands[cmd].Time = 9999;
    }
}

namespace {

// The mounted gun a misc record names: the one whose own position lies
// nearest the record's point, searched around the camera put there for the
// search. A gun's object may stand away from the gun (its barrel on a
// roof); the record was written against the gun's position.
s16 level_misc_find_mgun(const LevelMisc *p_misc)
{
    // The search takes its centre from the camera, so the camera is moved and put back. A return
    // added between the two would leave the view at the gun.
    s32 sx = engn_xc, sy = engn_yc, sz = engn_zc;
    engn_xc = p_misc->X;
    engn_yc = 0;
    engn_zc = p_misc->Z;
    s16 gun = map_things_unkn_func_04(SubTT_BLD_MGUN);
    engn_xc = sx;
    engn_yc = sy;
    engn_zc = sz;
    return gun;
}

} // namespace

// Hands the record's group and weapon to the gun it names. False when the search finds no gun near
// the record's point, in which case nothing is changed.
TqBool level_misc_update_mgun(const LevelMisc *p_misc)
{
    s16 gun = level_misc_find_mgun(p_misc);
    if (gun <= 0)
        return false;
    Thing *p_gun = thing_at(gun);
    p_gun->U.UObject.Group = (u8)p_misc->Group;
    p_gun->U.UObject.WeaponTimer = 0;
    p_gun->U.UObject.MGunWeapon = (u8)p_misc->Weapon;
    return true;
}

// Must run after the things are on the map, since the guns are looked up there. Empty entries may
// lie between used ones, and an entry that fails is logged but stays in the table.
void level_misc_update(void)
{
    if (game_level_miscs == nullptr) {
        LqErrorLog("KRVN: %s: No memory for \"%s\", limit %d\n", "level_misc_update", "level_miscs", 0);
        return;
    }
    for (int i = 0; i < LEVEL_MISCS_COUNT; i++) {
        LevelMisc *p_misc = &game_level_miscs[i];
        TqBool ok;
        if (p_misc->Type == LvMsc_NONE)
            continue;
        else if (p_misc->Type == LvMsc_MGUN)
            ok = level_misc_update_mgun(p_misc);
        else
            ok = false;
        if (!ok)
            LqErrorLog("KRVN: %s: Invalid \"%s\" entry %d type %d\n", "level_misc_update", "level_miscs", i,
                (int)p_misc->Type);
    }
}

// There is no early exit, so the last gun record wins: with guns in entries 0 and 3, entry 3 gives
// the position. When none is found the two outputs are left untouched.
TqBool level_misc_get_starting_camera_pos(s16 *cor_x, s16 *cor_z)
{
    TqBool found = false;
    if (game_level_miscs == nullptr)
        return false;
    for (int i = 0; i < LEVEL_MISCS_COUNT; i++) {
        if (game_level_miscs[i].Type == LvMsc_MGUN) {
            *cor_x = game_level_miscs[i].X;
            *cor_z = game_level_miscs[i].Z;
            found = true;
        }
    }
    return found;
}

// Counts by walking the whole used list, so each call costs one pass. A ptype of -1 counts persons
// of any SubType.
static u16 count_group_people(u8 group, int ptype)
{
    u16 n = 0;
    for (s16 tng = things_used_head; tng > 0; tng = thing_at(tng)->ListNext) {
        const Thing *p = thing_at(tng);
        if (p->Type != TT_PERSON || p->U.UPerson.Group != group)
            continue;
        if (ptype == -1 || p->SubType == ptype)
            n++;
    }
    return n;
}

// Guesses the player's team by size. The first group with exactly four of one kind wins at once;
// otherwise the group with the largest count of one kind does, and -1 means no candidate. Strict
// mode ignores groups of more than four people.
s16 find_group_which_looks_like_human_player(TqBool strict)
{
    s16 best = -1;
    int best_count = 0;
    for (int g = 0; g < LEVEL_GROUPS_LIMIT; g++) {
        int total = count_group_people((u8)g, -1);
        if (total == 0 || (strict && total > 4))
            continue;
        int agents = count_group_people((u8)g, 1);
        int zealots = count_group_people((u8)g, 2);
        // SubTypes 3 and 9 are counted together as one kind, so two of each also make a team of
        // four.
        int other = count_group_people((u8)g, 3) + count_group_people((u8)g, 9);
        if (agents == 4 || zealots == 4 || other == 4)
            return (s16)g;
        for (int c : {agents, zealots, other}) {
            if (strict && c > 4)
                continue;
            // The comparison is strict, so of two equal groups the lower number is kept. With
            // three agents in group 2 and three in group 5, group 2 stays best.
            if (c > best_count) {
                best_count = c;
                best = (s16)g;
            }
        }
    }
    return best_count > 0 ? best : -1;
}

// Makes sure the local player's group has a team, going from the mildest change to the strongest:
// keep it, point the player at another small group, or split people off a large group into an
// unused one.
void level_perform_deep_fix(void)
{
    const char *fn = "level_perform_deep_fix";
    u8 g = level_def.PlayableGroups[0];
    u16 n = count_group_people(g, -1);
    // One to four people already make a team, so the level is left as it is; zero or more than
    // four calls for a change.
    if (n >= 1 && n <= 4)
        return;
    s16 c = find_group_which_looks_like_human_player(true);
    if (c >= 0) {
        LqWarnLog("KRVN: %s: Local player group %d has no team; switching to better group %d\n", fn, (int)g, (int)c);
        level_def.PlayableGroups[0] = (u8)c;
        return;
    }
    // No group of at most four qualified, so larger ones are now allowed; such a group cannot be
    // taken over whole and has people moved out of it instead.
    c = find_group_which_looks_like_human_player(false);
    if (c >= 0) {
        s16 d = find_unused_group_id(true);
        if (d >= 0) {
            groups_copy((u8)g, (u8)c, 7);
            // Each further attempt is made only when the one before moved nobody, and the player's
            // group changes only once somebody has moved.
            s16 moved = group_to_group_transfer_people((u8)c, (u8)d, 1, 4);
            if (moved == 0)
                moved = group_to_group_transfer_people((u8)c, (u8)d, 2, 4);
            if (moved == 0)
                moved = group_to_group_transfer_people((u8)c, (u8)d, -1, 4);
            if (moved > 0) {
                LqWarnLog("KRVN: %s: Local player group %d has no team; switching to new group %d based on %d\n",
                    fn, (int)g, (int)d, (int)c);
                level_def.PlayableGroups[0] = (u8)d;
                return;
            }
        }
    }
    LqWarnLog("KRVN: %s: Local player group %d has no team; fix attempts failed\n", fn, (int)g);
}

void fix_level_indexes(s16 missi, u32 fmtver, u8 keep_used_objectives, TqBool deep)
{
    (void)fmtver;
    // Runs while SelfIndex still holds the slot numbers from the file; the renumbering at the end
    // of this function wipes them out.
    fix_thing_commands_indexes(deep);
    u16 lvl = current_level;
    // Folds the level number the way the file name does: 15 stays 15, 16 becomes 1 and 17 becomes
    // 2.
    if (lvl > 14)
        lvl = (u16)((lvl - 1) % 15 + 1);
    // Objectives take the map and level being loaded, whatever the file says, and get these before
    // the single fix looks at them.
    for (u16 i = 1; i < next_used_lvl_objective; i++) {
        Objective *p_objectv = &game_used_lvl_objectives[i];
        p_objectv->Map = (u8)current_map;
        p_objectv->Level = (u8)lvl;
        fix_single_objective(p_objectv, i, "UL");
    }
    if (game_objectives != nullptr)
        for (u16 i = 1; i < next_objective; i++)
            fix_single_objective(&game_objectives[i], i, "S");
    if (keep_used_objectives == 0)
        fix_mission_used_objectives(missi);
    // From here on a record's SelfIndex equals its slot. Things use positive numbers and simple
    // things negative ones, so simple slot 3 gets -3; slot 0 stands for none.
    for (s16 i = 1; i < THINGS_LIMIT; i++)
        thing_at(i)->SelfIndex = i;
    for (s16 i = 1; i < STHINGS_LIMIT; i++)
        sthing_at((s16)-i)->SelfIndex = (s16)-i;
}

// A negative level asks for a load, so -7 loads level 7 of the current map; zero or a positive
// number is logged and skipped. current_level changes before the file is opened, so it names the
// new level even when the load then fails.
void load_level_pc(s16 level, s16 missi, u8 keep_used_objectives)
{
    const char *fn = "load_level_pc";
    // Static because a whole level is too large for the stack; its contents last until the next
    // load overwrites them.
    static u8 level_buf[LEVEL_FILE_MAX_BYTES];
    char fname[96];
    gameturn = 0;
    // Taken before current_level is overwritten, as it tells below whether an earlier level has 3D
    // data to give up.
    u16 prev_level = current_level;
    s16 n = level;
    fname[0] = '\0';
    if (level < 0) {
        n = (s16)-level;
        word_1C8446 = 1;
        level_file_name(fname, sizeof(fname), "levels", current_map, (u16)n);
        current_level = (u16)n;
    }
    if (n <= 0 || fname[0] == '\0') {
        LqErrorLog("KRVN: %s: Next level index is not positive, load skipped\n", fn);
        return;
    }
    // Outside campaign play, first drop the 3D data of the previous level, then save the marks
    // afresh for this one. The order matters, because a save is ignored while an older one is
    // still held.
    if ((ingame.Flags & GamF_CampaignPlay) == 0) {
        if (prev_level != 0)
            global_3d_store(1);
        global_3d_store(0);
    }
    // A packed level counts by its unpacked length.
    s32 len = LqFileLengthRnc(fname);
    if (len < 0) {
        LqErrorLog("KRVN: %s: Could not open mission file, load skipped\n", fn);
        return;
    }
    if (len > LEVEL_FILE_MAX_BYTES) {
        LqErrorLog("KRVN: %s: Level \"%s\" of %ld bytes exceeds the limit of %d, load skipped\n", fn, fname,
            (long)len, (int)LEVEL_FILE_MAX_BYTES);
        return;
    }
    // The number of bytes loaded must match the length asked for earlier; a partial read is
    // treated as a file that could not be opened.
    if (LqFileLoadAtMax(fname, level_buf, sizeof(level_buf)) != len) {
        LqErrorLog("KRVN: %s: Could not open mission file, load skipped\n", fn);
        return;
    }
    load_level_pc_fixed(std::span<const u8>(level_buf, (size_t)len), fname, missi, keep_used_objectives);
}

// Runs the fix-ups in a fixed order after the read. A negative version means nothing was read, so
// it returns at once; a file cut short later still goes through all the steps its version calls
// for.
s32 load_level_pc_fixed(std::span<const u8> data, const char *fname, s16 missi, u8 keep_used_objectives)
{
    word_1C8446 = 1;
    s32 fmtver = load_level_pc_data(data, fname);
    if (fmtver < 0)
        return fmtver;
    if (fmtver <= 4)
        add_commands_from_person_states();
    // Commands and objectives of formats up to 10 all get an Arg2 of 1, whatever the file held
    // there.
    if (fmtver <= 10) {
        for (u16 i = 1; i < next_command; i++)
            game_commands[i].Arg2 = 1;
        for (u16 i = 1; i < next_used_lvl_objective; i++)
            game_used_lvl_objectives[i].Arg2 = 1;
    }
    check_and_fix_commands();
    build_same_type_headers();
    check_and_fix_thing_commands();
    // The same limit as the reader uses for this block; older files have no misc records to apply.
    if (fmtver > 9)
        level_misc_update();
    if (level_deep_fix)
        level_perform_deep_fix();
    // Comes last because it renumbers the things and stamps the objectives, after the steps above
    // have added commands or moved people.
    fix_level_indexes(missi, (u32)fmtver, keep_used_objectives, level_deep_fix != 0);
    return fmtver;
}

// Returns a positive index for a thing, a negative one for a simple thing and 0 for no match.
// Among things the first match wins and buildings are passed over even when their id fits.
s16 ASM_search_things_for_uniqueid(u16 uniqueid, u8 things_flag)
{
    if (things_flag) {
        s16 tng = things_used_head;
        // The step count bounds the walk, so a list that loops back on itself still ends.
        for (int k = 0; tng > 0 && k < THINGS_LIMIT; k++, tng = thing_at(tng)->ListNext) {
            const Thing *p = thing_at(tng);
            if (p->Type != TT_BUILDING && thing_unique_id(tng) == uniqueid)
                return tng;
        }
        return 0;
    }
    s16 found = 0;
    s16 stng = sthings_used_head;
    // Unlike the walk over things, this one goes on after a match, so with duplicate ids the last
    // one in the list is returned.
    for (int k = 0; stng < 0 && k < STHINGS_LIMIT; k++, stng = sthing_at(stng)->ListNext) {
        if (sthing_unique_id(sthing_at(stng)) == uniqueid)
            found = stng;
    }
    return found;
}

// Looks through the map cells around the point and returns the nearest building of the SubType, or
// 0. Coordinates hold 256 steps to a tile, so x = 2688 lies in tile 10.
s16 ASM_find_nearest_object2(s16 x, s16 z, u16 subtype)
{
    s16 best = 0;
    s64 best_dist = 0;
    int tx = x >> 8, tz = z >> 8;
    // The window runs from 20 tiles before to 19 after, cut to tiles 1 to 127: for tile 10 the
    // columns tried are 1 to 29.
    for (int cz = tz - 20; cz < tz + 20; cz++) {
        if (cz < 1 || cz > 127)
            continue;
        for (int cx = tx - 20; cx < tx + 20; cx++) {
            if (cx < 1 || cx > 127)
                continue;
            s16 tng = game_my_big_map[cz * MAP_TILE_WIDTH + cx].MapwhoHead;
            for (int k = 0; tng != 0 && k < 2500; k++) {
                s16 next;
                // One cell chain mixes things and simple things, told apart by the sign of the
                // index; simple things are stepped over to reach what follows them.
                if (tng > 0) {
                    const Thing *p = thing_at(tng);
                    next = p->MapwhoNext;
                    if (p->Type == TT_BUILDING && (subtype == 0 || p->SubType == subtype)) {
                        // The distance goes to the building's 3D object where it has a valid one,
                        // since that can stand apart from the thing's own position.
                        s32 ox = p->X >> 8, oz = p->Z >> 8;
                        s16 obj = p->U.UObject.Object;
                        if (game_objects != nullptr && obj > 0 && (u32)obj < game_objects_limit) {
                            ox = game_objects[obj].MapX;
                            oz = game_objects[obj].MapZ;
                        }
                        // Squares need 64 bits: a difference of 50000 gives 2.5 billion, more than
                        // an s32 holds.
                        s64 dx = ox - x, dz = oz - z;
                        s64 d = dx * dx + dz * dz;
                        // The first candidate is accepted whatever its distance, and an equally
                        // near later one does not replace it.
                        if (best == 0 || d < best_dist) {
                            best = tng;
                            best_dist = d;
                        }
                    }
                } else {
                    next = sthing_at(tng)->MapwhoNext;
                }
                tng = next;
            }
        }
    }
    return best;
}

// Tests a gun record without changing the gun: group 0 to 31, weapon 1 to 31, and a mounted gun to
// be found near its point. The cheap range tests come first and spare the map search.
TqBool level_misc_verify_mgun(const LevelMisc *p_misc)
{
    if (p_misc->Group > 31 || p_misc->Weapon < 1 || p_misc->Weapon > 31)
        return false;
    return level_misc_find_mgun(p_misc) > 0;
}

// Packs the table so the valid records stand at the front in their old order. Unlike
// level_misc_update it also removes empty entries lying between used ones, logging them as
// invalid.
void level_misc_validate(void)
{
    if (game_level_miscs == nullptr)
        return;
    int last = -1;
    // Finds the last used entry, so the empty tail is neither checked nor logged.
    for (int i = 0; i < LEVEL_MISCS_COUNT; i++)
        if (game_level_miscs[i].Type != LvMsc_NONE)
            last = i;
    int i = 0;
    while (i <= last) {
        LevelMisc *p_misc = &game_level_miscs[i];
        if (p_misc->Type == LvMsc_MGUN && level_misc_verify_mgun(p_misc)) {
            i++;
            continue;
        }
        LqErrorLog("KRVN: %s: Invalid \"%s\" entry %d type %d, removed\n", "level_misc_validate", "level_miscs", i,
            (int)p_misc->Type);
        // Closes the gap and leaves i where it is, because the next record has just moved into
        // this place. With gun, empty, gun, the third moves to entry 1 and is checked there. For
        // the final entry of the table the length is zero.
        std::memmove(&game_level_miscs[i], &game_level_miscs[i + 1],
            sizeof(LevelMisc) * (size_t)(LEVEL_MISCS_COUNT - 1 - i));
        // The shift leaves the final entry in place as a duplicate, so it is cleared.
        game_level_miscs[LEVEL_MISCS_COUNT - 1] = LevelMisc{};
        last--;
    }
}
