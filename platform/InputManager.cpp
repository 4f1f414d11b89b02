/*
 * Turns key events into state a frame can poll: events write the level and the press count,
 * isKeyDown reads both, and update() closes the frame.
 */
#include "platform/InputManager.h"

void InputManager::pressKey(uint32_t keyID)
{
    bool& down = keyMap[keyID];
    // Key repeat of a held key is no new press.
    if (!down)
        pendingPresses[keyID]++;
    down = true;
}

void InputManager::releaseKey(uint32_t keyID)
{
    // The entry stays in the map as false, so update() carries the release into previousKeyMap
    // too.
    keyMap[keyID] = false;
}

bool InputManager::isKeyDown(uint32_t keyID) const
{
    const auto it = keyMap.find(keyID);
    if (it != keyMap.end() && it->second)
        return true;
    const auto pending = pendingPresses.find(keyID);
    return pending != pendingPresses.end() && pending->second > 0;
}

void InputManager::setMouseCoords(float x, float y)
{
    mouseCoords = glm::vec2(x, y);
}

void InputManager::update()
{
    for (const auto& entry : keyMap)
        previousKeyMap[entry.first] = entry.second;
    for (auto& entry : pendingPresses)
        if (entry.second > 0)
            entry.second--;
}
