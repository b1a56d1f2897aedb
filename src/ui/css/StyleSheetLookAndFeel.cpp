/*
 * Draws JUCE widgets and script components from the style sheets of a CSS root, and leaves the
 * work to the inherited look-and-feel or the caller where no sheet applies. A typical drawing
 * method fetches the sheet, tests it, sets up a Renderer, reports the state to the root's
 * stateTracker and then draws background and text. The state comes from the component or is put
 * together from the call's arguments and forced. Popup menus are styled by class with a null
 * component, while buttons and text editors use the root found above them. Fonts and menu sizes
 * come from the same sheets, so measuring and drawing agree.
 */
#include "ui/css/StyleSheetLookAndFeel.h"

#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/css/ExpressionParser.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace vezu::simple_css
{

namespace
{
// The main element, as opposed to its "before" and "after" pseudo elements.
constexpr auto none = PseudoElementType::None;

// A matching sheet is not enough: its slot for the main element has to be set as well. A true
// result also proves that the sheet is not null, which callers rely on when they go on to use it.
bool drawsItself (const StyleSheet::Ptr& sheet)
{
    return sheet != nullptr && sheet->drawableSlots[(size_t) PseudoElementType::None];
}

// Replaces the state the renderer would take from its component. Needed where the drawn part is no
// component of its own, such as a menu row or a header column, or where extra bits such as Empty
// are added.
void forceState (Renderer& r, int state)
{
    r.stateIsForced = true;
    r.pseudoClassState = state;
}

/** The slider's value in its range mapped to 0 … 1; an empty range has no position. */
double proportionOf (const juce::Slider& s, double skew)
{
    // A maximum below the minimum is raised to it, which makes the range empty and the result 0.
    const auto start = s.getMinimum(), end = juce::jmax (start, s.getMaximum());

    if (!(end > start))
        return 0.0;

    auto v = juce::jlimit (0.0, 1.0, (s.getValue() - start) / (end - start));

    // With a range of 0 to 100, a value of 25 and a skew of 0.5, 0.25 becomes 0.5. Zero is left
    // out because pow would make it infinite with a negative exponent.
    if (skew != 1.0 && v > 0.0)
        v = std::pow (v, skew);

    // jlimit lets a NaN through, so the check for finite numbers has to come first.
    return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0;
}

/** Percent in the general notation with six significant digits: 0.5 gives "50%". */
juce::String percentText (double progress)
{
    std::ostringstream os;
    // The classic locale keeps the decimal point a dot whatever the user's settings are; a third
    // gives "33.3333%".
    os.imbue (std::locale::classic());
    os << std::setprecision (6) << (std::isfinite (progress) ? progress * 100.0 : 0.0);
    return juce::String (os.str()) + "%";
}

// True when a mouse source has a button down over the component or something inside it. The
// children count because the component under the mouse is the innermost one.
bool isMouseButtonDownOn (juce::Component& c)
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if (under != nullptr && (under == &c || c.isParentOf (under)) &&
            source.getCurrentModifiers().isAnyMouseButtonDown())
            return true;
    }

    return false;
}
} // namespace

// Without a root there are no sheets: both getSheet overloads and getPopupItemSheet return null.
StyleSheetLookAndFeel::StyleSheetLookAndFeel() = default;

StyleSheetLookAndFeel::StyleSheetLookAndFeel (CSSRootComponent& r) : root (&r) {}

StyleSheetLookAndFeel::~StyleSheetLookAndFeel() = default;

// Finds the CSS look-and-feel behind another one: the object itself, or the fallback of a scripted
// look-and-feel. The search goes one level deep and gives null when neither is of this type.
StyleSheetLookAndFeel* StyleSheetLookAndFeel::of (juce::LookAndFeel& laf)
{
    if (auto* css = dynamic_cast<StyleSheetLookAndFeel*> (&laf))
        return css;

    if (auto* scripted = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LafBase*> (&laf))
        if (auto* fallback = scripted->getFallbackLaf())
            return dynamic_cast<StyleSheetLookAndFeel*> (fallback);

    return nullptr;
}

