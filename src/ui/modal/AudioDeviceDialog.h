// The dialog in which the user picks the audio devices of a host that drives them itself: a device
// selector above an apply button, which stores the set-up and opens the devices again with it.
#pragma once

#include "engine/settings/GlobalSettingManager.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace vezu
{

class AudioDeviceDialog : public juce::Component, public juce::Button::Listener
{
public:
    /** Without a device manager the dialog shows no selector and applying does nothing. */
    explicit AudioDeviceDialog (AudioProcessorDriver* driver);
    ~AudioDeviceDialog() override;

    void resized() override;

    /** The apply button writes "DeviceSettings.xml" and initialises the devices from the chosen
        set-up; the close button is the owner's to act on. */
    void buttonClicked (juce::Button* b) override;

    juce::AudioDeviceSelectorComponent* getSelector() const noexcept { return selector.get(); }
    juce::TextButton& getApplyButton() noexcept { return *applyButton; }
    juce::TextButton& getCloseButton() noexcept { return *closeButton; }

private:
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::unique_ptr<juce::TextButton> applyButton, closeButton;
    AudioProcessorDriver* driver;
    HiPropertyPanelLookAndFeel propertyLook;
    juce::LookAndFeel_V3 buttonLook;

    // The driver may go first (the instance closes while the dialog is up).
    juce::WeakReference<GlobalSettingManager> driverAlive;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceDialog)
};

} // namespace vezu
