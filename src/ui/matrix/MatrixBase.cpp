/*
 * Supplies the parts that modulation matrix editors build on: a delayed row search, an intensity
 * slider, a header with column labels and a row base that shows intensities in its target's units.
 * A key press in the search bar restarts a timer, whose callback walks the editor's component
 * tree, lets each row show or hide itself and lays the editor out again. Rows own text converters,
 * and their sliders hold raw pointers to them, so the two must be replaced together. Header, rows
 * and search bar take sizes from style sheets when these apply and otherwise compute fixed ones.
 */
#include "ui/matrix/MatrixBase.h"

#include "control/ModuleHost.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "control/ModuleHostOf.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "runtime/text/TextReaders.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Renderer.h"
#include "ui/floatingtiles/InterfaceContentPanel.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{
using Converter = MatrixIds::Helpers::IntensityTextConverter;

/** A circle with a cross cut out. */
juce::Path createClearIcon()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    juce::Path cross;
    // Both bars are centred on 50, 50 (22 + 56 / 2 and 44 + 12 / 2), so the turn by 45 degrees
    // about that point keeps the cross in the middle of the circle.
    cross.addRectangle (22.0f, 44.0f, 56.0f, 12.0f);
    cross.addRectangle (44.0f, 22.0f, 12.0f, 56.0f);
    cross.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f, 50.0f, 50.0f));
    p.addPath (cross);
    p.setUsingNonZeroWinding (false);
    return p;
}

/** The framework's base64 path text of a path. */
juce::String toPathData (const juce::Path& p)
{
    juce::MemoryOutputStream out;
    p.writePathToStream (out);
    return out.getMemoryBlock().toBase64Encoding();
}

// Reads back what toPathData wrote. Text that cannot be decoded gives an empty path, which draws
// nothing.
juce::Path fromPathData (const juce::String& data)
{
    juce::MemoryBlock mb;
    juce::Path p;

    if (readBase64Block (data, mb))
        p.loadPathFromData (mb.getData(), mb.getSize());

    return p;
}
} // namespace

// Editor ----------------------------------------------------------------------------------------

MatrixBase::MatrixBase (MainController* mc) : ControlledObject (mc), searchBar (std::make_unique<SearchBar>()) {}

MatrixBase::~MatrixBase()
{
    // Weak references to the editor turn null here, before the search bar and the component base
    // are torn down.
    masterReference.clear();
}

MatrixBase::SearchBar& MatrixBase::getSearchBar() noexcept
{
    return *searchBar;
}

// Walks depth first, parent before children, and a true from f ends the whole walk. A null
// component counts as "not found". f must not add or remove children of the components being
// walked, since the loop iterates over the live child list.
bool MatrixBase::forEachRow (juce::Component* c, const std::function<bool (RowBase&)>& f)
{
    if (c == nullptr)
        return false;

    if (auto* r = dynamic_cast<RowBase*> (c))
        if (f (*r))
            return true;

    for (auto* child : c->getChildren())
        if (forEachRow (child, f))
            return true;

    return false;
}

