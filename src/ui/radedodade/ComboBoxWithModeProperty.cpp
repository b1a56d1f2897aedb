#include "ui/radedodade/ComboBoxWithModeProperty.h"

#include "radedodade/core/NodeBase.h"
#include "runtime/updaters/SafeLambda.h"

namespace radedodade
{

ComboBoxWithModeProperty::ComboBoxWithModeProperty (const juce::String& defaultText, const juce::Identifier& propertyId)
    : modeProperty (propertyId, defaultText)
{
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffaaaaaa));
    addListener (this);
    setLookAndFeel (&laf);
}

ComboBoxWithModeProperty::~ComboBoxWithModeProperty()
{
    masterReference.clear();
    removeListener (this);
    setLookAndFeel (nullptr);
}

void ComboBoxWithModeProperty::initModes (const juce::StringArray& modeNames, NodeBase* node)
{
    if (initialised)
        return;

    clear (juce::dontSendNotification);
    addItemList (modeNames, 1);

    undoManager = node->getUndoManager();
    modeProperty.initialise (node);
    modeProperty.setAdditionalCallback ([this] (const juce::Identifier& id, const juce::var& v)
                                        { valueTreeCallback (id, v); });
    valueTreeCallback (juce::Identifier ("Value"), modeProperty.getValue());
    initialised = true;
}

void ComboBoxWithModeProperty::comboBoxChanged (juce::ComboBox*)
{
    if (initialised)
        modeProperty.setValue (getText(), undoManager);
}

void ComboBoxWithModeProperty::valueTreeCallback (const juce::Identifier&, const juce::var& newValue)
{
    const auto text = newValue.toString();

    vezu::SafeAsyncCall::callAsync<ComboBoxWithModeProperty> (*this, [text] (ComboBoxWithModeProperty& c)
                                                              { c.setText (text, juce::dontSendNotification); });
}

} // namespace radedodade
