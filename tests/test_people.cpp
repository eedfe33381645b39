// People core: person types and "people.ini", person creation and attributes,
// animation frames and the per-turn state machine, on a small synthetic world
// whose outside calls are recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "thing_world_fixture.h"

#include "command.h"
#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "level.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "options.h"
#include "pathfind.h"
#include "people.h"
#include "people_vehicle.h"
#include "vehtrain.h"
#include "weapon.h"
#include "lvfiles.h"

namespace {

// What the recording calls saw, in order.
std::vector<std::string> seen;
// The answer the recorded is_command_completed gives. It sits at namespace scope because the
// lambdas in recording_calls capture nothing, so they can be stored as plain function pointers;
// tests set it before a turn.
TqBool command_completed = true;
// The command index the recorded until check hands back: -1 lets the current command go on, 0 ends
// the script, and a positive index makes that command the current one.
s16 until_result = -1;

// Appends one word to the shared record. The tests compare the words in order, so a change in the
// order of calls inside a turn fails as surely as a missing call.
void rec(const char *what) { seen.emplace_back(what); }

// Builds the call table that stands in for the code around the state machine. Most entries just
// log a word and change nothing, so a field that changes during a turn was changed by the code
// under test, not by a stub.
PersonTurnCalls recording_calls()
{
    PersonTurnCalls c{};
    c.process_tasered_person = [](Thing *) { rec("tasered"); };
    c.process_knocked_out = [](Thing *) { rec("knocked_out"); };
    c.stop_looped_weapon_sample = [](Thing *, u8) { rec("stop_sample"); };
    c.person_intel = [](Thing *) { rec("intel"); };
    c.remove_path = [](Thing *) { rec("remove_path"); };
    c.process_im_shoved = [](Thing *) { rec("shoved"); };
    c.person_recoil = [](Thing *) { rec("recoil"); };
    c.process_persuaded = [](Thing *) { rec("persuaded"); };
    c.person_run_away = [](Thing *) { rec("run_away"); };
    c.process_weapon = [](Thing *) { rec("weapon"); };
    c.calc_lighting = [](Thing *) { rec("lighting"); };
    c.process_lighting_unkn1 = [](Thing *) { rec("lighting1"); };
    c.process_danger = [](Thing *) { rec("danger"); };
    // Logs that the condition was looked at, then returns whatever the test put in until_result.
    // The index is not checked here, which lets a test hand back 5000 and see how the caller
    // copes.
    c.person_command_until_check_condition = [](Thing *, s16) -> s16 {
        rec("until");
        return until_result;
    };
    c.person_init_command = [](Thing *) { rec("init_command"); };
    c.person_kill_target2 = [](Thing *) { rec("target2"); };
    c.process_protect_person = [](Thing *) { rec("protect"); };
    c.process_wander = [](Thing *) { rec("wander"); };
    c.make_peep_protect_peep = [](Thing *, Thing *) { rec("make_protect"); };
    c.person_protect_update_follow_distance = [](Thing *, s16) { rec("follow_dist"); };
    c.draw_map_flat_circle = [](s32, AltHeight, s32, s32, u8) { rec("circle"); };
    c.draw_text_transformed = [](s32, EighthHeight, s32, const char *) { rec("text"); };
    // Unlike its neighbours this stub changes the person, putting it in WAIT with its timer, as
    // callers rely on a state being left behind. The waits of 50 and 100 turns get words of their
    // own, so a test can tell which rule asked for the wait.
    c.person_init_wait = [](Thing *p, s16 t) {
        p->State = WAIT;
        p->U.UPerson.ComTimer = t;
        rec(t == 50 ? "wait50" : t == 100 ? "wait100" : "wait");
    };
    c.person_finish_executing_commands = [](Thing *) { rec("finish"); };
    // Both records the question and answers it, so a rule that decides without asking shows up as
    // a missing "completed".
    c.is_command_completed = [](Thing *) -> TqBool {
        rec("completed");
        return command_completed;
    };
    // Logs the state number it was given and does not run the handler passed as the third
    // argument. A test that wants the real handlers to run sets this entry to null.
    c.state_handler = [](Thing *, s16 state, PersonStateHandler) {
        seen.push_back("handler" + std::to_string(state));
    };
    return c;
}

// Joins the record with single spaces and no leading one, so {"weapon", "wander"} becomes "weapon
// wander" and an empty record becomes "". An expected text of "" therefore means that no recorded
// call was made.
std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &e : v)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

// Fixture for the person tests: a ThingWorld with the outside calls replaced by recorders and an
// empty command pool. What it changes is global state, so SetUp sets it afresh and TearDown puts
// the call table and type statistics back.
class People : public ThingWorld {
protected:
    std::vector<Command> commands;

    void SetUp() override
    {
        // The base world comes first, since the steps below adjust globals on top of it; TearDown
        // undoes them in the reverse order, base last.
        ThingWorld::SetUp();
        reset_peep_type_stats();
        people_clear_fault_log();
        person_turn_calls = recording_calls();
        seen.clear();
        command_completed = true;
        until_result = -1;
        // The pool gets the length the memory table gives for game_commands, so the bounds checks
        // in the game code agree with the vector's real size. Indices such as 3200, 4000 and 5000
        // used below lie outside it.
        commands.assign((size_t)get_memory_ptr_allocated_count((void **)&game_commands), Command{});
        // The global borrows the vector's storage. The vector must not be resized while a test
        // runs, and TearDown clears the pointer before the fixture and its vector go away.
        game_commands = commands.data();
        current_level = 0;
        playable_agents = 4;
        debug_hud_collision = 0;
    }

    void TearDown() override
    {
        // Puts the default calls back, including any single entry a test replaced for itself, so
        // nothing leaks into tests that follow in the same process.
        person_turn_calls = person_turn_calls_default;
        game_commands = nullptr;
        reset_peep_type_stats();
        ThingWorld::TearDown();
    }

    // Makes a person of the given type on the ground. The position is in whole map units, which
    // the record keeps shifted left by 8, so 1000 lies on tile 3 (1000 / 256).
    Thing *person(s32 ptype, s32 mx = 1000, s32 mz = 1000)
    {
        Thing *p = new_sim_person(mx, AltHeight(0), mz, ptype);
        // A non-fatal check, because the fatal ones of googletest work just in functions that
        // return void.
        EXPECT_NE(p, nullptr);
        return p;
    }

    // A turn on which none of the person's periodic work falls.
    void quiet_turn(const Thing *p)
    {
        // Walks forward from turn 1 until neither the turn nor the turn plus the person's index
        // divides by 4. For index 3, turn 1 gives 4 and is passed over, and turn 2 gives 5 and is
        // taken. Work with periods of 8, 128 or 2048 turns is ruled out too, as those are
        // multiples of 4.
        gameturn = 1;
        while (((gameturn + (u32)p->SelfIndex) & 3) == 0 || (gameturn & 3) == 0)
            gameturn++;
    }
};

// Person types and "people.ini" ---------------------------------------------------

