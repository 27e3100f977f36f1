// Files: the `file` class over C stdio, stdin/stdout/stderr, and loading scripts from disk.
//
// A script file is recognised by its first bytes: FA FA is bytecode written by
// writeclosuretofile; FF FE / FE FF are UTF-16 (one 16-bit unit per character); EF BB BF is UTF-8.
// A file without a byte-order mark is read as UTF-8 when it is valid UTF-8 and otherwise one byte
// per character (each byte taken as a signed char widened to 16 bits, as older scripts were read).
#include "sqstdio.h"
#include "sqstdstream.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace sqstd {

namespace {

const SQChar* const kFileRegName = L"std_file";

std::string ToNarrowPath(const SQChar* s, bool isPath)
{
    std::string out;
    for (; *s; ++s) {
        unsigned int c = static_cast<unsigned int>(*s);
        if (isPath && c == '\\')
            c = '/';
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

class CFile final : public CStream {
public:
    CFile(SQFILE file, bool owns) : m_file(file), m_owns(owns) {}
    ~CFile() override { Close(); }

    SQInteger Read(void* buf, SQInteger size) override { return sqstd_fread(buf, 1, size, m_file); }
    SQInteger Write(const void* buf, SQInteger size) override
    {
        return sqstd_fwrite(const_cast<void*>(buf), 1, size, m_file);
    }
    SQInteger Flush() override { return sqstd_fflush(m_file); }
    SQInteger Tell() override { return sqstd_ftell(m_file); }
    SQInteger Len() override
    {
        SQInteger prev = Tell();
        Seek(0, SQ_SEEK_END);
        SQInteger size = Tell();
        Seek(prev, SQ_SEEK_SET);
        return size;
    }
    SQInteger Seek(SQInteger offset, SQInteger origin) override { return sqstd_fseek(m_file, offset, origin); }
    bool IsValid() override { return m_file != nullptr; }
    bool EOS() override { return m_file && sqstd_feof(m_file) != 0; }

    SQFILE File() const { return m_file; }

private:
    void Close()
    {
        if (m_file && m_owns)
            sqstd_fclose(m_file);
        m_file = nullptr;
    }

    SQFILE m_file;
    bool m_owns;
};

CFile* GetFileStream(HSQUIRRELVM v, SQInteger idx)
{
    return static_cast<CFile*>(GetStream(v, idx, FileTag()));
}

// file(path, mode) opens a file; file(userpointer FILE* [, own]) wraps an open one.
SQInteger FileConstructor(HSQUIRRELVM v)
{
    SQFILE f = nullptr;
    bool owns = true;
    if (sq_gettype(v, 2) == OT_STRING) {
        const SQChar* path = nullptr;
        const SQChar* mode = L"r";
        sq_getstring(v, 2, &path);
        if (sq_gettop(v) >= 3 && SQ_FAILED(sq_getstring(v, 3, &mode)))
            return sq_throwerror(v, L"invalid argument");
        f = sqstd_fopen(path, mode);
        if (!f)
            return sq_throwerror(v, L"cannot open file");
    } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
        SQUserPointer p = nullptr;
        sq_getuserpointer(v, 2, &p);
        f = p;
        SQBool own = SQFalse;
        if (sq_gettop(v) >= 3)
            sq_getbool(v, 3, &own);
        owns = own != SQFalse;
    } else {
        return sq_throwerror(v, L"wrong parameter");
    }
    CFile* stream = new (std::nothrow) CFile(f, owns);
    if (!stream) {
        if (owns && f)
            sqstd_fclose(f);
        return sq_throwerror(v, L"cannot create file");
    }
    AttachStream(v, 1, stream);
    return 0;
}

SQInteger FileTypeOf(HSQUIRRELVM v)
{
    sq_pushstring(v, L"file", -1);
    return 1;
}

const SQRegFunction kFileMethods[] = {
    {L"constructor", FileConstructor, -2, L"x"},
    {L"_typeof", FileTypeOf, 1, L"x"},
    {nullptr, nullptr, 0, nullptr},
};

// Source decoding -------------------------------------------------------------------------------

bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if (!IsCont(p[i + k]))
                return false;
        i += len;
    }
    return true;
}

