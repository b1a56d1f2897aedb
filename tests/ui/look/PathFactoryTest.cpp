// The guarded path scaling, the ring, the bars, the chain-bar icons and the names they are looked up by.

#include "ui/look/ChainBarPathFactory.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/complexdata/WaveformComponent.h"
#include "ui/debug/BroadcasterDisplay.h"
#include "ui/debug/BroadcasterMapItems.h"
#include "ui/midi/MidiPlayerOverlays.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/ParameterSlider.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

juce::Path lineTo (float x, float y)
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (x, y);
    return p;
}

// Query and scaling run on the same rows: both must give the same answer, and a refused path must
// come out as it went in.
TEST (PathFactory, OnlyPlainNumbersAreScaled)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto denormal = std::numeric_limits<float>::denorm_min();

    // A width of 0 makes { nan, 0, 0, 5 } an empty area, which passes despite its NaN, while the
    // same NaN beside a size of 20 by 20 is refused. An empty area does not excuse the path: the
    // infinite one is refused even there. An empty path holds no number to refuse and passes.
    const struct
    {
        juce::Path path;
        juce::Rectangle<float> area;
        bool scalable;
    } cases[] = {
        { lineTo (10, 10), { 0, 0, 20, 20 }, true },
        { lineTo (10, 10), {}, true },               // an empty area passes
        { lineTo (10, 10), { nan, 0, 0, 5 }, true }, // ... even with junk in it
        { lineTo (10, 10), { nan, 0, 20, 20 }, false },
        { lineTo (10, 10), { 0, 0, inf, 20 }, false },
        { lineTo (10, 10), { denormal, 0, 20, 20 }, false },
        { lineTo (nan, 10), { 0, 0, 20, 20 }, false },
        { lineTo (inf, 10), {}, false },
        { lineTo (denormal, 10), { 0, 0, 20, 20 }, false },
        { juce::Path(), { 0, 0, 20, 20 }, true },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (c.scalable, PathFactory::canScalePath (c.path, c.area)) << i;

        auto p = c.path;
        const auto before = p.getBounds();
        EXPECT_EQ (c.scalable, PathFactory::scalePathToArea (p, c.area)) << i;

        if (!c.scalable)
        {
            // The bounds are compared as text because a NaN is not equal to itself, so comparing
            // the rectangles directly would report a change in an untouched path.
            EXPECT_TRUE (p.getBounds().toString() == before.toString()) << i;
        }
    }

    auto p = lineTo (10, 5);
    ASSERT_TRUE (PathFactory::scalePathToArea (p, { 0, 0, 40, 40 }));
    // The smaller of the two factors wins: 40 / 10 = 4 against 40 / 5 = 8. The path becomes 40 by
    // 20, and the 20 units of spare height are split into 10 above and 10 below.
    EXPECT_EQ (juce::Rectangle<float> (0, 10, 40, 20), p.getBounds()); // proportions kept, centred
}

TEST (PathFactory, ScalingToAComponentUsesItsBoundsInItsParentLessTheInset)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component c;
    c.setBounds (10, 20, 30, 30);

    auto p = lineTo (1, 1);
    ASSERT_TRUE (PathFactory::scalePathToComponent (p, c, 4.0f));
    EXPECT_EQ (juce::Rectangle<float> (14, 24, 22, 22), p.getBounds());

    // A transformed component's area is transformed once: (10, 20, 30, 30) scaled by 2.
    c.setTransform (juce::AffineTransform::scale (2.0f));
    auto q = lineTo (1, 1);
    ASSERT_TRUE (PathFactory::scalePathToComponent (q, c, 4.0f));
    // Scaling gives (20, 40, 60, 60), and the inset of 4 is taken off after that, unscaled, which
    // leaves 60 - 8 = 52.
    EXPECT_EQ (juce::Rectangle<float> (24, 44, 52, 52), q.getBounds());
}

