// The game's whole state as bytes, from the program's own symbol table.
#include "state_dump.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "kv_process.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "trstate.h"
#include "vehmech.h"

namespace {

// A file that cannot be opened gives an empty string, which read_elf and read_archive turn down by
// their length or magic checks.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The symbols of one ELF image (64-bit, as this program is), in table order;
// false when it is not one.
struct ElfSym {
    std::string name;
    unsigned char type, bind;
    u16 shndx;
    u64 value, size;
};
struct ElfImage {
    std::vector<ElfSym> syms;
    std::vector<Elf64_Shdr> sections;
};

// Headers and symbols are copied out with memcpy, since the bytes of an archive member need not be
// aligned. True only means a well-formed image: one without a symbol table gives an empty syms.
bool read_elf(const std::string &img, ElfImage *out)
{
    if (img.size() < sizeof(Elf64_Ehdr) || std::memcmp(img.data(), ELFMAG, SELFMAG) != 0
        || img[EI_CLASS] != ELFCLASS64)
        return false;
    Elf64_Ehdr eh;
    std::memcpy(&eh, img.data(), sizeof eh);
    // The section headers must lie wholly inside the image before they are copied.
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr)
        || eh.e_shoff + (u64)eh.e_shnum * sizeof(Elf64_Shdr) > img.size())
        return false;
    out->sections.resize(eh.e_shnum);
    std::memcpy(out->sections.data(), img.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr &sh : out->sections) {
        // Only the full symbol table is read, as the dynamic one does not list file-local objects.
        // Its sh_link names the section that holds the names.
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= out->sections.size())
            continue;
        const Elf64_Shdr &strs = out->sections[sh.sh_link];
        if (sh.sh_offset + sh.sh_size > img.size() || strs.sh_offset + strs.sh_size > img.size())
            return false;
        const size_t n = sh.sh_size / sizeof(Elf64_Sym);
        for (size_t i = 0; i < n; i++) {
            Elf64_Sym s;
            std::memcpy(&s, img.data() + sh.sh_offset + i * sizeof(Elf64_Sym), sizeof s);
            if (s.st_name >= strs.sh_size)
                continue;
            // The name runs from its offset to the next zero byte.
            out->syms.push_back(ElfSym{std::string(img.data() + strs.sh_offset + s.st_name),
                (unsigned char)ELF64_ST_TYPE(s.st_info), (unsigned char)ELF64_ST_BIND(s.st_info), s.st_shndx,
                s.st_value, s.st_size});
        }
    }
    return true;
}

// Data objects with a place in a section: undefined symbols are only references, and absolute ones
// are plain numbers, not memory.
bool defines_object(const ElfSym &s)
{
    return s.type == STT_OBJECT && s.shndx != SHN_UNDEF && s.shndx != SHN_ABS;
}

// What the game's archives define: the names of their global objects and
// the source files (as their STT_FILE symbols name them) of their members,
// with how many members name each.
struct GameNames {
    std::map<std::string, std::pair<std::string, std::string>> globals;  // library, source
    std::map<std::string, int> files;
    std::map<std::string, std::string> file_library;
};

// Walks the members of an ar file: an 8-byte magic, then for each member a 60-byte header, with
// the name in the first 16 bytes and the size in decimal at byte 48, followed by the contents.
bool read_archive(const std::string &path, const std::string &library, GameNames *names, std::string *why)
{
    const std::string ar = file_bytes(path);
    if (ar.compare(0, 8, "!<arch>\n") != 0) {
        *why = "not an archive: " + path;
        return false;
    }
    size_t at = 8;
    while (at + 60 <= ar.size()) {
        const std::string head = ar.substr(at, 60);
        const size_t size = std::strtoul(head.substr(48, 10).c_str(), nullptr, 10);
        const std::string name = head.substr(0, 16);
        at += 60;
        if (at + size > ar.size()) {
            *why = "archive member past the end: " + path;
            return false;
        }
        // The members "/" and "//" are the archive's index and its table of long names. A name
        // like "/123" is a real member whose long name lies in that table, so it is kept.
        if (name[0] != '/' || (name[1] != ' ' && name[1] != '/')) {
            ElfImage elf;
            // A member that is not a 64-bit ELF object is passed over without an error.
            if (read_elf(ar.substr(at, size), &elf)) {
                std::string file;
                for (const ElfSym &s : elf.syms) {
                    if (s.type == STT_FILE) {
                        // A file symbol stands before the locals of its source, and globals come
                        // after all locals, so the last file name seen is the source of the
                        // globals that follow.
                        file = s.name;
                        names->files[s.name]++;
                        names->file_library[s.name] = library;
                    } else if (defines_object(s) && s.bind != STB_LOCAL) {
                        names->globals[s.name] = {library, file};
                    }
                }
            }
        }
        // Members start at even offsets: one of 101 bytes takes up 102.
        at += size + (size & 1);
    }
    return true;
}

