// Mesh slots and selection, the map file's mesh section, the invariant
// checker and point location.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "kv_log_env.h"
#include "collision.h"
#include "mesh_fixture.h"

namespace {

::testing::Environment *const mesh_env = add_temp_dir_log_env("mesh");

using MeshSlots = MeshWorld;
using MeshSection = MeshWorld;
using PointLocation = MeshWorld;

// Copies the bytes out rather than casting a pointer, because an offset into a byte vector need
// not be aligned for an s32. There is no bounds check, so at least four bytes must remain from
// `at` on.
s32 rd32(const FxBytes &b, size_t at)
{
    s32 v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// Overwrites four bytes in place and never lengthens the section. A case that needs more bytes has
// to resize the vector itself.
void wr32(FxBytes &b, size_t at, s32 v)
{
    memcpy(b.data() + at, &v, 4);
}

void wr16(FxBytes &b, size_t at, s16 v)
{
    memcpy(b.data() + at, &v, 2);
}

// Where a slot's record, triangle and point arrays lie in a section.
size_t rec_at(s32 slot, size_t field)
{
    // Two 32-bit values come first, the stored selected slot at byte 0 and the initialised flag at
    // byte 4, followed by one 60-byte record per slot. Slot 1's record therefore starts at byte
    // 68, and its field 20 lies at byte 88.
    return 8 + 60 * (size_t)slot + field;
}

// Adds up the 16-byte triangles of the slots before this one, counted by capacity and not by use.
// The capacities are read from the section itself, so once a test has changed one, the offsets
// computed for everything behind it move too.
size_t tris_at(const FxBytes &b, s32 slot)
{
    size_t off = TR_SECTION_HEADER_SIZE;
    for (s32 s = 0; s < slot; s++)
        off += 16 * (size_t)rd32(b, rec_at(s, offsetof(Triangulation, max_Triangles)));
    return off;
}

// The point arrays start only after the triangle arrays of all stored slots, which is why the sum
// begins at the end of the last triangle array. Each point takes 8 bytes, with x in the first
// four.
size_t points_at(const FxBytes &b, s32 slot)
{
    size_t off = tris_at(b, TRIANGULATIONS_STORED);
    for (s32 s = 0; s < slot; s++)
        off += 8 * (size_t)rd32(b, rec_at(s, offsetof(Triangulation, max_Points)));
    return off;
}

// The byte offsets used with this are 0, 2 and 4 for the point indices, 6 for the neighbour across
// edge 0, 12 for the jump link and 14 for `solid`. Point 1 of slot 2's triangle 3 is thus 16 * 3 +
// 2 = 50 bytes into that slot's array.
size_t tri_field(const FxBytes &b, s32 slot, s32 t, size_t field)
{
    return tris_at(b, slot) + 16 * (size_t)t + field;
}

// A section that a map could carry: a small grid on the ground with a closed
// block, its air mesh, slot 0 a copy of the ground.
struct SmallMap {
    FxMesh ground = fx_mesh_map_ground(8192, {FxRect{8192, 8192, 12288, 12288}});
    FxMesh air = fx_mesh_map_air(8192);
    // Builds a new section on each call, so a test can spoil one and then start again from an
    // intact one.
    FxBytes bytes() const { return fx_mesh_map_section(ground, air); }
};

TEST_F(MeshSlots, SelectionCopiesRecordsAndArrays)
{
    FxMesh a = fx_mesh_square(0, 0, 1024, 1024);
    FxMesh b = fx_mesh_square(0, 0, 2048, 2048);
    // Slots 0 and 1 are given the same mesh but must still end up with separate arrays. The stored
    // selection of -1 leaves no slot current after the load, which is what the first selection
    // below depends on.
    const FxMesh *slots[TRIANGULATIONS_STORED] = {&a, &a, &b, nullptr};
    section = fx_mesh_section(-1, 1, slots);
    ASSERT_GT(triangulation_load_mesh_section(section), 0);
    EXPECT_EQ(selected_triangulation_no, -1);
    const TrSlotArrays own0 = triangulation_arrays[0], own1 = triangulation_arrays[1], own2 = triangulation_arrays[2];
    EXPECT_NE(own0.Triangles, own1.Triangles);
    EXPECT_NE(own0.Triangles, own2.Triangles);

    // The first selection copies nothing back.
    triangulation[0].found_Triangle = 1;
    // Slot 0 is the working copy: selecting a slot brings that slot's record and array pointers
    // into it. As no slot was current before, the 1 just written into slot 0 belongs to nobody,
    // and slot 1 keeps its -1.
    triangulation_select(1);
    EXPECT_EQ(triangulation_arrays[0].Triangles, own1.Triangles);
    EXPECT_EQ(triangulation[1].found_Triangle, -1);

    // Selecting the current slot changes nothing, not even the stored slot's walk state.
    triangulation[0].found_Triangle = 0;
    triangulation_select(1);
    EXPECT_EQ(triangulation[1].found_Triangle, -1);
    EXPECT_EQ(triangulation[0].found_Triangle, 0);

    // Edits made while slot 2 is current stay with slot 2 and come back with it.
    triangulation_select(2);
    // Leaving slot 1 writes the working record back first, so the 0 set in slot 0 above arrives in
    // slot 1 only now.
    EXPECT_EQ(triangulation[1].found_Triangle, 0);
    EXPECT_EQ(triangulation_arrays[0].Triangles, own2.Triangles);
    // This edit goes through slot 0's array pointer, which is slot 2's own array, so it needs no
    // copying back. The walk state on the next line lives in the record and does.
    tri_ptr(1)->solid = TRSOLID_MADE_SOLID;
    triangulation[0].found_Triangle = 1;
    triangulation_select(1);
    EXPECT_EQ(triangulation[2].found_Triangle, 1);
    EXPECT_EQ(triangulation_arrays[2].Triangles[1].solid, TRSOLID_MADE_SOLID);
    EXPECT_EQ(triangulation_arrays[0].Triangles[1].solid, 0);
    triangulation_select(2);
    EXPECT_EQ(tri_ptr(1)->solid, TRSOLID_MADE_SOLID);
    EXPECT_EQ(triangulation[0].found_Triangle, 1);
    EXPECT_EQ(triangulation_arrays[0].Triangles, own2.Triangles);
}

TEST_F(MeshSlots, StoredSelectedSlotDecidesWhoKeepsSlotZerosArrays)
{
    FxMesh a = fx_mesh_square(0, 0, 1024, 1024);
    struct Case {
        // The slot the section names as selected when it is loaded.
        s32 stored;
        s32 slot_given_slot0_arrays;  // after selecting slot 1
    } cases[] = {{1, 0}, {2, 2}};
    // With 1 stored, selecting slot 1 is a selection of the current slot and slot 0 keeps its own
    // arrays. With 2 stored, slot 0 is first written back to slot 2, which so receives slot 0's
    // arrays, and slot 0 then takes those of slot 1.
    for (const Case &c : cases) {
        const FxMesh *slots[TRIANGULATIONS_STORED] = {&a, &a, &a, nullptr};
        section = fx_mesh_section(c.stored, 1, slots);
        ASSERT_GT(triangulation_load_mesh_section(section), 0);
        const TrTriangle *own0 = triangulation_arrays[0].Triangles;
        const TrTriangle *own1 = triangulation_arrays[1].Triangles;
        triangulation_select(1);
        EXPECT_EQ(triangulation_arrays[c.slot_given_slot0_arrays].Triangles, own0) << c.stored;
        if (c.stored == 1)
            EXPECT_NE(triangulation_arrays[0].Triangles, own1);
        else
            EXPECT_EQ(triangulation_arrays[0].Triangles, own1);
    }
}

TEST_F(MeshSlots, SelectionOfNoSlotIsRefusedWithALine)
{
    install(fx_mesh_square(0, 0, 1024, 1024));
    // The whole record is kept for a bytewise comparison, so a refused selection that changed just
    // one field of the working copy would show.
    const Triangulation before = triangulation[0];
    for (s32 id : {-1, 10, 1000}) {
        size_t mark = log_mark();
        triangulation_select(id);
        EXPECT_NE(log_since(mark).find("Lumivor: triangulation_select: triangulation " + std::to_string(id)
                      + " does not exist"),
            std::string::npos);
        EXPECT_EQ(selected_triangulation_no, 1);
        EXPECT_EQ(memcmp(&before, &triangulation[0], sizeof(before)), 0);
    }
}

TEST_F(MeshSlots, AllocatedTriangles)
{
    FxMesh m = fx_mesh_fan(4000, 4000, 1000, 6);
    // Triangle 5 freed below the high-water mark, its neighbours made border.
    for (TrTriangle &t : m.Tris)
        for (s16 &n : t.neighbour)
            if (n == 5)
                n = -1;
    // The links to triangle 5 had to be cut before this, since a link into a free triangle is
    // something the section checker rejects.
    fx_mesh_free_triangle(m, 5);
    // Room for 8 with 6 triangles ever used gives the two upper cases below: 7 is inside the array
    // but was never used, and 8 is the first index outside it.
    m.MaxTris = 8;
    install(m);
    EXPECT_FALSE(tri_is_allocated(-1));
    EXPECT_TRUE(tri_is_allocated(0));
    EXPECT_FALSE(tri_is_allocated(5));
    EXPECT_FALSE(tri_is_allocated(7));   // above the high-water mark: cleared as free
    EXPECT_FALSE(tri_is_allocated(8));   // the capacity
    EXPECT_EQ(Korv_nav_rulesA2B(0x09), 1);
    EXPECT_EQ(Korv_nav_rulesA2B(0x02), 0);
    EXPECT_EQ(nav_rulesA2B(0x04), 0);
}

TEST_F(MeshSection, RoundTripKeepsEveryByteAndUsesArraysInPlace)
{
    SmallMap map;
    section = map.bytes();
    const FxBytes original = section;
    // The return value is the number of bytes the section takes up, so a caller can tell where the
    // data behind it begins.
    ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
    EXPECT_EQ(triangulation_mesh_section_size(section), (s32)section.size());
    EXPECT_EQ(selected_triangulation_no, 1);
    EXPECT_EQ(triangulation_initied, 1);

    // The section is put together again from the loaded globals in its stored order: header,
    // records, triangle arrays, point arrays. Equality with the original shows that loading
    // altered no record field and no array element.
    FxBytes again;
    fx_put_u32(again, (u32)selected_triangulation_no);
    fx_put_u32(again, (u32)triangulation_initied);
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        const u8 *r = reinterpret_cast<const u8 *>(&triangulation[s]);
        again.insert(again.end(), r, r + sizeof(Triangulation));
    }
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        // The arrays are used where they lie in `section`, so that vector must outlive them and
        // must not be reallocated while they are in use. A slot with no triangle capacity gets a
        // null pointer instead.
        EXPECT_EQ((const u8 *)triangulation_arrays[s].Triangles,
            triangulation[s].max_Triangles ? section.data() + tris_at(section, s) : nullptr);
        const u8 *p = reinterpret_cast<const u8 *>(triangulation_arrays[s].Triangles);
        again.insert(again.end(), p, p + 16 * (size_t)triangulation[s].max_Triangles);
    }
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        const u8 *p = reinterpret_cast<const u8 *>(triangulation_arrays[s].Points);
        again.insert(again.end(), p, p + 8 * (size_t)triangulation[s].max_Points);
    }
    EXPECT_EQ(again, original);

    // Data after the section is not part of it.
    section.push_back(0xAB);
    // The vector is now one byte longer than the section, hence the size less one. Appending may
    // also have moved the bytes, so the array pointers are good again only after this load.
    EXPECT_EQ(triangulation_load_mesh_section(section), (s32)section.size() - 1);
}

