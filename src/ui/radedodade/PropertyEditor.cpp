#include "ui/radedodade/PropertyEditor.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/PropertyWidgets.h"

namespace radedodade
{

namespace
{

juce::String nodePropertyShortName (const juce::String& id)
{
    return id.containsChar ('.') ? id.fromLastOccurrenceOf (".", false, false) : id;
}

} // namespace

//==============================================================================
void MultiColumnPropertyPanel::addProperty (juce::PropertyComponent* row)
{
    addAndMakeVisible (rows.add (row));
    totalContentHeight += row->getPreferredHeight();
}

void MultiColumnPropertyPanel::resized()
{
    auto y = 0;

    for (auto* r : rows)
    {
        if (!r->isVisible())
            continue;

        r->setBounds (0, y, getWidth(), r->getPreferredHeight());
        y += r->getPreferredHeight();
    }
}

//==============================================================================
NodePropertyComponent::Comp::Comp (const juce::ValueTree& t, NodeBase* node)
    : network (node != nullptr ? node->getRootNetwork() : nullptr), propertyTree (t)
{
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    value.referTo (propertyTree.getPropertyAsValue (PropertyIds::Value, um, true));

    const auto name = nodePropertyShortName (propertyTree[PropertyIds::ID].toString());

    if (name == "FillMode" || name == "UseResetValue" || name == "UseFreqDomain")
    {
        auto b = std::make_unique<juce::TextButton> ("Enabled");
        b->setClickingTogglesState (true);
        b->getToggleStateValue().referTo (value);
        b->setLookAndFeel (&laf);
        editor = std::move (b);
    }
    else if (name == "Callback")
    {
        // The script's one-parameter inline functions are not reachable from here yet: the
        // list stays empty and the stored name is kept.
        auto box = std::make_unique<juce::ComboBox>();
        box->addListener (this);
        box->setText (value.toString(), juce::dontSendNotification);
        editor = std::move (box);
        value.addListener (this);
    }
    else
    {
        auto e = std::make_unique<juce::TextEditor>();
        e->setLookAndFeel (&laf);
        e->addListener (this);
        e->setText (value.toString(), juce::dontSendNotification);
        editor = std::move (e);
        value.addListener (this);
    }

    addAndMakeVisible (*editor);
}

NodePropertyComponent::Comp::~Comp()
{
    value.removeListener (this);

    // An edit in progress is kept, but only while the network (and its undo manager) exists.
    if (auto* e = dynamic_cast<juce::TextEditor*> (editor.get()))
    {
        e->removeListener (this);

        if (auto* n = network.get();
            n != nullptr && propertyTree.isValid() && propertyTree[PropertyIds::Value].toString() != e->getText())
            propertyTree.setProperty (PropertyIds::Value, e->getText(), n->getUndoManager());
    }

    value.referTo (juce::Value());

    if (editor != nullptr)
        editor->setLookAndFeel (nullptr);

    editor = nullptr;
}

void NodePropertyComponent::Comp::resized()
{
    editor->setBounds (getLocalBounds());
}

void NodePropertyComponent::Comp::comboBoxChanged (juce::ComboBox* box)
{
    value.setValue (box->getText());
}

void NodePropertyComponent::Comp::valueChanged (juce::Value& v)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (editor.get()))
        box->setText (v.toString(), juce::dontSendNotification);
    else if (auto* e = dynamic_cast<juce::TextEditor*> (editor.get()))
        e->setText (v.toString(), juce::dontSendNotification);
}

void NodePropertyComponent::Comp::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    value.setValue (e.getText());
}

void NodePropertyComponent::Comp::textEditorFocusLost (juce::TextEditor& e)
{
    value.setValue (e.getText());
}

void NodePropertyComponent::Comp::textEditorEscapeKeyPressed (juce::TextEditor& e)
{
    e.setText (value.toString(), juce::dontSendNotification);
}

NodePropertyComponent::NodePropertyComponent (const juce::ValueTree& t, NodeBase* node)
    : juce::PropertyComponent (t[PropertyIds::ID].toString(), 25), comp (t, node)
{
    addAndMakeVisible (comp);
}

//==============================================================================
PropertyEditor::PropertyEditor (NodeBase* node, bool, const juce::ValueTree& tree,
                                const juce::Array<juce::Identifier>& hiddenIds, bool includeNodeProperties)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    juce::Array<juce::PropertyComponent*> collected;

    // The defaults are added first: the ids to show are those of the prepared tree.
    addMissingParameterProperties (tree, um);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);

        if (!hiddenIds.contains (id))
            collected.add (createPropertyComponent (tree, id, um).release());
    }

    if (includeNodeProperties && node != nullptr)
    {
        auto properties = node->getValueTree().getOrCreateChildWithName (PropertyIds::Properties, um);

        for (auto p : properties)
            collected.add (new NodePropertyComponent (p, node));
    }

    panel.useTwoColumns = false;

    for (auto* c : collected)
        panel.addProperty (c);

    addAndMakeVisible (panel);
    panel.setLookAndFeel (&laf);
    setSize (400, panel.getTotalContentHeight());
}

PropertyEditor::~PropertyEditor()
{
    panel.setLookAndFeel (nullptr);
}

void PropertyEditor::resized()
{
    panel.setBounds (getLocalBounds());
}

} // namespace radedodade
