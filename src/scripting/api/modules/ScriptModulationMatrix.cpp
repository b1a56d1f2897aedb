/*
 * Gives scripts access to the connections of one global modulator container, which are kept in a
 * ValueTree that the container owns. Edits are checked on the calling side and then passed through
 * runOnMatrix(), which runs them while the voices are killed, possibly later. A synchronous
 * listener on the tree reports additions and removals to the script, whoever made them. The edit
 * menu and the source selection come through two broadcasters of the container. The object also
 * registers as a state manager, so user presets save and restore the tree; without a container,
 * its methods do nothing or return empty results.
 */
#include "scripting/api/modules/ScriptModulationMatrix.h"

#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/compression/ZCompressor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/text/TextReaders.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingObjects
{

// Ranges ----------------------------------------------------------------------------------------

namespace MatrixRanges
{
namespace
{
// Anything that is no object gives a default range. The property names are detected from the
// object itself, so several naming schemes can be read, and the inversion is read separately
// because the range built here takes it as its own argument.
DualRangeData::Range rangeFromObject (const juce::var& object)
{
    if (!object.isObject())
        return {};

    const auto r = radedodade::getRangeFromObject (object, radedodade::detectRangeIdSet (object));
    return DualRangeData::Range (r.range, (bool) object.getProperty ("Inverted", false));
}

// Writes the ScriptObject names, whatever names the range was read with, so a range that goes in
// and out again can come back with different property names.
juce::var rangeToObject (const DualRangeData::Range& r)
{
    juce::var o;
    radedodade::writeRangeToObject (
        o, radedodade::ParameterRange (r.range.start, r.range.end, r.range.interval, r.range.skew, r.inverted),
        radedodade::RangeIdSet::ScriptObject);
    return o;
}
} // namespace

DualRangeData fromVar (const juce::var& v)
{
    // The range reader is passed in as a function, which leaves the knowledge of the property
    // names in this file.
    return DualRangeData::fromVar (v, rangeFromObject);
}

juce::var toVar (const DualRangeData& d)
{
    // Data that carries an id is written as that id alone, without its ranges. fromVar() is then
    // given the plain string again on the way back.
    if (d.id.isNotEmpty())
        return d.id;

    auto* o = new juce::DynamicObject();
    o->setProperty ("InputRange", rangeToObject (d.inputRange));
    o->setProperty ("OutputRange", rangeToObject (d.outputRange));
    o->setProperty ("mode", d.mode);
    o->setProperty ("UseMidPositionAsZero", d.useMidPositionAsZero);
    return juce::var (o);
}

// The trees are passed by value, but a ValueTree is a handle to shared data, so the caller's trees
// are the ones written to. The null pointer means that the range changes can't be undone.
void toValueTrees (const DualRangeData& d, juce::ValueTree input, juce::ValueTree output)
{
    d.writeToTrees (input, output,
                    [] (juce::ValueTree& tree, const DualRangeData::Range& r)
                    {
                        radedodade::writeRangeToTree (tree,
                                                      radedodade::ParameterRange (r.range.start, r.range.end,
                                                                                  r.range.interval, r.range.skew,
                                                                                  r.inverted),
                                                      nullptr);
                    });
}

// The settings are split over the two trees: the mode is read from the input tree, under the name
// TextConverter, and the mid position flag from the output tree. A missing mode keeps the default.
// The id is not read back.
DualRangeData fromValueTrees (const juce::ValueTree& input, const juce::ValueTree& output)
{
    const auto toRange = [] (const radedodade::ParameterRange& r)
    { return DualRangeData::Range (r.range, r.inverted); };

    DualRangeData d;
    d.inputRange = toRange (radedodade::readRangeFromTree (input));
    d.outputRange = toRange (radedodade::readRangeFromTree (output));
    d.mode = input.getProperty ("TextConverter", d.mode).toString();
    d.useMidPositionAsZero = (bool) output.getProperty ("UseMidPositionAsZero", false);
    return d;
}
} // namespace MatrixRanges

// The object ------------------------------------------------------------------------------------

namespace
{
using Matrix = ScriptModulationMatrix;
using Content = ScriptingApi::Content;

/** A holder for f (kept alive, listed under the object for the debugger), or null when f is no
    function. */
std::unique_ptr<WeakCallbackHolder> makeHolder (JavascriptProcessor* p, Matrix* owner, const juce::var& f,
                                                int numArguments, const juce::String& name)
{
    // A temporary holder without an owner does the test first, so nothing is listed under the
    // object for the debugger when f is no function.
    if (!WeakCallbackHolder (p, nullptr, f, numArguments).isValid())
        return nullptr;

    auto h = std::make_unique<WeakCallbackHolder> (p, owner, f, numArguments);
    h->incRefCount();
    h->addAsSource (owner, name);
    return h;
}

// A null processor gives null, because the cast passes null through; callers test just the result.
Content* contentOf (JavascriptProcessor* p)
{
    auto* host = dynamic_cast<ProcessorWithScriptingContent*> (p);
    return host != nullptr ? host->getContent() : nullptr;
}

/** The modulator whose value parameter (index 2) the component drives, if it is a matrix
    modulator (known by its type id). */
Processor* getConnectedMatrixModulator (const Content::ScriptComponent& c)
{
    auto* p = c.connectedProcessor.get();
    return p != nullptr && c.connectedParameterIndex == 2 && p->getType().toString() == "MatrixModulator" ? p : nullptr;
}

// A connected matrix modulator takes precedence over the component's own matrixTargetId property,
// which counts only when there is no such connection.
juce::String matrixTargetIdOf (const Content::ScriptComponent& c)
{
    if (auto* m = getConnectedMatrixModulator (c))
        return m->getId();

    return c.getPropertyValue ("matrixTargetId").toString();
}

bool isBlank (const juce::String& s)
{
    // Trimming one end is enough: if any other character is there, the text left over is not
    // empty. " \t" becomes empty and is blank, while " a" becomes "a" and is not.
    return s.trimCharactersAtStart (" \t\n\r\v\f").isEmpty();
}
} // namespace

// All the set-up depends on finding the container by its id. If that fails, the object still
// exists with its functions, and the methods find no container and return early.
Matrix::ScriptModulationMatrix (JavascriptProcessor* p, const juce::var& containerId)
    : ConstScriptingObject (p, 0), mc (p != nullptr ? p->getScriptMainController() : nullptr)
{
    if (mc != nullptr)
        undoManager = hostOf (mc)->getControlUndoManager();

    auto* root = mc != nullptr ? static_cast<Processor*> (hostOf (mc)->getMainSynthChain()) : nullptr;
    auto* found = root != nullptr ? ProcessorHelpers::findProcessorById (root, containerId.toString()) : nullptr;

    // The cast fails for an id that was not found and also for a module of another kind, so both
    // end in the report below.
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (found))
    {
        container = c;

        hostOf (mc)->getUserPresetHandler().addStateManager (this);
        // Remembers that the registration took place, so that the destructor undoes it even if the
        // container has been deleted by then.
        registeredAsStateManager = true;

        // The callback captures this, so the destructor has to stop the listener before the object
        // goes. Synchronous delivery means that the script callback is invoked from within the
        // edit of the tree.
        connectionListener.setCallback (c->getMatrixData(), valuetree::DeliveryMode::Synchronous,
                                        [this] (juce::ValueTree child, bool wasAdded)
                                        { connectionChanged (child, wasAdded); });

        // The position in this list is the number stored as SourceIndex in a connection, so its
        // order has to match the container's own order.
        sourceList = c->getGlobalModulatorIds();
        collectTargets();
    }
    else
    {
        report (containerId.toString() + " is not a global modulation container");
    }

    using V = const juce::var&;

    // True once the edit is made or queued: a script that checks the answer must not read a
    // connection it made as a failure.
    addFunction3 ("connect", [] (ApiClass* o, V s, V t, V add)
                  { return juce::var (ApiClass::as<Matrix> (o).connect (s.toString(), t.toString(), (bool) add)); });
    addFunction2 ("canConnect", [] (ApiClass* o, V s, V t)
                  { return juce::var (ApiClass::as<Matrix> (o).canConnect (s.toString(), t.toString())); });
    addFunction1 ("clearAllConnections",
                  [] (ApiClass* o, V t)
                  {
                      ApiClass::as<Matrix> (o).clearAllConnections (t.toString());
                      return juce::var::undefined();
                  });
    addFunction0 ("getSourceList", [] (ApiClass* o) { return juce::var (ApiClass::as<Matrix> (o).getSourceList()); });
    addFunction0 ("getTargetList", [] (ApiClass* o) { return juce::var (ApiClass::as<Matrix> (o).getTargetList()); });
    addFunction1 ("getTargetId",
                  [] (ApiClass* o, V c) { return juce::var (ApiClass::as<Matrix> (o).getTargetId (c)); });
    addFunction1 ("getComponent",
                  [] (ApiClass* o, V t) { return ApiClass::as<Matrix> (o).getComponent (t.toString()); });
    addFunction0 ("toBase64", [] (ApiClass* o) { return juce::var (ApiClass::as<Matrix> (o).toBase64()); });
    addFunction1 ("fromBase64",
                  [] (ApiClass* o, V text)
                  {
                      ApiClass::as<Matrix> (o).fromBase64 (text.toString());
                      return juce::var::undefined();
                  });
    addFunction1 ("setConnectionCallback",
                  [] (ApiClass* o, V f)
                  {
                      ApiClass::as<Matrix> (o).setConnectionCallback (f);
                      return juce::var::undefined();
                  });
    addFunction2 ("setEditCallback",
                  [] (ApiClass* o, V items, V f)
                  {
                      ApiClass::as<Matrix> (o).setEditCallback (items, f);
                      return juce::var::undefined();
                  });
    addFunction1 ("setCurrentlySelectedSource",
                  [] (ApiClass* o, V s)
                  {
                      ApiClass::as<Matrix> (o).setCurrentlySelectedSource (s.toString());
                      return juce::var::undefined();
                  });
    addFunction1 ("setSourceSelectionCallback",
                  [] (ApiClass* o, V f)
                  {
                      ApiClass::as<Matrix> (o).setSourceSelectionCallback (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("setMatrixModulationProperties",
                  [] (ApiClass* o, V p)
                  {
                      ApiClass::as<Matrix> (o).setMatrixModulationProperties (p);
                      return juce::var::undefined();
                  });
    addFunction0 ("getMatrixModulationProperties",
                  [] (ApiClass* o) { return ApiClass::as<Matrix> (o).getMatrixModulationProperties(); });
}

// The listeners are taken off before the callbacks are released, so no broadcast can arrive for a
// half destroyed object. A container that has already gone gives null, and there is nothing to
// take off.
Matrix::~ScriptModulationMatrix()
{
    if (auto* c = getContainer())
    {
        c->getEditBroadcaster().removeListener (this);
        c->getSelectedSourceBroadcaster().removeListener (this);
    }

    if (registeredAsStateManager && mc != nullptr)
        hostOf (mc)->getUserPresetHandler().removeStateManager (this);

    masterReference.clear();
    connectionListener.stopListening();
    connectionCallback = nullptr;
    editCallback = nullptr;
    sourceSelectionCallback = nullptr;
}

// Asked for again at each use instead of being kept as a typed pointer, since the module can be
// deleted while the script still holds this object. Callers have to test for null.
GlobalModulatorContainer* Matrix::getContainer() const
{
    return dynamic_cast<GlobalModulatorContainer*> (container.get());
}

// Without a container the tree is invalid. Looping over an invalid tree does nothing, while an
// edit needs a test first, as in restoreFromValueTree().
juce::ValueTree Matrix::getMatrixData() const
{
    auto* c = getContainer();
    return c != nullptr ? c->getMatrixData() : juce::ValueTree();
}

void Matrix::report (const juce::String& message) const
{
    // A recoverable error of the object: the plug-in shows none, a development reader gets it;
    // the call goes on.
    ScriptReports::report (getScriptProcessor(), message);
}

// Fills three lists from the host: all targets, those of sliders and those of matrix modulators.
// They are read when the object is made, and connect() therefore asks the host again.
void Matrix::collectTargets()
{
    if (mc == nullptr)
        return;

    auto* host = hostOf (mc);
    host->collectMatrixTargetIds (targetList, ModuleHost::MatrixTargets::All);
    host->collectMatrixTargetIds (sliderTargetList, ModuleHost::MatrixTargets::Sliders);
    host->collectMatrixTargetIds (modulatorTargetList, ModuleHost::MatrixTargets::Modulators);
}

// The shared path for edits of the connections. f gets the object as an argument and should
// capture only values, because it can run after the calling method has returned.
bool Matrix::runOnMatrix (std::function<void (ScriptModulationMatrix&)> f)
{
    auto* jp = getScriptProcessor();
    auto* module = jp != nullptr ? jp->getScriptModule() : nullptr;

    if (mc == nullptr || module == nullptr)
        return false;

    // A deferred call can arrive after the script has been compiled again and this object has been
    // deleted. The weak reference then gives null and the edit is dropped.
    juce::WeakReference<ScriptModulationMatrix> weak (this);
    auto call = [weak, f] (Processor*)
    {
        if (auto* m = weak.get())
            f (*m);

        return SafeFunctionCall::OK;
    };

    auto& ksh = hostOf (mc)->getKillStateHandler();
    // A call from the sample loading thread stays on that thread; calls from other threads are
    // sent to the scripting thread.
    const auto target = ksh.getCurrentThread() == KillStateTypes::SampleLoadingThread
                            ? KillStateTypes::SampleLoadingThread
                            : KillStateTypes::ScriptingThread;

    KillStateHandler::CallOutcome outcome = KillStateHandler::CallOutcome::Ran;
    ksh.killVoicesAndCall (module, call, target, &outcome);
    // Deferred counts as success although the tree has not changed yet, so a script that gets true
    // may still read the old connections right afterwards. Any other outcome gives false.
    return outcome == KillStateHandler::CallOutcome::Ran || outcome == KillStateHandler::CallOutcome::Deferred;
}

bool Matrix::connect (const juce::String& sourceId, const juce::String& targetId, bool addConnection)
{
    // The id is turned into its position once, before the edit is queued. An unknown source gives
    // -1 and the call ends without a report, in contrast to an unknown target.
    const auto index = sourceList.indexOf (sourceId);

    if (index == -1 || getContainer() == nullptr)
        return false;

    // A target id no slider or matrix modulator has would be kept as a connection that moves
    // nothing (and shows in the editor as a target that is not there). The targets are asked for
    // now: a slider or matrix modulator made after this object counts.
    if (addConnection)
    {
        juce::StringArray targets;

        if (mc != nullptr)
            hostOf (mc)->collectMatrixTargetIds (targets, ModuleHost::MatrixTargets::All);

        // The list's placeholder names no target.
        targets.removeString ("No connection");

        // Only a new connection needs a known target. A removal skips this block, so a connection
        // whose slider or modulator no longer exists can still be removed by its old target id.
        if (targetId.isEmpty() || !targets.contains (targetId))
        {
            report ("Can't connect " + sourceId + " to " + targetId +
                    ": no slider or matrix modulator has that target id");
            return false;
        }
    }

    return runOnMatrix (
        [index, targetId, addConnection] (ScriptModulationMatrix& m)
        {
            // The tree is fetched when the edit runs, not when it was queued. The copy is a handle
            // to the container's data, so the helpers change the real matrix.
            auto data = m.getMatrixData();

            if (addConnection)
                ModulationMatrixHelpers::getOrCreateConnection (data, hostOf (m.mc), targetId, index);
            else
                ModulationMatrixHelpers::removeConnection (data, m.undoManager, targetId, index);
        });
}

bool Matrix::canConnect (const juce::String& sourceId, const juce::String& targetId) const
{
    // Tells just whether this pair is still free. With source 2 connected to "A", the answer is
    // false for source 2 and "A", but true for source 2 and "B". Whether the target exists is
    // tested in connect(), not here.
    const auto index = sourceList.indexOf (sourceId);

    if (index == -1 || getContainer() == nullptr)
        return false;

    // The lookup treats an empty id as any target; a connection always names one.
    for (const auto& c : getMatrixData())
        if ((int) c[MatrixIds::SourceIndex] == index && c[MatrixIds::TargetId].toString() == targetId)
            return false;

    return true;
}

void Matrix::clearAllConnections (const juce::String& targetId)
{
    if (getContainer() == nullptr)
        return;

    // The target id is copied into the job, and both the tree and the undo manager are taken from
    // the object at the time the job runs.
    runOnMatrix ([targetId] (ScriptModulationMatrix& m)
                 { ModulationMatrixHelpers::removeConnectionsForTarget (m.getMatrixData(), m.undoManager, targetId); });
}

juce::String Matrix::getTargetId (const juce::var& componentOrName) const
{
    if (getContainer() == nullptr)
        return {};

    // A script may pass a component or its name. A string holds no object, so the cast gives null
    // and the name is looked up below.
    auto* c = dynamic_cast<Content::ScriptComponent*> (componentOrName.getObject());

    // A name that is no valid identifier, for example an empty one or one with a blank, is
    // replaced by a null identifier, because juce::Identifier must not be built from an empty
    // string.
    if (c == nullptr)
        if (auto* content = contentOf (getScriptProcessor()))
            c = content->getComponent (juce::Identifier::isValidIdentifier (componentOrName.toString())
                                           ? juce::Identifier (componentOrName.toString())
                                           : juce::Identifier());

    return c != nullptr ? matrixTargetIdOf (*c) : juce::String();
}

juce::var Matrix::getComponent (const juce::String& targetId) const
{
    auto* content = getContainer() != nullptr ? contentOf (getScriptProcessor()) : nullptr;

    // No match, also without a container: undefined, which a script tells apart from a
    // component with typeof.
    if (content == nullptr)
        return juce::var::undefined();

    // The first match in component order is returned, so when several components share a target
    // id, the others can't be reached this way.
    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponentByIndex (i);

        if (auto* m = getConnectedMatrixModulator (*c); m != nullptr && m->getId() == targetId)
            return juce::var (c);

        // The property counts for sliders only, whereas the modulator connection tested above
        // counts for a component of any kind.
        if (dynamic_cast<Content::ScriptSlider*> (c) != nullptr &&
            c->getPropertyValue ("matrixTargetId").toString() == targetId)
            return juce::var (c);
    }

    return juce::var::undefined();
}

juce::String Matrix::toBase64() const
{
    if (getContainer() == nullptr)
        return {};

    juce::MemoryBlock compressed;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor;

    // A failed compression gives the same empty string as a missing container.
    if (compressor.compress (getMatrixData(), compressed).failed())
        return {};

    // MemoryBlock uses its own text form, which starts with the number of bytes and a dot and is
    // not standard Base64. The text has to be read back with a matching reader, as fromBase64()
    // does.
    return compressed.toBase64Encoding();
}

void Matrix::fromBase64 (const juce::String& text)
{
    if (getContainer() == nullptr)
        return;

    juce::MemoryBlock compressed;

    // Text that can't be read leaves the matrix as it is, because the old connections are removed
    // only once a complete new tree exists.
    if (!readBase64Block (text, compressed) || compressed.isEmpty())
        return;

    // The reader checks the stream before it builds anything, within a size limit: preset and
    // script texts are outside input.
    juce::ValueTree tree;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor;

    if (compressor.expand (compressed, tree).failed() || !tree.isValid())
        return;

    // The captured handle keeps the new tree alive until the edit runs, even if that is after this
    // method has returned.
    runOnMatrix ([tree] (ScriptModulationMatrix& m) { m.restoreFromValueTree (tree); });
}

void Matrix::connectionChanged (const juce::ValueTree& connection, bool wasAdded)
{
    if (connectionCallback == nullptr)
        return;

    // A source index outside the list gives an empty source id instead of dropping the call, so
    // the script still learns which target was affected. With the sources "A" and "B", index 1
    // reports "B" and index 5 reports an empty text.
    const auto index = (int) connection[MatrixIds::SourceIndex];
    juce::var args[3] = { juce::isPositiveAndBelow (index, sourceList.size()) ? sourceList[index] : juce::String(),
                          connection[MatrixIds::TargetId].toString(), wasAdded };
    connectionCallback->callWithArgs (args, 3);
}

void Matrix::setConnectionCallback (const juce::var& f)
{
    // If f is no function, the callback set before stays in use; setEditCallback() differs here
    // and removes it.
    if (auto h = makeHolder (getScriptProcessor(), this, f, 3, "onConnectionChange"))
        connectionCallback = std::move (h);
}

// Replaces both the menu items and the callback. An empty item list, or an f that is no function,
// takes the custom items away again.
void Matrix::setEditCallback (const juce::var& itemsArgument, const juce::var& f)
{
    auto* c = getContainer();

    if (c == nullptr)
        return;

    juce::StringArray items;

    if (auto* a = itemsArgument.getArray())
        for (const auto& v : *a)
            items.add (v.toString());
    else if (itemsArgument.isString())
        items.add (itemsArgument.toString());

    // Runs backwards because a removal shifts the items behind it. The index given to the callback
    // counts in this shortened list: from "A", " " and "B", the item "B" is reported as 1.
    for (int i = items.size(); --i >= 0;)
        if (isBlank (items[i]))
            items.remove (i);

    // Taken off first in each case, so that calling this method twice does not leave two listeners
    // and run the callback twice for one click.
    c->getEditBroadcaster().removeListener (this);
    auto h = items.isEmpty() ? nullptr : makeHolder (getScriptProcessor(), this, f, 1, "onEdit");

    if (h == nullptr)
    {
        editCallback = nullptr;
        c->setCustomEditItems ({});
        return;
    }

    // The callback is in place before the listener is added, so a broadcast finds it ready.
    editCallback = std::move (h);
    c->setCustomEditItems (items);
    c->getEditBroadcaster().addListener (
        this,
        [] (ScriptModulationMatrix& m, int itemIndex, juce::String targetId)
        {
            // An edit without a target is not passed on to the script.
            if (targetId.isEmpty() || m.editCallback == nullptr)
                return;

            juce::var args[2] = { itemIndex, targetId };
            m.editCallback->callWithArgs (args, 2);
        },
        false);
}

void Matrix::setCurrentlySelectedSource (const juce::String& sourceId)
{
    auto* c = getContainer();
    const auto index = sourceList.indexOf (sourceId);

    if (c == nullptr || index == -1)
        return;

    // This is just a message: the selection is still sent below.
    if (!c->getMatrixModulationProperties().selectableSources)
        report ("Selectable sources are disabled");

    // Sent synchronously, so the listeners, including this object's own selection callback, have
    // been called by the time the method returns.
    c->getSelectedSourceBroadcaster().sendMessage (juce::sendNotificationSync, index);
}

void Matrix::setSourceSelectionCallback (const juce::var& f)
{
    auto* c = getContainer();

    if (c == nullptr)
        return;

    // Taken off before f is tested, so passing something that is no function ends the
    // notifications.
    c->getSelectedSourceBroadcaster().removeListener (this);
    auto h = makeHolder (getScriptProcessor(), this, f, 1, "onSourceSelection");

    if (h == nullptr)
        return;

    if (!c->getMatrixModulationProperties().selectableSources)
        report ("Selectable sources are disabled");

    sourceSelectionCallback = std::move (h);
    c->getSelectedSourceBroadcaster().addListener (
        this,
        [] (ScriptModulationMatrix& m, int index)
        {
            // The broadcaster carries a position, which is turned into the source id here. A
            // position outside the list, such as -1, is ignored.
            if (m.sourceSelectionCallback != nullptr && juce::isPositiveAndBelow (index, m.sourceList.size()))
                m.sourceSelectionCallback->callWithString (m.sourceList[index]);
        });
}

void Matrix::setMatrixModulationProperties (const juce::var& properties)
{
    auto* c = getContainer();

    if (c == nullptr)
        return;

    // A reference to the container's own properties, so the change applies to the container at
    // once and not just to this object.
    auto& p = c->getMatrixModulationProperties();
    p.fromJSON (properties, &MatrixRanges::fromVar);

    // A check after the values were taken over, which changes nothing itself. A default with an
    // intensity of 0.5 and no mode is reported, while one with an intensity of 0 is not.
    // Properties without DefaultInitValues skip the loop.
    if (auto* init = properties.getProperty ("DefaultInitValues", juce::var()).getDynamicObject())
        for (const auto& e : init->getProperties())
            if (const auto* v = p.getInitValue (e.name.toString());
                v != nullptr && v->intensity != 0.0 && v->mode == MatrixIds::NoMode)
                report (e.name.toString() + " init value has no Mode property defined");
}

juce::var Matrix::getMatrixModulationProperties() const
{
    auto* c = getContainer();
    // Uses toVar() as the counterpart of the fromVar() given to the setter, so a script can change
    // the returned object and pass it back.
    return c != nullptr ? c->getMatrixModulationProperties().toJSON (hostOf (mc), &MatrixRanges::toVar) : juce::var();
}

juce::ValueTree Matrix::exportAsValueTree() const
{
    auto data = getMatrixData();
    // A deep copy, so later edits of the matrix don't change a state that was already exported.
    // Without a container, an empty but valid tree is returned for the preset.
    return data.isValid() ? data.createCopy() : juce::ValueTree ("MatrixData");
}

// Replaces the connections with those in v. The tree's own properties stay, and v must not be the
// live matrix data itself, since the removal below would empty it before it is read.
void Matrix::restoreFromValueTree (const juce::ValueTree& v)
{
    auto data = getMatrixData();

    if (!data.isValid())
        return;

    data.removeAllChildren (undoManager);

    // Each child is copied because a ValueTree can have just one parent and v keeps its own. The
    // listener sees the removals and additions one by one, so the script's connection callback is
    // called for each of them.
    for (const auto& child : v)
        data.appendChild (child.createCopy(), undoManager);
}

} // namespace vezu::ScriptingObjects
