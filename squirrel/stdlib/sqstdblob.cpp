// The `blob` class: a byte buffer with a cursor. Writing past the end grows it; reading past the
// end reads what is there (the stream methods turn a short read into "io error"). Indexing reads
// and writes single bytes, and foreach walks the byte indices through _nexti.
#include "sqstdblob.h"
#include "sqstdstream.h"

#include <cstring>
#include <new>
#include <vector>

namespace sqstd {

namespace {

const SQChar* const kBlobRegName = L"std_blob";

// Keeps 0 <= m_pos <= Size() at all times. Read subtracts the two without further checks, so a
// method that shortens the data has to pull the cursor back as well.
class CBlob final : public CStream {
public:
    // Never without storage, so an empty blob still has a buffer address to hand out.
    explicit CBlob(SQInteger size) : m_data(static_cast<size_t>(size), 0) { m_data.reserve(1); }
    // The cursor is copied along with the bytes. Copying an empty vector need not copy its
    // capacity, so the one-byte reserve is repeated here.
    CBlob(const CBlob& other) : CStream(), m_data(other.m_data), m_pos(other.m_pos) {
        m_data.reserve(1);
    }

    SQInteger Read(void* buf, SQInteger size) override {
        SQInteger n = size;
        // With 10 bytes and the cursor at 6, a request for 100 copies 4 and leaves the cursor at
        // 10; the next request returns 0.
        if (n > Size() - m_pos) n = Size() - m_pos;
        if (n <= 0) return 0;
        memcpy(buf, m_data.data() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    SQInteger Write(const void* buf, SQInteger size) override {
        if (size <= 0) return 0;
        // The sum is widened to 64 bits so that it cannot overflow before the test. A write that
        // would pass the largest 32-bit length stores nothing, not even the part that would fit.
        if (static_cast<long long>(m_pos) + size > 0x7FFFFFFF) return 0;
        // Only the part past the end grows the blob: 4 bytes written at position 8 of a 10-byte
        // blob overwrite two and extend the length to 12.
        if (m_pos + size > Size()) {
            // The bytes may come from this very blob (b.writeblob(b)): growing would move them.
            const unsigned char* src = static_cast<const unsigned char*>(buf);
            if (src >= m_data.data() && src < m_data.data() + m_data.size()) {
                std::vector<unsigned char> copy(src, src + size);
                m_data.resize(static_cast<size_t>(m_pos + size));
                memcpy(m_data.data() + m_pos, copy.data(), copy.size());
                m_pos += size;
                return size;
            }
            m_data.resize(static_cast<size_t>(m_pos + size));
        }
        // memmove rather than memcpy, because a write that needs no growth may still have its
        // source inside this buffer and overlap the target.
        memmove(m_data.data() + m_pos, buf, static_cast<size_t>(size));
        m_pos += size;
        return size;
    }
    SQInteger Flush() override { return 0; }
    SQInteger Tell() override { return m_pos; }
    SQInteger Len() override { return Size(); }
    SQInteger Seek(SQInteger offset, SQInteger origin) override {
        // An origin that is neither SQ_SEEK_CUR nor SQ_SEEK_END counts from the start.
        long long base = origin == SQ_SEEK_CUR ? m_pos : origin == SQ_SEEK_END ? Size() : 0;
        long long target = base + offset;
        // The end itself is a valid position, since appending starts there. In a 10-byte blob, -3
        // from the end gives 7, while +1 from the end is refused and the cursor stays where it
        // was.
        if (target < 0 || target > Size()) return -1;
        m_pos = static_cast<SQInteger>(target);
        return 0;
    }
    bool IsValid() override { return true; }
    bool EOS() override { return m_pos >= Size(); }

    // Changes the length at once, filling new bytes with zero, and clamps the cursor when the blob
    // shrinks below it. The constructor uses this, so blob(16) has length 16 from the start,
    // unlike a script's resize.
    void Resize(SQInteger n) {
        m_data.resize(static_cast<size_t>(n), 0);
        if (m_pos > n) m_pos = n;
    }
    // A script's resize: a smaller size cuts the blob, a larger one only makes room, and the
    // length grows as bytes are written.
    void Reserve(SQInteger n) {
        if (n < Size())
            Resize(n);
        else
            m_data.reserve(static_cast<size_t>(n));
    }
    SQInteger Size() const { return static_cast<SQInteger>(m_data.size()); }
    // The address holds until the vector reallocates. A growing Write, Resize or Reserve may move
    // the bytes, so callers must fetch it again after one of those.
    unsigned char* Data() { return m_data.data(); }

private:
    std::vector<unsigned char> m_data;
    SQInteger m_pos = 0;
};

// The downcast relies on BlobTag: a stream of another class must not be attached under that tag.
// Null passes through for the callers to test.
CBlob* GetBlob(HSQUIRRELVM v, SQInteger idx) {
    return static_cast<CBlob*>(GetStream(v, idx, BlobTag()));
}

// Declares the variable and returns from the enclosing function on failure, so it belongs at the
// top of a native method that returns SQInteger.
#define SQSTD_BLOB(v, self)      \
    CBlob* self = GetBlob(v, 1); \
    if (!self) return sq_throwerror(v, L"invalid type tag");

SQInteger BlobConstructor(HSQUIRRELVM v) {
    SQInteger size = 0;
    if (sq_gettop(v) >= 2) sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, L"cannot create blob with negative size");
    CBlob* blob = new (std::nothrow) CBlob(0);
    if (!blob) return sq_throwerror(v, L"cannot create blob");
    // The storage is allocated here rather than in the CBlob constructor, so that running out of
    // memory becomes a script error. A C++ exception must not unwind through the VM's call.
    try {
        blob->Resize(size);
    } catch (const std::bad_alloc&) {
        delete blob;
        return sq_throwerror(v, L"cannot create blob");
    }
    if (!AttachStream(v, 1, BlobTag(), blob, true)) return sq_throwerror(v, L"invalid type tag");
    return 0;
}

SQInteger BlobResize(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, L"negative size");
    try {
        self->Reserve(size);
    } catch (const std::bad_alloc&) {
        return sq_throwerror(v, L"cannot resize blob");
    }
    return 0;
}

// Reverses the bytes of each N-byte unit in place, counting from offset 0 whatever the cursor. The
// division drops an incomplete tail: with N = 4 and 10 bytes, two units are swapped and bytes 8
// and 9 stay as they are.
template <size_t N>
void SwapUnits(CBlob* self) {
    unsigned char* p = self->Data();
    SQInteger units = self->Size() / static_cast<SQInteger>(N);
    for (SQInteger u = 0; u < units; ++u, p += N) {
        for (size_t i = 0; i < N / 2; ++i) {
            unsigned char t = p[i];
            p[i] = p[N - 1 - i];
            p[N - 1 - i] = t;
        }
    }
}

SQInteger BlobSwap2(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    SwapUnits<2>(self);
    return 0;
}

SQInteger BlobSwap4(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    SwapUnits<4>(self);
    return 0;
}

SQInteger BlobSet(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    if (sq_gettype(v, 2) != OT_INTEGER && sq_gettype(v, 2) != OT_FLOAT)
        return sq_throwerror(v, L"the index doesn't exist");
    SQInteger idx = 0, val = 0;
    sq_getinteger(v, 2, &idx);
    sq_getinteger(v, 3, &val);
    if (idx < 0 || idx >= self->Size()) return sq_throwerror(v, L"index out of range");
    // Keeps the low eight bits: 300 is stored as 44 and -1 as 255. The value handed back below is
    // the one passed in, not the stored byte.
    self->Data()[idx] = static_cast<unsigned char>(val & 0xFF);
    sq_push(v, 3);
    return 1;
}

SQInteger BlobGet(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    if (sq_gettype(v, 2) != OT_INTEGER && sq_gettype(v, 2) != OT_FLOAT)
        return sq_throwerror(v, L"the index doesn't exist");
    // A float index is accepted too and loses its fraction, so b[3.7] reads byte 3.
    SQInteger idx = 0;
    sq_getinteger(v, 2, &idx);
    if (idx < 0 || idx >= self->Size()) return sq_throwerror(v, L"index out of range");
    sq_pushinteger(v, self->Data()[idx]);
    return 1;
}

SQInteger BlobNexti(HSQUIRRELVM v) {
    SQSTD_BLOB(v, self);
    SQInteger next = 0;
    if (sq_gettype(v, 2) == OT_NULL) {
        // The first index is 0 even in an empty blob, so walking one fails at its first byte.
        sq_pushinteger(v, 0);
        return 1;
    } else if (sq_gettype(v, 2) == OT_INTEGER) {
        SQInteger prev = 0;
        sq_getinteger(v, 2, &prev);
        next = prev + 1;
    } else {
        return sq_throwerror(v, L"internal error (_nexti) wrong argument type");
    }
    // Null ends the walk. In a 5-byte blob, index 3 leads to 4, and index 4 leads to 5, which is
    // past the end.
    if (next < 0 || next >= self->Size())
        sq_pushnull(v);
    else
        sq_pushinteger(v, next);
    return 1;
}

SQInteger BlobTypeOf(HSQUIRRELVM v) {
    sq_pushstring(v, L"blob", -1);
    return 1;
}

// `clone b` copies the instance, then this gives the copy a buffer of its own.
SQInteger BlobCloned(HSQUIRRELVM v) {
    // In a _cloned call the new instance is `this` at index 1 and the source is at index 2.
    CBlob* original = GetBlob(v, 2);
    if (!original) return sq_throwerror(v, L"invalid type tag");
    CBlob* copy = new (std::nothrow) CBlob(*original);
    if (!copy) return sq_throwerror(v, L"cannot clone blob");
    if (!AttachStream(v, 1, BlobTag(), copy, false)) return sq_throwerror(v, L"invalid type tag");
    return 0;
}

// Counts include `this`: 2 means exactly one argument, and -1 means at least `this` alone. In the
// masks x is an instance, n a number and the dot any type. Methods that ignore the result of
// sq_getinteger depend on these checks.
const SQRegFunction kBlobMethods[] = {
    {L"constructor", BlobConstructor, -1, L"xn"},
    {L"resize", BlobResize, 2, L"xn"},
    {L"swap2", BlobSwap2, 1, L"x"},
    {L"swap4", BlobSwap4, 1, L"x"},
    {L"_set", BlobSet, 3, L"x.n"},
    {L"_get", BlobGet, 2, L"x."},
    {L"_typeof", BlobTypeOf, 1, L"x"},
    {L"_nexti", BlobNexti, 2, L"x."},
    {L"_cloned", BlobCloned, 2, L"xx"},
    {nullptr, nullptr, 0, nullptr},
};

// Reads the same 32 bits as either type without converting the value: the float 1.0 shows as the
// integer 0x3F800000, which is 1065353216.
union FloatBits {
    SQFloat f;
    SQInteger i;
};

SQInteger CastF2I(HSQUIRRELVM v) {
    FloatBits b;
    b.f = 0;
    sq_getfloat(v, 2, &b.f);
    sq_pushinteger(v, b.i);
    return 1;
}

SQInteger CastI2F(HSQUIRRELVM v) {
    FloatBits b;
    b.i = 0;
    sq_getinteger(v, 2, &b.i);
    sq_pushfloat(v, b.f);
    return 1;
}

// Swaps the low two bytes. 0x1234 gives 0x123412, whose low half is the swapped 0x3412; a caller
// who wants just the short has to mask the result.
SQInteger Swap2(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    // Sign-extended short shifted in 32 bits: the high half is not cleared.
    int s = static_cast<short>(i & 0xFFFF);
    sq_pushinteger(v,
                   static_cast<SQInteger>((static_cast<unsigned int>(s) << 8) | ((s >> 8) & 0xFF)));
    return 1;
}

// Moves each byte to its mirrored place, so 0x11223344 becomes 0x44332211. Unsigned arithmetic
// matters: a signed right shift would smear the top bit over the low byte.
unsigned int ByteSwap32(unsigned int u) {
    return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

SQInteger Swap4(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    sq_pushinteger(v, static_cast<SQInteger>(ByteSwap32(static_cast<unsigned int>(i))));
    return 1;
}

SQInteger SwapFloat(HSQUIRRELVM v) {
    FloatBits b;
    b.f = 0;
    sq_getfloat(v, 2, &b.f);
    b.i = static_cast<SQInteger>(ByteSwap32(static_cast<unsigned int>(b.i)));
    sq_pushfloat(v, b.f);
    return 1;
}

const SQRegFunction kBlobGlobals[] = {
    {L"casti2f", CastI2F, 2, L".n"},     {L"castf2i", CastF2I, 2, L".n"},
    {L"swap2", Swap2, 2, L".n"},         {L"swap4", Swap4, 2, L".n"},
    {L"swapfloat", SwapFloat, 2, L".n"}, {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

using namespace sqstd;

// Builds the blob by calling the class as a script would, with the root table as `this`. On
// success the instance stays on top of the stack and keeps the returned buffer alive; on failure,
// such as a negative size, the stack is put back and null returned.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
    SQInteger top = sq_gettop(v);
    PushStreamClass(v, kBlobRegName, BlobTag(), kBlobMethods);
    sq_pushroottable(v);
    sq_pushinteger(v, size);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return nullptr;
    }
    sq_remove(v, -2);
    CBlob* blob = GetBlob(v, -1);
    if (!blob) {
        sq_settop(v, top);
        return nullptr;
    }
    return blob->Data();
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr) {
    CBlob* blob = GetBlob(v, idx);
    if (!blob) return sq_throwerror(v, L"invalid type tag");
    *ptr = blob->Data();
    return SQ_OK;
}

// Returns -1 for a value that is not a blob, which sets it apart from an empty one, and raises no
// error, unlike sqstd_getblob.
SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
    CBlob* blob = GetBlob(v, idx);
    return blob ? blob->Size() : -1;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
    return DeclareStreamClass(v, kBlobRegName, BlobTag(), L"blob", kBlobMethods, kBlobGlobals);
}
