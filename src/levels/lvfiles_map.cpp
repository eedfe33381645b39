// Map files: loading the ".mad" image in place, its fix-ups, the breakout
// rectangle and the walk lists.
#include "lvfiles_map.h"
#include "vehmech.h"

#include <cstdio>
#include <cstring>

#include "bat.h"
#include "collision.h"
#include "dirs.h"
#include "engine_records.h"
#include "game.h"
#include "hud.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "trstate.h"
#include "vehicle.h"
#include "vehtraffic.h"
#include "weapon.h"
#include "thing_clone.h"
#include "vehnav.h"
#include "explode.h"

// Loads the ".mad" image of a map into one buffer that stays in use: mad_layout measures the
// blocks, then load_mad_pc_buffer points the engine's arrays straight into the image and clones
// the stored things and buildings out of it. load_map_mad wraps this with file reading and the
// later fix-ups, which mend texture numbers, turn stored thing references into indices and drop
// light commands without a valid target. load_mad_pc is the entry that also reads the breakout
// rectangle. The arrays, their next_* counters and the capacities in mem_game are shared state, so
// the image buffer must outlive the map. The walk list functions at the end fill two of these
// arrays and work strictly on the newest list.
MapBnb map_bnb;
u8 *unkn_mech_stct7;

// Row order is the order of the arrays in the image and also the order of mem_game, so rows cannot
// be moved or inserted on their own. The columns are the counter variable, the array pointer
// variable, the size of one item and the number of spare items stored after the counted ones. Row
// 0 has no counter: its length comes wholly from the spare column. The last row of nulls ends the
// table.
constexpr QuickLoad quick_load_pc[QUICK_LOAD_ROWS + 1] = {
    {nullptr, &game_my_big_map, 18, MAP_TILES_COUNT},
    {&next_floor_texture, &game_textures, 18, 800},
    {&next_face_texture, &game_face_textures, 16, 800},
    {&next_object_point, &game_object_points, 10, 2000},
    {&next_object_face3, &game_object_faces3, 32, 2000},
    {&next_object, &game_objects, 36, 120},
    {&next_quick_light, &game_quick_lights, 6, 4000},
    {&next_full_light, &game_full_lights, 32, 10},
    {&next_normal, &game_normals, 16, 3500},
    {&next_object_face4, &game_object_faces4, 40, 2000},
    {&next_anim_tmap, &game_anim_tmaps, 54, 50},
    {&next_traffic_node, &game_traffic_nodes, 36, 50},
    {&next_light_command, &game_light_commands, 36, 50},
    {&next_vects_list, &game_col_vects_list, 6, 1000},
    {&next_col_vect, &game_col_vects, 14, 600},
    {&next_walk_header, &game_walk_headers, 4, 0},
    {&next_walk_item, &game_walk_items, 2, 0},
    {&next_col_column, &game_col_columns, 16, 0},
    {nullptr, nullptr, 0, 0},
};

