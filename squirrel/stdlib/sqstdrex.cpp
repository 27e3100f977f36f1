// The pattern engine behind the `regexp` class.
//
// A pattern compiles to a list of nodes; an element points at the element after it in its
// sequence. Matching never goes back: every node either matches at the position it is given,
// moving on, or fails, and a failure is final for that start position. A repeat takes as many
// repetitions as it may, except that once it has enough it stops where the element after it
// would match (the next one in its sequence, or the one after its group); an alternative is the
// first branch that matches. The work is therefore bounded by the pattern's size times the text's
// length for each start, and a step limit turns anything worse into "no match".
//
// Dialect: literals, `.`, `^` (at the start of the pattern, a group or a branch), `$`, `|`,
// `( )`, `(?: )`, `[ ]`, `[^ ]` with ranges, `* + ? {n} {n,} {n,m}`, escapes `\t \n \r \f \v`,
// classes `\a \A \w \W \s \S \d \D \x \X \c \C \p \P \l \u` and `\b \B`. Character classes
// follow the C locale (ASCII).
#include "sqstdstring.h"
#include "sqstdstream.h"

#include <new>
#include <utility>
#include <vector>

namespace {

enum class EKind { Char, Any, Class, Bol, Eol, WordBoundary, NotWordBoundary, Group, Or, Repeat };

struct SClassItem {
    unsigned int lo = 0, hi = 0;
    SQChar cls = 0;  // a class letter (\d, \w ...) instead of a range
};

const int kNone = -1;
const unsigned int kUnbounded = 0xFFFF;  // a repeat's maximum that stands for "no limit"

struct SNode {
    EKind kind = EKind::Char;
    int next = kNone;  // the element after this one in its sequence
    unsigned int ch = 0;
    bool negate = false;
    std::vector<SClassItem> items;
    int capture = kNone;              // groups: index of the sub-match, kNone for (?: )
    int left = kNone, right = kNone;  // groups and repeats: left is the body; alternatives: both
    unsigned int min = 0, max = 0;    // repeats
};

const int kMaxNesting = 500;
const int kMaxDepth = 4000;
const long kMaxSteps = 20000000;

bool IsClassLetter(SQChar c) {
    switch (c) {
        case 'a':
        case 'A':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'd':
        case 'D':
        case 'x':
        case 'X':
        case 'c':
        case 'C':
        case 'p':
        case 'P':
        case 'l':
        case 'u':
            return true;
        default:
            return false;
    }
}

bool IsAlpha(unsigned int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned int c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(unsigned int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsAlnum(unsigned int c) {
    return IsAlpha(c) || IsDigit(c);
}
bool IsCntrl(unsigned int c) {
    return c < 32 || c == 127;
}
bool IsPunct(unsigned int c) {
    return c > 32 && c < 127 && !IsAlnum(c);
}
bool IsXDigit(unsigned int c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool MatchClassLetter(SQChar cls, unsigned int c) {
    switch (cls) {
        case 'a':
            return IsAlpha(c);
        case 'A':
            return !IsAlpha(c);
        case 'w':
            return IsAlnum(c) || c == '_';
        case 'W':
            return !(IsAlnum(c) || c == '_');
        case 's':
            return IsSpace(c);
        case 'S':
            return !IsSpace(c);
        case 'd':
            return IsDigit(c);
        case 'D':
            return !IsDigit(c);
        case 'x':
            return IsXDigit(c);
        case 'X':
            return !IsXDigit(c);
        case 'c':
            return IsCntrl(c);
        case 'C':
            return !IsCntrl(c);
        case 'p':
            return IsPunct(c);
        case 'P':
            return !IsPunct(c);
        case 'l':
            return c >= 'a' && c <= 'z';
        case 'u':
            return c >= 'A' && c <= 'Z';
        default:
            return false;
    }
}

struct SCompileError {
    const SQChar* message;
};

}  // namespace

struct SQRex {
    std::vector<SNode> nodes;
    int root = kNone;
    int captures = 1;  // the whole match is sub-match 0
    // The last match: per sub-match its begin (-1: not set) and length, as offsets in the text.
    std::vector<std::pair<long, long>> matches;
    const SQChar* text = nullptr;
};

namespace {

class CParser {
public:
    CParser(SQRex& rex, const SQChar* pattern) : m_rex(rex), m_p(pattern) {}

    int ParseAll() {
        int root = NewNode(EKind::Group);
        m_rex.nodes[static_cast<size_t>(root)].capture = 0;
        int body = ParseBranch();
        m_rex.nodes[static_cast<size_t>(root)].left = body;
        if (*m_p) throw SCompileError{L"unexpected character"};
        return root;
    }

private:
    SNode& Node(int n) { return m_rex.nodes[static_cast<size_t>(n)]; }

    int NewNode(EKind kind) {
        m_rex.nodes.emplace_back();
        m_rex.nodes.back().kind = kind;
        return static_cast<int>(m_rex.nodes.size() - 1);
    }

    // A sequence, with the rest of an alternation after a '|' (which makes an Or of the two).
    // Built in a loop: a pattern may hold any number of '|'.
    int ParseBranch() {
        int head = kNone;
        int lastAlt = kNone;
        for (;;) {
            int first = kNone;
            if (*m_p == '^') {
                ++m_p;
                first = NewNode(EKind::Bol);
            }
            int seq = ParseSequence();
            if (first != kNone)
                Node(first).next = seq;
            else
                first = seq;
            if (*m_p != '|') {
                if (lastAlt == kNone) return first;
                Node(lastAlt).right = first;
                return head;
            }
            ++m_p;
            int alt = NewNode(EKind::Or);
            Node(alt).left = first;
            if (lastAlt == kNone)
                head = alt;
            else
                Node(lastAlt).right = alt;
            lastAlt = alt;
        }
    }

    // One element at least; the first may be any character, taken literally.
    int ParseSequence() {
        int first = ParseElement();
        int last = first;
        while (*m_p && *m_p != '|' && *m_p != ')' && *m_p != '*' && *m_p != '+') {
            int e = ParseElement();
            Node(last).next = e;
            last = e;
        }
        return first;
    }

    unsigned int ParseNumber() {
        if (!IsDigit(static_cast<unsigned int>(*m_p))) throw SCompileError{L"number expected"};
        unsigned long n = 0;
        int digits = 0;
        while (IsDigit(static_cast<unsigned int>(*m_p))) {
            if (++digits >= 10) throw SCompileError{L"overflow in numeric constant"};
            n = n * 10 + static_cast<unsigned long>(*m_p - '0');
            ++m_p;
        }
        return static_cast<unsigned int>(n & 0xFFFF);
    }

    int ParseElement() {
        int e = ParseAtom();
        unsigned int min = 0, max = 0;
        switch (*m_p) {
            case '*':
                min = 0;
                max = kUnbounded;
                ++m_p;
                break;
            case '+':
                min = 1;
                max = kUnbounded;
                ++m_p;
                break;
            case '?':
                min = 0;
                max = 1;
                ++m_p;
                break;
            case '{':
                ++m_p;
                min = ParseNumber();
                max = min;
                if (*m_p == ',') {
                    ++m_p;
                    max = IsDigit(static_cast<unsigned int>(*m_p)) ? ParseNumber() : kUnbounded;
                }
                if (*m_p != '}') throw SCompileError{L", or } expected"};
                ++m_p;
                break;
            default:
                return e;
        }
        int rep = NewNode(EKind::Repeat);
        Node(rep).left = e;
        Node(rep).min = min;
        Node(rep).max = max;
        return rep;
    }

    int ParseAtom() {
        SQChar c = *m_p;
        switch (c) {
            case 0:
                throw SCompileError{L"letter expected"};
            case '(': {
                ++m_p;
                if (++m_nesting > kMaxNesting) throw SCompileError{L"too many nested groups"};
                int g = NewNode(EKind::Group);
                if (*m_p == '?') {
                    ++m_p;
                    if (*m_p != ':') throw SCompileError{L"expected paren"};
                    ++m_p;
                } else {
                    Node(g).capture = m_rex.captures++;
                }
                int body = ParseBranch();
                Node(g).left = body;
                if (*m_p != ')') throw SCompileError{L"expected paren"};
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
            case '$':
                ++m_p;
                return NewNode(EKind::Eol);
            case '\\': {
                ++m_p;
                SQChar e = *m_p;
                if (!e) throw SCompileError{L"letter expected"};
                ++m_p;
                if (e == 'b') return NewNode(EKind::WordBoundary);
                if (e == 'B') return NewNode(EKind::NotWordBoundary);
                if (IsClassLetter(e)) {
                    int n = NewNode(EKind::Class);
                    SClassItem it;
                    it.cls = e;
                    Node(n).items.push_back(it);
                    return n;
                }
                int n = NewNode(EKind::Char);
                Node(n).ch = EscapedChar(e);
                return n;
            }
            default: {
                ++m_p;
                int n = NewNode(EKind::Char);
                Node(n).ch = static_cast<unsigned int>(c);
                return n;
            }
        }
    }

    static unsigned int EscapedChar(SQChar e) {
        switch (e) {
            case 't':
                return '\t';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 'f':
                return '\f';
            case 'v':
                return '\v';
            default:
                return static_cast<unsigned int>(e);
        }
    }

    // One member of a set: a character (escapes resolved) or a class letter.
    SClassItem ParseClassMember() {
        SClassItem it;
        SQChar c = *m_p;
        if (!c) throw SCompileError{L"letter expected"};
        ++m_p;
        if (c == '\\') {
            SQChar e = *m_p;
            if (!e) throw SCompileError{L"letter expected"};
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

    int ParseClass() {
        int n = NewNode(EKind::Class);
        if (*m_p == '^') {
            Node(n).negate = true;
            ++m_p;
        }
        if (*m_p == ']') throw SCompileError{L"empty class"};
        bool leading = true;
        while (*m_p != ']') {
            if (!*m_p) throw SCompileError{L"letter expected"};
            SClassItem first;
            if (leading && *m_p == '-') {
                ++m_p;
                first.lo = first.hi = '-';
            } else {
                first = ParseClassMember();
            }
            leading = false;
            if (*m_p == '-') {
                ++m_p;
                if (first.cls) throw SCompileError{L"cannot use character classes in ranges"};
                SClassItem last = ParseClassMember();  // even a ']' ends the range
                if (last.cls) throw SCompileError{L"cannot use character classes in ranges"};
                first.hi = last.lo;  // a reversed range never matches
            }
            Node(n).items.push_back(first);
        }
        ++m_p;
        return n;
    }

    SQRex& m_rex;
    const SQChar* m_p;
    int m_nesting = 0;
};

// Matching ---------------------------------------------------------------------------------------

class CMatcher {
public:
    CMatcher(SQRex& rex, const SQChar* bol, const SQChar* eol)
        : m_rex(rex), m_bol(bol), m_eol(eol) {}

    // The end of a match of the whole pattern at `at`, or null.
    const SQChar* Run(const SQChar* at) {
        m_rex.matches.assign(static_cast<size_t>(m_rex.captures), {-1L, 0L});
        m_nextcapture = 0;
        m_depth = 0;
        const SQChar* end = Match(m_rex.root, at, kNone);
        // Out of steps, an element failed that would have matched: what was found is not a match.
        return GaveUp() ? nullptr : end;
    }

    bool GaveUp() const { return m_steps > kMaxSteps; }

private:
    const SNode& Node(int n) const { return m_rex.nodes[static_cast<size_t>(n)]; }

    // The unit at p: the text's own, a 0 at its end (which some elements match, moving past
    // it), nothing beyond.
    bool UnitAt(const SQChar* p, unsigned int& c) const {
        if (p > m_eol) return false;
        c = p < m_eol ? static_cast<unsigned int>(*p) : 0u;
        return true;
    }

    bool InClass(const SNode& n, unsigned int c) const {
        bool in = false;
        for (const SClassItem& it : n.items) {
            if (it.cls ? MatchClassLetter(it.cls, c) : (c >= it.lo && c <= it.hi)) {
                in = true;
                break;
            }
        }
        return in != n.negate;
    }

    unsigned int Unit(const SQChar* p) const {
        return p >= m_bol && p < m_eol ? static_cast<unsigned int>(*p) : 0u;
    }

    // Boundaries are told by blanks alone, looking at the unit at p and the one after it.
    bool AtBoundary(const SQChar* p) const {
        if (p == m_bol && !IsSpace(Unit(p))) return true;
        if (p == m_eol && p > m_bol && !IsSpace(Unit(p - 1))) return true;
        return IsSpace(Unit(p)) != IsSpace(Unit(p + 1));
    }

    const SQChar* Match(int node, const SQChar* s, int next) {
        if (++m_steps > kMaxSteps || m_depth > kMaxDepth) return nullptr;
        struct SDepth {
            int& d;
            explicit SDepth(int& depth) : d(depth) { ++d; }
            ~SDepth() { --d; }
        } depth(m_depth);
        const SNode& n = Node(node);
        unsigned int c = 0;
        switch (n.kind) {
            case EKind::Char:
                return s < m_eol && static_cast<unsigned int>(*s) == n.ch ? s + 1 : nullptr;
            case EKind::Any:
                return UnitAt(s, c) ? s + 1 : nullptr;
            case EKind::Class:
                return UnitAt(s, c) && InClass(n, c) ? s + 1 : nullptr;
            case EKind::Bol:
                return s == m_bol ? s : nullptr;
            case EKind::Eol:
                return s == m_eol ? s : nullptr;
            case EKind::WordBoundary:
                return s <= m_eol && AtBoundary(s) ? s : nullptr;
            case EKind::NotWordBoundary:
                return s <= m_eol && !AtBoundary(s) ? s : nullptr;
            case EKind::Or: {
                // The branches after the first form a chain of Ors: walk it rather than recurse.
                for (int alt = node;; alt = Node(alt).right) {
                    if (const SQChar* r = MatchBranch(Node(alt).left, s)) return r;
                    if (Node(Node(alt).right).kind != EKind::Or)
                        return MatchBranch(Node(alt).right, s);
                }
            }
            case EKind::Group:
                return MatchGroup(n, s, next);
            case EKind::Repeat:
                return MatchRepeat(n, s, next);
        }
        return nullptr;
    }

    // A branch of an alternative stands alone: nothing after the alternative is looked at.
    const SQChar* MatchBranch(int first, const SQChar* s) {
        for (int e = first; e != kNone && s; e = Node(e).next) s = Match(e, s, kNone);
        return s;
    }

    // Sub-matches are taken in the order of their groups: a group takes its own only when it is
    // the next one due. So a group entered again (a repeat of it, or a look at it by a repeat
    // before it) matches without taking one, and once a group has matched, the count goes back
    // to where it stood after its own, whatever the groups inside it took.
    const SQChar* MatchGroup(const SNode& g, const SQChar* s, int next) {
        int capture = kNone;
        if (g.capture != kNone && g.capture == m_nextcapture) {
            capture = g.capture;
            m_nextcapture++;
            m_rex.matches[static_cast<size_t>(capture)] = {static_cast<long>(s - m_bol), 0L};
        }
        const int due = m_nextcapture;
        const SQChar* cur = s;
        for (int e = g.left; e != kNone; e = Node(e).next) {
            int after = Node(e).next != kNone ? Node(e).next : next;
            cur = Match(e, cur, after);
            if (!cur) {
                if (capture != kNone) m_rex.matches[static_cast<size_t>(capture)] = {-1L, 0L};
                return nullptr;
            }
        }
        m_nextcapture = due;
        if (capture != kNone)
            m_rex.matches[static_cast<size_t>(capture)].second = static_cast<long>(cur - s);
        return cur;
    }

    const SQChar* MatchRepeat(const SNode& rep, const SQChar* s, int next) {
        int stop = rep.next != kNone ? rep.next : next;
        // A following repeat that may match nothing would always let this one stop: it is not
        // looked at.
        if (stop != kNone && Node(stop).kind == EKind::Repeat && Node(stop).min == 0) stop = kNone;
        int stopnext = kNone;
        if (stop != kNone) {
            if (Node(stop).next != kNone)
                stopnext = Node(stop).next;
            else if (next != kNone && Node(next).next != kNone)
                stopnext = Node(next).next;
        }
        const bool unbounded = rep.max == kUnbounded;
        unsigned int count = 0;
        const SQChar* cur = s;
        while (unbounded || count < rep.max) {
            const SQChar* r = Match(rep.left, cur, rep.next != kNone ? rep.next : next);
            if (!r) break;
            ++count;
            if (r == cur) return cur;  // every further repetition would be this same empty one
            cur = r;
            if (stop != kNone && count >= rep.min && Match(stop, cur, stopnext)) break;
            if (cur >= m_eol) break;
        }
        return count >= rep.min ? cur : nullptr;
    }

    SQRex& m_rex;
    const SQChar* m_bol;
    const SQChar* m_eol;
    int m_nextcapture = 0;
    int m_depth = 0;
    long m_steps = 0;
};

}  // namespace

SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error) {
    SQRex* exp = new (std::nothrow) SQRex;
    if (!exp) {
        if (error) *error = L"out of memory";
        return nullptr;
    }
    try {
        CParser parser(*exp, pattern ? pattern : L"");
        exp->root = parser.ParseAll();
    } catch (const SCompileError& e) {
        if (error) *error = e.message;
        delete exp;
        return nullptr;
    } catch (const std::bad_alloc&) {
        if (error) *error = L"out of memory";
        delete exp;
        return nullptr;
    }
    exp->matches.assign(static_cast<size_t>(exp->captures), {-1L, 0L});
    return exp;
}

void sqstd_rex_free(SQRex* exp) {
    delete exp;
}

SQBool sqstd::RexMatchRange(SQRex* exp, const SQChar* begin, const SQChar* end) {
    if (!exp || !begin || end < begin) return SQFalse;
    CMatcher m(*exp, begin, end);
    exp->text = begin;
    return m.Run(begin) == end ? SQTrue : SQFalse;
}

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text) {
    return text ? sqstd::RexMatchRange(exp, text, text + wcslen(text)) : SQFalse;
}

// Start positions run over the text's units; an empty text has none.
SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end) {
    if (!exp || !text_begin || text_end <= text_begin) return SQFalse;
    CMatcher m(*exp, text_begin, text_end);
    exp->text = text_begin;
    for (const SQChar* at = text_begin; at < text_end; ++at) {
        const SQChar* e = m.Run(at);
        if (e) {
            if (out_begin) *out_begin = at;
            if (out_end) *out_end = e;
            return SQTrue;
        }
        if (m.GaveUp()) break;
    }
    return SQFalse;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin,
                        const SQChar** out_end) {
    if (!text) return SQFalse;
    return sqstd_rex_searchrange(exp, text, text + wcslen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp) {
    return exp ? exp->captures : 0;
}

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp) {
    if (!exp || !subexp || n < 0 || n >= exp->captures) return SQFalse;
    const std::pair<long, long>& m = exp->matches[static_cast<size_t>(n)];
    if (m.first < 0 || !exp->text) {
        subexp->begin = nullptr;
        subexp->len = 0;
    } else {
        subexp->begin = exp->text + m.first;
        subexp->len = static_cast<SQInteger>(m.second);
    }
    return SQTrue;
}
