/*
 * Tokenizer. Reads characters one at a time through the host's SQLEXREADFUNC and keeps one
 * character of lookahead; the current line/column are those of the lookahead character, which is
 * what compile errors report.
 */
#pragma once
#include "sqobject.h"
#include <string>

// Declares the token numbers and the lexer state a compiler reads between calls of Lex(). Named
// tokens start at 258, above the 8-bit character codes, because one-character tokens are returned
// as the character itself. After a call the token is in _curtoken and its payload, if it has one,
// in the value field that matches its kind.
enum SQToken {
    TK_IDENTIFIER = 258,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    TK_DELEGATE,
    TK_DELETE,
    TK_EQ,
    TK_NE,
    TK_LE,
    TK_GE,
    TK_SWITCH,
    TK_ARROW,
    TK_AND,
    TK_OR,
    TK_IF,
    TK_ELSE,
    TK_WHILE,
    TK_BREAK,
    TK_FOR,
    TK_DO,
    TK_NULL,
    TK_FOREACH,
    TK_IN,
    TK_NEWSLOT,
    TK_MODULO,
    TK_LOCAL,
    TK_CLONE,
    TK_FUNCTION,
    TK_RETURN,
    TK_TYPEOF,
    TK_UMINUS,
    TK_PLUSEQ,
    TK_MINUSEQ,
    TK_CONTINUE,
    TK_YIELD,
    TK_TRY,
    TK_CATCH,
    TK_THROW,
    TK_SHIFTL,
    TK_SHIFTR,
    TK_RESUME,
    TK_DOUBLE_COLON,
    TK_CASE,
    TK_DEFAULT,
    TK_THIS,
    TK_PLUSPLUS,
    TK_MINUSMINUS,
    TK_PARENT,
    TK_USHIFTR,
    TK_CLASS,
    TK_EXTENDS,
    TK_CONSTRUCTOR,
    TK_INSTANCEOF,
    TK_VARPARAMS,
    TK_VARGC,
    TK_VARGV,
    TK_TRUE,
    TK_FALSE,
    TK_MULEQ,
    TK_DIVEQ,
    TK_MODEQ,
    TK_ATTR_OPEN,
    TK_ATTR_CLOSE,
    TK_STATIC,
    TK_ENUM,
    TK_CONST
};

// Thrown by value and owns a copy of the text. It carries no position; that stays in the lexer's
// line and column fields.
struct SQCompileError {
    std::wstring msg;
};

struct SQLexer {
    SQLexer(SQSharedState* ss, SQLEXREADFUNC rg, SQUserPointer up);
    SQInteger Lex();
    const SQChar* Tok2Str(SQInteger tok);
    [[noreturn]] void Error(const SQChar* err);

    SQInteger _curtoken = 0;
    // Becomes '\n' when a line break came directly before the current token.
    SQInteger _prevtoken = -1;
    SQInteger _currentline = 1;
    SQInteger _currentcolumn = 0;
    SQInteger _lasttokenline = 1;
    // Scratch text for names, strings and numbers; overwritten as tokens are read.
    std::wstring _longstr;
    SQInteger _nvalue = 0;
    SQFloat _fvalue = 0;
    SQObjectPtr _svalue;  // identifier / string value (interned)

private:
    void Next();
    SQInteger ReadString(SQInteger ndelim, bool verbatim);
    SQInteger ReadNumber();
    void LexBlockComment();
    SQInteger GetIDType(const std::wstring& s);
    SQSharedState* _sst;
    SQLEXREADFUNC _readf;
    SQUserPointer _up;
    // The one character of lookahead, 0 at the end of input.
    SQInteger _currdata = 0;
};
