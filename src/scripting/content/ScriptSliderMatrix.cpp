/*
 * Joins a slider to a target of the modulation matrix in one of two ways. One forwards the
 * slider's attribute to the matching matrix modulators. The other turns each matching child of the
 * matrix data into a target fed by a source's cable; each new value recomputes the sum over all
 * targets and hands it to the control callback, at once or through a timer when it arrives on the
 * audio thread. Edits of the target lists take the write lock, while the recomputation merely
 * tries the read lock and gives up when it fails. Both ways also register a query for the
 * modulation display.
 */
#include "scripting/content/ScriptSliderMatrix.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/modulators/Modulator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu::ScriptingApi
{

using Slider = Content::ScriptSlider;

namespace
{
ModuleHost* scriptSliderMatrixHostOf (Content::ScriptComponent& c)
{
    auto* p = c.getContent().getScriptProcessor();
    return p != nullptr ? hostOf (p->getMainControllerOfContent()) : nullptr;
}

// Passes a missing host on as null, so the container lookup and the modulator search need no check
// of their own for the host.
Processor* rootOf (ModuleHost* host)
{
    return host != nullptr ? static_cast<Processor*> (host->getMainSynthChain()) : nullptr;
}

PooledUIUpdater* updaterOf (ModuleHost* host)
{
    return host != nullptr ? host->getGlobalUIUpdater() : nullptr;
}

// Finds the component by address. The position serves both as the attribute index to watch and as
// the index for the display query, and -1 means the component is not in the content, which callers
// test before using it.
int indexInContent (Content::ScriptComponent& c)
{
    auto& content = c.getContent();

    for (int i = 0; i < content.getNumComponents(); ++i)
        if (content.getComponentByIndex (i) == &c)
            return i;

    return -1;
}
} // namespace

// Base ------------------------------------------------------------------------------------------

Slider::MatrixConnectionBase::MatrixConnectionBase (ScriptSlider& s, juce::ValueTree data, const juce::String& id)
    : ControlledObject (scriptSliderMatrixHostOf (s)), slider (&s),
      container (ModulationMatrixHelpers::getFirstContainer (rootOf (scriptSliderMatrixHostOf (s)))), matrixData (data),
      targetId (id)
{
}

Slider::MatrixConnectionBase::~MatrixConnectionBase() = default;

Slider::MatrixTargetInfo Slider::MatrixConnectionBase::getBaseTargetInfo() const
{
    // With the slider gone the info keeps its defaults. The target mode is left to the connection,
    // as it belongs to a single source.
    MatrixTargetInfo info;

    if (auto* s = dynamic_cast<ScriptSlider*> (slider.get()))
    {
        info.processor = dynamic_cast<Processor*> (s->getContent().getScriptProcessor());
        info.componentIndex = indexInContent (*s);
        info.mode = s->getPropertyValue ("mode").toString();
        // Read anew on each call, whereas the cable connection computes with the range it copied
        // when it was made.
        info.range = s->getValueRange();
    }

    return info;
}

// Passes attribute changes on to the connection. It holds a plain reference, so it must be gone
// before the connection is.
struct Slider::MultiMatrixModulatorConnection::Watcher final : Processor::AttributeListener
{
    Watcher (MultiMatrixModulatorConnection& c, dispatch::RootObject& root)
        : Processor::AttributeListener (root), owner (c)
    {
    }

    void attributeChanged (Processor* p, int index) override { owner.attributeChanged (p, index); }

    MultiMatrixModulatorConnection& owner;
};

Slider::MultiMatrixModulatorConnection::MultiMatrixModulatorConnection (ScriptSlider& s, juce::ValueTree data,
                                                                        const juce::String& id)
    : MatrixConnectionBase (s, data, id)
{
    // Every matrix modulator with this target id (its custom id, or its module id without one),
    // which names its value attribute (index 2).
    if (auto* root = rootOf (getModuleHost()))
    {
        ProcessorIterator<Processor> it (root);

        while (auto* p = it.getNextProcessor())
            if (p->getType().toString() == "MatrixModulator" && p->getParameterName (2) == id)
                modulators.add (p);
    }

    // Without a match the slider's query, the registration and the watcher are left alone, and the
    // connection does nothing.
    if (modulators.isEmpty())
        return;

    // The first modulator stands for all of them in the display, while attributeChanged writes to
    // each.
    ModulationDisplayValue::QueryFunction::Ptr query (new ModulatorQuery (modulators.getFirst().get()));
    s.setModulationQuery (query.get());

    auto* processor = dynamic_cast<Processor*> (s.getContent().getScriptProcessor());
    const auto index = indexInContent (s);
    scriptProcessor = processor;

    if (auto* host = dynamic_cast<ProcessorWithScriptingContent*> (processor); host != nullptr && index >= 0)
        host->registerInterfaceQueryFunction (index, modulators.getFirst().get(), query);

    auto* mc = controllerOf (getModuleHost());

    // The index is narrowed to 16 bits below, where -1 would turn into 65535, so it has to be
    // checked here.
    if (processor != nullptr && index >= 0 && mc != nullptr)
    {
        watcher = std::make_unique<Watcher> (*this, hostOf (mc)->getRootDispatcher());
        // Listens to this slider's attribute alone. The synchronous type runs attributeChanged
        // within the change itself; the passing on to the modulators is then asynchronous.
        watcher->registerAt (processor, { (juce::uint16) index }, dispatch::DispatchType::sendNotificationSync);
    }
}

Slider::MultiMatrixModulatorConnection::~MultiMatrixModulatorConnection()
{
    // The watcher goes first, so that no attribute change can arrive while the modulator list is
    // being emptied.
    watcher = nullptr;
    modulators.clear();
}

void Slider::MultiMatrixModulatorConnection::attributeChanged (Processor* p, int attributeIndex)
{
    // The processor is held weakly, and a change that comes from another one or after its deletion
    // is dropped.
    if (p == nullptr || p != scriptProcessor.get())
        return;

    const auto value = p->getAttribute (attributeIndex);

    // Entries are weak as well: a modulator deleted since the connection was made reads as null
    // and is skipped. Index 2 is the value attribute by which the constructor matched the target
    // id.
    for (auto& m : modulators)
        if (auto* modulator = m.get())
            modulator->setAttribute (2, value, juce::sendNotificationAsync);
}

// The chain is the modulator's first child. The processor passed in is ignored, because the query
// already knows its modulator.
ModulatorChain* Slider::MultiMatrixModulatorConnection::ModulatorQuery::getChain (Processor*)
{
    auto* m = modulator.get();
    return m != nullptr && m->getNumChildProcessors() > 0 ? dynamic_cast<ModulatorChain*> (m->getChildProcessor (0))
                                                          : nullptr;
}

ModulationDisplayValue
Slider::MultiMatrixModulatorConnection::ModulatorQuery::getDisplayValue (Processor*, double value,
                                                                         juce::NormalisableRange<double> range)
{
    if (auto* c = getChain (nullptr))
        return c->getModulationRangeForValue (value, range);

    // With no chain to ask, the display shows the bare slider position and no modulation range.
    // The value is clamped first to stay within what the conversion accepts.
    ModulationDisplayValue d;
    d.normalisedValue = range.convertTo0to1 (juce::jlimit (range.start, range.end, value));
    return d;
}

// Cable connection ------------------------------------------------------------------------------

Slider::MatrixCableConnection::MatrixCableConnection (ScriptSlider& s, juce::ValueTree data, const juce::String& id)
    : MatrixConnectionBase (s, data, id), SimpleTimer (updaterOf (scriptSliderMatrixHostOf (s)), false),
      scriptProcessor (dynamic_cast<Processor*> (s.getContent().getScriptProcessor())), range (s.getValueRange())
{
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
    {
        // Every modulator of the container sends into the cable of its id.
        if (auto manager = radedodade::routing::GlobalRoutingManager::getOrCreate (controllerOf (getModuleHost())))
        {
            auto* chain = c->getGainChain()->getHandler();

            for (int i = 0; i < chain->getNumProcessors(); ++i)
            {
                auto* m = chain->getProcessor (i);

                if (auto cable = manager->getCable (m->getId()))
                {
                    c->connectToGlobalCable (m, cable.get(), true);
                    // Kept so that getCableForSource can find the cable by its id without going
                    // through the manager.
                    cables.add (cable);
                }
            }
        }

        // Source indices in the matrix data refer to this list, and a target is accepted only when
        // its index lies inside it. It therefore has to be filled before the targets are added
        // below.
        sourceIds = c->getGlobalModulatorIds();
    }

    // The query can outlive this connection in the slider or the interface module; it looks the
    // connection up on each call and answers with an empty value once it is gone.
    ModulationDisplayValue::QueryFunction::Ptr query (new QueryFunction (*this));
    s.setModulationQuery (query.get());

    auto* processor = dynamic_cast<Processor*> (s.getContent().getScriptProcessor());

    if (auto* host = dynamic_cast<ProcessorWithScriptingContent*> (processor); host != nullptr)
        if (const auto index = indexInContent (s); index >= 0)
            host->registerInterfaceQueryFunction (index, processor, query);

    // Adopts the connections already present. Those of other targets and those without a source
    // are turned away by addTarget.
    for (const auto& c : matrixData)
        addTarget (c);

    // A re-targeted connection is followed at once, on the changing thread, like an added or
    // removed one: a delivery queued for the message thread could reach this connection while a
    // recompile deletes it on the scripting thread, or add a connection already removed.
    matrixData.addListener (this);
    // Comes last, so the first tick finds a complete connection.
    start();
}

Slider::MatrixCableConnection::~MatrixCableConnection()
{
    // Scripts rebuild their interface on the scripting thread: no tick may reach this any more.
    detachFromUpdater();
    matrixData.removeListener (this);

    // Waits until a recomputation on another thread has left the lists. One that starts meanwhile
    // fails its try lock and returns.
    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    scaleTargets.clear();
    addTargets.clear();
    allTargets.clear();
    cables.clear();
    masterReference.clear();
}

// Searches the cables gathered at construction first and then asks the manager, which is only
// looked up here and never created. Null means an index outside the list or a source without a
// cable.
Slider::MatrixCableConnection::Cable::Ptr Slider::MatrixCableConnection::getCableForSource (int index) const
{
    if (!juce::isPositiveAndBelow (index, sourceIds.size()))
        return nullptr;

    for (auto* c : cables)
        if (c->id.toString() == sourceIds[index])
            return c;

    // A source that joined the container after the connection was made.
    auto manager = radedodade::routing::GlobalRoutingManager::getIfExists (
        controllerOf (const_cast<ModuleHost*> (getModuleHost())));
    return manager != nullptr ? manager->getCable (sourceIds[index]) : nullptr;
}

juce::ReferenceCountedObject* Slider::MatrixCableConnection::getDisplayBuffer (int sourceIndex, int)
{
    // The first target of the source decides, should several connections share it.
    for (auto* t : allTargets)
        if (t->sourceIndex == sourceIndex)
            return t->getDisplayBuffer();

    return nullptr;
}

Slider::MatrixCableConnection::Target* Slider::MatrixCableConnection::findTarget (const juce::ValueTree& c) const
{
    // Value trees compare by identity and not by content, so two connections with equal properties
    // remain two targets.
    for (auto* t : allTargets)
        if (t->getConnection() == c)
            return t;

    return nullptr;
}

void Slider::MatrixCableConnection::addTarget (const juce::ValueTree& c)
{
    // The check for an existing target matters because several change messages can lead here for
    // one connection, and a second target would apply its modulation twice.
    if (c[MatrixIds::TargetId].toString() != targetId || findTarget (c) != nullptr)
        return;

    // The placeholder of an unassigned connection is no target.
    if (!juce::isPositiveAndBelow ((int) c[MatrixIds::SourceIndex], sourceIds.size()))
        return;

    // Built before the lock is taken: construction joins cables and reads properties, and
    // recomputations of the other targets can go on during that time.
    Target::Ptr t = new Target (*this, c);

    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    // Both lists change under the same lock, so a reader never meets a target that is in one but
    // not in the other.
    allTargets.add (t);
    (t->mode == MatrixIds::Scale ? scaleTargets : addTargets).add (t);
}

void Slider::MatrixCableConnection::removeTarget (const juce::ValueTree& c)
{
    // The local pointer outlives the inner lock. The target is thus destroyed, and leaves its
    // cables, after the lock has been released.
    if (Target::Ptr t = findTarget (c))
    {
        SimpleReadWriteLock::ScopedWriteLock sl (listLock);
        scaleTargets.removeObject (t.get());
        addTargets.removeObject (t.get());
        allTargets.removeObject (t.get());
    }
}

// Called when a target's mode changes. Both lists are rebuilt from allTargets, so the target moves
// to the right one and the order within each list stays that of allTargets.
void Slider::MatrixCableConnection::sortTargets()
{
    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    scaleTargets.clear();
    addTargets.clear();

    for (auto* t : allTargets)
        (t->mode == MatrixIds::Scale ? scaleTargets : addTargets).add (t);
}

void Slider::MatrixCableConnection::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Listeners of a tree also hear about deeper levels; only direct children are connections.
    if (parent == matrixData)
        addTarget (child);
}

