// A temporary home folder, so the user's settings folders (~/.config/...) are fresh ones.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

namespace vezu::test
{

/** Points HOME at a fresh folder for its lifetime, so ~/.config is a temporary one. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("orvallis-home-" + juce::String ((int) ::getpid()), {}, false))
    {
        home.createDirectory();

        if (const char* old = std::getenv ("HOME"))
            previous = old;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    juce::File settingsFolder() const { return home.getChildFile (".config/Quorvane/Orvallis"); }

    const juce::File home;

private:
    juce::String previous;
};

} // namespace vezu::test
