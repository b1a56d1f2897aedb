// The display ring buffer: block, value and cycle writes, the read copy, resizing with its
// announcement, property objects by type id, and the text form.

#include "runtime/containers/SimpleRingBuffer.h"

#include "runtime/containers/VariantBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Gives every sample its own value, so a comparison also reveals a sample that landed in the wrong
// place.
std::vector<float> ramp (int n, float offset = 0.0f)
{
    std::vector<float> v ((size_t) n);

    for (int i = 0; i < n; ++i)
        v[(size_t) i] = offset + (float) i;

    return v;
}

void writeBlock (SimpleRingBuffer& rb, const std::vector<float>& block)
{
    const float* channels[] = { block.data() };
    rb.write (channels, 1, (int) block.size());
}

SimpleRingBuffer::Ptr mono (int length)
{
    SimpleRingBuffer::Ptr rb (new SimpleRingBuffer());
    rb->setRingBufferSize (1, length);
    return rb;
}

// Fills from the start of the ring, so it reaches the wanted index only when the write index is 0
// or stands at the ring's end. The filler value -1 is also what a later check expects at a
// position the write under test has not touched.
void moveWriteIndexTo (SimpleRingBuffer& rb, int index)
{
    writeBlock (rb, std::vector<float> ((size_t) index, -1.0f));
    juce::AudioSampleBuffer scratch (rb.getNumChannels(), rb.getNumSamples());
    rb.read (scratch); // resets the available count
    ASSERT_EQ (rb.getWriteIndex(), index);
}

TEST (SimpleRingBuffer, BlockWritesWrapAtTheEnd)
{
    struct Case
    {
        // expectedIndex is worked by hand: 500 + 20 passes 512 by 8, 1200 is two full rings and
        // 176 more, and 3 + 512 comes back to 3.
        int start, blockLength, expectedIndex;
    };

    // A write that ends at the ring's end leaves the index at the length, which stands for 0.
    for (const auto& c : { Case{ 500, 20, 8 }, Case{ 500, 12, 512 }, Case{ 0, 1200, 176 }, Case{ 3, 512, 3 } })
    {
        SCOPED_TRACE (testing::Message() << c.start << " + " << c.blockLength);
        auto rb = mono (512);
        moveWriteIndexTo (*rb, c.start);
        const int availableBefore = rb->getNumAvailable();

        const auto block = ramp (c.blockLength);
        writeBlock (*rb, block);

        EXPECT_EQ (rb->getWriteIndex(), c.expectedIndex);
        // The available count is not capped at the ring's size: a block of 1200 adds 1200 to it.
        EXPECT_EQ (rb->getNumAvailable(), availableBefore + c.blockLength);

        const auto& ring = rb->getWriteBuffer();

        if (c.blockLength > 512)
        {
            // Past the first wrap only the start of the remainder fits, in storage order.
            const int before = 512 - c.start;

            // For the block of 1200 from 0, the ring ends up with block samples 512 to 1023.
            // Samples 1024 to 1199 are not stored, although the write index and the available
            // count include them.
            for (int k = 0; k < 512; ++k)
                ASSERT_EQ (ring.getSample (0, k), block[(size_t) (before + k)]) << k;
        }
        else
        {
            for (int i = 0; i < c.blockLength; ++i)
                ASSERT_EQ (ring.getSample (0, (c.start + i) % 512), block[(size_t) i]) << i;
        }
    }
}

TEST (SimpleRingBuffer, AWriteIndexAtTheEndStandsForTheStart)
{
    auto rb = mono (512);
    moveWriteIndexTo (*rb, 500);
    writeBlock (*rb, ramp (12));
    ASSERT_EQ (rb->getWriteIndex(), 512);

    writeBlock (*rb, ramp (4, 100.0f));
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 0), 100.0f) << "the next block starts at sample 0";
    EXPECT_EQ (rb->getWriteIndex(), 4);

    // The helper counts from the start of the ring, so the index of 4 has to go back to 0 first.
    rb->clear();
    moveWriteIndexTo (*rb, 500);
    writeBlock (*rb, ramp (12));
    rb->write (0.75);
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 0), 0.75f) << "so does the next single value";
    EXPECT_EQ (rb->getWriteIndex(), 1);
}

