// Script DSP libraries natively: the instance's constants of every kind (buffer constants follow
// the module's data across preparations and outlive it), text parameters in UTF-8, channel
// counts the module never sees, the debug logger's checks, the registry shared by threads, and
// libraries loaded from files (names, exports, unloading while modules live).

#include "support/TestPaths.h"
#include "engine/debug/DebugLogger.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "modules/library/DspFactoryRegistry.h"
#include "modules/library/DspInstance.h"
#include "modules/library/DynamicDspFactory.h"
#include "modules/library/ScriptingDspGain.h"
#include "modules/library/ScriptingDspGenerators.h"
#include "modules/library/ScriptingDspModule.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

#include <thread>

namespace vezu::test
{

namespace
{

/** Records what reaches it: the channel count, the samples of channel 0 and the bytes of text. */
class ProbeModule final : public DspBaseObject
{
public:
    // The tests hold a DspInstance and reach the module inside it through this pointer. It follows
    // the latest probe and is cleared when any probe dies, so keep one alive at a time.
    ProbeModule() { last = this; }
    ~ProbeModule() override { last = nullptr; }

    void prepareToPlay (double, int blockSize) override
    {
        ++prepareCount;
        // Growing the vector can move its memory. A buffer constant that kept the old pointer
        // would then dangle, which is what the buffer tests watch for.
        table.assign ((size_t) blockSize, 0.5f);
    }

    void processBlock (float** data, int numChannels, int numSamples) override
    {
        lastChannels = numChannels;
        lastSamples = numSamples;
        // An empty block has no sample to read, so -1 stands in for it.
        firstInput = numSamples > 0 ? data[0][0] : -1.0f;

        // The NaN goes into the last sample of each channel, so cleaning that stops short of the
        // block's end is caught.
        if (writeNaN && numSamples > 0)
            for (int c = 0; c < numChannels; ++c)
                data[c][numSamples - 1] = std::numeric_limits<float>::quiet_NaN();
    }

    int getNumParameters() const override { return 2; }
    float getParameter (int index) const override { return values[index]; }
    void setParameter (int index, float newValue) override { values[index] = newValue; }

    // Returns a pointer into the module's own string together with its length in bytes. The
    // pointer holds until the text is next changed.
    const char* getStringParameter (int, size_t& length) override
    {
        length = text.size();
        return text.data();
    }

    // Copies exactly the given number of bytes, so the text needs no terminator and the caller's
    // memory is not kept.
    void setStringParameter (int, const char* newText, size_t length) override { text.assign (newText, length); }

    // Two named parameters, then a buffer, a text, a float, and one that no getter answers for.
    int getNumConstants() const override { return 6; }

    void getConstantId (int index, char* name, int& size) const noexcept override
    {
        static const char* const names[] = { "First", "Second", "Table", "Label", "Ratio", "Nothing" };
        copyConstantName (names[index], name, size);
    }

    // The overloads differ in the type they fill in, and each answers for one index: 2 is the
    // buffer, 3 the text and 4 the float. Returning false lets another kind be tried.
    bool getConstant (int index, float*& data, int& size) noexcept override
    {
        if (index != 2)
            return false;

        data = table.data();
        size = (int) table.size();
        return true;
    }

    bool getConstant (int index, char* label, size_t& size) const noexcept override
    {
        if (index != 3)
            return false;

        std::strcpy (label, "probe");
        // The size counts the five characters. The terminator that strcpy writes as a sixth byte
        // is not included.
        size = 5;
        return true;
    }

    bool getConstant (int index, float& value) const noexcept override
    {
        if (index != 4)
            return false;

        value = 0.25f;
        return true;
    }

    using DspBaseObject::getConstant;

    static inline ProbeModule* last = nullptr;
    // Counts across all tests and is not reset, so compare it with a value read earlier in the
    // same test.
    static inline int prepareCount = 0;
    int lastChannels = -1, lastSamples = -1;
    float firstInput = 0.0f;
    bool writeNaN = false;
    float values[2] = {};
    std::string text;
    // The table exists before the first preparation with three zeros, so its constant starts with
    // size 3.
    std::vector<float> table = std::vector<float> (3, 0.0f);
};

/** Three parameters with names and nothing but the names: the defaults give 0, 1, 2. */
class NamesOnlyModule final : public ScriptingDsp::NamedParameterModule
{
public:
    // The base class is given a static array, whose storage lasts for the whole program and thus
    // longer than any module.
    NamesOnlyModule() : NamedParameterModule (names) {}
    void prepareToPlay (double, int) override {}
    void processBlock (float**, int, int) override {}
    float getParameter (int) const override { return 0.0f; }
    void setParameter (int, float) override {}

private:
    static constexpr const char* names[] = { "A", "B", "C" };
};

/** The same with the middle name empty. */
class NamelessMiddleModule final : public ScriptingDsp::NamedParameterModule
{
public:
    NamelessMiddleModule() : NamedParameterModule (names) {}
    void prepareToPlay (double, int) override {}
    void processBlock (float**, int, int) override {}
    float getParameter (int) const override { return 0.0f; }
    void setParameter (int, float) override {}

private:
    static constexpr const char* names[] = { "A", "", "C" };
};

struct TestFactory final : StaticDspFactory
{
    // During construction the call runs this class's registerModules, which is complete here
    // because the class is final.
    TestFactory() { registerModules(); }
    juce::Identifier getId() const override { return "test"; }

