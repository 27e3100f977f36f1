// The application's part of the script API: the DirectX-layer records in the root table, the
// table "My" with the service classes, and the service constants.
#include "framework/dx/Interface.h"
#include "framework/dx/graphics/Font_Sq.h"
#include "framework/dx/graphics/Texture_Sq.h"
#include "framework/dx/input/Pad_Sq.h"
#include "framework/dx/sound/Sound_Sq.h"
#include "framework/script/Bind.h"
#include "framework/script/Squirrel.h"

namespace My::DX {

void CInterface::Register_Sq() {
    using namespace My::Squirrel;
    HSQUIRRELVM v = DefaultVM();
    if (!v) return;

    RegisterRecordClasses_Sq(v);

    // One registration per service, in this order; each puts its classes into `my`.
    CTable my(v);
    My::DX::Graphics::Texture::Register_Sq(my);
    My::DX::Graphics::Font::Register_Sq(my);
    My::DX::XAudio2::Register_Sq(my);
    My::DX::Input::Pad::Register_Sq(my);

    CConstTable constants(v);
    // Pad button indices.
    constants.Const(L"PAD_DIR_UP", 0)
        .Const(L"PAD_DIR_DOWN", 1)
        .Const(L"PAD_DIR_LEFT", 2)
        .Const(L"PAD_DIR_RIGHT", 3)
        .Const(L"PAD_BUTTON_DECIDE", 4)
        .Const(L"PAD_BUTTON_CANCEL", 5)
        .Const(L"PAD_BUTTON_01", 6)
        .Const(L"PAD_BUTTON_02", 7)
        .Const(L"PAD_BUTTON_03", 8)
        .Const(L"PAD_BUTTON_04", 9);
    // Sprite blend modes.
    constants.Const(L"AB_OPACITY", 0)
        .Const(L"AB_BLEND", 1)
        .Const(L"AB_ADD", 2)
        .Const(L"AB_ADD_ALPHADISABLE", 3)
        .Const(L"AB_SUB", 4)
        .Const(L"AB_SUB_ALPHADISABLE", 5)
        .Const(L"AB_MUL", 6)
        .Const(L"AB_SCREEN", 7);
    // Sound types and the endless loop count.
    constants.Const(L"SOUND_TYPE_INVALID", 0)
        .Const(L"SOUND_TYPE_BGM", 1)
        .Const(L"SOUND_TYPE_SE", 2)
        .Const(L"LOOP_INFINITE", 255);

    CRootTable(v).Bind(L"My", my);
}

}  // namespace My::DX
