// SPDX-License-Identifier: MIT
// Loading the library creates nothing and unloading releases nothing; thread
// notifications are turned off because no instance keeps per-thread state.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