// Every corrupt section is logged and never read out of bounds; the slot at
// fault is left empty, the others load.
TEST_F(MeshSection, CorruptSectionsAreLoggedAndLeaveTheSlotEmpty)
{
    SmallMap map;
    const FxBytes good = map.bytes();
    constexpr s32 gt = 1;  // the ground's triangle 0 and its neighbour across edge 0
    // `spoil` damages one thing in a good section, and `line` is the part of the log text that
    // must result. If `loads` is false the load returns -1 and fills no slot; otherwise only
    // `empty_slot` is lost.
    struct Case {
        const char *name;
        std::function<void(FxBytes &)> spoil;
        const char *line;
        bool loads;        // the section as a whole is taken
        s32 empty_slot;    // -1 none
    };
    // Damage that makes the layout itself unreadable, such as missing bytes or a negative
    // capacity, rejects the whole section. Damage within one slot's contents costs that slot
    // alone, because the capacities still tell where the other slots' arrays lie.
    const Case cases[] = {
        {"truncated", [](FxBytes &b) { b.resize(100); }, "mesh section of 100 bytes is truncated", false, -1},
        {"capacity past the bytes",
            [](FxBytes &b) {
                wr32(b, rec_at(1, offsetof(Triangulation, max_Triangles)),
                    rd32(b, rec_at(1, offsetof(Triangulation, max_Triangles))) + 1000);
            },
            "only", false, -1},
        {"negative capacity", [](FxBytes &b) { wr32(b, rec_at(2, offsetof(Triangulation, max_Points)), -8); },
            "negative capacities", false, -1},
        {"capacity beyond 16-bit indices",
            [](FxBytes &b) {
                // The bytes still fit: the slot's arrays swallow the rest.
                wr32(b, rec_at(3, offsetof(Triangulation, max_Points)), 40000);
                // 40000 points of 8 bytes need 320000 more bytes. Without them the section would
                // be refused as too short before the index limit was tested; 40000 is beyond
                // 32767, the largest signed 16-bit index.
                b.resize(b.size() + 40000 * 8);
            },
            "triangulation 3: capacities 0 triangles, 40000 points do not fit 16-bit indices", true, 3},
        {"count past capacity",
            [](FxBytes &b) {
                wr32(b, rec_at(1, offsetof(Triangulation, ix_Triangles)),
                    rd32(b, rec_at(1, offsetof(Triangulation, max_Triangles))) + 1);
            },
            "triangulation 1: triangle counts", true, 1},
        {"bad index", [](FxBytes &b) { wr16(b, tri_field(b, 1, 0, 0), 9999); },
            "triangulation 1: triangle 0 names point 9999, which is not in use", true, 1},
        {"one-way link", [](FxBytes &b) { wr16(b, tri_field(b, 1, gt, 6), -1); },
            "triangulation 1: triangle 0: neighbour 1 across edge 0 does not link back", true, 1},
        {"link into a free triangle", [](FxBytes &b) { b[tri_field(b, 1, gt, 14)] = TRSOLID_FREE; },
            "triangulation 1: triangle 0 links to triangle 1, which is not in use", true, 1},
        {"counter-clockwise triangle",
            [](FxBytes &b) {
                // Exchanging points 1 and 2 of the triangle turns its winding round while all
                // three indices stay valid, so the index test still passes.
                s16 p1, p2;
                memcpy(&p1, b.data() + tri_field(b, 2, 3, 2), 2);
                memcpy(&p2, b.data() + tri_field(b, 2, 3, 4), 2);
                wr16(b, tri_field(b, 2, 3, 2), p2);
                wr16(b, tri_field(b, 2, 3, 4), p1);
            },
            "triangulation 2: triangle 3 is not clockwise", true, 2},
        {"one-way jump", [](FxBytes &b) { wr16(b, tri_field(b, 1, 4, 12), 0); },
            "triangulation 1: triangle 4: jump link to 0 is one-way", true, 1},
        {"free list through a used triangle", [](FxBytes &b) { wr32(b, rec_at(1, 20), 2); },
            "triangulation 1: free triangle list holds triangle 2 in use", true, 1},
        {"far point", [](FxBytes &b) { wr32(b, points_at(b, 2) + 8 * 5, 900000); },
            "triangulation 2: point 5 at (900000,", true, 2},
        {"used triangle above the high-water mark",
            [](FxBytes &b) {
                // One more triangle of room, holding a triangle in use.
                wr32(b, rec_at(1, offsetof(Triangulation, ix_Triangles)),
                    rd32(b, rec_at(1, offsetof(Triangulation, ix_Triangles))) - 1);
                // The count is lowered along with the high-water mark so that the two still agree
                // and the count test does not answer first. The mark falls from 98 to 97, which
                // leaves triangle 97, still in use, just above it.
                wr32(b, rec_at(1, offsetof(Triangulation, count_Triangles)),
                    rd32(b, rec_at(1, offsetof(Triangulation, count_Triangles))) - 1);
            },
            "triangulation 1: triangle 97 above the high-water mark 97 is not free", true, 1},
        {"bad slot", [](FxBytes &b) { wr32(b, 0, 12); }, "stored selected triangulation 12 does not exist", true, -1},
    };
    for (const Case &c : cases) {
        // Without this reset, slots filled by the previous case could remain, and the test for
        // empty slots after a rejected section would see them.
        triangulation_initialize();
        selected_triangulation_no = -1;
        section = good;
        c.spoil(section);
        size_t mark = log_mark();
        s32 got = triangulation_load_mesh_section(section);
        std::string log = log_since(mark);
        EXPECT_NE(log.find(std::string("Lumivor: triangulation_load_mesh_section: ") + ""), std::string::npos)
            << c.name;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name << ": " << log;
        if (!c.loads) {
            EXPECT_EQ(got, -1) << c.name;
            EXPECT_EQ(selected_triangulation_no, -1) << c.name;
            for (s32 s = 0; s < TRIANGULATIONS_STORED; s++)
                EXPECT_EQ(triangulation[s].max_Triangles, 0) << c.name;
            continue;
        }
        // Even with a slot dropped, the full length of the section is returned, its damaged arrays
        // included.
        EXPECT_EQ(got, triangulation_mesh_section_size(section)) << c.name;
        // Only the ground and air slots are looked at. For an `empty_slot` of 3 or -1 both must
        // have loaded.
        for (s32 s = 1; s < 3; s++) {
            bool empty = (s == c.empty_slot);
            EXPECT_EQ(triangulation[s].allocated, empty ? 0 : 1) << c.name << " slot " << s;
            EXPECT_EQ(triangulation_arrays[s].Triangles == nullptr, empty) << c.name << " slot " << s;
        }
    }
}

