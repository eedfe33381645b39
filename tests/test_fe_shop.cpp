// The equipment shop, the cryo chamber and the body view: buying and selling,
// availability, dragging, the research cheats, the team and the roster, mod
// fitting, and the body view's animation steps over a fake animation player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control.h"
#include "dirs.h"
#include "engintxtr.h"
#include "fe_sample_setup.h"
#include "cybmods.h"
#include "embanim.h"
#include "feblokey.h"
#include "fecryo.h"
#include "feequip.h"
#include "femain.h"
#include "fetext.h"
#include "game.h"
#include "guiboxes.h"
#include "confini.h"
#include "kv_log_env.h"
#include "lqkeyboard.h"
#include "menus.h"
#include "netplayer.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "weapon.h"
#include "lqdraw.h"

namespace {

::testing::Environment *const shop_env = add_temp_dir_log_env("fe_shop");

constexpr u8 CHEST1 = 7, CHEST2 = 8, ARMS1 = 4, LEGS1 = 1, BRAIN1 = 10, SKIN1 = 13;

std::vector<u16> samples;
bool sample_134_playing;
SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8)
{
    samples.push_back((u16)sample);
    return nullptr;
}
TqBool sample_playing(s32, s16 sample, SNDSAMPLE *) { return sample == SMP_BLOKEY_COMPLETE && sample_134_playing; }
bool hosts = true;
TqBool fake_hosts() { return hosts; }

int count_sample(u16 s)
{
    int n = 0;
    for (u16 v : samples)
        n += v == s;
    return n;
}

class Shop : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_weapon_defs();
        for (u8 k : {WEP_UZI, WEP_MINIGUN, WEP_LASER, WEP_GRENADE, WEP_PERSUADER, WEP_FLAMER, WEP_TASER, WEP_RIFLE}) {
            weapon_defs[k].Flags |= WEPDFLG_AVAILABLE;
            weapon_defs[k].Cost = 10;  // 1000 credits to buy, 500 back
        }
        reset_mod_defs();
        research = Research{};
        research.WeaponsCompleted = 0xFFFFFFFFu;
        research.ModsCompleted = 0xFFFFu;
        research.CurrentWeapon = RESEARCH_NONE;
        research.CurrentMod = RESEARCH_NONE;
        cryo_agents = CryoAgents{};
        cryo_agents.NumAgents = 6;
        std::memset(&players[0], 0, sizeof(players[0]));
        local_player_no = 0;
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_SINGLE;
        net_game_play_flags = 0;
        ingame.Credits = 100000;
        ingame.Expenditure = 0;
        ingame.UserFlags = 0;
        screentype = ST_EQUIPMENT;
        selected_agent = 0;
        selected_weapon = 0;
        selected_mod = 0;
        mo_weapon = 0;
        cheat_research_weapon = 0;
        cheat_research_cybmods = 0;
        samples.clear();
        sample_134_playing = false;
        hosts = true;
        equip_hosts_the_game_fn = fake_hosts;
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = sample_playing;
    }
    void TearDown() override
    {
        equip_hosts_the_game_fn = net_local_player_hosts_the_game;
        gui_play_sample_fn = nullptr;
        gui_sample_playing_fn = nullptr;
        reset_weapon_defs();
        reset_mod_defs();
    }
    static void give(s32 agent, u8 kind) { ASSERT_TRUE(player_cryo_add_weapon_one(agent, kind)); }
    static void fit(s32 agent, u8 mod) { ASSERT_TRUE(player_cryo_add_cybmod(agent, mod)); }
};

// --- Buying and selling.

TEST_F(Shop, PurchaseStopsAtFirstAgentThatCannotBePaidFor)
{
    struct Case {
        s8 agent;
        s32 credits;
        u8 full_agent;  // 255 none; that agent already has six kinds
        std::array<bool, 4> gets;
        s32 credits_after;
    };
    const Case cases[] = {
        {0, 5000, 255, {true, false, false, false}, 4000},
        {2, 999, 255, {false, false, false, false}, 999},
        {SELAGENT_ALL, 2500, 255, {true, true, false, false}, 500},  // credits for two
        {SELAGENT_ALL, 10000, 1, {true, false, true, true}, 7000},   // no room with agent 1: skipped, not charged
        {SELAGENT_ALL, 1500, 0, {false, true, false, false}, 500},   // agent 0 has no room
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.full_agent != 255)
            for (u8 k : {WEP_MINIGUN, WEP_LASER, WEP_PERSUADER, WEP_FLAMER, WEP_TASER, WEP_RIFLE})
                give(c.full_agent, k);
        selected_agent = c.agent;
        selected_weapon = WEP_UZI;
        ingame.Credits = c.credits;
        const s32 spent_before = ingame.Expenditure;
        const int bought = c.gets[0] + c.gets[1] + c.gets[2] + c.gets[3];
        EXPECT_EQ(do_equip_offer_buy(1), bought ? 1 : 0) << c.credits;
        for (s32 a = 0; a < 4; a++) {
            EXPECT_EQ((bool)weapons_has_weapon(cryo_agents.Weapons[a], WEP_UZI), c.gets[a]) << "agent " << a;
            EXPECT_EQ((bool)weapons_has_weapon(players[0].AgentWeapons[a], WEP_UZI), c.gets[a]) << "agent " << a;
        }
        EXPECT_EQ(ingame.Credits, c.credits_after);
        EXPECT_EQ(ingame.Expenditure - spent_before, c.credits - c.credits_after);
    }
}

TEST_F(Shop, SellingRefundsHalfAndLeavesExpenditure)
{
    for (s32 a = 0; a < 3; a++)
        give(a, WEP_UZI);
    ingame.Expenditure = 777;
    selected_weapon = WEP_UZI;
    selected_agent = 1;
    check_buy_sell_button();
    EXPECT_TRUE(equip_offer_is_sell());
    EXPECT_STREQ(equip_cost_text, "500");
    EXPECT_EQ(sell_equipment(1), 1);
    EXPECT_EQ(ingame.Credits, 100500);
    EXPECT_FALSE(weapons_has_weapon(cryo_agents.Weapons[1], WEP_UZI));
    selected_agent = SELAGENT_ALL;
    EXPECT_EQ(sell_equipment(1), 1);
    EXPECT_EQ(ingame.Credits, 101500) << "agents 0 and 2 each lose one";
    EXPECT_EQ(ingame.Expenditure, 777);
}

// Credits and expenditure stay within their s32 fields: a rich save does not
// turn into a debt, and a deep debt does not turn into money to spend.
TEST_F(Shop, CreditsStayWithinTheirFieldOnEveryTrade)
{
    enum Trade { SELL_WEAPON, BUY_WEAPON, BUY_MOD };
    struct Case {
        const char *what;
        Trade trade;
        s32 credits, expenditure;
        u8 result;
        s32 credits_after, expenditure_after;
    };
    const s32 mod_price = mod_defs[CHEST1].Cost * 10;
    const Case cases[] = {
        {"a sale at the top", SELL_WEAPON, INT32_MAX, 0, 1, INT32_MAX, 0},
        {"a sale just below it", SELL_WEAPON, INT32_MAX - 200, 0, 1, INT32_MAX, 0},
        {"a weapon bought in deep debt", BUY_WEAPON, INT32_MIN + 10, 0, 0, INT32_MIN + 10, 0},
        {"a mod bought in deep debt", BUY_MOD, INT32_MIN + 10, 0, 0, INT32_MIN + 10, 0},
        {"expenditure at the top", BUY_WEAPON, 5000, INT32_MAX - 10, 1, 4000, INT32_MAX},
        {"a mod on top of it", BUY_MOD, 2 * mod_price, INT32_MAX - 1, 1, mod_price, INT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        selected_agent = 0;
        ingame.Credits = c.credits;
        ingame.Expenditure = c.expenditure;
        u8 r = 0;
        switch (c.trade) {
        case SELL_WEAPON:
            give(0, WEP_UZI);
            selected_weapon = WEP_UZI;
            r = sell_equipment(1);
            EXPECT_FALSE(weapons_has_weapon(cryo_agents.Weapons[0], WEP_UZI));
            break;
        case BUY_WEAPON:
            selected_weapon = WEP_UZI;
            r = do_equip_offer_buy(1);
            break;
        case BUY_MOD:
            screentype = ST_CRYO_CHAMBER;
            selected_mod = CHEST1;
            r = do_equip_offer_buy(1);
            break;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(ingame.Credits, c.credits_after);
        EXPECT_EQ(ingame.Expenditure, c.expenditure_after);
    }
}

TEST_F(Shop, SixKindsAtMost)
{
    const u8 six[] = {WEP_MINIGUN, WEP_LASER, WEP_PERSUADER, WEP_FLAMER, WEP_TASER, WEP_RIFLE};
    for (u8 k : six)
        give(0, k);
    cryo_agents.Weapons[0] |= 1u << (WEP_UZI - 1);  // a seventh, as a damaged save could hold
    u8 kinds[EQUIP_SLOTS + 2] = {};
    EXPECT_EQ(equip_slot_kinds(kinds), EQUIP_SLOTS);
    EXPECT_EQ(kinds[0], WEP_UZI);
    EXPECT_EQ(kinds[5], WEP_TASER) << "the seventh kind in order is not listed";
    cryo_agents.Weapons[0] &= ~(1u << (WEP_UZI - 1));
    player_update_from_cryo_agent(0, &players[0], 0);
    selected_weapon = WEP_UZI;
    EXPECT_EQ(do_equip_offer_buy(1), 0);
    EXPECT_EQ(ingame.Credits, 100000);
}

TEST_F(Shop, ClientTradesNothingWhenTheHostEquips)
{
    give(0, WEP_LASER);
    login_control.State = LOGIN_STATE_NETWORK;
    net_game_play_flags = NGPF_SHARED_EQUIP;
    hosts = false;
    selected_weapon = WEP_UZI;
    EXPECT_EQ(do_equip_offer_buy(1), 0);
    selected_weapon = WEP_LASER;
    EXPECT_EQ(sell_equipment(1), 0);
    EXPECT_EQ(ingame.Credits, 100000);
    EXPECT_EQ(cryo_agents.Weapons[0], 1u << (WEP_LASER - 1));
    hosts = true;
    EXPECT_EQ(sell_equipment(1), 1);
    EXPECT_EQ(cryo_agents.Weapons[0], 0u);
}

TEST_F(Shop, Availability)
{
    struct Case {
        u8 kind;
        bool researched;
        u8 state;
        u8 tech;
        bool available;
    };
    const u8 tl = weapon_tech_level[WEP_LASER];
    const Case cases[] = {
        {WEP_LASER, true, LOGIN_STATE_SINGLE, 0, true},
        {WEP_LASER, false, LOGIN_STATE_SINGLE, 8, false},
        {WEP_LASER, false, LOGIN_STATE_NETWORK, tl, true},
        {WEP_LASER, false, LOGIN_STATE_NETWORK, (u8)(tl - 1), false},
        {WEP_ALWAYS_HELD, true, LOGIN_STATE_SINGLE, 0, false},  // not sold
        {0, true, LOGIN_STATE_SINGLE, 0, false},
        {32, true, LOGIN_STATE_NETWORK, 8, false},
    };
    for (const Case &c : cases) {
        research.WeaponsCompleted = c.researched ? 0xFFFFFFFFu : 0;
        login_control.State = c.state;
        login_control.TechLevel = c.tech;
        EXPECT_EQ((bool)weapon_available_for_purchase(c.kind), c.available) << (int)c.kind << " " << (int)c.state;
    }
}

TEST_F(Shop, OfferModes)
{
    give(0, WEP_UZI);
    research.WeaponsCompleted &= ~(1u << (WEP_LASER - 1));
    selected_agent = SELAGENT_NONE;
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_UZI), EQOFR_NONE);
    selected_agent = 0;
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_UZI), EQOFR_SELL);
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_MINIGUN), EQOFR_BUY);
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_LASER), EQOFR_NONE) << "unresearched in a single game";
    selected_agent = SELAGENT_ALL;
    for (s32 a = 1; a < 4; a++)
        give(a, WEP_UZI);
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_UZI), EQOFR_BUY) << "all four carry it, still BUY";
    for (s32 a = 0; a < 4; a++)
        give(a, WEP_LASER);
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_LASER), EQOFR_SELL);
    login_control.State = LOGIN_STATE_NETWORK;
    EXPECT_EQ(equip_offer_can_buy_or_sell(WEP_LASER), EQOFR_BUY);
}

