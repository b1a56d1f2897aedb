// The strip at the code editor's left edge: its width follows the number of digits of the last
// line number (and room for breakpoint markers once there is one), and it draws the line
// numbers, the caret line's band, the fold markers, the execution line, blinking rows and the
// breakpoints the user sets by clicking. A breakpoint becomes a line of script code that is
// injected before its code line when the script is compiled. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

/** The mean of the horizontal and vertical scale of a view transform without rotation. */
inline float getMeanScale (const juce::AffineTransform& t)
{
    return (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
}

class GutterComponent : public juce::Component, public FoldableLineRange::Listener, public juce::Value::Listener
{
public:
    /** The editor looks its line-number colour up through this id. */
    static constexpr int lineNumberTextColourId = 0x1003005;

    /** Clicks this close (in document units) to the gutter's right edge fold and unfold. */
    static constexpr float foldClickWidth = 18.0f;

    class Breakpoint : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Breakpoint>;

        /** A profiling breakpoint moves to the first "{" at or above the line and names that
            line as its scope. The listener hears every edit of the six values. */
        Breakpoint (juce::Value::Listener* listener, int line, bool isProfiler, juce::CodeDocument& doc);
        ~Breakpoint() override;

        /** The condition when it is used, else "true". */
        juce::String conditionText() const;

        /** Any condition but "true", used or not. */
        bool hasCondition() const;

        /** A diamond with a condition, else a circle, in the unit square. */
        juce::Path markerPath() const;

        int line() const { return position.getLineNumber(); }

        /** Ok when the condition (if it is used and not "true") and the log expression (if not
            empty) each parse as one script expression; else the first problem. */
        juce::Result checkExpressions() const;

        /** The code line with the breakpoint's statements in front (a profiler's after it).
            A breakpoint whose texts do not check out injects nothing: they would change the
            program around them. */
        juce::String injectedCode (const juce::String& codeLine) const;

        juce::Value condition, useCondition, enabled, logExpression, breakWhenHit, blinkWhenHit;
        const bool isProfiler;
        juce::CodeDocument::Position position;

        JUCE_DECLARE_NON_COPYABLE (Breakpoint)
    };

    struct BreakpointListener
    {
        virtual ~BreakpointListener();
        virtual void onBreakpointsChanged (GutterComponent&) {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (BreakpointListener)
    };

    explicit GutterComponent (TextDocument& d);
    ~GutterComponent() override;

    /** Four character widths for a one-line document, one more for each further digit, and the
        marker margin while breakpoints exist. */
    float gutterWidth() const;

    void setTransform (const juce::AffineTransform& t);
    juce::Rectangle<float> rowBounds (const TextDocument::LineArea& row) const;
    juce::GlyphArrangement lineNumberGlyphs (int row) const;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    void foldStateChanged (FoldableLineRange::WeakPtr) override { repaint(); }
    void rangesRebuilt (FoldableLineRange::WeakPtr) override { repaint(); }
    void valueChanged (juce::Value&) override { notifyBreakpointListeners(); }

    void addBreakpointListener (BreakpointListener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeBreakpointListener (BreakpointListener* l) { listeners.removeAllInstancesOf (l); }
    void notifyBreakpointListeners();

    Breakpoint* breakpointAt (int line) const;
    const juce::ReferenceCountedArray<Breakpoint>& getBreakpoints() const noexcept { return breakpoints; }

    /** What a plain click on the line does: removes the line's breakpoints, or adds one (a
        profiler that lands on a line that has one is dropped). */
    void toggleBreakpoint (int line);
    void removeAllBreakpoints();

    /** The menu of a right click on the line, and what its items do. */
    juce::PopupMenu createBreakpointMenu (int line) const;
    void performBreakpointMenuItem (int result, int line);

    /** The row (from 1) fades from white over a few frames. */
    void addBlinkingLine (int lineFromOne);

    /** Edits a breakpoint: its condition and log expression (each stored on Return only when
        it is one script expression; the parser's message shows otherwise) and its toggles. */
    class Popup : public juce::Component, public juce::TextEditor::Listener, public juce::Value::Listener
    {
    public:
        explicit Popup (Breakpoint& b);
        ~Popup() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        bool commit (juce::TextEditor& e);
        void textEditorReturnKeyPressed (juce::TextEditor& e) override;
        void valueChanged (juce::Value& v) override;

        juce::TextEditor conditionEditor, logEditor;
        juce::ToggleButton useCondition{ "Use Condition" }, breakWhenHit{ "Break when hit" },
            blinkWhenHit{ "Blink when hit" };
        juce::Label problem;

    private:
        juce::LookAndFeel_V4 laf;
        Breakpoint::Ptr breakpoint;
    };

    std::unique_ptr<juce::Component> createPopup (Breakpoint& b);

    void deactivate();

    /** The line (from 1) where execution stands, maintained through edits; 0 for none. */
    void setCurrentBreakLine (int lineFromOne);
    int getCurrentBreakLine() const;

    bool breakpointsActive = false;
    bool notifyOnChange = false;
    bool createProfilers = false;
    int caretLine = 0;

private:
    struct Blinker : juce::Timer
    {
        explicit Blinker (GutterComponent& g) : gutter (g) {}
        void timerCallback() override;

        juce::Array<std::pair<int, float>> entries;
        GutterComponent& gutter;
    };

    int lineAt (juce::Point<float> position) const;
    void reclampEditor();

    TextDocument& document;
    juce::CodeDocument::Position currentBreakPosition;
    bool hasCurrentBreak = false;
    juce::AffineTransform transform;
    float scale = 1.0f;
    Blinker blinker{ *this };
    juce::Array<juce::WeakReference<BreakpointListener>> listeners;
    juce::ReferenceCountedArray<Breakpoint> breakpoints;
    TextDocument::LineArea hoveredRow;
    bool hasHoveredRow = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GutterComponent)
};

} // namespace mcl
