/*
 * Turns the MIDI events of one chosen gesture into a smoothed modulation signal, either per voice
 * or shared by all voices in monophonic mode. handleVezuEvent() extracts a 0 to 1 value, maps it
 * through the table and stores it as a state's target; calculateBlock() then moves that state's
 * value towards the target sample by sample. A note-on has to be handled before its startVoice(),
 * which takes over the channel and velocity remembered from it. Attribute changes that alter the
 * gesture or voice mode reset the voices under the audio lock, and the MPE data's callbacks decide
 * whether the modulator is bypassed.
 */
#include "processors/modulators/types/MPEModulator.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "processors/core/StoredAttributes.h"
#include "runtime/math/ModulationHelpers.h"
#include "runtime/realtime/OnePoleSmoother.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier gestureId ("GestureCC");
const juce::Identifier smoothingTimeId ("SmoothingTime");
const juce::Identifier defaultValueId ("DefaultValue");
const juce::Identifier smoothedIntensityId ("SmoothedIntensity");
const juce::Identifier tableId ("Table");

// GestureCC has to stay ahead of DefaultValue: applying a gesture overwrites the start value with
// that gesture's default, so a stored start value must be applied after it.
const StoredAttribute mpeAttributes[] = { { MPEModulator::GestureCC, gestureId },
                                          { MPEModulator::SmoothingTime, smoothingTimeId },
                                          { MPEModulator::DefaultValue, defaultValueId },
                                          { MPEModulator::SmoothedIntensity, smoothedIntensityId } };

constexpr float defaultSmoothingTime = 200.0f;

float clamp01 (float v) noexcept
{
    return v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f; // NaN reads 0
}
} // namespace

// MPEState ----------------------------------------------------------------------------------------

void MPEModulator::MPEState::setSampleRate (double newSampleRate) noexcept
{
    // Rate and time can arrive in either order, so both setters recompute the coefficient. Until
    // both are usable it stays 0.
    sampleRate.store (newSampleRate);
    updateFeedback();
}

void MPEModulator::MPEState::setSmoothingTime (float ms) noexcept
{
    smoothingTime.store (ms);
    updateFeedback();
}

void MPEModulator::MPEState::updateFeedback() noexcept
{
    // Worked example: 200 ms is the period of a 5 Hz corner, so the time constant is 0.2 / 6.283,
    // about 0.0318 s. The negated comparisons below also catch NaN, which would otherwise reach
    // the coefficient and stay in every later sample.
    const auto sr = sampleRate.load();
    const auto ms = smoothingTime.load();

    // Unprepared, or no smoothing: the value follows the target at once.
    if (!(sr > 0.0) || !(ms > 0.0f) || !std::isfinite (ms))
    {
        feedback.store (0.0f);
        return;
    }

    // The time is the period of the corner frequency: the time constant is that over 2 pi.
    feedback.store ((float) onePoleFeedback (sr, (double) ms / (1000.0 * juce::MathConstants<double>::twoPi)));
}

// ChannelValues -----------------------------------------------------------------------------------

float MPEModulator::ChannelValues::update (int g, int channel, float value) noexcept
{
    // MIDI channels count from 1, the arrays from 0. The index is only used when the channel is in
    // range; an event without a valid channel still gets the combined value of the others.
    const bool stored = channel >= 1 && channel <= 16;
    const auto index = (size_t) (channel - 1);

    switch (g)
    {
    case Press:
    case Slide:
    {
        auto& table = g == Press ? press : slide;

        if (stored)
            table[index] = value;

        // The maximum is taken again over all channels, so a falling channel hands over to the
        // next highest: with 0.8 and 0.3 held, dropping the first to 0.1 gives 0.3.
        float m = table[0];

        for (auto v : table)
            m = juce::jmax (m, v);

        return m;
    }
    case Glide:
    {
        if (stored)
            glide[index] = value;

        // Distance from the centre 0.5 decides, not size: 0.1 beats 0.7. With 0.25 and 0.75 both
        // are 0.25 away, and >= lets the later channel win.
        float best = glide[0];

        for (auto v : glide)
            if (std::abs (v - 0.5f) >= std::abs (best - 0.5f))
                best = v;

        return best;
    }
    default:
        return 1.0f;
    }
}

