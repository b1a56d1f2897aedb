/*
 * Shows a container parameter as a knob with a drag handle and keeps its range warning and
 * modulation mark in step with the value tree. Listeners set up in the constructor call back
 * asynchronously: range and connection changes lead to the range checks, ExternalModulation
 * changes to the sticker's update. The sticker is no component, so the slider paints it and is
 * repainted by it. The handle and the slider share the dragging flag, which keeps one mouse
 * gesture from starting several drags. Range copies and removals go through the network's undo
 * manager and reach the network by weak reference, as both finish in a later callback.
 */
#include "ui/radedodade/MacroParameterSlider.h"

#include "radedodade/core/DragDescription.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/gui/PathFactory.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

constexpr juce::uint32 macroEditColour = 0xFF90FFB1;

// The properties whose change makes the slider compare ranges again; the network-wide listener and
// the one on the slider's own parameter share this list.
const juce::Array<juce::Identifier>& macroRangeIds()
{
    static const juce::Array<juce::Identifier> ids{ PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::StepSize,
                                                    PropertyIds::SkewFactor };
    return ids;
}

// Compares exactly, without a tolerance: an end of 1.0 against 1.0001 is a mismatch. Both sides
// come from readRangeFromTree, so equal stored values compare as equal.
bool macroRangesMatch (const ParameterRange& a, const ParameterRange& b)
{
    return a.range.start == b.range.start && a.range.end == b.range.end && a.range.skew == b.range.skew &&
           a.range.interval == b.range.interval && a.inverted == b.inverted;
}

juce::Path macroWarningPath()
{
    juce::Path p;
    p.addTriangle (50.0f, 0.0f, 0.0f, 90.0f, 100.0f, 90.0f);
    juce::Path mark;
    mark.addRectangle (45.0f, 28.0f, 10.0f, 36.0f);
    mark.addEllipse (44.0f, 70.0f, 12.0f, 12.0f);
    p.addPath (mark);
    // Even-odd filling cuts the mark out of the triangle: its bar and dot lie inside the outline,
    // so their points are enclosed twice and stay empty.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path macroOffsetPath()
{
    // An arrow up over a bar: the value moved by the modulation.
    juce::Path p;
    p.addTriangle (50.0f, 0.0f, 15.0f, 45.0f, 85.0f, 45.0f);
    p.addPath (vezu::PathFactory::rectangles ({ { 40.0f, 45.0f, 20.0f, 30.0f }, { 0.0f, 85.0f, 100.0f, 15.0f } }));
    return p;
}

/** Every tree below the root (the root included) in depth-first child order. */
template <typename F> void forEachMacroTree (const juce::ValueTree& root, F&& f)
{
    // A true result skips the children of this tree only. The loop of the caller one level up
    // still goes on to the siblings, so a callback that wants to stop must keep returning true.
    if (f (root))
        return;

    for (auto c : root)
        forEachMacroTree (c, f);
}

/** The first tree (depth first) the predicate accepts. */
template <typename P> juce::ValueTree findMacroTree (const juce::ValueTree& root, P&& predicate)
{
    juce::ValueTree found;
    forEachMacroTree (root,
                      [&] (const juce::ValueTree& t)
                      {
                          // The walk still reaches siblings after a hit, so the check on found
                          // keeps the first match from being overwritten and spares further
                          // predicate calls.
                          if (!found.isValid() && predicate (t))
                              found = t;

                          return found.isValid();
                      });
    return found;
}

// Gives transparent black for a node without a colour property. Callers test for an alpha of 0 and
// then keep the colour they had.
juce::Colour firstVisibleNodeColour (const juce::var& v)
{
    if (v.isVoid())
        return {};

    return getColourFromVar (v);
}

} // namespace

