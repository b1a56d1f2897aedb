// Couples a markdown source in a full editor with a rendered preview: the preview is rendered
// again once typing has paused, and scrolling either view scrolls the other to the same place in
// the document (the editor's first visible line, the preview's element of that source line).
// Message thread only.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{
class MarkdownPreview;
}

namespace mcl
{

class FullEditor;

/** The code editor owns the syncer, and its description names the switch setEnabled and the
    guard flag recursive; the preview's scroll description calls them attachScrollListeners and
    isSynchronising. */
class MarkdownPreviewSyncer : public juce::Timer, public juce::CodeDocument::Listener, public juce::ScrollBar::Listener
{
public:
    static constexpr int renderDelayMilliseconds = 500;

    /** editor: a FullEditor, preview: a vezu::MarkdownPreview; the syncer listens to the
        editor's code document until it goes. Either may be deleted first. */
    MarkdownPreviewSyncer (juce::Component& editor, juce::Component& preview);
    ~MarkdownPreviewSyncer() override;

    /** Starts or stops following the two vertical scroll bars. */
    void setEnabled (bool shouldBeEnabled);

    /** Renders the editor's text into the preview without moving it, then aligns the preview. */
    void timerCallback() override;

    void codeDocumentTextInserted (const juce::String&, int) override { scheduleRender(); }
    void codeDocumentTextDeleted (int, int) override { scheduleRender(); }
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    /** Moves the other view to the place the one that moved shows. */
    void synchronise (bool editorMoved);

private:
    void scheduleRender();

    FullEditor* getEditor() const;
    vezu::MarkdownPreview* getPreview() const;

    bool recursive = false;
    double renderDue = 0.0; // ms counter; JUCE's timer can fire early when the message thread was busy
    juce::WeakReference<juce::Component> preview;
    juce::WeakReference<juce::Component> editor;

    JUCE_DECLARE_NON_COPYABLE (MarkdownPreviewSyncer)
};

} // namespace mcl
