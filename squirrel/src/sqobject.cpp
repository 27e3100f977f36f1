/*
 * Object kinds: strings and their intern table, tables, arrays, userdata, closures, classes,
 * instances, weak references, the shared state and the cycle collector.
 *
 * The collector works by trial deletion: every collectable's count is copied, the references the
 * collectables hold among themselves are subtracted, and whatever still has a count left is held
 * from outside (a VM stack, the host, a C local) and is live together with everything it reaches.
 * The rest are cycles; they are emptied (Finalize) and then fall to zero on their own.
 */
#include "sqobject.h"
#include "sqvm.h"
#include <malloc.h>

#include <cstdio>
#include <cwchar>
#include <cmath>

// Implements the storage and lifetime of script values. Objects carry a count in _uiRef and are
// released when it reaches zero; strings are shared through an intern table, while the
// container-like kinds link themselves into the shared state's _gc_chain when constructed and
// leave it when destroyed. CollectGarbage() walks that chain and relies on two methods of each
// kind: Traverse() must report exactly the counted references the object holds, and Finalize()
// must drop them. A reference reported but not counted would make a live object look dead; one
// counted but not reported would keep a dead cycle alive. Init() has to run before metamethod
// names are looked up.
const SQObjectPtr _null_;
const SQObjectPtr _true_(true);
const SQObjectPtr _false_(false);
const SQObjectPtr _one_((SQInteger)1);
const SQObjectPtr _minusone_((SQInteger)-1);

// ------------------------------------------------------------------------------------------------
SQRefCounted::~SQRefCounted() {
    // The weak reference may outlive its target. It is turned into a null here, so later readers
    // find null instead of a freed address.
    if (_weakref) {
        _weakref->_obj._type = OT_NULL;
        _weakref->_obj._unVal.pRaw = nullptr;
    }
}

// An object has at most one weak reference, made on first demand and then shared. The target's
// count is not raised, which is what makes the reference weak. The type tag is taken from the
// first call and kept.
SQWeakRef* SQRefCounted::GetWeakRef(SQObjectType t) {
    if (!_weakref) {
        _weakref = new SQWeakRef();
        _weakref->_obj._type = t;
        _weakref->_obj._unVal.pRefCounted = this;
    }
    return _weakref;
}

void SQWeakRef::Release() {
    // When the target is still alive it has to forget this object, or its destructor would write
    // into freed memory. If the target died first, the type is already null and there is nothing
    // to undo.
    if (ISREFCOUNTED(_obj._type)) _obj._unVal.pRefCounted->_weakref = nullptr;
    delete this;
}

// ------------------------------------------------------------------------------------------------
SQString* SQString::Create(SQSharedState* ss, const SQChar* s, SQInteger len) {
    // A negative length means zero-terminated text. Texts with embedded zeros need an explicit
    // length.
    if (len < 0) len = (SQInteger)wcslen(s);
    return ss->_stringtable.Add(ss, s, len);
}

// Unlinking must go with freeing: a dead string left in its chain would be handed out by the next
// lookup of the same text.
void SQString::Release() {
    _sharedstate->_stringtable.Remove(this);
}

SQStringTable::SQStringTable() {
    // The slot count has to be a power of two, as slots are picked with hash & (count - 1).
    // Doubling in Link() keeps it so.
    Resize(64);
}

// Short strings share one block size whatever their length, so a block from the free list fits the
// next short text.
static const size_t g_smallstrsize = sizeof(SQString) + SQ_SMALLSTR_LEN * sizeof(SQChar);

// Frees the strings still linked without looking at their counts. They were built with placement
// new in malloc memory, so the destructor is run by hand and the block goes to free().
SQStringTable::~SQStringTable() {
    for (SQUnsignedInteger i = 0; i < _numofslots; i++) {
        SQString* s = _strings[i];
        while (s) {
            SQString* n = s->_next;
            s->~SQString();
            free(s);
            s = n;
        }
    }
    free(_strings);
    while (_freesmall) {
        // A block on the free list holds no string; its first bytes store the pointer to the next
        // free block.
        void* n = *(void**)_freesmall;
        free(_freesmall);
        _freesmall = n;
    }
    free(_sparebig);
}

void SQStringTable::Resize(SQInteger size) {
    SQString** grown = (SQString**)calloc((size_t)size, sizeof(SQString*));
    if (!grown) return;  // longer chains, but every string still found
    SQString** old = _strings;
    SQUnsignedInteger oldn = _numofslots;
    _strings = grown;
    _numofslots = (SQUnsignedInteger)size;
    for (SQUnsignedInteger i = 0; i < oldn; i++) {
        SQString* s = old[i];
        while (s) {
            SQString* n = s->_next;
            // The stored hash is reused, so no text is read again. A hash of 70 sits in slot 6 of
            // 64 and moves to slot 70 of 128.
            SQUnsignedInteger h = s->_hash & (_numofslots - 1);
            s->_next = _strings[h];
            _strings[h] = s;
            s = n;
        }
    }
    free(old);
}

static SQ_INLINE bool SameChars(const SQChar* a, const SQChar* b, SQInteger len) {
    if (len > 16) return memcmp(a, b, (size_t)len * sizeof(SQChar)) == 0;
    for (SQInteger i = 0; i < len; i++)
        if (a[i] != b[i]) return false;
    return true;
}

SQString* SQStringTable::Add(SQSharedState* ss, const SQChar* s, SQInteger len) {
    // An empty second part sends the call down the branch that looks up before allocating,
    // whatever the length, and the null pointer is not read.
    return Concat(ss, s, len, nullptr, 0);
}

// The text a then b, made once: the new string's block is written directly and dropped again
// when an equal string exists already, so a long result is copied once and never staged.
SQString* SQStringTable::Concat(SQSharedState* ss, const SQChar* a, SQInteger la, const SQChar* b,
                                SQInteger lb) {
    const SQInteger len = la + lb;
    if (len <= SQ_SMALLSTR_LEN || lb == 0) {
        // short texts (and plain additions) are looked up before anything is made
        SQChar buf[SQ_SMALLSTR_LEN];
        // Without a second part the text is used where it lies, even when it is longer than buf.
        // The buffer is written only when both parts together fit in it.
        const SQChar* s = a;
        if (lb) {
            memcpy(buf, a, (size_t)la * sizeof(SQChar));
            memcpy(buf + la, b, (size_t)lb * sizeof(SQChar));
            s = buf;
        }
        SQHash hash = sq_hashstring(s, len);
        SQUnsignedInteger h = hash & (_numofslots - 1);
        // Hash and length are compared first because they are cheap, but equal hashes do not prove
        // equal text, so the characters decide. A string found is returned with its count
        // unchanged; the caller takes its own reference.
        for (SQString* str = _strings[h]; str; str = str->_next) {
            if (str->_hash == hash && str->_len == len && SameChars(s, str->_val, len)) return str;
        }
        SQString* t = NewBlock(ss, len);
        memcpy(t->_val, s, (size_t)len * sizeof(SQChar));
        return Link(t, hash);
    }
    SQString* t = NewBlock(ss, len);
    memcpy(t->_val, a, (size_t)la * sizeof(SQChar));
    memcpy(t->_val + la, b, (size_t)lb * sizeof(SQChar));
    SQHash hash = sq_hashstring(t->_val, len);
    SQUnsignedInteger h = hash & (_numofslots - 1);
    for (SQString* str = _strings[h]; str; str = str->_next) {
        if (str->_hash == hash && str->_len == len && SameChars(t->_val, str->_val, len)) {
            // This block was not linked into the table yet, so it is dropped directly and not
            // through Remove().
            t->~SQString();
            free(t);
            return str;
        }
    }
    return Link(t, hash);
}