namespace {

// The engine table's pointer variables of rows 0 to 17, and the record sizes
// of the arrays they reach, for the checks below.
constexpr const void *engine_row_ptr_vars[QUICK_LOAD_ROWS] = {
    &game_my_big_map, &game_textures, &game_face_textures, &game_object_points, &game_object_faces3,
    &game_objects, &game_quick_lights, &game_full_lights, &game_normals, &game_object_faces4,
    &game_anim_tmaps, &game_traffic_nodes, &game_light_commands, &game_col_vects_list, &game_col_vects,
    &game_walk_headers, &game_walk_items, &game_col_columns};
// Taken from the real structs, so a change to a struct's size breaks the build instead of shifting
// the arrays read from an image.
constexpr size_t engine_row_item_sizes[QUICK_LOAD_ROWS] = {
    sizeof(MapElement), sizeof(FloorTexture), sizeof(FaceTexture), sizeof(ObjectPoint), sizeof(ObjectFace3),
    sizeof(Object), sizeof(QuickLight), sizeof(FullLight), sizeof(Normal), sizeof(ObjectFace4),
    sizeof(AnimTmap), sizeof(TrafficNode), sizeof(LightCommand), sizeof(ColVectList), sizeof(ColVect),
    sizeof(WalkHeader), sizeof(s16), sizeof(ColColumn)};

// Evaluated by the compiler only, through the static_assert below. It ties the literal sizes and
// the row order of quick_load_pc to the engine's variables.
constexpr bool quick_load_matches_engine_rows()
{
    for (int i = 0; i < QUICK_LOAD_ROWS; i++) {
        if (quick_load_pc[i].Ptr != engine_row_ptr_vars[i])
            return false;
        if (quick_load_pc[i].Size != engine_row_item_sizes[i])
            return false;
    }
    // The loader writes counters from row 1 on, so row 0 must stay without one.
    if (quick_load_pc[0].Numb != nullptr)
        return false;
    static_assert(MemG_TEXTURES == 1 && MemG_WALK_ITEMS == 16 && MemG_COL_COLUMNS == 17);
    return quick_load_pc[QUICK_LOAD_ROWS].Ptr == nullptr;
}
static_assert(quick_load_matches_engine_rows(), "quick_load_pc[i].Ptr == mem_game[i].BufferPtr");

// The limit variables that follow the capacities of rows 1 to 17.
u32 *const row_limit_vars[QUICK_LOAD_ROWS] = {
    nullptr, &game_textures_limit, &face_textures_limit, &game_object_points_limit,
    &game_object_faces3_limit, &game_objects_limit, nullptr, nullptr, &game_normals_limit,
    &game_object_faces4_limit, &game_anim_tmaps_limit, nullptr, nullptr, &game_col_vects_list_limit,
    &game_col_vects_limit, nullptr, nullptr, &game_col_columns_limit};

// Map and building records are read through copies: the image holds them
// at even offsets only.
u16 get_u16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
// The cast reinterprets the 16 bits as signed: bytes FE FF give 0xFFFE, which becomes -2.
s16 get_s16(const u8 *p) { return (s16)get_u16(p); }
// Bytes are widened to u32 before shifting; as plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
u32 get_u32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Offsets within the stored records used by the loader.
enum MadRecordOffsets {
    THING_SUBTYPE_OFS = 8,
    THING_OBJECT_OFS = 82,
    // Four s16 links start here, at bytes 44 to 51 of a traffic simple thing.
    STHING_LINKS_OFS = 44,
    STHING_LINK_BYTES_OFS = 52,
    // Lies inside the link area above: the same bytes are read as the third link when traffic
    // things are fixed up, and as a full light number when a light command refers to the simple
    // thing.
    STHING_FULL_LIGHT_OFS = 48,
    BUILDING_GUN_STATE_OFS = 88,
};

// The layout of an image, worked out before anything is pointed.
struct MadLayout {
    u16 Counts[QUICK_LOAD_ROWS];    // row 0 unused
    size_t RowStart[QUICK_LOAD_ROWS];
    size_t MeshStart;
    size_t MapThingsStart;          // at the u16 count
    u16 NumMapThings;
    size_t BuildingsStart;          // at the u16 count
    u16 NumBuildings;
    // First byte after the last building record; the mech block may not start before it.
    size_t End;
};

// Messages of one fix-up step are capped; the rest are counted.
enum { FIXUP_MESSAGES_MAX = 32 };

// Works out and checks the layout; -1 with a log line when a block does not fit.
int mad_layout(std::span<const u8> bytes, const char *fname, MadLayout *lay)
{
    const size_t len = bytes.size();
    const u8 *b = bytes.data();
    if (len < MAD_HEADER_SIZE) {
        LqErrorLog("KRVN: %s: %s: File too short for the header (%lu bytes)\n", "load_mad_pc_buffer", fname,
            (unsigned long)len);
        return -1;
    }
    lay->Counts[0] = 0;
    // The header holds one u16 count for each of rows 1 to 17, so row i is found at word i - 1.
    for (int i = 1; i < QUICK_LOAD_ROWS; i++)
        lay->Counts[i] = get_u16(b + MAD_COUNTS_OFFSET + 2 * (i - 1));
    size_t pos = MAD_HEADER_SIZE;
    for (int i = 0; i < QUICK_LOAD_ROWS; i++) {
        const QuickLoad &ql = quick_load_pc[i];
        // The spare items are stored in the file too, and a 2-byte gap follows each array. For
        // floor textures with a count of 100 the block is (100 + 800) * 18 + 2 = 16202 bytes.
        size_t items = (size_t)lay->Counts[i] + ql.Extra;
        size_t block = items * ql.Size + 2;
        lay->RowStart[i] = pos;
        // pos never exceeds len here, so the subtraction cannot wrap; comparing pos + block with
        // len would need its own overflow check. The same form is used for the blocks below.
        if (block > len - pos) {
            LqErrorLog("KRVN: %s: %s: Array %d of %lu items does not fit in the file\n", "load_mad_pc_buffer",
                fname, i, (unsigned long)items);
            return -1;
        }
        pos += block;
    }
    lay->MeshStart = pos;
    s32 mesh_len = triangulation_mesh_section_size(bytes.subspan(pos));
    // The sign is tested first, because a negative size cast to size_t would turn into a huge
    // number.
    if (mesh_len < 0 || (size_t)mesh_len > len - pos) {
        LqErrorLog("KRVN: %s: %s: Triangulations do not fit in the file\n", "load_mad_pc_buffer", fname);
        return -1;
    }
    pos += (size_t)mesh_len;
    lay->MapThingsStart = pos;
    if (len - pos < 2) {
        LqErrorLog("KRVN: %s: %s: File ends before the map things\n", "load_mad_pc_buffer", fname);
        return -1;
    }
    lay->NumMapThings = get_u16(b + pos);
    pos += 2;
    if ((size_t)lay->NumMapThings * MAD_MAPTHING_SIZE > len - pos) {
        LqErrorLog("KRVN: %s: %s: %u map things do not fit in the file\n", "load_mad_pc_buffer", fname,
            (unsigned)lay->NumMapThings);
        return -1;
    }
    pos += (size_t)lay->NumMapThings * MAD_MAPTHING_SIZE;
    lay->BuildingsStart = pos;
    if (len - pos < 2) {
        LqErrorLog("KRVN: %s: %s: File ends before the buildings\n", "load_mad_pc_buffer", fname);
        return -1;
    }
    lay->NumBuildings = get_u16(b + pos);
    pos += 2;
    // Buildings vary in length, so their end can be found only by walking them one by one.
    for (u32 k = 0; k < lay->NumBuildings; k++) {
        if (len - pos < MAD_BUILDING_SIZE) {
            LqErrorLog("KRVN: %s: %s: Building %u does not fit in the file\n", "load_mad_pc_buffer", fname,
                (unsigned)k);
            return -1;
        }
        u8 stype = b[pos + THING_SUBTYPE_OFS];
        s16 obj = get_s16(b + pos + THING_OBJECT_OFS);
        pos += MAD_BUILDING_SIZE;
        // A rotor building with an object is followed by its matrix. The cloning loop in
        // load_mad_pc_buffer decides by the same condition; if the two ever differ, that loop
        // reads the remaining buildings from wrong offsets.
        if ((stype == SubTT_BLD_ROTOR || stype == SubTT_BLD_ROTOR2) && obj > 0) {
            if (len - pos < MAD_LOCAL_MAT_SIZE) {
                LqErrorLog("KRVN: %s: %s: Matrix of building %u does not fit in the file\n", "load_mad_pc_buffer",
                    fname, (unsigned)k);
                return -1;
            }
            pos += MAD_LOCAL_MAT_SIZE;
        }
    }
    lay->End = pos;
    return 1;
}

// The capacity of a row is held in mem_game and, for some rows, in a separate limit variable as
// well. Both are written here so that they stay equal.
void set_row_capacity(int row, u32 capacity)
{
    mem_game[row].N = capacity;
    if (row_limit_vars[row] != nullptr)
        *row_limit_vars[row] = capacity;
}

void make_map_fname(char *out, size_t size, u16 map, const char *ext)
{
    // With no maps directory set, map 7 and "mad" give "maps/map007.mad".
    const char *dir = game_dirs[DirPlace_Maps].path;
    std::snprintf(out, size, "%s/map%03d.%s", (dir != nullptr) ? dir : "maps", (int)map, ext);
}

} // namespace

