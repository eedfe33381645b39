// Road car parking manoeuvres: driving on to a node where stopping is
// allowed, sliding in to the kerb with a dip, pulling out again once no car
// is alongside, and reversing out of a perpendicular space.
#include "vehpark.h"
#include "vehtraffic.h"

#include "engine_records.h"
#include "lqlog.h"
#include "map.h"
#include "thing.h"
#include "vehground.h"
#include "memory_table.h"

namespace {

// The unplace values are phases of one counter that runs downward: 20 picks the node to back
// towards, 19 repeats while reversing, and 18 down to 1 index the script rows. A script of another
// length moves all three.
enum : s32 {
    MAPWHO_STEPS = THINGS_LIMIT + STHINGS_LIMIT,
    STOP_TURNS = 17,          // StopCount at the start of pulling in
    STOP_BANK_TURN = 10,      // above it the slide grows, below it eases
    STOP_TURN_SLACK = 20,     // |TurnRate| below it counts as straight
    PULL_OUT_STEPS = 10,
    UNPLACE_START = 20,
    UNPLACE_REVERSE = 19,
    UNPLACE_SCRIPT = 18,
    UNPLACE_REVERSE_SPEED = -600,
    // Squared distance, 256 * 256, so reversing ends once the car is less than 256 map units from
    // the node.
    UNPLACE_NEAR_D2 = 0x10000,
};

struct UnplaceStep {
    s16 Turn;
    s16 PitchStep;
    s16 Speed;
};
static_assert(sizeof(UnplaceStep) == 6, "UnplaceStep is three s16");

// Played from row 18 down to row 1 while a car leaves a perpendicular space.
const UnplaceStep unplace[UNPLACE_SCRIPT + 1] = {
    {-5, 0, 200}, {-10, 0, 150}, {-20, 0, 100}, {-30, 0, 50}, {-40, 0, 0},
    {-50, 0, 0}, {-60, 0, 0}, {-70, 0, -50}, {-60, 0, -100}, {-50, 0, -150},
    {-40, 0, -250}, {-30, 0, -300}, {-20, 0, -350}, {-10, 0, -400}, {-10, 0, -450},
    {-5, 0, -450}, {0, 0, -500}, {0, 0, -500}, {0, 0, -500},
};

inline s32 iabs(s32 v) { return v < 0 ? -v : v; }
// Distance without a square root: the longer part plus half the shorter. Parts of 300 and 400 give
// 550, where the true length is 500.
inline s32 near_dist(s32 a, s32 b)
{
    a = iabs(a);
    b = iabs(b);
    return a > b ? a + (b >> 1) : b + (a >> 1);
}

// Grows each of the side step's parts by half, or takes a quarter off.
void grow_side_step(TngUVehicle &u)
{
    u.SideDX = (s16)(u.SideDX + (u.SideDX >> 1));
    u.SideDZ = (s16)(u.SideDZ + (u.SideDZ >> 1));
}
// A positive part stops shrinking at 3, since 3 >> 2 is 0, while a negative one eases all the way
// to 0.
void ease_side_step(TngUVehicle &u)
{
    u.SideDX = (s16)(u.SideDX - (u.SideDX >> 2));
    u.SideDZ = (s16)(u.SideDZ - (u.SideDZ >> 2));
}

} // namespace

// Sets up the slide that process_stopping plays. Every early return leaves the state untouched, so
// the car simply drives on.
void process_stop_as_soon_as_you_can(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    if (u.TurnRate >= STOP_TURN_SLACK)
        return;
    // Node values are stored negated, so both must be known to be nodes before their negatives
    // index the table.
    if (!tnode_value_is_node(u.TNode) || !tnode_value_is_node(u.PrevTNode))
        return;
    const TrafficNode *p_prev = &game_traffic_nodes[-u.PrevTNode];
    if ((p_prev->Flags & TNF_GATE) || (p_prev->LinkFlags[veh_tnode_link(p_vehicle)] & TLF_GATE_OUT))
        return;
    const TrafficNode *p_n = &game_traffic_nodes[-u.TNode];
    s32 dx = p_n->X - (p_vehicle->X >> 8);
    // The sign is opposite to that of dx. With the parts swapped below, this turns the direction
    // to the node by a quarter, so the car slides sideways. A node 300 away in x and 400 in z
    // gives m = 550 and a step of (-23, 17).
    s32 dz = (p_vehicle->Z >> 8) - p_n->Z;
    u.StopCount = STOP_TURNS;
    u.StopHeading = (s16)arctan(p_n->X - (p_vehicle->X >> 8), p_n->Z - (p_vehicle->Z >> 8));
    s32 ax = iabs(dx), az = iabs(dz);
    s32 m = (ax > az ? ax : az) + ((ax < az ? ax : az) >> 1);
    // A car exactly on the node has no direction to slide in, and m would divide by zero.
    if (m == 0) {
        u.SideDZ = 0;
        u.SideDX = 0;
    } else {
        u.SideDZ = (s16)(dx * 32 / m);
        u.SideDX = (s16)(dz * 32 / m);
    }
    p_vehicle->State = VehSt_PULLING_IN;
}

