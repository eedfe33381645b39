// Map change and level start: making a map current, loading a level on it,
// entering a mission (players, trains, weather, sounds, camera), the unseen
// turns before the first visible one, the random seed, the mission start of
// a "-m" run, restarts, and the engine's start values.
#include "level.h"
#include "person_move.h"

#include "building.h"
#include "calendar.h"
#include "campaign.h"
#include "command.h"
#include "control.h"
#include "dirs.h"
#include "display.h"
#include "door.h"
#include "dos.h"
#include "embanim.h"
#include "enginbckt.h"
#include "enginfacq.h"
#include "engine_records.h"
#include "enginprim.h"
#include "engintxtr.h"
#include "game.h"
#include "gameloop.h"
#include "hud.h"
#include "hud_input.h"
#include "hud_target.h"
#include "packet.h"
#include "person_move.h"
#include "ingame_input.h"
#include "keyboard.h"
#include "lqfile.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "lvobjdisp.h"
#include "lvtrains.h"
#include "map.h"
#include "memory_table.h"
#include "movies.h"
#include "options.h"
#include "pathfind.h"
#include "people.h"
#include "poly.h"
#include "renderer.h"
#include "search.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "people_persuade.h"
#include "trdebug.h"
#include "vehicle.h"
#include "weapon.h"
#include "user_input.h"
#include "mission.h"
#include "outro.h"
#include "vehnav.h"
#include "vehground.h"
#include "people_goto.h"
#include "enginfloor.h"
#include "vehtrain.h"
#include "view_input.h"
#include "enginshadw.h"
#include "bang.h"
#include "player.h"
#include "vehground.h"
#include "crater.h"
#include "explode.h"

u32 render_floor_flags;

s32 stored_l3d_next_object;
s32 stored_l3d_next_object_face3;
s32 stored_l3d_next_object_face4;
s32 stored_l3d_next_object_point;
s32 stored_l3d_next_normal;
s32 stored_l3d_next_face_texture;
s32 stored_l3d_next_floor_texture;
s32 stored_l3d_next_local_mat;
TqBool stored_level3d_inuse;

s32 gamep_unknval_10, gamep_unknval_12, gamep_unknval_16;

// Seconds since midnight, local time.
static u32 real_time_of_day_seed()
{
    TqTime t{};
    LqTime(&t);
    return ((u32)t.Hour * 60u + t.Minute) * 60u + t.Second;
}

u32 (*game_time_of_day_seed)() = real_time_of_day_seed;
void (*level_stop_sample)(s16 source, s16 sample) = stop_sample_using_heap;
SampleInfo *(*level_play_sample)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) =
    play_sample_using_heap;

// Thin entries -----------------------------------------------------------------

void map_lights_update(void) { ASM_map_lights_update(); }
void init_crater_textures(void) { ASM_init_crater_textures(); }
void find_the_tall_buildings(void) { ASM_find_the_tall_buildings(); }
s16 map_things_unkn_func_04(u16 subtype) { return ASM_map_things_unkn_func_04(subtype); }
void traffic_unkn_func_01(void) { ASM_traffic_unkn_func_01(); }

// The mission record of `CurrentMission`, or null (logged) when the number
// lies outside the mission table.
static Mission *current_mission_record(const char *func)
{
    u16 missi = ingame.CurrentMission;
    if (missi >= MISSIONS_MAX_COUNT) {
        LqErrorLog("KRVN: %s: Mission %hu outside the %d mission records\n", func, missi, (int)MISSIONS_MAX_COUNT);
        return nullptr;
    }
    return &mission_list[missi];
}

// Map and level -------------------------------------------------------------------

void change_current_map(s16 mapno)
{
    LqMouseChangeSprite(nullptr);
    current_map = (u16)mapno;
    init_things();
    if (load_mad_pc((u16)mapno) != 1 && game_my_big_map != nullptr) {
        // The map in use is kept, but its things went with the pools
        // emptied above: no cell may name them.
        LqWarnLog("KRVN: %s: Map %d not loaded; the map kept has no things on its cells\n", __func__, (int)mapno);
        clear_mapwho_on_whole_map();
    }
    fill_floor_textures();
    if (mapno == 11)
        render_floor_flags |= RFF_MAP11_FLOOR;
    else
        render_floor_flags &= ~RFF_MAP11_FLOOR;
    if (mapno == 9)
        render_floor_flags |= RFF_MAP9_DRIFT;
    else
        render_floor_flags &= ~RFF_MAP9_DRIFT;
}

