// A recorded mission replays turn for turn: run A plays the sample mission
// with two local users and scripted orders while recording, run B plays the
// recording back with view keys held, run C plays without orders. Each run
// is the whole program in a child process; every turn's checksum, mission
// state, random seed and agent Flag words are compared.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "bat.h"
#include "building.h"
#include "control.h"
#include "fepause.h"
#include "fx_install.h"
#include "fx_conf.h"
#include "fx_level.h"
#include "enginexpl.h"
#include "engincam.h"
#include "keyboard.h"
#include "lqscreen.h"
#include "hud_panel.h"
#include "fx_map.h"
#include "fx_save.h"
#include "game.h"
#include "gameloop.h"
#include "keyboard.h"
#include "kv_process.h"
#include "lqkeyboard.h"
#include "lqmaths.h"
#include "lqlog.h"
#include "memory_table.h"
#include "lvfiles.h"
#include "menus.h"
#include "mission.h"
#include "options.h"
#include "people.h"
#include "thing.h"
#include "vehicle.h"
#include "vehmech.h"
#include "weapon.h"
#include "vehtraffic.h"
#include "packet_input.h"
#include "vehground.h"
#include "world_check.h"

namespace {

enum RunKind { RUN_RECORD, RUN_PLAYBACK, RUN_PLAIN };

RunKind run_kind;
u16 run_mission = 1;
std::string trace_path;
size_t stop_after_turns;  // playback: the recorded run's turns
bool trace_sound;         // the trace starts with whether the game's sound is on
std::vector<std::string> trace;
u16 agent[4];
// The traffic replay: the sample cars are sent on the first turn of every
// run (as a driver's script would send them), and their places and the
// flyer's go into each turn line.
bool send_cars;
s16 traffic[3];   // the two sent cars and the flyer
// In the same run the mech walks east, animated from turn 10, and is blown
// apart on turn 30; each turn line holds its place and its parts' count.
s16 traffic_mech;
constexpr size_t MECH_ANIM_TURN = 10, MECH_BLOW_TURN = 30;
// The input run: the orders come from the mouse and the keys; each turn line
// also holds the steered agent, agent 0's place and agent 1's mood.
bool user_input_run;
// The charge-and-persuade run on the combat mission: the steered agent also
// carries the rocket launcher.
bool charge_run;
// The pods run: agent 0 of the combat level carries the stasis gun, the time
// gun and the air strike, takes each in hand at a set turn in every run
// alike, and the recorded run's right clicks fire them at the guards.
bool pods_run;

// The billboard run: mission 2 with one local user, the billboard game's
// zone over the whole map and agent 0 holding the persuader from the first
// turn in every run alike. The recorded run holds Shift+N, the level key, so
// that the game runs through its ten levels and is won; on turn 3 it also
// puts an order into the slot of a second user, who is not in play. Each
// turn line holds the agents' skin mods, which the reward gives. The
// recorded run stops after BAT_TURNS turns.
bool bat_run;
constexpr size_t BAT_TURNS = 960;

// The frame runs: mission 2 (its fail timer lengthened) played alone, once
// with a frame drawn after every turn and once with drawing skipped (every
// sixteenth turn drawn), traced after each world turn. In the mech case a
// guard pilots the level's mech and fires at agent 0; in the station case the
// orbital station's countdown starts at a set turn, as a building exploding
// on the station's map would start it.
enum FrameCase { FRAME_NONE, FRAME_MECH, FRAME_STATION };
FrameCase frame_case;
bool skip_drawing;
constexpr size_t FRAME_TURNS = 300, STATION_START_TURN = 20;

// One turn of the world as the replay must repeat it.
std::string turn_line()
{
    std::ostringstream s;
    s << gameturn << " sum " << ingame.TurnChecksum << " state " << (s16)ingame.CurrentMissionState << " seed "
      << lqSeed;
    for (int slot = 0; slot < 4; slot++)
        s << " flag " << std::hex << things[agent[slot]].Flag << std::dec;
    // The sample level's train: each carriage's state and place.
    for_each_used_thing([&s](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_TRAIN)
            s << " train " << p->State << " " << (p->X >> 8) << "," << (p->Z >> 8);
        return true;
    });
    if (send_cars) {
        for (s16 v : traffic)
            s << " veh " << v << " " << (things[v].X >> 8) << "," << (thing_fine_y(&things[v]).raw() >> 8) << "," << (things[v].Z >> 8) << " st "
              << things[v].State;
        int parts = 0;
        for_each_used_thing([&parts](s16 i) {
            parts += things[i].Type == TT_UNKN35;
            return true;
        });
        s << " mech " << (things[traffic_mech].X >> 8) << " parts " << parts;
    }
    if (pods_run) {
        // The pods' phases and sizes, the things sent away, the bombs.
        int away = 0, bombs = 0;
        for_each_used_thing([&](s16 i) {
            away += (things[i].Flag2 & TgF2_Unkn0002) && things[i].U.UPerson.AwayTimer > 0;
            return true;
        });
        for_each_used_sthing([&](s16 i) {
            const SimpleThing *p = &sthings[i];
            if (p->Type == TT_STASIS_POD || p->Type == TT_TIME_POD)
                s << (p->Type == TT_STASIS_POD ? " stasis " : " time ") << p->State << " " << p->Radius << " at "
                  << (p->X >> 8) << "," << (thing_fine_y(p).raw() >> 8) << "," << (p->Z >> 8);
            bombs += p->Type == TT_NUCLEAR_BOMB;
            return true;
        });
        s << " away " << away << " bombs " << bombs;
    }
    if (run_mission == 3) {
        // Guard A of the combat level, and the weapon agent 1 holds.
        s16 guard = 0;
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_GUARD_A_UID)
                guard = i;
            return guard == 0;
        });
        s << " guard " << ((guard != 0) ? (int)((things[guard].Flag & PF_DESTROYED) != 0) : -1) << " weapon "
          << (int)things[agent[0]].U.UPerson.CurrentWeapon;
        // Guard B, who explodes, and the bangs' pools: heads, counters and
        // every record.
        s16 guard_b = 0;
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_GUARD_B_UID)
                guard_b = i;
            return guard_b == 0;
        });
        s << " guardB " << ((guard_b != 0) ? (int)things[guard_b].State : -1);
        u32 h = 2166136261u;
        auto mix = [&h](const void *data, size_t n) {
            for (size_t k = 0; k < n; k++)
                h = (h ^ static_cast<const u8 *>(data)[k]) * 16777619u;
        };
        // (The screen points are the renderer's, not the world's.)
        for (const Phwoar &p : phwoar) {
            mix(&p, offsetof(Phwoar, PointOffset));
            mix(&p.Next, sizeof(p.Next) + sizeof(p.FrameFraction));
        }
        for (const Shrapnel &f : shrapnel) {
            mix(&f, offsetof(Shrapnel, PointOffset));
            mix(&f.Next, sizeof(f.Next));
        }
        s << " puffs " << phwoar_free << "," << phwoar_num_used << "," << phwoar_num_free << " fragments "
          << shrapnel_free << " pools " << h;
        // The steered agent's rockets in flight, homing ones apart, and
        // civilian C's persuader and state.
        int rockets = 0, homing = 0;
        s16 civilian = 0;
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_ROCKET && things[i].Owner == (s16)agent[0])
                (things[i].SubType == 1 ? homing : rockets)++;
            if (things[i].Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_CIVILIAN_UID)
                civilian = i;
            return true;
        });
        s << " rockets " << rockets << " homing " << homing << " civilianC "
          << ((civilian != 0) ? (int)things[civilian].Owner : -1) << " "
          << ((civilian != 0) ? (int)things[civilian].State : -1);
    }
    if (run_mission == FX_ORDERS_MISSION) {
        // The tank's rockets in flight and the barrel its turret fires next.
        int rockets = 0, barrel = -1;
        for_each_used_thing([&](s16 i) {
            const Thing *p = &things[i];
            rockets += p->Type == TT_ROCKET;
            if (p->Type == TT_VEHICLE && thing_unique_id(i) == FX_ORDERS_TANK_UID && vehicle_turret(p) > 0)
                barrel = things[vehicle_turret(p)].U.UObject.ShotTurn;
            return true;
        });
        s << " rockets " << rockets << " barrel " << barrel;
    }
    if (frame_case != FRAME_NONE) {
        int rockets = 0, people = 0;
        for_each_used_thing([&](s16 i) {
            rockets += things[i].Type == TT_ROCKET;
            people += things[i].Type == TT_PERSON;
            return true;
        });
        s << " rockets " << rockets << " people " << people;
    }
    if (bat_run) {
        s << " skins";
        for (int slot = 0; slot < 4; slot++)
            s << " " << (int)person_mod_skin_level(&things[agent[slot]]);
    }
    if (user_input_run)
        s << " steer " << players[local_player_no].ControlledThing[0] << " at " << (things[agent[0]].X >> 8) << ","
          << (things[agent[0]].Z >> 8) << " mood " << things[agent[1]].U.UPerson.Mood;
    // The map's flickering, blinking and pulsing lamps.
    s << " lamps";
    for (int k : {FX_LAMP_FLICKER, FX_LAMP_BLINK, FX_LAMP_RAMP})
        s << " " << game_full_lights[1 + k].Intensity;
    return s.str();
}

