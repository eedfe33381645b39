// The turn's local input: the local player's packet from a recording or from
// the user, the mission test, the mission-concluded banner and the countdown
// to the mission's end, the abort keys and the recording; plus the orbital
// station's countdown and its blast, which clears the whole map.
#include "packet_input.h"

#include <cstdio>

#include "bat.h"
#include "campaign.h"
#include "control.h"
#include "display.h"
#include "dos.h"
#include "engincam.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "hud.h"
#include "ingame_input.h"
#include "level.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "map.h"
#include "mission.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"
#include "mission_end.h"
#include "options.h"
#include "pathtrig.h"
#include "bang.h"
#include "explode.h"

s32 unkn01_downcount;
s32 unkn01_pos_x, unkn01_pos_y;
char mission_status_text[MISSION_STATUS_TEXT_LEN];

static u8 local_plyr() { return local_player_no % PLAYERS_LIMIT; }

// Replay keys --------------------------------------------------------------------------

void do_agent_track_only()
{
    for (u8 slot = 0; slot < AGENTS_PER_PLAYER; slot++) {
        if (!is_key_pressed((u16)(KC_1 + slot), KMod_DONTCARE))
            continue;
        const Thing *p_agent = player_agent_person(local_plyr(), slot);
        if (p_agent == nullptr)
            continue;
        ingame.TrackX = (s16)(p_agent->X >> 8);
        ingame.TrackZ = (s16)(p_agent->Z >> 8);
        engn_xc = p_agent->X >> 8;
        engn_zc = p_agent->Z >> 8;
    }
}

void input_packet_playback()
{
    // Escape leaves a playback at once: there is nothing of the player's to
    // lose in it.
    if (is_key_pressed(KC_ESCAPE, KMod_NONE)) {
        clear_key_pressed(KC_ESCAPE);
        exit_game = 1;
        packets[local_plyr()].Actions[0].Code = PAct_MISSN_ABORT;
    } else if (is_key_pressed(KC_ESCAPE, KMod_SHIFT)) {
        clear_key_pressed(KC_ESCAPE);
        if (critical_action_input()) {
            exit_game = 1;
            packets[local_plyr()].Actions[0].Code = PAct_MISSN_ABORT;
        }
    }
    do_scroll_map();
    do_rotate_map();
    do_agent_track_only();
}

// Mission-concluded banner -------------------------------------------------------------

// "MISSION SUCCEEDED IN A TIME OF 00:12:34" or "MISSION FAILED: " and the
// failed objective; the state's word is at 635 + state.
enum MissionBannerTexts {
    GSTR_BANNER_MISSION = 638,
    GSTR_BANNER_IN_A = 639,
    GSTR_BANNER_TIME_OF = 632,
};

