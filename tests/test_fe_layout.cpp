// The front end's captions at 640 x 480 with the sample installation's
// fonts: every button holds each caption it can show, the buttons of a
// page stand apart, and the texts the pages queue stay inside their boxes.
// Where texts and pictures stand close (the brief icons, the lobby's
// scales, the outro's closing words), what they draw is measured pixel by
// pixel: no two of them touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "dos.h"
#include "fe_sample_setup.h"
#include "feapp.h"
#include "feblokey.h"
#include "febrief.h"
#include "fecontrols.h"
#include "fecryo.h"
#include "fedebrief.h"
#include "felogin.h"
#include "feequip.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "feoptions.h"
#include "fepause.h"
#include "feresearch.h"
#include "festorage.h"
#include "feworld.h"
#include "fx_outro.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "mydraw.h"
#include "options.h"
#include "outro.h"
#include "outro_text.h"
#include "research.h"
#include "weapon.h"

namespace {

::testing::Environment *const layout_env = add_temp_dir_log_env("fe_layout");

constexpr int W = 640, H = 480;

s32 width_in(const TqSpriteSet *font, const char *text)
{
    lqFontPtr = font;
    return my_string_width(text);
}

s32 height_in(const TqSpriteSet *font)
{
    lqFontPtr = font;
    return my_char_height('A');
}

struct PageButton {
    ScreenButton *Button;
    std::vector<s32> Captions; // every caption the button can show; none: the one it has
    const ScreenBoxBase *Within = nullptr; // the box the button stands in, if any
};

struct Page {
    const char *Name;
    std::vector<PageButton> Buttons; // none overlaps another
};

bool overlap(const ScreenBoxBase &a, const ScreenBoxBase &b)
{
    return a.X < b.X + (s32)b.Width && b.X < a.X + (s32)a.Width && a.Y < b.Y + (s32)b.Height
        && b.Y < a.Y + (s32)a.Height;
}

bool inside(const ScreenBoxBase &in, const ScreenBoxBase &box)
{
    return in.X >= box.X && in.Y >= box.Y && in.X + in.Width <= box.X + box.Width
        && in.Y + in.Height <= box.Y + box.Height;
}

// What one text, sprite or widget draws: the screen pixels it sets.
struct Ink {
    std::string Name;
    std::vector<s32> Pixels; // y * W + x
};

// Whether a pixel of one lies on or next to (across, down or aslant) a
// pixel of the other: drawings that touch read as one.
bool inks_touch(const Ink &a, const Ink &b)
{
    std::vector<u8> near(W * H, 0);
    for (s32 p : b.Pixels) {
        const s32 x = p % W, y = p / W;
        for (s32 dy = -1; dy <= 1; dy++)
            for (s32 dx = -1; dx <= 1; dx++)
                if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H)
                    near[(size_t)((y + dy) * W + x + dx)] = 1;
    }
    return std::any_of(a.Pixels.begin(), a.Pixels.end(), [&](s32 p) { return near[(size_t)p] != 0; });
}

// Every two of the drawings keep at least one pixel of space between them.
void expect_inks_apart(const std::vector<Ink> &inks, const char *page)
{
    for (size_t i = 0; i < inks.size(); i++) {
        EXPECT_FALSE(inks[i].Pixels.empty()) << page << ": " << inks[i].Name << " draws nothing";
        for (size_t j = i + 1; j < inks.size(); j++)
            EXPECT_FALSE(inks_touch(inks[i], inks[j])) << page << ": " << inks[i].Name << " runs into " << inks[j].Name;
    }
}

