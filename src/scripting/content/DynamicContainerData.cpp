/*
 * Turns a JSON description of an interface into a tree of component nodes and keeps a second tree
 * with one value per component id. Data watches the node tree: an added node gets its default
 * value and, if it is a drag container or a complex data type, a handler that ties the value to an
 * effect chain or a data object. Handlers both write the value tree and listen to it, so they have
 * to recognise their own echoes. Factory is the separate path from a node to a visible component.
 * Existing nodes are walked once before the listener is attached, and teardown detaches it first.
 */
#include "scripting/content/DynamicContainerData.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/scripting/ScriptIdentifiers.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/content/DynamicEffectSlots.h"

#include <algorithm>
#include <bitset>
#include <utility>

namespace vezu::dyncomp
{

namespace
{
using NV = std::pair<juce::Identifier, juce::var>;

// The one source for both the list of known properties and their defaults, so adding a row here is
// enough to make a property known. The rows' order is also the order of getAllPropertyIds.
const std::vector<NV>& propertyTable()
{
    // The kinds matter: components compare and convert these values.
    static const std::vector<NV> table = {
        { PropertyIds::id, "" },
        { PropertyIds::index, 0 },
        { PropertyIds::type, "" },
        { PropertyIds::text, "" },
        { PropertyIds::enabled, true },
        { PropertyIds::visible, true },
        { PropertyIds::tooltip, "" },
        { PropertyIds::class_, "" },
        { PropertyIds::defaultValue, 0.0 },
        { PropertyIds::useUndoManager, false },
        { PropertyIds::elementStyle, "" },
        { PropertyIds::parentComponent, "" },
        { PropertyIds::x, 0 },
        { PropertyIds::y, 0 },
        { PropertyIds::width, 128 },
        { PropertyIds::height, 50 },
        { PropertyIds::isMomentary, false },
        { PropertyIds::radioGroupId, 0 },
        { PropertyIds::setValueOnClick, false },
        { PropertyIds::useCustomPopup, false },
        { PropertyIds::items, "" },
        { PropertyIds::editable, true },
        { PropertyIds::multiline, false },
        { PropertyIds::updateEachKey, false },
        { PropertyIds::popupMenuAlign, false },
        { PropertyIds::min, 0.0 },
        { PropertyIds::max, 1.0 },
        { PropertyIds::middlePosition, -10 },
        { PropertyIds::stepSize, 0.01 },
        { PropertyIds::mode, "" },
        { PropertyIds::suffix, "" },
        { PropertyIds::style, "Knob" },
        { PropertyIds::showValuePopup, false },
        { PropertyIds::processorId, "" },
        { PropertyIds::parameterId, "" },
        { PropertyIds::filmstripImage, "" },
        { PropertyIds::numStrips, 64 },
        { PropertyIds::isVertical, true },
        { PropertyIds::scaleFactor, 1.0 },
        { PropertyIds::animationSpeed, juce::var() },
        { PropertyIds::dragMargin, juce::var() },
        { PropertyIds::bgColour, (juce::int64) 0x80000000 },
        { PropertyIds::itemColour, (juce::int64) 0x33FFFFFF },
        { PropertyIds::itemColour2, (juce::int64) 0x33FFFFFF },
        { PropertyIds::textColour, (juce::int64) 0xCCFFFFFF },
    };

    return table;
}

const juce::Identifier& componentType = PropertyIds::Component;
const juce::Identifier& contentPropertiesType = PropertyIds::ContentProperties;
} // namespace

const juce::Array<juce::Identifier>& getAllPropertyIds()
{
    static const juce::Array<juce::Identifier> ids = []
    {
        juce::Array<juce::Identifier> list;

        for (const auto& [name, value] : propertyTable())
            list.add (name);

        return list;
    }();

    return ids;
}

juce::var getDefaultProperty (const juce::Identifier& id)
{
    // Returns void for an unknown id, but also for known ones whose default is void, such as
    // animationSpeed. Use isKnownProperty to tell the two apart.
    for (const auto& [name, value] : propertyTable())
        if (id == name)
            return value;

    return {};
}

bool isKnownProperty (const juce::Identifier& id)
{
    return getAllPropertyIds().contains (id);
}

juce::Identifier getIdOf (const juce::ValueTree& node)
{
    const auto text = node["id"].toString();
    // An Identifier must not be built from an empty string, so a node without an id gives the null
    // Identifier, which callers test with isNull.
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

// Resolves a node to the data object it names, through "processorId" in the main synth chain and
// then "index" among that processor's objects of the type. Each step that fails gives null: no
// host, empty id, type out of range, a processor that holds no external data, or an index past its
// objects.
ComplexDataUIBase* findComplexDataForNode (ModuleHost* host, const juce::ValueTree& node, int dataType)
{
    using DataType = diza::ExternalData::DataType;

    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
    const auto processorId = node["processorId"].toString();

    if (root == nullptr || processorId.isEmpty() || !juce::isPositiveAndBelow (dataType, (int) DataType::numDataTypes))
        return nullptr;

    auto* holder = dynamic_cast<diza::ExternalDataHolder*> (ProcessorHelpers::findProcessorById (root, processorId));

    if (holder == nullptr)
        return nullptr;

    const auto t = (DataType) dataType;
    // A node without "index" reads as 0 and so means the processor's first object of this type.
    const auto index = (int) node["index"];

    if (!juce::isPositiveAndBelow (index, holder->getNumDataObjects (t)))
        return nullptr;

    return holder->getComplexBaseType (t, index);
}

// Factory ------------------------------------------------------------------------------------

Factory::Factory()
{
    // The component classes come with the interface rendering; until then a type creates none.
    for (const auto* name : { "Button", "Slider", "ComboBox", "Panel", "Label", "FloatingTile", "DragContainer",
                              "Viewport", "TextBox", "Table", "SliderPack", "AudioFile" })
        items.push_back ({ name, nullptr });
}

namespace
{
// One list shared by all factories. As a local static it is built on first use, so a registration
// during static initialisation finds it ready.
std::vector<Factory::Item>& registeredCreators()
{
    static std::vector<Factory::Item> creators;
    return creators;
}
} // namespace

void Factory::registerCreator (const juce::Identifier& typeName, Creator f)
{
    // The list has no lock; registration is confined to the message thread.
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& item : registeredCreators())
        if (item.typeName == typeName)
        {
            // Registering a type again replaces its creator, so the list holds one entry per type
            // name.
            item.create = std::move (f);
            return;
        }

    registeredCreators().push_back ({ typeName, std::move (f) });
}

// Looks the type up among the factory's own items first and uses the item's creator, or else the
// registered one. A type outside the items gives null even if a creator was registered for it, as
// does a listed type that has no creator yet.
Base* Factory::create (Data& data, const juce::ValueTree& node) const
{
    const auto type = node["type"].toString();

    for (const auto& item : items)
    {
        // Compared as text because the node's type may be empty or missing, which could not be
        // made into an Identifier.
        if (item.typeName.toString() != type)
            continue;

        if (item.create)
            return item.create (data, node);

        for (const auto& r : registeredCreators())
            if (r.typeName == item.typeName && r.create)
                return r.create (data, node);

        return nullptr;
    }

    return nullptr;
}

juce::Array<juce::Identifier> Factory::getTypeNames() const
{
    juce::Array<juce::Identifier> names;

    for (const auto& item : items)
        names.add (item.typeName);

    return names;
}

bool Factory::hasType (const juce::Identifier& typeName) const
{
    return getTypeNames().contains (typeName);
}

// SubDataHandler ------------------------------------------------------------------------------

Data::SubDataHandler::SubDataHandler (Data& data, const juce::ValueTree& n)
    : ControlledObject (data.getModuleHost()), id (getIdOf (n)), node (n), values (data.getTree (true))
{
}

Data::SubDataHandler::~SubDataHandler()
{
    // Stops the callback before the members it uses are destroyed.
    valueListener.stopListening();
}

void Data::SubDataHandler::onValueChange (const juce::Identifier&, const juce::var&) {}

// Called at the end of the derived constructors, not from the base constructor, where a report
// would reach the empty onValueChange above instead of the override. A node without an id has no
// value to follow, so it gets no listener.
void Data::SubDataHandler::initialiseValueListener()
{
    if (id.isNull())
        return;

    valueListener.setCallback (values, { id }, valuetree::DeliveryMode::Synchronous,
                               [this] (const juce::Identifier& changedId, const juce::var& v)
                               { onValueChange (changedId, v); });
}

// DragContainerHandler ------------------------------------------------------------------------

Data::DragContainerHandler::DragContainerHandler (Data& data, const juce::ValueTree& n) : SubDataHandler (data, n)
{
    // The range comes first: the children a saved container already has are reported as soon
    // as the listener is attached, and they need their slots then.
    const auto first = (int) node["min"];
    // The range is half open: "min" 2 and "max" 6 give four slots, with child indices 0 to 3. A
    // "max" below "min" gives an empty range, which refuses every child.
    slots = { first, juce::jmax (first, (int) node["max"]) };

    childListener.setCallback (node, valuetree::DeliveryMode::Synchronous,
                               [this] (juce::ValueTree child, bool wasAdded)
                               { childAddedOrRemoved (child, wasAdded); });
    initialiseValueListener();
}

Data::DragContainerHandler::~DragContainerHandler()
{
    childListener.stopListening();
}

bool Data::DragContainerHandler::isVertical() const
{
    // A missing property counts as vertical, as in the default property table; a plain read would
    // give false.
    return !node.hasProperty ("isVertical") || (bool) node["isVertical"];
}

// Looks the chain up anew on each call, so a processor that was added, removed or replaced is
// noticed. Null means that there is no host, that the processor is missing, or that it has no
// effect chain.
EffectProcessorChain* Data::DragContainerHandler::getEffectChain() const
{
    auto* host = const_cast<DragContainerHandler*> (this)->getModuleHost();
    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
    const auto processorId = node["processorId"].toString();

    if (root == nullptr || processorId.isEmpty())
        return nullptr;

    auto* p = ProcessorHelpers::findProcessorById (root, processorId);

    // The child count is checked before the effect chain's index is used, since the id may name a
    // processor with fewer children.
    if (p == nullptr || p->getNumChildProcessors() <= ModulatorSynth::EffectChainIndex)
        return nullptr;

    return dynamic_cast<EffectProcessorChain*> (p->getChildProcessor (ModulatorSynth::EffectChainIndex));
}

// The far edge of the content along the container's axis: vertical children at y 0 and 51, each 50
// high, give 101. An empty container gives 0.
int Data::DragContainerHandler::getContentExtent() const
{
    const auto vertical = isVertical();
    int extent = 0;

    for (const auto& c : node)
        extent = juce::jmax (extent, vertical ? (int) c["y"] + (int) c["height"] : (int) c["x"] + (int) c["width"]);

    return extent;
}

// Gives the child positions in the tree, sorted by where the children lie on the axis: children at
// y 51, 0 and 102 give 1, 0, 2. The tree itself is not reordered.
std::vector<int> Data::DragContainerHandler::getChildOrder() const
{
    const juce::Identifier axis (isVertical() ? "y" : "x");
    std::vector<int> order ((size_t) node.getNumChildren());

    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;

    // The sort is stable, so children at the same position keep their tree order and the result
    // does not change from call to call.
    std::stable_sort (order.begin(), order.end(),
                      [&] (int a, int b) { return (int) node.getChild (a)[axis] < (int) node.getChild (b)[axis]; });
    return order;
}

juce::var Data::DragContainerHandler::createOrderValue (const std::vector<int>& order) const
{
    juce::Array<juce::var> value;

    // Converts container-relative indices to slots of the chain. With slots starting at 2 and
    // children numbered 0, 1, 2, the order 1, 0, 2 becomes the value 3, 2, 4.
    for (const auto i : order)
        value.add ((int) node.getChild (i)["index"] + slots.getStart());

    return value;
}

int Data::DragContainerHandler::findFreeSlot (const juce::ValueTree& child) const
{
    // Every other child counts, not only those before it: a child inserted at the front must
    // not take the slot of one behind it.
    std::bitset<256> used;

    // The new child is already in the node when this runs, so it has to be skipped. Indices
    // outside 0 to 255 are left out because they would not fit the bitset. With 0, 1 and 3 taken,
    // the result is 2.
    for (const auto& c : node)
        if (c != child && c.hasProperty ("index"))
            if (const auto index = (int) c["index"]; juce::isPositiveAndBelow (index, 256))
                used.set ((size_t) index);

    for (size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            return (int) i;

    // With all bits taken this returns 256, one past the last index searched.
    return (int) used.size();
}

// Runs for the children a container starts with as well as for later changes. It numbers a new
// child if needed, loads or clears the effect in its slot, and then publishes the new order as the
// container's value.
void Data::DragContainerHandler::childAddedOrRemoved (juce::ValueTree child, bool wasAdded)
{
    // A child that already has an index, from a saved state for instance, keeps both its slot and
    // its position.
    if (wasAdded && !child.hasProperty ("index"))
    {
        const auto index = findFreeSlot (child);

        // No slot left: the child stays unnumbered and loads nothing.
        if (index >= slots.getLength())
            return;

        child.setProperty ("index", index, nullptr);
        // Places the child behind the existing content, so that it comes last in the order written
        // below.
        child.setProperty (isVertical() ? "y" : "x", getContentExtent() + 1, nullptr);
    }

    // A child without a slot of this container (refused, or numbered outside the range) never
    // touches the chain: emptying it would empty another child's effect.
    const auto index = child["index"];

    // A removed child still carries its index, which is how its slot is found. The void test
    // matters because a missing index would convert to 0 and hit the first slot.
    if (auto* chain = getEffectChain();
        chain != nullptr && !index.isVoid() && juce::isPositiveAndBelow ((int) index, slots.getLength()))
    {
        // The flag decides which kind of effect the slot takes, voice effects or master effects; a
        // missing flag reads as false and means master effects.
        if ((bool) node["polyFX"])
            assignEffectSlot<VoiceEffectProcessor> (chain, node, child, wasAdded);
        else
            assignEffectSlot<MasterEffectProcessor> (chain, node, child, wasAdded);
    }

    // Comes after the slot was updated, because once the value listener is attached this write
    // leads to onValueChange, which applies the order to the chain. During construction the
    // listener is not attached yet and picks the value up afterwards.
    if (!id.isNull())
        values.setProperty (id, createOrderValue (getChildOrder()), nullptr);
}

void Data::DragContainerHandler::onValueChange (const juce::Identifier&, const juce::var& newValue)
{
    // Void means that the value was removed, which is no new order. An order equal to the last one
    // is dropped, so rewriting it does not touch the chain again.
    if (newValue.isVoid() || newValue == currentValue)
        return;

    currentValue = newValue;

    if (auto* chain = getEffectChain())
        chain->applyDragContainerOrder (node, newValue);
}

// ComplexDataHandler --------------------------------------------------------------------------

Data::ComplexDataHandler::ComplexDataHandler (Data& d, const juce::ValueTree& n, int type)
    : SubDataHandler (d, n), data (d), dataType (type)
{
    // Connects (and writes the object's state) at once; the value listener's first report
    // then hands that state back, which the object already has.
    connectionListener.setCallback (node, { "processorId", "index" }, valuetree::DeliveryMode::Synchronous,
                                    [this] (const juce::Identifier&, const juce::var&) { updateConnection(); });
    initialiseValueListener();
}

Data::ComplexDataHandler::~ComplexDataHandler()
{
    // The order keeps anything from restarting: first no more events from the data object, then no
    // reconnection through the node's properties, and last the pending update, which nothing can
    // trigger again.
    disconnect();
    connectionListener.stopListening();
    cancelPendingUpdate();
}

void Data::ComplexDataHandler::disconnect()
{
    // The flag is set only after a successful registration, so a listener that the object refused
    // is not removed from it.
    if (connected != nullptr && listening)
        connected->getUpdater().removeEventListener (this);

    listening = false;
    connected = nullptr;
}

// Follows the node's "processorId" and "index" to another data object, for example when the index
// goes from 0 to 1. If the new target does not exist, the handler stays unconnected and the value
// keeps the last state written.
void Data::ComplexDataHandler::updateConnection()
{
    auto* found = findComplexDataForNode (getModuleHost(), node, dataType);

    // Both watched properties lead here, so the same object may be found again; returning early
    // avoids a second registration and a needless write.
    if (found == connected.get())
        return;

    disconnect();
    connected = found;

    if (connected == nullptr)
        return;

    try
    {
        connected->getUpdater().addEventListener (this);
        listening = true;
    }
    catch (const std::length_error&)
    {
        // The object has no room for another listener: the value still follows it when the
        // connection changes or the value is written, not on the object's own changes.
        jassertfalse;
    }

    writeStateToValue();
}

void Data::ComplexDataHandler::writeStateToValue()
{
    if (connected == nullptr || id.isNull())
        return;

    // Only a node that asks for it gets undoable writes; a null undo manager makes the change
    // directly.
    auto* um = (bool) node["useUndoManager"] ? data.getControlUndoManager() : nullptr;
    // Two guards against an echo: the flag stops onValueChange during the write, and the handler's
    // own listener is left out of the notification. Without them the object would be reloaded from
    // the state it has just delivered.
    const juce::ScopedValueSetter<bool> guard (writing, true);
    values.setPropertyExcludingListener (&valueListener, id, connected->toBase64String(), um);
}

void Data::ComplexDataHandler::onValueChange (const juce::Identifier&, const juce::var& newValue)
{
    // Skips the handler's own writes and removed values; a removed value must not overwrite the
    // object's contents.
    if (writing || newValue.isVoid() || newValue.isUndefined() || connected == nullptr)
        return;

    connected->fromBase64String (newValue.toString());
}

void Data::ComplexDataHandler::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    using ET = ComplexDataUIUpdaterBase::EventType;

    // One write for a burst of changes; display positions are no state.
    if (t == ET::ContentChanged || t == ET::ContentReplaced)
        triggerAsyncUpdate();
}

// Data ----------------------------------------------------------------------------------------

Data::Data (MainController* mc, const juce::var& json, juce::Rectangle<int> bounds) : ControlledObject (mc)
{
    if (auto* o = json.getDynamicObject())
        if (o->getProperty ("FloatingTileData").isObject())
            floatingTileData = o->getProperty ("FloatingTileData");

    if (mc != nullptr)
        undoManager = hostOf (mc)->getControlUndoManager();

    // The factory and the node tree must exist before the walk below, which creates handlers that
    // refer back to this object.
    dataTree = createDataTree (json, bounds);
    factory = new Factory();
    refreshBroadcaster.enableQueue (1020);

    // Seeds the values before any component exists.
    forEachComponentNode (dataTree, true);
    // Attached after the walk, so the nodes present at the start are handled once and later ones
    // through the listener.
    dataTree.addListener (&nodeListener);
}

Data::~Data()
{
    // Detached first, so nothing done to the node tree from here on creates or removes handlers.
    // The handlers refer to this object and its value tree, so they are cleared while both are
    // still whole.
    dataTree.removeListener (&nodeListener);
    graphicsObjects.clear();
    handlers.clear();
    valueCallback = {};
    imageCallback = {};
    refreshBroadcaster.removeAllListeners();
}

// Accepts either the content description itself or an object that wraps it in "ContentProperties".
// A description that gives no valid tree becomes an empty root, so callers always get a valid
// tree.
juce::ValueTree Data::createDataTree (const juce::var& json, juce::Rectangle<int> bounds)
{
    juce::var source = json;

    if (auto* o = json.getDynamicObject())
        if (o->hasProperty (contentPropertiesType))
            source = o->getProperty (contentPropertiesType);

    auto tree = ValueTreeConverters::convertContentToValueTree (source);

    if (!tree.isValid())
        tree = juce::ValueTree (contentPropertiesType);

    // The bounds replace whatever position and size the description gave the root.
    tree.setProperty ("x", bounds.getX(), nullptr);
    tree.setProperty ("y", bounds.getY(), nullptr);
    tree.setProperty ("width", bounds.getWidth(), nullptr);
    tree.setProperty ("height", bounds.getHeight(), nullptr);

    static const std::pair<const char*, const char*> renames[] = {
        { "ScriptButton", "Button" }, { "ScriptSlider", "Slider" }, { "ScriptComboBox", "ComboBox" },
        { "ScriptLabel", "Label" },   { "ScriptPanel", "Panel" },   { "ScriptViewport", "Viewport" },
    };

    // A std::function because it calls itself for the children. Nodes are handles to shared data,
    // so changing the copies in the loop changes the tree.
    std::function<void (juce::ValueTree&, const juce::ValueTree&)> prepare =
        [&] (juce::ValueTree& node, const juce::ValueTree& parent)
    {
        const auto type = node["type"].toString();

        for (const auto& [from, to] : renames)
            if (type == from)
                node.setProperty ("type", to, nullptr);

        if (!node.hasProperty ("width"))
            node.setProperty ("width", 128, nullptr);

        if (!node.hasProperty ("height"))
            node.setProperty ("height", 50, nullptr);

        // The root is called with an invalid parent and so gets no "parentComponent"; this
        // overwrites a value in the description, so the property agrees with the nesting.
        if (parent.isValid())
            node.setProperty ("parentComponent", parent["id"], nullptr);

        for (auto child : node)
            prepare (child, node);
    };

    prepare (tree, {});
    return tree;
}

Base* Data::createComponent (const juce::ValueTree& node)
{
    const auto id = getIdOf (node);

    // Fills in the default only where no value is stored, so creating a component again keeps what
    // the user has set.
    if (!id.isNull() && node.hasProperty ("defaultValue") && !valueTree.hasProperty (id))
        valueTree.setProperty (id, node["defaultValue"], nullptr);

    return factory->create (*this, node);
}

void Data::setValue (const juce::Identifier& id, const juce::var& newValue, bool useUndoManager)
{
    if (!valueTree.isValid() || id.isNull())
        return;

    valueTree.setProperty (id, newValue, useUndoManager ? undoManager : nullptr);

    // Called after the tree holds the new value, and also when the value is the same as before, in
    // which case the tree's listeners hear nothing.
    if (valueCallback)
        valueCallback (id, newValue);
}

juce::Image Data::loadImage (const juce::String& reference) const
{
    return imageCallback ? imageCallback (reference) : juce::Image();
}

// Keeps one graphics object per owner: the first request creates it, and later ones with the same
// reference return it along with its draw handler. The list owns the object, so the returned
// pointer must not be deleted.
ScriptingObjects::GraphicsObject* Data::getGraphicsObject (ConstScriptingObject* childReference,
                                                           const juce::ValueTree& node)
{
    for (auto& e : graphicsObjects)
        if (e.owner.get() == childReference)
            return e.graphics.get();

    auto* processor = childReference != nullptr ? childReference->getScriptProcessor() : nullptr;
    graphicsObjects.push_back ({ childReference, node, new ScriptingObjects::GraphicsObject (processor, nullptr) });
    return graphicsObjects.back().graphics.get();
}

DrawActions::Handler* Data::getDrawActionHandler (ConstScriptingObject* childReference) const
{
    for (const auto& e : graphicsObjects)
        if (e.owner.get() == childReference && childReference != nullptr)
            return &e.graphics->getDrawHandler();

    return nullptr;
}

DrawActions::Handler* Data::getDrawActionHandler (const juce::ValueTree& node) const
{
    // Nodes compare by identity, not by content, so two components with equal properties stay
    // apart. Entries without an owner are passed over, since the same node may have a newer entry
    // further on.
    for (const auto& e : graphicsObjects)
        if (e.node == node && e.owner.get() != nullptr)
            return &e.graphics->getDrawHandler();

    return nullptr;
}

void Data::NodeListener::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // The added node may bring a whole subtree, while the tree reports only its top; the walk
    // reaches the nested components.
    data.forEachComponentNode (child, true);
}

