// Module load and unload on Windows. Loading sets nothing up (the first export
// call starts the library); unloading returns every process-wide buffer.
#include <windows.h>

#include "exports/guard.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // At process exit (reserved non-null) the process is going away anyway and
    // other threads may have been stopped holding locks: leave memory to the
    // system. A FreeLibrary unload releases the state.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) zelph::release_process_state();
    return TRUE;
}
