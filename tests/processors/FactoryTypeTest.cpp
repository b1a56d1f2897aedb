// The module catalogue: type lists, type indexes, creation through registered creators,
// constrainers and menus.

#include "processors/factory/Constrainers.h"
#include "processors/factory/FactoryTypes.h"

#include "ModulatorCatalogue.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using test::catalogue::envelopes;
using test::catalogue::Rows;
using test::catalogue::timeVariantModulators;
using test::catalogue::voiceStartModulators;

const Rows soundGenerators = {
    { "StreamingSampler", "Sampler" },
    { "SineSynth", "Sine Wave Generator" },
    { "SynthChain", "Container" },
    { "GlobalModulatorContainer", "Global Modulator Container" },
    { "WaveSynth", "Waveform Generator" },
    { "Noise", "Noise Generator" },
    { "WavetableSynth", "Wavetable Synthesiser" },
    { "AudioLooper", "Audio Loop Player" },
    { "SynthGroup", "Synthesiser Group" },
    { "ScriptSynth", "Radedodade Synthesiser" },
    { "MacroModulationSource", "Macro Modulation Source" },
    { "SendContainer", "Send Container" },
    { "SilentSynth", "Silent Synth" },
    { "HardcodedSynth", "Hardcoded Synthesiser" },
};

const Rows hardcodedScripts = {
    { "LegatoWithRetrigger", "Legato with Retrigger" },
    { "CCSwapper", "CC Swapper" },
    { "ReleaseTrigger", "Release Trigger" },
    { "CC2Note", "MIDI CC to Note Generator" },
    { "ChannelFilter", "MIDI Channel Filter" },
    { "ChannelSetter", "MIDI Channel Setter" },
    { "MidiMuter", "MidiMuter" },
    { "Arpeggiator", "Arpeggiator" },
};

const Rows effects = {
    { "PolyphonicFilter", "Filter" },
    { "HarmonicFilter", "Harmonic Filter" },
    { "HarmonicFilterMono", "Harmonic Filter Monophonic" },
    { "CurveEq", "Parametriq EQ" },
    { "StereoFX", "Stereo FX" },
    { "SimpleReverb", "Simple Reverb" },
    { "SimpleGain", "Simple Gain" },
    { "Convolution", "Convolution Reverb" },
    { "Delay", "Delay" },
    { "Chorus", "Chorus" },
    { "PhaseFX", "Phase FX" },
    { "RouteFX", "Routing Matrix" },
    { "SendFX", "Send Effect" },
    { "Saturator", "Saturator" },
    { "ScriptFX", "Script FX" },
    { "PolyScriptFX", "Polyphonic Script FX" },
    { "SlotFX", "Effect Slot" },
    { "EmptyFX", "Empty" },
    { "Dynamics", "Dynamics" },
    { "Analyser", "Analyser" },
    { "ShapeFX", "Shape FX" },
    { "PolyshapeFX", "Polyshape FX" },
    { "Hardcoded Master FX", "HardcodedMasterFX" },
    { "HardcodedPolyphonicFX", "Hardcoded Polyphonic FX" },
    { "MidiMetronome", "MidiMetronome" },
    { "NoiseGrainPlayer", "Noise Grain Player" },
};

Rows join (std::initializer_list<const Rows*> parts)
{
    Rows all;

    for (auto* p : parts)
        all.insert (all.end(), p->begin(), p->end());

    return all;
}

Rows midiProcessors()
{
    Rows own = { { "ScriptProcessor", "Script Processor" },
                 { "Transposer", "Transposer" },
                 { "MidiPlayer", "MIDI Player" },
                 { "ChokeGroupProcessor", "Choke Group Processor" } };
    return join ({ &own, &hardcodedScripts });
}

struct CatalogueCase
{
    const char* name;
    std::function<std::unique_ptr<FactoryType>()> make;
    Rows rows;
};

std::vector<CatalogueCase> catalogues()
{
    return {
        { "sound generators", [] { return std::make_unique<ModulatorSynthChainFactoryType> (8, nullptr); },
          soundGenerators },
        { "envelopes", [] { return std::make_unique<EnvelopeModulatorFactoryType> (8, 0, nullptr); }, envelopes },
        { "voice start", [] { return std::make_unique<VoiceStartModulatorFactoryType> (8, 0, nullptr); },
          voiceStartModulators },
        { "time variant", [] { return std::make_unique<TimeVariantModulatorFactoryType> (0, nullptr); },
          timeVariantModulators },
        { "modulator chain", [] { return std::make_unique<ModulatorChainFactoryType> (8, 0, nullptr); },
          join ({ &voiceStartModulators, &timeVariantModulators, &envelopes }) },
        { "hardcoded scripts", [] { return std::make_unique<HardcodedScriptFactoryType> (nullptr); },
          hardcodedScripts },
        { "midi processors", [] { return std::make_unique<MidiProcessorFactoryType> (nullptr); }, midiProcessors() },
        { "effects", [] { return std::make_unique<EffectProcessorChainFactoryType> (8, nullptr); }, effects },
    };
}

