// Dialog assets: types by file name, ids, "${id}" lookups, embedded payloads, pictures and fonts
// from the bytes, writing to files, and the compressed bundle with its description block read
// back.

#include "dialogs/multipage/State.h"

#include "pools/compression/ZCompressor.h"

#include <gtest/gtest.h>

using namespace vezu::multipage;

namespace
{
juce::var assetJson (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// Uses EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
// function that returns one. A failed compression is recorded and the test goes on with whatever
// is in the block.
juce::MemoryBlock compressed (const juce::MemoryBlock& plain)
{
    juce::MemoryBlock out;
    EXPECT_TRUE (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (plain, out).wasOk());
    return out;
}

juce::MemoryBlock bytes (const char* text)
{
    // Leaves out the terminating zero, so bytes ("x") holds one byte and bytes ("ab") two. The
    // payload tests below count on these exact sizes.
    return juce::MemoryBlock (text, strlen (text));
}

// Sends the content through the same path as a real embedded payload: compress, then let
// fromCompressedData expand it. The id also forms the file name, so "logo" becomes
// "/some/dir/logo.txt", which the lookup by file name and the file names in the bundle rely on.
Asset::Ptr embedded (const char* id, Asset::Type t, const char* content, int os = OperatingSystemCode::everySystem)
{
    auto packed = compressed (bytes (content));
    auto a = Asset::fromCompressedData (packed, t, juce::String ("/some/dir/") + id + ".txt", id);
    // Set after the load, because fromCompressedData picks a system code itself: a payload of the
    // single byte "x" comes back as left out.
    a->os = os;
    return a;
}

TEST (DialogAsset, TypesByFileName)
{
    // Pins the odd corners as well as the plain ones. "photo.PNG" is still an image, while
    // "notes.TXT" falls back to File, so upper case is not treated alike for the two kinds. The
    // dot in the folder "v1.2" must not pass for the start of an extension, with either kind of
    // slash.
    const struct
    {
        const char* path;
        Asset::Type type;
    } cases[] = {
        { "/x/photo.PNG", Asset::Image },
        { "/x/a.jpeg", Asset::Image },
        { "b.gif", Asset::Image },
        { "/x/notes.txt", Asset::Text },
        { "/x/notes.TXT", Asset::File },
        { "readme.md", Asset::Text },
        { "code.js", Asset::Text },
        { "page.html", Asset::Text },
        { "f.ttf", Asset::Font },
        { "f.otf", Asset::Font },
        { "s.css", Asset::CSS },
        { "a.zip", Asset::Archive },
        { "/x/v1.2/noext", Asset::File },
        { "C:\\v1.2\\noext", Asset::File },
        { "", Asset::File },
        { "data.bin", Asset::File },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Asset::getTypeFromFile (c.path), c.type) << c.path;
}

TEST (DialogAsset, IdsFromPaths)
{
    // The number is a polynomial in 101 over the character codes: 97 * 101 * 101 + 98 * 101 + 99 =
    // 989497 + 9898 + 99 = 999494. Another hash would give existing files new ids and break
    // references stored with the old ones.
    EXPECT_EQ (Asset::createIdFromPath ("abc"), "asset_999494");
    EXPECT_EQ (Asset::createIdFromPath ("/a/b.png"), Asset::createIdFromPath ("/a/b.png"));
    // Paths that differ only in case get different ids.
    EXPECT_NE (Asset::createIdFromPath ("/a/b.png"), Asset::createIdFromPath ("/a/B.png"));

    // Long paths wrap around as unsigned 64-bit numbers.
    const auto id = Asset::createIdFromPath (juce::String::repeatedString ("z", 200));
    EXPECT_TRUE (id.startsWith ("asset_"));
    // The prefix is six characters long, so this looks at the number alone. A sum printed as a
    // signed value could start with a minus sign, which is not in the list of digits.
    EXPECT_TRUE (id.substring (6).containsOnly ("0123456789"));
}

TEST (DialogAsset, EmbeddedPayloads)
{
    // Bytes that do not expand as zstd are taken over as they are instead of being refused.
    auto notZstd = bytes ("plain bytes");
    const auto a = Asset::fromCompressedData (notZstd, Asset::File, "f.bin", "f");
    EXPECT_EQ (a->data, bytes ("plain bytes"));
    EXPECT_EQ (a->os, OperatingSystemCode::everySystem);

    // Two bytes are enough to count as real content; compare the single byte below.
    auto two = compressed (bytes ("ab"));
    EXPECT_EQ (Asset::fromCompressedData (two, Asset::File, "", "two")->os, OperatingSystemCode::everySystem);

    // One expanded byte marks an asset whose content was left out for this system. The asset still
    // exists and can be looked up, but its os code says that there is nothing to write.
    auto one = compressed (bytes ("x"));
    const auto leftOut = Asset::fromCompressedData (one, Asset::File, "", "one");
    EXPECT_EQ (leftOut->os, OperatingSystemCode::leftOut);
    // The block passed in is changed: it went in compressed and now holds the one plain byte. A
    // caller that needs the compressed form afterwards has to keep a copy.
    EXPECT_EQ (one.getSize(), 1u) << "expanded in place";

    juce::TemporaryFile target;

    // writeToFile reports a left-out asset by throwing a juce::Result, not by returning false, so
    // code that only tests the return value does not catch this case.
    try
    {
        leftOut->writeToFile (target.getFile());
        FAIL() << "a left-out asset was written";
    }
    catch (const juce::Result& r)
    {
        EXPECT_EQ (r.getErrorMessage(), "Trying to access an asset that isn't included in the current OS");
    }

    // Every system and this one write; Windows' code is another system here.
    for (const auto os : { OperatingSystemCode::everySystem, OperatingSystemCode::currentSystem })
    {
        auto big = Asset::Ptr (new Asset());
        big->os = os;
        big->data.setSize (20000);
        big->data.fillWith (7);
        std::atomic<double> progress{ 0 };
        EXPECT_TRUE (big->writeToFile (target.getFile(), &progress));
        // Both rounds write to the same file. Still 20000 bytes after the second one means that
        // the old content is replaced; appending would give 40000.
        EXPECT_EQ (target.getFile().getSize(), 20000);
        // The progress pointer is optional, as the call for the left-out asset shows. Only a value
        // past one half is asked for here, not an exact 1.0 at the end.
        EXPECT_GT (progress.load(), 0.5);
    }

    Asset windowsOnly;
    windowsOnly.os = OperatingSystemCode::windows;
    EXPECT_FALSE (windowsOnly.isAvailableOnThisSystem());
}

TEST (DialogAsset, PicturesAndFontsFromTheBytes)
{
    auto pngOf = [] (juce::Colour c, int width)
    {
        juce::Image picture (juce::Image::ARGB, width, 10, true);
        // Colours only the left 10 by 10 pixels and leaves the rest transparent. Pixel (5, 5) then
        // proves the colour and pixel (15, 5) proves that the alpha channel survived the PNG.
        picture.clear ({ 0, 0, 10, 10 }, c);
        juce::MemoryOutputStream out;
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        return out.getMemoryBlock();
    };

    auto assetOf = [] (Asset::Type t, const juce::MemoryBlock& data)
    {
        Asset::Ptr a = new Asset();
        a->type = t;

        if (!data.isEmpty()) // JUCE's assignment hands memcpy a null source for an empty block
            a->data = data;

        return a;
    };

    const auto png = pngOf (juce::Colours::red, 20);
    juce::MemoryBlock ttf;
    // Needs this font installed on the machine; the test stops here when the file can't be read.
    ASSERT_TRUE (juce::File ("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").loadFileAsData (ttf));

    const auto image = assetOf (Asset::Image, png);
    const auto first = image->toImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (20, 10));
    EXPECT_EQ (first.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_EQ (first.getPixelAt (15, 5).getAlpha(), 0);
    // Compares the pixel data objects by address, so a second decoding with equal pixels would
    // fail.
    EXPECT_EQ (image->toImage().getPixelData(), first.getPixelData()) << "asked again: the cached picture";

    // New bytes in the asset (a file read again) are a picture of their own, wherever they lie.
    image->data = pngOf (juce::Colours::blue, 30);
    // A picture left over from the cache would still be 20 wide and red.
    EXPECT_EQ (image->toImage().getWidth(), 30);
    EXPECT_EQ (image->toImage().getPixelAt (5, 5), juce::Colours::blue);

    // The fallback that toFont must return for whatever is no usable font: the default typeface at
    // height 13.
    const juce::Font plain (13.0f);

    // The same png and ttf bytes stand under several types, so the table shows that type and
    // content must both fit: picture bytes in a Text asset give no picture, and font bytes in a
    // CSS asset give no font. A PNG cut in half must give a null image, not the rows that could
    // still be decoded.
    const struct
    {
        const char* name;
        Asset::Type type;
        juce::MemoryBlock data;
        bool isPicture;
        const char* typeface; // null: the plain font
    } cases[] = {
        { "image", Asset::Image, png, true, nullptr },
        { "damaged image", Asset::Image, juce::MemoryBlock (png.getData(), png.getSize() / 2), false, nullptr },
        { "empty image", Asset::Image, {}, false, nullptr },
        { "font", Asset::Font, ttf, false, "Lato" },
        { "font of picture bytes", Asset::Font, png, false, nullptr },
        { "text", Asset::Text, png, false, nullptr },
        { "style sheet", Asset::CSS, ttf, false, nullptr },
        { "file", Asset::File, png, false, nullptr },
        { "archive", Asset::Archive, ttf, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto a = assetOf (c.type, c.data);
        EXPECT_EQ (a->toImage().isValid(), c.isPicture);

        // Asked of each type, also of the images: a wrong type or bad data leads to the plain
        // font, never to an exception.
        const auto font = a->toFont();

        if (c.typeface != nullptr)
        {
            EXPECT_EQ (font.getTypefacePtr()->getName(), c.typeface);
        }
        else
        {
            EXPECT_EQ (font.getHeight(), 13.0f);
            EXPECT_EQ (font.getTypefaceName(), plain.getTypefaceName());
        }
    }
}

TEST (DialogAsset, JsonFormAndRelativePaths)
{
    // createTempFile only picks an unused name. The folder comes into being in the next step,
    // where createDirectory also makes the missing parent.
    const auto root = juce::File::createTempFile ("root");
    ASSERT_TRUE (root.getChildFile ("img").createDirectory());
    const auto file = root.getChildFile ("img/a.png");
    ASSERT_TRUE (file.replaceWithData ("png?", 4));

    Asset a (file.getFullPathName(), Asset::Image);
    // The constructor has already read the file: four bytes, "png?" without a terminating zero.
    // They need not be a real picture, as nothing decodes them here.
    EXPECT_EQ (a.data.getSize(), 4u);
    a.useRelativePath = true;
    const auto json = a.toJSON (root);
    EXPECT_EQ (json["Filename"].toString(), "img/a.png");
    // Compares the whole text, so a property that is added, renamed or moved in toJSON shows up
    // here. Type 0 is the number of Asset::Image.
    EXPECT_EQ (juce::JSON::toString (json, true), "{\"Type\": 0, \"ID\": \"" + a.id +
                                                      "\", \"RelativePath\": true, \"OperatingSystem\": 0, "
                                                      "\"Filename\": \"img/a.png\"}");

    // Back from JSON with a root folder: the file is read again and the stored fields win.
    auto stored = json.clone();
    // The clone matters: a plain copy of the var would share its DynamicObject, and these changes
    // would reach json too.
    stored.getDynamicObject()->setProperty ("ID", "logo");
    stored.getDynamicObject()->setProperty ("OperatingSystem", 3);
    const auto back = Asset::fromJSON (stored, root);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->id, "logo");
    EXPECT_EQ (back->os, 3);
    EXPECT_EQ (back->data.getSize(), 4u);
    // The relative "img/a.png" was resolved against the root folder, so the loaded asset carries
    // the full path again.
    EXPECT_EQ (back->filename, file.getFullPathName());

    root.deleteRecursively();
}

// Four assets whose order counts. Two share the id "logo", so that lookups can show that the first
// one wins, and the bundle test removes assets by their index.
struct AssetState : testing::Test
{
    State::Ptr state{ new State (assetJson ("{}")) };

    void SetUp() override
    {
        state->assets.add (embedded ("logo", Asset::Text, "first logo"));
        state->assets.add (embedded ("logo", Asset::Text, "second logo"));
        state->assets.add (embedded ("pic", Asset::Image, "not really an image"));
        state->assets.add (embedded ("other", Asset::Text, "for windows", OperatingSystemCode::windows));
    }
};

TEST_F (AssetState, ReferenceLookups)
{
    // Blanks around the reference are trimmed, but the "${...}" form is required and the id is
    // case-sensitive: "logo" and "${Logo}" both find nothing.
    const struct
    {
        const char* source;
        const char* id;
    } sources[] = {
        { R"({"Source": "  ${logo}  "})", "logo" }, { R"({"Source": "logo"})", nullptr },
        { R"({"Source": ""})", nullptr },           { R"({})", nullptr },
        { R"({"Source": "${Logo}"})", nullptr },    { R"({"Source": "${pic}"})", "pic" },
    };

    for (const auto& c : sources)
    {
        const auto found = state->findAssetFromSource (assetJson (c.source));

        // A missing asset and a null id in the table both turn into an empty string, so the cases
        // that expect nothing compare equal.
        EXPECT_EQ (found != nullptr ? found->id : juce::String(), juce::String (c.id)) << c.source;
    }

    EXPECT_EQ (state->findAssetFromSource (assetJson (R"({"Source": "${logo}"})"))->toText(), "first logo");

    // loadText returns what it can't resolve unchanged, so a literal sentence works as its own
    // text. "None" is the exception and gives an empty string.
    const struct
    {
        const char* reference;
        const char* text;
    } texts[] = {
        { "${logo}", "first logo" },  { "a plain sentence", "a plain sentence" }, { "None", "" }, { "", "" },
        { "${pic}", "${pic}" },       // an image is no text
        { "logo.txt", "first logo" }, // by the end of the file name
    };

    for (const auto& c : texts)
        EXPECT_EQ (state->loadText (c.reference), c.text) << c.reference;

    // The asset is found, but its bytes are the words "not really an image", so the result is a
    // null image.
    EXPECT_TRUE (state->loadImage ("${pic}").isNull());
    EXPECT_TRUE (state->loadImage ("None").isNull());
    EXPECT_EQ (state->getAssetReferenceList (Asset::Image), "None\n${pic}\n");
    // One line for each asset of the type after the leading "None". The repeated id is listed
    // twice, and the Windows asset appears although it is not for this system.
    EXPECT_EQ (state->getAssetReferenceList (Asset::Text), "None\n${logo}\n${logo}\n${other}\n");
    EXPECT_EQ (state->getAssetListAsJSON().size(), 4);
    EXPECT_EQ (State::Ptr (new State (assetJson ("{}")))->getAssetListAsJSON().size(), 0);
}

// An id that several kinds of asset share: a picture comes from the image asset, a font from the
// font asset, whichever stands first.
TEST (DialogAsset, PicturesAndFontsComeFromTheAssetOfTheirKindWithTheId)
{
    juce::Image picture (juce::Image::ARGB, 20, 10, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    juce::MemoryBlock ttf;
    ASSERT_TRUE (juce::File ("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").loadFileAsData (ttf));

    const auto assetOf = [] (const char* id, Asset::Type t, const juce::MemoryBlock& data)
    {
        Asset::Ptr a = new Asset();
        a->id = id;
        a->type = t;
        a->data = data;
        return a;
    };

    State::Ptr state (new State (assetJson ("{}")));
    // The first asset with the id "art" holds picture bytes but is a text. A lookup that stopped
    // at the first matching id would find this one and return neither picture nor font.
    state->assets.add (assetOf ("art", Asset::Text, png.getMemoryBlock()));
    state->assets.add (assetOf ("art", Asset::Font, ttf));
    state->assets.add (assetOf ("art", Asset::Image, png.getMemoryBlock()));
    // The "note" assets have usable bytes under the wrong types, so neither a picture nor a font
    // may come out of them.
    state->assets.add (assetOf ("note", Asset::Text, ttf));
    state->assets.add (assetOf ("note", Asset::File, png.getMemoryBlock()));

    const struct
    {
        const char* reference;
        int pictureWidth;     // 0: a null image
        const char* typeface; // null: the plain font
    } cases[] = {
        { "${art}", 20, "Lato" },
        { "${note}", 0, nullptr }, // no image and no font asset has the id
        { "${none}", 0, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference);
        const auto image = state->loadImage (c.reference);
        EXPECT_EQ (image.isValid() ? image.getWidth() : 0, c.pictureWidth);

        const auto font = state->loadFont (c.reference);

        if (c.typeface != nullptr)
        {
            EXPECT_EQ (font.getTypefacePtr()->getName(), c.typeface);
        }
        else
        {
            EXPECT_EQ (font.getHeight(), 13.0f);
            EXPECT_EQ (font.getTypefaceName(), juce::Font (13.0f).getTypefaceName());
        }
    }
}

// The blocks of a bundle, walked by their markers.
struct BundleBlocks
{
    int numAssets = 0;
    juce::var description;
    juce::StringArray assetFilenames;
    bool complete = false;
};

// Reads the bundle in the exact order in which it must be written: a head of five ints, the
// description block, two markers, then for each asset its compressed JSON and its data, each with
// an int64 size in front. Any change of the layout in exportAsMonolith has to be repeated here.
BundleBlocks walk (const juce::MemoryBlock& bundle)
{
    BundleBlocks b;
    juce::MemoryInputStream in (bundle, false);
    EXPECT_EQ (in.readInt(), 9133);
    EXPECT_EQ (in.readInt(), 1);
    in.readInt();
    in.readInt();
    EXPECT_EQ (in.readInt(), 9134);

    // Reads its own marker, size and payload, and has to leave the stream right behind them for
    // the next two markers to match.
    b.description = State::readDescriptionFromMonolith (in);
    EXPECT_EQ (in.readInt(), 9125);
    EXPECT_EQ (in.readInt(), 9126);

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> c;

    // Each round starts with the marker of an asset. Any other int ends the loop and has been
    // consumed by then.
    while (in.readInt() == 9127)
    {
        juce::MemoryBlock json, data;
        in.readIntoMemoryBlock (json, (ssize_t) in.readInt64());
        EXPECT_EQ (in.readInt(), 9128);
        EXPECT_EQ (in.readInt(), 9130);
        in.readIntoMemoryBlock (data, (ssize_t) in.readInt64());
        EXPECT_EQ (in.readInt(), 9131);

        juce::String text;
        // The JSON of each asset is compressed on its own, apart from the asset's data, so it can
        // be read without expanding the data.
        EXPECT_TRUE (c.expand (json, text).wasOk());
        b.assetFilenames.add (juce::JSON::parse (text)["Filename"].toString());
        ++b.numAssets;
    }

    // The int that ended the loop must be the last thing in the bundle.
    b.complete = in.isExhausted();
    return b;
}

TEST_F (AssetState, BundleHoldsTheAssetsOfThisSystemAndTheDescriptionWithoutStateOrAssets)
{
    const auto description = assetJson (R"({"Properties": {"Header": "Setup"}, "GlobalState": {"a": 1},
        "Assets": [], "Children": [{"Type": "List"}]})");

    state->assets.removeRange (1, 2); // logo (every system), other (Windows)
    // Makes three assets in the state. The Windows one must not reach the bundle, so two blocks
    // are expected below.
    state->assets.add (embedded ("mine", Asset::File, "for this system", OperatingSystemCode::currentSystem));

    juce::MemoryOutputStream out;
    // The export returns its error as text; an empty string means success.
    ASSERT_EQ (state->exportAsMonolith (out, description), "");

    const auto blocks = walk (out.getMemoryBlock());
    EXPECT_EQ (blocks.numAssets, 2);
    EXPECT_TRUE (blocks.complete);
    EXPECT_EQ (blocks.assetFilenames.joinIntoString (","), "logo.txt,mine.txt") << "only the file's name is kept";
    EXPECT_FALSE (blocks.description.hasProperty ("GlobalState"));
    EXPECT_FALSE (blocks.description.hasProperty ("Assets"));
    EXPECT_EQ (blocks.description["Properties"]["Header"].toString(), "Setup");
    EXPECT_TRUE (description.hasProperty ("GlobalState")) << "the caller's description is left alone";
}

TEST_F (AssetState, ABundleTakesTheDescriptionOfTheFirstDialogBuiltOnTheState)
{
    // Stands in for a dialog: the state asks its clients for their description through
    // exportAsJSON.
    struct Shown : State::Client
    {
        juce::var description;
        juce::var exportAsJSON() const override { return description; }
    };

    State::Client console; // shows no description
    Shown first, second;
    first.description = assetJson (R"({"Properties": {"Header": "First"}, "GlobalState": {"a": 1}})");
    second.description = assetJson (R"({"Properties": {"Header": "Second"}})");

    juce::MemoryOutputStream none;
    // Without a dialog there is nothing to describe. The error comes before the first byte is
    // written, so the stream stays empty.
    EXPECT_EQ (state->exportAsMonolith (none), "No dialog is shown");
    EXPECT_EQ (none.getDataSize(), (size_t) 0);

    // The console goes first on purpose: the export must pass over a client without a description
    // and then take "First", not "Second".
    for (auto* c : std::initializer_list<State::Client*>{ &console, &first, &second })
        state->addDialog (c);

    juce::MemoryOutputStream out;
    ASSERT_EQ (state->exportAsMonolith (out), "");

    const auto blocks = walk (out.getMemoryBlock());
    EXPECT_TRUE (blocks.complete);
    EXPECT_EQ (blocks.description["Properties"]["Header"].toString(), "First");
    EXPECT_FALSE (blocks.description.hasProperty ("GlobalState"));
}

TEST (DialogBundle, DescriptionBlockRefusesBadSizesAndData)
{
    // The declared size is independent of the payload, so that a block can lie about its length.
    // The layout is an int marker, an int64 size and then the bytes.
    const auto block = [] (juce::int64 declaredSize, const juce::MemoryBlock& payload, int marker = 9124)
    {
        juce::MemoryOutputStream out;
        out.writeInt (marker);
        out.writeInt64 (declaredSize);
        out.write (payload.getData(), payload.getSize());
        return out.getMemoryBlock();
    };

    const auto good = compressed (bytes (R"({"Children": []})"));
    // Each bad block fails for one reason. One byte too many is already refused, "abcd" has the
    // right size but does not expand, and "{nope" expands well, so that only the JSON parser can
    // object.
    const struct
    {
        const char* what;
        juce::MemoryBlock stream;
        bool throws;
    } cases[] = {
        { "good", block ((juce::int64) good.getSize(), good), false },
        { "past the end", block ((juce::int64) good.getSize() + 1, good), true },
        { "huge", block ((juce::int64) 1 << 40, good), true },
        { "negative", block (-5, good), true },
        { "no zstd", block (4, bytes ("abcd")), true },
        { "not JSON", block ((juce::int64) compressed (bytes ("{nope")).getSize(), compressed (bytes ("{nope"))),
          true },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.stream, false);

        try
        {
            const auto d = State::readDescriptionFromMonolith (in);
            // Reached only when nothing was thrown. Errors arrive as a juce::String; an exception
            // of another type would pass the catch below and fail the test.
            EXPECT_FALSE (c.throws) << c.what;
            EXPECT_TRUE (d["Children"].isArray()) << c.what;
        }
        catch (const juce::String& e)
        {
            EXPECT_TRUE (c.throws) << c.what << ": " << e;
        }
    }

    const auto other = block (4, bytes ("abcd"), 1234);
    juce::MemoryInputStream in (other, false);
    EXPECT_TRUE (State::readDescriptionFromMonolith (in).isUndefined());
    // A foreign marker is no error: the result is undefined and only the four bytes of the marker
    // are consumed, so the size and the data are still unread.
    EXPECT_EQ (in.getPosition(), 4);
}

TEST (DialogBundle, StateLoadsEmbeddedAssetsFromItsDescription)
{
    auto packed = compressed (bytes ("hello"));
    // Both objects are created with plain new and handed to a juce::var below, which counts
    // references and deletes them.
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("Type", (int) Asset::Text);
    entry->setProperty ("ID", "greeting");
    entry->setProperty ("Data", juce::var (packed));
    auto* d = new juce::DynamicObject();
    d->setProperty ("Assets", juce::Array<juce::var>{ juce::var (entry) });

    // The constructor expands the embedded data itself; loadText then finds plain text.
    State::Ptr state (new State (juce::var (d)));
    ASSERT_EQ (state->assets.size(), 1);
    EXPECT_EQ (state->loadText ("${greeting}"), "hello");
}

} // namespace
