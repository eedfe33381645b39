// The end of a mission: the money it earns, the people won over, the mission
// state and the campaign's chain of next missions with their mails, and the
// movie that follows; the preparation of new games and the roster of cryo
// agents that these steps fill.
#include "mission_end.h"
#include "mission.h"

#include <cstring>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "cybmods.h"
#include "display.h"
#include "fetext.h"
#include "game.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmouse.h"
#include "lvobjdisp.h"
#include "menus.h"
#include "movies.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "research.h"
#include "sound.h"
#include "thing.h"
#include "savegame.h"
#include "user_settings.h"
#include "weapon.h"

#include "engincam.h"
#include "femail.h"
#include "femain.h"
#include "fenetlobby.h"
#include "outro.h"
#include "febrief.h"
#include "fecryo.h"
#include "fenet.h"
#include "festorage.h"
#include "feworld.h"

// Settles a finished mission: it collects money and people, lets the campaign open what follows,
// picks the movie and decides whether the game is over. mission_over drives these steps in a fixed
// order, because each one reads what the former left in ingame, the roster cryo_agents and the
// mission list. check_delete_open_mission turns the final state into an outcome, and that outcome
// selects triggers, slot handling and movie. Special chains, missions linked through
// SpecialTrigger, are all walked by one bounded helper. The same roster and research data are
// filled afresh by the new game functions, and the last two functions add and remove single roster
// agents.
const MissionCalls mission_calls_default = {
    play_sample_using_heap,
    queue_up_new_mail,
    play_smacker,
    restart_back_into_mission,
    init_outro,
};
// Calls go through this changeable copy; mission_calls_default keeps the real functions for
// putting it back.
MissionCalls mission_calls = mission_calls_default;

// Indexed by tech level: NEW_GAME_TECH_LEVEL 4 gives 2000000.
constexpr u32 starting_cash_amounts[8] = {20000, 50000, 200000, 500000, 2000000, 5000000, 20000000, 100000000};

namespace {

enum MissionEndConsts {
    NEW_GAME_TECH_LEVEL = 4,
    NEW_GAME_PLAY_FLAGS = 0x3C,
    CASH_AT_START_AGAIN = 50000,
    NEW_GAME_AGENTS = 8,
    ADDED_AGENT_WEAPONS_MAX = 6,
    // Weapon kinds 14, 16, 20, 21 and 23 are not taken over by a new agent.
    ADDED_AGENT_WEAPONS_MASK = 0xFFA75FFF,
    GUI_TEXT_MORTAL_SAVE_FAILED = 566,
    MOVIE_GAME_OVER = 4,
    MOVIE_AFTER_SUCCESS = 1,
    MOVIE_AFTER_FAILURE = 2,
    MOVIE_NEXT_PART = 3,
    SAMPLE_NEW_MAIL_FIRST = 119,
};

// The next mission of a special chain: the first special trigger, else the second.
u8 special_next(const Mission *p_missi)
{
    return p_missi->SpecialTrigger[0] != 0 ? p_missi->SpecialTrigger[0] : p_missi->SpecialTrigger[1];
}

// Follows a special chain from `head`, visiting each mission (the head first)
// until one has no successor; visit returns false to stop. The campaign data
// makes the chain, so it is walked at most next_mission steps, and a step
// outside the mission list ends it; both log. False when the chain was broken.
template <typename Visit>
TqBool walk_special_chain(const char *func, u16 head, Visit visit)
{
    u32 missi = head;
    for (u32 steps = 0; missi != 0; steps++) {
        Mission *p_missi = mission_in_list(missi);
        if (p_missi == nullptr) {
            LqErrorLog("KRVN: %s: Mission chain from %d reaches invalid mission %d; stopped\n", func, (int)head,
                (int)missi);
            return false;
        }
        // A chain without a loop cannot be longer than the mission list, so reaching that many
        // steps proves a loop.
        if (steps >= next_mission) {
            LqErrorLog("KRVN: %s: Mission chain from %d does not end within %d steps; stopped\n", func, (int)head,
                (int)next_mission);
            return false;
        }
        if (!visit((u16)missi, p_missi))
            return true;
        // Read after the visit, so a visitor that changes the first two special triggers also
        // changes where the walk goes next.
        missi = special_next(p_missi);
    }
    return true;
}

Player *local_player() { return &players[local_player_no % PLAYERS_LIMIT]; }

// The persons of the same-type list, at most MISSION_PERSONS_WALK_LIMIT.
template <typename Visit>
void for_each_person(const char *func, Visit visit)
{
    u32 n = 0;
    for (s16 tng = same_type_head[STH_PEOPLE]; tng > 0 && tng < THINGS_LIMIT; tng = things[tng].SameTypeNext) {
        // SameTypeNext comes from the things themselves, so a damaged list could run in a circle;
        // the count ends it.
        if (n++ >= MISSION_PERSONS_WALK_LIMIT) {
            LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", func);
            return;
        }
        visit(&things[tng]);
    }
}

// Indexed directly by weapon kind, with one extra entry at the front because kinds start at 1. The
// value 5 is FOURPACK_SLOT_NONE.
constexpr u8 fourpack_slot_of_kind[WEAPON_TYPES_COUNT + 1] = {
    5, 5, 5, 5, 5, 5, 2, 5, 5, 5, 3, 4, 0, 1, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
};

} // namespace

