// The text form of objectives and netscan objectives in campaign files: the
// tokenizer, the line and parameter parsers and the writers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "lvobjtext.h"
#include "lqlog.h"
#include "lqtypes.h"
#include "lvobjctv.h"
#include "memory_table.h"

namespace {

// Turns objective lines such as NAME( Thing(5,12), Coord(10,20,30) ) into records, and records
// back into lines. A line passes through tokenize_script_func twice: first it yields the name and
// each parameter whole, then each parameter is split into its own name and numbers. The parsers
// look the names up in the tables here, fill an Objective or NetscanObjective and return -1 for
// what they reject. For objectives, the Flags of the kind in objectv_defs decide which record
// field a parameter lands in. The writer consults the same flags, so the two sides must change
// together.
enum ObjectiveParams {
    MOPar_THING = 1,
    MOPar_GROUP = 2,
    MOPar_COUNT = 3,
    MOPar_UNIQUEID = 4,
    MOPar_COORD = 5,
    MOPar_RADIUS = 7,
    MOPar_AMOUNT = 8,
    MOPar_SECGROUP = 9,
    MOPar_SECTHING = 10,
    MOPar_ARG2 = 11,
    MOPar_STRINGINDEX = 12,
    MOPar_FLAGS = 13,
    MOPar_TEXTID = 14,
};

// Netscan parameters have a numbering of their own. In both enums 0 stays free, because find_param
// returns it for an unknown name.
enum NetscanParams {
    MNPar_COST = 1,
    MNPar_ANIM = 2,
    MNPar_COORD = 3,
    MNPar_REWARD = 4,
    MNPar_FLD12 = 5,
    MNPar_FLD13 = 6,
};

struct NamedParam {
    const char *name;
    int num;
};

// The null name at the end is what stops find_param. A new entry goes above it and also needs a
// case in parse_objective_param, or it is rejected as not recognized.
constexpr NamedParam missions_conf_objective_params[] = {
    {"Thing", MOPar_THING},
    {"Group", MOPar_GROUP},
    {"Count", MOPar_COUNT},
    {"UniqueID", MOPar_UNIQUEID},
    {"Coord", MOPar_COORD},
    {"Radius", MOPar_RADIUS},
    {"Amount", MOPar_AMOUNT},
    {"SecGroup", MOPar_SECGROUP},
    {"SecThing", MOPar_SECTHING},
    {"Arg2", MOPar_ARG2},
    {"StringIndex", MOPar_STRINGINDEX},
    {"Flags", MOPar_FLAGS},
    {"TextId", MOPar_TEXTID},
    {nullptr, 0},
};

constexpr NamedParam missions_conf_netscan_objctv_params[] = {
    {"Cost", MNPar_COST},
    {"Anim", MNPar_ANIM},
    {"Coord", MNPar_COORD},
    {"Reward", MNPar_REWARD},
    {"Fld12", MNPar_FLD12},
    {"Fld13", MNPar_FLD13},
    {nullptr, 0},
};

// Case is ignored, so "uniqueid" and "UniqueID" both give 4.
int find_param(const NamedParam *table, const char *name)
{
    for (int i = 0; table[i].name != nullptr; i++)
        if (strcasecmp(table[i].name, name) == 0)
            return table[i].num;
    return 0;
}

// Token list and buffer of one line (or one parameter).
struct Tokens {
    // One entry more than the longest list, for the null after the last token.
    char *list[SCRIPT_TOKENS_LINE + 1];
    // The entries of list point in here, so the tokens live no longer than this struct.
    char buf[SCRIPT_TOKEN_BUF];
};

} // namespace

