// The frontend follows the host's play head: tempo, play state and beats reach the listeners
// once per block.

#include "FrontendTestSupport.h"

namespace
{

using namespace vezu;

/** A host transport that advances by each block it is asked about. */
struct FakePlayHead : public juce::AudioPlayHead
{
    // Reports the current values without moving on; the test calls advance between blocks. The bar
    // start stays 0 because advance changes only the quarter position, so the host never tells
    // where a later bar begins.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (bpm);
        p.setTimeSignature (TimeSignature{ numerator, denominator });
        p.setPpqPosition (ppq);
        p.setPpqPositionOfLastBarStart (barStart);
        p.setIsPlaying (playing);
        p.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * sampleRate));
        return p;
    }

    // At 140 BPM and 48 kHz a quarter lasts 60 / 140 * 48000 = 20571.4 samples, so a block of 512
    // moves the position by about 0.025 quarters.
    void advance (int numSamples) { ppq += numSamples / (60.0 / bpm * sampleRate); }

    double bpm = 140.0, sampleRate = 48000.0, ppq = 0.0, barStart = 0.0;
    int numerator = 3, denominator = 4;
    bool playing = true;
};

// Appends every call, so a value reported twice shows up as a second entry and the tests can check
// how often each call came.
struct RecordingTempoListener : public TempoListener
{
    void tempoChanged (double t) override { tempos.add (t); }
    void transportChanged (bool isPlaying, double) override { playStates.add (isPlaying); }
    void signatureChanged (int n, int d) override { signatures.add (juce::String (n) + "/" + juce::String (d)); }
    // A beat that opens a bar is kept in both lists.
    void beatReached (int beat, bool newBar) override
    {
        beats.add (beat);

        if (newBar)
            bars.add (beat);
    }

    juce::Array<double> tempos;
    juce::Array<bool> playStates;
    juce::StringArray signatures;
    juce::Array<int> beats, bars;
};

} // namespace

TEST (FrontendTransport, AHostAt140In34WithoutBarStartGivesTempoPlayStateAndABarEveryThirdBeat)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    FakePlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (48000.0, 512);

    RecordingTempoListener listener;
    // Registered twice: tempo, play state and signature come through the one list, beats through
    // the other.
    processor->addTempoListener (&listener);
    processor->addPulseListener (&listener);

    // The immediate calls of a new listener: the tempo so far, 4/4, stopped.
    EXPECT_EQ (listener.tempos, juce::Array<double> (120.0));
    EXPECT_EQ (listener.playStates, juce::Array<bool> (false));
    // Dropped so that what is recorded from here on comes from the host's blocks alone.
    listener.tempos.clear();
    listener.playStates.clear();
    listener.signatures.clear();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Seven quarters and a bit: beats 1 to 7.
    while (playHead.ppq < 7.2)
    {
        // The buffer is both input and output, so without clearing it each block would process the
        // last one's output.
        buffer.clear();
        processor->processBlock (buffer, midi);
        playHead.advance (512);
    }

    // About 290 blocks ran, yet the tempo was reported once: only a change reaches the listeners.
    EXPECT_EQ (listener.tempos, juce::Array<double> (140.0));
    EXPECT_DOUBLE_EQ (processor->getBpm(), 140.0);
    EXPECT_EQ (listener.playStates, juce::Array<bool> (true));
    EXPECT_TRUE (processor->isHostPlaying());
    EXPECT_EQ (listener.signatures.joinIntoString (","), "3/4");
    EXPECT_EQ (listener.beats, juce::Array<int> (1, 2, 3, 4, 5, 6, 7));
    // Three beats make a bar in 3/4, so beats 3 and 6 open one, found from the signature although
    // the host's bar start stayed at 0.
    EXPECT_EQ (listener.bars, juce::Array<int> (3, 6));

    // The host stops: one more transport change.
    playHead.playing = false;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (listener.playStates, juce::Array<bool> (true, false));
    EXPECT_FALSE (processor->isHostPlaying());

    // The listener and the play head are destroyed before the processor, as they were declared
    // after it, so the processor must let go of both first.
    processor->removeTempoListener (&listener);
    processor->removePulseListener (&listener);
    processor->setPlayHead (nullptr);
}
