// Formats script code with an external formatter program (Debian's astyle by default; the editor's
// format command uses the one its settings name, with the user's options file). The text
// goes to a private temporary file that the program rewrites in place; a program that is
// missing, fails or outlives its time limit leaves the text unchanged, and is stopped.
#pragma once

#include <juce_core/juce_core.h>

namespace mcl
{

struct SourceFormatter
{
    /** Blocks the calling thread for at most timeoutMilliseconds. */
    juce::String format (const juce::String& code) const;

    /** Found in PATH unless it holds a slash; called with the file, then the options. */
    juce::String program = "astyle";

    /** Our style, and no options file of the user's. */
    juce::StringArray options{ "--options=none", "--style=allman",  "--indent=spaces=4",
                               "--suffix=none",  "--lineend=linux", "--quiet" };

    int timeoutMilliseconds = 2000;
};

} // namespace mcl
