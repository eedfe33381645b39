// Research of weapons and cyborg mods.
#include "research.h"

#include "cybmods.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "menus.h"
#include "rules.h"
#include "wadfile.h"
#include "weapon.h"
#include "feresearch.h"

// Aligned for its widest fields, which the code reaches through pointers.
alignas(4) Research research;
// Zero-filled at program start, so it reads as an empty string until load_scientist_lost_reason
// writes to it.
char scientist_lost_reason[RESEARCH_LOST_REASON_LEN];

namespace {

// Faults logged once each.
enum ResearchFault : u32 {
    // Each value has its own bit, because first_time keeps them all in one mask.
    RsFault_NoGroups = 0x01,
    RsFault_NoFunding = 0x02,
    RsFault_ItemOutOfRange = 0x04,
    RsFault_Scientists = 0x08,
};
u32 faults_logged;

// Tests and sets the fault's bit in one go: true on the first call for a fault, false from then on
// until research_clear_fault_log empties the mask.
bool first_time(ResearchFault fault)
{
    if (faults_logged & fault)
        return false;
    faults_logged |= fault;
    return true;
}

// The fields of one research type.
struct ResearchLine {
    // Points to rows of RESEARCH_HISTORY entries, so Progress[item][slot] indexes the table inside
    // `research` directly.
    u16 (*Progress)[RESEARCH_HISTORY];
    u8 *DaysDone;
    s32 *Funding;
    u8 *Current;
    u8 Items;  // indices 0..Items-1 name a real item
    const char *What;
};

// The pointers lead into the global record, so writes through a ResearchLine change `research`
// itself, and a line fetched before an update still reads the new values. Any type other than
// RsType_Mods selects the weapons.
ResearchLine research_line(u8 rstype)
{
    if (rstype == RsType_Mods)
        return {research.ModProgress, research.ModDaysDone, &research.ModFunding, &research.CurrentMod, MOD_LAST,
            "mod"};
    return {research.WeaponProgress, research.WeaponDaysDone, &research.WeaponFunding, &research.CurrentWeapon,
        WEAPON_TYPES_COUNT, "weapon"};
}

// Entry holding the current progress: 0 days gives 1, 8 days gives 9, and any higher count stays
// at 9. Entry 0 is the base that the first day adds to.
u8 history_slot(u8 days_done)
{
    return days_done < RESEARCH_HISTORY_LAST ? (u8)(days_done + 1) : (u8)RESEARCH_HISTORY_LAST;
}

void store_daily_progress(const ResearchLine &line, s16 progress)
{
    // RESEARCH_NONE is 255 and fails the range check too, so with nothing under research no row is
    // touched.
    const u8 item = *line.Current;
    if (item >= line.Items)
        return;
    u16 *entries = line.Progress[item];
    u8 slot;
    // With 3 days counted the total goes to entry 4, built on entry 3. A repeat call before the
    // day is counted rewrites entry 4 instead of adding to it.
    if (line.DaysDone[item] <= RESEARCH_HISTORY_LAST - 1) {
        slot = (u8)(line.DaysDone[item] + 1);
    } else {
        // The table is full: the oldest total drops out and the latest moves from entry 9 to entry
        // 8, where the sum below picks it up as its base.
        for (int i = 1; i < RESEARCH_HISTORY; i++)
            entries[i - 1] = entries[i];
        slot = RESEARCH_HISTORY_LAST;
    }
    // The running total neither wraps past 65535 nor drops below 0.
    s32 total = (s32)entries[slot - 1] + progress;
    entries[slot] = (u16)(total < 0 ? 0 : total > 0xFFFF ? 0xFFFF : total);
}

// A counted day moves the current progress to the next entry: the running
// total is carried there, so that the progress reads the same until the
// next day is recorded over it.
void count_day(const ResearchLine &line, u8 item)
{
    // The count stops at 255; wrapping to 0 would make the progress read from entry 1 again.
    if (line.DaysDone[item] == 0xFF)
        return;
    const u8 recorded = history_slot(line.DaysDone[item]);
    line.DaysDone[item]++;
    // From 8 days on both slots are 9 and nothing needs carrying; store_daily_progress shifts the
    // row instead.
    const u8 slot = history_slot(line.DaysDone[item]);
    if (slot != recorded)
        line.Progress[item][slot] = line.Progress[item][recorded];
}

u16 get_progress(const ResearchLine &line, u8 index)
{
    if (index >= RESEARCH_ITEMS)
        return 0;
    return line.Progress[index][history_slot(line.DaysDone[index])];
}

// The lowest allowed item whose tech level is above the one under research
// becomes the one under research.
s32 next_type(u32 allowed, u8 *p_current, u8 items, u8 current_items, const u8 *tech_level)
{
    u8 n = 0;
    // Item numbers start at 1 while bits start at 0. The search ends at the lowest set bit: a mask
    // of 0x0C gives n = 3, returned as index 2.
    for (u8 i = 1; i <= items; i++) {
        if (allowed & (1u << (i - 1))) {
            n = i;
            break;
        }
    }
    if (n == 0)
        return -1;
    // Only that one candidate is compared; higher bits are not tried when its tech level is too
    // low. RESEARCH_NONE lies outside current_items, so an idle line skips the comparison and
    // takes the candidate.
    if (*p_current < current_items && tech_level[*p_current + 1] >= tech_level[n])
        return -1;
    *p_current = (u8)(n - 1);
    return n - 1;
}

// The per-group share of the rate or the money: the first group full, the
// second half, the third a quarter and so on, a part-filled one in proportion.
s64 diminishing_sum(s64 full, s64 amount, s64 group)
{
    // The group must be above 0, as it is the divisor; research_unkn_func_004 checks this before
    // calling.
    if (amount <= group)
        return full * amount / group;
    s64 sum = full;
    // With full 1000, amount 25 and group 10 the sum is 1000 + 1000 / 2 + 500 / 4 = 1625. The
    // total stays below twice `full`, and the bound on k ends the loop for huge amounts, long
    // after the shares have rounded to 0.
    for (s64 k = 2; amount > group && k < (1ll << 30); k *= 2) {
        amount -= group;
        sum += (amount > group ? full : full * amount / group) / k;
    }
    return sum;
}

} // namespace

