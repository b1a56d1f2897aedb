// The combo box node editors show a text node property with (a "mode" out of a fixed list).
// A choice writes the property (undoable); a change from anywhere else reaches the box
// asynchronously and is shown without notification, so it never writes back.

#pragma once

#include "radedodade/core/NodeProperty.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"

namespace radedodade
{

class ComboBoxWithModeProperty : public juce::ComboBox, private juce::ComboBox::Listener
{
public:
    ComboBoxWithModeProperty (const juce::String& defaultText, const juce::Identifier& propertyId);
    ~ComboBoxWithModeProperty() override;

    /** Fills the items (ids from 1) and binds the property of the node; only the first call counts.
        Message thread. */
    void initModes (const juce::StringArray& modeNames, NodeBase* node);

    NodePropertyT<juce::String>& getModeProperty() noexcept { return modeProperty; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void valueTreeCallback (const juce::Identifier& id, const juce::var& newValue);

    bool initialised = false;
    juce::UndoManager* undoManager = nullptr;
    NodePropertyT<juce::String> modeProperty;
    vezu::RadedodadeComboBoxLookAndFeel laf;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComboBoxWithModeProperty)
};

} // namespace radedodade
