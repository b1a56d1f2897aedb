// The background-task dialog: "OK" starts the task on a worker (when the check allows it),
// "Cancel" stops the worker and closes the dialog, status messages reach the "Status" field,
// and a worker that does not stop in time is waited for, never killed.

#include "support/MessageLoop.h"
#include "ui/modal/DialogWindowWithBackgroundThread.h"
#include "ui/modal/ModalBaseWindow.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct Window : public juce::Component, public ModalBaseWindow
{
    Window() { setSize (800, 600); }
};

struct TaskDialog : public DialogWindowWithBackgroundThread
{
    explicit TaskDialog (bool withOk = true) : DialogWindowWithBackgroundThread ("Test Task")
    {
        addBasicComponents (withOk);
    }

    void run() override
    {
        ++runs;
        isMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();

        if (task)
            task (*this);
    }

    void threadFinished() override { ++finished; }
    bool checkConditionsBeforeStartingThread() override { return mayStart; }
    void resultButtonClicked (const juce::String& name) override { pressed.add (name); }

    juce::String statusText() { return getTextEditor ("state")->getText(); }

    std::function<void (TaskDialog&)> task;
    std::atomic<int> runs{ 0 };
    std::atomic<bool> isMessageThread{ false };
    int finished = 0;
    bool mayStart = true;
    juce::StringArray pressed;
};

struct Shown
{
    explicit Shown (TaskDialog* d) : dialog (d) { d->showInModalParent (&window); }

    bool closed()
    {
        return test::pumpUntil ([&] { return dialog == nullptr; });
    }

    Window window;
    juce::Component::SafePointer<TaskDialog> dialog;
};

struct CapturingLogger : public juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& m) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (m);
    }
    juce::CriticalSection lock;
    juce::StringArray lines;
};

TEST (DialogWindowWithBackgroundThread, BuildsItsBasicControlsAndCancelClosesAnIdleDialogAtOnce)
{
    Shown s (new TaskDialog (false));
    auto& d = *s.dialog;

    EXPECT_EQ (d.getButton ("OK"), nullptr);
    ASSERT_NE (d.getButton ("Cancel"), nullptr);
    ASSERT_NE (d.getTextEditor ("state"), nullptr);
    EXPECT_TRUE (d.getTextEditor ("state")->isReadOnly());
    EXPECT_EQ (d.getButton ("Cancel")->findColour (0xFF123533), juce::Colour (0x66333333));
    EXPECT_EQ (d.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xFF222222));
    EXPECT_EQ (s.window.getModalComponent(), &d);

    d.getButton ("Cancel")->triggerClick();
    EXPECT_TRUE (s.closed());
}

TEST (DialogWindowWithBackgroundThread, OkStartsTheTaskOnlyWhenTheCheckAllowsAndOnlyOnce)
{
    Shown s (new TaskDialog());
    auto& d = *s.dialog;
    d.destroyWhenFinished = false;
    int callbacks = 0;
    d.finishCallback = [&] { ++callbacks; };
    d.task = [] (TaskDialog& t) { t.showStatusMessage ("Half way"); };

    d.mayStart = false;
    d.getButton ("OK")->triggerClick();
    EXPECT_TRUE (test::pumpPosted()) << "the click has been handled";
    EXPECT_EQ (d.getCurrentThread(), nullptr);
    EXPECT_EQ (d.runs, 0);

    d.mayStart = true;
    d.getButton ("OK")->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return d.finished == 1; }));
    EXPECT_EQ (d.runs, 1);
    EXPECT_FALSE (d.isMessageThread);
    EXPECT_EQ (callbacks, 1);
    EXPECT_EQ (d.statusText(), "Half way");

    // The finished worker's object is still there: a second "OK" does nothing.
    d.getButton ("OK")->triggerClick();
    EXPECT_TRUE (test::pumpPosted()) << "the click has been handled";
    EXPECT_EQ (d.runs, 1);
    EXPECT_NE (s.dialog, nullptr);
}

TEST (DialogWindowWithBackgroundThread, ClosesWhenFinishedOrRunsOnTheMessageThreadWhenSynchronous)
{
    {
        Shown s (new TaskDialog());
        s.dialog->getButton ("OK")->triggerClick();
        EXPECT_TRUE (s.closed());
    }

    Shown s (new TaskDialog());
    auto* d = s.dialog.getComponent();
    d->runsSynchronous = true;
    d->getButton ("OK")->triggerClick();
    test::pumpUntil ([&] { return s.dialog == nullptr || d->finished == 1; });

    if (s.dialog != nullptr)
    {
        EXPECT_EQ (d->runs, 1);
        EXPECT_TRUE (d->isMessageThread);
        EXPECT_EQ (d->finished, 1);
    }

    EXPECT_TRUE (s.closed());
}

TEST (DialogWindowWithBackgroundThread, AWorkerStoppedByCancelNoLongerTouchesTheDialog)
{
    Shown s (new TaskDialog());
    auto& d = *s.dialog;
    std::atomic<bool> started{ false }, ended{ false };

    d.showStatusMessage ("Before");
    d.task = [&] (TaskDialog& t)
    {
        started = true;

        while (!t.threadShouldExit())
            juce::Thread::sleep (2);

        t.showStatusMessage ("After cancel");
        ended = true;
    };

    d.getButton ("OK")->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return started.load(); }));
    EXPECT_EQ (d.statusText(), "Before");

    d.stopThread();
    EXPECT_TRUE (ended);
    EXPECT_EQ (d.getCurrentThread(), nullptr);
    EXPECT_EQ (d.statusText(), "Before");
    EXPECT_FALSE (d.threadShouldExit());

    d.getButton ("Cancel")->triggerClick();
    EXPECT_TRUE (s.closed());
}