// Decodes by the lead byte alone (continuation bytes contribute their low six bits unchecked);
// a byte that cannot start a sequence, or a sequence cut by the end of the file, ends the text.
std::wstring DecodeUtf8Lenient(const unsigned char* p, size_t n)
{
    std::wstring out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        unsigned int c;
        size_t len;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else break;
        if (i + len > n)
            break;
        for (size_t k = 1; k < len; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        if (c == 0)
            break;
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return out;
}

std::wstring DecodeUtf16(const unsigned char* p, size_t n, bool bigEndian)
{
    std::wstring out;
    out.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2) {
        unsigned int u = bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
        if (u == 0)
            break;
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

// No byte-order mark: UTF-8 if the whole text is valid UTF-8, else one signed byte per character.
std::wstring DecodePlain(const unsigned char* p, size_t n)
{
    size_t end = 0;
    while (end < n && p[end] != 0)
        ++end;
    if (IsValidUtf8(p, end))
        return DecodeUtf8Lenient(p, end);
    std::wstring out;
    out.reserve(end);
    // A signed char widened to a 16-bit unit: 0x80..0xFF become U+FF80..U+FFFF.
    for (size_t i = 0; i < end; ++i)
        out.push_back(static_cast<wchar_t>(p[i] < 0x80 ? p[i] : 0xFF00u | p[i]));
    return out;
}

bool ReadWholeFile(SQFILE f, std::vector<unsigned char>& out)
{
    unsigned char chunk[16384];
    for (;;) {
        SQInteger n = sqstd_fread(chunk, 1, sizeof chunk, f);
        if (n > 0)
            out.insert(out.end(), chunk, chunk + n);
        if (n < static_cast<SQInteger>(sizeof chunk))
            break;
    }
    return !ferror(static_cast<FILE*>(f));
}

struct SMemoryReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

SQInteger ReadMemory(SQUserPointer up, SQUserPointer buf, SQInteger size)
{
    SMemoryReader* r = static_cast<SMemoryReader*>(up);
    if (size <= 0)
        return 0;
    size_t n = static_cast<size_t>(size);
    if (n > r->size - r->pos)
        n = r->size - r->pos;
    memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    return static_cast<SQInteger>(n);
}

SQInteger WriteFile(SQUserPointer up, SQUserPointer buf, SQInteger size)
{
    return sqstd_fwrite(buf, 1, size, up);
}

// Script functions ------------------------------------------------------------------------------

SQInteger ScriptLoadFile(HSQUIRRELVM v)
{
    const SQChar* path = nullptr;
    SQBool raise = SQFalse;
    sq_getstring(v, 2, &path);
    if (sq_gettop(v) >= 3)
        sq_getbool(v, 3, &raise);
    if (SQ_SUCCEEDED(sqstd_loadfile(v, path, raise)))
        return 1;
    return SQ_ERROR; // the error is already set
}

SQInteger ScriptDoFile(HSQUIRRELVM v)
{
    const SQChar* path = nullptr;
    SQBool raise = SQFalse;
    sq_getstring(v, 2, &path);
    if (sq_gettop(v) >= 3)
        sq_getbool(v, 3, &raise);
    sq_push(v, 1); // the caller's `this`
    if (SQ_SUCCEEDED(sqstd_dofile(v, path, SQTrue, raise)))
        return 1;
    return SQ_ERROR;
}

SQInteger ScriptWriteClosureToFile(HSQUIRRELVM v)
{
    const SQChar* path = nullptr;
    sq_getstring(v, 2, &path);
    sq_push(v, 3);
    if (SQ_SUCCEEDED(sqstd_writeclosuretofile(v, path)))
        return 0;
    return SQ_ERROR;
}

const SQRegFunction kIoGlobals[] = {
    {L"loadfile", ScriptLoadFile, -2, L".sb"},
    {L"dofile", ScriptDoFile, -2, L".sb"},
    {L"writeclosuretofile", ScriptWriteClosureToFile, 3, L".sc"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

} // namespace sqstd

using namespace sqstd;

SQFILE sqstd_fopen(const SQChar* path, const SQChar* mode)
{
    if (!path || !mode)
        return nullptr;
    std::string p = ToNarrowPath(path, true);
    std::string m = ToNarrowPath(mode, false);
    return fopen(p.c_str(), m.c_str());
}

SQInteger sqstd_fread(SQUserPointer buf, SQInteger size, SQInteger count, SQFILE file)
{
    if (!file || size <= 0 || count <= 0)
        return 0;
    return static_cast<SQInteger>(fread(buf, static_cast<size_t>(size), static_cast<size_t>(count),
                                        static_cast<FILE*>(file)));
}

SQInteger sqstd_fwrite(const SQUserPointer buf, SQInteger size, SQInteger count, SQFILE file)
{
    if (!file || size <= 0 || count <= 0)
        return 0;
    return static_cast<SQInteger>(fwrite(buf, static_cast<size_t>(size), static_cast<size_t>(count),
                                         static_cast<FILE*>(file)));
}

SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin)
{
    int whence;
    switch (origin) {
    case SQ_SEEK_CUR: whence = SEEK_CUR; break;
    case SQ_SEEK_END: whence = SEEK_END; break;
    case SQ_SEEK_SET: whence = SEEK_SET; break;
    default: return -1;
    }
    if (!file)
        return -1;
    return fseek(static_cast<FILE*>(file), offset, whence);
}

SQInteger sqstd_ftell(SQFILE file)
{
    return file ? static_cast<SQInteger>(ftell(static_cast<FILE*>(file))) : -1;
}

SQInteger sqstd_fflush(SQFILE file)
{
    return file ? fflush(static_cast<FILE*>(file)) : -1;
}

SQInteger sqstd_fclose(SQFILE file)
{
    return file ? fclose(static_cast<FILE*>(file)) : -1;
}

SQInteger sqstd_feof(SQFILE file)
{
    return file ? feof(static_cast<FILE*>(file)) : 1;
}

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own)
{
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

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file)
{
    CFile* f = GetFileStream(v, idx);
    if (!f)
        return sq_throwerror(v, L"not a file");
    *file = f->File();
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror)
{
    SQFILE f = sqstd_fopen(filename, L"rb");
    if (!f)
        return sq_throwerror(v, L"cannot open the file");
    std::vector<unsigned char> data;
    bool ok = ReadWholeFile(f, data);
    sqstd_fclose(f);
    if (!ok)
        return sq_throwerror(v, L"io error");

    const unsigned char* p = data.data();
    size_t n = data.size();
    if (n >= 2 && p[0] == 0xFA && p[1] == 0xFA) {
        // The bytecode reader checks the tag itself.
        SMemoryReader reader{p, n, 0};
        return sq_readclosure(v, ReadMemory, &reader);
    }
    std::wstring text;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        text = DecodeUtf16(p + 2, n - 2, false);
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        text = DecodeUtf16(p + 2, n - 2, true);
    } else if (n >= 2 && p[0] == 0xEF && p[1] == 0xBB) {
        if (n < 3)
            return sq_throwerror(v, L"io error");
        if (p[2] != 0xBF)
            return sq_throwerror(v, L"Unrecognozed ecoding");
        text = DecodeUtf8Lenient(p + 3, n - 3);
    } else {
        text = DecodePlain(p, n);
    }
    return sq_compilebuffer(v, text.c_str(), static_cast<SQInteger>(text.size()), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror)
{
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror)))
        return SQ_ERROR;
    sq_push(v, -2); // `this`: the value that was on top before the load
    if (SQ_FAILED(sq_call(v, 1, retval, printerror))) {
        sq_pop(v, 1); // the closure
        return SQ_ERROR;
    }
    sq_remove(v, retval ? -2 : -1); // the closure, keeping the result
    return SQ_OK;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename)
{
    SQFILE f = sqstd_fopen(filename, L"wb");
    if (!f)
        return sq_throwerror(v, L"cannot open the file");
    SQRESULT r = sq_writeclosure(v, WriteFile, f);
    if (sqstd_fclose(f) != 0 && SQ_SUCCEEDED(r))
        return sq_throwerror(v, L"io error");
    return SQ_SUCCEEDED(r) ? SQ_OK : SQ_ERROR;
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v)
{
    if (SQ_FAILED(DeclareStreamClass(v, kFileRegName, FileTag(), L"file", kFileMethods, kIoGlobals)))
        return SQ_ERROR;
    struct { const SQChar* name; FILE* f; } std_files[] = {{L"stdout", stdout}, {L"stdin", stdin}, {L"stderr", stderr}};
    for (auto& sf : std_files) {
        sq_pushstring(v, sf.name, -1);
        if (SQ_SUCCEEDED(sqstd_createfile(v, sf.f, SQFalse)))
            sq_newslot(v, -3, SQFalse);
        else
            sq_pop(v, 1);
    }
    return SQ_OK;
}
