/*
 * Turns the rows of a connection tree that address this modulator's target into one modulation
 * signal. A matching row becomes an Item, whose evaluator reads a source of the global container;
 * rebuildEvaluationLists connects the evaluators and sorts them into a scale list and an add list.
 * calculateBlock starts from the smoothed base value, runs the scale list, then the add list, and
 * maps the result through the output range. The lists hold raw pointers into the rows, so they
 * change under the write lock of itemLock, which rendering only tries to read, and a row must
 * leave the lists before it is destroyed. Range settings live both in a record and in two small
 * trees, and a flag stops the copies from updating one another in a loop.
 */
#include "modules/modulators/MatrixModulator.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/math/FloatKernels.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier valueId ("Value");
const juce::Identifier matrixModulatorSmoothingTimeId ("SmoothingTime");
const juce::Identifier customIdId ("CustomId");
const juce::Identifier inputRangeId ("InputRange");
const juce::Identifier outputRangeId ("OutputRange");
const juce::Identifier textConverterId ("TextConverter");
const juce::Identifier useMidPositionId ("UseMidPositionAsZero");
const juce::Identifier connectionModeId ("Mode");
const juce::Identifier intensityId ("Intensity");
const juce::Identifier matrixInvertedId ("Inverted");

/** While it lives, changes from this thread address every voice of the rows, whichever voice
    the audio thread renders. */
struct AllVoices
{
    // The exchange keeps the thread id that was there before, so a scope inside another one puts
    // the outer id back when it ends.
    explicit AllVoices (radedodade::PolyHandler& h) noexcept
        : handler (h), previous (h.parameterThread.exchange (juce::Thread::getCurrentThreadId()))
    {
    }

    ~AllVoices() { handler.parameterThread.store (previous); }

    radedodade::PolyHandler& handler;
    juce::Thread::ThreadID previous;
};

/** NaN, infinities and denormals count as 0. */
float sanitisedIntensity (const juce::var& v)
{
    // The test runs on the narrowed float, so a double too small for a normal float also ends as
    // 0. An input of 1.5 gives 1, and NaN gives 0 rather than reaching the evaluator.
    const auto x = (float) (double) v;
    return std::isnormal (x) ? juce::jlimit (-1.0f, 1.0f, x) : 0.0f;
}

/** The plain value of a range record's 0 ... 1 position, without its interval. */
float fromNormalised (const juce::NormalisableRange<double>& r, float v) noexcept
{
    // A position outside 0 ... 1 is held at the nearest end, so the result stays within the range.
    v = juce::jlimit (0.0f, 1.0f, v);
    const auto start = (float) r.start;
    // An end below the start collapses the range to its start instead of running backwards.
    // calculateBlock applies the same rule, which keeps both mappings alike.
    const auto end = juce::jmax ((float) r.end, start);
    const auto skew = (float) r.skew;

    // This is v to the power of 1 / skew: with a skew of 0.5, a position of 0.5 becomes 0.25.
    // Position 0 skips the logarithm and lands on the start.
    if (skew != 1.0f && v > 0.0f)
        v = std::exp (std::log (v) / skew);

    return start + (end - start) * v;
}

void writeMatrixRangeTree (juce::ValueTree& tree, const DualRangeData::Range& r)
{
    radedodade::ParameterRange p (r.range.start, r.range.end, r.range.interval, r.range.skew, r.inverted);
    radedodade::writeRangeToTree (tree, p, nullptr, radedodade::RangeIdSet::ScriptObject);
}

DualRangeData::Range readMatrixRangeTree (const juce::ValueTree& tree)
{
    const auto p = radedodade::readRangeFromTree (tree, radedodade::RangeIdSet::ScriptObject);
    return DualRangeData::Range (p.range, p.inverted);
}
} // namespace

// MatrixModulationQuery -------------------------------------------------------------------------

/** The drag of a modulated control moves every row's intensity; the display shows the range the
    rows reach. */
class MatrixModulator::MatrixModulationQuery : public ModulationDisplayValue::QueryFunction
{
public:
    bool onDrag (Processor* module, bool begin, double delta) override
    {
        auto* m = dynamic_cast<MatrixModulator*> (module);

        if (m == nullptr)
            return false;

        // The first call of a drag only records the intensities; later calls apply their delta to
        // those records. A drag therefore has to open with begin set.
        m->offsetIntensities (begin, (float) delta);
        return m->getNumItems() > 0;
    }

    ModulationDisplayValue getDisplayValue (Processor* module, double v, juce::NormalisableRange<double> range) override
    {
        if (auto* m = dynamic_cast<MatrixModulator*> (module))
            return m->getModulationDisplayRange (v, range);

        // A module of another type still gets a valid answer: the control's own position, with no
        // modulation range around it.
        ModulationDisplayValue d;
        d.normalisedValue = range.convertTo0to1 (v);
        return d;
    }

protected:
    ModulatorChain* getChain (Processor*) override { return nullptr; }
};

// Item ------------------------------------------------------------------------------------------

