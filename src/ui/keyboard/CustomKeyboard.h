// The piano keyboard of the "Keyboard" panel: JUCE's MIDI keyboard component playing into the
// main controller's keyboard state, drawn by the keyboard look-and-feel or from twelve pairs of
// project images, with a toggle mode and octave numbers.
#pragma once

#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "ui/keyboard/CustomKeyboardLookAndFeel.h"
#include "ui/keyboard/KeyboardBase.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace vezu
{

class MainController;

/** Message thread only. */
class CustomKeyboard : public juce::MidiKeyboardComponent,
                       public SafeChangeListener,
                       public juce::Button::Listener,
                       public KeyboardBase
{
public:
    CustomKeyboard (MainController* mc, Orientation o = horizontalKeyboard);
    ~CustomKeyboard() override;

    /** Gets every mouse down (true) and up (false) first; returning true consumes it. */
    std::function<bool (const juce::MouseEvent&, bool)> mouseHandler;

    // KeyboardBase
    bool isMpeKeyboard() const override { return false; }
    void setLowestVisibleKey (int noteNumber) override
    {
        juce::MidiKeyboardComponent::setLowestVisibleKey (noteNumber);
    }
    float getKeyStartPosition (int noteNumber) const override
    {
        return juce::MidiKeyboardComponent::getKeyStartPosition (noteNumber);
    }
    float getKeyWidth() const override { return juce::MidiKeyboardComponent::getKeyWidth(); }
    bool isShowingOctaveNumbers() const override { return showOctaveNumbers; }
    int getRangeStart() const override { return lowKey; }
    int getRangeEnd() const override { return hiKey; }
    bool isUsingCustomGraphics() const override { return useCustomGraphics; }
    double getBlackKeyRatio() const override { return getBlackNoteLengthProportion(); }
    bool isToggleModeEnabled() const override { return toggleMode; }
    int getMidiChannel() const override { return juce::MidiKeyboardComponent::getMidiChannel(); }

    /** Loads "keyboard/up_N.png" and "keyboard/down_N.png" for N = 0 ... 11 from the project's
        images; a missing one switches custom graphics off. */
    void setUseCustomGraphics (bool shouldUseCustomGraphics) override;

    /** The low key kept within 0 ... 100, the high key within 10 ... 128. */
    void setRange (int lowKey, int highKey) override;
    void setKeyWidth (float width) override;
    void setShowOctaveNumbers (bool shouldShow) override { showOctaveNumbers = shouldShow; }
    void setBlackKeyRatio (float ratio) override;
    void setToggleModeEnabled (bool shouldBeEnabled) override { toggleMode = shouldBeEnabled; }

    /** Releases the keys it holds, then takes the channel kept within 1 ... 16. */
    void setMidiChannel (int channel) override;

    /** Only the flat flag counts: vector drawing is the keyboard's own. */
    void setUseVectorGraphics (bool useVectorGraphics, bool useFlatStyle) override;
    bool isUsingVectorGraphics() const override { return true; }
    bool isUsingFlatStyle() const override;

    /** "C3" for note 60. */
    static juce::String getOctaveNumberText (int noteNumber);

    // Octave buttons an owner may add: "OctaveUp" shows the next octave up, any other the one
    // below, 20 keys from the low key, which stays within the keys that exist.
    void buttonClicked (juce::Button* b) override;
    void changeListenerCallback (SafeChangeBroadcaster*) override { repaint(); }

    /** What a click does in toggle mode: a sounding key turns off, a silent one on at full
        velocity. */
    void toggleNote (int noteNumber);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    CustomKeyboardState& getKeyboardState() noexcept { return state; }

private:
    CustomKeyboardState::LookAndFeelBase* getKeyboardLookAndFeel() const;
    void drawOctaveNumber (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area);

    juce::Array<juce::Image> upImages, downImages;
    MainController* mc;
    std::unique_ptr<juce::LookAndFeel> laf;
    CustomKeyboardState& state;
    bool useCustomGraphics = false;
    int lowKey = 12;
    int hiKey = 127;
    bool showOctaveNumbers = false;
    bool toggleMode = false;

    JUCE_DECLARE_NON_COPYABLE (CustomKeyboard)
};

} // namespace vezu
