// Every allocation of a test program through operator new is counted, so that
// a test can show that a step allocates nothing (the count before and after).
#pragma once

long kv_allocation_count();
