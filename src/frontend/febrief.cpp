// The brief page. A brief shows its text beside the city map of its
// mission's city on the scanner and the netscan objectives bought so far;
// NETSCAN buys the next one, ACCEPT goes to the world map to start the
// mission. An e-mail shows only its text, beside a noise box.
#include "febrief.h"

#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "display.h"
#include "embanim.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "hud.h"
#include "keyboard.h"
#include "lqassert.h"
#include "lqfile.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lvobjctv.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "wadfile.h"
#include "scandraw.h"

// Keeps the page's state in the globals below and redraws from them on every call of
// show_mission_screen. brief_load_mission_info fills the text buffer, while brief_choose_city
// loads a city's map, objectives and objective texts. A city's Info field counts the objectives it
// has bought, so it is also the index of the next one for sale. Buying or clicking an objective
// changes selected_netscan_objective, and show_citymap_box reacts to that change by starting the
// objective's video. init_brief_screen_boxes has to run first, since the other steps use the
// places and callbacks it sets.
char mission_briefing_text[BRIEF_TEXT_SIZE];
u8 selected_netscan_objective = NETSCAN_NONE;
u8 brief_state_city_selected;
u8 brief_citymap_content;
u8 mail_num_active_cities;
s32 brief_scanner_rotation_speed;
char brief_netscan_cost_text[16];
ScreenBox brief_graphical_box;
ScreenTextBox brief_netscan_box;
ScreenTextBox brief_mission_text_box;
ScreenButton brief_NETSCAN_button;
static ScreenInfoBox brief_NETSCAN_COST_box;
ScreenButton unkn1_ACCEPT_button;
static ScreenButton unkn1_CANCEL_button;

namespace {

enum BriefStrings : u16 {
    GSTR_NETSCAN = 441,
    GSTR_CHOOSE_CITY = 483,
    GSTR_NOTHING_TO_BUY = 495,
};
enum BriefColours : u8 {
    BRIEF_COLOUR_TEXT = 87,
};
// While this bit is set in the text box's Flags, F does not change the font.
constexpr u16 BRIEF_TEXT_BOX_FINISHED = 0x1000;
constexpr s32 BRIEF_COST_BOX_MIN_WIDTH = 213;
// The text box's font cycle on F.
const TqSpriteSet *(*const brief_font_cycle[])() = {small_font_set, small_med_font_set, med_font_set};

// Where the loaded netscan texts end; objectives pointing past it show no
// text.
u32 netscan_text_extent;
// The selection at the previous call of show_citymap_box. A difference from the present one marks
// a newly picked objective, whose video should start even if the last video was dismissed.
u8 last_shown_objective = NETSCAN_NONE;
TqAnimation *netscan_anim;

u8 chosen_city() { return selected_city_id; }

TqBool city_valid(u8 city) { return city < num_cities && city < CITIES_MAX_COUNT; }

// The sign of open_brief tells the kinds apart: a positive number is a brief, a negative one an
// e-mail, and both count from 1.
TqBool email_open() { return open_brief < 0; }

// Cannot wrap below zero, because brief_bought_objectives never exceeds the count. An invalid city
// has 0 bought and so yields the full count, which is why callers test city_valid first.
u8 objectives_left(u8 city) { return (u8)(netscan_objectives_count - brief_bought_objectives(city)); }

void brief_citymap_readd_scanner_signals()
{
    LQASSERT(selected_netscan_objective != NETSCAN_NONE, "selected_netscan_objective >= 0");
    // An index outside the loaded objectives leaves the present signals alone.
    if (selected_netscan_objective >= netscan_objectives_count)
        return;
    // Signals of the objective shown before must go, or both would be on the map.
    clear_all_scanner_signals();
    add_netscan_signal_to_scanner(&netscan_objectives[selected_netscan_objective], 0);
}

// The box's Lines is a running total that load_netscan_data restarts at 0. An objective without
// usable text adds nothing to it.
void reveal_netscan_objective(u8 nsobv) { brief_netscan_box.Lines += netscan_objective_lines(nsobv); }

// A press on the rows y .. y + height - 1 of the text window, y counted from
// the window's top.
u8 mouse_over_text_window_item(s32 y, s32 height)
{
    return mouse_down_over_box_coords(text_window_x1, text_window_y1 + y, text_window_x2, text_window_y1 + y + height - 1);
}

void flic_netscan_open_anim(u8 number)
{
    // The file is named before the animation is set up again, so that the new start reads this
    // objective's video.
    embanim_set_netscan_file(AniSl_NETSCAN, number);
    netscan_anim = embanim_reinit(AniSl_NETSCAN);
}

void show_citymap_city_selection(ScreenBox *box)
{
    lqFontPtr = small_med_font_set();
    // The height belongs to the current font, so the font is set first.
    const s32 pitch = my_char_height('A') + 4;
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    // Rows 0 and 1 are left for the prompt that show_citymap_box draws in the same window. With
    // letters 8 high the pitch is 12 and the first city stands at y 24.
    s32 row = 2;
    const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
    for (u8 city = 0; city < count; city++) {
        if (!(cities[city].Flags & CitF_MissionOnOffer))
            continue;
        const s32 y = row * pitch;
        lqDisplay.DrawFlags = (u16)((u16)TXTDF_ALIGN_CENTRE | (u16)PDF_HOTSPOT);
        draw_text_purple_list2(0, y, city_full_name(city), 0);
        lqDisplay.DrawFlags = 0;
        if (lqDisplay.LeftPressed && mouse_over_text_window_item(y, pitch)) {
            // Clearing the press keeps the boxes handled later in the frame from acting on the
            // same click.
            lqDisplay.LeftPressed = 0;
            brief_choose_city(city);
            gui_play_sample(SMP_FE_BUTTON_ACCEPTED, 2);
            // The city is loaded now, so the rest of the list is not drawn; the next call shows
            // its map or video.
            return;
        }
        row++;
    }
}

} // namespace

