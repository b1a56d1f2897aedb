/*
 * Shows a buffer's waveform with its range, playback position, file name and loop markers, and
 * loads new content from drops, the file browser and double clicks. User input goes through
 * loadReference(), which only writes to the buffer; the view is brought up to date separately by
 * bufferWasLoaded() and applyLoadedBuffer(), which reread everything from the connected buffer. A
 * second component puts a row of radio buttons above an exchangeable content editor, which is
 * either the one made by the buffer's current provider or the plain waveform display. Component
 * work belongs on the message thread, so load notifications from other threads are posted there
 * through a weak self reference.
 */
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"

#include "ui/complexdata/XYZProviderEditors.h"

#include "pools/pools/AudioFormatRegistry.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/PathFactory.h"

#include <cmath>

namespace vezu
{

namespace
{
// Two arrows chasing each other round a rectangle.
juce::Path createLoopPath()
{
    // The arrow tips are at (18, 4) and (2, 6), and both arrows together span 16 by 8 units, the
    // same proportion as the 20 by 10 box they are scaled into when painted.
    auto p = PathFactory::polygon ({ { 2.0f, 7.0f },
                                     { 2.0f, 3.0f },
                                     { 14.0f, 3.0f },
                                     { 14.0f, 1.0f },
                                     { 18.0f, 4.0f },
                                     { 14.0f, 7.0f },
                                     { 14.0f, 5.0f },
                                     { 4.0f, 5.0f },
                                     { 4.0f, 7.0f } });
    p.addPath (PathFactory::polygon ({ { 18.0f, 3.0f },
                                       { 18.0f, 7.0f },
                                       { 6.0f, 7.0f },
                                       { 6.0f, 9.0f },
                                       { 2.0f, 6.0f },
                                       { 6.0f, 3.0f },
                                       { 6.0f, 5.0f },
                                       { 16.0f, 5.0f },
                                       { 16.0f, 3.0f } }));
    return p;
}

// Loads with the undo manager for this call only.
struct ScopedUndo
{
    explicit ScopedUndo (MultiChannelAudioBuffer& b) : buffer (b) { buffer.setUseUndoManager (true); }
    // Sets the flag to false instead of restoring an earlier state, so the end of a nested scope
    // would also end undo for the outer one.
    ~ScopedUndo() { buffer.setUseUndoManager (false); }
    MultiChannelAudioBuffer& buffer;
};

juce::Font getDisplayFont()
{
    return EmbeddedTypefaces::getUIFont (true, 14.0f);
}

int textWidth (const juce::Font& f, const juce::String& text)
{
    // Rounded up, so that a width of 40.2 reserves 41 pixels and the text isn't cut off.
    return (int) std::ceil (f.getStringWidthFloat (text));
}
} // namespace

MultiChannelAudioBufferDisplay::MultiChannelAudioBufferDisplay()
{
    setColour (0, juce::Colour (0xff555555));

    auto* laf = new BufferLookAndFeel();
    thumbnail->setLookAndFeel (laf);
    // Passing true hands the object over to the editor base; the thumbnail only borrows it and has
    // to let go of it first, which the destructor does.
    setSpecialLookAndFeel (laf, true);
    // Holds because paint() fills the whole bounds; a translucent colour for id 0 would break that
    // promise.
    setOpaque (true);

    // Area 0 must exist from here on: rangeChanged() and updateRanges() index it without a check.
    auto* area = areas.add (new SampleArea (0, this));
    addAndMakeVisible (area);
    area->setAreaEnabled (true);
    addAreaListener (this);
    loopPath = createLoopPath();
    // Asynchronous callbacks copy this reference instead of capturing the raw pointer, and do
    // nothing if the display has been deleted by the time they run.
    selfReference = this;
}

MultiChannelAudioBufferDisplay::~MultiChannelAudioBufferDisplay()
{
    // The listener goes first, so no notification arrives during teardown. With the connection
    // cleared, applyLoadedBuffer() takes its empty branch and the thumbnail drops its channel
    // data, then its borrowed look-and-feel.
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get()))
        b->removeListener (this);

    connectedBuffer = nullptr;
    applyLoadedBuffer();
    thumbnail->setLookAndFeel (nullptr);
}

