/*
 * Shows a device selector bound to the driver's device manager and, on apply, saves the set-up and
 * restarts the driver with it. The selector edits the manager directly, so applying reads the
 * state back from the manager.
 */
#include "ui/modal/AudioDeviceDialog.h"

namespace vezu
{

AudioDeviceDialog::AudioDeviceDialog (AudioProcessorDriver* d)
    : applyButton (std::make_unique<juce::TextButton> ("Apply changes")),
      closeButton (std::make_unique<juce::TextButton> ("Cancel")), driver (d), driverAlive (d)
{
    setName ("Audio Settings");

    if (auto* manager = driver != nullptr ? driver->getDeviceManager() : nullptr)
    {
        // No audio inputs and exactly two outputs, with MIDI inputs listed, no MIDI output choice
        // and channels shown as stereo pairs.
        selector =
            std::make_unique<juce::AudioDeviceSelectorComponent> (*manager, 0, 0, 2, 2, true, false, true, false);
        selector->setLookAndFeel (&propertyLook);
        addAndMakeVisible (*selector);
    }

    for (auto* b : { applyButton.get(), closeButton.get() })
    {
        b->setLookAndFeel (&buttonLook);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    setSize (500, 400);
}

AudioDeviceDialog::~AudioDeviceDialog()
{
    driverAlive = nullptr;

    // The children must forget the look-and-feels before these go.
    if (selector != nullptr)
        selector->setLookAndFeel (nullptr);

    applyButton->setLookAndFeel (nullptr);
    closeButton->setLookAndFeel (nullptr);
    // Released by hand because members are destroyed in reverse order of declaration, which would
    // take the look-and-feels before these components.
    closeButton = nullptr;
    applyButton = nullptr;
    selector = nullptr;
}

void AudioDeviceDialog::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Leaves a 36-pixel strip for the buttons: at the initial 500 by 400 the selector is 364 high.
    if (selector != nullptr)
        selector->setBounds (0, 0, w, h - 36);

    applyButton->setBounds (20, h - 36, 200, 32);
    closeButton->setBounds (w - 100, h - 36, 80, 32);
}

void AudioDeviceDialog::buttonClicked (juce::Button* b)
{
    if (b != applyButton.get() || driverAlive == nullptr)
        return;

    auto* manager = driver->getDeviceManager();

    if (manager == nullptr)
        return;

    // Written first, so the file holds the set-up that was just chosen even when opening it fails.
    driver->writeDeviceSettingsFile();
    const auto chosen = manager->createStateXml();
    driver->initialiseAudioDriver (chosen.get());
}

} // namespace vezu
