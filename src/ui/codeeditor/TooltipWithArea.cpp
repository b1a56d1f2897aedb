/*
 * Runs the hover popup as a one-shot timer cycle: a mouse move restarts the delay, and when it
 * runs out the client's answer for the mouse position goes to show(). That keeps the popup while
 * the id stays the same, and otherwise replaces or hides it through hideTooltip(). The popup is
 * owned here but is also a child of the parent, so it is detached before it is deleted.
 */
#include "ui/codeeditor/TooltipWithArea.h"

namespace mcl
{

class TooltipWithArea::Popup : public juce::Component
{
public:
    explicit Popup (const Data& d) : data (d)
    {
        // The 16 is the 8 pixels paint() leaves at each side: text 100 wide gives a popup of 116.
        // Text too long for 600 is cut with an ellipsis.
        const auto width = juce::jmin (600, (int) std::ceil (font.getStringWidthFloat (data.text)) + 16);
        setSize (width, (int) std::ceil (font.getHeight()) + 10);
        setMouseCursor (data.clickAction ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }

    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (juce::Colour (0xee222222));
        g.fillRoundedRectangle (b, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawRoundedRectangle (b, 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.setFont (font);
        g.drawText (data.text, getLocalBounds().reduced (8, 0), juce::Justification::centredLeft, true);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (data.clickAction)
            data.clickAction();
    }

    Data data;
    juce::Font font{ 14.0f };
};

TooltipWithArea::TooltipWithArea (juce::Component& p, Client& c) : parent (p), client (c) {}

TooltipWithArea::~TooltipWithArea()
{
    stopTimer();

    if (currentTooltip != nullptr && addedTo != nullptr)
        addedTo->removeChildComponent (currentTooltip.get());
}

void TooltipWithArea::timerCallback()
{
    stopTimer();

    if (!parent.isShowing() || !parent.isMouseOver (true))
    {
        hideTooltip();
        return;
    }

    show (client.getTooltip (parent.getMouseXYRelative().toFloat()));
}

void TooltipWithArea::show (const Data& data)
{
    if (data.isEmpty())
    {
        hideTooltip();
        return;
    }

    if (currentTooltip != nullptr && data.id == currentId)
        return;

    // This also clears currentId, so the new id must be set after it.
    hideTooltip();

    currentId = data.id;
    currentTooltip = std::make_unique<Popup> (data);
    // A popup larger than the parent keeps its size and is centred over it: 300 wide in a parent
    // of 200, it sits at x = -50.
    auto area = currentTooltip->getBounds().withPosition (data.anchor.roundToInt());

    // Kept inside the parent where it fits.
    area = area.constrainedWithin (parent.getLocalBounds().withSizeKeepingCentre (
        juce::jmax (parent.getWidth(), area.getWidth()), juce::jmax (parent.getHeight(), area.getHeight())));
    currentTooltip->setBounds (area);
    parent.addAndMakeVisible (*currentTooltip);
    addedTo = &parent;
}

void TooltipWithArea::hideTooltip()
{
    currentId = {};

    if (currentTooltip == nullptr)
        return;

    // The animator fades a proxy image, so the popup itself can be deleted at once; the fade has
    // to start while the popup is still visible and attached.
    if (currentTooltip->isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (currentTooltip.get(), currentTooltip->getBounds(),
                                                                     0.0f, 300, true, 1.0, 1.0);

    currentTooltip->setVisible (false);

    if (addedTo != nullptr)
        addedTo->removeChildComponent (currentTooltip.get());

    currentTooltip = nullptr;
}

} // namespace mcl