// Splits at the first bracket level only: "Thing(5,12)" gives Thing, 5 and 12, while "NAME(
// Thing(5,12), Radius(7) )" gives NAME, Thing(5,12) and Radius(7), ready for a second pass. The
// tokens array needs max_tokens + 1 entries, as a null closes the list. Empty arguments are
// dropped, since a comma only marks a token as due: "A(,5)" gives A and 5.
int tokenize_script_func(char **tokens, char *tokbuf, u32 tokbuf_size, u32 max_tokens, const char *text, u32 len)
{
    u32 pos = 0, bp = 0;
    int ntok = 0;
    int depth = 0;
    // new_due means a separator was seen but no token begun yet; the next copied byte closes the
    // open token and starts the new one.
    TqBool quoted = false, new_due = false, open = false;
    TqBool overflow = false;
    // Anything at or past len reads as NUL, so the text needs no terminator of its own.
    auto at = [&](u32 i) -> u8 { return (i < len) ? (u8)text[i] : 0; };
    auto start_token = [&]() -> TqBool {
        if ((u32)ntok >= max_tokens || bp >= tokbuf_size) {
            overflow = true;
            return false;
        }
        tokens[ntok++] = &tokbuf[bp];
        open = true;
        return true;
    };
    auto end_token = [&]() {
        if (open) {
            tokbuf[bp++] = '\0';
            open = false;
        }
    };
    // Copies one byte, starting a token first when one is due.
    auto copy = [&](u8 c) -> TqBool {
        if (new_due) {
            end_token();
            new_due = false;
            if (!start_token())
                return false;
        }
        // Keeps one byte back for the NUL, which end_token writes without a check of its own.
        if (bp + 1 >= tokbuf_size) {
            overflow = true;
            return false;
        }
        tokbuf[bp++] = (char)c;
        return true;
    };

    if (tokbuf_size < 2 || max_tokens < 1) {
        tokens[0] = nullptr;
        return 0;
    }
    while (at(pos) == ' ' || at(pos) == '\t')
        pos++;
    if (at(pos) == '\0') {
        tokens[0] = nullptr;
        return 0;
    }
    if (at(pos) == '"') {
        quoted = true;
        pos++;
    }
    start_token();
    for (;; pos++) {
        u8 c = at(pos);
        // Text that runs out before its closing bracket or a line break gains one empty token.
        // "Radius" alone thus gives two tokens, the second read as 0 by atoi. A whole line without
        // its last bracket hands an empty parameter to the parameter parser, which rejects it.
        if (c == '\0') {
            if (new_due) {
                end_token();
                if (start_token())
                    end_token();
                break;
            }
            end_token();
            new_due = true;
            // The same NUL now meets a due token and closes the list.
            if (start_token())
                end_token();
            break;
        }
        // Inside quotes, brackets, commas and blanks are plain text. A line break ends the quotes
        // as well. At depth 0 the quote marks are dropped; inside brackets they are copied, so the
        // second pass still sees them.
        if (quoted) {
            if (c == '"' || c == '\r' || c == '\n') {
                quoted = false;
                if (depth == 0)
                    new_due = true;
                else if (!copy(c))
                    break;
            } else if (!copy(c)) {
                break;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            if (depth != 0 && !copy(c))
                break;
            continue;
        }
        if (c == '(') {
            depth++;
            if (depth == 1) {
                new_due = true;
                continue;
            }
            if (!copy(c))
                break;
            continue;
        }
        if (c == ')') {
            // The bracket that closes the outer list ends the scan, and the rest of the line is
            // not read. Inner brackets are copied with their parameter.
            depth--;
            if (depth <= 0)
                break;
            if (!copy(c))
                break;
            continue;
        }
        // Deeper text is copied untouched, which keeps the comma of Thing(5,12) for its own pass.
        // Here a blank is dropped without ending the token, so "10 20" becomes 1020; only a comma
        // or bracket separates.
        if (depth <= 1) {
            if (c == ',') {
                new_due = true;
                continue;
            }
            if (c == ' ' || c == '\t' || (c >= 0x01 && c <= 0x06))
                continue;
            if (c == '\r' || c == '\n')
                break;
        }
        if (!copy(c))
            break;
    }
    if (overflow) {
        // Only whole tokens count; the caller sees the list as full.
        tokens[0] = nullptr;
        // The parsers here refuse any count of max_tokens or more, so a completely full list and
        // an overflow are treated alike and the emptied list is not read.
        return (int)max_tokens;
    }
    end_token();
    tokens[ntok] = nullptr;
    return ntok;
}

// Returns 1, or -1 when the name or the count of numbers is wrong; in that case the record is
// still as it was, since each check comes before the store. A parameter that does not suit the
// objective's kind is only logged. The caller keeps used across the parameters of one record.
int parse_objective_param(Objective *p_objectv, u32 *used, const char *text, u32 len)
{
    const char *fn = "parse_objective_param";
    Tokens tk;
    const char *oname = objective_type_name(p_objectv->Type);
    // A Type beyond the table counts as having no flags.
    u32 flags = p_objectv->Type < OBJECTV_DEFS_COUNT ? objectv_defs[p_objectv->Type].Flags : 0;
    int n = tokenize_script_func(tk.list, tk.buf, sizeof(tk.buf), SCRIPT_TOKENS_PARAM, text, len);
    if (n < 2) {
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter consists of less than 2 tokens.\n", fn, oname);
        return -1;
    }
    if (n >= SCRIPT_TOKENS_PARAM) {
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter consists of too many (%d) tokens.\n", fn, oname, n);
        return -1;
    }
    const char *pname = tk.list[0];
    int id = find_param(missions_conf_objective_params, pname);
    int nums = n - 1;
    auto num = [&](int i) { return std::atoi(tk.list[1 + i]); };
    // After this warning the value is still stored, and likewise after direct. Only the cases that
    // call ignored leave the record alone.
    auto not_expected = [&](u32 need_any) {
        if ((flags & need_any) == 0)
            LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" is not expected.\n", fn, oname, pname);
    };
    auto direct = [&]() {
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" has no need of being used directly.\n", fn, oname,
            pname);
    };
    auto ignored = [&]() {
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" is not expected; ignored.\n", fn, oname, pname);
    };
    // Each bit stands for a record field, not for a parameter name: 0x2 Thing, 0x10 UniqueID, 0x20
    // X and Z, 0x40 Y, 0x80 Radius, 0x800 Arg2. Group after Thing therefore clashes on 0x2.
    u32 bits = 0;
    switch (id) {
    case MOPar_THING:
        if (nums < 2) {
            LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" requires 2 numbers, got less.\n", fn, oname, pname);
            return -1;
        }
        not_expected(0x3E);
        p_objectv->Thing = (s16)num(0);
        p_objectv->UniqueID = (u16)num(1);
        bits = 0x12;
        break;
    case MOPar_GROUP:
        not_expected(ObjF_TGT_GROUP);
        // Group and Count put their number in the Thing field; the kind's flags tell later what it
        // means.
        p_objectv->Thing = (s16)num(0);
        bits = 0x2;
        break;
    case MOPar_COUNT:
        not_expected(ObjF_TGT_COUNT);
        p_objectv->Thing = (s16)num(0);
        bits = 0x2;
        break;
    case MOPar_UNIQUEID:
        direct();
        p_objectv->UniqueID = (u16)num(0);
        bits = 0x10;
        break;
    case MOPar_COORD:
        if (nums < 3) {
            LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" requires 3 numbers, got less.\n", fn, oname, pname);
            return -1;
        }
        not_expected(ObjF_REQ_COORD);
        p_objectv->X = (s16)num(0);
        p_objectv->Z = (s16)num(2);
        bits = 0x20;
        // Kinds that keep an amount or a second thing in Y ignore the middle number. With
        // ObjF_REQ_AMOUNT_Y, Coord(10,20,30) and Amount(5) give X 10, Y 5 and Z 30 in either
        // order, and used ends as 0x60.
        if ((flags & (ObjF_REQ_AMOUNT_Y | ObjF_REQ_SEC_THING_Y)) == 0) {
            p_objectv->Y = (s16)num(1);
            bits |= 0x40;
        }
        break;
    case MOPar_RADIUS:
        not_expected(ObjF_REQ_RADIUS);
        p_objectv->Radius = (s16)num(0);
        bits = 0x80;
        break;
    case MOPar_AMOUNT:
        // Arg2 is tested first, so it takes the amount if a kind has both flags. The cast keeps
        // one byte: 300 is stored as 44.
        if (flags & ObjF_REQ_AMOUNT_ARG2) {
            p_objectv->Arg2 = (u8)num(0);
            bits = 0x800;
        } else if (flags & ObjF_REQ_AMOUNT_Y) {
            p_objectv->Y = (s16)num(0);
            bits = 0x40;
        } else {
            ignored();
        }
        break;
    case MOPar_SECGROUP:
        not_expected(ObjF_REQ_SEC_GROUP_ARG2);
        p_objectv->Arg2 = (u8)num(0);
        bits = 0x800;
        break;
    case MOPar_SECTHING:
        if (flags & ObjF_REQ_SEC_THING_ARG2) {
            p_objectv->Arg2 = (u8)num(0);
            bits = 0x800;
        } else if (flags & ObjF_REQ_SEC_THING_Y) {
            p_objectv->Y = (s16)num(0);
            bits = 0x40;
        } else {
            ignored();
        }
        break;
    case MOPar_ARG2:
        direct();
        p_objectv->Arg2 = (u8)num(0);
        bits = 0x800;
        break;
    case MOPar_STRINGINDEX:
        p_objectv->StringIndex = (u16)num(0);
        bits = 0x1000;
        break;
    case MOPar_FLAGS:
        p_objectv->Flags = (u16)num(0);
        bits = 0x2000;
        break;
    case MOPar_TEXTID:
        p_objectv->TextId = (u8)num(0);
        bits = 0x4000;
        break;
    default:
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter name \"%s\" not recognized.\n", fn, oname, pname);
        return -1;
    }
    // A repeated field is logged but not refused; by now the later value has replaced the earlier
    // one.
    if (*used & bits)
        LqWarnLog("KRVN: %s: Objective \"%s\" parameter \"%s\" overwites previously set param, used=0x%x.\n", fn,
            oname, pname, (unsigned)(*used & bits));
    *used |= bits;
    return 1;
}

