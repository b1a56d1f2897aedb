// What a filter display reads from a module: a statistics object the module makes on request,
// and the module side that keeps it. Modules whose bands a script or a network describes keep
// that description as a JSON-like object beside it.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** Reference counted, so a display may keep it after its module has gone. */
class ProcessorFilterStatistics : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ProcessorFilterStatistics>;

    ~ProcessorFilterStatistics() override = default;

    virtual int getNumFilterBands() const = 0;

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
};

/** The base of modules whose band layout is a description object ("draggable filter data"). */
class ProcessorWithCustomFilterStatistics : public ProcessorFilterStatistics::Holder
{
public:
    /** The statistics of a description: one band per entry of its "Bands" array. */
    class CustomFilterStats : public ProcessorFilterStatistics
    {
    public:
        explicit CustomFilterStats (ProcessorWithCustomFilterStatistics& o) : owner (&o) {}

        int getNumFilterBands() const override;

        /** The module went: every query answers as for an empty description. */
        void detach() noexcept { owner = nullptr; }

    private:
        ProcessorWithCustomFilterStatistics* owner;
    };

    ProcessorWithCustomFilterStatistics();
    ~ProcessorWithCustomFilterStatistics() override;

    ProcessorFilterStatistics::Ptr createFilterStatistics() override;

    /** Whether a display asked for statistics (attribute changes then tell the display). */
    bool hasFilterStatistics() const noexcept { return statistics != nullptr; }

    const juce::var& getFilterDescription() const noexcept { return description; }
    void setFilterDescription (const juce::var& newDescription) { description = newDescription; }

    /** The description a new module starts with: no bands, the default drag actions. */
    static juce::var createDefaultDescription();

private:
    juce::var description;
};

} // namespace vezu
