/*
 * Lets a user choose the contents of an audio-file slot, either from the pooled sample maps or as
 * an SFZ file. Both editors write a choice the same way: the provider's wildcard plus a payload
 * goes to the buffer's fromBase64String. The sample map editor also reads back, as it listens to
 * the buffer's updater and turns the stored reference into the combo box text. Provider and buffer
 * are weak references, so they are tested before use.
 */
#include "ui/complexdata/XYZProviderEditors.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/pools/PoolCollection.h"

namespace vezu
{

// The strip is cut off first, so it wins when space is short. An area of 200 x 100 without
// fullWidth gives a strip of 190 x 28 and a display of 200 x 52 (100 - 28 - 10 - 10); a height of
// 30 leaves the display none.
void XYZEditorLayout::apply (juce::Rectangle<int> area, juce::Component& display, juce::Component& strip,
                             bool fullWidth)
{
    const int h = area.getHeight(), w = area.getWidth();
    auto bottom = area.removeFromBottom (juce::jmin (h, 28));

    if (!fullWidth)
        bottom = bottom.withSizeKeepingCentre (w - juce::jmin (w, 10), bottom.getHeight());

    strip.setBounds (bottom);
    area.removeFromBottom (juce::jmin (area.getHeight(), 10));
    area.removeFromTop (juce::jmin (area.getHeight(), 10));
    display.setBounds (area);
}

//==============================================================================
XYZSampleMapProvider::Editor::Editor (XYZSampleMapProvider* p) : provider (p)
{
    addAndMakeVisible (display);
    addAndMakeVisible (mapSelector);
    mapSelector.setLookAndFeel (&laf);
    mapSelector.setColour (juce::ComboBox::textColourId, juce::Colour (0xffaaaaaa));
    mapSelector.addListener (this);
}

XYZSampleMapProvider::Editor::~Editor()
{
    // The updater must not keep a pointer to a deleted listener; a buffer that has already gone
    // needs no removal.
    if (auto* b = buffer.get())
        b->getUpdater().removeEventListener (this);

    mapSelector.setLookAndFeel (nullptr);
}

void XYZSampleMapProvider::Editor::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    display.setComplexDataUIBase (newData);

    // The old updater is left before buffer is overwritten, as buffer is the only record of it.
    // Passing the same data again removes and re-adds the listener, and null just detaches.
    if (auto* old = buffer.get())
        old->getUpdater().removeEventListener (this);

    buffer = newData;

    if (newData != nullptr)
        newData->getUpdater().addEventListener (this);

    fillComboBox();
    refreshComboBox();
}

void XYZSampleMapProvider::Editor::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // A moving display position does not change the reference, so it costs no new encoding of it.
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition)
        refreshComboBox();
}

void XYZSampleMapProvider::Editor::refreshComboBox()
{
    auto* p = provider.get();
    auto* b = dynamic_cast<MultiChannelAudioBuffer*> (buffer.get());

    if (p == nullptr || b == nullptr)
        return;

    const auto reference = b->toBase64String();

    // A reference without this provider's wildcard comes from another source, and the box keeps
    // its text.
    if (!reference.startsWith (p->getWildcard()))
        return;

    const auto payload = p->getPayload (reference);

    if (payload.isEmpty())
        return;

    // The text is set on a later turn of the message loop, when the editor may be gone, hence the
    // SafePointer. dontSendNotification keeps comboBoxChanged from loading the shown map again.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<Editor> (this), payload]
        {
            if (safe != nullptr)
                safe->mapSelector.setText (payload, juce::dontSendNotification);
        });
}

void XYZSampleMapProvider::Editor::fillComboBox()
{
    mapSelector.clear (juce::dontSendNotification);

    auto* p = provider.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    FileHandlerBase* handler = nullptr;

    // A current expansion takes precedence; the project's own pool is used only without one.
    if (auto* eh = hostOf (mc)->getExpansionHandler())
        handler = eh->getCurrentExpansion();

    if (handler == nullptr)
        handler = ExpansionHandler::getProjectFileHandler (mc);

    // IDs start at 1 because a combo box reserves 0 for no selection.
    if (handler != nullptr && handler->getPoolCollection() != nullptr)
        if (auto* pool = handler->getPoolCollection()->getSampleMapPool())
            mapSelector.addItemList (pool->getReferenceStrings(), 1);
}

void XYZSampleMapProvider::Editor::comboBoxChanged (juce::ComboBox* cb)
{
    auto* p = provider.get();

    if (auto* b = buffer.get(); p != nullptr && b != nullptr)
        b->fromBase64String (p->getWildcard() + cb->getText());
}

void XYZSampleMapProvider::Editor::resized()
{
    XYZEditorLayout::apply (getLocalBounds(), display, mapSelector, false);
}

//==============================================================================
bool XYZSFZProvider::Editor::DropTarget::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && juce::File (files[0]).hasFileExtension ("sfz");
}

void XYZSFZProvider::Editor::DropTarget::fileDragEnter (const juce::StringArray&, int, int)
{
    highlighted = true;
    repaint();
}

void XYZSFZProvider::Editor::DropTarget::fileDragExit (const juce::StringArray&)
{
    highlighted = false;
    repaint();
}

void XYZSFZProvider::Editor::DropTarget::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a fileDragExit, so the highlight is cleared here.
    highlighted = false;
    repaint();

    if (isInterestedInFileDrag (files))
        editor.loadFile (juce::File (files[0]));
}

void XYZSFZProvider::Editor::DropTarget::mouseDown (const juce::MouseEvent&)
{
    // The chooser is a member because it must outlive this call while the browser is open.
    // Cancelling gives an empty file, which fails existsAsFile.
    chooser = std::make_unique<juce::FileChooser> ("Load SFZ file", juce::File(), "*.sfz");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<DropTarget> (this)] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr && fc.getResult().existsAsFile())
                                  safe->editor.loadFile (fc.getResult());
                          });
}

void XYZSFZProvider::Editor::DropTarget::paint (juce::Graphics& g)
{
    RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, getLocalBounds().toFloat(), true);

    const float alpha = (highlighted ? 0.8f : 0.6f) + (isMouseOver() ? 0.1f : 0.0f);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Drop SFZ file or right click to open browser", getLocalBounds(), juce::Justification::centred);
}

XYZSFZProvider::Editor::Editor (XYZSFZProvider* p) : provider (p)
{
    addAndMakeVisible (display);
    addAndMakeVisible (dropTarget);
}

// No listener is added here: the strip shows a fixed text, so it has no need to follow the
// buffer's changes.
void XYZSFZProvider::Editor::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    display.setComplexDataUIBase (newData);
    buffer = newData;
}

void XYZSFZProvider::Editor::loadFile (const juce::File& f)
{
    auto* p = provider.get();

    if (auto* b = buffer.get(); p != nullptr && b != nullptr)
        b->fromBase64String (p->getWildcard() + f.getFullPathName());
}

void XYZSFZProvider::Editor::resized()
{
    XYZEditorLayout::apply (getLocalBounds(), display, dropTarget, true);
}

void registerXYZProviderEditors()
{
    XYZSampleMapProvider::setEditorFactory ([] (XYZSampleMapProvider& p) -> ComplexDataUIBase::EditorBase*
                                            { return new XYZSampleMapProvider::Editor (&p); });
    XYZSFZProvider::setEditorFactory ([] (XYZSFZProvider& p) -> ComplexDataUIBase::EditorBase*
                                      { return new XYZSFZProvider::Editor (&p); });
}

} // namespace vezu
