// The end of the game: after the outro movie a dark curtain falls column by
// column over its closing picture, the closing words are typed out with a
// glowing trail, and the credits roll group by group over a camera flight
// along the traffic nodes of the closing city until a key is pressed.
#include "outro.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "confini.h"
#include "dirs.h"
#include "display.h"
#include "dos.h"
#include "engindrw.h"
#include "engincam.h"
#include "enginbckt.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "keyboard.h"
#include "level.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lqsprite.h"
#include "lqtime.h"
#include "map.h"
#include "memory_table.h"
#include "movies.h"
#include "options.h"
#include "outro_text.h"
#include "renderer.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"
#include "vehicle.h"

TqBool outro_credits_enabled = 0;
s32 outro_unkn02 = 0;
s32 outro_unkn03 = 0;
s32 dword_1DDB68 = 0;
s16 data_155704 = -1;
OutroHotChar outro_hot_chars[OUTRO_HOT_CHARS];
FlybyCamera flyby_camera;

namespace {

enum OutroFont : u8 {
    OFNT_NONE = 0,
    OFNT_BIG = 1,
    OFNT_MED2 = 2,
    OFNT_MED = 3,
};

const TqSpriteSet *outro_font(u8 font)
{
    switch (font) {
    case OFNT_BIG:
        return big_font_set();
    case OFNT_MED2:
        return med2_font_set();
    case OFNT_MED:
        return med_font_set();
    default:
        return nullptr;
    }
}

// The outro draws into the left 320 pixels of the work screen.
s32 outro_area_width()
{
    const s32 w = lqDisplay.PhysicalScreenWidth;
    return (w > 0 && w < OUTRO_AREA_WIDTH) ? w : OUTRO_AREA_WIDTH;
}

const u8 *fade_row(s32 row)
{
    if (lqDisplay.FadeTable == nullptr || row < 0 || row > 63)
        return nullptr;
    return lqDisplay.FadeTable + row * 256;
}

void draw_glyph(s32 x, s32 y, u8 font, u8 c, s32 row)
{
    const TqSpriteSet *set = outro_font(font);
    const u8 *cmap = fade_row(row);
    if (set == nullptr || cmap == nullptr || c < 32)
        return;
    const TqSprite *spr = LqFontCharSprite(set, c);
    if (spr != nullptr)
        LqSpriteDrawRemap(x, y, spr, cmap);
}

s32 glyph_width(u8 font, u8 c)
{
    const TqSpriteSet *set = outro_font(font);
    return (set != nullptr && c >= 32) ? LqSprFontCharWidth(set, c) : 0;
}

s32 glyph_height(u8 font, u8 c)
{
    const TqSpriteSet *set = outro_font(font);
    return (set != nullptr && c >= 32) ? LqSprFontCharHeight(set, c) : 0;
}

// Width of the word at text: up to a space, NUL, line feed or '['.
s32 word_width(u8 font, const char *text)
{
    s32 w = 0;
    for (const char *p = text; *p != '\0' && *p != ' ' && *p != '\n' && *p != '['; p++)
        w += glyph_width(font, (u8)*p);
    return w;
}

// Waits until the 100 Hz clock has changed twice; a clock that stands
// still is given up after about 200 ms.
void wait_two_clock_ticks()
{
    u32 last = dos_clock();
    s32 changes = 0;
    for (s32 spins = 0; changes < 2 && spins < 200; spins++) {
        const u32 now = dos_clock();
        if (now != last) {
            changes++;
            last = now;
            continue;
        }
        LqI_SleepShort(1);
    }
}

void clear_work_screen()
{
    if (lqDisplay.WScreen == nullptr || lqDisplay.GraphicsScreenWidth <= 0 || lqDisplay.GraphicsScreenHeight <= 0)
        return;
    std::memset(lqDisplay.WScreen, 0, (size_t)lqDisplay.GraphicsScreenWidth * (size_t)lqDisplay.GraphicsScreenHeight);
}

} // namespace

// --- The curtain ------------------------------------------------------------

