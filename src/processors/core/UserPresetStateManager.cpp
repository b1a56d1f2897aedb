/*
 * Moves a manager's state into and out of a preset tree as one child.
 */
#include "processors/core/UserPresetStateManager.h"

namespace vezu
{

UserPresetStateManager::~UserPresetStateManager()
{
    masterReference.clear();
}

void UserPresetStateManager::saveUserPreset (juce::ValueTree& presetTree) const
{
    if (auto v = exportAsValueTree(); v.isValid() && presetTree.isValid())
        presetTree.addChild (v, -1, nullptr);
}

bool UserPresetStateManager::restoreUserPreset (const juce::ValueTree& presetTree)
{
    // The child is matched by tree type, so an export whose type differs from this id is not found
    // and the state resets.
    if (const auto child = presetTree.getChildWithName (getUserPresetStateId()); child.isValid())
        restoreFromValueTree (child);
    else
        resetUserPresetState();

    return true;
}

} // namespace vezu
