/*
 * Single-pass compiler from source text to register bytecode.
 *
 * Expressions are parsed by precedence climbing over one table (kBinary below, which lists the
 * binary operators the way the grammar ranks them). A parsed expression is an SQExp descriptor that
 * says where its value is (a local register, a temporary, a literal, an indexed slot, an outer
 * value) so assignments, compound operators and method calls can be generated without extra moves.
 * Temporaries are allocated stack-like above the locals; each statement starts with none.
 */
#include "sqlexer.h"
#include "sqvm.h"
#include <algorithm>
#include <cwchar>
#include <cstdarg>

// Compile opens a function state for the top-level code, then reads one token ahead while
// Statement recurses through the grammar and appends instructions to whichever state `_fs` points
// at. Expression methods return SQExp descriptors, and a pending one is turned into a register
// load by Discharge, PlaceAt or StoreLocal. Jumps are emitted with an open offset and patched once
// their target is known; `_lasttarget` records recent landing points so that rewrites of the last
// instruction stay off joined paths. CreateFunction points `_fs` at a nested state and back, and
// Finish must run while `_fs` still names the state it closes. Errors are thrown as SQCompileError
// and caught in Compile.
#define SQ_MAX_REGS 250
// Ceiling for `_depth`. Statements, expressions, unary operators, right operands and function
// bodies all draw on the same count, so one source construct can use several levels: a
// parenthesised name passes through Expression and Unary, and then the name inside does so again.
// The parser is recursive, so this also bounds native stack use.
#define SQ_MAX_NESTING_DEPTH 200

// The kinds fall into three groups: values already in a register (E_REG, E_LOCAL), constants not
// yet loaded (E_INT, E_FLOAT, E_LIT, E_NULL, E_BOOL) and places not yet read (E_INDEX, E_INDEXK,
// E_THIS, E_OUTER, E_VARGV). Assign, IncDec and `delete` need the place form, so code that loads a
// descriptor too early loses the ability to store through it.
enum SQExpKind {
    E_VOID,
    E_REG,
    E_LOCAL,
    E_INT,
    E_FLOAT,
    E_LIT,
    E_NULL,
    E_BOOL,
    E_INDEX,
    E_INDEXK,
    E_THIS,
    E_OUTER,
    E_VARGV
};

// The registers named in a descriptor stay reserved until FreeExp releases them or `_freereg` is
// reset, and after that the next NewReg may hand them out again. E_INDEX has registers in both a
// and b, while E_INDEXK has a register in a and a literal index in b, so b must not be read
// without looking at k.
struct SQExp {
    SQExpKind k = E_VOID;
    SQInteger a = 0;  // register / literal / outer index / integer value / bool
    SQInteger b = 0;  // key register or key literal
    SQFloat f = 0;
};

// The position of an entry in `_locals` is its register number, so entries are pushed and popped
// strictly as a stack. start_op is the pc at which the name came into scope, and PopLocals turns
// it into the start of a debug range.
struct SQLocal {
    SQObjectPtr name;
    SQInteger start_op;
};

// Lives on the native stack of the method compiling the loop or switch. The two lists hold the pcs
// of jumps whose offsets are still open; EndLoop fills them in when both targets are known. traps
// is the number of open try blocks at entry, which tells a `break` or `continue` how many of them
// it jumps out of.
struct SQLoopInfo {
    std::vector<SQInteger> breaks;
    std::vector<SQInteger> continues;
    SQInteger traps;
    bool isswitch;
};

// Per-function state. A nested function gets a fresh one, so its registers, literals, loops and
// trap count start over, and a `break` in its body cannot reach a loop of the enclosing function.
struct SQFuncState {
    SQFuncState* _parent = nullptr;
    SQFunctionProto* _proto;
    SQObjectPtr _protoref;
    std::vector<SQLocal> _locals;
    // Maps a literal value to its index in the prototype's literal list, so that a repeated name
    // or string shares one entry.
    SQObjectPtr _literalmap;
    // The next register to hand out. Registers below the local count are locals and those from
    // there up to `_freereg` are live temporaries, so lowering this field is how temporaries are
    // released.
    SQInteger _freereg = 0;
    // The latest pc recorded as a jump target. When it equals the current pc, control can arrive
    // there without running the last instruction, so that instruction must not be rewritten or
    // dropped.
    SQInteger _lasttarget = 0;
    // Number of try blocks open at the current point of this function.
    SQInteger _traps = 0;
    // Source line of the last line entry written. The -1 start matches no line, so the first
    // instruction emitted records its line.
    SQInteger _lastline = -1;
    std::vector<SQLoopInfo*> _loops;
    SQFuncState(SQSharedState* ss, SQFuncState* parent) : _parent(parent) {
        _proto = new SQFunctionProto();
        _protoref = SQObjectPtr(_proto);
        _literalmap = SQObjectPtr(SQTable::Create(ss, 0));
    }
    // The index the next instruction will get, not that of the last one emitted.
    SQInteger pc() const { return (SQInteger)_proto->_instructions.size(); }
};

// One instance serves one compilation: the lexer position, the line ownership table and the
// nesting depth all carry on from where the previous token left them.
class SQCompiler {
public:
    SQCompiler(SQVM* v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename,
               bool raiseerror, bool lineinfo)
        : _vm(v),
          _sst(v->_sharedstate),
          _lex(v->_sharedstate, rg, up),
          _raiseerror(raiseerror),
          _lineinfo(lineinfo) {
        _sourcename = SQObjectPtr(_sst->Str(sourcename));
    }

    // Returns true and sets o on success. On an error it leaves o alone, stores the message in the
    // VM's `_lasterror` and returns false. raiseerror decides just whether the handler is called
    // as well; the message is stored either way.
    bool Compile(SQObjectPtr& o) {
        SQFuncState fs(_sst, nullptr);
        _fs = &fs;
        try {
            fs._proto->_name = SQObjectPtr(_sst->Str(L"main"));
            fs._proto->_sourcename = _sourcename;
            // Pushed before anything else so that `this` is register 0. Code elsewhere uses the
            // plain number 0 as the object register when a slot of `this` is created or deleted.
            PushLocal(SQObjectPtr(_sst->Str(L"this")));
            fs._proto->_parameters.push_back(SQObjectPtr(_sst->Str(L"this")));
            fs._proto->_nparameters = 1;
            // the top-level function takes varargs
            fs._proto->_varparams = true;
            Lex();
            while (_token > 0) {
                Statement();
                // Statement leaves its terminator unread. A statement that ended in a closing
                // brace or has already consumed its semicolon needs no other; the rest must be
                // followed by a semicolon, a line break, a closing brace or the end of the source.
                if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
            }
            Finish(fs);
            o = fs._protoref;
            return true;
        } catch (SQCompileError& e) {
            // The position passed on is where the reader stands, which can be one token past the
            // construct that failed.
            if (_raiseerror && _sst->_compilererrorhandler)
                _sst->_compilererrorhandler(_vm, e.msg.c_str(), _stringval(_sourcename),
                                            _lex._currentline, _lex._currentcolumn);
            _vm->_lasterror = SQObjectPtr(_sst->Str(e.msg.c_str()));
            return false;
        }
    }

private:
    SQVM* _vm;
    SQSharedState* _sst;
    SQLexer _lex;
    bool _raiseerror;
    bool _lineinfo;
    SQObjectPtr _sourcename;
    SQFuncState* _fs = nullptr;
    SQInteger _token = 0;
    SQInteger _depth = 0;

    // Counts a recursion level for as long as the guard is in scope. Binary declares one inside
    // its loop, so a long flat chain such as a + b + c gives its level back after each operand,
    // whereas nested right operands add up.
    struct DepthGuard {
        SQCompiler* c;
        explicit DepthGuard(SQCompiler* cc) : c(cc) {
            if (++c->_depth > SQ_MAX_NESTING_DEPTH) c->Error(L"script too deeply nested");
        }
        ~DepthGuard() { c->_depth--; }
    };

    // Does not return, which is why switch cases elsewhere can end in a call to it without a
    // `break` and why methods need no return value after it. The formatted text is copied into the
    // exception, so the local buffer may go out of scope.
    [[noreturn]] void Error(const SQChar* s, ...) {
        SQChar buf[512];
        va_list vl;
        va_start(vl, s);
        vswprintf(buf, 512, s, vl);
        va_end(vl);
        throw SQCompileError{buf};
    }

    // Moves the lookahead on by one token. NoteLines follows at once because reading a token can
    // move the reader over several lines, and those must be credited to the statement under way at
    // that moment.
    void Lex() {
        _token = _lex.Lex();
        NoteLines();
    }

    // Run-time positions name the first line of the statement being run: every source line
    // belongs to the innermost statement under way when the reader reached it (or starts one).
    std::vector<SQInteger> _lineowner{0, 1};
    // Starting lines of the statements being compiled, innermost last. A function body nested in
    // an expression pushes onto the same stack, so its statements own their own lines.
    std::vector<SQInteger> _stmtlines;
    void NoteLines() {
        while ((SQInteger)_lineowner.size() <= _lex._currentline) {
            SQInteger l = (SQInteger)_lineowner.size();
            _lineowner.push_back(_stmtlines.empty() ? l : _stmtlines.back());
        }
    }
    // Scope object that puts a statement on `_stmtlines` for its duration. It must be built while
    // the statement's first token is the lookahead, since it takes the reader's current line as
    // the starting line.
    struct StatementLine {
        SQCompiler* c;
        explicit StatementLine(SQCompiler* cc) : c(cc) {
            c->NoteLines();
            SQInteger l = c->_lex._currentline;
            // first on its line, the statement owns the line; after other tokens, their statement
            if (c->_lex._lasttokenline < l) c->_lineowner[(size_t)l] = l;
            c->_stmtlines.push_back(l);
        }
        // The lines the reader reached looking past the statement's last token are not its own.
        ~StatementLine() {
            SQInteger mine = c->_stmtlines.back();
            c->_stmtlines.pop_back();
            c->NoteLines();
            for (SQInteger l = c->_lex._lasttokenline + 1; l <= c->_lex._currentline; l++)
                if (c->_lineowner[(size_t)l] == mine)
                    c->_lineowner[(size_t)l] = c->_stmtlines.empty() ? l : c->_stmtlines.back();
        }
    };

    // Checks the lookahead, consumes it and returns its value for identifiers, strings, integers
    // and floats; for other tokens the result is a null object. Token numbers up to 255 are single
    // characters and are reported as such, larger ones by name.
    SQObjectPtr Expect(SQInteger tok) {
        if (_token != tok) {
            if (tok == TK_IDENTIFIER && _token == TK_CONSTRUCTOR) {
                // 'constructor' is accepted where an identifier is expected
            } else if (tok > 255) {
                switch (tok) {
                    case TK_IDENTIFIER:
                        Error(L"expected 'IDENTIFIER'");
                    case TK_STRING_LITERAL:
                        Error(L"expected 'STRING_LITERAL'");
                    case TK_INTEGER:
                        Error(L"expected 'INTEGER'");
                    case TK_FLOAT:
                        Error(L"expected 'FLOAT'");
                    default:
                        Error(L"expected '%ls'", _lex.Tok2Str(tok));
                }
            } else {
                Error(L"expected '%lc'", (wchar_t)tok);
            }
        }
        SQObjectPtr ret;
        if (tok == TK_IDENTIFIER || tok == TK_STRING_LITERAL)
            ret = _lex._svalue;
        else if (tok == TK_INTEGER)
            ret = SQObjectPtr(_lex._nvalue);
        else if (tok == TK_FLOAT)
            ret = SQObjectPtr(_lex._fvalue);
        // The value has to be taken before this call, because reading the next token can replace
        // the lexer's value fields.
        Lex();
        return ret;
    }

    // A line break before the lookahead shows up as `_prevtoken` being a newline, so a statement
    // can end there without a semicolon. A closing brace or the end of the source also ends it and
    // is left for the caller.
    bool IsEndOfStatement() {
        return _lex._prevtoken == '\n' || _token == 0 || _token == '}' || _token == ';';
    }
    void OptionalSemicolon() {
        if (_token == ';') {
            Lex();
            return;
        }
        if (!IsEndOfStatement()) Error(L"end of statement expected (; or lf)");
    }