void Slider::MatrixCableConnection::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == matrixData)
        removeTarget (child);
}

// Decides whether a connection belongs to this target. A change from one valid source to another
// leaves the target in place, because addTarget finds it already there and the target reconnects
// itself through its own listener.
void Slider::MatrixCableConnection::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v.getParent() != matrixData)
        return;

    if (id == MatrixIds::TargetId)
    {
        if (v[id].toString() == targetId)
            addTarget (v);
        else
            removeTarget (v);
    }
    else if (id == MatrixIds::SourceIndex && v[MatrixIds::TargetId].toString() == targetId)
    {
        // An unassigned connection of the target that was given a source becomes a target; one
        // that lost its source stops being one.
        if (juce::isPositiveAndBelow ((int) v[id], sourceIds.size()))
            addTarget (v);
        else
            removeTarget (v);
    }
}

// Recomputes the modulated value from the slider's own value and the last value of each target.
// Nothing accumulates between calls, so a skipped call costs one update and the next one is right
// again. Returns false when the slider is gone or the lists are being edited.
bool Slider::MatrixCableConnection::updateValue()
{
    auto* s = dynamic_cast<ScriptSlider*> (slider.get());

    if (s == nullptr)
        return false;

    auto* host = getModuleHost();
    const bool onAudioThread = host != nullptr && host->getCurrentThread() == KillStateTypes::AudioThread;
    int numSamples = 0;

    // Off the audio thread the count stays 0 and no block is written to the display buffers, which
    // are filled in step with the audio.
    if (onAudioThread)
        if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
            numSamples = c->getNumSamplesInLastBlock();

    auto v = range.convertTo0to1 (juce::jlimit (range.start, range.end, (double) s->getValue()));

    // A thread that holds the write lock itself may read the lists without the read lock, as
    // nobody else can be editing them.
    const bool ownWrite = listLock.writeAccessIsLockedByCurrentThread();
    SimpleReadWriteLock::ScopedTryReadLock sl (listLock);

    // Gives up instead of waiting, since this may be the audio thread.
    if (!ownWrite && !sl.holdsLock())
        return false;

    // Scaling runs before adding, so that a scale target acts on the slider's position and not on
    // the offsets of the add targets.
    for (auto* t : scaleTargets)
    {
        // The intensity blends between no effect and the full source value: intensity 0.5 with
        // value 0.2 gives 0.5 * 0.2 + 0.5 = 0.6, and a position of 0.8 becomes 0.48.
        const auto i = t->getEffectiveIntensity();
        const auto g = i * t->value.load() + (1.0 - i);

        if (t->isVoiceStartSource())
            t->displayValue.store (g);
        else if (numSamples > 0)
            t->displayBuffer->write (g, numSamples);

        v *= g;
    }

    for (auto* t : addTargets)
    {
        // Bipolar maps 0..1 to -1..1 first: a value of 0.75 at intensity 0.4 becomes 0.5 * 0.4 and
        // adds 0.2, while a unipolar target would add 0.3.
        const auto x = t->value.load();
        const auto a = (t->mode == MatrixIds::Bipolar ? 2.0 * x - 1.0 : x) * t->getEffectiveIntensity();

        if (t->isVoiceStartSource())
            t->displayValue.store (a);

        if (numSamples > 0)
            t->displayBuffer->write (a, numSamples);

        v += a;
    }

    // Clamped once after all targets, so that opposite offsets can cancel: 0.9 + 0.4 - 0.5 gives
    // 0.8, where clamping at each step would give 0.5.
    const auto newValue = range.convertFrom0to1 (juce::jlimit (0.0, 1.0, v));
    lastValue.store (newValue);

    if (onAudioThread && !mayCallBackOnThisThread (*s))
    {
        // Scripts never run on the audio thread: the message thread takes the latest value.
        deferredValue.store (newValue);
        // Raised after the value is stored, so a timer tick that sees the flag finds this value or
        // a newer one.
        hasDeferredValue.store (true);
        return true;
    }

    callBack (*s, newValue);
    return true;
}

