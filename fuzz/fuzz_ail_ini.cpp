// libFuzzer target for the driver .INI reader: the input is the file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "ail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/fuzz_ail_ini." + std::to_string(getpid()) + ".ini";
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return 0;
    fwrite(data, 1, size, fp);
    fclose(fp);
    AilIniRecord rec;
    if (AIL_read_INI(&rec, path.c_str()) == 1) {
        // Both names end inside the record.
        if (memchr(rec.driver_name, 0, sizeof(rec.driver_name)) == nullptr
            || memchr(rec.device_name, 0, sizeof(rec.device_name)) == nullptr || rec.driver_name[0] == '\0'
            || rec.device_name[0] == '\0')
            __builtin_trap();
    }
    return 0;
}
