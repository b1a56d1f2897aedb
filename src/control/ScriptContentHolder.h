// A module with a script interface, as the module helpers see it: the state of its interface
// controls as one "Content" tree, exported and restored without knowing the script classes.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ScriptContentHolder
{
public:
    virtual ~ScriptContentHolder() = default;

    /** The interface's "Content" tree; an invalid tree without an interface. */
    virtual juce::ValueTree exportScriptContentState() const = 0;

    /** Sets the values of the controls that presets save. */
    virtual void restoreScriptContentState (const juce::ValueTree& content) = 0;
};

} // namespace vezu
