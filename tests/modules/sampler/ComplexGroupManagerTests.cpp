/*
 * Checks how layers described in a ValueTree become bit fields of a sound's 64-bit group mask, and
 * how the layers' current values then decide which sounds a note collects and how loud a group is.
 * Most tests put stub sounds into a plain list, append layers to the manager's state tree, which
 * makes it build the layers at once, and then pass a note to handleVezuEvent before collectSounds.
 * Sounds are named by their index in the list. The last two tests use a real sampler instead;
 * there, changes to the sounds reach the manager after the message thread has run, which settle()
 * brings about. One test changes the tree while a second thread plays notes.
 */
#include "support/SamplerRig.h"

#include "modules/sampler/ComplexGroupManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cmath>
#include <map>
#include <thread>

using namespace vezu;

namespace
{

using Manager = ComplexGroupManager;

// A sound without audio that answers the manager's questions about keys and velocities and carries
// a given group mask. Bounds are passed inclusively; juce::Range excludes its end, hence the + 1,
// so (60, 60) covers exactly key 60.
class TestSound : public SynthSoundWithBitmask
{
public:
    TestSound (int lo, int hi, juce::uint64 mask, int loVel = 0, int hiVel = 127)
        : keys (lo, hi + 1), velocities (loVel, hiVel + 1)
    {
        // The mask is written straight into the field, as raw bits. It gets its meaning from the
        // layers' layout, so a test has to pick bits that fit the layers it appends.
        groupMask = mask;
    }

    bool appliesToNote (int n) override { return keys.contains (n); }
    bool appliesToChannel (int) override { return true; }
    bool appliesToVelocity (int v) override { return velocities.contains (v); }
    juce::Range<int> getNoteRange() const override { return keys; }

    juce::Range<int> keys, velocities;
};

// The event has no id set. Tests that need a note-off to find its note-on, such as the legato one,
// set the id themselves.
VezuEvent noteOn (int key, int velocity = 100)
{
    return VezuEvent (VezuEvent::Type::NoteOn, (uint8_t) key, (uint8_t) velocity, 1);
}

// A manager on a plain list of sounds, with no sampler behind it.
struct Rig
{
    // The list is reference counted and owns the sound, so the returned pointer is valid as long
    // as the list holds it. The manager isn't told about the new sound: add sounds before
    // appending a layer, or call rebuildLayers afterwards.
    TestSound* add (int lo, int hi, juce::uint64 mask, int loVel = 0, int hiVel = 127)
    {
        auto* s = new TestSound (lo, hi, mask, loVel, hiVel);
        sounds.add (s);
        return s;
    }

    /** The sounds the note collects, as indexes into the sound list. */
    std::vector<int> collect (const VezuEvent& e)
    {
        // The event is handled first because layers such as the round robin and the keyswitch
        // follow the events; the sounds are then collected for that same event.
        manager.handleVezuEvent (e);
        Manager::SoundStack stack;
        manager.collectSounds (e, stack);
        std::vector<int> result;

        for (int i = 0; i < stack.size(); ++i)
            result.push_back (sounds.indexOf (stack[i]));

        // Sorted so that tests can compare with a fixed list whatever order the manager pushes the
        // sounds in.
        std::sort (result.begin(), result.end());
        return result;
    }

    // Has to be declared before the manager, which is built from it; members are destroyed in
    // reverse, so the manager goes first.
    juce::ReferenceCountedArray<juce::SynthesiserSound> sounds;
    Manager manager{ sounds };
};

TEST (ComplexGroupManager, LaysOutLayersInConsecutiveBitFields)
{
    // The value bits must hold 0 to groups, 0 being "no group". So 3 groups fit into 2 bits, 4
    // need 3, 7 still fit into 3 and 8 need 4.
    struct Case
    {
        int groups;
        bool ignorable;
        int valueBits;
    };

    const Case cases[] = { { 0, false, 0 }, { 1, false, 1 }, { 2, false, 2 }, { 3, false, 2 },  { 4, false, 3 },
                           { 7, false, 3 }, { 8, false, 4 }, { 3, true, 2 },  { 255, false, 8 } };

    Rig rig;
    auto tree = rig.manager.getStateTree();
    // Runs along with the layers and predicts where the next field starts. The first seven layers
    // take 15 bits, the ignorable one sits at bits 15 and 16 with its ignore bit at 17, and the
    // last fills bits 18 to 25.
    int offset = 0;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        juce::StringArray t;

        for (int g = 0; g < cases[i].groups; ++g)
            t.add ("g" + juce::String (g));

        // Each layer gets its own id, because a repeated id would be refused and stop the build.
        tree.appendChild (test::SamplerRig::groupLayer (
                              "Custom", t.joinIntoString (",").toRawUTF8(),
                              { { "id", "L" + juce::String ((int) i) }, { "ignorable", cases[i].ignorable } }),
                          nullptr);
    }

