// Embedded animation slots: stepping forward and back, looping billboards,
// the model samples, the file names, the shared players, and animations that
// do not fit their slot's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "dirs.h"
#include "embanim.h"
#include "fx_bytes.h"
#include "fx_cyborg.h"
#include "fx_flic.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "menus.h"
#include "renderer.h"
#include "thing.h"

namespace {

// Plays generated animations through the embedded slots and checks them by the pixels on the
// texture pages, the frame numbers and the sounds asked for. The fixture writes the files, points
// the engine's globals at its own vectors and replaces the two sound calls with recorders before
// embanim_init runs. A test then names a slot's file, opens it with embanim_reinit and steps it; a
// step gives 0 for a frame shown and 1 at the end or on a closed slot. Slots reach their player
// through anim_slots, so two slots can share one player together with its file name and frame
// number.
struct SoundCall {
    s16 Sample;
    s16 FrameNumber;  // of the slot's player when the sound started
    u8 Policy;
    bool Dist;
};
// SetUp empties this list before each test.
std::vector<SoundCall> sound_calls;
// Tells record_heap whose frame number to read. SetUp leaves it alone, so a test that checks
// FrameNumber must set it before stepping.
u8 sound_slot;

// Checks the arguments that are the same for all the heap sounds here and notes the rest. The
// frame number is read during the call, which is how a test can tell that a sound starts before
// its frame is counted.
SampleInfo *record_heap(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    EXPECT_EQ(source, 0);
    EXPECT_EQ(vol, 127);
    EXPECT_EQ(pan, 64);
    EXPECT_EQ(pitch, 100);
    EXPECT_EQ(loop, 0);
    sound_calls.push_back({sample, embanim_current_frame_number(sound_slot), type, false});
    return nullptr;
}

// Stands in for the sound placed at a thing. It reads no frame number and stores 0, so FrameNumber
// has no meaning where Dist is true.
SampleInfo *record_dist(Thing *p_thing, s16 sample, u16 vol, u16, u16, s8, u8 type)
{
    EXPECT_NE(p_thing, nullptr);
    EXPECT_EQ(vol, 127);
    sound_calls.push_back({sample, 0, type, true});
    return nullptr;
}

// Texture pages, an engine block holding the scratch buffer, and the sample
// animations in the current directory.
class EmbanimTest : public ::testing::Test {
protected:
    std::vector<u8> page4 = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> page5 = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> block = std::vector<u8>(1 << 18);
    // The billboard's sound is given a Thing, so the global pool has to be backed by real memory.
    std::vector<Thing> thing_pool = std::vector<Thing>(THINGS_LIMIT);

    void SetUp() override
    {
        // The sample's animations, written once into the working directory
        // (again when another test has cleared it).
        static std::vector<FxFlicFile> files;
        // The list is static and built once per run, while the check of the files below is
        // repeated for each test.
        if (files.empty()) {
            files = fx_flic_sample_files();
            for (const FxFlicFile &f : fx_cyborg_sample_files())
                files.push_back(f);
        }
        for (const FxFlicFile &f : files) {
            std::error_code ec;
            // file_size is evaluated first and sets ec when the file is missing, so a missing file
            // and one of another length are both written again. The contents are not compared.
            if (std::filesystem::file_size(f.Path, ec) != f.Bytes.size() || ec) {
                ASSERT_EQ(fx_write_file(".", f.Path, f.Bytes), 1);
            }
        }
        vec_tmap[4] = page4.data();
        vec_tmap[5] = page5.data();
        engine_mem_alloc_ptr = block.data();
        engine_mem_alloc_size = (u32)block.size();
        // The scratch buffer starts at the same address as the engine block, so what is written
        // through one is seen through the other.
        scratch_buf1 = block.data();
        scratch_buf1_size = (u32)block.size();
        things = thing_pool.data();
        embanim_sound = {record_heap, record_dist};
        sound_calls.clear();
        ASM_setup_host_sub6();
        embanim_init();
    }
    void TearDown() override
    {
        ASM_setup_host_sub6();
        vec_tmap[4] = vec_tmap[5] = nullptr;
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
        scratch_buf1 = nullptr;
        scratch_buf1_size = 0;
        things = nullptr;
        // Covers a test that stops at an assert after choosing a building, before its own reset of
        // this value.
        ingame.BillboardBuilding = 0;
    }
    // The picture of a sample animation's frame n (counted from 0).
    static FxPicture sample_frame(int w, int h, int n, int seed)
    {
        // The sample files carry a black frame at n = 4, 12, 20 and so on. The frames compared
        // through this helper, 9, 18 and 19, all hold a real picture, so a cleared page cannot
        // pass for them.
        if (n % 8 == 4) {
            FxPicture black;
            black.W = w;
            black.H = h;
            black.Pixels.assign((size_t)w * h, 0);
            return black;
        }
        return fx_flic_test_picture(w, h, n, seed);
    }
    // Compares one unbroken run of bytes, so the picture's rows must lie packed at its own width:
    // 128 x 96 fills the first 12288 bytes of the page. The offset picks another start, such as
    // the lower half.
    static bool page_shows(const std::vector<u8> &page, const FxPicture &pic, size_t offset = 0)
    {
        return std::memcmp(page.data() + offset, pic.Pixels.data(), pic.Pixels.size()) == 0;
    }
};

} // namespace

