// The HUD panels over the mission view: the panel walk, the bars, the group
// markers, the objective ticker, the scanner panel's glue, and the weapon
// buttons with their fold-out lists and four-pack counts.
//
// Every drawing here writes into the work screen only, inside the graphics
// window; nothing of the world is written.
#include "hud_draw.h"
#include "hud.h"
#include "hud_message.h"

#include "control.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "hud_camera.h"
#include "map.h"
#include "mydraw.h"
#include "options.h"
#include "packet_record.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"
#include "user_input.h"
#include "weapon.h"

#include "lqdraw.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "scandraw.h"

// One byte of HudAgF bits per agent slot. draw_new_panel clears all four before its panel walk,
// panel_visible fills in a slot when that agent's weapon panel has a weapon to show, and
// draw_weapons_panel reads them afterwards.
u8 hud_agent_flags[4];
// Left edge of the ticker's text in pixels, counted from the ticker's own graphics window and not
// from the screen. It turns negative as the text runs out to the left.
s32 scrollinfo_pos = SCROLLINFO_START_POS;
// Used only while the mouse user types a chat line. The sign gives the direction and the size
// gives the number of turns left, not the speed: each turn brings it one closer to 0.
s32 scrollinfo_vel;
// Only the pointer is kept, so a text assigned here has to stay alive for as long as the ticker
// may show it.
const char *scrollinfo_text = SCROLLINFO_NO_OBJECTIVE;

// Fade-table row of the dark panel pieces.
#define HUD_DARK_FADE_ROW 16
// Brightness of the grey dark pieces.
#define HUD_DARK_GREY_BRIGHTNESS 8
// Mood runs from -88 to 88.
#define HUD_MOOD_LIMIT 88
// The panel state of a chat line being typed.
#define PANEL_STATE_CHAT 17

// The negative test has to come before the cast, since -1 would turn into a huge unsigned index.
// An entry without pixel data counts as missing too, so callers need just one null test before
// drawing or measuring.
const TqSprite *hud_sprite(s32 n)
{
    if (n < 0)
        return nullptr;
    const TqSprite *spr = sprite_set_entry(pop1_sprites_set(), (u32)n);
    if (spr == nullptr || spr->Data == nullptr)
        return nullptr;
    return spr;
}

// A missing sprite measures 0, which lets layout sums such as those in draw_panel_pieces go on
// without a check of their own.
s32 hud_sprite_width(s32 n)
{
    const TqSprite *spr = hud_sprite(n);
    return spr ? spr->Width : 0;
}

s32 hud_sprite_height(s32 n)
{
    const TqSprite *spr = hud_sprite(n);
    return spr ? spr->Height : 0;
}

// The fade table is read as 64 rows of 256 colours, so row 16 starts at byte 4096. Null for a row
// outside 0 to 63 or while no table is set; callers then draw without remapping.
static const u8 *fade_row(s32 row)
{
    if (lqDisplay.FadeTable == nullptr || row < 0 || row > 63)
        return nullptr;
    return lqDisplay.FadeTable + row * 256;
}

// Falls back to the unchanged colour when the row cannot be read, so text and bars still appear
// without a fade table.
static u8 fade_colour(s32 row, u8 colour)
{
    const u8 *r = fade_row(row);
    return r ? r[colour] : colour;
}

// --- Panel sprite drawing.

static void draw_grey(s32 x, s32 y, const TqSprite *spr, s32 w, s32 h, TqBool scaled, s32 brightness)
{
    // The draw flags are put back at the end so that the translucency does not leak into the next
    // sprite. The brightness is handed over in a global that is not put back, so it has to be set
    // before each such draw. The size arguments count only when scaled is set.
    const u16 flags = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags |= DRAW_TRANS1;
    low_trans_grey_brightness = (u8)brightness;
    if (scaled)
        ApSpriteDrawScaledLowTransGreyRemap(x, y, spr, w, h, lqDisplay.FadeTable);
    else
        ApSpriteDrawLowTransGreyRemap(x, y, spr, lqDisplay.FadeTable);
    lqDisplay.DrawFlags = flags;
}

void draw_new_panel_sprite_std(s32 x, s32 y, s32 spr)
{
    const TqSprite *p = hud_sprite(spr);
    if (p == nullptr)
        return;
    // Panel permutation -1 is the translucent style: its sprites go through the grey remap at the
    // scanner's brightness. The other styles draw the sprite in its own colours.
    if (ingame.PanelPermutation == -1)
        draw_grey(x, y, p, 0, 0, false, ingame.Scanner.Brightness);
    else
        LqSpriteDraw(x, y, p);
}

void draw_new_panel_sprite_scaled_std(s32 x, s32 y, s32 spr, s32 w, s32 h)
{
    const TqSprite *p = hud_sprite(spr);
    if (p == nullptr)
        return;
    if (ingame.PanelPermutation == -1)
        draw_grey(x, y, p, w, h, true, ingame.Scanner.Brightness);
    else
        LqSpriteDrawScaled(x, y, p, w, h);
}

void draw_new_panel_sprite_dark(s32 x, s32 y, s32 spr)
{
    const TqSprite *p = hud_sprite(spr);
    if (p == nullptr)
        return;
    // The dark look has two forms. In the translucent style it is the same grey drawing at a fixed
    // low brightness; in the other styles it is a remap through one fade row, or the plain sprite
    // when there is no fade table.
    if (ingame.PanelPermutation == -1) {
        draw_grey(x, y, p, 0, 0, false, HUD_DARK_GREY_BRIGHTNESS);
        return;
    }
    const u8 *row = fade_row(HUD_DARK_FADE_ROW);
    if (row != nullptr)
        LqSpriteDrawRemap(x, y, p, row);
    else
        LqSpriteDraw(x, y, p);
}

void draw_new_panel_sprite_scaled_dark(s32 x, s32 y, s32 spr, s32 w, s32 h)
{
    const TqSprite *p = hud_sprite(spr);
    if (p == nullptr)
        return;
    if (ingame.PanelPermutation == -1) {
        draw_grey(x, y, p, w, h, true, HUD_DARK_GREY_BRIGHTNESS);
        return;
    }
    const u8 *row = fade_row(HUD_DARK_FADE_ROW);
    if (row != nullptr)
        LqSpriteDrawScaledRemap(x, y, p, w, h, row);
    else
        LqSpriteDrawScaled(x, y, p, w, h);
}

// For pieces that belong to the translucent style alone, such as the plate behind a selected
// weapon button; in any other style the call draws nothing.
void draw_new_panel_sprite_prealp(s32 x, s32 y, s32 spr)
{
    if (ingame.PanelPermutation != -1)
        return;
    const TqSprite *p = hud_sprite(spr);
    if (p != nullptr)
        draw_grey(x, y, p, 0, 0, false, ingame.Scanner.Brightness);
}

// --- The translucent line and the ticker's text.

