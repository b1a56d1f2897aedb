// The FFT object: preparing, the chunk hop, what the spectrum functions receive, the inverse
// transform's level, and its spectrogram drawn by a panel.

#include "engine/EngineTestSupport.h"

#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/ScriptFFT.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{
using FFT = ScriptingObjects::ScriptFFT;

// Drives the FFT object from real script code and reads the results back in C++. compile puts a
// fixed opening before a test's own text, with the object fft, the arrays offsets and peaks and a
// sine generator; eval then runs single calls in the same engine, and fft() gives the C++ object
// behind the script's constant. Magnitude functions written in script push what they receive into
// the two arrays, which is how a test sees the chunks. compile has to run first, as everything
// else relies on its globals.
struct FFTObject : ::testing::Test
{
    // Declared before module, which is constructed with its address and must be destroyed before
    // it.
    HeadlessMainController mc;
    JavascriptMidiProcessor module{ &mc, "Script" };

    // The sine has a peak of 0.5, and its cycles are counted per 1024 samples whatever the length,
    // so sine(2048, 16) holds 32 periods. A failed ASSERT leaves only this function; the calling
    // test carries on.
    void compile (const juce::String& onInit)
    {
        ASSERT_TRUE (module.splitScriptIntoCallbacks (
            "const var fft = Engine.createFFT();\n"
            "const var offsets = [];\n"
            "const var peaks = [];\n"
            "function sine(n, cycles) { var b = Buffer.create(n); var k = 0;"
            " while (k < n) { b[k] = 0.5 * Math.sin(2.0 * Math.PI * cycles * k / 1024.0); k++; } return b; }\n" +
            onInit +
            "\nfunction onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
            "function onTimer() {}\nfunction onControl(c, value) {}\n"));
        module.compileScript();
        ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    FFT& fft() { return *FFT::fromVar (eval ("fft")); }
};

TEST_F (FFTObject, PrepareChecksTheSizeAndLimitsTheChannels)
{
    compile ("");

    eval ("fft.prepare(1000, 1)");
    EXPECT_EQ (fft().getLastErrorMessage(), "powerOfTwoSize must be ... a power of two!");
    // The refused size has prepared nothing, so process has no buffers to work with and reports
    // that instead.
    EXPECT_TRUE (eval ("fft.process(Buffer.create(64))").isVoid());
    EXPECT_EQ (fft().getLastErrorMessage(), "You must call prepare before process");

    struct Case
    {
        int channels, records;
    };

    // The channel count is brought into 1 to 16: 0 becomes 1, 3 stays and 40 becomes 16.
    for (auto c : { Case{ 0, 1 }, Case{ 3, 3 }, Case{ 40, 16 } })
    {
        eval ("fft.prepare(1024, " + juce::String (c.channels) + ")");
        EXPECT_EQ (fft().getNumChannelRecords(), c.records) << c.channels;
    }

    // A wrong size later keeps the buffers of the last good one.
    eval ("fft.prepare(1000, 2)");
    EXPECT_EQ (fft().getNumChannelRecords(), 16);

    eval ("fft.prepare(2048, 1)");
    // FFTSize is the exponent, not the length: 2048 is 2 to the power of 11.
    EXPECT_EQ ((int) eval ("fft.getSpectrum2DParameters().FFTSize"), 11);
}

TEST_F (FFTObject, OverlapSetsTheHopAndTheSpectrogramOversampling)
{
    compile ("fft.prepare(1024, 1);");

    struct Case
    {
        double overlap;
        int hop, oversampling;
    };

    // The hop is the part of the 1024 samples not overlapped: 0.75 leaves 256, and 1024 / 256
    // gives an oversampling of 4. An overlap of 2.0 must not bring the hop to zero or below; it
    // stays at 10, and the oversampling is 128, the next power of two above 1024 / 10.
    for (auto c : { Case{ 0.0, 1024, 1 }, Case{ 0.5, 512, 2 }, Case{ 0.75, 256, 4 }, Case{ 2.0, 10, 128 } })
    {
        eval ("fft.setOverlap(" + juce::String (c.overlap) + ")");
        EXPECT_EQ (fft().getHopSize(), c.hop) << c.overlap;
        EXPECT_EQ ((int) eval ("fft.getSpectrum2DParameters().Oversampling"), c.oversampling) << c.overlap;
    }
}

TEST_F (FFTObject, TheMagnitudeFunctionSeesEveryChunkAndTheInverseGivesHalfTheLevel)
{
    // 16 cycles per 1024 samples: bin 16 holds the sine's amplitude.
    compile (
        "fft.setMagnitudeFunction(function(data, offset) { offsets.push(offset); peaks.push(data[16]); }, false);\n"
        "fft.setOverlap(0.5);\n"
        "fft.prepare(1024, 1);\n");

    // A whole number of cycles fits the chunk, so without a tapering window the sine stays in bin
    // 16 at its full 0.5.
    eval ("fft.setWindowType(fft.Rectangle)");
    const auto input = eval ("sine(2048, 16)");
    const auto result = module.getScriptEngine()->evaluate ("fft.process(sine(2048, 16))");
    EXPECT_TRUE (result.isVoid()) << "no inverse: no output";

    // One chunk starts every 512 samples for as long as there is input, even the one at 1536,
    // which has only 512 samples left.
    EXPECT_EQ (juce::JSON::toString (eval ("offsets"), true), "[0, 512, 1024, 1536]");
    EXPECT_NEAR ((double) eval ("peaks[0]"), 0.5, 1e-3);

    eval ("offsets.clear()");
    // Without overlap each output sample lies in one chunk only, so the level compared below is
    // that of the inverse transform alone.
    eval ("fft.setOverlap(0)");
    eval ("fft.setEnableInverseFFT(true)");
    const auto out = eval ("fft.process(sine(2048, 16))");
    auto* b = VariantBuffer::fromVar (out);
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->size(), 2048);

