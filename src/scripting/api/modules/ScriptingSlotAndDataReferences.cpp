// The module references whose methods are all their own: effect slots, routing matrices, and
// the table and slider pack processors.

#include "scripting/api/modules/ScriptingModuleReferences.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "control/ModuleHost.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/HotswappableProcessor.h"
#include "processors/routing/RoutableProcessor.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// An effect slot reference can stand on two kinds of module: one that passes this cast holds an
// exchangeable effect, one that passes the next cast holds networks. A dynamic_cast of null gives
// null, so callers hand over getModule() unchecked and test only the result.
HotswappableProcessor* hotswappableOf (Processor* m)
{
    return dynamic_cast<HotswappableProcessor*> (m);
}

// The slot methods try hotswappableOf first and come here second, so a module that is both is
// treated as an effect slot wherever the first branch returns.
radedodade::DspNetwork::Holder* scriptingSlotAndDataReferencesHolderOf (Processor* m)
{
    return dynamic_cast<radedodade::DspNetwork::Holder*> (m);
}

// Takes null because the constructors call it while building their base, before their own bodies
// look at the module.
int attributeCount (Processor* m)
{
    return m != nullptr ? m->getNumAttributes() : 0;
}

// The module as the holder a data reference reads, once the reference's own check passes.
ProcessorWithExternalData* dataHolderOf (const ModuleReference& r)
{
    // The validity check runs before the module is touched. Null stands for both a failed check
    // and a module without external data, so getTable and getSliderPack answer the two cases with
    // the same message.
    return r.checkValidObject() ? dynamic_cast<ProcessorWithExternalData*> (r.getModule()) : nullptr;
}
} // namespace

// Slot effects -------------------------------------------------------------------------------------

ScriptingSlotFX::ScriptingSlotFX (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, m, OwnMethodsOnly{ m != nullptr ? attributeCount (m) + 1 : 0 })
{
    // A null module still makes a complete object with its methods registered. They cope with the
    // missing module themselves, by a report or by an empty value, so a script can keep the
    // reference and call it.
    if (m == nullptr)
        setName ("Invalid Effect");

    addScriptParametersConstant();
    addAttributeConstants();

    // The lambdas capture nothing: the object to act on arrives as o and is cast back to its own
    // class. Arguments arrive as raw vars and are converted either here or inside the method.
    addFunction1 ("setEffect", [] (ApiClass* o, const juce::var& name)
                  { return ApiClass::as<ScriptingSlotFX> (o).setEffect (name); });
    addFunction0 ("getCurrentEffect",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSlotFX> (o).getCurrentEffect(); });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptingSlotFX> (o).clear();
                      return juce::var::undefined();
                  });
    addFunction1 ("swap", [] (ApiClass* o, const juce::var& other)
                  { return juce::var (ApiClass::as<ScriptingSlotFX> (o).swap (other)); });
    addFunction0 ("getModuleList", [] (ApiClass* o) { return ApiClass::as<ScriptingSlotFX> (o).getModuleList(); });
    addFunction0 ("getParameterProperties",
                  [] (ApiClass* o) { return ApiClass::as<ScriptingSlotFX> (o).getParameterProperties(); });
    addFunction0 ("getCurrentEffectId",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptingSlotFX> (o).getCurrentEffectId()); });
}

