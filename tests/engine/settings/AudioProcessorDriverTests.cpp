// The audio device side of the settings: the option lists a device's offer gives, the device
// initialisation with its fall-backs and log lines, the reset with the MIDI inputs, the setters'
// error texts and "DeviceSettings.xml"; and that without devices (the plug-in) nothing happens.

#include "engine/MainController.h"
#include "engine/debug/DebugLogger.h"
#include "engine/settings/AudioDeviceOptions.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/VezuSettings.h"
#include "support/ScopedTemporaryHome.h"
#include "support/StandInAudioDevices.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <vector>

namespace vezu::test
{

namespace
{

/** MIDI inputs without hardware: a list of names, the enabled ones, and every change asked for. */
struct StandInMidiInputs final : AudioProcessorDriver::MidiInputs
{
    juce::StringArray getDeviceNames() const override { return names; }
    bool isEnabled (const juce::AudioDeviceManager&, const juce::String& name) const override
    {
        return enabled.contains (name);
    }
    void setEnabled (juce::AudioDeviceManager&, const juce::String& name, bool on) override
    {
        // Recorded before the state changes and even when it stays the same, so switching on an
        // input that is already on still shows up as a call.
        calls.add (name + (on ? " on" : " off"));

        // The list of enabled names stays free of duplicates, so a single "off" is enough to undo
        // repeated "on" requests.
        if (on)
            enabled.addIfNotAlreadyThere (name);
        else
            enabled.removeString (name);
    }

    // A test fills names, the driver's requests change enabled, and calls grows until a test
    // clears it.
    juce::StringArray names, enabled, calls;
};

/** A host with a device manager (one stand-in device type) and a player, torn down in the order a
    shell would use. The settings folder and the debug log live in a temporary home. */
struct Rig
{
    // "Main Out" is the first output name and the one the tests expect as the default device.
    // Logging starts at the end of the constructor, before a test can initialise the driver, so
    // the lines of that step are caught.
    explicit Rig (DeviceOffer offer = {})
    {
        devices.addAudioDeviceType (
            std::make_unique<StandInDeviceType> (juce::StringArray{ "Main Out", "Second Out" }, std::move (offer)));
        host = makeDriverHost();
        host->attachAudioDevices (&devices, &player);
        host->setMidiInputs (&midi);
        host->moduleHost().getDebugLogger().startLogging();
    }

    // The player has a plain pointer to the host, so it is taken off the device callbacks and
    // loses its processor before the host dies; otherwise a callback could reach a deleted host.
    // The host is reset by hand because it is declared before the player and the MIDI inputs and
    // would otherwise outlive them, while its driver still points to both.
    ~Rig()
    {
        devices.removeAudioCallback (&player);
        devices.removeMidiInputDeviceCallback ({}, &player);
        player.setProcessor (nullptr);
        host.reset();
    }

    /** The text of every message the debug log holds, in order. */
    juce::StringArray logLines()
    {
        auto& logger = host->moduleHost().getDebugLogger();
        // Flushed first, since the text is read from the file and not from the logger's memory.
        logger.flush();
        juce::StringArray lines;
        // A message line ends in a counter and two spaces, and the first group is the text before
        // it: "abc(CI: `12`)  " gives "abc". Lines without that ending, such as headings, are left
        // out.
        const std::regex message (R"(^(.*)\(CI: `[0-9]+`\)  $)");

        for (const auto& line : juce::StringArray::fromLines (logger.getLogFile().loadFileAsString()))
        {
            std::smatch m;
            const auto s = line.toStdString();

            if (std::regex_match (s, m, message))
                lines.add (m[1].str());
        }

        return lines;
    }

    // "(none)" stands for no open device, so the tables below can name that result like any
    // device.
    juce::String currentDeviceName()
    {
        auto* d = devices.getCurrentAudioDevice();
        return d != nullptr ? d->getName() : juce::String ("(none)");
    }

