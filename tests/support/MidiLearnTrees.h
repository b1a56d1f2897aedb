// "MidiAutomation" trees as the MIDI learn handler stores them, for tests that restore, save or
// compare assignments.
#pragma once

#include "runtime/converters/ValueToTextConverter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <initializer_list>

namespace vezu::test
{

/** One assignment with every property the handler writes: the controller (on every channel for
    -1, else 1 ... 16) drives the attribute of the module over the range, which is also its full
    range, without a macro, skew or inversion. */
inline juce::ValueTree midiLearnEntry (const juce::String& processor, const juce::String& attribute, int controller = 7,
                                       int channel = -1, juce::Range<double> range = { 0.0, 1.0 },
                                       double interval = 0.0)
{
    juce::ValueTree v ("Controller");
    v.setProperty ("Controller", controller, nullptr);
    v.setProperty ("Channel", channel, nullptr);
    v.setProperty ("Processor", processor, nullptr);
    v.setProperty ("MacroIndex", -1, nullptr);
    v.setProperty ("Start", range.getStart(), nullptr);
    v.setProperty ("End", range.getEnd(), nullptr);
    v.setProperty ("FullStart", range.getStart(), nullptr);
    v.setProperty ("FullEnd", range.getEnd(), nullptr);
    v.setProperty ("Skew", 1.0, nullptr);
    v.setProperty ("Interval", interval, nullptr);
    v.setProperty ("Converter", ValueToTextConverter().toString(), nullptr);
    v.setProperty ("Attribute", attribute, nullptr);
    v.setProperty ("Inverted", false, nullptr);
    return v;
}

/** A "MidiAutomation" tree of the entries. */
inline juce::ValueTree midiLearnTree (std::initializer_list<juce::ValueTree> entries)
{
    juce::ValueTree v ("MidiAutomation");

    for (const auto& e : entries)
        v.appendChild (e, nullptr);

    return v;
}

} // namespace vezu::test
