/*
 * Reads a bounded piece of a file into memory at once, then scans words and numbers from it with
 * one position that only moves forward. Every failure goes through one flag, which SkipBlanks
 * tests first for both readers. Writing is passed on to the file layer.
 */
#include "game/SaveFile.h"

#include <climits>
#include <memory>

#include "framework/Utility.h"
#include "platform/File.h"

namespace GameManager::SaveFile {

namespace {

// The classic locale's white space.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

CText::CText(const std::wstring& path) {
    const std::unique_ptr<Platform::IReadStream> in = Platform::Files().OpenRead(path);
    if (!in) return;
    // One byte past the limit tells whether the file goes on.
    m_Text.resize(ReadLimit + 1);
    size_t got = 0;
    // A read may return fewer bytes than asked, so it repeats until the buffer is full or nothing
    // more comes.
    while (got < m_Text.size()) {
        const size_t n = in->Read(m_Text.data() + got, m_Text.size() - got);
        if (n == 0) break;
        got += n;
    }
    m_Cut = got > ReadLimit;
    m_Text.resize(m_Cut ? ReadLimit : got);
}

bool CText::SkipBlanks() {
    while (!m_Failed && m_Pos < m_Text.size() && IsBlank(m_Text[m_Pos])) ++m_Pos;
    return m_Pos < m_Text.size() ? !m_Failed : Fail();
}

bool CText::Word(std::string& word) {
    if (!SkipBlanks()) return false;
    size_t end = m_Pos;
    while (end < m_Text.size() && !IsBlank(m_Text[end])) ++end;
    // Text that touches the cut may be only the front of a longer word, so it is refused.
    if (!EndsWithin(end)) return Fail();
    word.assign(m_Text, m_Pos, end - m_Pos);
    m_Pos = end;
    return true;
}

bool CText::Integer(std::int32_t& value) {
    if (!SkipBlanks()) return false;
    size_t end = m_Pos;
    const bool negative = m_Text[end] == '-';
    if (m_Text[end] == '-' || m_Text[end] == '+') ++end;
    const size_t digits = end;
    long long magnitude = 0;
    bool tooLarge = false;
    for (; end < m_Text.size() && IsDigit(m_Text[end]); ++end) {
        if (!tooLarge) magnitude = magnitude * 10 + (m_Text[end] - '0');
        // Growth stops past 2147483648, which keeps the sum from overflowing on long digit runs.
        // That magnitude itself passes here, because with a minus sign it is INT_MIN; without one
        // the test below refuses it.
        tooLarge = tooLarge || magnitude > 1LL + INT_MAX;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (end == digits || !EndsWithin(end) || tooLarge || signedValue > INT_MAX ||
        signedValue < INT_MIN)
        return Fail();
    // Written only on success, so a failed read leaves the caller's value alone. From "12ab" this
    // gives 12 and leaves "ab" for the next read.
    value = static_cast<std::int32_t>(signedValue);
    m_Pos = end;
    return true;
}

void EnsureFolder(const std::wstring& folder) {
    if (My::FileEnumerate(folder).empty()) Platform::Files().CreateFolder(folder);
}

bool WriteWhole(const std::wstring& path, std::string_view bytes) {
    return Platform::Files().WriteWhole(path, bytes);
}

}  // namespace GameManager::SaveFile