MatrixModulator::Item::Item (MatrixModulator& o, const juce::ValueTree& c) : owner (o), connection (c)
{
    // The evaluator gets its display buffer before any property reaches it. The buffer belongs to
    // the row, so the two go together.
    displayBuffer = new SimpleRingBuffer();
    displayBuffer->setRingBufferSize (1, MatrixIds::displayBufferLength);
    evaluator.setExternalData (diza::ExternalData (displayBuffer.get()), 0);

    connection.addListener (this);

    // Replays the stored properties through the same path as later edits, so the cached fields and
    // the evaluator start out in agreement. A property the tree lacks arrives as a void value.
    for (const auto* id : { "SourceIndex", "TargetId", "Mode", "Inverted", "Intensity", "AuxIndex", "AuxIntensity" })
        connectionPropertyChanged (id, connection[id]);
}

MatrixModulator::Item::~Item()
{
    connection.removeListener (this);
}

void MatrixModulator::Item::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    // A listener on a tree also hears about changes in its descendants; only the row's own
    // properties count here.
    if (v == connection)
        connectionPropertyChanged (id, v[id]);
}

void MatrixModulator::Item::connectionPropertyChanged (const juce::Identifier& id, const juce::var& v)
{
    // The setters below must reach the state of every voice. Without this scope they would address
    // only the voice that is selected at the time.
    const AllVoices allVoices (owner.polyHandler);

    if (id == MatrixIds::Mode)
    {
        const auto mode = juce::roundToInt ((double) v);
        evaluator.setMode ((double) mode);
        // The flags are copies for this class: isScale picks the evaluation list, and the others
        // shape the displayed range. A mode change therefore also needs the lists rebuilt, which
        // matrixPropertyChanged does.
        isScale = mode == MatrixIds::Scale;
        isBipolar = mode == MatrixIds::Bipolar;
        isUnipolar = mode == MatrixIds::Unipolar;
    }
    else if (id == MatrixIds::Intensity)
    {
        // The copy is what drags and the display range read; the evaluator gets the same cleaned
        // value, so display and sound agree.
        intensity = sanitisedIntensity (v);
        evaluator.setIntensity ((double) intensity);
    }
    else if (id == MatrixIds::AuxIntensity)
    {
        auxIntensity = sanitisedIntensity (v);
        evaluator.setAuxIntensity ((double) auxIntensity);
    }
    else if (id == MatrixIds::Inverted)
    {
        inverted = (bool) v;
        evaluator.setInverted ((double) v > 0.5 ? 1.0 : 0.0);
    }
    else if (id == MatrixIds::SourceIndex)
    {
        // A void value would convert to 0, which is the first source. It is turned into -1
        // instead, the mark for a row without a source, which the evaluation lists leave out.
        sourceIndex = v.isVoid() ? -1 : (int) v;
        evaluator.setSourceIndex ((double) juce::jlimit (-1, 16, sourceIndex));
    }
    else if (id == MatrixIds::AuxIndex)
        evaluator.setAuxIndex ((double) juce::jlimit (-1, 16, v.isVoid() ? -1 : (int) v));
}

// Construction ----------------------------------------------------------------------------------

MatrixModulator::MatrixModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode), polyHandler (numVoices > 1)
{
    // Gain and combined modes start with an output of 0 ... 1; the other modes start with -1 ...
    // 1, so that they can move a target both ways.
    const bool bipolarOutput = mode != Modulation::GainMode && mode != Modulation::CombinedMode;
    targetProperties.outputRange = DualRangeData::Range ({ bipolarOutput ? -1.0 : 0.0, 1.0 });

    juce::ValueTree input (inputRangeId), output (outputRangeId);
    valueRange.appendChild (input, nullptr);
    valueRange.appendChild (output, nullptr);
    targetProperties.writeToTrees (input, output, writeMatrixRangeTree);
    input.addListener (this);
    output.addListener (this);

    // The global container may be added to the main chain after this modulator exists, so the
    // chain's handler is watched and processorChanged makes up for a connection that fails below.
    if (auto* root = getModuleHost() != nullptr ? getModuleHost()->getMainSynthChain() : nullptr)
        root->getHandler()->addListener (this);

    parameterNames.add (valueId);
    parameterNames.add (matrixModulatorSmoothingTimeId);
    updateNumAttributes();

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    // The monophonic state is separate from the per-voice ones and is created with index -1, which
    // is no voice.
    monophonicState.reset (createSubclassedState (-1));

    // Comes last because connecting may create rows at once, and these read the scale origin from
    // targetProperties and use the voice handler.
    connectToGlobalContainer();
}