// --- Dragging.

TEST_F(Shop, DragsBetweenAgentsAndOntoResearch)
{
    give(0, WEP_UZI);
    give(0, WEP_LASER);
    selected_agent = 0;
    equip_slot_pressed(WEP_UZI);
    EXPECT_EQ(mo_weapon, WEP_UZI);
    equip_slot_pressed(WEP_LASER);
    EXPECT_EQ(mo_weapon, WEP_UZI) << "one drag at a time";
    equip_drop_on_agent(2);
    EXPECT_EQ(mo_weapon, 0);
    EXPECT_FALSE(weapons_has_weapon(cryo_agents.Weapons[0], WEP_UZI));
    EXPECT_TRUE(weapons_has_weapon(players[0].AgentWeapons[2], WEP_UZI));

    research.CurrentWeapon = WEP_MINIGUN - 1;
    weapon_defs[WEP_LASER].ResearchPercentPerDay = 10;
    equip_slot_pressed(WEP_LASER);
    EXPECT_FALSE(dragged_weapon_can_drop_on_research()) << "not the project's kind";
    research.CurrentWeapon = WEP_LASER - 1;
    ASSERT_TRUE(dragged_weapon_can_drop_on_research());
    dragged_weapon_drop_on_research();
    EXPECT_EQ(mo_weapon, 0);
    EXPECT_FALSE(weapons_has_weapon(cryo_agents.Weapons[0], WEP_LASER));
    EXPECT_GT(weapon_defs[WEP_LASER].ResearchPercentPerDay, 10);
}

// With all four selected a slot is no one agent's: a press starts no drag,
// so no weapon can be taken from roster entry 4.
TEST_F(Shop, NoDragWithAllFourSelected)
{
    for (s32 a = 0; a < 5; a++)
        give(a, WEP_UZI);
    selected_agent = SELAGENT_ALL;
    equip_slot_pressed(WEP_UZI);
    EXPECT_EQ(mo_weapon, 0);
    equip_drop_on_agent(1);
    EXPECT_TRUE(weapons_has_weapon(cryo_agents.Weapons[4], WEP_UZI));
}

// --- Cheats.

TEST_F(Shop, ResearchCheatsStopAtTheLastItem)
{
    research.WeaponsCompleted = 0;
    research.ModsCompleted = 0;
    for (int i = 0; i < 40; i++)
        equip_cheat_research_weapon();
    EXPECT_EQ(cheat_research_weapon, EQUIP_CHEAT_WEAPON_LAST);
    EXPECT_EQ(research.WeaponsCompleted, 0xFFFFFFFFu);
    for (int i = 0; i < 300; i++)
        cryo_cheat_research_cybmod();
    EXPECT_EQ(cheat_research_cybmods, CRYO_CHEAT_MOD_LAST) << "the count stops at the last mod";
    EXPECT_EQ(research.ModsCompleted, 0xFFFFu);
}

// --- The cryo chamber.

TEST_F(Shop, MissionMaskCases)
{
    struct Case {
        u8 mask;
        s32 row;
        u8 after;
    };
    const Case cases[] = {{0x0F, 1, 0x01}, {0x01, 0, 0x01}, {0x01, 2, 0x07}};
    for (const Case &c : cases) {
        players[0].MissionAgentMask = c.mask;
        cryo_mission_toggle_click(c.row);
        EXPECT_EQ(players[0].MissionAgentMask, c.after) << (int)c.mask << " row " << c.row;
    }
    EXPECT_EQ(count_sample(SMP_FE_BUTTON_ACCEPTED), 3);
    login_control.State = LOGIN_STATE_NETWORK;
    players[0].MissionAgentMask = 0x01;
    cryo_mission_toggle_click(2);
    EXPECT_EQ(players[0].MissionAgentMask, 0x01);
    EXPECT_EQ(count_sample(SMP_FE_BUTTON_REFUSED), 1);
}

TEST_F(Shop, RosterClicks)
{
    cryo_agents.NameIndex[0] = 10;
    cryo_agents.NameIndex[5] = 15;
    give(5, WEP_GRENADE);
    give(5, WEP_GRENADE);
    give(5, WEP_UZI);
    fit(5, CHEST1);
    cryo_agents.FemaleMask = 1u << 5;
    const u8 fp = weapon_fourpack_index(WEP_GRENADE);
    ASSERT_EQ(cryo_agents.FourPacks[5 * FOURPACK_KINDS + fp], 2);

    struct Case {
        u8 state;
        s8 agent;
        bool swaps;
    };
    const Case refused[] = {
        {LOGIN_STATE_NETWORK, 0, false},
        {LOGIN_STATE_SINGLE, SELAGENT_NONE, false},
        {LOGIN_STATE_SINGLE, SELAGENT_ALL, false},  // no single team slot to take the row
    };
    for (const Case &c : refused) {
        samples.clear();
        login_control.State = c.state;
        selected_agent = c.agent;
        cryo_roster_row_click(5);
        EXPECT_EQ(samples, std::vector<u16>{SMP_FE_BUTTON_REFUSED}) << (int)c.agent;
        EXPECT_EQ(cryo_agents.NameIndex[5], 15);
        EXPECT_EQ(cryo_agents.Weapons[4], 0u);
    }
    samples.clear();
    login_control.State = LOGIN_STATE_SINGLE;
    selected_agent = 0;
    cryo_roster_row_click(5);
    EXPECT_EQ(samples.front(), SMP_FE_BUTTON_ACCEPTED);
    EXPECT_EQ(cryo_agents.NameIndex[0], 15);
    EXPECT_EQ(cryo_agents.NameIndex[5], 10);
    EXPECT_EQ(cryo_agents.FemaleMask, 1u);
    EXPECT_EQ(cryo_agents.FourPacks[fp], 2) << "the four-packs go with the agent";
    EXPECT_EQ(cryo_agents.FourPacks[5 * FOURPACK_KINDS + fp], 0);
    EXPECT_EQ(players[0].AgentFourPacks[fp * 4 + 0], 2);
    EXPECT_TRUE(weapons_has_weapon(players[0].AgentWeapons[0], WEP_UZI));
    EXPECT_EQ(cybmod_chest_level(&players[0].AgentMods[0]), 1);
}

TEST_F(Shop, ModsNeedAChestFirst)
{
    screentype = ST_CRYO_CHAMBER;
    selected_agent = 0;
    EXPECT_TRUE(cybmod_available_for_purchase(CHEST1));
    EXPECT_FALSE(cybmod_available_for_purchase(ARMS1));
    EXPECT_TRUE(cybmod_available_for_purchase(SKIN1) == false) << "skin is no chest either";
    fit(0, CHEST1);
    EXPECT_TRUE(cybmod_available_for_purchase(ARMS1));
    selected_agent = SELAGENT_ALL;
    EXPECT_FALSE(cybmod_available_for_purchase(ARMS1)) << "only one of the four has a chest";
    for (s32 a = 1; a < 4; a++)
        fit(a, CHEST1);
    EXPECT_TRUE(cybmod_available_for_purchase(ARMS1));
    research.ModsCompleted = 0;
    EXPECT_FALSE(cybmod_available_for_purchase(ARMS1));
    login_control.State = LOGIN_STATE_NETWORK;
    login_control.TechLevel = mod_tech_level[ARMS1];
    EXPECT_TRUE(cybmod_available_for_purchase(ARMS1));
}

TEST_F(Shop, FittingForAllFourStopsAtTheFirstUnaffordable)
{
    screentype = ST_CRYO_CHAMBER;
    selected_agent = SELAGENT_ALL;
    selected_mod = CHEST1;
    fit(1, CHEST1);  // agent 1 refuses the mod it has: not charged
    const s32 price = mod_defs[CHEST1].Cost * 10;
    ingame.Credits = 2 * price + price / 2;
    EXPECT_EQ(do_equip_offer_buy(1), 1);
    EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[0]), 1);
    EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[2]), 1);
    EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[3]), 0) << "the money ran out";
    EXPECT_EQ(ingame.Credits, price / 2);
    EXPECT_EQ(ingame.Expenditure, 2 * price);
    EXPECT_EQ(selected_mod, 0) << "the offer is taken away";
}

// --- The body view, over a fake animation player.

struct FakeSlot {
    s32 frames = 3;
    s32 frame = 0;
    bool open = false;
};
FakeSlot fake_slots[AniSl_SLOTS_COUNT];
struct FileAsked {
    u8 slot, part, kind, chest;
};
std::vector<FileAsked> files_asked;
s32 frame_w = 93, frame_h = 197;
std::vector<u8> frame_pixels;
std::vector<std::string> pictures_asked;
std::vector<u8> picture;
s32 picture_len = -1;

void fake_set_file(u8 slot, u8 part, u8 kind)
{
    files_asked.push_back({slot, part, kind, kind == 1 ? old_flic_mods[0] : flic_mods[0]});
}
TqBool fake_open(u8 slot)
{
    fake_slots[slot].frame = 0;
    fake_slots[slot].open = true;
    return true;
}
s32 fake_next(u8 slot)
{
    FakeSlot &s = fake_slots[slot];
    if (s.frame >= s.frames) {
        s.frame = 0;
        return 1;
    }
    s.frame++;
    return 0;
}
s32 fake_prev(u8 slot)
{
    FakeSlot &s = fake_slots[slot];
    const s32 n = s.frame != 0 ? s.frame - 1 : s.frames;
    if (n >= 1) {
        s.frame = n;
        return 0;
    }
    return 1;
}
void fake_clear(u8) {}
const u8 *fake_frame(u8, s32 *w, s32 *h, s32 *pitch)
{
    *w = frame_w;
    *h = frame_h;
    *pitch = frame_w;
    frame_pixels.assign((size_t)frame_w * frame_h, 0x5A);
    return frame_pixels.data();
}
s32 fake_load(const char *fname, const u8 **pp)
{
    pictures_asked.emplace_back(fname);
    *pp = picture.data();
    return picture_len;
}

constexpr u8 GUARD = 0xEE;
constexpr size_t GUARD_BYTES = 4096;

class BodyView : public Shop {
protected:
    std::vector<u8> block;
    ScreenBox box{};