// bytes is the image itself, while room is the size of the whole buffer counted from the same
// start, since the mech block goes behind the image. Returns -1 before touching any engine state
// if the layout is bad, and 1 otherwise. The engine keeps pointers into bytes after the return, so
// the caller must not free or reuse it while the map is in use.
s32 load_mad_pc_buffer(std::span<u8> bytes, size_t room, const char *fname)
{
    MadLayout lay;
    if (fname == nullptr)
        fname = "(memory)";
    if (mad_layout(bytes, fname, &lay) != 1)
        return -1;
    u8 *b = bytes.data();

    u32 version = get_u32(b);
    // Another version is only reported; whether the image is usable is decided by the layout
    // check.
    if (version != MAD_VERSION)
        LqWarnLog("KRVN: %s: Unexpected MAD version %lu\n", __func__, (unsigned long)version);

    // The counter becomes the stored count while the capacity below also takes in the spare items.
    // A count of 100 floor textures gives a next index of 100 and a capacity of 900, so 800 more
    // can be added in place.
    for (int i = 1; i < QUICK_LOAD_ROWS; i++)
        *quick_load_pc[i].Numb = lay.Counts[i];
    for (int i = 0; i < QUICK_LOAD_ROWS; i++) {
        LQASSERT(mem_game[i].BufferPtr == quick_load_pc[i].Ptr, "../../src/lvfiles_map");
        *mem_game[i].BufferPtr = b + lay.RowStart[i];
        if (i > 0)
            set_row_capacity(i, (u32)lay.Counts[i] + quick_load_pc[i].Extra);
    }
    animate_textures_reset_log();

    // The layout check measured the section, so it fits.
    triangulation_load_mesh_section(bytes.subspan(lay.MeshStart, lay.MapThingsStart - lay.MeshStart));

    // Must come before the clones below, or what they put on the map would be wiped again.
    clear_mapwho_on_whole_map();

    // Skips the u16 count in front of the records, as is done for the buildings below.
    const u8 *p = b + lay.MapThingsStart + 2;
    for (u32 k = 0; k < lay.NumMapThings; k++, p += MAD_MAPTHING_SIZE) {
        SimpleThing rec;
        std::memcpy(&rec, p, sizeof(rec));
        switch (rec.Type) {
        case TT_STATIC:
            new_thing_static_clone(&rec);
            break;
        case TT_UNKN10:
            new_thing_traffic_clone(&rec);
            break;
        case TT_SMOKE_GENERTR:
            new_thing_smoke_gen_clone(&rec);
            break;
        default: {
            char text[256];
            snprint_sthing(text, sizeof(text), &rec);
            LqWarnLog("KRVN: %s: Discarded: %s\n", __func__, text);
        } break;
        }
    }

    p = b + lay.BuildingsStart + 2;
    for (u32 k = 0; k < lay.NumBuildings; k++) {
        Thing rec;
        std::memcpy(&rec, p, sizeof(rec));
        p += MAD_BUILDING_SIZE;
        // A building without an object is logged and left out. It has no matrix in the image even
        // if it is a rotor, so p already stands at the next record.
        if (rec.U.UObject.Object > 0) {
            if (rec.SubType == SubTT_BLD_ROTOR || rec.SubType == SubTT_BLD_ROTOR2) {
                LocalMat mat;
                std::memcpy(&mat, p, sizeof(mat));
                p += MAD_LOCAL_MAT_SIZE;
                new_thing_building_clone(&rec, &mat, MAD_BUILDING_FMT_VERSION);
            } else {
                new_thing_building_clone(&rec, nullptr, MAD_BUILDING_FMT_VERSION);
            }
        } else {
            char text[256];
            snprint_thing(text, sizeof(text), &rec);
            LqWarnLog("KRVN: %s: Bad object %d in %s\n", __func__, (int)rec.U.UObject.Object, text);
        }
    }

    // Takes the later of two places: the end of the map data, or a fixed distance after the start
    // of the map things. Either way it starts behind the last building.
    size_t mech = lay.End;
    if (lay.MapThingsStart + MAD_MECH_ROOM > mech)
        mech = lay.MapThingsStart + MAD_MECH_ROOM;
    // The mech records hold pointers: their block starts on a 16-byte
    // boundary, and the whole block must fit the buffer. Where the place
    // above leaves too little of the buffer, the block goes as far back as
    // it fits, but never over the map data.
    mech += (16 - (uintptr_t)(b + mech) % 16) % 16;
    // The second condition keeps room - mech_data_size() from wrapping below zero. The start is
    // then rounded down to the 16-byte boundary, since rounding up would push the block's end past
    // the buffer again.
    if (mech + mech_data_size() > room && room >= mech_data_size()) {
        size_t last = room - mech_data_size();
        last -= (uintptr_t)(b + last) % 16;
        if (last >= lay.End)
            mech = last;
    }
    if (mech + mech_data_size() <= room) {
        unkn_mech_stct7 = b + mech;
    } else {
        LqErrorLog("KRVN: %s: %s: No room for the mech data after the map (%lu bytes at %lu, buffer of %lu)\n",
            __func__, fname, (unsigned long)mech_data_size(), (unsigned long)mech, (unsigned long)room);
        // The map still counts as loaded without this block, so code using the pointer has to
        // expect null.
        unkn_mech_stct7 = nullptr;
    }
    return 1;
}

