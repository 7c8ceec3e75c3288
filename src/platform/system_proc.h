// Functions of the system's DLLs that not every supported Windows version has,
// looked up at run time so that the tool still starts where they are missing.
#pragma once

#include <windows.h>

// The function `name` of a loaded module, as the function type given; null
// where the module or the function is missing. The cast goes through the
// generic function type, which any function pointer converts to.
template <typename Function> Function ProcIn(HMODULE module, const char* name)
{
    return module ? (Function)(void (*)())::GetProcAddress(module, name) : nullptr;
}

// The same for a module the process has already loaded (user32, kernel32, ntdll).
template <typename Function> Function LoadedProc(const char* module, const char* name)
{
    return ProcIn<Function>(::GetModuleHandleA(module), name);
}

// A DLL of the system folder, loaded from there only, never from the folders
// searched before it; null where it is missing.
inline HMODULE LoadSystemModule(const char* fileName)
{
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + ::lstrlenA(fileName) >= MAX_PATH) return nullptr;
    path[length] = '\\';
    ::lstrcpyA(path + length + 1, fileName);
    return ::LoadLibraryA(path);
}
