// What the zipvol tests share: a console with scripted input that keeps what zipvol writes,
// paths in the form a command line gives them, and a folder tree to compare extractions by.
#pragma once

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "tools/ZipVolCommand.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>

struct TScriptedConsole : TZipVolConsole {
    std::string OutText, ErrText;
    std::deque<AnsiString> Input;
    void Out(const AnsiString& text) override { OutText += text; }
    void Err(const AnsiString& text) override { ErrText += text; }
    bool ReadLine(AnsiString& line) override {
        if (Input.empty()) return false;
        line = Input.front();
        Input.pop_front();
        return true;
    }
};

// A path in its host form for the command line (zipvol takes either separator).
inline std::string Arg(const AnsiString& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
#endif
}

inline int ZipVol(TScriptedConsole& console, std::vector<AnsiString> args) { return ZipVolMain(args, console); }

// Every file and folder under a folder, by relative name ("/" separated): a file's size and
// CRC-32 (the fixture writer's own), a folder's nothing.
inline std::map<std::string, std::string> Tree(const AnsiString& root, const std::string& prefix = "") {
    std::map<std::string, std::string> out;
    for (const TSearchRec& r : FindFiles(root + "\\*")) {
        if (r.Attr & faDirectory) {
            out[prefix + r.Name + "/"] = "";
            for (auto& [k, v] : Tree(root + "\\" + r.Name, prefix + r.Name + "/")) out[k] = v;
        } else {
            const std::string bytes = ReadFileBytes(root + "\\" + r.Name);
            out[prefix + r.Name] =
                Format("%d bytes, CRC %8.8x", static_cast<int>(bytes.size()), ZipFixture::ReferenceCrc32(bytes));
        }
    }
    return out;
}