// The text must begin at the objective's name, as the bank comes in separately. Returns the new
// record's index, or -1. One rejected parameter makes the result -1, yet the others are still read
// and the record stays added with whatever was stored.
int parse_next_used_objective(const char *text, u32 len, u16 bank, u8 map, u8 level)
{
    const char *fn = "parse_next_used_objective";
    Tokens tk;
    int n = tokenize_script_func(tk.list, tk.buf, sizeof(tk.buf), SCRIPT_TOKENS_LINE, text, len);
    if (n < 1) {
        LqWarnLog("KRVN: %s: Objective consists of less than 1 token.\n", fn);
        return -1;
    }
    if (n >= SCRIPT_TOKENS_LINE) {
        LqWarnLog("KRVN: %s: Objective consists of too many (%d) tokens.\n", fn, n);
        return -1;
    }
    int type = -1;
    for (int i = 0; i < OBJECTV_DEFS_COUNT && objectv_defs[i].Name != nullptr; i++) {
        if (strcasecmp(objectv_defs[i].Name, tk.list[0]) == 0) {
            type = i;
            break;
        }
    }
    // The name is settled before add_used_objective runs, so an unknown one takes up no record.
    if (type < 0) {
        LqWarnLog("KRVN: %s: Objective name \"%s\" not recognized.\n", fn, tk.list[0]);
        return -1;
    }
    u16 objectv = add_used_objective(map, level);
    if (objectv == 0)
        return -1;
    Objective *p_objectv = &game_used_objectives[objectv];
    p_objectv->Type = (u16)type;
    p_objectv->Bank = (u8)bank;
    u32 used = 0;
    int ret = objectv;
    for (int i = 1; i < n; i++) {
        if (parse_objective_param(p_objectv, &used, tk.list[i], (u32)std::strlen(tk.list[i]) + 1) < 0)
            ret = -1;
    }
    return ret;
}

