// The strip over the bottom of the interface while the debug logger runs: it says so, counts
// errors, flashes red after a flush that wrote some, picks the performance warning level and
// opens the log folder or stops logging and shows the file.
//
// Threads: message thread only.
#pragma once

#include "engine/debug/DebugLogger.h"
#include "runtime/threading/DesktopOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class DebugLoggerComponent : public juce::Component,
                             public DebugLogger::Listener,
                             private juce::Button::Listener,
                             private juce::ComboBox::Listener,
                             private juce::Timer
{
public:
    static constexpr int height = 90;

    explicit DebugLoggerComponent (DebugLogger& l);
    ~DebugLoggerComponent() override;

    void loggingStarted() override { setVisible (true); }
    void loggingStopped() override { setVisible (false); }
    void errorDetected() override;

    /** Shows a folder or file in the file browser (tests put a recorder here). */
    std::function<void (const juce::File&)> revealInFileBrowser = [] (const juce::File& f)
    {
        if (const auto r = DesktopOpener::revealFile (f); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());
    };

    bool isFlashing() const noexcept { return flash; }
    juce::TextButton& getOpenButton() noexcept { return *openButton; }
    juce::TextButton& getStopButton() noexcept { return *stopButton; }
    juce::ComboBox& getLevelBox() noexcept { return *levelBox; }

    /** Where the watermark and the error summary go. */
    juce::Rectangle<int> getTextArea() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void buttonClicked (juce::Button* b) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;

    DebugLogger& logger;
    bool flash = false;
    std::unique_ptr<juce::LookAndFeel> controlLookAndFeel;
    std::unique_ptr<juce::TextButton> openButton, stopButton;
    std::unique_ptr<juce::ComboBox> levelBox;

    JUCE_DECLARE_NON_COPYABLE (DebugLoggerComponent)
};

} // namespace vezu
