// The network game page: the service cycle with and without a modem
// configuration, the IPX socket offset and serial speed arithmetic, and the
// session list (announcements taken, replaced, aged out, selected).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fenet.h"
#include "fetext.h"
#include "ipx_hub.h"
#include "kv_log_env.h"
#include "lqkeyboard.h"
#include "menus.h"
#include "cities.h"
#include "control.h"
#include "netplayer.h"
#include "options.h"
#include "network.h"

namespace {

constexpr u16 GAME = NET_GAME_ID;

s64 fake_now;
s64 fake_clock() { return fake_now; }

class NetScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ipx_hub_reset(1, 1);
        net_ctx = ipx_hub_context(0);
        net_transport_calls = net_transport_calls_missing;
        modem_is_configured = 0;
        net_serial_uses_modem = 0;
        net_service_started = 0;
        nsvc = NetScreenService{};
        net_sessionlist_clear();
        selected_net_session = 255;
        unkn_rate = 19200;  // the speed a game starts with
        lqShift = 0;
        fake_now = 10000;
    }
    void TearDown() override
    {
        lqShift = 0;
        modem_is_configured = 0;
        net_serial_uses_modem = 0;
        net_service_started = 0;
        net_transport_calls = net_transport_calls_missing;
        net_ctx = &net_default_context;
        std::remove("modem.cfg");
    }
};

NetworkSession announced(const char *name, u16 host = 0)
{
    NetworkSession s{};
    std::strncpy(s.Name, name, sizeof(s.Name));
    s.GameId = GAME;
    s.HostPlayerNo = host;
    return s;
}

// The service as the page shows it: "IPX", "COMn" or "MODEM COMn".
std::string service_label()
{
    const u16 t = nsvc.Service.Type;
    if (t == NetSvc_IPX)
        return "IPX";
    return std::string(net_serial_uses_modem ? "MODEM COM" : "COM") + std::to_string(t - 1);
}

// Clicks the service button until IPX comes back (at most 12 times) and
// names each entry passed; every caption is checked on the way.
std::vector<std::string> cycle(u8 right)
{
    std::vector<std::string> seen;
    for (int i = 0; i < 12; i++) {
        do_net_protocol_select(right);
        const u16 t = nsvc.Service.Type;
        EXPECT_EQ(net_service_caption, (net_serial_uses_modem ? 617 : 497) + t) << service_label();
        EXPECT_EQ(net_option_shows_speed, t == NetSvc_IPX ? 0 : 1) << service_label();
        seen.push_back(service_label());
        if (t == NetSvc_IPX)
            break;
    }
    return seen;
}

} // namespace

// Five entries without "modem.cfg", nine with one; backward is the reverse.
TEST_F(NetScreen, ServiceCycleWithAndWithoutModemConfiguration)
{
    struct Case {
        bool modem_cfg;
        std::vector<std::string> forward;
    };
    const std::vector<Case> cases = {
        {false, {"COM1", "COM2", "COM3", "COM4", "IPX"}},
        {true, {"COM1", "COM2", "COM3", "COM4", "MODEM COM1", "MODEM COM2", "MODEM COM3", "MODEM COM4", "IPX"}},
    };
    for (const Case &c : cases) {
        std::remove("modem.cfg");
        if (c.modem_cfg) {
            FILE *f = std::fopen("modem.cfg", "w");
            ASSERT_NE(f, nullptr);
            std::fputs("ATZ\n", f);
            std::fclose(f);
        }
        modem_is_configured = 0;
        net_transport_calls = net_transport_calls_default;
        net_system_init0();
        net_transport_calls = net_transport_calls_missing;
        ASSERT_EQ(modem_is_configured, c.modem_cfg ? 1 : 0);
        ipx_hub_run({[&] {
            net_autostart_done = 0;
            net_screen_autostart();
            ASSERT_EQ(net_service_started, 1);
            ASSERT_EQ(nsvc.Service.GameId, GAME);
            EXPECT_EQ(cycle(0), c.forward) << "modem.cfg " << c.modem_cfg;
            EXPECT_EQ(net_service_started, 1) << "IPX is started again";
            EXPECT_EQ(selected_net_session, 255);
            std::vector<std::string> backward(c.forward.rbegin() + 1, c.forward.rend());
            backward.push_back("IPX");
            EXPECT_EQ(cycle(1), backward) << "modem.cfg " << c.modem_cfg;
        }});
    }
}