void MatrixBase::applySliderStyle (juce::Slider& s, int style)
{
    s.setSliderStyle ((juce::Slider::SliderStyle) style);

    // Only the knob style, number 7, keeps its text box; the bar styles drop the box and its
    // outline.
    if (style != juce::Slider::RotaryHorizontalVerticalDrag)
    {
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
}

MatrixHelpers::Style::Style (juce::Component& c)
{
    if (auto* r = simple_css::CSSRootComponent::findRootComponent (&c))
    {
        // Root and sheet are set together or not at all. Callers rely on this: they test the sheet
        // alone and then use root without a check.
        if (auto s = r->css.getForComponent (&c))
        {
            root = r;
            sheet = s;
        }
    }
}

juce::Rectangle<int> MatrixHelpers::Style::getContentArea (juce::Rectangle<int> bounds) const
{
    if (sheet == nullptr)
        return bounds;

    // The margin comes off first and the padding is taken from what remains: 100 pixels with a
    // margin of 5 and a padding of 10 on both sides leave 70. The work is done in floats so that
    // rounding happens once, at the end.
    const auto full = bounds.toFloat();
    return sheet->getArea (sheet->getArea (full, { "margin", 0 }), { "padding", 0 }).toNearestInt();
}

// Search bar ------------------------------------------------------------------------------------

MatrixBase::SearchBar::ClearButton::ClearButton()
    : juce::Button ("clear"), iconData (toPathData (createClearIcon())), iconPath (fromPathData (iconData))
{
    // The icon is kept twice: as text for the style variable, and as a path for plain drawing. The
    // path is parsed from the text, so iconData must stay declared before iconPath.
    simple_css::setSelectorsOfComponent (this, { "#clearsearch" });
    simple_css::setDefaultInlineStyle (this, "background-image:var(--icon);background-color:#666;margin:5px;");
}

void MatrixBase::SearchBar::ClearButton::resized()
{
    PathFactory::scalePathToComponent (iconPath, *this, 4.0f);
}

void MatrixBase::SearchBar::ClearButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    // A sheet draws the icon as the box's background image.
    if (const MatrixHelpers::Style style (*this); style)
    {
        // The default inline style refers to var(--icon), so the variable has to be set before the
        // background is drawn.
        style.sheet->setPropertyVariable ("icon", iconData);
        simple_css::Renderer r (this, style.root->stateTracker);
        const auto state = r.getPseudoClassState();
        style.root->stateTracker.checkChanges ({ this }, style.sheet, state);
        r.drawBackground (g, getLocalBounds().toFloat(), style.sheet);
        return;
    }

    g.setColour (juce::Colours::white.withAlpha (isMouseOver ? 0.5f : 0.4f));
    g.fillPath (iconPath);
}

void MatrixBase::SearchBar::ClearButton::clicked()
{
    if (auto* bar = dynamic_cast<SearchBar*> (getParentComponent()))
    {
        // The text is cleared silently and the filter is run directly, so the rows reappear at
        // once instead of after the search delay. An empty term matches every row.
        bar->setText ({}, juce::dontSendNotification);
        bar->applySearch ({});
    }

    setVisible (false);
}

MatrixBase::SearchBar::SearchBar() : juce::Label ("search", {}), searchIcon (toPathData (PathFactory::magnifier()))
{
    // A single click opens the editor, a double click is not needed, and losing the focus keeps
    // the typed text.
    setEditable (true, false, false);
    simple_css::setSelectorsOfComponent (this, { ".search" });
    simple_css::appendDefaultInlineStyle (this, "color:white;padding:10px;text-align:left;");
    // The bar is its own label listener; this is how editorShown and editorHidden get called.
    addListener (this);
    setRepaintsOnMouseActivity (true);
    addAndMakeVisible (clearButton);
}

MatrixBase::SearchBar::~SearchBar()
{
    stopTimer();

    // An open editor belongs to the Label base and outlives this class's members, so it must let
    // go of editorListener before that member is destroyed.
    if (auto* e = getCurrentTextEditor())
        e->removeListener (&editorListener);
}

// The term has to be lower case already, because only the target id is converted here: "Gain"
// would not find a target "gain". Does nothing while the bar has no matrix editor among its
// parents.
void MatrixBase::SearchBar::applySearch (const juce::String& term)
{
    auto* editor = findParentComponentOfClass<MatrixBase>();

    if (editor == nullptr)
        return;

    forEachRow (editor,
                [&term] (RowBase& r)
                {
                    const auto target = r.getTargetId().toLowerCase();
                    // A row without a target shows up only for an empty term.
                    const auto flag = term.isEmpty() || (target.isNotEmpty() && target.contains (term));
                    r.updateSearch (flag, term);
                    // Returning false keeps the walk going; true would stop the filter at the
                    // first row.
                    return false;
                });

    // Rows may have appeared or vanished, so the editor has to place the remaining ones anew.
    editor->resized();
}

