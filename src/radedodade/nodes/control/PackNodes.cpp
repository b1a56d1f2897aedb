/*
 * Links slider packs and tables with control signals. pack_writer and pack_resizer change a pack,
 * while sliderbank, cable_pack and cable_table read values and send them on. The reading nodes
 * keep the data block from setExternalData() and try its lock just once per send. If that fails
 * they note the send in pending, and sendPending() repeats it later from the stored last input, so
 * no caller waits for a writer.
 */
#include "radedodade/nodes/control/PackNodes.h"

#include "radedodade/core/OpaqueNode.h"
#include "runtime/containers/ComplexDataTypes.h"

#include <cmath>
#include <utility>

namespace radedodade::control
{

namespace
{

template <auto Setter, typename T>
void packNodesAddParameter (ParameterDataList& list, T& object, const juce::String& name, ParameterRange range,
                            double defaultValue)
{
    // The current list size becomes the parameter's index, so parameters are numbered in the order
    // they are added.
    list.add (createParameterData<Setter> (object, list.size(), name, range, defaultValue));
}

/** The lock the data's values are read under, tried once (its writer passes). */
struct TryDataLock
{
    // Reading is also allowed without taking the lock when this thread already holds it for
    // writing or when locking is disabled. Data without an object has no lock, so ok stays false
    // and its values are not read.
    explicit TryDataLock (const diza::ExternalData& d)
        : lock (d.obj != nullptr ? &d.obj->getDataLock() : nullptr), held (lock != nullptr && lock->tryEnterRead()),
          ok (held || (lock != nullptr && (lock->writeAccessIsLockedByCurrentThread() || !lock->isEnabled())))
    {
    }

    ~TryDataLock()
    {
        // Only a read lock taken by the constructor is given back; ok can be true without one.
        if (held)
            lock->exitRead();
    }

    // The declaration order matters: held is initialised from lock, and ok from both.
    vezu::SimpleReadWriteLock* lock;
    bool held, ok;