u8 cryo_fourpack_slot(u16 wtype)
{
    return wtype <= WEAPON_TYPES_COUNT ? fourpack_slot_of_kind[wtype] : (u8)FOURPACK_SLOT_NONE;
}

// --- Mission end.

void mission_over()
{
    // Takes the weapons out of the agents' hands before their state is carried over to the roster.
    mission_over_prepare_agents();
    // Set before anything can start a next part. If the mode is back at DpM_ENGINEPLY further
    // down, a next part has started in the meantime.
    ingame.DisplayMode = DpM_MENUS;
    reload_menu_flags |= 0x01;
    LqMouseChangeSprite(nullptr);
    StopCD();
    StopAllSamples();
    SetMusicVolume(100, 0);
    update_player_cash();
    mission_over_update_players();
    // People won over may join the roster here, so players_sync_from_cryo has to come after it to
    // pass them on.
    mission_over_gain_persuaded_crowd_rewards();
    players_sync_from_cryo();

    const u16 missi = ingame.CurrentMission;
    Mission *p_missi = mission_in_list(missi);
    s16 state = MSt_UNDECIDED;
    if (p_missi == nullptr) {
        LqErrorLog("KRVN: %s: Current mission %d is not in the mission list; outcome skipped\n", __func__, (int)missi);
    } else {
        // The slot holds the verdict of the per-turn test. If that is still undecided, the state
        // in ingame is used and written back, so that later readers of the slot see the same
        // result.
        state = get_mission_state_using_state_slot(missi);
        if (state == MSt_UNDECIDED) {
            state = (s16)ingame.CurrentMissionState;
            set_mission_state_using_state_slot(missi, state);
        }
        if (state == MSt_FAILED) {
            ingame.MissionsEndedCount++;
            // The mail number is the negated text ID here, whereas open_new_mission queues a
            // positive mission number with kind 1.
            if (p_missi->FailID != 0)
                mission_calls.queue_up_new_mail(0, (s16)-p_missi->FailID);
        } else if (state == MSt_SUCCEEDED) {
            ingame.MissionsEndedCount++;
            // The reward is kept in thousands: a CashReward of 30 adds 30000 credits.
            ingame.Credits = credits_add(ingame.Credits, (s64)p_missi->CashReward * 1000);
            if (p_missi->SuccessID != 0)
                mission_calls.queue_up_new_mail(0, (s16)-p_missi->SuccessID);
        } else {
            state = MSt_UNDECIDED;
        }
        // May change the mission list, the slot and the brief row, so the reads of p_missi->FailID
        // and the rewards above are done by now.
        u8 outcome = check_delete_open_mission(missi, (s8)state);
        if (outcome == MOut_SUCCESS && mission_is_final_at_game_end(missi))
            outcome = MOut_FINAL_MISSION;
        play_post_mission_fmv(outcome);
        // Comes after the movie, and relies on the brief row that check_delete_open_mission has
        // filled for this outcome.
        if (outcome == MOut_SUCCESS_NEXT_PART_NOW)
            compound_mission_immediate_start_next();
    }
    // A failure ends the game only when the mission cannot be repeated and its failure leads
    // nowhere. An empty roster ends it whatever the state was.
    const TqBool no_way_on = p_missi != nullptr && state == MSt_FAILED && !mission_remain_until_success(missi)
        && !mission_has_fail_email_or_triggers(missi);
    ingame.GameOver = (no_way_on || cryo_agents.NumAgents == 0) ? 1 : 0;
    // A next part started at once is in play: the movie would decode over
    // its map (the movies take the scratch memory the map lies in) and leave
    // its own screen mode behind. The next part's own end plays it when the
    // game is still over then.
    const TqBool next_part_in_play = ingame.DisplayMode == DpM_ENGINEPLY;
    if (ingame.GameOver && !next_part_in_play)
        mission_calls.play_smacker(MOVIE_GAME_OVER);
}

