// Fuzz target for the text animation loader: each input is an animation file
// as it is, loaded, checked and played by LoaderFuzz (in a private folder
// with no sheet, the game's rescale; see LoaderFuzz.h).
#include <cstdint>
#include <string>

#include "tests/fuzz/LoaderFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoaderFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoaderFuzz::Run(std::string(reinterpret_cast<const char*>(data), size), 48, 1 << 30);
    return 0;
}
