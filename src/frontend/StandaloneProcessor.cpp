/*
 * Connects processor, player and devices, and takes them apart in reverse: callbacks, then the
 * device, then the objects.
 */
#include "frontend/StandaloneProcessor.h"

#include "frontend/FrontendProcessor.h"

namespace vezu
{

StandaloneProcessor::StandaloneProcessor (std::unique_ptr<FrontendProcessor> processor,
                                          std::unique_ptr<juce::AudioDeviceManager> manager)
    : wrappedProcessor (std::move (processor)), deviceManager (std::move (manager))
{
    if (deviceManager == nullptr)
        deviceManager = std::make_unique<juce::AudioDeviceManager>();

    player = std::make_unique<juce::AudioProcessorPlayer>();
    // The collector needs a sample rate before it is first used.
    player->getMidiMessageCollector().reset (44100.0);

    // Without a processor no device is opened, but manager and player exist, as the destructor
    // needs them.
    if (wrappedProcessor == nullptr)
        return;

    // The driver must know the devices before it can open them.
    wrappedProcessor->attachAudioDevices (deviceManager.get(), player.get());
    const auto stored = AudioProcessorDriver::getDeviceSettingsXml();
    wrappedProcessor->initialiseAudioDriver (stored.get());
}

StandaloneProcessor::~StandaloneProcessor()
{
    // From here the device no longer calls the player, so its processor can go.
    deviceManager->removeAudioCallback (player.get());

    for (const auto& input : juce::MidiInput::getAvailableDevices())
        deviceManager->removeMidiInputDeviceCallback (input.identifier, player.get());

    // The empty identifier stands for a callback registered for all inputs.
    deviceManager->removeMidiInputDeviceCallback ({}, player.get());
    deviceManager->closeAudioDevice();
    player->setProcessor (nullptr);

    // The processor's driver forgets the devices as it goes; they still exist then.
    player = nullptr;
    wrappedProcessor = nullptr;
    deviceManager = nullptr;
}

void StandaloneProcessor::requestQuit()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

} // namespace vezu
