// The FFT object: preparing, the chunk hop, what the spectrum functions receive, the inverse
// transform's level, its spectrogram drawn by a panel, dumped into files and list slots, and its
// debug view.

#include "runtime/containers/VariantBuffer.h"
#include "runtime/gui/ImageEffects.h"
#include "scripting/api/data/ScriptFFT.h"
#include "scripting/api/data/ScriptFFTDebugComponent.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{
using FFT = ScriptingObjects::ScriptFFT;

// Tests share one script module in a headless host. compile() runs a script that creates the FFT
// object and its helpers, eval() then drives that object from script code, and fft() reaches the
// same object from C++ to read what scripts can't see. Nothing works before compile(), since the
// script variables do not exist until then. State carries over between eval() calls within a test,
// so the order of the calls matters.
struct FFTObject : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    // The prelude stands before onInit, so a test's own code can already use fft, offsets, peaks
    // and sine. Each call compiles the whole script again and so creates another FFT object.
    void compile (const juce::String& onInit)
    {
        // cycles counts periods per 1024 samples, not per buffer: sine(2048, 16) holds 32 periods.
        // The amplitude is 0.5.
        compileScript (
            module,
            "const var fft = Engine.createFFT();\n"
            "const var offsets = [];\n"
            "const var peaks = [];\n"
            "function sine(n, cycles) { var b = Buffer.create(n); var k = 0;"
            " while (k < n) { b[k] = 0.5 * Math.sin(2.0 * Math.PI * cycles * k / 1024.0); k++; } return b; }\n" +
                onInit);
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    // Looked up anew at each call, because a compilation replaces the object; a reference kept
    // across compile() would point to the old one. The result is dereferenced unchecked, so
    // compile() has to come first.
    FFT& fft() { return *FFT::fromVar (eval ("fft")); }
};

TEST_F (FFTObject, PrepareChecksTheSizeAndLimitsTheChannels)
{
    compile ("");

    // This refusal only sets the last error message. Nothing has been prepared yet, so the process
    // call after it finds no buffers and replaces the message with its own.
    eval ("fft.prepare(1000, 1)");
    EXPECT_EQ (fft().getLastErrorMessage(), "powerOfTwoSize must be ... a power of two!");
    EXPECT_TRUE (eval ("fft.process(Buffer.create(64))").isVoid());
    EXPECT_EQ (fft().getLastErrorMessage(), "You must call prepare before process");

    struct Case
    {
        int channels, records;
    };

    // The channel count is limited to 1 to 16: 0 becomes 1, 3 stays and 40 becomes 16. The case of
    // 40 has to stay last, as the check after the loop expects its 16 records.
    for (auto c : { Case{ 0, 1 }, Case{ 3, 3 }, Case{ 40, 16 } })
    {
        eval ("fft.prepare(1024, " + juce::String (c.channels) + ")");
        EXPECT_EQ (fft().getNumChannelRecords(), c.records) << c.channels;
    }

    // A wrong size later keeps the buffers of the last good one.
    eval ("fft.prepare(1000, 2)");
    EXPECT_EQ (fft().getNumChannelRecords(), 16);

    // The spectrogram parameters hold the size as a power of two: 2048 is 2 to the 11th, so
    // FFTSize reads 11.
    eval ("fft.prepare(2048, 1)");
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

    // The hop is the part of the chunk that isn't overlapped: 1024 * (1 - 0.75) = 256, and 1024 /
    // 256 gives an oversampling of 4. An overlap of 2.0 is out of range; its hop of 10 fits a
    // limit of 0.99 (1024 * 0.01 = 10.24), and 1024 / 10 = 102.4 goes up to the next power of two,
    // 128.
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

    // With the rectangular window and a whole number of periods in each chunk, the sine falls into
    // bin 16 alone and keeps its amplitude. A tapered window would spread it over the neighbouring
    // bins.
    eval ("fft.setWindowType(fft.Rectangle)");
    // Kept apart from the buffer given to process, which is made afresh in each call, so the
    // comparison below has an untouched input.
    const auto input = eval ("sine(2048, 16)");
    const auto result = module.getScriptEngine()->evaluate ("fft.process(sine(2048, 16))");
    EXPECT_TRUE (result.isVoid()) << "no inverse: no output";

    // With a hop of 512, chunks start as long as samples are left: the one at 1536 has only 512 of
    // its 1024 samples inside the buffer and is still reported.
    EXPECT_EQ (juce::JSON::toString (eval ("offsets"), true), "[0, 512, 1024, 1536]");
    EXPECT_NEAR ((double) eval ("peaks[0]"), 0.5, 1e-3);

    eval ("offsets.clear()");
    // Without overlap each output sample comes from a single chunk, so the level compared below
    // isn't a sum of several. The magnitude function is still called but leaves the data as it is.
    eval ("fft.setOverlap(0)");
    eval ("fft.setEnableInverseFFT(true)");
    const auto out = eval ("fft.process(sine(2048, 16))");
    auto* b = VariantBuffer::fromVar (out);
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->size(), 2048);

    auto* in = VariantBuffer::fromVar (input);

    // 1023 is the last sample of the first chunk and 1500 lies in the second, so both chunks and
    // the edge between them are covered.
    for (int i : { 3, 100, 1023, 1500 })
        EXPECT_NEAR (b->getReadPointer()[i], 0.5f * in->getReadPointer()[i], 1e-3f) << i;

    // Decibels: silence reads -100.
    eval ("fft.setEnableInverseFFT(false)");
    // Cleared so that peaks[0] belongs to the new function and not to the chunks processed before.
    eval ("peaks.clear()");
    eval ("fft.setMagnitudeFunction(function(data, offset) { peaks.push(data[5]); }, true)");
    eval ("fft.process(Buffer.create(1024))");
    EXPECT_EQ ((double) eval ("peaks[0]"), -100.0);
}

