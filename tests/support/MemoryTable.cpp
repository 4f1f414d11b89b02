/*
 * Measures what a piece of work costs in memory by running it in a forked child and comparing the
 * child's peak before and after. The child sends a small text report of lines through a pipe,
 * closed by "end". Meanwhile the parent polls the pipe, watches the child's resident memory and
 * the clock, and kills the child if either goes too far. Measure turns the report into an outcome,
 * and Expect holds that outcome against the bounds of the case.
 */
#include "tests/support/MemoryTable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

// Only guards against a hang: every case finishes in seconds.
constexpr int HANG_GUARD_SECONDS = 120;
// How far past its bound a child may run before it is stopped.
constexpr long long CAP_MARGIN_BYTES = 512LL << 20;

// Linux gives ru_maxrss in kilobytes. It is a high-water mark, so memory freed before the call
// still counts.
long long peakKilobytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Returns 0 when the process is gone or its status has no VmRSS line, as for a child that has
// exited but is not yet reaped, so such a child never trips the memory cap.
long long residentBytes(pid_t pid)
{
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long long kilobytes = 0;
    while (fgets(line, sizeof line, status) != nullptr)
        if (sscanf(line, "VmRSS: %lld", &kilobytes) == 1)
            break;
    fclose(status);
    return kilobytes * 1024;
}

// A pipe may take only part of the text, so the rest is sent in further rounds. On a real error it
// gives up silently, and the parent notices by the absent "end".
void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The child: reports its starting peak, runs the work, reports the rest.
[[noreturn]] void runChild(const MemoryCase& c, const std::string& path, int out)
{
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, STDOUT_FILENO);
    // Sent before the work, so that memory the child already holds from the fork is subtracted
    // from its peak.
    writeAll(out, "start " + std::to_string(peakKilobytes()) + "\n");
    MemoryCase::Steps steps;
    const bool ok = c.work(path, steps);
    std::string report =
        "peak " + std::to_string(peakKilobytes()) + "\nok " + std::to_string(ok ? 1 : 0) + "\n";
    // The value goes before the name because a name may contain spaces; the parent takes the rest
    // of the line as the name.
    for (const auto& [name, value] : steps)
        report += "step " + std::to_string(value) + " " + name + "\n";
    writeAll(out, report + "end\n");
    _exit(0); // no atexit handlers, no leak check of the copied test process
}

} // namespace

MemoryOutcome MemoryTable::Measure(const MemoryCase& c)
{
    MemoryOutcome outcome;
    TempDir dir;
    const std::string path = c.make(dir);
    struct stat info;
    // stat follows symlinks. A FIFO or a folder keeps inputBytes at 0, which leaves fixedBytes as
    // the whole bound.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        outcome.inputBytes = info.st_size;
    // For example, 2.0 per byte with a 1000-byte input and fixedBytes 4096 allows 6096 bytes.
    const long long bound =
        static_cast<long long>(c.bytesPerInputByte * static_cast<double>(outcome.inputBytes)) +
        c.fixedBytes;

    int fds[2];
    if (pipe(fds) != 0) {
        outcome.stopped = "no pipe";
        return outcome;
    }
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        outcome.stopped = "fork failed";
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        runChild(c, path, fds[1]);
    }
    // The parent must drop its own write end, or read would never report end of file once the
    // child exits.
    close(fds[1]);

    std::string report;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Waking every 20 ms lets the two limits below be checked even while the child writes
        // nothing.
        const int ready = poll(&p, 1, 20);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                report.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || errno != EINTR)
                break; // the child is done
        }
        // This compares the child's whole resident memory, not its growth, so the margin also has
        // to cover what it got from the fork.
        if (residentBytes(pid) > bound + CAP_MARGIN_BYTES) {
            outcome.stopped = "its resident memory ran more than " +
                              std::to_string(CAP_MARGIN_BYTES >> 20) + " MiB past the bound";
            kill(pid, SIGKILL);
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(HANG_GUARD_SECONDS)) {
            outcome.stopped = "it hung";
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    // Reaps the child, killed or not, and fetches its resource usage. A signal that interrupts the
    // wait only repeats it.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }

    // Starting from the kernel's figure gives a peak even for a child that was killed before
    // sending one. A start of -1 means no start line came, and the growth then stays 0.
    long long startKb = -1, peakKb = usage.ru_maxrss;
    std::istringstream lines(report);
    std::string word;
    bool ended = false;
    while (lines >> word) {
        if (word == "start") {
            lines >> startKb;
        } else if (word == "peak") {
            long long kb = 0;
            lines >> kb;
            peakKb = std::max(peakKb, kb);
        } else if (word == "ok") {
            int ok = 0;
            lines >> ok;
            outcome.ok = ok != 0;
        } else if (word == "step") {
            long long value = 0;
            std::string name;
            lines >> value;
            std::getline(lines >> std::ws, name);
            outcome.steps[name] = value;
        } else if (word == "end") {
            ended = true;
        }
    }
    // A start of 50000 and a peak of 53000 give 3000 * 1024 = 3072000 bytes.
    if (startKb >= 0)
        outcome.peakGrowthBytes = (peakKb - startKb) * 1024;
    // Without "end" the report may be cut short, so a crash or an early exit inside the work
    // counts as not finished.
    outcome.finished = ended && outcome.stopped.empty();
    if (!outcome.finished && outcome.stopped.empty())
        outcome.stopped =
            "the child ended without its report (status " + std::to_string(status) + ")";
    return outcome;
}

// An unfinished case still has its growth checked, but its result and steps are skipped because
// the report may be incomplete. The loop then goes on to the next case.
void MemoryTable::Expect(const std::vector<MemoryCase>& cases)
{
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryOutcome got = Measure(c);
        const long long bound =
            static_cast<long long>(c.bytesPerInputByte * static_cast<double>(got.inputBytes)) +
            c.fixedBytes;
        EXPECT_TRUE(got.finished) << "stopped: " << got.stopped;
        EXPECT_LE(got.peakGrowthBytes, bound)
            << "peak grew by " << got.peakGrowthBytes << " bytes for an input of " << got.inputBytes
            << " bytes; allowed " << c.bytesPerInputByte << " per byte + " << c.fixedBytes;
        if (!got.finished)
            continue;
        EXPECT_EQ(got.ok, c.expectOk);
        for (const auto& [name, most] : c.maxSteps) {
            const auto found = got.steps.find(name);
            // A step the work never reported fails here instead of passing as zero.
            if (found == got.steps.end()) {
                ADD_FAILURE() << "the work did not count " << name;
                continue;
            }
            EXPECT_LE(found->second, most) << name;
        }
    }
}