SQString* SQStringTable::NewBlock(SQSharedState* ss, SQInteger len) {
    void* mem;
    // The size classes tested here have to agree with those in Remove(), which decides by length
    // where a block goes back to.
    if (len <= SQ_SMALLSTR_LEN) {
        if (_freesmall) {
            mem = _freesmall;
            _freesmall = *(void**)mem;
            _nfreesmall--;
        } else
            mem = malloc(g_smallstrsize);
    } else {
        size_t bytes = sizeof(SQString) + (size_t)len * sizeof(SQChar);
        if (bytes >= SQ_BIGSTR_BYTES) {
            // A string built by appending frees its previous text as the next one is made: that
            // block, with some room to spare, is kept for the next long string instead of going
            // back to the system and being fetched again at every step.
            if (_sparebig && _sparebigsize >= bytes) {
                mem = _sparebig;
                // The spare is handed over whole. Its recorded size goes stale, which does no harm
                // because the size is looked at only while _sparebig is set.
                _sparebig = nullptr;
            } else {
                // A quarter more than needed: a text of 4000 bytes gets 5000, so its slightly
                // longer successors can reuse the block.
                size_t room = bytes + bytes / 4;
                mem = malloc(room);
            }
        } else {
            mem = malloc(bytes);
        }
    }
    // Thrown before the table is changed, so a failed allocation leaves the strings already there
    // as they were.
    if (!mem) throw std::bad_alloc();
    SQString* t = new (mem) SQString();
    t->_sharedstate = ss;
    t->_len = len;
    // The blocks are sized without the terminating zero, which relies on SQString itself
    // containing room for one character.
    t->_val[len] = 0;
    return t;
}

SQString* SQStringTable::Link(SQString* t, SQHash hash) {
    SQUnsignedInteger h = hash & (_numofslots - 1);
    t->_hash = hash;
    t->_next = _strings[h];
    _strings[h] = t;
    _slotused++;
    // Grows once there are more strings than slots: the 65th string in 64 slots doubles them to
    // 128. This comes after linking, so the new string is moved along with the others, and a
    // failed growth still leaves it findable.
    if (_slotused > _numofslots) Resize((SQInteger)_numofslots * 2);
    return t;
}

void SQStringTable::Remove(SQString* bs) {
    // The slot is computed from the present slot count, since the table may have grown after the
    // string was added.
    SQUnsignedInteger h = bs->_hash & (_numofslots - 1);
    SQString* prev = nullptr;
    for (SQString* s = _strings[h]; s; prev = s, s = s->_next) {
        if (s == bs) {
            if (prev)
                prev->_next = s->_next;
            else
                _strings[h] = s->_next;
            _slotused--;
            bool small = s->_len <= SQ_SMALLSTR_LEN;
            // Read before the destructor: the string's members are gone after it.
            size_t bytes = sizeof(SQString) + (size_t)s->_len * sizeof(SQChar);
            s->~SQString();
#if SQ_SMALLSTR_KEEP > 0
            // The free list is capped at SQ_SMALLSTR_KEEP blocks; beyond that they go back to the
            // allocator.
            if (small && _nfreesmall < SQ_SMALLSTR_KEEP) {
                *(void**)s = _freesmall;
                _freesmall = s;
                _nfreesmall++;
                return;
            }
#else
            (void)small;
#endif
            if (bytes >= SQ_BIGSTR_BYTES) {
                // The string knows its length but not the extra room its block was given, so the
                // real size is asked from the allocator.
                size_t room = malloc_usable_size(s);
                // One spare is held at a time, and the larger block wins.
                if (!_sparebig || _sparebigsize < room) {
                    free(_sparebig);
                    _sparebig = s;
                    _sparebigsize = room;
                    return;
                }
            }
            free(s);
            return;
        }
    }
}

// ------------------------------------------------------------------------------------------------
static thread_local std::vector<SQCollectable*>* g_pending = nullptr;
// Set while a Release() on this thread is running its destroy loop. Nested calls see it and queue
// their object instead of destroying it.
static thread_local bool g_releasing = false;

// New objects go to the head, so the chain runs from newest to oldest.
SQCollectable::SQCollectable(SQSharedState* ss) : _sharedstate(ss) {
    _gcnext = ss->_gc_chain;
    if (_gcnext) _gcnext->_gcprev = this;
    ss->_gc_chain = this;
}

SQCollectable::~SQCollectable() {
    // Without a predecessor the object should be the head; the test makes sure the head is changed
    // only when it really points here.
    if (_gcprev)
        _gcprev->_gcnext = _gcnext;
    else if (_sharedstate->_gc_chain == this)
        _sharedstate->_gc_chain = _gcnext;
    if (_gcnext) _gcnext->_gcprev = _gcprev;
    _gcnext = _gcprev = nullptr;
}

// Keeps the stack flat when long structures die. In a list of 100000 nested tables, destroying the
// first drops the second, whose Release() merely queues it; the outermost call then takes it from
// the queue, and so on. Recursion would need a stack frame for each link.
void SQCollectable::Release() {
    if (g_releasing) {
        try {
            if (!g_pending) g_pending = new std::vector<SQCollectable*>();
            g_pending->push_back(this);
        } catch (const std::bad_alloc&) {
            Destroy();  // no room to defer it: freed at once, which only recurses deeper
        }
        return;
    }
    g_releasing = true;
    Destroy();
    // The queue is checked afresh on each pass because Destroy() may add to it. Queued objects
    // already have a count of zero and must not be referenced again.
    while (g_pending && !g_pending->empty()) {
        SQCollectable* o = g_pending->back();
        g_pending->pop_back();
        o->Destroy();
    }
    g_releasing = false;
}

