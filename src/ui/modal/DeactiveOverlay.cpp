#include "ui/modal/DeactiveOverlay.h"

#include "engine/MainController.h"
#include "ui/look/AlertWindowLookAndFeel.h"

namespace vezu
{

namespace
{
bool carriesOwnText (int state)
{
    return state == OverlayMessageBroadcaster::CriticalCustomErrorMessage ||
           state == OverlayMessageBroadcaster::CustomErrorMessage ||
           state == OverlayMessageBroadcaster::CustomInformation;
}

constexpr int highestState = OverlayMessageBroadcaster::CustomInformation;
} // namespace

DeactiveOverlay::DeactiveOverlay (MainController* m) : mc (m), alertLookAndFeel (createAlertWindowLookAndFeel())
{
    addAndMakeVisible (descriptionLabel);
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    descriptionLabel.setEditable (false, false);
    descriptionLabel.setJustificationType (juce::Justification::centredTop);
    descriptionLabel.setFont (juce::Font (16.0f));

    addAndMakeVisible (ignoreButton);
    ignoreButton.setLookAndFeel (alertLookAndFeel.get());
    ignoreButton.addListener (this);

    if (mc != nullptr)
        mc->addOverlayListener (this);
}

DeactiveOverlay::~DeactiveOverlay()
{
    stopTimer();

    if (mc != nullptr)
        mc->removeOverlayListener (this);

    ignoreButton.removeListener (this);
    ignoreButton.setLookAndFeel (nullptr);
}

void DeactiveOverlay::overlayMessageSent (int state, const juce::String& message)
{
    if (carriesOwnText (state))
        customMessage = message;

    setState (state, true);
}

void DeactiveOverlay::setState (int state, bool on)
{
    if (state < 0 || state > highestState)
        return;

    const bool wasEmpty = currentState.isZero();
    currentState.setBit (state, on);
    const bool isEmpty = currentState.isZero();

    if (wasEmpty && !isEmpty)
    {
        fadeCounter = 10;
        setVisible (true);
        refreshText();
    }
    else if (!wasEmpty && isEmpty)
    {
        refreshText();
        fadeCounter = 1;
        startTimer (30);
    }
    else if (!isEmpty)
    {
        refreshText();
    }
    else
    {
        setVisible (false);
        refreshText();
    }

    resized();
    repaint();
}

void DeactiveOverlay::clearAllStates()
{
    for (int s = 0; s <= highestState; ++s)
        if (currentState[s])
            setState (s, false);
}

void DeactiveOverlay::refreshText()
{
    const auto shown = currentState.findNextSetBit (0);

    if (shown < 0)
    {
        descriptionLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    descriptionLabel.setText (carriesOwnText (shown) ? customMessage
                                                     : OverlayMessageBroadcaster::getOverlayTextForState (shown),
                              juce::dontSendNotification);

    // A critical error cannot be dismissed; information only needs a confirmation.
    ignoreButton.setVisible (shown != OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    ignoreButton.setButtonText (shown == OverlayMessageBroadcaster::CustomInformation ? "OK" : "Ignore");
}

void DeactiveOverlay::buttonClicked (juce::Button*)
{
    const auto shown = currentState.findNextSetBit (0);

    if (shown >= 0)
        setState (shown, false);
}

void DeactiveOverlay::timerCallback()
{
    if (fadeCounter < 2)
    {
        stopTimer();
        fadeCounter = 0;
        setVisible (false);
        return;
    }

    --fadeCounter;
    repaint();
}

void DeactiveOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.08f * (float) juce::jlimit (0, 10, fadeCounter)));
}

void DeactiveOverlay::resized()
{
    auto area = getLocalBounds().withSizeKeepingCentre (juce::jmin (getWidth() - 20, 500), 160);
    descriptionLabel.setBounds (area.removeFromTop (110));
    ignoreButton.setBounds (area.removeFromBottom (32).withSizeKeepingCentre (200, 32));
}

} // namespace vezu