MatrixModulator::~MatrixModulator()
{
    {
        // Sources are disconnected first, under the audio lock, while the rows still exist. During
        // shutdown lockAudio gives an empty pointer and the loop runs without the lock.
        auto audioLock = lockAudio();

        for (auto& item : items)
            if (auto* s = item->evaluator.getConnectedSource())
                item->evaluator.connectToRuntimeTarget (false, s->createConnection());
    }

    if (auto* root = getModuleHost() != nullptr ? getModuleHost()->getMainSynthChain() : nullptr)
        root->getHandler()->removeListener (this);

    if (auto* c = getContainer())
        c->getMatrixModulationProperties().broadcaster.removeListener (static_cast<Processor*> (this));

    if (matrixData.isValid())
        matrixData.removeListener (this);

    {
        // The lists point into the rows, so they are emptied before the rows are destroyed below.
        const SimpleReadWriteLock::ScopedWriteLock sl (itemLock);
        scaleNodes.clear();
        addNodes.clear();
        allNodes.clear();
    }

    // Last first, each row torn down with its evaluator already disconnected.
    while (!items.empty())
        items.pop_back();

    for (auto child : valueRange)
        child.removeListener (this);
}

// The caller must keep the returned pointer in a variable, since the lock lasts exactly as long as
// that object. The pointer is empty, and nothing is locked, without a host or while the host shuts
// down.
std::unique_ptr<juce::ScopedLock> MatrixModulator::lockAudio()
{
    auto* host = getModuleHost();

    if (host == nullptr || host->isBeingShutDown())
        return {};

    return std::make_unique<juce::ScopedLock> (host->getAudioLockWithTrace());
}

void MatrixModulator::connectToGlobalContainer()
{
    // Makes repeated calls harmless: the constructor, processorChanged and prepareToPlay all come
    // here, and only the first that finds a container does the work.
    if (getContainer() != nullptr)
        return;

    auto* host = getModuleHost();
    auto* c = host != nullptr ? ModulationMatrixHelpers::getFirstContainer (host->getMainSynthChain()) : nullptr;

    if (c == nullptr)
        return;

    // Set before the rows are read, because rebuildEvaluationLists asks for the container to find
    // the source to connect to.
    container = c;

    {
        // The raw pointers go before items.clear() destroys what they point to. The inner scope
        // also releases the lock before the rows are added, as rebuildEvaluationLists takes it
        // again.
        const SimpleReadWriteLock::ScopedWriteLock sl (itemLock);
        scaleNodes.clear();
        addNodes.clear();
        allNodes.clear();
    }

    items.clear();
    matrixData = c->getRuntimeSource().getMatrixData();
    matrixData.addListener (this);

    // Rows that exist already take the same way as rows added later; those for other targets are
    // passed over there.
    for (auto child : matrixData)
        matrixChildChanged (child, true);

    // The cast to Processor* makes this the same pointer that the destructor hands to
    // removeListener.
    c->getMatrixModulationProperties().broadcaster.addListener (
        static_cast<Processor*> (this), [] (Processor& m, MatrixIds::Helpers::Properties* p, juce::String id)
        { static_cast<MatrixModulator&> (m).targetPropertiesChanged (p, id); });
}

void MatrixModulator::processorChanged (Chain::Handler::EventType t, Processor* p)
{
    if (t == Chain::Handler::ProcessorAdded && dynamic_cast<GlobalModulatorContainer*> (p) != nullptr)
        connectToGlobalContainer();
}

// Attributes ------------------------------------------------------------------------------------

float MatrixModulator::getAttribute (int index) const
{
    switch (index)
    {
    case Monophonic:
        // Reports how the modulator really runs: with a single voice it reads as monophonic
        // whatever was set.
        return isMonophonicOrSingleVoice() ? 1.0f : 0.0f;
    case Value:
        return value;
    case SmoothingTime:
        return smoothingTime;
    default:
        return EnvelopeModulator::getAttribute (index);
    }
}

float MatrixModulator::getDefaultValue (int index) const
{
    switch (index)
    {
    case Monophonic:
        return getVoiceAmount() == 1 ? 1.0f : 0.0f;
    case Retrigger:
        return 1.0f;
    case Value:
        // The default depends on the mode, as the neutral value does, so a fresh modulator leaves
        // its target unchanged.
        return getNeutralValue();
    case SmoothingTime:
        return 200.0f;
    default:
        return EnvelopeModulator::getDefaultValue (index);
    }
}

juce::String MatrixModulator::getParameterName (int index) const
{
    // The value parameter goes by the name of the target it controls, so its name changes along
    // with the target id.
    return index == Value ? getTargetId() : EnvelopeModulator::getParameterName (index);
}