// Refuses a delegate whose own delegate chain leads back to this object, because a walk along such
// a ring, like the one below, would not end. A null argument removes the delegate and succeeds.
bool SQDelegable::SetDelegate(SQTable* mt) {
    SQTable* temp = mt;
    if (temp == this) return false;
    while (temp) {
        if (temp->_delegate == this) return false;
        temp = temp->_delegate;
    }
    // The new delegate is counted before the old one is dropped. Setting the same table again
    // takes its count from 1 to 2 and back, where the other order would free it.
    if (mt) mt->_uiRef++;
    SQTable* old = _delegate;
    _delegate = mt;
    if (old) {
        // The temporary holds the old table while the delegate's own count is taken off, then
        // releases it at the end of the scope. By then _delegate already names the new table, so
        // code run by the release finds a consistent object.
        SQObjectPtr o(old);
        old->_uiRef--;
    }
    return true;
}

// The enum value picks the name string, which is then looked up as a plain key in the delegate.
// Without a delegate there are no metamethods and res is left alone.
bool SQDelegable::GetMetaMethod(SQVM* v, SQMetaMethod mm, SQObjectPtr& res) {
    if (_delegate) return _delegate->Get(v->_sharedstate->_metamethodnames[mm], res);
    return false;
}

// ------------------------------------------------------------------------------------------------
SQTable* SQTable::Create(SQSharedState* ss, SQInteger n) {
    SQTable* t = new SQTable(ss);
    if (n > 0) {
        // Finds the smallest power of two that holds n entries at three quarters full, the same
        // limit NewSlot() uses, so n insertions cause no growth. For n = 6 it stops at 8, as 8 * 3
        // = 24 reaches 6 * 4; for 18 it goes on to 32.
        SQUnsignedInteger cap = 4;
        while (cap * 3 < (SQUnsignedInteger)n * 4) cap <<= 1;
        t->Resize(cap);
    }
    return t;
}

SQTable::~SQTable() {
    SetDelegate(nullptr);
    if (_nodes) {
        Node* n = _nodes;
        Node* e = _nodes + _mask + 1;
        // empty slots hold two nulls, so only slots with a counted key or value need work
        for (; n < e; n++)
            if (SQ_UNLIKELY((n->key._type | n->val._type) & SQOBJECT_REF_COUNTED)) n->~Node();
        free(_nodes);
    }
}
void SQTable::Destroy() {
    delete this;
}

// The delegate is held as a raw pointer with a manual count, so it is wrapped in a plain SQObject,
// which does not change counts. Empty slots are skipped.
void SQTable::Traverse(SQGCVisitor visit, void* ud) {
    if (_delegate) {
        SQObject o;
        o._type = OT_TABLE;
        o._unVal.pTable = _delegate;
        visit(o, ud);
    }
    if (_nodes)
        for (SQUnsignedInteger i = 0; i <= _mask; i++)
            if (_nodes[i].key._type != OT_NULL) {
                visit(_nodes[i].key, ud);
                visit(_nodes[i].val, ud);
            }
}

void SQTable::Finalize() {
    Clear();
    SetDelegate(nullptr);
}

// Meant for raw or already moved-out memory: old contents are overwritten without being released.
static SQ_INLINE void InitEmptyNodes(SQTable::Node* nodes, SQUnsignedInteger n) {
    // one template copied with plain stores (the compiler turns this into wide moves)
    SQObject e[2];
    memset((void*)e, 0, sizeof e);
    e[0]._type = e[1]._type = OT_NULL;
    for (SQUnsignedInteger i = 0; i < n; i++) memcpy((void*)&nodes[i], (const void*)e, sizeof e);
}

// The new capacity must be a power of two and larger than the number of entries, because probing
// uses a mask and stops at an empty slot.
void SQTable::Resize(SQUnsignedInteger newcap) {
    Node* old = _nodes;
    SQUnsignedInteger oldcap = old ? _mask + 1 : 0;
    Node* nodes = (Node*)malloc(sizeof(Node) * newcap);
    if (!nodes) throw std::bad_alloc();  // the table keeps its old nodes
    InitEmptyNodes(nodes, newcap);
    SQUnsignedInteger mask = newcap - 1;
    for (SQUnsignedInteger i = 0; i < oldcap; i++) {
        Node& n = old[i];
        if (n.key._type == OT_NULL) continue;
        // Linear probing: when the home slot is taken the next free one is used, wrapping round at
        // the end. Keys are known to be distinct, so no comparison is needed.
        SQUnsignedInteger j = MainSlot(n.key, mask);
        while (nodes[j].key._type != OT_NULL) j = (j + 1) & mask;
        memcpy((void*)&nodes[j], (void*)&n, sizeof(Node));  // move without touching counts
    }
    _nodes = nodes;
    _mask = mask;
    free(old);
}

// Changes an existing entry only. The false result for a missing key lets the caller decide
// whether to create it or look elsewhere.
bool SQTable::Set(const SQObject& key, const SQObject& val) {
    Node* n = key._type == OT_STRING ? FindString(key._unVal.pString) : Find(key);
    if (n) {
        n->val = val;
        return true;
    }
    return false;
}

void SQTable::NewSlot(const SQObject& key, const SQObject& val) {
    if (SQ_UNLIKELY(!_nodes)) Resize(4);
    SQUnsignedInteger i = MainSlot(key, _mask);
    for (;;) {
        Node* n = &_nodes[i];
        if (n->key._type == OT_NULL) break;
        // An existing key gets its value replaced, so the same key cannot occupy two slots.
        if (KeyEq(n->key, key)) {
            n->val = val;
            return;
        }
        i = (i + 1) & _mask;
    }
    // Tested once the key is known to be new, so overwriting does not grow the table. At capacity
    // 4 the third entry fits (12 is not above 12) and the fourth doubles it to 8. The quarter left
    // empty is what ends the probe loops.
    if (SQ_UNLIKELY((_count + 1) * 4 > (_mask + 1) * 3)) {
        Resize((_mask + 1) * 2);
        // Growing moved the entries, so the slot found before is worthless and is searched again.
        i = MainSlot(key, _mask);
        while (_nodes[i].key._type != OT_NULL) i = (i + 1) & _mask;
    }
    // the slot holds two nulls: construct over them without releasing anything
    new (&_nodes[i].key) SQObjectPtr(key);
    new (&_nodes[i].val) SQObjectPtr(val);
    _count++;
}