s32 SCANNER_unkn_func_203(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour, s32 ignored, s32 brightness)
{
    (void)ignored;
    // Blends a horizontal or vertical line into the work screen. When y1 and y2 differ the line is
    // vertical at x1 and x2 is ignored, so slanted shapes are built by callers from many such
    // lines. Returns the number of pixels written less one, so a single pixel gives 0 and -1 means
    // nothing was drawn.
    const u8 *fade = lqDisplay.FadeTable;
    u8 *base = lqDisplay.GraphicsWindowPtr;
    if (fade == nullptr || base == nullptr)
        return -1;
    const s32 ww = lqDisplay.GraphicsWindowWidth, wh = lqDisplay.GraphicsWindowHeight;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    s32 ax, ay, bx, by;
    // The ends are sorted first, so callers may pass them in either order; draw_mood_level relies
    // on this for negative moods, where the second end lies left of the first.
    if (y1 == y2) {
        ax = (x1 < x2) ? x1 : x2, bx = (x1 < x2) ? x2 : x1;
        ay = by = y1;
    } else {
        ay = (y1 < y2) ? y1 : y2, by = (y1 < y2) ? y2 : y1;
        ax = bx = x1;
    }
    // Cut to the graphics window: a panel placed off the screen writes
    // nothing outside it.
    if (ax < 0)
        ax = 0;
    if (ay < 0)
        ay = 0;
    if (bx > ww - 1)
        bx = ww - 1;
    if (by > wh - 1)
        by = wh - 1;
    // After the cut, a line wholly outside the window has its start past its end. A line at x 700
    // to 720 in a window 640 wide becomes 700 to 639 and is dropped here.
    if (ax > bx || ay > by)
        return -1;
    // The line's colour and the pixel beneath each give half of their brightness, and the caller's
    // brightness is added on top. The sum is masked to 8 bits to stay inside the limit table, and
    // the level read there is masked to 0 to 63 to pick a fade row for the line's colour.
    const s32 cbright = low_trans_grey_pal_bright[colour] / 2;
    s32 count = 0;
    for (s32 y = ay; y <= by; y++) {
        u8 *p = base + (ptrdiff_t)y * pitch + ax;
        for (s32 x = ax; x <= bx; x++, p++, count++) {
            const s32 level = low_trans_grey_bright_limit[(brightness + cbright + low_trans_grey_pal_bright[*p] / 2) & 0xFF];
            *p = fade[(level & 63) * 256 + colour];
        }
    }
    return count - 1;
}

// Glyph size of the ticker's text for a line height; the scale in 1/256.
static s32 ticker_scale(s32 height)
{
    // One and a half times the height of an 'A' counts as the natural line height. With an 'A' 6
    // pixels high the base is 9, so a line height of 18 gives 512, which is double size. A base of
    // 0 falls back to 256 and avoids a division by zero.
    const s32 base = my_char_height('A') * 3 / 2;
    if (base <= 0 || height == base)
        return 256;
    return height * 256 / base;
}

// Walks the text: draws (or only measures) each glyph; the end x.
static s32 scanner_text_walk(const char *text, s32 x, s32 height, TqBool draw)
{
    // Drawing and measuring share this one walk, so the measured width matches what is drawn,
    // including the rounding of each scaled glyph. Without a text or a font the start x comes
    // back, which makes the measured width 0.
    const TqSpriteSet *font = small_font_set();
    if (text == nullptr || font == nullptr)
        return x;
    const TqSpriteSet *old_font = lqFontPtr;
    lqFontPtr = font;
    const s32 scale = ticker_scale(height);
    u8 colour = game_panel_style ? game_panel_style->Text : 0;
    for (const u8 *p = (const u8 *)text; *p != 0; p++) {
        // Byte 1 in the text is a control code: the byte after it becomes the colour and takes up
        // no width. If the text ends right after the code the walk stops, because skipping ahead
        // would step over the terminator.
        if (*p == 1) {
            if (p[1] == 0)
                break;
            colour = *++p;
            continue;
        }
        const TqSprite *spr = LqFontCharSprite(font, my_char_to_upper(*p));
        if (spr == nullptr)
            continue;
        // Rounded down for each glyph: a glyph 5 wide at scale 384 advances 7 pixels. The glyphs
        // go to y 0, so the caller must set the graphics window to the line's place first.
        const s32 w = spr->Width * scale / 256, h = spr->Height * scale / 256;
        if (draw) {
            const u8 c = fade_colour(0, colour);
            if (scale == 256)
                LqSpriteDrawOneColour(x, 0, spr, c);
            else if (w > 0 && h > 0)
                LqSpriteDrawScaledOneColour(x, 0, spr, w, h, c);
        }
        x += w;
    }
    lqFontPtr = old_font;
    return x;
}

s32 SCANNER_text_draw(const char *text, s32 x, s32 height) { return scanner_text_walk(text, x, height, true); }

s32 SCANNER_text_width(const char *text, s32 height) { return scanner_text_walk(text, 0, height, false); }

// Puts the text at the left edge at once and keeps the current text, whereas
// panel_objective_info_init also goes back to the start position and the no-objective text.
void panel_objective_info_start()
{
    scrollinfo_pos = 0;
    scrollinfo_vel = 0;
}

void panel_objective_info_init()
{
    scrollinfo_pos = SCROLLINFO_START_POS;
    scrollinfo_vel = 0;
    scrollinfo_text = SCROLLINFO_NO_OBJECTIVE;
}

static TqBool mouse_user_types_chat()
{
    // The range tests guard the two array indexes in the return below. Outside a network game no
    // panel state counts as chat.
    if (!in_network_game || local_player_no >= PLAYERS_LIMIT || mouser >= LOCAL_USERS_MAX_COUNT)
        return false;
    return players[local_player_no].PanelMode[mouser] == PANEL_STATE_CHAT;
}

// Moves the text by one turn. The end argument is the x where the text would stop at its present
// position, so it has to be measured before this call, as draw_objective_ticker does.
void SCANNER_objective_info_move(s32 width, s32 h, s32 end)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth;
    if (mouse_user_types_chat()) {
        // While typing, the end of the line is kept in view. On a screen 640 wide, an end below
        // 480 starts 20 turns of moving right and an end from 625 on starts 10 turns of moving
        // left. Between the two, a move already begun runs out by itself.
        if (end < sw * 3 / 4)
            scrollinfo_vel = -20;
        else if (end >= sw - 15)
            scrollinfo_vel = 10;
        if (scrollinfo_vel > 0) {
            scrollinfo_vel--;
            scrollinfo_pos -= h / 9;
        } else if (scrollinfo_vel < 0) {
            scrollinfo_vel++;
            scrollinfo_pos += h / 9;
            // The text never starts right of the window's left edge while typing, so a short line
            // rests at 0.
            if (scrollinfo_pos > 0)
                scrollinfo_pos = 0;
        }
        return;
    }
    // Once the whole text has left on the left side it enters again from the right edge. A line
    // height of 18 moves it 4 pixels a turn.
    if (end < 0)
        scrollinfo_pos = width;
    scrollinfo_pos -= 2 * h / 9;
}

static void draw_objective_ticker(const Panel *p_panel)
{
    s32 bx, bw, tx, tw;
    // In a network game the ticker spans the whole screen width and takes only its rows and
    // heights from the panel; otherwise it keeps to the panel's own box.
    if (in_network_game) {
        SCANNER_unkn_func_205();
        bx = 0, bw = lqDisplay.GraphicsScreenWidth;
        tx = 1, tw = lqDisplay.GraphicsScreenWidth - 2;
    } else {
        bx = p_panel->X, bw = p_panel->Width;
        tx = p_panel->DynaX, tw = p_panel->DynaW;
    }
    const s32 h = p_panel->DynaH;
    // The move comes before the drawing and is not skipped by the size test below, so the text
    // keeps its pace even when there is no room to show it.
    SCANNER_objective_info_move(tw, h, SCANNER_text_width(scrollinfo_text, h) + scrollinfo_pos);
    const u8 colour = game_panel_style ? game_panel_style->Text : 0;
    // The backing is drawn row by row over the panel's full height, before the window is narrowed,
    // because its coordinates count from the window set by the caller.
    for (s32 r = 0; r < p_panel->Height; r++)
        SCANNER_unkn_func_203(bx, p_panel->Y + r, bx + bw - 1, p_panel->Y + r, colour, 0, ingame.Scanner.Contrast);
    if (tw < 3 || h <= 0)
        return;
    // The text is drawn in a window of its own, which cuts glyphs at the ticker's edges and makes
    // scrollinfo_pos relative to them. The caller's window is loaded back at the end, as the
    // panels drawn next depend on it.
    TqGraphicsWindow old;
    LqScreenStoreGraphicsWindow(&old);
    // The window is cut to the screen so that text never lands outside it.
    s32 wx = tx + 1, wy = p_panel->DynaY, ww = tw - 2, wh = h;
    if (wx < 0)
        ww += wx, wx = 0;
    if (wy < 0)
        wh += wy, wy = 0;
    if (wx + ww > lqDisplay.GraphicsScreenWidth)
        ww = lqDisplay.GraphicsScreenWidth - wx;
    if (wy + wh > lqDisplay.GraphicsScreenHeight)
        wh = lqDisplay.GraphicsScreenHeight - wy;
    if (ww > 0 && wh > 0) {
        LqScreenSetGraphicsWindow((u32)wx, (u32)wy, (u32)ww, (u32)wh);
        SCANNER_text_draw(scrollinfo_text, scrollinfo_pos, h);
    }
    LqScreenLoadGraphicsWindow(&old);
}

