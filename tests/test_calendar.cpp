// The game calendar: date arithmetic, the drawn length of a mission, the
// mission statistics and the kill table of a network game, and the menus'
// calendar step against a wall clock of the test's own.
#include "thing_world_fixture.h"

#include "calendar.h"
#include "research.h"
#include "campaign.h"
#include "menus.h"
#include "rules.h"

namespace {

// The day step is applied before the hour step, and want is the date after both. GameDate
// initialisers list the minute first, so {5, 12, ...} is 12:05.
struct DateStepCase {
    const char *what;
    GameDate from;
    u16 days;
    u16 hours;
    GameDate want;
};

// Turns all five fields into text so that a failed comparison prints two readable dates. The hour
// comes first here, the reverse of the initialiser order, and the year is a bare number: the year
// after 99 prints as 0.
std::string date_text(const GameDate &d)
{
    char buf[64];
    snprintf(buf, sizeof(buf), "%02d:%02d %d/%d/%d", d.Hour, d.Minute, d.Day, d.Month, d.Year);
    return buf;
}

TEST(Calendar, DaysAndHoursAdvanceTheDate)
{
    // {Minute, Hour, Day, Month, Year}
    const DateStepCase cases[] = {
        {"31/1 + 1 day", {5, 12, 31, 1, 74}, 1, 0, {5, 12, 1, 2, 74}},
        {"28/2 + 1 day", {5, 12, 28, 2, 74}, 1, 0, {5, 12, 1, 3, 74}},
        {"31/12/99 + 1 day", {0, 0, 31, 12, 99}, 1, 0, {0, 0, 1, 1, 0}},
        {"+0 days mid-month", {7, 8, 15, 6, 74}, 0, 0, {7, 8, 15, 6, 74}},
        {"+0 days on the last day", {7, 8, 30, 4, 74}, 0, 0, {7, 8, 30, 4, 74}},
        {"+365 days is a year", {0, 0, 2, 6, 74}, 365, 0, {0, 0, 2, 6, 75}},
        {"+59 days over February", {0, 0, 1, 1, 80}, 59, 0, {0, 0, 1, 3, 80}},
        {"23h + 1 hour", {30, 23, 31, 1, 74}, 0, 1, {30, 0, 1, 2, 74}},
        {"10h + 49 hours", {0, 10, 27, 2, 74}, 0, 49, {0, 11, 1, 3, 74}},
        {"+0 hours", {59, 23, 31, 12, 99}, 0, 0, {59, 23, 31, 12, 99}},
        {"23h + 1 hour at the end of the century", {0, 23, 31, 12, 99}, 0, 1, {0, 0, 1, 1, 0}},
        // A month of 0 from a damaged save counts as December.
        {"month 0 + 1 day", {0, 0, 31, 0, 74}, 1, 0, {0, 0, 1, 1, 74}},
    };
    // The carries are worked through in the table. For 27/2 10:00 + 49 hours, 10 + 49 = 59 hours
    // is 2 days and 11 hours, and with 28 days in February the date becomes 1/3 11:00.
    for (const DateStepCase &c : cases) {
        GameDate d = c.from;
        // A case with neither days nor hours still makes a day step of 0, so a step that must
        // change nothing is exercised too. Cases with hours alone skip this call.
        if (c.days != 0 || c.hours == 0)
            kortime_inc_days(&d, c.days);
        if (c.hours != 0)
            kortime_inc_hours(&d, c.hours);
        EXPECT_EQ(date_text(d), date_text(c.want)) << c.what;
    }
}

// The result is a minus b in minutes of the day, with day, month and year left out. 01:10 against
// 23:50 gives 70 - 1430 = -1360, although a is the later date, so a caller that spans midnight
// must handle the wrap itself.
TEST(Calendar, TimeDifferenceIgnoresTheDay)
{
    const struct {
        GameDate a, b;
        s32 want;
    } cases[] = {
        {{10, 1, 5, 3, 74}, {50, 23, 4, 3, 74}, -1360},
        {{50, 23, 4, 3, 74}, {10, 1, 5, 3, 74}, 1360},
        {{30, 12, 1, 1, 0}, {30, 12, 9, 9, 99}, 0},
        {{0, 0, 1, 1, 0}, {59, 0, 1, 1, 0}, -59},
    };
    for (const auto &c : cases)
        EXPECT_EQ(time_difference(&c.a, &c.b), c.want) << date_text(c.a) << " - " << date_text(c.b);
}

TEST(Calendar, MonthLengths)
{
    // February has 28 days in this table whatever the year. The date cases rely on it: 1/1/80 + 59
    // days passes 31 + 28 days and lands on 1/3.
    const u8 want[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; m++)
        EXPECT_EQ(month_days[m], want[m]) << "month " << m + 1;
}

// Mission length from fixed seeds; the draws r, s, t of each seed are given
// for the reader: (r mod 72 + 15) hours, (s & 1) + 1 days, t mod 24 hours.
TEST(MissionStatus, MissionLengthFromAFixedSeed)
{
    // days0 and hours0 are the running totals before the call, city_days and city_hours the length
    // drawn for this mission, and days and hours the totals after it is added. In the first case 5
    // d 20 h + 3 d 18 h is 8 d 38 h, which is stored as 9 d 14 h.
    const struct {
        u32 seed;
        s32 days0, hours0;
        s32 city_days, city_hours, days, hours;
    } cases[] = {
        // r 35516 -> 35 h, s 48883 -> +2 d, t 43351 -> +7 h: 3 d 18 h; 20 h + 18 h carries.
        {LQ_SEED_INITIAL, 5, 20, 3, 18, 9, 14},
        // r 16823 -> 62 h, s 45866 -> +1 d, t 57549 -> +21 h: 14 + 21 carries into a day.
        {1, 0, 0, 4, 11, 4, 11},
        // r 50051 -> 26 h, s 40178 -> +1 d, t 65433 -> +9 h.
        {3, 10, 0, 2, 11, 12, 11},
    };
    for (const auto &c : cases) {
        mission_status[7] = MissionStatus{};
        mission_status[7].Days = c.days0;
        mission_status[7].Hours = c.hours0;
        // The seed is set straight before the call, because any other draw in between would shift
        // r, s and t.
        lqSeed = c.seed;
        mission_status_time_rand_progress(7);
        const MissionStatus &st = mission_status[7];
        EXPECT_EQ(st.CityDays, c.city_days) << "seed " << c.seed;
        EXPECT_EQ(st.CityHours, c.city_hours) << "seed " << c.seed;
        EXPECT_EQ(st.Days, c.days) << "seed " << c.seed;
        EXPECT_EQ(st.Hours, c.hours) << "seed " << c.seed;
        // Exactly three draws of the main generator.
        u32 s = c.seed;
        // Steps the generator by hand from the same seed. A draw more or less would leave a
        // different seed behind and change every later random result that shares this generator.
        for (int i = 0; i < 3; i++)
            s = s * LQ_RANDOM_MULTIPLIER + LQ_RANDOM_ADDEND;
        EXPECT_EQ(lqSeed, s) << "seed " << c.seed;
    }
}

// The shortest length is 15 h + 1 d + 0 h = 39 hours, the longest 86 h + 2 d + 23 h = 157 hours.
// Each end needs one combination out of 72 * 2 * 24 = 3456, so reaching both within 5000 rounds
// depends on the fixed seed; another seed or a smaller count may miss one.
TEST(MissionStatus, MissionLengthStaysInItsRange)
{
    lqSeed = 0x1234567u;
    s32 lo = 1 << 30, hi = 0;
    for (int i = 0; i < 5000; i++) {
        // A fresh record each round keeps the running totals from piling up over the 5000 calls.
        mission_status[9] = MissionStatus{};
        mission_status_time_rand_progress(9);
        const MissionStatus &st = mission_status[9];
        ASSERT_GE(st.CityHours, 0);
        ASSERT_LT(st.CityHours, 24);
        s32 hours = st.CityDays * 24 + st.CityHours;
        lo = std::min(lo, hours);
        hi = std::max(hi, hours);
    }
    // From 1 day 15 hours to 6 days 13 hours, both ends reached.
    EXPECT_EQ(lo, 24 + 15);
    EXPECT_EQ(hi, 6 * 24 + 13);
}

// Gives each statistics test a world to make people in, cleared mission records, no named network
// players and record 0 as the open mission.
class Stats : public ThingWorld {
protected:
    void SetUp() override
    {
        ThingWorld::SetUp();
        // Clearing a single record keeps its Days and Hours, so tests that expect zero totals
        // depend on this wider clear, as another test may have filled the records with a pattern.
        clear_mission_status_all();
        for (auto &name : net_player_names)
            name[0] = '\0';
        open_brief = 0;
    }
    void TearDown() override
    {
        // The network flag is global, so it is put back here even when a test stops early at a
        // failed ASSERT.
        in_network_game = 0;
        ThingWorld::TearDown();
    }
    // Returns an index into things, not a pointer. The flags are added to those make_thing has
    // set, and for a player's agent comcur holds player * 4 + slot.
    s16 person(u8 ptype, u32 flags = 0, s16 comcur = 0)
    {
        s16 i = make_thing(TT_PERSON, ptype, 10, 10);
        things[i].Flag |= flags;
        things[i].U.UPerson.ComCur = comcur;
        return i;
    }
};

TEST_F(Stats, ClearingKeepsTheTotalsAndTheSpareBytes)
{
    MissionStatus &st = mission_status[4];
    // With every byte at 0x11, an untouched 32-bit field reads 0x11111111 and an untouched 16-bit
    // counter 0x1111, so kept and cleared fields can be told apart.
    std::memset(&st, 0x11, sizeof(st));
    clear_mission_status(4);
    EXPECT_EQ(st.CityDays, 0);
    EXPECT_EQ(st.CityHours, 0);
    EXPECT_EQ(st.Days, 0x11111111);
    EXPECT_EQ(st.Hours, 0x11111111);
    for (int v = 0; v < 6; v++)
        EXPECT_EQ(st.AgentsKilled[v], 0) << v;
    EXPECT_EQ(st.AgentsKilled[6], 0x1111);
    EXPECT_EQ(st.AgentsKilled[7], 0x1111);
    EXPECT_EQ(st.AgentsLost, 0);
    EXPECT_EQ(st.AgentsGained, 0);

    // Out of range: logged, nothing written.
    clear_mission_status(MISSION_STATUS_LIMIT);
    EXPECT_NE(log_text().find("clear_mission_status: Mission status record 120 out of range"), std::string::npos);
}

TEST_F(Stats, OpenMissionClearingSingleAndNetwork)
{
    for (auto &st : mission_status)
        std::memset(&st, 0x22, sizeof(st));
    // In single player open_brief picks the one record to clear; the neighbours 2 and 0 must keep
    // their pattern.
    open_brief = 3;
    clear_open_mission_status();
    EXPECT_EQ(mission_status[3].CityDays, 0);
    EXPECT_EQ(mission_status[3].C.EnemiesKilled, 0);
    EXPECT_EQ(mission_status[3].AgentsKilled[7], 0x2222) << "single player keeps the spare bytes";
    EXPECT_EQ(mission_status[2].CityDays, 0x22222222);
    EXPECT_EQ(mission_status[0].CityDays, 0x22222222);

    // In a network game the records are indexed by player instead. Records 0 to 7 are cleared with
    // all eight victim counters, their totals stay, and record 8 marks the end of the range.
    in_network_game = 1;
    clear_open_mission_status();
    for (int p = 0; p < 8; p++) {
        for (int v = 0; v < 8; v++)
            EXPECT_EQ(mission_status[p].AgentsKilled[v], 0) << "player " << p << " victim " << v;
        EXPECT_EQ(mission_status[p].Days, 0x22222222) << p;
    }
    EXPECT_EQ(mission_status[8].AgentsKilled[0], 0x2222);
    EXPECT_EQ(mission_status[8].CityDays, 0x22222222);
}

TEST_F(Stats, PeopleAreCountedByClass)
{
    // Counter index: 0 civilians, 1 security, 2 factions, -1 none.
    const struct {
        // Both civilian and security types leave gained at 0, and so do the other faction types: a
        // persuaded person of type 1 is the one that also raises AgentsGained.
        u8 ptype;
        int cls;
        int gained;
    } cases[] = {
        {1, 2, 1}, {2, 2, 0}, {3, 2, 0}, {9, 2, 0}, {12, 2, 0},
        {4, 0, 0}, {5, 0, 0}, {10, 0, 0}, {11, 0, 0}, {13, 0, 0}, {14, 0, 0}, {15, 0, 0},
        {6, 1, 0}, {7, 1, 0}, {8, 1, 0},
        {0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("person type " + std::to_string(c.ptype));
        clear_mission_status(5);
        s16 p = person(c.ptype);
        // The same person is counted twice on purpose: the function adds one per call and does not
        // check whether this death was counted before.
        killed_person_add_to_stats(&things[p], 5);
        killed_person_add_to_stats(&things[p], 5);
        persuaded_person_add_to_stats(&things[p], 5);
        const MissionStatus &st = mission_status[5];
        // The order of these arrays must match the class index in the table. A cls of -1 equals no
        // k, so for type 0 all six counters are expected to stay 0.
        const u16 killed[3] = {st.C.CivsKilled, st.C.SecurityKilled, st.C.EnemiesKilled};
        const u16 persuaded[3] = {st.C.CivsPersuaded, st.C.SecurityPersuaded, st.C.EnemiesPersuaded};
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(killed[k], k == c.cls ? 2 : 0) << "class " << k;
            EXPECT_EQ(persuaded[k], k == c.cls ? 1 : 0) << "class " << k;
        }
        EXPECT_EQ(st.AgentsGained, c.gained);
        persuaded_person_remove_from_stats(&things[p], 5);
        EXPECT_EQ(st.C.CivsPersuaded + st.C.SecurityPersuaded + st.C.EnemiesPersuaded, 0);
        EXPECT_EQ(st.AgentsGained, 0);
        // A second break-free of the same person does not wrap the counters.
        persuaded_person_remove_from_stats(&things[p], 5);
        EXPECT_EQ(st.C.CivsPersuaded + st.C.SecurityPersuaded + st.C.EnemiesPersuaded, 0);
        EXPECT_EQ(st.AgentsGained, 0);
        EXPECT_EQ(st.Days + st.Hours + st.AgentsLost, 0);
    }
}

TEST_F(Stats, NetworkKills)
{
    in_network_game = 1;
    // Player 2's agent (slot 1) and player 5's agent (slot 3).
    s16 a = person(1, TngF_PlayerAgent, (s16)(2 * 4 + 1));
    // The owner comes from ComCur divided by 4: 5 * 4 + 3 = 23 gives player 5, and 2 * 4 + 1 = 9
    // gives player 2.
    s16 v = person(1, TngF_PlayerAgent, (s16)(5 * 4 + 3));
    s16 civ = person(4);
    execute_commands = 0;

    // The log is searched from this offset on, so a message written earlier cannot satisfy the
    // checks.
    size_t before = log_text().size();
    killed_mp_agent_add_to_stats(&things[v], 8);
    EXPECT_NE(log_text().find("KRVN: killed_mp_agent_add_to_stats: Attacking player 8 out of range", before),
        std::string::npos);
    killed_mp_agent_add_to_stats(&things[civ], 2);
    EXPECT_NE(log_text().find("KRVN: killed_mp_agent_add_to_stats: Victim thing not player controlled", before),
        std::string::npos);
    // Both rejected calls must leave the whole kill table at zero, since the exact counts below
    // start from there.
    for (const auto &st : mission_status)
        for (u16 k : st.AgentsKilled)
            ASSERT_EQ(k, 0);

    // The record is the attacking player and the AgentsKilled index the victim's player. The next
    // call reaches the same counter from two thing indices, taking both players from the things.
    killed_mp_agent_add_to_stats(&things[v], 2);
    EXPECT_EQ(mission_status[2].AgentsKilled[5], 1);
    stats_mp_add_person_kills_person(a, v);
    EXPECT_EQ(mission_status[2].AgentsKilled[5], 2);
    // Not counted: a civilian on either side, no thing, a simple thing.
    stats_mp_add_person_kills_person(a, civ);
    stats_mp_add_person_kills_person(civ, v);
    stats_mp_add_person_kills_person(0, v);
    stats_mp_add_person_kills_person(a, -3);
    // A player killing an own agent is recorded at the player's own index, which the kill count
    // later takes off. Victim 8 is past the last player and is dropped.
    stats_mp_add_player_kills_player_agent(2, 2);
    stats_mp_add_player_kills_player_agent(2, 7);
    stats_mp_add_player_kills_player_agent(2, 7);
    stats_mp_add_player_kills_player_agent(2, 8);
    EXPECT_EQ(mission_status[2].AgentsKilled[5], 2);
    EXPECT_EQ(mission_status[2].AgentsKilled[2], 1);
    EXPECT_EQ(mission_status[2].AgentsKilled[7], 2);

    // Only named players count; the own entry is subtracted from the kills.
    std::strcpy(net_player_names[2], "ALPHA");
    std::strcpy(net_player_names[5], "BETA");
    // Player 2's row holds 2 for player 5, 1 for itself and 2 for player 7. Player 7 has no name
    // yet, so those 2 kills are left out until the name is set below.
    EXPECT_EQ(stats_mp_count_players_agents_killed(2), 2 + 1);
    EXPECT_EQ(stats_mp_count_net_players_agents_kills(2), 2 - 1);
    std::strcpy(net_player_names[7], "GAMMA");
    EXPECT_EQ(stats_mp_count_players_agents_killed(2), 2 + 1 + 2);
    EXPECT_EQ(stats_mp_count_net_players_agents_kills(2), 2 + 2 - 1);
    EXPECT_EQ(stats_mp_count_players_agents_killed(8), 0);
}

// The menus' calendar against a clock of the test's own.
TqTime test_clock_now;
// Stands in for LqTime, so a test decides what time each tick sees.
int test_clock(TqTime *t)
{
    *t = test_clock_now;
    return 1;
}
std::vector<int> research_days;
// Notes the type of each research day in call order without doing any research, which lets the
// tests check both the number and the order of calls.
s32 record_research_day(u8 rstype)
{
    research_days.push_back(rstype);
    return 0;
}

// Replaces the wall clock and the research step with the test's own and clears the tick's
// remembered state, so no test inherits a latched midnight or a research day already taken.
// TearDown puts the real functions back for other tests.
class CalendarTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        global_date_clock = test_clock;
        global_date_research_day = record_research_day;
        global_date_tick_reset();
        research_days.clear();
        research_progress_rtc_minutes = 0;
        global_date = GameDate{0, 0, 2, 6, 74};
    }
    void TearDown() override
    {
        global_date_clock = LqTime;
        global_date_research_day = research_daily_progress_for_type;
        research_progress_rtc_minutes = 0;
    }
    // One call is one tick at the given time; times between two calls are not visited.
    void at(u8 hour, u8 minute)
    {
        test_clock_now = TqTime{hour, minute, 0, 0};
        global_date_tick();
    }
};