StyleSheet::Ptr StyleSheetLookAndFeel::getSheet (juce::Component& c) const
{
    return root != nullptr ? root->css.getForComponent (&c) : nullptr;
}

// A selector of type None asks for the component's own merged sheet. Other selectors get the rules
// written for exactly that selector, which may exist even when the component itself matches
// nothing.
StyleSheet::Ptr StyleSheetLookAndFeel::getSheet (juce::Component& c, const Selector& selector) const
{
    if (root == nullptr)
        return nullptr;

    return selector.type == SelectorType::None ? root->css.getForComponent (&c)
                                               : root->css.getCombinedStates (&c, selector);
}

StyleSheet::Ptr StyleSheetLookAndFeel::getPopupItemSheet() const
{
    // Menu rows are not looked up as components, so the sheet is found by class alone. Drawing,
    // font and ideal size start from this one lookup; a result that is not null also means that
    // there is a root.
    return root != nullptr ? root->css.getCombinedStates (nullptr, { SelectorType::Class, "popup-item" }) : nullptr;
}

// Scrollbars -------------------------------------------------------------------------------------

bool StyleSheetLookAndFeel::areScrollbarButtonsVisible()
{
    // Belongs together with the button size of 0 and the empty drawing of the buttons: changing
    // one of the three alone would leave a gap or an invisible button.
    return root != nullptr ? false : GlobalVezuLookAndFeel::areScrollbarButtonsVisible();
}

void StyleSheetLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                                 int buttonDirection, bool isScrollbarVertical, bool isMouseOverButton,
                                                 bool isButtonDown)
{
    if (root == nullptr)
        GlobalVezuLookAndFeel::drawScrollbarButton (g, bar, width, height, buttonDirection, isScrollbarVertical,
                                                    isMouseOverButton, isButtonDown);
}

void StyleSheetLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                           bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                           bool isMouseOver, bool isMouseDown)
{
    // Two different fallbacks: the inherited drawing without a root, and fallbackScrollbars when
    // there is a root but no scrollbar rule.
    if (root == nullptr)
    {
        GlobalVezuLookAndFeel::drawScrollbar (g, bar, x, y, width, height, isScrollbarVertical, thumbStartPosition,
                                              thumbSize, isMouseOver, isMouseDown);
        return;
    }

    auto sheet = root->css.getCombinedStates (&bar, Selector (ElementType::Scrollbar));

    if (sheet == nullptr)
    {
        fallbackScrollbars.drawScrollbar (g, bar, x, y, width, height, isScrollbarVertical, thumbStartPosition,
                                          thumbSize, isMouseOver, isMouseDown);
        return;
    }

    int state = 0;

    // A pressed thumb counts as hovered too, since a drag may leave the bar while the button is
    // still down.
    if (isMouseOver || isMouseDown)
        state |= Hover;

    if (isMouseDown)
        state |= Active;

    Renderer r (&bar, root->stateTracker);
    forceState (r, state);
    // The tracker gets the same bits as the renderer, before drawing starts.
    root->stateTracker.checkChanges ({ &bar }, sheet, state);

    // Only the thumb: the track stays empty.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, y + thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (x + thumbStartPosition, y, thumbSize, height);
    r.drawBackground (g, thumb.toFloat(), sheet, none);
}

juce::ImageEffectFilter* StyleSheetLookAndFeel::getScrollbarEffect()
{
    return root != nullptr ? nullptr : GlobalVezuLookAndFeel::getScrollbarEffect();
}

// The two metrics hold with or without a root: they size the bar, whoever draws it.
int StyleSheetLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // Twice the thickness of the bar: 13 x 200 gives a thumb of at least 26.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

int StyleSheetLookAndFeel::getDefaultScrollbarWidth()
{
    return 13;
}

int StyleSheetLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& bar)
{
    // A size of 0 leaves the full length of the bar to the track.
    return root != nullptr ? 0 : GlobalVezuLookAndFeel::getScrollbarButtonSize (bar);
}

