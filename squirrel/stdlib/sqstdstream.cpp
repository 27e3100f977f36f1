// Script methods common to every stream (blob, file) and the class plumbing they share.
// Values are read and written little-endian, which is the host's order on every target we build.
#include "sqstdstream.h"
#include "sqstdblob.h"

#include <cstring>
#include <vector>

namespace sqstd {

namespace {

// Implements the stream methods that scripts call and builds the classes that carry them. Each
// method takes its CStream from stack slot 1 through GetStream, refuses it unless IsValid agrees,
// then reads its arguments from slot 2 up. AttachStream puts the CStream into an instance and
// ReleaseStream deletes it when the instance dies. Classes are kept in the VM's registry table: a
// lookup comes first and creation follows only on a miss, with the base class made before the
// class derived from it.
const SQChar* const kStreamRegName = L"std_stream";

// The stream behind `this`, or an error already thrown.
#define SQSTD_SELF(v, self)                                  \
    CStream* self = GetStream(v, 1, StreamTag());            \
    if (!self) return sq_throwerror(v, L"invalid type tag"); \
    if (!self->IsValid()) return sq_throwerror(v, L"the stream is invalid");

SQInteger StreamReadBlob(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, L"invalid size");
    // Read in pieces: the size is the script's word, not the amount there is, and a request far
    // beyond the end must not reserve memory for bytes that will never come.
    std::vector<unsigned char> data;
    // Counts bytes really read, while data.size() may be larger. With size 100000 and 70000 bytes
    // left, the pieces are 65536 and 34464; the second read returns 4464, so the loop stops at got
    // = 70000.
    SQInteger got = 0;
    while (got < size) {
        SQInteger piece = size - got < 65536 ? size - got : 65536;
        data.resize(static_cast<size_t>(got + piece));
        SQInteger n = self->Read(data.data() + got, piece);
        if (n <= 0) break;
        got += n;
        if (n < piece) break;
    }
    // A requested size of 0 also ends here, since the loop never runs.
    if (got <= 0) return sq_throwerror(v, L"no data left to read");
    SQUserPointer out = sqstd_createblob(v, got);
    if (!out) return sq_throwerror(v, L"cannot create blob");
    memcpy(out, data.data(), static_cast<size_t>(got));
    return 1;
}

// A short read counts as failure, and the bytes it did consume are not given back.
template <typename T>
bool ReadValue(CStream* s, T& out) {
    return s->Read(&out, static_cast<SQInteger>(sizeof(T))) == static_cast<SQInteger>(sizeof(T));
}

// The format picks both width and signedness: byte 0xFF comes back as -1 with 'c' and 255 with
// 'b'. An unknown format throws before anything is read, so the position stays put.
SQInteger StreamReadN(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    SQInteger format = 0;
    sq_getinteger(v, 2, &format);
    bool ok = false;
    switch (format) {
        case 'c': {
            int8_t x;
            if ((ok = ReadValue(self, x))) sq_pushinteger(v, x);
            break;
        }
        case 'b': {
            uint8_t x;
            if ((ok = ReadValue(self, x))) sq_pushinteger(v, x);
            break;
        }
        case 's': {
            int16_t x;
            if ((ok = ReadValue(self, x))) sq_pushinteger(v, x);
            break;
        }
        case 'w': {
            uint16_t x;
            if ((ok = ReadValue(self, x))) sq_pushinteger(v, x);
            break;
        }
        case 'i':
        case 'l': {
            int32_t x;
            if ((ok = ReadValue(self, x))) sq_pushinteger(v, x);
            break;
        }
        case 'f': {
            float x;
            if ((ok = ReadValue(self, x))) sq_pushfloat(v, x);
            break;
        }
        case 'd': {
            double x;
            // Narrows to single precision when SQFloat is a float.
            if ((ok = ReadValue(self, x))) sq_pushfloat(v, static_cast<SQFloat>(x));
            break;
        }
        default:
            return sq_throwerror(v, L"invalid format");
    }
    if (!ok) return sq_throwerror(v, L"io error");
    return 1;
}

template <typename T>
bool WriteValue(CStream* s, T value) {
    return s->Write(&value, static_cast<SQInteger>(sizeof(T))) == static_cast<SQInteger>(sizeof(T));
}

// The value is in slot 2 and the format in slot 3. Integer formats keep only the low bytes: 300
// written with 'b' is stored as 44, and 200 written with 'c' reads back as -56.
SQInteger StreamWriteN(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    SQInteger format = 0;
    sq_getinteger(v, 3, &format);
    SQInteger i = 0;
    SQFloat f = 0;
    // Fetched both ways because the format decides later which one is used. The "xnn" mask admits
    // integers and floats alike, and the API converts between them, so 1.9 written with 'i' stores
    // 1.
    sq_getinteger(v, 2, &i);
    sq_getfloat(v, 2, &f);
    bool ok = false;
    switch (format) {
        case 'c':
            ok = WriteValue(self, static_cast<int8_t>(i));
            break;
        case 'b':
            ok = WriteValue(self, static_cast<uint8_t>(i));
            break;
        case 's':
            ok = WriteValue(self, static_cast<int16_t>(i));
            break;
        case 'w':
            ok = WriteValue(self, static_cast<uint16_t>(i));
            break;
        case 'i':
        case 'l':
            ok = WriteValue(self, static_cast<int32_t>(i));
            break;
        case 'f':
            ok = WriteValue(self, static_cast<float>(f));
            break;
        case 'd':
            ok = WriteValue(self, static_cast<double>(f));
            break;
        default:
            return sq_throwerror(v, L"invalid format");
    }
    if (!ok) return sq_throwerror(v, L"io error");
    return 0;
}

SQInteger StreamWriteBlob(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    SQUserPointer data = nullptr;
    // The "xx" mask lets in any instance; this call is what rejects one that isn't a blob.
    if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, L"invalid parameter");
    SQInteger size = sqstd_getblobsize(v, 2);
    // An empty blob skips Write and returns 0 to the script. A partial write throws, though some
    // bytes may already be in the stream.
    if (size > 0 && self->Write(data, size) != size) return sq_throwerror(v, L"io error");
    sq_pushinteger(v, size);
    return 1;
}

