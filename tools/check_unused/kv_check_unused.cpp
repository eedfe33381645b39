// Lists what the game's code reads but never writes, and the functions it
// never calls, so that a table only the tests fill, or a reset only the tests
// call, does not pass unseen. Reads the build's compile_commands.json, parses
// the game's translation units with libclang in a few threads and walks them.
//
//   kv_check_unused <build dir> <source dir> <list file> [-j N] [--all]
//
// A global (namespace scope, file static or class static) is written when it
// is on the left of an assignment, the operand of ++ or --, an element or a
// member of it is written, its address goes to a pointer or reference to
// non-const, or its definition has an initializer that is not zero or empty.
// A field is written the same ways through a member expression, when it is
// named in a constructor's initializer or a designated initializer, given by
// position in a braced initializer, given a default initializer in its
// record, or when its record is filled as bytes: a pointer to the record (or
// to an array of them) converted to a pointer to non-const bytes or void
// (file reads, memcpy), bytes viewed as the record, or the address of a
// scalar field handed to a byte reader ("bytes(&rec.First, n)"). A memset to
// zero writes nothing, and neither does a whole-record copy: both only pass
// on values that some write made. Anything else naming it is a read; sizeof
// reads nothing. A constant counts as written by its initializer.
// Approximations, each towards fewer false alarms: an operator a macro's
// body wrote counts as a write (its token is not to be had; one in an
// expression given whole as a macro's argument is read where spelled); in a
// template, a member of a parameter's type written writes every field of that
// name, and a function named there counts as called, overloads and all.
// A function is unreferenced when nothing but itself, or other unreferenced
// functions, calls it or takes its address (repeated until nothing changes).
// Destructors, virtual and defaulted functions and main are left out.
//
// Each finding is either on the list (name, then its reason) or fails the
// check; so does a list entry that names nothing found. --all prints every
// finding, listed or not. KV_CHECK_UNUSED_DEBUG=<name> prints each use of a
// global or field of that name with how it was judged and the cursors above.
#include <clang-c/CXCompilationDatabase.h>
#include <clang-c/Index.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

enum EntityKind { EK_GLOBAL, EK_FIELD, EK_FUNCTION };

struct Entity {
    EntityKind kind;
    std::string name;  // qualified for fields and members: Record::name
    std::string file;  // relative to the source dir
    unsigned line = 0;
    bool defined = false;  // the definition (functions, globals) was seen
};

// What every translation unit adds to, under one lock.
struct Facts {
    std::mutex lock;
    std::unordered_map<std::string, Entity> entities;  // by USR
    std::unordered_set<std::string> written;
    std::unordered_set<std::string> read;
    // Records filled as bytes; records with a field that has a default initializer.
    std::unordered_set<std::string> records_filled;
    std::unordered_set<std::string> records_with_default_init;
    // Globals whose only initializer is their record's default constructor.
    std::unordered_map<std::string, std::string> global_default_record;
    // Fields of each record, and the record type (arrays stripped) of each field.
    std::unordered_map<std::string, std::vector<std::string>> record_fields;
    std::unordered_map<std::string, std::string> field_record_type;
    // Functions referenced by each function; "" stands for references outside any function.
    std::unordered_map<std::string, std::unordered_set<std::string>> refs_from;
    std::unordered_set<std::string> header_decls_walked;
    // Functions named in templates, where the one meant is not known: name -> referrers.
    std::unordered_map<std::string, std::unordered_set<std::string>> name_refs;
    std::unordered_set<std::string> written_names;  // fields written in templates, by name  // "file:offset" of top-level header declarations
};

Facts facts;
std::string source_dir;  // with a trailing '/'
const char *const game_dirs[] = {"src/", "qvlibrary/", "qvlumivor/", "kvrendersoft/", "qvsoundlib/", "qvsmacklib/"};

std::string take(CXString s)
{
    const char *c = clang_getCString(s);
    std::string r = c ? c : "";
    clang_disposeString(s);
    return r;
}

bool is_game_path(const std::string &rel)
{
    for (const char *d : game_dirs)
        if (rel.compare(0, strlen(d), d) == 0)
            return true;
    return false;
}

// Per-thread state of one translation unit's walk.
struct Walk {
    CXTranslationUnit tu;
    std::vector<CXCursor> stack;  // ancestors of the cursor being visited, outermost first
    std::unordered_map<std::string, std::string> rel_of_path;  // file name -> relative path, or "" outside the game
    // Found in this unit, merged at its end.
    std::vector<std::pair<std::string, Entity>> entities;
    std::vector<std::string> written, read, filled, with_default_init, written_names;
    std::vector<std::pair<std::string, std::string>> global_default_record, field_record_type, refs, name_refs;
    std::vector<std::pair<std::string, std::vector<std::string>>> record_fields;
};

std::string rel_path(Walk &w, CXFile f)
{
    if (!f)
        return "";
    std::string name = take(clang_getFileName(f));
    auto it = w.rel_of_path.find(name);
    if (it != w.rel_of_path.end())
        return it->second;
    std::string rel;
    char *real = realpath(name.c_str(), nullptr);
    if (real) {
        std::string r = real;
        free(real);
        if (r.compare(0, source_dir.size(), source_dir) == 0) {
            rel = r.substr(source_dir.size());
            if (!is_game_path(rel))
                rel.clear();
        }
    }
    w.rel_of_path[name] = rel;
    return rel;
}

std::string cursor_rel(Walk &w, CXCursor c, unsigned *line = nullptr, unsigned *offset = nullptr)
{
    CXFile f;
    unsigned l, col, off;
    clang_getSpellingLocation(clang_getCursorLocation(c), &f, &l, &col, &off);
    if (line)
        *line = l;
    if (offset)
        *offset = off;
    return rel_path(w, f);
}

