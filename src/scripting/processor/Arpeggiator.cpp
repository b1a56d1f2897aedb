/*
 * Plays the held keys one after another, or as chords, in steps timed by the synth timer. Control
 * changes are posted as a value and a bit, and the audio thread applies them before it handles
 * events. Note callbacks keep the held keys twice, in playing order and sorted by pitch; a key
 * that finds the timer stopped runs a step, and each step starts the timer for the next until
 * reset stops it. A step rebuilds the sequence, reads the slider packs through lock-free copies,
 * plays, and schedules the note-offs. The step number reaches the interface through an
 * asynchronous update.
 */
#include "scripting/processor/Arpeggiator.h"

#include "runtime/converters/TempoSyncer.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptSlider.h"

#include <algorithm>

namespace vezu
{

using Pack = ScriptingApi::Content::ScriptSliderPack;
using ComboBox = ScriptingApi::Content::ScriptComboBox;

/** The values of a slider pack as the audio thread reads them: the pack's own reads lock, so a
    copy follows every change of the pack (its synchronous events on the changing thread, the
    editor's on the message thread). */
struct Arpeggiator::PackMirror final : ComplexDataUIUpdaterBase::EventListener
{
    // Matches the largest number of steps the interface allows; sliders beyond it are not copied.
    static constexpr int room = 128;

    explicit PackMirror (SliderPackData* d) : data (d)
    {
        // Listening starts before the first copy, so a change made in between still triggers a
        // refresh.
        data->getUpdater().addEventListener (this);
        refresh();
    }

    ~PackMirror() override
    {
        // The pack may be gone before its mirror; then there is no updater left to unregister
        // from.
        if (auto* d = data.get())
            d->getUpdater().removeEventListener (this);
    }

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType, juce::var) override { refresh(); }

    void refresh()
    {
        auto* d = static_cast<SliderPackData*> (data.get());

        if (d == nullptr)
            return;

        const auto n = juce::jmin (room, d->getNumSliders());

        for (int i = 0; i < n; ++i)
            values[(size_t) i].store (d->getValue (i), std::memory_order_relaxed);

        // Stored last with release order: a reader that sees a grown count through its acquire
        // load also sees the values of the added sliders.
        numSliders.store (n, std::memory_order_release);
    }

    /** The pack's editors show the index as the playing step. Audio thread. */
    void highlight (int index) noexcept
    {
        if (auto* d = static_cast<SliderPackData*> (data.get()))
            d->setHighlightedIndex (index);
    }

    /** 0 outside the pack. */
    float get (int index) const noexcept
    {
        // In the length pack the 0 for an index outside the pack acts as a rest.
        return juce::isPositiveAndBelow (index, numSliders.load (std::memory_order_acquire))
                   ? values[(size_t) index].load (std::memory_order_relaxed)
                   : 0.0f;
    }

    // Weak, so the mirror does not keep the pack alive, and refresh and highlight have to test it.
    juce::WeakReference<ComplexDataUIBase> data;
    std::array<std::atomic<float>, room> values{};
    std::atomic<int> numSliders{ 0 };
};

namespace
{
// Keeps the low byte as a signed value: 60 stays 60, while 130 becomes -126. A note transposed to
// 128 or slightly above thus turns negative, and playEntry refuses it.
juce::int8 wrap (int note) noexcept
{
    return (juce::int8) (juce::uint8) (note & 0xFF);
}
} // namespace

Arpeggiator::Arpeggiator (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth)
    : HardcodedScriptProcessor (mc, id, ownerSynth), Processor::BypassListener (
                                                         getDispatcher().getManager().getRootObject()),
      random (juce::Time::currentTimeMillis())
{
    addBypassListener (this, dispatch::DispatchType::sendNotificationSync);
}

Arpeggiator::~Arpeggiator()
{
    // A pending update would read the content through its owner, so it is cancelled before
    // anything is taken down.
    stepDisplay.cancelPendingUpdate();
    removeBypassListener (this);

    if (auto* data = getMPEData())
        data->removeListener (this);

    // Destroying a mirror takes its listener off the pack.
    for (auto& p : packs)
        p = nullptr;
}

void Arpeggiator::initialise()
{
    // Must come first: it creates the components that updateParameterSlots counts.
    runOnInit();
    updateParameterSlots();

    if (auto* data = getMPEData())
        data->addListener (this);
}

