// Map files: loading the image in place, the fit checks, the fix-ups, the
// breakout rectangle and the walk lists.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "collision.h"
#include "engine_records.h"
#include "fx_install.h"
#include "fx_map.h"
#include "fx_texture.h"
#include "lvfiles_map.h"
#include "vehmech.h"
#include "thing_world_fixture.h"
#include "trstate.h"
#include "bat.h"
#include "building.h"
#include "campaign.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "level.h"

namespace {

class MapFile : public ThingWorld {
protected:
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> buf;

    void SetUp() override
    {
        // The map's arrays are laid out by the load, as at a program's start
        // (the world's own arrays are given after).
        reset_memory_table();
        ThingWorld::SetUp();
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = page.data();
        next_full_light = 0;
    }
    void TearDown() override
    {
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = nullptr;
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        triangulation_initialize();
        ThingWorld::TearDown();
    }
    // Loads an image from a buffer with `extra` bytes of room behind it.
    s32 load(const FxBytes &image, size_t extra = 0)
    {
        buf = image;
        buf.resize(image.size() + extra);
        return load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "test.mad");
    }
    s32 load_fixed(const FxMap &m)
    {
        s32 r = load(fx_map_mad(m));
        if (r == 1) {
            fix_map_outranged_properties();
            update_map_thing_and_traffic_refs();
            unkn_lights_processing();
        }
        return r;
    }
    s16 building_slot(s16 self_stored)
    {
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
            if (things[i].Type == TT_BUILDING && things[i].U.UObject.Object == self_stored - FX_MAP_BUILDING_SELF0 + 1)
                return i;
        return 0;
    }
};

TEST_F(MapFile, SampleMapLoadsInPlace)
{
    FxMap m = fx_map_sample_with_meshes();
    FxBytes image = fx_map_mad(m);
    EXPECT_GT(image.size(), 500000u);
    ASSERT_EQ(load_fixed(m), 1);
    // Arrays point into the buffer, counts and capacities follow the file.
    EXPECT_EQ((u8 *)game_my_big_map, buf.data() + MAD_HEADER_SIZE);
    EXPECT_EQ((u8 *)game_textures, buf.data() + MAD_HEADER_SIZE + 18 * 16384 + 2);
    EXPECT_EQ(next_floor_texture, m.FloorTextures.size());
    EXPECT_EQ(next_object, m.Objects.size());
    EXPECT_EQ(next_object_face4, m.Faces4.size());
    EXPECT_EQ(next_col_vect, m.ColVects.size());
    EXPECT_EQ(next_walk_item, m.WalkItems.size());
    EXPECT_EQ(next_col_column, m.Columns.size());
    EXPECT_EQ(mem_game[MemG_TEXTURES].N, m.FloorTextures.size() + 800);
    EXPECT_EQ(game_textures_limit, m.FloorTextures.size() + 800);
    EXPECT_EQ(game_col_vects_limit, m.ColVects.size() + 600);
    EXPECT_EQ(mem_game[MemG_WALK_HEADERS].N, m.WalkHeaders.size());
    EXPECT_EQ(game_col_columns_limit, m.Columns.size());
    EXPECT_EQ(game_object_faces4[m.Faces4.size() - 1].Flags, FACE_FLAG_WALKABLE);
    EXPECT_EQ(game_col_vects[1].Face, m.ColVects[1].Face);
    // Things in the pools and on the mapwho chains.
    EXPECT_EQ(things_used, FX_MAP_SAMPLE_BUILDINGS);
    EXPECT_EQ(sthings_used, FX_MAP_SAMPLE_STATICS);
    EXPECT_EQ(map_element(52, 53)->MapwhoHead, building_slot(FX_MAP_BUILDING_SELF0));
    std::vector<s16> statics = chain(40, 60);
    ASSERT_EQ(statics.size(), 1u);
    EXPECT_EQ(sthings[statics[0]].Type, TT_STATIC);
    // Chain links rewritten from stored indices to slots, own indices set.
    s16 b0 = building_slot(FX_MAP_BUILDING_SELF0), b1 = building_slot(FX_MAP_BUILDING_SELF0 + 1);
    ASSERT_NE(b0, 0);
    EXPECT_EQ(things[b0].U.UObject.ChainLinkA, b1);
    EXPECT_EQ(things[b0].SelfIndex, b0);
    // The meshes were placed and the mech data lies behind the map.
    EXPECT_GT(triangulation[1].max_Triangles, 0);
    EXPECT_NE(triangulation_arrays[1].Triangles, nullptr);
    EXPECT_EQ(unkn_mech_stct7, nullptr); // the test buffer has no room behind it
    ASSERT_EQ(load(image, MAD_MECH_ROOM), 1);
    EXPECT_NE(unkn_mech_stct7, nullptr);
    EXPECT_LE(unkn_mech_stct7, buf.data() + buf.size());
    EXPECT_GE(unkn_mech_stct7, buf.data() + image.size());
}

// The mech block, which holds pointers, starts on a 16-byte boundary and lies
// wholly inside the buffer: where the place after the map things leaves too
// little room it goes back as far as it fits, never over the map data, and
// with no room at all there is none, with a line.
TEST_F(MapFile, MechBlockLiesAlignedInsideTheBuffer)
{
    const FxBytes image = fx_map_mad(fx_map_sample());
    const size_t block = mech_data_size();
    for (size_t extra : {(size_t)MAD_MECH_ROOM + block + 64, block + 40, block / 2}) {
        SCOPED_TRACE(extra);
        ASSERT_EQ(load(image, extra), 1);
        if (extra < block) {
            EXPECT_EQ(unkn_mech_stct7, nullptr);
            EXPECT_NE(log_text().find("No room for the mech data after the map"), std::string::npos);
            continue;
        }
        ASSERT_NE(unkn_mech_stct7, nullptr);
        EXPECT_EQ((uintptr_t)unkn_mech_stct7 % 16, 0u);
        EXPECT_GE(unkn_mech_stct7, buf.data() + image.size());
        EXPECT_LE(unkn_mech_stct7 + block, buf.data() + buf.size());
    }
}

