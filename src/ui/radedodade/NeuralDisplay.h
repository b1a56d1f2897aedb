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

    void resized() override;

    /** The model selector on the left, or null before the node is bound. */
    juce::Component* getModelSelector() const noexcept { return selector.get(); }

private:
    juce::WeakReference<mothernode> object;
    std::unique_ptr<juce::Component> selector;
    juce::String text;
};

} // namespace radedodade::math