void MPEModulator::ChannelValues::clear() noexcept
{
    // Each array returns to its neutral value. Glide rests at 0.5, since 0 would count as a full
    // downward bend and win over smaller bends.
    press.fill (0.0f);
    slide.fill (0.0f);
    glide.fill (0.5f);
}

// MPEModulator ------------------------------------------------------------------------------------

MPEModulator::MPEModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode), LookupTableProcessor (mc, 1)
{
    installInputText();

    // The gesture is set before the start value, because getDefaultValue (DefaultValue) depends on
    // it.
    const int g = mode == GainMode ? Press : Glide;
    gesture.store (g);
    gestureForText->store (g);
    intensityValue.store (getIntensity());
    applyAttribute (DefaultValue, getDefaultValue (DefaultValue));

    // Appended in the order of SpecialParameters; the attribute count is taken afterwards so that
    // it includes these four.
    parameterNames.add (gestureId);
    parameterNames.add (smoothingTimeId);
    parameterNames.add (defaultValueId);
    parameterNames.add (smoothedIntensityId);
    getDispatcher().setNumAttributes (parameterNames.size());

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    // The shared state for monophonic mode has the voice index -1, the same index
    // getStateForVoice() uses to find it.
    monophonicState.reset (createSubclassedState (-1));
    // Comes after the states exist, since it hands the time to each of them. The member starts at
    // -1, so the first call is not skipped as an equal time.
    setSmoothingTime (defaultSmoothingTime);

    if (auto* data = getMPEData())
    {
        data->sendModulatorListChanged();

        // Tells it the mode: a new modulator is not connected yet, so it starts bypassed.
        data->addListener (this);
    }
}

MPEModulator::~MPEModulator()
{
    // Set first, so that a call of mpeModulatorAssigned() during the teardown returns before it
    // touches the bypass state or the lock.
    destroying = true;

    if (auto* data = getMPEData())
    {
        data->removeListener (this);
        data->removeConnection (this);
    }

    numActiveStates = 0;
}

