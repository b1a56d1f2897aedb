// The on-screen MPE keyboard: 24 keys where every contact plays its note on a channel of its
// own and turns its movement into per-channel pitch bend (horizontal), controller 74 (vertical)
// and channel pressure (pen pressure). It also shows the notes the keyboard state reports, and
// the bend, slide and pressure messages of their channels, each with its velocity.
//
// Threads: message thread, except the incoming-message callbacks, which any thread may call:
// they only queue the message and mark the keyboard for its next update.
#pragma once

#include "runtime/containers/MultithreadedLockfreeQueue.h"
#include "runtime/containers/UnorderedStack.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "ui/keyboard/KeyboardBase.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MainController;
class CustomKeyboardState;

class MPEKeyboard : public juce::Component,
                    public juce::MidiKeyboardState::Listener,
                    public LockfreeAsyncUpdater,
                    public juce::Button::Listener,
                    public KeyboardBase
{
public:
    static constexpr int numKeys = 24;
    static constexpr int queueCapacity = 1024;

    enum ColourIds
    {
        bgColour = 0,
        itemColour1, ///< keys
        itemColour2, ///< pressed key
        itemColour3  ///< contact line
    };

    /** One contact of the pointer, or one incoming note. */
    struct Touch
    {
        /** Equal notes and channels, and equal sources unless one of them is an incoming note. */
        bool operator== (const Touch& other) const noexcept
        {
            return noteNumber == other.noteNumber && channel == other.channel &&
                   (sourceIndex == other.sourceIndex || sourceIndex == -1 || other.sourceIndex == -1);
        }

        bool isMouse = false;
        int sourceIndex = -1;
        int channel = 1;
        int noteNumber = 0;
        int slide = 64;
        int pitchBend = 8192;
        int stroke = 127;
        int lift = 127;
        int pressure = 0;
        juce::Point<int> startPosition, currentPosition;
    };

    using TouchList = UnorderedStack<Touch, 256>;

    class MPEKeyboardLookAndFeel
    {
    public:
        virtual ~MPEKeyboardLookAndFeel() = default;
        virtual void paintKeys (MPEKeyboard& keyboard, juce::Graphics& g) = 0;
        virtual void paintTouch (MPEKeyboard& keyboard, const Touch& t, juce::Graphics& g,
                                 juce::Rectangle<float> keyArea) = 0;
    };

    class DefaultLookAndFeel : public MPEKeyboardLookAndFeel, public juce::LookAndFeel_V3
    {
    public:
        void paintKeys (MPEKeyboard& keyboard, juce::Graphics& g) override;
        void paintTouch (MPEKeyboard& keyboard, const Touch& t, juce::Graphics& g,
                         juce::Rectangle<float> keyArea) override;
    };

    explicit MPEKeyboard (MainController* mc);
    ~MPEKeyboard() override;

    // KeyboardBase
    bool isMpeKeyboard() const override { return true; }
    void setLowestVisibleKey (int noteNumber) override;
    float getKeyStartPosition (int noteNumber) const override;
    float getKeyWidth() const override { return (float) getWidth() / (float) numKeys; }
    bool isShowingOctaveNumbers() const override { return false; }
    int getRangeStart() const override { return lowKey; }
    int getRangeEnd() const override { return lowKey + numKeys; }
    bool isUsingCustomGraphics() const override { return false; }
    double getBlackKeyRatio() const override { return 0.5; }
    bool isToggleModeEnabled() const override { return false; }
    int getMidiChannel() const override { return midiChannel; }
    void setUseCustomGraphics (bool) override {}
    void setRange (int low, int) override { setLowestVisibleKey (low); }
    void setKeyWidth (float) override {}
    void setShowOctaveNumbers (bool shouldShow) override { octaveNumbers = shouldShow; }
    void setBlackKeyRatio (float) override {}
    void setToggleModeEnabled (bool) override {}
    void setMidiChannel (int channel) override { midiChannel = channel; } // kept, not used
    void setUseVectorGraphics (bool, bool) override {}
    bool isUsingVectorGraphics() const override { return true; }
    bool isUsingFlatStyle() const override { return false; }

    /** The channels contacts cycle through and incoming messages are shown from; an end below
        the start counts as the start. */
    void setChannelRange (juce::Range<int> channels);
    juce::Range<int> getChannelRange() const noexcept { return { lowestChannel, highestChannel }; }

    /** The next contact plays on the first channel of the range. */
    void resetNextChannel() noexcept { nextChannel = lowestChannel; }
    int getNextChannel() const noexcept { return nextChannel; }

    const TouchList& getTouches() const noexcept { return touches; }

    /** The key under x (-1 when there is none). */
    int getKeyIndexForX (float x) const;
    bool isBlackKey (int keyIndex) const noexcept;
    float getKeyHeight (int keyIndex) const noexcept;

    juce::TextButton& getOctaveUpButton() noexcept { return octaveUpButton; }
    juce::TextButton& getOctaveDownButton() noexcept { return octaveDownButton; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Any thread: queued for the next update on the message thread.
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleIncomingMessage (const juce::MidiMessage& m);

    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* b) override;

private:
    void processMessage (const juce::MidiMessage& m);
    void sendRawMessage (const juce::MidiMessage& m);
    juce::Point<int> getKeyCentre (int noteNumber) const;

    DefaultLookAndFeel defaultLaf;
    MidiMessageQueue messageQueue{ queueCapacity };
    int lowestChannel = 2;
    int highestChannel = 16;
    juce::TextButton octaveUpButton{ "OctaveUp" }, octaveDownButton{ "OctaveDown" };
    TouchList touches;
    int nextChannel = 1;
    MainController* mc;
    CustomKeyboardState& keyboardState;
    int lowKey = 36;
    int midiChannel = -1;
    bool octaveNumbers = false;

    JUCE_DECLARE_NON_COPYABLE (MPEKeyboard)
};

} // namespace vezu
