#include <gtest/gtest.h>

#include "platform/InputManager.h"

TEST(InputManager, UnknownKeyIsUpAndAddsNoEntry)
{
    InputManager input;
    EXPECT_FALSE(input.isKeyDown(119));
    EXPECT_TRUE(input.keyMap.empty());
}

TEST(InputManager, StateIsALevelAndTheLastEventCounts)
{
    InputManager input;
    input.pressKey(0x4000004F);
    input.update();
    EXPECT_TRUE(input.isKeyDown(0x4000004F));  // still down a frame later
    input.pressKey(0x4000004F);                // key repeat changes nothing
    EXPECT_TRUE(input.isKeyDown(0x4000004F));

    input.pressKey(98);
    input.releaseKey(98);  // pressed and released within one batch
    EXPECT_FALSE(input.isKeyDown(98));
    EXPECT_EQ(input.keyMap.count(98), 1u);
}

TEST(InputManager, MouseButtonsAreKeysAndCoordsAreKept)
{
    InputManager input;
    input.pressKey(1);
    EXPECT_TRUE(input.isKeyDown(1));
    input.setMouseCoords(12.0f, 34.0f);
    EXPECT_EQ(input.mouseCoords, glm::vec2(12.0f, 34.0f));
}

TEST(InputManager, UpdateCopiesStatesAndKeepsOldEntries)
{
    InputManager input;
    input.previousKeyMap[5] = true;
    input.pressKey(7);
    input.update();
    EXPECT_TRUE(input.previousKeyMap.at(7));
    EXPECT_TRUE(input.previousKeyMap.at(5));
    input.releaseKey(7);
    input.update();
    EXPECT_FALSE(input.previousKeyMap.at(7));
}