// Null without a host or a MIDI automation handler, so callers check the result before use.
MidiControllerAutomationHandler::MPEData* MPEModulator::getMPEData() const noexcept
{
    auto* host = const_cast<MPEModulator*> (this)->EnvelopeModulator::getModuleHost();
    auto* handler = host != nullptr ? host->getMidiAutomationHandler() : nullptr;
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

SampleLookupTable* MPEModulator::getGestureTable() const noexcept
{
    return getNumDataObjects (DataType::Table) > 0 ? dynamic_cast<SampleLookupTable*> (getTableUnchecked (0)) : nullptr;
}

void MPEModulator::installInputText()
{
    // The text reads the gesture when it is asked, so changing the gesture (on any thread)
    // never builds a function; the shared cell outlives the module while the table does.
    if (auto* t = getGestureTable())
    {
        // The converter holds only a weak reference, so a table that outlives the module falls
        // back to MIDI text instead of reading a dead gesture.
        std::weak_ptr<std::atomic<int>> cell = gestureForText;

        t->setXTextConverter (
            [cell] (float x)
            {
                const auto g = cell.lock();
                return g != nullptr && g->load() == Glide ? ModulationHelpers::getPitchWheelText (x)
                                                          : ModulationHelpers::getMidiValueText (x);
            });
    }
}

// A linked table reads its inputs as MIDI values (0 to 127), as the description of this hook
// gives it; applying a gesture afterwards names them by that gesture again, as the MPE
// modulator's own description gives it.
void MPEModulator::externalDataLinked (DataType t, int)
{
    if (t != DataType::Table)
        return;

    // -1 matches no gesture, so the converter picks the MIDI text until applying or resetting a
    // gesture writes the cell again.
    gestureForText->store (-1);
    installInputText();
}

// Without a gesture table the value passes through unchanged.
float MPEModulator::lookUp (float v, bool showPosition) noexcept
{
    // Looked up each time: a linked table replaces the object.
    if (auto* t = getGestureTable())
        return t->getInterpolatedValue ((double) v,
                                        showPosition ? juce::sendNotificationAsync : juce::dontSendNotification);

    return v;
}

// Attributes --------------------------------------------------------------------------------------

float MPEModulator::getAttribute (int index) const
{
    const auto mode = getMode();

    switch (index)
    {
    case GestureCC:
        return (float) getGesture();
    case SmoothingTime:
        return smoothingTime;
    case DefaultValue:
    {
        // The start value is kept as 0 to 1 and converted to the mode's units here;
        // applyAttribute() does the inverse. In pitch mode a stored 0.75 reads as (0.75 - 0.5) *
        // 24 = 6, and 6 / 24 + 0.5 gives 0.75 again.
        const auto v = defaultValue.load();

        if (mode == PitchMode)
            return (v - 0.5f) * 24.0f;

        if (mode == PanMode)
            return (v - 0.5f) * 200.0f;

        return v;
    }
    case SmoothedIntensity:
    {
        const auto v = intensityValue.load();

        if (mode == PitchMode)
            return v * 12.0f;

        if (mode == PanMode)
            return v * 100.0f;

        return v;
    }
    default:
        // Indices below GestureCC belong to the envelope base; those past the last parameter give
        // -1.
        return index >= numTotalParameters ? -1.0f : EnvelopeModulator::getAttribute (index);
    }
}

float MPEModulator::getDefaultValue (int index) const
{
    const auto mode = getMode();

    switch (index)
    {
    case GestureCC:
        return mode == GainMode ? (float) Press : (float) Glide;
    case SmoothingTime:
        return defaultSmoothingTime;
    case DefaultValue:
    {
        const auto g = getGesture();
        // The result is in the units of the attribute, not the stored ones: in pitch mode the
        // neutral 0 is stored as 0.5. For the other modes it depends on the current gesture, so a
        // caller that changes the gesture must do so before asking.
        return mode != PitchMode && (g == Slide || g == Glide) ? 0.5f : 0.0f;
    }
    case SmoothedIntensity:
        return mode == GainMode ? 1.0f : 0.0f;
    default:
        return index >= numTotalParameters ? -1.0f : EnvelopeModulator::getDefaultValue (index);
    }
}

void MPEModulator::applyAttribute (int index, float value)
{
    const auto mode = getMode();

    switch (index)
    {
    case Monophonic:
    {
        // The new mode is applied before the reset, because resetAllVoices() reads it to choose
        // between the shared state and the voices' own.
        EnvelopeModulator::applyAttribute (index, value);

        LockHelper audioLock (EnvelopeModulator::getModuleHost(), LockHelpers::Type::AudioLock,
                              EnvelopeModulator::isAudioActive());

        if (audioLock.mustStop())
            return;

        resetAllVoices();
        break;
    }
    case Retrigger:
        EnvelopeModulator::applyAttribute (index, value);
        break;
    case GestureCC:
    {
        // The audio thread reads the gesture, the active list and the channel values together, so
        // all of them change under one lock. If the lock says to stop, the old gesture stays in
        // force.
        LockHelper audioLock (EnvelopeModulator::getModuleHost(), LockHelpers::Type::AudioLock,
                              EnvelopeModulator::isAudioActive());

        if (audioLock.mustStop())
            return;

        const int g = (int) value;
        gesture.store (g);
        gestureForText->store (g);
        resetAllVoices();
        // A gesture change discards the current start value, since the neutral value differs
        // between gestures: in gain mode 0 for Press and 0.5 for Glide.
        applyAttribute (DefaultValue, getDefaultValue (DefaultValue));
        // resetAllVoices() clears these only in monophonic mode, so they are cleared here for the
        // other case too.
        channelValues.clear();
        break;
    }
    case SmoothingTime:
        setSmoothingTime (value);
        break;
    case DefaultValue:
        if (mode == GainMode || mode == GlobalMode)
            defaultValue.store (clamp01 (value));
        else if (mode == PitchMode)
            defaultValue.store (clamp01 (value / 24.0f + 0.5f));
        else if (mode == PanMode)
            defaultValue.store (clamp01 (value / 200.0f + 0.5f));
        else
            defaultValue.store (clamp01 (value)); // offset and combined: the gain units
        break;
    case SmoothedIntensity:
    {
        // Converted to the base class's scale first: 6 in pitch mode becomes 0.5. The copy in
        // intensityValue is what getAttribute() reports, so both are set together.
        auto v = value;

        if (mode == PitchMode)
            v /= 12.0f;
        else if (mode == PanMode)
            v /= 100.0f;

        intensityValue.store (v);
        setIntensity (v);
        break;
    }
    default:
        break;
    }
}

void MPEModulator::setSmoothingTime (float ms)
{
    // The member is compared, not the states, so a state created later would not receive the time
    // through a repeated call with the same value.
    if (ms == smoothingTime)
        return;

    smoothingTime = ms;

    for (auto* s : stateList)
        static_cast<MPEState*> (s)->setSmoothingTime (ms);

    if (monophonicState != nullptr)
        static_cast<MPEState*> (monophonicState.get())->setSmoothingTime (ms);
}

void MPEModulator::resetToDefaults()
{
    // The table's axis text follows the gesture here too (the voices are not reset): set alone,
    // a reset to another gesture would leave the axis in the old one's values, pitch-bend
    // values under Press or MIDI values under Glide.
    const int g = (int) getDefaultValue (GestureCC);
    gesture.store (g);
    gestureForText->store (g);
    applyAttribute (DefaultValue, getDefaultValue (DefaultValue));
    setSmoothingTime (getDefaultValue (SmoothingTime));

    const auto intensity = getDefaultValue (SmoothedIntensity);
    intensityValue.store (intensity);
    setIntensity (intensity);

    if (auto* t = getGestureTable())
        t->reset();

    sendOtherChangeMessage (CustomChange);
}

void MPEModulator::resetAllVoices()
{
    // The count and the list are emptied first. Each reset() below then finds no list entry to
    // remove, or in monophonic mode a count held at 0, which makes it deactivate the shared state.
    monoVoiceCount = 0;
    numActiveStates = 0;

    if (isMonophonic.load())
    {
        activeStates[0] = getStateForVoice (-1);
        numActiveStates = 1;
        channelValues.clear();
    }

    for (int i = 0; i < stateList.size(); ++i)
        reset (i);
}

void MPEModulator::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);

    // Until this call the states have no valid rate and follow their targets without smoothing.
    for (auto* s : stateList)
        static_cast<MPEState*> (s)->setSampleRate (sampleRate);

    static_cast<MPEState*> (monophonicState.get())->setSampleRate (sampleRate);
}

