// The debug logger: file naming, the records' Markdown, what a flush writes, the error limit, its
// listeners, the audio-thread entries (without locks or allocations) and the measured scopes.

#include "engine/debug/DebugLogger.h"
#include "processors/state/ModuleStateTree.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>
#include <vector>

namespace vezu::test
{

namespace
{
// Drives the debug logger through its entry points and compares the text that reaches the log
// file. Entries wait in memory until flush() writes them, grouped by kind, and tells the listeners
// about errors, so a test logs, flushes and then reads. The temporary home is created before a
// test starts logging, which keeps the log folder inside it. The scope statistics and the warned
// location are shared by all loggers of the process, so tests that expect a certain warning clear
// the warned location first, and tests that compare counts take the difference from an earlier
// reading.
struct DebugLoggerCountingListener : DebugLogger::Listener
{
    int started = 0, stopped = 0, errors = 0;
    void loggingStarted() override { ++started; }
    void loggingStopped() override { ++stopped; }
    void errorDetected() override { ++errors; }
};

/** A chain that says it is the front interface script, as the interface script processor does. */
struct FrontInterfaceStandIn : ModulatorSynthChain, FrontInterfaceSource
{
    using ModulatorSynthChain::ModulatorSynthChain;
    // Answers from the flag, so one type can stand for the front interface and for a chain that
    // has the same base class but isn't it.
    bool isFrontInterface() const override { return front; }
    juce::ValueTree exportInterfaceState() const override { return {}; }
    bool front = true;
};

/** The log without its times: "Time created" and every entry's seconds become "T". */
juce::String maskTimes (const juce::String& text)
{
    // Compared texts pass through here on both sides, since the header's creation time and the
    // entries' seconds differ between runs. Only the number between the stars is replaced: "-
    // Time: **1.50**" becomes "- Time: **T**", and the rest of the line is still compared.
    auto s = text.toStdString();
    s = std::regex_replace (s, std::regex (R"(Time created: \*\*[^*]*\*\*)"), "Time created: **T**");
    s = std::regex_replace (s, std::regex (R"(- Time: \*\*[0-9.]+\*\*)"), "- Time: **T**");
    return s;
}

int countOf (const juce::String& text, const juce::String& needle)
{
    int n = 0;

    // The search resumes one character after the last hit, not after the whole needle, so
    // overlapping hits count as well: "aa" is found twice in "aaa".
    for (auto i = text.indexOf (needle); i >= 0; i = text.indexOf (i + 1, needle))
        ++n;

    return n;
}

// Gives the whole file, header included. A test that wants only the new entries notes the file
// size first and cuts the text there.
juce::String flushAndRead (DebugLogger& logger)
{
    logger.flush();
    return logger.getLogFile().loadFileAsString();
}
} // namespace

TEST (DebugLogger, EachStartOpensTheNextFreeFileAndStopKeepsPendingEntries)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    DebugLoggerCountingListener listener;
    logger.addListener (&listener);
    // Added a second time on purpose: the counts below stay at one call per event, so a listener
    // is held only once.
    logger.addListener (&listener);

    const auto folder = home.home.getChildFile (".config/VEZU/Logs");
    EXPECT_EQ (DebugLogger::getLogFolder(), folder);

    // Taken while off, written by the first flush after the start.
    logger.logMessage ("before the start");
    // Flushing while off writes nothing and doesn't drop the entry either.
    logger.flush();
    EXPECT_FALSE (logger.isLogging());

    for (const auto* name : { "Debuglog.txt", "Debuglog (2).txt", "Debuglog (3).txt" })
    {
        // The first round has nothing to stop, which is why three restarts give three starts but
        // only two stops.
        logger.restartLogging();
        EXPECT_TRUE (logger.isLogging());
        EXPECT_EQ (logger.getLogFile(), folder.getChildFile (name));
        EXPECT_TRUE (logger.getLogFile().loadFileAsString().startsWith ("# Debug Log file\n\n\nProduct: **Quorvane - "
                                                                        "Orvallis**  \nVersion: **1.0.1**  \n"));
    }

    EXPECT_EQ (listener.started, 3);
    EXPECT_EQ (listener.stopped, 2);

    logger.flush();
    // The restarts in between did not flush, so the early entry lands in the third file, the one
    // open at the first flush while logging, and in neither of the earlier ones.
    EXPECT_TRUE (logger.getLogFile().loadFileAsString().contains ("before the start(CI: `0`)  \r\n"));
    EXPECT_FALSE (folder.getChildFile ("Debuglog.txt").loadFileAsString().contains ("before the start"));