TEST_F(MeshSection, BrokenSlotZeroLetsTheStoredSlotBeSelected)
{
    SmallMap map;
    section = map.bytes();
    wr16(section, tri_field(section, 0, 0, 0), 9999);
    size_t mark = log_mark();
    ASSERT_GT(triangulation_load_mesh_section(section), 0);
    EXPECT_NE(log_since(mark).find("triangulation 0: triangle 0 names point 9999"), std::string::npos);
    // The stored selection was 1, but it is not taken over when slot 0 is broken. Were it taken
    // over, the next selection of slot 1 would count as already done and slot 0 would stay empty.
    EXPECT_EQ(selected_triangulation_no, -1);
    triangulation_select(1);
    EXPECT_EQ(triangulation_arrays[0].Triangles, triangulation_arrays[1].Triangles);
    EXPECT_GE(triangle_findSE8(16000 * 256, 16000 * 256), 0);

    // Both ground copies broken: no end triangle is found, so routes take
    // their direct fallback.
    section = map.bytes();
    wr16(section, tri_field(section, 0, 0, 0), 9999);
    wr16(section, tri_field(section, 1, 0, 0), 9999);
    ASSERT_GT(triangulation_load_mesh_section(section), 0);
    triangulation_select(1);
    EXPECT_EQ(triangle_findSE8(16000 * 256, 16000 * 256), -1);
    triangulation_select(2);
    // The air mesh was not spoiled, so selecting it makes point location work again after the
    // failed ground.
    EXPECT_GE(triangle_findSE8(16000 * 256, 16000 * 256), 0);
}

