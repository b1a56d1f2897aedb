/*
 * Silences a synth's notes when another member of its choke group plays, and shifts the pitch of
 * note-ons. ChokeGroupProcessor::processEvent filters note-ons by key range, remembers the notes
 * it has seen and announces each new one through the host's event id handler; chokeMessageSent is
 * the receiving end, which stops the remembered notes on the owner synth. The attributes are
 * atomics that processEvent reads afresh, while the note stacks belong to the event side. Both
 * processors write their attributes into the value tree of the base class, and
 * registerMidiModuleTypes makes them available to the factory.
 */
#include "modules/midi/MidiModules.h"
#include "modules/midi/MidiPlayer.h"

#include "control/ModuleHost.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/core/StoredAttributes.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

namespace
{
const juce::Identifier chokeGroupId ("ChokeGroup");
const juce::Identifier loKeyId ("LoKey");
const juce::Identifier hiKeyId ("HiKey");
const juce::Identifier killVoiceId ("KillVoice");

// LoKey before HiKey: the pair is consistent once HiKey is in.
const StoredAttribute chokeGroupAttributes[] = { { ChokeGroupProcessor::ChokeGroup, chokeGroupId },
                                                 { ChokeGroupProcessor::LoKey, loKeyId },
                                                 { ChokeGroupProcessor::HiKey, hiKeyId },
                                                 { ChokeGroupProcessor::KillVoice, killVoiceId } };
const juce::Identifier transposeAmountId ("TransposeAmount");

// Values that are no number count as 0, like a missing property.
int truncated (float v) noexcept
{
    // 12.9 becomes 12 and -0.5 becomes 0. The limit comes before the cast, because casting a float
    // outside the range of int is undefined.
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, v) : 0;
}
} // namespace

// Choke group processor ------------------------------------------------------------------------

ChokeGroupProcessor::ChokeGroupProcessor (ModuleHost* mc, const juce::String& id) : MidiProcessor (mc, id)
{
    if (auto* h = getEventIdHandler())
        h->addChokeListener (this);

    for (const auto* name : { &chokeGroupId, &loKeyId, &hiKeyId, &killVoiceId })
        parameterNames.add (*name);

    updateNumAttributes();
}

ChokeGroupProcessor::~ChokeGroupProcessor()
{
    // Unregistered first, so that no choke arrives while the members are being destroyed.
    if (auto* h = getEventIdHandler())
        h->removeChokeListener (this);

    activeNoteOns.clear();
    heldNoteOffs.clear();
}

EventIdHandler* ChokeGroupProcessor::getEventIdHandler() noexcept
{
    auto* host = getModuleHost();
    return host != nullptr ? &host->getEventIdHandler() : nullptr;
}

