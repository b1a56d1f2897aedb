/*
 * Builds a row of intensity sliders for every target id it collects and ties them to the
 * container's matrix data in both directions. A slider move is written into the value tree by its
 * row; the two listeners then report the change later, and the matrix passes it to the slider
 * found by target and source index. A source's index is therefore also its slider's index within a
 * row. Layout starts in resized, which hands the style sheet down, stacks the visible rows inside
 * the viewport and records whether any height came out of it.
 */
#include "ui/matrix/SliderMatrix.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/modulators/Modulation.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Renderer.h"
#include "ui/matrix/MatrixContent.h"

namespace vezu
{

// Editor ----------------------------------------------------------------------------------------

SliderMatrix::SliderMatrix (MainController* mc, const juce::String& targetFilter) : MatrixBase (mc)
{
    // c may end up null. The search bar, header and viewport are still built then, but no rows are
    // made and no listeners are attached.
    auto* c = mc != nullptr ? ModulationMatrixHelpers::getFirstContainer (hostOf (mc)->getMainSynthChain()) : nullptr;
    container = c;
    simple_css::setSelectorsOfComponent (this, { ".matrix" });

    // Read before the header and the rows are built, because both take their column order from it:
    // column i of the header and slider i of a row stand for the same source.
    sourceIds = MatrixHelpers::getSourceIds (mc);

    // Without a container there is nothing to connect: no rows, the "No connections" state.
    if (c != nullptr)
    {
        if (targetFilter.isNotEmpty())
        {
            targetIds.add (targetFilter);
        }
        else
        {
            // The "No connection" entry names no target and would otherwise get a row of its own.
            targetIds = MatrixHelpers::getTargetItems (mc);
            targetIds.removeString ("No connection");
        }
    }

    header = std::make_unique<Header> (sourceIds);
    addAndMakeVisible (*searchBar);
    addAndMakeVisible (*header);
    addAndMakeVisible (viewport);
    // The false keeps the viewport from deleting content, which is a member of this class.
    viewport.setViewedComponent (&content, false);
    fader.addScrollBarToAnimate (viewport.getVerticalScrollBar());

    // The rows array owns the components; content is merely their parent for display. Each row
    // reads its initial state from the data in its own constructor, so the listeners attached
    // below have to deliver later changes only.
    for (const auto& t : targetIds)
        content.addAndMakeVisible (rows.add (new Row (*this, sourceIds, t)));

    if (c != nullptr)
    {
        // Both callbacks run after the edit that caused them has returned, so a slider that writes
        // the tree is not called back in the middle of its own change.
        const auto data = c->getMatrixData();
        propertyListener.setCallback (
            data, { MatrixIds::Intensity, MatrixIds::Mode }, valuetree::AsyncMode::Asynchronously,
            [this] (juce::ValueTree v, const juce::Identifier& id) { onConnectionPropertyChange (v, id); });
        childListener.setCallback (data, valuetree::AsyncMode::Asynchronously,
                                   [this] (juce::ValueTree v, bool added) { onConnectionAddedOrRemoved (v, added); });
    }
}

SliderMatrix::~SliderMatrix()
{
    // The callbacks capture this and walk the rows, so they are stopped first. The rows go next,
    // while the matrix they refer to is still whole.
    propertyListener.stopListening();
    childListener.stopListening();
    rows.clear();
}

juce::ValueTree SliderMatrix::getMatrixData() const
{
    // The weak reference is to the general Processor type, hence the cast. Once the container is
    // deleted it yields null, and the invalid tree returned then has no children, so loops over it
    // do nothing.
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
        return c->getMatrixData();

    return {};
}

// Goes straight to one slider while the connection still names its source and target. A removed
// connection may arrive with a source of -1 or an empty target; then the sliders are compared with
// the data instead.
void SliderMatrix::onConnectionAddedOrRemoved (const juce::ValueTree& connection, bool wasAdded)
{
    const auto source = (int) connection[MatrixIds::SourceIndex];
    const auto target = connection[MatrixIds::TargetId].toString();

    if (wasAdded || (source != -1 && target.isNotEmpty()))
    {
        for (auto* r : rows)
        {
            if (ValueTreeHelpers::hasTargetId (connection, r->getTargetId()))
            {
                // OwnedArray returns null for an index outside its range, so a source index beyond
                // the known sources is passed over.
                if (auto* s = r->getSlider (source))
                    s->updateFromConnection (wasAdded, connection, true);

                break;
            }
        }

        return;
    }

    // The removed connection no longer tells which slider it belonged to. Every slider without a
    // connection in the data is therefore set to unconnected, and those that have one keep their
    // state.
    const auto data = getMatrixData();

    for (auto* r : rows)
        for (int i = 0; i < r->getNumSliders(); ++i)
            if (!ModulationMatrixHelpers::findConnection (data, i, r->getTargetId()).isValid())
                r->getSlider (i)->updateFromConnection (false, connection, true);
}

void SliderMatrix::onConnectionPropertyChange (const juce::ValueTree& connection, const juce::Identifier& id)
{
    const auto source = (int) connection[MatrixIds::SourceIndex];

    for (auto* r : rows)
    {
        if (!ValueTreeHelpers::hasTargetId (connection, r->getTargetId()))
            continue;

        if (auto* s = r->getSlider (source); s != nullptr && (id == MatrixIds::Intensity || id == MatrixIds::Mode))
            s->updateFromConnection (true, connection, true);

        // A new mode also renews the row's text converters, after the slider has been updated; a
        // new intensity leaves them alone.
        if (id == MatrixIds::Mode)
            r->updateTextConverters();
    }
}

void SliderMatrix::setSliderStyle (int style)
{
    if (style == sliderStyle)
        return;

    sliderStyle = style;

    for (auto* r : rows)
    {
        for (int i = 0; i < r->getNumSliders(); ++i)
        {
            // The slider's bounds do not change here, so JUCE would not call resized by itself.
            // The direct call lets the slider lay itself out for the new style.
            auto* s = r->getSlider (i);
            applySliderStyle (*s, style);
            s->resized();
            s->repaint();
        }
    }
}

void SliderMatrix::paint (juce::Graphics& g)
{
    // The size of content is set in resized from the visible rows, so a search that hides all of
    // them also counts as empty.
    const auto empty = content.getWidth() <= 0 || content.getHeight() <= 0;

    if (const MatrixHelpers::Style style (*this); style)
    {
        simple_css::Renderer r (this, style.root->stateTracker);
        const auto area = getLocalBounds().toFloat();
        r.drawBackground (g, area, style.sheet);

        if (empty)
            r.renderText (g, area, "No connections", style.sheet);

        return;
    }

    // Without a sheet the plain drawing only shows the empty state.
    if (empty)
    {
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.setFont (juce::Font (14.0f));
        g.drawText ("No connections", viewport.getBounds(), juce::Justification::centred, true);
    }
}

// Cuts the area from the top: search bar, header, and the rest for the viewport. Each jmin limits
// a part to the height still left, so a very small editor squeezes the parts and gives none a
// negative height.
void SliderMatrix::resized()
{
    auto area = getLocalBounds();

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
    {
        // The header and the rows get the sheet here, before their heights are asked for further
        // down.
        area = MatrixHelpers::Style (*this).getContentArea (area);
        header->setCSS (root->css);

        for (auto* r : rows)
            r->setCSS (root->css);
    }

    searchBar->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), searchBar->getPreferredHeight())));

    if (header->isVisible())
    {
        const auto h = area.getWidth() > 0 ? header->getHeightForWidth (area.getWidth()) : 0;
        header->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), h)));
    }

    viewport.setBounds (area);

    // The scroll bar's width is taken off whether or not the bar shows, so the rows keep their
    // width when it appears.
    const auto rowWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    // The budget caps the sum of the placed heights while total keeps the full sum. With 99990
    // already placed, a row of 28 gets the remaining 10 and the rows after it get 0.
    int y = 0, total = 0, budget = 100000;

    for (auto* r : rows)
    {
        if (!r->isVisible())
            continue;

        const auto h = r->getHeightForWidth (rowWidth);
        const auto placed = juce::jmin (budget, h);
        r->setBounds (0, y, rowWidth, placed);
        total += h;
        y += placed;
        budget -= placed;
    }

    content.setSize (rowWidth, total);

    // Also at the first layout: an editor that starts without rows shows its empty state.
    if (const auto empty = total == 0 ? 1 : 0; empty != shownEmptyState)
    {
        // Stored before the state is set, so a layout caused by that call would find the flag up
        // to date.
        shownEmptyState = empty;
        simple_css::setManualPseudoState (this, empty != 0 ? (int) simple_css::Empty : 0);
    }

    repaint();
}