// Opened once and kept for the whole run. Reading the program's memory through this file turns an
// unmapped address into a failed read instead of a crash.
int self_mem_fd()
{
    static int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    return fd;
}

// The program itself is the first object listed, and returning 1 stops the walk there. Its load
// offset is what must be added to symbol values, 0 for a program linked at a fixed address.
int first_object(struct dl_phdr_info *info, size_t, void *data)
{
    *static_cast<uintptr_t *>(data) = info->dlpi_addr;
    return 1;
}

} // namespace

// Names without the "lib" in front and the ".a" behind: "korvath_game" is read from
// libkorvath_game.a.
const std::vector<std::string> &game_library_names()
{
    static const std::vector<std::string> names = {"korvath_game", "qvlibrary_general", "qvlibrary_sdl2",
        "qvlumivor", "kvrendersoft", "qvsoundlib", "qvsmacklib"};
    return names;
}

namespace {

// The globals of the game in this program, from its symbol table: the same
// for the program's whole run, so read once.
std::vector<StateRegion> game_symbol_regions(std::string *why)
{
    static std::vector<StateRegion> cached;
    // Only a full result is kept, so a failed call is tried again from the start the next time.
    if (!cached.empty())
        return cached;
    GameNames game;
    for (const std::string &lib : game_library_names())
        if (!read_archive(built_program(("lib" + lib + ".a").c_str()), lib, &game, why))
            return {};
    ElfImage self;
    if (!read_elf(file_bytes("/proc/self/exe"), &self) || self.syms.empty()) {
        *why = "no symbol table in /proc/self/exe";
        return {};
    }
    uintptr_t base = 0;
    dl_iterate_phdr(first_object, &base);
    std::vector<StateRegion> regions;
    std::map<std::string, int> files_seen;
    std::string file;
    for (const ElfSym &s : self.syms) {
        if (s.type == STT_FILE) {
            // Local symbols belong to the last file symbol before them; the counts serve the check
            // for shared names at the end.
            file = s.name;
            files_seen[file]++;
            continue;
        }
        // Objects without a size have no bytes to dump, and a section index past the table marks
        // no ordinary section.
        if (!defines_object(s) || s.size == 0 || s.shndx >= self.sections.size())
            continue;
        const Elf64_Shdr &sec = self.sections[s.shndx];
        // Constants cannot change, so only writable sections that take up memory count.
        // Thread-local objects are left out because their value is an offset into a thread's
        // block, not an address.
        if ((sec.sh_flags & (SHF_WRITE | SHF_ALLOC)) != (SHF_WRITE | SHF_ALLOC) || (sec.sh_flags & SHF_TLS))
            continue;
        // A local object is the game's if its source is in the archives, a global one if its name
        // is.
        const bool ours = s.bind == STB_LOCAL ? game.files.count(file) != 0 : game.globals.count(s.name) != 0;
        if (!ours)
            continue;
        // File-local names repeat across files: the file makes them one.
        if (s.bind == STB_LOCAL)
            regions.push_back(StateRegion{file + ":" + s.name, base + s.value, s.size, game.file_library[file], file});
        else
            regions.push_back(StateRegion{s.name, base + s.value, s.size, game.globals[s.name].first,
                game.globals[s.name].second});
    }
    // A source of the game and one of the tests with one name would make
    // the tests' file-local objects look like the game's.
    for (const auto &[name, count] : game.files)
        if (files_seen[name] > count) {
            *why = "the source name " + name + " is the game's and another's";
            // Fewer copies than in the archives are fine, as the linker leaves out members that
            // nothing needs; only a surplus shows a foreign source.
            return {};
        }
    // Kept only once the check for shared source names has passed.
    cached = regions;
    return regions;
}

} // namespace

