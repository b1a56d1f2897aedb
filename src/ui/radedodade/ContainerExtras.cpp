/*
 * Supplies the small panels drawn with container nodes: the bar of a locked container, the clone
 * buttons, the card stack for clones not displayed, and a block size selector. Each panel reaches
 * its node through a weak reference or hands it to a child component, so most handlers look the
 * node up again and do nothing once it is gone. Clicks call the clone node or write a property
 * into its value tree. Layout is pure arithmetic on the current size, and constructors call
 * setSize last because it runs resized() at once on members that must already exist.
 */
#include "ui/radedodade/ContainerExtras.h"

#include "radedodade/containers/BlockSizeNodes.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeContainer.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/ContainerComponent.h"

namespace radedodade
{

namespace
{

// Works in two passes, because the Automated flag tells that a parameter is driven but not from
// where. The first collects node and parameter ID pairs inside the container, the second searches
// the network for connections aimed at those pairs. The result is a snapshot: connections made
// later need another call.
juce::Array<juce::ValueTree> collectExternalConnections (NodeBase& container)
{
    const auto tree = container.getValueTree();
    juce::Array<std::pair<juce::String, juce::String>> pairs;

    // Automated parameters of the nodes inside (not of the locked container itself).
    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
    {
        for (auto child : t)
        {
            if (child.hasType (PropertyIds::Parameter) && (bool) child[PropertyIds::Automated])
            {
                // A parameter sits in a list that belongs to its node, so the node is two levels
                // up.
                const auto owner = child.getParent().getParent();

                if (owner != tree && owner.hasType (PropertyIds::Node))
                    pairs.add ({ owner[PropertyIds::ID].toString(), child[PropertyIds::ID].toString() });
            }

            // Descends into every child, so parameters of nodes nested at any depth are found too.
            walk (child);
        }
    };

    walk (tree);

    juce::Array<juce::ValueTree> result;
    auto* network = container.getRootNetwork();

    // Without a network there is nothing to search, and without pairs nothing could match, so the
    // walk over the whole network is spared.
    if (network == nullptr || pairs.isEmpty())
        return result;

    std::function<void (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t)
    {
        for (auto child : t)
        {
            // ValueTree equality compares the shared object, not the content, so this skips
            // exactly this container's subtree. Connections that start and end inside it are
            // therefore left out, and a container at the top of the network yields an empty list.
            if (child == tree)
                continue;

            if (child.hasType (PropertyIds::Connection))
                for (auto& p : pairs)
                    if (child[PropertyIds::NodeId].toString() == p.first &&
                        child[PropertyIds::ParameterId].toString() == p.second)
                        result.addIfNotAlreadyThere (child);

            find (child);
        }
    };

    find (network->getValueTree());
    return result;
}

} // namespace

//==============================================================================
juce::Path ContainerExtraIcons::createPath (const juce::String& id) const
{
    // Icons are laid out in a box of roughly 100 by 100 units; only their proportions matter where
    // they are scaled to an area later. An unknown key gives an empty path.
    const auto key = getIconKey (id);
    registerId (key);
    juce::Path p;

    if (key == "goto")
    {
        p.addRectangle (10.0f, 40.0f, 50.0f, 20.0f);
        p.addTriangle (55.0f, 15.0f, 95.0f, 50.0f, 55.0f, 85.0f);
    }
    else if (key == "lock")
    {
        juce::Path shackle;
        // Angles run clockwise from twelve o'clock, so minus to plus half pi is the upper half:
        // from (26, 45) over (50, 15) to (74, 45).
        shackle.addCentredArc (50.0f, 45.0f, 24.0f, 30.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
        // createStrokedPath replaces what the target path holds, so the lock's body has to be
        // added after it.
        juce::PathStrokeType (10.0f).createStrokedPath (p, shackle);
        p.addRoundedRectangle (15.0f, 45.0f, 70.0f, 50.0f, 6.0f);
    }
    else if (key == "hide")
    {
        p = vezu::PathFactory::ring ({ 5.0f, 25.0f, 90.0f, 50.0f }, { 35.0f, 35.0f, 30.0f, 30.0f });
    }
    else if (key == "duplicate")
    {
        p.addRectangle (10.0f, 30.0f, 60.0f, 60.0f);
        p.addRectangle (30.0f, 10.0f, 60.0f, 60.0f);
        // With even-odd filling the overlap of the two squares, 30 to 70 on both axes, stays empty
        // and they read as two sheets.
        p.setUsingNonZeroWinding (false);
    }
    else if (key == "delete")
    {
        p.addRectangle (10.0f, 42.0f, 80.0f, 16.0f);
        // The bar's centre is (50, 50), so turning it by 45 degrees each way around that point
        // gives a symmetric cross.
        p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f, 50.0f, 50.0f));
        juce::Path second;
        second.addRectangle (10.0f, 42.0f, 80.0f, 16.0f);
        second.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f, 50.0f, 50.0f));
        p.addPath (second);
    }

    return p;
}

