// The temporary is made in the target's own folder so the final rename stays
// on one filesystem, and is created with O_EXCL under a name of its own so
// two writers never share one.
#include "tools/animtools/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AtomicFile::~AtomicFile()
{
    Discard();
}

// The first reason wins: later calls leave `error` as it is, so a follow-on failure cannot hide
// the cause. The text is built from `path`, which Open sets before anything can fail.
bool AtomicFile::Fail(const std::string& reason)
{
    if (error.empty())
        error = "cannot write " + path + ": " + reason;
    return false;
}

bool AtomicFile::Open(const std::string& path)
{
    Discard();
    this->path = path;
    temporary.clear();
    error.clear();

    // A link is followed: the file it names is the one replaced.
    std::string target = path;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            target = resolved;
    }
    // A target that does not exist yet fails this stat and goes on to the temporary. For a device
    // or pipe `temporary` stays empty, which is how Commit and Discard know to skip the sync, the
    // rename and the unlink.
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            return Fail("it is a folder");
        file = fopen(target.c_str(), "wb");
        return file != nullptr || Fail(strerror(errno));
    }

    const size_t slash = target.find_last_of('/');
    // The slash stays with the folder: "out/a.png" gives "out/" and "a.png", and process 1234
    // first tries "out/.a.png.1234-0.part". Without a slash the folder is empty and the name is
    // relative to the working directory.
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; attempt++) {
        const std::string name = folder + "." + base + "." + std::to_string(getpid()) + "-" +
                                 std::to_string(attempt) + ".part";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(strerror(errno));
        }
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            // Saved first, since close and unlink may overwrite errno.
            const int why = errno;
            close(fd);
            unlink(name.c_str());
            return Fail(strerror(why));
        }
        // Set only once the file is ours, so Discard never unlinks a name another writer holds.
        temporary = name;
        this->path = path;
        renameTo = target;
        return true;
    }
    return Fail("no free temporary name beside it");
}

bool AtomicFile::Write(const void* data, size_t size)
{
    if (file == nullptr)
        return Fail("it is not open");
    if (!error.empty())
        return false;
    if (size > 0 && fwrite(data, 1, size, file) != size)
        return Fail(strerror(errno));
    return true;
}

bool AtomicFile::Print(const char* format, ...)
{
    if (file == nullptr)
        return Fail("it is not open");
    if (!error.empty())
        return false;
    va_list args;
    va_start(args, format);
    const int written = vfprintf(file, format, args);
    va_end(args);
    return written >= 0 || Fail(strerror(errno));
}

bool AtomicFile::Commit()
{
    if (file == nullptr)
        return Fail("it is not open");
    // A write made by a library through Stream() shows only in the
    // stream's error flag; the flush and the close give what is left.
    int why = 0;
    // -1 means `error` already holds the reason: nothing is flushed or renamed, but the stream is
    // still closed and the temporary removed. Otherwise the order matters: flush hands the bytes
    // to the system, fsync puts them on disk, and only then may the rename expose them.
    if (!error.empty())
        why = -1;
    else if (ferror(file))
        why = errno != 0 ? errno : EIO;
    else if (fflush(file) != 0)
        why = errno;
    else if (!temporary.empty() && fsync(fileno(file)) != 0 && errno != EINVAL)
        why = errno;
    // Runs even after a failure, to release the stream; an earlier reason is kept.
    if (fclose(file) != 0 && why == 0)
        why = errno;
    file = nullptr;
    if (why == 0 && !temporary.empty() && rename(temporary.c_str(), renameTo.c_str()) != 0)
        why = errno;
    if (why != 0) {
        if (why > 0)
            Fail(strerror(why));
        if (!temporary.empty())
            unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    // The name is gone after the rename, so the destructor's Discard must find nothing to remove.
    temporary.clear();
    return true;
}

// Leaves `error` readable. Bytes already sent to a file written in place are not taken back.
void AtomicFile::Discard()
{
    if (file != nullptr) {
        fclose(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
}