TEST_F(MeshSection, BuilderMeshesPassTheChecker)
{
    FxMesh ground = fx_mesh_map_ground(1024, {FxRect{2048, 2048, 4096, 3072}, FxRect{20000, 512, 20480, 30000}});
    s32 deck = fx_mesh_add_deck(ground, FxRect{2048, 2048, 4096, 3072});
    std::vector<s32> below = fx_mesh_triangles_on_edge(ground, 2048, 2048, 2048, 3072);
    // Three triangles share this one side because the deck lies over the block with the same
    // outline, as a layer of its own.
    ASSERT_EQ(below.size(), 3u);  // the deck's own triangle and the closed one under it, the open one beside
    s32 outside = -1;
    // A deck is two triangles, `deck` and `deck + 1`. Leaving those out, and the closed one below,
    // finds the open ground triangle that the jump link has to join.
    for (s32 t : below)
        if (t != deck && t != deck + 1 && ground.Tris[t].solid == 0)
            outside = t;
    ASSERT_GE(outside, 0);
    EXPECT_TRUE(fx_mesh_link_jump(ground, deck, outside));
    // The checker returns the text of the first fault, so an empty string means the mesh passed.
    EXPECT_EQ(fx_mesh_check(ground), "");
    EXPECT_EQ(fx_mesh_check(fx_mesh_map_air(2048)), "");
    EXPECT_EQ(fx_mesh_check(fx_mesh_fan(5000, 5000, 700, 9)), "");
    FxMesh square = fx_mesh_square(-4096, -4096, 37376, 37376);
    // The two triangles are (3, 1, 0) and (1, 3, 2). They run along the shared diagonal in
    // opposite directions, which is what keeps both clockwise.
    EXPECT_EQ(square.Tris[0].point[0], 3);
    EXPECT_EQ(square.Tris[0].point[1], 1);
    EXPECT_EQ(square.Tris[0].point[2], 0);
    EXPECT_EQ(square.Tris[1].point[0], 1);
    EXPECT_EQ(square.Tris[1].point[1], 3);
    EXPECT_EQ(square.Tris[1].point[2], 2);
    EXPECT_EQ(fx_mesh_check(square), "");
}

