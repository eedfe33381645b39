// HUD panel layouts: reading the layout file of a panel style and detail,
// the four-pack shifts derived from it, and fitting the layout to the screen.
#include "hud_panel.h"

#include <cstdio>
#include <cstring>

#include "conf_reader.h"
#include "confini.h"
#include "dirs.h"
#include "display.h"
#include "game.h"
#include "game_sprts.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprite.h"

// Loads a panel layout from an ini file and fits it to the current screen. size_panels_for_detail
// drives the work: read_panel_config parses the file into game_panel_custom and its style and
// shifts, a copy of the panels is kept, the four-pack shifts are derived, and two stretch passes
// then change the panels in place. Because stretching overwrites its own input, it must start from
// a freshly read or restored layout. PanelReader reports bad values in the log and goes on. A
// first sprite of -1 ends the list of panels that gets stretched.
Panel game_panel_custom[PANELS_MAX];
Panel *game_panel = game_panel_custom;
PanelStyle game_panel_custom_style;
PanelStyle *game_panel_style = &game_panel_custom_style;
PanelShift game_panel_custom_shifts;
PanelShift *game_panel_shifts = &game_panel_custom_shifts;

namespace {

constexpr const char READER_NAME[] = "read_panel_config";

// Screen size a layout of detail d is drawn for: 320 (d + 1) wide, 200
// high at detail 0 and 240 (d + 1) above.
enum PanelBase : s32 {
    PANEL_BASE_WIDTH_STEP = 320,
    PANEL_BASE_HEIGHT_DETAIL0 = 200,
    PANEL_BASE_HEIGHT_STEP = 240,
};

// The sprite of the HUD set whose size frames a weapon icon's four-pack
// count boxes.
constexpr u32 PANEL_WEAPON_ICON_SPRITE = 14;

// Objective line heights: one text line below this screen height.
constexpr s32 OBJECTIVE_SMALL_SCREEN_HEIGHT = 400;
constexpr s32 OBJECTIVE_LINE_HEIGHT = 9;

enum PanelCommonKey : s32 { PCmK_PanelsCount = 1, PCmK_AgentNumberAnim = 2 };
// The parser returns the number beside a matched name, and read_section passes only positive ones
// on, so key numbers start at 1. The null name closes the table.
constexpr TqNamedEnum panel_common_keys[] = {
    {"PanelsCount", PCmK_PanelsCount},
    {"AgentNumberAnim", PCmK_AgentNumberAnim},
    {nullptr, 0},
};

// Keys of [shifts] by shift number.
constexpr TqNamedEnum panel_shift_keys[] = {
    {"AgentWeaponToList", PaSh_AgentWeaponToList},
    {"GroupPaneToThermalBox", PaSh_GroupPaneToThermalBox},
    {"GroupPaneToThermalSpr", PaSh_GroupPaneToThermalSpr},
    {"GroupPaneAgents2", PaSh_GroupPaneAgents2},
    {"GroupPaneAgents3", PaSh_GroupPaneAgents3},
    {"GroupPaneAgents4", PaSh_GroupPaneAgents4},
    {"WepCurrBtnToSymbol", PaSh_WepCurrBtnToSymbol},
    {"WepFrstBtnToSymbol", PaSh_WepFrstBtnToSymbol},
    {"WepNextBtnToSymbol", PaSh_WepNextBtnToSymbol},
    {"WepCurrBtnToDecor", PaSh_WepCurrBtnToDecor},
    {"WepFrstBtnToDecor", PaSh_WepFrstBtnToDecor},
    {"WepNextBtnToDecor", PaSh_WepNextBtnToDecor},
    {"WepNextDistance", PaSh_WepNextDistance},
    {"WepCurrButtonArea", PaSh_WepCurrButtonArea},
    {"WepNextButtonArea", PaSh_WepNextButtonArea},
    {"WepFourpackBaseSh", PaSh_WepFourpackBaseSh},
    {"WepFourpackSize", PaSh_WepFourpackSize},
    {nullptr, 0},
};

enum PanelColourKey : s32 {
    PCoK_Text = 1,
    PCoK_PlanRoadway = 2,
    PCoK_PlanLiquid = 3,
    PCoK_Outline = 4,
    PCoK_Frame = 5,
};
constexpr TqNamedEnum panel_colour_keys[] = {
    {"Text", PCoK_Text},
    {"PlanRoadway", PCoK_PlanRoadway},
    {"PlanLiquid", PCoK_PlanLiquid},
    {"Outline", PCoK_Outline},
    {"Frame", PCoK_Frame},
    {nullptr, 0},
};

enum PanelKey : s32 {
    PK_ScreenPos = 1,
    PK_ScreenSize,
    PK_DynaPos,
    PK_DynaSize,
    PK_Sprite,
    PK_ExtraSpr,
    PK_OwningPanel,
    PK_Use,
    PK_Flags,
    PK_Ident,
    PK_Type,
};
constexpr TqNamedEnum panel_keys[] = {
    {"ScreenPos", PK_ScreenPos},
    {"ScreenSize", PK_ScreenSize},
    {"DynaPos", PK_DynaPos},
    {"DynaSize", PK_DynaSize},
    {"Sprite", PK_Sprite},
    {"ExtraSpr", PK_ExtraSpr},
    {"OwningPanel", PK_OwningPanel},
    {"Use", PK_Use},
    {"Flags", PK_Flags},
    {"Ident", PK_Ident},
    {"Type", PK_Type},
    {nullptr, 0},
};

constexpr TqNamedEnum panel_flag_names[] = {
    {"Enabled", PanF_ENABLED},
    {"SpritesInLineHoriz", PanF_SPRITES_IN_LINE_HORIZ},
    {"SpritesInLineVertc", PanF_SPRITES_IN_LINE_VERTC},
    {"ResizeMiddleSpr", PanF_RESIZE_MIDDLE_SPR},
    {"RepositionHoriz", PanF_REPOSITION_HORIZ},
    {"RepositionVertc", PanF_REPOSITION_VERTC},
    {"RepositionWithParent", PanF_REPOSITION_WITH_PARENT},
    {"RepositionToAfter", PanF_REPOSITION_TO_AFTER},
    {"StrechToParentSize", PanF_STRECH_TO_PARENT_SIZE},
    {"ResizeProporHoriz", PanF_RESIZE_PROPOR_HORIZ},
    {"ResizeProporVertc", PanF_RESIZE_PROPOR_VERTC},
    {"ResizeTextOnlyVertc", PanF_RESIZE_TEXT_ONLY_VERTC},
    {"ResizeAnchorEndVertc", PanF_RESIZE_ANCHOR_END_VERTC},
    {"FillRemainingVertc", PanF_FILL_REMAINING_VERTC},
    {nullptr, 0},
};

// Type names by their file value, the stored type + 1.
constexpr TqNamedEnum panel_type_names[] = {
    {"Default", PanT_Default + 1},
    {"AgentBadge", PanT_AgentBadge + 1},
    {"AgentMood", PanT_AgentMood + 1},
    {"AgentHealth", PanT_AgentHealth + 1},
    {"AgentEnergy", PanT_AgentEnergy + 1},
    {"AgentWeapon", PanT_AgentWeapon + 1},
    {"AgentMedi", PanT_AgentMedi + 1},
    {"UNKN07", PanT_UNKN07 + 1},
    {"WeaponEnergy", PanT_WeaponEnergy + 1},
    {"UNKN09", PanT_UNKN09 + 1},
    {"Grouping", PanT_Grouping + 1},
    {"Scanner", PanT_Scanner + 1},
    {"Objective", PanT_Objective + 1},
    {nullptr, 0},
};

// The layout as the last file with content left it, before any stretching:
// a missing file fits this one to the screen again.
Panel panel_layout_as_read[PANELS_MAX];
bool panel_layout_as_read_kept;
// Whether the last read_panel_config found a file with content.
bool panel_config_had_content;

// Runs during static initialisation and gives each panel a first sprite of -1, so panels_in_list
// counts none until a layout has been read.
[[maybe_unused]] const bool panels_cleared_at_start = [] {
    for (Panel &p : game_panel_custom)
        panel_clear(&p);
    return true;
}();

// The fitting is worked out in 64 bits and narrowed last. Holding the value at the field's end
// stops a huge result from wrapping, so 40000 becomes 32767 and not -25536.
s16 clamp_s16(s64 v)
{
    return (s16)((v < INT16_MIN) ? INT16_MIN : (v > INT16_MAX) ? INT16_MAX : v);
}

u16 clamp_u16(s64 v)
{
    return (u16)((v < 0) ? 0 : (v > UINT16_MAX) ? UINT16_MAX : v);
}

s32 clamp_s32(s64 v)
{
    return (s32)((v < INT32_MIN) ? INT32_MIN : (v > INT32_MAX) ? INT32_MAX : v);
}

const u8 *panel_palette()
{
    return (display_palette != nullptr) ? display_palette : lqPalette;
}

// Gives a palette index, so a colour chosen here belongs to the palette of that moment and does
// not follow a later change.
u8 nearest_colour(s32 r, s32 g, s32 b)
{
    return LqPaletteFindColour(panel_palette(), r, g, b);
}

// Sprites the HUD set holds: numbers 0 up to this minus 1 exist.
u32 hud_sprites_count()
{
    // A set that is not set up counts as 0 sprites, and checked_sprite then turns any positive
    // number into 0, so the HUD sprites have to be ready before a layout is read.
    const TqSpriteSet *set = pop1_sprites_set();
    if (set == nullptr || !set->SetUp || set->Sprites == nullptr)
        return 0;
    return (set->Count < set->SpritesMax) ? set->Count : set->SpritesMax;
}

// The -1 of an absent piece, like a number with no entry, measures 0 and so adds nothing to a sum.
s32 sprite_width(s16 n)
{
    const TqSprite *spr = (n >= 0) ? sprite_set_entry(pop1_sprites_set(), (u32)n) : nullptr;
    return (spr != nullptr) ? spr->Width : 0;
}

s32 sprite_height(s16 n)
{
    const TqSprite *spr = (n >= 0) ? sprite_set_entry(pop1_sprites_set(), (u32)n) : nullptr;
    return (spr != nullptr) ? spr->Height : 0;
}

// Holds the state of one read: the parser's place in the text, which line() puts in the warnings,
// and the sprite limit taken once at the start.
struct PanelReader {
    const char *fname;
    TqIniParser parser;
    u32 sprites_count;

