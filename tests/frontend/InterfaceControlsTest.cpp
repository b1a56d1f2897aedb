// The interface controls of the product: the embedded interface data holds the 26 values the
// presets store (same ids, same types), each a host parameter, with the pictures and the
// preset selector; the interface script starts over them without an error.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptImage.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/data/AudioSampleProcessor.h"
#include "radedodade/containers/OversampleNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace vezu;

// Expands the embedded module tree, searches it depth first for the processor with the ID
// "Interface" and returns its ContentProperties node, whose children describe the components. If
// nothing matches, the returned tree is invalid, so callers check isValid() first.
juce::ValueTree interfaceData()
{
    auto stream = EmbeddedResourceTable::getProductTable().createStream (EmbeddedResourceTable::EmbeddedModuleTree);
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);

    juce::ValueTree tree;
    zstd::ZCompressor<PresetDictionaryProvider> compressor;
    EXPECT_TRUE (compressor.expand (block, tree).wasOk());

    // A lambda held in an auto variable cannot call itself by name, so the recursion goes through
    // a std::function. It is captured by reference and works just as long as this local lives.
    std::function<juce::ValueTree (const juce::ValueTree&)> find = [&find] (const juce::ValueTree& t)
    {
        if (t.hasType ("Processor") && t["ID"].toString() == "Interface")
            return t.getChildWithName ("UIData").getChildWithName ("ContentProperties");

        for (const auto& c : t)
            if (auto found = find (c); found.isValid())
                return found;

        return juce::ValueTree();
    };

    return find (tree);
}

/** Every preset the product ships: the default one and the factory banks. */
juce::Array<juce::File> presetFiles()
{
    const auto product = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR);
    juce::Array<juce::File> files{ product.getChildFile ("DefaultPreset.xml") };
    files.addArray (product.getChildFile ("UserPresets").findChildFiles (juce::File::findFiles, true, "*.preset"));
    return files;
}

} // namespace

// Goes from the presets to the interface data: each stored value must find a component with its
// id, its type and a named host parameter.
TEST (InterfaceControls, TheEmbeddedDataHoldsEveryControlThePresetsStore)
{
    const auto data = interfaceData();
    ASSERT_TRUE (data.isValid());
    EXPECT_EQ (data["DeviceType"].toString(), "Desktop");

    juce::StringArray counts;

    for (const auto* type : { "ScriptSlider", "ScriptButton", "ScriptComboBox", "ScriptImage" })
    {
        int n = 0;

        for (const auto& c : data)
            n += c["type"].toString() == type ? 1 : 0;

        counts.add (type + juce::String (":") + juce::String (n));
    }

    // The 13 sliders, 11 buttons and 3 combo boxes make 27 controls, one more than the 26 values
    // of a preset. The difference is PresetSelector, a combo box with saveInPreset off.
    EXPECT_EQ (counts.joinIntoString (" "), "ScriptSlider:13 ScriptButton:11 ScriptComboBox:3 ScriptImage:9");

    const auto files = presetFiles();
    // Without this floor a wrong folder would leave just the default preset, and the loop would
    // pass with the factory banks unread.
    ASSERT_GT (files.size(), 4);

    for (const auto& file : files)
    {
        const auto preset = juce::ValueTree::fromXml (*juce::parseXML (file));
        const auto content = preset.getChildWithName ("Content");
        ASSERT_EQ (content.getNumChildren(), 26) << file.getFileName();

        for (const auto& control : content)
        {
            const auto component = data.getChildWithProperty ("id", control["id"]);
            ASSERT_TRUE (component.isValid()) << control["id"].toString() << " of " << file.getFileName();
            EXPECT_EQ (component["type"].toString(), control["type"].toString()) << control["id"].toString();
            EXPECT_TRUE ((bool) component["isPluginParameter"]) << control["id"].toString();
            EXPECT_TRUE (component["pluginParameterName"].toString().isNotEmpty()) << control["id"].toString();

            // Every stored value lies inside the control's range.
            if (component["type"].toString() == "ScriptSlider")
            {
                // Only sliders have this check. A combo box may hold a stored value past its list,
                // such as a Mic of 3 for two entries, which the clamping test below deals with.
                // Both ends of the range count as inside.
                const auto v = (double) control["value"];
                EXPECT_TRUE ((double) component["min"] <= v && v <= (double) component["max"])
                    << control["id"].toString() << " " << v << " in " << file.getFileName();
            }
        }
    }

    const auto selector = data.getChildWithProperty ("id", "PresetSelector");
    EXPECT_TRUE ((bool) selector["useCustomPopup"]);
    EXPECT_FALSE ((bool) selector["saveInPreset"]);
    EXPECT_TRUE (selector["items"].toString().contains ("FACTORY::Clean DI"));
    EXPECT_TRUE (selector["items"].toString().contains ("QUORVANE::Deep Sub"));
    // This list is compared whole, unlike the selector's: a third microphone or another order
    // fails here, and the cases of the clamping test depend on both.
    EXPECT_EQ (data.getChildWithProperty ("id", "Mic")["items"].toString(), "DYN7B\nTUBE");
}

