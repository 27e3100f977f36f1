// Entries of the texture, font and sound services that scripts keep wrappers of. The services
// empty their maps at every stage change while a script may still hold a wrapper in a table or
// an object's parameters: the entry owns a token, the wrapper watches it and finds the entry
// gone once the token is, instead of reading freed memory.
#pragma once

#include <memory>

namespace My {

class CLifeToken {
public:
    CLifeToken() : m_Token(std::make_shared<char>()) {}
    // A copy is another entry with a life of its own; assignment keeps the target's.
    CLifeToken(const CLifeToken&) : CLifeToken() {}
    CLifeToken& operator=(const CLifeToken&) { return *this; }

    std::weak_ptr<const void> Watch() const { return m_Token; }

private:
    std::shared_ptr<const void> m_Token;
};

// A pointer to an entry with a CLifeToken member named Life; null once the entry is gone.
template <class T>
class CWatchedPtr {
public:
    CWatchedPtr() = default;
    explicit CWatchedPtr(T* entry) : m_pEntry(entry) {
        if (entry) m_Alive = entry->Life.Watch();
    }

    T* get() const { return m_pEntry && !m_Alive.expired() ? m_pEntry : nullptr; }

private:
    T* m_pEntry = nullptr;
    std::weak_ptr<const void> m_Alive;
};

}  // namespace My
