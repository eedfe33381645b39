// Craters: cells lowered and given the crater texture, edge pieces around
// them, the crater textures of a level, building heights, the sea and fluid
// tests of floor textures, and the crater ring.
#include "crater.h"

#include <algorithm>
#include <cstring>

#include "enginfacq.h"
#include "engintxtr.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "people_hit.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "vehtank.h"
#include "statics.h"

u16 crater_unkn_texture_flags;
MapCrater map_craters[MAP_CRATERS_COUNT];
u8 map_crater_first;
u8 map_crater_next;

namespace {

enum : u16 {
    TEXTURE_INDEX_MASK = 0x3FFF,
    TEXTWALK_SEA = 0x2,
    CRATER_RING_HIT_DAMAGE = 600,
    CRATER_RING_HIT_KIND = 9,
};

// A cell of a quick crater: offset, ring (0 centre, 1 beside, 2 diagonal,
// 3 two away) and whether it is taken only on an odd draw.
struct CraterCell {
    s8 DX, DZ;
    u8 Ring;
    u8 Half;
};

const CraterCell crater_cells_0[] = {{0, 0, 0, 0}};
const CraterCell crater_cells_1[] = {{0, 0, 0, 0}, {0, -1, 1, 1}, {0, 1, 1, 1}, {-1, 0, 1, 1}, {1, 0, 1, 1}};
const CraterCell crater_cells_2[] = {{0, 0, 0, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}, {-1, 0, 1, 0}, {1, 0, 1, 0},
    {-1, -1, 2, 1}, {1, -1, 2, 1}, {-1, 1, 2, 1}, {1, 1, 2, 1}};
const CraterCell crater_cells_3[] = {{0, 0, 0, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}, {-1, 0, 1, 0}, {1, 0, 1, 0},
    {-1, -1, 2, 0}, {1, -1, 2, 0}, {-1, 1, 2, 0}, {1, 1, 2, 0},
    {-2, -1, 3, 1}, {-2, 0, 3, 0}, {-2, 1, 3, 1}, {2, -1, 3, 1}, {2, 0, 3, 0}, {2, 1, 3, 1},
    {-1, -2, 3, 1}, {0, -2, 3, 0}, {1, -2, 3, 1}, {-1, 2, 3, 1}, {0, 2, 3, 0}, {1, 2, 3, 1}};

struct CraterShape {
    const CraterCell *Cells;
    u8 Count;
};
const CraterShape crater_shapes[CRATER_SIZE_MAX + 1] = {
    {crater_cells_0, 1}, {crater_cells_1, 5}, {crater_cells_2, 9}, {crater_cells_3, 21}};

// Edge piece rules, first match wins: the neighbours that must be crater
// cells, as bits of the N, S, W, E, SE, NE, NW, SW flags below.
enum : u8 { NB_N = 0x01, NB_S = 0x02, NB_W = 0x04, NB_E = 0x08, NB_SE = 0x10, NB_NE = 0x20, NB_NW = 0x40, NB_SW = 0x80 };
struct EdgeRule {
    u8 Needs;
    u8 Piece;
};
const EdgeRule edge_rules[12] = {{NB_E | NB_S, 12}, {NB_N | NB_E, 9}, {NB_W | NB_N, 6}, {NB_S | NB_W, 3},
    {NB_S, 1}, {NB_E, 10}, {NB_N, 7}, {NB_W, 4}, {NB_SE, 11}, {NB_NE, 8}, {NB_NW, 5}, {NB_SW, 2}};

// The box a crater pass works over, in cells, inclusive.
struct CellBox {
    s32 X0, Z0, X1, Z1;
};

void box_take(CellBox *p_box, s32 x, s32 z)
{
    if (x < p_box->X0) p_box->X0 = x;
    if (x > p_box->X1) p_box->X1 = x;
    if (z < p_box->Z0) p_box->Z0 = z;
    if (z > p_box->Z1) p_box->Z1 = z;
}

// Each bound is held to the map both ways, so a centre beyond the edge still
// gives the row or column of cells along it.
void box_widen_and_clamp(CellBox *p_box)
{
    p_box->X0 = std::clamp<s32>(p_box->X0 - 1, 0, MAP_TILE_WIDTH - 1);
    p_box->Z0 = std::clamp<s32>(p_box->Z0 - 1, 0, MAP_TILE_HEIGHT - 1);
    p_box->X1 = std::clamp<s32>(p_box->X1 + 1, 0, MAP_TILE_WIDTH - 1);
    p_box->Z1 = std::clamp<s32>(p_box->Z1 + 1, 0, MAP_TILE_HEIGHT - 1);
}

TqBool crater_at(s32 x, s32 z) { return map_tile_in_range(x, z) && cell_is_crater(map_element(x, z)); }

// The crater texture into the low bits (the top two kept) and no edge piece.
// Without crater textures the cell keeps its texture and piece.
void mark_crater_cell(MapElement *p_mapel)
{
    if (crater_unkn_texture_flags == 0)
        return;
    p_mapel->Texture = (u16)((p_mapel->Texture & ~TEXTURE_INDEX_MASK) | crater_unkn_texture_flags);
    map_element_set_edge_piece(p_mapel, EDGE_PIECE_NONE);
}

// Cells of the box with crater cells on three or more sides become crater
// cells; cells filled earlier count for later ones.
void crater_fill_pass(const CellBox &box)
{
    for (s32 z = box.Z0; z <= box.Z1; z++) {
        for (s32 x = box.X0; x <= box.X1; x++) {
            MapElement *p_mapel = map_element(x, z);
            if (cell_is_crater(p_mapel))
                continue;
            const s32 sides = crater_at(x, z - 1) + crater_at(x, z + 1) + crater_at(x - 1, z) + crater_at(x + 1, z);
            if (sides >= 3)
                mark_crater_cell(p_mapel);
        }
    }
}

void crater_edge_pass(const CellBox &box, TqBool skip_sea)
{
    for (s32 z = box.Z0; z <= box.Z1; z++) {
        for (s32 x = box.X0; x <= box.X1; x++) {
            MapElement *p_mapel = map_element(x, z);
            if (cell_is_crater(p_mapel))
                continue;
            if (skip_sea && sea_texture(p_mapel->Texture & TEXTURE_INDEX_MASK))
                continue;
            const u8 nb = (u8)((crater_at(x, z - 1) ? NB_N : 0) | (crater_at(x, z + 1) ? NB_S : 0)
                | (crater_at(x - 1, z) ? NB_W : 0) | (crater_at(x + 1, z) ? NB_E : 0)
                | (crater_at(x + 1, z + 1) ? NB_SE : 0) | (crater_at(x + 1, z - 1) ? NB_NE : 0)
                | (crater_at(x - 1, z - 1) ? NB_NW : 0) | (crater_at(x - 1, z + 1) ? NB_SW : 0));
            for (const EdgeRule &r : edge_rules) {
                if ((nb & r.Needs) == r.Needs) {
                    map_element_set_edge_piece(p_mapel, r.Piece);
                    break;
                }
            }
        }
    }
}

TqBool cell_can_crater(s32 x, s32 z)
{
    return map_tile_in_range(x, z) && !is_that_a_fluid_texture(map_element(x, z)->Texture & TEXTURE_INDEX_MASK);
}

// One crater texture record: four corners (U, V) and the page.
struct CraterTexture {
    u8 Page;
    u8 UV[8];
    u8 RotateFirst;  // the base record is turned once before its copies are made
};
const CraterTexture crater_textures[1 + 8] = {
    {0, {32, 96, 63, 96, 63, 127, 32, 127}, 0},
    {2, {223, 32, 223, 63, 192, 63, 192, 32}, 0},
    {2, {192, 96, 223, 96, 223, 127, 192, 127}, 0},
    {0, {224, 32, 255, 32, 255, 63, 224, 63}, 0},
    {0, {192, 32, 223, 32, 223, 63, 192, 63}, 0},
    {2, {255, 32, 255, 63, 224, 63, 224, 32}, 1},
    {2, {224, 96, 255, 96, 255, 127, 224, 127}, 0},
    {0, {224, 96, 255, 96, 255, 127, 224, 127}, 0},
    {0, {192, 96, 223, 96, 223, 127, 192, 127}, 0},
};

void write_crater_texture(u16 index, const CraterTexture &c)
{
    FloorTexture t{};
    t.U0 = c.UV[0], t.V0 = c.UV[1], t.U1 = c.UV[2], t.V1 = c.UV[3];
    t.U2 = c.UV[4], t.V2 = c.UV[5], t.U3 = c.UV[6], t.V3 = c.UV[7];
    t.Page = c.Page;
    game_textures[index] = t;
}

// The crater ring's queue of cell indices (z * 128 + x) and the ring number
// at which each cell was queued (0 not yet).
u16 ring_queue[MAP_TILES_COUNT];
u16 ring_mark[MAP_TILES_COUNT];

// A person on a cell the ring craters is hit and set on the ground; a simple
// thing a tank can run over is set on the ground and on fire.
void crater_ring_hit_cell(s32 x, s32 z)
{
    const s16 head = map_element(x, z)->MapwhoHead;
    for_each_thing_on_mapwho(head, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 i) {
        if (i > 0) {
            Thing *p_thing = &things[i];
            if (p_thing->Type != TT_PERSON)
                return true;
            thing_hit_by_bullet(i, CRATER_RING_HIT_DAMAGE, (p_thing->X >> 8) - (x * 256 + 128), 0,
                (p_thing->Z >> 8) - (z * 256 + 128), 0, CRATER_RING_HIT_KIND);
            p_thing->Flag2 &= ~(u32)PF2_INDOORS;
            set_thing_fine_y(p_thing, alt_at_point((s16)(p_thing->X >> 8), (s16)(p_thing->Z >> 8)));
        } else {
            SimpleThing *p_sthing = &sthings[i];
            if (!can_the_tank_run_over(p_sthing))
                return true;
            set_thing_fine_y(p_sthing, alt_at_point((s16)(p_sthing->X >> 8), (s16)(p_sthing->Z >> 8)));
            set_static_on_fire(p_sthing);
        }
        return true;
    });
}

}  // namespace

