/*
 * Value representation and object kinds of the engine.
 *
 * A value is the public 16-byte SQObject (type word + 8-byte payload); SQObjectPtr adds reference
 * counting to it. Every heap object starts with SQRefCounted. Objects that can hold other values
 * (and so take part in reference cycles) are SQCollectable: they sit on one list per shared state
 * and can enumerate their children, which is all the cycle collector needs (it finds cycles by
 * trial deletion, so values held by the host or on native C stacks are never mistaken for garbage).
 * Strings are interned with a cached hash, so string equality is pointer equality.
 */
#pragma once
#include "squirrel.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <cstddef>
#include <vector>

#define SQ_LIKELY(x) __builtin_expect(!!(x), 1)
#define SQ_UNLIKELY(x) __builtin_expect(!!(x), 0)

// Largest array (elements) and string (characters) a script can build; beyond is an error.
#define SQ_MAX_ARRAY_SIZE (1 << 26)
#define SQ_MAX_STRING_LEN (1 << 26)
#define SQ_INLINE inline __attribute__((always_inline))
#define SQ_NOINLINE __attribute__((noinline))

struct SQSharedState;
struct SQVM;
struct SQObjectPtr;

struct SQRefCounted {
    SQUnsignedInteger _uiRef = 0;
    SQWeakRef* _weakref = nullptr;
    SQRefCounted() {}
    SQRefCounted(const SQRefCounted&) = delete;
    virtual ~SQRefCounted();
    // Called when the count drops to zero; frees the object.
    virtual void Release() = 0;
    SQWeakRef* GetWeakRef(SQObjectType type);
};

#define sqtype(obj) ((obj)._type)
#define _integer(obj) ((obj)._unVal.nInteger)
#define _float(obj) ((obj)._unVal.fFloat)
#define _string(obj) ((obj)._unVal.pString)
#define _table(obj) ((obj)._unVal.pTable)
#define _array(obj) ((obj)._unVal.pArray)
#define _closure(obj) ((obj)._unVal.pClosure)
#define _generator(obj) ((obj)._unVal.pGenerator)
#define _nativeclosure(obj) ((obj)._unVal.pNativeClosure)
#define _userdata(obj) ((obj)._unVal.pUserData)
#define _userpointer(obj) ((obj)._unVal.pUserPointer)
#define _thread(obj) ((obj)._unVal.pThread)
#define _funcproto(obj) ((obj)._unVal.pFunctionProto)
#define _class(obj) ((obj)._unVal.pClass)
#define _instance(obj) ((obj)._unVal.pInstance)
#define _delegable(obj) ((SQDelegable*)(obj)._unVal.pDelegable)
#define _weakref(obj) ((obj)._unVal.pWeakRef)
#define _refcounted(obj) ((obj)._unVal.pRefCounted)
#define _rawval(obj) ((obj)._unVal.pRaw)
#define _stringval(obj) (_string(obj)->_val)
#define _bool(obj) ((obj)._unVal.nInteger)

SQ_INLINE void sq_objaddref(const SQObject& o) {
    if (ISREFCOUNTED(o._type)) o._unVal.pRefCounted->_uiRef++;
}
SQ_INLINE void sq_objrelease(SQObjectType t, SQObjectValue v) {
    if (ISREFCOUNTED(t) && --v.pRefCounted->_uiRef == 0) v.pRefCounted->Release();
}

