// The Settings object against a device manager with one small test device, the channel pair
// names, and the Date object's text in another time zone.

#include "support/ModuleHostFixtures.h"
#include "scripting/processor/ScriptTestModule.h"

#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/VezuSettings.h"
#include "scripting/api/engine/ScriptingDate.h"
#include "scripting/api/engine/ScriptingSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdlib>
#include <ctime>

namespace vezu::test
{

namespace
{
// A device without hardware: opening it only stores the requested values, which the getters then
// return, and no audio thread is ever started.
class TestDevice final : public juce::AudioIODevice
{
public:
    TestDevice() : AudioIODevice ("Test Device", "Test Type") {}

    // An odd number of channels, so that the last one has no partner and must be listed alone.
    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    // 22050 is offered only to be left out: the script's list of rates holds 44100 and 48000.
    juce::Array<double> getAvailableSampleRates() override { return { 22050.0, 44100.0, 48000.0 }; }
    // 32 and 2048 lie outside the range the script is shown, and 480 is no power of two, so it is
    // listed only while it is the current size.
    juce::Array<int> getAvailableBufferSizes() override { return { 32, 64, 128, 256, 480, 512, 1024, 2048 }; }
    // The device manager falls back to this size when asked for one that is not in the list, for
    // example 300.
    int getDefaultBufferSize() override { return 512; }

    // A rate or size of zero or less selects the defaults, 44100 and 512. The empty string
    // returned means success to JUCE.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        activeOutputs = outputs;
        sampleRate = rate > 0.0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : 512;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so the device never asks for a block. The tests prepare the engine
    // by hand instead.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeOutputs;
    double sampleRate = 44100.0;
    int bufferSize = 512;
    bool opened = false, playing = false;
};

// Offers the one test device. Its name, "Test Type", is the key by which SetUp selects it in the
// device manager.
class TestDeviceType final : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : AudioIODeviceType ("Test Type") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Test Device");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // -1 is JUCE's answer for a device that is not in the list.
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    // An empty name gives the device as well, and an unknown one gives null. The caller owns the
    // result.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Test Device" || outputName.isEmpty() ? new TestDevice() : nullptr;
    }
};

class SettingsWithDevice : public ::testing::Test
{
protected:
    // The order matters: the type must be known before it can be selected, the device must be open
    // before the driver is given the manager, and the engine is rebuilt last, when the
    // registration hook is set.
    void SetUp() override
    {
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test Type", true);

        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Test Device";
        setup.sampleRate = 44100.0;
        setup.bufferSize = 480;
        // With the default channels in use, the manager would choose the outputs itself and ignore
        // the set below.
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.setRange (0, 2, true);
        // The manager returns an error text, which is empty on success.
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");

        // As the device's player does when it starts.
        mc.prepareToPlay (44100.0, 480);
        driver.attachAudioDevices (&devices, nullptr);
        mc.setGlobalSettings (&driver);
        module.onRegister = [this] (VezuJavascriptEngine& e)
        { e.registerApiClass (new ScriptingApi::Settings (&module)); };
        module.rebuildEngine();
    }

    // Members are destroyed in reverse order, so the device manager and the driver go before the
    // host. The raw pointers to them are taken back first.
    void TearDown() override
    {
        mc.setGlobalSettings (nullptr);
        driver.attachAudioDevices (nullptr, nullptr);
        devices.closeAudioDevice();
    }

    // Evaluates an expression and gives its result as JSON on one line, so the type shows in the
    // text: "Test Device" keeps its quotes, a size reads 480 and a rate held as a double reads
    // 44100.0. The setters are run through it too, with the result ignored.
    juce::String run (const juce::String& code)
    {
        return juce::JSON::toString (module.getScriptEngine()->evaluate (code), true);
    }

    RootChainHost mc;
    AudioProcessorDriver driver;
    juce::AudioDeviceManager devices;
    ScriptTestModule module{ mc.controller() };
};
} // namespace