// Returns 1, or -1 after logging the reason. On success the map buffer holds the new image and the
// fix-ups have run over it.
s32 load_map_mad(u16 map)
{
    char fname[MAD_FNAME_SIZE];
    next_local_mat = 1;
    make_map_fname(fname, sizeof(fname), map, "mad");
    if (scratch_malloc_mem == nullptr) {
        LqErrorLog("KRVN: %s: %s: No map buffer\n", __func__, fname);
        return -1;
    }
    s32 len = LqFileLengthRnc(fname);
    if (len < 0) {
        LqErrorLog("KRVN: %s: %s: Could not read map file\n", __func__, fname);
        return -1;
    }
    // The length is checked against the buffer before anything is read, as the image is later
    // copied there whole.
    if ((u32)len > scratch_malloc_size) {
        LqErrorLog("KRVN: %s: %s: Map file of %ld bytes does not fit the %lu-byte map buffer\n", __func__, fname,
            (long)len, (unsigned long)scratch_malloc_size);
        return -1;
    }
    // The map in use lives in the map buffer: the file is read and checked
    // aside first, so that a damaged file leaves the map in use whole.
    u8 *aside = (u8 *)LqMemoryAlloc((len > 0) ? (u32)len : 1u);
    if (aside == nullptr) {
        LqErrorLog("KRVN: %s: %s: No memory to read the map file of %ld bytes\n", __func__, fname, (long)len);
        return -1;
    }
    const s32 got = LqFileLoadAtMax(fname, aside, (u32)len);
    MadLayout lay;
    // A short read is rejected before the layout is looked at, so mad_layout does not run over
    // bytes that were not filled.
    if (got != len || mad_layout(std::span<const u8>(aside, (size_t)len), fname, &lay) != 1) {
        if (got != len)
            LqErrorLog("KRVN: %s: %s: Could not read map file\n", __func__, fname);
        LqMemoryFree(aside);
        return -1;
    }
    // From here on the old map's arrays are overwritten. The layout is worked out again inside the
    // next call, which needs the offsets for its own pointers.
    std::memcpy(scratch_malloc_mem, aside, (size_t)len);
    LqMemoryFree(aside);
    if (load_mad_pc_buffer(std::span<u8>(scratch_malloc_mem, (size_t)len), scratch_malloc_size, fname) != 1)
        return -1;
    // These steps need the arrays and the cloned things in place. The references are turned into
    // indices before traffic_check_refs looks at them, and unkn_lights_processing reads simple
    // things through the light commands.
    fix_map_outranged_properties();
    update_map_thing_and_traffic_refs();
    traffic_check_refs(fname);
    vnav_size_tables();
    unkn_lights_processing();
    triangulation_select(1);
    return 1;
}

