// The clone container: equal copies (clones) of one child chain, of which the first "NumClones"
// run one after another ("Serial"), each on silence with the results added to the input
// ("Parallel"), or each on a copy of the input with the results summed ("Copy").
//
// The container keeps its clones equal: it reports clones whose structure differs (error 23),
// mirrors edits of the watched properties and of connection records from one clone to the
// others, and duplicates or deletes clones on request. Its clone manager tells the clone
// control nodes how many clones run; its clone-change broadcaster tells parameter targets
// that spread over the clones that the clone set changed.
//
// The work buffers are sized in prepare (under the network's write lock), so a split-mode
// change, which a connection may send on the audio thread, only stores the mode; the editor's
// "IsVertical" follows it on the message thread.

#pragma once

#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/core/CloneManager.h"
#include "radedodade/core/NodeContainer.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <atomic>
#include <vector>

namespace radedodade
{

class CloneNode : public SerialNode
{
public:
    enum SplitMode
    {
        Serial = 0,
        Parallel,
        Copy
    };

    /** The duplicate command creates at most this many clones. */
    static constexpr int maxClones = 128;

    class DynamicCloneData : public wrap::clone_manager
    {
    public:
        explicit DynamicCloneData (CloneNode& p) : parent (p) {}
        int getTotalNumClones() const override { return parent.getNumChildren(); }

    private:
        CloneNode& parent;
        friend class CloneNode;
    };

    CloneNode (DspNetwork* network, juce::ValueTree data);
    ~CloneNode() override;

    juce::String getNodeDescription() const override { return "An array of equal nodes with dynamic resizing"; }
    juce::Colour getContainerColour() const override { return juce::Colour (0xff949494); }

    bool hasFixedParameters() const override { return true; }
    ParameterDataList createInternalParameterList() override;

    /** The option buttons (duplicate, hide, delete) instead of the macro toolbar; installed by
        the graph editor. */
    static ToolbarFactory optionsFactory;
    static constexpr int optionsWidth = 24;

    std::unique_ptr<juce::Component> createMacroToolbar() override
    {
        return optionsFactory ? optionsFactory (*this) : nullptr;
    }

    int getMacroToolbarWidth() const override { return optionsWidth; }
    bool isCloneContainer() const override { return true; }

    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView&) override {}
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

    /** Keeps the clones' bypass states and the count in use in step with a new child list. */
    void childrenChanged() override;

    //==============================================================================
    wrap::clone_manager& getCloneManager() noexcept { return cloneData; }
    int getNumClonesInUse() const noexcept { return juce::jmin (cloneData.getNumClones(), nodes.size()); }
    int getSplitMode() const noexcept { return splitMode.load (std::memory_order_relaxed); }

    /** Sent (synchronously, on the thread that changed the tree) after every change of the
        clone set, with this container. */
    vezu::LambdaBroadcaster<NodeBase*> cloneChangeBroadcaster;

    /** Whether the graph shows clone i: all while "ShowClones" is true, else the ones the
        "DisplayedClones" text names (clone 0 when it names none). */
    bool shouldShowClone (int index) const;
    bool isChildDisplayed (int index) const override { return shouldShowClone (index); }

    /** A tree inside one clone (a node, parameter or connection tree) and the trees at the same
        place in every clone, made and read within one operation (message thread). */
    struct CloneTreeList
    {
        /** With leaveOutTree the entry that is the tree itself is skipped. */
        CloneTreeList (CloneNode& container, const juce::ValueTree& tree, bool leaveOutTree);

        /** The clone the tree lies in (the clone's own tree included), -1 outside every clone. */
        int getCloneIndex() const noexcept { return path.isEmpty() ? -1 : path.getFirst(); }

        CloneNode& cloneNode;
        juce::ValueTree tree;

        /** The child index at each level from the "Nodes" tree down to the tree, the clone's
            index first; empty when the tree lies in no clone. */
        juce::Array<int> path;

        /** For each clone in order, the tree at the same place (invalid where a clone has
            none); empty when the tree lies in no clone. */
        juce::Array<juce::ValueTree> cloneTrees;
    };

    //==============================================================================
    // The commands of the option component (message thread).

    /** The answer to "Enter the number of clones you want to create", read as a decimal
        integer (its leading one; none reads as 0) and clamped to 1 ... 128: v makes v - 1
        copies of the first clone with new node ids. The number of copies made. */
    int duplicateClones (const juce::String& answer);

    /** Removes every clone but the first (and "DisplayedClones"); their nodes are deleted from
        the network later on the message thread. */
    void deleteClonesButFirst();

    void setShowClones (bool shouldShow);

    /** Message thread: applies a split-mode change that came from another thread to the
        layout. */
    void applyPendingChanges() { verticalUpdater.runPending(); }

private:
    class CloneTreeListener;

    static void setNumClonesParameter (void* obj, double value);
    static void setSplitSignal (void* obj, double value);

    enum class ListChange
    {
        added,
        removed,
        moved
    };

    void createFirstClone();
    void applyNumClones (double value);
    void cloneListChanged (bool ownList, ListChange change);
    void validateClones();
    bool isChildListUpToDate();
    void sendCloneChange();
    void updateDisplayedClones();
    void updateVerticalLayout();
    void mirrorProperty (juce::ValueTree& changed, const juce::Identifier& id);
    void mirrorConnection (juce::ValueTree& parent, juce::ValueTree& child, int removedIndex, bool wasAdded);

    DynamicCloneData cloneData{ *this };
    std::atomic<int> splitMode{ Copy };
    std::atomic<double> numClonesValue{ 1.0 };

    std::vector<float> workBuffer1, workBuffer2;

    juce::BigInteger displayedClones;
    juce::CachedValue<bool> showClones;

    juce::Array<juce::Identifier> mirroredIds;
    bool mirroringConnection = false;

    // Set while a change of the clone list waits for the container to take the new list in
    // (value-tree listeners run in no fixed order).
    bool cloneChangePending = false;

    std::unique_ptr<CloneTreeListener> treeListener;
    vezu::valuetree::PropertyListener displayListener;
    DeferredRebuild verticalUpdater{ getRootNetwork(), [this] { updateVerticalLayout(); } };
};

} // namespace radedodade
