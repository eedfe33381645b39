// The game calendar and the per-mission statistics: date arithmetic, the
// drawn length of a mission, the kill and persuasion counters of a mission and
// the kill table of a network game.
#include "calendar.h"

#include "campaign.h"
#include "control.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "menus.h"
#include "people.h"
#include "feresearch.h"
#include "research.h"
#include "rules.h"
#include "thing.h"

// Keeps the game date, the two research period dates and a table of mission records. In the menus,
// global_date_tick copies the wall clock into the date, adds a day at midnight and starts the
// research days; after a mission, update_mission_time rolls its length into the open mission's
// record and moves the date on by it. The record table has two uses: by mission number in a
// single-player game, and by player number in a network game, where the counter bytes become a
// kill table.
GameDate global_date;
GameDate research_curr_wep_date;
GameDate research_curr_mod_date;
MissionStatus mission_status[MISSION_STATUS_LIMIT];

const u8 month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int (*global_date_clock)(TqTime *curr_time) = LqTime;
s32 (*global_date_research_day)(u8 rstype) = research_daily_step;

// Kinds of a research day.

// State of the menus' calendar step: the latch of the midnight day change and
// whether the research day of the running period has been done.
struct CalendarTickState {
    // Set once the day has advanced at 0:00 and released when the clock shows another time.
    TqBool MidnightDone;
    TqBool ResearchModDone;
    TqBool ResearchWepDone;
};
static CalendarTickState calendar_tick;

// Length of month m; any m counts, by (m - 1) mod 12.
static s32 month_length(s32 m)
{
    // The C++ remainder keeps the sign, so month 0 gives -1 and needs the 12 added to land on
    // December. Month 14 gives index 1, February.
    s32 i = (m - 1) % 12;
    if (i < 0)
        i += 12;
    return month_days[i];
}

void kortime_inc_days(GameDate *p_date, u16 days)
{
    // The sum is held in 32 bits because a byte could not take the day plus a large count.
    s32 d = p_date->Day + days;
    s32 m = p_date->Month;
    s32 year = p_date->Year;
    // Months run past 12 here and are folded into years afterwards. The 25th of month 12 plus 10
    // days gives 35, then day 4 of month 13, which becomes month 1 of the next year. February has
    // 28 days in every year.
    while (month_length(m) < d) {
        d -= month_length(m);
        m++;
    }
    while (m > 12) {
        m -= 12;
        year++;
    }
    p_date->Day = (u8)d;
    p_date->Month = (u8)m;
    // Year 99 is followed by 0.
    p_date->Year = (u8)(year % 100);
}

void kortime_inc_hours(GameDate *p_date, u16 hours)
{
    s32 h = p_date->Hour + hours;
    // One day is added per 24 hours: 20 plus 30 hours is 50, so two days pass and the hour becomes
    // 2.
    while (h > 23) {
        kortime_inc_days(p_date, 1);
        h -= 24;
    }
    p_date->Hour = (u8)h;
}

s32 time_difference(const GameDate *p_a, const GameDate *p_b)
{
    // The result is negative when a has the earlier time of day.
    return ((s32)p_a->Hour - p_b->Hour) * 60 + (s32)p_a->Minute - p_b->Minute;
}

// The record of an index, or null with a log line naming the caller.
static MissionStatus *mission_status_record(s32 brief, const char *caller)
{
    if (brief < 0 || brief >= MISSION_STATUS_LIMIT) {
        LqErrorLog("KRVN: %s: Mission status record %d out of range\n", caller, (int)brief);
        return nullptr;
    }
    return &mission_status[brief];
}

void clear_mission_status(u16 brief)
{
    MissionStatus *p_stat = mission_status_record(brief, __func__);
    if (p_stat == nullptr)
        return;
    // Days and Hours are left alone, since they add up the time over repeated plays of the
    // mission.
    p_stat->CityDays = 0;
    p_stat->CityHours = 0;
    p_stat->C.CivsKilled = 0;
    p_stat->C.CivsPersuaded = 0;
    p_stat->C.SecurityKilled = 0;
    p_stat->C.SecurityPersuaded = 0;
    p_stat->C.EnemiesKilled = 0;
    p_stat->C.EnemiesPersuaded = 0;
    p_stat->AgentsLost = 0;
    p_stat->AgentsGained = 0;
}

void clear_open_mission_status()
{
    if (in_network_game) {
        for (u16 plyr = 0; plyr < MISSION_STATUS_NET_PLAYERS; plyr++) {
            clear_mission_status(plyr);
            // The kill table's last two entries lie beyond the counters; a
            // new mission starts them from 0 too.
            for (u16 v = 0; v < MISSION_STATUS_NET_PLAYERS; v++)
                mission_status[plyr].AgentsKilled[v] = 0;
        }
        return;
    }
    if (open_brief < 0) {
        LqErrorLog("KRVN: %s: Open brief %d is no mission brief\n", __func__, (int)open_brief);
        return;
    }
    clear_mission_status((u16)open_brief);
}

void clear_mission_status_all()
{
    for (MissionStatus &stat : mission_status)
        stat = MissionStatus{};
}

