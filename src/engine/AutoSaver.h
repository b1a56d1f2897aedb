// The main controller's auto-save timer, driven by the global settings "EnableAutosave" and
// "AutosaveInterval" (minutes). It keeps its schedule only: a tick saves nothing yet.
#pragma once

#include <juce_events/juce_events.h>

namespace vezu
{

class MainController;

class AutoSaver : private juce::Timer
{
public:
    /** The timer starts stopped. */
    explicit AutoSaver (MainController* mc) : mainController (mc) {}
    ~AutoSaver() override { stopTimer(); }

    bool isAutoSaveEnabled() const;

    /** "AutosaveInterval" when it lies in 1..30 (fractions too), else 5. */
    double getIntervalInMinutes() const;

    /** Message thread. */
    void enableAutoSaving();
    void disableAutoSaving() { stopTimer(); }

    /** Starts or stops the timer as the settings say. Message thread. */
    void updateAutoSaving();

    bool isRunning() const noexcept { return isTimerRunning(); }
    int getIntervalMilliseconds() const noexcept { return getTimerInterval(); }

private:
    void timerCallback() override {}

    MainController* mainController;

    JUCE_DECLARE_NON_COPYABLE (AutoSaver)
};

} // namespace vezu
