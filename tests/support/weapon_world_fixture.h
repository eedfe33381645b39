// The thing world with persons, walls and water for the weapon and hit
// suites: collision vectors in small arrays, one water floor texture, the
// weapon step's and the hits' outside calls recorded as text.
#pragma once
#include <string>
#include <vector>

#include "thing_world_fixture.h"

#include "building.h"
#include "collision.h"
#include "engincam.h"
#include "enginsprt.h"
#include "engintxtr.h"
#include "fx_conf.h"
#include "lvfiles.h"
#include "people.h"
#include "renderer.h"
#include "weapon.h"

// What the recording hooks saw, in order.
inline std::vector<std::string> &weapon_calls()
{
    // The list lives for the whole process and is shared by the files that include this header, so
    // the entries of one test stay until the next `SetUp` clears them.
    static std::vector<std::string> seen;
    return seen;
}

inline void weapon_call(const std::string &what) { weapon_calls().push_back(what); }

// Entries are joined with "|" and no trailing mark: "release 84@3" then "play 88@3" gives "release
// 84@3|play 88@3", and no calls give an empty string.
inline std::string weapon_calls_text()
{
    std::string s;
    for (const std::string &e : weapon_calls())
        s += (s.empty() ? "" : "|") + e;
    return s;
}

// Begins from the default table, so a hook not replaced below keeps its default behaviour. The
// replacements capture nothing and write to the shared list, so the returned table does not depend
// on this call's locals.
inline WeaponFireHooks recording_weapon_fire_hooks()
{
    using S = std::string;
    WeaponFireHooks h = weapon_fire_hooks_default;
    auto n = [](long v) { return std::to_string(v); };
    (void)n;
    // A nonzero `loop` changes the verb and adds the pitch: sample 80 looped by thing 3 at pitch
    // 100 reads "loop 80@3 pitch 100", while a single play of 88 reads "play 88@3". The caller
    // gets null in place of a sample.
    h.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16 pitch, s8 loop, u8) -> SampleInfo * {
        weapon_call(S(loop ? "loop " : "play ") + std::to_string(s) + "@" + std::to_string(p->SelfIndex)
            + (loop ? " pitch " + std::to_string(pitch) : ""));
        return nullptr;
    };
    h.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
        weapon_call("splash sample " + std::to_string(s));
        return nullptr;
    };
    h.play_sample_using_heap = [](s16, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
        weapon_call("heap " + std::to_string(s));
        return nullptr;
    };
    // The source comes first in the arguments but last in the text, after the "@", to match the
    // other entries.
    h.stop_sample_using_heap = [](s16 src, s16 s) {
        weapon_call("stop " + std::to_string(s) + "@" + std::to_string(src));
    };
    h.release_looped_sample = [](s32 src, s16 s) {
        weapon_call("release " + std::to_string(s) + "@" + std::to_string(src));
    };
    // With no sound reported as playing, code that asks before starting a sample takes its
    // not-playing path.
    h.is_sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return false; };
    h.set_sample_pitch = [](s16, u16 s, u16 pitch) {
        weapon_call("pitch " + std::to_string(s) + " " + std::to_string(pitch));
    };
    // The shot is recorded by its number alone and this hook makes nothing in the world, so a test
    // sees that a weapon fired without a projectile to follow.
    h.init_laser = [](Thing *, u16 s) { weapon_call("init_laser " + std::to_string(s)); };
    h.init_laser_6shot = [](Thing *, u16 s) { weapon_call("init_laser_6shot " + std::to_string(s)); };
    h.init_rocket = [](Thing *) { weapon_call("init_rocket"); };
    h.init_grenade = [](Thing *, u16 s) { weapon_call("init_grenade " + std::to_string(s)); };
    h.alert_peeps = [](s32 x, AltHeight y, s32 z, Thing *) {
        weapon_call("alert " + std::to_string(x) + "," + std::to_string(y.raw()) + "," + std::to_string(z));
    };
    h.do_shockwave = [](s32 x, AltHeight, s32 z, s32 r, s32 s, Thing *) {
        weapon_call("shockwave " + std::to_string(x) + "," + std::to_string(z) + " r" + std::to_string(r) + " s"
            + std::to_string(s));
    };
    h.process_vehicle_weapon = [](Thing *, Thing *) { weapon_call("tank weapon"); };
    h.process_mech_weapon = [](Thing *, Thing *) { weapon_call("mech weapon"); };
    return h;
}

// Animation frames for the people of a test: each frame chains to the next
// and every fourth begins a loop, so each animation is a short chain ending
// before a flagged frame. The frames are the game's frames until the next
// call.
inline void install_looping_frames(std::vector<Frame> &frames)
{
    // With 8 frames, frames 0 and 4 carry the flag and frame 7 links to 0, so no link leaves the
    // array. The game's pointers aim into `frames`, which must not be resized or destroyed while
    // they are in use.
    for (size_t k = 0; k < frames.size(); k++)
        frames[k] = Frame{0, 0, 0, (u8)(k % 4 == 0 ? 1 : 0), 0, (u16)(k + 1 < frames.size() ? k + 1 : 0)};
    ::frame = reinterpret_cast<u8 *>(frames.data());
    ::frame_end = ::frame + frames.size() * sizeof(Frame);
}

