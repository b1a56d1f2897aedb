// The complex data objects: their text forms, bad text from outside, and the audio file's
// sample and loop ranges.

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>

namespace vezu
{
namespace
{

TEST (ComplexDataTypes, TextFormsRoundTripAndBadTextChangesNothing)
{
    SliderPackData pack;
    pack.setNumSliders (3);
    pack.setValue (1, 0.25f);
    // The pack has sliders 0 to 2, so index 7 must neither write nor grow it; the count of 3 after
    // the round trip confirms that.
    pack.setValue (7, 0.5f); // outside: ignored

    SliderPackData packCopy;
    ASSERT_TRUE (packCopy.fromBase64String (pack.toBase64String()));
    EXPECT_EQ (packCopy.getNumSliders(), 3);
    EXPECT_EQ (packCopy.getValue (1), 0.25f);

    // 0.126 is 12.6 percent and is shown rounded to a whole number.
    EXPECT_EQ (Table::getDefaultTextValue (0.126f), "13%");
}

TEST (ComplexDataTypes, AudioFileRangesStayInsideTheLoadedData)
{
    MultiChannelAudioBuffer file;
    juce::AudioBuffer<float> samples (2, 1000);
    samples.clear();
    // The reference given here becomes the object's text form: toBase64String returns it as it is,
    // not encoded samples.
    file.setLoadedData (samples, 44100.0, "{PROJECT_FOLDER}a.wav");

    EXPECT_EQ (file.toBase64String(), "{PROJECT_FOLDER}a.wav");
    EXPECT_EQ (file.getCurrentRange(), juce::Range<int> (0, 1000));
    EXPECT_EQ (file.getLoopRange(), juce::Range<int> (0, 1000));

    struct Case
    {
        juce::Range<int> range, loop, expectedRange, expectedLoop;
    };

    // Ranges are clamped to the 1000 loaded samples, and the loop is then clamped to the range. A
    // loop of 50 to 800 inside 100 to 500 becomes 100 to 500. A range wholly past the end
    // collapses to an empty one at 1000 and takes the loop with it.
    const Case cases[] = {
        { { 100, 500 }, { 50, 800 }, { 100, 500 }, { 100, 500 } },
        { { -20, 5000 }, { 10, 20 }, { 0, 1000 }, { 10, 20 } },
        { { 1500, 2000 }, { 0, 10 }, { 1000, 1000 }, { 1000, 1000 } },
    };

    for (const auto& c : cases)
    {
        // The range goes first because the loop is limited by it. The object is reused between
        // rows, so a narrow or empty range must not keep the next one from widening again.
        file.setRange (c.range);
        file.setLoopRange (c.loop);
        EXPECT_EQ (file.getCurrentRange(), c.expectedRange);
        EXPECT_EQ (file.getLoopRange(), c.expectedLoop);
    }

    juce::AudioBuffer<float> copy;
    double rate = 0.0;
    // The last row left an empty range; 10 to 30 is measured against the loaded data again and
    // gives 20 samples.
    file.setRange ({ 10, 30 });
    file.copyCurrentRange (copy, rate);
    EXPECT_EQ (copy.getNumSamples(), 20);
    EXPECT_EQ (rate, 44100.0);

    // Without a provider a reference cannot load: no samples, the text stays.
    EXPECT_FALSE (file.fromBase64String ("{PROJECT_FOLDER}b.wav"));
    // A failed load also drops the samples loaded before, so old audio is not left under the new
    // reference.
    EXPECT_EQ (file.getTotalRange().getLength(), 0);
    EXPECT_EQ (file.toBase64String(), "{PROJECT_FOLDER}b.wav");
    EXPECT_FALSE (file.fromBase64String ("")) << "an empty reference loads nothing";
    EXPECT_EQ (file.toBase64String(), "");
}

TEST (ComplexDataTypes, RingBufferWritesWrapAndResizeClamps)
{
    SimpleRingBuffer rb;
    // The request is out of bounds both ways: 4 channels are cut to 2, and 10 samples are raised
    // to 512.
    rb.setRingBufferSize (4, 10);
    EXPECT_EQ (rb.getNumChannels(), 2);
    EXPECT_EQ (rb.getNumSamples(), 512);

    // 514 samples go into a buffer of 512: the index wraps to 514 - 512 = 2, and the second
    // channel receives the value too.
    rb.write (0.5, 514);
    EXPECT_EQ (rb.getWriteBuffer().getSample (1, 1), 0.5f);
    EXPECT_EQ (rb.getWriteIndex(), 2);
}

} // namespace
} // namespace vezu

namespace vezu
{
namespace
{

TEST (ComplexDataTypes, ExternalDataCreatesTheFiveKinds)
{
    using T = diza::ExternalData::DataType;

    for (auto t : { T::Table, T::SliderPack, T::AudioFile, T::FilterCoefficients, T::DisplayBuffer })
    {
        // create returns a raw pointer, and the Ptr takes the reference that frees the object
        // again.
        ComplexDataUIBase::Ptr o (diza::ExternalData::create (t));
        EXPECT_NE (o, nullptr) << (int) t;
    }

    // The temporary Ptr lives until the end of the expression, long enough for the cast pointer to
    // be compared.
    EXPECT_NE (
        dynamic_cast<SimpleRingBuffer*> (ComplexDataUIBase::Ptr (diza::ExternalData::create (T::DisplayBuffer)).get()),
        nullptr);
    // Values just outside the kinds, at either end, must give null instead of some object.
    EXPECT_EQ (diza::ExternalData::create (T::numDataTypes), nullptr);
    EXPECT_EQ (diza::ExternalData::create (static_cast<T> (-1)), nullptr);
}

} // namespace
} // namespace vezu
