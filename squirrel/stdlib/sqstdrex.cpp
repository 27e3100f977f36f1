// The pattern engine behind the `regexp` class.
//
// A pattern compiles to a small tree (sequences of nodes, groups holding alternatives, repeats
// holding one node) and is matched by backtracking with explicit continuations: each node
// matches and then calls "the rest of the pattern". Repeats are greedy and give characters back
// one at a time, so `a.*b` finds the last b. A repeat of a single-character node is handled in a
// loop, which keeps the recursion depth independent of the text length in the common cases; a
// depth limit turns pathological patterns into "no match" instead of exhausting the stack.
//
// Dialect: literals, `.`, `^`, `$`, `|`, `( )`, `(?: )`, `[ ]`, `[^ ]` with ranges, `* + ? {n}
// {n,} {n,m}`, escapes `\t \n \r \f`, classes `\a \A \w \W \s \S \d \D \x \X \c \C \p \P \l \u`
// and `\b \B`. Character classes follow the C locale (ASCII).
#include "sqstdstring.h"
#include "sqstdstream.h"

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class EKind { Char, Any, Class, Bol, Eol, WordBoundary, NotWordBoundary, Group, Repeat };

struct SClassItem {
    unsigned int lo = 0, hi = 0;
    SQChar cls = 0; // a class letter (\d, \w ...) instead of a range
};

struct SNode;
using Sequence = std::vector<SNode*>;

struct SNode {
    EKind kind = EKind::Char;
    unsigned int ch = 0;
    bool negate = false;
    std::vector<SClassItem> items;
    int capture = -1; // groups: index of the sub-match, -1 for (?: )
    std::vector<Sequence> alternatives;
    SNode* child = nullptr; // repeats
    int min = 0, max = -1;  // max -1: unbounded
};

const int kMaxRepeatCount = 0xFFFE;
const int kMaxDepth = 8000;
const int kMaxNesting = 500;

bool IsClassLetter(SQChar c)
{
    switch (c) {
    case 'a': case 'A': case 'w': case 'W': case 's': case 'S': case 'd': case 'D':
    case 'x': case 'X': case 'c': case 'C': case 'p': case 'P': case 'l': case 'u':
        return true;
    default:
        return false;
    }
}

