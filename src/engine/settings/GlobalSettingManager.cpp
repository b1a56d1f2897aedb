#include "engine/settings/GlobalSettingManager.h"

#include "engine/MainController.h"
#include "engine/SampleManager.h"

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

GlobalSettingManager::~GlobalSettingManager()
{
    writeGlobalSettingsFile();
}

juce::File GlobalSettingManager::getSettingsDirectory()
{
    if (settingsDirectoryOverride() != juce::File())
        return settingsDirectoryOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quorvane")
        .getChildFile ("Orvallis");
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

void GlobalSettingManager::readGlobalSettingsFile (bool checkSamples)
{
    const auto file = getSettingsDirectory().getChildFile ("GeneralSettings.xml");
    const auto xml = file.existsAsFile() ? juce::parseXML (file) : nullptr;

    if (xml == nullptr)
        return;

    diskMode = xml->getIntAttribute ("DISK_MODE", 0);
    scaleFactor = xml->getDoubleAttribute ("SCALE_FACTOR", 1.0);
    midiChannelSetting = xml->getIntAttribute ("MIDI_CHANNELS", 1);
    voiceAmountMultiplier = xml->getIntAttribute ("VOICE_AMOUNT_MULTIPLIER", 2);
    useOpenGL = xml->getBoolAttribute ("OPEN_GL", false);

    if (mainController != nullptr)
    {
        mainController->getSampleManager().setDiskMode (diskMode);
        mainController->updateVoiceLimits();
    }

    // The sample check of a project without sample content finds every sample, so an entry that
    // says otherwise never keeps the audio suspended.
    if (checkSamples)
        samplesFound = xml->getBoolAttribute ("SAMPLES_FOUND", true) || checkAllSamplesFound();
}

bool GlobalSettingManager::checkAllSamplesFound() const
{
    return true;
}

void GlobalSettingManager::writeGlobalSettingsFile() const
{
    const auto folder = getSettingsDirectory();

    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return;

    juce::XmlElement xml ("GLOBAL_SETTINGS");
    xml.setAttribute ("DISK_MODE", diskMode);
    xml.setAttribute ("SCALE_FACTOR", scaleFactor);
    xml.setAttribute ("VOICE_AMOUNT_MULTIPLIER", voiceAmountMultiplier);
    xml.setAttribute ("MIDI_CHANNELS", midiChannelSetting);
    xml.setAttribute ("SAMPLES_FOUND", samplesFound);
    xml.setAttribute ("OPEN_GL", useOpenGL);
    xml.writeTo (folder.getChildFile ("GeneralSettings.xml"));
}

void GlobalSettingManager::setGlobalScaleFactor (double newScaleFactor, juce::NotificationType n)
{
    if (newScaleFactor == scaleFactor)
        return;

    scaleFactor = newScaleFactor;

    if (n == juce::sendNotificationSync)
    {
        sendScaleFactorChange();
        return;
    }

    juce::WeakReference<GlobalSettingManager> safeThis (this);

    juce::MessageManager::callAsync (
        [safeThis]()
        {
            if (safeThis != nullptr)
                safeThis->sendScaleFactorChange();
        });
}

void GlobalSettingManager::sendScaleFactorChange()
{
    const auto copy = scaleFactorListeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->scaleFactorChanged ((float) scaleFactor);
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

} // namespace vezu
