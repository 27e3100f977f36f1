/*
 * Carries script calls through to the sound service and its voices. Register_Sq exposes both
 * classes; a script then loads a file by name, gets a wrapper from Find and plays or stops through
 * it. The wrapper asks its watched pointer for the voice on every call.
 */
#include "framework/dx/sound/Sound_Sq.h"

#include "framework/dx/sound/Sound.h"
#include "framework/script/Bind.h"

namespace My::DX::XAudio2 {

ISourceVoice2_Sq::ISourceVoice2_Sq(ISourceVoice2* voice) : m_Voice(voice) {}

void ISourceVoice2_Sq::Play() {
    ISourceVoice2* voice = m_Voice.get();
    if (!voice) return;
    // A streamed voice that cannot read or submit its first piece stays silent; the script goes on.
    try {
        // Only failure texts thrown as const wchar_t* stop here; any other exception passes on to
        // the caller.
        voice->Play();
    } catch (const wchar_t* text) {
        ISourceVoice2::LogFailure(voice->File(), text);
    }
}

void ISourceVoice2_Sq::Stop() {
    if (ISourceVoice2* voice = m_Voice.get()) voice->Stop();
}

void CInterface_Sq::LoadFile(const std::wstring& name, const std::wstring& file,
                             const SSoundInfo& info, bool isStatic) {
    if (g_pInterface) g_pInterface->LoadFile(name, file, &info, isStatic);
}

ISourceVoice2_Sq CInterface_Sq::Find(const std::wstring& name) {
    // Without a service the wrapper is built on null, so the script still gets an object it can
    // call.
    return ISourceVoice2_Sq(g_pInterface ? g_pInterface->Find(name) : nullptr);
}

void Register_Sq(Squirrel::CTable& table) {
    using namespace My::Squirrel;
    CClass<ISourceVoice2_Sq> voice;
    voice.Func(L"Play", &ISourceVoice2_Sq::Play).Func(L"Stop", &ISourceVoice2_Sq::Stop).Clone();
    table.Bind(L"ISourceVoice2", voice);

    CClass<CInterface_Sq> service;
    service.Func(L"LoadFile", &CInterface_Sq::LoadFile).Func(L"Find", &CInterface_Sq::Find).Clone();
    table.Bind(L"CXAudio", service);
}

}  // namespace My::DX::XAudio2
