#include "engine/settings/VezuSettings.h"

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

} // namespace vezu::VezuSettings
