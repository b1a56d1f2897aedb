// The base of the displays a node shows inside its box: a component ticked by the pooled UI
// timer, with a weak reference to the object it watches (a node, a data slot ...). The object
// may be null or go away at any time; the display then shows its empty state.
//
// Message thread only.

#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

template <class T> class RadedodadeExtraComponent : public juce::Component, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    /** The timer starts at once when there is an updater. */
    RadedodadeExtraComponent (T* observed, vezu::PooledUIUpdater* updater)
        : SimpleTimer (updater, updater != nullptr), object (observed)
    {
    }

    ~RadedodadeExtraComponent() override
    {
        object = nullptr;
        stop();
        detachFromUpdater();
    }

    T* getObject() const { return object.get(); }

protected:
    juce::WeakReference<T> object;
};

} // namespace radedodade
