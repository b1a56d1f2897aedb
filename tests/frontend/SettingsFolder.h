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

    // A name of its own: test programs run side by side on one temporary folder, and a name
    // that is only free when looked at can be taken by another one before it is made.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvallis-settings-" + juce::Uuid().toDashedString());
};

} // namespace vezu::test