// Runs as the draw callback that show_citymap_box hands to draw_flic_purple_list, and copies
// straight to the screen buffer.
void purple_unkn2_data_to_screen()
{
    const ScreenBox *box = &brief_graphical_box;
    const u8 *src = embanim_type_get_output_buffer(AniSl_NETSCAN);
    if (src == nullptr || netscan_anim == nullptr || lqDisplay.WScreen == nullptr)
        return;
    const s32 aw = netscan_anim->Header.Width, ah = netscan_anim->Header.Height;
    const u32 size = embanim_type_get_output_buffer_size(AniSl_NETSCAN);
    // Two pixels less than the box leave a border of one pixel on either side: a box of 322 by 200
    // shows at most 320 by 198 of the picture.
    const s32 w = aw < box->Width - 2 ? aw : box->Width - 2;
    const s32 h = ah < box->Height - 2 ? ah : box->Height - 2;
    // The rows to be read, at the animation's full width, must lie inside the output buffer. The
    // product is taken in 64 bits so that it does not overflow.
    if (w <= 0 || h <= 0 || (u64)aw * (u64)h > size)
        return;
    for (s32 r = 0; r < h; r++) {
        const s32 y = box->Y + 1 + r;
        if (y < 0 || y >= lqDisplay.GraphicsScreenHeight)
            continue;
        u8 *dst = lqDisplay.WScreen + (size_t)y * lqDisplay.GraphicsScreenWidth + box->X + 1;
        // Source rows lie aw bytes apart even when the box cuts the copied part to w.
        std::memcpy(dst, src + (size_t)r * aw, (size_t)w);
    }
}

s32 load_mail_text(const char *path)
{
    // The text starts with the three characters of the colour code. Together with up to 16380
    // bytes of file and the terminator they fill the buffer exactly: 3 + 16380 + 1 = 16384.
    mission_briefing_text[0] = '\\';
    mission_briefing_text[1] = 'c';
    mission_briefing_text[2] = '3';
    u32 entry_len = 0;
    const s32 got = load_file_alltext(path, mission_briefing_text + 3, BRIEF_TEXT_STORED_MAX, &entry_len);
    if (got < 0) {
        // Ends the string right behind the colour code, so nothing of an earlier text remains
        // after it.
        mission_briefing_text[3] = '\0';
        return 0;
    }
    // entry_len is compared rather than got, because got is limited by the size asked for and
    // could not show that the file is longer.
    if (entry_len > BRIEF_TEXT_STORED_MAX)
        LqWarnLog("KRVN: %s: Insufficient memory for mission_briefing_text - %d instead of %d\n", __func__,
            (int)BRIEF_TEXT_SIZE, (int)(entry_len + 3));
    const s32 kept = got > BRIEF_TEXT_STORED_MAX ? BRIEF_TEXT_STORED_MAX : got;
    // The terminator has to be in place before my_preprocess_text works on the buffer as a string.
    mission_briefing_text[3 + kept] = '\0';
    my_preprocess_text(mission_briefing_text, BRIEF_TEXT_SIZE);
    return 1;
}

