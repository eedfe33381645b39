// libFuzzer target for mesh building: the first byte picks a starting mesh
// made by the fixture builder (the frame square, the sample-like ground mesh,
// a grid, a fan); the rest is a list of edits on that one slot: point
// insertions, walls with either crossing bit, diagonal rotations and the
// shorter-diagonal pass. After every edit the mesh checker must pass; a
// fault aborts, and a hang shows as a time-out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fx_mesh.h"
#include "trbuild.h"
#include "trstate.h"
#include "trwall.h"

namespace {

constexpr size_t MAX_EDITS = 48;
constexpr int MAX_PASSES = 3;

FxMesh starting_mesh(uint8_t kind)
{
    switch (kind % 4) {
    case 0:
        return fx_mesh_square(FX_MESH_FRAME_MIN, FX_MESH_FRAME_MIN, FX_MESH_FRAME_MAX, FX_MESH_FRAME_MAX);
    case 1:
        return fx_mesh_map_ground(8192, {{12800, 12800, 13824, 14336}, {17920, 17920, 19456, 18944}});
    case 2:
        return fx_mesh_grid(fx_mesh_lines(0, 4096, 512), fx_mesh_lines(0, 2048, 512));
    default:
        return fx_mesh_fan(2000, 2000, 1500, 7);
    }
}

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool more(size_t n) const { return pos + n <= size; }
    uint8_t u8v() { return data[pos++]; }
    uint16_t u16v()
    {
        uint16_t v = (uint16_t)(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
};

// A coordinate inside the frame; with `coarse` on a 256-unit lattice so that
// points meet existing points and lines.
int32_t coord(uint16_t v, bool coarse)
{
    const int32_t lo = FX_MESH_FRAME_MIN + 1, span = FX_MESH_FRAME_MAX - FX_MESH_FRAME_MIN - 1;
    int32_t c = lo + (int32_t)((uint32_t)v * (uint32_t)span / 65536u);
    return coarse ? c & ~255 : c;
}

void check_or_die(const char *after)
{
    char fault[200];
    const Triangulation &tr = triangulation[0];
    if (!triangulation_check(tr, std::span<const TrTriangle>(triangulation_arrays[0].Triangles, (size_t)tr.max_Triangles),
            std::span<const TrPoint>(triangulation_arrays[0].Points, (size_t)tr.max_Points), fault, sizeof(fault))) {
        std::fprintf(stderr, "mesh unsound after %s: %s\n", after, fault);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    triangulation_initialize();
    selected_triangulation_no = -1;
    FxMesh m = starting_mesh(data[0]);
    m.MaxTris = (s32)m.Tris.size() + 1200;
    m.MaxPoints = (s32)m.Points.size() + 600;
    const FxMesh *slots[TRIANGULATIONS_STORED] = {&m, &m, nullptr, nullptr};
    FxBytes section = fx_mesh_section(1, 1, slots);
    if (triangulation_load_mesh_section(section) < 0) {
        std::fprintf(stderr, "starting mesh %u refused\n", (unsigned)data[0]);
        std::abort();
    }
    triangulation_select(1);
    check_or_die("loading");

    Reader in{data, size, 1};
    int passes = 0;
    for (size_t edits = 0; edits < MAX_EDITS && in.more(1); edits++) {
        uint8_t op = in.u8v();
        bool coarse = (op & 0x10) != 0;
        switch (op & 3) {
        case 0:
            if (!in.more(4))
                break;
            {
                int32_t x = coord(in.u16v(), coarse);
                int32_t y = coord(in.u16v(), coarse);
                insert_point(x, y);
            }
            check_or_die("insert_point");
            break;
        case 1:
            if (!in.more(8))
                break;
            {
                int32_t x1 = coord(in.u16v(), coarse), y1 = coord(in.u16v(), coarse);
                int32_t x2 = coord(in.u16v(), coarse), y2 = coord(in.u16v(), coarse);
                thin_wall(x1, y1, x2, y2, (op >> 2) & 1, (op >> 3) & 1);
            }
            check_or_die("thin_wall");
            break;
        case 2:
            if (!in.more(2))
                break;
            {
                uint16_t v = in.u16v();
                s32 ix = triangulation[0].ix_Triangles;
                if (ix > 0)
                    edge_rotateAC((s32)(v % (uint32_t)ix), (s32)((v >> 14) % 3));
            }
            check_or_die("edge_rotateAC");
            break;
        default:
            if (passes++ < MAX_PASSES) {
                delaunay_step();
                check_or_die("delaunay_step");
            }
            break;
        }
    }
    triangulation_initialize();
    selected_triangulation_no = -1;
    return 0;
}