TEST_F(EmbanimTest, TenFramesGiveZeroTenTimesThenOne)
{
    embanim_set_netscan_file(AniSl_NETSCAN, 0);
    ASSERT_NE(embanim_reinit(AniSl_NETSCAN), nullptr);
    TqAnimation *p_anim = &animations[anim_slots[AniSl_NETSCAN]];
    EXPECT_STREQ(p_anim->Filename, "data/equip/net00.fli");
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(embanim_do_next_frame(AniSl_NETSCAN), 0) << "frame " << i + 1;
    // Frame numbers count the frames shown while sample_frame counts from 0, so number 10 goes
    // with picture 9.
    EXPECT_EQ(embanim_current_frame_number(AniSl_NETSCAN), 10);
    EXPECT_TRUE(page_shows(page5, sample_frame(128, 96, 9, 6)));
    EXPECT_EQ(embanim_do_next_frame(AniSl_NETSCAN), 1);
    EXPECT_FALSE(anim_is_opened(p_anim));
    // A closed slot shows nothing and is not reopened.
    EXPECT_EQ(embanim_do_next_frame(AniSl_NETSCAN), 1);
    EXPECT_TRUE(sound_calls.empty());
}

TEST_F(EmbanimTest, BillboardLoopsWithARandomChoice)
{
    ingame.Flags |= GamF_BillboardMovies;
    // Kept to show that choosing a billboard leaves the main random generator untouched.
    const u32 main_seed = lqSeed;
    TqAnimation *p_anim = embanim_reinit(AniSl_BILLBOARD);
    ASSERT_NE(p_anim, nullptr);
    // The name is built from the number just drawn, so the check holds whichever film was chosen.
    EXPECT_EQ(p_anim->Filename, "qdata/demo-1" + std::to_string(billboard_anim_no) + ".fli");
    EXPECT_EQ(p_anim->Flags & LQ_ANIM_SLOT_RESTART, LQ_ANIM_SLOT_RESTART);
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(embanim_do_next_frame(AniSl_BILLBOARD), 0);
    EXPECT_TRUE(page_shows(page4, sample_frame(64, 64, 9, billboard_anim_no)));
    // The step past the last frame still reports 1, but with the restart flag the same call opens
    // a film again at frame 0. The choice may have changed, so the name is compared with the new
    // number.
    EXPECT_EQ(embanim_do_next_frame(AniSl_BILLBOARD), 1);
    EXPECT_TRUE(anim_is_opened(p_anim));
    EXPECT_EQ(p_anim->FrameNumber, 0);
    EXPECT_EQ(p_anim->Filename, "qdata/demo-1" + std::to_string(billboard_anim_no) + ".fli");
    EXPECT_EQ(embanim_do_next_frame(AniSl_BILLBOARD), 0);
    EXPECT_EQ(lqSeed, main_seed);
    EXPECT_NE(ingame.Flags & GamF_BillboardMovies, 0u);
}