void MultiChannelAudioBufferDisplay::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (newData);

    // Null, another data type and the buffer already connected are all ignored, so passing null
    // does not disconnect the display.
    if (b == nullptr || b == connectedBuffer.get())
        return;

    if (auto* old = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get()))
        old->removeListener (this);

    connectedBuffer = b;
    // The buffer may have been filled long before it was connected, so its present content is
    // applied here without waiting for a notification.
    bufferWasLoaded();
    b->addListener (this);
}

void MultiChannelAudioBufferDisplay::setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership)
{
    // The thumbnail changes over before the base takes the new object, so it isn't left with the
    // old pointer if the base then deletes the old look-and-feel.
    thumbnail->setLookAndFeel (laf);
    EditorBase::setSpecialLookAndFeel (laf, takeOwnership);
}

void MultiChannelAudioBufferDisplay::bufferWasLoaded()
{
    // On the message thread the view is updated before this returns. From another thread the
    // update is posted, and it reads whatever the buffer holds when it runs, not what it held at
    // the time of the call.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyLoadedBuffer();
        return;
    }

    auto safeThis = selfReference;
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* d = safeThis.get())
                d->applyLoadedBuffer();
        });
}

void MultiChannelAudioBufferDisplay::applyLoadedBuffer()
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());

    // Only the first two channels are shown. Without a buffer, undefined values empty the
    // thumbnail.
    if (b != nullptr)
        thumbnail->setChannelBuffersWithRate (b->getSampleRate(), b->getChannelBuffer (0, true),
                                              b->getChannelBuffer (1, true));
    else
        thumbnail->setChannelBuffers (juce::var::undefined(), juce::var::undefined());

    // A loop that covers exactly the current range gets no markers: with a range of 0 to 1000, a
    // loop of 200 to 800 shows them and one of 0 to 1000 hides them.
    const bool wantsLoop = b != nullptr && b->getLoopRange (false) != b->getCurrentRange();

    if (wantsLoop != showLoop)
        setShowLoop (wantsLoop);

    updateRanges (nullptr);
}

void MultiChannelAudioBufferDisplay::bufferWasModified()
{
    // Only the range area is refreshed; the thumbnail keeps the channels it was given at the last
    // load.
    updateRanges (nullptr);
}

void MultiChannelAudioBufferDisplay::sampleIndexChanged (int newSampleIndex)
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());

    if (b == nullptr)
        return;

    // The index is taken as relative to the start of the range, since the start isn't subtracted:
    // index 500 in the range 1000 to 3000 gives 500 / 2000 = 0.25.
    const auto r = b->getCurrentRange();

    // An empty range has no position to show.
    const double pos = r.getLength() > 0 ? (double) newSampleIndex / (double) r.getLength() : 0.0;
    setPlaybackPosition (pos);
}

void MultiChannelAudioBufferDisplay::rangeChanged (AudioDisplayComponent*, int)
{
    // The opposite direction to updateRanges(): the edited area is written to the buffer. The area
    // index is ignored because area 0 is the one that mirrors the buffer's range.
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get()))
        b->setRange (areas[0]->getSampleRange());
}

void MultiChannelAudioBufferDisplay::updateRanges (SampleArea* areaToSkip)
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());
    areas[0]->setSampleRange (b != nullptr ? b->getCurrentRange() : juce::Range<int>());
    areas[0]->repaint();
    refreshSampleAreaBounds (areaToSkip);
}

double MultiChannelAudioBufferDisplay::getSampleRate() const
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());
    // Returns 0 without a buffer, so check the result before dividing by it.
    return b != nullptr ? b->getSampleRate() : 0.0;
}

void MultiChannelAudioBufferDisplay::setShowFileName (bool shouldShow)
{
    showFileName = shouldShow;
    repaint();
}

void MultiChannelAudioBufferDisplay::setShowLoop (bool shouldShow)
{
    if (shouldShow == showLoop)
        return;

    showLoop = shouldShow;

    // The flag changes at once, but the repaint is queued, so the caller need not be on the
    // message thread for the drawing part.
    auto safeThis = selfReference;
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* d = safeThis.get())
                d->repaint();
        });
}

