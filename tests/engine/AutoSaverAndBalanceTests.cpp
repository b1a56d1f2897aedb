/*
 * Checks how the auto-saver turns the stored interval and enable values into a timer, and which
 * gains and labels the balance helpers give. The fixture points the settings at a temporary folder
 * and hands its manager to the controller. The auto-saver test writes values straight into the
 * settings tree and calls updateAutoSaving before it looks at the timer.
 */
#include "engine/AutoSaver.h"
#include "engine/MainController.h"
#include "engine/EngineTestSupport.h"
#include "engine/settings/GlobalSettingManager.h"
#include "runtime/math/BalanceHelpers.h"

#include <limits>

namespace vezu
{

namespace
{

/** A main controller with settings data of its own; the settings file goes to a test folder. */
struct AutoSaverSettings : public ::testing::Test
{
    AutoSaverSettings()
    {
        // The folder comes first, so that the manager built on the next line already works in it.
        GlobalSettingManager::setSettingsDirectoryForTesting (folder);
        settings = std::make_unique<GlobalSettingManager>();
        settings->initialiseSettingsData (&mc);
        mc.setGlobalSettings (settings.get());
    }

    ~AutoSaverSettings() override
    {
        // The controller was given a raw pointer, so it is cleared before reset destroys the
        // manager.
        mc.setGlobalSettings (nullptr);
        settings.reset();
        // The folder is set through a static call and would outlive the fixture, so it is cleared
        // for the tests that follow.
        GlobalSettingManager::setSettingsDirectoryForTesting ({});
        folder.deleteRecursively();
    }

    void store (const juce::Identifier& id, const juce::var& v)
    {
        // A ValueTree is a handle to shared data, so this local copy edits the live settings. Both
        // ids the test stores are placed in the first group.
        auto group = settings->getSettingsObject()->getSettingsTree().getChild (0);
        group.getOrCreateChildWithName (id, nullptr).setProperty (VezuSettings::Ids::value, v, nullptr);
    }

    juce::File folder = juce::File::createTempFile ("settings");
    test::HeadlessMainController mc;
    std::unique_ptr<GlobalSettingManager> settings;
};

} // namespace

TEST_F (AutoSaverSettings, AutosaveIntervalOutsideOneToThirtyGivesFiveMinutes)
{
    auto& saver = mc.getAutoSaver();
    EXPECT_FALSE (saver.isRunning());
    EXPECT_EQ (saver.getIntervalInMinutes(), 5.0);

    // Both ends of 1 to 30 count as inside, and fractions are kept: 29.5 stays, while 0.5 and 30.5
    // fall back to 5. Text is read as a number, and "abc" yields none in the range.
    const std::pair<juce::var, double> cases[] = {
        { 0, 5.0 },   { 31, 5.0 },    { -4, 5.0 },    { 1, 1.0 },
        { 30, 30.0 }, { "12", 12.0 }, { 29.5, 29.5 }, { "29.5", 29.5 },
        { 0.5, 5.0 }, { 30.5, 5.0 },  { "abc", 5.0 }, { std::numeric_limits<double>::infinity(), 5.0 }
    };

    for (const auto& [value, minutes] : cases)
    {
        store (VezuSettings::Ids::AutosaveInterval, value);
        EXPECT_EQ (saver.getIntervalInMinutes(), minutes) << value.toString();
    }

    store (VezuSettings::Ids::AutosaveInterval, 29.5);
    saver.updateAutoSaving();
    // 29.5 * 60000 = 1770000, so the half minute survives the conversion to whole milliseconds.
    EXPECT_EQ (saver.getIntervalMilliseconds(), 1770000);

    store (VezuSettings::Ids::AutosaveInterval, 30);
    saver.updateAutoSaving();
    EXPECT_TRUE (saver.isRunning());
    EXPECT_EQ (saver.getIntervalMilliseconds(), 1800000);

    // The stored interval of 30 is still valid, so the timer stops because of this switch alone.
    store (VezuSettings::Ids::EnableAutosave, "No");
    EXPECT_FALSE (saver.isAutoSaveEnabled());
    saver.updateAutoSaving();
    EXPECT_FALSE (saver.isRunning());
}

TEST (BalanceHelpers, EqualPowerGainsWithExactCentreAndEnds)
{
    using namespace BalanceHelpers;
    const auto sqrt2 = juce::MathConstants<float>::sqrt2;

    // The centre and the silent ends are compared exactly, because a plain cosine of a quarter
    // turn leaves a tiny remainder instead of 0.
    EXPECT_EQ (getGainForBalance (0.0f, true), 1.0f);
    EXPECT_EQ (getGainForBalance (0.0f, false), 1.0f);
    EXPECT_EQ (getGainForBalance (100.0f, true), 0.0f);
    EXPECT_FLOAT_EQ (getGainForBalance (100.0f, false), sqrt2);
    EXPECT_FLOAT_EQ (getGainForBalance (-100.0f, true), sqrt2);
    EXPECT_EQ (getGainForBalance (-100.0f, false), 0.0f);
    // Beyond the end, 500 gives the same silence as 100.
    EXPECT_EQ (getGainForBalance (500.0f, true), 0.0f);

    // 40 becomes 0.4, and (0.4 + 1) * pi / 4 is about 1.0996 rad. Times the root of two, the left
    // gain is about 0.642 and the right 1.260; their squares add up to 2, as at the centre.
    const auto angle = (0.4 + 1.0) * juce::MathConstants<double>::pi / 4.0;
    EXPECT_FLOAT_EQ (getGainForBalance (40.0f, true), (float) (std::cos (angle) * std::sqrt (2.0)));
    EXPECT_FLOAT_EQ (getGainForBalance (40.0f, false), (float) (std::sin (angle) * std::sqrt (2.0)));

    EXPECT_EQ (getBalanceText (0), "C");
    EXPECT_EQ (getBalanceText (40), "40 R");
    EXPECT_EQ (getBalanceText (-25), "25 L");
    EXPECT_EQ (getBalanceText (-100), "100 L");
}

} // namespace vezu
