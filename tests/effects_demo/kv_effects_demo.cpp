// The game with a test hook: at a fixed turn of the mission it lays out the
// records of a bang (column, fragments, puffs), a fire whose flames come
// from the flame maker, a thick laser between two agents, an electric strand
// and fifty flying debris faces near the point the camera looks at, and has
// every later frame enlist them (the effect code that would move them is not
// run on them). The window tests take its picture.
// With KV_EFFECTS_DEMO_PLAIN set it places nothing: the same mission as the
// game's own, for a picture to compare with. With KV_SHOT_AT_TURN set it
// stops itself (SIGSTOP) once that turn's frame is on the screen, so that the
// picture taken meanwhile is of that turn however busy the machine is.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "enginbckt.h"
#include "engindrw.h"
#include "engincam.h"
#include "enginexpl.h"
#include "game.h"
#include "gameloop.h"
#include "lqlog.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "thing_process.h"
#include "tngobjdrw.h"
#include "enginbeam.h"

namespace {

constexpr u32 PLACE_TURN = 40;
constexpr int DEBRIS_FACES = 50;

SimpleThing bang, fire, strand;
Thing beam;
bool placed;
void (*frame_explode)();

void enlist_demo_effects()
{
    frame_explode();
    draw_bang(&bang);
    FIRE_draw_fire(&fire);
    build_electricity_strand(&strand, 0);
    if (beam.Owner > 0)
        build_laser29(&beam);
    for (u16 f = 1; f < EX_FACES_COUNT; f++)
        if (ex_faces[f].Timer == 900 && (u32)next_screen_point + 4 <= screen_points_limit)
            enlist_draw_explode_type5(f, 3);
}

u16 take_shrapnel()
{
    const u16 s = shrapnel_free;
    if (s != 0)
        shrapnel_free = shrapnel[s].Next;
    return s;
}

u16 take_puff()
{
    const u16 p = phwoar_free;
    if (p != 0) {
        phwoar_free = phwoar[p].Next;
        phwoar_num_used++;
        phwoar_num_free--;
    }
    return p;
}

void place()
{
    const s32 cx = engn_xc, cz = engn_zc;
    bang = SimpleThing{};
    bang.Type = TT_BANG, bang.State = 150;
    bang.X = (cx - 150) << 8, bang.Z = cz << 8;
    u16 chain = 0;
    for (int k = 0; k < 3; k++) {
        const u16 s = take_shrapnel();
        if (s == 0)
            break;
        shrapnel[s] = Shrapnel{};
        shrapnel[s].Type = SHRAPNEL_PLAIN;
        shrapnel[s].X = (cx - 150 + 30 * k) << 8, shrapnel[s].Y = 40 << 5, shrapnel[s].Z = (cz + 20 * k) << 8;
        shrapnel[s].Pitch = (u8)(40 * k), shrapnel[s].Yaw = (u8)(70 * k);
        shrapnel[s].Next = chain;
        chain = s;
    }
    bang.U.UEffect.ShrapnelHead = (s16)chain;
    chain = 0;
    for (int k = 0; k < 3; k++) {
        const u16 p = take_puff();
        if (p == 0)
            break;
        phwoar[p] = Phwoar{};
        phwoar[p].X = (cx - 150 + 40 * k) << 8, phwoar[p].Y = (60 + 20 * k) << 5, phwoar[p].Z = cz << 8;
        phwoar[p].Frame = nstart_ani_entry(924);
        phwoar[p].Next = chain;
        chain = p;
    }
    bang.U.UEffect.PhwoarHead = (s16)chain;
    fire = SimpleThing{};
    fire.Type = TT_FIRE;
    chain = 0;
    for (int k = 0; k < 12; k++) {
        const u16 f = FIRE_spawn_flame((s16)(cx + 150), EighthHeight((s16)(8 * k)), (s16)cz, 63, 0, 5, 10);
        if (f == 0)
            break;
        FIRE_flame[f].Next = chain;
        chain = f;
    }
    fire.U.UEffect.FlameHead = (s16)chain;
    strand = SimpleThing{};
    strand.Type = TT_ELECTR_STRAND;
    strand.X = (cx - 100) << 8, strand.Z = (cz + 150) << 8;
    strand.U.UEffect.W0 = (s16)(cx + 100), strand.U.UEffect.W2 = (s16)(cz + 200);
    // The laser runs from the first agent to the second.
    beam = Thing{};
    beam.Type = TT_LASER29;
    beam.Timer1 = 3;
    s16 people[2] = {0, 0};
    int found = 0;
    for (s16 i = 1; i < THINGS_LIMIT && found < 2; i++)
        if (things[i].Type == TT_PERSON)
            people[found++] = i;
    if (found == 2) {
        beam.Owner = people[0];
        beam.VX = things[people[1]].X >> 8, beam.VY = thing_fine_y(&things[people[1]]).raw() >> 8, beam.VZ = things[people[1]].Z >> 8;
    }
    for (int k = 0; k < DEBRIS_FACES; k++) {
        const u16 f = explode_face_alloc();
        if (f == 0)
            break;
        ExFace &e = ex_faces[f];
        e.Type = 5, e.Timer = 900, e.DrawMode = 0, e.Colour = colour_lookup[5];
        e.X = (s16)(cx - 150 + 6 * k), e.Y = (s16)(40 + 3 * (k % 7)), e.Z = (s16)(cz - 150 + 5 * (k % 9));
        e.Points[0] = {0, 0, 0}, e.Points[1] = {12, 0, 3}, e.Points[2] = {0, 12, -3};
    }
    frame_explode = engine_frame_calls.DrawExplode;
    engine_frame_calls.DrawExplode = enlist_demo_effects;
    LqSyncLog("Effects demo: effects placed at turn %u\n", (unsigned)gameturn);
}

bool plain;
s64 shot_turn = -1;

void demo_turn()
{
    process_things();
    if (!plain && !placed && gameturn >= PLACE_TURN && (ingame.Flags & GamF_Unkn0040)) {
        place();
        placed = true;
    }
    // The world step of a turn comes after its frame is drawn and before it
    // is shown: the frame on the screen now is the previous turn's.
    if (shot_turn >= 0 && (s64)gameturn == shot_turn + 1)
        raise(SIGSTOP);
}

} // namespace

int main(int argc, char **argv)
{
    plain = getenv("KV_EFFECTS_DEMO_PLAIN") != nullptr;
    if (const char *t = getenv("KV_SHOT_AT_TURN"))
        shot_turn = std::atoll(t);
    game_turn_world = demo_turn;
    return game_main(argc, argv);
}