void load_level_wrap(s16 level, s16 missi, u8 keep_used_objectives)
{
    LqMouseChangeSprite(nullptr);
    read_primveh_obj(primvehobj_fname);
    fill_template_textures();
    load_level_pc(level, missi, keep_used_objectives);
    if (is_key_pressed(KC_F, KMod_DONTCARE))
        unkn_f_pressed_func();
}

// The command at an index of a command list, or null when the index lies
// outside the used commands.
static Command *listed_command(u16 cmd)
{
    if (game_commands == nullptr || cmd == 0 || cmd >= next_command || cmd >= game_commands_limit)
        return nullptr;
    return &game_commands[cmd];
}

void unkn_f_pressed_func(void)
{
    s32 persons = 0;
    for (s16 idx = get_thing_same_type_head(TT_PERSON, -1); idx > 0 && idx < THINGS_LIMIT;
         idx = things[idx].SameTypeNext) {
        if (++persons > LEVEL_MARK_PERSONS_LIMIT) {
            LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", __func__);
            return;
        }
        // A list that loops is cut after as many steps as there are commands.
        Command *p_prev = nullptr;
        u32 steps = 0;
        for (Command *p_cmd = listed_command((u16)things[idx].U.UPerson.ComHead); p_cmd != nullptr && steps < next_command;
             p_cmd = listed_command(p_cmd->Next), steps++) {
            if (is_command_any_until(p_cmd)) {
                p_cmd->Flags |= CMDF_IS_UNTIL;
                if (p_prev != nullptr)
                    p_prev->Flags |= CMDF_HAS_UNTIL;
            }
            p_prev = p_cmd;
        }
    }
}

// Entering a mission -------------------------------------------------------------

void init_game(u8 reload)
{
    Mission *p_missi = current_mission_record(__func__);
    if (p_missi == nullptr)
        return;
    s16 missi = (s16)ingame.CurrentMission;
    u16 mapno = p_missi->MapNo;
    s16 level;
    if (PacketRecord_IsPlayback())
        level = packet_rec_use_levelno;
    else if (reload && p_missi->ReLevelNo != 0)
        level = p_missi->ReLevelNo;
    else
        level = p_missi->LevelNo;

    if (!reload || mapno != current_map)
        change_current_map((s16)mapno);
    if (level == 0) {
        LqWarnLog("KRVN: %s: Requested level %hd; load skipped\n", __func__, level);
        // No level is loaded: the level start builds the generated scene.
        current_level = 0;
    } else {
        u8 keep = (reload && current_level == (u16)level) ? 1 : 0;
        load_level_wrap((s16)-level, missi, keep);
    }
    // The animations start in step with the level's turn, whatever the
    // last mission or the menus left on the clock: the rain's first
    // droplets lie where they lay at the mission's first start.
    render_clock_set_turn(gameturn);
    if (debug_mesh_dump)
        triangulation_debug_dump();
    if (ingame.GameMode == GamM_None)
        ingame.GameMode = GamM_SingleMission;
    if (in_network_game)
        randomize_playable_groups_order();
    init_player();
    if (!reload)
        game_set_cam_starting_location_xz();
    execute_commands = 1;
    ingame.DisplayMode = DpM_ENGINEPLY;
}

void init_game_controls(void)
{
    reset_user_groups();
    reset_user_input();
    reset_user_input_directions();
    reset_panel_states();
    // No click of this attempt acts on a target the last one pointed at.
    hud_target_reset();
    reset_view_motion();
    reset_view_zoom_and_tilt();
    // The agent keys of several users sharing the machine start from the
    // first user, as at the first mission.
    byte_153198 = 1;
    init_user_input_local_controls();
    // A mouse user left from a mission with more users in play would build
    // orders into a slot no turn sends: user 0 takes the mouse.
    const Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    if (mouser > p_player->DoubleMode) {
        LqWarnLog("KRVN: %s: Mouse user %d is not among the %d users in play, user 0 takes the mouse\n", __func__,
            (int)mouser, (int)p_player->DoubleMode + 1);
        mouser = 0;
        my_build_packet = build_packet;
    }
    // Double presses are counted within one mission only.
    ingame_input_reset_stamps();
}

