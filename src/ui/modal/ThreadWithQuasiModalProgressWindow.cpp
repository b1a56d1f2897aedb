/*
 * Swaps the dialog of a running job into a layer of its own and lays a progress bar out below it.
 * The dialog is borrowed and may be deleted elsewhere, so it is held by a safe pointer and watched
 * as a component listener. Job counts feed one progress value, which the bar polls by reference.
 */
#include "ui/modal/ThreadWithQuasiModalProgressWindow.h"

#include "ui/look/AlertWindowLookAndFeel.h"

namespace vezu
{

using Overlay = ThreadWithQuasiModalProgressWindow::Overlay;

Overlay::Overlay (MainController* mc) : laf (createAlertWindowLookAndFeel (mc))
{
    setInterceptsMouseClicks (true, true);
    setLookAndFeel (laf.get());

    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setOpaque (true);
    progressBar->setLookAndFeel (laf.get());
    addAndMakeVisible (*progressBar);

    setVisible (false);
}

Overlay::~Overlay()
{
    // The dialog may outlive the overlay, so it must not keep a dead listener.
    if (auto* old = currentDialog.getComponent())
        old->removeComponentListener (this);

    currentDialog = nullptr;
    removeAllChildren();
    progressBar->setLookAndFeel (nullptr);
    // laf is destroyed before the Component base, so it is detached first.
    setLookAndFeel (nullptr);
}

void Overlay::setAlertWindow (juce::Component* dialog)
{
    // The counters stay: the holder counts a job before it shows its window.
    heldObject = nullptr;
    setVisible (dialog != nullptr);

    if (auto* old = currentDialog.getComponent())
        old->removeComponentListener (this);

    currentDialog = dialog;

    if (dialog != nullptr)
        dialog->addComponentListener (this);

    if (auto* window = dynamic_cast<juce::AlertWindow*> (dialog))
    {
        // Takes out the previous window without deleting it; the bar goes with it and is added
        // again below.
        removeAllChildren();
        addAndMakeVisible (window);

        if (progressBar != nullptr)
            addAndMakeVisible (*progressBar);
    }

    resized();
}

void Overlay::setTotalJobs (int numJobs)
{
    // The total never shrinks before resetProgress(): 5 followed by 3 stays 5.
    totalJobs = juce::jmax (totalJobs, numJobs);
    progress = totalJobs > 0 ? (double) (numStarted - 1) / (double) totalJobs : 0.0;
}

void Overlay::advanceJobCounter()
{
    // Computed before the increment, so the bar counts finished jobs: with 4 jobs the second call
    // gives 1/4 and leaves numStarted at 2, from which setTotalJobs() gets the same (2 - 1) / 4.
    progress = totalJobs > 0 ? (double) numStarted / (double) totalJobs : 0.0;
    ++numStarted;
}

void Overlay::resetProgress()
{
    numStarted = 0;
    totalJobs = 0;
    progress = 0.0;
    heldObject = nullptr;
}

void Overlay::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Plain moves are ignored because resized() itself moves the window.
    if (wasResized && &c == currentDialog.getComponent())
        resized();
}

void Overlay::resized()
{
    auto* window = dynamic_cast<juce::AlertWindow*> (currentDialog.getComponent());

    if (window == nullptr)
        return;

    window->setCentrePosition (getLocalBounds().getCentre());

    if (progressBar != nullptr)
        progressBar->setBounds (window->getX(), window->getBottom() + 20, window->getWidth(), 24);
}

} // namespace vezu