class FeLayout : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        init_screen_boxes();
    }
    static void TearDownTestSuite() { fe_sample_teardown(); }

    // The texts queued from item `from` on: each line of a text fits its
    // window across, and its first line fits down.
    static void expect_queued_texts_fit(u16 from, const char *page)
    {
        int texts = 0;
        for (u16 i = from; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || it.U.Text.Text == nullptr || it.U.Text.Text[0] == '\0')
                continue;
            texts++;
            const PurpleText &t = it.U.Text;
            const s32 w = width_in(t.Font, t.Text), h = height_in(t.Font);
            EXPECT_LE(t.X + w, (s32)t.Width) << page << ": \"" << t.Text << "\" " << w << " pixels from x " << t.X;
            EXPECT_LE(t.Y + h, (s32)t.Height) << page << ": \"" << t.Text << "\" " << h << " high at y " << t.Y;
            EXPECT_LE(t.WindowY + t.Y + h, global_apps_bar_box.Y) << page << ": \"" << t.Text << "\" reaches the bar";
        }
        EXPECT_GT(texts, 0) << page;
    }

    // The pixels item i of the draw list sets when the game draws it alone
    // (on a screen of zeros and on one of 255s, so that no colour hides),
    // plainly where it is translucent, without its hotspot.
    static Ink item_ink(u16 i, const std::string &name)
    {
        const PurpleDrawItem first = purple_draw_list[0];
        const u16 count = purple_draw_index;
        PurpleDrawItem it = purple_draw_list[i];
        it.Flags &= (u16) ~(DRAW_TRANS1 | DRAW_TRANS2 | PDF_HOTSPOT);
        std::vector<u8> set(W * H, 0);
        for (u8 ground : {0, 255}) {
            std::fill(wscreen, wscreen + W * H, ground);
            LqScreenSetGraphicsWindow(0, 0, W, H);
            purple_draw_list[0] = it;
            purple_draw_index = 1;
            draw_purple_drawitems();
            for (s32 p = 0; p < W * H; p++)
                set[(size_t)p] |= wscreen[p] != ground;
        }
        purple_draw_list[0] = first;
        purple_draw_index = count;
        lqDisplay.DrawFlags = 0;
        Ink ink{name, {}};
        for (s32 p = 0; p < W * H; p++)
            if (set[(size_t)p])
                ink.Pixels.push_back(p);
        return ink;
    }

    // The pixels of a sprite drawn at (x, y).
    static Ink sprite_ink(const TqSprite *spr, s32 x, s32 y, const std::string &name)
    {
        Ink ink{name, {}};
        if (spr == nullptr)
            return ink;
        std::vector<u8> set(W * H, 0);
        for (u8 ground : {0, 255}) {
            std::fill(wscreen, wscreen + W * H, ground);
            LqScreenSetGraphicsWindow(0, 0, W, H);
            lqDisplay.DrawFlags = 0;
            LqSpriteDraw(x, y, spr);
            for (s32 p = 0; p < W * H; p++)
                set[(size_t)p] |= wscreen[p] != ground;
        }
        for (s32 p = 0; p < W * H; p++)
            if (set[(size_t)p])
                ink.Pixels.push_back(p);
        return ink;
    }

    static Ink rect_ink(const ScreenBoxBase &r, const std::string &name)
    {
        Ink ink{name, {}};
        for (s32 y = r.Y; y < r.Y + r.Height; y++)
            for (s32 x = r.X; x < r.X + r.Width; x++)
                ink.Pixels.push_back(y * W + x);
        return ink;
    }

    // A new frame: an empty draw list and text scratch.
    static u16 new_frame()
    {
        purple_draw_index = 0;
        text_scratch_reset();
        return 0;
    }

    struct DrawnText {
        s32 X0, Y0, X1, Y1; // on the screen, ends excluded
        std::string Text;
    };

    // The texts queued from item `from` on, each a caption of one line:
    // inside its window across and down, and apart from the other texts.
    static std::vector<DrawnText> expect_drawn_captions_fit(u16 from, const char *page)
    {
        std::vector<DrawnText> drawn;
        for (u16 i = from; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || it.U.Text.Text == nullptr || it.U.Text.Text[0] == '\0')
                continue;
            const PurpleText &t = it.U.Text;
            const s32 w = width_in(t.Font, t.Text), h = height_in(t.Font);
            EXPECT_GE(t.X, 0) << page << ": \"" << t.Text << "\"";
            EXPECT_LE(t.X + w, (s32)t.Width) << page << ": \"" << t.Text << "\" " << w << " pixels from x " << t.X
                                            << " in a window of " << t.Width;
            EXPECT_LE(t.Y + h, (s32)t.Height) << page << ": \"" << t.Text << "\" " << h << " high at y " << t.Y;
            // Centred and right-aligned texts take the free room of the line.
            s32 x0 = t.WindowX + t.X;
            if (it.Flags & TXTDF_ALIGN_RIGHT)
                x0 += t.Width - t.X - w;
            else if (it.Flags & TXTDF_ALIGN_CENTRE)
                x0 += (t.Width - t.X - w) / 2;
            const DrawnText d{x0, t.WindowY + t.Y, x0 + w, t.WindowY + t.Y + h, t.Text};
            for (const DrawnText &o : drawn)
                EXPECT_FALSE(d.X0 < o.X1 && o.X0 < d.X1 && d.Y0 < o.Y1 && o.Y0 < d.Y1)
                    << page << ": \"" << d.Text << "\" runs into \"" << o.Text << "\"";
            drawn.push_back(d);
        }
        EXPECT_FALSE(drawn.empty()) << page;
        return drawn;
    }
};
std::vector<u8> FeLayout::scratch, FeLayout::small_font_area;
u8 FeLayout::wscreen[W * H];

