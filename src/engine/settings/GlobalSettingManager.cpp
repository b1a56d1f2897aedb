#include "engine/settings/GlobalSettingManager.h"
#include "runtime/text/XmlFiles.h"

#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "engine/files/FrontendHandler.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

namespace vezu
{

namespace
{

juce::File& settingsDirectoryOverride()
{
    static juce::File folder;
    return folder;
}

} // namespace

GlobalSettingManager::GlobalSettingManager()
{
    const auto file = getGlobalSettingsFile();

    if (const auto xml = parseXmlFile (file))
    {
        scaleFactor = sanitiseScaleFactor (xml->getDoubleAttribute ("SCALE_FACTOR", 1.0));
        useOpenGL = xml->getBoolAttribute ("OPEN_GL", false);
    }
}

GlobalSettingManager::~GlobalSettingManager()
{
    writeGlobalSettingsFile();
    masterReference.clear();
    scaleFactorListeners.clear();
    settingsData = nullptr;
}

juce::File GlobalSettingManager::getSettingsDirectory()
{
    if (settingsDirectoryOverride() != juce::File())
        return settingsDirectoryOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quorvane")
        .getChildFile ("Orvallis");
}

juce::File GlobalSettingManager::getGlobalSettingsFile()
{
    return getSettingsDirectory().getChildFile ("GeneralSettings.xml");
}

void GlobalSettingManager::setSettingsDirectoryForTesting (const juce::File& folder)
{
    settingsDirectoryOverride() = folder;
}

void GlobalSettingManager::initialiseSettingsData (MainController* mc)
{
    mainController = mc;
    settingsData = std::make_unique<VezuSettings::Data> (mc);
}

double GlobalSettingManager::sanitiseScaleFactor (double v) noexcept
{
    return std::isfinite (v) && v >= 0.25 && v <= 2.0 ? v : 1.0;
}

void GlobalSettingManager::readGlobalSettingsFile (bool checkSamples)
{
    const auto file = getGlobalSettingsFile();
    const auto xml = parseXmlFile (file);

    if (xml == nullptr)
    {
        // No file yet (a first start): the samples are checked, never taken as missing unseen.
        if (checkSamples)
            settleSamplesFound (false);

        return;
    }

    // The file is the user's (or anyone's): values that cannot be meant fall back to the initial ones.
    const auto mode = xml->getIntAttribute ("DISK_MODE", 0);
    diskMode = mode == 1 ? 1 : 0;
    scaleFactor = sanitiseScaleFactor (xml->getDoubleAttribute ("SCALE_FACTOR", 1.0));
    midiChannelSetting = xml->getIntAttribute ("MIDI_CHANNELS", 1);
    voiceAmountMultiplier = xml->getIntAttribute ("VOICE_AMOUNT_MULTIPLIER", 2);
    useOpenGL = xml->getBoolAttribute ("OPEN_GL", false);

    if (mainController != nullptr)
    {
        mainController->getSampleManager().setDiskMode (diskMode);
        mainController->updateVoiceLimits();

        if (auto* chain = mainController->getMainSynthChain())
            chain->restoreChannelsFromBits (midiChannelSetting);
    }

    if (checkSamples)
        settleSamplesFound (xml->getBoolAttribute ("SAMPLES_FOUND", false));
}

void GlobalSettingManager::settleSamplesFound (bool knownToBeFound)
{
    auto* handler = mainController != nullptr ? mainController->getFrontendHandler() : nullptr;

    if (knownToBeFound)
    {
        samplesFound = true;

        if (handler != nullptr)
            handler->setAllSamplesFound (true);
    }
    else if (handler != nullptr)
    {
        handler->checkAllSamplesFound();
        samplesFound = handler->areAllSamplesFound();
    }
    else
    {
        // Without project content there is no sample to miss.
        samplesFound = true;
    }
}

bool GlobalSettingManager::writeGlobalSettingsFile() const
{
    const auto folder = getSettingsDirectory();

    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return false;

    juce::XmlElement xml ("GLOBAL_SETTINGS");
    xml.setAttribute ("DISK_MODE", diskMode);
    xml.setAttribute ("SCALE_FACTOR", scaleFactor);
    xml.setAttribute ("VOICE_AMOUNT_MULTIPLIER", voiceAmountMultiplier);
    xml.setAttribute ("MIDI_CHANNELS", midiChannelSetting);
    xml.setAttribute ("SAMPLES_FOUND", samplesFound);
    xml.setAttribute ("OPEN_GL", useOpenGL);

    // Written beside the target first: a write that fails half way leaves the old file.
    juce::TemporaryFile temp (getGlobalSettingsFile());

    {
        juce::FileOutputStream out (temp.getFile());

        if (!out.openedOk())
            return false;

        xml.writeTo (out);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

void GlobalSettingManager::takeShutdownState()
{
    if (mainController == nullptr)
        return;

    if (auto* handler = mainController->getFrontendHandler())
        samplesFound = handler->areAllSamplesFound();

    if (auto* chain = mainController->getMainSynthChain())
        midiChannelSetting = chain->exportChannelsToBits();
}

void GlobalSettingManager::setGlobalScaleFactor (double newScaleFactor, juce::NotificationType n)
{
    if (newScaleFactor == scaleFactor)
        return;

    scaleFactor = newScaleFactor;

    if (n == juce::sendNotificationSync)
    {
        sendScaleFactorChange ((float) scaleFactor);
        return;
    }

    juce::WeakReference<GlobalSettingManager> safeThis (this);
    const auto value = (float) newScaleFactor;

    juce::MessageManager::callAsync (
        [safeThis, value]()
        {
            if (safeThis != nullptr)
                safeThis->sendScaleFactorChange (value);
        });
}

void GlobalSettingManager::sendScaleFactorChange (float newScaleFactor)
{
    const auto copy = scaleFactorListeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->scaleFactorChanged (newScaleFactor);
}

void GlobalSettingManager::addScaleFactorListener (ScaleFactorListener* l)
{
    for (auto& existing : scaleFactorListeners)
        if (existing.get() == l)
            return;

    scaleFactorListeners.add (l);
}

void GlobalSettingManager::removeScaleFactorListener (ScaleFactorListener* l)
{
    scaleFactorListeners.removeIf ([l] (const auto& w) { return w.get() == l || w.get() == nullptr; });
}

// Audio device -----------------------------------------------------------------------------------

namespace
{

template <typename Change> void changeSetup (juce::AudioDeviceManager* manager, Change&& change)
{
    if (manager == nullptr)
        return;

    const auto previous = manager->getAudioDeviceSetup();
    auto setup = previous;
    change (setup);

    // The manager closes the device before it tries the new set-up: a refused one brings the
    // last one back instead of leaving the user without audio. The error has no reader here.
    if (manager->setAudioDeviceSetup (setup, true).isNotEmpty())
        manager->setAudioDeviceSetup (previous, true);
}

} // namespace

void AudioProcessorDriver::setAudioDevice (const juce::String& outputDeviceName)
{
    changeSetup (deviceManager, [&] (auto& s) { s.outputDeviceName = outputDeviceName; });
}

void AudioProcessorDriver::setAudioDeviceType (const juce::String& typeName)
{
    if (deviceManager != nullptr)
        deviceManager->setCurrentAudioDeviceType (typeName, true);
}

void AudioProcessorDriver::setCurrentBlockSize (int numSamples)
{
    changeSetup (deviceManager, [&] (auto& s) { s.bufferSize = numSamples; });
}

void AudioProcessorDriver::setCurrentSampleRate (double sampleRate)
{
    changeSetup (deviceManager, [&] (auto& s) { s.sampleRate = sampleRate; });
}

void AudioProcessorDriver::setOutputChannelPair (int pairIndex)
{
    // The bit set grows to the highest bit it is given: a far index must not make it huge.
    constexpr int maxPairs = 512;

    changeSetup (deviceManager,
                 [&] (auto& s)
                 {
                     s.outputChannels.clear();
                     s.useDefaultOutputChannels = false;

                     if (juce::isPositiveAndBelow (pairIndex, maxPairs))
                     {
                         s.outputChannels.setBit (2 * pairIndex);
                         s.outputChannels.setBit (2 * pairIndex + 1);
                     }
                 });
}

void AudioProcessorDriver::toggleMidiInput (const juce::String& deviceName, bool shouldBeEnabled)
{
    if (deviceManager == nullptr || deviceName.isEmpty())
        return;

    for (const auto& d : juce::MidiInput::getAvailableDevices())
        if (d.name == deviceName)
            deviceManager->setMidiInputDeviceEnabled (d.identifier, shouldBeEnabled);
}

juce::Array<double> AudioProcessorDriver::getUsableSampleRates (juce::AudioIODevice* device)
{
    juce::Array<double> result;

    if (device == nullptr)
        return result;

    const auto offered = device->getAvailableSampleRates();

    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (offered.contains (rate))
            result.add (rate);

    return result;
}

juce::Array<int> AudioProcessorDriver::getUsableBufferSizes (juce::AudioIODevice* device)
{
    juce::Array<int> result;

    if (device == nullptr)
        return result;

    result = device->getAvailableBufferSizes();

    if (result.size() > 7)
    {
        juce::Array<int> common;

        for (const auto size : { 64, 128, 256, 512, 1024 })
            if (result.contains (size))
                common.add (size);

        if (common.size() >= 3)
            result = common;
    }

    result.addIfNotAlreadyThere (device->getCurrentBufferSizeSamples());
    result.addIfNotAlreadyThere (device->getDefaultBufferSize());
    result.sort();
    return result;
}

} // namespace vezu
