/*
 * Binds one parameter's value tree to the target that drives the DSP object, and exposes it to
 * scripts. A value written to the tree reaches the target through a synchronous listener, while
 * forwardToDynamicTarget skips the tree, so the two can hold different values and getValue prefers
 * the target's. Range changes take a similar listener path and make the target read the tree
 * again. createFromDescription shows the set-up order: find or append the tree, construct, install
 * the target, then hand the parameter to the node. The rest finds, makes and removes the
 * connection record that lets another node drive this parameter, with "Automated" in the tree as
 * its flag.
 */
#include "radedodade/core/Parameter.h"

#include "radedodade/core/DragDescription.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"

#include <optional>

namespace radedodade
{

namespace
{

// The cast is unchecked. It holds because the functions using it are registered in the Parameter
// constructor, on the object being constructed.
Parameter* asParameter (vezu::ApiClass* o)
{
    return static_cast<Parameter*> (o);
}

} // namespace

// A null parent is accepted: the base then gets an empty processor reference, and later methods
// test parent before they use it. The lambdas below capture this, which is why the destructor
// stops the listeners itself.
Parameter::Parameter (NodeBase* p, const juce::ValueTree& d)
    : ConstScriptingObject (p != nullptr ? p->getScriptProcessorReference() : ProcessorReference(), 4), parent (p),
      data (d)
{
    using V = const juce::var&;

    // The setters answer undefined; only "addConnectionFrom" gives a var without a value when
    // it connects nothing.
    addFunction0 ("getValue", [] (vezu::ApiClass* o) -> juce::var { return asParameter (o)->getValue(); });
    addFunction1 ("addConnectionFrom", [] (vezu::ApiClass* o, V d) { return asParameter (o)->addConnectionFrom (d); });
    // Reaches the target without touching the tree, so the value is neither stored nor undoable,
    // and it is dropped when there is no target.
    addFunction1 ("setValueAsync",
                  [] (vezu::ApiClass* o, V v) -> juce::var
                  {
                      asParameter (o)->forwardToDynamicTarget ((double) v);
                      return juce::var::undefined();
                  });
    // Takes the longer way: the tree is written first and valueListener then forwards the value,
    // so it is stored and can be undone.
    addFunction1 ("setValueSync",
                  [] (vezu::ApiClass* o, V v) -> juce::var
                  {
                      asParameter (o)->setValueProperty ((double) v);
                      return juce::var::undefined();
                  });
    addFunction2 ("setRangeProperty",
                  [] (vezu::ApiClass* o, V id, V v) -> juce::var
                  {
                      asParameter (o)->setRangeProperty (id.toString(), v);
                      return juce::var::undefined();
                  });
    addFunction0 ("getId", [] (vezu::ApiClass* o) -> juce::var { return asParameter (o)->getId(); });
    addFunction1 ("setRangeFromObject",
                  [] (vezu::ApiClass* o, V obj) -> juce::var
                  {
                      asParameter (o)->setRangeFromObject (obj);
                      return juce::var::undefined();
                  });
    addFunction0 ("getRangeObject", [] (vezu::ApiClass* o) { return asParameter (o)->getRangeObject(); });

    for (const auto* name : { "MinValue", "MaxValue", "MidPoint", "StepSize" })
        addConstant (name, juce::String (name));

    // Both report the current values at once; without a target nothing is sent yet.
    valueListener.setCallback (data, { PropertyIds::Value }, vezu::valuetree::AsyncMode::Synchronously,
                               [this] (const juce::Identifier&, const juce::var& v)
                               {
                                   // A void value, such as a removed property gives, would convert
                                   // to 0 and be sent to the target as if it had been set.
                                   if (!v.isVoid())
                                       forwardToDynamicTarget ((double) v);
                               });

    rangeListener.keepLastValuePerProperty (true); // a step and a skew of 1 are both common
    rangeListener.setCallback (data, getRangePropertyIds (false, RangeIdSet::RadedodadeIds),
                               vezu::valuetree::AsyncMode::Synchronously,
                               [this] (const juce::Identifier&, const juce::var&)
                               {
                                   // Range changes that arrive before a target exists are not
                                   // lost, because setDynamicParameter makes the new target read
                                   // the whole range from the tree.
                                   if (dynamicParameter != nullptr)
                                       dynamicParameter->updateRange (data);
                               });

    // A moved node comes back with its parameters, so its connection record stays.
    removeListener.setCallback (data,
                                [this] (juce::ValueTree)
                                {
                                    // connectionSourceTree is filled by a successful
                                    // getConnectionSourceTree (true), so without such a search
                                    // there is no record to remove here.
                                    if (NodeBase::isBeingMovedRecursive (parent) || !connectionSourceTree.isValid())
                                        return;

                                    // A second handle to the same record keeps it alive through
                                    // the removal, even if something reacting to that removal
                                    // resets the member.
                                    auto record = connectionSourceTree;
                                    auto* um = parent != nullptr ? parent->getUndoManager() : nullptr;

                                    if (auto parentTree = record.getParent(); parentTree.isValid())
                                        parentTree.removeChild (record, um);
                                });
}

// Weak references are cleared first, so that nobody can reach the object while it is taken apart.
// The listeners stop before the target is released, because their callbacks use this and
// dynamicParameter.
Parameter::~Parameter()
{
    masterReference.clear();
    removeListener.clear();
    rangeListener.stopListening();
    valueListener.stopListening();
    connectionSourceTree = {};
    dynamicParameter = nullptr;
}

// An existing tree wins over the description: if it holds a "Value" of 0.3 and the description's
// default is 0.5, the new target is called with 0.3. The default only matters when the tree is
// created here.
Parameter* Parameter::createFromDescription (NodeBase& node, const ParameterData& description)
{
    auto parameters = node.getParameterTree();
    const auto id = description.info.getId();
    auto tree = parameters.getChildWithProperty (PropertyIds::ID, id);

    if (!tree.isValid())
    {
        tree = description.createParameterTree();
        // No undo manager is passed, so adding the tree during set-up does not become a step the
        // user can undo.
        parameters.appendChild (tree, nullptr);
    }

    auto* p = new Parameter (&node, tree);
    // The target and the value names are set before addParameter, so the node receives a parameter
    // that is already complete.
    p->setDynamicParameter (new parameter::dynamic_base (description.callback));
    p->valueNames = description.valueNames;
    node.addParameter (p);
    return p;
}

// After setValueAsync the target's value is newer than the tree's, which is why the tree is only
// the fallback.
double Parameter::getValue() const
{
    if (dynamicParameter != nullptr)
        return dynamicParameter->getDisplayValue();

    return (double) data.getProperty (PropertyIds::Value, 0.0);
}

bool Parameter::isAutomated() const
{
    return (bool) data.getProperty (PropertyIds::Automated, false);
}

// A null target is allowed and unbinds the parameter. The new target gets its range before its
// first value, so that value never meets a target that has not yet read the range.
void Parameter::setDynamicParameter (parameter::dynamic_base::Ptr target)
{
    auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr;

    // The module the network belonged to is gone: nothing is bound any more.
    if (network != nullptr && network->isParentHolderGone())
        return;

    // The pointer is only swapped while the audio thread is kept out, but a node that is not
    // part of a running network cannot be processed, so it needs no lock.
    const auto needsLock = network != nullptr && parent->isConnectedToNetwork (true) && network->isInitialised();
    // The optional lets the lock be taken conditionally and still last until the end of the
    // function, past the block that needs it.
    std::optional<vezu::SimpleReadWriteLock::ScopedWriteLock> sl;

    if (needsLock)
        sl.emplace (network->getNetworkLock());

    // Holds the previous target until the function ends. As it is declared after the lock, it is
    // released before the lock is.
    auto old = std::move (dynamicParameter);
    dynamicParameter = std::move (target);

    if (dynamicParameter != nullptr)
    {
        dynamicParameter->updateRange (data);

        // Without a stored "Value" the target is not called at all, so it is not forced to 0.
        if (data.hasProperty (PropertyIds::Value))
            dynamicParameter->call ((double) data[PropertyIds::Value]);
    }
}

// Both valueListener and the script's setValueAsync end here. The thread mark is scoped, so it
// covers exactly the one call to the target.
void Parameter::forwardToDynamicTarget (double value)
{
    if (dynamicParameter == nullptr)
        return;

    const DspNetwork::ScopedParameterThread spt (parent != nullptr ? parent->getRootNetwork() : nullptr);
    dynamicParameter->call (value);
}

// With 0.2 in the tree and 0.7 sent later through forwardToDynamicTarget, 0.7 goes out again. The
// tree is only asked whether it has a "Value", not what that value is.
void Parameter::sendValueToTarget()
{
    // The tree's value would undo what a host or script sent since it was written.
    if (dynamicParameter != nullptr && data.hasProperty (PropertyIds::Value))
        dynamicParameter->call (dynamicParameter->getDisplayValue());
}

// A ValueTree reports only real changes, so writing the number that is already stored does not
// call the target again.
void Parameter::setValueProperty (double value)
{
    data.setProperty (PropertyIds::Value, value, parent != nullptr ? parent->getUndoManager() : nullptr);
}

void Parameter::setRangeProperty (const juce::String& id, const juce::var& value)
{
    // A juce::Identifier must not be empty, so an empty name becomes "-", which is no range id and
    // is ignored by the test below.
    const juce::Identifier i (id.isNotEmpty() ? id : juce::String ("-"));

    if (getRangePropertyIds (false, RangeIdSet::RadedodadeIds).contains (i))
        data.setProperty (i, value, nullptr);
}

// Properties the object lacks are reset rather than kept, and a value that is no object at all
// resets the range to 0 to 1. Inversion is stored through the order of the ends: 0 to 10 with
// "Inverted" set becomes a "MinValue" of 10 and a "MaxValue" of 0.
void Parameter::setRangeFromObject (const juce::var& object)
{
    const auto read = [&object] (const juce::Identifier& id, const juce::var& fallback)
    {
        if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (id))
            return o->getProperty (id);

        return fallback;
    };