void Arpeggiator::updateParameterSlots()
{
    // One identifier per component row that has one; the others hold an empty place, so that an
    // identifier's position is its component's attribute index.
    static const std::pair<int, const char*> ids[] = {
        { BypassButton, "Bypass" },
        { ResetButton, "Reset" },
        { NumStepSlider, "NumSteps" },
        { StepReset, "StepReset" },
        { StepSkipSlider, "Stride" },
        { SortKeysButton, "SortKeys" },
        { SpeedKnob, "Tempo" },
        { SequenceComboBox, "Direction" },
        { OctaveRange, "OctaveRange" },
        { Shuffle, "Shuffle" },
        { CurrentValue, "CurrentStep" },
        { EnableTie, "EnableTieNotes" },
        { ChannelSelector, "InputChannel" },
        { OutputChannelSelector, "OutputChannel" },
        { MPEStartChannel, "MPEStartChannel" },
        { Hold, "Hold" },
    };

    parameterNames.clearQuick();

    // Empty places are laid out first so that the names can then be set by component index.
    for (int i = 0; i < numControls; ++i)
        parameterNames.add ({});

    for (const auto& [index, name] : ids)
        parameterNames.set (index, name);

    // One slot per component, not per identifier: the attributes are component indexes, so a
    // source of sixteen slots would drop the changes of "InputChannel" to "Hold" (16 to 20).
    updateNumAttributes (content->getNumComponents());
}

// Interface --------------------------------------------------------------------------------------