    void SetUp() override
    {
        Shop::SetUp();
        screentype = ST_CRYO_CHAMBER;
        blokey_anim = BlokeyAnimApi{fake_set_file, fake_open, fake_next, fake_prev, fake_clear, fake_frame, fake_load};
        for (FakeSlot &s : fake_slots)
            s = FakeSlot{};
        files_asked.clear();
        pictures_asked.clear();
        frame_w = 93;
        frame_h = 197;
        picture.assign(blokey_buf_size(0), 0x33);
        picture_len = (s32)picture.size();
        block.assign(GUARD_BYTES + FE_CYBORG_PART_BUF_SIZE + GUARD_BYTES, GUARD);
        cryo_cyborg_part_buf = block.data() + GUARD_BYTES;
        game_projector_speed = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        box = ScreenBox{};
        box.X = 212;
        box.Y = 122;
        box.Width = 203;
        box.Height = 303;
    }
    void TearDown() override
    {
        blokey_anim = blokey_anim_default;
        cryo_cyborg_part_buf = nullptr;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        Shop::TearDown();
    }
    bool guards_intact() const
    {
        for (size_t i = 0; i < GUARD_BYTES; i++)
            if (block[i] != GUARD || block[block.size() - 1 - i] != GUARD)
                return false;
        return true;
    }
    // The first draw, then steps until nothing is left to do or a limit.
    void step(int frames)
    {
        if (!(box.Flags & 0x8000))
            show_cryo_blokey(&box);
        for (int i = 0; i < frames; i++)
            draw_blokey_body_mods(&box);
    }
    void fit_all_four_parts(s32 agent)
    {
        fit(agent, CHEST1);
        fit(agent, ARMS1);
        fit(agent, LEGS1);
        fit(agent, BRAIN1);
    }
};

TEST_F(BodyView, AllFourShowTheWeakest)
{
    fit_all_four_parts(0);
    fit(1, CHEST2);
    fit(1, 5);  // arms 2
    fit(2, CHEST2);
    fit(3, CHEST2);
    fit(3, 3);  // legs 3
    selected_agent = SELAGENT_ALL;
    u8 levels[BLOKEY_PARTS];
    update_flic_mods(levels);
    EXPECT_EQ(levels[BLOKEY_CHEST], 1);
    EXPECT_EQ(levels[BLOKEY_ARMS], 0);
    EXPECT_EQ(levels[BLOKEY_BRAIN], 0);
    EXPECT_EQ(levels[BLOKEY_LEGS], 0);
    selected_agent = 1;
    update_flic_mods(levels);
    EXPECT_EQ(levels[BLOKEY_CHEST], 2);
    EXPECT_EQ(levels[BLOKEY_ARMS], 2);
    selected_agent = SELAGENT_NONE;
    update_flic_mods(levels);
    EXPECT_EQ(levels[BLOKEY_CHEST] | levels[BLOKEY_ARMS] | levels[BLOKEY_BRAIN] | levels[BLOKEY_LEGS], 0);
}

TEST_F(BodyView, BreathingStartsAfterTheCompletionSample)
{
    fit_all_four_parts(0);
    selected_agent = 0;
    sample_134_playing = true;
    step(40);
    // The four parts went on, chest first.
    ASSERT_EQ(files_asked.size(), 4u);
    for (u8 p = 0; p < 4; p++) {
        EXPECT_EQ(files_asked[p].part, p);
        EXPECT_EQ(files_asked[p].kind, 2);
    }
    EXPECT_EQ(count_sample(SMP_BLOKEY_COMPLETE), 1);
    EXPECT_NE(current_drawing_mod, BLOKEY_BREATHING) << "waits while sample 134 plays";
    sample_134_playing = false;
    step(2);
    ASSERT_EQ(files_asked.size(), 5u);
    EXPECT_EQ(files_asked[4].slot, AniSl_CYBORG_BRTH);
    EXPECT_EQ(files_asked[4].kind, 0);
    EXPECT_EQ(count_sample(SMP_BLOKEY_BREATH_IN), 1);
    step(BLOKEY_BREATH_FULL + 4);
    EXPECT_EQ(current_drawing_mod, BLOKEY_BREATHING);
    EXPECT_EQ(count_sample(SMP_BLOKEY_BREATH_OUT), 1);
    EXPECT_EQ(count_sample(SMP_BLOKEY_BREATH_IN), 2);
    EXPECT_TRUE(guards_intact());
}

