#include "framework/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "framework/Text.h"

namespace My::Log {
namespace {

// Never destroyed: the game still writes release lines from its handlers at program exit.
std::mutex& Lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

CCapture* g_pCapture = nullptr;

// Callers hold the lock.
void Output(std::wstring_view text, bool lineEnd) {
    std::string bytes = WideToUtf8(text);
    if (lineEnd) bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

// Write and Line are the capture's friends, so the recording happens here.
void Write(std::wstring_view text) {
    std::lock_guard<std::mutex> guard(Lock());
    bool echo = true;
    if (g_pCapture) {
        g_pCapture->m_Text.append(text);
        echo = g_pCapture->m_Echo;
    }
    if (echo) Output(text, false);
}

void Line(std::wstring_view text) {
    std::lock_guard<std::mutex> guard(Lock());
    bool echo = true;
    if (g_pCapture) {
        g_pCapture->m_Text.append(text);
        g_pCapture->m_Text.push_back(L'\n');
        echo = g_pCapture->m_Echo;
    }
    if (echo) Output(text, true);
}

std::wstring Format(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0) return std::wstring(buffer.data(), static_cast<size_t>(n));
        // vswprintf answers -1 both for a short buffer and for a bad format; stop growing at some
        // point.
        if (buffer.size() >= (1u << 24)) return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}

CCapture::CCapture() {
    std::lock_guard<std::mutex> guard(Lock());
    m_pPrevious = g_pCapture;
    g_pCapture = this;
}

CCapture::~CCapture() {
    std::lock_guard<std::mutex> guard(Lock());
    g_pCapture = m_pPrevious;
}

std::wstring CCapture::Text() const {
    std::lock_guard<std::mutex> guard(Lock());
    return m_Text;
}

void CCapture::Clear() {
    std::lock_guard<std::mutex> guard(Lock());
    m_Text.clear();
}

void CCapture::SetEcho(bool echo) {
    std::lock_guard<std::mutex> guard(Lock());
    m_Echo = echo;
}

}  // namespace My::Log
