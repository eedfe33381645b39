/*
 * Reports a failed assertion to the log and standard error, flushes the latter, then aborts the
 * program.
 */
#include "lqassert.h"

#include <cstdio>
#include <cstdlib>

#include "lqlog.h"

void LqAssertFail(const char *expr, const char *source, int line)
{
    LqErrorLog("Assertion failed: %s, file %s, line %d\n", expr, source, line);
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expr, source, line);
    fflush(stderr);
    abort();
}