SQInteger StreamSeek(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    SQInteger offset = 0;
    sq_getinteger(v, 2, &offset);
    SQInteger origin = SQ_SEEK_SET;
    // Slot 1 is `this` and slot 2 the offset, so a third slot means an origin was given; without
    // one the offset counts from the beginning.
    if (sq_gettop(v) > 2) {
        SQInteger o = 0;
        sq_getinteger(v, 3, &o);
        switch (o) {
            case 'b':
                origin = SQ_SEEK_SET;
                break;
            case 'c':
                origin = SQ_SEEK_CUR;
                break;
            case 'e':
                origin = SQ_SEEK_END;
                break;
            default:
                return sq_throwerror(v, L"invalid origin");
        }
    }
    // A failed seek doesn't throw: the script gets the stream's own result, 0 for success.
    sq_pushinteger(v, self->Seek(offset, origin));
    return 1;
}

SQInteger StreamTell(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    sq_pushinteger(v, self->Tell());
    return 1;
}

SQInteger StreamLen(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    sq_pushinteger(v, self->Len());
    return 1;
}

SQInteger StreamFlush(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    // Turns the stream's 0 for success into a 1 that tests true in scripts; failure gives null,
    // not an error.
    if (self->Flush() == 0)
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
    return 1;
}

SQInteger StreamEos(HSQUIRRELVM v) {
    SQSTD_SELF(v, self);
    // 1 or null, not a bool: scripts test it either way and the value shows when printed.
    if (self->EOS())
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
    return 1;
}

// The counts include `this`; a negative one is a minimum, so seek takes one argument or more. In
// the masks x is an instance and n an integer or float. The null name ends the loop in
// AddFunctions.
const SQRegFunction kStreamMethods[] = {
    {L"readblob", StreamReadBlob, 2, L"xn"},
    {L"readn", StreamReadN, 2, L"xn"},
    {L"writeblob", StreamWriteBlob, 2, L"xx"},
    {L"writen", StreamWriteN, 3, L"xnn"},
    {L"seek", StreamSeek, -2, L"xnn"},
    {L"tell", StreamTell, 1, L"x"},
    {L"len", StreamLen, 1, L"x"},
    {L"eos", StreamEos, 1, L"x"},
    {L"flush", StreamFlush, 1, L"x"},
    {nullptr, nullptr, 0, nullptr},
};