void Arpeggiator::onInit()
{
    content->setWidth (800);
    content->setHeight (550);
    // The shortest note is 12.5 ms, for example 551 samples at 44100 Hz. onNoteOn computes it
    // again, so a changed sample rate is picked up.
    minNoteLength = (int) (getSampleRate() / 80.0);

    auto set = [] (ScriptComponent* c, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        for (const auto& [id, v] : properties)
            c->setScriptObjectProperty (id, v);
    };

    // The code below finds components by index, so the order of the addComponent calls matters: a
    // component inserted among these would shift the index of those after it. New ones belong at
    // the end.
    auto* bypass = addComponent ("ScriptButton", "BypassButton", 0, 10);
    set (bypass, { { "width", 74 }, { "text", "Bypass" } });

    auto* resetButton = addComponent ("ScriptButton", "ResetButton", 74, 10);
    set (resetButton, { { "isMomentary", true },
                        { "width", 64 },
                        { "text", "Reset" },
                        { "tooltip", "Stops the current sequence if pressed" } });

    auto* numSteps = addComponent ("ScriptSlider", "NumStepSlider", 10, 110);
    set (numSteps,
         { { "text", "Num Steps" }, { "min", 1 }, { "max", 128 }, { "stepSize", "1" }, { "defaultValue", "4" } });

    auto* stepReset = addComponent ("ScriptSlider", "StepReset", 10, 170);
    set (stepReset, { { "text", "Step Reset" }, { "max", 128 }, { "stepSize", "1" } });

    auto* stride = addComponent ("ScriptSlider", "StepSkipSlider", 10, 230);
    set (stride, { { "text", "Stride" }, { "min", -12 }, { "max", 12 }, { "stepSize", "1" }, { "middlePosition", 0 } });

    auto* sortKeys = addComponent ("ScriptButton", "SortKeysButton", 10, 300);
    set (sortKeys, { { "text", "Sort Keys" } });

    auto* speed = addComponent ("ScriptSlider", "SpeedKnob", 10, 340);
    set (speed, { { "mode", "TempoSync" }, { "text", "Speed" } });

    auto* sequenceBox = addComponent ("ScriptComboBox", "SequenceComboBox", 10, 410);
    set (sequenceBox, { { "text", "Direction" }, { "items", "Up\nDown\nUp-Down\nDown-Up\nRandom\nChords" } });

    auto* octaves = addComponent ("ScriptSlider", "OctaveRange", 10, 445);
    set (octaves, { { "min", -2 }, { "max", 4 }, { "stepSize", "1" } });

    auto* shuffle = addComponent ("ScriptSlider", "Shuffle", 150, 445);
    set (shuffle, { { "mode", "NormalizedPercentage" } });

    auto* current = addComponent ("ScriptSlider", "CurrentValue", 160, 400);
    set (current, { { "width", 512 },
                    { "height", 16 },
                    { "max", 4 },
                    { "bgColour", (int) 0x13ffffff },
                    { "itemColour", (int) 0x28ffffff },
                    { "itemColour2", 0 },
                    { "saveInPreset", false },
                    { "style", "Horizontal" },
                    { "enabled", false },
                    { "stepSize", "1" } });

    auto* tie = addComponent ("ScriptButton", "EnableTie", 0, 70);
    set (tie, { { "text", "Tie 100%" } });

    auto* background = addComponent ("ScriptPanel", "packBg", 150, 5);
    set (background, { { "width", 532 }, { "height", 422 } });

    auto* semitones = addComponent<Pack> ("ScriptSliderPack", "SemiToneSliderPack", 160, 30);
    // The parent indexes 0, 1 and 2 follow the order used by packValue: semitones, velocity,
    // length.
    semitones->registerAtParent (0);
    set (semitones, { { "width", 512 },
                      { "min", -24 },
                      { "max", 24 },
                      { "defaultValue", 0 },
                      { "sliderAmount", 4 },
                      { "stepSize", 1 } });

    auto* velocities = addComponent<Pack> ("ScriptSliderPack", "VelocitySliderPack", 160, 160);
    velocities->registerAtParent (1);
    set (velocities, { { "width", 512 },
                       { "min", 1 },
                       { "max", 127 },
                       { "defaultValue", 127 },
                       { "sliderAmount", 4 },
                       { "stepSize", "1" } });

    auto* lengths = addComponent<Pack> ("ScriptSliderPack", "LengthSliderPack", 160, 290);
    lengths->registerAtParent (2);
    set (lengths,
         { { "width", 512 }, { "max", 100 }, { "defaultValue", 75 }, { "sliderAmount", 4 }, { "stepSize", "1" } });

    // Box values count from 1. With firstChannel 1 the extra first item shifts the channels, so
    // value 3 means channel 2 and applyControl subtracts 1. With firstChannel 2 the first item
    // takes the place of channel 1, and the value is the channel itself.
    auto addChannelBox = [&] (const char* name, int x, int y, const char* first, int firstChannel)
    {
        auto* box = addComponent<ComboBox> ("ScriptComboBox", name, x, y);
        box->setScriptObjectProperty ("items", "");
        box->addItem (first);

        for (int c = firstChannel; c <= 16; ++c)
            box->addItem ("Channel " + juce::String (c));

        return box;
    };

    auto* inputBox = addChannelBox ("ChannelSelector", 300, 460, "All Channels", 1);
    inputBox->setScriptObjectProperty ("tooltip", "The MIDI channel that is fed into the arpeggiator.");
    auto* outputBox = addChannelBox ("OutputChannelSelector", 300, 515, "Use input channel", 1);
    outputBox->setScriptObjectProperty ("tooltip", "The MIDI channel that is used for the arpeggiated notes");
    auto* mpeStartBox = addChannelBox ("MPEStartChannel", 450, 460, "Inactive", 2);
    auto* mpeEndBox = addComponent<ComboBox> ("ScriptComboBox", "MPEEndChannel", 450, 515);
    mpeEndBox->setScriptObjectProperty ("text", "MPE End Channel");
    mpeEndBox->setScriptObjectProperty ("items", "");
    mpeEndBox->addItem ("Inactive");

    for (int c = 2; c <= 16; ++c)
        mpeEndBox->addItem ("Channel " + juce::String (c));

    auto* holdButton = addComponent ("ScriptButton", "Hold", 85, 70);
    set (holdButton, { { "width", 60 }, { "tooltip", "Holds the sequence if the sustain pedal is pressed" } });

    set (tie, { { "width", 85 }, { "tooltip", "Ties steps with 100% length to the next note" } });

    resetButton->setValue (0);
    numSteps->setValue (4);
    stride->setValue (1);
    speed->setValue (11);
    sequenceBox->setValue (1);
    octaves->setValue (0);
    current->setValue (0);
    tie->setValue (1);
    inputBox->setValue (1);
    outputBox->setValue (1);
    mpeStartBox->setValue (2);
    mpeEndBox->setValue (16);
    semitones->setAllValues (0.0f);
    velocities->setAllValues (127.0f);
    lengths->setAllValues (75.0f);

    const std::pair<ScriptComponent*, const char*> labels[] = {
        { semitones, "Note Numbers" },    { velocities, "Velocity" },      { lengths, "Note Length" },
        { inputBox, "Input Channel" },    { outputBox, "Output Channel" }, { mpeStartBox, "MPE Start Channel" },
        { mpeEndBox, "MPE End Channel" },
    };
    const char* labelNames[] = { "NoteLabel",  "VeloLabel",  "LengthLabel", "MIDILabel1",
                                 "MIDILabel2", "MIDILabel3", "MIDILabel4" };

    // Runs after the targets have their position and width, which the labels copy: a pack at y 30
    // gets its label at y 10. Both arrays are read with the same index and must stay in step.
    for (size_t i = 0; i < std::size (labels); ++i)
    {
        auto* target = labels[i].first;
        const auto area = target->getPosition();
        auto* label = addComponent ("ScriptLabel", labelNames[i], area.getX(), area.getY() - 20);
        set (label, { { "text", labels[i].second },
                      { "alignment", "left" },
                      { "saveInPreset", false },
                      { "width", area.getWidth() },
                      { "height", 20 },
                      { "fontName", "Oxygen" },
                      { "fontStyle", "Bold" },
                      { "editable", false },
                      { "multiline", false } });
    }

    // The mirrors follow the packs the components show (the same objects on every run).
    for (int i = 0; i < 3; ++i)
    {
        // Relies on the three packs having consecutive component indexes, in the order semitones,
        // velocity, length.
        auto* data = static_cast<Pack*> (content->getComponentByIndex (SemiToneSliderPack + i))->getSliderPackData();

        // A mirror of the same pack is kept and only refreshed, which avoids registering its
        // listener again when onInit runs once more.
        if (packs[(size_t) i] == nullptr || packs[(size_t) i]->data.get() != data)
            packs[(size_t) i] = std::make_unique<PackMirror> (data);
        else
            packs[(size_t) i]->refresh();
    }
}

// Control changes ---------------------------------------------------------------------------------

