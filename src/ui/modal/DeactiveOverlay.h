// The blocking overlay laid over the whole interface while the instance is in a state the user
// must see (a missing folder, samples not installed or not found, an unusable buffer size, a
// script's error or information). It keeps the states that are on as bits, shows the text of the
// lowest one over a darkened, blurred picture of the interface, offers the buttons that resolve
// the states and fades out one 30 ms tick after the last goes off.
//
// Threads: message thread only.
#pragma once

#include "control/ControlledObject.h"
#include "engine/OverlayMessageBroadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MainController;

class DeactiveOverlay : public juce::Component,
                        private juce::Button::Listener,
                        public ControlledObject,
                        private juce::Timer,
                        private juce::AsyncUpdater,
                        public OverlayMessageBroadcaster::Listener
{
public:
    explicit DeactiveOverlay (MainController* mc);
    ~DeactiveOverlay() override;

    /** Switches one state on or off and shows, fades out or hides the overlay. */
    void setState (int state, bool on);

    /** Clears every state (the overlay fades out when one was on). */
    void clearAllStates();

    bool isStateOn (int state) const { return currentState[state]; }
    bool hasActiveState() const { return !currentState.isZero(); }
    int getFadeCounter() const noexcept { return fadeCounter; }
    juce::String getShownText() const { return descriptionLabel.getText(); }
    juce::Label& getDescriptionLabel() noexcept { return descriptionLabel; }
    juce::TextButton& getIgnoreButton() noexcept { return ignoreButton; }
    juce::TextButton& getInstallSamplesButton() noexcept { return installSamplesButton; }
    juce::TextButton& getChooseSampleFolderButton() noexcept { return chooseSampleFolderButton; }

    const juce::Image& getBackdrop() const noexcept { return backdrop; }

    /** Renders the blurred, noised and darkened picture of the interface behind the overlay. */
    void refreshBackground();

    /** The listener operation under the overlay registry's name (the overlay's own description
        calls it onOverlayMessage): states 8, 12 and 13 take the text as the custom message. */
    void overlayMessageSent (int state, const juce::String& message) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refreshText();
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    void openSampleInstaller();
    void chooseSampleFolder();
    void sampleFolderChosen (const juce::File& folder);

    juce::String customMessage;
    int fadeCounter = 0;
    juce::Image snapshot;
    juce::Image backdrop;
    std::unique_ptr<juce::LookAndFeel> alertLookAndFeel;
    juce::Label descriptionLabel;
    juce::TextButton installSamplesButton{ "Install Samples" };
    juce::TextButton chooseSampleFolderButton{ "Choose Sample Folder" };
    juce::TextButton ignoreButton{ "Ignore" };
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::BigInteger currentState;

    JUCE_DECLARE_NON_COPYABLE (DeactiveOverlay)
};

} // namespace vezu
