/*
 * Shows a flex box inside a vertical scroller and passes the container calls on to that inner box.
 * setCSS lets the box resolve its sheet and then shares it: resized uses the sheet's margin to
 * place the viewport, and paint uses the sheet to draw the background behind it. updateVisibility
 * ends with a fresh layout, since showing or hiding children can change the height needed. Without
 * a sheet there is no margin and nothing is painted.
 */
#include "ui/css/FlexboxViewport.h"

#include "ui/css/Renderer.h"

namespace vezu::simple_css
{

FlexboxViewport::FlexboxViewport (const Selector& s) : viewport (juce::String()), content (s), selector (s)
{
    // The content is a member: the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    fader.addScrollBarToAnimate (viewport.getVerticalScrollBar());
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // resized already takes the margin off the viewport's area, so the box would otherwise count
    // it a second time.
    content.applyMargin = false;
    content.setDefaultInlineStyle ("display: flex; width: 100%;height: auto;");
}

FlexboxViewport::~FlexboxViewport()
{
    styleSheet = nullptr;
    viewport.setViewedComponent (nullptr, false);
}

void FlexboxViewport::setDefaultInlineStyle (const juce::String& css)
{
    simple_css::setDefaultInlineStyle (this, css);
}

void FlexboxViewport::setCSS (StyleSheet::Collection& collection)
{
    content.setCSS (collection);

    // The content has just resolved its sheet from this collection.
    styleSheet = content.getStyleSheet();
}

void FlexboxViewport::addFlexItem (juce::Component& c)
{
    content.addFlexItem (c);
}

juce::Component* FlexboxViewport::removeFlexItem (juce::Component& c)
{
    return content.removeFlexItem (c);
}

void FlexboxViewport::updateVisibility()
{
    content.updateVisibility();
    // Called directly because the outer bounds have not changed, so no resize would arrive by
    // itself.
    FlexboxViewport::resized();
}

void FlexboxViewport::resized()
{
    auto area = getLocalBounds().toFloat();

    // The content's sheet: the content does not apply its margin itself.
    if (styleSheet != nullptr)
        area = styleSheet->getArea (area, { "margin", 0 });

    const auto width = area.getWidth();
    const auto contentHeight = content.getAutoHeightForWidth (width);
    const auto contentWidth =
        area.getHeight() < contentHeight ? width - (float) viewport.getScrollBarThickness() : width;

    // Keeping x and y preserves the scroll offset. In an area 300 wide and 200 high, content that
    // needs 500 becomes 287 by 500; content that needs 150 stays 300 wide.
    content.setBounds (content.getX(), content.getY(), (int) contentWidth, (int) contentHeight);
    viewport.setBounds (area.toNearestInt());
}

void FlexboxViewport::paint (juce::Graphics& g)
{
    if (styleSheet == nullptr)
        return;

    auto* root = CSSRootComponent::findRootComponent (this);

    if (root == nullptr)
        return;

    const auto empty = content.getNumChildComponents() == 0;

    Renderer r (this, root->stateTracker);
    r.pseudoClassState = Renderer::getPseudoClassState (this) | (empty ? (int) Empty : 0);
    r.stateIsForced = true;
    root->stateTracker.checkChanges (CurrentComponentInfo (this), styleSheet, r.pseudoClassState);

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, styleSheet, PseudoElementType::None);
    r.renderText (g, area, empty ? "No child elements" : "", styleSheet, PseudoElementType::None, 0, true);
}

} // namespace vezu::simple_css