//==============================================================================
LockedContainerExtraComponent::LockedContainerExtraComponent (NodeBase* container)
    : RadedodadeExtraComponent (container, nullptr), gotoButton ("goto", nullptr, *this)
{
    // The click handler captures weak pointers only, since both the node and this component can be
    // deleted while the button's callback still exists.
    juce::WeakReference<NodeBase> target (container);
    juce::Component::SafePointer<LockedContainerExtraComponent> safeThis (this);

    gotoButton.onClick = [safeThis, target]
    {
        if (auto* c = safeThis.getComponent())
            if (auto* g = c->findParentComponentOfClass<DspNetworkGraph>())
                g->setCurrentRootNode (target.get(), true, true);
    };

    // Must be created before setSize below, because resized() scales this path into its place.
    lockPath = createPath ("lock");
    addAndMakeVisible (gotoButton);

    if (container != nullptr)
    {
        connections = collectExternalConnections (*container);

        if (auto* c = dynamic_cast<NodeContainer*> (container))
            hasModSource = c->getLockedModNode() != nullptr;
    }

    // The taller size makes room for the modulation drag strip: 60 is a 22 pixel bar, a 10 pixel
    // gap and a 28 pixel strip. The plain bar keeps the same 22 pixels.
    if (hasModSource)
    {
        dragSource = std::make_unique<ModulationSourceBaseComponent> (nullptr);
        addAndMakeVisible (*dragSource);
        setSize (256, 60);
    }
    else
        setSize (128, 22);
}

LockedContainerExtraComponent::~LockedContainerExtraComponent() = default;

juce::String LockedContainerExtraComponent::getText() const
{
    auto* n = object.get();
    return n != nullptr ? "Locked " + n->getPath().toString() : juce::String();
}

// Repeats the height split of resized(), so the two must change together. At 256 x 60 with a
// modulation source the bar is 60 - (28 + 10) = 22 high; 44 pixels go at each side for the icons,
// leaving 168. The plain 128 x 22 bar leaves 40.
juce::Rectangle<int> LockedContainerExtraComponent::getTextArea() const
{
    const auto h = hasModSource ? juce::jmax (0, getHeight() - (juce::jmin (getHeight(), 28) + 10)) : getHeight();
    auto area = juce::Rectangle<int> (0, 0, getWidth(), h);
    area.removeFromLeft (juce::jmin (area.getWidth(), 2 * h));
    area.removeFromRight (juce::jmin (area.getWidth(), 2 * h));
    return area;
}

void LockedContainerExtraComponent::resized()
{
    const auto w = getWidth();
    auto h = getHeight();

    if (hasModSource)
    {
        // The strip takes its height first and the gap gets what remains, so a very low component
        // ends with h at zero and not below.
        const auto d = juce::jmin (h, 28);

        if (dragSource != nullptr)
            dragSource->setBounds (0, h - d, w, d);

        h -= d;
        h -= juce::jmin (h, 10);
    }

    const auto s = juce::jmin (w, h);
    gotoButton.setBounds (3, 3, juce::jmax (s - 6, 0), juce::jmax (h - 6, 0));

    // The lock gets a square at the right end, limited to the width the button's square leaves. At
    // 256 x 60 with a strip, h is 22 and the icon lands at (239, 5) with a size of 12.
    const auto s2 = juce::jmin (w - s, h);
    vezu::PathFactory::scalePathToArea (
        lockPath, juce::Rectangle<int> (w - s2 + 5, 5, juce::jmax (s2 - 10, 0), juce::jmax (h - 10, 0)).toFloat());

    // Both offsets cancel the component's size: adding half the width to the first gives h + 10,
    // adding the height to the second gives 9. At 256 x 60 with a strip they are -96 and -51.
    getProperties().set ("circleOffsetX", h - getWidth() / 2 + 10);
    getProperties().set ("circleOffsetY", 9 - getHeight());
}

void LockedContainerExtraComponent::paint (juce::Graphics& g)
{
    const auto colour = juce::Colour (0x33FFFFFF);
    const auto area = getTextArea();
    const auto text = getText();
    const juce::Font font (13.0f);

    g.setColour (colour);

    // A path that does not fit with 10 pixels to spare is dropped whole instead of being
    // shortened; the lock is drawn either way.
    if ((int) std::ceil (font.getStringWidthFloat (text)) + 10 < area.getWidth())
    {
        g.setFont (font);
        g.drawText (text, area, juce::Justification::centred, true);
    }

    g.fillPath (lockPath);
}

//==============================================================================
std::function<juce::String()> CloneOptionComponent::askForNumberOfClones = []
{ return vezu::AlertHelpers::askForName ("NumClones", "Enter the number of clones you want to create"); };

