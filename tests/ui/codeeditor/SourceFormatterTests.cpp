// The format command: Debian's formatter on a private temporary file, and the text unchanged
// (with the program stopped) when the formatter is missing, fails or takes too long.

#include "CodeEditorTestSupport.h"
#include "ui/codeeditor/LanguageManager.h"
#include "ui/codeeditor/SourceFormatter.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
const juce::String messyScript = "function f(a){\r\nif(a){return 1;}\r\n  else {\r\nreturn 2;}\r\n}\r\n";

TEST (CodeEditorFormatter, FormatsWithOurStyle)
{
    ASSERT_TRUE (juce::File ("/usr/bin/astyle").existsAsFile()) << "scripts/install-deps installs astyle";

    const auto formatted = mcl::SourceFormatter().format (messyScript);
    EXPECT_EQ (formatted,
               "function f(a)\n{\n    if(a)\n    {\n        return 1;\n    }\n    else\n    {\n        return 2;\n    "
               "}\n}\n");
}

TEST (CodeEditorFormatter, TheFormatCommandRunsTheFormatterOfTheSettingsWithItsOptionsFile)
{
    {
        ConfiguredFormatter configured (ConfiguredFormatter::installedAstyle, ConfiguredFormatter::ourStyle);
        EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("if(a){b();}"), "if(a)\n{\n    b();\n}");
    }

    {
        // Marks the text with the options it got after the file.
        ConfiguredFormatter marking ("printf '%s\\n' \"$2\" >> \"$1\"");
        EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("x"),
                   "x--options=" + marking.folder.getChildFile ("astylerc.sh").getFullPathName() + "\n");
    }

    {
        // "astyle" is the formatter's name; an "astyle.exe" beside it is not run, and is run alone.
        ConfiguredFormatter named ("printf 'plain\\n' >> \"$1\"");
        const auto exe = named.folder.getChildFile ("astyle.exe");
        exe.replaceWithText ("#!/bin/sh\nprintf 'exe\\n' >> \"$1\"\n", false, false, "\n");
        exe.setExecutePermission (true);
        EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("x"), "xplain\n");

        named.folder.getChildFile ("astyle").deleteFile();
        EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("x"), "xexe\n");
    }

    {
        ConfiguredFormatter none ("");
        EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("if(a){b();}"), "if(a){b();}") << "no formatter there";
    }

    // The settings folder stands for the base folder without a settings file.
    const auto empty = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("vezu-no-settings", {}, false);
    empty.createDirectory();
    vezu::GlobalSettingManager::setSettingsDirectoryForTesting (empty);
    EXPECT_EQ (mcl::LanguageManager::formatWithExternalTool ("if(a){b();}"), "if(a){b();}")
        << "no formatter configured";
    vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
    empty.deleteRecursively();
}

struct FakeFormatter
{
    // A shell script standing in for the formatter; it gets the file ($f), then the options.
    // "@LOG@" in its body names a file the test may read.
    explicit FakeFormatter (const juce::String& body)
    {
        script.getFile().replaceWithText ("#!/bin/sh\nf=\"$1\"\n" +
                                              body.replace ("@LOG@", log.getFile().getFullPathName()) + "\n",
                                          false, false, "\n");
        script.getFile().setExecutePermission (true);
        formatter.program = script.getFile().getFullPathName();
        formatter.timeoutMilliseconds = 5000;
    }

    juce::String format (const juce::String& code) const { return formatter.format (code); }

    juce::TemporaryFile script{ ".sh" };
    juce::TemporaryFile log{ ".log" };
    mcl::SourceFormatter formatter;
};

TEST (CodeEditorFormatter, LeavesTheTextUnchangedWhenTheFormatterFails)
{
    struct Case
    {
        const char* name;
        const char* body;
        int timeout;
    } cases[] = {
        { "a failing formatter", "echo broken > \"$f\"; exit 3", 5000 },
        { "a formatter that empties the file", ": > \"$f\"", 5000 },
        { "a formatter past its time limit", "echo half > \"$f\"; sleep 30", 200 },
        { "a formatter killed by a signal", "echo half > \"$f\"; kill -9 $$", 5000 },
    };

    for (const auto& c : cases)
    {
        FakeFormatter fake (c.body);
        fake.formatter.timeoutMilliseconds = c.timeout;
        EXPECT_EQ (fake.format ("int a;"), "int a;") << c.name;
    }

    mcl::SourceFormatter missing;
    missing.program = "no-such-formatter-program";
    EXPECT_EQ (missing.format ("int a;"), "int a;");
}

TEST (CodeEditorFormatter, WorksOnAPrivateFileThatItRemoves)
{
    FakeFormatter fake ("echo \"$f|$(stat -c %a \"$f\")|$(cat \"$f\")|$2\" > '@LOG@'\necho formatted > \"$f\"");
    EXPECT_EQ (fake.format ("a\r\nb"), "formatted\n");

    const auto fields = juce::StringArray::fromTokens (fake.log.getFile().loadFileAsString().trim(), "|", "");
    ASSERT_EQ (fields.size(), 4);
    EXPECT_FALSE (juce::File (fields[0]).exists()); // removed afterwards
    EXPECT_FALSE (juce::File (fields[0] + ".orig").exists());
    EXPECT_EQ (fields[1], "600");            // only its owner may read it
    EXPECT_EQ (fields[2], "a\nb");           // without carriage returns
    EXPECT_EQ (fields[3], "--options=none"); // no options file of the user's

    // Two formats at once never share a file.
    FakeFormatter a ("echo one > \"$f\""), b ("echo two > \"$f\"");
    EXPECT_EQ (a.format ("x"), "one\n");
    EXPECT_EQ (b.format ("x"), "two\n");
}

} // namespace
} // namespace vezu::test
