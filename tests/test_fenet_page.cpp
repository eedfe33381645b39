// The drawn network page and its lobby boxes on the sample installation:
// what the users box shows of each player's faction and team, the chat
// lines and their writers, the starting cash and tech level scales with
// their locks and the host-only controls, the team rows, and two machines
// whose lobbies agree after every exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cities.h"
#include "control.h"
#include "fe_sample_setup.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "game_sprts.h"
#include "feworld.h"
#include "game.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "ipx_hub.h"
#include "lqkeyboard.h"
#include "lvtrains.h"
#include "mission.h"
#include "mydraw.h"
#include "netplayer.h"
#include "network.h"
#include "purpldrw.h"
#include "purpldrwlst.h"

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

// The socket offset's field left half typed: the page opened again (from
// another page, or another sub-screen) types into no field, and the field
// shows the offset in use, as at its first opening.
TEST_F(NetPage, AFieldLeftHalfTypedIsGivenUpWhenThePageOpensAgain)
{
    login_control.State = LOGIN_STATE_SINGLE;
    nsvc.Service.Type = NetSvc_IPX;
    nsvc.Service.IPXSocketOffset = 0x10;
    std::snprintf(net_proto_param_text, NET_PROTO_PARAM_TEXT_SIZE, "%s", "0010");
    ScreenBox *p = &net_protocol_box;
    auto frame = [&] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        p->DrawFn(p);
        lqDisplay.LeftPressed = 0;
    };
    const std::string first = net_proto_param_text;
    p->Flags = GBxFlg_SkipAnim;
    frame();
    // A click on the field, the last digit rubbed out and another typed, no
    // Enter.
    press(p->X + p->Width / 2, p->Y + 4 + 22 + 6);
    frame();
    ASSERT_EQ(net_field_edit_state, 1);
    reset_buffered_keys();
    lqKeyOn[KC_BACK] = 1;
    frame();
    add_key_to_buffer(KC_2);
    frame();
    ASSERT_NE(std::string(net_proto_param_text), first) << "typed";
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    reset_net_screen_boxes_flags();
    p->Flags |= GBxFlg_SkipAnim;
    frame();
    EXPECT_EQ(net_field_edit_state, 0);
    EXPECT_EQ(std::string(net_proto_param_text), first);
    add_key_to_buffer(KC_3);
    frame();
    EXPECT_EQ(std::string(net_proto_param_text), first) << "no field takes the keys";
    EXPECT_EQ(nsvc.Service.IPXSocketOffset, 0x10);
    reset_buffered_keys();
}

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
            if (c.named) {
                EXPECT_EQ(texts_of(gui_string(394 + c.faction)), 1) << (int)c.faction;
            }
            EXPECT_EQ(queued(PuDT_SPRITE), c.marked ? 1 : 0) << (int)c.team;
            if (c.marked) {
                EXPECT_EQ(sprites_of(sprite_set_entry(icons, 109u + c.team)), 1) << (int)c.team;
            }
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
            if (c.shown != nullptr) {
                EXPECT_STREQ(line, c.shown);
            }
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
// The typed chat stands in the middle of its field (X + 4, Y + 87, one line
// + 6 high): 2 pixels in from its left and 3 below its top, the cursor
// after it.
TEST_F(NetPage, ChatInputStandsInItsField)
{
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("ALEXANDRIA"));
        std::snprintf(net_unkn1_text, sizeof(net_unkn1_text), "%s", "HI");
        gameturn = 1;
        two_frames(&net_comms_box);
        const ScreenBox *b = &net_comms_box;
        bool input = false, cursor = false;
        lqFontPtr = small_med_font_set();
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || it.U.Text.Text == nullptr)
                continue;
            const s32 x = it.U.Text.WindowX + it.U.Text.X, y = it.U.Text.WindowY + it.U.Text.Y;
            if (it.U.Text.Text == net_unkn1_text) {
                input = true;
                EXPECT_EQ(x, b->X + 4 + 2);
                EXPECT_EQ(y, b->Y + 87 + 3);
            } else if (std::strcmp(it.U.Text.Text, "-") == 0) {
                cursor = true;
                EXPECT_EQ(x, b->X + 4 + 2 + my_string_width("HI"));
                EXPECT_EQ(y, b->Y + 87 + 3);
            }
        }
        EXPECT_TRUE(input);
        EXPECT_TRUE(cursor);
        net_unkn1_text[0] = '\0';
    }});
}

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