// A missing or unopenable file is no error: the four bytes stay zero and the zone is cell (0, 0).
// A file with fewer than four bytes is treated the same way, with a warning, so a half-read
// rectangle is not used.
void load_map_bnb(u16 map)
{
    char fname[MAD_FNAME_SIZE];
    make_map_fname(fname, sizeof(fname), map, "b&b");
    u8 buf[4] = {0, 0, 0, 0};
    TqFileHandle h = LqFileExists(fname) ? LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY) : LQ_FILE_INVALID;
    if (h != LQ_FILE_INVALID) {
        const s32 got = LqFileRead(h, buf, 4);
        if (got != 4) {
            LqWarnLog("KRVN: %s: File '%s' holds %d of the zone's 4 bytes; the zone is cell (0, 0).\n", __func__,
                fname, (int)(got > 0 ? got : 0));
            std::memset(buf, 0, sizeof(buf));
        }
        LqFileClose(h);
    }
    map_bnb = MapBnb{buf[0], buf[1], buf[2], buf[3]};
    // map_bnb keeps the corners in their stored order; only the copy passed on is sorted.
    MapBnb r = map_bnb_ordered(map_bnb);
    u8 *place = (vec_tmap[4] != nullptr) ? vec_tmap[4] + BAT_SCREEN_OFFSET : nullptr;
    BAT_unknsub_20(r.X1, r.Z1, r.X2, r.Z2, place);
}

// Sorts the two axes separately, so the result is the same rectangle whichever opposite corners
// were stored. X1 = 40 and X2 = 12 come back as 12 and 40, while Z is left alone if already in
// order.
MapBnb map_bnb_ordered(const MapBnb &bnb)
{
    MapBnb r;
    r.X1 = bnb.X1 < bnb.X2 ? bnb.X1 : bnb.X2;
    r.X2 = bnb.X1 < bnb.X2 ? bnb.X2 : bnb.X1;
    r.Z1 = bnb.Z1 < bnb.Z2 ? bnb.Z1 : bnb.Z2;
    r.Z2 = bnb.Z1 < bnb.Z2 ? bnb.Z2 : bnb.Z1;
    return r;
}

// Map 0 stands for no map: nothing is loaded and 0 is returned. Otherwise the result is that of
// load_map_mad, 1 or -1; the rectangle is read first and is replaced even if the map then fails.
s16 load_mad_pc(u16 map)
{
    ingame.Flags |= 0x10000;
    init_object_explode_faces();
    s16 ret = 0;
    if (map != 0) {
        load_map_bnb(map);
        ret = (s16)load_map_mad(map);
    }
    // A debugging watch on one face of the new map; no effect on play.
    sub_73C64(1);
    return ret;
}

// Texture index in the low 14 bits; the top two bits are kept.
static u16 fix_texture_word(u16 word, u16 count)
{
    u16 idx = word & 0x3FFF;
    // A zero count would make the modulo divide by zero, so it gives index 0. With 200 textures,
    // word 0xC123 has index 291, which becomes 91, and the result is 0xC05B.
    u16 fixed = (count == 0) ? 0 : (u16)(idx % count);
    return (u16)((word & 0xC000) | fixed);
}