TEST_F(EmbanimTest, BillboardChoiceAndSoundDrawFromTheSecondGenerator)
{
    // Indexed by the low three bits of the draw, so film 0 has three chances in eight, films 2 and
    // 3 two each and film 1 one.
    const u8 billboard_of_r[8] = {1, 2, 2, 0, 0, 0, 3, 3};
    const u32 main_seed = lqSeed;
    bool seen[8] = {};
    for (u32 seed = 1; seed < 200; seed++) {
        // The seed is set twice: the first draw predicts r, then the function under test draws the
        // same value from the same state.
        lqSeed_ps = seed * 7919u;
        u16 r = LqRandomPosShort() & 7;
        lqSeed_ps = seed * 7919u;
        embanim_billboard_select_rand();
        ASSERT_EQ(billboard_anim_no, billboard_of_r[r]) << "r " << r;
        seen[r] = true;
    }
    // Without this the loop could pass while some table entries were never tried.
    for (bool s : seen)
        EXPECT_TRUE(s);

    in_network_game = 0;
    ingame.BillboardBuilding = 5;
    billboard_anim_no = 3;
    lqSeed_ps = 1234;
    // The draw picks one of two samples, 222 or 223.
    u16 variant = LqRandomPosShort() & 1;
    lqSeed_ps = 1234;
    embanim_billboard_broadcast_sound();
    ASSERT_EQ(sound_calls.size(), 1u);
    EXPECT_TRUE(sound_calls[0].Dist);
    EXPECT_EQ(sound_calls[0].Sample, 222 + variant);
    EXPECT_EQ(sound_calls[0].Policy, 1);
    // A network game and a missing building each keep the sound from starting, so the count stays
    // at one.
    in_network_game = 1;
    embanim_billboard_broadcast_sound();
    in_network_game = 0;
    ingame.BillboardBuilding = 0;
    embanim_billboard_broadcast_sound();
    EXPECT_EQ(sound_calls.size(), 1u);
    EXPECT_EQ(lqSeed, main_seed);
}

TEST_F(EmbanimTest, PreviousFrameGoesToTheLastThenClears)
{
    embanim_set_weapon_model_file(AniSl_EQVIEW, 1);
    ASSERT_NE(embanim_reinit(AniSl_EQVIEW), nullptr);
    // Stepping back from a freshly opened player, at number 0, wraps to the last of its 20 frames.
    EXPECT_EQ(embanim_do_prev_frame(AniSl_EQVIEW), 0);
    EXPECT_EQ(embanim_current_frame_number(AniSl_EQVIEW), 20);
    EXPECT_TRUE(page_shows(page5, sample_frame(128, 128, 19, 5)));
    EXPECT_EQ(embanim_do_prev_frame(AniSl_EQVIEW), 0);
    EXPECT_EQ(embanim_current_frame_number(AniSl_EQVIEW), 19);
    EXPECT_TRUE(page_shows(page5, sample_frame(128, 128, 18, 5)));

    // From frame 1 a step back does not wrap: it returns 1, clears the 128 x 128 picture and
    // closes the player.
    ASSERT_NE(embanim_reinit(AniSl_EQVIEW), nullptr);
    EXPECT_EQ(embanim_do_next_frame(AniSl_EQVIEW), 0);
    EXPECT_EQ(embanim_do_prev_frame(AniSl_EQVIEW), 1);
    EXPECT_EQ(std::vector<u8>(page5.begin(), page5.begin() + 128 * 128), std::vector<u8>(128 * 128, 0));
    EXPECT_FALSE(anim_is_opened(&animations[anim_slots[AniSl_EQVIEW]]));
}

TEST_F(EmbanimTest, ModelSamplesPlayAtTheFirstAndMiddleFrame)
{
    embanim_set_weapon_model_file(AniSl_EQVIEW, 1);
    ASSERT_NE(embanim_reinit(AniSl_EQVIEW), nullptr);
    sound_slot = AniSl_EQVIEW;
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(embanim_do_next_frame(AniSl_EQVIEW), 0);
    // Exactly two sounds in 20 steps, so neither sample repeats on the frames between.
    ASSERT_EQ(sound_calls.size(), 2u);
    // Before frame 1 and before frame 11 of 20.
    EXPECT_EQ(sound_calls[0].Sample, SMP_EMBANIM_MODEL_START);
    EXPECT_EQ(sound_calls[0].FrameNumber, 0);
    EXPECT_EQ(sound_calls[1].Sample, SMP_EMBANIM_MODEL_HALF);
    EXPECT_EQ(sound_calls[1].FrameNumber, 10);
    EXPECT_EQ(sound_calls[1].Policy, 3);
}