    logger.stopLogging();
    EXPECT_FALSE (logger.isLogging());
    EXPECT_EQ (listener.stopped, 3);

    // One removal is enough after the double add; the next start no longer reaches the listener.
    logger.removeListener (&listener);
    logger.startLogging();
    EXPECT_EQ (listener.started, 3);
    logger.stopLogging();
}

// Records are filled by hand and never pass through a logger, so callback index, time and location
// are fixed and the complete text can be compared.
TEST (DebugLogger, EveryRecordReadsAsItsMarkdown)
{
    RootChainHost mc;
    auto* chain = mc.host()->getMainSynthChain();

    // Sets the fields that all record kinds share. The fields of one kind are set after it.
    auto stampOf =
        [] (DebugLogger::Message& m, int ci, double time, int location, Processor* p, const juce::Identifier& text)
    {
        m.callbackIndex = ci;
        m.time = time;
        m.location = location;
        m.processor = p;
        m.locationText = text;
    };

    DebugLogger::StringMessage text;
    stampOf (text, 3, 0.0, 0, nullptr, {});
    text.text = "Pool: no such file";

    DebugLogger::Event noteOn, controller;
    stampOf (noteOn, 4, 0.0, 0, nullptr, {});
    // Note 61 is written as C#3, so the octave count puts note 60 at C3. A controller event prints
    // its first value as a plain number.
    noteOn.event = VezuEvent (VezuEvent::Type::NoteOn, 61, 100, 2);
    noteOn.event.setTimeStamp (300);
    stampOf (controller, 4, 0.0, 0, nullptr, {});
    controller.event = VezuEvent (VezuEvent::Type::Controller, 74, 12, 1);

    DebugLogger::AudioSettingChange rate, block, other;
    stampOf (rate, 1, 1.5, 0, nullptr, {});
    rate.failureType = DebugLogger::SampleRateChange;
    rate.oldValue = -1.0;
    rate.newValue = 44100.0;
    stampOf (block, 2, 2.0, 0, nullptr, {});
    block.failureType = DebugLogger::BufferSizeChange;
    block.oldValue = 512.0;
    block.newValue = 0.5;
    // This kind of record with a type that is neither a rate nor a block change prints its heading
    // and time only, without old and new values.
    stampOf (other, 2, 2.0, 0, nullptr, {});
    other.failureType = DebugLogger::Assertion;

    DebugLogger::PerformanceWarning warning;
    stampOf (warning, 9, 0.25, DebugLogger::MasterEffectRendering, chain, {});
    warning.voiceAmount = 3;
    // The limit is a fraction and is printed times 100, 0.3 as 30.0%, while average and peak
    // already are percentages. The peak 34.25 lies halfway between two printable values and comes
    // out as 34.2.
    warning.limit = 0.3f;
    warning.average = 12.5f;
    warning.peak = 34.25f;

    DebugLogger::ParameterChange parameter;
    stampOf (parameter, 7, 0.0, 0, nullptr, "Gain");
    parameter.value = 0.5;

    // The first one keeps its default failure type, which reads as "All OK" whatever its index,
    // time or location.
    DebugLogger::Failure allOk, click, inversion, unknown;
    stampOf (allOk, 1, 1.0, DebugLogger::MainRenderCallback, chain, {});
    stampOf (click, 12, 3.126, DebugLogger::DspInstanceRendering, chain, "preamp");
    click.failureType = DebugLogger::ClickLeft;
    click.additionalInfo = 40.0;
    stampOf (inversion, 5, 0.0, DebugLogger::MainRenderCallback, nullptr, {});
    inversion.failureType = DebugLogger::PriorityInversion;
    // Neither location 77 nor type 99 has a name, so both fall back to their "unknown" texts
    // instead of failing.
    stampOf (unknown, 0, 0.0, 77, nullptr, "x");
    unknown.failureType = 99;
    unknown.additionalInfo = -0.25;

    // The index shows only in the heading of a failure, and only from 0 upwards: 0 gives "#0: ",
    // while -1 and -2 give none, and the other kinds ignore it. A location joins processor, text
    // and location name with "::" and leaves out the parts that are missing. An additional info of
    // 0 drops its line. The table holds references, so the records must outlive it.
    const struct
    {
        const DebugLogger::Message& record;
        int index;
        const char* expected;
    } cases[] = {
        { text, -1, "Pool: no such file(CI: `3`)  " },
        { text, 2, "Pool: no such file(CI: `3`)  " },
        { noteOn, -1, "**NoteOn** CI: `4` ID: `0` TS: `300` V1: `C#3`, V2: `100`, Ch: `2`  " },
        { controller, -1, "**Controller** CI: `4` ID: `0` TS: `0` V1: `74`, V2: `12`, Ch: `1`  " },
        { rate, -1,
          "### SampleRateChange\n- Time: **1.50**   / CallbackIndex: **1**  \n- Old: **-1**  \n- New: **44100**  "
          "\n\n" },
        { block, 3,
          "### BufferSizeChange\n- Time: **2.00**   / CallbackIndex: **2**  \n- Old: **512**  \n- New: **0.5**  \n\n" },
        { other, -1, "### Assertion\n- Time: **2.00**   / CallbackIndex: **2**  \n" },
        { warning, -1,
          "### PerformanceWarning\n- Time: **0.25**   / CallbackIndex: **9**  \n"
          "- Location: `Master Chain::MasterEffectRendering`  \n- Voice Amount: **3**  \n"
          "- Limit: `30.0%` Avg: `12.50%`, Peak: `34.2%`  " },
        { parameter, -1, "**Parameter Change** ID: `Gain` value: `0.5`  CI: `7`  " },
        { allOk, -1, "All OK" },
        { allOk, 4, "All OK" },
        { click, -1,
          "### ClickLeft\n- Time: **3.13**   / CallbackIndex: **12**  \n"
          "- Location: `Master Chain::preamp::DspInstanceRendering`  \n- AdditionalInfo: **40.000**  \n\n" },
        { click, 0,
          "### #0: ClickLeft\n- Time: **3.13**   / CallbackIndex: **12**  \n"
          "- Location: `Master Chain::preamp::DspInstanceRendering`  \n- AdditionalInfo: **40.000**  \n\n" },
        { inversion, 4,
          "### #4: PriorityInversion\n- Time: **0.00**   / CallbackIndex: **5**  \n"
          "- Location: `MainRenderCallback`  \n\n" },
        { inversion, -2,
          "### PriorityInversion\n- Time: **0.00**   / CallbackIndex: **5**  \n"
          "- Location: `MainRenderCallback`  \n\n" },
        { unknown, -1,
          "### Unknown failure\n- Time: **0.00**   / CallbackIndex: **0**  \n- Location: `x::Unknown Location`  \n"
          "- AdditionalInfo: **-0.250**  \n\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.record.toString (c.index), juce::String (c.expected)) << c.expected;

    // A priority inversion asks for a stack trace; a click and a plain text do not.
    EXPECT_TRUE (inversion.wantsStackTrace());
    EXPECT_FALSE (click.wantsStackTrace());
    EXPECT_FALSE (text.wantsStackTrace());
}

TEST (DebugLogger, AFlushWritesEveryKindInItsOrderAfterTheHeaderAndTheSystemText)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    auto* chain = mc.host()->getMainSynthChain();
    FrontInterfaceStandIn front (mc.host(), "Interface", 1);
    FrontInterfaceStandIn back (mc.host(), "Other", 1);
    // Has the interface base class but denies being the front one, so its change must not be
    // logged.
    back.front = false;

    logger.startLogging();
    // Read before any entry is made, so it holds the header and the system text alone.
    const auto header = logger.getLogFile().loadFileAsString();
    EXPECT_EQ (maskTimes (header), maskTimes (DebugLogger::getHeaderText() + DebugLogger::getSystemText()));
    EXPECT_TRUE (header.contains ("\n\n## System specification\n\nDevice: **Linux (Desktop)**  \nUser name: **"));
    EXPECT_TRUE (header.contains ("**  \nPage size: **"));
    EXPECT_FALSE (header.contains ("Plugin Format"));
    EXPECT_TRUE (header.endsWith ("Process bit architecture: **64 bit**  \nSandboxed: ** No**  \n\n"));

    // Added in the reverse of the written order.
    for (auto v : { 0.1, 0.2, 0.3 })
        logger.logParameterChange (&front, "Drive", v);
    logger.logParameterChange (&back, "Ignored", 1.0);
    // A control without a name is dropped as well, so "Drive" is the only parameter in the
    // expected text.
    logger.logParameterChange (&front, {}, 1.0);
    // Also counts as an audio callback, so the entries made after this line carry index 1 and the
    // parameter changes before it carry 0.
    logger.checkAudioSettings (44100.0, 512);
    logger.logMessage ("a text");
    logger.logFailure (chain, DebugLogger::ScriptFXRendering, false, 165.0);
    // The two percentages are given peak first: 40 is printed as the peak and 20 as the average.
    logger.logPerformanceWarning ({ DebugLogger::MasterEffectRendering, 40.0f, 20.0f, 0.3f, chain });

    // Added only after the failure was logged, so the error it counts below must have been
    // announced by the flush.
    DebugLoggerCountingListener listener;
    logger.addListener (&listener);
    const auto text = flushAndRead (logger);

    // The written order is by kind, whatever the order of logging: warnings, failures, texts,
    // audio settings, then parameter changes. The three values of Drive shrink to the last one,
    // 0.3. Both settings start from -1.
    const auto expected =
        DebugLogger::getHeaderText() + DebugLogger::getSystemText() +
        "### PerformanceWarning\n- Time: **T**   / CallbackIndex: **1**  \n"
        "- Location: `Master Chain::MasterEffectRendering`  \n- Voice Amount: **0**  \n"
        "- Limit: `30.0%` Avg: `20.00%`, Peak: `40.0%`  \r\n"
        "### Assertion\n- Time: **T**   / CallbackIndex: **1**  \n- Location: `Master Chain::ScriptFXRendering`  \n"
        "- AdditionalInfo: **165.000**  \n\n\r\n"
        "a text(CI: `1`)  \r\n"
        "### SampleRateChange\n- Time: **T**   / CallbackIndex: **1**  \n- Old: **-1**  \n- New: **44100**  \n\n\r\n"
        "### BufferSizeChange\n- Time: **T**   / CallbackIndex: **1**  \n- Old: **-1**  \n- New: **512**  \n\n\r\n"
        "**Parameter Change** ID: `Drive` value: `0.3`  CI: `0`  \r\n";

    EXPECT_EQ (maskTimes (text), maskTimes (expected));
    // The listener hears once about the flush, while the error count goes up by two, for the
    // warning and the failure.
    EXPECT_EQ (listener.errors, 1);
    EXPECT_EQ (logger.getErrorCount(), 2);

    // With nothing pending a flush does not touch the file.
    const auto size = logger.getLogFile().getSize();
    // A date far in the past makes any write visible, even one that leaves the size the same. The
    // month counts from 0.
    logger.getLogFile().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    logger.flush();
    EXPECT_EQ (logger.getLogFile().getSize(), size);
    EXPECT_EQ (logger.getLogFile().getLastModificationTime().getYear(), 2000);

    logger.removeListener (&listener);
    logger.stopLogging();
}

TEST (DebugLogger, WarningLevelsMapToFactorsAndAreLogged)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    EXPECT_EQ (logger.getWarningLevel(), 2);

    // Lower levels are more tolerant: the factor multiplies the time limit, so level 0 allows
    // three times as much as level 2. Level 3 keeps the factor of level 2.
    for (auto [level, factor] : { std::pair{ 0, 3.0 }, { 1, 2.0 }, { 2, 1.0 }, { 3, 1.0 } })
    {
        logger.setWarningLevel (level);
        EXPECT_EQ (logger.getWarningFactor(), factor) << level;
    }

    // The level changes were made while logging was off. Their texts waited and are written by
    // this first flush.
    logger.startLogging();
    const auto text = flushAndRead (logger);
    EXPECT_TRUE (text.contains ("New Warning level selected: 1(CI: `0`)"));
    EXPECT_TRUE (text.contains ("New Warning level selected: 3(CI: `0`)"));
    logger.stopLogging();
}

