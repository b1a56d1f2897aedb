/*
 * Binds a panel to the first module of one type and forwards that module to neighbouring panels. A
 * preset load runs newPresetLoaded, which connects this panel; connectSameTypePanels, called once
 * the content is built, does the forwarding.
 */
#include "ui/floatingtiles/GlobalConnectorPanel.h"

#include "control/ModuleHost.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/core/ProcessorIterator.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"

namespace vezu
{

template <class ModuleType>
GlobalConnectorPanel<ModuleType>::GlobalConnectorPanel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    if (auto* host = getModuleHost())
    {
        // The host is remembered so that the destructor unregisters from the same one.
        registeredAt = host;
        host->getLockFreeDispatcher().addPresetLoadListener (this);
    }
}

template <class ModuleType> GlobalConnectorPanel<ModuleType>::~GlobalConnectorPanel()
{
    if (registeredAt != nullptr)
        registeredAt->getLockFreeDispatcher().removePresetLoadListener (this);
}

template <class ModuleType>
bool GlobalConnectorPanel<ModuleType>::followsWorkspaceModule (Processor* module, const juce::Identifier&) const
{
    // The type id is ignored; the cast alone decides whether the module fits.
    return isFollowingWorkspace() && dynamic_cast<ModuleType*> (module) != nullptr;
}

template <class ModuleType> void GlobalConnectorPanel<ModuleType>::newPresetLoaded()
{
    auto* root = getRootModule();

    if (root == nullptr)
        return;

    ProcessorIterator<ModuleType> it (root);

    // With no module of this type the existing connection is left untouched.
    if (auto* first = it.getNextProcessor())
        connectWithUndo (first, getCurrentIndex());
}

template <class ModuleType>
void GlobalConnectorPanel<ModuleType>::connectSameTypePanels (const juce::Identifier& typeId)
{
    auto* tile = getParentShell();
    auto* container = tile != nullptr ? tile->getParentContainer() : nullptr;
    auto* containerTile = container != nullptr ? container->getParentShell() : nullptr;

    if (containerTile == nullptr)
        return;

    // Panels keep their own index, but a negative one is raised: -1 becomes 0 and 3 stays 3.
    for (auto* panel : FloatingTile::collectPanels<PanelWithProcessorConnection> (containerTile))
        if (panel != this && panel->getAcceptedModuleType() == typeId)
            panel->connectWithUndo (getConnectedProcessor(), juce::jmax (panel->getCurrentIndex(), 0));
}

// The member definitions live in this source file, so each further module type needs its own line
// here and in the header.
template class GlobalConnectorPanel<ModulatorSampler>;

} // namespace vezu
