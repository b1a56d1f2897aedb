// The main controller's provider of style-sheet fonts, imports and images.

#include "support/ModuleHostFixtures.h"
#include "ui/css/ControlledDataProvider.h"
#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace vezu
{

// Calls the provider directly and then through the at-rules of a parsed sheet, checking that a
// font takes its typeface from the controller whatever file is named, and that an import or an
// absent image yields an empty result, not an error.
TEST (ControlledDataProvider, FontsComeFromTheControllerAndImportsDoNothing)
{
    test::BareModuleHost mc;
    ControlledDataProvider provider (*mc.controller());

    EXPECT_EQ (provider.loadFont ("Default", "ignored.ttf").getTypefaceName(), mc.getGlobalFont().getTypefaceName());
    EXPECT_TRUE (provider.importStyleSheet ("base.css").isEmpty());
    EXPECT_TRUE (provider.loadImage ("{PROJECT_FOLDER}missing.png").isNull());
    EXPECT_TRUE (provider.loadImage ("").isNull());

    simple_css::Parser p (
        "@import 'base.css'; @font-face { font-family: Default; src: url(x.ttf); } div { color: red; }");
    p.parse();
    auto css = p.getCSSValues();
    EXPECT_TRUE (css.performAtRules (&provider).wasOk());
    EXPECT_EQ (css.getRules().size(), 3); // the import stays
    // Performing the rules attaches the loaded font to the last rule.
    EXPECT_EQ (css.getRules().getLast()->customFonts.size(), 1);
}

} // namespace vezu
