// The inline display of math.neural: the network the node is connected to and the sizes of its
// model, read again on the pooled UI timer.

#pragma once

#include "radedodade/nodes/math/Neural.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade::math
{

class neural_base::display : public juce::Component, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    display (neural_base* object, vezu::PooledUIUpdater* updater);
    ~display() override;

    /** Makes the neural nodes build this display. */
    static void registerFactory();

    /** Reads the connected network; repaints when what it shows changed. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;

    /** What paint writes. */
    const juce::String& getText() const noexcept { return text; }

private:
    juce::WeakReference<mothernode> object;
    juce::String text;
};

} // namespace radedodade::math