void curtain_columns_init(CurtainColumn *cols)
{
    s32 step[3], phase[3];
    for (s32 &s : step)
        s = 20 + LqRandomAnyShort() % 32;
    for (s32 &p : phase)
        p = LqRandomAnyShort() % 2048;
    for (s32 i = 0; i < CURTAIN_COLUMNS; i++) {
        const s32 v = lq_cos(phase[0]) + lq_sin(phase[1]) - lq_sin(phase[2]);
        cols[i].Speed = std::abs(v) >> 14;
        cols[i].Position = 0;
        for (s32 k = 0; k < 3; k++)
            phase[k] += step[k];
    }
}

s32 curtain_frame(CurtainColumn *cols, u8 *screen, s32 pitch, s32 width, s32 height, const u8 *fade_row, s32 fps)
{
    if (fps <= 0)
        fps = 1;
    const s32 columns = width < CURTAIN_COLUMNS ? width : CURTAIN_COLUMNS;
    s32 unfinished = 0;
    for (s32 x = 0; x < CURTAIN_COLUMNS; x++) {
        CurtainColumn &c = cols[x];
        const s32 top = c.Position / fps;
        if (top >= height)
            continue;
        unfinished++;
        s32 end = (c.Position + c.Speed) / fps;
        if (end > height)
            end = height;
        if (x < columns && screen != nullptr && fade_row != nullptr)
            for (s32 y = top; y < end; y++) {
                u8 &px = screen[(size_t)y * (size_t)pitch + (size_t)x];
                px = fade_row[px];
            }
        c.Position += c.Speed;
        c.Speed += c.Speed / 32 + 1;
        if (c.Speed > CURTAIN_SPEED_MAX)
            c.Speed = CURTAIN_SPEED_MAX;
    }
    return unfinished;
}

void screen_dark_curtain_down()
{
    static CurtainColumn cols[CURTAIN_COLUMNS];
    curtain_columns_init(cols);
    // Every column's position grows by at least one a frame: the curtain
    // is down within the screen height times the turn rate frames.
    const s32 height = lqDisplay.GraphicsScreenHeight;
    const s64 frames_max = (s64)(height > 0 ? height : 1) * (game_num_fps > 0 ? game_num_fps : 1) + 1;
    for (s64 frame = 0; frame < frames_max; frame++) {
        const s32 left = curtain_frame(cols, lqDisplay.WScreen, lqDisplay.GraphicsScreenWidth, outro_area_width(), height,
            fade_row(CURTAIN_FADE_ROW), game_num_fps);
        if (left == 0)
            break;
        swap_wscreen();
        game_update();
    }
}

// --- Fonts and texts --------------------------------------------------------

namespace {

typedef s32 (*FontLoader)(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);

// Loads one of the outro's fonts at *pp_buf when the first of its files that
// the loader would take (detail downward) fits the room left; a font that
// does not fit is refused before anything is read, with a log line, and its
// set left empty.
s32 load_outro_font(FontLoader load, u8 **pp_buf, u8 *end, s16 style, s16 detail)
{
    const u64 room = (u64)(end - *pp_buf);
    for (s16 d = detail; d >= 0; d--) {
        char tab[KV_FNAME_SIZE], dat[KV_FNAME_SIZE];
        std::snprintf(tab, sizeof(tab), "data/fontc%hd-%hd.tab", style, d);
        std::snprintf(dat, sizeof(dat), "data/fontc%hd-%hd.dat", style, d);
        if (!LqFileExists(tab))
            continue;
        const s32 len = LqFileLengthRnc(dat);
        const u64 need = (u64)SPRSET_MIN_FONT * LQ_SPRITE_RECORD_SIZE + (u64)(len > 0 ? len : 0);
        if (need > room) {
            LqErrorLog("KRVN: %s: \"%s\" of %d bytes does not fit the %u bytes left for it\n", "load_outro_sprites",
                dat, (int)len, (unsigned)room);
            load(pp_buf, *pp_buf, "data", style, detail);
            return SPRLOAD_FAILED;
        }
        break;
    }
    return load(pp_buf, end, "data", style, detail);
}

} // namespace