TEST_F(MapFile, InstalledSampleMapLoads)
{
    const FxBytes *mad = nullptr;
    const FxBytes *bnb = nullptr;
    std::vector<FxInstallFile> files = fx_sample_installation_files();
    for (const FxInstallFile &f : files) {
        if (f.Path == "maps/map001.mad")
            mad = &f.Bytes;
        if (f.Path == "maps/map001.b&b")
            bnb = &f.Bytes;
    }
    ASSERT_NE(mad, nullptr);
    ASSERT_NE(bnb, nullptr);
    EXPECT_EQ(bnb->size(), 4u);
    size_t mark = log_text().size();
    ASSERT_EQ(load(*mad, MAD_MECH_ROOM), 1);
    fix_map_outranged_properties();
    update_map_thing_and_traffic_refs();
    unkn_lights_processing();
    EXPECT_EQ(log_text().substr(mark).find("KRVN"), std::string::npos) << log_text(); // nothing to mend
    EXPECT_EQ(things_used, FX_MAP_SAMPLE_BUILDINGS + FX_MAP_WORKING_BUILDINGS + FX_MAP_CITY_BUILDINGS);
    EXPECT_EQ(sthings_used, FX_MAP_SAMPLE_STATICS);
    EXPECT_EQ(map_element(64, 64)->Alt, 0);
    EXPECT_GT(map_element(32, 33)->Alt, 0);
    // The installed map carries its walk meshes.
    EXPECT_GT(triangulation[1].max_Triangles, 0);
    EXPECT_NE(triangulation_arrays[1].Triangles, nullptr);
    EXPECT_GT(triangulation[2].max_Triangles, 0);
}

TEST_F(MapFile, ZeroMapThingsAndBuildings)
{
    FxMap m;
    ASSERT_EQ(load_fixed(m), 1);
    EXPECT_EQ(things_used, 0);
    EXPECT_EQ(sthings_used, 0);
    EXPECT_EQ(next_floor_texture, 0);
    EXPECT_EQ(fx_get_u32(buf.data() + buf.size() - 4), 0u);
}

TEST_F(MapFile, FloorTextureIndicesWrapAndPagesChecked)
{
    FxMap m;
    m.FloorTextures.resize(300);
    m.FloorTextures[7].Page = 18;
    m.FaceTextures.resize(2);
    m.FaceTextures[1].Page = 9; // not loaded
    m.Cells[5 * 128 + 3].Texture = 0x4200;
    m.Cells[5 * 128 + 4].Texture = 0x4123;
    m.Cells[0 * 128 + 9].Shade = 77;
    m.Cells[9 * 128 + 9].Shade = 77;
    m.Faces3.resize(2);
    m.Faces3[1].Texture = 0x8005;
    m.Faces4.resize(2);
    m.Faces4[1].Texture = 301;
    size_t mark = log_text().size();
    ASSERT_EQ(load_fixed(m), 1);
    EXPECT_EQ(map_element(3, 5)->Texture, 0x4000 + 212);
    EXPECT_EQ(map_element(4, 5)->Texture, 0x4123);
    EXPECT_EQ(map_element(9, 0)->Shade, 0);
    EXPECT_EQ(map_element(9, 9)->Shade, 77);
    EXPECT_EQ(game_object_faces3[1].Texture, 0x8001);
    EXPECT_EQ(game_object_faces4[1].Texture, 1);
    EXPECT_EQ(game_textures[7].Page, 0);
    EXPECT_EQ(game_face_textures[1].Page, 0);
    std::string log = log_text().substr(mark);
    EXPECT_NE(log.find("Outranged texture 512 used in mapel at 3,5"), std::string::npos) << log;
    EXPECT_NE(log.find("Outranged texture atlas page 18 used in floor texture 7"), std::string::npos) << log;
    EXPECT_NE(log.find("Outranged texture atlas page 9 used in face texture 1"), std::string::npos) << log;
}

TEST_F(MapFile, ZeroTextureCountMakesEveryIndexZero)
{
    FxMap m;
    m.Cells[1 * 128 + 1].Texture = 0xC007;
    m.Faces3.resize(2);
    m.Faces3[1].Texture = 0x0033;
    ASSERT_EQ(load_fixed(m), 1);
    EXPECT_EQ(map_element(1, 1)->Texture, 0xC000);
    EXPECT_EQ(game_object_faces3[1].Texture, 0);
    EXPECT_NE(log_text().find("more outranged properties mended"), std::string::npos);
}

