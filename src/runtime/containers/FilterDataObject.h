// The data object through which filter displays read the coefficients of one or more filters.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vezu
{

/** A table of (filter, coefficient record) pairs plus the sample rate the records refer to.

    Filters register as Broadcasters and never write records themselves: a filter that changed
    posts a display-position event on this object's updater (postDisplayUpdate()); the object's
    own listener, registered first, then pulls every listed filter's record, and the displays
    listening on the same updater read the records with getCoefficients().

    Threads: the filter list and the records are guarded by a read-write lock. addFilter() and
    removeFilter() come from the thread that connects a filter; postDisplayUpdate() from any
    thread, the audio thread included (one attempt at the read lock, no waiting); the refresh
    runs where the updater delivers its events (the message thread for asynchronous posts). */
class FilterDataObject : public ComplexDataUIBase, public ComplexDataUIUpdaterBase::EventListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FilterDataObject>;

    /** What a display draws for one filter: the biquad `coefficients`, drawn `numStages` times
        in series, or, when `customFunction` is set, what it answers for `customObject` (the
        record itself when null): the linear magnitude, or the phase in radians, at (frequency /
        sample rate). A record whose five coefficients are all zero is a filter that is off. */
    struct CoefficientRecord
    {
        using CustomFunction = double (*) (const void* object, bool magnitude, double normalisedFrequency);

        CoefficientRecord() noexcept;

        bool isOff() const noexcept;

        /** The linear magnitude the display draws at frequency / sample rate. */
        double getMagnitude (double normalisedFrequency) const noexcept;

        /** The phase (radians) at frequency / sample rate. */
        double getPhase (double normalisedFrequency) const noexcept;

        juce::IIRCoefficients coefficients;
        int numStages = 0;

        // customObject and customFunction, as the filter data object's own description names
        // them (it owns the record); the filter types' summary calls the function magnitudeFunction.
        const void* customObject = nullptr;
        CustomFunction customFunction = nullptr;
    };

    using CoefficientData = CoefficientRecord;

    /** The identity under which a filter is listed; held by weak reference. */
    class Broadcaster
    {
    public:
        virtual ~Broadcaster() { masterReference.clear(); }

        /** The filter's current record; called by the refresh on the delivering thread. */
        virtual CoefficientRecord getDisplayCoefficients() const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Broadcaster)
    };

    /** More are refused: overwriting the last slot would silently drop a registered filter
        while reporting success, and a display index must name one filter only. */
    static constexpr int maxFilters = 255;

    FilterDataObject();
    ~FilterDataObject() override;

    bool fromBase64String (const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    int getNumFilters() const;

    /** A copy of the entry's record; an all-zero record for an index outside the list. */
    CoefficientRecord getCoefficients (int index) const;

    /** Lists the filter with an empty record and posts its index as the display position.
        False when it is listed already or the list is full (dead entries are dropped first,
        so they take no room). */
    bool addFilter (Broadcaster* b);

    /** Moves the last entry into the filter's place. False when it was not listed. */
    bool removeFilter (Broadcaster* b);

    /** The same on any data object: false (nothing done) unless it is a filter data object. */
    static bool addFilter (Broadcaster* b, ComplexDataUIBase* data);
    static bool removeFilter (Broadcaster* b, ComplexDataUIBase* data);

    /** The filter's position in the list, or -1. Waits for the read lock. */
    int indexOf (const Broadcaster* b) const;

    /** Any thread, the audio thread included: the same with one attempt at the read lock; -1
        also while the list is being changed. */
    int getFilterIndex (const Broadcaster* b) const;

    /** Any thread: makes the filter's position the display position and leaves a display event
        pending. Nothing when the filter is not listed or the list is being changed right now.
        Returns whether the event was posted. */
    bool postDisplayUpdate (Broadcaster* b);

    /** Any thread: a changed rate (a NaN on either side counts as one) is stored and posted as a
        display event, which refreshes the records. */
    void setSampleRate (double newSampleRate);
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** Drops the entries whose filter no longer exists (the last entry moves into each place)
        and, when any went, posts a display event so the graphs lose their curves. Returns how
        many went. Network filter nodes go without removing themselves: kept, their entries
        would show a dead filter's curve and fill the list. */
    int removeDeadFilters();

    /** Drops the dead entries, then pulls every live filter's record. */
    void refreshCoefficients();

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

private:
    struct Entry
    {
        juce::WeakReference<Broadcaster> filter;
        CoefficientRecord record;
    };

    int indexOfUnlocked (const Broadcaster* b) const noexcept;
    int removeDeadFiltersUnlocked() noexcept;

    mutable SimpleReadWriteLock lock;
    std::atomic<double> sampleRate{ -1.0 };
    std::array<Entry, maxFilters> entries;
    int numFilters = 0;
};

} // namespace vezu
