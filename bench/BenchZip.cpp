// The benchmark helper of bench/bench_*.sh. Subcommands:
//   make-directory N FILE    an archive of N tiny stored entries (fixture writer)
//   make-tree DIR FILES MB   FILES files of pseudo-random bytes, MB megabytes in all
//   open FILE                opens FILE with the component: seconds, heap bytes per entry
//   run N CMD...             runs CMD N times: best wall seconds and peak resident KiB
//   time N CMD...            the same, then the user and system seconds of the best run
#include "platform/os/FileSystem.h"
#include "platform/os/posix/PathMap.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "unzip/UnZipper.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Seconds on the steady clock since its own epoch, which is unrelated to wall-clock time; only
// differences between two calls mean anything, which is how Open and Run use it.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A relative path is first made absolute against the current directory, and it stays as given if
// getcwd fails. PathMap::FromHost then turns it into the system form that the component's file
// functions take. A path it cannot map ends the program with status 2, the same status as a usage
// error.
AnsiString SystemPath(const std::string& host) {
    std::string absolute = host;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + host;
    }
    AnsiString path;
    if (!PathMap::FromHost(absolute, path)) {
        std::fprintf(stderr, "no system path for %s\n", host.c_str());
        std::exit(2);
    }
    return path;
}

// Entries go a thousand to a folder: entry 1234 becomes "folder001/entry01234.txt" and holds the
// text "1234". The function returns 1 only if the output stream has failed by the end of the
// write.
int MakeDirectory(int n, const std::string& file) {
    ZipFixture::TFixtureArchive zip;
    zip.Entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "folder%03d/entry%05d.txt", i / 1000, i);
        zip.Entries.push_back({.Name = name, .Data = std::to_string(i)});
    }
    std::ofstream out(file, std::ios::binary);
    // The whole archive is built in memory and then written in a single call.
    const std::string bytes = ZipFixture::BuildZip(zip).Bytes;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}

int MakeTree(const std::string& dir, int files, int megabytes) {
    const AnsiString root = SystemPath(dir);
    // Megabytes here are decimal, 1,000,000 bytes each.
    const int64_t total = static_cast<int64_t>(megabytes) * 1000000;
    // The seed is fixed and the xorshift steps are 13, 7 and 17, so every run writes identical
    // bytes.
    uint64_t seed = 88172645463325252ull;
    std::string buffer;
    for (int i = 0; i < files; ++i) {
        // Sizes from a quarter to nearly twice the mean, so that files differ.
        const int64_t mean = total / files;
        // For example, with 10 MB over 10 files the mean is 1,000,000. File 0 gets 250,000 bytes.
        // File 1 has (7919 % 1000) = 919, so it gets 250,000 + 919 × 1,750,000 / 1000 = 1,858,250
        // bytes.
        const int64_t size = mean / 4 + static_cast<int64_t>((i * 7919) % 1000) * (mean * 7 / 4) / 1000;
        buffer.resize(static_cast<size_t>(size));
        // Only whole 8-byte words are filled. The last size % 8 bytes keep whatever resize left
        // there: zeros where the buffer grew, or the earlier file's bytes where it shrank.
        for (size_t k = 0; k + 8 <= buffer.size(); k += 8) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            std::memcpy(&buffer[k], &seed, 8);
        }
        // Files are spread over the folders part00 to part19 by i % 20, with backslash separators
        // because root is in system form.
        const AnsiString folder = root + "\\" + Format("part%02d", i % 20);
        ForceDirectories(folder);
        WriteFileBytes(folder + "\\" + Format("file%05d.bin", i), buffer);
    }
    return 0;
}

int Open(const std::string& file) {
    const AnsiString path = SystemPath(file);
    double best = 1e9;
    int count = 0;
    size_t perEntry = 0;
    for (int r = 0; r < 5; ++r) {
        // uordblks is the number of heap bytes in use. It is read again after CloseZip, while zip
        // is still alive, so the figure counts what the closed archive object still holds. Both
        // the entry count and the per-entry figure come from the last of the five rounds.
        const size_t before = mallinfo2().uordblks;
        TUnZipper zip;
        const double t0 = Now();
        zip.SetZipName(path);
        zip.OpenZip();
        zip.CloseZip();
        best = std::min(best, Now() - t0);
        count = zip.Count();
        // An empty archive reports 0 bytes per entry instead of dividing by zero.
        perEntry = count ? (mallinfo2().uordblks - before) / static_cast<size_t>(count) : 0;
    }
    std::printf("open %d entries: %.4f s (best of 5), %zu heap bytes per entry\n", count, best, perEntry);
    return 0;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// The wall time covers fork, exec and wait together, so process start-up counts in each run.
int Run(int times, char** argv, bool withCpu) {
    double best = 1e9, user = 0, system = 0;
    long peak = 0;
    for (int r = 0; r < times; ++r) {
        const double t0 = Now();
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output goes to /dev/null, so only the summary line reaches
            // stdout; stderr is left as it is.
            const int null = ::open("/dev/null", 1);
            if (null >= 0) dup2(null, 1);
            execvp(argv[0], argv);
            // If exec fails, the child exits with 127, and the parent then reports the run as
            // failed.
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        const double t = Now() - t0;
        // Any non-zero exit ends the whole measurement with status 1. A child killed by a signal
        // is reported as -1.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s exited with %d\n", argv[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 1;
        }
        // User and system times come from the fastest run alone; they are not summed over runs.
        if (t < best) {
            best = t;
            user = Seconds(usage.ru_utime);
            system = Seconds(usage.ru_stime);
        }
        // ru_maxrss is in KiB on Linux; the largest value over all runs is kept.
        peak = std::max(peak, usage.ru_maxrss);
    }
    if (withCpu)
        std::printf("%.4f %ld %.4f %.4f\n", best, peak, user, system);
    else
        std::printf("%.4f %ld\n", best, peak);
    return 0;
}

}  // namespace

// Each subcommand needs its exact argument count. atoi turns a non-numeric count into 0. For run
// and time, the command is argv from index 3 on, which is already null-terminated, as execvp
// needs.
int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "make-directory" && argc == 4) return MakeDirectory(std::atoi(argv[2]), argv[3]);
    if (cmd == "make-tree" && argc == 5) return MakeTree(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (cmd == "open" && argc == 3) return Open(argv[2]);
    if (cmd == "run" && argc > 3) return Run(std::atoi(argv[2]), argv + 3, false);
    if (cmd == "time" && argc > 3) return Run(std::atoi(argv[2]), argv + 3, true);
    std::fprintf(stderr,
                 "usage: bench_zip make-directory N FILE | make-tree DIR FILES MB | open FILE | run N CMD... | "
                 "time N CMD...\n");
    return 2;
}