// Point location ----------------------------------------------------------------

TEST_F(PointLocation, SideTestsAreExact)
{
    // The first two arguments are multiplied and compared with the product of the last two. These
    // products differ only far beyond 32 bits; in the next call both are -4294967296, and in the
    // third -15 is less than -14.
    EXPECT_EQ(path_compare_multiplications(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFF), 1);
    EXPECT_EQ(path_compare_multiplications(-65536, 65536, 65536, -65536), 0);
    EXPECT_EQ(path_compare_multiplications(-3, 5, 2, -7), -1);
    install(fx_mesh_square(0, 0, 1024, 1024));
    // Both triangles hold a point of their shared edge; only one holds a point just off it.
    EXPECT_EQ(triangle_contains8(0, 512 * 256, 512 * 256), 1);
    EXPECT_EQ(triangle_contains8(1, 512 * 256, 512 * 256), 1);
    // Coordinates carry 8 fraction bits, so the added 1 is 1/256 of a map unit. That is enough to
    // cross the diagonal x + y = 1024 into triangle 1.
    EXPECT_EQ(triangle_contains8(0, 512 * 256 + 1, 512 * 256), 0);
    EXPECT_EQ(triangle_contains8(1, 512 * 256 + 1, 512 * 256), 1);
}

TEST_F(PointLocation, EdgesResolveTowardsTheTiePoint)
{
    struct Case {
        s32 x1, x2;     // the square
        s32 px, py;     // the point, map units
        s32 expected;
    } cases[] = {
        {0, 1024, 512, 512, 0},      // diagonal; (257, 257) lies in triangle 0
        {1024, 2048, 1536, 1536, 0}, // diagonal; (257, 257) lies beyond triangle 0's side
        {1024, 2048, 1536, 1024, -1},  // bottom border; that side is outside the mesh
        {1024, 2048, 2048, 1536, 1},   // right border; (257, 257) is inside its line
        {0, 1024, 300, 300, 0},      // inside
    };
    for (const Case &c : cases) {
        install(fx_mesh_square(c.x1, c.x1, c.x2, c.x2));
        // -1 makes the search scan the triangles, while 0 and 1 make it walk from that triangle.
        // The answer for a point on an edge must not depend on where the search began.
        for (s32 start : {-1, 0, 1}) {
            triangulation[0].found_Triangle = start;
            EXPECT_EQ(triangle_findSE8(c.px * 256, c.py * 256), c.expected)
                << c.px << "," << c.py << " from " << start;
        }
    }
}

