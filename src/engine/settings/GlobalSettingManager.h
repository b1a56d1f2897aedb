// The settings that belong to the user rather than to a preset: disk mode, interface scale
// factor, OpenGL use, voice amount multiplier, MIDI channel setting and the tempo override. They
// are read from "GeneralSettings.xml" while an instance comes up and written back when it goes.
#pragma once

#include "engine/settings/VezuSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace juce
{
class AudioDeviceManager;
class AudioIODevice;
class AudioProcessorPlayer;
} // namespace juce

namespace vezu
{

class MainController;

class GlobalSettingManager
{
public:
    /** Told when the interface scale factor changes. */
    class ScaleFactorListener
    {
    public:
        virtual ~ScaleFactorListener() { masterReference.clear(); }
        virtual void scaleFactorChanged (float /*newScaleFactor*/) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ScaleFactorListener)
    };

    /** The defaults, then the scale factor and the OpenGL flag of the settings file. */
    GlobalSettingManager();

    /** Writes the values back to the settings file. The thread that destroys the instance. */
    virtual ~GlobalSettingManager();

    /** The folder that holds the settings files (created on demand by the writer). */
    static juce::File getSettingsDirectory();

    /** Lets a test or a stand-alone shell redirect the settings folder; an invalid file restores
        the default. Message thread. */
    static void setSettingsDirectoryForTesting (const juce::File& folder);

    /** "GeneralSettings.xml" in the settings folder. */
    static juce::File getGlobalSettingsFile();

    /** Reads "GeneralSettings.xml"; a missing or unreadable file leaves every value as it is,
        a missing attribute takes its initial value. Applies disk mode, voice limits and the main
        chain's channel filter; with checkSamples also settles whether every sample is there.
        The thread that builds the instance. */
    void readGlobalSettingsFile (bool checkSamples);

    /** Writes the values as "GeneralSettings.xml" through a temporary file, so a failed write
        keeps the old file. False when nothing was written. */
    bool writeGlobalSettingsFile() const;

    /** Takes the values that live elsewhere while the instance runs (the samples state and the
        main chain's channel filter) before the instance goes. */
    void takeShutdownState();

    /** Outside input: a non-finite factor or one outside 0.25 to 2.0 reads as 1.0. */
    static double sanitiseScaleFactor (double v) noexcept;

    /** Tells the settings which main controller they drive (disk mode, channel filter) and
        creates its settings data, replacing earlier data. */
    void initialiseSettingsData (MainController* mc);

    /** Null until initialiseSettingsData. */
    VezuSettings::Data* getSettingsData() noexcept { return settingsData.get(); }
    const VezuSettings::Data* getSettingsData() const noexcept { return settingsData.get(); }

    void setGlobalScaleFactor (double newScaleFactor, juce::NotificationType n = juce::sendNotificationAsync);
    double getGlobalScaleFactor() const noexcept { return (double) (float) scaleFactor; }

    void addScaleFactorListener (ScaleFactorListener* l);
    void removeScaleFactorListener (ScaleFactorListener* l);

    int getDiskMode() const noexcept { return diskMode; }
    void setDiskMode (int mode) noexcept { diskMode = mode == 1 ? 1 : 0; }
    int getVoiceAmountMultiplier() const noexcept { return voiceAmountMultiplier; }
    void setVoiceAmountMultiplier (int multiplier) noexcept { voiceAmountMultiplier = multiplier; }
    int getChannelData() const noexcept { return midiChannelSetting; }
    int getMidiChannelSetting() const noexcept { return midiChannelSetting; }
    void setMidiChannelSetting (int mask) noexcept { midiChannelSetting = mask; }
    bool isOpenGlEnabled() const noexcept { return useOpenGL; }
    /** Takes effect when the interface is opened again. */
    void setOpenGlEnabled (bool shouldUse) noexcept { useOpenGL = shouldUse; }
    bool allSamplesFound() const noexcept { return samplesFound; }
    void setAllSamplesFound (bool b) noexcept { samplesFound = b; }

    /** The tempo override; -1 (or anything not above 0) means none. */
    double& getTempoOverride() noexcept { return tempoOverride; }

private:
    void sendScaleFactorChange (float newScaleFactor);
    void settleSamplesFound (bool knownToBeFound);

    int diskMode = 0;
    bool samplesFound = false;
    double tempoOverride = -1.0;
    int voiceAmountMultiplier = 2;
    int midiChannelSetting = 1;
    bool useOpenGL = false;
    std::unique_ptr<VezuSettings::Data> settingsData;
    MainController* mainController = nullptr;
    double scaleFactor = 1.0;
    juce::Array<juce::WeakReference<ScaleFactorListener>> scaleFactorListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalSettingManager)
    JUCE_DECLARE_NON_COPYABLE (GlobalSettingManager)
};

/** The settings plus the audio device side, which only a stand-alone shell fills in. */
class AudioProcessorDriver : public GlobalSettingManager
{
public:
    AudioProcessorDriver() = default;
    ~AudioProcessorDriver() override = default;

    // Message thread. Each copies the device manager's set-up, changes one field and applies it
    // as the user's choice; a request the device cannot meet leaves the device as it was.
    // Nothing happens without a device manager.
    void setAudioDevice (const juce::String& outputDeviceName);
    void setAudioDeviceType (const juce::String& typeName);
    void setCurrentBlockSize (int numSamples);
    void setCurrentSampleRate (double sampleRate);

    /** Exactly the output channels 2 x index and 2 x index + 1; an index whose channels cannot
        exist (negative, or beyond 512 pairs) activates none. */
    void setOutputChannelPair (int pairIndex);

    /** Nothing for an empty name. */
    void toggleMidiInput (const juce::String& deviceName, bool shouldBeEnabled);

    /** The device's rates among 44100, 48000, 88200, 96000, 176400 and 192000, in that order. */
    static juce::Array<double> getUsableSampleRates (juce::AudioIODevice* device);

    /** The device's block sizes; of a long list (more than seven) only the powers of two from
        64 to 1024 when it offers at least three of them; its current and default sizes are
        added when missing; ascending. Empty without a device. */
    static juce::Array<int> getUsableBufferSizes (juce::AudioIODevice* device);

    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioProcessorPlayer* callback = nullptr;
};

} // namespace vezu
