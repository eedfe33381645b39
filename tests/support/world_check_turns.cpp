// The turn step that runs the world check; see world_check.h.
#include "world_check.h"

#include "game.h"
#include "thing_process.h"

namespace {
std::string first_fault;
u32 turns_checked;
} // namespace

void checked_world_turn()
{
    process_things();
    // The world step still runs after a fault; the check alone is skipped, so later damage cannot
    // replace the first report.
    if (!first_fault.empty())
        return;
    // Counted before the check, so the turn that shows the fault is included.
    turns_checked++;
    const std::string fault = world_check();
    if (!fault.empty())
        first_fault = "after turn " + std::to_string(gameturn) + ": " + fault;
}

const std::string &world_check_first_fault() { return first_fault; }

u32 world_check_turns_checked() { return turns_checked; }

void world_check_reset()
{
    first_fault.clear();
    turns_checked = 0;
}
