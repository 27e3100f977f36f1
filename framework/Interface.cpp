#include "framework/Interface.h"

namespace My {

CInterface* g_pApplication = nullptr;

}  // namespace My
