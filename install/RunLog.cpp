// The run log's file and its lines.
#include "install/RunLog.h"

#include "platform/os/FileStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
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

// Appends `value` in at least `width` decimal digits. (By hand: a printf would bring MinGW's
// own, some 27 KB of setup.exe.)
void AppendDigits(AnsiString& out, unsigned value, int width) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || n < width);
    while (n > 0) out += digits[--n];
}

// The parts of a time in its fields, each in its width, after the separator given before it:
// {separator, value, width}.
struct TStampField {
    char Separator;
    int Value;
    int Width;
};

AnsiString Stamp(std::initializer_list<TStampField> fields) {
    AnsiString out;
    for (const TStampField& f : fields) {
        if (f.Separator) out += f.Separator;
        AppendDigits(out, static_cast<unsigned>(f.Value), f.Width);
    }
    return out;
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
    // "2026-12-13 14:05:09.042 "
    const AnsiString stamp = Stamp({{0, t.tm_year + 1900, 4}, {'-', t.tm_mon + 1, 2}, {'-', t.tm_mday, 2},
                                    {' ', t.tm_hour, 2}, {':', t.tm_min, 2}, {':', t.tm_sec, 2}, {'.', ms, 3}}) +
                             " ";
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

void LogLine(std::initializer_list<std::string_view> parts) {
    if (!RunLog().IsOpen()) return;
    AnsiString text;
    for (std::string_view part : parts) text += part;
    RunLog().Line(text);
}

TRunLog& RunLog() {
    static TRunLog log;
    return log;
}

AnsiString DefaultRunLogName(const AnsiString& tempDir, const AnsiString& programFile, unsigned processId) {
    int ms = 0;
    const std::tm t = LocalNow(ms);
    // "-20261213-140509-4242.log"
    AnsiString stamp = Stamp({{'-', t.tm_year + 1900, 4}, {0, t.tm_mon + 1, 2}, {0, t.tm_mday, 2},
                              {'-', t.tm_hour, 2}, {0, t.tm_min, 2}, {0, t.tm_sec, 2}}) + "-";
    AppendDigits(stamp, processId, 1);
    stamp += ".log";
    return tempDir + "\\" + ChangeFileExt(ExtractFileName(programFile), "") + stamp;
}
