// The dialog that installs the product's sample archive into a folder. There is no reader for
// sample archives yet: its task only says so.
//
// Threads: message thread, except run() (worker).
#pragma once

#include "ui/modal/DialogWindowWithBackgroundThread.h"

namespace vezu
{

class ModalBaseWindow;

class SampleDataImporter : public DialogWindowWithBackgroundThread
{
public:
    /** The window the dialog is opened on (not owned; may be null). */
    explicit SampleDataImporter (ModalBaseWindow* window);

    void run() override;
    void threadFinished() override;

    const juce::String& getResult() const noexcept { return result; }
    ModalBaseWindow* getWindow() const noexcept { return window; }

private:
    ModalBaseWindow* window;
    juce::String result;
};

} // namespace vezu
