// libFuzzer target for the interface strings file: the input is the file.
// It is listed straight from a copy with one spare NUL (nothing may be read
// past it, the file ended or not), then written as "guitext.dat" and loaded the way
// start-up does; every caption is read and the texts built from captions
// are formed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "dirs.h"
#include "fetext.h"
#include "keyboard.h"

namespace {

std::string dir;

void touch_every_caption()
{
    size_t total = 0;
    for (int i = 0; i < STRINGS_MAX; i++) {
        if (gui_strings[i] == nullptr)
            std::abort();
        total += std::strlen(gui_strings[i]);
    }
    char buf[64];
    snprint_dh_time_duration(buf, sizeof(buf), 1, 2);
    snprint_dh_time_duration(buf, sizeof(buf), 2, 1);
    char name[GAMEKEY_TEXT_MAX + 1];
    for (u16 gkey = GAMEKEY_UP; gkey <= GAMEKEY_RIGHT; gkey++) {
        sprint_gamekey_combination_joy(name, gkey);
        if (std::strlen(name) > GAMEKEY_TEXT_MAX)
            std::abort();
    }
    (void)total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (dir.empty()) {
        char tmpl[] = "/tmp/kv_fuzz_guitext_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            std::abort();
        dir = tmpl;
    }
    // Straight from memory, with the one spare NUL the loader adds behind
    // the file's bytes.
    std::vector<char> copy(data, data + size);
    copy.push_back('\0');
    create_strings_list(gui_strings, copy.data(), copy.data() + size);
    touch_every_caption();

    // Through the file, as start-up reads it.
    std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", dir.c_str());
    std::string fname = dir + "/guitext.dat";
    FILE *f = std::fopen(fname.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    read_strings_file();
    create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end);
    touch_every_caption();
    return 0;
}
