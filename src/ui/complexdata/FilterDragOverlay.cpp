/*
 * Turns mouse gestures over an equaliser graph into filter attributes, and attribute changes back
 * into handle positions and curves. During a drag the handle moves first and the band's frequency
 * and gain are read from its centre; at other times the handles are placed from the attributes,
 * and updatePositions() skips a handle in use so the two directions do not fight. Handles and
 * graph bands are matched to filter bands by index, and updateFilters() rebuilds both when the
 * count changes. A timer fetches the coefficients, while otherChange() brings in counts, enabled
 * states and positions. With an undo manager set, edits go through it.
 */
#include "ui/complexdata/FilterDragOverlay.h"

#include "runtime/math/RangeSkew.h"

namespace vezu
{

namespace
{
using Stats = ProcessorFilterStatistics;

// Q moves over 0.3 ... 9.0 with 1.0 in the middle of the range.
const juce::NormalisableRange<double> qRange = []
{
    juce::NormalisableRange<double> r (0.3, 9.0);
    // The skew puts Q 1.0 at proportion 0.5, so a handle whose height shows Q sits at mid-height
    // for 1.0 although the range reaches up to 9.0.
    r.skew = RangeSkew::fromMiddle (0.3, 9.0, 1.0);
    return r;
}();

// Half of this equals the overlay's offset of 12, by which the graph is inset: a handle centred on
// the graph's edge still fits inside the overlay.
constexpr int handleSize = 24;
} // namespace

// Undoable actions ----------------------------------------------------------------------------

class FilterDragOverlay::FilterResizeAction : public juce::UndoableAction
{
public:
    // For an addition, f and g describe the new band and b is a placeholder. For a removal, b is
    // the band and perform() reads the values to restore from the module.
    FilterResizeAction (Stats::Ptr s, int b, bool add, double f, double g)
        : eq (std::move (s)), band (b), isAdd (add), frequency (f), gainDb (g)
    {
    }

    bool perform() override
    {
        auto* p = eq->getProcessor();

        // Returning false makes the undo manager drop the action instead of recording an edit that
        // did not happen.
        if (p == nullptr)
            return false;

        if (isAdd)
        {
            // The index is taken at the time of the call, on a redo too, so that undo() knows
            // which band to remove: with 3 bands present the new one is added at index 3.
            band = eq->getNumFilterBands();
            eq->addFilterBand (band, frequency, juce::Decibels::decibelsToGain (gainDb));
            return true;
        }

        if (juce::isPositiveAndBelow (band, eq->getNumFilterBands()))
        {
            // The band's values have to be read before removeFilterBand(), since undo() rebuilds
            // the band from them. A parameter the module lacks falls back to the default given
            // here.
            frequency = valueOf (Stats::Freq, frequency);
            gainDb = valueOf (Stats::Gain, 0.0);
            q = valueOf (Stats::Q, 1.0);
            type = (int) valueOf (Stats::Type, 0.0);
            enabled = valueOf (Stats::Enabled, 1.0) > 0.5;
        }

        eq->removeFilterBand (band);
        return true;
    }

    bool undo() override
    {
        auto* p = eq->getProcessor();

        if (p == nullptr)
            return false;

        if (isAdd)
        {
            eq->removeFilterBand (band);
            return true;
        }

        // The band comes back at the end, and its new index is stored so that a redo removes this
        // same band. Removing band 1 of 4 and undoing leaves band at 3.
        band = eq->getNumFilterBands();
        eq->addFilterBand (band, frequency, juce::Decibels::decibelsToGain (gainDb));

        // addFilterBand() takes just frequency and gain, so type, Q and enabled state are put back
        // as attributes of the new index. A parameter with a negative index is skipped.
        for (auto [type_, value] : { std::pair<int, double> (Stats::Type, (double) type),
                                     { Stats::Q, q },
                                     { Stats::Enabled, enabled ? 1.0 : 0.0 } })
            if (const int i = eq->getParameterIndex (band, type_); i >= 0)
                p->setAttribute (i, (float) value, juce::sendNotificationAsync);

        return true;
    }

private:
    double valueOf (int parameter, double defaultValue) const
    {
        const int i = eq->getParameterIndex (band, parameter);
        auto* p = eq->getProcessor();
        // Reads from the band's current index, so it has meaning only while the band still exists.
        return i >= 0 && p != nullptr ? (double) p->getAttribute (i) : defaultValue;
    }

