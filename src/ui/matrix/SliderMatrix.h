// The slider matrix: one row per modulation target with one intensity slider per global
// modulator. Moving a slider connects its source to the row's target and sets the intensity;
// releasing it at 0 removes the connection; the right button offers inversion and mode.
//
// Threads: message thread only. The sliders follow the matrix data through asynchronous
// value-tree listeners; every edit goes through the main controller's control undo manager.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/matrix/MatrixBase.h"

namespace vezu
{

class SliderMatrix : public MatrixBase
{
public:
    class Header;
    class Row;

    /** An empty filter gives a row per known target. */
    SliderMatrix (MainController* mc, const juce::String& targetFilter);
    ~SliderMatrix() override;

    juce::Identifier getMatrixType() const override { return "SliderMatrix"; }
    void setSliderStyle (int style) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onConnectionAddedOrRemoved (const juce::ValueTree& connection, bool wasAdded);
    void onConnectionPropertyChange (const juce::ValueTree& connection, const juce::Identifier& id);

    int getNumRows() const noexcept { return rows.size(); }
    Row* getRow (int index) const { return rows[index]; }
    Header& getHeader() noexcept { return *header; }
    juce::Component& getRowHolder() noexcept { return content; }
    const juce::StringArray& getSourceIds() const noexcept { return sourceIds; }

    /** The container's matrix data, invalid without a container. */
    juce::ValueTree getMatrixData() const;

private:
    juce::Component content;
    juce::Viewport viewport;
    ScrollbarFader fader;
    juce::WeakReference<Processor> container;
    juce::StringArray sourceIds, targetIds;
    std::unique_ptr<Header> header;
    juce::OwnedArray<Row> rows;
    valuetree::RecursivePropertyListener propertyListener;
    valuetree::ChildListener childListener;
    int shownEmptyState = -1; // the last ":empty" flag given, -1 before the first layout
};

class SliderMatrix::Header final : public MatrixBase::HeaderBase
{
public:
    explicit Header (const juce::StringArray& sourceIds);
};

/** One target. Flex child 0 is its label, child i + 1 the slider of source i. */
class SliderMatrix::Row final : public MatrixBase::RowBase, public juce::Slider::Listener
{
public:
    Row (SliderMatrix& matrix, const juce::StringArray& sourceIds, const juce::String& targetId);
    ~Row() override;

    void setupFromMatrixModulator (MatrixModulator* matrixModulator) override;
    juce::String getTargetId() const override { return targetId; }
    void updateSearch (bool shouldBeVisible, const juce::String& term) override;
    int getNumSliders() const override { return sliders.size(); }
    IntensitySlider* getSlider (int index) const override { return sliders[index]; }
    int getSourceIndex (int sliderIndex) const override { return sliderIndex; }
    int getMode (int sliderIndex) const override;
    int getRowHeight() const override { return 28; }

    /** The connection of the row's target and the source; made when missing and asked to. */
    juce::ValueTree getConnection (int sourceIndex, bool createIfMissing) const;

    /** The right-button menu of a slider: "Invert", then the three modes. */
    void showModeMenu (const juce::MouseEvent& e);

    /** What a menu result does: 1 toggles "Inverted", r >= 2 sets "Mode" to r - 2. */
    void performMenuResult (int sliderIndex, int result);

    void resized() override;
    void sliderValueChanged (juce::Slider* s) override;
    void sliderDragEnded (juce::Slider* s) override;

    juce::Component& getTargetLabel() noexcept { return *targetLabel; }

private:
    juce::UndoManager* getUndoManager() const;

    SliderMatrix& matrix;
    juce::String targetId;
    juce::Component* targetLabel = nullptr;
    juce::OwnedArray<IntensitySlider> sliders;
};

} // namespace vezu