// Exchanges what the slot holds and returns a reference to what it holds afterwards: a
// ScriptingEffect for an effect slot, the network for a network holder. With an undefined name or
// a module of neither kind, the script still gets a ScriptingEffect, built around null.
juce::var ScriptingSlotFX::setEffect (const juce::var& effectName)
{
    auto* jp = getScriptProcessor();
    const auto name = effectName.toString();

    // An undefined var turns into the text "undefined", so comparing the text catches a script
    // variable that was never set. A void value becomes an empty text instead and passes this
    // test.
    if (name == "undefined")
    {
        report ("Invalid effectName");
        return juce::var (new ScriptingEffect (jp, nullptr));
    }

    auto* m = getModule();

    if (auto* slot = hotswappableOf (m))
    {
        auto* mc = m->getMainController();
        auto& ksh = hostOf (mc)->getKillStateHandler();

        // The suspension and the wait do nothing while the engine is inactive (a state load).
        KillStateHandler::ScopedPendingCall suspension (mc);
        // The suspension is made before the wait and lives to the end of this block, so it spans
        // the wait, the exchange and the building of the returned reference. Moving it into a
        // smaller scope would end it before the slot has changed.
        hostOf (mc)->getJavascriptThreadPool().waitForVoicesAndExtendTimeout (jp);

        if (ksh.voicesAreRunning())
        {
            // The wait gave up (or could not wait on this thread): the audio may be rendering
            // the slot, so it changes under the locks the render takes, or not at all.
            LockHelper iteratorLock (mc, LockHelpers::Type::IteratorLock);
            // The iterator lock is taken before the audio lock and both are released in reverse
            // order at the end of the branch. Either one may answer mustStop, so both are asked
            // before the slot is touched.
            LockHelper audioLock (mc, LockHelpers::Type::AudioLock);

            // A refused change does not return early: control goes on to the common return below,
            // which then wraps the effect that the slot has kept.
            if (iteratorLock.mustStop() || audioLock.mustStop())
                report ("The audio is running: " + m->getId() + " keeps its effect");
            else
                slot->setEffect (name, false);
        }
        else
        {
            // No voice is running at this point, so the slot changes without either lock.
            slot->setEffect (name, false);
        }

        // The effect is read back from the slot instead of being assumed from the name, because
        // the change may have been refused. If the slot is empty or holds something that is not an
        // EffectProcessor, the cast gives null and the script gets an invalid reference.
        return juce::var (new ScriptingEffect (jp, dynamic_cast<EffectProcessor*> (slot->getCurrentEffect())));
    }

    if (auto* holder = scriptingSlotAndDataReferencesHolderOf (m))
    {
        // Asking for the network that is already active returns it untouched, with its state. With
        // "a" active, setEffect("a") hands back the same network, while setEffect("b") clears the
        // networks and then obtains "b".
        if (auto* active = holder->getActiveNetwork(); active != nullptr && active->getId() == name)
            return juce::var (active);

        // Clearing has to come before getOrCreate; the other way round it would drop the network
        // that was just obtained.
        holder->clearAllNetworks();
        return juce::var (holder->getOrCreate (name));
    }

    report ("Invalid Slot");
    return juce::var (new ScriptingEffect (jp, nullptr));
}

// Empties the slot, or drops the networks of a holder. Only a module that is neither, a null one
// included, leads to a report.
void ScriptingSlotFX::clear()
{
    auto* m = getModule();

    if (auto* slot = hotswappableOf (m))
        slot->clearEffect();
    else if (auto* holder = scriptingSlotAndDataReferencesHolderOf (m))
        holder->clearAllNetworks();
    else
        report ("Invalid Slot");
}

// Exchanges the effects of two slots. Both ends must be effect slots, so a module that only holds
// networks is refused on either side, and the message tells which end failed. The source is
// checked before the argument is looked at.
bool ScriptingSlotFX::swap (const juce::var& otherSlot)
{
    auto* slot = hotswappableOf (getModule());

    if (slot == nullptr)
    {
        report ("Source Slot is invalid");
        return false;
    }

    // getObject gives null for a var that is not an object, so a number, a text or an object of
    // another class ends in "does not exist". A proper slot reference whose module is no effect
    // slot passes here and ends in "is invalid" below.
    auto* other = dynamic_cast<ScriptingSlotFX*> (otherSlot.getObject());

    if (other == nullptr)
    {
        report ("Target Slot does not exist");
        return false;
    }

    auto* target = hotswappableOf (other->getModule());

    if (target == nullptr)
    {
        report ("Target Slot is invalid");
        return false;
    }

    return slot->swap (target);
}