// Even-odd filling leaves a hole wherever one outline lies inside another. Non-zero winding needs
// the inner outline to run against the outer one, so a ring of two ellipses in the same direction
// would fill up in the first pass.
TEST (PathFactory, ARingKeepsItsHoleUnderEitherWindingRule)
{
    for (const bool nonZero : { true, false })
    {
        auto ring = PathFactory::ring ({ 0.0f, 0.0f, 100.0f, 100.0f }, { 20.0f, 20.0f, 60.0f, 60.0f });
        ring.setUsingNonZeroWinding (nonZero);

        EXPECT_FALSE (ring.contains (50.0f, 50.0f)) << nonZero;
        EXPECT_TRUE (ring.contains (10.0f, 50.0f)) << nonZero;
        EXPECT_FALSE (ring.contains (99.0f, 99.0f)) << nonZero << " outside the outer ellipse";
        EXPECT_EQ (ring.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f)) << nonZero;
    }
}

TEST (PathFactory, TheMagnifierIsAGlassWithItsHandleToTheLowerRight)
{
    const auto p = PathFactory::magnifier();

    // Distances from (35, 35) tell the parts apart: the rim points (35, 5) and (57, 57) lie about
    // 30 and 31 away, while (10, 10) lies about 35 away and is already outside.
    EXPECT_FALSE (p.contains (35.0f, 35.0f)) << "the glass";
    EXPECT_TRUE (p.contains (35.0f, 5.0f)) << "the rim";
    EXPECT_TRUE (p.contains (57.0f, 57.0f)) << "rim and handle meet";
    EXPECT_TRUE (p.contains (80.0f, 80.0f)) << "the handle";
    EXPECT_FALSE (p.contains (80.0f, 20.0f)) << "beside the handle";
    EXPECT_FALSE (p.contains (10.0f, 10.0f)) << "outside the rim at the upper left";
}

