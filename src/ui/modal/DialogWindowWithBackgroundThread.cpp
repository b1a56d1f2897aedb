/*
 * Runs a derived class's task behind a dialog and brings its end back to the message thread. "OK"
 * passes through buttonClicked() to runThread(), whose LoadingThread calls run() and then queues
 * an async update; handleAsyncUpdate() calls threadFinished() and finishCallback and closes the
 * dialog. "Cancel" waits for the worker and discards a queued completion, while
 * signalThreadShouldExit() leaves a flag for handleAsyncUpdate() to find. AdditionalRow lays
 * controls out in columns and sends its button presses into the same buttonClicked().
 */
#include "ui/modal/DialogWindowWithBackgroundThread.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "runtime/gui/ThreadWithQuasiModalProgressWindow.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/markdown/MarkdownHelpButton.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/ModalBaseWindow.h"

namespace vezu
{

namespace
{
// Reaches only the children that exist at the time of the call, which is why addBasicComponents()
// calls it last.
void setDefaultColoursRecursive (juce::Component& c)
{
    GlobalVezuLookAndFeel::setDefaultColours (c);

    for (auto* child : c.getChildren())
        setDefaultColoursRecursive (*child);
}
} // namespace

DialogWindowWithBackgroundThread::DialogWindowWithBackgroundThread (const juce::String& title)
    : juce::AlertWindow (title, juce::String(), juce::MessageBoxIconType::NoIcon), laf (createAlertWindowLookAndFeel())
{
    setLookAndFeel (laf.get());
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFF222222));
    setColour (juce::AlertWindow::textColourId, juce::Colours::white);

    // Whatever had the focus would take the dialog's keys (Return, Escape).
    new DelayedFunctionCaller (
        []
        {
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        },
        200);

    juce::WeakReference<DialogWindowWithBackgroundThread> safe (this);

    // The weak reference lets a copy of this function outlive the dialog. showStatusMessage()
    // calls logFunction in turn, and the recursion flag ends that circle: called from outside it
    // shows the message, called from there it does nothing.
    logFunction = [safe] (const juce::String& message)
    {
        if (auto* d = safe.get(); d != nullptr && !d->recursion)
            d->showStatusMessage (message);
    };
}

// Members of the derived class are already destroyed here, so a class whose run() uses them has to
// call stopThread() in its own destructor.
DialogWindowWithBackgroundThread::~DialogWindowWithBackgroundThread()
{
    cancelPendingUpdate();

    if (thread != nullptr)
    {
        waitForWorker();
        thread = nullptr;
    }

    masterReference.clear();
    // The AlertWindow base is destroyed after the member laf and must not point to it any more.
    setLookAndFeel (nullptr);
}

void DialogWindowWithBackgroundThread::addBasicComponents (bool addOkButton)
{
    // The name "state" is the key by which showStatusMessage() finds this field.
    addTextEditor ("state", {}, "Status", false);
    getTextEditor ("state")->setReadOnly (true);
    addProgressBarComponent (shownProgress);
    // A juce::ProgressBar reads its value on its own timer: never the one the worker writes.
    startTimerHz (30);

    if (addOkButton)
    {
        addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        getButton ("OK")->addListener (this);
    }

    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    getButton ("Cancel")->addListener (this);

    setDefaultColoursRecursive (*this);
}

// Searches direct children only and returns the first match; buttons inside an AdditionalRow are
// not found.
juce::Button* DialogWindowWithBackgroundThread::getButton (const juce::String& name) const
{
    for (auto* c : getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getName() == name)
            return b;

    return nullptr;
}

juce::Thread* DialogWindowWithBackgroundThread::getCurrentThread() const noexcept
{
    return thread.get();
}

// False while there is no worker, so a task run by runSynchronous() is not told to stop through
// this.
bool DialogWindowWithBackgroundThread::threadShouldExit() const
{
    return thread != nullptr && thread->threadShouldExit();
}

void DialogWindowWithBackgroundThread::showStatusMessage (const juce::String& message)
{
    // The lock attempt gives up when the worker is told to exit: a "Cancel" waiting for the
    // worker on the message thread cannot deadlock against it.
    juce::MessageManagerLock mml (thread.get());

    if (!mml.lockWasGained())
        return;

    // Null until addBasicComponents() has run; the message still goes to logFunction.
    if (auto* editor = getTextEditor ("state"))
        editor->setText (message, juce::dontSendNotification);

    // The old value is put back instead of false, so a nested call cannot clear the flag while the
    // outer one is still forwarding.
    const auto wasRecursive = std::exchange (recursion, true);

    if (logFunction)
        logFunction (message);

    recursion = wasRecursive;
}

// Decides by component name. Presses from an AdditionalRow arrive here too, so a row button named
// "OK" or "Cancel" acts like the dialog's own.
void DialogWindowWithBackgroundThread::buttonClicked (juce::Button* b)
{
    const auto name = b->getName();

    if (name == "OK")
    {
        if (!checkConditionsBeforeStartingThread())
            return;

        // While a worker object is held, a further "OK" starts nothing.
        if (runsSynchronous)
            runSynchronous();
        else if (thread == nullptr)
            runThread();
    }
    else if (name == "Cancel")
    {
        // A worker that ended just before has queued its completion: a cancelled task reports nothing.
        stopThread();
        // Only after stopThread(): until the worker has ended it could still queue a new update.
        cancelPendingUpdate();
        destroy();
    }
    else
    {
        resultButtonClicked (name);
    }
}

void DialogWindowWithBackgroundThread::runThread()
{
    stopThread();
    thread = std::make_unique<LoadingThread> (*this);
    thread->startThread();
}

