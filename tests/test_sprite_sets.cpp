// Interface sprite sets over a temporary file tree: detail fallback, the
// file names of the HUD styles, size problems, the placement of the front
// end's sets in one buffer, the pointers and the multicolour sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fx_bytes.h"
#include "fx_sprite.h"
#include "game.h"
#include "game_sprts.h"
#include "kv_log_env.h"
#include "lqfile.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "mouse.h"

namespace {

namespace fs = std::filesystem;

constexpr u8 GUARD = 0xEE;

// count sprites of w x h pixels, every pixel of colour `mark`: the mark
// tells which file a set came from.
FxSpriteSet make_set(int count, int w, int h, u8 mark)
{
    std::vector<FxImage> images;
    for (int i = 0; i < count; i++) {
        FxImage img = fx_image_new(w, h);
        fx_image_fill_rect(img, 0, 0, w, h, mark);
        images.push_back(img);
    }
    return fx_sprite_set_build(images);
}

void write_set(const std::string &stem, const FxSpriteSet &set)
{
    ASSERT_EQ(fx_sprite_set_write(fs::current_path(), stem, set), 1) << stem;
}

void clear_dir(const char *dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A fixed area: entry room and data room, with guard bytes behind each.
struct Area {
    std::vector<u8> tab, dat;
    size_t tab_size, dat_size;
    Area(size_t entries, size_t dat_bytes) : tab(entries * 6 + 64, GUARD), dat(dat_bytes + 64, GUARD),
        tab_size(entries * 6), dat_size(dat_bytes) {}
    u8 *tab_begin() { return tab.data(); }
    u8 *tab_end() { return tab.data() + tab_size; }
    u8 *dat_begin() { return dat.data(); }
    u8 *dat_end() { return dat.data() + dat_size; }
    bool guards_intact() const
    {
        for (size_t i = tab_size; i < tab.size(); i++)
            if (tab[i] != GUARD)
                return false;
        for (size_t i = dat_size; i < dat.size(); i++)
            if (dat[i] != GUARD)
                return false;
        return true;
    }
};

void use_pop_area(Area &a)
{
    pop1_sprites = a.tab_begin();
    pop1_sprites_end = a.tab_end();
    pop1_data = a.dat_begin();
    pop1_data_end = a.dat_end();
}

void use_pointer_area(Area &a)
{
    pointer_sprites = a.tab_begin();
    pointer_sprites_end = a.tab_end();
    pointer_data = a.dat_begin();
    pointer_data_end = a.dat_end();
}

void set_screen(s32 w, s32 h)
{
    lqDisplay.GraphicsScreenWidth = w;
    lqDisplay.GraphicsScreenHeight = h;
}

// Colour of the first pixel of sprite n of a set up set.
int first_pixel(const TqSpriteSet *set, u32 n)
{
    const TqSprite *spr = sprite_set_entry(set, n);
    if (spr == nullptr || spr->Data == nullptr || spr->Width == 0)
        return -1;
    return spr->Data[1];
}

TEST(SpriteSets, ScreenDetail)
{
    struct Case {
        s32 w, h;
        s16 detail;
    } cases[] = {
        {640, 480, 1}, {1280, 720, 3}, {320, 180, 0}, {319, 200, 0}, {100, 100, 0},
        {1600, 1200, 4}, {1024, 768, 2}, {640, 359, 0}, {2880, 1620, 8}, {5000, 5000, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_panel_max_detail_for_screen_res(c.w, c.h), c.detail) << c.w << "x" << c.h;
}

// The HUD set: stem and style from the panel style, the highest detail the
// screen allows that has files.
TEST(SpriteSets, HudSetStemStyleAndDetailFallback)
{
    struct Case {
        s8 permutation;
        s32 w, h;
        std::vector<std::string> files; // stems under data/
        int mark;                        // which file loaded
        u16 scale;
    } cases[] = {
        {-2, 1280, 720, {"pop1-0", "pop1-1", "pop1-3", "pop1-4", "pop0-3", "panel1-3"}, 3, 4},
        {-2, 1280, 720, {"pop1-0"}, 0, 1},            // only detail 0: on any screen
        {-2, 640, 480, {"pop1-0", "pop1-1", "pop1-2"}, 1, 2},
        {-1, 640, 480, {"pop0-0", "pop1-1"}, 0, 1},
        {-3, 1024, 768, {"pop2-1", "pop2-2"}, 2, 3},
        {0, 1280, 720, {"panel0-2", "pop0-3", "pop1-3"}, 2, 3},
        {2, 640, 480, {"panel2-1"}, 1, 2},
    };
    for (const Case &c : cases) {
        clear_dir("data");
        for (const std::string &stem : c.files) {
            const int detail = stem.back() - '0';
            write_set("data/" + stem, make_set(SPRSET_MIN_POP, 2, 2, (u8)(100 + detail)));
        }
        Area area(SPRSET_MIN_POP, 10000);
        use_pop_area(area);
        ingame.PanelPermutation = c.permutation;
        set_screen(c.w, c.h);
        EXPECT_EQ(load_pop_sprites_for_current_mode(), 1) << (int)c.permutation;
        EXPECT_EQ(pop1_sprites_scale, c.scale) << (int)c.permutation;
        EXPECT_EQ(first_pixel(pop1_sprites_set(), 149), 100 + c.mark) << (int)c.permutation;
        EXPECT_TRUE(area.guards_intact());
        reset_pop_sprites();
    }
    pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
    ingame.PanelPermutation = 0;
}

// Size problems of one attempt: what is stored never passes the areas.
TEST(SpriteSets, SizeProblemsStoreOnlyWhatFits)
{
    struct Case {
        const char *name;
        int entries;     // in the file
        int area_entries;
        size_t dat_room; // 0: as large as the file
        s32 result;
        const char *logged; // expected fragment, or null for no overflow line
    } cases[] = {
        {"exact", 12, 12, 0, 1, nullptr},
        {"short tab", 5, 12, 0, 0, nullptr},
        {"long tab", 20, 12, 0, 0, "Load caused overflow by 48 bytes, file \"data/test0-0.tab\""},
        {"long dat", 12, 12, 40, 0, "Load caused overflow by"},
    };
    for (const Case &c : cases) {
        clear_dir("data");
        FxSpriteSet set = make_set(c.entries, 3, 2, 77);
        write_set("data/test0-0", set);
        const size_t room = c.dat_room ? c.dat_room : set.Dat.size();
        Area area((size_t)c.area_entries, room);
        std::memset(area.tab.data(), 0xAA, area.tab_size);
        u8 *limit = area.dat_end();
        size_t mark = log_mark();
        EXPECT_EQ(load_sprites_with_detail("data", "test", area.tab_begin(), area.tab_end(), area.dat_begin(), &limit,
            0, 0), c.result) << c.name;
        std::string log = log_since(mark);
        if (c.logged != nullptr)
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        else
            EXPECT_EQ(log.find("overflow"), std::string::npos) << c.name << ": " << log;
        EXPECT_TRUE(area.guards_intact()) << c.name;
        // The table holds the file's records, zeros behind a short one.
        const size_t kept = std::min(set.Tab.size(), area.tab_size);
        EXPECT_EQ(std::memcmp(area.tab.data(), set.Tab.data(), kept), 0) << c.name;
        for (size_t i = kept; i < area.tab_size; i++)
            ASSERT_EQ(area.tab[i], 0) << c.name << " byte " << i;
        // The limit moves to the data's end only when all of it fitted.
        if (set.Dat.size() <= room)
            EXPECT_EQ(limit, area.dat_begin() + set.Dat.size()) << c.name;
        else
            EXPECT_EQ(limit, area.dat_end()) << c.name;
    }
}

TEST(SpriteSets, MissingTabZeroesTheEntriesAndFailsEveryDetail)
{
    clear_dir("data");
    Area area(10, 100);
    std::memset(area.tab.data(), 0xAA, area.tab_size);
    u8 *limit = area.dat_end();
    u16 scale = 9;
    size_t mark = log_mark();
    EXPECT_EQ(load_any_sprites_up_to("data", "none", 10, area.tab_begin(), area.tab_end(), area.dat_begin(), &limit,
        &scale, 3, 2), -1);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(limit, area.dat_end());
    for (size_t i = 0; i < area.tab_size; i++)
        ASSERT_EQ(area.tab[i], 0);
    EXPECT_EQ(count_of(log_since(mark), "Some 'none3' sprites not loaded, tried detail 2..0"), 1u);
}

// A detail whose ".dat" is missing fails without taking room from the
// lower details.
TEST(SpriteSets, FailedAttemptLeavesTheLimitForTheNext)
{
    clear_dir("data");
    FxSpriteSet big = make_set(10, 4, 4, 20);
    FxSpriteSet small = make_set(10, 2, 2, 10);
    write_set("data/part0-0", small);
    ASSERT_EQ(fx_write_file(fs::current_path(), "data/part0-1.tab", big.Tab), 1);
    Area area(10, small.Dat.size());
    u8 *limit = area.dat_end();
    u16 scale = 0;
    EXPECT_EQ(load_any_sprites_up_to("data", "part", 10, area.tab_begin(), area.tab_end(), area.dat_begin(), &limit,
        &scale, 0, 1), 1);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(limit, area.dat_end());
    EXPECT_EQ(std::memcmp(area.dat.data(), small.Dat.data(), small.Dat.size()), 0);
}

TEST(SpriteSets, NoPointerFilesLogOnceAndShowNoPointer)
{
    clear_dir("data");
    static u8 wscreen[640 * 480];
    lqDisplay.WScreen = wscreen;
    set_screen(640, 480);
    Area area(16, 2000);
    use_pointer_area(area);
    std::memset(area.tab.data(), 0xAA, area.tab_size);
    size_t mark = log_mark();
    EXPECT_EQ(load_mouse_pointers_sprites_for_current_mode(), -1);
    ASSERT_EQ(mouse_setup(1), 1);
    std::string log = log_since(mark);
    EXPECT_EQ(count_of(log, "KRVN: "), 1u) << log;
    EXPECT_NE(log.find("Some 'pointr0' sprites not loaded, tried detail 1..0"), std::string::npos) << log;
    EXPECT_EQ(pointer_sprites_scale, 1);
    for (size_t i = 0; i < area.tab_size; i++)
        ASSERT_EQ(area.tab[i], 0);
    const TqSprite *shown = lqDisplay.MouseSprite;
    EXPECT_TRUE(shown == nullptr || shown->Width == 0 || shown->Height == 0);
    LqMouseReset();
    reset_mouse_pointers();
    pointer_sprites = pointer_sprites_end = pointer_data = pointer_data_end = nullptr;
    lqDisplay.WScreen = nullptr;
}

// Pointers: detail from the screen, pointer 1 blank, and do_change_mouse
// only within the hot-spot rows and the loaded entries.
TEST(SpriteSets, MissionPointers)
{
    clear_dir("data");
    static u8 wscreen[640 * 480];
    lqDisplay.WScreen = wscreen;
    u8 pal[768] = {};
    const u16 mode = LqRegisterVideoModeString("640 x 480 w 8");
    ASSERT_NE(mode, 0);
    ASSERT_EQ(LqScreenSetup(mode, 640, 480, pal), 1);
    for (int d = 0; d <= 3; d++)
        write_set("data/pointr0-" + std::to_string(d), make_set(12, 16, 16, (u8)(40 + d)));
    Area area(16, 5000);
    use_pointer_area(area);
    // 640 x 480: min(2, 2) - 1 = detail 1.
    EXPECT_EQ(load_mouse_pointers_sprites_for_current_mode(), 0); // 12 of 16 entries: short table
    EXPECT_EQ(pointer_sprites_scale, 2);
    EXPECT_EQ(first_pixel(pointer_sprites_set(), 0), 41);
    const TqSprite *blank = sprite_set_entry(pointer_sprites_set(), 1);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->Width, 0);
    EXPECT_EQ(blank->Height, 0);
    ASSERT_EQ(mouse_setup(1), 1);
    struct Case {
        s32 n;
        int result;
        s32 hx, hy;
    } cases[] = {
        {2, 1, -7, -7}, {7, 1, -9, -1}, {0, 1, 0, 0}, {11, 1, 0, 0},
        {-1, 0, 0, 0}, {16, 0, 0, 0}, {200, 0, 0, 0},
        {12, 0, 0, 0}, // a row of the table, but an empty entry of the short set
    };
    for (const Case &c : cases) {
        LqMouseChangeSpriteOffset(5, 5);
        size_t mark = log_mark();
        EXPECT_EQ(do_change_mouse(c.n), c.result) << c.n;
        s32 x = 0, y = 0;
        LqMouseGetSpriteOffset(&x, &y);
        if (c.result) {
            EXPECT_EQ(lqDisplay.MouseSprite, sprite_set_entry(pointer_sprites_set(), (u32)c.n)) << c.n;
            EXPECT_EQ(x, c.hx) << c.n;
            EXPECT_EQ(y, c.hy) << c.n;
        } else {
            EXPECT_EQ(lqDisplay.MouseSprite, nullptr) << c.n;
            EXPECT_NE(log_since(mark).find("KRVN: do_change_mouse: "), std::string::npos) << c.n;
        }
    }
    LqMouseReset();
    reset_mouse_pointers();
    pointer_sprites = pointer_sprites_end = pointer_data = pointer_data_end = nullptr;
    LqScreenReset();
    lqDisplay.WScreen = nullptr;
}

// The front end's sets lie packed one after another in one buffer, each
// bounded by the buffer's end.
TEST(SpriteSets, BufferPlacedSetsArePacked)
{
    clear_dir("data");
    FxSpriteSet icons = make_set(SPRSET_MIN_FE_ICONS, 4, 4, 1);
    FxSpriteSet font = make_set(SPRSET_MIN_FONT, 3, 5, 2);
    FxSpriteSet mouse = make_set(SPRSET_MIN_FE_MOUSE, 6, 6, 3);
    write_set("data/icons0-1", icons);
    write_set("data/fontc1-2", font);
    write_set("data/mouse0-0", mouse);
    std::vector<u8> buf(200000, GUARD);
    u8 *end = buf.data() + buf.size() - 64;
    u8 *p = buf.data();
    EXPECT_EQ(load_sprites_fe_icons(&p, end, "data", 0, 1), 1);
    EXPECT_EQ(fe_icons_sprites, buf.data());
    EXPECT_EQ(fe_icons_sprites_data, buf.data() + SPRSET_MIN_FE_ICONS * 6);
    EXPECT_EQ(p, fe_icons_sprites_data + icons.Dat.size());
    // A set that fails leaves the running pointer where it was...
    u8 *before = p;
    EXPECT_EQ(load_sprites_wepicons(&p, end, "data", 0, 3), -1);
    EXPECT_EQ(p, before);
    // ...but for the menu pointers, which keep their entry area.
    EXPECT_EQ(load_sprites_fe_mouse_pointers(&p, end, "data", 1, 1), -1);
    EXPECT_EQ(p, before + SPRSET_MIN_FE_MOUSE * 6);
    before = p;
    EXPECT_EQ(load_sprites_big_font(&p, end, "data", 1, 2), 1);
    EXPECT_EQ(big_font, before);
    EXPECT_EQ(p, big_font_data + font.Dat.size());
    before = p;
    EXPECT_EQ(load_sprites_fe_mouse_pointers(&p, end, "data", 0, 1), 1);
    EXPECT_EQ(fe_mouseptr_sprites, before);
    setup_sprites_fe_icons();
    setup_sprites_big_font();
    setup_sprites_fe_mouse_pointers();
    EXPECT_EQ(first_pixel(fe_icons_sprites_set(), 169), 1);
    EXPECT_EQ(first_pixel(big_font_set(), 223), 2);
    EXPECT_EQ(first_pixel(fe_mouseptr_sprites_set(), 14), 3);
    reset_sprites_fe_icons();
    reset_sprites_big_font();
    reset_sprites_fe_mouse_pointers();

    // Little room left: the set's allowance ends at the buffer's end.
    u8 *tight_end = p + SPRSET_MIN_FONT * 6 + 100;
    size_t mark = log_mark();
    EXPECT_EQ(load_sprites_med_font(&p, tight_end, "data", 1, 2), 0);
    EXPECT_NE(log_since(mark).find("Load caused overflow by"), std::string::npos);
    EXPECT_EQ(p, tight_end);
    for (u8 *q = tight_end; q < tight_end + 64; q++)
        ASSERT_EQ(*q, GUARD);
    setup_sprites_med_font();
    ASSERT_NE(med_font_set(), nullptr);
    // Glyphs whose rows were cut off are empty, the others usable.
    EXPECT_EQ(first_pixel(med_font_set(), 0), 2);
    EXPECT_EQ(first_pixel(med_font_set(), 223), -1);
    reset_sprites_med_font();
    // No room even for the entries.
    mark = log_mark();
    EXPECT_EQ(load_sprites_small2_font(&p, tight_end, "data", 1, 2), -1);
    EXPECT_NE(log_since(mark).find("No room in the buffer"), std::string::npos);
}

// Corrupt records are emptied by the set-up, the rest stay usable.
TEST(SpriteSets, CorruptEntriesAreEmptied)
{
    clear_dir("data");
    FxSpriteSet set = make_set(SPRSET_MIN_WEPICONS, 4, 3, 9);
    auto put_u32 = [&](int entry, u32 v) { std::memcpy(set.Tab.data() + entry * 6, &v, 4); };
    put_u32(3, (u32)set.Dat.size() + 10);      // data past the file
    put_u32(5, (u32)set.Dat.size() - 2);       // rows that run past its end
    set.Tab[7 * 6 + 5] = 200;                   // more rows than there are
    write_set("data/wepicon0-0", set);
    std::vector<u8> buf(100000);
    u8 *p = buf.data();
    ASSERT_EQ(load_sprites_wepicons(&p, buf.data() + buf.size(), "data", 0, 0), 1);
    size_t mark = log_mark();
    setup_sprites_wepicons();
    EXPECT_EQ(count_of(log_since(mark), "sprite left empty"), 3u);
    for (u32 n : {3u, 5u, 7u})
        EXPECT_EQ(first_pixel(wepicons_sprites_set(), n), -1) << n;
    for (u32 n : {0u, 4u, 6u, 33u})
        EXPECT_EQ(first_pixel(wepicons_sprites_set(), n), 9) << n;
    reset_sprites_wepicons();
}

// The multicolour sprites: both files compared with their areas; the data
// may use the start-up load's slack only where it really exists.
TEST(SpriteSets, MulticolourSprites)
{
    // The start-up load has read no sprite file yet (its row tells the
    // size of the file it read, and so where its slack is).
    const int row = LqDataFindNameIndex(missionspr_load_files, "data/mspr-0.dat");
    ASSERT_GE(row, 0);
    missionspr_load_files[row].SLength = 0;
    clear_dir("data");
    FxSpriteSet set = make_set(20, 5, 5, 33);
    ingame.TrenchcoatPreference = 3;
    write_set("data/mspr-3", set);

    // A plain area exactly as large as the files.
    Area area(20, set.Dat.size());
    m_sprites = area.tab_begin();
    m_sprites_end = area.tab_end();
    m_sprites_data = area.dat_begin();
    m_sprites_data_end = area.dat_end();
    EXPECT_EQ(load_multicolor_sprites("data"), 1);
    EXPECT_EQ(m_sprites_end, area.tab_end());
    setup_multicolor_sprites();
    EXPECT_EQ(first_pixel(m_sprites_set(), 19), 33);
    reset_multicolor_sprites();

    // Larger files: the table is cut at the area, the data is refused
    // (there is no slack behind a plain area).
    FxSpriteSet bigger = make_set(24, 5, 5, 34);
    write_set("data/mspr-3", bigger);
    size_t mark = log_mark();
    EXPECT_EQ(load_multicolor_sprites("data"), -1);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("file \"data/mspr-3.tab\""), std::string::npos) << log;
    EXPECT_NE(log.find("file \"data/mspr-3.dat\""), std::string::npos) << log;
    EXPECT_EQ(m_sprites_end, area.tab_end());
    EXPECT_TRUE(area.guards_intact());
    setup_multicolor_sprites();
    EXPECT_EQ(first_pixel(m_sprites_set(), 0), -1);
    reset_multicolor_sprites();

    // No table: 128 zero records are taken (no more than the area holds).
    fs::remove("data/mspr-3.tab");
    EXPECT_EQ(load_multicolor_sprites("data"), -1);
    EXPECT_EQ(m_sprites_end, area.tab_end());
    for (size_t i = 0; i < area.tab_size; i++)
        ASSERT_EQ(area.tab[i], 0);
    EXPECT_TRUE(area.guards_intact());

    // An area from the start-up load: up to 512 bytes more fit.
    write_set("data/mspr-0", set);
    ingame.TrenchcoatPreference = 0;
    ASSERT_EQ(LqDataLoad(&missionspr_load_files[row]), LQ_DATALOAD_OK);
    m_sprites_end = area.tab_end();
    struct Case {
        size_t extra;
        int result;
    } cases[] = {{300, 1}, {512, 1}, {513, -1}};
    for (const Case &c : cases) {
        FxBytes dat = set.Dat;
        dat.resize(dat.size() + c.extra, 0);
        ASSERT_EQ(fx_write_file(fs::current_path(), "data/mspr-0.dat", dat), 1);
        EXPECT_EQ(load_multicolor_sprites("data"), c.result) << c.extra;
    }
    LqDataFree(&missionspr_load_files[row]);
    missionspr_load_files[row].SLength = 0;
    m_sprites = m_sprites_end = m_sprites_data = m_sprites_data_end = nullptr;
}

} // namespace

::testing::Environment *const sprite_sets_env = add_temp_dir_log_env("sprite_sets");