// A counted reference to a value. Layout-identical to SQObject.
struct SQObjectPtr : public SQObject {
    SQ_INLINE SQObjectPtr() {
        _type = OT_NULL;
        _unVal.pRaw = nullptr;
    }
    SQ_INLINE SQObjectPtr(const SQObjectPtr& o) {
        _type = o._type;
        _unVal = o._unVal;
        sq_objaddref(*this);
    }
    SQ_INLINE SQObjectPtr(const SQObject& o) {
        _type = o._type;
        _unVal = o._unVal;
        sq_objaddref(*this);
    }
    SQ_INLINE SQObjectPtr(SQObjectPtr&& o) noexcept {
        _type = o._type;
        _unVal = o._unVal;
        o._type = OT_NULL;
        o._unVal.pRaw = nullptr;
    }
#define SQ_PTR_CTOR(T, OT, field)     \
    SQ_INLINE SQObjectPtr(T* p) {     \
        _unVal.pRaw = nullptr;        \
        _type = OT;                   \
        _unVal.field = p;             \
        _unVal.pRefCounted->_uiRef++; \
    }
    SQ_PTR_CTOR(SQTable, OT_TABLE, pTable)
    SQ_PTR_CTOR(SQArray, OT_ARRAY, pArray)
    SQ_PTR_CTOR(SQString, OT_STRING, pString)
    SQ_PTR_CTOR(SQClosure, OT_CLOSURE, pClosure)
    SQ_PTR_CTOR(SQNativeClosure, OT_NATIVECLOSURE, pNativeClosure)
    SQ_PTR_CTOR(SQGenerator, OT_GENERATOR, pGenerator)
    SQ_PTR_CTOR(SQUserData, OT_USERDATA, pUserData)
    SQ_PTR_CTOR(SQFunctionProto, OT_FUNCPROTO, pFunctionProto)
    SQ_PTR_CTOR(SQVM, OT_THREAD, pThread)
    SQ_PTR_CTOR(SQClass, OT_CLASS, pClass)
    SQ_PTR_CTOR(SQInstance, OT_INSTANCE, pInstance)
    SQ_PTR_CTOR(SQWeakRef, OT_WEAKREF, pWeakRef)
#undef SQ_PTR_CTOR
    SQ_INLINE explicit SQObjectPtr(SQInteger n) {
        _unVal.pRaw = nullptr;
        _type = OT_INTEGER;
        _unVal.nInteger = n;
    }
    SQ_INLINE explicit SQObjectPtr(SQFloat f) {
        _unVal.pRaw = nullptr;
        _type = OT_FLOAT;
        _unVal.fFloat = f;
    }
    SQ_INLINE explicit SQObjectPtr(bool b) {
        _unVal.pRaw = nullptr;
        _type = OT_BOOL;
        _unVal.nInteger = b ? 1 : 0;
    }
    SQ_INLINE explicit SQObjectPtr(SQUserPointer p) {
        _type = OT_USERPOINTER;
        _unVal.pUserPointer = p;
    }
    SQ_INLINE ~SQObjectPtr() {
        sq_objrelease(_type, _unVal);
    }

    SQ_INLINE SQObjectPtr& operator=(const SQObjectPtr& o) {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = o._type;
        _unVal = o._unVal;
        sq_objaddref(*this);
        sq_objrelease(t, v);
        return *this;
    }
    SQ_INLINE SQObjectPtr& operator=(const SQObject& o) {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = o._type;
        _unVal = o._unVal;
        sq_objaddref(*this);
        sq_objrelease(t, v);
        return *this;
    }
    SQ_INLINE SQObjectPtr& operator=(SQObjectPtr&& o) noexcept {
        if (this != &o) {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = o._type;
            _unVal = o._unVal;
            o._type = OT_NULL;
            o._unVal.pRaw = nullptr;
            sq_objrelease(t, v);
        }
        return *this;
    }
    SQ_INLINE void SetInt(SQInteger n) {
        if (ISREFCOUNTED(_type)) {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = OT_INTEGER;
            _unVal.pRaw = nullptr;
            _unVal.nInteger = n;
            sq_objrelease(t, v);
        } else {
            _type = OT_INTEGER;
            _unVal.pRaw = nullptr;
            _unVal.nInteger = n;
        }
    }
    SQ_INLINE void SetFloat(SQFloat f) {
        if (ISREFCOUNTED(_type)) {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = OT_FLOAT;
            _unVal.pRaw = nullptr;
            _unVal.fFloat = f;
            sq_objrelease(t, v);
        } else {
            _type = OT_FLOAT;
            _unVal.pRaw = nullptr;
            _unVal.fFloat = f;
        }
    }
    SQ_INLINE void SetBool(bool b) {
        if (ISREFCOUNTED(_type)) {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = OT_BOOL;
            _unVal.pRaw = nullptr;
            _unVal.nInteger = b;
            sq_objrelease(t, v);
        } else {
            _type = OT_BOOL;
            _unVal.pRaw = nullptr;
            _unVal.nInteger = b;
        }
    }
    SQ_INLINE void Null() {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = OT_NULL;
        _unVal.pRaw = nullptr;
        sq_objrelease(t, v);
    }
};

static_assert(sizeof(SQObjectPtr) == 16, "values are 16 bytes");

extern const SQObjectPtr _null_;
extern const SQObjectPtr _true_;
extern const SQObjectPtr _false_;
extern const SQObjectPtr _one_;
extern const SQObjectPtr _minusone_;

SQ_INLINE bool sq_isfalse(const SQObject& o) {
    switch (o._type) {
        case OT_NULL:
            return true;
        case OT_INTEGER:
        case OT_BOOL:
            return o._unVal.nInteger == 0;
        case OT_FLOAT:
            return o._unVal.fFloat == 0.0f;
        default:
            return false;
    }
}

