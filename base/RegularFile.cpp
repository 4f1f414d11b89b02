#include "base/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// read() into buffer until it is full or the file ends; false on an error.
bool readUpTo(int fd, char* buffer, size_t size, size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool RegularFile::isRegular(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int RegularFile::openBounded(const std::string& path, size_t maxBytes, Result& result)
{
    struct stat info;
    result = Result::Read;
    if (stat(path.c_str(), &info) != 0)
        result = Result::Missing;
    else if (!S_ISREG(info.st_mode))
        result = Result::NotRegular;
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        result = Result::TooLarge;
    if (result != Result::Read)
        return -1;

    // O_NONBLOCK: should the path have become a FIFO since stat(), open()
    // returns at once instead of waiting for a writer; fstat() then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = Result::CannotOpen;
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result = Result::NotRegular;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

RegularFile::Result RegularFile::readAll(const std::string& path, size_t maxBytes,
                                         std::string& bytes)
{
    bytes.clear();
    Result result = Result::Read;
    const int fd = openBounded(path, maxBytes, result);
    if (fd < 0)
        return result;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return Result::ReadError;
    }

    // The size stat() gave is read straight into the string; then at most
    // what is left of the bound, in pieces, for a file that turns out longer
    // (it grew, or it is a /proc file that says 0). One byte past the bound
    // tells a file of exactly maxBytes from a longer one.
    size_t expected = static_cast<size_t>(info.st_size);
    if (expected > maxBytes)
        expected = maxBytes;
    bytes.resize(expected);
    size_t got = 0;
    if (!readUpTo(fd, &bytes[0], expected, got)) {
        result = Result::ReadError;
    } else if (got < expected) {
        bytes.resize(got); // it shrank while being read
    } else {
        char piece[65536];
        for (;;) {
            const size_t room = maxBytes + 1 - bytes.size();
            size_t more = 0;
            if (!readUpTo(fd, piece, room < sizeof piece ? room : sizeof piece, more)) {
                result = Result::ReadError;
                break;
            }
            if (more == 0)
                break;
            bytes.append(piece, more);
            if (bytes.size() > maxBytes) {
                result = Result::TooLarge;
                break;
            }
        }
    }
    close(fd);
    if (result != Result::Read) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return result;
}