// Two machines over the in-process hub, each with its own lobby and canvas,
// click, type and paint on their pages; after every exchange both show the
// same settings, factions, teams, chat lines and canvas.
namespace {

struct Machine {
    NetworkPlayer records[8];
    InGame ingame_copy;
    LoginControl login;
    s8 factions[8];
    u8 teams[8];
    u8 host_no, players_num, flags, colour, chat_sent;
    char chat[NET_CHAT_LINES][NET_CHAT_TEXT_LEN + 1];
    u8 chat_plyr[NET_CHAT_LINES];
    char input[NET_CHAT_INPUT_MAX + 1];
    s16 last_x[8], last_y[8];
    std::vector<u8> canvas, blank;
};
Machine machines[2];

void machine_switch(int peer, bool in)
{
    Machine &m = machines[peer];
    if (in) {
        std::memcpy(network_players, m.records, sizeof(m.records));
        ingame = m.ingame_copy;
        login_control = m.login;
        std::memcpy(group_factions, m.factions, sizeof(m.factions));
        std::memcpy(net_player_teams, m.teams, sizeof(m.teams));
        net_host_player_no = m.host_no;
        net_players_num = m.players_num;
        net_game_play_flags = m.flags;
        net_paint_colour = m.colour;
        net_chat_sent = m.chat_sent;
        std::memcpy(net_player_chat, m.chat, sizeof(m.chat));
        std::memcpy(net_player_chat_plyr, m.chat_plyr, sizeof(m.chat_plyr));
        std::memcpy(net_unkn1_text, m.input, sizeof(m.input));
        std::memcpy(grpaint_last_pt_x, m.last_x, sizeof(m.last_x));
        std::memcpy(grpaint_last_pt_y, m.last_y, sizeof(m.last_y));
        purple_paint_buffers[0] = m.canvas.data();
        purple_paint_buffers[1] = m.blank.data();
        local_player_no = (u8)peer;
    } else {
        std::memcpy(m.records, network_players, sizeof(m.records));
        m.ingame_copy = ingame;
        m.login = login_control;
        std::memcpy(m.factions, group_factions, sizeof(m.factions));
        std::memcpy(m.teams, net_player_teams, sizeof(m.teams));
        m.host_no = net_host_player_no;
        m.players_num = net_players_num;
        m.flags = net_game_play_flags;
        m.colour = net_paint_colour;
        m.chat_sent = net_chat_sent;
        std::memcpy(m.chat, net_player_chat, sizeof(m.chat));
        std::memcpy(m.chat_plyr, net_player_chat_plyr, sizeof(m.chat_plyr));
        std::memcpy(m.input, net_unkn1_text, sizeof(m.input));
        std::memcpy(m.last_x, grpaint_last_pt_x, sizeof(m.last_x));
        std::memcpy(m.last_y, grpaint_last_pt_y, sizeof(m.last_y));
    }
}

// What both machines must agree on after an exchange.
std::string lobby_view()
{
    std::string v = "city " + std::to_string(login_control.City) + " tech " + std::to_string(login_control.TechLevel) + " cash " +
        std::to_string(login_control.StartCash) + " flags " + std::to_string(net_game_play_flags);
    for (int p = 0; p < 2; p++)
        v += " p" + std::to_string(p) + " f" + std::to_string(group_factions[p]) + " t" +
            std::to_string(net_player_teams[p]);
    char line[48];
    for (int l = 0; l < NET_CHAT_LINES; l++)
        if (net_chat_line_text(line, sizeof(line), l))
            v += std::string(" [") + line + "]";
    u32 sum = 0;
    int inked = 0;
    for (u32 i = 0; i < FE_PAINT_BUFFER_SIZE; i++) {
        sum = sum * 31 + purple_paint_buffers[0][i];
        inked += purple_paint_buffers[0][i] != 0;
    }
    return v + " canvas " + std::to_string(sum) + " inked " + std::to_string(inked);
}

constexpr int LOBBY_FRAMES = 24;

// One machine's frame: its scripted input, its lobby boxes, the exchange.
void lobby_frame(int peer, int frame)
{
    lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
    lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
    lqDisplay.MouseX = lqDisplay.MouseY = lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
    lqShift = 0;
    const ScreenBox &g = net_grpaint;
    auto hold_on_canvas = [&](s32 x, s32 y) {
        lqDisplay.MouseX = g.X + 4 + x;
        lqDisplay.MouseY = g.Y + 4 + y;
        lqDisplay.LeftHeld = 1;
    };
    auto press_at = [](s32 x, s32 y) {
        lqDisplay.MouseX = lqDisplay.MousePressX = x;
        lqDisplay.MouseY = lqDisplay.MousePressY = y;
        lqDisplay.LeftPressed = 1;
    };
    lqFontPtr = small_med_font_set();
    const s32 line_h = my_char_height('A');
    if (peer == 0) {
        if (frame == 2)
            press_at(net_benefits_box.X + 246, net_benefits_box.Y + 10);
        if (frame == 3)
            press_at(net_benefits_box.X + 12, net_benefits_box.Y + 58);
        if (frame == 4)
            press_at(net_faction_box.X + net_faction_box.Width / 2, net_faction_box.Y + 4 + 19 + line_h + 7 + 2);
        if (frame == 5)
            press_at(net_protocol_box.X + 14, net_protocol_box.Y + 8);
        if (frame == 7)
            press_at(g.X + 270, g.Y + 6 + 24 * 2 + 5);  // the third colour
        if (frame >= 8 && frame <= 12)
            hold_on_canvas(10 + frame * 20, 10 + frame * 5);
        if (frame == 16) {
            lqDisplay.MouseX = g.X + 30;
            lqDisplay.MouseY = g.Y + 30;
            lqDisplay.RightHeld = 1;
        }
        if (frame >= 18 && frame <= 20)
            hold_on_canvas(235 + frame, 76 + frame);  // to one past the canvas' corner
    } else {
        if (frame == 4)
            press_at(net_team_box.X + net_team_box.Width / 2, net_team_box.Y + 4 + 15 + 2 * (line_h + 5) + 2);
        if (frame == 6) {
            std::snprintf(net_unkn1_text, sizeof(net_unkn1_text), "%s", "HI THERE");
            KEventBufferedKeysUpdate(KActn_KEYDOWN, KC_RETURN);
        }
        if (frame >= 9 && frame <= 13)
            hold_on_canvas(200 - frame * 10, 80 - frame * 3);
    }
    // The host picks a city (as on the world map).
    if (peer == 0 && frame == 1)
        login_control.City = 0;
    purple_draw_index = 0;
    text_buf_pos = W * H;
    show_netgame_unkn_case1();
    net_unkn_func_33();
}

// Two machines' lobby pages on the hub: fresh records and canvases, boxes
// drawn whole, the cities read. Gives the paint buffers the test puts back.
void two_lobby_machines(u8 *kept[2], s32 start_cash)
{
    for (Machine &m : machines) {
        m = Machine{};
        m.login.State = LOGIN_STATE_NETWORK;
        m.login.TechLevel = 3;
        if (start_cash != 0)
            m.login.StartCash = start_cash;
        m.login.City = 19;
        m.canvas.assign(FE_PAINT_BUFFER_SIZE, 0);
        m.blank.assign(FE_PAINT_BUFFER_SIZE, 0);
        for (NetworkPlayer &r : m.records)
            r.Type = NPAct_NO_ACTION;
    }
    kept[0] = purple_paint_buffers[0];
    kept[1] = purple_paint_buffers[1];
    for (ScreenBox *b : {&net_groups_box, &net_users_box, &net_protocol_box, &net_faction_box, &net_team_box,
             &net_benefits_box, &net_comms_box, &net_grpaint})
        b->Flags = GBxFlg_SkipAnim;
    net_autostart_done = 1;
    nsvc.Service.Type = NetSvc_IPX;
    read_cities_conf_file();
}

} // namespace

