// What a careless host or a damaged project hands the built plug-in, through JUCE's VST3 hosting
// and the patched VST3 wrapper: damaged state trailers, blocks larger than prepared, and resets
// in the middle of a signal.

#include "support/TestPaths.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Returns null when loading fails. The failure is recorded with EXPECT because gtest's ASSERT
// macros need a void function, so the caller has to check the pointer before using it.
std::unique_ptr<juce::AudioPluginInstance> hostileHostLoadPlugin (double sampleRate, int blockSize)
{
    vezu::hosting::LoadedPlugin loaded;
    const auto result = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), sampleRate, blockSize, loaded);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return std::move (loaded.instance);
}

// The phase comes from the absolute position startSample + i, so cutting the signal into other
// block sizes gives the same samples: sample 64 is equal whether it is i = 64 of a block at 0 or i
// = 0 of a block at 64.
void hostileHostFillSine (juce::AudioBuffer<float>& buffer, double sampleRate, int startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i,
                              0.7f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 220.0 *
                                                                   (startSample + i) / sampleRate)));
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

// Runs a sine through the plug-in in blocks of blockSize and returns everything it produced.
juce::AudioBuffer<float> hostileHostRender (juce::AudioPluginInstance& plugin, int numSamples, int blockSize)
{
    // The result buffer starts uninitialised, which is fine because the loop below writes its
    // whole length.
    juce::AudioBuffer<float> all (2, numSamples), block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block may be shorter: 24000 samples in blocks of 512 are 46 full blocks and one
        // of 448.
        const auto n = std::min (blockSize, numSamples - start);
        // The final true lets the buffer shrink without reallocating. Old contents need not be
        // kept, since the sine overwrites them.
        block.setSize (2, n, false, false, true);
        // The rate is fixed here, so the plug-in has to be prepared at 48 kHz for the tone to be
        // 220 Hz.
        hostileHostFillSine (block, 48000.0, start);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, start, block, ch, 0, n);
    }

    return all;
}

} // namespace

TEST (HostileHost, StateWithADamagedPrivateDataTrailerIsReadWithoutIt)
{
    auto plugin = hostileHostLoadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto chunk = vezu::hosting::componentStateOf (saved);
    // 23 is the 8-byte size plus the 15 characters of the identifier. Requiring more also keeps
    // the unsigned subtraction below from wrapping round.
    ASSERT_GT (chunk.getSize(), 23u) << "the wrapper writes a trailer after the plug-in's own state";

    // The trailer ends in [int64 size]["JUCEPrivateData"]: sizes that do not fit the chunk.
    const auto sizeOffset = chunk.getSize() - 15 - 8;
    // The last two values have the top bit set, so they turn negative when read as a signed size;
    // all ones reads as -1.
    for (const auto claimed : { (juce::uint64) chunk.getSize(), (juce::uint64) chunk.getSize() - sizeOffset + 1,
                                (juce::uint64) 1 << 40, (juce::uint64) 1 << 63, ~(juce::uint64) 0 })
    {
        SCOPED_TRACE (juce::String ((juce::int64) claimed).toStdString());
        auto damaged = chunk;
        // The size is stored low byte first, so the bytes are swapped only on a big-endian
        // machine.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (claimed);
        // Overwrites the eight size bytes in place. The identifier after them stays intact, so the
        // trailer is still recognisable by its ending.
        damaged.copyFrom (&littleEndian, (int) sizeOffset, sizeof (littleEndian));

        const auto state = vezu::hosting::withComponentState (saved, damaged);
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        // The same instance goes through the whole list, and the comparison is with the chunk
        // saved before any damage, so a change left by one size would also show up in the later
        // rounds.
        EXPECT_EQ (vezu::hosting::componentStateOf (after), chunk) << "a damaged chunk changes nothing";
    }

    plugin->prepareToPlay (48000.0, 256);
    const auto out = hostileHostRender (*plugin, 1024, 256);
    EXPECT_GT (peakOf (out), 0.0f);
    plugin->releaseResources();
}

