// The front end's captions at 640 x 480 with the sample installation's
// fonts: every button holds each caption it can show, the buttons of a
// page stand apart, and the texts the pages queue stay inside their boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fe_sample_setup.h"
#include "feapp.h"
#include "feblokey.h"
#include "fecontrols.h"
#include "fecryo.h"
#include "fedebrief.h"
#include "feequip.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "feresearch.h"
#include "guiboxes.h"
#include "lqfont.h"
#include "mydraw.h"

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
    std::vector<s32> Captions; // every caption the button can show
};

struct Page {
    const char *Name;
    std::vector<PageButton> Buttons;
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
};
std::vector<u8> FeLayout::scratch, FeLayout::small_font_area;
u8 FeLayout::wscreen[W * H];

TEST_F(FeLayout, ButtonsHoldEveryCaptionAndStandApartOnTheirPage)
{
    switch_shared_equip_screen_buttons_to_cybmod();
    const Page pages[] = {
        {"cryo", {{&equip_offer_buy_button, {436, 407}}, {&cryo_offer_cancel_button, {437}}}},
        {"research", {{&research_submit_button, {417, 418}}, {&unkn12_WEAPONS_MODS_button, {450, 451}}}},
        {"controls", {{&controls_defaults_button, {484}}, {&controls_save_button, {439}},
                         {&controls_calibrate_button, {485}}}},
        {"network", {{&net_INITIATE_button, {385, 387}}, {&net_groups_LOGON_button, {386, 388, 520}},
                        {&unkn8_EJECT_button, {403}}}},
    };
    for (const Page &page : pages) {
        for (size_t i = 0; i < page.Buttons.size(); i++) {
            const ScreenButton &b = *page.Buttons[i].Button;
            EXPECT_TRUE(b.X >= 0 && b.Y >= 0 && b.X + b.Width <= W && b.Y + b.Height <= global_apps_bar_box.Y)
                << page.Name << " button " << i << " at " << b.X << "," << b.Y;
            EXPECT_LE(height_in(b.Font), (s32)b.Height) << page.Name << " button " << i;
            for (s32 id : page.Buttons[i].Captions) {
                const s32 w = width_in(b.Font, gui_string(id));
                EXPECT_LE(w + 2, (s32)b.Width) << page.Name << ": \"" << gui_string(id) << "\" is " << w
                                               << " pixels in a button of " << b.Width;
            }
            for (size_t j = i + 1; j < page.Buttons.size(); j++)
                EXPECT_FALSE(overlap(b, *page.Buttons[j].Button))
                    << page.Name << ": \"" << b.Text << "\" runs into \"" << page.Buttons[j].Button->Text << "\"";
        }
    }
    EXPECT_TRUE(inside(controls_calibrate_button, controls_joystick_box));
    EXPECT_TRUE(inside(net_INITIATE_button, net_groups_box));
    EXPECT_TRUE(inside(net_groups_LOGON_button, net_groups_box));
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

TEST_F(FeLayout, DebriefRowsFitTheMissionBox)
{
    // Six fixed rows, two of research and two of lost scientists at most:
    // the tenth row ends inside the box.
    lqFontPtr = med_font_set();
    const s32 r = my_char_height('A') + 4;
    EXPECT_LE(2 * r + 6 * r + 2 * r + my_char_height('A'), (s32)debrief_mission_box.Height);
}

} // namespace