// Returns void, without a report, when nothing is loaded. An effect slot that is empty does not
// end the search: control moves on to the network test.
juce::var ScriptingSlotFX::getCurrentEffect()
{
    auto* m = getModule();

    if (auto* slot = hotswappableOf (m))
        if (auto* current = slot->getCurrentEffect())
            return juce::var (new ScriptingEffect (getScriptProcessor(), current));

    if (auto* holder = scriptingSlotAndDataReferencesHolderOf (m))
        if (auto* active = holder->getActiveNetwork())
            return juce::var (active);

    return {};
}

// A module that is not an effect slot gives an empty array, not void, so a script can loop over
// the result without testing it first.
juce::var ScriptingSlotFX::getModuleList() const
{
    juce::Array<juce::var> list;

    if (auto* slot = hotswappableOf (getModule()))
        for (const auto& name : slot->getModuleList())
            list.add (name);

    return list;
}

// An effect slot answers with its own description. For a network holder the list is built here
// from the parameter tree of the active network's root node, and the result is void when there is
// no holder, no active network or no root.
juce::var ScriptingSlotFX::getParameterProperties() const
{
    auto* m = getModule();

    if (auto* slot = hotswappableOf (m))
        return slot->getParameterProperties();

    auto* holder = scriptingSlotAndDataReferencesHolderOf (m);
    // Each step passes null on to the next, so the one test of root below covers all three missing
    // cases.
    auto* active = holder != nullptr ? holder->getActiveNetwork() : nullptr;
    auto* root = active != nullptr ? active->getRootNode() : nullptr;

    if (root == nullptr)
        return {};

    juce::Array<juce::var> list;

    for (const auto& parameter : root->getParameterTree())
    {
        juce::var entry (new juce::DynamicObject());
        const auto range = radedodade::readRangeFromTree (parameter);
        auto* o = entry.getDynamicObject();
        o->setProperty ("min", range.range.start);
        o->setProperty ("max", range.range.end);
        o->setProperty ("Inverted", range.inverted);
        o->setProperty ("stepSize", range.range.interval);

        // A skew of exactly 1.0 is a linear range whose middle follows from its ends, 50 for 0 to
        // 100, so the key is left out. Scripts must therefore treat middlePosition as optional.
        if (range.range.skew != 1.0)
            o->setProperty ("middlePosition", range.convertFrom0to1 (0.5, false));

        // A property that the tree does not have reads as void, so the keys text and defaultValue
        // are present in each entry even if their value is not.
        o->setProperty ("text", parameter[radedodade::PropertyIds::ID]);
        o->setProperty ("defaultValue", parameter[radedodade::PropertyIds::DefaultValue]);
        list.add (entry);
    }

    return list;
}

// Here an effect slot gives the final answer even when it is empty, unlike in getCurrentEffect.
// The network is asked only if the module is no effect slot, and without an active one the text is
// empty.
juce::String ScriptingSlotFX::getCurrentEffectId() const
{
    auto* m = getModule();

    if (auto* slot = hotswappableOf (m))
        return slot->getCurrentEffectId();

    if (auto* holder = scriptingSlotAndDataReferencesHolderOf (m))
        if (auto* active = holder->getActiveNetwork())
            return active->getValueTree()[radedodade::PropertyIds::ID].toString();

    return {};
}

// Routing matrices ---------------------------------------------------------------------------------

namespace
{
// Applies fn to a single value or, by recursion, to each leaf of a nested array, and keeps the
// shape: [0, [1, 2]] becomes [fn(0), [fn(1), fn(2)]]. An empty array stays an empty array. fn is
// passed on as an lvalue because it is called many times and must not be moved from.
template <class Fn> juce::var forEachElement (const juce::var& v, Fn&& fn)
{
    if (auto* a = v.getArray())
    {
        juce::Array<juce::var> result;

        for (const auto& element : *a)
            result.add (forEachElement (element, fn));

        return result;
    }

    return fn (v);
}
} // namespace

