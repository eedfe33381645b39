// The words a player reads of a mission: its brief as the brief page loads
// it and the objective ticker's text, and the faults that make them say
// nothing: a missing text, filler, a bare number, an objective kind's own
// text in place of the mission's.
#pragma once
#include <string>
#include <vector>

#include "lqtypes.h"

// The lines of a loaded (preprocessed) text as the page shows them: colour
// codes dropped, a line-break code ends a line, other control bytes are
// blanks; each line trimmed with single blanks, empty lines left out.
std::vector<std::string> shown_lines(const char *text);
// The words of a text, upper-cased: runs of letters, digits and apostrophes.
std::vector<std::string> text_words(const std::string &text);
// "" when the ticker's text states a goal in words: a line of the campaign's
// objective texts (`objective_text`, loaded), of three words or more that
// hold letters, and not an objective kind's own text; else what is wrong.
std::string ticker_text_fault(const char *text);
// "" when a brief (the loaded text) opens with the mission's name on a line
// of its own and then states the goal, the ticker's words in their order,
// without filler: no line a bare number and no two lines alike but for their
// digits. Else what is wrong.
std::string brief_text_fault(const char *text, const char *name, const char *goal);
// Mission `missi`'s brief, loaded by the brief page's own loader from the
// current campaign's missions and text archive (the page's globals are
// restored afterwards); empty when it has none.
std::string load_mission_brief(u16 missi);