int MatrixBase::SearchBar::getPreferredHeight() const
{
    // Looking the style up caches it in the root; the bar itself stays as it is.
    const MatrixHelpers::Style style (const_cast<SearchBar&> (*this));

    if (!style)
        return 32;

    style.sheet->setPropertyVariable ("icon", searchIcon);

    // A style that hides the bar gives it no height, so the editor reserves no space for it.
    if (style.sheet->getPropertyValueString ({ "display", 0 }) == "none")
        return 0;

    // Measured with a fixed sample text, so the height does not change with what the user types.
    return (int) style.sheet->getLocalBoundsFromText ("test", 0).getHeight();
}

void MatrixBase::SearchBar::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The editor gets the same selector as the bar and so follows the same rules. Its cached style
    // is dropped before the lookup below, which could otherwise return one found without this
    // selector.
    simple_css::setSelectorsOfComponent (&editor, { ".search" });

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        root->css.clearCache (&editor);

    editor.addListener (&editorListener);
    clearButton.setVisible (false);

    if (const MatrixHelpers::Style style (editor); style)
    {
        style.sheet->setPropertyVariable ("icon", searchIcon);
        simple_css::StyleSheet::applyStyleToJuceComponent (style.sheet, style.root, editor, 0);
    }

    editor.setSelectAllWhenFocused (true);
}

void MatrixBase::SearchBar::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener (&editorListener);
    clearButton.setVisible (getText().isNotEmpty());
}

void MatrixBase::SearchBar::editorTextChanged (juce::TextEditor& editor)
{
    // Each change restarts the timer, so a burst of keys costs one search: changes at 0, 100 and
    // 250 ms lead to a single run at about 550 ms. The lower case is what applySearch expects.
    pendingSearch = editor.getText().toLowerCase();
    startTimer (searchDelayMilliseconds);
}

void MatrixBase::SearchBar::timerCallback()
{
    // Stopped first: the search lays the editor out, which may open or close editors.
    stopTimer();
    // Counts delayed searches only; the clear button calls applySearch directly and is not
    // included.
    ++numSearchesRun;
    applySearch (pendingSearch);
}

void MatrixBase::SearchBar::resized()
{
    juce::Label::resized();

    if (auto* e = getCurrentTextEditor())
        e->setBounds (getLocalBounds());

    // The button sits at the right end, as wide as the bar is high: a bar of 200 by 32 puts it at
    // x = 168 with a width of 32. In a bar narrower than its height it takes the full width, so x
    // does not become negative.
    const auto size = juce::jmin (getWidth(), getHeight());
    clearButton.setBounds (getWidth() - size, 0, size, getHeight());
}

// Intensity slider ------------------------------------------------------------------------------

MatrixBase::IntensitySlider::IntensitySlider (const juce::Identifier& id)
    : juce::Slider (id.toString()), valueConverter (ValueToTextConverter::createForMode ("NormalizedPercentage"))
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setRange (-1.0, 1.0, 0.0);
    setDoubleClickReturnValue (true, 0.0);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    resetTextFunctions();
    // customAction is looked up when the menu is requested, so it may be set or replaced after
    // construction.
    onContextMenu = [this] (const juce::MouseEvent& e)
    {
        if (customAction)
            customAction (e);
    };
}

MatrixBase::IntensitySlider::~IntensitySlider() = default;

// Overwriting both functions also drops the converter pointers a row may have stored in them. The
// explicit text update is needed because assigning the functions does not refresh the displayed
// text.
void MatrixBase::IntensitySlider::resetTextFunctions()
{
    textFromValueFunction = [this] (double v) { return valueConverter.getTextForValue (v); };
    valueFromTextFunction = [this] (const juce::String& t) { return valueConverter.getValueForText (t); };
    updateText();
}

