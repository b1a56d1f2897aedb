// The display-buffer holder of nodes: becoming the buffer's writer, keeping it in step with the
// node's prepare, and writing from the audio thread only while the buffer's shape is safe.

#include "radedodade/data/DisplayBufferBase.h"
#include "runtime/containers/ComplexDataTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace radedodade::data
{
namespace
{

using holder = display_buffer_base<1>;

void displayBufferBaseHand (holder& h, vezu::ComplexDataUIBase* object)
{
    // As a slot does: under the object's write lock.
    const vezu::SimpleReadWriteLock::ScopedWriteLock sl (object->getDataLock());
    h.setExternalData (diza::ExternalData (object), 0);
}

TEST (DisplayBufferBase, TakesTheBufferAsItsWriterAndGivesItTheSpecsItWasPreparedWith)
{
    vezu::SimpleRingBuffer::Ptr rb (new vezu::SimpleRingBuffer());
    rb->setRingBufferSize (1, 1024);

    holder h;
    h.prepare ({ 48000.0, 64, 2, nullptr });
    displayBufferBaseHand (h, rb.get());

    EXPECT_EQ (h.getRingBuffer(), rb.get());
    EXPECT_EQ (rb->getCurrentWriter(), &h);
    EXPECT_EQ (rb->getPropertyTypeId(), 1000);
    EXPECT_EQ (rb->getNumChannels(), 2) << "the stored specs are applied to new data";
    EXPECT_EQ (rb->getNumSamples(), 1024) << "the length stays";
    EXPECT_EQ (rb->getSamplerate(), 48000.0);

    EXPECT_TRUE (h.updateBuffer (0.5, 16));
    EXPECT_EQ (rb->getNumAvailable(), 16);
    EXPECT_FALSE (h.updateBuffer (0.5, 0));

    // Other data drops the buffer: no writer, nothing written.
    vezu::SampleLookupTable table;
    displayBufferBaseHand (h, &table);
    EXPECT_EQ (h.getRingBuffer(), nullptr);
    EXPECT_EQ (rb->getCurrentWriter(), nullptr);
    EXPECT_FALSE (h.updateBuffer (0.5, 16));
    EXPECT_EQ (rb->getNumAvailable(), 16);

    displayBufferBaseHand (h, rb.get());
    {
        holder other;
        displayBufferBaseHand (other, rb.get());
        EXPECT_EQ (rb->getCurrentWriter(), &other);
    }
    EXPECT_EQ (rb->getCurrentWriter(), nullptr) << "a destroyed holder leaves the buffer";
}

TEST (DisplayBufferBase, AnInactiveBufferTakesOnlyItsWritersValues)
{
    vezu::SimpleRingBuffer::Ptr rb (new vezu::SimpleRingBuffer());
    rb->setRingBufferSize (1, 1024);

    holder first, second;
    displayBufferBaseHand (first, rb.get());
    displayBufferBaseHand (second, rb.get());

    rb->setActive (false);
    EXPECT_FALSE (first.updateBuffer (1.0, 4));
    EXPECT_TRUE (second.updateBuffer (1.0, 4));

    rb->setActive (true);
    EXPECT_TRUE (first.updateBuffer (1.0, 4));
    EXPECT_EQ (rb->getNumAvailable(), 8);
}

TEST (DisplayBufferBase, WritesNothingWhileAnotherThreadHoldsTheDataLock)
{
    vezu::SimpleRingBuffer::Ptr rb (new vezu::SimpleRingBuffer());
    rb->setRingBufferSize (1, 1024);

    holder h;
    displayBufferBaseHand (h, rb.get());

    std::atomic<bool> locked{ false }, done{ false };
    std::thread resizer (
        [&]
        {
            const vezu::SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
            locked = true;

            while (!done)
                std::this_thread::yield();
        });

    while (!locked)
        std::this_thread::yield();

    EXPECT_FALSE (h.updateBuffer (1.0, 8));
    EXPECT_EQ (rb->getNumAvailable(), 0);

    done = true;
    resizer.join();

    // The lock's own writer may write (a resize that fills the buffer, say).
    {
        const vezu::SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        EXPECT_TRUE (h.updateBuffer (1.0, 8));
    }

    EXPECT_EQ (rb->getNumAvailable(), 8);
}

} // namespace
} // namespace radedodade::data
