// A master effect for the audio-road tests: placed in a real module tree, it writes down every
// chunk the chain renders (its length, its offset in the host block, the thread, the notes the
// chain passed on) and can stand for what a chain does with the audio. It never allocates
// while rendering: the record has a fixed capacity and readers on other threads see only the
// chunks that are complete.
#pragma once

#include "engine/KillStateHandler.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/events/VezuEvent.h"
#include "support/ModuleHostFixtures.h"

#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace vezu::test
{

class ChunkProbe final : public MasterEffectProcessor
{
public:
    static constexpr int maxNotesPerChunk = 8;
    static constexpr size_t capacity = 8192;

    struct Chunk
    {
        int numSamples = 0;
        int offset = 0; // from the start of the host block
        bool onExportThread = false;
        float level = 0.0f; // the "Level" attribute while the chunk rendered
        int numNotes = 0;
        std::array<std::pair<int, int>, maxNotesPerChunk> notes{}; // note-ons: number, offset

        std::vector<std::pair<int, int>> getNotes() const { return { notes.begin(), notes.begin() + numNotes }; }
    };

    /** Called for each chunk with the audio and the chunk's running number; audio thread. */
    using Process = std::function<void (juce::AudioSampleBuffer&, int chunkIndex)>;

    explicit ChunkProbe (ModuleHost& mc) : MasterEffectProcessor (&mc, "ChunkProbe"), controller (mc)
    {
        parameterNames.add ("Level");
        getDispatcher().setNumAttributes (1);
        completeModulationChains();
    }

    /** Adds a probe as the only effect of the root chain, so what it renders is all the chain
        does. Message thread, before the audio starts. */
    static ChunkProbe& installAsOnlyEffect (ModuleHost& mc, Process process = {})
    {
        auto* root = mc.getMainSynthChain();
        auto* probe = new ChunkProbe (mc);
        probe->process = std::move (process);
        root->getEffectChain()->getHandler()->clear();
        root->getEffectChain()->getHandler()->add (probe, nullptr);
        return *probe;
    }

    juce::Identifier getType() const override { return "ChunkProbe"; }
    juce::String getDescription() const override { return "chunk probe"; }
    float getAttribute (int) const override { return level.load(); }
    bool hasTail() const override { return false; }

    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        const auto index = numRecorded.load (std::memory_order_relaxed);

        if (index >= capacity)
        {
            ++numDropped;
            return;
        }

        auto& c = chunks[index];
        c = Chunk{};
        c.numSamples = numSamples;
        c.offset = chunkOffsetOf (controller);
        c.onExportThread = controller.getKillStateHandler().isCurrentlyExporting();
        c.level = level.load();

        if (process)
        {
            juce::AudioSampleBuffer view (b.getArrayOfWritePointers(), b.getNumChannels(), startSample, numSamples);
            process (view, (int) index);
        }

        open = true;
        numRecorded.store (index + 1, std::memory_order_release);
    }

    // The chain hands the block's events on after it rendered: they belong to the last chunk.
    void receiveEvent (const VezuEvent& e) override
    {
        const auto n = numRecorded.load (std::memory_order_relaxed);

        if (!open || n == 0 || !e.isNoteOn())
            return;

        auto& c = chunks[n - 1];

        if (c.numNotes < maxNotesPerChunk)
            c.notes[(size_t) c.numNotes++] = { e.getNoteNumber(), e.getTimeStamp() };
    }

    /** The chunks rendered so far; any thread. */
    std::vector<Chunk> getChunks() const
    {
        const auto n = numRecorded.load (std::memory_order_acquire);
        return { chunks.begin(), chunks.begin() + (std::ptrdiff_t) n };
    }

    size_t getNumChunks() const { return numRecorded.load (std::memory_order_acquire); }

    /** Forgets the chunks so far; only while no audio thread renders. */
    void clearChunks()
    {
        open = false;
        numRecorded.store (0);
    }

    Process process;
    std::atomic<int> numDropped{ 0 };

protected:
    void applyAttribute (int, float v) override { level.store (v); }

private:
    ModuleHost& controller;
    std::atomic<float> level{ 0.0f };
    std::vector<Chunk> chunks = std::vector<Chunk> (capacity);
    std::atomic<size_t> numRecorded{ 0 };
    bool open = false;
};

} // namespace vezu::test