// The record a type names, arrays and typedefs seen through; "" for others.
std::string record_usr(CXType t)
{
    t = clang_getCanonicalType(t);
    while (t.kind == CXType_ConstantArray || t.kind == CXType_IncompleteArray)
        t = clang_getCanonicalType(clang_getArrayElementType(t));
    if (t.kind != CXType_Record)
        return "";
    CXCursor d = clang_getTypeDeclaration(t);
    CXCursor def = clang_getCursorDefinition(d);
    return take(clang_getCursorUSR(clang_Cursor_isNull(def) ? d : def));
}

bool is_pointer(CXType t) { return clang_getCanonicalType(t).kind == CXType_Pointer; }
bool is_array(CXType t)
{
    CXTypeKind k = clang_getCanonicalType(t).kind;
    return k == CXType_ConstantArray || k == CXType_IncompleteArray;
}
bool pointee_mutable(CXType t)
{
    t = clang_getCanonicalType(t);
    return t.kind == CXType_Pointer && !clang_isConstQualifiedType(clang_getPointeeType(t));
}
bool is_mutable_lref(CXType t)
{
    t = clang_getCanonicalType(t);
    return t.kind == CXType_LValueReference && !clang_isConstQualifiedType(clang_getPointeeType(t));
}
bool is_byte_pointer(CXType t)
{
    t = clang_getCanonicalType(t);
    if (t.kind != CXType_Pointer)
        return false;
    CXTypeKind k = clang_getCanonicalType(clang_getPointeeType(t)).kind;
    return k == CXType_Void || k == CXType_Char_S || k == CXType_Char_U || k == CXType_SChar || k == CXType_UChar;
}

bool is_function_kind(CXCursorKind k)
{
    return k == CXCursor_FunctionDecl || k == CXCursor_CXXMethod || k == CXCursor_Constructor ||
           k == CXCursor_Destructor || k == CXCursor_ConversionFunction || k == CXCursor_FunctionTemplate;
}

std::vector<CXCursor> children(CXCursor c)
{
    std::vector<CXCursor> out;
    clang_visitChildren(
        c,
        [](CXCursor k, CXCursor, CXClientData d) {
            static_cast<std::vector<CXCursor> *>(d)->push_back(k);
            return CXChildVisit_Continue;
        },
        &out);
    return out;
}

// The spelling of the first (or last) token in [from, to), "" when there is none.
std::string token_in(CXTranslationUnit tu, CXSourceLocation from, CXSourceLocation to, bool last = false)
{
    CXToken *toks = nullptr;
    unsigned n = 0;
    clang_tokenize(tu, clang_getRange(from, to), &toks, &n);
    std::string s;
    if (n)
        s = take(clang_getTokenSpelling(tu, toks[last ? n - 1 : 0]));
    clang_disposeTokens(tu, toks, n);
    return s;
}

bool is_operator_spelling(const std::string &s)
{
    static const std::set<std::string> ops = {"=", "+", "-", "*", "/", "%", "&", "|", "^", "<", ">", "<=", ">=",
        "==", "!=", "&&", "||", "<<", ">>", ",", "->*", ".*", "++", "--", "!", "~", "<=>"};
    return ops.count(s) != 0;
}

bool from_macro(CXSourceLocation l)
{
    unsigned sl, sc, el, ec;
    CXFile sf, ef;
    clang_getSpellingLocation(l, &sf, &sl, &sc, nullptr);
    clang_getExpansionLocation(l, &ef, &el, &ec, nullptr);
    return sl != el || sc != ec || !clang_File_isEqual(sf, ef);
}

// An expression a macro wrote, or one with a macro's argument at either end.
bool in_macro(CXCursor c)
{
    CXSourceRange r = clang_getCursorExtent(c);
    return from_macro(clang_getRangeStart(r)) || from_macro(clang_getRangeEnd(r));
}

// A binary operator's spelling: the token between its operands. Where a
// macro wrote it the tokens are not to be had: "?" then.
// The first token between two places as they are spelled, when both lie
// close together in one file (an expression given whole as a macro's
// argument); "" otherwise.
std::string spelled_token_between(CXTranslationUnit tu, CXSourceLocation from, CXSourceLocation to)
{
    CXFile f1, f2;
    unsigned o1, o2;
    clang_getSpellingLocation(from, &f1, nullptr, nullptr, &o1);
    clang_getSpellingLocation(to, &f2, nullptr, nullptr, &o2);
    if (!f1 || !f2 || !clang_File_isEqual(f1, f2) || o2 < o1 || o2 - o1 > 16)
        return "";
    return token_in(tu, clang_getLocationForOffset(tu, f1, o1), clang_getLocationForOffset(tu, f1, o2));
}

std::string binary_operator(Walk &w, CXCursor op)
{
    std::vector<CXCursor> k = children(op);
    if (k.size() != 2)
        return "?";
    CXSourceLocation lhs_end = clang_getRangeEnd(clang_getCursorExtent(k[0]));
    CXSourceLocation rhs_start = clang_getRangeStart(clang_getCursorExtent(k[1]));
    std::string t = in_macro(op) ? spelled_token_between(w.tu, lhs_end, rhs_start) : token_in(w.tu, lhs_end, rhs_start);
    return is_operator_spelling(t) ? t : "?";
}

// A unary operator's spelling ("++", "--", "&", "*"...), or "?" as above.
std::string unary_operator(Walk &w, CXCursor op, CXCursor operand)
{
    CXSourceRange all = clang_getCursorExtent(op);
    CXSourceRange inner = clang_getCursorExtent(operand);
    std::string t;
    if (in_macro(op)) {
        t = spelled_token_between(w.tu, clang_getRangeStart(all), clang_getRangeStart(inner));  // prefix
        if (!is_operator_spelling(t))
            t = spelled_token_between(w.tu, clang_getRangeEnd(inner), clang_getRangeEnd(all));  // postfix
        return is_operator_spelling(t) ? t : "?";
    }
    if (clang_equalLocations(clang_getRangeStart(all), clang_getRangeStart(inner)))
        t = token_in(w.tu, clang_getRangeEnd(inner), clang_getRangeEnd(all));  // postfix
    else
        t = token_in(w.tu, clang_getRangeStart(all), clang_getRangeStart(inner));
    return is_operator_spelling(t) ? t : "?";
}