    // ---------------------------------------------------------------------------------------------
    // code emission
    SQInteger Emit(SQInteger op, SQInteger a = 0, SQInteger d = 0, SQInteger b = 0,
                   SQInteger c = 0) {
        SQFunctionProto* p = _fs->_proto;
        // The line is that of the last consumed token, not of the lookahead, which may already be
        // on a later line.
        SQInteger line = _lex._lasttokenline;
        if (line != _fs->_lastline) {
            if (_lineinfo && op != OP_LINE) {
                // Set before the nested call so that the marker's own Emit sees an unchanged line
                // and does not recurse again. As the marker takes a slot of its own, the pc of the
                // wanted instruction can be one more than the pc before Emit; callers must use the
                // returned index.
                _fs->_lastline = line;
                Emit(OP_LINE, 0, line);
            }
            _fs->_lastline = line;
            // Recorded after any marker, so the entry points at the instruction itself. These are
            // physical source lines for now; Finish translates them to statement lines, while the
            // operands of the line markers keep the physical line.
            p->_lineinfos.push_back({line, _fs->pc()});
        }
        SQInstruction i;
        i.op = (unsigned char)op;
        // Three of the operands are stored in 8 bits and just `_arg1` in 32. Registers fit because
        // of SQ_MAX_REGS; literal indexes, jump offsets and integers that can grow larger have to
        // travel in `_arg1`.
        i._arg0 = (unsigned char)a;
        i._arg1 = (SQInt32)d;
        i._arg2 = (unsigned char)b;
        i._arg3 = (unsigned char)c;
        p->_instructions.push_back(i);
        return _fs->pc() - 1;
    }
    SQInstruction& Instr(SQInteger pc) { return _fs->_proto->_instructions[(size_t)pc]; }
    SQInteger EmitJump(SQInteger op, SQInteger a = 0) { return Emit(op, a, 0); }
    // Offsets count from the instruction after the jump: a jump at 10 aimed at 15 stores 4.
    // Because they are relative, a block of code with its inner jumps can be moved or copied as a
    // whole without repatching.
    void PatchTo(SQInteger jpc, SQInteger target) {
        Instr(jpc)._arg1 = (SQInt32)(target - (jpc + 1));
    }
    // Besides closing the jump this marks the current pc as a landing point, so the instruction
    // just before it is no longer open to retargeting.
    void PatchHere(SQInteger jpc) {
        PatchTo(jpc, _fs->pc());
        _fs->_lasttarget = _fs->pc();
    }
    // (the offset is patched after emitting: Emit may put a line marker first)
    void JumpBack(SQInteger target) {
        SQInteger j = Emit(OP_JMP, 0, 0);
        PatchTo(j, target);
    }
    // Use this rather than a plain pc() when the position will be jumped to later, as at a loop
    // start; it records the landing point before the jump exists.
    SQInteger Here() {
        _fs->_lasttarget = _fs->pc();
        return _fs->pc();
    }

    // Returns the index of an equal literal if there is one, otherwise appends v. The index is the
    // list's size before the append, so the list and the map must grow together.
    SQInteger GetLiteral(const SQObject& v) {
        SQTable* m = _table(_fs->_literalmap);
        SQObjectPtr idx;
        if (m->Get(v, idx)) return _integer(idx);
        SQInteger n = (SQInteger)_fs->_proto->_literals.size();
        _fs->_proto->_literals.push_back(SQObjectPtr(v));
        m->NewSlot(v, SQObjectPtr(n));
        return n;
    }
    SQInteger StrLiteral(const SQChar* s) {
        SQObjectPtr o(_sst->Str(s));
        return GetLiteral(o);
    }

    // registers
    SQInteger NLocals() const { return (SQInteger)_fs->_locals.size(); }
    // Hands out the lowest free register and raises the prototype's stack size to the high-water
    // mark. The check comes after the increment, so the highest register it can return is 249.
    SQInteger NewReg() {
        SQInteger r = _fs->_freereg++;
        if (_fs->_freereg > SQ_MAX_REGS) Error(L"too many local variables");
        if (_fs->_freereg > _fs->_proto->_stacksize) _fs->_proto->_stacksize = _fs->_freereg;
        return r;
    }
    bool IsTemp(SQInteger r) const { return r >= NLocals(); }
    // Releases a register just when it is the topmost temporary; locals and registers below the
    // top are left alone. This makes it harmless to call on a descriptor that refers to a local,
    // but registers must be released from the top down.
    void FreeReg(SQInteger r) {
        if (IsTemp(r) && r == _fs->_freereg - 1) _fs->_freereg--;
    }
    void FreeExp(SQExp& e) {
        if (e.k == E_REG)
            FreeReg(e.a);
        else if (e.k == E_INDEX) {
            // The higher register goes first. With the object in 5, the key in 6 and `_freereg` at
            // 7, freeing 6 and then 5 brings it back to 5; in the opposite order 5 would not be on
            // top and would stay reserved.
            if (e.b > e.a) {
                FreeReg(e.b);
                FreeReg(e.a);
            } else {
                FreeReg(e.a);
                FreeReg(e.b);
            }
        } else if (e.k == E_INDEXK)
            FreeReg(e.a);
        else if (e.k == E_VARGV)
            FreeReg(e.a);
    }
    // Names the next free register as a local. It requires that no temporaries are live, since the
    // new local's index must equal its register; callers that evaluated a value first reset
    // `_freereg` to that register and then push.
    SQInteger PushLocal(const SQObjectPtr& name) {
        SQInteger r = NLocals();
        if (_fs->_freereg != r) Error(L"internal compiler error: register misuse");
        _fs->_locals.push_back({name, _fs->pc()});
        NewReg();
        return r;
    }
    // Closes scopes down to n locals and releases temporaries too. Each removed local becomes a
    // debug record from the pc where it came into scope to the current pc, with its register as
    // position.
    void PopLocals(SQInteger n) {
        while (NLocals() > n) {
            SQLocal& l = _fs->_locals.back();
            SQLocalVarInfo info;
            info._name = l.name;
            info._start_op = l.start_op;
            info._end_op = _fs->pc();
            info._pos = NLocals() - 1;
            _fs->_proto->_localvarinfos.push_back(info);
            _fs->_locals.pop_back();
        }
        _fs->_freereg = NLocals();
    }
    // Searches from the innermost declaration outwards, so an inner local hides an outer one of
    // the same name. Names are compared by string pointer, which relies on equal strings from the
    // shared state being one object. Unnamed locals, such as the container of a foreach, fail the
    // type check and cannot be found.
    SQInteger FindLocal(const SQObject& name) {
        for (SQInteger i = NLocals() - 1; i >= 0; i--)
            if (sqtype(_fs->_locals[(size_t)i].name) == OT_STRING &&
                _string(_fs->_locals[(size_t)i].name) == _string(name))
                return i;
        return -1;
    }
    // Looks just in the function's own list of declared free variables. It does not walk up to
    // enclosing functions, so a value two levels up must be listed by the function in between as
    // well.
    SQInteger FindOuter(SQFuncState* fs, const SQObject& name) {
        auto& ov = fs->_proto->_outervalues;
        for (size_t i = 0; i < ov.size(); i++)
            if (_string(ov[i]._name) == _string(name)) return (SQInteger)i;
        return -1;
    }

    // Loads the value of e into register r.
    void LoadInto(SQExp& e, SQInteger r) {
        // Loading does not release the registers the descriptor refers to; Discharge does that
        // beforehand. On return the descriptor is an E_REG for r whatever it was, so a caller that
        // still needs the place must keep a copy.
        switch (e.k) {
            case E_VOID:
            case E_NULL:
                Emit(OP_LOADNULLS, r, 1);
                break;
            case E_INT:
                Emit(OP_LOADINT, r, e.a);
                break;
            case E_FLOAT: {
                SQInt32 bits;
                // The float's four bytes travel unchanged in the 32-bit operand, so no literal
                // entry is needed.
                memcpy(&bits, &e.f, 4);
                Emit(OP_LOADFLOAT, r, bits);
                break;
            }
            case E_LIT:
                Emit(OP_LOAD, r, e.a);
                break;
            case E_BOOL:
                Emit(OP_LOADBOOL, r, e.a);
                break;
            case E_REG:
            case E_LOCAL:
                // A value already in r costs no instruction.
                if (e.a != r) Emit(OP_MOVE, r, 0, e.a);
                break;
            case E_INDEX:
                Emit(OP_GET, r, 0, e.a, e.b);
                break;
            case E_INDEXK:
                // The key's literal index goes into the 32-bit operand, so slot names are not
                // limited to the first 256 literals.
                Emit(OP_GETK, r, e.b, e.a);
                break;
            case E_THIS:
                Emit(OP_GETTHIS, r, e.a);
                break;
            case E_OUTER:
                Emit(OP_GETOUTER, r, e.a);
                break;
            case E_VARGV:
                Emit(OP_GETVARGV, r, 0, e.a);
                break;
        }
        e.k = E_REG;
        e.a = r;
    }
    // Ensures the value is in some register; returns it.
    SQInteger Discharge(SQExp& e) {
        if (e.k == E_REG || e.k == E_LOCAL) return e.a;
        // Releasing the operands first lets the result reuse their space: an index with its object
        // in 5 and key in 6 frees both, NewReg returns 5, and the read becomes a GET into 5 from 5
        // and 6.
        FreeExp(e);
        SQInteger r = NewReg();
        LoadInto(e, r);
        return r;
    }
    // Puts the value exactly in register r and leaves r as the topmost temporary.
    void PlaceAt(SQExp& e, SQInteger r) {
        // A value that was just computed in a higher temporary can be computed in r directly. For
        // r = 4 and a result in 6, the last instruction's target is changed to 4 and LoadInto then
        // has nothing to do; if the last instruction may not be changed, a MOVE is emitted.
        if (e.k == E_REG && e.a != r && e.a > r && CanRetarget(e.a)) {
            Instr(_fs->pc() - 1)._arg0 = (unsigned char)r;
            e.a = r;
        }
        LoadInto(e, r);
        _fs->_freereg = r + 1;
        // LoadInto may have written to r without NewReg having claimed it, so the high-water mark
        // is raised here.
        if (_fs->_freereg > _fs->_proto->_stacksize) _fs->_proto->_stacksize = _fs->_freereg;
    }
    // The last instruction wrote register r and nothing jumps past it, so its target can change.
    bool CanRetarget(SQInteger r) {
        // A landing point at the current pc means another path also delivers a value in r. After a
        // conditional expression, for instance, changing the last instruction would redirect one
        // arm and leave the other writing to the old register.
        if (_fs->pc() == 0 || _fs->_lasttarget >= _fs->pc()) return false;
        SQInstruction& i = Instr(_fs->pc() - 1);
        if (i._arg0 != r) return false;
        // Lists instructions whose result register is `_arg0` and nothing else depends on it.
        // Others can hold r in `_arg0` with a different meaning: a filled table literal ends in
        // NEWSLOT, where that operand is the table being stored into. An opcode missing here costs
        // an extra MOVE; one wrongly added would corrupt operands.
        switch (i.op) {
            case OP_LOAD:
            case OP_LOADINT:
            case OP_LOADFLOAT:
            case OP_LOADBOOL:
            case OP_MOVE:
            case OP_GETOUTER:
            case OP_GET:
            case OP_GETK:
            case OP_GETTHIS:
            case OP_CALL:
            case OP_ADD:
            case OP_SUB:
            case OP_MUL:
            case OP_DIV:
            case OP_MOD:
            case OP_ADDI:
            case OP_BITAND:
            case OP_BITOR:
            case OP_BITXOR:
            case OP_SHL:
            case OP_SHR:
            case OP_USHR:
            case OP_EQ:
            case OP_NE:
            case OP_LT:
            case OP_LE:
            case OP_GT:
            case OP_GE:
            case OP_NOT:
            case OP_NEG:
            case OP_BNOT:
            case OP_TYPEOF:
            case OP_CLONE:
            case OP_RESUME:
            case OP_INSTANCEOF:
            case OP_IN:
            case OP_NEWTABLE:
            case OP_CLOSURE:
            case OP_VARGC:
            case OP_GETVARGV:
            case OP_GETPARENT:
            case OP_DELETE:
                return true;
            case OP_NEWARRAY:
            case OP_CLASS:
                return false;  // followed by member stores
            default:
                return false;
        }
    }
    // Stores the value into local register r (an assignment to a local).
    void StoreLocal(SQExp& e, SQInteger r) {
        // For `x = a + b` the ADD is redirected from its temporary to x and no MOVE is needed. The
        // IsTemp test matters because `this` is also described as an E_REG, in register 0, and is
        // not a fresh result.
        if (e.k == E_REG && e.a != r && IsTemp(e.a) && CanRetarget(e.a)) {
            Instr(_fs->pc() - 1)._arg0 = (unsigned char)r;
            FreeReg(e.a);
            e.k = E_LOCAL;
            e.a = r;
            return;
        }
        LoadInto(e, r);
        e.k = E_LOCAL;
    }