    JUCE_DECLARE_NON_COPYABLE (TryDataLock)
};

} // namespace

//==============================================================================
template <int N> juce::Identifier pack_writer<N>::getNodeTypeId()
{
    static const juce::Identifier id ("pack" + juce::String (N) + "_writer");
    return id;
}

// Expands to one parameter for each index: with N of 2, Value1 sets index 0 and Value2 sets index
// 1.
template <int N, std::size_t... K>
void addWriterParameters (pack_writer<N>& w, ParameterDataList& list, std::index_sequence<K...>)
{
    (list.add (
         createParameterData<&pack_writer<N>::template setValue<(int) K>> (w, (int) K, "Value" + juce::String (K + 1))),
     ...);
}

template <int N> void pack_writer<N>::createParameters (ParameterDataList& list)
{
    addWriterParameters (*this, list, std::make_index_sequence<(std::size_t) N>());
}

template <int N> void pack_writer<N>::setExternalData (const diza::ExternalData& d, int)
{
    // Any kind of object is stored, null included; writeSlider() casts it on each write and does
    // nothing unless it is a slider pack.
    pack.store (d.obj);

    // The writer of N values works on a pack of N sliders.
    if (auto* sp = dynamic_cast<vezu::SliderPackData*> (d.obj))
        sp->setNumSliders (N);
}

template <int N> void pack_writer<N>::writeSlider (int index, double value)
{
    // Loaded once, so the check and the write below use the same pack even if another one is set
    // meanwhile.
    auto* sp = dynamic_cast<vezu::SliderPackData*> (pack.load());

    if (sp == nullptr || !juce::isPositiveAndBelow (index, N))
        return;

    // One attempt at the pack's lock, never waiting; only this slider is written, so a change to
    // another slider made meanwhile by the editor or a script is kept.
    sp->setValueWithoutWaiting (index, (float) value);
}

// The members are defined in this source file, so only the sizes listed here can be used
// elsewhere.
template class pack_writer<2>;
template class pack_writer<3>;
template class pack_writer<4>;
template class pack_writer<5>;
template class pack_writer<6>;
template class pack_writer<7>;
template class pack_writer<8>;

//==============================================================================
juce::Identifier pack_resizer::getNodeTypeId()
{
    static const juce::Identifier id ("pack_resizer");
    return id;
}

void pack_resizer::createParameters (ParameterDataList& list)
{
    packNodesAddParameter<&pack_resizer::setNumSliders> (list, *this, "NumSliders", ParameterRange (0.0, 128.0, 1.0),
                                                         0.0);
}

void pack_resizer::setExternalData (const diza::ExternalData& d, int)
{
    pack = d.obj;
}

// A NaN asks for one slider: it would pass through the limit unchanged, and its conversion to int
// is undefined.
void pack_resizer::setNumSliders (double v)
{
    // Halves go to the even neighbour, then the count is limited: 0.5 gives 0 and so 1.
    const auto n = std::isnan (v) ? 1 : (int) juce::jlimit (1.0, 128.0, std::nearbyint (v));
    // Stored before the request, so resize() finds the new count. Only the latest count is kept,
    // and earlier ones not yet applied are skipped.
    requested.store (n);
    resizer.request();
}

void pack_resizer::resize()
{
    if (auto* sp = dynamic_cast<vezu::SliderPackData*> (pack.get()))
        if (const auto n = requested.load(); n > 0)
            sp->setNumSliders (n);
}

//==============================================================================
pack_reader::~pack_reader()
{
    // The pack can outlive this node, so the listener has to be removed before the node is gone.
    if (auto* old = listenedPack.get())
        old->getUpdater().removeEventListener (this);
}

// Leaves the old pack before taking the new block, then listens and announces the change. Data
// that is not a slider pack is still kept and announced, but its later edits are not followed.
void pack_reader::setExternalData (const diza::ExternalData& d, int)
{
    if (auto* old = listenedPack.get())
        old->getUpdater().removeEventListener (this);

    // Cleared straight away, because the early return below or data of another kind would
    // otherwise leave the old pack registered as the one listened to.
    listenedPack = nullptr;

    // An empty pack replaces the stored block too: keeping the old one would leave a pointer
    // into a pack this node no longer listens to, freed memory once that pack goes.
    data = d;

    // An empty pack gives nothing to listen to or send; a pack that gets sliders hands its
    // data over again.
    if (d.data == nullptr || d.numSamples <= 0)
        return;

    if (auto* sp = dynamic_cast<vezu::SliderPackData*> (d.obj))
    {
        sp->getUpdater().addEventListener (this);
        listenedPack = sp;
    }

    // Comes last, when the new block and the listener are both in place.
    dataChanged();
}

// Runs f with the values and their count while the lock is held. When the lock is busy f does not
// run and the range is noted for sendPending(); empty data notes nothing.
template <typename F> void pack_reader::withSliders (int from, int to, F&& f)
{
    if (data.data == nullptr || data.numSamples <= 0)
        return;

    const TryDataLock sl (data);

    if (!sl.ok)
    {
        pending.add (from, to);
        return;
    }

    f (static_cast<const float*> (data.data), data.numSamples);
}

void pack_reader::sendPending() noexcept
{
    int from = 0, to = 0;

    if (pending.take (from, to))
        resend (from, to);
}

//==============================================================================
juce::Identifier sliderbank::getNodeTypeId()
{
    static const juce::Identifier id ("sliderbank");
    return id;
}

sliderbank::sliderbank() : parameter_node_base (getNodeTypeId()) {}

void sliderbank::initialise (NodeBase* node)
{
    p.initialise (node);
}

void sliderbank::createParameters (ParameterDataList& list)
{
    packNodesAddParameter<&sliderbank::setValue> (list, *this, "Value", ParameterRange (0.0, 1.0), 0.0);
}

void sliderbank::sendRange (int from, int to)
{
    // Read once, so all outputs of this send are scaled by the same input: a slider at 0.5 with an
    // input of 0.8 sends 0.4.
    const auto v = lastValue.load();

    withSliders (from, to,
                 [&] (const float* values, int numSliders)
                 {
                     // The smallest limit wins: 5 sliders and 3 outputs end a full send after
                     // index 2 at the latest.
                     const auto end = juce::jmin (to, numSliders, p.getNumOutputs(), maxOutputs);

                     for (int i = juce::jmax (0, from); i < end; ++i)
                         p.call (i, (double) values[i] * v);
                 });
}

void sliderbank::setValue (double v)
{
    // Stored first, because sendRange() takes the input from there, as do later slider changes.
    lastValue.store (v);
    sendRange (0, maxOutputs);
}

void sliderbank::onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    // An edited slider resends its own output only: index 3 becomes the range from 3 up to, but
    // not including, 4.
    if (t == vezu::ComplexDataUIUpdaterBase::EventType::ValueChange)
        if (const auto index = (int) v; juce::isPositiveAndBelow (index, maxOutputs))
            sendRange (index, index + 1);
}

