// Start-up and shut-down of the whole program, run on generated installations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kv_log_env.h"
#include "kv_process.h"
#include "rnc_pack.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dirs.h"
#include "game.h"
#include "hud.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "menus.h"
#include "renderer.h"

namespace {

const char banner[] = "Nimbrel ver 0.3.8.4358 (standard release)";

struct GameRun {
    ProcessResult res;
    std::string log;
    long ms = 0;
};

std::string make_installation(const char *tag)
{
    std::string dir = make_temp_dir(tag);
    ProcessResult gen = run_program(built_program("mksample"), {dir}, dir, {}, 0, 60000);
    EXPECT_EQ(gen.exit_code, 0) << gen.out;
    return dir;
}

GameRun run_game(const std::string &dir, std::vector<std::string> args, int stop_after_ms)
{
    GameRun run;
    auto start = std::chrono::steady_clock::now();
    run.res = run_program(built_program("korvath"), args, dir,
        {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"},
        stop_after_ms, 30000);
    run.ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count();
    run.log = read_text_file(dir + "/error.log");
    return run;
}

// Every text appears in the log, each after the one before.
void expect_in_order(const std::string &log, std::initializer_list<const char *> texts)
{
    size_t pos = 0;
    for (const char *t : texts) {
        size_t at = log.find(t, pos);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << t << "\" in\n" << log;
        pos = at;
    }
}

TEST(Startup, SampleInstallationRunsUntilQuitWithExitCodeZero)
{
    std::string dir = make_installation("start");
    GameRun run = run_game(dir, {}, 2500);
    EXPECT_FALSE(run.res.timed_out);
    EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
    EXPECT_NE(run.res.out.find(banner), std::string::npos) << run.res.out;
    EXPECT_NE(run.log.find("Sync: Application: nimbrel ver 0.3.8.4358 (standard release)"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("startup has failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
}

TEST(Startup, MissingPaletteShowsFailureScreenFor80TurnsAndExitsOne)
{
    std::string dir = make_installation("nopal");
    std::remove((dir + "/qdata/pal.pal").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    // 80 paced turns of 62 ms.
    EXPECT_GE(run.ms, 4500);
    expect_in_order(run.log, {
        "Sync: Application: nimbrel ver",
        "LqDataLoadAll: qdata/pal.pal: cannot load file",
        "KRVN: game_setup: Initial loading of mission sprite files failed.",
        "KRVN: game_setup_stuff: Display palette not set, using dummies",
        "KRVN: game_setup: Setting up some misc stuff failed.",
        "KRVN: game_setup: Part of the game startup has failed. See the log lines above for a cause.",
    });
}

TEST(Startup, MissingTexturePagesAreAFailedStep)
{
    std::string dir = make_installation("notex");
    std::remove((dir + "/data/tex00.dat").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    expect_in_order(run.log, {
        "KRVN: game_setup: Allocating texture pages failed.",
        "KRVN: game_setup: Part of the game startup has failed.",
    });
    EXPECT_EQ(run.log.find("Initial loading of mission sprite files failed"), std::string::npos) << run.log;
}

TEST(Startup, EmptyDirectoryLogsEveryFailedStepInOrder)
{
    std::string dir = make_temp_dir("empty");
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    expect_in_order(run.log, {
        "Sync: Application: nimbrel ver",
        "KRVN: game_setup: Allocating texture pages failed.",
        "KRVN: game_setup: Initial loading of mission sprite files failed.",
        "KRVN: game_setup_stuff: Display palette not set, using dummies",
        "KRVN: game_setup: Setting up some misc stuff failed.",
        "KRVN: game_setup: National strings list creation failed.",
        "KRVN: game_setup: Part of the game startup has failed.",
    });
}

// The in-process tests below run in the log environment's fresh directory,
// with no file-name transform: "data/..." names lie below it.
void write_file(const std::string &name, const std::vector<u8> &bytes)
{
    std::filesystem::path p(name);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<u8> read_file(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StartupFiles, PackedInterfaceStringsAreLoadedUnpacked)
{
    // Many short strings pack well: the packed file is far shorter than the
    // text it holds.
    std::vector<u8> text;
    for (int i = 0; i < 600; i++) {
        std::string line = "STRING " + std::to_string(i % 10);
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(0);
    }
    std::vector<u8> packed = rnc_test::rnc_pack(text);
    ASSERT_LT(packed.size(), text.size() / 2);
    std::snprintf(game_dir_language, sizeof(game_dir_language), "lang_packed");
    write_file("lang_packed/guitext.dat", packed);

    read_strings_file();
    ASSERT_NE(gui_strings_data, nullptr);
    ASSERT_EQ(gui_strings_data_end - gui_strings_data, (ptrdiff_t)text.size());
    EXPECT_EQ(std::memcmp(gui_strings_data, text.data(), text.size()), 0);
    ASSERT_TRUE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    EXPECT_STREQ(gui_strings[0], "STRING 0");
    EXPECT_STREQ(gui_strings[599], "STRING 9");
    EXPECT_STREQ(gui_strings[600], "");
}

TEST(StartupFiles, ColourTablesFromFadeFileNeedExactly64Rows)
{
    const int rows = 64, row_len = 320;
    struct Case {
        int length;  // -1: no file
        bool written;
        const char *line;
    } cases[] = {
        {rows * row_len, true, nullptr},
        {rows * row_len - 1, false, "KRVN: create_tables_file_from_fade: Input file \"data/fade.dat\" has 20479 bytes"},
        {rows * row_len + 1, false, "KRVN: create_tables_file_from_fade: Input file \"data/fade.dat\" has 20481 bytes"},
        {-1, false, "KRVN: create_tables_file_from_fade: Cannot find input file for tables update"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove("data/fade.dat");
        std::filesystem::remove("data/tables.dat");
        std::memset(&pixmap, 0xA5, sizeof(pixmap));
        std::vector<u8> fade;
        if (c.length >= 0) {
            fade.resize((size_t)c.length);
            for (size_t i = 0; i < fade.size(); i++)
                fade[i] = (u8)((i % row_len) < 256 ? (i / row_len) * 3 + (i % row_len) : 0xEE);
            write_file("data/fade.dat", fade);
        }
        size_t mark = log_mark();
        create_tables_file_from_fade();
        std::string logged = log_since(mark);
        std::vector<u8> tables = read_file("data/tables.dat");
        if (!c.written) {
            EXPECT_TRUE(tables.empty()) << c.length;
            EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
            continue;
        }
        ASSERT_EQ(tables.size(), (size_t)LQ_PIXMAP_SIZE);
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(tables[256 * j + i], fade[row_len * j + i]) << "row " << j << " colour " << i;
        // The rest of the tables is kept as it was loaded.
        EXPECT_EQ(tables[LQ_FADE_TABLE_SIZE], 0xA5);
        EXPECT_EQ(tables[LQ_PIXMAP_SIZE - 1], 0xA5);
    }
}

TEST(StartupFiles, TexturePagesCountedAndLoaded)
{
    free_texturemaps();
    std::filesystem::remove_all("data");
    std::vector<u8> page(TEXTURE_PAGE_SIZE);
    for (size_t i = 0; i < page.size(); i++)
        page[i] = (u8)(i * 7 + 1);
    std::vector<u8> packed = rnc_test::rnc_pack(page);
    std::vector<u8> corrupt = packed;
    corrupt[packed.size() / 2] ^= 0xFF;
    corrupt[packed.size() / 2 + 1] ^= 0x5A;
    write_file("data/tex00.dat", page);
    write_file("data/tex01.dat", packed);
    write_file("data/tex02.dat", std::vector<u8>(TEXTURE_PAGE_SIZE + 1, 9));  // too long
    write_file("data/tex03.dat", corrupt);
    write_file("data/tex05.dat", page);  // after the gap: not counted
    ASSERT_EQ(existing_texturemaps(), 4);

    ASSERT_EQ(alloc_texturemaps(4), 1);
    size_t mark = log_mark();
    // Pages 0 and 1 load; the overlong and the broken one do not count.
    EXPECT_EQ(reload_texturemaps(), 2);
    EXPECT_EQ(std::memcmp(vec_tmap[0], page.data(), page.size()), 0);
    EXPECT_EQ(std::memcmp(vec_tmap[1], page.data(), page.size()), 0);
    EXPECT_EQ(vec_tmap[2][0], 0);
    EXPECT_NE(log_since(mark).find("KRVN: reload_texturemaps: Texture page \"data/tex02.dat\" has bad length 65537"),
        std::string::npos);
    free_texturemaps();
}

// A pointer set of two sprites; the second one's rows as given.
struct PointerSet {
    std::vector<u8> tab, data;
    explicit PointerSet(const std::vector<u8> &second_rows, u8 second_height)
    {
        data = {2, 7, 7, 0, 2, 7, 7, 0};  // sprite 0: 2 x 2
        u32 offs = (u32)data.size();
        data.insert(data.end(), second_rows.begin(), second_rows.end());
        tab = {0, 0, 0, 0, 2, 2, (u8)offs, (u8)(offs >> 8), 0, 0, 3, second_height};
    }
};

TEST(StartupFiles, PointerSpritesWhoseRowsRunPastTheDataAreLeftEmpty)
{
    static u8 wscreen[320 * 200];
    lqDisplay.WScreen = wscreen;
    u8 pal[768] = {};
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_NE(mode, 0);
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal), 1);
    struct Case {
        std::vector<u8> rows;
        u8 height;
        bool usable;
    } cases[] = {
        {{3, 1, 2, 3, 0, (u8)-1, 1, 4, 0}, 2, true},
        {{3, 1, 2, 3, 0, (u8)-1, 1, 4}, 2, false},    // the last row never ends
        {{3, 1, 2, 3, 0, 5, 1, 2}, 2, false},         // a run longer than the data left
        {{3, 1, 2, 3, 0}, 2, false},                  // a row missing
    };
    for (const Case &c : cases) {
        PointerSet set(c.rows, c.height);
        pointer_sprites = set.tab.data();
        pointer_sprites_end = set.tab.data() + set.tab.size();
        pointer_data = set.data.data();
        pointer_data_end = set.data.data() + set.data.size();
        setup_mouse_pointers();
        size_t mark = log_mark();
        ASSERT_EQ(mouse_setup(1), 1);
        bool none = log_since(mark).find("KRVN: mouse_setup: Pointer sprite not allocated, using none") !=
            std::string::npos;
        if (c.usable) {
            ASSERT_NE(lqDisplay.MouseSprite, nullptr);
            EXPECT_EQ(lqDisplay.MouseSprite->Data, set.data.data() + 8);
            EXPECT_EQ(lqDisplay.MouseSprite->Height, c.height);
            EXPECT_FALSE(none);
        } else {
            EXPECT_EQ(lqDisplay.MouseSprite, nullptr);
            EXPECT_TRUE(none);
        }
        LqMouseReset();
    }
    pointer_sprites = pointer_sprites_end = pointer_data = pointer_data_end = nullptr;
    reset_mouse_pointers();
    LqScreenReset();
    lqDisplay.WScreen = nullptr;
}

}  // namespace

::testing::Environment *const startup_env = add_temp_dir_log_env("startup");
