// The settings that belong to the user rather than to a preset: disk mode, interface scale
// factor, OpenGL use, voice amount multiplier, MIDI channel setting and the tempo override. They
// are read from "GeneralSettings.xml" while an instance comes up and written back when it goes.
#pragma once

#include "engine/settings/VezuSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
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
        virtual void scaleFactorChanged (float newScaleFactor) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ScaleFactorListener)
    };

    /** The defaults, then the scale factor and the OpenGL flag of the settings file: the
        settings manager's own description holds over the driver's, whose constructor reads no
        file (the start-up reading sets both again either way). */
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

    /** Take the values that live elsewhere while the instance runs before the instance goes:
        the frontend's samples-found state, and the main chain's channel filter as a bit mask. */
    void takeSamplesFoundState();
    void takeChannelMaskState();

    /** Outside input: a non-finite factor or one outside 0.25 to 2.0 reads as 1.0. */
    static double sanitiseScaleFactor (double v) noexcept;

    // The main controller's description names it initialiseSettingsData and calls it from the
    // frontend's constructor; the settings manager's gives initData. The call belongs to the
    // frontend's start-up road, which the main controller's description owns: its name holds.

    /** Tells the settings which main controller they drive (disk mode, channel filter) and
        creates its settings data, replacing earlier data. */
    void initialiseSettingsData (MainController* mc);

    /** Null until initialiseSettingsData. */
    VezuSettings::Data* getSettingsObject() noexcept { return settingsData.get(); }
    const VezuSettings::Data* getSettingsObject() const noexcept { return settingsData.get(); }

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
    // Set on the message or scripting thread, read by the audio thread every block.
    double getTempoOverride() const noexcept { return tempoOverride.load (std::memory_order_relaxed); }
    void setTempoOverride (double bpm) noexcept { tempoOverride.store (bpm, std::memory_order_relaxed); }

private:
    void sendScaleFactorChange (float newScaleFactor);
    void settleSamplesFound (bool knownToBeFound);

    int diskMode = 0;
    bool samplesFound = false;
    std::atomic<double> tempoOverride{ -1.0 };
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

/** The settings plus the audio device side. Only a host that drives audio devices itself attaches
    a device manager and a player; the plug-in never does, and then every device operation does
    nothing (the queries give 0 or nothing). All device operations run on the message thread. */
class AudioProcessorDriver : public GlobalSettingManager
{
public:
    /** The MIDI inputs as the driver sees them: the system's by default. A host without MIDI
        devices (a test) puts stand-ins in their place. */
    class MidiInputs
    {
    public:
        virtual ~MidiInputs() = default;

        /** The names of the system's MIDI input devices, in its order. */
        virtual juce::StringArray getDeviceNames() const;
        virtual bool isEnabled (const juce::AudioDeviceManager& m, const juce::String& name) const;
        virtual void setEnabled (juce::AudioDeviceManager& m, const juce::String& name, bool shouldBeEnabled);
    };

    AudioProcessorDriver() = default;

    /** Writes "DeviceSettings.xml" (when there is a chosen set-up), then forgets the device
        manager and the player without deleting them. */
    ~AudioProcessorDriver() override;

    /** Neither is owned; both must outlive the driver or be detached (nullptr) first. */
    void attachAudioDevices (juce::AudioDeviceManager* manager, juce::AudioProcessorPlayer* player) noexcept;
    juce::AudioDeviceManager* getDeviceManager() const noexcept { return deviceManager; }
    juce::AudioProcessorPlayer* getPlayer() const noexcept { return player; }

    /** nullptr brings back the system's inputs. Not owned. */
    void setMidiInputs (MidiInputs* replacement) noexcept;

    // The device settings file ------------------------------------------------------------------

    /** "DeviceSettings.xml" in the settings folder. */
    static juce::File getDeviceSettingsFile();

    /** The file's element, or nullptr when it is missing or no well-formed XML. */
    static std::unique_ptr<juce::XmlElement> getDeviceSettingsXml();

    /** Writes the device manager's last chosen set-up through a temporary file, so a failed write
        keeps the old file. Nothing is logged; the caller gets the failure. Ok without anything to
        write. */
    juce::Result writeDeviceSettingsFile();

    // Devices -----------------------------------------------------------------------------------

    /** Opens the devices from a stored "DEVICESETUP" element (nullptr or another element: the
        defaults), falls back to the defaults when that opens none, logs each step to the debug
        log, and lets the player run this processor on the devices. Needs both objects. */
    void initialiseAudioDriver (const juce::XmlElement* deviceData);

    /** The default devices, with the MIDI inputs that were on enabled again by their index. */
    void resetToDefault();

    /** Bit i: the i-th MIDI input is enabled. 0 without a device manager, and when the driver is
        no main controller. */
    juce::BigInteger getMidiInputState() const;

    /** The rate of the processor that the player runs; 0 without one. */
    double getCurrentSampleRate() const;

    // Each copies the device manager's set-up, changes one field and applies it as the user's
    // choice; a set-up the device refuses brings the last one back. The manager's error text is
    // returned (empty when it took the change or there is no device manager).
    juce::String selectAudioDevice (const juce::String& outputDeviceName);
    juce::String applyBufferSize (int numSamples);
    juce::String applySampleRate (double sampleRate);

    void setCurrentBlockSize (int numSamples) { applyBufferSize (numSamples); }
    void setCurrentSampleRate (double rate) { applySampleRate (rate); }
    void setAudioDeviceType (const juce::String& typeName);

    /** Exactly the output channels 2 x index and 2 x index + 1; an index whose channels cannot
        exist (negative, or beyond 512 pairs) activates none. The tiles' summary names it so; the
        settings window's summary calls it AudioDeviceHelpers::selectOutputChannelPair. */
    void setOutputChannelPair (int pairIndex);

    /** Nothing for an empty name. The driver's own description names it toggleMidiInput; the
        controller's summary calls it setMidiInputEnabled. */
    void toggleMidiInput (const juce::String& deviceName, bool shouldBeEnabled);

private:
    MidiInputs& getMidiInputs() const noexcept;

    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioProcessorPlayer* player = nullptr;
    MidiInputs* midiInputs = nullptr;
};

} // namespace vezu
