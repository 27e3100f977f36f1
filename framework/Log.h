// The program's log: wide text in memory, written to standard output as UTF-8.
//
// Every write is flushed at once and serialised by one lock, because the sound
// thread logs too. A release line is written in two steps ("○... ... " then
// "終了"), so `Write` leaves the line open and `Line` closes it.
#pragma once

#include <string>
#include <string_view>

namespace My::Log {

// Appends text without a line end.
void Write(std::wstring_view text);
// Appends text and a line end.
void Line(std::wstring_view text);

// printf-style formatting into a wide string (glibc rules: %ls for wide strings).
std::wstring Format(const wchar_t* format, ...);

// While one exists, everything written is also recorded (for tests).
class CCapture {
public:
    CCapture();
    ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    std::wstring Text() const;
    void Clear();
    // Also keep writing to standard output (off by default, so tests stay quiet).
    void SetEcho(bool echo);

private:
    friend void Write(std::wstring_view);
    friend void Line(std::wstring_view);
    CCapture* m_pPrevious;
    std::wstring m_Text;
    bool m_Echo = false;
};

}  // namespace My::Log