void MatrixModulator::applyAttribute (int index, float v)
{
    switch (index)
    {
    case Value:
        setValue (v);
        break;
    case SmoothingTime:
        setSmoothingTime (v);
        break;
    default:
        EnvelopeModulator::applyAttribute (index, v);
        break;
    }
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
MatrixModulator::getChainOutputQuery (int index) const
{
    if (index == 2)
        return new MatrixModulationQuery();

    return nullptr;
}

ModulatorChain* MatrixModulator::getParentChain() const
{
    return dynamic_cast<ModulatorChain*> (getParentProcessor());
}

void MatrixModulator::setValue (float x)
{
    // The value is kept as given, while the smoother gets its clamped position. With a linear
    // input range of 0 ... 10, a value of 12 is reported as 12 but drives the smoother to 1.0.
    value = x;
    const auto t = (float) targetProperties.inputRange.range.convertTo0to1 (
        juce::jlimit (targetProperties.inputRange.range.start, targetProperties.inputRange.range.end, (double) x));

    // Only the target moves here; calculateBlock walks towards it sample by sample, and startVoice
    // jumps to it.
    smoother.setTarget (t);

    // While bypassed the chain itself carries the value; otherwise the chain stays neutral.
    if (auto* chain = getParentChain())
    {
        if (isBypassed())
        {
            // calculateBlock doesn't run the value through the output range while bypassed, so the
            // mapping is done here for the chain.
            auto base = fromNormalised (targetProperties.outputRange.range, t);

            // Pitch mode hands the chain the mapped value times 12, so an output of 0.5 becomes a
            // base value of 6.
            if (getMode() == Modulation::PitchMode)
                base *= 12.0f;

            chain->setBaseValue (base);
        }
        else
            chain->setBaseValue (chain->getNeutralValue());
    }
}

void MatrixModulator::setSmoothingTime (float ms)
{
    // A negative, infinite or NaN time means no smoothing.
    smoothingTime = std::isfinite (ms) ? juce::jmax (0.0f, ms) : 0.0f;
    const auto rate = modulationSampleRate;

    // Before a sample rate is known only the time is stored; prepareToPlay calls this method again
    // to apply it.
    if (rate > 0.0)
    {
        smoother.prepare (rate, smoothingTime);
    }
}

void MatrixModulator::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    if (shouldBeBypassed != isBypassed())
    {
        EnvelopeModulator::setBypassed (shouldBeBypassed, n);
        setDisplayValue (0.0f);
    }

    // Runs even when the bypass state did not change, and after the state is set, because setValue
    // decides from it whether the chain or this modulator carries the base value.
    setValue (value);
}

// Ranges ----------------------------------------------------------------------------------------

void MatrixModulator::setRange (bool input, juce::NormalisableRange<double> range)
{
    auto& r = input ? targetProperties.inputRange : targetProperties.outputRange;

    // The output stays continuous: a step size in the given range is dropped before the record
    // takes it.
    if (!input)
        range.interval = 0.0;

    r.range = range;
    // calculateBlock and startVoice skip the mapping when this flag is set, so it has to follow
    // each change of the range.
    r.identity = DualRangeData::Range::checkIdentity (range, r.inverted);
    // The same value sits elsewhere in a new input range: 5 is position 0.5 in 0 ... 10 but 0.25
    // in 0 ... 20. Setting it again moves the smoother and the chain's base value.
    setValue (value);
}

void MatrixModulator::rangePropertyChanged (bool input, const juce::Identifier& id)
{
    auto tree = valueRange.getChildWithName (input ? inputRangeId : outputRangeId);
    // The whole range is read again whichever property changed, so the record never mixes old and
    // new limits.
    const auto p = radedodade::readRangeFromTree (tree, radedodade::RangeIdSet::ScriptObject);

    if (input)
    {
        if (id == textConverterId)
            targetProperties.mode = tree[id].toString();
        else
            setRange (true, p.range);
    }
    else
    {
        if (id == useMidPositionId)
        {
            targetProperties.useMidPositionAsZero = (bool) tree[id];

            // The evaluators keep their own copy of the scale origin, so existing rows must be
            // told. With 0.5 a scale row pulls the value towards the middle, with 0 towards the
            // bottom.
            for (auto& item : items)
                item->evaluator.setScaleOrigin (targetProperties.useMidPositionAsZero ? 0.5f : 0.0f);
        }
        else
            setRange (false, p.range);
    }

    if (auto* c = getContainer(); c != nullptr && !updatingProperties)
    {
        auto& registry = c->getMatrixModulationProperties();
        // Storing the record can notify this modulator through the registry's broadcaster. The
        // flag makes targetPropertiesChanged ignore that echo.
        const juce::ScopedValueSetter<bool> svs (updatingProperties, true);
        targetProperties.id = getTargetId();
        registry.setRangeData (getTargetId(), targetProperties);
    }
}

void MatrixModulator::targetPropertiesChanged (MatrixIds::Helpers::Properties* registry, const juce::String& id)
{
    if (updatingProperties || registry == nullptr)
        return;

    // An empty id addresses all targets; any other id must match this one.
    if (id.isNotEmpty() && id != getTargetId())
        return;

    // A target without a record in the registry keeps its present ranges.
    if (auto* d = registry->getRangeData (getTargetId()))
        setRangeData (*d);
}