TEST (PathFactory, BarsStandOnePitchApartAsRowsOrColumns)
{
    // Three bars with a pitch of 4 and a thickness of 2 cover 0 to 2, 4 to 6 and 8 to 10, so 5
    // hits the second and 3 falls in a gap. No gap follows the last bar, hence an extent of 10 and
    // not 12.
    const auto rows = PathFactory::bars (3, 4.0f, 2.0f, 10.0f, true);
    EXPECT_EQ (rows.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_TRUE (rows.contains (5.0f, 5.0f)) << "the second row";
    EXPECT_FALSE (rows.contains (5.0f, 3.0f)) << "the gap between the first two";

    const auto columns = PathFactory::bars (3, 4.0f, 2.0f, 10.0f, false);
    EXPECT_TRUE (columns.contains (5.0f, 5.0f));
    EXPECT_FALSE (columns.contains (3.0f, 5.0f));
    EXPECT_TRUE (PathFactory::bars (0, 4.0f, 2.0f, 10.0f, true).isEmpty());
}

TEST (SanitizedNames, NamesBecomeLowerCaseKeys)
{
    // Spaces become hyphens, brackets and punctuation vanish and the extension goes. A slash
    // survives between two parts but not at the end.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "Hello (World): Intro.md", "hello-world-intro" },
        { "folder/Page/", "folder/page" },
        { "a/b", "a/b" },
        { "Time Variant Modulator", "time-variant-modulator" },
        { "What?;,", "what" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String (c.out), MarkdownLinkHelpers::getSanitizedFilename (c.in)) << c.in;
}

TEST (ChainBarPathFactory, IconsByNameWithAliasesAndTheRegisteredNames)
{
    ChainBarPathFactory f;
    EXPECT_EQ (juce::String ("Processor Icons"), f.getId());
    EXPECT_TRUE (f.getIdList().isEmpty());

    // A lookup that finds nothing returns an empty path, and the full name list is expected right
    // after it, although it was empty before.
    EXPECT_TRUE (f.createPath ("no such icon").isEmpty());

    const juce::StringArray expected{ "midi",
                                      "gain",
                                      "offset",
                                      "combined",
                                      "pitch",
                                      "fx",
                                      "sample-start",
                                      "group-fade",
                                      "speaker",
                                      "fft",
                                      "stereo",
                                      "osc",
                                      "cpu",
                                      "master-effects",
                                      "script",
                                      "polyphonic-effects",
                                      "voice-start-modulator",
                                      "time-variant-modulator",
                                      "envelope" };
    EXPECT_EQ (expected, f.getIdList());

    for (const auto& name : expected)
        EXPECT_FALSE (f.createPath (name).isEmpty()) << name;

    EXPECT_EQ (expected, f.getIdList()); // nothing added twice

    // Writing both paths out and comparing the bytes tells icons apart that merely share their
    // bounds.
    const auto same = [&] (const char* a, const char* b)
    {
        juce::MemoryOutputStream x, y;
        f.createPath (a).writePathToStream (x);
        f.createPath (b).writePathToStream (y);
        return x.getMemoryBlock() == y.getMemoryBlock();
    };

    EXPECT_TRUE (same ("offset", "combined"));
    EXPECT_TRUE (same ("pitch", "osc"));
    EXPECT_TRUE (same ("Time Variant Modulator", "time-variant-modulator"));
    EXPECT_TRUE (same ("envelope.md", "envelope"));
    // Without a pair that must differ, one and the same path drawn for each known name would
    // satisfy the checks above.
    EXPECT_FALSE (same ("gain", "fx"));

    // The file-name form only: no path-key step before it.
    for (auto* name : { "1 gain", "[gain]", "gain\\" })
        EXPECT_TRUE (f.createPath (name).isEmpty()) << name;
}

TEST (PathFactory, TheIconKeyIsTheLinkFileNameOfThePathKeyAndLeavesWebLinksAlone)
{
    // "1 Gain (old)" passes two steps: the path key drops the leading digit and the brackets,
    // which gives "Gain old", and the file-name form makes that "gain-old". A backslash turns into
    // a slash first, so the two parts of the scripting name stay apart.
    const std::pair<const char*, const char*> cases[] = {
        { "1 Gain (old)", "gain-old" },
        { "[Gain]", "gain" },
        { "Scripting\\API.md", "scripting/api" },
        { "https://example.org/A B", "https://example.org/A B" },
        { "", "" },
    };

    for (const auto& [name, key] : cases)
        EXPECT_EQ (PathFactory::getIconKey (name), key) << name;
}

juce::MemoryBlock pathBytes (const juce::Path& p)
{
    juce::MemoryOutputStream out;
    p.writePathToStream (out);
    return out.getMemoryBlock();
}

TEST (PathFactory, FactoriesLookARequestedNameUpByItsIconKeyAndRegisterTheKey)
{
    const MidiPlayerBaseType::TransportPaths transport;
    const ScriptingObjects::ScriptBroadcaster::Display::Icons broadcaster;
    const ScriptingObjects::GotoMapItem::Icons mapItem;
    const radedodade::ParameterSlider::ParameterIcons parameter;
    const radedodade::ContainerExtraIcons container;
    const WaveformComponent::BasicWaveformIcons waveform;

    const struct
    {
        const PathFactory& factory;
        const char* key;
        const char* asked;
    } cases[] = {
        { transport, "start", "[Start]" }, { transport, "record", "1 Record" },
        { broadcaster, "reset", "Reset" }, { mapItem, "goto", "(Goto)" },
        { parameter, "range", "Range" },   { container, "duplicate", "2 Duplicate" },
        { waveform, "saw", "Saw" },
    };

    for (const auto& c : cases)
    {
        const auto expected = c.factory.createPath (c.key);
        // An unknown key would give two empty paths that compare equal, so the key has to yield a
        // real icon first.
        ASSERT_FALSE (expected.isEmpty()) << c.key;
        EXPECT_EQ (pathBytes (c.factory.createPath (c.asked)), pathBytes (expected)) << c.asked;
        EXPECT_FALSE (c.factory.getIdList().contains (c.asked)) << c.asked;
    }

    EXPECT_TRUE (transport.getIdList().contains ("start"));
    // Both names were asked for twice, by key and by variant, and still count once each.
    EXPECT_EQ (transport.getIdList().size(), 2);
}

TEST (PathFactory, TheKeyOfANameLosesBackslashesLeadingDigitsAndBrackets)
{
    // Digits and spaces go from the front until something else comes: "0 9(Knob)[1]" loses "0 9"
    // and then its brackets, but keeps the 1, which is not leading. Braces stay, and so does the
    // case, unlike in the icon key.
    const std::pair<const char*, const char*> cases[] = {
        { "12 Scripting\\API", "Scripting/API" },
        { "0 9(Knob)[1]", "Knob1" },
        { "Knob 2", "Knob 2" },
        { "{Braces}", "{Braces}" },
    };

    for (const auto& [name, key] : cases)
        EXPECT_EQ (PathFactory::sanitizePathId (name), key) << name;
}

} // namespace
} // namespace vezu