void play_post_mission_fmv(u8 outcome)
{
    switch (outcome) {
    case MOut_SUCCESS:
        mission_calls.play_smacker(MOVIE_AFTER_SUCCESS);
        break;
    case MOut_FAILURE:
        mission_calls.play_smacker(MOVIE_AFTER_FAILURE);
        break;
    case MOut_SUCCESS_NEXT_PART_NOW:
        show_black_screen();
        if (display_palette != nullptr)
            LqFileLoadAtMax("qdata/pal.pal", display_palette, 768);
        play_smacker_then_back_to_engine(MOVIE_NEXT_PART);
        break;
    case MOut_FINAL_MISSION:
        mission_calls.init_outro();
        overall_scale = (u16)get_overall_scale_max();
        unkn_flags_01 &= ~0x01u;
        break;
    // The remaining outcomes keep the same task or chain going and show no movie.
    default:
        break;
    }
}

// Records the result, pays the extra reward and follows the outcome. Triggers fire only when the
// mission's own conditions hold; a won mission gives up its slot even if they do not.
u8 check_delete_open_mission(u16 missi, s8 state)
{
    update_mission_list_to_mission_state(missi, state);
    // Evaluated before check_open_next_mission, which can mark chain missions as failed and so
    // change the Complete values that the conditions look at.
    const TqBool conds = check_mission_conds(missi);
    if (state == MSt_SUCCEEDED || state == MSt_FAILED)
        mission_over_give_extra_reward(missi);
    const u8 outcome = check_open_next_mission(missi, state);
    switch (outcome) {
    case MOut_SUCCESS:
        if (conds)
            mission_fire_success_triggers(missi);
        remove_mission_state_slot(missi);
        break;
    case MOut_FAILURE:
        if (conds)
            mission_fire_fail_triggers(missi);
        break;
    case MOut_SUCCESS_NEXT_PART_NOW:
        if (conds)
            mission_fire_success_triggers(missi);
        // Passes the slot on to the successor instead of removing it. The successor needs no
        // separate opening, as open_new_mission refuses missions that have an immediate previous
        // one.
        compound_mission_brief_store_next();
        break;
    default:
        break;
    }
    return outcome;
}

TqBool mission_has_no_special_triggers(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    return p_missi == nullptr
        || (p_missi->SpecialTrigger[0] == 0 && p_missi->SpecialTrigger[1] == 0 && p_missi->SpecialTrigger[2] == 0);
}

TqBool mission_special_triggers_2_is_self(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    return p_missi != nullptr && p_missi->SpecialTrigger[2] == missi;
}

