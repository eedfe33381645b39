// Planted mines and c_iff sentries: fuse timings (dormant, cut short, odd
// fuses), the proximity trigger and its shocks, the mine leaving the map and
// the pool cleanly, the sentry's placing, firing and losing its target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "game.h"
#include "mine.h"
#include "thing_process.h"

namespace {

std::vector<std::string> mine_seen;

struct MineEvents {
    int warning = 0, stopped = 0, shocks = 0;
};
MineEvents events;
std::vector<int> shock_turns;
int turn_no = 0;

class Mines : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        events = MineEvents{};
        shock_turns.clear();
        turn_no = 0;
        mine_hooks = mine_hooks_default;
        mine_hooks.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8 loop, u8) -> SampleInfo * {
            if (s == SMP_MINE_WARNING && loop != 0)
                events.warning = turn_no;
            return nullptr;
        };
        mine_hooks.play_dist_sample = [](Thing *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("placed sample " + std::to_string(s));
            return nullptr;
        };
        mine_hooks.stop_sample_using_heap = [](s16, s16 s) {
            if (s == SMP_MINE_WARNING && events.stopped == 0)
                events.stopped = turn_no;
        };
        mine_hooks.init_electricity_bomb = [](s32, AltHeight, s32, s16) { shock_turns.push_back(turn_no); };
    }
    void TearDown() override
    {
        mine_hooks = mine_hooks_default;
        WeaponWorld::TearDown();
    }

    // A planted mine as the planting leaves it, counted among the items lying about.
    s16 mine(u8 kind, s16 timer, u32 flag = 0, u16 age = 7, s16 owner = 0, s32 mx = 1000, s32 mz = 1000)
    {
        SimpleThing *p = create_item(mx, AltHeight(0), mz, 0, kind);
        EXPECT_NE(p, nullptr);
        p->Timer1 = p->StartTimer1 = timer;
        p->Flag |= flag;
        p->U.UEffect.Age = age;
        p->U.UEffect.Owner = owner;
        p->Radius = 50;
        return p->SelfIndex;
    }

    bool alive(s16 m) const { return sthings[m].Type == TT_DROPPED_ITEM; }

    // Runs the mine turn by turn; the turn it left the map, 0 when it stayed.
    int run_until_gone(s16 m, int turns)
    {
        for (turn_no = 1; turn_no <= turns; turn_no++) {
            process_mine(&sthings[m]);
            if (!alive(m))
                return turn_no;
        }
        return 0;
    }

    SimpleThing *bomb() const
    {
        SimpleThing *found = nullptr;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == TT_NUCLEAR_BOMB)
                found = &sthings[i];
            return true;
        });
        return found;
    }
};