TqBool cell_is_crater(const MapElement *p_mapel)
{
    return crater_unkn_texture_flags != 0 && (p_mapel->Texture & TEXTURE_INDEX_MASK) == crater_unkn_texture_flags;
}

TqBool is_that_a_fluid_texture(u16 texture) { return floor_texture_is_fluid(texture) ? 1 : 0; }

TqBool sea_texture(u16 texture)
{
    if (game_textures == nullptr || texture >= next_floor_texture || texture >= game_textures_limit)
        return 0;
    const FloorTexture &t = game_textures[texture];
    if (t.Page >= TEXTURE_PAGES_MAX)
        return 0;
    const u8 us[4] = {t.U0, t.U1, t.U2, t.U3};
    const u8 vs[4] = {t.V0, t.V1, t.V2, t.V3};
    u8 min_u = 255, min_v = 255;
    for (int k = 0; k < 4; k++) {
        if (us[k] < min_u) min_u = us[k];
        if (vs[k] < min_v) min_v = vs[k];
    }
    return textwalk_data[t.Page * TEXTURE_CELLS_PER_PAGE + (min_v >> 5) * 8 + (min_u >> 5)] & TEXTWALK_SEA;
}

void quick_crater(s32 tile_x, s32 tile_z, u32 size)
{
    if (current_map == CRATER_NO_MAP || size > CRATER_SIZE_MAX)
        return;
    const CraterShape &shape = crater_shapes[size];
    CellBox box = {tile_x, tile_z, tile_x, tile_z};
    for (u32 k = 0; k < shape.Count; k++) {
        const CraterCell &c = shape.Cells[k];
        const s32 x = tile_x + c.DX, z = tile_z + c.DZ;
        if (c.Half) {
            const u16 r = LqRandomAnyShort();
            if ((r & 1) == 0)
                continue;
        }
        if (!cell_can_crater(x, z))
            continue;
        MapElement *p_mapel = map_element(x, z);
        mark_crater_cell(p_mapel);
        const u16 r = LqRandomAnyShort();
        p_mapel->Alt = (s16)(p_mapel->Alt - (2 * ((s32)size - c.Ring) + (r & 3)));
        box_take(&box, x, z);
    }
    box_widen_and_clamp(&box);
    crater_fill_pass(box);
    crater_edge_pass(box, true);
}

