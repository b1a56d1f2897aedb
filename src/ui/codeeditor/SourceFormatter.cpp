#include "ui/codeeditor/SourceFormatter.h"

#include "runtime/threading/PipedProcess.h"

#include <cstdlib>
#include <unistd.h>

namespace mcl
{

namespace
{
// A file only its owner can read, under a name nobody else can have chosen: a fixed shared name
// would let two editors, or another user, read or swap the code being formatted.
juce::File createPrivateFile (const juce::String& text)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("format-XXXXXX.js")
                             .getFullPathName()
                             .toStdString();
    std::vector<char> path (pattern.begin(), pattern.end());
    path.push_back (0);

    const auto fd = ::mkstemps (path.data(), 3);

    if (fd < 0)
        return {};

    const juce::File file (juce::String::fromUTF8 (path.data()));
    const auto utf8 = text.toStdString();
    auto written = ::write (fd, utf8.data(), utf8.size()) == (ssize_t) utf8.size();
    written = ::close (fd) == 0 && written;

    if (!written)
    {
        file.deleteFile();
        return {};
    }

    return file;
}
} // namespace

juce::String SourceFormatter::format (const juce::String& code) const
{
    const auto file = createPrivateFile (code.removeCharacters ("\r"));

    if (file == juce::File())
        return code;

    struct Cleanup
    {
        ~Cleanup()
        {
            f.deleteFile();
            f.withFileExtension (f.getFileExtension() + ".orig").deleteFile();
        }

        juce::File f;
    } cleanup{ file };

    juce::StringArray arguments (program);
    arguments.add (file.getFullPathName());
    arguments.addArray (options);

    vezu::PipedProcess process;

    if (!process.start (arguments))
        return code;

    // The output is only drained, so that a talkative program never blocks on a full pipe.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);
    juce::MemoryBlock output;

    while (process.isRunning())
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Killed mid-write, the file may hold a truncated script: returned, it would replace
        // the user's code.
        if (now >= deadline)
        {
            process.kill();
            return code;
        }

        process.waitForOutput ((int) juce::jmin<juce::uint32> (deadline - now, 50));

        if (process.readAvailable (output) > 0)
            output.reset();
    }

    if (process.getExitCode() != 0)
        return code;

    // An empty result for code that was not empty is a failed write, not a format.
    const auto formatted = file.loadFileAsString();
    return formatted.isEmpty() && code.trim().isNotEmpty() ? code : formatted;
}

} // namespace mcl
