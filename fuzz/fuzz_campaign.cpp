// libFuzzer target for the campaign files, the cities file and the campaign
// texts: the first byte chooses the reader, the rest is written as its file
// into a temporary installation and read through the real reader. Every
// count, head and offset must stay within its table afterwards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "cybmods.h"
#include "fx_conf.h"
#include "fx_textarchive.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "weapon.h"

namespace {

// The first input byte packs two values: byte % RD_COUNT picks the reader and byte / RD_COUNT is
// its argument. With six readers, byte 20 gives RD_CITIES (20 % 6 = 2) with argument 3, and the
// argument never passes 42. Adding a reader changes what the first byte of every saved input
// means.
enum Reader : uint8_t {
    RD_MISSIONS = 0,
    RD_CAMPAIGN_LIST,
    RD_CITIES,
    RD_NETSCAN_TEXT,
    RD_NAMES_TEXT,
    RD_CITY_TEXT,
    RD_COUNT,
};

std::vector<uint8_t> engine(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);

// Names are relative, so set_up_once must already have moved into the temporary directory. Mode
// "wb" cuts off whatever an earlier input left under the same name.
void put_file(const std::string &name, const uint8_t *data, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    FILE *f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    // An empty vector's data() may be null, so fwrite is skipped; the file still exists, with no
    // bytes.
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void put_archive_entry(const char *name, const uint8_t *data, size_t size)
{
    // Index and data come from one archive build and must be written as a pair. The "c0" in both
    // names matches the TextFnMk given to campaign 0 for every input.
    FxTextArchive a = fx_text_archive({{name, FxBytes(data, data + size)}});
    put_file("language/eng/alltext-c0.idx", a.Idx.data(), a.Idx.size());
    put_file("language/eng/alltext-c0.wad", a.Wad.data(), a.Wad.size());
}

void set_up_once()
{
    // The directory change and the table pointers last for the whole process, so later inputs
    // reuse them.
    static bool done = false;
    if (done)
        return;
    done = true;
    char tmpl[] = "/tmp/kv_fuzz_campaign_XXXXXX";
    // mkdtemp fills in the template in place, so chdir must come second to see the finished name.
    if (::mkdtemp(tmpl) == nullptr || ::chdir(tmpl) != 0)
        std::abort();
    engine_mem_alloc_ptr = engine.data();
    engine_mem_alloc_size = (u32)engine.size();
    game_used_objectives = used.data();
    current_map = 1000;
    int k = 0;
    // Kind 1 goes to slot 0. The null-name terminator follows the last entry and can land at index
    // WEAPON_TYPES_COUNT, whereas the mod loop below stops one earlier to keep its terminator
    // within MOD_TYPES_COUNT.
    for (int w = 1; w < FX_WEAPON_KINDS && k < WEAPON_TYPES_COUNT; w++)
        weapon_names[k++] = TqNamedEnum{fx_weapon_name(w), w};
    weapon_names[k] = TqNamedEnum{nullptr, 0};
    k = 0;
    for (int m = 1; m < FX_CYBMOD_KINDS && k < MOD_TYPES_COUNT - 1; m++)
        mod_names[k++] = TqNamedEnum{fx_cybmod_name(m), m};
    mod_names[k] = TqNamedEnum{nullptr, 0};
}

void check_missions()
{
    // The counters are one past the last used entry, so equality with the capacity is a full
    // table. Campaign and mission strings share one pool, hence the check on their sum.
    if (next_mission > MISSIONS_MAX_COUNT || next_used_objective > USED_OBJECTIVES_COUNT
        || next_mission_netscan_objective > MISSION_NETSCAN_OBJECTIVES_COUNT
        || (u32)campaign_strings_len + mission_strings_len > CAMPAIGN_STRINGS_POOL_SIZE)
        __builtin_trap();
    const char *pool = campaign_strings_pool();
    for (u16 i = 0; i < next_mission; i++) {
        const Mission &m = mission_list[i];
        if (m.Name != nullptr && (m.Name < pool || m.Name >= pool + CAMPAIGN_STRINGS_POOL_SIZE))
            __builtin_trap();
        if ((u32)m.NetscanHead + m.NetscanCount > MISSION_NETSCAN_OBJECTIVES_COUNT)
            __builtin_trap();
        // Triggers are mission indexes, so they must be below next_mission; 0 always passes inside
        // this loop.
        for (int t = 0; t < 3; t++)
            if (m.SpecialTrigger[t] >= next_mission || m.SuccessTrigger[t] >= next_mission
                || m.FailTrigger[t] >= next_mission)
                __builtin_trap();
        if (m.SuccessHead >= next_used_objective || m.FailHead >= next_used_objective)
            __builtin_trap();
        // No level is loaded (no objective's map matches): the chains are
        // walked without binding targets.
        fix_mission_used_objectives((s16)i);
        (void)mission_has_fail_email_or_triggers(i);
    }
    missions_clear_bank_tests();
    (void)find_mission_with_map_and_level(1, 1);
    load_netscan_objectives(1, 1);
    if (netscan_objectives_count > NETSCAN_OBJECTIVES_COUNT)
        __builtin_trap();
    // The city marks walk the triggers of the missions just read.
    num_cities = 2;
    cities[0].MapsNo[0] = 1;
    cities[1].MapsNo[0] = 2;
    next_brief = BRIEFS_MAX_COUNT;
    // The product wraps at 256, for instance 12 * 23 = 276 becomes 20, and it is not limited to
    // the missions loaded.
    for (u16 b = 0; b < BRIEFS_MAX_COUNT; b++)
        brief_store[b].Mission = (u8)(b * 23);
    activate_cities(0);
    (void)find_mission_for_city_in_brief(1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    set_up_once();
    if (size < 1)
        return 0;
    const Reader reader = (Reader)(data[0] % RD_COUNT);
    const uint8_t arg = data[0] / RD_COUNT;
    data++, size--;
    // State left by the previous input would make a result depend on run order; check_missions
    // also counts this length in its pool sum.
    campaign_strings_len = 0;
    background_type = 0;
    campaigns[0] = Campaign{};
    campaigns[0].TextFnMk = "c0";
    switch (reader) {
    case RD_MISSIONS:
        put_file("conf/miss000.ini", data, size);
        load_missions(0);
        check_missions();
        break;
    case RD_CAMPAIGN_LIST:
        put_file("conf/miss000.ini", data, size);
        load_campaigns();
        // Only miss000.ini is ever written here, so at most one campaign can be selectable.
        if (campaign_strings_len > CAMPAIGN_STRINGS_POOL_SIZE || selectable_campaigns_count() > 1)
            __builtin_trap();
        (void)current_campaign_text_mark();
        break;
    case RD_CITIES:
        put_file("conf/cities.ini", data, size);
        load_city_data();
        if (num_cities > CITIES_MAX_COUNT)
            __builtin_trap();
        for (u8 c = 0; c < num_cities; c++) {
            cities[c].Info = (u8)(arg * 7);
            recount_city_credit_reward(c);
        }
        (void)find_closest_city((u16)(arg * 1000), 65535);
        break;
    case RD_NETSCAN_TEXT:
        put_archive_entry("NETSCAN.TXT", data, size);
        netscan_objectives_count = arg;
        (void)load_netscan_text_data(arg % 4, arg % 3);
        // The whole table is checked, not just the first arg entries.
        for (int i = 0; i < NETSCAN_OBJECTIVES_COUNT; i++)
            if (netscan_objectives[i].TextOffset >= MEMLOAD_TEXT_BUF_SIZE)
                __builtin_trap();
        netscan_objectives_count = 0;
        break;
    case RD_NAMES_TEXT:
        put_archive_entry("NAMES.TXT", data, size);
        (void)load_mission_name_text(arg);
        if (std::memchr(mission_name, '\0', sizeof(mission_name)) == nullptr)
            __builtin_trap();
        break;
    case RD_CITY_TEXT:
        put_archive_entry("CITY.TXT", data, size);
        // The extra 1 lets the count reach CITIES_MAX_COUNT itself, a full table.
        num_cities = (u8)(arg % (CITIES_MAX_COUNT + 1));
        load_city_prop_text();
        for (u8 c = 0; c < num_cities; c++)
            for (u8 line = 0; line < CITY_TEXT_LINES; line++)
                if (std::strlen(city_property_text(c, line)) >= MEMLOAD_TEXT_BUF_SIZE)
                    __builtin_trap();
        break;
    default:
        break;
    }
    return 0;
}