bool SQTable::Remove(const SQObject& key) {
    Node* n = Find(key);
    if (!n) return false;
    SQUnsignedInteger i = (SQUnsignedInteger)(n - _nodes);
    // Key and value are moved into locals and released when the method returns, after the slots
    // are in order again, because a release may run code that uses this table. The move has to
    // leave a null key behind, as that marks the slot empty.
    SQObjectPtr k = std::move(_nodes[i].key), v = std::move(_nodes[i].val);
    _count--;
    SQUnsignedInteger j = i;
    for (;;) {
        j = (j + 1) & _mask;
        if (_nodes[j].key._type == OT_NULL) break;
        SQUnsignedInteger h = MainSlot(_nodes[j].key, _mask);
        // Closes the gap instead of leaving a marker. An entry stays when its home slot h lies
        // behind the hole i and not after its place j, counted round the end. With 8 slots, i = 6
        // and j = 0: h = 7 stays, while h = 6 must move to slot 6 or a lookup would stop at the
        // hole.
        bool inrange = (i <= j) ? (h > i && h <= j) : (h > i || h <= j);
        if (!inrange) {
            memcpy((void*)&_nodes[i], (void*)&_nodes[j], sizeof(Node));
            InitEmptyNodes(&_nodes[j], 1);
            // The moved entry leaves a new hole, and the search continues from there up to the
            // first empty slot.
            i = j;
        }
    }
    return true;
}

void SQTable::Clear() {
    if (!_nodes) return;
    Node* old = _nodes;
    SQUnsignedInteger cap = _mask + 1;
    // The table is made empty before its contents are released, so code triggered by a release
    // meets a valid empty table. The capacity is given up too; the next insertion starts again at
    // 4.
    _nodes = nullptr;
    _mask = 0;
    _count = 0;
    for (SQUnsignedInteger i = 0; i < cap; i++)
        if ((old[i].key._type | old[i].val._type) & SQOBJECT_REF_COUNTED) old[i].~Node();
    free(old);
}

// A shallow copy: keys and values are shared with a count each, and the delegate is the same
// table, not a copy.
SQTable* SQTable::Clone() {
    SQTable* nt = SQTable::Create(_sharedstate, 0);
    if (_nodes) {
        nt->Resize(_mask + 1);
        // same capacity, same slot function: every entry keeps its slot
        for (SQUnsignedInteger i = 0; i <= _mask; i++) {
            if (_nodes[i].key._type == OT_NULL) continue;
            new (&nt->_nodes[i].key) SQObjectPtr(_nodes[i].key);
            new (&nt->_nodes[i].val) SQObjectPtr(_nodes[i].val);
        }
        nt->_count = _count;
    }
    nt->SetDelegate(_delegate);
    return nt;
}

// ------------------------------------------------------------------------------------------------
SQArray* SQArray::Create(SQSharedState* ss, SQInteger n) {
    SQArray* a = new SQArray(ss);
    if (n > 0) a->Resize((SQUnsignedInteger)n);
    return a;
}
SQArray::~SQArray() {
    // Releases the elements first; free() alone would leave their counts raised.
    Resize(0);
    free(_vals);
}
void SQArray::Destroy() {
    delete this;
}
void SQArray::Traverse(SQGCVisitor visit, void* ud) {
    for (SQUnsignedInteger i = 0; i < _size; i++) visit(_vals[i], ud);
}
// Throws std::bad_alloc when the memory is not there; the array is unchanged then.
void SQArray::Reserve(SQUnsignedInteger n) {
    if (n <= _cap) return;
    // Guards the multiplication below, which could otherwise wrap to a small size where size_t is
    // narrow.
    if ((size_t)n > SIZE_MAX / sizeof(SQObjectPtr)) throw std::bad_alloc();
    // realloc may move the elements as plain bytes. That works because a move changes no counts
    // and the old block is not destroyed element by element.
    void* p = realloc((void*)_vals, sizeof(SQObjectPtr) * (size_t)n);
    if (!p) throw std::bad_alloc();
    _vals = (SQObjectPtr*)p;
    _cap = n;
}
void SQArray::AppendGrowing(const SQObject& o) {
    // The element passed in may live in this very array, and growing could move it away, so a
    // counted copy is taken first. Capacity goes 4, 8, 16 and so on.
    SQObjectPtr keep(o);
    Reserve(_cap ? _cap * 2 : 4);
    new (&_vals[_size]) SQObjectPtr(std::move(keep));
    _size++;
}
void SQArray::ShrinkToFit() {
    // Gives memory back only when the array is empty; otherwise the capacity stays.
    if (_size == 0) {
        free(_vals);
        _vals = nullptr;
        _cap = 0;
    }
}
void SQArray::Resize(SQUnsignedInteger n, const SQObject& fill) {
    if (n > _size) {
        SQObjectPtr keep(fill);  // the fill may be an element of this array
        Reserve(n);
        for (SQUnsignedInteger i = _size; i < n; i++) new (&_vals[i]) SQObjectPtr(keep);
        _size = n;
    } else {
        // Trailing elements without a count need no work. From the last counted one down,
        // elements go one at a time from the end, as before: a release may look at the array.
        const SQObjectPtr* v = _vals;
        SQUnsignedInteger top = _size;
        // Joining four type tags with a bitwise or shows in one test whether one of them is
        // counted. Shrinking ten integers to two takes top from 10 to 6 to 2, and the release loop
        // then has nothing to do.
        while (top - n >= 4 && !ISREFCOUNTED(v[top - 1]._type | v[top - 2]._type |
                                             v[top - 3]._type | v[top - 4]._type))
            top -= 4;
        while (top > n && !ISREFCOUNTED(v[top - 1]._type)) top--;
        _size = top;
        while (_size > n) {
            // The size goes down before the element is released, so code run by the release sees
            // an array that no longer contains it.
            _size--;
            SQObjectPtr tmp(std::move(_vals[_size]));
            _vals[_size].~SQObjectPtr();
        }
        _size = n;
    }
}
// An index equal to the size is allowed and appends. The value is copied first, as it may be an
// element that growth or shifting would displace. Inserting at 1 in a, b, c goes through a, b, c,
// null, then shifts c and b up by one and fills slot 1.
bool SQArray::Insert(SQInteger idx, const SQObject& val) {
    if (idx < 0 || idx > (SQInteger)_size) return false;
    SQObjectPtr v(val);
    Append(_null_);
    for (SQInteger i = (SQInteger)_size - 1; i > idx; i--) _vals[i] = std::move(_vals[i - 1]);
    _vals[idx] = v;
    return true;
}
bool SQArray::Remove(SQInteger idx) {
    if (idx < 0 || idx >= (SQInteger)_size) return false;
    // The removed value is held until the method returns, so its release happens with the gap
    // already closed.
    SQObjectPtr old(std::move(_vals[idx]));
    for (SQUnsignedInteger i = (SQUnsignedInteger)idx; i + 1 < _size; i++)
        _vals[i] = std::move(_vals[i + 1]);
    Pop();
    return true;
}
// Copies the references, not the objects behind them. Reserving first avoids repeated growth.
SQArray* SQArray::Clone() {
    SQArray* a = SQArray::Create(_sharedstate, 0);
    a->Reserve(_size);
    for (SQUnsignedInteger i = 0; i < _size; i++) a->Append(_vals[i]);
    return a;
}

