// "analyse.fft", "analyse.oscilloscope" and "analyse.goniometer": the audio passes unchanged and
// is copied into the node's display ring buffer, whose property object (Helpers) decides what
// the display draws. The oscilloscope follows note-ons: each one sets the buffer to one period
// of the note, so the display shows a standing wave.
#pragma once

#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <type_traits>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::analyse
{

namespace Helpers
{
/** The display-buffer holder of the analysers; it makes sure their property objects exist. */
class AnalyserDataProvider : public data::display_buffer_base<1>
{
public:
    AnalyserDataProvider();
    ~AnalyserDataProvider() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalyserDataProvider)
};
} // namespace Helpers

/** T is Helpers::FFT, Helpers::Oscilloscope or Helpers::GonioMeter.

    Threads: process, reset and events on the audio thread (the buffer's try-lock, never
    waiting); prepare and the data hand-over off it; the asynchronous resize on the message
    thread. */
template <class T> class analyse_base : public Helpers::AnalyserDataProvider, public vezu::LockfreeAsyncUpdater
{
public:
    static constexpr int NumVoices = 1;
    static constexpr bool isOscilloscope = std::is_same_v<T, Helpers::Oscilloscope>;

    analyse_base() = default;
    ~analyse_base() override;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription();
    bool isProcessingVezuEvent() const noexcept { return isOscilloscope; }

    void setRingBufferType (vezu::SimpleRingBuffer& b) override { b.setPropertyTypeId (T::typeId); }

    void reset() noexcept;

    /** The first channel (the spectrum) or the first two (a one-channel block gives its channel
        twice); as many as the buffer has are written. */
    void process (ProcessDataDyn& d) noexcept;

    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

    /** Oscilloscope: a note-on sets the buffer's cycle to the note's period. */
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    /** Any thread: later, on the message thread, the connected buffer becomes two channels of
        numSamples (when it is still connected then). */
    void resizeAsync (int numSamples);

    void handleAsyncUpdate() override;

private:
    std::atomic<int> pendingLength{ 0 };
};

extern template class analyse_base<Helpers::FFT>;
extern template class analyse_base<Helpers::Oscilloscope>;
extern template class analyse_base<Helpers::GonioMeter>;

using fft = wrap::data<analyse_base<Helpers::FFT>, data::dynamic::displaybuffer>;
using oscilloscope = wrap::data<analyse_base<Helpers::Oscilloscope>, data::dynamic::displaybuffer>;
using goniometer = wrap::data<analyse_base<Helpers::GonioMeter>, data::dynamic::displaybuffer>;

} // namespace radedodade::analyse