TEST (InterfaceControls, TheInterfaceScriptFindsItsControlsAndStartsWithoutAnError)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    auto* interface = test::findInterfaceScript (*p);

    ASSERT_NE (interface, nullptr);
    EXPECT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();

    for (const auto& line : test::drainConsole (*p))
        EXPECT_FALSE (line.contains ("Controls.js")) << line;

    // The components come from the interface data, pictures and labels included.
    auto* content = interface->getContent();
    int images = 0;

    for (int i = 0; i < content->getNumComponents(); ++i)
        images +=
            dynamic_cast<ScriptingApi::Content::ScriptImage*> (content->getComponentByIndex (i)) != nullptr ? 1 : 0;

    EXPECT_EQ (images, 9);
    ASSERT_NE (dynamic_cast<ScriptingApi::Content::ScriptComboBox*> (content->getComponent ("PresetSelector")),
               nullptr);
    EXPECT_TRUE (dynamic_cast<ScriptingApi::Content::ScriptImage*> (content->getComponent ("Background"))->hasImage());
    EXPECT_EQ ((int) interface->getScriptEngine()->evaluate ("Controls.Sag.get(\"numStrips\")"), 64);

    // Each preset's values land on its controls: none is missing and reset to its default.
    for (const auto& file : presetFiles())
    {
        const auto preset = juce::ValueTree::fromXml (*juce::parseXML (file));
        const auto stored = preset.getChildWithName ("Content");
        content->restoreFromValueTree (stored);

        for (const auto& control : stored)
        {
            auto* c = content->getComponent (control["id"].toString());
            ASSERT_NE (c, nullptr) << control["id"].toString();
            EXPECT_EQ (c->getObjectName().toString(), control["type"].toString());
            // The stored number has to come back unchanged, even a Mic of 3 for two entries:
            // restoring the content does not clamp. The clamped values appear when a preset goes
            // through the user preset handler, as in the clamping test.
            EXPECT_NEAR ((double) c->getValue(), (double) control["value"], 1e-9)
                << control["id"].toString() << " of " << file.getFileName();
        }
    }
}

