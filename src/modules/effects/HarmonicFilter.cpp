/*
 * Filters a synth's audio with peak filters tuned to the note being played, taking each band's
 * gain from a blend of two slider packs. Both modules pass attributes, note starts, renders and
 * saved state to one shared base and differ in how many filter banks they own. A note start clears
 * a bank and tunes it; each render then reads the crossfade, blends the left and right packs,
 * hands the gains to that bank and filters the buffer. Band count and Q reach the banks at once,
 * while transpose waits for the next note.
 */
#include "modules/effects/HarmonicFilter.h"

#include "modules/effects/EffectAttributeState.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/threading/AudioThreadMark.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr int maxBands = HarmonicFilterBank::maxBands;

// Whole numbers of a float attribute, with far-off values kept from overflowing the conversion.
int toWholeNumber (float value, int lowest, int highest) noexcept
{
    // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. NaN and the infinities give 0
    // whatever the limits are.
    return std::isfinite (value) ? (int) juce::jlimit ((float) lowest, (float) highest, value) : 0;
}
} // namespace

// BaseHarmonicFilter --------------------------------------------------------------------------

BaseHarmonicFilter::BaseHarmonicFilter (ModuleHost* mc, int numBanks)
    : SliderPackProcessor (mc, numSliderPacks), banks ((size_t) juce::jmax (1, numBanks))
{
    left = getSliderPackUnchecked (LeftPack);
    right = getSliderPackUnchecked (RightPack);
    mix = getSliderPackUnchecked (MixPack);

    for (auto* pack : { left.get(), right.get(), mix.get() })
    {
        pack->setRange (-24.0, 24.0, 0.1);

        // Flat to begin with (new bands too): an untouched filter leaves the note as it is.
        pack->setDefaultValue (0.0);

        for (int i = 0; i < pack->getNumSliders(); ++i)
            pack->setValue (i, 0.0f, juce::dontSendNotification);
    }

    setNumFilterBands (0);
    setQFactor (12.0);
}

int BaseHarmonicFilter::getNumBandsForIndex (int index) noexcept
{
    return juce::isPositiveAndBelow (index, 5) ? 1 << index : 0;
}

double BaseHarmonicFilter::getRootFrequency (const VezuEvent& e, int transpose) noexcept
{
    // Added as bytes, the sum wraps into -128 ... 127: 5 and -3 give 2, but 100 and 100 give 200,
    // which reads back as -56.
    const auto t = (int) (juce::int8) (juce::uint8) ((juce::uint8) e.getTransposeAmount() + (juce::uint8) transpose);
    double f = 440.0 * std::pow (2.0, (double) (e.getNoteNumber() + t - 69) / 12.0);

    // Coarse counts semitones and fine hundredths of one: coarse 1 and fine 50 raise the pitch by
    // 1.5 semitones, a factor of about 1.09.
    if (e.getCoarseDetune() != 0 || e.getFineDetune() != 0)
        f *= std::pow (2.0, ((double) e.getCoarseDetune() + (double) e.getFineDetune() / 100.0) / 12.0);

    return f;
}

float BaseHarmonicFilter::getHarmonicAttribute (int index) const
{
    switch (index)
    {
    case NumFilterBands:
        // The attribute counts from 1 and the stored index from 0: attribute 5 is index 4, which
        // is sixteen bands.
        return (float) (bandIndex.load() + 1);
    case QFactor:
        return (float) q.load();
    case Crossfade:
        return crossfade.load();
    case SemiToneTranspose:
        return (float) semitoneTranspose.load();
    default:
        return 1.0f;
    }
}

float BaseHarmonicFilter::getHarmonicDefault (int index) const
{
    switch (index)
    {
    case QFactor:
        return 12.0f;
    case Crossfade:
        return 0.5f;
    case SemiToneTranspose:
        return 0.0f;
    default:
        return 1.0f;
    }
}

void BaseHarmonicFilter::applyHarmonicAttribute (int index, float value)
{
    switch (index)
    {
    case NumFilterBands:
        setNumFilterBands (toWholeNumber (value, -1000, 1000) - 1);
        break;
    case QFactor:
        setQFactor (value);
        break;
    case Crossfade:
        // An attribute can also be set on the audio thread, where the packs must not be waited
        // for, so the thread is looked up here.
        setCrossfadeValue (value, AudioThreadMark::isCurrentThreadAudio());
        break;
    case SemiToneTranspose:
        setSemitoneTranspose (value);
        break;
    default:
        break;
    }
}

void BaseHarmonicFilter::setSemitoneTranspose (float value) noexcept
{
    semitoneTranspose.store (toWholeNumber (value, -1000, 1000));
}