    void registerModules() override
    {
        registerModule<ProbeModule> ("probe");
        registerModule<NamesOnlyModule> ("names");
        registerModule<NamelessMiddleModule> ("gap");
    }
};

DspInstance::Ptr create (DspFactory& f, const juce::String& name)
{
    // The variable v keeps the object alive until the returned pointer has taken its own
    // reference. The result is null if the object is not a DspInstance.
    auto v = f.createModule (name);
    return DspInstance::Ptr (dynamic_cast<DspInstance*> (v.getObject()));
}

// Builds one channel array as a script would pass it. Sizes may differ or be 0, and the variables
// share ownership of the buffers.
juce::var buffers (std::initializer_list<int> sizes)
{
    juce::Array<juce::var> list;

    for (auto n : sizes)
        list.add (juce::var (new VariantBuffer (n)));

    return list;
}

VariantBuffer& bufferAt (const juce::var& list, int i)
{
    // The reference points into a buffer held by the list, so the list has to outlive it.
    return *VariantBuffer::fromVar ((*list.getArray())[i]);
}

} // namespace

TEST (DspInstance, ConstantsOfEveryKindAreRegisteredUnderTheirNames)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    auto probe = create (factory, "probe");

    // The module still announces six constants, although only five of them end up registered.
    EXPECT_EQ (probe->getNumModuleConstants(), 6);
    // The first two constants are the parameters, and each has its own index as its value.
    EXPECT_EQ (probe->getConstant (0), juce::var (0));
    EXPECT_EQ (probe->getConstant (1), juce::var (1));
    EXPECT_EQ (probe->getConstantId (2), "Table");
    EXPECT_EQ (probe->getConstant (3), juce::var ("probe"));
    EXPECT_EQ (probe->getConstantId (4), "Ratio");
    EXPECT_DOUBLE_EQ ((double) probe->getConstant (4), 0.25);

    // The sixth has no value of any kind: it is left out, and the table ends after five.
    EXPECT_EQ (probe->getConstantId (5), "");
    EXPECT_TRUE (probe->getConstant (5).isUndefined());

    // Names alone: the default integer getter makes each parameter index its value.
    auto names = create (factory, "names");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (names->getConstant (i), juce::var (i)) << i;

    // A constant without a name keeps its place: the ones after it keep their indexes.
    auto gap = create (factory, "gap");
    EXPECT_EQ (gap->getConstantId (1), "");
    EXPECT_EQ (gap->getConstant (1), juce::var (1));
    EXPECT_EQ (gap->getConstantId (2), "C");
    EXPECT_EQ (gap->getConstant (2), juce::var (2));
}

TEST (DspInstance, BufferConstantsFollowTheModuleAcrossPreparationsAndOutliveIt)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    auto probe = create (factory, "probe");
    auto table = probe->getConstant (2);
    // The variable holds the buffer object itself. What the instance does to that object later is
    // visible through b without asking for the constant again.
    auto* b = VariantBuffer::fromVar (table);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->size(), 3);

    // The module allocates a table of the block size when it prepares.
    probe->prepareToPlay (44100.0, 16);
    EXPECT_EQ (b->size(), 16);
    // The same address shows that the buffer refers to the module's table and is not a copy, even
    // after the table grew from 3 to 16.
    EXPECT_EQ (b->getReadPointer(), ProbeModule::last->table.data());
    EXPECT_FLOAT_EQ (b->getReadPointer()[15], 0.5f);

    // Refused preparations change nothing.
    const auto count = ProbeModule::prepareCount;
    // A block size of 0, a rate of 0 and a negative rate are each turned away before they reach
    // the module, so the count stays the same.
    probe->prepareToPlay (44100.0, 0);
    probe->prepareToPlay (0.0, 16);
    probe->prepareToPlay (-1.0, 16);
    EXPECT_EQ (ProbeModule::prepareCount, count);

    // Dropping the last reference destroys the module and its table. The variable still owns the
    // buffer object, which has to let go of that memory or it would point to freed samples.
    probe = nullptr;
    EXPECT_EQ (ProbeModule::last, nullptr);
    EXPECT_EQ (b->size(), 0) << "a script still holding the buffer holds an empty one";
    EXPECT_EQ (b->getReadPointer(), nullptr);
}

