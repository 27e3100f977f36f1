// Decoding script files: which kind of file the bytes are, and the text they hold.
#pragma once

#include "squirrel.h"

#include <cstddef>
#include <string>

namespace sqstd {

struct SScriptText {
    enum class EKind { Text, Bytecode, Error };
    EKind kind = EKind::Text;
    std::wstring text;              // Text: the decoded characters
    const SQChar* error = nullptr;  // Error: the message to raise
};

SScriptText DecodeScript(const unsigned char* bytes, size_t size);

// Appends the UTF-8 of n characters; a value past U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, const SQChar* s, size_t n);
// UTF-8 for the operating system; with isPath, backslashes become '/' so Windows-style paths work.
std::string ToUtf8(const SQChar* s, bool isPath);
// From the operating system: UTF-8, any byte that is not read as one character.
std::wstring FromUtf8(const char* s);

// The values a format string consumes, numbered from 0.
class IFormatArgs {
public:
    enum class EType { Missing, Integer, Float, String, Other };
    virtual EType Type(SQInteger i) = 0;
    virtual SQInteger Integer(SQInteger i) = 0;  // integers, and floats truncated
    virtual SQFloat Float(SQInteger i) = 0;      // floats, and integers converted
    virtual const SQChar* String(SQInteger i, SQInteger& len) = 0;

protected:
    ~IFormatArgs() = default;
};

// Formats fmt[0, len) into out; returns nullptr, or the error message.
const SQChar* FormatText(const SQChar* fmt, SQInteger len, IFormatArgs& args, std::wstring& out);

}  // namespace sqstd