TEST_F(People, PeopleIniTexts)
{
    // Sixteen letters, longer than a type name can be; the case below expects the first 11 to be
    // kept.
    const char *const long_name = "ABCDEFGHIJKLMNOP";
    struct Case {
        const char *What;
        std::string Text;
        const char *Logged;  // a line expected in the log, or null for a quiet read
        std::function<void()> Check;
    };
    auto sections = [](int count, const std::string &body) {
        std::string t = "[common]\nPersonTypesCount = " + std::to_string(count) + "\n";
        // Seventeen sections whatever the count says: one more than there are types, so the text
        // itself offers values for a type beyond the count or beyond the table, and the checks can
        // show they were not taken.
        for (int i = 0; i < 17; i++)
            t += "[person" + std::to_string(i) + "]\nName = T" + std::to_string(i) + "\n" + body;
        return t;
    };
    const Case cases[] = {
        {"no [common]", "[person1]\nName = X\nMaxHealth = 5\n",
            "KRVN: read_people_conf_file: people.ini(line ", [] {
                // Without a count no section is read, so the name and the health of 5 given for
                // type 1 are both ignored.
                EXPECT_STREQ(person_type_name(1), "OUTRNG_PERSON");
                EXPECT_EQ(peep_type_stats[1].MaxHealth, 1000);
                EXPECT_EQ(peep_names[0].name, nullptr);
            }},
        {"count 0", sections(0, "MaxHealth = 5\n"), nullptr, [] {
             // Zero is a valid count and reads quietly. Type 0 has 0 health built in, so the 5 in
             // its section would show if it were stored.
             EXPECT_STREQ(person_type_name(0), "OUTRNG_PERSON");
             EXPECT_EQ(peep_type_stats[0].MaxHealth, 0);
             EXPECT_EQ(peep_names[0].name, nullptr);
         }},
        {"count 3", sections(3, "Speed = 70000\n"),
            "people.ini(line 5): Value 70000 of \"Speed\" command parameter does not fit its signed 16-bit field; "
            "4464 is stored.",
            [] {
                // A count of 3 covers types 0 to 2. Type 3 has a section too, but it lies past the
                // count.
                EXPECT_STREQ(person_type_name(0), "T0");
                EXPECT_STREQ(person_type_name(2), "T2");
                EXPECT_STREQ(person_type_name(3), "OUTRNG_PERSON");
                // 70000 - 65536 = 4464. The value is logged and still stored, unlike a value that
                // cannot be read at all.
                EXPECT_EQ(peep_type_stats[2].Speed, 4464) << "the low 16 bits of 70000";
                EXPECT_EQ(peep_type_stats[3].Speed, 312) << "type 3 keeps its built-in value";
                // The name list starts at type 1, so entry i holds type i + 1, and a null name
                // closes it: two entries for a count of 3.
                ASSERT_STREQ(peep_names[0].name, "T1");
                EXPECT_EQ(peep_names[0].num, 1);
                EXPECT_STREQ(peep_names[1].name, "T2");
                EXPECT_EQ(peep_names[2].name, nullptr) << "type 0 never enters the list";
            }},
        {"count 17 clamped", sections(17, "MaxShield = -7\n"),
            "PersonTypesCount 17 is above the 16 person types", [] {
                // 17 is brought down to 16, so the last type read is 15 and its list entry is 14.
                // The record at index 16 must stay zero even though the text has a [person16].
                EXPECT_STREQ(person_type_name(15), "T15");
                EXPECT_EQ(peep_type_stats[15].MaxShield, -7);
                EXPECT_EQ(peep_type_stats[16].MaxShield, 0) << "the closing record stays";
                EXPECT_EQ(peep_names[14].num, 15);
                EXPECT_EQ(peep_names[15].name, nullptr);
            }},
        {"count -1", sections(-1, "MaxHealth = 5\n"), nullptr, [] {
             // A negative count acts like none: nothing is read and nothing is logged.
             EXPECT_EQ(peep_type_stats[1].MaxHealth, 1000);
             EXPECT_STREQ(person_type_name(1), "OUTRNG_PERSON");
         }},
        {"count a letter", "[common]\nPersonTypesCount = many\n[person0]\nName = X\n",
            "people.ini(line 2): Could not read \"PersonTypesCount\" command parameter.",
            [] { EXPECT_STREQ(person_type_name(0), "OUTRNG_PERSON"); }},
        {"letter as a value", "[common]\nPersonTypesCount = 2\n[person1]\nMaxHealth = x1\nMaxShield = 0x20\n",
            "people.ini(line 4): Could not read \"MaxHealth\" command parameter.", [] {
                // A bad value costs just its own line. Reading goes on in the same section, where
                // 0x20 is taken as hexadecimal, giving 32.
                EXPECT_EQ(peep_type_stats[1].MaxHealth, 1000) << "the old value is kept";
                EXPECT_EQ(peep_type_stats[1].MaxShield, 32);
            }},
        {"long and quoted names",
            std::string("[common]\nPersonTypesCount = 3\n[person1]\nName = ") + long_name
                + "\n[person2]\nName = \"Big Guy\"\n[person0]\nName = ZERO\n",
            nullptr, [] {
                // An unquoted name is cut to 11 letters, and a quoted one keeps its inner space.
                // [person0] stands last in this text, so the sections may come in any order.
                EXPECT_STREQ(person_type_name(1), "ABCDEFGHIJK");
                EXPECT_STREQ(person_type_name(2), "Big Guy");
                EXPECT_STREQ(person_type_name(0), "ZERO");
            }},
        {"missing section", "[common]\nPersonTypesCount = 3\n[person0]\nName = A\n[person2]\nName = C\nSpeed = 9\n",
            "Could not find \"[person1]\" section.", [] {
                // A missing section is logged and passed over, and the sections after it are still
                // read. As type 1 gets no name here, type 2 moves up to the first entry of the
                // name list.
                EXPECT_STREQ(person_type_name(1), "OUTRNG_PERSON");
                EXPECT_EQ(peep_type_stats[1].Speed, 512);
                EXPECT_EQ(peep_type_stats[2].Speed, 9);
                EXPECT_STREQ(peep_names[0].name, "C");
            }},
        {"unknown keys", "[common]\nPersonTypesCount = 2\nColour = red\n[person1]\nHair = long\nSpeed = 7\n",
            "people.ini(line 3): Unrecognized command.", [] { EXPECT_EQ(peep_type_stats[1].Speed, 7); }},
        {"unreadable name", "[common]\nPersonTypesCount = 2\n[person1]\nName =\n",
            "Couldn't read \"Name\" command parameter.",
            [] { EXPECT_STREQ(person_type_name(1), "OUTRNG_PERSON"); }},
    };
    // The cases share one log and one set of tables. The statistics are reset before each read,
    // and the log is cut at the mark, so that neither old values nor old lines can satisfy a later
    // case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        reset_peep_type_stats();
        size_t mark = log_text().size();
        read_people_conf_text("people.ini", c.Text.data(), (s32)c.Text.size());
        std::string logged = log_text().substr(mark);
        if (c.Logged != nullptr)
            EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
        // Runs after the log check, while the tables still hold what this text left in them.
        c.Check();
    }
}

TEST_F(People, MissingPeopleIniKeepsDefaultsAndSampleInstallationReadsQuietly)
{
    // The readers open their files relative to the working directory, so the test moves into a
    // directory without the files, later into a sample installation, and at the end back to where
    // it began.
    std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(chdir(log_dir.c_str()), 0);
    read_people_conf_file();
    std::string logged = log_text();
    EXPECT_NE(logged.find("Error: KRVN: read_people_conf_file: Could not open people types config file, going with "
                          "defaults."),
        std::string::npos)
        << logged;
    EXPECT_STREQ(person_type_name(1), "OUTRNG_PERSON");
    EXPECT_EQ(peep_type_stats[7].MaxHealth, 4000);

    // The older binary loader: little-endian records over types 0..11; a
    // short file changes only what it holds.
    std::filesystem::create_directories(log_dir / "data");
    // 12 types of ten 16-bit fields make 240 bytes. Word k is stored low byte first as 0x100 + k,
    // so each field holds a value of its own and a loader that is off by one field or one byte
    // gives a wrong number.
    std::vector<u8> bin(240);
    for (size_t i = 0; i < bin.size(); i += 2) {
        bin[i] = (u8)(i / 2);
        bin[i + 1] = 1;
    }
    // The last 2 bytes are left out, which cuts off word 119, the tenth field of type 11. The
    // temporary stream is destroyed at the end of the statement, so the file is flushed and closed
    // before the loader opens it.
    std::ofstream(log_dir / "data/peepdefs.dat", std::ios::binary).write((const char *)bin.data(), 238);
    load_peep_type_stats_bin();
    EXPECT_EQ(peep_type_stats[0].MaxHealth, 0x100);
    // Speed is the seventh field: word 11 * 10 + 6 = 116, stored as 0x100 + 116 = 372.
    EXPECT_EQ(peep_type_stats[11].Speed, 0x100 + 11 * 10 + 6);
    EXPECT_EQ(peep_type_stats[11].Unused[2], 0) << "beyond the short file";
    // The binary file stops at type 11, so type 12 keeps its built-in health.
    EXPECT_EQ(peep_type_stats[12].MaxHealth, 2000);
    // Clears the numbered pattern away, so that the values compared below can come from the
    // installation's text file.
    reset_peep_type_stats();

    ASSERT_GT(fx_write_sample_installation(log_dir / "inst"), 0);
    ASSERT_EQ(chdir((log_dir / "inst").c_str()), 0);
    size_t mark = log_text().size();
    load_peep_type_stats();
    logged = log_text().substr(mark);
    // Goes back to the old directory before the checks on what was read.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(logged, "") << "the sample reads without a warning";
    // The writer of the sample and this check share one table, so the comparison covers the whole
    // way from the values to the text file and back into the statistics.
    const FxPersonType *types = fx_person_types();
    for (int t = 0; t < FX_PERSON_TYPES; t++) {
        EXPECT_STREQ(person_type_name((u16)t), types[t].Name);
        const PeepTypeStat &s = peep_type_stats[t];
        EXPECT_EQ(s.MaxHealth, types[t].MaxHealth);
        EXPECT_EQ(s.MaximumStamina, types[t].MaximumStamina);
        EXPECT_EQ(s.PersuadeRequired, types[t].PersuadeRequired);
        EXPECT_EQ(s.Speed, types[t].Speed);
    }
    EXPECT_STREQ(person_type_name(16), "OUTRNG_PERSON");
}

