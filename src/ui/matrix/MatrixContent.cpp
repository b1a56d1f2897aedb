/*
 * Shows modulation connections as an editable table and keeps it in step with the matrix data. A
 * child listener feeds onConnectionChange, which creates or deletes rows and then lays the table
 * out again. Inside a row, an edit is written to the connection's value tree through the undo
 * manager, and a property listener brings changes, undo steps included, back to the editors
 * through onPropertyChange. An editor's component name is the identifier of the property it edits,
 * which ties both directions together. Both listeners are asynchronous, so they are stopped before
 * the objects their callbacks use go away.
 */
#include "ui/matrix/MatrixContent.h"

#include "ui/css/Renderer.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/floatingtiles/InterfaceContentPanel.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu
{

namespace
{
// Identifies the plot column of the header. Unlike the other column identifiers it is no property
// of a connection, so Row does not pass it to addEditor.
const juce::Identifier plotterId ("Plotter");
// Stands first in the source, aux and target lists. For source and aux, this entry at item index 0
// corresponds to the stored value -1.
const juce::String noConnection ("No connection");
} // namespace

// The order of the ids matters: a connection stores its source as a position in this list, so the
// second id is source 1. Without a host the list is empty.
juce::StringArray MatrixHelpers::getSourceIds (MainController* mc)
{
    juce::StringArray ids;

    if (auto* host = hostOf (mc))
        host->getGlobalModulatorIds (ids);

    return ids;
}

MatrixModulator* MatrixHelpers::findMatrixModulator (MainController* mc, const juce::String& targetId)
{
    auto* root = mc != nullptr ? static_cast<Processor*> (hostOf (mc)->getMainSynthChain()) : nullptr;

    // An empty id has to stop here, since the comparison below would otherwise match a modulator
    // that has no target id.
    if (root == nullptr || targetId.isEmpty())
        return nullptr;

    ProcessorIterator<MatrixModulator> it (root);

    while (auto* m = it.getNextProcessor())
        if (m->getTargetId() == targetId)
            return m;

    return nullptr;
}

// Collects targets from two places: the matrix modulators in the processor tree and the script
// components with a matrixTargetId. A target found in both is listed once.
juce::StringArray MatrixHelpers::getTargetItems (MainController* mc)
{
    juce::StringArray ids{ noConnection };

    if (auto* root = mc != nullptr ? static_cast<Processor*> (hostOf (mc)->getMainSynthChain()) : nullptr)
    {
        ProcessorIterator<MatrixModulator> it (root);

        while (auto* m = it.getNextProcessor())
            ids.addIfNotAlreadyThere (m->getTargetId());
    }

    if (auto* jmp = InterfaceContentPanel::findInterfaceScriptProcessor (mc))
        if (auto* content = jmp->getContent())
            for (int i = 0; i < content->getNumComponents(); ++i)
                if (const auto id = content->getComponentByIndex (i)->getPropertyValue ("matrixTargetId").toString();
                    id.isNotEmpty())
                    ids.addIfNotAlreadyThere (id);

    // The sort is case-sensitive and moves the placeholder too: with a target "Cutoff" it would
    // end up second, because C sorts before N. It is therefore moved back to the top.
    ids.sort (false);
    ids.move (ids.indexOf (noConnection), 0);
    return ids;
}

// Table matrix ----------------------------------------------------------------------------------

MatrixContent::MatrixContent (MainController* mc, const juce::String& filter)
    : MatrixBase (mc), header (std::make_unique<Header>()),
      matrixData (ModulationMatrixHelpers::getMatrixDataFromGlobalContainer (hostOf (mc))), targetFilter (filter)
{
    addAndMakeVisible (*searchBar);

    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    viewport.setScrollBarThickness (12);
    fader.addScrollBarToAnimate (viewport.getVerticalScrollBar());

    simple_css::setSelectorsOfComponent (this, { ".matrix" });

    // Without valid matrix data no listener is set up, so the table gets no rows from it.
    if (matrixData.isValid())
        connectionListener.setCallback (matrixData, valuetree::AsyncMode::Asynchronously,
                                        [this] (juce::ValueTree c, bool added) { onConnectionChange (c, added); });

    addAndMakeVisible (*header);
}

MatrixContent::~MatrixContent()
{
    // The callback captures this and changes rows, so it must be stopped before the rows are
    // deleted.
    connectionListener.stopListening();
    rows.clear();
}

MatrixContent::Header& MatrixContent::getHeader() noexcept
{
    return *header;
}

void MatrixContent::onConnectionChange (const juce::ValueTree& connection, bool wasAdded)
{
    // Connections of other targets leave a filtered table's rows and layout untouched and do not
    // trigger onRowChange.
    if (!ValueTreeHelpers::hasTargetId (connection, targetFilter))
        return;

    if (wasAdded)
    {
        auto* r = new Row (getMainController(), connection, targetFilter);
        // setSliderStyle reaches just the rows that exist when it is called, so a new row has to
        // be given the stored style here.
        r->setSliderStyle (sliderStyle);
        content.addAndMakeVisible (r);

        // Skipped where the row already resolves to the table's look-and-feel through its parents,
        // which spares a needless change notification.
        if (&r->getLookAndFeel() != &getLookAndFeel())
            r->setLookAndFeel (&getLookAndFeel());

        if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
            r->setCSS (root->css);

        // The array takes ownership. Rows are appended, so they follow the order of the
        // notifications, not the position of a connection among its siblings.
        rows.add (r);
    }
    else
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            // Value trees compare equal when they share the same underlying node, so two
            // connections with identical properties are still told apart.
            if (rows[i]->getConnection() == connection)
            {
                rows.remove (i);
                break;
            }
        }
    }

    // Layout comes before the callback, so code run by onRowChange finds the new row count with
    // its bounds already set.
    resized();

    if (onRowChange)
        onRowChange();
}

