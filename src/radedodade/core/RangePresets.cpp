/*
 * Turns a list of named ranges into an XML file and back. Construction either reads the file, or
 * falls back to the built-in list and writes it out only when no file existed. Every preset
 * appended through add gets its position as index and, if a usable middle is given, a new skew.
 * Saving first replaces the list in memory with the one on disk, then appends and rewrites the
 * whole file, so those steps must stay in that order.
 */
#include "radedodade/core/RangePresets.h"
#include "runtime/text/XmlFiles.h"

#include "engine/files/FrontendHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>
#include <limits>

namespace radedodade
{

juce::ValueTree RangePresets::Preset::exportAsValueTree() const
{
    juce::ValueTree v ("Range");
    v.setProperty (PropertyIds::ID, name, nullptr);
    writeRangeToTree (v, range, nullptr, RangeIdSet::RadedodadeIds);
    return v;
}

// Leaves index alone because the tree doesn't store it; the loading loop has to assign it from the
// list position.
void RangePresets::Preset::restoreFromValueTree (const juce::ValueTree& v)
{
    // As every tree of this id set: an inverted range is a start above its end.
    range = readRangeFromTree (v, RangeIdSet::RadedodadeIds);
    name = v[PropertyIds::ID].toString();
}

//==============================================================================
juce::File RangePresets::getPresetFile()
{
    return vezu::FrontendHandler::getVezuAppDataFolder().getChildFile ("RangePresets.xml");
}

RangePresets::RangePresets (const juce::File& file) : presetFile (file)
{
    if (presetFile.existsAsFile())
    {
        // A null result means the file couldn't be parsed and control falls through to the failure
        // branch below.
        if (auto xml = vezu::parseXmlFile (presetFile))
        {
            const auto tree = juce::ValueTree::fromXml (*xml);

            for (const auto& child : tree)
            {
                Preset p;
                p.restoreFromValueTree (child);
                // Taken before the append, so the first child gets 1 and the third gets 3.
                p.index = presets.size() + 1;
                presets.add (p);
            }

            // Built-ins are never mixed into a readable file, so one without any child leaves the
            // list empty.
            return;
        }

        // Not replaced: the file holds every preset the user saved, and one broken character
        // would otherwise cost all of them.
        loadResult = juce::Result::fail ("The range presets file " + presetFile.getFullPathName() +
                                         " cannot be read; it is left as it is and the built-in presets are used");
        addBuiltIns();
        return;
    }

    addBuiltIns();
    writeFile();
}

void RangePresets::add (const juce::String& name, const ParameterRange& range, double middlePosition)
{
    Preset p;
    p.range = range;
    p.name = name;
    p.index = presets.size() + 1;

    const auto start = range.range.start, end = range.range.end;

    // Without a usable middle the range keeps whatever skew it came with; a range the user shaped
    // is therefore stored unchanged by addAndSave.
    if (vezu::RangeSkew::hasSkewForMiddle (start, end, middlePosition))
    {
        p.range.range.skew = vezu::RangeSkew::fromMiddle (start, end, middlePosition);
        p.range.range.symmetricSkew = false;
    }

    presets.add (p);
}

juce::Result RangePresets::addAndSave (const juce::String& name, const ParameterRange& range)
{
    if (presetFile.existsAsFile())
    {
        // A second instance reads the current file. Since the file exists, its constructor takes
        // the reading path and doesn't write.
        RangePresets onDisk (presetFile);

        if (onDisk.getLoadResult().failed())
        {
            // Minus infinity can't lie between start and end, so no skew is derived. writeFile is
            // skipped here, as it would overwrite the unreadable file.
            add (name, range, -std::numeric_limits<double>::infinity());
            return onDisk.getLoadResult();
        }

        // Copied before the append, so the new preset's index follows the last one on disk.
        presets = onDisk.presets;
    }

    add (name, range, -std::numeric_limits<double>::infinity());
    writeFile();
    return juce::Result::ok();
}

// The position is 0-based while index is 1-based: the preset with index 3 is found at position 2.
RangePresets::Preset RangePresets::getPreset (int position) const
{
    if (juce::isPositiveAndBelow (position, presets.size()))
        return presets.getReference (position);

    return {};
}

void RangePresets::addBuiltIns()
{
    const ParameterRange zeroToOne (0.0, 1.0);
    auto inverted = zeroToOne;
    inverted.inverted = true;

    // Lies below the start of every range it is passed with, which keeps those ranges linear.
    constexpr double outside = -10000000.0;

    add ("0-1", zeroToOne, 0.5);
    add ("Inverted 0-1", inverted, -1.0);
    add ("Decibel Gain", { -100.0, 0.0, 0.1 }, -12.0);
    add ("1-16 steps", { 1.0, 16.0, 1.0 }, outside);
    add ("Osc LFO", { 0.0, 10.0 }, outside);
    // Half travel lands on 1000 instead of the arithmetic middle, 10010.
    add ("Osc Freq", { 20.0, 20000.0 }, 1000.0);
    add ("Linear 0-20k Hz", { 0.0, 20000.0 }, outside);
    add ("Freq Ratio Harmonics", { 1.0, 16.0, 1.0 }, outside);
    add ("Freq Ratio Detune Coarse", { 0.5, 2.0 }, 1.0);
    add ("Freq Ratio Detune Fine", { 1.0 / 1.1, 1.1 }, 1.0);
}

void RangePresets::writeFile() const
{
    juce::ValueTree root ("Ranges");

    for (const auto& p : presets)
        root.appendChild (p.exportAsValueTree(), nullptr);

    if (auto xml = root.createXml())
    {
        auto format = juce::XmlElement::TextFormat();
        format.newLineChars = "\n";
        // The folder has to exist before the text can be written into it.
        presetFile.getParentDirectory().createDirectory();
        presetFile.replaceWithText (xml->toString (format), false, false, "\n");
    }
}

} // namespace radedodade