TEST_F(People, TypeTablesAndClasses)
{
    // Expected answers for a choice of types. In each of these rows exactly one of the last three
    // columns is set, so a type listed in the wrong class fails two checks at once.
    struct Case {
        s32 Type;
        u8 Weapon;
        s16 Radius;
        TqBool Female;
        s32 Credit;
        TqBool Civilian, Security, Faction;
    } cases[] = {
        {1, 2, 80, 0, 1000, 0, 0, 1},  {2, 4, 100, 0, 1000, 0, 0, 1}, {3, 1, 80, 1, 150, 0, 0, 1},
        {4, 0, 100, 0, 100, 1, 0, 0},  {5, 0, 100, 1, 100, 1, 0, 0},  {7, 3, 384, 0, 100, 0, 1, 0},
        {10, 0, 100, 0, 500, 1, 0, 0}, {11, 1, 100, 0, 100, 1, 0, 0}, {13, 0, 100, 1, 100, 1, 0, 0},
        {15, 0, 80, 0, 100, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Type);
        // Radius and sex are asked of a person, the other answers of the bare type number, so each
        // row needs a real person of its type.
        Thing *p = person(c.Type);
        EXPECT_EQ(person_type_get_favourite_weapon(c.Type), c.Weapon);
        EXPECT_EQ(calc_person_radius_type(p, c.Type), c.Radius);
        EXPECT_EQ(person_sex(p), c.Female);
        EXPECT_EQ(person_type_get_persuasion_credit(c.Type), c.Credit);
        EXPECT_EQ(person_type_is_wide_definition_civilian(c.Type), c.Civilian);
        EXPECT_EQ(person_type_is_security(c.Type), c.Security);
        EXPECT_EQ(person_type_is_any_major_faction(c.Type), c.Faction);
    }
    EXPECT_TRUE(person_type_only_affected_by_adv_persuader(2));
    EXPECT_FALSE(person_type_only_affected_by_adv_persuader(12));
}

TEST_F(People, StateTextIsBoundedAndNamesUnknownStates)
{
    Thing *p = person(4);
    // Fill in the arguments for both kinds of text: the states print either the target thing or
    // the target point, and WAIT prints neither. State numbers with no name, 75 and -3, come out
    // as STATE_ and the number.
    p->U.UPerson.GotoX = 10;
    p->U.UPerson.GotoZ = 20;
    p->GotoThingIndex = 7;
    struct Case {
        s16 State;
        const char *Text;
    } cases[] = {
        {PROTECT_PERSON, "PROTECT_PERSON( Person(7) )"},
        {GOTO_POINT, "GOTO_POINT( Coord(10,0,20) )"},
        {WAIT, "WAIT(  )"},
        {75, "STATE_75(  )"},
        {-3, "STATE_-3(  )"},
    };
    for (const Case &c : cases) {
        p->State = c.State;
        char buf[64];
        int n = snprint_person_state(buf, sizeof(buf), p);
        EXPECT_STREQ(buf, c.Text);
        // With room to spare, the returned count is the length of the text without its closing
        // null.
        EXPECT_EQ(n, (int)std::strlen(c.Text));
        // Buffers of 1 to 11 bytes cut the texts at different places; "WAIT(  )" is 8 letters long
        // and fits from size 9 on.
        for (u32 size = 1; size < 12; size++) {
            // Fills the buffer with a mark first, so that a byte written past the given size, or a
            // missing closing null, can be seen.
            std::memset(buf, '#', sizeof(buf));
            n = snprint_person_state(buf, size, p);
            EXPECT_NE(std::memchr(buf, '\0', size), nullptr) << size << " " << c.Text;
            EXPECT_EQ(buf[size], '#') << "nothing written past the buffer of " << size;
            // The count stays below the size even when the text is cut, where the standard
            // snprintf would return the full length. Callers can therefore add it to a write
            // position.
            EXPECT_LT(n, (int)size);
        }
    }
}

// Person creation and attributes ----------------------------------------------------

TEST_F(People, NewPersonsTakeTheirTypesStatistics)
{
    // Carried is a set of bits in which weapon n has bit n - 1: weapon 2 gives 0x2 and weapon 3
    // gives 0x4, while weapon 0 adds none. Bit 0x400000 is expected for each of these types.
    struct Case {
        s32 Type;
        u8 Weapon;
        u32 Carried;
        s16 Health, Shield, Energy, Stamina, Speed, Radius;
    } cases[] = {
        {1, 2, 0x400002, 1000, 1024, 1024, 2048, 512, 80},
        {4, 0, 0x400000, 100, 100, 300, 400, 172, 100},
        {7, 3, 0x400004, 4000, 1000, 2001, 800, 362, 384},
        {10, 0, 0x400000, 200, 100, 200, 300, 212, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Type);
        // The seed is kept from before the person is made and put back afterwards, so the next
        // draw repeats the number that the creation saw.
        u32 seed = lqSeed;
        Thing *p = person(c.Type, 2000, 3000);
        lqSeed = seed;
        u16 r = LqRandomAnyShort();
        EXPECT_EQ(p->Type, TT_PERSON);
        EXPECT_EQ(p->State, NONE_STATE);
        // Positions carry 8 fraction bits, so 2000 map units are stored as 512000.
        EXPECT_EQ(p->X, 2000 << 8);
        EXPECT_EQ(p->Z, 3000 << 8);
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, c.Weapon);
        EXPECT_EQ(p->U.UPerson.WeaponsCarried, c.Carried);
        EXPECT_EQ(p->Health, c.Health);
        EXPECT_EQ(p->U.UPerson.MaxHealth, (u16)c.Health);
        EXPECT_EQ(p->U.UPerson.ShieldEnergy, c.Shield);
        EXPECT_EQ(p->U.UPerson.MaxEnergy, c.Energy);
        EXPECT_EQ(p->U.UPerson.Stamina, c.Stamina);
        EXPECT_EQ(p->Speed, c.Speed);
        EXPECT_EQ(p->Radius, c.Radius);
        EXPECT_EQ(p->U.UPerson.Group, c.Type + 4);
        EXPECT_EQ(p->U.UPerson.EffectiveGroup, c.Type + 4);
        // The facing comes from bits 1 to 3 of the draw: a draw of 13 gives (13 >> 1) & 7 = 6.
        // Type 1 faces 0 instead.
        EXPECT_EQ(p->U.UPerson.Angle, c.Type == 1 ? 0 : (r >> 1) & 7) << "one draw, before the fields are set";
        EXPECT_EQ(p->Timer1, 48);
        EXPECT_TRUE(on_mapwho(p));
    }
    // Tries twelve persons of type 3, so the range of FrameId does not rest on a single person.
    for (int i = 0; i < 12; i++)
        EXPECT_LT(person(3)->U.UPerson.FrameId, 3);
}

TEST_F(People, ReusedSlotGivesACleanPersonAndAFullPoolGivesNone)
{
    Thing *p = person(6);
    s16 idx = p->SelfIndex;
    // Dirties the record in fields of different kinds. UMod 0x7FFF is all five 3-bit mod levels at
    // 7, which would raise the health of the next person if it survived.
    p->State = DEAD;
    p->Flag |= PF_DESTROYED;
    p->U.UPerson.UMod = 0x7FFF;
    p->U.UPerson.ComHead = 12;
    p->U.UPerson.Mood = 80;
    p->U.UPerson.Target2 = 9;
    p->U.UPerson.PathIndex = 33;
    p->U.UPerson.ShoveCount = 4;
    // The person is taken off the map before its slot is freed, or the map would still lead to a
    // slot that another thing can take. The index was copied earlier because the remove call needs
    // it.
    delete_node(p);
    remove_thing(idx);
    Thing *q = person(6);
    ASSERT_EQ(q->SelfIndex, idx) << "the freed slot is taken again";
    EXPECT_EQ(q->State, NONE_STATE);
    EXPECT_EQ(q->Flag & PF_DESTROYED, 0u);
    EXPECT_EQ(q->U.UPerson.UMod, 0);
    EXPECT_EQ(q->U.UPerson.Mood, 0);
    EXPECT_EQ(q->U.UPerson.PathIndex, 0);
    EXPECT_EQ(q->U.UPerson.ShoveCount, 0);
    EXPECT_EQ(q->Health, 600) << "no mods carried over";

    // Takes the free slots one after another until the pool answers 0, which stands for no thing.
    // After that, making a person must give null rather than a record in use.
    while (get_new_thing() != 0) {
    }
    EXPECT_EQ(new_sim_person(10, AltHeight(0), 10, 4), nullptr);
}

