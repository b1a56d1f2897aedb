#include "modules/effects/DelayEffect.h"

#include "control/ModuleHost.h"
#include "modules/effects/EffectAttributeState.h"
#include "runtime/converters/TempoSyncer.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float startMilliseconds[2] = { 300.0f, 250.0f };
constexpr int startNoteIndexes[2] = { 6, 5 }; // "1/4T" and "1/4"
constexpr float startFeedback = 0.3f;

// Index attributes are whole numbers; the limit keeps the conversion defined.
int toNoteIndex (float value) noexcept
{
    return juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, value));
}

int toSamples (double milliseconds, double sampleRate) noexcept
{
    const double samples = milliseconds * 0.001 * sampleRate;
    return std::isfinite (samples) ? (int) juce::jlimit (0.0, (double) (DelayEffect::lineCapacity - 1), samples) : 0;
}
} // namespace

DelayEffect::DelayEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    // Any two connected channels: the pair rule of stereo effects does not apply.
    getMatrix().setNumAllowedConnections (16);

    completeModulationChains();

    for (const char* name : { "DelayTimeLeft", "DelayTimeRight", "FeedbackLeft", "FeedbackRight", "LowPassFreq",
                              "HiPassFreq", "Mix", "TempoSync" })
        parameterNames.add (name);

    // The chains sized the notification source before the names were there.
    updateNumAttributes();

    for (size_t c = 0; c < 2; ++c)
    {
        milliseconds[c].store (startMilliseconds[c]);
        noteIndexes[c].store (startNoteIndexes[c]);
        feedbacks[c].store (startFeedback);
        lines[c].setFadeLength (fadeLength);
    }

    if (mc != nullptr && mc->getBpm() > 0.0)
        tempo.store (mc->getBpm());

    // Told of the current tempo at once, which sets the synced times.
    if (auto* host = getModuleHost())
        host->addTempoListener (this);
    else
        updateDelayTimes();
}

DelayEffect::~DelayEffect()
{
    if (auto* host = getModuleHost())
        host->removeTempoListener (this);
}

double DelayEffect::getTempo() const noexcept
{
    const double bpm = tempo.load();
    return bpm > 0.0 ? bpm : 120.0;
}

float DelayEffect::getAttribute (int index) const
{
    switch (index)
    {
    case DelayTimeLeft:
    case DelayTimeRight:
        return isSynced() ? (float) noteIndexes[(size_t) index].load() : milliseconds[(size_t) index].load();
    case FeedbackLeft:
    case FeedbackRight:
        return feedbacks[(size_t) (index - FeedbackLeft)].load();
    case LowPassFreq:
        return lowPass.load();
    case HiPassFreq:
        return hiPass.load();
    case Mix:
        return mix.load();
    case TempoSync:
        return isSynced() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float DelayEffect::getDefaultValue (int index) const
{
    if (index >= DelayTimeLeft && index <= HiPassFreq)
        return getAttribute (index);

    // Mix, TempoSync and the rest answer what a restore falls back to.
    return getRestoreFallback (index);
}

float DelayEffect::getRestoreFallback (int index) const
{
    switch (index)
    {
    case DelayTimeLeft:
    case DelayTimeRight:
        return isSynced() ? (float) startNoteIndexes[index] : startMilliseconds[index];
    case FeedbackLeft:
    case FeedbackRight:
        return startFeedback;
    case LowPassFreq:
        return 20000.0f;
    case HiPassFreq:
        return 40.0f;
    case Mix:
        return 0.5f;
    case TempoSync:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void DelayEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case DelayTimeLeft:
    case DelayTimeRight:
        if (isSynced())
            noteIndexes[(size_t) index].store (toNoteIndex (value));
        else
            milliseconds[(size_t) index].store (value);

        updateDelayTimes();
        break;
    case FeedbackLeft:
    case FeedbackRight:
        feedbacks[(size_t) (index - FeedbackLeft)].store (value);
        break;
    case LowPassFreq:
        lowPass.store (value);
        break;
    case HiPassFreq:
        hiPass.store (value);
        break;
    case Mix:
        mix.store (value);
        break;
    case TempoSync:
    {
        // Synced from now on: the stored note values come back; only a millisecond time left
        // in a note slot is turned into its nearest note (updateDelayTimes).
        tempoSync.store (value == 1.0f);
        updateDelayTimes();
        break;
    }
    default:
        break;
    }
}

void DelayEffect::updateDelayTimes() noexcept
{
    const double bpm = getTempo();
    const bool synced = isSynced();

    for (size_t c = 0; c < 2; ++c)
    {
        double ms = milliseconds[c].load();

        if (synced)
        {
            // A time written in milliseconds while synced (an older state) becomes its nearest note.
            // Only that side: a note index read as milliseconds would turn the other side's note
            // into the shortest one (1/2T taken as 3 ms gives 1/64T).
            int index = noteIndexes[c].load();

            if (index >= firstMillisecondIndex)
            {
                index = TempoSyncer::getTempoIndexForTime (bpm, (double) index);
                noteIndexes[c].store (index);
            }

            ms = TempoSyncer::getTempoInMilliSeconds (bpm, index);
        }

        lines[c].setDelayTimeSamples (toSamples (ms, lines[c].getSampleRate()));
    }
}

void DelayEffect::tempoChanged (double newTempo)
{
    tempo.store (newTempo);

    if (!isSynced())
        return;

    for (size_t c = 0; c < 2; ++c)
        milliseconds[c].store (TempoSyncer::getTempoInMilliSeconds (getTempo(), noteIndexes[c].load()));

    updateDelayTimes();
}

void DelayEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    for (auto& l : lines)
        l.prepareToPlay (sampleRate);

    updateDelayTimes();

    // A new stream starts at the set times, not with a fade from no delay.
    clearAudioState();
}

void DelayEffect::clearAudioState() noexcept
{
    for (auto& l : lines)
        l.reset();
}

void DelayEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (firstBlock)
    {
        firstBlock = false;
        return;
    }

    const float balance = 2.0f * mix.load (std::memory_order_relaxed);
    const float dry = juce::jlimit (0.0f, 1.0f, 2.0f - balance);
    const float wet = juce::jlimit (0.0f, 1.0f, balance);

    // A one-channel view runs the left line alone.
    for (int c = 0; c < juce::jmin (2, b.getNumChannels()); ++c)
    {
        auto& line = lines[(size_t) c];

        // Above 1 the echoes would grow without bound; the stored value stays as set.
        const float feedback = juce::jlimit (-1.0f, 1.0f, feedbacks[(size_t) c].load (std::memory_order_relaxed));
        float* samples = b.getWritePointer (c, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            samples[i] = line.processSampleWithFeedback (x, feedback) * wet + x * dry;
        }
    }
}

juce::ValueTree DelayEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (
        *this, v,
        { DelayTimeLeft, DelayTimeRight, FeedbackLeft, FeedbackRight, LowPassFreq, HiPassFreq, Mix, TempoSync });
    return v;
}

void DelayEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    setAttribute (TempoSync, EffectAttributeState::readNumber (v.getProperty ("TempoSync"), 0.0f),
                  juce::dontSendNotification);
    EffectAttributeState::restoreAttributes (
        *this, v, { DelayTimeLeft, DelayTimeRight, FeedbackLeft, FeedbackRight, LowPassFreq, HiPassFreq, Mix },
        [this] (int i) { return getRestoreFallback (i); });
}

} // namespace vezu
