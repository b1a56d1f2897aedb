/*
 * Checks the embedded typefaces and how the main controller loads custom fonts, resolves font
 * descriptions and measures text. The controller tests hand a tree of fonts to loadCustomFonts and
 * then query by id, typeface name or style words. Faces are mostly compared by pointer, because a
 * system font of the same name would pass a comparison by name.
 */
#include "engine/EngineTestSupport.h"
#include "engine/MainController.h"
#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

namespace
{

// Builds the tree that loadCustomFonts takes: one child per pair with the bytes of a font file,
// then one child without data. The face only selects the file: the embedded bold picks Lato Bold,
// and any other face picks Lato Regular. Both files have to be installed at the paths below.
juce::ValueTree fontTree (std::initializer_list<std::pair<const char*, juce::Typeface::Ptr>> fonts)
{
    juce::ValueTree tree ("CustomFonts");

    for (const auto& [id, face] : fonts)
    {
        juce::ValueTree child ("Font");
        juce::MemoryOutputStream out;

        // The embedded files themselves: the same bytes the product's fonts come from.
        const auto file = face == EmbeddedTypefaces::getUIBold()
                              ? juce::File ("/usr/share/fonts/truetype/lato/Lato-Bold.ttf")
                              : juce::File ("/usr/share/fonts/truetype/lato/Lato-Regular.ttf");
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        child.setProperty ("Data", data, nullptr);

        // A null id leaves the property out altogether, so the loader has to name the entry by its
        // typeface.
        if (id != nullptr)
            child.setProperty ("FontId", id, nullptr);

        tree.appendChild (child, nullptr);
    }

    // Appended whatever the caller passes, so that each tree built here also holds an entry the
    // loader must skip.
    juce::ValueTree noData ("Font");
    noData.setProperty ("FontId", "nodata", nullptr);
    tree.appendChild (noData, nullptr);
    return tree;
}

} // namespace

TEST (EmbeddedTypefaces, AllFourAreBuiltInAndKeepTheirTypefaceAcrossHeights)
{
    const juce::Typeface::Ptr faces[] = { EmbeddedTypefaces::getUIRegular(), EmbeddedTypefaces::getUIBold(),
                                          EmbeddedTypefaces::getMonoRegular(), EmbeddedTypefaces::getMonoBold() };

    // Fatal on null, since the checks below dereference the faces.
    for (const auto& f : faces)
        ASSERT_NE (f, nullptr);

    EXPECT_EQ (faces[0]->getName(), "Lato");
    EXPECT_EQ (faces[1]->getStyle(), "Bold");
    EXPECT_EQ (faces[2]->getName(), "Source Code Pro");
    // A second call returns the same object, which is what makes comparing pointers meaningful in
    // these tests.
    EXPECT_EQ (EmbeddedTypefaces::getUIRegular(), faces[0]);

    // Monospace: every printable character has the same advance.
    EXPECT_FLOAT_EQ (faces[2]->getStringWidth ("i"), faces[2]->getStringWidth ("W"));

    const juce::Font font (faces[0]);
    // A change of height must keep the face and not start a new lookup by name.
    EXPECT_EQ (font.withHeight (31.0f).getTypefacePtr(), faces[0]);
}

