// The standard library's C interface as a host uses it: registration, blobs and files made from
// C, loading and running script files, bytecode files and the error reports.
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Text from the VM's print function collects here. The print function receives no user pointer, so
// the buffer has to be global. SetUp empties it for each test, and a test that checks two outputs
// must clear it in between.
std::wstring g_printed;

void CapturePrint(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Room for 65536 wide characters. vswprintf returns a negative number when the text does not
    // fit, and the check on n then appends nothing.
    std::vector<wchar_t> buf(1 << 16);
    int n = vswprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    if (n > 0) g_printed.append(buf.data(), static_cast<size_t>(n));
}

// Converts char by char without decoding, so it is right for ASCII only. That is enough for the
// temporary paths and file names used here.
std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class SqStdLib : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/sqstdlib-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        g_printed.clear();
        v = sqstd_openwithlibs(1024, CapturePrint);
        ASSERT_NE(v, nullptr);
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The VM is closed first so
    // that files its objects still hold are released before the directory goes, and the error_code
    // overload reports a failed removal without throwing.
    void TearDown() override {
        if (v) sq_close(v);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::wstring Path(const char* name) const { return Widen(m_dir + "/" + name); }

    // Binary mode keeps the bytes exactly as given, which the bytecode tests depend on. A failed
    // ASSERT leaves only this helper; the calling test continues.
    void WriteFile(const char* name, const std::string& bytes) const {
        FILE* f = fopen((m_dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    // Compiles and runs `src` with the root table as this; returns the result as text.
    std::wstring Run(const std::wstring& src) {
        // Restoring this height at the end drops the closure, the result and its string form on
        // every path, so callers need not know how far the script got.
        SQInteger top = sq_gettop(v);
        std::wstring result = L"<failed>";
        if (SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), static_cast<SQInteger>(src.size()),
                                          L"test", SQTrue))) {
            sq_pushroottable(v);
            if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) {
                // Pushes a string form of the result above it. The text is copied into a
                // std::wstring before the stack is cut back, because the pointer belongs to the
                // VM's string.
                sq_tostring(v, -1);
                const SQChar* s = nullptr;
                if (SQ_SUCCEEDED(sq_getstring(v, -1, &s))) result = s;
            }
        }
        sq_settop(v, top);
        return result;
    }

    // Leaves the stack as it was: the error is pushed, copied out and popped. An error value that
    // is not a string gives the placeholder text.
    std::wstring LastError() {
        sq_getlasterror(v);
        const SQChar* s = nullptr;
        std::wstring out = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? s : L"<not a string>";
        sq_pop(v, 1);
        return out;
    }

    HSQUIRRELVM v = nullptr;
    std::string m_dir;
};

TEST_F(SqStdLib, RegistrationLeavesTheStackAsItWas) {
    using Register = SQRESULT (*)(HSQUIRRELVM);
    Register all[] = {sqstd_register_bloblib, sqstd_register_iolib, sqstd_register_systemlib,
                      sqstd_register_mathlib, sqstd_register_stringlib};
    // The register functions fill the table on top of the stack, so a new one shows exactly what
    // they add.
    sq_newtable(v);
    for (Register r : all) {
        SQInteger top = sq_gettop(v);
        EXPECT_TRUE(SQ_SUCCEEDED(r(v)));
        EXPECT_EQ(sq_gettop(v), top);
    }
    // Everything landed in the table on top, not in the root table.
    EXPECT_GT(sq_getsize(v, -1), 20);
    sq_pop(v, 1);
}

TEST_F(SqStdLib, BlobsMadeInC) {
    SQInteger top = sq_gettop(v);
    SQUserPointer p = sqstd_createblob(v, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sq_gettop(v), top + 1);
    unsigned char* bytes = static_cast<unsigned char*>(p);
    // Fills the blob with 10, 11, 12, 13 through the returned pointer. The script below therefore
    // reads 11 from cb[1], which shows that both sides use the same memory.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(10 + i);
    EXPECT_EQ(sqstd_getblobsize(v, -1), 4);
    SQUserPointer q = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(v, -1, &q)));
    EXPECT_EQ(q, p);

    sq_pushroottable(v);
    sq_pushstring(v, L"cb", -1);
    // The stack holds blob, root table, name, so -3 is the blob. The copy becomes the slot's
    // value, and the final pop of two removes the root table and the original blob, leaving the
    // global as the holder.
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 2);
    // Addition runs left to right on a string: "blob" + 11 + 4 gives "blob114", not a sum of 15.
    EXPECT_EQ(Run(L"return typeof cb + cb[1] + cb.len()"), L"blob114");

    // Not a blob: refused, not misread.
    sq_pushinteger(v, 5);
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &q)));
    EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
    sq_newtable(v);
    EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
    sq_pop(v, 2);
}

