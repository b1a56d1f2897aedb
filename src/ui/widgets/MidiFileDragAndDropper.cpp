/*
 * Handles MIDI files going into and out of a player through one on-screen area. Dropped files,
 * dropped pool references and the file picked after a right click all end in load, which passes a
 * reference string to the player. The held sequence, its name and the cursor change only in
 * onSequenceLoaded and onSequencesCleared, not in the drop handlers. A press with another button
 * writes the current track to a temporary file and drags it out.
 */
#include "ui/widgets/MidiFileDragAndDropper.h"

#include "engine/expansions/ExpansionHandler.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/references/PoolEntryReference.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace vezu
{

void MidiFileDragAndDropper::LookAndFeelMethods::drawMidiDropper (juce::Graphics& g, juce::Rectangle<float> area,
                                                                  const juce::String& text, MidiFileDragAndDropper& d)
{
    g.fillAll (d.findColour (backgroundColour));

    // The hover flag is set for files from outside and for pool items alike, so both get the
    // outline.
    if (d.isHover())
    {
        g.setColour (d.findColour (outlineColour));
        g.drawRect (area, 3.0f);
    }

    g.setColour (d.findColour (textColour));
    g.setFont (d.MidiPlayerBaseType::getFont());
    g.drawText (text, area, juce::Justification::centred, true);
}

MidiFileDragAndDropper::MidiFileDragAndDropper (MidiPlayer* player) : MidiPlayerBaseType (player)
{
    setColour (backgroundColour, juce::Colour (0x11000000));
    setColour (outlineColour, juce::Colours::white);
    setColour (textColour, juce::Colours::white);

    // Takes in a sequence that was loaded before this component existed. A null player takes the
    // null path: normal cursor and the "Drop MIDI file here" text.
    onSequenceLoaded (player != nullptr ? player->getCurrentSequence() : nullptr);
}

MidiFileDragAndDropper::~MidiFileDragAndDropper()
{
    // Runs while the members and this class's overrides still exist; in the base destructor they
    // would already be gone.
    stopListening();
}

juce::String MidiFileDragAndDropper::getText() const
{
    if (customText.isNotEmpty())
        return customText;

    return currentSequence != nullptr ? "Drop MIDI file or Drag to external target" : "Drop MIDI file here";
}

void MidiFileDragAndDropper::setText (const juce::String& t)
{
    customText = t;
    repaint();
}

void MidiFileDragAndDropper::setHover (bool isHovering)
{
    hover = isHovering;
    repaint();
}

void MidiFileDragAndDropper::paint (juce::Graphics& g)
{
    // The instance's script look-and-feel decides whatever look this area has, so a script's
    // drop-area function reaches every drop area of the instance.
    if (auto* player = getConnectedPlayer(); player != nullptr && player->getMainController() != nullptr)
    {
        // Built for this one paint, so no script look is kept between paints.
        ScriptingObjects::ScriptedLookAndFeel::Laf scripted (player->getMainController());
        scripted.drawMidiDropper (g, getLocalBounds().toFloat(), getText(), *this);
        return;
    }

    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    // A look-and-feel that does not implement LookAndFeelMethods gives null here, and the built-in
    // drawing takes over.
    if (methods == nullptr)
        methods = &defaultMethods;

    methods->drawMidiDropper (g, getLocalBounds().toFloat(), getText(), *this);
}

void MidiFileDragAndDropper::onSequenceLoaded (VezuMidiSequence::Ptr newSequence)
{
    currentSequence = newSequence;
    currentSequenceName = newSequence != nullptr ? newSequence->getId().toString() : juce::String();

    // The pointing hand: JUCE's dragging-hand cursor decodes a damaged built-in image.
    setMouseCursor (newSequence != nullptr ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MidiFileDragAndDropper::onSequencesCleared()
{
    currentSequence = nullptr;
    currentSequenceName = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

bool MidiFileDragAndDropper::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;

    // Only the file name counts, not its folders: "/mid.d/song.wav" becomes "song.wav", then
    // ".wav", and is refused, while "/a/song.midi" ends as ".midi" and is accepted.
    const auto name = files[0].fromLastOccurrenceOf ("/", false, false);

    if (!name.containsChar ('.'))
        return false;

    return name.fromLastOccurrenceOf (".", true, false).contains ("mid");
}

void MidiFileDragAndDropper::load (const juce::String& reference)
{
    if (auto* player = getConnectedPlayer())
        player->loadMidiFile (reference);
}

void MidiFileDragAndDropper::filesDropped (const juce::StringArray& files, int, int)
{
    if (!files.isEmpty())
        load (files[0]);

    // JUCE sends no exit callback after a drop, so the outline is cleared here, even when nothing
    // was loaded.
    setHover (false);
}

bool MidiFileDragAndDropper::isInterestedInDragSource (const SourceDetails& details)
{
    const PoolEntryReference ref (details.description);
    return ref.isValid() && ref.getFileType() == FileHandlerBase::MidiFiles;
}

void MidiFileDragAndDropper::itemDropped (const SourceDetails& details)
{
    const PoolEntryReference ref (details.description);

    if (ref.isValid() && ref.getFileType() == FileHandlerBase::MidiFiles)
        load (ref.getReferenceString());

    setHover (false);
}

juce::File MidiFileDragAndDropper::writeCurrentTrackToTempFile() const
{
    auto* player = getConnectedPlayer();

    if (currentSequence == nullptr || player == nullptr)
        return {};

    // The steps below change the sequence, so they work on a clone and leave the held one as it
    // is.
    auto copy = currentSequence->clone();
    // The attribute counts tracks from 1 and the sequence from 0, so attribute 2 selects index 1.
    // This must come before the reduction, which keeps the track the index points to.
    copy->setCurrentTrackIndex ((int) (player->getAttribute (MidiPlayer::CurrentTrack) - 1.0f));
    copy->keepOnlyCurrentTrack();
    return copy->writeToTempFile();
}

void MidiFileDragAndDropper::mouseDown (const juce::MouseEvent& e)
{
    auto* player = getConnectedPlayer();

    if (player == nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        auto* mc = player->getMainController();
        auto* handler = mc != nullptr ? ExpansionHandler::getProjectFileHandler (mc) : nullptr;
        const auto folder = handler != nullptr ? handler->getSubDirectory (FileHandlerBase::MidiFiles) : juce::File();

        // The dialog runs asynchronously, so a member holds the chooser; a local one would be
        // destroyed on return and take the dialog with it.
        chooser = std::make_unique<juce::FileChooser> ("Open MIDI File", folder, "*.mid");
        juce::Component::SafePointer<MidiFileDragAndDropper> safe (this);

        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  // A cancelled dialog yields an empty File, which is not loaded.
                                  if (safe != nullptr && fc.getResult() != juce::File())
                                      safe->load (fc.getResult().getFullPathName());
                              });
        return;
    }

    const auto file = writeCurrentTrackToTempFile();

    // Without a sequence there is nothing to drag, and the press ends here.
    if (file == juce::File())
        return;

    externalDragActive = true;
    repaint();

    // The completion callback may run after this component is deleted. The flag and the repaint
    // need it, but the file is captured by value, so its deletion is scheduled either way.
    juce::Component::SafePointer<MidiFileDragAndDropper> safe (this);
    performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this,
                                    [safe, file]
                                    {
                                        if (safe != nullptr)
                                        {
                                            safe->externalDragActive = false;
                                            safe->repaint();
                                        }

                                        // The receiving program may still be reading it.
                                        new DelayedFunctionCaller ([file] { file.deleteFile(); }, 2000);
                                    });
}

} // namespace vezu