void init_local_player_group(void)
{
    Thing *p_agent = player_agent_person(local_player_no % PLAYERS_LIMIT, 0);
    ingame.LocalPlayerGroup = (p_agent != nullptr) ? p_agent->U.UPerson.EffectiveGroup : 0;
}

void validate_player_double_mode(void)
{
    Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    switch (playable_agents) {
    case 1:
        p_player->DoubleMode = 0;
        break;
    case 2:
        if (p_player->DoubleMode > 1)
            p_player->DoubleMode = 1;
        break;
    case 3:
        if (p_player->DoubleMode > 2)
            p_player->DoubleMode = 2;
        break;
    default:
        break;
    }
}

static void clear_nav_stats(void)
{
    gamep_unknval_10 = 0;
    gamep_unknval_12 = 0;
    gamep_unknval_14 = 0;
    nav_stats__ThisTurn = 0;
    gamep_unknval_16 = 0;
    // The route searches' load, which throttles them, starts from none.
    navi2_unkn_counter = 0;
}

void init_player(void)
{
    u8 plyr = local_player_no % PLAYERS_LIMIT;
    clear_nav_stats();
    ingame.Flags &= ~(GamF_Unkn0100 | GamF_ThermalView);
    init_level_3d(0);
    init_level();
    if (in_network_game) {
        unkn1_handle_agent_groups();
        unkn_truce_groups();
    } else {
        place_single_player();
        game_set_cam_track_player_agent_xz(plyr, 0);
    }
    if (current_level == 0)
        simulated_level();
    gameturn = 1;
    turn_clock_reset();
    init_local_player_group();
    validate_player_double_mode();
    player_agents_init_prev_weapon(plyr);
    player_agents_clear_weapon_delays(plyr);
    init_game_controls();
}

void init_level(void)
{
    people_intel(1);
    if (in_network_game) {
        ingame.DetailLevel = 1;
        player_chat_clear();
    }
    // Every machine of a network game starts the objectives afresh alike: a
    // restart after a check error keeps no status or count of the attempt.
    init_mission_states();
    proximity_beep_reset();
    user_inputs_level_reset();
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        Player *p_player = &players[plyr];
        for (s16 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
            player_agent_clear_user_vect(plyr, user);
            p_player->SendArmed[user] = 0;
            p_player->SendStep[user] = 0;
            p_player->LastActionCode[user] = 0;
        }
        p_player->PointedThing = 0;
        p_player->ShotFace = 0;
        player_target_clear(plyr);
    }
    set_user_selected_brightness();
    ingame.Flags &= ~GamF_ThermalView;
    if (!in_network_game)
        ingame.PlayersMask = 1;
    reset_persuaded_list();
    shield_frames_init();

    ingame.TrainsCount = 0;
    // The set-up flags are the level's own, none of the last level's.
    ingame.LevelSetupFlags = 0;
    ingame.CollapsingBuilding = 0;
    ingame.FailedObjectiveText = 0;
    // The flames and dropped items of the last mission went with its map.
    ingame.NapalmFlamesCount = 0;
    ingame.DroppedItemsCount = 0;
    clear_open_mission_status();
    init_object_explode_faces();
    // A station countdown the last mission left running does not go off here.
    unkn01_downcount = 0;
    door_reset_warnings();
    // No person has met a wall or door of this level yet.
    person_move_forget_wall_test();
    // The statics' sizes come from the frames they show.
    static_radii_fill();
    // A car that passed the camera in the last mission passes it as loudly here.
    swoosh_reset();
    // No chase of this mission compares a vehicle's health with one seen in the last.
    goto_vehicle_health_reset();
    goto_marker_reset();
    packets_clear();
    StopAllSamples();
    ingame.TrackThing = 0;
    // No billboard of this level was drawn yet: none broadcasts its sound.
    ingame.BillboardBuilding = 0;

    func_74934();
    ingame.TrackX = (s16)engn_xc;
    ingame.TrackZ = (s16)engn_zc;
    ingame.ViewRotating = 0;
    ingame.ViewRotationRate = LEVEL_VIEW_ROTATION_RATE;
    // A script's camera turn of the last mission does not turn this one's view.
    ingame.TrackAngle = 0;
    ingame.TrackAngleSpeed = 0;

    init_crater_textures();
    map_craters_clear();
    bang_init();
    FIRE_init();
    // The flash of the last mission's bomb or gas canister lights none of
    // this one's faces, nor overexposes its first frames.
    set_nuclear_shade_point(0, EighthHeight(0), 0);
    nuclear_overexposure = 0;
    create_train_for_each_track();
    preprogress_trains_turns(LEVEL_TRAINS_PREPROGRESS_TURNS);

    tnext_floor_texture = (u16)(next_floor_texture + 1);
    init_col_vects_linked_list();
    ingame.MissionStartClock = dos_clock();

    setup_ingame_scene_effect();
    start_ingame_ambient_sound();
    clear_nav_stats();
    missions_clear_bank_tests();
    thing_groups_clear_all_actions();
    init_my_paths();
    init_level_unknsub01();
    VNAV_preprocess_bezier_turns(1);
    VNAV_init_new_traffic_system();
    map_lights_update();
    // Lights made in the last turn of the last mission shine on none of this
    // one's floor.
    super_quick_lights_reset();
    init_scanner();
    find_the_tall_buildings();

    PlayCDTrack(ingame.CDTrack);
    danger_music_reset();
    start_mission_song(ingame.MusicTrack);
}

