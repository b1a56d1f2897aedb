// The script's handle on the modulation matrix of a global modulator container
// ("ScriptModulationMatrix"): reads and edits its connections, reports their changes, forwards
// the matrix editor's source selection and custom menu items, sets the target properties and
// saves the connections with every user preset under "MatrixData".
//
// Threads: methods run on the scripting thread (or the message thread while compiling), never
// on the audio thread. Edits of the connections go through the kill-state handler, so they
// never run while audio renders; script callbacks are always queued for the scripting thread.
#pragma once

#include "processors/core/UserPresetStateManager.h"
#include "processors/synth/DualRangeData.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <memory>

namespace vezu
{
class GlobalModulatorContainer;
class Processor;
class MainController;
} // namespace vezu

namespace vezu::ScriptingObjects
{

/** The script form of a matrix target's range record. */
namespace MatrixRanges
{
/** DualRangeData::fromVar with the network's range reader ("Inverted" included). */
DualRangeData fromVar (const juce::var& v);

/** The object fromVar reads back to the same record. */
juce::var toVar (const DualRangeData& d);

/** The input tree gets the input range and "TextConverter", the output tree the output range
    and "UseMidPositionAsZero"; without undo. */
void toValueTrees (const DualRangeData& d, juce::ValueTree input, juce::ValueTree output);
DualRangeData fromValueTrees (const juce::ValueTree& input, const juce::ValueTree& output);
} // namespace MatrixRanges

class ScriptModulationMatrix final : public ConstScriptingObject, public UserPresetStateManager
{
public:
    ScriptModulationMatrix (JavascriptProcessor* p, const juce::var& containerId);
    ~ScriptModulationMatrix() override;

    juce::Identifier getObjectTypeName() const override { return "ScriptModulationMatrix"; }
    bool objectExists() const override { return getContainer() != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** True when the edit was made or queued (the matrix then holds the connection, or to
        remove, does not); false for an unknown source and for a target that no slider or matrix
        modulator has (reported). */
    bool connect (const juce::String& sourceId, const juce::String& targetId, bool addConnection);
    bool canConnect (const juce::String& sourceId, const juce::String& targetId) const;

    /** Every connection of the target; an empty id removes all. */
    void clearAllConnections (const juce::String& targetId);

    const juce::StringArray& getSourceList() const noexcept { return sourceList; }
    const juce::StringArray& getTargetList() const noexcept { return targetList; }

    juce::String getTargetId (const juce::var& componentOrName) const;
    juce::var getComponent (const juce::String& targetId) const;

    juce::String toBase64() const;

    /** Text that does not decode, or bytes that do not expand to a value tree, change nothing. */
    void fromBase64 (const juce::String& text);

    void setConnectionCallback (const juce::var& f);
    void setEditCallback (const juce::var& items, const juce::var& f);
    void setCurrentlySelectedSource (const juce::String& sourceId);
    void setSourceSelectionCallback (const juce::var& f);
    void setMatrixModulationProperties (const juce::var& properties);
    juce::var getMatrixModulationProperties() const;

    // User presets --------------------------------------------------------------------------------

    juce::Identifier getUserPresetStateId() const override { return "MatrixData"; }
    juce::ValueTree exportAsValueTree() const override;

    /** Replaces the connections at once, on the calling thread (the preset-loading thread). */
    void restoreFromValueTree (const juce::ValueTree& v) override;
    void resetUserPresetState() override { clearAllConnections ({}); }

private:
    GlobalModulatorContainer* getContainer() const;
    juce::ValueTree getMatrixData() const;
    void report (const juce::String& message) const;

    /** Runs f with the audio suspended: on the sample-loading thread when the caller is that
        thread, else on the scripting thread. True when it ran or was queued. */
    bool runOnMatrix (std::function<void (ScriptModulationMatrix&)> f);

    void connectionChanged (const juce::ValueTree& connection, bool wasAdded);
    void collectTargets();

    MainController* mc = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::WeakReference<Processor> container;
    valuetree::ChildListener connectionListener;
    std::unique_ptr<WeakCallbackHolder> connectionCallback, editCallback, sourceSelectionCallback;
    juce::StringArray sourceList, targetList, sliderTargetList, modulatorTargetList;
    bool registeredAsStateManager = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptModulationMatrix)
};

} // namespace vezu::ScriptingObjects