// Held in a replaceable function object. The answer comes through a callback, so code that asks
// must not count on the slider still existing when it runs.
std::function<void (const juce::String&, const juce::String&, std::function<void (bool)>)>
    MacroParameterSlider::askToCopyRange =
        [] (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
{ vezu::AlertHelpers::showOkCancelWindowAsync (title, text, 0, std::move (answer)); };

//==============================================================================
MacroParameterSlider::Dragger::Dragger (MacroParameterSlider& p) : parent (p), icon (p.createPath ("drag"))
{
    setTooltip ("Drag to control other sliders");
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void MacroParameterSlider::Dragger::paint (juce::Graphics& g)
{
    const auto down = isMouseButtonDown();
    // Opacity is 0.3 at rest and 0.5 under the mouse or during a drag; a pressed button adds 0.5,
    // so the sum is at most 1.0, the upper limit withAlpha accepts.
    auto alpha = (isMouseOver() || parent.dragging) ? 0.5f : 0.3f;

    if (down)
        alpha += 0.5f;

    g.setColour (juce::Colour (down ? macroEditColour : 0xFFFFFFFFu).withAlpha (alpha));
    g.fillPath (icon);
}

// Takes a fresh path on each resize because scalePathToArea changes the path it is given. The icon
// is a square of at most 16 pixels, centred across the width: in a handle 60 wide and 20 high it
// starts at x = 22.
void MacroParameterSlider::Dragger::resized()
{
    const auto s = juce::jmin (getHeight(), 16);
    icon = parent.createPath ("drag");
    vezu::PathFactory::scalePathToArea (
        icon, juce::Rectangle<int> ((getWidth() - s) / 2, 0, juce::jmax (s, 0), juce::jmax (s, 0)).toFloat());
}

// Runs for each mouse move. Scrolling and the graph repaint happen every time, also once the drag
// is under way, while the code after the dragging check runs until a drag has been started.
void MacroParameterSlider::Dragger::mouseDrag (const juce::MouseEvent& e)
{
    vezu::ZoomableViewport::checkDragScroll (e, false);
    parent.knob.repaintParentGraph();

    if (parent.dragging)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto description = parent.createDragDescription();

    // Leaves the dragging flag unset, so the next move of the same gesture tries again.
    if (container == nullptr || description.isVoid())
        return;

    // Stays set until mouseUp. Without it the next mouse move would call startDragging again.
    parent.dragging = true;
    container->startDragging (description, this,
                              juce::ScaledImage (ModulationSourceBaseComponent::createDragImage(), 1.0), false);
}

// Also runs after a plain click that started no drag; clearing the flag then changes nothing. The
// true passed to checkDragScroll, against false in mouseDrag, marks the end of the gesture.
void MacroParameterSlider::Dragger::mouseUp (const juce::MouseEvent& e)
{
    parent.dragging = false;
    vezu::ZoomableViewport::checkDragScroll (e, true);
    parent.knob.repaintParentGraph();
    repaint();
}

//==============================================================================
MacroParameterSlider::ExternalModulationSticker::ExternalModulationSticker (MacroParameterSlider& p, DspNetwork* n,
                                                                            int parameterIndex)
    : parent (p), index (parameterIndex), network (n)
{
    // Without a network or a root parameter at this index no listener is attached. Mode stays 0
    // and slot -1, so paint draws nothing until an update finds a mode.
    if (n == nullptr)
        return;

    // The parameter is looked up by index in the network's root node, whichever container the
    // slider itself belongs to.
    const auto rootParameter = n->getValueTree()
                                   .getChildWithName (PropertyIds::Node)
                                   .getChildWithName (PropertyIds::Parameters)
                                   .getChild (parameterIndex);

    if (!rootParameter.isValid())
        return;

    modeListener.setCallback (rootParameter, { PropertyIds::ExternalModulation },
                              vezu::valuetree::AsyncMode::Asynchronously,
                              [this] (const juce::Identifier&, const juce::var&) { update(); });
    // Connections count as well as the mode, since update derives both the colour and the warning
    // from whether the slot is in use.
    connectionListener.setCallback (rootParameter.getChildWithName (PropertyIds::Connections),
                                    vezu::valuetree::AsyncMode::Asynchronously,
                                    [this] (const juce::ValueTree&, bool) { update(); });
}

// Any other name gives an empty path, so a mode without a case here is drawn as its number alone.
juce::Path MacroParameterSlider::ExternalModulationSticker::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "combined" || key == "offset")
    {
        p = macroOffsetPath();
    }
    else if (key == "gain")
    {
        // A rising ramp.
        p.addTriangle (0.0f, 100.0f, 100.0f, 0.0f, 100.0f, 100.0f);
    }
    else if (key == "pan")
    {
        p.addTriangle (0.0f, 50.0f, 35.0f, 20.0f, 35.0f, 80.0f);
        p.addTriangle (100.0f, 50.0f, 65.0f, 20.0f, 65.0f, 80.0f);
        p.addRectangle (35.0f, 42.0f, 30.0f, 16.0f);
    }
    else if (key == "warning")
    {
        p = macroWarningPath();
    }

    return p;
}