s32 load_outro_sprites()
{
    const s32 next_pos = (s32)engine_mem_alloc_size - (ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE);
    LQASSERT(next_pos >= 0, "../../src/game");
    u8 *const start = engine_mem_alloc_ptr + next_pos;
    u8 *const end = start + ENGINE_MEM_OUTRO_SIZE;
    u8 *p_buf = start;
    s32 ret = SPRLOAD_COMPLETE;
    const struct {
        FontLoader Load;
        s16 Style, Detail;
    } fonts[] = {{load_sprites_med_font, 7, 0}, {load_sprites_big_font, 6, 1}, {load_sprites_med2_font, 12, 0}};
    for (const auto &f : fonts) {
        const s32 r = load_outro_font(f.Load, &p_buf, end, f.Style, f.Detail);
        if (r != SPRLOAD_COMPLETE && ret == SPRLOAD_COMPLETE)
            ret = r;
    }
    if (ret != SPRLOAD_COMPLETE)
        LqErrorLog("KRVN: %s: Some files were not loaded successfully\n", __func__);
    setup_sprites_med_font();
    setup_sprites_big_font();
    setup_sprites_med2_font();
    p_buf += load_outro_text(p_buf, (u32)(end - p_buf));
    p_buf += load_people_text(p_buf, (u32)(end - p_buf));
    const u32 total_allocs = ENGINE_MEM_OUTRO_SIZE;
    LQASSERT((u32)(p_buf - ((u8 *)engine_mem_alloc_ptr + next_pos)) <= total_allocs, "../../src/game");
    return ret;
}

// --- The typewriter ---------------------------------------------------------

void outro_hot_chars_clear()
{
    for (OutroHotChar &h : outro_hot_chars)
        h = OutroHotChar{};
}

void outro_hot_chars_shift_cool()
{
    for (s32 i = 0; i + 1 < OUTRO_HOT_CHARS; i++) {
        outro_hot_chars[i] = outro_hot_chars[i + 1];
        if (outro_hot_chars[i].Row > 32)
            outro_hot_chars[i].Row -= 4;
    }
    outro_hot_chars[OUTRO_HOT_CHARS - 1] = OutroHotChar{};
}

void outro_hot_chars_step()
{
    for (const OutroHotChar &h : outro_hot_chars)
        if (h.Char != 0)
            draw_glyph(h.X, h.Y, h.Font, h.Char, h.Row);
    swap_wscreen();
    wait_two_clock_ticks();
    outro_hot_chars_shift_cool();
}

namespace {

void type_char(s32 x, s32 y, u8 c, u8 font)
{
    outro_hot_chars[OUTRO_HOT_CHARS - 1] = OutroHotChar{x, y, c, 63, font};
}

} // namespace

void func_cc638(const char *title, const char *text)
{
    const s32 limit = outro_area_width() - 6;
    outro_hot_chars_clear();
    s32 x = 12, y = 14;
    for (const char *p = title; p != nullptr && *p != '\0' && *p != '['; p++) {
        type_char(x, y, (u8)*p, OFNT_BIG);
        x += glyph_width(OFNT_BIG, (u8)*p);
        outro_hot_chars_step();
    }
    x = 12;
    y = 14 + glyph_height(OFNT_BIG, 'M');
    for (const char *p = text; p != nullptr && *p != '\0' && *p != '['; p++) {
        const u8 c = (u8)*p;
        if (c == '\n') {
            y += 6;
            x = 12;
        } else if (c == ' ') {
            if (x + word_width(OFNT_MED2, p + 1) > limit) {
                y += 9;
                x = 12;
            } else {
                x += 4;
            }
        } else if (c != '\r') {
            type_char(x, y, c, OFNT_MED2);
            x += glyph_width(OFNT_MED2, c);
        }
        outro_hot_chars_step();
    }
    for (s32 i = 0; i < OUTRO_HOT_CHARS; i++)
        outro_hot_chars_step();
}

void screen_animate_draw_outro_text()
{
    const char *text = (background_type == 1 || background_type == 2) ? outro_text_z : outro_text_s;
    func_cc638("", text);
}

// --- The credits ------------------------------------------------------------

namespace {

struct CreditsPen {
    s32 Count;   // characters revealed so far
    s32 Frame;   // the group's frame counter
    TqBool Shimmer;
};

void credits_char(CreditsPen &pen, s32 x, s32 y, u8 font, u8 c)
{
    if (pen.Count > pen.Frame)
        return;
    pen.Count++;
    s32 level = 2 * (pen.Frame - pen.Count);
    if (level > 31)
        level = 31;
    if (pen.Shimmer)
        level += lq_sin(((pen.Count + (s32)gameturn) & 15) * 128) >> 13;
    if (level < 0)
        level = 0;
    draw_glyph(x, y, font, c, 63 - level);
}

void credits_typing_sound()
{
    if (data_155704 != -1)
        stop_sample_using_heap(0, data_155704);
    data_155704 = (s16)(2 + LqRandomAnyShort() % 5);
    play_sample_using_heap(0, data_155704, 127, 64, 100, 0, 3);
}

} // namespace

