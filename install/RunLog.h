// The run log: what one run of the setup program did, a line each with the time, for the
// administrator of an installation that nobody watched (/LOG=, and by default in the
// unattended modes). Each line reaches the system as it is written, so that a run that is
// killed leaves its log up to its last step. Written in UTF-8 (with a byte order mark, which
// Notepad reads on any Windows language), lines ended by CR LF. Logging never fails a run:
// a line that cannot be written is lost, nothing else.
#pragma once

#include "platform/rtl/Types.h"

#include <initializer_list>
#include <memory>
#include <string_view>

class TFileStream;

class TRunLog {
public:
    TRunLog();
    ~TRunLog();

    // Creates the log file anew; false, with the reason in `error`, when it cannot be made.
    bool Open(const AnsiString& path, AnsiString& error);
    bool IsOpen() const { return FFile != nullptr; }
    const AnsiString& Path() const { return FPath; }
    // One entry, with the time in front; a text of several lines becomes one line.
    void Line(const AnsiString& text);
    void Close();

private:
    AnsiString FPath;
    std::unique_ptr<TFileStream> FFile;
};

// The log of this run (closed unless the program opened it).
TRunLog& RunLog();
// Writes a line when the run log is open; costs a test of one pointer otherwise.
inline void LogLine(const AnsiString& text) {
    if (RunLog().IsOpen()) RunLog().Line(text);
}
// The parts joined into one line, when the run log is open (and only then).
void LogLine(std::initializer_list<std::string_view> parts);

// The name the log gets without /LOG=FILE: the temporary folder + "\" + the program's name
// without extension + "-YYYYMMDD-HHMMSS-PID.log", e.g. "setup-20261213-101536-4242.log".
AnsiString DefaultRunLogName(const AnsiString& tempDir, const AnsiString& programFile, unsigned processId);