// Both constants are read once, during construction, and are -1 if the module is not routable.
// After setNumChannels the current numbers come from getNumSourceChannels and
// getNumDestinationChannels, which give 0 in that case.
ScriptRoutingMatrix::ScriptRoutingMatrix (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, m, OwnMethodsOnly{ 2 })
{
    auto* r = getRoutable();
    addConstant ("NumInputs", r != nullptr ? r->getMatrix().getNumSourceChannels() : -1);
    addConstant ("NumOutputs", r != nullptr ? r->getMatrix().getNumDestinationChannels() : -1);

    // The channel arguments are converted with a plain int cast, under which void, undefined and a
    // text without a number become 0. Such an argument therefore addresses channel 0 and is not
    // rejected here.
    addFunction2 ("addConnection", [] (ApiClass* o, const juce::var& s, const juce::var& d)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).addConnection ((int) s, (int) d)); });
    addFunction2 ("removeConnection", [] (ApiClass* o, const juce::var& s, const juce::var& d)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).removeConnection ((int) s, (int) d)); });
    addFunction2 ("addSendConnection", [] (ApiClass* o, const juce::var& s, const juce::var& d)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).addSendConnection ((int) s, (int) d)); });
    addFunction2 ("removeSendConnection",
                  [] (ApiClass* o, const juce::var& s, const juce::var& d) {
                      return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).removeSendConnection ((int) s, (int) d));
                  });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptRoutingMatrix> (o).clear();
                      return juce::var::undefined();
                  });
    addFunction1 ("getSourceGainValue", [] (ApiClass* o, const juce::var& c)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).getSourceGainValue ((int) c)); });
    addFunction1 ("setNumChannels",
                  [] (ApiClass* o, const juce::var& n)
                  {
                      // This method and the two lookups by channel receive the var unconverted:
                      // this one turns it into a number itself, and the lookups also accept
                      // arrays.
                      ApiClass::as<ScriptRoutingMatrix> (o).setNumChannels (n);
                      return juce::var::undefined();
                  });
    addFunction0 ("getNumSourceChannels", [] (ApiClass* o)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).getNumSourceChannels()); });
    addFunction0 ("getNumDestinationChannels", [] (ApiClass* o)
                  { return juce::var (ApiClass::as<ScriptRoutingMatrix> (o).getNumDestinationChannels()); });
    addFunction1 ("getSourceChannelsForDestination", [] (ApiClass* o, const juce::var& d)
                  { return ApiClass::as<ScriptRoutingMatrix> (o).getSourceChannelsForDestination (d); });
    addFunction1 ("getDestinationChannelForSource", [] (ApiClass* o, const juce::var& s)
                  { return ApiClass::as<ScriptRoutingMatrix> (o).getDestinationChannelForSource (s); });
}

RoutableProcessor* ScriptRoutingMatrix::getRoutable() const
{
    return dynamic_cast<RoutableProcessor*> (getModule());
}

// The four connection methods share this pattern: check the object, fetch the routable module,
// then let the matrix decide. The result is false both when there is no usable module and when the
// matrix answers false, so a script can't tell the two apart from the value alone.
bool ScriptRoutingMatrix::addConnection (int source, int destination)
{
    auto* r = checkValidObject() ? getRoutable() : nullptr;
    return r != nullptr && r->getMatrix().addConnection (source, destination);
}

bool ScriptRoutingMatrix::removeConnection (int source, int destination)
{
    auto* r = checkValidObject() ? getRoutable() : nullptr;
    return r != nullptr && r->getMatrix().removeConnection (source, destination);
}

bool ScriptRoutingMatrix::addSendConnection (int source, int destination)
{
    auto* r = checkValidObject() ? getRoutable() : nullptr;
    return r != nullptr && r->getMatrix().addSendConnection (source, destination);
}