void ASM_init_crater_textures(void)
{
    crater_unkn_texture_flags = 0;
    const u32 first = next_floor_texture;
    if (game_textures == nullptr || first == 0 || first + CRATER_TEXTURES_COUNT > game_textures_limit
        || first + CRATER_TEXTURES_COUNT > (u32)TEXTURE_INDEX_MASK + 1) {
        LqErrorLog("KRVN: %s: Floor textures %u of %u used, no room for the %d crater textures\n", __func__,
            first, (unsigned)game_textures_limit, (int)CRATER_TEXTURES_COUNT);
        return;
    }
    write_crater_texture((u16)first, crater_textures[0]);
    u16 t = (u16)(first + 1);
    for (int g = 1; g < 9; g++) {
        write_crater_texture(t, crater_textures[g]);
        if (crater_textures[g].RotateFirst)
            rotate_texture(t);
        for (int c = 0; c < 3; c++) {
            game_textures[t + 1] = game_textures[t];
            rotate_texture((u16)(t + 1));
            t++;
        }
        t++;
    }
    next_floor_texture = (u16)(first + CRATER_TEXTURES_COUNT);
    crater_unkn_texture_flags = (u16)first;
}

void ASM_find_the_tall_buildings(void)
{
    if (game_my_big_map == nullptr)
        return;
    for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
            for_each_thing_on_mapwho(map_element(x, z)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [](s16 i) {
                if (i > 0 && things[i].Type == TT_BUILDING)
                    things[i].U.UObject.Height = calc_object_height((u16)things[i].U.UObject.Object).raw();
                return true;
            });
        }
    }
}