// Wraps texture indices into range and sends textures with an unusable atlas page to page 0. Map
// elements and four-corner faces index the floor textures, while three-corner faces index the face
// textures. The message cap is shared by all the loops: with 40 faults, 32 are logged one by one
// and the last line counts 8.
void fix_map_outranged_properties(void)
{
    u32 more = 0;
    u32 shown = 0;
    for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
        for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
            MapElement *p_mapel = map_element(x, z);
            u16 idx = p_mapel->Texture & 0x3FFF;
            if (idx >= next_floor_texture) {
                if (shown++ < FIXUP_MESSAGES_MAX)
                    LqErrorLog("KRVN: %s: Outranged texture %d used in mapel at %d,%d\n", __func__, (int)idx, (int)x,
                        (int)z);
                else
                    more++;
                p_mapel->Texture = fix_texture_word(p_mapel->Texture, next_floor_texture);
            }
            // The first row and the first column of the map have no shade, whatever the image
            // holds.
            if (x == 0 || z == 0)
                p_mapel->Shade = 0;
        }
    }
    for (u32 i = 0; i < next_object_face3; i++) {
        ObjectFace3 *p_face = &game_object_faces3[i];
        u16 idx = p_face->Texture & 0x3FFF;
        if (idx >= next_face_texture) {
            if (shown++ < FIXUP_MESSAGES_MAX)
                LqErrorLog("KRVN: %s: Outranged texture %d used in face3 %d\n", __func__, (int)idx, (int)i);
            else
                more++;
            p_face->Texture = fix_texture_word(p_face->Texture, next_face_texture);
        }
    }
    for (u32 i = 0; i < next_object_face4; i++) {
        ObjectFace4 *p_face = &game_object_faces4[i];
        u16 idx = p_face->Texture & 0x3FFF;
        if (idx >= next_floor_texture) {
            if (shown++ < FIXUP_MESSAGES_MAX)
                LqErrorLog("KRVN: %s: Outranged texture %d used in face4 %d\n", __func__, (int)idx, (int)i);
            else
                more++;
            p_face->Texture = fix_texture_word(p_face->Texture, next_floor_texture);
        }
    }
    for (u32 i = 0; i < next_floor_texture; i++) {
        FloorTexture *p_tex = &game_textures[i];
        // The page number is tested first, because it is also the index into vec_tmap; a page in
        // range still fails if no atlas is loaded for it.
        if (p_tex->Page > 17 || vec_tmap[p_tex->Page] == nullptr) {
            if (shown++ < FIXUP_MESSAGES_MAX)
                LqErrorLog("KRVN: %s: Outranged texture atlas page %d used in floor texture %d\n", __func__,
                    (int)p_tex->Page, (int)i);
            else
                more++;
            p_tex->Page = 0;
        }
    }
    for (u32 i = 0; i < next_face_texture; i++) {
        FaceTexture *p_tex = &game_face_textures[i];
        if (p_tex->Page > 17 || vec_tmap[p_tex->Page] == nullptr) {
            if (shown++ < FIXUP_MESSAGES_MAX)
                LqErrorLog("KRVN: %s: Outranged texture atlas page %d used in face texture %d\n", __func__,
                    (int)p_tex->Page, (int)i);
            else
                more++;
            p_tex->Page = 0;
        }
    }
    if (more != 0)
        LqErrorLog("KRVN: %s: %lu more outranged properties mended\n", __func__, (unsigned long)more);
}

void update_map_thing_and_traffic_refs(void)
{
    ASM_update_map_thing_and_traffic_refs();
}