// --- Bars.

void draw_transparent_slant_bar(s32 x, s32 y, s32 length, s32 h)
{
    if (length <= 0 || h <= 0)
        return;
    // The lower rows shift left by up to this many pixels over the whole height. With a slant of 3
    // and a height of 6 the rows shift by 0, 0, 1, 1, 2 and 2.
    const s32 s = (lqDisplay.GraphicsScreenHeight >= 400) ? 3 : 1;
    for (s32 r = 0; r < h; r++) {
        const s32 off = s * r / h;
        SCANNER_unkn_func_203(x - off, y + r, x + length - off - 1, y + r, colour_lookup[1], 0,
            ingame.Scanner.Brightness);
    }
}

void draw_health_level(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m, u8 colour, TqBool translucent)
{
    if (v <= 0 || m <= 0 || w <= 0 || h <= 0)
        return;
    // The product is taken in 64 bits so that large values cannot overflow before the division. A
    // width of 80 with 50 of 200 gives 20 pixels.
    s64 len = (s64)w * v / m;
    // The excess over a maximum is one more bar, never longer than the panel.
    if (len > w)
        len = w;
    if (len <= 0)
        return;
    if (translucent)
        draw_transparent_slant_bar(x, y, (s32)len, h);
    else
        ApDrawSlantBox((s16)x, (s16)y, (u16)len, (u16)h, colour);
}

void draw_new_panel_health_overlay(s32 x, s32 y, s32 w, s32 h, const Thing *p_agent)
{
    const s32 health = p_agent->Health, max_health = p_agent->U.UPerson.MaxHealth;
    // Health above the maximum is shown as a second bar over a full one. With a maximum of 100, a
    // health of 150 and a width of 80, the first bar fills all 80 pixels and the second covers 40
    // of them in the other colour.
    if (max_health > 0 && health > max_health) {
        draw_health_level(x, y, w, h, max_health, max_health, colour_lookup[1], false);
        draw_health_level(x, y, w, h, health - max_health, max_health, colour_lookup[2], false);
    } else {
        draw_health_level(x, y, w, h, health, max_health, colour_lookup[1], false);
    }
    // Drawn last because it blends with the health bar beneath it. The shield is measured against
    // 1024, so 512 covers half the width. The colour argument is unused for a translucent bar.
    draw_health_level(x, y, w, h, p_agent->U.UPerson.ShieldEnergy, 1024, 0, true);
}

void draw_mood_level(s32 x, s32 y, s32 w, s32 h, s32 mood)
{
    // The clamp keeps the bar within its half of the panel and the fade row between 41 and 63.
    if (mood > HUD_MOOD_LIMIT)
        mood = HUD_MOOD_LIMIT;
    if (mood < -HUD_MOOD_LIMIT)
        mood = -HUD_MOOD_LIMIT;
    // A mood of 44 gives 11 and so fade row 52; a mood of -44 gives -11 and the same row with the
    // other colour. The bar starts at the middle of the panel and grows right for positive moods
    // and left for negative ones: with a width of 80, a mood of 44 reaches 20 pixels to the right.
    const s32 m = mood / 4;
    const u8 colour = (mood >= 0) ? fade_colour(63 - m, colour_lookup[2]) : fade_colour(63 + m, colour_lookup[4]);
    const s32 x0 = x + w / 2, x1 = x0 + (w / 2) * mood / HUD_MOOD_LIMIT;
    // Each row moves one pixel further left, the same slant as the lines of draw_mood_limits, so
    // the marks run along the bar's ends.
    for (s32 r = 0; r < h; r++)
        SCANNER_unkn_func_203(x0 - r, y + r, x1 - r, y + r, colour, 0, ingame.Scanner.Brightness);
}

void draw_mood_limits(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m)
{
    if (v <= 0 || m <= 0)
        return;
    // Half of the scaled width lies on each side of the middle: a width of 80 with 50 of 100 puts
    // the two marks 20 pixels left and right of it.
    const s32 c = x + w / 2, o = (s32)((s64)w * v / m / 2);
    LqDrawLine(c - o, y, c - o - h, y + h, colour_lookup[1]);
    LqDrawLine(c + o, y, c + o - h, y + h, colour_lookup[1]);
}

void draw_energy_bar(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m)
{
    if (m <= 0)
        return;
    // The length of the slanted lines, measured upwards from y: a height of 40 at half energy
    // gives lines that rise 20 pixels and lean 20 to the right. One line starts from each column
    // of the width.
    const s32 g = (s32)((s64)h * v / m);
    for (s32 i = 0; i < w; i++)
        LqDrawLine(x + i, y, x + i + g, y - g, colour_lookup[1]);
}

void draw_wep_energy_level(s32 x, s32 y, s32 w, s32 h, s32 v, s32 m)
{
    if (v <= 0 || m <= 0)
        return;
    // Below 50 units the bar changes colour on every other turn as a warning. The limit is in
    // energy units, not a share of the maximum.
    const u8 colour = (v < 50 && (gameturn & 1)) ? colour_lookup[2] : colour_lookup[1];
    const s32 len = (s32)((s64)h * v / m);
    // Each column starts one pixel lower than the one to its left and is filled upwards, which
    // gives the bar a slanted base and top.
    for (s32 i = 0; i < w; i++)
        SCANNER_unkn_func_203(x + i, y + i + h, x + i, y + i + h - len, colour, 0, ingame.Scanner.Brightness);
}

// --- Panels.

TqBool panel_exists(s32 n)
{
    // A first sprite of -1 marks an unused panel entry. Code that picks a panel by a fixed number,
    // such as the weapon buttons, has to ask this first because a layout may lack that panel.
    return game_panel != nullptr && n >= 0 && n < PANELS_MAX && game_panel[n].Spr[0] != -1;
}

TqBool panel_any_visible()
{
    // While the camera follows a thing, the panels show only if that thing is an agent; following
    // any other thing hides them whatever the flag says.
    if (ingame.TrackThing != 0) {
        const Thing *p = get_thing_safe(ingame.TrackThing, TT_PERSON);
        if (p == nullptr || !is_agent(p))
            return false;
    }
    return (ingame.Flags & GamF_PanelsShown) != 0;
}

TqBool panel_for_specific_agent(s32 n)
{
    if (game_panel == nullptr || n < 0 || n >= PANELS_MAX)
        return false;
    // Depends on the agent panel types lying next to each other in the enum, from the badge to the
    // medikit. panel_visible tests the same range, so a new type placed between them is treated as
    // an agent's panel in both.
    return game_panel[n].Type >= PanT_AgentBadge && game_panel[n].Type <= PanT_AgentMedi;
}

