// The sound service's script face: "CXAudio" loads and finds voices by name, "ISourceVoice2"
// plays and stops one. Both live in the table "My".
#pragma once

#include "framework/DXTypes.h"
#include "framework/LifeToken.h"
#include "framework/script/BindClassBase.h"

#include <string>

namespace My::Squirrel {
class CTable;
}

namespace My::DX::XAudio2 {

class ISourceVoice2;

// Refers to a voice of the service (not owned); one that holds none, or whose voice the
// service has released since, does nothing.
class ISourceVoice2_Sq : public Squirrel::CBindClassBase {
public:
    ISourceVoice2_Sq() = default;
    explicit ISourceVoice2_Sq(ISourceVoice2* voice);

    void Play();
    void Stop();
    ISourceVoice2* Voice() const { return m_Voice.get(); }

private:
    CWatchedPtr<ISourceVoice2> m_Voice;
};

// Reaches the service through its singleton; without one it loads and finds nothing.
class CInterface_Sq : public Squirrel::CBindClassBase {
public:
    void LoadFile(const std::wstring& name, const std::wstring& file, const SSoundInfo& info,
                  bool isStatic);
    ISourceVoice2_Sq Find(const std::wstring& name);
};

// Registers "ISourceVoice2" and "CXAudio", in this order, into the table (the table "My").
void Register_Sq(Squirrel::CTable& table);

}  // namespace My::DX::XAudio2