// Turns the thing references stored in the map into indices of the live things, then sets the
// things' own indices. Run it once per load: a second run would look up the indices written by the
// first as if they were stored references.
void ASM_update_map_thing_and_traffic_refs(void)
{
    // Buildings' chain links.
    s16 i = things_used_head;
    // Things use positive indices and simple things negative ones, so 0 or the wrong sign ends a
    // walk. The counter k bounds the walk even if the list loops back on itself.
    for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
        Thing *p_thing = &things[i];
        if (p_thing->Type == TT_BUILDING) {
            s16 *links[2] = {&p_thing->U.UObject.ChainLinkA, &p_thing->U.UObject.ChainLinkB};
            for (s16 *p_link : links) {
                // For subtype 21 a negative link is left as stored; for other buildings any
                // non-zero link is looked up. Zero means no link in both cases.
                bool take = (p_thing->SubType == 21) ? (*p_link > 0) : (*p_link != 0);
                if (take)
                    *p_link = search_things_for_index(*p_link);
            }
        }
        i = p_thing->ListNext;
    }
    // Traffic simple things' links.
    i = sthings_used_head;
    for (u32 k = 0; i < 0 && i >= -STHINGS_LIMIT && k < STHINGS_LIMIT; k++) {
        SimpleThing *p_sthing = &sthings[i];
        if (p_sthing->Type == TT_UNKN10) {
            u8 *p_links = reinterpret_cast<u8 *>(p_sthing) + STHING_LINKS_OFS;
            for (int n = 0; n < 4; n++) {
                s16 link = get_s16(p_links + 2 * n);
                if (link != 0) {
                    link = search_things_for_index(link);
                    // Written back low byte first, matching get_s16: -2 is stored as FE FF.
                    p_links[2 * n] = (u8)(link & 0xFF);
                    p_links[2 * n + 1] = (u8)((u16)link >> 8);
                }
            }
        }
        i = p_sthing->ListNext;
    }
    // Traffic nodes.
    for (u32 n = 1; n < next_traffic_node; n++) {
        TrafficNode *p_node = &game_traffic_nodes[n];
        for (int l = 0; l < 4; l++) {
            if (p_node->Link[l] > 0)
                p_node->Link[l] = search_things_for_index(p_node->Link[l]);
        }
        if (p_node->Thing != 0)
            p_node->Thing = search_things_for_index(p_node->Thing);
    }
    // Own indices.
    bool gun_set = false;
    i = things_used_head;
    for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
        Thing *p_thing = &things[i];
        if (p_thing->Type == TT_BUILDING) {
            // Own indices are written after the lookups above, so those still saw the SelfIndex
            // values from before this function ran.
            p_thing->SelfIndex = i;
            // Only the first building in list order with this flag gets the two state bytes;
            // gun_set keeps later ones unchanged.
            if (!gun_set && (p_thing->Flag & 0x10000000) != 0) {
                u8 *p_rec = reinterpret_cast<u8 *>(p_thing);
                p_rec[BUILDING_GUN_STATE_OFS] = 3;
                p_rec[BUILDING_GUN_STATE_OFS + 1] = 1;
                gun_set = true;
            }
        }
        i = p_thing->ListNext;
    }
    i = sthings_used_head;
    for (u32 k = 0; i < 0 && i >= -STHINGS_LIMIT && k < STHINGS_LIMIT; k++) {
        SimpleThing *p_sthing = &sthings[i];
        if (p_sthing->Type == TT_UNKN10)
            p_sthing->SelfIndex = i;
        i = p_sthing->ListNext;
    }
    for (u32 n = 1; n < next_object_face4; n++) {
        ObjectFace4 *p_face = &game_object_faces4[n];
        // Door faces start with Dim cleared, whatever value was stored in the image.
        if ((p_face->Flags & FACE_FLAG_DOOR) != 0)
            p_face->Dim = 0;
    }
}

void unkn_lights_processing(void)
{
    ASM_unkn_lights_processing();
}

// Compacts the light commands in place and keeps the command numbers held by the full lights in
// step. First, lights whose command number lies beyond the table are set to 0, then commands with
// an unusable Ref are removed.
void ASM_unkn_lights_processing(void)
{
    u32 n = next_light_command;
    for (u32 i = 0; i < next_full_light; i++) {
        if (game_full_lights[i].Command >= n)
            game_full_lights[i].Command = 0;
    }
    u32 c = 1;
    while (c < n) {
        s16 r = game_light_commands[c].Ref;
        bool bad;
        // Ref has two meanings by sign: zero or more is a full light index, and a negative value
        // is a simple thing index. In the second case the light number inside that record must be
        // from 1 to next_full_light - 1.
        if (r >= 0) {
            bad = ((u32)r >= next_full_light);
        } else if (r < -STHINGS_LIMIT) {
            bad = true;
        } else {
            const u8 *p_rec = reinterpret_cast<const u8 *>(&sthings[r]);
            u16 light = get_u16(p_rec + STHING_FULL_LIGHT_OFS);
            bad = (light == 0 || light >= next_full_light);
        }
        if (!bad) {
            c++;
            continue;
        }
        // Removing command 3 of 6 moves commands 4 and 5 down one place, so a light holding 5 must
        // now hold 4. c is not advanced, because the record moved into its place has yet to be
        // tested.
        for (u32 i = 0; i < next_full_light; i++) {
            if (game_full_lights[i].Command > c)
                game_full_lights[i].Command--;
        }
        std::memmove(&game_light_commands[c], &game_light_commands[c + 1], (n - c - 1) * sizeof(LightCommand));
        n--;
    }
    next_light_command = (u16)n;
}

static void remap_page5_texture(FloorTexture *p_tex)
{
    if (p_tex->Page != 5)
        return;
    // Treats U0 and the seven bytes after it as four coordinate pairs. A pair of (10, 100) on page
    // 5 becomes (74, 4) on page 4; the arithmetic is modulo 256.
    u8 *uv = &p_tex->U0;
    for (int k = 0; k < 8; k += 2) {
        uv[k] = (u8)(uv[k] + 64);
        uv[k + 1] = (u8)(uv[k + 1] - 96);
    }
    // Changing the page also makes a repeated call harmless, as the coordinates are shifted only
    // while the page is 5.
    p_tex->Page = 4;
}

void fill_floor_textures(void)
{
    // Entry 0 is left as it is, here and in the template textures.
    for (u32 i = 1; i < next_floor_texture; i++)
        remap_page5_texture(&game_textures[i]);
    fill_template_textures();
}