TEST_F(EmbanimTest, BodyPartNames)
{
    // memcpy with a length is needed because the second byte is 0, where a string copy would stop.
    std::memcpy(flic_mods, "\x01\x00\x03\x02", 4);
    std::memcpy(old_flic_mods, "\x02\x00\x01\x03", 4);
    struct Case {
        u8 part, kind;
        const char *name;
    };
    // Kind 2 reads flic_mods and ends in "i", kind 1 reads old_flic_mods and ends in "o". The
    // digit after "m" is entry 0 of the array, and arms and legs add their own entry: part 3 of
    // kind 2 gives 1 and then 2, so "m1l2i". Parts 0 and 1 add no second digit.
    const Case cases[] = {
        {3, 2, "qdata/equip/m1l2i.fli"}, {2, 2, "qdata/equip/m1a3i.fli"}, {0, 2, "qdata/equip/m1bi.fli"},
        {1, 2, "qdata/equip/m1bbi.fli"}, {0, 1, "qdata/equip/m2bo.fli"},  {1, 1, "qdata/equip/m2bbo.fli"},
        {2, 1, "qdata/equip/m2a1o.fli"}, {3, 1, "qdata/equip/m2l3o.fli"}, {7, 0, "qdata/equip/m1a3.fli"},
    };
    for (const Case &c : cases) {
        embanim_set_cyborg_part_file(AniSl_CYBORG_INOUT, c.part, c.kind);
        EXPECT_STREQ(animations[anim_slots[AniSl_CYBORG_INOUT]].Filename, c.name);
    }
    embanim_set_cyborg_part_file(AniSl_CYBORG_INOUT, 0, 5);  // another kind leaves the name
    EXPECT_STREQ(animations[anim_slots[AniSl_CYBORG_INOUT]].Filename, "qdata/equip/m1a3.fli");
    embanim_set_cybmod_model_file(AniSl_EQVIEW, 4);
    EXPECT_STREQ(animations[anim_slots[AniSl_EQVIEW]].Filename, "data/equip/mod-04.fli");
}

TEST(EmbanimDeathTest, BadSlotAndPartStopTheProgram)
{
    // The log's first line of the run empties the file: let the parent write
    // it, so that the children's lines do not make it start over later.
    LqWarnLog("Embanim death tests\n");
    EXPECT_DEATH(embanim_do_next_frame(11), "anislot < AniSl_SLOTS_COUNT");
    // Part 4 lies past the four parts that kind 2 names, although kind 0 accepts a part of 7 in
    // the test above.
    EXPECT_DEATH(embanim_set_cyborg_part_file(AniSl_CYBORG_INOUT, 4, 2), "unreachable");
}

TEST_F(EmbanimTest, SlotsSharingAPlayerCloseEachOther)
{
    embanim_set_netscan_file(AniSl_NETSCAN, 0);
    ASSERT_NE(embanim_reinit(AniSl_NETSCAN), nullptr);
    embanim_set_weapon_model_file(AniSl_EQVIEW, 1);
    ASSERT_NE(embanim_reinit(AniSl_EQVIEW), nullptr);
    EXPECT_EQ(embanim_do_next_frame(AniSl_EQVIEW), 0);
    EXPECT_EQ(embanim_do_next_frame(AniSl_NETSCAN), 0);
    // Both films have shown one frame, so stepping one player leaves the other's position alone.
    EXPECT_EQ(embanim_current_frame_number(AniSl_NETSCAN), 1);
    EXPECT_EQ(embanim_current_frame_number(AniSl_EQVIEW), 1);

    std::memcpy(flic_mods, "\x01\x00\x01\x01", 4);
    embanim_set_cyborg_part_file(AniSl_CYBORG_INOUT, 0, 2);
    TqAnimation *p_anim = embanim_reinit(AniSl_CYBORG_INOUT);
    ASSERT_NE(p_anim, nullptr);
    // The body part and the scan share one player. Opening the part takes it over, and the scan's
    // frame number then reads the new film's 0.
    EXPECT_EQ(p_anim, &animations[anim_slots[AniSl_NETSCAN]]);
    EXPECT_EQ(p_anim->Slot, AniSl_CYBORG_INOUT);
    EXPECT_EQ(embanim_current_frame_number(AniSl_NETSCAN), 0);
    EXPECT_EQ(embanim_do_next_frame(AniSl_CYBORG_INOUT), 0);
    // The lower half of page 5 receives the body part.
    EXPECT_TRUE(page_shows(page5, fx_cyborg_part_scan(BLOKEY_CHEST, 1, 0, FX_CYBORG_PART_FRAMES), TEXTURE_PAGE_SIZE / 2));
    // The weapon view has a player of its own and stays open, though it draws on the same page.
    EXPECT_TRUE(anim_is_opened(&animations[anim_slots[AniSl_EQVIEW]]));
}