void research_clear_fault_log() { faults_logged = 0; }

s32 research_scientists_count()
{
    // The count is a signed byte, so a negative value cannot be a real count. The replacement is
    // written back, which means that even this query can change the record.
    if (research.Scientists < 0) {
        if (first_time(RsFault_Scientists))
            LqWarnLog("KRVN: %s: Scientists count %d out of range; kept at %d.\n", __func__, (int)research.Scientists,
                (int)RESEARCH_SCIENTISTS_MAX);
        research.Scientists = RESEARCH_SCIENTISTS_MAX;
    }
    return research.Scientists;
}

void research_scientists_add(s32 count)
{
    // The sum is made in 32 bits and clamped before it is narrowed, so a large gain stops at the
    // maximum and a large loss at 0.
    s32 n = research_scientists_count() + count;
    research.Scientists = (s8)(n < 0 ? 0 : n > RESEARCH_SCIENTISTS_MAX ? RESEARCH_SCIENTISTS_MAX : n);
}

// Scientists scale the base rate first, then the money scales that result. With 10 percent,
// funding 5 and one full group of scientists, spending 500 gives 2560 points, a tenth of
// RESEARCH_COMPLETE; spending 1000 gives 2560 + 1280 = 3840.
s32 research_unkn_func_004(u8 percent_per_day, u16 funding, s32 spent)
{
    const s64 group = scientists_per_group;
    const s64 money_group = (s64)funding * 100;
    if (group <= 0 || money_group <= 0)
        return 0;
    const s64 base = (s64)percent_per_day * 256;
    const s64 scientists = research_scientists_count();
    const s64 p = diminishing_sum(base, scientists, group);
    return (s32)diminishing_sum(p, spent < 0 ? 0 : spent, money_group);
}

void research_wep_store_daily_progress(s16 progress) { store_daily_progress(research_line(RsType_Weapons), progress); }
void research_cymod_store_daily_progress(s16 progress) { store_daily_progress(research_line(RsType_Mods), progress); }
u16 research_wep_get_progress(u8 index) { return get_progress(research_line(RsType_Weapons), index); }
u16 research_cymod_get_progress(u8 index) { return get_progress(research_line(RsType_Mods), index); }

// The search leaves out the last weapon kind, but that kind may still be the current one, so the
// current index is checked against the full count.
s32 research_wep_next_type()
{
    return next_type(research.WeaponsAllowed, &research.CurrentWeapon, WEAPON_TYPES_COUNT - 1, WEAPON_TYPES_COUNT,
        weapon_tech_level);
}

s32 research_cymod_next_type()
{
    return next_type(research.ModsAllowed, &research.CurrentMod, MOD_LAST, MOD_LAST, mod_tech_level.data());
}

// Kinds start at 1; the range check keeps 0 and too large numbers from becoming invalid shifts.
TqBool is_research_weapon_completed(u16 wtype)
{
    return wtype >= 1 && wtype <= WEAPON_TYPES_COUNT && (research.WeaponsCompleted & (1u << (wtype - 1)));
}

