// An in-process stand-in for the IPX datagram driver: up to eight machines,
// each with its own network context, run in one process on one virtual
// clock. Every machine runs on its own thread, but only one runs at a time:
// each driver call and each pause hands over to the next machine, and the
// clock moves on by the step once every machine has had its turn. Runs are
// therefore deterministic and never wait on the wall clock.
#pragma once
#include <functional>
#include <vector>

#include "network.h"

constexpr int IPX_HUB_PEERS_MAX = 8;

// Sets up `peers` machines with fresh contexts and blocks; the clock starts
// at 1000 ms and moves on by step_ms per round.
void ipx_hub_reset(int peers, int step_ms);
NetContext *ipx_hub_context(int peer);
// The node of a machine: 127.0.0.1 and port 20000 + peer.
void ipx_hub_node(int peer, u8 *node);
// Runs one body per machine (empty bodies stay silent) until all have
// ended; `net_ctx` points at each machine's context while it runs.
void ipx_hub_run(const std::vector<std::function<void()>> &bodies);
// Starts the IPX service of a machine (inside its body) with a game id.
s32 ipx_hub_start(u16 game_id);
// Hands the turn on, as the system's pause would.
s32 ipx_hub_yield(void);
// The virtual clock, in milliseconds.
s64 ipx_hub_clock_ms(void);
// Delivers a datagram to a machine as if `src_peer` (or a node of its own
// when -1 and `src_node` is given) had sent it; 1 when it reached a slot.
s32 ipx_hub_inject(int dst_peer, const u8 *data, u32 len, const u8 *src_node);
// Datagrams sent by a machine since the reset.
u32 ipx_hub_sent(int peer);
// Command-3 broadcasts a machine sent since the reset.
u32 ipx_hub_broadcast_commands(int peer);
// Called with a machine's number when it takes the turn (true) and when it
// hands it on (false), so that a test can give each machine its own copy of
// the game's globals; an empty function for none. Kept until the next reset.
void ipx_hub_on_switch(std::function<void(int peer, bool in)> fn);
// Loses the next `count` datagrams a machine sends to one other machine.
void ipx_hub_drop_next(int peer, u32 count);
// Makes a machine deaf and dumb (its datagrams vanish both ways).
void ipx_hub_cut(int peer, bool cut);
