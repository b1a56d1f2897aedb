// The shared data of a dynamic container: the component tree built from a script's JSON
// description, the "Values" tree that holds each component's value by its id, the refresh
// requests scripts send to the on-screen components, the graphics objects of paint routines and
// the handlers that tie nodes to module data. One object is shared by the script container, its
// child references and every on-screen component; it is replaced as a whole by new data.
//
// Threads: the trees have no lock of their own; they change on the message thread (user input,
// deferred structure changes) or on the scripting thread (script calls). Refresh requests may be
// sent from any thread and reach the listeners on the message thread, every one in order.
#pragma once

#include "control/ControlledObject.h"
#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/drawing/GraphicsObject.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vezu
{

class ConstScriptingObject;
class EffectProcessorChain;
class JavascriptProcessor;

namespace dyncomp
{

/** The on-screen component of one node; the interface rendering defines it. */
class Base;
class Data;

/** What the on-screen component of a node shows the script side: the node it is bound to. */
class NodeView
{
public:
    virtual ~NodeView() = default;
    virtual const juce::ValueTree& getNode() const noexcept = 0;
};

/** The node properties every component type knows, in list order. */
const juce::Array<juce::Identifier>& getAllPropertyIds();

/** The built-in default of a node property; void for a name outside the list. */
juce::var getDefaultProperty (const juce::Identifier& id);

bool isKnownProperty (const juce::Identifier& id);

/** The identifier of a node's "id" text; the null identifier when it is empty. */
juce::Identifier getIdOf (const juce::ValueTree& node);

/** The data object of the kind (0 table, 1 slider pack, 2 audio file, 3 filter, 4 display
    buffer) that the module named by the node's "processorId" holds at the node's "index"
    (0 when absent); null without such a module or object. */
ComplexDataUIBase* findComplexDataForNode (ModuleHost* host, const juce::ValueTree& node, int dataType);

/** Maps a node's "type" to the component class that shows it. */
class Factory : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Factory>;

    /** A new component for the node; the caller adopts it. */
    using Creator = std::function<Base*(Data&, const juce::ValueTree&)>;

    struct Item
    {
        juce::Identifier typeName;
        Creator create;
    };

    Factory();

    /** The first item whose name is the node's "type" (compared exactly); null when no item
        matches or the matching item has no component class yet. */
    Base* create (Data& data, const juce::ValueTree& node) const;

    juce::Array<juce::Identifier> getTypeNames() const;

    /** Gives a listed type its component class for every factory; the interface layer, which
        defines the classes, calls it on the message thread before it shows any data. */
    static void registerCreator (const juce::Identifier& typeName, Creator f);

    bool hasType (const juce::Identifier& typeName) const;

private:
    std::vector<Item> items;
};

class Data : public juce::ReferenceCountedObject, public ControlledObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Data>;

    enum class RefreshType
    {
        repaint = 0,
        changed,
        updateValueFromProcessorConnection,
        loseFocus,
        resetValueToDefault
    };

    /** Ties one node to more than a plain value (module data, effect order). Its value listener
        follows the values-tree property of the node's id, synchronously. */
    class SubDataHandler : public ControlledObject
    {
    public:
        SubDataHandler (Data& data, const juce::ValueTree& node);
        ~SubDataHandler() override;

        /** Called synchronously on every change of the id's value (and once at registration). */
        virtual void onValueChange (const juce::Identifier& id, const juce::var& newValue);

        const juce::ValueTree& getNode() const noexcept { return node; }

    protected:
        /** The handler types call it at the end of their constructors. */
        void initialiseValueListener();

        const juce::Identifier id;
        juce::ValueTree node;
        juce::ValueTree values;
        valuetree::PropertyListener valueListener;
    };

    /** A "DragContainer" node: numbers its children as slots from "min" up to "max", keeps the
        container's value (each child's slot in on-screen order) and, when "processorId" names
        a module, loads the children's effects into those slots of its effect chain and renders
        them in the value's order. */
    class DragContainerHandler final : public SubDataHandler
    {
    public:
        DragContainerHandler (Data& data, const juce::ValueTree& node);
        ~DragContainerHandler() override;

        void onValueChange (const juce::Identifier& id, const juce::var& newValue) override;

        /** The effect chain of the module "processorId" names; null without one. */
        EffectProcessorChain* getEffectChain() const;

        /** The largest end of a child along the axis; 0 without children. */
        int getContentExtent() const;

        /** The children's positions in the node, sorted by where they are along the axis. */
        std::vector<int> getChildOrder() const;

        /** The chain slot of each child, in that order. */
        juce::var createOrderValue (const std::vector<int>& order) const;

        /** Chain positions from "min" up to (not including) the larger of "min" and "max". */
        juce::Range<int> getSlotRange() const noexcept { return slots; }

    private:
        void childAddedOrRemoved (juce::ValueTree child, bool wasAdded);
        bool isVertical() const;
        int findFreeSlot (const juce::ValueTree& child) const;

        juce::Range<int> slots;
        juce::var currentValue;
        valuetree::ChildListener childListener;
    };

    /** A "Table", "SliderPack", "AudioFile", "Filter" or "DisplayBuffer" node: its value is the
        state of the module's data object as base-64 text, in both directions. Writing the value
        changes the object at once; the object's changes are written back on the message thread,
        one write for a burst of changes, and that write never feeds back into the object. */
    class ComplexDataHandler final : public SubDataHandler,
                                     public ComplexDataUIUpdaterBase::EventListener,
                                     private juce::AsyncUpdater
    {
    public:
        ComplexDataHandler (Data& data, const juce::ValueTree& node, int dataType);
        ~ComplexDataHandler() override;

        void onValueChange (const juce::Identifier& id, const juce::var& newValue) override;
        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

        /** Follows the node's "processorId" and "index"; a new object writes its state at once. */
        void updateConnection();
        void writeStateToValue();

        ComplexDataUIBase* getConnectedObject() const noexcept { return connected.get(); }

    private:
        void handleAsyncUpdate() override { writeStateToValue(); }
        void disconnect();

        Data& data;
        bool writing = false;
        const int dataType;
        valuetree::PropertyListener connectionListener;
        ComplexDataUIBase::Ptr connected;
        bool listening = false;
    };

    /** Builds the component tree from the description with the container's bounds, creates the
        empty values tree and seeds it from the nodes' "defaultValue". */
    Data (MainController* mc, const juce::var& json, juce::Rectangle<int> bounds);
    ~Data() override;

    /** An array gives a "ContentProperties" root, an object a "Component" node; an object with
        "ContentProperties" is read from that property. Script class names become component
        type names, a node without a size gets 128 x 50 and each node's "parentComponent" names
        its parent's id. The root takes the bounds. */
    static juce::ValueTree createDataTree (const juce::var& json, juce::Rectangle<int> bounds);

    /** Seeds the node's value from its "defaultValue" when it has none yet, then asks the
        factory; null when the factory has no component for the node's type. */
    Base* createComponent (const juce::ValueTree& node);

    /** What a component writes when the user changes it; then calls the value callback. */
    void setValue (const juce::Identifier& id, const juce::var& newValue, bool useUndoManager);

    /** The values tree when true, the component tree when false. */
    juce::ValueTree getTree (bool values) const { return values ? valueTree : dataTree; }

    Factory::Ptr getFactory() const { return factory; }

    /** The image callback's image for the reference; a null image without one. */
    juce::Image loadImage (const juce::String& reference) const;

    /** The recording graphics object of a child reference (made on first request for the
        reference's script processor), kept with the node it paints. The container data's own
        description names it so; the interface summary calls it getOrCreateGraphicsObject. */
    ScriptingObjects::GraphicsObject* getGraphicsObject (ConstScriptingObject* childReference,
                                                         const juce::ValueTree& node);

    /** The draw actions of the child reference's graphics object; null when it has none. */
    DrawActions::Handler* getDrawActionHandler (ConstScriptingObject* childReference) const;

    /** The draw actions painting that node; null when no child reference paints it. */
    DrawActions::Handler* getDrawActionHandler (const juce::ValueTree& node) const;

    const juce::var& getFloatingTileData() const noexcept { return floatingTileData; }

    /** The main controller's control undo manager; null without a main controller. */
    juce::UndoManager* getControlUndoManager() const noexcept { return undoManager; }

    int getNumSubDataHandlers() const noexcept { return handlers.size(); }
    SubDataHandler* getSubDataHandler (int index) const noexcept { return handlers[index]; }

    /** (node, type, recursive): the requests of the script's child references. */
    LambdaBroadcaster<juce::ValueTree, RefreshType, bool> refreshBroadcaster;

    std::function<void (const juce::Identifier&, const juce::var&)> valueCallback;
    std::function<juce::Image (const juce::String&)> imageCallback;

private:
    struct GraphicsEntry
    {
        juce::WeakReference<ConstScriptingObject> owner;
        juce::ValueTree node;
        ScriptingObjects::GraphicsObject::Ptr graphics;
    };

    // Every "Component" node added or removed anywhere in the tree, with the nodes below it
    // (the tree reports only the node that moved).
    struct NodeListener final : juce::ValueTree::Listener
    {
        explicit NodeListener (Data& d) : data (d) {}
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
        Data& data;
    };

    void onComponentAddedOrRemoved (const juce::ValueTree& node, bool wasAdded);
    void forEachComponentNode (const juce::ValueTree& node, bool wasAdded);

    juce::OwnedArray<SubDataHandler> handlers;
    NodeListener nodeListener{ *this };
    std::vector<GraphicsEntry> graphicsObjects;
    juce::var floatingTileData;
    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree dataTree;
    juce::ValueTree valueTree{ "Values" };
    Factory::Ptr factory;

    JUCE_DECLARE_NON_COPYABLE (Data)
};

} // namespace dyncomp
} // namespace vezu
