// The reports of the FileSystem, Server, TransportHandler and Threads objects go the road of
// script reports: a development reader (a command-line runner) gets each as an error line, the
// plug-in builds and writes none.

#include "control/LockHelpers.h"
#include "engine/CodeHandler.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Runs every snippet in two passes over the same compiled module, first with script reports off,
// then with them on. The snippet has to succeed as a script in both; only the error lines that
// reach the console differ.
TEST (ScriptReportsOfApiObjects, FileSystemServerTransportAndThreadsReportOnlyToADevelopmentReader)
{
    struct Case
    {
        const char* code;
        const char* report;
    };

    // The report has to be the end of the line written, since it is compared with endsWith;
    // whatever the console puts in front of it is left open.
    const Case cases[] = {
        { "FileSystem.fromReferenceString('x', FileSystem.Desktop);", "\"Desktop\" is not a valid locationType" },
        { "FileSystem.fromReferenceString('x', 'AudioFiles');",
          "You need to pass in a constant from FileSystem (eg. FileSystem.AudioFiles) as locationType)" },
        { "Server.downloadFile('f.zip', {}, 'no file', 0);", "target file is not a file object" },
        { "Engine.createTransportHandler().setEnableGrid(true, 19);", "Illegal tempo value. Use 1-18" },
        { "Threads.startProfiling(0, 0);", "Profiling is not enabled" },
    };

    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    compileScript (module, "");

    juce::StringArray written;
    // The handler keeps a reference to written, so it must not be called once the test body has
    // ended.
    mc.getConsoleHandler().setMessageHandler (
        [&written] (int level, EngineModule*, const juce::String& text)
        {
            if (level == CodeHandler::Error)
                written.add (text);
        });

    for (const bool reader : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.code) + (reader ? " (reader)" : " (plug-in)"));
            // Draining comes before clearing: lines left over from the previous snippet are
            // delivered first and then thrown away, so they can't count for this one.
            mc.getConsoleHandler().drainMessages();
            written.clear();
            mc.getConsoleHandler().setShowsScriptReports (reader);

            {
                // The script lock is held for the call alone and is released before the messages
                // are drained.
                LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
                const auto r = module.getScriptEngine()->execute (c.code);
                EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
            }

            mc.getConsoleHandler().drainMessages();

            // The reader must get exactly one line, so a report written twice fails as well. The
            // size check is an ASSERT because the next line reads written[0].
            if (reader)
            {
                ASSERT_EQ (written.size(), 1) << written.joinIntoString ("|");
                EXPECT_TRUE (written[0].endsWith (c.report)) << written[0];
            }
            else
            {
                EXPECT_TRUE (written.isEmpty()) << written.joinIntoString ("|");
            }
        }
    }

    mc.getConsoleHandler().setShowsScriptReports (false);
    mc.getConsoleHandler().setMessageHandler ({});
}

} // namespace vezu::test