void mission_status_time_rand_progress(u16 brief)
{
    MissionStatus *p_stat = mission_status_record(brief, __func__);
    if (p_stat == nullptr)
        return;
    // The first roll gives 15 to 86 hours; a remainder of 50 makes 65 hours, 2 days and 17 hours.
    // Then 1 or 2 days and 0 to 23 hours are added, so a mission takes from 39 to 157 hours.
    u16 r = LqRandomAnyShort();
    s32 x = r % 72 + 15;
    p_stat->CityDays = x / 24;
    p_stat->CityHours = x % 24;
    u16 s = LqRandomAnyShort();
    p_stat->CityDays += (s & 1) + 1;
    u16 t = LqRandomAnyShort();
    s32 h = p_stat->CityHours + t % 24;
    if (h < 24) {
        p_stat->CityHours = h;
    } else {
        p_stat->CityDays += 1;
        p_stat->CityHours = h - 24;
    }
    p_stat->Days += p_stat->CityDays;
    // Both parts are below 24 hours, so carrying one day is enough.
    h = p_stat->Hours + p_stat->CityHours;
    if (h < 24) {
        p_stat->Hours = h;
    } else {
        p_stat->Days += 1;
        p_stat->Hours = h - 24;
    }
}

// The killed and persuaded counters of a person's class; null for a class
// that is not counted.
struct StatsClassCounters {
    u16 *p_killed;
    u16 *p_persuaded;
};

static StatsClassCounters person_class_counters(MissionStatus *p_stat, const Thing *p_person)
{
    // The tests run in order and the first match decides, so a person type that fits two classes
    // is counted in the earlier one.
    s32 ptype = p_person->SubType;
    if (person_type_is_any_major_faction(ptype))
        return {&p_stat->C.EnemiesKilled, &p_stat->C.EnemiesPersuaded};
    if (person_type_is_wide_definition_civilian(ptype))
        return {&p_stat->C.CivsKilled, &p_stat->C.CivsPersuaded};
    if (person_type_is_security(ptype))
        return {&p_stat->C.SecurityKilled, &p_stat->C.SecurityPersuaded};
    return {nullptr, nullptr};
}

void killed_person_add_to_stats(const Thing *p_person, u16 brief)
{
    MissionStatus *p_stat = mission_status_record(brief, __func__);
    if (p_stat == nullptr)
        return;
    StatsClassCounters cnt = person_class_counters(p_stat, p_person);
    if (cnt.p_killed != nullptr)
        (*cnt.p_killed)++;
}

void persuaded_person_add_to_stats(const Thing *p_person, u16 brief)
{
    MissionStatus *p_stat = mission_status_record(brief, __func__);
    if (p_stat == nullptr)
        return;
    if (person_type_is_korv_agent(p_person->SubType))
        p_stat->AgentsGained++;
    // An agent also counts in its class, so one persuasion can raise two counters.
    StatsClassCounters cnt = person_class_counters(p_stat, p_person);
    if (cnt.p_persuaded != nullptr)
        (*cnt.p_persuaded)++;
}

void persuaded_person_remove_from_stats(const Thing *p_person, u16 brief)
{
    MissionStatus *p_stat = mission_status_record(brief, __func__);
    if (p_stat == nullptr)
        return;
    // A person that was never counted does not take the counters below 0.
    if (person_type_is_korv_agent(p_person->SubType) && p_stat->AgentsGained > 0)
        p_stat->AgentsGained--;
    StatsClassCounters cnt = person_class_counters(p_stat, p_person);
    if (cnt.p_persuaded != nullptr && *cnt.p_persuaded > 0)
        (*cnt.p_persuaded)--;
}

void stats_mp_add_player_kills_player_agent(s32 plyr, s32 victim_plyr)
{
    if (plyr < 0 || plyr >= MISSION_STATUS_NET_PLAYERS || victim_plyr < 0
        || victim_plyr >= MISSION_STATUS_NET_PLAYERS) {
        LqErrorLog("KRVN: %s: Player %d or victim player %d out of range\n", __func__, (int)plyr,
            (int)victim_plyr);
        return;
    }
    // The row is the killer and the column the victim's player; killing one's own agent lands
    // where both are equal.
    mission_status[plyr].AgentsKilled[victim_plyr]++;
}

void killed_mp_agent_add_to_stats(const Thing *p_person, s32 plyr)
{
    if (plyr < 0 || plyr >= MISSION_STATUS_NET_PLAYERS) {
        LqErrorLog("KRVN: %s: Attacking player %d out of range\n", __func__, (int)plyr);
        return;
    }
    // The victim's player, also while the agent runs its script.
    s32 victim_plyr = agent_owner_player(p_person);
    if (victim_plyr < 0) {
        LqErrorLog("KRVN: %s: Victim thing not player controlled\n", __func__);
        return;
    }
    stats_mp_add_player_kills_player_agent(plyr, victim_plyr);
}

