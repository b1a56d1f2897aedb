/*
 * Keeps a source editor and its rendered preview in step. Each edit of the code document pushes a
 * deadline back; once it has passed, the timer renders the text and aligns the preview to the
 * editor. Scroll bar movements go through synchronise, which scrolls the opposite view. Both views
 * are weak references looked up again before use, and the flag recursive, shared by both paths,
 * stops one synchronisation from starting another while it runs.
 */
#include "ui/codeeditor/MarkdownPreviewSyncer.h"

#include "ui/codeeditor/FullEditor.h"
#include "ui/markdown/MarkdownPreview.h"
#include <cmath>

namespace mcl
{

MarkdownPreviewSyncer::MarkdownPreviewSyncer (juce::Component& editorComponent, juce::Component& previewComponent)
    : preview (&previewComponent), editor (&editorComponent)
{
    // Only edits are followed from here on; the scroll bars are joined in setEnabled.
    if (auto* fe = getEditor())
        fe->editor.getCodeDocument().addListener (this);
}

MarkdownPreviewSyncer::~MarkdownPreviewSyncer()
{
    // Each view that is still there forgets the syncer, so that neither keeps a dangling
    // listener when the other went first.
    if (auto* pv = getPreview())
        pv->viewport.getVerticalScrollBar().removeListener (this);

    if (auto* fe = getEditor())
    {
        fe->editor.getVerticalScrollBar().removeListener (this);
        fe->editor.getCodeDocument().removeListener (this);
    }

    preview = nullptr;
    editor = nullptr;
    stopTimer();
}

FullEditor* MarkdownPreviewSyncer::getEditor() const
{
    return dynamic_cast<FullEditor*> (editor.get());
}

vezu::MarkdownPreview* MarkdownPreviewSyncer::getPreview() const
{
    return dynamic_cast<vezu::MarkdownPreview*> (preview.get());
}

void MarkdownPreviewSyncer::setEnabled (bool shouldBeEnabled)
{
    auto* fe = getEditor();
    auto* pv = getPreview();

    if (fe == nullptr || pv == nullptr)
        return;

    auto& previewBar = pv->viewport.getVerticalScrollBar();
    auto& editorBar = fe->editor.getVerticalScrollBar();

    if (shouldBeEnabled)
    {
        previewBar.addListener (this);
        editorBar.addListener (this);
    }
    else
    {
        previewBar.removeListener (this);
        editorBar.removeListener (this);
    }
}

void MarkdownPreviewSyncer::scrollBarMoved (juce::ScrollBar* bar, double)
{
    auto* fe = getEditor();

    if (fe != nullptr && getPreview() != nullptr)
        synchronise (bar == &fe->editor.getVerticalScrollBar());
}

void MarkdownPreviewSyncer::synchronise (bool editorMoved)
{
    auto* fe = getEditor();
    auto* pv = getPreview();

    if (recursive || fe == nullptr || pv == nullptr || !fe->isVisible() || !pv->isVisible())
        return;

    // A nested call made by either scroll below returns at the check above.
    const juce::ScopedValueSetter<bool> guard (recursive, true);

    if (editorMoved)
    {
        const auto line = fe->editor.getFirstLineOnScreen();
        const auto y = pv->renderer.getYForLineNumber (line);
        pv->viewport.setViewPosition (0, (int) y);
    }
    else
    {
        const auto line = pv->renderer.getLineNumberForY ((float) pv->viewport.getViewPositionY());
        fe->editor.scrollToLine (line);
    }
}

void MarkdownPreviewSyncer::scheduleRender()
{
    // Restarting a running timer replaces its interval, so a burst of edits ends in one render,
    // counted from the last of them.
    renderDue = juce::Time::getMillisecondCounterHiRes() + renderDelayMilliseconds;
    startTimer (renderDelayMilliseconds);
}

void MarkdownPreviewSyncer::timerCallback()
{
    // With 120.4 ms left the timer starts again for 121; less than 1 ms counts as due. A direct
    // call while no timer runs renders at once.
    if (const auto left = renderDue - juce::Time::getMillisecondCounterHiRes(); isTimerRunning() && left >= 1.0)
    {
        startTimer ((int) std::ceil (left));
        return;
    }

    auto* fe = getEditor();
    auto* pv = getPreview();

    if (fe == nullptr || pv == nullptr)
    {
        stopTimer();
        return;
    }

    {
        // The earlier state is put back afterwards, so suppression set by a caller survives the
        // render.
        const auto wasLocked = pv->renderer.isSuppressingScrollRequests();
        const juce::ScopedValueSetter<bool> guard (recursive, true);
        pv->renderer.setSuppressScrollRequests (true);

        if (pv->isShowing())
            pv->internalComponent.setNewText (fe->editor.getCodeDocument().getAllContent(), false);

        stopTimer();
        pv->renderer.setSuppressScrollRequests (wasLocked);
    }

    // The guard's scope has closed, so the flag is true here only if the callback ran inside
    // another synchronisation.
    if (!recursive)
        synchronise (true);
}

} // namespace mcl
