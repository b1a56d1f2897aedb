// A knob driven by a connection flashes when its value moves, and its first tick after it is shown
// always counts as a move. A picture of a graph must wait for those flashes to fade, or it depends
// on how long the loop took to get there.

#pragma once

#include "support/MessageLoop.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/ParameterSlider.h"

namespace vezu::test
{

/** False when a showing knob below the component still flashes after the ceiling (a value that
    keeps moving). */
inline bool pumpUntilKnobFlashesFade (juce::Component& c, int timeoutMs = 20000)
{
    return pumpUntil (
        [&]
        {
            juce::Array<radedodade::ParameterSlider*> knobs;
            radedodade::GraphLookup::collectVisibleComponentsOfClass (knobs, &c);

            for (auto* k : knobs)
                if (k->getFlashAlpha() > 0.0f)
                    return false;

            return true;
        },
        timeoutMs);
}

} // namespace vezu::test