TEST_F(People, HealthShieldEnergyAndSpeedFromModsAndMood)
{
    Thing *p = person(1);
    // The levels are set first, as set_person_stats_type works the totals out from them: at level
    // 2 type 1 goes from 1000 to 1750 health and from 1024 to 2048 shield and energy.
    set_person_mod_chest_level(p, 2);
    set_person_mod_brain_level(p, 2);
    set_person_mod_legs_level(p, 2);
    set_person_mod_arms_level(p, 2);
    set_person_stats_type(p, 1);
    EXPECT_EQ(p->Health, 1750);
    EXPECT_EQ(p->U.UPerson.MaxHealth, 1750);
    EXPECT_EQ(p->U.UPerson.ShieldEnergy, 2048);
    EXPECT_EQ(p->U.UPerson.MaxShield, 2048);
    EXPECT_EQ(p->U.UPerson.MaxEnergy, 1024 + 1024);

    // Chest level 4 gives fixed totals: types 4 and 7 start from 100 and 4000 health, yet both end
    // with the same numbers. Health is twice the maximum, 2 * 16383 = 32766, which just fits a
    // signed 16-bit field.
    for (s32 t : {4, 7}) {
        Thing *q = person(t);
        set_person_mod_chest_level(q, 4);
        init_person_thing(q);
        EXPECT_EQ(q->U.UPerson.MaxHealth, 16383);
        EXPECT_EQ(q->Health, 32766);
        EXPECT_EQ(q->U.UPerson.MaxEnergy, 32255);
        EXPECT_EQ(q->U.UPerson.WeaponEnergy, 32255);
    }

    // Speeds of type 1, whose base is 512. Being persuaded adds 250, giving 762, and weapon 8
    // halves a plain walk to 256. Legs at 7 with a mood of 1000 are held to 2048.
    struct Case {
        u8 Legs;
        s16 Mood;
        u8 Weapon;
        u32 Flag, Flag2;
        s16 Speed;
    } cases[] = {
        {3, -20, 0, 0, PF2_RUNNING, 1364},
        {3, -20, 8, 0, PF2_RUNNING, 938},
        {7, 1000, 0, 0, 0, 2048},
        {0, 0, 0, PF_PERSUADED, 0, 762},
        {0, 0, 8, 0, 0, 256},
    };
    for (const Case &c : cases) {
        // One person serves all the rows, so the mods are cleared and the flags assigned whole;
        // or-ing them in would let the running flag of one row speed up the next.
        p->U.UPerson.UMod = 0;
        set_person_mod_legs_level(p, c.Legs);
        p->U.UPerson.Mood = c.Mood;
        p->U.UPerson.CurrentWeapon = c.Weapon;
        p->Flag = c.Flag;
        p->Flag2 = c.Flag2;
        EXPECT_EQ(calc_person_speed(p), c.Speed) << (int)c.Legs << " " << c.Mood;
    }
}

TEST_F(People, StaminaHoldsTheMood)
{
    Thing *p = person(4);
    // The mood is held within 88 * Stamina / MaxStamina on either side of zero: 200 of 400 gives
    // 44, so 100 becomes 44 and 30 stays. The stamina before its gain of 2 counts: -5 gives a
    // limit of -1, which is why a mood of 3 ends at -1, with the stamina raised to 0.
    struct Case {
        s16 Stamina, MaxStamina, Mood, MoodAfter, StaminaAfter;
    } cases[] = {
        {200, 400, 100, 44, 202},
        {200, 400, -100, -44, 202},
        {200, 400, 30, 30, 202},
        {400, 400, 500, 88, 400},
        {-5, 400, 3, -1, 0},
        {50, 0, 12, 0, 50},   // a maximum of 0 gives no room
        {50, -3, -12, 0, 50},
    };
    for (const Case &c : cases) {
        p->U.UPerson.Stamina = c.Stamina;
        p->U.UPerson.MaxStamina = c.MaxStamina;
        p->U.UPerson.Mood = c.Mood;
        process_stamina(p);
        EXPECT_EQ(p->U.UPerson.Mood, c.MoodAfter) << c.Stamina << "/" << c.MaxStamina;
        EXPECT_EQ(p->U.UPerson.Stamina, c.StaminaAfter) << c.Stamina << "/" << c.MaxStamina;
    }
    // A vehicle's record is viewed through the person fields to show that the call leaves it
    // alone; for another kind of thing those bytes need not be a mood.
    s16 v = make_thing(TT_VEHICLE, 1, 500, 500);
    things[v].U.UPerson.Mood = 999;
    process_stamina(&things[v]);
    EXPECT_EQ(things[v].U.UPerson.Mood, 999) << "only persons";
}

TEST_F(People, AgentsOfPlayersAndChangingControl)
{
    Thing *a = person(1), *b = person(1), *c = person(4);
    for (Thing *p : {a, b})
        p->Flag |= PF_PLAYER_AGENT;
    // For an agent under direct control ComCur holds no command but the player and the slot, as
    // player * 4 + slot. Here b gets 9, which reads back as player 9 / 4 = 2 and slot 9 & 3 = 1.
    a->U.UPerson.ComCur = 2 * 4 + 0;
    b->U.UPerson.ComCur = 2 * 4 + 1;
    players[2].Agents[0] = (u16)a->SelfIndex;
    players[2].Agents[1] = (u16)b->SelfIndex;
    EXPECT_EQ(person_slot_as_player_agent(b, 2), 1);
    EXPECT_EQ(person_slot_as_player_agent(c, 2), -1);
    EXPECT_TRUE(person_is_player_agent_in_slot(a, 2));
    EXPECT_FALSE(person_is_player_agent_in_slot(b, 2));
    EXPECT_EQ(person_get_dcontrol_player(b->SelfIndex), 2);
    EXPECT_EQ(person_slot_in_player_dcontrol(b->SelfIndex, 2), 1);
    EXPECT_EQ(person_slot_in_player_dcontrol(b->SelfIndex, 3), -1);
    // c has ComCur 0, which would read as player 0, slot 0; the missing agent flag is what keeps
    // it from being taken for an agent.
    EXPECT_EQ(person_get_dcontrol_player(c->SelfIndex), -1);
    EXPECT_TRUE(person_is_other_players_agent(a, 1));
    EXPECT_FALSE(person_is_other_players_agent(a, 2));
    // While an agent executes commands its ComCur is a command index again, so it must not be read
    // as player and slot, and the agent counts as under no direct control.
    b->Flag2 |= PF2_EXECUTING_COMMANDS;
    EXPECT_EQ(person_get_dcontrol_player(b->SelfIndex), -1);
    b->Flag2 = 0;

    // Control passes from a to b; b protected c, and a protected c too: a now
    // protects b, and c is told to protect b.
    players[2].ControlledThing[0] = (u16)a->SelfIndex;
    a->Flag |= PF_CONTROLLED;
    a->PTarget = 5;
    a->State = PROTECT_PERSON;
    a->GotoThingIndex = c->SelfIndex;
    b->State = PROTECT_PERSON;
    b->GotoThingIndex = c->SelfIndex;
    b->U.UPerson.Target2 = 4;
    player_change_person(b->SelfIndex, 2);
    // make_protect here only records the call, so c itself is unchanged. The new targets found on
    // a and b below were set by player_change_person directly.
    EXPECT_EQ(joined(seen), "make_protect follow_dist remove_path");
    EXPECT_EQ(a->Flag & PF_CONTROLLED, 0u);
    EXPECT_EQ(a->PTarget, 0u);
    // Left alone, a would go on protecting c; it has to follow the person now in control.
    EXPECT_EQ(a->GotoThingIndex, b->SelfIndex);
    EXPECT_EQ(a->Owner, b->SelfIndex);
    EXPECT_EQ(players[2].ControlledThing[0], (u32)b->SelfIndex);
    EXPECT_NE(b->Flag & PF_CONTROLLED, 0u);
    // b drops its old target, state and goal, so that orders from before the change do not run on
    // under the player's hand.
    EXPECT_EQ(b->U.UPerson.Target2, 0);
    EXPECT_EQ(b->State, NONE_STATE);
    EXPECT_EQ(b->GotoThingIndex, 0);

    set_person_mod_skin_level(c, 5);
    person_give_best_mods(c);
    // Five levels of 3 bits each are packed in one word, the skin on top: 3 + 24 + 192 + 1536 +
    // 20480 = 22235. The first four go to 3, and the skin keeps the 5 it had.
    EXPECT_EQ(c->U.UPerson.UMod, (3 | 3 << 3 | 3 << 6 | 3 << 9 | 5 << 12));
    EXPECT_EQ(person_mod_skin_level(c), 5);
}

// Person animation -------------------------------------------------------------------

