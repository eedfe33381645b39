// The HUD overlay of the mission view. Drawing only: no thing is written and
// nothing random is drawn; the marker's sample and the pointer are local.
#include "hud_target.h"

#include "camera_height.h"
#include "hud.h"
#include "hud_draw.h"
#include "people_shoot.h"

#include "control.h"
#include "enginfacq.h"
#include "enginsprt.h"
#include "game.h"
#include "game_sprts.h"
#include "hud_camera.h"
#include "lvtrains.h"
#include "map.h"
#include "mouse.h"
#include "mydraw.h"
#include "packet_record.h"
#include "people.h"
#include "people_sight.h"
#include "person_move.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "tngpersdrw.h"
#include "user_input.h"
#include "vehicle.h"
#include "weapon.h"

#include "lqdraw.h"
#include "lqfont.h"
#include "lqscreen.h"

u16 word_176CB4, word_176CB6;
u16 target_old_frameno;
u8 hud_show_target_health;
s16 mouse_over_unkn2_tng;
s32 mouse_over_unkn2_x, mouse_over_unkn2_y;

enum HudTargetConst : s32 {
    ANIM_GOTO_MARKER = 926,
    ANIM_TARGET_HEALTH = 983,
    GOTO_MARKER_TURNS = 6,
    SMP_GOTO_MARKER = 92,
    VEHICLE_BRACKETS_RANGE = 5120,
    TARGET_CHARGE_MIN = 13,
    HEALTH_FRAME_ALPHA = 32,
    TARGET_KIND_FACE = 3,
    TARGET_KIND_VEHICLE = 4,
    TARGET_KIND_ITEM = 5,
    TARGET_KIND_UNSEEN = 7,
    LOCK_COUNTER_LIMIT = 2048,
    LOCK_COUNTER_LOCKED = 24,
    LOCK_BRACKETS_LOCKED = 12,
};

static void hook_draw_sprite(s32 x, s32 y, s32 spr) { draw_new_panel_sprite_std(x, y, spr); }

static void hook_project(s32 x, EighthHeight y, s32 z, TqBool sh, s32 *sx, s32 *sy)
{
    if (sh) {
        ShEnginePoint p{};
        transform_shpoint(&p, x, eighths_from_camera(y), z);
        *sx = p.X, *sy = p.Y;
        return;
    }
    EnginePoint p{};
    p.X3d = x, p.Y3d = y.raw(), p.Z3d = z;
    transform_point(&p);
    *sx = p.X, *sy = p.Y;
}

static void hook_draw_box(s32 x, s32 y, s32 w, s32 h, u8 colour) { LqDrawBox(x, y, w, h, colour); }

static void hook_draw_map_frame(s32 x, AltHeight y, s32 z, u16 frame_no, u8 colour)
{
    s32 sy = y.raw();
    func_70a88(&x, &sy, z, frame_no, colour);
}

static void hook_draw_frame_scaled(s32 x, s32 y, u16 frame_no, u16 scale, u8 alpha)
{
    draw_frame_scaled_alpha((s16)x, (s16)y, frame_no, scale, alpha);
}

static void hook_draw_frame_elements(u16 frame_no, s32 x, s32 y)
{
    const Frame *p_frm = anim_frame(frame_no);
    if (p_frm == nullptr)
        return;
    u32 steps = 0;
    for (u16 idx = p_frm->FirstElement; idx != 0; idx = anim_element_next(frame_no, idx, &steps)) {
        const MelementAni *el = anim_element(idx);
        if (el == nullptr)
            break;
        if (el->Flags >= 512)
            continue;
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        LqSpriteDraw(x + el->X / 2, y + el->Y / 2, spr);
    }
    lqDisplay.DrawFlags = 0;
}

const HudTargetHooks hud_target_hooks_default = {hook_draw_sprite, hook_project, do_change_mouse,
    play_sample_using_heap, hook_draw_box, number_player, hook_draw_map_frame, hook_draw_frame_scaled,
    hook_draw_frame_elements, draw_3d_map_corn_square};
HudTargetHooks hud_target_hooks = hud_target_hooks_default;