void MatrixContent::setSliderStyle (int style)
{
    if (style == sliderStyle)
        return;

    sliderStyle = style;

    for (auto* r : rows)
        r->setSliderStyle (style);
}

void MatrixContent::paint (juce::Graphics& g)
{
    // Drawn by the style sheet only: without rows its ":empty" rule may show a text as content.
    const MatrixHelpers::Style style (*this);

    if (!style)
        return;

    // The state is forced so that hovering or pressing the mouse does not alter it: the sheet sees
    // either Empty or no pseudo-class. The text passed in is empty, which leaves the wording to
    // the sheet.
    simple_css::Renderer r (this, style.root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = rows.isEmpty() ? (int) simple_css::Empty : 0;
    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, style.sheet);
    r.renderText (g, area, {}, style.sheet);
}

void MatrixContent::resized()
{
    auto area = getLocalBounds();

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
    {
        area = MatrixHelpers::Style (*this).getContentArea (area);
        header->setCSS (root->css);
    }

    // Room for the scroll bar is set aside whether or not it shows, so rows keep their width when
    // it appears. An area 800 wide with a bar of 12 gives rows of 788.
    const auto rowWidth = area.getWidth() - viewport.getScrollBarThickness();

    // Search bar, header and viewport are cut from the top in this order, the first two limited to
    // the height that is left. In a very low table the viewport is the first to shrink to nothing.
    searchBar->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), searchBar->getPreferredHeight())));

    if (header->isVisible())
    {
        const auto h = rowWidth > 0 ? header->getHeightForWidth (rowWidth) : 0;
        header->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), h)).withWidth (juce::jmax (0, rowWidth)));
    }

    viewport.setBounds (area);

    int y = 0;
    int budget = 100000;

    for (auto* r : rows)
    {
        // Rows hidden by a search take no space, so the ones below close the gap. With three rows
        // of height 48 and the middle one hidden, the third lies at y 48 and the content becomes
        // 96 high.
        if (!r->isVisible())
            continue;

        const auto h = r->getHeightForWidth (rowWidth);
        const auto placed = juce::jmin (budget, h);
        r->setBounds (0, y, juce::jmax (0, rowWidth), placed);
        budget -= placed;
        y += h;
    }

    content.setSize (juce::jmax (0, rowWidth), y);
    repaint();
}

// Header ----------------------------------------------------------------------------------------

MatrixContent::Header::Header()
{
    // The order must match that of the flex children in Row's constructor, since a heading belongs
    // to its editor by position.
    const std::pair<juce::Identifier, const char*> columns[] = {
        { MatrixIds::SourceIndex, "Source" },
        { MatrixIds::TargetId, "Target" },
        { MatrixIds::Mode, "Mode" },
        { MatrixIds::Inverted, "Inverted" },
        { MatrixIds::Intensity, "Intensity" },
        { MatrixIds::AuxIndex, "Aux" },
        { MatrixIds::AuxIntensity, "Aux Intensity" },
        { plotterId, "Plotter" },
    };

    for (const auto& [id, text] : columns)
        addColumn (id, text);
}

