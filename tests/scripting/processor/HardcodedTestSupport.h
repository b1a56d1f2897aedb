// A root chain with the built-in MIDI processors registered: create one through the MIDI
// processor factory, send it events on a stand-in audio thread and read what it queued.
#pragma once

#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"
#include "support/ModuleHostFixtures.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/processor/HardcodedScriptProcessor.h"
#include "scripting/processor/ScriptModuleTypes.h"

#include <memory>
#include <vector>

namespace vezu::test
{

struct HardcodedFixture : ::testing::Test
{
    using Type = VezuEvent::Type;

    HardcodedFixture() { registerScriptModuleTypes(); }

    /** A factory index of the MIDI processor list (4 ... 11 are the built-in types). */
    std::unique_ptr<HardcodedScriptProcessor> create (int index, const juce::String& id = "P")
    {
        MidiProcessorFactoryType factory (&mc.root());
        std::unique_ptr<Processor> p (factory.createProcessor (index, id));
        auto* h = dynamic_cast<HardcodedScriptProcessor*> (p.get());

        if (h == nullptr)
            return nullptr;

        p.release();
        h->prepareToPlay (48000.0, 512);
        return std::unique_ptr<HardcodedScriptProcessor> (h);
    }

    static VezuEvent noteOn (int note, int velocity = 100, int channel = 1, int time = 0)
    {
        VezuEvent e (Type::NoteOn, (juce::uint8) note, (juce::uint8) velocity, (juce::uint8) channel);
        e.setTimeStamp (time);
        return e;
    }

    static VezuEvent noteOff (int note, int channel = 1, int time = 0)
    {
        VezuEvent e (Type::NoteOff, (juce::uint8) note, 64, (juce::uint8) channel);
        e.setTimeStamp (time);
        return e;
    }

    static VezuEvent cc (int number, int value, int channel = 1)
    {
        return VezuEvent (Type::Controller, (juce::uint8) number, (juce::uint8) value, (juce::uint8) channel);
    }

    /** Each event through the processor on a thread registered as the audio thread; the events
        as they left it. */
    std::vector<VezuEvent> run (HardcodedScriptProcessor& p, std::vector<VezuEvent> events)
    {
        runOnOtherThread (
            [&]
            {
                mc.getKillStateHandler().registerAudioThread();

                for (auto& e : events)
                    p.processEvent (e);

                mc.getKillStateHandler().unregisterAudioThread();
            });

        return events;
    }

    /** What the processor queued in the owner's MIDI chain since the last call. */
    std::vector<VezuEvent> queued()
    {
        auto& list = mc.root().getMidiProcessorChain()->getFutureEvents();
        std::vector<VezuEvent> result;
        VezuEventList::Iterator it (list);

        while (auto* e = it.getNextEventPointer())
            result.push_back (*e);

        list.clear();
        return result;
    }

    RootChainHost mc;
};

} // namespace vezu::test