void MatrixBase::IntensitySlider::updateFromConnection (bool isActive, const juce::ValueTree& connection,
                                                        bool updateValueAndRange)
{
    auto intensity = (double) connection[MatrixIds::Intensity];

    if (!std::isfinite (intensity))
        intensity = 0.0;

    const auto mode = (int) connection[MatrixIds::Mode];
    bool changed = false;

    if (updateValueAndRange)
    {
        // The range must be set before the value, since the slider clamps to its current range.
        // Going from "Scale" to another mode with -0.5, the reverse order would leave 0. In
        // "Scale" mode itself a stored -0.5 is shown as 0. No notification is sent, so showing a
        // connection does not write back to it.
        setRange (mode != MatrixIds::Scale ? -1.0 : 0.0, 1.0, 0.0);
        setValue (isActive ? intensity : 0.0, juce::dontSendNotification);
    }

    if (mode != currentMode)
    {
        // Without a full update the old mode stays recorded, so a later full update still notices
        // the difference and switches the class.
        if (updateValueAndRange)
            currentMode = mode;

        juce::StringArray classes{ ".slider" };
        const char* modeClasses[] = { ".scaled", ".unipolar", ".bipolar" };

        // The mode is the index into the class list, 0 giving ".scaled". Other values, such as the
        // initial 4, get the plain ".slider" class alone.
        if (juce::isPositiveAndBelow (currentMode, 3))
            classes.add (modeClasses[currentMode]);

        simple_css::setClassesOfComponent (this, classes, false);
        changed = true;
    }

    const auto state = isActive ? 0 : (int) simple_css::Empty;

    // Repaints only when the active state or the mode classes were touched; the else branch leaves
    // early when neither was.
    if (state != manualState)
    {
        manualState = state;
        simple_css::setManualPseudoState (this, state);
    }
    else if (!changed)
    {
        return;
    }

    repaint();
}

void MatrixBase::IntensitySlider::mouseDown (const juce::MouseEvent& e)
{
    // True means the modifier action has used up the event. The press then never reaches
    // juce::Slider, and the dragging flag is left untouched.
    if (performModifierAction (e, false, true))
        return;

    dragging = true;
    juce::Slider::mouseDown (e);
}

void MatrixBase::IntensitySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (performModifierAction (e, false, false))
        return;

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void MatrixBase::IntensitySlider::mouseUp (const juce::MouseEvent& e)
{
    if (performModifierAction (e, false, false))
        return;

    dragging = false;
    juce::Slider::mouseUp (e);
}

void MatrixBase::IntensitySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (performModifierAction (e, true, false))
        return;

    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

// Header ----------------------------------------------------------------------------------------

MatrixBase::HeaderBase::HeaderBase() : simple_css::FlexboxComponent ("th")
{
    textElementType = simple_css::ElementType::TableCell;
    simple_css::setDefaultInlineStyle (this, "padding: 0px 10px;padding-bottom: 10px;gap: 10px;"
                                             "background:rgba(0,0,0,0.1);border-radius:3px;margin:1px;display:flex;");
}

juce::String MatrixBase::HeaderBase::getColumnStyle (const juce::Identifier& id)
{
    // Each style ends in a semicolon because addColumn appends further declarations directly. An
    // id not listed here gets an empty style.
    static const std::pair<juce::Identifier, const char*> styles[] = {
        { MatrixIds::SourceIndex, "width: 128px;height:24px;" },
        { MatrixIds::TargetId, "width: 128px;height:24px;" },
        { MatrixIds::Mode, "width: 100px;height:24px;" },
        { MatrixIds::Intensity, "width: 128px;height:48px;" },
        { MatrixIds::AuxIntensity, "width: 128px;height:48px;" },
        { MatrixIds::Inverted, "width: 60px;height:48px;" },
        { MatrixIds::AuxIndex, "width: 128px;height:24px;" },
        { "Plotter", "width: 100px; height:48px; flex-grow: 1;" },
    };

    for (const auto& [key, style] : styles)
        if (key == id)
            return style;

    return {};
}

juce::Component* MatrixBase::HeaderBase::addColumn (const juce::Identifier& id, const juce::String& text)
{
    if (id.isNull())
        return addTextElement ({ "td" }, text);

    auto* t = addTextElement ({ "#" + id.toString().toLowerCase() }, id.toString());
    // The later height replaces the one from the column style, so the label of a 48 pixel column
    // is still 24 high. The caption comes from the content property, while the element's own text
    // is the id.
    simple_css::appendDefaultInlineStyle (t, getColumnStyle (id) + "content: '" + text + "';" + "height: 24px;" +
                                                 "font-weight: bold;" + "font-family: 'Lato';" + "font-size: 14px;" +
                                                 "color:rgba(255,255,255,0.4);");
    return t;
}