// Reads mode and slot from the network's modulation table, then picks the colour from the node
// that uses the slot, and last replaces icon and colour if the slot's use is not clear. Once the
// network is gone it returns the slot found last and changes nothing.
int MacroParameterSlider::ExternalModulationSticker::update()
{
    auto* n = network.get();

    if (n == nullptr)
        return slot;

    const auto& table = n->getModulationProperties();
    // An index outside the table is treated as unmodulated: mode 0 and slot -1. The slot is also
    // -1 while nothing is registered, whatever the table holds.
    const auto inTable = juce::isPositiveAndBelow (index, modulation::ParameterProperties::numSlots);
    mode = inTable ? table.modes[(size_t) index] : (uint8_t) 0;
    slot = inTable && table.numRegistered > 0 ? (int) table.slotOfParameter[(size_t) index] : -1;

    const auto& modeNames = modulation::getTargetModeNames();
    // The mode is clamped to the list of names, so a value past the end takes the last name
    // instead of reading beyond the list.
    icon = createPath (modeNames[juce::jlimit (0, modeNames.size() - 1, (int) mode)]);
    colour = juce::Colour (0x66FFFFFF);

    const auto networkTree = n->getValueTree();
    const auto extraNode = findMacroTree (
        networkTree,
        [this] (const juce::ValueTree& t)
        {
            if (!t.hasType (PropertyIds::Node) || t[PropertyIds::FactoryPath].toString() != "core.extra_mod")
                return false;

            // The stored value may be an int or a double but must be a whole number: 2 and 2.0
            // both match slot 2, while 2.5 or a text does not.
            const auto p = t.getChildWithName (PropertyIds::Parameters).getChildWithProperty (PropertyIds::ID, "Index");
            const auto v = p[PropertyIds::Value];
            return p.isValid() && (v.isInt() || v.isInt64() || v.isDouble()) && (double) v == (double) (int) v &&
                   (int) v == slot;
        });

    if (extraNode.isValid())
        if (const auto c = firstVisibleNodeColour (extraNode[PropertyIds::NodeColour]); c.getAlpha() != 0)
            colour = c;

    // The range check must come before the two array reads: slot can be -1, which cast to size_t
    // would index far outside them.
    const auto usedDirectly = table.anyConnected && juce::isPositiveAndBelow (slot, (int) table.numRegistered) &&
                              table.connected[(size_t) slot] != 0 && table.parameterOfSlot[(size_t) slot] != -1;

    if (!extraNode.isValid() && usedDirectly)
    {
        // With no core.extra_mod node on the slot, the colour comes from the node that the root
        // parameter's first connection leads to.
        const auto first = networkTree.getChildWithName (PropertyIds::Node)
                               .getChildWithName (PropertyIds::Parameters)
                               .getChild (index)
                               .getChildWithName (PropertyIds::Connections)
                               .getChild (0);
        const auto targetId = first[PropertyIds::NodeId].toString();

        const auto target =
            findMacroTree (networkTree, [&targetId] (const juce::ValueTree& t)
                           { return t.hasType (PropertyIds::Node) && t[PropertyIds::ID].toString() == targetId; });

        // Without a connection targetId is empty and would equal the ID of a node that has none,
        // so such a match is refused here.
        if (target.isValid() && targetId.isNotEmpty())
            if (const auto c = firstVisibleNodeColour (target[PropertyIds::NodeColour]); c.getAlpha() != 0)
                colour = c;
    }

    // True when both or neither hold: the slot is taken by a core.extra_mod node and a direct
    // connection at once, or by nothing. Exactly one user keeps the normal icon. An unmodulated
    // parameter lands here too, but paint skips mode 0.
    if (extraNode.isValid() == usedDirectly)
    {
        icon = createPath ("warning");
        colour = juce::Colour (0xFFBB3434);
    }

    parent.repaint();
    return slot;
}

