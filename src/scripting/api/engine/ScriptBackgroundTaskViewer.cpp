/*
 * Shows one background task in a debug popup: a progress bar, its name, running state and status
 * text, and a button that asks it to exit. The task may vanish while the popup is open, so
 * painting and cancelling both fetch it through getTask(), which can look it up again. The status
 * text is built with "**" label marks that paint() turns into bold type.
 */
#include "scripting/api/engine/ScriptBackgroundTaskViewer.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "scripting/api/core/DebugObjectFinder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

ScriptBackgroundTask::TaskViewer::TaskViewer (ScriptBackgroundTask* t)
    : SimpleTimer (findDebugViewUpdater (t)), task (t), processor (t != nullptr ? t->getScriptProcessor() : nullptr),
      expression (t != nullptr ? t->getCurrentExpression() : juce::String())
{
    setName ("Task Viewer");
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { cancel(); };
    setSize (500, 200);
}

ScriptBackgroundTask::TaskViewer::~TaskViewer()
{
    detachFromUpdater();
}

// Keeps the cached task while it lives; once it is gone, searches by the stored expression and
// caches the result. The predicate accepts only background tasks, so the result is null when the
// expression now names something else.
ScriptBackgroundTask* ScriptBackgroundTask::TaskViewer::getTask()
{
    if (auto* t = task.get())
        return t;

    task = dynamic_cast<ScriptBackgroundTask*> (findDebugObjectByExpression (
        processor.get(), expression,
        [] (DebugableObjectBase* d) { return dynamic_cast<ScriptBackgroundTask*> (d) != nullptr; }));
    return task.get();
}

void ScriptBackgroundTask::TaskViewer::cancel()
{
    // Only sets the exit flag and does not wait, so the interface stays responsive while the
    // script function reaches its next shouldAbort().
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

    // The 24 pixels left out are the button's strip from resized(), so both numbers must change
    // together.
    auto area = getLocalBounds().withTrimmedBottom (24).reduced (10).toFloat();
    auto bar = area.removeFromTop (24.0f);

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawRoundedRectangle (bar, bar.getHeight() * 0.5f, 1.0f);
    // At the default width of 500 the bar is 480 wide, its inside 474, so a progress of 0.5 fills
    // 237.
    g.fillRoundedRectangle (bar.reduced (3.0f).withWidth ((bar.getWidth() - 6.0f) * (float) t->getProgress()),
                            (bar.getHeight() - 6.0f) * 0.5f);

    // The bold labels of the status text, drawn as such.
    juce::AttributedString text;
    const juce::Font plain (14.0f), bold = EmbeddedTypefaces::boldOf (plain);
    const auto colour = juce::Colours::white.withAlpha (0.8f);

    for (const auto& line : juce::StringArray::fromLines (createStatusText (*t)))
    {
        if (line.startsWith ("**"))
        {
            // "**Name: ** Export" gives the bold label "Name: " and the plain rest " Export".
            const auto label =
                line.fromFirstOccurrenceOf ("**", false, false).upToFirstOccurrenceOf ("**", false, false);
            text.append (label, bold, colour);
            text.append (line.fromLastOccurrenceOf ("**", false, false).trimEnd() + "\n", plain, colour);
        }
        else if (line.trim().isNotEmpty())
        {
            text.append (line.trimEnd() + "\n", plain, colour);
        }
    }

    text.draw (g, area.withTrimmedTop (10.0f));
}

} // namespace vezu::ScriptingObjects
