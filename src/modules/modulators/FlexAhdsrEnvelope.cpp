#include "modules/modulators/FlexAhdsrEnvelope.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"

namespace vezu
{

namespace
{
const char* const attributeIds[] = { "Attack", "Hold",        "Decay",       "Sustain",    "Release",
                                     "Mode",   "AttackLevel", "AttackCurve", "DecayCurve", "ReleaseCurve" };
}

bool FlexAhdsrEnvelope::AttributeDragHandler::onDrag (int parameterIndex, double value)
{
    envelope.setAttribute (parameterIndex + Attack, (float) value, juce::sendNotificationAsync);
    return true;
}

FlexAhdsrEnvelope::FlexAhdsrEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode),
      ProcessorWithSingleStaticExternalData (mc, DataType::DisplayBuffer, 1)
{
    node.setDragHandler (&dragHandler);

    if (auto* rb = getDisplayBuffer (0))
    {
        SimpleReadWriteLock::ScopedWriteLock sl (rb->getDataLock());
        node.setExternalData (diza::ExternalData (rb), 0);

        if (auto p = rb->getPropertyObject(); p == nullptr || p->getClassIndex() != flex_ahdsr_base::displayTypeId)
            rb->setPropertyObject (new flex_ahdsr_base::Properties (&node));

        if (mc != nullptr)
            rb->setGlobalUIUpdater (mc->getGlobalUIUpdater());

        rb->setRingBufferSize (1, flex_ahdsr_base::numDisplayValues, false);
    }

    for (const auto* name : attributeIds)
        parameterNames.add (name);

    updateNumAttributes();

    radedodade::ParameterDataList list;
    node.createParameters (list);

    // The node starts from the parameters' defaults, so what it runs is what the attributes read.
    for (int i = 0; i < juce::jmin (list.size(), (int) flex_ahdsr_base::numParameters); ++i)
    {
        const float d = list[i].info.defaultValue;
        attributes[Attack + i] = d;
        node.setParameter (i, (double) d);
    }

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    monophonicState.reset (createSubclassedState (-1));

    if (auto* rb = getDisplayBuffer (0))
        rb->getUpdater().sendContentChange (juce::sendNotificationSync, -1);
}

FlexAhdsrEnvelope::~FlexAhdsrEnvelope()
{
    node.setExternalData (diza::ExternalData(), 0);
}

float FlexAhdsrEnvelope::getAttribute (int index) const
{
    if (index >= Attack && index < numTotalParameters)
        return attributes[index];

    // Unknown indexes answer -1, as every module does.
    return juce::isPositiveAndBelow (index, (int) numEnvelopeParameters) ? EnvelopeModulator::getAttribute (index)
                                                                         : -1.0f;
}

float FlexAhdsrEnvelope::getDefaultValue (int index) const
{
    // The module base's 1 for every other index, the envelope's own attributes included: their
    // ranges' defaults are what a new module starts from, not what it reports here.
    if (index == Monophonic)
        return EnvelopeModulator::getDefaultValue (index);

    return 1.0f;
}

void FlexAhdsrEnvelope::applyAttribute (int index, float value)
{
    if (applyEnvelopeAttribute (index, value))
        return;

    if (index >= numTotalParameters)
        return;

    attributes[index] = value;
    node.setParameter (index - Attack, (double) value);
}

void FlexAhdsrEnvelope::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);

    radedodade::PrepareSpecs specs;
    specs.sampleRate = sampleRate;
    specs.blockSize = blockSize;
    specs.numChannels = 1;
    specs.voiceIndex = &polyHandler;
    node.prepare (specs);
}

float FlexAhdsrEnvelope::startVoice (int voiceIndex)
{
    const bool mono = isMonophonic.load();
    const int index = voiceFor (voiceIndex);
    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, index);
    auto& s = node.getCurrentVoice();

    if (!mono || shouldRetrigger || getHeldKeyCount() == 1)
    {
        // The voice's own event decides; a module outside a synth starts like a note-on. No synth
        // lock (here or in stopVoice): the event was written just before on this audio thread,
        // which never waits on a lock.
        bool noteOn = true, noteOff = false;

        if (auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true)))
        {
            if (auto* v = synth->getSynthVoice (voiceIndex))
            {
                const auto& e = v->getCurrentEvent();
                noteOn = e.isNoteOn();
                noteOff = e.isNoteOff();
            }
        }

        if (noteOn)
            s.setGate (true);
        else if (noteOff)
            s.setGate (false); // a releasing voice keeps releasing, but its loop ends
    }

    return s.tick();
}

void FlexAhdsrEnvelope::stopVoice (int voiceIndex)
{
    if (isMonophonic.load() && getHeldKeyCount() != 0)
        return;

    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voiceFor (voiceIndex));
    node.getCurrentVoice().setGate (false);
}

void FlexAhdsrEnvelope::reset (int voiceIndex)
{
    if (isMonophonic.load() && getHeldKeyCount() != 0)
        return;

    if (voiceIndex == getLastStartedVoice())
        EnvelopeModulator::reset (voiceIndex);

    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voiceFor (voiceIndex));
    node.getCurrentVoice().reset();
}

bool FlexAhdsrEnvelope::isPlaying (int voiceIndex) const
{
    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voiceFor (voiceIndex));
    return const_cast<Node&> (node).getCurrentVoice().isActive();
}

void FlexAhdsrEnvelope::calculateBlock (int startSample, int numSamples)
{
    const int voice = getCurrentVoice();
    const int index = voiceFor (voice);
    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, index);
    auto& s = node.getCurrentVoice();
    auto* out = getCalculatedValues() + startSample;

    for (int i = 0; i < numSamples; ++i)
        out[i] = s.tick();

    // In monophonic mode every block moves the display: only the first rendered voice computes
    // the shared envelope, and it need not be the last one started (a note released while an
    // older one is held plays on in both voices), so asking for the last started voice would
    // leave the display frozen while the envelope runs.
    if (isMonophonic.load() || voice == getLastStartedVoice())
        node.updateDisplay (s, index);
}

juce::ValueTree FlexAhdsrEnvelope::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();

    for (int i = 0; i < (int) flex_ahdsr_base::numParameters; ++i)
        v.setProperty (attributeIds[i], (double) attributes[Attack + i], nullptr);

    return v;
}

void FlexAhdsrEnvelope::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);

    for (int i = 0; i < (int) flex_ahdsr_base::numParameters; ++i)
        setAttribute (Attack + i, (float) (double) v.getProperty (attributeIds[i], 0.0), juce::dontSendNotification);
}

} // namespace vezu