// Voices -------------------------------------------------------------------------------------------

bool MPEModulator::getGestureValue (const VezuEvent& e, float& value) const noexcept
{
    // Stroke ends in the default case: its value comes from the note-on, which handleVezuEvent()
    // deals with before it calls this.
    switch (getGesture())
    {
    case Press:
        // A channel pressure carries its amount in both data fields, a key pressure in the value.
        if (!e.isAftertouch())
            return false;

        value = (float) e.getValue() / 127.0f;
        break;
    case Slide:
        if (!e.isController() || e.getControllerNumber() != 74)
            return false;

        value = (float) e.getValue() / 127.0f;
        break;
    case Glide:
        if (!e.isPitchBend())
            return false;

        // A quarter of the 14-bit half range, 2048 steps, already spans centre to full: 8192 gives
        // 0.5, 9216 gives 0.75 and 10240 gives 1. Wider bends are cut by the clamp below.
        value = ((float) (e.getPitchWheelValue() - 8192) / 2048.0f) * 0.5f + 0.5f;
        break;
    case Lift:
        if (!e.isNoteOff())
            return false;

        value = (float) e.getVelocity() / 127.0f;
        break;
    default:
        return false;
    }

    value = clamp01 (value);
    return true;
}

void MPEModulator::handleVezuEvent (const VezuEvent& e)
{
    EnvelopeModulator::handleVezuEvent (e);

    if (e.isNoteOn())
    {
        // Remembered for the startVoice() that follows, which receives only a voice index and no
        // event.
        lastNoteOnChannel = e.getChannel();
        strokeValue = clamp01 ((float) e.getVelocity() / 127.0f);

        // Only Stroke maps the velocity through the table. For Press the plain velocity is kept,
        // as startVoice() scales the start value with it.
        if (getGesture() == Stroke)
            strokeValue = lookUp (strokeValue, true);

        return;
    }

    float value = 0.0f;

    if (!getGestureValue (e, value))
        return;

    const bool mono = isMonophonic.load();

    // The channels are combined before the table is applied, so the curve maps the winning value
    // rather than each channel's own.
    if (mono)
        value = channelValues.update (getGesture(), e.getChannel(), value);

    value = lookUp (value, true);

    if (mono)
    {
        // With no note held the shared state is inactive and ignores the value, but channelValues
        // has already stored it.
        if (auto* s = getStateForVoice (-1); s->isActive)
            s->target = value;

        return;
    }

    for (int i = 0; i < numActiveStates; ++i)
    {
        auto* s = activeStates[(size_t) i];

        // The channel ties an event to its note. A voice after stopVoice() is inactive, so a Lift
        // value reaches it only if the note-off event is handled before that call.
        if (s->isActive && s->midiChannel == e.getChannel())
            s->target = value;
    }
}