// Pushes registry[regname] if present.
bool RegistryGet(HSQUIRRELVM v, const SQChar* regname) {
    sq_pushregistrytable(v);
    sq_pushstring(v, regname, -1);
    // sq_rawget pops the key either way and pushes a value only on success, so a miss leaves just
    // the registry table to pop.
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
        // An entry that isn't a class counts as absent.
        if (sq_gettype(v, -1) == OT_CLASS) {
            sq_remove(v, -2);
            return true;
        }
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
    return false;
}

// Pushes the stream base class, creating it on first use.
void PushStreamBase(HSQUIRRELVM v) {
    if (RegistryGet(v, kStreamRegName)) return;
    sq_pushregistrytable(v);
    sq_pushstring(v, kStreamRegName, -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, StreamTag());
    AddFunctions(v, kStreamMethods);
    // Stores the class and pops it together with its key, which is why the lookup below is needed
    // to leave it on the stack.
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    RegistryGet(v, kStreamRegName);
}

}  // namespace

SQInteger ReleaseStream(SQUserPointer p, SQInteger) {
    // The cast is valid only because AttachStream stored the pointer as a CStream*; the virtual
    // destructor then reaches the concrete stream.
    delete static_cast<CStream*>(p);
    return 1;
}

bool AttachStream(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag, CStream* stream, bool replace) {
    SQUserPointer old = nullptr;
    if (sq_gettype(v, idx) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, idx, &old, tag))) {
        // Ownership has already passed to this function, so the caller must not free the stream
        // after a false return.
        delete stream;
        return false;
    }
    sq_setinstanceup(v, idx, static_cast<SQUserPointer>(stream));
    sq_setreleasehook(v, idx, ReleaseStream);
    // Runs after the new pointer is in place, so the instance never refers to a deleted stream. An
    // instance without a stream yields null, which delete ignores.
    if (replace && old != stream) delete static_cast<CStream*>(old);
    return true;
}

CStream* GetStream(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag) {
    SQUserPointer p = nullptr;
    // The tag check also walks up the base classes, so blob and file instances pass with
    // StreamTag(). An instance whose pointer was never set gives nullptr too.
    if (sq_gettype(v, idx) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, idx, &p, tag)))
        return nullptr;
    return static_cast<CStream*>(p);
}

void AddFunctions(HSQUIRRELVM v, const SQRegFunction* fns, SQBool isStatic) {
    for (const SQRegFunction* f = fns; f->name; ++f) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        // Here the closure is at -1, its name at -2 and the target at -3; both are popped, leaving
        // the target on top for the next entry.
        sq_newslot(v, -3, isStatic);
    }
}

bool PushRegistryClass(HSQUIRRELVM v, const SQChar* regname) {
    return RegistryGet(v, regname);
}

void PushStreamClass(HSQUIRRELVM v, const SQChar* regname, SQUserPointer tag,
                     const SQRegFunction* methods) {
    // If the class already exists, the tag and methods passed in are ignored.
    if (RegistryGet(v, regname)) return;
    sq_pushregistrytable(v);
    sq_pushstring(v, regname, -1);
    PushStreamBase(v);
    // Takes the base class off the stack and leaves the derived one in its place, so the key sits
    // right below it for sq_newslot.
    sq_newclass(v, SQTrue);
    sq_settypetag(v, -1, tag);
    AddFunctions(v, methods);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    RegistryGet(v, regname);
}

SQRESULT DeclareStreamClass(HSQUIRRELVM v, const SQChar* regname, SQUserPointer tag,
                            const SQChar* globalname, const SQRegFunction* methods,
                            const SQRegFunction* globals) {
    if (sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, L"table expected");
    SQInteger top = sq_gettop(v);
    PushStreamClass(v, regname, tag, methods);
    // stack: ... table, class
    if (globalname) {
        sq_pushstring(v, globalname, -1);
        sq_push(v, -2);
        // The stack is table, class, name, class, which puts the table at -4.
        sq_newslot(v, -4, SQFalse);
    }
    // Dropping the class brings the table back to the top, where AddFunctions expects its target;
    // without this the globals would become class members.
    sq_settop(v, top);
    if (globals) AddFunctions(v, globals);
    return SQ_OK;
}

}  // namespace sqstd
