/*
 * Keeps the range records and initial values of matrix targets in two maps and converts them to
 * and from a juce::var object tree. A single range change goes through setRangeData, which tells
 * the listeners its key; fromJSON replaces both maps and then sends one message with an empty key.
 * The mode of an initial value is a number in memory and a text in the object, so toJSON and
 * fromJSON translate it through getModeName and getModeFromName.
 */
#include "processors/synth/MatrixTargetProperties.h"

#include "control/ModuleHost.h"

namespace vezu::MatrixIds::Helpers
{

namespace
{
const juce::StringArray& modeNames()
{
    // A name's position is its mode value, so reordering the list changes what stored numbers and
    // saved texts mean.
    static const juce::StringArray names{ "Scale", "Unipolar", "Bipolar" };
    return names;
}

constexpr int noMode = 4;
} // namespace

void Properties::setRangeData (const juce::String& key, const DualRangeData& data)
{
    rangeProperties[key] = data;
    broadcaster.sendMessage (juce::sendNotificationSync, this, key);
}

const DualRangeData* Properties::getRangeData (const juce::String& key) const
{
    // The returned pointer stays valid while other keys are added, since map entries don't move,
    // but fromJSON clears the map, so it must not be kept across a load.
    const auto it = rangeProperties.find (key);
    return it != rangeProperties.end() ? &it->second : nullptr;
}

const Properties::MatrixTargetValue* Properties::getInitValue (const juce::String& key) const
{
    const auto it = initValues.find (key);
    return it != initValues.end() ? &it->second : nullptr;
}

juce::String Properties::getModeName (int mode)
{
    return juce::isPositiveAndBelow (mode, modeNames().size()) ? modeNames()[mode] : juce::String();
}

int Properties::getModeFromName (const juce::String& name)
{
    const auto index = modeNames().indexOf (name);
    return index != -1 ? index : noMode;
}

juce::var Properties::toJSON (ModuleHost* host, const RangeWriter& writeRange) const
{
    juce::StringArray ids;

    // Without a host there are no ids, and the result has the same three properties with two empty
    // objects.
    if (host != nullptr)
        host->collectMatrixTargetIds (ids);

    auto* init = new juce::DynamicObject();
    auto* ranges = new juce::DynamicObject();

    for (const auto& id : ids)
    {
        const auto* stored = getInitValue (id);
        const auto v = stored != nullptr ? *stored : MatrixTargetValue();

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("Intensity", v.intensity);
        entry->setProperty ("IsNormalized", v.isNormalized);

        // Mode 3 has no name and is written as an empty text, which getModeFromName turns into 4
        // on the way back.
        if (v.mode != noMode)
            entry->setProperty ("Mode", getModeName (v.mode));

        init->setProperty (id, juce::var (entry));

        if (const auto* r = getRangeData (id); r != nullptr && writeRange != nullptr)
            ranges->setProperty (id, writeRange (*r));
    }

    auto* o = new juce::DynamicObject();
    o->setProperty ("SelectableSources", selectableSources);
    o->setProperty ("DefaultInitValues", juce::var (init));
    o->setProperty ("RangeProperties", juce::var (ranges));
    return juce::var (o);
}

void Properties::fromJSON (const juce::var& object, const RangeReader& readRange)
{
    // Both maps are emptied before anything is read, so a value that is no object leaves no
    // entries and selectableSources true.
    initValues.clear();
    rangeProperties.clear();
    selectableSources = (bool) object.getProperty ("SelectableSources", true);

    if (auto* init = object.getProperty ("DefaultInitValues", juce::var()).getDynamicObject())
    {
        for (const auto& p : init->getProperties())
        {
            // Any other value makes an entry with the defaults.
            auto& v = initValues[p.name.toString()];
            v.intensity = (double) p.value.getProperty ("Intensity", 0.0);
            v.isNormalized = (bool) p.value.getProperty ("IsNormalized", true);
            v.mode = getModeFromName (p.value.getProperty ("Mode", juce::var()).toString());
        }
    }

    if (auto* ranges = object.getProperty ("RangeProperties", juce::var()).getDynamicObject())
        if (readRange != nullptr)
            for (const auto& p : ranges->getProperties())
                rangeProperties[p.name.toString()] = readRange (p.value); // any other value: a default record

    broadcaster.sendMessage (juce::sendNotificationSync, this, juce::String());
}

} // namespace vezu::MatrixIds::Helpers
