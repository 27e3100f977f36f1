/*
 * Tokenizer: identifiers and keywords, numbers (decimal, octal, hex, character, float), strings
 * (escaped and verbatim), comments and operators. Integers wrap to 32 bits as the language says.
 */
#include "sqlexer.h"
#include <cwchar>
#include <cwctype>
#include <unordered_map>

// Turns a stream of characters into numbered tokens for a caller that pulls them one at a time.
// Lex() looks at the character held in _currdata, skips blanks and comments, and picks a branch by
// that character; longer forms go to ReadString(), ReadNumber() and LexBlockComment(), which leave
// the first character past their text in _currdata for the next round. The token number is the
// return value, while its payload stays in _svalue, _nvalue or _fvalue until a later token
// overwrites it. _longstr is the shared work buffer. Errors leave as an SQCompileError thrown by
// Error().
#define SQ_MAX_CHAR 0xFFFF
// A zero from the reader means end of input, so a zero character inside the source text ends it
// there too.
#define SQ_EOB 0

// The map is built on the first call and lives until the program ends, which is why Tok2Str() can
// hand out pointers into its strings.
static const std::unordered_map<std::wstring, SQInteger>& Keywords() {
    static const std::unordered_map<std::wstring, SQInteger> k = {{L"while", TK_WHILE},
                                                                  {L"do", TK_DO},
                                                                  {L"if", TK_IF},
                                                                  {L"else", TK_ELSE},
                                                                  {L"break", TK_BREAK},
                                                                  {L"continue", TK_CONTINUE},
                                                                  {L"return", TK_RETURN},
                                                                  {L"null", TK_NULL},
                                                                  {L"function", TK_FUNCTION},
                                                                  {L"local", TK_LOCAL},
                                                                  {L"for", TK_FOR},
                                                                  {L"foreach", TK_FOREACH},
                                                                  {L"in", TK_IN},
                                                                  {L"typeof", TK_TYPEOF},
                                                                  {L"delegate", TK_DELEGATE},
                                                                  {L"delete", TK_DELETE},
                                                                  {L"try", TK_TRY},
                                                                  {L"catch", TK_CATCH},
                                                                  {L"throw", TK_THROW},
                                                                  {L"clone", TK_CLONE},
                                                                  {L"yield", TK_YIELD},
                                                                  {L"resume", TK_RESUME},
                                                                  {L"switch", TK_SWITCH},
                                                                  {L"case", TK_CASE},
                                                                  {L"default", TK_DEFAULT},
                                                                  {L"this", TK_THIS},
                                                                  {L"parent", TK_PARENT},
                                                                  {L"class", TK_CLASS},
                                                                  {L"extends", TK_EXTENDS},
                                                                  {L"constructor", TK_CONSTRUCTOR},
                                                                  {L"instanceof", TK_INSTANCEOF},
                                                                  {L"vargc", TK_VARGC},
                                                                  {L"vargv", TK_VARGV},
                                                                  {L"true", TK_TRUE},
                                                                  {L"false", TK_FALSE},
                                                                  {L"static", TK_STATIC},
                                                                  {L"enum", TK_ENUM},
                                                                  {L"const", TK_CONST}};
    return k;
}

SQLexer::SQLexer(SQSharedState* ss, SQLEXREADFUNC rg, SQUserPointer up)
    : _sst(ss), _readf(rg), _up(up) {
    // Fills the lookahead, since Lex() examines _currdata before it reads anything. The plain call
    // is used instead of NEXT(), so the column stays at its starting value. A bad first character
    // throws from the constructor itself.
    Next();
}

void SQLexer::Error(const SQChar* err) {
    throw SQCompileError{err};
}

void SQLexer::Next() {
    SQInteger t = _readf(_up);
    // The check comes before the store: a value outside 0 to 0xFFFF throws and _currdata keeps the
    // character it had.
    if (t > SQ_MAX_CHAR || t < 0) Error(L"Invalid character");
    _currdata = t;
}
#define CUR_CHAR (_currdata)
// Advances the lookahead and the column together. The line number is not touched, so code that
// consumes a newline has to raise _currentline itself.
#define NEXT()            \
    {                     \
        Next();           \
        _currentcolumn++; \
    }