// The symbols come from the cache, but the buffers, meshes and mech data are looked up anew at
// each call, since their pointers and sizes change with the loaded level. Take the regions again
// after a load.
std::vector<StateRegion> game_state_regions(std::string *why)
{
    std::vector<StateRegion> regions = game_symbol_regions(why);
    if (regions.empty())
        return {};
    // Each row as its array lies now: the map's arrays lie in the loaded
    // map file, where the map load points them, and a row's own block is
    // then part of that file's place.
    for (int i = 0; i < MemG_COUNT && mem_game[i].BufferPtr != nullptr; i++) {
        // BufferPtr points to the game's pointer variable, so this reads where the array lies now.
        // A null means nothing is allocated for the row.
        const void *at = *mem_game[i].BufferPtr;
        if (at == nullptr)
            continue;
        // The big map always counts in full, whatever its row says.
        const size_t items = i == MemG_MY_BIG_MAP ? (size_t)MAP_TILES_COUNT : (size_t)mem_game[i].N;
        // These regions, like the meshes and mech data below, carry no library name, and
        // poison_state passes over them for that reason.
        regions.push_back(
            StateRegion{std::string("mem_game:") + mem_game[i].Name, (uintptr_t)at, items * mem_game[i].ItemSize});
    }
    // The rest of the map that is used where it was loaded: the walk meshes
    // up to their high-water marks, and the mech data laid out after the map
    // once the level has made a mech (before, that place holds whatever last
    // used the map buffer's end, which nothing reads).
    for (int s = 0; s < TRIANGULATIONS_COUNT; s++) {
        const Triangulation &t = triangulation[s];
        const TrSlotArrays &a = triangulation_arrays[s];
        // Only the used part is taken, so two dumps may hold a mesh at different sizes;
        // compare_state then reports the whole region as different.
        if (a.Triangles != nullptr && t.ix_Triangles > 0)
            regions.push_back(StateRegion{"mesh " + std::to_string(s) + " triangles", (uintptr_t)a.Triangles,
                (size_t)t.ix_Triangles * sizeof(TrTriangle)});
        if (a.Points != nullptr && t.ix_Points > 0)
            regions.push_back(StateRegion{"mesh " + std::to_string(s) + " points", (uintptr_t)a.Points,
                (size_t)t.ix_Points * sizeof(TrPoint)});
    }
    if (unkn_mech_stct7 != nullptr && unkn_mech_arr3 != nullptr && unkn_mech_var11 != 0)
        regions.push_back(StateRegion{"mech data", (uintptr_t)unkn_mech_stct7, mech_data_size()});
    return regions;
}

// Writes one record after another without a file header, in the layout that read_state_dump
// expects. The region list must not be empty, or no file is made.
bool write_state_dump(const std::string &path, std::string *why)
{
    const std::vector<StateRegion> regions = game_state_regions(why);
    if (regions.empty())
        return false;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *why = "cannot write " + path;
        return false;
    }
    std::string bytes;
    for (const StateRegion &r : regions) {
        bytes.resize(r.size);
        // A short read counts as a failure too: it means the region runs into memory that is not
        // mapped.
        if (pread(self_mem_fd(), bytes.data(), r.size, (off_t)r.addr) != (ssize_t)r.size) {
            *why = "cannot read " + r.name;
            std::fclose(f);
            return false;
        }
        // A record is the name's length in 4 bytes, the name, the size in 8 bytes, then the
        // contents, all in the machine's own byte order. A 3-letter name with 8 bytes of data
        // takes 4 + 3 + 8 + 8 = 23 bytes.
        const u32 len = (u32)r.name.size();
        const u64 size = r.size;
        std::fwrite(&len, sizeof len, 1, f);
        std::fwrite(r.name.data(), 1, len, f);
        std::fwrite(&size, sizeof size, 1, f);
        std::fwrite(bytes.data(), 1, r.size, f);
    }
    // Buffered data may reach the disk only at the close, so its result decides.
    return std::fclose(f) == 0;
}