TEST_F(NetPage, TwoMachinesShowTheSameLobbyAfterEveryExchange)
{
    u8 *kept[2];
    two_lobby_machines(kept, 200000);
    std::vector<std::string> views[2];
    ipx_hub_reset(2, 1);
    ipx_hub_on_switch(machine_switch);
    const size_t mark = log_mark();
    bool ok[2] = {false, false};
    ipx_hub_run({[&] {
        host_session("HOST");
        for (int i = 0; i < 4000 && LqNetworkSessionNumberPlayers() < 2; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
        ok[0] = LqNetworkSessionNumberPlayers() == 2;
        net_players_all_set_no_action();
        for (int frame = 0; ok[0] && frame < LOBBY_FRAMES; frame++) {
            lobby_frame(0, frame);
            views[0].push_back(lobby_view());
        }
    },
        [&] {
            ASSERT_EQ(ipx_hub_start(NET_GAME_ID), 1);
            NetworkSession list[4];
            for (int i = 0; i < 3000 && !ok[1]; i++) {
                net_ctx->Multitask();
                if (LqNetworkSessionList(list, 4) > 0) {
                    char name[] = "JOINER";
                    ok[1] = LqNetworkSessionJoin(&list[0], name) == 1;
                }
            }
            net_players_all_set_no_action();
            byte_1C6D4A = 1;
            for (int frame = 0; ok[1] && frame < LOBBY_FRAMES; frame++) {
                lobby_frame(1, frame);
                views[1].push_back(lobby_view());
            }
        }});
    ipx_hub_on_switch({});
    purple_paint_buffers[0] = kept[0];
    purple_paint_buffers[1] = kept[1];
    ASSERT_TRUE(ok[0] && ok[1]);
    ASSERT_EQ(views[0].size(), (size_t)LOBBY_FRAMES);
    ASSERT_EQ(views[1].size(), (size_t)LOBBY_FRAMES);
    for (int f = 0; f < LOBBY_FRAMES; f++)
        EXPECT_EQ(views[0][(size_t)f], views[1][(size_t)f]) << "frame " << f;
    // The script did what it says: the host's settings and faction, the
    // joiner's team and chat line, strokes of both, the clear.
    const std::string &last = views[0].back();
    EXPECT_NE(last.find("city 0 tech 4 cash 20000 flags 4 p0 f1 t0 p1 f0 t3"), std::string::npos) << last;
    EXPECT_NE(last.find("[JOINER: HI THERE]"), std::string::npos) << last;
    EXPECT_NE(views[0][15], views[0][7]) << "strokes drawn";
    EXPECT_NE(views[0][16].find("inked 0"), std::string::npos) << "cleared: " << views[0][16];
    EXPECT_EQ(last.find("inked 0"), std::string::npos) << "strokes after the clear";
    // The host's "no city yet" (19) before its choice is no city to either
    // side, not a bad value: no warning names the lobby's city.
    const std::string log = log_since(mark);
    EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
    for (size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_EQ(line.find("ity"), std::string::npos) << line;
    }
}

// The player the host chose on the users box leaves the lobby: on the host's
// page the choice goes with it, and with it EJECT, which would act on it.
TEST_F(NetPage, APlayerWhoLeavesTakesTheHostsChoiceWithIt)
{
    u8 *kept[2];
    two_lobby_machines(kept, 0);
    ipx_hub_reset(2, 1);
    ipx_hub_on_switch(machine_switch);
    auto frame = [] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_netgame_unkn_case1();
        net_unkn_func_33();
        lqDisplay.LeftPressed = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
    };
    bool ok[2] = {false, false};
    u8 chosen_before = 255, chosen_after = 255;
    ipx_hub_run({[&] {
        host_session("HOST");
        for (int i = 0; i < 4000 && LqNetworkSessionNumberPlayers() < 2; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
        ok[0] = LqNetworkSessionNumberPlayers() == 2;
        net_players_all_set_no_action();
        lqFontPtr = small_med_font_set();
        const s32 pitch = my_char_height('A') + 4;
        for (int f = 0; ok[0] && f < 12; f++) {
            if (f == 1)
                press(net_users_box.X + 4 + 50, net_users_box.Y + 19 + pitch + 2);  // the joiner's row
            frame();
            if (f == 2)
                chosen_before = selected_net_user;
        }
        chosen_after = selected_net_user;
    },
        [&] {
            ASSERT_EQ(ipx_hub_start(NET_GAME_ID), 1);
            NetworkSession list[4];
            for (int i = 0; i < 3000 && !ok[1]; i++) {
                net_ctx->Multitask();
                if (LqNetworkSessionList(list, 4) > 0) {
                    char name[] = "JOINER";
                    ok[1] = LqNetworkSessionJoin(&list[0], name) == 1;
                }
            }
            net_players_all_set_no_action();
            for (int f = 0; ok[1] && f < 4; f++)
                frame();
            // LOGON in the lobby: the way out.
            do_net_groups_LOGON();
        }});
    ipx_hub_on_switch({});
    purple_paint_buffers[0] = kept[0];
    purple_paint_buffers[1] = kept[1];
    ASSERT_TRUE(ok[0] && ok[1]);
    EXPECT_EQ(chosen_before, 1) << "the host chose the joiner";
    EXPECT_EQ(chosen_after, 255) << "the choice left with the joiner";
    selected_net_user = 255;
}

// The host's pointer resting on the paint canvas moves its pen every frame;
// the city it chose still reaches the joiner's page.
TEST_F(NetPage, TheHostsCityReachesTheOthersWhileItsPointerRestsOnTheCanvas)
{
    u8 *kept[2];
    two_lobby_machines(kept, 0);
    ipx_hub_reset(2, 1);
    ipx_hub_on_switch(machine_switch);
    auto frame = [](bool on_canvas) {
        lqDisplay.LeftPressed = 0;
        lqDisplay.MouseX = on_canvas ? net_grpaint.X + 40 : -100;
        lqDisplay.MouseY = on_canvas ? net_grpaint.Y + 40 : -100;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_netgame_unkn_case1();
        net_unkn_func_33();
    };
    bool ok[2] = {false, false};
    constexpr int FRAMES = 8;
    ipx_hub_run({[&] {
        host_session("HOST");
        for (int i = 0; i < 4000 && LqNetworkSessionNumberPlayers() < 2; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
        ok[0] = LqNetworkSessionNumberPlayers() == 2;
        net_players_all_set_no_action();
        for (int f = 0; ok[0] && f < FRAMES; f++) {
            if (f == 1)
                login_control.City = 0;  // the world map's choice
            frame(true);
        }
    },
        [&] {
            ASSERT_EQ(ipx_hub_start(NET_GAME_ID), 1);
            NetworkSession list[4];
            for (int i = 0; i < 3000 && !ok[1]; i++) {
                net_ctx->Multitask();
                if (LqNetworkSessionList(list, 4) > 0) {
                    char name[] = "JOINER";
                    ok[1] = LqNetworkSessionJoin(&list[0], name) == 1;
                }
            }
            net_players_all_set_no_action();
            for (int f = 0; ok[1] && f < FRAMES; f++)
                frame(false);
        }});
    ipx_hub_on_switch({});
    purple_paint_buffers[0] = kept[0];
    purple_paint_buffers[1] = kept[1];
    ASSERT_TRUE(ok[0] && ok[1]);
    EXPECT_EQ(machines[0].login.City, 0);
    EXPECT_EQ(machines[1].login.City, 0) << "the joiner's page shows the host's city";
}

// A lobby left and a new one hosted starts as the first did: no chat lines
// of the lobby before, no half-typed line, no pen points of its players.
TEST_F(NetPage, ANewLobbyStartsWithoutTheLastOnesChat)
{
    for (ScreenBox *b : {&net_groups_box, &net_users_box, &net_protocol_box, &net_faction_box, &net_team_box,
             &net_benefits_box, &net_comms_box, &net_grpaint})
        b->Flags = GBxFlg_SkipAnim;
    const NetScreenService nsvc_kept = nsvc;
    const u8 autostart_kept = net_autostart_done, started_kept = net_service_started;
    net_autostart_done = 1;
    net_service_started = 1;
    nsvc.Service.Type = NetSvc_IPX;
    auto frame = [] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_netgame_unkn_case1();
        if (login_control.State == LOGIN_STATE_NETWORK)
            net_unkn_func_33();
    };
    auto lines_shown = [] {
        int n = 0;
        char line[48];
        for (s32 l = 0; l < NET_CHAT_LINES; l++)
            n += net_chat_line_text(line, sizeof(line), l) ? 1 : 0;
        return n;
    };
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        netgame_state_enter_5();
        frame();
        std::snprintf(net_unkn1_text, sizeof(net_unkn1_text), "%s", "HELLO");
        KEventBufferedKeysUpdate(KActn_KEYDOWN, KC_RETURN);
        frame();
        frame();
        ASSERT_EQ(lines_shown(), 1) << "the line went round";
        net_grpaint_draw_op(40, 30, 0, 2, 0);
        std::snprintf(net_unkn1_text, sizeof(net_unkn1_text), "%s", "AB");  // typed, not sent
        do_net_groups_LOGON();
        ASSERT_EQ(login_control.State, LOGIN_STATE_SINGLE) << "left";
        frame();
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        netgame_state_enter_5();
        frame();
        EXPECT_EQ(lines_shown(), 0);
        EXPECT_STREQ(net_unkn1_text, "");
        EXPECT_EQ(grpaint_last_pt_x[0], 0);
        EXPECT_EQ(grpaint_last_pt_y[0], 0);
    }});
    net_unkn1_text[0] = '\0';
    nsvc = nsvc_kept;
    net_autostart_done = autostart_kept;
    net_service_started = started_kept;
}

