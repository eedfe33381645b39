// libFuzzer target for the network page and its lobby boxes. The input is a
// stream of steps: session announcements for the list (names of 8 bytes with
// no terminator of their own), steps of a fake clock, and lobby effects as
// the page applies them: player names, factions, teams, chat lines with
// their writers, paint ops with their players, canvas clears, and the page's
// state and selections. After each step the page draws a frame into a screen
// with guard bands on both sides; the canvas has its own guard bands. A
// touched guard byte aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "control.h"
#include "dirs.h"
#include "femain.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "fetext.h"
#include "fx_install.h"
#include "game.h"
#include "game_sprts.h"
#include "lqscreen.h"
#include "lvtrains.h"
#include "memory_table.h"
#include "menus.h"
#include "netplayer.h"
#include "network.h"
#include "purpldrwlst.h"

namespace {

constexpr int W = 640, H = 480;
constexpr size_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xA5;
constexpr int STEPS_MAX = 400;

std::vector<u8> screen(GUARD + (size_t)W * H + GUARD, GUARD_BYTE);
std::vector<u8> paint(GUARD + FE_PAINT_BUFFER_SIZE + GUARD + FE_PAINT_BUFFER_SIZE + GUARD, GUARD_BYTE);
std::vector<u8> small_font_area(1u << 20);
std::vector<u8> scratch(4u << 20);
char install_dir[] = "/tmp/kvfuzznetXXXXXX";
s64 fake_now = 100000;
NetContext fuzz_ctx;

s64 fake_clock() { return fake_now; }

bool setup()
{
    if (mkdtemp(install_dir) == nullptr || chdir(install_dir) != 0)
        return false;
    if (fx_write_sample_installation(".") <= 0)
        return false;
    game_dirs[DirPlace_Data].path = "data";
    std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", "language/eng");
    read_strings_file();
    if (!create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end))
        return false;
    lqDisplay.WScreen = screen.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = W;
    lqDisplay.GraphicsScreenHeight = H;
    LqScreenSetGraphicsWindow(0, 0, W, H);
    small_font = small_font_area.data();
    small_font_end = small_font + (64u << 10);
    small_font_data = small_font_end;
    small_font_data_end = small_font_area.data() + small_font_area.size();
    scratch_malloc_mem = scratch.data();
    scratch_malloc_size = (u32)scratch.size();
    if (!load_all_sprites_purple_mode())
        return false;
    init_screen_boxes();
    purple_paint_buffers[0] = paint.data() + GUARD;
    purple_paint_buffers[1] = paint.data() + GUARD + FE_PAINT_BUFFER_SIZE + GUARD;
    fuzz_ctx = net_default_context;
    fuzz_ctx.TimerClock = fake_clock;
    net_ctx = &fuzz_ctx;
    // The page as it is once started, with no service behind it.
    net_autostart_done = 1;
    nsvc.Service.Type = NetSvc_IPX;
    net_service_started = 0;
    return true;
}

void check_guards()
{
    for (size_t i = 0; i < GUARD; i++) {
        if (screen[i] != GUARD_BYTE || screen[GUARD + (size_t)W * H + i] != GUARD_BYTE)
            __builtin_trap();
        if (paint[i] != GUARD_BYTE || paint[GUARD + FE_PAINT_BUFFER_SIZE + i] != GUARD_BYTE ||
            paint[paint.size() - 1 - i] != GUARD_BYTE)
            __builtin_trap();
    }
}

void draw_frame()
{
    purple_draw_index = 0;
    text_buf_pos = W * H;
    gameturn++;
    show_netgame_unkn_case1();
    std::memcpy(lqDisplay.WScreen, back_buffer, (size_t)W * H);
    draw_purple_screen();
    check_guards();
}

struct Reader {
    const uint8_t *p;
    size_t left;
    uint8_t u8v()
    {
        if (left == 0)
            return 0;
        left--;
        return *p++;
    }
    int16_t s16v()
    {
        const uint8_t lo = u8v();
        return (int16_t)(lo | u8v() << 8);
    }
    void bytes(void *dst, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            ((uint8_t *)dst)[i] = u8v();
    }
};

} // namespace

// The sample installation is written once, before the first input, so that
// its cost is not counted against an input's time.
static bool ready;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ready = setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!ready)
        return 0;
    net_sessionlist_clear();
    net_player_chat_init();
    std::memset(net_player_names, 0, sizeof(net_player_names));
    std::memset(purple_paint_buffers[0], 0, FE_PAINT_BUFFER_SIZE);
    std::memset(purple_paint_buffers[1], 3, FE_PAINT_BUFFER_SIZE);
    login_control = LoginControl{};
    login_control.State = LOGIN_STATE_SINGLE;
    selected_net_session = 255;
    selected_net_user = 255;
    reset_net_screen_boxes_flags();
    skip_flashy_draw_net_screen_boxes();
    Reader in{data, size};
    for (int step = 0; step < STEPS_MAX && in.left > 0; step++) {
        switch (in.u8v() % 8) {
        case 0: {
            NetworkSession s{};
            s.GameId = NET_GAME_ID;
            in.bytes(s.Name, sizeof(s.Name));
            s.HostPlayerNo = in.u8v();
            const uint8_t players = in.u8v();
            for (int i = 0; i < 8 && i < (players & 15); i++) {
                s.Players[i].InUse = 1;
                in.bytes(s.Players[i].Name, 4);
            }
            net_sessionlist_take(&s, fake_now);
            break;
        }
        case 1:
            fake_now += (uint16_t)in.s16v();
            net_sessionlist_remove_old();
            break;
        case 2: {
            const uint8_t plyr = in.u8v() % 8;
            char name[NET_PLAYER_NAME_LEN + 1] = {};
            in.bytes(name, NET_PLAYER_NAME_LEN);
            net_player_name_set(plyr, name);
            break;
        }
        case 3: {
            const uint8_t plyr = in.u8v() % 8;
            group_factions[plyr] = (s8)in.u8v();
            net_player_teams[plyr] = in.u8v();
            break;
        }
        case 4: {
            char text[NET_CHAT_TEXT_LEN + 1] = {};
            const uint8_t writer = in.u8v();
            in.bytes(text, NET_CHAT_TEXT_LEN);
            net_player_chat_set_last(writer % 8, text);
            // The writer as the record carried it, whatever its value.
            net_player_chat_plyr[NET_CHAT_LINES - 1] = writer;
            std::memcpy(net_player_chat[NET_CHAT_LINES - 1], text, NET_CHAT_TEXT_LEN);
            break;
        }
        case 5: {
            const int16_t x = in.s16v(), y = in.s16v();
            const uint8_t colour = in.u8v(), op = in.u8v(), plyr = in.u8v();
            net_grpaint_draw_op(x, y, colour, op, plyr);
            break;
        }
        case 6:
            net_grpaint_clear_op();
            break;
        default: {
            const uint8_t b = in.u8v();
            login_control.State = (b & 1) ? LOGIN_STATE_NETWORK : LOGIN_STATE_SINGLE;
            selected_net_session = in.u8v();
            selected_net_user = in.u8v();
            login_control.TechLevel = in.u8v();
            login_control.StartCash = (u32)(in.u8v() << 20);
            break;
        }
        }
        draw_frame();
    }
    return 0;
}
