// The range record of a modulation-matrix target: the range the control shows (input), the
// range the modulation drives (output), the text mode of its values and whether the middle of
// the travel is the zero point. Nine named presets cover the usual targets.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vezu
{

/** The matrix target properties' own description names the record DualRangeData and keeps
    MatrixIds::Helpers::Properties for the set of records by target; the intensity display's
    summary calls the record itself MatrixIds::Helpers::Properties. */
struct DualRangeData
{
    /** A value range with its inversion and whether it is the plain 0 to 1 (skew 1, upright). */
    struct Range
    {
        Range() = default;
        explicit Range (juce::NormalisableRange<double> r, bool isInverted = false);

        static bool checkIdentity (const juce::NormalisableRange<double>& r, bool isInverted) noexcept;

        juce::NormalisableRange<double> range{ 0.0, 1.0 };
        bool inverted = false;
        bool identity = true;
    };

    enum Preset
    {
        NormalizedPercentage = 0,
        Gain0dB,
        Gain6dB,
        Pitch1Octave,
        Pitch2Octaves,
        Pitch1Semitone,
        FilterFreq,
        FilterFreqLog,
        Stereo,
        numPresets
    };

    /** "NormalizedPercentage" ... "Stereo", by preset index. */
    static const juce::StringArray& getPresetNames();

    /** The index of an exactly matching preset name, or -1. */
    static int getPresetIndex (const juce::String& name);

    /** The preset with its name as id; a default record for an index outside the presets. */
    static DualRangeData createPreset (int index);

    /** Reads one value range object; the network layer's reader, which this area cannot reach. */
    using RangeReader = std::function<Range (const juce::var&)>;

    /** A preset name gives that preset; anything else a default record whose mode is its "mode"
        (empty when missing, so no converter), and for an object "UseMidPositionAsZero",
        "InputRange" and "OutputRange" (the ranges through the reader when they are objects). */
    static DualRangeData fromVar (const juce::var& value, const RangeReader& readRange);

    /** The network layer's range writer and reader for a range tree ("min", "max", "stepSize",
        "middlePosition"). */
    using TreeRangeWriter = std::function<void (juce::ValueTree&, const Range&)>;
    using TreeRangeReader = std::function<Range (const juce::ValueTree&)>;

    /** The input range and the mode ("TextConverter") into the first tree, the output range and
        "UseMidPositionAsZero" into the second, without undo; an invalid tree is skipped. */
    void writeToTrees (juce::ValueTree input, juce::ValueTree output, const TreeRangeWriter& writeRange) const;

    /** The record the trees hold, starting from base: an invalid tree leaves its part of base,
        as does an input tree without "TextConverter". The range trees' summary calls this
        fromRangeTrees; the matrix modulator's description, which reads it, readFromTrees. */
    static DualRangeData readFromTrees (const juce::ValueTree& input, const juce::ValueTree& output,
                                        const TreeRangeReader& readRange, DualRangeData base);

    /** The same from a new record. */
    static DualRangeData readFromTrees (const juce::ValueTree& input, const juce::ValueTree& output,
                                        const TreeRangeReader& readRange);

    juce::String id;
    juce::String mode{ "NormalizedPercentage" };
    bool useMidPositionAsZero = false;
    Range inputRange, outputRange;
};

} // namespace vezu
