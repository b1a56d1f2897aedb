// Sample objects on a sampler holding a three-sample map (mono, stereo, mono WAV files): property
// access by index and by name, ranges, custom data, buffers read from and written to the files,
// duplication and the debugger's view.

#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/midi/ScriptingSamplerSound.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptingSamplerSound;

struct PoolInstaller
{
    // Installing happens in a constructor so that it can be a fixture member and take its place in
    // the order of member initialisation.
    PoolInstaller() { ModulatorSamplerSoundPool::install(); }
};

// Channel c, sample i of a fixture file.
float fixtureValue (int c, int i)
{
    // Channel c runs at c + 1 times the base frequency, so swapped channels are noticed. Counting
    // from i + 1 keeps sample 0 off zero: it is about 0.0125 in channel 0 and 0.025 in channel 1.
    return 0.25f * std::sin (0.05f * static_cast<float> (i + 1) * static_cast<float> (c + 1));
}

struct SampleObjects : ::testing::Test
{
    SampleObjects()
    {
        // The folder has to exist before the WAV files are written, and the files before the map
        // that names them is loaded.
        folder.createDirectory();
        module.setOwnerSynth (&mc.root());
        // An empty script is compiled so that the engine is ready for eval() and
        // registerNativeObject().
        compileScript (module, {});

        // The three lengths differ, so a length of 1000, 600 or 300 tells which file a result came
        // from.
        mono = writeWav ("mono.wav", 1, 1000);
        stereo = writeWav ("stereo.wav", 2, 600);
        other = writeWav ("other.wav", 1, 300);

        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "Fixture", nullptr);
        // Appending with -1 makes the child order the sound order: index 0 is the mono file, 1 the
        // stereo one and 2 the other mono file. The tests address sounds by these indexes.
        map.addChild (sample (mono, 60, 0, 64), -1, nullptr);
        map.addChild (sample (stereo, 62, 61, 70), -1, nullptr);
        map.addChild (sample (other, 72, 71, 80), -1, nullptr);
        sampler->loadEmbeddedSampleMap (map);
    }

    ~SampleObjects() override
    {
        // The sampler is released before its files are deleted. Left to the member destructors, it
        // would outlive the folder, because those run after this body.
        sampler.reset();
        folder.deleteRecursively();
    }

    // Written with 32 bits so that values read back can be compared as floats with fixtureValue().
    juce::File writeWav (const juce::String& name, int channels, int length) const
    {
        auto f = folder.getChildFile (name);
        juce::AudioBuffer<float> b (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, fixtureValue (c, i));

        writeWavFile (f, b, 44100.0, 32);
        return f;
    }

    // Sets just the file, the root and the key range. Velocity, volume and the other properties
    // are left to their defaults.
    static juce::ValueTree sample (const juce::File& f, int root, int lo, int hi)
    {
        juce::ValueTree s ("sample");
        s.setProperty ("FileName", f.getFullPathName(), nullptr);
        s.setProperty ("Root", root, nullptr);
        s.setProperty ("LoKey", lo, nullptr);
        s.setProperty ("HiKey", hi, nullptr);
        return s;
    }

    // Every call makes a new script object, even for the same index. Two objects can therefore
    // stand for one sound, which the tests of custom properties and refersToSameSample depend on.
    juce::ReferenceCountedObjectPtr<ScriptingSamplerSound> object (int soundIndex)
    {
        return new ScriptingSamplerSound (&module, sampler.get(), sampler->getSamplerSound (soundIndex));
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // Gives a plain pointer into the buffer held by the var, so the var or the array containing it
    // must stay alive while the pointer is used.
    static VariantBuffer* buffer (const juce::var& v) { return VariantBuffer::fromVar (v); }

    static juce::var makeBuffer (int length, float value)
    {
        // The local pointer keeps the new buffer alive until the returned var holds its own
        // reference.
        VariantBuffer::Ptr b (new VariantBuffer (length));
        b->fill (value);
        return juce::var (b.get());
    }

    // Compares whole files byte by byte, header included, so even a rewrite with equal audio but a
    // different header would show.
    static juce::MemoryBlock contentOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    static std::vector<float> readChannel (const juce::File& f, int channel)
    {
        const auto b = readWavFile (f);

        // A missing channel gives an empty vector. The size checks of the caller then fail before
        // any sample is indexed.
        if (b.getNumChannels() <= channel)
            return {};

        return { b.getReadPointer (channel), b.getReadPointer (channel) + b.getNumSamples() };
    }

    // First among the members, so the pool is installed before the host and the sampler are
    // constructed.
    PoolInstaller installer;
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    std::unique_ptr<ModulatorSampler> sampler = std::make_unique<ModulatorSampler> (mc.host(), "Sampler", 4);
    // A random name gives each fixture its own folder, so tests running at the same time do not
    // delete or count each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sample-objects-" + juce::String::toHexString (juce::Random().nextInt64()));
    juce::File mono, stereo, other;
};
} // namespace