int parse_netscan_obv_param(NetscanObjective *p_nsobv, const char *text, u32 len)
{
    const char *fn = "parse_netscan_obv_param";
    Tokens tk;
    int n = tokenize_script_func(tk.list, tk.buf, sizeof(tk.buf), SCRIPT_TOKENS_PARAM, text, len);
    if (n < 1) {
        LqWarnLog("KRVN: %s: Objective parameter consists of less than 1 token.\n", fn);
        return -1;
    }
    if (n >= SCRIPT_TOKENS_PARAM) {
        LqWarnLog("KRVN: %s: Objective parameter consists of too many (%d) tokens.\n", fn, n);
        return -1;
    }
    const char *pname = tk.list[0];
    int id = find_param(missions_conf_netscan_objctv_params, pname);
    if (id == 0) {
        LqWarnLog("KRVN: %s: Objective parameter name \"%s\" not recognized.\n", fn, pname);
        return -1;
    }
    // This check is what allows tk.list[1], and tk.list[3] for Coord, to be read further down.
    int need = (id == MNPar_COORD) ? 3 : 1;
    if (n - 1 < need) {
        LqWarnLog("KRVN: %s: Objective parameter \"%s\" requires %d numbers, got less.\n", fn, pname, need);
        return -1;
    }
    int v = std::atoi(tk.list[1]);
    switch (id) {
    case MNPar_COST:
        // Kept in hundreds with the remainder cut off: Cost(2550) stores 25 and is written back as
        // 2500. Reward works the same way.
        p_nsobv->Cost = (u16)(v / 100);
        break;
    case MNPar_ANIM:
        p_nsobv->Anim = (u8)v;
        break;
    case MNPar_COORD: {
        int i;
        // A point with X and Z both 0 counts as free. Coordinates that are both below 128 shift
        // down to 0, so such a point leaves its slot open for the next Coord.
        for (i = 0; i < NETSCAN_OBJECTIVE_POINTS; i++)
            if (p_nsobv->X[i] == 0 && p_nsobv->Z[i] == 0)
                break;
        if (i >= NETSCAN_OBJECTIVE_POINTS) {
            LqWarnLog("KRVN: %s: Objective parameter \"%s\" used too many times.\n", fn, pname);
            return -1;
        }
        // Stored in steps of 128 in one byte: 1000 becomes 7 and is written back as 896. The
        // middle number has to be present but is not used.
        p_nsobv->X[i] = (u8)(v >> 7);
        p_nsobv->Z[i] = (u8)(std::atoi(tk.list[3]) >> 7);
        break;
    }
    case MNPar_REWARD:
        p_nsobv->Reward = (u16)(v / 100);
        break;
    case MNPar_FLD12:
        p_nsobv->Fld12 = (u8)v;
        break;
    case MNPar_FLD13:
        p_nsobv->Fld13 = (u8)v;
        break;
    }
    return 1;
}

