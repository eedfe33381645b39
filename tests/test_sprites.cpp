// Run-length sprites: set-up with its checks, and drawing in every family,
// flag and mirror combination compared with a decoder of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_canvas.h"
#include "fx_install.h"
#include "kv_log_env.h"
#include "lqsprite.h"

namespace {

// A 9 x 7 sprite in the file's row format, written out by hand: a literal 0,
// a full row, an empty row, runs ending early, skips at the start, between
// runs and at the end.
const std::vector<u8> SPRITE_ROWS = {
    0xFE, 3, 0, 5, 6, 0,                              // ..[0 5 6]....
    9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0,                  // a full row
    0,                                                // nothing
    0xF8, 1, 7, 0,                                    // the last column only
    2, 8, 9, 0xFD, 4, 10, 11, 12, 13, 0,              // 2 + 3 skipped + 4
    0xFF, 1, 14, 0xFF, 1, 15, 0xFF, 1, 16, 0,         // every other pixel
    5, 17, 18, 19, 20, 21, 0xFC, 0,                   // a skip before the end
};
// The rows above must fit these numbers. Row 0, for example, skips 2 columns, holds 3 pixels and
// ends, which leaves its last 4 columns transparent.
constexpr s32 SW = 9, SH = 7;

// The test's decoder: the sprite as a dense image, -1 where transparent.
std::vector<s16> decode(const u8 *d, s32 w, s32 h)
{
    // Signed 16-bit cells keep -1 apart from every colour, since a literal 0 is an opaque pixel
    // here.
    std::vector<s16> img((size_t)(w * h), -1);
    for (s32 y = 0; y < h; y++) {
        s32 x = 0;
        for (;;) {
            // The control byte is signed: above zero it counts literal pixels that follow, below
            // zero it counts columns to skip, and zero ends the row. In row 0, 0xFE is -2, so x
            // goes to 2 and the run of 3 fills columns 2 to 4.
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                x -= n;
                continue;
            }
            // Pixels beyond the width are dropped, but nothing bounds d, so the decoder needs data
            // whose rows all end in a zero.
            for (s32 i = 0; i < n; i++, x++)
                if (x < w)
                    img[(size_t)(y * w + x)] = d[i];
            d += n;
        }
    }
    return img;
}

// One six-byte table record: the offset with its low byte first, then width and height. record(3,
// 9, 7) gives 3, 0, 0, 0, 9, 7.
std::vector<u8> record(u32 offset, u8 w, u8 h)
{
    return {(u8)offset, (u8)(offset >> 8), (u8)(offset >> 16), (u8)(offset >> 24), w, h};
}

// Owns the memory that the set points into. The vectors must not be resized while the set is in
// use, and a copied fixture would still point at the first one's memory.
struct SetFixture {
    std::vector<u8> tab, dat;
    std::vector<TqSprite> sprites;
    TqSpriteSet set{};
    SetFixture(std::vector<u8> t, std::vector<u8> d, u32 room = 8) : tab(std::move(t)), dat(std::move(d)), sprites(room)
    {
        set.Tab = tab.data();
        set.TabLength = (u32)tab.size();
        set.Data = dat.data();
        set.DataLength = (u32)dat.size();
        set.Sprites = sprites.data();
        set.SpritesMax = room;
        set.Name = "test";
    }
};

// The drawing test loops over these by number, so STANDARD must stay first and REMAPPED last.
enum Family { STANDARD, ONE_COLOUR, REMAPPED };