// The paused run ends its trace with the count of the pause screen's frames.
size_t pause_after_turns;
int pause_frames;

// The restarted run: the restart key goes down after this many traced turns
// (0: never). The turns before the restart are set aside, and the trace
// holds the restarted mission's turns from its first, after a line that
// counts the turns set aside.
size_t restart_after_turns;
bool restart_pressed;
u32 last_traced_turn;
std::vector<std::string> trace_before_restart;
// The recording a playback run reads ("-p").
std::string playback_no = "1";
// A key the playback run presses when its trace has this many turns (0:
// none), as the user would while watching.
size_t playback_key_after_turns;
u8 playback_key;
// The next-part run: the brief in play names the mission, as a brief taken
// from the menus does, so that its win starts its next part at once; the
// trace ends with the mission and level the game holds when it ends.
bool next_part_run;

void write_trace()
{
    std::ofstream out(trace_path);
    if (!trace_before_restart.empty())
        out << "restarted after " << trace_before_restart.size() << " turns\n";
    for (const std::string &l : trace)
        out << l << "\n";
    if (pause_after_turns != 0)
        out << "pause frames " << pause_frames << "\n";
}

// Run A's orders, given at the end of turn t for turn t + 1: the mouse user
// (slot 0) sends agent 0 across the map; the second user (slot 1) walks,
// runs, fires standing and releases, changes mood and weapon.
void give_orders(size_t t)
{
    Packet *k = &packets[local_player_no];
    const Thing *a0 = &things[agent[0]];
    switch (t) {
    case 2:
        build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, agent[0], (s16)((a0->X >> 8) + 1500), 0, (s16)((a0->Z >> 8) + 900));
        break;
    case 3:
        build_packet2(k, PAct_AGENT_GOTO_GND_PT_REL, agent[1], 0, 0, 600);
        break;
    case 6:
        build_packet2(k, PAct_AGENT_GOTO_GND_PT_REL_FF, agent[1], 500, 0, 0);
        break;
    case 9:
    case 10:
    case 11:
        // Fire held while standing: a code without parameters.
        build_packet2(k, PAct_NONE | PAct_FIRE_MODIFIER, agent[1], 0, 0, 0);
        break;
    case 12:
        build_packet2(k, PAct_NONE, agent[1], 0, 0, 0);
        break;
    case 14:
        build_packet2(k, PAct_AGENT_SET_MOOD, agent[1], 60, 0, 0);
        break;
    case 16:
        build_packet2(k, PAct_SELECT_NEXT_WEAPON, agent[1], 0, 0, 0);
        break;
    case 18:
        build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, agent[0], (s16)((a0->X >> 8) - 700), 0, (s16)(a0->Z >> 8));
        break;
    default:
        break;
    }
}

// Points the mouse at a map point: the screen point of the view whose map
// point lies nearest (the sample maps are flat where it is used).
void point_mouse_at(s32 map_x, s32 map_z)
{
    s32 best = 0x7FFFFFFF;
    const s32 lift = ((s32)overall_scale * engn_yc) >> 8;
    for (s32 sy = 0; sy < lqDisplay.GraphicsScreenHeight; sy += 2) {
        for (s32 sx = 8; sx < lqDisplay.GraphicsScreenWidth - 8; sx += 2) {
            s32 ox, oz;
            transform_screen_to_map_isometric(&ox, &oz, sx, sy - lift);
            const s32 dx = engn_xc + ox - map_x, dz = engn_zc + oz - map_z;
            const s32 d = std::abs(dx) + std::abs(dz);
            if (d < best) {
                best = d;
                lqDisplay.MouseX = sx;
                lqDisplay.MouseY = sy;
            }
        }
    }
}

void release_input()
{
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
}

// The combat mission's orders to the steered agent 0 (the uzi of the
// level's script), given as the user would for the next turn: the fire key
// held for four turns, let go, the next weapon (mood key and down), and a
// right click on the spot of guard B. The agents' scripts hold the user's
// input while they run (`GamF_Unkn0100`, which only the input reads); the
// user is let in every turn.
void give_combat_orders(size_t t)
{
    release_input();
    ingame.Flags &= ~GamF_Unkn0100;
    switch (t) {
    case 4:
    case 5:
    case 6:
    case 7:
        lqKeyOn[kbkeys[GAMEKEY_FIRE]] = 1;
        break;
    case 10:
        lqKeyOn[kbkeys[GAMEKEY_CHANGE_MOOD]] = 1;
        lqKeyOn[kbkeys[GAMEKEY_DOWN]] = 1;
        break;
    case 12:
        point_mouse_at(FX_COMBAT_GUARD_B_X, FX_COMBAT_GUARD_B_Z);
        lqDisplay.RightPressed = lqDisplay.RightHeld = 1;
        break;
    default:
        break;
    }
}