// The argument is expanded twice, once for the store and once for the return. Calls with side
// effects such as ReadNumber() must therefore be put in a local first, or they would consume input
// twice.
#define RETURN_TOKEN(t)         \
    {                           \
        _prevtoken = _curtoken; \
        _curtoken = t;          \
        return t;               \
    }

// Searches the keyword map by value, one entry after another. Operators, literals and identifiers
// are not in that map and give nullptr, which the caller has to expect.
const SQChar* SQLexer::Tok2Str(SQInteger tok) {
    for (auto& kv : Keywords())
        if (kv.second == tok) return kv.first.c_str();
    return nullptr;
}

// Entered with the opening slash and star already consumed. That is why a slash directly after
// them does not close the comment.
void SQLexer::LexBlockComment() {
    for (;;) {
        switch (CUR_CHAR) {
            case '*':
                NEXT();
                if (CUR_CHAR == '/') {
                    NEXT();
                    return;
                }
                continue;
            case '\n':
                _currentline++;
                NEXT();
                continue;
            case SQ_EOB:
                // Error() throws and does not return, so control cannot run on into the default
                // branch.
                Error(L"missing \"*/\" in comment");
            default:
                NEXT();
        }
    }
}

SQInteger SQLexer::Lex() {
    // The lookahead stands just behind the previous token here, so this records the line on which
    // that token ended, before newlines ahead of the next one are counted.
    _lasttokenline = _currentline;
    while (CUR_CHAR != SQ_EOB) {
        switch (CUR_CHAR) {
            case '\t':
            case '\r':
            case ' ':
                NEXT();
                continue;
            case '\n':
                _currentline++;
                // The newline is recorded as if it were a token but not returned. For "a",
                // newline, "b" the call that returns b leaves '\n' in _prevtoken, which shows a
                // caller that a line break came before it. Newlines inside block comments raise
                // the line count without leaving this mark.
                _prevtoken = _curtoken;
                _curtoken = '\n';
                NEXT();
                // Set after NEXT(), which would otherwise add one to it; the first character of
                // the new line is column 1.
                _currentcolumn = 1;
                continue;
            case '/':
                NEXT();
                switch (CUR_CHAR) {
                    case '*':
                        NEXT();
                        // The continue below belongs to the while loop, as a switch has none of
                        // its own: after a comment the search for a token goes on.
                        LexBlockComment();
                        continue;
                    // Stops in front of the newline instead of eating it, so the '\n' case still
                    // counts the line and leaves its mark in _prevtoken.
                    case '/':
                        while (CUR_CHAR != '\n' && CUR_CHAR != SQ_EOB) NEXT();
                        continue;
                    case '=':
                        NEXT();
                        RETURN_TOKEN(TK_DIVEQ);
                    case '>':
                        NEXT();
                        RETURN_TOKEN(TK_ATTR_CLOSE);
                    default:
                        // The slash is consumed and the character after it stays in the lookahead
                        // for the next call. One-character tokens are returned as their own
                        // character code.
                        RETURN_TOKEN('/');
                }
            case '=':
                NEXT();
                if (CUR_CHAR != '=') RETURN_TOKEN('=');
                NEXT();
                RETURN_TOKEN(TK_EQ);
            case '<':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_LE);
                }
                // The longest operator wins without regard to meaning: "a<-1" gives a, TK_NEWSLOT
                // and 1. A comparison with a negative number needs a space after the '<'.
                if (CUR_CHAR == '-') {
                    NEXT();
                    RETURN_TOKEN(TK_NEWSLOT);
                }
                if (CUR_CHAR == '<') {
                    NEXT();
                    RETURN_TOKEN(TK_SHIFTL);
                }
                if (CUR_CHAR == '/') {
                    NEXT();
                    RETURN_TOKEN(TK_ATTR_OPEN);
                }
                RETURN_TOKEN('<');
            case '>':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_GE);
                }
                // Up to three characters are matched, each step taken after the one before it
                // failed to finish the token. ">>>" gives TK_USHIFTR, while ">>=" gives TK_SHIFTR
                // and then a separate '='.
                if (CUR_CHAR == '>') {
                    NEXT();
                    if (CUR_CHAR == '>') {
                        NEXT();
                        RETURN_TOKEN(TK_USHIFTR);
                    }
                    RETURN_TOKEN(TK_SHIFTR);
                }
                RETURN_TOKEN('>');
            case '!':
                NEXT();
                if (CUR_CHAR != '=') RETURN_TOKEN('!');
                NEXT();
                RETURN_TOKEN(TK_NE);
            case '@': {
                NEXT();
                // Verbatim strings exist with double quotes alone; there is no verbatim character
                // constant. ReadString() expects the opening quote to be the lookahead, so it is
                // tested but not consumed here.
                if (CUR_CHAR != '"') Error(L"string expected");
                SQInteger t = ReadString('"', true);
                RETURN_TOKEN(t);
            }
            case '"':
            case '\'': {
                // The quote found also serves as the closing delimiter. With a single quote the
                // result is TK_INTEGER, not a string token.
                SQInteger t = ReadString(CUR_CHAR, false);
                RETURN_TOKEN(t);
            }
            case '{':
            case '}':
            case '(':
            case ')':
            case '[':
            case ']':
            case ';':
            case ',':
            case '?':
            case '^':
            case '~': {
                // Saved first because NEXT() overwrites the lookahead that holds the token's code.
                SQInteger ret = CUR_CHAR;
                NEXT();
                RETURN_TOKEN(ret);
            }
            case '.':
                NEXT();
                // A fraction has to start with a digit: ".5" comes out as '.' followed by the
                // integer 5.
                if (CUR_CHAR != '.') RETURN_TOKEN('.');
                NEXT();
                if (CUR_CHAR != '.') Error(L"invalid token '..'");
                NEXT();
                RETURN_TOKEN(TK_VARPARAMS);
            case '&':
                NEXT();
                if (CUR_CHAR != '&') RETURN_TOKEN('&');
                NEXT();
                RETURN_TOKEN(TK_AND);
            case '|':
                NEXT();
                if (CUR_CHAR != '|') RETURN_TOKEN('|');
                NEXT();
                RETURN_TOKEN(TK_OR);
            case ':':
                NEXT();
                if (CUR_CHAR != ':') RETURN_TOKEN(':');
                NEXT();
                RETURN_TOKEN(TK_DOUBLE_COLON);
            case '*':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_MULEQ);
                }
                RETURN_TOKEN('*');
            case '%':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_MODEQ);
                }
                RETURN_TOKEN('%');
            // The sign is not part of a number. "-5" is returned as '-' and then 5, and joining
            // them is left to the caller.
            case '-':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_MINUSEQ);
                }
                if (CUR_CHAR == '-') {
                    NEXT();
                    RETURN_TOKEN(TK_MINUSMINUS);
                }
                RETURN_TOKEN('-');
            case '+':
                NEXT();
                if (CUR_CHAR == '=') {
                    NEXT();
                    RETURN_TOKEN(TK_PLUSEQ);
                }
                if (CUR_CHAR == '+') {
                    NEXT();
                    RETURN_TOKEN(TK_PLUSPLUS);
                }
                RETURN_TOKEN('+');
            default: {
                if (iswdigit((wint_t)CUR_CHAR) && CUR_CHAR < 128) {
                    SQInteger ret = ReadNumber();
                    RETURN_TOKEN(ret);
                }
                // Names are limited to ASCII letters, digits and the underscore. The bound of 128
                // keeps the locale-dependent classification functions from admitting other
                // letters. Digits as first character were taken by the branch above.
                if ((CUR_CHAR < 128 && iswalpha((wint_t)CUR_CHAR)) || CUR_CHAR == '_') {
                    _longstr.clear();
                    do {
                        _longstr.push_back((SQChar)CUR_CHAR);
                        NEXT();
                    } while (CUR_CHAR < 128 && (iswalnum((wint_t)CUR_CHAR) || CUR_CHAR == '_'));
                    SQInteger t = GetIDType(_longstr);
                    // The constructor keyword also gets its text as a value, since it can stand
                    // where a member name is expected. For other keywords _svalue still holds an
                    // earlier token's text and must not be read.
                    if (t == TK_IDENTIFIER || t == TK_CONSTRUCTOR)
                        _svalue = SQObjectPtr(
                            SQString::Create(_sst, _longstr.c_str(), (SQInteger)_longstr.size()));
                    RETURN_TOKEN(t);
                }
                SQInteger c = CUR_CHAR;
                // Control characters stop the compile here, while other unknown ones, such as '#',
                // are returned as their own code for the caller to judge.
                if (iswcntrl((wint_t)c)) Error(L"unexpected character(control)");
                NEXT();
                RETURN_TOKEN(c);
            }
        }
    }
    // The lookahead stays at the end mark, so further calls keep returning 0.
    _prevtoken = _curtoken;
    _curtoken = 0;
    return 0;
}