// Per-thing start --------------------------------------------------------------------

void init_level_unknsub01_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    TqBool off_map = (p_person->Flag2 & TgF2_Unkn1000000) != 0;
    TqBool destroyed = (p_person->Flag & PF_DESTROYED) != 0;
    person_init_preplay_command(p_person);
    if (!off_map && !destroyed && u.Group < PEOPLE_GROUPS_LIMIT)
        group_actions[u.Group].Alive++;
    u.CurrentWeapon = 0;
    u.PathIndex = 0;
    p_person->RelatedThing = 0;
    u.AreaCommand = 0;
    u.Target2 = 0;
    u.EffectiveGroup = u.Group;
    p_person->PTarget = 0;
    u.WeaponsCarried |= 0x400000;
    p_person->State = destroyed ? DEAD : NONE_STATE;
    if (is_agent(p_person)) {
        u.ComCur = 0;
    } else {
        u.ComCur = u.ComHead;
        p_person->Flag |= PF_INIT_COMMAND;
    }
    if (off_map)
        delete_node(p_person);
    else
        p_person->Flag2 &= ~TgF2_Unkn20000000;
    if (!destroyed)
        switch_person_anim_mode(p_person, 0);
}

void init_level_unknsub01_vehicle(Thing *p_vehicle)
{
    if (p_vehicle->Flag2 & TgF2_Unkn1000000)
        delete_node(p_vehicle);
}

void init_level_unknsub01_building(Thing *p_building)
{
    p_building->Flag &= ~TngF_Trigger;
    if (p_building->SubType == SubTT_BLD_MGUN) {
        p_building->PTarget = 0;
        p_building->U.UObject.EffectiveGroup = p_building->U.UObject.Group;
    }
    if (p_building->Flag2 & TgF2_Unkn1000000)
        delete_node(p_building);
}

void init_level_unknsub01(void)
{
    for_each_used_thing([](s16 idx) {
        Thing *p_thing = &things[idx];
        switch (p_thing->Type) {
        case TT_PERSON:
            init_level_unknsub01_person(p_thing);
            break;
        case TT_VEHICLE:
            init_level_unknsub01_vehicle(p_thing);
            break;
        case TT_BUILDING:
            init_level_unknsub01_building(p_thing);
            break;
        default:
            break;
        }
        return true;
    });
}

// Level 3D counters ----------------------------------------------------------------

