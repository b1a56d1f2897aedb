/*
 * Stores the defaults at construction, corrects requested sizes in place, gives a buffer without
 * samples its length, and lets an installed function rewrite the samples being read.
 */
#include "runtime/containers/ModPlotterProperties.h"

namespace vezu
{

ModPlotterPropertyObject::ModPlotterPropertyObject (SimpleRingBuffer::WriterBase* w) : PropertyObject (w)
{
    setProperty ("BufferLength", 65536);
    setProperty ("NumChannels", 1);
}

bool ModPlotterPropertyObject::validateInt (const juce::Identifier& id, int& value) const
{
    if (id == juce::Identifier ("BufferLength"))
    {
        const bool wasPowerOfTwo = juce::isPowerOfTwo (value);

        if (!wasPowerOfTwo)
            value = juce::nextPowerOfTwo (value);

        // Both limits are powers of two, so clamping keeps the length one: 5000 becomes 8192 and
        // stays, 200000 becomes 262144 and is cut to 131072.
        if (value < 4096 || value > 131072)
        {
            value = juce::jlimit (4096, 131072, value);
            return false;
        }

        return wasPowerOfTwo;
    }

    if (id == juce::Identifier ("NumChannels"))
    {
        const bool changed = value != 1;
        value = 1;
        return changed;
    }

    return false;
}

void ModPlotterPropertyObject::initialiseRingBuffer (SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer (b);

    // A buffer that already has samples keeps its size.
    if (b != nullptr && b->getNumSamples() == 0)
        b->setRingBufferSize (1, (int) getPropertyInternal ("BufferLength", 65536));
}

void ModPlotterPropertyObject::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    // Only channel 0 is passed on, to be changed in place.
    if (transformFunction && b.getNumChannels() > 0)
    {
        b.setNotClear();
        transformFunction (b.getWritePointer (0), b.getNumSamples());
    }
}

} // namespace vezu