static u8 mouse_user() { return (mouser < LOCAL_USERS_MAX_COUNT) ? mouser : 0; }

static Player *local_player() { return (local_player_no < PLAYERS_LIMIT) ? &players[local_player_no] : nullptr; }

// --- The go-to marker.

void goto_marker_reset(void)
{
    word_176CB4 = 0;
    word_176CB6 = 0;
}

void show_goto_point(u16 arm)
{
    if (arm) {
        word_176CB4 = anim_start_frame(ANIM_GOTO_MARKER);
        word_176CB6 = 0;
        return;
    }
    if (word_176CB4 == 0)
        return;
    if (word_176CB6 >= GOTO_MARKER_TURNS) {
        word_176CB4 = 0;
        return;
    }
    word_176CB6++;
    const u16 frame_no = word_176CB4;
    word_176CB4 = anim_frame_next(frame_no);
    if (word_176CB6 == 1)
        hud_target_hooks.play_sample(0, SMP_GOTO_MARKER, 127, 64, 100, 0, 1);
    const Player *p_player = local_player();
    if (p_player == nullptr)
        return;
    const s16 ctl = (s16)p_player->ControlledThing[mouse_user()];
    const Thing *p_thing = thing_in_pool(ctl);
    if (p_thing == nullptr)
        return;
    if (!((p_thing->Flag & TngF_InVehicle) || p_thing->State == 1) || (p_thing->Flag2 & 0x40))
        return;
    const s32 x = (p_thing->Type == TT_VEHICLE) ? p_thing->U.UVehicle.GotoX : p_thing->U.UPerson.GotoX;
    const s32 z = (p_thing->Type == TT_VEHICLE) ? p_thing->U.UVehicle.GotoZ : p_thing->U.UPerson.GotoZ;
    // On the face the player last aimed at (a roof), else on the ground; a
    // point off that face falls back to the ground rather than to height 0.
    const s16 face = p_player->ShotFace;
    FineHeight h(0);
    if (face > 0)
        h = get_height_on_face(x << 8, z << 8, (u16)face);
    else if (face < 0)
        h = get_height_on_face_quad(x << 8, z << 8, (u16)-(s32)face);
    if (h == FineHeight(0))
        h = alt_at_point((s16)x, (s16)z);
    // Divided towards zero, as the marker always took it.
    const AltHeight y(h.raw() / 256);
    hud_target_hooks.draw_map_frame(x, y, z, frame_no, (p_thing->Flag2 & 0x80000) ? 48 : 0);
}

void init_draw_target()
{
    if (target_old_frameno == 0)
        target_old_frameno = anim_start_frame(ANIM_TARGET_HEALTH);
}

// --- Brackets and bars.