TEST_F(FeLayout, ButtonsHoldEveryCaptionAndStandApartOnTheirPage)
{
    switch_shared_equip_screen_buttons_to_cybmod();
    std::vector<PageButton> sysmnu, audio, gfx;
    for (ScreenButton &b : sysmnu_buttons)
        sysmnu.push_back({&b, {}});
    for (ScreenButton &b : options_audio_buttons)
        audio.push_back({&b, {}, &audio_tracks_box});
    for (ScreenButton &b : options_gfx_labels)
        gfx.push_back({&b, {}, &options_gfx_box});
    for (s32 k = 0; k < GFX_BUTTONS; k++) {
        // The panel style's and the trenchcoat's buttons keep the width of
        // their first caption whichever they show.
        std::vector<s32> caps;
        if (k == 14)
            caps = {580, 581, 582};
        else if (k == 15)
            caps = {583, 584, 585, 586};
        gfx.push_back({&options_gfx_buttons[k], caps, &options_gfx_box});
    }
    const Page pages[] = {
        {"cryo", {{&equip_offer_buy_button, {436, 407}}, {&cryo_offer_cancel_button, {437}}}},
        {"research", {{&research_submit_button, {417, 418}}, {&unkn12_WEAPONS_MODS_button, {450, 451}}}},
        {"controls", {{&controls_defaults_button, {484}}, {&controls_save_button, {439}},
                         {&controls_calibrate_button, {485}}}},
        {"network", {{&net_INITIATE_button, {385, 387}}, {&net_groups_LOGON_button, {386, 388, 520}},
                        {&unkn8_EJECT_button, {403}}}},
        {"main menu", {{&main_login_button, {444}}, {&main_load_button, {496}}, {&main_quit_button, {445}}}},
        {"login", {{&login_continue_button, {455}}, {&login_abort_button, {388}}}},
        {"system menu", sysmnu},
        {"storage", {{&storage_LOAD_button, {438}, &storage_slots_box}, {&storage_SAVE_button, {439}, &storage_slots_box},
                        {&storage_NEW_MORTAL_button, {482}, &storage_slots_box}}},
        // The radio rows stand 18 pixels apart.
        {"audio", audio},
        {"graphics", gfx},
        {"equipment", {{&equip_offer_buy_button, {436, 407}, &equip_display_box}, {&equip_all_agents_button, {534}}}},
        {"world map", {{&world_info_ACCEPT_button, {436}, &world_city_info_box},
                          {&world_info_CANCEL_button, {437}, &world_city_info_box}}},
        {"brief", {{&brief_NETSCAN_button, {441}, &brief_netscan_box},
                      {&unkn1_ACCEPT_button, {436}, &brief_mission_text_box},
                      {brief_mission_text_box.Buttons[1], {437}, &brief_mission_text_box}}},
        {"alert", {{&alert_OK_button, {458}, &alert_box}}},
    };
    for (const Page &page : pages) {
        ASSERT_FALSE(page.Buttons.empty()) << page.Name;
        for (size_t i = 0; i < page.Buttons.size(); i++) {
            ASSERT_NE(page.Buttons[i].Button, nullptr) << page.Name << " button " << i;
            const ScreenButton &b = *page.Buttons[i].Button;
            ASSERT_NE(b.Font, nullptr) << page.Name << " button " << i;
            EXPECT_TRUE(b.X >= 0 && b.Y >= 0 && b.X + b.Width <= W && b.Y + b.Height <= global_apps_bar_box.Y)
                << page.Name << " button " << i << " at " << b.X << "," << b.Y;
            EXPECT_LE(height_in(b.Font), (s32)b.Height) << page.Name << " button " << i;
            std::vector<std::string> captions;
            for (s32 id : page.Buttons[i].Captions)
                captions.push_back(gui_string(id));
            if (captions.empty())
                captions.push_back(b.Text != nullptr ? b.Text : "");
            for (const std::string &c : captions) {
                EXPECT_FALSE(c.empty()) << page.Name << " button " << i;
                const s32 w = width_in(b.Font, c.c_str());
                EXPECT_LE(w + 2, (s32)b.Width) << page.Name << ": \"" << c << "\" is " << w
                                               << " pixels in a button of " << b.Width;
            }
            if (page.Buttons[i].Within != nullptr) {
                EXPECT_TRUE(inside(b, *page.Buttons[i].Within))
                    << page.Name << ": \"" << b.Text << "\" at " << b.X << "," << b.Y << " leaves its box";
            }
            for (size_t j = i + 1; j < page.Buttons.size(); j++)
                EXPECT_FALSE(overlap(b, *page.Buttons[j].Button))
                    << page.Name << ": \"" << b.Text << "\" runs into \"" << page.Buttons[j].Button->Text << "\" "
                    << b.X << "," << b.Y << " " << b.Width << "x" << b.Height << " vs " << page.Buttons[j].Button->X
                    << "," << page.Buttons[j].Button->Y << " " << page.Buttons[j].Button->Width << "x"
                    << page.Buttons[j].Button->Height;
        }
    }
    EXPECT_TRUE(inside(controls_calibrate_button, controls_joystick_box));
    EXPECT_TRUE(inside(net_INITIATE_button, net_groups_box));
    EXPECT_TRUE(inside(net_groups_LOGON_button, net_groups_box));
}