TEST (DspInstance, TextParametersGoOutAsUtf8BytesAndComeBackOneCharacterPerByte)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    auto probe = create (factory, "probe");
    // Three umlauts of two bytes each, a space and a euro sign of three bytes: 6 + 1 + 3 gives 10
    // bytes for 5 characters.
    const auto text = juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac");

    probe->setStringParameter (0, text);
    EXPECT_EQ (ProbeModule::last->text.size(), 10u) << "bytes, not characters";

    // Each byte read back becomes the character with that code. The two bytes c3 a4 therefore
    // return as two characters and not as one umlaut, and a byte such as ff, which is invalid in
    // UTF-8, still gives a character.
    const std::pair<std::string, juce::String> cases[] = {
        { "plain", "plain" },
        { "\xe9t\xe9", juce::String::charToString (0xe9) + "t" + juce::String::charToString (0xe9) },
        { "\xc3\xa4", juce::String::charToString (0xc3) + juce::String::charToString (0xa4) },
        { "\xff", juce::String::charToString (0xff) },
        { "", "" },
    };

    for (auto& [bytes, expected] : cases)
    {
        // The bytes are put straight into the module, so the getter is tested without the
        // conversion that setStringParameter makes.
        ProbeModule::last->text = bytes;
        EXPECT_EQ (probe->getStringParameter (0), expected) << bytes;
    }
}

TEST (DspInstance, TheModuleGetsAtMostTwoChannelsAndNothingForAnEmptyArray)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    auto probe = create (factory, "probe");
    probe->prepareToPlay (44100.0, 8);
    auto& module = *ProbeModule::last;

    struct Case
    {
        std::initializer_list<int> sizes;
        int channels;
        int samples;
    };

    for (const auto& c :
         { Case{ { 8, 8, 8, 8 }, 2, 8 }, Case{ { 8, 8, 8 }, 2, 8 }, Case{ { 8 }, 1, 8 }, Case{ { 5, 5 }, 2, 5 } })
    {
        // Reset before each case, so values left by the case before cannot pass for new ones.
        module.lastChannels = module.lastSamples = -1;
        probe->processBlock (buffers (c.sizes));
        EXPECT_EQ (module.lastChannels, c.channels) << c.sizes.size() << " buffers";
        EXPECT_EQ (module.lastSamples, c.samples) << c.sizes.size() << " buffers";
    }

    module.lastChannels = -1;
    // An array without buffers and an array of empty buffers are both dropped before the module is
    // called.
    probe->processBlock (juce::Array<juce::var>());
    probe->processBlock (buffers ({ 0, 0 }));
    EXPECT_EQ (module.lastChannels, -1) << "nothing to process reaches no module";

    // The third buffer is still checked.
    auto mixed = buffers ({ 8, 8 });
    // The module would receive just the first two channels, yet the number in third place has to
    // be refused before anything is processed.
    mixed.getArray()->add (3);
    EXPECT_THROW (probe->processBlock (mixed), juce::String);
}

TEST (DspInstance, OneChannelCrossfadesABypassSwitchAsAnArrayOfOneOrASingleBuffer)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto probe = create (*factoryPtr, "probe");
    probe->prepareToPlay (44100.0, 8);
    auto& module = *ProbeModule::last;

    struct Case
    {
        const char* form;
        std::function<juce::var()> make;
        // The two forms keep their one channel in different places, so each case brings its own
        // way to reach it.
        std::function<VariantBuffer&(const juce::var&)> channel;
    };

    const Case cases[] = {
        { "array of one", [] { return buffers ({ 8 }); },
          [] (const juce::var& v) -> VariantBuffer& { return bufferAt (v, 0); } },
        { "single buffer", [] { return juce::var (new VariantBuffer (8)); },
          [] (const juce::var& v) -> VariantBuffer& { return *VariantBuffer::fromVar (v); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form);
        probe->setBypassed (false);
        probe->processBlock (c.make()); // ends a switch left from the case before

        // The switch block runs through the module and ends the switch: the next block of the
        // bypassed instance is left alone.
        probe->setBypassed (true);
        // The block is kept in a variable so that its samples can be read after processing.
        auto block = c.make();
        c.channel (block).getWritePointer()[0] = 0.5f;
        // The marker tells whether the module was called: it turns to 1 in the switch block and
        // stays at -1 in the bypassed one.
        module.lastChannels = -1;
        EXPECT_NO_THROW (probe->processBlock (block));
        EXPECT_EQ (module.lastChannels, 1);
        EXPECT_FLOAT_EQ (c.channel (block).getReadPointer()[0], 0.5f) << "the module passes the block through";

        module.lastChannels = -1;
        probe->processBlock (c.make());
        EXPECT_EQ (module.lastChannels, -1);
    }
}

