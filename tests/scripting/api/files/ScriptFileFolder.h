// A fixture for the script File object's tests: a fresh temporary folder for each test, and
// File objects on paths inside it.
#pragma once

#include "scripting/api/files/ScriptFile.h"

#include <gtest/gtest.h>

namespace vezu::test
{

class ScriptFileFolder : public ::testing::Test
{
protected:
    /** The folder's name begins with the prefix. */
    explicit ScriptFileFolder (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, ""))
    {
    }

    juce::var file (const juce::String& relativePath) const
    {
        return new ScriptingObjects::ScriptFile (nullptr, folder.getChildFile (relativePath));
    }

    juce::File path (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder;
};

} // namespace vezu::test
