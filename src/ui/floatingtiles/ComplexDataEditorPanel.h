// The module-bound panels that edit or show one module's data: the table and slider-pack
// editors (the data object makes its own editor), the modulator plotter, and the panels whose
// displays are still to come, which list their modules and stay empty.
#pragma once

#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

/** Message thread only. */
class ComplexDataEditorPanel : public PanelWithProcessorConnection
{
public:
    using DataType = diza::ExternalData::DataType;

    ComplexDataEditorPanel (FloatingTile* parent, DataType type);

    /** The modules with at least one object of the kind, from the root down. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** The kind's name with the 1-based number per object ("Table1", "Table2", ...). */
    void listSelectableIndexes (juce::StringArray& names) override;

    bool usesIndexList() const override { return true; }

    /** The editor the object at the index makes, or null. */
    juce::Component* buildContent (int index) override;

    DataType getDataType() const noexcept { return dataType; }

private:
    const DataType dataType;
};

class TableEditorPanel final : public ComplexDataEditorPanel
{
public:
    explicit TableEditorPanel (FloatingTile* parent) : ComplexDataEditorPanel (parent, DataType::Table) {}

    static juce::Identifier getPanelId() { return "TableEditor"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
};

class SliderPackPanel final : public ComplexDataEditorPanel
{
public:
    explicit SliderPackPanel (FloatingTile* parent) : ComplexDataEditorPanel (parent, DataType::SliderPack) {}

    static juce::Identifier getPanelId() { return "SliderPackEditor"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
};

/** A plotter fed by the connected modulator. */
class PlotterPanel final : public PanelWithProcessorConnection
{
public:
    explicit PlotterPanel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "Plotter"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::Identifier getAcceptedModuleType() const override { return "LFO"; }

    /** The time-variant modulators, in tree order. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** A plotter; a modulator feeds it and it takes the panel's colours and font. */
    juce::Component* buildContent (int index) override;
};

/** The AHDSR envelope's graph: offers the AHDSR envelopes of the tree. */
class AhdsrEnvelope::Panel final : public PanelWithProcessorConnection
{
public:
    explicit Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent) {}

    static juce::Identifier getPanelId()
    {
        static const juce::Identifier id ("AHDSRGraph");
        return id;
    }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::Identifier getAcceptedModuleType() const override { return "AHDSR"; }

    void listSelectableModules (juce::StringArray& ids) override;

    /** A graph of the module's display buffer in the panel's background and item colours (its
        colours 0 ... 3), opaque with an opaque background. */
    juce::Component* buildContent (int) override;
};

/** The flexible envelope's graph: offers every module that owns external data and one index per
    display buffer; shows a buffer only when the flexible envelope writes it. */
class FlexAhdsrEnvelope::Panel final : public PanelWithProcessorConnection
{
public:
    explicit Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent) {}

    static juce::Identifier getPanelId()
    {
        static const juce::Identifier id ("FlexAHDSRGraph");
        return id;
    }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::Identifier getAcceptedModuleType() const override { return "FlexAHDSR"; }

    void listSelectableModules (juce::StringArray& ids) override;

    /** "DisplayBuffer #1", "DisplayBuffer #2", ... for the connected module's buffers. */
    void listSelectableIndexes (juce::StringArray& names) override;
    bool usesIndexList() const override { return true; }

    /** A graph of buffer index (negative: 0) when the flexible envelope's display type is on it. */
    juce::Component* buildContent (int index) override;
};

namespace ComplexDataPanels
{
/** "Plotter", "AHDSRGraph" or "FlexAHDSRGraph" with its
    starting colours (current and default); null for any other id. */
std::unique_ptr<FloatingTileContent> createModulePanel (const juce::Identifier& id, FloatingTile* tile);
} // namespace ComplexDataPanels

} // namespace vezu