// The pods run's orders: right clicks at guard B with the stasis gun, at the
// ground between the steered agent and civilian C with the time gun (a
// click on C itself sets no pod off), and at guard B with the air strike.
void give_pod_orders(size_t t)
{
    release_input();
    ingame.Flags &= ~GamF_Unkn0100;
    if (t == 4 || t == 44) {
        point_mouse_at(FX_COMBAT_GUARD_B_X, FX_COMBAT_GUARD_B_Z);
        lqDisplay.RightPressed = lqDisplay.RightHeld = 1;
    } else if (t == 24) {
        point_mouse_at((FX_COMBAT_AGENT3_START_X + FX_COMBAT_CIVILIAN_X) / 2, (FX_COMBAT_AGENT3_START_Z + FX_COMBAT_CIVILIAN_Z) / 2);
        lqDisplay.RightPressed = lqDisplay.RightHeld = 1;
    }
}

// The charge-and-persuade run's orders to the steered agent (agent 3 of the
// level, who carries the persuader) for the next turn: weapon key 1 takes out
// the rocket launcher, the fire key is held for 15 turns and let go (a
// homing rocket); weapon key 2 takes out the persuader, a left click sends
// the agent up to civilian C and the fire key is held until the device has
// taken C.
void give_charge_orders(size_t t)
{
    release_input();
    ingame.Flags &= ~GamF_Unkn0100;
    if (t == 2)
        lqKeyOn[kbkeys[GAMEKEY_WEAPON_1]] = 1;
    else if ((t >= 3 && t < 3 + 15) || (t >= 40 && t < 100))
        lqKeyOn[kbkeys[GAMEKEY_FIRE]] = 1;
    else if (t == 22)
        lqKeyOn[kbkeys[GAMEKEY_WEAPON_2]] = 1;
    else if (t == 24) {
        point_mouse_at(FX_COMBAT_CIVILIAN_X + 100, FX_COMBAT_CIVILIAN_Z);
        lqDisplay.LeftPressed = lqDisplay.LeftHeld = 1;
    }
}

// The input run on mission 1 with one mouse user, once the camera has left
// the guard of the level's script (it follows him until turn 16): a left
// click on the ground, weapon key 1, agent key 2 pressed twice, and a drag of
// agent 1's mood bar from its left end to its right end.
constexpr size_t INPUT_START = 17;
void give_user_input(size_t turn)
{
    release_input();
    const Panel &mood = game_panel[4 + 1];
    const size_t t = turn - INPUT_START + 2;
    if (turn < INPUT_START)
        return;
    switch (t) {
    case 2:
        point_mouse_at(engn_xc + 900, engn_zc + 300);
        lqDisplay.LeftPressed = lqDisplay.LeftHeld = 1;
        break;
    case 6:
    case 9:
        lqKeyOn[kbkeys[GAMEKEY_AGENT_2]] = 1;
        break;
    case 4:
        lqKeyOn[kbkeys[GAMEKEY_WEAPON_1]] = 1;
        break;
    case 15:
    case 16:
    case 17:
    case 18:
        lqDisplay.MouseX = mood.X + (s32)(t - 15) * mood.Width / 3;
        lqDisplay.MouseY = mood.Y + 1;
        lqDisplay.LeftHeld = 1;
        lqDisplay.LeftPressed = (t == 15) ? 1 : 0;
        break;
    default:
        break;
    }
}

// The paused run: P goes down after this many traced turns (0: never); the
// pause screen's frames run no turn and are not traced.

void push_pause_key(u32 type)
{
    // The installation's settings bind game key k to code 30 + k: the pause
    // key (18) is B.
    if (kbkeys[GAMEKEY_PAUSE] != KC_B)
        _exit(48);
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.key.keysym.sym = SDLK_b;
    if (SDL_PushEvent(&ev) != 1)
        _exit(47);
}

// One frame of the open pause screen: P is let go, pressed again to close
// the panel and let go.
void on_pause_frame()
{
    pause_frames++;
    if (pause_frames == 2)
        push_pause_key(SDL_KEYUP);
    if (pause_frames == 6)
        push_pause_key(SDL_KEYDOWN);
    if (pause_frames == 9)
        push_pause_key(SDL_KEYUP);
    if (pause_frames > 200)
        _exit(46);
}

// The frame runs' set-up on their first turn: the mech's pilot, a guard
// taken off the map into the mech, aiming at agent 0.
void frame_run_start()
{
    s16 mech = 0, pilot = 0;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_MECH)
            mech = i;
        if (pilot == 0 && p->Type == TT_PERSON && !(p->Flag & (PF_PLAYER_AGENT | PF_DESTROYED)))
            pilot = i;
        return true;
    });
    if (mech == 0 || pilot == 0)
        _exit(44);
    Thing *p_pilot = &things[pilot];
    delete_node(p_pilot);
    p_pilot->Flag |= PF_IN_VEHICLE | PF_HIDDEN;
    p_pilot->State = DRIVING_VEHICLE;
    p_pilot->U.UPerson.Vehicle = mech;
    p_pilot->U.UPerson.LinkPassenger = things[mech].U.UVehicle.PassengerHead;
    things[mech].U.UVehicle.PassengerHead = pilot;
    p_pilot->X = things[mech].X;
    set_thing_fine_y(p_pilot, thing_fine_y(&things[mech]));
    p_pilot->Z = things[mech].Z;
    p_pilot->PTarget = (u32)agent[0];
}

// The frame runs trace each world turn, drawn or not.
void frame_world_turn()
{
    checked_world_turn();
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    if (trace.empty())
        for (int slot = 0; slot < 4; slot++)
            agent[slot] = (u16)players[local_player_no].Agents[slot];
    if (trace.empty() && frame_case == FRAME_MECH)
        frame_run_start();
    if (frame_case == FRAME_STATION && trace.size() == STATION_START_TURN) {
        unkn01_pos_x = things[agent[0]].X >> 16;
        unkn01_pos_y = things[agent[0]].Z >> 16;
        unkn01_downcount = 50;  // as a building exploding on the station's map sets it
    }
    if (skip_drawing)
        ingame.Flags |= GamF_SkipDraw16;
    else
        ingame.Flags &= ~GamF_SkipDraw16;
    trace.push_back(turn_line());
    if (trace.size() >= FRAME_TURNS) {
        write_trace();
        _exit(0);
    }
}