TEST (SimpleRingBuffer, ValueWritesGoThroughTheRepeatedWrite)
{
    auto rb = mono (512);
    moveWriteIndexTo (*rb, 500);
    // Twelve values fill 500 to 511 and eight fill 0 to 7. The positions checked below are the two
    // edges of both runs.
    rb->write (0.5, 20);

    const auto& ring = rb->getWriteBuffer();
    EXPECT_EQ (rb->getWriteIndex(), 8);

    for (int i : { 500, 511, 0, 7 })
        EXPECT_EQ (ring.getSample (0, i), 0.5f) << i;

    EXPECT_EQ (ring.getSample (0, 8), -1.0f) << "what was there before stays";

    rb->write (0.25); // a single value lands at the write index
    EXPECT_EQ (ring.getSample (0, 8), 0.25f);
    EXPECT_EQ (rb->getWriteIndex(), 9);
}

TEST (SimpleRingBuffer, ReadingUnwrapsLongRingsAndCleansTheCopy)
{
    for (int length : { 2048, 4096 })
    {
        SCOPED_TRACE (length);
        auto rb = mono (length);
        writeBlock (*rb, ramp (length));
        // After a full block the index stands at the ring's end, so 100 fillers go to 0 to 99. The
        // next ramp then starts at 100 and wraps, which puts its value length - 100 at sample 0.
        moveWriteIndexTo (*rb, 100);
        writeBlock (*rb, ramp (length));
        // The three values replace ramp values 0, 1 and 2 at samples 100 to 102. The last one is a
        // denormal as a float; all three have to read back as zero.
        rb->write (std::numeric_limits<double>::quiet_NaN());
        rb->write (std::numeric_limits<double>::infinity());
        rb->write (1.0e-40);

        juce::AudioSampleBuffer copy (1, length);
        EXPECT_EQ (rb->read (copy), length + 3);
        EXPECT_EQ (rb->read (copy), 0) << "nothing written since";

        // The ring holds ramp values at positions 100 ... and three bad values at 100 ... 102.
        const float* d = copy.getReadPointer (0);
        const bool unwrapped = length >= 4096;
        // Unwrapped, the copy starts at the write index 103, where ramp value 3 is the oldest. The
        // 2048 ring is copied in storage order, so it starts with 2048 - 100 = 1948.
        EXPECT_EQ (d[0], unwrapped ? 3.0f : (float) (length - 100)) << "oldest first only for long rings";

        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (d[i]) && (d[i] == 0.0f || std::abs (d[i]) >= 1.0f)) << i;
    }
}

TEST (SimpleRingBuffer, AReadCopyIsNeverTornByAWriteOnAnotherThread)
{
    // Every write fills the whole ring with one value: a copy that mixes two writes shows two.
    constexpr int length = 512;
    auto rb = mono (length);
    std::atomic<bool> done{ false };
    std::atomic<bool> started{ false };

    std::thread writer (
        [&]
        {
            // k runs from 1 to 1000 and starts again, so it is never 0 and a zero in the copy can
            // only mean that nothing was copied.
            for (int k = 1; !done.load(); k = k % 1000 + 1)
            {
                rb->write ((double) k, length);
                started.store (true);
            }
        });

    while (!started.load())
        std::this_thread::yield();

    juce::AudioSampleBuffer copy (1, length);
    int mixed = 0, copied = 0;

    // The writer holds the lock nearly all the time, so a busy machine can let a run of reads all
    // find it taken: they go on until one got through (or the ceiling).
    const auto end = juce::Time::getMillisecondCounter() + 20000;

    for (int i = 0; (i < 2000 || copied == 0) && juce::Time::getMillisecondCounter() < end; ++i)
    {
        // A read that finds the data lock busy copies nothing and leaves the zeros.
        copy.clear();
        rb->read (copy);
        const float* d = copy.getReadPointer (0);
        // Without the clear above, the result of an earlier successful read would be counted
        // again.
        copied += d[0] != 0.0f ? 1 : 0;

        for (int s = 1; s < length; ++s)
        {
            if (d[s] != d[0])
            {
                ++mixed;
                break;
            }
        }
    }

    done.store (true);
    writer.join();
    EXPECT_EQ (mixed, 0);
    EXPECT_GT (copied, 0);
}

