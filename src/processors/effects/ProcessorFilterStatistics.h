// What a filter display reads from a module: a statistics object the module makes on request
// (its bands, their coefficients and attribute indexes, the spectrum buffer, what each drag
// gesture changes), and the module side that keeps the last one. Modules whose bands a script
// or a network describes keep that description as a JSON-like object.
#pragma once

#include "runtime/containers/FilterDataObject.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_core/juce_core.h>

namespace vezu
{

class Processor;

/** Reference counted and only weakly linked to its module, so a display may keep it after the
    module has gone. Read on the message thread. */
class ProcessorFilterStatistics : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ProcessorFilterStatistics>;
    using Coefficients = FilterDataObject::CoefficientRecord;

    /** The parameters of one band; numParameterTypes stands for none. */
    enum ParameterType
    {
        Gain = 0,
        Freq,
        Q,
        Enabled,
        Type,
        numParameterTypes
    };

    enum DragAction
    {
        DragX = 0,
        DragY,
        ShiftDrag,
        DoubleClick,
        RightClick,
        numDragActions
    };

    explicit ProcessorFilterStatistics (Processor* module);
    ~ProcessorFilterStatistics() override;

    virtual int getNumFilterBands() const = 0;
    virtual void removeFilterBand (int index) = 0;

    /** index -1 appends. */
    virtual void addFilterBand (int index, double frequency, double gain) = 0;
    virtual Coefficients getCoefficients (int band) const = 0;

    /** The lock that guards the band list (none when there is nothing to guard). */
    virtual SimpleReadWriteLock* getLock() const = 0;
    // The equaliser's own description names it getTypeName; the controller's summary calls it getFilterTypeName.
    virtual juce::String getTypeName (int index) const = 0;
    virtual SimpleRingBuffer* getFFTBuffer() const = 0;

    /** The module attribute holding that parameter of the band, or -1. */
    virtual int getParameterIndex (int band, int parameterType) const = 0;
    virtual juce::StringArray getTypeList() const = 0;

    /** DragX changes Freq, DragY Gain, ShiftDrag Q, a double click Enabled; else none. */
    virtual int getParameterForDragAction (int action) const;

    /** The parameter type a name stands for ("Gain" ... "Type"), numParameterTypes for others. */
    static int getParameterTypeFromName (const juce::String& name);

    Processor* getProcessor() const { return module.get(); }

    /** (event, value) messages the module sends its displays. */
    LambdaBroadcaster<juce::String, juce::var> eventBroadcaster;

    /** The module side: makes the statistics object on request and keeps the last one. */
    class Holder
    {
    public:
        virtual ~Holder() = default;

        /** Message thread. */
        virtual ProcessorFilterStatistics::Ptr createFilterStatistics() = 0;

        ProcessorFilterStatistics* getFilterStatistics() const noexcept { return statistics.get(); }

    protected:
        ProcessorFilterStatistics::Ptr statistics;
    };

private:
    juce::WeakReference<Processor> module;
};

/** The base of modules whose band layout is a description object ("draggable filter data"). */
class ProcessorWithCustomFilterStatistics : public ProcessorFilterStatistics::Holder
{
public:
    /** The statistics of a description: band count, attribute layout, type names, filter data
        slot, spectrum buffer and drag actions. It cannot add or remove bands. */
    class CustomFilterStats : public ProcessorFilterStatistics
    {
    public:
        explicit CustomFilterStats (Processor* module);

        /** Takes the description's settings; a value that is no object changes nothing, and
            a description without "DragActions" keeps the drag actions it had. The statistics'
            own description names it so; the script objects' summary calls it setFromFilterData. */
        void applyDescription (const juce::var& description);

        int getNumFilterBands() const override;
        void removeFilterBand (int) override {}
        void addFilterBand (int, double, double) override {}
        Coefficients getCoefficients (int band) const override;
        SimpleReadWriteLock* getLock() const override { return &lock; }
        juce::String getTypeName (int index) const override { return typeList[index]; }
        SimpleRingBuffer* getFFTBuffer() const override;

        /** -1 also for an index past the module's attributes, so nothing is written there. */
        int getParameterIndex (int band, int parameterType) const override;
        juce::StringArray getTypeList() const override { return typeList; }
        int getParameterForDragAction (int action) const override;

    private:
        int getIntProperty (const char* id, int defaultValue) const;

        mutable SimpleReadWriteLock lock;
        juce::NamedValueSet properties;
        juce::StringArray typeList;
        juce::Array<int> parameterOrder;
        juce::Array<std::pair<int, int>> dragActions;
    };

    ProcessorWithCustomFilterStatistics();
    ~ProcessorWithCustomFilterStatistics() override;

    /** A new statistics object with the stored description applied; kept as the last one. */
    ProcessorFilterStatistics::Ptr createFilterStatistics() override;

    /** Whether a display asked for statistics (attribute changes then tell the display). */
    bool hasFilterStatistics() const noexcept { return statistics != nullptr; }

    const juce::var& getFilterDescription() const noexcept { return description; }

    /** Stores the description and applies it to the statistics object made last. */
    void setFilterDescription (const juce::var& newDescription);

protected:
    /** The module the statistics describe (the class deriving from this one). */
    virtual Processor* getProcessorForFilterStatistics() = 0;

private:
    juce::var description;
};

namespace EqDisplayHelpers
{
/** A new description of one band of Gain, Freq, Q, Enabled and Type from attribute 0, the five
    filter types, filter data slot 0, no spectrum and the default drag actions. */
juce::var createDefaultFilterBandProperties();
} // namespace EqDisplayHelpers

} // namespace vezu