    ASSERT_TRUE (rig.manager.getLastResult().wasOk()) << rig.manager.getLastResult().getErrorMessage();
    auto& s = rig.manager.getActiveState();
    ASSERT_EQ (s.getNumLayers(), (int) std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* l = s.getLayer ((int) i);
        SCOPED_TRACE (i);
        EXPECT_EQ (Manager::getNumBitsForValue ((juce::uint8) cases[i].groups), cases[i].valueBits);
        EXPECT_EQ (l->bitOffset, offset);
        EXPECT_EQ (l->valueMask, cases[i].valueBits == 0 ? 0 : ((1ull << cases[i].valueBits) - 1) << offset);
        offset += cases[i].valueBits;
        EXPECT_EQ (l->ignoreBit, cases[i].ignorable ? 1ull << offset : 0ull);
        offset += cases[i].ignorable ? 1 : 0;

        // A value written into a mask reads back, 255 through the ignore bit.
        const juce::uint8 v = (juce::uint8) juce::jmin (cases[i].groups, 3);
        // Starting from all ones shows that withValue clears the field before writing. For the
        // ignorable layer it must clear the ignore bit as well, or getValue would report 255 and
        // not 3.
        EXPECT_EQ (l->getValue (l->withValue (~0ull, v)), v);

        if (cases[i].ignorable)
        {
            EXPECT_EQ (l->getValue (l->withValue (0, Manager::ignoreValue)), Manager::ignoreValue);
        }
    }
}

TEST (ComplexGroupManager, RefusesABadLayerAndBuildsNoneAfterIt)
{
    // A layer that must be refused and a part of the message expected for it. The tree marked
    // "Wide" is a placeholder; the loop below puts the real one together.
    struct Case
    {
        juce::ValueTree bad;
        const char* message;
    };

    const Case cases[] = {
        { test::SamplerRig::groupLayer ("Custom", "a,b", { { "id", "Twice" } }), "Group ID already exists" },
        { test::SamplerRig::groupLayer ("RR", "a,b", { { "id", "Both" }, { "cached", true }, { "ignorable", true } }),
          "Can't ignore & cache groups" },
        { test::SamplerRig::groupLayer ("Legato", "", { { "id", "Leg" }, { "purgable", true } }),
          "Legato intervals should not be purgable" },
        // 255 groups take 8 bits: the eighth such layer would reach past bit 63.
        { test::SamplerRig::groupLayer ("Custom", "", { { "id", "Wide" } }), "more than the 64 bits" },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        juce::ValueTree saved ("Layers");
        saved.appendChild (test::SamplerRig::groupLayer ("Custom", "a,b", { { "id", "Twice" } }), nullptr);
        // A ValueTree is a handle to shared data and can have one parent at most, so a copy is
        // appended and the table's own tree stays without a parent.
        auto bad = c.bad.createCopy();

        if (bad["id"].toString() == "Wide")
        {
            juce::StringArray t;

            for (int g = 0; g < 255; ++g)
                t.add (juce::String (g));

            // "Twice" takes 2 bits and the first seven of these layers 8 each, which makes 58. The
            // eighth would end at bit 66, so it is taken out again, renamed and later appended as
            // the layer to refuse.
            for (int i = 0; i < 8; ++i)
                saved.appendChild (test::SamplerRig::groupLayer ("Custom", t.joinIntoString (",").toRawUTF8(),
                                                                 { { "id", "W" + juce::String (i) } }),
                                   nullptr);

            bad = saved.getChild (saved.getNumChildren() - 1);
            saved.removeChild (bad, nullptr);
            bad.setProperty ("id", "Wide", nullptr);
        }

        saved.appendChild (bad, nullptr);
        saved.appendChild (test::SamplerRig::groupLayer ("RR", "1,2,3", { { "id", "After" } }), nullptr);

        // By now the tree holds the good layers, then the bad one, then "After", which is valid in
        // itself and shows whether building stops.
        const auto r = rig.manager.restoreFromValueTree (saved);
        SCOPED_TRACE (c.message);
        ASSERT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().contains (c.message)) << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains (bad["id"].toString()));

        // The tree keeps what was saved; the layers before the bad one work, none after it is made.
        EXPECT_EQ (rig.manager.getStateTree().getNumChildren(), saved.getNumChildren());
        auto& s = rig.manager.getActiveState();
        // The bad layer and "After" are the two that don't count. In the first three cases 3
        // children leave 1 layer; in the wide case 10 children leave 8.
        EXPECT_EQ (s.getNumLayers(), saved.getNumChildren() - 2);
        ASSERT_GT (s.getNumLayers(), 0);
        EXPECT_NE (s.getLayer (s.getNumLayers() - 1)->id.toString(), "After");
    }
}