// A new game begun while a research period runs takes its first research
// day as a program just started does.
TEST_F(CalendarTick, ANewGameTakesItsFirstResearchDayAsTheProgramsStartDoes)
{
    research_progress_rtc_minutes = 30;
    // Sets up a period from 10:09 to 10:39 and ticks once inside it. The dates are set again on
    // each call, so both runs start alike.
    auto first_day = [this] {
        research_curr_wep_date = GameDate{9, 10, 2, 6, 74};
        research_curr_mod_date = GameDate{9, 10, 2, 6, 74};
        research_days.clear();
        at(10, 10);
        return research_days;
    };
    const std::vector<int> fresh = first_day();
    // Checked before the comparison, because two empty lists would be equal as well. The second
    // run matches only if the new game reset forgets that this period's day was already taken.
    ASSERT_EQ(fresh, (std::vector<int>{1, 0}));
    global_date_new_game_reset();
    EXPECT_EQ(first_day(), fresh);
}

TEST_F(CalendarTick, MidnightAdvancesTheDayOnce)
{
    global_date = GameDate{0, 0, 30, 6, 74};
    at(23, 59);
    EXPECT_EQ(date_text(global_date), "23:59 30/6/74");
    // The day moves on the first tick that reads 00:00, and further ticks in that minute are held
    // back by a latch. The tick at 00:01 releases it.
    at(0, 0);
    at(0, 0);
    at(0, 0);
    EXPECT_EQ(date_text(global_date), "00:00 1/7/74");
    at(0, 1);
    at(0, 0);
    EXPECT_EQ(date_text(global_date), "00:00 2/7/74") << "a new midnight after the latch is released";
    EXPECT_TRUE(research_days.empty()) << "no research without a period";
}