// Builds a file name from open_brief and loads that text. An index out of range leaves the path
// empty, which clears the text without an error; only a named file that fails to load is logged.
void brief_load_mission_info()
{
    set_heading_box_text(gui_string(GSTR_BRIEF_HEADING));
    brief_netscan_box.Lines = 0;
    char path[64];
    path[0] = '\0';
    if (open_brief < 0) {
        // E-mail numbers count from 1: with open_brief at -2 the entry is email_store[1], and a
        // Mission of 5 there gives "textdata/mail005.txt".
        const s32 n = -open_brief;
        if (n >= 1 && n <= EMAILS_MAX_COUNT && n <= (s32)next_email)
            std::snprintf(path, sizeof(path), "%s/mail%03d.txt", "textdata", (int)email_store[n - 1].Mission);
    } else if (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT && open_brief <= (s16)next_brief) {
        // A brief stores an index into mission_list; the file is named after that mission's
        // SourceID, not after the index.
        const u8 missi = brief_store[open_brief - 1].Mission;
        if (missi < MISSIONS_MAX_COUNT)
            std::snprintf(path, sizeof(path), "%s/miss%03d.txt", "textdata", (int)mission_list[missi].SourceID);
    }
    if (path[0] == '\0' || !load_mail_text(path)) {
        if (path[0] != '\0')
            LqErrorLog("KRVN: %s: Could not read mail text '%s'\n", __func__, path);
        mission_briefing_text[0] = '\0';
    }
    // The count belonged to the text that was just replaced.
    brief_mission_text_box.Lines = 0;
}

s32 load_netscan_map(u8 mapno)
{
    char path[64];
    std::snprintf(path, sizeof(path), "%s/map%03d.scn", "maps", (int)mapno);
    std::memset(SCANNER_data, 0, sizeof(SCANNER_data));
    const s32 got = LqFileLoadAtMax(path, SCANNER_data, NETSCAN_MAP_SIZE);
    if (got < 0) {
        // A failed read may have filled part of the buffer, so it is emptied again and the map
        // comes out blank.
        std::memset(SCANNER_data, 0, sizeof(SCANNER_data));
        return 0;
    }
    if (got < NETSCAN_MAP_SIZE) {
        LqWarnLog("KRVN: %s: File '%s' holds %d of the map's %d bytes; the rest is empty.\n", __func__, path,
            (int)got, (int)NETSCAN_MAP_SIZE);
        // The part that was read stays in SCANNER_data and can still be shown, although the result
        // is 0.
        return 0;
    }
    return 1;
}

u8 brief_bought_objectives(u8 city)
{
    if (!city_valid(city))
        return 0;
    const u8 bought = cities[city].Info;
    // Info may be larger than the number of objectives loaded. Capping it, for example 5 to 3 when
    // three exist, keeps the indexes below the result usable.
    return bought < netscan_objectives_count ? bought : netscan_objectives_count;
}

const char *netscan_objective_text(u8 nsobv)
{
    if (nsobv >= netscan_objectives_count || memload_netscan_text == nullptr)
        return nullptr;
    const NetscanObjective *p_nsobv = &netscan_objectives[nsobv];
    // The extent is 0 when no texts were loaded, so this test then turns down every offset.
    if (p_nsobv->TextOffset >= netscan_text_extent)
        return nullptr;
    const char *text = memload_netscan_text + p_nsobv->TextOffset;
    // An objective that claims more lines than the text has from its offset on is treated as
    // having no text, as its row count would be wrong.
    if (p_nsobv->TextLines > my_count_lines(text))
        return nullptr;
    return text;
}

u8 netscan_objective_lines(u8 nsobv)
{
    return netscan_objective_text(nsobv) != nullptr ? netscan_objectives[nsobv].TextLines : 0;
}

// Needs the city's objectives in netscan_objectives already, since it reads their costs and line
// counts. It loads their texts, grants the free ones at the front to a city with nothing bought,
// and then renews the reward and the price shown.
void load_netscan_data(u8 city, u8 level)
{
    brief_netscan_box.Lines = 0;
    netscan_text_extent = 0;
    if (memload_netscan_text != nullptr && city_valid(city)) {
        // The buffer is cleared so that the scan for the end below finds only zeros behind the new
        // texts.
        std::memset(memload_netscan_text, 0, MEMLOAD_TEXT_BUF_SIZE);
        if (load_netscan_text_data(cities[city].MapNo, level) > 0) {
            u32 end = MEMLOAD_TEXT_BUF_SIZE;
            // Steps back over the trailing zeros: if the last text byte is at index 299, the
            // extent becomes 300.
            while (end > 0 && memload_netscan_text[end - 1] == '\0')
                end--;
            netscan_text_extent = end;
        }
    }
    if (!city_valid(city))
        return;
    // Counts the free objectives before the first that costs something. Costs of 0, 0, 5, 0 give
    // 2, so objective 2 is the next to buy; the free one behind it is not part of the lead.
    u8 free_lead = 0;
    TqBool leading = true;
    for (u8 i = 0; i < netscan_objectives_count; i++) {
        if (netscan_objectives[i].Cost != 0) {
            leading = false;
            continue;
        }
        reveal_netscan_objective(i);
        if (leading)
            free_lead++;
    }
    // A count above 0 is kept, so choosing the city again does not take back what was bought.
    if (cities[city].Info == 0)
        cities[city].Info = free_lead;
    recount_city_credit_reward(city);
    // Comes after Info is settled, because the price shown is that of the objective Info points
    // at.
    update_netscan_cost_button(city);
}