void MacroParameterSlider::ExternalModulationSticker::paint (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (mode == 0)
        return;

    const auto iconArea = area.withWidth (juce::jmin (area.getWidth(), 10.0f));
    // Scales a copy, so the stored icon keeps its original shape for the next paint.
    auto p = icon;
    vezu::PathFactory::scalePathToArea (p, iconArea);
    g.setColour (colour);
    g.fillPath (p);

    g.setFont (juce::Font (14.0f));
    const juce::Rectangle<float> textArea (iconArea.getRight(), area.getY(),
                                           juce::jmin (area.getWidth() - iconArea.getWidth(), 20.0f), area.getHeight());
    // Slots count from zero and are shown from one: slot 0 reads "1".
    g.drawText (juce::String (slot + 1), textArea, juce::Justification::centredLeft, true);
}

//==============================================================================
MacroParameterSlider::MacroParameterSlider (NodeBase* containerNode, int parameterIndex)
    : knob (containerNode, parameterIndex), warningButton ("warning", this, *this),
      deleteButton ("delete", this, *this), dragger (*this)
{
    // Must exist before onExternalModulationChanged runs below, as that method and the paint and
    // mouse handlers use the sticker without a null check.
    sticker = std::make_unique<ExternalModulationSticker> (
        *this, containerNode != nullptr ? containerNode->getRootNetwork() : nullptr, parameterIndex);

    warningButton.setTooltip ("Source / Target range mismatch. Click to copy the first target range");
    deleteButton.setTooltip ("Remove this parameter");

    addAndMakeVisible (knob);
    addAndMakeVisible (dragger);
    // Added hidden; setEditEnabled shows it.
    addChildComponent (deleteButton);
    addAndMakeVisible (warningButton);
    setWantsKeyboardFocus (true);

    const auto tree = knob.getParameterTree();

    if (auto* network = getNetwork(); network != nullptr && tree.isValid())
    {
        // Listens to the whole network because a target may sit in any node. The callback gets
        // every tree whose range changed, and checkTargetRange ignores those this parameter is not
        // connected to.
        networkRangeListener.setCallback (
            network->getValueTree(), macroRangeIds(), vezu::valuetree::AsyncMode::Asynchronously,
            [this] (juce::ValueTree t, const juce::Identifier&) { checkTargetRange (t); });
        // A change of the own range can affect every comparison, so all targets are checked again
        // rather than one.
        ownRangeListener.setCallback (tree, macroRangeIds(), vezu::valuetree::AsyncMode::Asynchronously,
                                      [this] (const juce::Identifier&, const juce::var&) { checkAllTargetRanges(); });
        connectionsListener.setCallback (getConnectionsTree(), vezu::valuetree::AsyncMode::Asynchronously,
                                         [this] (const juce::ValueTree&, bool)
                                         {
                                             if (getConnectionsTree().getNumChildren() == 0)
                                                 warningButton.setVisible (false);
                                             else
                                                 checkAllTargetRanges();
                                         });
        // Attached to the parent, so a sibling parameter's change arrives here too: it may move
        // this parameter to another slot of the shared table.
        externalModulationListener.setCallback (
            tree.getParent(), { PropertyIds::ExternalModulation }, vezu::valuetree::AsyncMode::Asynchronously,
            [this] (juce::ValueTree t, const juce::Identifier&) { onExternalModulationChanged (t); });
        // Called directly so that knob and sticker have their slot at once, without waiting for an
        // asynchronous callback.
        onExternalModulationChanged (tree);
    }

    // The edit state lives on the parameter object, so a slider built anew for the same parameter
    // comes up in the mode the previous one had.
    if (auto* macro = dynamic_cast<NodeContainer::MacroParameter*> (getParameter()))
        setEditEnabled (macro->editEnabled);
}

