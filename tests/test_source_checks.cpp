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