TEST_F(SqStdLib, FilesMadeInC) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    // SQFalse means the instance does not own the FILE, so the test stays responsible for closing
    // it.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(v, f, SQFalse)));
    SQFILE got = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(v, -1, &got)));
    EXPECT_EQ(got, static_cast<SQFILE>(f));
    sq_pushroottable(v);
    sq_pushstring(v, L"cf", -1);
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 2);
    // The 'i' format writes four bytes, so tell() gives 4 and the joined text is "file4".
    EXPECT_EQ(Run(L"cf.writen(0x01020304, 'i'); return typeof cf + cf.tell()"), L"file4");
    // Drops the last reference, so the instance is released here, before the FILE is used again.
    Run(L"cf <- null");
    // Not owned: the instance left the FILE open.
    EXPECT_EQ(fseek(f, 0, SEEK_SET), 0);
    unsigned char b[4] = {};
    EXPECT_EQ(fread(b, 1, 4, f), 4u);
    // On a little-endian machine 0x01020304 is stored lowest byte first, so the file begins with
    // 4.
    EXPECT_EQ(b[0], 4);
    fclose(f);

    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_getfile(v, -1, &got)));
    sq_pop(v, 1);
}

TEST_F(SqStdLib, LoadAndRunScriptFiles) {
    WriteFile("a.nut", "return this.k * 2;");
    SQInteger top = sq_gettop(v);
    // Loading only pushes the closure; nothing runs, so the missing k does no harm yet.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, Path("a.nut").c_str(), SQTrue)));
    EXPECT_EQ(sq_gettop(v), top + 1);
    EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
    sq_pop(v, 1);

    // dofile: `this` is the value on top; the result replaces nothing and is pushed.
    sq_newtable(v);
    sq_pushstring(v, L"k", -1);
    sq_pushinteger(v, 21);
    sq_newslot(v, -3, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(v, Path("a.nut").c_str(), SQTrue, SQTrue)));
    // The table and the result are both on the stack: k is 21, and the script returns 42. With
    // SQFalse for the result, the second call leaves just the table.
    EXPECT_EQ(sq_gettop(v), top + 2);
    SQInteger result = 0;
    sq_getinteger(v, -1, &result);
    EXPECT_EQ(result, 42);
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(v, Path("a.nut").c_str(), SQFalse, SQTrue)));
    EXPECT_EQ(sq_gettop(v), top + 1);
    sq_pop(v, 1);

    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, Path("missing.nut").c_str(), SQTrue)));
    EXPECT_EQ(LastError(), L"cannot open the file");
    EXPECT_EQ(sq_gettop(v), top);
    EXPECT_EQ(g_printed, L"");  // a missing file is not a compile error

    // Backslashes work as separators.
    std::wstring back = Path("a.nut");
    for (wchar_t& c : back)
        if (c == L'/') c = L'\\';
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, back.c_str(), SQFalse)));
    sq_pop(v, 1);
}