void on_turn(s64)
{
    if (frame_case != FRAME_NONE)
        return;
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    if (pause_screen_active) {
        on_pause_frame();
        return;
    }
    if (pause_after_turns != 0 && run_kind == RUN_RECORD && trace.size() == pause_after_turns)
        push_pause_key(SDL_KEYDOWN);
    // The restart runs inside the turn after the key went down: that turn is
    // the restarted mission's first.
    if (restart_pressed && gameturn <= last_traced_turn) {
        restart_pressed = false;
        trace_before_restart.swap(trace);
        trace.clear();
    }
    last_traced_turn = gameturn;
    if (trace.empty()) {
        for (int slot = 0; slot < 4; slot++)
            agent[slot] = (u16)players[local_player_no].Agents[slot];
        // For the input run agent 0 carries a laser, in the recorded and the
        // replayed run alike, for the weapon key.
        if (user_input_run)
            things[agent[0]].U.UPerson.WeaponsCarried |= 1u << (WEP_LASER - 1);
        if (charge_run)
            things[agent[0]].U.UPerson.WeaponsCarried |= 1u << (WEP_ROCKET_LAUNCHER - 1);
        if (bat_run) {
            TngUPerson &u = things[agent[0]].U.UPerson;
            u.WeaponsCarried |= 1u << (WEP_PERSUADER - 1);
            u.CurrentWeapon = WEP_PERSUADER;
        }
        if (pods_run) {
            TngUPerson &u = things[agent[0]].U.UPerson;
            u.WeaponsCarried |= (1u << (WEP_STASIS_GUN - 1)) | (1u << (WEP_TIME_GUN - 1)) | (1u << (WEP_AIR_STRIKE - 1));
            u.MaxEnergy = u.WeaponEnergy = 30000;
        }
        // The second user steers agent 1 in every run alike.
        if (players[local_player_no].ControlledThing[1] == 0)
            players[local_player_no].ControlledThing[1] = agent[1];
        if (send_cars) {
            for_each_used_thing([](s16 i) {
                if (things[i].Type != TT_VEHICLE)
                    return true;
                if (thing_unique_id(i) == 20)
                    traffic[0] = i;
                else if (thing_unique_id(i) == 21)
                    traffic[1] = i;
                else if (things[i].SubType == SubTT_VEH_FLYING)
                    traffic[2] = i;
                else if (thing_unique_id(i) == FX_SAMPLE_MECH_UID)
                    traffic_mech = i;
                return true;
            });
            start_goto_vehicle(&things[traffic[0]], 24000, FX_MAP_ROAD_WEST_Z);
            start_goto_vehicle(&things[traffic[1]], 5000, FX_MAP_ROAD_WEST_INNER_Z);
            start_goto_vehicle(&things[traffic_mech], FX_SAMPLE_MECH_PATH_END_X, FX_SAMPLE_MECH_Z);
        }
    }
    // A driver's weapon would start the mech's walk animation; shots then
    // blow it apart. In the recorded and the replayed run alike.
    if (send_cars && trace.size() == MECH_ANIM_TURN)
        ASM_mech_unkn_func_05(0, 0, 5);
    if (send_cars && trace.size() == MECH_BLOW_TURN) {
        Thing *p_mech = &things[traffic_mech];
        for (int shot = 0; shot < 8 && !(p_mech->Flag & TngF_Destroyed); shot++)
            vehicle_hit_by_bullet(p_mech, 32000, 0, 0, 0, 0, 0);
    }
    // The charged rocket needs a target to home on: the run aims the steered
    // agent at the mounted gun, as a pointed target would, in every run alike.
    if (charge_run && trace.size() == 2) {
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_BUILDING && things[i].SubType == SubTT_BLD_MGUN)
                things[agent[0]].PTarget = (u32)i;
            return true;
        });
    }
    if (pods_run) {
        const u8 kinds[3] = {WEP_STASIS_GUN, WEP_TIME_GUN, WEP_AIR_STRIKE};
        for (int k = 0; k < 3; k++)
            if (trace.size() == (size_t)(2 + 20 * k))
                things[agent[0]].U.UPerson.CurrentWeapon = kinds[k];
    }
    if (next_part_run && trace.empty()) {
        open_brief = 1;
        brief_store[0].Mission = (u8)ingame.CurrentMission;
    }
    if (trace_sound && trace.empty())
        trace.push_back(std::string("sound ") + ((ingame.Flags & GamF_SoundOn) ? "on" : "off"));
    trace.push_back(turn_line());
    if (run_mission == FX_COLLAPSE_MISSION) {
        u32 debris = 0;
        for (u16 f = 1; f < EX_FACES_COUNT; f++)
            debris += ex_faces[f].Timer != 0;
        trace.back() += " debris " + std::to_string(debris);
    }
    if (bat_run && run_kind == RUN_RECORD) {
        lqKeyOn[KC_LSHIFT] = 1;
        lqKeyOn[KC_N] = 1;
        if (trace.size() == 3)
            build_packet2(&packets[local_player_no], PAct_AGENT_GOTO_GND_PT_REL, agent[1], 0, 0, 600);
        if (trace.size() >= BAT_TURNS) {
            write_trace();
            _exit(0);
        }
    } else if (run_kind == RUN_RECORD) {
        if (restart_after_turns != 0 && trace_before_restart.empty() && !restart_pressed
            && trace.size() == restart_after_turns) {
            lqKeyOn[kbkeys[GAMEKEY_RESTART]] = 1;
            restart_pressed = true;
        }
        if (run_mission == 3 && pods_run)
            give_pod_orders(trace.size());
        else if (run_mission == 3 && charge_run)
            give_charge_orders(trace.size());
        else if (run_mission == 3)
            give_combat_orders(trace.size());
        else if (run_mission == FX_CIVS_MISSION || run_mission == FX_COLLAPSE_MISSION || run_mission == FX_ORDERS_MISSION)
            ; // the street, collapse and orders missions play their scripts alone
        else if (user_input_run)
            give_user_input(trace.size());
        else
            give_orders(trace.size());
    }
    if (run_kind == RUN_PLAYBACK) {
        // The view keys steer only the view during a replay.
        for (u8 key : {KC_RIGHT, KC_END, KC_UP, KC_LEFT})
            lqKeyOn[key] = 1;
        if (playback_key_after_turns != 0 && trace.size() == playback_key_after_turns)
            lqKeyOn[playback_key] = 1;
        if (trace.size() >= stop_after_turns + (trace_sound ? 1 : 0)) {
            write_trace();
            _exit(0);
        }
    }
}

void at_exit()
{
    if (next_part_run)
        trace.push_back("mission " + std::to_string(ingame.CurrentMission) + " level " + std::to_string(current_level));
    write_trace();
    if (!world_check_first_fault().empty()) {
        std::fprintf(stderr, "the thing world broke: %s\n", world_check_first_fault().c_str());
        _exit(3);
    }
    _exit(0);
}

