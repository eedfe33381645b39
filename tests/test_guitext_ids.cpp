// Every interface text the code can show is in the sample's "guitext.dat".
// The test reads the game's sources and collects each number passed to the
// text lookup (gui_string, gui_strings[], the roster's gui_text): numbers and
// named constants directly; a number computed from a variable, an array or a
// helper's parameter through the rules below. A lookup whose argument neither
// resolves nor has a rule fails the test, so that a new text id in the code
// either resolves or gets its rule, and then needs its text in the sample.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fx_conf.h"
#include "fx_guitext.h"
#include "kv_process.h"

namespace {

// A source file held in memory. Rules and constants refer to it by its bare file name, without the
// folder.
struct Source {
    std::string name;  // file name, in src/ or one of its folders
    std::string text;
};

// Reads the tree on the first call and keeps it for the whole run. The vector does not change
// afterwards, so the pointers that source() returns stay valid.
const std::vector<Source> &sources()
{
    static std::vector<Source> all = [] {
        std::vector<Source> v;
        for (const auto &e : std::filesystem::recursive_directory_iterator(source_dir() + "/src")) {
            const std::string ext = e.path().extension().string();
            if (ext == ".cpp" || ext == ".h")
                v.push_back({e.path().filename().string(), read_text_file(e.path().string())});
        }
        return v;
    }();
    return all;
}

// Gives the first file of that name, or null when there is none. Collector uses the result without
// a check, so the file named in a Site must exist for the Array, Assigned and Returns rules.
const Source *source(const std::string &name)
{
    for (const Source &s : sources())
        if (s.name == name)
            return &s;
    return nullptr;
}

// The cast matters because isalnum() is undefined for negative values, which a plain char can
// hold.
bool ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Named integer constants ("NAME = 123" in enums and constexpr lines), per
// file; a name a file does not define is looked up in all files.
std::map<std::string, std::map<std::string, long>> &constants()
{
    static std::map<std::string, std::map<std::string, long>> all = [] {
        std::map<std::string, std::map<std::string, long>> m;
        // Accepts upper-case names of two or more characters with a decimal value directly
        // followed by a comma or semicolon. "FOO_A = 12," is collected, while "FOO_A = 0x12," and
        // "FOO_A = 12 }" are not.
        const std::regex def(R"(\b([A-Z][A-Z0-9_]*[A-Z0-9])\s*=\s*(\d+)\s*[,;])");
        for (const Source &s : sources()) {
            std::istringstream in(s.text);
            for (std::string line; std::getline(in, line);)
                for (std::sregex_iterator it(line.begin(), line.end(), def), end; it != end; ++it)
                    m[s.name][(*it)[1]] = std::stol((*it)[2]);
        }
        return m;
    }();
    return all;
}

// Looks in the file itself first, because two files may give one name different values. On failure
// it returns false and leaves *value alone.
bool constant(const std::string &file, const std::string &name, long *value)
{
    auto &m = constants();
    auto f = m[file].find(name);
    if (f != m[file].end()) {
        *value = f->second;
        return true;
    }
    // The fallback goes through the files in name order, so the first of them that defines the
    // name decides.
    for (auto &[fname, names] : m) {
        auto g = names.find(name);
        if (g != names.end()) {
            *value = g->second;
            return true;
        }
    }
    return false;
}

// Whitespace collapsed, the integer casts dropped.
std::string norm(std::string e)
{
    // Only these exact spellings are removed. Rules are compared with the result, so their expr
    // must be written without such casts.
    for (const char *cast : {"(s32)", "(u32)", "(s16)", "(u16)", "(u8)", "(int)"})
        for (size_t at; (at = e.find(cast)) != std::string::npos;)
            e.erase(at, std::strlen(cast));
    std::string out;
    bool space = false;
    for (char c : e) {
        if (std::isspace((unsigned char)c)) {
            // A blank is only remembered here and is written when another character follows.
            // Leading and trailing blanks therefore vanish: " (u16) a  + b " becomes "a + b".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The text from `open` (just past an opening bracket) to its closing one.
std::string bracketed(const std::string &s, size_t open)
{
    // Starts at 1 for the bracket already passed. The three kinds of bracket share one count, so
    // they need to be properly nested.
    int depth = 1;
    size_t j = open;
    for (; j < s.size() && depth > 0; j++) {
        if (s[j] == '(' || s[j] == '[' || s[j] == '{')
            depth++;
        else if (s[j] == ')' || s[j] == ']' || s[j] == '}')
            depth--;
    }
    // The loop leaves j one past the closing bracket, hence the - 1. For "f(a[0])" with open = 2,
    // j ends at 7 and the result is the four characters "a[0]".
    return s.substr(open, j - open - 1);
}

// The arguments of a call, split at top-level commas.
std::vector<std::string> split_args(const std::string &a)
{
    // Starts with one empty argument, so an empty list yields one empty string rather than none.
    // Callers skip empty entries.
    std::vector<std::string> args(1);
    int depth = 0;
    for (char c : a) {
        if (c == '(' || c == '[' || c == '{')
            depth++;
        if (c == ')' || c == ']' || c == '}')
            depth--;
        // Only a comma outside all brackets splits: "a, f(b, c)" gives "a" and " f(b, c)". The
        // blank stays, and callers remove it with norm().
        if (c == ',' && depth == 0)
            args.emplace_back();
        else
            args.back() += c;
    }
    return args;
}

// A parameter declaration ("u16 text_id") rather than an expression.
bool is_declaration(const std::string &e)
{
    // Two identifiers in a row with nothing but a blank and an optional star between them. It
    // relies on norm() having reduced the white space to single blanks.
    static const std::regex decl(R"(^(const )?[A-Za-z_][A-Za-z0-9_]* \*?[A-Za-z_][A-Za-z0-9_]*$)");
    return std::regex_match(e, decl);
}

// One expression to resolve and where it stands. The file does more than label a report: it
// selects the rules and the constants that apply to expr.
struct Site {
    std::string file;
    int line;
    std::string expr;
};

// Argument `arg` of every use of `callee` ("name(" or "name[") in a source.
std::vector<Site> uses(const Source &s, const std::string &callee, size_t arg)
{
    std::vector<Site> found;
    for (size_t at = s.text.find(callee); at != std::string::npos; at = s.text.find(callee, at + 1)) {
        // Rejects a match that is only the tail of a longer name, such as "show_gui_string(" when
        // looking for "gui_string(".
        if (at > 0 && ident_char(s.text[at - 1]))
            continue;
        // callee includes its opening bracket, so adding its length lands just inside the argument
        // list.
        const std::vector<std::string> args = split_args(bracketed(s.text, at + callee.size()));
        if (arg >= args.size())
            continue;
        const std::string e = norm(args[arg]);
        // The declaration or definition of the function matches the search as well; its parameter
        // must not be taken for a text id.
        if (e.empty() || is_declaration(e))
            continue;
        found.push_back({s.name, (int)std::count(s.text.begin(), s.text.begin() + (long)at, '\n') + 1, e});
    }
    return found;
}

// Each value selects a branch of Collector::apply(). Some branches add ids directly, while Calls,
// Array, Assigned and Returns find further expressions and hand them back to eval().
enum class How { Offsets, Span, Calls, Array, Assigned, Returns, Prefix, WeaponNames, CampaignKey, Skip };

// How the ids of a lookup argument that is not a plain number follow.
struct Rule {
    const char *file;
    // Compared as a whole with the expression after norm(), so a change of spelling in the source,
    // such as a renamed index, needs the same change here.
    const char *expr;
    How how;
    // Both ends are included: offsets -1 to 1 give three ids.
    long lo = 0, hi = 0;      // Offsets: from the named base; Span: the ids
    const char *name = "";    // Calls, Array, Assigned, Returns, Prefix
    int index = 0;            // Calls: the argument; Array: the field (-1 every one)
};

// Several rows may have the same file and expression, and then all of them apply. The modem choice
// in fenet.cpp uses this to cover two separate ranges of ids.
const Rule rules[] = {
    // The lookups themselves and the table's declaration.
    {"menus.h", "STRINGS_MAX", How::Skip},
    {"fetext.cpp", "STRINGS_MAX", How::Skip},
    {"fetext.cpp", "n", How::Skip},
    {"player.cpp", "n", How::Skip},
    // Numbered rows and states.
    {"cities.cpp", "GUI_CITY_HEADING_PROPS + i", How::Offsets, 0, 4},
    {"feblokey.cpp", "GSTR_BLOKEY_CAPTION_FIRST + e", How::Offsets, 0, 5},
    {"fecontrols.cpp", "GSTR_CT_AGENT_NAMES + 100 * background_type", How::Span, 1000, 1000, "", 0},
    {"fecontrols.cpp", "GUI_STRING_GAMEKEY_LABELS + key", How::Offsets, 1, 51},
    {"fecontrols.cpp", "GSTR_CT_COLUMN_ACTION + col", How::Offsets, 0, 2},
    {"fecontrols.cpp", "GSTR_CT_JOY_KIND_FIRST + ctl_joystick_type", How::Offsets, 0, 6},
    {"fecontrols.cpp", "GSTR_CT_MODE_KEYBOARD + mode", How::Offsets, 0, 1},
    {"fecryo.cpp", "GSTR_CRYO_PROPERTY_FIRST + def.AdditProp", How::Offsets, 0, 4},
    {"fedebrief.cpp", "GSTR_DB_UNDECIDED + curr_report.Status", How::Offsets, -1, 1},
    {"feequip.cpp", "GSTR_EQ_CATEGORY_FIRST + weapon_defs[k].Category", How::Offsets, 0, 11},
    {"felogin.cpp", "999 + 100 * i", How::Span, 999, 999},
    {"femain.cpp", "378 + i", How::Span, 378, 383},
    {"femain.cpp", "377 + screen", How::Span, 377, 383},
    {"fenetlobby.cpp", "GSTR_FACTION_FIRST + j", How::Offsets, 0, 2},
    {"fenetlobby.cpp", "GSTR_NL_TEAM_FIRST + j", How::Offsets, 0, 3},
    {"feoptions.cpp", "GSTR_OP_TRACK_FIRST + k", How::Offsets, 0, 2},
    {"feoptions.cpp", "GSTR_OP_TRACK_BUTTON_FIRST + col", How::Offsets, 0, 2},
    // The panel style runs -3..-1 or 0..2, the coat preference 0..5.
    {"feoptions.cpp", "GSTR_OP_PANEL_NEG - perm", How::Offsets, 1, 3},
    {"feoptions.cpp", "GSTR_OP_PANEL_FIRST + perm", How::Offsets, 0, 2},
    {"feoptions.cpp", "GSTR_OP_COAT_FIRST + ingame.TrenchcoatPreference", How::Offsets, 0, 5},
    {"feresearch.cpp", "GSTR_OFF + i", How::Offsets, 0, 1},
    {"feworld.cpp", "GSTR_WM_PROPERTY_BASE + i", How::Offsets, 1, 5},
    {"keyboard.cpp", "GUI_STRING_GAMEKEY_LABELS + gkey", How::Offsets, 1, 51},
    {"packet_input.cpp", "635 + state", How::Span, 634, 636},
    {"player.cpp", "cryo_agents.NameIndex[cryo_no] + base", How::Span, 77, 276},
    {"fenet.cpp", "GSTR_FACTION_FIRST + faction", How::Offsets, 0, 2},
    {"fenet.cpp", "(net_serial_uses_modem ? 617 : 497) + type", How::Span, 497, 503},
    {"fenet.cpp", "(net_serial_uses_modem ? 617 : 497) + type", How::Span, 617, 622},
    // Ids handed through a helper's parameter, a variable or a table.
    {"febrief.cpp", "text_id", How::Calls, 0, 0, "update_brief_screen_netscan_button(", 0},
    {"femain.cpp", "text", How::Calls, 0, 0, "init_main_button(", 2},
    {"fenet.cpp", "title", How::Calls, 0, 0, "net_box_static_title(", 1},
    {"fenetlobby.cpp", "title", How::Calls, 0, 0, "title_centred(", 0},
    {"savegame.cpp", "text_id", How::Calls, 0, 0, "show_gui_alert(", 0},
    {"fenet.cpp", "net_initiate_caption", How::Assigned, 0, 0, "net_initiate_caption"},
    {"fenet.cpp", "net_logon_caption", How::Assigned, 0, 0, "net_logon_caption"},
    {"fenet.cpp", "net_service_caption", How::Assigned, 0, 0, "net_service_caption"},
    {"fenet.cpp", "text_id", How::Returns, 0, 0, "net_faction_text_id("},
    {"feequip.cpp", "id", How::Assigned, 0, 0, "const s32 id"},
    {"feequip.cpp", "c[0]", How::Array, 0, 0, "caps", 0},
    {"fecryo.cpp", "mod_group_type_strid[group]", How::Array, 0, 0, "mod_group_type_strid", -1},
    {"fedebrief.cpp", "l[0]", How::Array, 0, 0, "people_labels", 0},
    {"fedebrief.cpp", "labels[k]", How::Prefix, 0, 0, "GSTR_DB_"},
    {"fenetlobby.cpp", "option_captions[r]", How::Array, 0, 0, "option_captions", -1},
    {"feoptions.cpp", "gfx_radio_captions[row][k]", How::Array, 0, 0, "gfx_radio_captions", -1},
    {"game_options.cpp", "game_option_info[option].GuiText", How::Array, 0, 0, "game_option_info", 0},
    // The campaign's weapon names follow its WeaponsTextIdShift; its netscan
    // caption is a text id of the campaign file.
    {"weapon.cpp", "n", How::WeaponNames},
    {"mission_end.cpp", "campaigns[campgn].NetscanTextId", How::CampaignKey, 0, 0, "NetscanTextId"},
    {"savegame.cpp", "campaigns[background_type].NetscanTextId", How::CampaignKey, 0, 0, "NetscanTextId"},
};

// Turns expressions into ids. eval() takes a site, applies the matching rules through apply(), or
// else breaks the expression down by itself; both may come back to eval() with smaller pieces.
// Whatever cannot be followed ends in unresolved, so nothing is dropped silently.
struct Collector {
    std::map<long, std::vector<std::string>> ids;  // id -> where
    std::vector<std::string> unresolved;

    void add(long id, const Site &where)
    {
        // Id 0 is not recorded, so the sample needs no text for it.
        if (id != 0)
            ids[id].push_back(where.file + ":" + std::to_string(where.line) + ": " + where.expr);
    }

    // The elements of an array's initializer in a source.
    void array(const Site &at, const std::string &name, int field)
    {
        const Source *s = source(at.file);
        // The leading blank and the bracket pick out the declaration, "type name[", rather than a
        // longer name that ends the same way.
        const size_t decl = s->text.find(" " + name + "[");
        const size_t open = decl == std::string::npos ? decl : s->text.find("= {", decl);
        if (open == std::string::npos) {
            unresolved.push_back(at.file + ": no initializer of " + name);
            return;
        }
        // "= {" has three characters, so open + 3 is just inside the initializer. Each piece is
        // one row of the array.
        for (const std::string &row : split_args(bracketed(s->text, open + 3))) {
            const std::string r = norm(row);
            // A comma after the last row leaves an empty piece at the end.
            if (r.empty())
                continue;
            // A row without braces is a single item and answers to field 0. A braced row is split
            // into its fields, of which field picks one, or all of them if negative.
            std::vector<std::string> items = {r};
            if (r[0] == '{')
                items = split_args(bracketed(r, 1));
            for (size_t k = 0; k < items.size(); k++)
                if (field < 0 || (int)k == field)
                    eval({at.file, at.line, norm(items[k])});
        }
    }

    void apply(const Rule &rule, const Site &at)
    {
        long base = 0;
        switch (rule.how) {
        // Adds nothing, but eval() still regards the expression as dealt with, so it is not
        // reported as unresolved.
        case How::Skip:
            return;
        case How::Span:
            for (long id = rule.lo; id <= rule.hi; id++)
                add(id, at);
            return;
        case How::Offsets: {
            // The base name is everything before the first blank, so such an expression must begin
            // with its constant. The sign after it is not read: for "GSTR_OP_PANEL_NEG - perm"
            // with perm from -3 to -1, the rule gives the offsets 1 to 3.
            const std::string name = at.expr.substr(0, at.expr.find(' '));
            if (!constant(at.file, name, &base)) {
                unresolved.push_back(at.file + ": no value of " + name);
                return;
            }
            for (long d = rule.lo; d <= rule.hi; d++)
                add(base + d, at);
            return;
        }
        case How::Calls:
            // Callers may be in any file, so all are searched. Each argument is evaluated with the
            // caller's file, where its own rules and constants apply.
            for (const Source &s : sources())
                for (const Site &use : uses(s, rule.name, (size_t)rule.index))
                    eval(use);
            return;
        case How::Assigned: {
            const Source *s = source(at.file);
            const std::string lhs = std::string(rule.name) + " = ";
            // Every assignment in the file counts, as the variable may hold any of these values
            // when the lookup happens. The text up to the semicolon is the expression.
            for (size_t p = s->text.find(lhs); p != std::string::npos; p = s->text.find(lhs, p + 1)) {
                const size_t rhs = p + lhs.size(), end = s->text.find(';', rhs);
                eval({at.file, (int)std::count(s->text.begin(), s->text.begin() + (long)p, '\n') + 1,
                    norm(s->text.substr(rhs, end - rhs))});
            }
            return;
        }
        case How::Returns: {
            const Source *s = source(at.file);
            const size_t def = s->text.find(std::string("s32 ") + rule.name);
            const size_t body = def == std::string::npos ? def : s->text.find('{', def);
            if (body == std::string::npos) {
                unresolved.push_back(at.file + ": no body of " + rule.name);
                return;
            }
            const std::string b = bracketed(s->text, body + 1);
            // "return " is seven characters long, which explains both sevens below. All return
            // statements in the body are followed, whatever condition they stand under.
            for (size_t p = b.find("return "); p != std::string::npos; p = b.find("return ", p + 1))
                eval({at.file, at.line, norm(b.substr(p + 7, b.find(';', p) - p - 7))});
            return;
        }
        case How::Array:
            array(at, rule.name, rule.index);
            return;
        case How::Prefix:
            // Takes the constants defined in this very file whose names begin with the prefix;
            // other files are not consulted.
            for (const auto &[name, value] : constants()[at.file])
                if (name.rfind(rule.name, 0) == 0)
                    add(value, at);
            return;
        case How::WeaponNames:
            // Kind 0 has no name. Kind 1 gets the first weapon text, and the last kind is
            // FX_WEAPON_KINDS - 1.
            for (int kind = 1; kind < FX_WEAPON_KINDS; kind++)
                add(FX_WEAPON_TEXT_FIRST + kind - 1, at);
            return;
        case How::CampaignKey:
            for (const std::string &ini : {fx_campaign_ini_text(), fx_network_missions_ini_text()}) {
                const std::string key = std::string(rule.name) + " = ";
                // std::stol() stops at the first character that is not part of the number, so the
                // rest of the text may follow it.
                for (size_t p = ini.find(key); p != std::string::npos; p = ini.find(key, p + 1))
                    add(std::stol(ini.substr(p + key.size())), at);
            }
            return;
        }
    }

    // The order of the attempts matters: rules come first, so that they can override the general
    // handling, then plain numbers, named constants, choices and enclosing brackets.
    void eval(const Site &at)
    {
        const std::string &e = at.expr;
        // A flag instead of an early return, because more than one rule can match the same
        // expression.
        bool ruled = false;
        for (const Rule &r : rules)
            if (at.file == r.file && e == r.expr) {
                apply(r, at);
                ruled = true;
            }
        if (ruled)
            return;
        long v = 0;
        // The test for an empty string is needed since all_of() is true for it and std::stol()
        // would then throw.
        if (!e.empty() && std::all_of(e.begin(), e.end(), [](char c) { return std::isdigit((unsigned char)c); })) {
            add(std::stol(e), at);
            return;
        }
        // In practice this resolves only upper-case names, because constants() collects no others.
        // A plain variable falls through and needs a rule.
        if (std::all_of(e.begin(), e.end(), ident_char) && constant(at.file, e, &v)) {
            add(v, at);
            return;
        }
        // A choice: both results.
        int depth = 0;
        for (size_t q = 0; q < e.size(); q++) {
            depth += (e[q] == '(') - (e[q] == ')');
            if (e[q] != '?' || depth != 0)
                continue;
            // Counts open brackets and nested question marks, so that the colon found belongs to
            // this choice. In "a ? b ? 1 : 2 : 3" the first colon closes the inner choice, and the
            // second splits the text into "b ? 1 : 2" and "3". The condition itself is never
            // evaluated.
            int d = 0;
            for (size_t c = q + 1; c < e.size(); c++) {
                d += (e[c] == '(' || e[c] == '?') - (e[c] == ')');
                if (e[c] == ':' && d == 0) {
                    eval({at.file, at.line, norm(e.substr(q + 1, c - q - 1))});
                    eval({at.file, at.line, norm(e.substr(c + 1))});
                    return;
                }
                if (e[c] == ':')
                    d--;
            }
        }
        // The size comparison proves that the first bracket is closed by the last one. In "(a) +
        // (b)" the bracketed text is only "a", so nothing is stripped.
        if (e.size() > 2 && e.front() == '(' && e.back() == ')' && bracketed(e, 1).size() == e.size() - 2) {
            eval({at.file, at.line, norm(e.substr(1, e.size() - 2))});
            return;
        }
        unresolved.push_back(at.file + ":" + std::to_string(at.line) + ": " + e);
    }
};

Collector collect()
{
    Collector c;
    for (const Source &s : sources())
        for (const char *lookup : {"gui_string(", "gui_strings[", "gui_text("})
            for (const Site &site : uses(s, lookup, 0))
                c.eval(site);
    return c;
}

// An entry of the sample that is empty or starts with "TEXT " does not count as a real text.
bool is_placeholder(const std::string &text) { return text.empty() || text.rfind("TEXT ", 0) == 0; }

TEST(GuiTextIds, EveryTextTheCodeLooksUpIsInTheSample)
{
    // Without sources there would be no lookups, and the test would pass without having checked
    // anything.
    ASSERT_GT(sources().size(), 100u) << "the game's sources under " << source_dir();
    const Collector c = collect();
    // ADD_FAILURE() does not end the test, so one run lists every expression that still needs a
    // rule.
    for (const std::string &u : c.unresolved)
        ADD_FAILURE() << "a text id the test cannot follow (give it a rule): " << u;
    // Texts of every kind of lookup are among them.
    for (long id : {366L, 441L, 564L, 632L, 636L, 638L, 639L, 65L, 68L, 69L, 799L, 849L, 1000L, 1400L})
        EXPECT_TRUE(c.ids.count(id)) << id;
    const std::vector<std::string> strings = fx_guitext_strings();
    for (const auto &[id, where] : c.ids) {
        // The range is tested before the list is indexed. where.front() below always exists,
        // because add() creates an id only together with a place.
        const bool missing = id < 0 || id >= (long)strings.size() || is_placeholder(strings[(size_t)id]);
        EXPECT_FALSE(missing) << "text " << id << " is not in the sample; looked up at " << where.front();
    }
}

// The test follows what the rules say: a lookup of a number, of a named
// constant, of a choice, and one it cannot follow.
TEST(GuiTextIds, CollectorFollowsNumbersNamesAndChoices)
{
    Collector c;
    c.eval({"packet_input.cpp", 1, "638"});
    // The condition is ignored and both names are resolved from the real sources, giving 625 and
    // 626.
    c.eval({"fetext.cpp", 2, "days == 1 ? GUI_STRING_DAY : GUI_STRING_DAYS"});
    // Matches the rule for this file and expression, which spans 634 to 636. With 638 and the two
    // ids of the choice that makes the six expected below.
    c.eval({"packet_input.cpp", 3, "635 + state"});
    // Differs from the ruled expression, and is neither a number, a name nor a choice, so it must
    // be reported with its file and line.
    c.eval({"packet_input.cpp", 4, "640 + other"});
    EXPECT_EQ(c.ids.size(), 6u);
    for (long id : {638L, 625L, 626L, 634L, 635L, 636L})
        EXPECT_TRUE(c.ids.count(id)) << id;
    ASSERT_EQ(c.unresolved.size(), 1u);
    EXPECT_EQ(c.unresolved[0], "packet_input.cpp:4: 640 + other");
}

} // namespace