const CXCursor *enclosing_function(const Walk &w)
{
    for (size_t i = w.stack.size(); i-- > 0;)
        if (is_function_kind(clang_getCursorKind(w.stack[i])))
            return &w.stack[i];
    return nullptr;
}

// The same expression, reached by two walks (cursors from two walks need not compare equal).
bool same_cursor(CXCursor a, CXCursor b)
{
    return clang_getCursorKind(a) == clang_getCursorKind(b) &&
           clang_equalRanges(clang_getCursorExtent(a), clang_getCursorExtent(b));
}

// Which argument of a call a child is, or -1 (the callee).
int argument_index(CXCursor call, CXCursor child)
{
    int n = clang_Cursor_getNumArguments(call);
    for (int i = 0; i < n; ++i)
        if (same_cursor(clang_Cursor_getArgument(call, i), child))
            return i;
    return -1;
}

// A pointer to non-const, or an array of non-const elements used as one.
bool mutable_pointer_like(CXType t)
{
    t = clang_getCanonicalType(t);
    if (t.kind == CXType_ConstantArray || t.kind == CXType_IncompleteArray)
        return !clang_isConstQualifiedType(clang_getArrayElementType(t));
    return pointee_mutable(t);
}

// Is the expression at the top of the stack (a reference to a global or a
// field) in a place that writes what it names? 0: a read, 1: a write, 2: a
// scalar field's address handed over as bytes to fill (a reader's
// "bytes(&rec.First, n)"), which fills its record from there.
int is_write(Walk &w)
{
    size_t i = w.stack.size() - 1;
    CXCursor cur = w.stack[i];
    bool ptr = false;             // cur is now a pointer to (part of) what is named
    bool scalar_address = false;  // ... taken of a scalar with &
    while (i-- > 0) {
        CXCursor p = w.stack[i];
        CXCursorKind k = clang_getCursorKind(p);
        CXType ct = clang_getCursorType(cur);
        switch (k) {
        case CXCursor_ParenExpr:
            break;
        case CXCursor_UnexposedExpr:
        case CXCursor_CStyleCastExpr:
        case CXCursor_CXXStaticCastExpr:
        case CXCursor_CXXReinterpretCastExpr:
        case CXCursor_CXXConstCastExpr: {
            CXType pt = clang_getCursorType(p);
            if (!ptr && is_array(ct) && is_pointer(pt))
                ptr = true;  // an array decays to a pointer to its first element
            else if (ptr && is_pointer(pt))
                ;  // a pointer conversion: the use decides
            else if (!ptr && clang_getCanonicalType(pt).kind == CXType_LValueReference)
                ;
            else if (!ptr && clang_equalTypes(clang_getCanonicalType(pt), clang_getCanonicalType(ct)) &&
                     k == CXCursor_UnexposedExpr && clang_getCursorKind(cur) != CXCursor_UnexposedExpr)
                return false;  // lvalue to rvalue: a read
            else
                return false;
            break;
        }
        case CXCursor_ArraySubscriptExpr: {
            std::vector<CXCursor> k2 = children(p);
            if (k2.empty() || !same_cursor(k2[0], cur))
                return false;  // the index
            if (ptr)
                ptr = false;
            else if (is_pointer(ct))
                return false;  // indexing a pointer the global holds: its pointee
            break;
        }
        case CXCursor_MemberRefExpr: {
            CXCursor ref = clang_getCursorReferenced(p);
            CXCursorKind rk = clang_getCursorKind(ref);
            if (rk == CXCursor_CXXMethod)
                return !clang_CXXMethod_isConst(ref) && !ptr;
            if (ptr)
                ptr = false;  // p->field
            else if (is_pointer(ct))
                return false;  // a field of the pointee
            break;
        }
        case CXCursor_UnaryOperator: {
            std::string op = unary_operator(w, p, cur);
            if (op == "++" || op == "--" || op == "?")
                return !ptr || op == "?";  // what a macro wrote counts as a write
            if (op == "&" && !ptr) {
                ptr = true;
                scalar_address = !is_array(ct) && clang_getCanonicalType(ct).kind != CXType_Record;
            }
            else if (op == "*" && ptr)
                ptr = false;
            else
                return false;
            break;
        }
        case CXCursor_BinaryOperator: {
            std::vector<CXCursor> k2 = children(p);
            bool lhs = !k2.empty() && same_cursor(k2[0], cur);
            std::string op = binary_operator(w, p);
            if ((op == "=" || op == "?") && lhs)
                return !ptr || op == "?";  // what a macro wrote counts as a write
            if (ptr && (op == "+" || op == "-") && is_pointer(clang_getCursorType(p)))
                break;  // pointer arithmetic: still within the array
            if (op == "=" && ptr)
                return pointee_mutable(ct);  // a pointer stored
            return false;
        }
        case CXCursor_CompoundAssignOperator: {
            std::vector<CXCursor> k2 = children(p);
            return !k2.empty() && same_cursor(k2[0], cur) && !ptr;
        }
        case CXCursor_ConditionalOperator: {
            std::vector<CXCursor> k2 = children(p);
            if (k2.empty() || same_cursor(k2[0], cur))
                return false;  // the condition
            break;
        }
        case CXCursor_CallExpr: {
            int a = argument_index(p, cur);
            CXCursor callee0 = clang_getCursorReferenced(p);
            if (scalar_address && a >= 0 && !clang_Cursor_isNull(callee0)) {
                CXType ft0 = clang_getCursorType(callee0);
                int pa = a - (clang_getCursorKind(callee0) == CXCursor_CXXMethod &&
                              clang_Cursor_getNumArguments(p) == clang_getNumArgTypes(ft0) + 1);
                if (pa >= 0 && pa < clang_getNumArgTypes(ft0) && pointee_mutable(clang_getArgType(ft0, pa)) &&
                    is_byte_pointer(clang_getArgType(ft0, pa)))
                    return 2;
            }
            if (a < 0)
                return false;
            CXCursor callee = clang_getCursorReferenced(p);
            if (clang_getCursorKind(callee) == CXCursor_CXXMethod && !ptr &&
                clang_Cursor_getNumArguments(p) == clang_getNumArgTypes(clang_getCursorType(callee)) + 1) {
                // An operator a method defines: the object is its first argument.
                if (a == 0) {
                    std::string op = take(clang_getCursorSpelling(callee));
                    if (op == "operator[]" || op == "operator*" || op == "operator->")
                        break;  // an element of it
                    return !clang_CXXMethod_isConst(callee);
                }
                --a;
            }
            CXType ft = clang_getCursorType(callee);
            if (clang_Cursor_isNull(callee) || a >= clang_getNumArgTypes(ft))
                return mutable_pointer_like(ct) && (ptr || is_array(ct));  // variadic
            CXType at = clang_getArgType(ft, a);
            if (!ptr && is_array(ct))
                return pointee_mutable(at);
            return ptr ? pointee_mutable(at) : is_mutable_lref(at);
        }
        case CXCursor_VarDecl:
        case CXCursor_FieldDecl: {
            CXType vt = clang_getCursorType(p);
            if (!ptr && is_array(ct))
                return pointee_mutable(vt) || is_mutable_lref(vt);
            return ptr ? pointee_mutable(vt) : is_mutable_lref(vt);
        }
        case CXCursor_ReturnStmt: {
            const CXCursor *f = enclosing_function(w);
            if (!f)
                return false;
            CXType rt = clang_getCursorResultType(*f);
            if (!ptr && is_array(ct))
                return pointee_mutable(rt) || is_mutable_lref(rt);
            return ptr ? pointee_mutable(rt) : is_mutable_lref(rt);
        }
        case CXCursor_CXXForRangeStmt: {
            for (CXCursor c : children(p))
                if (clang_getCursorKind(c) == CXCursor_VarDecl)
                    return is_mutable_lref(clang_getCursorType(c));
            return false;
        }
        default:
            return mutable_pointer_like(ct) && (ptr || is_array(ct));  // a pointer stored in a table, passed on...
        }
        cur = p;
    }
    return false;
}

