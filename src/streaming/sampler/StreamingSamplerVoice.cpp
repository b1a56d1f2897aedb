/*
 * Plays a streamed sample into output blocks at a variable speed, with an optional time stretcher
 * and a crossfade into release material. A note needs setPitchFactor, then startNote, and a block
 * advance before each rendered block. renderNextBlock then gets a range from the loader, mixes in
 * the release while one is fading, interpolates, stretches if asked, and last moves both its own
 * position and the loader's read index. The position counts source samples from the sample start
 * and is negative during a start delay. While a deferred pre-roll is pending, the loading thread
 * owns this state and rendering gives silence.
 */
#include "streaming/sampler/StreamingSamplerVoice.h"

#include "runtime/threading/AudioThreadMark.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

StreamingSamplerVoice::StreamingSamplerVoice (SampleThreadPool* pool) : loader (pool)
{
    // Gives getSampleRate() a usable value before prepareToPlay, since startNote divides by it.
    setCurrentPlaybackSampleRate (44100.0);
}

StreamingSamplerVoice::~StreamingSamplerVoice()
{
    // A deferred pre-roll works on this voice: it ends first.
    loader.finishPendingPreRoll();

    // The pool may be gone already: release the sample here.
    loader.setSynchronous (true);
    loader.reset();
}

void StreamingSamplerVoice::prepareToPlay (double sampleRate, int blockSize)
{
    if (sampleRate == -1.0)
        return;

    // Eight blocks match maxStreamingPitchFactor: 512 output samples at speed 8 step over 4096
    // source samples. The two numbers must change together.
    loader.setMinimumBufferSize (8 * blockSize);
    setCurrentPlaybackSampleRate (sampleRate);

    // Enough for a block at the highest streaming speed, with the fraction and the next sample.
    const int needed = static_cast<int> (maxStreamingPitchFactor) * blockSize + 16;
    // A pre-roll reads the stretcher's latency at the highest ratio in one go.
    const int preRollLength = 3 * 4096 + 16;
    // With blocks of 512, needed is 8 * 512 + 16 = 4112 and the pre-roll length of 12304 wins; the
    // block size decides from above 1536 samples.
    conversionScratch.setSize (2, std::max (needed, preRollLength));
    preRollScratch.setSize (2, preRollLength);
    // Twice the block suffices because setStretchRatio caps the ratio at 2, so 512 output samples
    // take at most 1024 input samples.
    ownStretchBuffer.setSize (2, 2 * blockSize + 16);
    ownFloatBuffer.ensureSize (std::max (needed, preRollLength), 1.5);
    ownInt16Buffer.ensureSize (std::max (needed, preRollLength), 1.5);

    if (timeStretcher.isEnabled())
        timeStretcher.configure (2, sampleRate);
}

void StreamingSamplerVoice::setTimeStretchEnabled (bool shouldStretch, const juce::String& engineId)
{
    timeStretcher.setEnabled (shouldStretch, engineId);
    // Lifts the switch-off that renderNextBlock sets when it finds no usable pre-roll mode;
    // without this the voice would stay unstretched.
    stretcherSwitchedOff.store (false);

    if (shouldStretch)
    {
        timeStretcher.setResampleBuffer (1.0, nullptr, 0);

        // Configured here, so that the first stretched note does not allocate on the audio thread.
        if (getSampleRate() > 0.0)
            timeStretcher.configure (2, getSampleRate());
    }
}

void StreamingSamplerVoice::setStretchRatio (double ratio) noexcept
{
    // The upper limit of 2 also bounds the stretcher's input per block, on which the size of
    // ownStretchBuffer rests.
    stretchRatio.store (juce::jlimit (TimeStretcher::minimumRatio, 2.0, TimeStretcher::limitRatio (ratio)));
}

void StreamingSamplerVoice::setTemporaryVoiceBuffers (zevu::ZevuSampleBuffer* voiceBuffer,
                                                      juce::AudioBuffer<float>* newStretchBuffer)
{
    // Both pointers are borrowed and kept, so the buffers must outlive their use here or be
    // replaced first. Null is allowed: the voice then falls back on its own buffers.
    tempVoiceBuffer = voiceBuffer;
    stretchBuffer = newStretchBuffer;
}

void StreamingSamplerVoice::setLoaderBufferSize (int numSamples)
{
    const juce::ScopedLock sl (loader.getLoaderLock());
    loader.setBufferSize (numSamples);
}