// True for a slider that drives a module parameter directly. One bound to a macro or handled by a
// script callback has to wait for the timer.
bool Slider::MatrixCableConnection::mayCallBackOnThisThread (const ScriptComponent& s) const
{
    // Setting a module parameter is what host automation does on the audio thread as well.
    return s.macroIndex < 0 && s.connectedProcessor != nullptr && s.connectedParameterIndex >= 0;
}

void Slider::MatrixCableConnection::callBack (ScriptSlider& s, double v)
{
    // A queued script job can keep the slider alive past its module and content.
    if (scriptProcessor.get() == nullptr)
        return;

    if (auto* host = s.getContent().getScriptProcessor())
    {
        auto* module = s.connectedProcessor.get();
        // Remembers the earlier state instead of assuming false, so a suppression already in force
        // around this call survives it.
        const auto wasSuppressed = module != nullptr && module->areNotificationsSuppressed();

        if (module != nullptr)
            module->setNotificationsSuppressed (true);

        // The modulated value goes to the callback and not through setValue here, because
        // updateValue takes the slider's value as the unmodulated starting point.
        host->controlCallback (&s, v);

        if (module != nullptr)
            module->setNotificationsSuppressed (wasSuppressed);
    }
}

void Slider::MatrixCableConnection::timerCallback()
{
    // The flag is cleared before the value is read. A value stored in between raises it again and
    // is delivered with the next tick; several values within one tick collapse into the latest.
    if (!hasDeferredValue.exchange (false))
        return;

    if (auto* s = dynamic_cast<ScriptSlider*> (slider.get()))
        callBack (*s, deferredValue.load());
}