    ParameterRange r ((double) read (PropertyIds::MinValue, 0.0), (double) read (PropertyIds::MaxValue, 1.0),
                      (double) read (PropertyIds::StepSize, 0.0), (double) read (PropertyIds::SkewFactor, 1.0),
                      (bool) read (PropertyIds::Inverted, false));
    r.updateIdentity();

    writeRangeToTree (data, r, parent != nullptr ? parent->getUndoManager() : nullptr, RangeIdSet::RadedodadeIds);
}

// The tree goes through readRangeFromTree, so scripts see the corrected range: a stored 10 to 0 is
// reported as 0 to 10 with "Inverted" true, and the step and skew are already limited.
juce::var Parameter::getRangeObject() const
{
    const auto r = readRangeFromTree (data, RangeIdSet::RadedodadeIds);

    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::MinValue, r.range.start);
    o->setProperty (PropertyIds::MaxValue, r.range.end);
    o->setProperty (PropertyIds::SkewFactor, r.range.skew);
    o->setProperty (PropertyIds::StepSize, r.range.interval);
    o->setProperty (PropertyIds::Inverted, r.inverted);
    return juce::var (o);
}

// For a node tree the test covers this parameter's node and every level above it, so one call can
// tell whether a whole branch contains the parameter. Other trees are compared as records, by node
// id and parameter id together, since a parameter id alone may occur in several nodes.
bool Parameter::matchesConnection (const juce::ValueTree& tree) const
{
    if (parent == nullptr)
        return false;

    const auto nodeTree = parent->getValueTree();

    if (tree.getType() == PropertyIds::Node)
        return tree == nodeTree || nodeTree.isAChildOf (tree);

    return tree[PropertyIds::NodeId].toString() == nodeTree[PropertyIds::ID].toString() &&
           tree[PropertyIds::ParameterId].toString() == getId();
}

