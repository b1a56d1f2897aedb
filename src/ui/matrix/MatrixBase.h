// What both modulation matrix editors share: the editor base with its search bar, the
// intensity slider of one connection, and the bases of the header and of one row, which shows
// its intensities in the units of its target.
//
// The components lay themselves out through style sheets when a style-sheet root is among
// their parents and fall back to fixed layouts and plain drawing otherwise.
//
// Threads: message thread only; the matrix data reaches them through asynchronous value-tree
// listeners.
#pragma once

#include "control/ControlledObject.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/synth/IntensityTextConverter.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/widgets/SliderModifiers.h"

#include <functional>

namespace vezu
{

class MainController;
class JavascriptMidiProcessor;
class MatrixModulator;

namespace MatrixHelpers
{
/** "No connection" first, then the matrix modulators' target ids and the interface script's
    "matrixTargetId"s, each once, sorted. */
juce::StringArray getTargetItems (MainController* mc);

/** The ids of the first container's modulators, in chain order; none without a container. */
juce::StringArray getSourceIds (MainController* mc);

/** The first matrix modulator below the root whose target id (custom id, else module id) is
    the id; null for an empty id. */
MatrixModulator* findMatrixModulator (MainController* mc, const juce::String& targetId);

/** The nearest style-sheet root above the component and the root's style for it; both null
    unless both exist. */
struct Style
{
    explicit Style (juce::Component& c);

    explicit operator bool() const noexcept { return sheet != nullptr; }

    /** The bounds less the style's "margin" and then its "padding". */
    juce::Rectangle<int> getContentArea (juce::Rectangle<int> bounds) const;

    simple_css::CSSRootComponent* root = nullptr;
    simple_css::StyleSheet::Ptr sheet;
};
} // namespace MatrixHelpers

class MatrixBase : public juce::Component, public ControlledObject
{
public:
    class SearchBar;
    class IntensitySlider;
    class HeaderBase;
    class RowBase;

    explicit MatrixBase (MainController* mc);
    ~MatrixBase() override;

    /** "TableMatrix" or "SliderMatrix". */
    virtual juce::Identifier getMatrixType() const = 0;

    /** A juce::Slider style for every intensity slider: 7 knob, 2 horizontal, 3 vertical bar. */
    virtual void setSliderStyle (int style) { sliderStyle = style; }
    int getSliderStyle() const noexcept { return sliderStyle; }

    /** Calls f on the component when it is a row (true at once when f is), then recurses into
        the children in order; true as soon as a call did. */
    static bool forEachRow (juce::Component* c, const std::function<bool (RowBase&)>& f);

    SearchBar& getSearchBar() noexcept;

protected:
    /** Gives intensity sliders a plain bar look for bar styles (no text box, no outline). */
    static void applySliderStyle (juce::Slider& s, int style);

    int sliderStyle = 7;
    std::unique_ptr<SearchBar> searchBar;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MatrixBase)
};

/** Filters the rows of its editor by target (and source) names, 300 ms after the last key. */
class MatrixBase::SearchBar final : public juce::Label, public juce::Label::Listener, private juce::Timer
{
public:
    static constexpr int searchDelayMilliseconds = 300;

    class ClearButton final : public juce::Button
    {
    public:
        ClearButton();

        void resized() override;
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void clicked() override;

        const juce::Path& getIconPath() const noexcept { return iconPath; }

    private:
        juce::String iconData;
        juce::Path iconPath;
    };

    SearchBar();
    ~SearchBar() override;

    /** Runs the row filter of the editor the bar is in, then lays the editor out again. */
    void applySearch (const juce::String& term);

    /** 32 without a style sheet. */
    int getPreferredHeight() const;

    ClearButton& getClearButton() noexcept { return clearButton; }
    const juce::String& getPendingSearch() const noexcept { return pendingSearch; }
    bool isSearchPending() const { return isTimerRunning(); }

    /** How often the delayed search ran. */
    int getNumSearchesRun() const noexcept { return numSearchesRun; }

    void labelTextChanged (juce::Label*) override {}
    using juce::Label::editorShown;
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor& editor) override;
    /** The open editor's text changed: the search runs 300 ms after the last change. */
    void editorTextChanged (juce::TextEditor& editor);

    void resized() override;