TEST_F (FFTObject, APanelDrawsTheInputSpectrogramTurnedSoThatLowNotesSitLow)
{
    // The black fill makes the brightness measured below come from the spectrogram alone. FFTSize
    // 10 matches the prepared 1024 samples.
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "P.set(\"width\", 40); P.set(\"height\", 100);\n"
             "fft.setEnableSpectrum2D(true);\n"
             "fft.setSpectrum2DParameters({FFTSize: 10, ColourScheme: 0});\n"
             "fft.prepare(1024, 1);\n"
             "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); g.drawFFTSpectrum(fft, [0, 0, 40, 100]); });\n");

    // Only the spectrogram is wanted: no function, and no error either.
    EXPECT_TRUE (eval ("fft.process(sine(16384, 8))").isVoid());
    EXPECT_TRUE (fft().getLastErrorMessage().isEmpty());
    // The argument picks the spectrogram: false is the input, true the output.
    ASSERT_TRUE (fft().getCurrentSpectrum (false).isValid());

    auto* p = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (module.getContent()->getComponent ("P"));
    juce::String error;
    // The paint routine is run here and its drawing recorded; the pixels are made by drawToImage
    // afterwards, so a script error shows up before the image is looked at.
    p->recordPaintRoutine (true, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    const auto image = p->getDrawActionHandler()->drawToImage (40, 100);

    float top = 0.0f, bottom = 0.0f;

    // Rows are taken in pairs from both ends, y and 99 - y, so 50 steps cover all 100 rows of the
    // middle column. Eight periods per 1024 samples is bin 8 of 512, which belongs near the lower
    // edge.
    for (int y = 0; y < 50; ++y)
    {
        top += image.getPixelAt (20, y).getBrightness();
        bottom += image.getPixelAt (20, 99 - y).getBrightness();
    }

    EXPECT_GT (bottom, top * 2.0f);
    // The ratio alone would pass with a black upper half and a hardly visible lower one, so the
    // lower half needs some brightness of its own.
    EXPECT_GT (bottom, 1.0f);
}