    Stats::Ptr eq;
    int band;
    // Fixed for the action's lifetime, whereas band is rewritten by perform() and undo() as
    // indices change.
    const bool isAdd;
    double frequency, gainDb, q = 1.0;
    int type = 0;
    bool enabled = true;
};

// The overlay -----------------------------------------------------------------------------------

FilterDragOverlay::FilterDragOverlay (Processor* p, ProcessorFilterStatistics::Ptr statistics)
    : OtherListener (p, 4), eq (std::move (statistics)), processor (p), spectrum (std::make_unique<FFTDisplay> (*this)),
      graph (eq->getNumFilterBands())
{
    // Added before the graph, which puts it behind the graph's curve; the graph is made non-opaque
    // with a transparent colour below so that the spectrum shows through.
    addAndMakeVisible (*spectrum);
    // Spectrum and graph let the mouse through, so clicks beside a handle reach the overlay's own
    // mouse methods.
    spectrum->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (graph);
    graph.setInterceptsMouseClicks (false, false);
    graph.setOpaque (false);
    graph.setUseCustomColours (true);
    graph.setColour (1024, juce::Colours::transparentBlack);
    graph.setGainRange (gainRange);

    setLookAndFeel (&popupLookAndFeel);

    // This order matters: updateFilters() sets numFilters and creates the graph bands and handles
    // that the next two calls loop over. The positions are computed again in resized(), once the
    // graph has a size.
    updateFilters();
    updateCoefficients();
    updatePositions();
    startTimer (50);
}

FilterDragOverlay::~FilterDragOverlay()
{
    stopTimer();
    // Handles and spectrum go before the look-and-feel is cleared: that call runs
    // lookAndFeelChanged() once more, which is why it tests the spectrum for null. The
    // look-and-feel itself is a member, so the component has to let go of it before the members
    // are destroyed.
    handles.clear();
    spectrum = nullptr;
    setLookAndFeel (nullptr);
}

void FilterDragOverlay::setGainRange (double rangeDb)
{
    gainRange = juce::jlimit (1.0, 36.0, rangeDb);
    graph.setGainRange (gainRange);
    // A handle's height depends on the range as well as on the gain, so the handles are placed
    // anew even though no attribute changed.
    updatePositions();
}

void FilterDragOverlay::addFilterToGraph (int band, int kind)
{
    // Kinds from 2 up are shifted to the graph's own numbering of equaliser bands: kind 4, a peak,
    // becomes 2.
    if (kind < 2)
        graph.addFilter (kind);
    else
        graph.addEqBand (kind - 2);

    // The band just added is the graph's last one. It takes its state and coefficients from the
    // filter band passed in, so calls have to come in band order for the two indices to agree.
    const int i = graph.getNumBands() - 1;
    graph.setBandEnabled (i, getEqAttribute (Stats::Enabled, band, 1.0f) > 0.5f);

    // A module that has no sample rate yet reports 0 or less, and 44100 then stands in so that the
    // curve can be drawn.
    if (auto* p = processor.get())
        graph.setCoefficients (i, p->getSampleRate() > 0.0 ? p->getSampleRate() : 44100.0, eq->getCoefficients (band));
}

void FilterDragOverlay::addDragComponent (int band)
{
    // The owned array deletes the handle later. Bands have to be added in ascending order, because
    // getHandle() and mouseDrag() look a handle up by its place in the array.
    addAndMakeVisible (handles.add (new FilterDragComponent (*this, band)));
    selectDragComponent (band, juce::dontSendNotification);
    updatePositions();
}

void FilterDragOverlay::updateFilters()
{
    if (processor == nullptr)
        return;

    numFilters = eq->getNumFilterBands();

    // The rebuild deletes every handle, including one being dragged or showing its menu, so it is
    // limited to a changed count. Other attribute changes keep the handles alive.
    if (numFilters != handles.size())
    {
        graph.clearBands();
        handles.clear();

        for (int i = 0; i < numFilters; ++i)
        {
            // Each band starts as a peak whatever its type; the shape drawn comes from the
            // coefficients, which is why a change of type needs no rebuild.
            addFilterToGraph (i, 4);
            addDragComponent (i);
        }
    }

    if (numFilters == 0)
        graph.repaint();
}

void FilterDragOverlay::updateCoefficients()
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    const double sr = p->getSampleRate() > 0.0 ? p->getSampleRate() : 44100.0;

