// PNG pictures through libpng. libpng reports errors by a long jump back into
// the function that set it up, so the functions that hold a jump point keep
// only plain data (no objects with destructors) and volatile locals where a
// value changes after the jump point.
#include "lqpng.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"

void LqSetRect(TqRect *rect, s32 left, s32 top, s32 right, s32 bottom)
{
    if (rect == nullptr)
        return;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

// libpng's messages go to the error log rather than to standard error.
static void png_log_error(png_structp png, png_const_charp msg)
{
    LqErrorLog("Vuvoz: %s: libpng: %s\n", "LqPng", msg);
    png_longjmp(png, 1);
}

static void png_log_warning(png_structp png, png_const_charp msg)
{
    (void)png;
    LqWarnLog("Vuvoz: %s: libpng: %s\n", "LqPng", msg);
}

// Native path of a name to be written: the file-name transform, then the
// letter case of existing directories as on disk.
void LqIImageNativePath(char *out, const char *fname)
{
    char transformed[LQ_FILE_PATH_LEN];
    if (lqFileNameTransform != nullptr)
        lqFileNameTransform(transformed, fname);
    else
        snprintf(transformed, sizeof(transformed), "%s", fname);
    transformed[LQ_FILE_PATH_LEN - 1] = '\0';
    if (LqFileResolveCase(transformed, out, LQ_IMAGE_FNAME_LEN) < 0)
        snprintf(out, LQ_IMAGE_FNAME_LEN, "%s", transformed);
}

// Leaves no partial picture behind; only a regular file is removed (the name
// may be a device such as /dev/null).
void LqIImageRemovePartial(const char *native)
{
    struct stat st;
    if (lstat(native, &st) == 0 && S_ISREG(st.st_mode))
        remove(native);
}

// The name an image saver writes: the given one, or the next numbered one.
void LqIImageChooseName(char *out, const char *fname, const char *ext, TqBool exact)
{
    if (exact)
        snprintf(out, LQ_IMAGE_FNAME_LEN, "%s", fname);
    else
        LqPrepareImageFilename(out, fname, ext);
    out[LQ_IMAGE_FNAME_LEN - 1] = '\0';
}

// The writer of both kinds: interlaced at libpng's default compression (the
// screenshots), or plain (every row written once) at the fastest level with
// run-length matching, for large pictures of few colours.
static s32 png_write_palette_image(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette,
    TqBool plain)
{
    if (fp == nullptr || image == nullptr || palette == nullptr || width <= 0 || height <= 0) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngWrite", "perform init_io");
        return -1;
    }
    png_bytep *rows = (png_bytep *)LqMemoryAlloc((u32)height * (u32)sizeof(png_bytep));
    if (rows == nullptr)
        return -1;
    for (s32 i = 0; i < height; i++)
        rows[i] = (png_bytep)(image + (size_t)i * (size_t)width);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_log_error, png_log_warning);
    if (png == nullptr) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngWrite", "create write struct");
        LqMemoryFree(rows);
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngWrite", "create info struct");
        png_destroy_write_struct(&png, nullptr);
        LqMemoryFree(rows);
        return -1;
    }
    const char *volatile step = "perform init_io";
    if (setjmp(png_jmpbuf(png))) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngWrite", step);
        png_destroy_write_struct(&png, &info);
        LqMemoryFree(rows);
        return -1;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE,
        plain ? PNG_INTERLACE_NONE : PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plain) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
    }
    png_color colours[256];
    for (s32 i = 0; i < 256; i++) {
        colours[i].red = (png_byte)((palette[3 * i + 0] & 0x3F) * 4);
        colours[i].green = (png_byte)((palette[3 * i + 1] & 0x3F) * 4);
        colours[i].blue = (png_byte)((palette[3 * i + 2] & 0x3F) * 4);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);

    step = "write image data";
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    LqMemoryFree(rows);
    return 1;
}

s32 LqPngWrite(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette)
{
    return png_write_palette_image(fp, image, width, height, palette, false);
}

s32 LqPngWritePlain(FILE *fp, const u8 *image, s32 width, s32 height, const u8 *palette)
{
    return png_write_palette_image(fp, image, width, height, palette, true);
}

