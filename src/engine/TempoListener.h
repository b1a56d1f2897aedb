// Listener interfaces of the main controller's transport and buffer preview. Tempo listeners
// are told about tempo, play state, position jumps and time signature; pulse listeners about
// beats and grid ticks. Both are called on the audio thread (or the offline render thread), so
// their callbacks must not block or allocate.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

// The main controller's own description names these callbacks; the script namespaces' summary
// calls them onResync, onTransportChange, onSignatureChange, onBeatChange and onGridChange, the
// matrix's summary onTempo, onTransport, onPositionResync, onSignature, onGridTick and onBeat.
class TempoListener
{
public:
    virtual ~TempoListener() { masterReference.clear(); }

    virtual void tempoChanged (double /*newTempo*/) {}
    virtual void transportChanged (bool /*isPlaying*/, double /*ppqPosition*/) {}
    virtual void transportJumped (double /*ppqPosition*/) {}
    virtual void beatReached (int /*beatIndex*/, bool /*isNewBar*/) {}
    virtual void gridReached (int /*gridIndex*/, int /*timestampInBlock*/, bool /*firstGridInPlayback*/) {}
    virtual void signatureChanged (int /*numerator*/, int /*denominator*/) {}

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TempoListener)
};

/** Told on the thread that starts or stops a preview (message or sample-loading thread). */
class BufferPreviewListener
{
public:
    virtual ~BufferPreviewListener() { masterReference.clear(); }
    virtual void previewStateChanged (bool isPlaying, const juce::AudioSampleBuffer& buffer) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BufferPreviewListener)
};

} // namespace vezu