bool IsAlpha(unsigned int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned int c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsWordChar(unsigned int c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsCntrl(unsigned int c) { return c < 32 || c == 127; }
bool IsPunct(unsigned int c) { return c > 32 && c < 127 && !IsAlpha(c) && !IsDigit(c); }
bool IsXDigit(unsigned int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool MatchClassLetter(SQChar cls, unsigned int c)
{
    switch (cls) {
    case 'a': return IsAlpha(c);
    case 'A': return !IsAlpha(c);
    case 'w': return IsWordChar(c);
    case 'W': return !IsWordChar(c);
    case 's': return IsSpace(c);
    case 'S': return !IsSpace(c);
    case 'd': return IsDigit(c);
    case 'D': return !IsDigit(c);
    case 'x': return IsXDigit(c);
    case 'X': return !IsXDigit(c);
    case 'c': return IsCntrl(c);
    case 'C': return !IsCntrl(c);
    case 'p': return IsPunct(c);
    case 'P': return !IsPunct(c);
    case 'l': return c >= 'a' && c <= 'z';
    case 'u': return c >= 'A' && c <= 'Z';
    default: return false;
    }
}

bool MatchesChar(const SNode* n, unsigned int c)
{
    switch (n->kind) {
    case EKind::Char:
        return c == n->ch;
    case EKind::Any:
        return true;
    case EKind::Class: {
        bool in = false;
        for (const SClassItem& it : n->items) {
            if (it.cls ? MatchClassLetter(it.cls, c) : (c >= it.lo && c <= it.hi)) {
                in = true;
                break;
            }
        }
        return in != n->negate;
    }
    default:
        return false;
    }
}

bool IsSingleChar(const SNode* n)
{
    return n->kind == EKind::Char || n->kind == EKind::Any || n->kind == EKind::Class;
}

struct SCompileError {
    const SQChar* message;
};

} // namespace

struct SQRex {
    std::vector<std::unique_ptr<SNode>> nodes;
    SNode* root = nullptr;
    int captures = 1; // the whole match is sub-match 0
    // Last successful match, as offsets from the text start (-1: the group took no part).
    std::vector<std::pair<long, long>> matches;
    const SQChar* text = nullptr;
};

namespace {

class CParser {
public:
    CParser(SQRex& rex, const SQChar* pattern) : m_rex(rex), m_p(pattern) {}

    SNode* ParseAll()
    {
        SNode* root = NewNode(EKind::Group);
        root->capture = 0;
        ParseAlternatives(root);
        if (*m_p)
            throw SCompileError{L"unexpected character"}; // a ')' with no '('
        return root;
    }

private:
    SNode* NewNode(EKind kind)
    {
        m_rex.nodes.push_back(std::make_unique<SNode>());
        SNode* n = m_rex.nodes.back().get();
        n->kind = kind;
        return n;
    }

    void ParseAlternatives(SNode* group)
    {
        group->alternatives.push_back(ParseSequence());
        while (*m_p == '|') {
            ++m_p;
            group->alternatives.push_back(ParseSequence());
        }
    }

    Sequence ParseSequence()
    {
        Sequence seq;
        while (*m_p && *m_p != '|' && *m_p != ')') {
            SNode* atom = ParseAtom();
            if (*m_p == '*' || *m_p == '+' || *m_p == '?' || *m_p == '{') {
                SNode* rep = NewNode(EKind::Repeat);
                rep->child = atom;
                ParseQuantifier(rep);
                atom = rep;
                if (*m_p == '*' || *m_p == '+' || *m_p == '?' || *m_p == '{')
                    throw SCompileError{L"unexpected character"};
            }
            seq.push_back(atom);
        }
        return seq;
    }

    int ParseNumber()
    {
        if (!IsDigit(static_cast<unsigned int>(*m_p)))
            throw SCompileError{L"number expected"};
        int n = 0;
        while (IsDigit(static_cast<unsigned int>(*m_p))) {
            n = n * 10 + (*m_p - '0');
            if (n > kMaxRepeatCount)
                throw SCompileError{L"overflow in numeric constant"};
            ++m_p;
        }
        return n;
    }

    void ParseQuantifier(SNode* rep)
    {
        SQChar q = *m_p++;
        switch (q) {
        case '*': rep->min = 0; rep->max = -1; return;
        case '+': rep->min = 1; rep->max = -1; return;
        case '?': rep->min = 0; rep->max = 1; return;
        default: break;
        }
        rep->min = ParseNumber();
        rep->max = rep->min;
        if (*m_p == ',') {
            ++m_p;
            rep->max = *m_p == '}' ? -1 : ParseNumber();
        }
        if (*m_p != '}')
            throw SCompileError{L"expected paren"};
        ++m_p;
        if (rep->max >= 0 && rep->max < rep->min)
            throw SCompileError{L"invalid range"};
    }

    SNode* ParseAtom()
    {
        SQChar c = *m_p;
        switch (c) {
        case '(': {
            ++m_p;
            // Parsing recurses per group: bound it so a hostile pattern cannot exhaust the stack.
            if (++m_nesting > kMaxNesting)
                throw SCompileError{L"too many nested groups"};
            SNode* g = NewNode(EKind::Group);
            if (m_p[0] == '?' && m_p[1] == ':') {
                m_p += 2;
            } else {
                g->capture = m_rex.captures++;
            }
            ParseAlternatives(g);
            if (*m_p != ')')
                throw SCompileError{L"expected paren"};
            ++m_p;
            --m_nesting;
            return g;
        }
        case '[':
            ++m_p;
            return ParseClass();
        case '.':
            ++m_p;
            return NewNode(EKind::Any);
        case '^':
            ++m_p;
            return NewNode(EKind::Bol);
        case '$':
            ++m_p;
            return NewNode(EKind::Eol);
        case '*': case '+': case '?': case '{':
            throw SCompileError{L"unexpected character"};
        case '\\': {
            ++m_p;
            SQChar e = *m_p;
            if (!e)
                throw SCompileError{L"letter expected"};
            ++m_p;
            if (e == 'b')
                return NewNode(EKind::WordBoundary);
            if (e == 'B')
                return NewNode(EKind::NotWordBoundary);
            if (IsClassLetter(e)) {
                SNode* n = NewNode(EKind::Class);
                SClassItem it;
                it.cls = e;
                n->items.push_back(it);
                return n;
            }
            SNode* n = NewNode(EKind::Char);
            n->ch = EscapedChar(e);
            return n;
        }
        default: {
            ++m_p;
            SNode* n = NewNode(EKind::Char);
            n->ch = static_cast<unsigned int>(c);
            return n;
        }
        }
    }

    static unsigned int EscapedChar(SQChar e)
    {
        switch (e) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'f': return '\f';
        default: return static_cast<unsigned int>(e);
        }
    }

    // One class member: a character (escapes resolved) or a class letter.
    SClassItem ParseClassMember()
    {
        SClassItem it;
        SQChar c = *m_p;
        if (!c)
            throw SCompileError{L"unfinished range"};
        ++m_p;
        if (c == '\\') {
            SQChar e = *m_p;
            if (!e)
                throw SCompileError{L"letter expected"};
            ++m_p;
            if (IsClassLetter(e)) {
                it.cls = e;
                return it;
            }
            it.lo = it.hi = EscapedChar(e);
            return it;
        }
        it.lo = it.hi = static_cast<unsigned int>(c);
        return it;
    }

    SNode* ParseClass()
    {
        SNode* n = NewNode(EKind::Class);
        if (*m_p == '^') {
            n->negate = true;
            ++m_p;
        }
        if (*m_p == ']')
            throw SCompileError{L"empty class"};
        while (*m_p != ']') {
            if (!*m_p)
                throw SCompileError{L"unfinished range"};
            SClassItem first = ParseClassMember();
            if (m_p[0] == '-' && m_p[1] != ']') {
                ++m_p;
                if (!*m_p)
                    throw SCompileError{L"unfinished range"};
                if (first.cls)
                    throw SCompileError{L"cannot use character classes in ranges"};
                SClassItem last = ParseClassMember();
                if (last.cls)
                    throw SCompileError{L"cannot use character classes in ranges"};
                if (first.lo > last.lo)
                    throw SCompileError{L"invalid range"};
                first.hi = last.lo;
            }
            n->items.push_back(first);
        }
        ++m_p;
        return n;
    }

    SQRex& m_rex;
    const SQChar* m_p;
    int m_nesting = 0;
};

// Matching ---------------------------------------------------------------------------------------

struct SMatchState {
    const SQChar* begin;
    const SQChar* end;
    std::vector<std::pair<long, long>> caps;
    int depth = 0;
    bool aborted = false;
};

struct IContinuation {
    virtual bool Run(SMatchState& s, const SQChar* p) const = 0;

protected:
    ~IContinuation() = default;
};

bool MatchNode(SMatchState& s, const SNode* n, const SQChar* p, const IContinuation& k);

bool MatchSequence(SMatchState& s, const Sequence& seq, size_t i, const SQChar* p, const IContinuation& k);

struct SSequenceRest final : IContinuation {
    const Sequence* seq;
    size_t next;
    const IContinuation* k;
    SSequenceRest(const Sequence* s, size_t n, const IContinuation* c) : seq(s), next(n), k(c) {}
    bool Run(SMatchState& s, const SQChar* p) const override { return MatchSequence(s, *seq, next, p, *k); }
};

struct SGroupClose final : IContinuation {
    const SNode* group;
    const SQChar* start;
    const IContinuation* k;
    SGroupClose(const SNode* g, const SQChar* st, const IContinuation* c) : group(g), start(st), k(c) {}
    bool Run(SMatchState& s, const SQChar* p) const override
    {
        if (group->capture < 0)
            return k->Run(s, p);
        std::pair<long, long>& slot = s.caps[static_cast<size_t>(group->capture)];
        std::pair<long, long> saved = slot;
        slot = {static_cast<long>(start - s.begin), static_cast<long>(p - s.begin)};
        if (k->Run(s, p))
            return true;
        slot = saved;
        return false;
    }
};

bool MatchRepeat(SMatchState& s, const SNode* rep, int count, const SQChar* p, const IContinuation& k);

struct SRepeatNext final : IContinuation {
    const SNode* rep;
    int count; // iterations done including the one that just matched
    const SQChar* start;
    const IContinuation* k;
    SRepeatNext(const SNode* r, int c, const SQChar* st, const IContinuation* cont) : rep(r), count(c), start(st), k(cont) {}
    bool Run(SMatchState& s, const SQChar* p) const override
    {
        // An empty iteration beyond the minimum would repeat forever without progress.
        if (p == start && count > rep->min)
            return false;
        return MatchRepeat(s, rep, count, p, *k);
    }
};

struct SDepthGuard {
    SMatchState& s;
    explicit SDepthGuard(SMatchState& st) : s(st)
    {
        if (++s.depth > kMaxDepth)
            s.aborted = true;
    }
    ~SDepthGuard() { --s.depth; }
};

bool MatchRepeat(SMatchState& s, const SNode* rep, int count, const SQChar* p, const IContinuation& k)
{
    SDepthGuard guard(s);
    if (s.aborted)
        return false;
    if (rep->max < 0 || count < rep->max) {
        SRepeatNext next(rep, count + 1, p, &k);
        if (MatchNode(s, rep->child, p, next))
            return true;
        if (s.aborted)
            return false;
    }
    return count >= rep->min && k.Run(s, p);
}

bool WordAt(const SMatchState& s, const SQChar* p)
{
    return p >= s.begin && p < s.end && IsWordChar(static_cast<unsigned int>(*p));
}

bool MatchSequence(SMatchState& s, const Sequence& seq, size_t i, const SQChar* p, const IContinuation& k)
{
    if (i == seq.size())
        return k.Run(s, p);
    SSequenceRest rest(&seq, i + 1, &k);
    return MatchNode(s, seq[i], p, rest);
}

bool MatchNode(SMatchState& s, const SNode* n, const SQChar* p, const IContinuation& k)
{
    SDepthGuard guard(s);
    if (s.aborted)
        return false;
    switch (n->kind) {
    case EKind::Char:
    case EKind::Any:
    case EKind::Class:
        return p < s.end && MatchesChar(n, static_cast<unsigned int>(*p)) && k.Run(s, p + 1);
    case EKind::Bol:
        return p == s.begin && k.Run(s, p);
    case EKind::Eol:
        return p == s.end && k.Run(s, p);
    case EKind::WordBoundary:
        return WordAt(s, p - 1) != WordAt(s, p) && k.Run(s, p);
    case EKind::NotWordBoundary:
        return WordAt(s, p - 1) == WordAt(s, p) && k.Run(s, p);
    case EKind::Group: {
        SGroupClose close(n, p, &k);
        for (const Sequence& alt : n->alternatives) {
            if (MatchSequence(s, alt, 0, p, close))
                return true;
            if (s.aborted)
                return false;
        }
        return false;
    }
    case EKind::Repeat: {
        const SNode* c = n->child;
        if (IsSingleChar(c)) {
            long most = 0;
            const SQChar* q = p;
            while ((n->max < 0 || most < n->max) && q < s.end && MatchesChar(c, static_cast<unsigned int>(*q))) {
                ++q;
                ++most;
            }
            for (long count = most; count >= n->min; --count) {
                if (k.Run(s, p + count))
                    return true;
                if (s.aborted)
                    return false;
            }
            return false;
        }
        return MatchRepeat(s, n, 0, p, k);
    }
    }
    return false;
}

struct SAccept final : IContinuation {
    bool wholeText;
    explicit SAccept(bool whole) : wholeText(whole) {}
    bool Run(SMatchState& s, const SQChar* p) const override { return !wholeText || p == s.end; }
};

bool RunAt(SQRex* exp, SMatchState& s, const SQChar* at, bool wholeText)
{
    s.caps.assign(static_cast<size_t>(exp->captures), {-1L, -1L});
    s.depth = 0;
    SAccept accept(wholeText);
    return MatchNode(s, exp->root, at, accept);
}

} // namespace

SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error)
{
    SQRex* exp = new (std::nothrow) SQRex;
    if (!exp) {
        if (error)
            *error = L"out of memory";
        return nullptr;
    }
    try {
        CParser parser(*exp, pattern ? pattern : L"");
        exp->root = parser.ParseAll();
    } catch (const SCompileError& e) {
        if (error)
            *error = e.message;
        delete exp;
        return nullptr;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = L"out of memory";
        delete exp;
        return nullptr;
    }
    exp->matches.assign(static_cast<size_t>(exp->captures), {-1L, -1L});
    return exp;
}

