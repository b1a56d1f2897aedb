/*
 * Builds a playable piano on JUCE's MIDI keyboard, with the controller's keyboard state as the one
 * record of sounding notes. Presses and releases go to mouseHandler first, then to toggle mode,
 * and reach JUCE only if neither takes them; drags skip the handler. Keys are drawn from image
 * pairs if all twelve pairs loaded, otherwise by a look-and-feel that is found through a cast. The
 * requested key range is stored apart from the range JUCE shows, because the two have different
 * limits.
 */
#include "ui/keyboard/CustomKeyboard.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/references/PoolEntryReference.h"
#include "ui/look/AlertWindowLookAndFeel.h"

namespace vezu
{

// The JUCE base and the state member refer to the same keyboard state. It is not owned here and
// has to outlive this component, whose destructor still unregisters from it.
CustomKeyboard::CustomKeyboard (MainController* controller, Orientation o)
    : juce::MidiKeyboardComponent (keyboardStateOf (*controller), o), mc (controller),
      state (keyboardStateOf (*controller))
{
    // Computer keys used as piano keys start at note 60, which is 5 x 12.
    setKeyPressBaseOctave (5);
    state.addChangeListener (this);
    setColour (whiteNoteColourId, juce::Colours::black);

    laf = createAlertWindowLookAndFeel (mc);

    // The created look may lack the keyboard drawing interface. Without this replacement the cast
    // in getKeyboardLookAndFeel would fail and no key would be drawn in the vector style.
    if (dynamic_cast<CustomKeyboardState::LookAndFeelBase*> (laf.get()) == nullptr)
        laf = std::make_unique<CustomKeyboardLookAndFeel>();

    setLookAndFeel (laf.get());
    setOpaque (true);

    juce::MidiKeyboardComponent::setKeyWidth (14.0f);
    setScrollButtonsVisible (false);
    setAvailableRange (9, 127);
}

CustomKeyboard::~CustomKeyboard()
{
    // JUCE does not own a component's look-and-feel, so it is unset here before laf releases the
    // object.
    setLookAndFeel (nullptr);
    state.removeChangeListener (this);
    laf = nullptr;
    upImages.clear();
    downImages.clear();
}

CustomKeyboardState::LookAndFeelBase* CustomKeyboard::getKeyboardLookAndFeel() const
{
    // Null if the look in effect does not implement the keyboard interface, so callers test the
    // result before using it.
    return dynamic_cast<CustomKeyboardState::LookAndFeelBase*> (&getLookAndFeel());
}

void CustomKeyboard::setUseCustomGraphics (bool shouldUseCustomGraphics)
{
    useCustomGraphics = shouldUseCustomGraphics;

    if (useCustomGraphics)
    {
        auto* expansions = hostOf (mc)->getExpansionHandler();

        auto load = [expansions] (const juce::String& name) -> juce::Image
        {
            // With no expansion handler every load returns an invalid image, which switches custom
            // graphics off at the first key.
            if (expansions == nullptr)
                return {};

            const auto reference = "{PROJECT_FOLDER}keyboard/" + name + ".png";
            auto* handler = expansions->getFileHandler (reference);
            const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                          FileHandlerBase::Images);

            if (auto handle = expansions->loadImageFromReference (ref, LoadWeak))
                if (auto* img = handle.getData())
                    return *img;

            return {};
        };

        for (int i = 0; i < 12; ++i)
        {
            // The index is the note within the octave, so "up_0" serves every C. The pressed image
            // is requested only once the normal one was found.
            auto up = load ("up_" + juce::String (i));
            auto down = up.isValid() ? load ("down_" + juce::String (i)) : juce::Image();

            // One incomplete pair ends the loading. Images stored before it stay in the arrays but
            // are not drawn while the flag is off.
            if (!up.isValid() || !down.isValid())
            {
                useCustomGraphics = false;
                break;
            }

            // Since i counts up from 0, set() appends on the first load and replaces on later
            // ones, which keeps each image at its own index.
            upImages.set (i, up);
            downImages.set (i, down);
        }
    }

    repaint();
}

void CustomKeyboard::setRange (int low, int high)
{
    lowKey = juce::jlimit (0, 100, low);
    hiKey = juce::jlimit (10, 128, high);

    // The qualified calls read the range JUCE really shows. The overrides of this class would
    // return the two values just assigned, and the method would always stop here.
    if (lowKey == juce::MidiKeyboardComponent::getRangeStart() && hiKey == juce::MidiKeyboardComponent::getRangeEnd())
        return;

    // JUCE's range ends at the last key (128 names none) and never below its start: a high key
    // under the low one shows the low key alone.
    const auto start = juce::jmin (lowKey, 127);
    // For example, 36 and 128 show keys 36 to 127, while 60 and 40 show key 60 alone.
    setAvailableRange (start, juce::jmax (start, juce::jmin (hiKey, 127)));
}

void CustomKeyboard::setKeyWidth (float width)
{
    // Both calls name the base class: an unqualified setKeyWidth would call this override again
    // without end.
    if (width != juce::MidiKeyboardComponent::getKeyWidth())
        juce::MidiKeyboardComponent::setKeyWidth (width);
}

void CustomKeyboard::setBlackKeyRatio (float ratio)
{
    if (ratio != getBlackNoteLengthProportion())
    {
        setBlackNoteLengthProportion (ratio);
        resized();
    }
}