void BaseHarmonicFilter::setNumFilterBands (int index)
{
    bandIndex.store (index);
    const int n = getNumBandsForIndex (index);

    for (auto* pack : { left.get(), right.get(), mix.get() })
        pack->setNumSliders (n);

    for (auto& bank : banks)
        bank.setNumBands (n);
}

void BaseHarmonicFilter::setQFactor (double newQ)
{
    // A Q of zero or less has no filter (k would not be finite): the last one stays.
    if (!(newQ > 0.0) || !std::isfinite (newQ))
        return;

    q.store (newQ);

    for (auto& bank : banks)
        bank.setQ (newQ);
}

bool BaseHarmonicFilter::blend (double c, float* values, bool fromAudioThread) const
{
    float l[maxBands] = {}, r[maxBands] = {};
    const int n = getNumBandsForIndex (bandIndex.load (std::memory_order_relaxed));

    if (fromAudioThread)
    {
        // Both packs are read before values is touched, so a busy pack leaves the caller's array
        // as it was.
        if (left->getValuesWithoutWaiting (l, maxBands) < 0 || right->getValuesWithoutWaiting (r, maxBands) < 0)
            return false;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = left->getValue (i);
            r[i] = right->getValue (i);
        }
    }

    // Blended in decibels, not in linear gain: left -6, right 6 and c 0.25 give 6 x 0.25 - 6 x
    // 0.75 = -3 dB.
    for (int i = 0; i < n; ++i)
        values[i] = (float) (r[i] * c + l[i] * (1.0 - c));

    return true;
}

void BaseHarmonicFilter::setCrossfadeValue (double c, bool fromAudioThread)
{
    // Stored before the blend, so a busy pack costs only the update of the mix display; the next
    // render blends again from the packs.
    crossfade.store ((float) c);

    float values[maxBands] = {};
    const int n = getNumBandsForIndex (bandIndex.load (std::memory_order_relaxed));

    if (!blend (c, values, fromAudioThread))
        return;

    // The filters are not touched here: their gains come from renderPiece, and the mix pack is for
    // display.
    if (fromAudioThread)
    {
        mix->setValuesWithoutWaiting (values, n);
        return;
    }

    for (int i = 0; i < n; ++i)
        mix->setValue (i, values[i], juce::sendNotificationAsync);
}

double BaseHarmonicFilter::readCrossfade (const ModulatorChain::BufferedChain& chain, int sample) const noexcept
{
    const auto* c = chain.getChain();

    // An active chain replaces the attribute rather than scaling it.
    if (c->isBypassed() || !c->isActive())
        return crossfade.load (std::memory_order_relaxed);

    return chain.getValueAt (sample);
}

void BaseHarmonicFilter::startNote (HarmonicFilterBank& bank, const VezuEvent& e) noexcept
{
    // The bank may still hold the ringing of an earlier note, which would sound on at the new
    // tuning if it were not cleared.
    bank.clearState();
    bank.setRootFrequency (getRootFrequency (e, semitoneTranspose.load (std::memory_order_relaxed)));
}

