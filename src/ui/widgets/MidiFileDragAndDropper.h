// The area onto which a MIDI file is dropped for a MIDI player, and from which the player's
// current track is dragged out to other programs as a MIDI file. Drawn through one
// look-and-feel operation so that a script look-and-feel can replace it. Message thread only.
#pragma once

#include "modules/midi/MidiPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MidiFileDragAndDropper : public juce::Component,
                               public MidiPlayerBaseType,
                               public juce::FileDragAndDropTarget,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget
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

    /** Takes the player's current sequence at once. */
    explicit MidiFileDragAndDropper (MidiPlayer* player = nullptr);
    ~MidiFileDragAndDropper() override;

    static juce::Identifier getOverlayName() { return "Drag 'n Drop"; }
    int getPreferredHeight() const override { return 40; }

    /** "Drop MIDI file or Drag to external target" with a sequence, else "Drop MIDI file
        here"; a text set here replaces both. */
    juce::String getText() const;
    void setText (const juce::String& t);

    /** While a file is dragged over the area. */
    void setHover (bool isHovering);
    bool isHover() const noexcept { return hover; }
    bool isExternalDragActive() const noexcept { return externalDragActive; }

    VezuMidiSequence::Ptr getCurrentSequence() const { return currentSequence; }
    const juce::String& getCurrentSequenceName() const noexcept { return currentSequenceName; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    void onSequenceLoaded (VezuMidiSequence::Ptr newSequence) override;
    void onSequencesCleared() override;

    /** One file whose extension (after the last dot of its name) contains "mid", in lower case. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override { setHover (true); }
    void fileDragExit (const juce::StringArray&) override { setHover (false); }
    void filesDropped (const juce::StringArray& files, int, int) override;

    /** A pool entry reference of a MIDI file that is valid. */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails&) override { setHover (true); }
    void itemDragExit (const SourceDetails&) override { setHover (false); }
    void itemDropped (const SourceDetails& details) override;

    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&,
                                               bool&) override
    {
        return false;
    }

    /** Writes the player's current track (only that one) to a temporary MIDI file; none
        without a sequence. The drag deletes it two seconds after it ends. */
    juce::File writeCurrentTrackToTempFile() const;

private:
    void load (const juce::String& reference);

    LookAndFeelMethods defaultMethods;
    juce::String customText;
    bool hover = false;
    bool externalDragActive = false;
    VezuMidiSequence::Ptr currentSequence;
    juce::String currentSequenceName;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (MidiFileDragAndDropper)
};

} // namespace vezu