// A serial entry selects the first session; the speed is not touched by the
// cycle, and leaving IPX stops its service.
TEST_F(NetScreen, SerialEntryStopsIpxAndSelectsTheFirstSession)
{
    ipx_hub_run({[&] {
        net_autostart_done = 0;
        net_screen_autostart();
        ASSERT_EQ(net_service_started, 1);
        do_net_protocol_select(0);
        EXPECT_EQ(nsvc.Service.Type, NetSvc_COM1);
        EXPECT_EQ(net_service_started, 0);
        EXPECT_EQ(selected_net_session, 0);
        EXPECT_EQ(unkn_rate, 19200);
    }});
}

// A failed IPX start raises the service alert and falls back to COM1.
TEST_F(NetScreen, IpxStartFailureFallsBackToCom1WithAlert)
{
    TqIpxDriver refusing = *net_ctx->Ipx.Driver;
    refusing.Init = [](TqIpxLink *) -> s32 { return 0; };
    net_ctx->Ipx.Driver = &refusing;
    alert_text[0] = '\0';
    net_autostart_done = 0;
    const size_t mark = log_mark();
    net_screen_autostart();
    EXPECT_EQ(net_service_started, 0);
    EXPECT_EQ(nsvc.Service.Type, NetSvc_COM1);
    EXPECT_EQ(net_service_caption, 497 + NetSvc_COM1);
    EXPECT_NE(log_since(mark).find("net_service_restart: Failed on LqNetworkServiceStart"), std::string::npos);
    EXPECT_STREQ(alert_text, gui_string(568));

    // The offset button falls back the same way.
    net_service_switch(NetSvc_IPX);
    do_net_protocol_option(0);
    EXPECT_EQ(nsvc.Service.Type, NetSvc_COM1);
    EXPECT_EQ(selected_net_session, 0);
}

// The offset steps by 1, 16 with Shift or 256 with Ctrl, wrapping past 2746
// to 0 and below 0 to 2746; the text is the offset in upper-case hex.
TEST_F(NetScreen, IpxSocketOffsetArithmetic)
{
    struct Case {
        s16 from;
        u8 mods;
        u8 right;
        s16 to;
        const char *text;
    };
    const Case cases[] = {
        {2740, KMod_SHIFT, 0, 0, "0000"},
        {0, 0, 1, 2746, "0ABA"},
        {2745, 0, 0, 2746, "0ABA"},
        {2746, 0, 0, 0, "0000"},
        {10, KMod_CONTROL, 0, 266, "010A"},
        {2500, KMod_CONTROL, 0, 0, "0000"},
        {5, KMod_SHIFT, 1, 2746, "0ABA"},
        {300, KMod_CONTROL | KMod_SHIFT, 1, 44, "002C"},
        {16, KMod_SHIFT, 1, 0, "0000"},
    };
    ipx_hub_run({[&] {
        nsvc.Service.GameId = GAME;
        net_service_switch(NetSvc_IPX);
        for (const Case &c : cases) {
            nsvc.Service.IPXSocketOffset = c.from;
            lqShift = c.mods;
            do_net_protocol_option(c.right);
            EXPECT_EQ(nsvc.Service.IPXSocketOffset, c.to) << c.from << " mods " << (int)c.mods;
            EXPECT_STREQ(net_proto_param_text, c.text) << c.from;
            EXPECT_EQ(net_service_started, 1) << "restarted on the new socket, from " << c.from;
            EXPECT_EQ(net_ctx->Service.IPXSocketOffset, c.to);
        }
    }});
}