void BaseHarmonicFilter::renderPiece (HarmonicFilterBank& bank, double c, bool writeMix, juce::AudioSampleBuffer& b,
                                      int startSample, int numSamples)
{
    // With an active chain this overwrites the Crossfade attribute with the modulated value, so
    // getHarmonicAttribute and a saved state give the value last shown.
    if (writeMix)
        crossfade.store ((float) c, std::memory_order_relaxed);

    float gains[maxBands] = {};

    // A pack another thread holds right now: the filters keep their gains for this piece.
    if (blend (c, gains, true))
    {
        const int n = getNumBandsForIndex (bandIndex.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
            bank.setGain (i, gains[i]);

        if (writeMix)
            mix->setValuesWithoutWaiting (gains, n);
    }

    // Stays outside the condition, so the piece is filtered even when the gains could not be
    // refreshed.
    bank.processSamples (b, startSample, numSamples);
}

void BaseHarmonicFilter::exportHarmonicState (juce::ValueTree& v) const
{
    v.setProperty ("NumFilterBands", getHarmonicAttribute (NumFilterBands), nullptr);
    v.setProperty ("QFactor", getHarmonicAttribute (QFactor), nullptr);
    // Spelled with a small t, unlike the parameter name "SemiToneTranspose". Identifiers are
    // case-sensitive, so the restore has to use this spelling.
    v.setProperty ("SemitoneTranspose", getHarmonicAttribute (SemiToneTranspose), nullptr);
    // The mix pack is not saved, since restoring the crossfade computes it again from the left and
    // right packs.
    v.setProperty ("LeftSliderPackData", left->toBase64String(), nullptr);
    v.setProperty ("RightSliderPackData", right->toBase64String(), nullptr);
    v.setProperty ("CrossfadeValue", getHarmonicAttribute (Crossfade), nullptr);
}

void BaseHarmonicFilter::restoreHarmonicState (const juce::ValueTree& v)
{
    auto restore = [&] (int index, const char* property)
    {
        applyHarmonicAttribute (
            index, EffectAttributeState::readNumber (v.getProperty (property), getHarmonicDefault (index)));
    };

    // The band count goes first because it sets the number of sliders in the packs that are filled
    // below.
    restore (NumFilterBands, "NumFilterBands");
    restore (QFactor, "QFactor");
    restore (SemiToneTranspose, "SemitoneTranspose");

    // Missing or empty text leaves a pack as it is.
    left->fromBase64String (v.getProperty ("LeftSliderPackData").toString());
    right->fromBase64String (v.getProperty ("RightSliderPackData").toString());

    // Last, because setCrossfadeValue blends the packs: done earlier, the mix pack would show the
    // blend of the old ones.
    restore (Crossfade, "CrossfadeValue");
}

// HarmonicFilter ------------------------------------------------------------------------------

HarmonicFilter::HarmonicFilter (ModuleHost* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (mc, id, numVoices), BaseHarmonicFilter (mc, juce::jlimit (0, 256, numVoices) + 1),
      numVoiceBanks (juce::jlimit (0, 256, numVoices))
{
    addModulationChain ("X-Fade Modulation", Modulation::GainMode);

    for (auto* name : { "NumFilterBands", "QFactor", "Crossfade", "SemiToneTranspose" })
        parameterNames.add (name);

    editorStateIdentifiers.add ("XFadeChainShown");
    completeModulationChains();
}

HarmonicFilterBank& HarmonicFilter::getBankForVoice (int voiceIndex) noexcept
{
    // With eight voices there are nine banks: indexes 0 ... 7 get their own, and 8 or -1 gets the
    // last one.
    return juce::isPositiveAndBelow (voiceIndex, numVoiceBanks) ? banks[(size_t) voiceIndex] : banks.back();
}

void HarmonicFilter::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);

    // A rate of zero or less leaves the banks, the spare included, at the rate they had.
    if (sampleRate > 0.0)
        for (auto& bank : banks)
            bank.setSampleRate (sampleRate);
}

void HarmonicFilter::startVoice (int voiceIndex, const VezuEvent& e)
{
    VoiceEffectProcessor::startVoice (voiceIndex, e);
    startNote (getBankForVoice (voiceIndex), e);
}

void HarmonicFilter::applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const auto& chain = *getBufferedChain (CrossfadeChain);
    const double c = readCrossfade (chain, startSample);

    // The last started voice shows its blend.
    const bool shown = voiceIndex == chain.getChain()->getLastStartedVoice();
    // All voices share one mix pack and one Crossfade attribute, so a single voice writes them.
    // The others still filter with their own blend.
    renderPiece (getBankForVoice (voiceIndex), c, shown, b, startSample, numSamples);
}

juce::ValueTree HarmonicFilter::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    exportHarmonicState (v);
    return v;
}

void HarmonicFilter::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);
    restoreHarmonicState (v);
}

// HarmonicMonophonicFilter --------------------------------------------------------------------

HarmonicMonophonicFilter::HarmonicMonophonicFilter (ModuleHost* mc, const juce::String& id)
    : MonophonicEffectProcessor (mc, id), BaseHarmonicFilter (mc, 1)
{
    addModulationChain ("X-Fade Modulation", Modulation::GainMode);

    for (auto* name : { "NumFilterBands", "QFactor", "Crossfade", "SemiToneTranspose" })
        parameterNames.add (name);

    editorStateIdentifiers.add ("XFadeChainShown");
    completeModulationChains();
}

void HarmonicMonophonicFilter::prepareToPlay (double sampleRate, int blockSize)
{
    MonophonicEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate > 0.0)
        banks.front().setSampleRate (sampleRate);
}

void HarmonicMonophonicFilter::startMonophonicVoice (const VezuEvent& e)
{
    MonophonicEffectProcessor::startMonophonicVoice (e);
    // The single bank is cleared and retuned by each new note, so a note that still sounds goes on
    // with the filters of the newest.
    startNote (banks.front(), e);
}

void HarmonicMonophonicFilter::applyEffect (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    renderPiece (banks.front(), readCrossfade (*getBufferedChain (CrossfadeChain), startSample), true, b, startSample,
                 numSamples);
}

juce::ValueTree HarmonicMonophonicFilter::exportAsValueTree() const
{
    auto v = MonophonicEffectProcessor::exportAsValueTree();
    exportHarmonicState (v);
    return v;
}

void HarmonicMonophonicFilter::restoreFromValueTree (const juce::ValueTree& v)
{
    MonophonicEffectProcessor::restoreFromValueTree (v);
    restoreHarmonicState (v);
}

} // namespace vezu