TEST (DebugLogger, FailuresAreCountedAndTheLoggerGoesQuietAfterTwoHundred)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    DebugLoggerCountingListener listener;
    logger.addListener (&listener);

    // Nothing is taken while off, nor when suppressed.
    logger.logFailure (nullptr, 0, false, 1.0);
    logger.startLogging();
    // The third argument suppresses the failure: it is neither written nor counted.
    logger.logFailure (nullptr, 0, true, 1.0);
    logger.flush();
    EXPECT_EQ (listener.errors, 0);
    EXPECT_EQ (logger.getErrorSummary(), "# Errors: 0, Last Error Type: ");

    logger.logFailure (nullptr, 0, false, 40.0);
    const auto text = flushAndRead (logger);
    EXPECT_EQ (listener.errors, 1);
    // The summary's type stays empty here even with one error counted, so it is no sign that
    // nothing happened.
    EXPECT_EQ (logger.getErrorSummary(), "# Errors: 1, Last Error Type: ");
    EXPECT_TRUE (text.contains ("### Assertion\n- Time: **"));
    EXPECT_TRUE (text.contains ("- Location: `Empty`  \n- AdditionalInfo: **40.000**  \n\n\r\n"));

    // Starts at 1 because one failure is already counted, which makes exactly maxErrors in total.
    // The remaining failures all have to fit into the room for their kind before the single flush
    // below.
    for (int i = 1; i < DebugLogger::maxErrors; ++i)
        logger.logFailure (nullptr, 0, false, 0.0);

    logger.flush();
    EXPECT_EQ (logger.getErrorCount(), DebugLogger::maxErrors);
    // Reaching the limit in a flush switches the logger off by itself, without a call to
    // stopLogging().
    EXPECT_FALSE (logger.isLogging());

    logger.logFailure (nullptr, 0, false, 0.0);
    logger.checkAudioSettings (48000.0, 64);
    logger.flush();
    EXPECT_EQ (logger.getErrorCount(), DebugLogger::maxErrors);
    // Two flushes found errors, so two calls, however many failures each of them held. What came
    // after the limit added neither a count nor a call.
    EXPECT_EQ (listener.errors, 2);

    // A new start counts from zero again.
    logger.restartLogging();
    EXPECT_TRUE (logger.isLogging());
    EXPECT_EQ (logger.getErrorCount(), 0);
    logger.stopLogging();
}

