/*
 * Keeps a node's comment laid out, drawn and collapsible. Changes of the node's Comment and
 * NodeColour arrive asynchronously in update, which stores the text or colour, renews the renderer
 * and tells the listeners. The graph asks getHelpSize for the room to reserve and passes that area
 * to render, so the margins in those two methods belong together. The collapsed flag, set by
 * initCommentButton, setCollapsed or a click on the button, switches both of them between the text
 * box and the small button.
 */
#include "radedodade/ui/HelpManager.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/valuetree/ValueTreeListeners.h"

namespace radedodade
{

namespace
{

constexpr float fontSize = 15.0f;

// Plain text, for builds without the markdown renderer (the network's own tests).
struct PlainRenderer : public HelpManager::Renderer
{
    explicit PlainRenderer (const juce::String& t) : text (t) {}

    float getHeightForWidth (float width) override
    {
        // A width of 0 is raised to 1 so that the layout has some room to work with.
        layout.createLayout (makeString(), juce::jmax (1.0f, width));
        return layout.getHeight();
    }

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override { makeString().draw (g, area); }

    juce::AttributedString makeString() const
    {
        juce::AttributedString s (text);
        s.setFont (juce::Font (fontSize));
        s.setColour (juce::Colours::white.withAlpha (0.8f));
        return s;
    }