bool in_unevaluated(const Walk &w)
{
    for (const CXCursor &c : w.stack) {
        CXCursorKind k = clang_getCursorKind(c);
        if (k == CXCursor_UnaryExpr || k == CXCursor_CXXTypeidExpr)
            return true;  // sizeof, alignof, typeid
    }
    return false;
}

std::string usr_of(CXCursor c)
{
    CXCursor t = clang_getSpecializedCursorTemplate(c);
    return take(clang_getCursorUSR(clang_Cursor_isNull(t) ? c : t));
}

std::string qualified_name(CXCursor c)
{
    std::string name = take(clang_getCursorSpelling(c));
    CXCursor parent = clang_getCursorSemanticParent(c);
    CXCursorKind pk = clang_getCursorKind(parent);
    if (pk == CXCursor_StructDecl || pk == CXCursor_UnionDecl || pk == CXCursor_ClassDecl) {
        std::string rec = take(clang_getCursorSpelling(parent));
        if (rec.empty() || rec.find("(unnamed") != std::string::npos || rec.find("(anonymous") != std::string::npos)
            rec = "(unnamed)";
        return rec + "::" + name;
    }
    return name;
}

void note_entity(Walk &w, CXCursor c, EntityKind kind, bool definition)
{
    unsigned line;
    std::string rel = cursor_rel(w, c, &line);
    if (rel.empty())
        return;
    Entity e{kind, qualified_name(c), rel, line, definition};
    w.entities.emplace_back(usr_of(c), e);
}

bool is_global_var(CXCursor c)
{
    if (clang_getCursorKind(c) != CXCursor_VarDecl)
        return false;
    CXCursorKind pk = clang_getCursorKind(clang_getCursorSemanticParent(c));
    return pk == CXCursor_TranslationUnit || pk == CXCursor_Namespace || pk == CXCursor_StructDecl ||
           pk == CXCursor_ClassDecl || pk == CXCursor_UnionDecl;
}

// The initializer of a variable or field, or a null cursor: not an array's
// bound nor a bit-field's width, which are expressions below it too.
CXCursor initializer_of(CXCursor decl)
{
    std::vector<CXCursor> exprs;
    for (CXCursor c : children(decl))
        if (clang_isExpression(clang_getCursorKind(c)))
            exprs.push_back(c);
    size_t first = clang_getCursorKind(decl) == CXCursor_FieldDecl && clang_Cursor_isBitField(decl) ? 1 : 0;
    if (exprs.size() <= first)
        return clang_getNullCursor();
    CXCursor init = exprs.back();
    if (is_array(clang_getCursorType(decl)) && !is_array(clang_getCursorType(init)) &&
        clang_getCursorKind(init) != CXCursor_InitListExpr)
        return clang_getNullCursor();
    return init;
}

// A global's definition: written when its initializer is not zero or empty.
void note_global_init(Walk &w, CXCursor var, const std::string &usr)
{
    CXCursor init = initializer_of(var);
    if (clang_Cursor_isNull(init))
        return;
    CXCursor e = init;
    while (clang_getCursorKind(e) == CXCursor_UnexposedExpr || clang_getCursorKind(e) == CXCursor_ParenExpr) {
        std::vector<CXCursor> k = children(e);
        if (k.size() != 1)
            break;
        e = k[0];
    }
    CXCursorKind k = clang_getCursorKind(e);
    if (clang_isConstQualifiedType(clang_getCursorType(var)))
        ;  // a constant: its initializer is its value, zero or not
    else if (k == CXCursor_InitListExpr && children(e).empty())
        return;
    else if (k == CXCursor_CallExpr && clang_Cursor_getNumArguments(e) == 0 &&
        clang_getCursorKind(clang_getCursorReferenced(e)) == CXCursor_Constructor) {
        std::string rec = record_usr(clang_getCursorType(var));
        if (!rec.empty())
            w.global_default_record.emplace_back(usr, rec);
        return;
    }
    else if (k == CXCursor_IntegerLiteral || k == CXCursor_FloatingLiteral || k == CXCursor_CXXNullPtrLiteralExpr ||
        k == CXCursor_CXXBoolLiteralExpr || k == CXCursor_GNUNullExpr) {
        CXEvalResult r = clang_Cursor_Evaluate(e);
        bool zero = false;
        if (r) {
            CXEvalResultKind rk = clang_EvalResult_getKind(r);
            zero = (rk == CXEval_Int && clang_EvalResult_getAsLongLong(r) == 0) ||
                   (rk == CXEval_Float && clang_EvalResult_getAsDouble(r) == 0.0);
            clang_EvalResult_dispose(r);
        }
        if (zero || k == CXCursor_CXXNullPtrLiteralExpr || k == CXCursor_GNUNullExpr)
            return;
    }
    w.written.push_back(usr);
}