juce::String MultiChannelAudioBufferDisplay::getCurrentReference() const
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());

    if (b == nullptr)
        return {};

    auto r = b->toBase64String();
    // The text "-1" is mapped to an empty reference, which lets callers use a plain emptiness
    // test.
    return r == "-1" ? juce::String() : r;
}

juce::String MultiChannelAudioBufferDisplay::getDisplayName (const juce::String& reference)
{
    // "{ABC}drums/kick.wav" and "C:\drums\kick.wav" both become "kick.wav". A text without a brace
    // or slash passes through whole, because fromLastOccurrenceOf() returns its input when nothing
    // is found.
    return reference.replaceCharacter ('\\', '/')
        .fromLastOccurrenceOf ("}", false, false)
        .fromLastOccurrenceOf ("/", false, false);
}

bool MultiChannelAudioBufferDisplay::isAudioFile (const juce::String& path)
{
    // Drag descriptions can be any text, and juce::File expects an absolute path, so this test
    // comes before the File is built.
    if (!juce::File::isAbsolutePath (path))
        return false;

    const juce::File f (path);

    if (!f.existsAsFile())
        return false;

    juce::AudioFormatManager m;
    AudioFormatRegistry::registerFormats (m);
    // Judged by the extension alone; the content isn't opened, so a file accepted here can still
    // fail to load.
    return f.getFileExtension().isNotEmpty() && m.findFormatForFileExtension (f.getFileExtension()) != nullptr;
}

void MultiChannelAudioBufferDisplay::loadReference (const juce::String& reference)
{
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get()))
    {
        // Keeps the buffer alive if the connection changes during the load. It is declared before
        // the undo scope and therefore destroyed after it, because that scope's destructor still
        // writes to the buffer.
        MultiChannelAudioBuffer::Ptr keep (b);
        ScopedUndo su (*b);
        b->fromBase64String (reference);
    }
}

bool MultiChannelAudioBufferDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Drags of several files are refused as a whole, since one buffer takes one file.
    return files.size() == 1 && isAudioFile (files[0]);
}

void MultiChannelAudioBufferDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    if (!files.isEmpty())
        loadReference (files[0]);
}

bool MultiChannelAudioBufferDisplay::isInterestedInDragSource (const SourceDetails& d)
{
    return isAudioFile (d.description.toString());
}

void MultiChannelAudioBufferDisplay::itemDragEnter (const SourceDetails& d)
{
    over = isAudioFile (d.description.toString());
    repaint();
}

void MultiChannelAudioBufferDisplay::itemDragExit (const SourceDetails&)
{
    over = false;
    repaint();
}

void MultiChannelAudioBufferDisplay::itemDropped (const SourceDetails& d)
{
    // Cleared here as well as in itemDragExit(), so the highlight frame doesn't depend on an exit
    // event following the drop.
    over = false;
    loadReference (d.description.toString());
    repaint();
}

void MultiChannelAudioBufferDisplay::mouseDown (const juce::MouseEvent& e)
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());

    // Without a provider there is no root directory for the browser to start in, so clicks do
    // nothing.
    if (b == nullptr || b->getProvider() == nullptr)
        return;

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || (e.mods.isLeftButtonDown() && loadWithLeftClick))
        openFileBrowser();
}

void MultiChannelAudioBufferDisplay::openFileBrowser()
{
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());
    auto* provider = b != nullptr ? b->getProvider() : nullptr;

    if (provider == nullptr)
        return;

    auto start = provider->getRootDirectory();
    const auto current = provider->parseFileReference (getCurrentReference());

    // Opens next to the current file if that still exists on disk, otherwise in the provider's
    // root directory.
    if (current.existsAsFile())
        start = current.getParentDirectory();

    // Kept as a member because launchAsync() returns immediately and the chooser must outlive this
    // call until its callback has run.
    chooser = std::make_unique<juce::FileChooser> ("Load File", start,
                                                   "*.wav;*.aif;*.aiff;*.WAV;*.AIFF;*.zevu;*.flac;*.ZEVU;*.FLAC");

    auto safeThis = selfReference;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis] (const juce::FileChooser& fc)
                          {
                              auto* d = safeThis.get();
                              const auto f = fc.getResult();

                              // A cancelled dialog yields an empty File, which must not replace
                              // the current content.
                              if (d != nullptr && f != juce::File())
                                  d->loadReference (f.getFullPathName());
                          });
}

void MultiChannelAudioBufferDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    // Goes through the same undo scope as loading a file.
    loadReference ({});
}

void MultiChannelAudioBufferDisplay::paint (juce::Graphics& g)
{
    bgColour = findColour (0);
    g.fillAll (bgColour);

    if (over)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 51));
        g.drawRect (getLocalBounds(), 2);
    }
}

void MultiChannelAudioBufferDisplay::paintOverChildren (juce::Graphics& g)
{
    auto* laf = getThumbnailLookAndFeel();
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());
    const auto font = getDisplayFont();
    // The drawing order is the stacking order: the hint lies below the base class's overlay, the
    // file name and the loop markers above it.
    g.setFont (font);

    if (laf != nullptr)
    {
        bool noSamples = b == nullptr;

        if (b != nullptr)
        {
            // The lock covers only the sample count and is released before any drawing, so
            // painting doesn't hold up a thread that needs the buffer.
            const juce::ScopedLock sl (b->getBufferLock());
            noSamples = b->getBuffer().getNumSamples() == 0;
        }

        const int w = textWidth (font, hintText);

        // The box is 20 pixels wider than the text and the hint is dropped unless more than 30 are
        // spare. For a text of 100 in a width of 131, the box is 120 wide and starts at (131 -
        // 120) / 2 = 5.
        if (noSamples && getWidth() - w > 30)
        {
            const int boxWidth = w + 20;
            const juce::Rectangle<int> box ((getWidth() - boxWidth) / 2, (getHeight() - 20) / 2, boxWidth, 20);
            laf->drawThumbnailText (g, *thumbnail, hintText, box.toFloat());
        }
    }

    AudioDisplayComponent::paintOverChildren (g);

    if (laf != nullptr && showFileName)
    {
        const auto name = getDisplayName (getCurrentReference());

        if (getCurrentReference().isNotEmpty())
        {
            const int w = textWidth (font, name) + 20;
            // Right-aligned with a 5 pixel margin: a text of 80 in a width of 400 gives a box from
            // 295 to 395.
            laf->drawThumbnailText (g, *thumbnail, name, juce::Rectangle<int> (getWidth() - w - 5, 5, w, 20).toFloat());
        }
    }

    if (showLoop && b != nullptr)
    {
        const auto total = b->getTotalRange().getLength();

        // With an empty total range the division is skipped and the markers keep their last
        // positions.
        if (total > 0)
        {
            const auto loop = b->getLoopRange (false);
            // Scaled against the total length, not the current range: a loop of 250 to 750 out of
            // 1000 samples in a width of 400 lands at 100 and 300.
            loopStartX = (float) loop.getStart() * (float) getWidth() / (float) total;
            loopEndX = (float) loop.getEnd() * (float) getWidth() / (float) total;
            loopStartX = juce::jmin (loopStartX, loopEndX);
        }

        const float x0 = loopStartX, x1 = loopEndX;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 153));
        g.fillRect ((int) x0, 0, 1, getHeight());
        g.fillRect ((int) x1, 0, 1, getHeight());

        juce::Path t;
        // The flags point into the loop, to the right from its start and to the left from its end.
        t.addTriangle (x0 + 1.0f, 0.0f, x0 + 11.0f, 0.0f, x0 + 1.0f, 10.0f);
        t.addTriangle (x1, 0.0f, x1 - 10.0f, 0.0f, x1, 10.0f);
        g.fillPath (t);

        // scaleToFit() alters the path in place, so a copy is scaled and the member keeps its own
        // coordinates.
        auto icon = loopPath;
        icon.scaleToFit (x0 + 6.0f, 4.0f, 20.0f, 10.0f, true);
        g.fillPath (icon);
    }
}

//==============================================================================

XYZMultiChannelAudioBufferEditor::~XYZMultiChannelAudioBufferEditor()
{
    connectedBuffer = nullptr;
    contentEditor = nullptr;
    // The buttons hold a plain pointer to a look-and-feel that the base may own, so they are
    // removed while it still exists.
    buttons.clear();
}