// Works out the range the targets can reach and where they stand now. With position 0.8 and one
// scale target of intensity 0.5 and value 0.2, the range runs from 0.4 to 0.8 and the scaled value
// is 0.48. A unipolar target of intensity 0.3 and value 0.5 then adds 0.15 and lifts the top to
// 1.1, which is cut to 1.
ModulationDisplayValue Slider::MatrixCableConnection::getDisplayValue (double x,
                                                                       juce::NormalisableRange<double> r) const
{
    ModulationDisplayValue d;
    auto a = r.convertTo0to1 (juce::jlimit (r.start, r.end, x));
    d.normalisedValue = a;
    d.active = !scaleTargets.isEmpty() || !addTargets.isEmpty();

    auto low = a, scale = a;

    for (auto* t : scaleTargets)
    {
        low = juce::jmin (low, (1.0 - t->intensity) * a);
        scale *= t->intensity * t->value.load() + 1.0 - t->intensity;
    }

    d.scaleValue = scale;

    for (auto* t : addTargets)
    {
        auto s = t->value.load();

        // A bipolar target moves the value both ways, so its intensity widens the range at the
        // bottom as well as at the top.
        if (t->mode == MatrixIds::Bipolar)
        {
            s = 2.0 * s - 1.0;
            low -= t->intensity;
        }

        d.addValue += t->intensity * s;
        a += t->intensity;
    }

    // A negative intensity pulls a below low, so the two are put in order here.
    d.modulationMin = juce::jmin (a, low);
    d.modulationMax = juce::jmax (a, low);
    d.lastModValue = 0;

    d.normalisedValue = juce::jlimit (0.0, 1.0, d.normalisedValue);
    // Shortens the offset so that scaled value and offset together stay within 0..1: 0.9 with an
    // offset of 0.4 leaves 0.1.
    d.addValue = juce::jlimit (0.0, 1.0, d.scaleValue + d.addValue) - d.scaleValue;
    d.modulationMin = juce::jlimit (0.0, 1.0, d.modulationMin);
    d.modulationMax = juce::jmax (d.modulationMin, juce::jlimit (0.0, 1.0, d.modulationMax));
    d.modulationMin = juce::jmin (d.modulationMin, d.modulationMax);
    return d;
}