TEST_F(BodyView, NewChestTakesOffAndPutsBackEveryLimb)
{
    fit_all_four_parts(0);
    selected_agent = 0;
    step(60);
    ASSERT_EQ(current_drawing_mod, BLOKEY_BREATHING);
    files_asked.clear();
    ingame.Credits = 1000000;
    selected_mod = CHEST2;
    ASSERT_EQ(do_equip_offer_buy(1), 1);
    step(120);
    std::vector<std::array<u8, 3>> got;
    for (const FileAsked &f : files_asked)
        got.push_back({f.part, f.kind, f.chest});
    const std::vector<std::array<u8, 3>> want = {
        {BLOKEY_BRAIN, 1, 1}, {BLOKEY_ARMS, 1, 1}, {BLOKEY_LEGS, 1, 1}, {BLOKEY_CHEST, 1, 1},
        {BLOKEY_CHEST, 2, 2}, {BLOKEY_BRAIN, 2, 2}, {BLOKEY_ARMS, 2, 2}, {BLOKEY_LEGS, 2, 2},
        {0, 0, 2},  // breathing again
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(count_sample(SMP_BLOKEY_TAKE_OFF), 4);
    EXPECT_EQ(std::memcmp(old_flic_mods, flic_mods, 4), 0);
    EXPECT_TRUE(guards_intact());
}

// A second visit after one that ended breathing: the box is drawn anew (its
// static bit is clear again), the part buffers, which the background shares,
// are cleared, every part is put on again chest first, and the breathing
// starts afresh after the completion sample; the earlier visit's breathing
// animation is not taken up.
TEST_F(BodyView, ASecondVisitBuildsTheFigureAgainAndBreathesAfresh)
{
    fit_all_four_parts(0);
    selected_agent = 0;
    step(60);
    ASSERT_EQ(current_drawing_mod, BLOKEY_BREATHING);
    step(10);  // the breathing runs on
    // Leaving the page and coming back: the box starts over.
    box.Flags = 0;
    files_asked.clear();
    samples.clear();
    show_cryo_blokey(&box);
    EXPECT_EQ(current_drawing_mod, BLOKEY_BACKGROUND);
    u8 *chest = cryo_cyborg_part_buf_ptr(BLOKEY_CHEST);
    chest[0] = 0x77;  // the background's bytes over the parts
    step(1);
    EXPECT_EQ(current_drawing_mod, BLOKEY_CHEST);
    EXPECT_EQ(chest[0], 0) << "the part buffers are cleared";
    EXPECT_EQ(cryo_cyborg_part_buf_ptr(BLOKEY_LEGS)[0], 0) << "the part buffers are cleared";
    step(60);
    std::vector<std::array<u8, 3>> got;
    for (const FileAsked &f : files_asked)
        got.push_back({f.slot, f.part, f.kind});
    const std::vector<std::array<u8, 3>> want = {
        {AniSl_CYBORG_INOUT, BLOKEY_CHEST, 2}, {AniSl_CYBORG_INOUT, BLOKEY_BRAIN, 2},
        {AniSl_CYBORG_INOUT, BLOKEY_ARMS, 2}, {AniSl_CYBORG_INOUT, BLOKEY_LEGS, 2},
        {AniSl_CYBORG_BRTH, 0, 0},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(count_sample(SMP_BLOKEY_COMPLETE), 1);
    EXPECT_EQ(current_drawing_mod, BLOKEY_BREATHING);
    EXPECT_TRUE(guards_intact());
}

// A part taken off and not put on again leaves its place empty: the last
// frame of its take-off (the part still on) is not shown on.
TEST_F(BodyView, APartTakenOffForGoodLeavesItsPlaceEmpty)
{
    fit(0, CHEST1);
    fit(0, LEGS1);
    selected_agent = 0;
    step(30);
    ASSERT_EQ(cryo_cyborg_part_buf_ptr(BLOKEY_LEGS)[0], 0x5A) << "the put-on's last frame";
    files_asked.clear();
    selected_agent = 1;  // no mods: as the agent selector leaves it
    update_flic_mods(flic_mods);
    set_mod_draw_states_flag08();
    step(30);
    ASSERT_EQ(files_asked.size(), 2u);
    for (const FileAsked &f : files_asked)
        EXPECT_EQ(f.kind, 1) << "taken off, nothing put on";
    for (u8 p : {BLOKEY_CHEST, BLOKEY_LEGS}) {
        EXPECT_EQ(mod_draw_states[p] & (MDS_PUT_ON | MDS_TAKE_OFF | MDS_PRESENT), 0) << (int)p;
        EXPECT_EQ(cryo_cyborg_part_buf_ptr(p)[0], 0) << (int)p;
    }
    EXPECT_TRUE(guards_intact());
}

TEST_F(BodyView, SkipShowsTheFinalFigure)
{
    fit_all_four_parts(0);
    selected_agent = 0;
    step(2);
    ASSERT_TRUE(mod_draw_states[BLOKEY_CHEST] & MDS_PUT_ON);
    pictures_asked.clear();
    lqKeyOn[KC_SPACE] = 1;
    step(1);
    EXPECT_EQ(lqKeyOn[KC_SPACE], 0) << "Space is consumed";
    EXPECT_EQ(pictures_asked.size(), 4u) << "every part's picture at once";
    EXPECT_EQ(std::memcmp(old_flic_mods, flic_mods, 4), 0);
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        EXPECT_EQ(mod_draw_states[p] & (MDS_PUT_ON | MDS_TAKE_OFF | MDS_CHANGE), 0) << (int)p;
    EXPECT_EQ(cryo_cyborg_part_buf_ptr(BLOKEY_CHEST)[0], 0x33);
    const size_t asked = files_asked.size();
    step(3);
    EXPECT_EQ(files_asked.size(), asked + 1) << "only the breathing starts";
    EXPECT_EQ(files_asked.back().kind, 0);
}

// Pictures and frames of any size fill only their own buffer: a longer file
// gives only the rectangle's bytes, a shorter one is padded with zeros, a
// frame of another size copies the rows and columns it shares.
TEST_F(BodyView, WrongSizePicturesAndFramesStayInTheirBuffers)
{
    struct Case {
        s32 len;
        u32 filled;
    };
    const u32 size1 = blokey_buf_size(BLOKEY_BRAIN);
    const Case cases[] = {{100000, size1}, {100, 100}, {3, 0}, {-1, 0}};
    for (const Case &c : cases) {
        block.assign(block.size(), GUARD);
        picture.assign(c.len > 0 ? (size_t)c.len : 1, 0x33);
        picture_len = c.len;
        u8 levels[4] = {1, 0, 0, 0};
        cryo_cyborg_part_buf_blokey_static_load(levels, BLOKEY_BRAIN);
        const u8 *b = cryo_cyborg_part_buf_ptr(BLOKEY_BRAIN);
        for (u32 i = 0; i < size1; i++)
            ASSERT_EQ(b[i], i < c.filled ? 0x33 : 0) << c.len << " at " << i;
        EXPECT_EQ(b[size1], GUARD) << "the arms' buffer is untouched";
        EXPECT_EQ(b[-1], GUARD) << "the chest's buffer is untouched";
    }
    // Frames: larger and smaller than the chest's 93 x 197.
    for (auto [w, h] : {std::pair{300, 400}, std::pair{10, 5}}) {
        block.assign(block.size(), GUARD);
        frame_w = w;
        frame_h = h;
        cryo_cyborg_part_buf_blokey_fli_frame_copy(BLOKEY_CHEST, AniSl_CYBORG_INOUT);
        const u8 *b = cryo_cyborg_part_buf_ptr(BLOKEY_CHEST);
        const u32 pitch = raw_file_scanline(93);
        for (u32 y = 0; y < 197; y++)
            for (u32 x = 0; x < pitch; x++)
                ASSERT_EQ(b[y * pitch + x], (x < 93 && x < (u32)w && y < (u32)h) ? 0x5A : 0) << w << " " << x << "," << y;
        EXPECT_EQ(b[blokey_buf_size(BLOKEY_CHEST)], GUARD);
        EXPECT_TRUE(guards_intact());
    }
    // The breathing frame, the largest, into its buffer.
    frame_w = 500;
    frame_h = 500;
    block.assign(block.size(), GUARD);
    cryo_cyborg_part_buf_blokey_fli_frame_copy(BLOKEY_BUF_BREATH, AniSl_CYBORG_BRTH);
    EXPECT_EQ(cryo_cyborg_part_buf_ptr(BLOKEY_LEGS)[0], GUARD) << "the legs stay under the breathing frame";
    EXPECT_TRUE(guards_intact());
}

TEST(BodyViewBuffers, PartsAndBackgroundShareTheReservedBlock)
{
    EXPECT_EQ(cryo_cyborg_part_buf_max_size(), FE_CYBORG_PART_BUF_SIZE);
    EXPECT_EQ(blokey_buf_size(BLOKEY_BUF_BKGND), 140u * 295u);
}

// The figure reaches the screen through the special blits: the background
// remapped as table[256 * figure + screen] (the ghost table is not
// symmetric), a part with colour 0 left out, neither with the rows' padding;
// the graphics window and the draw flags are put back.
TEST_F(BodyView, FigureIsDrawnThroughTheSpecialBlits)
{
    const TqDisplay saved_display = lqDisplay;
    std::vector<u8> screen(640 * 480, 9);
    lqDisplay.WScreen = screen.data();
    lqDisplay.GraphicsScreenWidth = 640, lqDisplay.GraphicsScreenHeight = 480;
    LqScreenSetGraphicsWindow(0, 0, 640, 480);
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    std::vector<u8> kept(fe_extra_ghost_table, fe_extra_ghost_table + FE_EXTRA_GHOST_TABLE_SIZE);
    for (u32 i = 0; i < FE_EXTRA_GHOST_TABLE_SIZE; i++)
        fe_extra_ghost_table[i] = (u8)((i >> 8) ^ 0x40);  // the row: the figure's pixel
    show_cryo_blokey(&box);  // places the figure at the box
    const s32 ox = box.X + 63, oy = box.Y + 1;
    u8 *bk = cryo_cyborg_part_buf_ptr(BLOKEY_BUF_BKGND);
    for (u32 i = 0; i < blokey_buf_size(BLOKEY_BUF_BKGND); i++)
        bk[i] = (u8)(1 + i % 140);  // column + 1, the padding column 140
    blokey_bkgnd_data_to_screen();
    auto at = [&](s32 x, s32 y) { return screen[(size_t)y * 640 + x]; };
    EXPECT_EQ(at(ox, oy), 1 ^ 0x40);
    EXPECT_EQ(at(ox + 138, oy + 294), 139 ^ 0x40);
    EXPECT_EQ(at(ox + 139, oy + 10), 9) << "the padding is not drawn";
    EXPECT_EQ(at(ox - 1, oy), 9);
    EXPECT_EQ(at(ox, oy + 295), 9);
    // The parts over it: colour 0 is see-through.
    std::fill(screen.begin(), screen.end(), 9);
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        cryo_cyborg_part_buf_clear(p);
    u8 *chest = cryo_cyborg_part_buf_ptr(BLOKEY_CHEST);
    const BlokeyRect &r = equip_blokey_rect[BLOKEY_CHEST];
    const u32 pitch = raw_file_scanline((u32)r.W);
    for (u32 y = 0; y < (u32)r.H; y++)
        for (u32 x = 0; x < pitch; x++)
            chest[y * pitch + x] = (u8)((x % 2) ? 0 : 200);
    blokey_part_buf_static_data_to_screen();
    EXPECT_EQ(at(ox + r.X, oy + r.Y), 200);
    EXPECT_EQ(at(ox + r.X + 1, oy + r.Y), 9);
    EXPECT_EQ(at(ox + r.X + 92, oy + r.Y + 196), 200);
    EXPECT_EQ(at(ox + r.X + 94, oy + r.Y), 9) << "the padding is not drawn";
    EXPECT_EQ(lqDisplay.GraphicsWindowWidth, 640);
    EXPECT_EQ(lqDisplay.GraphicsWindowHeight, 480);
    EXPECT_EQ(lqDisplay.DrawFlags, DRAW_ONE_COLOUR);
    std::memcpy(fe_extra_ghost_table, kept.data(), kept.size());
    lqDisplay = saved_display;
}

} // namespace

// --- The pages on the sample installation.

namespace {

constexpr int W = 640, H = 480;

class ShopPages : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area, pages, anim_scratch_block;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        game_dirs[DirPlace_DataEquip].path = "data/equip";
        game_dirs[DirPlace_QDataEquip].path = "qdata/equip";
        pages.assign(2 * TEXTURE_PAGE_SIZE, 0);
        vec_tmap[4] = pages.data();
        vec_tmap[5] = pages.data() + TEXTURE_PAGE_SIZE;
        anim_scratch_block.assign(TEXTURE_PAGE_SIZE + 4096, 0);
        scratch_buf1 = anim_scratch_block.data();
        scratch_buf1_size = (u32)anim_scratch_block.size();
        embanim_init();
        init_screen_boxes();
    }
    static void TearDownTestSuite()
    {
        fe_sample_teardown();
        vec_tmap[4] = vec_tmap[5] = nullptr;
        scratch_buf1 = nullptr;
        scratch_buf1_size = 0;
        ASM_setup_host_sub6();
    }
    void SetUp() override
    {
        samples.clear();
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = sample_playing;
        sample_134_playing = false;
        reset_weapon_defs();
        weapon_defs[WEP_UZI].Cost = 40;
        research = Research{};
        research.CurrentWeapon = research.CurrentMod = RESEARCH_NONE;
        for (u8 k : {WEP_UZI, WEP_GRENADE, WEP_PERSUADER, WEP_MEDIKIT})
            research_weapon_complete(k);
        research.ModsCompleted = 0x0FFF;
        cryo_agents = CryoAgents{};
        cryo_agents.NumAgents = 6;
        cryo_agents_assign_random_names_and_sex();
        // The roster's list counts the agents anew and shows its top.
        reset_cryo_screen_player_state();
        cryo_agent_list_box.TextTopLine = 0;
        cryo_agent_list_box.ScrollBarPos = 0;
        std::memset(&players[0], 0, sizeof(players[0]));
        local_player_no = 0;
        login_control.State = LOGIN_STATE_SINGLE;
        ingame.Credits = 50000;
        ingame.Expenditure = 0;
        selected_agent = 0;
        selected_weapon = 0;
        selected_mod = 0;
        display_box_content = 0;
        edit_flag = 0;
        game_projector_speed = 1;  // the widgets open at once
        lqDisplay.LeftPressed = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    }
    void TearDown() override
    {
        game_projector_speed = 0;
        gui_play_sample_fn = nullptr;
        gui_sample_playing_fn = nullptr;
        screentype = ST_NONE;
    }
    // Menu frames: each opens with the back buffer, as the menus do.
    static void frames(int n)
    {
        for (int i = 0; i < n; i++) {
            std::memcpy(wscreen, back_buffer, sizeof(wscreen));
            purple_draw_index = 0;
            text_buf_pos = W * H;
            show_current_page_frame();
            draw_purple_screen();
        }
    }
    // The two pages with a display area, the box that holds it and its click.
    struct DisplayPage {
        u8 change;
        ScreenTextBox *box;
        TqBool (*input)(ScreenTextBox *);
    };
    static constexpr DisplayPage display_pages[] = {
        {5, &equip_display_box, input_display_box_content_wep},
        {4, &cryo_cybmod_list_box, input_display_box_content_mod},
    };
    // Offers the SMG on the equipment page, the first chest in the cryo
    // chamber; their description.
    static const char *offer_display_item(u8 change)
    {
        if (change == 5) {
            selected_weapon = WEP_UZI;
            equip_update_for_selected_weapon();
            return weapon_description_text(WEP_UZI);
        }
        selected_mod = CHEST1;
        cryo_update_for_selected_cybmod();
        return cybmod_description_text(CHEST1);
    }
    // Frames as the menus draw them: each starts from the back buffer.
    static void menu_frames(int n)
    {
        for (int i = 0; i < n; i++) {
            std::memcpy(wscreen, back_buffer, (size_t)W * H);
            frames(1);
        }
    }
    static void show_current_page_frame()
    {
        if (screentype == ST_EQUIPMENT)
            show_equipment_screen();
        else
            show_cryo_chamber_screen();
    }
    static void enter(u8 change)
    {
        change_screen = change;
        apply_change_screen();
        menu_screen_redraw();
        frames(3);
    }
    // One frame of the page; whether it queued the text.
    static bool frame_queues_text(const char *text)
    {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_current_page_frame();
        bool found = false;
        for (u16 i = 0; i < purple_draw_index; i++)
            found |= purple_draw_list[i].Type == PuDT_TEXT && purple_draw_list[i].U.Text.Text != nullptr &&
                std::strcmp(purple_draw_list[i].U.Text.Text, text) == 0;
        draw_purple_screen();
        return found;
    }
    static void press_at(s32 x, s32 y)
    {
        lqDisplay.LeftPressed = 1;
        lqDisplay.MousePressX = lqDisplay.MouseX = x;
        lqDisplay.MousePressY = lqDisplay.MouseY = y;
    }
    // Frames of the menus as the game runs them: the input latches, the
    // page, the page switch at the frame's end.
    static void loop_frames(int n)
    {
        menu_entry_state = 1;
        lqDisplay.ScreenMode = (u16)screen_mode_menu;
        reload_menu_flags = 0;
        for (int i = 0; i < n; i++)
            show_menu_screen();
    }
    static void loop_enter(u8 change)
    {
        change_screen = change;
        loop_frames(1);
        ASSERT_EQ(change_screen, 0);
        loop_frames(20);
    }
    static void loop_click(s32 x, s32 y, int n = 2)
    {
        press_at(x, y);
        loop_frames(n);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
    // A press and release of a button with the pointer over it.
    static void loop_button(const ScreenButton &b)
    {
        lqDisplay.MouseX = (s16)(b.X + b.Width / 2);
        lqDisplay.MouseY = (s16)(b.Y + b.Height / 2);
        lqDisplay.LeftHeld = 1;
        loop_frames(1);
        lqDisplay.LeftHeld = 0;
        loop_frames(1);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
    // A click on the first row of the page's list.
    static void loop_click_first_row()
    {
        const ScreenTextBox &b = screentype == ST_EQUIPMENT ? equip_list_box : cryo_cybmod_list_box;
        loop_click(b.X + 20, b.Y + b.ScrollWindowOffset + 4 + 3);
    }
    static void loop_key(u8 key)
    {
        lqKeyOn[key] = 1;
        loop_frames(2);
    }
    // The texts the page queues in a window starting at x, in order, in a
    // frame with no input.
    static std::vector<std::string> queued_texts_at(s32 x)
    {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_current_page_frame();
        std::vector<std::string> texts;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && it.U.Text.WindowX == x)
                texts.push_back(it.U.Text.Text);
        }
        draw_purple_screen();
        return texts;
    }
};
std::vector<u8> ShopPages::scratch, ShopPages::small_font_area, ShopPages::pages, ShopPages::anim_scratch_block;
u8 ShopPages::wscreen[W * H];

