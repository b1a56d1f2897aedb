// Script files read for an include: only regular files of a bounded size, so that a device,
// a FIFO or a huge file never stalls or exhausts the parser; refusals are located errors.

#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vezu::test
{

using Parser = VezuJavascriptEngine::RootObject::ScriptParser;

// Runs readIncludeFile directly on files of several kinds made in a temporary folder, then checks
// through ScriptFixture where errors in a script are reported. Each table row names a file with
// either the text it must give or a part of its refusal.
TEST (IncludeFiles, OnlyRegularFilesOfABoundedSizeAreRead)
{
    const auto folder = juce::File::createTempFile ("include-files");
    ASSERT_TRUE (folder.createDirectory());

    const auto script = folder.getChildFile ("lib.js");
    ASSERT_TRUE (script.replaceWithText ("var x = 1;"));

    const auto fifo = folder.getChildFile ("fifo");
    // Nothing writes to this FIFO, so a blocking read would hang the test rather than fail it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto big = folder.getChildFile ("big.js");
    {
        // The inner block destroys the stream, so the file is flushed and has its full size before
        // it is read.
        juce::FileOutputStream out (big);
        out.writeRepeatedByte (' ', (size_t) Parser::maxIncludeFileBytes + 1);
    }

    const auto link = folder.getChildFile ("link.js");
    ASSERT_TRUE (script.createSymbolicLink (link, true));

    struct Case
    {
        juce::File file;
        const char* refusal; // empty: read
        const char* text;
    };

    const Case cases[] = {
        { script, "", "var x = 1;" },
        { link, "", "var x = 1;" },
        { folder.getChildFile ("missing.js"), "", "" },
        { juce::File ("/dev/zero"), "not a regular file", "" },
        { fifo, "not a regular file", "" },
        { folder, "not a regular file", "" },
        { big, "larger than 8 MB", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        juce::String text;
        const auto r = Parser::readIncludeFile (c.file, text);

        if (juce::String (c.refusal).isEmpty())
        {
            // A missing file takes this branch too: the result is ok and the text empty.
            EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
            EXPECT_EQ (text, c.text);
        }
        else
        {
            EXPECT_TRUE (r.getErrorMessage().contains (c.refusal)) << r.getErrorMessage();
            EXPECT_TRUE (text.isEmpty());
        }
    }

    folder.deleteRecursively();
}

TEST (IncludeFiles, AnAbsoluteIncludeOfADeviceIsALocatedError)
{
    ScriptFixture f;
    const auto result = f.parse ("var a = 1;\ninclude(\"/dev/zero\");");
    // Column 9 is the opening quote of the path, right after the eight characters of "include(".
    EXPECT_TRUE (result.contains ("Line 2, column 9")) << result;
    EXPECT_TRUE (result.contains ("not a regular file")) << result;
}

TEST (StringLiterals, AnEscapeErrorHasOneLocationInTheScript)
{
    ScriptFixture f;
    const auto result = f.parse ("var ok = 1;\nvar x = \"ab\\u12\";");
    // Column 13 is the 'u' of the escape. Comparing the whole text makes a second position in the
    // message fail.
    EXPECT_EQ (result, "error: Line 2, column 13: Syntax error in unicode escape sequence");
}

} // namespace vezu::test