    unsigned long line() const { return (unsigned long)parser.LineNum; }

    void warn_section(const char *name)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section.\n", READER_NAME, fname, line(), name);
    }
    void warn_param(const char *key)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command parameter.\n", READER_NAME, fname, line(),
            key);
    }
    void warn_nth_param(const char *key, int nth)
    {
        if (nth == 1)
            LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command 1st parameter.\n", READER_NAME, fname,
                line(), key);
        else
            LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command 2nd parameter.\n", READER_NAME, fname,
                line(), key);
    }
    void warn_recognize(const char *key)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not recognize \"%s\" command parameter.\n", READER_NAME, fname,
            line(), key);
    }
    void warn_unrecognized_command()
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", READER_NAME, fname, line());
    }
    void warn_range(const char *key, s32 value, s32 min, s32 max, s32 used)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Value %ld of \"%s\" command outside %ld..%ld; %ld used.\n", READER_NAME,
            fname, line(), (long)value, key, (long)min, (long)max, (long)used);
    }

    bool read_int(s32 *p_value) { return LqIniValueGetLongInt(&parser, p_value) > 0; }

    // A number for a field of type T; one beyond the field's range is held
    // at its nearest end, with a warning.
    template <typename T> T held(const char *key, s32 value)
    {
        return conf_field_number_held<T>(ConfPlace{READER_NAME, fname, line()}, key, value);
    }

    // Two integers of a key; both or neither are given back.
    bool read_pair(const char *key, s32 *p_x, s32 *p_y)
    {
        // Works on copies, so a line with only its first number leaves the caller's pair as it
        // was.
        s32 x = 0, y = 0;
        if (!read_int(&x)) {
            warn_nth_param(key, 1);
            return false;
        }
        if (!read_int(&y)) {
            warn_nth_param(key, 2);
            return false;
        }
        *p_x = x;
        *p_y = y;
        return true;
    }

    // A sprite number within the HUD set, -1 for none; others become 0.
    s16 checked_sprite(const char *key, s32 value)
    {
        // 0 passes even with an empty set. With 20 sprites, 19 is kept, while 20 and -2 are
        // reported and become 0.
        if (value == -1 || value == 0 || (value > 0 && (u32)value < sprites_count))
            return (s16)value;
        warn_range(key, value, -1, (s32)sprites_count - 1, 0);
        return 0;
    }

    // Reads the keys of a section until the next section; false when the
    // section is missing.
    template <typename OnKey> bool read_section(const char *name, const TqNamedEnum *keys, OnKey on_key)
    {
        if (LqIniFindSection(&parser, name) != 1) {
            warn_section(name);
            return false;
        }
        for (;;) {
            // Each round handles one line. The callback reads its values from the parser's current
            // place, and the skip to the next line drops whatever it left unread, so a bad value
            // does not spill into the next key.
            int cmd = LqIniRecognizeKey(&parser, keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == LQ_INI_UNRECOGNISED)
                warn_unrecognized_command();
            else if (cmd > 0)
                on_key(cmd, LqNamedEnumGetName(keys, cmd));
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
        return true;
    }

    void read_colour(PanelStyle *p_style, s32 cmd, const char *key)
    {
        s32 rgb[3] = {0, 0, 0};
        // A component that is missing or out of range drops the whole colour, leaving the default
        // in place.
        for (int k = 0; k < 3; k++) {
            if (!read_int(&rgb[k]) || rgb[k] < 0 || rgb[k] > 255) {
                warn_nth_param(key, (k == 0) ? 1 : 2);
                return;
            }
        }
        // The file gives 0 to 255 and the palette search takes 0 to 63, so the low two bits go:
        // 255 becomes 63 and 130 becomes 32.
        const u8 c = nearest_colour(rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
        switch (cmd) {
        case PCoK_Text: p_style->Text = c; break;
        case PCoK_PlanRoadway: p_style->PlanRoadway = c; break;
        case PCoK_PlanLiquid: p_style->PlanLiquid = c; break;
        case PCoK_Outline: p_style->Outline = c; break;
        case PCoK_Frame: p_style->Frame = c; break;
        default: break;
        }
    }

    void read_sprites(s16 *p_spr, const char *key)
    {
        // Each number is stored as it is read, so a line that breaks off keeps the sprites before
        // the break and leaves the rest as they were.
        for (int k = 0; k < 3; k++) {
            s32 v = 0;
            if (!read_int(&v)) {
                warn_param(key);
                return;
            }
            p_spr[k] = checked_sprite(key, v);
        }
    }

    void read_flags(Panel *p, const char *key)
    {
        for (;;) {
            int v = LqIniValueGetNamedEnum(&parser, panel_flag_names);
            if (v == 0)
                break;
            if (v < 0) {
                warn_recognize(key);
                break;
            }
            // Bits are added, so flags from an earlier Flags line of the same panel stay set.
            p->Flags |= (u32)v;
        }
    }

    void read_panel_key(Panel *p, s32 cmd, const char *key)
    {
        s32 x = 0, y = 0;
        switch (cmd) {
        case PK_ScreenPos:
            if (read_pair(key, &x, &y))
                p->X = held<s16>(key, x), p->Y = held<s16>(key, y);
            break;
        case PK_ScreenSize:
            if (read_pair(key, &x, &y))
                p->Width = held<u16>(key, x), p->Height = held<u16>(key, y);
            break;
        case PK_DynaPos:
            if (read_pair(key, &x, &y))
                p->DynaX = held<s16>(key, x), p->DynaY = held<s16>(key, y);
            break;
        case PK_DynaSize:
            if (read_pair(key, &x, &y))
                p->DynaW = held<u16>(key, x), p->DynaH = held<u16>(key, y);
            break;
        case PK_Sprite: read_sprites(p->Spr, key); break;
        case PK_ExtraSpr: read_sprites(p->ExtraSpr, key); break;
        case PK_OwningPanel:
            if (!read_int(&x)) {
                warn_param(key);
            } else if (x < -1 || x >= PANELS_MAX) {
                // -1 stands for a panel without an owner. A number out of range is replaced by it,
                // since the stretch passes match owned panels by this number.
                warn_range(key, x, -1, PANELS_MAX - 1, -1);
                p->OwningPanel = -1;
            } else {
                p->OwningPanel = (s16)x;
            }
            break;
        case PK_Use:
            if (read_int(&x))
                p->Use = held<s16>(key, x);
            else
                warn_param(key);
            break;
        case PK_Flags: read_flags(p, key); break;
        case PK_Ident:
            if (!read_int(&x)) {
                warn_param(key);
            } else if (x < 0 || x >= PANEL_AGENT_SLOTS) {
                warn_range(key, x, 0, PANEL_AGENT_SLOTS - 1, 0);
                p->ID = 0;
            } else {
                p->ID = (u8)x;
            }
            break;
        case PK_Type: {
            // A result of 0 or less means no known name; the offset of 1 in the table keeps a type
            // of 0 apart from that, and it is taken off again when stored.
            int v = LqIniValueGetNamedEnum(&parser, panel_type_names);
            if (v <= 0)
                warn_recognize(key);
            else
                p->Type = (u8)(v - 1);
            break;
        }
        default: break;
        }
    }

    // Returns whether the text had content.
    bool run(const char *text, s32 len)
    {
        LqIniParseStart(&parser, text, len);
        // Decides whether the old layout is replaced. An empty text finds no section and leaves
        // panels, shifts and style as they were, apart from the warnings.
        const bool content = parser.Length > 0;
        // If the file has content but no PanelsCount, the count stays 0 and every panel is cleared
        // below.
        s32 panels_count = 0;
        s32 agent_number_anim = 0;
        bool agent_number_anim_given = false;
        read_section("common", panel_common_keys, [&](s32 cmd, const char *key) {
            s32 v = 0;
            if (!read_int(&v)) {
                warn_param(key);
                return;
            }
            if (cmd == PCmK_PanelsCount) {
                panels_count = (v < 0) ? 0 : (v > PANELS_MAX) ? PANELS_MAX : v;
                if (panels_count != v)
                    warn_range(key, v, 0, PANELS_MAX, panels_count);
            } else if (v < 0 || v > INT16_MAX) {
                warn_range(key, v, 0, INT16_MAX, game_panel_custom_style.AgentNumberAnim);
            } else {
                agent_number_anim = v;
                agent_number_anim_given = true;
            }
        });
        if (content) {
            // Old shifts are wiped first, so a key left out of the new file reads as 0, 0 and not
            // as the previous style's pair.
            std::memset(&game_panel_custom_shifts, 0, sizeof(game_panel_custom_shifts));
            panel_set_default_colours(&game_panel_custom_style);
            // Applied after the defaults, which would otherwise overwrite the file's number with
            // 1520.
            if (agent_number_anim_given)
                game_panel_custom_style.AgentNumberAnim = (s16)agent_number_anim;
        }
        read_section("shifts", panel_shift_keys, [&](s32 cmd, const char *key) {
            s32 x = 0, y = 0;
            if (read_pair(key, &x, &y) && cmd >= 1 && cmd <= PANEL_SHIFTS_COUNT)
                game_panel_custom_shifts.Sh[cmd - 1] = PanelShiftPair{x, y};
        });
        read_section("colour", panel_colour_keys,
            [&](s32 cmd, const char *key) { read_colour(&game_panel_custom_style, cmd, key); });
        for (s32 n = 0; n < panels_count; n++) {
            Panel *p = &game_panel_custom[n];
            // Cleared before reading, so a missing section leaves a panel whose first sprite is
            // -1. That ends the list for panels_in_list, and the panels after it are then not
            // stretched.
            panel_clear(p);
            char name[16];
            std::snprintf(name, sizeof(name), "panel%hd", (short)n);
            read_section(name, panel_keys, [&](s32 cmd, const char *key) { read_panel_key(p, cmd, key); });
        }
        if (content) {
            // Panels beyond the count are cleared so that none remain from a longer layout read
            // earlier.
            for (s32 n = panels_count; n < PANELS_MAX; n++)
                panel_clear(&game_panel_custom[n]);
        }
        LqIniParseEnd(&parser);
        return content;
    }
};

// The panels of the list: those before the first whose first sprite is -1.
int panels_in_list()
{
    // Ends at the first gap, not at the last used panel: with first sprites 5, 7, -1, 3 the count
    // is 2.
    int n = 0;
    while (n < PANELS_MAX && game_panel_custom[n].Spr[0] != -1)
        n++;
    return n;
}

} // namespace

