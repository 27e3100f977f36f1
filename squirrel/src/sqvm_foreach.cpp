/*
 * One step of foreach over any value: arrays and tables (which the loop also steps inline),
 * strings, classes (fields with their default values, methods and statics), generators
 * (resumed at each step) and instances or userdata through their _nexti.
 */
#include "sqvm.h"

// Makes one iteration step and keeps no state of its own: everything needed for the next step is
// left in o4, so the caller passes the same o4 back each time. A true result with finished unset
// means o2 and o3 hold a fresh pair; at the end they are not written. False means an error was
// raised, and finished then stays false, so the result must be tested first. The metamethod and
// generator cases write o2 to o4 after script code has run, so these must not be references that a
// stack growth invalidates.
bool SQVM::FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4,
                      bool& finished, SQBool raiseerror) {
    // o1 container, o2 key, o3 value, o4 iterator state
    finished = false;
    switch (sqtype(o1)) {
        case OT_TABLE: {
            SQTable* t = _table(o1);
            // Any non-integer state counts as the start.
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            SQInteger n = t->Next(idx);
            if (n < 0) {
                finished = true;
                return true;
            }
            o2 = t->_nodes[n].key;
            o3 = t->_nodes[n].val;
            sq_realval(o3);
            // The state is the node position after the one just visited, not a count: with nodes 0
            // and 3 in use it goes 0, 1, 4, and the next search ends the loop.
            o4.SetInt(n + 1);
            return true;
        }
        case OT_ARRAY: {
            SQArray* a = _array(o1);
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            // The size is read again at each step, so elements appended by the loop body are
            // visited too and a shrunken array ends early.
            if (idx >= a->Size()) {
                finished = true;
                return true;
            }
            o2.SetInt(idx);
            o3 = a->_vals[idx];
            sq_realval(o3);
            o4.SetInt(idx + 1);
            return true;
        }
        case OT_STRING: {
            SQString* s = _string(o1);
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            if (idx >= s->_len) {
                finished = true;
                return true;
            }
            o2.SetInt(idx);
            // The value is the character's code, not a one-character string: "ab" gives 0, 97 and
            // then 1, 98.
            o3.SetInt((SQInteger)s->_val[idx]);
            o4.SetInt(idx + 1);
            return true;
        }
        case OT_CLASS: {
            SQClass* c = _class(o1);
            SQTable* t = c->_members;
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            SQInteger n = t->Next(idx);
            if (n < 0) {
                finished = true;
                return true;
            }
            o2 = t->_nodes[n].key;
            SQObjectPtr& mi = t->_nodes[n].val;
            // The member table holds only a packed index, whose kind selects the array with the
            // real value.
            o3 = _isfield(mi) ? c->_defaultvalues[_member_idx(mi)].val
                              : c->_methods[_member_idx(mi)].val;
            sq_realval(o3);
            o4.SetInt(n + 1);
            return true;
        }
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr closure;
            bool has = MetaMethodOf(this, o1, MT_NEXTI, closure);
            if (has) {
                // Copies, because the pushes and the call can move the stack, and self is still
                // needed for the read below.
                SQObjectPtr self = o1, prev = o4, itr;
                Push(self);
                Push(prev);
                if (CallMetaMethodV(closure, 2, itr)) {
                    if (sqtype(itr) == OT_NULL) {
                        finished = true;
                        return true;
                    }
                    SQObjectPtr val;
                    // The read is not raw, so a _get may supply the value, but the root table is
                    // not searched.
                    if (!Get(self, itr, val, false, false)) {
                        Raise_Error(L"_nexti returned an invalid idx");
                        return false;
                    }
                    o2 = itr;
                    o3 = val;
                    // Here the state is the index itself, handed to _nexti as the previous one at
                    // the next step.
                    o4 = itr;
                    return true;
                }
            }
            // Reached without a _nexti and also when its call failed.
            Raise_Error(L"_nexti failed");
            return false;
        }
        case OT_GENERATOR: {
            SQGenerator* g = _generator(o1);
            if (g->_state == eDead) {
                finished = true;
                return true;
            }
            // This reference keeps the generator alive through the resume, since g is read again
            // afterwards.
            SQObjectPtr gen = o1, val;
            SQInteger idx = sqtype(o4) == OT_INTEGER ? _integer(o4) : 0;
            if (!Resume(g, val, raiseerror)) return false;
            // Dying in this resume means it returned instead of yielding, so val is dropped.
            if (g->_state == eDead) {
                finished = true;
                return true;
            }
            // The key counts this loop's steps from 0, even if the generator was already advanced
            // elsewhere.
            o2.SetInt(idx);
            o3 = val;
            o4.SetInt(idx + 1);
            return true;
        }
        default:
            Raise_Error(L"cannot iterate %ls", GetTypeName(o1));
            return false;
    }
}