// The list shows the sample's weapons; a click on the first row offers the
// SMG, BUY charges its price and the agent's first slot shows its icon in
// colour 174.
TEST_F(ShopPages, EquipmentListOfferAndSlot)
{
    enter(5);
    ASSERT_EQ(screentype, ST_EQUIPMENT);
    EXPECT_EQ(equip_list_box.Lines, 4) << "SMG, grenade, persuader, medikit";
    const s32 row_x = equip_list_box.X + 20, row_y = equip_list_box.Y + equip_list_box.ScrollWindowOffset + 4 + 3;
    press_at(row_x, row_y);
    purple_draw_index = 0;
    show_equipment_screen();
    ASSERT_EQ(selected_weapon, WEP_UZI);
    EXPECT_STREQ(equip_cost_text, "4000");
    EXPECT_STREQ(equip_name_box.Text, weapon_full_name(WEP_UZI));
    EXPECT_FALSE(equip_offer_is_sell());
    // The offer and its price stay on the page in the frames after.
    frames(2);
    EXPECT_TRUE(frame_queues_text(equip_offer_buy_button.Text)) << "the offer button";
    EXPECT_TRUE(frame_queues_text("4000")) << "the price";
    ASSERT_EQ(equip_offer_buy_button.CallBackFn(1), 1);
    EXPECT_EQ(ingame.Credits, 46000);
    frames(1);
    purple_draw_index = 0;
    show_equipment_screen();
    bool icon = false;
    for (u16 i = 0; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        icon |= it.Type == PuDT_SPRITE && it.U.Sprite.X == weapon_slots.X + 5 && it.U.Sprite.Y == weapon_slots.Y + 5 &&
            (it.Flags & DRAW_ONE_COLOUR) && it.U.Sprite.Colour == EQ_COLOUR_ICON;
    }
    EXPECT_TRUE(icon) << "the first slot's icon in colour 174";
}

// A weapon offered for sale, chosen with a click on an agent's slot, shows
// its name and its picture as a weapon offered from the list does, while
// the pointer rests where it clicked (the release stays latched until the
// next press, as the mouse leaves it).
TEST_F(ShopPages, ASaleOfferShowsTheWeaponsNameAndPicture)
{
    struct Case {
        const char *what;
        s32 x, y;
        bool sells;
    };
    const Case cases[] = {
        {"list row", equip_list_box.X + 20, equip_list_box.Y + equip_list_box.ScrollWindowOffset + 4 + 3, false},
        {"agent's slot", weapon_slots.X + 20, weapon_slots.Y + 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(player_cryo_add_weapon_one(0, WEP_UZI));
        enter(5);
        frames(20);
        press_at(c.x, c.y);
        lqDisplay.LeftHeld = 1;
        frames(1);
        lqDisplay.LeftHeld = 0;
        lqDisplay.LeftReleased = 1;
        frames(1);
        ASSERT_EQ(selected_weapon, WEP_UZI);
        ASSERT_EQ(equip_offer_is_sell(), c.sells);
        const std::string name = weapon_full_name(WEP_UZI);
        bool named = false, pictured = false;
        for (int i = 0; i < 20 && !(named && pictured); i++) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            show_current_page_frame();
            for (u16 n = 0; n < purple_draw_index; n++) {
                const PurpleDrawItem &it = purple_draw_list[n];
                named |= it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && name == it.U.Text.Text &&
                    it.U.Text.WindowX >= equip_name_box.X && it.U.Text.WindowX < equip_name_box.X + equip_name_box.Width;
                pictured |= it.Type == PuDT_FLIC && it.U.Flic.Function == weapon_flic_data_to_screen;
            }
            draw_purple_screen();
        }
        EXPECT_TRUE(named) << "the name box shows \"" << name << "\"";
        EXPECT_TRUE(pictured) << "the display box shows the weapon's picture";
        EXPECT_EQ(equip_offer_is_sell(), c.sells);
        lqDisplay.LeftReleased = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
}

// A list longer than it shows scrolls; its scroll column is drawn anew every
// frame and never kept in the background, so no second thumb shows through
// its track after a scroll: the cryo chamber's roster of 20 agents, the
// equipment page's list of every weapon kind.
TEST_F(ShopPages, ScrolledListsShowOneThumb)
{
    struct Case {
        const char *what;
        u8 page;
        ScreenTextBox *box;
    };
    const Case cases[] = {{"roster", 4, &cryo_agent_list_box}, {"weapons", 5, &equip_list_box}};
    cryo_agents.NumAgents = 20;
    cryo_agents_assign_random_names_and_sex();
    for (u8 k = 1; k < WEAPON_TYPES_COUNT; k++)
        research_weapon_complete(k);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenTextBox *box = c.box;
        std::memset(back_buffer, 0, (size_t)W * H);
        enter(c.page);
        ASSERT_TRUE(box->Flags & GBxFlg_TextBoxScrollBar);
        ASSERT_LT(box->ScrollBarSize, box->ScrollWindowHeight) << "the thumb can move";
        lqDisplay.MouseX = (s16)(box->X + box->Width / 2);
        lqDisplay.MouseY = (s16)(box->Y + box->Height / 2);
        lqDisplay.WheelDownCount = 3;
        frames(2);
        EXPECT_EQ(box->TextTopLine, 3);
        const s32 track_x = box->X + box->Width - 12, track_top = box->Y + box->ScrollWindowOffset + 5;
        for (s32 y = track_top; y < track_top + box->ScrollWindowHeight; y++)
            EXPECT_NE(back_buffer[y * W + track_x + 2], 174) << "row " << y - track_top;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
}

// The mod list scrolls by listed mods: with the first two leg mods not
// researched and every other mod on offer, the list scrolled to its end
// shows the last mod, and a click on its row offers it.
TEST_F(ShopPages, ModListScrolledToItsEndReachesTheLastMod)
{
    research.ModsCompleted = 0xFFFF & ~0x3u;
    ASSERT_TRUE(player_cryo_add_cybmod(0, CHEST1));
    enter(4);
    ScreenTextBox &b = cryo_cybmod_list_box;
    ASSERT_EQ(b.Lines, MOD_LAST - 2);
    ASSERT_TRUE(b.Flags & GBxFlg_TextBoxScrollBar) << "the list is longer than it shows";
    lqDisplay.MouseX = (s16)(b.X + b.Width / 2);
    lqDisplay.MouseY = (s16)(b.Y + b.Height / 2);
    lqDisplay.WheelDownCount = MOD_LAST;
    frames(2);
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    ASSERT_GT(b.TextTopLine, 0) << "scrolled";
    const std::string last_level = fe_gtext_cybmod_level(MOD_LAST);
    purple_draw_index = 0;
    text_buf_pos = W * H;
    show_current_page_frame();
    const PurpleText *row = nullptr;
    for (u16 i = 0; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && last_level == it.U.Text.Text)
            row = &it.U.Text;
    }
    ASSERT_NE(row, nullptr) << "\"" << last_level << "\" is not listed at the list's end";
    const s32 x = row->WindowX + 20, y = row->WindowY + row->Y + 2;
    draw_purple_screen();
    press_at(x, y);
    frames(1);
    EXPECT_EQ(selected_mod, MOD_LAST);
}