void MatrixBase::HeaderBase::setCSS (simple_css::StyleSheet::Collection& collection)
{
    // The flag is set below even when no sheet was found, so a later call with another collection
    // changes nothing.
    if (cssApplied)
        return;

    // The style sheet's rules count, not only the inline style; without a style the header stays
    // as it is.
    if (const auto sheet = collection.getForComponent (this))
        setVisible (sheet->getPropertyValueString ({ "display", 0 }) != "none");

    simple_css::FlexboxComponent::setCSS (collection);
    cssApplied = true;
}

namespace
{
/** A length of a label's inline style in pixels: "24px" or "24", "100%" of the full size; else -1. */
int matrixHeaderLength (const juce::String& v, int full)
{
    // For example, "50%" of 300 gives 50 * 0.01 * 300 = 150.
    if (v.endsWithChar ('%'))
        return juce::roundToInt (readDoubleValue (v.dropLastCharacters (1)) * 0.01 * full);

    // Words such as "auto", an empty value and "-5px" fall through to -1, which the layout treats
    // as "not given".
    if (v.isNotEmpty() && (juce::CharacterFunctions::isDigit (v[0]) || v[0] == '.'))
        return juce::roundToInt (readDoubleValue (v));

    return -1;
}

juce::Font matrixHeaderFont()
{
    return EmbeddedTypefaces::getUIFont (true, 13.0f);
}
} // namespace

// Outside a style-sheet root the flex box lays out and draws nothing; the editors' column labels
// keep a fixed layout and plain text there, so the slider matrix still names its sources.

int MatrixBase::HeaderBase::getHeightForWidth (int width)
{
    if (simple_css::CSSRootComponent::findRootComponent (this) != nullptr)
        return juce::roundToInt (getAutoHeightForWidth ((float) width));

    // The height is not known while measuring, so percentage heights refer to the minimum of 24.
    // Nothing is moved, as apply is false.
    return layOutColumnsWithoutRoot (width, 0, false);
}

void MatrixBase::HeaderBase::resized()
{
    if (simple_css::CSSRootComponent::findRootComponent (this) != nullptr)
        simple_css::FlexboxComponent::resized();
    else
        layOutColumnsWithoutRoot (getWidth(), getHeight(), true);
}

void MatrixBase::HeaderBase::paint (juce::Graphics& g)
{
    if (simple_css::CSSRootComponent::findRootComponent (this) != nullptr)
    {
        simple_css::FlexboxComponent::paint (g);
        return;
    }

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    // The layout measures with this same font. A label without an inline width gets its text width
    // + 20, and 16 of that remain spare after the 2 pixels cut off on each side below.
    g.setFont (matrixHeaderFont());

    for (int i = 0; i < getNumFlexItems(); ++i)
        if (auto* t = dynamic_cast<SimpleTextDisplay*> (getFlexItem (i)); t != nullptr && t->isVisible())
            g.drawText (t->getDisplayText(), t->getBounds().reduced (2, 0), juce::Justification::centredLeft, true);
}

