/*
 * Feeds constant values through the math operator nodes and the map node and compares the results
 * with tables of expected values. A helper runs one operation through a block, a mono frame or a
 * stereo frame, so a single table row checks that the three ways agree. Other tests cover tanh to
 * the bit, the parameter an operator publishes, values that belong to one voice, allocations and a
 * value set from a second thread. The map tests set the node through its parameter list, in the
 * order input start, input end, output start, output end.
 */
#include "radedodade/nodes/math/Map.h"
#include "radedodade/nodes/math/MathOperations.h"
#include "radedodade/nodes/math/OpNode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace radedodade::math
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

enum class Path
{
    block,
    monoFrame,
    stereoFrame
};

/** Runs x through a fresh node with "Value" v on one path; blocks use three channels of 19
    samples so the vector code's tails run too. */
template <typename Op> float run (float v, float x, Path path)
{
    OpNode<Op, 1> node;
    node.setValue (v);

    if (path == Path::monoFrame)
    {
        MonoFrame f{ x };
        node.processFrame (f);
        return f[0];
    }

    if (path == Path::stereoFrame)
    {
        StereoFrame f{ x, x };
        node.processFrame (f);
        // NaN never equals itself, so two NaN channels need a test of their own to count as
        // agreeing.
        EXPECT_TRUE (f[0] == f[1] || (std::isnan (f[0]) && std::isnan (f[1])));
        return f[1];
    }

    // 19 is no multiple of 4 or 8 and leaves 3 samples over with either width.
    constexpr int n = 19;
    float a[n], b[n], c[n];
    std::fill (a, a + n, x);
    std::fill (b, b + n, x);
    std::fill (c, c + n, x);
    float* channels[] = { a, b, c };
    ProcessDataDyn d;
    d.channels = channels;
    d.numChannels = 3;
    d.numSamples = n;
    node.process (d);

    // Every sample of the three channels must match the last one of the third, so returning that
    // one value speaks for the whole block.
    for (auto* ch : channels)
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE (ch[i] == c[n - 1] || (std::isnan (ch[i]) && std::isnan (c[n - 1])));

    return c[n - 1];
}

// One row of the operator table. All operations share the signature of run, so one array can hold
// them side by side.
struct OpCase
{
    const char* name;
    float (*f) (float, float, Path);
    float value, input, expected;
};

// Expands to the first two fields of a row, so OP (add) gives "add" and &run<Operations::add>, and
// the name in the trace cannot drift from the function tested.
#define OP(name) #name, &run < Operations::name>

TEST (MathOperatorNodes, EveryOperatorGivesTheSameResultInBlocksAndFrames)
{
    const float tanh1 = 0.7615942f;

    // div gives 0.3 / 0.5 = 0.6 but 0 for a value that is zero, negative or NaN; infinity with
    // value 0 gives NaN, as infinity times 0 does. fmod with value 0 passes the input. intensity
    // follows 1 - V + V * x, so 0.5 and 0.5 give 0.75, and pi multiplies x by V and pi, so 2 and 1
    // give 6.2831855.
    const OpCase cases[] = {
        { OP (add), 0.25f, 0.0f, 0.25f },      { OP (sub), 0.25f, 1.0f, 0.75f },
        { OP (mul), 0.5f, -0.8f, -0.4f },      { OP (div), 0.5f, 0.3f, 0.6f },
        { OP (div), 0.0f, 0.3f, 0.0f },        { OP (div), -2.0f, 0.3f, 0.0f },
        { OP (div), nan, 0.3f, 0.0f },         { OP (div), 0.0f, std::numeric_limits<float>::infinity(), nan },
        { OP (tanh), 1.0f, 1.0f, tanh1 },      { OP (tanh), 1.0f, -1.0f, -tanh1 },
        { OP (tanh), 0.0f, 0.7f, 0.0f },       { OP (fmod), 0.0f, 0.3f, 0.3f },
        { OP (fmod), 1.0f, 2.5f, 0.5f },       { OP (fmod), 1.0f, -2.5f, -0.5f },
        { OP (clip), 0.5f, 0.8f, 0.5f },       { OP (clip), 0.5f, -0.9f, -0.5f },
        { OP (clip), 0.5f, 0.3f, 0.3f },       { OP (square), 0.0f, -3.0f, 9.0f },
        { OP (sqrt), 0.0f, 0.25f, 0.5f },      { OP (sqrt), 0.0f, -1.0f, nan },
        { OP (pow), 2.0f, 3.0f, 9.0f },        { OP (pow), 0.5f, -4.0f, nan },
        { OP (intensity), 0.0f, 0.3f, 1.0f },  { OP (intensity), 1.0f, 0.3f, 0.3f },
        { OP (intensity), 0.5f, 0.5f, 0.75f }, { OP (fill1), 0.0f, 0.3f, 1.0f },
        { OP (clear), 0.0f, 0.3f, 0.0f },      { OP (sin), 2.0f, 0.5f, std::sin (0.5f) },
        { OP (pi), 2.0f, 1.0f, 6.2831855f },   { OP (sig2mod), 0.0f, -1.0f, 0.0f },
        { OP (sig2mod), 0.0f, 0.0f, 0.5f },    { OP (mod2sig), 0.0f, 0.25f, -0.5f },
        { OP (rect), 0.0f, 0.5f, 1.0f },       { OP (rect), 0.0f, 0.49999f, 0.0f },
        { OP (mod_inv), 0.0f, 0.25f, 0.75f },  { OP (inv), 0.0f, 0.25f, -0.25f },
        { OP (abs), 0.0f, -0.25f, 0.25f },
    };

    for (const auto& c : cases)
    {
        for (auto path : { Path::block, Path::monoFrame, Path::stereoFrame })
        {
            SCOPED_TRACE (::testing::Message()
                          << c.name << " V=" << c.value << " x=" << c.input << " path " << (int) path);
            const float y = c.f (c.value, c.input, path);

            if (std::isnan (c.expected))
                EXPECT_TRUE (std::isnan (y)) << y;
            else
                EXPECT_FLOAT_EQ (y, c.expected);
        }
    }
}