void panel_sprites_switch(Panel *p_panel, TqBool on)
{
    // The flag records which set is in place. Callers ask for a state every turn, and without this
    // test the swap would undo itself on each second call.
    const TqBool shown = (p_panel->Flags & PanF_EXTRA_SPRITES_SHOWN) != 0;
    if (on == shown)
        return;
    // The sets are exchanged, not copied, so switching off brings the first set back. The panel
    // walks stop at a negative first sprite, so a negative first extra sprite would end them at
    // this panel.
    for (s32 i = 0; i < 3; i++) {
        const s16 t = p_panel->Spr[i];
        p_panel->Spr[i] = p_panel->ExtraSpr[i];
        p_panel->ExtraSpr[i] = t;
    }
    if (on)
        p_panel->Flags |= PanF_EXTRA_SPRITES_SHOWN;
    else
        p_panel->Flags &= ~PanF_EXTRA_SPRITES_SHOWN;
}

static s32 hud_agent_slots()
{
    // Slots in use, capped at the size of the per-player arrays, so that loops over agents never
    // index past them.
    return (playable_agents < AGENTS_PER_PLAYER) ? (s32)playable_agents : (s32)AGENTS_PER_PLAYER;
}

static Thing *direct_control_person()
{
    return get_thing_safe(direct_control_thing_for_player(local_player_no), TT_PERSON);
}

void update_game_panel()
{
    if (game_panel == nullptr)
        return;
    // Runs at the start of each panel drawing, before any sprite is read, so the medikit and
    // weapon energy panels show the sprite set that fits the present state.
    const Thing *p_direct = direct_control_person();
    for (s32 n = 0; n < PANELS_MAX; n++) {
        Panel *p_panel = &game_panel[n];
        if (p_panel->Type == PanT_AgentMedi) {
            TqBool on = false;
            if (p_panel->ID < AGENTS_PER_PLAYER) {
                const Thing *p_agent = player_agent_person(local_player_no, p_panel->ID);
                on = p_agent != nullptr && person_carries_any_medikit(p_agent->SelfIndex);
            }
            panel_sprites_switch(p_panel, on);
        } else if (p_panel->Type == PanT_WeaponEnergy) {
            panel_sprites_switch(p_panel, p_direct != nullptr && (p_direct->Flag & 0x100));
        }
    }
}

// The sprites of a visible panel.
static void draw_panel_pieces(const Panel *p_panel, TqBool dark)
{
    // Draws a panel as one sprite or as a row or column of three: first, middle, last. When both
    // line flags are set the horizontal one wins.
    const s32 first = p_panel->Spr[0];
    if (first <= 0)
        return;
    s32 x = p_panel->X, y = p_panel->Y;
    if (dark)
        draw_new_panel_sprite_dark(x, y, first);
    else
        draw_new_panel_sprite_std(x, y, first);
    const TqBool horiz = (p_panel->Flags & PanF_SPRITES_IN_LINE_HORIZ) != 0;
    const TqBool vertc = (p_panel->Flags & PanF_SPRITES_IN_LINE_VERTC) != 0;
    if (!horiz && !vertc)
        return;
    const s32 mid = p_panel->Spr[1], last = p_panel->Spr[2];
    const TqBool resize = (p_panel->Flags & PanF_RESIZE_MIDDLE_SPR) != 0;
    if (horiz) {
        x += hud_sprite_width(first);
        // A resized middle fills what the end pieces leave: a panel 100 wide with ends of 12 and 8
        // gets a middle of 80. If nothing is left the middle is skipped and the last piece follows
        // the first directly.
        const s32 len = resize ? p_panel->SprWidth - hud_sprite_width(first) - hud_sprite_width(last)
                               : hud_sprite_width(mid);
        // The plain drawing is used when the length equals the sprite's own width, so the middle
        // is scaled only when it has to be.
        if (len != hud_sprite_width(mid)) {
            if (len > 0) {
                if (dark)
                    draw_new_panel_sprite_scaled_dark(x, y, mid, len, hud_sprite_height(mid));
                else
                    draw_new_panel_sprite_scaled_std(x, y, mid, len, hud_sprite_height(mid));
            }
        } else if (dark) {
            draw_new_panel_sprite_dark(x, y, mid);
        } else {
            draw_new_panel_sprite_std(x, y, mid);
        }
        x += (len > 0) ? len : 0;
    } else {
        y += hud_sprite_height(first);
        const s32 len = resize ? p_panel->SprHeight - hud_sprite_height(first) - hud_sprite_height(last)
                               : hud_sprite_height(mid);
        if (len != hud_sprite_height(mid)) {
            if (len > 0) {
                if (dark)
                    draw_new_panel_sprite_scaled_dark(x, y, mid, hud_sprite_width(mid), len);
                else
                    draw_new_panel_sprite_scaled_std(x, y, mid, hud_sprite_width(mid), len);
            }
        } else if (dark) {
            draw_new_panel_sprite_dark(x, y, mid);
        } else {
            draw_new_panel_sprite_std(x, y, mid);
        }
        y += (len > 0) ? len : 0;
    }
    if (dark)
        draw_new_panel_sprite_dark(x, y, last);
    else
        draw_new_panel_sprite_std(x, y, last);
}

static void draw_agent_grouping_bars(const Panel *p_panel)
{
    // The user number in this byte starts at 1; anything out of range is taken as the first user.
    const u8 user = (byte_153198 >= 1 && byte_153198 <= LOCAL_USERS_MAX_COUNT) ? byte_153198 - 1 : 0;
    const s16 ctl = (s16)players[local_player_no].ControlledThing[user];
    s32 count = 0;
    for (s32 a = 0; a < hud_agent_slots(); a++) {
        const Thing *p_agent = player_agent_person(local_player_no, a);
        if (p_agent == nullptr || ctl == 0)
            continue;
        // Counts the agents that go with the controlled thing: those protecting it, and those in a
        // vehicle whose owner it is.
        if ((p_agent->State == PROTECT_PERSON && p_agent->GotoThingIndex == ctl) ||
            ((p_agent->Flag & TngF_InVehicle) && p_agent->Owner == ctl))
            count++;
    }
    // One marker for each counted agent, drawn from the last place back to the first, so that
    // where markers overlap the first one ends up on top.
    for (s32 k = count - 1; k >= 0; k--) {
        const PanelShiftPair &sh = game_panel_shifts->Sh[PaSh_GroupPaneAgents2 - 1 + k];
        draw_new_panel_sprite_std(p_panel->X + sh.x, p_panel->Y + sh.y, 69);
    }
}

static void draw_panel_thermal_button(const Panel *p_panel)
{
    if (!(ingame.Flags & GamF_ThermalView))
        return;
    const PanelShiftPair &sh = game_panel_shifts->Sh[PaSh_GroupPaneToThermalSpr - 1];
    draw_new_panel_sprite_std(p_panel->X + sh.x, p_panel->Y + sh.y, 91);
}