// The network page sets the fast projector; the world map then skips its
// opening once and takes the lobby's city from the host's click on it.
TEST_F(NetPage, WorldMapTakesTheLobbyCityWithTheFastProjector)
{
    read_cities_conf_file();
    // The host's machine: a serial link's creator is player 0.
    const NetContext ctx_kept = *net_ctx;
    net_host_player_no = 0;
    net_ctx->Service.Type = NetSvc_COM1;
    net_ctx->CommCreated = 1;
    reset_world_screen_player_state();  // no city highlighted yet, as after a log-on
    login_control.City = 19;
    const u8 speed_kept = game_projector_speed;
    game_projector_speed = 1;
    reset_world_screen_boxes_flags();
    for (int i = 0; i < 20; i++) {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_worldmap_screen();
    }
    EXPECT_EQ(world_map_stage, WMS_STEADY);
    // NORTHPORT's point on the map (its box at 7, 72).
    press(world_landmap_box.X + cities[0].X, world_landmap_box.Y + cities[0].Y);
    show_worldmap_screen();
    EXPECT_EQ(login_control.City, 0);
    game_projector_speed = speed_kept;
    *net_ctx = ctx_kept;
}

// The host's city goes to the others once per lobby: a frame after the
// choice schedules it, later frames do not, and a new lobby with the same
// city chosen (before any frame showed it without one) sends and logs it
// again.
TEST_F(NetPage, LobbyCityIsSentOnceInEachLobby)
{
    read_cities_conf_file();
    const NetScreenService nsvc_kept = nsvc;
    const u8 autostart_kept = net_autostart_done;
    net_autostart_done = 1;
    nsvc.Service.Type = NetSvc_IPX;
    for (ScreenBox *b : {&net_groups_box, &net_users_box, &net_protocol_box, &net_faction_box, &net_team_box,
             &net_benefits_box, &net_comms_box, &net_grpaint})
        b->Flags = GBxFlg_SkipAnim;
    const size_t mark = log_mark();
    bool sent[4] = {};
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        auto frame = [] {
            net_players_all_set_no_action();
            purple_draw_index = 0;
            text_buf_pos = W * H;
            show_netgame_unkn_case1();
            return net_player_action_is(0, NPAct_CITY_CHOICE);
        };
        for (int lobby = 0; lobby < 2; lobby++) {
            netgame_state_enter_5();
            ASSERT_EQ(login_control.State, LOGIN_STATE_NETWORK);
            login_control.City = 0;  // chosen on the world map
            sent[lobby * 2] = frame();
            sent[lobby * 2 + 1] = frame();
        }
    }});
    net_autostart_done = autostart_kept;
    nsvc = nsvc_kept;
    EXPECT_TRUE(sent[0]);
    EXPECT_FALSE(sent[1]);
    EXPECT_TRUE(sent[2]) << "the new lobby sends its city";
    EXPECT_FALSE(sent[3]);
    const std::string log = log_since(mark);
    size_t lines = 0;
    for (size_t at = log.find("Lobby city 0 "); at != std::string::npos; at = log.find("Lobby city 0 ", at + 1))
        lines++;
    EXPECT_EQ(lines, 2u) << log;
}