// A forced search that finds nothing returns an invalid tree but leaves the kept record as it was,
// so callers should use the returned tree and not the member.
juce::ValueTree Parameter::getConnectionSourceTree (bool forceUpdate)
{
    if (!forceUpdate)
        return connectionSourceTree;

    auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr;

    if (network == nullptr)
        return {};

    const auto findIn = [this] (const juce::ValueTree& records)
    {
        for (const auto& c : records)
            if (c.getType() == PropertyIds::Connection && matchesConnection (c))
                return c;

        return juce::ValueTree();
    };

    juce::ValueTree found;

    // Container parameters first, then the outputs of wrapped nodes, each in node-list order.
    for (auto& n : network->getListOfNodesWithType<NodeContainer>())
    {
        for (const auto& p : n->getValueTree().getChildWithName (PropertyIds::Parameters))
            if (found = findIn (p.getChildWithName (PropertyIds::Connections)); found.isValid())
                break;

        // The inner break leaves only the parameter loop. Without this second test the next
        // container would assign its own result to found and overwrite the match.
        if (found.isValid())
            break;
    }

    if (!found.isValid())
    {
        for (auto& n : network->getListOfNodesWithType<WrapperNode>())
        {
            const auto tree = n->getValueTree();

            // Modulation targets hold their records directly, while each switch target has a
            // "Connections" child of its own, hence the extra loop below.
            if (found = findIn (tree.getChildWithName (PropertyIds::ModulationTargets)); found.isValid())
                break;

            for (const auto& t : tree.getChildWithName (PropertyIds::SwitchTargets))
                if (found = findIn (t.getChildWithName (PropertyIds::Connections)); found.isValid())
                    break;

            if (found.isValid())
                break;
        }
    }

    if (found.isValid())
        connectionSourceTree = found;

    return found;
}

