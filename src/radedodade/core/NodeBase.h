// The base of every node of a DSP network.
//
// A node is bound to its "Node" tree in the network description: the tree is the state, the
// node follows it. The base keeps the node's parameters (sorted by their tree position), the
// bypass state that processing code reads, the link to the container that holds it, and the
// processing interface the audio thread drives through the containers. It is also the script
// object scripts call node methods on.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/NamespacedIdentifier.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace radedodade
{

class DspNetwork;
class HelpManager;

class NodeBase : public vezu::ConstScriptingObject, public vezu::ObjectWithJSONConverter
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<NodeBase>;
    using List = juce::ReferenceCountedArray<NodeBase>;

    /** Owns the nodes of one network or one preview. */
    struct Holder
    {
        virtual ~Holder();

        Ptr root;
        List nodes;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Holder)
    };

    class DynamicBypassParameter;

    /** The network may be null: then there is no script owner, no undo and no error list. */
    NodeBase (DspNetwork* network, juce::ValueTree data);
    ~NodeBase() override;

    //==============================================================================
    // Processing: prepare runs under the network's write lock; the rest on the audio thread.

    virtual void process (ProcessDataDyn& data) = 0;

    /** process, as containers and the network call it: while the network's signal display is
        on, the block's peaks per channel are recorded before (input) and after (output). Audio
        thread; no allocation, no lock. */
    void processRecordingPeaks (ProcessDataDyn& data);

    /** processFrame (or its mono or stereo form), as containers call it for a child: while a
        FramePeakScope above holds the node, the frame's magnitudes in and out are gathered for
        its block. Audio thread; off, it costs one test of a member. */
    void processFrameRecordingPeaks (FrameView& f)
    {
        if (gatheringFramePeaks)
            processFrameGatheringPeaks (f);
        else
            processFrame (f);
    }

    void processFrameRecordingPeaks (MonoFrame& f)
    {
        if (gatheringFramePeaks)
            processFrameGatheringPeaks (f);
        else
            processMonoFrame (f);
    }

    void processFrameRecordingPeaks (StereoFrame& f)
    {
        if (gatheringFramePeaks)
            processFrameGatheringPeaks (f);
        else
            processStereoFrame (f);
    }

    /** Held by a container around a block that it runs frame by frame: while the signal
        display is on (read once, here), every node below the container gathers its peaks over
        the frames, and they become its input and output peaks when the scope ends, as the block
        path would have recorded them; a node that never ran keeps its last ones. Audio thread;
        no allocation, no lock. */
    class FramePeakScope
    {
    public:
        explicit FramePeakScope (NodeBase& container) noexcept;
        ~FramePeakScope();

        FramePeakScope (const FramePeakScope&) = delete;
        FramePeakScope& operator= (const FramePeakScope&) = delete;

    private:
        NodeBase* container = nullptr; // null while the display is off
    };

    /** Whether the network's signal display is on, so that processing records peaks. Containers
        that run some children fused (in one walk) run them apart while it is. Audio thread: two
        loads, no cast. */
    bool isRecordingSignalPeaks() const noexcept;

    /** Applies the stored bypass on first use, stores the specs and resends the values of the
        parameters that no connection drives. Node kinds that override it call it. */
    virtual void prepare (PrepareSpecs specs);

    virtual void processFrame (FrameView& data) = 0;
    virtual void processMonoFrame (MonoFrame& data);
    virtual void processStereoFrame (StereoFrame& data);
    // The node base's own description names it so; the graph editor's summary calls it isProcessingEvents.
    virtual bool isProcessingVezuEvent() const { return false; }
    virtual void handleVezuEvent (vezu::VezuEvent&) {}
    virtual void reset() = 0;

    /** Calls f with this node; containers go on with their children and stop at the first true. */
    virtual bool forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f);

    //==============================================================================
    // The component a node is shown with is made by the interface layer's createNodeComponent,
    // by node kind: this layer knows no components, so the node base has no createComponent.

    virtual juce::String getNodeDescription() const { return {}; }
    virtual juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const;

    /** The node's fixed parameter descriptions: none here; containers with fixed parameters and
        the wrapped node types answer with theirs. */
    virtual ParameterDataList createInternalParameterList() { return {}; }

    virtual juce::var addModulationConnection (juce::var source, Parameter* target);
    virtual void setSampleDelay (int numSamples) { sampleDelay = numSamples; }
    int getSampleDelay() const noexcept { return sampleDelay; }

    /** Nodes that use runtime targets (global cables, modulators) connect or drop them here;
        the holder calls it for every node of its active network. */
    virtual void connectToRuntimeTarget (bool /*shouldConnect*/) {}

    /** Stores the flag; kinds that react (ramps, wrapped objects) override it and store it too.
        Called on the thread that changes "Bypassed", or on the audio thread by a bypass target. */
    virtual void setBypassed (bool shouldBeBypassed);

    virtual bool isPolyphonic() const { return false; }

    virtual juce::Rectangle<int> getExtraComponentBounds() const { return {}; }
    virtual int getNumChannelsToProcess() const { return lastSpecs.numChannels; }

    /** Containers that place their children left to right answer true: parallel ones and
        serial ones whose "IsVertical" is false. Comment placement asks the help manager. */
    virtual bool laysOutChildrenHorizontally() const { return false; }

    /** The colour of the node's container kind, transparent black for other nodes (then
        "NodeColour" is used). The containers' own descriptions give each kind its colour
        ("modchain", "midichain" and "clone" have one, the others none); the node base's own
        description says they share one colour of the editor's look. */
    virtual juce::Colour getContainerColour() const { return {}; }

    //==============================================================================
    juce::Identifier getObjectTypeName() const override { return "Node"; }

    /** The node's tree as a JSON object. */
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    //==============================================================================
    juce::ValueTree getValueTree() const { return data; }
    juce::String getId() const;

    /** The id the node had when it was built; the error list names the node by it. */
    juce::String getCurrentId() const { return currentId; }

    /** "Name", or the id while "Name" is empty. */
    juce::String getName() const;

    DspNetwork* getRootNetwork() const;
    juce::UndoManager* getUndoManager (bool returnIfPending = false) const;

    /** "FactoryPath" split at its points: namespaces, then the node name. The node base's own
        description names it so; the graph editor's summary calls it getFactoryPath. */
    NamespacedIdentifier getPath() const;

    /** The container that holds the node: the explicit link, else the node whose tree sits
        above this node's "Nodes" tree, searched in the network's node list. */
    NodeBase* getParentNode() const;

    /** The first container above this node (the node itself not tested) that is a clone
        container; null without one. */
    NodeBase* findParentCloneNode() const;
    bool isInsideCloneNode() const { return findParentCloneNode() != nullptr; }

    /** Containers set it when they take the node in and clear it when they let it go; clearing
        removes the errors of this node and every node below it from the network's list. */
    void setParentNode (juce::WeakReference<NodeBase> newParent);

    juce::ValueTree getPropertyTree();
    juce::ValueTree getParameterTree();

    /** The "Value" of the node property with that id; undefined without one. The node base's
        own description names it so and gives no container an override; the containers' summary
        lists an override called getNodePropertyValue, which the base's description holds over. */
    juce::var getNodeProperty (const juce::Identifier& id);
    juce::Value getNodePropertyAsValue (const juce::Identifier& id);
    bool hasNodeProperty (const juce::Identifier& id) const;
    void setNodeProperty (const juce::Identifier& id, const juce::var& value);

    /** Sets a property of the node's tree with the undo manager. */
    void setValueTreeProperty (const juce::Identifier& id, const juce::var& value);

    /** Sets the property without undo, only when the tree lacks it. */
    void setDefaultValue (const juce::Identifier& id, const juce::var& value);

    //==============================================================================
    /** Inserts the parameter by the position of its tree among its siblings (-1 when detached);
        equal positions keep the order they were added in. */
    void addParameter (Parameter* p);
    void removeParameter (int index);
    // The node base's own description names it so; the graph editor's summary calls it getParameterById.
    Parameter* getParameterFromName (const juce::String& id) const;
    Parameter* getParameterFromIndex (int index) const;
    int getNumParameters() const { return parameters.size(); }

    /** A parameter as scripts name it: an object by its "ID", a text by id (case-sensitive),
        a number by index; null when there is none. */
    Parameter* getParameterForScriptKey (const juce::var& key) const;

    /** The script method "set": the node property with that id and the tree's own property of
        that name, whichever exist, through the undo manager; nothing when neither does. */
    void setScriptProperty (const juce::String& id, const juce::var& value);

    //==============================================================================
    // Script methods that change the network's trees (scripting thread; the listeners of the
    // trees rebuild the live objects).

    /** Moves the node into a container (a node, a node id, or the network for its root) at the
        index, appending for a negative index or one past the end. For anything else the node is
        taken out of its container and "parent node <parent> not found." thrown; a container
        inside the node (or the node itself) is refused the same way, with the node left where
        it is. */
    void setParentFromScript (const juce::var& parentNode, int indexInParent);

    /** The parameter the key names, else (containers only, others throw) a new one from the
        key read as a description: "ID", the range in whichever id set it uses, "mode" and the
        default value limited to the range. Null when the container built none. */
    Parameter* getOrCreateParameter (const juce::var& indexOrDescription);

    /** Appends a bypass record to the source the drag description names (a switch target or a
        container parameter, else a modulation source); a description that names none removes
        this node's bypass record instead. The connections' own description names it so; the graph
        editor's summary calls it setDynamicBypass. */
    void connectToBypass (const juce::var& description);

    /** Sets "Index" of the slot of that data type ("Table", "SliderPack", ...); false when the
        node has no such slot. */
    bool setComplexDataIndex (const juce::String& dataType, int dataSlot, int indexValue);

    /** The child nodes, with recursive every node below (each followed by its own); empty for
        nodes that are no container. */
    juce::Array<juce::var> getChildNodesForScript (bool recursive) const;

    /** reset under the holder's write lock, so the audio thread skips a block instead of
        processing beside it. Not the audio thread's own processing. */
    void resetFromScript();

    //==============================================================================
    /** Any thread; processing code reads it once per block, frame or event. */
    bool isBypassed() const noexcept { return bypassed.load (std::memory_order_relaxed); }

    /** Sets the node's moving flag for its lifetime and puts the previous value back. */
    struct ScopedMovingMark
    {
        explicit ScopedMovingMark (NodeBase& n);
        ~ScopedMovingMark();

        NodeBase& node;
        const bool wasMoved;
    };

    /** Both moving guards, the moving flag and the reparenting flag: set while the node's tree
        leaves one container and enters another, so listeners treat it as a move and keep its
        parameters and connections. Not only a script's "setParent" moves a node: the index
        write of a container and a drag in the graph do too, and without the guard the clean-up
        of the node's parameters would delete the connection records the move should keep. */
    struct ScopedMoveGuard
    {
        explicit ScopedMoveGuard (NodeBase& n);
        ~ScopedMoveGuard();

        ScopedMovingMark mark;
        const bool wasReparented;
    };

    bool isBeingMoved() const noexcept { return beingMoved; }

    /** True when the node or one of its parent nodes is being moved. */
    static bool isBeingMovedRecursive (const NodeBase* node);

    bool isBeingReparentedRecursive() const;

    /** The source of the connection that drives this node's bypass, as "node", "node.parameter"
        or "node[index]"; searchAgain looks it up in the network's tree. */
    juce::String getDynamicBypassSource (bool searchAgain);

    bool hasNoFoldedAncestor() const;
    bool isConnectedToNetwork (bool checkRecursively) const;
    int getIndexInParent() const;

    const PrepareSpecs& getLastSpecs() const noexcept { return lastSpecs; }

    /** Throws SampleRateMismatch when the rate differs from the one the network was prepared with. */
    void checkNetworkSampleRate (double sampleRate) const;

    //==============================================================================
    // Editor geometry (message thread).

    juce::String getProcessingTimeText() const;

    /** The last peak of a channel (0 ... 15) on the node's input (io 0) or output (io 1) that
        the signal display shows; 0 out of range. Read without a lock: a stale value only
        changes one frame of the display. */
    float getSignalPeak (int io, int channel) const noexcept
    {
        return juce::isPositiveAndBelow (io, 2) && juce::isPositiveAndBelow (channel, numSignalChannels)
                   ? signalLevels[(size_t) io][(size_t) channel].load (std::memory_order_relaxed)
                   : 0.0f;
    }
    juce::Rectangle<int> getBoundsToDisplay (juce::Rectangle<int> r) const;
    // The node base's own description names it so; the graph editor's summary calls it getBoundsMinusHelp.
    juce::Rectangle<int> getBoundsWithoutHelp (juce::Rectangle<int> r) const;
    juce::Colour getColour() const;
    HelpManager& getHelpManager() const { return *helpManager; }

