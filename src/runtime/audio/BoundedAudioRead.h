// Whole-file audio reads when the file comes from anywhere. A header's sample count is checked
// against the bytes the data really has, and the buffer against a limit, before anything is
// sized; a compressed stream that ends before its count is an error, not a tail of silence.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vezu
{

/** A stream that notes when its reader wanted bytes past its end: a decoder that did has given
    every sample its data holds and fills the rest of a read with silence. Owns its source. */
class EndWatchingStream final : public juce::InputStream
{
public:
    explicit EndWatchingStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    bool hasReachedEnd() const noexcept { return reachedEnd; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }
    bool isExhausted() override;
    int read (void* destination, int numBytes) override;

private:
    std::unique_ptr<juce::InputStream> source;
    bool reachedEnd = false;
};

struct BoundedAudioRead
{
    /** What a file may decode to (as floats), unless the user raises it. */
    static constexpr juce::int64 defaultMaxBytes = (juce::int64) 512 << 20;

    /** A reader over a watched stream, and the bytes its data has (-1 when the stream gives no
        length). The reader is null when no format reads the stream. */
    struct Source
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        EndWatchingStream* watch = nullptr; // owned by the reader
        juce::int64 dataBytes = -1;
    };

    static Source open (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> input);

    /** Empty when the reader's claimed length fits what dataBytes can hold, else why not
        ("its header claims N samples, more than its M bytes can hold"). Uncompressed formats
        hold every sample as it stands; no compressed one packs more than a few thousand
        samples into a byte. A dataBytes below 0 checks only the channel count. */
    static juce::String checkClaimedLength (const juce::AudioFormatReader& reader, juce::int64 dataBytes);

    /** "WHAT unpacks to N MB, more than the M MB allowed (the MaxUnpackedSize setting)". */
    static juce::String describeTooLarge (const juce::String& what, juce::int64 bytes, juce::int64 maxBytes);

    /** True when a stream whose end was reached has no more samples (the decoder does not read
        ahead of what it gives). */
    static bool endMeansNoMoreSamples (const juce::AudioFormatReader& reader);

    /** Reads every sample of an opened source into destination. Empty when it did, else why
        not, and destination is then empty. */
    static juce::String readWhole (Source& source, juce::AudioBuffer<float>& destination,
                                   juce::int64 maxBytes = defaultMaxBytes);
};

} // namespace vezu
