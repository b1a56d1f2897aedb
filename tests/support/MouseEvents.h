// Mouse events made up for components that tests drive directly, without a window or a pointer.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::test
{

// Positions are relative to c. The dragged flag is taken as given, not worked out from them: pos
// (30, 10) with downPos (10, 10) gives a horizontal drag distance of 20 even when dragged is
// false.
inline juce::MouseEvent mouseEventWith (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> pos,
                                        juce::Point<float> downPos, bool dragged, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // c is both the event component and the originator. Press and event times are both taken now,
    // so a hold lasts about zero.
    return { source,
             pos,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             juce::Time::getCurrentTime(),
             downPos,
             juce::Time::getCurrentTime(),
             clicks,
             dragged };
}

inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                      bool dragged, bool rightButton = false, int clicks = 1)
{
    // Exactly one button and no keyboard modifiers; mouseEventWith takes other combinations.
    const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    return mouseEventWith (c, juce::ModifierKeys (button), pos, downPos, dragged, clicks);
}

} // namespace vezu::test