zevu::ZevuSampleBuffer& StreamingSamplerVoice::getTemporaryBuffer() noexcept
{
    // Monolithic sounds are read as 16-bit integers, others as float. A shared buffer of the other
    // kind is passed over, so the sample format stays the one the sound calls for.
    const bool wantsFloat = currentSound == nullptr || !currentSound->isMonolithic();

    if (tempVoiceBuffer != nullptr && tempVoiceBuffer->isFloatingPoint() == wantsFloat)
        return *tempVoiceBuffer;

    return wantsFloat ? ownFloatBuffer : ownInt16Buffer;
}

void StreamingSamplerVoice::setPitchFactor (int midiNote, int rootNote, StreamingSamplerSound* sound,
                                            double globalPitchFactor)
{
    // Starts afresh from the global factor. startNote multiplies the rate ratio into this value
    // and resetVoice sets it to zero, so this must be called before each startNote; otherwise the
    // ratio piles up or the speed stays zero.
    pitchFactor = globalPitchFactor;

    // Equal temperament: note 67 on root 60 gives 2^(7/12), about 1.498, and an octave up gives 2.
    if (midiNote != rootNote)
        pitchFactor *= std::pow (2.0, static_cast<double> (midiNote - rootNote) / 12.0);

    if (sound == nullptr || !sound->isEntireSampleLoaded())
        pitchFactor = std::min (pitchFactor, maxStreamingPitchFactor);
}

void StreamingSamplerVoice::startNote (int, float, juce::SynthesiserSound* s, int)
{
    auto* sound = dynamic_cast<StreamingSamplerSound*> (s);

    // A null sound, one of another type or an empty one leaves the voice inactive, and
    // renderNextBlock then returns early.
    if (sound == nullptr || sound->getSampleLength() < 1)
    {
        resetVoice();
        return;
    }

    currentSound = sound;
    loader.startNote (sound, startOffset);
    // setStartDelay overwrites this position, so it has to come after startNote.
    position = static_cast<double> (startOffset);

    const double rate = sound->getSampleRate();
    // Corrects for differing rates: a 48000 Hz sample on a 44100 Hz output steps about 1.088
    // source samples per output sample.
    pitchFactor *= rate > 0.0 ? rate / getSampleRate() : 1.0;

    // Capped a second time because the rate ratio can lift the speed over the limit again: a
    // factor of 8 with a 96000 Hz sample at 48000 Hz would be 16.
    if (!sound->isEntireSampleLoaded())
        pitchFactor = std::min (pitchFactor, maxStreamingPitchFactor);

    startPitchFactor = pitchFactor;
    // The stretcher is started by the first rendered block that gets past the start delay, not
    // here.
    stretcherNeedsStart = isTimeStretchEnabled();
    releaseStartPending = false;
    releaseFadeLength = 0;
    releaseFadeRemaining = 0.0;
    releaseGain = 1.0f;
    active = 1;
}

void StreamingSamplerVoice::stopNote (float, bool)
{
    // Cuts the note at once, whatever the tail-off flag says. The null sound is what stops
    // renderNextBlock; a fading end goes through triggerReleaseStart instead.
    clearCurrentNote();
    currentSound = nullptr;
    loader.reset();
}

void StreamingSamplerVoice::resetVoice()
{
    // A deferred pre-roll works on this voice's state. Another thread (a reset while the audio
    // is suspended) lets it end first; the audio thread cannot wait and drops one not begun.
    if (AudioThreadMark::isCurrentThreadAudio())
        loader.dropPendingPreRoll();
    else
        loader.finishPendingPreRoll();

    releaseFadeLength = 0;
    releaseFadeRemaining = 0.0;
    releaseStartPending = false;
    position = 0.0;
    pitchFactor = 0.0;
    active = 0;
    loader.reset();
    clearCurrentNote();
    currentSound = nullptr;
}

bool StreamingSamplerVoice::triggerReleaseStart()
{
    // Without release material there is nothing to cross into.
    if (currentSound == nullptr || currentSound->getReleaseStartData() == nullptr)
        return false;

    // Release and loop points are offsets in the whole sample, while the position counts from the
    // sample start, hence the subtractions below.
    const int p = juce::roundToInt (position);
    const int sampleStart = currentSound->getSampleStart();

    // With sample start 1000, release start 9000 and loop start 5000, position 3000 is accepted
    // because it is below 8000. Position 8500 is accepted only with looping on, where the position
    // keeps growing past the loop instead of wrapping. A request already pending stays true.
    if (p < currentSound->getReleaseStart() - sampleStart ||
        (currentSound->isLoopEnabled() && p > currentSound->getLoopStart() - sampleStart))
        releaseStartPending = true;

    return releaseStartPending;
}

