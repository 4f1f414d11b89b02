// A file the tools write that appears under its name only when it is
// complete. The bytes go to a temporary file beside it; every write and the
// close are checked, and only then is the temporary renamed over the name.
// On any failure, or when the object goes without Commit, the temporary is
// removed and the old file (if any) is left as it was. `error` then says
// "cannot write PATH: " and the system's reason.
//
// A name that is no regular file (a device such as /dev/stdout, a pipe) is
// written in place, checked the same way, and never removed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts writing `path`. False, with `error` set, when the temporary
    // cannot be made.
    bool Open(const std::string& path);
    // Appends `size` bytes; false (with `error`) once any write has failed.
    bool Write(const void* data, size_t size);
    // Appends text formatted like printf.
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The open stream, for a library that writes through a FILE* itself;
    // what it writes is checked at Commit. nullptr when not open.
    FILE* Stream() const { return file; }
    // Flushes, closes and moves the file into place. False (with `error`,
    // the temporary removed) when anything written did not reach the disk.
    bool Commit();
    // Drops what was written: the temporary is removed.
    void Discard();

    // Records why, in the usual form, unless a reason is already there.
    // Always false, so a caller can `return file.Fail(...)`.
    bool Fail(const std::string& reason);

    std::string path;      // the name the file gets
    std::string temporary; // where it is written ("" for a file written in place)
    std::string error;     // "" while all is well

private:
    FILE* file = nullptr;
    std::string renameTo; // the file the temporary replaces (links followed)
};
