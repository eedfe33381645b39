// Mail: the queue of new briefs and e-mails, their delivery into the brief
// and e-mail lists, deleting a brief with its mission statistics, and the
// calendar's hooks in the menu frame.
#include "femail.h"

#include <cstring>

#include "calendar.h"
#include "campaign.h"
#include "game.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "menus.h"

// Mail waits in newmail_store in order of arrival, and activate_queued_mail moves the item at the
// front into brief_store or email_store. In all three arrays the used rows are the first ones, up
// to new_mail, next_brief and next_email, and removals shift later rows down to keep it so. Brief
// row i owns the statistics record mission_status[i + 1], so the two arrays have to be changed
// together. A brief that finds no free row stays at the front of the queue and holds back whatever
// is behind it.
EmailItem brief_store[BRIEFS_MAX_COUNT];
EmailItem email_store[EMAILS_MAX_COUNT];
NewMailItem newmail_store[NEWMAILS_MAX_COUNT];
u16 next_brief;
u16 next_email;
u16 next_ref;
u16 old_mission_brief;
u8 new_mail;
s16 open_brief;

namespace {

// A stuck delivery is reported once until a row frees.
bool brief_list_full_reported;

} // namespace

// The sign of number decides as well as is_brief: a negative number is queued as an e-mail even
// with is_brief 1, though its magnitude must then still be a mission with a source. So (1, 5)
// gives a brief for mission 5 and (1, -5) an e-mail with Mission 5.
u8 queue_up_new_mail(u8 is_brief, s16 number)
{
    const u16 missi = (u16)(number < 0 ? -number : number);
    if (is_brief == 1) {
        if (missi >= MISSIONS_MAX_COUNT || mission_list[missi].SourceID == 0)
            return 0;
    }
    if (new_mail >= NEWMAILS_MAX_COUNT) {
        LqErrorLog("KRVN: %s: Mail queue full at %d items, %s %d dropped\n", __func__, (int)NEWMAILS_MAX_COUNT,
            (is_brief == 1 && number >= 0) ? "brief" : "e-mail", (int)missi);
        return 0;
    }
    NewMailItem *p_item = &newmail_store[new_mail];
    // This date is when the item was queued. An e-mail keeps it on delivery, while a brief is
    // dated anew when it reaches the list.
    p_item->Day = global_date.Day;
    p_item->Month = global_date.Month;
    p_item->Year = global_date.Year;
    p_item->Mission = (u8)missi;
    p_item->Kind = (is_brief == 1 && number >= 0) ? MAIL_KIND_BRIEF : MAIL_KIND_EMAIL;
    new_mail++;
    return new_mail;
}

s32 activate_queued_mail()
{
    if (new_mail == 0)
        return MAIL_DELIVERED_NONE;
    const NewMailItem item = newmail_store[0];
    s32 result;
    if (item.Kind & MAIL_KIND_BRIEF) {
        if (next_brief >= BRIEFS_MAX_COUNT) {
            if (!brief_list_full_reported)
                LqErrorLog("KRVN: %s: Brief list full at %d briefs, brief of mission %d waits\n", __func__,
                    (int)BRIEFS_MAX_COUNT, (int)item.Mission);
            // Returning here leaves the queue untouched, so the next call tries the same item
            // again; the flag stops the log from filling up with those retries.
            brief_list_full_reported = true;
            gui_play_sample(SMP_FE_BUTTON_REFUSED, 1);
            return MAIL_DELIVERED_NONE;
        }
        const u16 i = next_brief++;
        EmailItem *p_brief = &brief_store[i];
        p_brief->RefNum = (u8)next_ref++;
        p_brief->Day = global_date.Day;
        p_brief->Month = global_date.Month;
        p_brief->Year = global_date.Year;
        p_brief->Mission = item.Mission;
        // The record may still hold the statistics of a brief that used this row before, since
        // delete_mail does not clear the record it vacates.
        std::memset(&mission_status[i + 1], 0, sizeof(mission_status[i + 1]));
        result = MAIL_DELIVERED_BRIEF;
    } else {
        if (next_email >= EMAILS_MAX_COUNT) {
            // Nothing deletes e-mails: the oldest gives way, so that the
            // briefs queued behind this one still arrive.
            LqWarnLog("KRVN: %s: E-mail list full at %d e-mails, the oldest (ref %d) dropped\n", __func__,
                (int)EMAILS_MAX_COUNT, (int)email_store[0].RefNum);
            delete_mail(0, 0);
            // A negative open_brief points into the e-mail list, with -1 for row 0, and has to
            // follow the shift: -3 becomes -2, and -1, whose e-mail was just dropped, becomes 0.
            if (open_brief < 0)
                open_brief = (s16)(open_brief + 1 < 0 ? open_brief + 1 : 0);
        }
        const u16 i = next_email++;
        EmailItem *p_mail = &email_store[i];
        next_ref++;
        p_mail->RefNum = (u8)next_ref;
        p_mail->Day = item.Day;
        p_mail->Month = item.Month;
        p_mail->Year = item.Year;
        p_mail->Mission = item.Mission;
        result = MAIL_DELIVERED_EMAIL;
    }
    std::memmove(&newmail_store[0], &newmail_store[1], sizeof(NewMailItem) * (size_t)(NEWMAILS_MAX_COUNT - 1));
    std::memset(&newmail_store[NEWMAILS_MAX_COUNT - 1], 0, sizeof(NewMailItem));
    new_mail--;
    return result;
}

u16 delete_mail(u16 index, u8 is_brief)
{
    if (is_brief) {
        if (index >= next_brief || next_brief > BRIEFS_MAX_COUNT) {
            LqErrorLog("KRVN: %s: No brief %d of %d\n", __func__, (int)index, (int)next_brief);
            return next_brief;
        }
        // Deleting row 1 of 4 moves briefs 2 and 3 down one row, and records 3 and 4 into 2 and 3,
        // which keeps the offset of one between them.
        for (u16 k = index; k + 1 < next_brief; k++) {
            brief_store[k] = brief_store[k + 1];
            mission_status[k + 1] = mission_status[k + 2];
        }
        next_brief--;
        std::memset(&brief_store[next_brief], 0, sizeof(EmailItem));
        brief_list_full_reported = false;
        return next_brief;
    }
    if (index >= next_email || next_email > EMAILS_MAX_COUNT) {
        LqErrorLog("KRVN: %s: No e-mail %d of %d\n", __func__, (int)index, (int)next_email);
        return next_email;
    }
    for (u16 k = index; k + 1 < next_email; k++)
        email_store[k] = email_store[k + 1];
    next_email--;
    std::memset(&email_store[next_email], 0, sizeof(EmailItem));
    return next_email;
}

void reset_mail_stores()
{
    // Only the counters are reset; old rows stay in the arrays beyond the counts and are
    // overwritten as new mail arrives.
    new_mail = 0;
    next_brief = 0;
    next_email = 0;
    next_ref = 0;
    open_brief = 0;
    brief_list_full_reported = false;
}

void global_date_inputs()
{
    if ((ingame.UserFlags & UsrF_Cheats) && is_key_pressed(KC_PERIOD, KMod_DONTCARE)) {
        // Taking the key press here makes one press add the credits once, not on each frame it
        // stays registered.
        clear_key_pressed(KC_PERIOD);
        ingame.Credits = credits_add(ingame.Credits, CHEAT_CREDITS_STEP);
    }
}

void input_date_time() { global_date_inputs(); }

void update_date_time() { global_date_tick(); }