// A frame of the page answers the login state; only before a network game
// on IPX does it also poll the session list (which drops a stale selection
// when no session is listed).
TEST_F(NetPage, FrameAnswersTheLoginStateAndPollsSessionsOnlyBeforeAGameOnIpx)
{
    struct Case {
        u8 state;
        u16 type;
        bool polled;
    };
    const Case cases[] = {
        {LOGIN_STATE_SINGLE, NetSvc_IPX, true},
        {LOGIN_STATE_SINGLE, NetSvc_COM1, false},
        {LOGIN_STATE_NETWORK, NetSvc_IPX, false},
    };
    const NetScreenService nsvc_kept = nsvc;
    const u8 autostart_kept = net_autostart_done;
    net_autostart_done = 1;
    for (const Case &c : cases) {
        login_control.State = c.state;
        nsvc.Service.Type = c.type;
        net_sessionlist_clear();
        selected_net_session = 0;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        EXPECT_EQ(show_netgame_unkn_case1(), c.state) << (int)c.state << " " << c.type;
        EXPECT_EQ(selected_net_session, c.polled ? 255 : 0) << (int)c.state << " " << c.type;
    }
    selected_net_session = 255;
    net_autostart_done = autostart_kept;
    nsvc = nsvc_kept;
}

// The scales' arrows answer where their pictures are: a click in the middle
// of each drawn arrow steps the tech level or the starting cash.
TEST_F(NetPage, ScaleArrowsAnswerOnTheirPictures)
{
    const TqSprite *arrow[2] = {sprite_set_entry(fe_icons_sprites_set(), 108),
        sprite_set_entry(fe_icons_sprites_set(), 109)};
    ipx_hub_run({[&] {
        ASSERT_NO_FATAL_FAILURE(host_session("HOST"));
        ScreenBox *b = &net_benefits_box;
        struct Case {
            const char *what;
            int right, nth; // the arrow's sprite and which of its two drawings
            u8 tech;        // the tech level after the click
            u32 cash;       // the starting cash after it
        };
        const Case cases[] = {
            {"tech up", 1, 0, 4, 200000}, {"tech down", 0, 0, 2, 200000},
            {"cash up", 1, 1, 3, 500000}, {"cash down", 0, 1, 3, 50000},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            login_control.TechLevel = 3;
            login_control.StartCash = 200000;
            ingame.Credits = 200000;
            two_frames(b);
            s32 x = 0, y = 0;
            int nth = c.nth;
            bool found = false;
            for (u16 i = 0; i < purple_draw_index && !found; i++) {
                const PurpleDrawItem &it = purple_draw_list[i];
                if (it.Type == PuDT_SPRITE && it.U.Sprite.Sprite == arrow[c.right] && nth-- == 0)
                    x = it.U.Sprite.X, y = it.U.Sprite.Y, found = true;
            }
            ASSERT_TRUE(found);
            s32 cx = 0, cy = 0;
            ASSERT_NO_FATAL_FAILURE(fe_picture_middle(arrow[c.right], x, y, &cx, &cy));
            press(cx, cy);
            purple_draw_index = 0;
            b->DrawFn(b);
            EXPECT_EQ(login_control.TechLevel, c.tech);
            EXPECT_EQ(login_control.StartCash, c.cash);
        }
    }});
}

