/*
 * Connects an attached device manager and player to the processor this driver is part of, and
 * turns user choices into changes of the manager's set-up. Attaching comes first, since the device
 * operations return early without the manager. Opening then uses the stored element or the
 * defaults, hands the processor to the player and registers the player for audio and MIDI. Changes
 * of device, block size, rate and output channels share one helper that rolls back on refusal.
 * MIDI inputs go through a replaceable object, addressed by name.
 */
#include "engine/settings/GlobalSettingManager.h"

#include "control/ModuleHost.h"
#include "engine/debug/DebugLogger.h"
#include "runtime/text/XmlFiles.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace vezu
{

namespace
{

// Passed to every initialisation here, stored or default, so both ask for stereo output and no
// audio input.
constexpr int numInputChannels = 0;
constexpr int numOutputChannels = 2;

// One instance serves all drivers without a replacement; it holds no state, as each call asks the
// system again.
AudioProcessorDriver::MidiInputs& systemMidiInputs()
{
    static AudioProcessorDriver::MidiInputs inputs;
    return inputs;
}

// The manager works with identifiers while the callers know names. The match is exact and the
// first one wins; an unknown or unplugged device gives an empty string, which the callers check
// before they use it.
juce::String identifierOf (const juce::String& name)
{
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        if (d.name == name)
            return d.identifier;

    return {};
}

// Runs the change on a copy of the current set-up, so fields it leaves alone keep their values: a
// new block size keeps device and rate. The change is called before this returns, which lets
// callers capture their arguments by reference.
template <typename Change> juce::String changeSetup (juce::AudioDeviceManager* manager, Change&& change)
{
    if (manager == nullptr)
        return {};

    const auto previous = manager->getAudioDeviceSetup();
    auto setup = previous;
    change (setup);

    // The manager closes the device before it tries the new set-up: a refused one brings the
    // last one back instead of leaving the user without audio.
    const auto error = manager->setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
        manager->setAudioDeviceSetup (previous, true);

    // The error of the refused set-up, even when the previous one was restored; the result of the
    // restoring call is dropped.
    return error;
}

} // namespace

// MIDI inputs ------------------------------------------------------------------------------------

juce::StringArray AudioProcessorDriver::MidiInputs::getDeviceNames() const
{
    juce::StringArray names;

    for (const auto& d : juce::MidiInput::getAvailableDevices())
        names.add (d.name);

    return names;
}

bool AudioProcessorDriver::MidiInputs::isEnabled (const juce::AudioDeviceManager& m, const juce::String& name) const
{
    const auto id = identifierOf (name);
    return id.isNotEmpty() && m.isMidiInputDeviceEnabled (id);
}

void AudioProcessorDriver::MidiInputs::setEnabled (juce::AudioDeviceManager& m, const juce::String& name,
                                                   bool shouldBeEnabled)
{
    if (const auto id = identifierOf (name); id.isNotEmpty())
        m.setMidiInputDeviceEnabled (id, shouldBeEnabled);
}

// The driver -------------------------------------------------------------------------------------

AudioProcessorDriver::~AudioProcessorDriver()
{
    // Has to run before the manager is cleared, because the writer returns early without one. A
    // failed write goes unreported here; the base destructor writes the general settings
    // afterwards.
    writeDeviceSettingsFile();
    deviceManager = nullptr;
    player = nullptr;
}

void AudioProcessorDriver::attachAudioDevices (juce::AudioDeviceManager* manager,
                                               juce::AudioProcessorPlayer* newPlayer) noexcept
{
    deviceManager = manager;
    player = newPlayer;
}

void AudioProcessorDriver::setMidiInputs (MidiInputs* replacement) noexcept
{
    midiInputs = replacement;
}

AudioProcessorDriver::MidiInputs& AudioProcessorDriver::getMidiInputs() const noexcept
{
    return midiInputs != nullptr ? *midiInputs : systemMidiInputs();
}

juce::File AudioProcessorDriver::getDeviceSettingsFile()
{
    return getSettingsDirectory().getChildFile ("DeviceSettings.xml");
}

std::unique_ptr<juce::XmlElement> AudioProcessorDriver::getDeviceSettingsXml()
{
    return parseXmlFile (getDeviceSettingsFile());
}

juce::Result AudioProcessorDriver::writeDeviceSettingsFile()
{
    if (deviceManager == nullptr)
        return juce::Result::ok();

    const auto state = deviceManager->createStateXml();

    // The manager gives no element until a set-up has been explicitly chosen; an existing file
    // then stays untouched.
    if (state == nullptr)
        return juce::Result::ok();

    return writeXmlFile (*state, getDeviceSettingsFile());
}

void AudioProcessorDriver::initialiseAudioDriver (const juce::XmlElement* deviceData)
{
    if (deviceManager == nullptr || player == nullptr)
        return;

    // The driver is a base of a larger object, so the cast looks for the host part of that same
    // object. It gives null for a plain driver, and the log lines are then dropped.
    auto* host = dynamic_cast<ModuleHost*> (this);

    auto log = [host] (const juce::String& text)
    {
        if (host != nullptr)
            host->getDebugLogger().logMessage (text);
    };

    auto initialiseWithDefaults = [&]
    {
        log ("Audio Driver Default Initialisation");
        const auto error = deviceManager->initialiseWithDefaultDevices (numInputChannels, numOutputChannels);

        if (error.isNotEmpty())
            log ("Error initialising with default settings: " + error);
    };

    if (deviceData == nullptr || !deviceData->hasTagName ("DEVICESETUP"))
    {
        initialiseWithDefaults();
    }
    else
    {
        // The true lets the manager pick a default device when the stored one cannot be opened;
        // the last two arguments state no preferred device or set-up.
        const auto error =
            deviceManager->initialise (numInputChannels, numOutputChannels, deviceData, true, {}, nullptr);

        // Stored settings that name no device open nothing without an error: that fails too.
        if (error.isNotEmpty() || deviceManager->getCurrentAudioDevice() == nullptr)
        {
            log ("Error initialising with stored settings: " + error);
            initialiseWithDefaults();
        }
    }

    // Set before the callbacks are added, so the player already has its processor when the device
    // starts to call it.
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (this))
        player->setProcessor (processor);

    deviceManager->addAudioCallback (player);
    // The empty identifier subscribes the player to all enabled MIDI inputs, including ones
    // enabled later.
    deviceManager->addMidiInputDeviceCallback ({}, player);
}

