// The table matrix: a scrolling list with one row per connection of the first global modulator
// container's matrix data, each editing its source, target, mode, inversion, intensity and aux
// source, with a plotter of the modulation. A target filter limits it to one target.
//
// Threads: message thread only. The rows follow the matrix data through asynchronous value-tree
// listeners; every edit goes through the main controller's control undo manager.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/complexdata/ModPlotter.h"
#include "ui/matrix/MatrixBase.h"

#include <map>

namespace vezu
{

class MatrixContent : public MatrixBase
{
public:
    class Header;
    class Row;
    class Controller;
    class Parent;

    MatrixContent (MainController* mc, const juce::String& targetFilter);
    ~MatrixContent() override;

    juce::Identifier getMatrixType() const override { return "TableMatrix"; }
    void setSliderStyle (int style) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The child listener's callback: a row for an added connection of the filter's target,
        none for a removed one. */
    void onConnectionChange (const juce::ValueTree& connection, bool wasAdded);

    int getNumRows() const noexcept { return rows.size(); }
    Row* getRow (int index) const { return rows[index]; }
    Header& getHeader() noexcept;
    juce::Component& getRowHolder() noexcept { return content; }
    const juce::String& getTargetFilter() const noexcept { return targetFilter; }

    /** Called after each change of the rows. */
    std::function<void()> onRowChange;

private:
    ScrollbarFader fader;
    juce::Viewport viewport;
    juce::Component content;
    std::unique_ptr<Header> header;
    juce::OwnedArray<Row> rows;
    juce::ValueTree matrixData;
    valuetree::ChildListener connectionListener;
    juce::String targetFilter;
};

class MatrixContent::Header final : public MatrixBase::HeaderBase
{
public:
    Header();
};

/** One connection. Its flex children: source, target, mode, inversion, intensity, aux source,
    aux intensity, plotter. */
class MatrixContent::Row final : public MatrixBase::RowBase,
                                 public juce::Slider::Listener,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener
{
public:
    Row (MainController* mc, const juce::ValueTree& connection, const juce::String& targetFilter);
    ~Row() override;

    juce::String getTargetId() const override { return connection[MatrixIds::TargetId].toString(); }
    void updateSearch (bool shouldBeVisible, const juce::String& term) override;
    int getNumSliders() const override { return 1; }
    IntensitySlider* getSlider (int) const override { return const_cast<IntensitySlider*> (&intensitySlider); }
    int getSourceIndex (int) const override { return (int) connection[MatrixIds::SourceIndex]; }
    int getMode (int) const override { return (int) connection[MatrixIds::Mode]; }
    int getRowHeight() const override { return 48; }

    void addEditor (juce::Component& c, const juce::Identifier& id);
    juce::StringArray getComboBoxItems (const juce::Identifier& id) const;
    juce::var getValueForComboBox (const juce::Identifier& id, int itemIndex) const;
    int getComboBoxIndexForValue (const juce::Identifier& id, const juce::var& value) const;
    void onPropertyChange (const juce::Identifier& id, const juce::var& value);

    /** The position of the connection among those of its target, in child order; -1. */
    int getConnectionIndexForTarget() const;

    void setSliderStyle (int style);

    void lookAndFeelChanged() override;
    void resized() override;
    void sliderValueChanged (juce::Slider* s) override;
    void comboBoxChanged (juce::ComboBox* c) override;
    void buttonClicked (juce::Button* b) override;

    const juce::ValueTree& getConnection() const noexcept { return connection; }
    juce::ComboBox& getSourceBox() noexcept { return sourceBox; }
    juce::ComboBox& getTargetBox() noexcept { return targetBox; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::ComboBox& getAuxBox() noexcept { return auxBox; }
    IntensitySlider& getIntensitySlider() noexcept { return intensitySlider; }
    IntensitySlider& getAuxSlider() noexcept { return auxSlider; }
    juce::ToggleButton& getInvertButton() noexcept { return invertButton; }
    ModPlotter& getPlotter() noexcept { return plotter; }

private:
    juce::ValueTree connection;
    valuetree::PropertyListener propertyListener;
    std::map<juce::String, juce::StringArray> comboBoxItems;
    std::map<juce::String, juce::ComboBox*> comboBoxes;
    ModPlotter plotter;
    juce::ComboBox sourceBox, targetBox, modeBox;
    IntensitySlider intensitySlider{ MatrixIds::Intensity }, auxSlider{ MatrixIds::AuxIntensity };
    juce::ToggleButton invertButton;
    juce::ComboBox auxBox;
    ValueToTextConverter auxConverter;
    juce::UndoManager* undoManager = nullptr;
};

} // namespace vezu
