// A stand-in for xdg-open, first in PATH while it lives: each start writes its arguments (one
// file per start, the arguments separated by NUL bytes) into a folder of its own, so a test
// reads exactly what the opener was handed and can check that nothing else ran.
#pragma once

#include "support/SleepUntil.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vezu::test
{

class FakeXdgOpen
{
public:
    /** With installed false, PATH holds only an empty folder: no xdg-open is found. */
    explicit FakeXdgOpen (bool installed = true)
    {
        root.createDirectory();
        bin.createDirectory();
        records.createDirectory();

        if (installed)
        {
            // The record is written under another name and moved, so a reader never sees half of it.
            const auto script = bin.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\nf=\"" + records.getFullPathName() +
                                        "/$$\"\nprintf '%s\\0' \"$@\" > \"$f.part\"\n"
                                        "mv \"$f.part\" \"$f.args\"\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
        }

        if (const auto* old = std::getenv ("PATH"))
            oldPath = old;

        const auto path = bin.getFullPathName() + (installed && oldPath.isNotEmpty() ? ":" + oldPath : "");
        ::setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~FakeXdgOpen()
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    /** The arguments of every start so far, each start's in one array. */
    juce::Array<juce::StringArray> getStarts() const
    {
        juce::Array<juce::StringArray> starts;

        for (const auto& f : records.findChildFiles (juce::File::findFiles, false, "*.args"))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            juce::StringArray arguments;
            const auto* bytes = static_cast<const char*> (data.getData());
            size_t begin = 0;

            for (size_t i = 0; i < data.getSize(); ++i)
            {
                if (bytes[i] == 0)
                {
                    arguments.add (juce::String::fromUTF8 (bytes + begin, (int) (i - begin)));
                    begin = i + 1;
                }
            }

            starts.add (arguments);
        }

        return starts;
    }

    /** Waits until the count of starts reaches n; false if it does not within the time. */
    bool waitForStarts (int n, int timeoutMs = 20000) const
    {
        return sleepUntil ([&] { return getStarts().size() >= n; }, timeoutMs);
    }

    /** A folder for the test's own files (markers, folders to reveal). */
    juce::File getScratch() const { return root.getChildFile ("scratch"); }

private:
    juce::File root = juce::File::createTempFile ("fake-xdg-open");
    juce::File bin = root.getChildFile ("bin");
    juce::File records = root.getChildFile ("records");
    juce::String oldPath;
};

} // namespace vezu::test