bool ScriptRoutingMatrix::removeSendConnection (int source, int destination)
{
    auto* r = checkValidObject() ? getRoutable() : nullptr;
    return r != nullptr && r->getMatrix().removeSendConnection (source, destination);
}

// The reset comes first and the removals of 0 to 0 and 1 to 1 follow. In the opposite order the
// reset would bring these pairs back wherever they belong to the default.
void ScriptRoutingMatrix::clear()
{
    if (auto* r = checkValidObject() ? getRoutable() : nullptr)
    {
        auto& matrix = r->getMatrix();
        matrix.resetToDefault();
        matrix.removeConnection (0, 0);
        matrix.removeConnection (1, 1);
    }
}

double ScriptRoutingMatrix::getSourceGainValue (int channel) const
{
    auto* r = checkValidObject() ? getRoutable() : nullptr;

    // With two source channels, 0 and 1 are passed on to the matrix, while -1 and 2 give silence
    // as 0.0 without a report.
    if (r == nullptr || !juce::isPositiveAndBelow (channel, r->getMatrix().getNumSourceChannels()))
        return 0.0;

    return (double) r->getMatrix().getGainValue (channel, true);
}

void ScriptRoutingMatrix::setNumChannels (const juce::var& numSourceChannels)
{
    const auto n = (int) numSourceChannels;

    // Both ends of the range are accepted: 0 and maxChannels pass, -1 and maxChannels + 1 are
    // reported. The number is checked before the module, so a bad number is reported even if there
    // is nothing to resize.
    if (!juce::isPositiveAndNotGreaterThan (n, RoutableProcessor::maxChannels))
    {
        report ("illegal channel amount: " + juce::String (n));
        return;
    }

    auto* r = getRoutable();

    if (r == nullptr)
        return;

    auto& matrix = r->getMatrix();

    // The matrix itself decides whether its size may change, and it has to be asked before either
    // setter runs, so that a refusal leaves both values as they were.
    if (!matrix.resizingIsAllowed())
    {
        report ("Can't resize this matrix");
        return;
    }

    // The channel count and the connection limit are set to the same number: a matrix set to 4 has
    // four source channels and allows four connections. The destination count is not touched here.
    matrix.setNumSourceChannels (n);
    matrix.setNumAllowedConnections (n);
}

int ScriptRoutingMatrix::getNumSourceChannels() const
{
    auto* r = getRoutable();
    return r != nullptr ? r->getMatrix().getNumSourceChannels() : 0;
}

int ScriptRoutingMatrix::getNumDestinationChannels() const
{
    auto* r = getRoutable();
    return r != nullptr ? r->getMatrix().getNumDestinationChannels() : 0;
}

// Finds the sources by scanning all source channels, because the matrix is asked by source. With 0
// to 0, 1 to 1 and 2 to 0 connected, destination 0 gives [0, 2], destination 1 gives the plain
// number 1, and destination 5 gives -1. The query [0, 1] gives [[0, 2], 1], so callers must expect
// a number or an array for each element.
juce::var ScriptRoutingMatrix::getSourceChannelsForDestination (const juce::var& destination) const
{
    return forEachElement (destination,
                           [this] (const juce::var& d)
                           {
                               // The lambda runs once for each element, and so does this check. An
                               // array query on a missing module therefore gives an array of -1 of
                               // the same shape.
                               auto* r = checkValidObject() ? getRoutable() : nullptr;

                               if (r == nullptr)
                                   return juce::var (-1);

                               const auto& matrix = r->getMatrix();
                               const auto wanted = (int) d;
                               juce::Array<juce::var> sources;

                               // Unconnected sources count as destination -1.
                               for (int i = 0; i < matrix.getNumSourceChannels(); ++i)
                                   if (matrix.getConnectionForSourceChannel (i) == wanted)
                                       sources.add (i);

                               // Asking for destination -1 lists the unconnected sources. If there
                               // are none, the answer is also -1.
                               if (sources.isEmpty())
                                   return juce::var (-1);

                               return sources.size() == 1 ? sources.getFirst() : juce::var (sources);
                           });
}