void StreamingSamplerVoice::preRoll()
{
    if (currentSound == nullptr)
        return;

    const double ratio = stretchRatio.load();
    // Reads as many source samples as the stretcher's latency at this ratio, cut to the scratch
    // that prepareToPlay sized.
    const int needed = std::min (preRollScratch.getNumSamples(), juce::roundToInt (timeStretcher.getLatency (ratio)));
    const double fraction = position - std::floor (position);
    const auto range = loader.getReadBufferRange (getTemporaryBuffer(), fraction + needed);
    float* l = preRollScratch.getWritePointer (0);
    float* r = preRollScratch.getWritePointer (1);
    // Speed 1 and no pitch values: the transposition set on the stretcher does the pitch shift.
    interpolate (range, l, r, needed, fraction, 1.0, nullptr);

    const float* inputs[2]{ l, r };
    // Moves by what the stretcher returns, which need not equal the number of samples read.
    position += timeStretcher.preRoll (inputs, needed, ratio);

    // The voice may be reset here, so a caller has to check currentSound again before using it.
    if (!loader.advanceReadIndex (position))
        resetVoice();
}

void StreamingSamplerVoice::runDeferredPreRoll()
{
    preRoll();

    // Sent even when the pre-roll ended in a reset, so the earlier call with true gets its
    // counterpart.
    if (startCallback)
        startCallback (false, voiceIndex);
}

bool StreamingSamplerVoice::crossfadeIntoRelease (SampleLoader::ReadRange& range, double fraction, double advance)
{
    auto* data = currentSound->getReleaseStartData();
    const auto options = currentSound->getReleaseStartOptions();
    using Mode = StreamingHelpers::ReleaseStartOptions::GainMatchingMode;

    if (releaseStartPending)
    {
        // Gain and length are fixed once, in the first block of the crossfade, and hold for the
        // rest of the release.
        releaseGain = 1.0f;

        // Matches the release to the level just heard: a running peak of 0.3 against a release
        // peak of 0.6 gives 0.5. A release peak of zero skips the division and leaves the gain at
        // 1.
        if (options != nullptr && options->gainMatchingMode == Mode::Volume && data != nullptr &&
            data->releasePeak > 0.0f)
            releaseGain = juce::jlimit (0.0f, 4.0f, data->runningPeak / data->releasePeak);

        // At least one sample, because the ramp below divides by this length.
        releaseFadeLength = std::max (1, options != nullptr ? options->releaseFadeTime : 4096);
        releaseFadeRemaining = releaseFadeLength;
        releaseStartPending = false;
    }

    auto& temp = getTemporaryBuffer();
    // Source samples this block touches, with the neighbour that interpolation needs: fraction 0.5
    // and advance 512 give 513 + 2 = 515.
    const int m = std::min (temp.getNumSamples(), static_cast<int> (std::ceil (fraction + advance)) + 2);

    if (range.buffer != &temp)
    {
        // The fade changes samples in place, so they are copied out of the loader's buffer first.
        // What the range cannot supply becomes silence.
        const int available = std::max (0, std::min (m, range.getNumAvailable()));
        temp.copyFrom (*range.buffer, 0, range.index, available);
        temp.clearRange (available, m - available);
        temp.setOneChannel (range.buffer->isOneChannel());
    }
    else if (range.index != 0)
        temp.copyFrom (temp, 0, range.index, m);

    temp.flattenNormalisation (false);

    const float length = static_cast<float> (releaseFadeLength);
    const float remaining = static_cast<float> (releaseFadeRemaining);
    // The ramp spans all m samples, though the fade moves on by advance. With length and remaining
    // at 4096 and m at 515 it runs from 1 to 3581 / 4096, about 0.874; after an advance of 512 the
    // next block starts at 0.875.
    const float g0 = std::max (remaining, 0.0f) / length;
    const float g1 = std::max ((remaining - static_cast<float> (m)) / length, 0.0f);
    const float gamma = options != nullptr ? options->fadeGamma : 1.0f;

    for (int c = 0; c < (temp.isOneChannel() ? 1 : 2); ++c)
        temp.applyGainRamp (c, m, g0, g1, gamma);

    if (data != nullptr)
    {
        temp.setOneChannel (false);
        const int index = releaseFadeLength - static_cast<int> (releaseFadeRemaining);

        // All the material there is: leaving m more samples out near the buffer's end would drop
        // the release for part of a block and bring it back with the next one.
        const int count = std::min (m, data->buffer.getNumSamples() - index);

        if (count > 0 && index >= 0)
            temp.addFrom (data->buffer, index, count, releaseGain);
    }

    // The crossfade advances with the source, so the tail carries on where the fade left it.
    releaseFadeRemaining -= advance;
    // The caller's fraction still holds, since index 0 of the temporary buffer is the whole sample
    // the range started at.
    range = { &temp, 0 };

    if (releaseFadeRemaining <= 0.0)
    {
        // Places the voice in the release where the fade got to, less the advance that
        // renderNextBlock adds afterwards. With release offset 8000, length 4096, 408 remaining
        // and advance 512, the remainder is -104: the position becomes 11688 and then 12200, which
        // is 4200 samples into the release.
        position = static_cast<double> (currentSound->getReleaseStart() - currentSound->getSampleStart()) +
                   releaseFadeLength - releaseFadeRemaining - advance;
        releaseFadeRemaining = 0.0;
        loader.jumpToReleaseBuffer();
    }

    return true;
}