TEST_F(NetScreen, SerialSpeedSteps)
{
    struct Case {
        s32 from;
        u8 right;
        s32 to;
    };
    const Case cases[] = {
        {19200, 0, 28800}, {115200, 0, 9600}, {9600, 1, 115200}, {76800, 1, 57600}, {1234, 0, 14400}, {1234, 1, 115200},
    };
    for (const Case &c : cases) {
        unkn_rate = c.from;
        do_serial_speed_switch(c.right);
        EXPECT_EQ(unkn_rate, c.to) << c.from;
        EXPECT_EQ(std::string(net_baudrate_text), std::to_string(c.to));
    }
    EXPECT_EQ(serial_speeds_idx(57600), 5);
    EXPECT_EQ(serial_speeds_idx(1), 0);
}

// Announcements append, a known name replaces its entry, the list holds 20,
// entries silent for more than 4000 ms go and the later ones move down.
TEST_F(NetScreen, SessionListTakesReplacesAndAges)
{
    net_ctx->TimerClock = fake_clock;
    for (int i = 0; i < NET_SESSIONS_MAX + 3; i++) {
        char name[8];
        std::snprintf(name, sizeof(name), "S%02d", i);
        const NetworkSession s = announced(name);
        net_sessionlist_take(&s, fake_now + i);
    }
    ASSERT_EQ(net_sessions_count, NET_SESSIONS_MAX);
    EXPECT_STREQ(unkstruct04_arr[NET_SESSIONS_MAX - 1].Name, "S19");

    // S01 announces again with another host: replaced in place, newer time.
    fake_now = 12000;
    const NetworkSession again = announced("S01", 5);
    net_sessionlist_take(&again, fake_now);
    ASSERT_EQ(net_sessions_count, NET_SESSIONS_MAX);
    EXPECT_EQ(unkstruct04_arr[1].HostPlayerNo, 5);

    // S00 was heard at 10000: at 14000 it stays, at 14001 it goes.
    selected_net_session = 255;
    fake_now = 14000;
    net_sessionlist_remove_old();
    EXPECT_EQ(net_sessions_count, NET_SESSIONS_MAX);
    fake_now = 14001;
    net_sessionlist_remove_old();
    ASSERT_EQ(net_sessions_count, NET_SESSIONS_MAX - 1);
    EXPECT_STREQ(unkstruct04_arr[0].Name, "S01");
    EXPECT_STREQ(unkstruct04_arr[1].Name, "S02");
    EXPECT_EQ(sessionlist_last_update[1], 10002);
    EXPECT_EQ(unkstruct04_arr[NET_SESSIONS_MAX - 1].Name[0], '\0') << "the freed entry is zeroed";
    EXPECT_EQ(sessionlist_last_update[NET_SESSIONS_MAX - 1], 0);

    // All but S01 fall silent; a selection past the end becomes the first.
    selected_net_session = 10;
    fake_now = 15001;
    ipx_hub_run({[&] {
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        net_ctx->TimerClock = fake_clock;
        login_control.State = LOGIN_STATE_SINGLE;
        EXPECT_EQ(net_unkn_func_30(), LOGIN_STATE_SINGLE);
        EXPECT_EQ(net_sessions_count, 1);
        EXPECT_STREQ(unkstruct04_arr[0].Name, "S01");
        EXPECT_EQ(selected_net_session, 0);
        fake_now = 16001;
        net_unkn_func_30();
        EXPECT_EQ(net_sessions_count, 0);
        EXPECT_EQ(selected_net_session, 255);
    }});
}