[[noreturn]] void run_game(const std::string &dir, RunKind kind)
{
    run_kind = kind;
    enter_installation(dir);
    game_sleep_until = on_turn;
    game_turn_world = frame_case != FRAME_NONE ? frame_world_turn : checked_world_turn;
    std::atexit(at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0," + std::to_string(run_mission)};
    if (kind == RUN_RECORD)
        args.push_back("-r");
    if (bat_run) {
        args.push_back("-l");
        args.push_back("p");
    }
    if (kind == RUN_RECORD && (user_input_run || charge_run)) {
        args.push_back("-l");
        args.push_back(charge_run ? "ps" : "p");
    }
    if (kind == RUN_PLAYBACK) {
        args.push_back("-p");
        args.push_back(playback_no);
    }
    run_game_main(args);
    _exit(0);
}

// The Flag word of an agent slot in a trace line.
u32 agent_flag(const std::string &line, int slot)
{
    size_t at = 0;
    for (int i = 0; i <= slot; i++)
        at = line.find(" flag ", at) + 6;
    return (u32)std::stoul(line.substr(at), nullptr, 16);
}

std::vector<std::string> traced_run(const std::string &dir, RunKind kind, const char *name)
{
    trace_path = dir + "/trace_" + name + ".txt";
    EXPECT_EXIT(run_game(dir, kind), ::testing::ExitedWithCode(0), "");
    return read_lines(trace_path);
}

// The sample missions wait for the player: runs played by their scripts
// alone take a copy of the campaign where mission `missi` is won after
// `turns` turns. The combat mission's runs take COMBAT_TURNS, time for its
// fight.
constexpr int COMBAT_TURNS = 300;
void time_mission(const std::string &dir, int missi, int turns)
{
    const std::string ini = fx_campaign_ini_text_timed(missi, turns);
    ASSERT_FALSE(ini.empty());
    std::ofstream(dir + "/conf/miss000.ini") << ini;
}

// Mission 1 waits for the player; the record runs, which walk no agent to
// its point, end by a clock of the last mission's length.
void clock_first_mission(const std::string &dir)
{
    std::string conf = read_text_file(dir + "/conf/miss000.ini");
    conf += "\n[misfail1]\nP00 = GAME_OBJ_TIME( Count(" + std::to_string(FX_FINAL_MISSION_TURNS) + ") )\n";
    std::ofstream(dir + "/conf/miss000.ini") << conf;
}

// The sample installation; `preprocess` unseen turns before mission 1.
std::string make_installation(const char *tag, int preprocess)
{
    std::string dir = make_temp_dir(tag);
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    clock_first_mission(dir);
    std::string conf = read_text_file(dir + "/conf/miss000.ini");
    if (preprocess != 0) {
        size_t at = conf.find("[mission1]\n");
        EXPECT_NE(at, std::string::npos);
        conf.insert(at + 11, "PreProcess = " + std::to_string(preprocess) + "\n");
    }
    std::ofstream(dir + "/conf/miss000.ini") << conf;
    // Two local users: the settings that the options screen would save.
    FxSettingsFields settings;
    settings.DoubleMode = 1;
    settings.ControlMode = 1;
    std::string saves = dir + "/user/korvath/qdata/savegame";
    std::filesystem::create_directories(saves);
    FxBytes bytes = fx_user_settings(settings);
    std::ofstream(saves + "/default.ini", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    return dir;
}

class Replay : public ::testing::TestWithParam<int> {};

TEST_P(Replay, RecordedMissionReplaysTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = make_installation("replay", GetParam());
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 40u) << "the mission ran its turns";
    EXPECT_EQ(std::stoul(a[0]), GetParam() + 1u) << "the unseen turns ran before the first";
    std::string rec = dir + "/user/korvath/qdata/savegame/rc00m001.s01";
    ASSERT_TRUE(std::filesystem::exists(rec));
    // Two users: each turn record holds two slots.
    EXPECT_GE(std::filesystem::file_size(rec), 12 + 4 * 26 + a.size() * 8);

    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";

    // The lamps' light commands ran and were replayed with the turns.
    std::set<std::string> lamp_states;
    for (const std::string &line : a)
        lamp_states.insert(line.substr(line.find(" lamps ")));
    EXPECT_GT(lamp_states.size(), 2u) << "the lamps changed their light during the mission";
    // After 24 unseen turns the train departs and reverses within the
    // replayed turns.
    std::set<std::string> train_states;
    for (const std::string &line : a) {
        const size_t from = line.find(" train "), to = line.find(" lamps ");
        ASSERT_NE(from, std::string::npos) << line;
        train_states.insert(line.substr(from, to - from));
    }
    if (GetParam() == 24) {
        EXPECT_GT(train_states.size(), 2u) << "the train's carriages changed state during the mission";
    }

    std::vector<std::string> c = traced_run(dir, RUN_PLAIN, "plain");
    EXPECT_NE(a, c) << "without the orders the mission goes otherwise";
    // The fire held while standing shows in agent 1's Flag word for the
    // turns it was held, and is gone after the release.
    std::vector<size_t> fire_turns;
    for (size_t t = 0; t < a.size(); t++)
        if (agent_flag(a[t], 1) & PF_TRIGGER)
            fire_turns.push_back(t + 1);
    EXPECT_EQ(fire_turns, (std::vector<size_t>{10, 11, 12}));
    std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// Without and with unseen turns before the first one.
INSTANTIATE_TEST_SUITE_P(PreProcess, Replay, ::testing::Values(0, 24));

// A pause in the middle of a recorded mission freezes it: the recording
// holds the same turns as one without the pause, and replays them.
TEST(PausedReplay, APauseMidRecordingChangesNoTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = make_installation("paused_replay", 0);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 40u);
    pause_after_turns = 20;
    pause_frames = 0;
    std::vector<std::string> p = traced_run(dir, RUN_RECORD, "paused");
    pause_after_turns = 0;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), "pause frames 10") << "the panel opened, waited for P's release and closed on the next press";
    p.pop_back();
    EXPECT_EQ(p, a);
    stop_after_turns = p.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    EXPECT_EQ(b, p);
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// The quick mission, won by its two timers, restarted by its key while a
// timer runs: the restarted mission plays the turns of its
// first start and is won on the same turn, and the recording made after the
// restart replays them.
TEST(RestartReplay, ARestartedMissionPlaysAndReplaysItsFirstStart)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = make_installation("restart_replay", 0);
    struct Restore {
        ~Restore()
        {
            run_mission = 1;
            restart_after_turns = 0;
            playback_no = "1";
        }
    } restore;
    run_mission = FX_QUICK_MISSION;
    std::vector<std::string> first = traced_run(dir, RUN_RECORD, "first");
    restart_after_turns = 40;
    std::vector<std::string> again = traced_run(dir, RUN_RECORD, "restarted");
    auto won_at = [](const std::vector<std::string> &lines) {
        for (size_t t = 0; t < lines.size(); t++)
            if (lines[t].find(" state 1 ") != std::string::npos)
                return t + 1;
        return (size_t)0;
    };
    ASSERT_GT(won_at(first), 40u) << "the first start is won after the restart's turn";
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(again[0], "restarted after 40 turns");
    again.erase(again.begin());
    EXPECT_EQ(won_at(again), won_at(first)) << "the restarted mission is won as late as its first start";
    ASSERT_EQ(again.size(), first.size());
    for (size_t t = 0; t < first.size(); t++)
        ASSERT_EQ(again[t], first[t]) << "turn " << t + 1 << " of the restarted mission differs from its first start";

    // The first run recorded 1, the restarted run 2 before its restart and 3
    // after it.
    playback_no = "3";
    stop_after_turns = again.size();
    std::vector<std::string> replayed = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(replayed.size(), again.size());
    for (size_t t = 0; t < again.size(); t++)
        ASSERT_EQ(replayed[t], again[t]) << "turn " << t + 1 << " of the replay differs";
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// The recording of the turns before a restart has no end of its own: its
// playback replays them and ends when it runs out, and the restart key, which
// a playback does not take, changes nothing on the way. Escape leaves the
// playback of the restarted mission at once.
TEST(RestartReplay, ThePartBeforeARestartPlaysBackToTheRestartAndEnds)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = make_installation("restart_part_replay", 0);
    struct Restore {
        ~Restore()
        {
            run_mission = 1;
            restart_after_turns = 0;
            playback_no = "1";
            playback_key_after_turns = 0;
        }
    } restore;
    run_mission = FX_QUICK_MISSION;
    restart_after_turns = 40;
    std::vector<std::string> again = traced_run(dir, RUN_RECORD, "restarted");
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(again[0], "restarted after 40 turns");
    again.erase(again.begin());
    ASSERT_GT(again.size(), 80u) << "the restarted mission runs well past the restart's turn";
    restart_after_turns = 0;

    // Recording 1 holds the 40 turns before the restart, which the restarted
    // mission plays again.
    playback_no = "1";
    stop_after_turns = again.size();
    playback_key_after_turns = 10;
    playback_key = (u8)kbkeys[GAMEKEY_RESTART];
    std::vector<std::string> before = traced_run(dir, RUN_PLAYBACK, "before_restart");
    ASSERT_LT(before.size(), again.size()) << "the playback ended by itself";
    ASSERT_EQ(before.size(), 41u) << "it ends in the turn after its last";
    for (size_t t = 0; t < 40; t++)
        ASSERT_EQ(before[t], again[t]) << "turn " << t + 1 << " of the replay differs";

    // Escape in the 20th turn of recording 2's playback ends it in that turn.
    playback_no = "2";
    playback_key_after_turns = 20;
    playback_key = KC_ESCAPE;
    std::vector<std::string> left = traced_run(dir, RUN_PLAYBACK, "escape");
    ASSERT_EQ(left.size(), 21u) << "Escape ended the playback";
    for (size_t t = 0; t < left.size(); t++)
        ASSERT_EQ(left[t], again[t]) << "turn " << t + 1 << " of the replay differs";
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// A mission that leads straight into its next part (the quick mission on
// level 1, then the fight on level 2): its playback, like the recorded run,
// ends in the next part's own level, not in the level its recording names.
TEST(NextPartReplay, ThePlaybackOfAMissionLoadsItsNextPartsOwnLevel)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = make_installation("next_part_replay", 0);
    struct Restore {
        ~Restore()
        {
            run_mission = 1;
            next_part_run = false;
            playback_no = "1";
        }
    } restore;
    std::string conf = read_text_file(dir + "/conf/miss000.ini");
    const std::string section = "[mission" + std::to_string(FX_QUICK_MISSION) + "]\n";
    const size_t at = conf.find(section);
    ASSERT_NE(at, std::string::npos);
    conf.insert(at + section.size(), "ImmediateNextOnSuccess = True\nSuccessTrigger = 3\n");
    std::ofstream(dir + "/conf/miss000.ini") << conf;
    run_mission = FX_QUICK_MISSION;
    next_part_run = true;
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 2u);
    EXPECT_EQ(a.back(), "mission 3 level 2") << "the recorded run went on into the next part";

    playback_no = "1";
    stop_after_turns = a.size() + 20;
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(b.size(), a.size()) << "the playback ended with the recorded run";
    EXPECT_EQ(b.back(), "mission 3 level 2");
    for (size_t t = 0; t + 1 < a.size(); t++)
        ASSERT_EQ(b[t], a[t]) << "turn " << t + 1 << " of the replay differs";
    std::filesystem::remove_all(dir);
}

