// Mesh suites: meshes from the fixture builder installed through the mesh
// section placer, as a map load does it.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "fx_mesh.h"
#include "pathtrig.h"
#include "triangls.h"
#include "trstate.h"

class MeshWorld : public ::testing::Test {
protected:
    FxBytes section;

    void SetUp() override
    {
        triangulation_initialize();
        selected_triangulation_no = -1;
    }
    void TearDown() override
    {
        triangulation_initialize();
        selected_triangulation_no = -1;
    }

    // Slots 0 and 1 the ground mesh, slot 2 the air mesh (or none), slot 1
    // selected.
    void install(const FxMesh &ground, const FxMesh *air = nullptr, s32 stored_selected = 1)
    {
        ASSERT_EQ(fx_mesh_check(ground), "");
        const FxMesh *slots[TRIANGULATIONS_STORED] = {&ground, &ground, air, nullptr};
        section = fx_mesh_section(stored_selected, 1, slots);
        ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
        triangulation_select(1);
    }

    // The triangle of slot 0 holding a map point (scan, no walk state used).
    static s32 tri_at(s32 x, s32 y)
    {
        triangulation[0].found_Triangle = -1;
        return triangle_find8(x * 256, y * 256);
    }
};

inline std::vector<s32> corridor_of(const s32 *route, s32 last)
{
    return last < 0 ? std::vector<s32>() : std::vector<s32>(route, route + last + 1);
}