#undef OP

// tanh is the correctly rounded single-precision function of V * x, to the bit, in blocks, both
// frame kinds and the polyphonic node: the hard cases nearest a midpoint, the ends, and a sweep.
TEST (MathOperatorNodes, TanhIsCorrectlyRoundedOnEveryPath)
{
    // Copying the bytes gives the exact float for a bit pattern; a pointer cast would break the
    // aliasing rules.
    const auto fromBits = [] (uint32_t b)
    {
        float f;
        std::memcpy (&f, &b, sizeof f);
        return f;
    };

    struct Case
    {
        float value, input, expected;
    };

    std::vector<Case> cases = {
        { 1.0f, fromBits (0x3ac37de2u), fromBits (0x3ac37dd9u) },
        { 1.0f, -fromBits (0x3eee0566u), -fromBits (0x3ede3cbeu) },
        { 1.0f, fromBits (0x40acb4d0u), fromBits (0x3f7ffd50u) },
        { 2.0f, fromBits (0x3f20b67fu) / 2.0f, fromBits (0x3f0e786bu) }, // V scales first
        { 1.0f, 1.0e-20f, 1.0e-20f },
        { 1.0f, -0.0f, -0.0f },
        { 1.0f, fromBits (0x41102cb4u), 1.0f },
        { 1.0f, -std::numeric_limits<float>::infinity(), -1.0f },
        { 1.0f, nan, nan },
    };

    // Adds 115 inputs from -4 to 3.98 for each of three values. The product is formed in float
    // first and only then widened, so the double tanh, rounded back to float, is the reference for
    // the rounded single-precision product.
    for (const float v : { 1.0f, 0.7f, 3.0f })
        for (int k = -400; k <= 400; k += 7)
        {
            const float x = (float) k * 0.01f;
            cases.push_back ({ v, x, (float) std::tanh ((double) (v * x)) });
        }

    // Comparing bytes tells -0 from 0, which == does not; for NaN only the kind matters, not its
    // payload.
    const auto same = [] (float a, float b)
    { return std::isnan (b) ? std::isnan (a) : std::memcmp (&a, &b, sizeof a) == 0; };
    int mismatches = 0;

    for (const auto& c : cases)
    {
        // The polyphonic node runs without prepare, on one channel of 21 samples; the sample
        // compared below is the last, beyond the last full group of 4 or 8.
        OpNode<Operations::tanh, 256> poly;
        poly.setValue (c.value);
        float samples[21];
        std::fill (std::begin (samples), std::end (samples), c.input);
        float* channels[] = { samples };
        ProcessDataDyn d;
        d.channels = channels;
        d.numChannels = 1;
        d.numSamples = 21;
        poly.process (d);

        for (auto path : { Path::block, Path::monoFrame, Path::stereoFrame })
        {
            const float y = run<Operations::tanh> (c.value, c.input, path);

            // The count rises on each mismatch, but only the first five print, so a broken tanh
            // does not flood the log. The polyphonic check below shares the count.
            if (!same (y, c.expected) && ++mismatches <= 5)
                ADD_FAILURE() << "V=" << c.value << " x=" << std::hexfloat << c.input << " path " << (int) path << ": "
                              << y << ", not " << c.expected;
        }

        if (!same (samples[20], c.expected) && ++mismatches <= 5)
            ADD_FAILURE() << "polyphonic V=" << c.value << " x=" << std::hexfloat << c.input << ": " << samples[20];
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (MathOperatorNodes, DescribeThemselvesWithTheirDefaultsAndOneValueParameter)
{
    OpNode<Operations::pi, 1> pi;
    ParameterDataList list;
    pi.createParameters (list);

    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0].info.getId(), "Value");
    EXPECT_EQ (list[0].info.index, 0);
    // The default of 2 lies above the range's maximum of 1, so it must not be limited to the
    // range.
    EXPECT_EQ (list[0].info.defaultValue, 2.0f);
    EXPECT_EQ (list[0].info.min, 0.0f);
    EXPECT_EQ (list[0].info.max, 1.0f);

    // Calling the published callback must reach the node itself, not only the list entry.
    list[0].callback.call (0.5);
    EXPECT_EQ (pi.getValue(), 0.5f);

    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_STREQ ((OpNode<Operations::tanh, 256>::getDescription()), "Applies the tanh function on the signal.");
    EXPECT_EQ ((OpNode<Operations::mod_inv, 1>::getNodeTypeId().toString()), "mod_inv");

    // The operation names itself; its 1- and 256-voice nodes give the same id.
    EXPECT_EQ (Operations::sig2mod::getId().toString(), "sig2mod");
    EXPECT_EQ ((OpNode<Operations::sig2mod, 1>::getNodeTypeId()), (OpNode<Operations::sig2mod, 256>::getNodeTypeId()));
    EXPECT_EQ (Operations::sig2mod::getId(), (OpNode<Operations::sig2mod, 1>::getNodeTypeId()));
    EXPECT_TRUE ((OpNode<Operations::mul, 256>::isPolyphonic()));
    EXPECT_FALSE ((OpNode<Operations::mul, 1>::isPolyphonic()));
}