// Row -------------------------------------------------------------------------------------------

MatrixContent::Row::Row (MainController* mc, const juce::ValueTree& c, const juce::String& targetFilter)
    : RowBase (mc), connection (c), auxConverter (ValueToTextConverter::createForMode ("NormalizedPercentage")),
      undoManager (mc != nullptr ? hostOf (mc)->getControlUndoManager() : nullptr)
{
    plotter.setColour (ModPlotter::backgroundColour, juce::Colour (0xff222222));

    // This order fixes the flex child indices: onPropertyChange addresses the aux box as child 5,
    // counted from zero. An editor inserted before it would shift that number.
    addEditor (sourceBox, MatrixIds::SourceIndex);
    addEditor (targetBox, MatrixIds::TargetId);
    addEditor (modeBox, MatrixIds::Mode);
    addEditor (invertButton, MatrixIds::Inverted);
    addEditor (intensitySlider, MatrixIds::Intensity);
    addEditor (auxBox, MatrixIds::AuxIndex);
    addEditor (auxSlider, MatrixIds::AuxIntensity);

    simple_css::setSelectorsOfComponent (&plotter, { "#plotter", ".modplotter" });
    simple_css::setDefaultInlineStyle (&plotter, "flex-grow:1;height:48px;");
    addFlexItem (plotter);

    // With a filter the target is fixed, because a connection moved to another target would no
    // longer belong in this table.
    targetBox.setEnabled (targetFilter.isEmpty());

    sourceBox.setTooltip ("The modulation source.");
    targetBox.setTooltip ("The modulation target.");
    modeBox.setTooltip ("How the modulation source is applied to the target.");
    intensitySlider.setTooltip ("How much the modulation source is affecting the target.");
    auxBox.setTooltip ("A modulation source that modulates the intensity of this modulation.");
    auxSlider.setTooltip ("How much the aux modulation source is affecting the modulation signal.");

    auxSlider.setRange (0.0, 1.0, 0.0);
    auxSlider.textFromValueFunction = [this] (double v) { return auxConverter.getTextForValue (v); };
    auxSlider.valueFromTextFunction = [this] (const juce::String& t) { return auxConverter.getValueForText (t); };

    simple_css::setDefaultInlineStyle (this, "width:100%;gap:10px;height:100%;margin:5px; display:flex;"
                                             "align-items:center;");

    // The properties listed here are the ones given to addEditor. One left out would still be
    // written by its editor, but an undo or an outside change would not show up in the row.
    propertyListener.keepLastValuePerProperty (true);
    propertyListener.setCallback (connection,
                                  { MatrixIds::SourceIndex, MatrixIds::TargetId, MatrixIds::Mode, MatrixIds::Inverted,
                                    MatrixIds::Intensity, MatrixIds::AuxIndex, MatrixIds::AuxIntensity },
                                  valuetree::AsyncMode::Asynchronously,
                                  [this] (const juce::Identifier& id, const juce::var& v)
                                  { onPropertyChange (id, v); });

    // Gives the plotter its drawing methods at once, without waiting for a look-and-feel change to
    // be announced.
    lookAndFeelChanged();
}

MatrixContent::Row::~Row()
{
    propertyListener.stopListening();
    clearTextConverters();
    plotter.setSpecialLookAndFeel (nullptr, false);
}

void MatrixContent::Row::addEditor (juce::Component& c, const juce::Identifier& id)
{
    // The name is functional: the slider, combo box and button callbacks turn it back into the
    // property to write. Renaming an editor would redirect its edits to another property.
    c.setName (id.toString());
    c.getProperties().set ("id", id.toString().toLowerCase());
    addFlexItem (c);
    simple_css::setDefaultInlineStyle (&c, HeaderBase::getColumnStyle (id));
    GlobalVezuLookAndFeel::setDefaultColours (c);

    if (auto* s = dynamic_cast<juce::Slider*> (&c))
    {
        simple_css::setSelectorsOfComponent (s, { ".slider" });
        s->addListener (this);
    }
    else if (auto* b = dynamic_cast<juce::ToggleButton*> (&c))
    {
        b->addListener (this);
    }
    else if (auto* cb = dynamic_cast<juce::ComboBox*> (&c))
    {
        // The items are read once, when the row is built, and kept so that a stored target name
        // can be looked up later. Item ids start at 1 because JUCE uses 0 for "nothing selected".
        const auto items = getComboBoxItems (id);
        comboBoxItems[id.toString()] = items;
        cb->addItemList (items, 1);
        cb->addListener (this);
        comboBoxes[id.toString()] = cb;
    }
}

