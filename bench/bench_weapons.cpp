// Weapon definitions reader speed: the sample's "weapons.ini", and 1 MiB of
// sections with the weapon sections behind all the others, so that every
// section search walks the whole text.
#include <benchmark/benchmark.h>

#include <string>

#include "fx_conf.h"
#include "weapon.h"

namespace {

// Other sections first, then the sample's weapon sections; 1 MiB in all.
std::string make_big_text()
{
    const std::string sample = fx_weapons_ini_text();
    const size_t weapons_at = sample.find("[weapon0]");
    std::string text = sample.substr(0, weapons_at);
    for (int s = 0; text.size() + (sample.size() - weapons_at) < WEAPONS_CONF_MAX_LEN - 200; s++) {
        text += "[spare" + std::to_string(s) + "]\n";
        text += "; a section the reader never asks for\n";
        text += "Name = SPARE" + std::to_string(s % 1000) + "\nRangeBlocks = 5\nCost = 12300\n\n";
    }
    text += sample.substr(weapons_at);
    return text;
}

void read_bench(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        reset_weapon_defs();
        read_weapons_conf_text("conf/weapons.ini", text.data(), (s32)text.size());
        benchmark::DoNotOptimize(weapon_defs[32].Cost);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["bytes"] = (double)text.size();
}

void BM_ReadWeaponsSample(benchmark::State &state)
{
    read_bench(state, fx_weapons_ini_text());
}
BENCHMARK(BM_ReadWeaponsSample)->Unit(benchmark::kMicrosecond);

void BM_ReadWeapons1MiBWeaponSectionsLast(benchmark::State &state)
{
    read_bench(state, make_big_text());
}
BENCHMARK(BM_ReadWeapons1MiBWeaponSectionsLast)->Unit(benchmark::kMillisecond);

} // namespace