void DialogWindowWithBackgroundThread::setTimeoutMs (int ms) noexcept
{
    timeoutMs.store (ms);
}

int DialogWindowWithBackgroundThread::getTimeoutMs() const noexcept
{
    return timeoutMs.load();
}

// The thread must not be null; both callers check that. The report goes to the console of the
// enclosing window's controller, else to that of AlertHelpers, and without either to the JUCE
// logger.
void DialogWindowWithBackgroundThread::waitForWorker()
{
    const auto name = getName();

    ThreadWithQuasiModalProgressWindow::stopWithoutKilling (
        *thread, timeoutMs.load(),
        [this, name]
        {
            const auto text = "The dialog \"" + name + "\" waits for its task to stop";
            auto* window = findParentComponentOfClass<ModalBaseWindow>();
            auto* mc = window != nullptr ? window->getMainController() : AlertHelpers::getMainController();

            if (mc != nullptr)
                hostOf (mc)->writeToConsole (text);
            else
                juce::Logger::writeToLog (text);
        });
}

// Does nothing without a worker. The task itself must not call it, as it would wait for its own
// end; the object is deleted only once the thread has stopped, because run() still uses it.
void DialogWindowWithBackgroundThread::stopThread()
{
    if (thread == nullptr)
        return;

    waitForWorker();
    thread = nullptr;
}

// The worker's end then finds the flag in handleAsyncUpdate(), which skips threadFinished(),
// finishCallback and closing. The dialog stays open and "OK" can start a new worker.
void DialogWindowWithBackgroundThread::signalThreadShouldExit()
{
    cancelled = true;

    if (thread != nullptr)
        thread->signalThreadShouldExit();
}

// On this path finishCallback is not called and destroyWhenFinished is not asked. destroy() comes
// last, so no member is used after it.
void DialogWindowWithBackgroundThread::runSynchronous()
{
    run();
    threadFinished();
    destroy();
}

void DialogWindowWithBackgroundThread::handleAsyncUpdate()
{
    if (cancelled)
    {
        cancelled = false;
        stopThread();
        return;
    }

    threadFinished();

    if (finishCallback)
        finishCallback();

    if (destroyWhenFinished)
        destroy();
}

void DialogWindowWithBackgroundThread::LoadingThread::run()
{
    dialog.run();
    // Queued also when run() returned early on a stop request; the receiving side decides whether
    // that still counts as a completion.
    dialog.triggerAsyncUpdate();
}

// The additional row ---------------------------------------------------------------------------

using AdditionalRow = DialogWindowWithBackgroundThread::AdditionalRow;

AdditionalRow::AdditionalRow (DialogWindowWithBackgroundThread* p) : parent (p) {}

// Defined where Column is a complete type, as the array needs to delete its columns.
AdditionalRow::~AdditionalRow() = default;

// The new column owns the component and the array owns the column; null is ignored. The widths are
// worked out again at the end, because one more column changes the share of the flexible ones.
void AdditionalRow::addComponent (juce::Component* c, int width, const juce::String& name)
{
    if (c == nullptr)
        return;

    if (auto* b = dynamic_cast<juce::Button*> (c))
        b->addListener (this);

    auto* column = columns.add (new Column (c, name, width));
    addAndMakeVisible (column);
    resized();
}

void AdditionalRow::buttonClicked (juce::Button* b)
{
    if (parent != nullptr)
        parent->buttonClicked (b);
}

void AdditionalRow::resized()
{
    const auto n = columns.size();

    if (n == 0)
        return;

    int fixedWidth = 0, numFlexible = 0;

    for (auto* c : columns)
    {
        if (c->width > 0)
            fixedWidth += c->width;
        else
            ++numFlexible;
    }

    // Gaps of 10 and the fixed widths come off first. For widths 100, 0, 0 in a row of 400 this
    // gives (400 - 20 - 100) / 2 = 140, with columns at 0, 110 and 260.
    const auto flexibleWidth = numFlexible > 0 ? (getWidth() - 10 * (n - 1) - fixedWidth) / numFlexible : 0;
    int x = 0;

    for (auto* c : columns)
    {
        const auto w = c->width > 0 ? c->width : flexibleWidth;
        c->setBounds (x, 0, w, getHeight());
        x += w + 10;
    }
}

using Column = AdditionalRow::Column;

Column::Column (juce::Component* c, const juce::String& n, int w)
    : content (c), helpButton (std::make_unique<MarkdownHelpButton>()), name (n), width (w)
{
    addAndMakeVisible (*content);
    // Added hidden: resized() shows it once the column has a caption.
    addChildComponent (*helpButton);
    helpButton->addListener (this);
}

Column::~Column()
{
    helpButton->removeListener (this);
}

void Column::paint (juce::Graphics& g)
{
    if (name.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    const auto top = juce::jmin (getHeight(), 16);
    // Keeps 18 pixels free on the right for the 16 wide help button and a gap of 2. The jmin stops
    // the width at 0 in a column narrower than that.
    g.drawText (name, juce::Rectangle<int> (0, 0, getWidth() - juce::jmin (getWidth(), 18), top),
                juce::Justification::centredLeft, true);
}

void Column::resized()
{
    // Without a caption the corner button keeps whatever it had.
    if (name.isEmpty())
    {
        content->setBounds (getLocalBounds());
        return;
    }

    // The caption strip is at most 16 high. In a column of 120 x 40 the button sits at x = 104 and
    // the content gets 120 x 24 below the strip.
    const auto side = juce::jmin (getWidth(), 16);
    const auto top = juce::jmin (getHeight(), 16);
    helpButton->setVisible (true);
    helpButton->setBounds (getWidth() - side, 0, side, top);
    content->setBounds (getLocalBounds().withTrimmedTop (top));
}

} // namespace vezu