// Title boxes print one caption centred across their width.
TEST_F(FeLayout, TitleBoxesHoldEveryCaption)
{
    struct TitleBox {
        const char *Name;
        const ScreenTextBox *Box;
        std::vector<s32> Captions;
    };
    const TitleBox boxes[] = {
        {"page heading", &heading_box, {367, 368, 369, 370, 371, 372, 373, 374}},
        {"system title", &unkn13_SYSTEM_button, {366}},
        {"system sub-screen header", &system_screen_shared_header_box, {378, 379, 380, 381, 382, 383}},
        {"starting up", &loading_INITIATING_box, {376}},
    };
    for (const TitleBox &t : boxes) {
        ASSERT_NE(t.Box->Font, nullptr) << t.Name;
        EXPECT_LE(height_in(t.Box->Font), (s32)t.Box->Height) << t.Name;
        EXPECT_TRUE(t.Box->X >= 0 && t.Box->X + t.Box->Width <= W) << t.Name;
        for (s32 id : t.Captions) {
            const s32 w = width_in(t.Box->Font, gui_string(id));
            EXPECT_LE(w + 2, (s32)t.Box->Width)
                << t.Name << ": \"" << gui_string(id) << "\" is " << w << " pixels in a box of " << t.Box->Width;
        }
    }
    // The equipment list's head is as wide as the weapon slots below it.
    EXPECT_LE(width_in(med_font_set(), gui_string(GSTR_EQ_LIST_HEAD)) + 2, (s32)weapon_slots.Width);
    // One text heads the slots of the weapons an agent carries and the
    // storage page's slots of saved games: a word that fits both, not one
    // that calls the agent's own weapons stored away.
    EXPECT_STREQ(gui_string(GSTR_EQ_LIST_HEAD), "SLOTS");
    // The sub-screen header stands right of the system menu's column.
    EXPECT_LE(unkn13_SYSTEM_button.X + unkn13_SYSTEM_button.Width, system_screen_shared_header_box.X);
}

TEST_F(FeLayout, LobbyFactionAndTeamTextsStayInTheirBoxes)
{
    for (ScreenBox *box : {&net_faction_box, &net_team_box}) {
        const u16 from = purple_draw_index;
        box->Flags &= (u16)~0x8000;
        if (box == &net_faction_box)
            show_net_faction_box(box);
        else
            show_net_team_box(box);
        expect_queued_texts_fit(from, box == &net_faction_box ? "factions" : "teams");
    }
}

TEST_F(FeLayout, BodyViewNamesEndAboveTheApplicationBar)
{
    for (u8 part = 0; part < BLOKEY_PARTS; part++)
        flic_mods[part] = 3;
    const u16 from = purple_draw_index;
    draw_blokey_body_mods_names(&cryo_blokey_box);
    expect_queued_texts_fit(from, "body view");
}

TEST_F(FeLayout, BriefIconTextsKeepToTheirLines)
{
    // "REF:" at (8, 3) and the date lines at y 23 and 30 in the second
    // small font, the reference number at y 10 in the second menu font,
    // inside the 45-pixel card.
    const TqSprite *card = sprite_set_entry(fe_icons_sprites_set(), 102);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(8 + width_in(small2_font_set(), "REF:"), (s32)card->Width);
    EXPECT_LE(width_in(small2_font_set(), "28/12"), 35);
    EXPECT_LE(width_in(med2_font_set(), "9999"), 35);
    EXPECT_LE(10 + height_in(med2_font_set()), 23);
    EXPECT_LE(23 + height_in(small2_font_set()), 30);
    EXPECT_LE(30 + height_in(small2_font_set()), 37);
}

// The application bar set to show one brief (number 99 of 28 December) in
// its first icon; what it replaced, restored by restore_apps_bar.
struct OneBriefBar {
    u16 SavedNext;
    EmailItem SavedBrief;
};

OneBriefBar set_apps_bar_one_brief()
{
    const OneBriefBar bar{next_brief, brief_store[0]};
    brief_store[0] = EmailItem{255, 28, 12, 99, 1};
    app_icons_first_brief = 0;
    next_brief = 1;
    return bar;
}

void restore_apps_bar(const OneBriefBar &bar)
{
    next_brief = bar.SavedNext;
    brief_store[0] = bar.SavedBrief;
}

// The brief icon's lines, "REF:", the number, the day and month, the year
// and the mail caption, stand one under the other: no two touch.
TEST_F(FeLayout, BriefIconLinesStandApart)
{
    const OneBriefBar bar = set_apps_bar_one_brief();
    const u16 from = new_frame();
    show_purple_apps_selection_bar();
    std::vector<Ink> lines;
    for (u16 i = from; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && it.U.Text.Text[0] != '\0')
            lines.push_back(item_ink(i, std::string("\"") + it.U.Text.Text + "\""));
    }
    EXPECT_EQ(lines.size(), 5u);
    expect_inks_apart(lines, "brief icon");
    restore_apps_bar(bar);
}

