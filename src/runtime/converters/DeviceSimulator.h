// The simulated device type and its default interface size.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu
{

/** The current device type is process-wide; this plug-in runs as Desktop. */
struct DeviceSimulator
{
    enum DeviceType
    {
        Desktop = 0,
        iPad,
        iPadAUv3,
        iPhone,
        iPhoneAUv3,
        numDeviceTypes
    };

    static void setDesktop() noexcept { setDeviceType (Desktop); }
    static void setDeviceType (int newType) noexcept;
    static int getDeviceType() noexcept;
    /** -1 names the current type; an unknown type gives an empty name. */
    static juce::String getDeviceName (int type = -1);

    /** At (0, 0) with the current type's size; empty for an unknown type. */
    static juce::Rectangle<int> getDefaultDisplaySize() noexcept;
};

} // namespace vezu