// The sample mission with its two cars sent round the road network, its
// flyer wandering and its mech walking until it is blown apart replays turn
// for turn (the mission ends by itself before 600 turns; all its turns are
// compared).
TEST(TrafficReplay, SentCarsAndWanderingFlyerReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    send_cars = true;
    std::string dir = make_installation("traffic_replay", 0);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 40u) << "the mission ran its turns";
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    // The mech was blown apart and its parts fell: twelve parts on the
    // first turn, fewer on the last.
    auto parts_of = [](const std::string &line) { return std::stoi(line.substr(line.find(" parts ") + 7)); };
    EXPECT_EQ(parts_of(a.front()), 12);
    EXPECT_LT(parts_of(a.back()), 12);
    // The cars pulled out and drove, and the flyer climbed: the first and
    // last turns differ in each of their places.
    auto vehicles = [](const std::string &line) { return line.substr(line.find(" veh ")); };
    std::istringstream first(vehicles(a.front())), last(vehicles(a.back()));
    for (int v = 0; v < 3; v++) {
        std::string w0, i0, p0, s0, st0, w1, i1, p1, s1, st1;
        first >> w0 >> i0 >> p0 >> s0 >> st0;
        last >> w1 >> i1 >> p1 >> s1 >> st1;
        EXPECT_NE(p0, p1) << "vehicle " << i0 << " moved";
    }
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Crashing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
    send_cars = false;
}

// Sound never changes the game: mission 1 recorded with its sound on (its
// ambience and the agents' sounds through the null backend) replays turn for
// turn with the bank file gone, which switches the game's sound off.
TEST(SoundReplay, RecordedWithSoundReplaysWithoutIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 1;
    trace_sound = true;
    std::string dir = make_installation("sound_replay", 0);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 40u);
    EXPECT_EQ(a[0], "sound on");
    std::filesystem::remove(dir + "/sound/sound.dat");
    stop_after_turns = a.size() - 1;
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    trace_sound = false;
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(b[0], "sound off");
    for (size_t t = 1; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t << " of the replay differs";
    std::filesystem::remove_all(dir);
}

// The combat mission with the steered agent firing replays turn for turn:
// the same checksums, seeds and the same turn for guard A's fall.
TEST(CombatReplay, FiringAgentReplaysTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 3;
    std::string dir = make_temp_dir("combat_replay");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    time_mission(dir, 3, COMBAT_TURNS);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 20u) << "the mission ran its turns";
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    // Agent 0 held the trigger at the ends of the turns of the fire orders,
    // and of the turn it was told to shoot at guard B.
    std::vector<size_t> fire_turns;
    for (size_t t = 0; t < a.size(); t++)
        if (agent_flag(a[t], 0) & PF_TRIGGER)
            fire_turns.push_back(t + 1);
    EXPECT_EQ(fire_turns, (std::vector<size_t>{5, 6, 7, 8, 13}));
    // Guard A falls, and on the same turn in both runs.
    size_t fell = 0;
    for (size_t t = 0; t < a.size() && fell == 0; t++)
        if (a[t].find(" guard 1 ") != std::string::npos)
            fell = t + 1;
    EXPECT_GT(fell, 0u) << a.back();
    // Guard B lies dead (13) after its bang, on the same turn in both runs.
    size_t b_fell = 0;
    for (size_t t = 0; t < a.size() && b_fell == 0; t++)
        if (a[t].find(" guardB 13 ") != std::string::npos)
            b_fell = t + 1;
    EXPECT_GT(b_fell, 0u) << a.back();
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
    run_mission = 1;
}