// The lobby's tech level and starting cash: the captions, the sixteen scale
// sprites, the four arrows and the host's two SET buttons (their
// rectangles) keep apart; each sprite is drawn twice, empty and in its
// level's colour, in the same place.
TEST_F(FeLayout, LobbyScalesKeepClearOfTheirCaptionsArrowsAndButtons)
{
    const LoginControl saved = login_control;
    login_control.TechLevel = 8;
    login_control.StartCash = 100000000;
    const u16 from = new_frame();
    net_benefits_box.Flags &= (u16)~0x8000;
    show_net_benefits_box(&net_benefits_box);
    std::vector<Ink> inks;
    std::map<std::vector<s32>, int> sprites_at; // x, y and the sprite: how often drawn
    int texts = 0;
    for (u16 i = from; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && it.U.Text.Text[0] != '\0') {
            texts++;
            inks.push_back(item_ink(i, std::string("\"") + it.U.Text.Text + "\""));
        } else if (it.Type == PuDT_SPRITE) {
            const std::vector<s32> key = {it.U.Sprite.X, it.U.Sprite.Y, (s32)(intptr_t)it.U.Sprite.Sprite};
            if (sprites_at[key]++ == 0)
                inks.push_back(item_ink(i, "the sprite at " + std::to_string(it.U.Sprite.X - net_benefits_box.X) + ","
                    + std::to_string(it.U.Sprite.Y - net_benefits_box.Y)));
        }
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(sprites_at.size(), 2u * 8u + 4u) << "two scales of eight and four arrows";
    for (const auto &[key, n] : sprites_at)
        EXPECT_TRUE(n == 1 || n == 2) << "sprite at " << key[0] << "," << key[1];
    inks.push_back(rect_ink(net_SET2_button, "the tech level's SET"));
    inks.push_back(rect_ink(net_SET_button, "the starting cash's SET"));
    expect_inks_apart(inks, "lobby scales");
    login_control = saved;
}

namespace {
std::vector<OutroHotChar> typed;
s64 typed_clock_ms = 0;
// The typewriter waits on the clock after each step: the newest record of
// its trail is the character it has just typed.
s64 typed_clock()
{
    const OutroHotChar &h = outro_hot_chars[OUTRO_HOT_CHARS - 1];
    if (h.Char != 0 && (typed.empty() || typed.back().X != h.X || typed.back().Y != h.Y))
        typed.push_back(h);
    return typed_clock_ms += 10;
}
} // namespace

// The outro's closing words with the sample's outro fonts: each line the
// typewriter types stays clear of the next.
TEST_F(FeLayout, OutroLinesStandApart)
{
    std::vector<u8> engine(ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE, 0);
    u8 *const saved_ptr = engine_mem_alloc_ptr;
    const u32 saved_size = engine_mem_alloc_size;
    s64 (*const saved_clock)(void) = dos_clock_ms_source;
    const s32 saved_width = lqDisplay.PhysicalScreenWidth;
    const u8 saved_background = background_type;
    engine_mem_alloc_ptr = engine.data();
    engine_mem_alloc_size = (u32)engine.size();
    load_outro_sprites();
    ASSERT_NE(med2_font_set(), nullptr);
    ASSERT_NE(sprite_set_entry(med2_font_set(), 'A' - 31), nullptr);
    std::string text = fx_outro_text();
    std::vector<u8> buf(text.begin(), text.end());
    buf.push_back(0);
    outro_text_setup(buf.data(), (u32)text.size());
    lqDisplay.PhysicalScreenWidth = 320;
    dos_clock_ms_source = typed_clock;
    background_type = 0; // the sample campaign's words (the others are one line)
    typed.clear();
    screen_animate_draw_outro_text();
    std::map<s32, Ink> lines; // by y
    for (const OutroHotChar &h : typed) {
        const TqSprite *glyph = LqFontCharSprite(h.Font == 1 ? big_font_set() : med2_font_set(), h.Char);
        Ink &line = lines[h.Y];
        line.Name = "the line at y " + std::to_string(h.Y);
        const Ink ink = sprite_ink(glyph, h.X, h.Y, "");
        line.Pixels.insert(line.Pixels.end(), ink.Pixels.begin(), ink.Pixels.end());
    }
    std::vector<Ink> inks;
    for (auto &[y, line] : lines)
        inks.push_back(line);
    EXPECT_EQ(inks.size(), 2u);
    expect_inks_apart(inks, "outro");
    dos_clock_ms_source = saved_clock;
    lqDisplay.PhysicalScreenWidth = saved_width;
    background_type = saved_background;
    engine_mem_alloc_ptr = saved_ptr;
    engine_mem_alloc_size = saved_size;
    // The menus' fonts again in place of the outro's.
    ASSERT_TRUE(load_all_sprites_purple_mode());
}