TEST_F(Mines, TimedMineFuses)
{
    struct Case {
        const char *what;
        s16 timer;
        u32 flag;
        u16 age;
        int gone, warning;
    } cases[] = {
        {"planted", 140, 0, 7, 140, 81},
        {"short fuse once armed", 140, MINE_FLAG_SHORT_FUSE, 7, 13, 0},
        {"short fuse, armed already", 140, MINE_FLAG_SHORT_FUSE, 0, 7, 0},
        {"short fuse, fuse below 7", 5, MINE_FLAG_SHORT_FUSE, 7, 5, 0},
        {"dormant", MINE_DORMANT, 0, 7, 0, 0},
        {"dormant with short fuse", MINE_DORMANT, MINE_FLAG_SHORT_FUSE, 0, 0, 0},
        {"odd fuse 0", 0, 0, 7, 1, 0},
        {"odd fuse -300", -300, 0, 0, 1, 0},
        {"warning at once", 60, 0, 0, 60, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        events = MineEvents{};
        ingame.DroppedItemsCount = 0;
        const s16 owner = person(990, 990)->SelfIndex;
        const s16 m = mine(WEP_PLANTED_B, c.timer, c.flag, c.age, owner);
        ASSERT_EQ(ingame.DroppedItemsCount, 1);
        EXPECT_EQ(run_until_gone(m, 2000), c.gone);
        EXPECT_EQ(events.warning, c.warning);
        SimpleThing *p_bomb = bomb();
        if (c.gone == 0) {
            EXPECT_EQ(p_bomb, nullptr);
            EXPECT_EQ(ingame.DroppedItemsCount, 1);
            continue;
        }
        EXPECT_EQ(events.stopped, c.gone);
        EXPECT_EQ(ingame.DroppedItemsCount, 0);
        ASSERT_NE(p_bomb, nullptr);
        EXPECT_EQ(p_bomb->Timer1, MINE_BOMB_TIMER);
        EXPECT_EQ(p_bomb->U.UEffect.Owner, owner);
        EXPECT_EQ(p_bomb->Radius, 0);
        EXPECT_EQ(p_bomb->Flag & 0x10080000u, 0u);
        EXPECT_EQ(p_bomb->X, 1000 << 8);
    }
}

// The mine is unlinked from its cell before its slot is freed; a thing
// sharing the cell stays on it, the slot goes back to the pool once and the
// items count drops by one.
TEST_F(Mines, GoneMineLeavesItsCellAndThePool)
{
    ingame.DroppedItemsCount = 5;
    const s16 m = mine(WEP_PLANTED_B, 1, 0, 0);
    const s16 other = make_sthing(TT_STATIC, 0, 1000, 1000);
    ASSERT_EQ(chain(1000 >> 8, 1000 >> 8).size(), 2u);
    const u16 used = sthings_used;
    process_mine(&sthings[m]);
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(ingame.DroppedItemsCount, 5);
    EXPECT_EQ(sthings_used, used);  // the bomb took a slot, the mine gave one back
    std::vector<s16> cell = chain(1000 >> 8, 1000 >> 8);
    EXPECT_EQ(std::count(cell.begin(), cell.end(), m), 0);
    EXPECT_EQ(std::count(cell.begin(), cell.end(), other), 1);
    // A mine from level data, with the count already at 0, leaves it at 0.
    ingame.DroppedItemsCount = 0;
    const s16 m2 = mine(WEP_PLANTED_B, 1, 0, 0);
    ingame.DroppedItemsCount = 0;
    process_mine(&sthings[m2]);
    EXPECT_FALSE(alive(m2));
    EXPECT_EQ(ingame.DroppedItemsCount, 0);
    EXPECT_EQ(log_text().find("not in use"), std::string::npos) << log_text();
}

TEST_F(Mines, ProximityMineTriggers)
{
    enum Who { NOBODY, STRANGER, PLANTER, SAME_GROUP, TRUCE_GROUP };
    struct Case {
        const char *what;
        Who who;
        s32 dist;
        s16 timer;
        u32 flag;
        int triggered;  // turn, 0 never
    } cases[] = {
        {"stranger near", STRANGER, 200, 140, 0, 1},
        {"stranger far", STRANGER, 700, 140, 0, 0},
        {"planter", PLANTER, 100, 140, 0, 0},
        {"planter's group", SAME_GROUP, 100, 140, 0, 0},
        {"truce group", TRUCE_GROUP, 100, 140, 0, 0},
        {"dormant", STRANGER, 100, MINE_DORMANT, 0, 0},
        {"nobody", NOBODY, 0, 140, 0, 0},
        {"nobody, short fuse", NOBODY, 0, 140, MINE_FLAG_SHORT_FUSE, 0},
        {"odd fuse 0", NOBODY, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        shock_turns.clear();
        events = MineEvents{};
        Thing *p_planter = person(100, 100);
        p_planter->U.UPerson.Group = p_planter->U.UPerson.EffectiveGroup = 4;
        war_flags[4].Truce = 1u << 6;
        const s16 m = mine(WEP_PLANTED_A, c.timer, c.flag, 7, p_planter->SelfIndex);
        if (c.who != NOBODY) {
            Thing *p = (c.who == PLANTER) ? p_planter : person(1000 + c.dist, 1000);
            if (c.who == PLANTER)
                move_mapwho(p, (1000 + c.dist) << 8, 0, 1000 << 8);
            const u8 g = c.who == SAME_GROUP ? 4 : (c.who == TRUCE_GROUP ? 6 : 2);
            p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = g;
        }
        const int gone = run_until_gone(m, 300);
        if (c.triggered == 0) {
            EXPECT_EQ(gone, 0);
            EXPECT_TRUE(shock_turns.empty());
            // An untriggered mine does not count down; a short fuse stops at 7.
            EXPECT_EQ(sthings[m].Timer1, (c.flag & MINE_FLAG_SHORT_FUSE) ? (s16)MINE_SHORT_FUSE : c.timer);
            continue;
        }
        EXPECT_EQ(shock_turns, (std::vector<int>{c.triggered + 5, c.triggered + 10}));
        EXPECT_EQ(gone, c.triggered + 14);
        EXPECT_EQ(events.stopped, c.triggered);
    }
}

// A short-fused proximity mine waits at 7 and still goes off when a person comes.
TEST_F(Mines, ShortFusedProximityMineWaitsForAPerson)
{
    const s16 m = mine(WEP_PLANTED_A, 140, MINE_FLAG_SHORT_FUSE, 3);
    for (turn_no = 1; turn_no <= 20; turn_no++)
        process_mine(&sthings[m]);
    EXPECT_EQ(sthings[m].Timer1, MINE_SHORT_FUSE);
    EXPECT_TRUE(shock_turns.empty());
    person(1200, 1000);
    EXPECT_EQ(run_until_gone(m, 100), 15);
    EXPECT_EQ(shock_turns, (std::vector<int>{6, 11}));
    // A fuse from level data below the end goes at once, without shocks.
    shock_turns.clear();
    const s16 m2 = mine(WEP_PLANTED_A, -200, 0, 0);
    EXPECT_EQ(run_until_gone(m2, 5), 1);
    EXPECT_TRUE(shock_turns.empty());
}

class Sentries : public Mines {
protected:
    Thing *user = nullptr;

    void SetUp() override
    {
        Mines::SetUp();
        user = person(2000, 2000, WEP_C_IFF);
        user->U.UPerson.Group = user->U.UPerson.EffectiveGroup = 3;
        war_flags[3].KillOnSight = 1u << 5;
    }

    Thing *sentry() const
    {
        for (s16 i = 1; i < THINGS_LIMIT; i++)
            if (things[i].Type == TT_MINE && things[i].SubType == SubTT_MINE_C_IFF)
                return &things[i];
        return nullptr;
    }

    Thing *enemy(s32 mx, s32 mz)
    {
        Thing *p = person(mx, mz);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = 5;
        return p;
    }

    // Runs the sentry from turn `from` for `turns` turns.
    void run(Thing *p_sentry, u32 from, int turns)
    {
        for (int t = 0; t < turns; t++) {
            gameturn = from + (u32)t;
            process_mine(p_sentry);
        }
    }
};

TEST_F(Sentries, PlacedAheadOfItsUser)
{
    struct Case {
        u8 angle;
        s32 x, z;  // the user's place
        bool placed;
        s32 sx, sz;
    } cases[] = {
        {0, 2000, 2000, true, 2000, 2128},
        {2, 2000, 2000, true, 2128, 2000},
        {5, 2000, 2000, true, 1909, 1909},  // 128 along the diagonal, rounded down
        {10, 2000, 2000, true, 2128, 2000},  // the angle's low three bits
        {6, 100, 2000, false, 0, 0},         // west of the map
        {4, 2000, 60, false, 0, 0},          // south of the map
        {2, 32700, 2000, false, 0, 0},       // east of the map
        {6, 128, 2000, true, 0, 2000},       // on the edge itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << (int)c.angle << " at " << c.x << "," << c.z);
        init_things();
        Thing *p = person(c.x, c.z, WEP_C_IFF);
        p->U.UPerson.Angle = c.angle;
        p->U.UPerson.EffectiveGroup = 7;
        const u16 used = things_used;
        init_c_iff(p);
        Thing *s = sentry();
        EXPECT_EQ(things_used, used + (c.placed ? 1 : 0));
        if (!c.placed) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->X >> 8, c.sx);
        EXPECT_EQ(s->Z >> 8, c.sz);
        EXPECT_EQ(s->Owner, p->SelfIndex);
        EXPECT_EQ(s->U.UPerson.EffectiveGroup, 7);
        EXPECT_EQ(s->U.UPerson.Group, 7);
        EXPECT_EQ(s->U.UPerson.CurrentWeapon, WEP_LASER);
        EXPECT_EQ(s->Health, C_IFF_HEALTH);
        EXPECT_EQ(s->Frame, 10000 + C_IFF_START_FRAME);
        EXPECT_EQ(s->PTarget, 0u);
        EXPECT_EQ(s->U.UPerson.Vehicle, 0);  // no stale fields of the slot's last thing
    }
    EXPECT_NE(log_text().find("KRVN: init_c_iff: Place (-28,2000) ahead of person"), std::string::npos) << log_text();
}

TEST_F(Sentries, FiresAtAnEnemyInRangeAndLosesItOutOfRange)
{
    user->U.UPerson.Angle = 2;
    init_c_iff(user);
    Thing *s = sentry();
    ASSERT_NE(s, nullptr);
    const s32 range = get_weapon_range(s);
    ASSERT_GT(range, 600);
    Thing *e = enemy(2128 + 400, 2000);
    // No look before the sentry's scan tick.
    const u32 tick = (u32)(8 - (s->SelfIndex & 7)) & 7;
    run(s, tick + 1, 7);
    EXPECT_EQ(s->PTarget, 0u);
    run(s, tick + 8, 1);
    EXPECT_EQ(s->PTarget, (u32)e->SelfIndex);
    EXPECT_TRUE(s->Flag & PF_TRIGGER);
    // The laser charges for a few turns, then fires.
    run(s, tick + 9, 10);
    EXPECT_NE(weapon_calls_text().find("init_laser"), std::string::npos) << weapon_calls_text();
    // Out of range: dropped at once; a charge still held goes off, then no more.
    move_mapwho(e, (2128 + range + 10) << 8, 0, 2000 << 8);
    run(s, tick + 19, 1);
    EXPECT_EQ(s->PTarget, 0u);
    run(s, tick + 20, 10);
    weapon_calls().clear();
    run(s, tick + 30, 3);
    EXPECT_EQ(s->PTarget, 0u);
    EXPECT_FALSE(s->Flag & PF_TRIGGER);
    EXPECT_EQ(weapon_calls_text().find("init_laser"), std::string::npos) << weapon_calls_text();
    // Back in range: taken again on the next scan tick only.
    move_mapwho(e, (2128 + 300) << 8, 0, 2000 << 8);
    run(s, tick + 33, 7);
    EXPECT_EQ(s->PTarget, 0u);
    run(s, tick + 40, 1);
    EXPECT_EQ(s->PTarget, (u32)e->SelfIndex);
    // A destroyed sentry does nothing.
    s->PTarget = 0;
    s->Flag = TngF_Destroyed;
    run(s, tick + 48, 1);
    EXPECT_EQ(s->PTarget, 0u);
}

// A target slot that no longer holds a live person or vehicle is dropped at
// the sentry's next turn, wherever the slot's record still stands.
TEST_F(Sentries, DropsATargetWhoseSlotHoldsNothingLive)
{
    struct Case {
        const char *what;
        void (*change)(Thing *);
        bool kept;
    } cases[] = {
        {"alive", [](Thing *) {}, true},
        {"dead", [](Thing *p) { p->State = DEAD; }, false},
        {"destroyed", [](Thing *p) { p->Flag |= TngF_Destroyed; }, false},
        {"freed", [](Thing *p) { remove_thing(p->SelfIndex); }, false},
        {"taken by a building", [](Thing *p) { p->Type = TT_BUILDING; }, false},
        {"taken by a vehicle", [](Thing *p) { p->Type = TT_VEHICLE; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        user->U.UPerson.Angle = 2;
        init_c_iff(user);
        Thing *s = sentry();
        ASSERT_NE(s, nullptr);
        Thing *e = enemy(2128 + 400, 2000);
        const u32 tick = (u32)(8 - (s->SelfIndex & 7)) & 7;
        run(s, tick + 8, 1);
        ASSERT_EQ(s->PTarget, (u32)e->SelfIndex);
        const s32 ex = e->X, ez = e->Z;
        c.change(e);
        things[e->SelfIndex].X = ex, things[e->SelfIndex].Z = ez;  // still in range and in sight
        s->Flag &= ~PF_TRIGGER;
        run(s, tick + 9, 1);
        EXPECT_EQ(s->PTarget, c.kept ? (u32)e->SelfIndex : 0u);
        EXPECT_EQ((s->Flag & PF_TRIGGER) != 0, c.kept);
        init_things();
        user = person(2000, 2000, WEP_C_IFF);
        user->U.UPerson.Group = user->U.UPerson.EffectiveGroup = 3;
    }
}

} // namespace