TEST (DspInstance, TheInfoTextListsNameParametersAndConstantsLineByLine)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto probe = create (*factoryPtr, "names");
    const auto lines = juce::StringArray::fromLines (probe->getInfo());

    ASSERT_GE (lines.size(), 7);
    EXPECT_EQ (lines[0], "Name: names");
    EXPECT_EQ (lines[1], "Parameters: 3");
    EXPECT_EQ (lines[2], "Parameter #0: current value: 0");
    EXPECT_EQ (lines[5], "") << "an empty line before the constants";
    EXPECT_EQ (lines[6].upToFirstOccurrenceOf (" ", false, false), "Constants:");
}

TEST (DspInstance, CrossfadeOutputIsCleanedOfWhatTheModuleWrote)
{
    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    auto probe = create (factory, "probe");
    probe->prepareToPlay (44100.0, 8);
    ProbeModule::last->writeNaN = true;

    // Both directions crossfade. The first pass switches the bypass on and the second switches it
    // off again, each with a fresh pair of buffers.
    for (const bool bypass : { true, false })
    {
        auto pair = buffers ({ 8, 8 });
        probe->setBypassed (bypass);
        probe->processBlock (pair);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8; ++i)
                EXPECT_TRUE (std::isfinite (bufferAt (pair, c).getReadPointer()[i])) << bypass << " " << c << " " << i;
    }
}

TEST (DspInstance, TheDebugLoggerHearsOfMonoBlocksBurstsAndABusyLock)
{
    ScopedTemporaryHome home;
    RootChainHost mc;
    auto& logger = mc.getDebugLogger();
    logger.startLogging();

    DspFactory::Ptr factoryPtr (new TestFactory());
    auto& factory = *factoryPtr;
    factory.setOwningProcessor (&mc.root());
    auto probe = create (factory, "probe");
    probe->prepareToPlay (44100.0, 8);

    // One channel, a denormal and a click going in.
    auto single = buffers ({ 8 });
    // This is below the smallest normal float, about 1.2e-38, so it counts as denormal. The module
    // has to see 0 in its place.
    bufferAt (single, 0).getWritePointer()[0] = 1.0e-40f;
    bufferAt (single, 0).getWritePointer()[3] = 100.0f;
    probe->processBlock (single);
    EXPECT_EQ (ProbeModule::last->firstInput, 0.0f);

    // What a block finds when another thread is inside the instance.
    juce::SpinLock busy;
    {
        // The lock stays held until the thread has been joined, so the check is certain to meet it
        // locked. The block then releases it for the call that follows.
        const juce::SpinLock::ScopedLockType held (busy);
        std::thread audio (
            [&] { logger.checkPriorityInversion (busy, &mc.root(), DebugLogger::DspInstanceRendering, "probe"); });
        audio.join();
    }
    // The counterpart with the lock free: its name must not turn up in the log.
    logger.checkPriorityInversion (busy, &mc.root(), DebugLogger::DspInstanceRendering, "free");

    // The log file is read right after this, so pending messages have to be written out first.
    logger.flush();
    const auto text = logger.getLogFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("### Assertion")) << text;
    EXPECT_TRUE (text.contains ("AdditionalInfo: **165.000**")) << text;
    EXPECT_TRUE (text.contains ("### ClickLeft")) << text;
    EXPECT_TRUE (text.contains ("### PriorityInversion")) << text;
    EXPECT_TRUE (text.contains ("Master Chain::probe::DspInstanceRendering`")) << text;
    EXPECT_FALSE (text.contains ("free")) << text;
    logger.stopLogging();
}

