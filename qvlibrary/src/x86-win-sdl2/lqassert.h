// Assertions on internal invariants: a failed one names the source and the
// expression, in the log and on standard error, and ends the program.
#pragma once

[[noreturn]] void LqAssertFail(const char *expr, const char *source, int line);

// source is the module's path as the program names it ("../../src/game").
#define LQASSERT(expr, source) \
    do { \
        if (!(expr)) \
            LqAssertFail(#expr, source, __LINE__); \
    } while (0)