TEST (ComplexGroupManager, FiltersSoundsByLayerValues)
{
    // Layer A: 3 groups in bits 0-1; layer B: ignorable, 2 groups in bits 2-3, ignore bit 4.
    Rig rig;
    // The order of these calls fixes the indexes 0 to 6 used in the expected lists. Sound 3
    // carries 1 in A and 1 in B (mask 5), sound 4 carries 1 in A and the ignore bit (mask 17),
    // sound 5 answers up to velocity 50, and sound 6 covers keys 50 to 70.
    auto* a1 = rig.add (60, 60, 1);
    auto* a2 = rig.add (60, 60, 2);
    auto* a0 = rig.add (60, 60, 0);
    auto* b1 = rig.add (60, 60, 1 | (1 << 2));
    auto* bIgnore = rig.add (60, 60, 1 | (1 << 4));
    auto* quiet = rig.add (60, 60, 1, 0, 50);
    auto* wide = rig.add (50, 70, 2);
    juce::ignoreUnused (a1, a2, a0, b1, bIgnore, quiet, wide);

    auto tree = rig.manager.getStateTree();
    tree.appendChild (test::SamplerRig::groupLayer ("Custom", "x,y,z", { { "id", "A" } }), nullptr);
    tree.appendChild (test::SamplerRig::groupLayer ("Custom", "p,q", { { "id", "B" }, { "ignorable", true } }),
                      nullptr);
    ASSERT_TRUE (rig.manager.getLastResult().wasOk());

    struct Case
    {
        int aValue, bValue; // -1: not set
        int key, velocity;
        std::vector<int> expected;
    };

    // A sound passes when it matches every layer that has a value. With A at 1, sounds 0, 3 and 4
    // remain; B at 1 then drops sound 0, whose B value is 0, B at 0 drops sound 3, and B at 255
    // leaves sound 4, the one with the ignore bit.
    const std::vector<Case> cases = {
        { -1, -1, 60, 100, { 0, 1, 2, 3, 4, 6 } }, // nothing set: every sound of the key
        { -1, -1, 60, 20, { 0, 1, 2, 3, 4, 5, 6 } },
        { 1, -1, 60, 100, { 0, 3, 4 } },
        { 2, -1, 60, 100, { 1, 6 } },
        { 2, -1, 55, 100, { 6 } },
        { 3, -1, 60, 100, {} },
        { 255, -1, 60, 100, { 2 } }, // 255 on a plain layer keeps value 0
        { 0, -1, 60, 100, { 2 } },
        { 1, 1, 60, 100, { 3, 4 } }, // the ignore bit passes any value of B
        { 1, 2, 60, 100, { 4 } },
        { 1, 255, 60, 100, { 4 } },
        { 1, 0, 60, 100, { 0, 4 } },
        { -1, -1, 128, 100, {} },
    };

    for (const auto& c : cases)
    {
        // Takes back the values set by the previous row. Without it, a row with -1 would still be
        // filtered by the old value.
        rig.manager.rebuildLayers();

        if (c.aValue >= 0)
            rig.manager.setLayerValue (0, (juce::uint8) c.aValue);

        if (c.bValue >= 0)
            rig.manager.setLayerValue (1, (juce::uint8) c.bValue);

        Manager::SoundStack stack;
        VezuEvent e = noteOn (60, c.velocity);
        // The key is reached by transposing note 60, so the lookup has to use the transposed note.
        // Key 128 comes from an amount of 68 and lies past the last MIDI key, where nothing may be
        // collected.
        e.setTransposeAmount (c.key - 60);
        rig.manager.collectSounds (e, stack);
        std::vector<int> got;

        for (int i = 0; i < stack.size(); ++i)
            got.push_back (rig.sounds.indexOf (stack[i]));

        std::sort (got.begin(), got.end());
        EXPECT_EQ (got, c.expected) << "A " << c.aValue << " B " << c.bValue << " key " << c.key;
    }

    // An out-of-range layer index changes nothing.
    rig.manager.setLayerValue (7, 1);
    // The last row set no value, so key 60 at velocity 100 still gives six sounds: all but the
    // quiet one.
    EXPECT_EQ (rig.collect (noteOn (60)).size(), 6u);
}

TEST (ComplexGroupManager, ClearsSoundsThatBothCarryAValueAndIgnoreALayer)
{
    Rig rig;
    // Two groups take bits 0 and 1 and the ignore bit is bit 2. This mask, 5, claims group 1 and
    // ignores the layer too, a contradiction that building the layer resolves by clearing the
    // sound's mask to 0.
    auto* both = rig.add (60, 60, 1 | (1 << 2));
    auto* ignoring = rig.add (60, 60, 1 << 2);
    rig.manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("Custom", "a,b", { { "ignorable", true } }),
                                            nullptr);
    EXPECT_EQ (both->getGroupMask(), 0u);
    // A sound with nothing but the ignore bit is consistent and keeps its mask.
    EXPECT_EQ (ignoring->getGroupMask(), 1u << 2);
}

