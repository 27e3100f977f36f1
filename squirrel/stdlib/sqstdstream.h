// The stream interface shared by blobs and files, and the script class that exposes it.
//
// Every stream instance stores a CStream* as its instance pointer; the stream methods (readn,
// writen, readblob, writeblob, seek, tell, len, eos, flush) live once in a base class that
// carries SQSTD_STREAM_TYPE_TAG, and `blob` and `file` derive from it with tags of their own.
#pragma once

#include "sqstdio.h"

#include <cstdint>

struct SQRex;

namespace sqstd {

class CStream {
public:
    virtual ~CStream() = default;
    // Reads up to size bytes; returns the number read.
    virtual SQInteger Read(void* buf, SQInteger size) = 0;
    // Writes size bytes; returns the number written.
    virtual SQInteger Write(const void* buf, SQInteger size) = 0;
    // 0 on success.
    virtual SQInteger Flush() = 0;
    virtual SQInteger Tell() = 0;
    virtual SQInteger Len() = 0;
    // origin is SQ_SEEK_*; 0 on success.
    virtual SQInteger Seek(SQInteger offset, SQInteger origin) = 0;
    virtual bool IsValid() = 0;
    virtual bool EOS() = 0;
};

inline SQUserPointer TypeTag(uintptr_t tag) {
    return reinterpret_cast<SQUserPointer>(tag);
}
inline SQUserPointer StreamTag() {
    return TypeTag(SQSTD_STREAM_TYPE_TAG);
}
inline SQUserPointer BlobTag() {
    return TypeTag(SQSTD_STREAM_TYPE_TAG | 1);
}
inline SQUserPointer FileTag() {
    return TypeTag(SQSTD_STREAM_TYPE_TAG | 2);
}

// Release hook for every stream instance: deletes the CStream.
SQInteger ReleaseStream(SQUserPointer p, SQInteger size);

// Makes `stream` (owned from now on) the instance pointer of the instance at idx, which must be
// of a class carrying `tag`; otherwise deletes the stream and returns false. A stream the
// instance already had is deleted when `replace` is set (a constructor run a second time).
bool AttachStream(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag, CStream* stream, bool replace);

// Stream of the instance at idx whose class carries `tag`, or nullptr.
CStream* GetStream(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag);

// Adds name -> native closure members to the class (or table) at the top of the stack.
void AddFunctions(HSQUIRRELVM v, const SQRegFunction* fns, SQBool isStatic = SQFalse);

// Pushes the class stored in the registry under `regname`, creating it (derived from the stream
// base class, with the given tag and members) on first use.
void PushStreamClass(HSQUIRRELVM v, const SQChar* regname, SQUserPointer tag,
                     const SQRegFunction* methods);

// Creates (once per VM) the stream base class and the class `regname` derived from it, with the
// given tag and members; leaves the stack unchanged. With `globalname` the class is also put in
// the table at the top of the stack.
SQRESULT DeclareStreamClass(HSQUIRRELVM v, const SQChar* regname, SQUserPointer tag,
                            const SQChar* globalname, const SQRegFunction* methods,
                            const SQRegFunction* globals);

// Pushes the class stored in the registry under `regname`; false (nothing pushed) if absent.
bool PushRegistryClass(HSQUIRRELVM v, const SQChar* regname);

// True if the pattern matches the whole of [begin, end) (the text may hold zero characters).
SQBool RexMatchRange(struct ::SQRex* exp, const SQChar* begin, const SQChar* end);

}  // namespace sqstd