// The type of the argument picks the direction: an object connects, anything else disconnects.
// Tree changes made here use the node's undo manager.
juce::var Parameter::addConnectionFrom (const juce::var& description)
{
    auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr;

    if (network == nullptr)
        return {};

    auto* um = parent->getUndoManager();

    if (description.getDynamicObject() != nullptr)
    {
        // One incoming connection made this way per parameter.
        if (isAutomated())
            return {};

        const auto sourceId = getSourceIdFromDescription (description);
        const auto outputName = getParameterIdFromDescription (description);
        juce::var result;

        // The order of the cases matters. A modulation source is tried first, with output 0. Next,
        // a description naming this very parameter is refused, so that it cannot drive itself.
        // Only then is the source looked up by node id; if that fails too, result stays empty and
        // "Automated" is left alone.
        if (auto* source = getModulationSourceFromDescription (parent, description))
            result = source->addModulationConnection (0, this);
        else if (sourceId == parent->getId() && outputName == getId())
            return {};
        else if (auto* node = network->getNodeWithId (sourceId))
            result = node->addModulationConnection (outputName, this);

        // Marked only when a record was made: a failed call must not block the next one.
        if (result.isObject())
            data.setProperty (PropertyIds::Automated, true, um);

        return result;
    }

    // The search is forced because the record may have been made without ever being kept here.
    if (auto record = getConnectionSourceTree (true); record.isValid())
    {
        data.setProperty (PropertyIds::Automated, false, um);

        if (auto parentTree = record.getParent(); parentTree.isValid())
            parentTree.removeChild (record, um);
    }

    // Cleared so that removeListener does not later act on a record that no longer belongs to this
    // parameter.
    connectionSourceTree = {};
    return {};
}

// The walk starts one level above the parameter's own node, so macros of that node itself are not
// listed. Within one container they follow parameter order.
juce::Array<Parameter*> Parameter::getConnectedMacroParameters() const
{
    juce::Array<Parameter*> list;

    for (auto* n = parent != nullptr ? parent->getParentNode() : nullptr; n != nullptr; n = n->getParentNode())
        for (int i = 0; i < n->getNumParameters(); ++i)
            if (auto* m = dynamic_cast<NodeContainer::MacroParameter*> (n->getParameterFromIndex (i));
                m != nullptr && m->hasConnectionTo (this))
                list.add (m);

    return list;
}

} // namespace radedodade
