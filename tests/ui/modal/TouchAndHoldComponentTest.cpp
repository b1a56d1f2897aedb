// A press held for a second on a touch device fires the hold, unless the pointer travelled 8
// pixels or more, the press ended first, or the device type is the desktop's.

#include "support/MessageLoop.h"
#include "ui/modal/TouchAndHoldComponent.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

struct Holder final : TouchAndHoldComponent
{
    void touchAndHold (juce::Point<int> p) override { held.add (p); }
    juce::Array<juce::Point<int>> held;
};

struct ScopedDeviceType
{
    explicit ScopedDeviceType (int type) { DeviceSimulator::setDeviceType (type); }
    ~ScopedDeviceType() { DeviceSimulator::setDesktop(); }
};

} // namespace

TEST (TouchAndHold, FiresOnlyOnATouchDeviceForAPressHeldStill)
{
    {
        Holder desktop;
        desktop.startTouch ({ 5, 5 });
        EXPECT_FALSE (desktop.isHoldPending());
        EXPECT_FALSE (desktop.isTouchEnabled());
    }

    const ScopedDeviceType iPad (DeviceSimulator::iPad);

    struct Case
    {
        const char* what;
        juce::Point<int> movedTo;
        bool fires;
    };

    const Case cases[] = { { "held still", { 10, 10 }, true },
                           { "moved 7 px", { 17, 10 }, true },
                           { "moved 8 px", { 18, 10 }, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Holder h;
        h.startTouch ({ 10, 10 });
        ASSERT_TRUE (h.isHoldPending());
        h.updateTouch (c.movedTo);
        ASSERT_TRUE (pumpUntil ([&] { return !h.isHoldPending(); }));
        ASSERT_EQ (h.held.size(), c.fires ? 1 : 0);

        if (c.fires)
        {
            EXPECT_EQ (h.held[0], juce::Point<int> (10, 10));
        }
    }

    // Released early, or switched off: nothing.
    Holder released;
    released.startTouch ({ 1, 1 });
    released.abortTouch();
    EXPECT_FALSE (released.isHoldPending());

    Holder off;
    off.setTouchEnabled (false);
    off.startTouch ({ 1, 1 });
    EXPECT_FALSE (off.isHoldPending());
    EXPECT_TRUE (released.held.isEmpty() && off.held.isEmpty());
}

} // namespace vezu::test