// The lock-on brackets of the tank or mech the first user's agent rides:
// around its target thing or its target point, closing in as the gun turns
// toward it; red once it is locked.
void draw_hud_lock_target()
{
    const Player *p_player = local_player();
    if (p_player == nullptr)
        return;
    const Thing *p_thing = person_in_pool((s16)p_player->ControlledThing[0]);
    if (p_thing == nullptr || !(p_thing->Flag & TngF_InVehicle))
        return;
    const s16 veh = p_thing->U.UPerson.Vehicle;
    const Thing *p_vehicle = get_thing_safe(veh, TT_VEHICLE);
    if (p_vehicle == nullptr)
        return;
    if (p_vehicle->SubType != SubTT_VEH_TANK && p_vehicle->SubType != SubTT_VEH_MECH)
        return;
    // The brackets stand at a world height in eighths: a target thing's own
    // height in fine units (a building's taken down from eightfold) / 32,
    // towards zero, raised by 120; an aimed point is a map point, its height
    // in altitude units.
    s32 x, z;
    EighthHeight y;
    const u32 pt = p_thing->PTarget;
    if (pt > 0 && pt < THINGS_LIMIT) {
        const Thing *p_target = &things[pt];
        x = p_target->X / 256, z = p_target->Z / 256;
        y = EighthHeight(thing_height_fine(p_target).raw() / 32) + EighthHeight(120);
    } else if (p_thing->Flag & PF_SAP) {
        if (agent_commanded_by_player(p_thing)) {
            // The aim of the agent's slot in its player's record; an agent
            // no player holds aims nowhere. An agent running its script
            // keeps its point itself, as other people do.
            const s32 plyr = agent_commanding_player(p_thing);
            if (plyr < 0)
                return;
            const Player *p_owner = &players[plyr];
            const s32 slot = agent_owner_slot(p_thing);
            x = p_owner->AimX[slot], y = alt_to_eighths(player_aim_alt(p_owner, slot)), z = p_owner->AimZ[slot];
        } else {
            x = p_thing->VX, y = alt_to_eighths(person_shot_point_alt(p_thing)), z = p_thing->VZ;
        }
    } else {
        return;
    }
    const u16 lock = (u16)vehicle_aim_error(p_vehicle);
    if (lock >= LOCK_COUNTER_LIMIT)
        return;
    if (lock < LOCK_COUNTER_LOCKED)
        hud_target_hooks.draw_corner_square(x, y, z, LOCK_BRACKETS_LOCKED, LOCK_BRACKETS_LOCKED, colour_lookup[2]);
    else
        hud_target_hooks.draw_corner_square(x, y, z, lock / 2, lock / 2, colour_lookup[4]);
}

// The brackets round a person, or round whatever the agent targets (a
// building it was sent to destroy too), at the thing's own height.
void draw_target_person(const Thing *p_thing, s32 spread)
{
    if (p_thing == nullptr || (p_thing->Flag & TngF_Destroyed))
        return;
    s32 sx, sy;
    hud_target_hooks.project(p_thing->X / 256 - engn_xc, EighthHeight(thing_height_fine(p_thing).raw() / 32 + 120),
        p_thing->Z / 256 - engn_zc, false, &sx, &sy);
    const s32 w84 = hud_sprite_width(84), h84 = hud_sprite_height(84), w87 = hud_sprite_width(87);
    hud_target_hooks.draw_sprite(sx - spread - w84, sy - spread - h84, 78);
    hud_target_hooks.draw_sprite(sx + spread, sy - spread - h84, 79);
    hud_target_hooks.draw_sprite(sx + spread, sy + spread, 81);
    hud_target_hooks.draw_sprite(sx - spread - w87, sy + spread, 80);
}

void draw_target_vehicle(const Thing *p_thing)
{
    if (p_thing == nullptr)
        return;
    const s32 dx = p_thing->X / 256 - engn_xc, dz = p_thing->Z / 256 - engn_zc;
    const s32 ax = (dx < 0) ? -dx : dx, az = (dz < 0) ? -dz : dz;
    const s32 dist = ((ax > az) ? ax : az) + ((ax > az) ? az : ax) / 2;
    if (dist > VEHICLE_BRACKETS_RANGE)
        return;
    s32 sx, sy;
    hud_target_hooks.project(dx, alt_to_eighths(AltHeight(thing_fine_y(p_thing).raw() / 256)), dz, true, &sx, &sy);
    const s32 l = p_thing->Radius / 16;
    const s32 w84 = hud_sprite_width(84), h84 = hud_sprite_height(84), w87 = hud_sprite_width(87);
    hud_target_hooks.draw_sprite(sx - l - w84, sy - l - h84, 84);
    hud_target_hooks.draw_sprite(sx + l, sy - l - h84, 85);
    hud_target_hooks.draw_sprite(sx + l, sy + l, 87);
    hud_target_hooks.draw_sprite(sx - l - w87, sy + l, 86);
}

static void draw_bar_box(s32 x, s32 y, s32 w, s32 h, u8 colour, TqBool translucent)
{
    if (w <= 0 || h <= 0)
        return;
    const u16 flags = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = translucent ? DRAW_TRANS1 : 0;
    hud_target_hooks.draw_box(x, y, w, h, colour);
    lqDisplay.DrawFlags = flags;
}

