// The editors of the two XYZ sets of an audio-file slot: the set's picture above a choice of the
// pool's sample maps, or above a target for SFZ files.
#pragma once

#include "modules/sampler/XYZProviders.h"
#include "ui/complexdata/SimpleSampleMapDisplay.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

/** The display fills the area above a strip of up to 28 pixels at the bottom, with up to 10
    pixels above, between and (for the combo box) at the side. */
struct XYZEditorLayout
{
    static void apply (juce::Rectangle<int> area, juce::Component& display, juce::Component& strip, bool fullWidth);
};

/** Message thread. */
class XYZSampleMapProvider::Editor : public ComplexDataUIBase::EditorBase,
                                     public juce::Component,
                                     public ComplexDataUIUpdaterBase::EventListener,
                                     public juce::ComboBox::Listener
{
public:
    explicit Editor (XYZSampleMapProvider* p);
    ~Editor() override;

    void setComplexDataUIBase (ComplexDataUIBase* newData) override;
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;
    void comboBoxChanged (juce::ComboBox* cb) override;
    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return mapSelector; }
    SimpleSampleMapDisplay& getDisplay() noexcept { return display; }

private:
    void fillComboBox();
    void refreshComboBox();

    juce::WeakReference<XYZSampleMapProvider> provider;
    juce::WeakReference<ComplexDataUIBase> buffer;
    RadedodadeComboBoxLookAndFeel laf;
    SimpleSampleMapDisplay display;
    juce::ComboBox mapSelector;
};

/** Message thread. */
class XYZSFZProvider::Editor : public juce::Component, public ComplexDataUIBase::EditorBase
{
public:
    /** Takes a drag of exactly one .sfz file; a click opens a file browser. */
    class DropTarget : public juce::Component, public juce::FileDragAndDropTarget
    {
    public:
        explicit DropTarget (Editor& e) : editor (e) {}

        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragEnter (const juce::StringArray&, int, int) override;
        void fileDragExit (const juce::StringArray&) override;
        void filesDropped (const juce::StringArray& files, int, int) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void paint (juce::Graphics& g) override;

        bool isHighlighted() const noexcept { return highlighted; }

    private:
        Editor& editor;
        bool highlighted = false;
        std::unique_ptr<juce::FileChooser> chooser;
    };

    explicit Editor (XYZSFZProvider* p);

    void setComplexDataUIBase (ComplexDataUIBase* newData) override;
    void resized() override;

    /** Points the shown slot at the file, while the provider lives. */
    void loadFile (const juce::File& f);

    DropTarget& getDropTarget() noexcept { return dropTarget; }
    SimpleSampleMapDisplay& getDisplay() noexcept { return display; }

private:
    juce::WeakReference<XYZSFZProvider> provider;
    juce::WeakReference<ComplexDataUIBase> buffer;
    SimpleSampleMapDisplay display;
    DropTarget dropTarget{ *this };
};

/** Gives the two providers the editors above as theirs. Message thread; may be called again. */
void registerXYZProviderEditors();

} // namespace vezu
