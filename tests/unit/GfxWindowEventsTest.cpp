// Window state kept from SDL window events; needs no window.
#include <gtest/gtest.h>

#include "platform/GfxWindow.h"

TEST(GfxWindow, WindowEventsUpdateTheState)
{
    GfxWindow w; // never initialised: only its fields change
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The steps add up on one window and are checked only after the last. Only the size change
    // carries numbers: the zeros in the later events must not overwrite 640 x 480.
    const struct {
        Uint8 event;
        int data1, data2;
    } steps[] = {
        {SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480}, {SDL_WINDOWEVENT_MINIMIZED, 0, 0},
        {SDL_WINDOWEVENT_HIDDEN, 0, 0},           {SDL_WINDOWEVENT_ENTER, 0, 0},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0},
    };
    for (const auto& s : steps) {
        e.window.event = s.event;
        e.window.data1 = s.data1;
        e.window.data2 = s.data2;
        w.handleWindowEvent(e);
    }
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    EXPECT_TRUE(w.minimized);
    EXPECT_TRUE(w.hidden);
    EXPECT_FALSE(w.visible());
    EXPECT_TRUE(w.mouseFocus);
    EXPECT_TRUE(w.keyboardFocus);

    // Restored but still unmapped, then mapped: visible only once both are undone.
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    w.handleWindowEvent(e);
    // Restoring ends only the minimized state; the earlier hidden event still holds until the
    // window is shown.
    EXPECT_FALSE(w.visible());
    e.window.event = SDL_WINDOWEVENT_SHOWN;
    w.handleWindowEvent(e);
    EXPECT_TRUE(w.visible());
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    w.handleWindowEvent(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    w.handleWindowEvent(e);
    // Each flag set by the first steps has now been undone by its opposite event: restored, shown,
    // leave and focus lost.
    EXPECT_FALSE(w.minimized);
    EXPECT_FALSE(w.hidden);
    EXPECT_FALSE(w.mouseFocus);
    EXPECT_FALSE(w.keyboardFocus);

    // Everything but the type is zero, so the width below must still be the one from the first
    // step.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    w.handleWindowEvent(key); // not a window event: ignored
    EXPECT_EQ(w.width, 640);
    w.window = nullptr;
}

TEST(GfxWindow, DestroyWithoutAWindowIsSafeAndRepeatable)
{
    GfxWindow w;
    w.destroy();
    // The second call meets the state the first one left, and the checks below hold for both calls
    // together.
    w.destroy();
    EXPECT_EQ(w.window, nullptr);
    EXPECT_EQ(w.width, 0);
    EXPECT_EQ(w.height, 0);
    EXPECT_FALSE(w.mouseFocus);
    EXPECT_FALSE(GfxWindow::contextIsCurrent());
}
