// The look-and-feel that draws JUCE's standard widgets (scrollbars, popup menus, combo boxes,
// labels, sliders, table headers, progress bars, text editors and buttons) from the style sheets
// of one CSS root. Each call looks the widget's sheet up again (the collection caches), draws
// with a Renderer and records the widget's pseudo-class state in the root's state tracker so that
// state changes animate; without a sheet the base look-and-feel draws.
//
// It keeps no drawing state and must not outlive its root. Message thread only.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "ui/css/Renderer.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu::simple_css
{

class StyleSheetLookAndFeel : public GlobalVezuLookAndFeel
{
public:
    /** The colour (ARGB) a styled text editor's placeholder is drawn in by this look. */
    static constexpr const char* placeholderColourProperty = "placeholder-colour";

    /** Draws from the root's collection; the root is not owned. */
    explicit StyleSheetLookAndFeel (CSSRootComponent& root);
    ~StyleSheetLookAndFeel() override;

    /** The sheet a look-and-feel is, or the one a script look-and-feel carries behind its
        functions; null for any other look-and-feel. */
    static StyleSheetLookAndFeel* of (juce::LookAndFeel& laf);

    CSSRootComponent* getRoot() const noexcept { return root; }

    // Scrollbars ---------------------------------------------------------------------------------

    bool areScrollbarButtonsVisible() override;
    void drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar& bar) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar& bar) override;

    // Buttons and text editors -------------------------------------------------------------------

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    // Popup menus --------------------------------------------------------------------------------

    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;

    /** Section headers ask with a standard item height of -1: they measure in the ":focus" state. */
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;

    // Combo boxes, labels, sliders ---------------------------------------------------------------

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    /** A box that draws itself hides its label: drawComboBox draws the text. */
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    /** Draws nothing: no placeholder text. */
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    /** The sheet's variable "value" is the slider's position in its range (0 … 1, four decimals). */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Table headers and progress bars ------------------------------------------------------------

    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    /** The sheet's variable "progress" is the progress in percent ("25%"). */
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar& bar) override;

    // Script components --------------------------------------------------------------------------

    /** Draws the image by the component's "img" rule; false without one. */
    bool drawImageOnComponent (juce::Graphics& g, juce::Component& c, const juce::Image& image);

    struct ListRow
    {
        juce::Component* rowComponent = nullptr;
        int width = 0, height = 0;
        bool selected = false, hovered = false;
    };

    /** Draws a list row by the "tr" rule: selected rows are ":checked", hovered ones ":hover"
        (and ":active" while a mouse button is down on the list); false without a rule. */
    bool drawListRow (juce::Graphics& g, const juce::String& text, const ListRow& row);

    /** An empty selector (kind None) means the component's own sheet in these three. */
    void drawComponentText (juce::Graphics& g, const juce::String& text, bool isEmpty, juce::Component& c,
                            const Selector& selector);
    bool drawComponentBackground (juce::Graphics& g, juce::Component& c, const Selector& selector);
    void styleJuceComponent (juce::Component& c, const Selector& selector);

    /** Draws the component's background into the area and then its "content" text, as the
        sheet's rule for the component says in its current state; false (nothing drawn) when no
        rule applies, so the component draws its own look. */
    virtual bool drawStyledComponent (juce::Graphics& g, juce::Component& component, juce::Rectangle<float> area);

    /** The size of a value popup showing the text for the widget; an empty size leaves the
        popup to the interface's popup look. */
    virtual juce::Rectangle<float> getValuePopupSize (juce::Component& /*widget*/, const juce::String& /*text*/)
    {
        return {};
    }

    /** Draws the popup as the sheet's "label" element; false leaves it to the popup look. */
    virtual bool drawValuePopup (juce::Graphics&, juce::Component& /*popup*/, const juce::String& /*text*/)
    {
        return false;
    }

protected:
    /** Without a root every operation is the base look-and-feel's (but for the scrollbar's
        minimum thumb size and default width): for look-and-feels that draw only through their
        own overrides or have no style sheets to draw from. */
    StyleSheetLookAndFeel();

    /** The text of a button that has a sheet; false without one. Records no state. */
    bool drawButtonTextFromSheet (juce::Graphics& g, juce::Button& b);

private:
    /** The widget's merged sheet, or null (also without a root). */
    StyleSheet::Ptr getSheet (juce::Component& c) const;

    /** The sheet of the selector, or the component's own for an empty selector. */
    StyleSheet::Ptr getSheet (juce::Component& c, const Selector& selector) const;

    /** The "popup-item" sheet, or null. */
    StyleSheet::Ptr getPopupItemSheet() const;

    void drawPopupItem (juce::Graphics& g, const StyleSheet::Ptr& sheet, juce::Rectangle<float> area, int state,
                        const juce::String& text, bool isSeparator);

    void drawSlider (juce::Graphics& g, juce::Slider& slider, const StyleSheet::Ptr& sheet, double skew, bool isLinear);

    /** The button's own sheet in the collection of the nearest root above it. */
    static StyleSheet::Ptr getButtonSheet (juce::Button& b, CSSRootComponent*& buttonRoot);

    ScrollbarFader::Laf fallbackScrollbars;
    CSSRootComponent* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StyleSheetLookAndFeel)
};

} // namespace vezu::simple_css