// BRAVO is chosen among ALPHA, BRAVO and CHARLIE: when ALPHA falls silent
// the frame's poll keeps BRAVO chosen; when BRAVO does, none is, and the
// poll then chooses the first, as with no choice.
TEST_F(NetScreen, TheChosenSessionStaysChosenAsTheListMoves)
{
    net_ctx->TimerClock = fake_clock;
    const char *const names[] = {"ALPHA", "BRAVO", "CHARLIE"};
    const s64 heard[] = {10000, 11000, 12000};
    for (int i = 0; i < 3; i++) {
        const NetworkSession s = announced(names[i]);
        net_sessionlist_take(&s, heard[i]);
    }
    selected_net_session = 1;
    ipx_hub_run({[&] {
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        net_ctx->TimerClock = fake_clock;
        login_control.State = LOGIN_STATE_SINGLE;
        fake_now = 14001;
        net_unkn_func_30();
        ASSERT_EQ(net_sessions_count, 2);
        EXPECT_STREQ(unkstruct04_arr[selected_net_session].Name, "BRAVO");
        fake_now = 15001;
        net_unkn_func_30();
        ASSERT_EQ(net_sessions_count, 1);
        EXPECT_EQ(selected_net_session, 0);
        EXPECT_STREQ(unkstruct04_arr[0].Name, "CHARLIE");
    }});
}

// A name of 8 bytes with no terminator is one session however the bytes
// after it differ, and is kept terminated.
TEST_F(NetScreen, UnterminatedSessionNameIsComparedWithinItsField)
{
    NetworkSession a = announced("ABCDEFGH", 1);
    NetworkSession b = announced("ABCDEFGH", 2);
    net_sessionlist_take(&a, 1000);
    net_sessionlist_take(&b, 1001);
    ASSERT_EQ(net_sessions_count, 1);
    EXPECT_EQ(unkstruct04_arr[0].HostPlayerNo, 2);
    EXPECT_EQ(std::string(unkstruct04_arr[0].Name), "ABCDEFG");
}

// End to end over the hub: a host's announcements reach the list, and once
// the host is cut off its session disappears after more than 4000 ms.
TEST_F(NetScreen, AnnouncedSessionAppearsAndDisappearsWhenSilent)
{
    ipx_hub_reset(2, 1);
    std::atomic<int> phase{0};
    int seen = 0, gone_after_ms = -1;
    ipx_hub_run({[&] {
        ASSERT_EQ(ipx_hub_start(GAME), 1);
        NetworkSession s = announced("ALPHA");
        s.MaxPlayers = 8;
        char player[] = "Host";
        ASSERT_EQ(LqNetworkSessionCreate(&s, player), NetR_OK);
        for (int i = 0; i < 20000 && phase.load() < 2; i++) {
            LqNetworkUpdate();
            net_ctx->Multitask();
        }
    },
        [&] {
            nsvc.Service.GameId = GAME;
            net_service_switch(NetSvc_IPX);
            ASSERT_TRUE(net_service_restart());
            for (int i = 0; i < 5000 && net_sessions_count == 0; i++) {
                net_unkn_func_30();
                net_ctx->Multitask();
            }
            seen = net_sessions_count;
            if (seen == 1) {
                EXPECT_STREQ(unkstruct04_arr[0].Name, "ALPHA");
            }
            EXPECT_EQ(selected_net_session, seen ? 0 : 255);
            ipx_hub_cut(0, true);
            const s64 last = sessionlist_last_update[0];
            for (int i = 0; i < 20000 && net_sessions_count != 0; i++) {
                net_unkn_func_30();
                net_ctx->Multitask();
            }
            gone_after_ms = (int)(net_screen_clock() - last);
            phase = 2;
        }});
    EXPECT_EQ(seen, 1);
    EXPECT_GT(gone_after_ms, NET_SESSION_SILENT_MS);
    EXPECT_LE(gone_after_ms, NET_SESSION_SILENT_MS + 50);
}

