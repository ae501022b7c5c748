// The control of the planted-DLL check (tests/e2e/canary): loads each DLL named on its
// command line by name alone, as a program that restricts nothing would, so that Windows (or
// Wine with native-first overrides) searches beside this program first. Each canary there must
// then leave its mark: a canary that cannot be planted this way would prove nothing.
//   canaryprobe NAME...      exit status 0; what the canaries did is in their mark files
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        HMODULE module = LoadLibraryW(argv[i]);
        if (module) FreeLibrary(module);
    }
    return 0;
}
