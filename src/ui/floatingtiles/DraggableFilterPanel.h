// The "DraggableFilterPanel" panel: the draggable band editor over a module that keeps filter
// statistics, with the editor's switches, gain range and path style as panel properties.
#pragma once

#include "ui/complexdata/FilterDragOverlay.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

class FilterDragOverlay::Panel : public PanelWithProcessorConnection
{
public:
    enum SpecialPanelIds
    {
        AllowFilterResizing = PanelWithProcessorConnection::numSpecialPanelIds,
        AllowDynamicSpectrumAnalyser,
        UseUndoManager,
        ResetOnDoubleClick,
        AllowContextMenu,
        ShowLines,
        GainRange,
        PathType,
        PathMargin,
        numSpecialPanelIds
    };

    explicit Panel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "DraggableFilterPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    juce::Identifier getAcceptedModuleType() const override { return "CurveEq"; }
    juce::Component* buildContent (int index) override;
    void listSelectableModules (juce::StringArray& ids) override;

    FilterDragOverlay* getOverlay() const { return getContent<FilterDragOverlay>(); }
};

} // namespace vezu