    // Limited by both counts, since the graph's bands and numFilters are changed in separate
    // steps.
    for (int i = 0; i < juce::jmin (numFilters, graph.getNumBands()); ++i)
        graph.setCoefficients (i, sr, eq->getCoefficients (i));
}

void FilterDragOverlay::updateEnabledStates()
{
    // Not under the eq's band lock: the module's attribute reads take that lock themselves, and a
    // second read entry waits behind a writer that waits for the first, which never ends.
    const int n = eq->getNumFilterBands();

    // A band may already be gone while the graph still has it, as otherChange() calls this before
    // updateFilters(). When 4 bands become 3, graph band 3 is shown disabled until the rebuild.
    for (int i = 0; i < juce::jmin (numFilters, graph.getNumBands()); ++i)
        graph.setBandEnabled (i, i < n && getEqAttribute (Stats::Enabled, i, 1.0f) > 0.5f);

    graph.repaint();
}

void FilterDragOverlay::updatePositions()
{
    // A handle that is pressed, dragged or showing its menu stays where it is. Otherwise the
    // attribute change caused by a drag would move the handle under the mouse.
    for (auto* h : handles)
        if (!h->down && !h->draggingNow && !h->menuShown)
            h->setBounds (juce::Rectangle<int> (handleSize, handleSize).withCentre (getDragPosition (h->index)));

    repaint();
}

juce::Point<int> FilterDragOverlay::getDragPosition (int band) const
{
    if (processor == nullptr || !juce::isPositiveAndBelow (band, eq->getNumFilterBands()))
        return {};

    const float h = (float) graph.getHeight();
    const float x = graph.freqToX (getEqAttribute (Stats::Freq, band, 1000.0f));

    float y;
    // The statistics decide what vertical dragging controls. Gain is placed on the graph's dB
    // scale; any other parameter is placed on the Q range, with higher values further up: 9.0 at
    // the top, 1.0 halfway and 0.3 at the bottom.
    const int v = eq->getParameterForDragAction (Stats::DragY);

    if (v == Stats::Gain)
        y = graph.gainToY (getEqAttribute (Stats::Gain, band, 0.0f), (float) gainRange);
    else
        y = h *
            (1.0f - (float) qRange.convertTo0to1 (juce::jlimit (0.3, 9.0, (double) getEqAttribute (v, band, 1.0f))));

    // The graph is inset by offset, so its coordinates are shifted into the overlay's.
    // getFrequencyAt() and getGainAt() subtract the same amount.
    return { juce::roundToInt (x) + offset, juce::roundToInt (y) + offset };
}

double FilterDragOverlay::getFrequencyAt (juce::Point<float> pos) const
{
    return graph.xToFreq (pos.x - (float) offset);
}

double FilterDragOverlay::getGainAt (juce::Point<float> pos) const
{
    const float h = (float) graph.getHeight();

    // Before the first layout the graph has no height, and dividing by it would give no usable
    // gain.
    if (h <= 0.0f)
        return 0.0;

    // The top of the graph is +gainRange and the bottom -gainRange. With 24 dB, a graph 200 high
    // and y at 62, the proportion is (62 - 12) / 200 = 0.25 and the gain 24 - 48 * 0.25 = 12 dB.
    // Points above or below the graph give the limits.
    return gainRange - 2.0 * gainRange * juce::jlimit (0.0, 1.0, (double) ((pos.y - (float) offset) / h));
}

