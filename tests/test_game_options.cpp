// The game options: bounds, toggles and steps by option number.
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "game_options.h"
#include "kv_log_env.h"
#include "memory_table.h"
#include "menus.h"
#include "sound.h"

namespace {

::testing::Environment *const options_env = add_temp_dir_log_env("gameopts");

// The three ways a table row can change an option after it has been stored: one step up, one step
// down, or a toggle.
enum Op { INC, DEC, TOGGLE };

TEST(GameOptions, EdgeCases)
{
    // One row per boundary or toggle. The two ranges of option 8 stay apart: stepping up goes from
    // 2 to 0, but from -1 to -3, and stepping down from -3 gives -1.
    const struct {
        const char *what;
        int option;
        // Cheats widen option 4: without them 5 steps to 0 and 3 to 5, with them 5 steps to 6 and
        // 7 wraps to 0.
        bool cheats;
        int from;
        Op op;
        int expect;
    } cases[] = {
        {"trenchcoat wraps up", 9, false, 5, INC, 0},
        {"brightness wraps down", 10, false, -63, DEC, 63},
        {"brightness steps", 10, false, -5, INC, -4},
        {"surface colour wraps up", 18, false, 255, INC, 0},
        {"panel wraps within the non-negative", 8, false, 2, INC, 0},
        {"panel wraps within the negative", 8, false, -3, DEC, -1},
        {"panel stays negative", 8, false, -1, INC, -3},
        {"panel stays non-negative", 8, false, 0, DEC, 2},
        {"perspective toggles to 0", 4, false, 5, INC, 0},
        {"perspective toggles to 5", 4, false, 0, DEC, 5},
        {"perspective other becomes 5", 4, false, 3, INC, 5},
        {"perspective steps with cheats", 4, true, 5, INC, 6},
        {"perspective wraps with cheats", 4, true, 7, INC, 0},
        {"projector from 2 toggles to 1", 1, false, 2, TOGGLE, 1},
        {"CD track wraps down", 14, false, 2, DEC, 5},
        {"music track wraps up", 15, false, 2, INC, 1},
        {"sample volume wraps up", 11, false, 322, INC, 0},
        {"lights flag flips", 5, false, 1, INC, 0},
        {"option 17 flips", 17, false, 0, DEC, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reset must come before the cheat flag and the starting value, since it would discard
        // both and let one row's state leak into the next.
        ingame = InGame{};
        ingame.UserFlags = c.cheats ? UsrF_Cheats : 0;
        game_option_set(c.option, c.from);
        // A starting value that does not read back makes the step's result meaningless, so a
        // failure here ends the whole test.
        ASSERT_EQ((s16)game_option_get(c.option), c.from);
        if (c.op == INC)
            game_option_inc(c.option);
        else if (c.op == DEC)
            game_option_dec(c.option);
        else
            game_option_toggle(c.option);
        // The cast makes a 16-bit pattern compare as signed: 0xFFFC reads as -4.
        EXPECT_EQ((s16)game_option_get(c.option), c.expect);
    }
}

TEST(GameOptions, NumbersOutsideTheTableLogAndChangeNothing)
{
    for (int option : {0, 20}) {
        SCOPED_TRACE(option);
        ingame = InGame{};
        // A non-zero pattern shows bits wrongly cleared as well as bits wrongly set.
        ingame.Flags = 0x12345678;
        // Marked inside the loop, so the searches below see only what this option's calls logged.
        const size_t at = log_mark();
        EXPECT_EQ(game_option_get(option), 0);
        game_option_set(option, 1);
        game_option_toggle(option);
        game_option_inc(option);
        game_option_dec(option);
        EXPECT_EQ(ingame.Flags, 0x12345678u);
        EXPECT_EQ(game_option_min(option), 0);
        EXPECT_EQ(game_option_max(option), 0);
        EXPECT_STREQ(game_option_desc(option), "");
        const std::string log = log_since(at);
        const std::string n = std::to_string(option);
        EXPECT_NE(log.find("game_option_get: Option " + n + " get not supported"), std::string::npos) << log;
        EXPECT_NE(log.find("game_option_set: Option " + n + " set not supported"), std::string::npos) << log;
        EXPECT_NE(log.find("game_option_toggle: Option " + n + " toggle not supported"), std::string::npos) << log;
    }
}

TEST(GameOptions, DefaultsAndShift)
{
    // Starting from a fresh state proves that the values below come from the default setters and
    // not from an earlier test.
    ingame = InGame{};
    set_default_gfx_settings();
    set_default_visual_prefernces();
    set_default_audio_tracks();
    apply_user_gfx_settings();
    EXPECT_EQ(game_option_get(GOpt_Perspective), 5);
    EXPECT_EQ((s16)game_option_get(GOpt_PanelPermutation), -2);
    EXPECT_EQ(game_option_get(GOpt_AdvancedLights), 1);
    EXPECT_EQ(game_option_get(GOpt_BillboardMovies), 1);
    EXPECT_EQ(game_option_get(GOpt_DeepRadar), 0);
    EXPECT_EQ(game_option_get(GOpt_DeepRadarSurfaceCol), 216);
    EXPECT_EQ(game_option_get(GOpt_CDTrack), 2);
    // A linear shift stops at the bound instead of wrapping, so adding 1000 ends at 322.
    game_option_linear_shift(GOpt_CDVolume, 1000);
    EXPECT_EQ(game_option_get(GOpt_CDVolume), 322);
    // Detail level stays within 0 and 1 here: a shift of 3 lands on 1, and -1 brings it back to 0.
    game_option_shift(GOpt_DetailLevel, 3);
    EXPECT_EQ(game_option_get(GOpt_DetailLevel), 1);
    game_option_shift(GOpt_DetailLevel, -1);
    EXPECT_EQ(game_option_get(GOpt_DetailLevel), 0);
}

} // namespace
