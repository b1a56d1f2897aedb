// JUCE's X11 declarations come with its headers only when asked for before they are read, so
// this file is compiled without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/XServerMouseButtons.h"

namespace vezu::test
{

bool pressXMouseButton (juce::Component& c, juce::Point<int> position, unsigned int button)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* peer = c.getPeer();

    if (windowSystem == nullptr || !windowSystem->isX11Available() || peer == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto scale = peer->getPlatformScaleFactor();
    const auto inPeer = peer->getComponent().getLocalPoint (&c, position).toDouble() * scale;

    XEvent event{};
    auto& press = event.xbutton;
    press.type = ButtonPress;
    press.display = display;
    press.window = window;
    press.time = CurrentTime;
    press.x = juce::roundToInt (inPeer.x);
    press.y = juce::roundToInt (inPeer.y);
    press.button = button;
    press.same_screen = True;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        press.root = x11->xRootWindow (display, x11->xDefaultScreen (display));

        if (x11->xSendEvent (display, window, False, ButtonPressMask, &event) == 0)
            return false;

        // And its release, as a click has: a button JUCE keeps state for would stay held.
        press.type = ButtonRelease;

        if (x11->xSendEvent (display, window, False, ButtonReleaseMask, &event) == 0)
            return false;

        x11->xFlush (display);
    }

    // The events come back through the display connection, which the message loop reads when
    // it has data. A round trip of JUCE's own (a paint) can take them into Xlib's queue first,
    // where they wait for the next data: an event that JUCE ignores (a client message of no
    // type) brings that.
    for (int idle = 0, i = 0; idle < 10 && i < 200; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        juce::XWindowSystemUtilities::ScopedXLock xLock;

        if (x11->xEventsQueued (display, QueuedAlready) == 0)
        {
            ++idle;
            continue;
        }

        idle = 0;
        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.display = display;
        wake.xclient.window = window;
        wake.xclient.format = 32;
        x11->xSendEvent (display, window, False, NoEventMask, &wake);
        x11->xFlush (display);
    }

    return true;
#else
    juce::ignoreUnused (c, position, button);
    return false;
#endif
}

} // namespace vezu::test