TEST (DialogWindowWithBackgroundThread, AWorkerThatOutlivesTheTimeoutIsWaitedForNotKilled)
{
    CapturingLogger log;
    Shown s (new TaskDialog());
    auto& d = *s.dialog;
    std::atomic<bool> started{ false }, ended{ false };
    d.setTimeoutMs (30);

    // Ignores the exit request for a while, as a task inside a long file operation would.
    d.task = [&] (TaskDialog&)
    {
        started = true;
        juce::Thread::sleep (300);
        ended = true;
    };

    d.getButton ("OK")->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return started.load(); }));
    d.getButton ("Cancel")->triggerClick();
    ASSERT_TRUE (s.closed());

    EXPECT_TRUE (ended);
    const juce::ScopedLock sl (log.lock);
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("\"Test Task\" waits for its task to stop"))
        << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("killing"));
}

TEST (DialogWindowWithBackgroundThread, ASignalledWorkerOnlyDeletesItselfAndTheDialogStays)
{
    Shown s (new TaskDialog());
    auto& d = *s.dialog;
    std::atomic<bool> started{ false };
    d.task = [&] (TaskDialog& t)
    {
        started = true;

        while (!t.threadShouldExit())
            juce::Thread::sleep (2);
    };

    d.getButton ("OK")->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return started.load(); }));
    d.signalThreadShouldExit();
    ASSERT_TRUE (test::pumpUntil ([&] { return d.getCurrentThread() == nullptr; }));
    EXPECT_TRUE (test::pumpPosted()) << "what the worker posted has run";

    EXPECT_EQ (d.finished, 0);
    EXPECT_NE (s.dialog, nullptr);
}

TEST (DialogWindowWithBackgroundThread, AdditionalRowSharesTheFreeWidthAndForwardsItsButtons)
{
    struct Case
    {
        int fixedIndex;
        int x[3];
        int w[3];
    };

    // 330 wide, 10 between: (330 - 20 - 100) / 2 = 105 for each flexible column.
    for (const auto& c : { Case{ 0, { 0, 110, 225 }, { 100, 105, 105 } }, Case{ 1, { 0, 115, 225 }, { 105, 100, 105 } },
                           Case{ 2, { 0, 115, 230 }, { 105, 105, 100 } } })
    {
        DialogWindowWithBackgroundThread::AdditionalRow row (nullptr);
        row.setSize (330, 40);

        for (int i = 0; i < 3; ++i)
            row.addComponent (new juce::Component(), i == c.fixedIndex ? 100 : 0);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (row.getColumn (i)->getBounds(), juce::Rectangle<int> (c.x[i], 0, c.w[i], 40))
                << c.fixedIndex << " " << i;
        }
    }

    Shown s (new TaskDialog());
    auto* row = new DialogWindowWithBackgroundThread::AdditionalRow (s.dialog);
    auto* extra = new juce::TextButton ("Export");
    row->addComponent (extra, 0, "Target");
    row->setSize (200, 40);
    s.dialog->addCustomComponent (row);

    // A named column: help button in the top-right square, the content below the name.
    auto* column = row->getColumn (0);
    EXPECT_EQ (column->getHelpButton()->getBounds(), juce::Rectangle<int> (184, 0, 16, 16));
    EXPECT_EQ (extra->getBounds(), juce::Rectangle<int> (0, 16, 200, 24));

    row->buttonClicked (extra);
    EXPECT_EQ (s.dialog->pressed, juce::StringArray ("Export"));

    s.dialog->getButton ("Cancel")->triggerClick();
    EXPECT_TRUE (s.closed());
    delete row;
}

TEST (DialogWindowWithBackgroundThread, AColumnPutsItsCornerButtonInTheCaptionStripAndTheContentBelow)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        const char* caption;
        int w, h;
        R button, content;
    };

    const Case cases[] = {
        { "Caption", 40, 100, R (24, 0, 16, 16), R (0, 16, 40, 84) },
        { "Narrow", 10, 100, R (0, 0, 10, 16), R (0, 16, 10, 84) },
        { "Low", 40, 8, R (24, 0, 16, 8), R (0, 8, 40, 0) },
        { "", 40, 100, {}, R (0, 0, 40, 100) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        DialogWindowWithBackgroundThread::AdditionalRow::Column column (new juce::Component(), c.caption, 0);
        column.getHelpButton()->setBounds (1, 2, 3, 4);
        column.getHelpButton()->setVisible (true);
        column.setSize (c.w, c.h);
        EXPECT_EQ (column.getContent()->getBounds(), c.content);
        EXPECT_TRUE (column.getHelpButton()->isVisible());

        if (juce::String (c.caption).isNotEmpty())
            EXPECT_EQ (column.getHelpButton()->getBounds(), c.button);
        else
            EXPECT_EQ (column.getHelpButton()->getBounds(), R (1, 2, 3, 4)) << "without a caption it is not touched";
    }
}

} // namespace
} // namespace vezu
