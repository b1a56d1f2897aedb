// The data object through which filter displays read the coefficients of one or more filters.
#include "runtime/containers/FilterDataObject.h"

#include <cmath>
#include <complex>

namespace vezu
{

// Zeroes the five coefficients so that a fresh record counts as off in isOff(). With numStages at
// 0, getMagnitude() still answers 1.0 for such a record, because pow (0, 0) is 1: a flat line
// rather than silence.
FilterDataObject::CoefficientRecord::CoefficientRecord() noexcept
{
    std::fill (std::begin (coefficients.coefficients), std::end (coefficients.coefficients), 0.0f);
}

bool FilterDataObject::CoefficientRecord::isOff() const noexcept
{
    for (auto c : coefficients.coefficients)
        if (c != 0.0f)
            return false;

    return true;
}

double FilterDataObject::CoefficientRecord::getMagnitude (double normalisedFrequency) const noexcept
{
    if (customFunction != nullptr)
        return customFunction (customObject != nullptr ? customObject : this, true, normalisedFrequency);

    // juce::IIRCoefficients holds b0, b1, b2, a1, a2, normalised by a0.
    const auto* c = coefficients.coefficients;
    // z1 stands for one sample of delay: at 0.25 it is -i, at 0.5 (half the sample rate) it is -1.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * normalisedFrequency);
    const auto z2 = z1 * z1;
    const auto num = static_cast<double> (c[0]) + static_cast<double> (c[1]) * z1 + static_cast<double> (c[2]) * z2;
    const auto den = 1.0 + static_cast<double> (c[3]) * z1 + static_cast<double> (c[4]) * z2;
    return std::pow (std::abs (num / den), static_cast<double> (numStages));
}

double FilterDataObject::CoefficientRecord::getPhase (double normalisedFrequency) const noexcept
{
    if (customFunction != nullptr)
        return customFunction (customObject != nullptr ? customObject : this, false, normalisedFrequency);

    // The display's phase: one section, evaluated on the positive turn of the unit circle.
    const auto* c = coefficients.coefficients;
    // The exponent has the opposite sign to the one in getMagnitude(), so the phase comes out
    // negated: a pure one-sample delay (b1 = 1, the rest 0) gives +pi/2 at 0.25.
    const auto z = std::polar (1.0, juce::MathConstants<double>::twoPi * normalisedFrequency);
    const auto h = (static_cast<double> (c[0]) + static_cast<double> (c[1]) * z + static_cast<double> (c[2]) * z * z) /
                   (1.0 + static_cast<double> (c[3]) * z + static_cast<double> (c[4]) * z * z);
    return std::arg (h);
}

FilterDataObject::FilterDataObject()
{
    // First, so the records are fresh before any display hears the same event.
    getUpdater().addEventListener (this);
}

FilterDataObject::~FilterDataObject()
{
    // Deregistering comes before the entries are cleared, so that no later event starts a refresh
    // on an object being torn down.
    getUpdater().removeEventListener (this);

    const SimpleReadWriteLock::ScopedWriteLock sl (lock);
    for (auto& e : entries)
        e = Entry();
    numFilters = 0;
}

int FilterDataObject::getNumFilters() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (lock);
    return numFilters;
}

FilterDataObject::CoefficientRecord FilterDataObject::getCoefficients (int index) const
{
    const SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (juce::isPositiveAndBelow (index, numFilters))
        return entries[static_cast<size_t> (index)].record;

    return {};
}

// The caller must hold the lock. Dead filters read as null here, so a null b matches the first
// dead entry.
int FilterDataObject::indexOfUnlocked (const Broadcaster* b) const noexcept
{
    for (int i = 0; i < numFilters; ++i)
        if (entries[static_cast<size_t> (i)].filter.get() == b)
            return i;

    return -1;
}

int FilterDataObject::indexOf (const Broadcaster* b) const
{
    const SimpleReadWriteLock::ScopedReadLock sl (lock);
    return indexOfUnlocked (b);
}

