// Paints one component, or one item a component draws, from a style sheet: its box (transform,
// background, shadows, border), the pseudo-elements with their content, images by the fit rules
// and text. A short-lived stack object made for each paint.
//
// Threads: message thread.
#pragma once

#include "ui/css/CSSRootComponent.h"

namespace vezu::simple_css
{

class Renderer
{
public:
    /** Marks the component (or item) as the one being painted on its root. */
    Renderer (juce::Component* c, ComponentStateTracker& tracker, int index = -1);
    ~Renderer();

    /** From the "manualPseudoState", a toggled button, the flex marks, the enabled flag, the
        mouse and the keyboard focus. */
    static int getPseudoClassState (juce::Component* c);

    /** The forced state, else the component's, else the stored one. */
    int getPseudoClassState() const;

    /** The box of one element; the element itself also draws its pseudo-elements. */
    void drawBackground (juce::Graphics& g, juce::Rectangle<float> area, StyleSheet::Ptr sheet,
                         PseudoElementType element = PseudoElementType::None);

    /** One text with the sheet's font, colour, alignment (0: from the sheet) and text shadows. */
    void renderText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, StyleSheet::Ptr sheet,
                     PseudoElementType element = PseudoElementType::None, juce::Justification justification = 0,
                     bool truncateBeforeAndAfter = true);

    /** An image by "object-fit" (content) or "background-size" (background). */
    void drawImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, StyleSheet::Ptr sheet,
                    bool isContent);

    /** The colour or gradient of the key, with the sheet's opacity, as the current fill. */
    static void setCurrentBrush (juce::Graphics& g, StyleSheet::Ptr sheet, juce::Rectangle<float> area,
                                 const PropertyKey& key, juce::Colour defaultColour);

    bool drawPseudoElements = true;
    bool drawPseudoContent = true;
    bool applyMargin = true;
    bool stateIsForced = false;
    int pseudoClassState = 0;
    PseudoElementType currentPseudoElement = PseudoElementType::None;

private:
    void drawPseudoElementBoxes (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> box,
                                 const StyleSheet::Ptr& sheet, int state);

    CSSRootComponent::ScopedCurrentComponent scope;
    CurrentComponentInfo componentInfo;
    ComponentStateTracker& stateTracker;

    JUCE_DECLARE_NON_COPYABLE (Renderer)
};

} // namespace vezu::simple_css
