// What the start-up hands the main controller: the project's fonts and include scripts.

#include "FrontendTestSupport.h"

TEST (FrontendServices, TheProjectsFontsAndIncludeScriptsReachTheMainController)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();

    // Lato Regular and Bold with their ids, Lato Black named by its typeface.
    EXPECT_EQ (processor->getNumCustomFonts(), 3);
    const auto regular = processor->findCustomTypeface ("regular");
    ASSERT_NE (regular, nullptr);
    EXPECT_EQ (regular->getName(), "Lato");
    EXPECT_EQ (processor->getFontFromString ("regular", 16.0f).getTypefacePtr(), regular);
    EXPECT_EQ (processor->getFontFromString ("Default", 16.0f).getHeight(), processor->getGlobalFont().getHeight());

    const auto scripts = processor->getExternalScriptData();
    ASSERT_GT (scripts.getNumChildren(), 0);
    const auto name = scripts.getChild (0)["FileName"].toString();
    EXPECT_EQ (processor->getEmbeddedScriptContent (name), scripts.getChild (0)["Content"].toString());
}