TEST (DspLibraryRegistry, ThreadsLookingUpLibrariesAtOnceShareOneOfEach)
{
    ScopedTemporaryHome home;
    DspFactory::Registry::Holder holder;
    // The registry may already list libraries, so the final count is measured against this one.
    const auto before = holder.get().getDynamicIds().size();
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes its own element and the vector does not reallocate
    // while they run.
    std::vector<DspFactory::Ptr> found (8);

    for (int t = 0; t < 8; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    holder.get().getFactory ("core", {});
                    // All eight threads ask for this name 20 times and must end up with one shared
                    // entry, while the next line uses a new name each time.
                    found[(size_t) t] = holder.get().getFactory ("shared_missing", {});
                    holder.get().getFactory ("missing_" + juce::String (t) + "_" + juce::String (i), {});
                }
            });

    for (auto& t : threads)
        t.join();

    for (auto& f : found)
        EXPECT_EQ (f.get(), found[0].get());

    // One entry for the shared name and 8 x 20 = 160 for the single ones. The built-in library
    // "core" is static and adds nothing here.
    EXPECT_EQ (holder.get().getDynamicIds().size(), before + 1 + 8 * 20);
    EXPECT_EQ (holder.get().getStaticIds(), juce::StringArray ("core"));
}

TEST (DspLibraryRegistry, EveryNameThatFindsNoLibraryIsListedOnceAndFoundAgain)
{
    ScopedTemporaryHome home;
    DspFactory::Registry::Holder holder;

    // An empty name and a name with a space count as missing libraries too and get an entry of
    // their own.
    for (const auto* name : { "", "nowhere", "a b" })
    {
        const auto before = holder.get().getDynamicIds();
        auto first = holder.get().getFactory (name, {});
        // The second argument differs on purpose: once a name is listed, it is found by name
        // alone.
        auto again = holder.get().getFactory (name, "other");

        EXPECT_EQ (first.get(), again.get()) << "'" << name << "'";
        EXPECT_EQ (first->getErrorCode(), juce::var (DynamicDspFactory::MissingLibrary)) << "'" << name << "'";
        // Expects one new entry for a name not yet listed and none for a name that was there
        // before.
        EXPECT_EQ (holder.get().getDynamicIds().size(), before.size() + (before.contains (name) ? 0 : 1))
            << "'" << name << "'";
        EXPECT_TRUE (holder.get().getDynamicIds().contains (name)) << "'" << name << "'";
    }
}

TEST (DspLibraryRegistry, TheScriptCompileBroadcasterKeepsOpenedLibrariesBetweenLoaders)
{
    ScopedTemporaryHome home;
    // Declared outside the inner block, so it outlives the loader. It alone can keep the registry
    // alive until the next holder asks.
    GlobalScriptCompileBroadcaster broadcaster;

    {
        DspFactory::LibraryLoader loader (nullptr);
        loader.load ("kept_by_broadcaster", {});
    }

    DspFactory::Registry::Holder next;
    EXPECT_TRUE (next.get().getDynamicIds().contains ("kept_by_broadcaster"));
}

TEST (DspLibraryRegistry, ANetworkKeepsOpenedLibrariesUntilItIsGone)
{
    ScopedTemporaryHome home;

    {
        // The network shares the life of the enclosing block, while the loader inside is gone
        // sooner. The entry has to survive the loader but not the network.
        radedodade::DspNetwork network{ juce::ValueTree (radedodade::PropertyIds::Network) };

        {
            DspFactory::LibraryLoader loader (nullptr);
            loader.load ("kept_by_network", {});
        }

        DspFactory::Registry::Holder meanwhile;
        EXPECT_TRUE (meanwhile.get().getDynamicIds().contains ("kept_by_network"));
    }

    // Nothing from above still holds the registry, so this holder starts with one that does not
    // know the name.
    DspFactory::Registry::Holder after;
    EXPECT_FALSE (after.get().getDynamicIds().contains ("kept_by_network"));
}

// Libraries from files -------------------------------------------------------------------------

namespace
{

/** A settings folder of its own whose "dll/" holds the test libraries under the given names. */
struct LibraryFolder
{
    explicit LibraryFolder (std::initializer_list<std::pair<const char*, const char*>> files)
    {
        // The folder has to exist before it becomes the settings directory and before the files
        // are copied into it. The suffix "_x64.so" belongs to the file name and is left out when a
        // library is looked up.
        folder.createDirectory();
        GlobalSettingManager::setSettingsDirectoryForTesting (folder);

        for (const auto& [source, name] : files)
            EXPECT_TRUE (juce::File (source).copyFileTo (dll().getChildFile (name))) << name;
    }

    ~LibraryFolder()
    {
        // The setting is withdrawn before the folder is deleted, so it does not point to a
        // directory that is gone.
        GlobalSettingManager::setSettingsDirectoryForTesting ({});
        folder.deleteRecursively();
    }

    juce::File dll() const
    {
        // Creates the directory whenever it is asked for, so a file can be copied there straight
        // away.
        dll_ = folder.getChildFile ("dll");
        dll_.createDirectory();
        return dll_;
    }

