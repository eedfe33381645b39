// Fixed-width integer names used throughout the base library and the game.
#pragma once
#include <cstddef>
#include <cstdint>

typedef int8_t s8;
typedef uint8_t u8;
typedef int16_t s16;
typedef uint16_t u16;
typedef int32_t s32;
typedef uint32_t u32;
typedef int64_t s64;
typedef uint64_t u64;
typedef u8 TqBool;

// Size and offset checks for records that files, saves and packets hold.
#define KV_RECORD_SIZE(type, bytes) \
    static_assert(sizeof(type) == (bytes), #type " must be " #bytes " bytes")
#define KV_RECORD_OFFSET(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " must sit at " #off)