void draw_mission_concluded()
{
    const u32 t = dos_clock() - ingame.MissionStartClock;
    const s16 state = (s16)ingame.CurrentMissionState;
    const char *status = gui_string(635 + state);
    if (ingame.FailedObjectiveText != 0) {
        snprintf(mission_status_text, sizeof(mission_status_text), "%s %s: %s ", gui_string(GSTR_BANNER_MISSION), status,
            scrollinfo_text);
    } else {
        snprintf(mission_status_text, sizeof(mission_status_text), "%s %s %s %s %02d:%02d:%02d", gui_string(GSTR_BANNER_MISSION),
            status, gui_string(GSTR_BANNER_IN_A), gui_string(GSTR_BANNER_TIME_OF), (int)(t / 360000), (int)(t / 6000 % 60), (int)(t / 100 % 60));
        for (char *p = mission_status_text; *p != '\0'; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
        scrollinfo_text = mission_status_text;
    }
    const s32 s = pop1_sprites_scale;
    lqDisplay.DrawColour = SCANNER_colour[0];
    AppTextDrawMissionStatus(11 * s, 26 * s, mission_status_text);
}

void input_mission_concluded()
{
    const TqBool enter = is_key_pressed(KC_RETURN, KMod_DONTCARE) != 0;
    const TqBool space = is_key_pressed(KC_SPACE, KMod_DONTCARE) != 0;
    const TqBool escape = is_key_pressed(KC_ESCAPE, KMod_NONE) != 0;
    if (!enter && !space && !escape)
        return;
    if ((s16)ingame.CurrentMissionState > 0 || escape) {
        clear_key_pressed(KC_ESCAPE);
        clear_key_pressed(KC_SPACE);
        clear_key_pressed(KC_RETURN);
        ingame.MissionEndCountdown = 1;
        return;
    }
    // After a failure Enter or Space restarts the mission through the
    // restart key.
    simulate_key_press(KC_R);
    clear_key_pressed(KC_SPACE);
    clear_key_pressed(KC_RETURN);
}

// The mission's end-delay word, or 0 for a mission outside the list.
static u16 mission_end_delay_word()
{
    const u16 missi = ingame.CurrentMission;
    return (missi < next_mission && missi < MISSIONS_MAX_COUNT) ? mission_list[missi].WaitToFade : 0;
}

// The turn -----------------------------------------------------------------------------

// The billboard game's reward, won in a drawn frame, goes out in the first
// slot of the turn's packet that orders nothing, so that every machine and a
// recording's playback hand it out at the same turn. The slot keeps its fire
// modifier on the agent its user steers. With every slot taken it waits for
// a later turn.
static void put_bat_reward(const Player *p_player, Packet *p_pckt)
{
    for (u8 user = 0; user <= p_player->DoubleMode && user < LOCAL_USERS_MAX_COUNT; user++) {
        PacketAction *p_pact = &p_pckt->Actions[user];
        if ((p_pact->Code & PAct_CODE_MASK) != PAct_NONE)
            continue;
        if (!BAT_take_reward())
            return;
        p_pact->Code = (u16)(PAct_BAT_REWARD | (p_pact->Code & PAct_FIRE_MODIFIER));
        p_pact->Data = (u16)p_player->ControlledThing[user];
        p_pact->X = p_pact->Y = p_pact->Z = 0;
        return;
    }
}

// Only the slots of the users in play (0 to DoubleMode) go into a recording,
// while every slot is executed: an order in the slot of no user in play would
// change the recorded run and not its playback. Such an order is dropped, in
// the live run and in a playback alike.
static void drop_orders_of_users_not_in_play(const Player *p_player, Packet *p_pckt)
{
    for (u32 user = (u32)p_player->DoubleMode + 1; user < LOCAL_USERS_MAX_COUNT; user++) {
        PacketAction *p_pact = &p_pckt->Actions[user];
        if (p_pact->Code != PAct_NONE)
            LqWarnLog("KRVN: %s: Order %hu in slot %u of no user in play dropped\n", "load_packet",
                (unsigned short)p_pact->Code, (unsigned)user);
        *p_pact = PacketAction{};
    }
}

// The mission's end delay starts once the mission has ended, when its
// end-delay word asks for it.
static void mission_end_countdown_start()
{
    const s16 state = (s16)ingame.CurrentMissionState;
    if (state == 0 || ingame.MissionEndCountdown != 0)
        return;
    const u16 wait = mission_end_delay_word();
    if ((state > 0 && (wait & MisWtF_ON_SUCCESS)) || (state < 0 && (wait & MisWtF_ON_FAIL)))
        ingame.MissionEndCountdown = wait & MisWtF_TURNS;
}

// One turn of the countdown to the mission's end: the picture darkens over
// its last turns, and at 0 the mission is over (and a single game ends).
static void mission_end_countdown_step()
{
    if (ingame.MissionEndCountdown == 0)
        return;
    if (ingame.MissionEndCountdown <= MISSION_END_FADE_TURNS)
        change_brightness(-2);
    ingame.MissionEndCountdown--;
    if (ingame.MissionEndCountdown == 0) {
        init_level_3d(1);
        if (is_single_game)
            exit_game = 1;
        mission_over();
    }
}

void load_packet()
{
    const u8 plyr = local_plyr();
    Player *p_player = &players[plyr];
    Packet *p_pckt = &packets[plyr];
    game_graphics_inputs();
    // The menus before a playback's mission take their keys as in any game:
    // the playback begins when the mission's start opens its recording.
    if (PacketRecord_IsPlaying()) {
        // The recorded orders, and the mission's automatic end as in the
        // recorded run; a recording whose user ended the mission holds that
        // end as its last turn's abort. A recording that runs out without
        // one (its run was restarted, or cut short) ends the playback there,
        // as that abort would.
        if (!in_network_game) {
            if (PacketRecord_Read(p_pckt, p_player->DoubleMode) != 1 && exit_game == 0) {
                LqSyncLog("KRVN: %s: Recording %hu has no more turns; the playback ends\n", __func__, packet_rec_no);
                p_pckt->Actions[0].Code = PAct_MISSN_ABORT;
            }
            drop_orders_of_users_not_in_play(p_player, p_pckt);
        }
        input_packet_playback();
        ingame.CurrentMissionState = (u16)test_missions(0);
        if (!in_network_game) {
            mission_end_countdown_start();
            mission_end_countdown_step();
        }
        return;
    }
    const u8 exit_before = exit_game;
    s32 r = 0;
    if (ingame.DisplayMode == DpM_ENGINEPLY || ingame.DisplayMode == DpM_UNKN_3B) {
        r = do_user_interface();
        if (!(r & 1))
            r |= input_agents_cheats();
        if (!(r & 1))
            r |= input_mission_cheats();
        ingame.CurrentMissionState = (u16)test_missions(0);
        const s16 state = (s16)ingame.CurrentMissionState;
        if (state != 0 && !in_network_game) {
            draw_mission_concluded();
            input_mission_concluded();
            mission_end_countdown_start();
        }
    }
    mission_end_countdown_step();
    if ((r & 0xFF) == 0xFF) {
        if (is_single_game) {
            exit_game = 1;
        } else {
            init_level_3d(1);
            if ((s16)ingame.CurrentMissionState != 1)
                ingame.CurrentMissionState = (u16)-1;
            mission_over();
        }
    }
    if (r == 0 || p_player->DoubleMode != 0) {
        for (u8 user = 0; user <= p_player->DoubleMode && user < LOCAL_USERS_MAX_COUNT; user++) {
            if ((p_player->DoubleMode == 0 || user_input_control_mode_get(plyr, user) != UInpCtr_MOUSE)
                && ingame.TrackThing == 0)
                r |= input_user_control_agent(plyr, user);
        }
    }
    // While a chat line is typed the keys are the line's, and the turn is
    // not recorded.
    if (p_player->PanelMode[mouser % LOCAL_USERS_MAX_COUNT] == PANEL_STATE_CHAT)
        return;
    if (in_network_game || (ingame.UserFlags & UsrF_Cheats)) {
        if (!in_network_game && is_key_pressed(KC_ESCAPE, KMod_CONTROL)) {
            clear_key_pressed(KC_ESCAPE);
            exit_game = 1;
        } else if (is_key_pressed(KC_ESCAPE, KMod_SHIFT)) {
            clear_key_pressed(KC_ESCAPE);
            if (in_network_game || critical_action_input()) {
                change_brightness(-32);
                // The abort takes the slot whatever was built there this turn.
                p_pckt->Actions[0].Code = PAct_MISSN_ABORT;
            }
        }
    }
    put_bat_reward(p_player, p_pckt);
    // A game that ends at this turn ends its recording with an abort in the
    // last turn, so that the playback ends at the same turn. Nothing runs
    // after this turn's orders, so the order it replaces would change nothing.
    if (!in_network_game && exit_before == 0 && exit_game != 0)
        p_pckt->Actions[0].Code = PAct_MISSN_ABORT;
    if (!in_network_game)
        drop_orders_of_users_not_in_play(p_player, p_pckt);
    if (PacketRecord_IsRecord() && !in_network_game)
        PacketRecord_Write(p_pckt, p_player->DoubleMode);
}

void show_unkn3A_screen(int a) { (void)a; }

// The hook a new building passes through; it has nothing to do.
void nullsub_7() {}

// The orbital station ------------------------------------------------------------------

static void station_bang(s32 x, s32 z)
{
    const u16 a = LqRandomAnyShort();
    const u16 c = LqRandomAnyShort();
    bang_new4(((c & 15) + x - STATION_BANG_SPREAD) << 16, FineHeight(0), ((a & 15) + z - STATION_BANG_SPREAD) << 16,
        STATION_BANG_TYPE);
}

void game_process_orbital_station_explode()
{
    if (unkn01_downcount <= 0)
        return;
    unkn01_downcount--;
    if (unkn01_downcount == STATION_BLAST_TURN)
        mapwho_unkn01(unkn01_pos_x, unkn01_pos_y);
    if (unkn01_downcount < STATION_BLAST_TURN) {
        station_bang(unkn01_pos_x, unkn01_pos_y);
        station_bang(unkn01_pos_x, unkn01_pos_y);
    }
}

// A cell's chain of things, read whole before anything on it changes. A
// chain that comes back to a thing already seen, or runs past the pools, is
// cut after the last new thing, so that the blast's removals cannot loop.
enum { CELL_CHAIN_MAX = THINGS_LIMIT + STHINGS_LIMIT };
struct CellChain {
    s16 items[CELL_CHAIN_MAX];
    u32 count;
};
static u32 chain_seen[CELL_CHAIN_MAX + 1];
static u32 chain_walk_id;
static u32 station_walks_cut;

static void cell_chain_read(MapElement *p_elem, CellChain *p_chain)
{
    p_chain->count = 0;
    if (++chain_walk_id == 0) {
        for (u32 &s : chain_seen)
            s = 0;
        chain_walk_id = 1;
    }
    TqBool looped = false;
    const TqBool whole = for_each_thing_on_mapwho(p_elem->MapwhoHead, CELL_CHAIN_MAX, [&](s16 i) {
        u32 &seen = chain_seen[i + STHINGS_LIMIT];
        if (seen == chain_walk_id) {
            looped = true;
            return false;
        }
        seen = chain_walk_id;
        p_chain->items[p_chain->count++] = i;
        return true;
    });
    if (whole && !looped)
        return;
    station_walks_cut++;
    if (p_chain->count == 0) {
        p_elem->MapwhoHead = 0;
        return;
    }
    const s16 last = p_chain->items[p_chain->count - 1];
    if (last > 0)
        things[last].MapwhoNext = 0;
    else
        sthings[last].MapwhoNext = 0;
}

static void cell_things_explode_faces(MapElement *p_elem, CellChain *p_chain)
{
    cell_chain_read(p_elem, p_chain);
    for (u32 k = 0; k < p_chain->count; k++)
        if (p_chain->items[k] > 0)
            thing_explode_faces(&things[p_chain->items[k]]);
}

// Every thing of the used list, each taken once.
static void station_remove_things()
{
    static s16 list[THINGS_LIMIT];
    static u8 seen[THINGS_LIMIT];
    u32 n = 0;
    for (u8 &s : seen)
        s = 0;
    TqBool looped = false;
    const TqBool whole = for_each_used_thing([&](s16 i) {
        if (seen[i]) {
            looped = true;
            return false;
        }
        seen[i] = 1;
        list[n++] = i;
        return true;
    });
    if (!whole || looped) {
        station_walks_cut++;
        if (n > 0)
            things[list[n - 1]].ListNext = 0;
    }
    for (u32 k = 0; k < n; k++) {
        Thing *p_thing = &things[list[k]];
        // A walker's or a vehicle's route goes back to the path pool with it;
        // the slot is marked dead before it is given back, and touched no
        // more after.
        if (p_thing->Type == TT_PERSON || p_thing->Type == TT_VEHICLE)
            remove_path(p_thing);
        p_thing->Flag2 = 0;
        p_thing->State = DEAD;
        p_thing->Flag |= TngF_Destroyed;
        if (on_mapwho(p_thing))
            delete_node(p_thing);
        remove_thing(list[k]);
    }
}

void mapwho_unkn01(s32 x, s32 z)
{
    static CellChain chain;
    if (game_my_big_map == nullptr)
        return;
    station_walks_cut = 0;
    dont_bother_with_explode_faces = 0;
    SCANNER_clear();
    expl_unkn_cor_x = x << 8;
    expl_unkn_cor_z = z << 8;
    for (s32 k = 0; k < STATION_BLAST_BANGS; k++)
        station_bang(x, z);
    // The ring round the inner square first, then the inner square with its
    // floor; each pass walks the cells row by row (z outer, x inner), so the
    // floor's random draws come in one order on every machine.
    for (s32 j = -STATION_RING_CELLS; j <= STATION_RING_CELLS; j++) {
        for (s32 i = -STATION_RING_CELLS; i <= STATION_RING_CELLS; i++) {
            const s32 cx = x + i, cz = z + j;
            if (cx < 0 || cz < 0 || cx >= MAP_TILE_WIDTH || cz >= MAP_TILE_HEIGHT)
                continue;
            if (i >= -STATION_INNER_CELLS && i <= STATION_INNER_CELLS && j >= -STATION_INNER_CELLS
                && j <= STATION_INNER_CELLS)
                continue;
            cell_things_explode_faces(map_element(cx, cz), &chain);
        }
    }
    for (s32 j = -STATION_INNER_CELLS; j <= STATION_INNER_CELLS; j++) {
        for (s32 i = -STATION_INNER_CELLS; i <= STATION_INNER_CELLS; i++) {
            const s32 cx = x + i, cz = z + j;
            if (cx < 0 || cz < 0 || cx >= MAP_TILE_WIDTH || cz >= MAP_TILE_HEIGHT)
                continue;
            floor_explode_faces(cx, cz);
            cell_things_explode_faces(map_element(cx, cz), &chain);
        }
    }
    station_remove_things();
    for (s32 cz = 0; cz < MAP_TILE_HEIGHT; cz++) {
        for (s32 cx = 0; cx < MAP_TILE_WIDTH; cx++) {
            MapElement *p_elem = map_element(cx, cz);
            cell_chain_read(p_elem, &chain);
            for (u32 k = 0; k < chain.count; k++) {
                const s16 i = chain.items[k];
                if (i >= 0 || sthings[i].Type == STATION_KEPT_STHING_TYPE)
                    continue;
                delete_snode(&sthings[i]);
                remove_sthing(i);
            }
        }
    }
    for (s32 cz = 0; cz < MAP_TILE_HEIGHT; cz++) {
        for (s32 cx = 0; cx < MAP_TILE_WIDTH; cx++) {
            MapElement *p_elem = map_element(cx, cz);
            p_elem->FloorFlags |= MEFF_FloorBlown;
            p_elem->ColHead = 0;
            p_elem->ColumnHead = 0;
            const s16 head = p_elem->MapwhoHead;
            if (head > 0 && head < THINGS_LIMIT && things[head].Type != STATION_KEPT_STHING_TYPE)
                LqErrorLog("KRVN: %s: Still thing on mapwho type %d\n", __func__, (int)things[head].Type);
            else if (head < 0 && head >= -STHINGS_LIMIT && sthings[head].Type != STATION_KEPT_STHING_TYPE)
                LqErrorLog("KRVN: %s: Still simple on mapwho type %d\n", __func__, (int)sthings[head].Type);
        }
    }
    if (station_walks_cut != 0)
        LqErrorLog("KRVN: %s: %u thing lists were broken or circular and were cut\n", __func__,
            (unsigned)station_walks_cut);
}
