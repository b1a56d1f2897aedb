// The settings folder pointed at a fresh temporary folder, for tests that read or write the
// user's global settings.
#pragma once

#include "engine/settings/GlobalSettingManager.h"

#include <juce_core/juce_core.h>

namespace vezu::test
{

/** Points the settings folder at a fresh temporary folder for the lifetime of a test. */
struct ScopedSettingsFolder
{
    ScopedSettingsFolder()
    {
        folder.createDirectory();
        GlobalSettingManager::setSettingsDirectoryForTesting (folder);
    }

    ~ScopedSettingsFolder()
    {
        GlobalSettingManager::setSettingsDirectoryForTesting ({});
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-settings", "", false);
};

} // namespace vezu::test
