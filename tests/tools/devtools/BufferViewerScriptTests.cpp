// The buffer viewer on a buffer of a compiled script: the graph it plots, its picture against
// the reference, and the entry found again after the script is compiled anew.

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedInterface.h"
#include "support/TestPaths.h"
#include "tools/devtools/BufferViewer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{

/** The debug entries of a module's script engine. */
struct ScriptEntriesProvider : ApiProviderBase
{
    // The module is held by reference and has to outlive the provider.
    explicit ScriptEntriesProvider (JavascriptProcessor& m) : module (m) {}

    // Count and entries are asked from the module's current engine on each call, so the provider
    // needs no update after the script is compiled anew.
    int getNumEntries() override { return module.getScriptEngine()->getNumDebugObjects(); }
    DebugInformationBase::Ptr getEntry (int index) override
    {
        return module.getScriptEngine()->getDebugInformation (index);
    }

    JavascriptProcessor& module;
};

struct ScriptEntriesHolder : ApiProviderBase::Holder
{
    explicit ScriptEntriesHolder (JavascriptProcessor& m) : provider (m) {}

    ApiProviderBase* getProvider() override { return &provider; }

    ScriptEntriesProvider provider;
};

juce::String decayingSineScript (int size, double period)
{
    // The script fills a buffer with a sine of the given period in samples, times a line that
    // falls from 1 towards 0 at the end. The constant's name, data, is what the test looks for
    // among the debug entries.
    return "const var data = Buffer.create(" + juce::String (size) + ");\n" + "for (var i = 0; i < " +
           juce::String (size) + "; i++)\n" + "    data[i] = Math.sin(6.283185307179586 * i / " +
           juce::String (period) + ") * (1.0 - i / " + juce::String (size) + ".0);\n";
}

} // namespace

TEST (BufferViewerOnAScript, ABufferOfACompiledScriptIsPlottedAndMatchesItsReference)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, decayingSineScript (512, 128.0));

    ScriptEntriesHolder holder (module);
    auto& provider = holder.provider;
    DebugInformationBase::Ptr entry;

    // Entries may be null and are skipped. The loop runs to the end, so the last entry named data
    // would be taken.
    for (int i = 0; i < provider.getNumEntries(); ++i)
        if (auto e = provider.getEntry (i); e != nullptr && e->getCodeToken() == "data")
            entry = e;

    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (BufferViewer::containsPlottableData (entry->getVariantCopy(), false));

    BufferViewer viewer (entry.get(), &holder);
    viewer.setSize (480, 300);
    // The viewer plots in its timer callback. Calling it directly keeps the test independent of a
    // running message loop.
    viewer.timerCallback();

    auto& data = viewer.getDataViewer();
    ASSERT_EQ (data.getNumEntries(), 1);
    const auto* graph = data.getEntry (0);
    EXPECT_EQ (graph->name, "data");
    ASSERT_EQ (graph->numSamples, 512u);
    // Sample 32 is a quarter of the period of 128, where the sine is 1, so the value is 1 - 32 /
    // 512 = 0.9375.
    EXPECT_NEAR (graph->data[32], std::sin (6.283185307179586 * 32.0 / 128.0) * (1.0 - 32.0 / 512.0), 1.0e-6);

    const auto img = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("devtools"), "buffer-viewer-script",
                            0.002, 24, 1);

    // Compiled anew with a shorter buffer, the script's entry is found again by its name.
    compileScript (module, decayingSineScript (256, 32.0));
    holder.notifyComponentsRebuilt();
    // The notice only finds the entry and marks the viewer dirty; the graph changes with the next
    // timer callback.
    EXPECT_TRUE (viewer.isDirty());
    viewer.timerCallback();
    ASSERT_EQ (data.getNumEntries(), 1);
    // The graph is asked for again, since the pointer taken before the second compile may no
    // longer be current.
    EXPECT_EQ (data.getEntry (0)->numSamples, 256u);
    EXPECT_EQ (data.getTotalLength(), 256.0);
}

} // namespace vezu::test