void panel_clear(Panel *p_panel)
{
    *p_panel = Panel{};
    p_panel->X = -1;
    p_panel->Y = -1;
    for (s16 &s : p_panel->Spr)
        s = -1;
    // An owner of 0 would make a cleared panel a child of panel 0, hence -1.
    p_panel->OwningPanel = -1;
}

void panel_set_default_colours(PanelStyle *p_style)
{
    const u8 dark_blue = nearest_colour(13, 7, 30);
    p_style->Text = dark_blue;
    p_style->PlanRoadway = nearest_colour(22, 22, 22);
    p_style->PlanLiquid = dark_blue;
    p_style->Outline = nearest_colour(0, 63, 63);
    p_style->Frame = dark_blue;
    p_style->AgentNumberAnim = 1520;
    p_style->AgentNumberSizes = 2;
}

// Returns 1 on either path; whether anything was read is told by panel_config_had_content. Stem
// panel with style 2 and detail 1 opens panel2-1.ini.
s32 read_panel_config(const char *stem, u16 style, u16 detail)
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/%s%hu-%hu.ini", game_dirs[DirPlace_Config].path, stem, style, detail);
    ConfText ct = conf_text_load(fname, PANEL_CONF_MAX_LEN);
    if (!ct.Opened)
        LqErrorLog("KRVN: %s: Could not open '%s' file, previous panel config still active.\n", READER_NAME, fname);
    PanelReader reader{fname, {}, hud_sprites_count()};
    if (ct.Text == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for \"%s\", previous panel config still active.\n",
            READER_NAME, (int)ct.Len + 16, fname);
        panel_config_had_content = reader.run("", 0);
        return 1;
    }
    panel_config_had_content = reader.run(ct.Text, ct.Len);
    LqMemoryFree(ct.Text);
    return 1;
}

