/*
 * Works out one value per clone and pushes it through the clone holder after an input or the clone
 * count changes. The setters store into atomics first and then run a send pass that reads them
 * back, so the pass sees what was just set. The slider pack node sends index ranges instead, and
 * parks a range it cannot read at once for its processing calls to retry.
 */
#include "radedodade/nodes/control/CloneNodes.h"

#include "radedodade/core/OpaqueNode.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade::duplilogic
{

double getValue (int mode, int i, int n, double x, double g)
{
    // Position of the clone from 0 to 1; a single clone gets 0, which avoids dividing by n - 1 =
    // 0.
    const auto e = n > 1 ? (double) i / (double) (n - 1) : 0.0;
    auto f = e - 0.5;
    const auto gammaSet = !(g == 0.0); // NaN counts as set

    switch (mode)
    {
    case 0: // Spread
        if (n == 1)
            return 0.5;

        // Blends the line with a sine that meets it at -0.5, 0 and 0.5, so gamma bends the spacing
        // but leaves the outer clones in place.
        if (gammaSet)
            f = 0.5 * g * std::sin (f * juce::MathConstants<double>::pi) + (1.0 - g) * f;

        return f * x + 0.5;

    case 1: // Scale
    {
        if (n == 1)
            return x;

        const auto r = e * x;
        return g == 1.0 ? r : std::pow (r, g + 1.0);
    }

    case 2: // Harmonics
        return (double) (i + 1) * x;

    case 3: // Random
    {
        const auto r = juce::Random().nextDouble();
        // x is the largest deviation from the even position: at x = 0.1 a clone at 0.5 lands
        // between 0.4 and 0.6.
        const auto v = (2.0 * r - 1.0) * x + (n == 1 ? 0.5 : e);
        return juce::jlimit (0.0, 1.0, v);
    }

    case 4: // Triangle
    {
        if (n == 1)
            return 1.0;

        // Distance from the centre, 1 at both ends. Five clones at x = 1 without gamma get 0, 0.5,
        // 1, 0.5 and 0.
        auto t = 2.0 * std::abs (f);

        if (gammaSet)
        {
            const auto s = std::sin (t * juce::MathConstants<double>::halfPi);
            t = g * s * s + (1.0 - g) * t;
        }

        return 1.0 - t * x;
    }

    case 5: // Fixed
        return x;

    case 6: // Nyquist
    {
        // Capping g at 0.99 keeps the divisor from reaching zero at g = 1. h falls from 1 at g to
        // 0 where (i + 1) * x reaches 1: with g = 0.5 and x = 0.25, clone 2 has 0.75, so h and the
        // result are 0.5.
        const auto h = juce::jlimit (0.0, 1.0, ((double) (i + 1) * x - 1.0) / (juce::jmin (g, 0.99) - 1.0));
        return juce::jlimit (0.0, 1.0, (3.0 - 2.0 * h) * h * h);
    }

    case 7: // Ducker
    {
        const auto r = 1.0 / (double) juce::jmax (n, 1);
        // Four clones get 0.25 each; g = 0.5 lifts that to 0.5 and g = 1 to 1.
        return gammaSet ? std::pow (r, 1.0 - g) : r;
    }

    case 8: // Toggle
        // Clone 0 has the threshold 0; x = 0.5 with four clones turns on clones 0, 1 and 2.
        return x >= (double) i / (double) n ? 1.0 : 0.0;

    default:
        return 0.0;
    }
}

} // namespace radedodade::duplilogic