TEST (ComplexGroupManager, LayerBehavioursOnNoteSequences)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        std::vector<int> keys;     // played in order
        std::vector<int> expected; // the layer value after each collection
    };

    // Without isChromatic the switches from key 36 lie on the white keys 36, 38, 40 and 41, so 37
    // and 60 leave the value at 4. With it they are 36 to 39, and 40 changes nothing.
    const std::vector<Case> cases = {
        { "round robin", test::SamplerRig::groupLayer ("RR", "1,2,3"), { 60, 60, 60, 60, 60 }, { 1, 2, 3, 1, 2 } },
        // Key 72 has only ungrouped sounds: the next note starts at group 1 again.
        { "round robin reset",
          test::SamplerRig::groupLayer ("RR", "1,2,3"),
          { 60, 60, 72, 60, 60 },
          { 1, 2, 1, 1, 2 } },
        { "keyswitch",
          test::SamplerRig::groupLayer ("Keyswitch", "a,b,c,d", { { "LoKey", 36 } }),
          { 36, 38, 40, 41, 37, 60 },
          { 1, 2, 3, 4, 4, 4 } },
        { "chromatic keyswitch",
          test::SamplerRig::groupLayer ("Keyswitch", "a,b,c,d", { { "LoKey", 36 }, { "isChromatic", true } }),
          { 36, 37, 38, 39, 40 },
          { 1, 2, 3, 4, 4 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;

        // Four groups are added for every case. A round robin of three has two value bits, so mask
        // 4 lies outside its field and that sound counts as ungrouped there.
        for (juce::uint64 g = 1; g <= 4; ++g)
            rig.add (0, 71, g);

        rig.add (72, 72, 0);
        rig.manager.getStateTree().appendChild (c.tree.createCopy(), nullptr);
        ASSERT_TRUE (rig.manager.getLastResult().wasOk());
        std::vector<int> got;

        for (int key : c.keys)
        {
            rig.collect (noteOn (key));
            // Read after the collection, not before it: key 72 finds no sound of the group that is
            // due, and that is what sends the round robin back to 1.
            got.push_back (rig.manager.getActiveState().getLayer (0)->getCurrentValue());
        }

        EXPECT_EQ (got, c.expected) << c.name;
    }
}

TEST (ComplexGroupManager, RoundRobinPlaysTheGroupsInTurn)
{
    Rig rig;

    for (juce::uint64 g = 1; g <= 3; ++g)
        rig.add (60, 60, g);

    rig.add (61, 61, 0);
    rig.manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("RR", "1,2,3", { { "cached", true } }),
                                            nullptr);

    const std::vector<std::vector<int>> expected = { { 0 }, { 1 }, { 2 }, { 0 } };

    for (const auto& e : expected)
        EXPECT_EQ (rig.collect (noteOn (60)), e);

    // While the round robin filters, a sound with value 0 isn't collected, so key 61 stays silent.
    // The note also breaks the cycle: after groups 1, 2, 3 and 1 the next would have been 2, but
    // key 60 starts at 1 again.
    EXPECT_EQ (rig.collect (noteOn (61)), std::vector<int>{});
    EXPECT_EQ (rig.collect (noteOn (60)), std::vector<int>{ 0 });

    // All notes off starts the cycle afresh.
    rig.collect (noteOn (60));
    rig.manager.handleVezuEvent (VezuEvent (VezuEvent::Type::AllNotesOff, 0, 0, 1));
    EXPECT_EQ (rig.collect (noteOn (60)), std::vector<int>{ 0 });
}

// A layer's own settings change that layer only: the round-robin position, the keyswitch in force
// and the crossfade's glide go on; a change of the tokens makes every layer again.
TEST (ComplexGroupManager, ALayersOwnSettingsChangeOnlyThatLayer)
{
    Rig rig;
    auto tree = rig.manager.getStateTree();
    tree.appendChild (test::SamplerRig::groupLayer ("RR", "1,2,3"), nullptr);
    tree.appendChild (test::SamplerRig::groupLayer ("Keyswitch", "a,b", { { "LoKey", 36 } }), nullptr);
    tree.appendChild (test::SamplerRig::groupLayer ("XFade", "x,y"), nullptr);
    auto& state = rig.manager.getActiveState();
    // These three pointers are used just to compose the masks below, before the layers are built
    // again. Later checks ask the manager for its active state once more.
    auto* rr = state.getLayer (0);
    auto* ks = state.getLayer (1);
    auto* xf = state.getLayer (2);

    // One sound on key 60 per round-robin group and keyswitch.
    std::map<std::pair<int, int>, int> index;

    for (int g = 1; g <= 3; ++g)
        for (int k = 1; k <= 2; ++k)
        {
            // Taken before the add, when the list's size is the index that the new sound will get.
            index[{ g, k }] = rig.sounds.size();
            // Each withValue fills its own field and leaves the others alone. Group 2 with
            // keyswitch 1 and crossfade group 1 gives 2 + 4 + 16, or 22.
            rig.add (60, 60, xf->withValue (ks->withValue (rr->withValue (0, (juce::uint8) g), (juce::uint8) k), 1));
        }

    // Needed because the sounds came after the layers; the manager has to sort them into its note
    // tables now.
    rig.manager.rebuildLayers();
    const auto played = [&] (int g, int k) { return std::vector<int>{ index[{ g, k }] }; };

    // Handled without collecting, as key 36 has no sounds. It sets the keyswitch to 1 and doesn't
    // use up a round-robin step, since the next note still plays group 1.
    rig.manager.handleVezuEvent (noteOn (36));
    EXPECT_EQ (rig.collect (noteOn (60)), played (1, 1));
    EXPECT_EQ (rig.collect (noteOn (60)), played (2, 1));

    tree.getChild (2).setProperty ("fader", "RMS", nullptr);
    EXPECT_EQ (rig.collect (noteOn (60)), played (3, 1)) << "the round robin goes on";

    // The new keys switch; the keyswitch in force stays until one of them is played.
    tree.getChild (1).setProperty ("LoKey", 48, nullptr);
    EXPECT_EQ (rig.collect (noteOn (60)), played (1, 1));
    // Under the old LoKey of 36, key 38 was the second switch. With 48 the switches are 48 and 50,
    // so this note must leave the value at 1.
    rig.manager.handleVezuEvent (noteOn (38));
    EXPECT_EQ (rig.collect (noteOn (60)), played (2, 1)) << "38 is no keyswitch any more";
    rig.manager.handleVezuEvent (noteOn (50));
    EXPECT_EQ (rig.collect (noteOn (60)), played (3, 2));

    // The glide carries on under the new curve.
    rig.manager.prepare ({ 1000.0, 1000, 1 });
    rig.manager.handleVezuEvent (VezuEvent (VezuEvent::Type::Controller, 1, 127, 1));
    const auto groupTwo = rig.manager.getActiveState().getLayer (2)->withValue (0, 2);
    const float* values = rig.manager.calculateGroupGain (noteOn (60), 0, 0, 500, groupTwo);
    ASSERT_NE (values, nullptr);
    // Half way through the glide x is about 0.5, and the RMS curve gives group 2 the square root
    // of that, about 0.707.
    EXPECT_NEAR (values[499], std::sqrt (0.5f), 0.01f);

    tree.getChild (2).setProperty ("fader", "Linear", nullptr);
    values = rig.manager.calculateGroupGain (noteOn (60), 0, 0, 500, groupTwo);
    ASSERT_NE (values, nullptr);
    // Starting at 0.5 shows that the position was kept: a restarted glide would begin at 0, and a
    // jump would already be at 1.
    EXPECT_NEAR (values[0], 0.5f, 0.01f);
    EXPECT_NEAR (values[499], 1.0f, 0.01f);

    // New tokens: every layer starts afresh (the keyswitch no longer filters).
    tree.getChild (0).setProperty ("tokens", "a,b,c", nullptr);
    // The round robin is back at group 1 and the keyswitch has no value, so both keyswitch
    // variants of group 1 come through.
    EXPECT_EQ (rig.collect (noteOn (60)), (std::vector<int>{ index[{ 1, 1 }], index[{ 1, 2 }] }));
}

