// The sound interface's timer service and digital driver service, over the
// recording OpenAL stand-in.
#include <benchmark/benchmark.h>

#include <vector>

#include "ail.h"
#include "ailss.h"
#include "fake_al.h"

namespace {

DigDriver *start_driver()
{
    fake_al_install();
    fake_al.RecordPieces = false;
    AIL_startup();
    DigDriver *dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
    fake_clock_us += 1000;
    AIL_API_timer();
    return dig;
}

// The service at an event pump when no timer is due: one clock reading and
// sixteen status tests.
void BM_TimerServiceNothingDue(benchmark::State &state)
{
    DigDriver *dig = start_driver();
    for (auto _ : state)
        AIL_API_timer();
    AIL_uninstall_DIG_driver(dig);
    AIL_shutdown();
}
BENCHMARK(BM_TimerServiceNothingDue);

// The same with the wall clock read (the driver's timer stopped, so that
// nothing falls due as time passes).
void BM_TimerServiceNothingDueWallClock(benchmark::State &state)
{
    DigDriver *dig = start_driver();
    AIL_stop_timer(dig->timer);
    AIL_set_ms_clock(nullptr);
    for (auto _ : state)
        AIL_API_timer();
    AIL_uninstall_DIG_driver(dig);
    AIL_shutdown();
}
BENCHMARK(BM_TimerServiceNothingDueWallClock);

// One digital service with 16 looping handles, each giving back one played
// piece and queueing the next.
void BM_DigServe16Playing(benchmark::State &state)
{
    DigDriver *dig = start_driver();
    std::vector<u8> pcm(8192, 0x80);
    std::vector<SNDSAMPLE *> handles;
    for (int i = 0; i < 16; i++) {
        SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
        AIL_set_sample_address(s, pcm.data(), (u32)pcm.size());
        AIL_set_sample_loop_count(s, 0);
        AIL_set_sample_pan(s, i * 8);
        AIL_start_sample(s);
        handles.push_back(s);
    }
    SS_serve(dig);
    for (auto _ : state) {
        for (SNDSAMPLE *s : handles)
            fake_al_process(s->source, 1);
        SS_serve(dig);
    }
    state.counters["queued"] = (double)handles[0]->queued;
    fake_clock_step_us = 1000;
    AIL_uninstall_DIG_driver(dig);
    AIL_shutdown();
}
BENCHMARK(BM_DigServe16Playing);

} // namespace