namespace radedodade::control
{

namespace
{

ParameterData numClonesParameter()
{
    ParameterData d ("NumClones", ParameterRange (1.0, 16.0, 1.0));
    d.info.defaultValue = 1.0f;
    return d;
}

template <auto Setter, typename T> void addParameter (ParameterDataList& list, T& object, ParameterData d)
{
    d.info.index = list.size();
    // Keeps the node's address, so the node must not move or go while the callback is in use.
    d.callback.referTo (&object, [] (void* o, double v) { (static_cast<T*> (o)->*Setter) (v); });
    list.add (d);
}

ParameterData valueParameter (const juce::String& name, double defaultValue)
{
    ParameterData d (name, ParameterRange (0.0, 1.0));
    d.info.defaultValue = (float) defaultValue;
    return d;
}

} // namespace

int limitNumClones (double value) noexcept
{
    if (std::isnan (value) || value <= 0.0)
        return 1;

    // Clamping before the cast keeps huge values within int; the cast drops the fraction, so 3.9
    // gives 3.
    return (int) juce::jlimit (1.0, 128.0, value);
}

clone_node_base::clone_node_base (const juce::Identifier& nodeId) : parameter_node_base (nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsCloneCableNode);
    p.setCloneListener (this);
}

bool clone_node_base::storeNumClones (double v) noexcept
{
    const auto requested = std::isnan (v) ? 0.0 : std::trunc (v);

    // Compares the request before limiting: 200 is stored as 128, so a second 200 reports a change
    // again, while 3.7 matches a stored 3.
    if (requested == (double) numClones.load())
        return false;

    numClones.store (limitNumClones (v));
    return true;
}

//==============================================================================
juce::Identifier clone_forward::getNodeTypeId()
{
    static const juce::Identifier id ("clone_forward");
    return id;
}

clone_forward::clone_forward() : clone_node_base (getNodeTypeId()), no_mod_normalisation (getNodeTypeId(), { "Value" })
{
    p.normalised = false;
}

void clone_forward::createParameters (ParameterDataList& list)
{
    addParameter<&clone_forward::setNumClones> (list, *this, numClonesParameter());
    addParameter<&clone_forward::setValue> (list, *this, valueParameter ("Value", 0.0));
}

void clone_forward::setNumClones (double v)
{
    if (storeNumClones (v))
        sendToClones();
}

void clone_forward::setValue (double v)
{
    value.store (v);
    sendToClones();
}

void clone_forward::numClonesChanged (int n)
{
    setNumClones (n);
}

void clone_forward::sendToClones()
{
    const auto n = getNumClones();
    // Read once, so that all clones of a pass get the same value even if another thread sets a new
    // one meanwhile.
    const auto v = value.load();

    for (int i = 0; i < n; ++i)
        p.callEachClone (i, v);
}

//==============================================================================
juce::Identifier clone_cable::getNodeTypeId()
{
    static const juce::Identifier id ("clone_cable");
    return id;
}

clone_cable::clone_cable()
    : clone_node_base (getNodeTypeId()), templated_mode (getNodeTypeId(), duplilogic::dynamic::modeNamespace)
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
}

void clone_cable::initialise (NodeBase* node)
{
    logic.initialise (node);
}

void clone_cable::createParameters (ParameterDataList& list)
{
    addParameter<&clone_cable::setNumClones> (list, *this, numClonesParameter());
    addParameter<&clone_cable::setValue> (list, *this, valueParameter ("Value", 0.0));
    addParameter<&clone_cable::setGamma> (list, *this, valueParameter ("Gamma", 0.0));
}

void clone_cable::setNumClones (double v)
{
    if (storeNumClones (v))
        sendToClones();
}

void clone_cable::setValue (double v)
{
    value.store (v);
    sendToClones();
}

void clone_cable::setGamma (double v)
{
    gamma.store (std::isnan (v) ? v : juce::jlimit (0.0, 1.0, v));
    sendToClones();
}

void clone_cable::numClonesChanged (int n)
{
    // "Toggle" (and an unknown mode) keeps its count: the clone and pack nodes' own description
    // says so; the node editors' description of the clone control nodes applies the count in
    // every mode, but these nodes belong to the control node family, whose description holds.
    if (juce::isPositiveAndBelow (logic.getModeIndex(), 8))
        setNumClones (n);
}

void clone_cable::handleVezuEvent (vezu::VezuEvent& e)
{
    if (!e.isNoteOn())
        return;

    // The numbers are the cases of duplilogic::getValue and must change together with them.
    switch (logic.getModeIndex())
    {
    case 2:
    case 5:
    case 6:
        // Overwrites the value set by the parameter: 440 Hz stores 0.022, and in mode 2 clone 1
        // then gets 0.044.
        setValue (e.getFrequency() / 20000.0);
        break;
    case 3:
        sendToClones();
        break;
    default:
        break;
    }
}