void draw_hud_health_bar(s32 x, s32 y, const Thing *p_thing)
{
    const s32 S = overall_scale;
    const s32 e = 10 * S / 256;
    const s32 max_health = (p_thing->Type == TT_PERSON) ? p_thing->U.UPerson.MaxHealth : 0;
    // A maximum from level data of 0, or a scale that leaves no height,
    // draws no bar rather than dividing by it.
    if (e <= 0 || max_health <= 0)
        return;
    s32 f = max_health / e;
    if (f < 1)
        f = 1;
    const s32 health = p_thing->Health;
    s32 g = ((health < max_health) ? health : max_health) / f;
    if (g > e)
        g = e;
    const s32 cx = x + 9 * S / 256, w = S / 128, top = y - 15 * S / 256;
    draw_bar_box(cx, top, w, e, colour_lookup[4], true);
    if (health >= 0 && g > 0)
        draw_bar_box(cx, top + e - g, w, g, (g <= 2) ? colour_lookup[2] : colour_lookup[4], false);
    if (health > max_health) {
        s32 over = (health - max_health) / f;
        if (over > e)
            over = e;
        draw_bar_box(cx, top, w, e, colour_lookup[4], true);
        draw_bar_box(cx, top + e - over, w, over, colour_lookup[5], false);
    }
}

void draw_hud_shield_bar(s32 x, s32 y, const Thing *p_thing)
{
    if (p_thing->Type != TT_PERSON)
        return;
    const s32 S = overall_scale;
    const s32 e = 10 * S / 256;
    if (e <= 0)
        return;
    s32 per = p_thing->U.UPerson.MaxShield / e;
    if (per < 1)
        per = 1;
    const s32 shield = p_thing->U.UPerson.ShieldEnergy;
    s32 f = shield / per;
    if (f > e)
        f = e;
    const s32 cx = x + 15 * S / 256, w = S / 128, top = y - 20 * S / 256;
    draw_bar_box(cx, top, w, e, colour_lookup[4], true);
    if (shield > 0 && f > 0)
        draw_bar_box(cx, top + e - f, w, f, (f <= 2) ? colour_lookup[2] : colour_lookup[4], false);
}

void draw_unkn1_standard_sprite(u16 frame_no, s32 x, s32 y) { hud_target_hooks.draw_frame_elements(frame_no, x, y); }

void draw_hud_target_old_frame(const Thing *p_thing, u16 frame_no)
{
    s32 sx, sy;
    hud_target_hooks.project(p_thing->X / 256 - engn_xc, EighthHeight(thing_fine_y(p_thing).raw() / 32),
        p_thing->Z / 256 - engn_zc, false, &sx, &sy);
    const s32 scale = overall_scale;
    const s32 e = scale * 12 / 512;
    if (scale != 256 && scale >= 1 && scale <= 4095) {
        hud_target_hooks.draw_frame_scaled(sx - e, sy, frame_no, (u16)scale, HEALTH_FRAME_ALPHA);
        hud_target_hooks.draw_frame_scaled(sx + e, sy, (u16)(frame_no + 10), (u16)scale, HEALTH_FRAME_ALPHA);
    } else {
        draw_unkn1_standard_sprite(frame_no, sx - e, sy);
        draw_unkn1_standard_sprite((u16)(frame_no + 10), sx + e, sy);
    }
    draw_hud_health_bar(sx, sy, p_thing);
    draw_hud_shield_bar(sx, sy, p_thing);
}

// Brackets around a target thing: vehicle brackets for a vehicle, person
// brackets for anything else (around the vehicle a person sits in).
static void draw_brackets_around(const Thing *p_target, s32 spread)
{
    if (p_target->Type == TT_VEHICLE) {
        draw_target_vehicle(p_target);
        return;
    }
    if (p_target->Type == TT_PERSON && (p_target->Flag & TngF_InVehicle)) {
        const s16 v = p_target->U.UPerson.Vehicle;
        if (v > 0 && v < THINGS_LIMIT)
            p_target = &things[v];
    }
    draw_target_person(p_target, spread);
}

