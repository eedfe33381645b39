// .ini lexer speed: a typical reader walking a large configuration text
// (sections, comments, integers, named values, whole-line strings).
#include <benchmark/benchmark.h>

#include <string>

#include "lqini.h"

namespace {

// Times two ways of using the .ini lexer on one generated text. `make_text` repeats a section of
// fixed shape, and the first benchmark reads it line by line, picking a value reader by the key
// number that `LqIniRecognizeKey` finds in `keys`. The second looks up the last section by name.
// Both build the text before the loop and start a new parser on each run.
enum { K_SPEED = 1, K_RANGE, K_MODE, K_NAME, K_FLAGS };

// The entry with a null name ends the table, here and in `modes`.
const TqNamedEnum keys[] = {
    {"Speed", K_SPEED}, {"Range", K_RANGE}, {"Mode", K_MODE}, {"Name", K_NAME}, {"Flags", K_FLAGS}, {nullptr, 0},
};

const TqNamedEnum modes[] = {{"NEVER", 0}, {"ALWAYS", 1}, {"SOMETIMES", 2}, {nullptr, 0}};

std::string make_text(int sections)
{
    std::string t;
    for (int s = 0; s < sections; s++) {
        t += "[entry" + std::to_string(s) + "]\r\n";
        t += "; generated entry " + std::to_string(s) + "\r\n";
        t += "Speed = " + std::to_string(s * 37 % 1000) + "\r\n";
        // Decimal digits behind a hexadecimal prefix: section 5 gives "0x105", which is 261. The
        // sum stays between 100 and 899, so there are always three digits.
        t += "Range=0x" + std::to_string(100 + s % 800) + "\r\n";
        t += "  Mode = always\r\n";
        t += "Name = \"Entry number " + std::to_string(s) + "\"\r\n";
        t += "Flags = 010\r\n";
        // This name is missing from `keys`, so the reader also has to pass over a key it does not
        // know.
        t += "Unknown = 5\r\n\r\n";
    }
    return t;
}

void BM_IniReadAllSections(benchmark::State &state)
{
    const std::string text = make_text(8000);
    long long sum = 0;
    for (auto _ : state) {
        TqIniParser p;
        LqIniParseStart(&p, text.data(), (s32)text.size());
        // Walk every key of every section as a reader does.
        for (;;) {
            // Tested for the end of the text before a value is read; a key without a case falls to
            // the default and its line is skipped.
            int k = LqIniRecognizeKey(&p, keys);
            if (k == LQ_INI_END_OF_TEXT)
                break;
            // Zeroed for each line, so that a read that stores nothing adds nothing to the sum.
            s32 v = 0;
            char buf[64];
            switch (k) {
            case K_SPEED:
            case K_RANGE:
            case K_FLAGS:
                LqIniValueGetLongInt(&p, &v);
                sum += v;
                break;
            case K_MODE:
                sum += LqIniValueGetNamedEnum(&p, modes);
                break;
            case K_NAME:
                sum += LqIniValueGetStrWhole(&p, buf, sizeof(buf));
                break;
            default:
                break;
            }
            if (!LqIniSkipToNextLine(&p))
                break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["text_kib"] = (double)text.size() / 1024.0;
}
BENCHMARK(BM_IniReadAllSections)->Unit(benchmark::kMillisecond);

// Section look-up from the start of the text, the other common pattern.
void BM_IniFindLastSection(benchmark::State &state)
{
    const std::string text = make_text(8000);
    for (auto _ : state) {
        TqIniParser p;
        LqIniParseStart(&p, text.data(), (s32)text.size());
        // The name must match the count given to `make_text`: 8000 sections are numbered from 0 to
        // 7999. The search thus passes nearly the whole text, which is why the full size is
        // counted as processed.
        int r = LqIniFindSection(&p, "entry7999");
        if (r != 1)
            state.SkipWithError("section not found");
        benchmark::DoNotOptimize(p.Pos);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_IniFindLastSection)->Unit(benchmark::kMillisecond);

} // namespace
