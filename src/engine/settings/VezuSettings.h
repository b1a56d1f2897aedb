// The editable settings of the engine as a tree of groups, each holding one child per key with
// a "value" property, and the built-in defaults that a lookup falls back to.
#pragma once

#include "pools/ids/SharedIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class AudioIODevice;
}

namespace vezu
{

class MainController;

namespace VezuSettings
{

namespace Ids
{
const juce::Identifier value ("value");
const juce::Identifier SettingRoot ("SettingRoot");
using OtherIds::AutosaveInterval;
using OtherIds::EnableAutosave;
using ScriptingIds::CodeFontSize;
using ScriptingIds::CompileTimeout;
using ScriptingIds::EnableCallstack;
} // namespace Ids

class Data
{
public:
    explicit Data (MainController* mc);

    /** The first group's child named by the id gives its "value" (void when it has none); without
        one, the built-in default. "Yes" and "No" read as true and false. Message thread. */
    juce::var getSettingValue (const juce::Identifier& id) const;

    /** The default of a key (void for keys without one). */
    static juce::var getDefaultValue (const juce::Identifier& id);

    /** "Yes" and "No" as booleans, anything else unchanged. */
    static juce::var convertYesNo (const juce::var& v);

    /** The name of a stereo pair: the first name, " + ", and what the second adds after the
        part both share up to a word break ("Out 1", "Out 2" give "Out 1 + 2"). */
    static juce::String makeChannelPairName (const juce::String& first, const juce::String& second);

    juce::ValueTree& getSettingsTree() noexcept { return root; }
    MainController* getMainController() const noexcept { return mainController; }

private:
    juce::ValueTree root{ Ids::SettingRoot };
    MainController* mainController;
};

/** The device's output channels two at a time, each pair by makeChannelPairName and an odd last
    channel by its own name; none without a device. */
juce::StringArray getChannelPairNames (juce::AudioIODevice* device);

} // namespace VezuSettings
} // namespace vezu