// ------------------------------------------------------------------------------------------------
SQUserData* SQUserData::Create(SQSharedState* ss, SQInteger size) {
    void* mem = malloc(sizeof(SQUserData) + (size_t)size);
    if (!mem) throw std::bad_alloc();
    SQUserData* ud = new (mem) SQUserData(ss);
    ud->_size = size;
    // Clears one byte more than asked for, which relies on SQUserData having at least one byte of
    // _val inside its own size.
    memset(ud->_val, 0, (size_t)size + 1);
    return ud;
}
SQUserData::~SQUserData() {
    SetDelegate(nullptr);
}
void SQUserData::Destroy() {
    if (_hook) {
        SQRELEASEHOOK h = _hook;
        // The hook is cleared before it is called, so it cannot run a second time. It is called
        // while the object is still whole, since the memory it is given belongs to this block.
        _hook = nullptr;
        h((SQUserPointer)_val, _size);
    }
    this->~SQUserData();
    free(this);
}
void SQUserData::Traverse(SQGCVisitor visit, void* ud) {
    if (_delegate) {
        SQObject o;
        o._type = OT_TABLE;
        o._unVal.pTable = _delegate;
        visit(o, ud);
    }
}
void SQUserData::Finalize() {
    SetDelegate(nullptr);
}

// ------------------------------------------------------------------------------------------------
SQInteger SQFunctionProto::GetLine(const SQInstruction* curr) const {
    // The pointer must lie inside this function's own instructions; its distance from the first is
    // the op index.
    SQInteger op = (SQInteger)(curr - &_instructions[0]);
    SQInteger line = _lineinfos.empty() ? 0 : _lineinfos[0]._line;
    // line infos are in increasing op order
    SQInteger lo = 0, hi = (SQInteger)_lineinfos.size() - 1;
    while (lo <= hi) {
        SQInteger mid = (lo + hi) / 2;
        if (_lineinfos[mid]._op <= op) {
            line = _lineinfos[mid]._line;
            lo = mid + 1;
        } else
            hi = mid - 1;
    }
    return line;
}

// The arrays get their length from the prototype, which therefore has to be complete and unchanged
// while closures of it exist. The slots start as nulls for the caller to fill.
SQClosure* SQClosure::Create(SQSharedState* ss, SQFunctionProto* func) {
    SQClosure* c = new SQClosure(ss);
    c->_function = func;
    func->_uiRef++;
    size_t no = func->_outervalues.size(), nd = func->_defaultparams.size();
    if (no) {
        c->_outervalues = (SQObjectPtr*)malloc(sizeof(SQObjectPtr) * no);
        for (size_t i = 0; i < no; i++) new (&c->_outervalues[i]) SQObjectPtr();
    }
    if (nd) {
        c->_defaultparams = (SQObjectPtr*)malloc(sizeof(SQObjectPtr) * nd);
        for (size_t i = 0; i < nd; i++) new (&c->_defaultparams[i]) SQObjectPtr();
    }
    return c;
}
SQClosure::~SQClosure() {
    // Must come before the prototype is let go, because the array lengths are read from it.
    Finalize();
    if (_function) {
        SQFunctionProto* f = _function;
        _function = nullptr;
        if (--f->_uiRef == 0) f->Release();
    }
}
void SQClosure::Destroy() {
    delete this;
}
// The prototype is not reported: it is counted by hand here but is not among the collectable
// kinds.
void SQClosure::Traverse(SQGCVisitor visit, void* ud) {
    visit(_env, ud);
    if (!_function) return;
    if (_outervalues)
        for (size_t i = 0; i < _function->_outervalues.size(); i++) visit(_outervalues[i], ud);
    if (_defaultparams)
        for (size_t i = 0; i < _function->_defaultparams.size(); i++) visit(_defaultparams[i], ud);
}
// Each array is detached before its elements are released, so a second call, from the destructor
// after a collection, finds nothing left. The prototype is kept.
void SQClosure::Finalize() {
    _env.Null();
    if (!_function) return;
    if (_outervalues) {
        SQObjectPtr* o = _outervalues;
        _outervalues = nullptr;
        for (size_t i = 0; i < _function->_outervalues.size(); i++) o[i].~SQObjectPtr();
        free(o);
    }
    if (_defaultparams) {
        SQObjectPtr* o = _defaultparams;
        _defaultparams = nullptr;
        for (size_t i = 0; i < _function->_defaultparams.size(); i++) o[i].~SQObjectPtr();
        free(o);
    }
}
SQClosure* SQClosure::Clone() {
    SQClosure* c = Create(_sharedstate, _function);
    c->_env = _env;
    // A closure emptied by Finalize() has no arrays left but still its prototype, so its copy gets
    // nulls.
    for (size_t i = 0; i < _function->_outervalues.size(); i++)
        c->_outervalues[i] = _outervalues ? _outervalues[i] : _null_;
    for (size_t i = 0; i < _function->_defaultparams.size(); i++)
        c->_defaultparams[i] = _defaultparams ? _defaultparams[i] : _null_;
    return c;
}

SQNativeClosure* SQNativeClosure::Create(SQSharedState* ss, SQFUNCTION f) {
    SQNativeClosure* c = new SQNativeClosure(ss);
    c->_function = f;
    return c;
}
void SQNativeClosure::Destroy() {
    delete[] _data;
    delete this;
}
void SQNativeClosure::AllocData(SQUnsignedInteger size) {
    // Rounds up to whole units of the strictest alignment, so the block suits objects of ordinary
    // alignment. With 16-byte units a request for 20 bytes takes 2 units; _datasize still records
    // 20. The memory starts zeroed and earlier data is dropped.
    const size_t n = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    delete[] _data;
    _data = n ? new std::max_align_t[n]() : nullptr;
    _datasize = size;
}
void SQNativeClosure::Traverse(SQGCVisitor visit, void* ud) {
    visit(_env, ud);
    for (auto& o : _outervalues) visit(o, ud);
}
void SQNativeClosure::Finalize() {
    _env.Null();
    _outervalues.clear();
}
SQNativeClosure* SQNativeClosure::Clone() {
    SQNativeClosure* c = Create(_sharedstate, _function);
    // The attached bytes are copied only together with _light. They are copied as plain memory, so
    // the two closures own separate blocks.
    if (_light) {
        c->_light = _light;
        c->AllocData(_datasize);
        if (_datasize) memcpy(c->_data, _data, _datasize);
    }
    c->_frameless = _frameless;
    c->_name = _name;
    c->_outervalues = _outervalues;
    c->_typecheck = _typecheck;
    c->_nparamscheck = _nparamscheck;
    c->_env = _env;
    c->SyncFast();
    return c;
}