void update_panel_derivative_shifts()
{
    const TqSprite *spr = sprite_set_entry(pop1_sprites_set(), PANEL_WEAPON_ICON_SPRITE);
    const s64 w = (spr != nullptr) ? spr->Width : 0;
    const s64 h = (spr != nullptr) ? spr->Height : 0;
    PanelShift &shifts = game_panel_custom_shifts;
    const PanelShiftPair base = shifts.Sh[PaSh_WepFourpackBaseSh - 1];
    const PanelShiftPair size = shifts.Sh[PaSh_WepFourpackSize - 1];
    const s64 step_x = (s64)base.x + size.x;
    // Boxes go round the icon from the upper left: 0 upper left, 1 lower left, 2 lower right, 3
    // upper right, and each further four sits one step nearer the middle. With an icon 40 wide,
    // base 2 and size 4 the step is 6, so boxes 0 and 2 are at x 2 and 34, boxes 4 and 6 at 8 and
    // 28.
    for (int i = 0; i < PaSh_FOURPACK_SLOTS; i++) {
        const s64 along = (s64)(i / 4) * step_x;
        const s64 x = ((i & 2) == 0) ? base.x + along : w - step_x - along;
        const s64 y = (i % 4 == 0 || i % 4 == 3) ? (s64)base.y : h - ((s64)base.y + size.y);
        shifts.Sh[PaSh_FOURPACK_SLOTS_PAIR + i] = PanelShiftPair{clamp_s32(x), clamp_s32(y)};
    }
}