namespace {

// The program's mapped address ranges, as the kernel lists them, all or
// only the writable ones (what was relocated and then made read-only is not).
std::vector<std::pair<uintptr_t, uintptr_t>> mapped_ranges(bool writable)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> out;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    for (int n = 0; n < 100000 && std::getline(maps, line); n++) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {};
        // A line starting "1000-2000 rw-p" gives the range from 0x1000 up to but not including
        // 0x2000, and the second letter of the permissions tells whether it can be written.
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) == 3 && (!writable || perms[1] == 'w'))
            out.emplace_back((uintptr_t)lo, (uintptr_t)hi);
    }
    return out;
}

} // namespace

// Flips the lowest bit of each byte that the callback picks, in the game's own variables, and
// returns how many were changed. Left out before the callback is asked: regions without a library,
// memory that cannot be written, tables unchanged since program start, and whole words that are
// zero or look like pointers.
size_t poison_state(const std::vector<StateRegion> &regions, const StateDump &program_start,
    bool (*poisoned)(const StateRegion &r, size_t at))
{
    const auto ranges = mapped_ranges(false);
    const auto writable = mapped_ranges(true);
    // Tests the value alone: a plain number that happens to fall into a mapped range is taken for
    // a pointer and spared as well.
    auto points_into_memory = [&](u64 v) {
        for (const auto &[lo, hi] : ranges)
            if (v >= lo && v < hi)
                return true;
        return false;
    };
    size_t changed = 0;
    for (const StateRegion &r : regions) {
        bool can_write = false;
        // The region must lie inside a single writable range. Data made read-only after relocation
        // fails here although its section is marked writable, and writing to it would crash.
        for (const auto &[lo, hi] : writable)
            can_write |= r.addr >= lo && r.addr + r.size <= hi;
        if (r.library.empty() || !can_write)
            continue;
        const auto is = program_start.find(r.name);
        // Without an entry of the same name and size there is nothing to compare with, and the
        // region is treated as changed.
        const std::string *start = is != program_start.end() && is->second.size() == r.size ? &is->second : nullptr;
        unsigned char *bytes = reinterpret_cast<unsigned char *>(r.addr);
        // Words are judged by this copy, not by bytes the loop has already flipped.
        const std::string before(reinterpret_cast<const char *>(bytes), r.size);
        // Data that started with non-zero contents and still holds them is most likely a fixed
        // table and is skipped. A region that started as zeros and still is goes on, but its whole
        // words are left out below.
        if (start != nullptr && *start == before && start->find_first_not_of('\0') != std::string::npos)
            continue;
        uintptr_t word_seen = 0;
        bool word_left_out = false;
        for (size_t at = 0; at < r.size; at++) {
            // Pointers lie on 8-byte boundaries, so the address is rounded down: 0x1003 belongs to
            // the word at 0x1000.
            const uintptr_t word = (r.addr + at) & ~(uintptr_t)7;
            // The word is judged once, at its first byte, and the answer holds for the rest of it.
            // The test for at == 0 makes sure the first word is judged too.
            if (word != word_seen || at == 0) {
                word_seen = word;
                word_left_out = false;
                // A word that sticks out of the region is not read, so its bytes go to the
                // callback. A 4-byte counter holding 0 can thus be changed, while a zero 8-byte
                // word cannot, as it may be a null pointer.
                if (word >= r.addr && word + 8 <= r.addr + r.size) {
                    u64 v;
                    std::memcpy(&v, before.data() + (word - r.addr), sizeof v);
                    word_left_out = v == 0 || points_into_memory(v);
                }
            }
            if (word_left_out)
                continue;
            if (!poisoned(r, at))
                continue;
            // Flipping a bit always changes the byte, whatever it held: 0x41 becomes 0x40.
            bytes[at] ^= 0x01;
            changed++;
        }
    }
    return changed;
}

// The same regions as write_state_dump, kept in memory by name. On a failed read, out holds the
// regions read before it.
bool take_state_dump(StateDump *out, std::string *why)
{
    const std::vector<StateRegion> regions = game_state_regions(why);
    out->clear();
    for (const StateRegion &r : regions) {
        std::string bytes(r.size, '\0');
        if (pread(self_mem_fd(), bytes.data(), r.size, (off_t)r.addr) != (ssize_t)r.size) {
            *why = "cannot read " + r.name;
            return false;
        }
        (*out)[r.name] = std::move(bytes);
    }
    // No regions at all is a failure, with the reason already set by game_state_regions.
    return !out->empty();
}

