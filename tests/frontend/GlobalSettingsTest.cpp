// The user's global settings: what "GeneralSettings.xml" sets, with which defaults, and the
// scale-factor notifications.

#include "SettingsFolder.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{

using namespace vezu;

// The field order is a contract: read() and the case tables fill this by position, and swapping
// midiChannels and voices would still compile, both being int.
struct Values
{
    int diskMode;
    double scale;
    int midiChannels;
    int voices;
    bool openGl;
};

Values read (const GlobalSettingManager& s)
{
    return { s.getDiskMode(), s.getGlobalScaleFactor(), s.getMidiChannelSetting(), s.getVoiceAmountMultiplier(),
             s.isOpenGlEnabled() };
}

// Keeps every value it is told in order of arrival, so a comparison with an array checks the
// number of notices, their order and their values at once.
struct CountingListener : GlobalSettingManager::ScaleFactorListener
{
    void scaleFactorChanged (float f) override { values.add (f); }
    juce::Array<float> values;
};

} // namespace

TEST (GlobalSettings, EachKeyIsReadWithItsDefaultAndAnUnreadableFileChangesNothing)
{
    struct Case
    {
        const char* what;
        const char* content; // null: no file
        Values expected;
    };

    const Case cases[] = {
        { "no file", nullptr, { 0, 1.0, 1, 2, false } },
        { "every key",
          R"(<GLOBAL_SETTINGS DISK_MODE="1" SCALE_FACTOR="1.25" MIDI_CHANNELS="6" VOICE_AMOUNT_MULTIPLIER="4" OPEN_GL="1"/>)",
          { 1, 1.25, 6, 4, true } },
        { "scale factor only", R"(<GLOBAL_SETTINGS SCALE_FACTOR="0.75"/>)", { 0, 0.75, 1, 2, false } },
        { "not XML", "this is not a settings file", { 0, 1.0, 1, 2, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A folder for each case, so no file reaches the next one. It is declared before the
        // manager and so destroyed after it: a manager writes its settings when it goes, and that
        // must still land in the temporary folder.
        test::ScopedSettingsFolder folder;

        // Null and unparsable content are separate cases: the first leaves the folder without a
        // file, the second gives the parser something to reject. Both must end in the defaults.
        if (c.content != nullptr)
            folder.folder.getChildFile ("GeneralSettings.xml").replaceWithText (c.content);

        AudioProcessorDriver settings;
        // Construction alone takes only the scale factor and the OpenGL flag from the file; disk
        // mode, MIDI channels and voices need this call.
        settings.readGlobalSettingsFile (true);
        const auto v = read (settings);

        EXPECT_EQ (v.diskMode, c.expected.diskMode);
        EXPECT_DOUBLE_EQ (v.scale, c.expected.scale);
        EXPECT_EQ (v.midiChannels, c.expected.midiChannels);
        EXPECT_EQ (v.voices, c.expected.voices);
        EXPECT_EQ (v.openGl, c.expected.openGl);
        // No case's file has a SAMPLES_FOUND attribute, so this holds the default, true.
        EXPECT_TRUE (settings.allSamplesFound());
    }
}

TEST (GlobalSettings, AreWrittenBackWhenTheInstanceGoesAndReadByTheNext)
{
    test::ScopedSettingsFolder folder;

    {
        // The inner block ends the manager's life while the folder stays, so the file examined
        // below is the one left by its destruction.
        AudioProcessorDriver settings;
        settings.setGlobalScaleFactor (1.25, juce::sendNotificationSync);
        settings.setMidiChannelSetting (5);
    }

    const auto xml = juce::parseXML (folder.folder.getChildFile ("GeneralSettings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("GLOBAL_SETTINGS"));
    const juce::StringArray keys{ "DISK_MODE",     "SCALE_FACTOR",  "VOICE_AMOUNT_MULTIPLIER",
                                  "MIDI_CHANNELS", "SAMPLES_FOUND", "OPEN_GL" };
    // Checked before the loop: with equal counts, the name comparisons also rule out an extra
    // attribute. The order of the attributes is part of the check.
    ASSERT_EQ (xml->getNumAttributes(), keys.size());

    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), keys[i]);

    EXPECT_EQ (folder.folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
               1)
        << "no temporary file is left";

    AudioProcessorDriver next;
    next.readGlobalSettingsFile (false);
    EXPECT_DOUBLE_EQ (next.getGlobalScaleFactor(), 1.25);
    EXPECT_EQ (next.getMidiChannelSetting(), 5);
}

TEST (GlobalSettings, ScaleFactorListenersHearChangesOnlyAndNeverAfterTheyAreGone)
{
    test::ScopedSettingsFolder folder;
    AudioProcessorDriver settings;
    CountingListener listener;
    settings.addScaleFactorListener (&listener);
    // Added twice on purpose: a list that kept duplicates would deliver 0.5 twice for the first
    // change below.
    settings.addScaleFactorListener (&listener);

    settings.setGlobalScaleFactor (0.5, juce::sendNotificationSync);
    // The same value again is no change, so the array must still hold a single 0.5.
    settings.setGlobalScaleFactor (0.5, juce::sendNotificationSync);
    EXPECT_EQ (listener.values, juce::Array<float> ({ 0.5f }));

    {
        // This listener is destroyed without being removed, while the notice for 0.75 is still
        // queued. Delivery happens only in the pumping below, and must then reach the surviving
        // listener alone.
        auto late = std::make_unique<CountingListener>();
        settings.addScaleFactorListener (late.get());
        settings.setGlobalScaleFactor (0.75, juce::sendNotificationAsync);
    }

    EXPECT_TRUE (test::pumpUntil ([&] { return listener.values.size() >= 2; }));
    EXPECT_EQ (listener.values, juce::Array<float> ({ 0.5f, 0.75f }));
}

TEST (GlobalSettings, AttributesMissingFromTheFileTakeTheirInitialValuesAndOddValuesAreRefused)
{
    struct Case
    {
        const char* what;
        const char* content;
        Values expected;
    };

    // A refused scale factor falls back to 1.0; it is neither clamped (5.0 does not become 2.0)
    // nor left at the 1.5 set beforehand. The limit 2.0 itself is accepted.
    const Case cases[] = {
        { "only some", R"(<GLOBAL_SETTINGS VOICE_AMOUNT_MULTIPLIER="8"/>)", { 0, 1.0, 1, 8, false } },
        { "scale factor not a number",
          R"(<GLOBAL_SETTINGS SCALE_FACTOR="nan" DISK_MODE="1"/>)",
          { 1, 1.0, 1, 2, false } },
        { "scale factor too large", R"(<GLOBAL_SETTINGS SCALE_FACTOR="5.0"/>)", { 0, 1.0, 1, 2, false } },
        { "scale factor too small", R"(<GLOBAL_SETTINGS SCALE_FACTOR="0.1"/>)", { 0, 1.0, 1, 2, false } },
        { "scale factor at its limits", R"(<GLOBAL_SETTINGS SCALE_FACTOR="2.0"/>)", { 0, 2.0, 1, 2, false } },
        { "unknown disk mode, taken as it stands", R"(<GLOBAL_SETTINGS DISK_MODE="7"/>)", { 7, 1.0, 1, 2, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::ScopedSettingsFolder folder;
        AudioProcessorDriver settings;

        // Values set before the read do not survive a file that lacks them.
        settings.setDiskMode (1);
        // From here down each value differs from what any case expects (1.5, 4, 4 and true), so a
        // setting that the read failed to reset shows up.
        settings.setGlobalScaleFactor (1.5, juce::dontSendNotification);
        settings.setMidiChannelSetting (4);
        settings.setVoiceAmountMultiplier (4);
        settings.setOpenGlEnabled (true);

        // Written after the manager was built, so only the explicit read can bring these values
        // in.
        folder.folder.getChildFile ("GeneralSettings.xml").replaceWithText (c.content);
        settings.readGlobalSettingsFile (false);
        const auto v = read (settings);

        EXPECT_EQ (v.diskMode, c.expected.diskMode);
        EXPECT_DOUBLE_EQ (v.scale, c.expected.scale);
        EXPECT_EQ (v.midiChannels, c.expected.midiChannels);
        EXPECT_EQ (v.voices, c.expected.voices);
        EXPECT_EQ (v.openGl, c.expected.openGl);
    }
}

TEST (GlobalSettings, ANewManagerTakesOnlyScaleFactorAndOpenGlFromTheFile)
{
    test::ScopedSettingsFolder folder;
    folder.folder.getChildFile ("GeneralSettings.xml")
        .replaceWithText (R"(<GLOBAL_SETTINGS DISK_MODE="1" SCALE_FACTOR="1.5" MIDI_CHANNELS="6" OPEN_GL="1"/>)");

    // The file is already there and no read is requested, so whatever differs from the defaults
    // came in through construction.
    AudioProcessorDriver settings;
    const auto v = read (settings);

    EXPECT_DOUBLE_EQ (v.scale, 1.5);
    EXPECT_TRUE (v.openGl);
    // The file says 1 and 6 for these two, yet the defaults 0 and 1 stand.
    EXPECT_EQ (v.diskMode, 0);
    EXPECT_EQ (v.midiChannels, 1);
}

TEST (GlobalSettings, AQueuedScaleFactorNoticeCarriesTheValueItWasSentWith)
{
    test::ScopedSettingsFolder folder;
    AudioProcessorDriver settings;
    CountingListener listener;
    settings.addScaleFactorListener (&listener);

    settings.setGlobalScaleFactor (0.5, juce::sendNotificationAsync);
    // Both notices are queued before any is delivered. One that looked up the current factor on
    // delivery would give 0.75 twice, and merged notices would give a single value.
    settings.setGlobalScaleFactor (0.75, juce::sendNotificationAsync);

    // At most 2000 turns of 10 ms, about 20 seconds; a missing notice then fails the comparison
    // instead of hanging the run.
    for (int i = 0; i < 2000 && listener.values.size() < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (listener.values, juce::Array<float> ({ 0.5f, 0.75f }));
}
