/*
 * Reworks incoming MIDI events: the processors here swallow the event held by messageObject,
 * change it, or add notes of their own through synthObject. Those with controls build them in
 * onInit, which can run again on a restore and must then cope with components and lists that
 * already exist. Some control values are copied into members by onControl, others are read as an
 * event arrives. What must outlast a callback, such as the last key or the time it went down, is
 * kept in members. The templated creator at the end constructs each type, runs initialise and only
 * then sets the owner synth.
 */
#include "scripting/processor/BuiltinMidiProcessors.h"

#include "control/ModuleHost.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/synth/ModulatorSynth.h"
#include "scripting/processor/Arpeggiator.h"
#include "modules/sampler/ModulatorSampler.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptSlider.h"

namespace vezu
{

using Component = ScriptingApi::Content::ScriptComponent;
using Slider = ScriptingApi::Content::ScriptSlider;

// Following the MPE mode ----------------------------------------------------------------------------

MpeFollowingScriptProcessor::~MpeFollowingScriptProcessor()
{
    // The listener list would otherwise keep a pointer to a destroyed object. The data can be
    // null, here as in initialise, so both test it first.
    if (auto* data = getMPEData())
        data->removeListener (this);
}

void MpeFollowingScriptProcessor::initialise()
{
    // The base set-up comes first, so this registration cannot deliver an MPE notification to a
    // half-initialised processor.
    HardcodedScriptProcessor::initialise();

    if (auto* data = getMPEData())
        data->addListener (this);
}

// Legato with retrigger ---------------------------------------------------------------------------

void LegatoProcessor::onInit()
{
    lastNote = lastEventId = -1;
    retriggerNote = retriggerChannel = -1;
    lastVelocity = 0;
}

// Ends the sounding note and remembers its key, one key deep. With 48 held, pressing 52 ends 48
// and stores it as the retrigger key. Releasing 52 then plays 48 again, at the velocity 52 was
// struck with.
void LegatoProcessor::onNoteOn()
{
    const auto id = messageObject->makeArtificial (false);

    if (lastNote != -1)
    {
        // Must run before lastEventId is overwritten below, as that id is the only handle on the
        // note still sounding.
        synthObject->noteOffDelayedByEventId (lastEventId, 0);
        retriggerNote = lastNote;
        retriggerChannel = lastChannel;
    }

    lastEventId = id;
    lastNote = messageObject->getNoteNumber();
    lastVelocity = messageObject->getVelocity();
    lastChannel = messageObject->getChannel();
}

void LegatoProcessor::onNoteOff()
{
    const auto note = messageObject->getNoteNumber();
    const auto channel = messageObject->getChannel();

    if (note == lastNote && channel == lastChannel)
    {
        // The sounding note is ended by its id instead of by this event. After a retrigger, the id
        // belongs to a note added here, not to the one the key press started.
        ignoreEvent();
        synthObject->noteOffDelayedByEventId (lastEventId, 0);
    }

    // A remembered key that is released while a newer one sounds must not come back: 48 down, 52
    // down, 48 up, 52 up ends in silence.
    if (note == retriggerNote && channel == retriggerChannel)
        retriggerNote = retriggerChannel = -1;

    if (note == lastNote)
    {
        if (retriggerNote != -1 && retriggerChannel != -1)
        {
            lastEventId = synthObject->addNoteOn (retriggerChannel, retriggerNote, lastVelocity, 0);
            lastNote = retriggerNote;
            lastChannel = retriggerChannel;
            // The key is now the sounding one, so it stops being the remembered one. Otherwise its
            // own release would find it again and restart it.
            retriggerNote = retriggerChannel = -1;
        }
        else
        {
            lastNote = -1;
        }
    }
}

// CC swapper ------------------------------------------------------------------------------------

void CCSwapper::onInit()
{
    content->setHeight (50);
    content->setName ("CC Swapper");

    firstCC = addComponent<Slider> ("ScriptSlider", "FirstCC", 0, 0);
    static_cast<Slider*> (firstCC)->setRange (0, 127, 1);
    secondCC = addComponent<Slider> ("ScriptSlider", "SecondCC", 140, 0);
    static_cast<Slider*> (secondCC)->setRange (0, 127, 1);
}

void CCSwapper::onController()
{
    const auto number = messageObject->getControllerNumber();
    const auto first = (int) firstCC->getValue();
    const auto second = (int) secondCC->getValue();

    // Both comparisons use the number read at the start. With 1 and 11 chosen, CC 1 leaves as 11
    // and CC 11 as 1, while other numbers pass unchanged. If both sliders are equal, nothing
    // changes.
    if (number == first)
        messageObject->setControllerNumber (second);
    else if (number == second)
        messageObject->setControllerNumber (first);
}

// Release trigger ---------------------------------------------------------------------------------

ReleaseTriggerScriptProcessor::ReleaseTriggerScriptProcessor (MainController* mc, const juce::String& id,
                                                              ModulatorSynth* ownerSynth)
    : MpeFollowingScriptProcessor (mc, id, ownerSynth)
{
    outgoing = new ScriptingObjects::ScriptingMessageHolder (nullptr);
    // The var wraps the same holder as outgoing, so a message set there is what
    // addMessageFromHolder receives, with no new holder per note-off.
    outgoingVar = juce::var (outgoing.get());
}

ReleaseTriggerScriptProcessor::~ReleaseTriggerScriptProcessor()
{
    messageHolders.clear();
    outgoingVar = juce::var();
    outgoing = nullptr;
}

void ReleaseTriggerScriptProcessor::onInit()
{
    content->setHeight (100);
    content->setContentColour (juce::Colour (0xff8c78c8));
    content->setName ("Release Trigger");

    // Made once: every later run (a restore) keeps the holders in use. Another 128 at every
    // restore would grow the list without bound while only the first 128 are ever used.
    if (messageHolders.isEmpty())
        for (int i = 0; i < 128; ++i)
            messageHolders.add (new ScriptingObjects::ScriptingMessageHolder (nullptr));

    timeAttenuate = addComponent ("ScriptButton", "TimeAttenuate", 0, 0);
    time = addComponent<Slider> ("ScriptSlider", "Time", 0, 50);
    static_cast<Slider*> (time)->setRange (0, 20, 0.1);
    timeTable = addComponent<ScriptingApi::Content::ScriptTable> ("ScriptTable", "TimeTable", 140, 0);
    timeTable->registerAtParent (0);
    timeTable->setPosition (140, 0, 480, 100);
}

void ReleaseTriggerScriptProcessor::onNoteOn()
{
    ignoreEvent();
    const auto index = juce::jmin (127, messageObject->getNoteNumber());

    // One slot per note number: pressing the key again replaces the message and its start time.
    if (auto* e = getEvent())
        messageHolders.getUnchecked (index)->setMessage (*e);

    noteOnTimes[(size_t) index] = engineObject->getUptime();
}

void ReleaseTriggerScriptProcessor::onNoteOff()
{
    ignoreEvent();
    const auto index = juce::jmin (127, messageObject->getNoteNumber());

    auto attenuation = 1.0f;

    if ((int) timeAttenuate->getValue() == 1)
    {
        const auto seconds = (double) time->getValue();
        const auto held = engineObject->getUptime() - noteOnTimes[(size_t) index];
        // Maps the held time to 0...1 for the table. With Time at 2 s, a key held for 0.5 s reads
        // the table at 0.25, and 2 s or more reads it at 1. A Time of 0 also gives 1, which avoids
        // the division.
        timeNormalised = juce::jlimit (0.0, 1.0, seconds > 0.0 ? held / seconds : 1.0);
        attenuation = timeTable->getTableValue ((float) timeNormalised);
        attenuationLevel = attenuation;
    }

    auto stored = messageHolders.getUnchecked (index)->getMessageCopy();
    // In MPE mode the release velocity of this note-off sets the level, otherwise the velocity of
    // the stored note-on. At velocity 100, a table value of 0.5 gives 50.
    const auto velocity = isMpeMode() ? messageObject->getVelocity() : stored.getVelocity();
    const auto v = (int) ((float) velocity * attenuation);

    // Nothing sounds if the attenuation takes the velocity below 1, or if no note-on was stored
    // for this key.
    if (v <= 0 || stored.isEmpty())
        return;

    // The note-on was ignored when it was kept: the release note itself must sound.
    stored.setIgnored (false);
    stored.setVelocity (juce::jmin (127, v));
    // The stored message still has the time of its note-on; the release note belongs at the
    // position of this note-off.
    stored.setTimeStamp (messageObject->getTimestamp());
    outgoing->setMessage (stored);
    synthObject->addMessageFromHolder (outgoingVar);
}

void ReleaseTriggerScriptProcessor::onControl (ScriptComponent* c, const juce::var& value)
{
    if (c == timeAttenuate)
    {
        // The time slider and the table matter only while attenuation is on, so they are shown and
        // hidden with its button.
        const auto shown = (bool) value;
        time->setScriptObjectProperty ("visible", shown);
        timeTable->setScriptObjectProperty ("visible", shown);
    }
}

// CC to note --------------------------------------------------------------------------------------

CCToNoteProcessor::CCToNoteProcessor (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth)
    : HardcodedScriptProcessor (mc, id, ownerSynth), random (juce::Time::currentTimeMillis())
{
}

void CCToNoteProcessor::onInit()
{
    random.setSeed (juce::Time::currentTimeMillis());
    selectedNumber = 0;
    lastNote = -1;
    groupCount = 1;
    lastRandomPair = currentPair = 0;
    flip = false;

    // The groups are picked here, not by the sampler's own rotation.
    if (auto* sampler = samplerObject->getSampler())
        sampler->setRoundRobinEnabled (false);

    content->setHeight (80);
    bypassButton = addComponent ("ScriptButton", "Bypass", 0, 0);
    auto* selector = addComponent<ScriptingApi::Content::ScriptComboBox> ("ScriptComboBox", "ccSelector", 309, 15);
    ccSelector = selector;

    // Only while the list is empty: onInit runs again at every restore, where the adder gives
    // back the existing combo box, and adding again would list every controller twice.
    if (selector->getPropertyValue ("items").toString().isEmpty())
        for (int k = 0; k < 128; ++k)
            selector->addItem ("CC " + juce::String (k));
}

void CCToNoteProcessor::onNoteOn()
{
    lastNote = messageObject->getNoteNumber();
    ignoreEvent();
}

void CCToNoteProcessor::onNoteOff()
{
    ignoreEvent();

    // Releasing an older key leaves the newest one armed for the controller.
    if (messageObject->getNoteNumber() == lastNote)
        lastNote = -1;
}

void CCToNoteProcessor::onController()
{
    if (lastNote == -1 || messageObject->getControllerNumber() != selectedNumber)
        return;

    // Bypass skips only the choice of group; the note below is still played.
    if ((double) bypassButton->getValue() < 0.5)
    {
        const auto wasSet = flip;
        flip = !flip;

        // A new pair is drawn on every second hit, so both groups of a pair play in turn. With 4
        // groups, the first hit plays group 2 of pair 0, the second must draw pair 1 and plays
        // group 3, the third plays 4, and the fourth returns to pair 0 with group 1.
        if (wasSet)
        {
            // The pairs a draw can give: 0 ... ceil (group count / 2) - 1.
            const auto numPairs = groupCount > 0 ? (groupCount + 1) / 2 : 0;

            // With fewer than two pairs no other pair exists to draw: the only one is 0.
            auto p = 0;

            if (numPairs >= 2)
            {
                do
                {
                    auto r = random.nextFloat();

                    // A draw of exactly 1 would give a pair past the end: with 4 groups, 4 * 1 *
                    // 0.5 is pair 2, where only 0 and 1 exist.
                    if (r >= 1.0f)
                        r = 0.9999999f;

                    // Redrawn until it differs from the last pair. The loop can end only because
                    // at least two pairs exist.
                    p = (int) ((float) groupCount * r * 0.5f);
                } while (p == lastRandomPair);
            }

            lastRandomPair = currentPair = p;
        }

        if (samplerObject->getSampler() != nullptr)
            samplerObject->setActiveGroupForEventId (-1, 2 * currentPair + 1 + (flip ? 1 : 0));
    }

    auto* e = getEvent();
    int value = 0;

    // The controller value becomes the velocity of the held key. Pitch bend has a wider range, so
    // a wheel value such as 8192 fails the check below and plays nothing.
    if (e != nullptr)
    {
        if (e->isController() || e->isAftertouch())
            value = e->getValue();
        else if (e->isPitchBend())
            value = e->getPitchWheelValue();
    }

    // Synth.playNote refuses 0, Synth.addNoteOn values above 127.
    if (value > 0 && value < 128)
        synthObject->addNoteOn (1, lastNote, value, 0);
}

void CCToNoteProcessor::onControl (ScriptComponent* c, const juce::var& value)
{
    auto* owner = getOwnerSynth();
    // Refreshed on a change of either control, not per event. Without an owner it is -1, which
    // onController treats as no pairs and so stays on pair 0.
    groupCount = owner != nullptr ? (int) owner->getAttribute (7) : -1;

    if (c == bypassButton)
    {
        if (auto* sampler = samplerObject->getSampler())
            sampler->setRoundRobinEnabled ((double) value > 0.5);
    }
    else if (c == ccSelector)
        selectedNumber = (int) value;
}

// Channel filter -----------------------------------------------------------------------------------

void ChannelFilterScriptProcessor::onInit()
{
    content->setHeight (50);

    channelNumber = addComponent<Slider> ("ScriptSlider", "channelNumber", 0, 0);
    channelNumber->setScriptObjectProperty ("text", "MIDI Channel");
    static_cast<Slider*> (channelNumber)->setRange (1, 16, 1);

    mpeStart = addComponent<Slider> ("ScriptSlider", "mpeStart", 150, 0);
    mpeStart->setScriptObjectProperty ("width", 170);
    mpeStart->setScriptObjectProperty ("text", "MPE Start Channel");
    static_cast<Slider*> (mpeStart)->setRange (2, 16, 1);

    mpeEnd = addComponent<Slider> ("ScriptSlider", "mpeEnd", 340, 0);
    mpeEnd->setScriptObjectProperty ("width", 170);
    mpeEnd->setScriptObjectProperty ("text", "MPE End Channel");
    static_cast<Slider*> (mpeEnd)->setRange (2, 16, 1);
    mpeEnd->setValue (16);

    mpeChannels.clear();
    // Bit n stands for channel n + 1, so bits 1 to 15 are channels 2 to 16, matching the full
    // range of the two MPE sliders.
    mpeChannels.setRange (1, 15, true);
}

void ChannelFilterScriptProcessor::filter()
{
    const auto c = messageObject->getChannel();
    // Channel c is tested as bit c - 1; the check for c >= 1 keeps the index from going negative.
    // Outside MPE mode only the one chosen channel passes.
    const bool passes = isMpeMode() ? (c >= 1 && mpeChannels[c - 1]) : c == channel;

    if (!passes)
        ignoreEvent();
}

void ChannelFilterScriptProcessor::onControl (ScriptComponent* c, const juce::var& value)
{
    if (c == channelNumber)
    {
        channel = (int) value;
        return;
    }

    // Either MPE slider rebuilds the whole mask, so both are read back instead of using value,
    // which holds just the one that moved.
    const auto s = (int) mpeStart->getValue();
    const auto e = (int) mpeEnd->getValue();
    mpeChannels.clear();

    // Start 3 and end 6 set four bits from bit 2, which are channels 3 to 6. An end below the
    // start adds no range.
    if (e >= s && s >= 1)
        mpeChannels.setRange (s - 1, e - s + 1, true);

    // Channel 1 passes whatever the range: it is the master channel of the lower MPE zone and
    // carries messages meant for the whole zone.
    mpeChannels.setBit (0);
}

// Channel setter -----------------------------------------------------------------------------------

void ChannelSetterScriptProcessor::onInit()
{
    content->setHeight (50);
    channelNumber = addComponent<Slider> ("ScriptSlider", "channelNumber", 0, 0);
    channelNumber->setScriptObjectProperty ("text", "MIDI Channel");
    static_cast<Slider*> (channelNumber)->setRange (1, 16, 1);
}

void ChannelSetterScriptProcessor::onControl (ScriptComponent*, const juce::var& value)
{
    // There is a single control, so the component needs no check.
    channel = (int) value;
}

// Muter ------------------------------------------------------------------------------------------

void MuteAllScriptProcessor::onInit()
{
    ignoreButton = addComponent ("ScriptButton", "ignoreButton", 10, 0);
    ignoreButton->setScriptObjectProperty ("text", "Ignore all events");
    fixStuckNotes = addComponent ("ScriptButton", "fixStuckNotes", 140, 0);
    fixStuckNotes->setScriptObjectProperty ("text", "Fix stuck notes");
}

void MuteAllScriptProcessor::onNoteOn()
{
    if (ignoreAll)
        ignoreEvent();

    // Recorded whether or not the event was ignored, so the state is already right when muting is
    // switched on while keys are down.
    noteOnState.setBit (messageObject->getNoteNumber() & 127);
}

void MuteAllScriptProcessor::onNoteOff()
{
    const auto note = messageObject->getNoteNumber() & 127;

    // If note 60 starts before muting begins, its note-off still passes when fixStuck is on, so
    // the note can end. A note-off with no recorded note-on is swallowed. The bit is cleared only
    // after this test has read it.
    if (ignoreAll && !(fixStuck && noteOnState[note]))
        ignoreEvent();

    noteOnState.clearBit (note);
}

void MuteAllScriptProcessor::onControl (ScriptComponent* c, const juce::var& value)
{
    if (c == ignoreButton)
        ignoreAll = (double) value > 0.5;
    else if (c == fixStuckNotes)
        fixStuck = (double) value > 0.5;
}

// Registration -------------------------------------------------------------------------------------

namespace
{
template <class T> void addCreator()
{
    ProcessorCreators::add (T::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);

                                if (mc == nullptr)
                                    return nullptr;

                                // Gives null when the owner is absent or is not a ModulatorSynth;
                                // the processor is then built with a null synth.
                                auto* synth = dynamic_cast<ModulatorSynth*> (a.owner);

                                // A constructor or onInit that throws leaves nothing behind.
                                auto p = std::make_unique<T> (mc, a.id, synth);
                                // Kept out of the constructors because a virtual call made while a
                                // base class is being constructed would not reach the overrides in
                                // T.
                                p->initialise();
                                p->setOwnerSynth (synth);
                                // Ownership passes to the caller as a raw pointer.
                                return p.release();
                            });
}
} // namespace

// A new processor type needs its own line here, and a static getClassType plus a constructor
// taking controller, id and synth, because addCreator relies on both.
void registerHardcodedScriptTypes()
{
    addCreator<LegatoProcessor>();
    addCreator<CCSwapper>();
    addCreator<ReleaseTriggerScriptProcessor>();
    addCreator<CCToNoteProcessor>();
    addCreator<ChannelFilterScriptProcessor>();
    addCreator<ChannelSetterScriptProcessor>();
    addCreator<MuteAllScriptProcessor>();
    addCreator<Arpeggiator>();
}

} // namespace vezu