    // ---------------------------------------------------------------------------------------------
    // statements
    void Statement() {
        DepthGuard g(this);
        StatementLine line(this);
        switch (_token) {
            case ';':
                Lex();
                break;
            case TK_IF:
                IfStatement();
                break;
            case TK_WHILE:
                WhileStatement();
                break;
            case TK_DO:
                DoWhileStatement();
                break;
            case TK_FOR:
                ForStatement();
                break;
            case TK_FOREACH:
                ForEachStatement();
                break;
            case TK_SWITCH:
                SwitchStatement();
                break;
            case TK_LOCAL:
                LocalDeclStatement();
                break;
            case TK_RETURN:
            case TK_YIELD:
                ReturnStatement();
                break;
            case TK_BREAK: {
                if (_fs->_loops.empty()) Error(L"'break' has to be in a loop block");
                SQLoopInfo* l = _fs->_loops.back();
                // Traps opened since the loop began would stay installed after the jump, so they
                // are popped first. With one open try at loop entry and three at the `break`, the
                // operand is 2.
                if (_fs->_traps > l->traps) Emit(OP_POPTRAP, 0, _fs->_traps - l->traps);
                l->breaks.push_back(EmitJump(OP_JMP));
                Lex();
                break;
            }
            case TK_CONTINUE: {
                SQLoopInfo* l = nullptr;
                // A switch catches `break` but not `continue`, so switch entries are skipped. The
                // trap count is then compared with that outer loop's, which covers a try block
                // around the switch too.
                for (SQInteger i = (SQInteger)_fs->_loops.size() - 1; i >= 0; i--)
                    if (!_fs->_loops[(size_t)i]->isswitch) {
                        l = _fs->_loops[(size_t)i];
                        break;
                    }
                if (!l) Error(L"'continue' has to be in a loop block");
                if (_fs->_traps > l->traps) Emit(OP_POPTRAP, 0, _fs->_traps - l->traps);
                l->continues.push_back(EmitJump(OP_JMP));
                Lex();
                break;
            }
            case TK_FUNCTION:
                FunctionStatement();
                break;
            case TK_CLASS:
                ClassStatement();
                break;
            case TK_ENUM:
                EnumStatement();
                break;
            case '{': {
                SQInteger n = NLocals();
                Lex();
                while (_token != '}') {  // the end of the file here is an expression expected
                    Statement();
                    if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
                }
                Expect('}');
                // Ends the scope of locals declared in the block, making their registers free for
                // the code that follows.
                PopLocals(n);
                break;
            }
            case TK_TRY:
                TryCatchStatement();
                break;
            case TK_THROW: {
                Lex();
                SQInteger base = _fs->_freereg;
                SQExp e = Expression();
                SQInteger r = Discharge(e);
                Emit(OP_THROW, r);
                _fs->_freereg = base;
                break;
            }
            case TK_CONST:
                ConstStatement();
                break;
            default: {
                SQInteger base = _fs->_freereg;
                CommaExpr(true);
                _fs->_freereg = base;
                break;
            }
        }
        // The local count is read afresh, since the statement may have declared new locals whose
        // registers must not be released.
        _fs->_freereg = NLocals();
    }

    // Drops a dead copy left by a statement-level postfix ++/-- (MOVE t,x; ADDI x,x,1).
    void DropDeadPostfixMove(SQInteger base) {
        SQInteger pc = _fs->pc();
        // Both instructions must be reached in a straight line. A jump landing on the ADDI or just
        // behind it depends on the present layout, so the pair is left as it is.
        if (pc < 2 || _fs->_lasttarget >= pc - 1) return;
        SQInstruction& mv = Instr(pc - 2);
        SQInstruction& add = Instr(pc - 1);
        // For `i++` with i in 2 and base 5, MOVE 5,2 and ADDI 2,2,1 shrink to the ADDI. The
        // pattern wants the copy in a temporary and the increment to read and write the copied
        // register.
        if (mv.op == OP_MOVE && add.op == OP_ADDI && mv._arg0 >= base && mv._arg2 == add._arg0 &&
            add._arg2 == add._arg0) {
            mv = add;
            _fs->_proto->_instructions.pop_back();
            auto& li = _fs->_proto->_lineinfos;
            while (!li.empty() && li.back()._op >= _fs->pc()) li.pop_back();
            // Goes back to the line of the last surviving entry, so that the next Emit writes a
            // new entry if the line differs from it.
            if (!li.empty() && li.back()._op < _fs->pc()) _fs->_lastline = li.back()._line;
        }
    }

    // Evaluates expressions for their effects and drops the results. `_freereg` is put back after
    // each one, so their number does not affect how many registers are needed.
    void CommaExpr(bool statement = false) {
        for (;;) {
            SQInteger base = _fs->_freereg;
            SQExp e = Expression();
            // a lookup used as a statement still runs (it can fail or call _get)
            if (e.k == E_INDEX || e.k == E_INDEXK || e.k == E_THIS || e.k == E_VARGV) Discharge(e);
            if (statement) DropDeadPostfixMove(base);
            _fs->_freereg = base;
            if (_token != ',') break;
            Lex();
        }
    }

    // Compiles a condition; returns the pc of the jump taken when it is false.
    SQInteger CondJump() {
        SQInteger base = _fs->_freereg;
        SQExp e = CommaValue();
        SQInteger j = JumpIfFalse(e);
        _fs->_freereg = base;
        return j;
    }
    SQInteger JumpIfFalse(SQExp& e) {
        // The last instruction is rewritten just if it produced this very temporary and nothing
        // jumps past it; otherwise the comparison found there might belong to something else.
        if (e.k == E_REG && IsTemp(e.a) && CanRetarget(e.a)) {
            SQInstruction& i = Instr(_fs->pc() - 1);
            if (i.op >= OP_EQ && i.op <= OP_GE) {
                // The fused forms jump when the comparison fails: OP_JLT leaves when the left side
                // is not less. The arithmetic relies on the opcodes from OP_JEQ on having the same
                // order as those from OP_EQ to OP_GE. The flag for a literal right operand moves
                // to `_arg0`, because `_arg1` now holds the jump offset.
                i.op = (unsigned char)(OP_JEQ + (i.op - OP_EQ));
                i._arg0 = (unsigned char)(i._arg1 & 1);
                i._arg1 = 0;
                return _fs->pc() - 1;
            }
            // `!x` is false when x is true, so the negation disappears and the jump tests x itself
            // for true.
            if (i.op == OP_NOT) {
                i.op = OP_JNZ;
                i._arg0 = i._arg2;
                i._arg1 = 0;
                return _fs->pc() - 1;
            }
        }
        if (e.k == E_BOOL || e.k == E_INT || e.k == E_NULL) {
            // Constants are decided here without loading them: 0, false and null take an
            // unconditional jump, other integers and true get a jump that PatchCond leaves at
            // length zero. Floats and strings are still tested at run time.
            bool truthy = (e.k != E_NULL) && e.a != 0;
            if (truthy) {
                SQInteger j = EmitJump(OP_JMP);
                Instr(j).op = OP_JMP;
                Instr(j)._arg0 = 1;
                return MarkNever(j);
            }
            return EmitJump(OP_JMP);
        }
        SQInteger r = Discharge(e);
        return EmitJump(OP_JZ, r);
    }
    // An always-true condition still needs a patchable jump; it is emitted as a jump that never
    // triggers (JZ on a constant true would need a register), so use a JMP of zero length after
    // patching: we mark it by keeping it but pointing the patch at itself.
    SQInteger MarkNever(SQInteger j) {
        // Turn into "JNZ" on register 0? `this` can be null, so instead we use a jump whose target
        // is patched normally but which is converted back into a no-op jump here.
        Instr(j).op = OP_JMP;
        _nevers.push_back(j);
        return j;
    }
    std::vector<SQInteger> _nevers;
    void PatchCond(SQInteger j, SQInteger target) {
        // A jump listed here stands for a condition that cannot fail. Its offset stays 0, so it
        // runs on into the next instruction whatever target is asked for.
        if (std::find(_nevers.begin(), _nevers.end(), j) != _nevers.end()) {
            Instr(j)._arg1 = 0;
            return;
        }
        PatchTo(j, target);
    }
    void PatchCondHere(SQInteger j) {
        PatchCond(j, _fs->pc());
        _fs->_lasttarget = _fs->pc();
    }

    void IfStatement() {
        Lex();
        Expect('(');
        SQInteger jf = CondJump();
        Expect(')');
        Statement();
        // A branch without braces leaves its terminator unread. In `if (a) b; else c` the
        // semicolon must be consumed here, or the lookahead would not be the `else` that is tested
        // next.
        if (_token != TK_ELSE && _lex._prevtoken != '}' && _lex._prevtoken != ';') {
            if (_token == ';')
                Lex();
            else if (!IsEndOfStatement())
                OptionalSemicolon();
        }
        if (_token == TK_ELSE) {
            // The jump over the else branch is emitted before the false jump is patched, so a
            // false condition lands behind it, at the start of the else code.
            SQInteger jend = EmitJump(OP_JMP);
            PatchCondHere(jf);
            Lex();
            Statement();
            if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolonSoft();
            PatchHere(jend);
        } else {
            PatchCondHere(jf);
        }
    }
    // After a nested statement the enclosing statement's terminator is checked by the caller.
    void OptionalSemicolonSoft() {}

