// Helpers shared by the tests: capturing what the game prints, temporary
// folders and files, PNG fixtures and reading pixels back from GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Redirects the process's standard output (file descriptor 1, so printf and
// puts are caught too) into a temporary file until stop().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string stop();

private:
    int savedFd = -1;
    std::string path;
};

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// Changes the working directory for the lifetime of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();

private:
    std::string previous;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// Puts the error record back to its initial "0 errors".
void resetErrorRecord();

// Writes an RGBA picture (rows top first) as a 32-bit PNG.
bool writeRgbaPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& rgba);

// Reads an RGBA block of the currently bound framebuffer; rows bottom first,
// as GL stores them.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// Drains GL's error flags and returns how many were set.
int drainGlErrors();
