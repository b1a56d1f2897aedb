// The link between a slider and a target of the modulation matrix of the first global modulator
// container. The cable kind computes the slider's modulated value from the slider's own value
// and each connection of its target whose source sent a value; the matrix-modulator kind leaves
// that to the matrix modulators of the target.
//
// Threads: built and rebuilt on the thread that sets "matrixTargetId" or edits the matrix;
// source values arrive through the sources' global cables on any thread, the audio thread
// included, which only tries the read side of the lock and never runs a script.
#pragma once

#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/content/ScriptSlider.h"

namespace vezu::ScriptingApi
{

/** What a matrix editor shows of a slider target. */
struct Content::ScriptSlider::MatrixTargetInfo
{
    juce::WeakReference<Processor> processor;
    int componentIndex = 0;
    juce::String mode;
    juce::int64 value = 0;
    juce::NormalisableRange<double> range{ 0.0, 1.0 };
    int targetMode = -1; // the first connection's "Mode" for the source; -1 without one
};

class Content::ScriptSlider::MatrixConnectionBase : public ControlledObject
{
public:
    MatrixConnectionBase (ScriptSlider& slider, juce::ValueTree matrixData, const juce::String& targetId);
    ~MatrixConnectionBase() override;

    /** The display buffer of the source's connection, or null. */
    virtual juce::ReferenceCountedObject* getDisplayBuffer (int sourceIndex, int argument) = 0;
    virtual MatrixTargetInfo getTargetInfo (int sourceIndex) const = 0;

    const juce::String& getTargetId() const noexcept { return targetId; }

protected:
    /** The record without a connection-specific mode. */
    MatrixTargetInfo getBaseTargetInfo() const;

    juce::WeakReference<ScriptComponent> slider;
    juce::WeakReference<Processor> container;
    juce::ValueTree matrixData;
    juce::int64 firstValue = 0, secondValue = 0;
    juce::String targetId;
};

/** A target id that names matrix modulators: they evaluate the connections themselves, and the
    slider's value becomes their value parameter (index 2). The first modulator answers the
    slider's display query. */
class Content::ScriptSlider::MultiMatrixModulatorConnection final : public MatrixConnectionBase
{
public:
    /** The display query of the first modulator: its modulation of the value parameter. */
    class ModulatorQuery final : public ModulationDisplayValue::QueryFunction
    {
    public:
        explicit ModulatorQuery (Processor* m) : modulator (m) {}

        ModulationDisplayValue getDisplayValue (Processor*, double value,
                                                juce::NormalisableRange<double> range) override;
        Processor* getModulator() const { return modulator.get(); }

    protected:
        ModulatorChain* getChain (Processor*) override;

    private:
        juce::WeakReference<Processor> modulator;
    };

    MultiMatrixModulatorConnection (ScriptSlider& slider, juce::ValueTree matrixData, const juce::String& targetId);
    ~MultiMatrixModulatorConnection() override;

    juce::ReferenceCountedObject* getDisplayBuffer (int, int) override { return nullptr; }
    MatrixTargetInfo getTargetInfo (int) const override { return getBaseTargetInfo(); }

    int getNumModulators() const noexcept { return modulators.size(); }

private:
    struct Watcher;

    /** The slider's attribute of the script processor changed. */
    void attributeChanged (Processor* p, int attributeIndex);

