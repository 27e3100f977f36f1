/*
 * Fuzz entry point: compiles the input bytes as a script (one byte per character, as a file
 * without a byte-order mark reads) and, when it compiles, runs it under a step budget so every
 * input terminates. Only the engine's own built-ins are registered. Any outcome other than a crash,
 * a hang or a leak is fine. Built by tools/fuzz.sh (clang -fsanitize=fuzzer,address), not by
 * the normal build.
 */
#include "../src/sqvm.h"
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

static void NullPrint(HSQUIRRELVM, const SQChar*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<SQChar> text(size);
    for (size_t i = 0; i < size; i++) text[i] = (SQChar)(signed char)data[i] & 0xFFFF;
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, NullPrint);
    _ss(v)->_budgeton = true;
    _ss(v)->_budget = 20000;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, text.data(), (SQInteger)text.size(), L"fuzz", SQFalse))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQFalse);
        sq_pop(v, 1);
    }
    sq_collectgarbage(v);
    sq_close(v);
    return 0;
}