// -------------------------------------------------------------------------------------------------
struct SQString : public SQRefCounted {
    SQSharedState* _sharedstate;
    SQString* _next;  // intern chain
    SQInteger _len;
    SQHash _hash;
    SQChar _val[1];
    static SQString* Create(SQSharedState* ss, const SQChar* s, SQInteger len = -1);
    void Release() override;
};

// A long text is hashed by its ends and a sample of units between them, so building a long
// string piece by piece does not hash all of it again at every step.
SQ_INLINE SQHash sq_hashstring(const SQChar* s, SQInteger len) {
    SQHash h = 2166136261u ^ (SQHash)len;
    if (len <= 64) {
        for (SQInteger i = 0; i < len; i++) {
            h ^= (SQHash)s[i];
            h *= 16777619u;
        }
        return h;
    }
    for (SQInteger i = 0; i < 16; i++) {
        h ^= (SQHash)s[i];
        h *= 16777619u;
    }
    const SQInteger step = (len >> 5) + 1;
    for (SQInteger i = 16; i < len - 16; i += step) {
        h ^= (SQHash)s[i];
        h *= 16777619u;
    }
    for (SQInteger i = len - 16; i < len; i++) {
        h ^= (SQHash)s[i];
        h *= 16777619u;
    }
    return h;
}

// Strings of up to SQ_SMALLSTR_LEN characters share one block size; freed blocks of that size are
// kept (up to SQ_SMALLSTR_KEEP) for the next new string, because scripts build and drop short
// strings (keys, numbers as text) at a high rate.
#define SQ_SMALLSTR_LEN 11
#if defined(__SANITIZE_ADDRESS__)
#define SQ_BIGSTR_BYTES SIZE_MAX  // every long string freed for the sanitizer to see
#else
#define SQ_BIGSTR_BYTES ((size_t)64 * 1024)
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SQ_SMALLSTR_KEEP 0  // let the sanitizer see every string block freed and reused
#else
#define SQ_SMALLSTR_KEEP 2048
#endif
struct SQStringTable {
    SQString** _strings = nullptr;
    SQUnsignedInteger _numofslots = 0;
    SQUnsignedInteger _slotused = 0;
    void* _freesmall =
        nullptr;  // free list of small-string blocks, linked through their first word
    SQUnsignedInteger _nfreesmall = 0;
    void* _sparebig = nullptr;  // one freed block of a long string, kept for the next one
    size_t _sparebigsize = 0;
    SQStringTable();
    ~SQStringTable();
    SQString* Add(SQSharedState* ss, const SQChar* s, SQInteger len);
    SQString* Concat(SQSharedState* ss, const SQChar* a, SQInteger la, const SQChar* b,
                     SQInteger lb);
    SQString* NewBlock(SQSharedState* ss, SQInteger len);
    SQString* Link(SQString* t, SQHash hash);
    void Remove(SQString* s);
    void Resize(SQInteger size);
};

// -------------------------------------------------------------------------------------------------
struct SQCollectable;
typedef void (*SQGCVisitor)(const SQObject& child, void* ud);

struct SQCollectable : public SQRefCounted {
    SQCollectable* _gcnext = nullptr;
    SQCollectable* _gcprev = nullptr;
    SQSharedState* _sharedstate;
    SQInteger _gcref = 0;
    bool _gcmark = false;
    explicit SQCollectable(SQSharedState* ss);
    ~SQCollectable() override;
    // Calls visit for every value this object holds a counted reference to.
    virtual void Traverse(SQGCVisitor visit, void* ud) = 0;
    // Drops every reference this object holds (breaks cycles; the object stays valid but empty).
    virtual void Finalize() = 0;
    virtual SQObjectType GetType() = 0;
    // Destruction is deferred while another object is being destroyed, so freeing a long chain
    // of objects never recurses deeply.
    void Release() final;
    virtual void Destroy() = 0;
};

enum SQMetaMethod {
    MT_ADD = 0,
    MT_SUB,
    MT_MUL,
    MT_DIV,
    MT_UNM,
    MT_MODULO,
    MT_SET,
    MT_GET,
    MT_TYPEOF,
    MT_NEXTI,
    MT_CMP,
    MT_CALL,
    MT_CLONED,
    MT_NEWSLOT,
    MT_DELSLOT,
    MT_TOSTRING,
    MT_NEWMEMBER,
    MT_INHERITED,
    MT_LAST
};

