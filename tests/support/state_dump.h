// The game's whole state as bytes: every global that the game's own static
// libraries define (found through the program's symbol table), every row of
// the engine memory table where its array lies now (the map's arrays in the
// loaded map file), and the walk meshes and mech data used where the map
// was loaded. A test dumps it in a child and compares dumps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct StateRegion {
    std::string name;   // the symbol's name (mangled), or "mem_game:<row>"
    uintptr_t addr = 0;
    size_t size = 0;
    // For a symbol: the game library (CMake target name) and the source
    // file (as its object names it) that define it; empty for the rest.
    std::string library = {}, source = {};
};

// The game libraries' archives, by CMake target name.
const std::vector<std::string> &game_library_names();

// The game's globals in this program (each object symbol of a writable
// section whose definition comes from one of the game's archives: a global
// symbol by its name, a file-local one by the source file it follows), then
// the engine memory table's rows that have an array, the walk meshes up to
// their high-water marks and the mech data once the level made a mech.
// Empty with `why` set when the symbol table or an archive cannot be read.
std::vector<StateRegion> game_state_regions(std::string *why);

// Writes every region's bytes (read through /proc/self/mem, so that the
// sanitizers' poisoned bytes read as they are) to `path`; false on failure.
bool write_state_dump(const std::string &path, std::string *why);

using StateDump = std::map<std::string, std::string>;
bool read_state_dump(const std::string &path, StateDump *out);
// The same state as `write_state_dump` writes, read into `out` at once.
bool take_state_dump(StateDump *out, std::string *why);

// Changes the bytes of the symbols among `regions` (not the memory table's
// rows, meshes or mech data) that `poisoned(region, offset)` picks, so that
// a global no start sets again shows in a later dump: one bit of each byte
// is flipped. Left out whatever `poisoned` says: every aligned 8-byte word
// within a symbol whose value lies in the program's mapped memory or is 0
// (a pointer, or maybe a null one: flipped, it would crash the program
// rather than show), and every symbol that the
// program's start set (not all zero in `program_start`, a dump taken before
// any level start) and that is unchanged since. Returns the bytes changed.
size_t poison_state(const std::vector<StateRegion> &regions, const StateDump &program_start,
    bool (*poisoned)(const StateRegion &r, size_t at));

struct StateDiff {
    std::string name;
    size_t size = 0;          // the region's size in the first dump (0: missing there)
    size_t bytes = 0;         // differing bytes
    std::vector<size_t> offsets;  // the first 64 differing offsets
    std::string first, second;    // their bytes in either dump
};

// The regions whose bytes differ between two dumps (a region missing from
// one dump differs whole), leaving out the names in `skip`.
std::vector<StateDiff> compare_state(const StateDump &a, const StateDump &b, const std::vector<std::string> &skip);

// The symbol's name demangled, for messages and lists; a part of a record
// that the compiler split is named by the record.
std::string demangled(const std::string &name);
// One line naming the region, its differing bytes and a few offsets with
// their bytes in either dump.
std::string describe(const StateDiff &d);