void FilterDragOverlay::selectDragComponent (int band, juce::NotificationType n)
{
    selectedIndex = band;

    // With -1 the index is cleared, but the handles keep their selected flags and nobody is told,
    // so the last band stays highlighted after the mouse is released.
    if (band != -1)
    {
        for (auto* h : handles)
            h->setSelected (h->index == band);

        // Loops over a copy, so a listener can add or remove listeners from its callback; one
        // deleted meanwhile reads as null and is skipped. Listeners are called whatever n is, as n
        // goes to the broadcaster alone.
        for (auto& l : juce::Array<juce::WeakReference<Listener>> (listeners))
            if (auto* listener = l.get())
                listener->bandSelected (band);

        eq->eventBroadcaster.sendMessage (n, "BandSelected", band);
    }

    repaint();
}

float FilterDragOverlay::getEqAttribute (int parameterType, int band, float defaultValue) const
{
    const int i = eq->getParameterIndex (band, parameterType);
    auto* p = processor.get();
    // The default stands in both for a parameter the band does not have and for a module that no
    // longer exists.
    return i >= 0 && p != nullptr ? p->getAttribute (i) : defaultValue;
}

void FilterDragOverlay::setEqAttribute (int parameterType, int band, float value)
{
    const int i = eq->getParameterIndex (band, parameterType);
    auto* p = processor.get();

    if (i < 0 || p == nullptr)
        return;

    // The undo event gets the current value along with the new one, so each call is an undoable
    // step of its own, including each mouse move of a drag.
    if (undoManager != nullptr)
        undoManager->perform (new UndoableControlEvent (p, i, p->getAttribute (i), value));
    else
        p->setAttribute (i, value, juce::sendNotificationAsync);
}

void FilterDragOverlay::addFilterBand (double frequency, double gainDb)
{
    if (undoManager != nullptr)
        undoManager->perform (new FilterResizeAction (eq, -1, true, frequency, gainDb));
    else
        eq->addFilterBand (-1, frequency, juce::Decibels::decibelsToGain (gainDb));
}

void FilterDragOverlay::removeBand (int band)
{
    if (undoManager != nullptr)
        undoManager->perform (new FilterResizeAction (eq, band, false, 0.0, 0.0));
    else
        eq->removeFilterBand (band);
}

void FilterDragOverlay::fillPopupMenu (juce::PopupMenu& m, int band)
{
    // Band -1 stands for the background, here and in popupMenuAction().
    if (band == -1)
    {
        if (allowFilterResizing)
            m.addItem (DeleteAllBands, "Delete all bands");

        // The tick shows the analyser's present state, and choosing the item flips it. Modes 1 and
        // 2 leave the item out.
        if (auto* fft = eq->getFFTBuffer(); fft != nullptr && spectrumAnalyserMode == 0)
            m.addItem (EnableSpectrumAnalyser, "Enable Spectrum Analyser", true, fft->isActive());

        m.addItem (Cancel, "Cancel");
        return;
    }

    if (!juce::isPositiveAndBelow (band, eq->getNumFilterBands()))
        return;

    bool added = false;

    if (allowFilterResizing)
    {
        m.addItem (DeleteBand, "Delete Band");
        added = true;
    }

    if (eq->getParameterIndex (band, Stats::Enabled) >= 0)
    {
        m.addItem (EnableBand, "Enable Band", true, getEqAttribute (Stats::Enabled, band, 1.0f) > 0.5f);
        added = true;
    }

    if (added)
        m.addSeparator();

    m.addSectionHeader ("Select Type");
    const auto types = eq->getTypeList();
    // Without a type parameter this is -1, which matches no entry, so nothing is ticked.
    const int current = (int) getEqAttribute (Stats::Type, band, -1.0f);

    const Factory icons;

    for (int i = 0; i < types.size(); ++i)
    {
        juce::PopupMenu::Item item (types[i]);
        // Type i gets the ID 8000 + i, which popupMenuAction() turns back into i. Up to 1000 types
        // fit before the IDs would reach DeleteBand at 9000.
        item.setID (SetTypeOffset + i).setTicked (i == current);

        // A type without an icon gives an empty path and is listed by name alone.
        if (auto icon = icons.createPath (types[i]); !icon.isEmpty())
        {
            auto d = std::make_unique<juce::DrawablePath>();
            d->setPath (icon);
            d->setFill (juce::Colours::white.withAlpha (0.8f));
            item.setImage (std::move (d));
        }

        m.addItem (std::move (item));
    }

    m.addSeparator();
    m.addItem (Cancel, "Cancel");
}

