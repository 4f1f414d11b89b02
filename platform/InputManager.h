// Up/down state of keys and mouse buttons (one map, keyed by SDL key code or
// button number) and the last pointer position.
#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/glm.hpp>

class InputManager {
public:
    void pressKey(uint32_t keyID);
    void releaseKey(uint32_t keyID);
    bool isKeyDown(uint32_t keyID) const;
    void setMouseCoords(float x, float y);
    void update();

    glm::vec2 mouseCoords{0.0f, 0.0f};
    std::unordered_map<uint32_t, bool> keyMap;
    std::unordered_map<uint32_t, bool> previousKeyMap;
};