TEST_F (FFTObject, TheSpectrumGoesIntoAPngFileOrASlotOfTheList)
{
    // createTempFile only finds an unused name; the folder exists after createDirectory. Its
    // subfolder "missing" is never created, which makes the second path unwritable.
    const auto folder = juce::File::createTempFile ("fft-dump");
    ASSERT_TRUE (folder.createDirectory());
    const auto png = folder.getChildFile ("spectrum.png");

    compile ("fft.setEnableSpectrum2D(true);\n"
             "fft.setUseFallbackEngine(true);\n"
             "fft.setSpectrum2DParameters({FFTSize: 10, ColourScheme: 0});\n"
             "fft.prepare(1024, 1);\n"
             "const var file = FileSystem.fromAbsolutePath(\"" +
             png.getFullPathName() +
             "\");\n"
             "const var unwritable = FileSystem.fromAbsolutePath(\"" +
             folder.getChildFile ("missing/spectrum.png").getFullPathName() + "\");\n");

    // Only the input spectrogram: without a function the output one is never made.
    EXPECT_TRUE (eval ("fft.process(sine(16384, 8))").isVoid());

    struct Case
    {
        const char* call;
        juce::var result;
        const char* message;
    };

    // The rows run in order and build on each other: slot 0 is refused until the list exists, then
    // three slots allow the indices 0 to 2, so 1 works and 3 does not. The last row asks for an
    // image without height and must leave slot 0 empty, which is checked further down.
    const Case cases[] = {
        { "fft.dumpSpectrum(file, false, 64, 200)", true, "" },
        { "fft.dumpSpectrum(0, false, 64, 200)", false, "" }, // no list yet
        { "fft.setUseSpectrumList(3)", juce::var::undefined(), "" },
        { "fft.dumpSpectrum(1, false, 32, 16)", false, "" },
        { "fft.dumpSpectrum(3, false, 32, 16)", false, "" }, // past the list
        { "fft.dumpSpectrum(file, true, 64, 200)", false, "The spectrum was not created" },
        { "fft.dumpSpectrum(unwritable, false, 64, 200)", false, "" },
        { "fft.dumpSpectrum(0, false, 0, 10)", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto before = fft().getLastErrorMessage();
        const auto result = eval (c.call);
        // The type is compared too, because == on juce::var converts its operands: undefined would
        // otherwise pass for false.
        EXPECT_TRUE (result.hasSameTypeAs (c.result) && result == c.result) << c.call << ": " << result.toString();

        // The message is compared only for rows that name one.
        if (*c.message != 0)
        {
            EXPECT_EQ (fft().getLastErrorMessage(), c.message) << c.call;
        }
    }

    // Time along x, frequency up y, the lowest at the bottom, opaque.
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    // dumpSpectrum takes the number of frequencies first and the number of times second, so 64,
    // 200 gives an image 200 wide and 64 high. The later call with the output spectrogram failed
    // and left this file as it was.
    EXPECT_EQ (image.getWidth(), 200);
    EXPECT_EQ (image.getHeight(), 64);
    EXPECT_EQ (image.getPixelAt (100, 0).getAlpha(), 255);

    float top = 0.0f, bottom = 0.0f;

    for (int y = 0; y < 32; ++y)
    {
        top += image.getPixelAt (100, y).getBrightness();
        bottom += image.getPixelAt (100, 63 - y).getBrightness();
    }

    EXPECT_GT (bottom, top * 2.0f);

    // Only the dump of 32 frequencies by 16 times reached the list, so slot 1 is 16 wide and 32
    // high while its neighbours stay empty.
    const auto& list = fft().getSpectrumList();
    ASSERT_EQ (list.size(), 3);
    EXPECT_FALSE (list[0].isValid());
    EXPECT_EQ (list[1].getWidth(), 16);
    EXPECT_EQ (list[1].getHeight(), 32);
    EXPECT_FALSE (list[2].isValid());

    eval ("fft.setUseSpectrumList(0)");
    EXPECT_EQ (fft().getSpectrumList().size(), 0);

    // Sizes a script asks for are checked before anything is allocated.
    struct Refused
    {
        const char* call;
        const char* error;
    };

    // Unlike the size of 1000 in the first test, these requests end the script call with an error,
    // so they go through execute, which returns it as a Result. 65536 is a power of two and fails
    // on the upper limit alone.
    for (auto r : { Refused{ "fft.prepare(65536, 1);", "prepare: powerOfTwoSize must be 32768 or less" },
                    Refused{ "fft.dumpSpectrum(file, false, 100000, 100000);",
                             "dumpSpectrum: 100000 x 100000 pixels are more than the 16777216 an image may hold" },
                    Refused{ "fft.setUseSpectrumList(1000000000);",
                             "setUseSpectrumList: 1000000000 slots are more than the 65536 a list may hold" } })
    {
        const auto result = module.getScriptEngine()->execute (r.call);
        EXPECT_TRUE (result.getErrorMessage().contains (r.error)) << r.call << ": " << result.getErrorMessage();
    }

    EXPECT_EQ (fft().getNumChannelRecords(), 1) << "a refused size keeps the last good one";
    EXPECT_TRUE (module.getScriptEngine()->execute ("fft.setWindowType(fft.Hann);").wasOk())
        << "preparing again uses the last good size";

    folder.deleteRecursively();
}

TEST_F (FFTObject, TheSpectrumImageIsTheSpectrogramThroughTheImageResizerTurned)
{
    compile ("fft.setEnableSpectrum2D(true);\n"
             "fft.setUseFallbackEngine(true);\n"
             "fft.setSpectrum2DParameters({FFTSize: 10, ColourScheme: 0});\n"
             "fft.prepare(1024, 1);\n");
    eval ("fft.process(sine(16384, 8))");

    const auto source = fft().getCurrentSpectrum (false);
    ASSERT_TRUE (source.isValid());

    // The first pair shrinks or stretches the spectrogram; the second keeps its own size, where
    // its width counts the frequencies and its height the times.
    for (auto [frequencies, times] : { std::pair{ 48, 30 }, std::pair{ source.getWidth(), source.getHeight() } })
    {
        const auto image = fft().getSpectrumImage (false, frequencies, times);
        const auto resized = ImageEffects::resize (source, frequencies, times);
        ASSERT_EQ (image.getWidth(), times);
        ASSERT_EQ (image.getHeight(), frequencies);

        // The turn maps column x of the image to row x of the resized spectrogram, and row y to
        // column frequencies - 1 - y. With 48 frequencies the top row 0 reads column 47, the
        // highest, and the bottom row 47 reads column 0. The alpha is set to 255 before comparing
        // because the finished image is opaque.
        for (int y = 0; y < frequencies; ++y)
            for (int x = 0; x < times; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(),
                           resized.getPixelAt (frequencies - 1 - y, x).withAlpha ((juce::uint8) 255).getARGB())
                    << frequencies << " x " << times << " at " << x << ", " << y;
    }
}

TEST_F (FFTObject, TheDebugViewShowsTheSpectrogramsOrSaysTheyAreOff)
{
    compile ("fft.prepare(1024, 1);\n");

    // The view looks its object up by this expression once the script has been compiled again, so
    // it is set before the view is made.
    fft().setCurrentExpression ("fft");
    std::unique_ptr<juce::Component> view (fft().createDebugPopupComponent (nullptr));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getName(), "FFT Display");
    EXPECT_EQ (view->getWidth(), 500);
    EXPECT_EQ (view->getHeight(), 500);

    // Takes a fresh snapshot at each call, so it shows the object's present state. The brightness
    // is weighted by alpha, so that transparent pixels count as nothing.
    auto brightness = [&view] (int y)
    {
        const auto img = view->createComponentSnapshot (view->getLocalBounds());
        float sum = 0.0f;

        for (int x = 0; x < img.getWidth(); ++x)
            sum += img.getPixelAt (x, y).getBrightness() * img.getPixelAt (x, y).getFloatAlpha();

        return sum;
    };

    EXPECT_GT (brightness (250), 1.0f) << "the note across the middle";
    EXPECT_EQ (brightness (100), 0.0f);

    // The output spectrogram needs both the inverse transform and a magnitude function, even one
    // that does nothing; the input one needs neither. Each then fills one half of the 500 rows.
    eval ("fft.setEnableSpectrum2D(true)");
    eval ("fft.setEnableInverseFFT(true)");
    eval ("fft.setMagnitudeFunction(function(data, offset) {}, false)");
    eval ("fft.process(sine(16384, 8))");
    ASSERT_TRUE (fft().getCurrentSpectrum (true).isValid());

    EXPECT_GT (brightness (100), 1.0f) << "the input in the top half";
    EXPECT_GT (brightness (400), 1.0f) << "the output in the bottom half";

    // A recompilation makes a new object: the view finds it by its expression.
    compile ("fft.prepare(512, 1);\n");
    auto* debugView = dynamic_cast<FFT::FFTDebugComponent*> (view.get());
    ASSERT_NE (debugView, nullptr);
    // The view was made for the first object and now has to return the second. That one has no
    // spectrogram enabled, so the note is back in the middle row.
    EXPECT_EQ (debugView->getObject(), &fft());
    EXPECT_GT (brightness (250), 1.0f) << "the new object's note";
}

} // namespace
} // namespace vezu::test
