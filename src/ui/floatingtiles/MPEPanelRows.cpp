// The rows of the MPE panel's list: one per connected modulator and the add row.

#include "ui/floatingtiles/MPEPanel.h"

#include "processors/modulators/types/MPEModulator.h"

namespace vezu
{

using Row = MPEPanel::Model::Row;
using LastRow = MPEPanel::Model::LastRow;

namespace
{
// Combo box ids, starting at 1 because JUCE uses 0 for "nothing selected". The order matters:
// refresh() adds 3 for the bipolar twin of an entry, and comboBoxChanged() gets the voice mode
// back with (id - 1) % 3.
enum ModeItems
{
    Polyphonic = 1,
    Legato,
    Retrigger,
    PolyphonicBipolar,
    LegatoBipolar,
    RetriggerBipolar
};
} // namespace

// Builds the controls for the modulation mode the modulator has now: the mode decides the entries
// of the mode box and the slider ranges, and neither is rebuilt later. The row listens for the
// modulator's custom changes, which end in refresh().
Row::Row (MPEModulator* m, MPEPanel::LookAndFeel& l)
    : Processor::OtherListener (m, Processor::CustomChange), modulator (m), laf (l)
{
    curvePreview.setEditedTable (m != nullptr ? m->getGestureTable() : nullptr);
    curvePreview.setEnabled (false);
    curvePreview.setUseCustomColours (true);
    // Background and line are transparent, which leaves just the filled curve visible.
    curvePreview.setColour (TableEditor::bgColour, juce::Colours::transparentBlack);
    curvePreview.setColour (TableEditor::lineColour, juce::Colours::transparentBlack);
    curvePreview.setColour (TableEditor::fillColour, laf.fillColour);

    gestureSelector.addItemList ({ "Press", "Slide", "Glide", "Stroke", "Lift" }, 1);
    gestureSelector.setup (m, MPEModulator::GestureCC, "Gesture");

    MPEPanel::Factory f;
    auto cross = f.createPath ("delete");
    deleteButton.setShape (cross, false, true, false);
    deleteButton.addListener (this);

    modeSelector.addItem ("Polyphonic", Polyphonic);
    modeSelector.addItem ("Legato", Legato);
    modeSelector.addItem ("Retrigger", Retrigger);

    const auto mode = m != nullptr ? m->getMode() : Modulation::GainMode;

    // The bipolar entries exist in pan mode alone; refresh() tests the same mode before it selects
    // one of them.
    if (mode == Modulation::PanMode)
    {
        modeSelector.addItem ("Polyphonic Bipolar", PolyphonicBipolar);
        modeSelector.addItem ("Legato Bipolar", LegatoBipolar);
        modeSelector.addItem ("Retrigger Bipolar", RetriggerBipolar);
    }

    modeSelector.addListener (this);

    juce::NormalisableRange<double> timeRange (0.0, 2000.0, 0.1);
    // Puts 200 in the middle of the slider, so half of its travel covers 0 to 200 and the other
    // half 200 to 2000.
    timeRange.setSkewForCentre (200.0);
    smoothingSlider.setup (m, MPEModulator::SmoothingTime, "Smoothing");
    smoothingSlider.setModeWithRange (DiVivada::Time, timeRange);

    defaultSlider.setup (m, MPEModulator::DefaultValue, "Default");
    intensitySlider.setup (m, MPEModulator::SmoothedIntensity, "Intensity");
    const auto percent = DiVivada::getRangeForMode (DiVivada::NormalizedPercentage);

    switch (mode)
    {
    case Modulation::GainMode:
    case Modulation::GlobalMode:
        defaultSlider.setModeWithRange (DiVivada::NormalizedPercentage, percent);
        intensitySlider.setModeWithRange (DiVivada::NormalizedPercentage, percent);
        break;
    // Pitch is set in semitones, up to an octave either way. As the range crosses zero, the
    // look-and-feel draws these bars from the middle.
    case Modulation::PitchMode:
        defaultSlider.setModeWithRange (DiVivada::Linear, { -12.0, 12.0, 0.01 });
        intensitySlider.setModeWithRange (DiVivada::Linear, { -12.0, 12.0, 0.01 });
        defaultSlider.setTextValueSuffix (" st.");
        intensitySlider.setTextValueSuffix (" st.");
        break;
    case Modulation::PanMode:
        defaultSlider.setModeWithRange (DiVivada::Pan, DiVivada::getRangeForMode (DiVivada::Pan));
        intensitySlider.setModeWithRange (DiVivada::Pan, DiVivada::getRangeForMode (DiVivada::Pan));
        break;
    default:
        defaultSlider.setModeWithRange (DiVivada::NormalizedPercentage, percent);
        break;
    }

    meter.setRange (0.0, 1.0, 0.01);
    // The meter is a display: timerCallback() feeds it, and being disabled it shows no number.
    meter.setEnabled (false);

    for (auto* s : { static_cast<juce::Slider*> (&smoothingSlider), static_cast<juce::Slider*> (&defaultSlider),
                     static_cast<juce::Slider*> (&intensitySlider), &meter })
    {
        s->setSliderStyle (juce::Slider::LinearBar);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }

    // The look-and-feel belongs to the panel and is merely borrowed here, so the destructor takes
    // it off again. That loop walks the children, so a control that gets the look-and-feel must
    // also be added as a child.
    for (auto* c :
         std::initializer_list<juce::Component*>{ &curvePreview, &gestureSelector, &deleteButton, &modeSelector,
                                                  &smoothingSlider, &defaultSlider, &intensitySlider, &meter })
    {
        c->setLookAndFeel (&laf);
        addAndMakeVisible (c);
    }

    // Clicks beside the controls reach the list's row, which selects it and opens the menu.
    setInterceptsMouseClicks (false, true);

    // Refreshes the meter about 20 times a second.
    if (m != nullptr)
        startTimer (50);

    // Comes last because it selects an entry of the mode box and reads values into sliders whose
    // ranges must be set by then.
    refresh();
}

Row::~Row()
{
    stopTimer();
    modeSelector.removeListener (this);
    deleteButton.removeListener (this);

    // Runs while the controls still exist; as members they are destroyed after this body.
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
}

// Null once the processor is deleted, as the reference is weak. Callers check this each time
// instead of keeping the pointer.
MPEModulator* Row::getModulator() const
{
    return dynamic_cast<MPEModulator*> (modulator.get());
}

// Hands out the column widths from left to right, cutting them to the space left, so a narrow row
// shrinks its last columns to nothing. At 800 by 30, the mode box gets x = 182 and width 96, the
// columns end at 710, and the delete button is 14 by 14 at x = 778.
void Row::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = juce::jmin (w, columnWidths[0]);
    auto x = c;
    const auto g = juce::jmin (w - x, columnWidths[1]);
    gestureSelector.setBounds (x, 0, g, h);
    x += g;