// Buttons ----------------------------------------------------------------------------------------

StyleSheet::Ptr StyleSheetLookAndFeel::getButtonSheet (juce::Button& b, CSSRootComponent*& buttonRoot)
{
    // The search starts at the button's parent, so the nearest root above it decides and not the
    // member root. The reference is written in both cases, and a sheet that is not null implies a
    // root that is not null.
    buttonRoot = CSSRootComponent::findRootComponent (b.getParentComponent());
    return buttonRoot != nullptr ? buttonRoot->css.getForComponent (&b) : nullptr;
}

void StyleSheetLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    CSSRootComponent* buttonRoot = nullptr;
    // The member root only switches CSS drawing on here; the sheet and the tracker come from
    // buttonRoot.
    auto sheet = root != nullptr ? getButtonSheet (button, buttonRoot) : nullptr;

    // Past this test the sheet is not null, and so neither is buttonRoot.
    if (!drawsItself (sheet))
    {
        AlertWindowLookAndFeel::drawButtonBackground (g, button, backgroundColour, isHighlighted, isDown);
        return;
    }

    // Has to be on the sheet before drawing: the colour getter falls back to it when neither the
    // caller nor the rules give a colour.
    sheet->setDefaultColour ("background-color", button.findColour (juce::TextButton::buttonColourId, false));

    Renderer r (&button, buttonRoot->stateTracker);
    buttonRoot->stateTracker.checkChanges ({ &button }, sheet, r.getPseudoClassState());
    r.drawBackground (g, button.getLocalBounds().toFloat(), sheet, none);
}

// Returns false without drawing when there is no sheet, so the caller can draw the text itself. A
// sheet is enough here, with no test of its drawable slot, so a button can have the inherited
// background and a styled text.
bool StyleSheetLookAndFeel::drawButtonTextFromSheet (juce::Graphics& g, juce::Button& b)
{
    CSSRootComponent* buttonRoot = nullptr;
    auto sheet = root != nullptr ? getButtonSheet (b, buttonRoot) : nullptr;

    if (sheet == nullptr)
        return false;

    sheet->setDefaultColour ("color", b.findColour (juce::TextButton::textColourOffId, false));

    Renderer r (&b, buttonRoot->stateTracker);
    r.renderText (g, b.getLocalBounds().toFloat(), b.getButtonText(), sheet, none);
    return true;
}

void StyleSheetLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted,
                                            bool isDown)
{
    if (!drawButtonTextFromSheet (g, button))
        AlertWindowLookAndFeel::drawButtonText (g, button, isHighlighted, isDown);
}

void StyleSheetLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                              bool isDown)
{
    CSSRootComponent* buttonRoot = nullptr;

    // Background and text switch together here, unlike in a text button: when the sheet does not
    // draw the background, the complete inherited toggle with its tick box is drawn.
    if (root == nullptr || !drawsItself (getButtonSheet (button, buttonRoot)))
    {
        GlobalVezuLookAndFeel::drawToggleButton (g, button, isHighlighted, isDown);
        return;
    }

    // Through the virtual slot, so a derived look-and-feel's background runs; no tick box.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, isHighlighted, isDown);
    drawButtonTextFromSheet (g, button);
}

// Text editors -----------------------------------------------------------------------------------

void StyleSheetLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                      juce::TextEditor& editor)
{
    // Four outcomes: the inherited drawing without a member root, nothing when no CSS root is
    // above the editor, the plain JUCE background and outline when the sheet does not draw itself,
    // and otherwise the sheet.
    if (root == nullptr)
    {
        GlobalVezuLookAndFeel::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    auto* editorRoot = CSSRootComponent::findRootComponent (editor.getParentComponent());

    if (editorRoot == nullptr)
        return;

    auto sheet = editorRoot->css.getForComponent (&editor);

    if (!drawsItself (sheet))
    {
        // drawTextEditorOutline below draws nothing, so the plain outline comes from here.
        juce::LookAndFeel_V2::fillTextEditorBackground (g, width, height, editor);
        juce::LookAndFeel_V3::drawTextEditorOutline (g, width, height, editor);
        return;
    }

    Renderer r (&editor, editorRoot->stateTracker);
    editorRoot->stateTracker.checkChanges ({ &editor }, sheet, r.getPseudoClassState());

    // The editor's own colours stand in where the rules name none, so they have to be set before
    // drawBackground reads the sheet.
    sheet->setDefaultColour ("background-color", editor.findColour (juce::TextEditor::backgroundColourId, false));
    sheet->setDefaultColour ("color", editor.findColour (juce::TextEditor::textColourId, false));
    r.drawBackground (g, editor.getLocalBounds().toFloat(), sheet, none);
}

// With a root no outline is drawn here; the method is used for the placeholder, because it runs on
// top of the background.
void StyleSheetLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (root == nullptr)
    {
        GlobalVezuLookAndFeel::drawTextEditorOutline (g, width, height, editor);
        return;
    }

    // The placeholder of a styled editor: where typed text starts (inside the border, after the
    // indent), in italics so that it reads as a hint.
    const auto colour = editor.getProperties()[placeholderColourProperty];
    const auto text = editor.getTextToShowWhenEmpty();

    // The colour property marks an editor that wants this placeholder. The hint goes away as soon
    // as the editor has text or the focus.
    if (colour.isVoid() || text.isEmpty() || !editor.isEmpty() || editor.hasKeyboardFocus (false))
        return;

    const auto border = editor.getBorder();
    // Horizontally, a width of 200 with borders of 2 and an indent of 4 gives a start at 6 and a
    // width of 192, which ends at the inner edge of the right border.
    const juce::Rectangle<int> area (border.getLeft() + editor.getLeftIndent(), editor.getTopIndent(),
                                     width - border.getLeftAndRight() - editor.getLeftIndent(),
                                     height - editor.getTopIndent());

    // A very small editor can leave no room, or a negative size, after the subtractions.
    if (area.isEmpty())
        return;

    // An opaque colour such as FFFF0000 does not fit a signed 32-bit integer, so the value is read
    // with 64 bits and then narrowed.
    g.setColour (juce::Colour ((juce::uint32) (juce::int64) colour));
    g.setFont (editor.getFont().italicised());
    g.drawText (text, area, editor.getJustificationType(), true);
}

// Popup menus ------------------------------------------------------------------------------------

void StyleSheetLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                                const juce::PopupMenu::Options& options)
{
    // The menu window is styled by the class "popup" and its rows by "popup-item", so either may
    // have rules without the other.
    auto sheet = root != nullptr ? root->css.getCombinedStates (nullptr, { SelectorType::Class, "popup" }) : nullptr;

    if (sheet == nullptr)
    {
        GlobalVezuLookAndFeel::drawPopupMenuBackgroundWithOptions (g, width, height, options);
        return;
    }

    Renderer r (nullptr, root->stateTracker);
    // The renderer has no component to read a state from, so the plain state is forced.
    forceState (r, 0);
    r.drawBackground (g, { 0.0f, 0.0f, (float) width, (float) height }, sheet, none);
}

// Shared by items, separators and section headers. The sheet and the root must not be null;
// callers make sure of both by testing getPopupItemSheet first.
void StyleSheetLookAndFeel::drawPopupItem (juce::Graphics& g, const StyleSheet::Ptr& sheet, juce::Rectangle<float> area,
                                           int state, const juce::String& text, bool isSeparator)
{
    Renderer r (nullptr, root->stateTracker);
    forceState (r, state);
    r.drawBackground (g, area, sheet, none);

    if (!isSeparator)
    {
        r.renderText (g, area, text, sheet, none, 0, true);
        return;
    }

    auto a = sheet->getArea (area, { "padding", state });

    if (auto hr = root->css.getCombinedStates (nullptr, Selector (ElementType::Ruler)))
    {
        // Margin and padding of the ruler are taken off one after the other, inside the padding of
        // the menu item.
        a = hr->getArea (hr->getArea (a, { "margin", state }), { "padding", state });
        const auto bw = hr->getPixelValue (area, { "border-width", state }, 0.0f);
        // Centred vertically: a top of 10, a height of 21 and a border width of 1 put the line at
        // 10 + 20 * 0.5 = 20.
        const juce::Rectangle<float> line (a.getX(), a.getY() + (a.getHeight() - bw) * 0.5f, a.getWidth(), bw);

        Renderer::setCurrentBrush (g, hr, line, { "border-color", state }, juce::Colours::black);
        g.fillRoundedRectangle (line, hr->getPixelValue (line, { "border-top-left-radius", state }, 0.0f));
        return;
    }

    // Without a ruler rule the separator is a line one pixel high, centred in the padded row and
    // drawn in the item's text colour.
    Renderer::setCurrentBrush (g, sheet, a, { "color", state }, juce::Colours::black);
    g.fillRect (juce::Rectangle<float> (a.getX(), a.getY() + (a.getHeight() - 1.0f) * 0.5f, a.getWidth(), 1.0f));
}

void StyleSheetLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          bool isHighlighted, const juce::PopupMenu::Item& item,
                                                          const juce::PopupMenu::Options& options)
{
    auto sheet = getPopupItemSheet();

    if (sheet == nullptr)
    {
        // The inherited drawing passes the item's fields on to drawPopupMenuItem.
        GlobalVezuLookAndFeel::drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);
        return;
    }

    int state = 0;

    // Separators and section headers do not react to the mouse, so they get no hover state.
    if (isHighlighted && !item.isSeparator && !item.isSectionHeader)
        state |= Hover;

    if (item.isTicked)
        state |= Active;

    if (!item.isEnabled)
        state |= Disabled;

    // Root is the bit that lets the rules tell an item with a submenu from a plain one.
    if (item.subMenu != nullptr)
        state |= Root;

    drawPopupItem (g, sheet, area.toFloat(), state, item.text, item.isSeparator);
}

void StyleSheetLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                   const juce::String& sectionName,
                                                                   const juce::PopupMenu::Options& options)
{
    if (root == nullptr)
    {
        GlobalVezuLookAndFeel::drawPopupMenuSectionHeaderWithOptions (g, area, sectionName, options);
        return;
    }

    // Headers are drawn in the Focus state, the same that getIdealPopupMenuItemSizeWithOptions
    // measures with for a standard height of -1. With a root but no "popup-item" rule nothing is
    // drawn.
    if (auto sheet = getPopupItemSheet())
        drawPopupItem (g, sheet, area.toFloat(), Focus, sectionName, false);
}

juce::Font StyleSheetLookAndFeel::getPopupMenuFont()
{
    // The font is used for measuring menu items and for combo boxes as well, so a change here
    // moves their layout. With a root but no item sheet it is 14 pixels high.
    if (root == nullptr)
        return GlobalVezuLookAndFeel::getPopupMenuFont();

    if (auto sheet = getPopupItemSheet())
        return sheet->getFont (makeStateAndElement (0, none), {});

    return juce::Font().withHeight (14.0f);
}

void StyleSheetLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                                  int standardMenuItemHeight, int& idealWidth,
                                                                  int& idealHeight,
                                                                  const juce::PopupMenu::Options& options)
{
    auto sheet = getPopupItemSheet();

    if (sheet == nullptr)
    {
        GlobalVezuLookAndFeel::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight,
                                                                     idealWidth, idealHeight, options);
        return;
    }

    // The state selects the height, padding and margin rules; font and text are read in the plain
    // state.
    const int state = standardMenuItemHeight == -1 ? Focus : 0;
    const auto f = getPopupMenuFont();
    // The sheet may change the text, so its version is measured and not the one passed in.
    const auto w = f.getStringWidthFloat (sheet->getText (text, makeStateAndElement (0, none)));
    auto h = f.getHeight();

    // Percentages and "em" of the height refer to the font height.
    if (const auto height = sheet->getPropertyValue ({ "height", state }); height.isSet())
    {
        // With a font height of 14, a height of "200%" gives 28.
        ExpressionParser::Context context;
        context.useWidth = false;
        context.fullArea = { 0.0f, 0.0f, h, h };
        context.fontSize = h;
        h = ExpressionParser::evaluate (sheet->getPropertyValueString ({ "height", state }), context);
    }

    juce::Rectangle<float> box (0.0f, 0.0f, w, h);
    const auto pseudoWidth = sheet->getPseudoArea (box, state, PseudoElementType::Before).getWidth() +
                             sheet->getPseudoArea (box, state, PseudoElementType::After).getWidth();

    // The "before" and "after" elements need room beside the text: a text of 60 and 20 for both
    // give 80. The box also moves to the left, but only its size is used.
    if (pseudoWidth != 0.0f)
        box = box.withSizeKeepingCentre (w + pseudoWidth, h);

    // The box grows from the inside out: a content width of 60 with a padding of 10 and a margin
    // of 5 on both sides ends at 90.
    box = sheet->expandArea (box, { "padding", state });
    box = sheet->expandArea (box, { "margin", state });

    idealWidth = juce::roundToInt (box.getWidth());
    idealHeight = juce::roundToInt (box.getHeight());
}

// Combo boxes ------------------------------------------------------------------------------------

void StyleSheetLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                          int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    auto sheet = getSheet (box);

    if (!drawsItself (sheet))
    {
        GlobalVezuLookAndFeel::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    Renderer r (&box, root->stateTracker);
    // Empty means that the box has no items to choose from, not that nothing is selected.
    const auto state = Renderer::getPseudoClassState (&box) | (box.getNumItems() == 0 ? Empty : 0);
    forceState (r, state);
    root->stateTracker.checkChanges ({ &box }, sheet, state);

    // The label is hidden (positionComboBoxText): the text the box shows is drawn here, empty
    // while nothing is selected.
    const auto area = box.getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, box.getText(), sheet, none);
}

juce::Font StyleSheetLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // With a root the combo box takes the font of the menu items, not one from its own sheet.
    return root != nullptr ? getPopupMenuFont() : GlobalVezuLookAndFeel::getComboBoxFont (box);
}

void StyleSheetLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The inherited positioning runs first. The label is hidden under the same condition as
    // drawComboBox uses, otherwise the text would show twice or not at all.
    PopupLookAndFeel::positionComboBoxText (box, label);

    if (drawsItself (getSheet (box)))
        label.setVisible (false);
}

// Draws nothing, with or without a root.
void StyleSheetLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) {}

// Labels -----------------------------------------------------------------------------------------

void StyleSheetLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto sheet = getSheet (label);

    if (sheet == nullptr)
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    const bool editing = label.isBeingEdited();
    // The label's own focus is ignored: while it is edited, the focus sits in the editor inside
    // it. Focus therefore stands for "being edited" and is set again below.
    auto state = Renderer::getPseudoClassState (&label) & ~Focus;

    if (editing)
        state |= Focus;

    if (label.getText().isEmpty())
        state |= Empty;

    Renderer r (&label, root->stateTracker);
    forceState (r, state);
    root->stateTracker.checkChanges ({ &label }, sheet, state);

    const auto area = label.getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, none);

    // The editor shows the text while it is open.
    if (!editing)
        r.renderText (g, area, label.getText(), sheet, none);
}

juce::Font StyleSheetLookAndFeel::getLabelFont (juce::Label& label)
{
    // The same sheet as drawLabel uses, read in the plain state, so a font for the hover or focus
    // state does not show here.
    if (auto sheet = getSheet (label))
        return sheet->getFont (makeStateAndElement (0, none), label.getLocalBounds().toFloat());

    return juce::LookAndFeel_V2::getLabelFont (label);
}

// Sliders ----------------------------------------------------------------------------------------