// Lends its own arrays to the game's globals in `SetUp` and takes them back in `TearDown`. A
// derived fixture calls this `SetUp` before changing hooks, since it overwrites both hook tables,
// and this `TearDown` after its own cleanup.
class WeaponWorld : public ThingWorld {
protected:
    std::vector<ColVect> vects = std::vector<ColVect>(64);
    std::vector<ColVectList> list = std::vector<ColVectList>(128);
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(4);
    // In order: the limits of the collision vectors, the vector list and the textures.
    u32 saved_limits[3] = {};
    u8 saved_textwalk0 = 0;
    // The weapons' code names, without changing the built-in values.
    const std::string weapon_names_ini = fx_weapons_ini_text(fx_weapon_kinds(), 33, false);

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_weapon_defs();
        reset_peep_type_stats();
        game_col_vects = vects.data();
        game_col_vects_list = list.data();
        saved_limits[0] = game_col_vects_limit, saved_limits[1] = game_col_vects_list_limit;
        saved_limits[2] = game_textures_limit;
        game_col_vects_limit = (u32)vects.size();
        game_col_vects_list_limit = (u32)list.size();
        // Both counters start at 1, so `wall_of_building` does not hand out index 0.
        next_col_vect = next_vects_list = 1;
        // Texture 1 is water: its page's walk class says fluid.
        textures[1].Page = 1;
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        // This is the first entry of page 1, the page given to texture 1 above. The table is a
        // global that outlives the fixture, so the old byte is kept for `TearDown`.
        saved_textwalk0 = textwalk_data[TEXTURE_CELLS_PER_PAGE];
        textwalk_data[TEXTURE_CELLS_PER_PAGE] = 0xFF;
        // Comes after `reset_weapon_defs`, so the names are laid over freshly reset definitions.
        read_weapons_conf_text("conf/weapons.ini", weapon_names_ini.c_str(), (s32)weapon_names_ini.size());
        for (auto &g : war_flags)
            g = WarFlag{};
        weapon_calls().clear();
        weapon_fire_hooks = recording_weapon_fire_hooks();
        people_hit_hooks = people_hit_hooks_default;
        people_hit_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("scream " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        people_hit_hooks.init_recoil = [](Thing *p, s32, s32, s32, u16 k) {
            weapon_call("recoil@" + std::to_string(p->SelfIndex) + " kind " + std::to_string(k));
        };
        // Sets the flag itself because the default death step is replaced; code that tests
        // `PF_DESTROYED` after a hit still finds the person dead.
        people_hit_hooks.set_person_dead = [](Thing *p, u16 how) {
            p->Flag |= PF_DESTROYED;
            weapon_call("dead@" + std::to_string(p->SelfIndex) + " how " + std::to_string(how));
        };
        people_hit_hooks.check_weapon = [](Thing *, s32) { weapon_call("check_weapon"); };
        people_hit_hooks.remove_path = [](Thing *p) { weapon_call("remove_path@" + std::to_string(p->SelfIndex)); };
        people_hit_hooks.killed_person_add_to_stats = [](const Thing *p, u16) {
            weapon_call("killed@" + std::to_string(p->SelfIndex));
        };
        people_hit_hooks.killed_mp_agent_add_to_stats = [](const Thing *p, s32 plyr) {
            weapon_call("mp killed@" + std::to_string(p->SelfIndex) + " by " + std::to_string(plyr));
        };
        // Sparks are made wherever the camera looks: pinned on the test area.
        engn_xc = engn_zc = 4096;
        render_area_a = render_area_b = 60;
        is_single_game = 1;
        colour_lookup[1] = 41;
        colour_lookup[4] = 44;
        debug_log_things = 0;
    }

    void TearDown() override
    {
        weapon_fire_hooks = weapon_fire_hooks_default;
        people_hit_hooks = people_hit_hooks_default;
        // The arrays belong to the fixture object and go away with it, so the globals must not
        // keep pointing at them.
        game_col_vects = nullptr;
        game_col_vects_list = nullptr;
        game_col_vects_limit = saved_limits[0], game_col_vects_list_limit = saved_limits[1];
        game_textures = nullptr;
        game_textures_limit = saved_limits[2];
        textwalk_data[TEXTURE_CELLS_PER_PAGE] = saved_textwalk0;
        next_col_vect = next_vects_list = 0;
        is_single_game = 0;
        debug_log_things = 0;
        reset_weapon_defs();
        ThingWorld::TearDown();
    }

