// The process's font system: the system's fonts, unless a test installed a double.
#include "platform/Font.h"

namespace Platform {

namespace {
IFontSystem* g_Installed = nullptr;
}

IFontSystem& Fonts() {
    return g_Installed ? *g_Installed : SystemFonts();
}

void SetFonts(IFontSystem* fonts) {
    g_Installed = fonts;
}

}  // namespace Platform