    /** Whether the process has the file open, asked without opening it. */
    static bool isOpen (const juce::File& f)
    {
        // With RTLD_NOLOAD a handle comes back only if the library is already loaded. That handle
        // counts as one more reference, so it has to be closed or the question itself would keep
        // the file open.
        auto* h = ::dlopen (f.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);

        if (h != nullptr)
            ::dlclose (h);

        return h != nullptr;
    }

    // A name not yet taken keeps several folders apart, even when two exist at the same time
    // within one test.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dsp-libraries", {}, false);
    mutable juce::File dll_;
};

DynamicDspFactory* dynamicOf (const DspFactory::Ptr& f)
{
    // The result is borrowed from the pointer passed in and is null for any other kind of factory.
    return dynamic_cast<DynamicDspFactory*> (f.get());
}

} // namespace

TEST (DynamicDspFactory, ALibraryFileWithTheFourFunctionsMakesModules)
{
    LibraryFolder libraries ({ { VEZU_TEST_DSP_LIBRARY, "testlib_x64.so" } });
    DspFactory::Registry::Holder holder;

    auto lib = holder.get().getFactory ("testlib", "v1");
    ASSERT_NE (dynamicOf (lib), nullptr);
    EXPECT_EQ (lib->getErrorCode(), juce::var (0));
    EXPECT_EQ (juce::JSON::toString (lib->getModuleList(), true), "[\"gain\"]");
    EXPECT_EQ (holder.get().getFactory ("testlib", "other").get(), lib.get()) << "found again, argument ignored";

    auto gain = create (*lib, "gain");
    // Here index 0 is the parameter, 1 the buffer, 2 the text and 3 the float.
    EXPECT_EQ (gain->getConstant (0), juce::var (0));
    EXPECT_EQ (gain->getConstant (2), juce::var ("fixed gain"));
    EXPECT_DOUBLE_EQ ((double) gain->getConstant (3), 0.25);

    gain->prepareToPlay (44100.0, 4);
    // The buffer constant takes on the block size, as the probe's table does.
    EXPECT_EQ (VariantBuffer::fromVar (gain->getConstant (1))->size(), 4);

    gain->setParameter (0, 0.5f);
    auto single = juce::var (new VariantBuffer (4));
    VariantBuffer::fromVar (single)->getWritePointer()[1] = 1.0f;
    // The buffer is processed in place: 1.0 times a gain of 0.5 leaves 0.5.
    gain->processBlock (single);
    EXPECT_FLOAT_EQ (VariantBuffer::fromVar (single)->getReadPointer()[1], 0.5f);

    gain->setStringParameter (0, "level");
    EXPECT_EQ (gain->getStringParameter (0), "level");

    EXPECT_THROW (create (*lib, "reverb"), juce::String);
}

TEST (DynamicDspFactory, NamesAreLookedUpOnlyInsideTheFolderAndAFileWithoutInitialiseListsButMakesNothing)
{
    // A valid library beside the folder, where "../x" would find it, and one without "initialise".
    LibraryFolder libraries ({ { VEZU_TEST_DSP_NO_INITIALISE, "partial_x64.so" } });
    ASSERT_TRUE (juce::File (VEZU_TEST_DSP_LIBRARY).copyFileTo (libraries.folder.getChildFile ("x_x64.so")));
    ASSERT_TRUE (juce::File (VEZU_TEST_DSP_LIBRARY).copyFileTo (libraries.dll().getChildFile ("a b_x64.so")));

    struct Case
    {
        const char* name;
        int errorCode;
    };

    // Seen from "dll/", the first two names both lead to the valid file in the parent folder, and
    // "a b" has a valid file in "dll/" itself. Error 2 therefore shows that these names are
    // refused, and not that no file was there.
    for (const auto& c : { Case{ "../x", 2 }, Case{ "dll/../../x", 2 }, Case{ "a b", 2 }, Case{ "", 2 },
                           Case{ "partial", 3 }, Case{ "missing", 2 } })
    {
        // The factory lives for one round. The partial library is closed again at the end of its
        // round, so the "missing" round already finds it closed.
        DspFactory::Ptr f (new DynamicDspFactory (c.name, "v1"));
        EXPECT_EQ (f->getErrorCode(), juce::var (c.errorCode)) << c.name;

        // A file without "initialise" stays open for its factory: it lists its modules.
        const bool opened = c.errorCode == DynamicDspFactory::NoValidLibrary;
        EXPECT_EQ (juce::JSON::toString (f->getModuleList(), true), opened ? "[\"gain\"]" : "undefined") << c.name;
        EXPECT_EQ (dynamicOf (f)->isFileLoaded(), opened) << c.name;
        EXPECT_EQ (LibraryFolder::isOpen (libraries.dll().getChildFile ("partial_x64.so")), opened) << c.name;

        // Written out instead of using EXPECT_THROW because the text of the error matters too.
        try
        {
            f->createModule ("gain");
            ADD_FAILURE() << c.name;
        }
        catch (const juce::String& error)
        {
            EXPECT_EQ (error, "Library is not correctly loaded. Error code: " + juce::String (c.errorCode));
        }
    }

    EXPECT_FALSE (LibraryFolder::isOpen (libraries.folder.getChildFile ("x_x64.so")));
    EXPECT_FALSE (LibraryFolder::isOpen (libraries.dll().getChildFile ("partial_x64.so")));

    // Another version than the library's own: loaded, but it makes no modules.
    LibraryFolder valid ({ { VEZU_TEST_DSP_LIBRARY, "versioned_x64.so" } });
    DspFactory::Ptr versioned (new DynamicDspFactory ("versioned", "v2"));
    EXPECT_EQ (versioned->getErrorCode(), juce::var (DynamicDspFactory::NoVersionMatch));
    EXPECT_THROW (versioned->createModule ("gain"), juce::String);
}