void sqstd_rex_free(SQRex* exp)
{
    delete exp;
}

SQBool sqstd::RexMatchRange(SQRex* exp, const SQChar* begin, const SQChar* end)
{
    if (!exp || !begin || end < begin)
        return SQFalse;
    SMatchState s;
    s.begin = begin;
    s.end = end;
    if (!RunAt(exp, s, begin, true))
        return SQFalse;
    exp->matches = s.caps;
    exp->text = begin;
    return SQTrue;
}

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text)
{
    return text ? sqstd::RexMatchRange(exp, text, text + wcslen(text)) : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end)
{
    if (!exp || !text_begin || text_end < text_begin)
        return SQFalse;
    SMatchState s;
    s.begin = text_begin;
    s.end = text_end;
    for (const SQChar* at = text_begin; at <= text_end; ++at) {
        if (RunAt(exp, s, at, false)) {
            exp->matches = s.caps;
            exp->text = text_begin;
            if (out_begin)
                *out_begin = text_begin + s.caps[0].first;
            if (out_end)
                *out_end = text_begin + s.caps[0].second;
            return SQTrue;
        }
        if (s.aborted)
            return SQFalse;
    }
    return SQFalse;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end)
{
    if (!text)
        return SQFalse;
    return sqstd_rex_searchrange(exp, text, text + wcslen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp)
{
    return exp ? exp->captures : 0;
}

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp)
{
    if (!exp || !subexp || n < 0 || n >= exp->captures)
        return SQFalse;
    const std::pair<long, long>& m = exp->matches[static_cast<size_t>(n)];
    if (m.first < 0 || !exp->text) {
        subexp->begin = nullptr;
        subexp->len = 0;
    } else {
        subexp->begin = exp->text + m.first;
        subexp->len = static_cast<SQInteger>(m.second - m.first);
    }
    return SQTrue;
}
