// The blocking overlay laid over the whole interface while the instance is in a state the user
// must see (a missing folder, samples not found, an unusable buffer size, a script's error or
// information). It keeps the states that are on as bits, shows the text of the lowest one and
// fades out one tick after the last goes off.
//
// Threads: message thread only.
#pragma once

#include "engine/OverlayMessageBroadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MainController;

class DeactiveOverlay : public juce::Component,
                        private juce::Button::Listener,
                        private juce::Timer,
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
    juce::TextButton& getIgnoreButton() noexcept { return ignoreButton; }

    void overlayMessageSent (int state, const juce::String& message) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refreshText();
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    MainController* mc;
    juce::String customMessage;
    int fadeCounter = 0;
    std::unique_ptr<juce::LookAndFeel> alertLookAndFeel;
    juce::Label descriptionLabel;
    juce::TextButton ignoreButton{ "Ignore" };
    juce::BigInteger currentState;

    JUCE_DECLARE_NON_COPYABLE (DeactiveOverlay)
};

} // namespace vezu