TEST (DebugLogger, BurstsAndClicksAreFoundWithTheirPeak)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    logger.startLogging();

    // A lone loud sample is a click; two neighbours make a burst, even with opposite signs. The
    // reported value is the one with the greatest magnitude and keeps its sign, so 40 and -50 give
    // -50. A magnitude of exactly 32 still passes. In the second row the first -50 stands alone,
    // but the pair after it makes the block a burst.
    const struct
    {
        std::vector<float> samples;
        bool left;
        const char* kind; // null: nothing is logged
        const char* info;
    } cases[] = {
        { { 0.0f, 40.0f, 0.0f }, true, "### ClickLeft\n", "- AdditionalInfo: **40.000**  \n\n" },
        { { -50.0f, 1.0f, -50.0f, -50.0f }, false, "### BurstRight\n", "- AdditionalInfo: **-50.000**  \n\n" },
        { { 40.0f, -50.0f }, true, "### BurstLeft\n", "- AdditionalInfo: **-50.000**  \n\n" },
        { { 32.0f, -32.0f, 31.0f }, true, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        // Answers true when nothing was found, so the caller learns the outcome without waiting
        // for a flush.
        const auto clean = logger.checkSampleDataForBursts (nullptr, DebugLogger::ScriptFXRenderingPost, c.left,
                                                            c.samples.data(), (int) c.samples.size());
        EXPECT_EQ (clean, c.kind == nullptr);

        // Taken before the flush, so that the text cut at this size is what this case alone added.
        const auto before = logger.getLogFile().getSize();
        const auto text = flushAndRead (logger).substring ((int) before);

        if (c.kind == nullptr)
        {
            EXPECT_TRUE (text.isEmpty()) << text;
            // The clean row has no expected texts, and the checks below would read null pointers.
            continue;
        }

        EXPECT_TRUE (text.startsWith (c.kind)) << text;
        EXPECT_TRUE (text.contains ("- Location: `ScriptFXRenderingPost`  \n" + juce::String (c.info))) << text;
    }

    logger.stopLogging();
}