void MatrixModulator::setRangeData (const DualRangeData& d)
{
    targetProperties = d;

    {
        // The trees follow the record; their listeners must not write it back.
        const juce::ScopedValueSetter<bool> svs (updatingProperties, true);
        d.writeToTrees (valueRange.getChildWithName (inputRangeId), valueRange.getChildWithName (outputRangeId),
                        writeMatrixRangeTree);
    }

    // Writing the trees went through setRange; the record given holds as it was.
    targetProperties = d;

    for (auto& item : items)
        item->evaluator.setScaleOrigin (d.useMidPositionAsZero ? 0.5f : 0.0f);

    // Pitch and pan set polarity and intensity anew with each record, so a setting made elsewhere
    // does not outlast the next one. The other modes keep theirs.
    if (getMode() == Modulation::PitchMode)
    {
        setBipolar (false);
        setIntensity (1.0f);
    }
    else if (getMode() == Modulation::PanMode)
    {
        setBipolar (true);
        setIntensity (1.0f);
    }

    // Comes after the record is final, so that the value's position is worked out with the new
    // input range.
    setValue (value);
}

// Matrix ----------------------------------------------------------------------------------------

void MatrixModulator::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == matrixData)
        matrixChildChanged (child, true);
}

void MatrixModulator::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == matrixData)
        matrixChildChanged (child, false);
}

void MatrixModulator::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    // The parent tells the two kinds of tree apart: range trees belong to valueRange, connection
    // rows to the matrix.
    if (v.getParent() == valueRange)
    {
        rangePropertyChanged (v.hasType (inputRangeId), id);
        return;
    }

    if (v.getParent() == matrixData)
        matrixPropertyChanged (v, id);
}

void MatrixModulator::matrixPropertyChanged (const juce::ValueTree& connection, const juce::Identifier& id)
{
    // The row's own listener on the connection has run already.
    if ((id == MatrixIds::SourceIndex || id == MatrixIds::Mode) &&
        ValueTreeHelpers::hasTargetId (connection, getTargetId()))
        rebuildEvaluationLists();
}

void MatrixModulator::prepareEvaluator (Item& item)
{
    // A row made before the first prepareToPlay is left unprepared here; prepareToPlay goes over
    // the rows again once rate and block size are known.
    if (modulationSampleRate <= 0.0 || preparedBlockSize <= 0)
        return;

    radedodade::PrepareSpecs specs;
    specs.sampleRate = modulationSampleRate;
    specs.blockSize = preparedBlockSize;
    specs.numChannels = 1;
    // The evaluator keeps state per voice and finds the current voice through this handler, the
    // same one that calculateBlock and startVoice set.
    specs.voiceIndex = &polyHandler;

    // A source at another rate leaves the row idle until both run at one rate.
    const AllVoices allVoices (polyHandler);

    try
    {
        item.evaluator.prepare (specs);
    }
    catch (const radedodade::Error&)
    {
    }
}

void MatrixModulator::matrixChildChanged (juce::ValueTree connection, bool added)
{
    if (!ValueTreeHelpers::hasTargetId (connection, getTargetId()))
        return;

    // Holds the removed row until the lists are rebuilt. Destroying it at once would leave the
    // audio thread with a dangling pointer in the old lists.
    std::unique_ptr<Item> removed;

    if (added)
    {
        auto item = std::make_unique<Item> (*this, connection);
        item->evaluator.setScaleOrigin (targetProperties.useMidPositionAsZero ? 0.5f : 0.0f);

        if (auto* host = getModuleHost())
            item->displayBuffer->setGlobalUIUpdater (host->getGlobalUIUpdater());

        // The order matters: the row is prepared while only this method knows it. Rendering
        // reaches rows through the evaluation lists alone, which get it further down.
        prepareEvaluator (*item);
        items.push_back (std::move (item));
    }
    else
    {
        for (auto it = items.begin(); it != items.end(); ++it)
        {
            // The comparison is by identity of the tree, so two rows with equal properties are
            // still told apart.
            if ((*it)->connection == connection)
            {
                removed = std::move (*it);
                items.erase (it);
                break;
            }
        }
    }

    rebuildEvaluationLists();

    // A new row was prepared before it was published, so the running audio is left alone.
    if (removed != nullptr)
    {
        // The source stops pushing tables to the row before the row goes.
        disconnectEvaluator (*removed);
        removed.reset();
    }

    // The choice depends on the number of rows, so it is made once the addition or removal is
    // complete.
    updateBypassAfterChange();
}

void MatrixModulator::disconnectEvaluator (Item& item)
{
    if (auto* s = item.evaluator.getConnectedSource())
    {
        auto audioLock = lockAudio();
        // The connection is made from the source the row is attached to now, so that the
        // disconnect reaches the object that holds it.
        item.evaluator.connectToRuntimeTarget (false, s->createConnection());
    }
}

