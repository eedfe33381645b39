// HUD panel layouts: the panel records, their colours and the small shifts
// of the weapon icons and group markers, read from "conf/<stem><style>-<detail>.ini"
// and stretched from the resolution they were drawn for to the screen.
#pragma once
#include <cstddef>

#include "lqtypes.h"

enum PanelLimits : s32 {
    PANELS_MAX = 32,
    PANEL_SHIFTS_COUNT = 48,
    // Agent slots a panel can belong to ("Ident").
    PANEL_AGENT_SLOTS = 4,
    // The most of a layout file that is read.
    PANEL_CONF_MAX_LEN = 1024 * 1024,
};

// Panel kinds ("Type"); the file names them from 1, the record stores 0 up.
enum PanelType : u8 {
    PanT_Default = 0,
    PanT_AgentBadge = 1,
    PanT_AgentMood = 2,
    PanT_AgentHealth = 3,
    PanT_AgentEnergy = 4,
    PanT_AgentWeapon = 5,
    PanT_AgentMedi = 6,
    PanT_UNKN07 = 7,
    PanT_WeaponEnergy = 8,
    PanT_UNKN09 = 9,
    PanT_Grouping = 10,
    PanT_Scanner = 11,
    PanT_Objective = 12,
};

// Panel flags ("Flags").
enum PanelFlags : u32 {
    PanF_ENABLED = 0x1,
    PanF_SPRITES_IN_LINE_HORIZ = 0x20,
    PanF_SPRITES_IN_LINE_VERTC = 0x40,
    // Set while the extra sprites are swapped in.
    PanF_EXTRA_SPRITES_SHOWN = 0x80,
    PanF_RESIZE_MIDDLE_SPR = 0x100,
    PanF_REPOSITION_HORIZ = 0x200,
    PanF_REPOSITION_VERTC = 0x400,
    PanF_REPOSITION_WITH_PARENT = 0x800,
    PanF_STRECH_TO_PARENT_SIZE = 0x1000,
    PanF_REPOSITION_TO_AFTER = 0x2000,
    PanF_RESIZE_PROPOR_HORIZ = 0x4000,
    PanF_RESIZE_PROPOR_VERTC = 0x8000,
    PanF_RESIZE_TEXT_ONLY_VERTC = 0x10000,
    PanF_RESIZE_ANCHOR_END_VERTC = 0x40000,
    PanF_FILL_REMAINING_VERTC = 0x80000,
};

// Shift numbers of the [shifts] section; pair n - 1 of PanelShift holds
// shift n.
enum PanelShiftNo : s32 {
    PaSh_AgentWeaponToList = 5,
    PaSh_GroupPaneToThermalBox = 12,
    PaSh_GroupPaneToThermalSpr = 13,
    PaSh_GroupPaneAgents2 = 14,
    PaSh_GroupPaneAgents3 = 15,
    PaSh_GroupPaneAgents4 = 16,
    PaSh_WepCurrBtnToSymbol = 17,
    PaSh_WepFrstBtnToSymbol = 18,
    PaSh_WepNextBtnToSymbol = 19,
    PaSh_WepCurrBtnToDecor = 20,
    PaSh_WepFrstBtnToDecor = 21,
    PaSh_WepNextBtnToDecor = 22,
    PaSh_WepNextDistance = 23,
    PaSh_WepCurrButtonArea = 24,
    PaSh_WepNextButtonArea = 25,
    PaSh_WepFourpackBaseSh = 26,
    PaSh_WepFourpackSize = 27,
    // Pairs (not shift numbers) of the eight four-pack count boxes.
    PaSh_FOURPACK_SLOTS_PAIR = 27,
    PaSh_FOURPACK_SLOTS = 8,
};

// One HUD panel; kept in memory only.
struct Panel {
    s16 X, Y;              // -1 unset
    u16 Width, Height;     // 0 x 0: the sprites' size
    s16 DynaX, DynaY;      // the dynamic content (bar, text, scanner)
    u16 DynaW, DynaH;
    s16 Spr[3];            // first, middle, last piece; -1 unset; a first -1 ends the list
    s16 ExtraSpr[3];       // swapped in for a panel state; 0 unset
    s16 OwningPanel;       // the panel this one moves with; -1 none
    u16 SprWidth;          // the sprites' width after stretching
    u16 SprHeight;
    s16 Use;
    u32 Flags;             // PanelFlags
    u8 ID;                 // agent slot 0..3
    u8 Type;               // PanelType
};
static_assert(sizeof(Panel) == 44);
static_assert(offsetof(Panel, Spr) == 16 && offsetof(Panel, OwningPanel) == 28 && offsetof(Panel, Flags) == 36);

// The HUD's colours (shared with the scanner) and its agent number markers.
struct PanelStyle {
    u8 Text, PlanRoadway, PlanLiquid, Outline, Frame;
    s16 AgentNumberAnim;   // first animation of the agent number markers
    s16 AgentNumberSizes;  // size steps of those markers
};
static_assert(sizeof(PanelStyle) == 10 && offsetof(PanelStyle, AgentNumberAnim) == 6);

struct PanelShiftPair {
    s32 x, y;
};
struct PanelShift {
    PanelShiftPair Sh[PANEL_SHIFTS_COUNT];
};
static_assert(sizeof(PanelShift) == PANEL_SHIFTS_COUNT * 8);

extern Panel game_panel_custom[PANELS_MAX];
extern Panel *game_panel;
extern PanelStyle game_panel_custom_style;
extern PanelStyle *game_panel_style;
extern PanelShift game_panel_custom_shifts;
extern PanelShift *game_panel_shifts;

// Reads the layout of the current panel style for the detail, derives the
// four-pack shifts, stretches the layout to the screen and points the
// three pointers at the custom records. A missing file keeps the layout read
// before, fitted again to the screen.
void size_panels_for_detail(s16 detail);
// Reads "<conf>/<stem><style>-<detail>.ini" into the records; a missing file
// changes nothing. Always 1.
s32 read_panel_config(const char *stem, u16 style, u16 detail);
void panel_set_default_colours(PanelStyle *p_style);
void update_panel_derivative_shifts();
void panel_strech_width_to_res(s16 detail);
void panel_strech_height_to_res(s16 detail);
// Height of the objective line's text for a screen height: 9 below 400,
// else 18/400 of it down to a multiple of 9.
s32 panel_get_objective_info_height(s32 screen_height);
// A panel record as a layout section leaves it before its keys: positions
// and sprites unset, the rest 0.
void panel_clear(Panel *p_panel);
