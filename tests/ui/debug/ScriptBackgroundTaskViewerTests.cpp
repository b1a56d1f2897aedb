// The background task's viewer: the popup the debugger makes for a task, its cancel button and
// its status text.

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"
#include "ui/debug/ScriptBackgroundTaskViewer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using Task = ScriptingObjects::ScriptBackgroundTask;

TEST (ScriptBackgroundTaskViewer, TheDebuggerMakesItWithADarkCancelButtonAndAMarkdownStatus)
{
    // The module is built on the host's controller, so the host is declared first and outlives it.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    compileScript (module, "const var T = Engine.createBackgroundTask(\"Worker\");\n"
                           "T.setStatusMessage(\"half way\");\n");
    // Evaluating the bare name T hands back the script's own object, so the checks below run
    // against the task that carries the status message.
    auto* task = dynamic_cast<Task*> (module.getScriptEngine()->evaluate ("T").getObject());
    ASSERT_NE (task, nullptr);

    // The factory is registered before the task is asked for its popup, because the viewer is
    // reached only through that call.
    Task::TaskViewer::registerFactory();
    std::unique_ptr<juce::Component> popup (task->createDebugPopupComponent (nullptr));
    auto* viewer = dynamic_cast<Task::TaskViewer*> (popup.get());
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getName(), "Task Viewer");
    EXPECT_EQ (viewer->getBounds(), juce::Rectangle<int> (0, 0, 500, 200));

    auto& cancel = viewer->getCancelButton();
    EXPECT_EQ (cancel.getButtonText(), "Cancel");
    EXPECT_NE (dynamic_cast<BlackTextButtonLookAndFeel*> (&cancel.getLookAndFeel()), nullptr);
    // The button takes the full width along the bottom edge: 176 + 24 = 200, the viewer's height.
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (0, 176, 500, 24));

    // The script never starts the task, hence Active is No. Each line ends in two spaces before
    // the newline, which Markdown renders as a line break.
    EXPECT_EQ (Task::TaskViewer::createStatusText (*task), "**Name: ** Worker  \n**Active: ** No  \nhalf way  \n");

    // It paints its bar and status without a window of its own.
    juce::Image image (juce::Image::ARGB, 500, 200, true);
    juce::Graphics g (image);
    viewer->paintEntireComponent (g, false);
}

TEST (ScriptBackgroundTaskViewer, CancelWaitsForTheDebugWriteLockBeforeItSignalsTheTask)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    compileScript (module, "const var T = Engine.createBackgroundTask(\"Worker\");\n");
    auto* task = dynamic_cast<Task*> (module.getScriptEngine()->evaluate ("T").getObject());
    ASSERT_NE (task, nullptr);

    Task::TaskViewer::registerFactory();
    std::unique_ptr<juce::Component> popup (task->createDebugPopupComponent (nullptr));
    auto* viewer = dynamic_cast<Task::TaskViewer*> (popup.get());
    ASSERT_NE (viewer, nullptr);

    // A writer (what replaces the engine) holds the lock; Cancel signals only after it let go.
    std::atomic<bool> locked{ false }, released{ false };
    // The lock needs a second thread, since the test thread has to be the one that runs Cancel
    // against it.
    std::thread writer (
        [&]
        {
            const juce::ScopedWriteLock sl (module.getDebugLock());
            locked = true;
            juce::Thread::sleep (100);
            // Set while the lock is still held, because sl unlocks only at the end of the lambda.
            // Whoever gets the lock afterwards must therefore see true.
            released = true;
        });

    // Without this wait Cancel could run before the writer has the lock, and released would still
    // be false.
    while (!locked)
        juce::Thread::yield();

    // Calling the handler directly runs it on this thread, so it has finished by the time the
    // flags are read.
    viewer->getCancelButton().onClick();
    EXPECT_TRUE (released.load());
    EXPECT_TRUE (task->threadShouldExit());
    writer.join();
}

} // namespace
} // namespace vezu::test