Slider::MatrixTargetInfo Slider::MatrixCableConnection::getTargetInfo (int sourceIndex) const
{
    auto info = getBaseTargetInfo();

    for (auto* t : allTargets)
    {
        // Reports the mode of the first target fed by this source; without one the default mode of
        // the info stays.
        if (t->sourceIndex == sourceIndex)
        {
            info.targetMode = t->mode;
            break;
        }
    }

    return info;
}

ModulationDisplayValue Slider::MatrixCableConnection::QueryFunction::getDisplayValue (Processor*, double value,
                                                                                      juce::NormalisableRange<double> r)
{
    if (auto* c = connection.get())
        return c->getDisplayValue (value, r);

    return {};
}

// Targets ---------------------------------------------------------------------------------------

Slider::MatrixCableConnection::Target::Target (MatrixCableConnection& o, juce::ValueTree c)
    : PooledUIUpdater::SimpleTimer (updaterOf (o.getModuleHost()), false), owner (o), connection (c),
      displayBuffer (new SimpleRingBuffer())
{
    displayBuffer->setProperty ("BufferLength", MatrixIds::displayBufferLength);
    displayBuffer->setGlobalUIUpdater (updaterOf (o.getModuleHost()));

    // The order counts. Joining the cable in SourceIndex delivers a value at once, which sendValue
    // inverts if asked to, so Inverted must be known by then. AuxIntensity likewise precedes
    // AuxIndex, which joins the second cable.
    for (const auto& id : { MatrixIds::Mode, MatrixIds::Inverted, MatrixIds::Intensity, MatrixIds::AuxIntensity,
                            MatrixIds::SourceIndex, MatrixIds::AuxIndex })
        readProperty (id);

    connection.addListener (this);
    // Until this point incoming values are stored but trigger no recomputation, as the owner has
    // not listed this target yet.
    constructing = false;
}