struct SQTable;
struct SQDelegable : public SQCollectable {
    SQTable* _delegate = nullptr;
    explicit SQDelegable(SQSharedState* ss) : SQCollectable(ss) {}
    bool SetDelegate(SQTable* t);  // false on a cycle
    bool GetMetaMethod(SQVM* v, SQMetaMethod mm, SQObjectPtr& res);
};

SQ_INLINE SQHash HashObj(const SQObject& key) {
    switch (key._type) {
        case OT_STRING:
            return key._unVal.pString->_hash;
        case OT_INTEGER:
        case OT_BOOL:
            return (SQHash)key._unVal.nInteger;
        case OT_FLOAT: {
            SQHash h;
            memcpy(&h, &key._unVal.fFloat, 4);
            return h ^ 0x5bd1e995u;
        }
        default:
            return (SQHash)(((uintptr_t)key._unVal.pRaw) >> 4);
    }
}

// Hash map with open addressing (linear probing, backward-shift deletion, no tombstones).
// Capacity is a power of two; the load is kept at or below 3/4. Iteration goes by slot index.
// A non-negative integer key below the capacity starts at its own slot: counting keys 0..n-1
// (the common "table used as a sparse array" case) never collide, stay in place when the table
// grows, and are visited in order with sequential memory access. Every other key is mixed.
struct SQTable : public SQDelegable {
    struct Node {
        SQObjectPtr key;
        SQObjectPtr val;
    };
    Node* _nodes = nullptr;
    SQUnsignedInteger _mask = 0;  // capacity - 1 (capacity 0 when _nodes is null)
    SQUnsignedInteger _count = 0;

    static SQTable* Create(SQSharedState* ss, SQInteger ninitialsize);
    ~SQTable() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_TABLE; }

    SQ_INLINE static SQUnsignedInteger Mix(SQHash h) {
        return (SQUnsignedInteger)(h * 0x9E3779B1u) ^ (h >> 15);
    }
    SQ_INLINE static bool KeyEq(const SQObject& a, const SQObject& b) {
        return a._type == b._type && a._unVal.pRaw == b._unVal.pRaw;
    }
    SQ_INLINE static SQUnsignedInteger IntSlot(SQInteger n, SQUnsignedInteger mask) {
        SQUnsignedInteger u = (SQUnsignedInteger)n;
        return u <= mask ? u : (Mix((SQHash)u) & mask);
    }
    // First slot probed for key in a table of capacity mask + 1.
    SQ_INLINE static SQUnsignedInteger MainSlot(const SQObject& key, SQUnsignedInteger mask) {
        switch (key._type) {
            case OT_STRING:
                return Mix(key._unVal.pString->_hash) & mask;
            case OT_INTEGER:
            case OT_BOOL:
                return IntSlot(key._unVal.nInteger, mask);
            default:
                return Mix(HashObj(key)) & mask;
        }
    }
    SQ_INLINE Node* FindString(const SQString* key) const {
        if (!_nodes) return nullptr;
        SQUnsignedInteger i = Mix(key->_hash) & _mask;
        for (;;) {
            Node* n = &_nodes[i];
            if (n->key._unVal.pString == key && n->key._type == OT_STRING) return n;
            if (n->key._type == OT_NULL) return nullptr;
            i = (i + 1) & _mask;
        }
    }
    SQ_INLINE Node* FindInt(SQInteger key) const {
        if (!_nodes) return nullptr;
        SQUnsignedInteger i = IntSlot(key, _mask);
        for (;;) {
            Node* n = &_nodes[i];
            if (n->key._type == OT_INTEGER && n->key._unVal.nInteger == key) return n;
            if (n->key._type == OT_NULL) return nullptr;
            i = (i + 1) & _mask;
        }
    }
    SQ_INLINE Node* Find(const SQObject& key) const {
        if (!_nodes) return nullptr;
        SQUnsignedInteger i = MainSlot(key, _mask);
        for (;;) {
            Node* n = &_nodes[i];
            if (n->key._type == OT_NULL) return nullptr;
            if (KeyEq(n->key, key)) return n;
            i = (i + 1) & _mask;
        }
    }
    SQ_INLINE bool Get(const SQObject& key, SQObjectPtr& val) const {
        Node* n = key._type == OT_STRING ? FindString(key._unVal.pString) : Find(key);
        if (n) {
            val = n->val;
            return true;
        }
        return false;
    }
    bool Set(const SQObject& key, const SQObject& val);  // existing key only
    void NewSlot(const SQObject& key, const SQObject& val);
    // NewSlot with the common cases (string or integer key, no growth) done in place.
    SQ_INLINE void NewSlotFast(const SQObject& key, const SQObject& val) {
        if (SQ_LIKELY(_nodes && (key._type == OT_STRING || key._type == OT_INTEGER))) {
            SQUnsignedInteger i = key._type == OT_STRING ? Mix(key._unVal.pString->_hash) & _mask
                                                         : IntSlot(key._unVal.nInteger, _mask);
            for (;;) {
                Node* n = &_nodes[i];
                if (n->key._type == OT_NULL) break;
                if (n->key._unVal.pRaw == key._unVal.pRaw && n->key._type == key._type) {
                    n->val = val;
                    return;
                }
                i = (i + 1) & _mask;
            }
            if (SQ_LIKELY((_count + 1) * 4 <= (_mask + 1) * 3)) {
                new (&_nodes[i].key) SQObjectPtr(key);
                new (&_nodes[i].val) SQObjectPtr(val);
                _count++;
                return;
            }
        }
        NewSlot(key, val);
    }
    bool Remove(const SQObject& key);
    void Clear();
    void Resize(SQUnsignedInteger newcap);
    SQInteger CountUsed() const { return (SQInteger)_count; }
    // Iteration: returns the next slot index >= idx that is used, or -1.
    SQInteger Next(SQInteger idx) const {
        if (!_nodes) return -1;
        for (SQUnsignedInteger i = (SQUnsignedInteger)idx; i <= _mask; i++)
            if (_nodes[i].key._type != OT_NULL) return (SQInteger)i;
        return -1;
    }
    SQTable* Clone();