TEST_F(MapFile, BadLightCommandsRemoved)
{
    FxMap m;
    m.FullLights.resize(4);
    m.FullLights[1].Command = 1;
    m.FullLights[2].Command = 2;
    m.FullLights[3].Command = 4; // equal to the command count: none
    m.LightCommands.resize(4);
    s16 st = make_sthing(TT_STATIC, 0, 1000, 1000);
    u8 *p_st = reinterpret_cast<u8 *>(&sthings[st]);
    p_st[48] = 0;
    p_st[49] = 0;
    m.LightCommands[1].Ref = st;    // a simple thing with full light 0: bad
    m.LightCommands[2].Ref = 3;     // a full light: good
    m.LightCommands[3].Ref = 4;     // equal to the full light count: bad
    m.LightCommands[2].Flags = 0x5A;
    ASSERT_EQ(load_fixed(m), 1);
    EXPECT_EQ(next_light_command, 2);
    EXPECT_EQ(game_light_commands[1].Ref, 3);
    EXPECT_EQ(game_light_commands[1].Flags, 0x5A);
    EXPECT_EQ(game_full_lights[1].Command, 1);
    EXPECT_EQ(game_full_lights[2].Command, 1);
    EXPECT_EQ(game_full_lights[3].Command, 0);
}

// A damaged animation record is reported once per map: loading a map again
// reports it again.
TEST_F(MapFile, EachLoadedMapReportsItsDamagedAnimationOnce)
{
    FxMap m;
    m.FloorTextures.resize(3);
    m.AnimTmaps.resize(11);
    m.AnimTmaps[10].Texture = 2;
    m.AnimTmaps[10].Frames[0] = 4000;
    auto lines_over_frames = [&]() {
        const size_t mark = log_text().size();
        for (int frame = 0; frame < 3; frame++)
            animate_textures();
        const std::string log = log_text().substr(mark);
        size_t n = 0;
        for (size_t at = 0; (at = log.find("Animated texture 10 ", at)) != std::string::npos; at++)
            n++;
        return n;
    };
    for (int load_no = 0; load_no < 2; load_no++) {
        ASSERT_EQ(load_fixed(m), 1);
        EXPECT_EQ(lines_over_frames(), 1u) << "load " << load_no;
    }
}

TEST_F(MapFile, StoredIndicesBecomeSlots)
{
    FxMap m = fx_map_sample();
    SimpleThing traffic{};
    traffic.Type = TT_UNKN10;
    traffic.SubType = 3;
    traffic.SelfIndex = -40;
    traffic.X = 1000 << 8;
    traffic.Z = 1000 << 8;
    u8 *p_tr = reinterpret_cast<u8 *>(&traffic);
    p_tr[44] = (u8)(FX_MAP_BUILDING_SELF0 + 2); // link 0: building 2
    p_tr[45] = (u8)((FX_MAP_BUILDING_SELF0 + 2) >> 8);
    p_tr[52] = 0x77;
    m.MapThings.push_back(traffic);
    m.Buildings[1].Rec.Flag = 0x10000000;
    m.Buildings[2].Rec.Flag = 0x10000000;
    m.TrafficNodes.resize(3);
    m.TrafficNodes[1].Link[0] = FX_MAP_BUILDING_SELF0 + 1;
    m.TrafficNodes[1].Link[1] = -2;               // other nodes stay as they are
    m.TrafficNodes[2].Thing = -40;
    m.Faces4[2].Flags = FACE_FLAG_DOOR;
    m.Faces4[2].Dim = 9;
    ASSERT_EQ(load_fixed(m), 1);
    s16 b1 = building_slot(FX_MAP_BUILDING_SELF0 + 1), b2 = building_slot(FX_MAP_BUILDING_SELF0 + 2);
    s16 tr = 0;
    for (s16 i = sthings_used_head; i < 0; i = sthings[i].ListNext)
        if (sthings[i].Type == TT_UNKN10)
            tr = i;
    ASSERT_NE(tr, 0);
    const u8 *p_st = reinterpret_cast<const u8 *>(&sthings[tr]);
    EXPECT_EQ((s16)(p_st[44] | (p_st[45] << 8)), b2);
    EXPECT_EQ(p_st[52], 0x77);
    EXPECT_EQ(sthings[tr].SelfIndex, tr);
    EXPECT_EQ(sthings[tr].SubType, 3);
    EXPECT_EQ(game_traffic_nodes[1].Link[0], b1);
    EXPECT_EQ(game_traffic_nodes[1].Link[1], -2);
    EXPECT_EQ(game_traffic_nodes[2].Thing, tr);
    EXPECT_EQ(game_object_faces4[2].Dim, 0);
    // Only the first building met with the gun flag is armed.
    const u8 *p_b1 = reinterpret_cast<const u8 *>(&things[b1]);
    const u8 *p_b2 = reinterpret_cast<const u8 *>(&things[b2]);
    s16 first = 0;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
        if (i == b1 || i == b2) {
            first = i;
            break;
        }
    const u8 *p_first = (first == b1) ? p_b1 : p_b2;
    const u8 *p_other = (first == b1) ? p_b2 : p_b1;
    EXPECT_EQ(p_first[88], 3);
    EXPECT_EQ(p_first[89], 1);
    EXPECT_NE(p_other[88], 3);
}

