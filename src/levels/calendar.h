// The game calendar and the per-mission statistics.
#pragma once
#include <cstddef>

#include "lqtime.h"
#include "lqtypes.h"

struct Thing;

#pragma pack(push, 1)

// A date of the game calendar; the year keeps its last two digits.
struct GameDate {
    u8 Minute; // 0
    u8 Hour;   // 1
    u8 Day;    // 2 1-31
    u8 Month;  // 3 1-12
    u8 Year;   // 4 0-99
};

// Counters of a single-player mission, in the bytes that a network game reads
// as its kill table.
struct MissionStatusCounts {
    u16 CivsKilled;        // 16
    u16 CivsPersuaded;     // 18
    u16 SecurityKilled;    // 20
    u16 SecurityPersuaded; // 22
    u16 EnemiesKilled;     // 24
    u16 EnemiesPersuaded;  // 26
    u8 Unused28[10];       // 28
};

// Statistics of one mission (saved byte for byte).
struct MissionStatus {
    s32 CityDays;  // 0 days the last mission took
    s32 CityHours; // 4 hours beyond those days
    s32 Days;      // 8 days over the missions counted here
    s32 Hours;     // 12
    union {
        MissionStatusCounts C;  // 16 single-player counters
        u16 AgentsKilled[8];    // 16 network: agents of player v killed
    };
    u8 AgentsLost;   // 38
    u8 AgentsGained; // 39
};

#pragma pack(pop)

KV_RECORD_SIZE(GameDate, 5);
KV_RECORD_OFFSET(GameDate, Minute, 0);
KV_RECORD_OFFSET(GameDate, Hour, 1);
KV_RECORD_OFFSET(GameDate, Day, 2);
KV_RECORD_OFFSET(GameDate, Month, 3);
KV_RECORD_OFFSET(GameDate, Year, 4);
KV_RECORD_SIZE(MissionStatusCounts, 22);
KV_RECORD_SIZE(MissionStatus, 40);
KV_RECORD_OFFSET(MissionStatus, CityDays, 0);
KV_RECORD_OFFSET(MissionStatus, CityHours, 4);
KV_RECORD_OFFSET(MissionStatus, Days, 8);
KV_RECORD_OFFSET(MissionStatus, Hours, 12);
KV_RECORD_OFFSET(MissionStatus, C.CivsKilled, 16);
KV_RECORD_OFFSET(MissionStatus, C.CivsPersuaded, 18);
KV_RECORD_OFFSET(MissionStatus, C.SecurityKilled, 20);
KV_RECORD_OFFSET(MissionStatus, C.SecurityPersuaded, 22);
KV_RECORD_OFFSET(MissionStatus, C.EnemiesKilled, 24);
KV_RECORD_OFFSET(MissionStatus, C.EnemiesPersuaded, 26);
KV_RECORD_OFFSET(MissionStatus, C.Unused28, 28);
KV_RECORD_OFFSET(MissionStatus, AgentsKilled, 16);
KV_RECORD_OFFSET(MissionStatus, AgentsLost, 38);
KV_RECORD_OFFSET(MissionStatus, AgentsGained, 39);

enum MissionStatusConsts {
    MISSION_STATUS_LIMIT = 120,
    MISSION_STATUS_NET_PLAYERS = 8,
};

// The campaign starts on this day.
enum GameDateConsts {
    GAME_DATE_START_DAY = 2,
    GAME_DATE_START_MONTH = 6,
    GAME_DATE_START_YEAR = 74,
    GAME_DATE_MINUTES_PER_DAY = 24 * 60,
};

extern GameDate global_date;
extern GameDate research_curr_wep_date;
extern GameDate research_curr_mod_date;
extern const u8 month_days[12];
extern MissionStatus mission_status[MISSION_STATUS_LIMIT];

// The wall clock the menus' calendar follows; tests replace it.
extern int (*global_date_clock)(TqTime *curr_time);
// The research day the calendar runs: weapons (0) or mods (1); tests replace it.
extern s32 (*global_date_research_day)(u8 rstype);

void kortime_inc_days(GameDate *p_date, u16 days);
void kortime_inc_hours(GameDate *p_date, u16 hours);
// Minutes from b to a within one day; day, month and year are ignored.
s32 time_difference(const GameDate *p_a, const GameDate *p_b);

void clear_mission_status(u16 brief);
void clear_open_mission_status();
void clear_mission_status_all();
void mission_status_time_rand_progress(u16 brief);

void killed_person_add_to_stats(const Thing *p_person, u16 brief);
void persuaded_person_add_to_stats(const Thing *p_person, u16 brief);
void persuaded_person_remove_from_stats(const Thing *p_person, u16 brief);
void killed_mp_agent_add_to_stats(const Thing *p_person, s32 plyr);
void stats_mp_add_player_kills_player_agent(s32 plyr, s32 victim_plyr);
void stats_mp_add_person_kills_person(s16 attacker, s16 victim);
s32 stats_mp_count_players_agents_killed(s32 plyr);
s32 stats_mp_count_net_players_agents_kills(s32 plyr);

// The menus' calendar: the date at campaign start, the frame step that follows
// the wall clock and runs the research days, and the time a mission took.
void global_date_new_game_reset();
void global_date_tick();
// Forgets the midnight latch and the research days done in the running periods.
void global_date_tick_reset();
// The research periods' days done are forgotten: a new game, or a load,
// whose research dates start their periods anew. The midnight latch follows
// the wall clock and stays.
void global_date_research_ticks_reset();
void global_date_update_after_mission();
void update_mission_time(TqBool skip);
