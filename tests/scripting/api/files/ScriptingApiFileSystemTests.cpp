// The path of a script's file argument, as the file system object reads it for every caller.
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/files/ScriptFile.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (ScriptingApiFileSystem, APathFromAValueIsAFilesPathAnAbsoluteTextOrALocationsFolder)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case
    {
        const char* what;
        juce::var value;
        juce::String expected;
    };

    // A trailing slash is dropped, so both spellings give one path, and "~" stands for the home
    // folder. Relative text gives an empty path because no folder is assumed for it. Empty is also
    // the answer for all values that name no place, so callers have a single case to test.
    const Case cases[] = {
        { "File object", new ScriptingObjects::ScriptFile (nullptr, temp.getChildFile ("cache")),
          temp.getChildFile ("cache").getFullPathName() },
        { "absolute text", temp.getChildFile ("cache").getFullPathName(),
          temp.getChildFile ("cache").getFullPathName() },
        { "absolute text with a trailing slash", temp.getChildFile ("cache").getFullPathName() + "/",
          temp.getChildFile ("cache").getFullPathName() },
        { "text from the home folder", "~/cache", home.getChildFile ("cache").getFullPathName() },
        { "relative text", "cache", "" },
        { "empty text", "", "" },
        { "location number", (int) ScriptingApi::FileSystem::Temp, temp.getFullPathName() },
        { "location without its controller", (int) ScriptingApi::FileSystem::Samples, "" },
        { "number naming no location", 12, "" },
        { "undefined", juce::var::undefined(), "" },
        { "void", juce::var(), "" },
        { "other object", new juce::DynamicObject(), "" },
    };

    // The second argument is the controller, null in every row. The temporary folder is found
    // without it, while the Samples location can't be and gives an empty path.
    for (const auto& c : cases)
        EXPECT_EQ (ScriptingApi::FileSystem::getPathFromValue (c.value, nullptr), c.expected) << c.what;
}

} // namespace vezu::test