TEST (DebugLogger, AudioSettingsAreLoggedFromMinusOneAndOnEveryChange)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);

    logger.checkAudioSettings (44100.0, 512); // off: not even counted
    logger.startLogging();

    // The blocks build on each other, as a change is measured against the call before it. The
    // second repeats the first and writes nothing, but still counts as a callback, so the next
    // change carries index 3.
    const struct
    {
        double rate;
        int block;
        const char* expected;
    } blocks[] = {
        { 44100.0, 512, "- Old: **-1**  \n- New: **44100**  \n\n\r\n### BufferSizeChange\n" },
        { 44100.0, 512, "" },
        { 48000.0, 512, "### SampleRateChange\n- Time: **T**   / CallbackIndex: **3**  \n- Old: **44100**  \n" },
        { 48000.0, 64,
          "### BufferSizeChange\n- Time: **T**   / CallbackIndex: **4**  \n- Old: **512**  \n- New: **64**" },
    };

    for (const auto& b : blocks)
    {
        logger.checkAudioSettings (b.rate, b.block);
        const auto before = logger.getLogFile().getSize();
        const auto text = maskTimes (flushAndRead (logger).substring ((int) before));

        // Every text contains the empty string, so a block that should write nothing needs its own
        // check for emptiness.
        if (*b.expected == 0)
            EXPECT_TRUE (text.isEmpty()) << text;
        else
            EXPECT_TRUE (text.contains (b.expected)) << text;

        // A block size must not turn up as the old value of a sample rate, so the two settings are
        // remembered separately.
        EXPECT_FALSE (text.contains ("SampleRateChange") && text.contains ("Old: **512**"));
    }

    // Four calls while logging; the one made before the start is missing from the count.
    EXPECT_EQ (logger.getCallbackCount(), 4);
    logger.stopLogging();
}