TEST (ComplexGroupManager, KeyswitchKeys)
{
    struct Case
    {
        int loKey;
        int tokens;
        bool chromatic;
        std::vector<int> keys;
    };

    // getLayerKeys works on the layer tree alone, without a manager or sounds. The last row has
    // LoKey 0, a valid key, but no tokens, so it must mark no key at all.
    const Case cases[] = { { 36, 4, false, { 36, 38, 40, 41 } },
                           { 36, 4, true, { 36, 37, 38, 39 } },
                           { 125, 3, true, { 125, 126, 127 } },
                           { 126, 3, true, { 126, 127 } }, // 128 uses up a group but is no key
                           { 0, 0, false, {} } };

    for (const auto& c : cases)
    {
        juce::StringArray t;

        for (int i = 0; i < c.tokens; ++i)
            t.add ("k" + juce::String (i));

        const auto keys = Manager::getLayerKeys (test::SamplerRig::groupLayer (
            "Keyswitch", t.joinIntoString (",").toRawUTF8(), { { "LoKey", c.loKey }, { "isChromatic", c.chromatic } }));
        std::vector<int> got;

        for (int k = 0; k < 128; ++k)
            if (keys[(size_t) k])
                got.push_back (k);

        EXPECT_EQ (got, c.keys) << c.loKey << " " << c.tokens;
    }
}

