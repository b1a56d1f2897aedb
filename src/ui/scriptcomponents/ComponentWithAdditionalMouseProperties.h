// A component that tells a script's mouse listener more about what lies under the mouse than
// the event's position and buttons (which list row, which button of its own).
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ComponentWithAdditionalMouseProperties
{
public:
    virtual ~ComponentWithAdditionalMouseProperties() = default;

    /** Adds its properties to the script event object built for the event. */
    virtual void attachAdditionalMouseProperties (const juce::MouseEvent& e, juce::var& eventObject) = 0;
};

} // namespace vezu