TEST_F (SettingsWithDevice, QueriesDescribeTheOpenDevice)
{
    // The expected text is JSON. Channels are listed in pairs and the current one is a pair index,
    // so the open channels 0 and 1 give 0. The rates come as strings in the list, but the current
    // rate is a number.
    const struct
    {
        const char* code;
        const char* expected;
    } cases[] = {
        { "Settings.getAvailableDeviceTypes()", R"(["Test Type"])" },
        { "Settings.getCurrentAudioDeviceType()", R"("Test Type")" },
        { "Settings.getAvailableDeviceNames()", R"(["Test Device"])" },
        { "Settings.getCurrentAudioDevice()", R"("Test Device")" },
        { "Settings.getAvailableOutputChannels()", R"(["Out 1 + 2", "Out 3 + 4", "Out 5"])" },
        { "Settings.getCurrentOutputChannel()", "0" },
        // Of the eight sizes only the common powers of two, and the current 480.
        { "Settings.getAvailableBufferSizes()", "[64, 128, 256, 480, 512, 1024]" },
        { "Settings.getCurrentBufferSize()", "480" },
        { "Settings.getAvailableSampleRates()", R"(["44100", "48000"])" },
        { "Settings.getCurrentSampleRate()", "44100.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (run (c.code), c.expected) << c.code;
}

TEST_F (SettingsWithDevice, SettersChangeOneFieldOfTheSetupAndARefusedOneKeepsTheDevice)
{
    run ("Settings.setOutputChannel(1)");
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    // Pair 1 covers channels 2 and 3. The text shows the highest bit first, so these two bits read
    // 1100.
    EXPECT_EQ (device->getActiveOutputChannels().toString (2), "1100");
    EXPECT_EQ (run ("Settings.getCurrentOutputChannel()"), "1");

    run ("Settings.setBufferSize(256)");
    run ("Settings.setSampleRate(48000)");
    // The rate was set after the size, so 256 here also shows that setting the rate did not bring
    // back the old 480.
    EXPECT_EQ (devices.getAudioDeviceSetup().bufferSize, 256);
    EXPECT_EQ (run ("Settings.getCurrentBufferSize()"), "256");
    EXPECT_EQ (run ("Settings.getCurrentSampleRate()"), "48000.0");
    // The device is asked for again instead of using the pointer from above, since the manager
    // owns it and may replace it when the set-up changes.
    EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveOutputChannels().toString (2), "1100")
        << "the other fields stay";

    // A far or negative pair index names no channel that could exist; the bit set stays small.
    run ("Settings.setOutputChannel(1073741824)");
    // The index is 2 to the power of 30. Doubled to a channel number it would be 2147483648, one
    // more than a 32-bit int can hold. The result is an empty set of outputs.
    EXPECT_TRUE (devices.getAudioDeviceSetup().outputChannels.isZero());
    // A valid pair can still be chosen after the set was emptied.
    run ("Settings.setOutputChannel(0)");
    EXPECT_EQ (run ("Settings.getCurrentOutputChannel()"), "0");

    run ("Settings.setAudioDevice('No Such Device')");
    EXPECT_EQ (run ("Settings.getCurrentAudioDevice()"), R"("Test Device")");
    EXPECT_EQ (run ("Settings.getCurrentSampleRate()"), "48000.0");
}

TEST_F (SettingsWithDevice, TheCurrentBufferSizeIsTheDeviceSetupsAsTheDeviceOpenedIt)
{
    struct Case
    {
        // The size requested by the script, and the block size the engine is then prepared with.
        int asked, prepared;
        const char* expected;
    };

    // The engine's own block size does not count; a size the device does not offer opens as
    // the one the device manager chose instead (the device's default), which the set-up holds.
    const Case cases[] = { { 256, 333, "256" }, { 1024, 64, "1024" }, { 300, 300, "512" } };

    for (const auto& c : cases)
    {
        run ("Settings.setBufferSize(" + juce::String (c.asked) + ")");
        // Prepared after the device was opened, and in two of the cases with a different size, so
        // an answer taken from the engine would be 333 or 64 and fail.
        mc.prepareToPlay (44100.0, c.prepared);
        EXPECT_EQ (run ("Settings.getCurrentBufferSize()"), c.expected) << c.asked;
        EXPECT_EQ (juce::String (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples()), c.expected)
            << c.asked;
    }

    driver.attachAudioDevices (nullptr, nullptr);
    EXPECT_EQ (run ("Settings.getCurrentBufferSize()"), "0") << "without a device manager";
}

TEST (AudioDeviceLists, TheOutputPairOfTheHighestChannel)
{
    // The pair is half the channel index, rounded down: 5 gives 2 and 3 gives 1. No channel at
    // all, -1, must stay -1, where a plain integer division would give 0, the first pair.
    for (const auto& [highest, pair] :
         std::vector<std::pair<int, int>>{ { -1, -1 }, { 0, 0 }, { 1, 0 }, { 3, 1 }, { 5, 2 } })
        EXPECT_EQ (ScriptingApi::Settings::getOutputPairForHighestChannel (highest), pair) << highest;
}

TEST (ChannelPairNames, TheSharedPartEndsAtAWordBreak)
{
    // "Out 1" and "Out 12" have five characters in common, but the cut goes back to the space,
    // giving "Out 1 + 12" and not "Out 1 + 2". Outer blanks are trimmed, and a first name that is
    // wholly contained in the second is kept in full.
    const struct
    {
        const char *first, *second, *expected;
    } cases[] = {
        { "Out 1", "Out 2", "Out 1 + 2" },
        { "1", "2", "1 + 2" },
        { "Left", "Right", "Left + Right" },
        { "Out 1", "Out 12", "Out 1 + 12" },
        { "Speaker Out L", "Speaker Out R", "Speaker Out L + R" },
        { " Main ", "Main Right ", "Main + Main Right" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VezuSettings::Data::makeChannelPairName (c.first, c.second), c.expected)
            << c.first << " / " << c.second;

    // No device gives an empty list.
    EXPECT_TRUE (VezuSettings::getChannelPairNames (nullptr).isEmpty());
}

// JUCE's parser once carried fields past their range into the next ones.
TEST (DateText, TextsThatAreNoDateGiveZero)
{
    // The valid texts cover a leap day, the form without dividers, an offset and a date alone,
    // which means midnight UTC. 10:30 at +02:00 is 08:30 UTC. Most of the refused ones are a
    // single step out of range, such as hour 24, minute 60 or 29 February in a year that is no
    // leap year.
    const std::pair<const char*, juce::int64> cases[] = {
        { "2020-02-29T12:00:00Z", 1582977600000 },
        { "20201231T235959.999Z", 1609459199999 },
        { "2020-06-01T10:30:00+02:00", 1591000200000 },
        { "2020-06-01", 1590969600000 },
        { "garbage", 0 },
        { "2020-13-45T99:99:99", 0 },
        { "2019-02-29T00:00:00Z", 0 },
        { "2020-04-31T00:00:00Z", 0 },
        { "2020-00-10T00:00:00Z", 0 },
        { "2020-01-01T24:00:00Z", 0 },
        { "2020-01-01T00:60:00Z", 0 },
        { "2020-01-01T00:00:60Z", 0 },
        { "2020-01-01T00:00:00+24:00", 0 },
        { "2020-01-01T00:00:00+01:60", 0 },
    };

    for (const auto& [text, ms] : cases)
        EXPECT_EQ (ScriptingApi::Date::fromISO8601 (text), ms) << text;
}

TEST (DateText, TheZoneOffsetFollowsTheLocalTime)
{
    const auto* previous = std::getenv ("TZ");
    // Copied because setenv may invalidate the text getenv returned. Later on the pointer is only
    // compared with null.
    const juce::String saved = previous != nullptr ? previous : "";

    // The C library reads the variable again on tzset, so setting it alone would not reliably
    // change the zone.
    auto withZone = [] (const char* zone)
    {
        setenv ("TZ", zone, 1);
        tzset();
    };

    // In this notation the sign is reversed: "UTC-1" is one hour ahead of UTC and is written
    // +01:00, while "XYZ+3:30" is behind, so the start of 1970 is still 20:30 on the day before.
    // -86400000 is exactly one day before 1970.
    const struct
    {
        const char* zone;
        juce::int64 ms;
        bool dividers;
        const char* expected;
    } cases[] = {
        { "UTC", 0, true, "1970-01-01T00:00:00.000Z" },
        { "UTC-1", 0, true, "1970-01-01T01:00:00.000+01:00" },
        { "UTC-1", 0, false, "19700101T010000.000+0100" },
        { "XYZ+3:30", 0, true, "1969-12-31T20:30:00.000-03:30" },
        // Before 1970 the milliseconds stay in their place.
        { "UTC", -1, true, "1969-12-31T23:59:59.999Z" },
        { "UTC", -86400000, false, "19691231T000000.000Z" },
    };

    for (const auto& c : cases)
    {
        withZone (c.zone);
        const auto text = ScriptingApi::Date::toISO8601 (c.ms, c.dividers);
        EXPECT_EQ (text, c.expected) << c.zone << " " << c.ms;
        // The way back must give the same instant, with and without dividers, in every zone and
        // before 1970.
        EXPECT_EQ (ScriptingApi::Date::fromISO8601 (text), c.ms) << text;
    }

    // The zone belongs to the whole process, so later tests need the old state back. A variable
    // that was not set is removed, not left empty, as the two can mean different zones.
    if (previous != nullptr)
        setenv ("TZ", saved.toRawUTF8(), 1);
    else
        unsetenv ("TZ");

    tzset();
}

} // namespace vezu::test
