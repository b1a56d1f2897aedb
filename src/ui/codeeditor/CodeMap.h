// The overview strip right of the full editor: every character of a window of the document is a
// small bar in its token colour, the lines the editor shows are framed, and clicks and drags
// scroll the editor. With hovering enabled, a preview of the code around the line under the
// mouse pops up beside the map. Rebuilding visits every character, so edits only schedule it,
// and documents of maxLines lines or more are not mapped. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

class FullEditor;

class CodeMap : public juce::Component,
                public juce::CodeDocument::Listener,
                public juce::Timer,
                public Selection::Listener
{
public:
    static constexpr int maxLines = 10000;
    static constexpr int rebuildDelayMilliseconds = 300;

    struct Cell
    {
        int line = 0;
        bool upperCase = false;
        juce::Colour colour;
        int index = 0;
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };

    class HoverPreview : public juce::Component
    {
    public:
        HoverPreview (CodeMap& owner, int line);

        void setCentreLine (int line);
        void paint (juce::Graphics& g) override;

        juce::Range<int> getLineRange() const noexcept { return lineRange; }

    private:
        CodeMap& map;
        juce::Range<int> lineRange;
        int centreLine = 0;
        float zoom = 1.0f;
    };

    explicit CodeMap (TextDocument& doc);
    ~CodeMap() override;

    void rebuild();

    /** The y of a line's top within the surrounding range. */
    float lineY (int line) const;

    void setDisplayedRange (juce::Range<int> r);

    void selectionChanged() override { rebuildTimer.startTimer (rebuildDelayMilliseconds); }
    void visibleLinesChanged (juce::Range<int> lines) override { setDisplayedRange (lines); }
    void codeDocumentTextInserted (const juce::String&, int) override;
    void codeDocumentTextDeleted (int, int) override;

    /** One step of the scroll animation: halfway to the target. */
    void timerCallback() override;

    void visibilityChanged() override;
    void resized() override { rebuild(); }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The width menu's choices go to the full editor's settings. */
    void performMenuItem (int result);

    /** Fades out and deletes an open preview. */
    void closePreview();

    /** Where the preview goes, in its parent, for a mouse y of the map. */
    juce::Rectangle<int> getPreviewBounds (int mouseY) const;

    FullEditor* getFullEditor() const;

    const juce::Array<Cell>& getCells() const noexcept { return cells; }
    juce::Range<int> getDisplayedRange() const noexcept { return displayedRange; }
    juce::Range<int> getSurroundingRange() const noexcept { return surroundingRange; }
    HoverPreview* getPreview() const noexcept { return preview.get(); }
    bool isDirty() const noexcept { return dirty; }
    float getAnimationPosition() const noexcept { return animationPosition; }
    float getAnimationTarget() const noexcept { return animationTarget; }
    int getHoveredLine() const noexcept { return hoveredLine; }

    bool hoverEnabled = true;

private:
    struct RebuildTimer : juce::Timer
    {
        explicit RebuildTimer (CodeMap& m) : map (m) {}

        void timerCallback() override
        {
            stopTimer();
            map.rebuild();
        }

        CodeMap& map;
    };

    int lineAtY (float y) const;
    void centreOn (int line);

    RebuildTimer rebuildTimer{ *this };
    std::unique_ptr<HoverPreview> preview;
    juce::Array<Cell> cells;
    TextDocument& document;
    bool dirty = false;
    float animationPosition = -1.0f;
    float animationTarget = -1.0f;
    int hoveredLine = -1;
    int dragStartY = 0;
    bool dragging = false;
    juce::Range<int> displayedRange;
    juce::Range<int> surroundingRange;

    JUCE_DECLARE_NON_COPYABLE (CodeMap)
};

} // namespace mcl
