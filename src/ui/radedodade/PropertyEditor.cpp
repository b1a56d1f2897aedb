/*
 * Builds the property rows of a value tree and keeps them bound to that tree. PropertyEditor makes
 * one row per property that is not hidden, takes the widgets from createPropertyComponent() and
 * stacks them in a MultiColumnPropertyPanel; the entries of a node's "Properties" child get a
 * NodePropertyComponent instead. NodePropertyContent listens to the network's selection and makes
 * a fresh PropertyEditor per selected node at each change. Sizes flow upwards: the rows give the
 * panel its height, the panel gives it to the editor, and the editors' sum sets the scrolled
 * content.
 */
#include "ui/radedodade/PropertyEditor.h"

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/interpreter/SpecialData.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "ui/radedodade/PropertyWidgets.h"

namespace radedodade
{

namespace
{

// "a.b.Callback" gives "Callback"; an id without a point is used whole.
juce::String nodePropertyShortName (const juce::String& id)
{
    return id.containsChar ('.') ? id.fromLastOccurrenceOf (".", false, false) : id;
}

/** The one-parameter inline functions of the script that owns the network; none without one. */
juce::StringArray getCallbackNames (DspNetwork* network)
{
    juce::StringArray names;
    // Each link of this chain may be null, and the list then stays empty.
    auto* holder = network != nullptr ? network->getParentHolder() : nullptr;
    auto* script = holder != nullptr ? holder->getHolderScriptProcessor().get() : nullptr;
    auto* engine = script != nullptr ? script->getScriptEngine() : nullptr;

    if (auto* root = engine != nullptr ? engine->getRootObject() : nullptr)
        root->getSpecialData().collectInlineFunctionNames (1, names);

    return names;
}

} // namespace

//==============================================================================
void MultiColumnPropertyPanel::addProperty (juce::PropertyComponent* row)
{
    // The panel owns the row from here on. The height is summed while adding, so the total is
    // known before any layout has run: three rows of 25 give 75.
    addAndMakeVisible (rows.add (row));
    totalContentHeight += row->getPreferredHeight();
}

void MultiColumnPropertyPanel::resized()
{
    auto y = 0;

    for (auto* r : rows)
    {
        // A hidden row leaves no gap; the next one takes its place.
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
    // Without a network there is no undo manager, and edits go into the tree without undo.
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    value.referTo (propertyTree.getPropertyAsValue (PropertyIds::Value, um, true));

    const auto name = nodePropertyShortName (propertyTree[PropertyIds::ID].toString());

    if (name == "FillMode" || name == "UseResetValue" || name == "UseFreqDomain")
    {
        auto b = std::make_unique<juce::TextButton> ("Enabled");
        b->setClickingTogglesState (true);
        // The button's state shares the tree's value, so clicks and outside changes need no
        // listener here.
        b->getToggleStateValue().referTo (value);
        b->setLookAndFeel (&laf);
        editor = std::move (b);
    }
    else if (name == "Callback")
    {
        auto box = std::make_unique<juce::ComboBox>();
        // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
        box->addItemList (getCallbackNames (network.get()), 1);
        box->addListener (this);
        // A stored name that is no longer in the list is still shown as text, and showing it
        // writes nothing back.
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
    // Goes first, so that the write below does not call back into an editor that is about to go.
    value.removeListener (this);

    // An edit in progress is kept, but only while the network (and its undo manager) exists.
    if (auto* e = dynamic_cast<juce::TextEditor*> (editor.get()))
    {
        e->removeListener (this);

        // The comparison keeps an untouched field from adding an undo step.
        if (auto* n = network.get();
            n != nullptr && propertyTree.isValid() && propertyTree[PropertyIds::Value].toString() != e->getText())
            propertyTree.setProperty (PropertyIds::Value, e->getText(), n->getUndoManager());
    }

    value.referTo (juce::Value());

    // The look and feel is a member of this object, so the widget lets go of it before either is
    // destroyed.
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
    // The write comes back at once through valueChanged(), which sets the text without a
    // notification and so ends the loop.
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
    // Leaving the field after the return key writes the same text again, which changes nothing in
    // the tree.
    value.setValue (e.getText());
}

void NodePropertyComponent::Comp::textEditorEscapeKeyPressed (juce::TextEditor& e)
{
    // The stored text is put back, so the focus loss that may follow does not write the discarded
    // one.
    e.setText (value.toString(), juce::dontSendNotification);
}

NodePropertyComponent::NodePropertyComponent (const juce::ValueTree& t, NodeBase* node)
    : juce::PropertyComponent (t[PropertyIds::ID].toString(), 25), comp (t, node)
{
    // PropertyComponent places its first child beside the name, so comp must be the first one
    // added.
    addAndMakeVisible (comp);
}

//==============================================================================
PropertyEditor::PropertyEditor (NodeBase* node, bool, const juce::ValueTree& tree,
                                const juce::Array<juce::Identifier>& hiddenIds, bool includeNodeProperties)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    // These rows have no owner until the loop below hands them to the panel.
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
        // Opening the editor on a node without this child creates it, as a change made through the
        // undo manager.
        auto properties = node->getValueTree().getOrCreateChildWithName (PropertyIds::Properties, um);

        for (auto p : properties)
            collected.add (new NodePropertyComponent (p, node));
    }

    panel.useTwoColumns = false;

    for (auto* c : collected)
        panel.addProperty (c);

    addAndMakeVisible (panel);
    panel.setLookAndFeel (&laf);
    // Comes after the rows are added, because it lays them out. The 400 is a starting width that
    // the owner may change.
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

//==============================================================================
NodePropertyContent::NodePropertyContent (DspNetwork* n) : network (n)
{
    // The false leaves the content with this object, as it is a member and the viewport must not
    // delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);

    if (network != nullptr)
    {
        network->addSelectionListener (this);

        // A panel opened over a selection shows it at once, not only after the next change.
        selectionChanged (network->getSelection().getItemArray());
    }
}

NodePropertyContent::~NodePropertyContent()
{
    // The network may be gone before the panel, hence the weak reference.
    if (auto* n = network.get())
        n->removeSelectionListener (this);

    viewport.setViewedComponent (nullptr, false);
    editors.clear();
}

void NodePropertyContent::selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection)
{
    // Deleting the old editors also stores text still being typed (see ~Comp) before the new rows
    // read the trees.
    editors.clear();
    int y = 0;

    for (auto& s : selection)
    {
        auto* node = s.get();

        if (node == nullptr)
            continue;

        auto* e = editors.add (new PropertyEditor (
            node, false, node->getValueTree(),
            juce::Array<juce::Identifier>{ PropertyIds::ID, PropertyIds::FactoryPath, PropertyIds::Bypassed }, true));
        // Editors of 100 and 75 sit at 0 and 100, and the content becomes 175 high. Before the
        // first layout the width is still 0.
        e->setBounds (0, y, content.getWidth(), e->getHeight());
        content.addAndMakeVisible (e);
        y += e->getHeight();
    }

    content.setSize (content.getWidth(), y);
}

void NodePropertyContent::resized()
{
    viewport.setBounds (getLocalBounds());
    // The scroll bar's width is kept free even while no bar shows, so the rows keep their width
    // when it appears.
    content.setSize (viewport.getWidth() - viewport.getScrollBarThickness(), content.getHeight());

    // The editors were placed at the content's width when they were made.
    for (auto* e : editors)
        e->setSize (content.getWidth(), e->getHeight());
}

} // namespace radedodade
