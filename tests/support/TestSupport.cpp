#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>

#include "app/ErrorRecord.h"

StdoutCapture::StdoutCapture()
{
    char name[] = "/tmp/quib-stdout-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    fflush(stdout);
    savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    stop();
}

std::string StdoutCapture::stop()
{
    if (savedFd < 0)
        return std::string();
    fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
    std::string text = readFile(path);
    unlink(path.c_str());
    return text;
}

TempDir::TempDir()
{
    char name[] = "/tmp/quib-test-XXXXXX";
    if (mkdtemp(name) != nullptr)
        dir = name;
}

static int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    return remove(p);
}

TempDir::~TempDir()
{
    if (!dir.empty())
        nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

ScopedChdir::ScopedChdir(const std::string& dir)
{
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr)
        previous = buf;
    if (chdir(dir.c_str()) != 0)
        perror(dir.c_str());
}

ScopedChdir::~ScopedChdir()
{
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        perror(previous.c_str());
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void resetErrorRecord()
{
    errorRecord = "0 errors";
}

bool writeRgbaPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& rgba)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return false;
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        std::copy(src, src + static_cast<size_t>(width) * 4, dst);
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int drainGlErrors()
{
    int count = 0;
    while (glGetError() != GL_NO_ERROR && count < 100)
        count++;
    return count;
}