TEST_F(MapFile, ShortOrInconsistentImagesRefusedWhole)
{
    FxMap m = fx_map_sample();
    FxBytes image = fx_map_mad(m);
    game_my_big_map = map.data();
    // Cut at every block boundary and inside blocks.
    for (size_t cut : {size_t(0), size_t(10), size_t(37), size_t(38), size_t(300000), image.size() / 2,
             image.size() - 200, image.size() - 1}) {
        FxBytes part(image.begin(), image.begin() + (long)cut);
        size_t mark = log_text().size();
        EXPECT_EQ(load(part), -1) << cut;
        EXPECT_EQ(game_my_big_map, map.data()) << cut;
        EXPECT_EQ(things_used, 0) << cut;
        EXPECT_NE(log_text().substr(mark).find("test.mad"), std::string::npos) << cut;
    }
    // Counts beyond the file.
    FxBytes bad = image;
    bad[MAD_COUNTS_OFFSET + 2 * 7] = 0xFF; // normals
    bad[MAD_COUNTS_OFFSET + 2 * 7 + 1] = 0xFF;
    EXPECT_EQ(load(bad), -1);
    // A building count beyond its records.
    bad = image;
    size_t bcount = image.size() - FX_MAP_SAMPLE_BUILDINGS * MAD_BUILDING_SIZE - 2;
    bad[bcount] = FX_MAP_SAMPLE_BUILDINGS + 1;
    EXPECT_EQ(load(bad), -1);
    EXPECT_NE(log_text().find("Building 3 does not fit in the file"), std::string::npos);
    // A rotor without its matrix.
    bad = image;
    bad[image.size() - MAD_BUILDING_SIZE + 8] = 54;
    EXPECT_EQ(load(bad), -1);
    EXPECT_EQ(things_used, 0);
    // A wrong version only warns.
    bad = image;
    bad[0] = 2;
    EXPECT_EQ(load(bad), 1);
    EXPECT_NE(log_text().find("Unexpected MAD version 2"), std::string::npos);
}

TEST_F(MapFile, MapFileLargerThanBufferFails)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    FxMap m;
    ASSERT_EQ(fx_write_file(log_dir, "maps/map003.mad", fx_map_mad(m)), 1);
    ASSERT_EQ(fx_write_file(log_dir, "maps/map003.b&b", fx_map_bnb(10, 40, 5, 20)), 1);
    std::vector<u8> small(1000);
    scratch_malloc_mem = small.data();
    scratch_malloc_size = (u32)small.size();
    next_local_mat = 9;
    EXPECT_EQ(load_map_mad(3), -1);
    EXPECT_EQ(next_local_mat, 1);
    EXPECT_NE(log_text().find("does not fit the 1000-byte map buffer"), std::string::npos);
    std::vector<u8> big(fx_map_mad(m).size() + 10);
    scratch_malloc_mem = big.data();
    scratch_malloc_size = (u32)big.size();
    EXPECT_EQ(load_mad_pc(3), 1);
    EXPECT_EQ((u8 *)game_my_big_map, big.data() + MAD_HEADER_SIZE);
    EXPECT_EQ(map_bnb.X1, 10);
    EXPECT_EQ(map_bnb.Z2, 20);
    EXPECT_EQ(load_map_mad(4), -1); // missing
    load_map_bnb(4);
    EXPECT_EQ(map_bnb.X1 | map_bnb.Z1 | map_bnb.X2 | map_bnb.Z2, 0);
    EXPECT_EQ(load_mad_pc(0), 0);
    std::filesystem::current_path(old);
    scratch_malloc_mem = nullptr;
    scratch_malloc_size = 0;
}

// A map file refused after it is read leaves the map in use whole: its
// bytes in the map buffer, its counts and its array pointers.
TEST_F(MapFile, DamagedMapFileLeavesTheMapInUse)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    FxBytes good = fx_map_mad(fx_map_sample());
    ASSERT_EQ(fx_write_file(log_dir, "maps/map003.mad", good), 1);
    FxBytes damaged = good;
    damaged[MAD_COUNTS_OFFSET + 2 * 7] = 0xFF; // normals beyond the file
    damaged[MAD_COUNTS_OFFSET + 2 * 7 + 1] = 0xFF;
    damaged[MAD_HEADER_SIZE] ^= 0x5A;          // and a cell that differs
    ASSERT_EQ(fx_write_file(log_dir, "maps/map004.mad", damaged), 1);
    std::vector<u8> buffer(good.size() + 16);
    scratch_malloc_mem = buffer.data();
    scratch_malloc_size = (u32)buffer.size();
    ASSERT_EQ(load_map_mad(3), 1) << log_text();
    const std::vector<u8> in_use = buffer;
    const u16 normals = next_normal;
    const void *cells = game_my_big_map;
    next_local_mat = 9;
    size_t mark = log_text().size();
    EXPECT_EQ(load_map_mad(4), -1);
    EXPECT_NE(log_text().substr(mark).find("map004.mad"), std::string::npos);
    EXPECT_EQ(next_local_mat, 1);
    EXPECT_TRUE(buffer == in_use);
    EXPECT_EQ(next_normal, normals);
    EXPECT_EQ(game_my_big_map, cells);
    std::filesystem::current_path(old);
    scratch_malloc_mem = nullptr;
    scratch_malloc_size = 0;
}

// The game's map change empties the thing pools before it reads the map: a
// map refused then leaves the map in use with no cell naming a thing of the
// pools it emptied.
TEST_F(MapFile, AMapChangeToARefusedMapLeavesNoCellNamingAFreedThing)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    FxBytes good = fx_map_mad(fx_map_sample());
    ASSERT_EQ(fx_write_file(log_dir, "maps/map003.mad", good), 1);
    FxBytes damaged = good;
    damaged[MAD_COUNTS_OFFSET + 2 * 7] = 0xFF; // normals beyond the file
    damaged[MAD_COUNTS_OFFSET + 2 * 7 + 1] = 0xFF;
    ASSERT_EQ(fx_write_file(log_dir, "maps/map004.mad", damaged), 1);
    std::vector<u8> buffer(good.size() + 16);
    scratch_malloc_mem = buffer.data();
    scratch_malloc_size = (u32)buffer.size();
    change_current_map(3);
    ASSERT_GT(things_used + sthings_used, 0) << "the sample map's things are on its cells";
    ASSERT_EQ(world_check_things(), "");
    change_current_map(4);
    EXPECT_EQ(things_used + sthings_used, 0);
    EXPECT_EQ(world_check_things(), "");
    // Things made afterwards stand on chains of their own cells only.
    const s16 a = make_thing(TT_PERSON, 1, 20 * 256, 20 * 256);
    const s16 s = make_sthing(TT_DROPPED_ITEM, 0, 30 * 256, 30 * 256);
    EXPECT_EQ(world_check_things(), "") << a << " " << s;
    std::filesystem::current_path(old);
    scratch_malloc_mem = nullptr;
    scratch_malloc_size = 0;
}

