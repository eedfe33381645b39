// The source checks CTest runs on the tree, run here on small trees of their
// own, so that what each must catch is shown to be caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kv_process.h"

namespace {

struct SourceFile {
    const char *name;
    const char *text;
};

// Runs tools/check_declarations.sh on a tree made of `files`.
ProcessResult check_declarations_on(const std::vector<SourceFile> &files)
{
    const std::string dir = make_temp_dir("decl_check");
    for (const SourceFile &f : files)
        std::ofstream(dir + "/" + f.name) << f.text;
    const std::string script = source_dir() + "/tools/check_declarations.sh";
    ProcessResult res = run_program("/bin/bash", {script, dir}, dir, {}, 0, 60000);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return res;
}

} // namespace

// A prototype keeps being a prototype with attributes in front of it: a
// second declaration of the name in another header fails the check, with or
// without the attribute there, and a name declared once passes.
TEST(CheckDeclarations, AttributesDoNotHidePrototypes)
{
    struct Case {
        const char *what;
        std::vector<SourceFile> files;
        int exit_code;
        const char *named;  // the name the failure names, or null
    };
    const Case cases[] = {
        {"noreturn, then plain",
            {{"game.h", "[[noreturn]] void game_quit();\n"}, {"feapp.h", "void game_quit();\n"},
                {"game.cpp", "#include \"game.h\"\nvoid game_quit()\n{\n}\n"}},
            1, "game_quit"},
        {"plain, then nodiscard",
            {{"a.h", "int count_all(int n);\n"}, {"b.h", "[[nodiscard]] int count_all(int n);\n"}}, 1, "count_all"},
        {"two attributes and a second line",
            {{"a.h", "[[noreturn]] [[deprecated]]\nvoid quit_now(int code,\n    int why);\n"},
                {"b.h", "[[noreturn]]void quit_now(int code, int why);\n"}},
            1, "quit_now"},
        {"an extern with an attribute",
            {{"a.h", "[[maybe_unused]] extern int kept_count;\n"}, {"b.h", "extern int kept_count;\n"}}, 1,
            "kept_count"},
        {"declared once",
            {{"game.h", "[[noreturn]] void game_quit();\n[[nodiscard]] int count_all(int n);\n"},
                {"game.cpp", "#include \"game.h\"\n[[noreturn]] void game_quit()\n{\n}\n"
                             "int count_all(int n) { return n; }\n"}},
            0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult res = check_declarations_on(c.files);
        EXPECT_FALSE(res.timed_out);
        EXPECT_EQ(res.exit_code, c.exit_code) << res.out;
        if (c.named != nullptr)
            EXPECT_NE(res.out.find(std::string("  ") + c.named + ":"), std::string::npos) << res.out;
        else
            EXPECT_NE(res.out.find("each declared once"), std::string::npos) << res.out;
    }
}

namespace {

// Runs kv_check_unused on a tree of game sources made of `files` (under
// src/, one compile command each) with the list `listed`.
ProcessResult check_unused_on(const std::vector<SourceFile> &files, const char *listed)
{
    const std::string dir = make_temp_dir("unused_check");
    std::filesystem::create_directories(dir + "/src");
    std::filesystem::create_directories(dir + "/build");
    std::string commands = "[\n";
    for (const SourceFile &f : files) {
        const std::string path = dir + "/src/" + f.name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << f.text;
        if (std::string(f.name).ends_with(".cpp"))
            commands += std::string(commands.size() > 2 ? ",\n" : "") + "{\"directory\": \"" + dir +
                        "/build\", \"command\": \"c++ -std=c++20 -I" + dir + "/src -c " + path +
                        "\", \"file\": \"" + path + "\"}";
    }
    std::ofstream(dir + "/build/compile_commands.json") << commands << "\n]\n";
    std::ofstream(dir + "/listed.txt") << listed;
    ProcessResult res = run_program(built_program("kv_check_unused"),
        {dir + "/build", dir, dir + "/listed.txt", "-j", "2"}, dir, {}, 0, 120000);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return res;
}

bool has_kv_check_unused()
{
    return std::filesystem::exists(built_program("kv_check_unused"));
}

} // namespace

// Each way of writing a global or a field counts as a write, and a use of
// something written nowhere in the game's code is named, as a table only a
// test fills would be: a copy, a zeroing memset or a sizeof writes nothing.
TEST(CheckUnused, ReadsOfWhatNothingWritesAreNamed)
{
    if (!has_kv_check_unused())
        GTEST_SKIP() << "kv_check_unused is not built (libclang missing)";
    struct Case {
        const char *what;
        const char *text;  // defines `int use()` reading what it names
        const char *named;  // the finding, or null for none
    };
    const char *const head = "#include <cstring>\n"
                             "struct Rec { int a; int b; };\n"
                             "void fill(void *dst, unsigned n);\n"
                             "void take(int *p);\n";
    const Case cases[] = {
        {"a table nothing fills", "int table[4];\nint use() { return table[1]; }\n",
            "table: global the game's code reads but never writes"},
        {"assigned", "int n;\nvoid set() { n = 3; }\nint use() { set(); return n; }\n", nullptr},
        {"an element's field assigned in a macro",
            "Rec recs[4];\n#define SET_A(r) r.a = 1\nvoid set() { SET_A(recs[2]); }\n"
            "int use() { set(); return recs[0].a; }\n",
            nullptr},
        {"looked at through a macro's argument",
            "int level_count;\nint look(const int *p);\n#define LOOK(p) look(p)\n"
            "int use() { return LOOK(&level_count); }\n",
            "level_count: global the game's code reads but never writes"},
        {"counted up", "int turns;\nvoid tick() { turns++; }\nint use() { tick(); return turns; }\n", nullptr},
        {"handed to a filler", "int data[8];\nint use() { take(data); return data[0]; }\n", nullptr},
        {"read as bytes", "Rec r;\nint use() { fill(&r, sizeof r); return r.a + r.b; }\n", nullptr},
        {"a record read from its first field on", "struct Tex { unsigned char U0, V0; };\n"
            "void bytes(unsigned char *p, int n);\n"
            "int use() { Tex t{}; bytes(&t.U0, 2); return t.V0; }\n", nullptr},
        {"given by position", "Rec r;\nint use() { Rec t = {1, 2}; return t.b; }\n", nullptr},
        {"a non-zero initializer", "int limit = 7;\nint use() { return limit; }\n", nullptr},
        {"a zero initializer", "int limit = 0;\nint use() { return limit; }\n",
            "limit: global the game's code reads but never writes"},
        {"a field only copied and zeroed",
            "Rec a, b;\nint use() { std::memset(&a, 0, sizeof a); b = a; a.a = 1; return b.b; }\n",
            "Rec::b: field the game's code reads but never writes"},
        {"written in a template", "struct Node { Node *Next; };\ntemplate <typename T> void unlink(T *p) { p->Next = nullptr; }\n"
            "int use() { Node n; unlink(&n); return n.Next != nullptr; }\n", nullptr},
        {"only measured", "long wide;\nint use() { return sizeof wide; }\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(head) + c.text + "int main() { return use(); }\n";
        const ProcessResult res = check_unused_on({{"host/game.cpp", text.c_str()}},
            "# the helpers the cases declare and never define are not defined, so never found\n");
        EXPECT_FALSE(res.timed_out);
        const bool found = c.named != nullptr && res.out.find(std::string("src/host/game.cpp:")) != std::string::npos &&
                           res.out.find(c.named) != std::string::npos;
        if (c.named != nullptr) {
            EXPECT_EQ(res.exit_code, 1) << res.out;
            EXPECT_TRUE(found) << res.out;
        } else {
            EXPECT_EQ(res.exit_code, 0) << res.out;
        }
    }
}

// A function no game code calls is named, and so is one only it calls; one
// whose address goes into a table is not. An entry of the list keeps a
// finding from failing the check, and an entry the check no longer finds
// fails it.
TEST(CheckUnused, FunctionsNothingCallsAndTheList)
{
    if (!has_kv_check_unused())
        GTEST_SKIP() << "kv_check_unused is not built (libclang missing)";
    const char *const header = "int helper(int n);\nint reset_state();\n";
    const char *const text = "#include \"game.h\"\n"
                             "int helper(int n) { return n + 1; }\n"
                             "int reset_state() { return helper(0); }\n"
                             "static int by_table(int n) { return n; }\n"
                             "int (*const handlers[])(int) = {by_table};\n"
                             "int main() { return handlers[0](1); }\n";
    const std::vector<SourceFile> files = {{"host/game.h", header}, {"host/game.cpp", text}};

    ProcessResult res = check_unused_on(files, "");
    EXPECT_EQ(res.exit_code, 1) << res.out;
    EXPECT_NE(res.out.find("src/host/game.cpp:3: reset_state: function the game's code never calls"), std::string::npos)
        << res.out;
    EXPECT_NE(res.out.find("src/host/game.cpp:2: helper: function used only by functions the game never calls: reset_state"),
        std::string::npos)
        << res.out;
    EXPECT_EQ(res.out.find("by_table"), std::string::npos) << res.out;

    res = check_unused_on(files, "# kept\nreset_state  a reset only the tests call\nhelper  used only by reset_state\n");
    EXPECT_EQ(res.exit_code, 0) << res.out;

    res = check_unused_on(files, "reset_state  a reset only the tests call\nhelper  used only by reset_state\n"
                                 "gone_helper  no longer in the game\n");
    EXPECT_EQ(res.exit_code, 1) << res.out;
    EXPECT_NE(res.out.find("listed.txt:3: gone_helper: listed, but no longer found"), std::string::npos) << res.out;
}