TEST (ModuleCatalogue, EveryListHoldsItsTypeStringsAndDisplayNamesInOrder)
{
    for (const auto& c : catalogues())
    {
        SCOPED_TRACE (c.name);
        auto f = c.make();
        const auto& list = f->getTypeNames();

        ASSERT_EQ (list.size(), (int) c.rows.size());
        EXPECT_EQ (f->getNumProcessors(), (int) c.rows.size());

        for (int i = 0; i < list.size(); ++i)
        {
            SCOPED_TRACE (c.rows[(size_t) i].first);
            EXPECT_EQ (list[i].type.toString(), juce::String (c.rows[(size_t) i].first));
            EXPECT_EQ (list[i].name, juce::String (c.rows[(size_t) i].second));
            EXPECT_EQ (list[i].index, -1);
            EXPECT_EQ (f->getProcessorTypeIndex (list[i].type), i);
            EXPECT_TRUE (f->allowType (list[i].type));
        }
    }
}

TEST (ModuleCatalogue, TypeStringsMatchExactlyIncludingSpacesAndCase)
{
    EffectProcessorChainFactoryType fx (1, nullptr);
    EnvelopeModulatorFactoryType env (1, 0, nullptr);
    TimeVariantModulatorFactoryType tv (0, nullptr);

    struct Case
    {
        FactoryType* f;
        const char* type;
        int index;
    };

    const Case cases[] = {
        { &fx, "Hardcoded Master FX", 22 },
        { &fx, "HardcodedMasterFX", -1 }, // the display name, not a type
        { &fx, "simplegain", -1 },
        { &fx, "EffectChain", -1 },
        { &env, "Hardcoded Envelope Modulator", 8 },
        { &env, "HardcodedEnvelopeModulator", -1 },
        { &tv, "Hardcoded Timevariant Modulator", 6 },
        { &tv, "HardcodedTimeVariantModulator", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (c.f->getProcessorTypeIndex (juce::Identifier (c.type)), c.index);
        EXPECT_EQ (c.f->allowType (juce::Identifier (c.type)), c.index >= 0);
    }

    EXPECT_EQ (fx.getProcessorTypeIndex (juce::Identifier()), -1);
}

// Records what a factory passed to a creator.
struct CreatorProbe
{
    explicit CreatorProbe (const char* type)
        : registration (juce::Identifier (type),
                        [this] (const ProcessorCreationArgs& a) -> Processor*
                        {
                            ++calls;
                            last = a;
                            return nullptr;
                        })
    {
    }

    int calls = 0;
    ProcessorCreationArgs last;
    ProcessorCreators::ScopedRegistration registration;
};

TEST (ModuleCatalogue, CreationGoesThroughTheRegisteredCreatorWithTheRowsNumbers)
{
    struct Case
    {
        const char* type;
        std::function<std::unique_ptr<FactoryType>()> make;
        int voices;
        int mode;
    };

    const Case cases[] = {
        { "SineSynth", [] { return std::make_unique<ModulatorSynthChainFactoryType> (16, nullptr); }, 16, 0 },
        { "SendContainer", [] { return std::make_unique<ModulatorSynthChainFactoryType> (16, nullptr); }, 1, 0 },
        { "AHDSR", [] { return std::make_unique<EnvelopeModulatorFactoryType> (16, 1, nullptr); }, 16, 1 },
        { "Velocity", [] { return std::make_unique<VoiceStartModulatorFactoryType> (16, 2, nullptr); }, 16, 2 },
        { "LFO", [] { return std::make_unique<TimeVariantModulatorFactoryType> (1, nullptr); }, 0, 1 },
        { "LFO", [] { return std::make_unique<ModulatorChainFactoryType> (16, 1, nullptr); }, 0, 1 },
        { "FlexAHDSR", [] { return std::make_unique<ModulatorChainFactoryType> (16, 1, nullptr); }, 16, 1 },
        { "Random", [] { return std::make_unique<ModulatorChainFactoryType> (16, 2, nullptr); }, 16, 2 },
        { "Transposer", [] { return std::make_unique<MidiProcessorFactoryType> (nullptr); }, 0, 0 },
        { "Arpeggiator", [] { return std::make_unique<MidiProcessorFactoryType> (nullptr); }, 0, 0 },
        { "PolyScriptFX", [] { return std::make_unique<EffectProcessorChainFactoryType> (16, nullptr); }, 16, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        CreatorProbe probe (c.type);
        auto f = c.make();

        f->createProcessor (f->getProcessorTypeIndex (juce::Identifier (c.type)), "New Module");

        ASSERT_EQ (probe.calls, 1);
        EXPECT_EQ (probe.last.id, "New Module");
        EXPECT_EQ (probe.last.numVoices, c.voices);
        EXPECT_EQ (probe.last.modulationMode, c.mode);
    }
}

TEST (ModuleCatalogue, IndexesOutsideTheListAndTypesWithoutCreatorCreateNothing)
{
    CreatorProbe probe ("SimpleGain");
    EffectProcessorChainFactoryType fx (1, nullptr);
    MidiProcessorFactoryType midi (nullptr);

    for (int index : { -1, 26, 1000 })
        EXPECT_EQ (fx.createProcessor (index, "x"), nullptr);

    for (int index : { -1, 12 })
        EXPECT_EQ (midi.createProcessor (index, "x"), nullptr);

    // Listed, but no class registered for it yet.
    ASSERT_FALSE (ProcessorCreators::contains ("Delay"));
    EXPECT_EQ (fx.createProcessor (fx.getProcessorTypeIndex ("Delay"), "x"), nullptr);
    EXPECT_EQ (probe.calls, 0);
}

struct RefuseAll : public FactoryType::Constrainer
{
    bool allowType (const juce::Identifier&) override { return false; }
    juce::String getDescription() const override { return "nothing"; }
};

juce::StringArray allowedNames (const FactoryType& f)
{
    juce::StringArray names;

    for (const auto& e : f.getAllowedTypes())
        names.add (e.name);

    return names;
}

TEST (ModuleCatalogue, ConstrainersNarrowTheOfferButNeverTheCreation)
{
    {
        SCOPED_TRACE ("synth group");
        ModulatorSynthChainFactoryType f (8, nullptr);
        f.setConstrainer (new SynthGroupConstrainer());

        auto names = allowedNames (f);
        EXPECT_EQ (names.size(), 10);

        for (auto* refused :
             { "Container", "Global Modulator Container", "Synthesiser Group", "Macro Modulation Source" })
            EXPECT_FALSE (names.contains (refused)) << refused;

        CreatorProbe probe ("SynthGroup");
        f.createProcessor (f.getProcessorTypeIndex ("SynthGroup"), "Group");
        EXPECT_EQ (probe.calls, 1);
    }

    {
        SCOPED_TRACE ("effects of a synth in a group");
        EffectProcessorChainFactoryType f (8, nullptr);
        f.setConstrainer (new SynthGroupFXConstrainer());

        EXPECT_EQ (allowedNames (f), juce::StringArray ({ "Filter", "Stereo FX", "Polyphonic Script FX", "Polyshape FX",
                                                          "Hardcoded Polyphonic FX" }));
    }

    {
        SCOPED_TRACE ("no MIDI input");
        NoMidiInputConstrainer c;

        for (auto* refused : { "HarmonicFilter", "StereoFX", "PolyshapeFX", "SimpleEnvelope", "FlexAHDSR", "Constant",
                               "EventDataModulator" })
            EXPECT_FALSE (c.allowType (juce::Identifier (refused))) << refused;

        for (auto* allowed : { "SimpleGain", "PolyphonicFilter", "LFO", "MidiController" })
            EXPECT_TRUE (c.allowType (juce::Identifier (allowed))) << allowed;

        ModulatorChainFactoryType f (8, 0, nullptr);
        f.setConstrainer (&c, false);
        EXPECT_EQ (f.getNumProcessors(), 7);

        // The sub-factories follow the chain's constrainer.
        juce::PopupMenu m;
        EXPECT_EQ (f.fillPopupMenu (m, 1), 8);
    }

    EXPECT_EQ (SynthGroupConstrainer().getDescription(), "No container modules");
    EXPECT_EQ (SynthGroupFXConstrainer().getDescription(), "Only Polyphonic FX");
    EXPECT_EQ (NoMidiInputConstrainer().getDescription(), "No voice modulators");
}

struct MenuItem
{
    juce::String path;
    int id;
};

std::vector<MenuItem> flatten (const juce::PopupMenu& m, const juce::String& prefix = {})
{
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            EXPECT_TRUE (item.isEnabled);
            auto sub = flatten (*item.subMenu, prefix + item.text + "/");
            items.insert (items.end(), sub.begin(), sub.end());
        }
        else
        {
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
            items.push_back ({ prefix + item.text, item.itemID });
        }
    }

    return items;
}