void Arpeggiator::post (int slot, float value) noexcept
{
    // The value is written before its bit is published with release order, so whoever takes the
    // bit reads this value or a newer one. Two posts to one slot before the next pickup leave only
    // the later value.
    slotValues[(size_t) slot].store (value, std::memory_order_relaxed);
    // The mask limits the slots to bit positions the shift can reach, and the two notification
    // slots share it with the controls.
    pendingSlots.fetch_or (1u << slot, std::memory_order_release);
}

void Arpeggiator::onControl (ScriptComponent* c, const juce::var& value)
{
    const auto index = c->getIndex();

    // This slider is not posted: step() reads its value from the component, so only the lengths of
    // the packs and of the display need to follow.
    if (index == NumStepSlider)
    {
        // Only the interface changes here; the audio thread reads the packs through their copies.
        const auto n = juce::jlimit (1, 128, (int) value);

        for (int i = SemiToneSliderPack; i <= LengthSliderPack; ++i)
            content->getComponentByIndex (i)->setScriptObjectProperty ("sliderAmount", n);

        content->getComponentByIndex (CurrentValue)->setScriptObjectProperty ("max", n);
        return;
    }

    // Components behind the named controls have no slot, and their changes are dropped.
    if (juce::isPositiveAndBelow (index, (int) numControls))
        post (index, (float) (double) value);
}

void Arpeggiator::bypassStateChanged (Processor*, bool bypassed)
{
    // Only posted, because the reset that follows touches the lists and the timer state used by
    // the audio thread.
    post (bypassNotification, bypassed ? 1.0f : 0.0f);
}

void Arpeggiator::mpeModeChanged (bool isEnabled)
{
    post (mpeNotification, isEnabled ? 1.0f : 0.0f);
}

void Arpeggiator::applyPendingControls() noexcept
{
    // Takes the whole mask at once; a bit set after this waits for the next call. Changes are
    // applied in slot order, not in the order they were posted: with slots 2 and 0 pending, 0 goes
    // first.
    auto bits = pendingSlots.exchange (0, std::memory_order_acquire);

    for (int slot = 0; bits != 0; ++slot, bits >>= 1)
        if ((bits & 1) != 0)
            applyControl (slot, slotValues[(size_t) slot].load (std::memory_order_relaxed));
}

void Arpeggiator::applyControl (int index, float value) noexcept
{
    const auto v = (int) value;

    switch (index)
    {
    // The value is not looked at, so switching either button on or off clears the keys and stops
    // the sequence.
    case BypassButton:
    case ResetButton:
        heldKeys.clear();
        sortedHeldKeys.clear();
        reset (true, true);
        break;
    // The values follow the box items: 1 Up, 2 Down, 3 Up-Down, 4 Down-Up, 5 Random, 6 Chords. The
    // two alternating modes keep the present direction until they reach an end or restartPosition
    // sets it.
    case SequenceComboBox:
        sequenceMode = v;

        if (v == 1 || v == 6)
        {
            direction = 1;
            randomMode = false;
        }
        else if (v == 2)
        {
            direction = -1;
            randomMode = false;
        }
        else if (v == 3 || v == 4)
        {
            randomMode = false;
        }
        else if (v == 5)
        {
            randomMode = true;
        }
        break;
    case ChannelSelector:
        reset (true, false);
        inputChannel = v - 1;
        // Incoming notes are swallowed when the arpeggio plays on the input's channel, since they
        // would otherwise sound along with it. With box value 3 (channel 2) and output channel 2,
        // v equals outputChannel + 1 and the input is consumed.
        consumeInput = outputChannel == 0 || v == outputChannel + 1;
        break;
    case OutputChannelSelector:
        reset (true, false);
        outputChannel = v - 1;
        consumeInput = v == 1 || v == inputChannel + 1;
        break;
    case Hold:
    {
        const bool newState = value > 0.5f;

        // True only when hold goes from on to off. The keys released in the meantime leave the
        // lists now, and the sequence stops if no key is left.
        if (newState != hold && hold)
        {
            for (const auto& k : holdReleasedKeys)
            {
                removeNote (heldKeys, k.note);
                removeNote (sortedHeldKeys, k.note);
            }

            holdReleasedKeys.clear();

            if (heldKeys.isEmpty())
                reset (false, true);
        }

        hold = newState;
        break;
    }
    case MPEStartChannel:
    case MPEEndChannel:
        // Both ends are read from the components, whichever of the two changed, so the pair is
        // consistent even when only one bit was pending.
        mpeStart = (int) controlValue (MPEStartChannel);
        mpeEnd = (int) controlValue (MPEEndChannel);

        // Value 1 is the "Inactive" item; on either box it selects the full range 2 to 16.
        if (mpeStart == 1 || mpeEnd == 1)
        {
            mpeStart = 2;
            mpeEnd = 16;
        }
        break;
    case CurrentValue:
        // Limited to the sliders of the velocity pack: with 4 sliders a value of 9 becomes 3, and
        // an empty pack gives 0.
        stepIndex = resetCounter = juce::jlimit (0, juce::jmax (0, numPackSliders (1) - 1), v);
        break;
    case bypassNotification:
        // Acts only when the bypass ends, so that playing starts again without keys remembered
        // from before.
        if (value < 0.5f)
        {
            heldKeys.clear();
            sortedHeldKeys.clear();
            reset (true, true);
        }
        break;
    case mpeNotification:
        mpeMode = value > 0.5f;
        reset (true, true);
        break;
    // The other slots need no work: step() reads controls such as speed, stride, shuffle and
    // octave range from their components, so a change takes effect on the next step.
    default:
        break;
    }
}