// With at least one row the modulator is active, even if that row has no source yet. Without rows
// it is bypassed, except where a gain chain would lose its last active envelope.
void MatrixModulator::updateBypassAfterChange()
{
    if (!items.empty())
    {
        if (isBypassed())
            setBypassed (false, juce::sendNotificationSync);

        return;
    }

    auto* chain = getParentChain();
    auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true));

    if (chain == nullptr || synth == nullptr || chain != synth->getGainChain())
    {
        setBypassed (true, juce::sendNotificationSync);
        return;
    }

    // The only active envelope of a gain chain stays on, so that the voices keep a gain envelope.
    for (int i = 0; i < chain->getHandler()->getNumProcessors(); ++i)
    {
        auto* p = chain->getHandler()->getProcessor (i);

        // One other active envelope is enough to keep the voices going, so the search ends there.
        // If none is found the bypass state stays as it is.
        if (p != this && dynamic_cast<EnvelopeModulator*> (p) != nullptr && !p->isBypassed())
        {
            setBypassed (true, juce::sendNotificationSync);
            return;
        }
    }
}

void MatrixModulator::rebuildEvaluationLists()
{
    auto* c = getContainer();
    auto* source = c != nullptr ? &c->getRuntimeSource() : nullptr;

    // Worked out afresh each time: one row whose main source is a polyphonic envelope sets it.
    // isPlaying then asks the sources instead of the voice flags.
    polyphonicSources = false;

    if (c != nullptr)
    {
        auto* h = c->getGainChain()->getHandler();

        for (auto& item : items)
            if (juce::isPositiveAndBelow (item->sourceIndex, h->getNumProcessors()))
                if (auto* env = dynamic_cast<EnvelopeModulator*> (h->getProcessor (item->sourceIndex)))
                    polyphonicSources = polyphonicSources || !env->isMonophonicOrSingleVoice();
    }

    // Filled outside the lock so that the write lock covers three swaps only. The old vectors end
    // up in these locals, which are declared before the lock and so are freed after it is
    // released.
    std::vector<radedodade::core::matrix_mod<256>*> newAll, newScale, newAdd;

    for (auto& item : items)
    {
        if (item->sourceIndex == -1)
            continue;

        newAll.push_back (&item->evaluator);
        (item->isScale ? newScale : newAdd).push_back (&item->evaluator);
    }

    if (source != nullptr)
    {
        auto audioLock = lockAudio();
        const auto connection = source->createConnection();

        // Rows already attached to this source are skipped and run on undisturbed. Rows without a
        // source index are connected too, so choosing one later only changes the lists.
        for (auto& item : items)
            if (item->evaluator.getConnectedSource() != source)
            {
                if (auto* old = item->evaluator.getConnectedSource())
                    item->evaluator.connectToRuntimeTarget (false, old->createConnection());

                item->evaluator.connectToRuntimeTarget (true, connection);
            }
    }

    // The lists are published last, when their evaluators are connected. A block that meets the
    // lock held renders without the rows instead of waiting.
    const SimpleReadWriteLock::ScopedWriteLock sl (itemLock);
    scaleNodes.swap (newScale);
    addNodes.swap (newAdd);
    allNodes.swap (newAll);
}

void MatrixModulator::connectMatrixSource (int parameterIndex, int sourceIndex)
{
    // Only the value parameter is a modulation target, and without a container there is no matrix
    // to add a row to.
    if (parameterIndex != Value || getContainer() == nullptr)
        return;

    ModulationMatrixHelpers::getOrCreateConnection (matrixData, getModuleHost(), getTargetId(), sourceIndex);
}

void MatrixModulator::offsetIntensities (bool begin, float delta)
{
    auto* um = getModuleHost() != nullptr ? getModuleHost()->getControlUndoManager() : nullptr;

    for (auto& item : items)
    {
        if (item->sourceIndex == -1)
            continue;

        if (begin)
            item->dragStartIntensity = item->intensity;
        else
        {
            // A scale row stays within 0 ... 1 while an add row may turn negative. From 0.1 with a
            // delta of -0.9 the sum is about -0.2: the scale row stops at 0, the add row takes
            // -0.2.
            const auto low = item->isScale ? 0.0f : -1.0f;
            // The offset counts from the intensity at the start of the drag, not from the last
            // step, so returning to delta 0 restores it. Starting at 0.5, a delta of 0.6 gives
            // about 0.7.
            const auto v = juce::jlimit (low, 1.0f, item->dragStartIntensity + delta * 0.333f);
            item->connection.setProperty (MatrixIds::Intensity, (double) v, um);
        }
    }
}

