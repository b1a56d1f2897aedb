/*
 * Converts the time-stretch settings between members, a dynamic object and a value tree. The
 * object is the common form: the export to a tree copies the properties of toJSON, and the restore
 * rebuilds such an object for fromJSON, so limits and defaults are applied in one place.
 */
#include "modules/sampler/TimestretchOptions.h"

namespace vezu
{

const juce::Identifier& ModulatorSampler::TimestretchOptions::getStaticId()
{
    static const juce::Identifier id ("TimestretchOptions");
    return id;
}

const juce::StringArray& ModulatorSampler::TimestretchOptions::getModeNames()
{
    // The position in this list is the number kept in mode, so the order must match the Mode enum:
    // "TimeVariant" is found at index 2, the value of Mode::TimeVariant.
    static const juce::StringArray names{ "Disabled", "VoiceStart", "TimeVariant", "TempoSynced" };
    return names;
}

juce::var ModulatorSampler::TimestretchOptions::toJSON() const
{
    const auto& names = getModeNames();
    auto* o = new juce::DynamicObject();
    o->setProperty ("Tonality", tonality);
    o->setProperty ("SkipLatency", skipLatency);
    // A mode of -1 is written as an empty name, which fromJSON looks up as -1 again.
    o->setProperty ("Mode", juce::isPositiveAndBelow (mode, names.size()) ? names[mode] : juce::String());
    o->setProperty ("NumQuarters", numQuarters);
    o->setProperty ("PreferredEngine", preferredEngine.toString());
    return juce::var (o);
}

void ModulatorSampler::TimestretchOptions::fromJSON (const juce::var& v)
{
    tonality = juce::jlimit (0.0, 1.0, static_cast<double> (v.getProperty ("Tonality", 0.0)));
    skipLatency = static_cast<bool> (v.getProperty ("SkipLatency", false));
    mode = getModeNames().indexOf (v.getProperty ("Mode", "Disabled").toString());
    numQuarters = static_cast<double> (v.getProperty ("NumQuarters", 0.0));

    const auto engine = v.getProperty ("PreferredEngine", "").toString();
    // JUCE asserts on an Identifier made from empty text, hence the default-constructed one.
    preferredEngine = engine.isEmpty() ? juce::Identifier() : juce::Identifier (engine);
}

juce::ValueTree ModulatorSampler::TimestretchOptions::exportAsValueTree() const
{
    juce::ValueTree v (getStaticId());
    const auto json = toJSON();

    if (auto* o = json.getDynamicObject())
        for (const auto& p : o->getProperties())
            v.setProperty (p.name, p.value, nullptr);

    return v;
}

void ModulatorSampler::TimestretchOptions::restoreFromValueTree (const juce::ValueTree& v)
{
    if (!v.hasType (getStaticId()))
    {
        *this = TimestretchOptions();
        return;
    }

    auto* o = new juce::DynamicObject();
    // The var holds a reference to the object and frees it on return.
    const juce::var object (o);

    for (int i = 0; i < v.getNumProperties(); ++i)
        o->setProperty (v.getPropertyName (i), v.getProperty (v.getPropertyName (i)));

    fromJSON (object);
}

} // namespace vezu