float ChokeGroupProcessor::getAttribute (int index) const
{
    switch (index)
    {
    case ChokeGroup:
        return (float) getChokeGroup();
    case LoKey:
        return (float) loKey.load();
    case HiKey:
        return (float) hiKey.load();
    case KillVoice:
        return killVoice.load() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// These match the initial values of the fields: keys 0 to 127, killing on, group 0, which means no
// group.
float ChokeGroupProcessor::getDefaultValue (int index) const
{
    switch (index)
    {
    case HiKey:
        return 127.0f;
    case KillVoice:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void ChokeGroupProcessor::applyAttribute (int index, float value)
{
    const int v = truncated (value);

    switch (index)
    {
    case ChokeGroup:
        setChokeGroup (juce::jlimit (0, 16, v));
        break;
    case LoKey:
        loKey.store (v);

        // The other end is pushed along so that the range never stays inverted. With 0 to 40 in
        // place, LoKey 60 gives 60 to 60, and a following HiKey 72 gives 60 to 72.
        if (hiKey.load() < v)
            hiKey.store (v);

        break;
    case HiKey:
        hiKey.store (v);

        if (loKey.load() > v)
            loKey.store (v);

        break;
    case KillVoice:
        killVoice.store (value > 0.5f);
        break;
    default:
        break;
    }
}

void ChokeGroupProcessor::processEvent (VezuEvent& e)
{
    if (e.isAllNotesOff())
    {
        activeNoteOns.clear();
        heldNoteOffs.clear();
        return;
    }

    if (e.isController() && e.getControllerNumber() == 64)
    {
        // A value of 64 counts as pedal up; 65 is the first that holds. This runs before the group
        // test below, so the pedal is followed in group 0 too.
        sustainPedalDown = e.getValue() > 64;

        if (!sustainPedalDown)
            heldNoteOffs.clear();
    }

    if (e.isNoteOn())
    {
        // The range applies to the key that will sound: note 60 with a transposition of 12 is
        // tested as 72. It also works in group 0, where the choking itself is off.
        const int n = e.getNoteNumber() + e.getTransposeAmount();

        if (n < loKey.load() || n > hiKey.load())
            e.setIgnored (true);
    }

    // A note-on that the range has just refused leaves here, so it is neither remembered nor
    // chokes the rest of the group.
    if (e.isIgnored() || getChokeGroup() == 0)
        return;

    if (e.isNoteOn())
    {
        activeNoteOns.insert (e);

        // The others of the group let go before this note reaches its own synth.
        if (auto* h = getEventIdHandler())
            h->sendChokeMessage (this, e);
    }
    else if (e.isNoteOff())
    {
        // Matched by event id and not by note number, since the same key can be down twice.
        for (int i = 0; i < activeNoteOns.size(); ++i)
        {
            if (activeNoteOns[i].getEventId() == e.getEventId())
            {
                activeNoteOns.removeElement (i);
                break;
            }
        }

        // A released note stays within reach of a choke, because its voice may still sound. It
        // leaves the stack on pedal up, on all notes off or with the next choke.
        heldNoteOffs.insert (e);
    }
}

void ChokeGroupProcessor::chokeMessageSent()
{
    auto* synth = getOwnerSynth();

    if (synth != nullptr)
    {
        const bool kill = killVoice.load();

        for (int i = 0; i < activeNoteOns.size(); ++i)
        {
            const auto& on = activeNoteOns[i];

            if (kill)
                synth->killVoicesWithNoteNumber (on.getNoteNumber());
            else
            {
                VezuEvent off (VezuEvent::Type::NoteOff, (uint8_t) on.getNoteNumber(), 0, (uint8_t) on.getChannel());
                // The id of the note-on ties this note-off to the voice that note started.
                off.setEventId (on.getEventId());
                synth->handleNoteOff (off);
            }
        }

        for (int i = 0; i < heldNoteOffs.size(); ++i)
        {
            const auto& off = heldNoteOffs[i];

            if (kill)
                synth->killVoicesWithNoteNumber (off.getNoteNumber());
            else
            {
                // A fresh note-off: the stored one's velocity and timestamp belong to its own block.
                VezuEvent fresh (VezuEvent::Type::NoteOff, (uint8_t) off.getNoteNumber(), 0,
                                 (uint8_t) off.getChannel());
                fresh.setEventId (off.getEventId());
                synth->handleNoteOff (fresh);
            }
        }
    }

    // Emptied even without an owner synth, so a later choke does not meet the same notes again.
    activeNoteOns.clear();
    heldNoteOffs.clear();
}

juce::ValueTree ChokeGroupProcessor::exportAsValueTree() const
{
    auto v = MidiProcessor::exportAsValueTree();

    writeAttributes (*this, v, chokeGroupAttributes);
    return v;
}

void ChokeGroupProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    MidiProcessor::restoreFromValueTree (v);
    readAttributes (v, chokeGroupAttributes, [this] (int index, float value) { applyAttribute (index, value); });
}

// Transposer -----------------------------------------------------------------------------------

Transposer::Transposer (ModuleHost* mc, const juce::String& id) : MidiProcessor (mc, id)
{
    parameterNames.add (transposeAmountId);
    updateNumAttributes();
}

float Transposer::getAttribute (int index) const
{
    return index == TransposeAmount ? (float) transposeAmount.load() : 0.0f;
}

void Transposer::applyAttribute (int index, float value)
{
    if (index == TransposeAmount)
        transposeAmount.store (truncated (value));
}

// An event at 3 with amount -5 gives 3 + 251 = 254, which reads as -2 in a signed byte. An event
// at 120 with amount 12 wraps to -124.
void Transposer::processEvent (VezuEvent& e)
{
    // The event's transposition is a signed byte: the sum wraps like one.
    if (e.isNoteOn())
        e.setTransposeAmount ((int) (int8_t) (uint8_t) (e.getTransposeAmount() + (transposeAmount.load() & 0xff)));
}

juce::ValueTree Transposer::exportAsValueTree() const
{
    auto v = MidiProcessor::exportAsValueTree();
    v.setProperty (transposeAmountId, (double) getAttribute (TransposeAmount), nullptr);
    return v;
}

void Transposer::restoreFromValueTree (const juce::ValueTree& v)
{
    MidiProcessor::restoreFromValueTree (v);
    // A tree without the property gives 0, that is, no transposition.
    applyAttribute (TransposeAmount, (float) (double) v.getProperty (transposeAmountId, 0.0));
}

// Registration ---------------------------------------------------------------------------------

void registerMidiModuleTypes()
{
    registerMidiPlayerType();

    ProcessorCreators::add (ChokeGroupProcessor::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* p = new ChokeGroupProcessor (a.mainController, a.id);
                                // An owner of another type gives a null synth, which
                                // chokeMessageSent checks for.
                                p->setOwnerSynth (dynamic_cast<ModulatorSynth*> (a.owner));
                                return p;
                            });

    ProcessorCreators::add (Transposer::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* p = new Transposer (a.mainController, a.id);
                                p->setOwnerSynth (dynamic_cast<ModulatorSynth*> (a.owner));
                                return p;
                            });
}

} // namespace vezu
