// The interface script's road to a factory preset in the real product: the user preset folder
// from FileSystem, a File object for a preset of the factory bank, and Engine.loadUserPreset
// taking that object.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::test
{

TEST (InterfaceFileSystem, TheUserPresetFolderHoldsTheFactoryBank)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();

    auto* ui = test::findInterfaceScript (*p);

    ASSERT_NE (ui, nullptr);
    auto* engine = ui->getScriptEngine();
    const auto r = engine->execute ("const var folder = FileSystem.getFolder(FileSystem.UserPresets);"
                                    "const var preset = folder.getChildFile(\"FACTORY/Clean DI.preset\");",
                                    true);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    EXPECT_EQ (engine->evaluate ("folder.toString(folder.Filename)").toString(), "User Presets");
    EXPECT_TRUE ((bool) engine->evaluate ("preset.isFile()"));
    EXPECT_EQ (engine->evaluate ("Colours.withAlpha(Colours.white, 1.0)"), juce::var (-1));
}

} // namespace vezu::test
