// World cities: the cities of the campaign's world map from
// "conf/cities.ini", their texts from the campaign's "textdata/city.txt",
// their rewards and the marks of the cities that have missions on offer.
#pragma once
#include "lqtypes.h"

enum CityLimits {
    CITIES_MAX_COUNT = 50,
    CITY_TEXT_LINES = 6,  // the name and five property lines
    CITY_NONE = 255,
    // A new game's city before one is chosen: no city where the world has
    // no city of that number.
    CITY_NEW_GAME = 19,
};

// Bits of a city's `Flags` set by the mission marks.
enum CityFlags : u8 {
    CitF_MissionOnOffer = 0x01,
    CitF_RemainUntilSuccess = 0x10,
    CitF_HighReward = 0x20,
    CitF_PointerOver = 0x08,  // the world map's pointer-over latch
    CitF_MISSION_MARKS = 0x31,
};

// One city of the world map. Lives in memory; save games keep its `Info`.
struct City {
    s16 X;
    s16 Y;
    u8 MapNo;
    u8 LevelNo;
    u8 Flags;
    u8 Info;
    u16 TextId;
    u16 PropTextId[5];
    u8 MapsNo[3];
    u16 CreditReward;
    u8 Dummy2[5];
};

extern City cities[CITIES_MAX_COUNT];
extern u8 num_cities;

void load_city_data();
void read_cities_conf_file();
void load_city_prop_text();

// The text of a city's line 0 (its name) to 5; empty for a city with bit 7
// set, a city not below `num_cities` or another line.
const char *city_property_text(u8 city, u8 line);
const char *city_full_name(u8 city);

void recount_city_credit_reward(u8 city);
// After a load: the reward of the objectives the city has bought of the
// mission the briefs offer there, as its brief page would count them.
void recount_city_credit_reward_of_briefs(u8 city);
void clear_city_netscan(u8 city);
TqBool is_mission_active_in_city(u16 missi, u8 city);
TqBool mission_is_within_city(u8 city, u16 missi);
void update_city_to_mission(u8 city, u16 missi, TqBool reward_test, u8 flags);
void update_cities_to_mission(u16 missi, TqBool reward_test, u8 flags);
void update_cities_decor_to_brief(u16 brief, u8 flags);
void clear_cities_decor(u8 flags);
void deactivate_cities();
// The marks and the offered level that briefs put on the cities are
// forgotten (a saved game takes the running one's place).
void cities_forget_briefs_marks();
// With 0 every brief row, or a brief row plus 1.
void activate_cities(u16 brief);
u16 find_mission_for_city_in_brief(u16 brief, u8 city);
// The nearest city to a world map point; CITY_NONE when there is none.
u8 find_closest_city(u16 x, u16 y);
