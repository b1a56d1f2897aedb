// The settings window of a stand-alone instance: the audio device settings above a list of the
// MIDI inputs, each switched on or off by its toggle, and a close button that stores the devices,
// opens them again and closes the modal window.
#pragma once

#include "engine/settings/GlobalSettingManager.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/widgets/ToggleButtonList.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace vezu
{

class CombinedSettingsWindow : public juce::Component, public juce::Button::Listener, public ToggleButtonList::Listener
{
public:
    /** Without a device manager there are no settings and no inputs; the close button still
        closes the window. Message thread. */
    explicit CombinedSettingsWindow (AudioProcessorDriver* driver);
    ~CombinedSettingsWindow() override;

    /** How often the MIDI input list looks for devices that came or went. */
    static constexpr int deviceCheckIntervalMs = 1000;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** The input at that index of the current device list is switched on or off. */
    void toggleButtonWasClicked (ToggleButtonList* list, int index, bool value) override;

    /** The list is built again when the number of MIDI inputs changed. */
    void periodicCheckCallback (ToggleButtonList* list) override;

    juce::AudioDeviceSelectorComponent* getSettings() const noexcept { return settings.get(); }
    ToggleButtonList& getMidiInputList() noexcept { return *midiInputs; }
    juce::ShapeButton& getCloseButton() noexcept { return *closeButton; }

private:
    static juce::StringArray getMidiInputNames();

    AudioProcessorDriver* driver;
    juce::WeakReference<GlobalSettingManager> driverAlive;
    HiPropertyPanelLookAndFeel propertyLook;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> settings;
    std::unique_ptr<ToggleButtonList> midiInputs;
    std::unique_ptr<juce::ShapeButton> closeButton;
    int numMidiInputs = 0;

    JUCE_DECLARE_NON_COPYABLE (CombinedSettingsWindow)
};

} // namespace vezu
