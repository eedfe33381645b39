// Front-end widgets over a generated font and pointer set on a 320 x 200
// screen under the dummy video driver: point tests, initialisers, the typed
// text field, the purple draw list (kinds, capacity, rendering, hotspots,
// joystick moves), the projector opening frame by frame, text reveal, and
// buttons and scroll bars driven by SDL events through the event pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display.h"
#include "draw_canvas.h"
#include "fetext.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqbase.h"
#include "lqfont.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "sdl_push.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 320, H = 200;
constexpr int GLYPH_H = 8;
// Stands in for the screen surface, one byte of colour index per pixel in rows of W. The suite
// hangs it on lqDisplay.WScreen, so whatever the draw code paints can be read back through px().
u8 wscreen[W * H];

// Widths differ by class so that measured texts tell letters apart, and they include the free
// first column: 'A' is 5 wide with 4 coloured columns. "QUIT" therefore measures 20 pixels and
// "ok" 6, numbers the size tests below count on.
int glyph_w(int c)
{
    if (c >= 'A' && c <= 'Z')
        return 5;
    if (c >= 'a' && c <= 'z')
        return 3;
    if (c == ' ')
        return 2;
    return 4;
}

// Glyph c: first column free, the rest a block of colour c.
FxSpriteSet generated_font()
{
    std::vector<FxImage> images;
    for (int n = 0; n < (int)SPRSET_MIN_FONT; n++) {
        // Entry 0 of the font set stands for character 31, so a character's entry is its code less
        // 31: the space is entry 1 and 'A' (65) is entry 34.
        const int c = n + 31;
        FxImage img = fx_image_new(c == 31 ? 1 : glyph_w(c), GLYPH_H);
        // Filling with the character code as the colour lets a test ask whether a letter is on the
        // screen by searching for its code, as shows(wscreen, ..., 'Q') does. The space and entry
        // 0 get no block and so leave no such trace.
        if (c != ' ' && c != 31)
            fx_image_fill_rect(img, 1, 0, glyph_w(c) - 1, GLYPH_H, (s16)c);
        images.push_back(img);
    }
    return fx_sprite_set_build(images);
}

// Pointer sprite n: a 3 x 3 block of colour 200 + n; the scroll arrows (9,
// 10 and their highlights 13, 14) are larger than the 8 x 9 cell a scroll
// bar gives them.
constexpr int ARROW_PIC_W = 10, ARROW_PIC_H = 12;
FxSpriteSet generated_pointers()
{
    std::vector<FxImage> images;
    for (int n = 0; n < (int)SPRSET_MIN_FE_MOUSE; n++) {
        // The picture size and colour of an entry are both relied on later: entry 4 shows as
        // colour 204 in the draw list tests, and the highlighted down arrow, entry 14, as 214 in
        // the scroll test.
        const bool arrow = n == 9 || n == 10 || n == 13 || n == 14;
        const int w = arrow ? ARROW_PIC_W : 3, h = arrow ? ARROW_PIC_H : 3;
        FxImage img = fx_image_new(w, h);
        fx_image_fill_rect(img, 0, 0, w, h, (s16)(200 + n));
        images.push_back(img);
    }
    return fx_sprite_set_build(images);
}

struct SampleRequest {
    s16 Sample;
    u8 Policy;
};
std::vector<SampleRequest> sample_requests;
bool hum_playing;

// Takes the place of the sound player. The fixed arguments are checked on every request, so a
// widget asking with another volume, pan or pitch fails whichever test is running; only the sample
// and its policy are kept for the tests to count.
SampleInfo *record_sample(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    EXPECT_EQ(source, 0);
    EXPECT_EQ(vol, 127);
    EXPECT_EQ(pan, 64);
    EXPECT_EQ(pitch, 100);
    EXPECT_EQ(loop, 0);
    sample_requests.push_back({sample, type});
    return nullptr;
}

// Reports just the projector hum as running, and only while a test has set hum_playing. Any other
// sample counts as silent, so a request is not held back on the ground that its sample still
// plays.
TqBool fake_sample_playing(s32 source, s16 sample, SNDSAMPLE *handle)
{
    (void)source, (void)handle;
    return sample == SMP_FE_PROJECTOR_HUM && hum_playing;
}

int count_requests(u16 sample)
{
    int n = 0;
    for (const SampleRequest &r : sample_requests)
        n += r.Sample == sample;
    return n;
}

int callback_left, callback_right;
u8 callback_result = 1;
// Click 0 counts as the left action and any other value as the right one. The returned
// callback_result is the action's verdict: 1 leads the button to ask for the accepted sample, 0
// for the refused one.
u8 counting_callback(u8 click)
{
    (click == 0 ? callback_left : callback_right)++;
    return callback_result;
}

class Widgets : public ::testing::Test {
protected:
    // Static because the globals set up below point into these vectors for as long as the suite
    // runs. back holds the screen image of W * H bytes with the text scratch directly behind it,
    // so a write past the image lands in the scratch.
    static std::vector<u8> font_buffer, scratch, back;

    // GoogleTest runs this once per suite, and Widgets, WidgetEvents and WidgetScroll are suites
    // of their own, so all of it must stand being repeated after TearDownTestSuite. The order
    // matters: the sprite files are written before they are loaded, and the loaded sets are set up
    // before a test asks for a font or pointer sprite.
    static void SetUpTestSuite()
    {
        fs::create_directories("data");
        ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/fontc3-0", generated_font()), 1);
        ASSERT_EQ(fx_sprite_set_write(fs::current_path(), "data/mouse0-0", generated_pointers()), 1);
        font_buffer.assign(4u << 20, 0);
        // Both loads below are given the same cursor by address and the same end, so the pointer
        // sprites share the one buffer with the font.
        u8 *p = font_buffer.data(), *end = font_buffer.data() + font_buffer.size();
        ASSERT_EQ(load_sprites_med_font(&p, end, "data", 3, 0), 1);
        ASSERT_EQ(load_sprites_fe_mouse_pointers(&p, end, "data", 0, 0), 1);
        setup_sprites_med_font();
        setup_sprites_fe_mouse_pointers();

        lqDisplay.WScreen = wscreen;
        LqScreenSetMinScreenSurfaceDimension(1);
        const u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
        ASSERT_NE(mode, 0);
        u8 pal[768] = {};
        ASSERT_EQ(LqScreenSetup(mode, W, H, pal), 1);
        lqMouseAutoReset = 0;
        ASSERT_EQ(LqMouseSetup(nullptr, 256, 256), 1);
        LqIKeyboardOpen();

        scratch.assign(512u << 10, 0);
        // The scratch block has to be in place, with its size, before setup_purple_scratch()
        // carves the hotspots, text areas and draw list out of it.
        scratch_malloc_mem = scratch.data();
        scratch_malloc_size = (u32)scratch.size();
        ASSERT_NE(setup_purple_scratch(), nullptr);
        back.assign((size_t)(W * H + TEXT_SCRATCH_SIZE), 0);
        back_buffer = back.data();
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = fake_sample_playing;
    }
    // Takes the globals off the suite's buffers, so code run after the suite finds null and not a
    // list left over from here.
    static void TearDownTestSuite()
    {
        LqMouseSuspend();
        LqScreenReset();
        back_buffer = nullptr;
        scratch_malloc_mem = nullptr;
        scratch_malloc_size = 0;
        hotspot_buffer = nullptr;
        purple_draw_list = nullptr;
        memload_netscan_text = nullptr;
        memload_city_prop_text = nullptr;
    }

