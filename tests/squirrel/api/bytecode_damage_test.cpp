// A damaged bytecode file must fail to load or run to some end: every byte of a compiled script is
// overwritten in turn, and each result is loaded and, when the loader accepts it, run under a step
// budget (a damaged jump may loop forever). Crashes, hangs and memory faults are what this catches;
// run it in the sanitizer build to see the quieter ones.
#include "squirrel.h"
#include "../../../squirrel/src/sqvm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void NullPrint(HSQUIRRELVM, const SQChar*, ...) {}

struct Source {
    const std::vector<unsigned char>* bytes;
    size_t pos;
};

SQInteger ReadBytes(SQUserPointer up, SQUserPointer p, SQInteger n) {
    Source* s = (Source*)up;
    SQInteger left = (SQInteger)(s->bytes->size() - s->pos);
    if (n > left) n = left;
    if (n > 0) memcpy(p, s->bytes->data() + s->pos, (size_t)n);
    s->pos += (size_t)n;
    return n;
}

SQInteger WriteBytes(SQUserPointer up, SQUserPointer p, SQInteger n) {
    auto* b = (std::vector<unsigned char>*)up;
    b->insert(b->end(), (unsigned char*)p, (unsigned char*)p + n);
    return n;
}

// Uses literals of every kind, tables, arrays, a class, closures with free variables and default
// parameters, a generator, foreach, try/catch and string building.
const wchar_t* kScript =
    L"local t = {a = 1, b = [1, 2.5, \"x\", null, true]};\n"
    L"function mk(base) { local k = base * 2; return function(x, y = 3) : (k) { return x * y + k } "
    L"}\n"
    L"class C { v = 1; function m(n) { return v + n } }\n"
    L"function gen(n) { for (local i = 0; i < n; i++) yield i }\n"
    L"local s = 0, out = \"\";\n"
    L"foreach (x in gen(3)) s += x;\n"
    L"foreach (k, v in t.b) out += k + \":\" + v + \",\";\n"
    L"try { throw \"e\" } catch (e) { out += e }\n"
    L"local arr = [s, mk(2)(4), C().m(5), t.a];\n"
    L"arr.append(out.len());\n"
    L"return arr;\n";

class BytecodeDamage : public ::testing::Test {
protected:
    std::vector<unsigned char> good;
    void SetUp() override {
        HSQUIRRELVM v = sq_open(1024);
        std::wstring src = kScript;
        ASSERT_TRUE(
            SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), L"d", SQFalse)));
        ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, WriteBytes, &good)));
        sq_close(v);
    }
    // Loads bytes and runs them when they load; returns true when the loader accepted them.
    static bool LoadAndRun(const std::vector<unsigned char>& bytes,
                           std::wstring* result = nullptr) {
        HSQUIRRELVM v = sq_open(1024);
        sq_setprintfunc(v, NullPrint);
        _ss(v)->_budgeton = true;
        _ss(v)->_budget = 500;  // the undamaged script needs well under a hundred
        Source s{&bytes, 0};
        bool loaded = SQ_SUCCEEDED(sq_readclosure(v, ReadBytes, &s));
        if (loaded) {
            sq_pushroottable(v);
            if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)) && result) {
                // the array the script returns, joined
                sq_pushnull(v);
                while (SQ_SUCCEEDED(sq_next(v, -2))) {
                    SQInteger n = 0;
                    sq_getinteger(v, -1, &n);
                    *result += std::to_wstring(n) + L" ";
                    sq_pop(v, 2);
                }
                sq_pop(v, 1);
            }
        } else {
            // a refused file says why
            sq_getlasterror(v);
            const SQChar* msg = nullptr;
            EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &msg)));
            EXPECT_TRUE(msg && *msg);
        }
        sq_settop(v, 0);
        sq_collectgarbage(v);
        sq_close(v);
        return loaded;
    }
};

TEST_F(BytecodeDamage, TheUndamagedFileRuns) {
    std::wstring result;
    ASSERT_TRUE(LoadAndRun(good, &result));
    // s = 0+1+2, mk(2)(4) = 4*3+4, C().m(5) = 6, t.a = 1, out = "0:1,1:2.5,2:x,3:(null :
    // 0x00000000),4:true,e"
    EXPECT_EQ(result, L"3 16 6 1 44 ");
}

TEST_F(BytecodeDamage, EveryByteOverwrittenFailsOrRunsWithoutFault) {
    const unsigned char values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    size_t refused = 0, runs = 0;
    for (size_t k = 0; k < good.size(); k++) {
        for (unsigned char val : {(unsigned char)(good[k] ^ 0xFF), values[0], values[1], values[2],
                                  values[3], values[4]}) {
            if (val == good[k]) continue;
            std::vector<unsigned char> bad = good;
            bad[k] = val;
            SCOPED_TRACE("byte " + std::to_string(k) + " = " + std::to_string(val));
            if (!LoadAndRun(bad)) refused++;
            runs++;
        }
    }
    // the loader's checks are doing the work, not luck in what the damaged code happens to do
    EXPECT_GT(refused, runs / 4);
}

TEST_F(BytecodeDamage, EveryTruncationIsRefused) {
    for (size_t cut = 0; cut < good.size(); cut++) {
        std::vector<unsigned char> part(good.begin(), good.begin() + (long)cut);
        EXPECT_FALSE(LoadAndRun(part)) << cut;
    }
}

}  // namespace
