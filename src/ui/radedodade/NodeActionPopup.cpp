/*
 * Offers the wrap, surround and export commands of one node box as three icon buttons above two
 * property areas. A click or a letter key opens a menu asynchronously, and the chosen item id
 * travels through performMenuCommand to the box, after which the viewport's overlay is closed. The
 * box, the button and the popup can each disappear while a menu is open, so they are held by weak
 * or safe pointers and looked up again when needed.
 */
#include "ui/radedodade/NodeActionPopup.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/updaters/SafeLambda.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PopupLookAndFeel.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

namespace
{

juce::Path strokedActionIcon (const juce::Path& outline)
{
    return vezu::PathFactory::stroked (outline, 8.0f, true);
}

} // namespace

// Either property area may be null: the loop below skips it, and layout checks for it again. The
// buttons are added first, which makes the wrap button child 0, the one that the Tab key focuses.
NodeActionPopup::NodeActionPopup (NodeComponent* b, std::unique_ptr<juce::Component> nodeArea,
                                  std::unique_ptr<juce::Component> networkArea)
    : box (b), wrapButton ("wrap", this, *this), surroundButton ("surround", this, *this),
      exportButton ("export", this, *this), nodeProperties (std::move (nodeArea)),
      networkProperties (std::move (networkArea))
{
    wrapButton.setTooltip ("Move into container");
    surroundButton.setTooltip ("Surround with Node pair");
    exportButton.setTooltip ("Export Node");

    for (auto* c : { (juce::Component*) &wrapButton, (juce::Component*) &surroundButton,
                     (juce::Component*) &exportButton, nodeProperties.get(), networkProperties.get() })
        if (c != nullptr)
            addAndMakeVisible (c);

    // Without keyboard focus the popup itself would not receive the w, s, e and Tab keys handled
    // in keyPressed.
    setWantsKeyboardFocus (true);
}

NodeActionPopup::~NodeActionPopup() = default;

// Returns null when the box has no node. A node without a network still gets a popup, with the
// lower property area left out.
std::unique_ptr<NodeActionPopup> NodeActionPopup::createFor (NodeComponent& b)
{
    auto* node = b.getNode();

    if (node == nullptr)
        return {};

    auto nodeEditor = std::make_unique<PropertyEditor> (
        node, false, node->getValueTree(),
        juce::Array<juce::Identifier>{ PropertyIds::ID, PropertyIds::FactoryPath, PropertyIds::Bypassed }, true);
    std::unique_ptr<PropertyEditor> networkEditor;

    if (auto* network = node->getRootNetwork())
        networkEditor = std::make_unique<PropertyEditor> (
            network->getRootNode(), false, network->getValueTree(),
            juce::Array<juce::Identifier>{ PropertyIds::ID, PropertyIds::FactoryPath }, false);

    // The height has to be summed before the editors are moved into the popup, as both pointers
    // are null afterwards. With a node editor of 100 and a network editor of 60 pixels it is 50 +
    // 100 + 28 + 60 = 238.
    const auto height = buttonBandHeight + nodeEditor->getHeight() + titleHeight +
                        (networkEditor != nullptr ? networkEditor->getHeight() : 0);
    auto popup = std::make_unique<NodeActionPopup> (&b, std::move (nodeEditor), std::move (networkEditor));
    popup->setName ("Node Actions");
    popup->setSize (400, height);
    return popup;
}

// Draws in a square of about 100 x 100 units. Line parts are stroked first and solid rectangles
// are added afterwards, so that the node in the middle stays filled. An unknown key yields an
// empty path.
juce::Path NodeActionPopup::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "wrap")
    {
        // A node dropped into a container frame.
        juce::Path frame;
        frame.addRoundedRectangle (5.0f, 5.0f, 90.0f, 90.0f, 12.0f);
        p = strokedActionIcon (frame);
        p.addRoundedRectangle (30.0f, 35.0f, 40.0f, 30.0f, 5.0f);
    }
    else if (key == "surround")
    {
        // A node between the two halves of a pair.
        auto brackets =
            vezu::PathFactory::polyline ({ { 25.0f, 10.0f }, { 8.0f, 10.0f }, { 8.0f, 90.0f }, { 25.0f, 90.0f } });
        brackets.addPath (
            vezu::PathFactory::polyline ({ { 75.0f, 10.0f }, { 92.0f, 10.0f }, { 92.0f, 90.0f }, { 75.0f, 90.0f } }));
        p = strokedActionIcon (brackets);
        p.addRoundedRectangle (32.0f, 35.0f, 36.0f, 30.0f, 5.0f);
    }
    else if (key == "export")
    {
        // An arrow leaving a box.
        auto outline = vezu::PathFactory::polyline (
            { { 45.0f, 15.0f }, { 10.0f, 15.0f }, { 10.0f, 90.0f }, { 85.0f, 90.0f }, { 85.0f, 55.0f } });
        outline.startNewSubPath (40.0f, 60.0f);
        outline.lineTo (90.0f, 10.0f);
        outline.addPath (vezu::PathFactory::polyline ({ { 60.0f, 10.0f }, { 90.0f, 10.0f }, { 90.0f, 40.0f } }));
        p = strokedActionIcon (outline);
    }

    return p;
}