TEST (ComplexGroupManager, CrossfadeCurves)
{
    // A controller position x and the gain that each group has there under the named curve.
    struct Case
    {
        const char* curve;
        int groups;
        float x;
        std::vector<float> gains; // groups 1..n
    };

    // Three linear groups peak at 0, 0.5 and 1, so 0.25 is half way between the first two. A
    // single group fades out as 1 - x. Overlap keeps group 1 full while group 2 rises. Switch
    // takes x * groups: 0.3 * 4 is 1.2, the second group, and x 1 must stay on the fourth.
    const std::vector<Case> cases = {
        { "Linear", 3, 0.0f, { 1.0f, 0.0f, 0.0f } },
        { "Linear", 3, 0.25f, { 0.5f, 0.5f, 0.0f } },
        { "Linear", 3, 0.5f, { 0.0f, 1.0f, 0.0f } },
        { "Linear", 1, 0.25f, { 0.75f } },
        { "RMS", 3, 0.25f, { std::sqrt (0.5f), std::sqrt (0.5f), 0.0f } },
        { "Cosine half",
          2,
          0.5f,
          { std::sin (0.25f * juce::MathConstants<float>::pi), std::sin (0.25f * juce::MathConstants<float>::pi) } },
        { "Overlap", 2, 0.25f, { 1.0f, 0.5f } },
        { "Switch", 4, 0.3f, { 0.0f, 1.0f, 0.0f, 0.0f } },
        { "Switch", 4, 1.0f, { 0.0f, 0.0f, 0.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        juce::StringArray t;

        for (int g = 0; g < c.groups; ++g)
            t.add ("g" + juce::String (g));

        rig.manager.getStateTree().appendChild (
            test::SamplerRig::groupLayer ("XFade", t.joinIntoString (",").toRawUTF8(),
                                          { { "fader", c.curve }, { "slotIndex", 1 } }),
            nullptr);

        // No ramp without a sample rate: the controller jumps.
        rig.manager.prepare ({ 0.0, 8, 1 });
        // The controller has 128 steps, so x is rounded: 0.25 becomes 32 / 127, about 0.252. The
        // tolerance of 0.01 below leaves room for that.
        rig.manager.handleVezuEvent (
            VezuEvent (VezuEvent::Type::Controller, 1, (uint8_t) std::lround (c.x * 127.0f), 1));
        auto* l = rig.manager.getActiveState().getLayer (0);

        for (int g = 1; g <= c.groups; ++g)
        {
            const float* values =
                rig.manager.calculateGroupGain (noteOn (60), 0, 0, 4, l->withValue (0, (juce::uint8) g));
            // A null result means that the gain doesn't change within the block, and
            // getConstantGroupGain then holds it. It belongs to the latest calculateGroupGain
            // call, so it is read before the next group is calculated.
            const float gain = values != nullptr ? values[0] : rig.manager.getConstantGroupGain();
            EXPECT_NEAR (gain, c.gains[(size_t) g - 1], 0.01f) << c.curve << " x " << c.x << " group " << g;
        }
    }
}

TEST (ComplexGroupManager, CrossfadeGlidesAndSilencesIgnoringSounds)
{
    Rig rig;
    rig.manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("XFade", "a,b", { { "ignorable", true } }),
                                            nullptr);
    // The tree passed in had no sourceType, so the manager wrote this default into the tree itself
    // while taking in the layer.
    EXPECT_EQ (rig.manager.getStateTree().getChild (0)["sourceType"].toString(), "Midi CC");
    rig.manager.prepare ({ 1000.0, 1000, 1 });
    auto* l = rig.manager.getActiveState().getLayer (0);

    // Sends the controller from rest to its top value, so x glides from 0 to 1 over 1000 samples.
    // Group 2 of the linear curve follows x directly, which explains the 0, 0.5 and 1 below.
    rig.manager.handleVezuEvent (VezuEvent (VezuEvent::Type::Controller, 1, 127, 1));
    const float* values = rig.manager.calculateGroupGain (noteOn (60), 0, 0, 1000, l->withValue (0, 2));
    ASSERT_NE (values, nullptr);
    EXPECT_NEAR (values[0], 0.0f, 1e-4f);
    EXPECT_NEAR (values[500], 0.5f, 0.01f);
    EXPECT_NEAR (values[999], 1.0f, 0.01f);

    // The glide ends on the controller's value itself, not a sum of steps short of it.
    values = rig.manager.calculateGroupGain (noteOn (60), 0, 0, 4, l->withValue (0, 2));
    // Compared without tolerance. The gain may come as a block or as a constant by now, and the
    // test accepts either form.
    EXPECT_EQ (values != nullptr ? values[0] : rig.manager.getConstantGroupGain(), 1.0f);

    // A sound that ignores the crossfade layer has no group on the curve. It gets a constant gain
    // of 0, reported through the null pointer and the constant.
    EXPECT_EQ (rig.manager.calculateGroupGain (noteOn (60), 1, 0, 16, l->withValue (0, Manager::ignoreValue)), nullptr);
    EXPECT_EQ (rig.manager.getConstantGroupGain(), 0.0f);
}

TEST (ComplexGroupManager, StartDataEntries)
{
    Rig rig;
    auto tree = rig.manager.getStateTree();
    tree.appendChild (test::SamplerRig::groupLayer ("Custom", "a,b", { { "id", "A" } }), nullptr);
    tree.appendChild (test::SamplerRig::groupLayer ("Custom", "a,b", { { "id", "B" } }), nullptr);
    auto& s = rig.manager.getActiveState();
    // A uses bits 0 and 1 and B bits 2 and 3, so a sound in group 1 of A and group 2 of B has mask
    // 9. Entries of both layers apply to it.
    const juce::uint64 a1b2 = 1 | (2 << 2);

    EXPECT_FALSE (s.getStartData (a1b2).isSpecial());
    // The arguments are the kind of value, the layer index, the group and the amount. An amount of
    // 0 removes the entry.
    s.updateStartData (0, 0, 1, 100.0);
    s.updateStartData (2, 1, 2, 0.05);
    s.updateStartData (1, 5, 1, 1.0); // no such layer
    EXPECT_EQ (s.getStartData (a1b2).values[0], 100.0);

    // A cleared entry is gone and the last one takes its place.
    s.updateStartData (0, 0, 1, 0.0);
    EXPECT_EQ (s.getStartData (a1b2).values[2], 0.05);
    EXPECT_EQ (s.getStartData (a1b2).values[0], 0.0);
    EXPECT_EQ (rig.manager.getVoiceStartData (nullptr).isSpecial(), false);

    // The manager's setters write the four kinds in their order.
    s.updateStartData (2, 1, 2, 0.0);
    rig.manager.setStartDelay (0, 1, 10.0);
    rig.manager.setStartOffset (0, 1, 20.0);
    rig.manager.setFadeInTime (0, 1, 30.0);
    rig.manager.setHandOverPosition (0, 1, 40.0);
    rig.manager.setStartDelay (7, 1, 1.0); // no such layer
    const auto d = s.getStartData (a1b2);

    // The kinds run 0 delay, 1 offset, 2 fade-in and 3 hand-over, and were set to 10, 20, 30 and
    // 40, so swapped kinds would show up here.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ (d.values[(size_t) kind], 10.0 * (kind + 1)) << kind;
}

TEST (ComplexGroupManager, AudioThreadSeesWholeStatesWhileTheTreeChanges)
{
    Rig rig;

    for (juce::uint64 g = 1; g <= 3; ++g)
        rig.add (0, 127, g);

    // The first layer is in place before the thread starts, so the thread never plays without a
    // round robin.
    auto tree = rig.manager.getStateTree();
    tree.appendChild (test::SamplerRig::groupLayer ("RR", "1,2,3"), nullptr);
    std::atomic<bool> done{ false };
    std::atomic<int> bad{ 0 };

    std::thread audio (
        [&]
        {
            // Reused for all notes and cleared on each pass; sounds left from the previous note
            // would spoil the count.
            Manager::SoundStack stack;

            while (!done.load())
            {
                stack.clear();
                const auto e = noteOn (60);
                rig.manager.handleVezuEvent (e);
                rig.manager.collectSounds (e, stack);

                // Every layout here has the round robin first: one sound per note.
                if (stack.size() != 1)
                    bad.fetch_add (1);
            }
        });

    // Each pass makes four changes: a layer added, one setting changed, the layer removed, and new
    // tokens. The tokens alternate because setting a property to the value it already has would
    // tell the manager nothing.
    for (int i = 0; i < 200; ++i)
    {
        auto extra = test::SamplerRig::groupLayer ("Keyswitch", "a,b", { { "id", "KS" }, { "LoKey", 0 } });
        tree.appendChild (extra, nullptr);
        extra.setProperty ("LoKey", 12, nullptr); // one layer made again
        tree.removeChild (extra, nullptr);
        tree.getChild (0).setProperty ("tokens", (i % 2) == 0 ? "a,b,c" : "1,2,3", nullptr);
    }

    done.store (true);
    // Waits for the thread to end before the counter is read and before the rig, which the thread
    // uses, is destroyed.
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (ComplexGroupManager, LegatoSelectsTheIntervalOfTheHeldNote)
{
    {
        // A legato layer takes its groups from the keys the sounds cover, so with an empty list it
        // has nothing to build from and must be refused.
        Rig empty;
        empty.manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("Legato", ""), nullptr);
        EXPECT_TRUE (empty.manager.getLastResult().getErrorMessage().contains (
            "You need to add samples before creating a legato layer"));
    }

    // Keys 60 ... 62 are groups 1 ... 3; the sustain samples carry no value.
    Rig rig;
    rig.add (60, 60, 0);
    rig.add (61, 61, 0);
    rig.add (62, 62, 0);
    // On a legato sample the layer value names the key the interval starts from, while its key
    // range is the note it leads to. Value 3 stands for key 62.
    rig.add (60, 60, 3); // from 62 to 60
    rig.add (62, 62, 1); // from 60 to 62
    rig.manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("Legato", "ignored"), nullptr);
    ASSERT_TRUE (rig.manager.getLastResult().wasOk());
    // The tokens passed in are replaced by the names of the keys that have sounds, here three, so
    // the layer's value takes two bits.
    EXPECT_EQ (rig.manager.getActiveState().getLayer (0)->tokens, juce::StringArray ({ "C3", "C#3", "D3" }));

    // The notes need ids so that the note-off below can be told to belong to the second one, key
    // 60 with id 2.
    const auto on = [] (int key, uint16_t id)
    {
        auto e = noteOn (key);
        e.setEventId (id);
        return e;
    };

    auto off = VezuEvent (VezuEvent::Type::NoteOff, 60, 0, 1);
    off.setEventId (2);

    EXPECT_EQ (rig.collect (on (62, 1)), std::vector<int>{ 2 }) << "nothing held: the sustain sample";
    EXPECT_EQ (rig.collect (on (60, 2)), std::vector<int>{ 3 }) << "the interval from 62";
    // Releases key 60, the latest note. Key 62 is still down, but the layer doesn't fall back to
    // it: the next note counts as one with nothing held.
    rig.manager.handleVezuEvent (off);
    EXPECT_EQ (rig.collect (on (61, 3)), std::vector<int>{ 1 }) << "released: the sustain sample again";
    // Key 61 is held, so value 2 is wanted and no sound on key 62 carries it. The sustain sample
    // doesn't step in.
    EXPECT_EQ (rig.collect (on (62, 4)), std::vector<int>{}) << "no interval from 61 to 62";
}