protected:
    juce::ValueTree data;
    PrepareSpecs lastSpecs;
    static constexpr int numSignalChannels = 16;

    // Written by the audio thread while the signal display is on, read by the editor's paint.
    std::array<std::array<std::atomic<float>, numSignalChannels>, 2> signalLevels{};
    int sampleDelay = 0;
    double processingTime = 0.0;

private:
    void registerScriptMethods();
    void recordSignalPeaks (int io, const ProcessDataDyn& data) noexcept;
    void processFrameGatheringPeaks (FrameView& f);
    void processFrameGatheringPeaks (MonoFrame& f);
    void processFrameGatheringPeaks (StereoFrame& f);
    void gatherFramePeaks (int io, const float* frame, int numChannels) noexcept;
    void beginFramePeaks() noexcept;
    void endFramePeaks() noexcept;
    juce::Point<int> getHelpMargins() const;
    NodeBase* findParentThroughTree() const;

    bool beingMoved = false;
    juce::String dynamicBypassSource;
    vezu::valuetree::PropertyListener bypassListener;

    // Written by tree changes and, on the audio thread, by a bypass target; read by processing.
    std::atomic<bool> bypassed{ false };

    // Audio thread only: the largest magnitudes of the frames of the current block, while a
    // FramePeakScope above holds the node.
    std::array<std::array<float, numSignalChannels>, 2> framePeaks{};
    bool gatheringFramePeaks = false, ranFramesWhileGathering = false;
    juce::WeakReference<Holder> parent;
    // The network the node was made for (parent, cast once): read on every block of every node,
    // where a cast costs more than some nodes' processing.
    DspNetwork* const rootNetwork;
    bool isBeingReparented = false;
    juce::String currentId;
    std::unique_ptr<HelpManager> helpManager;
    Parameter::List parameters;
    juce::WeakReference<NodeBase> parentNode;

    friend class DynamicBypassParameter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeBase)
};

/** Lets a modulation or parameter connection switch a node's bypass without touching its tree:
    values from 0.5 up to and including 1.0 keep the node active, every other value bypasses it. */
class NodeBase::DynamicBypassParameter : public parameter::dynamic_base
{
public:
    explicit DynamicBypassParameter (NodeBase* node);
    ~DynamicBypassParameter() override;

    /** Any thread, the audio thread included. */
    void call (double value) override;

    bool isBypassed() const noexcept { return bypassed; }

private:
    bool bypassed = false;
    juce::WeakReference<NodeBase> node;
    const juce::Range<double> enabledRange{ 0.5, 1.0 };
    juce::String savedBypassSource;
};

/** The colour a "NodeColour" value stands for: an integer is ARGB, a text starting with "0x"
    hexadecimal, any other text its leading decimal integer (white space and a sign before it);
    everything else transparent black. */
juce::Colour getColourFromVar (const juce::var& value);

} // namespace radedodade
