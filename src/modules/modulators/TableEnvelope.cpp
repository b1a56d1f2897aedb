/*
 * Plays a drawn attack curve and a drawn release curve as an envelope, one sample per tick(). Note
 * events set the phase of a state: startVoice() puts it into Attack, Retrigger or Sustain,
 * stopVoice() into Release, and tick() advances it sample by sample. In monophonic use all voices
 * share the state at index -1, otherwise each voice has its own. The times are turned into table
 * steps when they or the sample rate change, so tick() only has to move a position by them. The
 * two chains scale the times once, at voice start.
 */
#include "modules/modulators/TableEnvelope.h"

#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier attackId ("Attack");
const juce::Identifier releaseId ("Release");
const juce::Identifier attackTableId ("AttackTableData");
const juce::Identifier releaseTableId ("ReleaseTableData");

using State = TableEnvelope::TableEnvelopeState;

// Negative or non-finite times would send the table position outside the table.
float sanitisedTime (float ms) noexcept
{
    return std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
}

// Turns a position of 0 to tableLength into the 0 to 1 the table expects: 256 of 512 reads at 0.5.
// Without a table the result is 0.
float readTable (SampleLookupTable* t, float position) noexcept
{
    return t != nullptr ? t->getInterpolatedValue ((double) position / (double) TableEnvelope::tableLength,
                                                   juce::dontSendNotification)
                        : 0.0f;
}

// Reads one raw entry with no bounds check, so index must lie from 0 to tableLength - 1.
float entryOf (const SampleLookupTable* t, int index) noexcept
{
    return t != nullptr ? t->getLookupReadPointer()[index] : 0.0f;
}
} // namespace

TableEnvelope::TableEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode, float attackMs,
                              float releaseMs)
    : EnvelopeModulator (mc, id, numVoices, mode), LookupTableProcessor (mc, 2), attack (sanitisedTime (attackMs)),
      release (sanitisedTime (releaseMs))
{
    attackChain = std::make_unique<ModulatorChain> (mc, "AttackTime Modulation", numVoices, Modulation::GainMode, this);
    releaseChain =
        std::make_unique<ModulatorChain> (mc, "ReleaseTime Modulation", numVoices, Modulation::GainMode, this);

    refreshTables();

    parameterNames.add (attackId);
    parameterNames.add (releaseId);
    updateNumAttributes();

    editorStateIdentifiers.add ("AttackChainShown");
    editorStateIdentifiers.add ("ReleaseChainShown");

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    monophonicState.reset (createSubclassedState (-1));

    installValueConverters();
    attackChain->setupVoiceStartChain();
    releaseChain->setupVoiceStartChain();

    // The release starts as a falling line; the attack keeps the rising default.
    if (releaseTable != nullptr)
        releaseTable->setPoints ({ Table::CurvePoint{ 0.0f, 1.0f, 0.5f }, Table::CurvePoint{ 1.0f, 0.0f, 0.5f } });

    // sampleRate is still 0 here, so both steps come out as the full tableLength until
    // prepareToPlay() works them out again.
    attackStep = stepFor (attack);
    releaseStep = stepFor (release);
}

TableEnvelope::~TableEnvelope()
{
    releaseChain = nullptr;
    attackChain = nullptr;
}

// A linked table of another class makes the cast give nullptr, which is why the code checks both
// pointers before using them.
void TableEnvelope::refreshTables()
{
    attackTable = dynamic_cast<SampleLookupTable*> (getTable (0));
    releaseTable = dynamic_cast<SampleLookupTable*> (getTable (1));
}

// The texts are made from the time at the moment of the call, so they follow later changes: at 20
// ms an x of 0.5 reads "10 ms". The lambdas hold a weak reference, as a shared table may still
// call them after the envelope is gone; they then give an empty text.
void TableEnvelope::installValueConverters()
{
    const juce::WeakReference<Processor> self (this);

    auto timeText = [self] (bool isAttack)
    {
        return [self, isAttack] (float x)
        {
            auto* env = dynamic_cast<TableEnvelope*> (self.get());

            if (env == nullptr)
                return juce::String();

            const auto ms = env->getAttribute (isAttack ? Attack : Release);
            return juce::String (juce::roundToInt (x * ms)) + " ms";
        };
    };

    attackChain->getModulatorHandler().setTableValueConverter (timeText (true));
    releaseChain->getModulatorHandler().setTableValueConverter (timeText (false));

    if (attackTable != nullptr)
        attackTable->setXTextConverter (timeText (true));

    if (releaseTable != nullptr)
        releaseTable->setXTextConverter (timeText (false));
}

void TableEnvelope::externalDataLinked (DataType, int)
{
    // Pointers first: the converters must land on the newly linked tables, not on the previous
    // ones.
    refreshTables();
    installValueConverters();
}

Processor* TableEnvelope::getChildProcessor (int index)
{
    return index == AttackChain ? attackChain.get() : releaseChain.get();
}

const Processor* TableEnvelope::getChildProcessor (int index) const
{
    return index == AttackChain ? attackChain.get() : releaseChain.get();
}

