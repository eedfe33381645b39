// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"

#include <cstdio>

#include "dirs.h"
#include "lqfile.h"
#include "lqmemory.h"
#include "cybmods.h"
#include "level.h"
#include "rules.h"

void init_engine() {}
void prep_single_mission() {}
TqBool read_rules_file() { return true; }

// --- Needed by the people: the loaded level and the mod word's fields.

static u8 cybmod_field(const u16 *p_umod, int shift) { return (u8)((*p_umod >> shift) & 7); }
static void set_cybmod_field(u16 *p_umod, int shift, u8 level)
{
    *p_umod = (u16)((*p_umod & ~(7u << shift)) | ((level & 7u) << shift));
}

u8 cybmod_legs_level(const u16 *p_umod) { return cybmod_field(p_umod, 0); }
u8 cybmod_arms_level(const u16 *p_umod) { return cybmod_field(p_umod, 3); }
u8 cybmod_chest_level(const u16 *p_umod) { return cybmod_field(p_umod, 6); }
u8 cybmod_brain_level(const u16 *p_umod) { return cybmod_field(p_umod, 9); }
u8 cybmod_skin_level(const u16 *p_umod) { return cybmod_field(p_umod, 12); }
void set_cybmod_legs_level(u16 *p_umod, u8 level) { set_cybmod_field(p_umod, 0, level); }
void set_cybmod_arms_level(u16 *p_umod, u8 level) { set_cybmod_field(p_umod, 3, level); }
void set_cybmod_chest_level(u16 *p_umod, u8 level) { set_cybmod_field(p_umod, 6, level); }
void set_cybmod_brain_level(u16 *p_umod, u8 level) { set_cybmod_field(p_umod, 9, level); }
void set_cybmod_skin_level(u16 *p_umod, u8 level) { set_cybmod_field(p_umod, 12, level); }

// --- Needed by player control.
void research_weapon_complete(u8 weapon) { (void)weapon; }
TqBool check_mod_allowed_to_flags(u16 *p_mods, u8 mod)
{
    (void)p_mods, (void)mod;
    return false;
}
void ASM_remove_agent(s32 cryo_no) { (void)cryo_no; }
s32 ASM_add_agent(u32 weapons, u16 mods)
{
    (void)weapons, (void)mods;
    return -1;
}
// --- Needed by the level reader: mods and the objective display are not
// written yet.
u16 sanitize_cybmods_fmtver11_flags(u16 umod) { return umod; }
void draw_objective(u16 objectv, u8 flag)
{
    (void)objectv;
    (void)flag;
}

// --- Needed by the campaign reader: the mod names of "conf/cybmods.ini"
// ([common] ModsCount, [mod%d] Name); the mod values stay built in.
static char mod_names_text[MOD_TYPES_COUNT][16];
TqNamedEnum mod_names[MOD_TYPES_COUNT];

TqBool read_cybmods_conf_file()
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/cybmods.ini", game_dirs[DirPlace_Config].path);
    mod_names[0] = TqNamedEnum{nullptr, 0};
    s32 len = LqFileLength(fname);
    char *text = (len > 0 && len <= 1048576) ? (char *)LqMemoryAlloc((u32)len) : nullptr;
    if (text == nullptr || LqFileLoadAt(fname, text) != len) {
        if (text != nullptr)
            LqMemoryFree(text);
        return true;
    }
    TqIniParser parser;
    LqIniParseStart(&parser, text, len);
    s32 count = 0;
    static const TqNamedEnum common_keys[] = {{"ModsCount", 1}, {nullptr, 0}};
    static const TqNamedEnum mod_keys[] = {{"Name", 1}, {nullptr, 0}};
    if (LqIniFindSection(&parser, "common") == 1) {
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, common_keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == 1)
                LqIniValueGetLongInt(&parser, &count);
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    int k = 0;
    for (s32 mod = 1; mod < count && mod < MOD_TYPES_COUNT; mod++) {
        char section[16];
        std::snprintf(section, sizeof(section), "mod%d", (int)mod);
        if (LqIniFindSection(&parser, section) != 1)
            continue;
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, mod_keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == 1 && LqIniValueGetStrWord(&parser, mod_names_text[k], sizeof(mod_names_text[k])) > 0) {
                mod_names[k] = TqNamedEnum{mod_names_text[k], mod};
                k++;
                break;
            }
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    mod_names[k] = TqNamedEnum{nullptr, 0};
    LqMemoryFree(text);
    return true;
}
