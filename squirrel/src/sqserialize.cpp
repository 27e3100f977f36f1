/*
 * Bytecode files: sq_writeclosure / sq_readclosure.
 *
 * The stream starts with the 16-bit tag 0xFAFA, then the sizes of a character, an integer and a
 * float, then the function prototype tree. Only this engine reads it back, so the layout simply
 * follows SQFunctionProto. Whatever is read is checked before it can run: every register, literal,
 * child function and jump target an instruction names must lie inside its function, so a damaged
 * or hostile file fails to load instead of crashing the VM.
 */
#include "sqvm.h"
#include <cwchar>
#include <string>

namespace {

// Saves a closure's prototype tree through a host write callback and rebuilds it through a read
// callback. Writer and Reader walk the fields of SQFunctionProto in the same order, so a change on
// one side must be mirrored on the other. Both keep the first failure in ok: after it the writer
// sends nothing more and the reader yields zeros, which lets their callers test for errors late.
// The reader loads a prototype's children before it runs Validate on the prototype itself, and
// sq_readclosure makes a closure only once the root has passed. The two tags here frame each
// prototype in the stream.
const SQUnsignedInteger32 kTagProto = 0x50524F54;  // 'PROT'
const SQUnsignedInteger32 kTagEnd = 0x5441494C;    // 'TAIL'

// The first three members are filled by position in sq_writeclosure, so their order matters.
struct Writer {
    HSQUIRRELVM v;
    SQWRITEFUNC f;
    SQUserPointer up;
    bool ok = true;
    void Bytes(const void* p, SQInteger n) {
        // A callback that accepts fewer bytes than asked counts as failed. Once ok is false the
        // callback is not called again, so nothing is written after a gap.
        if (ok && f(up, (SQUserPointer)p, n) != n) ok = false;
    }
    void U32(SQUnsignedInteger32 x) { Bytes(&x, 4); }
    void I32(SQInteger x) { Bytes(&x, 4); }
    // Writes the type tag first, since the reader picks the shape of what follows from it. Null
    // has no payload at all.
    void Obj(const SQObjectPtr& o) {
        U32((SQUnsignedInteger32)sqtype(o));
        switch (sqtype(o)) {
            case OT_STRING:
                I32(_string(o)->_len);
                // A character takes four bytes in the stream whatever its size in memory, so a
                // string of 3 characters costs 4 (type) + 4 (length) + 12 bytes.
                for (SQInteger i = 0; i < _string(o)->_len; i++)
                    U32((SQUnsignedInteger32)_string(o)->_val[i]);
                break;
            case OT_INTEGER:
            case OT_BOOL:
                I32(_integer(o));
                break;
            case OT_FLOAT:
                Bytes(&_float(o), 4);
                break;
            case OT_NULL:
                break;
            // Tables, closures and other live objects have no stored form. Meeting one spoils the
            // whole stream, which sq_writeclosure then reports as an error.
            default:
                ok = false;
                break;
        }
    }
    // Each list is preceded by its element count, and child prototypes are written last by
    // recursion. Inside this method f is the prototype and hides the write callback of the same
    // name, so output has to go through the helpers.
    void Proto(SQFunctionProto* f) {
        U32(kTagProto);
        Obj(f->_name);
        Obj(f->_sourcename);
        I32(f->_stacksize);
        I32(f->_nparameters);
        I32(f->_varparams ? 1 : 0);
        I32(f->_bgenerator ? 1 : 0);
        I32((SQInteger)f->_parameters.size());
        for (auto& p : f->_parameters) Obj(p);
        I32((SQInteger)f->_literals.size());
        for (auto& l : f->_literals) Obj(l);
        I32((SQInteger)f->_outervalues.size());
        for (auto& o : f->_outervalues) {
            I32((SQInteger)o._type);
            Obj(o._name);
            I32(o._src);
        }
        I32((SQInteger)f->_localvarinfos.size());
        for (auto& l : f->_localvarinfos) {
            Obj(l._name);
            I32(l._start_op);
            I32(l._end_op);
            I32(l._pos);
        }
        I32((SQInteger)f->_lineinfos.size());
        for (auto& l : f->_lineinfos) {
            I32(l._line);
            I32(l._op);
        }
        I32((SQInteger)f->_defaultparams.size());
        for (SQInteger d : f->_defaultparams) I32(d);
        I32((SQInteger)f->_instructions.size());
        // Instructions are copied as raw memory, so the operand layout and byte order of
        // SQInstruction are part of the format.
        for (auto& i : f->_instructions) Bytes(&i, sizeof(SQInstruction));
        I32((SQInteger)f->_functions.size());
        for (auto& c : f->_functions) Proto(_funcproto(c));
        U32(kTagEnd);
    }
};

// Like Writer it is filled by position. The depth counter tracks how many prototypes are open at
// the moment, to bound the recursion of Proto.
struct Reader {
    HSQUIRRELVM v;
    SQREADFUNC f;
    SQUserPointer up;
    bool ok = true;
    int depth = 0;
    // The target is zeroed on failure because U32, I32 and the float case read into uninitialised
    // locals and return them without looking at ok.
    void Bytes(void* p, SQInteger n) {
        if (!ok) {
            memset(p, 0, (size_t)n);
            return;
        }
        if (f(up, p, n) != n) {
            ok = false;
            memset(p, 0, (size_t)n);
        }
    }
    SQUnsignedInteger32 U32() {
        SQUnsignedInteger32 x;
        Bytes(&x, 4);
        return x;
    }
    SQInteger I32() {
        SQInteger x;
        Bytes(&x, 4);
        return x;
    }
    // Guards each list length before a loop or an allocation relies on it. Count(256) accepts 256,
    // while 257 or -1 marks the stream bad and gives 0, so that the loop after it does not run.
    SQInteger Count(SQInteger limit) {
        SQInteger n = I32();
        if (n < 0 || n > limit) {
            ok = false;
            return 0;
        }
        return n;
    }
    SQObjectPtr Obj() {
        SQObjectType t = (SQObjectType)U32();
        switch (t) {
            case OT_STRING: {
                SQInteger len = Count(1 << 24);
                std::wstring s;
                s.reserve(
                    (size_t)(len < 4096 ? len : 4096));  // the count may be damaged: grow as read
                for (SQInteger i = 0; i < len && ok; i++) {
                    SQUnsignedInteger32 c = U32();
                    // A unit above 0xFFFF marks the stream bad; the loop condition then ends the
                    // string, and the null object is returned in its place.
                    if (c > 0xFFFF) ok = false;
                    s.push_back((SQChar)c);
                }
                return ok ? SQObjectPtr(_ss(v)->Str(s.c_str(), (SQInteger)s.size()))
                          : SQObjectPtr();
            }
            case OT_INTEGER:
                return SQObjectPtr(I32());
            case OT_BOOL:
                return SQObjectPtr(I32() != 0);
            case OT_FLOAT: {
                SQFloat x;
                Bytes(&x, 4);
                return SQObjectPtr(x);
            }
            case OT_NULL:
                return SQObjectPtr();
            // Only the types that Writer::Obj can write are accepted, which keeps object tags with
            // pointers behind them out of the literals.
            default:
                ok = false;
                return SQObjectPtr();
        }
    }
    // The argument is the register count of the enclosing function, or 0 for the root. Validate
    // needs it because captured locals and default values name registers of the parent's frame,
    // not of this one.
    SQObjectPtr Proto(SQInteger parentstack) {
        // Nesting is cut off at 200 levels, since each level is a recursive C++ call. A failing
        // exit leaves depth raised, which does no harm because ok is already false and the load is
        // lost.
        if (++depth > 200 || U32() != kTagProto) {
            ok = false;
            return SQObjectPtr();
        }
        SQFunctionProto* f = new SQFunctionProto();
        // From here the prototype is owned by ret, so an early end of loading releases it together
        // with what was read so far.
        SQObjectPtr ret(f);
        f->_name = Obj();
        f->_sourcename = Obj();
        f->_stacksize = I32();
        f->_nparameters = I32();
        f->_varparams = I32() != 0;
        f->_bgenerator = I32() != 0;
        SQInteger n = Count(256);
        for (SQInteger i = 0; i < n && ok; i++) f->_parameters.push_back(Obj());
        n = Count(1 << 20);
        for (SQInteger i = 0; i < n && ok; i++) f->_literals.push_back(Obj());
        n = Count(1 << 16);
        for (SQInteger i = 0; i < n && ok; i++) {
            SQOuterVar ov;
            SQInteger type = I32();
            // The range is checked on the plain integer, before it becomes an enum value that the
            // switch in the closure opcode relies on.
            if (type < otLOCAL || type > otSYMBOL) {
                ok = false;
                break;
            }
            ov._type = (SQOuterType)type;
            ov._name = Obj();
            ov._src = I32();
            f->_outervalues.push_back(ov);
        }
        n = Count(1 << 20);
        for (SQInteger i = 0; i < n && ok; i++) {
            SQLocalVarInfo l;
            l._name = Obj();
            l._start_op = I32();
            l._end_op = I32();
            l._pos = I32();
            f->_localvarinfos.push_back(l);
        }
        n = Count(1 << 24);
        for (SQInteger i = 0; i < n && ok; i++) {
            SQLineInfo l;
            l._line = I32();
            l._op = I32();
            f->_lineinfos.push_back(l);
        }
        n = Count(256);
        for (SQInteger i = 0; i < n && ok; i++) f->_defaultparams.push_back(I32());
        n = Count(1 << 24);
        for (SQInteger i = 0; i < n && ok; i++) {
            SQInstruction ins;
            Bytes(&ins, sizeof(SQInstruction));
            f->_instructions.push_back(ins);
        }
        n = Count(1 << 16);
        // The children get this function's stack size before it has been checked itself; Validate
        // looks at it below, and a bad value fails the whole tree.
        for (SQInteger i = 0; i < n && ok; i++) f->_functions.push_back(Proto(f->_stacksize));
        if (U32() != kTagEnd) ok = false;
        depth--;
        // Validation waits until the children are loaded, because it checks closure indexes
        // against their number and the children's outer references against this function's own
        // list.
        if (ok && !Validate(f, parentstack)) ok = false;
        return ret;
    }

