// Up/down state of keys and mouse buttons (one map, keyed by SDL key code or
// button number) and the last pointer position.
//
// A key's state is a level: down from its key-down event to its key-up event.
// A press that is released again before the frame looks would be lost, so
// every fresh press (up to down) is also counted in pendingPresses, and a key
// with a pending press reads as down until update() has consumed it: a tap
// between two frames counts as one frame of the key held, and two taps as two
// frames.
#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/glm.hpp>

class InputManager {
public:
    void pressKey(uint32_t keyID);
    void releaseKey(uint32_t keyID);
    // Down now, or pressed since the last update and not yet seen by a frame.
    bool isKeyDown(uint32_t keyID) const;
    void setMouseCoords(float x, float y);
    // Called once per frame after the controls: keeps the states in
    // previousKeyMap and consumes one pending press of every key.
    void update();

    glm::vec2 mouseCoords{0.0f, 0.0f};
    std::unordered_map<uint32_t, bool> keyMap;
    std::unordered_map<uint32_t, bool> previousKeyMap;
    // Fresh presses not yet seen by a frame, per key.
    std::unordered_map<uint32_t, int> pendingPresses;
};