static void draw_panel_content(const Panel *p_panel)
{
    const s32 x = p_panel->DynaX, y = p_panel->DynaY, w = p_panel->DynaW, h = p_panel->DynaH;
    const s32 id = p_panel->ID;
    // Panels whose number is no agent slot get a null agent here; the agent bars below draw
    // nothing for them.
    const Thing *p_agent = (id < hud_agent_slots()) ? player_agent_person(local_player_no, id) : nullptr;
    const TqBool player_agent = p_agent != nullptr && is_agent(p_agent);
    switch (p_panel->Type) {
    case PanT_AgentBadge: {
        // Bit 2 of the turn counter makes the badge blink, four turns shown and four hidden. It
        // appears only in the slot of the directly controlled agent, and not while that agent
        // carries out commands.
        if (!(gameturn & 4))
            break;
        const Thing *p_direct = direct_control_person();
        if (p_direct == nullptr || (p_direct->Flag & TngF_Destroyed) ||
            person_is_executing_commands(p_direct->SelfIndex) || agent_owner_slot(p_direct) != id)
            break;
        draw_new_panel_sprite_std(x, y, 6 + id);
        break;
    }
    case PanT_AgentMood:
        if (player_agent) {
            // The bar goes first so that the stamina marks, which are drawn over it, stay visible.
            draw_mood_level(x, y, w, h, p_agent->U.UPerson.Mood);
            draw_mood_limits(x, y, w, h * 3 / 4, p_agent->U.UPerson.Stamina, p_agent->U.UPerson.MaxStamina);
        }
        break;
    case PanT_AgentHealth:
        if (player_agent)
            draw_new_panel_health_overlay(x, y, w, h, p_agent);
        break;
    case PanT_AgentEnergy:
        if (player_agent)
            draw_energy_bar(x, y, w, h, p_agent->U.UPerson.WeaponEnergy, p_agent->U.UPerson.MaxEnergy);
        break;
    case PanT_WeaponEnergy: {
        const Thing *p_direct = direct_control_person();
        if (p_direct != nullptr && is_agent(p_direct))
            draw_wep_energy_level(x, y, w, h, p_direct->U.UPerson.WeaponEnergy, p_direct->U.UPerson.MaxEnergy);
        break;
    }
    case PanT_Grouping:
        draw_agent_grouping_bars(p_panel);
        draw_panel_thermal_button(p_panel);
        break;
    case PanT_Scanner:
        // The camera yaw holds 32 units to a step, so the shift gives steps of 0 to 2047. The
        // inversion makes the scanner turn the opposite way: step 0 becomes 2047 and step 1
        // becomes 2046. Centre and angle must be set before the scanner is processed and drawn.
        SCANNER_set_center_point(engn_xc, engn_zc, ~(engn_cam_yaw >> 5) & 0x7FF);
        SCANNER_process_turn();
        SCANNER_draw_new_transparent();
        break;
    case PanT_Objective:
        draw_objective_ticker(p_panel);
        break;
    default:
        break;
    }
}

// Visibility of panel n and its busy and protecting state; fills the agent
// flags of a weapon panel.
static TqBool panel_visible(const Panel *p_panel, TqBool *busy, TqBool *protecting, u8 *agent_flags)
{
    *busy = *protecting = false;
    // Scanner and objective panels may have no sprite of their own, since their content is drawn
    // by code, so a first sprite of 0 does not hide them.
    if (p_panel->Type < PanT_AgentBadge || p_panel->Type > PanT_AgentMedi)
        return p_panel->Spr[0] != 0 || p_panel->Type == PanT_Scanner || p_panel->Type == PanT_Objective;
    // The panel's agent slot indexes the four flag bytes.
    const s32 id = p_panel->ID;
    // The alive test has to stay ahead of the person lookup, because the person's fields are read
    // straight after it.
    if (id >= hud_agent_slots() || !player_agent_is_alive(local_player_no, id))
        return false;
    const Thing *p_agent = player_agent_person(local_player_no, id);
    const TqBool executing = person_is_executing_commands(p_agent->SelfIndex);
    *busy = (p_agent->Flag & TngF_InVehicle) || executing;
    *protecting = p_agent->State == PROTECT_PERSON;
    if (p_panel->Type != PanT_AgentWeapon)
        return true;
    // An agent carrying out commands shows no weapon button. So past this point the busy bit of a
    // weapon panel can only mean that the agent is in a vehicle.
    if (executing)
        return false;
    // With no weapon in hand the button shows the one used before, which is the weapon the agent
    // would return to.
    const u8 weapon = (p_agent->U.UPerson.CurrentWeapon != 0) ? p_agent->U.UPerson.CurrentWeapon
                                                                : players[local_player_no].PreviousWeapon[id];
    if (weapon == 0)
        return false;
    const TqBool delayed = player_agent_weapon_delay(local_player_no, id, weapon) != 0;
    u8 f = HudAgF_SHOWN;
    if (*busy)
        f |= HudAgF_BUSY;
    if (*protecting)
        f |= HudAgF_PROTECTING;
    // Stored before the blink test below, so a button whose weapon is still in its delay keeps its
    // flags, and with them its mouse area, on the turns when its panel is not drawn.
    agent_flags[id] = f;
    return !delayed || (gameturn & 1);
}

TqBool draw_new_panel()
{
    update_game_panel();
    // panel_visible only ever fills in flags, so slots left over from the last drawing, such as
    // that of an agent who has died, must be cleared here.
    for (s32 i = 0; i < 4; i++)
        hud_agent_flags[i] = 0;
    if (game_panel == nullptr || local_player_no >= PLAYERS_LIMIT)
        return false;
    // The first panel with a negative first sprite ends the list, whatever comes after it.
    for (s32 n = 0; n < PANELS_MAX && game_panel[n].Spr[0] >= 0; n++) {
        const Panel *p_panel = &game_panel[n];
        lqDisplay.DrawFlags = 0;
        TqBool busy, protecting;
        if (!panel_visible(p_panel, &busy, &protecting, hud_agent_flags))
            continue;
        draw_panel_pieces(p_panel, busy || protecting);
        draw_panel_content(p_panel);
    }
    players_chat_talk_process_turn();
    draw_players_chat();
    lqDisplay.DrawFlags = 0;
    draw_panel_pickable_item();
    // The weapon buttons come last and so lie on top. When the mouse is over one of them the
    // result is true and the ground square below is left out, since the mouse then points at the
    // interface and not at the map.
    if (draw_weapons_panel(hud_agent_flags))
        return true;
    if ((ingame.Flags & GamF_NavDisplay) && mouser < LOCAL_USERS_MAX_COUNT &&
        (players[local_player_no].UserInputs[mouser].ControlMode & UInpCtr_MODE_MASK) == UInpCtr_MOUSE &&
        !PacketRecord_IsPlayback()) {
        // A flat square with half sides of 64 map units at ground height under the mouse. It
        // appears only in mouse control mode and not during playback.
        func_702c0(mouse_map_x, fine_to_eighths(alt_at_point((s16)mouse_map_x, (s16)mouse_map_z)), mouse_map_z, 64, 64,
            colour_lookup[2]);
    }
    return false;
}

// --- Scanner glue.

void srm_scanner_set_size_to_panel_with_limit(Panel *p_panel)
{
    // Limits the scanner to 499 rows by moving its top down. A height of 600 moves the top by 100
    // and leaves 499 rows. As 499 is below the limit, a second call on the same panel changes
    // nothing.
    if (p_panel->DynaH >= 500) {
        const s32 c = p_panel->DynaH - 500;
        p_panel->Y += c;
        p_panel->DynaY += c;
        p_panel->Height = (p_panel->Height > c) ? p_panel->Height - c : 0;
        p_panel->DynaH = 499;
    }
    SCANNER_set_screen_box(p_panel->DynaX, p_panel->DynaY, p_panel->DynaW, p_panel->DynaH, 24);
}

void srm_scanner_size_update()
{
    if (game_panel != nullptr) {
        for (s32 n = 0; n < PANELS_MAX; n++) {
            // Only the first scanner panel sets the box. Without one, the empty box below replaces
            // whatever was set for an earlier layout.
            if (game_panel[n].Type == PanT_Scanner) {
                srm_scanner_set_size_to_panel_with_limit(&game_panel[n]);
                return;
            }
        }
    }
    SCANNER_set_screen_box(0, 0, 0, 0, 24);
}

