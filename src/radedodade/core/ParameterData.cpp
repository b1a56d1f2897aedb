/*
 * Converts a parameter description between its compact float form, a ParameterRange and a
 * "Parameter" tree. A DSP object's description is filled through the setters and written out with
 * createParameterTree; fromParameterTree builds one back from a tree, without callback or value
 * names. The text mode is a number in the description but a name in the tree, and
 * getValueToTextModeNames is the one table that translates both ways.
 */
#include "radedodade/core/ParameterData.h"

#include "radedodade/core/PropertyIds.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>
#include <cstring>

namespace radedodade
{

// The byte count leaves out the terminating zero, so 31 bytes is the longest name that fits. Bytes
// count, not characters: 16 two-byte characters make 32 and are refused. The field is cleared
// first, which supplies the terminator and also means a refused name erases the old one.
bool ParameterInfo::setId (const juce::String& newName)
{
    std::memset (name, 0, sizeof (name));

    const auto bytes = newName.getNumBytesAsUTF8();

    if (newName.isEmpty() || bytes >= (size_t) nameSize)
        return false;

    std::memcpy (name, newName.toRawUTF8(), bytes);
    return true;
}

void ParameterInfo::setSkewForCentre (double centre)
{
    const auto start = (double) min, end = (double) max;

    // A centre that has no skew leaves the present skew in place.
    if (vezu::RangeSkew::hasSkewForMiddle (start, end, centre))
        skew = (float) vezu::RangeSkew::fromMiddle (start, end, centre);
}

ParameterRange ParameterInfo::toRange() const
{
    ParameterRange r ((double) min, (double) max, (double) interval, (double) skew, inverted);
    // The conversions test the identity flag before anything else, so it is refreshed once the
    // fields are set.
    r.updateIdentity();
    return r;
}

void ParameterInfo::setRange (const ParameterRange& range)
{
    min = (float) range.range.start;
    max = (float) range.range.end;
    interval = (float) range.range.interval;
    skew = (float) range.range.skew;
    inverted = range.inverted;
}

//==============================================================================
ParameterData::ParameterData (const juce::String& name)
{
    info.setId (name);
    info.used = name.isNotEmpty();
}

ParameterData::ParameterData (const juce::String& name, const ParameterRange& range)
{
    info.setId (name);
    info.setRange (range);
    info.used = name.isNotEmpty();
}

juce::StringArray ParameterData::getValueToTextModeNames()
{
    // Not the converter's list: its "Semitones" is no mode of a node parameter, and the trailing
    // "Undefined" keeps a search for it at 0.
    return { "Undefined", "Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage", "Decibel", "Undefined" };
}

vezu::ValueToTextConverter ParameterData::getValueToTextConverter() const
{
    // Value names take precedence over the text mode, even when a mode is set.
    if (!valueNames.isEmpty())
        return vezu::ValueToTextConverter (valueNames);

    // Indices 0 and 7 are both "Undefined", so only 1 to 6 name a real conversion.
    if (info.mode >= 1 && info.mode <= 6)
        return vezu::ValueToTextConverter::createForMode (getValueToTextModeNames()[info.mode]);

    return {};
}

void ParameterData::setTextMode (const juce::String& modeName)
{
    // indexOf gives -1 for an unknown name, which would wrap to 255 in the unsigned field.
    info.mode = static_cast<uint8_t> (juce::jmax (0, getValueToTextModeNames().indexOf (modeName)));
}

void ParameterData::setValueNames (const juce::StringArray& names)
{
    valueNames = names;

    // Three names give 0 to 2 in steps of 1. A single name would give a range of no length, so the
    // range is then left alone.
    if (names.size() > 1)
    {
        info.min = 0.0f;
        info.max = (float) (names.size() - 1);
        info.interval = 1.0f;
        info.skew = 1.0f;
        info.inverted = false;
    }
}

juce::ValueTree ParameterData::createParameterTree() const
{
    juce::ValueTree p (PropertyIds::Parameter);

    // An inverted range is written with its ends swapped, which fromParameterTree recognises when
    // it reads them.
    writeRangeToTree (p, info.toRange(), nullptr, RangeIdSet::RadedodadeIds);
    p.setProperty (PropertyIds::ID, info.getId(), nullptr);

    const auto modes = getValueToTextModeNames();
    p.setProperty (PropertyIds::TextToValueConverter, modes[(int) info.mode], nullptr);
    p.setProperty (PropertyIds::Value, (double) info.defaultValue, nullptr);
    p.setProperty (PropertyIds::DefaultValue, (double) info.defaultValue, nullptr);
    return p;
}

ParameterData ParameterData::fromParameterTree (const juce::ValueTree& tree)
{
    ParameterData d;

    const auto parent = tree.getParent();
    // A tree without a parent has no position and gets -1.
    d.info.index = parent.isValid() ? parent.indexOf (tree) : -1;
    d.info.used = d.info.setId (tree[PropertyIds::ID].toString());

    const auto r = readRangeFromTree (tree, RangeIdSet::RadedodadeIds);
    d.info.min = (float) r.range.start;
    d.info.max = (float) r.range.end;
    d.info.inverted = r.inverted;
    d.info.skew = (float) r.range.skew;
    d.info.interval = (float) r.range.interval;
    // The current value becomes the default: a parameter created with 0.5 and moved to 0.8 is
    // described with a default of 0.8.
    d.info.defaultValue = (float) (double) tree.getProperty (PropertyIds::Value, 0.0);

    const auto modeIndex = getValueToTextModeNames().indexOf (tree[PropertyIds::TextToValueConverter].toString());

    if (modeIndex != -1)
        d.info.mode = (uint8_t) modeIndex;

    return d;
}

} // namespace radedodade