s32 LqIImageSave(const char *func, TqImageWriter writer, const char *ext, const char *fname,
    const u8 *image, s32 width, s32 height, const u8 *palette, TqBool exact)
{
    char name[LQ_IMAGE_FNAME_LEN];
    char native[LQ_IMAGE_FNAME_LEN];
    if (fname == nullptr)
        return 0;
    LqIImageChooseName(name, fname, ext, exact);
    LqIImageNativePath(native, name);
    FILE *fp = fopen(native, "wb");
    if (fp == nullptr) {
        LqErrorLog("Vuvoz: %s: %s: cannot open: %s\n", func, name, strerror(errno));
        return 0;
    }
    s32 ret = writer(fp, image, width, height, palette);
    // Data still buffered is written by the close; a failure there means the
    // file is incomplete.
    if (fclose(fp) != 0 && ret == 1) {
        LqErrorLog("Vuvoz: %s: %s: cannot write: %s\n", func, name, strerror(errno));
        ret = -1;
    }
    if (ret != 1)
        LqIImageRemovePartial(native);
    return ret;
}

s32 LqPngSave(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact)
{
    return LqIImageSave("LqPngSave", LqPngWrite, "png", fname, image, width, height, palette, exact);
}

s32 LqPngSavePlain(const char *fname, const u8 *image, s32 width, s32 height,
    const u8 *palette, TqBool exact)
{
    return LqIImageSave("LqPngSavePlain", LqPngWritePlain, "png", fname, image, width, height, palette, exact);
}

s32 LqPngSaveScreen(const char *fname, const u8 *image, const u8 *palette, TqBool exact)
{
    return LqPngSave(fname, image, lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenHeight,
        palette, exact);
}

s32 LqPngRead(FILE *fp, u8 *image, u32 image_size, s32 *width, s32 *height, u8 *palette)
{
    png_byte sig[8];
    if (fp == nullptr || fread(sig, 1, sizeof(sig), fp) != sizeof(sig) || png_sig_cmp(sig, 0, sizeof(sig)) != 0) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngRead", "verify PNG magic identifier");
        return -1;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_log_error, png_log_warning);
    if (png == nullptr) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngRead", "create read struct");
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngRead", "create info struct");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return -1;
    }
    const char *volatile step = "perform init_io";
    png_bytep *volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        LqErrorLog("Vuvoz: %s: could not %s\n", "LqPngRead", step);
        png_destroy_read_struct(&png, &info, nullptr);
        if (rows != nullptr)
            LqMemoryFree(rows);
        return -1;
    }
    png_init_io(png, fp);
    png_set_sig_bytes(png, sizeof(sig));
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    if (width != nullptr)
        *width = (s32)w;
    if (height != nullptr)
        *height = (s32)h;

    step = "read colour palette";
    png_colorp plte = nullptr;
    int num_plte = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) > 8
        || png_get_PLTE(png, info, &plte, &num_plte) == 0)
        png_error(png, "not a palette picture");
    if (palette != nullptr) {
        memset(palette, 0, 768);
        for (int i = 0; i < num_plte && i < 256; i++) {
            palette[3 * i + 0] = plte[i].red >> 2;
            palette[3 * i + 1] = plte[i].green >> 2;
            palette[3 * i + 2] = plte[i].blue >> 2;
        }
    }
    // Pictures of 1, 2 or 4 bits a pixel come back one byte a pixel.
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    step = "alloc rows";
    // The picture must fit the caller's buffer, each row width bytes apart.
    if (image == nullptr || (u64)w * (u64)h > (u64)image_size || png_get_rowbytes(png, info) > w)
        png_error(png, "picture larger than the buffer");
    rows = (png_bytep *)LqMemoryAlloc(h * (u32)sizeof(png_bytep));
    if (rows == nullptr)
        png_error(png, "no memory for the row table");
    for (png_uint_32 i = 0; i < h; i++)
        rows[i] = image + (size_t)i * w;

    step = "read image data";
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    LqMemoryFree(rows);
    return 1;
}

s32 LqPngLoad(const char *fname, u8 *image, u32 image_size, s32 *width, s32 *height, u8 *palette)
{
    char native[LQ_IMAGE_FNAME_LEN];
    if (fname == nullptr)
        return -1;
    LqIImageNativePath(native, fname);
    FILE *fp = fopen(native, "rb");
    if (fp == nullptr) {
        LqErrorLog("Vuvoz: %s: %s: cannot open: %s\n", "LqPngLoad", fname, strerror(errno));
        return -1;
    }
    s32 ret = LqPngRead(fp, image, image_size, width, height, palette);
    fclose(fp);
    return ret;
}