void FilterDragOverlay::popupMenuAction (int result, int band)
{
    if (band == -1)
    {
        if (result == DeleteAllBands)
        {
            // Statistics that cannot remove bands would keep the count: stop as soon as a
            // removal does not lower it.
            for (int n = eq->getNumFilterBands(); n > 0;)
            {
                // Index 0 is removed each time because the remaining bands move down. With an undo
                // manager each removal is an action of its own.
                removeBand (0);
                const int now = eq->getNumFilterBands();

                if (now >= n)
                    break;

                n = now;
            }
        }
        else if (result == EnableSpectrumAnalyser)
        {
            if (auto* fft = eq->getFFTBuffer())
            {
                // The new state is worked out before the switch, so the buffer and the broadcast
                // message get the same value.
                const bool on = !fft->isActive();
                fft->setActive (on);
                eq->eventBroadcaster.sendMessage (juce::sendNotificationSync, "FFTEnabled", on);
            }
        }

        return;
    }

    // Checked again although the menu was built for a valid band: it is shown asynchronously, and
    // the band may be gone by the time an item is chosen. A result of 0 means the menu was
    // dismissed.
    if (!juce::isPositiveAndBelow (band, eq->getNumFilterBands()) || result == 0 || result == Cancel)
        return;

    // Whatever is neither delete nor enable is taken as a type: 8002 selects type 2. Enabling
    // flips the value with 1 - x.
    if (result == DeleteBand)
        removeBand (band);
    else if (result == EnableBand)
        setEqAttribute (Stats::Enabled, band, 1.0f - getEqAttribute (Stats::Enabled, band, 1.0f));
    else
        setEqAttribute (Stats::Type, band, (float) (result - SetTypeOffset));
}

void FilterDragOverlay::otherChange (Processor*)
{
    // Works on the old set of graph bands; updateFilters() may then replace them, and the handles
    // are placed last so that new ones are included.
    updateEnabledStates();
    updateFilters();
    updatePositions();
}

void FilterDragOverlay::setSpectrumAnalyserMode (int mode)
{
    spectrumAnalyserMode = mode;
    // Mode 1 keeps the spectrum visible and differs from mode 0 just in the menu.
    spectrum->setVisible (mode != 2);
}

void FilterDragOverlay::timerCallback()
{
    // Runs every 50 ms, so the curve follows coefficient changes that arrive without a
    // notification.
    updateCoefficients();
    graph.repaint();

    if (spectrum->isVisible() && spectrum->isShowingSpectrum())
        spectrum->repaint();
}

void FilterDragOverlay::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    // Gain is shown with one decimal, while the frequency is cut to whole Hz: 999.7 reads as 999.
    setTooltip (juce::String (getGainAt (pos), 1) + " dB / " + juce::String ((int) getFrequencyAt (pos)) + " Hz");
}

void FilterDragOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;

    // Ctrl-click counts as a right click. It returns even when the menu is switched off, so a
    // right click on the background does not add a band.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (!allowContextMenu)
            return;

        juce::PopupMenu m;
        m.setLookAndFeel (&popupLookAndFeel);
        fillPopupMenu (m, -1);

        // Shown asynchronously: a modal menu runs a nested message loop inside the host's
        // mouse event, in which the host may close the editor under it.
        juce::Component::SafePointer<FilterDragOverlay> safe (this);
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                         [safe] (int result)
                         {
                             if (safe != nullptr)
                                 safe->popupMenuAction (result, -1);
                         });
        return;
    }

    if (allowFilterResizing)
    {
        addFilterBand (getFrequencyAt (e.position), getGainAt (e.position));
        return;
    }

    int nearest = std::numeric_limits<int>::max();

    // The first pass finds the smallest horizontal distance, the second passes the press on to the
    // handle that has it. Height plays no part, and handles at the same distance each receive the
    // press.
    for (auto* h : handles)
        nearest = juce::jmin (nearest, std::abs (h->getX() - e.x));

    for (auto* h : handles)
    {
        if (std::abs (h->getX() - e.x) == nearest)
        {
            selectDragComponent (h->index, juce::sendNotificationSync);
            h->mouseDown (e.getEventRelativeTo (h));
        }
    }
}