juce::StringArray MatrixContent::Row::getComboBoxItems (const juce::Identifier& id) const
{
    auto* mc = const_cast<Row*> (this)->getMainController();

    if (id == MatrixIds::Mode)
        return { "Scale", "Unipolar", "Bipolar" };

    if (id == MatrixIds::SourceIndex || id == MatrixIds::AuxIndex)
    {
        juce::StringArray items{ noConnection };
        items.addArray (MatrixHelpers::getSourceIds (mc));
        return items;
    }

    if (id == MatrixIds::TargetId)
        return MatrixHelpers::getTargetItems (mc);

    return { noConnection };
}

juce::var MatrixContent::Row::getValueForComboBox (const juce::Identifier& id, int itemIndex) const
{
    if (id == MatrixIds::Mode)
        return itemIndex;

    if (id == MatrixIds::TargetId)
        return getComboBoxItems (id)[itemIndex];

    // The placeholder shifts the sources by one: item 0 gives -1 for no source, item 3 gives
    // source 2. getComboBoxIndexForValue adds the one back, so both must change together.
    return itemIndex - 1;
}

int MatrixContent::Row::getComboBoxIndexForValue (const juce::Identifier& id, const juce::var& value) const
{
    if (id == MatrixIds::TargetId)
    {
        const auto it = comboBoxItems.find (id.toString());
        // Targets are stored by name, so the index comes from a text search. A name that is not in
        // the list gives -1, which makes the caller clear the box.
        return it != comboBoxItems.end() ? it->second.indexOf (value.toString()) : -1;
    }

    if (id == MatrixIds::Mode)
        return (int) value;

    return (int) value + 1;
}

// Counts the siblings with the same target that come before this connection. With children
// targeting A, B, A, the third gets index 1. A connection that has been removed has no parent to
// search and gives -1.
int MatrixContent::Row::getConnectionIndexForTarget() const
{
    const auto parent = connection.getParent();
    const auto target = getTargetId();
    int index = 0;

    for (const auto& c : parent)
    {
        if (c == connection)
            return index;

        if (c[MatrixIds::TargetId].toString() == target)
            ++index;
    }

    return -1;
}

// Updates the editors without notification. A notifying update would run the listener callbacks,
// which would write the value to the connection again as if the user had edited it.
void MatrixContent::Row::onPropertyChange (const juce::Identifier& id, const juce::var& value)
{
    if (id == MatrixIds::Intensity)
    {
        intensitySlider.updateFromConnection (true, connection, true);
        return;
    }

    if (id == MatrixIds::AuxIntensity)
    {
        // Updates arrive asynchronously, so one from earlier in a drag could pull the thumb back
        // under the mouse.
        if (!auxSlider.isDragging())
            auxSlider.setValue ((double) value, juce::dontSendNotification);

        return;
    }

    if (id == MatrixIds::Inverted)
    {
        invertButton.setToggleState ((bool) value, juce::dontSendNotification);
        return;
    }

    const auto it = comboBoxes.find (id.toString());

    if (it == comboBoxes.end())
        return;

    auto* box = it->second;
    const auto index = getComboBoxIndexForValue (id, value);

    // A stored index can lie outside the list. With three sources the box has four items, so
    // source 3 maps to index 4 and the box is cleared instead.
    if (juce::isPositiveAndBelow (index, box->getNumItems()))
        box->setSelectedItemIndex (index, juce::dontSendNotification);
    else
        box->setSelectedId (0, juce::dontSendNotification);

    if (id == MatrixIds::Mode)
    {
        // Scale is plotted from 0 to 1, the other modes from -1 to 1. The intensity slider and the
        // text converters depend on the mode as well, so they are refreshed with it.
        const auto start = (int) value != MatrixIds::Scale ? -1.0f : 0.0f;
        plotter.setDisplayRange (start, 1.0f);
        intensitySlider.updateFromConnection (true, connection, true);
        updateTextConverters();
    }
    else if (id == MatrixIds::AuxIndex)
    {
        const auto active = (int) value != -1;
        auxSlider.updateFromConnection (active, connection, false);
        auxSlider.setEnabled (active);
    }
    else if (id == MatrixIds::SourceIndex)
    {
        // Without a source, intensity has nothing to act on and an aux source nothing to modulate,
        // so both are disabled and the aux box is hidden.
        const auto connected = (int) value != -1;
        intensitySlider.setEnabled (connected);
        auxBox.setEnabled (connected);
        setFlexChildVisibility (5, false, !connected);
        updateVisibility();
    }
    else if (id == MatrixIds::TargetId)
    {
        auto* mc = getMainController();
        const auto target = value.toString();
        updateTextConverters();

        // A matrix modulator keeps one display buffer per connection of its target.
        if (auto* mm = MatrixHelpers::findMatrixModulator (mc, target))
        {
            if (auto* b = mm->getDisplayBuffer (getConnectionIndexForTarget()))
                plotter.setComplexDataUIBase (b);

            return;
        }

        if (auto* jmp = InterfaceContentPanel::findInterfaceScriptProcessor (mc))
        {
            if (auto* content = jmp->getContent())
            {
                for (int i = 0; i < content->getNumComponents(); ++i)
                {
                    auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (content->getComponentByIndex (i));

                    if (ss == nullptr || ss->getPropertyValue ("matrixTargetId").toString() != target)
                        continue;

                    if (auto* mcon = ss->getMatrixConnection())
                        if (auto* b = dynamic_cast<ComplexDataUIBase*> (
                                mcon->getDisplayBuffer (getSourceIndex (0), getConnectionIndexForTarget())))
                            plotter.setComplexDataUIBase (b);
                }
            }
        }
    }
}

