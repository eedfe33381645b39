// The HUD panels over the mission view: the panel walk with its sprites,
// the agents' bars, group markers and the objective ticker, and the weapon
// buttons, fold-out lists and four-pack counts; plus the translucent line and
// the sprite accessor that the other HUD drawing shares.
#pragma once
#include "lqtypes.h"

struct Panel;
struct TqSprite;

// Bits of the per-agent panel flags handed from the panel walk to the weapon
// buttons.
enum HudAgentFlags : u8 {
    HudAgF_SHOWN = 0x1,
    HudAgF_BUSY = 0x2,
    HudAgF_PROTECTING = 0x4,
};

// HUD state (not saved): the agent flags of the last walk, the agent slot of
// the weapon under the mouse (255 none) and the objective ticker.
extern u8 hud_agent_flags[4];
extern u8 agent_with_mouse_over_weapon;
extern s32 scrollinfo_pos;
extern s32 scrollinfo_vel;
// Where the ticker's text starts, and what it shows before any objective.
#define SCROLLINFO_START_POS 90
#define SCROLLINFO_NO_OBJECTIVE "NO OBJECTIVE"

// HUD sprite n of the loaded set, or null ("no sprite") for a number outside
// it; the width and height of such a sprite are 0.
const TqSprite *hud_sprite(s32 n);
s32 hud_sprite_width(s32 n);
s32 hud_sprite_height(s32 n);

TqBool panel_exists(s32 n);
TqBool panel_any_visible();
TqBool panel_for_specific_agent(s32 n);
void panel_sprites_switch(Panel *p_panel, TqBool on);
void update_game_panel();
// Draws every panel; nonzero when the mouse is over a weapon button.
TqBool draw_new_panel();
void panel_objective_info_start();
// The ticker as the program starts it: at its start position, no forced
// scrolling, no objective; every level start puts it back so.
void panel_objective_info_init();

// Panel sprite drawing in the current style.
void draw_new_panel_sprite_std(s32 x, s32 y, s32 spr);
void draw_new_panel_sprite_scaled_std(s32 x, s32 y, s32 spr, s32 w, s32 h);
void draw_new_panel_sprite_dark(s32 x, s32 y, s32 spr);
void draw_new_panel_sprite_scaled_dark(s32 x, s32 y, s32 spr, s32 w, s32 h);
void draw_new_panel_sprite_prealp(s32 x, s32 y, s32 spr);

// The translucent HUD line, cut to the graphics window; the pixels it
// covered inside the window, minus 1.
s32 SCANNER_unkn_func_203(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour, s32 ignored, s32 brightness);
s32 SCANNER_text_draw(const char *text, s32 x, s32 height);
s32 SCANNER_text_width(const char *text, s32 height);
void SCANNER_objective_info_move(s32 width, s32 h, s32 end);

// Bars in a rectangle; each draws nothing for a maximum of 0 or less.
void draw_health_level(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m, u8 colour, TqBool translucent);
void draw_new_panel_health_overlay(s32 x, s32 y, s32 w, s32 h, const struct Thing *p_agent);
void draw_transparent_slant_bar(s32 x, s32 y, s32 length, s32 h);
void draw_mood_level(s32 x, s32 y, s32 w, s32 h, s32 mood);
void draw_mood_limits(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m);
void draw_energy_bar(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m);
void draw_wep_energy_level(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m);

// Scanner glue of the panels.
void srm_scanner_set_size_to_panel_with_limit(Panel *p_panel);

// Weapon buttons and lists.
TqBool draw_weapons_panel(const u8 *agent_flags);
// The turn's input: the weapon under the mouse and its agent slot, found
// again from the pointer whatever the last frame drew; none while the HUD is
// hidden.
void update_weapon_under_mouse();
TqBool panel_mouse_over_weapon(s32 x, s32 y, s32 w, s32 h, s32 panel_state);
TqBool panel_agents_weapon_highlighted(u8 plyr, s32 plagent, u8 weapon);
s32 count_weapons_in_flags(s32 *before, s32 *after, u32 weapons, s32 current);
s32 panel_state_to_player_agent(s32 state);
void draw_fourpack_items(s32 x, s32 y, s32 plagent, u8 weapon);
void draw_panel_pickable_item();

// --- Needed by the display glue: the scanner's colours and its box from
// the layout.
void init_scanner_colour();
void srm_scanner_size_update();
