/*
 * Reduces mission texts to the lines and words a player sees and judges them. shown_lines strips
 * the control codes from a loaded text and text_words cuts a line into upper-case words; both
 * fault functions build on these and return an empty string for a good text or the first fault
 * found. load_mission_brief fetches a brief through the game's own loader by setting its globals
 * for one call, so the campaign's data must be in place before.
 */
#include "sample_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "febrief.h"
#include "fetext.h"
#include "lvobjctv.h"
#include "lvobjdisp.h"
#include "menus.h"

std::vector<std::string> shown_lines(const char *text)
{
    std::vector<std::string> lines;
    std::string line;
    // Trims the blanks at the ends and keeps the line only if something is left; the buffer is
    // emptied either way.
    auto end_line = [&] {
        size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        if (a != std::string::npos)
            lines.push_back(line.substr(a, b - a + 1));
        line.clear();
    };
    for (const char *p = text; p != nullptr && *p != '\0'; p++) {
        const u8 c = (u8)*p;
        if (c == TXT_CTRL_COLOUR) {
            // The byte after a colour code is its argument and is skipped with it, unless it is
            // the terminator, which the loop must still see.
            if (p[1] != '\0')
                p++;
        } else if (c == TXT_CTRL_LINE_BREAK) {
            end_line();
        } else if (c < 32) {
            // A blank is added only after something other than a blank, so a run of control bytes
            // and blanks shows as one.
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else if (c != ' ' || (!line.empty() && line.back() != ' ')) {
            line += (char)c;
        }
    }
    // The last line has no break code to end it.
    end_line();
    return lines;
}

std::vector<std::string> text_words(const std::string &text)
{
    std::vector<std::string> words;
    std::string w;
    // The added blank ends the last word, which would otherwise be lost.
    for (char ch : text + " ") {
        const unsigned char c = (unsigned char)ch;
        if (std::isalnum(c) || c == '\'') {
            w += (char)std::toupper(c);
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}

namespace {

bool has_letter(const std::string &w)
{
    return std::any_of(w.begin(), w.end(), [](char c) { return std::isalpha((unsigned char)c); });
}

// The line with its digits as '#'.
std::string digits_masked(std::string line)
{
    // "KILL 3" and "KILL 5" become the same line, but "KILL 10" does not, as each digit keeps its
    // place.
    for (char &c : line)
        if (std::isdigit((unsigned char)c))
            c = '#';
    return line;
}

} // namespace

std::string ticker_text_fault(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return "no text";
    const std::string t = text;
    // Checked before the campaign's texts, so a text found in both is reported as the kind's own.
    for (const ObjectiveDef &d : objectv_defs)
        if (d.DefText != nullptr && t == d.DefText)
            return "\"" + t + "\" is the objective kind's own text";
    bool from_campaign = false;
    for (int n = 1; n < OBJECTIVE_TEXT_MAX; n++)
        from_campaign = from_campaign || (objective_text[n] != nullptr && t == objective_text[n]);
    if (!from_campaign)
        return "\"" + t + "\" is none of the campaign's objective texts";
    const std::vector<std::string> words = text_words(t);
    // Words of digits alone do not count: "KILL 3 MEN" has only two.
    if (std::count_if(words.begin(), words.end(), has_letter) < 3)
        return "\"" + t + "\" is not three words";
    return "";
}

std::string brief_text_fault(const char *text, const char *name, const char *goal)
{
    const std::vector<std::string> lines = shown_lines(text);
    if (lines.empty())
        return "no brief";
    if (name == nullptr || lines[0] != name)
        return "it opens with \"" + lines[0] + "\", not the name \"" + (name ? name : "") + "\"";
    for (size_t i = 0; i < lines.size(); i++) {
        const std::vector<std::string> words = text_words(lines[i]);
        if (std::none_of(words.begin(), words.end(), has_letter))
            return "line " + std::to_string(i + 1) + " \"" + lines[i] + "\" is no words";
        for (size_t k = 0; k < i; k++)
            if (digits_masked(lines[k]) == digits_masked(lines[i]))
                return "lines " + std::to_string(k + 1) + " and " + std::to_string(i + 1) + " are alike: \""
                    + lines[i] + "\"";
    }
    // The words of all lines after the name are joined, so a goal that wraps over two lines is
    // still found.
    std::vector<std::string> body;
    for (size_t i = 1; i < lines.size(); i++)
        for (const std::string &w : text_words(lines[i]))
            body.push_back(w);
    const std::vector<std::string> g = text_words(goal ? goal : "");
    // An empty goal is a fault in itself; a search for no words would succeed anywhere.
    if (g.empty() || std::search(body.begin(), body.end(), g.begin(), g.end()) == body.end())
        return "it does not state the goal \"" + std::string(goal ? goal : "") + "\"";
    return "";
}

std::string load_mission_brief(u16 missi)
{
    // The loader works on the brief globals, so the first entry, the count and the open brief are
    // saved, replaced by this one mission and put back.
    const EmailItem first = brief_store[0];
    const u16 briefs = next_brief;
    const s16 open = open_brief;
    brief_store[0] = EmailItem{};
    brief_store[0].Mission = (u8)missi;
    next_brief = 1;
    open_brief = 1;
    brief_load_mission_info();
    // Copied out of the loader's buffer, so the result outlives the next load.
    const std::string text = mission_briefing_text;
    brief_store[0] = first;
    next_brief = briefs;
    open_brief = open;
    return text;
}