// Events -----------------------------------------------------------------------------------------

void Arpeggiator::processEvent (VezuEvent& e)
{
    // Applied ahead of the event, so that a changed channel or mode already counts for this note.
    applyPendingControls();
    HardcodedScriptProcessor::processEvent (e);
}

void Arpeggiator::addEventsQueuedElsewhere() noexcept
{
    // Also applied on this path, so a posted change does not depend on an event arriving.
    applyPendingControls();
    HardcodedScriptProcessor::addEventsQueuedElsewhere();
}

double Arpeggiator::controlValue (int index) const
{
    // A missing component reads as 0, which the callers take as switched off or as zero.
    if (auto* c = content->getComponentByIndex (index))
        return (double) c->getValue();

    return 0.0;
}

bool Arpeggiator::isBypassOn() const noexcept
{
    return controlValue (BypassButton) > 0.5;
}

bool Arpeggiator::accepts (int channel) const noexcept
{
    if (!mpeMode)
        return inputChannel == 0 || inputChannel == channel;

    // In MPE mode the input channel box has no say: channel 1 is accepted in addition to the
    // chosen range.
    return channel == 1 || (channel >= mpeStart && channel <= mpeEnd);
}

Arpeggiator::MpeState* Arpeggiator::getMpeState (int channel) noexcept
{
    // Maps channels 1 to 16 to the places 0 to 15 and gives null for others, which callers have to
    // test.
    return juce::isPositiveAndBelow (channel - 1, 16) ? &mpeStates[(size_t) channel - 1] : nullptr;
}

int Arpeggiator::indexOfNote (const NoteList& list, int note) noexcept
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].note == note)
            return i;

    return -1;
}

void Arpeggiator::removeNote (NoteList& list, int note) noexcept
{
    // Runs backwards so that a removal does not shift an entry that is still to be visited.
    for (int i = list.size(); --i >= 0;)
        if (list[i].note == note)
            list.removeAt (i);
}

void Arpeggiator::onNoteOn()
{
    const auto channel = messageObject->getChannel();

    if (!accepts (channel) || isBypassOn())
        return;

    if (mpeMode)
        if (auto* s = getMpeState (channel))
            *s = MpeState();

    if (consumeInput || mpeMode)
        ignoreEvent();

    minNoteLength = (int) (getSampleRate() / 80.0);

    const NoteEntry entry{ wrap (messageObject->getNoteNumber()), wrap (channel) };

    // A note that is already held is not added twice, so a key repeated on another channel keeps
    // the channel it was first played on.
    if (indexOfNote (heldKeys, entry.note) == -1)
    {
        if (hold)
            removeNote (holdReleasedKeys, entry.note);

        heldKeys.add (entry);
        sortedHeldKeys.add (entry);
        // Only this list is reordered; heldKeys keeps the order in which the keys were pressed.
        std::stable_sort (sortedHeldKeys.begin(), sortedHeldKeys.end(),
                          [] (const NoteEntry& a, const NoteEntry& b) { return a.note < b.note; });
    }

    if (timerRunning)
    {
        // While the sequence runs, a new key normally waits for the next step. In chord mode, keys
        // arriving within 20 ms of the start are sounded at once: with keys at 0, 5 and 12 ms, the
        // first starts the chord and the other two join it.
        if (sequenceMode == 6 && engineObject->getUptime() - chordStartTime < 0.02)
        {
            auto late = entry;
            late.note = wrap (late.note + (int) packValue (0, stepIndex));
            const auto id = playEntry (late);

            if (id != -1)
            {
                noteOff (id, juce::jmax (noteLength, minNoteLength));
                // Late notes lie outside the id range of the last step, so they are listed
                // separately for reset to stop.
                lateChordIds.add ((juce::uint16) id);
            }
        }

        return;
    }

    // Taken before the first step, as the 20 ms for late keys count from here; later steps do not
    // renew it.
    if (sequenceMode == 6)
        chordStartTime = engineObject->getUptime();

    step();
}

void Arpeggiator::onNoteOff()
{
    const auto channel = messageObject->getChannel();

    if (!accepts (channel) || isBypassOn())
        return;

    if (consumeInput || mpeMode)
        ignoreEvent();

    const auto note = wrap (messageObject->getNoteNumber());

    // Under hold the key stays in the held lists and is only noted as released; switching hold off
    // removes it. heldKeys therefore does not become empty here, and the sequence goes on.
    if (hold)
    {
        if (indexOfNote (holdReleasedKeys, note) == -1)
            holdReleasedKeys.add ({ note, wrap (channel) });
    }
    else
    {
        removeNote (heldKeys, note);
        removeNote (sortedHeldKeys, note);
    }

    if (heldKeys.isEmpty())
        reset (false, true);
}

