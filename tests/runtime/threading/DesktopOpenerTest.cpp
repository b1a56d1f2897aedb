// Opening links and revealing folders: xdg-open gets the address as its one argument, with no
// shell between, so what a shell would read as code in an address or a folder name runs nothing;
// addresses a link should not open are refused with a reason.

#include "runtime/threading/DesktopOpener.h"
#include "runtime/threading/PipedProcess.h"

#include "support/FakeXdgOpen.h"

#include <gtest/gtest.h>

using vezu::DesktopOpener;
using vezu::test::FakeXdgOpen;

namespace
{
// Run from the scratch folder, so that a relative "touch x" would land where the test looks.
struct InScratchFolder
{
    // The folder is created first, since it cannot become the working directory before it exists.
    explicit InScratchFolder (const juce::File& folder)
    {
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }

    ~InScratchFolder() { old.setAsCurrentWorkingDirectory(); }

    // Initialised before the constructor body runs, so it holds the folder that was current before
    // the change.
    juce::File old = juce::File::getCurrentWorkingDirectory();
};
} // namespace

TEST (DesktopOpener, HandsAHostileAddressToXdgOpenAsOneArgumentAndRunsNothing)
{
    FakeXdgOpen opener;
    const auto scratch = opener.getScratch();
    // Declared after opener and so destroyed before it: the old working directory is back before
    // the opener is torn down.
    const InScratchFolder here (scratch);
    const auto marker = scratch.getChildFile ("marker").getFullPathName();

    // ${IFS} takes the place of a space, which openAddress refuses; a shell would expand it to a
    // separator and run touch. The addresses try backticks, $( ) and closing quotes of both kinds.
    // Some name the marker by its full path, others a relative x.
    const juce::String addresses[] = {
        "http://example.invalid/`touch${IFS}" + marker + "`",
        "http://example.invalid/\";touch${IFS}" + marker + ";echo${IFS}\"x",
        "https://example.invalid/$(touch${IFS}" + marker + ")",
        "https://example.invalid/'$(touch${IFS}x)'?a=1&b=2#top",
        "mailto:someone@example.invalid?subject=`touch${IFS}x`",
        "HTTPS://example.invalid/upper-case-scheme",
    };

    // An assertion, because the wait below counts on one start for each address.
    for (const auto& address : addresses)
        ASSERT_TRUE (DesktopOpener::openAddress (address).wasOk()) << address;

    ASSERT_TRUE (opener.waitForStarts ((int) std::size (addresses)));

    juce::StringArray received;

    for (const auto& start : opener.getStarts())
    {
        // More than one argument would mean the address was split on its way. With no argument,
        // start[0] gives an empty string, so the loop can go on.
        EXPECT_EQ (start.size(), 1) << start.joinIntoString ("|");
        received.add (start[0]);
    }

    // Looked up without regard to order, since separately started processes may record their
    // arguments in any order.
    for (const auto& address : addresses)
        EXPECT_TRUE (received.contains (address)) << address;

    EXPECT_FALSE (juce::File (marker).exists());
    EXPECT_FALSE (scratch.getChildFile ("x").exists());
}

TEST (DesktopOpener, RefusesWhatALinkShouldNotOpenAndStartsNothing)
{
    FakeXdgOpen opener;

    // Each case also names part of the message, so an address refused for the wrong reason fails.
    // "http:/example.invalid/" has an allowed scheme but only one slash, hence no host. The long
    // address exceeds the limit by the 24 characters of its prefix.
    const struct
    {
        juce::String address;
        const char* reason;
    } cases[] = {
        { "file:///usr/bin/xterm", "only http, https and mailto" },
        { "javascript:alert(1)", "only http, https and mailto" },
        { "/bin/sh", "only http, https and mailto" },
        { "xterm", "only http, https and mailto" },
        { "-e", "only http, https and mailto" },
        { "ftp://example.invalid/", "only http, https and mailto" },
        { "http:/example.invalid/", "no host" },
        { "https:///path", "no host" },
        { "http://?query", "no host" },
        { "mailto:", "no recipient" },
        { "https://example.invalid/a b", "space or a control character" },
        { "https://example.invalid/\n/bin/sh", "space or a control character" },
        { "https://example.invalid/" + juce::String::repeatedString ("a", DesktopOpener::maxAddressLength),
          "longer than" },
        { "", "empty address" },
    };

    for (const auto& c : cases)
    {
        const auto r = DesktopOpener::openAddress (c.address);
        EXPECT_TRUE (r.failed()) << c.address;
        EXPECT_TRUE (r.getErrorMessage().contains (c.reason)) << c.address << ": " << r.getErrorMessage();
    }

    // A refusal returns before anything starts; give a wrongly started opener time to show.
    juce::Thread::sleep (200);
    EXPECT_EQ (opener.getStarts().size(), 0);
}