TEST_F(People, AnimationFramesFollowTypeModeAndFacing)
{
    // Entry i of the synthetic start table is 10000 + i.
    Thing *p = person(4);
    // The angle is set before the mode, because setting the mode picks the frame for the current
    // facing: the entry one past StartFrame plus the angle, 352 + 1 + 3, which reads 10356.
    p->U.UPerson.Angle = 3;
    set_person_anim_mode(p, 1);
    EXPECT_EQ(p->StartFrame, 352);
    EXPECT_EQ(p->Frame, 10000 + 353 + 3);
    p->Frame += 2;  // two steps into the walk
    EXPECT_EQ(get_person_anim_subframe(p), 2);
    // Switching keeps the step within the walk where setting restarts it: the new start is 10348
    // and the two steps taken carry over, giving 10350.
    switch_person_anim_mode(p, 14);
    EXPECT_EQ(p->U.UPerson.AnimMode, 14);
    EXPECT_EQ(p->StartFrame, 344);
    EXPECT_EQ(p->Frame, 10000 + 345 + 3 + 2) << "the phase is kept";

    struct Sub {
        // The animation has 12 frames, so offsets 0 to 11 are steps in it. A frame before the
        // start or past the end belongs to some other animation and counts as step 0.
        s32 Offset, Expect;
    } subs[] = {{0, 0}, {11, 11}, {12, 0}, {-1, 0}};
    for (const Sub &s : subs) {
        p->Frame = (u16)(10000 + 345 + 3 + s.Offset);
        EXPECT_EQ(get_person_anim_subframe(p), s.Expect) << s.Offset;
    }

    set_person_anim_mode(p, 0);
    // The angle and a frame four steps in are written straight into the record, so the turn from 2
    // to 5 starts from a known place.
    p->U.UPerson.Angle = 2;
    p->Frame = 10000 + 321 + 2 + 4;
    change_person_angle(p, 5);
    EXPECT_EQ(p->U.UPerson.Angle, 5);
    EXPECT_EQ(p->Frame, 10000 + 321 + 5) << "a turn restarts the walk";
    p->Frame += 3;
    change_person_angle(p, 5);
    EXPECT_EQ(p->Frame, 10000 + 321 + 5 + 3) << "the same facing changes nothing";
    // A full circle is 2048 units and the facings are 256 apart, rounded to the nearest: 512 gives
    // 2, and 2047 lies closest to facing 8, which wraps round to 0.
    change_person_angle_full(p, 512);
    EXPECT_EQ(p->U.UPerson.Angle, 2);
    change_person_angle_full(p, 2047);
    EXPECT_EQ(p->U.UPerson.Angle, 0);

    // Takes the start entry as it stands: StartFrame is one less, as elsewhere, but no facing is
    // added to the frame.
    set_person_frame_noangle(p, 1010);
    EXPECT_EQ(p->StartFrame, 1009);
    EXPECT_EQ(p->Frame, 10000 + 1010);
}

TEST_F(People, WalkAndRunSwitches)
{
    Thing *p = person(1);
    set_person_mod_legs_level(p, 1);
    p->Flag2 |= PF2_IGNORE_ENEMIES;
    set_person_animmode_run(p);
    EXPECT_EQ(p->U.UPerson.AnimMode, 19);
    EXPECT_NE(p->Flag2 & PF2_RUNNING, 0u);
    // Type speed, legs at level 1 and running add up: 512 + 100 + 512 = 1124. The speed is worked
    // out again by the switch itself, with no other call needed.
    EXPECT_EQ(p->Speed, 512 + 100 + 512);
    set_person_animmode_walk(p);
    // The walking mode depends on the weapon in hand, so it is asked of gun_out_anim rather than
    // given as a number. Going back to a walk also drops the order to ignore enemies.
    EXPECT_EQ(p->U.UPerson.AnimMode, gun_out_anim(p, 0));
    EXPECT_EQ(p->Flag2 & (PF2_RUNNING | PF2_IGNORE_ENEMIES), 0u);
    EXPECT_EQ(p->Speed, 612);

    // Burning and destroyed persons refuse both switches, while a knocked-out one can be set to
    // walk but not to run.
    struct Case {
        s16 State;
        u32 Flag, Flag2;
        TqBool Walks, Runs;
    } cases[] = {
        {PERSON_BURNING, 0, 0, false, false},
        {NONE_STATE, PF_DESTROYED, 0, false, false},
        {NONE_STATE, 0, PF2_KNOCKED_OUT, true, false},
    };
    for (const Case &c : cases) {
        Thing *q = person(4);
        q->State = c.State;
        q->Flag |= c.Flag;
        q->Flag2 |= c.Flag2 | PF2_RUNNING;
        // Mode 11 is neither the walk (0) nor the run (19), so an unchanged 11 means that the
        // switch was refused. It is set again before the second switch, so the first leaves no
        // trace.
        q->U.UPerson.AnimMode = 11;
        set_person_animmode_walk(q);
        EXPECT_EQ(q->U.UPerson.AnimMode == 0, c.Walks);
        q->U.UPerson.AnimMode = 11;
        set_person_animmode_run(q);
        EXPECT_EQ(q->U.UPerson.AnimMode == 19, c.Runs);
    }
}

TEST_F(People, StoredValuesOutsideTheTablesReadAsZero)
{
    Thing *p = person(4);
    // None of the three fits its table. The type and the mode are read as 0, while the facing
    // keeps its low 3 bits: 13 & 7 = 5, which makes the frame entry 0 + 1 + 5.
    p->SubType = 200;
    p->U.UPerson.AnimMode = 40;
    p->U.UPerson.Angle = 13;
    reset_person_frame(p);
    EXPECT_EQ(p->StartFrame, 0) << "people_frames[0][0] - 1";
    EXPECT_EQ(p->Frame, 10000 + 1 + 5);
    EXPECT_EQ(calc_person_speed(p), 0) << "type 0's speed";
    EXPECT_FALSE(person_sex(p));
    // Called a second time so the log check can show that a bad type is reported once, not on each
    // call.
    reset_person_frame(p);
    std::string logged = log_text();
    EXPECT_NE(logged.find("Person " + std::to_string(p->SelfIndex) + " has type 200 outside its table"),
        std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("has type", logged.find("has type") + 1), std::string::npos) << "reported once";

    // Start entries past the animation table read as 0 through its check.
    Thing *q = person(14);
    // Moves the end of the table down, so that the start entry of type 14 falls past it and the
    // frame is read as 0.
    nstart_ani_end = nstart_ani + 2 * 1000;
    set_person_anim_mode(q, 0);
    EXPECT_EQ(q->Frame, 0);
}

// Person state machine ---------------------------------------------------------------

TEST_F(People, HandlerTableMatchesTheStates)
{
    // State numbers that have no handler. A turn in such a state goes through with its weapon and
    // lighting work but calls no handler.
    const int without[] = {2, 4, 6, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 30, 33, 34, 37, 38, 39,
        46, 48, 52};
    for (int s = 0; s < PERSON_STATES_COUNT; s++) {
        bool none = std::find(std::begin(without), std::end(without), s) != std::end(without);
        // Compares both ways, so a handler that is missing and one that was added without changing
        // this list both fail, with the name of the state.
        EXPECT_EQ(person_state_handlers[s] == nullptr, none) << person_states[s];
    }
    // A person with no state looks for its next command. This link keeps a script running: a
    // handler that ends sets NONE_STATE, and a later turn picks up from there.
    EXPECT_EQ(person_state_handlers[NONE_STATE], &person_find_next_state);
    EXPECT_EQ(person_state_handlers[INIT_SAVE_VICTIM], person_state_handlers[SAVE_VICTIM]);
    EXPECT_EQ(person_state_handlers[RECOIL_HIT], &person_recoil);
}