// The mod list is counted again whenever the mods it lists change while the
// page shows: another agent chosen by key or panel, all four chosen, a
// roster agent swapped into the chosen slot. Scrolled to its end it shows
// the last mod the selection can be fitted, whether the list grew or
// shrank. Agent 1 has no chest, the others and roster agent 6 have one.
TEST_F(ShopPages, ModListFollowsTheChosenAgent)
{
    struct Case {
        const char *what;
        s8 agent;
        std::function<void()> choose;
    };
    const ScreenShape &panel0 = equip_agent_select_shapes[0];
    const ScreenTextBox &roster = cryo_agent_list_box;
    const Case cases[] = {
        {"key 1", 1, [] { loop_key(KC_1); }},
        {"agent panel 1", 1, [&] { loop_click(panel0.PtX[1] + 10, panel0.PtY[1] + 5); }},
        {"all four by key", 0, [] { loop_key(KC_5); }},
        {"roster row 6 into slot 2", 1,
            [&] { loop_click(roster.X + 100, roster.Y + roster.ScrollWindowOffset + 4 + 3 + 5 * CRYO_ROW_PITCH + 10); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        research.ModsCompleted = 0xFFFF;
        for (s32 a : {0, 2, 3, 5})
            ASSERT_TRUE(player_cryo_add_cybmod(a, CHEST1));
        selected_agent = c.agent;
        loop_enter(4);
        ASSERT_EQ(screentype, ST_CRYO_CHAMBER);
        const s8 before = selected_agent;
        c.choose();
        ASSERT_NE(selected_agent == before, cryo_agents.Mods[1] == 0) << "the choice was made";
        u8 last = 0;
        for (u8 m = 1; m <= MOD_LAST; m++)
            if (cybmod_available_for_purchase(m))
                last = m;
        ASSERT_NE(last, 0);
        ScreenTextBox &b = cryo_cybmod_list_box;
        lqDisplay.MouseX = (s16)(b.X + b.Width / 2);
        lqDisplay.MouseY = (s16)(b.Y + b.Height / 2);
        lqDisplay.WheelDownCount = MOD_LAST;
        loop_frames(3);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        const std::vector<std::string> rows = queued_texts_at(b.X + 4);
        const std::string name = fe_gtext_cybmod_group_type_name(last), level = fe_gtext_cybmod_level(last);
        bool shown = false;
        for (size_t i = 0; i + 1 < rows.size(); i++)
            shown |= rows[i] == name && rows[i + 1] == level;
        EXPECT_TRUE(shown) << "the row of \"" << level << "\" among " << rows.size() / 2 << " rows";
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
}

// In a network game the host's tech level arrives while a shop page shows:
// each list counts the items the new level brings, and scrolled to its end
// shows the last of them.
TEST_F(ShopPages, ListsFollowTheHostsTechLevel)
{
    for (const u8 change : {(u8)5, (u8)4}) {
        SCOPED_TRACE(change);
        SetUp();
        login_control.State = LOGIN_STATE_NETWORK;
        login_control.TechLevel = 1;
        research.ModsCompleted = 0;
        ASSERT_TRUE(player_cryo_add_cybmod(0, CHEST1));
        loop_enter(change);
        // The host's record, as the lobby's exchange hands it over.
        login_control.TechLevel = 8;
        network_players[0].Type = NPAct_TECH_LEVEL;
        net_player_action_prepare(0);
        login_control.TechLevel = 1;
        net_player_action_execute(0, 0);
        ASSERT_EQ(login_control.TechLevel, 8);
        ScreenTextBox &b = change == 5 ? equip_list_box : cryo_cybmod_list_box;
        std::string last;
        for (u8 k = 1; k <= EQUIP_WEAPON_LIST_LAST && change == 5; k++)
            if (weapon_available_for_purchase(k))
                last = weapon_full_name(k);
        for (u8 m = 1; m <= MOD_LAST && change == 4; m++)
            if (cybmod_available_for_purchase(m))
                last = fe_gtext_cybmod_level(m);
        lqDisplay.MouseX = (s16)(b.X + b.Width / 2);
        lqDisplay.MouseY = (s16)(b.Y + b.Height / 2);
        lqDisplay.WheelDownCount = WEAPON_TYPES_COUNT;
        loop_frames(3);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        const std::vector<std::string> rows = queued_texts_at(b.X + 4);
        EXPECT_NE(std::find(rows.begin(), rows.end(), last), rows.end()) << "\"" << last << "\" is listed";
        login_control.State = LOGIN_STATE_SINGLE;
    }
}

// A skin offered to an agent with a chest closes when an agent without one
// is chosen, as the list no longer shows it: where BUY stood nothing is
// fitted and nothing charged.
TEST_F(ShopPages, AModOfferClosesForAnAgentWhoCannotHaveIt)
{
    research.ModsCompleted = 0;
    for (u8 m : {CHEST1, SKIN1})
        research_cymod_complete(m);
    ASSERT_TRUE(player_cryo_add_cybmod(0, CHEST1));
    loop_enter(4);
    // The skin's row: the group name of the list's second row.
    const ScreenTextBox &b = cryo_cybmod_list_box;
    purple_draw_index = 0;
    text_buf_pos = W * H;
    show_current_page_frame();
    s32 row_y = -1;
    for (u16 i = 0; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && it.U.Text.WindowX == b.X + 4 &&
            std::string(fe_gtext_cybmod_group_type_name(SKIN1)) == it.U.Text.Text)
            row_y = it.U.Text.WindowY + it.U.Text.Y + 2;
    }
    draw_purple_screen();
    ASSERT_GE(row_y, 0);
    loop_click(b.X + 20, row_y);
    ASSERT_EQ(selected_mod, SKIN1);
    loop_frames(20);
    loop_key(KC_2);
    ASSERT_EQ(selected_agent, 1);
    EXPECT_EQ(selected_mod, 0) << "the offer closed";
    const s32 credits = ingame.Credits;
    loop_button(equip_offer_buy_button);
    EXPECT_EQ(ingame.Credits, credits);
    EXPECT_EQ(cybmod_skin_level(&cryo_agents.Mods[1]), 0);
}

// A weapon an agent carries unresearched, offered for sale from its slot,
// shows no name and no description; a research day that completes it while
// the page shows brings both, and the offer it then makes: still a sale
// while the agent carries it, a purchase once it was sold.
TEST_F(ShopPages, AnOfferShowsItsWeaponOnceResearched)
{
    for (const bool sold : {false, true}) {
        SCOPED_TRACE(sold ? "sold first" : "carried");
        SetUp();
        ASSERT_TRUE(player_cryo_add_weapon_one(0, WEP_LASER));
        display_box_content = 1;
        loop_enter(5);
        press_at(weapon_slots.X + 20, weapon_slots.Y + 20);
        loop_frames(1);
        lqDisplay.LeftReleased = 1;
        loop_frames(1);
        lqDisplay.LeftReleased = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        ASSERT_EQ(selected_weapon, WEP_LASER);
        ASSERT_TRUE(equip_offer_is_sell());
        ASSERT_STREQ(equip_name_box.Text, gui_string(GSTR_EQ_UNRESEARCHED));
        if (sold) {
            loop_button(equip_offer_buy_button);
            ASSERT_FALSE(weapons_has_weapon(cryo_agents.Weapons[0], WEP_LASER));
        }
        research.CurrentWeapon = WEP_LASER - 1;
        research_current_weapon_complete();
        loop_frames(2);
        EXPECT_STREQ(equip_name_box.Text, weapon_full_name(WEP_LASER));
        EXPECT_STREQ(equip_display_box.Text, weapon_description_text(WEP_LASER));
        EXPECT_EQ(equip_offer_is_sell(), !sold);
        EXPECT_STREQ(equip_offer_buy_button.Text, gui_string(sold ? (u16)GSTR_ACCEPT : (u16)GSTR_EQ_SELL));
    }
}

// What BUY gives on each shop page: the SMG on the equipment page, the first
// chest in the cryo chamber (each the first row of its list), its price, and
// whether an agent has it.
struct ShopPageGoods {
    u8 change;
    s32 price;
    bool (*has)(s32 agent);
};
const ShopPageGoods shop_page_goods[] = {
    {5, 4000, [](s32 a) { return (bool)weapons_has_weapon(cryo_agents.Weapons[a], WEP_UZI); }},
    {4, 0, [](s32 a) { return cybmod_chest_level(&cryo_agents.Mods[a]) != 0; }},
};

// "All four" with two agents left in the roster (the others lost on
// missions) buys and fits for those two and charges for two; the empty
// roster entries after them get nothing. Then the mods that need a chest
// are offered to the two.
TEST_F(ShopPages, AllFourWithTwoAgentsLeftTradesForTheTwo)
{
    for (const ShopPageGoods &g : shop_page_goods) {
        SCOPED_TRACE(g.change);
        SetUp();
        const s32 price = g.change == 4 ? mod_defs[CHEST1].Cost * 10 : g.price;
        for (int lost = 0; lost < 4; lost++)
            remove_agent(2);
        ASSERT_EQ(cryo_agents.NumAgents, 2);
        loop_enter(g.change);
        loop_key(KC_5);
        ASSERT_EQ(selected_agent, SELAGENT_ALL);
        loop_click_first_row();
        ASSERT_EQ(g.change == 4 ? selected_mod : selected_weapon, g.change == 4 ? (int)CHEST1 : (int)WEP_UZI);
        const s32 credits = ingame.Credits;
        loop_button(equip_offer_buy_button);
        EXPECT_EQ(credits - ingame.Credits, 2 * price) << "charged for two";
        EXPECT_EQ(ingame.Expenditure, 2 * price);
        for (s32 a = 0; a < AGENTS_PER_PLAYER; a++)
            EXPECT_EQ(g.has(a), a < 2) << "agent " << a;
        loop_frames(2);
        if (g.change == 4) {
            EXPECT_NE(flic_mods[BLOKEY_CHEST], 0) << "the body view shows the chest the two have";
            for (s32 a = 0; a < 2; a++)
                ASSERT_TRUE(player_cryo_add_cybmod(a, SKIN1));
            EXPECT_EQ(cryo_blokey_skin_level(), cybmod_skin_level(&cryo_agents.Mods[0])) << "and the skin they share";
            const std::vector<std::string> rows = queued_texts_at(cryo_cybmod_list_box.X + 4);
            EXPECT_NE(std::find(rows.begin(), rows.end(), fe_gtext_cybmod_group_type_name(ARMS1)), rows.end())
                << "arms are offered once both have a chest";
        } else {
            u8 kinds[EQUIP_SLOTS];
            const s32 n = equip_slot_kinds(kinds);
            EXPECT_TRUE(n == 1 && kinds[0] == WEP_UZI) << "the slots show the SMG the two carry";
        }
    }
}

// A chosen team agent lost on a mission gives way to the last team agent
// left when the page is entered again: BUY buys for that agent alone and
// charges once.
TEST_F(ShopPages, AChosenAgentWhoLeftTheRosterIsNotBoughtFor)
{
    for (const ShopPageGoods &g : shop_page_goods) {
        SCOPED_TRACE(g.change);
        SetUp();
        const s32 price = g.change == 4 ? mod_defs[CHEST1].Cost * 10 : g.price;
        cryo_agents.NumAgents = 4;
        loop_enter(g.change);
        loop_key(KC_4);
        ASSERT_EQ(selected_agent, 3);
        loop_enter(3);
        remove_agent(3);
        loop_enter(g.change);
        EXPECT_EQ(selected_agent, 2);
        loop_click_first_row();
        const s32 credits = ingame.Credits;
        loop_button(equip_offer_buy_button);
        EXPECT_EQ(credits - ingame.Credits, price) << "charged once";
        for (s32 a = 0; a < AGENTS_PER_PLAYER; a++)
            EXPECT_EQ(g.has(a), a == 2) << "agent " << a;
    }
}

// The cryo chamber: the figure over bgman.raw; a chest fitted to agent 0
// costs ten times its cost field, and its put-on animation from the sample
// scans the chest's picture in from the top.
TEST_F(ShopPages, CryoChestGoesOn)
{
    std::memset(back_buffer, 0, (size_t)W * H);
    // A remapping table that keeps the drawn colour (its row).
    std::vector<u8> kept_table(fe_extra_ghost_table, fe_extra_ghost_table + FE_EXTRA_GHOST_TABLE_SIZE);
    for (u32 i = 0; i < FE_EXTRA_GHOST_TABLE_SIZE; i++)
        fe_extra_ghost_table[i] = (u8)(i >> 8);
    const size_t mark = log_mark();
    enter(4);
    std::memcpy(fe_extra_ghost_table, kept_table.data(), kept_table.size());
    ASSERT_EQ(screentype, ST_CRYO_CHAMBER);
    EXPECT_EQ(cryo_agent_list_box.Lines, 6);
    // The background figure, drawn once and kept in the back buffer.
    const s32 fx = cryo_blokey_box.X + 63 + 70, fy = cryo_blokey_box.Y + 1 + 150;
    EXPECT_TRUE(back_buffer[fy * W + fx] == 20 || back_buffer[fy * W + fx] == 21) << (int)back_buffer[fy * W + fx];
    EXPECT_EQ(log_since(mark).find("bgman"), std::string::npos) << log_since(mark);
    // The mod list's first row: CHEST 1, the only mod for an agent without
    // a chest; its offer stays on the page in the frames after.
    press_at(cryo_cybmod_list_box.X + 20, cryo_cybmod_list_box.Y + cryo_cybmod_list_box.ScrollWindowOffset + 4 + 3);
    frames(1);
    ASSERT_EQ(selected_mod, CHEST1);
    frames(20);  // the box opens again
    EXPECT_TRUE(frame_queues_text(equip_offer_buy_button.Text)) << "the offer button";
    const s32 price = mod_defs[CHEST1].Cost * 10;
    ASSERT_EQ(do_equip_offer_buy(1), 1);
    EXPECT_EQ(ingame.Credits, 50000 - price);
    EXPECT_EQ(cybmod_chest_level(&players[0].AgentMods[0]), 1);
    ASSERT_NE(mod_draw_states[BLOKEY_CHEST] & MDS_CHANGE, 0);
    game_projector_speed = 0;
    bool put_on = false;
    for (int i = 0; i < 20 && !put_on; i++) {
        frames(1);
        put_on = (mod_draw_states[BLOKEY_CHEST] & MDS_PUT_ON) != 0;
    }
    ASSERT_TRUE(put_on);
    frames(2);
    const u8 *chest = cryo_cyborg_part_buf_ptr(BLOKEY_CHEST);
    const u32 pitch = raw_file_scanline(93);
    EXPECT_NE(chest[60 * pitch + 46], 0) << "the chest's upper part, scanned in first";
    EXPECT_EQ(chest[0], 0) << "its corner stays see-through";
    for (int i = 0; i < 20; i++)
        frames(1);
    EXPECT_EQ(mod_draw_states[BLOKEY_CHEST] & (MDS_PUT_ON | MDS_CHANGE), 0);
    EXPECT_NE(mod_draw_states[BLOKEY_CHEST] & MDS_PRESENT, 0);
}

// Each page's agent panels take that page's input: a number key selects the
// agent on both; a weapon dragged onto a panel goes to that agent on the
// equipment page, while the cryo chamber takes no drops and leaves the drag.
TEST_F(ShopPages, AgentPanelsTakeTheirPagesInput)
{
    struct Page {
        u8 change;
        bool takes_drops;
    } const page_cases[] = {{5, true}, {4, false}};
    for (const Page &pg : page_cases) {
        SCOPED_TRACE(pg.change);
        SetUp();
        enter(pg.change);
        lqKeyOn[KC_2] = 1;
        frames(1);
        EXPECT_EQ(lqKeyOn[KC_2], 0) << "the key is taken";
        ASSERT_EQ(selected_agent, 1);
        ASSERT_TRUE(player_cryo_add_weapon_one(1, WEP_UZI));
        equip_slot_pressed(WEP_UZI);
        ASSERT_EQ(mo_weapon, WEP_UZI);
        // The pointer over panel 2's name strip, no button held.
        const ScreenShape &panel = equip_agent_select_shapes[2];
        lqDisplay.LeftHeld = 0;
        lqDisplay.MouseX = panel.PtX[1] + 10;
        lqDisplay.MouseY = panel.PtY[1] + 5;
        frames(1);
        EXPECT_EQ((bool)weapons_has_weapon(cryo_agents.Weapons[2], WEP_UZI), pg.takes_drops);
        EXPECT_EQ((bool)weapons_has_weapon(cryo_agents.Weapons[1], WEP_UZI), !pg.takes_drops);
        EXPECT_EQ(mo_weapon, pg.takes_drops ? 0 : WEP_UZI);
        mo_weapon = 0;
    }
}

// A quick click on an agent's panel (pressed and let go before one frame:
// only its latch is set) selects that agent on either page, as a held and
// released button does.
TEST_F(ShopPages, AQuickClickOnAnAgentPanelSelectsIt)
{
    for (const u8 change : {(u8)5, (u8)4}) {
        SCOPED_TRACE(change);
        SetUp();
        enter(change);
        ASSERT_EQ(selected_agent, 0);
        const ScreenShape &panel = equip_agent_select_shapes[2];
        lqDisplay.MouseX = lqDisplay.MousePressX = panel.PtX[1] + 10;
        lqDisplay.MouseY = lqDisplay.MousePressY = panel.PtY[1] + 5;
        lqDisplay.LeftHeld = 0;
        lqDisplay.LeftPressed = 1;
        frames(2);
        EXPECT_EQ(selected_agent, 2);
        EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the latch is taken";
    }
}

// Each shop page reports its last widget's result, 3 once all are drawn,
// and takes the all-agents key through its own variant.
TEST_F(ShopPages, PagesReportCompletionAndTakeTheAllAgentsKey)
{
    for (const u8 change : {(u8)5, (u8)4}) {
        SCOPED_TRACE(change);
        SetUp();
        enter(change);
        u8 result = 0;
        for (int i = 0; i < 50 && result != 3; i++) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            result = (screentype == ST_EQUIPMENT) ? show_equipment_screen() : show_cryo_chamber_screen();
            draw_purple_screen();
        }
        EXPECT_EQ(result, 3);
        lqKeyOn[KC_5] = 1;
        frames(1);
        EXPECT_EQ(lqKeyOn[KC_5], 0) << "the key is taken";
        EXPECT_EQ(selected_agent, SELAGENT_ALL);
    }
}

// An agent without mods: the figure is the background alone. The part
// buffers share their bytes with the background's; once it is drawn they
// are cleared, so that the parts drawn every frame after draw nothing.
TEST_F(ShopPages, CryoFigureWithoutModsIsTheBackgroundAlone)
{
    std::memset(back_buffer, 0, (size_t)W * H);
    // A remapping table that keeps the drawn colour (its row).
    std::vector<u8> kept_table(fe_extra_ghost_table, fe_extra_ghost_table + FE_EXTRA_GHOST_TABLE_SIZE);
    for (u32 i = 0; i < FE_EXTRA_GHOST_TABLE_SIZE; i++)
        fe_extra_ghost_table[i] = (u8)(i >> 8);
    game_projector_speed = 0;
    change_screen = 4;
    apply_change_screen();
    menu_screen_redraw();
    ASSERT_EQ(screentype, ST_CRYO_CHAMBER);
    ASSERT_EQ(selected_agent, 0);
    ASSERT_EQ(cybmod_chest_level(&players[0].AgentMods[0]), 0);
    // Until the box has opened and drawn its background, then some frames.
    int after = -1;
    for (int i = 0; i < 200 && after < 5; i++) {
        frames(1);
        if (after >= 0 || (cryo_blokey_box.Flags & 0x8000))
            after++;
    }
    std::memcpy(fe_extra_ghost_table, kept_table.data(), kept_table.size());
    ASSERT_EQ(after, 5) << "the body box never drew its background";
    const s32 fx = cryo_blokey_box.X + 63 + 70, fy = cryo_blokey_box.Y + 1 + 150;
    EXPECT_TRUE(back_buffer[fy * W + fx] == 20 || back_buffer[fy * W + fx] == 21) << (int)back_buffer[fy * W + fx];
    for (u8 p = 0; p < BLOKEY_PARTS; p++) {
        const u8 *b = cryo_cyborg_part_buf_ptr(p);
        EXPECT_EQ(std::count(b, b + blokey_buf_size(p), 0), (long)blokey_buf_size(p)) << "part " << (int)p;
    }
    std::fill(wscreen, wscreen + W * H, 9);
    blokey_part_buf_static_data_to_screen();
    EXPECT_EQ(std::count(wscreen, wscreen + W * H, 9), (long)W * H) << "the parts draw nothing";
}

// A click in the display area switches it between the animation and the
// description on both pages, and refills it; a click below it does not.
TEST_F(ShopPages, DisplayAreaClickSwitchesAnimationAndText)
{
    for (const DisplayPage &pg : display_pages) {
        enter(pg.change);
        const char *description = offer_display_item(pg.change);
        ScreenTextBox &b = *pg.box;
        ASSERT_EQ(display_box_content, 0);
        EXPECT_EQ(b.TextFadePos, -2) << "the animation waits two frames";
        press_at(b.X + b.Width / 2, b.Y + 150);
        EXPECT_FALSE(pg.input(&b)) << "below the area";
        EXPECT_EQ(display_box_content, 0);
        press_at(b.X + b.Width / 2, b.Y + 100);
        ASSERT_TRUE(pg.input(&b));
        EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the click is taken";
        EXPECT_EQ(display_box_content, 1);
        EXPECT_STREQ(b.Text, description);
        EXPECT_EQ(b.TextFadePos, -5);
        EXPECT_NE(b.Flags & GBxFlg_TextBoxScrollBar, 0);
        press_at(b.X + 5, b.Y + 5);
        ASSERT_TRUE(pg.input(&b));
        EXPECT_EQ(display_box_content, 0);
        EXPECT_EQ(b.TextFadePos, -2);
        EXPECT_EQ(b.Flags & GBxFlg_TextBoxScrollBar, 0);
    }
}

// A refresh of the shop's list (research finished, a cheat, the lobby's
// options) counts its rows again and starts them from the top; the open
// box does not play its opening again.
TEST_F(ShopPages, ListRefreshRestartsTheRowsNotTheBox)
{
    struct Page {
        u8 change;
        ScreenTextBox *box;
    } const page_cases[] = {{5, &equip_list_box}, {4, &cryo_cybmod_list_box}};
    for (const Page &pg : page_cases) {
        SCOPED_TRACE(pg.change);
        SetUp();
        enter(pg.change);
        frames(20);
        ScreenTextBox &b = *pg.box;
        ASSERT_GT(b.Timer, GBX_TIMER_VERT_END);
        const u16 lines = b.Lines;
        b.TextTopLine = 1;
        b.Lines = 0;
        samples.clear();
        refresh_equip_list = 1;
        frames(1);
        EXPECT_EQ(refresh_equip_list, 0);
        EXPECT_EQ(b.Lines, lines);
        EXPECT_EQ(b.TextTopLine, 0);
        EXPECT_GT(b.Timer, GBX_TIMER_VERT_END);
        EXPECT_EQ(std::count(samples.begin(), samples.end(), (u16)SMP_FE_WIDGET_OPEN), 0) << "no opening sound";
    }
}

// Offering a mod and cancelling it keeps the mod box open; the list comes
// back over the background it had, without the ratings' frames and
// captions, however often the offer is made.
TEST_F(ShopPages, CryoOfferLeavesTheModBoxAsItWas)
{
    std::memset(back_buffer, 0, (size_t)W * H);
    enter(4);
    menu_frames(20);
    ScreenTextBox &b = cryo_cybmod_list_box;
    ASSERT_GT(b.Timer, GBX_TIMER_VERT_END);
    // The box's place in the background with the list showing.
    auto background = [&] {
        std::vector<u8> rect;
        for (s32 y = b.Y - 3; y < b.Y + b.Height + 3; y++)
            rect.insert(rect.end(), back_buffer + y * W + b.X - 3, back_buffer + y * W + b.X + b.Width + 3);
        return rect;
    };
    const std::vector<u8> list_background = background();
    for (int offer = 0; offer < 2; offer++) {
        SCOPED_TRACE(offer);
        press_at(b.X + 20, b.Y + b.ScrollWindowOffset + 4 + 3);
        for (int i = 0; i < 20; i++) {
            menu_frames(1);
            ASSERT_GT(b.Timer, GBX_TIMER_VERT_END) << "frame " << i << " of the offer";
        }
        ASSERT_EQ(selected_mod, CHEST1);
        EXPECT_NE(background(), list_background) << "the ratings are kept in the background";
        ASSERT_EQ(do_cryo_offer_cancel(0), 1);
        for (int i = 0; i < 5; i++) {
            menu_frames(1);
            ASSERT_GT(b.Timer, GBX_TIMER_VERT_END) << "frame " << i << " after the offer";
        }
        EXPECT_EQ(background(), list_background);
    }
}

// A mod offered, the page left and entered again: the offer comes back,
// and cancelling it gives the list back over the panel a freshly opened
// list has, not over the bare page.
TEST_F(ShopPages, AnOfferCancelledAfterAnotherPageLeavesTheListItsPanel)
{
    ScreenTextBox &b = cryo_cybmod_list_box;
    auto background = [&] {
        std::vector<u8> rect;
        for (s32 y = b.Y - 3; y < b.Y + b.Height + 3; y++)
            rect.insert(rect.end(), back_buffer + y * W + b.X - 3, back_buffer + y * W + b.X + b.Width + 3);
        return rect;
    };
    // Each page is entered over its own plain picture, as the menus load it.
    auto enter_page = [&](u8 change) {
        std::memset(back_buffer, 0, (size_t)W * H);
        enter(change);
        menu_frames(20);
    };
    enter_page(4);
    const std::vector<u8> list_background = background();
    press_at(b.X + 20, b.Y + b.ScrollWindowOffset + 4 + 3);
    menu_frames(20);
    ASSERT_EQ(selected_mod, CHEST1);
    enter_page(5);
    enter_page(4);
    ASSERT_EQ(selected_mod, CHEST1) << "the offer is still there";
    ASSERT_NE(background(), list_background) << "the ratings are kept in the background";
    ASSERT_EQ(do_cryo_offer_cancel(0), 1);
    menu_frames(5);
    const std::vector<u8> after = background();
    size_t differ = 0;
    for (size_t i = 0; i < after.size(); i++)
        differ += after[i] != list_background[i];
    EXPECT_EQ(differ, 0u) << "pixels of the box unlike a freshly opened list's";
}

// A description longer than the display area scrolls in text mode on both
// pages: its lines are counted when the text restarts, the scroll bar is
// sized for them, and a wheel notch over the box moves the text.
TEST_F(ShopPages, LongDescriptionScrollsInTextMode)
{
    std::vector<char> kept(memload_wep_mod_desc_text, memload_wep_mod_desc_text + WEP_MOD_DESC_TEXT_SIZE);
    const u16 kept_weapon = weapon_text_index[WEP_UZI], kept_mod = cybmod_text_index[CHEST1];
    std::string long_text;
    for (int i = 0; i < 120; i++)
        long_text += "WORD" + std::to_string(i) + " ";
    std::memcpy(memload_wep_mod_desc_text, long_text.c_str(), long_text.size() + 1);
    weapon_text_index[WEP_UZI] = cybmod_text_index[CHEST1] = 0;
    for (const DisplayPage &pg : display_pages) {
        SCOPED_TRACE(pg.change);
        SetUp();
        enter(pg.change);
        offer_display_item(pg.change);
        ScreenTextBox &b = *pg.box;
        frames(20);
        press_at(b.X + b.Width / 2, b.Y + 100);
        ASSERT_TRUE(pg.input(&b));
        ASSERT_EQ(display_box_content, 1);
        frames(1);
        const s32 visible = get_text_box_lines_visible(&b);
        EXPECT_GT(b.Lines, visible);
        EXPECT_LT(b.ScrollBarSize, b.ScrollWindowHeight);
        lqDisplay.MouseX = b.X + b.Width / 2;
        lqDisplay.MouseY = b.Y + 60;
        lqDisplay.WheelDownCount = 2;
        frames(1);
        EXPECT_EQ(lqDisplay.WheelDownCount, 0) << "the wheel is taken";
        ASSERT_GT(b.TextTopLine, 0);
        // The text is queued from that line, in the window beside the
        // scroll bar.
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_current_page_frame();
        bool queued = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            queued |= it.Type == PuDT_TEXT && it.U.Text.Line == b.TextTopLine && it.U.Text.WindowX == b.X + 4 &&
                it.U.Text.Width == b.Width - 20;
        }
        EXPECT_TRUE(queued);
        draw_purple_screen();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        display_box_content = 0;
    }
    std::memcpy(memload_wep_mod_desc_text, kept.data(), kept.size());
    weapon_text_index[WEP_UZI] = kept_weapon;
    cybmod_text_index[CHEST1] = kept_mod;
}