void CustomKeyboard::setMidiChannel (int channel)
{
    // JUCE's keyboard releases its keys itself on a change; it only asserts on the range.
    juce::MidiKeyboardComponent::setMidiChannel (juce::jlimit (1, 16, channel));
}

void CustomKeyboard::setUseVectorGraphics (bool, bool useFlatStyle)
{
    if (auto* l = getKeyboardLookAndFeel())
        l->useFlatStyle = useFlatStyle;

    if (useFlatStyle)
        setColour (whiteNoteColourId, juce::Colours::transparentBlack);

    // The flat style paints no background, so the component must not claim to be opaque, or JUCE
    // would not paint the parent behind it.
    setOpaque (!useFlatStyle);
    repaint();
}

bool CustomKeyboard::isUsingFlatStyle() const
{
    auto* l = getKeyboardLookAndFeel();
    return l != nullptr && l->useFlatStyle;
}

juce::String CustomKeyboard::getOctaveNumberText (int noteNumber)
{
    // The last argument puts middle C in octave 3, so note 36 reads "C1".
    return juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 3);
}

void CustomKeyboard::buttonClicked (juce::Button* b)
{
    // From low key 12, one step up shows 24 to 43. From 100 the step is held at 108, showing 108
    // to 127.
    const auto step = b->getName() == "OctaveUp" ? 12 : -12;

    // Twenty keys from the low key: the last stays at note 127.
    lowKey = juce::jlimit (0, 127 - 19, lowKey + step);
    setAvailableRange (lowKey, lowKey + 19);
}

void CustomKeyboard::paint (juce::Graphics& g)
{
    // Under the keys, so a look that fills its whole area leaves them visible.
    if (!useCustomGraphics)
        if (auto* l = getKeyboardLookAndFeel())
            l->drawKeyboardBackground (g, this, getWidth(), getHeight());

    // JUCE calls drawWhiteNote and drawBlackNote from here, white keys first so that the black
    // ones lie on top.
    juce::MidiKeyboardComponent::paint (g);
}

void CustomKeyboard::mouseDown (const juce::MouseEvent& e)
{
    if (mouseHandler && mouseHandler (e, true))
        return;

    if (toggleMode)
    {
        toggleNote (getNoteAndVelocityAtPosition (e.position).note);
        return;
    }

    juce::MidiKeyboardComponent::mouseDown (e);
}

void CustomKeyboard::toggleNote (int noteNumber)
{
    // A click that hits no key arrives from mouseDown as note -1 and ends here.
    if (!juce::isPositiveAndBelow (noteNumber, 128))
        return;

    if (state.isNoteOnForChannels (getMidiChannelsToDisplay(), noteNumber))
        state.noteOff (getMidiChannel(), noteNumber, 0.0f);
    else
        state.noteOn (getMidiChannel(), noteNumber, 1.0f);
}

void CustomKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE would play the keys the mouse glides over, so drags are dropped in toggle mode.
    if (!toggleMode)
        juce::MidiKeyboardComponent::mouseDrag (e);
}

void CustomKeyboard::mouseUp (const juce::MouseEvent& e)
{
    if (mouseHandler && mouseHandler (e, false))
        return;

    // In toggle mode JUCE never saw the press, so the release is withheld too and the toggled note
    // is left on.
    if (!toggleMode)
        juce::MidiKeyboardComponent::mouseUp (e);
}

void CustomKeyboard::drawOctaveNumber (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    if (!showOctaveNumbers || midiNoteNumber % 12 != 0)
        return;

    g.setColour (juce::Colour (0xff555555));
    g.setFont (juce::MidiKeyboardComponent::getKeyWidth() / 1.5f);
    // The text sits in the lowest quarter of the key: on a key 80 pixels high, in the bottom 20.
    g.drawText (getOctaveNumberText (midiNoteNumber), area.withTrimmedTop (area.getHeight() * 0.75f).toNearestInt(),
                juce::Justification::centred);
}

void CustomKeyboard::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (useCustomGraphics)
    {
        // Note 61 uses image 1. The unchecked access relies on setUseCustomGraphics leaving the
        // flag on only when all twelve pairs are stored.
        const auto& img = (isDown ? downImages : upImages).getReference (midiNoteNumber % 12);
        g.drawImage (img, area, juce::RectanglePlacement::stretchToFit);
    }
    else if (auto* l = getKeyboardLookAndFeel())
    {
        const auto r = area.toNearestInt();
        l->drawWhiteNote (&state, this, midiNoteNumber, g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), isDown,
                          isOver, lineColour, textColour);
    }

    // Drawn last so the number lies over the key, whether that came from an image or from the
    // look.
    drawOctaveNumber (midiNoteNumber, g, area);
}

void CustomKeyboard::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour)
{
    if (useCustomGraphics)
    {
        const auto& img = (isDown ? downImages : upImages).getReference (midiNoteNumber % 12);
        g.drawImage (img, area, juce::RectanglePlacement::stretchToFit);
    }
    else if (auto* l = getKeyboardLookAndFeel())
    {
        const auto r = area.toNearestInt();
        // JUCE's fill colour is ignored. The separator and label colours are looked up to fill the
        // parameters that drawWhiteNote gets from its caller.
        l->drawBlackNote (&state, this, midiNoteNumber, g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), isDown,
                          isOver, findColour (keySeparatorLineColourId), findColour (textLabelColourId));
    }
}

} // namespace vezu