void update_netscan_cost_button(u8 city)
{
    ScreenInfoBox *box = &brief_NETSCAN_COST_box;
    if (city_valid(city) && objectives_left(city) > 0) {
        const u8 next = brief_bought_objectives(city);
        // Costs are stored in hundreds: a Cost of 5 is shown, and charged by
        // brief_do_netscan_enhance, as 500.
        std::snprintf(brief_netscan_cost_text, sizeof(brief_netscan_cost_text), "%d",
            (int)netscan_objectives[next].Cost * 100);
        box->Text1 = gui_string(GSTR_COST);
    } else {
        brief_netscan_cost_text[0] = '\0';
        box->Text1 = gui_string(GSTR_NOTHING_TO_BUY);
    }
    // The width is measured in the current font, so the box's own font has to be set first.
    lqFontPtr = box->Font1;
    s32 w = my_string_width(box->Text1) + 4;
    if (w < BRIEF_COST_BOX_MIN_WIDTH)
        w = BRIEF_COST_BOX_MIN_WIDTH;
    // The box may reach as far as the NETSCAN button. With nothing to buy that button is not drawn
    // and its space is added. In the layout of init_brief_screen_boxes a button 100 wide leaves
    // 200, or 300 without it, so the minimum of 213 is cut to 200 in the first case.
    s32 room = brief_NETSCAN_button.X - box->X;
    if (brief_netscan_cost_text[0] == '\0')
        room += brief_NETSCAN_button.Width;
    if (w > room && room > 0)
        w = room;
    box->Width = (u16)w;
    box->Flags |= GBxFlg_RestartAnim;
    if (game_projector_speed)
        box->Flags |= GBxFlg_SkipAnim;
}

// The callback of NETSCAN. It returns 1 after a purchase and 0 when there is no valid city,
// nothing left or too little money, in which case nothing has changed.
u8 brief_do_netscan_enhance(u8 click)
{
    (void)click;
    const u8 city = chosen_city();
    if (!city_valid(city) || objectives_left(city) == 0)
        return 0;
    const u8 next = brief_bought_objectives(city);
    const s32 cost = (s32)netscan_objectives[next].Cost * 100;
    // Credits equal to the cost are enough and leave 0.
    if (ingame.Credits < cost)
        return 0;
    ingame.Credits = credits_add(ingame.Credits, -(s64)cost);
    ingame.Expenditure = credits_add(ingame.Expenditure, cost);
    // Objectives are bought strictly in order, so raising the count is the whole record of the
    // purchase. The cost box is updated after it in order to show the following price.
    cities[city].Info = (u8)(next + 1);
    update_netscan_cost_button(city);
    // Selecting the new objective makes show_citymap_box open its video on its next call, and
    // gives the signal update below its index.
    selected_netscan_objective = next;
    reveal_netscan_objective(next);
    brief_netscan_box.Flags |= GBxFlg_AnimRestarted;
    recount_city_credit_reward(city);
    brief_citymap_readd_scanner_signals();
    return 1;
}

u8 accept_mission(u8 click)
{
    (void)click;
    // Refuses e-mails and the case of nothing open; only a brief has a positive number.
    if (open_brief <= 0)
        return 0;
    change_screen = 3;
    map_from_mission = 1;
    // Keeps the number counting from 1, so 0 can stand for no accepted brief, as
    // reset_brief_screen_player_state sets it.
    old_mission_brief = (u16)open_brief;
    return 1;
}

u8 do_unkn1_CANCEL(u8 click)
{
    (void)click;
    reload_background_flag = 1;
    screentype = ST_NONE;
    return 0;
}

// The result decides how show_citymap_box goes on: a single city is chosen without asking, and
// more than one gives a list to which a click on the map returns.
u8 count_selectable_cities()
{
    u8 n = 0;
    const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
    for (u8 city = 0; city < count; city++)
        if (cities[city].Flags & CitF_MissionOnOffer)
            n++;
    return n;
}

