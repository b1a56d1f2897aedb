// "core.stretch_player": loops the audio of its slot through a time stretcher, optionally
// following the host: its tempo sets the stretch, its transport opens the gate and its musical
// position the place in the loop.

#pragma once

#include "engine/TempoListener.h"
#include "streaming/stretch/TimeStretcher.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"

#include <atomic>
#include <vector>

namespace radedodade::core
{

/** Threads: setExternalData under the data's write lock, prepare under the network's lock,
    setters on the thread that changes them; process on the audio thread, which tries the data's
    read lock once (a busy block passes unchanged) and never allocates: both buffers are sized
    in prepare and setExternalData. The tempo callbacks arrive on the audio thread and only store
    values the processing reads. */
template <int NV> class stretch_player : public data::base, public polyphonic_base
{
public:
    /** Snaps the loop to a power-of-two number of quarter notes at the host tempo and keeps the
        position in the loop that the host's musical position asks for. */
    class tempo_syncer : public vezu::TempoListener
    {
    public:
        ~tempo_syncer() override;

        // transportChanged and transportJumped, as the tempo listener's own description names
        // them (the main controller owns the interface); the player's summary says onTransportChange
        // and onResync.
        void tempoChanged (double newTempo) override { currentTempo.store (newTempo); }
        // The tempo listener's own description names these transportChanged and
        // transportJumped; the player's description calls them onTransportChange and onResync.
        void transportChanged (bool isPlaying, double ppq) override;
        void transportJumped (double ppq) override { onResync (ppq); }

        /** The loop position (samples) of a musical position (quarter notes), negative ones
            included; a change asks the player to jump there. */
        void onResync (double ppq) noexcept;

        /** The loop length of the addressed voices (all of them outside a voice); quarters 0
            takes the power of two nearest to its length at the current tempo. */
        void setSourceLength (double sampleRate, int numSamples, double quarters = 0.0) noexcept;

        /** With "ClockSync": the host tempo over the loop's, at most 2; else defaultRatio. */
        double getTempoRatio (double defaultRatio) const noexcept;

        /** As getTempoRatio, from the addressed voice's slot alone while a voice is addressed
            (its tempo 0: defaultRatio); outside a voice from the first slot that has a tempo. */
        double getTempoRatioOfAddressedVoice (double defaultRatio) const noexcept;

        /** Registers with the network's tempo relay (once), leaving any other. */
        void attach (diza::Types::DllBoundaryTempoSyncer* relay);

        struct Slot
        {
            double sourceTempo = 120.0;
            double sourceLength = 0.0;
            double numQuarters = 0.0;

            // Named as the description of the syncer's resynchronisation names them (it details
            // these fields and they were named so on purpose); the player's summary gives
            // syncRequested and syncPosition.
            std::atomic<int> positionChanged{ 0 };
            std::atomic<float> resyncPosition{ 0.0f };
        };

        juce::WeakReference<vezu::TempoListener> relay;
        PerVoiceData<Slot, NV> slots;
        std::atomic<double> currentTempo{ 120.0 };
        std::atomic<bool> clockSync{ false };
        std::atomic<bool> transportPlaying{ false };
    };

    struct StretchState
    {
        double pitchSemitones = 0.0;
        double timeRatio = 1.0;
        double position = 0.0;
        double roundingCarry = 0.0;
        vezu::TimeStretcher stretcher{ true };
        bool gate = true;
        bool restartPending = false;
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A buffer player with timestretching"; }

    stretch_player();
    ~stretch_player() override;

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& data) noexcept;

    void setExternalData (const diza::ExternalData& d, int index) override;

    void setGate (double v);
    void setTimeRatio (double v) noexcept;
    void setPitch (double v);
    void setEnabled (double v) noexcept { timestretchEnabled.store (v > 0.5); }
    void setClockSync (double v) noexcept;

    void createParameters (ParameterDataList& list);

    // Tests.
    StretchState& getState() noexcept { return state.getCurrent(); }
    tempo_syncer& getTempoSyncer() noexcept { return tempoSync; }
    double getSampleRateRatio() const noexcept { return sampleRateRatio; }
    size_t getWrapBufferSize() const noexcept { return wrapBuffer.size(); }

    /** The cubic read of the player without stretching; every index wraps into the view. */
    static float readCubic (const diza::StereoSample::ChannelView& v, double p) noexcept;

private:
    void configureStretchers();
    void updateRatio();
    void startVoice (StretchState& s, double x);
    void processStretched (StretchState& s, ProcessDataDyn& data) noexcept;
    void processDirect (StretchState& s, ProcessDataDyn& data) noexcept;

    std::atomic<bool> timestretchEnabled{ true };
    diza::ExternalData sampleData;
    diza::StereoSample::ChannelView left, right;
    std::vector<float> resampleBuffer, wrapBuffer;
    double sampleRateRatio = 0.0;
    int bufferBlockSize = 0;
    PrepareSpecs lastSpecs;
    PerVoiceData<StretchState, NV> state;
    tempo_syncer tempoSync;
};

extern template class stretch_player<1>;

} // namespace radedodade::core
