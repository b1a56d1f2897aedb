// Presses a mouse button through the X server: the event reaches the component's window as a
// real press would and goes through JUCE's X11 peer, so tests can check the buttons JUCE has no
// component-level call for (8 back, 9 forward).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::test
{

/** Sends a press and a release of the X button at the position (the component's coordinates)
    to the window of the component's peer, then runs the message loop while the server delivers
    them. False without an X display or a peer. */
bool pressXMouseButton (juce::Component& c, juce::Point<int> position, unsigned int button);

} // namespace vezu::test
