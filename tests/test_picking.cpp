// Mouse picking: the drawers' callbacks called far to near, as the draw list
// walk calls them, against the priority of the kinds.
#include <gtest/gtest.h>

#include <vector>

#include "control.h"
#include "enginbckt.h"
#include "engincam.h"
#include "enginpick.h"
#include "enginsprt.h"
#include "lqscreen.h"
#include "object_pools.h"
#include "options.h"
#include "people.h"
#include "poly.h"
#include "thing_world_fixture.h"
#include "weapon.h"
#include "hud_target.h"

namespace {

struct Picking : ThingWorld, ObjectPools {
    std::vector<SortSprite> sprites;
    std::vector<u8> frames;

    void SetUp() override
    {
        ThingWorld::SetUp();
        give_objects({20, 200, 200, 200, 200, 10, 10});
        give(sprites, game_sort_sprites, 64);
        sort_sprites_limit = 64;
        // Frame 1: 40 x 60 half pixels (20 x 30 pixels at scale 256); frame 2: 2 x 2.
        frames.assign(3 * sizeof(Frame), 0);
        Frame *f = reinterpret_cast<Frame *>(frames.data());
        f[1].SWidth = 40, f[1].SHeight = 60;
        f[2].SWidth = 2, f[2].SHeight = 2;
        frame = frames.data();
        frame_end = frames.data() + frames.size();
        overall_scale = 256;
        word_1A5834 = word_1A5836 = 0;
        local_player_no = 0;
        ingame.LocalPlayerGroup = 0;
        lqDisplay.MouseX = 105, lqDisplay.MouseY = 110;
        player_target_clear(0);
        mouse_over_unkn2_tng = 0;
    }
    void TearDown() override
    {
        frame = frame_end = nullptr;
        game_sort_sprites = nullptr;
        ThingWorld::TearDown();
    }
    u16 next_sprite = 1;
    // A sprite of a thing whose box (frame 1) holds the mouse.
    u16 sprite_of(s32 thing, u16 frm = 1, s16 x = 100, s16 y = 100)
    {
        SortSprite &s = game_sort_sprites[next_sprite];
        s = SortSprite{};
        s.X = x, s.Y = y, s.Frame = frm, s.PThing = thing;
        return next_sprite++;
    }
    s16 person(bool dead = false)
    {
        s16 p = make_thing(TT_PERSON, 1, 1000, 1000);
        things[p].U.UPerson.EffectiveGroup = 1;
        if (dead)
            things[p].Flag |= TngF_Destroyed;
        return p;
    }
    s16 item(u16 kind)
    {
        s16 i = make_sthing(TT_DROPPED_ITEM, 0, 1000, 1000);
        sthings[i].U.UEffect.WeaponType = kind;
        return i;
    }
    // A walkable triangle face whose screen triangle holds the mouse.
    void face_under_mouse()
    {
        static const TqPolyPoint a{80, 80, 0, 0, 0}, b{200, 90, 0, 0, 0}, c{90, 200, 0, 0, 0};
        if (next_object_face3 == 1) {
            Object &o = game_objects[next_object++];
            o = Object{};
            for (int k = 0; k < 3; k++) {
                game_object_points[next_object_point].X = (s16)(k == 1 ? 256 : 0);
                game_object_points[next_object_point].Z = (s16)(k == 2 ? 256 : 0);
                game_object_faces3[1].PointNo[k] = next_object_point++;
            }
            game_object_faces3[1].Object = 1;
            next_object_face3 = 2;
        }
        screen_position_face_render_callback(&a, &b, &c, 1, 1);
    }
    Player &pl() { return players[0]; }
};

// Each script is a far-to-near run of the drawers' calls; the expected
// result is the kind and index left in the local player's record.
TEST_F(Picking, FarToNearAgainstThePriorities)
{
    struct Step {
        char what;  // c corpse, p person, i item, f face, k item of kind 12
    };
    struct Row {
        const char *name;
        const char *script;
        u16 kind;
        int winner;  // index into the script of the recorded step, -1 none
    } rows[] = {
        {"corpse alone", "c", PTgK_CORPSE, 0},
        {"a person replaces a corpse", "cp", PTgK_TARGET, 1},
        {"a corpse never replaces a face", "fc", PTgK_FACE, 0},
        {"the farthest person stays", "pp", PTgK_TARGET, 0},
        {"a person replaces an item", "ip", PTgK_TARGET, 1},
        {"an item does not replace a person", "pi", PTgK_TARGET, 0},
        {"an item replaces a face", "fi", PTgK_ITEM, 1},
        {"a face never replaces a person", "pf", PTgK_TARGET, 0},
        {"a face never replaces an earlier face", "ff", PTgK_FACE, 0},
        {"a kindless item replaces an earlier item", "ii", PTgK_ITEM, 1},
        {"an item of kind 3 after an item does not compete", "ij", PTgK_ITEM, 0},
        {"an item of kind 12 after an item competes", "ik", PTgK_ITEM, 1},
    };
    for (const Row &r : rows) {
        player_target_clear(0);
        init_things();
        next_sprite = 1;
        std::vector<s32> made;
        for (const char *s = r.script; *s; s++) {
            switch (*s) {
            case 'c': made.push_back(person(true)); screen_sorted_sprite_persn_render_callback(sprite_of(made.back())); break;
            case 'p': made.push_back(person()); screen_sorted_sprite_persn_render_callback(sprite_of(made.back())); break;
            case 'i': made.push_back(item(0)); screen_sorted_sprite_statc_render_callback(sprite_of(made.back())); break;
            case 'j': made.push_back(item(3)); screen_sorted_sprite_statc_render_callback(sprite_of(made.back())); break;
            case 'k': made.push_back(item(12)); screen_sorted_sprite_statc_render_callback(sprite_of(made.back())); break;
            case 'f': made.push_back(1); face_under_mouse(); break;
            }
        }
        EXPECT_EQ(pl().TargetKind, r.kind) << r.name;
        EXPECT_EQ(pl().PointedThing, r.winner < 0 ? 0 : made[(size_t)r.winner]) << r.name;
    }
}

TEST_F(Picking, BoxesAndMisses)
{
    s16 p = person();
    // Out of the 20 x 30 box.
    screen_sorted_sprite_persn_render_callback(sprite_of(p, 1, 130, 100));
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    // A 1 x 1 sprite still has a 16 x 20 box about its origin: x from -7, y from -9.
    screen_sorted_sprite_persn_render_callback(sprite_of(p, 2, 105 + 7, 110 + 9));
    EXPECT_EQ(pl().TargetKind, PTgK_TARGET);
    player_target_clear(0);
    screen_sorted_sprite_persn_render_callback(sprite_of(p, 2, 105 + 8, 110 + 9));
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    // Items have no minimum box: a 1 x 1 item never holds the mouse (the
    // box's edges are outside it); a 20 x 30 one does from one pixel in.
    s16 i = item(0);
    screen_sorted_sprite_statc_render_callback(sprite_of(i, 2, 104, 109));
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    screen_sorted_sprite_statc_render_callback(sprite_of(i, 1, 104, 109));
    EXPECT_EQ(pl().TargetKind, PTgK_ITEM);
    player_target_clear(0);
    screen_sorted_sprite_statc_render_callback(sprite_of(i, 1, 105, 109));
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    // People of the local player's group are not picked.
    things[p].U.UPerson.EffectiveGroup = 0;
    screen_sorted_sprite_persn_render_callback(sprite_of(p));
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
}

TEST_F(Picking, NoFaceDuringPlaybackAndBadTypesLog)
{
    pktrec_mode = PICK_PKTREC_PLAYBACK;
    face_under_mouse();
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    pktrec_mode = 0;
    face_under_mouse();
    EXPECT_EQ(pl().TargetKind, PTgK_FACE);
    EXPECT_EQ(pl().PointedThing, 1);
    player_target_clear(0);
    static const TqPolyPoint a{80, 80, 0, 0, 0}, b{200, 90, 0, 0, 0}, c{90, 200, 0, 0, 0};
    check_mouse_over_face(&a, &b, &c, 1, 4);
    EXPECT_EQ(pl().TargetKind, PTgK_NONE);
    EXPECT_NE(log_text().find("KRVN: check_mouse_over_face: Invalid type=4"), std::string::npos);
}

TEST_F(Picking, OtherPlayersAgentsInANetworkGame)
{
    in_network_game = 1;
    s16 a = person();
    things[a].Flag |= PF_PLAYER_AGENT;
    things[a].U.UPerson.ComCur = 4 * 1;  // player 1's agent
    screen_sorted_sprite_persn_render_callback(sprite_of(a));
    EXPECT_EQ(mouse_over_unkn2_tng, a);
    EXPECT_EQ(mouse_over_unkn2_y, 100 - 8);
    EXPECT_EQ(mouse_over_unkn2_x, 100 + 30 / 2);
    mouse_over_unkn2_tng = 0;
    things[a].U.UPerson.CurrentWeapon = WEP_CLONE_DISGUISE;
    screen_sorted_sprite_persn_render_callback(sprite_of(a));
    EXPECT_EQ(mouse_over_unkn2_tng, 0);
    things[a].U.UPerson.CurrentWeapon = 0;
    things[a].U.UPerson.ComCur = 0;  // the local player's own agent
    screen_sorted_sprite_persn_render_callback(sprite_of(a));
    EXPECT_EQ(mouse_over_unkn2_tng, 0);
    // A persuaded person points at its owner, another player's agent.
    things[a].U.UPerson.ComCur = 4;
    s16 follower = person();
    things[follower].Flag |= TngF_Persuaded;
    things[follower].Owner = a;
    screen_sorted_sprite_persn_render_callback(sprite_of(follower));
    EXPECT_EQ(mouse_over_unkn2_tng, a);
}

} // namespace