TEST_F(CalendarTick, ResearchRunsOneDayAtTheStartOfEachPeriod)
{
    // A period from 10:00 with 30 minutes ends at 10:30. The first tick inside it takes one
    // research day for each type, and later ticks in the same period take none.
    research_progress_rtc_minutes = 30;
    research_curr_wep_date = GameDate{0, 10, 2, 6, 74};
    research_curr_mod_date = GameDate{0, 10, 2, 6, 74};
    at(10, 5);
    EXPECT_EQ(research_days, (std::vector<int>{1, 0})) << "mods, then weapons";
    at(10, 10);
    at(10, 29);
    EXPECT_EQ(research_days.size(), 2u);
    at(10, 30);
    EXPECT_EQ(research_days.size(), 2u) << "the period ends: dates reset";
    EXPECT_EQ(date_text(research_curr_mod_date), "10:30 2/6/74");
    EXPECT_EQ(date_text(research_curr_wep_date), "10:30 2/6/74");
    // The tick that ended the period only moved the start dates to 10:30, so the next day of
    // research falls to the first tick after it.
    at(10, 31);
    EXPECT_EQ(research_days, (std::vector<int>{1, 0, 1, 0}));

    // A period begun before midnight runs on into the next day.
    research_curr_wep_date = GameDate{50, 23, 2, 6, 74};
    research_curr_mod_date = GameDate{50, 23, 2, 6, 74};
    // The period from 10:30 has already taken its day; without this reset the tick at 00:10 would
    // find that still remembered.
    global_date_tick_reset();
    research_days.clear();
    at(0, 10);
    EXPECT_EQ(research_days, (std::vector<int>{1, 0}));
    // 23:50 + 30 minutes wraps to 00:20, so 00:19 is still inside the period and 00:20 ends it.
    at(0, 19);
    EXPECT_EQ(research_days.size(), 2u);
    at(0, 20);
    EXPECT_EQ(date_text(research_curr_wep_date).substr(0, 5), "00:20");
}