// Ends everything that can call back into this object while all its members are still alive. The
// knob may still hold the slider as a mouse listener from edit mode; removing it is harmless if it
// was not registered.
MacroParameterSlider::~MacroParameterSlider()
{
    sticker = nullptr;
    externalModulationListener.stopListening();
    connectionsListener.stopListening();
    ownRangeListener.stopListening();
    networkRangeListener.stopListening();
    knob.removeMouseListener (this);
}

juce::Path MacroParameterSlider::createDragIcon()
{
    // A plug with its cable hanging down.
    juce::Path p;
    p.addEllipse (30.0f, 0.0f, 40.0f, 40.0f);
    p.addRectangle (45.0f, 40.0f, 10.0f, 40.0f);
    p.addTriangle (30.0f, 75.0f, 70.0f, 75.0f, 50.0f, 100.0f);
    return p;
}

// The dragger calls this from the member initialisers, before the listeners and the sticker are
// constructed, so it must not use them. Unknown names give an empty path.
juce::Path MacroParameterSlider::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "warning")
    {
        p = macroWarningPath();
    }
    else if (key == "drag")
    {
        p = createDragIcon();
    }
    else if (key == "delete")
    {
        p = vezu::PathFactory::stroked (vezu::PathFactory::cross ({ 0.0f, 0.0f, 100.0f, 100.0f }), 18.0f);
    }

    return p;
}

juce::var MacroParameterSlider::createDragDescription() const
{
    auto* p = getParameter();
    auto* n = knob.getNode();

    // The void result tells the handle that there is nothing to drag.
    if (p == nullptr || n == nullptr)
        return {};

    // Needs the namespace, because the member function of the same name hides the free one.
    return radedodade::createDragDescription (n->getValueTree()[PropertyIds::ID].toString(), p->getId(), false);
}

DspNetwork* MacroParameterSlider::getNetwork() const
{
    auto* n = knob.getNode();
    return n != nullptr ? n->getRootNetwork() : nullptr;
}

juce::ValueTree MacroParameterSlider::getConnectionsTree() const
{
    // The core gives every macro parameter this child.
    return knob.getParameterTree().getChildWithName (PropertyIds::Connections);
}

void MacroParameterSlider::setEditEnabled (bool shouldBeEnabled)
{
    auto* macro = dynamic_cast<NodeContainer::MacroParameter*> (getParameter());

    // In edit mode the knob is disabled, so that working on the parameter does not turn its value.
    // Leaving the mode enables it first, and refreshConnectionState below may then take that back.
    knob.setEnabled (!shouldBeEnabled);
    editEnabled = shouldBeEnabled;
    deleteButton.setVisible (shouldBeEnabled);

    if (macro != nullptr)
        macro->editEnabled = shouldBeEnabled;

    // Removed in both cases: this ends the forwarding when edit mode is left and keeps a single
    // registration when it is entered twice.
    knob.removeMouseListener (this);

    if (shouldBeEnabled)
    {
        // The true also forwards events of the knob's child components, so moving over them
        // reaches this slider's mouse handlers.
        knob.addMouseListener (this, true);
        knob.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        knob.setMouseCursor (juce::MouseCursor::NormalCursor);
        // A knob driven by a connection stays disabled.
        knob.refreshConnectionState();
    }

    repaint();
}