TEST (MathOperatorNodes, APolyphonicValueSetWhileAVoiceRendersChangesOnlyThatVoice)
{
    PolyHandler handler (true);
    OpNode<Operations::mul, 256> node;
    PrepareSpecs ps;
    ps.sampleRate = 48000.0;
    ps.blockSize = 64;
    ps.numChannels = 1;
    // The node is given a pointer to the handler, so the handler is declared first and outlives
    // it.
    ps.voiceIndex = &handler;
    node.prepare (ps);

    node.setValue (0.5); // no voice renders: every voice
    {
        PolyHandler::ScopedVoiceSetter voice (handler, 3);
        node.setValue (2.0);
        EXPECT_EQ (node.getValue(), 2.0f);
    }

    // The voices next to 3 and the first and last of the 256 must still hold 0.5.
    for (int v : { 0, 2, 4, 255 })
    {
        PolyHandler::ScopedVoiceSetter voice (handler, v);
        MonoFrame f{ 1.0f };
        node.processFrame (f);
        EXPECT_EQ (f[0], 0.5f) << "voice " << v;
    }

    // Voice 3 stays current to the end of the test, so both the block and the getValue after the
    // reset read its value of 2.
    PolyHandler::ScopedVoiceSetter voice (handler, 3);
    float x[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float* ch[] = { x };
    ProcessDataDyn d;
    d.channels = ch;
    d.numChannels = 1;
    d.numSamples = 4;
    node.process (d);
    EXPECT_EQ (x[3], 2.0f);

    node.reset(); // a reset keeps the values
    EXPECT_EQ (node.getValue(), 2.0f);
}

TEST (MathOperatorNodes, ProcessingAllocatesNothing)
{
    OpNode<Operations::tanh, 256> tanhNode;
    OpNode<Operations::add, 1> addNode;
    map mapNode;
    float x[64] = {};
    // Both channels point at the same buffer, so the samples are processed twice; only allocations
    // are counted here, not results.
    float* ch[] = { x, x };
    ProcessDataDyn d;
    d.channels = ch;
    d.numChannels = 2;
    d.numSamples = 64;
    StereoFrame f{ 0.1f, 0.2f };

    // Nodes and buffers are built before the counter starts; the setters run inside its scope, so
    // they may not allocate either.
    vezu::test::ScopedAllocationCounter allocations;
    tanhNode.setValue (0.7);
    tanhNode.process (d);
    tanhNode.processFrame (f);
    addNode.setValue (0.1);
    addNode.process (d);
    mapNode.setInputEnd (0.5);
    mapNode.process (d);
    mapNode.processFrame (f);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
}

TEST (MathOperatorNodes, ValueSetOnAnotherThreadWhileProcessingIsRaceFree)
{
    OpNode<Operations::add, 256> node;
    float x[16] = {};
    float* ch[] = { x };
    ProcessDataDyn d;
    d.channels = ch;
    d.numChannels = 1;
    d.numSamples = 16;

    std::thread setter (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                node.setValue (i % 2 == 0 ? 0.0 : 1.0);
        });

    for (int i = 0; i < 2000; ++i)
    {
        // add works in place, so the buffer is cleared each time; otherwise the values would pile
        // up and 0 and 1 would no longer be the only valid results.
        std::fill (x, x + 16, 0.0f);
        node.process (d);
        EXPECT_TRUE (x[0] == 0.0f || x[0] == 1.0f);
    }

    setter.join();
}