void init_scanner_colour()
{
    LowTransGrey_InitPaletteBright();
    LowTransGrey_InitBrightLimitTable();
    // Without a loaded panel style the colours are left as they were, but the brightness set-up
    // and the fill are still done.
    if (game_panel_style != nullptr)
        SCANNER_set_colours(game_panel_style->Text, game_panel_style->PlanRoadway, game_panel_style->PlanLiquid,
            game_panel_style->Outline, game_panel_style->Frame);
    SCANNER_fill_in();
}

// --- Weapon buttons, weapon lists and four-packs.

u8 agent_with_mouse_over_weapon = 255;

// Panels of the current-weapon buttons of slots 0..3 and the origin of the
// one-agent list.
#define PANEL_WEAPON_BUTTON0 20
#define PANEL_WEAPON_LIST 26
// Size of the arrays that foldout_entries fills; both the hover test and the drawing allocate
// exactly this many.
#define FOLDOUT_ENTRIES_MAX 12
#define PANEL_LIST_ENTRIES_MAX 6
// Bit n of a carried-weapons word stands for weapon n + 1, since weapon 0 means none. The word
// therefore covers weapons 1 to 31.
#define HUD_WEAPON_BITS 31

// Shift numbers start at 1 while the table starts at 0. The caller must have checked that the
// shift table is loaded.
static const PanelShiftPair &hud_shift(s32 shift_no) { return game_panel_shifts->Sh[shift_no - 1]; }

static u8 mouse_user() { return (mouser < LOCAL_USERS_MAX_COUNT) ? mouser : 0; }

// States 1 to 16 form groups of four, one state per agent slot: state 6 gives slot 1, as does
// state 2. State 0 and the chat state 17 belong to no slot and give -1.
s32 panel_state_to_player_agent(s32 state) { return (state >= 1 && state <= 16) ? ((state - 1) & 3) : -1; }

TqBool panel_mouse_over_weapon(s32 x, s32 y, s32 w, s32 h, s32 panel_state)
{
    // In states 5 to 8, once the right button is up, the point where it was released decides and
    // not where the mouse has moved since.
    if (panel_state >= 5 && panel_state <= 8 && !lqDisplay.RightHeld)
        return over_box(lqDisplay.MouseReleaseX, lqDisplay.MouseReleaseY, x, y, w, h);
    return over_box(lqDisplay.MouseX, lqDisplay.MouseY, x, y, w, h);
}

TqBool panel_agents_weapon_highlighted(u8 plyr, s32 plagent, u8 weapon)
{
    // The slot is compared as well as the weapon, because several agents may carry the same weapon
    // and only one button is under the mouse.
    return weapon != 0 && players[plyr].PanelWeapon[mouse_user()] == weapon && agent_with_mouse_over_weapon == plagent;
}

s32 count_weapons_in_flags(s32 *before, s32 *after, u32 weapons, s32 current)
{
    // Weapons 2, 3 and 5 set bits 1, 2 and 4; with weapon 3 current, the result is 3 with one
    // before and one after. The current weapon is in the total but on neither side, and with
    // current 0 all of them count as after.
    s32 b = 0, a = 0, n = 0;
    for (s32 bit = 0; bit < HUD_WEAPON_BITS; bit++) {
        if (!(weapons & (1u << bit)))
            continue;
        n++;
        if (bit + 1 < current)
            b++;
        else if (bit + 1 > current)
            a++;
    }
    *before = b;
    *after = a;
    return n;
}

void draw_fourpack_items(s32 x, s32 y, s32 plagent, u8 weapon)
{
    const u8 kind = weapon_fourpack_index(weapon);
    if (kind >= FOURPACK_KINDS || plagent < 0 || plagent >= AGENTS_PER_PLAYER)
        return;
    // The counts lie as one row of agent slots per four-pack kind. The number is capped at the
    // places the layout has, so a larger count shows as a full set.
    s32 n = players[local_player_no].AgentFourPacks[kind * AGENTS_PER_PLAYER + plagent];
    if (n > PaSh_FOURPACK_SLOTS)
        n = PaSh_FOURPACK_SLOTS;
    const PanelShiftPair &size = hud_shift(PaSh_WepFourpackSize);
    const u8 colour = (ingame.PanelPermutation == -3) ? 26 : 247;
    for (s32 i = 0; i < n; i++) {
        // The places for the marks are indexed directly here, without the minus one that hud_shift
        // applies.
        const PanelShiftPair &sh = game_panel_shifts->Sh[PaSh_FOURPACK_SLOTS_PAIR + i];
        LqDrawBox(x + sh.x, y + sh.y, size.x, size.y, colour);
    }
}

// The hover box of a list entry at (x, y).
static void list_entry_box(s32 *w, s32 *h)
{
    // The box is widened to reach almost to the next entry, leaving few dead spots between them.
    // With entries 30 apart and an area 20 wide the box is 29 wide; in a vertical list, with a
    // distance of 0 across, it is the area plus 2.
    const PanelShiftPair &dist = hud_shift(PaSh_WepNextDistance), &area = hud_shift(PaSh_WepNextButtonArea);
    *w = (area.x + 1 < dist.x - 1) ? dist.x - 1 : area.x + 2;
    *h = (area.y < dist.y) ? dist.y - 1 : area.y;
}

static TqBool set_weapon_under_mouse(u8 plyr, s32 plagent, u8 weapon)
{
    // Weapon and agent slot are set together because the highlight test needs both. The constant
    // true lets a hover test end with this call.
    players[plyr].PanelWeapon[mouse_user()] = weapon;
    agent_with_mouse_over_weapon = (u8)plagent;
    return true;
}

// The weapon a current button shows and whether it is the one held.
static u8 current_button_weapon(u8 plyr, s32 plagent, const Thing *p_agent, TqBool *selected)
{
    *selected = p_agent->U.UPerson.CurrentWeapon != 0;
    if (*selected)
        return p_agent->U.UPerson.CurrentWeapon;
    return players[plyr].PreviousWeapon[plagent];
}

static TqBool panel_update_weapon_current(u8 plyr, s32 plagent, u8 flags)
{
    const s32 pn = PANEL_WEAPON_BUTTON0 + plagent;
    if (!panel_exists(pn) || !(flags & HudAgF_SHOWN) || (flags & HudAgF_BUSY))
        return false;
    // While a list is open, only the button of its own agent reacts. In the chat state no slot
    // matches, so no button does.
    const s32 state = players[plyr].PanelMode[mouse_user()];
    if (state != 0 && panel_state_to_player_agent(state) != plagent)
        return false;
    const Thing *p_agent = player_agent_person(plyr, plagent);
    if (p_agent == nullptr)
        return false;
    TqBool selected;
    u8 weapon = current_button_weapon(plyr, plagent, p_agent, &selected);
    // With neither a weapon in hand nor one to return to, the first carried
    // one is offered; the drawing leaves the player's record as it is.
    if (weapon == 0)
        weapon = find_nth_weapon_held(p_agent->SelfIndex, 1);
    if (weapon == 0)
        return false;
    const Panel *p_panel = &game_panel[pn];
    const PanelShiftPair &area = hud_shift(PaSh_WepCurrButtonArea);
    if (!panel_mouse_over_weapon(p_panel->X, p_panel->Y, area.x, area.y, state))
        return false;
    return set_weapon_under_mouse(plyr, plagent, weapon);
}