namespace {

u8 local_action()
{
    return network_players[LqNetworkPlayerNumber()].Type & NPAct_TYPE_MASK;
}

std::string modem_calls;

NetTransportCalls modem_layer()
{
    NetTransportCalls t = net_transport_calls_missing;
    t.LqCommInit = [](s32 port) -> u32 { return (u32)port + 1; };
    t.LqCommSetBaud = [](s32 speed, s32) -> s32 { return speed; };
    t.LqCommStop = [](s32) {};
    t.LqModemInit = [](s32) -> s32 { return 1; };
    t.LqModemHangUp = [](s32) -> s32 { modem_calls += "hangup "; return 1; };
    return t;
}

s32 modem_code;
s32 serial_session_ret;

} // namespace

// The host's INITIATE opens the session under the login name and enters the
// lobby; in the lobby it starts the game only with one of the installation's
// cities, and without one tells the host in the alert box where to choose
// it; the host cannot eject itself; a client's INITIATE and EJECT do
// nothing.
TEST_F(NetScreen, HostingInitiateAndEject)
{
    ipx_hub_run({[&] {
        std::snprintf(login_name, sizeof(login_name), "%s", "ALEXANDRIA");
        nsvc.Service.GameId = GAME;
        net_service_switch(NetSvc_IPX);
        ASSERT_TRUE(net_service_restart());
        login_control.State = LOGIN_STATE_SINGLE;
        const size_t mark = log_mark();
        do_net_INITIATE();
        ASSERT_EQ(login_control.State, LOGIN_STATE_NETWORK) << log_since(mark);
        ASSERT_TRUE(LqNetworkSessionActive());
        EXPECT_STREQ(nsvc.Session.Name, "ALEXAND");
        EXPECT_EQ(net_initiate_caption, 387);
        EXPECT_EQ(net_logon_caption, 388);
        EXPECT_NE(log_since(mark).find("In the lobby of \"ALEXAND\" as player 0, host 0"), std::string::npos);
        EXPECT_FALSE(net_unkn_func_32()) << "a second session";
        EXPECT_NE(log_since(mark).find("Already have active session"), std::string::npos);

        // Three cities: 19 (a new game's city) and 3 are none as well as 255.
        const u8 cities_kept = num_cities;
        num_cities = 3;
        struct Case {
            u8 city;
            bool starts;
        };
        const Case cases[] = {{CITY_NONE, false}, {19, false}, {3, false}, {2, true}, {0, true}};
        for (const Case &c : cases) {
            net_players_all_set_no_action();
            login_control.City = c.city;
            show_alert = 0;
            alert_text[0] = '\0';
            const size_t m = log_mark();
            do_net_INITIATE();
            EXPECT_EQ(local_action(), c.starts ? NPAct_RESET : NPAct_NO_ACTION) << (int)c.city;
            EXPECT_EQ(log_since(m).find("city not selected") != std::string::npos, !c.starts) << (int)c.city;
            EXPECT_EQ(show_alert != 0, !c.starts) << (int)c.city;
            EXPECT_STREQ(alert_text, c.starts ? "" : net_no_city_alert_text) << (int)c.city;
        }
        EXPECT_NE(std::strstr(net_no_city_alert_text, "WORLD MAP (F2)"), nullptr);
        num_cities = 20;
        login_control.City = 19;
        net_players_all_set_no_action();
        do_net_INITIATE();
        EXPECT_EQ(local_action(), NPAct_RESET) << "with 20 cities, 19 is a city";
        num_cities = cities_kept;

        net_players_all_set_no_action();
        selected_net_user = 0;
        const size_t m = log_mark();
        do_unkn8_EJECT();
        EXPECT_EQ(local_action(), NPAct_NO_ACTION);
        EXPECT_NE(log_since(m).find("cannot eject itself"), std::string::npos);
        selected_net_user = 3;
        do_unkn8_EJECT();
        EXPECT_EQ(local_action(), NPAct_EJECT);

        // As a client (another host), the host's buttons do nothing, with
        // a city or without.
        net_host_player_no = 1;
        net_players_all_set_no_action();
        show_alert = 0;
        login_control.City = CITY_NONE;
        do_net_INITIATE();
        EXPECT_EQ(show_alert, 0);
        login_control.City = 0;
        do_net_INITIATE();
        selected_net_user = 3;
        do_unkn8_EJECT();
        EXPECT_EQ(local_action(), NPAct_NO_ACTION);
        net_host_player_no = 0;
        login_control.State = LOGIN_STATE_SINGLE;
    }});
}

