// The ring buffer property object factory: each of its eight type ids gives its own kind with
// its set-up, any other id gives null, and a ring buffer gets the kind its writer asks for.

#include "radedodade/core/RingBufferPropertyObjects.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct PlainWriter : public SimpleRingBuffer::WriterBase
{
};

TEST (RingBufferPropertyObjects, EachTypeIdGivesItsOwnKindAndOtherIdsGiveNull)
{
    PlainWriter writer;

    const struct
    {
        int typeId;
        int bufferLength, numChannels; // 0: not set up
    } cases[] = { { 1000, 65536, 1 }, { 2001, 0, 0 },    { 2002, 0, 0 }, { 2003, 0, 0 },
                  { 3001, 0, 0 },     { 3002, 8192, 1 }, { 3003, 0, 0 }, { 9000, 0, 0 } };

    for (const auto& c : cases)
    {
        SimpleRingBuffer::PropertyObject::Ptr p (createRingBufferPropertyObject (c.typeId, &writer));
        ASSERT_NE (p, nullptr) << c.typeId;
        EXPECT_EQ (p->getClassIndex(), c.typeId);
        EXPECT_EQ (p->getWriter(), &writer) << c.typeId;

        if (c.bufferLength != 0)
        {
            EXPECT_EQ ((int) p->getProperty ("BufferLength"), c.bufferLength) << c.typeId;
            EXPECT_EQ ((int) p->getProperty ("NumChannels"), c.numChannels) << c.typeId;
        }
    }

    for (const int other : { 0, 1234, 2000, -1 })
        EXPECT_EQ (createRingBufferPropertyObject (other, &writer), nullptr) << other;
}

// Once registered, a buffer whose writer asks for one of the kinds gets it.
TEST (RingBufferPropertyObjects, ARingBufferGetsTheKindItsWriterAsksFor)
{
    registerRingBufferPropertyObjects();

    for (const int typeId : { 1000, 2001, 2003, 9000 })
    {
        SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
        PlainWriter writer;
        rb->setPropertyTypeId (typeId);
        rb->setCurrentWriter (&writer);
        rb->refreshPropertyObject();
        EXPECT_EQ (rb->getPropertyObject()->getClassIndex(), typeId);
    }
}

// A buffer that already has a shape takes the one its new kind allows at once.
TEST (RingBufferPropertyObjects, ABufferTakesTheShapeItsNewKindAllows)
{
    registerRingBufferPropertyObjects();

    const struct
    {
        int typeId;
        int channelsBefore, samplesBefore, channels, samples;
    } cases[] = {
        { 3003, 1, 65536, 2, 32768 }, // goniometer: two channels, at most 32768
        { 3003, 1, 100, 2, 512 },     // and at least 512
        { 3003, 2, 4096, 2, 4096 },   // an allowed shape stays
        { 2003, 2, 4096, 1, 10 },     // the flexible envelope's ten values
        { 2001, 2, 300, 1, 1024 },    { 3002, 2, 4096, 2, 4096 },
    };

    for (const auto& c : cases)
    {
        SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
        rb->setRingBufferSize (c.channelsBefore, c.samplesBefore);
        PlainWriter writer;
        rb->setCurrentWriter (&writer);
        rb->setPropertyTypeId (c.typeId);
        rb->refreshPropertyObject();
        ASSERT_EQ (rb->getPropertyObject()->getClassIndex(), c.typeId);
        EXPECT_EQ (rb->getNumChannels(), c.channels) << c.typeId << " " << c.samplesBefore;
        EXPECT_EQ (rb->getNumSamples(), c.samples) << c.typeId << " " << c.samplesBefore;
    }
}

} // namespace
} // namespace vezu