// The reverse lookup gives exactly one number for each source: with the same three connections,
// [0, 1, 2] gives [0, 1, 0]. An unconnected source and a missing module both read as -1.
juce::var ScriptRoutingMatrix::getDestinationChannelForSource (const juce::var& source) const
{
    return forEachElement (source,
                           [this] (const juce::var& s)
                           {
                               auto* r = checkValidObject() ? getRoutable() : nullptr;
                               return juce::var (r != nullptr ? r->getMatrix().getConnectionForSourceChannel ((int) s)
                                                              : -1);
                           });
}

// Table and slider pack processors -----------------------------------------------------------------

ScriptingTableProcessor::ScriptingTableProcessor (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, m, OwnMethodsOnly{ attributeCount (m) })
{
    if (m == nullptr)
        setName ("Invalid Processor");

    addAttributeConstants();

    addFunction3 ("addTablePoint",
                  [] (ApiClass* o, const juce::var& t, const juce::var& x, const juce::var& y)
                  {
                      ApiClass::as<ScriptingTableProcessor> (o).addTablePoint ((int) t, (float) (double) x,
                                                                               (float) (double) y);
                      return juce::var::undefined();
                  });
    addFunction1 ("reset",
                  [] (ApiClass* o, const juce::var& t)
                  {
                      ApiClass::as<ScriptingTableProcessor> (o).reset ((int) t);
                      return juce::var::undefined();
                  });
    addFunction5 ("setTablePoint",
                  [] (ApiClass* o, const juce::var& t, const juce::var& i, const juce::var& x, const juce::var& y,
                      const juce::var& c)
                  {
                      ApiClass::as<ScriptingTableProcessor> (o).setTablePoint ((int) t, (int) i, (float) (double) x,
                                                                               (float) (double) y, (float) (double) c);
                      return juce::var::undefined();
                  });
    addFunction1 ("exportAsBase64", [] (ApiClass* o, const juce::var& t)
                  { return juce::var (ApiClass::as<ScriptingTableProcessor> (o).exportAsBase64 ((int) t)); });
    addFunction2 ("restoreFromBase64",
                  [] (ApiClass* o, const juce::var& t, const juce::var& text)
                  {
                      ApiClass::as<ScriptingTableProcessor> (o).restoreFromBase64 ((int) t, text.toString());
                      return juce::var::undefined();
                  });
    addFunction1 ("getTable", [] (ApiClass* o, const juce::var& t)
                  { return ApiClass::as<ScriptingTableProcessor> (o).getTable ((int) t); });
}

// The returned reference works through the holder and the index it is given. The index goes on as
// it is: the range test in getTableOrReport serves only the methods that work on a table directly.
juce::var ScriptingTableProcessor::getTable (int tableIndex)
{
    if (auto* holder = dataHolderOf (*this))
        return juce::var (new ScriptTableData (getScriptProcessor(), tableIndex, holder));

    report ("Not a valid object");
    return {};
}

// The common entry of the methods that work on a table directly. It has already reported when it
// returns null, so callers simply stop and must not report again.
Table* ScriptingTableProcessor::getTableOrReport (int tableIndex) const
{
    // Modules that hold no tables (or fewer) answer like a missing module.
    auto* holder = dynamic_cast<diza::ExternalDataHolder*> (getModule());
    Table* table = nullptr;

    // The index is tested before the holder is asked: with two tables, 0 and 1 go through, while
    // -1 and 2 leave the pointer null.
    if (holder != nullptr &&
        juce::isPositiveAndBelow (tableIndex, holder->getNumDataObjects (diza::ExternalData::DataType::Table)))
        table = holder->getTable (tableIndex);

    if (table == nullptr)
        report ("No table");

    return table;
}