    // Every operand an instruction uses must name something that exists in its function.
    static bool Validate(SQFunctionProto* f, SQInteger parentstack) {
        // Runs in two parts: first the tables of the prototype, then each instruction by the
        // operands its opcode uses. One bad entry rejects the function. Register types are not
        // known here, so the interpreter still has to test those.
        SQInteger ss = f->_stacksize, nl = (SQInteger)f->_literals.size(),
                  nf = (SQInteger)f->_functions.size();
        SQInteger ni = (SQInteger)f->_instructions.size();
        // Register 0 is the `this` parameter, hence at least one register and one parameter. The
        // limit of 255 keeps the highest register at 254, so that 0xFF can stand for no register.
        if (ss < 1 || ss > 255 || f->_nparameters < 1 || f->_nparameters > ss || ni < 1)
            return false;
        if ((SQInteger)f->_parameters.size() != f->_nparameters) return false;
        for (const SQObjectPtr* o : {&f->_name, &f->_sourcename})
            if (sqtype(*o) != OT_STRING && sqtype(*o) != OT_NULL) return false;
        for (auto& p : f->_parameters)
            if (sqtype(p) != OT_STRING) return false;
        // The `this` parameter cannot have a default, so a function with 3 parameters has at most
        // 2. Each default is a register of the parent, which means that a root function
        // (parentstack 0) fails with any default at all.
        if ((SQInteger)f->_defaultparams.size() > f->_nparameters - 1) return false;
        for (SQInteger d : f->_defaultparams)
            if (d < 0 || d >= parentstack) return false;
        for (auto& o : f->_outervalues) {
            if (sqtype(o._name) != OT_STRING) return false;
            // A captured local is read from the parent's registers when the closure is made. For
            // an otOUTER entry only the lower bound can be tested here; the upper one is tested
            // when the parent is validated.
            if (o._type == otLOCAL && (o._src < 0 || o._src >= parentstack)) return false;
            if (o._type == otOUTER && o._src < 0) return false;
        }
        for (auto& l : f->_localvarinfos)
            if (l._pos < 0 || l._pos >= ss) return false;
        // Here this function is the parent: an outer value that a child takes from it must lie
        // inside its own list of outer values.
        for (auto& c : f->_functions) {
            if (sqtype(c) != OT_FUNCPROTO) return false;
            for (auto& o : _funcproto(c)->_outervalues)
                if (o._type == otOUTER && o._src >= (SQInteger)f->_outervalues.size()) return false;
        }
        auto reg = [&](SQInteger r) { return r >= 0 && r < ss; };
        auto lit = [&](SQInteger l) { return l >= 0 && l < nl; };
        // Opcodes with a literal key cast it to a string without a test in the interpreter, so the
        // type must be settled at load time.
        auto strlit = [&](SQInteger l) {
            return lit(l) && sqtype(f->_literals[(size_t)l]) == OT_STRING;
        };
        auto jump = [&](SQInteger pc, SQInteger off) {
            // The offset counts from the next instruction, hence the 1. At pc 5 an offset of -6
            // reaches instruction 0 and is valid, while -7 gives -1 and is refused. The sum is 64
            // bits wide so that an extreme offset cannot wrap into range.
            int64_t t = (int64_t)pc + 1 + off;
            return t >= 0 && t < ni;
        };
        // With a return as the last instruction and jumps confined to the function, execution
        // cannot run past the end of the code.
        if (f->_instructions[(size_t)ni - 1].op != OP_RETURN) return false;
        for (SQInteger pc = 0; pc < ni; pc++) {
            const SQInstruction& i = f->_instructions[(size_t)pc];
            // The field numbers do not follow the operand letters: _arg1 is the 32-bit D, while B
            // and C are _arg2 and _arg3.
            SQInteger A = i._arg0, B = i._arg2, C = i._arg3, D = i._arg1;
            bool k = false;
            switch (i.op) {
                case OP_LINE:
                    break;
                case OP_LOAD:
                    if (!reg(A) || !lit(D)) {
                        return false;
                    }
                    break;
                case OP_LOADINT:
                case OP_LOADFLOAT:
                case OP_LOADBOOL:
                case OP_LOADROOT:
                case OP_NEWTABLE:
                case OP_VARGC:
                    if (!reg(A)) {
                        return false;
                    }
                    break;
                case OP_NEWARRAY:  // D reserves room: one element per append that follows
                    if (!reg(A) || D < 0 || D > ni) {
                        return false;
                    }
                    break;
                case OP_LOADNULLS:
                    // The registers A to A+D-1 must exist. With 10 registers and A = 7, D may be 1
                    // to 3. Comparing D with ss - A avoids the overflow that A + D could have.
                    if (!reg(A) || D < 1 || D > ss - A) {
                        return false;
                    }
                    break;
                case OP_MOVE:
                case OP_NOT:
                case OP_NEG:
                case OP_BNOT:
                case OP_TYPEOF:
                case OP_CLONE:
                case OP_RESUME:
                case OP_GETPARENT:
                case OP_GETVARGV:
                case OP_APPENDARRAY:
                    if (!reg(A) || !reg(B)) {
                        return false;
                    }
                    break;
                case OP_GETOUTER:
                    if (!reg(A) || D < 0 || D >= (SQInteger)f->_outervalues.size()) {
                        return false;
                    }
                    break;
                case OP_GET:
                case OP_SET:
                case OP_NEWSLOT:
                case OP_DELETE:
                case OP_INSTANCEOF:
                case OP_IN:
                case OP_DELEGATE:
                    if (!reg(A) || !reg(B) || !reg(C)) {
                        return false;
                    }
                    break;
                case OP_NEWSLOTA:
                    // The low byte of D is a further register unless it is 0xFF; the bits above it
                    // carry no register and are not checked.
                    if (!reg(A) || !reg(B) || !reg(C) ||
                        ((D & 0xFF) != SQ_NOREG && !reg(D & 0xFF))) {
                        return false;
                    }
                    break;
                case OP_GETK:
                    if (!reg(A) || !reg(B) || !strlit(D)) {
                        return false;
                    }
                    break;
                case OP_GETTHIS:
                    if (!reg(A) || !strlit(D)) {
                        return false;
                    }
                    break;
                case OP_SETK:
                    if (!reg(A) || !reg(C) || !strlit(D)) {
                        return false;
                    }
                    break;
                case OP_SETTHIS:
                    if (!reg(C) || !strlit(D)) {
                        return false;
                    }
                    break;
                case OP_PREPCALL:
                    // Two registers are written, the function into A and its `this` into A+1, so
                    // both must exist.
                    if (!reg(A) || !reg(A + 1) || !reg(B) || !reg(C)) {
                        return false;
                    }
                    break;
                case OP_PREPCALLK:
                    if (!reg(A) || !reg(A + 1) || !reg(B) || !strlit(D)) {
                        return false;
                    }
                    break;
                case OP_CALL:
                case OP_TAILCALL:
                    // The arguments lie in B+1 to B+C and start with `this`, so C is at least 1.
                    // With 8 registers and B = 4, C = 3 ends at register 7 and passes; C = 4 would
                    // need register 8 and fails.
                    if ((A != SQ_NOREG && !reg(A)) || !reg(B) || C < 1 || B + C >= ss) {
                        return false;
                    }
                    break;
                case OP_RETURN:
                case OP_YIELD:
                    if (A != SQ_NOREG && !reg(A)) {
                        return false;
                    }
                    break;
                case OP_ADD:
                case OP_SUB:
                case OP_MUL:
                case OP_DIV:
                case OP_MOD:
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
                    // Bit 0 of D says that C is a literal index instead of a register, the same
                    // test the RCK macro makes when the instruction runs.
                    k = (D & 1) != 0;
                    if (!reg(A) || !reg(B) || (k ? !lit(C) : !reg(C))) {
                        return false;
                    }
                    break;
                case OP_ADDI:
                    if (!reg(A) || !reg(B)) {
                        return false;
                    }
                    break;
                case OP_JEQ:
                case OP_JNE:
                case OP_JLT:
                case OP_JLE:
                case OP_JGT:
                case OP_JGE:
                    // D holds the jump offset here, so the literal flag for C sits in A, as RCJ
                    // reads it.
                    if (!reg(B) || (A ? !lit(C) : !reg(C)) || !jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_INCJLT:
                case OP_INCJLE:
                case OP_INCJGT:
                case OP_INCJGE:
                    if (!reg(A) || ((B & 1) ? !lit(C) : !reg(C)) || !jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_JMP:
                    if (!jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_JZ:
                case OP_JNZ:
                    if (!reg(A) || !jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_CLOSURE:
                    if (!reg(A) || D < 0 || D >= nf) {
                        return false;
                    }
                    break;
                case OP_CLASS:
                    if (!reg(A) || (B != SQ_NOREG && !reg(B)) || (C != SQ_NOREG && !reg(C))) {
                        return false;
                    }
                    break;
                case OP_FOREACH:
                    // The key, the value and the iterator take B, B+1 and B+2. If the first and
                    // the last exist, so does the middle one.
                    if (!reg(A) || !reg(B) || !reg(B + 2) || !jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_PUSHTRAP:
                    if (!reg(A) || !jump(pc, D)) {
                        return false;
                    }
                    break;
                case OP_POPTRAP:
                    // Only the sign can be judged here. How many traps are really open depends on
                    // the path taken, so the interpreter compares the count with the frame's own
                    // traps.
                    if (D < 0) {
                        return false;
                    }
                    break;
                case OP_THROW:
                    if (!reg(A)) {
                        return false;
                    }
                    break;
                // An unknown opcode must not get through: the interpreter uses the opcode as an
                // index into its jump table without a range check.
                default:
                    return false;
            }
        }
        return true;
    }
};

}  // namespace

// Takes the closure at the top of the VM's stack and leaves it there.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
    SQObjectPtr o = stack_get(v, -1);
    if (sqtype(o) != OT_CLOSURE) return sq_throwerror(v, L"the object is not a closure");
    SQFunctionProto* f = _closure(o)->_function;
    // Only the prototype is stored, and the values captured by this particular closure would be
    // lost, so a closure that has any is refused.
    if (!f->_outervalues.empty())
        return sq_throwerror(v, L"a closure with free valiables bound it cannot be serialized");
    Writer w{v, writef, up};
    unsigned short tag = SQ_BYTECODE_STREAM_TAG;
    w.Bytes(&tag, 2);
    w.U32(sizeof(SQChar));
    w.U32(sizeof(SQInteger));
    w.U32(sizeof(SQFloat));
    w.Proto(f);
    // One test is enough for the header and the whole tree, because a failure stays recorded in
    // the writer.
    if (!w.ok) return sq_throwerror(v, L"io error");
    return SQ_OK;
}

// Pushes the new closure on success; on failure the stack is left as it was and the error is set.
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
    Reader r{v, readf, up};
    unsigned short tag = 0;
    r.Bytes(&tag, 2);
    if (!r.ok || tag != SQ_BYTECODE_STREAM_TAG) return sq_throwerror(v, L"invalid stream");
    // Integers, floats and instructions are read back as raw memory, so a stream from a build with
    // other type sizes is refused before the tree is touched. The trailing test catches a stream
    // that ended within the header.
    if (r.U32() != sizeof(SQChar) || r.U32() != sizeof(SQInteger) || r.U32() != sizeof(SQFloat) ||
        !r.ok)
        return sq_throwerror(v, L"invalid stream");
    SQObjectPtr proto = r.Proto(0);
    // Outer values and default values are copied from an enclosing frame when a closure is made by
    // script. A root function has no such frame, so it may have neither.
    if (!r.ok || sqtype(proto) != OT_FUNCPROTO || !_funcproto(proto)->_outervalues.empty() ||
        !_funcproto(proto)->_defaultparams.empty())
        return sq_throwerror(v, L"invalid stream");
    v->Push(SQObjectPtr(SQClosure::Create(_ss(v), _funcproto(proto))));
    return SQ_OK;
}
