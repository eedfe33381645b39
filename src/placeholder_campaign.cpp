// Stand-in for the parts of levels and campaigns still to be written: each
// function does the least start-up relies on.
#include "campaign.h"
#include "cybmods.h"
#include "level.h"
#include "rules.h"

void load_campaigns() {}
void init_engine() {}
void prep_single_mission() {}
TqBool read_cybmods_conf_file() { return true; }
TqBool read_rules_file() { return true; }

s16 ASM_find_nearest_object2(s16 x, s16 z, u16 subtype)
{
    (void)x;
    (void)z;
    (void)subtype;
    return 0;
}
// --- Appended by the people: the loaded level and the mod word's fields.
u16 current_level;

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

// --- Appended by player control.
u8 level_def[8];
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
// --- Appended by the text archives: the sample campaign's text mark.
const char *current_campaign_text_mark() { return "c0"; }