private:
    explicit SQTable(SQSharedState* ss) : SQDelegable(ss) {}
};

struct SQArray : public SQCollectable {
    SQObjectPtr* _vals = nullptr;
    SQUnsignedInteger _size = 0;
    SQUnsignedInteger _cap = 0;
    static SQArray* Create(SQSharedState* ss, SQInteger nsize);
    ~SQArray() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override {
        Resize(0);
        ShrinkToFit();
    }
    SQObjectType GetType() override { return OT_ARRAY; }
    void Reserve(SQUnsignedInteger n);
    void ShrinkToFit();
    SQ_INLINE void Append(const SQObject& o) {
        if (SQ_UNLIKELY(_size == _cap)) {
            AppendGrowing(o);
            return;
        }
        new (&_vals[_size]) SQObjectPtr(o);
        _size++;
    }
    // Growing frees the buffer that `o` may live in (an element of this very array).
    void AppendGrowing(const SQObject& o);
    void Resize(SQUnsignedInteger n, const SQObject& fill = _null_);
    void Pop() {
        _size--;
        _vals[_size].~SQObjectPtr();
    }
    bool Insert(SQInteger idx, const SQObject& val);
    bool Remove(SQInteger idx);
    SQInteger Size() const { return (SQInteger)_size; }
    SQArray* Clone();

private:
    explicit SQArray(SQSharedState* ss) : SQCollectable(ss) {}
};

struct SQUserData : public SQDelegable {
    SQInteger _size = 0;
    SQRELEASEHOOK _hook = nullptr;
    SQUserPointer _typetag = nullptr;
    alignas(16) unsigned char _val[1];
    static SQUserData* Create(SQSharedState* ss, SQInteger size);
    ~SQUserData() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_USERDATA; }

private:
    explicit SQUserData(SQSharedState* ss) : SQDelegable(ss) {}
};

struct SQWeakRef : public SQRefCounted {
    SQObject _obj;  // not counted; nulled when the referent dies
    void Release() override;
};

// Reads of table slots, array elements, class members and instance fields see through weakrefs.
SQ_INLINE void sq_realval(SQObjectPtr& v) {
    if (SQ_UNLIKELY(v._type == OT_WEAKREF)) {
        SQObject o = v._unVal.pWeakRef->_obj;
        v = o;
    }
}

// -------------------------------------------------------------------------------------------------
struct SQInstruction {
    SQInt32 _arg1;
    unsigned char op;
    unsigned char _arg0;
    unsigned char _arg2;
    unsigned char _arg3;
};

struct SQLocalVarInfo {
    SQObjectPtr _name;
    SQInteger _start_op = 0;
    SQInteger _end_op = 0;
    SQInteger _pos = 0;
};

struct SQLineInfo {
    SQInteger _line;
    SQInteger _op;
};