// Feeds the same 5120 samples to two instances, one in 80 blocks of 64 and the other in 2 blocks
// of 2560. Separate instances are needed because filters and delays in one would carry the first
// run into the second.
TEST (HostileHost, BlockFarLargerThanPreparedIsProcessedInPreparedPieces)
{
    constexpr int prepared = 64;
    constexpr int hostBlock = prepared * 40;

    auto reference = hostileHostLoadPlugin (48000.0, prepared);
    auto oversized = hostileHostLoadPlugin (48000.0, prepared);
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (oversized, nullptr);

    reference->prepareToPlay (48000.0, prepared);
    oversized->prepareToPlay (48000.0, prepared);

    const auto expected = hostileHostRender (*reference, hostBlock * 2, prepared);
    const auto actual = hostileHostRender (*oversized, hostBlock * 2, hostBlock);

    // Two silent outputs would match as well, so the reference has to be audible before the
    // comparison means anything.
    ASSERT_GT (peakOf (expected), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (actual.getSample (ch, i), expected.getSample (ch, i), 1.0e-5f)
                << "channel " << ch << ", sample " << i;

    reference->releaseResources();
    oversized->releaseResources();
}

TEST (HostileHost, SilenceAfterAResetOrReprepareDoesNotDependOnWhatWasPlayedBefore)
{
    // After a reset or a new prepare nothing of the earlier audio may remain: two different
    // histories give the same answer to silence.
    constexpr int blockSize = 512;
    constexpr int numBlocks = 4;
    auto plugin = hostileHostLoadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);

    juce::MidiBuffer midi;

    // Plays a history, interrupts it, then records the plug-in's answer to 2048 samples of
    // silence. The plug-in must already be prepared when this is called, and the interruption must
    // leave it prepared.
    const auto silenceAfter = [&] (int historyLength, const std::function<void()>& interrupt)
    {
        juce::AudioBuffer<float> answer (2, blockSize * numBlocks);
        // An inaudible history would leave nothing to forget, and the comparison would then pass
        // for no reason.
        EXPECT_GT (peakOf (hostileHostRender (*plugin, historyLength, blockSize)), 0.01f);
        interrupt();

        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            // processBlock writes its output into the same buffer, so without clearing it the
            // previous answer would be fed back as input.
            block.clear();
            plugin->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                answer.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }
        return answer;
    };

    const auto compare = [&] (const char* what, const std::function<void()>& interrupt)
    {
        SCOPED_TRACE (what);
        // The histories are 24000 and 16077 samples long. The sine stops after exactly 110 periods
        // in the first and partway through its 74th in the second, so leftover audio would differ
        // between the two answers.
        const auto first = silenceAfter (48000 / 2, interrupt);
        const auto second = silenceAfter (48000 / 3 + 77, interrupt);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < first.getNumSamples(); ++i)
                ASSERT_NEAR (first.getSample (ch, i), second.getSample (ch, i), 1.0e-6f)
                    << "channel " << ch << ", sample " << i << " after the interruption";
    };

    // The reset case relies on this prepare; the second case does its own and leaves the plug-in
    // prepared for the release at the end.
    plugin->prepareToPlay (48000.0, blockSize);
    compare ("reset", [&] { plugin->reset(); });
    compare ("release and prepare",
             [&]
             {
                 plugin->releaseResources();
                 plugin->prepareToPlay (48000.0, blockSize);
             });
    plugin->releaseResources();
}

TEST (HostileHost, HostSeesTheControlsTheBypassAndOneParameterPerMidiController)
{
    auto plugin = hostileHostLoadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // VST3 delivers MIDI controllers to a plug-in only as parameter changes: JUCE's wrapper
    // declares 16 channels x (128 controllers, aftertouch, pitch bend) of them.
    int controllers = 0;
    juce::StringArray others;
    for (auto* p : plugin->getParameters())
    {
        if (p->getName (64).startsWith ("MIDI CC "))
            ++controllers;
        else
            others.add (p->getName (64));
    }

    // 16 x (128 + 2) = 2080.
    EXPECT_EQ (controllers, 2080);

    // The interface's 26 controls, then the wrapper's bypass.
    EXPECT_EQ (others.size(), 27) << others.joinIntoString (", ");
    // The names keep the order of the plug-in's parameter list, so these two checks also fix which
    // parameter comes first and which last.
    EXPECT_EQ (others[0], "Input");
    EXPECT_EQ (others[others.size() - 1], "Bypass");
}