//==============================================================================

struct MapCase
{
    float inputStart, inputEnd, outputStart, outputEnd, input, expected;
};

TEST (MathMapNode, MapsTheInputRangeOntoTheOutputRange)
{
    // x minus InputStart is limited to the input span and then scaled: for 0.2 to 0.6 and x = 0.3,
    // a quarter of the span moves an output of 1 to 0 down to 0.75. For the reversed input 1 to 0,
    // x = 0.5 lies below the start, so the limited distance is 0.
    const MapCase cases[] = {
        { 0.0f, 1.0f, 0.0f, 1.0f, 0.3f, 0.3f }, // defaults pass 0 .. 1
        { 0.0f, 1.0f, 0.0f, 1.0f, 1.7f, 1.0f }, // and limit the rest
        { 0.0f, 1.0f, 0.0f, 1.0f, -0.2f, 0.0f },  { 0.2f, 0.6f, 0.0f, 1.0f, 0.4f, 0.5f },
        { 0.2f, 0.6f, 0.0f, 1.0f, 0.1f, 0.0f },   { 0.2f, 0.6f, 0.0f, 1.0f, 0.9f, 1.0f },
        { 0.5f, 0.5f, 0.25f, 1.0f, 0.9f, 0.25f }, // an empty input range gives OutputStart
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f },   // a reversed one leaves OutputStart only above its start
        { 0.2f, 0.6f, 1.0f, 0.0f, 0.3f, 0.75f },  // a reversed output range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.inputStart << " " << c.inputEnd << " " << c.outputStart << " "
                                           << c.outputEnd << " x=" << c.input);
        map m;
        ParameterDataList list;
        m.createParameters (list);
        ASSERT_EQ (list.size(), 4);

        const float values[] = { c.inputStart, c.inputEnd, c.outputStart, c.outputEnd };
        for (int i = 0; i < 4; ++i)
            list[i].callback.call (values[i]);

        MonoFrame f{ c.input };
        m.processFrame (f);
        EXPECT_FLOAT_EQ (f[0], c.expected);

        float x[3] = { c.input, c.input, c.input };
        float* ch[] = { x };
        ProcessDataDyn d;
        d.channels = ch;
        d.numChannels = 1;
        d.numSamples = 3;
        m.process (d);
        EXPECT_FLOAT_EQ (x[2], c.expected);
    }
}

// The scale is the quotient of the spans, not the output span times the reciprocal of the input
// one: the two differ in the last bit for many ranges (-0.4 over -0.3 among them).
TEST (MathMapNode, TheScaleIsTheQuotientOfTheSpans)
{
    const float ranges[][4] = {
        { 0.0f, 0.7f, 0.0f, 0.3f }, { 0.1f, 0.9f, 0.2f, 0.5f }, { -1.0f, 2.0f, 0.0f, 1.0f }, { 0.3f, 0.0f, 1.0f, 0.6f }
    };

    for (const auto& r : ranges)
    {
        map m;
        ParameterDataList list;
        m.createParameters (list);
        for (int i = 0; i < 4; ++i)
            list[i].callback.call (r[i]);

        // The expected value is built in float, step by step, because the comparison is exact. For
        // the last range d is -0.3, scale is -0.4 / -0.3 = 1.333 and range is 0.3, so x = 0.5
        // gives 1 + 1.333 * 0.2 = 1.267.
        const float d = r[1] - r[0];
        const float scale = (r[3] - r[2]) / d;
        const float range = d > 0.0f ? d : -d;

        for (int k = 0; k <= 64; ++k)
        {
            // 65 points from -1 to 2, so the input passes both limits for all ranges but the
            // third, which spans exactly that.
            const float x = -1.0f + 3.0f * (float) k / 64.0f;
            MonoFrame f{ x };
            m.processFrame (f);
            ASSERT_EQ (f[0], r[2] + scale * std::min (std::max (x - r[0], 0.0f), range))
                << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " x=" << x;
        }
    }
}

} // namespace
} // namespace radedodade::math
