// A consistency check of the thing world, for tests and fuzz targets to run
// after a turn: the pools' used and free lists, the map cells' chains of
// things and the movers' path records. world_check.cpp needs no test
// framework (the fuzz targets build it too); the turn steps that run it and
// keep the first fault are in world_check_turns.cpp.
#pragma once
#include <string>

#include "lqtypes.h"

// Empty when the world is sound; otherwise one line naming the first broken
// list, cell, slot or path record and how it is broken:
// - each pool's used list and free list: linked both ways, no slot twice or
//   on both lists, the used count as counted, and every slot on one of them;
// - every map cell's chain holds only things in use that stand in that cell,
//   linked both ways, none twice and none on two chains;
// - every path record a person or vehicle in use holds is in use and held
//   once; the free records are on the free list once; no record in use is
//   held by nobody; the pool's count agrees.
std::string world_check();
// The pools and the cells' chains only, for a world whose path words came
// from a file and were never taken in by a level start.
std::string world_check_things();

// The turn's world step as the game runs it (process_things), then the
// check. The first fault found is kept with the turn it was seen after;
// later turns are not checked again once one is kept.
void checked_world_turn();
// The first fault kept since the last reset, "" when none ("after turn N:
// ..." otherwise), and how many turns were checked.
const std::string &world_check_first_fault();
u32 world_check_turns_checked();
void world_check_reset();
