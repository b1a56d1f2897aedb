/*
 * Builds an OpaqueNode for a range of node types and compares what creation wrote into it with a
 * table of expected values. factsOf() creates the node and copies the checked members into a
 * RecordFacts, which outlives the node. The table holds such a record next to a handwritten one
 * for each type, and a single loop compares them field by field.
 */
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "radedodade/nodes/control/SmoothedParameter.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/core/Mono2Stereo.h"
#include "radedodade/nodes/core/SmootherNode.h"
#include "radedodade/nodes/math/ComplexDataLut.h"
#include "radedodade/nodes/math/Map.h"
#include "radedodade/nodes/math/MathOperations.h"
#include "radedodade/nodes/math/OpNode.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Filled by position, both in factsOf() and in the table, so the order of the fields is part of
// the contract. The four bools are adjacent: swapping two of them still compiles and only shows up
// as wrong expectations. For "core.smoother 1" the row false, true, true, false reads as not
// polyphonic, stored inline, processing events, not normalised.
struct RecordFacts
{
    juce::String description;
    bool poly, inlineStorage, events, normalised;
    juce::StringArray parameters;
};

template <typename T> RecordFacts factsOf()
{
    // Declared before the opaque node, so it exists while create() runs and is destroyed only
    // after the node.
    NodePropertyRegistry::Holder registry;
    OpaqueNode o;
    o.create<T>();

    // The values follow the field order of RecordFacts; the closing {} leaves the parameter list
    // empty for the loop below.
    RecordFacts f{ o.description, o.isPoly, o.isStoredInline(), o.isProcessingVezuEvent, o.isNormalisedModulation, {} };

    // Ids are appended in the order the node lists them, which lets the test check the order as
    // well as the names.
    for (auto& p : o.getParameterList())
        f.parameters.add (p.info.getId());

    return f;
}

// What the node record learns from each node type: description, voices, storage, flags and
// the parameter order after sorting.
TEST (NodeTypeRecords, EachNodeTypeFillsItsRecord)
{
    using namespace math;

    struct Case
    {
        const char* name;
        // Both records are complete before the comparing loop starts, because every factsOf() call
        // runs while the table is initialised. A failure during a node's creation therefore
        // appears without the case name that the loop adds.
        RecordFacts actual, expected;
    };

    // A new row needs the type's description word for word and its parameter ids in list order,
    // with {} for a node without parameters. Polyphony and inline storage are separate facts:
    // "math.tanh 1" is monophonic and inline, "math.add 256" polyphonic and not inline, while
    // "math.table" is neither.
    const Case cases[] = {
        { "math.tanh 1",
          factsOf<OpNode<Operations::tanh, 1>>(),
          { "Applies the tanh function on the signal.", false, true, false, false, { "Value" } } },
        { "math.add 256",
          factsOf<OpNode<Operations::add, 256>>(),
          { "Adds a scalar value to the signal", true, false, false, false, { "Value" } } },
        { "math.map",
          factsOf<map>(),
          { "A math operator that maps a signal from one range to another",
            false,
            true,
            false,
            false,
            { "InputStart", "InputEnd", "OutputStart", "OutputEnd" } } },
        { "math.table",
          factsOf<complex_data_lut<512>>(),
          { "Processes the signal with the table as LUT function", false, false, false, false, {} } },
        { "math.pack",
          factsOf<complex_data_lut<0>>(),
          { "Processes the signal with the slider pack as LUT function", false, false, false, false, {} } },
        { "core.gain 256",
          factsOf<core::gain<256>>(),
          { "A gain module with decibel range and parameter smoothing",
            true,
            false,
            false,
            false,
            { "Gain", "Smoothing", "ResetValue" } } },
        { "core.smoother 1",
          factsOf<core::smoother<1>>(),
          { "Smoothes the input signal using a low pass filter",
            false,
            true,
            true,
            false,
            { "SmoothingTime", "DefaultValue" } } },
        // The table's shaped value runs 0 ... 1 like the peak's, so targets map it onto their range.
        { "core.table",
          factsOf<core::table_node>(),
          { "a (symmetrical) lookup table based waveshaper", false, false, false, true, {} } },
        { "core.peak",
          factsOf<core::peak_node>(),
          { "create a modulation signal from the (absolute) input magnitude", false, false, false, true, {} } },
        { "core.peak_unscaled",
          factsOf<core::peak_unscaled_node>(),
          { "create a raw modulation signal from the input", false, false, false, false, {} } },
        { "core.mono2stereo",
          factsOf<core::mono2stereo>(),
          { "converts a mono signal to a stereo signal (`L->L+R`)", false, true, false, false, {} } },
        { "control.smoothed_parameter 256",
          factsOf<control::smoothed_parameter<256>>(),
          { "Smoothes an incoming modulation signal",
            true,
            false,
            false,
            true,
            { "Value", "SmoothingTime", "Enabled" } } },
        { "control.smoothed_parameter_unscaled 1",
          factsOf<control::smoothed_parameter_unscaled<1>>(),
          { "Smoothes an incoming modulation signal",
            false,
            false,
            false,
            false,
            { "Value", "SmoothingTime", "Enabled" } } },
        // No output, but the pack nodes declare their values normalised, as the other pack nodes do.
        { "control.pack_resizer",
          factsOf<wrap::data<control::pack_resizer, data::dynamic::sliderpack>>(),
          { "Dynamically resizes a slider pack", false, false, false, true, { "NumSliders" } } },
        { "control.pack2_writer",
          factsOf<wrap::data<control::pack_writer<2>, data::dynamic::sliderpack>>(),
          { "Writes the values from the parameter sliders into a slider pack",
            false,
            false,
            false,
            true,
            { "Value1", "Value2" } } },
    };

    for (const auto& c : cases)
    {
        // The checks are the same for each row, so the name is what tells which node type failed.
        // EXPECT rather than ASSERT lets the remaining fields and rows still be compared after a
        // mismatch.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.actual.description, c.expected.description);
        EXPECT_EQ (c.actual.poly, c.expected.poly);
        EXPECT_EQ (c.actual.inlineStorage, c.expected.inlineStorage);
        EXPECT_EQ (c.actual.events, c.expected.events);
        EXPECT_EQ (c.actual.normalised, c.expected.normalised);
        // Array equality depends on order: "Smoothing" listed ahead of "Gain" would fail the
        // "core.gain 256" row even with the same three ids.
        EXPECT_EQ (c.actual.parameters, c.expected.parameters);
    }
}

} // namespace
} // namespace radedodade