bool is_memset_to_zero(const Walk &w)
{
    for (size_t i = w.stack.size(); i-- > 0;) {
        CXCursor c = w.stack[i];
        if (clang_getCursorKind(c) != CXCursor_CallExpr)
            continue;
        if (take(clang_getCursorSpelling(clang_getCursorReferenced(c))) != "memset" ||
            clang_Cursor_getNumArguments(c) < 2)
            return false;
        CXEvalResult r = clang_Cursor_Evaluate(clang_Cursor_getArgument(c, 1));
        bool zero = r && clang_EvalResult_getKind(r) == CXEval_Int && clang_EvalResult_getAsLongLong(r) == 0;
        if (r)
            clang_EvalResult_dispose(r);
        return zero;
    }
    return false;
}

// A pointer cast that fills a record as bytes, or views bytes as a record.
void note_cast(Walk &w, CXCursor cast)
{
    std::vector<CXCursor> k = children(cast);
    if (k.empty())
        return;
    CXType to = clang_getCursorType(cast), from = clang_getCursorType(k.back());
    if (!is_pointer(to))
        return;
    CXType from_pointee;
    if (is_array(from))
        from_pointee = clang_getArrayElementType(clang_getCanonicalType(from));
    else if (is_pointer(from))
        from_pointee = clang_getPointeeType(clang_getCanonicalType(from));
    else
        return;
    std::string to_rec = record_usr(clang_getPointeeType(clang_getCanonicalType(to)));
    std::string from_rec = record_usr(from_pointee);
    if (to_rec == from_rec)
        return;
    bool reinterpret = clang_getCursorKind(cast) == CXCursor_CXXReinterpretCastExpr ||
                       clang_getCursorKind(cast) == CXCursor_CStyleCastExpr;
    if (!from_rec.empty() && pointee_mutable(to) && (is_byte_pointer(to) || reinterpret) && !is_memset_to_zero(w))
        w.filled.push_back(from_rec);
    CXTypeKind fk = clang_getCanonicalType(from_pointee).kind;
    bool from_bytes = fk == CXType_Void || fk == CXType_Char_S || fk == CXType_Char_U || fk == CXType_SChar || fk == CXType_UChar;
    if (!to_rec.empty() && (from_bytes || reinterpret))
        w.filled.push_back(to_rec);
}

// A braced initializer of a record gives its first fields, in order.
void note_init_list(Walk &w, CXCursor list)
{
    CXType t = clang_getCanonicalType(clang_getCursorType(list));
    if (t.kind != CXType_Record && !w.stack.empty())
        t = clang_getCanonicalType(clang_getCursorType(w.stack.back()));  // in a template: T{...}
    if (t.kind != CXType_Record)
        return;
    size_t given = 0;
    for (CXCursor c : children(list))
        if (clang_isExpression(clang_getCursorKind(c)))
            ++given;
    struct Fields {
        std::vector<std::string> usr;
    } f;
    clang_Type_visitFields(
        t,
        [](CXCursor c, CXClientData d) {
            static_cast<Fields *>(d)->usr.push_back(take(clang_getCursorUSR(c)));
            return CXVisit_Continue;
        },
        &f);
    for (size_t i = 0; i < given && i < f.usr.size(); ++i)
        w.written.push_back(f.usr[i]);
}

void note_record(Walk &w, CXCursor rec)
{
    if (!clang_isCursorDefinition(rec))
        return;
    std::string usr = take(clang_getCursorUSR(rec));
    std::vector<std::string> fields;
    for (CXCursor c : children(rec)) {
        if (clang_getCursorKind(c) != CXCursor_FieldDecl)
            continue;
        std::string fu = take(clang_getCursorUSR(c));
        fields.push_back(fu);
        std::string ft = record_usr(clang_getCursorType(c));
        if (!ft.empty())
            w.field_record_type.emplace_back(fu, ft);
    }
    w.record_fields.emplace_back(usr, fields);
}

