// vornex, the program of the example package (setup/packages/VornExample.cpp): a stand-in for a
// real product that shows what the installation starts and registers, and leaves a trace of it
// that the end-to-end checks read.
//   vornex --first-run FOLDER [OPTION...]   the installation's follow-up program: writes
//                                           FOLDER\firstrun.txt, a first line and then every
//                                           argument it was given, one a line
//   vornex FILE...                          a file opened through the package's file types:
//                                           appends "opened: FILE" to CONFIG\history.txt
//                                           beside the program's folder BIN
// Both files are the package's extra uninstaller lines, so the uninstaller removes them too.
// Plain standard C++: paths are used as they come, except that on Linux the backslashes of a
// path in the setup program's own form (\home\ann\VORN) become slashes.
#include <cstdio>
#include <string>

namespace {

std::string HostPath(std::string path) {
#ifndef _WIN32
    for (char& c : path)
        if (c == '\\') c = '/';
#endif
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Write(const std::string& file, const std::string& text, const char* mode) {
    std::FILE* f = std::fopen(file.c_str(), mode);
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--first-run") {
        std::string text = "VORN Example: first run\n";
        for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
        return Write(HostPath(argv[2]) + "/firstrun.txt", text, "wb") ? 0 : 1;
    }
    const std::string history = FolderOf(FolderOf(HostPath(argv[0]))) + "/CONFIG/history.txt";
    for (int i = 1; i < argc; ++i)
        if (!Write(history, std::string("opened: ") + argv[i] + "\n", "ab")) return 1;
    return 0;
}
