// Compile errors and warnings over the code editor's text, read from the engine's located
// messages ("Line 12, column 4: ..."), drawn as squiggles and offered as tooltips; and the "Fix"
// button that proposes a replacement for the current error. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"
#include "ui/codeeditor/TooltipWithArea.h"

namespace mcl
{

class TextEditor;

struct ErrorMarker
{
    /** Reads the line (from 1) and column of the message; a message that names no line of the
        document makes an invalid marker that marks nothing. */
    ErrorMarker (TextDocument& doc, const juce::String& messageText, bool isWarning);

    /** A marker over a known range (clamped to the document). */
    ErrorMarker (TextDocument& doc, const Selection& range, const juce::String& messageText, bool isWarning);

    ~ErrorMarker();

    bool isValid() const noexcept { return valid; }

    void rebuildArea();
    void drawSquiggle (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour colour) const;
    Selection getErrorSelection() const;
    TooltipWithArea::Data getTooltip (const juce::AffineTransform& t, juce::Point<float> position) const;

    bool wholeLine = false;
    TextDocument* document = nullptr;
    juce::CodeDocument::Position start, end;
    juce::Rectangle<float> area;
    juce::Array<juce::Line<float>> underlines;
    juce::String message;
    bool isWarning = false;

private:
    void maintain();

    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE (ErrorMarker)
};

class QuickFixButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit QuickFixButton (TextEditor& e);

    /** Finds the replacement for the editor's current error: ";\n" for a missing semicolon,
        else the closest known name to the wrong text. True when there is one that differs. */
    bool computeFix();

    /** Replaces the error's range by the fix and offers F5 (recompile) to the ancestors. */
    void applyFix();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    juce::String wrongText, description, replacement;
    Selection errorRange;
    juce::Path icon;
    TextEditor& editor;
};

} // namespace mcl