// Sorts the mission into one of three cases: no special triggers, head of a special chain
// (SpecialTrigger[2] is its own number), or a later member whose SpecialTrigger[2] names the head.
// Only a mission outside a chain, or the last one left in it, can return a success outcome that
// fires the success triggers.
u8 check_open_next_mission(u16 missi, s8 state)
{
    Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr) {
        LqErrorLog("KRVN: %s: Mission %d is not in the mission list\n", __func__, (int)missi);
        return MOut_NOTHING;
    }
    const u8 success_code = mission_has_immediate_next_on_success(missi) ? MOut_SUCCESS_NEXT_PART_NOW : MOut_SUCCESS;
    if (mission_has_no_special_triggers(missi)) {
        if (state == MSt_SUCCEEDED)
            return success_code;
        if (state == MSt_FAILED)
            return MOut_FAILURE;
        return MOut_NOTHING;
    }
    // A failure of a mission that remains until it succeeds keeps it open.
    auto remain_or_fail = [&](u16 chain_head) -> u8 {
        if (mission_remain_until_success(missi)) {
            ingame.CurrentMissionState = 0;
            return MOut_REMAIN_UNTIL_SUCCESS;
        }
        if (chain_head != 0)
            mission_special_triggers_0_1_set_fail(chain_head);
        return MOut_FAILURE;
    };
    if (mission_special_triggers_2_is_self(missi)) {
        // The head hands its role on. In a chain 5, 8, 9 a won 5 leaves 8 as the new head: the
        // brief row names 8, and both 8 and 9 get 8 as SpecialTrigger[2].
        const u8 c = special_next(p_missi);
        if (c != 0) {
            if (state == MSt_SUCCEEDED) {
                if (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT)
                    brief_store[open_brief - 1].Mission = c;
                else
                    LqErrorLog("KRVN: %s: Open brief %d is no brief row\n", __func__, (int)open_brief);
                // The successor inherits the conditions and triggers, so that they take effect
                // when the last mission of the chain ends.
                mission_copy_conds_and_succ_fail_triggers(c, missi);
                mission_reset_spec_triggers_2_chain(c);
                ingame.CurrentMissionState = 0;
                return MOut_SPECIAL_CHAIN_MOVES_ON;
            }
            // The failed head was marked by update_mission_list_to_mission_state already, so
            // marking the rest of the chain starts at its successor.
            if (state == MSt_FAILED)
                return remain_or_fail(c);
            return MOut_NOTHING;
        }
        if (state == MSt_SUCCEEDED)
            return success_code;
        if (state == MSt_FAILED)
            return remain_or_fail(0);
        return MOut_NOTHING;
    }
    // Inside a chain whose head is SpecialTrigger[2].
    const u16 head = p_missi->SpecialTrigger[2];
    if (state == MSt_SUCCEEDED) {
        // Take the mission out of the chain: its predecessor gets its successor.
        const u8 successor = special_next(p_missi);
        TqBool found = false;
        walk_special_chain(__func__, head, [&](u16, Mission *p_prev) {
            if (p_prev->SpecialTrigger[0] != missi)
                return p_prev->SpecialTrigger[0] != 0;
            p_prev->SpecialTrigger[0] = successor;
            found = true;
            return false;
        });
        if (!found)
            LqErrorLog("KRVN: %s: Mission %d not found in the chain from %d\n", __func__, (int)missi, (int)head);
        ingame.CurrentMissionState = 0;
        return MOut_SPECIAL_CHAIN_MOVES_ON;
    }
    if (state == MSt_FAILED)
        return remain_or_fail(head);
    return MOut_NOTHING;
}

void update_mission_list_to_mission_state(u16 missi, s8 state)
{
    Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr)
        return;
    if (state == MSt_SUCCEEDED) {
        p_missi->Complete = 1;
    } else if (mission_remain_until_success(missi)) {
        // A repeatable mission goes back to open here, in the list and in its slot, so its failure
        // leaves no mark on conditions that look at it.
        p_missi->Complete = 0;
        set_mission_state_using_state_slot(missi, MSt_UNDECIDED);
    } else {
        p_missi->Complete = state;
    }
}

TqBool check_mission_conds(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr)
        return false;
    for (u8 cond : p_missi->MissionCond) {
        if (cond == 0)
            continue;
        const Mission *p_cond = mission_in_list(cond);
        if (p_cond == nullptr) {
            LqErrorLog("KRVN: %s: Mission %d needs invalid mission %d; not met\n", __func__, (int)missi, (int)cond);
            return false;
        }
        // Only 1 counts as met; an open mission (0) and a failed one (-1) both block. Unused
        // condition entries are 0 and are skipped above.
        if (p_cond->Complete != 1)
            return false;
    }
    return true;
}

// Gives the later missions of the chain their slots. The head is left out because open_new_mission
// has just given it one.
void do_start_triggers(u16 missi)
{
    walk_special_chain(__func__, missi, [&](u16 reached, Mission *) {
        if (reached != missi)
            set_mission_state_using_state_slot(reached, MSt_UNDECIDED);
        return true;
    });
}

TqBool open_new_mission(u16 missi)
{
    // Such a mission is reached only through its predecessor, which hands over its own slot;
    // opening it here as well would list it twice.
    if (mission_has_immediate_previous(missi))
        return false;
    set_mission_state_using_state_slot(missi, MSt_UNDECIDED);
    do_start_triggers(missi);
    // One mail announces the whole chain; the later members get slots but no mail.
    mission_calls.queue_up_new_mail(1, (s16)missi);
    return true;
}

void mission_reset_spec_triggers_2_chain(u16 missi)
{
    // Changing SpecialTrigger[2] during the walk does not disturb it, because the links lie in the
    // first two triggers.
    walk_special_chain(__func__, missi, [&](u16, Mission *p_missi) {
        p_missi->SpecialTrigger[2] = (u8)missi;
        return true;
    });
}

void mission_special_triggers_0_1_set_fail(u16 missi)
{
    walk_special_chain(__func__, missi, [&](u16, Mission *p_missi) {
        p_missi->Complete = -1;
        return true;
    });
}