TEST_F(PointLocation, CornersResolveToTheSectorFacingTheTiePoint)
{
    struct Case {
        s32 cx, cy;
    } cases[] = {{1000, 1000}, {257 + 700, 257}, {-300, 5000}, {6000, -200}};
    for (const Case &c : cases) {
        install(fx_mesh_fan(c.cx, c.cy, 500, 7));
        // The sector towards (257, 257): the fan triangle holding a point a
        // little way from the centre in that direction.
        s64 dx = 257 - c.cx, dy = 257 - c.cy;
        // Dividing by the longer axis moves the probe 20 map units along it. From (1000, 1000)
        // both differences are -743, so the probe is (980, 980), well inside the fan's radius of
        // 500.
        s64 len = std::max(std::llabs(dx), std::llabs(dy));
        triangulation[0].found_Triangle = -1;
        s32 expected = triangle_find8((s32)(c.cx * 256 + dx * 256 * 20 / len), (s32)(c.cy * 256 + dy * 256 * 20 / len));
        ASSERT_GE(expected, 0);
        for (s32 start = 0; start < 7; start++) {
            triangulation[0].found_Triangle = start;
            EXPECT_EQ(triangle_findSE8(c.cx * 256, c.cy * 256), expected) << c.cx << "," << c.cy << " from " << start;
        }
    }
    // A corner at the tie point itself: no sector holds it, the turn stops
    // and the located triangle stands.
    install(fx_mesh_fan(257, 257, 500, 7));
    for (s32 start = 0; start < 7; start++) {
        triangulation[0].found_Triangle = start;
        s32 t = triangle_findSE8(257 * 256, 257 * 256);
        // Any triangle of the fan may be returned here, as all of them touch the centre; it only
        // has to contain the point.
        EXPECT_GE(t, 0);
        EXPECT_EQ(triangle_contains8(t, 257 * 256, 257 * 256), 1);
        s32 tt = start, k = 0;
        EXPECT_EQ(pointed_at8(257 * 256, 257 * 256, &tt, &k), -1);
        EXPECT_EQ(tt, start);
    }
}

