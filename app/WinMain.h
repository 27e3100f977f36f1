// The program's entry: the framework's run with the game handed in.
#pragma once

namespace My::DX {

// Answers the exit code (0).
int WinMain(void* instance, void* previousInstance, const wchar_t* commandLine, int showCommand);

}  // namespace My::DX