void process_stopping(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 t = u.StopCount;
    // The slide grows for seven turns, counts 17 to 11, as the bank climbs from 0 to 480. From
    // count 10 the bank falls from 400 by 40 a turn and the slide shrinks. A part of 32 peaks at
    // 546.
    if (t > STOP_BANK_TURN) {
        u.Bank = (s16)((STOP_TURNS - t) * 80);
        grow_side_step(u);
    } else {
        u.Bank = (s16)(t * 40);
        ease_side_step(u);
    }
    s32 diff = (s16)(u.Heading - u.StopHeading);
    // A full circle is 2048, so this picks the shorter way round: a difference of 1500 becomes
    // -548.
    if (diff < -1024)
        diff += 2048;
    else if (diff > 1024)
        diff -= 2048;
    // Near the target the turn is twice the remaining error, so -30 gives 60. Further off it is a
    // fixed rate that drops with speed, 512 when standing.
    if (diff < 0)
        u.TurnRate = (s16)(diff > -50 ? -2 * diff : (2048 - (p_vehicle->Speed >> 3)) >> 2);
    else if (diff > 0)
        u.TurnRate = (s16)(diff < 50 ? -2 * diff : -((2048 - (p_vehicle->Speed >> 3)) >> 2));
    u.ReqdSpeed = 0;
    if (u.StopCount > 0)
        u.StopCount--;
    // Parking waits for standstill, the end of the slide and a nearly straight car; the count
    // alone may reach 0 earlier, and the turns then go on with it held there.
    if (p_vehicle->Speed != 0 || u.StopCount != 0 || iabs(u.TurnRate) >= STOP_TURN_SLACK)
        return;
    const TrafficNode *p_n = tnode_record(u.TNode);
    if (tnode_value_is_node(u.TNode) && (p_n->Flags & TNF_PARKING))
        p_vehicle->State = VehSt_PARKED_PERPN;
    else
        p_vehicle->State = VehSt_PARKED_PARAL;
    p_vehicle->Flag |= VehF_OFF_TRAFFIC;
    u.TrafficFlags &= ~(u16)VehTF_PARKING_TAKEN;
    remove_locks(p_vehicle);
}

// Both ends of each car are tested, not its centre. Tiles up to two away are searched because a
// car is listed by its own position while its ends reach beyond it.
s32 check_for_a_moving_vehicle_here(s32 x, s32 z, const Thing *p_asking)
{
    s32 tx = x >> 8, tz = z >> 8;
    s32 hit = 0;
    for (s32 i = tx - 2; i <= tx + 2 && !hit; i++)
        for (s32 j = tz - 2; j <= tz + 2 && !hit; j++) {
            if (!map_tile_in_range(i, j))
                continue;
            for_each_thing_on_mapwho(map_element(i, j)->MapwhoHead, MAPWHO_STEPS, [&](s16 k) {
                // Only positive entries index `things`; others are passed over and the walk goes
                // on.
                if (k <= 0)
                    return true;
                const Thing *p = &things[k];
                // The matrix index is checked here because it is used on `local_mats` just below.
                if (p == p_asking || p->Type != TT_VEHICLE || p->SubType != SubTT_VEH_GROUND
                    || p->U.UVehicle.MatrixIndex >= LOCAL_MATS_COUNT)
                    return true;
                s32 r = (p->Radius * 400) >> 9;
                const LocalMat &m = local_mats[p->U.UVehicle.MatrixIndex];
                s32 ox = (r * -4 * m.R[0][2]) >> 8, oz = (r * -4 * m.R[2][2]) >> 8;
                for (int s = -1; s <= 1; s += 2) {
                    s32 ex = (p->X + s * ox) >> 8, ez = (p->Z + s * oz) >> 8;
                    if (near_dist(x - ex, z - ez) < r) {
                        hit = 1;
                        return false;
                    }
                }
                return true;
            });
        }
    return hit;
}

