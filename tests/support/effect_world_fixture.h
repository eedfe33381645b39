// The weapon world with the effect modules' outside calls recorded as text,
// a wall column to stop puffs, and a frame table whose animations are long.
#pragma once
#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "effects.h"
#include "enginsprt.h"
#include "nuclear.h"
#include "strand.h"
#include "statics.h"

// Runs the effect code on top of the weapon world and keeps what it asks of other modules as text.
// SetUp prepares the weapon world first, then gives it an endless chain of frames and swaps in
// hooks that pass a line to weapon_call. A test places walls and puffs, runs turns, and then
// counts simple things or recorded calls. TearDown restores the hooks and drops the frame
// pointers, because the frames belong to the fixture object and go with it.
class EffectWorld : public WeaponWorld {
protected:
    // The start table points at the first NSTART_ENTRIES frames; the 20 after them are reached
    // only by following the chain, whose last frame leads back to frame 0.
    std::vector<Frame> frames = std::vector<Frame>(NSTART_ENTRIES + 20);

    void SetUp() override
    {
        WeaponWorld::SetUp();
        // Every frame leads on to the next; none ends an animation unless a
        // test marks it.
        for (size_t i = 0; i < frames.size(); i++)
            frames[i] = Frame{0, 0, 0, 0, 0, (u16)((i + 1) % frames.size())};
        frame = reinterpret_cast<u8 *>(frames.data());
        frame_end = frame + frames.size() * sizeof(Frame);
        // The start table names frames 10000 + i: point it at frames i.
        for (int i = 0; i < NSTART_ENTRIES; i++) {
            // Each entry is stored low byte first: 300 would be written as 44, then 1.
            nstart[2 * i] = (u8)(i & 0xFF);
            nstart[2 * i + 1] = (u8)(i >> 8);
        }
        effect_hooks = recording_effect_hooks();
    }

    void TearDown() override
    {
        effect_hooks = effect_hooks_default;
        frame = frame_end = nullptr;
        WeaponWorld::TearDown();
    }

    static EffectHooks recording_effect_hooks()
    {
        using S = std::string;
        auto n = [](long v) { return std::to_string(v); };
        (void)n;
        // Starting from the defaults keeps a usable entry in every hook that is not replaced
        // below.
        EffectHooks h = effect_hooks_default;
        h.do_explode = [](s32, AltHeight, s32) { weapon_call("explode"); };
        h.quick_crater = [](s32, s32, u32 size) { weapon_call("crater " + std::to_string(size)); };
        // The owner is written only when there is one: "shockwave r5 s2 by 7", or "shockwave r5
        // s2" for null.
        h.do_shockwave = [](s32, AltHeight, s32, s32 r, s32 s, Thing *p) {
            weapon_call("shockwave r" + std::to_string(r) + " s" + std::to_string(s)
                + (p != nullptr ? " by " + std::to_string(p->SelfIndex) : S()));
        };
        h.bang_new4 = [](s32, FineHeight, s32, s32 type) { weapon_call("bang " + std::to_string(type)); };
        h.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8 loop, u8) -> SampleInfo * {
            weapon_call(S(loop ? "loop " : "play ") + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        h.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("splay " + std::to_string(s));
            return nullptr;
        };
        h.stop_sample_using_heap = [](s16, s16 s) { weapon_call("stop " + std::to_string(s)); };
        h.set_dist_volume = [](SimpleThing *, s16 s, s32 v) {
            weapon_call("volume " + std::to_string(s) + " " + std::to_string(v));
        };
        h.set_static_on_fire = [](SimpleThing *p) { weapon_call("static fire@" + std::to_string(p->SelfIndex)); };
        h.person_go_insane = [](Thing *p) { weapon_call("insane@" + std::to_string(p->SelfIndex)); };
        h.person_go_sleep = [](Thing *p) { weapon_call("sleep@" + std::to_string(p->SelfIndex)); };
        // Clears the laying flag as well as recording, so effect code that looks at the person
        // afterwards sees the wire as finished.
        h.finalise_razor_wire = [](Thing *p) {
            p->Flag2 &= ~PF2_LAYING_RAZOR_WIRE;
            weapon_call("wire@" + std::to_string(p->SelfIndex));
        };
        h.set_person_dead = [](Thing *p, u16 how) {
            p->Flag |= PF_DESTROYED;
            weapon_call("dead@" + std::to_string(p->SelfIndex) + " how " + std::to_string(how));
        };
        h.init_recoil = [](Thing *p, s32, s32, s32, u16 k) {
            weapon_call("recoil@" + std::to_string(p->SelfIndex) + " kind " + std::to_string(k));
        };
        h.stop_being_persuaded = [](Thing *p) { weapon_call("unpersuaded@" + std::to_string(p->SelfIndex)); };
        h.thing_hit_by_bullet = [](s16 t, s16 damage, s32, s32, s32, s16 by, u16 kind) -> s32 {
            weapon_call("hit@" + std::to_string(t) + " " + std::to_string(damage) + " by " + std::to_string(by) + " kind "
                + std::to_string(kind));
            return 0;
        };
        // Does nothing and leaves no line, so lighting never shows up in the recorded calls.
        h.apply_full_light = [](s16, EighthHeight, s16, s16, s16) {};
        return h;
    }

    // A cell whose column stops everything above the ground.
    void wall_cell(s32 tx, s32 tz)
    {
        // Column 0 is never handed out. Each call takes a fresh column, even for a cell that
        // already has one.
        if (next_col_column == 0)
            next_col_column = 1;
        u16 c = next_col_column++;
        columns[c] = ColColumn{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
        map_element(tx, tz)->ColumnHead = c;
    }

    // A scale effect at a map point, of a kind, with its life.
    SimpleThing *puff(s32 mx, s32 mz, u8 kind, s16 life, s32 my = 0)
    {
        SimpleThing *p = create_scale_effect(mx, AltHeight(my), mz, 900, life);
        EXPECT_NE(p, nullptr);
        p->SubType = kind;
        p->Scale = 256;
        seff_set_growth(p, 0);
        return p;
    }

    bool sthing_in_use(const SimpleThing *p) const { return p->Type != TT_NONE; }

    int count_sthings(u8 type, int subtype = -1) const
    {
        // A negative subtype matches every subtype of the given type.
        int n = 0;
        for_each_used_sthing([&](s16 i) {
            n += sthings[i].Type == type && (subtype < 0 || sthings[i].SubType == subtype);
            return true;
        });
        return n;
    }

    // One turn of every used simple thing, as the thing world runs them.
    void run_sthings_turn()
    {
        // The indices are gathered before anything runs, since processing may free or create
        // simple things; one created in a slot not on the list waits for the next turn.
        std::vector<s16> used;
        for_each_used_sthing([&](s16 i) {
            used.push_back(i);
            return true;
        });
        // The type is looked at again because a thing processed earlier in this turn may have
        // freed this one.
        for (s16 i : used)
            if (sthings[i].Type != TT_NONE)
                process_sthing(&sthings[i], i);
        gameturn++;
    }

    int calls_starting(const std::string &prefix) const
    {
        // Matches by prefix, so "hit@1" also counts "hit@12 ..."; end the prefix with the
        // separator to single out one thing.
        int n = 0;
        for (const std::string &e : weapon_calls())
            n += e.rfind(prefix, 0) == 0;
        return n;
    }
};