    // The home comes first, so it is in place before the host looks for its folders and goes only
    // after all the others. The device manager likewise exists before the host that is attached to
    // it.
    ScopedTemporaryHome home;
    juce::AudioDeviceManager devices;
    std::unique_ptr<DriverHost> host;
    juce::AudioProcessorPlayer player;
    StandInMidiInputs midi;
};

} // namespace

TEST (AudioDeviceOptions, EachOfferGivesItsShortLists)
{
    // Each offer lists the output names, the sample rates and the buffer sizes, then the current
    // size and the default size.
    const struct
    {
        const char* what;
        DeviceOffer offer;
        // Outputs are joined two by two, and an odd last one keeps its own name. The second name
        // loses the start it shares with the first, but a number is never split: "Out 1" and "Out
        // 12" give "Out 1 + 12", not "Out 1 + 2".
        juce::StringArray pairs;
        // Rates come back in ascending order without the unusual ones: 192000, 96000, 44100 and
        // 12345 give 44100, 96000 and 192000. An offer of 22050 alone leaves an empty list.
        juce::Array<double> rates;
        // The standard sizes here are 64, 128, 256, 512 and 1024. A long list with at least three
        // of them is cut down to those, and the current and default sizes are then added in sorted
        // order. In the row with nine sizes, 32, 192 and 384 go, while 96 (current) and 480
        // (default) are in the result, although 480 was not on offer. The rows with six sizes or
        // fewer are never cut.
        juce::Array<int> sizes;
    } cases[] = {
        { "an odd output stays alone, the unusual rate goes, a short size list stays whole",
          { { "Out 1", "Out 2", "Out 3" }, { 22050.0, 44100.0, 48000.0 }, { 64, 128, 256 }, 128, 128, {} },
          { "Out 1 + 2", "Out 3" },
          { 44100.0, 48000.0 },
          { 64, 128, 256 } },
        { "nine sizes keep the powers of two, plus the current and default sizes",
          { { "Speaker Out L", "Speaker Out R" },
            { 192000.0, 96000.0, 44100.0, 12345.0 },
            { 32, 64, 96, 128, 192, 256, 384, 512, 1024 },
            96,
            480,
            {} },
          { "Speaker Out L + R" },
          { 44100.0, 96000.0, 192000.0 },
          { 64, 96, 128, 256, 480, 512, 1024 } },
        { "eight sizes with only two standard ones stay whole",
          { { "1", "2", "3", "4" }, { 48000.0, 88200.0, 176400.0 }, { 16, 32, 48, 64, 80, 96, 112, 128 }, 64, 128, {} },
          { "1 + 2", "3 + 4" },
          { 48000.0, 88200.0, 176400.0 },
          { 16, 32, 48, 64, 80, 96, 112, 128 } },
        { "six sizes stay, the current and default ones are added, sorted",
          { { "Left", "Right" }, { 22050.0 }, { 1024, 512, 256, 128, 64, 32 }, 100, 2048, {} },
          { "Left + Right" },
          {},
          { 32, 64, 100, 128, 256, 512, 1024, 2048 } },
        { "of a long list with three standard sizes, only those",
          { { "Out 1", "Out 12" }, { 44100.0 }, { 32, 64, 128, 256, 480, 512, 1024, 2048 }, 512, 512, {} },
          { "Out 1 + 12" },
          { 44100.0 },
          { 64, 128, 256, 512, 1024 } },
        { "the current size is kept beside the standard ones",
          { {}, {}, { 32, 64, 128, 256, 480, 512, 1024, 2048 }, 2048, 480, {} },
          {},
          {},
          { 64, 128, 256, 480, 512, 1024, 2048 } },
        { "a long list with fewer than three standard sizes stays whole",
          { { "Mono" }, {}, { 10, 20, 30, 40, 50, 60, 64, 128 }, 20, 20, {} },
          { "Mono" },
          {},
          { 10, 20, 30, 40, 50, 60, 64, 128 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StandInAudioDevice device ("d", "t", c.offer);
        EXPECT_EQ (AudioDeviceOptions::getChannelPairs (&device), c.pairs);
        EXPECT_EQ (AudioDeviceOptions::getSampleRates (&device), c.rates);
        EXPECT_EQ (AudioDeviceOptions::getBufferSizes (&device), c.sizes);
    }

    // No device is a normal state: the lists are empty and nothing is dereferenced.
    EXPECT_TRUE (AudioDeviceOptions::getChannelPairs (nullptr).isEmpty());
    EXPECT_TRUE (AudioDeviceOptions::getSampleRates (nullptr).isEmpty());
    EXPECT_TRUE (AudioDeviceOptions::getBufferSizes (nullptr).isEmpty());
    EXPECT_EQ (AudioDeviceOptions::getNameForChannelPair ("Output 1", "Output 2"), "Output 1 + 2");
}

TEST (AudioProcessorDriver, WithoutDevicesEveryOperationDoesNothing)
{
    // Made before any driver, so that the check for a missing settings file at the end looks into
    // a fresh folder.
    ScopedTemporaryHome home;
    StandInMidiInputs midi;
    // The input is already on, so a toggle or reset that went ahead without devices would leave an
    // entry in the calls.
    midi.names = { "Keys" };
    midi.enabled = { "Keys" };

    // Takes the base class, so the same steps run on a plain driver and on a complete host.
    // Setters that return a text answer with an empty one, which means no error, and writing the
    // settings file counts as a success when there is nothing to write.
    auto run = [&] (AudioProcessorDriver& d)
    {
        d.setMidiInputs (&midi);
        d.initialiseAudioDriver (nullptr);
        d.resetToDefault();
        d.setAudioDeviceType ("Stand-in");
        d.setOutputChannelPair (1);
        d.toggleMidiInput ("Keys", false);
        EXPECT_EQ (d.selectAudioDevice ("Main Out"), "");
        EXPECT_EQ (d.applyBufferSize (256), "");
        EXPECT_EQ (d.applySampleRate (48000.0), "");
        EXPECT_TRUE (d.getMidiInputState().isZero());
        EXPECT_EQ (d.getCurrentSampleRate(), 0.0);
        EXPECT_TRUE (d.writeDeviceSettingsFile().wasOk());
        EXPECT_TRUE (midi.calls.isEmpty());
    };

    {
        // The block ends the driver's life here, so its destructor has run too before the settings
        // file is looked for below.
        AudioProcessorDriver plain;
        run (plain);
    }

    {
        const auto host = makeDriverHost();
        auto& logger = host->moduleHost().getDebugLogger();
        logger.startLogging();
        run (*host);
        logger.flush();
        // The log line for the default initialisation contains this word, so its absence shows
        // that the driver returned before that step.
        EXPECT_FALSE (logger.getLogFile().loadFileAsString().contains ("Initialisation"));
    }

    // Only a device manager: the operations that need the player still do nothing.
    {
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<StandInDeviceType>());
        const auto host = makeDriverHost();
        // With a device manager but no player, initialisation must not open a device: nothing
        // could play through it.
        host->attachAudioDevices (&devices, nullptr);
        host->initialiseAudioDriver (nullptr);
        EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (host->getCurrentSampleRate(), 0.0);
        // Detached while both objects live, so the host's destructor has no device manager whose
        // setup it could write; the check below expects no file.
        host->attachAudioDevices (nullptr, nullptr);
    }

    EXPECT_FALSE (AudioProcessorDriver::getDeviceSettingsFile().exists()) << "the plug-in writes no device file";
    EXPECT_EQ (AudioProcessorDriver::getDeviceSettingsFile(),
               home.settingsFolder().getChildFile ("DeviceSettings.xml"));
}

TEST (AudioProcessorDriver, InitialisationFallsBackToTheDefaultsAndLogsEachStep)
{
    // These must match the logged texts to the letter. The two error texts end in a space because
    // the device's own message follows directly.
    const juce::String defaults = "Audio Driver Default Initialisation";
    const juce::String storedFailed = "Error initialising with stored settings: ";
    const juce::String defaultFailed = "Error initialising with default settings: ";

    const struct
    {
        const char* what;
        const char* openError;
        const char* stored; // null: none
        // The expected lines in order. Stored settings that fail add their error line first, then
        // the line for the defaults, and a third line if those fail as well. With stored settings
        // that name no device, the error line ends after its colon and space, and the defaults
        // still open "Main Out".
        juce::StringArray log;
        const char* device;
        // Zero means that nothing opened, which also decides below whether the host must have been
        // prepared.
        double rate;
    } cases[] = {
        { "nothing stored", "", nullptr, { defaults }, "Main Out", 44100.0 },
        { "another element", "", R"(<AUDIO audioOutputDeviceName="Second Out"/>)", { defaults }, "Main Out", 44100.0 },
        { "stored settings that open their device",
          "",
          R"(<DEVICESETUP deviceType="Stand-in" audioOutputDeviceName="Second Out" audioDeviceRate="48000"/>)",
          {},
          "Second Out",
          48000.0 },
        // The device manager itself falls back to the default device, without an error.
        { "a stored device that is gone",
          "",
          R"(<DEVICESETUP deviceType="Stand-in" audioOutputDeviceName="Gone"/>)",
          {},
          "Main Out",
          44100.0 },
        // No error text, but no device either: a failure all the same.
        { "stored settings that name no device",
          "",
          R"(<DEVICESETUP deviceType="Stand-in"/>)",
          { storedFailed, defaults },
          "Main Out",
          44100.0 },
        { "defaults that fail", "refused", nullptr, { defaults, defaultFailed + "refused" }, "(none)", 0.0 },
        { "stored settings and defaults that fail",
          "refused",
          R"(<DEVICESETUP deviceType="Stand-in" audioOutputDeviceName="Main Out"/>)",
          { storedFailed + "refused", defaults, defaultFailed + "refused" },
          "(none)",
          0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DeviceOffer offer;
        // Set before the rig is built, since the offer is handed over to the device type in its
        // constructor.
        offer.openError = c.openError;
        Rig rig (offer);

        // Kept in a local because the driver gets only a plain pointer. An element with another
        // tag than DEVICESETUP counts as nothing stored, so that row expects no error line.
        const auto stored = c.stored != nullptr ? juce::parseXML (c.stored) : nullptr;
        rig.host->initialiseAudioDriver (stored.get());

        // Joined into one string, so a mismatch shows the whole log and not just the first line
        // that differs.
        EXPECT_EQ (rig.logLines().joinIntoString ("|"), c.log.joinIntoString ("|"));
        EXPECT_EQ (rig.currentDeviceName(), c.device);

        // The player runs the host on whatever opened.
        EXPECT_EQ (rig.player.getCurrentProcessor(), rig.host.get());
        EXPECT_EQ (rig.host->getCurrentSampleRate(), c.rate);
        // The host is prepared exactly in those rows where a device opened; a failed start must
        // leave it untouched.
        EXPECT_EQ (rig.host->preparations > 0, c.rate > 0.0);
    }
}

TEST (AudioProcessorDriver, ResetToDefaultEnablesTheMidiInputsAgainByIndex)
{
    Rig rig;
    rig.host->initialiseAudioDriver (nullptr);
    // Device and rate are moved away from their defaults, so the return to "Main Out" and 44100
    // further down can only come from the reset.
    ASSERT_EQ (rig.host->selectAudioDevice ("Second Out"), "");
    ASSERT_EQ (rig.host->applySampleRate (48000.0), "");

    rig.midi.names = { "Keys", "Pads", "Drums", "Unused" };
    rig.host->toggleMidiInput ("Keys", true);
    rig.host->toggleMidiInput ("Drums", true);
    // An empty name matches no input and must not change the state.
    rig.host->toggleMidiInput ("", true);
    // Bit i stands for the input at index i of the name list: "Keys" is 0 and "Drums" is 2, so the
    // value is 1 + 4 = 5, or 101 in binary.
    EXPECT_EQ (rig.host->getMidiInputState().toString (2), "101");

    // Drops the calls of the toggles above, so only those of the reset are compared. "Unused" at
    // index 3 gets no call, because the highest bit set is 2.
    rig.midi.calls.clear();
    rig.host->resetToDefault();

    // Up to the highest input that was on; the ones between are switched off.
    EXPECT_EQ (rig.midi.calls.joinIntoString ("|"), "Keys on|Pads off|Drums on");
    EXPECT_EQ (rig.host->getMidiInputState().toString (2), "101");
    EXPECT_EQ (rig.currentDeviceName(), "Main Out");
    EXPECT_EQ (rig.devices.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);

    // A driver that is no main controller reads no MIDI state.
    juce::AudioDeviceManager devices;
    AudioProcessorDriver plain;
    plain.attachAudioDevices (&devices, nullptr);
    plain.setMidiInputs (&rig.midi);
    // The inputs passed in still have "Keys" and "Drums" switched on, so zero comes from the kind
    // of driver and not from an empty list.
    EXPECT_TRUE (plain.getMidiInputState().isZero());
    plain.attachAudioDevices (nullptr, nullptr);
}

TEST (AudioProcessorDriver, ADriverOrDeviceSettingThatLeavesNoDeviceOpenResetsTheDriver)
{
    // A reset is due when a real choice leaves no device open. The last row has no open device
    // either, but an empty driver name is no choice, so neither a reset nor a message follows.
    const struct
    {
        const char *key, *value, *openError;
        bool reset;
    } cases[] = {
        { "Device", "Second Out", "", false },
        { "Device", "Main Out", "refused", true },
        { "Driver", "Stand-in", "refused", true },
        { "Driver", "", "refused", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.value + ", open error " + c.openError);
        DeviceOffer offer;
        offer.openError = c.openError;
        Rig rig (offer);
        rig.host->initialiseAudioDriver (nullptr);

        // The host gives out its controller only as a ModuleHost, while the settings and the
        // message window are set on the MainController.
        auto* mc = dynamic_cast<MainController*> (&rig.host->moduleHost());
        ASSERT_NE (mc, nullptr);
        // Connected before the settings data is initialised, and disconnected at the end of each
        // round, before the rig destroys the driver that serves as the settings here.
        mc->setGlobalSettings (rig.host.get());
        rig.host->initialiseSettingsData (mc);
        juce::StringArray messages;
        // Collects the messages in place of a window. The icon number is appended to the text,
        // which is the 3 at the end of the expected message.
        mc->setMessageWindowFunction ([&] (const juce::String& title, const juce::String& text, int icon)
                                      { messages.add (title + ": " + text + " " + juce::String (icon)); });

        // The reset enables the MIDI inputs that were on again: that is how it shows.
        rig.midi.names = { "Keys" };
        rig.host->toggleMidiInput ("Keys", true);
        // Without this the toggle's own "Keys on" would look like a reset in the rows that expect
        // none.
        rig.midi.calls.clear();

        rig.host->getSettingsObject()->applySetting (c.key, c.value);

        EXPECT_EQ (rig.midi.calls.joinIntoString ("|"), c.reset ? "Keys on" : "");
        EXPECT_EQ (messages.joinIntoString ("|"),
                   c.reset ? "Error initialising driver: The audio driver could not be opened. The default settings "
                             "will be loaded. 3"
                           : "");
        mc->setGlobalSettings (nullptr);
    }
}

TEST (AudioProcessorDriver, SettersChangeOneFieldAndReturnTheDeviceManagersError)
{
    DeviceOffer offer;
    // The first step asks for 96000, so the offer has to contain it.
    offer.rates = { 44100.0, 48000.0, 96000.0 };
    Rig rig (offer);
    rig.host->initialiseAudioDriver (nullptr);
    // A size of its own to start from: 256 has to survive the changes of rate and device until the
    // last step replaces it.
    ASSERT_EQ (rig.host->applyBufferSize (256), "");

    // The steps run in order on one rig and build on each other. Each expects the fields it does
    // not touch to stay, so "Second Out" opens at the 96000 set one step earlier, and the missing
    // device leaves "Second Out" running.
    const struct
    {
        const char* what;
        std::function<juce::String (AudioProcessorDriver&)> change;
        const char* error;
        const char* device;
        double rate;
        int size;
    } steps[] = {
        { "rate", [] (auto& d) { return d.applySampleRate (96000.0); }, "", "Main Out", 96000.0, 256 },
        { "device", [] (auto& d) { return d.selectAudioDevice ("Second Out"); }, "", "Second Out", 96000.0, 256 },
        { "a device that is not there", [] (auto& d) { return d.selectAudioDevice ("Gone"); }, "No such device: Gone",
          "Second Out", 96000.0, 256 },
        { "size", [] (auto& d) { return d.applyBufferSize (128); }, "", "Second Out", 96000.0, 128 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        EXPECT_EQ (s.change (*rig.host), s.error);
        EXPECT_EQ (rig.currentDeviceName(), s.device);
        auto* d = rig.devices.getCurrentAudioDevice();
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getCurrentSampleRate(), s.rate);
        EXPECT_EQ (d->getCurrentBufferSizeSamples(), s.size);
        // The driver's answer must agree with the device itself after a refused change as well.
        EXPECT_EQ (rig.host->getCurrentSampleRate(), s.rate);
    }

    // The old names stay usable for callers that want no answer.
    rig.host->setCurrentSampleRate (44100.0);
    rig.host->setCurrentBlockSize (512);
    // These setters return nothing, so the result is read from the device manager's setup.
    EXPECT_EQ (rig.devices.getAudioDeviceSetup().sampleRate, 44100.0);
    EXPECT_EQ (rig.devices.getAudioDeviceSetup().bufferSize, 512);
}

TEST (AudioProcessorDriver, TheDeviceSettingsFileHoldsTheChosenSetupAndAFailedWriteIsNotLogged)
{
    Rig rig;
    // The path depends on the current home, so this has to come after the rig, which brings the
    // temporary one.
    const auto file = AudioProcessorDriver::getDeviceSettingsFile();

    // Nothing chosen yet: nothing written.
    EXPECT_TRUE (rig.host->writeDeviceSettingsFile().wasOk());
    EXPECT_FALSE (file.exists());

    rig.host->initialiseAudioDriver (nullptr);
    // Picking a device counts as a choice, which gives the device manager a setup to write.
    ASSERT_EQ (rig.host->selectAudioDevice ("Second Out"), "");
    ASSERT_TRUE (rig.host->writeDeviceSettingsFile().wasOk());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)")) << text;
    auto read = AudioProcessorDriver::getDeviceSettingsXml();
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (read->getStringAttribute ("audioOutputDeviceName"), "Second Out");

    // Rewritten in place, without leftovers beside it.
    ASSERT_EQ (rig.host->applySampleRate (48000.0), "");
    ASSERT_TRUE (rig.host->writeDeviceSettingsFile().wasOk());
    EXPECT_EQ (AudioProcessorDriver::getDeviceSettingsXml()->getDoubleAttribute ("audioDeviceRate"), 48000.0);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    // What was written opens the same devices in the next instance.
    {
        // Read before the next rig is built: that rig brings its own temporary home, and the same
        // call would then look in a different folder.
        const auto stored = AudioProcessorDriver::getDeviceSettingsXml();
        Rig next;
        next.host->initialiseAudioDriver (stored.get());
        EXPECT_EQ (next.currentDeviceName(), "Second Out");
        EXPECT_EQ (next.host->getCurrentSampleRate(), 48000.0);
        // An empty log shows that the stored setup opened by itself, without the defaults stepping
        // in.
        EXPECT_TRUE (next.logLines().isEmpty());
    }

    // Damaged or cut files read as none.
    for (const auto* damaged : { "", "<DEVICESETUP audioOutputDeviceName=\"Second Out\"", "not xml at all" })
    {
        file.replaceWithText (damaged);
        EXPECT_TRUE (AudioProcessorDriver::getDeviceSettingsXml() == nullptr) << damaged;
    }

    // The settings folder cannot be made: the write fails and tells its caller, nothing is logged.
    const auto folder = file.getParentDirectory();
    // A plain file takes the folder's place, so creating the folder fails whatever rights the user
    // running the test has.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));
    // Taken right before the write, so a difference can only be a line logged by it.
    const auto linesBefore = rig.logLines();
    const auto result = rig.host->writeDeviceSettingsFile();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (rig.logLines(), linesBefore);
    EXPECT_EQ (folder.loadFileAsString(), "a file where the folder should be");
    // Frees the path again before the rig is torn down, when the driver's destructor writes its
    // settings once more.
    folder.deleteFile();
}

TEST (AudioProcessorDriver, TheDestructorWritesTheChosenSetupAndForgetsTheDevices)
{
    ScopedTemporaryHome home;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<StandInDeviceType>());

    {
        // Lives in an inner block, so its destructor runs while the device manager still exists
        // and the result can be looked at afterwards.
        AudioProcessorDriver driver;
        driver.attachAudioDevices (&devices, nullptr);
        // Opened on the device manager directly, with no inputs, two outputs and the default
        // device as fall-back, because the driver has no player here and its own initialisation
        // would do nothing.
        ASSERT_EQ (devices.initialise (0, 2, nullptr, true), "");
        ASSERT_EQ (driver.selectAudioDevice ("Second Out"), "");
    }

    // Nothing in this test asks for the file to be written, so it can only come from the
    // destructor.
    const auto xml = AudioProcessorDriver::getDeviceSettingsXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("audioOutputDeviceName"), "Second Out");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "the devices are not the driver's to close";
}

} // namespace vezu::test