    // Brings a building down as a shot or a blast does (`collapse_building`),
    // its sound, bangs, crater and flying faces left out: what stays is the
    // wreck a collapse leaves.
    void collapse_as_the_game_does(s16 b)
    {
        // The table is set to the defaults both here and at the end, so building hooks a test
        // installed earlier are gone after this call.
        building_hooks = building_hooks_default;
        building_hooks.PlaySample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        building_hooks.Bang = [](s32, FineHeight, s32, s32) {};
        building_hooks.ExplodeBuilding = [](s16, s32, AltHeight, s32) {};
        building_hooks.Crater = [](s32, s32, u32) {};
        Thing *p = &things[b];
        // Positions carry 8 fraction bits below the map point: an X of 1024000 is map point 4000.
        collapse_building(p->X >> 8, eighths_to_alt(thing_map_height(p)), p->Z >> 8, p);
        building_hooks = building_hooks_default;
    }

    // A person of type 1 at a map point, facing angle 2 (toward +X), armed.
    Thing *person(s32 mx, s32 mz, u8 weapon = 0, s16 energy = 1000)
    {
        Thing *p = new_sim_person(mx, AltHeight(0), mz, 1);
        EXPECT_NE(p, nullptr);
        TngUPerson &u = p->U.UPerson;
        u.Angle = 2;
        u.CurrentWeapon = weapon;
        // Weapon n is bit n - 1, so weapon 3 gives 4. Weapon 0 is unarmed and handled apart, as
        // the shift would be by -1.
        u.WeaponsCarried = (weapon != 0) ? 1u << (weapon - 1) : 0;
        u.WeaponEnergy = energy;
        u.MaxEnergy = energy;
        p->Health = 400;
        u.MaxHealth = 400;
        u.ShieldEnergy = 0;
        p->Radius = 40;
        return p;
    }

    // A person whose slot index is the one asked for (slots are taken in order).
    Thing *person_in_slot(s16 want, s32 mx, s32 mz, u8 weapon)
    {
        // Persons made on the way to the wanted slot stay in the world at the same point. After 20
        // tries the test is marked failed and the caller gets null.
        for (int i = 0; i < 20; i++) {
            Thing *p = person(mx, mz, weapon);
            if (p->SelfIndex == want)
                return p;
        }
        ADD_FAILURE() << "no slot " << want;
        return nullptr;
    }

    // The two records must agree: `ComCur` spells player and slot (player 2, slot 1 is 2 * 4 + 1 =
    // 9) and the player's table names the thing. Slots run from 0 to 3; a 4 would read as slot 0
    // of the next player.
    void make_agent(Thing *p, u8 plyr, u8 slot)
    {
        p->Flag |= PF_PLAYER_AGENT;
        p->U.UPerson.ComCur = (s16)(plyr * 4 + slot);
        players[plyr].Agents[slot] = (u32)p->SelfIndex;
    }

    // A wall across the map cell (tx, tz), owned by a building of the given health.
    s16 wall_of_building(s32 tx, s32 tz, s16 health)
    {
        s16 b = make_thing(TT_BUILDING, 1, tx * 256 + 128, tz * 256 + 128);
        things[b].Health = health;
        // For cell (15, 15) the wall stands at X 3968 and runs from Z 3328 to 4608, across cells
        // 13 to 17. The ends are cast to s16, so `tz` can be at most 124.
        u16 v = next_col_vect++;
        vects[v] = ColVect{(s16)(tx * 256 + 128), 0, (s16)(tz * 256 - 512), (s16)(tx * 256 + 128), 0,
            (s16)(tz * 256 + 768), 1};
        // The one vector gets a list entry in each of the five cells it crosses, so `tz - 2` and
        // `tz + 2` must both lie on the map.
        for (s32 z = tz - 2; z <= tz + 2; z++) {
            u16 e = next_vects_list++;
            MapElement *p_mapel = map_element(tx, z);
            // The new entry takes the cell's old head as its next and then becomes the head, so
            // walls already there stay on the chain.
            list[e] = ColVectList{v, (u16)p_mapel->ColHead, b};
            p_mapel->ColHead = (s16)e;
        }
        return b;
    }

    void make_water(s32 tx, s32 tz) { map_element(tx, tz)->Texture = 1; }

    // The pointers lead into the simple thing pool itself, so they describe a spark just as long
    // as its slot is not reused.
    std::vector<SimpleThing *> sparks() const
    {
        std::vector<SimpleThing *> out;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == TT_SPARK)
                out.push_back(&sthings[i]);
            return true;
        });
        return out;
    }

    std::vector<SimpleThing *> scale_effects() const
    {
        std::vector<SimpleThing *> out;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == TT_SCALE_EFFECT)
                out.push_back(&sthings[i]);
            return true;
        });
        return out;
    }

    // Whether a call was recorded.
    static bool called(const std::string &what)
    {
        // Whole entries are compared: "loop 80@3" does not match a recorded "loop 80@3 pitch 100".
        for (const std::string &e : weapon_calls())
            if (e == what)
                return true;
        return false;
    }
};