MultiChannelAudioBuffer* XYZMultiChannelAudioBufferEditor::getBuffer() const
{
    return dynamic_cast<MultiChannelAudioBuffer*> (connectedBuffer.get());
}

void XYZMultiChannelAudioBufferEditor::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (newData))
    {
        connectedBuffer = b;
        rebuildButtons();
        rebuildContentEditor();
    }
}

void XYZMultiChannelAudioBufferEditor::rebuildButtons()
{
    // Deletes the existing buttons, so this must not run inside a button's callback;
    // buttonClicked() rebuilds only the content editor.
    buttons.clear();

    auto* b = getBuffer();

    if (b == nullptr)
        return;

    const auto current = b->getCurrentXYZProviderId().toString();

    // This entry represents the empty provider id, which is why it is also selected when the
    // current id is empty.
    juce::StringArray ids ("Single Sample");

    for (const auto& id : b->getAvailableXYZProviders())
        ids.add (id.toString());

    for (const auto& id : ids)
    {
        // The id is also the component name, and buttonClicked() passes that name on as the
        // provider id; renaming a button would select something else.
        auto* tb = buttons.add (new juce::TextButton (id));
        tb->setButtonText (id);
        tb->setClickingTogglesState (true);
        tb->setRadioGroupId (radioGroupId, juce::dontSendNotification);
        // Set without notification and before the listener is added, so building the row never
        // switches the provider.
        tb->setToggleState (id == current || (id == "Single Sample" && current.isEmpty()), juce::dontSendNotification);
        tb->setLookAndFeel (getSpecialLookAndFeel() != nullptr ? getSpecialLookAndFeel() : &getLookAndFeel());
        tb->addListener (this);
        addAndMakeVisible (tb);
    }

    resized();
}

std::unique_ptr<juce::Component> XYZMultiChannelAudioBufferEditor::createEditorForBuffer (MultiChannelAudioBuffer& b)
{
    // A set shows its provider's editor, a single sample (or a set without one) its waveform.
    registerXYZProviderEditors();

    if (auto* provider = b.getCurrentXYZProvider())
    {
        if (std::unique_ptr<ComplexDataUIBase::EditorBase> e{ provider->createEditor (&b) })
        {
            // An editor that isn't a Component can't be shown: it is deleted with its pointer, and
            // the waveform display below is used instead.
            if (auto* c = dynamic_cast<juce::Component*> (e.get()))
            {
                e->setComplexDataUIBase (&b);
                // Ownership moves from the editor pointer to the component pointer; both refer to
                // the same object, so without the release it would be deleted twice.
                e.release();
                return std::unique_ptr<juce::Component> (c);
            }
        }
    }

    auto d = std::make_unique<MultiChannelAudioBufferDisplay>();
    d->setComplexDataUIBase (&b);
    return d;
}

void XYZMultiChannelAudioBufferEditor::rebuildContentEditor()
{
    auto* b = getBuffer();

    if (b == nullptr)
        return;

    // The new editor is complete before the assignment deletes the old one.
    auto editor = createEditorForBuffer (*b);

    contentEditor = std::move (editor);
    addAndMakeVisible (contentEditor.get());
    resized();
}

void XYZMultiChannelAudioBufferEditor::buttonClicked (juce::Button* button)
{
    if (auto* b = getBuffer())
    {
        // The provider must change first, because createEditorForBuffer() picks the editor from
        // the buffer's current one.
        b->setXYZProvider (juce::Identifier (button->getName()));
        rebuildContentEditor();
    }
}

void XYZMultiChannelAudioBufferEditor::resized()
{
    auto area = getLocalBounds();
    auto row = area.removeFromTop (juce::jmin (24, getHeight()));

    if (!buttons.isEmpty())
    {
        // Integer division leaves the remainder unused at the right: three buttons in 100 pixels
        // get 33 each.
        const int share = getWidth() / buttons.size();

        for (auto* tb : buttons)
            tb->setBounds (row.removeFromLeft (juce::jmin (share, row.getWidth())));
    }

    // Both rebuild functions call resized(), the first of them before any editor exists.
    if (contentEditor != nullptr)
        contentEditor->setBounds (area);
}

} // namespace vezu
