// The look of popup menus, menu bars, combo boxes and tooltips in the engine's editors: flat
// dark boxes, Lato Bold 14 on dark grey. The base of every other look-and-feel of the engine,
// with a few static painters that other widgets share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

class PopupLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PopupLookAndFeel();
    ~PopupLookAndFeel() override;

    const juce::Font& getPopupFont() const noexcept { return comboBoxFont; }

    /** Message thread; later paints use the new font. */
    void setComboBoxFont (const juce::Font& f) { comboBoxFont = f; }

    /** What the main controller tells a new global font when this look is its main one: the
        font becomes the combo box font. Holds the look weakly: once it is gone, nothing. */
    std::function<void (const juce::Font&)> createGlobalFontReceiver();

    // Popup menus and menu bars
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBar) override;
    void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent& menuBar) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return true; }

    // Combo boxes
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return comboBoxFont; }
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent& component) override;

    /** The raised box of buttons, knobs and combo boxes; the component (may be null) gives the
        custom colours. */
    static void drawBackgroundBox (juce::Graphics& g, float x, float y, float width, float height,
                                   const juce::Component* component, bool pressed);

    /** A faint three-dimensional finish over an area. The look-and-feel's own description names it
        so; the graph editor's summary calls it drawFlatBarShading. */
    static void drawBevelOverlay (juce::Graphics& g, juce::Rectangle<int> area);

    /** Where a combo box of that size shows its text. */
    static juce::Rectangle<int> getComboBoxTextArea (const juce::ComboBox& box);

    /** Message thread: shows the menu modally for the component and returns the chosen id (0 when
        dismissed). Without alignToBounds it opens at the mouse. */
    static int showAtComponent (juce::PopupMenu& menu, juce::Component* component, bool alignToBounds);

    /** The combo box arrow icon (two triangles) in its own coordinates. */
    static juce::Path createComboBoxArrows();

protected:
    /** A separator's size: 50 wide and half the standard item height (10 without one). */
    static void getIdealSeparatorSize (int standardMenuItemHeight, int& idealWidth, int& idealHeight);

    /** The popup menu font, made smaller where it is taller than a standard item allows. */
    juce::Font getPopupMenuFontForItemHeight (int standardMenuItemHeight);

    juce::Font comboBoxFont;
};

} // namespace vezu