ModulationDisplayValue MatrixModulator::getModulationDisplayRange (double v, juce::NormalisableRange<double> range)
{
    ModulationDisplayValue r;
    r.normalisedValue = range.convertTo0to1 (juce::jlimit (range.start, range.end, v));
    r.scaleValue = r.modulationMin = r.modulationMax = r.normalisedValue;
    r.active = !allNodes.empty();

    for (auto& item : items)
    {
        if (item->sourceIndex == -1)
            continue;

        // This is the first value of the last rendered block, which calculateBlock stores for the
        // display.
        const auto m = (double) item->evaluator.readLastValue();

        if (item->isScale)
        {
            const auto o = (double) item->evaluator.getScaleOrigin();
            // Scales the distance from the origin: with origin 0.5, a value of 0.9 and a factor of
            // 0.5 give 0.7. With origin 0 it is a plain product.
            r.scaleValue = o + (r.scaleValue - o) * m;

            if (o != 0.0)
            {
                // With the origin in the middle the range reaches from there to the control's
                // position, on whichever side that lies.
                r.modulationMin = juce::jmin (o, r.normalisedValue);
                r.modulationMax = juce::jmax (o, r.normalisedValue, r.modulationMin);
            }
            else
            {
                // With origin 0 a full scale source leaves the value alone and a source at 0
                // lowers it by the intensity. A value of 0.8 with intensity 0.25 shows 0.6 ...
                // 0.8.
                r.modulationMin = (1.0 - (double) item->intensity) * r.modulationMin;
                r.modulationMax = juce::jmax (r.modulationMax, r.modulationMin);
            }
        }
        else
        {
            r.addValue += m;
            auto lo = r.modulationMin, hi = r.modulationMax;

            if (item->isBipolar)
            {
                // A bipolar row widens the range both ways: 0.5 with intensity 0.2 becomes 0.3 ...
                // 0.7. A negative intensity swaps the ends, which the sorting below puts right.
                hi += (double) item->intensity;
                lo -= (double) item->intensity;
            }
            else if (item->isUnipolar)
                lo += (double) item->intensity;

            r.modulationMin = juce::jmin (lo, hi);
            r.modulationMax = juce::jmax (lo, hi);
        }
    }

    r.sanitize();
    return r;
}

MatrixModulator::Item* MatrixModulator::getItem (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index].get() : nullptr;
}

int MatrixModulator::getNumDataObjects (DataType t) const
{
    // There is one display buffer per row, in row order, so removing a row shifts the indexes of
    // those after it.
    return t == DataType::DisplayBuffer ? (int) items.size() : 0;
}

SimpleRingBuffer* MatrixModulator::getDisplayBuffer (int index)
{
    auto* item = getItem (index);
    return item != nullptr ? item->displayBuffer.get() : nullptr;
}

// Audio -----------------------------------------------------------------------------------------

void MatrixModulator::prepareToPlay (double sampleRate, int blockSize)
{
    if (sampleRate <= 0.0)
        return;

    connectToGlobalContainer();
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);

    // The scratch buffers only grow; a smaller block size keeps the larger ones. Both always have
    // the same length, so calculateBlock takes its capacity from one of them.
    if (blockSize > 0 && (int) modValues.size() < blockSize)
    {
        modValues.assign ((size_t) blockSize, 0.0f);
        intensityValues.assign ((size_t) blockSize, 0.0f);
    }

    // Evaluators are prepared for the largest block size seen so far, in step with the scratch
    // buffers.
    preparedBlockSize = juce::jmax (preparedBlockSize, blockSize);

    const SimpleReadWriteLock::ScopedReadLock sl (itemLock);
    // The smoother's ramp depends on the sample rate, so the unchanged time has to be applied
    // again.
    setSmoothingTime (smoothingTime);

    for (auto& item : items)
        prepareEvaluator (*item);
}

void MatrixModulator::calculateBlock (int startSample, int numSamples)
{
    auto* out = getCalculatedValues() + startSample;

    // The smoothed base value.
    if (!smoother.isRamping())
        juce::FloatVectorOperations::fill (out, smoother.getValue(), numSamples);
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = smoother.valueThenAdvance();

    // Never waits on the audio thread. If the lists are being swapped, this block carries only the
    // base value, still mapped through the output range.
    const SimpleReadWriteLock::ScopedTryReadLock sl (itemLock);

    if (sl.holdsLock() && !modValues.empty())
    {
        // A negative voice index, as in monophonic use, falls back to the first voice's state.
        const int voice = juce::jmax (0, getCurrentVoice());
        const radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voice);
        const int capacity = (int) modValues.size();
        auto* m = modValues.data();
        auto* a = intensityValues.data();

        // Scale rows run before add rows, so an offset is not scaled. With origin 0, a base of
        // 0.5, a factor of 0.5 and an offset of 0.2 give 0.45; the other order would give 0.35.
        for (auto* list : { &scaleNodes, &addNodes })
        {
            for (auto* e : *list)
            {
                // A source that renders nothing stops its item for the rest of the block.
                bool rendering = true;

                // A block longer than the scratch buffers is worked off in pieces that fit them;
                // each piece reuses m and a from their beginning and moves only the output
                // position.
                BlockSplitter::forEachPiece (numSamples, capacity,
                                             [&] (int start, int n)
                                             {
                                                 rendering = rendering && e->renderSignals (m, a, n);

                                                 if (!rendering)
                                                     return;

                                                 // Works in place, so each row builds on the result
                                                 // of the rows before it.
                                                 e->applyToTarget (out + start, m, a, n);

                                                 // Of several voices only the one started last is
                                                 // drawn; otherwise their signals would mix in one
                                                 // buffer.
                                                 if (voice == getLastStartedVoice() || isMonophonicOrSingleVoice())
                                                     e->writeToDisplay (m, n);

                                                 if (start == 0)
                                                     e->setLastValue (m[0]);
                                             });
            }
        }
    }

    // The output range maps the result: clamped to 0 ... 1, then through the range kernel.
    const auto& r = targetProperties.outputRange;

    // With an identity range the clamp is skipped as well, so the sum of the rows may leave 0 ...
    // 1 here.
    if (!r.identity)
    {
        const auto start = (float) r.range.start;
        const auto end = juce::jmax ((float) r.range.end, start);
        juce::FloatVectorOperations::clip (out, out, 0.0f, 1.0f, numSamples);
        FloatKernels::mapFrom0To1 (out, numSamples, { start, end }, (float) r.range.skew);
    }
}