TEST (DynamicDspFactory, ALibraryWithOnlyInitialiseLoadsAndMissesTheOthersWhenTheyAreUsed)
{
    LibraryFolder libraries ({ { VEZU_TEST_DSP_NO_EXPORTS, "bare_x64.so" } });
    DspFactory::Ptr f (new DynamicDspFactory ("bare", "v1"));
    // Loading needs "initialise" alone. The other functions are looked for when a call uses them,
    // and that is where the errors appear.
    EXPECT_EQ (f->getErrorCode(), juce::var (DynamicDspFactory::LoadingSuccessful));
    EXPECT_TRUE (dynamicOf (f)->isFileLoaded());

    // Runs the call and returns the text it throws, or "no error" if it returns normally.
    const auto errorOf = [] (auto&& call)
    {
        try
        {
            call();
        }
        catch (const juce::String& error)
        {
            return error;
        }

        return juce::String ("no error");
    };

    EXPECT_EQ (errorOf ([&] { f->getModuleList(); }), "getModuleList not implemented in Dynamic Library bare");
    EXPECT_EQ (errorOf ([&] { f->createModule ("gain"); }), "The module gain wasn't found in the Library.");
}

TEST (DynamicDspFactory, UnloadingKeepsTheFileUntilItsLastModuleIsGone)
{
    LibraryFolder libraries ({ { VEZU_TEST_DSP_LIBRARY, "reload_x64.so" } });
    const auto file = libraries.dll().getChildFile ("reload_x64.so");
    DspFactory::Ptr lib (new DynamicDspFactory ("reload", "v1"));
    // Borrowed from lib, so it must not be used once lib is released at the end of the test.
    auto* dynamic = dynamicOf (lib);

    auto gain = create (*lib, "gain");
    gain->prepareToPlay (44100.0, 4);
    EXPECT_TRUE (LibraryFolder::isOpen (file));

    dynamic->unloadToRecompile();
    // A second unload in a row must change nothing.
    dynamic->unloadToRecompile();
    EXPECT_TRUE (dynamic->isUnloaded());
    // The module's code lies in the library. Closing the file now would leave the module calling
    // functions that are no longer mapped.
    EXPECT_TRUE (LibraryFolder::isOpen (file)) << "its module still runs";
    EXPECT_TRUE (lib->getModuleList().isUndefined());

    try
    {
        lib->createModule ("gain");
        ADD_FAILURE();
    }
    catch (const juce::String& error)
    {
        EXPECT_EQ (error, "Can't load modules for \"unloaded for recompile\" Libraries");
    }

    // The old module goes on working.
    gain->setParameter (0, 2.0f);
    auto single = juce::var (new VariantBuffer (4));
    VariantBuffer::fromVar (single)->getWritePointer()[0] = 0.25f;
    // 0.25 times the new gain of 2 gives 0.5, so both the parameter and the processing still reach
    // the old code.
    gain->processBlock (single);
    EXPECT_FLOAT_EQ (VariantBuffer::fromVar (single)->getReadPointer()[0], 0.5f);

    // This was the last module, so releasing it is what closes the file.
    gain = nullptr;
    EXPECT_FALSE (LibraryFolder::isOpen (file));

    dynamic->reloadAfterRecompile();
    EXPECT_FALSE (dynamic->isUnloaded());
    EXPECT_EQ (lib->getErrorCode(), juce::var (0));
    EXPECT_TRUE (LibraryFolder::isOpen (file));
    // The instance is a temporary and is gone after this statement, so it does not hold the file
    // open when lib is released below.
    EXPECT_NE (create (*lib, "gain"), nullptr);

    // Reloading what is loaded does nothing.
    dynamic->reloadAfterRecompile();
    EXPECT_EQ (lib->getErrorCode(), juce::var (0));

    lib = nullptr;
    EXPECT_FALSE (LibraryFolder::isOpen (file));
}

} // namespace vezu::test