static void draw_current_weapon_button(u8 plyr, s32 plagent, u8 flags)
{
    const s32 pn = PANEL_WEAPON_BUTTON0 + plagent;
    if (!panel_exists(pn) || !(flags & HudAgF_SHOWN))
        return;
    const Thing *p_agent = player_agent_person(plyr, plagent);
    if (p_agent == nullptr)
        return;
    TqBool selected;
    const u8 weapon = current_button_weapon(plyr, plagent, p_agent, &selected);
    if (weapon == 0)
        return;
    const Panel *p_panel = &game_panel[pn];
    const PanelShiftPair &sym = hud_shift(PaSh_WepCurrBtnToSymbol);
    const s32 ix = p_panel->X + sym.x, iy = p_panel->Y + sym.y;
    // A weapon still in its delay blinks: its icon is drawn on odd turns only. The highlight and
    // the four-pack marks stay outside this test and show on every turn.
    if (player_agent_weapon_delay(plyr, plagent, weapon) == 0 || (gameturn & 1)) {
        if (selected)
            draw_new_panel_sprite_prealp(p_panel->X, p_panel->Y, 14);
        const s32 icon = weapon_sprite_index(weapon, selected);
        if (flags & (HudAgF_BUSY | HudAgF_PROTECTING))
            draw_new_panel_sprite_dark(ix, iy, icon);
        else
            draw_new_panel_sprite_std(ix, iy, icon);
    }
    if (panel_agents_weapon_highlighted(plyr, plagent, weapon))
        draw_new_panel_sprite_std(p_panel->X, p_panel->Y, 90);
    draw_fourpack_items(ix, iy, plagent, weapon);
}

// The fold-out list's entries: every carried weapon but the always-held one
// and the one on the agent's button, in bit order, at most 12.
static s32 foldout_entries(u8 plyr, s32 plagent, const Thing *p_agent, u8 *list)
{
    TqBool selected;
    // Hover test and drawing both build the list with this function, so entry k is the same weapon
    // in both. Anything that changes the order or the filter must stay in here.
    const u8 shown = current_button_weapon(plyr, plagent, p_agent, &selected);
    const u32 carried = p_agent->U.UPerson.WeaponsCarried;
    s32 n = 0;
    for (s32 bit = 0; bit < HUD_WEAPON_BITS && n < FOLDOUT_ENTRIES_MAX; bit++) {
        const u8 weapon = (u8)(bit + 1);
        if ((carried & (1u << bit)) && weapon != WEP_ALWAYS_HELD && weapon != shown)
            list[n++] = weapon;
    }
    return n;
}

// The agent of an open fold-out list; the list closes (state 0) when the
// agent is no longer a living person.
static const Thing *foldout_agent(u8 plyr, s32 plagent)
{
    const Thing *p_agent = player_agent_person(plyr, plagent);
    if (p_agent == nullptr || (p_agent->Flag & TngF_Destroyed)) {
        // Closing the list writes to the player's panel state, so the state read after this call
        // may differ from the one read before. Hover test and drawing both go through here, so
        // either can close it.
        players[plyr].PanelMode[mouse_user()] = 0;
        return nullptr;
    }
    return p_agent;
}

static TqBool update_agent_weapons_selection(u8 plyr, s32 plagent)
{
    const s32 pn = PANEL_WEAPON_BUTTON0 + plagent;
    if (!panel_exists(pn))
        return false;
    const Thing *p_agent = foldout_agent(plyr, plagent);
    if (p_agent == nullptr)
        return false;
    u8 list[FOLDOUT_ENTRIES_MAX];
    const s32 n = foldout_entries(plyr, plagent, p_agent, list);
    const Panel *p_panel = &game_panel[pn];
    const PanelShiftPair &to_list = hud_shift(PaSh_AgentWeaponToList), &dist = hud_shift(PaSh_WepNextDistance);
    const s32 h12 = hud_sprite_height(12);
    s32 x = p_panel->X + to_list.x, y = p_panel->Y + ((to_list.y < h12) ? to_list.y : h12);
    s32 bw, bh;
    list_entry_box(&bw, &bh);
    const s32 state = players[plyr].PanelMode[mouse_user()];
    // The first entry hit wins, which settles the matter where the widened boxes of neighbours
    // overlap.
    for (s32 k = 0; k < n; k++, x += dist.x, y += dist.y) {
        if (panel_mouse_over_weapon(x - 1, y, bw, bh, state))
            return set_weapon_under_mouse(plyr, plagent, list[k]);
    }
    return false;
}

static void draw_agent_weapons_selection(u8 plyr, s32 plagent)
{
    const s32 pn = PANEL_WEAPON_BUTTON0 + plagent;
    if (!panel_exists(pn))
        return;
    const Thing *p_agent = foldout_agent(plyr, plagent);
    if (p_agent == nullptr)
        return;
    u8 list[FOLDOUT_ENTRIES_MAX];
    const s32 n = foldout_entries(plyr, plagent, p_agent, list);
    const Panel *p_panel = &game_panel[pn];
    const PanelShiftPair &to_list = hud_shift(PaSh_AgentWeaponToList), &dist = hud_shift(PaSh_WepNextDistance);
    s32 x = p_panel->X + to_list.x, y = p_panel->Y + to_list.y;
    for (s32 k = 0; k < n; k++, x += dist.x, y += dist.y) {
        const u8 weapon = list[k];
        // The first entry has its own offsets and sprites, the later ones share a second set. The
        // highlight has to follow the same choice to fit its button.
        const PanelShiftPair &decor = hud_shift(k == 0 ? PaSh_WepFrstBtnToDecor : PaSh_WepNextBtnToDecor);
        const PanelShiftPair &sym = hud_shift(k == 0 ? PaSh_WepFrstBtnToSymbol : PaSh_WepNextBtnToSymbol);
        if (player_agent_weapon_delay(plyr, plagent, weapon) == 0 || (gameturn & 1)) {
            draw_new_panel_sprite_std(x + decor.x, y + decor.y, k == 0 ? 13 : 94);
            draw_new_panel_sprite_std(x + sym.x, y + sym.y, weapon_sprite_index(weapon, false));
        }
        if (panel_agents_weapon_highlighted(plyr, plagent, weapon))
            draw_new_panel_sprite_std(x + decor.x, y + decor.y, k == 0 ? 92 : 93);
        draw_fourpack_items(x + sym.x, y + sym.y, plagent, weapon);
    }
}

// The "panel"-style list: how many carried weapons are skipped.
static s32 panel_list_skip(u32 carried, s32 current)
{
    s32 before, after;
    const s32 n = count_weapons_in_flags(&before, &after, carried, current);
    // Six entries fit. With nine weapons and six of them before the held one, two are skipped,
    // which puts the held weapon in the fifth row. With up to six weapons, or none in hand, the
    // list starts at the first.
    return (n > PANEL_LIST_ENTRIES_MAX && before > 4) ? before - 4 : 0;
}

static TqBool update_weapons_list_prealp(u8 plyr, s32 plagent, u32 carried, s32 current)
{
    if (!panel_exists(PANEL_WEAPON_LIST))
        return false;
    const Panel *p_panel = &game_panel[PANEL_WEAPON_LIST];
    const PanelShiftPair &dist = hud_shift(PaSh_WepNextDistance);
    s32 bw, bh;
    list_entry_box(&bw, &bh);
    const s32 state = players[plyr].PanelMode[mouse_user()];
    const s32 skip = panel_list_skip(carried, current);
    s32 x = p_panel->X, y = p_panel->Y, j = 0, shown = 0;
    // Has to walk the bits, skip and stop exactly as draw_weapons_list_prealp does; otherwise the
    // weapon reported would not be the one drawn under the mouse.
    for (s32 bit = 0; bit < HUD_WEAPON_BITS && shown < PANEL_LIST_ENTRIES_MAX; bit++) {
        if (!(carried & (1u << bit)))
            continue;
        if (j++ < skip)
            continue;
        if (panel_mouse_over_weapon(x - 1, y, bw, bh, state))
            return set_weapon_under_mouse(plyr, plagent, (u8)(bit + 1));
        x += dist.x, y += dist.y, shown++;
    }
    return false;
}