TEST_F(CalendarTick, NoResearchWithoutAPeriod)
{
    research_curr_wep_date = GameDate{0, 0, 2, 6, 74};
    research_curr_mod_date = GameDate{0, 0, 2, 6, 74};
    for (int m = 0; m < 200; m += 7)
        at((u8)(m / 60), (u8)(m % 60));
    // A negative length counts as no period, like the 0 from SetUp.
    research_progress_rtc_minutes = -5;
    at(5, 0);
    EXPECT_TRUE(research_days.empty());
}

TEST_F(CalendarTick, MissionTimeMovesTheCalendar)
{
    global_date = GameDate{0, 20, 30, 6, 74};
    open_brief = 2;
    // Starting from an empty record, the drawn 4 days 11 hours is all that moves the calendar:
    // 30/6 20:00 + 4 days is 4/7 20:00, and 11 hours more is 5/7 07:00.
    mission_status[2] = MissionStatus{};
    lqSeed = 1; // 4 days 11 hours, as above
    update_mission_time(false);
    EXPECT_EQ(date_text(global_date), "07:00 5/7/74");
    // Skipped: only the hours already recorded move the calendar again.
    update_mission_time(true);
    // The same recorded 4 days 11 hours is added again: 5/7 07:00 becomes 9/7 18:00.
    EXPECT_EQ(date_text(global_date), "18:00 9/7/74");
    // The reset puts back the starting day, month and year but leaves the time of day at 18:00.
    global_date_new_game_reset();
    EXPECT_EQ(date_text(global_date), "18:00 2/6/74");
}

} // namespace