bool read_state_dump(const std::string &path, StateDump *out)
{
    const std::string all = file_bytes(path);
    size_t at = 0;
    out->clear();
    while (at < all.size()) {
        u32 len;
        u64 size;
        // Each part is checked against the end before it is copied, so a file cut off in the
        // middle gives false; the records read before the cut stay in out.
        if (at + sizeof len > all.size())
            return false;
        std::memcpy(&len, all.data() + at, sizeof len);
        at += sizeof len;
        if (at + len + sizeof size > all.size())
            return false;
        std::string name = all.substr(at, len);
        at += len;
        std::memcpy(&size, all.data() + at, sizeof size);
        at += sizeof size;
        if (at + size > all.size())
            return false;
        (*out)[name] = all.substr(at, size);
        at += size;
    }
    return !out->empty();
}

std::vector<StateDiff> compare_state(const StateDump &a, const StateDump &b, const std::vector<std::string> &skip)
{
    const std::set<std::string> skipped(skip.begin(), skip.end());
    std::vector<StateDiff> diffs;
    // The names of both dumps together: a region found in only one is still visited, each name
    // once and in sorted order.
    std::set<std::string> names;
    for (const auto &[name, bytes] : a)
        names.insert(name);
    for (const auto &[name, bytes] : b)
        names.insert(name);
    for (const std::string &name : names) {
        if (skipped.count(name) != 0)
            continue;
        const auto ia = a.find(name), ib = b.find(name);
        StateDiff d;
        d.name = name;
        // Offsets mean nothing when a region is missing or its size differs, so it is listed
        // whole, with the size it has in a: 16 against 24 bytes gives 16 differing. A region found
        // only in b is listed with 0 bytes.
        if (ia == a.end() || ib == b.end() || ia->second.size() != ib->second.size()) {
            d.size = ia == a.end() ? 0 : ia->second.size();
            d.bytes = d.size;
            diffs.push_back(d);
            continue;
        }
        const std::string &x = ia->second, &y = ib->second;
        if (x == y)
            continue;
        d.size = x.size();
        for (size_t i = 0; i < x.size(); i++) {
            if (x[i] == y[i])
                continue;
            d.bytes++;
            // All differing bytes are counted, but only the first 64 are kept. offsets, first and
            // second grow together, so the same index fits all three.
            if (d.offsets.size() < 64) {
                d.offsets.push_back(i);
                d.first += x[i];
                d.second += y[i];
            }
        }
        diffs.push_back(d);
    }
    return diffs;
}

std::string demangled(const std::string &name)
{
    // The part up to the last colon, such as the source file, is kept as it is and only the symbol
    // after it is demangled: "a.cpp:_ZL3foo" becomes "a.cpp:foo".
    const size_t colon = name.rfind(':');
    const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
    std::string sym = colon == std::string::npos ? name : name.substr(colon + 1);
    // A compiler that splits a file-local record into its fields names each
    // part after the record with a ".N" suffix: the part goes by the record.
    const size_t dot = sym.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < sym.size()
        && sym.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        sym.resize(dot);
    int status = 0;
    char *d = abi::__cxa_demangle(sym.c_str(), nullptr, nullptr, &status);
    // A name that is not mangled, such as a C symbol, stays as it was.
    std::string out = prefix + (status == 0 && d != nullptr ? d : sym);
    // The demangler allocates its result with malloc, so it is freed here; on failure this frees a
    // null, which does nothing.
    std::free(d);
    return out;
}

// Gives a line such as "counter (4 bytes): 1 differ; +2: 00/01", with the first dump's byte before
// the slash and at most six offsets shown.
std::string describe(const StateDiff &d)
{
    std::string s = demangled(d.name) + " (" + std::to_string(d.size) + " bytes): " + std::to_string(d.bytes)
        + " differ";
    for (size_t k = 0; k < d.offsets.size() && k < 6; k++) {
        char buf[48];
        // Going through u8 keeps a byte above 0x7f at two digits; a signed char would print as
        // ffffffff and the like.
        std::snprintf(buf, sizeof buf, "%s +%zu: %02x/%02x", k == 0 ? ";" : ",", d.offsets[k],
            (unsigned)(u8)d.first[k], (unsigned)(u8)d.second[k]);
        s += buf;
    }
    return s;
}
