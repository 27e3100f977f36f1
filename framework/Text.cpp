#include "framework/Text.h"

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string_view>

namespace My {

std::wstring NormalizePath(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    return path;
}

std::string ApplyLocale(const char* request) {
    // Windows knows "japanese"; glibc knows ja_JP.UTF-8 where it was generated.
    // glibc's alias table may send "japanese" to an EUC locale; this program's text is UTF-8
    // everywhere.
    if (request && std::string_view(request) == "japanese") request = nullptr;
    const char* candidates[] = {request, "ja_JP.UTF-8", "ja_JP.utf8", "C.UTF-8", "C.utf8"};
    for (const char* name : candidates) {
        if (!name) continue;
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            // The C run time took it but the C++ library did not: keep the C side only.
        }
        return name;
    }
    std::setlocale(LC_ALL, "C");
    return "C";
}

}  // namespace My