// A click on a weapon in a slot offers it for sale; the page entered again
// after another page shows that sale, never a purchase: the SMG sold back by
// agent 1 after the world map, an unresearched laser after the cryo chamber
// (which makes the shared button a BUY), the SMG all four carry. When the cryo
// chamber selected an agent without the weapon the offer is the one that
// agent's selection makes.
TEST_F(ShopPages, ASaleOfferedStaysASaleWhenThePageIsEnteredAgain)
{
    struct Case {
        s8 agent;
        u8 kind;
        u8 away;
        s8 agent_after;  // selected on the other page
        bool sells;
    };
    constexpr Case cases[] = {
        {0, WEP_UZI, 3, 0, true},
        {0, WEP_LASER, 4, 0, true},
        {SELAGENT_ALL, WEP_UZI, 4, SELAGENT_ALL, true},
        {0, WEP_UZI, 4, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "agent " << (int)c.agent << " kind " << (int)c.kind << " via "
                                          << (int)c.away << " then agent " << (int)c.agent_after);
        SetUp();
        weapon_defs[WEP_LASER].Cost = 60;
        for (s32 a = 0; a < (c.agent == SELAGENT_ALL ? AGENTS_PER_PLAYER : 1); a++)
            ASSERT_TRUE(player_cryo_add_weapon_one(a, c.kind));
        selected_agent = c.agent;
        enter(5);
        frames(20);
        // Press and release on the first slot.
        const s32 sx = weapon_slots.X + 20, sy = weapon_slots.Y + 20;
        press_at(sx, sy);
        frames(1);
        lqDisplay.LeftReleased = 1;
        frames(1);
        lqDisplay.LeftReleased = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        ASSERT_EQ(selected_weapon, c.kind);
        ASSERT_TRUE(equip_offer_is_sell());
        const std::string sale = std::to_string(weapon_defs[c.kind].Cost * 50);
        ASSERT_STREQ(equip_cost_text, sale.c_str());

        enter(c.away);
        frames(5);
        selected_agent = c.agent_after;
        enter(5);
        EXPECT_EQ(selected_weapon, c.kind) << "the page keeps its weapon";
        EXPECT_EQ(equip_offer_is_sell(), c.sells);
        const std::string price = std::to_string(weapon_defs[c.kind].Cost * (c.sells ? 50 : 100));
        EXPECT_STREQ(equip_cost_text, price.c_str());
        EXPECT_STREQ(equip_offer_buy_button.Text, c.sells ? gui_string(GSTR_EQ_SELL) : gui_string(GSTR_ACCEPT));
        // The button does what it shows.
        const s32 credits = ingame.Credits;
        EXPECT_EQ(equip_offer_buy_button.CallBackFn(1), 1);
        const s32 agents = c.agent_after == SELAGENT_ALL ? AGENTS_PER_PLAYER : 1;
        if (c.sells) {
            EXPECT_EQ(ingame.Credits, credits + agents * weapon_defs[c.kind].Cost * 50);
            EXPECT_FALSE(weapons_has_weapon(cryo_agents.Weapons[c.agent_after == SELAGENT_ALL ? 3 : c.agent_after],
                c.kind));
        } else {
            EXPECT_EQ(ingame.Credits, credits - weapon_defs[c.kind].Cost * 100);
            EXPECT_TRUE(weapons_has_weapon(cryo_agents.Weapons[c.agent_after], c.kind));
        }
    }
}

