// Files: the `file` class over C stdio, stdin/stdout/stderr, and loading scripts from disk
// (the bytes are told apart and decoded by DecodeScript, sqstdtext.cpp).
#include "sqstdio.h"
#include "sqstdstream.h"
#include "sqstdtext.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace sqstd {

namespace {

const SQChar* const kFileRegName = L"std_file";

// Wraps a C stream that it may or may not own. A null handle is tolerated throughout, because the
// sqstd_f* wrappers test for it.
class CFile final : public CStream {
public:
    CFile(SQFILE file, bool owns) : m_file(file), m_owns(owns) {}
    ~CFile() override { Close(); }

    SQInteger Read(void* buf, SQInteger size) override { return sqstd_fread(buf, 1, size, m_file); }
    SQInteger Write(const void* buf, SQInteger size) override {
        return sqstd_fwrite(const_cast<void*>(buf), 1, size, m_file);
    }
    SQInteger Flush() override { return sqstd_fflush(m_file); }
    SQInteger Tell() override { return sqstd_ftell(m_file); }
    // Measures by seeking to the end and back. A caller sees the position unchanged, but the
    // stream must be seekable; on a pipe the result is -1.
    SQInteger Len() override {
        SQInteger prev = Tell();
        Seek(0, SQ_SEEK_END);
        SQInteger size = Tell();
        Seek(prev, SQ_SEEK_SET);
        return size;
    }
    SQInteger Seek(SQInteger offset, SQInteger origin) override {
        return sqstd_fseek(m_file, offset, origin);
    }
    bool IsValid() override { return m_file != nullptr; }
    // At the end when the position is the length, as for a blob: also right after writing or
    // after reading the last byte, which the C end-of-file flag only notes after a read past the
    // end. A stream without positions (a pipe, a terminal) has only that flag.
    bool EOS() override {
        if (!m_file) return true;
        const SQInteger pos = Tell();
        // Must come before the comparison. On a pipe Tell() and Len() are both -1, so comparing
        // them would report the end before a single byte was read.
        if (pos < 0) return sqstd_feof(m_file) != 0;
        return pos == Len();
    }

    // Lends the handle; closing it remains the business of this object or, if not owned, of
    // whoever opened it.
    SQFILE File() const { return m_file; }

private:
    // A handle that is not owned is forgotten but left open, which keeps stdout usable after its
    // script object is gone.
    void Close() {
        if (m_file && m_owns) sqstd_fclose(m_file);
        m_file = nullptr;
    }

    SQFILE m_file;
    bool m_owns;
};

CFile* GetFileStream(HSQUIRRELVM v, SQInteger idx) {
    return static_cast<CFile*>(GetStream(v, idx, FileTag()));
}

// file(path, mode) opens a file; file(userpointer FILE* [, own]) wraps an open one.
SQInteger FileConstructor(HSQUIRRELVM v) {
    // Checks the instance before anything is opened, so this error has no handle to release. The
    // pointer it fetches is not used.
    SQUserPointer existing = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &existing, FileTag())))
        return sq_throwerror(v, L"invalid type tag");
    SQFILE f = nullptr;
    bool owns = true;
    if (sq_gettype(v, 2) == OT_STRING) {
        const SQChar* path = nullptr;
        const SQChar* mode = L"r";
        sq_getstring(v, 2, &path);
        if (sq_gettop(v) >= 3 && SQ_FAILED(sq_getstring(v, 3, &mode)))
            return sq_throwerror(v, L"invalid argument");
        f = sqstd_fopen(path, mode);
        if (!f) return sq_throwerror(v, L"cannot open file");
    } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
        SQUserPointer p = nullptr;
        sq_getuserpointer(v, 2, &p);
        f = p;
        // A wrapped handle stays with its opener unless the third argument says otherwise; a path
        // opened above is always owned.
        SQBool own = SQFalse;
        if (sq_gettop(v) >= 3) sq_getbool(v, 3, &own);
        owns = own != SQFalse;
    } else {
        return sq_throwerror(v, L"wrong parameter");
    }
    CFile* stream = new (std::nothrow) CFile(f, owns);
    if (!stream) {
        // No stream object exists yet to close the handle, so it has to be done here.
        if (owns && f) sqstd_fclose(f);
        return sq_throwerror(v, L"cannot create file");
    }
    if (!AttachStream(v, 1, FileTag(), stream, true)) return sq_throwerror(v, L"invalid type tag");
    return 0;
}

SQInteger FileTypeOf(HSQUIRRELVM v) {
    sq_pushstring(v, L"file", -1);
    return 1;
}

// At least one argument is required, but the mask checks `this` alone, since the constructor sorts
// out paths and user pointers itself.
const SQRegFunction kFileMethods[] = {
    {L"constructor", FileConstructor, -2, L"x"},
    {L"_typeof", FileTypeOf, 1, L"x"},
    {nullptr, nullptr, 0, nullptr},
};