TEST_F(SqStdLib, BytecodeFilesRoundTrip) {
    // The sum of 1 to 10 is 55. vargc counts extra arguments, and the call passes only `this`, so
    // the expected text is "55|0".
    std::wstring src =
        L"local s = 0; for (local i = 1; i <= 10; i++) s += i; return s + \"|\" + vargc;";
    ASSERT_TRUE(SQ_SUCCEEDED(
        sq_compilebuffer(v, src.c_str(), static_cast<SQInteger>(src.size()), L"sum", SQTrue)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(v, Path("sum.cnut").c_str())));
    sq_pop(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, Path("sum.cnut").c_str(), SQTrue)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
    const SQChar* s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
    EXPECT_EQ(std::wstring(s), L"55|0");
    sq_pop(v, 2);

    // Every prefix of the file is refused cleanly.
    std::string bytes;
    {
        FILE* f = fopen((m_dir + "/sum.cnut").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
        fclose(f);
    }
    // The code below skips a two-byte mark and takes a remainder by size minus 2, which must not
    // be zero.
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFA);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFA);
    SQInteger top = sq_gettop(v);
    // Starts at 2 because a shorter prefix lacks the full 0xFA 0xFA mark and would be read as
    // script text instead of bytecode.
    for (size_t len = 2; len < bytes.size(); ++len) {
        WriteFile("cut.cnut", bytes.substr(0, len));
        EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, Path("cut.cnut").c_str(), SQTrue)))
            << "prefix " << len;
        EXPECT_EQ(sq_gettop(v), top);
    }

    // Corrupted bytes either load or are refused; the stack shows which.
    unsigned int seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round) {
        std::string bad = bytes;
        // Changes up to three bytes, always past the mark, so that the file still goes to the
        // bytecode reader. The damaged closure is only loaded and popped, never called.
        for (int k = 0; k < 3; ++k)
            bad[2 + next() % (bad.size() - 2)] = static_cast<char>(next() & 0xFF);
        WriteFile("bad.cnut", bad);
        if (SQ_SUCCEEDED(sqstd_loadfile(v, Path("bad.cnut").c_str(), SQTrue))) {
            EXPECT_EQ(sq_gettop(v), top + 1);
            sq_pop(v, 1);
        }
        EXPECT_EQ(sq_gettop(v), top);
    }
}

TEST_F(SqStdLib, CompileErrorsPrintOneLine) {
    WriteFile("bad.nut", "local a = 1;\nlocal y = x +;\n");
    std::wstring path = Path("bad.nut");
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, path.c_str(), SQTrue)));
    EXPECT_EQ(g_printed, path + L" line = (2) column = (15) : error expression expected\n");
    g_printed.clear();
    // SQFalse turns off the printed report only. The message is still kept as the last error,
    // without path or position.
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, path.c_str(), SQFalse)));
    EXPECT_EQ(g_printed, L"");
    EXPECT_EQ(LastError(), L"expression expected");
}

SQInteger Probe(HSQUIRRELVM v) {
    sqstd_printcallstack(v);
    return 0;
}

TEST_F(SqStdLib, PrintCallStackFromANative) {
    sq_pushroottable(v);
    sq_pushstring(v, L"probe", -1);
    sq_newclosure(v, Probe, 0);
    sq_setnativeclosurename(v, -1, L"probe");
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    Run(L"function f(a) {\n local z = \"q\";\n probe();\n return a;\n}\nf(7);");
    // Frames and locals come innermost first, so z precedes a. The two [this] entries belong to f
    // and to main, and the native probe itself is not listed.
    EXPECT_EQ(g_printed,
              L"\nCALLSTACK\n"
              L"*FUNCTION [f()] test line [3]\n"
              L"*FUNCTION [main()] test line [6]\n"
              L"\nLOCALS\n"
              L"[z] \"q\"\n"
              L"[a] 7\n"
              L"[this] TABLE\n"
              L"[this] TABLE\n");
}

TEST_F(SqStdLib, RuntimeErrorsWithoutAPrintFunctionPrintNothing) {
    sq_setprintfunc(v, nullptr);
    // Run asks sq_call to raise errors, so the error handler does run here and has to cope with a
    // null print function.
    EXPECT_EQ(Run(L"throw \"quiet\";"), L"<failed>");
    EXPECT_EQ(LastError(), L"quiet");
    sq_setprintfunc(v, CapturePrint);
    EXPECT_EQ(g_printed, L"");
}

TEST_F(SqStdLib, FormatFromC) {
    sq_pushstring(v, L"%s-%03d-%.1f", -1);
    sq_pushstring(v, L"id", -1);
    sq_pushinteger(v, 7);
    sq_pushfloat(v, 2.25f);
    SQChar* out = nullptr;
    SQInteger len = 0;
    // Three values lie above the format string, so the top index minus 3 is the format's own
    // position; its arguments follow it upwards.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v, sq_gettop(v) - 3, &len, &out)));
    // 2.25 is exact in binary, and the tie rounds to the even digit, giving 2.2 and not 2.3.
    EXPECT_EQ(std::wstring(out, static_cast<size_t>(len)), L"id-007-2.2");
    sq_pop(v, 4);
}

}  // namespace