void create_crater(s32 tile_x, s32 tile_z, s32 depth)
{
    if (!map_tile_in_range(tile_x, tile_z))
        return;
    MapCrater &c = map_craters[map_crater_next];
    c.X = (s16)tile_x;
    c.Z = (s16)tile_z;
    c.Depth = (s16)depth;
    c.Step = 0;
    map_crater_next = (u8)((map_crater_next + 1) % MAP_CRATERS_COUNT);
}

void map_craters_clear(void)
{
    std::memset(map_craters, 0, sizeof(map_craters));
    map_crater_first = 0;
    map_crater_next = 0;
}

void process_map_craters() { ASM_process_map_craters(); }

// One step of every live crater of the ring, oldest first.
void ASM_process_map_craters()
{
    for (u32 i = map_crater_first, k = 0; i != map_crater_next && k < MAP_CRATERS_COUNT;
         i = (i + 1) % MAP_CRATERS_COUNT, k++)
        process_map_crater(&map_craters[i]);
}

void process_map_crater(MapCrater *p_crater)
{
    p_crater->Step++;
    if (p_crater->Step > MAP_CRATER_STEPS) {
        map_crater_first = (u8)((map_crater_first + 1) % MAP_CRATERS_COUNT);
        p_crater->Step = 0;
        return;
    }
    if (game_my_big_map == nullptr || !map_tile_in_range(p_crater->X, p_crater->Z))
        return;
    const s32 depth = p_crater->Depth;
    const s32 h = p_crater->Step * depth / MAP_CRATER_STEPS;
    const s32 m = 3 * h / 7;
    const s32 l = (h / 10 > 3) ? h / 10 : 3;

    u32 queued = 0;
    ring_queue[queued++] = (u16)(p_crater->Z * MAP_TILE_WIDTH + p_crater->X);
    ring_mark[ring_queue[0]] = 1;
    CellBox box = {p_crater->X, p_crater->Z, p_crater->X, p_crater->Z};
    for (u32 q = 0; q < queued; q++) {
        const s32 x = ring_queue[q] % MAP_TILE_WIDTH, z = ring_queue[q] / MAP_TILE_WIDTH;
        const s32 ring = ring_mark[ring_queue[q]];
        if (!is_that_a_fluid_texture(map_element(x, z)->Texture & TEXTURE_INDEX_MASK)) {
            MapElement *p_mapel = map_element(x, z);
            mark_crater_cell(p_mapel);
            const s32 zd = depth - (ring * depth) / l;
            const u16 r = LqRandomAnyShort();
            p_mapel->Alt = (s16)(p_mapel->Alt - ((((zd / 5) + r) & 15) >> 3));
            crater_ring_hit_cell(x, z);
        }
        if (ring >= l)
            continue;
        static const s8 around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto &d : around) {
            const s32 nx = x + d[0], nz = z + d[1];
            if (!map_tile_in_range(nx, nz) || ring_mark[nz * MAP_TILE_WIDTH + nx] != 0)
                continue;
            s32 e = (ring * h) / l;
            if (e == 0)
                e = 1;
            const u16 r = LqRandomAnyShort();
            if ((s32)(r % (u32)(e < 0 ? -e : e)) >= m)
                continue;
            ring_mark[nz * MAP_TILE_WIDTH + nx] = (u16)(ring + 1);
            ring_queue[queued++] = (u16)(nz * MAP_TILE_WIDTH + nx);
            box_take(&box, nx, nz);
        }
    }
    for (u32 q = 0; q < queued; q++)
        ring_mark[ring_queue[q]] = 0;
    box_widen_and_clamp(&box);
    crater_fill_pass(box);
    crater_edge_pass(box, false);
}
