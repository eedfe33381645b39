// The world map page: the landmasses drawn outline by outline, the inner
// borders, the cities with their names and marks, the crosshair on the
// highlighted city and the box of its properties.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenTextBox;
struct ScreenButton;

enum WorldMapLimits {
    WORLD_LANDMASSES = 6,
    WORLD_BORDER_POINTS = 209,
    WORLD_CROSSHAIR_STEP = 10,
    WORLD_FRAMED_CITY = 29,
    // The map box's size; outline points are relative to it.
    WORLD_MAP_WIDTH = 518,
    WORLD_MAP_HEIGHT = 354,
};

// `show_world_landmap_box`'s stages.
enum WorldMapStage : u8 {
    WMS_PROJECTOR = 0,
    WMS_OUTLINES = 1,
    WMS_BORDERS_TRANSLUCENT = 2,
    WMS_BORDERS_SOLID = 3,
    WMS_STEADY = 4,
};

// The number of s16 values of each landmass outline.
extern const u16 world_landmass_values[WORLD_LANDMASSES];
// The loaded outlines (into the front end's outline area, which need not be
// aligned) and borders; world_outline_value reads s16 value k of one.
extern const u8 *world_landmass[WORLD_LANDMASSES];
extern const u8 *world_borders;
s16 world_outline_value(const u8 *outline, s32 k);

extern u8 map_from_mission;
extern u8 world_map_stage;
extern s16 world_crosshair_x, world_crosshair_y;
extern u8 world_crosshair_arrived;
extern ScreenBox world_landmap_box;
extern ScreenTextBox world_city_info_box;
extern ScreenButton world_info_ACCEPT_button;
extern ScreenButton world_info_CANCEL_button;

// Loads the six outlines and the borders from `dir` at *pp_buf, exactly the
// stated counts each, and advances *pp_buf past them; a missing or short
// file leaves zeros after what it held, and a point outside the map box
// becomes (0, 0), a pen lift. -1 when any file failed.
s32 load_mapout(u8 **pp_buf, const char *dir);

void select_world_city(u8 city);
u8 world_city_find_first_active();
u8 world_city_find_next_active(u8 city);
u8 do_unkn2_ACCEPT(u8 click);
u8 do_unkn2_CANCEL(u8 click);
u8 show_world_landmap_box(ScreenBox *box);
u8 show_world_city_info_box(ScreenTextBox *box);
void skip_flashy_draw_world_screen_boxes();
// Whether property line `i` (0..5) is shown for the language code.
TqBool world_city_property_shown(s32 i, const char *lang);
// One step of the crosshair toward (x, y).
void world_crosshair_step(s16 x, s16 y);

// Space, outside text editing: the pages' skip key (cleared).
TqBool page_skip_key_pressed();

void reset_world_screen_player_state();
void show_worldmap_screen();
void init_world_screen_boxes();
void reset_world_screen_boxes_flags();
void set_flag01_world_screen_boxes();
