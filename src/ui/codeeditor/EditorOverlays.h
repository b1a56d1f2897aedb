// The light components the code editor keeps over its text: the selection and search-match
// highlight (painted by the editor under its text), the blinking carets with the caret-line band,
// and the markers of wrapped rows. All work in document pixels mapped by the editor's view
// transform. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

class HighlightComponent : public juce::Component, public FoldableLineRange::Listener
{
public:
    static constexpr int highlightColourId = 0x1003002;

    explicit HighlightComponent (TextDocument& d);
    ~HighlightComponent() override;

    /** A staircase outline one unit around the rows the selection covers; empty for a caret. */
    static juce::Path outlinePath (const TextDocument& doc, const Selection& s);

    void updateSelections();
    void setTransform (const juce::AffineTransform& t);
    void foldStateChanged (FoldableLineRange::WeakPtr) override { updateSelections(); }

    /** Called by the editor with its view transform applied. */
    void paintHighlight (juce::Graphics& g);

    const juce::Path& getOutline() const noexcept { return outline; }

private:
    TextDocument& document;
    juce::AffineTransform transform;
    juce::Path outline;
};

class CaretDisplay : public juce::Component, public juce::Timer
{
public:
    explicit CaretDisplay (TextDocument& d);

    juce::Array<juce::Rectangle<float>> caretRectangles() const;
    float blinkOpacity() const;
    void timerCallback() override;
    void resetPhase();
    void setTransform (const juce::AffineTransform& t);
    void paint (juce::Graphics& g) override;

private:
    float phase = 0.0f;
    TextDocument& document;
    juce::AffineTransform transform;
};

class WrapMarkerDisplay : public juce::Component
{
public:
    explicit WrapMarkerDisplay (TextDocument& d);

    void setTransform (const juce::AffineTransform& t);
    void paint (juce::Graphics& g) override;

private:
    juce::AffineTransform transform;
    TextDocument& document;
    juce::Path icon;
};

} // namespace mcl