void process_unstopping(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 c = veh_step_count(p_vehicle);
    // Traffic is checked only at count 10. While blocked, the count is not lowered, so the check
    // repeats next turn; once the car has begun to move out, it is not made again.
    if (c == PULL_OUT_STEPS) {
        s32 bx = (p_vehicle->X >> 8) - u.SideDX * 8, bz = (p_vehicle->Z >> 8) - u.SideDZ * 8;
        // The two points lie on either side of the base point, at right angles to the side step.
        if (check_for_a_moving_vehicle_here(bx + u.SideDZ * 2, bz - u.SideDX * 2, p_vehicle)
            || check_for_a_moving_vehicle_here(bx - u.SideDZ * 2, bz + u.SideDX * 2, p_vehicle)) {
            u.ReqdSpeed = 0;
            u.TrafficFlags |= VehTF_WAIT_PULL_OUT;
            return;
        }
    }
    u.TrafficFlags &= ~(u16)VehTF_WAIT_PULL_OUT;
    if (c > 5) {
        u.Bank = (s16)((c - 11) * 100);
        grow_side_step(u);
    } else {
        u.Bank = (s16)(-c * 100);
        ease_side_step(u);
    }
    // Ten unblocked steps raise the requested speed by 1000 in all.
    u.ReqdSpeed = (s16)(u.ReqdSpeed + 100);
    if (c > 0)
        c--;
    veh_set_step_count(p_vehicle, (u8)c);
    if (c == 0) {
        p_vehicle->State = VehSt_GOTO_LOC;
        ASM_start_goto_vehicle(p_vehicle, u.ResumeX, u.ResumeZ);
    }
}

void process_unplacing(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 c = veh_step_count(p_vehicle);
    // The count has six bits; one past the start (from a level or a save)
    // starts the manoeuvre afresh instead of reading past the script.
    if (c > UNPLACE_START)
        c = UNPLACE_START;
    if (c == UNPLACE_START) {
        u.PrevTNode = u.TNode;
        const TrafficNode *p_park = tnode_record(u.TNode);
        // The first link in use becomes the target, and the parking node is kept as the previous
        // one. Without a link the target stays the parking node.
        for (int l = 0; l < 4; l++)
            if (p_park->Link[l] != 0) {
                u.TNode = p_park->Link[l];
                break;
            }
        c = UNPLACE_REVERSE;
    }
    // Also runs in the turn that chose the node. The count stays at 19 until the car is near
    // enough, and the script starts on the following turn.
    if (c == UNPLACE_REVERSE) {
        u.ReqdSpeed = UNPLACE_REVERSE_SPEED;
        const TrafficNode *p_n = tnode_record(u.TNode);
        s32 dx = (p_vehicle->X >> 8) - p_n->X, dz = (p_vehicle->Z >> 8) - p_n->Z;
        if (dx * dx + dz * dz < UNPLACE_NEAR_D2)
            c = UNPLACE_SCRIPT;
    } else {
        // The count is the row: 18 starts at speed -500, rows 6 to 4 stand still, and row 1 leaves
        // at 150. Row 1 lowers the count to 0 and ends the manoeuvre, so row 0 plays only if the
        // count was already 0.
        u.ReqdSpeed = unplace[c].Speed;
        u.TurnRate = (s16)(unplace[c].Turn * 8);
        u.Pitch = (s16)(u.Pitch + unplace[c].PitchStep);
        if (c > 0)
            c--;
        if (c == 0) {
            veh_set_step_count(p_vehicle, 0);
            p_vehicle->State = VehSt_GOTO_LOC;
            ASM_start_goto_vehicle(p_vehicle, u.ResumeX, u.ResumeZ);
            return;
        }
    }
    veh_set_step_count(p_vehicle, (u8)c);
}