void Arpeggiator::onController()
{
    if (isBypassOn() || !mpeMode)
        return;

    auto* e = getEvent();
    auto* s = e != nullptr ? getMpeState (e->getChannel()) : nullptr;

    if (s == nullptr)
        return;

    // The values are only stored per channel here; playEntry sends them with the next note it
    // starts on that channel.
    if (e->isController() && e->getNumber() == 74)
        s->cc74 = (juce::uint8) e->getValue();
    else if (e->isPitchBend())
        s->pitchBend = (juce::uint16) e->getPitchWheelValue();
    else if (e->isAftertouch())
        s->pressure = (juce::uint8) e->getNumber();
}

void Arpeggiator::onTimer (int)
{
    // A timer call without held keys plays nothing and does not start the timer again.
    if (isBypassOn() || heldKeys.isEmpty())
        return;

    step();
}

void Arpeggiator::onAllNotesOff()
{
    if (isBypassOn())
        return;

    heldKeys.clear();
    sortedHeldKeys.clear();
    // The first argument is false because the all-notes-off has already arrived; asking the engine
    // for another would be redundant.
    reset (false, true);
}

// Playing ----------------------------------------------------------------------------------------

float Arpeggiator::packValue (int pack, int index) const noexcept
{
    auto* p = packs[(size_t) pack].get();
    return p != nullptr ? p->get (index) : 0.0f;
}

int Arpeggiator::numPackSliders (int pack) const noexcept
{
    auto* p = packs[(size_t) pack].get();
    return p != nullptr ? p->numSliders.load (std::memory_order_acquire) : 0;
}

void Arpeggiator::noteOff (int id, int delay) noexcept
{
    synthObject->noteOffDelayedByEventId (id, delay);
}

void Arpeggiator::setCurrentValue (int v)
{
    // The audio thread only leaves the number and triggers the update; the component itself is
    // changed on the message thread. Steps that follow faster than the updates are merged, and the
    // latest number is shown.
    stepDisplay.step.store (v, std::memory_order_relaxed);
    stepDisplay.triggerAsyncUpdate();
}

void Arpeggiator::StepDisplay::handleAsyncUpdate()
{
    if (auto* c = owner.content->getComponentByIndex (CurrentValue))
        c->setValue (step.load (std::memory_order_relaxed));
}

int Arpeggiator::playEntry (NoteEntry e) noexcept
{
    // Checked here: the Synth object would write the refusal to the console on every step.
    if (!juce::isPositiveAndBelow ((int) e.note, 128) || !juce::isPositiveAndBelow (e.channel - 1, 16) ||
        !juce::isPositiveAndBelow (velocity, 128))
        return -1;

    // In MPE mode a note stays on its own channel, because its expression values are kept per
    // channel.
    const int channel = (mpeMode || outputChannel == 0) ? e.channel : outputChannel;
    const auto id = synthObject->addNoteOn (channel, e.note, velocity, 0);

    if (id == -1)
        return -1;

    if (mpeMode)
    {
        if (auto* s = getMpeState (e.channel))
        {
            const auto timestamp = messageObject->getTimestamp();
            const auto ch = (juce::uint8) e.channel;
            // The stored expression goes out as three events on the note's channel with the
            // timestamp of the current message. The bend is split into two 7-bit halves: 8192
            // gives 0 and 64.
            VezuEvent cc (VezuEvent::Type::Controller, 74, s->cc74, ch);
            VezuEvent bend (VezuEvent::Type::PitchBend, (juce::uint8) (s->pitchBend & 127),
                            (juce::uint8) ((s->pitchBend >> 7) & 127), ch);
            VezuEvent pressure (VezuEvent::Type::Aftertouch, s->pressure, 0, ch);

            for (auto* x : { &cc, &bend, &pressure })
            {
                x->setTimeStamp (timestamp);
                addVezuEventToBuffer (*x);
            }
        }
    }

    // Cut to 16 bits, the width in which the callers store ids. It cannot be mistaken for the -1
    // of a refused note.
    return id & 0xFFFF;
}

void Arpeggiator::playStepNotes() noexcept
{
    if (sequenceMode != 6)
    {
        const auto id = playEntry (currentNote);
        // The played ids are kept as a half-open range: id 5 gives 5 to 6, and a refused note
        // gives 0 to 0, over which the loops do nothing.
        lastPlayedFirst = (juce::uint16) (id == -1 ? 0 : id);
        lastPlayedEnd = (juce::uint16) (id == -1 ? 0 : id + 1);
        return;
    }

    int first = -1, last = -1;
    const auto semitones = (int) packValue (0, stepIndex);

    if (auto* p = packs[0].get())
        p->highlight (stepIndex);

    for (auto& entry : sortedSequence)
    {
        // The entry in the sequence itself is changed, which lasts only until the next step
        // rebuilds the list.
        entry.note = wrap (entry.note + semitones);
        const auto id = playEntry (entry);

        if (id != -1)
        {
            if (first == -1)
                first = id;

            last = id;
        }
    }

    // A chord is stored as the range from its first to its last id, which relies on the notes
    // getting consecutive ids: 10, 11 and 12 give 10 to 13. The loops over it compare with != on
    // 16-bit values, so a range that passes 65535 and goes on at 0 is still walked correctly.
    lastPlayedFirst = (juce::uint16) (first == -1 ? 0 : first);
    lastPlayedEnd = (juce::uint16) (first == -1 ? 0 : last + 1);
}

