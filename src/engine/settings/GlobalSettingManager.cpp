#include "engine/settings/GlobalSettingManager.h"
#include "runtime/text/XmlFiles.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/files/FrontendHandler.h"
#include "pools/files/ProjectHandler.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_events/juce_events.h>

namespace vezu
{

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
    return ProjectHandler::getAppDataDirectoryPath();
}

juce::File GlobalSettingManager::getGlobalSettingsFile()
{
    return getSettingsDirectory().getChildFile ("GeneralSettings.xml");
}

void GlobalSettingManager::setSettingsDirectoryForTesting (const juce::File& folder)
{
    ProjectHandler::setAppDataDirectoryForTesting (folder);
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

    // The disk mode is taken as it stands (the sample manager reads only 1 as disk mode). The
    // scale factor is limited here, not only by the callers: a hand-edited or damaged file's NaN,
    // 0 or 1e9 reaches the editor's transform and size before any caller could limit it (a NaN
    // size is undefined, a huge one allocates the window's image and can abort the host).
    diskMode = xml->getIntAttribute ("DISK_MODE", 0);
    scaleFactor = sanitiseScaleFactor (xml->getDoubleAttribute ("SCALE_FACTOR", 1.0));
    midiChannelSetting = xml->getIntAttribute ("MIDI_CHANNELS", 1);
    voiceAmountMultiplier = xml->getIntAttribute ("VOICE_AMOUNT_MULTIPLIER", 2);
    useOpenGL = xml->getBoolAttribute ("OPEN_GL", false);

    if (mainController != nullptr)
    {
        hostOf (mainController)->getSampleManager().setDiskMode (diskMode);
        // The generators built before this read would keep the multiplier they were made with
        // (the second read runs after the module tree is restored); the same value again
        // changes no limit.
        updateVoiceLimitsOf (*mainController);

        if (auto* chain = hostOf (mainController)->getMainSynthChain())
            chain->restoreChannelsFromBits (midiChannelSetting);
    }

    if (checkSamples)
        settleSamplesFound (xml->getBoolAttribute ("SAMPLES_FOUND", false));
}

void GlobalSettingManager::settleSamplesFound (bool knownToBeFound)
{
    auto* handler = mainController != nullptr ? hostOf (mainController)->getFrontendHandler() : nullptr;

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
    juce::XmlElement xml ("GLOBAL_SETTINGS");
    xml.setAttribute ("DISK_MODE", diskMode);
    xml.setAttribute ("SCALE_FACTOR", scaleFactor);
    xml.setAttribute ("VOICE_AMOUNT_MULTIPLIER", voiceAmountMultiplier);
    xml.setAttribute ("MIDI_CHANNELS", midiChannelSetting);
    xml.setAttribute ("SAMPLES_FOUND", samplesFound);
    xml.setAttribute ("OPEN_GL", useOpenGL);

    return writeXmlFile (xml, getGlobalSettingsFile()).wasOk();
}

void GlobalSettingManager::takeSamplesFoundState()
{
    if (mainController == nullptr)
        return;

    if (auto* handler = hostOf (mainController)->getFrontendHandler())
        samplesFound = handler->areAllSamplesFound();
}

void GlobalSettingManager::takeChannelMaskState()
{
    if (mainController == nullptr)
        return;

    if (auto* chain = hostOf (mainController)->getMainSynthChain())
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

} // namespace vezu
