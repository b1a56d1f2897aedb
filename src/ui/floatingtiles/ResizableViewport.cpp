/*
 * Wraps one owned content component in a viewport, with a strip below it for the resize edge and
 * the maximise toggle. setViewedContent() takes the content, derives the height to restore and
 * sets the size, and resized() then places the parts. While the toggle is on, maximise() decides
 * the size instead, and runs again when the content reports a new size through the component
 * listener.
 */
#include "ui/floatingtiles/ResizableViewport.h"

#include "ui/floatingtiles/FloatingTilePopup.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

ResizableViewport::ResizableViewport (int maxHeightToUse, bool maximised)
    : resizer (this, nullptr, juce::ResizableEdgeComponent::bottomEdge), maximiseButton ("maximise", this, *this),
      maxHeight (maxHeightToUse)
{
    scrollBarLookAndFeel.bgColour = juce::Colours::transparentBlack;

    maximiseButton.enableToggleMode();
    // There is no content yet, so the initial state takes effect in setViewedContent(), which
    // calls maximise() if the toggle is on.
    maximiseButton.setToggleStateAndUpdateIcon (maximised, true);

    addAndMakeVisible (resizer);
    addAndMakeVisible (viewport);
    addAndMakeVisible (maximiseButton);
    resizer.setLookAndFeel (&scrollBarLookAndFeel);
}

ResizableViewport::~ResizableViewport()
{
    if (auto* c = viewport.getViewedComponent())
        c->removeComponentListener (this);

    // The look and feel is declared after the viewport and the resizer, so it is destroyed before
    // them; both have to let go of it here.
    viewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    resizer.setLookAndFeel (nullptr);
}

juce::Path ResizableViewport::createPath (const juce::String& name) const
{
    registerId (getIconKey (name));

    return PathFactory::polygon ({ { 0.0f, 0.0f },
                                   { 1.0f, 1.0f },
                                   { 0.25f, 1.0f },
                                   { 0.25f, 2.0f },
                                   { 1.0f, 2.0f },
                                   { 0.0f, 3.0f },
                                   { -1.0f, 2.0f },
                                   { -0.25f, 2.0f },
                                   { -0.25f, 1.0f },
                                   { -1.0f, 1.0f } });
}

void ResizableViewport::setTopComponent (juce::Component* c)
{
    topComponent.reset (c);

    if (c != nullptr)
        addAndMakeVisible (c);

    resized();
}

void ResizableViewport::setViewedContent (juce::Component* content)
{
    if (content == nullptr)
        return;

    // The viewport owns the old content and deletes it on replacement, so the listener has to come
    // off first.
    if (auto* old = viewport.getViewedComponent())
        old->removeComponentListener (this);

    setName (content->getName());
    viewport.setViewedComponent (content, true);
    // With maxHeight 800, content 1000 high gives 600 and content 300 high gives 300.
    restoreHeight = juce::jmin (content->getHeight(), maxHeight * 3 / 4);
    content->addComponentListener (this);

    viewport.getVerticalScrollBar().setLookAndFeel (&scrollBarLookAndFeel);
    viewport.setScrollBarThickness (scrollBarThickness);

    setSize (content->getWidth() + 2 * scrollBarThickness, restoreHeight + bottomStrip);

    if (maximiseButton.getToggleState())
        maximise();
}

void ResizableViewport::maximise()
{
    auto* content = viewport.getViewedComponent();

    if (content == nullptr)
        return;

    auto a = content->getHeight() + 36 + (topComponent != nullptr ? topComponent->getHeight() : 0);

    int tw = 0, th = 0;

    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        tw = juce::jmax (0, top->getWidth() - 200);
        th = juce::jmax (0, top->getHeight() - 200);
    }

    // For content of 500 by 600 without a top component, maxHeight 1000 and a window of 1000 by
    // 800, w is min (536, 1720, 800) = 536 and h is min (636, 920, 600) = 600.
    auto w = juce::jmin (content->getWidth() + 36, 1720, tw);
    auto h = juce::jmin (a, maxHeight - 80, th);
    setSize (juce::jmax (0, w), juce::jmax (0, h));

    setName (content->getName());

    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
    {
        // Not updatePosition(): a popup whose target went away would delete itself, and us with it.
        popup->repaint();
        popup->resized();
    }

    resizer.setVisible (false);
}

void ResizableViewport::buttonClicked (juce::Button* b)
{
    if (b != &maximiseButton)
        return;

    if (maximiseButton.getToggleState())
    {
        // Taken before maximise() changes the height, because switching back reads it.
        restoreHeight = getHeight();
        maximise();
    }
    else
    {
        setSize (getWidth(), restoreHeight);
        resizer.setVisible (true);
    }
}

void ResizableViewport::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Scrolling moves the content as well, which needs no new size, hence the test of wasResized.
    if (wasResized && &c == viewport.getViewedComponent() && maximiseButton.getToggleState())
        maximise();
}

void ResizableViewport::resized()
{
    auto b = getLocalBounds();
    auto c = 0;

    if (topComponent != nullptr)
    {
        c = juce::jmin (b.getHeight(), topComponent->getHeight());
        topComponent->setBounds (0, 0, b.getWidth(), c);
    }

    auto h = b.getHeight() - c;
    // The left margin d mirrors the scroll bar on the right. At 300 by 200 with a 12 pixel bar and
    // no top component, w is 288 and s and e are 18: the viewport gets (12, 0, 288, 182), the
    // button (283, 183, 16, 16) and the resizer (17, 187, 260, 8).
    auto d = juce::jmin (viewport.getScrollBarThickness(), b.getWidth());
    auto w = b.getWidth() - d;
    auto s = juce::jmin (h, bottomStrip);
    auto e = juce::jmin (w, s);

    maximiseButton.setBounds (b.getWidth() - e + 1, c + h - s + 1, e >= 3 ? e - 2 : 0, juce::jmax (s - 2, 0));
    resizer.setBounds (d + 5, c + h - s + 5, juce::jmax (w - e - 10, 0), juce::jmax (s - 10, 0));
    viewport.setBounds (d, c, w, h - s);
}

} // namespace vezu
