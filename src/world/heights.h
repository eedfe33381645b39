// Heights in the world and their units. Each unit is a type of its own, so
// that a height handed over in one unit cannot be read in another: a function
// that takes or gives a height names its unit, and the compiler refuses a
// height of another unit, a bare integer or a height of another unit made
// into this one without one of the conversions below.
//
// The units, from the smallest:
// - `Fine8Height`, eightfold fine units: a building's `Y` (a building other
//   than a mounted gun), the scale of `alt_at_point_under_height`;
//   2048 to an altitude unit, 256 to an eighth.
// - `FineHeight`, fine units: the `Y` of every other thing and simple thing,
//   the result of `alt_at_point`; 256 to an altitude unit, 32 to an eighth.
// - `EighthHeight`, eighths of an altitude unit: a thing's map height
//   (`Y` >> 5, a building's `Y` >> 8), the heights the renderer projects
//   and the level's lamps, the collision vectors' end heights; 8 to an
//   altitude unit. The camera's `engn_yc` is in altitude units, so the
//   renderer takes 8 x `engn_yc` off an eighth.
// - `AltHeight`, altitude units: a map cell's `Alt`, a thing's `Y` >> 8 (the
//   fine height shifted down as a fine X or Z becomes a map coordinate), the
//   heights of the bullet and laser traces and of the column tests.
//
// A typed height is made from a stored integer only by a record field's one
// accessor (`thing_fine_y`, `building_fine8_y`, `cell_alt`...) and by the
// readers of files: the constructor from an integer is explicit. Heights of
// one unit add, subtract and compare; `raw` gives the integer back to
// arithmetic that stays inside one function or to a record field.
#pragma once
#include "lqtypes.h"

template <class Unit>
struct HeightIn {
    s32 v;
    constexpr HeightIn() : v(0) {}
    constexpr explicit HeightIn(s32 value) : v(value) {}
    constexpr s32 raw() const { return v; }
    // The same height as a 16-bit field or argument holds it (wrapped).
    constexpr HeightIn wrapped16() const { return HeightIn((s32)(s16)v); }

    friend constexpr HeightIn operator+(HeightIn a, HeightIn b) { return HeightIn(a.v + b.v); }
    friend constexpr HeightIn operator-(HeightIn a, HeightIn b) { return HeightIn(a.v - b.v); }
    friend constexpr HeightIn operator-(HeightIn a) { return HeightIn(-a.v); }
    // A height scaled by a plain count stays in its unit (steps of a line).
    friend constexpr HeightIn operator*(HeightIn a, s32 n) { return HeightIn(a.v * n); }
    friend constexpr HeightIn operator/(HeightIn a, s32 n) { return HeightIn(a.v / n); }
    constexpr HeightIn &operator+=(HeightIn b) { v += b.v; return *this; }
    constexpr HeightIn &operator-=(HeightIn b) { v -= b.v; return *this; }
    friend constexpr bool operator==(HeightIn a, HeightIn b) { return a.v == b.v; }
    friend constexpr bool operator!=(HeightIn a, HeightIn b) { return a.v != b.v; }
    friend constexpr bool operator<(HeightIn a, HeightIn b) { return a.v < b.v; }
    friend constexpr bool operator<=(HeightIn a, HeightIn b) { return a.v <= b.v; }
    friend constexpr bool operator>(HeightIn a, HeightIn b) { return a.v > b.v; }
    friend constexpr bool operator>=(HeightIn a, HeightIn b) { return a.v >= b.v; }
};

struct Fine8Unit;
struct FineUnit;
struct EighthUnit;
struct AltUnit;
using Fine8Height = HeightIn<Fine8Unit>;
using FineHeight = HeightIn<FineUnit>;
using EighthHeight = HeightIn<EighthUnit>;
using AltHeight = HeightIn<AltUnit>;

// Conversions. Going down to a coarser unit shifts right (arithmetic: below 0
// it rounds down), as the stored heights have always been read.
constexpr AltHeight fine_to_alt(FineHeight h) { return AltHeight(h.v >> 8); }
constexpr FineHeight alt_to_fine(AltHeight h) { return FineHeight(h.v * 256); }
constexpr EighthHeight fine_to_eighths(FineHeight h) { return EighthHeight(h.v >> 5); }
constexpr FineHeight eighths_to_fine(EighthHeight h) { return FineHeight(h.v * 32); }
constexpr EighthHeight alt_to_eighths(AltHeight h) { return EighthHeight(h.v * 8); }
constexpr AltHeight eighths_to_alt(EighthHeight h) { return AltHeight(h.v >> 3); }
constexpr EighthHeight fine8_to_eighths(Fine8Height h) { return EighthHeight(h.v >> 8); }
constexpr Fine8Height eighths_to_fine8(EighthHeight h) { return Fine8Height(h.v * 256); }
constexpr Fine8Height fine_to_fine8(FineHeight h) { return Fine8Height(h.v * 8); }
constexpr FineHeight fine8_to_fine(Fine8Height h) { return FineHeight(h.v >> 3); }

static_assert(fine_to_alt(FineHeight(64 * 256)) == AltHeight(64));
static_assert(fine_to_eighths(FineHeight(64 * 256)) == EighthHeight(512));
static_assert(eighths_to_alt(alt_to_eighths(AltHeight(-5))) == AltHeight(-5));
static_assert(fine8_to_eighths(fine_to_fine8(FineHeight(64 * 256))) == EighthHeight(512));
static_assert(fine_to_alt(FineHeight(-1)) == AltHeight(-1));
