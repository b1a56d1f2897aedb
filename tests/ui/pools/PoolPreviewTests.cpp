// The pool previews: the preview image of each item kind, and the preview component's markdown
// text, size and picture for an entry, for no entry and for an entry the pool has dropped.

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/pools/PoolTableFixtures.h"

namespace vezu
{
namespace
{

using test::PoolTables;
namespace helpers = PoolTableHelpers;
const juce::File poolPreviewReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("pools");

// An image without pixels counts as transparent too, because the loops never run. Callers should
// therefore check the bounds first, as the tests below do.
bool isTransparent (const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

TEST (PoolPreviews, ImagesAreScaledToTheWidthCutWhenVeryTallAndLimitedTo500High)
{
    // 400 x 100 shrinks by 256 / 400 to a height of 64. The two tall cases sit on either side of a
    // ratio of 16: 1600 / 100 reaches it and is cut to its top 200 rows, while 1599 falls short
    // and is scaled by 500 / 1599, which makes it 31 wide. 50 x 40 is inside both limits and is
    // not enlarged.
    const struct
    {
        int w, h;
        float width;
        juce::Rectangle<int> expected;
    } cases[] = {
        { 400, 100, 256.0f, { 0, 0, 256, 64 } },   // wider: scaled to the width
        { 256, 128, 256.0f, { 0, 0, 256, 128 } },  // as wide: kept
        { 100, 1600, 256.0f, { 0, 0, 100, 200 } }, // very tall: its top, unscaled
        { 100, 1599, 256.0f, { 0, 0, 31, 500 } },  // tall: 500 high
        { 50, 40, 256.7f, { 0, 0, 50, 40 } },
    };

    for (const auto& c : cases)
    {
        const juce::Image img (juce::Image::ARGB, c.w, c.h, true);
        EXPECT_EQ (helpers::createImagePreview (&img, c.width).getBounds(), c.expected) << c.w << " x " << c.h;
    }

    // No data gets the placeholder; a picture without pixels (a failed decode) stays null.
    const auto placeholder = ImagePool::createMissingImage (256, 150);
    const auto preview = helpers::createImagePreview (nullptr, 256.0f);
    EXPECT_EQ (preview.getBounds(), juce::Rectangle<int> (0, 0, 256, 150));
    test::expectMatchesImage (preview, placeholder, "placeholder", 0.0, 0);

    // The pointer passed here is valid and only the image behind it is null, so the code must tell
    // this apart from the null pointer above.
    const juce::Image noPixels;
    EXPECT_TRUE (helpers::createImagePreview (&noPixels, 256.0f).isNull());
}

TEST (PoolPreviews, SampleMapsDrawTheirZonesOverAnOutline)
{
    const auto full = test::makeSampleMap ({ { 0, 127, 0, 127 } });
    // 128 keys over 256 pixels make 2 pixels a key. The full velocity range gives 127 rows
    // starting at y = 1, so the topmost row stays free.
    EXPECT_EQ (helpers::getSampleZone (full.getChild (0), 256), juce::Rectangle<int> (0, 1, 256, 127));

    const auto empty = test::makeSampleMap ({});
    const auto outline = helpers::createSampleMapPreview (&empty, 256.0f);
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<int> (0, 0, 256, 128));
    // Column 0 belongs to the outline, which is drawn faintly, while a pixel well inside an empty
    // map stays clear.
    EXPECT_EQ (outline.getPixelAt (0, 60).getAlpha(), 0x33);
    EXPECT_EQ (outline.getPixelAt (100, 60).getAlpha(), 0);

    // At 2 pixels a key, x = 100 is key 50, which lies in the first zone and the second. x = 20 is
    // key 10, in the first zone only. y = 20 is in the upper half, where the second zone's
    // velocities of 64 to 127 are drawn.
    const auto layered = test::makeSampleMap ({ { 0, 63, 0, 127 }, { 32, 95, 64, 127 }, { 96, 127, 0, 63 } });
    const auto img = helpers::createSampleMapPreview (&layered, 256.0f);
    EXPECT_GT (img.getPixelAt (100, 20).getAlpha(), img.getPixelAt (20, 20).getAlpha()) << "overlaps look brighter";
    test::expectMatchesReference (img, poolPreviewReferenceFolder, "sample-map-preview", 0.002, 8);

    // Without data the placeholder is 150 high, unlike the 128 of a drawn map, so the height tells
    // which of the two was returned.
    EXPECT_EQ (helpers::createSampleMapPreview (nullptr, 256.0f).getBounds(), juce::Rectangle<int> (0, 0, 256, 150));
}

TEST (PoolPreviews, MidiFilesDrawTheirNotesAndNoNotesDrawNothing)
{
    SharedFileReference<juce::MidiFile> none;
    // The file still has a track, holding only its end-of-track event. This covers a track without
    // notes, not a file without tracks.
    none.getData() = test::makeMidiFile (0);
    const auto blank = helpers::createMidiFilePreview (&none, 256.0f);
    EXPECT_EQ (blank.getBounds(), juce::Rectangle<int> (0, 0, 256, 200));
    EXPECT_TRUE (isTransparent (blank));

    SharedFileReference<juce::MidiFile> three;
    three.getData() = test::makeMidiFile (3);
    test::expectMatchesReference (helpers::createMidiFilePreview (&three, 256.0f), poolPreviewReferenceFolder,
                                  "midi-preview", 0.002, 8);

    // Only the sequence's current track is drawn, each note one of 128 rows of the height.
    juce::MidiMessageSequence first, second;
    first.addEvent (juce::MidiMessage::noteOn (1, 63, 0.8f), 0.0);
    first.addEvent (juce::MidiMessage::noteOff (1, 63), 960.0);
    second.addEvent (juce::MidiMessage::noteOn (1, 100, 0.8f), 0.0);
    second.addEvent (juce::MidiMessage::noteOff (1, 100), 960.0);
    SharedFileReference<juce::MidiFile> twoTracks;
    twoTracks.getData().setTicksPerQuarterNote (960);
    twoTracks.getData().addTrack (first);
    twoTracks.getData().addTrack (second);

    const auto img = helpers::createMidiFilePreview (&twoTracks, 256.0f);
    // A row is 200 / 128 = 1.5625 pixels high. Note 63 starts at 64 x 1.5625 = 100 and ends before
    // 102, so y = 104 is already clear. Note 100 starts at 42.19, and y = 43 would hit it if the
    // second track were drawn.
    const auto rowOf = [] (int note) { return float (127 - note) * 200.0f / 128.0f; };
    EXPECT_EQ (img.getPixelAt (100, (int) rowOf (63)).getAlpha(), 0xff);
    EXPECT_EQ (img.getPixelAt (100, (int) rowOf (63) + 4).getAlpha(), 0) << "a row is 1/128 of the height";
    EXPECT_EQ (img.getPixelAt (100, (int) rowOf (100) + 1).getAlpha(), 0) << "another track";
}

TEST (PoolPreviews, AudioFilesDrawTheirWaveform)
{
    // The channels differ on purpose, a sine on the left and a constant 0.25 on the right, so the
    // reference picture shows whether each is drawn from its own samples.
    juce::AudioBuffer<float> b (2, 4000);
    for (int i = 0; i < 4000; ++i)
    {
        b.setSample (0, i, std::sin (float (i) * 0.01f));
        b.setSample (1, i, 0.25f);
    }

    const auto img = helpers::createAudioFilePreview (&b, 256.0f);
    EXPECT_EQ (img.getBounds(), juce::Rectangle<int> (0, 0, 256, 150));
    EXPECT_FALSE (isTransparent (img));
    test::expectMatchesReference (img, poolPreviewReferenceFolder, "audio-preview", 0.002, 8);

    // A buffer without channels still gets the thumbnail's empty picture at the size asked for.
    const juce::AudioBuffer<float> silentNothing;
    // The width follows the argument, here 100, while the height stays at 150 as for the buffer
    // above.
    EXPECT_EQ (helpers::createAudioFilePreview (&silentNothing, 100.0f).getBounds(),
               juce::Rectangle<int> (0, 0, 100, 150));
}

TEST (PoolPreviews, IconsAreFoundByTheirCleanedNames)
{
    helpers::Factory f;
    // Lookup ignores the case of the name, so "Preview" finds the icon listed as "preview". An
    // unknown name gives an empty path, which callers can test for.
    EXPECT_EQ (f.getId(), "Pool Table Icons");
    EXPECT_FALSE (f.createPath ("Preview").isEmpty());
    EXPECT_FALSE (f.createPath ("reload").isEmpty());
    EXPECT_TRUE (f.createPath ("other").isEmpty());
    EXPECT_EQ (f.getIdList(), juce::StringArray ({ "preview", "reload" }));
}

TEST_F (PoolTables, ThePreviewOfAnEntryShowsItsFileReferenceHashMetadataAndPicture)
{
    const auto file = folderOf (FileHandlerBase::Images).getChildFile ("logo.png");
    test::writePngFile (file, 120, 60);
    // The handle is not const because it is released further down to let the entry go.
    auto handle = load<juce::Image> (file);
    ASSERT_TRUE (handle);
    settle();

    auto tile = makeTile<juce::Image>();
    auto& table = tableOf<juce::Image> (*tile);
    auto preview = table.createPreviewForRow (0);
    const auto text = preview->buildMarkdownText();
    const auto& ref = handle.getReference();

    juce::StringArray expected{ "### File", "**File:** " + file.getFullPathName(),
                                "**Reference:** `" + ref.getReferenceString() + "`",
                                "**Hashcode:** " + juce::String (ref.getHashCode()), "### Metadata" };
    // Two spaces before the newline are markdown's hard line break. Without them the renderer
    // would join these lines into one paragraph.
    for (const auto& line : expected)
        EXPECT_TRUE (text.contains (line + "  \n")) << line << "\n" << text;

    EXPECT_TRUE (text.endsWith ("### Preview  \n![preview](/images/preview)  \n")) << text;
    EXPECT_EQ (preview->getWidth(), 256);
    // The picture is narrower than the preview and keeps its height of 60, so the text above it
    // has to account for more than 100 further pixels.
    EXPECT_GT (preview->getHeight(), 60 + 100);

    // An embedded entry (as the frontend's are) in the picture: its file line reads "Embedded".
    PoolEntry<juce::Image> embedded (
        PoolEntryReference (&handler, "{PROJECT_FOLDER}logo.png", FileHandlerBase::Images));
    ASSERT_TRUE (embedded.ref.isEmbeddedReference());
    // The data is borrowed from the pool's entry, so this has to happen while the handle is still
    // held.
    embedded.data = handle.get()->data;
    embedded.additionalData = handle.get()->additionalData;
    ExternalFileTableBase<juce::Image>::PreviewComponent embeddedPreview (&embedded);
    EXPECT_TRUE (embeddedPreview.buildMarkdownText().contains ("**File:** Embedded  \n"));
    test::expectMatchesReference (render (embeddedPreview, juce::Colour (0xff333333)), poolPreviewReferenceFolder,
                                  "image-preview", 0.01, 24, 1);

    // The provider holds the entry weakly: once the pool drops it, it answers with null images
    // and the text stays.
    auto& renderer = preview->getRenderer();
    MarkdownLink link;
    EXPECT_TRUE (renderer.getImageProviders().getFirst()->getImage (link, 100.0f).isValid());
    EXPECT_EQ (renderer.getImageProviders().getFirst()->getId().toString(), "PoolPreviewImageProvider");
    // Both steps are needed: clearing drops the pool's hold and resetting the handle drops the
    // test's. While either remained, the entry could stay alive and the provider would still
    // answer with a picture.
    poolOf<juce::Image>().clearData();
    handle = {};
    EXPECT_FALSE (renderer.getImageProviders().getFirst()->getImage (link, 100.0f).isValid());
    // buildMarkdownText() reads the entry on every call, so it returns an empty string once the
    // entry is gone.
    EXPECT_EQ (preview->buildMarkdownText(), juce::String());

    // A row the pool does not keep: a preview without entry, 256 x 20 and empty.
    auto none = table.createPreviewForRow (0);
    EXPECT_EQ (none->buildMarkdownText(), juce::String());
    EXPECT_EQ (none->getBounds(), juce::Rectangle<int> (0, 0, 256, 20));
}

TEST_F (PoolTables, AnEntryWithoutObjectMetadataHasNoMetadataSection)
{
    const auto file = folderOf (FileHandlerBase::SampleMaps).getChildFile ("piano.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (test::makeSampleMap ({ { 0, 127, 0, 127 } }).toXmlString());
    auto handle = load<juce::ValueTree> (file);
    ASSERT_TRUE (handle);

    // A plain number replaces the metadata object in the pool's own entry. It is set before the
    // preview is built, which must then leave out the section and still show the picture.
    handle.get()->additionalData = 12;
    // The preview takes a bare pointer to the entry. The handle is declared earlier, so it
    // outlives the preview and keeps the entry alive.
    ExternalFileTableBase<juce::ValueTree>::PreviewComponent preview (handle.get());
    EXPECT_FALSE (preview.buildMarkdownText().contains ("### Metadata"));
    EXPECT_TRUE (preview.buildMarkdownText().contains ("### Preview"));
}

} // namespace
} // namespace vezu
