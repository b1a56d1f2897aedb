/*
 * Turns pointer contacts into MPE notes and draws them together with the notes that arrive from
 * elsewhere. A contact becomes a Touch in the touches list, sounds through keyboardState, and
 * sends its movement to the host as raw MIDI. Note callbacks and incoming messages go the other
 * way: they are queued, then applied to the same list by handleAsyncUpdate on the message thread.
 * The list is therefore changed on that thread only, and paint reads it there without a lock.
 * Positions and notes are tied together by lowKey and the key width, a 24th of the component's
 * width.
 */
#include "ui/keyboard/MPEKeyboard.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/keyboard/CustomKeyboardState.h"

namespace vezu
{

namespace
{
constexpr int slideController = 74;
constexpr int bendCentre = 8192;
constexpr float bendPerWidth = 4096.0f; // one component width of bend: ±48 keys span the range
} // namespace

// The controller must not be null, because it is dereferenced for the keyboard state before the
// body runs.
MPEKeyboard::MPEKeyboard (MainController* controller) : mc (controller), keyboardState (keyboardStateOf (*controller))
{
    keyboardState.addListener (this);
    setLookAndFeel (&defaultLaf);

    setColour (bgColour, juce::Colours::black);
    setColour (itemColour1, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    setColour (itemColour2, juce::Colours::white);
    setColour (itemColour3, juce::Colour (0xff90ffb1));
}

MPEKeyboard::~MPEKeyboard()
{
    // Unregistering comes first, so that the note-offs sent below do not come back into this
    // object's queue.
    keyboardState.removeListener (this);

    // Only pointer notes are released, as this keyboard started them. Incoming notes are left to
    // whoever plays them.
    for (const auto& t : touches)
        if (t.isMouse)
            keyboardState.noteOff (t.channel, t.noteNumber, (float) t.lift / 127.0f);

    touches.clear();
    messageQueue.callForEachElement ({});
    cancelPendingUpdate();
    // defaultLaf is a member and is destroyed before the Component base, so the component must let
    // go of it here.
    setLookAndFeel (nullptr);
}

void MPEKeyboard::setLowestVisibleKey (int noteNumber)
{
    // Kept within MIDI's notes: a key below 0 or above 127 would show and play a note number
    // no message can carry.
    lowKey = juce::jlimit (0, 127, noteNumber);
    repaint();
}

float MPEKeyboard::getKeyStartPosition (int noteNumber) const
{
    return (float) (noteNumber - lowKey) * getKeyWidth();
}

void MPEKeyboard::setChannelRange (juce::Range<int> channels)
{
    // Both ends are inclusive, so { 2, 16 } gives fifteen channels. nextChannel is left as it is:
    // call resetNextChannel to make the next contact start at the new lowest channel.
    lowestChannel = juce::jlimit (1, 16, channels.getStart());
    highestChannel = juce::jlimit (lowestChannel, 16, channels.getEnd());
}

int MPEKeyboard::getKeyIndexForX (float x) const
{
    const auto w = getKeyWidth();

    if (w <= 0.0f)
        return -1;

    // The position is rounded to a whole pixel before the division. With keys 20 pixels wide, x =
    // 19.6 becomes 20 and gives key 1, not key 0.
    const auto k = (int) ((float) juce::roundToInt (x) / w);
    return juce::isPositiveAndBelow (k, numKeys) ? k : -1;
}

bool MPEKeyboard::isBlackKey (int keyIndex) const noexcept
{
    // The pattern follows the key index: key 0 is a C whatever the lowest note is.
    switch (keyIndex % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

float MPEKeyboard::getKeyHeight (int keyIndex) const noexcept
{
    return isBlackKey (keyIndex) ? (float) getHeight() * 0.5f : (float) getHeight();
}

// A note outside the shown keys gives the origin. With keys 20 wide, a height of 100 and lowKey
// 36, note 38 is key 2 and gives (50, 50), while note 37 is a black key of half height and gives
// (30, 25).
juce::Point<int> MPEKeyboard::getKeyCentre (int noteNumber) const
{
    const auto k = noteNumber - lowKey;

    if (!juce::isPositiveAndBelow (k, numKeys))
        return {};

    const auto w = getKeyWidth();
    return { (int) (w * 0.5f + (float) k * w), (int) (getKeyHeight (k) * 0.5f) };
}

void MPEKeyboard::sendRawMessage (const juce::MidiMessage& m)
{
    // Bend, slide and pressure take this path, while notes go through keyboardState, which tells
    // its listeners about them.
    hostOf (mc)->addToKeyboardMidiInput (m, 0);
}

void MPEKeyboard::mouseDown (const juce::MouseEvent& e)
{
    const auto k = getKeyIndexForX (e.position.x);
    const auto note = lowKey + k;

    // The upper keys can lie past note 127 when lowKey is high, and these stay silent.
    if (k < 0 || note > 127)
        return;

    const auto w = getKeyWidth();
    Touch t;
    t.isMouse = true;
    t.sourceIndex = e.source.getIndex();
    t.channel = nextChannel;
    t.noteNumber = note;
    // The start is the key's centre, not the pointer. mouseDrag measures from the mouse-down
    // position instead, so an off-centre press begins without any bend.
    t.startPosition = { (int) (w * 0.5f + (float) k * w), juce::roundToInt (e.position.y) };
    t.currentPosition = t.startPosition;
    // Devices without pressure sensing may report exactly 0 or 1, so both ends count as no
    // reading. A pressure of 0.5 gives 63.
    t.pressure = (e.pressure > 0.0f && e.pressure < 1.0f) ? (int) (e.pressure * 127.0f) : 0;

    // A contact that finds no place plays nothing: its note could never be released.
    if (!touches.insert (t))
        return;

    keyboardState.noteOn (t.channel, t.noteNumber, 1.0f);

    // Channels are handed out in turn, so that each contact can bend on its own. With channels 2
    // to 16, the one after 16 is 2 again, whether or not its note is still held.
    if (++nextChannel > highestChannel)
        nextChannel = lowestChannel;

    repaint();
}

void MPEKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    const auto w = getKeyWidth();
    const auto h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto source = e.source.getIndex();

    for (auto& t : touches)
    {
        if (!t.isMouse || t.sourceIndex != source)
            continue;

        t.currentPosition = e.position.roundToInt();

        const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
        const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);

        // With 24 keys of 20 pixels, a drag of one key to the right adds 4096 / 24, cut to 170,
        // and gives 8362. The limit keeps long drags within the 14 bits of a pitch wheel message.
        t.pitchBend = juce::jlimit (0, 16383, bendCentre + (int) (dx / w / (float) numKeys * bendPerWidth));
        // Upward movement has a negative dy and raises the value. Half the height up gives 32 + 64
        // = 96, and the full height up would give 128, which is limited to 127.
        t.slide = juce::jlimit (0, 127, juce::roundToInt (dy * -0.5f / h * 127.0f) + 64);

        if (e.pressure > 0.0f && e.pressure < 1.0f)
        {
            t.pressure = juce::jlimit (0, 127, (int) (e.pressure * 127.0f));
            sendRawMessage (juce::MidiMessage::channelPressureChange (t.channel, t.pressure));
        }

        sendRawMessage (juce::MidiMessage::pitchWheel (t.channel, t.pitchBend));
        sendRawMessage (juce::MidiMessage::controllerEvent (t.channel, slideController, t.slide));
    }

    repaint();
}

void MPEKeyboard::mouseUp (const juce::MouseEvent& e)
{
    const auto source = e.source.getIndex();

    for (int i = 0; i < touches.size(); ++i)
    {
        // A copy, because the element is removed before its values are used for the note-off.
        const auto t = touches[i];

        if (t.isMouse && t.sourceIndex == source)
        {
            touches.removeElement (i);
            keyboardState.noteOff (t.channel, t.noteNumber, (float) t.lift / 127.0f);
            repaint();
            return;
        }
    }

    // Nothing of this source: release everything, so no note stays hanging.
    auto all = touches;
    touches.clear();

    for (const auto& t : all)
        keyboardState.noteOff (t.channel, t.noteNumber, (float) t.lift / 127.0f);

    repaint();
}

void MPEKeyboard::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    // The velocity is scaled back to MIDI's range, 1.0 becoming 127. The message is queued before
    // the update is triggered, so the update finds it.
    messageQueue.push (juce::MidiMessage::noteOn (
        channel, note, (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f))));
    triggerAsyncUpdate();
}

