#include "engine/settings/VezuSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace vezu::VezuSettings
{

Data::Data (MainController* mc) : mainController (mc)
{
    for (const auto* group : { "OtherSettings", "AudioSettings", "MidiSettings" })
        root.appendChild (juce::ValueTree (group), nullptr);
}

juce::var Data::getSettingValue (const juce::Identifier& id) const
{
    for (const auto& group : root)
        if (const auto child = group.getChildWithName (id); child.isValid())
            return convertYesNo (child.getProperty (Ids::value));

    return convertYesNo (getDefaultValue (id));
}

juce::var Data::getDefaultValue (const juce::Identifier& id)
{
    if (id == Ids::EnableCallstack)
        return "No";

    if (id == Ids::CompileTimeout)
        return 5.0;

    if (id == Ids::CodeFontSize)
        return 17.0;

    if (id == Ids::EnableAutosave)
        return "Yes";

    if (id == Ids::AutosaveInterval)
        return 5;

    return {};
}

juce::var Data::convertYesNo (const juce::var& v)
{
    if (v.isString())
    {
        if (v.toString() == "Yes")
            return true;

        if (v.toString() == "No")
            return false;
    }

    return v;
}

juce::String Data::makeChannelPairName (const juce::String& first, const juce::String& second)
{
    // The longest proper prefix of the first name that the second shares.
    int common = 0;

    for (int length = 1; length < first.length(); ++length)
        if (second.startsWith (first.substring (0, length)))
            common = length;

    // Back to a word break, so "Out 1" / "Out 12" share "Out " and not "Out 1".
    while (common > 0 && !juce::CharacterFunctions::isWhitespace (first[common - 1]))
        --common;

    return first.trim() + " + " + second.substring (common).trim();
}

juce::StringArray getChannelPairNames (juce::AudioIODevice* device)
{
    juce::StringArray result;

    if (device == nullptr)
        return result;

    const auto names = device->getOutputChannelNames();

    for (int i = 0; i < names.size(); i += 2)
    {
        if (i + 1 < names.size())
            result.add (Data::makeChannelPairName (names[i], names[i + 1]));
        else
            result.add (names[i].trim());
    }

    return result;
}

} // namespace vezu::VezuSettings
