// The background task's debug view ("Task Viewer"): a bar for its progress, its name, whether it
// runs and its status text, and a button that asks its thread to exit. Repainted on every tick
// of the UI updater; a task replaced by a recompilation is found again by the expression the
// debugger opened the view with. Message thread only.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/engine/ScriptBackgroundTask.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "ui/markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::ScriptingObjects
{

class ScriptBackgroundTask::TaskViewer final : public juce::Component, private PooledUIUpdater::SimpleTimer
{
public:
    explicit TaskViewer (ScriptBackgroundTask* task);
    ~TaskViewer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The task shown, looked up again when the last one is gone; null when none is found. */
    ScriptBackgroundTask* getTask();

    /** What the view writes below the bar: name, state and status text, each line ending in two
        blanks and a line feed. */
    static juce::String createStatusText (ScriptBackgroundTask& task);

    /** The "Cancel" button: asks the task's thread to exit. */
    void cancel();
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    /** Lets the debugger's popups make the viewer (the task cannot: it sits below the interface). */
    static void registerFactory();

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<ScriptBackgroundTask> task;
    juce::WeakReference<JavascriptProcessor> processor;
    juce::ReadWriteLock ownLock; // what Cancel holds once the processor is gone
    const juce::String expression;
    BlackTextButtonLookAndFeel buttonLookAndFeel;
    juce::TextButton cancelButton{ "Cancel" };
    MarkdownRenderer status{ {} };
    juce::String lastStatusText;
};

} // namespace vezu::ScriptingObjects