// Returns nsobv, which is 0 for the first entry, so callers must test for a negative result rather
// than for zero. The first token is not compared with any name.
int parse_next_netscan_objective(const char *text, u32 len, u16 nsobv)
{
    const char *fn = "parse_next_netscan_objective";
    Tokens tk;
    if (nsobv >= MISSION_NETSCAN_OBJECTIVES_COUNT) {
        LqWarnLog("KRVN: %s: Netscan objective %d beyond the table, limit %d\n", fn, (int)nsobv,
            (int)MISSION_NETSCAN_OBJECTIVES_COUNT);
        return -1;
    }
    int n = tokenize_script_func(tk.list, tk.buf, sizeof(tk.buf), SCRIPT_TOKENS_LINE, text, len);
    if (n < 1) {
        LqWarnLog("KRVN: %s: Objective consists of less than 1 token.\n", fn);
        return -1;
    }
    if (n >= SCRIPT_TOKENS_LINE) {
        LqWarnLog("KRVN: %s: Objective consists of too many (%d) tokens.\n", fn, n);
        return -1;
    }
    NetscanObjective *p_nsobv = &mission_netscan_objectives[nsobv];
    // Must come before the parameters: Coord looks for a point at 0, 0, and points left from
    // earlier contents would use up the slots.
    std::memset(p_nsobv, 0, sizeof(NetscanObjective));
    int ret = nsobv;
    for (int i = 1; i < n; i++)
        if (parse_netscan_obv_param(p_nsobv, tk.list[i], (u32)std::strlen(tk.list[i]) + 1) < 0)
            ret = -1;
    return ret;
}