void mission_copy_conds_and_succ_fail_triggers(u16 to_missi, u16 from_missi)
{
    Mission *p_to = mission_in_list(to_missi);
    const Mission *p_from = mission_in_list(from_missi);
    if (p_to == nullptr || p_from == nullptr)
        return;
    std::memcpy(p_to->MissionCond, p_from->MissionCond, sizeof(p_to->MissionCond));
    std::memcpy(p_to->SuccessTrigger, p_from->SuccessTrigger, sizeof(p_to->SuccessTrigger));
    std::memcpy(p_to->FailTrigger, p_from->FailTrigger, sizeof(p_to->FailTrigger));
}

static s32 fire_triggers(const u8 *triggers)
{
    s32 opened = 0;
    for (u32 i = 0; i < 3; i++)
        if (triggers[i] != 0 && open_new_mission(triggers[i]))
            opened++;
    return opened;
}

s32 mission_fire_success_triggers(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    return p_missi != nullptr ? fire_triggers(p_missi->SuccessTrigger) : 0;
}

s32 mission_fire_fail_triggers(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    return p_missi != nullptr ? fire_triggers(p_missi->FailTrigger) : 0;
}

// --- Rewards.

void mission_over_give_extra_reward(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr)
        return;
    if (p_missi->ResearchWeapons != 0)
        research_weapon_flags_allow(p_missi->ResearchWeapons);
    const u16 value = p_missi->ExtraRewardParam;
    switch (p_missi->ExtraReward) {
    case MEReward_Scientists:
        research_scientists_add(value);
        break;
    case MEReward_ResearchLab:
        // Stops at 255 instead of wrapping to 0. The scientists that come with the lab are added
        // either way.
        if (research.NumLabs < 255)
            research.NumLabs++;
        research_scientists_add(value);
        break;
    case MEReward_CybModResearched:
        research_cymod_complete((u8)value);
        break;
    case MEReward_WeaponResearched:
        research_weapon_complete((u8)(value & 0xFF));
        break;
    case MEReward_CybModSingle:
        // The modification goes to the first roster agent that can take it; one that cannot is
        // passed over.
        for (u32 i = 0; i < cryo_agents.NumAgents && i < CRYO_AGENTS_MAX; i++) {
            if (!add_mod_to_flags_no_replace(&cryo_agents.Mods[i], (u8)value))
                continue;
            // mission_over has already synchronised the players from the roster by this time, so
            // the local player's copy is changed here too.
            if (i < AGENTS_PER_PLAYER)
                add_mod_to_flags(&local_player()->AgentMods[i], (u8)value);
            break;
        }
        break;
    case MEReward_WeaponSingle:
        for (u32 i = 0; i < cryo_agents.NumAgents && i < CRYO_AGENTS_MAX; i++)
            if (weapons_add_one(&cryo_agents.Weapons[i], &cryo_agents.FourPacks[i * FOURPACK_KINDS], value & 0xFF))
                break;
        break;
    default:
        break;
    }
}

// Adds up carried items of weapon type 0, which hold money. They count when the carrier is an
// agent who is not persuaded, or a persuaded person of the local player's group.
s32 mission_over_calculate_player_cash_gain_from_items()
{
    s64 credits = 0;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p_item = &sthings[i];
        if (p_item->Type != TT_CARRIED_ITEM || p_item->U.UEffect.WeaponType != 0)
            return true;
        const s16 carrier = p_item->U.UEffect.Carrier;
        const Thing *p_carrier = thing_in_pool(carrier);
        if (p_carrier == nullptr)
            return true;
        const TqBool agent = is_agent(p_carrier) && !(p_carrier->Flag & TngF_Persuaded);
        const TqBool won_over = (p_carrier->Flag & TngF_Persuaded)
            && p_carrier->U.UPerson.EffectiveGroup == ingame.LocalPlayerGroup;
        // W2 counts hundreds and is read as unsigned: 25 gives 2500. The sum runs in 64 bits, so
        // that many items cannot overflow it.
        if (agent || won_over)
            credits += 100 * (s64)(u16)p_item->U.UEffect.W2;
        return true;
    });
    return credits_add(0, credits);
}

void update_player_cash()
{
    ingame.Credits = credits_add(ingame.Credits, mission_over_calculate_player_cash_gain_from_items());
}

s32 calculate_cash_gain_from_persuaded_person(const Thing *p_person)
{
    return person_type_get_persuasion_credit(p_person->SubType) + person_carried_weapons_pesuaded_sell_value(p_person);
}