TEST (ComplexGroupManager, FollowsTheSamplersMapAndGroupMasks)
{
    test::SamplerRig r;
    const auto file = r.writeSample ("rr.wav", 300);
    juce::Array<juce::ValueTree> samples;

    for (int g = 1; g <= 3; ++g)
        samples.add (test::SamplerRig::sampleTree (
            file, { { "LoKey", 60 }, { "HiKey", 60 }, { "LoVel", 0 }, { "HiVel", 127 }, { "RRGroup", g } }));

    r.load (test::SamplerRig::mapTree ("Groups", samples));
    ASSERT_EQ (r.sampler->getNumSounds(), 3);

    // Built from the sampler, not from a list, so it follows the sampler's own sounds. It is
    // declared after the rig and destroyed before it.
    Manager manager (*r.sampler);
    manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("RR", "1,2,3"), nullptr);

    // Returns the mask of the one sound collected; otherwise the negative number of sounds, so 0
    // means none and -2 means two. The masks here are above 0, which keeps the meanings apart.
    const auto play = [&manager]
    {
        const auto e = noteOn (60);
        manager.handleVezuEvent (e);
        Manager::SoundStack stack;
        manager.collectSounds (e, stack);
        return stack.size() == 1 ? (int) stack[0]->getGroupMask() : -stack.size();
    };

    EXPECT_EQ (play(), 1);
    EXPECT_EQ (play(), 2);

    // A changed group mask reaches the note tables once the message thread runs.
    r.sound (2)->setGroupMask (2, false);
    test::SamplerRig::settle();
    // Group 3 was due next. Getting group 1 shows that the rebuilt tables also start the cycle
    // again.
    EXPECT_EQ (play(), 1);
    EXPECT_EQ (play(), -2) << "both sounds of group 2";

    // A new map replaces the sounds.
    r.load (test::SamplerRig::mapTree (
        "One", { test::SamplerRig::sampleTree (
                   file, { { "LoKey", 60 }, { "HiKey", 60 }, { "LoVel", 0 }, { "HiVel", 127 }, { "RRGroup", 1 } }) }));
    test::SamplerRig::settle();
    EXPECT_EQ (play(), 1);
    // The layer still has three groups although the new map fills only the first, so the second
    // step finds nothing, and that empty step sends the cycle back to 1.
    EXPECT_EQ (play(), 0) << "no sound has group 2";
    EXPECT_EQ (play(), 1) << "the cycle starts afresh";

    // A table-fade layer hands its groups to the sampler's crossfade tables.
    manager.getStateTree().appendChild (test::SamplerRig::groupLayer ("TableFade", "a,b,c,d"), nullptr);
    EXPECT_EQ (r.sampler->getAttribute (ModulatorSampler::CrossfadeGroups), 1.0f);
    EXPECT_EQ (r.sampler->getAttribute (ModulatorSampler::RRGroupAmount), 4.0f);
    // The round robin takes bits 0 and 1, so the table-fade field starts at bit 2 and the 3 has to
    // be shifted there to be read back.
    EXPECT_EQ (manager.getTableFadeValue ((juce::uint64) 3 << 2), 3);
}