// A map as large as the scratch area loads without reaching the outro data
// and the campaign's string pool behind it.
TEST_F(MapFile, MapFillingTheScratchAreaKeepsTheCampaignTexts)
{
    adjust_memory_use();
    std::vector<u8> block(engine_mem_alloc_size);
    engine_mem_alloc_ptr = block.data();
    mem_game[MemG_USER_HEAP].Buffer = heap.data(); // the thing pools stay where the world placed them
    ASSERT_EQ(init_memory(mem_game), 1);
    campaign_strings_len = 0;
    const char *texts[] = {"Sample campaign", "Take the tower", "Hold the bridge until the train leaves"};
    const char *stored[3];
    for (int i = 0; i < 3; i++) {
        stored[i] = campaign_strings_put(&campaign_strings_len, texts[i]);
        ASSERT_NE(stored[i], nullptr);
    }
    const size_t kept = ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE;
    const std::vector<u8> tail(block.end() - (ptrdiff_t)kept, block.end());

    FxBytes image = fx_map_mad(fx_map_sample_with_meshes());
    ASSERT_LT(image.size(), (size_t)scratch_malloc_size);
    image.resize(scratch_malloc_size, 0);
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    ASSERT_EQ(fx_write_file(log_dir, "maps/map003.mad", image), 1);
    EXPECT_EQ(load_map_mad(3), 1) << log_text();
    std::filesystem::current_path(old);

    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(stored[i], texts[i]) << i;
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - (ptrdiff_t)kept));
    EXPECT_EQ(scratch_malloc_mem + scratch_malloc_size, block.data() + block.size() - kept);
    campaign_strings_len = 0;
    engine_mem_alloc_ptr = nullptr;
    engine_mem_alloc_size = 0;
}

TEST_F(MapFile, BreakoutRectangleOrdered)
{
    MapBnb r = map_bnb_ordered(MapBnb{10, 40, 5, 20});
    EXPECT_EQ(r.X1, 5);
    EXPECT_EQ(r.Z1, 20);
    EXPECT_EQ(r.X2, 10);
    EXPECT_EQ(r.Z2, 40);
}

// The game zone file: four bytes give the zone, ordered and limited to the
// map; a missing file gives cell (0, 0), a short one too, with a log line
// naming it.
TEST_F(MapFile, BreakoutZoneFileReadIntoTheGame)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    struct Case {
        const char *Name;
        FxBytes File;  // empty: no file
        s32 AMin, BMin, AMax, BMax;
        bool Logged;
    } cases[] = {
        {"whole", fx_map_bnb(10, 40, 5, 20), 5, 20, 10, 40, false},
        {"beyond the map", fx_map_bnb(200, 3, 90, 255), 90, 3, 127, 127, false},
        {"missing", {}, 0, 0, 0, 0, false},
        {"short", FxBytes{7, 8}, 0, 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove("maps/map005.b&b");
        if (!c.File.empty()) {
            ASSERT_EQ(fx_write_file(log_dir, "maps/map005.b&b", c.File), 1);
        }
        const size_t before = log_text().size();
        load_map_bnb(5);
        EXPECT_EQ(bat_unknvalA_min, c.AMin);
        EXPECT_EQ(bat_unknvalB_min, c.BMin);
        EXPECT_EQ(bat_unknvalA_max, c.AMax);
        EXPECT_EQ(bat_unknvalB_max, c.BMax);
        EXPECT_EQ(BAT_state, BAT_IDLE);
        EXPECT_EQ(log_text().find("map005.b&b' holds 2 of the zone's 4 bytes", before) != std::string::npos, c.Logged);
    }
    std::filesystem::current_path(old);
}

TEST_F(MapFile, PageFiveTexturesMovedToPageFour)
{
    FxMap m;
    m.FloorTextures.resize(3);
    m.FloorTextures[0].Page = 5;
    m.FloorTextures[1].Page = 5;
    m.FloorTextures[1].U0 = 200;
    m.FloorTextures[1].V0 = 10;
    m.FloorTextures[2].Page = 3;
    ASSERT_EQ(load(fx_map_mad(m)), 1);
    fill_floor_textures();
    EXPECT_EQ(game_textures[0].Page, 5); // entry 0 is left alone
    EXPECT_EQ(game_textures[1].Page, 4);
    EXPECT_EQ(game_textures[1].U0, 8);
    EXPECT_EQ(game_textures[1].V0, 170);
    EXPECT_EQ(game_textures[2].Page, 3);
}

