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
    EXPECT_TRUE(input.isKeyDown(0x4000004F)); // still down a frame later
    input.pressKey(0x4000004F);               // key repeat changes nothing
    EXPECT_TRUE(input.isKeyDown(0x4000004F));

    input.releaseKey(0x4000004F);
    EXPECT_FALSE(input.isKeyDown(0x4000004F)); // a held key is up once released
}

// A press released before the frame looks still counts: one frame per tap,
// and the key is up again afterwards.
TEST(InputManager, TapsBetweenTwoFramesCountOneFrameEach)
{
    const struct {
        const char* name;
        int taps;
        bool heldAfter; // the last press is not released
    } cases[] = {
        {"one tap", 1, false},
        {"three taps", 3, false},
        {"two taps, then held", 3, true},
    };
    for (const auto& c : cases) {
        InputManager input;
        for (int i = 0; i < c.taps; i++) {
            input.pressKey(98);
            if (i + 1 < c.taps || !c.heldAfter)
                input.releaseKey(98);
        }
        EXPECT_EQ(input.keyMap.at(98), c.heldAfter) << c.name;
        int framesDown = 0;
        for (int frame = 0; frame < 10; frame++) {
            framesDown += input.isKeyDown(98);
            input.update();
        }
        EXPECT_EQ(framesDown, c.heldAfter ? 10 : c.taps) << c.name;
        EXPECT_EQ(input.previousKeyMap.at(98), c.heldAfter) << c.name;
    }
}

TEST(InputManager, KeyRepeatOfAHeldKeyIsNoNewPress)
{
    InputManager input;
    input.pressKey(119);
    input.update();
    for (int i = 0; i < 5; i++)
        input.pressKey(119); // the system's key repeat
    input.releaseKey(119);
    EXPECT_FALSE(input.isKeyDown(119));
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