void func_cc0d4(s32 group)
{
    CreditsPen pen{0, outro_unkn02, 1};
    dword_1DDB68 = 0;
    if (group < 0 || group >= OUTRO_CREDIT_GROUPS)
        return;
    const DevCreditGroup &g = dev_credits_groups[group];
    const s32 limit = outro_area_width() - 6;
    s32 x = 6, y = 6;
    for (const char *p = g.Heading; p != nullptr && *p != '\0'; p++) {
        credits_char(pen, x, y, OFNT_MED, (u8)*p);
        x += glyph_width(OFNT_MED, (u8)*p);
    }
    y = 14;
    for (const u8 *e = g.List; e != nullptr && *e != OUTRO_LIST_END; e++) {
        if (*e >= OUTRO_CREDIT_ENTRIES)
            continue;
        const DevCreditEntry &entry = dev_credits_desc[*e];
        x = 12;
        if (pen.Count == pen.Frame)
            credits_typing_sound();
        s32 last_height = 0;
        for (const char *p = entry.Heading; p != nullptr && *p != '\0'; p++) {
            credits_char(pen, x, y, OFNT_BIG, (u8)*p);
            x += glyph_width(OFNT_BIG, (u8)*p);
            last_height = glyph_height(OFNT_BIG, (u8)*p);
        }
        y += last_height;
        x = 12;
        for (const char *p = entry.Body; p != nullptr && *p != '\0'; p++) {
            const u8 c = (u8)*p;
            if (c == ' ') {
                if (x + word_width(OFNT_MED2, p + 1) > limit) {
                    y += 6;
                    x = 12;
                } else {
                    x += 4;
                }
                continue;
            }
            credits_char(pen, x, y, OFNT_MED2, c);
            x += glyph_width(OFNT_MED2, c);
        }
        y += 10;
    }
    dword_1DDB68 = pen.Count;
}

// --- The fly-by camera ------------------------------------------------------