TEST_F(MapFile, WalkLists)
{
    std::vector<WalkHeader> heads(4);
    std::vector<s16> items(4);
    game_walk_headers = heads.data();
    game_walk_items = items.data();
    mem_game[MemG_WALK_HEADERS].N = 4;
    mem_game[MemG_WALK_ITEMS].N = 4;
    reset_all_walk_lists();
    u16 a = create_walk_list();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(add_walk_face_to_list(a, -7), 1);
    EXPECT_EQ(add_walk_face_to_list(a, 12), 2);
    EXPECT_EQ(walk_face_is_in_list(a, 12), 1);
    EXPECT_EQ(walk_face_is_in_list(a, 7), 0);
    u16 b = create_walk_list();
    EXPECT_EQ(add_walk_face_to_list(b, 3), 3);
    EXPECT_EQ(add_walk_face_to_list(a, 5), 0); // no longer the last list
    EXPECT_NE(log_text().find("p_walk_head->StartItem + p_walk_head->Count == next_walk_item"), std::string::npos);
    EXPECT_EQ(add_walk_face_to_list(b, 4), 0); // items full
    EXPECT_EQ(destroy_walk_list(a), 0);
    EXPECT_EQ(destroy_walk_list(b), 1);
    EXPECT_EQ(next_walk_header, 2);
}

} // namespace

namespace {

// The city's houses: each found on the mapwho chain of its centre cell, its
// walls textured from page 1 with outward normals of length 256, flat roofs
// walkable with a walk list of themselves, gabled ones with two gable
// triangles, one two-sided billboard showing the bat-and-ball game's area
// of page 4, and one tower above the see-through size.
TEST_F(MapFile, InstalledSampleCityHouses)
{
    FxMap m = fx_map_sample_installed();
    ASSERT_EQ(load_fixed(m), 1);
    s32 houses = 0, tall = 0, signs = 0, flat = 0, gabled = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        const u16 obj = (u16)t.U.UObject.Object;
        if (t.Type != TT_BUILDING || obj == 0 ||
            game_objects[obj].NumbFaces4 < 8)
            return true;
        houses++;
        const Object &o = game_objects[obj];
        // Every wall and roof is turned the same way, all out or all in.
        int side = 0;
        std::vector<s16> found = chain((t.X >> 8) / 256, (t.Z >> 8) / 256);
        EXPECT_NE(std::find(found.begin(), found.end(), i), found.end()) << "house " << i;
        EXPECT_EQ(t.U.UObject.NumbObjects, 1);
        // A face's direction from the house's middle: to the mean of its corners.
        for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++) {
            const ObjectFace4 &q = game_object_faces4[f];
            EXPECT_EQ(game_textures[q.Texture].Page, (q.Flags & FACE_FLAG_TWO_SIDED) ? 4 : 1) << "face " << f;
            EXPECT_GT(q.FaceNormal, 0);
            EXPECT_LT(q.FaceNormal, next_normal);
            if (q.FaceNormal == 0 || q.FaceNormal >= next_normal)
                continue;
            const Normal &n = game_normals[q.FaceNormal];
            const double len = std::sqrt((double)n.X * n.X + (double)n.Y * n.Y + (double)n.Z * n.Z);
            EXPECT_NEAR(len, 256.0, 2.0);
            if (q.Flags & FACE_FLAG_TWO_SIDED) {
                signs++;
                continue;
            }
            s64 cx = 0, cy = 0, cz = 0;
            for (u16 p : q.PointNo) {
                cx += game_object_points[p].X;
                cy += game_object_points[p].Y;
                cz += game_object_points[p].Z;
            }
            const s64 mid_y = (thing_fine_y(&t).raw() >> 8) + t.U.UObject.Height / 2;
            const s64 out = cx * n.X + (cy - mid_y) * n.Y + cz * n.Z;
            EXPECT_NE(out, 0);
            if (side == 0)
                side = out > 0 ? 1 : -1;
            EXPECT_EQ(out > 0 ? 1 : -1, side) << "face " << f << " of house " << i << " is turned the other way";
            if (q.Flags & FACE_FLAG_WALKABLE) {
                flat++;
                EXPECT_LT(q.Dim, mem_game[MemG_WALK_HEADERS].N);
                if (q.Dim >= mem_game[MemG_WALK_HEADERS].N)
                    continue;
                const WalkHeader &h = game_walk_headers[q.Dim];
                EXPECT_EQ(h.Count, 1);
                EXPECT_EQ(game_walk_items[h.StartItem], -f);
            }
        }
        if (o.NumbFaces == 2) {
            gabled++;
            for (s32 f = o.StartFace; f < o.StartFace + 2; f++)
                EXPECT_EQ(game_face_textures[game_object_faces3[f].Texture].Page, 1);
        }
        return true;
    });
    EXPECT_EQ(houses, FX_MAP_CITY_BUILDINGS);
    // The size value lies in the stored records (the loader leaves it to the game).
    for (const FxBuilding &b : m.Buildings)
        tall += b.Rec.SelfIndex >= FX_MAP_CITY_SELF0 && b.Rec.U.UObject.Height > 1400;
    EXPECT_EQ(tall, 1);
    EXPECT_EQ(signs, 1);
    EXPECT_EQ(flat + gabled, FX_MAP_CITY_BUILDINGS);
    EXPECT_GE(gabled, 4);
}