// Header ----------------------------------------------------------------------------------------

SliderMatrix::Header::Header (const juce::StringArray& sourceIds)
{
    // The row's label has the same fixed 80px and the sources share the remaining width equally,
    // which puts the column titles above their sliders. Change both places together.
    auto* label = addTextElement ({ ".targetLabel" }, "Targets");
    simple_css::appendDefaultInlineStyle (label, "width:80px;flex-grow:0;");

    for (const auto& id : sourceIds)
        simple_css::appendDefaultInlineStyle (addColumn ({}, id), "flex-grow:1;");
}

// Row -------------------------------------------------------------------------------------------

SliderMatrix::Row::Row (SliderMatrix& m, const juce::StringArray& sourceIds, const juce::String& target)
    : RowBase (m.getMainController()), matrix (m), targetId (target)
{
    simple_css::setDefaultInlineStyle (this, "display:flex;");
    textElementType = simple_css::ElementType::Label;

    targetLabel = addTextElement ({ ".targetLabel" }, targetId);
    // Drops any inline style the label already carries, so that the width rule appended next
    // stands alone.
    targetLabel->getProperties().remove ("style");
    simple_css::appendDefaultInlineStyle (targetLabel, "width:80px;flex-grow:0;");

    for (int i = 0; i < sourceIds.size(); ++i)
    {
        auto* s = sliders.add (new IntensitySlider (sourceIds[i]));
        s->customAction = [this] (const juce::MouseEvent& e) { showModeMenu (e); };
        // sliderDragEnded compares against this value to decide on removal, so 0 here also means
        // "not connected".
        s->setDoubleClickReturnValue (true, 0.0);
        simple_css::setSelectorsOfComponent (s, { ".slider" });
        simple_css::setDefaultInlineStyle (s, "height:30px;flex-grow:1;");
        addFlexItem (*s);
        s->addListener (this);

        const auto c = getConnection (i, false);
        // An invalid connection reads as intensity 0, and an existing one with intensity 0 is
        // shown as unconnected too.
        const auto intensity = (double) c[MatrixIds::Intensity];
        s->updateFromConnection (c.isValid() && intensity != 0.0, c, true);
    }

    updateTextConverters();
}