TEST_F(FeLayout, DebriefRowsFitTheMissionBox)
{
    // Six fixed rows, two of research and two of lost scientists at most:
    // the tenth row ends inside the box.
    lqFontPtr = med_font_set();
    const s32 r = my_char_height('A') + 4;
    EXPECT_LE(2 * r + 6 * r + 2 * r + my_char_height('A'), (s32)debrief_mission_box.Height);
}

TEST_F(FeLayout, StatusBarTextsStayInTheirBoxes)
{
    // The widest time and date, twelve credit digits, and in a lobby the
    // city and tech level boxes too.
    global_date.Hour = 22;
    global_date.Minute = 58;
    global_date.Day = 28;
    global_date.Month = 12;
    global_date.Year = 88;
    const LoginControl saved = login_control;
    login_control.State = LOGIN_STATE_NETWORK;
    login_control.City = 0;
    login_control.TechLevel = 8;
    for (s32 credits : {0, 999999999}) {
        ingame.Credits = credits;
        const u16 from = new_frame();
        show_purple_status_top_bar();
        const std::vector<DrawnText> drawn = expect_drawn_captions_fit(from, "status bar");
        // Time and its suffix, date and its suffix, city, tech level,
        // credits (zeros and digits, or digits alone) and their suffix.
        EXPECT_GE(drawn.size(), 8u);
        for (const DrawnText &d : drawn)
            EXPECT_TRUE(d.X0 >= global_top_bar_box.X && d.X1 <= global_top_bar_box.X + global_top_bar_box.Width
                && d.Y1 <= global_top_bar_box.Y + global_top_bar_box.Height)
                << "\"" << d.Text << "\" leaves the status bar";
    }
    login_control = saved;
}

TEST_F(FeLayout, ApplicationBarTextsStayOnTheirIcons)
{
    const OneBriefBar bar = set_apps_bar_one_brief();
    const u16 from = new_frame();
    show_purple_apps_selection_bar();
    const std::vector<DrawnText> drawn = expect_drawn_captions_fit(from, "application bar");
    // "REF:", the number, the two date lines and the mail caption.
    EXPECT_EQ(drawn.size(), 5u);
    for (const DrawnText &d : drawn)
        EXPECT_TRUE(d.Y0 >= global_apps_bar_box.Y && d.Y1 <= global_apps_bar_box.Y + global_apps_bar_box.Height
            && d.X1 <= global_apps_bar_box.X + global_apps_bar_box.Width)
            << "\"" << d.Text << "\" leaves the application bar";
    restore_apps_bar(bar);
}

// The cost boxes: the caption on the left and the cost right-aligned,
// with room between them.
TEST_F(FeLayout, CostBoxesHoldCaptionAndCost)
{
    struct Case {
        const char *Name;
        const ScreenInfoBox *Box;
        s32 Caption;
        const char *Cost; // the widest cost shown with the caption
    };
    // The netscan's cost box is the netscan box less its button's width
    // and 27 pixels, in the equipment's fonts.
    ScreenInfoBox brief_cost = equip_cost_box;
    brief_cost.Width = (u16)(brief_netscan_box.Width - brief_NETSCAN_button.Width - 27);
    const std::vector<Case> cases = {
        {"equipment", &equip_cost_box, 442, "9999999"}, {"netscan", &brief_cost, 442, "99999"},
        {"netscan", &brief_cost, 495, ""}};
    for (const Case &c : cases) {
        const s32 w1 = width_in(c.Box->Font1, gui_string(c.Caption)), w2 = width_in(c.Box->Font2, c.Cost);
        EXPECT_LE(3 + w1 + 4 + w2, (s32)c.Box->Width - 2)
            << c.Name << ": \"" << gui_string(c.Caption) << "\" and " << c.Cost << " in a box of " << c.Box->Width;
        EXPECT_LE(height_in(c.Box->Font1) + 3, (s32)c.Box->Height) << c.Name;
    }
}

