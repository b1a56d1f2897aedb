// The shell of the stand-alone application: the frontend processor, the audio device manager
// and the player (with its MIDI collector) that runs the processor on the devices. The devices
// open from the stored device settings, or the defaults when those fail.
//
// Threads: message thread.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace vezu
{

class FrontendProcessor;

class StandaloneProcessor
{
public:
    /** Takes the processor (created before the devices: they open through its audio driver).
        Without a device manager the usual one is made. */
    explicit StandaloneProcessor (std::unique_ptr<FrontendProcessor> processor,
                                  std::unique_ptr<juce::AudioDeviceManager> deviceManager = nullptr);

    /** Detaches the player from the devices and closes them before anything is deleted. */
    ~StandaloneProcessor();

    FrontendProcessor* getProcessor() const noexcept { return wrappedProcessor.get(); }
    juce::AudioDeviceManager& getDeviceManager() const noexcept { return *deviceManager; }
    juce::AudioProcessorPlayer& getPlayer() const noexcept { return *player; }
    float getScaleFactor() const noexcept { return scaleFactor; }

    /** Asks the application's message loop to end. */
    static void requestQuit();

private:
    std::unique_ptr<FrontendProcessor> wrappedProcessor;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::AudioProcessorPlayer> player;
    float scaleFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (StandaloneProcessor)
};

} // namespace vezu
