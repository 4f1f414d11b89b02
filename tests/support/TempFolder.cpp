/*
 * Gives a test a folder of its own and a way to work from inside it, with destructors putting
 * things back: a ScopedChdir made after its TempDir leaves the folder before the folder is
 * deleted.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <unistd.h>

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
    // The walk takes children before their folder, because remove() refuses a folder with entries,
    // and deletes links, not their targets.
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