    auto* in = VariantBuffer::fromVar (input);

    // The first three indexes lie in the first chunk, 1023 being its last sample, and 1500 lies in
    // the second.
    for (int i : { 3, 100, 1023, 1500 })
        EXPECT_NEAR (b->getReadPointer()[i], 0.5f * in->getReadPointer()[i], 1e-3f) << i;

    // Decibels: silence reads -100.
    eval ("fft.setEnableInverseFFT(false)");
    eval ("peaks.clear()");
    eval ("fft.setMagnitudeFunction(function(data, offset) { peaks.push(data[5]); }, true)");
    eval ("fft.process(Buffer.create(1024))");
    // An exact comparison, because this is a fixed floor; the logarithm of zero itself would be
    // minus infinity.
    EXPECT_EQ ((double) eval ("peaks[0]"), -100.0);
}

TEST_F (FFTObject, APanelDrawsTheInputSpectrogramTurnedSoThatLowNotesSitLow)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "P.set(\"width\", 40); P.set(\"height\", 100);\n"
             "fft.setEnableSpectrum2D(true);\n"
             "fft.setSpectrum2DParameters({FFTSize: 10, ColourScheme: 0});\n"
             "fft.prepare(1024, 1);\n"
             "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); g.drawFFTSpectrum(fft, [0, 0, 40, 100]); });\n");

    // Only the spectrogram is wanted: no function, and no error either.
    EXPECT_TRUE (eval ("fft.process(sine(16384, 8))").isVoid());
    EXPECT_TRUE (fft().getLastErrorMessage().isEmpty());
    ASSERT_TRUE (fft().getCurrentSpectrum (false).isValid());

    auto* p =
        dynamic_cast<ScriptingApi::Content::ScriptPanel*> (module.getScriptingContent()->getComponentWithName ("P"));
    juce::String error;
    // Recording only collects the draw actions; the pixels come from drawToImage below, so the
    // order matters.
    p->recordPaintRoutine (true, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    const auto image = p->getDrawActionHandler()->drawToImage (40, 100);

    float top = 0.0f, bottom = 0.0f;

    // Samples one column in the middle of the image, the upper half from the top down and the
    // lower half from the bottom up.
    for (int y = 0; y < 50; ++y)
    {
        top += image.getPixelAt (20, y).getBrightness();
        bottom += image.getPixelAt (20, 99 - y).getBrightness();
    }

    // At 8 cycles per 1024 samples the sine sits near the low end of the spectrum and must light
    // the lower half. The ratio alone would hold for an almost black image, so the next line also
    // asks for some absolute brightness.
    EXPECT_GT (bottom, top * 2.0f);
    EXPECT_GT (bottom, 1.0f);
}

} // namespace
} // namespace vezu::test