CloneOptionComponent::CloneOptionComponent (CloneNode* clone)
    : hideButton ("hide", this, *this), duplicateButton ("duplicate", this, *this),
      deleteButton ("delete", this, *this), cloneNode (clone)
{
    hideButton.enableToggleMode();

    // The toggle state mirrors ShowClones, on meaning that the clones are shown, and
    // buttonClicked() passes it back in the same sense.
    if (clone != nullptr)
        hideButton.setToggleStateAndUpdateIcon ((bool) clone->getValueTree()[PropertyIds::ShowClones], true);

    hideButton.setTooltip ("Show all clones");
    duplicateButton.setTooltip ("Add clones");
    deleteButton.setTooltip ("Remove all clones but the first");

    addAndMakeVisible (hideButton);
    addAndMakeVisible (duplicateButton);
    addAndMakeVisible (deleteButton);
    setSize (CloneNode::optionsWidth, 90);
}

CloneOptionComponent::~CloneOptionComponent() = default;

void CloneOptionComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = juce::jmax (w - 4, 0);
    // Stacks up to three squares as wide as the component, each taking what the ones above leave.
    // At 30 x 70 the slots are 30, 30 and 10 high, so the last button shrinks to 6 pixels after
    // its margins; with no height left it becomes empty.
    const auto s1 = juce::jmin (w, h);
    const auto s2 = juce::jmin (w, h - s1);
    const auto s3 = juce::jmin (w, h - s1 - s2);

    duplicateButton.setBounds (2, 2, c, juce::jmax (s1 - 4, 0));
    hideButton.setBounds (2, s1 + 2, c, juce::jmax (s2 - 4, 0));
    deleteButton.setBounds (2, s1 + s2 + 2, c, juce::jmax (s3 - 4, 0));
}

void CloneOptionComponent::buttonClicked (juce::Button* b)
{
    // The cast also yields null when the node has been deleted, so late clicks are ignored.
    auto* clone = dynamic_cast<CloneNode*> (cloneNode.get());

    if (clone == nullptr)
        return;

    if (b == &hideButton)
        clone->setShowClones (hideButton.getToggleState());
    else if (b == &deleteButton)
        clone->deleteClonesButFirst();
    else if (b == &duplicateButton)
        clone->duplicateClones (askForNumberOfClones());
}

//==============================================================================
std::function<juce::String (const juce::String&, const juce::String&)> DuplicateComponent::askForRange =
    [] (const juce::String& message, const juce::String& prefilled)
{
    juce::ignoreUnused (prefilled);
    // AlertHelpers::askForName takes the prefilled text first and the message second, the reverse
    // of this function's own order.
    return vezu::AlertHelpers::askForName ("1-3,5,8", message);
};

DuplicateComponent::DuplicateComponent (CloneNode* clone, int numHiddenClones)
    : cloneNode (clone), numHidden (numHiddenClones)
{
    setTooltip ("Click to edit range of displayed clones");
    // paint() brightens the range text on hover and press, which needs a repaint whenever the
    // mouse state changes.
    setRepaintsOnMouseActivity (true);
}

void DuplicateComponent::mouseDown (const juce::MouseEvent&)
{
    auto* clone = dynamic_cast<CloneNode*> (cloneNode.get());

    if (clone == nullptr)
        return;

    const auto message = "Enter the range of clones you want to display.  \n> Number of clones: **" +
                         juce::String (clone->getNumChildren()) + "**";
    const auto answer = askForRange (message, "1-3,5,8");

    // A cancelled dialog stores the empty text too: only the first clone shows then.
    auto* network = clone->getRootNetwork();
    // A null undo manager is valid for setProperty: the change is then made without an undo step.
    clone->getValueTree().setProperty (PropertyIds::DisplayedClones, answer,
                                       network != nullptr ? network->getUndoManager() : nullptr);
}