void draw_hud_target2(s16 thing, s16 target)
{
    const Thing *p_ctl = person_in_pool(thing);
    if (p_ctl != nullptr && current_weapon_has_targetting(p_ctl)) {
        const u32 pt = p_ctl->PTarget;
        if (pt > 0 && pt < THINGS_LIMIT && !(things[pt].Flag & TngF_Destroyed)) {
            s32 spread = (18 - p_ctl->U.UPerson.WeaponTimer) * 4;
            if (spread < 5)
                spread = 6;
            draw_target_person(&things[pt], spread);
        }
    } else if (target > 0 && target < THINGS_LIMIT) {
        draw_brackets_around(&things[target], 2);
    }
    const Thing *p_target = thing_in_pool(target);
    if (p_target == nullptr)
        return;
    if (p_target->Type != TT_VEHICLE && hud_show_target_health)
        draw_hud_target_old_frame(p_target, target_old_frameno);
    target_old_frameno = anim_frame_next(target_old_frameno);
}

// --- The pointer.

// Whether the looker sees the target within r2 (squared map units), in
// every direction and without turning it.
static TqBool hud_sees_within(Thing *p_looker, const Thing *p_target, s64 r2)
{
    if (p_looker == nullptr)
        return false;
    return can_i_see_thing(p_looker, p_target, r2, SIGHT_ALL_ROUND_NO_TURN) != 0;
}

// The rows of the pointer choice for a thing under the mouse, by its kind:
// the pointer when seen (or entered), when not seen, and the kind then.
struct PointerRow {
    u16 kind;
    s8 seen, unseen;
    u16 unseen_kind;
    TqBool vehicle;
};
static const PointerRow pointer_rows[] = {
    {1, 3, 2, TARGET_KIND_UNSEEN, false},
    {2, 3, 2, TARGET_KIND_UNSEEN, false},
    {6, 3, 2, TARGET_KIND_UNSEEN, false},
    {7, 3, 2, TARGET_KIND_UNSEEN, false},
    {TARGET_KIND_VEHICLE, 3, 2, TARGET_KIND_VEHICLE, true},
};

// The accepted target is the number of a pointed face: the right button's
// aim keeps a thing as the target from frame to frame, never a face's number.
static TqBool target_is_face;

s32 hud_target_pointer_choice(s16 thing)
{
    Player *p_player = local_player();
    if (p_player == nullptr)
        return -1;
    const s16 pointed = p_player->PointedThing;
    if (pointed == 0)
        return 8;
    // A face under the pointer is a face number, of either sign and of any
    // size, never a thing: the face pointer, and the number as the target
    // that a click walks onto or shoots at.
    if (p_player->TargetKind == TARGET_KIND_FACE) {
        p_player->Target = pointed;
        target_is_face = true;
        return 7;
    }
    if (pointed < 0) {
        p_player->Target = pointed;
        target_is_face = false;
        return 5;
    }
    if (pointed >= THINGS_LIMIT)
        return -1;
    Thing *p_ctl = person_in_pool(thing);
    const s64 range = p_ctl ? current_hand_weapon_range(p_ctl) : 0;
    const s64 r2 = range * range;
    const Thing *p_target = &things[pointed];
    for (const PointerRow &row : pointer_rows) {
        if (row.kind != p_player->TargetKind)
            continue;
        p_player->Target = pointed;
        target_is_face = false;
        if (row.vehicle) {
            Thing *p_mouse_ctl = person_in_pool((s16)p_player->ControlledThing[mouse_user()]);
            if (p_mouse_ctl != nullptr && can_i_enter_vehicle(p_mouse_ctl, &things[pointed]))
                return 6;
            const s64 rad = p_target->Radius;
            return hud_sees_within(p_mouse_ctl, p_target, rad * rad + r2) ? row.seen : row.unseen;
        }
        if (row.seen == row.unseen)
            return row.seen;
        if (hud_sees_within(p_ctl, p_target, r2))
            return row.seen;
        p_player->TargetKind = row.unseen_kind;
        return row.unseen;
    }
    return -1;
}