void panel_strech_width_to_res(s16 detail)
{
    const s64 base = (s64)PANEL_BASE_WIDTH_STEP * ((detail > 0 ? detail : 0) + 1);
    const s64 ws = lqDisplay.GraphicsScreenWidth;
    const int count = panels_in_list();
    for (int i = 0; i < count; i++) {
        Panel *p = &game_panel_custom[i];
        s64 spr_w = sprite_width(p->Spr[0]);
        const u32 flags = p->Flags;
        // Panels without a second sprite entry or without a horizontal flag keep their place and
        // size, and the panels they own are not moved for them.
        if (p->Spr[1] == -1 ||
            (flags & (PanF_SPRITES_IN_LINE_HORIZ | PanF_REPOSITION_HORIZ | PanF_RESIZE_PROPOR_HORIZ)) == 0) {
            p->SprWidth = clamp_u16(spr_w);
            continue;
        }
        if (p->Spr[1] > 0)
            spr_w += sprite_width(p->Spr[1]);
        if (p->Spr[2] > 0)
            spr_w += sprite_width(p->Spr[2]);
        // On a 1280 screen with base 640, X 100 moves by 100 and a width of 50 grows by 50.
        // Keeping the differences rather than the new values lets the same amounts be passed to
        // the Dyna fields and to owned panels.
        s64 dx = 0, dw = 0;
        if (flags & PanF_REPOSITION_HORIZ)
            dx = (s64)p->X * ws / base - p->X;
        if ((flags & PanF_RESIZE_PROPOR_HORIZ) ||
            ((flags & PanF_RESIZE_MIDDLE_SPR) && (flags & PanF_SPRITES_IN_LINE_HORIZ)))
            dw = (s64)p->Width * ws / base - p->Width;
        p->X = clamp_s16(p->X + dx);
        p->DynaX = clamp_s16(p->DynaX + dx);
        p->Width = clamp_u16(p->Width + dw);
        p->DynaW = clamp_u16(p->DynaW + dw);
        p->SprWidth = clamp_u16(spr_w + dw);
        // Owned panels are changed whether they come before or after their parent, but one later
        // in the list takes its own turn afterwards and scales the position already shifted here.
        // The order of panels in a layout therefore matters, and a parent moves only its direct
        // children.
        for (Panel &q : game_panel_custom) {
            if (q.OwningPanel != i)
                continue;
            if (q.Flags & PanF_REPOSITION_WITH_PARENT) {
                q.X = clamp_s16(q.X + dx);
                q.DynaX = clamp_s16(q.DynaX + dx);
            }
            if (q.Flags & PanF_REPOSITION_TO_AFTER) {
                q.X = clamp_s16(q.X + dw);
                q.DynaX = clamp_s16(q.DynaX + dw);
            }
            if (q.Flags & PanF_STRECH_TO_PARENT_SIZE) {
                q.Width = clamp_u16(q.Width + dw);
                q.DynaW = clamp_u16(q.DynaW + dw);
            }
        }
    }
}