TEST (ModuleCatalogue, MenusSortByNameAndMapIdsBackToAllowedRows)
{
    {
        SCOPED_TRACE ("base menu");
        TimeVariantModulatorFactoryType f (0, nullptr);
        juce::PopupMenu m;

        EXPECT_EQ (f.fillPopupMenu (m, 10), 17);

        auto items = flatten (m);
        ASSERT_EQ (items.size(), 7u);

        juce::StringArray texts;
        for (const auto& i : items)
        {
            texts.add (i.path);
            EXPECT_EQ (f.getAllowedTypes()[i.id - 10].name, i.path);
        }

        EXPECT_EQ (texts, juce::StringArray ({ "Global Time Variant Modulator", "HardcodedTimeVariantModulator",
                                               "LFO Modulator", "Macro Control Modulator", "Midi Controller",
                                               "Pitch Wheel Modulator", "Script Time Variant Modulator" }));
    }

    {
        SCOPED_TRACE ("modulator chain menu");
        ModulatorChainFactoryType f (8, 0, nullptr);
        juce::PopupMenu m;

        EXPECT_EQ (f.fillPopupMenu (m, 100), 127);

        for (const auto& i : flatten (m))
        {
            SCOPED_TRACE (i.path);
            const auto group = i.path.upToFirstOccurrenceOf ("/", false, false);

            if (group == "VoiceStart")
                EXPECT_TRUE (i.id >= 100 && i.id <= 108);
            else if (group == "TimeVariant")
                EXPECT_TRUE (i.id >= 109 && i.id <= 115);
            else
                EXPECT_TRUE (group == "Envelopes" && i.id >= 116 && i.id <= 126);

            // An id minus the start is a position in the joined list.
            EXPECT_EQ (f.getAllowedTypes()[i.id - 100].name, i.path.fromFirstOccurrenceOf ("/", false, false));
        }
    }

    {
        SCOPED_TRACE ("midi processor menu");
        MidiProcessorFactoryType f (nullptr);
        juce::PopupMenu m;

        EXPECT_EQ (f.fillPopupMenu (m, 1), 13);

        auto items = flatten (m);
        ASSERT_EQ (items.size(), 12u);

        const char* expected[] = { "Script Processor",
                                   "Transposer",
                                   "MIDI Player",
                                   "Choke Group Processor",
                                   "Hardcoded Scripts/Arpeggiator",
                                   "Hardcoded Scripts/CC Swapper",
                                   "Hardcoded Scripts/Legato with Retrigger",
                                   "Hardcoded Scripts/MIDI CC to Note Generator",
                                   "Hardcoded Scripts/MIDI Channel Filter",
                                   "Hardcoded Scripts/MIDI Channel Setter",
                                   "Hardcoded Scripts/MidiMuter",
                                   "Hardcoded Scripts/Release Trigger" };

        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].path, juce::String (expected[i]));
            EXPECT_EQ (f.getTypeNames()[items[i].id - 1].name, items[i].path.fromLastOccurrenceOf ("/", false, false));
        }
    }

    {
        SCOPED_TRACE ("refuse everything");
        EffectProcessorChainFactoryType f (1, nullptr);
        f.setConstrainer (new RefuseAll());

        juce::PopupMenu m;
        EXPECT_EQ (f.getNumProcessors(), 0);
        EXPECT_EQ (f.fillPopupMenu (m, 42), 42);
        EXPECT_EQ (m.getNumItems(), 0);
    }
}

TEST (ModuleCatalogue, FactoryDeletesOnlyTheConstrainerItOwns)
{
    struct Counted : public RefuseAll
    {
        explicit Counted (int& c) : count (c) {}
        ~Counted() override { ++count; }
        int& count;
    };

    int deleted = 0;
    auto* owned = new Counted (deleted);
    Counted external (deleted);

    {
        EffectProcessorChainFactoryType f (1, nullptr);
        f.setConstrainer (owned);
        f.setConstrainer (owned);
        EXPECT_EQ (deleted, 0);

        f.setConstrainer (&external, false);
        EXPECT_EQ (f.getConstrainer(), &external);
        EXPECT_EQ (deleted, 0);
    }

    // The owned one goes with the factory; the external one is left alone.
    EXPECT_EQ (deleted, 1);
}

} // namespace
} // namespace vezu