TEST (DesktopOpener, RevealsAFolderWhoseNameAShellWouldRun)
{
    FakeXdgOpen opener;
    const auto scratch = opener.getScratch();
    const InScratchFolder here (scratch);

    // The first name would run touch through backticks. The second closes a double quote, starts a
    // command after the semicolon and adds a $( ) as well. Each would create a different file, so
    // a leftover x, y or z tells which form was run.
    const auto folder = scratch.getChildFile ("Samples`touch${IFS}x`");
    const auto quoted = scratch.getChildFile ("\";touch${IFS}y;\"$(touch${IFS}z)");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (quoted.createDirectory().wasOk());
    // The file's own name holds backticks too, but only the path of its folder is expected to be
    // handed over.
    const auto file = quoted.getChildFile ("a `b`.wav");
    ASSERT_TRUE (file.replaceWithText ("data"));

    EXPECT_TRUE (DesktopOpener::revealFile (folder).wasOk());
    EXPECT_TRUE (DesktopOpener::revealFile (file).wasOk()); // a file shows its folder
    ASSERT_TRUE (opener.waitForStarts (2));

    juce::StringArray received;

    for (const auto& start : opener.getStarts())
    {
        EXPECT_EQ (start.size(), 1) << start.joinIntoString ("|");
        received.add (start[0]);
    }

    EXPECT_TRUE (received.contains (folder.getFullPathName()));
    EXPECT_TRUE (received.contains (quoted.getFullPathName()));

    // The commands use relative names, which would land in scratch because it is the working
    // directory here.
    for (const auto* name : { "x", "y", "z" })
        EXPECT_FALSE (scratch.getChildFile (name).exists()) << name;

    // Neither the file nor its folder "gone" exists, so there is nothing to show; opening the
    // missing folder itself has to fail as well.
    const auto missing = DesktopOpener::revealFile (scratch.getChildFile ("gone/file.wav"));
    EXPECT_TRUE (missing.getErrorMessage().contains ("does not exist")) << missing.getErrorMessage();
    EXPECT_TRUE (DesktopOpener::openFile (scratch.getChildFile ("gone")).failed());
}

TEST (DesktopOpener, SaysSoWhenNoXdgOpenIsFound)
{
    // With false no xdg-open can be found. The address itself is acceptable, so the failure has to
    // come from starting the program and not from the address rules.
    FakeXdgOpen nothingInPath (false);
    const auto r = DesktopOpener::openAddress ("https://example.invalid/");
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("xdg-open could not be started")) << r.getErrorMessage();
}

TEST (PipedProcess, SplitsACommandLineWithoutExpandingAnything)
{
    // Runs of spaces and tabs separate arguments, and quotes of either kind group words and are
    // dropped. Shell syntax stays plain text: "$(touch x)" is merely cut at its space into
    // "$(touch" and "x)". A blank line gives an empty list, not one empty argument.
    const struct
    {
        const char* line;
        juce::StringArray expected;
    } cases[] = {
        { "prog a  b\tc", { "prog", "a", "b", "c" } },
        { "prog \"two words\" 'and more'", { "prog", "two words", "and more" } },
        { "prog $(touch x) `y` ${IFS};z", { "prog", "$(touch", "x)", "`y`", "${IFS};z" } },
        { "   ", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vezu::PipedProcess::splitCommandLine (c.line), c.expected) << c.line;
}
