/*
 * Finds the settings folder below the user's application-data folder, or takes the override held
 * in one function-local static. Nothing is cached, so a changed override counts from the next
 * call.
 */
#include "pools/files/ProjectHandler.h"

namespace vezu
{

namespace
{
juce::File& appDataDirectoryOverride()
{
    static juce::File folder;
    return folder;
}

juce::File userAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace

juce::File ProjectHandler::getAppDataDirectoryPath()
{
    if (appDataDirectoryOverride() != juce::File())
        return appDataDirectoryOverride();

    return userAppDataFolder().getChildFile ("Quorvane").getChildFile ("Orvallis");
}

juce::File ProjectHandler::getAppDataDirectory()
{
    // Checked before the override, so without a system folder even a set override gives an empty
    // path.
    if (userAppDataFolder() == juce::File())
        return {};

    auto folder = getAppDataDirectoryPath();

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void ProjectHandler::setAppDataDirectoryForTesting (const juce::File& folder)
{
    appDataDirectoryOverride() = folder;
}

} // namespace vezu
