/*
 * Shows a markdown document in a scrolling viewport. Setting text parses it, lays it out for the
 * current width and sizes the inner component to the result; that component paints the document
 * and passes mouse events to the same renderer.
 */
#include "ui/markdown/SimpleMarkdownDisplay.h"

namespace vezu
{

SimpleMarkdownDisplay::SimpleMarkdownDisplay (const juce::String& name) : juce::Component (name)
{
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarsShown (true, false, false, false);
    fader.addScrollBarToAnimate (viewport.getVerticalScrollBar());
    viewport.setScrollBarThickness (scrollBarThickness);
}

SimpleMarkdownDisplay::~SimpleMarkdownDisplay()
{
    // The content is declared after the viewport and so destroyed before it; detaching it first
    // leaves the viewport no dead component.
    viewport.setViewedComponent (nullptr, false);
}

void SimpleMarkdownDisplay::setText (const juce::String& markdownText)
{
    renderer.setNewText (markdownText);
    renderer.setTargetComponent (&content);

    // Adding one before the cast rounds up: a height of 120.4 gives 121, so the last line is not
    // cut.
    if (resizeToFit)
        setSize (getWidth(), (int) (renderer.getHeightForWidth ((float) getWidth(), true) + 1.0f));

    // Needed even after setSize, which triggers no layout when the size stays the same though the
    // text is new.
    resized();
    renderer.updateCreatedComponents();
}

void SimpleMarkdownDisplay::resized()
{
    if (getWidth() < 1 || getHeight() <= 0)
        return;

    viewport.setBounds (getLocalBounds());
    const auto width = getWidth() - (resizeToFit ? 0 : scrollBarThickness);
    totalHeight = renderer.getHeightForWidth ((float) width, true);
    content.setSize (width, (int) totalHeight);
    repaint();
}

void SimpleMarkdownDisplay::InternalComp::paint (juce::Graphics& g)
{
    parent.renderer.draw (g, getLocalBounds().toFloat(), {});
}

void SimpleMarkdownDisplay::InternalComp::mouseMove (const juce::MouseEvent& e)
{
    // Uses the same bounds as paint, so link areas match the drawn text.
    const auto link = parent.renderer.getHyperLinkAt (e, getLocalBounds().toFloat());
    setMouseCursor (link.url.getType() != MarkdownLink::invalid ? juce::MouseCursor::PointingHandCursor
                                                                : juce::MouseCursor::NormalCursor);
}

void SimpleMarkdownDisplay::InternalComp::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        parent.renderer.navigateFromMouseDown (e, getLocalBounds().toFloat(), {});
}

} // namespace vezu
