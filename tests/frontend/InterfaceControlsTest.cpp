// The interface controls of the product: the embedded interface data holds the 26 values the
// presets store (same ids, same types), each a host parameter, with the pictures and the
// preset selector; the interface script starts over them without an error.

#include "FrontendTestSupport.h"

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptImage.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace vezu;

juce::ValueTree interfaceData()
{
    auto stream = EmbeddedResourceTable::getProductTable().createStream (EmbeddedResourceTable::ModuleTree);
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);

    juce::ValueTree tree;
    zstd::ZCompressor<PresetDictionaryProvider> compressor;
    EXPECT_TRUE (compressor.expand (block, tree).wasOk());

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

    EXPECT_EQ (counts.joinIntoString (" "), "ScriptSlider:13 ScriptButton:11 ScriptComboBox:3 ScriptImage:13");

    const auto files = presetFiles();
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
    EXPECT_EQ (data.getChildWithProperty ("id", "Mic")["items"].toString(), "DYN7B\nTUBE");
}

TEST (InterfaceControls, TheInterfaceScriptFindsItsControlsAndStartsWithoutAnError)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    JavascriptMidiProcessor* interface = nullptr;
    ProcessorIterator<JavascriptMidiProcessor> it (&p->getRootChain());

    while (auto* s = it.getNextProcessor())
        if (s->getId() == "Interface")
            interface = s;

    ASSERT_NE (interface, nullptr);
    EXPECT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();

    for (const auto& line : test::drainConsole (*p))
        EXPECT_FALSE (line.contains ("Controls.js")) << line;

    // The components come from the interface data, pictures and labels included.
    auto* content = interface->getScriptingContent();
    int images = 0;

    for (int i = 0; i < content->getNumComponents(); ++i)
        images += dynamic_cast<ScriptingApi::Content::ScriptImage*> (content->getComponent (i)) != nullptr ? 1 : 0;

    EXPECT_EQ (images, 13);
    ASSERT_NE (dynamic_cast<ScriptingApi::Content::ScriptComboBox*> (content->getComponentWithName ("PresetSelector")),
               nullptr);
    EXPECT_TRUE (
        dynamic_cast<ScriptingApi::Content::ScriptImage*> (content->getComponentWithName ("Background"))->hasImage());
    EXPECT_EQ ((int) interface->getScriptEngine()->evaluate ("Controls.Sag.get(\"numStrips\")"), 64);

    // Each preset's values land on its controls: none is missing and reset to its default.
    for (const auto& file : presetFiles())
    {
        const auto preset = juce::ValueTree::fromXml (*juce::parseXML (file));
        const auto stored = preset.getChildWithName ("Content");
        content->restoreFromValueTree (stored);

        for (const auto& control : stored)
        {
            auto* c = content->getComponentWithName (control["id"].toString());
            ASSERT_NE (c, nullptr) << control["id"].toString();
            EXPECT_EQ (c->getObjectName().toString(), control["type"].toString());
            EXPECT_NEAR ((double) c->getValue(), (double) control["value"], 1e-9)
                << control["id"].toString() << " of " << file.getFileName();
        }
    }
}