// A bold text of the interface is drawn in the embedded bold, not the system's face of the name.
TEST (EmbeddedTypefaces, TheBoldOfTheInterfaceFamiliesIsTheEmbeddedBold)
{
    const auto uiBold = EmbeddedTypefaces::getUIBold(), monoBold = EmbeddedTypefaces::getMonoBold();

    // The table can hold raw pointers because uiBold and monoBold above keep both faces alive
    // while it is in use.
    const struct
    {
        const char* what;
        juce::Font font;
        juce::Typeface* expected;
    } cases[] = {
        { "the default sans-serif", juce::Font (14.0f), uiBold.get() },
        { "Lato by name", juce::Font ("Lato", 13.0f, juce::Font::plain), uiBold.get() },
        { "Lato by name, asked bold", juce::Font ("Lato", 13.0f, juce::Font::bold), uiBold.get() },
        { "the embedded regular", EmbeddedTypefaces::getUIFont (false, 17.0f), uiBold.get() },
        { "the embedded monospace", juce::Font (EmbeddedTypefaces::getMonoRegular()).withHeight (12.0f),
          monoBold.get() },
    };

    for (const auto& c : cases)
    {
        const auto b = EmbeddedTypefaces::boldOf (c.font);
        EXPECT_EQ (b.getTypefacePtr().get(), c.expected) << c.what;
        // The face is exchanged, but the height of the incoming font must carry over: 17 stays 17.
        EXPECT_FLOAT_EQ (b.getHeight(), c.font.getHeight()) << c.what;
    }

    // Another family is made bold the usual way, and an underline stays.
    const juce::Font other ("DejaVu Sans Mono", 12.0f, juce::Font::underlined);
    const auto b = EmbeddedTypefaces::boldOf (other);
    EXPECT_EQ (b.getTypefaceName(), "DejaVu Sans Mono");
    EXPECT_TRUE (b.isBold());
    // The underline is checked on an embedded family, where the face is swapped for another one
    // and a style flag could get lost on the way.
    EXPECT_TRUE (
        EmbeddedTypefaces::boldOf (EmbeddedTypefaces::getUIFont (false, 14.0f).withStyle (juce::Font::underlined))
            .isUnderlined());
}

TEST (MainControllerFonts, DescriptionsResolveToCustomFacesOrTheGlobalFont)
{
    test::HeadlessMainController mc;
    mc.loadCustomFonts (fontTree ({ { "regular", EmbeddedTypefaces::getUIRegular() },
                                    { "bold", EmbeddedTypefaces::getUIBold() },
                                    { nullptr, EmbeddedTypefaces::getUIRegular() } }));

    // Two entries with ids, one named by its typeface; the child without data is skipped.
    ASSERT_EQ (mc.getNumCustomFonts(), 3);
    const auto regular = mc.findCustomTypeface ("regular");
    const auto bold = mc.findCustomTypeface ("bold");
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    // Two lookups of one name must give the same object.
    EXPECT_EQ (mc.findCustomTypeface ("Lato"), mc.findCustomTypeface ("Lato"));
    EXPECT_EQ (mc.findCustomTypeface ("nodata"), nullptr);

    // Set before the table is built, because the "Default" row takes its face and its height from
    // the global font.
    mc.changeGlobalFont ("bold");
    const auto global = mc.getGlobalFont();

    // height is what the caller asks for and expectedHeight what the font must have; the two
    // differ only in the "Default" row.
    struct Case
    {
        const char* description;
        float height;
        juce::Typeface::Ptr face; // null: only the style is checked
        bool isBold, isItalic;
        float expectedHeight;
    };

    // "Default" ignores the requested 30 and keeps the global height, which is 14 here. Style
    // words after a family name turn into flags, so "Lato Italic Bold" is both bold and italic. An
    // unknown name still gives a font, plain and at the requested 9.
    const Case cases[] = {
        { "regular", 20.0f, regular, false, false, 20.0f },
        // The Bold face itself: bold by its style, not made bold.
        { "bold", 11.0f, bold, true, false, 11.0f },
        { "Default", 30.0f, global.getTypefacePtr(), true, false, global.getHeight() },
        { "Lato", 12.0f, nullptr, false, false, 12.0f },
        { "Lato Bold", 12.0f, nullptr, true, false, 12.0f },
        { "Lato Italic Bold", 12.0f, nullptr, true, true, 12.0f },
        { "No Such Font", 9.0f, nullptr, false, false, 9.0f },
    };

    for (const auto& c : cases)
    {
        const auto f = mc.getFontFromString (c.description, c.height);

        if (c.face != nullptr)
        {
            EXPECT_EQ (f.getTypefacePtr(), c.face) << c.description;
        }

        EXPECT_EQ (f.isBold(), c.isBold) << c.description;
        EXPECT_EQ (f.isItalic(), c.isItalic) << c.description;
        EXPECT_FLOAT_EQ (f.getHeight(), c.expectedHeight) << c.description;
    }

    // Choosing a custom global font gives height 14; clearing the choice below brings back the
    // default of 13.
    EXPECT_FLOAT_EQ (global.getHeight(), 14.0f);
    EXPECT_EQ (global.getTypefacePtr(), bold);
    mc.changeGlobalFont ({});
    EXPECT_FLOAT_EQ (mc.getGlobalFont().getHeight(), 13.0f);

    // The list already holds "bold", so filling it must not add that name twice. The others follow
    // in the order they were loaded.
    juce::StringArray names ("bold");
    mc.fillCustomFontNames (names);
    EXPECT_EQ (names.joinIntoString (","), "bold,regular,Lato");
}