void stats_mp_add_person_kills_person(s16 attacker, s16 victim)
{
    // Only things (positive slots) can be player agents.
    if (attacker <= 0 || victim <= 0 || attacker >= THINGS_LIMIT || victim >= THINGS_LIMIT)
        return;
    const Thing *p_attacker = &things[attacker];
    const Thing *p_victim = &things[victim];
    if (!is_agent(p_attacker) || !is_agent(p_victim))
        return;
    // Owners are not checked here, because the called function refuses a negative or too large
    // player with a log line.
    stats_mp_add_player_kills_player_agent(agent_owner_player(p_attacker), agent_owner_player(p_victim));
}

static s32 net_player_row(s32 plyr, const char *caller)
{
    if (plyr < 0 || plyr >= MISSION_STATUS_NET_PLAYERS) {
        LqErrorLog("KRVN: %s: Player %d out of range\n", caller, (int)plyr);
        return -1;
    }
    return plyr;
}

s32 stats_mp_count_players_agents_killed(s32 plyr)
{
    if (net_player_row(plyr, __func__) < 0)
        return 0;
    s32 n = 0;
    for (s32 v = 0; v < MISSION_STATUS_NET_PLAYERS; v++) {
        // Columns of players without a name are left out. Own agents count here: 3 kills of others
        // and 1 of one's own give 4.
        if (net_player_names[v][0] != '\0')
            n += mission_status[plyr].AgentsKilled[v];
    }
    return n;
}

s32 stats_mp_count_net_players_agents_kills(s32 plyr)
{
    if (net_player_row(plyr, __func__) < 0)
        return 0;
    s32 n = 0;
    for (s32 v = 0; v < MISSION_STATUS_NET_PLAYERS; v++) {
        if (net_player_names[v][0] == '\0')
            continue;
        // Losses by one's own hand are subtracted, so the same 3 and 1 give 2.
        if (v == plyr)
            n -= mission_status[plyr].AgentsKilled[v];
        else
            n += mission_status[plyr].AgentsKilled[v];
    }
    return n;
}

void global_date_new_game_reset()
{
    // Hour and minute are not set here; the next tick takes them from the clock.
    global_date.Day = GAME_DATE_START_DAY;
    global_date.Month = GAME_DATE_START_MONTH;
    global_date.Year = GAME_DATE_START_YEAR;
    global_date_research_ticks_reset();
}

// Minutes since a research date; a date taken before midnight counts on into
// the next day, so that a period running over midnight still ends.
static s32 minutes_since(const GameDate *p_since)
{
    // From 23:50 to 0:10 the difference is -1420, and adding 1440 gives the true 20 minutes.
    s32 m = time_difference(&global_date, p_since);
    if (m < 0)
        m += GAME_DATE_MINUTES_PER_DAY;
    return m;
}

// One kind of research at the clock: the period ends and restarts from now,
// or its one research day runs.
static void research_period_step(GameDate *p_since, TqBool *p_done, u8 rstype)
{
    // A finished period just restarts here and drops its latch, so the research day runs on the
    // following tick, near the start of the new period.
    if (minutes_since(p_since) >= research_progress_rtc_minutes) {
        *p_done = false;
        *p_since = global_date;
    } else if (!*p_done) {
        global_date_research_day(rstype);
        *p_done = true;
    }
}

void global_date_tick_reset() { calendar_tick = CalendarTickState{}; }

void global_date_research_ticks_reset()
{
    calendar_tick.ResearchModDone = false;
    calendar_tick.ResearchWepDone = false;
}

void global_date_tick()
{
    TqTime now{};
    global_date_clock(&now);
    global_date.Hour = now.Hour;
    global_date.Minute = now.Minute;
    // Many ticks fall within the minute of 0:00, and without the latch each of them would add a
    // day.
    if (global_date.Hour == 0 && global_date.Minute == 0) {
        if (!calendar_tick.MidnightDone) {
            kortime_inc_days(&global_date, 1);
            calendar_tick.MidnightDone = true;
        }
    } else {
        calendar_tick.MidnightDone = false;
    }
    // A period of 0 or less switches the research days off, while the date goes on.
    if (research_progress_rtc_minutes <= 0)
        return;
    research_period_step(&research_curr_mod_date, &calendar_tick.ResearchModDone, RsType_Mods);
    research_period_step(&research_curr_wep_date, &calendar_tick.ResearchWepDone, RsType_Weapons);
}

void global_date_update_after_mission()
{
    if (open_brief < 0 || open_brief >= MISSION_STATUS_LIMIT) {
        LqErrorLog("KRVN: %s: Open brief %d is no mission brief\n", __func__, (int)open_brief);
        return;
    }
    const MissionStatus *p_stat = &mission_status[open_brief];
    kortime_inc_days(&global_date, (u16)p_stat->CityDays);
    kortime_inc_hours(&global_date, (u16)p_stat->CityHours);
}

void update_mission_time(TqBool skip)
{
    // With skip set no new length is rolled, and the date moves by the days and hours already in
    // the record.
    if (!skip) {
        if (open_brief < 0) {
            LqErrorLog("KRVN: %s: Open brief %d is no mission brief\n", __func__, (int)open_brief);
            return;
        }
        mission_status_time_rand_progress((u16)open_brief);
    }
    global_date_update_after_mission();
}