// Reads until a chunk comes back short, so the size need not be known. A 40000-byte file arrives
// as 16384, 16384 and 7232 bytes. fread is short at the end and on an error alike, so ferror
// decides which it was.
bool ReadWholeFile(SQFILE f, std::vector<unsigned char>& out) {
    unsigned char chunk[16384];
    for (;;) {
        SQInteger n = sqstd_fread(chunk, 1, sizeof chunk, f);
        if (n > 0) out.insert(out.end(), chunk, chunk + n);
        if (n < static_cast<SQInteger>(sizeof chunk)) break;
    }
    return !ferror(static_cast<FILE*>(f));
}

// A cursor over bytes owned by the caller, which must outlive it. ReadMemory keeps pos <= size,
// otherwise the unsigned subtraction there would wrap.
struct SMemoryReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

SQInteger ReadMemory(SQUserPointer up, SQUserPointer buf, SQInteger size) {
    SMemoryReader* r = static_cast<SMemoryReader*>(up);
    if (size <= 0) return 0;
    size_t n = static_cast<size_t>(size);
    // Near the end the count is cut: with 2 bytes left, a request for 4 returns 2, then 0.
    if (n > r->size - r->pos) n = r->size - r->pos;
    memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    return static_cast<SQInteger>(n);
}

SQInteger WriteFile(SQUserPointer up, SQUserPointer buf, SQInteger size) {
    return sqstd_fwrite(buf, 1, size, up);
}

// Script functions ------------------------------------------------------------------------------

SQInteger ScriptLoadFile(HSQUIRRELVM v) {
    const SQChar* path = nullptr;
    SQBool raise = SQFalse;
    sq_getstring(v, 2, &path);
    if (sq_gettop(v) >= 3) sq_getbool(v, 3, &raise);
    if (SQ_SUCCEEDED(sqstd_loadfile(v, path, raise))) return 1;
    return SQ_ERROR;  // the error is already set
}

SQInteger ScriptDoFile(HSQUIRRELVM v) {
    const SQChar* path = nullptr;
    SQBool raise = SQFalse;
    sq_getstring(v, 2, &path);
    if (sq_gettop(v) >= 3) sq_getbool(v, 3, &raise);
    // sqstd_dofile takes the top value as the script's `this`, and without this push that would be
    // the last argument.
    sq_push(v, 1);  // the caller's `this`
    if (SQ_SUCCEEDED(sqstd_dofile(v, path, SQTrue, raise))) return 1;
    return SQ_ERROR;
}

SQInteger ScriptWriteClosureToFile(HSQUIRRELVM v) {
    const SQChar* path = nullptr;
    sq_getstring(v, 2, &path);
    sq_push(v, 3);
    if (SQ_SUCCEEDED(sqstd_writeclosuretofile(v, path))) return 0;
    return SQ_ERROR;
}

const SQRegFunction kIoGlobals[] = {
    {L"loadfile", ScriptLoadFile, -2, L".sb"},
    {L"dofile", ScriptDoFile, -2, L".sb"},
    {L"writeclosuretofile", ScriptWriteClosureToFile, 3, L".sc"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

using namespace sqstd;

// The C library takes narrow strings, so both texts are converted to UTF-8 first. Null for either
// one gives null, like a file that cannot be opened.
SQFILE sqstd_fopen(const SQChar* path, const SQChar* mode) {
    if (!path || !mode) return nullptr;
    std::string p = ToUtf8(path, true);
    std::string m = ToUtf8(mode, false);
    return fopen(p.c_str(), m.c_str());
}

// Returns whole elements, not bytes; the two agree in this file because it passes a size of 1.
// Negative values are refused before the casts, which would turn them into huge sizes.
SQInteger sqstd_fread(SQUserPointer buf, SQInteger size, SQInteger count, SQFILE file) {
    if (!file || size <= 0 || count <= 0) return 0;
    return static_cast<SQInteger>(fread(buf, static_cast<size_t>(size), static_cast<size_t>(count),
                                        static_cast<FILE*>(file)));
}

SQInteger sqstd_fwrite(const SQUserPointer buf, SQInteger size, SQInteger count, SQFILE file) {
    if (!file || size <= 0 || count <= 0) return 0;
    return static_cast<SQInteger>(fwrite(buf, static_cast<size_t>(size), static_cast<size_t>(count),
                                         static_cast<FILE*>(file)));
}

// Translates the library's own origin constants to those of C and refuses others with -1. Success
// is 0, as with fseek.
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
    int whence;
    switch (origin) {
        case SQ_SEEK_CUR:
            whence = SEEK_CUR;
            break;
        case SQ_SEEK_END:
            whence = SEEK_END;
            break;
        case SQ_SEEK_SET:
            whence = SEEK_SET;
            break;
        default:
            return -1;
    }
    if (!file) return -1;
    return fseek(static_cast<FILE*>(file), offset, whence);
}

SQInteger sqstd_ftell(SQFILE file) {
    return file ? static_cast<SQInteger>(ftell(static_cast<FILE*>(file))) : -1;
}

SQInteger sqstd_fflush(SQFILE file) {
    return file ? fflush(static_cast<FILE*>(file)) : -1;
}

SQInteger sqstd_fclose(SQFILE file) {
    return file ? fclose(static_cast<FILE*>(file)) : -1;
}

// A null handle counts as being at the end, so a loop that reads until the end stops.
SQInteger sqstd_feof(SQFILE file) {
    return file ? feof(static_cast<FILE*>(file)) : 1;
}

// Calls the class with three values: the root table as `this`, the handle and the ownership flag.
// Success leaves the new instance on top; failure restores the stack to its height on entry.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own) {
    SQInteger top = sq_gettop(v);
    PushStreamClass(v, kFileRegName, FileTag(), kFileMethods);
    sq_pushroottable(v);
    sq_pushuserpointer(v, file);
    sq_pushbool(v, own);
    if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_remove(v, -2);
    return SQ_OK;
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file) {
    CFile* f = GetFileStream(v, idx);
    if (!f) return sq_throwerror(v, L"not a file");
    *file = f->File();
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror) {
    // Binary mode keeps the C library from translating line ends, which would damage bytecode.
    SQFILE f = sqstd_fopen(filename, L"rb");
    if (!f) return sq_throwerror(v, L"cannot open the file");
    std::vector<unsigned char> data;
    bool ok = ReadWholeFile(f, data);
    // Closed before the result is tested, so both outcomes release the handle.
    sqstd_fclose(f);
    if (!ok) return sq_throwerror(v, L"io error");
    return sqstd_loadbuffer(v, data.data(), static_cast<SQInteger>(data.size()), filename,
                            printerror);
}