TEST_F(EmbanimTest, MissingBillboardSwitchesBillboardsOff)
{
    const char *qdata = game_dirs[DirPlace_QData].path;
    game_dirs[DirPlace_QData].path = "no-qdata";
    ingame.Flags |= GamF_BillboardMovies;
    size_t mark = log_mark();
    EXPECT_EQ(embanim_reinit(AniSl_BILLBOARD), nullptr);
    // The path is put back before the checks, so that their outcome cannot leave later tests
    // without billboards.
    game_dirs[DirPlace_QData].path = qdata;
    EXPECT_EQ(ingame.Flags & GamF_BillboardMovies, 0u);
    EXPECT_NE(log_since(mark).find("no-qdata/demo-1"), std::string::npos) << log_since(mark);
    EXPECT_EQ(embanim_do_next_frame(AniSl_BILLBOARD), 1);
}

// An animation larger than its slot's buffer is refused at opening.
TEST_F(EmbanimTest, AnimationsThatDoNotFitTheirSlotAreRefused)
{
    struct Case {
        u8 slot;
        int w, h;
        bool fits;
        const char *log;
    };
    // The sizes sit close to the limits. 256 x 128 is exactly 32768 bytes and fits slot 3, while
    // 256 x 200 needs 51200. At (30,10) a width of 256 would end at column 286, past a page 256
    // wide, while 200 x 200 ends at 230 and 210.
    const Case cases[] = {
        {AniSl_EQVIEW, 300, 300, false, "wider than a texture page"},
        {AniSl_EQVIEW, 256, 256, true, nullptr},
        {AniSl_CYBORG_INOUT, 256, 200, false, "does not fit the 32768 bytes of slot 3"},
        {AniSl_CYBORG_INOUT, 256, 128, true, nullptr},
        {AniSl_CYBORG_BRTH, 200, 200, false, "does not fit"},
        {AniSl_MCOMP_A, 256, 256, false, "at (30,10) does not fit"},
        {AniSl_MCOMP_A, 200, 200, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << (int)c.slot << " " << c.w << "x" << c.h);
        // A single black frame is enough, because the refusal depends on the size and not on the
        // pictures.
        FxFlicFrame black;
        black.Kind = FX_FLIC_KIND_BLACK;
        black.Picture.W = c.w;
        black.Picture.H = c.h;
        black.Picture.Pixels.assign((size_t)c.w * c.h, 0);
        // The "mcomp" slots name their own file.
        const char *path = c.slot == AniSl_MCOMP_A ? "data/mcomp.fli" : "data/size.fli";
        ASSERT_EQ(fx_write_file(".", path, fx_flic_animation(c.w, c.h, {black}, 0)), 1);
        TqAnimation *p_anim = &animations[anim_slots[c.slot]];
        anim_flic_set_fname(p_anim, "%s", path);
        size_t mark = log_mark();
        TqAnimation *opened = embanim_reinit(c.slot);
        EXPECT_EQ(opened != nullptr, c.fits);
        // The player itself must agree with the returned pointer, so a refused film may not stay
        // open.
        EXPECT_EQ(anim_is_opened(p_anim), c.fits);
        if (c.log != nullptr) {
            EXPECT_NE(log_since(mark).find(c.log), std::string::npos) << log_since(mark);
        }
        if (c.fits) {
            EXPECT_EQ(embanim_do_next_frame(c.slot), 0);
        }
    }
}

::testing::Environment *const embanim_env = add_temp_dir_log_env("embanim");