float MatrixModulator::startVoice (int voiceIndex)
{
    const SimpleReadWriteLock::ScopedTryReadLock sl (itemLock);

    if (!sl.holdsLock())
        return 1.0f;

    EnvelopeModulator::startVoice (voiceIndex);

    const radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, juce::jmax (0, voiceIndex));
    // Stays a default event when no parent synth or voice is found; the evaluators are still
    // called with it.
    VezuEvent e;

    if (auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true)))
        if (auto* v = synth->getSynthVoice (voiceIndex))
            e = v->getCurrentEvent();

    if (juce::isPositiveAndBelow (voiceIndex, (int) voicePlaying.size()))
        voicePlaying[(size_t) voiceIndex] = true;

    // A new note starts on the target value instead of gliding there from wherever the smoother
    // was.
    smoother.jump();
    float b = smoother.getTarget();

    for (auto* ev : allNodes)
    {
        // The event goes in first, so that the start value read on the next line belongs to this
        // note.
        ev->handleVezuEvent (e);
        b = ev->applyToValue (b);
    }

    // Mapped like calculateBlock's output: the unmapped value would jump to the first block's
    // at every note start.
    const auto& r = targetProperties.outputRange;
    return r.identity ? b : fromNormalised (r.range, b);
}

void MatrixModulator::stopVoice (int voiceIndex)
{
    // Clears the flag only. With polyphonic envelope sources isPlaying ignores it, so the voice
    // sounds on until a source has ended.
    if (juce::isPositiveAndBelow (voiceIndex, (int) voicePlaying.size()))
        voicePlaying[(size_t) voiceIndex] = false;
}

bool MatrixModulator::isPlaying (int voiceIndex) const
{
    if (!juce::isPositiveAndBelow (voiceIndex, (int) voicePlaying.size()))
        return false;

    if (!polyphonicSources)
        return voicePlaying[(size_t) voiceIndex];

    const SimpleReadWriteLock::ScopedTryReadLock sl (itemLock);

    if (!sl.holdsLock())
        return false;

    // Selecting a voice changes the handler for a moment, which a const method may not do; the
    // setter puts it back at the end of the scope.
    auto& self = const_cast<MatrixModulator&> (*this);
    const radedodade::PolyHandler::ScopedVoiceSetter svs (self.polyHandler, voiceIndex);

    // An envelope source whose block of this voice has ended ends the voice.
    for (auto* e : allNodes)
    {
        const auto& s = e->mainSource.getSignal();

        if (s.kind == radedodade::modulation::ModulationSignal::Envelope &&
            (s.numValues == nullptr || *s.numValues <= 0))
            return false;
    }

    return true;
}

void MatrixModulator::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);

    // In monophonic use the voices share one state, so the end of one voice must not reset the
    // sources for the others.
    if (isMonophonicOrSingleVoice())
        return;

    const SimpleReadWriteLock::ScopedTryReadLock sl (itemLock);

    if (!sl.holdsLock())
        return;

    const radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, juce::jmax (0, voiceIndex));

    for (auto* e : allNodes)
    {
        e->mainSource.reset();
        e->auxSource.reset();
    }
}

// State -----------------------------------------------------------------------------------------

juce::ValueTree MatrixModulator::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    v.setProperty (customIdId, customId, nullptr);
    v.setProperty (valueId, (double) value, nullptr);
    v.setProperty (matrixModulatorSmoothingTimeId, (double) smoothingTime, nullptr);
    // A tree can have only one parent, so the state gets a copy and valueRange stays in use here.
    v.appendChild (valueRange.createCopy(), nullptr);
    return v;
}

void MatrixModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);
    setAttribute (Value, (float) (double) v.getProperty (valueId, 0.0), juce::dontSendNotification);
    setAttribute (SmoothingTime, (float) (double) v.getProperty (matrixModulatorSmoothingTimeId, 0.0),
                  juce::dontSendNotification);
    customId = v[customIdId].toString();

    const auto stored = v.getChildWithName ("ValueRange");
    auto d =
        DualRangeData::readFromTrees (stored.getChildWithName (inputRangeId), stored.getChildWithName (outputRangeId),
                                      readMatrixRangeTree, targetProperties);
    // The stored id gives way to the present target id, under which the registry is asked for this
    // record.
    d.id = getTargetId();

    // Comes last and sets the value once more: the position worked out above used the old input
    // range.
    setRangeData (d);
}

} // namespace vezu
