// The value range of node parameters, connection sources and targets: start, end, interval,
// skew and inversion, its conversions to and from 0 ... 1, and its forms in value trees and
// script objects.
//
// Four property id sets name the range: set 0 ("MinValue", "MaxValue", "StepSize",
// "SkewFactor") is the network description's, where an inverted range is stored as start
// above end; sets 1 to 3 are script objects' and carry the inversion in "Inverted". Set 1's
// fourth id, "middlePosition", holds the value at the middle of the travel instead of a skew.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

struct ParameterRange
{
    ParameterRange() = default;
    ParameterRange (double start, double end, double interval = 0.0, double skew = 1.0, bool isInverted = false);

    /** Plain functions of the range; any thread, the audio thread included. */
    double convertTo0to1 (double value, bool applyInversion) const noexcept;
    double convertFrom0to1 (double normalised, bool applyInversion) const noexcept;

    /** Start 0, end 1, skew 1 and not inverted (exact comparisons); the interval does not count. */
    bool checkIdentity() const noexcept;
    void updateIdentity() noexcept { identity = checkIdentity(); }

    /** Sets the skew so that the value maps to the middle of the travel; nothing unless the
        value lies strictly between start and end. */
    void setSkewForCentre (double centre);

    bool equals (const ParameterRange& other) const noexcept;

    /** Equal, or the same inversion and skew, upper end, start and interval each within maxError. */
    bool equalsWithError (const ParameterRange& other, double maxError) const noexcept;

    bool operator== (const ParameterRange& other) const noexcept { return equals (other); }
    bool operator!= (const ParameterRange& other) const noexcept { return !equals (other); }

    juce::NormalisableRange<double> range;
    bool inverted = false;
    bool identity = false;
};

/** A range whose skew puts the centre at the middle of the travel. */
ParameterRange rangeWithCentre (double start, double end, double interval, double centre);

enum class RangeIdSet : int
{
    RadedodadeIds = 0, // MinValue, MaxValue, StepSize, SkewFactor
    ScriptObject,      // min, max, stepSize, middlePosition
    ScriptSlider,      // Start, End, Interval, Skew
    FullRange,         // FullStart, FullEnd, Interval, Skew
    numIdSets
};

/** Start, end, interval and skew ids of the set (empty for an unknown set), "Value" appended on request. */
juce::Array<juce::Identifier> getRangePropertyIds (bool appendValueId, RangeIdSet set);

ParameterRange readRangeFromTree (const juce::ValueTree& tree, RangeIdSet set = RangeIdSet::RadedodadeIds);

/** Writes all four values (and "Inverted" outside set 0) with the undo manager. */
void writeRangeToTree (juce::ValueTree tree, const ParameterRange& range, juce::UndoManager* um,
                       RangeIdSet set = RangeIdSet::RadedodadeIds);

/** Reads the set's four ids the object has; "Inverted" is never read. */
ParameterRange getRangeFromObject (const juce::var& object, RangeIdSet set);

/** Replaces a var without an object by a new one, then writes the range and "Inverted". */
void writeRangeToObject (juce::var& object, const ParameterRange& range, RangeIdSet set);

/** The set of the first member that belongs to a set, in member order; set 0 otherwise. */
RangeIdSet detectRangeIdSet (const juce::var& object);

struct DefaultValue
{
    bool found = false;
    double value = 0.0;
};

/** "DefaultValue", else "defaultValue", read as a finite number and limited to the object's range. */
DefaultValue getDefaultValueFromObject (const juce::var& object);

/** "[a - middle - b]", a being the end an inverted range starts from. The range's own description
    names it so; the graph editor's summary calls it rangeToText. */
juce::String rangeToString (const ParameterRange& range);

/** False for an invalid tree, else "MaxValue" below "MinValue". */
bool isInvertedRange (const juce::ValueTree& tree);

/** Removes the set 0 range ids and "Enabled". */
void removeRangeProperties (juce::ValueTree tree, juce::UndoManager* um);

} // namespace radedodade