// The item ids are the command numbers that performMenuCommand passes to the box, so they must
// agree with those in NodeComponent::fillNodeMenu where both offer the same command, such as 9 for
// a chain. The value 0 can't be used as an id, because a dismissed menu reports it.
juce::PopupMenu NodeActionPopup::createMenu (const juce::String& buttonName)
{
    juce::PopupMenu m;

    if (buttonName == "export")
        NodeComponent::addMenuSection (m, "Export Node",
                                       { { 1, "Export as custom CPP class" },
                                         { 2, "Export as project CPP class" },
                                         { 3, "Export as Base64 snippet" },
                                         { 4, "Export as template" },
                                         { 5, "Create screenshot" } });
    else if (buttonName == "wrap")
        NodeComponent::addMenuSection (m, "Move into container",
                                       { { 9, "Wrap into chain" },
                                         { 10, "Wrap into split" },
                                         { 11, "Wrap into multi" },
                                         { 12, "Wrap into frame" },
                                         { 13, "Wrap into fix32" },
                                         { 14, "Wrap into midichain" },
                                         { 16, "Wrap into clone" },
                                         { 15, "Wrap into nomidi" },
                                         { 17, "Wrap into soft bypass" },
                                         { 18, "Wrap into oversample4" } });
    else if (buttonName == "surround")
        NodeComponent::addMenuSection (m, "Surround with Node pair",
                                       { { 19, "Surround with feedback" }, { 20, "Surround with M/S" } });

    return m;
}

void NodeActionPopup::performMenuCommand (int result)
{
    if (result == 0)
        return;

    // The box may have been deleted while the menu was open. The command is then dropped, but the
    // overlay is still closed.
    auto* b = box.getComponent();

    if (b != nullptr)
        b->handleNodeMenuCommand (result);

    // Closing the modal window may delete this popup: nothing of it is used afterwards.
    auto* viewport = b != nullptr ? b->findParentComponentOfClass<vezu::ZoomableViewport>() : nullptr;

    // Without a box, or with one outside a viewport, the search starts from the popup's own
    // parents instead.
    if (viewport == nullptr)
        viewport = findParentComponentOfClass<vezu::ZoomableViewport>();

    if (viewport != nullptr)
        viewport->showInOverlay (nullptr, {});
}

// Names other than "surround" and "export" give the wrap button, so a reference can be returned
// for unknown names too.
juce::Button& NodeActionPopup::getButton (const juce::String& name)
{
    if (name == "surround")
        return surroundButton;

    if (name == "export")
        return exportButton;

    return wrapButton;
}

// Cuts the area from top to bottom: button band, node properties, title, and the rest for the
// network properties. The node editor keeps the height it already has. At a width of 400 each
// button is centred in a column of 133 pixels. The jmin calls limit each strip to the space left,
// so a popup that is too short squeezes the lower parts to nothing.
void NodeActionPopup::resized()
{
    auto area = getLocalBounds();
    auto band = area.removeFromTop (juce::jmin (area.getHeight(), buttonBandHeight));
    const auto third = band.getWidth() / 3;

    for (auto* b : { &wrapButton, &surroundButton, &exportButton })
        b->setBounds (band.removeFromLeft (third).withSizeKeepingCentre (buttonSize, buttonSize));

    if (nodeProperties != nullptr)
        nodeProperties->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), nodeProperties->getHeight())));

    titleArea = area.removeFromTop (juce::jmin (area.getHeight(), titleHeight));

    if (networkProperties != nullptr)
        networkProperties->setBounds (area);
}

void NodeActionPopup::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xccffffff));
    g.setFont (juce::Font (14.0f));
    g.drawText ("DSP Network Properties", titleArea, juce::Justification::centred);
}

bool NodeActionPopup::keyPressed (const juce::KeyPress& key)
{
    // Lower-casing makes the shortcuts work with Shift or Caps Lock as well.
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    auto* button = c == 'w' ? &wrapButton : c == 's' ? &surroundButton : c == 'e' ? &exportButton : nullptr;

    if (button != nullptr)
    {
        // triggerClick takes the same route as a mouse click, so a shortcut ends up in
        // buttonClicked too.
        button->triggerClick();
        return true;
    }

    // Tab with Shift, Ctrl or Alt is left unhandled and can be used by a parent component.
    if (key.getKeyCode() == juce::KeyPress::tabKey && !key.getModifiers().isShiftDown() &&
        !key.getModifiers().isCtrlDown() && !key.getModifiers().isAltDown())
    {
        if (auto* first = getChildComponent (0))
            first->grabKeyboardFocus();

        return true;
    }

    return false;
}

// Opens the menu after the button's own click handling has returned. The name is copied and the
// button held by a safe pointer, because the button may no longer exist when the call runs; the
// menu then opens without a target component.
void NodeActionPopup::buttonClicked (juce::Button* b)
{
    const auto name = b->getName();
    juce::Component::SafePointer<juce::Button> safeButton (b);

    vezu::SafeAsyncCall::callAsync<NodeActionPopup> (*this,
                                                     [name, safeButton] (NodeActionPopup& popup)
                                                     {
                                                         // The menu doesn't own its look-and-feel and stays
                                                         // open after this lambda has ended, so the object
                                                         // must be static; a local one would leave the menu
                                                         // with a dangling pointer.
                                                         static vezu::PopupLookAndFeel menuLook;
                                                         auto m = createMenu (name);
                                                         m.setLookAndFeel (&menuLook);

                                                         auto options = juce::PopupMenu::Options();

                                                         if (auto* target = safeButton.getComponent())
                                                             options = options.withTargetComponent (target);

                                                         // The result arrives when the user chooses or
                                                         // dismisses, possibly after the popup has been
                                                         // deleted. The weak reference turns that case into a
                                                         // no-op.
                                                         juce::WeakReference<NodeActionPopup> safePopup (&popup);
                                                         m.showMenuAsync (options,
                                                                          [safePopup] (int result)
                                                                          {
                                                                              if (auto* p = safePopup.get())
                                                                                  p->performMenuCommand (result);
                                                                          });
                                                     });
}

} // namespace radedodade
