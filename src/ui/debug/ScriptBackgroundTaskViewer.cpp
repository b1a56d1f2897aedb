/*
 * Polls one background task and paints its state on each updater tick. The timer asks for a
 * repaint, and paint() then gets the task through getTask(), builds the status text and hands it
 * to the markdown renderer. Cancelling runs apart from that path: it sets the thread's exit flag
 * and does not wait for the thread to end. registerFactory() must have run before the task class
 * can create this view through its factory.
 */
#include "ui/debug/ScriptBackgroundTaskViewer.h"

#include "scripting/api/core/DebugObjectFinder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

ScriptBackgroundTask::TaskViewer::TaskViewer (ScriptBackgroundTask* t)
    : SimpleTimer (findDebugViewUpdater (t)), task (t), processor (t != nullptr ? t->getScriptProcessor() : nullptr),
      expression (t != nullptr ? t->getCurrentExpression() : juce::String())
{
    setName ("Task Viewer");
    cancelButton.setLookAndFeel (&buttonLookAndFeel);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { cancel(); };
    setSize (500, 200);
}

ScriptBackgroundTask::TaskViewer::~TaskViewer()
{
    detachFromUpdater();
    cancelButton.setLookAndFeel (nullptr);
}

void ScriptBackgroundTask::TaskViewer::registerFactory()
{
    setViewerFactory ([] (ScriptBackgroundTask* t) -> juce::Component* { return new TaskViewer (t); });
}

ScriptBackgroundTask* ScriptBackgroundTask::TaskViewer::getTask()
{
    if (auto* t = task.get())
        return t;

    // Both a failed lookup and a failed cast store null, so the next call searches again as long
    // as no task is found.
    task = dynamic_cast<ScriptBackgroundTask*> (findDebugObjectByExpression (
        processor.get(), expression,
        [] (DebugableObjectBase* d) { return dynamic_cast<ScriptBackgroundTask*> (d) != nullptr; }));
    return task.get();
}

void ScriptBackgroundTask::TaskViewer::cancel()
{
    // A recompilation deletes the old task under the write lock: it cannot die while signalled.
    auto* p = processor.get();
    const juce::ScopedReadLock sl (p != nullptr ? p->getDebugLock() : ownLock);

    if (auto* t = getTask())
        t->signalThreadShouldExit();
}

juce::String ScriptBackgroundTask::TaskViewer::createStatusText (ScriptBackgroundTask& t)
{
    juce::String s;
    s << "**Name: ** " << t.getThreadName() << "  \n";
    s << "**Active: ** " << (t.isThreadRunning() ? "Yes" : "No") << "  \n";
    s << t.getStatusMessage() << "  \n";
    return s;
}

void ScriptBackgroundTask::TaskViewer::resized()
{
    cancelButton.setBounds (getLocalBounds().removeFromBottom (24));
}

void ScriptBackgroundTask::TaskViewer::paint (juce::Graphics& g)
{
    auto* t = getTask();

    if (t == nullptr)
        return;

    auto area = getLocalBounds().withTrimmedBottom (24).reduced (10).toFloat();
    auto bar = area.removeFromTop (24.0f);

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawRoundedRectangle (bar, bar.getHeight() * 0.5f, 1.0f);
    // The fill sits 3 pixels inside the outline on each side: at the initial width of 500 the bar
    // is 480 wide, so a progress of 0.5 fills (480 - 6) * 0.5 = 237 pixels.
    g.fillRoundedRectangle (bar.reduced (3.0f).withWidth ((bar.getWidth() - 6.0f) * (float) t->getProgress()),
                            (bar.getHeight() - 6.0f) * 0.5f);

    // The status as markdown: its bold labels, its lines ended by two blanks.
    const auto text = createStatusText (*t);

    // Painting repeats on every tick, so the markdown is parsed again only when the text differs
    // from the last one.
    if (text != lastStatusText)
    {
        lastStatusText = text;
        status.setNewText (text);
        status.parse();
    }

    const auto statusArea = area.withTrimmedTop (10.0f);
    status.getHeightForWidth (statusArea.getWidth());
    status.draw (g, statusArea);
}

} // namespace vezu::ScriptingObjects
