// A synthetic font for the text fuzzers: glyph c (codes 31..254) is a block
// of colour c, 3 + c % 4 wide and 8 high.
#pragma once
#include <cstdint>
#include <vector>

#include "lqfont.h"

struct BlockFont {
    static constexpr int ENTRIES = 224;
    std::vector<std::vector<uint8_t>> rows = std::vector<std::vector<uint8_t>>(ENTRIES);
    std::vector<TqSprite> sprites = std::vector<TqSprite>(ENTRIES);
    TqSpriteSet set{};
    BlockFont()
    {
        for (int i = 0; i < ENTRIES; i++) {
            const int c = i + 31, w = 3 + c % 4;
            for (int r = 0; r < 8; r++) {
                rows[(size_t)i].push_back((uint8_t)w);
                rows[(size_t)i].insert(rows[(size_t)i].end(), (size_t)w, (uint8_t)c);
                rows[(size_t)i].push_back(0);
            }
            sprites[(size_t)i] = TqSprite{rows[(size_t)i].data(), (u8)w, 8};
        }
        set.Sprites = sprites.data();
        set.SpritesMax = ENTRIES;
        set.Count = ENTRIES;
        set.SetUp = 1;
    }
};
