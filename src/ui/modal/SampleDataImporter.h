// The dialog that installs the product's sample archive into a folder. The extraction itself is
// not wired in yet: its task only says so.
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
    /** The window the dialog is opened on (not owned; may be null). The archive may be empty. */
    explicit SampleDataImporter (ModalBaseWindow* window, const juce::File& archive = {});

    void run() override;
    void threadFinished() override;

    const juce::String& getResult() const noexcept { return result; }
    ModalBaseWindow* getWindow() const noexcept { return window; }

    juce::File getArchiveFile() const;
    juce::File getTargetFolder() const;

    /** The zero-ended text at the start of the archive, read no further than maxLeadingText bytes. */
    juce::String readLeadingText() const;
    static constexpr int maxLeadingText = 65536;

    static juce::File getDefaultTargetFolder();

private:
    ModalBaseWindow* window;
    juce::String result;
    std::unique_ptr<juce::FilenameComponent> archiveChooser, folderChooser;
};

} // namespace vezu