TEST_F (SampleObjects, TheMapHoldsThreeSoundsAndTheirPropertiesReadByIndexAndName)
{
    ASSERT_EQ (sampler->getNumSounds(), 3);

    auto s = object (1);
    module.getScriptEngine()->registerNativeObject ("s", juce::var (s.get()));

    EXPECT_EQ (s->getObjectTypeName().toString(), "Sample");
    // The constants run from 1 for FileName to 23 for Reversed. Index 0 is readable through get()
    // but has no constant, which is why the debugger test counts 24 properties.
    EXPECT_EQ (s->getNumConstants(), 23);
    EXPECT_EQ ((int) eval ("s.FileName"), 1);
    EXPECT_EQ ((int) eval ("s.Reversed"), 23);

    struct Case
    {
        const char* code;
        juce::var expected;
    };

    // Root is property 2 and HiKey property 3, so the rows reach the same values through a
    // constant, a bare index and a name in brackets. Property 0 gives the position of the sample
    // in the map, here 1.
    const Case cases[]{
        { "s.get(s.Root)", 62 },
        { "s.get(2)", 62 },
        { "s.get(s.FileName)", stereo.getFullPathName() },
        { "s.get(0)", 1 },
        { "s['HiKey']", 70 },
        { "s[3]", 70 },
        { "s.getRange(s.Root)[1]", 127 },
    };

    for (const auto& c : cases)
    {
        const auto v = eval (c.code);
        EXPECT_EQ (v, c.expected) << c.code;
        // juce::var treats the number 62 and the text "62" as equal, so the type is checked as
        // well.
        EXPECT_EQ (v.isString(), c.expected.isString()) << c.code;
    }

    EXPECT_TRUE (s->get (2).isInt());
    EXPECT_TRUE (s->get (99).isInt()) << "the empty identifier, read as an integer";
    EXPECT_DOUBLE_EQ ((double) s->getSampleRate(), 44100.0);

    // The upper limit is 600, the length of the stereo file, which shows that it comes from this
    // sound and not from a fixed range.
    const auto range = s->getRange (16); // LoopEnd stays within the sample end
    EXPECT_EQ ((int) range[1], 600);

    // The unknown name does not stop the test; it is reported through the object's last error
    // message.
    eval ("s['NoSuchProperty']");
    EXPECT_EQ (s->getLastErrorMessage(), "Can't find property NoSuchProperty");
    EXPECT_EQ (s->getIndexForKey ("LoKey"), 4);
}

