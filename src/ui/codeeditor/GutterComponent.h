// The strip at the code editor's left edge: its width follows the number of digits of the last
// line number, and it draws the line numbers of the visible rows and the caret line's band.
// Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

/** The mean of the horizontal and vertical scale of a view transform without rotation. */
inline float getMeanScale (const juce::AffineTransform& t)
{
    return (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
}

class GutterComponent : public juce::Component, public FoldableLineRange::Listener
{
public:
    /** The editor looks its line-number colour up through this id. */
    static constexpr int lineNumberTextColourId = 0x1003005;

    explicit GutterComponent (TextDocument& d);
    ~GutterComponent() override;

    /** Four character widths for a one-line document, one more for each further digit. */
    float gutterWidth() const;

    void setTransform (const juce::AffineTransform& t);
    juce::Rectangle<float> rowBounds (const TextDocument::LineArea& row) const;

    void paint (juce::Graphics& g) override;
    void foldStateChanged (FoldableLineRange::WeakPtr) override { repaint(); }
    void rangesRebuilt (FoldableLineRange::WeakPtr) override { repaint(); }

    bool breakpointsActive = false;
    int caretLine = 0;

private:
    TextDocument& document;
    juce::AffineTransform transform;
    float scale = 1.0f;
};

} // namespace mcl