int MatrixBase::HeaderBase::layOutColumnsWithoutRoot (int width, int height, bool apply)
{
    // A missing gap reads as -1 and is raised to 0.
    const auto gap = juce::jmax (0, matrixHeaderLength (simple_css::getInlineStyleValue (this, "gap"), width));

    // One line of labels. Items and sizes run in parallel, width includes the gaps between labels,
    // and growing holds indices into items.
    struct Line
    {
        juce::Array<juce::Component*> items;
        juce::Array<juce::Rectangle<int>> sizes;
        int width = 0, height = 0;
        juce::Array<int> growing;
    };

    juce::Array<Line> lines;
    // The loop below always refers to the last line, so one has to exist from the start.
    lines.add ({});

    for (int index = 0; index < getNumFlexItems(); ++index)
    {
        auto* c = getFlexItem (index);

        if (c == nullptr || !c->isVisible())
            continue;

        // Percentages refer to the full width without regard to gaps: two labels of "50%" in 200
        // pixels with a gap of 10 need 210 and end up on separate lines.
        auto w = matrixHeaderLength (simple_css::getInlineStyleValue (c, "width"), width);
        auto h = matrixHeaderLength (simple_css::getInlineStyleValue (c, "height"), juce::jmax (height, 24));

        if (w < 0)
        {
            if (auto* d = dynamic_cast<SimpleTextDisplay*> (c))
                w = matrixHeaderFont().getStringWidth (d->getDisplayText()) + 20;
            else
                w = c->getWidth() > 0 ? c->getWidth() : 100;
        }

        if (h < 0)
            h = 24;

        // No label is wider than the header, so one that starts a line always fits it.
        w = juce::jmin (w, juce::jmax (0, width));

        auto* line = &lines.getReference (lines.size() - 1);

        // With a width of 300, a gap of 10 and labels of 128, the second label ends at 266 and
        // fits; the third would end at 404 and starts a new line.
        if (!line->items.isEmpty() && line->width + gap + w > width)
        {
            lines.add ({});
            // Adding may move the array's storage, so the pointer has to be fetched again.
            line = &lines.getReference (lines.size() - 1);
        }

        if (!line->items.isEmpty())
            line->width += gap;

        // Must run before the label is added: at this point the item count equals the label's own
        // index.
        if (readDoubleValue (simple_css::getInlineStyleValue (c, "flex-grow")) > 0.0)
            line->growing.add (line->items.size());

        line->items.add (c);
        line->sizes.add ({ line->width, 0, w, h });
        line->width += w;
        line->height = juce::jmax (line->height, h);
    }

    int y = 0;

    for (auto& line : lines)
    {
        if (line.items.isEmpty())
            continue;

        // What is left of the line goes to the growing labels in equal shares.
        const auto extra = line.growing.isEmpty() ? 0 : juce::jmax (0, width - line.width);
        int shift = 0, given = 0;

        for (int i = 0; i < line.items.size(); ++i)
        {
            auto r = line.sizes[i].translated (shift, 0);

            if (const auto g = line.growing.indexOf (i); g >= 0)
            {
                // Taking each share as the difference of running totals avoids losing pixels to
                // rounding: 100 spare pixels for three labels become 33, 33 and 34. The label's
                // own position was taken before shift grows, so only the labels after it move.
                const auto share = (extra * (g + 1)) / line.growing.size() - given;
                given += share;
                shift += share;
                r.setWidth (r.getWidth() + share);
            }

            // Labels lower than their line sit in its middle.
            r.setY (y + (line.height - r.getHeight()) / 2);

            if (apply)
                line.items[i]->setBounds (r);
        }

        y += line.height + gap;
    }

    // Each line added a gap after itself, so the last one is taken off: two lines of 24 with a gap
    // of 10 give 68 - 10 = 58. Without visible labels the result is 0, not a negative gap.
    return juce::jmax (0, y - gap);
}

// Row -------------------------------------------------------------------------------------------

MatrixBase::RowBase::RowBase (MainController* mc) : simple_css::FlexboxComponent ("tr"), ControlledObject (mc) {}

MatrixBase::RowBase::~RowBase()
{
    // The converters refer to the sliders the derived row owns: they go first.
    textConverters.clear();
}

void MatrixBase::RowBase::updateSearch (bool shouldBeVisible, const juce::String&)
{
    setVisible (shouldBeVisible);
}

void MatrixBase::RowBase::setCSS (simple_css::StyleSheet::Collection& collection)
{
    simple_css::FlexboxComponent::setCSS (collection);
    cssApplied = true;
}

int MatrixBase::RowBase::getHeightForWidth (int width)
{
    // Until setCSS has run, the flex layout is not used and the row asks for its fixed height plus
    // 10.
    return cssApplied ? juce::roundToInt (getAutoHeightForWidth ((float) width)) : getRowHeight() + 10;
}

