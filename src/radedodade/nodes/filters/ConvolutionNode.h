// "filters.convolution": a convolution reverb inside a network, on the engine the convolution
// module runs, with the impulse response taken from the node's audio-file slot.
#pragma once

#include "dsp/convolution/ConvolutionEffectBase.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <mutex>

namespace radedodade::filters
{

/** The engine keeps its construction gains (dry 0, wet 1), so the node outputs half the
    convolved signal and nothing of the dry one. Monophonic only.

    Threads: process and reset on the audio thread; prepare under the network's lock;
    setExternalData on the thread that changes the file (it reloads there); the parameter
    setters on the thread that changes them ("Damping" and "HiCut" post a reload to the message
    thread). */
class convolution : public data::base, public vezu::ConvolutionEffectBase
{
public:
    enum Parameters
    {
        Gate = 0,
        Predelay,
        Damping,
        HiCut,
        Multithread,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A convolution reverb node"; }

    convolution() = default;
    ~convolution() override;

    /** Refuses frame processing (error 5); else prepares the engine, which loads the response. */
    void prepare (PrepareSpecs specs);
    void reset() noexcept { resetConvolution(); }
    void process (ProcessDataDyn& d) noexcept { processConvolution (d.channels, d.numChannels, d.numSamples); }
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

    /** Only single audio files serve as responses; a usable file reloads at once. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    void setGate (double v);
    void setPredelay (double milliseconds);
    void setDamping (double dB);
    void setHiCut (double hz);
    void setMultithread (double v);

    void createParameters (ParameterDataList& list);

    /** Both forms: the audio file bound to the slot; null before one is. */
    vezu::MultiChannelAudioBuffer::Ptr getImpulseData() override;
    vezu::MultiChannelAudioBuffer::Ptr getImpulseData() const override;

private:
    mutable std::mutex fileLock; // the file is set on one thread and read by reloads on another
    vezu::MultiChannelAudioBuffer::Ptr file;
};

using convolution_node = wrap::data<convolution, data::dynamic::audiofile>;

} // namespace radedodade::filters
