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
// --- Needed by the text archives: the sample campaign's text mark.
const char *current_campaign_text_mark() { return "c0"; }
// --- Needed by the level reader: mission objectives, mods and the
// objective display are not written yet.
void fix_mission_used_objectives(s16 missi) { (void)missi; }
u16 find_mission_with_map_and_level(u16 mapno, u16 levelno)
{
    (void)mapno;
    (void)levelno;
    return 0;
}
void mission_netscan_range(u16 missi, u16 *p_head, u8 *p_count)
{
    (void)missi;
    *p_head = 0;
    *p_count = 0;
}
u16 sanitize_cybmods_fmtver11_flags(u16 umod) { return umod; }
void draw_objective(u16 objectv, u8 flag)
{
    (void)objectv;
    (void)flag;
}
// --- Needed by the interface texts: until the mods configuration is read,
// the code names that the sample installation's configuration gives.
const char *cybmod_codename(u16 mkind)
{
    static const char *const names[] = {
        "",       "LEGS1",  "LEGS2",  "LEGS3",  "ARMS1",  "ARMS2", "ARMS3", "CHEST1", "CHEST2",
        "CHEST3", "BRAIN1", "BRAIN2", "BRAIN3", "SKIN1",  "SKIN2", "SKIN3", "SKIN4",
    };
    return mkind < sizeof(names) / sizeof(names[0]) ? names[mkind] : "";
}