TEST_F(PointLocation, WalkFailures)
{
    install(fx_mesh_square(0, 0, 1024, 1024));
    // Beyond a border edge: the whole budget and one line.
    triangulation[0].found_Triangle = 0;
    size_t mark = log_mark();
    EXPECT_EQ(triangle_find8(512 * 256, -100 * 256), -1);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: triangle_find8: Cannot find (131072,-25600)\n"), std::string::npos) << log;
    // A failed search forgets its starting triangle, so the next call scans instead of repeating
    // the walk.
    EXPECT_EQ(triangulation[0].found_Triangle, -1);
    // Now it scans: no line.
    mark = log_mark();
    EXPECT_EQ(triangle_find8(512 * 256, -100 * 256), -1);
    EXPECT_EQ(triangle_find8(100 * 256, 100 * 256), 0);
    EXPECT_EQ(triangulation[0].found_Triangle, 0);
    // Beyond a border corner: the turn meets the border, no line.
    EXPECT_EQ(triangle_find8(-100 * 256, -100 * 256), -1);
    EXPECT_EQ(log_since(mark), "");
    // The last triangle freed in the meantime: a scan instead of a walk.
    triangulation[0].found_Triangle = 1;
    // The remembered triangle is marked free behind the search's back, so the search has to test
    // it before using it as a start.
    tri_ptr(1)->solid = TRSOLID_FREE;
    EXPECT_EQ(triangle_find8(100 * 256, 100 * 256), 0);
    EXPECT_EQ(log_since(mark), "");
}

TEST_F(PointLocation, WalkCrossesAGrid)
{
    install(fx_mesh_grid(fx_mesh_lines(0, 8192, 256), fx_mesh_lines(0, 8192, 256)));
    triangulation[0].found_Triangle = 0;
    size_t mark = log_mark();
    for (s32 i = 0; i < 40; i++) {
        // The steps scatter the targets: (977, 3571), then (1954, 7142), then (2931, 2521). Each
        // search starts from the triangle found last, so the walks cross many cells. The fractions
        // 17 and 5 keep the points off the grid lines.
        s32 x = (i * 977) % 8192, y = (i * 3571) % 8192;
        s32 t = triangle_find8(x * 256 + 17, y * 256 + 5);
        ASSERT_GE(t, 0) << x << "," << y;
        EXPECT_EQ(triangle_contains8(t, x * 256 + 17, y * 256 + 5), 1);
    }
    EXPECT_EQ(log_since(mark), "");
}

TEST_F(PointLocation, SegmentCrossing)
{
    struct Case {
        s32 x1, y1, x2, y2, x3, y3, x4, y4;
        // 2 stands for segments that cross or touch in a point, 1 for collinear ones that overlap,
        // and 0 for no contact.
        u8 expected;
    } cases[] = {
        {0, 0, 100, 100, 0, 100, 100, 0, 2},   // crossing
        {0, 0, 100, 0, 50, 0, 150, 0, 1},      // collinear overlap
        {0, 0, 100, 0, 0, 10, 100, 10, 0},     // parallel apart
        {0, 0, 100, 100, 200, 0, 300, 100, 0}, // ranges apart
        {0, 0, 100, 100, 100, 100, 200, 0, 2}, // touching at an end
        {0, 0, 100, 0, 50, 1, 50, 100, 0},     // stops short
    };
    for (const Case &c : cases)
        EXPECT_EQ(two4_line_intersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.expected)
            << c.x1 << "," << c.y1 << " " << c.x3 << "," << c.y3;
}

} // namespace
