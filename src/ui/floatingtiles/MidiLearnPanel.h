// The "MidiLearnPanel" panel: the MIDI-learn assignments of the instance in an editable table
// (controller, parameter, inversion, lower and upper limit); delete removes an assignment.
#pragma once

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/floatingtiles/TableFloatingTileBase.h"

namespace vezu
{

// A table view of the MIDI automation handler's connections that holds no rows of its own. The
// table asks for rows through the overrides, edits go to the handler, and the handler's change
// message brings the table up to date. The panel is registered as a listener from constructor to
// destructor, so the handler has to outlive it.
class MidiLearnPanel : public TableFloatingTileBase, public SafeChangeListener
{
public:
    explicit MidiLearnPanel (FloatingTile* parent);
    ~MidiLearnPanel() override;

    static juce::Identifier getPanelId() { return "MidiLearnPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    int getNumRows() override;

    void removeRow (int row) override;
    bool setRange (int row, juce::NormalisableRange<double> range) override;
    juce::NormalisableRange<double> getParameterRange (int row) const override;
    bool isRowValid (int row) const override;
    bool isInverted (int row) const override;
    juce::NormalisableRange<double> getFullRange (int row) const override;
    ValueToTextConverter getValueToTextConverter (int row) const override;
    void setInverted (int row, bool shouldBeInverted) override;
    juce::String getIndexName() const override { return "CC #"; }
    juce::String getCellText (int row, int columnId) const override;

    // Refreshing is enough, because the row data is read from the handler anew.
    void changeListenerCallback (SafeChangeBroadcaster*) override { refreshTable(); }

private:
    MidiControllerAutomationHandler::AutomationData getRow (int row) const;

    // Not owned. Stays null when there is no module host.
    MidiControllerAutomationHandler* handler = nullptr;
};

} // namespace vezu