void Arpeggiator::releasePending() noexcept
{
    // Ends the notes that a one-note sequence has kept sounding over tied steps.
    for (auto id : pendingIds)
        noteOff (id, juce::jmax (noteLength, minNoteLength));

    pendingIds.clear();
}

void Arpeggiator::restartPosition() noexcept
{
    // Down and Down-Up begin at the top. The size is that of the sequence built last; if it is
    // empty the position becomes -1, which step() wraps to the last entry of the new sequence.
    if (sequenceMode == 2 || sequenceMode == 4)
    {
        direction = -1;
        position = sequence.size() - 1;
    }
    else
    {
        direction = 1;
        position = 0;
    }
}

void Arpeggiator::reset (bool allNotesOffRequest, bool stopNotes) noexcept
{
    if (stopNotes)
    {
        // The note-offs must be sent before the range and the list are cleared, as the ids are
        // known nowhere else.
        for (juce::uint16 id = lastPlayedFirst; id != lastPlayedEnd; ++id)
            noteOff (id, 0);

        for (auto id : lateChordIds)
            noteOff (id, 0);

        lastPlayedFirst = lastPlayedEnd = 0;
        lateChordIds.clear();
        releasePending();
        synthObject->stopTimer();
        // Lets the next key start a step at once. Without stopNotes the timer runs on and only the
        // position goes back to the start.
        timerRunning = false;
        shufflePhase = false;
    }

    stepIndex = 0;
    resetCounter = 0;
    setCurrentValue (0);
    restartPosition();

    // The channel boxes ask for this without stopNotes, so sounding notes end through the engine
    // while the timer keeps its pace.
    if (allNotesOffRequest)
        engineObject->allNotesOff();

    tiePending = false;
}