enum SQOuterType { otLOCAL = 0, otOUTER = 1, otSYMBOL = 2 };
struct SQOuterVar {
    SQOuterType _type;
    SQObjectPtr _name;
    SQInteger _src;  // register (otLOCAL) or outer index (otOUTER)
};

struct SQFunctionProto : public SQRefCounted {
    std::vector<SQInstruction> _instructions;
    std::vector<SQObjectPtr> _literals;
    std::vector<SQObjectPtr> _functions;  // child prototypes
    std::vector<SQOuterVar> _outervalues;
    std::vector<SQLocalVarInfo> _localvarinfos;
    std::vector<SQLineInfo> _lineinfos;
    std::vector<SQInteger> _defaultparams;  // registers holding default values at closure creation
    std::vector<SQObjectPtr> _parameters;   // names, "this" first
    SQObjectPtr _name;
    SQObjectPtr _sourcename;
    SQInteger _stacksize = 0;
    SQInteger _nparameters = 0;  // including this
    bool _varparams = false;
    bool _bgenerator = false;
    void Release() override { delete this; }
    SQInteger GetLine(const SQInstruction* curr) const;
};

struct SQClosure : public SQCollectable {
    SQFunctionProto* _function;  // counted
    SQObjectPtr _env;            // weakref when bound
    SQObjectPtr* _outervalues = nullptr;
    SQObjectPtr* _defaultparams = nullptr;
    static SQClosure* Create(SQSharedState* ss, SQFunctionProto* func);
    ~SQClosure() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_CLOSURE; }
    SQClosure* Clone();

private:
    explicit SQClosure(SQSharedState* ss) : SQCollectable(ss) {}
};

// A native function: a plain one (_function) gets a frame of its own and its free variables
// above its arguments; a light one (_light) runs without a frame, on its caller's registers,
// with its data block. A plain native marked _frameless takes the light one's path too.
struct SQNativeClosure : public SQCollectable {
    SQFUNCTION _function = nullptr;
    SQLIGHTFUNCTION _light = nullptr;
    std::max_align_t* _data = nullptr;  // the light native's data block, owned
    SQUnsignedInteger _datasize = 0;
    bool _frameless = false;
    bool _framelessfast = false;   // the frameless fast path takes it: see SyncFast
    bool _framelesstyped = false;  // it does after checking the typemask
    // Light or frameless, without a bound environment, with or without a typemask; called after
    // each change of those.
    void SyncFast() {
        const bool frameless = (_light || _frameless) && _env._type == OT_NULL;
        _framelessfast = frameless && _typecheck.empty();
        _framelesstyped = frameless && !_typecheck.empty();
    }
    SQObjectPtr _name;
    std::vector<SQObjectPtr> _outervalues;
    std::vector<SQInteger> _typecheck;
    SQInteger _nparamscheck = 0;
    SQObjectPtr _env;
    static SQNativeClosure* Create(SQSharedState* ss, SQFUNCTION f);
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_NATIVECLOSURE; }
    SQNativeClosure* Clone();
    void AllocData(SQUnsignedInteger size);

private:
    explicit SQNativeClosure(SQSharedState* ss) : SQCollectable(ss) {}
};

// -------------------------------------------------------------------------------------------------
// Class members: the members table maps a name to an integer tagging which list holds it.
#define MEMBER_TYPE_METHOD 0x01000000
#define MEMBER_TYPE_FIELD 0x02000000
#define _ismethod(o) (_integer(o) & MEMBER_TYPE_METHOD)
#define _isfield(o) (_integer(o) & MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(MEMBER_TYPE_METHOD | (i)))
#define _make_field_idx(i) ((SQInteger)(MEMBER_TYPE_FIELD | (i)))
#define _member_type(o) (_integer(o) & 0xFF000000)
#define _member_idx(o) (_integer(o) & 0x00FFFFFF)

struct SQClassMember {
    SQObjectPtr val;
    SQObjectPtr attrs;
};

// A member served by the host (sq_setaccessor), for names the class has no member of.
struct SQAccessor {
    SQACCESSORFUNCTION get = nullptr;
    SQACCESSORFUNCTION set = nullptr;
    SQUserPointer data = nullptr;
    bool member = false;  // the class has a member of the name after all, which comes first
};

// A method found by name before: the key (an interned name the members table holds) and the
// method's slot. Cleared whenever a member is added or changed, and so before the methods move.
struct SQMethodCache {
    SQString* key = nullptr;
    SQObjectPtr* method = nullptr;
};
#define SQ_METHODCACHE 16
// The cache entry of an interned name: by its address, which the caller has at hand, so that
// the lookup does not wait for a read of the string.
SQ_INLINE size_t SQMethodCacheSlot(const SQString* key) {
    const uintptr_t a = (uintptr_t)key;
    return (size_t)((a >> 4) ^ (a >> 9)) & (SQ_METHODCACHE - 1);
}