Slider::MatrixCableConnection::Target::~Target()
{
    detachFromUpdater();

    // Off the cables next: a value on its way in finishes before anything goes.
    aux = nullptr;

    if (cable != nullptr)
        cable->removeTarget (this);

    connection.removeListener (this);
}

void Slider::MatrixCableConnection::Target::connectToSource()
{
    // Leaves the old cable while the pointer still names it; otherwise the former source would go
    // on sending here.
    if (cable != nullptr)
        cable->removeTarget (this);

    cable = owner.getCableForSource (sourceIndex);

    auto* c = dynamic_cast<GlobalModulatorContainer*> (owner.container.get());
    auto* source = c != nullptr ? ProcessorHelpers::findProcessorById (c, owner.sourceIds[sourceIndex]) : nullptr;
    voiceStartSource = dynamic_cast<VoiceStartModulator*> (source) != nullptr;
    // Restarts the clock, so the first tick does not count the time before this source was
    // connected.
    lastTime = juce::Time::getMillisecondCounter();
    // The timer runs for voice start sources alone and keeps their display buffer moving by
    // repeating the last display value. Other sources write their buffer from updateValue.
    setTimerActive (voiceStartSource);

    // The cable hands over its last value at once.
    if (cable != nullptr)
        cable->addTarget (this);
}

// The auxiliary source scales the intensity in the way a scale target scales the slider: intensity
// 0.8 with auxIntensity 0.5 gives 0.4 at an aux value of 0 and the full 0.8 at 1.
double Slider::MatrixCableConnection::Target::getEffectiveIntensity() const noexcept
{
    return hasAux ? intensity * (auxIntensity * auxValue.load() + 1.0 - auxIntensity) : intensity;
}