void FilterDragOverlay::mouseDrag (const juce::MouseEvent& e)
{
    // A drag that began on the background keeps coming to the overlay, so it is forwarded in the
    // handle's coordinates. After a click that added a band, the rebuild leaves the last handle
    // selected and the same press can go on moving it. With -1 the array returns null and nothing
    // moves.
    if (auto* h = handles[selectedIndex])
        h->mouseDrag (e.getEventRelativeTo (h));
}

void FilterDragOverlay::mouseUp (const juce::MouseEvent&)
{
    selectDragComponent (-1, juce::sendNotificationSync);
}

void FilterDragOverlay::paint (juce::Graphics& g)
{
    g.fillAll (findColour (bgColour, true));
}

void FilterDragOverlay::paintOverChildren (juce::Graphics& g)
{
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    // A look-and-feel without handle drawing is no error; the built-in drawing is used instead.
    if (methods == nullptr)
        methods = &defaultDrawing;

    FilterDragComponent* last = nullptr;

    // Picks the first handle that is selected, hovered or dragged and draws it after the others,
    // so that it stays on top where handles overlap. Hover and press do not count while its menu
    // is open.
    for (auto* h : handles)
        if (last == nullptr && (h->selected || (!h->menuShown && (h->over || h->down || h->draggingNow))))
            last = h;

    auto draw = [&] (FilterDragComponent* h)
    {
        // The handles have no paint method of their own: the overlay gathers a band's state here
        // and hands it to the drawing method. An open menu hides both hover and drag.
        DragData d;
        d.selected = h->selected;
        d.enabled = getEqAttribute (Stats::Enabled, h->index, 1.0f) > 0.5f;
        d.drag = !h->menuShown && (h->down || h->draggingNow);
        d.hover = !h->menuShown && h->over;
        d.frequency = getEqAttribute (Stats::Freq, h->index, 0.0f);
        d.q = getEqAttribute (Stats::Q, h->index, 1.0f);
        d.gain = getEqAttribute (Stats::Gain, h->index, 0.0f);
        d.type = eq->getTypeName ((int) getEqAttribute (Stats::Type, h->index, 0.0f));
        methods->drawFilterDragHandle (g, *this, h->index, h->getBounds().toFloat(), d);
    };

    for (auto* h : handles)
        if (h != last)
            draw (h);

    if (last != nullptr)
        draw (last);
}

void FilterDragOverlay::resized()
{
    // Each amount equals the handle's size, so a handle has to stay wholly inside the overlay. Its
    // centre therefore keeps 12 pixels from the border, which is the edge of the graph.
    constrainer.setMinimumOnscreenAmounts (handleSize, handleSize, handleSize, handleSize);
    // Spectrum and graph share the same bounds, because the spectrum takes its x positions from
    // the graph.
    spectrum->setBounds (getLocalBounds().reduced (offset));
    graph.setBounds (getLocalBounds().reduced (offset));
    updatePositions();
}

void FilterDragOverlay::lookAndFeelChanged()
{
    // Not kept for any other look-and-feel: the editors would hold a look that may go away. The
    // spectrum then draws with its own default again (it draws nothing without one).
    auto* laf = &getLookAndFeel();
    // The false says that the graph does not own the look-and-feel.
    graph.setSpecialLookAndFeel (dynamic_cast<FilterGraph::LookAndFeelMethods*> (laf) != nullptr ? laf : nullptr,
                                 false);

    if (spectrum != nullptr)
        spectrum->setSpecialLookAndFeel (dynamic_cast<RingBufferComponentBase::LookAndFeelMethods*> (laf) != nullptr
                                             ? laf
                                             : spectrum->getOwnedLookAndFeel(),
                                         false);
}