    // The entry is pushed by address, so l must outlive the loop body and EndLoop has to run
    // before the owner returns. Begin and end calls must nest like the loops themselves.
    void BeginLoop(SQLoopInfo& l, bool isswitch = false) {
        l.traps = _fs->_traps;
        l.isswitch = isswitch;
        _fs->_loops.push_back(&l);
    }
    // Called when both targets are known. A switch passes 0 for the continue target, which goes
    // unused because `continue` skips switch entries and its list stays empty.
    void EndLoop(SQLoopInfo& l, SQInteger continuetarget, SQInteger breaktarget) {
        for (SQInteger j : l.continues) PatchTo(j, continuetarget);
        for (SQInteger j : l.breaks) PatchTo(j, breaktarget);
        _fs->_lasttarget = _fs->pc();
        _fs->_loops.pop_back();
    }
    // Consumes a semicolon after a body without braces but does not insist on a terminator. The do
    // loop relies on this to find `while` as the lookahead after `do x;`.
    void LoopBody() {
        Statement();
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') {
            if (_token == ';') Lex();
        }
    }

    // Loops test their condition at the bottom: the code from cs to ce (the condition, ending in
    // its jump out of the loop at ce-1) is repeated after the body with that jump reversed to go
    // back to `target`, so an iteration runs one conditional jump instead of a jump back to the
    // top and the test there. The reversed test is exact: the compare-and-jump forms derive every
    // outcome from one three-way comparison (or one equality test), so "jump if not less" taken
    // is "jump if less" not taken. The copy keeps the condition's line markers and line table
    // entries, and the line marker the plain backward jump would have carried, so the debug hook
    // sees the same line events and errors report the same lines. Returns false, emitting
    // nothing, when the condition does not have that shape.
    static bool IsJump(unsigned char op) {
        return op == OP_JMP || op == OP_JZ || op == OP_JNZ || (op >= OP_JEQ && op <= OP_JGE) ||
               op == OP_FOREACH || op == OP_PUSHTRAP;
    }
    // Returns 0 for a jump with no opposite. The plain jump is one of these; callers deal with it
    // separately.
    static unsigned char ReversedJump(unsigned char op) {
        switch (op) {
            case OP_JEQ:
                return OP_JNE;
            case OP_JNE:
                return OP_JEQ;
            case OP_JLT:
                return OP_JGE;
            case OP_JGE:
                return OP_JLT;
            case OP_JLE:
                return OP_JGT;
            case OP_JGT:
                return OP_JLE;
            case OP_JZ:
                return OP_JNZ;
            case OP_JNZ:
                return OP_JZ;
            default:
                return 0;
        }
    }
    // The line an instruction reports: the last line entry at or before it (entries are in
    // instruction order; of two at one instruction the later counts, as at run time).
    SQInteger LineOf(SQInteger pc) {
        auto& li = _fs->_proto->_lineinfos;
        auto it = std::upper_bound(li.begin(), li.end(), pc,
                                   [](SQInteger p, const SQLineInfo& l) { return p < l._op; });
        return it == li.begin() ? -1 : (it - 1)->_line;
    }
    bool EmitLoopBack(SQInteger cs, SQInteger ce, SQInteger target) {
        // At least the exit jump itself must be there, and a condition longer than 32 instructions
        // is not duplicated.
        if (ce - cs < 1 || ce - cs > 32) return false;
        SQInstruction last = Instr(ce - 1);
        bool never = std::find(_nevers.begin(), _nevers.end(), ce - 1) != _nevers.end();
        // A plain jump at the end means a constant condition. If it was marked as never taken the
        // loop is endless and the jump back is unconditional; if it is taken, as in `while (0)`,
        // there is no test to reverse and the caller emits an ordinary jump back.
        unsigned char rev = last.op == OP_JMP ? (never ? OP_JMP : 0) : ReversedJump(last.op);
        if (!rev) return false;
        for (SQInteger k = cs; k < ce - 1; k++) {
            const SQInstruction& i = Instr(k);
            if (!IsJump(i.op)) continue;
            // Absolute target of an inner jump, as made by `&&`, `||` or a conditional expression.
            // It may reach the final jump at ce - 1 but not beyond: offsets are copied unchanged,
            // so a target outside the block would land in the wrong place in the copy.
            SQInteger t = k + 1 + i._arg1;
            if (i.op == OP_FOREACH || i.op == OP_PUSHTRAP || t < cs || t > ce - 1) return false;
        }
        SQInteger lasttarget = _fs->_lasttarget;
        std::vector<SQInstruction> code(_fs->_proto->_instructions.begin() + cs,
                                        _fs->_proto->_instructions.begin() + ce);
        std::vector<SQInteger> lines;
        for (SQInteger k = cs; k < ce; k++) lines.push_back(LineOf(k));
        // the line marker and line entry of the jump this replaces
        Emit(OP_JMP, 0, 0);
        _fs->_proto->_instructions.pop_back();
        SQInteger jmpline = _fs->_lastline;
        auto& li = _fs->_proto->_lineinfos;
        SQInteger cur = li.empty() ? -1 : li.back()._line;
        for (size_t k = 0; k < code.size(); k++) {
            SQInteger p = _fs->pc();
            // A new entry is written just when the line changes within the copy. It may share its
            // pc with the entry left by the removed jump; the later one wins in LineOf.
            if (lines[k] != cur) {
                li.push_back({lines[k], p});
                cur = lines[k];
            }
            SQInstruction c = code[k];
            if (k + 1 == code.size()) {
                // For `while (i < n)` the exit is OP_JLT, which jumps when i is not less. Its
                // opposite OP_JGE jumps when i is not greater or equal, so it goes back to the
                // body as long as i < n holds.
                c.op = rev;
                // Clears the 1 that JumpIfFalse left in this operand for a constant-true
                // condition.
                if (rev == OP_JMP) c._arg0 = 0;
                c._arg1 = (SQInt32)(target - (p + 1));
            }
            _fs->_proto->_instructions.push_back(c);
        }
        // Later code compares with `_lastline` to decide whether an entry is due, so the table has
        // to end on the same line that field names.
        if (cur != jmpline) li.push_back({jmpline, _fs->pc()});
        _fs->_lastline = jmpline;
        if (code.size() == 1) FuseStepAndTest(lasttarget);
        return true;
    }
    // A loop whose bottom is `x += k` (k small) right before a single ordered test of x, both on
    // one line and nothing jumping between them, runs them as one instruction.
    void FuseStepAndTest(SQInteger lasttarget) {
        SQInteger p = _fs->pc() - 1;
        // A jump landing on the test would skip the step, and after fusion there would be no place
        // left for it to land. Landing on the step itself, where `continue` goes in a for loop, is
        // fine because the fused instruction takes that position.
        if (p < 1 || lasttarget >= p) return;
        SQInstruction& t = Instr(p);
        SQInstruction& s = Instr(p - 1);
        unsigned char op;
        switch (t.op) {  // the test jumps back when the loop goes on: "not >=" is "<"
            case OP_JGE:
                op = OP_INCJLT;
                break;
            case OP_JGT:
                op = OP_INCJLE;
                break;
            case OP_JLE:
                op = OP_INCJGT;
                break;
            case OP_JLT:
                op = OP_INCJGE;
                break;
            default:
                return;
        }
        // The step must update the very register the test compares on its left, and must fit in
        // four signed bits: -8 to 7.
        if (s.op != OP_ADDI || s._arg0 != s._arg2 || s._arg0 != t._arg2 || s._arg1 < -8 ||
            s._arg1 > 7)
            return;
        if (LineOf(p - 1) != LineOf(p)) return;
        SQInstruction f;
        f.op = op;
        f._arg0 = s._arg0;
        // Packs three things into one byte: bit 0 says the right operand is a literal, bit 1 that
        // the step was written as a subtraction, and the upper four bits hold the step. `i++`
        // against a literal gives 0x11; `i -= 3` against a register gives 0xD2, with -3 as 0xD.
        f._arg2 = (unsigned char)((t._arg0 ? 1 : 0) | (s._arg3 ? 2 : 0) | ((s._arg1 & 0xF) << 4));
        f._arg3 = t._arg3;
        f._arg1 = t._arg1 + 1;  // one instruction earlier
        s = f;
        _fs->_proto->_instructions.pop_back();
        // The test's position no longer exists, so entries at or after it go. If the remaining
        // instruction reports a different line than `_lastline`, an entry is added to keep both in
        // step.
        auto& li = _fs->_proto->_lineinfos;
        while (!li.empty() && li.back()._op >= p) li.pop_back();
        if (LineOf(p - 1) != _fs->_lastline) li.push_back({_fs->_lastline, p});
    }

    void WhileStatement() {
        Lex();
        Expect('(');
        // The first test runs here and `continue` returns here as well. The repeated test at the
        // bottom goes to the body instead, so an ordinary iteration does not pass through this
        // point again.
        SQInteger start = Here();
        SQInteger jf = CondJump();
        Expect(')');
        SQInteger body = _fs->pc();
        SQLoopInfo l;
        BeginLoop(l);
        LoopBody();
        // JumpBack is the fallback when the condition could not be copied; the loop then returns
        // to the top and tests there.
        if (!EmitLoopBack(start, body, body)) JumpBack(start);
        PatchCondHere(jf);
        EndLoop(l, start, _fs->pc());
    }

    void DoWhileStatement() {
        Lex();
        SQInteger start = Here();
        SQLoopInfo l;
        BeginLoop(l);
        LoopBody();
        Expect(TK_WHILE);
        // `continue` has to reach the condition, not the start of the body, so its target is taken
        // once `while` has been read.
        SQInteger cont = Here();
        Expect('(');
        SQInteger jf = CondJump();
        Expect(')');
        unsigned char rev = ReversedJump(Instr(jf).op);
        // The exit jump can be reversed in place if it is the last instruction and has an
        // opposite. The line test makes sure a separate jump back would not have brought a line
        // marker of its own. Otherwise both jumps are emitted: out when false, back when true.
        if (jf == _fs->pc() - 1 && rev && _lex._lasttokenline == _fs->_lastline) {
            // the test is already at the bottom: reverse its exit jump into the jump back
            Instr(jf).op = rev;
            PatchTo(jf, start);
            _fs->_lasttarget = _fs->pc();
        } else {
            JumpBack(start);
            PatchCondHere(jf);
        }
        EndLoop(l, cont, _fs->pc());
    }

    void ForStatement() {
        Lex();
        SQInteger nlocals = NLocals();
        Expect('(');
        if (_token == TK_LOCAL)
            LocalDeclStatement();
        else if (_token != ';')
            CommaExpr(true);
        Expect(';');
        // Temporaries are dropped before the condition, but a variable declared in the header
        // stays until the loop ends.
        _fs->_freereg = NLocals();
        SQInteger start = Here();
        SQInteger jf = -1;
        if (_token != ';') jf = CondJump();
        Expect(';');
        // The step is compiled here and moved after the body.
        SQInteger stepstart = _fs->pc();
        // The step's own line entries are discarded when it is moved, so the whole step is later
        // reported on this line.
        SQInteger stepline = _lex._lasttokenline;
        if (_token != ')') CommaExpr(true);
        Expect(')');
        _fs->_freereg = NLocals();
        auto& ins = _fs->_proto->_instructions;
        // The source gives the step before the body, but it has to run after it. Its code is
        // copied out, cut from the function and appended again behind the body; the relative
        // offsets of jumps inside it remain valid.
        std::vector<SQInstruction> step(ins.begin() + stepstart, ins.end());
        ins.resize((size_t)stepstart);
        auto& li = _fs->_proto->_lineinfos;
        while (!li.empty() && li.back()._op >= stepstart) li.pop_back();
        // With the step's entries gone, the remembered line must match what is left in the table,
        // or the first instruction of the body might go without an entry.
        _fs->_lastline = li.empty() ? -1 : li.back()._line;
        SQLoopInfo l;
        BeginLoop(l);
        LoopBody();
        // Target of `continue`: the step runs, and then the test.
        SQInteger cont = Here();
        if (!step.empty()) {
            if (stepline != _fs->_lastline) {
                _fs->_lastline = stepline;
                li.push_back({stepline, _fs->pc()});
            }
            for (auto& i : step) ins.push_back(i);
        }
        // The condition is repeated at the bottom just if there is one and its exit jump is the
        // last instruction before the body. A header without a condition gets a plain jump back.
        if (jf < 0 || jf != stepstart - 1 || !EmitLoopBack(start, stepstart, stepstart))
            JumpBack(start);
        if (jf >= 0) PatchCondHere(jf);
        EndLoop(l, cont, _fs->pc());
        PopLocals(nlocals);
    }

    void ForEachStatement() {
        Lex();
        Expect('(');
        SQObjectPtr idxname, valname = Expect(TK_IDENTIFIER);
        if (_token == ',') {
            idxname = valname;
            Lex();
            valname = Expect(TK_IDENTIFIER);
        } else
            idxname = SQObjectPtr(_sst->Str(L"@INDEX@"));
        Expect(TK_IN);
        // A foreach uses four registers in a row: container, key, value and iterator. OP_FOREACH
        // names the container and the key, and the two others follow by position, so these locals
        // must be pushed in this order.
        SQInteger nlocals = NLocals();
        SQInteger creg = _fs->_freereg;
        // Compiled before the loop names exist, so in `foreach (x in x)` the second x is the outer
        // one.
        SQExp e = Expression();
        PlaceAt(e, creg);
        Expect(')');
        // PlaceAt left the register claimed as a temporary; it is released so that PushLocal can
        // claim it again as a local.
        _fs->_freereg = creg;
        PushLocal(SQObjectPtr());  // the container, unnamed
        SQInteger kreg = PushLocal(idxname);
        PushLocal(valname);
        PushLocal(SQObjectPtr(_sst->Str(L"@ITERATOR@")));
        // Clears key, value and iterator, so the first OP_FOREACH starts from null even if the
        // registers were used before.
        Emit(OP_LOADNULLS, kreg, 3);
        SQInteger start = Here();
        // The jump is taken when the iteration is over and is patched to the end of the loop.
        // `continue` comes back to this instruction, which also moves the iteration on.
        SQInteger jf = Emit(OP_FOREACH, creg, 0, kreg);
        SQLoopInfo l;
        BeginLoop(l);
        LoopBody();
        JumpBack(start);
        PatchHere(jf);
        EndLoop(l, start, _fs->pc());
        PopLocals(nlocals);
    }

    void SwitchStatement() {
        Lex();
        Expect('(');
        SQInteger nlocals = NLocals();
        SQInteger creg = _fs->_freereg;
        SQExp e = CommaValue();
        PlaceAt(e, creg);
        Expect(')');
        _fs->_freereg = creg;
        // The switch value sits in an unnamed local so that it survives the case bodies, whose own
        // locals are placed above it.
        PushLocal(SQObjectPtr());
        Expect('{');
        SQLoopInfo l;
        BeginLoop(l, true);
        SQInteger nexttest = -1, fallthrough = -1;
        SQInteger bodylocals = NLocals();
        while (_token == TK_CASE) {
            Lex();
            // A failed test goes on to the next test, while a body that runs off its end goes on
            // to the next body. For two cases the code is test 1, body 1, jump, test 2, body 2:
            // the failed test 1 lands on test 2, and the jump after body 1 lands on body 2.
            if (nexttest >= 0) PatchHere(nexttest);
            SQInteger base = _fs->_freereg;
            SQExp ce = Expression();
            SQInteger r = Discharge(ce);
            // OP_JEQ jumps when the two registers differ, so equal values run on into the body.
            nexttest = Emit(OP_JEQ, 0, 0, creg, r);
            _fs->_freereg = base;
            Expect(':');
            if (fallthrough >= 0) PatchHere(fallthrough);
            CaseBody();
            fallthrough = EmitJump(OP_JMP);
        }
        // After the last case both open jumps land here, which is the default body if there is one
        // and the end of the switch otherwise. `default` must therefore come last: a `case` after
        // it meets the closing brace check.
        if (nexttest >= 0) PatchHere(nexttest);
        if (fallthrough >= 0) PatchHere(fallthrough);
        if (_token == TK_DEFAULT) {
            Lex();
            Expect(':');
            CaseBody();
        }
        Expect('}');
        (void)bodylocals;
        EndLoop(l, 0, _fs->pc());
        PopLocals(nlocals);
    }
    // Each body is a scope of its own, so locals of one case are not visible in the next. The loop
    // also stops at the end of the source and leaves the error to the caller's check for the
    // closing brace.
    void CaseBody() {
        SQInteger n = NLocals();
        while (_token != '}' && _token != TK_CASE && _token != TK_DEFAULT && _token != 0) {
            Statement();
            if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
        }
        PopLocals(n);
    }

    void LocalDeclStatement() {
        Lex();
        for (;;) {  // `local function f` is not the language's: f needs `local f = function`
            SQObjectPtr name = Expect(TK_IDENTIFIER);
            SQInteger r = _fs->_freereg;
            if (_token == '=') {
                Lex();
                // The initialiser is compiled before the name is pushed, so in `local x = x` the
                // right side still means an outer x. Its value is put straight into the register
                // the new local will own.
                SQExp e = Expression();
                PlaceAt(e, r);
            } else {
                NewReg();
                // A declaration without a value must clear the register, which may still hold an
                // old temporary.
                Emit(OP_LOADNULLS, r, 1);
            }
            // PushLocal claims the register again, this time under the name; without the reset its
            // check for live temporaries would fail.
            _fs->_freereg = r;
            PushLocal(name);
            if (_token != ',') break;
            Lex();
        }
    }

    void ReturnStatement() {
        bool isyield = _token == TK_YIELD;
        Lex();
        // A single `yield` makes the function a generator. The flag also stops later returns in
        // the same function from becoming tail calls.
        if (isyield) _fs->_proto->_bgenerator = true;
        SQInteger base = _fs->_freereg;
        if (!IsEndOfStatement()) {
            SQExp e = CommaValue();
            SQInteger r = Discharge(e);
            // The returned value must come directly from a call whose result is still in its own
            // base register. The call stays ordinary while a try block is open here, because the
            // frame still has a trap to serve. An OP_RETURN is emitted behind the tail call too.
            if (!isyield && _fs->_traps == 0 && !_fs->_proto->_bgenerator && e.k == E_REG &&
                CanRetarget(r) && Instr(_fs->pc() - 1).op == OP_CALL &&
                Instr(_fs->pc() - 1)._arg0 == Instr(_fs->pc() - 1)._arg2) {
                Instr(_fs->pc() - 1).op = OP_TAILCALL;
            }
            Emit(isyield ? OP_YIELD : OP_RETURN, r);
        } else {
            Emit(isyield ? OP_YIELD : OP_RETURN, SQ_NOREG);
        }
        _fs->_freereg = base;
    }

    void TryCatchStatement() {
        Lex();
        // The exception arrives in the first register above the present locals. That is the
        // register PushLocal gives the catch variable below, so the two must stay in agreement.
        SQInteger catchreg = NLocals();
        SQInteger trap = Emit(OP_PUSHTRAP, catchreg, 0);
        _fs->_traps++;
        for (auto* l : _fs->_loops) (void)l;
        Statement();
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') {
            if (_token == ';') Lex();
        }
        // The count drops before the catch block is compiled: a `break` inside the catch must not
        // pop a trap that is already gone.
        _fs->_traps--;
        Emit(OP_POPTRAP, 0, 1);
        SQInteger jend = EmitJump(OP_JMP);
        // The trap's offset leads to the handler, while normal completion pops the trap and jumps
        // over it.
        PatchHere(trap);
        Expect(TK_CATCH);
        Expect('(');
        SQObjectPtr name = Expect(TK_IDENTIFIER);
        Expect(')');
        SQInteger n = NLocals();
        PushLocal(name);
        Statement();
        PopLocals(n);
        PatchHere(jend);
    }

    void FunctionStatement() {
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        SQExp target;
        target.k = E_THIS;
        target.a = GetLiteral(id);
        SQInteger base = _fs->_freereg;
        SQInteger objreg = 0;
        SQObjectPtr name = id;
        if (_token == TK_DOUBLE_COLON) {
            // function A::B::f(): A is looked up as a normal name
            SQExp obj = ResolveName(id);
            // All names but the last select the object and the last is the key. For `A::B::f`, A
            // is resolved, B becomes an index on it because another `::` follows, and f ends the
            // loop as the slot name with A.B as the object.
            while (_token == TK_DOUBLE_COLON) {
                Lex();
                name = Expect(TK_IDENTIFIER);
                if (_token == TK_DOUBLE_COLON) {
                    SQInteger r = Discharge(obj);
                    SQExp k;
                    k.k = E_INDEXK;
                    k.a = r;
                    k.b = GetLiteral(name);
                    obj = k;
                }
            }
            objreg = Discharge(obj);
        }
        // The key gets a register before the closure, because OP_NEWSLOT takes object, key and
        // value in registers. Without `::` the object is register 0, the current `this`.
        SQInteger keyreg = NewReg();
        SQExp ke;
        ke.k = E_LIT;
        ke.a = GetLiteral(name);
        LoadInto(ke, keyreg);
        Expect('(');
        SQInteger freg = NewReg();
        CreateFunction(name, freg);
        Emit(OP_NEWSLOT, objreg, 0, keyreg, freg);
        _fs->_freereg = base;
    }

    // `class NAME ... {}` creates the slot with `<-`; NAME is any expression ending in a name or
    // a key (`X`, `A.B`, `::X`, `a[1]`).
    void ClassStatement() {
        Lex();
        SQInteger base = _fs->_freereg;
        // Parsed as a place, without reading the slot named last: a class may be created where
        // nothing exists yet. The key is then put in a register unless it already is in one.
        SQExp target = Postfix();
        SQInteger objreg, keyreg;
        switch (target.k) {
            case E_THIS:
                objreg = 0;
                keyreg = NewReg();
                Emit(OP_LOAD, keyreg, target.a);
                break;
            case E_INDEXK:
                objreg = target.a;
                keyreg = NewReg();
                Emit(OP_LOAD, keyreg, target.b);
                break;
            case E_INDEX:
                objreg = target.a;
                keyreg = target.b;
                break;
            case E_LOCAL:
            case E_OUTER:
                Error(L"cannot create a class in a local with the syntax(class <local>)");
            default:
                Error(L"invalid class name");
        }
        SQInteger creg = NewReg();
        ClassExp(creg);
        Emit(OP_NEWSLOT, objreg, 0, keyreg, creg);
        _fs->_freereg = base;
    }

    // Turns a constant's value into a descriptor as if it had been written in the source. Numbers,
    // booleans and null need no literal entry yet; anything else, such as a string, gets one.
    SQExp LiteralOf(const SQObjectPtr& v) {
        SQExp e;
        switch (sqtype(v)) {
            case OT_INTEGER:
                e.k = E_INT;
                e.a = _integer(v);
                break;
            case OT_FLOAT:
                e.k = E_FLOAT;
                e.f = _float(v);
                break;
            case OT_BOOL:
                e.k = E_BOOL;
                e.a = _integer(v) ? 1 : 0;
                break;
            case OT_NULL:
                e.k = E_NULL;
                break;
            default:
                e.k = E_LIT;
                e.a = GetLiteral(v);
                break;
        }
        return e;
    }

    SQObjectPtr ExpectScalar() {
        SQObjectPtr val;
        bool neg = false;
        if (_token == '-') {
            neg = true;
            Lex();
        }
        switch (_token) {
            case TK_INTEGER:
                // Negated as unsigned, so the smallest integer wraps to itself instead of
                // overflowing a signed type.
                val = SQObjectPtr(neg ? (SQInteger)(0u - (SQUnsignedInteger)_lex._nvalue)
                                      : _lex._nvalue);
                break;
            case TK_FLOAT:
                val = SQObjectPtr(neg ? -_lex._fvalue : _lex._fvalue);
                break;
            case TK_STRING_LITERAL:
                if (neg) Error(L"scalar expected : integer,float");
                val = _lex._svalue;
                break;
            default:
                Error(neg ? L"scalar expected : integer,float"
                          : L"scalar expected : integer,float or string");
        }
        Lex();
        return val;
    }

    void EnumStatement() {
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        Expect('{');
        SQObjectPtr table(SQTable::Create(_sst, 0));
        SQInteger nval = 0;
        while (_token != '}') {
            SQObjectPtr key = Expect(TK_IDENTIFIER);
            SQObjectPtr val;
            if (_token == '=') {
                Lex();
                val = ExpectScalar();
            } else
                val = SQObjectPtr(nval++);
            _table(table)->NewSlot(key, val);
            if (_token == ',') Lex();
        }
        Lex();
        // Takes effect while compiling, so names further on in the source can use the enum at
        // once; no instruction is emitted. The table belongs to the shared state and not to this
        // compiler.
        _table(_sst->_consttable)->NewSlot(id, table);
    }

    void ConstStatement() {
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        Expect('=');
        SQObjectPtr val = ExpectScalar();
        if (sqtype(_sst->_consttable) == OT_TABLE) _table(_sst->_consttable)->NewSlot(id, val);
        OptionalSemicolon();
    }

    // ---------------------------------------------------------------------------------------------
    // expressions
    SQExp CommaValue() {
        SQExp e = Expression();
        while (_token == ',') {
            SQInteger base = _fs->_freereg;
            FreeExp(e);
            (void)base;
            Lex();
            e = Expression();
        }
        return e;
    }

    // Handles assignment and `?:`, which bind more loosely than the binary operators. Both call
    // Expression again for their right part, so `a = b = c` groups from the right.
    SQExp Expression() {
        DepthGuard g(this);
        SQInteger base = _fs->_freereg;
        SQExp e = Binary(0);
        switch (_token) {
            case '=':
            case TK_NEWSLOT:
            case TK_PLUSEQ:
            case TK_MINUSEQ:
            case TK_MULEQ:
            case TK_DIVEQ:
            case TK_MODEQ: {
                SQInteger op = _token;
                Lex();
                return Assign(e, op, base);
            }
            case '?': {
                Lex();
                SQInteger jf = JumpIfFalse(e);
                _fs->_freereg = base;
                SQExp a = Expression();
                // Both arms must leave their value in the same register, whichever one runs.
                // `_freereg` is reset to base before each arm so that they also use the same
                // temporaries.
                PlaceAt(a, base);
                SQInteger jend = EmitJump(OP_JMP);
                Expect(':');
                PatchCondHere(jf);
                _fs->_freereg = base;
                SQExp b = Expression();
                PlaceAt(b, base);
                PatchHere(jend);
                SQExp r;
                r.k = E_REG;
                r.a = base;
                return r;
            }
            default:
                return e;
        }
    }

    // base is `_freereg` as it was before the left side was parsed. The registers holding the
    // object and key of lhs stay reserved while the right side is compiled, since the store needs
    // them afterwards.
    SQExp Assign(SQExp& lhs, SQInteger op, SQInteger base) {
        if (op == '=' || op == TK_NEWSLOT) {
            switch (lhs.k) {
                case E_LOCAL: {
                    if (op == TK_NEWSLOT) Error(L"can't 'create' a local slot");
                    SQExp rhs = Expression();
                    StoreLocal(rhs, lhs.a);
                    // Releases what the right side used without going below the locals, then
                    // returns the local itself as the value, so a chained assignment can read it
                    // from there.
                    _fs->_freereg = std::max(base, NLocals());
                    return lhs;
                }
                case E_INDEX:
                case E_INDEXK:
                case E_THIS: {
                    SQExp rhs = Expression();
                    SQInteger r = Discharge(rhs);
                    if (op == '=') {
                        if (lhs.k == E_INDEX)
                            Emit(OP_SET, lhs.a, 0, lhs.b, r);
                        else if (lhs.k == E_INDEXK)
                            Emit(OP_SETK, lhs.a, lhs.b, 0, r);
                        else
                            Emit(OP_SETTHIS, 0, lhs.a, 0, r);
                    } else {
                        // OP_NEWSLOT has no literal-key form, so a name key is loaded into a
                        // register first; SETK and SETTHIS take the literal index directly.
                        SQInteger obj = lhs.k == E_THIS ? 0 : lhs.a;
                        SQInteger key;
                        if (lhs.k == E_INDEX)
                            key = lhs.b;
                        else {
                            key = NewReg();
                            Emit(OP_LOAD, key, lhs.k == E_THIS ? lhs.a : lhs.b);
                        }
                        Emit(OP_NEWSLOT, obj, 0, key, r);
                    }
                    SQExp res;
                    res.k = E_REG;
                    res.a = r;
                    // If the value was already in a local, the result must be described as one, so
                    // that it is not taken for a fresh temporary whose last instruction may be
                    // redirected.
                    if (!IsTemp(r)) {
                        res.k = E_LOCAL;
                    }
                    return res;
                }
                case E_OUTER:
                    Expression();  // the error comes after the value, where the reader stands then
                    Error(L"free variables cannot be modified");
                default:
                    if (lhs.k == E_INT || lhs.k == E_FLOAT || lhs.k == E_LIT || lhs.k == E_BOOL ||
                        lhs.k == E_NULL)
                        if (_constref) {
                            Expression();
                            Error(L"free variables cannot be modified");
                        }
                    Error(L"can't assign expression");
            }
        }
        SQInteger aop = op == TK_PLUSEQ    ? OP_ADD
                        : op == TK_MINUSEQ ? OP_SUB
                        : op == TK_MULEQ   ? OP_MUL
                        : op == TK_DIVEQ   ? OP_DIV
                                           : OP_MOD;
        switch (lhs.k) {
            case E_LOCAL: {
                SQExp rhs = Expression();
                // The local is both operand and destination, so `x += 1` becomes one ADDI on its
                // own register.
                if (!EmitConstOperand(aop, lhs.a, lhs.a, rhs)) {
                    SQInteger r = Discharge(rhs);
                    Emit(aop, lhs.a, 0, lhs.a, r);
                }
                _fs->_freereg = std::max(base, NLocals());
                return lhs;
            }
            case E_INDEX:
            case E_INDEXK:
            case E_THIS: {
                // The current value is read into a temporary, changed there and written back
                // through the same object and key registers, so those two expressions are
                // evaluated once. The temporary is also the value of the whole expression.
                SQInteger t = NewReg();
                SQExp current = lhs;  // a copy: lhs is still the place to store to
                LoadInto(current, t);
                SQExp rhs = Expression();
                if (!EmitConstOperand(aop, t, t, rhs)) {
                    SQInteger r = Discharge(rhs);
                    Emit(aop, t, 0, t, r);
                }
                if (lhs.k == E_INDEX)
                    Emit(OP_SET, lhs.a, 0, lhs.b, t);
                else if (lhs.k == E_INDEXK)
                    Emit(OP_SETK, lhs.a, lhs.b, 0, t);
                else
                    Emit(OP_SETTHIS, 0, lhs.a, 0, t);
                _fs->_freereg = t + 1;
                SQExp res;
                res.k = E_REG;
                res.a = t;
                return res;
            }
            case E_OUTER: {
                // a free variable is read-only: the operation works on a copy of it
                SQInteger t = NewReg();
                Emit(OP_GETOUTER, t, lhs.a);
                SQExp rhs = Expression();
                if (!EmitConstOperand(aop, t, t, rhs)) {
                    SQInteger r = Discharge(rhs);
                    Emit(aop, t, 0, t, r);
                }
                _fs->_freereg = t + 1;
                SQExp res;
                res.k = E_REG;
                res.a = t;
                return res;
            }
            default:
                Error(L"can't assign expression");
        }
    }

    // d = b op constant without loading the constant into a register: ADDI for + and - with an
    // integer (its slow path reports the original operator), otherwise the literal form of the
    // operator. Returns false when the operand is not a constant that fits either form.
    bool EmitConstOperand(SQInteger op, SQInteger d, SQInteger b, const SQExp& rhs) {
        if (op == OP_ADD && rhs.k == E_INT) {
            Emit(OP_ADDI, d, rhs.a, b);
            return true;
        }
        // The excluded value has no negation in a 32-bit integer and takes the literal form below.
        // The others are added with the sign turned: `x -= 3` becomes ADDI with -3.
        if (op == OP_SUB && rhs.k == E_INT && rhs.a != (SQInteger)0x80000000) {
            Emit(OP_ADDI, d, -rhs.a, b);
            Instr(_fs->pc() - 1)._arg3 = 1;  // reported as '-' on failure
            return true;
        }
        SQInteger lit = -1;
        if (rhs.k == E_INT)
            lit = GetLiteral(SQObjectPtr(rhs.a));
        else if (rhs.k == E_FLOAT)
            lit = GetLiteral(SQObjectPtr(rhs.f));
        else if (rhs.k == E_LIT)
            lit = rhs.a;
        // The literal index has to fit the 8-bit operand, hence the limit of 256. Booleans and
        // null give no index at all; in both cases the caller loads the value into a register.
        if (lit < 0 || lit >= 256) return false;
        // The 1 in `_arg1` says that the last operand is a literal index and not a register.
        Emit(op, d, 1, b, lit);
        return true;
    }

    // Binary operators, loosest first (prec 1); `||` and `&&` short-circuit (op < 0).
    // Comparisons share one level; `&&`, `in` and `instanceof` share one level below `|`.
    struct SBinaryOp {
        SQInteger token;
        int prec;
        SQInteger op;
    };
    // Operators with the same number group from the left, even across kinds: `a && b in c` reads
    // as `(a && b) in c`, because `&&` and `in` are both at level 2.
    static constexpr SBinaryOp kBinary[] = {
        {TK_OR, 1, -1},         {TK_AND, 2, -2},
        {TK_IN, 2, OP_IN},      {TK_INSTANCEOF, 2, OP_INSTANCEOF},
        {'|', 3, OP_BITOR},     {'^', 4, OP_BITXOR},
        {'&', 5, OP_BITAND},    {TK_EQ, 6, OP_EQ},
        {TK_NE, 6, OP_NE},      {'<', 6, OP_LT},
        {TK_LE, 6, OP_LE},      {'>', 6, OP_GT},
        {TK_GE, 6, OP_GE},      {TK_SHIFTL, 7, OP_SHL},
        {TK_SHIFTR, 7, OP_SHR}, {TK_USHIFTR, 7, OP_USHR},
        {'+', 8, OP_ADD},       {'-', 8, OP_SUB},
        {'*', 9, OP_MUL},       {'/', 9, OP_DIV},
        {'%', 9, OP_MOD},
    };
    // The level of the binary operator tok (0: none) and its opcode.
    static int Precedence(SQInteger tok, SQInteger& op) {
        for (const SBinaryOp& b : kBinary) {
            if (b.token == tok) {
                op = b.op;
                return b.prec;
            }
        }
        return 0;
    }

    // Parses operators that bind tighter than minprec. The right operand is parsed with the
    // operator's own level as the new minimum: in `a - b - c` it stops at the second minus, giving
    // `(a - b) - c`, and in `a + b * c` it takes in the product first.
    SQExp Binary(int minprec) {
        SQInteger base = _fs->_freereg;
        SQExp lhs = Unary();
        for (;;) {
            SQInteger op;
            int prec = Precedence(_token, op);
            if (prec == 0 || prec <= minprec) return lhs;
            DepthGuard g(this);
            Lex();
            if (op == -1 || op == -2) {  // || and &&: short circuit, value is the deciding operand
                PlaceAt(lhs, base);
                // The left value is already in the result register when it is tested. If it
                // decides the outcome, the jump skips the right operand and that value stays;
                // otherwise the right operand overwrites it in the same register.
                SQInteger j = EmitJump(op == -1 ? OP_JNZ : OP_JZ, base);
                SQExp rhs = Binary(prec);
                PlaceAt(rhs, base);
                PatchHere(j);
                lhs.k = E_REG;
                lhs.a = base;
                continue;
            }
            // The left operand is brought into a register before the right one is compiled, which
            // keeps evaluation from left to right.
            SQInteger ra = Discharge(lhs);
            SQExp rhs = Binary(prec);
            if (op == OP_ADD && rhs.k == E_INT && ra >= 0) {
                // x + constant
                _fs->_freereg = base;
                SQInteger d = NewReg();
                Emit(OP_ADDI, d, rhs.a, ra);
                lhs.k = E_REG;
                lhs.a = d;
                continue;
            }
            if (op == OP_SUB && rhs.k == E_INT && rhs.a != (SQInteger)0x80000000) {
                _fs->_freereg = base;
                SQInteger d = NewReg();
                Emit(OP_ADDI, d, -rhs.a, ra);
                Instr(_fs->pc() - 1)._arg3 = 1;  // reported as '-' on failure
                lhs.k = E_REG;
                lhs.a = d;
                continue;
            }
            // These tests depend on the opcodes of each group being numbered without gaps. `in`
            // and `instanceof` lie outside the groups and get both operands in registers.
            if ((op >= OP_ADD && op <= OP_MOD) || (op >= OP_BITAND && op <= OP_USHR) ||
                (op >= OP_EQ && op <= OP_GE)) {
                // constant right operand: read it from the literals (C = literal index, D = 1)
                SQInteger lit = -1;
                if (rhs.k == E_INT)
                    lit = GetLiteral(SQObjectPtr(rhs.a));
                else if (rhs.k == E_FLOAT)
                    lit = GetLiteral(SQObjectPtr(rhs.f));
                else if (rhs.k == E_LIT)
                    lit = rhs.a;
                if (lit >= 0 && lit < 256) {
                    _fs->_freereg = base;
                    SQInteger d = NewReg();
                    Emit(op, d, 1, ra, lit);
                    lhs.k = E_REG;
                    lhs.a = d;
                    continue;
                }
            }
            SQInteger rb = Discharge(rhs);
            _fs->_freereg = base;
            SQInteger d = NewReg();
            Emit(op, d, 0, ra, rb);
            lhs.k = E_REG;
            lhs.a = d;
        }
    }

    SQExp Unary() {
        DepthGuard g(this);
        SQInteger base = _fs->_freereg;
        switch (_token) {
            case '-': {
                Lex();
                SQExp e = Unary();
                if (e.k == E_INT) {
                    // Constants are negated while compiling. The unsigned subtraction lets the
                    // smallest integer wrap round to itself.
                    e.a = (SQInteger)(0u - (SQUnsignedInteger)e.a);
                    return e;
                }
                if (e.k == E_FLOAT) {
                    e.f = -e.f;
                    return e;
                }
                return UnaryOp(OP_NEG, e, base);
            }
            case '!': {
                Lex();
                SQExp e = Unary();
                return UnaryOp(OP_NOT, e, base);
            }
            case '~': {
                Lex();
                SQExp e = Unary();
                if (e.k == E_INT) {
                    e.a = ~e.a;
                    return e;
                }
                return UnaryOp(OP_BNOT, e, base);
            }
            case TK_TYPEOF: {
                Lex();
                SQExp e = Unary();
                return UnaryOp(OP_TYPEOF, e, base);
            }
            case TK_RESUME: {
                Lex();
                SQExp e = Unary();
                return UnaryOp(OP_RESUME, e, base);
            }
            case TK_CLONE: {
                Lex();
                SQExp e = Unary();
                return UnaryOp(OP_CLONE, e, base);
            }
            case TK_PLUSPLUS:
            case TK_MINUSMINUS: {
                SQInteger d = _token == TK_PLUSPLUS ? 1 : -1;
                Lex();
                SQExp e = Unary();
                return IncDec(e, d, false, base);
            }
            case TK_DELETE: {
                Lex();
                SQExp e = Unary();
                // The operand must still be a place; its slot is not read first. A key given by
                // name is loaded into a register because OP_DELETE takes object and key as
                // registers.
                switch (e.k) {
                    case E_INDEX:
                    case E_INDEXK:
                    case E_THIS: {
                        SQInteger obj = e.k == E_THIS ? 0 : e.a;
                        SQInteger key;
                        if (e.k == E_INDEX)
                            key = e.b;
                        else {
                            key = NewReg();
                            Emit(OP_LOAD, key, e.k == E_THIS ? e.a : e.b);
                        }
                        _fs->_freereg = base;
                        // The result may reuse the object's register: operands are released before
                        // the destination is chosen, as with the other unary operators.
                        SQInteger d = NewReg();
                        Emit(OP_DELETE, d, 0, obj, key);
                        SQExp r;
                        r.k = E_REG;
                        r.a = d;
                        return r;
                    }
                    case E_LOCAL:
                        Error(L"cannot delete a local");
                    default:
                        Error(L"can't delete an expression");
                }
            }
            case TK_DELEGATE: {
                Lex();
                SQExp p = Expression();
                SQInteger rp = Discharge(p);
                Expect(':');
                SQExp t = Expression();
                SQInteger rt = Discharge(t);
                _fs->_freereg = base;
                SQInteger d = NewReg();
                Emit(OP_DELEGATE, d, 0, rp, rt);
                SQExp r;
                r.k = E_REG;
                r.a = d;
                return r;
            }
            default:
                return Postfix();
        }
    }

    // base is `_freereg` from before the operand was parsed. Resetting to it puts the result in
    // the lowest free register, whatever the operand needed.
    SQExp UnaryOp(SQInteger op, SQExp& e, SQInteger base) {
        SQInteger r = Discharge(e);
        _fs->_freereg = base;
        SQInteger d = NewReg();
        Emit(op, d, 0, r);
        SQExp res;
        res.k = E_REG;
        res.a = d;
        return res;
    }

    SQExp IncDec(SQExp& e, SQInteger delta, bool postfix, SQInteger base) {
        switch (e.k) {
            case E_LOCAL: {
                if (postfix) {
                    // The old value is copied before the local changes, and the copy is the
                    // result. When the statement ignores that result, DropDeadPostfixMove takes
                    // the copy out again.
                    _fs->_freereg = std::max(base, NLocals());
                    SQInteger t = NewReg();
                    Emit(OP_MOVE, t, 0, e.a);
                    Emit(OP_ADDI, e.a, delta, e.a);
                    SQExp r;
                    r.k = E_REG;
                    r.a = t;
                    return r;
                }
                Emit(OP_ADDI, e.a, delta, e.a);
                return e;
            }
            case E_INDEX:
            case E_INDEXK:
            case E_THIS: {
                SQInteger t = NewReg();
                SQExp current = e;  // a copy: e is still the place to store to
                LoadInto(current, t);
                // The prefix form returns the changed value in t. The postfix form copies it to a
                // second register before the addition and returns the copy, while t is the one
                // stored back.
                SQInteger res = t;
                if (postfix) {
                    res = NewReg();
                    Emit(OP_MOVE, res, 0, t);
                }
                Emit(OP_ADDI, t, delta, t);
                if (e.k == E_INDEX)
                    Emit(OP_SET, e.a, 0, e.b, t);
                else if (e.k == E_INDEXK)
                    Emit(OP_SETK, e.a, e.b, 0, t);
                else
                    Emit(OP_SETTHIS, 0, e.a, 0, t);
                SQExp r;
                r.k = E_REG;
                r.a = res;
                return r;
            }
            case E_OUTER: {
                // a free variable is read-only: the step works on a copy of it
                SQInteger t = NewReg();
                Emit(OP_GETOUTER, t, e.a);
                SQInteger res = t;
                if (postfix) {
                    res = NewReg();
                    Emit(OP_MOVE, res, 0, t);
                }
                Emit(OP_ADDI, t, delta, t);
                SQExp r;
                r.k = E_REG;
                r.a = res;
                return r;
            }
            default:
                Error(L"can't assign expression");
        }
    }

    // Set by ResolveName when a name turned out to be a constant, and cleared at the start of its
    // next call. Assign reads it to choose an error message.
    bool _constref = false;

    // Resolves a bare identifier: local, free variable, constant, or a `this` slot.
    SQExp ResolveName(const SQObjectPtr& id) {
        SQExp e;
        _constref = false;
        // The order of the lookups is the scoping rule: locals hide free variables, which hide
        // constants, which hide slots of `this`. A local of an enclosing function that was not
        // declared as a free variable is not seen here, so its name falls through to the later
        // steps.
        SQInteger l = FindLocal(id);
        if (l >= 0) {
            e.k = E_LOCAL;
            e.a = l;
            return e;
        }
        SQInteger o = FindOuter(_fs, id);
        if (o >= 0) {
            e.k = E_OUTER;
            e.a = o;
            return e;
        }
        SQObjectPtr cv;
        if (sqtype(_sst->_consttable) == OT_TABLE && _table(_sst->_consttable)->Get(id, cv)) {
            if (sqtype(cv) == OT_TABLE) {
                // enum: E.member
                if (_token != '.') Error(L"expected '.'");
                Lex();
                SQObjectPtr member = Expect(TK_IDENTIFIER);
                SQObjectPtr mv;
                if (!_table(cv)->Get(member, mv))
                    Error(L"invalid constant [%ls.%ls]", _stringval(id), _stringval(member));
                e = LiteralOf(mv);
            } else {
                e = LiteralOf(cv);
            }
            _constref = true;
            return e;
        }
        e.k = E_THIS;
        e.a = GetLiteral(id);
        return e;
    }

    // Applies suffixes from left to right. For `a.b[c]`, with a found on `this`, a is loaded into
    // base, then `.b` makes a pending index on it, and `[` first loads that into base before the
    // key is parsed. The last index stays pending, so it can still be assigned, called or deleted.
    SQExp Postfix() {
        SQInteger base = _fs->_freereg;
        SQExp e = Primary();
        for (;;) {
            switch (_token) {
                case '.': {
                    Lex();
                    if (_token == TK_PARENT) {
                        Lex();
                        SQInteger r = Discharge(e);
                        // The result replaces the object in the lowest free register. It is a
                        // plain value, which is why an assignment to it is refused right away.
                        _fs->_freereg = base;
                        SQInteger d = NewReg();
                        Emit(OP_GETPARENT, d, 0, r);
                        e.k = E_REG;
                        e.a = d;
                        if (_token == '=' || _token == TK_NEWSLOT) Error(L"parent cannot be set");
                        break;
                    }
                    SQObjectPtr id;
                    if (_token == TK_CONSTRUCTOR) {
                        id = _lex._svalue;
                        Lex();
                    } else
                        id = Expect(TK_IDENTIFIER);
                    SQInteger r = ObjReg(e, base);
                    e.k = E_INDEXK;
                    e.a = r;
                    e.b = GetLiteral(id);
                    break;
                }
                case '[': {
                    if (_lex._prevtoken == '\n')
                        Error(
                            L"cannot brake deref/or comma needed after [exp]=exp slot declaration");
                    Lex();
                    // The object must be in a register before the key expression is compiled, or
                    // the key's code could take registers the pending object still refers to.
                    SQInteger r = ObjReg(e, base);
                    SQExp k = Expression();
                    SQInteger kr;
                    kr = Discharge(k);
                    Expect(']');
                    e.k = E_INDEX;
                    e.a = r;
                    e.b = kr;
                    break;
                }
                case TK_PLUSPLUS:
                case TK_MINUSMINUS: {
                    // On a new line the operator belongs to the next statement as a prefix, so the
                    // expression ends here.
                    if (_lex._prevtoken == '\n') return e;
                    SQInteger d = _token == TK_PLUSPLUS ? 1 : -1;
                    Lex();
                    return IncDec(e, d, true, base);
                }
                case '(': {
                    Lex();
                    e = Call(e, base);
                    break;
                }
                default:
                    return e;
            }
        }
    }

    // Makes the object part of an index expression live in a register.
    SQInteger ObjReg(SQExp& e, SQInteger base) {
        if (e.k == E_LOCAL || e.k == E_REG) return e.a;
        FreeExp(e);
        // Releasing may go below the point where this expression began; registers under base
        // belong to the surrounding code and must not be taken.
        if (_fs->_freereg < base) _fs->_freereg = base;
        return Discharge(e);
    }

    SQExp Call(SQExp& f, SQInteger base) {
        SQInteger F, callerthis = 0;
        if (f.k == E_INDEX || f.k == E_INDEXK) {
            // Object and key are noted before their registers are released. F may then reuse one
            // of them, which is why the lookup is a single instruction that has both operands as
            // well as F.
            SQInteger obj = f.a, key = f.b;
            FreeExp(f);
            if (_fs->_freereg < base) _fs->_freereg = base;
            F = NewReg();
            // Reserves F + 1 for the `this` of the call. For an indexed call the PREPCALL forms
            // supply it together with the function, so that a method receives the object it was
            // found on.
            NewReg();
            if (f.k == E_INDEX)
                Emit(OP_PREPCALL, F, 0, obj, key);
            else
                Emit(OP_PREPCALLK, F, key, obj);
        } else {
            FreeExp(f);
            if (_fs->_freereg < base) _fs->_freereg = base;
            F = NewReg();
            LoadInto(f, F);
            NewReg();  // `this` of the call: the caller's, stored by CALL (D = 1)
            callerthis = 1;
        }
        // The count starts at 1 because `this` is passed as an argument. For `f(1, 2)` with F = 5,
        // the function is in 5, `this` in 6, the arguments in 7 and 8, and nargs is 3.
        SQInteger nargs = 1;
        while (_token != ')') {
            SQInteger r = _fs->_freereg;
            SQExp a = Expression();
            // Arguments have to lie in consecutive registers, so each one is forced into the next
            // free register even if its value is already in a local.
            PlaceAt(a, r);
            nargs++;
            if (_token == ',') {
                Lex();
                if (_token == ')') Error(L"expression expected, found ')'");
            }
        }
        Lex();
        Emit(OP_CALL, F, callerthis, F, nargs);
        // The result replaces the function in F; `this` and the arguments are released.
        _fs->_freereg = F + 1;
        SQExp r;
        r.k = E_REG;
        r.a = F;
        return r;
    }

    SQExp Primary() {
        SQExp e;
        switch (_token) {
            case TK_STRING_LITERAL:
                e.k = E_LIT;
                e.a = GetLiteral(_lex._svalue);
                Lex();
                return e;
            case TK_INTEGER:
                e.k = E_INT;
                e.a = _lex._nvalue;
                Lex();
                return e;
            case TK_FLOAT:
                e.k = E_FLOAT;
                e.f = _lex._fvalue;
                Lex();
                return e;
            case TK_NULL:
                e.k = E_NULL;
                Lex();
                return e;
            case TK_TRUE:
                e.k = E_BOOL;
                e.a = 1;
                Lex();
                return e;
            case TK_FALSE:
                e.k = E_BOOL;
                e.a = 0;
                Lex();
                return e;
            case TK_THIS:
                // Described as a plain value and not as a local, so an assignment to `this` ends
                // in the error for expressions that cannot be assigned.
                e.k = E_REG;
                e.a = 0;
                Lex();
                return e;
            case TK_IDENTIFIER:
            case TK_CONSTRUCTOR: {
                SQObjectPtr id = _lex._svalue;
                Lex();
                return ResolveName(id);
            }
            case TK_DOUBLE_COLON: {
                Lex();
                SQInteger r = NewReg();
                // The root table becomes the object of an ordinary index expression, so `::x` can
                // be read, assigned and deleted by the same code as `t.x`, and a call of it
                // receives the root table as `this`.
                Emit(OP_LOADROOT, r);
                SQObjectPtr id = Expect(TK_IDENTIFIER);
                e.k = E_INDEXK;
                e.a = r;
                e.b = GetLiteral(id);
                return e;
            }
            case '(': {
                Lex();
                SQInteger base = _fs->_freereg;
                SQExp v = CommaValue();
                Expect(')');
                // Parentheses turn a place into a value: `(a.b)` is read at once, so it can no
                // longer be assigned and a call on it does not pass a as `this`. Constants are
                // left pending and can still be used as literal operands.
                if (v.k == E_INDEX || v.k == E_INDEXK || v.k == E_THIS || v.k == E_OUTER ||
                    v.k == E_VARGV || v.k == E_LOCAL) {
                    PlaceAt(v, base);
                }
                return v;
            }
            case '[': {
                Lex();
                SQInteger r = NewReg();
                // The element count is not known yet, so the index is kept and the operand filled
                // in after the closing bracket. The elements are appended one by one, each through
                // the same temporary.
                SQInteger at = Emit(OP_NEWARRAY, r, 0);
                SQInteger n = 0;
                while (_token != ']') {
                    SQInteger vr = _fs->_freereg;
                    SQExp v = Expression();
                    SQInteger rr = Discharge(v);
                    Emit(OP_APPENDARRAY, r, 0, rr);
                    _fs->_freereg = vr;
                    n++;
                    if (_token == ',') Lex();
                }
                Lex();
                Instr(at)._arg1 = (SQInt32)n;
                e.k = E_REG;
                e.a = r;
                return e;
            }
            case '{': {
                Lex();
                SQInteger r = NewReg();
                Emit(OP_NEWTABLE, r);
                TableBody(r, '}');
                e.k = E_REG;
                e.a = r;
                return e;
            }
            case TK_FUNCTION: {
                Lex();
                Expect('(');
                SQInteger r = NewReg();
                CreateFunction(SQObjectPtr(), r);
                e.k = E_REG;
                e.a = r;
                return e;
            }
            case TK_CLASS: {
                Lex();
                SQInteger r = NewReg();
                ClassExp(r);
                e.k = E_REG;
                e.a = r;
                return e;
            }
            case TK_VARGC: {
                Lex();
                SQInteger r = NewReg();
                Emit(OP_VARGC, r);
                e.k = E_REG;
                e.a = r;
                return e;
            }
            case TK_VARGV: {
                Lex();
                Expect('[');
                SQExp k = Expression();
                SQInteger kr = Discharge(k);
                Expect(']');
                // The read is left pending with the index in a register; Discharge or PlaceAt
                // turns it into a GETVARGV with the wanted target.
                e.k = E_VARGV;
                e.a = kr;
                return e;
            }
            case '-':
            case '!':
            case '~':
            case TK_TYPEOF:
            case TK_RESUME:
            case TK_CLONE:
            case TK_PLUSPLUS:
            case TK_MINUSMINUS:
            case TK_DELETE:
            case TK_DELEGATE:
                return Unary();
            default:
                Error(L"expression expected");
        }
    }

    // One member of a table literal, attribute block or class body: `function name(...)` and
    // `constructor(...)` where allowed, `[key] = value` or `name = value`. Puts the key and value
    // in registers kr and vr.
    void MemberSlot(bool functions, bool constructor, SQInteger& kr, SQInteger& vr) {
        if ((_token == TK_FUNCTION && functions) || (_token == TK_CONSTRUCTOR && constructor)) {
            SQObjectPtr id;
            if (_token == TK_CONSTRUCTOR) {
                id = _lex._svalue;
                Lex();
            } else {
                Lex();
                id = Expect(TK_IDENTIFIER);
            }
            kr = NewReg();
            Emit(OP_LOAD, kr, GetLiteral(id));
            Expect('(');
            vr = NewReg();
            CreateFunction(id, vr);
            return;
        }
        if (_token == '[') {
            Lex();
            SQExp k = Expression();
            // Taken after the key expression, so the key is placed above the registers that
            // expression still holds.
            kr = _fs->_freereg;
            PlaceAt(k, kr);
            Expect(']');
        } else {
            SQObjectPtr id = Expect(TK_IDENTIFIER);
            kr = NewReg();
            Emit(OP_LOAD, kr, GetLiteral(id));
        }
        Expect('=');
        vr = _fs->_freereg;
        SQExp v = Expression();
        PlaceAt(v, vr);
    }

    // Table literal or attribute block body; `r` holds the table.
    void TableBody(SQInteger r, SQInteger terminator) {
        while (_token != terminator) {
            SQInteger base = _fs->_freereg;
            SQInteger kr, vr;
            // Methods are allowed in table literals and not in attribute blocks; the terminator
            // tells which of the two is being read. Commas between members are optional.
            MemberSlot(terminator == '}', false, kr, vr);
            if (_token == ',') Lex();
            Emit(OP_NEWSLOT, r, 0, kr, vr);
            _fs->_freereg = base;
        }
        Lex();
    }

    void ClassExp(SQInteger creg) {
        SQInteger base = _fs->_freereg;
        SQInteger basereg = SQ_NOREG, attrreg = SQ_NOREG;
        // Base class and attributes are evaluated first, because OP_CLASS takes both as registers.
        // SQ_NOREG stands for one that was not given.
        if (_token == TK_EXTENDS) {
            Lex();
            SQExp b = Expression();
            basereg = _fs->_freereg;
            PlaceAt(b, basereg);
        }
        if (_token == TK_ATTR_OPEN) {
            Lex();
            attrreg = NewReg();
            Emit(OP_NEWTABLE, attrreg);
            TableBody(attrreg, TK_ATTR_CLOSE);
        }
        Expect('{');
        Emit(OP_CLASS, creg, 0, basereg, attrreg);
        // The class now exists in creg, so the base and attribute registers can be reused by the
        // members.
        _fs->_freereg = base;
        while (_token != '}') {
            SQInteger mbase = _fs->_freereg;
            SQInteger mattr = SQ_NOREG;
            bool isstatic = false;
            if (_token == TK_ATTR_OPEN) {
                Lex();
                mattr = NewReg();
                Emit(OP_NEWTABLE, mattr);
                TableBody(mattr, TK_ATTR_CLOSE);
            }
            if (_token == TK_STATIC) {
                isstatic = true;
                Lex();
            }
            SQInteger kr, vr;
            MemberSlot(true, true, kr, vr);
            if (_token == ';' || _token == ',') Lex();
            // The low bits of the wide operand name the attribute table's register and bit 16
            // marks a static member, so the four operands carry class, key, value and both extras.
            Emit(OP_NEWSLOTA, creg, (SQInteger)(mattr | (isstatic ? 0x10000 : 0)), kr, vr);
            _fs->_freereg = mbase;
        }
        Lex();
    }

    // Parses parameters, free variables and body after '('; puts the closure in register `r`.
    void CreateFunction(const SQObjectPtr& name, SQInteger r) {
        DepthGuard g(this);
        SQFuncState* parent = _fs;
        // The new state refers to its parent, and `_fs` is switched between the two several times
        // below. Emit, NewReg and FindLocal act on `_fs`, so whichever state it names gets the
        // code and the registers.
        SQFuncState fs(_sst, parent);
        SQFunctionProto* p = fs._proto;
        p->_name = name;
        p->_sourcename = _sourcename;
        SQInteger parentbase = parent->_freereg;
        _fs = &fs;
        SQObjectPtr thisname(_sst->Str(L"this"));
        PushLocal(thisname);
        p->_parameters.push_back(thisname);
        bool hasdefaults = false;
        while (_token != ')') {
            if (_token == TK_VARPARAMS) {
                if (hasdefaults)
                    Error(
                        L"function with default parameters cannot have variable number of "
                        L"parameters");
                p->_varparams = true;
                Lex();
                if (_token != ')') Error(L"expected ')'");
                break;
            }
            SQObjectPtr pname = Expect(TK_IDENTIFIER);
            PushLocal(pname);
            p->_parameters.push_back(pname);
            if (_token == '=') {
                Lex();
                hasdefaults = true;
                // Defaults are evaluated where the function is created, in the parent's scope and
                // code. Their registers stay reserved and are listed in `_defaultparams` for
                // OP_CLOSURE, so nothing may release them before that instruction is emitted.
                _fs = parent;
                SQInteger dr = parent->_freereg;
                SQExp d = Expression();
                PlaceAt(d, dr);
                _fs = &fs;
                p->_defaultparams.push_back(dr);
            } else if (hasdefaults) {
                // Once one parameter has a default, those after it need one too.
                Error(L"expected '='");
            }
            if (_token == ',') {
                Lex();
                if (_token == ')') Error(L"expected 'IDENTIFIER'");
            } else if (_token != ')') {
                Error(L"expected ')' or ','");
            }
        }
        Expect(')');
        // Includes `this`: `function f(a, b)` has 3.
        p->_nparameters = (SQInteger)p->_parameters.size();
        if (_token == ':') {
            Lex();
            Expect('(');
            while (_token != ')') {
                SQObjectPtr oname = Expect(TK_IDENTIFIER);
                SQOuterVar ov;
                ov._name = oname;
                // Names are looked up in the parent. A local there is recorded by register, one of
                // the parent's own free variables by its position in that list, and anything else
                // as a symbol with no position known at compile time.
                _fs = parent;
                SQInteger l = FindLocal(oname);
                if (l >= 0) {
                    ov._type = otLOCAL;
                    ov._src = l;
                } else {
                    SQInteger o = FindOuter(parent, oname);
                    if (o >= 0) {
                        ov._type = otOUTER;
                        ov._src = o;
                    } else {
                        ov._type = otSYMBOL;
                        ov._src = 0;
                    }
                }
                _fs = &fs;
                p->_outervalues.push_back(ov);
                if (_token == ',')
                    Lex();
                else if (_token != ')')
                    Error(L"expected ')' or ','");
            }
            Lex();
        }
        // the body is one statement: a block, or any other (`function f(x) return x * 2;`)
        Statement();
        // Must come before `_fs` goes back to the parent, because the closing return and the
        // removal of locals act on `_fs`.
        Finish(fs);
        _fs = parent;
        SQInteger idx = (SQInteger)parent->_proto->_functions.size();
        parent->_proto->_functions.push_back(fs._protoref);
        Emit(OP_CLOSURE, r, idx);
        // The registers of the defaults are released now that OP_CLOSURE has been emitted, while r
        // stays reserved along with everything that was in use before.
        parent->_freereg = std::max(parentbase, r + 1);
        if (parentbase <= r)
            parent->_freereg = r + 1;
        else
            parent->_freereg = parentbase;
    }

    void Finish(SQFuncState& fs) {
        // Added even after an explicit return, so a body that runs off its end, or an open jump
        // patched to the end, still meets an instruction. Locals are popped afterwards so that
        // their debug ranges extend over it.
        Emit(OP_RETURN, SQ_NOREG);
        PopLocals(0);
        SQFunctionProto* p = fs._proto;
        if (p->_stacksize < 1) p->_stacksize = 1;
        // temporaries of natives called from this frame go above the registers
        NoteLines();
        for (SQLineInfo& li : p->_lineinfos)
            if (li._line > 0 && li._line < (SQInteger)_lineowner.size())
                li._line = _lineowner[(size_t)li._line];
        p->_lineinfos.shrink_to_fit();
        p->_instructions.shrink_to_fit();
    }
};

// Runs one compilation with a compiler object that lasts just for this call; out is set if it
// returns true.
bool Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename,
             SQObjectPtr& out, bool raiseerror, bool lineinfo) {
    SQCompiler c(vm, rg, up, sourcename, raiseerror, lineinfo);
    return c.Compile(out);
}