struct SQInstance;
struct SQClass : public SQCollectable {
    SQClass* _base = nullptr;  // counted
    SQTable* _members;         // counted
    std::vector<SQClassMember> _defaultvalues;
    std::vector<SQClassMember> _methods;
    SQObjectPtr _metamethods[MT_LAST];
    SQObjectPtr _attributes;
    SQObjectPtr _constructor;
    SQUserPointer _typetag = nullptr;
    SQRELEASEHOOK _hook = nullptr;
    SQInteger _udsize = 0;
    bool _locked = false;
    bool _hasmeta = false;
    std::vector<SQString*> _accessorkeys;  // counted; _accessors[i] serves _accessorkeys[i]
    std::vector<SQAccessor> _accessors;
    SQMethodCache _mcache[SQ_METHODCACHE];  // by SQMethodCacheSlot

    // The method named key, or null when the class has no method of that name (or holds it as a
    // weak reference, which the general path takes).
    SQ_INLINE SQObjectPtr* FindMethod(SQString* key) {
        const SQMethodCache& c = _mcache[SQMethodCacheSlot(key)];
        if (SQ_LIKELY(c.key == key)) return c.method;
        return FindMethodSlow(key);
    }
    SQObjectPtr* FindMethodSlow(SQString* key);
    void ForgetMethods() {
        for (SQMethodCache& c : _mcache) c.key = nullptr;
    }

    static SQClass* Create(SQSharedState* ss, SQClass* base);
    ~SQClass() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_CLASS; }
    bool NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic);
    SQ_INLINE bool Get(const SQObject& key, SQObjectPtr& val) {
        SQObjectPtr idx;
        if (_members->Get(key, idx)) {
            val = _isfield(idx) ? _defaultvalues[_member_idx(idx)].val
                                : _methods[_member_idx(idx)].val;
            sq_realval(val);
            return true;
        }
        return false;
    }
    bool SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val);
    bool GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval);
    void Lock() {
        _locked = true;
        if (_base) _base->Lock();
    }
    SQInstance* CreateInstance();
    SQ_INLINE const SQAccessor* FindAccessor(const SQObject& key) const {
        if (key._type != OT_STRING) return nullptr;
        for (size_t i = 0, n = _accessorkeys.size(); i < n; i++)
            if (_accessorkeys[i] == key._unVal.pString) return &_accessors[i];
        return nullptr;
    }
    // The accessor of a name the class has no member of: a member access tries it before the
    // members table, whose search for a missing name is the longest.
    SQ_INLINE const SQAccessor* FindFreeAccessor(const SQObject& key) const {
        const SQAccessor* a = FindAccessor(key);
        return a && !a->member ? a : nullptr;
    }
    SQAccessor* AccessorOf(SQString* key);  // made empty when new
    void MarkMember(const SQObjectPtr& key);

private:
    explicit SQClass(SQSharedState* ss) : SQCollectable(ss) {}
};

struct SQInstance : public SQDelegable {
    SQClass* _class;  // counted
    SQUserPointer _userpointer = nullptr;
    SQRELEASEHOOK _hook = nullptr;
    // kept alive with the instance, out of the scripts' reach (sq_setinstanceowner)
    SQObjectPtr _owner;
    SQUnsignedInteger _nvalues = 0;
    bool _finalized = false;
    SQObjectPtr _values[1];

    static SQInstance* Create(SQSharedState* ss, SQClass* cls);
    ~SQInstance() override;
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_INSTANCE; }
    SQ_INLINE bool Get(const SQObject& key, SQObjectPtr& val) {
        SQTable::Node* n = key._type == OT_STRING ? _class->_members->FindString(key._unVal.pString)
                                                  : _class->_members->Find(key);
        if (n) {
            const SQObjectPtr& idx = n->val;
            val =
                _isfield(idx) ? _values[_member_idx(idx)] : _class->_methods[_member_idx(idx)].val;
            sq_realval(val);
            return true;
        }
        return false;
    }
    SQ_INLINE bool Set(const SQObject& key, const SQObject& val) {
        SQTable::Node* n = key._type == OT_STRING ? _class->_members->FindString(key._unVal.pString)
                                                  : _class->_members->Find(key);
        if (n && _isfield(n->val)) {
            _values[_member_idx(n->val)] = val;
            return true;
        }
        return false;
    }
    bool InstanceOf(SQClass* trg);
    bool GetMetaMethod(SQMetaMethod mm, SQObjectPtr& res) {
        if (sqtype(_class->_metamethods[mm]) != OT_NULL) {
            res = _class->_metamethods[mm];
            return true;
        }
        return false;
    }
    SQInstance* Clone(SQSharedState* ss);