static void draw_weapons_list_prealp(u8 plyr, s32 plagent, u32 carried, s32 current)
{
    if (!panel_exists(PANEL_WEAPON_LIST))
        return;
    const Panel *p_panel = &game_panel[PANEL_WEAPON_LIST];
    const PanelShiftPair &dist = hud_shift(PaSh_WepNextDistance), &sym = hud_shift(PaSh_WepNextBtnToSymbol);
    const s32 skip = panel_list_skip(carried, current);
    s32 x = p_panel->X, y = p_panel->Y, j = 0, shown = 0;
    for (s32 bit = 0; bit < HUD_WEAPON_BITS && shown < PANEL_LIST_ENTRIES_MAX; bit++) {
        if (!(carried & (1u << bit)))
            continue;
        // The index counts carried weapons, skipped ones included, while shown counts only the
        // rows drawn and ends the loop after six.
        const s32 index = j++;
        if (index < skip)
            continue;
        const u8 weapon = (u8)(bit + 1);
        if (player_agent_weapon_delay(plyr, plagent, weapon) == 0 || (gameturn & 1)) {
            draw_new_panel_sprite_std(x, y, index == 6 ? 13 : 12);
            draw_new_panel_sprite_std(x + sym.x, y + sym.y, weapon_sprite_index(weapon, false));
            // The held weapon's selected icon is drawn over its normal one, so both belong to the
            // same blink test.
            if (weapon == current)
                draw_new_panel_sprite_std(x + sym.x, y + sym.y, weapon_sprite_index(weapon, true));
        }
        if (panel_agents_weapon_highlighted(plyr, plagent, weapon))
            draw_new_panel_sprite_std(x, y, 90);
        draw_fourpack_items(x + sym.x, y + sym.y, plagent, weapon);
        x += dist.x, y += dist.y, shown++;
    }
}

// The weapon under the mouse, in the current buttons and the open fold-out
// list ("pop" styles) or in the controlled agent's list ("panel" styles):
// the mouse user's weapon under the mouse and its agent slot, none when the
// mouse is over none.
static TqBool weapons_hover(u8 plyr, const u8 *agent_flags)
{
    Player *p_player = &players[plyr];
    // Cleared first on every call, so a weapon the mouse has left does not stay marked.
    p_player->PanelWeapon[mouse_user()] = 0;
    agent_with_mouse_over_weapon = 255;
    // Negative permutations are the styles with one button per agent; the others list the weapons
    // of the controlled agent alone. The buttons are asked before the open list, so a button wins
    // where the two overlap.
    if (ingame.PanelPermutation < 0) {
        TqBool over = false;
        for (s32 a = 0; a < hud_agent_slots() && !over; a++)
            over = panel_update_weapon_current(plyr, a, agent_flags[a]);
        const s32 state = p_player->PanelMode[mouse_user()];
        if (!over && state >= 1 && state <= 8)
            over = update_agent_weapons_selection(plyr, panel_state_to_player_agent(state));
        return over;
    }
    const Thing *p_direct = direct_control_person();
    if (p_direct == nullptr)
        return false;
    return update_weapons_list_prealp(plyr, agent_owner_slot(p_direct), p_direct->U.UPerson.WeaponsCarried,
        p_direct->U.UPerson.CurrentWeapon);
}

void update_weapon_under_mouse()
{
    if (local_player_no >= PLAYERS_LIMIT)
        return;
    // Cleared ahead of the checks below, so hiding the panels also drops a weapon marked earlier.
    players[local_player_no].PanelWeapon[mouse_user()] = 0;
    agent_with_mouse_over_weapon = 255;
    // A hidden HUD has no button under the mouse.
    if (game_panel == nullptr || game_panel_shifts == nullptr || !panel_any_visible())
        return;
    u8 agent_flags[4] = {};
    for (s32 n = 0; n < PANELS_MAX && game_panel[n].Spr[0] >= 0; n++) {
        TqBool busy, protecting;
        // Called only for the flags it fills in; the visibility result is not needed. They go to a
        // local array, so the flags of the last drawing are left alone.
        panel_visible(&game_panel[n], &busy, &protecting, agent_flags);
    }
    weapons_hover(local_player_no, agent_flags);
}

TqBool draw_weapons_panel(const u8 *agent_flags)
{
    if (game_panel == nullptr || game_panel_shifts == nullptr || local_player_no >= PLAYERS_LIMIT)
        return false;
    const u8 plyr = local_player_no;
    Player *p_player = &players[plyr];
    // The hover is worked out before any button is drawn, because the highlights read its result
    // in the same pass.
    const TqBool over = weapons_hover(plyr, agent_flags);
    if (ingame.PanelPermutation < 0) {
        for (s32 a = 0; a < hud_agent_slots(); a++)
            draw_current_weapon_button(plyr, a, agent_flags[a]);
        const s32 state = p_player->PanelMode[mouse_user()];
        if (state >= 1 && state <= 8)
            draw_agent_weapons_selection(plyr, panel_state_to_player_agent(state));
    } else {
        const Thing *p_direct = direct_control_person();
        if (p_direct != nullptr)
            draw_weapons_list_prealp(plyr, agent_owner_slot(p_direct), p_direct->U.UPerson.WeaponsCarried,
                p_direct->U.UPerson.CurrentWeapon);
    }
    lqDisplay.DrawFlags = 0;
    return over;
}

// The item the mouse user's agent stands on, else the item the local player
// points at. The touching mark is only read here: it is world state, and the
// interface, drawn on one machine only, leaves it to the agent's own moves.
static const SimpleThing *panel_pickable_item(const Player *p_player)
{
    const Thing *p_direct = direct_control_person();
    if (p_direct != nullptr && (p_direct->Flag & PF_TOUCHING_ITEM)) {
        // While the touching flag is set, the person's Vehicle field holds the index of the item
        // underfoot. The lookup checks the type, so an index that no longer names a dropped item
        // falls through to the target.
        const Thing *p_under = get_thing_safe(p_direct->U.UPerson.Vehicle, TT_DROPPED_ITEM);
        if (p_under != nullptr)
            return reinterpret_cast<const SimpleThing *>(p_under);
    }
    // Dropped items live among the simple things, whose indexes are negative, so a target of 0 or
    // above is no item.
    if (p_player->TargetKind != 5 || p_player->Target >= 0)
        return nullptr;
    return reinterpret_cast<const SimpleThing *>(get_thing_safe(p_player->Target, TT_DROPPED_ITEM));
}

void draw_panel_pickable_item()
{
    if (local_player_no >= PLAYERS_LIMIT || game_panel_shifts == nullptr)
        return;
    const SimpleThing *p_item = panel_pickable_item(&players[local_player_no]);
    if (p_item == nullptr)
        return;
    const s32 sc = pop1_sprites_scale;
    // Placed in the bottom right corner with a margin of 8 pixels times the sprite scale. At scale
    // 1 on a screen 640 wide, a button 40 wide starts at 592.
    const s32 x = lqDisplay.GraphicsScreenWidth - 8 * sc - hud_sprite_width(12);
    const s32 y = lqDisplay.GraphicsScreenHeight - 8 * sc - hud_sprite_height(12);
    draw_new_panel_sprite_std(x, y, 12);
    const PanelShiftPair &sym = hud_shift(PaSh_WepCurrBtnToSymbol);
    const u16 weapon = p_item->U.UEffect.WeaponType;
    // An item without a weapon type gets the fixed sprite 70 in place of a weapon icon.
    draw_new_panel_sprite_std(x + sym.x, y + sym.y, weapon != 0 ? weapon_sprite_index(weapon, false) : 70);
}