// ------------------------------------------------------------------------------------------------
SQClass* SQClass::Create(SQSharedState* ss, SQClass* base) {
    SQClass* c = new SQClass(ss);
    c->_base = base;
    if (base) {
        base->_uiRef++;
        // Inheritance works by copying. The member table holds positions in the value and method
        // lists, so the three are copied together and the positions stay valid. Later additions to
        // the base do not reach this class.
        c->_defaultvalues = base->_defaultvalues;
        c->_methods = base->_methods;
        for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
        c->_hasmeta = base->_hasmeta;
        c->_udsize = base->_udsize;
        c->_members = base->_members->Clone();
        c->_accessorkeys = base->_accessorkeys;
        for (SQString* k : c->_accessorkeys) k->_uiRef++;
        c->_accessors = base->_accessors;
    } else {
        c->_members = SQTable::Create(ss, 0);
    }
    // A raw pointer with a manual count; Finalize() takes the count off again.
    c->_members->_uiRef++;
    return c;
}
SQClass::~SQClass() {
    Finalize();
}
void SQClass::Destroy() {
    if (_hook) {
        SQRELEASEHOOK h = _hook;
        // The hook runs before the class is emptied and, being cleared first, runs once.
        _hook = nullptr;
        h(_typetag, 0);
    }
    delete this;
}
// Accessor keys are left out because strings are not collectable.
void SQClass::Traverse(SQGCVisitor visit, void* ud) {
    SQObject o;
    if (_base) {
        o._type = OT_CLASS;
        o._unVal.pClass = _base;
        visit(o, ud);
    }
    if (_members) {
        o._type = OT_TABLE;
        o._unVal.pTable = _members;
        visit(o, ud);
    }
    for (auto& m : _defaultvalues) {
        visit(m.val, ud);
        visit(m.attrs, ud);
    }
    for (auto& m : _methods) {
        visit(m.val, ud);
        visit(m.attrs, ud);
    }
    for (auto& m : _metamethods) visit(m, ud);
    visit(_attributes, ud);
    visit(_constructor, ud);
}
void SQClass::Finalize() {
    // The method cache points into _methods, so it has to be emptied before that list is.
    ForgetMethods();
    _attributes.Null();
    _constructor.Null();
    _defaultvalues.clear();
    _methods.clear();
    for (auto& m : _metamethods) m.Null();
    if (_members) {
        SQTable* t = _members;
        _members = nullptr;
        if (--t->_uiRef == 0) t->Release();
    }
    std::vector<SQString*> keys;
    // The keys are moved to a local first, so the class no longer refers to strings that are about
    // to be released.
    keys.swap(_accessorkeys);
    _accessors.clear();
    for (SQString* k : keys)
        if (--k->_uiRef == 0) k->Release();
    if (_base) {
        SQClass* b = _base;
        _base = nullptr;
        if (--b->_uiRef == 0) b->Release();
    }
}

SQObjectPtr* SQClass::FindMethodSlow(SQString* key) {
    if (!_members) return nullptr;
    SQTable::Node* n = _members->FindString(key);
    // Fields are not methods, and a method slot holding a weak reference is refused as well, so
    // neither gets into the cache.
    if (!n || !_ismethod(n->val) || sqtype(_methods[(size_t)_member_idx(n->val)].val) == OT_WEAKREF)
        return nullptr;
    SQMethodCache& c = _mcache[SQMethodCacheSlot(key)];
    c.key = key;
    // Caches the address of a vector element. It stays good only until the list changes, which is
    // why NewSlot() and Finalize() call ForgetMethods() first.
    c.method = &_methods[(size_t)_member_idx(n->val)].val;
    return c.method;
}

bool SQClass::NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& val,
                      bool bstatic) {
    bool belongs_to_static =
        sqtype(val) == OT_CLOSURE || sqtype(val) == OT_NATIVECLOSURE || bstatic;
    // After the first instance the layout is fixed: instances copied their fields from
    // _defaultvalues and would not have room for a new one.
    if (_locked) return false;
    ForgetMethods();
    SQObjectPtr temp;
    // A name already declared as a field stays a field, even when the new value is a function or
    // static.
    if (_members->Get(key, temp) && _isfield(temp)) {
        _defaultvalues[_member_idx(temp)].val = val;
        return true;
    }
    if (belongs_to_static) {
        SQInteger mmidx;
        // A function with a metamethod's name goes to the metamethod array and gets no entry in
        // the member table.
        if ((sqtype(val) == OT_CLOSURE || sqtype(val) == OT_NATIVECLOSURE) &&
            (mmidx = ss->GetMetaMethodIdxByName(key)) != -1) {
            _metamethods[mmidx] = val;
            _hasmeta = true;
        } else {
            // A null here means the name is new, so it is appended; otherwise the method is
            // replaced at its old position, which the table entry still names.
            if (sqtype(temp) == OT_NULL) {
                SQClassMember m;
                m.val = val;
                _members->NewSlot(key, SQObjectPtr(_make_method_idx((SQInteger)_methods.size())));
                _methods.push_back(m);
                MarkMember(key);
            } else {
                _methods[_member_idx(temp)].val = val;
            }
        }
        return true;
    }
    SQClassMember m;
    m.val = val;
    // The index is the list's size before the append: the first field gets 0, the next 1.
    // Reversing the two steps would point one past the entry.
    _members->NewSlot(key, SQObjectPtr(_make_field_idx((SQInteger)_defaultvalues.size())));
    _defaultvalues.push_back(m);
    MarkMember(key);
    return true;
}

// Keys and accessors are parallel lists, so both grow together. Comparing pointers is enough
// because strings are interned, and the count taken on the key keeps that pointer from being
// reused for other text.
SQAccessor* SQClass::AccessorOf(SQString* key) {
    for (size_t i = 0; i < _accessorkeys.size(); i++)
        if (_accessorkeys[i] == key) return &_accessors[i];
    key->_uiRef++;
    _accessorkeys.push_back(key);
    _accessors.emplace_back();
    _accessors.back().member = _members && _members->FindString(key);
    return &_accessors.back();
}

// An accessor notes at creation whether its key is a member. When the member is added afterwards,
// this brings the note up to date.
void SQClass::MarkMember(const SQObjectPtr& key) {
    if (sqtype(key) != OT_STRING) return;
    for (size_t i = 0; i < _accessorkeys.size(); i++)
        if (_accessorkeys[i] == _string(key)) _accessors[i].member = true;
}

