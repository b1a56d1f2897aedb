// The editors of an audio-file slot: the waveform of the whole file with one draggable area over
// the range in use (loading by drop, right click or internal drag, clearing by double click),
// and the editor that puts a row of XYZ provider buttons above it.
#pragma once

#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "ui/complexdata/AudioDisplayComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

/** Message thread; buffer events from other threads are moved onto it. */
class MultiChannelAudioBufferDisplay : public AudioDisplayComponent,
                                       public juce::FileDragAndDropTarget,
                                       public juce::DragAndDropTarget,
                                       public ComplexDataUIBase::EditorBase,
                                       public MultiChannelAudioBuffer::Listener,
                                       public AudioDisplayComponent::Listener
{
public:
    class BufferLookAndFeel : public juce::LookAndFeel_V3, public VezuAudioThumbnail::LookAndFeelMethods
    {
    };

    MultiChannelAudioBufferDisplay();
    ~MultiChannelAudioBufferDisplay() override;

    void setComplexDataUIBase (ComplexDataUIBase* newData) override;
    void setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership) override;

    void bufferWasLoaded() override;
    void bufferWasModified() override;
    void sampleIndexChanged (int newSampleIndex) override;

    void rangeChanged (AudioDisplayComponent* display, int areaIndex) override;
    void updateRanges (SampleArea* areaToSkip) override;
    double getSampleRate() const override;

    void setShowFileName (bool shouldShow);
    void setShowLoop (bool shouldShow);
    void setLoadWithLeftClick (bool shouldLoad) { loadWithLeftClick = shouldLoad; }

    /** The buffer's reference; empty without one and for "-1". */
    juce::String getCurrentReference() const;

    /** The name drawn for a reference: after the last "}" and then the last "/". */
    static juce::String getDisplayName (const juce::String& reference);

    static bool isAudioFile (const juce::String& path);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails& d) override;
    void itemDragEnter (const SourceDetails& d) override;
    void itemDragExit (const SourceDetails& d) override;
    void itemDropped (const SourceDetails& d) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    static constexpr const char* hintText = "Drop audio file or Right click to open browser";

private:
    void loadReference (const juce::String& reference);
    void openFileBrowser();
    void applyLoadedBuffer();

    juce::WeakReference<ComplexDataUIBase> connectedBuffer;
    bool over = false;
    bool loadWithLeftClick = false;
    bool showLoop = false;
    bool showFileName = true;
    juce::Path loopPath;
    float loopStartX = 0.0f, loopEndX = 0.0f;
    juce::Colour bgColour{ 0xff555555 };
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiChannelAudioBufferDisplay)

    // Made on the message thread; loading threads only copy it.
    juce::WeakReference<MultiChannelAudioBufferDisplay> selfReference;
};

class XYZMultiChannelAudioBufferEditor : public ComplexDataUIBase::EditorBase,
                                         public juce::Component,
                                         public juce::Button::Listener
{
public:
    XYZMultiChannelAudioBufferEditor() = default;
    ~XYZMultiChannelAudioBufferEditor() override;

    void setComplexDataUIBase (ComplexDataUIBase* newData) override;

    void rebuildButtons();
    // The editor's own description names it rebuildContentEditor; the sampler's summary calls it rebuildEditor.
    void rebuildContentEditor();

    void buttonClicked (juce::Button* b) override;
    void resized() override;

    juce::Component* getContentEditor() const noexcept { return contentEditor.get(); }
    juce::TextButton* getButton (int index) const { return buttons[index]; }
    int getNumButtons() const noexcept { return buttons.size(); }

    static constexpr int radioGroupId = 912451;

    /** The selected XYZ provider's editor for the buffer, or a waveform display without one;
        bound to the buffer. */
    static std::unique_ptr<juce::Component> createEditorForBuffer (MultiChannelAudioBuffer& b);

private:
    MultiChannelAudioBuffer* getBuffer() const;

    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::Component> contentEditor;
    juce::WeakReference<ComplexDataUIBase> connectedBuffer;
};

} // namespace vezu
