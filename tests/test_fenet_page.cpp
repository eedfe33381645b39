// The drawn network page and its lobby boxes on the sample installation:
// what the users box shows of each player's faction and team, the chat
// lines and their writers, the starting cash and tech level scales with
// their locks and the host-only controls, the team rows and the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "fe_sample_setup.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "game.h"
#include "guiboxes.h"
#include "ipx_hub.h"
#include "lqkeyboard.h"
#include "lvtrains.h"
#include "mission.h"
#include "mydraw.h"
#include "netplayer.h"
#include "network.h"

namespace {

::testing::Environment *const page_env = add_temp_dir_log_env("fenet_page");

constexpr int W = 640, H = 480;

SampleInfo *no_sample(s16, s16, u16, u16, u16, s8, u8) { return nullptr; }

class NetPage : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        gui_play_sample_fn = no_sample;
        init_screen_boxes();
    }
    static void TearDownTestSuite() { fe_sample_teardown(); }
    void SetUp() override
    {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        lqDisplay.DrawFlags = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        lqShift = 0;
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_NETWORK;
        login_control.TechLevel = 3;
        net_game_play_flags = 0;
        net_host_player_no = 0;
        selected_net_user = 255;
        for (int p = 0; p < 8; p++) {
            group_factions[p] = 0;
            net_player_teams[p] = 0;
        }
        net_players_all_set_no_action();
        net_player_chat_init();
        ingame.Credits = ingame.CashAtStart = ingame.Expenditure = 0;
        ipx_hub_reset(1, 1);
        net_ctx = ipx_hub_context(0);
        net_transport_calls = net_transport_calls_missing;
    }
    void TearDown() override
    {
        net_ctx = &net_default_context;
        login_control = LoginControl{};
        net_game_play_flags = 0;
    }
    // Frames of a box: the first draws the static part, the counted one
    // only what changes.
    static void two_frames(ScreenBox *box)
    {
        box->Flags = GBxFlg_SkipAnim;
        text_buf_pos = W * H;
        box->DrawFn(box);
        purple_draw_index = 0;
        text_buf_pos = W * H;
        box->DrawFn(box);
    }
    static int texts_of(const char *text)
    {
        int n = 0;
        for (u16 i = 0; i < purple_draw_index; i++)
            n += purple_draw_list[i].Type == PuDT_TEXT && purple_draw_list[i].U.Text.Text == text;
        return n;
    }
    static int sprites_of(const TqSprite *spr)
    {
        int n = 0;
        for (u16 i = 0; i < purple_draw_index; i++)
            n += purple_draw_list[i].Type == PuDT_SPRITE && purple_draw_list[i].U.Sprite.Sprite == spr;
        return n;
    }
    static int queued(u8 type)
    {
        int n = 0;
        for (u16 i = 0; i < purple_draw_index; i++)
            n += purple_draw_list[i].Type == type;
        return n;
    }
    // A left press at a screen point.
    static void press(s32 x, s32 y)
    {
        lqDisplay.MouseX = lqDisplay.MousePressX = x;
        lqDisplay.MouseY = lqDisplay.MousePressY = y;
        lqDisplay.LeftPressed = 1;
    }
    // A session of one, hosted by this machine under a name.
    static void host_session(const char *name)
    {
        ASSERT_EQ(ipx_hub_start(NET_GAME_ID), 1);
        NetworkSession s{};
        std::snprintf(s.Name, sizeof(s.Name), "%s", "PAGE");
        s.MaxPlayers = 8;
        char player[NET_PLAYER_NAME_LEN];
        std::snprintf(player, sizeof(player), "%s", name);
        ASSERT_EQ(LqNetworkSessionCreate(&s, player), 1);
    }
};
std::vector<u8> NetPage::scratch, NetPage::small_font_area;
u8 NetPage::wscreen[W * H];

} // namespace