namespace vezu::test
{

// The built-in gain glides step by fixed factors: the same curve at every rate, prepared or not.
TEST (ScriptingDspGlides, TheFastGainAndTheHarmonicGainsStepByFixedFactorsAtEveryRate)
{
    // The gain starts at 0 and moves towards 1. The first step is 1 - 0.99f, just under 0.01 in
    // float precision, and the second is 0.99 x 0.01 + 0.01, about 0.0199.
    const float fastFirst = 0.009999990463256836f;
    const float fastSecond = 0.99f * fastFirst + fastFirst;
    // The same recursion with 0.999: 0.001 after the first sample and about 0.001999 after the
    // second.
    const float harmonicSecond = 0.999f * 0.001f + 0.001f;

    for (const double rate : { 0.0, 44100.0, 48000.0, 96000.0 })
    {
        ScriptingDsp::SmoothedGainer gainer;
        ScriptingDsp::AdditiveSynthesiser additive;

        // Rate 0 stands for the unprepared case, which has to give the same numbers as the others.
        if (rate > 0.0)
        {
            gainer.prepareToPlay (rate, 4);
            additive.prepareToPlay (rate, 4);
        }

        float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float* channel[1] = { ones };
        gainer.processBlock (channel, 1, 4);
        // The input is 1, so the output is the gain itself. The comparison is exact, so a factor
        // that depended on the rate would show up at once.
        EXPECT_EQ (ones[0], fastFirst) << rate;
        EXPECT_EQ (ones[1], fastSecond) << rate;

        float out[2] = {};
        float* outChannel[1] = { out };
        additive.setParameter (0, 1.0f);
        additive.processBlock (outChannel, 1, 2);
        // The sine begins at phase 0, so the first sample is 0 whatever the gain. The second has
        // moved on by 0.03 and carries the gain of the second step.
        EXPECT_EQ (out[0], 0.0f) << rate;
        EXPECT_FLOAT_EQ (out[1], harmonicSecond * std::sin ((float) 0.03)) << rate;
    }
}

// Each call draws afresh and breaks a block about once in 31: all of it (u1), its first sample
// with a huge value (u2), infinity (u3) or NaN (u4), each at about 0.8 %; the rest stay.
TEST (ScriptingDspGlitches, AGlitchBreaksTheWholeBlockOrItsFirstSampleInFourKinds)
{
    constexpr int calls = 40000;
    int whole = 0, huge = 0, infinite = 0, nan = 0;

    for (int k = 0; k < calls; ++k)
    {
        float block[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        ScriptingDsp::GlitchCreator::createGlitch (block, 4);

        // Either the samples after the first are left alone or all of them are changed; a block
        // broken halfway must not occur.
        EXPECT_TRUE (block[1] == 0.5f || (block[1] != 0.5f && block[2] != 0.5f && block[3] != 0.5f));

        // Three of the kinds touch just the first sample, so the last one tells whether the whole
        // block was broken. NaN and infinity are sorted out before the plain comparison, since
        // they differ from 0.5 as well and would be counted as huge.
        if (block[3] != 0.5f)
        {
            ++whole;

            // Breaking a whole block gives wrong but finite values. NaN and infinity belong to the
            // kinds that hit the first sample.
            for (const float x : block)
                EXPECT_TRUE (std::isfinite (x));
        }
        else if (std::isnan (block[0]))
            ++nan;
        else if (std::isinf (block[0]))
            ++infinite;
        else if (block[0] != 0.5f)
            ++huge;
    }

    // 0.8 % of 40000 is 320; the bounds leave more than six standard deviations on each side.
    for (const auto& [what, count] : { std::pair<const char*, int>{ "whole block", whole },
                                       { "first sample", huge },
                                       { "infinity", infinite },
                                       { "NaN", nan } })
    {
        // The standard deviation is the root of 40000 x 0.008 x 0.992, about 17.8, while the
        // bounds lie 120 below and 130 above 320. A failure by chance is therefore very unlikely.
        EXPECT_GT (count, 200) << what;
        EXPECT_LT (count, 450) << what;
    }

    // Nothing happens to an empty block.
    ScriptingDsp::GlitchCreator::createGlitch (nullptr, 0);
}

} // namespace vezu::test
