// The "FrontendMacroPanel" panel: the connections of the eight macro controls in an editable
// table (macro, parameter, inversion, lower and upper limit); delete removes a connection.
#pragma once

#include "processors/synth/MacroControlBroadcaster.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "ui/floatingtiles/TableFloatingTileBase.h"

namespace vezu
{

class FrontendMacroPanel : public TableFloatingTileBase, public MacroControlBroadcaster::MacroConnectionListener
{
public:
    explicit FrontendMacroPanel (FloatingTile* parent);
    ~FrontendMacroPanel() override;

    static juce::Identifier getPanelId() { return "FrontendMacroPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** Rebuilds the row list from the macros in order; none while the interface drives no macros. */
    int getNumRows() override;

    void removeRow (int row) override;
    bool setRange (int row, juce::NormalisableRange<double> range) override;
    juce::NormalisableRange<double> getParameterRange (int row) const override;
    bool isRowValid (int row) const override;
    bool isInverted (int row) const override;
    juce::NormalisableRange<double> getFullRange (int row) const override;
    ValueToTextConverter getValueToTextConverter (int row) const override;
    void setInverted (int row, bool shouldBeInverted) override;
    juce::String getIndexName() const override { return "Source"; }
    juce::String getCellText (int row, int columnId) const override;

    void macroConnectionChanged (int macroIndex, Processor* p, int parameterIndex, bool wasAdded) override;

    void paint (juce::Graphics& g) override;

private:
    using Connection = MacroControlBroadcaster::MacroControlledParameterData;

    bool macrosEnabled() const;
    Connection* getRow (int row) const;

    /** The macro holding a connection to the row's module and attribute, or null. */
    MacroControlBroadcaster::MacroControlData* findMacroFor (const Connection& c) const;

    juce::WeakReference<MacroControlBroadcaster> macros;
    mutable SimpleReadWriteLock rowLock;
    juce::Array<juce::WeakReference<Connection>> rows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrontendMacroPanel)
};

} // namespace vezu
