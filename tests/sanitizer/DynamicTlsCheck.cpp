// quib_dynamic_tls_check MODULE
//
// The sanitizer run's leak check must survive what Mesa's libraries do in
// the game's processes: a dlopen'd library's thread-local block allocated by
// malloc. GCC 12's LeakSanitizer, told of such a block by its
// __tls_get_addr hook, takes one that starts 16 bytes past a 4 KiB boundary
// for a block of an old glibc with a size header in front of it, reads the
// allocator's own chunk header as {start, size}, and its leak check at exit
// then scans that range and dies ("Tracer caught signal 11 ... LeakSanitizer
// has encountered a fatal error"). Where the block lands depends on how many
// allocations of its size came first, so in the test suite it struck about
// once in 16 runs. This program puts the block at that offset on purpose and
// exits normally: with the asan test preset's intercept_tls_get_addr=0 the
// leak check passes; without it, it dies.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: quib_dynamic_tls_check MODULE\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    using BlockFunction = char* (*)();
    const auto block = reinterpret_cast<BlockFunction>(dlsym(module, "quibTlsBlock"));
    if (block == nullptr) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    // The block is 24 bytes, served from the allocator's 48-byte chunks, one
    // after the other: allocations of the same size go first until the next
    // chunk's user bytes start 16 bytes past a page boundary.
    std::vector<void*> held;
    held.reserve(100000);
    for (int i = 0; i < 100000; i++) {
        held.push_back(malloc(24));
        if (((reinterpret_cast<uintptr_t>(held.back()) + 48) & 0xFFF) == 0x10)
            break;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(block());
    for (void* p : held)
        free(p);
    if ((at & 0xFFF) != 0x10) {
        fprintf(stderr,
                "the block landed at offset 0x%lx of its page, not 0x10: the check "
                "could not be set up\n",
                static_cast<unsigned long>(at & 0xFFF));
        return 1;
    }
    printf("thread-local block at offset 0x10 of its page\n");
    return 0;
}