void AudioProcessorDriver::resetToDefault()
{
    if (deviceManager == nullptr)
        return;

    // State and names are both read before the devices are reopened, so the bits match the names.
    // With inputs 0 and 2 on, the loop below enables 0, disables 1 and enables 2; input 3 is left
    // as the reopening made it. With none on, the highest bit is -1 and the loop does not run.
    const auto state = getMidiInputState();
    const auto names = getMidiInputs().getDeviceNames();

    deviceManager->initialiseWithDefaultDevices (numInputChannels, numOutputChannels);

    // By index: the inputs are found again at the positions they had before.
    for (int i = 0; i <= state.getHighestBit(); ++i)
        if (i < names.size())
            getMidiInputs().setEnabled (*deviceManager, names[i], state[i]);
}

juce::BigInteger AudioProcessorDriver::getMidiInputState() const
{
    juce::BigInteger state;

    // An empty state also means that resetToDefault restores no input for such a driver.
    if (deviceManager == nullptr || dynamic_cast<const ModuleHost*> (this) == nullptr)
        return state;

    const auto names = getMidiInputs().getDeviceNames();

    for (int i = 0; i < names.size(); ++i)
        if (getMidiInputs().isEnabled (*deviceManager, names[i]))
            state.setBit (i);

    // Inputs 0 and 2 enabled give binary 101, which is 5.
    return state;
}

double AudioProcessorDriver::getCurrentSampleRate() const
{
    if (player == nullptr)
        return 0.0;

    // Asks the processor, not the device, so this is the rate it was last prepared with.
    auto* processor = player->getCurrentProcessor();
    return processor != nullptr ? processor->getSampleRate() : 0.0;
}

juce::String AudioProcessorDriver::selectAudioDevice (const juce::String& outputDeviceName)
{
    return changeSetup (deviceManager, [&] (auto& s) { s.outputDeviceName = outputDeviceName; });
}

juce::String AudioProcessorDriver::applyBufferSize (int numSamples)
{
    return changeSetup (deviceManager, [&] (auto& s) { s.bufferSize = numSamples; });
}

juce::String AudioProcessorDriver::applySampleRate (double sampleRate)
{
    return changeSetup (deviceManager, [&] (auto& s) { s.sampleRate = sampleRate; });
}

void AudioProcessorDriver::setAudioDeviceType (const juce::String& typeName)
{
    // The true marks the type as the user's choice. Unlike the set-up changes, this has no
    // rollback and returns no error.
    if (deviceManager != nullptr)
        deviceManager->setCurrentAudioDeviceType (typeName, true);
}

void AudioProcessorDriver::setOutputChannelPair (int pairIndex)
{
    // The bit set grows to the highest bit it is given: a far index must not make it huge.
    constexpr int maxPairs = 512;

    changeSetup (deviceManager,
                 [&] (auto& s)
                 {
                     // Cleared first so that the old pair does not stay active beside the new one.
                     // The default flag must be off, or the manager would choose the channels
                     // itself and ignore these bits.
                     s.outputChannels.clear();
                     s.useDefaultOutputChannels = false;

                     if (juce::isPositiveAndBelow (pairIndex, maxPairs))
                     {
                         // Pair 0 sets bits 0 and 1, pair 1 sets bits 2 and 3, and the last
                         // accepted pair, 511, sets 1022 and 1023.
                         s.outputChannels.setBit (2 * pairIndex);
                         s.outputChannels.setBit (2 * pairIndex + 1);
                     }
                 });
}

void AudioProcessorDriver::toggleMidiInput (const juce::String& deviceName, bool shouldBeEnabled)
{
    if (deviceManager == nullptr || deviceName.isEmpty())
        return;

    getMidiInputs().setEnabled (*deviceManager, deviceName, shouldBeEnabled);
}

} // namespace vezu
