// Craters dug during a played mission, watched from the turn hook: the
// ground's heights and edge pieces when play starts, then on every turn the
// crater cells near the places a test names (the world's arrays are gone by
// the time the program exits).
#pragma once
#include <string>
#include <vector>

#include "crater.h"
#include "map.h"

struct CraterSpot {
    s32 TileX, TileZ;  // map cell the blast was at
    s32 Reach;         // cells around it that count
    // Noted on the turns since the first crater cell within reach:
    int FirstTurn = 0;
    int Cells = 0;     // crater-textured cells within reach
    int Lowered = 0;   // of those, cells lower than at the start
    int Edged = 0;     // cells beside them with an edge piece they lacked
};

struct CraterWatch {
    std::vector<s16> AltAtStart;
    std::vector<u8> EdgeAtStart;
    std::vector<CraterSpot> Spots;

    void start()
    {
        AltAtStart.assign(MAP_TILES_COUNT, 0);
        EdgeAtStart.assign(MAP_TILES_COUNT, 0);
        for (s32 i = 0; i < MAP_TILES_COUNT; i++) {
            AltAtStart[i] = game_my_big_map[i].Alt;
            EdgeAtStart[i] = map_element_edge_piece(&game_my_big_map[i]);
        }
    }

    void note(int turn)
    {
        if (AltAtStart.empty())
            return;
        for (CraterSpot &s : Spots) {
            int cells = 0, lowered = 0, edged = 0;
            for (s32 z = s.TileZ - s.Reach; z <= s.TileZ + s.Reach; z++)
                for (s32 x = s.TileX - s.Reach; x <= s.TileX + s.Reach; x++) {
                    if (!map_tile_in_range(x, z))
                        continue;
                    const s32 i = z * MAP_TILE_WIDTH + x;
                    const MapElement *p = &game_my_big_map[i];
                    if (cell_is_crater(p)) {
                        cells++;
                        lowered += p->Alt < AltAtStart[i];
                    } else if (map_element_edge_piece(p) != 0 && EdgeAtStart[i] == 0 && beside_crater(x, z)) {
                        edged++;
                    }
                }
            if (cells != 0 && s.FirstTurn == 0)
                s.FirstTurn = turn;
            if (s.FirstTurn != 0)
                s.Cells = cells, s.Lowered = lowered, s.Edged = edged;
        }
    }

    // Empty when the spot was cratered with lowered ground and edge pieces
    // around it, else what is missing.
    static std::string fault(const CraterSpot &s, const std::string &what)
    {
        if (s.FirstTurn == 0)
            return what + ": no crater cell";
        if (s.Lowered == 0 || s.Edged == 0)
            return what + ": " + std::to_string(s.Cells) + " crater cells, " + std::to_string(s.Lowered)
                + " lowered, " + std::to_string(s.Edged) + " edge pieces";
        return "";
    }

    static bool beside_crater(s32 x, s32 z)
    {
        for (s32 dz = -1; dz <= 1; dz++)
            for (s32 dx = -1; dx <= 1; dx++)
                if ((dx != 0 || dz != 0) && map_tile_in_range(x + dx, z + dz)
                    && cell_is_crater(map_element(x + dx, z + dz)))
                    return true;
        return false;
    }
};