void Slider::MatrixCableConnection::Target::sendValue (double x)
{
    // Clamping comes before the inversion, so both results lie within 0..1: 1.3 counts as 1 and is
    // stored inverted as 0.
    const auto v = juce::jlimit (0.0, 1.0, x);
    value.store (inverted ? 1.0 - v : v);

    // The value a cable hands over on joining waits for the next one: the slider may be
    // under construction itself.
    if (!constructing)
        owner.updateValue();
}

void Slider::MatrixCableConnection::Target::sendAuxValue (double x)
{
    if (!hasAux)
        return;

    auxValue.store (juce::jlimit (0.0, 1.0, x));

    // A continuous source recomputes with its own next value.
    if (voiceStartSource && !constructing)
        owner.updateValue();
}

void Slider::MatrixCableConnection::Target::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto elapsed = (double) (now - lastTime);
    lastTime = now;

    auto* host = owner.getModuleHost();
    auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr;
    const auto sampleRate = chain != nullptr ? chain->getSampleRate() : 0.0;
    // Converts the time since the last tick to samples, 10 ms at 48000 Hz being 480. The cap of 30
    // ms keeps a late tick from flooding the buffer, and without a synth chain the rate is 0 and
    // nothing is written.
    const auto numSamples = (int) (juce::jmin (0.03, elapsed / 1000.0) * sampleRate);

    if (numSamples > 0)
        displayBuffer->write (displayValue.load(), numSamples);
}

void Slider::MatrixCableConnection::Target::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v != connection)
        return;

    // Reading comes first, because sortTargets places the target by its stored mode. The closing
    // updateValue makes the new setting take effect without waiting for the source's next value.
    readProperty (id);

    if (id == MatrixIds::Mode)
        owner.sortTargets();

    owner.updateValue();
}

void Slider::MatrixCableConnection::Target::readProperty (const juce::Identifier& id)
{
    const auto& v = connection[id];

    if (id == MatrixIds::Intensity)
        intensity = juce::jlimit (-1.0, 1.0, (double) v);
    else if (id == MatrixIds::Mode)
        mode = (int) v;
    else if (id == MatrixIds::Inverted)
        inverted = (bool) v;
    else if (id == MatrixIds::SourceIndex)
    {
        sourceIndex = (int) v;

        // An index outside the list keeps the present cable; the owner removes such a target in
        // response to the same change.
        if (juce::isPositiveAndBelow (sourceIndex, owner.sourceIds.size()))
            connectToSource();
    }
    else if (id == MatrixIds::AuxIndex)
    {
        const auto index = (int) v;
        // Ends the old subscription before the new index is looked at, so no value of the former
        // source can arrive under the new one.
        aux = nullptr;
        // A missing property converts to 0, which is a valid source index, so its presence has to
        // be tested separately.
        hasAux = index != -1 && connection.hasProperty (id);
        auxValue.store (0.0);

        // hasAux and the reset of auxValue come before the join: a value handed over while hasAux
        // is false would be dropped, and a later reset would wipe it.
        if (hasAux)
            if (auto c = owner.getCableForSource (index))
                aux = std::make_unique<AuxTarget> (*this, c);
    }
    else if (id == MatrixIds::AuxIntensity)
    {
        const auto a = (double) v;
        // NaN or infinity would spread through getEffectiveIntensity into the slider's value. With
        // 0 the auxiliary source has no influence.
        auxIntensity = std::isfinite (a) ? a : 0.0;
    }
}

Slider::MatrixCableConnection::Target::AuxTarget::AuxTarget (Target& t, Cable::Ptr c) : owner (t), cable (std::move (c))
{
    // Joined here and left in the destructor, so the subscription lasts exactly as long as this
    // object, and resetting the owner's pointer is enough to end it.
    cable->addTarget (this);
}

Slider::MatrixCableConnection::Target::AuxTarget::~AuxTarget()
{
    cable->removeTarget (this);
}

} // namespace vezu::ScriptingApi