void panel_strech_height_to_res(s16 detail)
{
    const s64 base = (detail <= 0) ? (s64)PANEL_BASE_HEIGHT_DETAIL0 : (s64)PANEL_BASE_HEIGHT_STEP * (detail + 1);
    const s64 hs = lqDisplay.GraphicsScreenHeight;
    const int count = panels_in_list();

    // The fill panel and the panels whose edges it will reach.
    int fill = -1, upper = -1, lower = -1;
    for (int i = 0; i < count && fill < 0; i++)
        if (game_panel_custom[i].Flags & PanF_FILL_REMAINING_VERTC)
            fill = i;
    if (fill >= 0) {
        const Panel &f = game_panel_custom[fill];
        // Neighbours are picked before any vertical change, as the pass below moves panels and
        // could change who is nearest. upper is the panel ending closest above the fill panel,
        // lower the one starting closest beneath it. A touching panel has gap 0 and counts; an
        // overlapping one has a negative gap and does not.
        const s64 top = f.Y, bottom = (s64)f.Y + f.Height;
        s64 best_up = 0, best_down = 0;
        for (int j = 0; j < count; j++) {
            if (j == fill)
                continue;
            const Panel &q = game_panel_custom[j];
            const s64 gap_up = top - ((s64)q.Y + q.Height);
            if (gap_up >= 0 && (upper < 0 || gap_up < best_up))
                upper = j, best_up = gap_up;
            const s64 gap_down = (s64)q.Y - bottom;
            if (gap_down >= 0 && (lower < 0 || gap_down < best_down))
                lower = j, best_down = gap_down;
        }
    }

    for (int i = 0; i < count; i++) {
        Panel *p = &game_panel_custom[i];
        s64 spr_h = sprite_height(p->Spr[0]);
        const u32 flags = p->Flags;
        if (p->Spr[1] == -1 || (flags & (PanF_SPRITES_IN_LINE_VERTC | PanF_REPOSITION_VERTC |
                                            PanF_RESIZE_PROPOR_VERTC | PanF_RESIZE_TEXT_ONLY_VERTC)) == 0) {
            p->SprHeight = clamp_u16(spr_h);
            continue;
        }
        if (p->Spr[1] > 0)
            spr_h += sprite_height(p->Spr[1]);
        if (p->Spr[2] > 0)
            spr_h += sprite_height(p->Spr[2]);
        // The screen and base heights less what the panels placed after
        // this one (below it) take.
        s64 h = hs, b = base;
        const s64 bottom = (s64)p->Y + p->Height;
        for (const Panel &q : game_panel_custom) {
            if (q.OwningPanel != i || (q.Flags & PanF_REPOSITION_WITH_PARENT) == 0 ||
                (q.Flags & PanF_REPOSITION_TO_AFTER) == 0)
                continue;
            // Only the part that hangs below this panel counts. With this panel ending at 150, a
            // child at 140 of height 30 takes 20, and one at 155 takes its full 30.
            s64 cut = (q.Y < bottom) ? (s64)q.Y + q.Height - bottom : (s64)q.Height;
            if (cut < 0)
                cut = 0;
            h -= cut;
            b -= cut;
        }
        // With a fill panel, a height under seven eighths of the base squeezes the other panels by
        // a further eighth: for base 480, height 400 is below 420, so 350 is used. The fill panel
        // later takes what is left between its neighbours.
        if (fill >= 0 && h < 7 * b / 8)
            h = 7 * h / 8;
        s64 dy = 0, dh = 0;
        bool no_room = false;
        if (flags & PanF_REPOSITION_VERTC) {
            if (b == 0)
                no_room = true;
            else
                dy = (s64)p->Y * h / b - p->Y;
        }
        if (flags & PanF_RESIZE_TEXT_ONLY_VERTC) {
            // Set from the real screen height hs, not the reduced h, because the text lines are
            // sized for the screen.
            dh = panel_get_objective_info_height((s32)hs) - (s64)p->Height;
        } else if ((flags & PanF_RESIZE_PROPOR_VERTC) ||
            ((flags & PanF_RESIZE_MIDDLE_SPR) && (flags & PanF_SPRITES_IN_LINE_VERTC))) {
            s64 height = p->Height;
            if (flags & PanF_REPOSITION_VERTC) {
                if (b == 0)
                    no_room = true;
                else
                    height = (s64)p->Height * h / b;
            } else {
                // A panel whose top stays put scales within the room beneath that top. With Y 80,
                // height 400, b 480 and h 680 the height is 400 * 600 / 400 = 600, so its bottom
                // goes from 480 to 680.
                if (b - p->Y == 0)
                    no_room = true;
                else
                    height = (s64)p->Height * (h - p->Y) / (b - p->Y);
            }
            dh = height - p->Height;
            // Moving up by the growth keeps the bottom edge where it would be without the growth.
            if (flags & PanF_RESIZE_ANCHOR_END_VERTC)
                dy -= dh;
        }
        // The base can be used up by the panels below this one or by its own top, and dividing by
        // it would then fail. The panels it owns are left in place as well.
        if (no_room) {
            LqWarnLog("KRVN: %s: Panel %d: no height left to stretch over (base %ld, top %d); left in place.\n",
                __func__, i, (long)b, (int)p->Y);
            p->SprHeight = clamp_u16(spr_h);
            continue;
        }
        // A panel that would reach the screen's end or pass it, or that ended on the last line of
        // the base, is set flush with the screen's bottom, whatever the rounding gave. With base
        // 480, screen 1080, Y 450, height 30 and dh 0, dy becomes 600 and Y 1050.
        if ((s64)p->Y + dy + p->Height + dh >= hs || (s64)p->Y + p->Height == base)
            dy = hs - p->Height - dh - p->Y;
        p->Y = clamp_s16(p->Y + dy);
        p->DynaY = clamp_s16(p->DynaY + dy);
        p->Height = clamp_u16(p->Height + dh);
        p->DynaH = clamp_u16(p->DynaH + dh);
        p->SprHeight = clamp_u16(spr_h + dh);
        for (Panel &q : game_panel_custom) {
            if (q.OwningPanel != i)
                continue;
            if (q.Flags & PanF_REPOSITION_WITH_PARENT) {
                q.Y = clamp_s16(q.Y + dy);
                q.DynaY = clamp_s16(q.DynaY + dy);
            }
            if (q.Flags & PanF_REPOSITION_TO_AFTER) {
                q.Y = clamp_s16(q.Y + dh);
                q.DynaY = clamp_s16(q.DynaY + dh);
            }
            if (q.Flags & PanF_STRECH_TO_PARENT_SIZE) {
                q.Height = clamp_u16(q.Height + dh);
                q.DynaH = clamp_u16(q.DynaH + dh);
            }
        }
    }

    // Runs last, when the neighbours stand at their final places. A side with no neighbour keeps
    // the fill panel's own edge, and neighbours that meet or cross give height 0.
    if (fill >= 0) {
        Panel &f = game_panel_custom[fill];
        const s64 top = (upper >= 0) ? (s64)game_panel_custom[upper].Y + game_panel_custom[upper].Height : f.Y;
        const s64 bottom = (lower >= 0) ? (s64)game_panel_custom[lower].Y : (s64)f.Y + f.Height;
        const s64 height = (bottom > top) ? bottom - top : 0;
        // The Dyna fields take the same change as the panel, so they must be updated before Y and
        // Height are overwritten.
        f.DynaY = clamp_s16(f.DynaY + (top - f.Y));
        f.Y = clamp_s16(top);
        f.DynaH = clamp_u16(f.DynaH + (height - f.Height));
        f.Height = clamp_u16(height);
    }
}