TEST (SimpleRingBuffer, CycleModeWrapsAtTheCycle)
{
    auto rb = mono (512);
    // The cycle is 100 samples long and the next write goes to 90: values 1 to 10 fill 90 to 99,
    // and 11 to 30 wrap to 0 to 19, leaving the position at 20.
    rb->setCycleLength (100.0, 90.0);
    const int indexBefore = rb->getWriteIndex();

    const auto block = ramp (30, 1.0f);
    writeBlock (*rb, block);

    const auto& ring = rb->getWriteBuffer();
    EXPECT_EQ (ring.getSample (0, 90), 1.0f);
    EXPECT_EQ (ring.getSample (0, 99), 10.0f);
    EXPECT_EQ (ring.getSample (0, 0), 11.0f);
    EXPECT_EQ (ring.getSample (0, 19), 30.0f);
    EXPECT_DOUBLE_EQ (rb->getCyclePosition(), 20.0);
    // In cycle mode the ordinary write index and available count stand still; the cycle position
    // takes their place.
    EXPECT_EQ (rb->getWriteIndex(), indexBefore);
    EXPECT_EQ (rb->getNumAvailable(), 0);
    EXPECT_EQ (rb->getReadLength(), 100);
}

// Counts the resize announcements and can answer one with another resize from inside the callback.
// It stays registered for its whole lifetime, so it must be destroyed before the buffer it refers
// to.
struct ResizeCounter : public ComplexDataUIUpdaterBase::EventListener
{
    explicit ResizeCounter (SimpleRingBuffer& b) : rb (b) { rb.getUpdater().addEventListener (this); }
    ~ResizeCounter() override { rb.getUpdater().removeEventListener (this); }

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override
    {
        if (t != ComplexDataUIUpdaterBase::EventType::SourceRedirected)
            return;

        ++count;

        if (resizeAgain)
            rb.setRingBufferSize (1, 1024);
    }

    SimpleRingBuffer& rb;
    int count = 0;
    bool resizeAgain = false;
};

TEST (SimpleRingBuffer, ResizingIsValidatedAndAnnouncedOnce)
{
    SimpleRingBuffer::Ptr rb (new SimpleRingBuffer());
    EXPECT_EQ (rb->getNumSamples(), 0) << "a new buffer has no ring";

    ResizeCounter counter (*rb);
    // Out-of-range shapes are corrected, not refused: 3 channels become 2 and 100 samples become
    // 512.
    rb->setRingBufferSize (3, 100);
    EXPECT_EQ (rb->getNumChannels(), 2);
    EXPECT_EQ (rb->getNumSamples(), 512);
    EXPECT_EQ (counter.count, 1);

    rb->setRingBufferSize (2, 512);
    EXPECT_EQ (counter.count, 1) << "the same shape is no change";

    // The read copy follows the ring, in script buffers.
    EXPECT_EQ (rb->getReadBuffer().getNumChannels(), 2);
    EXPECT_EQ (rb->getReadBuffer().getNumSamples(), 512);
    const auto objects = rb->getReadBufferObjects();
    ASSERT_EQ (objects.size(), 2);
    // Equal pointers show that the script buffer refers to the read copy's own memory and does not
    // duplicate it.
    EXPECT_EQ (VariantBuffer::fromVar (objects[1])->getReadPointer(), rb->getReadBuffer().getReadPointer (1));

    counter.resizeAgain = true;
    // The listener asks for 1024 while 2048 is being announced. The inner size wins, and the count
    // rises by one for both changes together.
    rb->setRingBufferSize (1, 2048);
    EXPECT_EQ (counter.count, 2) << "a resize inside the announcement is not announced again";
    EXPECT_EQ (rb->getNumSamples(), 1024);
}

TEST (SimpleRingBuffer, AnEventRefreshesTheReadCopyBeforeTheDisplaysHearOfIt)
{
    auto rb = mono (512);
    writeBlock (*rb, ramp (512));
    // The test never calls read itself, so the ramp can only have reached the read copy through
    // this synchronous event.
    rb->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, 1.0f,
                                           juce::sendNotificationSync, true);

    EXPECT_EQ (rb->getReadBuffer().getSample (0, 300), 300.0f);
}

struct Spectrum : public SimpleRingBuffer::PropertyObject
{
    using PropertyObject::PropertyObject;
    int getClassIndex() const override { return 4711; }
};

