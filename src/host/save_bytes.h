// Little-endian reading and writing over byte spans for the save files and
// the user settings. A reader that runs past its end stops: every later read
// gives 0 and `ok` stays false; a writer that runs out of room does the same.
#pragma once
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "lqtypes.h"

// A field of a packed stored record, by the record's address: its place, its
// size and the size of one element (fields of packed records may lie at any
// address, so they are reached through bytes, never through references).
#define SAVE_FIELD(io, base, Rec, f) \
    (io).field_at((base) + offsetof(Rec, f), sizeof(Rec::f), sizeof(std::remove_all_extents_t<decltype(Rec::f)>))

// Little-endian value of n bytes (1, 2 or 4) and back.
inline u32 save_get_le(const u8 *p, size_t n)
{
    u32 v = 0;
    for (size_t k = 0; k < n; k++)
        v |= (u32)p[k] << (8 * k);
    return v;
}
inline void save_put_le(u8 *p, size_t n, u32 v)
{
    for (size_t k = 0; k < n; k++)
        p[k] = (u8)(v >> (8 * k));
}
// A value of n bytes (1, 2 or 4) as it lies in memory, and back.
inline u32 save_load_host(const u8 *p, size_t n)
{
    if (n == 1)
        return p[0];
    if (n == 2) {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void save_store_host(u8 *p, size_t n, u32 v)
{
    if (n == 1) {
        p[0] = (u8)v;
    } else if (n == 2) {
        u16 w = (u16)v;
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

struct SaveReader {
    std::span<const u8> data;
    size_t pos = 0;
    TqBool ok = true;

    size_t left() const { return data.size() - pos; }
    // The next n bytes, or null (and the reader stopped) when fewer are left.
    const u8 *take(size_t n)
    {
        if (!ok || n > left()) {
            ok = false;
            return nullptr;
        }
        const u8 *p = data.data() + pos;
        pos += n;
        return p;
    }
    void skip(size_t n) { take(n); }
    void bytes(void *out, size_t n)
    {
        const u8 *p = take(n);
        if (p != nullptr)
            std::memcpy(out, p, n);
    }
    u8 u8le()
    {
        const u8 *p = take(1);
        return p ? p[0] : 0;
    }
    u16 u16le()
    {
        const u8 *p = take(2);
        return p ? (u16)(p[0] | (p[1] << 8)) : 0;
    }
    u32 u32le()
    {
        const u8 *p = take(4);
        return p ? ((u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24)) : 0;
    }
    // A field of `size` bytes made of elements of `elem` bytes, at dst.
    void field_at(u8 *dst, size_t size, size_t elem)
    {
        const u8 *p = take(size);
        if (p == nullptr)
            return;
        for (size_t i = 0; i + elem <= size; i += elem)
            save_store_host(dst + i, elem, save_get_le(p + i, elem));
    }
    // Field helpers with one name for reading and writing (see SaveWriter);
    // only for aligned variables.
    void field(u8 &v) { v = u8le(); }
    void field(s8 &v) { v = (s8)u8le(); }
    void field(u16 &v) { v = u16le(); }
    void field(s16 &v) { v = (s16)u16le(); }
    void field(u32 &v) { v = u32le(); }
    void field(s32 &v) { v = (s32)u32le(); }
    template <typename T, size_t N> void field(T (&arr)[N])
    {
        for (T &v : arr)
            field(v);
    }
};

struct SaveWriter {
    std::span<u8> data;
    size_t pos = 0;
    TqBool ok = true;

    u8 *room(size_t n)
    {
        if (!ok || n > data.size() - pos) {
            ok = false;
            return nullptr;
        }
        u8 *p = data.data() + pos;
        pos += n;
        return p;
    }
    void bytes(const void *in, size_t n)
    {
        u8 *p = room(n);
        if (p != nullptr)
            std::memcpy(p, in, n);
    }
    void zeros(size_t n)
    {
        u8 *p = room(n);
        if (p != nullptr)
            std::memset(p, 0, n);
    }
    void put_u8(u8 v)
    {
        u8 *p = room(1);
        if (p != nullptr)
            p[0] = v;
    }
    void put_u16(u16 v)
    {
        u8 *p = room(2);
        if (p != nullptr) {
            p[0] = (u8)v;
            p[1] = (u8)(v >> 8);
        }
    }
    void put_u32(u32 v)
    {
        u8 *p = room(4);
        if (p != nullptr) {
            p[0] = (u8)v;
            p[1] = (u8)(v >> 8);
            p[2] = (u8)(v >> 16);
            p[3] = (u8)(v >> 24);
        }
    }
    void field_at(const u8 *src, size_t size, size_t elem)
    {
        u8 *p = room(size);
        if (p == nullptr)
            return;
        for (size_t i = 0; i + elem <= size; i += elem)
            save_put_le(p + i, elem, save_load_host(src + i, elem));
    }
    void field(u8 &v) { put_u8(v); }
    void field(s8 &v) { put_u8((u8)v); }
    void field(u16 &v) { put_u16(v); }
    void field(s16 &v) { put_u16((u16)v); }
    void field(u32 &v) { put_u32(v); }
    void field(s32 &v) { put_u32((u32)v); }
    template <typename T, size_t N> void field(T (&arr)[N])
    {
        for (T &v : arr)
            field(v);
    }
};