namespace
{

// Returns the first module below the root chain whose id is exactly equal, or null. Spaces count:
// "Parametriq EQ2 " has to be asked for with its trailing space.
Processor* findModule (FrontendProcessor& p, const juce::String& id)
{
    ProcessorIterator<Processor> it (&p.getRootChain());

    while (auto* m = it.getNextProcessor())
        if (m->getId() == id)
            return m;

    return nullptr;
}

// Reads one attribute of a module found by id. A missing module gives NaN, which is near no
// number, so EXPECT_NEAR fails with the message of its case and the table runs on to the next one.
float interfaceControlsAttributeOf (FrontendProcessor& p, const juce::String& id, const juce::String& attribute)
{
    auto* m = findModule (p, id);

    if (m == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    // Text made of digits is taken as the index itself, so "5" reads attribute 5; other text is a
    // name that the module translates to its index.
    const auto index =
        attribute.containsOnly ("0123456789") ? attribute.getIntValue() : m->getParameterIndexForIdentifier (attribute);
    return m->getAttribute (index);
}

// Goes from module to active network to node and gives null as soon as one step fails or has the
// wrong type. The pointer is borrowed from the network and must not outlive it.
radedodade::OversampleBase* oversampleNode (FrontendProcessor& p, const juce::String& moduleId,
                                            const juce::String& nodeId)
{
    auto* holder = dynamic_cast<radedodade::DspNetwork::Holder*> (findModule (p, moduleId));
    auto* network = holder != nullptr ? holder->getActiveNetwork() : nullptr;
    return network != nullptr ? dynamic_cast<radedodade::OversampleBase*> (network->getNodeWithId (nodeId)) : nullptr;
}

ScriptingApi::Content* interfaceContent (FrontendProcessor& p)
{
    auto* s = test::findInterfaceScript (p);
    return s != nullptr ? s->getContent() : nullptr;
}

juce::ValueTree defaultPreset()
{
    const auto file = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR).getChildFile ("DefaultPreset.xml");
    return juce::ValueTree::fromXml (*juce::parseXML (file));
}

// The level at 220 Hz of a quiet tone through the whole chain, once the room has filled (the
// preamp's bias adds a constant part of its own).
double renderedLevel (FrontendProcessor& p)
{
    // 160 blocks of 512 samples are 81920 samples, about 1.7 seconds at 48 kHz. The first 80
    // blocks just let the chain settle; the other 40960 samples are measured.
    constexpr int blockSize = 512, numBlocks = 160;
    p.prepareToPlay (48000.0, blockSize);
    const auto amplitude = juce::Decibels::decibelsToGain (-50.0f);
    double re = 0.0, im = 0.0;
    int count = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);

        // The sample position runs on across blocks as b * blockSize + i, so the tone has no jump
        // in phase at a block edge, which would spread energy to other frequencies.
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i,
                                 amplitude * std::sin (juce::MathConstants<float>::twoPi * 220.0f *
                                                       (float) (b * blockSize + i) / 48000.0f));

        juce::MidiBuffer midi;
        p.processBlock (block, midi);

        if (b >= numBlocks / 2)
            for (int i = 0; i < blockSize; ++i, ++count)
            {
                // Correlating the first output channel with a cosine and a sine of 220 Hz picks
                // out that frequency whatever the delay of the chain. A constant offset nearly
                // cancels over the roughly 188 periods measured.
                const auto phase = juce::MathConstants<double>::twoPi * 220.0 * (b * blockSize + i) / 48000.0;
                re += block.getSample (0, i) * std::cos (phase);
                im += block.getSample (0, i) * std::sin (phase);
            }
    }

    // A sine of amplitude A gives a correlation sum of about A * count / 2, so 2 / count brings it
    // back to A. A tone that passed unchanged would read -50 dB.
    return juce::Decibels::gainToDecibels (2.0 * std::sqrt (re * re + im * im) / count);
}

} // namespace