void init_level_3d(u8 restore)
{
    static const Stored3dCounters level = {&stored_l3d_next_object, &stored_l3d_next_object_face3,
        &stored_l3d_next_object_face4, &stored_l3d_next_object_point, &stored_l3d_next_normal,
        &stored_l3d_next_face_texture, &stored_l3d_next_floor_texture, &stored_l3d_next_local_mat};
    if (restore) {
        // Nothing was saved: the marks stay, rather than dropping the map's objects.
        if (!stored_level3d_inuse)
            return;
        restore_3d_counters(level);
        stored_level3d_inuse = false;
        return;
    }
    store_3d_counters(level);
    stored_level3d_inuse = true;
    static_assert(sizeof(ingame.RocketObjects) / sizeof(ingame.RocketObjects[0]) == LEVEL_RESERVED_OBJECTS);
    // The reserved objects are the rockets' bodies, one for each rocket a
    // frame draws; an entry left 0 draws nothing but the rocket's glow.
    for (s32 i = 0; i < LEVEL_RESERVED_OBJECTS; i++)
        ingame.RocketObjects[i] = 0;
    s32 tpl = (s32)prim_unknprop01 + LEVEL_RESERVED_OBJECT_TEMPLATE;
    if (tpl >= next_prim_object) {
        LqWarnLog("KRVN: %s: Template %d beyond the %u loaded; no reserved objects made\n", __func__, (int)tpl,
            (unsigned)next_prim_object);
    } else {
        for (s32 i = 0; i < LEVEL_RESERVED_OBJECTS; i++) {
            u16 obj = copy_prim_obj_to_game_object(0, 0, (s16)tpl, AltHeight(0));
            if (obj != 0)
                unkn_object_shift_03(obj);
            ingame.RocketObjects[i] = obj;
        }
    }
    unkn2_pos_x = 64;
    unkn2_pos_y = 64;
    unkn2_pos_z = 64;
}

// Weather and ambience --------------------------------------------------------------

void setup_ingame_scene_effect(void)
{
    const char *fname = "data/tex00.dat";
    if (vec_tmap[0] != nullptr) {
        // Packed pages count by their unpacked length; nothing past the
        // page is ever written.
        s32 len = LqFileLengthRnc(fname);
        if (len != TEXTURE_PAGE_SIZE || LqFileLoadAtMax(fname, vec_tmap[0], TEXTURE_PAGE_SIZE) != len)
            LqErrorLog("KRVN: %s: Texture page \"%s\" not loaded, length %d\n", __func__, fname, (int)len);
    }
    const Mission *p_missi = current_mission_record(__func__);
    u8 atmosphere = (p_missi != nullptr) ? p_missi->Atmosphere : 0;
    s16 effect = ScEff_NONE;
    switch (atmosphere & 0x0F) {
    case MAtmsph_EARTH:
        level_stop_sample(0, SMP_AMBIENT_SPACE);
        if ((atmosphere >> 4) == MWeathr_RAINY) {
            effect = ScEff_RAIN;
            scene_post_effect_rain_init();
        } else if ((atmosphere >> 4) == MWeathr_SNOWY) {
            effect = ScEff_SNOW;
        }
        break;
    case MAtmsph_SPACE:
        effect = ScEff_STARS;
        break;
    default:
        break;
    }
    gamep_scene_effect_type = effect;
    gamep_scene_effect_intensity = LEVEL_SCENE_EFFECT_INTENSITY;
}

static void play_ambient_loop(u16 sample) { level_play_sample(0, sample, 64, 64, 100, -1, 2); }

void start_ingame_ambient_sound(void)
{
    const Mission *p_missi = current_mission_record(__func__);
    u8 atmosphere = (p_missi != nullptr) ? p_missi->Atmosphere : 0;
    switch (atmosphere & 0x0F) {
    case MAtmsph_EARTH:
        level_stop_sample(0, SMP_AMBIENT_SPACE);
        if (gamep_scene_effect_type == ScEff_RAIN) {
            level_stop_sample(0, SMP_AMBIENT_CITY);
            play_ambient_loop(SMP_AMBIENT_RAIN);
        } else {
            level_stop_sample(0, SMP_AMBIENT_RAIN);
            play_ambient_loop(SMP_AMBIENT_CITY);
        }
        break;
    case MAtmsph_SPACE:
    case MAtmsph_MOON:
        level_stop_sample(0, SMP_AMBIENT_CITY);
        level_stop_sample(0, SMP_AMBIENT_RAIN);
        play_ambient_loop(SMP_AMBIENT_SPACE);
        break;
    default:
        level_stop_sample(0, SMP_AMBIENT_SPACE);
        level_stop_sample(0, SMP_AMBIENT_CITY);
        level_stop_sample(0, SMP_AMBIENT_RAIN);
        break;
    }
}

// Camera ------------------------------------------------------------------------------

