// The arpeggiator in the embedded project's MIDI chain, in process: one held key becomes a
// note every sixteenth at the host tempo.

#include "FrontendTestSupport.h"

#include "processors/effects/EffectProcessorChain.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/processor/Arpeggiator.h"

#include <utility>
#include <vector>

namespace
{

using namespace vezu;

/** The held key: the engine plays no MIDI from the host, so a whole-buffer processor at the
    start of the chain presses it in the first block. */
class KeyPress final : public MidiProcessor
{
public:
    explicit KeyPress (ModuleHost* mc) : MidiProcessor (mc, "KeyPress") {}

    juce::Identifier getType() const override { return "KeyPress"; }
    juce::String getDescription() const override { return {}; }
    float getAttribute (int) const override { return 0.0f; }
    bool isProcessingWholeBuffer() const override { return true; }
    void processEvent (VezuEvent&) override {}

    void preprocessBuffer (VezuEventList& buffer, int) override
    {
        if (std::exchange (pressed, true))
            return;

        VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
        e.setTimeStamp (10);
        buffer.addEvent (e);
    }

protected:
    void applyAttribute (int, float) override {}

private:
    bool pressed = false;
};

/** Writes down when the artificial note-ons that leave the MIDI chain start, in seconds of
    uptime. */
class NoteOnProbe final : public MasterEffectProcessor
{
public:
    explicit NoteOnProbe (ModuleHost* mc) : MasterEffectProcessor (mc, "NoteOnProbe") {}

    juce::Identifier getType() const override { return "NoteOnProbe"; }
    juce::String getDescription() const override { return {}; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

    void receiveEvent (const VezuEvent& e) override
    {
        if (e.isNoteOn() && e.isArtificial() && getSampleRate() > 0.0)
            times.push_back (getModuleHost()->getUptime() + e.getTimeStamp() / getSampleRate());
    }

    std::vector<double> times;

protected:
    void applyAttribute (int, float) override {}
};

} // namespace

TEST (Arpeggiator, OneHeldKeyPlaysANoteEverySixteenthAt120Bpm)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto& root = p->getRootChain();
    auto* chain = root.getMidiProcessorChain();

    MidiProcessorFactoryType factory (&root);
    auto* arp = dynamic_cast<Arpeggiator*> (factory.createProcessor (11, "Arp"));
    ASSERT_NE (arp, nullptr);
    auto* key = new KeyPress (p.get());
    key->setOwnerSynth (&root);
    auto* probe = new NoteOnProbe (p.get());

    // First in the chain, behind the key press; the probe ends the effect chain.
    auto* first = chain->getHandler()->getNumProcessors() > 0 ? chain->getHandler()->getProcessor (0) : nullptr;
    chain->getHandler()->add (key, first);
    chain->getHandler()->add (arp, first);
    root.getEffectChain()->getHandler()->add (probe, nullptr);

    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;
    p->prepareToPlay (sampleRate, blockSize);

    const auto numBlocks = (int) (1.2 * sampleRate / blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        juce::MidiBuffer midi;
        p->processBlock (block, midi);
    }

    ASSERT_GE (probe->times.size(), 9u);

    for (size_t i = 1; i < probe->times.size(); ++i)
        EXPECT_NEAR (probe->times[i] - probe->times[i - 1], 0.125, 2.0 / 1000.0) << i;
}