//==============================================================================
juce::Identifier cable_pack::getNodeTypeId()
{
    static const juce::Identifier id ("cable_pack");
    return id;
}

cable_pack::cable_pack() : parameter_node_base (getNodeTypeId()) {}

void cable_pack::createParameters (ParameterDataList& list)
{
    packNodesAddParameter<&cable_pack::setValue> (list, *this, "Value", ParameterRange (0.0, 1.0), 0.0);
}

void cable_pack::setValue (double x)
{
    // Stored before the lock is tried, so the value is kept when the send has to be put off.
    lastValue.store (x);

    // There is a single output, so the range 0 to 1 merely notes that a send is due.
    withSliders (0, 1,
                 [&] (const float* values, int n)
                 {
                     const auto scaled = (double) n * x;
                     // Divides the input range into n equal parts: with 4 sliders, 0.6 gives 2.4
                     // and so slider 2, while 1.0 gives 4 and is limited to slider 3. A NaN picks
                     // the first slider.
                     const auto index = std::isnan (scaled) ? 0 : (int) juce::jlimit (0.0, (double) (n - 1), scaled);
                     p.call ((double) values[index]);
                     data.setDisplayedValue ((double) index);
                 });
}

//==============================================================================
juce::Identifier cable_table::getNodeTypeId()
{
    static const juce::Identifier id ("cable_table");
    return id;
}

cable_table::cable_table() : parameter_node_base (getNodeTypeId()) {}

void cable_table::createParameters (ParameterDataList& list)
{
    packNodesAddParameter<&cable_table::setValue> (list, *this, "Value", ParameterRange (0.0, 1.0), 0.0);
}

void cable_table::setExternalData (const diza::ExternalData& d, int)
{
    data = d;
    // Sends the last input again, now looked up in the new table; empty data ends in setValue()
    // without a send.
    setValue (lastValue.load());
}

// Interpolates between neighbours. The input is scaled by the count, not by the last index: for
// the values 0, 0.2, 0.6 and 1, an input of 0.4 gives position 1.6 and so 0.2 + 0.4 * 0.6 = 0.44.
// The last value is reached at 0.75 and held from there.
float cable_table::lookup (const float* values, int numValues, double x) noexcept
{
    // Truncated towards zero: a slightly negative input extrapolates from the first two values.
    // Beyond the ends both indexes clamp to the same value, so the limit only keeps the cast
    // in range.
    const auto last = numValues - 1;
    const auto pos = (double) numValues * x;
    const auto i = std::isnan (pos) ? 0 : (int) juce::jlimit (-1.0, (double) numValues, std::trunc (pos));
    const auto frac = (float) (pos - (double) i);
    const auto a = values[juce::jlimit (0, last, i)];
    const auto b = values[juce::jlimit (0, last, i + 1)];
    // With an infinite input a and b are equal, and zero times infinity would give NaN; a fraction
    // of 0 returns the end value instead. A NaN input returns the first value.
    return a + (b - a) * (std::isfinite (frac) ? frac : 0.0f);
}

void cable_table::setValue (double x)
{
    if (data.data == nullptr || data.numSamples <= 0)
        return;

    lastValue.store (x);

    const TryDataLock sl (data);

    if (!sl.ok)
    {
        // The range has no meaning for a table and only marks that a send is due.
        pending.add (0, 1);
        return;
    }

    p.call ((double) lookup (static_cast<const float*> (data.data), data.numSamples, x));
    // A table displays the input itself, where cable_pack displays the index of the chosen slider.
    data.setDisplayedValue (x);
}

void cable_table::sendPending() noexcept
{
    int from = 0, to = 0;

    // The note is taken out before the retry, so setValue() can leave a new one if the lock is
    // busy again.
    if (pending.take (from, to))
        setValue (lastValue.load());
}

} // namespace radedodade::control