TEST (SimpleRingBuffer, PropertyObjectsFollowTheTypeIdAndUnknownKindsFallBack)
{
    // Registration is static, shared by all buffers, and maps the id to a function that builds the
    // object. An id nobody registered gives a null pointer here, while a buffer that refreshes
    // with such an id gets an object of class index 0.
    SimpleRingBuffer::registerPropertyObjectType (4711,
                                                  [] (SimpleRingBuffer::WriterBase* w) { return new Spectrum (w); });
    EXPECT_EQ (SimpleRingBuffer::createPropertyObject (1234, nullptr), nullptr);

    SimpleRingBuffer::Ptr rb (new SimpleRingBuffer());
    SimpleRingBuffer::WriterBase writer;
    rb->setCurrentWriter (&writer);

    rb->setPropertyTypeId (4711);
    rb->refreshPropertyObject();
    const auto first = rb->getPropertyObject();
    EXPECT_EQ (first->getClassIndex(), 4711);
    EXPECT_EQ (first->getWriter(), &writer);

    rb->refreshPropertyObject();
    EXPECT_EQ (rb->getPropertyObject(), first) << "the same kind keeps its object";

    rb->setPropertyTypeId (3001); // nobody registered it here
    rb->refreshPropertyObject();
    EXPECT_EQ (rb->getPropertyObject()->getClassIndex(), 0);
}

TEST (SimpleRingBuffer, PropertiesKeepTheirOrderAndSizeALiveBuffer)
{
    auto rb = mono (512);
    rb->setProperty ("Custom", 1);
    rb->setProperty ("BufferLength", 0);
    // Setting a property again replaces its value but keeps its first place in the list.
    rb->setProperty ("Custom", 2);

    EXPECT_EQ (rb->getPropertyList(), (juce::Array<juce::Identifier>{ "Custom", "BufferLength" }));
    EXPECT_EQ ((int) rb->getProperty ("Custom"), 2);
    EXPECT_EQ (rb->getNumSamples(), 512) << "0 is stored but does not resize";

    rb->setProperty ("BufferLength", 1024);
    EXPECT_EQ (rb->getNumSamples(), 1024);
    EXPECT_EQ ((int) rb->getProperty ("BufferLength"), 1024);

    // A number as text, as a tree read from XML holds it, sizes the buffer too; other text not.
    rb->setProperty ("BufferLength", "2048");
    EXPECT_EQ (rb->getNumSamples(), 2048);
    rb->setProperty ("NumChannels", "2");
    EXPECT_EQ (rb->getNumChannels(), 2);
    rb->setProperty ("BufferLength", "long");
    EXPECT_EQ (rb->getNumSamples(), 2048);
}

TEST (SimpleRingBuffer, ThePathUsesOnePointPerGroupOfSamples)
{
    auto rb = mono (1024);
    // 1024 samples across a width of 256 make groups of four, hence 256 points. The iterator also
    // reports the path's start, so the loop below counts line elements only.
    writeBlock (*rb, std::vector<float> (1024, 0.5f));
    rb->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged, 1.0f,
                                           juce::sendNotificationSync, true);

    const auto p =
        rb->getPropertyObject()->createPath ({ 0, 1024 }, { 0.0f, 1.0f }, { 0.0f, 0.0f, 256.0f, 100.0f }, 0.0);
    int lines = 0;

    for (juce::Path::Iterator it (p); it.next();)
        lines += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;

    EXPECT_EQ (lines, 257) << "256 points and the closing point";
    const auto bounds = p.getBounds();
    EXPECT_NEAR (bounds.getWidth(), 256.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 100.0f, 0.01f);

    SimpleRingBuffer::Ptr empty (new SimpleRingBuffer());
    EXPECT_TRUE (empty->getPropertyObject()->createPath ({ 0, 10 }, { 0.0f, 1.0f }, { 0, 0, 10, 10 }, 0.0).isEmpty());
}

TEST (SimpleRingBuffer, AnyTextReadsBackAsNothing)
{
    SimpleRingBuffer rb;
    rb.setRingBufferSize (1, 1024);
    const float one = 1.0f;
    const float* channels[] = { &one };
    // A written sample makes sure the text stays empty even when the ring holds data.
    rb.write (channels, 1, 1);
    EXPECT_TRUE (rb.toBase64String().isEmpty());

    for (const juce::String text : { "", "AAAA", "{not base-64 at all" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (rb.fromBase64String (text)) << "no text form, so nothing to fail on";
        EXPECT_EQ (rb.getNumSamples(), 1024);
        EXPECT_EQ (rb.getNumChannels(), 1);
        EXPECT_TRUE (rb.toBase64String().isEmpty());
    }
}

} // namespace
} // namespace vezu