// Loads the city in a fixed order: load_netscan_data reads the objectives, so
// load_netscan_objectives must come before it.
void brief_choose_city(u8 city)
{
    if (!city_valid(city))
        return;
    selected_city_id = city;
    // The old index referred to the former city's objectives.
    selected_netscan_objective = NETSCAN_NONE;
    load_netscan_map(cities[city].MapNo);
    load_netscan_objectives(cities[city].MapNo, cities[city].LevelNo);
    load_netscan_data(city, cities[city].LevelNo);
    // Free objectives count as bought by now, so the first one can be selected even before the
    // player has paid for anything.
    if (brief_bought_objectives(city) > 0) {
        selected_netscan_objective = 0;
        brief_citymap_readd_scanner_signals();
    }
    brief_state_city_selected = 1;
}

// Turns and shifts the map by keys. The speed builds up while a turn key is held and dies away
// after it, and a quarter of it is added to the angle at each call.
void input_citymap_scanner()
{
    if (lqDisplay.RightPressed)
        lqDisplay.RightPressed = 0;
    s32 v = brief_scanner_rotation_speed;
    if (is_key_pressed(KC_PGDOWN, KMod_DONTCARE)) {
        // The magnitude is taken first, so pressing the other turn key reverses the direction at
        // once instead of braking.
        v = -(v < 0 ? -v : v) - 1;
        v += v >> 2;
        if (v < -BRIEF_SCANNER_SPEED_MAX)
            v = -BRIEF_SCANNER_SPEED_MAX;
    } else if (is_key_pressed(KC_DELETE, KMod_DONTCARE)) {
        // From rest the speed grows 1, 2, 3, 5, 7, 10 and so on up to 256, where each call turns
        // the map by 64 of 2048 steps.
        v = (v < 0 ? -v : v) + 1;
        v += v >> 2;
        if (v > BRIEF_SCANNER_SPEED_MAX)
            v = BRIEF_SCANNER_SPEED_MAX;
    } else {
        // Without a key the speed loses about a quarter per call, and small values move by ones:
        // 10 goes 8, 6, 5, 3, 2, 1. It rests at 1 or 0, and both add nothing to the angle because
        // 1 >> 2 is 0.
        v -= v >> 2;
        if (v >= 0 && v <= 4)
            v -= 1;
        if (v >= -4 && v <= 0)
            v += 1;
    }
    brief_scanner_rotation_speed = v;
    // The mask wraps the angle in both directions: from 0, a speed of -10 adds -3 and gives 2045.
    ingame.Scanner.Angle = (ingame.Scanner.Angle + (v >> 2)) & 2047;
    const s32 dy = (is_key_pressed(KC_DOWN, KMod_DONTCARE) ? 1 : 0) - (is_key_pressed(KC_UP, KMod_DONTCARE) ? 1 : 0);
    const s32 dx =
        (is_key_pressed(KC_RIGHT, KMod_DONTCARE) ? 1 : 0) - (is_key_pressed(KC_LEFT, KMod_DONTCARE) ? 1 : 0);
    if (dx == 0 && dy == 0)
        return;
    // The key direction is turned by the map's angle, so the arrows follow the screen however the
    // map lies. At angle 0 Right changes only x and Up only z.
    const s32 s = lq_sin(ingame.Scanner.Angle), c = lq_cos(ingame.Scanner.Angle);
    const s16 sx = (s16)((s16)((dy * s) >> 6) + (s16)((dx * c) >> 6));
    const s16 sz = (s16)((s16)((dx * s) >> 6) - (s16)((dy * c) >> 6));
    SCANNER_shift_center_point(sx, sz);
}

void input_brief_mission_text_box(ScreenTextBox *box)
{
    if (!mouse_move_over_box_base(box) || !is_key_pressed(KC_F, KMod_DONTCARE))
        return;
    // The key is used up even if the font may not change now.
    clear_key_pressed(KC_F);
    if (box->Flags & BRIEF_TEXT_BOX_FINISHED)
        return;
    size_t k = 0;
    const size_t n = sizeof(brief_font_cycle) / sizeof(brief_font_cycle[0]);
    for (; k < n; k++)
        if (brief_font_cycle[k]() == box->Font)
            break;
    // The last font leads back to the first. A font outside the cycle leaves k at 3, and (3 + 1) %
    // 3 picks the second entry.
    box->Font = brief_font_cycle[(k + 1) % n]();
    // Line count and height were worked out for the old font and no longer hold.
    box->Lines = 0;
    box->LineHeight = 0;
    box->Flags |= GBxFlg_AnimRestarted;
}

