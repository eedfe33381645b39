// Run-length sprites: the sprite set files, their set-up into drawable
// descriptors, and unscaled drawing in three families (pixels as stored, one
// colour, remapped through a colour table), mirrored and translucent as the
// draw flags say, clipped to the graphics window.
//
// A sprite's data is Height rows, each a sequence of signed control bytes:
// n in 1..127 is followed by n literal pixels (every value opaque, 0 too),
// n in -1..-128 skips -n transparent pixels, 0 ends the row; pixels not
// covered up to Width are transparent.
#pragma once
#include "lqtypes.h"

// One sprite header as a ".tab" file holds it; a ".tab" is these records
// one after another, the ".dat" the rows of every sprite.
#pragma pack(push, 1)
struct TqSpriteRecord {
    u32 Data; // byte offset of the sprite's rows in the ".dat"
    u8 Width;
    u8 Height;
};
#pragma pack(pop)
KV_RECORD_SIZE(TqSpriteRecord, 6);
KV_RECORD_OFFSET(TqSpriteRecord, Data, 0);
KV_RECORD_OFFSET(TqSpriteRecord, Width, 4);
KV_RECORD_OFFSET(TqSpriteRecord, Height, 5);

constexpr u32 LQ_SPRITE_RECORD_SIZE = 6;

// A drawable sprite: its rows in memory and its size. A width or height of
// 0 makes it empty: it draws nothing.
struct TqSprite {
    const u8 *Data;
    u8 Width;
    u8 Height;
};

// A loaded sprite set: the ".tab" and ".dat" bytes as read into the caller's
// areas, and the caller's descriptor table that LqSpriteSetup fills from
// them (entry i from record i). SetUp marks a set whose descriptors are
// made, so that a second set-up changes nothing.
struct TqSpriteSet {
    u8 *Tab;              // the ".tab" bytes
    u32 TabLength;
    const u8 *Data;       // the ".dat" bytes
    u32 DataLength;
    TqSprite *Sprites;    // descriptor table
    u32 SpritesMax;       // its room in entries
    u32 Count;            // descriptors made by the set-up
    TqBool SetUp;
    const char *Name;     // names the set in log lines, e.g. "data/pointr0-1"
};

// Makes the descriptors of a set: each record's offset becomes a pointer
// into the data. A record whose data lies past the ".dat", or one of whose
// rows does not end inside it, gives an empty sprite and a log line; a
// ".tab" tail shorter than a record is ignored with a warning. Returns 1, or
// -1 when the set has no table, data or descriptor room.
s32 LqSpriteSetup(TqSpriteSet *set);
// The inverse: every descriptor pointing into the data goes back into its
// record as an offset with its size; the descriptors are emptied. Returns 1.
s32 LqSpriteReset(TqSpriteSet *set);
// Over a list of sets ended by a null: set up every set that has a table
// and descriptor room; or forget every set's areas. Both return 1.
s32 LqSpriteSetupAll(TqSpriteSet *const *sets);
s32 LqSpriteClearAll(TqSpriteSet *const *sets);

// Drawing with the top-left corner at window position (x, y). Results: -1
// for a null sprite or a graphics window without area, 0 when nothing is
// visible or the sprite is empty, 1 when rows were drawn.
s32 LqSpriteDraw(s32 x, s32 y, const TqSprite *spr);
s32 LqSpriteDrawOneColour(s32 x, s32 y, const TqSprite *spr, u8 colour);
s32 LqSpriteDrawRemap(s32 x, s32 y, const TqSprite *spr, const u8 *cmap);

// What the clipper hands to the row drawers.
struct TqSpriteDrawData {
    const u8 *Data;  // read position: the first visible row's runs
    s16 Width;       // visible columns
    s16 Height;      // visible rows
    u8 *Out;         // screen byte where the current row's drawing starts
    s32 Pitch;       // from one drawn row to the next (negative upwards)
    s16 StartSkip;   // source pixels clipped off at every row's start
    u8 Mirror;       // 1: rows drawn right to left
};

s32 LqSpriteDrawPrepare(TqSpriteDrawData *dd, s32 x, s32 y, const TqSprite *spr);

// The row loops of the three families: translucent (either direction, by
// the translucency flag in effect), mirrored opaque (leftwards) and forward
// opaque. Each draws the prepared rows and returns 1.
s32 LqSpriteDrawTranspr(TqSpriteDrawData *dd);
s32 LqSpriteDrawSolid(TqSpriteDrawData *dd);
s32 LqSpriteDrawFastCpy(TqSpriteDrawData *dd);
s32 LqSpriteDrawTrOneColour(TqSpriteDrawData *dd, u8 colour);
s32 LqSpriteDrawSlOneColour(TqSpriteDrawData *dd, u8 colour);
s32 LqSpriteDrawFCOneColour(TqSpriteDrawData *dd, u8 colour);
s32 LqSpriteDrawTrRemap(TqSpriteDrawData *dd, const u8 *cmap);
s32 LqSpriteDrawSlRemap(TqSpriteDrawData *dd, const u8 *cmap);
s32 LqSpriteDrawFCRemap(TqSpriteDrawData *dd, const u8 *cmap);