void note_reference(Walk &w, CXCursor c)
{
    CXCursorKind ck = clang_getCursorKind(c);
    if (ck == CXCursor_OverloadedDeclRef) {
        // A call in a template, not yet resolved: every overload it may mean.
        const CXCursor *f = enclosing_function(w);
        std::string from = f ? usr_of(*f) : "";
        for (unsigned i = 0, n = clang_getNumOverloadedDecls(c); i < n; ++i) {
            std::string to = usr_of(clang_getOverloadedDecl(c, i));
            if (from != to)
                w.refs.emplace_back(from, to);
        }
        return;
    }
    CXCursor ref = clang_getCursorReferenced(c);
    if (clang_Cursor_isNull(ref)) {
        if (ck == CXCursor_CallExpr) {
            // A call in a template of what its parameter's type calls: a function object's call operator.
            const CXCursor *f = enclosing_function(w);
            w.name_refs.emplace_back(f ? usr_of(*f) : "", "operator()");
        }
        if (ck == CXCursor_MemberRefExpr || ck == CXCursor_DeclRefExpr) {
            // A member function of a template's parameter type, called by name.
            CXSourceRange r = clang_getCursorExtent(c);
            std::string name = take(clang_getCursorSpelling(c));
            if (name.empty() && !in_macro(c))
                name = token_in(w.tu, clang_getRangeStart(r), clang_getRangeEnd(r), true);
            const CXCursor *f = enclosing_function(w);
            if (!name.empty())
                w.name_refs.emplace_back(f ? usr_of(*f) : "", name);
        }
        // A member of a template's parameter type: which record's is not
        // known, so a write to it writes every field of that name.
        if (clang_getCursorKind(c) == CXCursor_MemberRefExpr && !in_unevaluated(w)) {
            w.stack.push_back(c);
            CXSourceRange r = clang_getCursorExtent(c);
            std::string name = take(clang_getCursorSpelling(c));
            if (name.empty() && !in_macro(c))
                name = token_in(w.tu, clang_getRangeStart(r), clang_getRangeEnd(r), true);
            if (!name.empty() && is_write(w))
                w.written_names.push_back(name);
            w.stack.pop_back();
        }
        return;
    }
    CXCursorKind rk = clang_getCursorKind(ref);
    if (is_function_kind(rk)) {
        const CXCursor *f = enclosing_function(w);
        std::string from = f ? usr_of(*f) : "";
        std::string to = usr_of(ref);
        if (from != to)
            w.refs.emplace_back(from, to);
        return;
    }
    bool field = rk == CXCursor_FieldDecl;
    if (!field && !is_global_var(ref))
        return;
    if (in_unevaluated(w))
        return;
    std::string usr = take(clang_getCursorUSR(ref));
    if (clang_getCursorKind(c) == CXCursor_MemberRef) {
        w.written.push_back(usr);  // a constructor's initializer or a designator
        return;
    }
    w.stack.push_back(c);
    int use = is_write(w);
    w.stack.pop_back();
    bool write = use != 0;
    if (use == 2 && field)
        w.filled.push_back(take(clang_getCursorUSR(clang_getCursorSemanticParent(ref))));
    static const char *debug = getenv("KV_CHECK_UNUSED_DEBUG");
    if (debug && take(clang_getCursorSpelling(ref)) == debug) {
        unsigned line;
        std::string rel = cursor_rel(w, c, &line);
        fprintf(stderr, "%s:%u: %s %s:", rel.c_str(), line, debug, write ? "write" : "read");
        for (size_t i = w.stack.size(); i-- > 0 && i + 8 > w.stack.size();)
            fprintf(stderr, " %s", take(clang_getCursorKindSpelling(clang_getCursorKind(w.stack[i]))).c_str());
        fprintf(stderr, "\n");
    }
    if (write)
        w.written.push_back(usr);
    else
        w.read.push_back(usr);
}

void walk(Walk &w, CXCursor c);

CXChildVisitResult visit_child(CXCursor c, CXCursor, CXClientData d)
{
    walk(*static_cast<Walk *>(d), c);
    return CXChildVisit_Continue;
}

void walk(Walk &w, CXCursor c)
{
    CXCursorKind k = clang_getCursorKind(c);
    switch (k) {
    case CXCursor_VarDecl:
        if (is_global_var(c)) {
            bool def = clang_isCursorDefinition(c);
            note_entity(w, c, EK_GLOBAL, def);
            if (def)
                note_global_init(w, c, take(clang_getCursorUSR(c)));
        }
        break;
    case CXCursor_FieldDecl: {
        note_entity(w, c, EK_FIELD, true);
        if (!clang_Cursor_isNull(initializer_of(c))) {
                std::string fu = take(clang_getCursorUSR(c));
                w.written.push_back(fu);  // a default initializer
                w.with_default_init.push_back(take(clang_getCursorUSR(clang_getCursorSemanticParent(c))));
            }
        break;
    }
    case CXCursor_StructDecl:
    case CXCursor_UnionDecl:
    case CXCursor_ClassDecl:
        note_record(w, c);
        break;
    case CXCursor_FunctionDecl:
    case CXCursor_CXXMethod:
    case CXCursor_Constructor:
    case CXCursor_ConversionFunction:
    case CXCursor_FunctionTemplate:
        if (clang_isCursorDefinition(c) && !clang_CXXMethod_isVirtual(c) && !clang_CXXMethod_isDefaulted(c))
            note_entity(w, c, EK_FUNCTION, true);
        break;
    case CXCursor_DeclRefExpr:
    case CXCursor_MemberRefExpr:
    case CXCursor_MemberRef:
    case CXCursor_CallExpr:
    case CXCursor_OverloadedDeclRef:
        note_reference(w, c);
        break;
    case CXCursor_UnexposedExpr:
    case CXCursor_CStyleCastExpr:
    case CXCursor_CXXStaticCastExpr:
    case CXCursor_CXXReinterpretCastExpr:
        note_cast(w, c);
        break;
    case CXCursor_InitListExpr:
        note_init_list(w, c);
        break;
    default:
        break;
    }
    w.stack.push_back(c);
    clang_visitChildren(c, visit_child, &w);
    w.stack.pop_back();
}

// The unit's top-level declarations: those of the game's files, and each
// header's declaration once over all units.
void walk_top(Walk &w, CXCursor parent)
{
    for (CXCursor c : children(parent)) {
        CXCursorKind k = clang_getCursorKind(c);
        if (k == CXCursor_Namespace || k == CXCursor_LinkageSpec) {
            walk_top(w, c);
            continue;
        }
        unsigned offset;
        std::string rel = cursor_rel(w, c, nullptr, &offset);
        if (rel.empty())
            continue;
        if (rel.size() > 2 && rel.compare(rel.size() - 2, 2, ".h") == 0) {
            std::lock_guard<std::mutex> g(facts.lock);
            if (!facts.header_decls_walked.insert(rel + ":" + std::to_string(offset)).second)
                continue;
        }
        walk(w, c);
    }
}

