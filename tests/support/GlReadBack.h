// GL helpers for the tests: pixels read back from the bound framebuffer,
// GL's error flags, a texture from bytes, and the context released for a while.
#pragma once

#include <cstdint>
#include <vector>

// Reads an RGBA block of the currently bound framebuffer; rows bottom first,
// as GL stores them.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// Drains GL's error flags and returns how many were set.
int drainGlErrors();

// Releases the current GL context for the lifetime of the object (as after the
// window is gone) and makes it current again afterwards.
class ScopedNoGlContext {
public:
    ScopedNoGlContext();
    ~ScopedNoGlContext();

private:
    void* window = nullptr;
    void* context = nullptr;
};

// Creates a GL texture from RGBA bytes (rows in texture order: first row is
// v = 0) with repeat wrapping and the given filter; returns its name.
unsigned createRgbaTexture(int width, int height, const std::vector<uint8_t>& rgba, int filter);