void MPEModulator::addActiveState (MPEState* s) noexcept
{
    // A restarted voice may still be listed; a second entry would survive reset(), which removes
    // just one.
    for (int i = 0; i < numActiveStates; ++i)
        if (activeStates[(size_t) i] == s)
            return;

    // With 255 entries taken, the newest replaces the last one, and the replaced voice no longer
    // receives gesture events.
    if (numActiveStates < maxActiveStates)
        activeStates[(size_t) numActiveStates++] = s;
    else
        activeStates[(size_t) maxActiveStates - 1] = s;
}

float MPEModulator::startVoice (int voiceIndex)
{
    const bool mono = isMonophonic.load();
    auto* s = mono ? getStateForVoice (-1) : getStateForVoice (voiceIndex);

    if (s == nullptr)
        return 0.0f;

    const int g = getGesture();
    s->stopped = false;

    auto start = defaultValue.load();

    // Velocity scales the start under Press: a start value of 0.5 at velocity 127 stays 0.5, at
    // velocity 64 it becomes about 0.25.
    if (g == Press)
        start *= strokeValue;

    s->midiChannel = lastNoteOnChannel;
    // Stroke glides from the start value to the velocity. The other gestures hold the start value
    // until their first event sets a new target.
    const auto target = g == Stroke ? strokeValue : start;
    const bool smoothing = s->getSmoothingTime() > 0.0f;

    if (mono)
    {
        // The first note sets up the shared state. Further notes restart it only with retrigger
        // on; otherwise the running value continues and just the count grows.
        if (monoVoiceCount <= 0)
        {
            s->isActive = true;
            s->lastValue = smoothing ? start : target;
            s->target = target;
            s->startValue = s->value = start;
        }
        else if (shouldRetrigger)
        {
            s->target = start;
            s->lastValue = s->startValue = s->value = start;
        }

        ++monoVoiceCount;
        return start;
    }

    s->isActive = true;
    s->lastValue = smoothing ? start : target;
    s->target = target;
    s->value = s->startValue = start;
    addActiveState (s);
    return start;
}

void MPEModulator::stopVoice (int voiceIndex)
{
    // The shared state has to outlast single notes, so monophonic mode lowers its note count in
    // reset() instead.
    if (isMonophonic.load())
        return;

    if (auto* s = getStateForVoice (voiceIndex))
    {
        s->isActive = false;

        // The target no longer changes once the voice is inactive, so a target of 0 here means the
        // value can only fade to silence, which isPlaying() then waits for.
        if (s->target == 0.0f)
            s->stopped = true;
    }
}

bool MPEModulator::isPlaying (int voiceIndex) const
{
    // Below full intensity the modulator does not report an end of its own, even when its value is
    // at 0.
    if (isMonophonic.load() || getIntensity() < 1.0f)
        return true;

    auto* s = getStateForVoice (voiceIndex);
    return s == nullptr || !s->stopped || s->lastValue != 0.0f;
}