// Splits the area inside a 10 pixel margin into one card per hidden clone, stacked downwards when
// wider than high, else side by side. With 100 pixels and 4 clones each card is 24 plus a 1 pixel
// gap. The 6 pixel minimum limits large counts: 50 clones give 14 full cards and a 2 pixel rest,
// so the number of cards is not the number of clones.
juce::Array<juce::Rectangle<float>> DuplicateComponent::getCardAreas() const
{
    juce::Array<juce::Rectangle<float>> cards;
    const auto inner =
        juce::Rectangle<int> (10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0)).toFloat();
    const auto m = (float) juce::jmax (numHidden, 1);

    if (getWidth() > getHeight())
    {
        const auto cardHeight = juce::jmax (inner.getHeight() / m - 1.0f, 6.0f);
        auto remaining = inner.getHeight();
        juce::Rectangle<float> card (inner.getX(), inner.getY(), inner.getWidth(), cardHeight);

        // Stopping below one pixel keeps float rounding from adding a sliver at the end; the size
        // check ends the stack once the shrinking cards have nothing left.
        while (remaining >= 1.0f && card.getWidth() > 0.0f)
        {
            cards.add (card.withHeight (juce::jmin (cardHeight, remaining)));
            remaining -= cardHeight + 1.0f;
            // One pixel less at both sides makes each card narrower than the one before while
            // staying centred.
            card = { card.getX() + 1.0f, card.getBottom() + 1.0f, card.getWidth() - 2.0f, cardHeight };
        }
    }
    else
    {
        const auto cardWidth = juce::jmax (inner.getWidth() / m - 1.0f, 6.0f);
        auto remaining = inner.getWidth();
        juce::Rectangle<float> card (inner.getX(), inner.getY(), cardWidth, inner.getHeight());

        while (remaining >= 1.0f && card.getHeight() > 0.0f)
        {
            cards.add (card.withWidth (juce::jmin (cardWidth, remaining)));
            remaining -= cardWidth + 1.0f;
            // Here only the height shrinks, by one pixel per card, so the tops stay aligned and
            // the bottoms step up.
            card = { card.getRight() + 1.0f, card.getY(), cardWidth, card.getHeight() - 1.0f };
        }
    }

    return cards;
}

void DuplicateComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Colour body (0xFF353535), outline (0xFF555555);
    auto alpha = 0.9f;

    for (auto& card : getCardAreas())
    {
        g.setColour (body.withAlpha (alpha));
        g.fillRect (card);
        g.setColour (outline.withAlpha (alpha));
        g.drawRect (card, 1.0f);

        // The header band is filled in the outline colour still set from the frame. The dark layer
        // over it is inset by a pixel at the left, top and right, which leaves that frame visible.
        auto top = card.withHeight (juce::jmin (card.getHeight(), 24.0f));
        g.fillRect (top);
        g.setColour (juce::Colour (0x2B000000));
        g.fillRect (top.withTrimmedLeft (1.0f).withTrimmedTop (1.0f).withTrimmedRight (1.0f));

        const auto shadowTop = top.getBottom();
        const auto shadowHeight = juce::jmin (15.0f, card.getBottom() - shadowTop);

        // Cards of 24 pixels or less are all header and get no shadow. The gradient always spans
        // 15 pixels, so a short card cuts it off rather than squeezing it.
        if (shadowHeight > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.15f * alpha), 0.0f, shadowTop,
                                                     juce::Colours::transparentBlack, 0.0f, shadowTop + 15.0f, false));
            g.fillRect (card.withTop (shadowTop).withHeight (shadowHeight));
        }

        // Cards fade from 0.9 in steps of 0.1 and stay at 0.2 from the eighth on, so long stacks
        // remain visible.
        alpha = juce::jmax (0.2f, alpha - 0.1f);
    }

    const auto innerW = juce::jmax (w - 20, 0);
    const auto innerH = juce::jmax (h - 20, 0);

    g.setColour (juce::Colour (0xCCFFFFFF));
    g.setFont (juce::Font (14.0f));
    g.drawText ("+" + juce::String (numHidden), juce::Rectangle<int> (10, 10, innerW, juce::jmin (innerH, 24)),
                juce::Justification::centred, true);

    auto* clone = cloneNode.get();
    // Read from the tree at each paint, so it shows the current range, while the count above comes
    // from the constructor. Without a node the brackets are empty.
    const auto range =
        clone != nullptr ? clone->getValueTree()[PropertyIds::DisplayedClones].toString() : juce::String();
    auto a = isMouseOver() ? 0.27f : 0.2f;

    if (isMouseButtonDown())
        a += 0.07f;

    g.setColour (juce::Colours::white.withAlpha (a));
    g.setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    // The 92 pixels are a centred 32 pixel square widened by 30 at each side, so the text stays in
    // the middle: at a width of 200 it spans 54 to 146. Its top lies 8 pixels below the
    // component's middle.
    g.drawText ("[" + range + "]", juce::Rectangle<int> ((w - 32) / 2 - 30, (h - 32) / 2 + 24, 92, 32),
                juce::Justification::centredTop, true);
}

//==============================================================================
FixBlockXComponent::FixBlockXComponent (FixedBlockXNode* n)
{
    selector.initModes ({ "8", "16", "32", "64", "128", "256" }, n);
    addAndMakeVisible (selector);
    setSize (FixedBlockXNode::modeSelectorWidth, 32);
}

void FixBlockXComponent::resized()
{
    // The selector keeps its fixed size and is only centred; in a component narrower than 128
    // pixels x turns negative and both ends are clipped.
    selector.setBounds ((getWidth() - 128) / 2, (getHeight() - 32) / 2, 128, 32);
}

} // namespace radedodade
