// libFuzzer target for the map file's mesh section: the bytes go to the
// placer; on every slot that loads, points are located and routes of every
// kind of mover are built between corners and middles of its triangles, then
// converted to waypoints and pushed, so that a fault or a hang shows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pathtrig.h"
#include "triangls.h"
#include "trstate.h"

namespace {

struct Probe {
    s32 x8, y8;
};

void probe_points(std::vector<Probe> &out)
{
    const Triangulation &tr = triangulation[0];
    const s32 picks = 6;
    for (s32 i = 0; i < picks && tr.ix_Triangles > 0; i++) {
        s32 t = (s32)((s64)tr.ix_Triangles * i / picks);
        if (!tri_is_allocated(t))
            continue;
        const TrTriangle *tri = tri_ptr(t);
        s64 sx = 0, sy = 0;
        for (s32 k = 0; k < 3; k++) {
            sx += point_ptr(tri->point[k])->x;
            sy += point_ptr(tri->point[k])->y;
        }
        out.push_back(Probe{point_ptr(tri->point[i % 3])->x * 256, point_ptr(tri->point[i % 3])->y * 256});
        out.push_back(Probe{(s32)(sx * 256 / 3), (s32)(sy * 256 / 3)});
    }
}

void route_pair(const Probe &a, const Probe &b)
{
    static s32 (*const fns[])(s32, s32, s32 *) = {ma_triangle_route_3, ma_triangle_route_4, ma_triangle_route, ma_triangle_route_5};
    for (auto fn : fns) {
        tree_Ax8 = a.x8;
        tree_Ay8 = a.y8;
        tree_Bx8 = b.x8;
        tree_By8 = b.y8;
        s32 A = triangle_findSE8(a.x8, a.y8);
        s32 B = triangle_findSE8(b.x8, b.y8);
        if (A < 0 || B < 0)
            continue;
        s32 n = fn(A, B, tree_route);
        if (n < 0)
            continue;
        s32 len;
        if (route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &g_nav_data, &len) < 0)
            continue;
        fatter_than_nothing(&g_nav_data, &g_fat_data, NAV_PUSH_PERSON);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    triangulation_initialize();
    selected_triangulation_no = -1;
    // An exactly sized copy: the arrays are used in place inside it.
    std::vector<u8> bytes(data, data + size);
    if (triangulation_load_mesh_section(std::span<u8>(bytes.data(), bytes.size())) < 0)
        return 0;
    for (s32 slot = 1; slot < TRIANGULATIONS_STORED; slot++) {
        triangulation_select(slot);
        std::vector<Probe> probes;
        probe_points(probes);
        for (size_t i = 0; i < probes.size(); i++)
            for (size_t j = 0; j < probes.size(); j += 3)
                route_pair(probes[i], probes[j]);
    }
    triangulation_initialize();
    selected_triangulation_no = -1;
    return 0;
}