TqBool is_research_weapon_allowed(u16 wtype)
{
    return wtype >= 1 && wtype <= WEAPON_TYPES_COUNT && (research.WeaponsAllowed & (1u << (wtype - 1)));
}

TqBool is_research_cymod_completed(u16 mod)
{
    return mod >= 1 && mod <= MOD_LAST && (research.ModsCompleted & (1u << (mod - 1)));
}

TqBool is_research_cymod_allowed(u16 mod)
{
    return mod >= 1 && mod <= MOD_LAST && (research.ModsAllowed & (1u << (mod - 1)));
}

// Does not look at the completed mask; callers that must not reopen a finished weapon check that
// first, as research_weapon_flags_allow does.
void research_weapon_allow(u16 wtype)
{
    if (wtype >= 1 && wtype <= WEAPON_TYPES_COUNT)
        research.WeaponsAllowed |= 1u << (wtype - 1);
}

void research_cymod_allow(u16 mod)
{
    if (mod >= 1 && mod <= MOD_LAST)
        research.ModsAllowed |= 1u << (mod - 1);
}

void research_weapon_flags_allow(u32 wmask)
{
    for (u16 wtype = 1; wtype < WEAPON_TYPES_COUNT; wtype++) {
        if ((wmask & (1u << (wtype - 1))) && !is_research_weapon_completed(wtype))
            research_weapon_allow(wtype);
    }
}

void research_weapon_complete(u8 wtype)
{
    if (wtype < 1 || wtype > WEAPON_TYPES_COUNT)
        return;
    // The bit moves from allowed to completed, so next_type can no longer choose this weapon.
    research.WeaponsAllowed &= ~(1u << (wtype - 1));
    research.WeaponsCompleted |= 1u << (wtype - 1);
    if (research.CurrentWeapon == wtype - 1)
        research.CurrentWeapon = RESEARCH_NONE;
}

void research_cymod_complete(u8 mod)
{
    if (mod < 1 || mod > MOD_LAST)
        return;
    research.ModsAllowed &= ~(1u << (mod - 1));
    research.ModsCompleted |= 1u << (mod - 1);
    if (research.CurrentMod == mod - 1)
        research.CurrentMod = RESEARCH_NONE;
}

void research_current_weapon_complete()
{
    if (research.CurrentWeapon >= WEAPON_TYPES_COUNT)
        return;
    research_weapon_complete((u8)(research.CurrentWeapon + 1));
    research.CurrentWeapon = RESEARCH_NONE;
    clear_research_screen();
    refresh_equip_list = 1;
}

void research_current_cymod_complete()
{
    if (research.CurrentMod >= MOD_LAST)
        return;
    // Taken before the completion resets CurrentMod, since the number is still needed below to
    // open the next version.
    const u8 mod = (u8)(research.CurrentMod + 1);
    research_cymod_complete(mod);
    research.CurrentMod = RESEARCH_NONE;
    clear_research_screen();
    refresh_equip_list = 1;
    // Versions 1 and 2 of legs, arms, chest and brain open the next version,
    // unless a reward has completed it already.
    if (cybmod_group_type(mod) != MODGRP_SKIN && cybmod_version(mod) != MOD_VERSIONS &&
        !is_research_cymod_completed((u16)(mod + 1)))
        research_cymod_allow((u16)(mod + 1));
}

void research_unkn_func_003()
{
    if (research.CurrentWeapon >= WEAPON_TYPES_COUNT)
        return;
    WeaponDef *p_def = &weapon_defs[research.CurrentWeapon + 1];
    s32 rate = p_def->ResearchPercentPerDay;
    // Integer division drops small gains: at 100 permil a rate of 20 becomes 22, while a rate of 5
    // stays 5. The result is clamped to fit the byte in weapon_defs.
    rate += rate * weapon_donate_research_incr_permil / 1000;
    p_def->ResearchPercentPerDay = (u8)(rate < 0 ? 0 : rate > 255 ? 255 : rate);
}