void MPEModulator::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);

    if (isMonophonic.load())
    {
        // With three notes counted, the first two calls only lower the count; the third reaches 0
        // and releases the shared state. Clamping keeps surplus calls, as from resetAllVoices(),
        // from making it negative.
        monoVoiceCount = juce::jmax (monoVoiceCount - 1, 0);

        if (monoVoiceCount == 0)
        {
            auto* s = getStateForVoice (-1);
            s->target = 0.0f;
            s->isActive = false;
            channelValues.clear();
        }

        return;
    }

    auto* s = getStateForVoice (voiceIndex);

    if (s == nullptr)
        return;

    for (int i = 0; i < numActiveStates; ++i)
    {
        if (activeStates[(size_t) i] == s)
        {
            // The last entry fills the gap, so removal is short but the list keeps no order.
            activeStates[(size_t) i] = activeStates[(size_t) numActiveStates - 1];
            --numActiveStates;
            break;
        }
    }

    s->midiChannel = -1;
    s->isActive = false;
}

void MPEModulator::calculateBlock (int startSample, int numSamples)
{
    auto* out = getCalculatedValues() + startSample;
    auto* s = getStateForVoice (isMonophonic.load() ? -1 : currentVoice);

    if (s == nullptr)
    {
        juce::FloatVectorOperations::clear (out, numSamples);
        return;
    }

    const auto b = s->getFeedback();
    // The target is fixed during a block, so its weighted part is computed once. From 0 towards 1
    // with b = 0.9 the samples are 0.1, 0.19, 0.271; with b = 0 the first sample is already the
    // target.
    const auto term = s->target * (1.0f - b);
    auto y = s->value;

    for (int i = 0; i < numSamples; ++i)
    {
        y = y * b + term;
        out[i] = y;
    }

    s->value = y;

    // An empty block produced no output, so the last value that isPlaying() tests stays as it was.
    if (numSamples > 0)
        s->lastValue = y;
}

// State --------------------------------------------------------------------------------------------

juce::ValueTree MPEModulator::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    writeAttributes (*this, v, mpeAttributes);

    if (auto* t = const_cast<MPEModulator*> (this)->getGestureTable())
        v.setProperty (tableId, t->toBase64String(), nullptr);

    return v;
}

void MPEModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);

    // A missing property counts as 0, like every module attribute.
    readAttributes (v, mpeAttributes, [this] (int index, float value) { applyAttribute (index, value); });

    if (auto* t = getGestureTable())
        t->fromBase64String (v.getProperty (tableId).toString());

    // The MPE data decides whether it runs, not the stored "Bypassed".
    if (auto* data = getMPEData())
        updateBypass (mpeEnabled.load() && data->isConnected (this), false);
}

// MPE data -----------------------------------------------------------------------------------------

void MPEModulator::mpeModeChanged (bool isEnabled)
{
    // Stored before the bypass is updated, as later assignments and restores combine this flag
    // with the connection. Voices are reset because the mode changes under notes that may be
    // sounding.
    mpeEnabled.store (isEnabled);
    auto* data = getMPEData();
    updateBypass (isEnabled && data != nullptr && data->isConnected (this), true);
}

void MPEModulator::mpeModulatorAssigned (Processor* modulator, bool isConnected)
{
    // The callback names the modulator it concerns, so those for other modulators are ignored.
    if (modulator != this || destroying)
        return;

    // A connection alone is not enough: with MPE mode off the modulator stays bypassed until
    // mpeModeChanged() turns it on.
    updateBypass (mpeEnabled.load() && isConnected, false);
}

void MPEModulator::updateBypass (bool shouldBeActive, bool resetVoices)
{
    {
        LockHelper audioLock (EnvelopeModulator::getModuleHost(), LockHelpers::Type::AudioLock,
                              EnvelopeModulator::isAudioActive());

        // If the lock says to stop, neither the voices nor the bypass state change, and no message
        // is sent.
        if (audioLock.mustStop())
            return;

        if (resetVoices)
            resetAllVoices();

        // Sent for a mode change too, and at once: only the notification moves the modulator in or
        // out of its chain's active lists, which play it without a bypass test, so a modulator
        // the MPE mode switched off would still modulate.
        setBypassed (!shouldBeActive, juce::sendNotificationSync);
    }

    // Sent after the inner scope has ended, so the lock taken there is no longer held by this
    // call.
    sendOtherChangeMessage (CustomChange);
}

} // namespace vezu
