/*
 * Keeps the process-wide device type in an atomic and looks up its name and size in a constant
 * table; the setter stores any number, and the lookups do the range check.
 */
#include "runtime/converters/DeviceSimulator.h"

#include <atomic>

namespace vezu
{

namespace
{

std::atomic<int> currentDeviceType{ DeviceSimulator::Desktop };

struct DeviceEntry
{
    const char* name;
    int width, height;
};

// Indexed by DeviceType, so the rows must follow the order of the enum.
constexpr DeviceEntry devices[DeviceSimulator::numDeviceTypes] = {
    { "Desktop", 1024, 768 }, { "iPad", 1024, 768 },      { "iPadAUv3", 1024, 335 },
    { "iPhone", 568, 320 },   { "iPhoneAUv3", 568, 172 },
};

} // namespace

void DeviceSimulator::setDeviceType (int newType) noexcept
{
    currentDeviceType = newType;
}

int DeviceSimulator::getDeviceType() noexcept
{
    return currentDeviceType;
}

juce::String DeviceSimulator::getDeviceName (int type)
{
    if (type == -1)
        type = currentDeviceType;

    return type >= 0 && type < numDeviceTypes ? juce::String (devices[type].name) : juce::String();
}

juce::Rectangle<int> DeviceSimulator::getDefaultDisplaySize() noexcept
{
    // One load into a local, so the range check and both table reads see the same type even if
    // another thread changes it.
    const int type = currentDeviceType;

    if (type < 0 || type >= numDeviceTypes)
        return {};

    return { 0, 0, devices[type].width, devices[type].height };
}

} // namespace vezu