s32 mission_over_calculate_cash_gain_from_persuaded_crowd(s16 group)
{
    s64 credits = 0;
    for_each_person(__func__, [&](const Thing *p_person) {
        if ((p_person->Flag & TngF_Persuaded) && p_person->U.UPerson.EffectiveGroup == group)
            credits += calculate_cash_gain_from_persuaded_person(p_person);
    });
    return credits_add(0, credits);
}

void mission_over_gain_personnel_from_persuaded_crowd()
{
    for_each_person(__func__, [&](const Thing *p_person) {
        if (!(p_person->Flag & TngF_Persuaded) || p_person->U.UPerson.EffectiveGroup != ingame.LocalPlayerGroup)
            return;
        // Joining the roster does not replace the cash: the crowd's value was credited before this
        // walk, agents and scientists included.
        if (person_type_is_korv_agent(p_person->SubType))
            add_agent(p_person->U.UPerson.WeaponsCarried, p_person->U.UPerson.UMod);
        else if (person_type_is_scientist(p_person->SubType))
            research_scientists_add(1);
    });
}

void mission_over_gain_persuaded_crowd_rewards()
{
    ingame.Credits = credits_add(ingame.Credits,
        mission_over_calculate_cash_gain_from_persuaded_crowd(ingame.LocalPlayerGroup));
    mission_over_gain_personnel_from_persuaded_crowd();
}

void hide_weapons_for_agents_from_player(u8 plyr)
{
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = player_agent_person(plyr, i);
        if (p_agent == nullptr || (p_agent->Flag & TngF_Destroyed) || p_agent->State == DEAD)
            continue;
        p_agent->U.UPerson.CurrentWeapon = 0;
        process_clone_disguise(p_agent);
    }
}

void mission_over_prepare_agents() { hide_weapons_for_agents_from_player(local_player_no % PLAYERS_LIMIT); }

void mission_over_update_players() { cryo_update_agents_from_player(local_player()); }

TqBool player_try_spend_money(s32 amount)
{
    // Worked out in 64 bits and checked before anything is stored: with 500 credits a price of 600
    // gives -100, and neither Credits nor Expenditure changes.
    const s64 left = (s64)ingame.Credits - amount;
    if (left < 0 || left > INT32_MAX)
        return false;
    ingame.Credits = (s32)left;
    ingame.Expenditure = credits_add(ingame.Expenditure, amount);
    return true;
}

// --- New games.

void reinit_unkn6_always_reset_variables()
{
    login_control.TechLevel = NEW_GAME_TECH_LEVEL;
    login_control.StartCash = starting_cash_amounts[NEW_GAME_TECH_LEVEL];
    // Has to be read before State is set to LOGIN_STATE_SINGLE below. A single game starts with
    // 50000, any other with the tech level's 2000000.
    if (login_control.State == LOGIN_STATE_SINGLE) {
        ingame.Credits = CASH_AT_START_AGAIN;
        ingame.CashAtStart = CASH_AT_START_AGAIN;
    } else {
        ingame.Credits = (s32)login_control.StartCash;
        ingame.CashAtStart = (s32)login_control.StartCash;
    }
    ingame.Expenditure = 0;
    login_control.State = LOGIN_STATE_SINGLE;
    net_game_play_flags = NEW_GAME_PLAY_FLAGS;
}

void reinit_unkn6_adjustable_variables()
{
    login_control.City = CITY_NONE;
    reinit_unkn6_always_reset_variables();
}

void init_unkn6_adjustable_variables()
{
    ingame.CurrentMissionState = 1;
    login_control.City = CITY_NEW_GAME;
    login_control.Team = 0;
    reinit_unkn6_always_reset_variables();
}

void srm_reset_research()
{
    for (u32 i = 0; i < RESEARCH_ITEMS; i++) {
        research.WeaponDaysDone[i] = 0;
        research.ModDaysDone[i] = 0;
        research.WeaponProgress[i][0] = 0;
        research.ModProgress[i][0] = 0;
    }
    // An unknown campaign leaves a null pointer here, and then every weapon and modification mask
    // starts empty.
    const Campaign *p_campgn = background_type < CAMPAIGNS_MAX_COUNT ? &campaigns[background_type] : nullptr;
    if (p_campgn == nullptr)
        LqErrorLog("KRVN: %s: Campaign %d is not in the campaign list\n", __func__, (int)background_type);
    research.WeaponsAllowed = p_campgn ? p_campgn->ResearchWeapons : 0;
    research.WeaponsCompleted = p_campgn ? p_campgn->StandardWeapons : 0;
    research.ModsAllowed = p_campgn ? p_campgn->ResearchMods : 0;
    research.ModsCompleted = p_campgn ? p_campgn->StandardMods : 0;
    research.CurrentWeapon = RESEARCH_NONE;
    research.CurrentMod = RESEARCH_NONE;
    research.Scientists = 0;
    research.NumLabs = 0;
}