void game_set_cam_starting_location_xz(void)
{
    s16 x = 0x4000, z = 0x4000;
    Thing *p_agent = player_agent_person(local_player_no % PLAYERS_LIMIT, 0);
    if (p_agent != nullptr)
        get_thing_position_mapcoords(&x, nullptr, &z, p_agent->SelfIndex);
    engn_xc = 0x8000 - x;
    engn_zc = 0x8000 - z;
    // At ground height, as at the program's start: a start from the menus
    // keeps no height the last mission's camera had.
    engn_yc = 0;
    s16 cx, cz;
    if (level_misc_get_starting_camera_pos(&cx, &cz)) {
        engn_xc = cx;
        engn_zc = cz;
        return;
    }
    s16 pick = search_things_for_type_farthest_from_xz(x, z, TT_BUILDING, SubTT_BLD_MGUN);
    if (pick <= 0)
        pick = search_things_for_type_farthest_from_xz(x, z, TT_BUILDING, SubTT_BLD_BILLBOARD);
    if (pick > 0) {
        get_thing_position_mapcoords(&cx, nullptr, &cz, pick);
        engn_xc = cx;
        engn_zc = cz;
    }
}

void game_set_cam_track_thing_xz(s16 tng_idx)
{
    s16 x, z;
    get_thing_position_mapcoords(&x, nullptr, &z, tng_idx);
    ingame.TrackX = x;
    ingame.TrackZ = z;
}

void game_set_cam_track_player_agent_xz(u8 plyr, u16 plagent)
{
    Thing *p_agent = player_agent_person(plyr, plagent);
    if (p_agent != nullptr)
        game_set_cam_track_thing_xz(p_agent->SelfIndex);
}

TqBool game_cam_tracked_thing_is_player_agent(void)
{
    const Thing *p_tracked = thing_in_pool(ingame.TrackThing);
    return p_tracked != nullptr && is_agent(p_tracked);
}

// Random seed --------------------------------------------------------------------------

void init_random_seed(void)
{
    if (in_network_game) {
        mission_open[1] = ingame.CurrentMission;
        mission_state[1] = 0;
        mission_open[2] = 0;
        mission_state[2] = 0;
        if (net_local_player_hosts_the_game())
            lqSeed = game_time_of_day_seed();
        net_immediate_random_seed_sync();
    } else {
        lqSeed = game_time_of_day_seed();
    }
    things_net_random_seed = lqSeed;
}

void init_random_seed_default(void) { lqSeed = LQ_SEED_INITIAL; }

// Unseen turns -------------------------------------------------------------------------------

void blind_progress_game(u32 turns)
{
    for (u32 i = 0; i < turns; i++) {
        process_things();
        process_explode();
        gameturn++;
    }
}

void preprogress_game_turns(void)
{
    TqBool explode_was_set = (ingame.Flags & GamF_ExplodeFaces) != 0;
    u8 exec_before = execute_commands;
    ingame.Flags |= GamF_ExplodeFaces;
    execute_commands = 1;
    const Mission *p_missi = current_mission_record(__func__);
    blind_progress_game((p_missi != nullptr) ? p_missi->PreProcess : 0);
    execute_commands = exec_before;
    if (!explode_was_set)
        ingame.Flags &= ~GamF_ExplodeFaces;
    // The tick clock takes the first turn shown, as the main loop's first
    // turn does after a start from the command line: a start made within a
    // turn (the restart key, a mission from the menus) runs that turn at the
    // same person-timer rate.
    update_tick_time();
}

// Mission starts ---------------------------------------------------------------------------