// Linear interpolation from x onwards, stepping by pitch[n] if given and by ratio otherwise. Float
// and plain 16-bit data are read in place; data with normalisation ranges is converted first. Both
// outputs are overwritten, not added to, and filled with zeros where the source runs out.
void StreamingSamplerVoice::interpolate (const SampleLoader::ReadRange& range, float* left, float* right,
                                         int numSamples, double x, double ratio, const float* pitch)
{
    const auto* buffer = range.buffer;
    int available = range.getNumAvailable();
    int written = 0;

    auto run = [&] (auto* l, auto* r, float scale)
    {
        // Four at a time while all four and their neighbours lie inside the range; the steps add
        // up in the same order as one by one, so both give the same samples.
        auto groups = [&] (auto stepAt)
        {
            int w = written;
            double x0 = x;
            // An index must stay below this so that its right neighbour is still inside the range.
            const int end = available - 1;

            while (w + 4 <= numSamples)
            {
                const double x1 = x0 + stepAt (w), x2 = x1 + stepAt (w + 1), x3 = x2 + stepAt (w + 2);
                const int i0 = static_cast<int> (x0), i1 = static_cast<int> (x1), i2 = static_cast<int> (x2),
                          i3 = static_cast<int> (x3);

                if (std::min ({ i0, i1, i2, i3 }) < 0 || std::max ({ i0, i1, i2, i3 }) >= end)
                    break;

                auto lerp = [scale] (const auto* v, int i, double at)
                {
                    const float d = static_cast<float> (at - i);
                    return scale * ((1.0f - d) * static_cast<float> (v[i]) + d * static_cast<float> (v[i + 1]));
                };

                left[w] = lerp (l, i0, x0);
                left[w + 1] = lerp (l, i1, x1);
                left[w + 2] = lerp (l, i2, x2);
                left[w + 3] = lerp (l, i3, x3);
                right[w] = lerp (r, i0, x0);
                right[w + 1] = lerp (r, i1, x1);
                right[w + 2] = lerp (r, i2, x2);
                right[w + 3] = lerp (r, i3, x3);
                x0 = x3 + stepAt (w + 3);
                w += 4;
            }

            // Hands the progress to the single-step loop, which finishes the last few samples and
            // deals with the range's end.
            written = w;
            x = x0;
        };

        if (pitch != nullptr)
            groups ([pitch] (int j) { return static_cast<double> (pitch[j]); });
        else
            groups ([ratio] (int) { return ratio; });

        for (; written < numSamples; ++written)
        {
            const int i = static_cast<int> (x);

            if (i + 1 >= available)
            {
                // The last sample has no neighbour, so it is output once as it is. With 100
                // available and x at 99.3, sample 99 is written and the rest of the block is
                // cleared below.
                if (i < available && i >= 0)
                {
                    left[written] = scale * static_cast<float> (l[i]);
                    right[written] = scale * static_cast<float> (r[i]);
                    ++written;
                }

                break;
            }

            // At x = 10.25 the result is 0.75 of sample 10 plus 0.25 of sample 11.
            const float d = static_cast<float> (x - i);
            left[written] = scale * ((1.0f - d) * static_cast<float> (l[i]) + d * static_cast<float> (l[i + 1]));
            right[written] = scale * ((1.0f - d) * static_cast<float> (r[i]) + d * static_cast<float> (r[i + 1]));
            x += pitch != nullptr ? static_cast<double> (pitch[written]) : ratio;
        }
    };

    const bool mono = buffer->getNumChannels() < 2 || buffer->isOneChannel();

    if (available > 0 && buffer->isFloatingPoint())
    {
        const auto* l = static_cast<const float*> (buffer->getReadPointer (0, range.index));
        const auto* r = mono ? l : static_cast<const float*> (buffer->getReadPointer (1, range.index));

        if (l != nullptr && r != nullptr)
            run (l, r, 1.0f);
    }
    else if (available > 0 && !buffer->hasNormalisationRanges())
    {
        const auto* l = static_cast<const int16_t*> (buffer->getReadPointer (0, range.index));
        const auto* r = mono ? l : static_cast<const int16_t*> (buffer->getReadPointer (1, range.index));

        if (l != nullptr && r != nullptr)
            run (l, r, 1.0f / 32767.0f);
    }
    else if (available > 0)
    {
        // Limits the conversion to what this call can reach. With pitch values the steps vary, so
        // the block's advance stands for their sum.
        const double span = pitch != nullptr ? blockAdvance : ratio * numSamples;
        available =
            std::min ({ available, static_cast<int> (std::ceil (x + span)) + 2, conversionScratch.getNumSamples() });
        float* destinations[2]{ conversionScratch.getWritePointer (0), conversionScratch.getWritePointer (1) };
        buffer->convertToFloat (destinations, mono ? 1 : 2, range.index, available);
        run (destinations[0], mono ? destinations[0] : destinations[1], 1.0f);
    }

    if (written < numSamples)
    {
        juce::FloatVectorOperations::clear (left + written, numSamples - written);
        juce::FloatVectorOperations::clear (right + written, numSamples - written);
    }
}

void StreamingSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (currentSound == nullptr || active == 0)
        return;

    // The loading thread owns the voice's state while it does the pre-roll.
    if (loader.getPendingVoice() == this)
    {
        output.clear (startSample, numSamples);
        return;
    }

    double advance = blockAdvance;
    const float* pitch = pitchArray;

    if (position < 0.0)
    {
        // The whole block lies inside the start delay: only the position moves and the output is
        // left untouched.
        if (position + advance <= 0.0)
        {
            position += advance;
            return;
        }

        // The delay ends inside the block: skip what is left of it in output samples and render
        // the source samples that remain.
        const int skip = juce::jlimit (0, numSamples, juce::roundToInt (-position * numSamples / advance));
        // At position -100, advance 1024 and 512 samples, skip is 50. That leaves 462 samples and
        // an advance of 924, so the speed is still 2.
        startSample += skip;
        numSamples -= skip;

        if (pitch != nullptr)
            pitch += skip;

        advance += position;
        position = 0.0;

        if (numSamples <= 0)
            return;
    }

    auto* outLeft = output.getWritePointer (0, startSample);
    auto* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : outLeft;
    auto* left = outLeft;
    auto* right = outRight;
    double ratio = pitchFactor;
    bool stretching = isTimeStretchEnabled();
    int numInput = numSamples;

    // A pre-roll mode other than now or on the loading thread starts no stretcher: the voice
    // plays unstretched until stretching is set again (the engine is not freed here).
    if (stretching && stretcherNeedsStart && preRollMode != 2 && preRollMode != 3 && !loader.isSynchronous())
    {
        // The switch-off outlasts this note: isTimeStretchEnabled stays false until
        // setTimeStretchEnabled is called.
        stretcherNeedsStart = false;
        stretcherSwitchedOff.store (true);
        stretching = false;
    }

    if (stretching)
    {
        // The stretch ratio replaces the block advance here: 512 output samples at ratio 0.5
        // consume 256. The position keeps the unrounded advance, so rounding the input count does
        // not add up over blocks.
        advance = numSamples * stretchRatio.load();
        numInput = juce::roundToInt (advance);
        // Turns speed into semitones, so a factor of 2 gives 12. The stretcher takes one
        // transposition per block, from the first pitch value.
        const double semitones = 12.0 * std::log2 (pitchFactor * (pitch != nullptr ? pitch[0] : 1.0f));

        if (stretcherNeedsStart)
        {
            stretcherNeedsStart = false;
            // Two channels always (a mono sound feeds both): a shape change would allocate here.
            timeStretcher.configure (2, getSampleRate());
            timeStretcher.setResampleBuffer (1.0, nullptr, 0);
            timeStretcher.setTransposition (semitones, tonality);

            if (preRollMode == 2 || loader.isSynchronous())
                preRoll();
            else if (preRollMode == 3)
            {
                // Told first: the thread may be done before the request returns.
                if (startCallback)
                    startCallback (true, voiceIndex);

                // Stored before the voice is marked as pending, because getPosition returns this
                // copy from then on.
                positionAtPreRollRequest = position;
                loader.setPendingVoice (this);
                loader.requestNewData();
            }
        }
        else if (loader.getPendingVoice() != this) // the loading thread's pre-roll owns the stretcher
            timeStretcher.setTransposition (semitones, tonality);

        // The pre-roll above may have reset the voice or handed it to the loading thread; in
        // either case its state must not be used further in this block.
        if (currentSound == nullptr || loader.getPendingVoice() == this)
        {
            juce::FloatVectorOperations::clear (outLeft, numSamples);

            if (outRight != outLeft)
                juce::FloatVectorOperations::clear (outRight, numSamples);

            return;
        }

        // The source plays at its own speed into the stretcher, which shifts the pitch.
        auto* target =
            stretchBuffer != nullptr && stretchBuffer->getNumSamples() >= numInput ? stretchBuffer : &ownStretchBuffer;
        numInput = std::min (numInput, target->getNumSamples());
        left = target->getWritePointer (0);
        right = target->getWritePointer (1);
        ratio = 1.0;
        pitch = nullptr;
    }

    // The temporary buffer is not enlarged here: that would allocate on the audio thread. The
    // sampler sizes it for the highest pitch ratio of its sounds, and reads are cut to it.
    const double fraction = position - std::floor (position);
    auto range = loader.getReadBufferRange (getTemporaryBuffer(), fraction + advance);
    bool gainApplied = false;

    if (releaseStartPending || releaseFadeRemaining > 0.0)
        gainApplied = crossfadeIntoRelease (range, fraction, advance) && releaseGain != 1.0f;

    interpolate (range, left, right, numInput, fraction, ratio, pitch);

    // During the crossfade the gain went onto the release material alone. Once the fade is over,
    // the tail read from the loader needs it here.
    if (releaseGain != 1.0f && !gainApplied)
    {
        juce::FloatVectorOperations::multiply (left, releaseGain, numInput);

        if (right != left)
            juce::FloatVectorOperations::multiply (right, releaseGain, numInput);
    }
    else if (auto* data = currentSound->getReleaseStartData())
    {
        // Follows the level of the left channel, which a later release start compares with the
        // release peak.
        auto peak = juce::FloatVectorOperations::findMaximum (left, numInput);
        peak = std::max (peak, -juce::FloatVectorOperations::findMinimum (left, numInput));
        const auto options = currentSound->getReleaseStartOptions();
        const float smoothing = options != nullptr ? options->peakSmoothing : 0.96f;

        // Rises at once and falls smoothly: from 0.8 to a block peak of 0.2 with smoothing 0.96
        // gives 0.032 + 0.192 = 0.224.
        if (peak <= data->runningPeak)
            peak = (1.0f - smoothing) * data->runningPeak + smoothing * peak;

        data->runningPeak = peak;
    }

    // Has to follow crossfadeIntoRelease, which already took this advance off when it moved the
    // position.
    position += advance;

    if (stretching)
    {
        const float* inputs[2]{ left, right };
        // With a mono output the stretcher's second channel goes to scratch, so it does not
        // overwrite the first.
        float* outputs[2]{ outLeft, outRight != outLeft ? outRight : ownStretchBuffer.getWritePointer (1) };
        timeStretcher.process (inputs, numInput, outputs, numSamples);
    }

    if (!loader.advanceReadIndex (position))
    {
        // The block was already written, so it is silenced before the voice resets.
        juce::FloatVectorOperations::clear (outLeft, numSamples);

        if (outRight != outLeft)
            juce::FloatVectorOperations::clear (outRight, numSamples);

        resetVoice();
        return;
    }

    const double length = static_cast<double> (currentSound->getSampleLength());
    bool keepsPlaying;

    // A release tail ends by position even if the sound loops. Before that, a loop of non-zero
    // length plays on without end, and an empty loop counts as none.
    if (loader.isPlayingReleaseTail())
        keepsPlaying = position <= length;
    else
        keepsPlaying = (currentSound->isLoopEnabled() && currentSound->getLoopEnd() != currentSound->getLoopStart()) ||
                       static_cast<int> (position) < currentSound->getSampleLength();

    if (!keepsPlaying)
        resetVoice();
}

} // namespace vezu