TEST (ComplexGroupManager, ANewOrClearedMapRebuildsTheNoteTablesAndKeepsTheLayers)
{
    // Sounds on keys 60 to 62, the first in the given table-fade group.
    const auto legatoSamples = [] (test::SamplerRig& r, const char* id, int group)
    {
        const auto file = r.writeSample ("legato.wav", 300);
        juce::Array<juce::ValueTree> samples;

        for (int key = 60; key <= 62; ++key)
            samples.add (test::SamplerRig::sampleTree (file, { { "LoKey", key },
                                                               { "HiKey", key },
                                                               { "LoVel", 0 },
                                                               { "HiVel", 127 },
                                                               { "RRGroup", key == 60 ? group : 0 } }));

        return test::SamplerRig::mapTree (id, samples);
    };

    // The group amount is what the map gives (its highest group), or, without a map, what was
    // set; only a build of the layers sets the table-fade layer's 4.
    const struct
    {
        const char* what;
        bool soundsFirst;
        // Runs once the layers are in the tree. Two of the changes use legatoSamples by reference,
        // which works because they are called within this test.
        std::function<void (test::SamplerRig&)> change;
        float groupAmount;
    } cases[] = {
        { "a new map", true, [&] (test::SamplerRig& r) { r.load (legatoSamples (r, "Other", 3)); }, 3.0f },
        { "a cleared map", true, [] (test::SamplerRig& r) { r.sampler->clearSampleMap(); }, 2.0f },
        // A legato layer restored before its map is refused for want of sounds; the map's
        // arrival builds the layers.
        { "the first map after the layers", false,
          [&] (test::SamplerRig& r) { r.load (legatoSamples (r, "First", 3)); }, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::SamplerRig r;

        if (c.soundsFirst)
            r.load (legatoSamples (r, "Legato", 1));

        // Lets pending work from loading finish before the manager exists, so what is seen later
        // comes from the change under test.
        test::SamplerRig::settle();
        Manager manager (*r.sampler);
        auto tree = manager.getStateTree();
        tree.appendChild (test::SamplerRig::groupLayer ("TableFade", "a,b,c,d"), nullptr);
        tree.appendChild (test::SamplerRig::groupLayer ("Legato", ""), nullptr);
        tree.appendChild (test::SamplerRig::groupLayer ("Custom", "x,y", { { "id", "After" } }), nullptr);
        EXPECT_EQ (manager.getActiveState().getNumLayers(), c.soundsFirst ? 3 : 2);

        // A marker: building the layers would put 4 here, so the value found after the change
        // tells whether they were built again or just kept.
        r.sampler->setAttribute (ModulatorSampler::RRGroupAmount, 2.0f, juce::dontSendNotification);

        c.change (r);
        // The manager learns of the sampler's new sounds on the message thread, so nothing may be
        // checked before this.
        test::SamplerRig::settle();

        auto& state = manager.getActiveState();
        ASSERT_EQ (state.getNumLayers(), 3);
        EXPECT_EQ (state.getLayer (1)->type, Manager::LayerType::Legato);
        EXPECT_EQ (state.getLayer (2)->id.toString(), "After");
        // Four table-fade groups take bits 0 to 2, the three legato keys bits 3 and 4, and "After"
        // starts at 5. The distance of 2 must hold for the cleared map too, where no sound is left
        // to count keys from.
        EXPECT_EQ (state.getLayer (2)->bitOffset, state.getLayer (1)->bitOffset + 2) << "the layout is kept";
        EXPECT_EQ (r.sampler->getAttribute (ModulatorSampler::RRGroupAmount), c.groupAmount);
    }
}

} // namespace
