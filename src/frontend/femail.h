// Mail: the queue of new briefs and e-mails, the two lists they are
// delivered into, and the calendar's hooks in the menu frame.
#pragma once
#include "lqtypes.h"

// `NewMailItem.Kind`: bit 0 marks a brief.
enum MailKind : u8 {
    MAIL_KIND_BRIEF = 1,
    MAIL_KIND_EMAIL = 2,
};

// Results of activate_queued_mail.
enum MailDelivered : s32 {
    MAIL_DELIVERED_NONE = -1,
    MAIL_DELIVERED_EMAIL = 0,
    MAIL_DELIVERED_BRIEF = 1,
};

// Credits the cheat key adds.
constexpr s32 CHEAT_CREDITS_STEP = 10000;

// Queues a brief (is_brief 1, the mission number) or an e-mail (is_brief 0,
// the negated e-mail number); the new queue length, 0 when nothing was
// queued (a brief without a source, or a full queue, logged).
u8 queue_up_new_mail(u8 is_brief, s16 number);
// Delivers the oldest queued item: MAIL_DELIVERED_BRIEF or _EMAIL, or
// MAIL_DELIVERED_NONE when the queue is empty or the brief list is full (the
// item stays queued, sample 129, logged once until a row frees). A full
// e-mail list gives up its oldest e-mail.
s32 activate_queued_mail();
// Removes brief or e-mail `index` (0-based); briefs take their mission
// statistics records along. The new count.
u16 delete_mail(u16 index, u8 is_brief);
// Empties the queue and both lists.
void reset_mail_stores();
// With the cheat flag, the full-stop key adds credits.
void global_date_inputs();