// Shows one of three things: the choice of a city, the selected objective's video, or the map.
// Changes made by a click mostly take effect on the next call, as the function returns after
// handling each view.
u8 show_citymap_box(ScreenBox *box)
{
    const u8 city = chosen_city();
    if (city == CITY_NONE) {
        brief_state_city_selected = 0;
        brief_citymap_content = BCC_MAP;
        selected_netscan_objective = NETSCAN_NONE;
    }
    if (selected_netscan_objective != last_shown_objective)
        brief_citymap_content = BCC_MAP;
    last_shown_objective = selected_netscan_objective;
    // BCC_MAP with an objective that has a video always leads to the video, so a finished one
    // starts over on the next call. Only BCC_VIDEO_DISMISSED holds the map in view.
    if (brief_citymap_content == BCC_MAP && selected_netscan_objective < netscan_objectives_count &&
        netscan_objectives[selected_netscan_objective].Anim != 0) {
        brief_citymap_content = BCC_VIDEO;
        flic_netscan_open_anim(netscan_objectives[selected_netscan_objective].Anim);
    }
    if (!brief_state_city_selected) {
        lqFontPtr = small_med_font_set();
        my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, 0, gui_string(GSTR_CHOOSE_CITY), 0);
        lqDisplay.DrawFlags = 0;
        brief_NETSCAN_COST_box.Text1 = gui_string(GSTR_NOTHING_TO_BUY);
        brief_netscan_cost_text[0] = '\0';
        mail_num_active_cities = count_selectable_cities();
        // The count is kept after the choice, because the map view uses it to decide whether a
        // click may go back to the list.
        if (mail_num_active_cities == 1) {
            const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
            for (u8 c = 0; c < count; c++)
                if (cities[c].Flags & CitF_MissionOnOffer) {
                    brief_choose_city(c);
                    break;
                }
        } else {
            show_citymap_city_selection(box);
        }
        return 0;
    }
    if (brief_citymap_content == BCC_VIDEO) {
        if (lqDisplay.LeftPressed && mouse_down_over_box_base(box)) {
            lqDisplay.LeftPressed = 0;
            brief_citymap_content = BCC_VIDEO_DISMISSED;
        } else if (selected_netscan_objective >= netscan_objectives_count ||
            netscan_objectives[selected_netscan_objective].Anim == 0 || embanim_do_next_frame(AniSl_NETSCAN)) {
            brief_citymap_content = BCC_MAP;
        } else {
            draw_flic_purple_list(purple_unkn2_data_to_screen);
        }
        return 0;
    }
    // The speed also dies away only in here, so this page turns the map only while the mouse is
    // over it.
    if (mouse_move_over_box_base(box))
        input_citymap_scanner();
    draw_flic_purple_list(SCANNER_data_to_screen);
    if (mail_num_active_cities > 1)
        draw_hotspot_purple_list(box->X + box->Width / 2, box->Y + box->Height / 2);
    if (lqDisplay.LeftPressed && mouse_down_over_box_base(box)) {
        // A click on the map behind a dismissed video brings the video back; otherwise it returns
        // to the list if there is more than one city.
        if (brief_citymap_content == BCC_VIDEO_DISMISSED) {
            lqDisplay.LeftPressed = 0;
            brief_citymap_content = BCC_MAP;
        } else if (mail_num_active_cities > 1) {
            lqDisplay.LeftPressed = 0;
            selected_city_id = CITY_NONE;
            brief_state_city_selected = 0;
        }
    }
    return 0;
}

// Lists the bought objectives under one another, lets a click select one, and draws the button and
// cost box below them.
u8 show_brief_netscan_box(ScreenTextBox *box)
{
    if (email_open()) {
        draw_noise_box_purple_list(box->X, box->Y, box->Width, box->Height);
        return 0;
    }
    lqFontPtr = small_med_font_set();
    const s32 fh = my_char_height('A');
    const s32 pitch = fh + 4;
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + box->ScrollWindowOffset + 4), (u16)(box->Width - 20),
        (u16)box->ScrollWindowHeight);
    const u8 city = chosen_city();
    if (city_valid(city) && brief_state_city_selected) {
        const u8 bought = brief_bought_objectives(city);
        // Scrolled lines give a negative start. With a top line of 3, a first text of 5 lines
        // begins at row -3 and is still drawn, as -3 + 5 is above 0.
        s32 row = -(s32)box->TextTopLine;
        for (u8 i = 0; i < bought; i++) {
            const u8 lines = netscan_objective_lines(i);
            const char *text = netscan_objective_text(i);
            const s32 y = row * pitch;
            if (y >= box->ScrollWindowHeight)
                break;
            if (text != nullptr && row + lines > 0) {
                if (lqDisplay.LeftPressed && mouse_over_text_window_item(y, lines * pitch)) {
                    lqDisplay.LeftPressed = 0;
                    selected_netscan_objective = i;
                    brief_citymap_readd_scanner_signals();
                }
                lqDisplay.DrawFlags = (u16)(i == selected_netscan_objective ? TXTDF_ONE_COLOUR : 0);
                lqDisplay.DrawColour = BRIEF_COLOUR_TEXT;
                draw_text_purple_list2(0, y, text, 0);
                lqDisplay.DrawFlags = 0;
            }
            // Texts above the window are not drawn but still take up their rows, which keeps the
            // later ones in place.
            row += lines;
        }
        // The cost box waits until the button's draw function returns non-zero. With nothing left
        // the button is left out and the 1 lets the box draw at once.
        u8 nres = 1;
        if (objectives_left(city) > 0)
            nres = brief_NETSCAN_button.DrawFn(&brief_NETSCAN_button);
        if (nres != 0 || objectives_left(city) == 0)
            brief_NETSCAN_COST_box.DrawFn(&brief_NETSCAN_COST_box);
    }
    return 1;
}