    juce::WeakReference<Processor> scriptProcessor;
    juce::Array<juce::WeakReference<Processor>> modulators;
    std::unique_ptr<Watcher> watcher;
};

/** Any other target id: each connection of the target is a target of its source's cable. */
class Content::ScriptSlider::MatrixCableConnection final : public MatrixConnectionBase,
                                                           private juce::ValueTree::Listener,
                                                           private PooledUIUpdater::SimpleTimer
{
public:
    using Cable = radedodade::routing::GlobalRoutingManager::Cable;

    /** One connection of the target: hears its source's cable (and its aux source's). */
    class Target : public radedodade::routing::GlobalRoutingManager::CableTargetBase,
                   public juce::ReferenceCountedObject,
                   private PooledUIUpdater::SimpleTimer,
                   private juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Target>;

        /** The aux source's cable target: its value scales the target's intensity. */
        class AuxTarget final : public radedodade::routing::GlobalRoutingManager::CableTargetBase
        {
        public:
            AuxTarget (Target& owner, Cable::Ptr cable);
            ~AuxTarget() override;

            juce::String getTargetId() const override { return "CableMatrixAux"; }
            juce::Path getTargetIcon() const override { return {}; }
            void sendValue (double x) override { owner.sendAuxValue (x); }

        private:
            Target& owner;
            Cable::Ptr cable;
        };

        Target (MatrixCableConnection& owner, juce::ValueTree connection);
        ~Target() override;

        /** Any thread: a new source value (0 ... 1). */
        void sendValue (double x) override;

        /** Any thread: a new value of the aux source; ignored without one. */
        void sendAuxValue (double x);

        juce::String getTargetId() const override { return "CableMatrix"; }
        juce::Path getTargetIcon() const override { return {}; }

        /** The intensity, scaled by the aux source when there is one. */
        double getEffectiveIntensity() const noexcept;

        const juce::ValueTree& getConnection() const noexcept { return connection; }

        /** What the matrix editor plots of this connection; written by the audio thread for
            continuous sources, by a message-thread timer for voice-start ones. */
        SimpleRingBuffer* getDisplayBuffer() const noexcept { return displayBuffer.get(); }
        bool isVoiceStartSource() const noexcept { return voiceStartSource; }
        const Cable* getCable() const noexcept { return cable.get(); }

        int mode = MatrixIds::Scale;
        double intensity = 0.0;
        std::atomic<double> value{ 0.0 };
        bool inverted = false;
        int sourceIndex = -1;
        bool hasAux = false;
        std::atomic<double> auxValue{ 0.0 };
        double auxIntensity = 0.0;

        /** The last contribution of a voice-start source, for the display timer. */
        std::atomic<double> displayValue{ 0.0 };

    private:
        friend class MatrixCableConnection;

        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;
        void readProperty (const juce::Identifier& id);
        void connectToSource();
        void timerCallback() override;

        MatrixCableConnection& owner;
        juce::ValueTree connection;
        Cable::Ptr cable;
        std::unique_ptr<AuxTarget> aux;
        SimpleRingBuffer::Ptr displayBuffer;
        std::atomic<bool> voiceStartSource{ false };
        bool constructing = true;
        juce::uint32 lastTime = 0;
    };

    /** What the slider's display asks: the modulation range of the connection. */
    class QueryFunction final : public ModulationDisplayValue::QueryFunction
    {
    public:
        explicit QueryFunction (MatrixCableConnection& c) : connection (&c) {}

        ModulationDisplayValue getDisplayValue (Processor*, double value,
                                                juce::NormalisableRange<double> range) override;

    protected:
        ModulatorChain* getChain (Processor*) override { return nullptr; }

    private:
        juce::WeakReference<MatrixCableConnection> connection;
    };

    MatrixCableConnection (ScriptSlider& slider, juce::ValueTree matrixData, const juce::String& targetId);
    ~MatrixCableConnection() override;

    juce::ReferenceCountedObject* getDisplayBuffer (int sourceIndex, int argument) override;
    MatrixTargetInfo getTargetInfo (int sourceIndex) const override;

    /** Any thread. The slider value the connections make of the slider's own value; runs the
        control callback with it. On an audio thread only a callback that sets a module
        parameter runs there; any other waits for the message thread. False when the lists
        were being rebuilt. */
    bool updateValue();

    ModulationDisplayValue getDisplayValue (double value, juce::NormalisableRange<double> range) const;

    const juce::StringArray& getSourceIds() const noexcept { return sourceIds; }
    const juce::ReferenceCountedArray<Target>& getAllTargets() const noexcept { return allTargets; }
    const juce::ReferenceCountedArray<Target>& getScaleTargets() const noexcept { return scaleTargets; }
    const juce::ReferenceCountedArray<Target>& getAddTargets() const noexcept { return addTargets; }
    double getLastValue() const noexcept { return lastValue.load(); }

    /** The cables of the container's modulators, in source order. */
    const juce::ReferenceCountedArray<Cable>& getCables() const noexcept { return cables; }

private:
    friend class Target;

    Cable::Ptr getCableForSource (int sourceIndex) const;
    bool mayCallBackOnThisThread (const ScriptComponent& s) const;
    void callBack (ScriptSlider& s, double v);
    void timerCallback() override;

    void addTarget (const juce::ValueTree& c);
    void removeTarget (const juce::ValueTree& c);
    Target* findTarget (const juce::ValueTree& c) const;
    void sortTargets();

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;

    mutable SimpleReadWriteLock listLock;
    juce::ReferenceCountedArray<Target> allTargets, scaleTargets, addTargets;
    juce::WeakReference<Processor> scriptProcessor;
    juce::StringArray sourceIds;
    juce::ReferenceCountedArray<Cable> cables;
    juce::NormalisableRange<double> range;
    std::atomic<double> lastValue{ 0.0 };

    // A value computed on an audio thread whose callback must run on the message thread.
    std::atomic<double> deferredValue{ 0.0 };
    std::atomic<bool> hasDeferredValue{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MatrixCableConnection)
};

} // namespace vezu::ScriptingApi