void FilterDragOverlay::LookAndFeelMethods::drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& o, int index,
                                                                  juce::Rectangle<float> b, const DragData& d)
{
    const auto c = o.findColour (dragColour, true);
    // The visible box is 12 pixels wide (24 less 6 on either side), while the whole 24 remain the
    // area that reacts to the mouse and holds the number.
    const auto r = b.reduced (6.0f);

    g.setColour (c.contrasting().withAlpha ((juce::uint8) 0x4c));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (d.enabled ? c : c.withAlpha (0.3f));
    g.drawRoundedRectangle (r, 3.0f, d.selected ? 2.0f : 1.0f);
    g.setFont (o.font);
    g.drawText (juce::String (index), b, juce::Justification::centred);
}

// Handles -------------------------------------------------------------------------------------------

FilterDragOverlay::FilterDragComponent::FilterDragComponent (FilterDragOverlay& p, int i) : index (i), parent (p)
{
    setSize (handleSize, handleSize);
}

void FilterDragOverlay::FilterDragComponent::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    // Hover and press are read from the actual mouse state, as a handle may be created or
    // reselected without an enter or press event.
    over = isMouseOver (true);
    down = isMouseButtonDown (true);
}

void FilterDragOverlay::FilterDragComponent::mouseEnter (const juce::MouseEvent&)
{
    over = true;
    // The overlay draws the handles, so it is the overlay that has to be repainted.
    parent.repaint();
}

void FilterDragOverlay::FilterDragComponent::mouseExit (const juce::MouseEvent&)
{
    over = false;
    parent.repaint();
}

void FilterDragOverlay::FilterDragComponent::mouseDown (const juce::MouseEvent& e)
{
    if (parent.processor == nullptr)
        return;

    qAtMouseDown = parent.getEqAttribute (Stats::Q, index, 1.0f);

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (parent.allowContextMenu)
        {
            // The menu takes over the mouse, so hover and press are reset. menuShown then keeps
            // updatePositions() from moving the handle the menu belongs to.
            down = over = false;
            menuShown = true;
            parent.repaint();

            juce::PopupMenu m;
            m.setLookAndFeel (&parent.popupLookAndFeel);
            parent.fillPopupMenu (m, index);

            // Asynchronous for the same reason as the overlay's menu; the follow-up runs in
            // the callback.
            juce::Component::SafePointer<FilterDragComponent> safe (this);
            m.showMenuAsync (
                juce::PopupMenu::Options().withTargetComponent (this),
                [safe, band = index, overlay = juce::Component::SafePointer<FilterDragOverlay> (&parent)] (int result)
                {
                    // A changed band count may delete this handle while the menu is open. Handle
                    // and overlay are therefore tracked separately, and the choice still reaches
                    // the overlay with the band index captured at the start.
                    if (safe != nullptr)
                    {
                        safe->menuShown = false;
                        safe->over = safe->isMouseOver();
                    }

                    if (overlay != nullptr && result != 0)
                        overlay->popupMenuAction (result, band);
                });
        }
        else
        {
            // With the context menu switched off, a right click toggles the band instead.
            parent.setEqAttribute (Stats::Enabled, index, 1.0f - parent.getEqAttribute (Stats::Enabled, index, 1.0f));
        }
    }
    else
    {
        down = true;
        parent.selectDragComponent (index, juce::sendNotificationSync);
        dragger.startDraggingComponent (this, e);
        // Pressing a handle switches its band on, so that the drag can be heard.
        parent.setEqAttribute (Stats::Enabled, index, 1.0f);
    }

    parent.repaint();
    parent.updateEnabledStates();
}