    juce::String text;
    juce::TextLayout layout;
};

} // namespace

// These hooks start empty, and each use tests for that. A renderer factory installed later takes
// effect when the text or colour next changes.
HelpManager::RendererFactory HelpManager::rendererFactory;
std::function<void (juce::Component&)> HelpManager::relayoutGraph;
std::function<std::unique_ptr<juce::ShapeButton> (const vezu::PathFactory&)> HelpManager::commentButtonFactory;

// Completes the type that the header only declares, which keeps the value tree listener out of the
// header. The manager's constructor and destructor need the full type and therefore live in this
// file.
struct HelpManager::CommentListener : public vezu::valuetree::PropertyListener
{
};

HelpManager::Listener::~Listener()
{
    // Turns the weak references held by managers into null, which their notification loops test,
    // so a listener may be destroyed without being removed first.
    masterReference.clear();
}

HelpManager::HelpManager (NodeBase& n, juce::ValueTree d)
    : ControlledObject (n.getRootNetwork() != nullptr ? n.getRootNetwork()->getModuleHost() : nullptr), node (n),
      data (d), commentListener (std::make_unique<CommentListener>())
{
    commentListener->keepLastValuePerProperty (true);
    // The callback captures a bare this, so the listener must not outlive the manager, which owns
    // it.
    commentListener->setCallback (data, { PropertyIds::Comment, PropertyIds::NodeColour },
                                  vezu::valuetree::DeliveryMode::Asynchronous,
                                  [this] (const juce::Identifier& id, const juce::var& v) { update (id, v); });
}

HelpManager::~HelpManager()
{
    // The parent component does not own the button, so it is taken out of the parent before it is
    // deleted.
    if (helpButton != nullptr)
        if (auto* p = helpButton->getParentComponent())
            p->removeChildComponent (helpButton.get());

    helpButton = nullptr;
    masterReference.clear();
    commentListener = nullptr;
    helpRenderer = nullptr;
}

// Stores the size without a new layout or a call to the listeners; the next Comment change
// overwrites both values.
void HelpManager::setHelpSize (float width, float height) noexcept
{
    helpWidth = width;
    helpHeight = height;
}

void HelpManager::update (const juce::Identifier& id, const juce::var& value)
{
    if (id == PropertyIds::NodeColour)
    {
        auto c = getColourFromVar (value);
        // A fully transparent colour counts as no colour set.
        highlightColour = c.getAlpha() == 0 ? juce::Colour (defaultHighlight) : c;

        // The factory receives the colour, so a new one needs a new renderer. Without a comment
        // there is no renderer, and the colour just waits for the next rebuildHelp.
        if (helpRenderer != nullptr)
        {
            helpRenderer = rendererFactory != nullptr ? rendererFactory (helpText, highlightColour, fontSize)
                                                      : std::make_unique<PlainRenderer> (helpText);
            // Called for its layout alone: text and width are the same as before, so helpHeight
            // stays and the listeners need only a repaint.
            helpRenderer->getHeightForWidth (helpWidth);

            for (auto& l : listeners)
                if (auto* listener = l.get())
                    listener->repaintHelp();
        }
    }
    else if (id == PropertyIds::Comment)
    {
        // Stored first, because the tooltip and rebuildHelp both read it.
        helpText = value.toString();
        updateButtonTooltip();

        const auto lines = juce::StringArray::fromLines (helpText);
        const juce::Font font (14.0f);
        float widest = 0.0f;
        bool any = false;

        for (auto& line : lines)
        {
            widest = juce::jmax (widest, font.getStringWidthFloat (line));
            any = true;
        }

        // The widest line plus 10 sets the width up to the limit: 120 gives 130, while 400 gives
        // 300 and the text has to wrap. An empty comment takes no width.
        helpWidth = juce::jmin (maxWidth, any && helpText.isNotEmpty() ? widest + 10.0f : 0.0f);
        rebuildHelp();
    }
}

void HelpManager::rebuildHelp()
{
    if (helpButton != nullptr)
        helpButton->setVisible (collapsed);

    if (helpText.isNotEmpty())
    {
        // Built even while collapsed, since render draws nothing without a renderer and the text
        // is then ready when the button is clicked.
        helpRenderer = rendererFactory != nullptr ? rendererFactory (helpText, highlightColour, fontSize)
                                                  : std::make_unique<PlainRenderer> (helpText);
        helpHeight = helpRenderer->getHeightForWidth (helpWidth);
    }
    else
    {
        helpRenderer = nullptr;
        helpHeight = 0.0f;
    }

    if (collapsed)
        return;

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->helpChanged (helpWidth + 30.0f, helpHeight);
}

void HelpManager::updateButtonTooltip()
{
    // Without a line break this is the whole text and no hint is added; "Gain" followed by a
    // second line gives "Gain [...] (click to show full content)".
    auto t = helpText.upToFirstOccurrenceOf ("\n", false, false);

    if (t.length() < helpText.length())
        t << " [...] (click to show full content)";

    if (helpButton != nullptr)
        helpButton->setTooltip (t);
}

juce::Rectangle<float> HelpManager::getHelpSize() const
{
    if (collapsed)
        return (helpWidth != 0.0f || helpHeight != 0.0f) ? juce::Rectangle<float> (30.0f, 30.0f)
                                                         : juce::Rectangle<float>();

    // Matches the margins in render: a text of 300 x 80 reserves 330 x 100, and beside the node
    // render takes 10 off the left and 10 off each side, which leaves 300 x 80 again.
    if (helpHeight > 0.0f)
        return { helpWidth + 30.0f, helpHeight + 20.0f };

    return {};
}

bool HelpManager::showsBelowNode() const
{
    // Only a serial row puts its children's comments below them; parallel containers lay their
    // children out side by side too, but keep each comment beside its node.
    auto* p = dynamic_cast<const SerialNode*> (node.getParentNode());
    // A node without a parent, or with one that is not serial, gives null here and so keeps its
    // comment beside it.
    return p != nullptr && p->laysOutChildrenHorizontally();
}

void HelpManager::render (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (helpRenderer == nullptr || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    if (collapsed)
    {
        if (helpButton != nullptr)
        {
            const auto r = area.toNearestInt();
            // Insets the button by 3 on each side: the collapsed 30 x 30 area gives a 24 x 24
            // button.
            const auto b = juce::Rectangle<int> (r.getX() + 3, r.getY() + 3, juce::jmax (0, r.getWidth() - 6),
                                                 juce::jmax (0, r.getHeight() - 6));

            if (helpButton->getBounds() != b)
                helpButton->setBounds (b);
        }

        return;
    }

    // Leaves a gap of up to 10 towards the node, on the side where the node lies.
    if (showsBelowNode())
        area.removeFromTop (juce::jmin (10.0f, area.getHeight()));
    else
        area.removeFromLeft (juce::jmin (10.0f, area.getWidth()));

    const auto fill = highlightColour == juce::Colour (defaultHighlight) ? juce::Colours::black : highlightColour;
    // Replaces the colour's own alpha with about 10 % (26 of 255). The cast picks the 8-bit
    // overload; a plain int would be ambiguous with the float one.
    g.setColour (fill.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (area, 2.0f);

    auto inner = area.reduced (10.0f);
    helpRenderer->draw (g, inner.withSize (juce::jmax (0.0f, inner.getWidth()), juce::jmax (0.0f, inner.getHeight())));
}

void HelpManager::initCommentButton (juce::Component& nodeComponent)
{
    // Detached first, so the button can move to another component and, if the comment is now
    // empty, does not stay on the old one.
    if (helpButton != nullptr)
        if (auto* p = helpButton->getParentComponent())
            p->removeChildComponent (helpButton.get());

    if (helpText.isEmpty())
        return;

    auto* network = node.getRootNetwork();
    // Without a network, or without the property, this is false and the comment starts collapsed.
    const auto showComments = network != nullptr && (bool) network->getValueTree()[PropertyIds::ShowComments];

    if (helpButton == nullptr)
    {
        if (commentButtonFactory != nullptr)
            helpButton = commentButtonFactory (*this);
        else
        {
            const auto white = juce::Colours::white;
            helpButton =
                std::make_unique<juce::ShapeButton> ("comment", white.withAlpha (0.5f), white.withAlpha (0.8f), white);
            // The shape does not resize the button, as render sets its bounds, but it keeps its
            // proportions.
            helpButton->setShape (getCommentIcon(), false, true, false);
        }

        // Earlier text changes found no button to label, so the new one gets its tooltip here.
        updateButtonTooltip();

        juce::WeakReference<HelpManager> safeThis (this);
        helpButton->onClick = [safeThis]
        {
            if (auto* h = safeThis.get())
            {
                // Must come before the graph is laid out again, because getHelpSize then has to
                // report the full text size.
                h->collapsed = false;
                h->helpButton->setVisible (false);

                if (relayoutGraph != nullptr)
                    relayoutGraph (*h->helpButton);
            }
        };
    }

    nodeComponent.addChildComponent (*helpButton);
    // Replaces whatever a click or setCollapsed left, so each call returns the comment to the
    // network's setting.
    collapsed = !showComments;
    helpButton->setVisible (collapsed);
}

void HelpManager::addHelpListener (Listener* l)
{
    // A listener added twice is still told once per change.
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void HelpManager::removeHelpListener (Listener* l)
{
    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners[i].get() == l)
            listeners.remove (i);
}

juce::Path HelpManager::getCommentIcon()
{
    // Drawn in units of about 100 with the tail's tip at (15, 95); users scale the path to their
    // own size.
    juce::Path p;
    p.startNewSubPath (10.0f, 10.0f);
    p.lineTo (90.0f, 10.0f);
    p.quadraticTo (100.0f, 10.0f, 100.0f, 20.0f);
    p.lineTo (100.0f, 60.0f);
    p.quadraticTo (100.0f, 70.0f, 90.0f, 70.0f);
    p.lineTo (35.0f, 70.0f);
    p.lineTo (15.0f, 95.0f);
    p.lineTo (20.0f, 70.0f);
    p.lineTo (10.0f, 70.0f);
    p.quadraticTo (0.0f, 70.0f, 0.0f, 60.0f);
    p.lineTo (0.0f, 20.0f);
    p.quadraticTo (0.0f, 10.0f, 10.0f, 10.0f);
    p.closeSubPath();
    return p;
}

} // namespace radedodade
