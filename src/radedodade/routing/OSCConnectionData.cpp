/*
 * Turns a script's object into the settings of one OSC connection and compares two such settings.
 * The constructor reads and normalises once, so equality and the range lookup work on the stored
 * fields alone. Range entries keep the order of the object's properties, and both equality and
 * lookup depend on that order.
 */
#include "radedodade/routing/OSCConnectionData.h"

namespace radedodade
{

OSCConnectionData::OSCConnectionData (const juce::var& object)
{
    // A key that is present wins over the default whatever its value; a var that holds no object
    // leads to the defaults.
    auto read = [&object] (const char* key, const juce::var& defaultValue)
    {
        if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (key))
            return o->getProperty (key);

        return defaultValue;
    };

    domain = read ("Domain", "/vezu_osc_receiver").toString();

    if (!domain.startsWithChar ('/'))
        domain = "/" + domain;

    // Runs after the leading slash is in place: "synth/" becomes "/synth/", then "/synth", so a
    // sub-address with its own slash can follow directly.
    if (domain.endsWithChar ('/'))
        domain = domain.substring (0, domain.lastIndexOfChar ('/'));

    sourceURL = read ("SourceURL", "127.0.0.1").toString();
    sourcePort = (int) read ("SourcePort", 9000);
    targetURL = read ("TargetURL", "127.0.0.1").toString();
    targetPort = (int) read ("TargetPort", -1);
    isReceiveOnly = targetPort == -1;

    if (auto* parameters = read ("Parameters", {}).getDynamicObject())
        for (const auto& p : parameters->getProperties())
            parameterRanges.push_back ({ p.name.toString(), getRangeFromObject (p.value, RangeIdSet::RadedodadeIds) });
}

bool OSCConnectionData::operator== (const OSCConnectionData& other) const
{
    if (domain != other.domain || sourceURL != other.sourceURL || sourcePort != other.sourcePort ||
        targetURL != other.targetURL || targetPort != other.targetPort || isReceiveOnly != other.isReceiveOnly)
        return false;

    // The shorter list counts as padded with empty entries.
    const auto num = juce::jmax (parameterRanges.size(), other.parameterRanges.size());

    // Compared index by index, so the same ranges in another order count as different.
    for (size_t i = 0; i < num; ++i)
    {
        const auto a = i < parameterRanges.size() ? parameterRanges[i] : RangeEntry{};
        const auto b = i < other.parameterRanges.size() ? other.parameterRanges[i] : RangeEntry{};

        if (a.subAddress != b.subAddress || a.range != b.range)
            return false;
    }

    return true;
}

const ParameterRange* OSCConnectionData::getRangeFor (const juce::String& subAddress) const
{
    // The result points into parameterRanges, so it is valid only until that vector changes.
    for (auto it = parameterRanges.rbegin(); it != parameterRanges.rend(); ++it)
        if (it->subAddress == subAddress)
            return &it->range;

    return nullptr;
}

} // namespace radedodade
