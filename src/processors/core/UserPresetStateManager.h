// A part of the instance's state that user presets save and restore under its own key.
#pragma once

#include "processors/core/RestorableObject.h"

namespace vezu
{

class UserPresetStateManager : public RestorableObject
{
public:
    ~UserPresetStateManager() override;

    /** The key of the child tree in a preset. */
    virtual juce::Identifier getUserPresetStateId() const = 0;

    /** Brings the state back to its default, when a preset does not carry it. */
    virtual void resetUserPresetState() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (UserPresetStateManager)
};

} // namespace vezu
