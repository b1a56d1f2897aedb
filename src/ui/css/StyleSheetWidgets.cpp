// JUCE widgets that draw themselves (text editors, list boxes, table headers) take their
// fonts, colours and sizes from a style sheet.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/StyleSheetLookAndFeel.h"

#include <cmath>

namespace vezu::simple_css
{

namespace
{
/** A sheet's size in whole pixels, truncated toward zero; a sheet's text may hold any number,
    so what is no finite size in the int range becomes 0. */
int wholePixels (float size)
{
    return std::isfinite (size) ? (int) juce::jlimit (0.0f, 1.0e6f, size) : 0;
}

constexpr juce::uint8 sheetPlaceholderAlpha = 0x80;

/** One colour id of the component from one colour property of the sheet; only the solid colour
    is used. */
void setColourFromProperty (juce::Component& c, StyleSheet& sheet, int state, int colourId, const char* property)
{
    // A solid colour needs no area (a gradient's points would, and its points are dropped).
    juce::Rectangle<float> area;
    c.setColour (colourId, sheet.getColourOrGradient (area, { property, state }, c.findColour (colourId)).colour);
}

void applyStyleToTextEditor (StyleSheet& sheet, CSSRootComponent* root, juce::TextEditor& editor, int state)
{
    const auto stateAndElement = makeStateAndElement (state, PseudoElementType::None);
    const auto bounds = editor.getLocalBounds().toFloat();

    setColourFromProperty (editor, sheet, state, juce::CaretComponent::caretColourId, "caret-color");

    const auto inner = sheet.getArea (sheet.getArea (bounds, { "margin", state }), { "padding", state });
    editor.setBorder (juce::BorderSize<int> (juce::roundToInt (inner.getY() - bounds.getY()),
                                             juce::roundToInt (inner.getX() - bounds.getX()),
                                             juce::roundToInt (bounds.getBottom() - inner.getBottom()),
                                             juce::roundToInt (bounds.getRight() - inner.getRight())));

    if (const auto j = sheet.getJustification (stateAndElement, juce::Justification::left);
        j != editor.getJustificationType())
        editor.setJustification (j);

    // The font is the plain state's: a font that changes on hover would reflow the text under
    // the mouse. Margin and padding already act through the border, so no indent adds to them.
    const auto font = sheet.getFont (makeStateAndElement (0, PseudoElementType::None), bounds);
    editor.setIndents (0, 0);
    editor.applyFontToAllText (font, true);
    editor.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);

    setColourFromProperty (editor, sheet, state, juce::TextEditor::textColourId, "color");
    const auto textColour = editor.findColour (juce::TextEditor::textColourId);
    editor.applyColourToAllText (textColour, true);

    // The placeholder is the sheet's text colour at half alpha: a colour fixed before styling
    // (the path field's black) could not be read on a dark sheet, and a text input's
    // placeholder follows the text colour set just above. The sheet's look draws it (in
    // italics, where the typed text starts); the toolkit ignores the border and would start it
    // left of the text, by the sheet's margin and padding.
    if (const auto empty = editor.getTextToShowWhenEmpty(); empty.isNotEmpty())
    {
        const auto colour = textColour.withAlpha (sheetPlaceholderAlpha);
        const auto drawnBySheet = dynamic_cast<StyleSheetLookAndFeel*> (&editor.getLookAndFeel()) != nullptr;
        editor.getProperties().set (StyleSheetLookAndFeel::placeholderColourProperty, (juce::int64) colour.getARGB());
        editor.setTextToShowWhenEmpty (empty, drawnBySheet ? juce::Colours::transparentBlack : colour);
    }

    // "::selection" rules are class rules of that name.
    if (root != nullptr)
    {
        if (auto selection = root->css.getCombinedStates (&editor, Selector (SelectorType::Class, "::selection")))
        {
            setColourFromProperty (editor, *selection, 0, juce::TextEditor::highlightedTextColourId, "color");
            setColourFromProperty (editor, *selection, 0, juce::TextEditor::highlightColourId, "background");
        }
    }
}

void applyStyleToListBox (StyleSheet& sheet, CSSRootComponent* root, juce::ListBox& list)
{
    const auto rowHeight = juce::jmax (1, wholePixels (sheet.getLocalBoundsFromText ("M", 0).getHeight()));
    list.setRowHeight (rowHeight);

    if (auto* viewport = list.getViewport())
    {
        viewport->setSingleStepSizes (20, rowHeight);

        if (root != nullptr)
        {
            if (auto scrollbar = root->css.getCombinedStates (&list, Selector (ElementType::Scrollbar)))
            {
                const auto current = (float) viewport->getScrollBarThickness();
                viewport->setScrollBarThickness (wholePixels (scrollbar->getPixelValue ({}, { "width", 0 }, current)));
            }
        }
    }

    list.updateContent();
}

void styleTableHeader (StyleSheet& sheet, juce::TableHeaderComponent& header)
{
    auto* table = header.findParentComponentOfClass<juce::TableListBox>();

    if (table == nullptr)
        return;

    float h = -1.0f;

    if (sheet.getPropertyValue ({ "height", 0 }).isSet())
        h = sheet.getPixelValue ({}, { "height", 0 });
    else if (const auto d = (int) header.getProperties().getWithDefault ("defaultHeight", 0); d > 0)
        h = (float) d;

    const auto height = juce::jmax (h, sheet.getLocalBoundsFromText ("M", 0).getHeight());
    table->setHeaderHeight (juce::roundToInt (height));
    table->resized();
}
} // namespace

void StyleSheet::applyStyleToJuceComponent (const Ptr& sheet, CSSRootComponent* root, juce::Component& c, int state)
{
    if (sheet == nullptr)
        return;

    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        applyStyleToTextEditor (*sheet, root, *editor, state);
    else if (auto* header = dynamic_cast<juce::TableHeaderComponent*> (&c))
        styleTableHeader (*sheet, *header);
    else if (auto* list = dynamic_cast<juce::ListBox*> (&c))
        applyStyleToListBox (*sheet, root, *list);
}

} // namespace vezu::simple_css