void FilterDragOverlay::FilterDragComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (parent.processor == nullptr)
        return;

    auto& eq = *parent.eq;
    // Shift selects a different parameter for the vertical movement; either gesture may be mapped
    // to Q.
    const int v = eq.getParameterForDragAction (e.mods.isShiftDown() ? Stats::ShiftDrag : Stats::DragY);

    if (v == Stats::Q)
    {
        double d =
            (double) juce::roundToInt (e.position.y - e.mouseDownPosition.y) / juce::jmax (1, parent.getHeight());

        // Downward movement counts as positive and raises Q for a gain of 0 or more. For a cut, or
        // a band without gain, the sign is flipped so that upward movement raises it.
        if (parent.getEqAttribute (Stats::Gain, index, -1.0f) < 0.0f || eq.getParameterIndex (index, Stats::Gain) < 0)
            d = -d;

        // Works from the Q at the start, so rounding does not add up over the drag. In an overlay
        // 200 high, moving down 20 pixels on a boosted band gives 0.1, and a starting Q of 1.0
        // goes from position 0.5 to 0.6. The inner limit is needed because the wheel allows Q down
        // to 0.1, below this range.
        const double q = qRange.convertFrom0to1 (
            juce::jlimit (0.0, 1.0, d + qRange.convertTo0to1 (juce::jlimit (0.3, 9.0, (double) qAtMouseDown))));
        parent.setEqAttribute (Stats::Q, index, (float) q);
    }
    else
    {
        // Keeps the starting value current while the drag changes something else, for a Shift
        // press later in the same drag.
        qAtMouseDown = parent.getEqAttribute (Stats::Q, index, 1.0f);
    }

    if (e.mods.isShiftDown())
        return;

    if (!draggingNow)
    {
        if (!parent.allowFilterResizing)
            parent.setEqAttribute (Stats::Enabled, index, 1.0f);

        // Started here as well as in mouseDown(), since a drag forwarded by the overlay can reach
        // a handle that did not get the press.
        dragger.startDraggingComponent (this, e);
        draggingNow = true;
    }

    down = over = true;
    dragger.dragComponent (this, e, &parent.constrainer);

    // The handle has already been moved and constrained, so its centre is what sets the
    // attributes, not the raw mouse position.
    const auto centre = getBounds().getCentre().toFloat();
    parent.setEqAttribute (Stats::Freq, index, (float) juce::jlimit (20.0, 20000.0, parent.getFrequencyAt (centre)));

    if (v == Stats::Gain)
        parent.setEqAttribute (Stats::Gain, index, (float) parent.getGainAt (centre));

    parent.repaint();
}

void FilterDragOverlay::FilterDragComponent::mouseUp (const juce::MouseEvent&)
{
    if (parent.processor == nullptr)
        return;

    // Clearing the flags lets updatePositions() place the handle from the attributes again.
    down = draggingNow = false;
    parent.selectDragComponent (-1, juce::sendNotificationSync);
}

void FilterDragOverlay::FilterDragComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parent.processor == nullptr)
        return;

    // The reset takes precedence over whatever the statistics assign to a double click.
    if (parent.resetOnDoubleClick)
    {
        parent.setEqAttribute (Stats::Gain, index, 0.0f);
        parent.setEqAttribute (Stats::Enabled, index, 0.0f);
    }
    else if (!parent.allowFilterResizing && parent.eq->getParameterForDragAction (Stats::DoubleClick) == Stats::Enabled)
    {
        parent.setEqAttribute (Stats::Enabled, index, 1.0f - parent.getEqAttribute (Stats::Enabled, index, 1.0f));
    }

    parent.updateEnabledStates();
}

void FilterDragOverlay::FilterDragComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& d)
{
    if (parent.processor == nullptr)
        return;

    auto delta = d.deltaY;

    // For a boosted band the wheel direction is reversed, as in the Q drag.
    if (parent.getEqAttribute (Stats::Gain, index, 0.0f) > 0.0f)
        delta = -delta;

    // The wheel scales Q by at most 30 percent per event: a delta of 0.05 gives a factor of 1.2,
    // while 0.5 is held at 1.3.
    const float q = parent.getEqAttribute (Stats::Q, index, 1.0f) * juce::jlimit (0.7f, 1.3f, 1.0f + 4.0f * delta);
    parent.setEqAttribute (Stats::Q, index, juce::jlimit (0.1f, 8.0f, q));
}

} // namespace vezu
