// The compression self-test runs clean from the test programs, is listed among JUCE's tests, and
// reports the GZIP comparison in its log.

#include "pools/compression/ZstdUnitTests.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

struct ZstdSelfTestRunner : juce::UnitTestRunner
{
    void logMessage (const juce::String& message) override { log.add (message); }
    juce::StringArray log;
};

TEST (ZstdSelfTest, RunsEveryStepWithoutAFailureAndLogsTheGzipSizes)
{
    bool registered = false;

    for (auto* t : juce::UnitTest::getAllTests())
        registered |= t->getName() == "Zstd Unit Tests";

    EXPECT_TRUE (registered);

    zstd::ZStdUnitTests tests;
    ZstdSelfTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTests ({ &tests });

    int numSubtests = 0, numFailures = 0, numPasses = 0;
    juce::StringArray names;

    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        const auto* r = runner.getResult (i);
        ++numSubtests;
        numFailures += r->failures;
        numPasses += r->passes;
        names.add (r->subcategoryName);
    }

    EXPECT_EQ (numFailures, 0) << runner.log.joinIntoString ("\n");
    EXPECT_EQ (numSubtests, 3 + 3 + 1 + 7);
    EXPECT_EQ (numPasses, 13 * 3);
    EXPECT_EQ (names.indexOf ("Testing GZIP size"), 6);
    EXPECT_EQ (names[0], "Testing buffered compression");
    EXPECT_EQ (names[3], "Testing direct compression");
    EXPECT_EQ (names[13], "Testing conversion without compression");

    const auto log = runner.log.joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("Uncompressed size: ")) << log;
    EXPECT_TRUE (log.contains ("Gzip size: ")) << log;
    EXPECT_FALSE (log.contains ("FAILED")) << log;
}

} // namespace
} // namespace vezu::test