// Hosting over a modem: the dial's result classes decide whether the
// session goes on and whether the modem hangs up; failures raise alert 579
// and stop the serial service.
TEST_F(NetScreen, ModemDialAndAnswerResultClasses)
{
    struct Case {
        s32 code;
        s32 session;   // the serial layer's create/join result
        bool opened;
        bool hangup;
    };
    const Case cases[] = {
        {1, 1, true, false}, {2, 1, true, false}, {4, 1, false, true}, {5, 1, false, true}, {6, 1, false, true},
        {-7, 1, false, true}, {-1, 1, false, true}, {7, 1, false, false}, {1, 0, false, true}, {3, 0, false, false},
    };
    for (int answer = 0; answer < 2; answer++) {
        for (const Case &c : cases) {
            ipx_hub_reset(1, 1);
            net_ctx = ipx_hub_context(0);
            net_transport_calls = modem_layer();
            net_transport_calls.LqModemDial = [](s32, const char *) -> s32 { return modem_code; };
            net_transport_calls.LqModemAnswer = [](s32) -> s32 { return modem_code; };
            net_transport_calls.LqCommSessionCreate = [](s32, const char *, const char *) -> s32 {
                return serial_session_ret;
            };
            net_transport_calls.LqCommSessionJoin = [](s32, char *, const char *) -> s32 { return serial_session_ret; };
            modem_code = c.code;
            serial_session_ret = c.session;
            modem_calls.clear();
            alert_text[0] = '\0';
            modem_is_configured = 1;
            net_serial_uses_modem = 1;
            net_service_switch(NetSvc_COM1);
            login_control.State = LOGIN_STATE_SINGLE;
            const size_t mark = log_mark();
            NetworkSession session{};
            const TqBool opened = answer ? net_unkn_func_31(&session) : net_unkn_func_32();
            const std::string what = std::string(answer ? "answer " : "dial ") + std::to_string(c.code) + " session "
                + std::to_string(c.session);
            EXPECT_EQ(opened, c.opened) << what << log_since(mark);
            EXPECT_EQ(modem_calls == "hangup ", c.hangup) << what;
            EXPECT_EQ(login_control.State, c.opened ? LOGIN_STATE_NETWORK : LOGIN_STATE_SINGLE) << what;
            if (!c.opened) {
                EXPECT_STREQ(alert_text, gui_string(579)) << what;
                EXPECT_EQ(net_service_started, 0) << what;
            }
            if (answer && c.opened) {
                EXPECT_EQ(byte_1C6D4A, 1) << what;
            }
            LqNetworkReset();
            net_service_started = 0;
            byte_1C6D4A = 0;
        }
    }
}

// Leaving a serial link hangs up the modem only when the port is used
// through one: a plain cable is never sent the modem's hang-up, whether or
// not "modem.cfg" was read.
TEST_F(NetScreen, LinkResetHangsUpOnlyAModemLink)
{
    struct Case {
        u8 configured, uses_modem;
        const char *calls;
    } cases[] = {{0, 0, ""}, {1, 0, ""}, {1, 1, "hangup "}};
    for (const Case &c : cases) {
        net_transport_calls = modem_layer();
        modem_is_configured = c.configured;
        net_serial_uses_modem = c.uses_modem;
        net_service_switch(NetSvc_COM1);
        ASSERT_TRUE(net_service_restart());
        modem_calls.clear();
        netgame_service_owned_link_reset();
        EXPECT_EQ(modem_calls, c.calls) << "configured " << (int)c.configured << " modem " << (int)c.uses_modem;
        EXPECT_EQ(net_service_started, 0);
    }
}

::testing::Environment *const fenet_env = add_temp_dir_log_env("fenet");
