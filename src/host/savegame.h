// Save games: one file per slot in "qdata/savegame", the payload with the
// campaign state between missions, the loader's conversions of older
// versions, the check value and the scrambler, the slot descriptions and the
// storage screen's two callbacks.
#pragma once
#include <cstddef>

#include "lqfile.h"
#include "lqtypes.h"

enum SaveGameLimits {
    SAVE_GAME_VERSION = 12,
    // Description text of a slot, with its NUL.
    SAVE_DESC_LEN = 25,
    // Rows of `save_slot_names`: eight visible slots and the mortal one.
    SAVE_SLOT_ROWS = 9,
    SAVE_SLOT_VISIBLE_ROWS = 8,
    // The file: description, length and version, then the payload and the
    // check value.
    SAVE_HEADER_LEN = 33,
    SAVE_CHECK_LEN = 4,
    // The fixed part of a version 12 payload ends here.
    SAVE_PAYLOAD_FIXED_END = 2206,
    // Bytes of `login_name` a save keeps.
    SAVE_LOGIN_NAME_LEN = 16,
    // Highest version that is not scrambled.
    SAVE_LAST_PLAIN_VERSION = 8,
};

// Results of `load_game`.
enum SaveLoadResult {
    SvLd_OK = 0,
    SvLd_NO_FILE = 1,
    SvLd_BAD_FILE = 2,
};

extern char save_slot_names[SAVE_SLOT_ROWS][SAVE_DESC_LEN];
// Row 8 of `save_slot_names`: the description of the mortal slot 0.
extern char (&save_active_desc)[SAVE_DESC_LEN];
extern s32 save_slot_base;
extern s16 save_slot;
// The chosen numbered slot's name as the storage page shows it (typed by the
// player or read from its file), kept while the list scrolls: the row of the
// chosen slot shows it whenever the slot is in view.
extern char save_slot_name[SAVE_DESC_LEN];
// True when the chosen slot is on the storage page: the mortal slot, or a
// numbered slot among the eight rows the list shows now.
TqBool save_slot_in_view();
extern u32 save_mortal_salt;

// Writes every file through this (the file layer's write); tests replace it
// to make writes fail.
extern s32 (*save_file_write)(TqFileHandle handle, const void *data, u32 count);

// Builds the payload and writes the slot: 0 on success, 1 when nothing was
// written (the previous file, salt and "keys.dat" stay as they were).
int save_game_write(u8 slot, char *desc);
// Reads and applies a slot: 0 on success, 1 when the file cannot be opened,
// 2 when it is damaged or does not fit; on 1 and 2 the game is untouched.
int load_game(u16 slot, char *desc);
void load_save_slot_names();
int load_game_slot();
int save_game_slot();

// The check value and the scrambler, all working on `save_game_buffer`.
u32 save_buffer_hash(const u8 *data, u32 length);
void save_crypto_make_hashtable(u8 ordinary);
u32 save_crypto_transform1(u8 step);
u32 save_crypto_transform2(u8 step);
u32 save_crypto_transform3(u8 step);
void save_crypto_docrypt(u8 *data, u32 length);
u32 save_game_encrypt(u32 version, u8 ordinary, u8 *data, u32 length);
TqBool save_game_decrypt_and_verify(u32 version, u8 ordinary, u8 *data, u32 length, u32 check);

// Writes a whole file crash-safe: into a temporary file beside it, synced,
// renamed over the name, then the directory synced. 1 on success; -1 with
// the temporary file removed and the old file left as it was.
int save_file_replace(const char *fname, const u8 *data, u32 length);