void MatrixBase::RowBase::installConverter (int sliderIndex, Converter::ConstructData d)
{
    auto* s = getSlider (sliderIndex);

    if (s == nullptr)
        return;

    // Owner and mode differ from slider to slider and are filled in here; callers supply only the
    // target's data.
    d.owner = s;
    d.intensityMode = getMode (sliderIndex);

    auto* c = textConverters.add (new Converter (d));
    c->inactive = true;

    // The functions hold a raw pointer to a converter owned by textConverters. It stays valid only
    // until that array is cleared, which is why clearTextConverters resets the sliders first.
    s->textFromValueFunction = [c] (double v) { return c->getText (v); };
    s->valueFromTextFunction = [c] (const juce::String& t) { return c->getValue (t); };
    s->updateText();
    s->repaint();
}

// Calls pure virtual methods, so it must not be used from the base destructor, where the derived
// part of the row is already gone.
void MatrixBase::RowBase::clearTextConverters()
{
    // The sliders' text functions point at the converters: they go back to percentages first.
    for (int i = 0; i < getNumSliders(); ++i)
        if (auto* s = getSlider (i))
            s->resetTextFunctions();

    textConverters.clear();
}

void MatrixBase::RowBase::setupFromMatrixModulator (MatrixModulator* matrixModulator)
{
    // The modulator's value parameter, shown through its range record.
    clearTextConverters();

    // Without a modulator the sliders stay on percentages, as the converters are already cleared.
    if (matrixModulator == nullptr)
        return;

    const auto& range = matrixModulator->getRangeData();

    for (int i = 0; i < getNumSliders(); ++i)
    {
        Converter::ConstructData d;
        d.target = matrixModulator;
        d.parameterIndex = MatrixModulator::Value;
        d.textConverter = range.mode;
        d.targetRange = range.inputRange;
        installConverter (i, d);
    }
}

void MatrixBase::RowBase::setupFromScriptSlider (JavascriptMidiProcessor* jmp, int componentIndex)
{
    clearTextConverters();

    auto* content = jmp != nullptr ? jmp->getContent() : nullptr;
    auto* ss = content != nullptr
                   ? dynamic_cast<ScriptingApi::Content::ScriptSlider*> (content->getComponentByIndex (componentIndex))
                   : nullptr;

    if (ss == nullptr || getNumSliders() == 0)
        return;

    for (int i = 0; i < getNumSliders(); ++i)
    {
        Converter::ConstructData d;

        // The target's data is requested per slider, since it depends on the slider's source.
        // Without a matrix connection the converter is still installed, with default data.
        if (auto* connection = ss->getMatrixConnection())
        {
            const auto info = connection->getTargetInfo (getSourceIndex (i));
            d.target = info.processor;
            d.parameterIndex = info.componentIndex;
            d.textConverter = info.mode;
            d.targetRange = DualRangeData::Range (info.range);
        }

        installConverter (i, d);
    }
}

void MatrixBase::RowBase::updateTextConverters()
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    const auto targetId = getTargetId();

    // Matrix modulators answer to their custom id too, which the module tree's lookup by id
    // does not know.
    if (auto* mm = MatrixHelpers::findMatrixModulator (mc, targetId))
    {
        setupFromMatrixModulator (mm);
        return;
    }

    if (auto* host = hostOf (mc); host != nullptr && host->getMatrixTargetIndex (targetId) == 1)
        return;

    auto* jmp = InterfaceContentPanel::findInterfaceScriptProcessor (mc);
    auto* content = jmp != nullptr ? jmp->getContent() : nullptr;

    if (content == nullptr)
        return;

    // Every match starts by clearing the row's converters, so if several script sliders share the
    // target id, the last one determines the texts.
    for (int i = 0; i < content->getNumComponents(); ++i)
        if (auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (content->getComponentByIndex (i)))
            if (ss->getPropertyValue ("matrixTargetId").toString() == targetId)
                setupFromScriptSlider (jmp, i);
}

} // namespace vezu
