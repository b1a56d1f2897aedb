// The area onto which a MIDI file is dropped for the MIDI player, drawn through one
// look-and-feel operation so that a script look-and-feel can replace it. The player's file
// handling comes with the player.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MidiFileDragAndDropper : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColour = 0xff123532,
        outlineColour = 0xff123535,
        textColour = 0xff123536
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** The background, the area's outline while a file hovers and the centred text. */
        virtual void drawMidiDropper (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                                      MidiFileDragAndDropper& d);
    };

    MidiFileDragAndDropper();

    void setText (const juce::String& t);
    const juce::String& getText() const noexcept { return text; }

    void setFont (const juce::Font& f) { font = f; }
    const juce::Font& getFont() const noexcept { return font; }

    /** While a file is dragged over the area. */
    void setHover (bool isHovering);
    bool isHover() const noexcept { return hover; }

    void paint (juce::Graphics& g) override;

private:
    LookAndFeelMethods defaultMethods;
    juce::String text;
    juce::Font font{ 14.0f };
    bool hover = false;
};

} // namespace vezu
