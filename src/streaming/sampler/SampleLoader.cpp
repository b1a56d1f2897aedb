/*
 * Streams one sample to one voice without disk access on the audio thread. startNote lets the
 * voice read the preload buffer while the first streaming buffer is filled, and advanceReadIndex
 * swaps the buffers and requests the next block once the voice has passed the end of the current
 * one. getReadBufferRange hands out the samples between those calls and joins two buffers where a
 * block crosses their border. The loading thread does the filling in runJob, or first a voice's
 * pending pre-roll. reset ends the note and leaves the closing of an ordinary file to the
 * Unmapper.
 */
#include "streaming/sampler/SampleLoader.h"

#include "streaming/sampler/StreamingSamplerVoice.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace vezu
{

void SampleLoader::Unmapper::addSound (StreamingSamplerSound* s, bool lowerVoiceCount) noexcept
{
    // The sampler still holds the sound, so the reference never frees it here. With every slot
    // waiting for the thread, the handles stay open until the sound's next release, which loses
    // nothing.
    sounds.hold (s, lowerVoiceCount);
}

SampleThreadPool::Job::JobStatus SampleLoader::Unmapper::runJob()
{
    // A loader job that is still running may be reading the very file to be closed, so the work is
    // put off to a later run.
    if (loader.isRunning())
        return jobNeedsRunningAgain;

    sounds.releaseAll (
        [] (juce::ReferenceCountedObject* o, bool lowerVoiceCount)
        {
            auto* s = static_cast<StreamingSamplerSound*> (o);

            // The count goes down first, because closing does nothing while the file's voice count
            // is above zero.
            if (lowerVoiceCount)
                s->decreaseVoiceCount();

            // Nothing happens while other voices still read the file.
            s->closeFileHandle();
        });

    return jobHasFinished;
}

//==============================================================================
SampleLoader::SampleLoader (SampleThreadPool* p) : Job ("SampleLoader"), unmapper (*this), pool (p)
{
    const juce::ScopedLock sl (lock);
    applyBufferSizes();
}

SampleLoader::~SampleLoader()
{
    // Neither job may run while it is destroyed; the unmapper's work is then done here.
    if (pool != nullptr)
    {
        pool->detachJob (this);
        pool->detachJob (&unmapper);
    }

    unmapper.runJob();
}

void SampleLoader::setBufferSize (int numSamples)
{
    const juce::ScopedLock sl (lock);
    // Negative sizes become 0. The larger of the two sizes applies, so 4096 with a minimum of 8192
    // allocates 8192 samples.
    bufferSize = std::max (0, numSamples);
    applyBufferSizes();
}

void SampleLoader::setMinimumBufferSize (int numSamples)
{
    const juce::ScopedLock sl (lock);
    minimumBufferSize = std::max (0, numSamples);
    applyBufferSizes();
}

void SampleLoader::applyBufferSizes()
{
    const int size = std::max (bufferSize, minimumBufferSize);

    // Large enough buffers are left alone, and with them the current note.
    if (bufferA.getNumSamples() >= size)
        return;

    bufferA.setSize (2, size);
    bufferA.clear();

    if (bufferB.getNumSamples() < size)
    {
        bufferB.setSize (2, size);
        bufferB.clear();
    }

    // Resizing discards what a note was reading, so the pointers return to the loader's own pair
    // and reset ends the note.
    readBuffer.store (&bufferA);
    writeBuffer.store (&bufferB);
    reset();
}

void SampleLoader::setStreamingBufferDataType (bool useFloat)
{
    if (bufferA.isFloatingPoint() == useFloat)
        return;

    const juce::ScopedLock sl (lock);
    // New buffers of length 0 make applyBufferSizes allocate both again at the current size and in
    // the new type.
    bufferA = zevu::ZevuSampleBuffer (useFloat, 2, 0);
    bufferB = zevu::ZevuSampleBuffer (useFloat, 2, 0);
    applyBufferSizes();
}

void SampleLoader::startNote (StreamingSamplerSound* s, int offset)
{
    diskUsage.store (0.0f);
    sound.store (s);
    releaseTail.store (0);
    releaseJumpPending = false;
    startOffset = offset;

    // The running peak belongs to one note, so a value from the previous note must not carry over.
    if (auto* data = s->getReleaseStartData())
        data->runningPeak = 0.0f;

    // The voice starts in the preload buffer while the thread fills bufferA with what follows.
    // With a preload of 8192 samples the first streamed block starts at position 8192, even when
    // the note starts at a later offset.
    readBuffer.store (&s->getPreloadBuffer());
    writeBuffer.store (&bufferA);
    readBufferOffset = 0.0;
    readIndex = static_cast<double> (offset);
    nextBlockPosition.store (s->getPreloadBufferSize());
    // The loading job raises the sound's voice count on its first fill, and this flag records
    // whether it did.
    voiceCounted.store (false);
    entireSampleLoaded = s->isEntireSampleLoaded();

    if (!entireSampleLoaded)
        requestNewData();
}

bool SampleLoader::requestNewData()
{
    // Lowered before the job can run, since runJob skips the fill while the flag is set.
    writeBufferCleared.store (false);

    if (synchronous)
    {
        runJob();
        return true;
    }

    if (isQueued() && pendingVoice.load() == nullptr)
    {
        // The thread has not served the last request: what the voice would read is stale.
        writeBuffer.load()->clear();

        if (pool != nullptr)
            pool->notify();

        // Makes the late job return without filling, so the buffer stays silent until the next
        // request lowers the flag again.
        writeBufferCleared.store (true);
        return false;
    }

    return pool != nullptr && pool->addJob (this);
}

SampleThreadPool::Job::JobStatus SampleLoader::runJob()
{
    if (auto* voice = pendingVoice.load())
    {
        // A reset or deletion of the voice may have dropped the pre-roll meanwhile (and cleared
        // the voice itself).
        int expected = preRollQueued;

        if (preRollState.compare_exchange_strong (expected, preRollRunning))
        {
            preRollThread.store (juce::Thread::getCurrentThreadId());
            voice->runDeferredPreRoll();
            preRollThread.store (nullptr);

            // Cleared before the state: who sees the run end finds no pending voice.
            pendingVoice.store (nullptr);
            preRollState.store (noPreRoll);
        }

        return jobHasFinished;
    }

    if (writeBufferCleared.load())
        return jobHasFinished;

    const double start = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // Only one fill may write at a time. A run that finds another one busy asks to be called
    // again.
    if (loading.exchange (true))
        return jobNeedsRunningAgain;

    fillWriteBuffer();
    loading.store (false);

    const double end = juce::Time::getMillisecondCounterHiRes() * 0.001;

    if (end > lastLoadStart)
    {
        // The share of time spent loading, measured from the start of the previous load. A load
        // that starts 10 ms after the last one and takes 2 ms gives 2 / 12, about 0.17. The
        // highest value is kept until getDiskUsage reads it and sets it back to 0.
        const auto ratio = static_cast<float> ((end - start) / (end - lastLoadStart));
        diskUsage.store (std::max (diskUsage.load(), ratio));
    }

    lastLoadStart = start;
    return jobHasFinished;
}

bool SampleLoader::dropPendingPreRoll() noexcept
{
    int expected = preRollQueued;

    if (preRollState.compare_exchange_strong (expected, noPreRoll))
    {
        pendingVoice.store (nullptr);
        return true;
    }

    // A failed exchange leaves the actual state in expected. The answer is false only for a
    // pre-roll running on another thread; on its own thread, waiting for it would never end.
    return expected != preRollRunning || preRollThread.load() == juce::Thread::getCurrentThreadId();
}

void SampleLoader::finishPendingPreRoll() noexcept
{
    while (!dropPendingPreRoll())
        std::this_thread::yield();
}

void SampleLoader::fillWriteBuffer()
{
    auto* s = sound.load();
    auto* target = writeBuffer.load();

    if (s == nullptr || target == nullptr)
        return;

    // Counted before reading, because fillSampleBuffer writes nothing for a sample that has no
    // voices and is not fully in memory.
    if (!voiceCounted.load())
    {
        s->increaseVoiceCount();
        voiceCounted.store (true);
    }

    const int n = target->getNumSamples();
    const int p = nextBlockPosition.load();
    const int length = s->getSampleLength();
    const bool tail = releaseTail.load() != 0;

    // An active loop never runs out of material, so it can fill the whole buffer at any position.
    // Otherwise the sample's end decides: with 4096 samples wanted at 10000 and a length of 12000,
    // 2000 are read and 2096 cleared.
    if ((s->isLoopEnabled() && s->getLoopEnd() != s->getLoopStart() && !tail) || p + n < length)
    {
        s->fillSampleBuffer (*target, n, p, tail);
    }
    else if (p < length)
    {
        s->fillSampleBuffer (*target, length - p, p, tail);
        target->clearRange (length - p, n - (length - p));
    }
    else
        target->clear();
}

bool SampleLoader::advanceReadIndex (double position)
{
    auto* s = sound.load();
    auto* read = readBuffer.load();

    if (s == nullptr || read == nullptr)
        return true;

    // The voice reports its position only after a block, so the jump requested by
    // jumpToReleaseBuffer is carried out here, once.
    if (releaseJumpPending)
    {
        releaseJumpPending = false;

        if (entireSampleLoaded)
        {
            readIndex = position;
            return true;
        }

        auto* data = s->getReleaseStartData();

        if (data == nullptr)
        {
            readIndex = position - readBufferOffset;
            return true;
        }

        // The release data becomes the read buffer, and streaming goes on right behind it. With
        // the sample start at 1000, the release start at 50000 and 12288 samples of data, the
        // offset is 49000 and the next block starts at 61288.
        readBuffer.store (&data->buffer);
        writeBuffer.store (&bufferA);
        readBufferOffset = static_cast<double> (s->getReleaseStart() - s->getSampleStart());
        readIndex = position - readBufferOffset;
        nextBlockPosition.store (static_cast<int> (readBufferOffset) + data->buffer.getNumSamples());
        return requestNewData();
    }

    readIndex = position - readBufferOffset;

    if (readIndex < static_cast<double> (read->getNumSamples()))
        return true;

    if (entireSampleLoaded)
    {
        const int loopLength = s->getLoopLength();

        if (s->isLoopEnabled() && loopLength > 0)
        {
            // The preload repeats the loop up to its end, so stepping back by whole loops lands on
            // the same material. With 10000 samples, a loop of 3000 and position 14500, the offset
            // grows by 6000 and the index becomes 8500.
            while (readIndex >= static_cast<double> (read->getNumSamples()))
            {
                readBufferOffset += loopLength;
                readIndex = position - readBufferOffset;
            }
        }

        return true;
    }

    // The block requested last becomes the one being read. After a preload of 8192 and with
    // buffers of 4096, position 8200 gives offset 8192, index 8 and a next block at 12288.
    readBufferOffset = static_cast<double> (nextBlockPosition.load());
    nextBlockPosition.store (nextBlockPosition.load() + bufferA.getNumSamples());
    readIndex = position - readBufferOffset;

    // Coming from the preload or the release data the else branch applies, which fits because the
    // first fill went to bufferA.
    if (read == &bufferA)
    {
        readBuffer.store (&bufferB);
        writeBuffer.store (&bufferA);
    }
    else
    {
        readBuffer.store (&bufferA);
        writeBuffer.store (&bufferB);
    }

    return requestNewData();
}

SampleLoader::ReadRange SampleLoader::getReadBufferRange (zevu::ZevuSampleBuffer& temp, double numSamplesNeeded)
{
    auto* read = readBuffer.load();
    auto* s = sound.load();

    if (read == nullptr || s == nullptr)
    {
        temp.clear();
        return { &temp, 0 };
    }

    const double a = readIndex;
    const int first = static_cast<int> (a);
    // One sample more than the last position touched, for interpolation: index 10.5 plus 100.25
    // needed ends at 110.75, so sample 111 must be there too.
    const int last = static_cast<int> (a + numSamplesNeeded) + 1;
    const int size = read->getNumSamples();

    if (last < size)
    {
        if (entireSampleLoaded && s->isReleaseStartEnabled() && s->isLoopEnabled())
        {
            // The loop repeats inside the preload only up to its end: read it as it plays.
            const int count = std::min (temp.getNumSamples(), static_cast<int> (numSamplesNeeded) + 2);
            s->fillSampleBuffer (temp, count, static_cast<int> (readBufferOffset) + first);
            return { &temp, 0 };
        }

        return { read, std::max (0, first) };
    }

    // Crossing the read buffer's end: the rest of it, then what follows it.
    const int from = std::max (0, first);
    // With 4096 samples, index 4000.5 and 200 needed, 96 samples come from this buffer. The
    // remaining 104.5 are rounded up to 105, and one is added for interpolation, so 106 follow.
    const int fromRead = std::max (0, std::min (size - from, temp.getNumSamples()));
    temp.copyFrom (*read, 0, from, fromRead);
    const double remaining = a + numSamplesNeeded - static_cast<double> (size);
    const int wanted =
        std::min (static_cast<int> (std::ceil (std::max (0.0, remaining))) + 1, temp.getNumSamples() - fromRead);

    if (wanted > 0)
    {
        if (entireSampleLoaded)
        {
            const int loopLength = s->getLoopLength();

            // What follows the end of a looped preload equals the material one loop length before
            // that end.
            if (s->isLoopEnabled() && loopLength > 0 && size - loopLength >= 0)
                temp.copyFrom (*read, fromRead, size - loopLength, wanted);
            else
                temp.clearRange (fromRead, wanted);
        }
        else
        {
            auto* write = writeBuffer.load();
            const int fits = std::min (wanted, write->getNumSamples() - fromRead);

            // Silent while the thread is still filling it.
            if (fits > 0 && !loading.load() && !isQueued())
            {
                temp.copyFrom (*write, fromRead, 0, fits);

                if (fits < wanted)
                    temp.clearRange (fromRead + fits, wanted - fits);
            }
            else if (fromRead == 0)
                temp.clear();
            else
                temp.clearRange (fromRead, wanted);
        }
    }

    temp.setOneChannel (read->isOneChannel());
    return { &temp, 0 };
}

void SampleLoader::reset()
{
    releaseTail.store (0);
    releaseJumpPending = false;

    if (auto* s = sound.load())
    {
        // Only a count this loader raised is lowered: a loader that never ran (the sample was in
        // memory, or it was reset before its first job) would take another voice's count, and
        // that voice would then read silence (a sample reads nothing without voices) or lose its
        // open file.
        const bool counted = voiceCounted.exchange (false);

        // Closing has no effect on a monolith, so lowering the count is all there is to do and the
        // Unmapper is not needed.
        if (s->isMonolithic())
        {
            if (counted)
                s->decreaseVoiceCount();
        }
        else
        {
            unmapper.addSound (s, counted);

            if (synchronous || pool == nullptr)
                unmapper.runJob();
            else if (!unmapper.isQueued())
                pool->addJob (&unmapper);
        }
    }

    sound.store (nullptr);
    diskUsage.store (0.0f);
    // A load still in the queue then returns without touching the buffer.
    writeBufferCleared.store (true);
    resetJob();
}

} // namespace vezu