// Every quad of the installed sample map is drawn as the triangles (c0, c2,
// c1) and (c3, c1, c2) and its height is taken across (c0, c1, c2): c1-c2
// must be its diagonal, so that (c0, c1, c3, c2) runs round a convex quad
// that the two triangles cover whole, without a hole or an overlap.
TEST_F(MapFile, InstalledSampleQuadsHaveTheDiagonalOfTheirTriangles)
{
    FxMap m = fx_map_sample_installed();
    ASSERT_EQ(load_fixed(m), 1);
    s32 checked = 0;
    for (u32 f = 1; f < next_object_face4; f++) {
        const ObjectFace4 &q = game_object_faces4[f];
        ASSERT_LT(q.Object, next_object);
        const Object &o = game_objects[q.Object];
        double p[4][3];
        for (int c = 0; c < 4; c++) {
            ASSERT_LT(q.PointNo[c], next_object_point);
            const ObjectPoint &pt = game_object_points[q.PointNo[c]];
            p[c][0] = o.MapX + pt.X;
            p[c][1] = object_height_base(o).raw() + pt.Y;
            p[c][2] = o.MapZ + pt.Z;
        }
        // The turn at each corner of the ring: all the same way round.
        const int ring[4] = {0, 1, 3, 2};
        double turn[4][3];
        for (int k = 0; k < 4; k++) {
            const double *a = p[ring[k]], *b = p[ring[(k + 1) % 4]], *c = p[ring[(k + 2) % 4]];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            turn[k][0] = u[1] * v[2] - u[2] * v[1];
            turn[k][1] = u[2] * v[0] - u[0] * v[2];
            turn[k][2] = u[0] * v[1] - u[1] * v[0];
        }
        for (int k = 0; k < 4; k++) {
            const double same = turn[0][0] * turn[k][0] + turn[0][1] * turn[k][1] + turn[0][2] * turn[k][2];
            EXPECT_GT(same, 0.0) << "quad " << f << " (object " << q.Object << ") corner " << ring[(k + 1) % 4]
                                 << ": the ring c0 c1 c3 c2 crosses itself or folds";
        }
        checked++;
    }
    EXPECT_GT(checked, FX_MAP_CITY_BUILDINGS * 8);
}

// The whole floor of the installed sample is painted with page 0's ground
// cells, one 32 x 32 cell a tile as in the city: streets and pavements run
// on to the map's edges, and there is water beyond the city's pond.
TEST_F(MapFile, InstalledSampleFloorIsGroundEverywhere)
{
    FxMap m = fx_map_sample_installed();
    ASSERT_EQ(load_fixed(m), 1);
    s32 water = 0, pavement_outside = 0, not_ground = 0;
    for (s32 z = 0; z < MAP_TILE_HEIGHT; z++)
        for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
            const u16 t = map_element(x, z)->Texture & 0x3FFF;
            ASSERT_LT(t, next_floor_texture);
            const FloorTexture &f = game_textures[t];
            const u8 u0 = std::min({f.U0, f.U1, f.U2, f.U3}), u1 = std::max({f.U0, f.U1, f.U2, f.U3});
            const u8 v0 = std::min({f.V0, f.V1, f.V2, f.V3}), v1 = std::max({f.V0, f.V1, f.V2, f.V3});
            if (f.Page != 0 || u1 - u0 != FX_TEXTURE_SQUARE - 1 || v1 - v0 != FX_TEXTURE_SQUARE - 1 ||
                u0 % FX_TEXTURE_SQUARE != 0 || v0 % FX_TEXTURE_SQUARE != 0) {
                not_ground++;
                continue;
            }
            const s32 row = v0 / FX_TEXTURE_SQUARE, col = u0 / FX_TEXTURE_SQUARE;
            water += row == FX_FLOOR_LAST_ROW && col >= 4;
            const bool in_city = x >= FX_CITY_X1 && x < FX_CITY_X2 && z >= FX_CITY_Z1 && z < FX_CITY_Z2;
            pavement_outside += !in_city && (row == FX_FLOOR_PAVEMENT_ROW || row == FX_FLOOR_PAVEMENT_ROW + 1);
        }
    EXPECT_EQ(not_ground, 0);
    EXPECT_GT(water, 16 * 4);
    EXPECT_GT(pavement_outside, 4 * 128);
}

// A hidden cell draws no floor: the view's black shows through it. The
// installed sample hides cells only where a house stands over them, so that
// no black hole opens in the ground a player sees.
TEST_F(MapFile, InstalledSampleHidesOnlyCellsUnderAHouse)
{
    FxMap m = fx_map_sample_installed();
    ASSERT_EQ(load_fixed(m), 1);
    s32 hidden = 0, open = 0;
    for (s32 z = 0; z < MAP_TILE_HEIGHT; z++)
        for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
            if (!(map_element(x, z)->FloorFlags & 0x80))
                continue;
            hidden++;
            bool covered = false;
            for_each_used_thing([&](s16 i) {
                const Thing &t = things[i];
                const u16 obj = (u16)t.U.UObject.Object;
                if (t.Type != TT_BUILDING || obj == 0 || game_objects[obj].NumbFaces4 < 8)
                    return true;
                const Object &o = game_objects[obj];
                s32 x0 = 1 << 30, x1 = -(1 << 30), z0 = 1 << 30, z1 = -(1 << 30);
                for (u32 p = o.StartPoint; p <= o.EndPoint; p++) {
                    x0 = std::min<s32>(x0, o.MapX + game_object_points[p].X);
                    x1 = std::max<s32>(x1, o.MapX + game_object_points[p].X);
                    z0 = std::min<s32>(z0, o.MapZ + game_object_points[p].Z);
                    z1 = std::max<s32>(z1, o.MapZ + game_object_points[p].Z);
                }
                covered = covered || (x * 256 >= x0 && x * 256 + 256 <= x1 && z * 256 >= z0 && z * 256 + 256 <= z1);
                return !covered;
            });
            open += !covered;
            EXPECT_TRUE(covered) << "hidden cell (" << x << ", " << z << ") lies in the open";
        }
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(open, 0);
}