TEST (DebugLogger, AControlChangedThreeTimesWithinAFlushIsWrittenOnceWithItsLastValue)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    FrontInterfaceStandIn front (mc.host(), "Interface", 1);

    logger.logParameterChange (&front, "Drive", 1); // off: ignored
    logger.startLogging();

    for (auto v : { 2, 3, 4 })
        logger.logParameterChange (&front, "Drive", v);

    // A second control with a text value: values are compared and written per control, so it
    // doesn't replace Drive.
    logger.logParameterChange (&front, "Tone", "bright");
    const auto text = flushAndRead (logger);

    // The first and the last place are the same, so the entry occurs once at most; the next check
    // shows that it is there, with value 4 and still ahead of Tone.
    EXPECT_EQ (text.indexOf ("ID: `Drive`"), text.lastIndexOf ("ID: `Drive`"));
    EXPECT_TRUE (text.contains ("**Parameter Change** ID: `Drive` value: `4`  CI: `0`  \r\n"
                                "**Parameter Change** ID: `Tone` value: `bright`  CI: `0`  \r\n"));
    logger.stopLogging();
}

TEST (DebugLogger, AScopeWarnsWhenItTakesMoreThanItsShareOfTheBlockTimesTheLevelsFactor)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    auto& chain = mc.root();
    chain.prepareToPlay (44100.0, 512); // 11.61 ms; a master-effect scope may use 0.3 of it
    // The one location whose warning is pending, 0 for none. It is process-wide, so it may still
    // be set from an earlier test.
    auto& warned = AudioDebugLog::getStatistics().warnedLocation;

    logger.startLogging();

    // The limit is block time times share times factor: 512 / 44100 s is 11.61 ms, times 0.3 is
    // 3.48 ms, and level 1 doubles that to 6.97 ms. So 4 ms warns at level 2 but not at level 1.
    const struct
    {
        int level;
        int location;
        double ms;
        bool warns;
    } cases[] = {
        { 2, DebugLogger::MasterEffectRendering, 4.0, true },   // limit 3.48 ms
        { 1, DebugLogger::MasterEffectRendering, 4.0, false },  // limit 6.97 ms
        { 1, DebugLogger::MasterEffectRendering, 7.0, true },   //
        { 0, DebugLogger::MasterEffectRendering, 10.0, false }, // limit 10.45 ms
        { 2, DebugLogger::ScriptFXRenderingPost, 0.01, true },  // no share: any time is too long
    };

    for (const auto& c : cases)
    {
        // Without this, a warning from the case before would hold back the one expected here.
        warned = 0;
        // Also logs a text about the new level, so the new part of the file is searched for the
        // warning and not compared as a whole.
        logger.setWarningLevel (c.level);
        logger.reportScope (c.location, chain, c.ms);
        const auto before = logger.getLogFile().getSize();
        const auto text = flushAndRead (logger).substring ((int) before);
        EXPECT_EQ (text.contains ("### PerformanceWarning"), c.warns) << c.level << " " << c.ms;
    }

    // A pending warning of one location holds back the scopes that end after it, until a new
    // scope of that location begins.
    warned = 0;
    logger.setWarningLevel (2);
    const auto before = logger.getLogFile().getSize();
    logger.reportScope (DebugLogger::MasterEffectRendering, chain, 5.0);
    // Ends while the first warning is pending, so it is left out although 100 ms is far more than
    // the whole block.
    logger.reportScope (DebugLogger::MainRenderCallback, chain, 100.0);
    {
        const DebugLogger::ScopedPerformanceCheck next (DebugLogger::MasterEffectRendering, &chain);
        // Beginning the scope has already cleared its own location; no flush was needed for that.
        EXPECT_EQ (warned.load(), 0);
        juce::Thread::sleep (5); // at least 5 ms: over the 3.48 ms limit
    }

    const auto text = flushAndRead (logger).substring ((int) before);
    EXPECT_FALSE (text.contains ("MainRenderCallback"));
    // One warning from the 5 ms report and one from the scope that closed after the sleep.
    EXPECT_EQ (countOf (text, "### PerformanceWarning\n"), 2);
    EXPECT_EQ (countOf (text, "- Location: `Master Chain::MasterEffectRendering`  \n- Voice Amount: **0**  \n"
                              "- Limit: `30.0%` Avg: `"),
               2);
    logger.stopLogging();
}