void draw_hud_target_mouse(s16 thing)
{
    const s32 pointer = hud_target_pointer_choice(thing);
    if (pointer >= 0)
        hud_target_hooks.change_mouse(pointer);
}

// --- The whole overlay.

// The target a click on the view acts on, chosen in the turn's input from
// what the frame's picking left under the pointer, whether the HUD is shown
// or not: the accepted target is forgotten unless the right button aims a
// charged weapon at the mouse user's target, then taken from what lies under
// the pointer, which also gets its pointer. The overlay only draws it.
void hud_target_choose(s16 thing)
{
    Player *p_player = local_player();
    if (p_player == nullptr)
        return;
    const Thing *p_mouse_ctl = person_in_pool((s16)p_player->ControlledThing[mouse_user()]);
    const TqBool aiming = lqDisplay.RightHeld && p_mouse_ctl != nullptr && p_mouse_ctl->PTarget != 0 &&
                          !current_weapon_has_targetting(p_mouse_ctl) &&
                          p_mouse_ctl->U.UPerson.WeaponTimer > TARGET_CHARGE_MIN;
    if (!aiming || target_is_face) {
        p_player->Target = 0;
        target_is_face = false;
    }
    if (ingame.DisplayMode == DpM_ENGINEPLY && !PacketRecord_IsPlayback())
        draw_hud_target_mouse(thing);
}

void hud_target_reset()
{
    for (Player &p : players)
        p.Target = 0;
    target_is_face = false;
}

void draw_hud(s32 thing)
{
    if (!panel_any_visible())
        return;
    show_goto_point(0);
    init_draw_target();
    Player *p_player = local_player();
    if (p_player == nullptr)
        return;
    draw_hud_lock_target();
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    const s32 slots = (playable_agents < AGENTS_PER_PLAYER) ? (s32)playable_agents : (s32)AGENTS_PER_PLAYER;
    for (s32 a = 0; a < slots; a++) {
        Thing *p_agent = player_agent_person(local_player_no, a);
        if (p_agent == nullptr)
            continue;
        hud_target_hooks.number_player(p_agent, (u16)a);
        const u32 pt = p_agent->PTarget;
        if ((p_agent->Flag & TngF_Unkn1000) &&
            (p_player->UserInputs[a].ControlMode & UInpCtr_MODE_MASK) != UInpCtr_MOUSE && pt > 0 &&
            pt < THINGS_LIMIT)
            draw_brackets_around(&things[pt], 2);
    }
    // Brackets and the health frame go round a thing, not round the thing
    // whose index a pointed face's number happens to be.
    const s16 target = p_player->Target;
    if (p_player->TargetKind != TARGET_KIND_FACE && target > 0 && target < THINGS_LIMIT &&
        !(things[target].Flag & TngF_Destroyed))
        draw_hud_target2((s16)thing, target);
    draw_new_panel();
}

void draw_engine_net_text()
{
    const s16 tng = mouse_over_unkn2_tng;
    if (get_thing_safe(tng, TT_PERSON) == nullptr)
        return;
    mouse_over_unkn2_tng = 0;
    // The owner's number indexes the eight names and colours: a person no
    // player holds shows none.
    const s32 owner = agent_owner_player(&things[tng]);
    if (owner < 0)
        return;
    const TqSpriteSet *font = small_font_set();
    if (font == nullptr)
        return;
    char name[NET_PLAYER_NAME_LEN + 1];
    net_player_name_copy(name, sizeof(name), (u8)owner);
    s32 width = 0;
    for (const char *p = name; *p != '\0'; p++) {
        const TqSprite *spr = LqFontCharSprite(font, my_char_to_upper((u8)*p));
        width += spr ? spr->Width : 0;
    }
    s32 x = mouse_over_unkn2_x - width / 2;
    const u8 colour = net_player_colours[owner];
    for (const char *p = name; *p != '\0'; p++) {
        const TqSprite *spr = LqFontCharSprite(font, my_char_to_upper((u8)*p));
        if (spr == nullptr)
            continue;
        LqSpriteDrawOneColour(x, mouse_over_unkn2_y, spr, colour);
        x += spr->Width;
    }
}
