// The layer over the interface in which the editor shows the window of the job the main
// controller runs, with a progress bar under it that counts the queued jobs.
//
// Threads: message thread only.
#pragma once

#include "runtime/gui/ThreadWithQuasiModalProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MainController;

class ThreadWithQuasiModalProgressWindow::Overlay : public juce::Component,
                                                    public OverlayTarget,
                                                    private juce::ComponentListener
{
public:
    /** The look-and-feel is the script's alert look when the main controller has one. */
    explicit Overlay (MainController* mc = nullptr);
    ~Overlay() override;

    /** Shows the alert window (not owned) centred with the progress bar under it; the overlay
        is visible only while a dialog is set. Null hides it. */
    void setAlertWindow (juce::Component* dialog) override;
    juce::Component* getDialog() const override { return currentDialog.getComponent(); }

    void setTotalJobs (int numJobs) override;
    void advanceJobCounter() override;
    void resetProgress() override;

    /** Keeps an object alive while the overlay shows its job; released by resetProgress. */
    void setHeldObject (juce::ReferenceCountedObject* o) { heldObject = o; }

    int getNumStartedJobs() const noexcept { return numStarted; }
    int getTotalJobs() const noexcept { return totalJobs; }
    double getProgress() const noexcept { return progress; }
    juce::ProgressBar* getProgressBar() const noexcept { return progressBar.get(); }

    void resized() override;

private:
    // A window that grows with its message is centred again, and the bar follows it.
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> heldObject;
    int numStarted = 0;
    int totalJobs = 0;
    std::unique_ptr<juce::LookAndFeel> laf;
    juce::Component::SafePointer<juce::Component> currentDialog;
    std::unique_ptr<juce::ProgressBar> progressBar;
    double progress = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Overlay)
};

} // namespace vezu