// Every session known can be seen and chosen: the groups box's field shows
// eight at a time, in their places, and scrolls over the rest with the
// lists' scroll bar; a list of eight or fewer has none.
TEST_F(NetPage, SessionsPastTheEighthAreReachedByScrolling)
{
    const NetScreenService nsvc_kept = nsvc;
    login_control.State = LOGIN_STATE_SINGLE;
    nsvc.Service.Type = NetSvc_IPX;
    const TqSprite *down = sprite_set_entry(fe_mouseptr_sprites_set(), FEPTR_ARROW_DOWN);
    ASSERT_NE(down, nullptr);
    // The session names as the rows show them, in drawing order, and the
    // screen Y of each.
    std::vector<s32> row_y;
    auto rows = [&] {
        std::vector<std::string> out;
        row_y.clear();
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && std::strstr(it.U.Text.Text, "'S ") != nullptr) {
                out.emplace_back(it.U.Text.Text);
                row_y.push_back(it.U.Text.WindowY + it.U.Text.Y);
            }
        }
        return out;
    };
    auto frame = [&] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        net_groups_box.DrawFn(&net_groups_box);
    };
    auto name_of = [](int i) {
        char text[64];
        char name[8];
        std::snprintf(name, sizeof(name), "S%02d", i % 100);
        net_group_name_to_gtext(text, sizeof(text), name);
        return std::string(text);
    };
    for (const int count : {5, (int)NET_SESSIONS_MAX}) {
        SCOPED_TRACE(count);
        net_sessionlist_clear();
        for (int i = 0; i < count; i++) {
            NetworkSession s{};
            std::snprintf(s.Name, sizeof(s.Name), "S%02d", i % 100);
            net_sessionlist_take(&s, 0);
        }
        ASSERT_EQ(net_sessions_count, count);
        selected_net_session = 255;
        reset_net_screen_boxes_flags();
        net_groups_box.Flags = GBxFlg_SkipAnim;
        frame();
        frame();
        // The rows where the field's lines are: from Y 19, a line + 4 apart.
        lqFontPtr = small_med_font_set();
        const s32 pitch = my_char_height('A') + 4;
        std::vector<std::string> shown = rows();
        ASSERT_EQ((int)shown.size(), std::min(count, 8));
        for (size_t r = 0; r < shown.size(); r++) {
            EXPECT_EQ(shown[r], name_of((int)r));
            EXPECT_EQ(row_y[r], net_groups_box.Y + 19 + (s32)r * pitch);
        }
        const PurpleSprite *arrow = nullptr;
        for (u16 i = 0; i < purple_draw_index; i++)
            if (purple_draw_list[i].Type == PuDT_SPRITE && purple_draw_list[i].U.Sprite.Sprite == down)
                arrow = &purple_draw_list[i].U.Sprite;
        if (count <= 8) {
            EXPECT_EQ(arrow, nullptr) << "no scroll bar";
            continue;
        }
        ASSERT_NE(arrow, nullptr);
        // The arrow and the rows stay in the field, above INITIATE.
        EXPECT_LE(arrow->Y + down->Height, net_groups_box.Y + 18 + 8 * (pitch - 4) + 34);
        EXPECT_LE(arrow->Y + down->Height, net_INITIATE_button.Y);
        // A click on the down arrow: one line.
        press(arrow->X + down->Width / 2, arrow->Y + down->Height / 2);
        frame();
        frame();
        shown = rows();
        ASSERT_EQ(shown.size(), 8u);
        EXPECT_EQ(shown.front(), name_of(1));
        EXPECT_EQ(shown.back(), name_of(8));
        // The wheel over the field to the end: the last session shows last,
        // and a click on its row chooses it, and LOGON offers to join it.
        lqDisplay.MouseX = (s16)(net_groups_box.X + net_groups_box.Width / 2);
        lqDisplay.MouseY = (s16)(net_groups_box.Y + 50);
        lqDisplay.WheelDownCount = NET_SESSIONS_MAX;
        frame();
        frame();
        shown = rows();
        ASSERT_EQ(shown.size(), 8u);
        EXPECT_EQ(shown.back(), name_of(count - 1));
        net_groups_LOGON_button.Timer = 0;
        press(net_groups_box.X + net_groups_box.Width / 2 - 6, net_groups_box.Y + 19 + 7 * pitch + 2);
        frame();
        EXPECT_EQ(selected_net_session, count - 1);
        frame();
        EXPECT_GT(net_groups_LOGON_button.Timer, 0) << "LOGON is drawn";
    }
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    net_sessionlist_clear();
    selected_net_session = 255;
    nsvc = nsvc_kept;
}
