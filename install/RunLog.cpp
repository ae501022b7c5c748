// The run log's file and its lines.
#include "install/RunLog.h"

#include "platform/os/FileStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

std::tm LocalNow(int& milliseconds) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    // One thread uses it, the user interface's.
    return *std::localtime(&seconds);
}

}  // namespace

TRunLog::TRunLog() = default;
TRunLog::~TRunLog() = default;

bool TRunLog::Open(const AnsiString& path, AnsiString& error) {
    Close();
    try {
        FFile = std::make_unique<TFileStream>(path, fmCreate);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    FPath = path;
    FFile->Write(Utf8Bom, 3);
    return true;
}

void TRunLog::Line(const AnsiString& text) {
    if (!FFile) return;
    int ms = 0;
    const std::tm t = LocalNow(ms);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
    AnsiString flat;
    flat.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;
        flat += c == '\n' ? ' ' : c;
    }
    const std::string line = stamp + Cp1251ToUtf8(flat) + "\r\n";
    // One write per line: the line reaches the system before the run goes on.
    try {
        FFile->Write(line.data(), static_cast<int32_t>(line.size()));
    } catch (const std::exception&) {
    }
}

void TRunLog::Close() {
    if (!FFile) return;
    try {
        FFile->Close();
    } catch (const std::exception&) {
    }
    FFile.reset();
}

TRunLog& RunLog() {
    static TRunLog log;
    return log;
}

AnsiString DefaultRunLogName(const AnsiString& tempDir, const AnsiString& programFile, unsigned processId) {
    int ms = 0;
    const std::tm t = LocalNow(ms);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d-%u.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, processId);
    return tempDir + "\\" + ChangeFileExt(ExtractFileName(programFile), "") + stamp;
}