s32 panel_get_objective_info_height(s32 screen_height)
{
    if (screen_height < OBJECTIVE_SMALL_SCREEN_HEIGHT)
        return OBJECTIVE_LINE_HEIGHT;
    // Takes 18 lines in 400 and rounds down to whole text lines of 9: a 480 screen gives 21, then
    // 18, and 1080 gives 48, then 45.
    const s64 h = (s64)screen_height * 18 / 400;
    return (s32)(h / OBJECTIVE_LINE_HEIGHT * OBJECTIVE_LINE_HEIGHT);
}

void size_panels_for_detail(s16 detail)
{
    const s16 permutation = ingame.PanelPermutation;
    const char *stem = (permutation < 0) ? "pop" : "panel";
    // The complement maps -1, -2, -3 to styles 0, 1, 2, so -1 with detail 0 reads pop0-0.ini.
    const u16 style = (u16)((permutation < 0) ? ~permutation : permutation);
    read_panel_config(stem, style, (u16)detail);
    if (panel_config_had_content) {
        // The copy is taken before stretching. When a later file has no content, game_panel_custom
        // already holds a fitted layout, and fitting that a second time would scale it twice.
        std::memcpy(panel_layout_as_read, game_panel_custom, sizeof(panel_layout_as_read));
        panel_layout_as_read_kept = true;
    } else if (panel_layout_as_read_kept) {
        std::memcpy(game_panel_custom, panel_layout_as_read, sizeof(game_panel_custom));
    }
    update_panel_derivative_shifts();
    panel_strech_width_to_res(detail);
    panel_strech_height_to_res(detail);
    game_panel = game_panel_custom;
    game_panel_style = &game_panel_custom_style;
    game_panel_shifts = &game_panel_custom_shifts;
}