SliderMatrix::Row::~Row()
{
    // Has to happen here: the sliders are members of this class and are already gone when
    // RowBase's destructor runs.
    clearTextConverters();
}

// May be null without a module host; a value tree then takes the edit without recording it for
// undo.
juce::UndoManager* SliderMatrix::Row::getUndoManager() const
{
    auto* host = const_cast<Row*> (this)->getModuleHost();
    return host != nullptr ? host->getControlUndoManager() : nullptr;
}

// Returns the first connection that matches both target and source. Plain lookups pass false, so
// that reading a mode or opening a menu does not add connections to the data.
juce::ValueTree SliderMatrix::Row::getConnection (int sourceIndex, bool createIfMissing) const
{
    const auto data = matrix.getMatrixData();

    for (const auto& c : data)
        if (ValueTreeHelpers::hasTargetId (c, targetId) && (int) c[MatrixIds::SourceIndex] == sourceIndex)
            return c;

    if (createIfMissing && data.isValid())
        return ModulationMatrixHelpers::getOrCreateConnection (data, const_cast<Row*> (this)->getModuleHost(), targetId,
                                                               sourceIndex);

    return {};
}

int SliderMatrix::Row::getMode (int sliderIndex) const
{
    // The connection's own mode wins. An unconnected slider answers with the mode it was given by
    // setupFromMatrixModulator, and an index without a slider gives 0.
    if (const auto c = getConnection (sliderIndex, false); c.hasProperty (MatrixIds::Mode))
        return (int) c[MatrixIds::Mode];

    auto* s = sliders[sliderIndex];
    return s != nullptr ? s->getCurrentMode() : 0;
}

void SliderMatrix::Row::setupFromMatrixModulator (MatrixModulator* matrixModulator)
{
    if (auto* m = matrixModulator)
    {
        // Gain mode decides first: such a modulator gives Scale even when it is bipolar. The
        // result goes only to sliders without a connection, as a connection brings its own mode.
        const auto mode = m->getMode() == Modulation::GainMode ? MatrixIds::Scale
                          : m->isBipolar()                     ? MatrixIds::Bipolar
                                                               : MatrixIds::Unipolar;

        for (int i = 0; i < sliders.size(); ++i)
            if (!getConnection (i, false).isValid())
                sliders[i]->setCurrentMode (mode);
    }

    RowBase::setupFromMatrixModulator (matrixModulator);
}