// In mode 3 this draws a fresh number, so the result can differ from what the clone was sent.
double clone_cable::getValueForClone (int i, int n) const noexcept
{
    return duplilogic::getValue (logic.getModeIndex(), i, n, value.load(), gamma.load());
}

void clone_cable::sendToClones()
{
    const auto n = getNumClones();
    const auto mode = logic.getModeIndex();
    const auto x = value.load();
    const auto g = gamma.load();

    for (int i = 0; i < n; ++i)
        p.callEachClone (i, duplilogic::getValue (mode, i, n, x, g));
}

//==============================================================================
juce::Identifier clone_pack::getNodeTypeId()
{
    static const juce::Identifier id ("clone_pack");
    return id;
}

clone_pack::clone_pack() : clone_node_base (getNodeTypeId())
{
    // A fresh node sends each clone its slider as it is (value 1).
    value.store (1.0);
}

clone_pack::~clone_pack()
{
    // The weak reference is null once the pack is gone; a pack that outlives the node must drop it
    // as listener.
    if (auto* pack = listenedPack.get())
        pack->getUpdater().removeEventListener (this);
}

void clone_pack::createParameters (ParameterDataList& list)
{
    addParameter<&clone_pack::setNumClones> (list, *this, numClonesParameter());
    addParameter<&clone_pack::setValue> (list, *this, valueParameter ("Value", 1.0));
}

void clone_pack::setExternalData (const diza::ExternalData& d, int)
{
    // Leave the old pack before the reference is overwritten, or it would keep this node as a
    // listener.
    if (auto* old = listenedPack.get())
        old->getUpdater().removeEventListener (this);

    listenedPack = nullptr;
    sliders = d;

    if (auto* pack = dynamic_cast<vezu::SliderPackData*> (d.obj))
    {
        pack->getUpdater().addEventListener (this);
        listenedPack = pack;
    }

    setValue (value.load());
}

void clone_pack::sendRange (int from, int to)
{
    auto* pack = sliders.obj;

    if (pack == nullptr || sliders.data == nullptr)
        return;

    // Never waits: while another thread rewrites the pack the values are sent at the next block.
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (pack->getDataLock());

    // A failed try counts as busy only if another thread can be writing: when this thread holds
    // the write lock itself, or locking is switched off, reading goes ahead.
    if (!sl.holdsLock() && !pack->getDataLock().writeAccessIsLockedByCurrentThread() && pack->getDataLock().isEnabled())
    {
        pending.add (from, to);
        return;
    }

    const auto* values = static_cast<const float*> (sliders.data);
    const auto v = value.load();
    to = juce::jmin (to, sliders.numSamples);

    for (int i = juce::jmax (0, from); i < to; ++i)
        p.callEachClone (i, (double) values[i] * v);
}

void clone_pack::sendPending() noexcept
{
    int from = 0, to = 0;

    // The count may have shrunk since the range was parked: clones 0 to 7 with a count of 4 now
    // send 0 to 3. If the lock is taken again, sendRange parks the range anew.
    if (pending.take (from, to))
        sendRange (from, juce::jmin (to, getNumClones()));
}

void clone_pack::setNumClones (double v)
{
    const auto n = limitNumClones (v);
    // The exchange swaps the counts in one step: going from 4 to 6 sends clones 4 and 5, going
    // down sends nothing.
    const auto old = numClones.exchange (n);

    if (n > old)
        sendRange (old, n);
}

void clone_pack::setValue (double v)
{
    value.store (v);
    sendRange (0, getNumClones());
}

void clone_pack::onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    if (t != vezu::ComplexDataUIUpdaterBase::EventType::ValueChange)
        return;

    const auto index = (int) v;

    if (juce::isPositiveAndBelow (index, getNumClones()))
        sendRange (index, index + 1);
}

} // namespace radedodade::control
