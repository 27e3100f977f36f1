// Installs a test double through its service's setter for as long as this object lives, so a
// fixture can place it between the double and the services made on it.
#pragma once

namespace QvTest {

template <class Service, void (*Set)(Service*)>
class CInstalled {
public:
    explicit CInstalled(Service& double_) { Set(&double_); }
    ~CInstalled() { Set(nullptr); }
    CInstalled(const CInstalled&) = delete;
    CInstalled& operator=(const CInstalled&) = delete;
};

}  // namespace QvTest