TEST_F(MapFile, InstalledSampleWorkingBuildingsAndItsTrain)
{
    FxMap m = fx_map_sample_installed();
    ASSERT_EQ(load_fixed(m), 1);
    size_t mark = log_text().size();
    EXPECT_EQ(things_used, FX_MAP_SAMPLE_BUILDINGS + FX_MAP_WORKING_BUILDINGS + FX_MAP_CITY_BUILDINGS);
    build_same_type_headers();
    // The level start joins the track end to the station: one free piece.
    ingame.TrainsCount = 0;
    func_74934();
    s16 track_end = 0, station = 0;
    s16 gun = 0, rotor = 0, dome = 0, gate = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        if (t.SubType == SubTT_BLD_TRAIN_TRACK && t.U.UObject.ChainLinkB == 0)
            track_end = i;
        station = (t.SubType == SubTT_BLD_TRAIN_STATION) ? i : station;
        gun = (t.SubType == SubTT_BLD_MGUN) ? i : gun;
        rotor = (t.SubType == SubTT_BLD_ROTOR) ? i : rotor;
        dome = (t.SubType == SubTT_BLD_DOME) ? i : dome;
        gate = (t.SubType == SubTT_BLD_GATE) ? i : gate;
        return true;
    });
    ASSERT_NE(track_end, 0);
    ASSERT_NE(station, 0);
    EXPECT_NE(things[track_end].U.UObject.StationFace1, 0);
    EXPECT_NE(things[track_end].U.UObject.StationFace2, 0);
    EXPECT_EQ(things[station].GotoThingIndex, track_end);
    create_train_for_each_track();
    EXPECT_EQ(ingame.TrainsCount, 1);
    // The gun and the rotor have their matrices; the level's gun record finds it.
    EXPECT_EQ(things[gun].Health, 6000);
    EXPECT_GT(things[gun].U.UObject.MatrixIndex, 0);
    EXPECT_EQ(local_mats[things[rotor].U.UObject.MatrixIndex].R[0][2], 1 << 14);
    LevelMisc rec{};
    rec.X = (s16)(FX_MAP_MGUN_CELL_X * 256 + 128);
    rec.Z = (s16)(FX_MAP_MGUN_CELL_Z * 256 + 128);
    rec.Group = 7;
    rec.Weapon = 3;
    rec.Type = LvMsc_MGUN;
    EXPECT_TRUE(level_misc_verify_mgun(&rec));
    EXPECT_TRUE(level_misc_update_mgun(&rec));
    EXPECT_EQ(things[gun].U.UObject.Group, 7);
    // A few hundred turns of the buildings with the dome and gate asked to open.
    things[dome].Flag |= BldF_DomeOpenReq;
    things[gate].Flag |= BldF_GateOpenReq;
    for (int turn = 0; turn < 300; turn++) {
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_BUILDING)
                process_building(&things[i]);
            return true;
        });
        gameturn++;
    }
    EXPECT_EQ(things[dome].State, BldSt_DOME_OPEN);
    EXPECT_EQ(things[gate].State, BldSt_GATE_REST);
    EXPECT_EQ(things[gate].Flag, (u32)BldF_DomeOpenReq);
    std::string since = log_text().substr(mark);
    EXPECT_EQ(since.find("Building"), std::string::npos) << since;
}

} // namespace

namespace {

TEST_F(MapFile, WorkingBuildingsWithBadReferencesLogAndSkip)
{
    FxMap m = fx_map_sample();
    fx_map_add_working_buildings(m);
    for (FxBuilding &b : m.Buildings) {
        if (b.Rec.SelfIndex < FX_MAP_WORKING_SELF0)
            continue;
        b.Rec.U.UObject.ColListCount = 900;       // past the list entries
        b.Rec.U.UObject.TrafficNodes[1] = 700;    // past the traffic nodes
    }
    // The gate's last leaf keeps only two points; the track's objects are gone.
    for (FxBuilding &b : m.Buildings)
        if (b.Rec.SubType == SubTT_BLD_GATE)
            m.Objects[b.Rec.U.UObject.Object + 4].EndPoint = (u16)(m.Objects[b.Rec.U.UObject.Object + 4].StartPoint + 1);
    ASSERT_EQ(load_fixed(m), 1);
    s16 dome = 0, gate = 0, track = 0;
    for_each_used_thing([&](s16 i) {
        dome = (things[i].SubType == SubTT_BLD_DOME) ? i : dome;
        gate = (things[i].SubType == SubTT_BLD_GATE) ? i : gate;
        track = (things[i].SubType == SubTT_BLD_TRAIN_TRACK) ? i : track;
        return true;
    });
    things[dome].State = BldSt_DOME_OPENING;
    things[gate].Flag = BldF_GateOpenReq;
    things[track].U.UObject.Object = (s16)(next_object + 5);
    for (int turn = 0; turn < 40; turn++)
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_BUILDING)
                process_building(&things[i]);
            return true;
        });
    // The loader mends stored links it cannot find; a link broken later is
    // caught where the collapse follows it.
    things[track].U.UObject.ChainLinkA = 990;
    things[track].State = BldSt_COLLAPSE;
    process_building(&things[track]);
    std::string log = log_text();
    for (const char *line : {"process_dome1: Building", "count 900 outside", "hold fewer than 10 points",
             "traffic node T1 700 outside", "chain link 990 names no building"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(things[track].Type, TT_UNKN55);
}

} // namespace
