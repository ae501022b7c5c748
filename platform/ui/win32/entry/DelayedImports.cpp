// The setup program's imports of Windows' DLLs other than kernel32, advapi32 and msvcrt,
// loaded at their first call from the system folder alone. The loader resolves a program's
// imports before its first line runs, searching beside the program first for a DLL that is not
// one of the DLLs Windows always takes from its system folder, and a DLL that Windows does take
// from there may pull in one that it does not (Wine's user32 imports version.dll). So the
// program imports at its start only DLLs that pull in nothing of the kind, and every other
// function comes through this table, after the search has been restricted (SystemLibrary.h).
//
// Each function of DelayedImports.inc gets the two symbols an import library would give it:
// __imp__Name@N, the pointer that calls go through, and _Name@N, a jump through it. The
// linker takes these definitions before looking into the import libraries. The pointer starts
// at a stub that pushes the function's record and enters DelayedImportThunk, which resolves
// the pointer and jumps to the function with the caller's stack untouched, so the function
// returns straight to its caller; later calls go straight through the pointer.
// i686 only (stdcall names and the thunk); other builds import as usual.
#include "platform/os/win32/SystemLibrary.h"

#ifdef __i386__

namespace {

enum TSystemDll { kcomctl32, kcomdlg32, kgdi32, kole32, kshell32, kuser32, kDllCount };
const wchar_t* const DllNames[kDllCount] = {L"comctl32.dll", L"comdlg32.dll", L"gdi32.dll",
                                            L"ole32.dll",    L"shell32.dll",  L"user32.dll"};

}  // namespace

extern "C" {

struct TDelayedImport {
    int Dll;
    const char* Name;
    void** Slot;
};

// The stub of a function: resolves its pointer once and calls through it. The single thread
// of the program makes the lazy resolution safe; a second resolution would give the same.
__attribute__((used)) void* __stdcall ResolveDelayedImport(TDelayedImport* import) {
    static HMODULE modules[kDllCount];
    RestrictDllSearch();
    HMODULE& module = modules[import->Dll];
    if (!module) module = LoadSystemLibrary(DllNames[import->Dll]);
    void* function = module ? reinterpret_cast<void*>(GetProcAddress(module, import->Name)) : nullptr;
    if (!function) {
        // Windows without this function or DLL: there is no window to show an error in.
        wchar_t text[160];
        wchar_t* out = text;
        wchar_t* const end = text + 159;
        for (const wchar_t* c = L"Setup cannot start: "; *c && out < end; ++c) *out++ = *c;
        for (const wchar_t* c = DllNames[import->Dll]; *c && out < end; ++c) *out++ = *c;
        if (out < end) *out++ = L' ';
        for (const char* c = import->Name; *c && out < end; ++c) *out++ = static_cast<wchar_t>(*c);
        *out = 0;
        FatalAppExitW(0, text);
    }
    *import->Slot = function;
    return function;
}

}  // extern "C"

// [esp] the record, [esp+4] the caller's return address, above it the arguments.
__asm__(".section .text\n"
        "_DelayedImportThunk:\n"
        "  pushl %ecx\n"
        "  pushl %edx\n"
        "  pushl 8(%esp)\n"
        "  call _ResolveDelayedImport@4\n"
        "  popl %edx\n"
        "  popl %ecx\n"
        "  addl $4, %esp\n"
        "  jmp *%eax\n");

#define DELAYED_IMPORT(dll, name, bytes)                                               \
    extern "C" void* DelayedSlot_##name __asm__("__imp__" #name "@" #bytes);           \
    extern "C" {                                                                       \
    TDelayedImport Delayed_##name = {k##dll, #name, &DelayedSlot_##name};              \
    }                                                                                  \
    __asm__(".section .data\n"                                                         \
            ".p2align 2\n"                                                             \
            ".globl __imp__" #name "@" #bytes "\n"                                     \
            "__imp__" #name "@" #bytes ":\n"                                           \
            "  .long LDelayedStub_" #name "\n"                                         \
            ".section .text\n"                                                         \
            ".globl _" #name "@" #bytes "\n"                                           \
            "_" #name "@" #bytes ":\n"                                                 \
            "  jmp *__imp__" #name "@" #bytes "\n"                                     \
            "LDelayedStub_" #name ":\n"                                                \
            "  pushl $_Delayed_" #name "\n"                                            \
            "  jmp _DelayedImportThunk\n");
#include "platform/ui/win32/entry/DelayedImports.inc"
#undef DELAYED_IMPORT

#endif  // __i386__