// A scope reports only while its processor exists: one removed before the scope ends (a module
// deleted during its own render) leaves no warning and is not read.
TEST (DebugLogger, AScopeWhoseProcessorWasDeletedReportsNothing)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    logger.setWarningLevel (2);
    logger.startLogging();

    // The round without deletion comes first and must warn. It shows that the silence of the
    // second round is due to the deletion and not to a scope that was too short.
    for (const bool deleteFirst : { false, true })
    {
        AudioDebugLog::getStatistics().warnedLocation = 0;
        // Held by a pointer, so it can be destroyed while the scope that refers to it is still
        // open.
        auto module = std::make_unique<FrontInterfaceStandIn> (mc.host(), "Doomed", 1);
        module->prepareToPlay (44100.0, 512);
        const auto before = logger.getLogFile().getSize();

        {
            // No share for this location: any time it takes warns.
            const DebugLogger::ScopedPerformanceCheck scope (DebugLogger::ScriptFXRenderingPost, module.get());

            juce::Thread::sleep (1); // a measurable time, above the zero limit

            // Has to happen inside this block: the scope makes its report at the closing brace,
            // when the module is already gone.
            if (deleteFirst)
                module.reset();
        }

        const auto text = flushAndRead (logger).substring ((int) before);
        EXPECT_EQ (text.contains ("### PerformanceWarning"), !deleteFirst) << deleteFirst;
    }

    logger.stopLogging();
}

// A scope begun before logging was switched on has no start time: it reports nothing when it
// ends while logging, rather than the whole uptime as its duration.
TEST (DebugLogger, AScopeBegunBeforeLoggingWasOnReportsNothing)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    auto& chain = mc.root();
    chain.prepareToPlay (44100.0, 512);
    logger.setWarningLevel (2);

    auto& statistics = AudioDebugLog::getStatistics();
    // Cleared so that a pending warning can't be the reason for the silence checked below.
    statistics.warnedLocation = 0;
    const auto location = DebugLogger::ScriptFXRenderingPost; // no share: any measured time warns
    const auto countBefore = statistics.counts[location].load();

    {
        const DebugLogger::ScopedPerformanceCheck scope (location, &chain);
        // The switch comes after the scope has begun and before it ends, which is the one order
        // where an end is measured without a start.
        logger.startLogging();
    }

    const auto text = flushAndRead (logger);
    EXPECT_FALSE (text.contains ("### PerformanceWarning"));
    // An unchanged count shows that the scope was left out of the shared sums too, and didn't
    // merely stay below a limit.
    EXPECT_EQ (statistics.counts[location].load(), countBefore);
    logger.stopLogging();
}

