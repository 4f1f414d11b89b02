#include "platform/InputManager.h"

void InputManager::pressKey(uint32_t keyID)
{
    keyMap[keyID] = true;
}

void InputManager::releaseKey(uint32_t keyID)
{
    keyMap[keyID] = false;
}

bool InputManager::isKeyDown(uint32_t keyID) const
{
    const auto it = keyMap.find(keyID);
    return it != keyMap.end() && it->second;
}

void InputManager::setMouseCoords(float x, float y)
{
    mouseCoords = glm::vec2(x, y);
}

void InputManager::update()
{
    for (const auto& entry : keyMap)
        previousKeyMap[entry.first] = entry.second;
}