TEST (MainControllerFonts, BytesThatHoldNoFontGiveAnEntryWithoutATypeface)
{
    test::HeadlessMainController mc;
    juce::ValueTree tree ("CustomFonts");
    juce::ValueTree child ("Font");
    const char notAFont[] = "no font in here";
    // sizeof counts the terminator, so this is 16 bytes of data that hold no font. Unlike a child
    // with no data at all, such an entry is counted, but its id finds no typeface.
    child.setProperty ("Data", juce::MemoryBlock (notAFont, sizeof (notAFont)), nullptr);
    child.setProperty ("FontId", "damaged", nullptr);
    tree.appendChild (child, nullptr);

    mc.loadCustomFonts (tree);
    EXPECT_EQ (mc.getNumCustomFonts(), 1);
    EXPECT_EQ (mc.findCustomTypeface ("damaged"), nullptr);
    // Asking for the damaged font by its id still gives a usable font at the requested height.
    EXPECT_FLOAT_EQ (mc.getFontFromString ("damaged", 12.0f).getHeight(), 12.0f);
}

TEST (MainControllerFonts, TextWidthsSumTheTableAndNeverReadPastIt)
{
    // The slots start at zero, so only "A", "B" and slot 31 can add a width.
    std::array<float, CustomFontWidthTable::numSlots> widths{};
    widths['A'] = 0.6f;
    widths['B'] = 0.7f;
    widths[31] = 0.25f;
    const CustomFontWidthTable table ("Test", widths);

    // (0.6 + 0.05 + 0.7 + 0.05) * 10 = 14: the kerning is added for each character, the last one
    // included, before the height scales the sum.
    EXPECT_FLOAT_EQ (MainController::getStringWidthFromWidthTable (table, "AB", 10.0f, 0.05f), 14.0f);
    EXPECT_FLOAT_EQ (MainController::getStringWidthFromWidthTable (table, "", 10.0f, 0.05f), 0.0f);
    // A control character counts as slot 31.
    EXPECT_FLOAT_EQ (MainController::getStringWidthFromWidthTable (table, "\t", 4.0f, 0.0f), 1.0f);
    // Characters above 127 (here 128, 255 and one beyond the low byte) add the kerning only.
    EXPECT_FLOAT_EQ (MainController::getStringWidthFromWidthTable (
                         table, juce::CharPointer_UTF8 ("\xc2\x80\xc3\xbf\xc4\x81"), 2.0f, 0.5f),
                     3.0f);

    test::HeadlessMainController mc;
    mc.loadCustomFonts (fontTree ({ { "regular", EmbeddedTypefaces::getUIRegular() } }));
    const auto face = EmbeddedTypefaces::getUIRegular();
    // The typeface measures at height 1, hence the factor of 10. Adding the letters one by one
    // keeps pair kerning out of the expected value.
    const auto expected = (face->getStringWidth ("A") + face->getStringWidth ("B")) * 10.0f;

    EXPECT_FLOAT_EQ (mc.measureTextWidth ("regular", "AB", 10.0f, 0.0f), expected);
    EXPECT_FLOAT_EQ (mc.measureTextWidth ("Lato", "AB", 10.0f, 0.0f), expected);
    // An unknown name measures with the default font, the engine's Lato Regular.
    EXPECT_FLOAT_EQ (mc.measureTextWidth ("Unknown", "AB", 10.0f, 0.0f), expected);
    // Beyond ASCII the typeface measures: an e with acute accent is about as wide as an e.
    EXPECT_NEAR (mc.measureTextWidth ("regular", juce::CharPointer_UTF8 ("\xc3\xa9"), 10.0f, 0.0f),
                 face->getStringWidth ("e") * 10.0f, 0.05f);
}

} // namespace vezu