namespace {

// The node a link names, or 0 for none (or one outside the used nodes).
s16 link_node(const TrafficNode &n, s32 l)
{
    const s32 v = n.Link[l];
    return (v < 0 && -v < (s32)next_traffic_node) ? (s16)-v : 0;
}

s32 direction_yaw(s32 dx, s32 dz)
{
    return (s32)arctan(dx, -dz) * 32;
}

s32 clamp_step(s32 v, s32 lo, s32 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void flyby_start()
{
    FlybyCamera &c = flyby_camera;
    render_area_a = render_area_b = 40;
    c.Node = 0;
    for (s32 i = 1; i < (s32)next_traffic_node; i++) {
        const u16 f = game_traffic_nodes[i].Flags;
        if (f != 255 && (f & 0x1000) != 0) {
            c.Node = (s16)i;
            break;
        }
    }
    const TrafficNode &n = game_traffic_nodes[c.Node];
    c.X = n.X;
    c.Y = n.Y;
    c.Z = n.Z;
    c.VelX = c.VelY = c.VelZ = 0;
    // A camera starting at rest needs a speed before its first node has set one.
    c.Speed = 1024;
    c.TiltTarget = -125;
    c.Tilt = c.TiltTarget & 0x7FF;
    c.TiltSpeed = 0;
    for (s32 l = 0; l < 4; l++) {
        const s16 to = link_node(n, l);
        if (to == 0 || (n.LinkFlags[l] & 0xc0) == 0)
            continue;
        const TrafficNode &t = game_traffic_nodes[to];
        c.YawSpeed = 0;
        c.Yaw = c.YawTarget = direction_yaw(t.X - n.X, t.Z - n.Z);
    }
    c.Started = 1;
}

} // namespace

void flyby_camera_reset()
{
    flyby_camera = FlybyCamera{};
}

s32 flyby_length_estimate(s32 dx, s32 dy, s32 dz)
{
    s32 a[3] = {std::abs(dx), std::abs(dy), std::abs(dz)};
    s32 m = a[0], s = a[1] + a[2];
    if (a[1] > m) {
        m = a[1];
        s = a[0] + a[2];
    }
    if (a[2] > m) {
        m = a[2];
        s = a[0] + a[1];
    }
    const s32 len = m - (m >> 4) + (s >> 1) - (s >> 3);
    return len == 0 ? 1 : len;
}

void ASM_traffic_unkn_func_01(void)
{
    if (game_traffic_nodes == nullptr || next_traffic_node == 0)
        return;
    FlybyCamera &c = flyby_camera;
    if (!c.Started)
        flyby_start();
    if (c.Node < 0 || c.Node >= (s32)next_traffic_node)
        c.Node = 0;
    const TrafficNode &n = game_traffic_nodes[c.Node];
    s32 d[3] = {n.X - c.X, n.Y - c.Y, n.Z - c.Z};
    const s64 d2 = (s64)d[0] * d[0] + (s64)d[1] * d[1] + (s64)d[2] * d[2];
    if (d2 < 262144) {
        const s16 from = c.Node;
        for (s32 l = 0; l < 4; l++) {
            const TrafficNode &nf = game_traffic_nodes[from];
            const s16 to = link_node(nf, l);
            if (to == 0)
                continue;
            const TrafficNode &t = game_traffic_nodes[to];
            if ((nf.LinkFlags[l] & 0xc0) != 0) {
                c.YawTarget = direction_yaw(t.X - nf.X, t.Z - nf.Z);
                d[0] = t.X - nf.X;
                d[1] = t.Y - nf.Y;
                d[2] = t.Z - nf.Z;
                continue;
            }
            c.Node = to;
            if (t.Flags & 0x400)
                c.Speed = 1024;
            if (t.Flags & 0x8)
                c.Speed = 2048;
            if (t.Flags & 0x800)
                c.Speed = 4096;
            c.TiltTarget = (t.Flags & 0x10) ? -70 : (t.Flags & 0x20) ? -250 : -125;
        }
    }
    const s32 len = flyby_length_estimate(d[0], d[1], d[2]);
    s32 *pos[3] = {&c.X, &c.Y, &c.Z};
    s32 *vel[3] = {&c.VelX, &c.VelY, &c.VelZ};
    for (s32 k = 0; k < 3; k++) {
        const s32 wanted = c.Speed * d[k] / len;
        *vel[k] += clamp_step((wanted - *vel[k]) >> 3, -200, 200);
        *pos[k] += *vel[k] >> 4;
    }
    engn_xc = c.X;
    engn_yc = c.Y;
    engn_zc = c.Z;

    s32 dyaw = c.YawTarget - c.Yaw;
    dyaw = ((dyaw + 32768) & 0xFFFF) - 32768;
    c.YawSpeed += clamp_step((dyaw - c.YawSpeed) >> 3, -350, 350);
    c.Yaw = (c.Yaw + (c.YawSpeed >> 3)) & 0xFFFF;
    engn_cam_yaw = c.Yaw;

    s32 dtilt = c.TiltTarget - c.Tilt;
    dtilt = ((dtilt + 1024) & 0x7FF) - 1024;
    c.TiltSpeed += clamp_step((dtilt - c.TiltSpeed) >> 3, -25, 25);
    c.Tilt = (c.Tilt + (c.TiltSpeed >> 3)) & 0x7FF;
    engn_cam_tilt = c.Tilt;
}

// --- The keys that end the credits ------------------------------------------

// Space, Escape or Return ends the credits once pressed in them: a key still
// held from the closing words (the key that passed them, its auto-repeat, its
// release held back for a frame) counts only once it has been let go and
// pressed again.
namespace {

const u16 credits_end_keys[] = {KC_SPACE, KC_ESCAPE, KC_RETURN};
u8 credits_key_held_from_before[sizeof(credits_end_keys) / sizeof(credits_end_keys[0])];

void credits_end_keys_start()
{
    for (size_t i = 0; i < sizeof(credits_end_keys) / sizeof(credits_end_keys[0]); i++) {
        credits_key_held_from_before[i] = lqKeyHeld[credits_end_keys[i]];
        clear_key_pressed(credits_end_keys[i]);
    }
}

TqBool credits_end_key_pressed()
{
    TqBool pressed = false;
    for (size_t i = 0; i < sizeof(credits_end_keys) / sizeof(credits_end_keys[0]); i++) {
        const u16 key = credits_end_keys[i];
        if (credits_key_held_from_before[i]) {
            if (lqKeyHeld[key])
                continue;
            // Let go: what the key's state still shows is from before.
            credits_key_held_from_before[i] = 0;
            clear_key_pressed(key);
            continue;
        }
        pressed |= is_key_pressed(key, KMod_DONTCARE) != 0;
    }
    return pressed;
}

} // namespace

// --- The sequence -----------------------------------------------------------

void init_outro()
{
    LqSyncLog("KRVN: %s: The game's end: the outro movie, the curtain, the closing words and the credits\n",
        __func__);
    gamep_scene_effect_type = 0;
    gamep_scene_effect_intensity = 1000;
    // A thermal view left on at the last mission's win would colour the whole
    // fly-by: the end of the game is shown in the city's own colours.
    ingame.Flags &= ~GamF_ThermalView;
    // The fly-by moves, turns and tilts the camera, narrows the view and
    // widens the drawn area: all of it is put back when the credits end, so
    // that a mission started afterwards opens with the view it would have had.
    CameraBackup view_before;
    camera_save_backup_state(&view_before);
    const u32 flyby_flag_before = unkn_flags_01;
    StopAllSamples();
    StopCD();
    play_smacker(MOVIE_OUTRO);
    screen_dark_curtain_down();

    data_155704 = -1;
    init_things();
    // A flash that lit the last mission's final frames does not light the
    // city of the fly-by.
    nuclear_overexposure = 0;
    change_current_map(OUTRO_MAP);
    load_outro_sprites();

    outro_credits_enabled = 0;
    outro_unkn02 = 0;
    outro_unkn03 = 0;
    gameturn = 0;
    render_clock_set_turn(0);

    screen_animate_draw_outro_text();
    screen_wait_seconds_or_until_continue_key(10);

    LqPaletteFade(nullptr, 200, 1);
    show_black_screen();
    StopAllSamples();
    reset_heaps();
    setup_heaps(100, language_3str);
    play_sample_using_heap(0, 1, 127, 64, 100, -1, 3);

    flyby_camera_reset();
    unkn_flags_01 = 1;
    overall_scale = 40;
    set_brightness_fadedout();

    credits_end_keys_start();
    while (!credits_end_key_pressed()) {
        if (gameturn <= 127) {
            if (gameturn & 1)
                change_brightness(1);
            if (gameturn == 127)
                outro_credits_enabled = 1;
        } else if ((LqRandomAnyShort() & 15) == 0
            && (data_155704 == -1 || !IsSamplePlaying(0, data_155704, nullptr))) {
            const s16 sample = (s16)(7 + LqRandomAnyShort() % 5);
            play_sample_using_heap(0, sample, 127, 64, 100, 0, 3);
        }
        gameturn++;
        render_clock_set_turn(gameturn);
        // Each frame of the flight counts as a drawn frame: a building is
        // drawn once a frame, by the stamp of the frame that drew it last.
        render_clock_next_frame(0);
        traffic_unkn_func_01();
        camera_apply_velocity();
        prepare_drawlist();
        process_sound_heap();
        engine_draw_whole_screen_flyby();
        if (outro_credits_enabled) {
            outro_unkn02++;
            func_cc0d4(outro_unkn03);
            if (outro_unkn02 > dword_1DDB68 + 50) {
                outro_unkn02 = 0;
                outro_unkn03++;
                if (outro_unkn03 >= dev_credits_groups_count)
                    outro_unkn03 = 0;
            }
        }
        swap_wscreen();
        game_update();
        clear_work_screen();
    }
    clear_key_pressed(KC_SPACE);
    clear_key_pressed(KC_ESCAPE);
    clear_key_pressed(KC_RETURN);
    LqSyncLog("KRVN: %s: The credits ended by a key after %u turns\n", __func__, (unsigned)gameturn);
    camera_load_backup_state(&view_before);
    unkn_flags_01 = flyby_flag_before;
    StopAllSamples();
    reset_heaps();
    setup_heaps(2, language_3str);
}
