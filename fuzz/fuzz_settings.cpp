// libFuzzer target for the user settings: the input is read as the settings
// file of a player without a login name, then as "keys.dat".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "options.h"
#include "savegame.h"
#include "user_settings.h"

namespace {

void put_file(const char *name, const uint8_t *data, size_t size)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc).write((const char *)data, (std::streamsize)size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        char tmpl[] = "/tmp/kvfuzzsetXXXXXX";
        if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0)
            std::abort();
        std::filesystem::create_directories("qdata/savegame");
        return true;
    }();
    (void)once;
    login_name[0] = '\0';
    std::filesystem::remove("qdata/savegame/keys.dat");
    put_file("qdata/savegame/default.ini", data, size);
    read_user_settings();
    put_file("qdata/savegame/keys.dat", data, size);
    reload_salt_from_keys();
    return 0;
}
