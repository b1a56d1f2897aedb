#include "radedodade/nodes/core/TableNode.h"

#include "runtime/threading/SimpleReadWriteLock.h"

#include <cmath>
#include <optional>

namespace radedodade::core
{

juce::Identifier table::getNodeTypeId()
{
    static const juce::Identifier nodeId ("table");
    return nodeId;
}

void table::prepare (PrepareSpecs specs) noexcept
{
    if (specs.sampleRate > 0.0)
        smoothedValue.prepare (specs.sampleRate, 20.0);
    else
        smoothedValue.setRampLength (0);
}

void table::reset() noexcept
{
    smoothedValue.jump();
    modValue = 0.0f;
    modChanged = true;
}

void table::setExternalData (const diza::ExternalData& d, int) noexcept
{
    tableData = d;
}

bool table::handleModulation (double& value) noexcept
{
    if (!modChanged)
        return false;

    modChanged = false;
    value = (double) modValue;
    return true;
}

float table::lookup (const float* values, int numValues, float x) noexcept
{
    const float a = std::abs (x);

    // Also NaN: the last value, and no float-to-int conversion out of range.
    if (!(a < 1.0f))
        return a * values[numValues - 1];

    const float g = a * (float) numValues;
    const int i = (int) g;
    const int i0 = juce::jmin (i, numValues - 1);
    const int i1 = juce::jmin (i + 1, numValues - 1);
    const float t = values[i0] + (values[i1] - values[i0]) * (g - (float) i);
    return a * t;
}

bool table::shape (float* samples, int count, float& last) noexcept
{
    const auto* values = static_cast<const float*> (tableData.data);
    const int numValues = tableData.numSamples;

    if (values == nullptr || numValues <= 0)
        return false;

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = lookup (values, numValues, x);
        samples[i] = x < 0.0f ? -y : y;
        last = samples[i];
    }

    return true;
}

void table::finishCall (float last) noexcept
{
    if (last != modValue)
    {
        modValue = last;
        modChanged = true;
    }

    // Every call moves the position the table editors show (the update itself is lock-free).
    tableData.setDisplayedValue ((double) std::abs (last));
}

void table::processSamples (float* samples, int count) noexcept
{
    float last = modValue;
    bool done = false;

    {
        // Only tried: a table edits its values in place, so while its writer holds the lock
        // the lookup still reads a full table and no call passes unshaped.
        std::optional<vezu::SimpleReadWriteLock::ScopedTryReadLock> sl;
        if (auto* object = tableData.obj)
            sl.emplace (object->getDataLock());
        done = shape (samples, count, last);
    }

    if (done)
        finishCall (last);
}

void table::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels <= 0 || data.numSamples <= 0)
        return;

    float last = modValue;
    bool done = true;

    auto shapeAll = [&]
    {
        for (int c = 0; c < data.numChannels && done; ++c)
            done = shape (data.channels[c], data.numSamples, last);
    };

    {
        // As in processSamples(): the lock is only tried.
        std::optional<vezu::SimpleReadWriteLock::ScopedTryReadLock> sl;
        if (auto* object = tableData.obj)
            sl.emplace (object->getDataLock());
        shapeAll();
    }

    if (done)
        finishCall (last);
}

} // namespace radedodade::core