TEST(Sprites, EveryFamilyFlagAndClipOffsetMatchesTheDecoder)
{
    // Record 0 is an empty sprite, record 1 the one above, placed behind it.
    std::vector<u8> tab = record(0, 0, 5);
    // Offset 3 steps over the three filler bytes put in front of the rows, so a set-up that
    // ignored the offset would fail the Data check below.
    std::vector<u8> r1 = record(3, SW, SH);
    tab.insert(tab.end(), r1.begin(), r1.end());
    std::vector<u8> dat = {0, 0, 0};
    dat.insert(dat.end(), SPRITE_ROWS.begin(), SPRITE_ROWS.end());
    SetFixture f(tab, dat);
    ASSERT_EQ(LqSpriteSetup(&f.set), 1);
    ASSERT_EQ(f.set.Count, 2u);
    const TqSprite *spr = &f.sprites[1];
    ASSERT_EQ(spr->Data, f.dat.data() + 3);
    const std::vector<s16> img = decode(spr->Data, SW, SH);

    std::vector<u8> ghost = encoding_ghost_table();
    u8 cmap[256];
    // Times 3 plus 1, modulo 256, gives each colour a different result and maps none to itself, so
    // a skipped remap changes the picture.
    for (s32 i = 0; i < 256; i++)
        cmap[i] = (u8)(i * 3 + 1);
    const u8 ONE = 99;

    // A 22 x 18 screen with an 11 x 9 window at (5, 4).
    const s32 WX = 5, WY = 4, WW = 11, WH = 9, SCR_W = 22, SCR_H = 18;
    DrawCanvas c(SCR_W, SCR_H, WX, WY, WW, WH);
    std::vector<u8> background((size_t)(SCR_W * SCR_H));
    // Background colours run from 100 to 149. The sprite's colours (0 to 21), their remapped
    // values (1 to 64) and ONE all lie outside that range, so every opaque pixel drawn without
    // translucency shows.
    for (s32 i = 0; i < SCR_W * SCR_H; i++)
        background[(size_t)i] = (u8)(100 + i % 50);
    std::vector<u8> want;
    s32 draws = 0;
    for (s32 fam = STANDARD; fam <= REMAPPED; fam++) {
        for (u16 flags = 0; flags < 16; flags++) {
            // From -8 to 10 the sprite passes from wholly above the window, through every partial
            // clip, to wholly below it. The x loop does the same from -10 to 12.
            for (s32 y = -SH - 1; y <= WH + 1; y++) {
                for (s32 x = -SW - 1; x <= WW + 1; x++) {
                    // Translucent drawing reads what is already on the screen, so each draw has to
                    // start from the same background.
                    std::memcpy(c.screen, background.data(), background.size());
                    lqDisplay.GhostTable = ghost.data();
                    lqDisplay.DrawFlags = flags;
                    s32 ret = (fam == STANDARD) ? LqSpriteDraw(x, y, spr)
                        : (fam == ONE_COLOUR)   ? LqSpriteDrawOneColour(x, y, spr, ONE)
                                                : LqSpriteDrawRemap(x, y, spr, cmap);
                    draws++;
                    // Expected: each opaque pixel at its mirrored place, when
                    // inside the window, through the translucency rule.
                    want = background;
                    // The expected result depends on the sprite's rectangle, not on its opaque
                    // pixels. Unmirrored at (-5,-6) only the transparent end of the last row is
                    // inside the window, and the draw must still return 1.
                    bool visible = x < WW && y < WH && x + SW > 0 && y + SH > 0;
                    for (s32 j = 0; j < SH; j++)
                        for (s32 i = 0; i < SW; i++) {
                            s16 p = img[(size_t)(j * SW + i)];
                            if (p < 0)
                                continue;
                            // Mirroring turns the sprite within its own rectangle: column 0 lands
                            // on column 8, and x stays the left edge.
                            s32 px = x + ((flags & DRAW_MIRROR_X) ? SW - 1 - i : i);
                            s32 py = y + ((flags & DRAW_MIRROR_Y) ? SH - 1 - j : j);
                            if (px < 0 || py < 0 || px >= WW || py >= WH)
                                continue;
                            u8 v = (fam == STANDARD) ? (u8)p : (fam == ONE_COLOUR) ? ONE : cmap[p];
                            // A reference into the expected screen: it supplies the background
                            // colour for the blend and then takes the result. No place is hit
                            // twice, because mirroring is one to one.
                            u8 &s = want[(size_t)((WY + py) * SCR_W + WX + px)];
                            // The two modes swap which colour picks the table's row of 256 and
                            // which the column. With both flags set, DRAW_TRANS1 wins.
                            if (flags & DRAW_TRANS1)
                                s = ghost[(size_t)(v * 256 + s)];
                            else if (flags & DRAW_TRANS2)
                                s = ghost[(size_t)(s * 256 + v)];
                            else
                                s = v;
                        }
                    ASSERT_EQ(ret, visible ? 1 : 0) << fam << " flags " << flags << " at " << x << "," << y;
                    // The whole screen is compared, not just the window, so a pixel drawn outside
                    // the clip fails as well.
                    ASSERT_EQ(std::memcmp(c.screen, want.data(), want.size()), 0)
                        << "family " << fam << " flags " << flags << " at " << x << "," << y;
                    ASSERT_TRUE(c.guards_intact());
                }
            }
        }
    }
    // 3 families, 16 flag values, 19 rows and 23 columns make 20976 draws; a loop range cut short
    // by mistake would fall below the limit.
    EXPECT_GT(draws, 20000);

    // A literal 0 is drawn: row 0, column 2.
    std::memcpy(c.screen, background.data(), background.size());
    // The loop leaves its last flag value, 15, behind, so the flags are cleared for a plain draw.
    lqDisplay.DrawFlags = 0;
    EXPECT_EQ(LqSpriteDraw(0, 0, spr), 1);
    EXPECT_EQ(c.win(2, 0), 0);
    EXPECT_EQ(c.win(1, 0), background[(size_t)(WY * SCR_W + WX + 1)]);

    // The empty sprite, a null sprite, and no window.
    EXPECT_EQ(LqSpriteDraw(0, 0, &f.sprites[0]), 0);
    size_t mark = log_mark();
    EXPECT_EQ(LqSpriteDraw(3, 4, nullptr), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqSpriteDrawPrepare: at (3,4): NULL sprite"), std::string::npos);
    // A window of zero width is an error and gives -1, unlike a sprite that is merely out of view,
    // which gives 0.
    LqScreenSetGraphicsWindow(2, 2, 0, 5);
    mark = log_mark();
    EXPECT_EQ(LqSpriteDrawOneColour(1, 1, spr, 3), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqSpriteDrawPrepare: at (1,1): invalid graphics window dimensions"),
        std::string::npos);
    EXPECT_TRUE(c.guards_intact());
}

TEST(Sprites, SetupTwiceChangesNothingAndResetRestoresTheFile)
{
    // Record 0 is 2 x 1 and takes four data bytes (2, 7, 8, 0), so record 1, 3 x 2, starts at
    // offset 4.
    std::vector<u8> tab = record(0, 2, 1);
    std::vector<u8> r1 = record(4, 3, 2);
    tab.insert(tab.end(), r1.begin(), r1.end());
    SetFixture f(tab, {2, 7, 8, 0, 3, 1, 2, 3, 0, 1, 4, 0});
    const std::vector<u8> file_tab = f.tab;
    ASSERT_EQ(LqSpriteSetup(&f.set), 1);
    EXPECT_EQ(f.sprites[1].Data, f.dat.data() + 4);
    EXPECT_EQ(f.sprites[1].Width, 3);
    EXPECT_EQ(f.sprites[2].Data, nullptr);   // room past the table is left empty
    // A user's change after the set-up survives a second set-up.
    f.sprites[1].Width = 0;
    // Taken after the width was changed, so a second set-up that rebuilt the entries from the
    // table would put 3 back and fail.
    const std::vector<TqSprite> before = f.sprites;
    ASSERT_EQ(LqSpriteSetup(&f.set), 1);
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(f.sprites[i].Data, before[i].Data);
        EXPECT_EQ(f.sprites[i].Width, before[i].Width);
        EXPECT_EQ(f.sprites[i].Height, before[i].Height);
    }
    f.sprites[1].Width = 3;
    EXPECT_EQ(LqSpriteReset(&f.set), 1);
    EXPECT_EQ(f.tab, file_tab);
    EXPECT_EQ(f.sprites[0].Data, nullptr);
    EXPECT_EQ(f.set.SetUp, 0);
    EXPECT_EQ(LqSpriteReset(&f.set), 1);   // a second reset changes nothing
    EXPECT_EQ(f.tab, file_tab);

    // The lists: set up every set that has its areas, then forget them.
    SetFixture g(record(0, 1, 1), {1, 5, 0});
    // A set without areas must be passed over without failing the whole list. The null pointer
    // ends the list.
    TqSpriteSet none{};
    TqSpriteSet *list[] = {&f.set, &g.set, &none, nullptr};
    EXPECT_EQ(LqSpriteSetupAll(list), 1);
    EXPECT_EQ(f.sprites[1].Data, f.dat.data() + 4);
    EXPECT_EQ(g.sprites[0].Data, g.dat.data());
    EXPECT_EQ(none.SetUp, 0);
    EXPECT_EQ(LqSpriteClearAll(list), 1);
    // Clearing only drops the set's pointers; the fixture's vectors still own the memory.
    EXPECT_EQ(f.set.Tab, nullptr);
    EXPECT_EQ(g.set.Sprites, nullptr);
}