namespace {

// Appends to a text buffer, never past its end.
struct TextOut {
    char *buf;
    u32 size;
    u32 len = 0;
    int params = 0;
    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (len + 1 >= size)
            return;
        va_list ap;
        va_start(ap, fmt);
        int k = std::vsnprintf(buf + len, size - len, fmt, ap);
        va_end(ap);
        // vsnprintf returns the full length even when it cuts the text. With size 10 and len 6, a
        // piece of 8 characters leaves len at 9, and later calls return at once.
        if (k > 0)
            len = (len + (u32)k < size) ? len + (u32)k : size - 1;
    }
    // Called before each parameter; the first call only counts, the later ones write the comma.
    void sep()
    {
        if (params++ > 0)
            put(", ");
    }
};

} // namespace

// Returns the length without the NUL, at most buflen - 1. A line that does not fit is cut there
// and still ends in a NUL.
int snprint_objective(char *buf, u32 buflen, const Objective *p_objectv)
{
    if (buflen == 0)
        return 0;
    buf[0] = '\0';
    TextOut out{buf, buflen};
    u32 f = p_objectv->Type < OBJECTV_DEFS_COUNT ? objectv_defs[p_objectv->Type].Flags : 0;
    out.put("P%02d = %s( ", (int)p_objectv->Bank, objective_type_name(p_objectv->Type));
    // Group, Count and Thing are three names for one field, so one of them is chosen by the same
    // flags the reader checks.
    if (f & ObjF_TGT_GROUP) {
        out.sep();
        out.put("Group(%hd)", p_objectv->Thing);
    } else if (f & ObjF_TGT_COUNT) {
        out.sep();
        out.put("Count(%hd)", p_objectv->Thing);
    } else if ((f & 0x3E) || p_objectv->Thing != 0 || p_objectv->UniqueID != 0) {
        out.sep();
        out.put("Thing(%hd,%hu)", p_objectv->Thing, p_objectv->UniqueID);
    }
    if ((f & 0x3E) == 0 && p_objectv->UniqueID != 0) {
        out.sep();
        out.put("UniqueID(%hu)", p_objectv->UniqueID);
    }
    // Written even as zeros when the kind requires it, otherwise only when a coordinate is set.
    if ((f & ObjF_REQ_COORD) || p_objectv->X != 0 || p_objectv->Y != 0 || p_objectv->Z != 0) {
        out.sep();
        out.put("Coord(%hd,%hd,%hd)", p_objectv->X, p_objectv->Y, p_objectv->Z);
    }
    if ((f & ObjF_REQ_RADIUS) || p_objectv->Radius != 0) {
        out.sep();
        out.put("Radius(%hd)", p_objectv->Radius);
    }
    // Kinds that keep an amount or a second thing in Y write it too, so that
    // the line reads back to the same record.
    if (f & ObjF_REQ_AMOUNT_Y) {
        out.sep();
        out.put("Amount(%hd)", p_objectv->Y);
    } else if (f & ObjF_REQ_SEC_THING_Y) {
        out.sep();
        out.put("SecThing(%hd)", p_objectv->Y);
    }
    // The tests follow the reader's order, Amount before the others. The plain Arg2 form serves
    // kinds that have no name for the value; reading it back logs a message but stores the number.
    if (f & ObjF_REQ_AMOUNT_ARG2) {
        out.sep();
        out.put("Amount(%d)", (int)p_objectv->Arg2);
    } else if (f & ObjF_REQ_SEC_GROUP_ARG2) {
        out.sep();
        out.put("SecGroup(%d)", (int)p_objectv->Arg2);
    } else if (f & ObjF_REQ_SEC_THING_ARG2) {
        out.sep();
        out.put("SecThing(%d)", (int)p_objectv->Arg2);
    } else if (p_objectv->Arg2 != 0) {
        out.sep();
        out.put("Arg2(%d)", (int)p_objectv->Arg2);
    }
    if (p_objectv->StringIndex != 0) {
        out.sep();
        out.put("StringIndex(%hu)", p_objectv->StringIndex);
    }
    if (p_objectv->Flags != 0) {
        out.sep();
        out.put("Flags(%hu)", p_objectv->Flags);
    }
    if (p_objectv->TextId != 0) {
        out.sep();
        out.put("TextId(%d)", (int)p_objectv->TextId);
    }
    const u8 *f1b = p_objectv->field_1B;
    if (f1b[0] | f1b[1] | f1b[2] | f1b[3]) {
        out.sep();
        out.put("field_1B(%d,%d,%d,%d)", f1b[0], f1b[1], f1b[2], f1b[3]);
    }
    if (p_objectv->field_1F != 0) {
        out.sep();
        out.put("field_1F(%d)", (int)p_objectv->field_1F);
    }
    out.put(" )");
    return (int)out.len;
}