void init_agents()
{
    cryo_agents.NumAgents = NEW_GAME_AGENTS;
    cryo_agents_assign_random_names_and_sex();
    // Clears the whole equipment first; the weapon of kind 1 that each agent gets next would be
    // lost the other way round.
    cryo_agents_clear_wep_mod();
    for (s32 i = 0; i < (s32)NEW_GAME_AGENTS; i++)
        player_cryo_add_weapon_one(i, 1);
    // Comes last, so that all players receive the finished roster.
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        player_update_agents_from_cryo(&players[plyr]);
}

// The resets shared by a new campaign and the way into a saved game.
static void new_game_common_resets()
{
    load_city_data();
    load_city_prop_text();
    load_wep_mod_desc_text();
    reset_frontend_player_state();
    player_mission_agents_toggle_reset(local_player_no);
    global_date_new_game_reset();
    init_unkn6_adjustable_variables();
    srm_reset_research();
    init_agents();
}

void campaign_new_game_prepare()
{
    const u8 campgn = background_type;
    screentype = 99;
    game_system_screen = 0;
    // The mission list must be loaded and the old slots cleared before open_new_mission can enter
    // the first mission further down.
    load_missions(campgn);
    clear_mission_state_slots();
    load_objectives_text();
    new_game_common_resets();
    if (campgn < CAMPAIGNS_MAX_COUNT) {
        // Opened after the common resets, so its slot and mail belong to the fresh game state.
        open_new_mission(campaigns[campgn].FirstTrigger);
        update_brief_screen_netscan_button(campaigns[campgn].NetscanTextId);
    } else {
        LqErrorLog("KRVN: %s: Campaign %d is not in the campaign list\n", __func__, (int)campgn);
    }
    reload_background_flag = 1;
    edit_flag = 0;
}

int do_storage_NEW_MORTAL()
{
    if (login_control.State != LOGIN_STATE_SINGLE)
        return 0;
    if (login_name[0] == '\0')
        std::strcpy(login_name, "ANON");
    read_user_settings();
    // Set before the autosave, so the flag is already up when the game is saved.
    ingame.Flags |= GamF_MortalGame;
    campaign_new_game_prepare();
    // A failed save is only reported; the new game goes on.
    if (autosave_game() != 0) {
        const char *text = gui_strings[GUI_TEXT_MORTAL_SAVE_FAILED];
        alert_box_text_fmt("%s", text != nullptr ? text : "");
    }
    restore_savegame = 0;
    sysmnu_button_enable(0, 5);
    if (ingame.Flags & GamF_MortalGame)
        sysmnu_button_disable(1, 2);
    if (new_mail) {
        const u16 r = LqRandomAnyShort();
        // Picks one of three neighbouring samples, 119 to 121.
        mission_calls.play_sample(0, (u16)(SAMPLE_NEW_MAIL_FIRST + r % 3), 127, 64, 100, 0, 3);
    }
    return 1;
}

int goto_savegame()
{
    restore_savegame = 1;
    game_system_screen = 2;
    screentype = 7;
    sysmnu_button_disable(0, 5);
    update_sys_scr_shared_header(2);
    // Cleared here so that the flag of an earlier game does not carry over into the choice of a
    // saved one.
    ingame.Flags &= ~GamF_MortalGame;
    new_game_common_resets();
    edit_flag = 0;
    redraw_screen_flag = 1;
    storage_list_from_first_slot();
    return 1;
}

void net_new_game_prepare()
{
    switch_net_screen_boxes_to_initiate();
    load_missions(background_type);
    load_objectives_text();
    selected_net_user = 255;
    selected_net_session = 255;
    reset_world_screen_player_state();
    // Resets the cash according to the login state and only then sets that state to single.
    reinit_unkn6_adjustable_variables();
    srm_reset_research();
    init_agents();
    net_player_chat_init();
    net_grpaint_clear_op();
}

// --- Roster.