void MPEKeyboard::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    messageQueue.push (juce::MidiMessage::noteOff (
        channel, note, (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f))));
    triggerAsyncUpdate();
}

void MPEKeyboard::handleIncomingMessage (const juce::MidiMessage& m)
{
    messageQueue.push (m);
    triggerAsyncUpdate();
}

void MPEKeyboard::handleAsyncUpdate()
{
    // With nothing queued there is nothing new to show, so the repaint is saved. Otherwise the
    // whole batch shares a single repaint.
    if (messageQueue.getApproximateSize() == 0)
        return;

    messageQueue.callForEachElement (
        [this] (juce::MidiMessage& m)
        {
            processMessage (m);
            return MidiMessageQueue::ReturnStatus::Continue;
        });

    repaint();
}

void MPEKeyboard::processMessage (const juce::MidiMessage& m)
{
    const auto channel = m.getChannel();

    // Messages without a channel, such as SysEx, report channel 0 and are dropped here too, as
    // lowestChannel is at least 1.
    if (channel < lowestChannel || channel > highestChannel)
        return;

    if (m.isNoteOn())
    {
        Touch t;
        t.channel = channel;
        t.noteNumber = m.getNoteNumber();
        t.stroke = m.getVelocity();
        t.lift = 0;
        t.startPosition = getKeyCentre (t.noteNumber);
        t.currentPosition = t.startPosition;
        touches.insert (t); // a note the mouse started on this channel is there already
        return;
    }

    // JUCE also counts a note-on with velocity 0 as a note-off, so such a message skips the branch
    // above and ends the note here.
    if (m.isNoteOff())
    {
        // Running backwards keeps the indices still to be visited valid after a removal. The
        // source is not compared, so a pointer's touch is removed as well.
        for (int i = touches.size(); --i >= 0;)
            if (touches[i].noteNumber == m.getNoteNumber() && touches[i].channel == channel)
                touches.removeElement (i);

        return;
    }

    for (auto& t : touches)
    {
        if (t.channel != channel)
            continue;

        if (m.isPitchWheel())
        {
            // The offset is taken from the fixed start position, so repeated messages do not add
            // up. A value of 12288 moves the point one full component width to the right.
            t.pitchBend = m.getPitchWheelValue();
            t.currentPosition.x =
                t.startPosition.x + (int) ((float) (t.pitchBend - bendCentre) / bendPerWidth * (float) getWidth());
        }
        else if (m.isChannelPressure())
        {
            t.pressure = m.getChannelPressureValue();
        }
        else if (m.isControllerOfType (slideController))
        {
            // On a white key, whose centre is at half height, 96 puts the point at the top edge.
            // This mirrors mouseDrag, where half the height up sends 96.
            t.slide = m.getControllerValue();
            t.currentPosition.y =
                t.startPosition.y - (int) ((float) (t.slide - 64) / 32.0f * (float) t.startPosition.y);
        }
    }
}