TEST(Sprites, CorruptSetsGiveEmptySpritesAndALine)
{
    std::vector<u8> tab_tail = record(0, 1, 1);
    tab_tail.push_back(0x55);   // 7 bytes: one record and a byte
    std::vector<u8> two = record(0, 1, 1);
    // Offset 3 equals the length of a three-byte data area, which already counts as past it. With
    // six bytes the same record is good.
    std::vector<u8> past = record(3, 1, 1);
    two.insert(two.end(), past.begin(), past.end());
    // Each case gives the files, the room, the expected log line (null for a silent log), the
    // resulting count and which sprites stay usable. In the third, row 0 uses five bytes and row 1
    // announces two pixels with only one byte left.
    struct Case {
        std::vector<u8> tab, dat;
        u32 room;
        const char *line;
        u32 count;
        std::vector<bool> usable;
    } cases[] = {
        {record(100, 2, 2), {2, 1, 1, 0, 2, 1, 1, 0}, 4, "sprite 0: offset 100 lies past the data (8 bytes)", 1, {false}},
        {two, {1, 5, 0}, 4, "sprite 1: offset 3 lies past the data (3 bytes)", 2, {true, false}},
        {record(0, 3, 2), {3, 1, 2, 3, 0, 2, 4}, 4, "sprite 0: row 1 does not end inside the data", 1, {false}},
        {record(0, 1, 1), {1, 5}, 4, "sprite 0: row 0 does not end inside the data", 1, {false}},
        {record(0, 1, 2), {0xFF, 0xFE}, 4, "sprite 0: row 0 does not end inside the data", 1, {false}},
        {tab_tail, {1, 5, 0}, 4, "table length 7 is not a multiple of 6, its last 1 bytes are ignored", 1, {true}},
        {two, {1, 5, 0, 1, 6, 0}, 1, "2 sprites but room for 1, the rest are ignored", 1, {true}},
        {record(7, 0, 0), {}, 4, nullptr, 1, {true}},   // empty, offset unused
    };
    for (const Case &k : cases) {
        SetFixture f(k.tab, k.dat, k.room);
        // data() of an empty vector may or may not be null, so the pointer is set to null to fix
        // what is tested.
        if (k.dat.empty())
            f.set.Data = nullptr;
        size_t mark = log_mark();
        ASSERT_EQ(LqSpriteSetup(&f.set), 1);
        std::string log = log_since(mark);
        if (k.line != nullptr)
            EXPECT_NE(log.find(std::string("Vuvoz: LqSpriteSetup: test: ") + k.line), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        EXPECT_EQ(f.set.Count, k.count);
        // Gives the draws below a valid window, so an emptied sprite returns 0 and not the -1 of a
        // bad window.
        DrawCanvas c(8, 8, 0, 0, 8, 8);
        for (u32 i = 0; i < k.count; i++) {
            bool usable = f.sprites[i].Data != nullptr && f.sprites[i].Width != 0;
            EXPECT_EQ(usable, k.usable[i] && f.sprites[i].Width != 0) << (k.line ? k.line : "empty");
            if (!k.usable[i]) {
                EXPECT_EQ(f.sprites[i].Width, 0);
                EXPECT_EQ(LqSpriteDraw(0, 0, &f.sprites[i]), 0);
            }
        }
        EXPECT_EQ(LqSpriteReset(&f.set), 1);
        EXPECT_EQ(f.tab, k.tab);   // records of emptied sprites stay as loaded
    }
}

TEST(Sprites, SampleInstallationSetsUpWithoutComplaint)
{
    std::vector<FxInstallFile> files = fx_sample_installation_files();
    s32 sets = 0;
    for (const FxInstallFile &tab : files) {
        // The size test comes first because size() - 4 would wrap round for a shorter path.
        if (tab.Path.size() < 4 || tab.Path.compare(tab.Path.size() - 4, 4, ".tab") != 0)
            continue;
        std::string stem = tab.Path.substr(0, tab.Path.size() - 4);
        const FxInstallFile *dat = nullptr;
        for (const FxInstallFile &f : files)
            if (f.Path == stem + ".dat")
                dat = &f;
        if (dat == nullptr)
            continue;   // a ".tab" of another kind (the ghost table)
        // Room for exactly the records in the table, so the set-up has no cause to log that some
        // are ignored.
        SetFixture f(tab.Bytes, dat->Bytes, (u32)(tab.Bytes.size() / 6));
        f.set.Name = tab.Path.c_str();
        size_t mark = log_mark();
        ASSERT_EQ(LqSpriteSetup(&f.set), 1);
        EXPECT_EQ(log_since(mark), "") << stem;
        for (u32 i = 0; i < f.set.Count; i++)
            if (f.sprites[i].Width != 0 && f.sprites[i].Height != 0) {
                ASSERT_NE(f.sprites[i].Data, nullptr) << stem << " " << i;
            }
        sets++;
    }
    // Without this the test would pass even if no pair of files had been found.
    EXPECT_GE(sets, 10);
}

} // namespace

::testing::Environment *const sprites_env = add_temp_dir_log_env("sprites");