// Attributes can be attached to existing members alone, and this works on a locked class too,
// since the layout does not change.
bool SQClass::SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val) {
    SQObjectPtr idx;
    if (_members->Get(key, idx)) {
        if (_isfield(idx))
            _defaultvalues[_member_idx(idx)].attrs = val;
        else
            _methods[_member_idx(idx)].attrs = val;
        return true;
    }
    return false;
}

bool SQClass::GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval) {
    SQObjectPtr idx;
    if (_members->Get(key, idx)) {
        outval = _isfield(idx) ? _defaultvalues[_member_idx(idx)].attrs
                               : _methods[_member_idx(idx)].attrs;
        return true;
    }
    return false;
}

SQInstance* SQClass::CreateInstance() {
    // Locking precedes the allocation, because the instance size is taken from the present number
    // of fields.
    if (!_locked) Lock();
    return SQInstance::Create(_sharedstate, this);
}

SQInstance* SQInstance::Create(SQSharedState* ss, SQClass* cls) {
    SQUnsignedInteger n = (SQUnsignedInteger)cls->_defaultvalues.size();
    // One value is already part of SQInstance, so n fields need room for n - 1 more; without
    // fields nothing is added.
    size_t size = sizeof(SQInstance) + sizeof(SQObjectPtr) * (n ? n - 1 : 0);
    // Places the user area at the next multiple of 16: a size of 100 gives offset 112. It belongs
    // to the same block and is freed with it.
    size_t udoff = (size + 15) & ~(size_t)15;
    void* mem = malloc(udoff + (size_t)cls->_udsize);
    if (!mem) throw std::bad_alloc();
    SQInstance* inst = new (mem) SQInstance(ss);
    inst->_class = cls;
    cls->_uiRef++;
    inst->_nvalues = n;
    // Starts at 1 because the first value was constructed with the object. The destructor mirrors
    // this, leaving value 0 to the member cleanup.
    for (SQUnsignedInteger i = 1; i < n; i++) new (&inst->_values[i]) SQObjectPtr();
    for (SQUnsignedInteger i = 0; i < n; i++) inst->_values[i] = cls->_defaultvalues[i].val;
    if (cls->_udsize) {
        inst->_userpointer = (SQUserPointer)((char*)mem + udoff);
        memset(inst->_userpointer, 0, (size_t)cls->_udsize);
    }
    return inst;
}
SQInstance::~SQInstance() {
    Finalize();
    for (SQUnsignedInteger i = 1; i < _nvalues; i++) _values[i].~SQObjectPtr();
}
void SQInstance::Destroy() {
    // The host's hook runs first, while fields, class and user area are still there.
    if (_hook) {
        SQRELEASEHOOK h = _hook;
        _hook = nullptr;
        h(_userpointer, 0);
    }
    this->~SQInstance();
    free(this);
}
void SQInstance::Traverse(SQGCVisitor visit, void* ud) {
    if (_class) {
        SQObject o;
        o._type = OT_CLASS;
        o._unVal.pClass = _class;
        visit(o, ud);
    }
    visit(_owner, ud);
    for (SQUnsignedInteger i = 0; i < _nvalues; i++) visit(_values[i], ud);
}
// Can run twice, from the collector and from the destructor. The values are set to null but stay
// constructed. Once _class is gone, InstanceOf() is false for every non-null class.
void SQInstance::Finalize() {
    _owner.Null();
    for (SQUnsignedInteger i = 0; i < _nvalues; i++) _values[i].Null();
    if (_class) {
        SQClass* c = _class;
        _class = nullptr;
        if (--c->_uiRef == 0) c->Release();
    }
}
bool SQInstance::InstanceOf(SQClass* trg) {
    for (SQClass* p = _class; p; p = p->_base)
        if (p == trg) return true;
    return false;
}
SQInstance* SQInstance::Clone(SQSharedState* ss) {
    SQInstance* n = Create(ss, _class);
    // Fields are copied by reference. The user area is not copied: the new instance has its own,
    // zeroed by Create(). The class must still be set.
    for (SQUnsignedInteger i = 0; i < _nvalues; i++) n->_values[i] = _values[i];
    return n;
}

// ------------------------------------------------------------------------------------------------
SQGenerator* SQGenerator::Create(SQSharedState* ss, SQClosure* closure) {
    SQGenerator* g = new SQGenerator(ss);
    g->_closure = SQObjectPtr(closure);
    return g;
}
void SQGenerator::Destroy() {
    delete this;
}
void SQGenerator::Traverse(SQGCVisitor visit, void* ud) {
    visit(_closure, ud);
    for (auto& o : _stack) visit(o, ud);
    for (auto& o : _vargs) visit(o, ud);
}
void SQGenerator::Finalize() {
    _stack.clear();
    _vargs.clear();
    _closure.Null();
    // The saved stack it would continue from is gone, so the generator is marked dead.
    _state = eDead;
}

// ------------------------------------------------------------------------------------------------
static const SQChar* const g_metamethodnames[MT_LAST] = {
    L"_add",    L"_sub",     L"_mul",     L"_div",      L"_unm",       L"_modulo",
    L"_set",    L"_get",     L"_typeof",  L"_nexti",    L"_cmp",       L"_call",
    L"_cloned", L"_newslot", L"_delslot", L"_tostring", L"_newmember", L"_inherited"};

SQSharedState::SQSharedState() {}

void SQSharedState::Init() {
    _metamethodsmap = SQObjectPtr(SQTable::Create(this, MT_LAST));
    // The position in the name list is the metamethod's enum value, so the two orders must match.
    // The table built here maps the name back to that number.
    for (int i = 0; i < MT_LAST; i++) {
        _metamethodnames[i] = SQObjectPtr(Str(g_metamethodnames[i]));
        _table(_metamethodsmap)->NewSlot(_metamethodnames[i], SQObjectPtr((SQInteger)i));
    }
    _constructoridx = SQObjectPtr(Str(L"constructor"));
    _outofmemory = SQObjectPtr(Str(L"out of memory"));
    _registry = SQObjectPtr(SQTable::Create(this, 0));
    _consttable = SQObjectPtr(SQTable::Create(this, 0));
    _refs_table = SQObjectPtr(SQTable::Create(this, 0));
}

SQSharedState::~SQSharedState() {
    free(_scratchpad);
}

// Gives -1 for names that are not metamethods and for keys that are not strings.
SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr& name) {
    if (sqtype(name) != OT_STRING) return -1;
    SQObjectPtr ret;
    if (_table(_metamethodsmap)->Get(name, ret)) return _integer(ret);
    return -1;
}