s32 ASM_add_agent(u32 weapons, u16 mods)
{
    if (cryo_agents.NumAgents >= CRYO_AGENTS_MAX)
        return -1;
    const u32 n = cryo_agents.NumAgents;
    weapons &= ADDED_AGENT_WEAPONS_MASK;
    u32 kept = 0;
    u32 count = 0;
    // Kinds are taken in rising order until six are kept, so of eight carried weapons the two with
    // the highest kinds are dropped.
    for (u16 wtype = 1; wtype <= WEAPON_TYPES_COUNT && count < ADDED_AGENT_WEAPONS_MAX; wtype++) {
        const u32 bit = 1u << (wtype - 1);
        if (!(weapons & bit))
            continue;
        kept |= bit;
        count++;
        // A weapon that is not researched yet becomes open for research when a new agent brings it
        // along.
        if (!(research.WeaponsCompleted & bit))
            research.WeaponsAllowed |= bit;
    }
    cryo_agents.Weapons[n] = kept;
    u8 *p_fourpacks = &cryo_agents.FourPacks[n * FOURPACK_KINDS];
    for (u32 k = 0; k < FOURPACK_KINDS; k++)
        p_fourpacks[k] = 0;
    for (u16 wtype = 1; wtype <= WEAPON_TYPES_COUNT; wtype++) {
        const u8 slot = cryo_fourpack_slot(wtype);
        if (slot < FOURPACK_KINDS && (kept & (1u << (wtype - 1))))
            p_fourpacks[slot] = 1;
    }
    cryo_agents.Mods[n] = mods;
    const u16 r = LqRandomAnyShort();
    // The remainder runs from 0 to 16: the eight values 9 to 16 clear the bit, the nine values 0
    // to 8 set it.
    if (r % 17 > 8)
        cryo_agents.FemaleMask &= ~(1u << n);
    else
        cryo_agents.FemaleMask |= 1u << n;
    cryo_agents.NumAgents++;
    cryo_agent_list_box_set_count(cryo_agents.NumAgents);
    return (s32)n;
}

void ASM_remove_agent(s32 cryo_no)
{
    if (cryo_no < 0 || cryo_no >= CRYO_AGENTS_MAX || cryo_no >= cryo_agents.NumAgents) {
        LqErrorLog("KRVN: %s: No roster agent %d among %d; nothing removed\n", __func__, (int)cryo_no,
            (int)cryo_agents.NumAgents);
        return;
    }
    const u32 i = (u32)cryo_no;
    // Weapons, modifications, four-packs, sex bits and names share one index, so each has to move
    // down by one place or the agents behind the gap would swap belongings.
    for (u32 k = i; k + 1 < CRYO_AGENTS_MAX; k++) {
        cryo_agents.Weapons[k] = cryo_agents.Weapons[k + 1];
        cryo_agents.Mods[k] = cryo_agents.Mods[k + 1];
        std::memcpy(&cryo_agents.FourPacks[k * FOURPACK_KINDS], &cryo_agents.FourPacks[(k + 1) * FOURPACK_KINDS],
            FOURPACK_KINDS);
    }
    const u32 last = CRYO_AGENTS_MAX - 1;
    cryo_agents.Weapons[last] = 0;
    cryo_agents.Mods[last] = 0;
    std::memset(&cryo_agents.FourPacks[last * FOURPACK_KINDS], 0, FOURPACK_KINDS);
    const u32 below = cryo_agents.FemaleMask & ((1u << i) - 1);
    // Drops bit i and moves the higher bits down by one. For mask 10110 and i = 1, below is 0 and
    // above is 101 shifted to 1010. The test keeps the shift under 32 bits, where it would be
    // undefined.
    const u32 above = (i + 1 < 32) ? (cryo_agents.FemaleMask >> (i + 1)) << i : 0;
    cryo_agents.FemaleMask = below | above;
    const u8 name = cryo_agents.NameIndex[i];
    for (u32 k = i; k < last; k++)
        cryo_agents.NameIndex[k] = cryo_agents.NameIndex[k + 1];
    // The freed name moves to the end instead of being lost: 4, 7, 2, 9 without index 1 becomes 4,
    // 2, 9, 7, so no name appears twice.
    cryo_agents.NameIndex[last] = name;
    cryo_agents.NumAgents--;
    cryo_agent_list_box_set_count(cryo_agents.NumAgents);
    Player *p_player = local_player();
    // Slots that no longer have a roster agent must not stay selected for a mission: with two
    // agents left, the bits from 2 upwards are cleared.
    for (u32 slot = cryo_agents.NumAgents; slot < AGENTS_PER_PLAYER; slot++)
        p_player->MissionAgentMask &= (u8)~(1u << slot);
}
