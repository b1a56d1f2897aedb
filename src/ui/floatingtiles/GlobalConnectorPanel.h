// "GlobalConnector" + a module type id: a thin panel that connects itself to the first module of
// its type (again after every preset load) and passes that connection on to the panels of its
// tile tree that accept the type. Instantiated once, for the sampler.
//
// Message thread only.
#pragma once

#include "engine/LockFreeDispatcher.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

class ModulatorSampler;

template <class ModuleType>
class GlobalConnectorPanel : public PanelWithProcessorConnection, public LockFreeDispatcher::PresetLoadListener
{
public:
    static constexpr int fixedHeight = 18;

    /** Registers for preset loads, which connects the panel to the first module at once. */
    explicit GlobalConnectorPanel (FloatingTile* parent);
    ~GlobalConnectorPanel() override;

    static juce::Identifier getPanelId() { return "GlobalConnector" + ModuleType::getClassType().toString(); }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    bool showTitleInPresentationMode() const override { return false; }
    int getFixedHeight() const override { return fixedHeight; }

    /** "Skip": a connector is never the target of another connector. */
    juce::Identifier getAcceptedModuleType() const override { return "Skip"; }
    juce::Component* buildContent (int) override { return new juce::Component(); }
    void afterContentBuilt() override { connectSameTypePanels (ModuleType::getClassType()); }
    void listSelectableModules (juce::StringArray& ids) override { fillModuleListWithType<ModuleType> (ids); }
    bool followsWorkspaceModule (Processor* module, const juce::Identifier& typeId) const override;

    void newPresetLoaded() override;

    /** Hands this panel's module to every panel below this tile's container (depth first) that
        accepts the type id, keeping its index (at least 0); nothing outside a container. */
    void connectSameTypePanels (const juce::Identifier& typeId);

private:
    ModuleHost* registeredAt = nullptr;
};

extern template class GlobalConnectorPanel<ModulatorSampler>;

} // namespace vezu