void merge(Walk &w)
{
    std::lock_guard<std::mutex> g(facts.lock);
    for (auto &[usr, e] : w.entities) {
        auto [it, fresh] = facts.entities.emplace(usr, e);
        if (!fresh && e.defined && !it->second.defined)
            it->second = e;
    }
    facts.written.insert(w.written.begin(), w.written.end());
    facts.read.insert(w.read.begin(), w.read.end());
    facts.written_names.insert(w.written_names.begin(), w.written_names.end());
    facts.records_filled.insert(w.filled.begin(), w.filled.end());
    facts.records_with_default_init.insert(w.with_default_init.begin(), w.with_default_init.end());
    for (auto &p : w.global_default_record)
        facts.global_default_record.insert(p);
    for (auto &p : w.field_record_type)
        facts.field_record_type.insert(p);
    for (auto &p : w.record_fields)
        facts.record_fields.insert(p);
    for (auto &[from, to] : w.refs)
        facts.refs_from[to].insert(from);
    for (auto &[from, name] : w.name_refs)
        facts.name_refs[name].insert(from);
}

struct Unit {
    std::string file;
    std::vector<std::string> args;
};

std::atomic<size_t> next_unit{0};
std::atomic<int> parse_failures{0};

void parse_units(const std::vector<Unit> *units)
{
    CXIndex index = clang_createIndex(0, 0);
    for (;;) {
        size_t i = next_unit++;
        if (i >= units->size())
            break;
        const Unit &u = (*units)[i];
        std::vector<const char *> argv;
        for (const std::string &a : u.args)
            argv.push_back(a.c_str());
        CXTranslationUnit tu = nullptr;
        CXErrorCode err = clang_parseTranslationUnit2FullArgv(index, nullptr, argv.data(), (int)argv.size(), nullptr,
                                                              0, CXTranslationUnit_KeepGoing, &tu);
        if (err != CXError_Success || !tu) {
            fprintf(stderr, "kv_check_unused: %s: could not be parsed (error %d)\n", u.file.c_str(), (int)err);
            ++parse_failures;
            continue;
        }
        unsigned nd = clang_getNumDiagnostics(tu);
        for (unsigned d = 0; d < nd; ++d) {
            CXDiagnostic diag = clang_getDiagnostic(tu, d);
            if (clang_getDiagnosticSeverity(diag) >= CXDiagnostic_Error) {
                fprintf(stderr, "kv_check_unused: %s\n",
                        take(clang_formatDiagnostic(diag, clang_defaultDiagnosticDisplayOptions())).c_str());
                ++parse_failures;
            }
            clang_disposeDiagnostic(diag);
        }
        Walk w;
        w.tu = tu;
        walk_top(w, clang_getTranslationUnitCursor(tu));
        merge(w);
        clang_disposeTranslationUnit(tu);
    }
    clang_disposeIndex(index);
}

// The compile commands of the game's own sources.
bool read_units(const std::string &build_dir, std::vector<Unit> &units)
{
    CXCompilationDatabase_Error err;
    CXCompilationDatabase db = clang_CompilationDatabase_fromDirectory(build_dir.c_str(), &err);
    if (err != CXCompilationDatabase_NoError) {
        fprintf(stderr, "kv_check_unused: %s/compile_commands.json: cannot be read\n", build_dir.c_str());
        return false;
    }
    CXCompileCommands cmds = clang_CompilationDatabase_getAllCompileCommands(db);
    unsigned n = clang_CompileCommands_getSize(cmds);
    std::set<std::string> seen;
    for (unsigned i = 0; i < n; ++i) {
        CXCompileCommand cmd = clang_CompileCommands_getCommand(cmds, i);
        std::string file = take(clang_CompileCommand_getFilename(cmd));
        char *real = realpath(file.c_str(), nullptr);
        if (!real)
            continue;
        std::string r = real;
        free(real);
        if (r.compare(0, source_dir.size(), source_dir) != 0 || !is_game_path(r.substr(source_dir.size())))
            continue;
        if (!seen.insert(r).second)
            continue;
        Unit u;
        u.file = r.substr(source_dir.size());
        unsigned na = clang_CompileCommand_getNumArgs(cmd);
        for (unsigned a = 0; a < na; ++a) {
            std::string arg = take(clang_CompileCommand_getArg(cmd, a));
            // Code generation and g++'s own options mean nothing to the parse.
            if (arg == "-c" || arg.rfind("-O", 0) == 0 || arg.rfind("-g", 0) == 0 || arg.rfind("-Werror", 0) == 0 ||
                arg.rfind("-W", 0) == 0 || arg.rfind("-fsanitize", 0) == 0)
                continue;
            if (arg == "-o") {
                ++a;
                continue;
            }
            u.args.push_back(arg);
        }
        u.args.push_back("-w");
        units.push_back(u);
    }
    clang_CompileCommands_dispose(cmds);
    clang_CompilationDatabase_dispose(db);
    std::sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) { return a.file < b.file; });
    return true;
}

struct Finding {
    std::string file;
    unsigned line;
    std::string name;
    std::string what;
};

// Globals and fields read but never written.
void find_unwritten(std::vector<Finding> &out)
{
    // Records filled as bytes fill their fields, and the records those hold.
    std::vector<std::string> todo(facts.records_filled.begin(), facts.records_filled.end());
    std::unordered_set<std::string> filled;
    while (!todo.empty()) {
        std::string rec = todo.back();
        todo.pop_back();
        if (!filled.insert(rec).second)
            continue;
        auto it = facts.record_fields.find(rec);
        if (it == facts.record_fields.end())
            continue;
        for (const std::string &f : it->second) {
            facts.written.insert(f);
            auto t = facts.field_record_type.find(f);
            if (t != facts.field_record_type.end())
                todo.push_back(t->second);
        }
    }
    for (auto &[var, rec] : facts.global_default_record)
        if (facts.records_with_default_init.count(rec))
            facts.written.insert(var);
    for (auto &[usr, e] : facts.entities) {
        if (e.kind == EK_FUNCTION || !facts.read.count(usr) || facts.written.count(usr))
            continue;
        if (e.kind == EK_FIELD && facts.written_names.count(e.name.substr(e.name.rfind("::") + 2)))
            continue;
        out.push_back({e.file, e.line, e.name,
                       e.kind == EK_GLOBAL ? "global the game's code reads but never writes"
                                           : "field the game's code reads but never writes"});
    }
}