// The combat mission with a stasis shot, a time-gun shot and an air strike
// replays turn for turn: the stasis pod grows 51 turns to 816, holds 101 and
// shrinks 24; the time pod grows and shrinks; the strike's bombs fall.
TEST(PodReplay, StasisTimeGunAndAirStrikeReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 3;
    pods_run = true;
    std::string dir = make_temp_dir("pod_replay");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    time_mission(dir, 3, COMBAT_TURNS);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    pods_run = false;
    run_mission = 1;
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    int phase_turns[3] = {};
    int bombs = 0, radius_max = 0;
    std::vector<int> growing;  // the radii seen while the pod grows
    for (const std::string &line : a) {
        const size_t at = line.find(" stasis ");
        if (at != std::string::npos) {
            int state = -1, radius = 0;
            std::istringstream(line.substr(at + 8)) >> state >> radius;
            if (state >= 0 && state < 3)
                phase_turns[state]++;
            if (state == 0 && radius > 0)
                growing.push_back(radius);
            radius_max = std::max(radius_max, radius);
        }
        int nb = 0;
        std::istringstream(line.substr(line.find(" bombs ") + 7)) >> nb;
        bombs = std::max(bombs, nb);
    }
    // The pod grows by 16 a turn to 816 (51 turns: the last step shows it
    // holding), holds 101 turns and shrinks 24.
    ASSERT_FALSE(growing.empty()) << a.back();
    for (size_t k = 1; k < growing.size(); k++)
        EXPECT_EQ(growing[k] - growing[k - 1], 16);
    EXPECT_EQ(growing.back() + 16, 816);
    EXPECT_EQ(phase_turns[1], 101);
    EXPECT_EQ(phase_turns[2], 24);
    EXPECT_EQ(radius_max, 816);
    // The time pod lands short of the civilian, where nobody stands: it
    // grows and shrinks in both runs alike (what it takes is tested in the
    // weapon tests).
    int time_turns[2] = {};
    for (const std::string &line : a) {
        const size_t at = line.find(" time ");
        int state = -1;
        if (at != std::string::npos)
            std::istringstream(line.substr(at + 6)) >> state;
        if (state == 0 || state == 1)
            time_turns[state]++;
    }
    EXPECT_GE(time_turns[0], 50);
    EXPECT_EQ(time_turns[1], 24);
    // The mission ends (guard A falls) before the strike's last bombs; the
    // whole strike is followed in the in-process turns of the weapon tests.
    EXPECT_GT(bombs, 0) << "the strike's bombs began to fall";
    std::filesystem::remove_all(dir);
}

// The combat mission with the steered agent's charged rocket and a device
// persuasion replays turn for turn: the trigger held 15 turns launches a
// homing rocket, and the persuader in hand takes civilian C.
TEST(CombatReplay, ChargedRocketAndDevicePersuasionReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 3;
    charge_run = true;
    std::string dir = make_temp_dir("charge_replay");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    time_mission(dir, 3, COMBAT_TURNS);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 100u) << "the mission ran its turns";
    const std::string record_log = read_text_file(dir + "/error.log");
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    charge_run = false;
    run_mission = 1;
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    // The trigger was held for turns 4 to 18 and the rocket flew homing
    // after the release; no plain rocket left. Civilian C went through the
    // device's persuasion (BEING_PERSUADED) with the steered agent (the
    // level's fourth thing) as its persuader.
    std::vector<size_t> fire_turns;
    size_t homing = 0, plain = 0, being_persuaded = 0;
    for (size_t t = 0; t < a.size(); t++) {
        if (t < 30 && (agent_flag(a[t], 0) & PF_TRIGGER))
            fire_turns.push_back(t + 1);
        if (homing == 0 && a[t].find(" homing 1 ") != std::string::npos)
            homing = t + 1;
        if (a[t].find(" rockets 0 ") == std::string::npos)
            plain = t + 1;
        if (being_persuaded == 0 && a[t].find(" civilianC 4 " + std::to_string(BEING_PERSUADED) + " ") != std::string::npos)
            being_persuaded = t + 1;
    }
    std::vector<size_t> held;
    for (size_t t = 4; t < 4 + 15; t++)
        held.push_back(t);
    EXPECT_EQ(fire_turns, held);
    EXPECT_GT(homing, 18u) << a[19];
    EXPECT_EQ(plain, 0u);
    EXPECT_GT(being_persuaded, 40u) << a.back();
    EXPECT_NE(a.back().find(" civilianC 4 "), std::string::npos) << a.back();
    for (const char *order : {"SELECT_SPECIFIC_WEAPON(", "AGENT_GOTO_GND_PT_ABS("})
        EXPECT_NE(record_log.find(std::string("process_packet: Player 0 packet ") + order), std::string::npos) << order;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// Records mission `missi`, played by its own scripts for `scripted_turns`
// (a timed copy: the mission waits for the player), and plays the
// recording back: every turn line repeats. `a` gets the recorded lines;
// with `no_errors` the log may hold no "Error: " line.
void replay_scripted_mission(u16 missi, const char *name, size_t min_turns, bool no_errors, std::vector<std::string> &a,
    size_t scripted_turns)
{
    run_mission = missi;
    std::string dir = make_temp_dir(name);
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    time_mission(dir, missi, (int)scripted_turns);
    a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GE(a.size(), min_turns) << "the mission ran its turns";
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    const std::string log = read_text_file(dir + "/error.log");
    if (no_errors) {
        EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    }
    std::filesystem::remove_all(dir);
    run_mission = 1;
}

// The street mission (wandering and fleeing civilians, an avoider, agents
// protecting, supporting, fetching and dropping) replays turn for turn.
TEST(StreetReplay, CiviliansAndBodyguardsReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<std::string> a;
    replay_scripted_mission(FX_CIVS_MISSION, "street_replay", 101, true, a, FX_MISSION6_TURNS);
}

// The collapse mission (falling slabs, their bangs, craters and fires,
// people dropped from the roof, the vehicles hit) replays turn for turn: the
// checksums and the random seed after every turn.
TEST(CollapseReplay, FallingBuildingReplaysTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<std::string> a;
    replay_scripted_mission(FX_COLLAPSE_MISSION, "collapse_replay", FX_COLLAPSE_MISSION_TURNS, false, a,
        FX_COLLAPSE_MISSION_TURNS);
    // The besiegers bring the building down: its slabs fall.
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string &line) {
        return line.find(" debris ") != std::string::npos && line.find(" debris 0") == std::string::npos;
    })) << "the building's slabs fall";
}

// The orders mission (boarding and leaving the car, a door opening and
// closing, a follower, a scarer, a siege, mines, a sentry and a tank's
// gunner) replays turn for turn.
TEST(OrdersReplay, BoardingDoorsSiegeAndMinesReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<std::string> a;
    replay_scripted_mission(FX_ORDERS_MISSION, "orders_replay", 201, true, a, FX_ORDERS_TURNS);
    // The tank's gunner fired: rockets flew and the barrels went round.
    std::set<std::string> barrels;
    bool flew = false;
    for (const std::string &line : a) {
        flew = flew || line.find(" rockets 0 ") == std::string::npos;
        const size_t at = line.find(" barrel ") + 8;
        barrels.insert(line.substr(at, line.find(' ', at) - at));
    }
    EXPECT_TRUE(flew) << a.back();
    EXPECT_GE(barrels.size(), 4u) << a.back();
}