// The match is exact and case sensitive: "while" is a keyword, "While" an identifier.
SQInteger SQLexer::GetIDType(const std::wstring& s) {
    auto it = Keywords().find(s);
    return it == Keywords().end() ? TK_IDENTIFIER : it->second;
}

static bool IsHex(SQInteger c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that IsHex() accepts. Setting bit 0x20 folds upper case to lower: 'F' is 0x46,
// becomes 0x66, which is 'f', and gives 5 + 10 = 15.
static SQInteger HexVal(SQInteger c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Starts with the opening quote as lookahead and ends with the character after the closing one.
// The decoded text is gathered in _longstr, so escapes count as the one character they stand for.
SQInteger SQLexer::ReadString(SQInteger ndelim, bool verbatim) {
    _longstr.clear();
    NEXT();
    if (CUR_CHAR == SQ_EOB) Error(L"unfinished string");
    for (;;) {
        while (CUR_CHAR != ndelim) {
            switch (CUR_CHAR) {
                case SQ_EOB:
                    Error(L"unfinished string");
                case '\n':
                    // A line break is kept as part of a verbatim string and counted as a line; in
                    // an ordinary string it most likely means a forgotten quote and stops the
                    // compile.
                    if (!verbatim) Error(L"newline in a constant");
                    _longstr.push_back((SQChar)CUR_CHAR);
                    NEXT();
                    _currentline++;
                    break;
                case '\\':
                    // Backslashes mean nothing in a verbatim string: @"c:\n" holds the four
                    // characters c, colon, backslash and n.
                    if (verbatim) {
                        _longstr.push_back('\\');
                        NEXT();
                        break;
                    }
                    NEXT();
                    switch (CUR_CHAR) {
                        case 'x': {
                            NEXT();
                            if (!IsHex(CUR_CHAR)) Error(L"hexadecimal number expected");
                            SQInteger v = 0;
                            // Takes one to four digits, as many as are there, so the value fits in
                            // 16 bits. "\x41" gives 65, but "\x41be" swallows the letters and
                            // gives 0x41BE; written as "\x0041be" it gives 65 followed by "be".
                            for (int n = 0; n < 4 && IsHex(CUR_CHAR); n++) {
                                v = v * 16 + HexVal(CUR_CHAR);
                                NEXT();
                            }
                            _longstr.push_back((SQChar)v);
                            break;
                        }
                        case 't':
                            _longstr.push_back('\t');
                            NEXT();
                            break;
                        case 'a':
                            _longstr.push_back('\a');
                            NEXT();
                            break;
                        case 'b':
                            _longstr.push_back('\b');
                            NEXT();
                            break;
                        case 'n':
                            _longstr.push_back('\n');
                            NEXT();
                            break;
                        case 'r':
                            _longstr.push_back('\r');
                            NEXT();
                            break;
                        case 'v':
                            _longstr.push_back('\v');
                            NEXT();
                            break;
                        case 'f':
                            _longstr.push_back('\f');
                            NEXT();
                            break;
                        case '0':
                            // Zero characters inside a string survive because its length is passed
                            // on explicitly when it is created below.
                            _longstr.push_back('\0');
                            NEXT();
                            break;
                        case '\\':
                            _longstr.push_back('\\');
                            NEXT();
                            break;
                        case '"':
                            _longstr.push_back('"');
                            NEXT();
                            break;
                        case '\'':
                            _longstr.push_back('\'');
                            NEXT();
                            break;
                        default:
                            Error(L"unrecognised escaper char");
                    }
                    break;
                default:
                    _longstr.push_back((SQChar)CUR_CHAR);
                    NEXT();
            }
        }
        NEXT();
        // A doubled quote in a verbatim string stands for one quote: @"a""b" holds a"b. One quote
        // was consumed as the possible end, the second is stored and reading resumes.
        if (verbatim && CUR_CHAR == '"') {
            _longstr.push_back('"');
            NEXT();
            continue;
        }
        break;
    }
    // A single-quoted constant must decode to exactly one character and yields its code: 'A' is
    // 65, and '\n' passes because the escape was already reduced to one character.
    if (ndelim == '\'') {
        if (_longstr.empty()) Error(L"empty constant");
        if (_longstr.size() > 1) Error(L"constant too long");
        _nvalue = (SQInteger)_longstr[0];
        return TK_INTEGER;
    }
    // Strings are interned, so equal literals end up as the same SQString.
    _svalue = SQObjectPtr(SQString::Create(_sst, _longstr.c_str(), (SQInteger)_longstr.size()));
    return TK_STRING_LITERAL;
}

// The first character decides the notation along with the second: "0x" starts hexadecimal, a zero
// followed by 0 to 7 octal, the rest is decimal or float. "08" therefore goes the decimal way and
// gives 8.
SQInteger SQLexer::ReadNumber() {
    _longstr.clear();
    SQInteger firstchar = CUR_CHAR;
    NEXT();
    if (firstchar == '0' && (CUR_CHAR == 'x' || CUR_CHAR == 'X')) {
        NEXT();
        // Unsigned arithmetic is used because it wraps on overflow, where signed overflow would be
        // undefined. 0xFFFFFFFF ends up as -1 after the cast.
        SQUnsignedInteger v = 0;
        int n = 0;
        while (IsHex(CUR_CHAR)) {
            v = v * 16 + (SQUnsignedInteger)HexVal(CUR_CHAR);
            n++;
            NEXT();
        }
        // Digits are counted, not value, so leading zeros add up as well: 0x000000001 has nine and
        // is refused.
        if (n > 8) Error(L"too many digits for an Hex number");
        _nvalue = (SQInteger)v;
        return TK_INTEGER;
    }
    if (firstchar == '0' && CUR_CHAR >= '0' && CUR_CHAR <= '7') {
        // an octal literal: its digits only, and an 8 or 9 among them is an error
        SQUnsignedInteger v = 0;
        while (CUR_CHAR >= '0' && CUR_CHAR <= '7') {
            v = v * 8u + (SQUnsignedInteger)(CUR_CHAR - '0');
            NEXT();
        }
        if (CUR_CHAR == '8' || CUR_CHAR == '9') Error(L"invalid octal number");
        _nvalue = (SQInteger)v;
        return TK_INTEGER;
    }
    _longstr.push_back((SQChar)firstchar);
    bool isfloat = false;
    while (CUR_CHAR == '.' || (CUR_CHAR >= '0' && CUR_CHAR <= '9') || CUR_CHAR == 'e' ||
           CUR_CHAR == 'E') {
        if (CUR_CHAR == '.') isfloat = true;
        if (CUR_CHAR == 'e' || CUR_CHAR == 'E') {
            // An exponent is accepted after a decimal point alone: 1.0e5 is a float, 1e5 is an
            // error.
            if (!isfloat) Error(L"invalid numeric format");
            _longstr.push_back((SQChar)CUR_CHAR);
            NEXT();
            if (CUR_CHAR == '+' || CUR_CHAR == '-') {
                _longstr.push_back((SQChar)CUR_CHAR);
                NEXT();
            }
            if (!(CUR_CHAR >= '0' && CUR_CHAR <= '9')) Error(L"exponent expected");
            // Goes back to the loop test with the exponent's first digit as lookahead; it and its
            // followers are then gathered as ordinary digits.
            continue;
        }
        _longstr.push_back((SQChar)CUR_CHAR);
        NEXT();
    }
    if (isfloat) {
        _fvalue = (SQFloat)wcstod(_longstr.c_str(), nullptr);
        return TK_FLOAT;
    }
    SQUnsignedInteger v = 0;
    // Only digits can be in the buffer here, since a point makes it a float and an exponent
    // without a point has thrown. Large values wrap: 2147483648 becomes -2147483648 and 4294967296
    // becomes 0.
    for (SQChar c : _longstr) v = v * 10u + (SQUnsignedInteger)(c - '0');
    _nvalue = (SQInteger)v;
    return TK_INTEGER;
}
