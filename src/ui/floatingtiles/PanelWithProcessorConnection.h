// The base of the panels that show an editor or a display for one module of the module tree,
// named in the layout data by "ProcessorId" and "Index".
#pragma once

#include "engine/ProcessorChangeHandler.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/widgets/IndexComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

/** Finds its module by id from the root of the module tree, asks the derived class to build a
    content component for it and records every connection change as an undoable action in the
    main controller's module undo manager. Drops the connection when the module is deleted, and
    keeps its (hidden) module and index selectors up to date with the module tree.

    Message thread only. */
class PanelWithProcessorConnection : public FloatingTileContent,
                                     public juce::Component,
                                     public juce::ComboBox::Listener,
                                     public Processor::DeleteListener,
                                     public ProcessorChangeHandler::Listener
{
public:
    enum SpecialPanelIds
    {
        ProcessorId = FloatingTileContent::numPropertyIds,
        Index,
        FollowWorkspace,
        numSpecialPanelIds
    };

    /** The connection bar's icons: "workspace". */
    class Factory final : public PathFactory
    {
    public:
        juce::Path createPath (const juce::String& name) const override;
    };

    explicit PanelWithProcessorConnection (FloatingTile* parent);
    ~PanelWithProcessorConnection() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    virtual void beforeSelectorChange (juce::ComboBox*) {}
    // The panel's own description names it getAcceptedModuleType; the summaries call it
    // getProcessorTypeId and getConnectionTypeId.
    virtual juce::Identifier getAcceptedModuleType() const { return "unsupported"; }
    virtual juce::var getExtraUndoValue() const { return {}; }
    virtual void restoreExtraUndoValue (const juce::var&) {}

    /** The new content for the connected module, or null. The panel base's own description
        names these hooks buildContent, listSelectableModules and listSelectableIndexes; the
        descriptions of the panels that derive from it say createContentComponent, fillModuleList
        and fillIndexList, the effects' summary createConnectedContent and fillConnectableModuleIds. */
    virtual juce::Component* buildContent (int index) = 0;
    virtual void afterContentBuilt() {}
    virtual void listSelectableModules (juce::StringArray& ids) = 0;
    virtual void listSelectableIndexes (juce::StringArray&) {}

    /** True: content is built only while an index is chosen. */
    virtual bool usesIndexList() const { return false; }
    virtual bool followsWorkspaceModule (Processor* module, const juce::Identifier& typeId) const;

    /** The workspace button's state ("FollowWorkspace"). */
    bool isFollowingWorkspace() const { return workspaceButton.getToggleState(); }

    /** Does nothing while a connection is being made (a connection from inside one is dropped). */
    void connectWithUndo (Processor* module, int index);

    Processor* getConnectedProcessor() const { return connectedModule.get(); }
    juce::String getSelectedModuleId() const;
    int getCurrentIndex() const noexcept { return currentIndex; }
    juce::Component* getContent() const noexcept { return content.get(); }
    template <class T> T* getContent() const { return dynamic_cast<T*> (content.get()); }

    const juce::ComboBox& getModuleSelector() const noexcept { return moduleSelector; }
    VezuShapeButton& getWorkspaceButton() noexcept { return workspaceButton; }
    IndexComboBox& getIndexSelector() noexcept { return indexSelector; }

    void refreshModuleSelector();
    void refreshIndexSelector();

    void comboBoxChanged (juce::ComboBox* c) override;
    void processorDeleted (Processor* deleted) override;
    void updateChildEditorList (bool) override {}
    void moduleListChanged (EngineModule* changed, int eventType) override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    /** The root of the module tree of the tile's main controller, or null. */
    Processor* getRootModule() const;

    /** Appends the ids of the modules of type T below the root, depth first, in walk order. */
    template <class T> void fillModuleListWithType (juce::StringArray& ids) const
    {
        ids.addArray (ProcessorHelpers::getIdsOfType<T> (getRootModule()));
    }

private:
    class ProcessorConnection;

    void setConnectedModule (Processor* module);
    void rebuildContent();
    void refreshTitle();

    Factory iconFactory;
    VezuShapeButton workspaceButton{ "workspace", nullptr, iconFactory };
    bool connecting = false;
    GlobalVezuLookAndFeel selectorLookAndFeel;
    juce::ComboBox moduleSelector;
    IndexComboBox indexSelector;
    int currentIndex = -1;
    juce::WeakReference<Processor> connectedModule, selectedModule, listenedModule;
    std::unique_ptr<juce::Component> content;
    MainController* registeredAt = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PanelWithProcessorConnection)
};

} // namespace vezu
