/*
 * Feeds runtime error text to ExternalScriptFile and checks what comes out: first single lines
 * through the RuntimeError constructor, then whole texts through setRuntimeErrors. The first test
 * is a table with one row per input shape. The second keeps one record through several calls, so
 * its listener's call count builds up from step to step and the expected totals depend on that
 * order.
 */
#include "engine/scripting/ExternalScriptFile.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (ExternalScriptFile, RuntimeErrorLinesGiveLevelSourceLineAndTheMessageUpToItsColon)
{
    struct Case
    {
        const char* line;
        int level;
        const char* source;
        int lineNumber;
        const char* message;
    };

    // Level 1 needs the exact lower-case word: "Warning" and "warning2" fall back to 0. Level 2 is
    // expected where no message follows or the closing bracket is missing. Empty parts between
    // colons are skipped, so "error: : b" yields "b". Line numbers beyond the int range stop at
    // its ends: 99999999999 becomes 2147483647.
    const Case cases[] = {
        { "Interface(12): warning: msg", 1, "Interface", 12, "msg" },
        { "Interface(12|4): error: undefined value", 0, "Interface", 12, "undefined value" },
        // A message that holds a colon keeps only its part before it.
        { "Script.js(3): error: Expected ';': found 'x'", 0, "Script.js", 3, "Expected ';'" },
        { "A(1): warning: a: b: c", 1, "A", 1, "a" },
        { "A(1): error: : b", 0, "A", 1, "b" },
        { "Interface(12):", 2, "Interface", 12, "" },
        { "Interface(12): warning", 2, "Interface", 12, "" },
        { "Interface(12): Warning: msg", 0, "Interface", 12, "msg" },
        { "Interface(12): warning2: msg", 0, "Interface", 12, "msg" },
        { "Interface(12): :  : warning :: msg", 1, "Interface", 12, "msg" },
        { "no brackets at all", 2, "no brackets at all", 0, "" },
        { "A(7: warning: msg", 2, "A", 7, "" },
        { "A( -5): warning: m", 1, "A", -5, "m" },
        { "A(99999999999): warning: m", 1, "A", 2147483647, "m" },
        { "A(-99999999999): warning: m", 1, "A", -2147483647 - 1, "m" },
        { "A(x): error: m", 0, "A", 0, "m" },
        { "", 2, "", 0, "" },
    };

    for (const auto& c : cases)
    {
        const ExternalScriptFile::RuntimeError e (c.line);
        EXPECT_EQ (e.level, c.level) << c.line;
        EXPECT_EQ (e.source, juce::String (c.source)) << c.line;
        EXPECT_EQ (e.lineNumber, c.lineNumber) << c.line;
        EXPECT_EQ (e.message, juce::String (c.message)) << c.line;
    }
}

TEST (ExternalScriptFile, RuntimeErrorsAreRebuiltPerLineAndHandedToTheListener)
{
    ExternalScriptFile record (juce::File ("/nonexistent/orvallis/a.js"));
    EXPECT_EQ (record.getLastModificationTime(), 0);

    int calls = 0;
    const ExternalScriptFile::RuntimeErrorList* seen = nullptr;
    record.setRuntimeErrors ("A(1): error: x"); // no listener yet: still stored
    EXPECT_EQ (record.getRuntimeErrors().size(), 1);

    // The broadcaster takes an owner object besides the callback. The macro gives the owner JUCE's
    // weak references, which turn null once it is destroyed.
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;

    record.runtimeErrorBroadcaster.addListener (
        &owner,
        [&] (Owner&, const ExternalScriptFile::RuntimeErrorList* l)
        {
            ++calls;
            seen = l;
        },
        false);

    // LF, CRLF and a lone CR each end one line; a trailing break gives one more, empty line.
    const juce::String text = "A(1): error: one\r\nB(2): warning: two\rC(3): error: three\n";

    // The same text twice: a size that stays at 4 proves the list is replaced, not extended, and
    // unchanged text still notifies.
    for (int round = 0; round < 2; ++round)
    {
        record.setRuntimeErrors (text);
        const auto& errors = record.getRuntimeErrors();
        ASSERT_EQ (errors.size(), 4);
        EXPECT_EQ (errors[0].message, "one");
        EXPECT_EQ (errors[1].level, 1);
        EXPECT_EQ (errors[2].source, "C");
        EXPECT_EQ (errors[3].level, 2);
        EXPECT_EQ (errors[3].source, "");
    }

    // Two rounds, two calls: registering did not replay the error stored earlier.
    EXPECT_EQ (calls, 2);
    // The listener gets the record's own list, not a copy.
    EXPECT_EQ (seen, &record.getRuntimeErrors());

    // Empty text leaves no entry at all, yet the listener is still called.
    record.setRuntimeErrors ({});
    EXPECT_TRUE (record.getRuntimeErrors().isEmpty());
    EXPECT_EQ (calls, 3);

    EXPECT_EQ (&record.getFileDocument(), &record.getFileDocument());
    EXPECT_EQ (record.getFile(), juce::File ("/nonexistent/orvallis/a.js"));
}

} // namespace vezu
