// A part of the instance's state that user presets save and restore under its own key.
#pragma once

#include "processors/core/RestorableObject.h"

namespace vezu
{

// A manager's export and restore are the restorable object's two operations and keep its
// names (exportAsValueTree, restoreFromValueTree): the module tree owns that interface; the
// user preset handler's description calls them exportState and restoreState.
class UserPresetStateManager : public RestorableObject
{
public:
    ~UserPresetStateManager() override;

    /** The key of the child tree in a preset. */
    virtual juce::Identifier getUserPresetStateId() const = 0;

    /** Brings the state back to its default, when a preset does not carry it. */
    virtual void resetUserPresetState() = 0;

    /** Appends the exported state as the preset's last child (when both trees are valid). */
    void saveUserPreset (juce::ValueTree& presetTree) const;

    /** Restores from the preset's child of this manager's id, or resets without one; true. */
    bool restoreUserPreset (const juce::ValueTree& presetTree);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (UserPresetStateManager)
};

} // namespace vezu
