// A table of inputs whose cost must stay within what their size allows. Each
// case makes its input in a fresh folder and runs its work on it in a child
// process of its own (fork), so every case has its own peak: the growth of
// the child's peak resident memory (getrusage's ru_maxrss when the work ends,
// against the same figure when it starts) must stay within bytesPerInputByte
// x the input's size + fixedBytes, and each step count the work reports
// (lines read, records made, bytes read...) within its bound. A wall-clock
// limit only guards against a hang (a FIFO that blocks); a child whose
// resident memory runs far past its bound is stopped before it can hurt the
// machine, and fails.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class TempDir;

struct MemoryCase {
    using Steps = std::map<std::string, long long>;

    std::string name;
    // Makes the input inside dir and returns its path (a file, a FIFO, a
    // symlink, a folder). Runs in the test process.
    std::function<std::string(const TempDir& dir)> make;
    // The work measured, in the child: its result, and the steps it counts.
    std::function<bool(const std::string& path, Steps& steps)> work;
    bool expectOk = false;
    // The input's size is that of a regular file (through symlinks), else 0.
    double bytesPerInputByte = 0.0;
    long long fixedBytes = 0;
    Steps maxSteps; // each must be reported, and at most this
};

struct MemoryOutcome {
    bool finished = false; // the work returned and the child reported it
    std::string stopped;   // why it did not finish
    bool ok = false;
    long long inputBytes = 0;
    long long peakGrowthBytes = 0;
    MemoryCase::Steps steps;
};

class MemoryTable {
public:
    // Runs one case (its input made in a fresh folder) and measures it.
    static MemoryOutcome Measure(const MemoryCase& c);
    // Measures every case and checks it against its bounds with gtest
    // expectations that name the case.
    static void Expect(const std::vector<MemoryCase>& cases);
};
