/*
 * Turns each listener callback into a short text, so that a test can compare the content and order
 * of notifications as one joined string. Positions are fed to sendTransportToListeners by hand;
 * each is compared with the one before it, and tempo listeners hear only what differs. The preview
 * test uses the same recorder to follow a buffer preview from start to fade.
 */
#include "engine/EngineTestSupport.h"
#include "engine/MainController.h"

namespace vezu
{

namespace
{

struct Recorder : public TempoListener, public BufferPreviewListener
{
    void tempoChanged (double t) override { log.add ("tempo " + juce::String (t)); }
    void transportChanged (bool p, double ppq) override
    {
        log.add ("play " + juce::String ((int) p) + "@" + juce::String (ppq));
    }
    void transportJumped (double ppq) override { log.add ("jump " + juce::String (ppq)); }
    void signatureChanged (int n, int d) override { log.add ("sig " + juce::String (n) + "/" + juce::String (d)); }
    void beatReached (int b, bool bar) override { log.add ("beat " + juce::String (b) + (bar ? " bar" : "")); }
    void gridReached (int i, int t, bool first) override
    {
        log.add ("grid " + juce::String (i) + "@" + juce::String (t) + (first ? " first" : ""));
    }
    void previewStateChanged (bool playing, const juce::AudioSampleBuffer& b) override
    {
        log.add ("preview " + juce::String ((int) playing) + " " + juce::String (b.getNumSamples()));
    }

    juce::StringArray log;
};

MasterClock::PositionInfo position (double ppq, int num = 4, int den = 4, double barStart = 0.0, bool playing = true)
{
    MasterClock::PositionInfo p;
    p.ppqPosition = ppq;
    p.timeSigNumerator = num;
    p.timeSigDenominator = den;
    p.ppqPositionOfLastBarStart = barStart;
    p.isPlaying = playing;
    return p;
}

} // namespace

TEST (TransportListeners, NewListenersHearTheStateAtOnceEveryTimeButAreKeptOnce)
{
    test::HeadlessMainController mc;
    Recorder r;

    mc.addTempoListener (&r);
    mc.addTempoListener (&r);
    // Each add replays tempo, signature and play state, even for a listener already known. The
    // send below then gives a single line, because the second add made no second entry.
    EXPECT_EQ (r.log.joinIntoString (","), "tempo 120,sig 4/4,play 0@0,tempo 120,sig 4/4,play 0@0");

    r.log.clear();
    mc.sendTransportToListeners (position (0.0, 4, 4, 0.0, true), {});
    EXPECT_EQ (r.log.joinIntoString (","), "play 1@0");
    mc.removeTempoListener (&r);
}

TEST (TransportListeners, TempoListenersHearJumpsPlayStateAndSignatureAndPulseListenersBeatsAndGrid)
{
    test::HeadlessMainController mc;
    Recorder tempo, pulse;
    mc.addTempoListener (&tempo);
    mc.addPulseListener (&pulse);
    tempo.log.clear();

    MasterClock::GridInfo grid;
    grid.change = true;
    grid.firstGridInPlayback = true;
    grid.resync = true;
    grid.gridIndex = 3;
    grid.timestamp = 17;

    // The previous record is the default: stopped at 0 in 4/4.
    mc.sendTransportToListeners (position (1.0, 6, 8), grid);
    // Measured against the default record, ppq 0 to 1 is a jump, stopped to playing is a start,
    // and 4/4 to 6/8 is a new signature.
    EXPECT_EQ (tempo.log.joinIntoString (","), "jump 1,play 1@1,sig 6/8");
    // In 6/8 the beat is an eighth: ppq 1 is beat 2, no bar start given, six beats to a bar.
    EXPECT_EQ (pulse.log.joinIntoString (","), "beat 2,grid 3@17 first");

    // With a bar start, the first beat after it opens a bar.
    pulse.log.clear();
    // In 4/4 a beat is one ppq, so 5.0 is beat 5. The bar starts at 4.5, after beat 4, which makes
    // beat 5 the first one in it.
    mc.sendTransportToListeners (position (5.0, 4, 4, 4.5), {});
    EXPECT_EQ (pulse.log.joinIntoString (","), "beat 5 bar");

    // A listener that went away without removing itself is skipped.
    {
        Recorder gone;
        mc.addPulseListener (&gone);
    }

    mc.sendTransportToListeners (position (7.0, 4, 4, 4.5), {});
    mc.removeTempoListener (&tempo);
    mc.removePulseListener (&pulse);
}

TEST (BufferPreview, SmallBuffersInstallAtOnceAndAnIdleStopDoesNothing)
{
    test::HeadlessMainController mc;
    Recorder r;

    mc.stopBufferPreview();
    mc.addBufferPreviewListener (&r);
    // The idle stop left no trace: registration reports a stopped preview with an empty buffer,
    // and the position is -1 while nothing plays.
    EXPECT_EQ (r.log.joinIntoString (","), "preview 0 0");
    EXPECT_EQ (mc.getPreviewPosition(), -1);

    juce::AudioSampleBuffer b (1, 400000);
    // The constructor leaves the samples uninitialised.
    b.clear();
    int calls = 0;
    mc.setBufferToPreview (b, 44100.0, [&] (int) { ++calls; });
    EXPECT_EQ (mc.getPreviewPosition(), 0);
    EXPECT_EQ (mc.getPreviewBuffer().getNumSamples(), 400000);
    EXPECT_EQ (r.log[1], "preview 1 400000");

    // The first stop starts the fade; the listeners are told when it ends.
    mc.stopBufferPreview();
    EXPECT_TRUE (mc.isPreviewFading());
    // The two entries are those from registration and from the start of the preview; no audio is
    // rendered here that could finish the fade.
    EXPECT_EQ (r.log.size(), 2);
    mc.removeBufferPreviewListener (&r);
    EXPECT_EQ (calls, 0);
}

} // namespace vezu
