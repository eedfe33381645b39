// The outro's texts: the two texts of "outtro.txt" and the credits of
// "data/people.txt" (entries of a heading and a body, and groups of a heading
// and a list of entry numbers), read into the outro's room.
#pragma once
#include "lqtypes.h"

enum OutroTextLimits {
    OUTRO_CREDIT_ENTRIES = 50,
    OUTRO_CREDIT_GROUPS = 20,
    OUTRO_DATA_ROOM = 40600, // bytes for the fonts and both texts
    OUTRO_LIST_END = 100,    // ends a group's list of entry numbers
};

struct DevCreditEntry {
    char *Heading;
    char *Body;
};

// A group's list holds entry numbers 0..49 as bytes, ended by OUTRO_LIST_END;
// null for a group without a list.
struct DevCreditGroup {
    char *Heading;
    u8 *List;
};

extern DevCreditEntry dev_credits_desc[OUTRO_CREDIT_ENTRIES];
extern DevCreditGroup dev_credits_groups[OUTRO_CREDIT_GROUPS];
extern s32 dev_credits_groups_count;
extern char *outro_text_s;
extern char *outro_text_z;

// Sets up the credits from the people text in buf[0..len), which has room
// bytes (room > len): each ']' becomes a NUL, the texts stay in place and
// the groups' lists go behind the text while they fit the room. Returns the
// bytes used.
u32 people_text_setup(u8 *buf, u32 len, u32 room);
// Reads "data/people.txt" into buf of room bytes and sets up the credits; a
// missing file, or one that would not fit, leaves no credits (the latter
// logged). Returns the bytes used.
u32 load_people_text(u8 *buf, u32 room);
// Sets up the two outro texts from buf[0..len) (room > len): upper case for
// the fonts, NUL-ended, the texts behind the first and second ']'.
u32 outro_text_setup(u8 *buf, u32 len);
// Reads "outtro.txt" of the campaign's text archive into buf of room bytes;
// a missing text, or one that would not fit, leaves both texts empty (the
// latter logged). Returns the bytes used.
u32 load_outro_text(u8 *buf, u32 room);