// Mission 1 played by one mouse user: the click, the agent keys, the weapon
// key and the mood drag become orders that replay turn for turn.
TEST(InputReplay, MouseKeysAndMoodDragReplayTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 1;
    user_input_run = true;
    std::string dir = make_temp_dir("input_replay");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    clock_first_mission(dir);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    ASSERT_GT(a.size(), 30u) << "the mission ran its turns";
    const std::string record_log = read_text_file(dir + "/error.log");
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    user_input_run = false;
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    auto field = [](const std::string &line, const char *name) {
        return line.substr(line.find(name) + std::strlen(name), line.find(' ', line.find(name) + std::strlen(name))
            - line.find(name) - std::strlen(name));
    };
    // The click walked agent 0, the agent key gave the steering to agent 1
    // and the drag moved agent 1's mood up to the top.
    const size_t t0 = INPUT_START;
    EXPECT_NE(field(a[t0], " at "), field(a[t0 + 10], " at ")) << a[t0] << "\n" << a[t0 + 10];
    EXPECT_NE(field(a[t0], " steer "), field(a[t0 + 8], " steer ")) << a[t0] << "\n" << a[t0 + 8];
    std::set<std::string> moods;
    for (const std::string &line : a)
        moods.insert(field(line, " mood "));
    EXPECT_GE(moods.size(), 3u) << "the drag sent several moods";
    for (const char *order : {"AGENT_GOTO_GND_PT_ABS(", "SELECT_AGENT(", "SELECT_SPECIFIC_WEAPON(", "AGENT_SET_MOOD("})
        EXPECT_NE(record_log.find(std::string("process_packet: Player 0 packet ") + order), std::string::npos)
            << order << "\n" << record_log;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// The sample installation with mission 2 lasting long enough for the runs
// below (its fail timer lengthened, and no automatic end after a failure:
// the station's blast takes the agents).
std::string make_long_installation(const char *tag)
{
    std::string dir = make_temp_dir(tag);
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    std::string conf = read_text_file(dir + "/conf/miss000.ini");
    const std::string timer = "[misfail2]\nP00 = GAME_OBJ_TIME( Count(" + std::to_string(FX_MISSION2_TURNS) + ") )";
    const size_t at = conf.find(timer);
    EXPECT_NE(at, std::string::npos);
    conf.replace(at, timer.size(), "[misfail2]\nP00 = GAME_OBJ_TIME( Count(3000) )");
    const std::string wait = "WaitToFade = ALWAYS 16\n";
    const size_t wait_at = conf.find(wait, conf.find("[mission2]"));
    EXPECT_LT(wait_at, conf.find("[missuccess2]"));
    conf.erase(wait_at, wait.size());
    std::ofstream(dir + "/conf/miss000.ini") << conf;
    return dir;
}

// A mission's turns do not depend on drawing: with a frame drawn after every
// turn and with drawing skipped, a mech whose pilot fires and the station's
// blast give the same checksums, seeds and things in each of 300 turns.
class FrameTurns : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTurns, DrawnAndUndrawnTurnsAreEqual)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 2;
    frame_case = GetParam();
    std::string dir = make_long_installation("frame_turns");
    skip_drawing = false;
    trace.clear();
    std::vector<std::string> drawn = traced_run(dir, RUN_PLAIN, "drawn");
    skip_drawing = true;
    std::vector<std::string> undrawn = traced_run(dir, RUN_PLAIN, "undrawn");
    skip_drawing = false;
    frame_case = FRAME_NONE;
    run_mission = 1;
    ASSERT_EQ(drawn.size(), FRAME_TURNS);
    ASSERT_EQ(undrawn.size(), drawn.size());
    for (size_t t = 0; t < drawn.size(); t++)
        ASSERT_EQ(drawn[t], undrawn[t]) << "turn " << t + 1 << " differs with drawing skipped";
    auto count_of = [](const std::string &line, const char *what) {
        return std::stoi(line.substr(line.find(what) + std::strlen(what)));
    };
    if (GetParam() == FRAME_MECH) {
        int most = 0;
        for (const std::string &line : drawn)
            most = std::max(most, count_of(line, " rockets "));
        EXPECT_GT(most, 0) << "the mech fired rockets";
    } else {
        EXPECT_GT(count_of(drawn[STATION_START_TURN - 1], " people "), 0);
        EXPECT_EQ(count_of(drawn[STATION_START_TURN + 12], " people "), 0) << "the blast took every thing";
    }
    std::filesystem::remove_all(dir);
}

// The billboard game won through its ten levels with the level key: its
// reward goes out at a turn as an order of the recorded packet, and the
// playback, whose game is not won (it holds no key), hands it out at the
// same turn from the recording. The order put into the slot of a user not in
// play is dropped, as the recording cannot hold it. Every turn's checksum,
// seed, the agents' Flag words and their skins are equal.
TEST(BatReplay, WonBillboardGameRewardReplaysTurnForTurn)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    run_mission = 2;
    bat_run = true;
    std::string dir = make_long_installation("bat_replay");
    std::ofstream(dir + "/maps/map001.b&b", std::ios::binary).write("\x00\x00\x7F\x7F", 4);
    std::vector<std::string> a = traced_run(dir, RUN_RECORD, "record");
    const std::string record_log = read_text_file(dir + "/error.log");
    stop_after_turns = a.size();
    std::vector<std::string> b = traced_run(dir, RUN_PLAYBACK, "playback");
    const std::string playback_log = read_text_file(dir + "/error.log");
    bat_run = false;
    run_mission = 1;
    ASSERT_EQ(a.size(), BAT_TURNS);
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); t++)
        ASSERT_EQ(a[t], b[t]) << "turn " << t + 1 << " of the replay differs";
    // No skin before the reward; every agent has one from the reward's turn
    // on, which comes after ten levels of at least 90 frames each.
    auto skins = [](const std::string &line) { return line.substr(line.find(" skins "), 16); };
    size_t rewarded = 0;
    for (size_t t = 0; t < a.size() && rewarded == 0; t++)
        if (skins(a[t]) != " skins 0 0 0 0 l")
            rewarded = t + 1;
    ASSERT_GT(rewarded, 10u * 90u) << a.back();
    std::istringstream last(a.back().substr(a.back().find(" skins ") + 7));
    for (int slot = 0; slot < 4; slot++) {
        int level = 0;
        last >> level;
        EXPECT_GE(level, 1) << "agent " << slot << ": " << a.back();
    }
    EXPECT_EQ(skins(a[rewarded - 1]), skins(a.back())) << "rewarded once";
    // The reward is an order of the recorded packet and of its playback.
    const std::string reward = "process_packet: Player 0 packet BAT_REWARD(";
    for (const std::string *log : {&record_log, &playback_log}) {
        const size_t at = log->find(reward);
        EXPECT_NE(at, std::string::npos) << *log;
        EXPECT_EQ(log->find(reward, at + 1), std::string::npos) << "one reward";
    }
    EXPECT_NE(record_log.find("load_packet: Order 12 in slot 1 of no user in play dropped"), std::string::npos)
        << record_log;
    EXPECT_EQ(record_log.find("AGENT_GOTO_GND_PT_REL("), std::string::npos) << record_log;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameTurns, ::testing::Values(FRAME_MECH, FRAME_STATION),
    [](const ::testing::TestParamInfo<FrameCase> &info) {
        return std::string(info.param == FRAME_MECH ? "MechPilotFiring" : "StationBlast");
    });

} // namespace
