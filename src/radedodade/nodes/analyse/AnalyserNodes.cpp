/*
 * Copies the incoming audio into a display ring buffer without changing it, with one template
 * serving three analyser types. Type-dependent steps are chosen at compile time with if constexpr.
 * Resizing is split in two: resizeAsync stores the length and triggers an update, and
 * handleAsyncUpdate applies it to the buffer connected by then.
 */
#include "radedodade/nodes/analyse/AnalyserNodes.h"

#include "runtime/events/VezuEvent.h"

namespace radedodade::analyse
{

namespace Helpers
{
AnalyserDataProvider::AnalyserDataProvider()
{
    registerPropertyObjectTypes();
}

AnalyserDataProvider::~AnalyserDataProvider()
{
    // Weak references to this holder turn null here, before its base class is destroyed.
    masterReference.clear();
}
} // namespace Helpers

template <class T> analyse_base<T>::~analyse_base()
{
    // A pending update must not reach an object that is already gone.
    cancelPendingUpdate();
}

template <class T> juce::Identifier analyse_base<T>::getNodeTypeId()
{
    static const juce::Identifier id (std::is_same_v<T, Helpers::FFT> ? "fft"
                                      : isOscilloscope                ? "oscilloscope"
                                                                      : "goniometer");
    return id;
}

template <class T> const char* analyse_base<T>::getDescription()
{
    if constexpr (std::is_same_v<T, Helpers::FFT>)
        return "A FFT analyser";
    else if constexpr (isOscilloscope)
        return "an oscilloscope with optional MIDI input sync";
    else
        return "A goniometer (stereo correlation display).";
}

template <class T> void analyse_base<T>::reset() noexcept
{
    if (auto* b = getRingBuffer())
        b->clear();
}

template <class T> void analyse_base<T>::process (ProcessDataDyn& d) noexcept
{
    auto* b = getRingBuffer();

    // These tests come before the channel pointers are read, since a block without channels has no
    // d.channels[0].
    if (b == nullptr || !b->isActive() || d.numChannels <= 0 || d.numSamples <= 0)
        return;

    if constexpr (std::is_same_v<T, Helpers::FFT>)
    {
        const float* channels[] = { d.channels[0] };
        b->write (channels, 1, d.numSamples);
    }
    else
    {
        // Never a second pointer the block does not have.
        const float* channels[] = { d.channels[0], d.numChannels > 1 ? d.channels[1] : d.channels[0] };
        b->write (channels, 2, d.numSamples);
    }
}

template <class T> void analyse_base<T>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if constexpr (isOscilloscope)
    {
        auto* b = getRingBuffer();

        if (!e.isNoteOn() || b == nullptr)
            return;

        const double frequency = e.getFrequency();

        // The period in samples: 48000 Hz and a 480 Hz note give 100. Both values must be
        // positive, or the quotient would be meaningless.
        if (frequency > 0.0 && lastSpecs.sampleRate > 0.0)
            b->setCycleLength (lastSpecs.sampleRate / frequency, 0.0);
    }
    else
    {
        juce::ignoreUnused (e);
    }
}

template <class T> void analyse_base<T>::resizeAsync (int numSamples)
{
    // Stored before the trigger so the handler finds the new length; of several calls made before
    // it runs, the last length wins.
    pendingLength.store (numSamples);
    triggerAsyncUpdate();
}

template <class T> void analyse_base<T>::handleAsyncUpdate()
{
    if (auto* b = getRingBuffer())
        b->setRingBufferSize (2, pendingLength.load());
}

// The member bodies live in this source file, so each type declared extern in the header has to be
// instantiated here.
template class analyse_base<Helpers::FFT>;
template class analyse_base<Helpers::Oscilloscope>;
template class analyse_base<Helpers::GonioMeter>;

} // namespace radedodade::analyse