// At 100 by 60 the handle takes the bottom 20 pixels, the knob the 40 above, and the buttons are
// 18 square in the top corners. When narrow, the delete button gives way: at a width of 30 the
// warning keeps 18 and delete gets 12, so they do not overlap.
void MacroParameterSlider::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto d = juce::jmin (h, 20);
    const auto b = juce::jmin (w, 18);

    knob.getProperties().set ("circleOffsetY", 12.0);
    dragger.setBounds (0, h - d, w, d);
    knob.setBounds (0, 0, w, h - d);
    warningButton.setBounds (w - b, 0, b, juce::jmin (h - d, 18));
    deleteButton.setBounds (0, 0, juce::jmin (w - b, 18), juce::jmin (h - d, 18));
}

void MacroParameterSlider::paintOverChildren (juce::Graphics& g)
{
    if (editEnabled)
    {
        const juce::Rectangle<float> r (2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0),
                                        (float) juce::jmax (getHeight() - 4, 0));
        g.setColour (juce::Colour (0x0D90FFB1));
        g.fillRoundedRectangle (r, 3.0f);

        // The true counts focus held by a child component as well, so the outline stays when the
        // knob has the focus.
        if (hasKeyboardFocus (true))
        {
            g.setColour (juce::Colour (macroEditColour));
            g.drawRoundedRectangle (r, 3.0f, 1.0f);
        }
    }

    // The sticker gets the lowest 10 pixels inside a margin of 7: in a slider 60 high, y from 43
    // to 53. It is drawn after the children and so lies on top of the handle.
    auto area = getLocalBounds().toFloat().reduced (7.0f);
    sticker->paint (g, area.removeFromBottom (juce::jmin (area.getHeight(), 10.0f)));
}

bool MacroParameterSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Returning false passes the key on to the parent components, so combinations with these
    // modifiers stay free for them.
    if (mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::F11Key)
    {
        auto* network = getNetwork();

        if (network == nullptr)
            return true;

        auto& selection = network->getSelection();
        // Must come before the loop: a target that was already selected would be toggled off by
        // the command modifier.
        selection.deselectAll();

        // The command modifier toggles, so a node named by two connections (two of its
        // parameters driven by this macro) is added once: toggling it twice would leave one of
        // the macro's targets unselected.
        juce::Array<NodeBase*> added;

        for (auto c : getConnectionsTree())
            if (auto* n = network->getNodeWithId (c[PropertyIds::NodeId].toString()))
                if (added.addIfNotAlreadyThere (n))
                    network->addToSelection (n, juce::ModifierKeys::commandModifier);

        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        // triggerClick posts the click, so removal takes the same path as a mouse click and starts
        // after this handler has returned.
        deleteButton.triggerClick();
        return true;
    }

    return false;
}

void MacroParameterSlider::buttonClicked (juce::Button* b)
{
    if (b == &warningButton)
        copyFirstTargetRange();
    else if (b == &deleteButton)
        removeParameter();
}

void MacroParameterSlider::mouseEnter (const juce::MouseEvent&)
{
    // Node colours and the Index of a core.extra_mod node have no listener here, so a visible
    // sticker is read again when the mouse enters.
    if (sticker->getMode() != 0)
        sticker->update();

    knob.repaintParentGraph();
}

void MacroParameterSlider::mouseExit (const juce::MouseEvent&)
{
    knob.repaintParentGraph();
}

// Accepts any parameter tree of the network. The node is two levels up, above the Parameters list,
// and a connection must name both its ID and the parameter's ID, as parameters of different nodes
// may share a name.
void MacroParameterSlider::checkTargetRange (const juce::ValueTree& parameterTree)
{
    const auto own = readRangeFromTree (knob.getParameterTree());
    const auto parameterId = parameterTree[PropertyIds::ID].toString();
    const auto nodeTree = parameterTree.getParent().getParent();
    const auto nodeId = nodeTree[PropertyIds::ID].toString();
    auto matched = false, differs = false;

    for (auto c : getConnectionsTree())
    {
        if (c[PropertyIds::ParameterId].toString() != parameterId || c[PropertyIds::NodeId].toString() != nodeId ||
            !nodeTree.isValid())
            continue;

        // Parameters with an entry in the property registry are left out of the comparison and do
        // not count as a match.
        if (NodePropertyRegistry::hasEntryForFactoryPath (parameterTree))
            continue;

        matched = true;
        differs |= !macroRangesMatch (own, readRangeFromTree (parameterTree));
    }

    // A tree that matches no connection leaves the button as it is, so range changes elsewhere in
    // the network do not disturb it.
    if (matched)
        warningButton.setVisible (differs);
}