int snprint_netscan_objctv(char *buf, u32 buflen, const NetscanObjective *p_nsobv, u16 nsobv)
{
    if (buflen == 0)
        return 0;
    buf[0] = '\0';
    TextOut out{buf, buflen};
    // The name follows from Anim alone. The reader does not look at it and restores Anim from its
    // own parameter.
    out.put("N%02d = %s( ", (int)nsobv, p_nsobv->Anim != 0 ? "NETSCAN_OBJ_VIDEO" : "NETSCAN_OBJ_TARGET");
    if (p_nsobv->Cost != 0) {
        out.sep();
        out.put("Cost(%d)", (int)p_nsobv->Cost * 100);
    }
    for (int i = 0; i < NETSCAN_OBJECTIVE_POINTS; i++) {
        // Free points are skipped, so gaps close on reading back: points 0 and 2 return as 0 and
        // 1.
        if (p_nsobv->X[i] == 0 && p_nsobv->Z[i] == 0)
            continue;
        out.sep();
        out.put("Coord(%d,0,%d)", (int)p_nsobv->X[i] * 128, (int)p_nsobv->Z[i] * 128);
    }
    if (p_nsobv->Anim != 0) {
        out.sep();
        out.put("Anim(%hu)", (u16)p_nsobv->Anim);
    }
    if (p_nsobv->Reward != 0) {
        out.sep();
        out.put("Reward(%d)", (int)p_nsobv->Reward * 100);
    }
    if (p_nsobv->Fld12 != 0) {
        out.sep();
        out.put("Fld12(%hu)", (u16)p_nsobv->Fld12);
    }
    if (p_nsobv->Fld13 != 0) {
        out.sep();
        out.put("Fld13(%hu)", (u16)p_nsobv->Fld13);
    }
    out.put(" )");
    return (int)out.len;
}