void ScriptingTableProcessor::addTablePoint (int tableIndex, float x, float y)
{
    if (auto* table = getTableOrReport (tableIndex))
    {
        // A point outside the unit square (or not finite) would reach the lookup.
        if (!std::isfinite (x) || !std::isfinite (y))
        {
            report ("Invalid table point");
            return;
        }

        // The finite test above has to come first, because jlimit lets a NaN through: its
        // comparisons are all false. A finite point outside is moved to the edge, so (1.2, -0.1)
        // is added as (1.0, 0.0). The curve of a new point starts at 0.5.
        table->addTablePoint (juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y), 0.5f);
    }
}

void ScriptingTableProcessor::reset (int tableIndex)
{
    if (auto* table = getTableOrReport (tableIndex))
        table->reset();
}

void ScriptingTableProcessor::setTablePoint (int tableIndex, int pointIndex, float x, float y, float curve)
{
    if (auto* table = getTableOrReport (tableIndex))
    {
        // One number that is not finite rejects the whole change. The curve is tested as well,
        // since here the script supplies it, where addTablePoint uses a fixed one.
        if (!std::isfinite (x) || !std::isfinite (y) || !std::isfinite (curve))
        {
            report ("Invalid table point");
            return;
        }

        table->setTablePoint (pointIndex, x, y, curve);
    }
}

// Without a table the result is an empty text. Note that restoreFromBase64 takes an empty text as
// a request to reset, not as an error.
juce::String ScriptingTableProcessor::exportAsBase64 (int tableIndex)
{
    auto* table = getTableOrReport (tableIndex);
    return table != nullptr ? table->exportPoints() : juce::String();
}

// Decodes the text, checks every number and only then writes to the table, so each early return
// after the reset branch leaves the table as it was.
void ScriptingTableProcessor::restoreFromBase64 (int tableIndex, const juce::String& text)
{
    auto* table = getTableOrReport (tableIndex);

    if (table == nullptr)
        return;

    if (text.isEmpty())
    {
        table->reset();
        return;
    }

    const auto points = Table::pointsVarFromBase64 (text);
    // The pointer leads into the array that points itself holds. The limits applied in the loop
    // therefore change points in place, and encoding it again below picks them up.
    auto* list = points.getArray();

    if (list == nullptr || list->isEmpty())
        return;

    bool clamped = false;

    for (auto& point : *list)
    {
        auto* coordinates = point.getArray();

        if (coordinates == nullptr)
            return;

        for (auto& coordinate : *coordinates)
        {
            const auto v = (double) coordinate;

            if (!std::isfinite (v))
            {
                report ("Invalid table data");
                return;
            }

            // Each number of a point is held to 0 to 1, whatever its position in the point. A 1.2
            // becomes 1.0 and sets the flag, which makes the restore use newly encoded text; 0.0
            // and 1.0 themselves don't count as outside.
            if (v < 0.0 || v > 1.0)
            {
                coordinate = juce::jlimit (0.0, 1.0, v);
                clamped = true;
            }
        }
    }

    // The table sorts what it restores; a text within range goes in as it stands, bit for bit.
    table->restorePoints (clamped ? Table::base64FromPointsVar (points) : text);
}

ScriptSliderPackProcessor::ScriptSliderPackProcessor (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, m, OwnMethodsOnly{ 0 })
{
    setName ({});

    addFunction1 ("getSliderPack", [] (ApiClass* o, const juce::var& i)
                  { return ApiClass::as<ScriptSliderPackProcessor> (o).getSliderPack ((int) i); });
}

// Works like getTable: the index is passed on as given, and a failed check or a module without
// external data gives a report and void.
juce::var ScriptSliderPackProcessor::getSliderPack (int sliderPackIndex)
{
    if (auto* holder = dataHolderOf (*this))
        return juce::var (new ScriptSliderPackData (getScriptProcessor(), sliderPackIndex, holder));

    report ("Not a valid object");
    return {};
}

} // namespace vezu::ScriptingObjects