void prep_single_mission(void)
{
    // A campaign the installation does not have is refused, so that the
    // menus do not look for its texts under no name; with mission 0 too.
    char fname[KV_FNAME_SIZE];
    campaign_conf_fname(fname, sizeof(fname), background_type);
    if (!LqFileExists(fname)) {
        LqErrorLog("KRVN: %s: Campaign %d has no '%s', start skipped, the menus take campaign 0\n", __func__,
            (int)background_type, fname);
        cmdln_tell_user("-m %d,%hu: no campaign %d (no %s); the menus open instead", (int)background_type,
            ingame.CurrentMission, (int)background_type, fname);
        background_type = 0;
        return;
    }
    if (ingame.CurrentMission == 0) {
        cmdln_tell_user("-m %d,0: no mission 0 (missions count from 1); the menus open instead", (int)background_type);
        return;
    }
    load_missions(background_type);
    if (ingame.CurrentMission >= next_mission) {
        LqErrorLog("KRVN: %s: Mission %hu not among the %hu missions of campaign %d, start skipped\n", __func__,
            ingame.CurrentMission, next_mission, (int)background_type);
        cmdln_tell_user("-m %d,%hu: no mission %hu in campaign %d; the menus open instead", (int)background_type,
            ingame.CurrentMission, ingame.CurrentMission, (int)background_type);
        return;
    }
    load_objectives_text();
    // The pause screen shows the mission's own name.
    load_mission_name_text(ingame.CurrentMission);
    if (PacketRecord_IsPlayback()) {
        PacketRecord_OpenRead();
        packet_read_whole_player_init();
    }
    // The playback sets the recorded seed here, before anything is drawn.
    if (!in_network_game && PacketRecord_IsRecord())
        packet_record_keep_seed();
    init_game(0);
    preprogress_game_turns();
    if (!in_network_game && PacketRecord_IsRecord()) {
        PacketRecord_OpenWrite();
        packet_write_whole_player_init();
    }
    // The animation clock follows the turn, as a start from the menus sets
    // it; this start comes before the loop's first frame, whose drawing
    // brings the clock to the turn before the turn's world step.
    render_clock_set_turn(gameturn - 1);
    prep_multicolor_sprites();
    LqScreenClear(0);
    generate_shadows_for_multicolor_sprites();
    adjust_mission_engine_to_video_mode();
    embanim_reinit(1);
    embanim_do_next_frame(1);
}

void restart_back_into_mission(u16 missi)
{
    if (missi >= MISSIONS_MAX_COUNT || missi >= next_mission) {
        LqErrorLog("KRVN: %s: Mission %hu not among the %hu missions, restart skipped\n", __func__, missi,
            next_mission);
        return;
    }
    u8 reload = (missi == ingame.CurrentMission) ? 1 : 0;
    // A playback's level is the one its recording names for the mission it
    // was opened on; the next part of that mission plays its own level.
    if (!reload && PacketRecord_IsPlayback())
        packet_rec_use_levelno = mission_list[missi].LevelNo;
    mission_result = 0;
    ingame.MissionEndCountdown = 0;
    ingame.CurrentMission = missi;
    // The pause screen shows the mission's own name: the next part of a
    // mission has a name of its own. (A network game has no pause screen.)
    if (!in_network_game)
        load_mission_name_text(missi);
    Mission *p_missi = &mission_list[missi];
    p_missi->Complete = 0;
    // The level start fades the edges of the map it loads; faded here as
    // well, the map's edges would be faded twice.
    change_current_map(p_missi->MapNo);
    if (ingame.GameMode == GamM_SingleMission)
        execute_commands = 0;
    engn_yc = 0;
    // The generator takes the fixed seed before the level start, as a first
    // start has its seed before it: what the level start draws (the rain's
    // droplets) comes out as it did the first time, and the turns after it
    // are the first start's. A recording made now keeps that seed.
    init_random_seed_default();
    if (!in_network_game && PacketRecord_IsRecord())
        packet_record_keep_seed();
    init_game(reload);
    if (!in_network_game && PacketRecord_IsRecord()) {
        PacketRecord_Close();
        PacketRecord_OpenWrite();
        packet_write_whole_player_init();
    }
    preprogress_game_turns();
    // The animation clock follows the turn, as a start from the menus sets it.
    render_clock_set_turn(gameturn);
}

// Engine start values ----------------------------------------------------------------------

void ASM_init_engine()
{
    p_current_sort_sprite = game_sort_sprites;
    p_current_draw_item = (game_draw_list != nullptr) ? &game_draw_list[1] : nullptr;
    calc_bul_offsets();
    engn_xc = 0x3C80;
    engn_zc = 0x3780;
    engn_yc = 0;
    ingame.TrackX = (s16)engn_xc;
    ingame.TrackZ = (s16)engn_zc;
    word_19CC64 = (s16)((engn_xc & ~0xFF) - 128 * (s32)render_area_a);
    word_19CC66 = (s16)((engn_zc & ~0xFF) - 128 * (s32)render_area_b);
    setup_vecs(lqDisplay.WScreen, vec_tmap[0], lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenWidth,
        lqDisplay.PhysicalScreenHeight);
    ingame.Flags |= GamF_PanelsShown | GamF_ExplodeFaces | GamF_Unkn0040;
}

void init_engine() { ASM_init_engine(); }