void Data::NodeListener::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The removed subtree is still intact here, so the handlers and values of its nested
    // components go too.
    data.forEachComponentNode (child, false);
}

void Data::forEachComponentNode (const juce::ValueTree& node, bool wasAdded)
{
    // Only nodes of the component type are handled, but the walk goes on below the others. A
    // parent comes before its children.
    if (node.hasType (componentType))
        onComponentAddedOrRemoved (node, wasAdded);

    for (const auto& child : node)
        forEachComponentNode (child, wasAdded);
}

void Data::onComponentAddedOrRemoved (const juce::ValueTree& node, bool wasAdded)
{
    // Nodes of other types only carry a value. A handler comes before the default value is
    // seeded, so the default reaches it.
    for (int i = handlers.size(); --i >= 0;)
        if (!wasAdded && handlers.getUnchecked (i)->getNode() == node)
            handlers.remove (i);

    if (wasAdded)
    {
        const auto type = node["type"].toString();

        if (type == "DragContainer")
            handlers.add (new DragContainerHandler (*this, node));
        else if (type.isNotEmpty())
            if (const auto t = (int) diza::ExternalData::getDataTypeForId (type);
                t < (int) diza::ExternalData::DataType::numDataTypes)
                handlers.add (new ComplexDataHandler (*this, node, t));
    }

    const auto id = getIdOf (node);

    if (id.isNull())
        return;

    if (wasAdded)
    {
        const auto& defaultValue = node["defaultValue"];

        // Unlike createComponent, this replaces a value already stored under the id. A missing
        // default reads as void and leaves the value alone.
        if (!defaultValue.isVoid() && !defaultValue.isUndefined())
            valueTree.setProperty (id, defaultValue, nullptr);
    }
    else
    {
        // The node's handler was removed above, so it does not see its value disappear.
        valueTree.removeProperty (id, nullptr);
    }
}

} // namespace vezu::dyncomp