void fill_template_textures(void)
{
    for (u32 i = 1; i < prim4_textures_count; i++)
        remap_page5_texture(&prim4_textures[i]);
}

// Returns the index of the new simple thing, or 0 if none is free. The stored SelfIndex is kept
// for now; ASM_update_map_thing_and_traffic_refs later replaces it with the real index.
s16 ASM_new_thing_traffic_clone(const SimpleThing *p_rec)
{
    s16 idx = get_new_sthing();
    if (idx == 0)
        return 0;
    SimpleThing *p_sthing = &sthings[idx];
    clear_sthing_record(p_sthing);
    p_sthing->X = p_rec->X;
    set_thing_fine_y(p_sthing, thing_fine_y(p_rec));
    p_sthing->Z = p_rec->Z;
    p_sthing->SubType = p_rec->SubType;
    p_sthing->SelfIndex = p_rec->SelfIndex;
    p_sthing->Type = TT_UNKN10;
    u8 *p_dst = reinterpret_cast<u8 *>(p_sthing);
    const u8 *p_src = reinterpret_cast<const u8 *>(p_rec);
    // Copies the four links as stored, still to be looked up in the things by the reference
    // fix-up.
    std::memcpy(p_dst + STHING_LINKS_OFS, p_src + STHING_LINKS_OFS, 8);
    std::memcpy(p_dst + STHING_LINK_BYTES_OFS, p_src + STHING_LINK_BYTES_OFS, 4);
    // Comes last, so the record is complete when it is linked in.
    add_node_sthing(idx);
    return idx;
}

// Counting starts at 1 because 0 is what create_walk_list and add_walk_face_to_list return on
// failure. The old headers and items are not cleared, merely no longer counted.
void reset_all_walk_lists(void)
{
    next_walk_header = 1;
    next_walk_item = 1;
}

// Opens an empty list at the next free item. Finish adding faces to a list before filling another,
// since its items must lie in one unbroken run.
u16 create_walk_list(void)
{
    // The map load sets this capacity to the stored header count, as the row has no spare items;
    // without a reset first, a full table leaves no room for a new list.
    if (next_walk_header >= mem_game[MemG_WALK_HEADERS].N || game_walk_headers == nullptr) {
        LqErrorLog("KRVN: %s: No room for walk list %u\n", __func__, (unsigned)next_walk_header);
        return 0;
    }
    u16 wlkhead = next_walk_header++;
    game_walk_headers[wlkhead].Count = 0;
    game_walk_headers[wlkhead].StartItem = next_walk_item;
    return wlkhead;
}

u16 add_walk_face_to_list(u16 wlkhead, s16 face)
{
    if (wlkhead == 0 || wlkhead >= next_walk_header) {
        LqErrorLog("KRVN: %s: Walk list %u not in use\n", __func__, (unsigned)wlkhead);
        return 0;
    }
    WalkHeader *p_walk_head = &game_walk_headers[wlkhead];
    // The list must end exactly where the next item goes. With StartItem 10, Count 3 and
    // next_walk_item 13 the face becomes item 13; if another list has taken item 13 since,
    // next_walk_item is 14 and the face is refused.
    if (p_walk_head->StartItem + p_walk_head->Count != next_walk_item) {
        LqErrorLog("KRVN: %s: Assertion failed: p_walk_head->StartItem + p_walk_head->Count == next_walk_item\n",
            __func__);
        return 0;
    }
    // The second test keeps the u16 counter from wrapping to 0.
    if (next_walk_item >= mem_game[MemG_WALK_ITEMS].N || next_walk_item == 0xFFFF) {
        LqErrorLog("KRVN: %s: No room for walk item %u\n", __func__, (unsigned)next_walk_item);
        return 0;
    }
    u16 item = next_walk_item++;
    game_walk_items[item] = face;
    p_walk_head->Count++;
    return item;
}

int destroy_walk_list(u16 wlkhead)
{
    // Lists are dropped newest first: with next_walk_header at 5, only list 4 is accepted.
    // Dropping an older one would leave a gap in the headers.
    if (wlkhead + 1 != next_walk_header) {
        LqErrorLog("KRVN: %s: Assertion failed: wlkhead + 1 == next_walk_header\n", __func__);
        return 0;
    }
    next_walk_header--;
    return 1;
}

int walk_face_is_in_list(u16 wlkhead, s16 face)
{
    if (wlkhead == 0 || wlkhead >= next_walk_header)
        return 0;
    const WalkHeader *p_walk_head = &game_walk_headers[wlkhead];
    for (u32 k = 0; k < p_walk_head->Count; k++) {
        u32 item = (u32)p_walk_head->StartItem + k;
        // Stops at items no longer counted, so stale entries are not matched after the item
        // counter was reset.
        if (item >= next_walk_item)
            break;
        if (game_walk_items[item] == face)
            return 1;
    }
    return 0;
}