TEST_F(FeLayout, EquipmentCategoriesAndWeaponNamesFit)
{
    read_weapons_conf_file();
    const TqSprite *row = sprite_set_entry(fepanel_sprites_set(), EQSPR_LIST_ROW);
    ASSERT_NE(row, nullptr);
    // The list's rows: icon, four pixels, the name, in a window 20 pixels
    // narrower than the list; the category caption centred across 192.
    const s32 list_w = equip_list_box.Width - 20;
    int names = 0;
    for (u16 k = 1; k < WEAPON_TYPES_COUNT; k++) {
        const char *name = weapon_full_name(k);
        if (name == nullptr || name[0] == '\0')
            continue;
        names++;
        const TqSprite *icon = sprite_set_entry(fepanel_sprites_set(), weapon_sprite_index(k, true));
        const s32 sw = icon != nullptr ? icon->Width : 0;
        const s32 w = width_in(small_med_font_set(), name);
        EXPECT_LE(sw + 4 + w, list_w) << "weapon " << k << " \"" << name << "\" is " << w << " pixels";
        EXPECT_LE(width_in(med_font_set(), name) + 2, (s32)equip_name_box.Width) << "name box: \"" << name << "\"";
        const char *cat = gui_string(GSTR_EQ_CATEGORY_FIRST + weapon_defs[k].Category);
        EXPECT_LE(width_in(small_med_font_set(), cat), 192) << "weapon " << k << " category \"" << cat << "\"";
        EXPECT_LE(8 + 192, (s32)equip_display_box.Width);
    }
    EXPECT_GE(names, 10);
    for (s32 id : {(s32)GSTR_EQ_UNRESEARCHED, (s32)GSTR_EQ_CATEGORY, (s32)GSTR_EQ_DAMAGE, (s32)GSTR_EQ_RANGE,
             (s32)GSTR_EQ_ENERGY})
        EXPECT_LE(width_in(small_med_font_set(), gui_string(id)), 192) << "\"" << gui_string(id) << "\"";
    EXPECT_LE(width_in(med_font_set(), gui_string(GSTR_EQ_LIST_TITLE)) + 2, (s32)equip_list_box.Width);
}

// The world map's city box: each property's caption and, one line under
// it, the city's value; no caption touches its value or the next caption.
TEST_F(FeLayout, WorldCityCaptionsStandApartFromTheirValues)
{
    const u8 saved_count = num_cities, saved_city = map_hl_city_id, saved_screen = screentype;
    const City saved = cities[0];
    // Lines of capitals and of small letters with their tall strokes.
    const char *texts[CITY_TEXT_LINES] = {"Northport", "2 million", "12%", "Council", "Cold", "Harbour"};
    char *area = memload_city_prop_text;
    ASSERT_NE(area, nullptr);
    u16 at = 0;
    for (s32 i = 0; i < CITY_TEXT_LINES; i++) {
        if (i == 0)
            cities[0].TextId = at;
        else
            cities[0].PropTextId[i - 1] = at;
        std::strcpy(area + at, texts[i]);
        at = (u16)(at + std::strlen(texts[i]) + 1);
    }
    num_cities = 1;
    map_hl_city_id = 0;
    screentype = ST_NONE;  // the page's buttons stay out of it
    world_city_info_box.Flags = GBxFlg_TextCenter;
    world_city_info_box.Timer = GBX_TIMER_SKIPPED;
    const u16 from = new_frame();
    show_world_city_info_box(&world_city_info_box);
    std::vector<Ink> lines;
    for (u16 i = from; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && it.U.Text.Text[0] != '\0')
            lines.push_back(item_ink(i, std::string("\"") + it.U.Text.Text + "\""));
    }
    EXPECT_GE(lines.size(), 10u) << "the captions and values of five or six properties";
    expect_inks_apart(lines, "world city box");
    cities[0] = saved;
    num_cities = saved_count;
    map_hl_city_id = saved_city;
    screentype = saved_screen;
}

// The equipment page's top row: the name box of the selected agent and the
// four agents' panels with their numbers; the panels keep clear of the name
// box.
TEST_F(FeLayout, EquipmentNameBoxStandsApartFromTheAgentPanels)
{
    const s8 saved_agent = selected_agent;
    selected_agent = 0;
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    equip_agents_panel_draw_state = 1;
    equip_agent_name_draw_state = 1;
    const u16 from = new_frame();
    show_agent_selector(&equip_selector_ops);
    const TqSpriteSet *icons = fe_icons_sprites_set();
    const TqSprite *panel = sprite_set_entry(icons, EQSPR_AGENT_PANEL);
    const TqSprite *hover = sprite_set_entry(icons, EQSPR_AGENT_HOVER);
    ASSERT_NE(panel, nullptr);
    Ink name_box{"the name box", {}};
    std::vector<Ink> panels;
    for (u16 i = from; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_HOTSPOT)
            continue;
        if (it.Type == PuDT_SPRITE) {
            const TqSprite *spr = it.U.Sprite.Sprite;
            const std::string what = spr == panel ? "panel" : spr == hover ? "hover frame" : "number";
            panels.push_back(item_ink(i, "the agent " + what + " at " + std::to_string(it.U.Sprite.X)));
            continue;
        }
        const Ink ink = item_ink(i, "");
        name_box.Pixels.insert(name_box.Pixels.end(), ink.Pixels.begin(), ink.Pixels.end());
    }
    EXPECT_GE(panels.size(), 8u) << "four panels and four numbers";
    ASSERT_FALSE(name_box.Pixels.empty());
    for (const Ink &p : panels) {
        EXPECT_FALSE(p.Pixels.empty()) << p.Name;
        EXPECT_FALSE(inks_touch(name_box, p)) << p.Name << " runs into the name box";
    }
    selected_agent = saved_agent;
}