// Functions nothing calls or takes the address of but themselves or other such functions.
void find_uncalled(std::vector<Finding> &out)
{
    // A function named in a template counts as called by it (by name, overloads and all).
    for (auto &[usr, e] : facts.entities) {
        if (e.kind != EK_FUNCTION)
            continue;
        auto n = facts.name_refs.find(e.name.substr(e.name.rfind("::") == std::string::npos ? 0 : e.name.rfind("::") + 2));
        if (n != facts.name_refs.end())
            for (const std::string &from : n->second)
                if (from != usr)
                    facts.refs_from[usr].insert(from);
    }
    std::unordered_set<std::string> dead;
    for (bool changed = true; changed;) {
        changed = false;
        for (auto &[usr, e] : facts.entities) {
            if (e.kind != EK_FUNCTION || dead.count(usr) || e.name == "main")
                continue;
            bool live = false;
            auto it = facts.refs_from.find(usr);
            if (it != facts.refs_from.end())
                for (const std::string &from : it->second)
                    if (from.empty() || (!dead.count(from) && facts.entities.count(from)))
                        live = true;
            if (it != facts.refs_from.end() && !live) {
                // Referenced only from functions outside the game's code (library headers): live.
                for (const std::string &from : it->second)
                    if (!facts.entities.count(from))
                        live = true;
            }
            if (!live) {
                dead.insert(usr);
                changed = true;
            }
        }
    }
    for (const std::string &usr : dead) {
        const Entity &e = facts.entities[usr];
        auto it = facts.refs_from.find(usr);
        if (it == facts.refs_from.end()) {
            out.push_back({e.file, e.line, e.name, "function the game's code never calls nor takes the address of"});
            continue;
        }
        std::set<std::string> callers;
        for (const std::string &from : it->second)
            if (facts.entities.count(from))
                callers.insert(facts.entities[from].name);
        std::string what = "function used only by functions the game never calls:";
        for (const std::string &c : callers)
            what += " " + c;
        out.push_back({e.file, e.line, e.name, what});
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: kv_check_unused <build dir> <source dir> <list file> [-j N] [--all]\n");
        return 2;
    }
    std::string build_dir = argv[1], list_file = argv[3];
    int jobs = 2;
    bool all = false;
    for (int i = 4; i < argc; ++i) {
        if (!strcmp(argv[i], "-j") && i + 1 < argc)
            jobs = std::max(1, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--all"))
            all = true;
    }
    char *real = realpath(argv[2], nullptr);
    if (!real) {
        fprintf(stderr, "kv_check_unused: %s: no such directory\n", argv[2]);
        return 2;
    }
    source_dir = std::string(real) + "/";
    free(real);

    // The list: one entry a line, the name and then its reason; '#' starts a comment line.
    std::map<std::string, unsigned> listed;  // name -> line in the list
    {
        std::ifstream in(list_file);
        if (!in) {
            fprintf(stderr, "kv_check_unused: %s: cannot be read\n", list_file.c_str());
            return 2;
        }
        std::string line;
        unsigned n = 0;
        bool bad = false;
        while (std::getline(in, line)) {
            ++n;
            size_t s = line.find_first_not_of(" \t");
            if (s == std::string::npos || line[s] == '#')
                continue;
            size_t e = line.find_first_of(" \t", s);
            size_t r = e == std::string::npos ? e : line.find_first_not_of(" \t", e);
            std::string name = line.substr(s, e == std::string::npos ? e : e - s);
            if (r == std::string::npos) {
                fprintf(stderr, "%s:%u: %s: an entry needs its reason after the name\n", list_file.c_str(), n,
                        name.c_str());
                bad = true;
            } else if (!listed.emplace(name, n).second) {
                fprintf(stderr, "%s:%u: %s: listed twice\n", list_file.c_str(), n, name.c_str());
                bad = true;
            }
        }
        if (bad)
            return 1;
    }

    auto start = std::chrono::steady_clock::now();
    std::vector<Unit> units;
    if (!read_units(build_dir, units) || units.empty()) {
        fprintf(stderr, "kv_check_unused: %s: no compile commands for the game's sources\n", build_dir.c_str());
        return 2;
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; ++i)
        threads.emplace_back(parse_units, &units);
    for (std::thread &t : threads)
        t.join();
    if (parse_failures) {
        fprintf(stderr, "kv_check_unused: %d errors parsing the game's sources: the check needs a clean parse\n",
                parse_failures.load());
        return 2;
    }

    std::vector<Finding> found;
    find_unwritten(found);
    find_uncalled(found);
    std::sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return a.file != b.file ? a.file < b.file : a.line != b.line ? a.line < b.line : a.name < b.name;
    });
    int failures = 0;
    std::set<std::string> seen;
    for (const Finding &f : found) {
        bool on_list = listed.count(f.name);
        seen.insert(f.name);
        if (all || !on_list)
            printf("%s:%u: %s: %s%s\n", f.file.c_str(), f.line, f.name.c_str(), f.what.c_str(),
                   on_list ? " (listed)" : "");
        if (!on_list)
            ++failures;
    }
    for (auto &[name, line] : listed)
        if (!seen.count(name)) {
            printf("%s:%u: %s: listed, but no longer found: take its entry off the list\n", list_file.c_str(), line,
                   name.c_str());
            ++failures;
        }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr, "kv_check_unused: %zu units, %zu findings (%zu listed), %d failing, %.0f s\n", units.size(),
            found.size(), listed.size(), failures, secs);
    if (failures)
        printf("kv_check_unused: %d findings not on %s, or entries it no longer finds.\n"
               "Mend the game (write what it reads; call the function, or remove it), or add a line to the list:\n"
               "the name as printed, then the reason it stays.\n",
               failures, list_file.c_str());
    return failures ? 1 : 0;
}
