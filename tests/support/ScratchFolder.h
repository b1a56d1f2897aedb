// A folder of a test's own under the temporary folder, named by a prefix and a random number,
// empty at the start and deleted with the object. Files written into it make their folders.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::test
{

struct ScratchFolder
{
    explicit ScratchFolder (const juce::String& prefix)
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        root.deleteRecursively();
    }

    ~ScratchFolder() { root.deleteRecursively(); }

    /** The text at the path below the folder. */
    void write (const juce::String& path, const juce::String& text) const
    {
        auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
    }

    const juce::File root;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace vezu::test
