// The link between a slider and a target of the modulation matrix of the first global modulator
// container. The cable kind computes the slider's modulated value from the slider's own value
// and each connection of its target whose source sent a value; the matrix-modulator kind leaves
// that to the matrix modulators of the target.
//
// Threads: built and rebuilt on the thread that sets "matrixTargetId" or edits the matrix;
// source values may arrive on the audio thread, which only tries the read side of the lock.
#pragma once

#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "runtime/threading/SimpleReadWriteLock.h"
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

/** A target id that names matrix modulators: they evaluate the connections themselves. */
class Content::ScriptSlider::MultiMatrixModulatorConnection final : public MatrixConnectionBase
{
public:
    MultiMatrixModulatorConnection (ScriptSlider& slider, juce::ValueTree matrixData, const juce::String& targetId);

    juce::ReferenceCountedObject* getDisplayBuffer (int, int) override { return nullptr; }
    MatrixTargetInfo getTargetInfo (int) const override { return getBaseTargetInfo(); }

private:
    juce::WeakReference<Processor> scriptProcessor;
    juce::Array<juce::WeakReference<Processor>> modulators;
};

/** Any other target id: each connection of the target is a target of its source's values. */
class Content::ScriptSlider::MatrixCableConnection final : public MatrixConnectionBase,
                                                           private juce::ValueTree::Listener
{
public:
    class Target : public juce::ReferenceCountedObject, private juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Target>;

        Target (MatrixCableConnection& owner, juce::ValueTree connection);
        ~Target() override;

        /** A new source value (0 ... 1). */
        void sendValue (double x);

        /** A new value of the aux source; ignored without one. */
        void sendAuxValue (double x);

        /** The intensity, scaled by the aux source when there is one. */
        double getEffectiveIntensity() const noexcept;

        const juce::ValueTree& getConnection() const noexcept { return connection; }

        int mode = MatrixIds::Scale;
        double intensity = 0.0, value = 0.0;
        bool inverted = false;
        int sourceIndex = -1;
        bool hasAux = false;
        double auxValue = 0.0, auxIntensity = 0.0;

    private:
        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;
        void readProperty (const juce::Identifier& id);

        MatrixCableConnection& owner;
        juce::ValueTree connection;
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

    juce::ReferenceCountedObject* getDisplayBuffer (int, int) override { return nullptr; }
    MatrixTargetInfo getTargetInfo (int sourceIndex) const override;

    /** The slider value the connections make of the slider's own value; calls the control
        callback with it. False when the lists were being rebuilt. */
    bool updateValue();

    ModulationDisplayValue getDisplayValue (double value, juce::NormalisableRange<double> range) const;

    const juce::StringArray& getSourceIds() const noexcept { return sourceIds; }
    const juce::ReferenceCountedArray<Target>& getAllTargets() const noexcept { return allTargets; }
    const juce::ReferenceCountedArray<Target>& getScaleTargets() const noexcept { return scaleTargets; }
    const juce::ReferenceCountedArray<Target>& getAddTargets() const noexcept { return addTargets; }
    double getLastValue() const noexcept { return lastValue; }

private:
    friend class Target;

    void addTarget (const juce::ValueTree& c);
    void removeTarget (const juce::ValueTree& c);
    Target* findTarget (const juce::ValueTree& c) const;
    void sortTargets();

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;

    mutable SimpleReadWriteLock listLock;
    juce::ReferenceCountedArray<Target> allTargets, scaleTargets, addTargets;
    juce::StringArray sourceIds;
    juce::NormalisableRange<double> range;
    double lastValue = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MatrixCableConnection)
};

} // namespace vezu::ScriptingApi