    // The widgets work through globals, so each test begins by putting back the ones an earlier
    // test may have changed: window, draw flags, mouse, keys, stick, draw list, text scratch and
    // recorded sounds.
    void SetUp() override
    {
        std::memset(wscreen, 0, sizeof(wscreen));
        std::fill(back.begin(), back.end(), 0);
        lqDisplay.WScreen = wscreen;
        LqScreenSetGraphicsWindow(0, 0, W, H);
        lqDisplay.DrawFlags = 0;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        lqDisplay.WheelUpCount = lqDisplay.WheelDownCount = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = 0;
        // A press at -100, -100 is off the screen and so inside no widget. Zero would not do,
        // since 0, 0 is a point on the screen.
        lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
        lqDisplay.ScreenMode = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        devinput_clear(&joy);
        purple_joy_move = 0;
        reset_buffered_keys();
        purple_draw_index = 0;
        text_scratch_reset();
        sample_requests.clear();
        hum_playing = false;
        show_alert = 0;
        callback_left = callback_right = 0;
        callback_result = 1;
        // The origin of the opening beams becomes 159, 150. OpeningPhasesQueueBeamsEdgesAndSprites
        // computes its beam ends from these two numbers.
        proj_origin[0] = W / 2 - 1;
        proj_origin[1] = 150;
        lqFontPtr = med_font_set();
        byte_197160 = 0;
        my_font_flags = 0;
        // Events an earlier test pushed but did not pump would otherwise reach this test's first
        // pump().
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // One menu frame: the back buffer opens it, the widgets queue, the list
    // is drawn.
    template <typename F>
    static void frame(F &&draw)
    {
        // Starting from the back buffer wipes what the last frame drew on the screen alone. Only
        // what a widget has copied into the back buffer survives to the next frame, which is how
        // the tests tell finished parts from parts redrawn each time.
        std::memcpy(wscreen, back.data(), sizeof(wscreen));
        // The reset must come before draw() and not between it and draw_purple_screen(): queued
        // text items can point into the scratch, which is read when the list is rendered.
        text_scratch_reset();
        draw();
        draw_purple_screen();
    }
    static u8 px(int x, int y) { return wscreen[y * W + x]; }
    // Height of 'A' in the menu font as the text layer measures it.
    static s32 ah()
    {
        // Measuring goes by the current font, so it is chosen here first. The call leaves the menu
        // font selected.
        lqFontPtr = med_font_set();
        return my_char_height('A');
    }
    // Whether colour c shows in the rectangle of a picture.
    static bool shows(const u8 *pic, int x, int y, int w, int h, u8 c)
    {
        // There is no clipping here, so the rectangle must lie within the W x H picture.
        for (int yy = y; yy < y + h; yy++)
            for (int xx = x; xx < x + w; xx++)
                if (pic[yy * W + xx] == c)
                    return true;
        return false;
    }
    static u8 bk(int x, int y) { return back[(size_t)(y * W + x)]; }

    // Events through the SDL queue and the event pump.
    static void push_motion(int x, int y) { sdl_push::motion(x, y); }
    static void push_button(bool down, int button, int x, int y) { sdl_push::button(down, button, x, y); }
    static void push_wheel(int amount) { sdl_push::wheel(amount); }
    static void push_key(bool down, SDL_Keycode sym, u16 mod) { sdl_push::key(down, sym, mod); }
    // The pump, then the modifier bits as the turn reads them.
    static void pump()
    {
        // The two calls go in this order because input() works out the modifier state from the
        // keys that the event pump has just delivered.
        LqWindowsControl();
        input();
    }
};

std::vector<u8> Widgets::font_buffer, Widgets::scratch, Widgets::back;

TEST(WidgetPoints, BorderIsOutsideForInAndInsideForOver)
{
    struct Case {
        s32 x, y;
        bool in, over;
    } cases[] = {
        {10, 20, false, true}, {15, 25, true, true}, {30, 40, false, true}, {29, 39, true, true},
        {31, 25, false, false}, {15, 41, false, false}, {9, 25, false, false},
    };
    // The two forms name the same rectangle: 10, 20 with size 20 x 20 ends at 30, 40. Points on an
    // edge, such as 10, 20 and 30, 40, count for the over tests but not for the in tests; 29, 39
    // counts for both and 31, 25 for neither.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(in_box(c.x, c.y, 10, 20, 20, 20), c.in);
        EXPECT_EQ(over_box(c.x, c.y, 10, 20, 20, 20), c.over);
        EXPECT_EQ(in_box_coords(c.x, c.y, 10, 20, 30, 40), c.in);
        EXPECT_EQ(over_box_coords(c.x, c.y, 10, 20, 30, 40), c.over);
    }
    // Touching rectangles intersect, apart ones do not.
    EXPECT_TRUE(boxes_intersect(0, 0, 10, 10, 10, 10, 5, 5));
    // One pixel of gap is enough to part them: the first rectangle ends at x = 10 and the second
    // begins at 11.
    EXPECT_FALSE(boxes_intersect(0, 0, 10, 10, 11, 0, 5, 5));
}

