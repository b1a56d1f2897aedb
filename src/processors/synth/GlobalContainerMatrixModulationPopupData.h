// The context-menu section of a control that is a modulation-matrix target: "Assign" lists the
// container's modulators not yet connected to the target, "Remove <name>" each connected one,
// then the container's custom edit items; the chosen item edits the container's matrix data.
//
// Threads: message thread (menu building and result handling).
#pragma once

#include "control/ControlledObject.h"
#include "processors/synth/ModulationMatrixHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class GlobalModulatorContainer;

/** A control whose modulation display follows matrix edits made through its popup menu:
    kind 0 after a connection was removed or added, then kind 1 after one was added. */
class ModulationDisplayRefresher
{
public:
    virtual ~ModulationDisplayRefresher() = default;
    virtual void refreshModulationDisplay (int kind) = 0;
};

/** What a control shows of its modulation in its popup menu. */
class ModulationPopupData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModulationPopupData>;

    ~ModulationPopupData() override = default;

    virtual void addToPopupMenu (juce::PopupMenu& m) = 0;

    /** True when the id belonged to this section. */
    virtual bool handlePopupResult (juce::Component* control, int itemId) = 0;
};

class GlobalContainerMatrixModulationPopupData final : public ModulationPopupData, public ControlledObject
{
public:
    enum ItemIds
    {
        firstOwnId = 9000,
        assignOffset = 10000,
        removeOffset = 11000,
        customOffset = 12000
    };

    GlobalContainerMatrixModulationPopupData (ModuleHost* host, GlobalModulatorContainer* container,
                                              const juce::String& targetId);

    bool isConnected (const juce::String& sourceName) const;

    void addToPopupMenu (juce::PopupMenu& m) override;
    bool handlePopupResult (juce::Component* control, int itemId) override;

    const juce::String& getTargetId() const noexcept { return targetId; }
    const juce::StringArray& getSourceNames() const noexcept { return sourceNames; }
    juce::ValueTree getMatrixData() const { return matrixData; }

private:
    juce::String targetId;
    juce::WeakReference<Processor> container;
    juce::ValueTree matrixData;
    juce::StringArray sourceNames;
    juce::StringArray removableSources;
};

} // namespace vezu