void MatrixContent::Row::setSliderStyle (int style)
{
    for (auto* s : { &intensitySlider, &auxSlider })
        MatrixBase::applySliderStyle (*s, style);
}

void MatrixContent::Row::lookAndFeelChanged()
{
    // A look-and-feel without the ring buffer methods is ignored, and the plotter keeps the one it
    // had.
    if (auto* laf = dynamic_cast<RingBufferComponentBase::LookAndFeelMethods*> (&getLookAndFeel()))
        plotter.setSpecialLookAndFeel (dynamic_cast<juce::LookAndFeel*> (laf), false);
}

void MatrixContent::Row::resized()
{
    if (cssApplied)
    {
        RowBase::resized();
        return;
    }

    // Fixed layout for a row without a style sheet. At a height of 48, sliders and plotter are 38
    // high from y 0, and boxes are 18 high from y 10.
    const auto b = getHeight() - juce::jmin (getHeight(), 10);
    const auto boxHeight = juce::jmax (0, b - 20);
    auto x = 0;
    const auto w = getWidth();

    auto place = [&] (juce::Component& c, int width, bool isBox)
    {
        // Widths are cut to what is left, so nothing reaches past the right edge. In a row 200
        // wide the source box gets 128, the gap 10 and the target box the remaining 62; later
        // children get zero width.
        const auto placed = juce::jmin (juce::jmax (0, w - x), width);
        c.setBounds (x, isBox ? 10 : 0, placed, isBox ? boxHeight : b);
        x += placed;
    };

    auto gap = [&] { x += juce::jmin (juce::jmax (0, w - x), 10); };

    place (sourceBox, 128, true);
    gap();
    place (targetBox, 128, true);
    gap();
    place (modeBox, 100, true);
    gap();
    place (intensitySlider, 128, false);
    gap();
    place (auxBox, 128, true);
    gap();
    place (plotter, juce::jmax (0, w - x), false);
}

// Writes to the tree and leaves the other editors alone; they follow through the property
// listener. The same holds for the combo box and button callbacks.
void MatrixContent::Row::sliderValueChanged (juce::Slider* s)
{
    connection.setProperty (juce::Identifier (s->getName()), s->getValue(), undoManager);
}

void MatrixContent::Row::comboBoxChanged (juce::ComboBox* c)
{
    const juce::Identifier id (c->getName());
    connection.setProperty (id, getValueForComboBox (id, c->getSelectedItemIndex()), undoManager);
}

void MatrixContent::Row::buttonClicked (juce::Button* b)
{
    connection.setProperty (juce::Identifier (b->getName()), b->getToggleState(), undoManager);
}

void MatrixContent::Row::updateSearch (bool shouldBeVisible, const juce::String& term)
{
    // The term must already be in lower case, since only the box texts are converted before the
    // comparison. Just the visibility changes here; the gaps close when MatrixContent::resized
    // runs.
    setVisible (shouldBeVisible || term.isEmpty() || sourceBox.getText().toLowerCase().contains (term) ||
                targetBox.getText().toLowerCase().contains (term));
}

} // namespace vezu