TEST_F (SampleObjects, SettingPropertiesGoesThroughTheSoundWithUndo)
{
    auto s = object (0);
    module.getScriptEngine()->registerNativeObject ("s", juce::var (s.get()));

    eval ("s.set(s.Root, 48)");
    EXPECT_EQ ((int) s->get (2), 48);

    eval ("s['LoVel'] = 20");
    EXPECT_EQ ((int) s->get (5), 20);

    // One call sets several properties, named by key. Indexes 3 and 8 are the same HiKey and
    // Volume read by number.
    eval ("s.setFromJSON({'HiKey': 66, 'Volume': -6})");
    EXPECT_EQ ((int) s->get (3), 66);
    EXPECT_EQ ((int) s->get (8), -6);

    // A number holds no properties to set, so it has to leave the values above as they are.
    s->setFromJSON (17);
    s->set (99, 5); // names no property: nothing changes
    EXPECT_EQ ((int) s->get (3), 66);

    // The check asks just that HiKey is no longer 66. It does not settle which value returns or
    // how many of the changes one undo takes back.
    mc.host()->getControlUndoManager()->undo();
    EXPECT_NE ((int) s->get (3), 66) << "the last change is undoable";
}

TEST_F (SampleObjects, WithoutASoundEveryMethodReportsOrAnswersEmpty)
{
    // The sampler is there but the sound is null, so the answers below come from the missing sound
    // alone.
    ScriptingSamplerSound gone (&module, sampler.get(), nullptr);
    EXPECT_FALSE (gone.objectExists());

    struct Case
    {
        const char* name;
        std::function<juce::var()> call;
        juce::var expected;
    };

    const Case cases[]{
        { "get", [&] { return gone.get (2); }, juce::var() },
        { "getRange", [&] { return gone.getRange (2); }, juce::var() },
        { "getSampleRate", [&] { return gone.getSampleRate(); }, juce::var() },
        { "replaceAudioFile", [&] { return juce::var (gone.replaceAudioFile (juce::Array<juce::var>{})); }, false },
        { "set",
          [&]
          {
              gone.set (2, 40);
              return juce::var();
          },
          juce::var() },
        { "duplicateSample", [&] { return gone.duplicateSample(); }, juce::var() },
    };

    for (const auto& c : cases)
    {
        const auto result = c.call();
        // A boolean false compares equal to a void var, because void reads as false. Comparing
        // isVoid() too keeps "no value" and "false" apart, which matters for replaceAudioFile.
        EXPECT_TRUE (result.isVoid() == c.expected.isVoid() && result == c.expected) << c.name;

        if (juce::String (c.name) != "duplicateSample")
        {
            EXPECT_EQ (gone.getLastErrorMessage(), "Sound does not exist") << c.name;
        }
    }

    // Here the empty answer is an array of size 0, not void, so a script can loop over it without
    // asking first.
    const auto buffers = gone.loadIntoBufferArray();
    ASSERT_TRUE (buffers.isArray());
    EXPECT_EQ (buffers.size(), 0);
    EXPECT_EQ (sampler->getNumSounds(), 3);

    // The opposite case: a valid sound without a sampler. A copy needs a sampler to be added to,
    // so the call reports that and the map keeps its three sounds.
    ScriptingSamplerSound noSampler (&module, nullptr, sampler->getSamplerSound (0));
    EXPECT_TRUE (noSampler.duplicateSample().isVoid());
    EXPECT_EQ (noSampler.getLastErrorMessage(), "Can't find sampler");
    EXPECT_EQ (sampler->getNumSounds(), 3);
}

TEST_F (SampleObjects, CustomPropertiesBelongToTheObjectAndSameSampleComparesSounds)
{
    auto a = object (0);
    auto b = object (0);
    auto c = object (1);

    const auto props = a->getCustomProperties();
    props.getDynamicObject()->setProperty ("tag", 5);
    // Compares object pointers: repeated calls on one script object give the same property object,
    // so a value written through one result is seen through the next.
    EXPECT_EQ (a->getCustomProperties().getObject(), props.getObject());
    EXPECT_FALSE (b->getCustomProperties().hasProperty ("tag"));

    // a and b are different script objects for sound 0, and still count as the same sample. Custom
    // properties follow the script object, whereas this comparison follows the sound.
    EXPECT_TRUE (a->refersToSameSample (juce::var (b.get())));
    EXPECT_FALSE (a->refersToSameSample (juce::var (c.get())));
    EXPECT_FALSE (a->refersToSameSample (42));
    EXPECT_EQ (a->getLastErrorMessage(), "refersToSampleSample: otherSample parameter is not a sample object");
}