int FilterDataObject::getFilterIndex (const Broadcaster* b) const
{
    const SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A writer changing the list right now: answer "not listed" rather than wait.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
        return -1;

    return indexOfUnlocked (b);
}

bool FilterDataObject::addFilter (Broadcaster* b)
{
    if (b == nullptr)
        return false;

    int index = -1;

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (lock);

        removeDeadFiltersUnlocked();

        if (indexOfUnlocked (b) != -1 || numFilters >= maxFilters)
            return false;

        index = numFilters++;
        auto& e = entries[static_cast<size_t> (index)];
        e.filter = b;
        e.record = {};
    }

    // Posted once the write lock is released, because the refresh that this event triggers takes
    // the same lock.
    setDisplayPosition (static_cast<float> (index));
    return true;
}

bool FilterDataObject::removeFilter (Broadcaster* b)
{
    const SimpleReadWriteLock::ScopedWriteLock sl (lock);

    const int index = indexOfUnlocked (b);
    if (index == -1)
        return false;

    // Filling the gap with the last entry keeps the list dense but changes that entry's index:
    // removing B from A, B, C, D leaves A, D, C, with D now at 1 instead of 3. Indices must
    // therefore not be kept across a removal.
    const int last = --numFilters;
    if (index != last)
        entries[static_cast<size_t> (index)] = entries[static_cast<size_t> (last)];

    entries[static_cast<size_t> (last)] = Entry();
    return true;
}

bool FilterDataObject::addFilter (Broadcaster* b, ComplexDataUIBase* data)
{
    if (auto* fd = dynamic_cast<FilterDataObject*> (data))
        return fd->addFilter (b);

    return false;
}

bool FilterDataObject::removeFilter (Broadcaster* b, ComplexDataUIBase* data)
{
    if (auto* fd = dynamic_cast<FilterDataObject*> (data))
        return fd->removeFilter (b);

    return false;
}

bool FilterDataObject::postDisplayUpdate (Broadcaster* b)
{
    const int index = getFilterIndex (b);

    if (index == -1)
        return false;

    // The list may have changed since the lookup released its lock. An outdated index does not
    // cost an update, as the refresh pulls every listed record whatever the position says.
    setDisplayPosition (static_cast<float> (index));
    return true;
}

void FilterDataObject::setSampleRate (double newSampleRate)
{
    // Exchanging in one step means that when two threads set the same new rate, only the one that
    // replaced the old value posts.
    const double old = sampleRate.exchange (newSampleRate, std::memory_order_relaxed);

    if (old == newSampleRate)
        return;

    setDisplayPosition (static_cast<float> (newSampleRate));
}

int FilterDataObject::removeDeadFiltersUnlocked() noexcept
{
    int removed = 0;

    // The index stays put after a removal because the entry moved in may be dead too. For dead,
    // live, dead, slot 0 is filled twice, first with the dead last entry and then with the live
    // one, and the result is 2.
    for (int i = 0; i < numFilters;)
    {
        if (entries[static_cast<size_t> (i)].filter.get() != nullptr)
        {
            ++i;
            continue;
        }

        const int last = --numFilters;

        if (i != last)
            entries[static_cast<size_t> (i)] = entries[static_cast<size_t> (last)];

        entries[static_cast<size_t> (last)] = Entry();
        ++removed;
    }

    return removed;
}

int FilterDataObject::removeDeadFilters()
{
    int removed = 0;

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (lock);
        removed = removeDeadFiltersUnlocked();
    }

    if (removed > 0)
        setDisplayPosition (0.0f);

    return removed;
}

void FilterDataObject::refreshCoefficients()
{
    // The write lock is held while the filters are asked for their records, so a
    // postDisplayUpdate() from another thread during that time returns false.
    const SimpleReadWriteLock::ScopedWriteLock sl (lock);
    removeDeadFiltersUnlocked();

    for (int i = 0; i < numFilters; ++i)
    {
        auto& e = entries[static_cast<size_t> (i)];
        if (auto* f = e.filter.get())
            e.record = f->getDisplayCoefficients();
    }
}

void FilterDataObject::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayPosition)
        refreshCoefficients();
}

} // namespace vezu