// Works out the day's progress, records it, then either completes the item or counts the day, and
// last charges the credits and draws the loss of scientists.
s32 research_daily_progress_for_type(u8 rstype)
{
    const ResearchLine line = research_line(rstype);
    // A copy, because completing the item overwrites the current index.
    const u8 item = *line.Current;
    if (item == RESEARCH_NONE)
        return 0;
    if (item >= line.Items) {
        if (first_time(RsFault_ItemOutOfRange))
            LqWarnLog("KRVN: %s: The %s under research, %d, is none of the %d; no progress.\n", __func__, line.What,
                (int)item + 1, (int)line.Items);
        return 0;
    }
    // Spent money never goes below 0, whatever the budget or the credits.
    s32 spend = *line.Funding;
    if (spend > ingame.Credits)
        spend = ingame.Credits;
    if (spend < 0)
        spend = 0;

    u8 percent_per_day;
    u16 funding;
    if (rstype == RsType_Mods) {
        percent_per_day = mod_defs[item + 1].PercentPerDay;
        funding = mod_defs[item + 1].Funding;
    } else {
        percent_per_day = weapon_defs[item + 1].ResearchPercentPerDay;
        funding = (u16)weapon_defs[item + 1].ResearchFunding;
    }
    s32 day = 0;
    // research_unkn_func_004 would return 0 silently in these two cases; testing them here lets
    // the log name the cause.
    if (scientists_per_group <= 0) {
        if (first_time(RsFault_NoGroups))
            LqWarnLog("KRVN: %s: Scientists per group is %d; research days make no progress.\n", __func__,
                (int)scientists_per_group);
    } else if (funding == 0) {
        if (first_time(RsFault_NoFunding))
            LqWarnLog("KRVN: %s: The %s under research, %d, has no research funding; no progress.\n", __func__,
                line.What, (int)item + 1);
    } else {
        // A high rate with several groups can exceed 16 bits, hence the cap below. The cap of
        // 32767 is above RESEARCH_COMPLETE, so a capped day still finishes the item.
        day = research_unkn_func_004(percent_per_day, funding, spend);
    }
    // A day's progress is kept in 16 signed bits.
    const s16 progress = (s16)(day > 0x7FFF ? 0x7FFF : day < 0 ? 0 : day);
    if (rstype == RsType_Mods)
        research_cymod_store_daily_progress(progress);
    else
        research_wep_store_daily_progress(progress);

    if (get_progress(line, item) >= RESEARCH_COMPLETE) {
        if (rstype == RsType_Mods) {
            // Completion must come before the choice of the next type: it clears the current item,
            // which lifts the tech level comparison, and may allow the next version of the mod.
            research_current_cymod_complete();
            if (ingame.AutoResearch)
                research_cymod_next_type();
        } else {
            research_current_weapon_complete();
            if (ingame.AutoResearch)
                research_wep_next_type();
        }
    } else if (*line.Funding != 0 && research.Scientists != 0 && research.NumLabs != 0) {
        // Without a budget, scientists or labs the day is not counted, and DaysDone keeps its
        // value.
        count_day(line, item);
    }

    // A day that spent nothing or gained nothing costs no credits and puts no scientist at risk.
    if (spend <= 0 || progress <= 0)
        return 0;
    ingame.Credits = credits_add(ingame.Credits, -(s64)spend);
    ingame.Expenditure = credits_add(ingame.Expenditure, spend);
    s32 lost = 0;
    u16 r = LqRandomAnyShort();
    // A chance of 5 means remainders 0 to 4 out of 1000 cause a loss; an odd second draw makes it
    // two scientists instead of one.
    if (r % 1000 < daily_scientist_death_chance_permil) {
        lost = 1;
        u16 r2 = LqRandomAnyShort();
        if (r2 & 1)
            lost = 2;
    }
    const s32 scientists = research_scientists_count();
    // With one scientist left, a loss of two would store -1, which research_scientists_count would
    // turn into the maximum.
    if (lost > scientists)
        lost = scientists;
    research.Scientists = (s8)(scientists - lost);
    return lost;
}

void load_scientist_lost_reason(s32 line, void *buf, u32 buf_size)
{
    if (buf == nullptr || buf_size == 0)
        return;
    u32 entry_len = 0;
    s32 len = load_file_alltext("lost.txt", buf, buf_size, &entry_len);
    if (len < 0)
        return;
    if (entry_len > buf_size)
        LqErrorLog("KRVN: %s: lost.txt of %u bytes read to the buffer's %u\n", __func__, (unsigned)entry_len,
            (unsigned)buf_size);
    const char *text = static_cast<const char *>(buf);
    s32 pos = 0;
    // The step past a newline also runs for the last one skipped, so pos lands on the first
    // character of the wanted line. If the text has too few lines, pos reaches len and the reason
    // becomes empty.
    for (s32 skip = 0; skip < line && pos < len; pos++) {
        if (text[pos] == '\n')
            skip++;
    }
    s32 n = 0;
    // Stopping at '\r' as well handles both line ending styles. At most 59 characters are copied,
    // which leaves room for the terminator.
    while (pos < len && n < RESEARCH_LOST_REASON_LEN - 1 && text[pos] != '\r' && text[pos] != '\n' && text[pos] != '\0') {
        scientist_lost_reason[n++] = text[pos++];
    }
    scientist_lost_reason[n] = '\0';
}
