/*
 * Checks that ingame's DisplayMode and Flags read zero with no set-up call beforehand.
 */
#include <gtest/gtest.h>
#include "game.h"
TEST(GameRecord, StartsZero) { EXPECT_EQ(ingame.DisplayMode, 0); EXPECT_EQ(ingame.Flags, 0u); }