void MPEKeyboard::buttonClicked (juce::Button* b)
{
    // Steps of 12 keep the key pattern in line with the notes. At the limit of 108, the first 20
    // keys still have valid notes, 108 to 127.
    if (b == &octaveUpButton)
        lowKey = juce::jmin (108, lowKey + 12);
    else if (b == &octaveDownButton)
        lowKey = juce::jmax (0, lowKey - 12);

    repaint();
}

void MPEKeyboard::paint (juce::Graphics& g)
{
    // A look-and-feel set from outside may not implement the MPE drawing interface, in which case
    // the built-in one draws.
    auto* laf = dynamic_cast<MPEKeyboardLookAndFeel*> (&getLookAndFeel());

    if (laf == nullptr)
        laf = &defaultLaf;

    laf->paintKeys (*this, g);
    const auto w = getKeyWidth();

    for (const auto& t : touches)
    {
        const auto k = t.noteNumber - lowKey;

        if (!juce::isPositiveAndBelow (k, numKeys))
            continue;

        const juce::Rectangle<float> area ((float) k * w, 0.0f, w, getKeyHeight (k));

        if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
            laf->paintTouch (*this, t, g, area);
    }
}

// Look-and-feel ----------------------------------------------------------------------------------

void MPEKeyboard::DefaultLookAndFeel::paintKeys (MPEKeyboard& keyboard, juce::Graphics& g)
{
    const auto bg = keyboard.findColour (bgColour);
    const auto clip = g.getClipBounds().toFloat();
    // The limit matters for an opaque background: 255 * 1.1 is 280, which would wrap to 24 as an
    // 8-bit alpha.
    g.setGradientFill (juce::ColourGradient (
        bg.withAlpha ((juce::uint8) juce::jmin (255, (int) (bg.getAlpha() * 1.1f))), 0.0f, clip.getY(),
        bg.withAlpha ((juce::uint8) (bg.getAlpha() * 0.9f)), 0.0f, clip.getBottom(), false));
    g.fillRect (clip);

    const auto keyColour = keyboard.findColour (itemColour1);
    const auto w = keyboard.getKeyWidth();
    // A fifth of the key width serves as corner size for white keys and as inset for the black
    // keys' lines. At width 20 and height 100 it is 4, and a black key's line runs from y = 4 to
    // 42.
    const auto e = w * 0.2f;

    for (int k = 0; k < numKeys; ++k)
    {
        const auto x = (float) k * w;
        const auto d = keyboard.getKeyHeight (k);

        if (keyboard.isBlackKey (k))
        {
            g.setColour (keyColour);
            g.drawLine (x + w / 2.0f, e, x + w / 2.0f, d - 2.0f * e, 4.0f);
        }
        else
        {
            g.setColour (keyColour.withMultipliedAlpha (0.1f));
            g.fillRoundedRectangle (x + 4.0f, 3.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (d - 6.0f, 0.0f), e);
        }
    }
}

void MPEKeyboard::DefaultLookAndFeel::paintTouch (MPEKeyboard& keyboard, const Touch& t, juce::Graphics& g,
                                                  juce::Rectangle<float> a)
{
    // Pressure 0 still gives an alpha of 0.1, so a held key shows without any pressure, and 127
    // gives full opacity.
    g.setColour (keyboard.findColour (itemColour2).withAlpha ((float) t.pressure / 127.0f * 0.9f + 0.1f));
    g.fillRoundedRectangle (a.getX() + 4.0f, a.getY() + 3.0f, juce::jmax (a.getWidth() - 8.0f, 0.0f),
                            juce::jmax (a.getHeight() - 6.0f, 0.0f), keyboard.getKeyWidth() * 0.2f);

    g.setColour (keyboard.findColour (itemColour3));
    g.drawLine (juce::Line<int> (t.startPosition, t.currentPosition).toFloat(), 2.0f);

    // The ring's opacity shows the note-on velocity, and its centre follows bend and slide.
    g.setColour (juce::Colours::white.withAlpha ((float) t.stroke / 127.0f));
    g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (t.currentPosition.toFloat()), 2.0f);
}

} // namespace vezu