TEST_F (SampleObjects, BuffersHoldEveryChannelOfTheWholeFile)
{
    const auto monoBuffers = object (0)->loadIntoBufferArray();
    ASSERT_EQ (monoBuffers.size(), 1);
    EXPECT_EQ (buffer (monoBuffers[0])->size(), 1000);

    const auto stereoBuffers = object (1)->loadIntoBufferArray();
    ASSERT_EQ (stereoBuffers.size(), 2);

    for (int c = 0; c < 2; ++c)
    {
        auto* b = buffer (stereoBuffers[c]);
        ASSERT_NE (b, nullptr);
        ASSERT_EQ (b->size(), 600);

        // First, middle and last sample are enough to notice an offset, a short read or swapped
        // channels.
        for (int i : { 0, 299, 599 })
            EXPECT_FLOAT_EQ (b->getReadPointer()[i], fixtureValue (c, i)) << c << " " << i;
    }
}

TEST_F (SampleObjects, ReplacingTheAudioChecksEveryBufferBeforeWriting)
{
    auto s = object (1);
    // The bytes are taken before the first attempt, so each rejected call is compared with the
    // untouched file.
    const auto original = contentOf (stereo);

    struct Case
    {
        const char* name;
        juce::var data;
        const char* error;
    };

    // In the last two rows the first buffer is valid and the second is not. Writing channel by
    // channel while checking would already have changed the file at that point. The index in the
    // message counts from 0.
    const Case cases[]{
        { "no array", 3, "You need to pass in an array of buffers." },
        { "one buffer", juce::Array<juce::var>{ makeBuffer (600, 0.1f) }, "Channel amount doesn't match." },
        { "second no buffer", juce::Array<juce::var>{ makeBuffer (600, 0.1f), 7 }, "Invalid channel data at index 1" },
        { "second shorter", juce::Array<juce::var>{ makeBuffer (600, 0.1f), makeBuffer (10, 0.1f) },
          "channel length mismatch: 10, Expected: 600" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (s->replaceAudioFile (c.data)) << c.name;
        EXPECT_EQ (s->getLastErrorMessage(), c.error) << c.name;
        EXPECT_EQ (contentOf (stereo), original) << c.name << ": the file stays as it was";
    }

    const auto edited = s->loadIntoBufferArray();
    // The edits happen in the buffers in memory. The file changes with replaceAudioFile, and
    // "edited" then serves as the expected content.
    buffer (edited[0])->multiplyBy (0.5f);
    buffer (edited[1])->fill (0.125f);
    ASSERT_TRUE (s->replaceAudioFile (edited)) << s->getLastErrorMessage();

    const auto left = readChannel (stereo, 0);
    const auto right = readChannel (stereo, 1);
    // Both sizes are asserted before the loop, since it indexes the vectors without further
    // checks.
    ASSERT_EQ (left.size(), 600u);
    ASSERT_EQ (right.size(), 600u);

    for (int i = 0; i < 600; ++i)
    {
        ASSERT_FLOAT_EQ (left[(size_t) i], buffer (edited[0])->getReadPointer()[i]) << i;
        ASSERT_FLOAT_EQ (right[(size_t) i], 0.125f) << i;
    }
}

TEST_F (SampleObjects, AFailingWriteLeavesTheFileAsItWas)
{
    // The object is made while the file is still a valid WAV file. The file is overwritten
    // afterwards, so sound and object exist when the write is attempted.
    auto s = object (2);

    // Bytes no reader accepts: the write cannot take the file's format.
    juce::MemoryBlock garbage (256);
    garbage.fillWith (0x5a);
    ASSERT_TRUE (other.replaceWithData (garbage.getData(), garbage.getSize()));

    // One channel of 300 samples matches the loaded sound, so the buffer checks pass and the
    // failure comes from the writing step.
    EXPECT_FALSE (s->replaceAudioFile (juce::Array<juce::var>{ makeBuffer (300, 0.2f) }));
    EXPECT_EQ (s->getLastErrorMessage(), "Error writing sample " + other.getFullPathName());
    EXPECT_EQ (contentOf (other), garbage);
    // The three files are the fixture's WAV files. A leftover from the failed write would make it
    // four.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file is left";
}

TEST_F (SampleObjects, DuplicatingAddsACopyAndReturnsTheObjectOfTheNewSound)
{
    auto s = object (0);
    // Changing the root from 60 to 50 before copying shows whether the copy takes the sound's
    // present state or the values the map was loaded with.
    s->set (2, 50);

    const auto copy = s->duplicateSample();
    // The var "copy" owns the returned object, so d stays valid for as long as that var lives.
    auto* d = dynamic_cast<ScriptingSamplerSound*> (copy.getObject());
    ASSERT_NE (d, nullptr) << s->getLastErrorMessage();
    ASSERT_NE (d->getSound(), nullptr);

    EXPECT_EQ (sampler->getNumSounds(), 4);
    // The sound list and the map's tree are counted separately, because a copy has to appear in
    // both.
    EXPECT_EQ (sampler->getSampleMap()->getValueTree().getNumChildren(), 4);
    EXPECT_NE (d->getSound(), s->getSound());
    EXPECT_FALSE (d->refersToSameSample (juce::var (s.get())));
    EXPECT_EQ ((int) d->get (2), 50);
    EXPECT_EQ (d->get (1), mono.getFullPathName());
    EXPECT_EQ ((int) d->get (0), 3) << "the copy is the map's last sample";

    // The copy made from the middle sample is found, not whichever sound is last.
    const auto second = object (1)->duplicateSample();
    auto* d2 = dynamic_cast<ScriptingSamplerSound*> (second.getObject());
    ASSERT_NE (d2, nullptr);
    EXPECT_EQ (d2->get (1), stereo.getFullPathName());

    auto keep = object (0);
    module.getScriptEngine()->registerNativeObject ("k", juce::var (keep.get()));
    eval ("k.deleteSample()");
    // Five is the three sounds of the map plus the two copies.
    EXPECT_EQ (sampler->getNumSounds(), 5) << "deleteSample does nothing";
}

TEST_F (SampleObjects, TheDebuggerShowsTheFileNameAndOneChildPerProperty)
{
    auto s = object (1);
    EXPECT_EQ (s->getDebugValue(), stereo.getFullPathName());
    // The 23 properties with constants plus property 0.
    EXPECT_EQ (s->getNumChildElements(), 24);

    auto root = s->getChildElement (2);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getCodeToken(), "%PARENT%.Root");
    EXPECT_EQ (root->getVariantCopy(), juce::var (62));

    // Adding the first custom property adds one more child behind the others, at index 24. While
    // there were none, no such child was listed.
    s->getCustomProperties().getDynamicObject()->setProperty ("x", 1);
    ASSERT_EQ (s->getNumChildElements(), 25);
    auto custom = s->getChildElement (24);
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ ((int) custom->getVariantCopy()["x"], 1);

    EXPECT_EQ (root->getTextForValue(), "62");
    // The child elements are kept while the script object and the sounds are released. The
    // property child asks the sound each time and turns empty, whereas the custom child still
    // reaches its own data.
    s = nullptr;
    sampler->clearSounds();
    EXPECT_EQ (root->getTextForValue(), "") << "void once the sound is gone";
    EXPECT_EQ ((int) custom->getVariantCopy()["x"], 1);
}

} // namespace vezu::test