TEST (InterfaceControls, TheDefaultPresetDrivesTheEffectsAtStart)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    for (const auto& line : test::drainConsole (*p))
        EXPECT_FALSE (line.contains ("Controls.js")) << line;

    struct Case
    {
        const char* module;
        const char* attribute; // a name, or an index for the second equaliser band
        double expected;
        const char* from;
    };

    // Some expected values are worked out here. Pre EQ 3.5 gives 100 * 20^0.35, about 285, with
    // the exponent a tenth of the knob value. Treble and Presence share one attribute and add up
    // to -1.43. Room 0.9 becomes a wet gain of 0.09, about -20.9 dB.
    const Case cases[] = {
        { "Input", "Gain", -4.23, "Input (tied)" },
        { "Output", "Gain", -0.86, "Output (tied)" },
        { "Parametriq EQ1", "0", 3.62, "Bass (tied)" },
        { "Parametriq EQ1", "5", -3.0 + 1.57, "Treble + Presence" },
        { "Parametriq EQ1", "1", 82.73, "Tight off" },
        { "Parametriq EQ1", "6", 1868.0, "Bright off" },
        { "Parametriq EQ2 ", "0", 3.0, "Depth" },
        { "Parametriq EQ2 ", "1", 100.0 * std::pow (20.0, 0.35), "Pre EQ 3.5" },
        { "Parametriq EQ2 ", "2", 0.62, "Fat off" },
        { "Preamp", "Drive", 0.15, "Drive 1.5" },
        { "Preamp", "Level", 0.8, "Power Amp 6" },
        { "UltraEqs", "Ultra Low", 0.0, "Ultra Low (tied)" },
        { "UltraEqs", "UltraHigh", 1.0, "Ultra High (tied)" },
        { "UltraEqs", "MidScoop", 0.0, "Mid Scoop (tied)" },
        { "Dynamics1", "LimiterEnabled", 0.0, "Limiter (tied)" },
        { "Dynamics1", "GateEnabled", 0.0, "Gate" },
        { "Dynamics1", "CompressorEnabled", 1.0, "Sag 3" },
        { "Dynamics1", "CompressorThreshold", -7.2, "Sag 3" },
        { "Dynamics1", "CompressorRatio", 2.2, "Sag 3" },
        { "Output", "Width", 112.0, "Width 5.6" },
        { "CabRm0", "Gain", -100.0, "Cab off" },
        { "CabIr", "DryGain", -100.0, "start-up" },
        { "Convolution Reverb1", "DryGain", 0.0, "Room 0.9" },
        { "Convolution Reverb1", "WetGain", juce::Decibels::gainToDecibels (0.09), "Room 0.9" },
        { "Convolution Reverb1", "Predelay", 6.5, "Room Size 1.3" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (interfaceControlsAttributeOf (*p, c.module, c.attribute), c.expected, 1.0e-3)
            << c.module << " " << c.attribute << " from " << c.from;

    // Preparing the networks keeps what the controls sent them.
    p->prepareToPlay (48000.0, 512);

    // Runs the same table again, so a value that prepareToPlay resets fails here with "prepared"
    // at the end of its message, and not in the first pass.
    for (const auto& c : cases)
        EXPECT_NEAR (interfaceControlsAttributeOf (*p, c.module, c.attribute), c.expected, 1.0e-3)
            << c.module << " " << c.attribute << " from " << c.from << ", prepared";

    // Switches that take a whole module in or out.
    const std::pair<const char*, bool> bypassed[] = { { "Boost", false },
                                                      { "CabIr", true },
                                                      { "ParaSeries", true },
                                                      { "Convolution Reverb1", false },
                                                      { "CalibGain", true } };

    for (const auto& [id, expected] : bypassed)
        EXPECT_EQ (findModule (*p, id)->isBypassed(), expected) << id;

    auto* cabIr = dynamic_cast<AudioSampleProcessor*> (findModule (*p, "CabIr"));
    ASSERT_NE (cabIr, nullptr);
    EXPECT_EQ (cabIr->getFileName(), "{PROJECT_FOLDER}Amp/DYN7B.wav");
}

// Loads the default preset with changed Mic and Oversampling values and follows them to the value
// each control shows, the cabinet file and the oversampling factors in use.
TEST (InterfaceControls, StoredMicAndOversamplingValuesPastTheirListsAreClamped)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* content = interfaceContent (*p);
    ASSERT_NE (content, nullptr);

    auto* cabIr = dynamic_cast<AudioSampleProcessor*> (findModule (*p, "CabIr"));
    ASSERT_NE (cabIr, nullptr);

    p->prepareToPlay (48000.0, 512);
    // The nodes are looked up once and read after each preset load, so the test relies on a load
    // changing the factors of the existing nodes and not building the networks again.
    auto* shaper = oversampleNode (*p, "Preamp", "shaper");
    auto* powerStage = oversampleNode (*p, "PowerAmp", "power_stage");
    ASSERT_NE (shaper, nullptr);
    ASSERT_NE (powerStage, nullptr);

    // Stored presets hold mics 1 ... 3 for a list of two, oversampling 1 ... 3 for three entries.
    // The shown oversampling sets the power amp's factor and the preamp's one step above it.
    struct Case
    {
        double mic, oversampling;
        int micShown, oversamplingShown;
        const char* file;
        int preampFactor, powerAmpFactor;
    };

    // The mic is clamped to 1 ... 2 and oversampling to 1 ... 3: 7 and 9 show as 2 and 3, and 0
    // shows as 1. Shown steps 1, 2 and 3 give the power amp 1, 2 and 4 and the preamp 1, 4 and 8,
    // so at step 1 both run at 1.
    const Case cases[] = {
        { 3.0, 3.0, 2, 3, "TUBE", 8, 4 }, { 1.0, 1.0, 1, 1, "DYN7B", 1, 1 }, { 2.0, 0.0, 2, 1, "TUBE", 1, 1 },
        { 7.0, 9.0, 2, 3, "TUBE", 8, 4 }, { 0.0, 2.0, 1, 2, "DYN7B", 4, 2 },
    };

    for (const auto& c : cases)
    {
        auto preset = defaultPreset();
        auto stored = preset.getChildWithName ("Content");
        // A ValueTree is a handle to shared data, so writing through stored changes preset, which
        // is what gets loaded. The null is the undo manager: the change is not recorded.
        stored.getChildWithProperty ("id", "Mic").setProperty ("value", c.mic, nullptr);
        stored.getChildWithProperty ("id", "Oversampling").setProperty ("value", c.oversampling, nullptr);
        p->getUserPresetHandler().loadUserPresetFromValueTree (preset, {});

        SCOPED_TRACE (juce::String (c.mic) + " / " + juce::String (c.oversampling));
        EXPECT_EQ ((int) content->getComponent ("Mic")->getValue(), c.micShown);
        EXPECT_EQ ((int) content->getComponent ("Oversampling")->getValue(), c.oversamplingShown);
        EXPECT_EQ (cabIr->getFileName(), "{PROJECT_FOLDER}Amp/" + juce::String (c.file) + ".wav");
        EXPECT_EQ (shaper->getFactorInUse(), c.preampFactor);
        EXPECT_EQ (powerStage->getFactorInUse(), c.powerAmpFactor);
    }
}