    juce::Component* columns[] = { &modeSelector,    &curvePreview,  &intensitySlider,
                                   &smoothingSlider, &defaultSlider, &meter };

    for (int i = 0; i < 6; ++i)
    {
        // Index 0 is the name and 1 the gesture box, both placed above, hence i + 2.
        const auto cw = juce::jmin (w - x, columnWidths[i + 2]);
        columns[i]->setBounds (x + 2, 2, juce::jmax (cw - 4, 0), juce::jmax (h - 4, 0));
        x += cw;
    }

    const auto r = juce::jmin (w - x, h);
    deleteButton.setBounds (w - r + 8, 8, juce::jmax (r - 16, 0), juce::jmax (h - 16, 0));
}

void Row::paint (juce::Graphics& g)
{
    auto* m = getModulator();

    if (m == nullptr)
        return;

    auto colour = laf.textColour;

    // A bypassed modulator keeps its row, with a dimmed name.
    if (m->isBypassed())
        colour = colour.withMultipliedAlpha (0.4f);

    g.setColour (colour);
    g.setFont (laf.font);
    g.drawText (MidiControllerAutomationHandler::MPEData::getReadableName (m->getId()),
                juce::Rectangle<int> (0, 0, juce::jmin (getWidth(), columnWidths[0]), getHeight()),
                juce::Justification::centred, true);
}

// Copies the modulator's state into the controls, never the other way round. It runs at
// construction and after each custom change.
void Row::refresh()
{
    gestureSelector.updateValue();
    smoothingSlider.updateValue();
    defaultSlider.updateValue();
    intensitySlider.updateValue();

    auto* m = getModulator();

    if (m == nullptr)
        return;

    // Attributes are floats used as switches, with 0.5 as the threshold. Monophonic and Retrigger
    // both on give 3, and a bipolar pan modulator then gets 6.
    int entry = Polyphonic;

    if (m->getAttribute (EnvelopeModulator::Monophonic) > 0.5f)
        entry = m->getAttribute (EnvelopeModulator::Retrigger) > 0.5f ? Retrigger : Legato;

    if (m->isBipolar() && m->getMode() == Modulation::PanMode)
        entry += 3;

    // Without dontSendNotification, this would call comboBoxChanged() and write the displayed
    // state back to the modulator.
    modeSelector.setSelectedId (entry, juce::dontSendNotification);

    const auto enabled = !m->isBypassed();
    intensitySlider.setEnabled (enabled);
    smoothingSlider.setEnabled (enabled);
    gestureSelector.setEnabled (enabled);
    repaint();
}