SQChar* SQSharedState::GetScratchPad(SQInteger size) {
    if (size > 0 && _scratchpadsize < size) {
        // The size counts characters, and growth adds half: a request for 100 makes room for 150.
        // There is one buffer for everybody, so a later call may move or overwrite what an earlier
        // one returned.
        SQInteger newsize = size + (size >> 1);
        void* p = realloc(_scratchpad, sizeof(SQChar) * (size_t)newsize);
        if (!p) throw std::bad_alloc();
        _scratchpad = (SQChar*)p;
        _scratchpadsize = newsize;
    } else if (!_scratchpad) {
        _scratchpad = (SQChar*)malloc(sizeof(SQChar) * 16);
        if (!_scratchpad) throw std::bad_alloc();
        _scratchpadsize = 16;
    }
    return _scratchpad;
}

#define SQ_COLLECTABLE_TYPES                                                                  \
    (_RT_TABLE | _RT_ARRAY | _RT_USERDATA | _RT_CLOSURE | _RT_NATIVECLOSURE | _RT_GENERATOR | \
     _RT_THREAD | _RT_CLASS | _RT_INSTANCE)
// Also guards the casts below: kinds outside this mask do not derive from SQCollectable and have
// no _gcref.
static SQ_INLINE bool IsCollectable(const SQObject& o) {
    return (o._type & SQ_COLLECTABLE_TYPES) != 0;
}

static void gc_dec(const SQObject& o, void*) {
    if (IsCollectable(o)) ((SQCollectable*)o._unVal.pRefCounted)->_gcref--;
}
static void gc_mark(const SQObject& o, void* ud) {
    if (IsCollectable(o)) {
        SQCollectable* c = (SQCollectable*)o._unVal.pRefCounted;
        if (!c->_gcmark) {
            // Marked before being pushed, so an object is queued once and cycles come to an end.
            c->_gcmark = true;
            ((std::vector<SQCollectable*>*)ud)->push_back(c);
        }
    }
}

SQInteger SQSharedState::CollectGarbage(SQVM*) {
    for (SQCollectable* c = _gc_chain; c; c = c->_gcnext) {
        // Works on a copy, so the real counts stay intact while references are subtracted.
        c->_gcref = (SQInteger)c->_uiRef;
        c->_gcmark = false;
    }
    // Take A and B referring to each other, with a local also holding A. The counts 2 and 1 drop
    // to 1 and 0: A is live and B is reached through it. Without the local both drop to 0 and both
    // are garbage.
    for (SQCollectable* c = _gc_chain; c; c = c->_gcnext) c->Traverse(gc_dec, nullptr);
    std::vector<SQCollectable*> stack;
    for (SQCollectable* c = _gc_chain; c; c = c->_gcnext)
        if (c->_gcref > 0 && !c->_gcmark) {
            c->_gcmark = true;
            stack.push_back(c);
        }
    // An explicit stack replaces recursion, so deeply nested data cannot exhaust the call stack.
    while (!stack.empty()) {
        SQCollectable* c = stack.back();
        stack.pop_back();
        c->Traverse(gc_mark, &stack);
    }
    // The unreachable objects are emptied newest first (the chain's order); emptying one frees
    // the garbage only it kept, which leaves the chain before the walk reaches it, so the count
    // is of the objects emptied, not of all that were freed (a cycle of two counts once). The
    // object reached is held while the one before it is released, so the walk's place stays valid.
    SQInteger n = 0;
    SQCollectable* c = _gc_chain;
    if (c) c->_uiRef++;
    while (c) {
        if (!c->_gcmark) {
            c->_gcmark = true;  // (an object is emptied once, whatever the walk meets again)
            n++;
            c->Finalize();
        }
        // Read after Finalize(), which may have taken neighbours out of the chain.
        SQCollectable* next = c->_gcnext;
        if (next) next->_uiRef++;
        if (--c->_uiRef == 0) c->Release();
        c = next;
    }
    return n;
}

// Empties every remaining object (the VM is closing) and frees those nothing else keeps.
void SQSharedState::FinalizeAll() {
    std::vector<SQCollectable*> all;
    for (SQCollectable* c = _gc_chain; c; c = c->_gcnext)
        if (c != (SQCollectable*)_root_vm) all.push_back(c);
    // The list holds bare pointers. Raising the counts beforehand keeps an object from being freed
    // while an earlier one is emptied.
    for (SQCollectable* c : all) c->_uiRef++;
    for (SQCollectable* c : all) c->Finalize();
    for (SQCollectable* c : all)
        if (--c->_uiRef == 0) c->Release();
    // Whatever is left is held only by references the host never released; free it anyway so
    // release hooks run and no memory outlives the VM.
    std::vector<SQCollectable*> left;
    for (SQCollectable* c = _gc_chain; c; c = c->_gcnext)
        if (c != (SQCollectable*)_root_vm) left.push_back(c);
    // Counts are ignored here, so a pointer the host still holds becomes invalid. The root VM is
    // skipped in both passes and is not destroyed by this method.
    for (SQCollectable* c : left) c->Destroy();
}

// ------------------------------------------------------------------------------------------------
const SQChar* IdType2Name(SQObjectType t) {
    // Flag bits such as the counted mark are stripped first. Several kinds share a name: closures,
    // native closures and prototypes are all "function", userdata and user pointers both
    // "userdata". An unknown tag gives nullptr.
    switch (_RAW_TYPE(t)) {
        case _RT_NULL:
            return L"null";
        case _RT_INTEGER:
            return L"integer";
        case _RT_FLOAT:
            return L"float";
        case _RT_BOOL:
            return L"bool";
        case _RT_STRING:
            return L"string";
        case _RT_TABLE:
            return L"table";
        case _RT_ARRAY:
            return L"array";
        case _RT_GENERATOR:
            return L"generator";
        case _RT_CLOSURE:
        case _RT_NATIVECLOSURE:
            return L"function";
        case _RT_USERDATA:
        case _RT_USERPOINTER:
            return L"userdata";
        case _RT_THREAD:
            return L"thread";
        case _RT_FUNCPROTO:
            return L"function";
        case _RT_CLASS:
            return L"class";
        case _RT_INSTANCE:
            return L"instance";
        case _RT_WEAKREF:
            return L"weakref";
        default:
            return nullptr;
    }
}

const SQChar* GetTypeName(const SQObject& obj) {
    return IdType2Name(obj._type);
}

SQInteger sq_formatfloat(SQChar* buf, SQInteger size, SQFloat f) {
    // The format keeps six significant digits and drops trailing zeros: 3.0 is written as 3 and
    // 1234567 as 1.23457e+06. A negative result means the buffer was too small.
    return swprintf(buf, (size_t)size, L"%g", (double)f);
}
SQInteger sq_formatint(SQChar* buf, SQInteger n) {
    // The caller's buffer must have room for 32 characters. The longest 32-bit value, -2147483648,
    // takes 12 with its terminator.
    return swprintf(buf, 32, L"%d", n);
}
