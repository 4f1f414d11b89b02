// Reads a whole file into memory when it is a regular file, and no more of it
// than a given number of bytes. A directory, FIFO, device or socket (also
// behind a symlink) is refused from its stat() before it is opened for
// reading, so a FIFO cannot block the program and /dev/zero cannot fill its
// memory; the bound ends a file that grows while it is read, or a /proc
// file whose size says 0.
#pragma once

#include <cstddef>
#include <string>

class RegularFile {
public:
    enum class Result {
        Read,       // bytes holds the whole file
        Missing,    // stat() fails: no such file, or no way to it
        NotRegular, // a directory, FIFO, device or socket
        CannotOpen, // a regular file that open() refuses
        TooLarge,   // more than maxBytes, by its size or by what was read
        ReadError,  // read() failed part way
    };

    // Replaces bytes with the file's contents; on any other result than Read
    // bytes is left empty. Reads at most maxBytes + 1 bytes.
    static Result readAll(const std::string& path, size_t maxBytes, std::string& bytes);

    // Opens path for reading when it is a regular file whose size is at most
    // maxBytes, with the same checks as Read: a descriptor in blocking mode
    // (the caller closes it) and Read as the result, or -1 and why not.
    static int openBounded(const std::string& path, size_t maxBytes, Result& result);

    // Whether path names a regular file (following symlinks), from stat() alone.
    static bool isRegular(const std::string& path);
};