TEST_F(People, OneTurnByFlags)
{
    // One row is one turn of process_person: flags and fields going in, the calls in order, and
    // what must hold afterwards. The flags are added to those the person was created with.
    struct Case {
        const char *What;
        s32 Type;
        s16 State;
        u32 Flag, Flag2;
        std::function<void(Thing *)> Setup;
        const char *Calls;
        std::function<void(Thing *)> Check;
    };
    auto none = [](Thing *) {};
    // An undisturbed turn reads "weapon handler5 lighting lighting1", 5 being WAIT. The rows show
    // what a flag puts in front of that, replaces or cuts off; when several apply, the earlier
    // test in process_person wins, as recoil does over persuaded and fleeing. Type 1 rows stand
    // for agents, which lose their path after 3 blocked turns where others take 9.
    const Case cases[] = {
        {"frozen does nothing", 6, WAIT, 0, PF2_FROZEN | PF2_TURN_MARK, none, "",
            [](Thing *p) { EXPECT_EQ(p->Flag2 & PF2_TURN_MARK, 0u); }},
        {"tasered", 6, WAIT, 0, PF2_TASERED, none, "tasered", none},
        {"knocked out", 6, WAIT, 0, PF2_KNOCKED_OUT, none, "knocked_out stop_sample", none},
        {"recoil before persuaded and fleeing", 6, WAIT, PF_RECOIL | PF_PERSUADED | PF_FLEEING, 0, none,
            "stop_sample recoil lighting weapon", none},
        {"persuaded", 6, WAIT, PF_PERSUADED, 0, none, "persuaded lighting weapon", none},
        {"fleeing", 6, WAIT, PF_FLEEING, 0, none, "run_away lighting", none},
        {"controlled fleeing goes on", 6, WAIT, PF_FLEEING | PF_CONTROLLED, 0, none,
            "weapon handler5 lighting lighting1", none},
        {"suspended", 6, WAIT, PF_SUSPENDED, 0, none, "", none},
        {"immune and suspended", 6, WAIT, PF_SUSPENDED | PF_IMMUNE, 0, none, "", none},
        {"immune: no weapon work", 6, WAIT, PF_IMMUNE | PF_TRIGGER, 0, none, "handler5 lighting lighting1",
            [](Thing *p) { EXPECT_EQ(p->Flag & PF_TRIGGER, 0u); }},
        {"charged weapon ready", 6, WAIT, PF_WEAPON_CHARGED, 0, none, "weapon",
            [](Thing *p) { EXPECT_EQ(p->Flag & PF_WEAPON_CHARGED, 0u); }},
        {"charged weapon still held", 6, WAIT, PF_WEAPON_CHARGED | PF_TRIGGER, 0, none, "weapon",
            [](Thing *p) { EXPECT_NE(p->Flag & PF_WEAPON_CHARGED, 0u); }},
        {"state without handler", 6, BOMB_BUILDING, 0, 0, none, "weapon lighting lighting1", none},
        {"state 60 and above", 6, 61, 0, 0, none, "weapon lighting lighting1", none},
        {"high bit of the state", 6, (s16)0x8003, 0, 0, none, "weapon handler3 lighting lighting1", none},
        {"second target blocks the handler", 6, WAIT, 0, 0, [](Thing *p) { p->U.UPerson.Target2 = 3; },
            "weapon target2", none},
        {"second target while protecting", 6, PROTECT_PERSON, 0, 0, [](Thing *p) { p->U.UPerson.Target2 = 3; },
            "weapon target2 protect", none},
        {"insane wanders", 6, WAIT, 0, PF2_INSANE, [](Thing *p) { p->U.UPerson.BumpCount = 5; },
            "weapon wander", [](Thing *p) { EXPECT_EQ(p->U.UPerson.BumpCount, 4); }},
        {"shoved", 6, WAIT, 0, 0, [](Thing *p) { p->U.UPerson.ShoveCount = 3; }, "shoved weapon handler5 lighting "
            "lighting1", none},
        {"shove ends after a move", 6, WAIT, 0, PF2_MOVED, [](Thing *p) { p->U.UPerson.ShoveCount = 3; },
            "weapon handler5 lighting lighting1", [](Thing *p) { EXPECT_EQ(p->U.UPerson.ShoveCount, 0); }},
        {"agent blocked 3 turns loses its path", 1, WAIT, PF_PLAYER_AGENT, 0,
            [](Thing *p) { p->U.UPerson.BumpCount = 3; }, "remove_path weapon handler5 lighting lighting1",
            [](Thing *p) {
                // Giving up the path also starts the count afresh, sets the timer to -1 and lets
                // the agent pass through what blocked it, or it would be stuck again at once.
                EXPECT_EQ(p->U.UPerson.BumpCount, 0);
                EXPECT_EQ(p->U.UPerson.ComTimer, -1);
                EXPECT_NE(p->Flag & PF_PASS_THROUGH, 0u);
            }},
        {"agent blocked 2 turns", 1, WAIT, PF_PLAYER_AGENT, 0, [](Thing *p) { p->U.UPerson.BumpCount = 2; },
            "weapon handler5 lighting lighting1", none},
        {"person blocked 9 turns", 6, WAIT, PF_SIDESTEP, 0, [](Thing *p) { p->U.UPerson.BumpCount = 9; },
            "remove_path weapon handler5 lighting lighting1",
            [](Thing *p) { EXPECT_EQ(p->Flag & PF_SIDESTEP, 0u); }},
        {"person blocked 8 turns", 6, WAIT, 0, 0, [](Thing *p) { p->U.UPerson.BumpCount = 8; },
            "weapon handler5 lighting lighting1", none},
        {"persuaded and blocked: no pass-through", 6, WAIT, PF_PERSUADED | PF_IMMUNE | PF_DESTROYED, 0,
            [](Thing *p) { p->U.UPerson.BumpCount = 9; }, "remove_path handler5 lighting lighting1",
            [](Thing *p) { EXPECT_EQ(p->Flag & PF_PASS_THROUGH, 0u); }},
        {"protect hand-over", 1, WAIT, PF_PLAYER_AGENT, PF2_PROTECT_HANDOVER, [](Thing *p) { p->Owner = 17; },
            "follow_dist weapon handler43 lighting lighting1", [](Thing *p) {
                // The Owner becomes the person to protect, and handler 43 in the calls shows that
                // the new state already runs in the same turn. Clearing the flag makes the
                // hand-over happen once.
                EXPECT_EQ(p->GotoThingIndex, 17);
                EXPECT_EQ(p->Flag2 & PF2_PROTECT_HANDOVER, 0u);
            }},
        {"no hand-over while fetching", 1, GET_ITEM, PF_PLAYER_AGENT, PF2_PROTECT_HANDOVER, none,
            "weapon handler44 lighting lighting1", none},
        {"protect-owner marker", 1, WAIT, PF_PLAYER_AGENT, PF2_PROTECT_OWNER,
            [](Thing *p) { p->Owner = p->SelfIndex; }, "make_protect circle weapon handler5 lighting lighting1",
            none},
        {"indoors ends without a column", 6, WAIT, 0, PF2_INDOORS, none, "weapon handler5 lighting lighting1",
            [](Thing *p) { EXPECT_EQ(p->Flag2 & PF2_INDOORS, 0u); }},
        // A crater's edge piece shares the word with the column index; it is
        // no column.
        {"indoors ends on a crater's edge without a column", 6, WAIT, 0, PF2_INDOORS,
            [](Thing *p) { map_element(p->X >> 16, p->Z >> 16)->ColumnHead = 0x3000; },
            "weapon handler5 lighting lighting1", [](Thing *p) {
                EXPECT_EQ(p->Flag2 & PF2_INDOORS, 0u);
                // Persons of later rows stand on this same tile, so its map word has to be put
                // back.
                map_element(p->X >> 16, p->Z >> 16)->ColumnHead = 0;
            }},
        // A planting walk another order replaced (or its drop) plants nothing
        // at a later plain drop; the walk and its drop keep their mark.
        {"planting mark after another order", 6, WAIT, 0, PF2_NO_PLANT, none, "weapon handler5 lighting lighting1",
            [](Thing *p) { EXPECT_EQ(p->Flag2 & PF2_NO_PLANT, 0u); }},
        {"planting walk keeps its mark", 6, GO_PLANT_MINE, 0, PF2_NO_PLANT, none,
            "weapon handler53 lighting lighting1", [](Thing *p) { EXPECT_NE(p->Flag2 & PF2_NO_PLANT, 0u); }},
        {"a door met in an earlier turn is forgotten", 6, WAIT, 0, PF2_DOOR_USED, none,
            "weapon handler5 lighting lighting1", [](Thing *p) { EXPECT_EQ(p->Flag2 & PF2_DOOR_USED, 0u); }},
        {"planting drop keeps its mark", 6, DROP_ITEM, 0, PF2_NO_PLANT, none, "weapon handler8 lighting lighting1",
            [](Thing *p) { EXPECT_NE(p->Flag2 & PF2_NO_PLANT, 0u); }},
        {"height display", 6, WAIT, 0, 0,
            [](Thing *p) {
                // This switch is global; the row's own check turns it off again, or the rows after
                // it would draw the text as well.
                debug_hud_collision = 1;
                set_thing_fine_y(p, FineHeight(77));
            },
            "weapon text handler5 lighting lighting1", [](Thing *) { debug_hud_collision = 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Thing *p = person(c.Type);
        p->State = c.State;
        p->Flag |= c.Flag;
        p->Flag2 |= c.Flag2;
        // Setup comes after the flags, and the record is cleared last, so that neither making the
        // person nor Setup can add words to the turn's calls.
        c.Setup(p);
        quiet_turn(p);
        seen.clear();
        process_person(p);
        EXPECT_EQ(joined(seen), c.Calls);
        c.Check(p);
    }
}

// The height display stands at the person: at its height in eighths, as a
// ground text stands at the ground's.
s32 height_text_y;
TEST_F(People, HeightDisplayStandsAtThePerson)
{
    // Replaces one entry to catch the height passed on. The value goes into a global because a
    // lambda stored as a function pointer cannot capture a local.
    person_turn_calls.draw_text_transformed = [](s32, EighthHeight y, s32, const char *) { height_text_y = y.raw(); };
    Thing *p = person(6);
    p->State = WAIT;
    quiet_turn(p);
    debug_hud_collision = 1;
    set_thing_fine_y(p, FineHeight(100 << 8));  // standing on ground of altitude 100
    // A value the display could not give here, so a turn that draws no text fails the check.
    height_text_y = -1;
    process_person(p);
    debug_hud_collision = 0;
    // Fine heights have 256 parts to a unit of altitude and the text wants 8, hence the shift by
    // 5: 25600 >> 5 = 800, which is 100 * 8.
    EXPECT_EQ(height_text_y, (100 << 8) >> 5);
}

TEST_F(People, InsaneRecoveryRestartsTheScriptTheSameTurn)
{
    person_turn_calls.state_handler = nullptr;  // the real table
    Thing *p = person(6);
    p->Flag2 |= PF2_INSANE;
    // Insanity marks the group by adding 128. On recovery the mark must come off, leaving 10.
    p->U.UPerson.EffectiveGroup = 128 + 10;
    // For an insane person this field counts the turns left. At 1 it runs out in this very turn,
    // which is what starts the recovery.
    p->U.UPerson.BumpCount = 1;
    p->U.UPerson.Target2 = 4;
    p->PTarget = 4;
    p->State = WANDER;
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = 3;
    p->U.UPerson.Mood = 10;
    quiet_turn(p);
    process_person(p);
    // The recovery leaves the person without a state and with the init flag set, so the real
    // handler of NONE_STATE restarts the current command before the lighting work of the same
    // turn.
    EXPECT_EQ(joined(seen), "weapon init_command lighting lighting1");
    EXPECT_EQ(p->Flag2 & PF2_INSANE, 0u);
    EXPECT_EQ(p->U.UPerson.EffectiveGroup, 10);
    EXPECT_EQ(p->U.UPerson.Target2, 0);
    EXPECT_EQ(p->PTarget, 0u);
    EXPECT_EQ(p->Flag & PF_INIT_COMMAND, 0u) << "rule 3 took it";
    // The speed is worked out from the type again, 312, plus twice the mood of 10, so the insane
    // speed does not stay on.
    EXPECT_EQ(p->Speed, 312 + 20);

    // On its 8-turn the insane person searches for a target; when Timer2 is
    // 1 it draws a new speed, one draw.
    Thing *q = person(6);
    q->Flag2 |= PF2_INSANE;
    q->U.UPerson.BumpCount = 50;
    q->U.UPerson.Timer2 = 1;
    // The first turn that makes turn plus index a multiple of 8: index 3 gives turn 5.
    gameturn = 8 - (q->SelfIndex & 7);
    seen.clear();
    u32 seed = lqSeed;
    process_person(q);
    EXPECT_EQ(joined(seen), "intel weapon wander");
    // Rewinds the seed and repeats the draw to learn the expected speed, which lies between 500
    // and 1199.
    lqSeed = seed;
    s16 speed = (s16)(500 + LqRandomAnyShort() % 700);
    EXPECT_EQ(q->Speed, speed);
    EXPECT_EQ(lqSeed, seed * 3141592621u + 53596u) << "exactly one draw";
}

TEST_F(People, PeriodicWorkFallsOnItsTurns)
{
    Thing *civ = person(4), *sci = person(10), *guard = person(6);
    for (Thing *p : {civ, sci, guard}) {
        p->State = WAIT;
        // Picks a turn on which turn plus index divides by 4, when the look-out for danger falls.
        // Index 5 gives turn 3 and a sum of 8, so it is moved on to turn 7 and a sum of 12, away
        // from the 8-turn work.
        gameturn = 4 - (p->SelfIndex & 3);
        if ((gameturn & 7) == 0 || ((gameturn + p->SelfIndex) & 7) == 0)
            gameturn += 4;
        seen.clear();
        process_person(p);
        bool danger = !seen.empty() && seen[0] == "danger";
        // The civilian and the scientist look out for danger and the guard, type 6, does not.
        EXPECT_EQ(danger, p != guard) << (int)p->SubType;
        // The same turn is run again with the person inside a vehicle, so the flag is the one
        // thing that can account for the missing call.
        p->Flag |= PF_IN_VEHICLE;
        seen.clear();
        process_person(p);
        EXPECT_TRUE(seen.empty() || seen[0] != "danger");
    }

    // The 128-turn tick drops a temporary path.
    Thing *t = person(6);
    t->State = WAIT;
    t->Flag2 |= PF2_TEMP_PATH;
    t->U.UPerson.Flag3 |= PF3_TICK;
    // The turn on which turn plus index reaches 128. Spreading the work by index keeps the persons
    // from doing it in the same turn.
    gameturn = 128 - (t->SelfIndex & 127);
    seen.clear();
    process_person(t);
    EXPECT_EQ(seen.front(), "remove_path");
    // The timer goes to -1 together with the path, as it does when a blocked person gives up its
    // path.
    EXPECT_EQ(t->U.UPerson.ComTimer, -1);
    EXPECT_EQ(t->Flag2 & PF2_TEMP_PATH, 0u);
    EXPECT_EQ(t->U.UPerson.Flag3 & PF3_TICK, 0);

    // Bump counts are forgotten every 2048 turns.
    Thing *b = person(6);
    b->State = WAIT;
    b->U.UPerson.BumpCount = 20;
    // A multiple of 2048 by the turn alone; unlike the work above, this does not depend on the
    // person's index.
    gameturn = 4096;
    process_person(b);
    EXPECT_EQ(b->U.UPerson.BumpCount, 0);
}

// A player's order to board a train marks the agent on the platform for the
// train; on the person's 128-turn tick the order lapses whole, and a train
// that comes later does not take the agent.
TEST_F(People, ABoardingOrderLapsesWholeOnTheTick)
{
    const s16 platform = 5;
    Thing *a = person(6);
    a->State = WAIT;
    a->Flag |= PF_PLAYER_AGENT;
    // A negative face number puts the agent on a platform; the train asks by the positive number.
    a->U.UPerson.OnFace = -platform;
    const s16 t = make_thing(TT_VEHICLE, SubTT_VEH_TRAIN, 1200, 1000);
    things[t].SelfIndex = t;
    // Called once both the agent and the train exist, as lists built earlier would lack them.
    build_same_type_headers();
    EXPECT_EQ(train_unkn_func_02(platform), 0) << "no order yet";
    person_go_enter_vehicle(a, &things[t]);
    EXPECT_EQ(train_unkn_func_02(platform), a->SelfIndex) << "the train takes the agent";
    // The first turn on which turn plus index divides by 128. For index 1 that is 127: the loop
    // runs turns 1 to 126 and leaves gameturn at 127, which the call after it then processes.
    const u32 tick = 128 - (a->SelfIndex & 127);
    for (gameturn = 1; gameturn < tick; gameturn++)
        process_person(a);
    EXPECT_NE(a->U.UPerson.Flag3 & PF3_TICK, 0) << "still ordered before the tick";
    EXPECT_EQ(train_unkn_func_02(platform), a->SelfIndex);
    process_person(a);
    EXPECT_EQ(a->U.UPerson.Flag3 & PF3_TICK, 0);
    EXPECT_EQ(train_unkn_func_02(platform), 0) << "the order has lapsed";
}

TEST_F(People, UntilConditionsAndCommandIndices)
{
    // The condition is asked about just for commands with this flag. Index 1 is used since 0 means
    // no command.
    commands[1].Flags = CMDF_HAS_UNTIL;
    // The index that comes back steers the script: 7 jumps there, 0 ends it, -1 leaves it, and
    // 5000 is logged and treated as 0. A jump also clears the state, so handler 0 runs in that
    // turn. If the current index itself is bad, the condition is not asked and the person goes on
    // waiting without a command. An agent's ComCur may be no command, so it is left alone.
    struct Case {
        const char *What;
        s16 ComCur;
        u32 Flag;
        s16 Until;
        const char *Calls;
        s16 ComCurAfter;
        s16 StateAfter;
        const char *Logged;
    } cases[] = {
        {"condition met", 1, 0, 7, "until init_command weapon handler0 lighting lighting1", 7, NONE_STATE, nullptr},
        {"condition not met", 1, 0, -1, "until weapon handler5 lighting lighting1", 1, WAIT, nullptr},
        {"run ends the script", 1, 0, 0, "until init_command weapon handler0 lighting lighting1", 0, NONE_STATE,
            nullptr},
        {"returned index outside the pool", 1, 0, 5000, "until init_command weapon handler0 lighting lighting1", 0,
            NONE_STATE, "command 5000 is outside the command pool"},
        {"current command outside the pool", 4000, 0, 7, "weapon handler5 lighting lighting1", 0, WAIT,
            "command 4000 is outside the command pool"},
        {"negative current command", -2, 0, 7, "weapon handler5 lighting lighting1", 0, WAIT,
            "command -2 is outside the command pool"},
        {"agent without a script", 1, PF_PLAYER_AGENT, 7, "weapon handler5 lighting lighting1", 1, WAIT, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Thing *p = person(6);
        p->State = WAIT;
        p->Flag |= c.Flag;
        p->U.UPerson.ComHead = 1;
        p->U.UPerson.ComCur = c.ComCur;
        until_result = c.Until;
        // Conditions are looked at on the turn when turn plus index divides by 8, which this picks
        // for the person just made.
        gameturn = 8 - (p->SelfIndex & 7);
        if ((gameturn & 3) == 0)
            gameturn += 8;
        seen.clear();
        size_t mark = log_text().size();
        process_person(p);
        EXPECT_EQ(joined(seen), c.Calls);
        EXPECT_EQ(p->U.UPerson.ComCur, c.ComCurAfter);
        EXPECT_EQ(p->State, c.StateAfter);
        std::string logged = log_text().substr(mark);
        if (c.Logged)
            EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }
}

TEST_F(People, NextStateRules)
{
    // Three ways for a command to be followed: by another one, by 0 as the end of the script, and
    // by an index outside the pool, which must end the script just as 0 does.
    commands[6].Next = 9;
    commands[7].Next = 0;
    commands[8].Next = 6000;
    // The rows go through the rules of person_find_next_state in the order they are tried. Command
    // 6 leads to 9 and starts it; 7 and 8 have no usable successor, so the script finishes with a
    // wait of 100 turns. An unfinished command, or a person without a script head, keeps its
    // ComCur.
    struct Case {
        const char *What;
        u32 Flag, Flag2;
        s16 ComHead, ComCur;
        TqBool Completed;
        const char *Calls;
        s16 ComCurAfter;
    } cases[] = {
        {"agent not executing waits", PF_PLAYER_AGENT, 0, 6, 6, true, "wait50", 6},
        {"no current command", 0, 0, 6, 0, true, "finish wait50", 0},
        {"restart flagged", PF_INIT_COMMAND, 0, 6, 6, true, "init_command", 6},
        {"not yet completed", 0, 0, 6, 6, false, "completed", 6},
        {"no script head", 0, 0, 0, 6, true, "completed wait50", 6},
        {"next command", 0, 0, 6, 6, true, "completed init_command", 9},
        {"last command", 0, 0, 6, 7, true, "completed finish wait100", 0},
        {"agent executing commands", PF_PLAYER_AGENT, PF2_EXECUTING_COMMANDS, 6, 6, true, "completed init_command",
            9},
        {"next outside the pool", 0, 0, 6, 8, true, "completed finish wait100", 0},
        {"current outside the pool", 0, 0, 6, 3200, true, "completed finish wait100", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Thing *p = person(6);
        p->Flag |= c.Flag;
        p->Flag2 |= c.Flag2;
        p->U.UPerson.ComHead = c.ComHead;
        p->U.UPerson.ComCur = c.ComCur;
        command_completed = c.Completed;
        seen.clear();
        // Called directly rather than through a turn, so the calls recorded are those of the rules
        // alone.
        person_find_next_state(p);
        EXPECT_EQ(joined(seen), c.Calls);
        EXPECT_EQ(p->U.UPerson.ComCur, c.ComCurAfter);
        EXPECT_EQ(p->Flag & PF_INIT_COMMAND, 0u);
    }

    // A GOTO_POINT that ends with the protect-after-goto mark turns into
    // protection, unless the person is under direct control.
    person_turn_calls.state_handler = [](Thing *p, s16 state, PersonStateHandler) {
        seen.push_back("handler" + std::to_string(state));
        p->State = NONE_STATE;
    };
    for (u32 controlled : {0u, (u32)PF_CONTROLLED}) {
        Thing *p = person(6);
        p->State = GOTO_POINT;
        p->Flag |= controlled;
        // Marks the walk as one that should end in protection. A person under direct control
        // answers to its player, so for it the mark must not start a new state.
        p->U.UPerson.Flag3 |= PF3_PROTECT_AFTER_GOTO;
        quiet_turn(p);
        seen.clear();
        process_person(p);
        EXPECT_EQ(p->State, controlled ? NONE_STATE : PROTECT_PERSON);
        EXPECT_EQ(joined(seen), controlled ? "weapon handler1 lighting lighting1"
                                           : "weapon handler1 follow_dist lighting lighting1");
    }
}

// Determinism ---------------------------------------------------------------------------

// A small world of persons in mixed states and flags; later People modules
// add their states to it.
void build_people_world()
{
    // Eight types against six kinds of state below, so the pairings shift from row to row and
    // repeat after 24 persons.
    static const s32 types[] = {1, 4, 6, 10, 3, 7, 13, 9};
    for (int i = 0; i < 48; i++) {
        // Lays the 48 persons out in 6 rows of 8, 300 units apart, which is more than a tile.
        Thing *p = new_sim_person(1000 + 300 * (i % 8), AltHeight(0), 1000 + 300 * (i / 8), types[i % 8]);
        ASSERT_NE(p, nullptr);
        set_person_mod_legs_level(p, (u8)(i % 4));
        p->U.UPerson.Mood = (s16)(i * 7 - 100);
        switch (i % 6) {
        case 0:
            p->Flag2 |= PF2_INSANE;
            // Between 20 and 62 turns of insanity, well within the 200 turns of the run, so
            // recoveries are part of what is compared. Timer2 at 1 makes a new speed due, which
            // uses up random numbers.
            p->U.UPerson.BumpCount = (u8)(20 + i);
            p->U.UPerson.Timer2 = 1;
            break;
        case 1: p->State = WAIT; break;
        case 2: p->Flag |= PF_FLEEING; break;
        // More than the 9 blocked turns after which a person gives up its path.
        case 3: p->U.UPerson.BumpCount = 12; break;
        case 4: p->Flag |= PF_PLAYER_AGENT; break;
        default:
            // A walk whose destination is where the person stands.
            p->State = GOTO_POINT;
            // Back from the stored position, with its 8 fraction bits, to the whole units a
            // destination is given in.
            p->U.UPerson.GotoX = (s16)(p->X >> 8);
            p->U.UPerson.GotoZ = (s16)(p->Z >> 8);
            break;
        }
    }
    // Walkers routed across open ground (one region) towards a shared point,
    // so that they bump, shove and slide along a wall on the way.
    for (s32 c = 0; c < MAP_TILES_COUNT; c++)
        game_my_big_map[c].Flags = 1;
    // The paths are set up after the tiles have been given their one region and before the first
    // route is asked for.
    init_my_paths();
    for (int i = 0; i < 12; i++) {
        Thing *p = new_sim_person(900 + 150 * i, AltHeight(0), 700 + 97 * (i % 5), 2);
        ASSERT_NE(p, nullptr);
        // The route has to be found for the test to mean anything, and the goal stored below must
        // be the point it was built for.
        ASSERT_EQ(build_navigate_path(p, 1800, 2000 + 4 * i, 0), 1);
        p->U.UPerson.GotoX = 1800;
        p->U.UPerson.GotoZ = (s16)(2000 + 4 * i);
        p->State = GOTO_POINT;
    }
    // Blocks a tile once the routes have been built, so they do not lead around it and walkers
    // meet it on the way. The tile spans X 1536 to 1791 and Z 1280 to 1535, between the starts and
    // the goal.
    map_element(6, 5)->Flags2 = MEF2_SlopeBlocksWalk;
}

// One entry per turn in both lists, so a mismatch shows the first turn at which two runs part.
struct TurnTrace {
    std::vector<u32> checksums, seeds;
};

TEST_F(People, TwoRunsFromOneSeedMatchTurnByTurn)
{
    // The real calls take the place of the recorders, as the point is that the whole turn repeats.
    person_turn_calls = person_turn_calls_default;
    TurnTrace runs[2];
    for (TurnTrace &run : runs) {
        // Things, turn and seed are all put back before the world is built. The seed has to come
        // before it, since making a person draws its facing from the random numbers.
        init_things();
        gameturn = 0;
        lqSeed = 0x1234567u;
        build_people_world();
        for (int turn = 0; turn < 200; turn++) {
            process_things();
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            // Raised after the turn's values are stored, so the first turn processed is turn 0 in
            // both runs.
            gameturn++;
        }
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    // Guards against a world in which nothing happens, where two equal traces would prove little.
    EXPECT_NE(runs[0].seeds.front(), runs[0].seeds.back()) << "insane persons drew their speeds";
    EXPECT_NE(runs[0].checksums.front(), 0u);
    // Some walkers reached the shared point; the others were stopped by the
    // crowd (their paths dropped); no path record is left in use.
    s32 arrived = 0;
    // Looks at the world the second run left behind. Slot 0 is skipped, as index 0 means no thing.
    for (s16 i = 1; i < THINGS_LIMIT; i++) {
        const Thing &t = things[i];
        // Type 2 belongs to the walkers alone, as the mixed persons have no such type. They start
        // at Z 1088 or below and aim for 2000 to 2044, so a Z above 1900 means that the walk was
        // made.
        if (t.Type == TT_PERSON && t.SubType == 2 && (t.Z >> 8) > 1900)
            arrived++;
    }
    EXPECT_GE(arrived, 2);
    // The count stands at 1 with no path in use, so a higher number would mean that a walker
    // stopped or arrived without giving its records back.
    EXPECT_EQ(path_count, 1);
}

} // namespace