private:
    explicit SQInstance(SQSharedState* ss) : SQDelegable(ss) {}
};

// -------------------------------------------------------------------------------------------------
struct SQExceptionTrap {
    SQInteger _stackbase;  // absolute base of the frame that owns the trap
    SQInteger _stacksize;
    const SQInstruction* _ip;  // where the catch starts
    SQInteger _extarget;       // register (relative to _stackbase) receiving the error
};

enum SQGeneratorState { eRunning, eSuspended, eDead };
struct SQGenerator : public SQCollectable {
    SQObjectPtr _closure;
    std::vector<SQObjectPtr> _stack;  // the suspended frame's registers
    std::vector<SQExceptionTrap> _etraps;
    std::vector<SQObjectPtr> _vargs;  // the extra arguments of its call, for vargc and vargv
    const SQInstruction* _ip = nullptr;
    SQGeneratorState _state = eSuspended;
    SQInteger _target =
        -1;  // register of the pending yield's result (unused: yield is a statement)
    static SQGenerator* Create(SQSharedState* ss, SQClosure* closure);
    void Destroy() override;
    void Traverse(SQGCVisitor visit, void* ud) override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_GENERATOR; }
    void Kill() {
        _state = eDead;
        _stack.clear();
        _etraps.clear();
        _vargs.clear();
        _closure.Null();
    }

private:
    explicit SQGenerator(SQSharedState* ss) : SQCollectable(ss) {}
};

// -------------------------------------------------------------------------------------------------
struct SQSharedState {
    SQStringTable _stringtable;
    SQCollectable* _gc_chain = nullptr;
    SQObjectPtr _roottable;
    SQObjectPtr _consttable;
    SQObjectPtr _registry;
    SQObjectPtr _refs_table;  // host references: object -> count
    SQObjectPtr _metamethodnames[MT_LAST];
    SQObjectPtr _metamethodsmap;  // name -> index
    SQObjectPtr _constructoridx;  // the string "constructor"
    SQObjectPtr _outofmemory;     // the error text of a failed allocation
    SQObjectPtr _errorhandler;
    SQObjectPtr _debughook;
    SQCOMPILERERROR _compilererrorhandler = nullptr;
    SQPRINTFUNCTION _printfunc = nullptr;
    bool _debuginfo = false;
    bool _notifyallexceptions = false;
    bool _closing = false;
    // Optional limit on backward jumps and calls (used to bound untrusted scripts, e.g. fuzzing).
    bool _budgeton = false;
    SQInteger _budget = 0;
    SQChar* _scratchpad = nullptr;
    SQInteger _scratchpadsize = 0;
    SQVM* _root_vm = nullptr;

    SQObjectPtr _table_default_delegate;
    SQObjectPtr _array_default_delegate;
    SQObjectPtr _string_default_delegate;
    SQObjectPtr _number_default_delegate;
    SQObjectPtr _generator_default_delegate;
    SQObjectPtr _closure_default_delegate;
    SQObjectPtr _thread_default_delegate;
    SQObjectPtr _class_default_delegate;
    SQObjectPtr _instance_default_delegate;
    SQObjectPtr _weakref_default_delegate;

    SQSharedState();
    ~SQSharedState();
    void Init();
    SQChar* GetScratchPad(SQInteger size);
    SQInteger CollectGarbage(SQVM* vm);
    void FinalizeAll();
    SQInteger GetMetaMethodIdxByName(const SQObjectPtr& name);
    SQ_INLINE SQString* Str(const SQChar* s, SQInteger len = -1) {
        return _stringtable.Add(this, s, len < 0 ? (SQInteger)wcslen(s) : len);
    }
};

#define _ss(vm) ((vm)->_sharedstate)

const SQChar* GetTypeName(const SQObject& obj);
const SQChar* IdType2Name(SQObjectType type);
bool sq_istypematch(SQObjectType t, SQInteger mask);

// Number formatting used by tostring, print and concatenation.
SQInteger sq_formatfloat(SQChar* buf, SQInteger size, SQFloat f);
SQInteger sq_formatint(SQChar* buf, SQInteger n);