private:
    /** The label listens to its editor itself; this hears the text changes. */
    struct EditorListener final : public juce::TextEditor::Listener
    {
        explicit EditorListener (SearchBar& b) : bar (b) {}
        void textEditorTextChanged (juce::TextEditor& e) override { bar.editorTextChanged (e); }
        SearchBar& bar;
    };

    void timerCallback() override;

    EditorListener editorListener{ *this };
    int numSearchesRun = 0;

    ClearButton clearButton;
    juce::String pendingSearch;
    juce::String searchIcon;
};

/** The intensity of one connection: −1 … 1 (0 … 1 for "Scale"), 0 on a double-click, shown
    through a percentage or, once a row sets it up, in the target's units. */
class MatrixBase::IntensitySlider final : public juce::Slider, public SliderWithShiftTextBox
{
public:
    explicit IntensitySlider (const juce::Identifier& id);
    ~IntensitySlider() override;

    /** Shows the connection: its intensity (0 when inactive, and for a value that is not
        finite) and the range and class of its mode; the ":empty" state when inactive. */
    void updateFromConnection (bool isActive, const juce::ValueTree& connection, bool updateValueAndRange);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Back to the percentage texts (a row drops its converters). */
    void resetTextFunctions();

    int getManualState() const noexcept { return manualState; }
    int getCurrentMode() const noexcept { return currentMode; }
    void setCurrentMode (int m) noexcept { currentMode = m; }
    bool isDragging() const noexcept { return dragging; }

    /** The right-button action (the slider matrix shows its mode menu there). */
    std::function<void (const juce::MouseEvent&)> customAction;

protected:
    juce::Slider& getSlider() override { return *this; }

private:
    int manualState = 0;
    int currentMode = 4;
    ValueToTextConverter valueConverter;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntensitySlider)
};

/** The column labels above the rows ("th", with "td" labels). */
class MatrixBase::HeaderBase : public simple_css::FlexboxComponent
{
public:
    HeaderBase();

    /** A column label: for an empty id a plain "td" label with the text; else a label with the
        id selector of the property whose style shows the text. */
    juce::Component* addColumn (const juce::Identifier& id, const juce::String& text);

    /** Only the first call acts: a style with "display: none" hides the header for good. */
    void setCSS (simple_css::StyleSheet::Collection& collection) override;

    /** The width and height a matrix property's editor (and its column) take. */
    static juce::String getColumnStyle (const juce::Identifier& id);

    /** Under a style-sheet root the flex layout's height for the width, else the fixed one's. */
    int getHeightForWidth (int width);

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    /** The fixed layout outside a root: the labels in lines by their inline widths (text width
        + 20 without one), 24 high, the inline gap between, growing ones sharing what is left.
        Returns the height used; places the labels only with apply set. */
    int layOutColumnsWithoutRoot (int width, int height, bool apply);

    bool cssApplied = false;
};

/** One row of an editor ("tr"): its sliders, and the converters that show their values in the
    units of the row's target. */
class MatrixBase::RowBase : public simple_css::FlexboxComponent, public ControlledObject
{
public:
    explicit RowBase (MainController* mc);
    ~RowBase() override;

    /** The converters of a matrix modulator target (its value parameter, its range record). */
    virtual void setupFromMatrixModulator (MatrixModulator* matrixModulator);

    virtual juce::String getTargetId() const = 0;

    /** The row filter's result; the base only shows or hides the row. */
    virtual void updateSearch (bool shouldBeVisible, const juce::String& term);

    virtual int getNumSliders() const = 0;
    virtual IntensitySlider* getSlider (int index) const = 0;
    virtual int getSourceIndex (int sliderIndex) const = 0;
    virtual int getMode (int sliderIndex) const = 0;

    /** The row's height without style sheets. */
    virtual int getRowHeight() const = 0;

    /** Rebuilds the converters for the row's target: a matrix modulator's, or those of the
        interface script's sliders with that "matrixTargetId". */
    void updateTextConverters();

    void setupFromScriptSlider (JavascriptMidiProcessor* jmp, int componentIndex);

    int getHeightForWidth (int width);

    void setCSS (simple_css::StyleSheet::Collection& collection) override;

    int getNumTextConverters() const noexcept { return textConverters.size(); }
    MatrixIds::Helpers::IntensityTextConverter* getTextConverter (int i) const { return textConverters[i]; }

protected:
    void clearTextConverters();

    /** Installs the converter as the slider's text functions, reading "Inactive" at 0. */
    void installConverter (int sliderIndex, MatrixIds::Helpers::IntensityTextConverter::ConstructData d);

    bool cssApplied = false;
    juce::OwnedArray<MatrixIds::Helpers::IntensityTextConverter> textConverters;
};

} // namespace vezu