TEST(WidgetPoints, SlantedShapes)
{
    // The slanted area goes by (x - 100) + (y - 50). With width 40 and height 10, offsets 5, 10
    // and 50 are over it while 0 and 51 are not. The upper limit is thus width + height, as at
    // 140, 60: 40 + 10 = 50.
    ScreenBoxBase box{100, 50, 40, 10};
    struct Case {
        s32 x, y;
        bool slant;
    } cases[] = {
        {100, 50, false}, // x + y offset 0 < h/2
        {105, 50, true},  {150, 50, true}, {151, 50, false}, {140, 60, true}, {100, 60, true}, {150, 61, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_over_slant_box_base(c.x, c.y, &box), c.slant) << c.x << "," << c.y;
    lqDisplay.MouseX = 13;
    lqDisplay.MouseY = 23; // d = 3
    EXPECT_TRUE(mouse_move_over_rect_adv(10, 20, 5, 10, true));   // 13 .. 17
    // The last argument gives the direction of the slant. With true each row moves right by its
    // depth d, with false left by it, so the left end at d = 3 is 11 + 3 = 14 here and 16 - 3 = 13
    // in the next check.
    EXPECT_FALSE(mouse_move_over_rect_adv(11, 20, 5, 10, true));  // 14 .. 18
    EXPECT_TRUE(mouse_move_over_rect_adv(16, 20, 5, 10, false));  // 13 .. 17
    // This fails on height alone: the rectangle starts at y = 24, below the pointer's 23.
    EXPECT_FALSE(mouse_move_over_rect_adv(10, 24, 5, 10, true));
}

TEST_F(Widgets, InitialiserSizesAndAccelerators)
{
    // A button is as wide as its text plus 4, so "QUIT" gives 24 and an empty text 4. Flag 0x80
    // makes the given x the right end: 100 - 24 = 76. The accelerator comes from the first
    // character whatever its case; where that is no letter, as with \x7f, there is none, even
    // though an X follows.
    struct Case {
        const char *text;
        u16 flags;
        s16 want_x;
        u16 want_w;
        u8 want_key;
    } cases[] = {
        {"QUIT", 0, 100, 5 * 4 + 4, KC_Q},
        {"QUIT", 0x80, 100 - 24, 24, KC_Q},
        {"ok", 0, 100, 3 * 2 + 4, KC_O},
        {"", 0, 100, 4, 0},
        {"\x7f" "X", 0, 100, 4 + 5 + 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ScreenButton b;
        init_screen_button(&b, 100, 30, c.text, 6, med_font_set(), 2, c.flags);
        EXPECT_EQ(b.X, c.want_x);
        EXPECT_EQ(b.Width, c.want_w);
        EXPECT_EQ(b.Height, ah() + 6);
        EXPECT_EQ(b.AccelKey, c.want_key);
        EXPECT_EQ(b.Flags, c.flags | 1);
        EXPECT_EQ(b.Border, 1);
        EXPECT_EQ(b.Colour, 174);
        EXPECT_EQ(b.BGColour, 243);
    }
    ScreenTextBox t;
    init_screen_text_box(&t, 10, 10, 100, 80, 6, med_font_set(), 3);
    // The scroll tests take over this 49 pixel track, since they use the same box height of 80.
    EXPECT_EQ(t.ScrollWindowHeight, 49);
    EXPECT_EQ(t.LineSpacing, 4);
    EXPECT_EQ(t.Flags, 1);
    ScreenInfoBox i;
    init_screen_info_box(&i, 10, 10, 100, "A", "B", 6, med_font_set(), med_font_set(), 3);
    EXPECT_EQ(i.Height, ah() + 6);
}

TEST(WidgetShapes, PointsScaleAndRepeat)
{
    // Scales are in 1/256, so 128 halves and 512 doubles. Point 1 becomes x = 5 + 100 * 128 / 256
    // = 55 and y = 7 + 10 * 512 / 256 = 27.
    const s16 px[5] = {0, 100, 200, 300, 400}, py[5] = {0, 10, 20, 30, 40};
    ScreenShape s;
    init_screen_shape(&s, 5, 7, px, py, 5, 128, 512, 6);
    EXPECT_EQ(s.PtCount, 5);
    EXPECT_EQ(s.PtX[1], 5 + 50);
    EXPECT_EQ(s.PtY[1], 7 + 20);
    // The record holds the points again behind the first run: with 5 points, entries 5 to 8 equal
    // entries 0 to 3. Code walking the outline can thus run past the last point without wrapping
    // its index.
    for (int i = 5; i < 9; i++) {
        EXPECT_EQ(s.PtX[i], s.PtX[i - 5]);
        EXPECT_EQ(s.PtY[i], s.PtY[i - 5]);
    }
}

TEST(WidgetShapesDeath, CountOutsideTheRecordIsRefused)
{
    const s16 px[10] = {}, py[10] = {};
    ScreenShape s;
    // EXPECT_DEATH runs the call in a child process and wants it to end with a message that
    // matches "count". Ten points are too many for the record and one is too few, while five are
    // accepted in the test above.
    EXPECT_DEATH(init_screen_shape(&s, 0, 0, px, py, 10, 256, 256, 6), "count");
    EXPECT_DEATH(init_screen_shape(&s, 0, 0, px, py, 1, 256, 256, 6), "count");
}

TEST_F(Widgets, TypedTextField)
{
    // Shift turns the semicolon key into a colon; the capitals mode raises letters without Shift;
    // the digit and hex modes drop keys outside their set, so G is lost between f and 9. A leading
    // space is dropped while a later one stays. At the limit a further key changes nothing, and
    // Return alone gives result 1.
    struct Case {
        const char *start;
        u8 limit, mode;
        u8 shift;
        std::vector<u8> keys;
        const char *want;
        u8 want_result;
    } cases[] = {
        {"", 8, URV_ANY, 0, {KC_A, KC_B}, "ab", 0},
        {"", 8, URV_ANY, KMod_SHIFT, {KC_A, KC_SEMICOLON}, "A:", 0},
        {"", 8, URV_CAPITALS, 0, {KC_A, KC_1}, "A1", 0},
        {"", 8, URV_DIGITS, 0, {KC_A, KC_1, KC_2}, "12", 0},
        {"", 8, URV_HEX, 0, {KC_F, KC_G, KC_9}, "f9", 0},
        {"", 8, URV_ANY, 0, {KC_SPACE, KC_A, KC_SPACE}, "a ", 0},
        {"abc", 3, URV_ANY, 0, {KC_D}, "abc", 0},
        {"ab", 8, URV_ANY, 0, {KC_RETURN}, "ab", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        char text[16];
        std::strcpy(text, c.start);
        lqShift = c.shift;
        u8 result = 0;
        for (u8 k : c.keys) {
            // One key is buffered and read at a time, so result ends up as the answer to the last
            // key of the case.
            add_key_to_buffer(k);
            result = user_read_value(text, c.limit, c.mode);
        }
        EXPECT_STREQ(text, c.want);
        EXPECT_EQ(result, c.want_result);
    }
    // Backspace at the limit takes a character, and one fits again.
    char text[16] = "abc";
    lqShift = 0;
    lqKeyOn[KC_BACK] = 1;
    add_key_to_buffer(KC_BACK);
    EXPECT_EQ(user_read_value(text, 3, URV_ANY), 0);
    EXPECT_STREQ(text, "ab");
    // Reading the backspace also clears its held state, so one press takes a single character:
    // "abc" becomes "ab" and not less on the next call.
    EXPECT_EQ(lqKeyOn[KC_BACK], 0);
    EXPECT_EQ(count_requests(SMP_FE_KEY_ERASED), 1);
    add_key_to_buffer(KC_Z);
    user_read_value(text, 3, URV_ANY);
    EXPECT_STREQ(text, "abz");
    // Nothing is read while an alert is up.
    show_alert = 1;
    add_key_to_buffer(KC_RETURN);
    // Return gave 1 in the table above; here the same key must give 0, so a field cannot be
    // confirmed from behind the alert.
    EXPECT_EQ(user_read_value(text, 8, URV_ANY), 0);
}

TEST_F(Widgets, ScratchLayoutRefusesABlockTooSmall)
{
    const size_t mark = log_mark();
    u8 *const lists_end = setup_purple_scratch();
    ASSERT_NE(lists_end, nullptr);
    // Hotspots first, then the four text areas (the netscan texts second,
    // the city texts fourth), then the draw list.
    EXPECT_EQ((u8 *)hotspot_buffer, scratch.data());
    // The areas lie end to end: 512 bytes of hotspots, then 16384, 16384, 32768 and 16384 bytes of
    // text. The second text area thus begins at 16896, the fourth at 66048 and the draw list at
    // 82432.
    EXPECT_EQ((u8 *)memload_netscan_text, scratch.data() + 512 + 16384);
    EXPECT_EQ((u8 *)memload_city_prop_text, scratch.data() + 512 + 16384 + 16384 + 32768);
    EXPECT_EQ((u8 *)purple_draw_list, scratch.data() + 512 + 16384 + 16384 + 32768 + 16384);
    EXPECT_EQ(lists_end, (u8 *)(purple_draw_list + PURPLE_DRAW_ITEMS_MAX));
    EXPECT_TRUE(purple_back_buffer_fits(lists_end));
    // Here exactly W * H = 64000 bytes remain. That holds the screen image but leaves nothing for
    // the text scratch behind it, so it does not count as fitting.
    EXPECT_FALSE(purple_back_buffer_fits(scratch.data() + scratch.size() - W * H));
    // One byte short of what the lists need. The setup must then return null and leave the area
    // pointers null as well, and queuing must answer null instead of writing through them.
    scratch_malloc_size = (u32)(lists_end - scratch.data()) - 1;
    EXPECT_EQ(setup_purple_scratch(), nullptr);
    EXPECT_EQ(purple_draw_list, nullptr);
    EXPECT_EQ(memload_netscan_text, nullptr);
    EXPECT_EQ(memload_city_prop_text, nullptr);
    EXPECT_EQ(draw_box_purple_list(0, 0, 1, 1, 1), nullptr);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("too small for the back buffer"), std::string::npos);
    EXPECT_NE(log.find("cannot hold the front end's"), std::string::npos);
    // The full size is put back and the areas are laid out again, because the tests that follow in
    // this suite use the same globals.
    scratch_malloc_size = (u32)scratch.size();
    ASSERT_NE(setup_purple_scratch(), nullptr);
}

TEST_F(Widgets, QueueKindsAndWindowOrigin)
{
    LqScreenSetGraphicsWindow(10, 20, 100, 100);
    lqDisplay.DrawFlags = 0x14;
    struct Case {
        s32 x1, y1, x2, y2;
        u8 type;
    } cases[] = {{5, 5, 5, 50, PuDT_HVLINE}, {5, 5, 50, 5, PuDT_HVLINE}, {5, 5, 50, 50, PuDT_LINE}};
    for (const Case &c : cases) {
        // The window origin and the draw flags are taken when the item is queued, not when it is
        // rendered. In the first case X1 becomes 5 + 10 = 15 and Y2 becomes 50 + 20 = 70. Lines
        // with equal x or equal y ends get the straight kind, others the general one.
        PurpleDrawItem *it = draw_line_purple_list(c.x1, c.y1, c.x2, c.y2, 9);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->Type, c.type);
        EXPECT_EQ(it->U.Line.X1, c.x1 + 10);
        EXPECT_EQ(it->U.Line.Y2, c.y2 + 20);
        EXPECT_EQ(it->Flags, 0x14);
    }
    EXPECT_EQ(draw_noise_box_purple_list(1, 2, 3, 4)->Type, PuDT_NOISEBOX);
    EXPECT_EQ(purple_draw_index, 4);
    LqScreenSetGraphicsWindow(0, 0, W, H);
}

TEST_F(Widgets, ListCapacityDropsTheExcessAndWarnsOncePerFrame)
{
    const size_t mark = log_mark();
    for (int i = 0; i < PURPLE_DRAW_ITEMS_MAX; i++)
        ASSERT_NE(draw_box_purple_list(0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(draw_box_purple_list(5, 5, 10, 10, 99), nullptr);
    // Hotspots take places in the same list as visible items, so a full list refuses them too.
    // Callers must be ready for null from any queuing call.
    EXPECT_EQ(draw_hotspot_purple_list(5, 5), nullptr);
    EXPECT_EQ(purple_draw_index, PURPLE_DRAW_ITEMS_MAX);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Draw list full at 750 items"), std::string::npos);
    // First and last match being the same place means there is exactly one warning, though two
    // items were refused.
    EXPECT_EQ(log.find("Draw list full"), log.rfind("Draw list full"));
    draw_purple_screen();
    EXPECT_EQ(purple_draw_index, 0);
    EXPECT_EQ(px(5, 5), 0); // the dropped box was never drawn
    // The loop makes one call more than the list holds, so the last one is refused and brings the
    // new frame's warning.
    for (int i = 0; i <= PURPLE_DRAW_ITEMS_MAX; i++)
        draw_box_purple_list(0, 0, 1, 1, 1);
    log = log_since(mark);
    EXPECT_NE(log.find("Draw list full"), log.rfind("Draw list full")); // warned again next frame
    purple_draw_index = 0;
}

std::vector<int> flic_calls;
void flic_a()
{
    // The call leaves its number for the order check and a pixel on the screen, which shows that
    // the function runs as part of rendering.
    flic_calls.push_back(1);
    wscreen[0] = 77;
}
void flic_b()
{
    flic_calls.push_back(2);
}

TEST_F(Widgets, RenderingInQueueOrderWithTheirFlags)
{
    flic_calls.clear();
    draw_box_purple_list(10, 10, 20, 20, 5);
    draw_box_purple_list(20, 20, 20, 20, 6); // later items cover earlier ones
    // The flag is set only around one call. Each item keeps the flags it was queued with, so the
    // boxes before it stay filled and this one is drawn as an outline, whatever
    // lqDisplay.DrawFlags holds when the list is rendered.
    lqDisplay.DrawFlags = DRAW_OUTLINE;
    draw_box_purple_list(50, 10, 10, 10, 7);
    lqDisplay.DrawFlags = 0;
    draw_flic_purple_list(flic_b);
    draw_flic_purple_list(flic_a);
    draw_line_purple_list(100, 100, 110, 100, 8);
    draw_triangle_purple_list(200, 100, 220, 100, 200, 120, 9);
    draw_sprite_purple_list(150, 150, sprite_set_entry(fe_mouseptr_sprites_set(), 4));
    draw_purple_screen();
    EXPECT_EQ(px(15, 15), 5);
    EXPECT_EQ(px(25, 25), 6);
    EXPECT_EQ(px(50, 10), 7);
    EXPECT_EQ(px(55, 15), 0); // outline only
    // The functions are called in the order queued, flic_b first, and not when
    // draw_flic_purple_list() is called.
    EXPECT_EQ(flic_calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(wscreen[0], 77);
    EXPECT_EQ(px(105, 100), 8);
    EXPECT_EQ(px(203, 103), 9);
    EXPECT_EQ(px(151, 151), 204);
    // Rendering applies each item's own flags on the way, so this checks that the outline flag
    // does not leak into later drawing.
    EXPECT_EQ(lqDisplay.DrawFlags, 0);
}

TEST_F(Widgets, CopyItemsAreCutToTheScreen)
{
    // The pattern runs from 1 to 200 and has no 0, so a back buffer byte that was not copied,
    // still 0, cannot pass for a copied one.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            wscreen[y * W + x] = (u8)(1 + (x + y) % 200);
    const std::vector<u8> guard_before(back.begin() + W * H, back.end());
    // The box reaches from -3 to 9 across and from -3 to 5 down, which leaves 10 x 6 pixels on the
    // screen; column 10 must stay untouched. The second box starts at 313, 195 and keeps 7 x 5 of
    // its 13 x 11 pixels.
    copy_box_purple_list(-3, -3, 13, 9);        // top-left corner
    copy_box_purple_list(W - 7, H - 5, 13, 11); // bottom-right corner
    draw_purple_drawitems();
    purple_draw_index = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(bk(x, y), px(x, y)) << x << "," << y;
    EXPECT_EQ(bk(10, 0), 0);
    for (int y = H - 5; y < H; y++)
        for (int x = W - 7; x < W; x++)
            ASSERT_EQ(bk(x, y), px(x, y)) << x << "," << y;
    // Nothing written past the screen image into the text scratch.
    EXPECT_TRUE(std::equal(guard_before.begin(), guard_before.end(), back.begin() + W * H));
}

TEST_F(Widgets, HotspotsOfItems)
{
    draw_purple_screen();
    // Entry 0 is the screen centre and is there in every frame, so queued hotspots count from
    // entry 1.
    EXPECT_EQ(hotspot_next, 1); // an empty frame keeps only the centre
    EXPECT_EQ(hotspot_buffer[0].X, W / 2);
    EXPECT_EQ(hotspot_buffer[0].Y, H / 2);

    lqDisplay.DrawFlags = PDF_HOTSPOT;
    draw_box_purple_list(10, 20, 30, 40, 1);
    draw_sprite_purple_list(100, 100, sprite_set_entry(fe_mouseptr_sprites_set(), 4));
    my_set_text_window(50, 60, 40, 20);
    draw_text_purple_list2(2, 3, "AB", 0);           // narrower than the window
    draw_text_purple_list2(0, 0, "ABCDEFGHIJKLM", 0); // wider: the window's centre
    lqDisplay.DrawFlags = 0;
    draw_hotspot_purple_list(7, 8);
    draw_purple_screen();
    ASSERT_EQ(hotspot_next, 6);
    // A box gives its middle, 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40; the 3 x 3 sprite gives 100 +
    // 1. "AB" is 10 wide, so its middle is 50 + 2 + 5 = 57. The 13 letters take 65 pixels in a
    // window of 40, so the window's middle counts: 50 + 20 = 70. The last one was queued by itself
    // and needs no flag.
    struct Pt {
        s16 x, y;
    } want[] = {{25, 40}, {101, 101}, {50 + 2 + 5, (s16)(60 + 3 + ah() / 2)}, {70, (s16)(60 + ah() / 2)}, {7, 8}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(hotspot_buffer[i + 1].X, want[i].x) << i;
        EXPECT_EQ(hotspot_buffer[i + 1].Y, want[i].y) << i;
    }
    // The extra hotspots all fit in the draw list but not in the hotspot buffer, whose count must
    // stop at its maximum.
    for (int i = 0; i < 200; i++)
        draw_hotspot_purple_list(i, i);
    draw_purple_screen();
    EXPECT_EQ(hotspot_next, PURPLE_HOTSPOTS_MAX);
}

TEST_F(Widgets, JoystickMovesThePointerToTheClosestHotspot)
{
    // The pointer starts at 100, 100 in each case and only hotspots on the side the stick points
    // to count. Down takes 110, 120 over 100, 150, as the nearer one wins although it is 10 aside,
    // yet 160, 120 is refused for being 60 aside at a depth of 20. A diagonal stick is read as
    // vertical. The screen centre is no target of its own: it lies straight to the right, but the
    // case for straight above expects no move.
    struct Case {
        const char *name;
        std::vector<std::pair<s16, s16>> spots;
        s32 jx, jy;
        s32 want_x, want_y;
    } cases[] = {
        {"down picks the smallest score", {{100, 150}, {110, 120}, {100, 90}}, 0, 1, 110, 120},
        {"up", {{100, 50}, {100, 150}}, 0, -1, 100, 50},
        {"vertical first", {{100, 150}, {150, 100}}, 1, 1, 100, 150},
        {"right", {{120, 100}, {180, 100}}, 1, 0, 120, 100},
        {"left ignores the far side", {{120, 100}, {60, 110}}, -1, 0, 60, 110},
        {"only straight above: right does not move", {{100, 50}, {100, 20}}, 1, 0, 100, 100},
        {"too far aside", {{160, 120}}, 0, 1, 100, 100},
        {"tie keeps the earlier", {{90, 140}, {110, 140}}, 0, 1, 90, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LqMouseSetPosition(100, 100);
        ASSERT_EQ(lqDisplay.MouseX, 100);
        // This remembers that a deflection has been used. Without clearing it, the stick left over
        // from the previous case would count as still held and the pointer would stay.
        purple_joy_move = 0;
        joy.DigitalX[0] = 0;
        joy.DigitalY[0] = 0;
        for (auto [x, y] : c.spots)
            draw_hotspot_purple_list(x, y);
        joy.DigitalX[0] = c.jx;
        joy.DigitalY[0] = c.jy;
        draw_purple_screen();
        EXPECT_EQ(lqDisplay.MouseX, c.want_x);
        EXPECT_EQ(lqDisplay.MouseY, c.want_y);
    }
    // A held stick moves once; centred, it moves again.
    LqMouseSetPosition(100, 100);
    purple_joy_move = 0;
    joy.DigitalY[0] = 1;
    joy.DigitalX[0] = 0;
    // Rendering empties the list, so the hotspots must be queued again for each frame.
    auto spots = [] {
        draw_hotspot_purple_list(100, 120);
        draw_hotspot_purple_list(100, 140);
    };
    spots();
    draw_purple_screen();
    EXPECT_EQ(lqDisplay.MouseY, 120);
    spots();
    draw_purple_screen();
    EXPECT_EQ(lqDisplay.MouseY, 120);
    joy.DigitalY[0] = 0;
    spots();
    draw_purple_screen();
    // From 120 only the hotspot at 140 is still below, so the second push goes there.
    joy.DigitalY[0] = 1;
    spots();
    draw_purple_screen();
    EXPECT_EQ(lqDisplay.MouseY, 140);
    joy.DigitalY[0] = 0;
}

TEST_F(Widgets, BoxOpensInThirteenFramesAtSpeedSix)
{
    ScreenBox box;
    init_screen_box(&box, 40, 20, 60, 40, 6);
    std::vector<u8> results;
    std::vector<int> open_requests;
    for (int f = 0; f < 15; f++) {
        sample_requests.clear();
        frame([&] { results.push_back(box.DrawFn(&box)); });
        open_requests.push_back(count_requests(SMP_FE_WIDGET_OPEN));
        // The opening time grows by the speed of 6 each frame from 0, so this is time 36, half way
        // through the horizontal edges, which run from 24 to 48. The bottom edge grows the other
        // way, from the right corner.
        if (f == 6) {
            // Horizontal edges: the top one grows from the left corner.
            EXPECT_EQ(px(40, 20), 247);
            EXPECT_NE(px(99, 20), 247);
            EXPECT_EQ(px(99, 59), 247);
        }
    }
    // Calls 1 to 9 cover times 0 to 48, the beams and horizontal edges, and give 0. Calls 10 to
    // 13, times 54 to 72, give 2 while the sides grow. Call 14 is the first to find the box open
    // and gives 3.
    const std::vector<u8> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3};
    EXPECT_EQ(results, want);
    // The sound is asked for in every frame from time 30 to 72, so it starts only once the edges
    // begin to show and stops when the box is open.
    const std::vector<int> want_sound = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(open_requests, want_sound);
    // Open: frame in the screen and copied into the back buffer once.
    EXPECT_TRUE(box.Flags & GBxFlg_BkCopied);
    for (auto [x, y] : {std::pair{40, 20}, {99, 20}, {40, 59}, {99, 59}}) {
        EXPECT_EQ(px(x, y), 247);
        EXPECT_EQ(bk(x, y), 247);
    }
    purple_draw_index = 0;
    EXPECT_EQ(box.DrawFn(&box), 3);
    // The frame is already in the back buffer, which opens each menu frame, and this box has no
    // content of its own, so nothing is left to queue.
    EXPECT_EQ(purple_draw_index, 0); // later frames draw only the content
    // With the projector's own sound running no opening sample is asked.
    init_screen_box(&box, 40, 20, 60, 40, 6);
    hum_playing = true;
    sample_requests.clear();
    for (int f = 0; f < 14; f++)
        frame([&] { box.DrawFn(&box); });
    EXPECT_EQ(count_requests(SMP_FE_WIDGET_OPEN), 0);
}

TEST_F(Widgets, OpeningPhasesQueueBeamsEdgesAndSprites)
{
    ScreenBox box;
    // The odd sizes put the right edge at 40 + 60 = 100 and the bottom at 20 + 40 = 60, the ends
    // used in the sums below. A speed of 12 reaches the middle of each phase in a whole number of
    // frames.
    init_screen_box(&box, 40, 20, 61, 41, 12);
    // Frame 1: t = 0 -> the beams end at the origin; frame 2: t = 12, half way.
    box.DrawFn(&box);
    // DrawFn only queues. The test renders nothing and empties the list by hand, so that the items
    // of one chosen frame can be looked at alone.
    purple_draw_index = 0;
    box.DrawFn(&box);
    ASSERT_EQ(purple_draw_index, 4);
    const PurpleDrawItem *it = purple_draw_list;
    EXPECT_EQ(it[0].Type, PuDT_LINE);
    EXPECT_EQ(it[0].Flags, DRAW_TRANS1);
    // A beam goes from the origin 159, 150 towards its corner over 24 units of time. At 12 the
    // left one ends at 159 + (-1428 / 24) = 159 - 59 = 100, since integer division cuts towards
    // zero. The right one ends at 159 - 29 = 130 and height 150 - 45 = 105.
    EXPECT_EQ(it[0].U.Line.X2, 159 + 12 * (40 - 159) / 24);
    EXPECT_EQ(it[1].U.Line.X2, 159 + 12 * (100 - 159) / 24);
    EXPECT_EQ(it[1].U.Line.Y2, 150 + 12 * (60 - 150) / 24);
    EXPECT_EQ(it[2].Type, PuDT_SPRITE);
    EXPECT_EQ(it[2].Flags, 0);
    EXPECT_EQ(it[2].U.Sprite.Sprite, sprite_set_entry(fe_mouseptr_sprites_set(), 11));
    // The sprite is 3 pixels wide, so starting one pixel before the beam's end centres it there.
    EXPECT_EQ(it[2].U.Sprite.X, it[0].U.Line.X2 - 1);
    // t = 36: horizontal edges half drawn, each with its beam triangle.
    box.DrawFn(&box);
    purple_draw_index = 0;
    box.DrawFn(&box);
    ASSERT_EQ(purple_draw_index, 6);
    // The edge is 60 long and half its time has passed, which gives 60 * 12 / 24 = 30 pixels. The
    // pointer it still reads the new frame, as the list is filled again from its start.
    EXPECT_EQ(it[0].U.Line.X2, 40 + 30);
    EXPECT_EQ(it[1].Type, PuDT_POTRIG);
    EXPECT_EQ(it[1].U.Trig.X1, 70);
    // The triangle spans the part drawn so far, with its second point in the middle: between 40
    // and 70 that is 55. On the other edge, between 100 and 70, it is 85.
    EXPECT_EQ(it[1].U.Trig.X2, 55);
    EXPECT_EQ(it[3].U.Line.X2, 100 - 30);
    EXPECT_EQ(it[4].U.Trig.X2, 85);
    purple_draw_index = 0;
    // Another colour takes the other beam-end sprite.
    box.Colour1 = 100;
    // Setting the timer back to 0 returns the box to its beam phase, where the end sprites are
    // queued even in the very first frame.
    box.Timer = 0;
    box.DrawFn(&box);
    EXPECT_EQ(purple_draw_list[2].U.Sprite.Sprite, sprite_set_entry(fe_mouseptr_sprites_set(), 12));
    purple_draw_index = 0;
}

TEST_F(Widgets, SkippedWidgetsAreOpenWithTheirWholeText)
{
    ScreenButton b;
    init_screen_button(&b, 100, 100, "QUIT", 6, med_font_set(), 1, 0);
    b.Flags |= GBxFlg_SkipAnim;
    ScreenBox box;
    init_screen_box(&box, 10, 10, 50, 50, 6);
    box.Flags |= GBxFlg_SkipAnim;
    ScreenTextBox t;
    init_screen_text_box(&t, 10, 100, 80, 60, 6, med_font_set(), 1);
    t.Text = "HELLO";
    t.Flags |= GBxFlg_SkipAnim;
    u8 rb = 0, rx = 0, rt = 0;
    frame([&] {
        rb = b.DrawFn(&b);
        rx = box.DrawFn(&box);
        rt = t.DrawFn(&t);
    });
    EXPECT_EQ(rb, 3);
    EXPECT_EQ(rx, 3);
    EXPECT_EQ(rt, 3);
    EXPECT_EQ(box.SpecialTimer, -1);
    // A skipped reveal leaves the position at the text's length, 4 for "QUIT" and 5 for "HELLO",
    // which marks the text as wholly shown.
    EXPECT_EQ(b.TextFadePos, 4);
    EXPECT_EQ(t.TextFadePos, 5);
    // The captions are drawn whole, inside their widgets.
    EXPECT_TRUE(shows(wscreen, 100, 100, b.Width, b.Height, 'Q'));
    EXPECT_TRUE(shows(wscreen, 100, 100, b.Width, b.Height, 'T'));
    EXPECT_TRUE(shows(wscreen, 10, 100, 80, 60, 'H'));
    EXPECT_TRUE(shows(wscreen, 10, 100, 80, 60, 'O'));
    EXPECT_TRUE(t.Flags & GBxFlg_TextCopied);
}

TEST_F(Widgets, InfoBoxRevealsItsSecondTextRightAlignedAfterTheFirst)
{
    ScreenInfoBox i;
    init_screen_info_box(&i, 20, 30, 120, "AB", "XY", 6, med_font_set(), med_font_set(), 3);
    // Open after 13 frames; the first text from -5 by 3 takes 3 frames and
    // is whole in the next, where the second starts.
    for (int f = 0; f < 14 + 2; f++)
        frame([&] { i.DrawFn(&i); });
    // Frames 1 to 13 open the box and frames 14 to 16 move the first text from -5 to -2, 1 and 4.
    // Being past the two letters of "AB" ends it only at the next call, so the second text has not
    // moved yet.
    EXPECT_EQ(i.TextFadePos1, 4);
    EXPECT_EQ(i.TextFadePos2, -5);
    EXPECT_FALSE(shows(wscreen, 20, 30, 120, i.Height, 'X'));
    // The first of these frames shows "AB" whole and starts "XY" at -5; the next two bring it to 1
    // and 4, and the fourth shows it whole.
    for (int f = 0; f < 4; f++)
        frame([&] { i.DrawFn(&i); });
    EXPECT_TRUE(shows(wscreen, 20, 30, 120, i.Height, 'A'));
    // "XY" ends 2 pixels inside the right edge: its last glyph column at 137.
    EXPECT_TRUE(shows(wscreen, 133, 30, 5, i.Height, 'Y'));
    // The box covers columns 20 to 139. Its last two, 138 and 139, must stay free of the letter,
    // which tells right alignment from a text that merely lies far to the right.
    EXPECT_FALSE(shows(wscreen, 138, 30, 2, i.Height, 'Y'));
    EXPECT_TRUE(shows(wscreen, 20 + 3, 30 + 3, 10, i.Height - 3, 'A'));
}

TEST_F(Widgets, RevealedBytesPerFrame)
{
    // A position of 2 puts "HE" out plain and the run over what follows, here the rest of the
    // word. A negative position has no plain letters, yet the head of the run already shows the H.
    // Without a run the text simply stops at the position, giving "HEL" for 3.
    struct Case {
        s16 pos;
        u8 run;
        std::vector<u8> want;
    } cases[] = {
        {2, FLASHY_RUN_SHORT, {'H', 'E', 27, 14, 12, 'L', 14, 13, 'L', 14, 14, 'O', 28, 0}},
        {-5, FLASHY_RUN_LONG, {27, 14, 11, 'H', 28, 0}},
        {-3, FLASHY_RUN_SHORT, {27, 14, 15, 'H', 28, 0}},
        {3, FLASHY_RUN_NONE, {'H', 'E', 'L', 0}},
    };
    for (const Case &c : cases) {
        text_scratch_reset();
        purple_draw_index = 0;
        sample_requests.clear();
        s16 pos = c.pos;
        EXPECT_EQ(flashy_draw_text(0, 0, "HELLO", 2, 0, &pos, c.run), 0);
        EXPECT_EQ(pos, c.pos + 2);
        const u8 *got = back.data() + text_scratch_begin();
        EXPECT_EQ(std::vector<u8>(got, got + c.want.size()), c.want);
        // Exactly the written bytes with their closing 0 are taken from the scratch, so the next
        // text begins right behind this one.
        EXPECT_EQ(text_buf_pos, text_scratch_begin() + (s32)c.want.size());
        ASSERT_EQ(purple_draw_index, 1);
        // The item points at the scratch and holds no copy, so the scratch must not be reset
        // before the list is rendered.
        EXPECT_EQ((const u8 *)purple_draw_list[0].U.Text.Text, got);
        ASSERT_EQ(sample_requests.size(), 1u);
        EXPECT_EQ(sample_requests[0].Sample, SMP_FE_TEXT_TYPE);
        EXPECT_EQ(sample_requests[0].Policy, 3);
    }
    // Complete: the text itself, and 1.
    purple_draw_index = 0;
    // The position equals the length of the text, so nothing is left to reveal. The item then
    // points at the caller's own string, which must stay valid until the list is rendered.
    s16 pos = 5;
    const char *text = "HELLO";
    EXPECT_EQ(flashy_draw_text(0, 0, text, 2, 0, &pos, FLASHY_RUN_SHORT), 1);
    EXPECT_EQ(purple_draw_list[0].U.Text.Text, text);
    // A full scratch: the whole text without the bright run.
    purple_draw_index = 0;
    // Only four bytes are left, too few for the text with its run. The call falls back to the
    // caller's string and takes nothing from the scratch, but still returns 0, since the reveal
    // itself is not over.
    text_buf_pos = text_scratch_begin() + TEXT_SCRATCH_SIZE - 4;
    pos = 1;
    EXPECT_EQ(flashy_draw_text(0, 0, text, 2, 0, &pos, FLASHY_RUN_SHORT), 0);
    EXPECT_EQ(purple_draw_list[0].U.Text.Text, text);
    EXPECT_EQ(text_buf_pos, text_scratch_begin() + TEXT_SCRATCH_SIZE - 4);
    // A null text counts as complete at once, so a widget without a text does not wait for it.
    EXPECT_EQ(flashy_draw_text(0, 0, nullptr, 2, 0, &pos, FLASHY_RUN_SHORT), 1);
    purple_draw_index = 0;
}

std::string many_lines(int n)
{
    // The lines are A to Z over and over. There is no line break after the last one, so the text
    // has exactly n lines.
    std::string s;
    for (int i = 0; i < n; i++) {
        s += (char)('A' + i % 26);
        if (i + 1 < n)
            s += '\n';
    }
    return s;
}

TEST_F(Widgets, TextThatFitsDropsItsScrollBarUnlessKept)
{
    // The two flag values differ in 0x200, which keeps the bar on a text that fits. It does not
    // help in the last case, where a height of 20 leaves no room for a track even though 30 lines
    // are far too many.
    struct Case {
        u16 flags;
        int lines;
        u16 height;
        bool keeps;
    } cases[] = {
        {0x101, 3, 80, false},  // fits
        {0x301, 3, 80, true},   // fits, kept
        {0x101, 30, 80, true},  // too long
        {0x301, 30, 20, false}, // no track: never a scroll bar
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.lines << " " << c.height);
        const std::string text = many_lines(c.lines);
        ScreenTextBox t;
        init_screen_text_box(&t, 10, 10, 100, c.height, 6, med_font_set(), 1);
        t.Text = text.c_str();
        // The flags are replaced as a whole after the initialiser has set its own, so they must
        // include the 1 it would have left there.
        t.Flags = c.flags | GBxFlg_SkipAnim;
        frame([&] { t.DrawFn(&t); });
        EXPECT_EQ((t.Flags & GBxFlg_TextBoxScrollBar) != 0, c.keeps);
        if (c.keeps) {
            EXPECT_EQ(t.Lines, c.lines);
            EXPECT_EQ(t.ScrollBarPos, 0);
            EXPECT_LE(t.ScrollBarSize, t.ScrollWindowHeight);
        }
        // Further frames run the widget in the state the first one settled, with the bar kept or
        // dropped.
        for (int f = 0; f < 3; f++)
            frame([&] { t.DrawFn(&t); });
    }
}

TEST_F(Widgets, FinishedTextLivesOnlyInTheBackBuffer)
{
    ScreenTextBox t;
    init_screen_text_box(&t, 20, 20, 100, 60, 6, med_font_set(), 2);
    t.Text = "AB";
    int frames = 0;
    // The bound of 40 ends the loop if the text is never marked as copied, and the assertion after
    // it then reports that.
    while (!(t.Flags & GBxFlg_TextCopied) && frames < 40) {
        frame([&] { t.DrawFn(&t); });
        frames++;
    }
    ASSERT_TRUE(t.Flags & GBxFlg_TextCopied);
    // 13 opening frames, then the reveal from -5 by 2: -5, -3, -1, 1, then whole.
    EXPECT_EQ(frames, 14 + 4);
    EXPECT_TRUE(shows(back.data(), 20, 20, 100, 60, 'A'));
    EXPECT_TRUE(shows(back.data(), 20, 20, 100, 60, 'B'));
    purple_draw_index = 0;
    text_scratch_reset();
    // Called without frame() so that the queued items can be read. No text among them shows that
    // the letters seen in the next frame come from the back buffer.
    t.DrawFn(&t);
    for (u16 i = 0; i < purple_draw_index; i++)
        EXPECT_NE(purple_draw_list[i].Type, PuDT_TEXT);
    purple_draw_index = 0;
    frame([&] { t.DrawFn(&t); });
    EXPECT_TRUE(shows(wscreen, 20, 20, 100, 60, 'A'));
}

TEST_F(Widgets, ShapeOpensAlongItsTwoPaths)
{
    const s16 px5[5] = {0, 40, 40, 0, 0}, py5[5] = {0, 0, 40, 40, 0};
    ScreenShape s;
    init_screen_shape(&s, 50, 50, px5, py5, 5, 256, 256, 6);
    std::vector<u8> results;
    for (int f = 0; f < 14; f++)
        frame([&] { results.push_back(flashy_draw_purple_shape(&s)); });
    // At the same speed of 6 the shape is open at call 13, one frame sooner than a box, and gives
    // 2 from call 6 on.
    const std::vector<u8> want = {0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 3, 3};
    EXPECT_EQ(results, want);
    // Open: both paths drawn, P0 -> P1 -> P2 and P2 -> P3 -> P4.
    EXPECT_EQ(px(70, 50), 247);
    EXPECT_EQ(px(90, 70), 247);
    EXPECT_EQ(px(70, 90), 247);
    EXPECT_EQ(px(50, 70), 247);
    s.Flags |= GBxFlg_SkipAnim;
    EXPECT_EQ(flashy_draw_purple_shape(&s), 3);
    purple_draw_index = 0;
}

class WidgetEvents : public Widgets {
protected:
    ScreenButton b{};
    void SetUp() override
    {
        Widgets::SetUp();
        init_screen_button(&b, 100, 100, "QUIT", 6, med_font_set(), 1, 0);
        b.CallBackFn = counting_callback;
        // The button is open from its first frame, so the tests can click it without waiting for
        // the opening.
        b.Flags |= GBxFlg_SkipAnim;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        push_motion(0, 0);
        push_button(false, SDL_BUTTON_LEFT, 0, 0);
        push_button(false, SDL_BUTTON_RIGHT, 0, 0);
        pump();
        // The releases pushed above have just been pumped and would otherwise look like the end of
        // a click in the first test frame.
        lqDisplay.LeftReleased = lqDisplay.RightReleased = 0;
        sample_requests.clear();
    }
    // The result tells the button's state: 3 open and at rest, 4 with the left button held over
    // it, 5 with the right one.
    u8 draw_frame()
    {
        u8 r = 0;
        frame([&] { r = b.DrawFn(&b); });
        return r;
    }
};

TEST_F(WidgetEvents, PressOutsideReleaseInsideFiresTheReverseDoesNot)
{
    // Outside, press, move in while held, release.
    push_motion(50, 50);
    push_button(true, SDL_BUTTON_LEFT, 50, 50);
    pump();
    // The button covers columns 100 to 123, so 50, 50 is outside it and 110, 105 inside. What
    // counts is where the mouse button is let go: the press here does not rule out the action.
    EXPECT_EQ(draw_frame(), 3);
    push_motion(110, 105);
    pump();
    EXPECT_EQ(draw_frame(), 4);
    EXPECT_EQ(callback_left, 0);
    push_button(false, SDL_BUTTON_LEFT, 110, 105);
    pump();
    EXPECT_EQ(draw_frame(), 3);
    EXPECT_EQ(callback_left, 1);
    EXPECT_EQ(count_requests(SMP_FE_BUTTON_ACCEPTED), 1);
    EXPECT_EQ(count_requests(SMP_FE_HOVER), 1);
    // Inside, press, move out while held, release.
    push_button(true, SDL_BUTTON_LEFT, 110, 105);
    pump();
    EXPECT_EQ(draw_frame(), 4);
    push_motion(50, 50);
    pump();
    draw_frame();
    push_button(false, SDL_BUTTON_LEFT, 50, 50);
    pump();
    draw_frame();
    // A second frame after the release gives a delayed action the chance to show itself before the
    // count is checked.
    draw_frame();
    EXPECT_EQ(callback_left, 1);
    // A click made and released between frames fires too; right clicks go
    // to the right action.
    push_motion(110, 105);
    push_button(true, SDL_BUTTON_LEFT, 110, 105);
    push_button(false, SDL_BUTTON_LEFT, 110, 105);
    pump();
    draw_frame();
    EXPECT_EQ(callback_left, 2);
    push_button(true, SDL_BUTTON_RIGHT, 110, 105);
    pump();
    EXPECT_EQ(draw_frame(), 5);
    push_button(false, SDL_BUTTON_RIGHT, 110, 105);
    pump();
    draw_frame();
    EXPECT_EQ(callback_right, 1);
}

TEST_F(WidgetEvents, AcceleratorsNeedAltOrCtrlExceptEnterAndEscape)
{
    // Alt with the letter runs the left action and Ctrl with it the right one. Enter and Escape
    // work alone and run the left action whatever modifier is held, so Ctrl with Escape does not
    // become a right click.
    struct Case {
        const char *name;
        u8 accel;
        std::vector<SDL_Keycode> keys; // pressed in order, released after the frame
        int left, right;
    } cases[] = {
        {"letter alone", KC_Q, {SDLK_q}, 0, 0},
        {"alt letter", KC_Q, {SDLK_LALT, SDLK_q}, 1, 0},
        {"ctrl letter", KC_Q, {SDLK_LCTRL, SDLK_q}, 0, 1},
        {"enter", KC_RETURN, {SDLK_RETURN}, 1, 0},
        {"shift enter", KC_RETURN, {SDLK_LSHIFT, SDLK_RETURN}, 1, 0},
        {"ctrl escape", KC_ESCAPE, {SDLK_LCTRL, SDLK_ESCAPE}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        callback_left = callback_right = 0;
        b.AccelKey = c.accel;
        // Keys after a modifier carry its state, as SDL reports it.
        u16 mod = KMOD_NONE;
        for (SDL_Keycode k : c.keys) {
            push_key(true, k, mod);
            if (k == SDLK_LALT)
                mod |= KMOD_LALT;
            if (k == SDLK_LCTRL)
                mod |= KMOD_LCTRL;
            if (k == SDLK_LSHIFT)
                mod |= KMOD_LSHIFT;
        }
        pump();
        draw_frame();
        EXPECT_EQ(callback_left, c.left);
        EXPECT_EQ(callback_right, c.right);
        for (SDL_Keycode k : c.keys)
            push_key(false, k, KMOD_NONE);
        pump();
        // The key table is cleared so that no key of this case is still down for the next one.
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    }
}

TEST_F(WidgetEvents, SamplesOfPressesWithAndWithoutAction)
{
    u8 radio = 0;
    struct Case {
        const char *name;
        bool callback;
        u8 cb_result;
        bool is_radio;
        u16 want;
    } cases[] = {
        {"radio without action", false, 0, true, SMP_FE_BUTTON_ACCEPTED},
        {"plain without action", false, 0, false, SMP_FE_BUTTON_REFUSED},
        {"action taken", true, 1, false, SMP_FE_BUTTON_ACCEPTED},
        {"action refused", true, 0, false, SMP_FE_BUTTON_REFUSED},
    };
    push_motion(110, 105);
    pump();
    // This frame takes the hover sound that comes when the pointer arrives, so that in the cases
    // below each click accounts for exactly one request.
    draw_frame();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        b.CallBackFn = c.callback ? counting_callback : nullptr;
        callback_result = c.cb_result;
        // A radio button counts as having an effect without any action, because the press stores
        // its value: radio goes from 0 to 3 and the accepted sample is asked for.
        b.RadioValuePtr = c.is_radio ? &radio : nullptr;
        b.RadioValue = 3;
        radio = 0;
        sample_requests.clear();
        push_button(true, SDL_BUTTON_LEFT, 110, 105);
        push_button(false, SDL_BUTTON_LEFT, 110, 105);
        pump();
        draw_frame();
        ASSERT_EQ(sample_requests.size(), 1u);
        EXPECT_EQ(sample_requests[0].Sample, c.want);
        if (c.is_radio) {
            EXPECT_EQ(radio, 3);
        }
    }
}

TEST_F(WidgetEvents, AlertOkPressedAsTheAlertIsRaisedIsDropped)
{
    // The copy takes the counting action along, so callback_left shows whether the alert's button
    // fired.
    alert_OK_button = b;
    alert_OK_button.Flags |= GBxFlg_SkipAnim;
    push_motion(110, 105);
    push_button(true, SDL_BUTTON_LEFT, 110, 105);
    push_button(false, SDL_BUTTON_LEFT, 110, 105);
    pump();
    // The click was pumped before the alert went up, so it was meant for whatever lay there
    // earlier. The button must drop it in its first frame and must not keep it pending for a later
    // one either.
    show_alert = 1;
    sample_requests.clear();
    frame([&] { alert_OK_button.DrawFn(&alert_OK_button); });
    EXPECT_EQ(callback_left, 0);
    EXPECT_EQ(count_requests(SMP_FE_BUTTON_ACCEPTED) + count_requests(SMP_FE_BUTTON_REFUSED), 0);
    EXPECT_FALSE(alert_OK_button.Flags & GBxFlg_LeftPressPending);
    // Once the alert is shown, the button works.
    show_alert = 0;
    push_button(true, SDL_BUTTON_LEFT, 110, 105);
    push_button(false, SDL_BUTTON_LEFT, 110, 105);
    pump();
    frame([&] { alert_OK_button.DrawFn(&alert_OK_button); });
    EXPECT_EQ(callback_left, 1);
}

class WidgetScroll : public Widgets {
protected:
    ScreenTextBox t{};
    // A member, because t.Text points into it for the whole test. 30 lines are more than the
    // window shows, so the box keeps its scroll bar.
    std::string text = many_lines(30);
    void SetUp() override
    {
        Widgets::SetUp();
        // 30 lines in a window of 72 pixels; a track of 49, a line of one
        // pixel.
        init_screen_text_box(&t, 20, 20, 100, 80, 6, med_font_set(), 50);
        t.Text = text.c_str();
        t.Flags = 0x101 | GBxFlg_SkipAnim;
        push_motion(0, 0);
        push_button(false, SDL_BUTTON_LEFT, 0, 0);
        pump();
        lqDisplay.LeftPressed = 0;
        lqDisplay.WheelUpCount = lqDisplay.WheelDownCount = 0;
        // This first frame counts the lines and lays out the scroll bar, so the tests start with a
        // valid thumb and track.
        draw();
    }
    void draw()
    {
        frame([&] { t.DrawFn(&t); });
    }
    // Thumb and arrows as laid out this frame.
    ScreenBox piece(int n)
    {
        ScreenBox pieces[TBSCR_PIECES];
        init_scroll_bar_for_text_box(pieces, &t);
        return pieces[n];
    }
};

// A quick click on an arrow, pressed and let go before one frame, scrolls
// one line as a frame's hold does, once, with the scroll sound; it counts
// anywhere on the arrow's picture, which here is larger than the arrow's
// least cell.
TEST_F(WidgetScroll, AQuickClickOnAnArrowScrollsOneLine)
{
    struct Case {
        int arrow;
        int dx, dy; // the point clicked in the picture
        int lines;
    };
    // The cases build on each other: the top line goes 1, 2, 1, 2, 1, so an up click has a line to
    // go back to. The far corner at 9, 11 lies outside the 8 x 9 cell but still on the 10 x 12
    // picture.
    const Case cases[] = {
        {TBSCR_ARROW_DOWN, ARROW_PIC_W / 2, ARROW_PIC_H / 2, 1},
        {TBSCR_ARROW_DOWN, ARROW_PIC_W - 1, ARROW_PIC_H - 1, 1},
        {TBSCR_ARROW_UP, ARROW_PIC_W / 2, ARROW_PIC_H / 2, -1},
        {TBSCR_ARROW_DOWN, 1, 1, 1},
        {TBSCR_ARROW_UP, ARROW_PIC_W - 1, ARROW_PIC_H - 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " at " << c.dx << "," << c.dy);
        const s32 before = t.TextTopLine;
        const ScreenBox a = piece(c.arrow);
        push_motion(a.X + c.dx, a.Y + c.dy);
        push_button(true, SDL_BUTTON_LEFT, a.X + c.dx, a.Y + c.dy);
        push_button(false, SDL_BUTTON_LEFT, a.X + c.dx, a.Y + c.dy);
        pump();
        sample_requests.clear();
        draw();
        EXPECT_EQ(t.TextTopLine, before + c.lines);
        EXPECT_EQ(count_requests(SMP_FE_SCROLL), 1);
        // A second frame with the pointer still on the arrow must not scroll again, which shows
        // that the click was used up.
        draw();
        EXPECT_EQ(t.TextTopLine, before + c.lines) << "once";
        push_motion(0, 0);
        pump();
        draw();
    }
}

TEST_F(WidgetScroll, WheelArrowsPagingAndThumbDrag)
{
    ASSERT_TRUE(t.Flags & GBxFlg_TextBoxScrollBar);
    ASSERT_EQ(t.ScrollWindowHeight, 49);
    // A page is one line less than the window shows, so one line stays in view. If ah() were 8, a
    // line would take 12 pixels: 6 visible lines, a thumb of 49 * 6 / 30 = 9 pixels and a page of
    // 5.
    const s32 visible = 72 / (ah() + 4);
    const s32 size = 49 * visible / 30, page = visible - 1;
    ASSERT_GT(page, 1);
    ASSERT_EQ(t.ScrollBarSize, size);
    // Steps move whole lines, the thumb to the first pixel showing the line.
    auto at_line = [&](s32 line) {
        EXPECT_EQ(t.TextTopLine, line);
        EXPECT_EQ(t.ScrollBarPos, (line * 49 + 29) / 30);
    };
    // Thumb drawn solid at the top of the track.
    EXPECT_EQ(px(20 + 100 - 12, 20 + 5), 174);
    // Wheel over the box: one line per notch.
    push_motion(50, 50);
    push_wheel(-1);
    push_wheel(-1);
    pump();
    ASSERT_EQ(lqDisplay.WheelDownCount, 2);
    draw();
    at_line(2);
    // The notches are used up by the box under the pointer, so they do not scroll again in the
    // next frame.
    EXPECT_EQ(lqDisplay.WheelDownCount, 0);
    // Keys: Down held moves every frame, Page Up pages.
    lqKeyOn[KC_DOWN] = 1;
    draw();
    draw();
    at_line(4);
    lqKeyOn[KC_DOWN] = 0;
    // Holding the button on the down arrow: one line per frame.
    const ScreenBox down = piece(TBSCR_ARROW_DOWN);
    push_motion(down.X + 3, down.Y + 3);
    push_button(true, SDL_BUTTON_LEFT, down.X + 3, down.Y + 3);
    pump();
    sample_requests.clear();
    draw();
    at_line(5);
    EXPECT_TRUE(t.Flags & GBxFlg_TextBoxArrowHeld);
    EXPECT_EQ(count_requests(SMP_FE_SCROLL), 1);
    // The arrow's own picture is drawn in colour 210, so 214 can only come from the highlighted
    // entry.
    EXPECT_EQ(px(down.X, down.Y), 200 + 14); // hovered arrow sprite
    draw();
    at_line(6);
    push_button(false, SDL_BUTTON_LEFT, down.X + 3, down.Y + 3);
    pump();
    draw();
    EXPECT_FALSE(t.Flags & GBxFlg_TextBoxArrowHeld);
    at_line(6);
    // A click on the track below the thumb pages down.
    const ScreenBox below = piece(TBSCR_TRACK_BELOW);
    // Ten pixels below the thumb's end, clearly on the track, and let go before the frame so that
    // one page is scrolled and not one per frame.
    push_motion(below.X + 2, below.Y + 10);
    push_button(true, SDL_BUTTON_LEFT, below.X + 2, below.Y + 10);
    push_button(false, SDL_BUTTON_LEFT, below.X + 2, below.Y + 10);
    pump();
    draw();
    at_line(6 + page);
    const s32 paged = t.ScrollBarPos;
    // Dragging the thumb follows the pointer, clamped to the track.
    const ScreenBox thumb = piece(TBSCR_THUMB);
    push_motion(thumb.X + 2, thumb.Y + 2);
    push_button(true, SDL_BUTTON_LEFT, thumb.X + 2, thumb.Y + 2);
    pump();
    draw();
    EXPECT_TRUE(t.Flags & GBxFlg_TextBoxThumbDrag);
    push_motion(thumb.X + 2, thumb.Y + 12);
    pump();
    draw();
    // The pointer went 10 pixels down from where it took hold, and so does the thumb. Unlike a
    // step, a drag leaves the thumb where the pointer puts it and derives the line from that by
    // rounding down.
    EXPECT_EQ(t.ScrollBarPos, paged + 10);
    EXPECT_EQ(t.TextTopLine, 30 * (paged + 10) / 49);
    push_motion(thumb.X + 2, thumb.Y + 300);
    pump();
    draw();
    // The thumb's top can go no further than the track less the thumb's own size, however far the
    // pointer is.
    EXPECT_EQ(t.ScrollBarPos, 49 - size);
    EXPECT_EQ(t.TextTopLine, 30 * (49 - size) / 49);
    push_button(false, SDL_BUTTON_LEFT, thumb.X + 2, thumb.Y + 300);
    pump();
    draw();
    EXPECT_FALSE(t.Flags & GBxFlg_TextBoxThumbDrag);
}

TEST_F(WidgetScroll, LongTextsStillMove)
{
    // More lines than the track has pixels: a line step of at least one.
    const std::string long_text = many_lines(200);
    t.Text = long_text.c_str();
    // The count of the fixture's 30 lines is cleared so that the next frame counts the new text.
    t.Lines = 0;
    t.Flags = 0x101 | GBxFlg_SkipAnim;
    draw();
    ASSERT_TRUE(t.Flags & GBxFlg_TextBoxScrollBar);
    push_motion(50, 50);
    push_wheel(-1);
    pump();
    draw();
    EXPECT_EQ(t.ScrollBarPos, 1);
    EXPECT_GT(t.TextTopLine, 0);
}

} // namespace

::testing::Environment *const widgets_env = add_temp_dir_log_env("widgets");