void Row::comboBoxChanged (juce::ComboBox* box)
{
    auto* m = getModulator();

    if (box != &modeSelector || m == nullptr)
        return;

    const auto n = modeSelector.getSelectedId();

    if (n <= 0)
        return;

    // Gain modulators keep their polarity untouched. In pan mode, ids 4 to 6 turn bipolar on and 1
    // to 3 turn it off.
    if (m->getMode() != Modulation::GainMode)
        m->setBipolar (n >= PolyphonicBipolar);

    // Drops the polarity from the id: 5 (Legato Bipolar) gives 4 % 3 = 1, the same case as 2
    // (Legato).
    switch ((n - 1) % 3)
    {
    case 0:
        m->setAttribute (EnvelopeModulator::Monophonic, 0.0f, juce::sendNotificationSync);
        break;
    case 1:
        // The first of the two attributes is set silently, so listeners are told once, when both
        // values are in place.
        m->setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
        m->setAttribute (EnvelopeModulator::Retrigger, 0.0f, juce::sendNotificationSync);
        break;
    default:
        m->setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
        m->setAttribute (EnvelopeModulator::Retrigger, 1.0f, juce::sendNotificationSync);
        break;
    }
}

void Row::buttonClicked (juce::Button* b)
{
    auto* m = getModulator();

    if (b != &deleteButton || m == nullptr)
        return;

    if (auto* panel = findParentComponentOfClass<MPEPanel>())
    {
        // Clears the panel's selection, whichever modulator it shows, before the disconnect
        // starts, so curve and plot don't stay on one that is going away.
        panel->setCurrentModulator (nullptr);
        panel->disconnect (m);
    }
}

void Row::timerCallback()
{
    // The timer keeps running after the modulator is gone; the meter then simply stops moving.
    if (auto* m = getModulator())
        meter.setValue (m->getDisplayValue(), juce::sendNotificationAsync);
}

bool Row::keyPressed (const juce::KeyPress& k)
{
    const auto code = k.getKeyCode();

    // Plain up and down keys move the list's selection even while a row has the focus. Other keys
    // return false and stay free for the parents.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && !k.getModifiers().isAnyModifierKeyDown())
        if (auto* lb = findParentComponentOfClass<juce::ListBox>())
            return lb->keyPressed (k);

    return false;
}

// Add row ---------------------------------------------------------------------------------------

LastRow::LastRow (MPEPanel& p) : panel (&p)
{
    addButton.setLookAndFeel (&p.getPanelLookAndFeel());
    addButton.addListener (this);
    addAndMakeVisible (addButton);
}

LastRow::~LastRow()
{
    addButton.removeListener (this);
    addButton.setLookAndFeel (nullptr);
}

// Readable names for display, while addModulator() fetches the ids. Both depend on the two lists
// having the same order, as a menu id is the index plus 1.
juce::StringArray LastRow::getMenuItems() const
{
    auto* p = panel.getComponent();
    auto* d = p != nullptr ? p->getMPEData() : nullptr;
    return d != nullptr ? d->getListOfUnconnectedModulators (true) : juce::StringArray();
}

void LastRow::addModulator (int r)
{
    auto* p = panel.getComponent();
    auto* d = p != nullptr ? p->getMPEData() : nullptr;

    if (d == nullptr || r <= 0)
        return;

    // The list is read at the time of the call, so r counts within the modulators unconnected now;
    // an r past its end does nothing.
    const auto ids = d->getListOfUnconnectedModulators (false);

    if (r <= ids.size())
        p->connect (ids[r - 1]);
}

void LastRow::buttonClicked (juce::Button*)
{
    auto* p = panel.getComponent();

    if (p == nullptr)
        return;

    juce::PopupMenu m;
    m.setLookAndFeel (&p->getPanelLookAndFeel());
    const auto names = getMenuItems();

    for (int i = 0; i < names.size(); ++i)
        m.addItem (i + 1, names[i]);

    // The panel outlives a refresh of the list that deletes this row while the menu is open.
    juce::Component::SafePointer<MPEPanel> safePanel (p);
    // The ids are fixed when the menu opens and copied into the callback. The result thus still
    // points at the entry the user saw, even if the set of unconnected modulators changes
    // meanwhile.
    const auto ids =
        p->getMPEData() != nullptr ? p->getMPEData()->getListOfUnconnectedModulators (false) : juce::StringArray();

    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                     [safePanel, ids] (int result)
                     {
                         // A result of 0 means the menu was closed without a choice.
                         if (auto* panelNow = safePanel.getComponent(); panelNow != nullptr && result > 0)
                             panelNow->connect (ids[result - 1]);
                     });
}

} // namespace vezu