void SliderMatrix::Row::sliderValueChanged (juce::Slider* s)
{
    // A slider that is not one of this row's gives -1, since the failed cast yields a null that
    // the array does not hold.
    const auto index = sliders.indexOf (dynamic_cast<IntensitySlider*> (s));

    if (index < 0)
        return;

    // The first move of an unconnected slider creates its connection. The tree stays invalid when
    // there is no matrix data, and the move then changes nothing.
    auto c = getConnection (index, true);

    if (c.isValid())
        c.setProperty (MatrixIds::Intensity, s->getValue(), getUndoManager());
}

void SliderMatrix::Row::sliderDragEnded (juce::Slider* s)
{
    const auto index = sliders.indexOf (dynamic_cast<IntensitySlider*> (s));

    // Checked on release and not while moving: dragging through 0 and back up keeps the connection
    // with its mode and inversion.
    if (index >= 0 && s->getValue() == s->getDoubleClickReturnValue())
        ModulationMatrixHelpers::removeConnection (matrix.getMatrixData(), getUndoManager(), targetId, index);
}

void SliderMatrix::Row::showModeMenu (const juce::MouseEvent& e)
{
    const auto index = sliders.indexOf (dynamic_cast<IntensitySlider*> (e.eventComponent));

    if (index < 0)
        return;

    const auto c = getConnection (index, false);

    if (!c.isValid())
        return;

    const auto mode = (int) c[MatrixIds::Mode];

    juce::PopupMenu m;
    m.setLookAndFeel (&getLookAndFeel());
    m.addItem (1, "Invert", true, (bool) c[MatrixIds::Inverted]);
    m.addSeparator();
    m.addItem (2, "Scale", true, mode == MatrixIds::Scale);
    m.addItem (3, "Unipolar", true, mode == MatrixIds::Unipolar);
    m.addItem (4, "Bipolar", true, mode == MatrixIds::Bipolar);

    // showMenu blocks while messages still run, so the row can be deleted before it returns; the
    // safe pointer then turns null.
    juce::Component::SafePointer<Row> safeThis (this);
    const auto result = m.showMenu (juce::PopupMenu::Options().withTargetComponent (e.eventComponent));

    if (safeThis != nullptr)
        performMenuResult (index, result);
}

void SliderMatrix::Row::performMenuResult (int sliderIndex, int result)
{
    // Looked up again, because the connection may have gone while the menu was open. A dismissed
    // menu gives 0 and ends here too.
    auto c = getConnection (sliderIndex, false);

    if (!c.isValid() || result <= 0)
        return;

    if (result == 1)
        c.setProperty (MatrixIds::Inverted, !(bool) c[MatrixIds::Inverted], getUndoManager());
    else
        c.setProperty (MatrixIds::Mode, result - 2, getUndoManager());
}

// The term must come in lower case, as only the slider names are converted. Sources are matched
// first: "lfo" keeps a slider named "LFO 1", hides one named "Env" and shows the row whatever
// shouldBeVisible says. Without a matching source, the whole row follows shouldBeVisible.
void SliderMatrix::Row::updateSearch (bool shouldBeVisible, const juce::String& term)
{
    juce::Array<IntensitySlider*> matches;

    if (term.isNotEmpty())
        for (auto* s : sliders)
            if (s->getName().toLowerCase().contains (term))
                matches.add (s);

    if (!matches.isEmpty())
    {
        // The offset of 1 skips the target label, which stays visible beside the matching sliders.
        for (int i = 0; i < sliders.size(); ++i)
            setFlexChildVisibility (i + 1, false, !matches.contains (sliders[i]));

        updateVisibility();

        // A row hidden by an earlier search shows again: its sources match.
        setVisible (true);
        return;
    }

    // Runs up to and including the slider count, because the label is a child as well: 3 sliders
    // give children 0 to 3. This undoes what an earlier source search hid.
    for (int i = 0; i <= sliders.size(); ++i)
        setFlexChildVisibility (i, false, false);

    updateVisibility();
    setVisible (shouldBeVisible);
}

void SliderMatrix::Row::resized()
{
    if (cssApplied)
    {
        RowBase::resized();
        return;
    }

    // Without this check an empty slider list would lead to a division by zero below.
    if (sliders.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The target label keeps its bounds: the header names the columns.
    const auto w = getWidth() / sliders.size();
    // The width is divided in whole pixels: 405 pixels over 4 sliders give 101 each and leave 1
    // free at the right.
    auto x = 0;

    for (auto* s : sliders)
    {
        if (!s->isVisible())
            continue;

        const auto placed = juce::jmin (getWidth() - x, w);
        s->setBounds (x, 0, placed, getHeight());
        x += placed;
    }
}

} // namespace vezu