float TableEnvelope::getAttribute (int index) const
{
    switch (index)
    {
    case Attack:
        return attack;
    case Release:
        return release;
    default:
        return index > Release ? -1.0f : EnvelopeModulator::getAttribute (index);
    }
}

float TableEnvelope::getDefaultValue (int index) const
{
    switch (index)
    {
    case Attack:
    case Release:
        return 20.0f;
    default:
        return index > Release ? -1.0f : EnvelopeModulator::getDefaultValue (index);
    }
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
TableEnvelope::getChainOutputQuery (int index) const
{
    switch (index)
    {
    case Attack:
        return new ModulatorChain::GetModulationOutput<AttackChain>();
    case Release:
        return new ModulatorChain::GetModulationOutput<ReleaseChain>();
    default:
        return nullptr;
    }
}

// Example: 20 ms at 44100 Hz are 882 samples, so the step is 512 / 882, about 0.58. A product of
// 0, from a zero time or a sample rate not yet set, would divide by zero and gives the whole
// length instead.
double TableEnvelope::stepFor (float ms) const noexcept
{
    const double samples = (double) ms * sampleRate / 1000.0;
    return samples > 0.0 ? (double) tableLength / samples : (double) tableLength;
}

void TableEnvelope::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        EnvelopeModulator::applyAttribute (index, value);
        break;
    case Attack:
        attack = sanitisedTime (value);
        attackStep = stepFor (attack);
        break;
    case Release:
        release = sanitisedTime (value);
        releaseStep = stepFor (release);
        break;
    default:
        break;
    }
}

void TableEnvelope::prepareToPlay (double sr, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sr, blockSize);
    attackChain->prepareToPlay (sr, blockSize);
    releaseChain->prepareToPlay (sr, blockSize);

    sampleRate = sr;

    if (blockSize > 0)
    {
        // 44100 Hz with blocks of 512 gives 86.1 blocks a second; divided by 30 and rounded, every
        // third block updates the display. The blockSize check above keeps the division valid.
        blocksPerDisplayUpdate = juce::jmax (1, juce::roundToInt (sr / (double) blockSize / displayRefreshRate));
        displayBlockCounter = 0;
    }

    // The times stay the same, but their steps depend on sampleRate, so this has to follow its
    // assignment.
    applyAttribute (Attack, attack);
    applyAttribute (Release, release);
}

float TableEnvelope::tick (int voiceIndex)
{
    auto* s = getStateForVoice (isMonophonic.load() ? -1 : voiceIndex);

    if (s == nullptr)
        return 0.0f;

    switch (s->phase)
    {
    case State::Attack:
    {
        // The value is read before the position moves, so the first sample is the start of the
        // curve. On reaching Sustain, currentValue is left alone and keeps being returned.
        s->currentValue = readTable (attackTable, s->position);
        s->position += (float) ((double) s->attackSpeed * attackStep);

        if ((int) s->position >= tableLength)
        {
            s->position = 0.0f;

            // A one-shot shape that ends silent goes straight into its release.
            if (!isMonophonic.load() && entryOf (attackTable, tableLength - 1) <= 0.01f)
                stopVoice (voiceIndex);
            else
                s->phase = State::Sustain;
        }

        break;
    }
    case State::Retrigger:
    {
        const float target = entryOf (attackTable, 0);

        if (s->currentValue > target)
        {
            // A fixed 0.005 per sample, whatever the attack time: from 0.9 down to 0.2 takes about
            // 140 samples. Landing exactly on the first table entry lets the attack go on without
            // a jump.
            s->currentValue -= 0.005f;

            if (s->currentValue <= juce::jmax (target, 0.0f))
            {
                s->currentValue = target;
                s->phase = State::Attack;
            }
        }
        else
        {
            s->currentValue += 0.005f;

            if (s->currentValue >= juce::jmin (target, 1.0f))
            {
                s->currentValue = target;
                s->phase = State::Attack;
            }
        }

        break;
    }
    case State::Release:
    {
        // Here the position moves first. The curve scales the level held at note-off: a table
        // value of 0.5 after a start of 0.6 gives 0.3.
        s->position += (float) ((double) s->releaseSpeed * releaseStep);

        if ((int) s->position >= tableLength)
        {
            s->phase = State::Idle;
            s->currentValue = 0.0f;
        }
        else
            s->currentValue = readTable (releaseTable, s->position) * s->releaseStartValue;

        break;
    }
    default:
        break;
    }

    return s->currentValue;
}