// The shop's weapon list with the sample campaign's first weapons: each
// icon stands clear of its name. The list sets the name two columns past
// the icon's sprite; a picture that reaches its sprite's last column sets
// the name against it, so the pictures keep that column free.
TEST_F(FeLayout, WeaponListIconsStandClearOfTheirNames)
{
    read_weapons_conf_file();
    const Research saved_research = research;
    const u8 saved_weapon = selected_weapon;
    research = Research{};
    research.CurrentWeapon = research.CurrentMod = RESEARCH_NONE;
    for (u8 k : {WEP_UZI, WEP_GRENADE, WEP_PERSUADER, WEP_MEDIKIT})
        research_weapon_complete(k);
    for (u8 selected : {(u8)0, (u8)WEP_PERSUADER}) {
        selected_weapon = selected;
        equip_list_box.TextTopLine = 0;
        const u16 from = new_frame();
        equip_list_box.DrawTextFn(&equip_list_box);
        int rows = 0;
        for (u16 i = from; i + 1 < purple_draw_index; i++) {
            const PurpleDrawItem &icon = purple_draw_list[i], &name = purple_draw_list[i + 1];
            if (icon.Type != PuDT_SPRITE || name.Type != PuDT_TEXT)
                continue;
            rows++;
            const std::string text = name.U.Text.Text;
            const Ink a = item_ink(i, text + "'s icon"), b = item_ink((u16)(i + 1), "\"" + text + "\"");
            ASSERT_FALSE(a.Pixels.empty() || b.Pixels.empty()) << text;
            s32 icon_right = 0, name_left = W;
            for (s32 p : a.Pixels)
                icon_right = std::max(icon_right, p % W);
            for (s32 p : b.Pixels)
                name_left = std::min(name_left, p % W);
            EXPECT_GE(name_left - icon_right - 1, 3) << "\"" << text << "\" stands " << name_left - icon_right - 1
                                                     << " columns from its icon";
        }
        EXPECT_EQ(rows, 4);
    }
    research = saved_research;
    selected_weapon = saved_weapon;
}

TEST_F(FeLayout, LoginNameFieldAndCampaignsFit)
{
    // The field takes a full name of fifteen of the widest letters.
    const s32 label = width_in(med2_font_set(), gui_string(454));
    EXPECT_LE(width_in(med_font_set(), gui_string(454)), label);
    const s32 name = width_in(med2_font_set(), "MMMMMMMMMMMMMMM");
    EXPECT_LE(name + 2, 244) << "a name of 15 letters is " << name << " pixels";
    EXPECT_LE(label + 2 + 244, login_name_box.Width - 8);
    const s32 cw = width_in(small_med_font_set(), gui_string(999));
    EXPECT_LE(cw, login_campaigns_box.Width - 8) << "\"" << gui_string(999) << "\" is " << cw << " pixels";
}

TEST_F(FeLayout, PauseLabelsAndButtonsFitThePanel)
{
    init_pause_screen_boxes();
    const PauseLayout &L = pause_layout;
    std::vector<std::string> labels = {gui_string(419), gui_string(420), gui_string(516), gui_string(633)};
    for (const std::string &l : labels) {
        const s32 w = width_in(small_font_set(), l.c_str());
        EXPECT_LE(w + 4, (s32)L.MainWidth) << "\"" << l << "\" is " << w << " pixels";
    }
    // The detail label ends before its HIGH button.
    const s32 dw = width_in(small_font_set(), gui_string(470));
    EXPECT_LE(L.MainX + (L.MainWidth / 2 - dw) / 2 + L.MainWidth * 4 / 114 + dw, L.DetailHi.X);
    const PauseButton *buttons[] = {&L.DetailHi, &L.DetailLo, &L.Continue, &L.Abort};
    for (size_t i = 0; i < 4; i++) {
        const PauseButton &b = *buttons[i];
        EXPECT_TRUE(b.X >= L.MainX && b.Y >= L.MainY && b.X + b.Width <= L.MainX + L.MainWidth
            && b.Y + b.Height <= L.MainY + L.MainHeight)
            << "\"" << b.Text << "\" leaves the panel";
        EXPECT_LE(width_in(small_font_set(), b.Text) + 2, (s32)b.Width) << b.Text;
        for (size_t j = i + 1; j < 4; j++) {
            const PauseButton &o = *buttons[j];
            EXPECT_FALSE(b.X < o.X + o.Width && o.X < b.X + b.Width && b.Y < o.Y + o.Height && o.Y < b.Y + b.Height)
                << "\"" << b.Text << "\" runs into \"" << o.Text << "\"";
        }
    }
}

} // namespace