// Creates the boxes with their callbacks, then places them relative to heading_box, which must
// have its final place and size by now.
void init_brief_screen_boxes()
{
    init_screen_box(&brief_graphical_box, 7, 72, 322, 200, 6);
    brief_graphical_box.SpecialDrawFn = show_citymap_box;
    init_screen_text_box(&brief_netscan_box, 7, 281, 322, 145, 6, small_med_font_set(), 3);
    brief_netscan_box.DrawTextFn = show_brief_netscan_box;
    init_screen_text_box(&brief_mission_text_box, 338, 72, 295, 354, 6, small_font_set(), 3);
    brief_mission_text_box.Text = mission_briefing_text;
    init_screen_button(&brief_NETSCAN_button, 0, 0, gui_string(GSTR_NETSCAN), 6, med2_font_set(), 1, 0x80);
    brief_NETSCAN_button.CallBackFn = brief_do_netscan_enhance;
    init_screen_info_box(&brief_NETSCAN_COST_box, 12, 405, BRIEF_COST_BOX_MIN_WIDTH, gui_string(GSTR_COST),
        brief_netscan_cost_text, 6, med_font_set(), small_med_font_set(), 1);
    init_screen_button(&unkn1_ACCEPT_button, 0, 0, gui_string(GSTR_ACCEPT), 6, med2_font_set(), 1, 0);
    unkn1_ACCEPT_button.CallBackFn = accept_mission;
    init_screen_button(&unkn1_CANCEL_button, 0, 0, gui_string(GSTR_CANCEL), 6, med2_font_set(), 1, 0x80);
    unkn1_CANCEL_button.CallBackFn = do_unkn1_CANCEL;
    brief_mission_text_box.Buttons[0] = &unkn1_ACCEPT_button;
    brief_mission_text_box.Buttons[1] = &unkn1_CANCEL_button;

    const s32 H = heading_box.Y + heading_box.Height;
    brief_graphical_box.X = heading_box.X;
    brief_netscan_box.X = heading_box.X;
    brief_mission_text_box.X = (s16)(heading_box.X + heading_box.Width - brief_mission_text_box.Width);
    // Centres the text box between the heading's bottom and row 435: with the bottom at 60, (435 -
    // 60 - 354) / 2 is 10 and the box starts at 70.
    const s16 f = (s16)(H + (435 - H - brief_mission_text_box.Height) / 2);
    brief_mission_text_box.Y = f;
    brief_graphical_box.Y = f;
    // Lines up the lower edges of the netscan box and the text box.
    brief_netscan_box.Y = (s16)(brief_mission_text_box.Y + brief_mission_text_box.Height - brief_netscan_box.Height);
    ScreenInfoBox *cost = &brief_NETSCAN_COST_box;
    cost->X = (s16)(heading_box.X + 5);
    cost->Y = (s16)(brief_netscan_box.Y + brief_netscan_box.Height - cost->Height - 5);
    brief_NETSCAN_button.X =
        (s16)(brief_netscan_box.X + brief_netscan_box.Width - 17 - brief_NETSCAN_button.Width);
    brief_NETSCAN_button.Y = cost->Y;
    // Leaves 5 pixels between cost box and button: a button 100 wide gives 195, from 5 to 200, and
    // the button starts at 205 from the netscan box's left edge.
    cost->Width = (u16)(brief_netscan_box.Width - brief_NETSCAN_button.Width - 27);
    const s32 tb = brief_mission_text_box.Y + brief_mission_text_box.Height;
    unkn1_ACCEPT_button.X = (s16)(brief_mission_text_box.X + 5);
    unkn1_ACCEPT_button.Y = (s16)(tb - 5 - unkn1_ACCEPT_button.Height);
    unkn1_CANCEL_button.X =
        (s16)(brief_mission_text_box.X + brief_mission_text_box.Width - 17 - unkn1_CANCEL_button.Width);
    unkn1_CANCEL_button.Y = unkn1_ACCEPT_button.Y;
}