float TableEnvelope::startVoice (int voiceIndex)
{
    // The chains have to start first, because their values for this voice are read further down.
    for (auto* c : { attackChain.get(), releaseChain.get() })
        if (c->isActive())
            c->startVoice (voiceIndex);

    const bool mono = isMonophonic.load();
    auto* s = getStateForVoice (mono ? -1 : voiceIndex);

    if (s == nullptr)
        return 0.0f;

    // A monophonic note played while other keys are held and without retrigger changes nothing
    // here: the shared state keeps its phase and speeds.
    if (!mono || shouldRetrigger || getHeldKeyCount() == 1)
    {
        const auto chainValue = [voiceIndex] (ModulatorChain& c)
        { return c.isActive() ? c.getCurrentValueForVoice (voiceIndex) : 1.0f; };

        // A chain value shortens its time: 0.5 gives speed 2 and half the time. The floor of 0.001
        // avoids a division by zero and caps the speed near 1000, which the test against 998 below
        // treats as no attack at all.
        s->attackSpeed = 1.0f / juce::jmax (chainValue (*attackChain), 0.001f);
        s->releaseSpeed = 1.0f / juce::jmax (chainValue (*releaseChain), 0.001f);
        s->position = 0.0f;

        if (attack == 0.0f || s->attackSpeed > 998.0f)
        {
            s->phase = State::Sustain;
            s->currentValue = 1.0f;
        }
        else if (mono && getHeldKeyCount() != 1)
            s->phase = State::Retrigger;
        else
            s->phase = State::Attack;
    }

    return tick (voiceIndex);
}

void TableEnvelope::stopVoice (int voiceIndex)
{
    const bool mono = isMonophonic.load();

    if (mono && getHeldKeyCount() != 0)
        return;

    if (auto* s = getStateForVoice (mono ? -1 : voiceIndex))
    {
        // A note let go in mid-attack releases from the level reached so far, not from full level.
        s->releaseStartValue = s->currentValue;
        s->phase = State::Release;
        s->position = 0.0f;
    }
}

void TableEnvelope::handleVezuEvent (const VezuEvent& e)
{
    EnvelopeModulator::handleVezuEvent (e);

    for (auto* c : { attackChain.get(), releaseChain.get() })
        if (c->isActive())
            c->handleVezuEvent (e);
}

void TableEnvelope::reset (int voiceIndex)
{
    // The monophonic state is shared, so the end of one voice must not silence it.
    if (isMonophonic.load())
        return;

    if (voiceIndex == getLastStartedVoice())
        EnvelopeModulator::reset (voiceIndex);

    if (auto* s = getStateForVoice (voiceIndex))
    {
        s->phase = State::Idle;
        s->currentValue = 0.0f;
    }

    setDisplayValues ({});
}

// Monophonic counts as playing at all times; otherwise a voice is done once tick() has run through
// the release or reset() was called.
bool TableEnvelope::isPlaying (int voiceIndex) const
{
    if (isMonophonic.load())
        return true;

    auto* s = getStateForVoice (voiceIndex);
    return s != nullptr && s->phase != State::Idle;
}

void TableEnvelope::calculateBlock (int startSample, int numSamples)
{
    const bool mono = isMonophonic.load();
    const int voice = mono ? -1 : getCurrentVoice();
    auto* out = getCalculatedValues() + startSample;

    for (int i = 0; i < numSamples; ++i)
        out[i] = tick (voice);

    // The monophonic state is the one every voice hears, so its positions are shown too.
    if (auto* s = getStateForVoice (voice); s != nullptr && (mono || voice == getLastStartedVoice()))
        updateDisplay (*s);
}

void TableEnvelope::updateDisplay (const TableEnvelopeState& s)
{
    if (++displayBlockCounter < blocksPerDisplayUpdate)
        return;

    displayBlockCounter = 0;

    const float q = s.position / (float) tableLength;
    float attackPos = 0.0f, releasePos = 0.0f;

    switch (s.phase)
    {
    case State::Attack:
    case State::Retrigger:
        attackPos = q;
        break;
    case State::Sustain:
        attackPos = 1.0f;
        break;
    case State::Release:
        attackPos = 1.0f;
        releasePos = q;
        break;
    default:
        break;
    }

    if (attackTable != nullptr)
        attackTable->setDisplayPosition (attackPos);

    if (releaseTable != nullptr)
        releaseTable->setDisplayPosition (releasePos);
}

juce::ValueTree TableEnvelope::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();

    v.setProperty (attackId, (double) getAttribute (Attack), nullptr);
    v.setProperty (releaseId, (double) getAttribute (Release), nullptr);
    v.setProperty (attackTableId, attackTable != nullptr ? attackTable->exportPoints() : juce::String(), nullptr);
    v.setProperty (releaseTableId, releaseTable != nullptr ? releaseTable->exportPoints() : juce::String(), nullptr);

    return v;
}

void TableEnvelope::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);

    // A tree without these properties yields false, so the time becomes 0 ms rather than the
    // default of 20. Going through applyAttribute() also sanitises the value and renews the step.
    applyAttribute (Attack, (float) v.getProperty (attackId, false));
    applyAttribute (Release, (float) v.getProperty (releaseId, false));

    // A text the table refuses leaves its points as they were.
    if (attackTable != nullptr)
        attackTable->restorePoints (v.getProperty (attackTableId, juce::String()).toString());

    if (releaseTable != nullptr)
        releaseTable->restorePoints (v.getProperty (releaseTableId, juce::String()).toString());
}

} // namespace vezu
