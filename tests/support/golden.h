// Golden pictures: a drawn picture (palette indices) compared with a PNG of
// our own kept in tests/golden/. Set KV_UPDATE_GOLDENS=1 to write the
// goldens from the current drawing, then look at them before committing.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "lqtypes.h"

// A w x h picture whose rows lie pitch bytes apart. On a mismatch the drawn
// picture is written beside the test programs as "<name>.actual.png".
::testing::AssertionResult golden_matches(const char *name, const u8 *pixels, s32 w, s32 h, s32 pitch,
    const u8 *palette);

// The palette indices of a golden picture; false when it cannot be read.
bool golden_read(const char *name, std::vector<u8> &pixels, s32 *w, s32 *h);

// The sample installation's palette (6-bit components), for looking at goldens.
const std::vector<u8> &golden_palette();