void MacroParameterSlider::checkAllTargetRanges()
{
    if (getConnectionsTree().getNumChildren() == 0)
    {
        warningButton.setVisible (false);
        return;
    }

    auto* n = knob.getNode();

    if (n == nullptr)
        return;

    // Walks the nodes inside this container; the container's own parameters are outside that list.
    // The callback returns false throughout, so the walk descends into nested containers too.
    forEachMacroTree (n->getValueTree().getChildWithName (PropertyIds::Nodes),
                      [this] (const juce::ValueTree& t)
                      {
                          if (t.hasType (PropertyIds::Parameter))
                              checkTargetRange (t);

                          return false;
                      });
}

// Uses the first connection in the list, whichever target raised the warning. It ends without
// asking if the network, the connection, the node or the parameter cannot be found.
void MacroParameterSlider::copyFirstTargetRange()
{
    auto* network = getNetwork();
    const auto first = getConnectionsTree().getChild (0);

    if (network == nullptr || !first.isValid())
        return;

    auto* target = network->getNodeWithId (first[PropertyIds::NodeId].toString());

    if (target == nullptr)
        return;

    const auto targetTree =
        target->getParameterTree().getChildWithProperty (PropertyIds::ID, first[PropertyIds::ParameterId]);

    if (!targetTree.isValid())
        return;

    const auto ownTree = knob.getParameterTree();
    const auto own = readRangeFromTree (ownTree);
    const auto targetRange = readRangeFromTree (targetTree);

    juce::String text;
    text << "Do you want to copy the range of the first target to this parameter?  \n> "
         << "Parameter Range: `" << rangeToString (own) << "`  "
         << "First target Range: `" << rangeToString (targetRange) << "`  ";

    juce::WeakReference<DspNetwork> weakNetwork (network);

    // Captures the trees and a weak network reference but not this slider, which may be deleted
    // before the answer. The range written is the one read before the question, so it is the one
    // the text showed.
    askToCopyRange ("Range mismatch", text,
                    [weakNetwork, ownTree, targetTree, targetRange] (bool ok)
                    {
                        auto* n = weakNetwork.get();

                        if (!ok || n == nullptr)
                            return;

                        auto* um = n->getUndoManager();
                        writeRangeToTree (ownTree, targetRange, um);
                        // The captured trees are const inside the lambda, while setProperty is
                        // not. The temporary copy refers to the same underlying data, so the write
                        // reaches the real parameter.
                        juce::ValueTree (ownTree).setProperty (PropertyIds::Inverted, targetRange.inverted, um);
                        juce::ValueTree (ownTree).setProperty (PropertyIds::TextToValueConverter,
                                                               targetTree[PropertyIds::TextToValueConverter], um);
                    });
}

void MacroParameterSlider::removeParameter()
{
    juce::WeakReference<DspNetwork> weakNetwork (getNetwork());
    auto tree = knob.getParameterTree();

    juce::MessageManager::callAsync (
        [weakNetwork, tree]() mutable
        {
            // The parent is looked up when the message runs: if the parameter was removed in the
            // meantime, for example by a second click, it has none and nothing happens.
            auto parent = tree.getParent();

            if (auto* n = weakNetwork.get(); n != nullptr && parent.isValid())
                parent.removeChild (tree, n->getUndoManager());
        });
}

// Refreshes the sticker for a change of any parameter in the list, but hands the slot to the knob
// only when the changed tree is this slider's own.
void MacroParameterSlider::onExternalModulationChanged (const juce::ValueTree& changed)
{
    const auto slot = sticker->update();

    if (changed == knob.getParameterTree())
        knob.setExternalModulationSlot (slot);

    repaint();
}

} // namespace radedodade