void Arpeggiator::step() noexcept
{
    // 1. The step length follows the host tempo.
    hostTempo = engineObject->getHostBpm();
    const auto speedIndex = (int) controlValue (SpeedKnob);
    // An index past the tempo table falls back to the quarter note.
    const auto tempoIndex = speedIndex >= TempoSyncer::numTempos ? TempoSyncer::quarterIndex : speedIndex;
    stepSeconds =
        juce::jmax ((double) TempoSyncer::getTempoInMilliSeconds (hostTempo, tempoIndex) * 0.001, minStepSeconds);

    // 2. Shuffle: a long and a short step in turn.
    const auto s = controlValue (Shuffle) * 0.5;
    const auto wasOn = shufflePhase;
    shufflePhase = !shufflePhase;
    // The first step after a stop is the long one. With Shuffle at 0.5, s is 0.25, so a step of
    // 0.2 s alternates between 0.25 s and 0.15 s; two steps together keep their length of 0.4 s.
    synthObject->startTimer (stepSeconds * (wasOn ? 1.0 - s : 1.0 + s));
    timerRunning = true;

    // 3. The sequences over the octave range.
    lateChordIds.clear();
    // Rebuilt on each step, so keys pressed or released since the last one count from here on.
    sequence.clear();
    sortedSequence.clear();

    const auto range = (int) controlValue (OctaveRange);
    const auto octaveStep = range >= 0 ? 12 : -12;

    // The held keys are repeated once per octave: 60 and 64 with a range of 1 give 60, 64, 72, 76,
    // and with -1 they give 60, 64, 48, 52. A note that occurs already is left out, so 60 and 72
    // with a range of 1 give 60, 72, 84.
    for (int k = 0; k <= std::abs (range); ++k)
    {
        for (int i = 0; i < heldKeys.size(); ++i)
        {
            const NoteEntry e{ wrap (heldKeys[i].note + k * octaveStep), heldKeys[i].channel };

            if (indexOfNote (sequence, e.note) == -1)
                sequence.add (e);

            // Read with the index of heldKeys, so both lists must hold the same number of keys;
            // they are added to, removed from and cleared together. The result is sorted within
            // each octave, not as a whole.
            const NoteEntry sorted{ wrap (sortedHeldKeys[i].note + k * octaveStep), sortedHeldKeys[i].channel };

            if (indexOfNote (sortedSequence, sorted.note) == -1)
                sortedSequence.add (sorted);
        }
    }

    // 4. The next position.
    const bool sortKeys = controlValue (SortKeysButton) > 0.5;

    if (randomMode)
    {
        const auto n = sortedSequence.size();
        auto p = n > 0 ? random.nextInt (n) : 0;

        // Avoids playing the same position twice in a row. With one or two notes repeats are
        // allowed, as the choice would otherwise be forced.
        while (p == position && n > 2)
            p = random.nextInt (n);

        position = p;
    }
    else
    {
        const auto n =
            (sortKeys && position > 1) ? indexOfNote (sortedSequence, currentNote.note) + direction : position;
        const auto length = sequence.size();
        // Wraps in both directions, since % keeps the sign in C++: with three notes, 3 becomes 0
        // and -1 becomes 2.
        position = length > 0 ? ((n % length) + length) % length : 0;

        // Turns round at the ends without repeating them: three notes going up and down are played
        // at the positions 0, 1, 2, 1, 0, 1. A single note has no ends to turn at.
        if (controlValue (SequenceComboBox) >= 3.0 && length >= 2)
        {
            if (direction > 0 && position == length - 1)
                direction = -1;
            else if (direction < 0 && position == 0)
                direction = 1;
        }
    }

    // 5. Step reset.
    const auto resetSteps = (int) controlValue (StepReset);

    if (resetSteps < 1)
    {
        resetCounter = 0;
    }
    else if (resetCounter >= resetSteps)
    {
        // With Step Reset at 3, three steps run with the counter at 0, 1 and 2, and the fourth
        // starts over. This replaces the position computed above, so it has to stand before the
        // note is chosen.
        stepIndex = 0;
        resetCounter = 0;
        setCurrentValue (0);
        restartPosition();
        tiePending = false;
    }

    // 6. The note of this step.
    const auto& source = sortKeys ? sortedSequence : sequence;
    // With an empty sequence this is a default entry. The check below leaves it without a
    // transposition.
    currentNote = juce::isPositiveAndBelow (position, source.size()) ? source[position] : NoteEntry();

    if (currentNote.note != -1 || currentNote.channel != -1)
        currentNote.note = wrap (currentNote.note + (int) packValue (0, stepIndex));

    velocity = (int) packValue (1, stepIndex);
    const auto lengthPercent = packValue (2, stepIndex);

    for (auto& p : packs)
        if (p != nullptr)
            p->highlight (stepIndex);

    // 7. Its length in samples.
    noteLength = (int) (stepSeconds * 1000.0 / 1000.0 * getSampleRate() * lengthPercent / 100.0);

    // 8. Playing.
    const auto stride = (int) controlValue (StepSkipSlider);
    const auto numLengths = numPackSliders (2);
    // Looks ahead to the length of the next step, wrapped by the size of the length pack: with 4
    // sliders, step 0 and stride -1 the result is 3. An empty pack gives index 0, whose value of 0
    // counts as a rest.
    const auto nextIndex = numLengths > 0 ? (numLengths + (stride + stepIndex) % numLengths) % numLengths : 0;
    const bool nextIsRest = packValue (2, nextIndex) == 0.0f;
    // Only a length of exactly 100 ties; 99 is an ordinary note.
    const bool tied = controlValue (EnableTie) > 0.5 && lengthPercent == 100.0f;

    if (sequence.size() >= 2)
    {
        if (lengthPercent != 0.0f)
        {
            // Notes still held from a time when only one key was down end shortly after the new
            // note starts, so the two overlap a little.
            for (auto id : pendingIds)
                noteOff (id, minNoteLength);

            pendingIds.clear();
            tiePending = false;
            playStepNotes();

            // A tied note is prolonged past the end of the step so that it overlaps the next one;
            // before a rest it ends on time.
            if (tied && !nextIsRest)
                noteLength += minNoteLength;

            for (juce::uint16 id = lastPlayedFirst; id != lastPlayedEnd; ++id)
                noteOff (id, juce::jmax (minNoteLength, noteLength));
        }
    }
    else if (sequence.size() == 1)
    {
        // If the previous step was tied, its note is still sounding and is not started again.
        // Lengths of 100, 100 and 50 thus make one note of two and a half steps.
        if (!tiePending && lengthPercent != 0.0f)
        {
            playStepNotes();

            // The ids are kept instead of getting a note-off at once, since only the lines below
            // decide whether the note lasts into the next step.
            for (juce::uint16 id = lastPlayedFirst; id != lastPlayedEnd; ++id)
                pendingIds.add (id);
        }

        tiePending = false;

        if (tied)
            tiePending = true;
        else
            releasePending();

        // A rest ends the tie: the held note stops after this step's length, and the next sounding
        // step starts a new one.
        if (nextIsRest)
        {
            tiePending = false;

            for (auto id : pendingIds)
                noteOff (id, noteLength);

            pendingIds.clear();
        }
    }

    // 9. - 11. Advance.
    if (!randomMode)
        position += direction;

    // The display counts steps from 1; 0 is what a reset shows.
    setCurrentValue (stepIndex + 1);
    const auto numSteps = (int) controlValue (NumStepSlider);
    // Wraps for a negative stride too: with 4 steps a stride of -1 plays the steps 0, 3, 2, 1. The
    // test for 0 avoids a division by zero when the slider cannot be read.
    stepIndex = numSteps != 0 ? (((stepIndex + stride) % numSteps) + numSteps) % numSteps : 0;

    if (resetSteps > 0)
        ++resetCounter;
}

} // namespace vezu