void StyleSheetLookAndFeel::drawSlider (juce::Graphics& g, juce::Slider& slider, const StyleSheet::Ptr& sheet,
                                        double skew, bool isLinear)
{
    // The rules read this as a variable, so it has to be set before the background is drawn. It
    // has four decimals: a third becomes 0.3333.
    sheet->setPropertyVariable ("value", juce::String (proportionOf (slider, skew), 4));
    const auto text = slider.getTextFromValue (slider.getValue());

    Renderer r (&slider, root->stateTracker);

    // A slider inside a slider pack takes its state from the pack. The state has to be forced
    // before the next step, which reads it back from the renderer.
    if (isLinear)
        if (auto* pack = slider.findParentComponentOfClass<SliderPack>())
            forceState (r, pack->getSliderPseudoState (&slider));

    root->stateTracker.checkChanges ({ &slider }, sheet, r.getPseudoClassState());

    const auto area = slider.getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, text, sheet, none, 0, !isLinear);
}

void StyleSheetLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                              juce::Slider& slider)
{
    auto sheet = getSheet (slider);

    if (!drawsItself (sheet))
    {
        GlobalVezuLookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                 slider);
        return;
    }

    // The slider's skew goes along, so the "value" variable follows the position and not the plain
    // share of the range. The position arguments of the call matter only for the inherited
    // drawing.
    drawSlider (g, slider, sheet, slider.getSkewFactor(), true);
}

void StyleSheetLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                              juce::Slider& slider)
{
    auto sheet = getSheet (slider);

    if (!drawsItself (sheet))
    {
        GlobalVezuLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                                 rotaryEndAngle, slider);
        return;
    }

    // A skew of 1 skips the power in proportionOf: a rotary slider gives its rules the linear
    // share of the range.
    drawSlider (g, slider, sheet, 1.0, false);
}

// Table headers and progress bars ----------------------------------------------------------------

void StyleSheetLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    // With a root the background is left empty; the columns paint themselves.
    if (root == nullptr)
        GlobalVezuLookAndFeel::drawTableHeaderBackground (g, header);
}

void StyleSheetLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                   const juce::String& columnName, int columnId, int width, int height,
                                                   bool isMouseOver, bool isMouseDown, int columnFlags)
{
    auto sheet = getSheet (header);

    if (sheet == nullptr)
    {
        juce::LookAndFeel_V2::drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver,
                                                     isMouseDown, columnFlags);
        return;
    }

    // Counts visible columns only, so a hidden one does not take the place of the first or last. A
    // single column is both.
    const auto index = header.getIndexOfColumnId (columnId, true);
    const auto numVisible = header.getNumColumns (true);
    int state = 0;

    if (index == 0)
        state |= FirstChild;

    // The test for a negative index matters: with no visible column both sides would be -1 and
    // compare as equal.
    if (index >= 0 && index == numVisible - 1)
        state |= LastChild;

    if (isMouseDown)
        state |= Active;

    if (isMouseOver)
        state |= Hover;

    // The columns share one header component. With the position bits left in, painting one column
    // after the other would look like a change of state.
    root->stateTracker.checkChanges ({ &header }, sheet, state & ~(FirstChild | LastChild));

    // No component is passed, since the state belongs to the column and not to the header. The
    // area starts at 0, 0 because the graphics context is already moved to the column.
    Renderer r (nullptr, root->stateTracker);
    forceState (r, state);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, columnName, sheet, none);
}

void StyleSheetLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                             double progress, const juce::String& textToShow)
{
    auto sheet = getSheet (bar);

    if (sheet == nullptr)
    {
        AlertWindowLookAndFeel::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }

    // Set before drawing so that a rule can use it as a length: a progress of 0.5 arrives as
    // "50%". It is not clamped, and a progress that is not finite counts as 0.
    sheet->setPropertyVariable ("progress", percentText (progress));

    Renderer r (&bar, root->stateTracker);
    root->stateTracker.checkChanges ({ &bar }, sheet, r.getPseudoClassState());

    const auto area = bar.getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, textToShow, sheet, none);
}

bool StyleSheetLookAndFeel::isProgressBarOpaque (juce::ProgressBar& bar)
{
    // A styled bar may leave parts of its area unpainted, such as rounded corners, so what lies
    // behind it has to be painted too.
    return root != nullptr ? false : GlobalVezuLookAndFeel::isProgressBarOpaque (bar);
}