void update_brief_screen_netscan_button(u16 text_id)
{
    // The right edge is noted before the button is set up anew, since the new text may change its
    // width and the button has to stay flush right.
    const s16 right = (s16)(brief_NETSCAN_button.X + brief_NETSCAN_button.Width);
    const s16 y = brief_NETSCAN_button.Y;
    init_screen_button(&brief_NETSCAN_button, 0, y, gui_string(text_id), 6, med2_font_set(), 1, 0x80);
    brief_NETSCAN_button.X = (s16)(right - brief_NETSCAN_button.Width);
    brief_NETSCAN_button.CallBackFn = brief_do_netscan_enhance;
    s32 w = brief_NETSCAN_button.X - brief_NETSCAN_COST_box.X - 10;
    // Width is unsigned, so a negative result must not be stored.
    if (w > 0)
        brief_NETSCAN_COST_box.Width = (u16)w;
}

// Fits the scanner inside the border of brief_graphical_box, so the boxes have to be placed before
// this runs.
void init_brief_screen_scanner()
{
    SCANNER_set_center_point(16384, 16384, 0);
    ingame.Scanner.Zoom = 256;
    const ScreenBox *b = &brief_graphical_box;
    SCANNER_set_screen_box((s16)(b->X + 1), (s16)(b->Y + 1), (s16)(b->Width - 4), (s16)(b->Height - 3), 0);
    clear_all_scanner_signals();
    SCANNER_init();
}

void reset_brief_screen_boxes_flags()
{
    brief_NETSCAN_COST_box.Flags = GBxFlg_RestartAnim | GBxFlg_NoBkCopy;
    brief_netscan_box.Flags = 0x0301;
    // Plain assignment drops the other bits, among them BRIEF_TEXT_BOX_FINISHED, so F can change
    // the font again.
    brief_mission_text_box.Flags = 0x0301;
    brief_graphical_box.Flags = GBxFlg_RestartAnim;
}

void set_flag01_brief_screen_boxes() { brief_NETSCAN_button.Flags |= GBxFlg_RestartAnim; }

// The page forgets its choices and the brief of the last mission accepted,
// whose row a finished mission deletes.
void reset_brief_screen_player_state()
{
    brief_forget_selections();
    old_mission_brief = 0;
}

// selected_city_id stays, but with brief_state_city_selected at 0 show_citymap_box chooses or asks
// again, which reloads the city's data.
void brief_forget_selections()
{
    selected_netscan_objective = NETSCAN_NONE;
    brief_state_city_selected = 0;
    brief_citymap_content = BCC_MAP;
}

// Opens the first brief in store order that has a mission for the highlighted city. Without a
// match open_brief keeps its value.
void update_open_brief()
{
    if (map_hl_city_id == CITY_NONE)
        return;
    const u16 count = next_brief < BRIEFS_MAX_COUNT ? next_brief : (u16)BRIEFS_MAX_COUNT;
    for (u16 brief = 0; brief < count; brief++)
        if (find_mission_for_city_in_brief(brief, map_hl_city_id) != 0) {
            // The store counts from 0, open_brief from 1, as 0 means that nothing is open.
            open_brief = (s16)(brief + 1);
            return;
        }
}

void skip_flashy_draw_mission_screen_boxes()
{
    skip_flashy_draw_heading_screen_boxes();
    brief_graphical_box.Flags |= GBxFlg_SkipAnim;
    brief_NETSCAN_button.Flags |= GBxFlg_SkipAnim;
    brief_mission_text_box.Flags |= GBxFlg_SkipAnim;
    brief_netscan_box.Flags |= GBxFlg_SkipAnim;
    brief_NETSCAN_COST_box.Flags |= GBxFlg_SkipAnim;
}

// Draws the boxes in sequence: while a draw function returns 0 the later boxes are not reached, so
// they appear one after another.
void show_mission_screen()
{
    if (brief_graphical_box.DrawFn == nullptr)
        return;
    if (page_skip_key_pressed() || game_projector_speed)
        skip_flashy_draw_mission_screen_boxes();
    if (draw_heading_box() == 0)
        return;
    // Handled before the text box is drawn, so a font change already shows in this frame.
    input_brief_mission_text_box(&brief_mission_text_box);
    if (brief_mission_text_box.DrawFn(&brief_mission_text_box) == 0)
        return;
    if (brief_graphical_box.DrawFn(&brief_graphical_box) == 0)
        return;
    brief_netscan_box.DrawFn(&brief_netscan_box);
}
