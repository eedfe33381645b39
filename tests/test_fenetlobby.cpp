// The lobby's paint canvas: points and lines of every player clipped to the
// canvas in a guard-banded buffer, colours and players out of range refused,
// unknown ops only moving the point, strokes of two players kept apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "femain.h"
#include "fenetlobby.h"
#include "kv_log_env.h"

namespace {

constexpr u32 GUARD = 256;
constexpr u8 GUARD_BYTE = 0xCD;
constexpr u8 BLANK_BYTE = 7;

class LobbyCanvas : public ::testing::Test {
protected:
    std::vector<u8> mem;
    u8 *canvas = nullptr;
    u8 *blank = nullptr;
    u8 *saved[2] = {};

    void SetUp() override
    {
        mem.assign(GUARD + FE_PAINT_BUFFER_SIZE + GUARD + FE_PAINT_BUFFER_SIZE + GUARD, GUARD_BYTE);
        canvas = mem.data() + GUARD;
        blank = canvas + FE_PAINT_BUFFER_SIZE + GUARD;
        std::memset(canvas, 0, FE_PAINT_BUFFER_SIZE);
        std::memset(blank, BLANK_BYTE, FE_PAINT_BUFFER_SIZE);
        saved[0] = purple_paint_buffers[0];
        saved[1] = purple_paint_buffers[1];
        purple_paint_buffers[0] = canvas;
        purple_paint_buffers[1] = blank;
        std::memset(grpaint_last_pt_x, 0, sizeof(grpaint_last_pt_x));
        std::memset(grpaint_last_pt_y, 0, sizeof(grpaint_last_pt_y));
    }
    void TearDown() override
    {
        purple_paint_buffers[0] = saved[0];
        purple_paint_buffers[1] = saved[1];
    }
    u8 px(int x, int y) const { return canvas[y * NET_CANVAS_WIDTH + x]; }
    int painted() const
    {
        int n = 0;
        for (u32 i = 0; i < FE_PAINT_BUFFER_SIZE; i++)
            n += canvas[i] != 0;
        return n;
    }
    bool guards_intact() const
    {
        for (u32 i = 0; i < GUARD; i++) {
            if (mem[i] != GUARD_BYTE || canvas[FE_PAINT_BUFFER_SIZE + i] != GUARD_BYTE)
                return false;
        }
        return true;
    }
};

} // namespace

// Each case starts from the player's point (sx, sy) on a clean canvas.
TEST_F(LobbyCanvas, OpsAreClippedAndBadValuesRefused)
{
    struct Case {
        const char *what;
        s16 sx, sy;
        s16 x, y;
        u8 colour, op, plyr;
        int painted;          // pixels set afterwards
        bool moves;           // the player's point becomes (x, y)
        const char *log;      // expected in the log, or null
    };
    const Case cases[] = {
        {"point inside", 0, 0, 10, 20, 1, 0, 0, 1, true, nullptr},
        {"point far outside", 0, 0, 300, -5, 1, 0, 0, 0, true, nullptr},
        {"point one past the last pixel", 0, 0, 255, 95, 1, 0, 1, 0, true, nullptr},
        {"point below the canvas", 0, 0, 10, 96, 1, 0, 1, 0, true, nullptr},
        {"line leaving the canvas", 250, 90, 300, 120, 2, 1, 2, 5, true, nullptr},
        {"line from outside", 300, -5, 0, 95, 2, 1, 3, -1, true, nullptr},
        {"move", 5, 5, 40, 40, 3, 2, 3, 0, true, nullptr},
        {"colour 4", 5, 5, 10, 10, 4, 0, 0, 0, false, "colour 4 out of range"},
        {"player 8", 5, 5, 10, 10, 0, 1, 8, 0, false, "Player 8 out of range"},
        {"op 7", 5, 5, 10, 10, 0, 7, 4, 0, true, "unexpected op=7"},
    };
    for (const Case &c : cases) {
        std::memset(canvas, 0, FE_PAINT_BUFFER_SIZE);
        const u8 p = c.plyr < 8 ? c.plyr : 0;
        grpaint_last_pt_x[p] = c.sx;
        grpaint_last_pt_y[p] = c.sy;
        const size_t mark = log_mark();
        net_grpaint_draw_op(c.x, c.y, c.colour, c.op, c.plyr);
        if (c.painted >= 0)
            EXPECT_EQ(painted(), c.painted) << c.what;
        else
            EXPECT_GT(painted(), 100) << c.what;
        EXPECT_TRUE(guards_intact()) << c.what;
        if (c.plyr < 8) {
            EXPECT_EQ(grpaint_last_pt_x[p], c.moves ? c.x : c.sx) << c.what;
            EXPECT_EQ(grpaint_last_pt_y[p], c.moves ? c.y : c.sy) << c.what;
        }
        if (c.log != nullptr) {
            EXPECT_NE(log_since(mark).find(c.log), std::string::npos) << c.what;
        }
    }
    // The colours are the palette's.
    std::memset(canvas, 0, FE_PAINT_BUFFER_SIZE);
    for (u8 i = 0; i < NET_CANVAS_COLOURS; i++)
        net_grpaint_draw_op(i, 0, i, 0, 0);
    EXPECT_EQ(px(0, 0), 50);
    EXPECT_EQ(px(1, 0), 174);
    EXPECT_EQ(px(2, 0), 87);
    EXPECT_EQ(px(3, 0), 244);
    // The last pixel of the canvas is reachable.
    net_grpaint_draw_op(254, 95, 1, 0, 0);
    EXPECT_EQ(px(254, 95), 174);
    EXPECT_TRUE(guards_intact());
}

// A's line starts at A's last point even when B moved in between.
TEST_F(LobbyCanvas, StrokesOfTwoPlayersInterleaved)
{
    net_grpaint_draw_op(10, 10, 0, 2, 0);    // A moves
    net_grpaint_draw_op(100, 50, 1, 2, 1);   // B moves
    net_grpaint_draw_op(20, 10, 0, 1, 0);    // A draws
    net_grpaint_draw_op(100, 60, 1, 1, 1);   // B draws
    for (int x = 10; x <= 20; x++)
        EXPECT_EQ(px(x, 10), 50) << x;
    for (int y = 50; y <= 60; y++)
        EXPECT_EQ(px(100, y), 174) << y;
    EXPECT_EQ(painted(), 11 + 11);
}

TEST_F(LobbyCanvas, ClearCopiesTheBlankPicture)
{
    net_grpaint_draw_op(10, 10, 0, 0, 0);
    net_grpaint_clear_op();
    EXPECT_EQ(px(10, 10), BLANK_BYTE);
    EXPECT_EQ(px(254, 95), BLANK_BYTE);
    EXPECT_TRUE(guards_intact());
}

::testing::Environment *const lobby_canvas_env = add_temp_dir_log_env("fenetlobby");