// Every audio-thread entry point while another thread holds the audio lock and a node's flag:
// nothing is allocated or freed, and a full room drops what comes after.
TEST (DebugLogger, AudioThreadEntriesNeitherLockNorAllocateAndAFullRoomDrops)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    auto& chain = mc.root();
    chain.prepareToPlay (44100.0, 512);
    AudioDebugLog::getStatistics().warnedLocation = 0;
    logger.setWarningLevel (2);
    logger.startLogging();

    juce::CriticalSection audioLock;
    std::atomic<int> nodeFlag{ 1 };
    // Created out here because making an Identifier from text may allocate, which would be counted
    // against the logger.
    const juce::Identifier node ("preamp");
    // One loud sample with a quiet one before it, so this is reported as a click.
    const float click[] = { 0.0f, 64.0f };
    // Starting at -1, the zeros expected below can only come from a thread that ran to its end.
    int allocations = -1, frees = -1;

    // Held by this thread until the test returns. An entry that waited for the lock would keep the
    // audio thread from finishing, and join() would never come back.
    const juce::ScopedLock held (audioLock);
    std::thread audio (
        [&]
        {
            // Opened inside the thread and read before it ends, so starting the thread is not part
            // of the count.
            ScopedAllocationCounter counter;

            logger.checkAudioSettings (44100.0, 512);
            logger.checkPriorityInversion (audioLock);
            logger.checkNodePriorityInversion (nodeFlag, &chain, node);
            logger.checkSampleDataForBursts (&chain, DebugLogger::DspInstanceRendering, true, click, 2, node);
            logger.reportScope (DebugLogger::MasterEffectRendering, chain, 50.0);

            {
                const DebugLogger::ScopedPerformanceCheck scope (DebugLogger::SynthChainRendering, &chain);
            }

            // Twice as many as fit. The room is also shared with the inversions and the click from
            // above, so more than half of these are dropped.
            for (int i = 0; i < 2 * DebugLogger::roomPerKind; ++i)
                logger.logFailure (&chain, DebugLogger::ScriptFXRendering, false, i);

            allocations = counter.getCount();
            frees = counter.getFreeCount();
        });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    const auto text = flushAndRead (logger);
    // The room's worth of failures, plus one for the performance warning, which has a room of its
    // own. The second scope adds nothing, as the first warning is still pending.
    EXPECT_EQ (logger.getErrorCount(), DebugLogger::roomPerKind + 1) << "a full room drops";
    // The failures logged before the loop are still there: a full room turns away new entries and
    // doesn't overwrite old ones.
    EXPECT_TRUE (text.contains ("### PriorityInversion\n- Time: **"));
    EXPECT_TRUE (text.contains ("- Location: `Master Chain::preamp::DspInstanceRendering`  \n\n\r\n"));
    EXPECT_TRUE (text.contains ("### ClickLeft"));
    // The lock check takes no processor, so its location is the bare name, while the node check
    // names the chain and the node.
    EXPECT_TRUE (text.contains ("- Location: `MainRenderCallback`  \n\n\r\n"));
    EXPECT_TRUE (text.contains ("### BufferSizeChange"));
    EXPECT_FALSE (text.contains ("AdditionalInfo: **511.000**"));
    logger.stopLogging();
}

// A host may render on the message thread (an offline render): its blocks leave no stack trace
// for the log, which the message thread's other users of the audio lock do.
TEST (DebugLogger, BlocksRenderedOnTheMessageThreadWhileLoggingAllocateNothing)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 512);
    auto& logger = mc.getDebugLogger();
    logger.startLogging();

    juce::AudioSampleBuffer buffer (2, 512);
    juce::MidiBuffer midi;

    // These blocks are not measured, so whatever is allocated on first use is out of the way
    // before counting starts.
    for (int i = 0; i < 4; ++i)
        mc.renderHostBlock (buffer, midi);

    int allocations = -1;

    {
        ScopedAllocationCounter counter;

        for (int i = 0; i < 20; ++i)
            mc.renderHostBlock (buffer, midi);

        // Read before the counter goes out of scope and before the checks, which may allocate
        // themselves.
        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    // 4 blocks before and 20 during the measurement. It also proves that logging was on, without
    // which the zero above would say little.
    EXPECT_EQ (logger.getCallbackCount(), 24);
    logger.stopLogging();
}

// Two instances measure the same locations at once: the shared sums and the warned location are
// atomic (ThreadSanitizer sees the rest).
TEST (DebugLogger, TwoInstancesShareThePerLocationSumsSafely)
{
    ScopedTemporaryHome home;
    RootChainHost first, second;
    auto& statistics = AudioDebugLog::getStatistics();
    // The sums live as long as the process and may hold scopes from earlier tests, so only the
    // difference is compared.
    const auto countBefore = statistics.counts[DebugLogger::ConvolutionRendering].load();

    for (auto* mc : { &first, &second })
    {
        mc->root().prepareToPlay (44100.0, 512);
        mc->getDebugLogger().startLogging();
    }

    constexpr int numScopes = 2000;
    // Reports a fixed duration instead of timing a real scope, which keeps the loop short and the
    // two threads on the same counters for most of their run.
    auto measure = [&] (RootChainHost& mc)
    {
        for (int i = 0; i < numScopes; ++i)
            mc.getDebugLogger().reportScope (DebugLogger::ConvolutionRendering, mc.root(), 1.0);
    };

    std::thread a ([&] { measure (first); });
    std::thread b ([&] { measure (second); });
    a.join();
    b.join();

    // Both threads together make 4000 reports. A plain, non-atomic increment could lose some when
    // they meet, and the difference would fall short.
    EXPECT_EQ (statistics.counts[DebugLogger::ConvolutionRendering].load() - countBefore, 2 * numScopes);

    for (auto* mc : { &first, &second })
        mc->getDebugLogger().stopLogging();
}

} // namespace vezu::test