// Faction and team come from the network: only factions 0..2 show a name and
// only teams 1..4 a mark, whatever else the records carry.
TEST_F(NetPage, UsersBoxShowsOnlyFactionsAndTeamsThatExist)
{
    struct Case {
        s8 faction;
        u8 team;
        bool named;
        bool marked;
    };
    const Case cases[] = {{0, 1, true, true}, {2, 4, true, true}, {1, 0, true, false}, {3, 5, false, false},
        {-1, 9, false, false}, {127, 255, false, false}};
    const TqSpriteSet *icons = fe_icons_sprites_set();
    ASSERT_NE(icons, nullptr);
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("ALEXANDRIA"));
        for (const Case &c : cases) {
            group_factions[0] = c.faction;
            net_player_teams[0] = c.team;
            two_frames(&net_users_box);
            EXPECT_EQ(texts_of(net_player_names[0]), 1) << "the name";
            EXPECT_EQ(queued(PuDT_TEXT), c.named ? 2 : 1) << (int)c.faction;
            if (c.named)
                EXPECT_EQ(texts_of(gui_string(394 + c.faction)), 1) << (int)c.faction;
            EXPECT_EQ(queued(PuDT_SPRITE), c.marked ? 1 : 0) << (int)c.team;
            if (c.marked)
                EXPECT_EQ(sprites_of(sprite_set_entry(icons, 109u + c.team)), 1) << (int)c.team;
        }
    }});
}

// A chat line names its writer; a writer number of 8 or more, or one whose
// name cannot be read, shows no line. Name and text are cut to 7 and 39.
TEST_F(NetPage, ChatLinesShowOnlyWritersWithNames)
{
    struct Case {
        u8 writer;
        const char *text;
        const char *shown;  // null: no line
    };
    const Case cases[] = {{0, "HELLO", "ALEXAND: HELLO"}, {8, "HELLO", nullptr}, {200, "HELLO", nullptr},
        {3, "HELLO", nullptr}, {0, "", nullptr},
        {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ALEXAND: ABCDEFGHIJKLMNOPQRSTUVWX"}};
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("ALEXANDRIA"));
        for (const Case &c : cases) {
            net_player_chat_init();
            // A full line of the record's width, no terminator of its own.
            std::memset(net_player_chat[4], 0, sizeof(net_player_chat[4]));
            std::memcpy(net_player_chat[4], c.text, std::min(std::strlen(c.text), (size_t)NET_CHAT_TEXT_LEN));
            net_player_chat_plyr[4] = c.writer;
            char line[48];
            EXPECT_EQ(net_chat_line_text(line, sizeof(line), 4), c.shown != nullptr) << (int)c.writer;
            if (c.shown != nullptr)
                EXPECT_STREQ(line, c.shown);
            two_frames(&net_comms_box);
            int lines = 0;
            for (u16 i = 0; i < purple_draw_index; i++)
                lines += purple_draw_list[i].Type == PuDT_TEXT && std::strstr(purple_draw_list[i].U.Text.Text, ": ");
            EXPECT_EQ(lines, c.shown != nullptr ? 1 : 0) << (int)c.writer;
        }
    }});
}

// Starting cash not in the table counts as level 8: either arrow gives the
// top amount; the ends of the table hold.
TEST_F(NetPage, StartingCashStepsFromTheTable)
{
    struct Case {
        u32 start;
        s8 delta;
        s32 expect;
    };
    const Case cases[] = {{12345, -1, 100000000}, {12345, 1, 100000000}, {20000, -1, 20000}, {50000, 1, 200000},
        {100000000, 1, 100000000}, {2000000, -1, 500000}};
    for (const Case &c : cases) {
        login_control.StartCash = c.start;
        ingame.Expenditure = 77;
        reinit_starting_credits(c.delta);
        EXPECT_EQ((s32)login_control.StartCash, c.expect) << c.start << " " << (int)c.delta;
        EXPECT_EQ(ingame.Credits, c.expect);
        EXPECT_EQ(ingame.CashAtStart, c.expect);
        EXPECT_EQ(ingame.Expenditure, 0);
    }
}