TEST (InterfaceControls, TheInputKnobChangesTheRenderedLevelByItsDecibels)
{
    // A quiet tone stays below the drive's and the compressor's knees: the chain is linear
    // enough that the output follows the input gain.
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* content = interfaceContent (*p);
    ASSERT_NE (content, nullptr);

    const auto atStart = renderedLevel (*p);

    auto* host = content->getScriptProcessor();
    const auto index = host->getControlIndex ("Input");
    ASSERT_GE (index, 0);
    // Sets -4.23 + 6 = 1.77, six decibels above the start value. The module's Gain must follow
    // almost exactly, while the rendered level has half a decibel of room, since the chain is not
    // perfectly linear.
    host->setControlValue (index, -4.23f + 6.0f);

    EXPECT_NEAR (interfaceControlsAttributeOf (*p, "Input", "Gain"), 1.77, 1.0e-4);
    EXPECT_NEAR (renderedLevel (*p) - atStart, 6.0, 0.5);
}

TEST (InterfaceControls, HostParameterDefaultsAreTheDefaultPresetsValues)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    auto find = [&p] (const juce::String& name)
    {
        for (auto* candidate : p->getParameters())
            if (candidate->getName (64) == name)
                return candidate;

        return (juce::AudioProcessorParameter*) nullptr;
    };

    // Normalised over each control's range: 0 ... 10, a switch, two mics, three oversampling steps.
    const std::pair<const char*, float> cases[] = {
        { "Drive", 0.15f }, { "Ultra High", 1.0f }, { "Ultra Low", 0.0f }, { "Mic", 0.0f }, { "Oversampling", 0.5f },
    };

    // The expected numbers are (value - min) / (max - min): Drive 1.5 on 0 ... 10 is 0.15, Mic 1
    // on 1 ... 2 is 0, and Oversampling 2 on 1 ... 3 is 1 / 2 = 0.5.
    for (const auto& [name, expected] : cases)
    {
        auto* parameter = find (name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_NEAR (parameter->getDefaultValue(), expected, 1.0e-5f) << name;
        EXPECT_NEAR (parameter->getValue(), expected, 1.0e-5f) << name << " starts at its default";
    }

    // A decibel knob's skewed range: the text tells the value.
    auto* input = find ("Input");
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getText (input->getDefaultValue(), 64), input->getText (input->getValue(), 64));
    EXPECT_TRUE (input->getText (input->getDefaultValue(), 64).startsWith ("-4.2 dB"))
        << input->getText (input->getDefaultValue(), 64);
}