SQRESULT sqstd_loadbuffer(HSQUIRRELVM v, const unsigned char* data, SQInteger size,
                          const SQChar* sourcename, SQBool printerror) {
    const size_t bytes = data && size > 0 ? static_cast<size_t>(size) : 0;
    static const unsigned char kNothing = 0;
    // An empty vector may hand over a null pointer. Pointing at a static byte gives DecodeScript a
    // valid address with a length of 0.
    if (!bytes) data = &kNothing;
    SScriptText script = DecodeScript(data, bytes);
    switch (script.kind) {
        case SScriptText::EKind::Bytecode: {
            // The bytecode reader checks the tag itself.
            SMemoryReader reader{data, bytes, 0};
            // The closure is read from the start of the data, tag included. printerror plays no
            // part here, since nothing is compiled.
            return sq_readclosure(v, ReadMemory, &reader);
        }
        case SScriptText::EKind::Error:
            return sq_throwerror(v, script.error);
        case SScriptText::EKind::Text:
            break;
    }
    const std::wstring& text = script.text;
    return sq_compilebuffer(v, text.c_str(), static_cast<SQInteger>(text.size()), sourcename,
                            printerror);
}

// Expects `this` on top and leaves it there. The stack goes from [this] to [this, closure] after
// the load, [this, closure, this] before the call and [this, closure, result] after it; removing
// the closure leaves [this, result], or [this] when no result is wanted.
SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror) {
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) return SQ_ERROR;
    sq_push(v, -2);  // `this`: the value that was on top before the load
    if (SQ_FAILED(sq_call(v, 1, retval, printerror))) {
        sq_pop(v, 1);  // the closure
        return SQ_ERROR;
    }
    sq_remove(v, retval ? -2 : -1);  // the closure, keeping the result
    return SQ_OK;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename) {
    SQFILE f = sqstd_fopen(filename, L"wb");
    if (!f) return sq_throwerror(v, L"cannot open the file");
    SQRESULT r = sq_writeclosure(v, WriteFile, f);
    // Buffered bytes may reach the disk only at fclose, so its failure counts as a failed write.
    // The close comes first in the condition so that it also happens after a failed serialization,
    // whose own error is then kept.
    if (sqstd_fclose(f) != 0 && SQ_SUCCEEDED(r)) return sq_throwerror(v, L"io error");
    return SQ_SUCCEEDED(r) ? SQ_OK : SQ_ERROR;
}

// Needs the receiving table on top of the stack. For the standard streams the name and the
// instance go above it, so the table is at -3 when sq_newslot stores and pops the pair. If
// creation fails, just the name is left to pop.
SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
    if (SQ_FAILED(
            DeclareStreamClass(v, kFileRegName, FileTag(), L"file", kFileMethods, kIoGlobals)))
        return SQ_ERROR;
    struct {
        const SQChar* name;
        FILE* f;
    } std_files[] = {{L"stdout", stdout}, {L"stdin", stdin}, {L"stderr", stderr}};
    for (auto& sf : std_files) {
        sq_pushstring(v, sf.name, -1);
        // Not owned: collecting these script objects must not close the streams of the whole
        // process.
        if (SQ_SUCCEEDED(sqstd_createfile(v, sf.f, SQFalse)))
            sq_newslot(v, -3, SQFalse);
        else
            sq_pop(v, 1);
    }
    return SQ_OK;
}
