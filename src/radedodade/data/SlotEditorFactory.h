// Where node types find the inline editor of their data slot. The editors live in the interface
// layer, which installs the function when the plug-in starts; until then nodes show none.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class PooledUIUpdater;
}

namespace radedodade::data::pimpl
{

class dynamic_base;

struct slot_editor_factory
{
    /** A new editor for the slot's kind (the caller owns it), with a modulation drag source
        when asked; null for a kind without one. Message thread. */
    using Function = juce::Component* (*) (dynamic_base* slot, vezu::PooledUIUpdater* updater, bool withDragSource);

    static void set (Function f) noexcept;

    /** Null while no function is installed or without a slot. */
    static juce::Component* create (dynamic_base* slot, vezu::PooledUIUpdater* updater, bool withDragSource);
};

} // namespace radedodade::data::pimpl