// Each shop page left half way through something and entered again shows
// what a first entry with the same selections shows: its lists and
// descriptions from their tops, no weapon left hanging on the pointer, the
// same boxes drawn.
TEST_F(ShopPages, APageEnteredAgainIsAsEnteredFirst)
{
    struct Snapshot {
        std::vector<u16> tops, flags;
        u8 dragged, content, weapon, mod;
        s8 agent;
        std::string offer, cost;
        bool operator==(const Snapshot &) const = default;
    };
    // The page's own lists and boxes, and the selections the pages share.
    auto snapshot = [] {
        Snapshot s;
        std::vector<ScreenTextBox *> lists = {&equip_list_box, &equip_display_box};
        if (screentype == ST_CRYO_CHAMBER)
            lists = {&cryo_agent_list_box, &cryo_cybmod_list_box};
        for (ScreenTextBox *b : lists) {
            s.tops.push_back(b->TextTopLine);
            s.tops.push_back(b->ScrollBarPos);
            s.tops.push_back(b->Lines);
            s.flags.push_back(b->Flags);
        }
        for (ScreenTextBox *b : {&equip_name_box, &heading_box})
            s.flags.push_back(b->Flags);
        s.flags.push_back(screentype == ST_CRYO_CHAMBER ? cryo_blokey_box.Flags : weapon_slots.Flags);
        s.flags.push_back(equip_offer_buy_button.Flags);
        s.dragged = mo_weapon;
        s.content = display_box_content;
        s.weapon = selected_weapon;
        s.mod = selected_mod;
        s.agent = selected_agent;
        s.offer = equip_offer_buy_button.Text != nullptr ? equip_offer_buy_button.Text : "";
        s.cost = equip_cost_text;
        return s;
    };
    auto wheel_over = [](ScreenTextBox *b) {
        lqDisplay.MouseX = (s16)(b->X + b->Width / 2);
        lqDisplay.MouseY = (s16)(b->Y + b->Height / 2);
        lqDisplay.WheelDownCount = 3;
        frames(2);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        ASSERT_GT(b->TextTopLine, 0) << "scrolled";
    };
    struct Case {
        const char *what;
        u8 page;
        u8 weapon, mod, content;  // kept from visit to visit
        std::function<void()> half_done;
    };
    const Case cases[] = {
        {"weapon list scrolled", 5, 0, 0, 0, [&] { wheel_over(&equip_list_box); }},
        {"weapon description scrolled", 5, WEP_UZI, 0, 1, [&] { wheel_over(&equip_display_box); }},
        {"weapon held on the pointer", 5, 0, 0, 0,
            [&] {
                press_at(weapon_slots.X + 20, weapon_slots.Y + 20);
                lqDisplay.LeftHeld = 1;
                frames(1);
                ASSERT_EQ(mo_weapon, WEP_UZI);
                lqDisplay.LeftHeld = 0;
            }},
        {"roster scrolled", 4, 0, 0, 0, [&] { wheel_over(&cryo_agent_list_box); }},
        {"mod list scrolled", 4, 0, 0, 0, [&] { wheel_over(&cryo_cybmod_list_box); }},
        {"mod description scrolled", 4, 0, CHEST1, 1, [&] { wheel_over(&cryo_cybmod_list_box); }},
    };
    std::vector<char> kept(memload_wep_mod_desc_text, memload_wep_mod_desc_text + WEP_MOD_DESC_TEXT_SIZE);
    const u16 kept_weapon = weapon_text_index[WEP_UZI], kept_mod = cybmod_text_index[CHEST1];
    std::string long_text;
    for (int i = 0; i < 120; i++)
        long_text += "WORD" + std::to_string(i) + " ";
    std::memcpy(memload_wep_mod_desc_text, long_text.c_str(), long_text.size() + 1);
    weapon_text_index[WEP_UZI] = cybmod_text_index[CHEST1] = 0;
    auto start = [](const Case &c) {
        cryo_agents.NumAgents = 20;
        cryo_agents_assign_random_names_and_sex();
        for (u8 k = 1; k < WEAPON_TYPES_COUNT; k++)
            research_weapon_complete(k);
        research.ModsCompleted = 0xFFFF;
        ASSERT_TRUE(player_cryo_add_weapon_one(0, WEP_UZI));
        ASSERT_TRUE(player_cryo_add_cybmod(0, CHEST1));
        selected_weapon = c.weapon;
        selected_mod = c.mod;
        display_box_content = c.content;
        std::memset(back_buffer, 0, (size_t)W * H);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start(c);
        enter(c.page);
        frames(30);
        const Snapshot first = snapshot();
        c.half_done();
        enter(3);
        frames(3);
        std::memset(back_buffer, 0, (size_t)W * H);
        enter(c.page);
        frames(30);
        const Snapshot again = snapshot();
        EXPECT_EQ(again.tops, first.tops) << "top line, thumb and count of the lists";
        EXPECT_EQ(again.flags, first.flags);
        EXPECT_EQ(again.dragged, first.dragged);
        EXPECT_TRUE(again == first);
    }
    std::memcpy(memload_wep_mod_desc_text, kept.data(), kept.size());
    weapon_text_index[WEP_UZI] = kept_weapon;
    cybmod_text_index[CHEST1] = kept_mod;
}

} // namespace