// Script components ------------------------------------------------------------------------------

bool StyleSheetLookAndFeel::drawImageOnComponent (juce::Graphics& g, juce::Component& c, const juce::Image& image)
{
    // Asks for the rules of the image type and not for the component's own sheet. False tells the
    // caller that nothing was drawn and that it has to draw the image itself.
    auto sheet = getSheet (c, Selector (ElementType::Image));

    if (sheet == nullptr)
        return false;

    Renderer r (&c, root->stateTracker);
    root->stateTracker.checkChanges ({ &c }, sheet, r.getPseudoClassState());
    r.drawImage (g, image, c.getLocalBounds().toFloat(), sheet, true);
    return true;
}

bool StyleSheetLookAndFeel::drawListRow (juce::Graphics& g, const juce::String& text, const ListRow& row)
{
    // The row component is needed to find the sheet and to track changes, so without one the
    // caller draws the row.
    if (row.rowComponent == nullptr)
        return false;

    auto sheet = getSheet (*row.rowComponent, Selector (ElementType::TableRow));

    if (sheet == nullptr)
        return false;

    int state = 0;

    if (row.selected)
        state |= Checked;

    if (row.hovered)
    {
        state |= Hover;

        // The row data has no pressed flag, so the mouse is asked directly. A button held anywhere
        // on the list counts, but only the hovered row becomes active.
        if (auto* list = row.rowComponent->findParentComponentOfClass<juce::ListBox>();
            list != nullptr && isMouseButtonDownOn (*list))
            state |= Active;
    }

    Renderer r (row.rowComponent, root->stateTracker);
    forceState (r, state);
    root->stateTracker.checkChanges ({ row.rowComponent }, sheet, state);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) row.width, (float) row.height);
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, text, sheet, none);
    return true;
}

void StyleSheetLookAndFeel::drawComponentText (juce::Graphics& g, const juce::String& text, bool isEmpty,
                                               juce::Component& c, const Selector& selector)
{
    // Draws text only and does not report to the tracker, which drawComponentBackground does for
    // the same component. Whether the content counts as empty is the caller's decision.
    auto sheet = getSheet (c, selector);

    if (sheet == nullptr)
        return;

    Renderer r (&c, root->stateTracker);
    forceState (r, Renderer::getPseudoClassState (&c) | (isEmpty ? Empty : 0));
    r.renderText (g, c.getLocalBounds().toFloat(), text, sheet, none);
}

bool StyleSheetLookAndFeel::drawComponentBackground (juce::Graphics& g, juce::Component& c, const Selector& selector)
{
    auto sheet = getSheet (c, selector);

    // Also covers a missing root, for which getSheet returns null. False means that nothing was
    // painted.
    if (!drawsItself (sheet))
        return false;

    Renderer r (&c, root->stateTracker);
    root->stateTracker.checkChanges ({ &c }, sheet, r.getPseudoClassState());
    r.drawBackground (g, c.getLocalBounds().toFloat(), sheet, none);
    return true;
}

void StyleSheetLookAndFeel::styleJuceComponent (juce::Component& c, const Selector& selector)
{
    // Applies the plain state once; without a matching sheet the component keeps the look it has.
    if (auto sheet = getSheet (c, selector))
        StyleSheet::applyStyleToJuceComponent (sheet, root, c, 0);
}

bool StyleSheetLookAndFeel::drawStyledComponent (juce::Graphics& g, juce::Component& component,
                                                 juce::Rectangle<float> area)
{
    // Uses the component's own sheet but the caller's area, which may differ from the local
    // bounds. The text passed on is empty, because the component brings none of its own.
    auto sheet = getSheet (component);

    if (!drawsItself (sheet))
        return false;

    Renderer r (&component, root->stateTracker);
    root->stateTracker.checkChanges ({ &component }, sheet, r.getPseudoClassState());
    r.drawBackground (g, area, sheet, none);
    r.renderText (g, area, {}, sheet, none);
    return true;
}

} // namespace vezu::simple_css
