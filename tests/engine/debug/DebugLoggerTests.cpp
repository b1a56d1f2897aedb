// The debug logger: file naming, what a flush writes, the error limit and its listeners.

#include "engine/debug/DebugLogger.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
struct CountingListener : DebugLogger::Listener
{
    int started = 0, stopped = 0, errors = 0;
    void loggingStarted() override { ++started; }
    void loggingStopped() override { ++stopped; }
    void errorDetected() override { ++errors; }
};
} // namespace

TEST (DebugLogger, EachStartOpensTheNextFreeFileAndStopKeepsPendingEntries)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    CountingListener listener;
    logger.addListener (&listener);
    logger.addListener (&listener);

    const auto folder = home.home.getChildFile (".config/VEZU/Logs");
    EXPECT_EQ (DebugLogger::getLogFolder(), folder);

    // Taken while off, written by the first flush after the start.
    logger.logMessage ("before the start");
    logger.flush();
    EXPECT_FALSE (logger.isLogging());

    for (const auto* name : { "Debuglog.txt", "Debuglog (2).txt", "Debuglog (3).txt" })
    {
        logger.restartLogging();
        EXPECT_TRUE (logger.isLogging());
        EXPECT_EQ (logger.getLogFile(), folder.getChildFile (name));
        EXPECT_TRUE (logger.getLogFile().loadFileAsString().startsWith ("# Debug Log file\n\n\nProduct: **Quorvane - "
                                                                        "Orvallis**  \nVersion: **1.0.1**  \n"));
    }

    EXPECT_EQ (listener.started, 3);
    EXPECT_EQ (listener.stopped, 2);

    logger.flush();
    EXPECT_TRUE (logger.getLogFile().loadFileAsString().contains ("before the start(CI: `0`)  \r\n"));
    EXPECT_FALSE (folder.getChildFile ("Debuglog.txt").loadFileAsString().contains ("before the start"));

    logger.stopLogging();
    EXPECT_FALSE (logger.isLogging());
    EXPECT_EQ (listener.stopped, 3);

    logger.removeListener (&listener);
    logger.startLogging();
    EXPECT_EQ (listener.started, 3);
    logger.stopLogging();
}

TEST (DebugLogger, WarningLevelsMapToFactorsAndAreLogged)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    EXPECT_EQ (logger.getWarningLevel(), 2);

    for (auto [level, factor] : { std::pair{ 0, 3.0 }, { 1, 2.0 }, { 2, 1.0 }, { 3, 1.0 } })
    {
        logger.setWarningLevel (level);
        EXPECT_EQ (logger.getWarningFactor(), factor) << level;
    }

    logger.startLogging();
    logger.flush();
    const auto text = logger.getLogFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("New Warning level selected: 1(CI: `0`)"));
    EXPECT_TRUE (text.contains ("New Warning level selected: 3(CI: `0`)"));
    logger.stopLogging();
}

TEST (DebugLogger, FailuresAreCountedAndTheLoggerGoesQuietAfterTwoHundred)
{
    ScopedTemporaryHome home;
    DebugLogger logger (nullptr);
    CountingListener listener;
    logger.addListener (&listener);

    // Nothing is taken while off, nor when suppressed.
    logger.logFailure (nullptr, 0, false, 1.0f);
    logger.startLogging();
    logger.logFailure (nullptr, 0, true, 1.0f);
    logger.flush();
    EXPECT_EQ (listener.errors, 0);
    EXPECT_EQ (logger.getErrorSummary(), "# Errors: 0, Last Error Type: ");

    logger.logFailure (nullptr, 0, false, 40.0f);
    logger.flush();
    EXPECT_EQ (listener.errors, 1);
    EXPECT_EQ (logger.getErrorSummary(), "# Errors: 1, Last Error Type: ");
    const auto text = logger.getLogFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("### Assertion\n- Time: **"));
    EXPECT_TRUE (text.contains ("- Location: `Unknown Location`  \n- AdditionalInfo: **40.000**  \n"));

    for (int i = 1; i < DebugLogger::maxErrors; ++i)
        logger.logFailure (nullptr, 0, false, 0.0f);

    logger.flush();
    EXPECT_EQ (logger.getErrorCount(), DebugLogger::maxErrors);
    EXPECT_FALSE (logger.isLogging());

    logger.logFailure (nullptr, 0, false, 0.0f);
    logger.flush();
    EXPECT_EQ (logger.getErrorCount(), DebugLogger::maxErrors);
    EXPECT_EQ (listener.errors, 2);

    // A new start counts from zero again.
    logger.restartLogging();
    EXPECT_TRUE (logger.isLogging());
    EXPECT_EQ (logger.getErrorCount(), 0);
    logger.stopLogging();
}

} // namespace vezu::test
