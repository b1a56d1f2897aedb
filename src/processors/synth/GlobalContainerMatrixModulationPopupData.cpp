/*
 * Builds the menu entries that connect or disconnect one matrix target and turns the picked item
 * id back into a matrix edit. The modulator names are copied at construction, and a name's
 * position in that list is the source index used in the matrix. Building the menu also records
 * which sources can be removed, so a remove id only makes sense to the object that built the menu.
 */
#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"

#include "control/ModuleHost.h"
#include "processors/synth/GlobalModulatorContainer.h"

namespace vezu
{

// With a null container the matrix tree is invalid and the name list empty: the menu then shows a
// disabled Assign submenu and nothing to remove.
GlobalContainerMatrixModulationPopupData::GlobalContainerMatrixModulationPopupData (ModuleHost* host,
                                                                                    GlobalModulatorContainer* c,
                                                                                    const juce::String& target)
    : ControlledObject (host), targetId (target), container (c),
      matrixData (c != nullptr ? c->getMatrixData() : juce::ValueTree()),
      sourceNames (c != nullptr ? c->getGlobalModulatorIds() : juce::StringArray())
{
}

bool GlobalContainerMatrixModulationPopupData::isConnected (const juce::String& sourceName) const
{
    const auto index = sourceNames.indexOf (sourceName);

    for (const auto& c : matrixData)
        if ((int) c[MatrixIds::SourceIndex] == index && c[MatrixIds::TargetId].toString() == targetId)
            return true;

    return false;
}

void GlobalContainerMatrixModulationPopupData::addToPopupMenu (juce::PopupMenu& m)
{
    m.addSeparator();
    m.addSectionHeader ("Modulation for " + targetId);

    juce::PopupMenu assign;

    for (int i = 0; i < sourceNames.size(); ++i)
        if (!isConnected (sourceNames[i]))
            assign.addItem (assignOffset + i, sourceNames[i], true);

    m.addSubMenu ("Assign", assign, !sourceNames.isEmpty());

    removableSources.clear();

    for (const auto& name : sourceNames)
    {
        if (isConnected (name))
        {
            removableSources.add (name);
            // The id counts positions in removableSources, not in sourceNames: with sources A, B,
            // C and only C connected, C gets 11000 + 1 - 1 = 11000.
            m.addItem (removeOffset + removableSources.size() - 1, "Remove " + name, true);
        }
    }

    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
    {
        const auto& items = c->getCustomEditItems();

        if (items.size() > 1)
            m.addSeparator();

        for (int i = 0; i < items.size(); ++i)
            m.addItem (customOffset + i, items[i], true);
    }
}

bool GlobalContainerMatrixModulationPopupData::handlePopupResult (juce::Component* control, int itemId)
{
    if (itemId < firstOwnId)
        return false;

    auto* refresher = dynamic_cast<ModulationDisplayRefresher*> (control);

    auto* host = getModuleHost();

    if (itemId >= customOffset)
    {
        // The container is held weakly and may be gone by the time an item is picked; the id still
        // counts as handled then.
        if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
            if (juce::isPositiveAndBelow (itemId - customOffset, c->getCustomEditItems().size()))
                c->getEditBroadcaster().sendMessage (juce::sendNotificationSync, itemId - customOffset, targetId);

        return true;
    }

    if (itemId >= removeOffset && itemId < customOffset)
    {
        // Goes back from menu position to name to source index: 11000 gives entry 0, which is C in
        // the case above, and so index 2.
        const auto index = sourceNames.indexOf (removableSources[itemId - removeOffset]);
        ModulationMatrixHelpers::removeConnection (
            matrixData, host != nullptr ? host->getControlUndoManager() : nullptr, targetId, index);

        if (refresher != nullptr)
            refresher->refreshModulationDisplay (0);

        return true;
    }

    if (itemId >= assignOffset && itemId < removeOffset)
    {
        ModulationMatrixHelpers::getOrCreateConnection (matrixData, host, targetId, itemId - assignOffset);

        if (refresher != nullptr)
        {
            refresher->refreshModulationDisplay (0);
            refresher->refreshModulationDisplay (1);
        }
    }

    return true;
}

} // namespace vezu