// The tech level's right arrow and the cash scale's first sprite, the lock
// buttons and the option rows act only for the host in the lobby, and not
// on a locked setting.
TEST_F(NetPage, HostOnlyControlsAndLocks)
{
    struct Case {
        u8 host;  // the host's player number; this machine is player 0
        u8 state;
        u8 locks;
        bool acts;
    };
    const Case cases[] = {{0, LOGIN_STATE_NETWORK, 0, true}, {1, LOGIN_STATE_NETWORK, 0, false},
        {0, LOGIN_STATE_SINGLE, 0, false}, {0, LOGIN_STATE_NETWORK, 0x03, false}};
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        ScreenBox *b = &net_benefits_box;
        for (const Case &c : cases) {
            login_control.State = c.state;
            net_host_player_no = c.host;
            net_game_play_flags = c.locks;
            login_control.TechLevel = 3;
            login_control.StartCash = 200000;
            two_frames(b);
            press(b->X + 246, b->Y + 10);
            b->DrawFn(b);
            EXPECT_EQ(login_control.TechLevel, c.acts ? 4 : 3) << (int)c.host << " " << (int)c.state;
            // The cash scale's first sprite, at its lower left corner.
            press(b->X + 12, b->Y + 47 + 11);
            b->DrawFn(b);
            EXPECT_EQ(login_control.StartCash, c.acts ? 20000u : 200000u) << (int)c.host << " " << (int)c.state;
            net_players_all_set_no_action();
            const bool host_in_lobby = c.host == 0 && c.state == LOGIN_STATE_NETWORK;
            const u8 locks = net_game_play_flags;
            EXPECT_EQ(do_net_SET(), host_in_lobby ? 1 : 0);
            EXPECT_EQ(do_net_SET2(), host_in_lobby ? 1 : 0);
            EXPECT_EQ(net_game_play_flags, host_in_lobby ? 0x03 : locks);
            EXPECT_EQ(net_player_action_is(0, NPAct_GAME_OPTIONS), host_in_lobby);
            // The first option row toggles 0x04 for the host only.
            net_game_play_flags = 0;
            net_players_all_set_no_action();
            ScreenBox *p = &net_protocol_box;
            p->Flags = GBxFlg_SkipAnim;
            p->DrawFn(p);
            press(p->X + 4 + 10, p->Y + 4 + 4);
            p->DrawFn(p);
            EXPECT_EQ(net_game_play_flags, host_in_lobby ? 0x04 : 0) << (int)c.host << " " << (int)c.state;
            EXPECT_EQ(net_player_action_is(0, NPAct_GAME_OPTIONS), host_in_lobby);
        }
    }});
}

// A team row sets that team and schedules the change; the own team clicked
// again sets none.
TEST_F(NetPage, OwnTeamClickedAgainSetsNone)
{
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        ScreenBox *b = &net_team_box;
        two_frames(b);
        lqFontPtr = small_med_font_set();
        const s32 row1_y = b->Y + 4 + 15 + my_char_height('A') + 5 + 2;
        const u8 expect[] = {2, 0, 2};
        for (u8 want : expect) {
            net_players_all_set_no_action();
            press(b->X + b->Width / 2, row1_y);
            b->DrawFn(b);
            EXPECT_EQ(login_control.Team, want);
            EXPECT_TRUE(net_player_action_is(0, NPAct_TEAM_CHANGE));
        }
    }});
}
TEST_F(NetPage, ZZPrintLayout)
{
    for (ScreenButton *b : {&net_INITIATE_button, &net_groups_LOGON_button, &unkn8_EJECT_button, &net_SET2_button, &net_SET_button, &net_protocol_select_button})
        printf("BTN %d %d %d %d\n", b->X, b->Y, b->Width, b->Height);
    for (ScreenBox *b : {&net_groups_box, &net_users_box, &net_faction_box, &net_team_box, &net_benefits_box, &net_protocol_box, &net_grpaint, &net_comms_box})
        printf("BOX %d %d %d %d\n", b->X, b->Y, b->Width, b->Height);
}
