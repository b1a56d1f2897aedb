// The audio-file data object: loading through a data provider, the range copy and ranges,
// channel wrappers, undoable loads and the process-wide XYZ registry.

#include "runtime/containers/MultiChannelAudioBuffer.h"

#include "runtime/containers/VariantBuffer.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Serves a ramp of the asked length for "len:N" references (with loop points for "len:N@A-B"), a failed sample
// reference for "fail:" ones; nothing for others.
struct RampProvider : public MultiChannelAudioBuffer::DataProvider
{
    // Has three outcomes: null for unknown text, a reference marked as failed for "fail:", and a
    // valid one with samples. The counter goes up before the choice, so it shows how often the
    // buffer asked, not how often a load worked.
    MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& ref) override
    {
        ++loads;

        if (ref.startsWith ("fail:"))
            return new MultiChannelAudioBuffer::SampleReference (false, ref);

        if (!ref.startsWith ("len:"))
            return nullptr;

        MultiChannelAudioBuffer::SampleReference::Ptr s (new MultiChannelAudioBuffer::SampleReference (true, ref));
        // getIntValue stops at the first character that is not a digit, so "100@20-80" still gives
        // 100.
        const int n = ref.fromFirstOccurrenceOf (":", false, false).getIntValue();
        s->buffer.setSize (2, n);

        // Channel 0 holds i and channel 1 holds -i, so a single sample tells both its position and
        // its channel.
        for (int i = 0; i < n; ++i)
            s->buffer.setSample (0, i, (float) i), s->buffer.setSample (1, i, (float) -i);

        // "len:N@A-B" carries the loop points A to B, as a file with a loop chunk does.
        if (ref.contains ("@"))
        {
            const auto loop = ref.fromFirstOccurrenceOf ("@", false, false);
            s->loopRange = { loop.upToFirstOccurrenceOf ("-", false, false).getIntValue(),
                             loop.fromFirstOccurrenceOf ("-", false, false).getIntValue() };
        }

        // Differs from the 44100 that the tests pass to loadBuffer, so the rate shows where the
        // content came from.
        s->sampleRate = 48000.0;
        return s;
    }

    int loads = 0;
};

// Counts load messages only; modifications are ignored.
struct Redirects : public MultiChannelAudioBuffer::Listener
{
    void bufferWasLoaded() override { ++loaded; }
    void bufferWasModified() override {}
    int loaded = 0;
};

// Hands back the provider as a raw pointer so that a test can read its counter. The buffer owns
// it, so p must not be used once the buffer has gone or has been given another provider.
MultiChannelAudioBuffer::Ptr withProvider (RampProvider*& p)
{
    MultiChannelAudioBuffer::Ptr b (new MultiChannelAudioBuffer());
    p = new RampProvider();
    b->setProvider (p);
    return b;
}

TEST (MultiChannelAudioBuffer, RangesAreClampedToTheContent)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:100"));

    // juce::Range raises an end that lies before its start, so { 50, 20 } is already { 50, 50 }
    // when setRange gets it. The other two rows are cut at 0 and at the 100 samples of the
    // content.
    const struct
    {
        juce::Range<int> asked, expected;
    } cases[] = { { { -10, 5 }, { 0, 5 } }, { { 50, 20 }, { 50, 50 } }, { { 10, 1000 }, { 10, 100 } } };

    for (const auto& c : cases)
    {
        b->setRange (c.asked);
        EXPECT_EQ (b->getCurrentRange(), c.expected) << c.asked.getStart() << " " << c.asked.getEnd();
        EXPECT_EQ (b->getBuffer().getNumSamples(), c.expected.getLength()) << "the range copy follows";
    }

    b->setRange ({ 10, 100 });
    // The copy starts at the range, so its sample 0 is sample 10 of the ramp.
    EXPECT_EQ (b->getBuffer().getSample (0, 0), 10.0f);
    b->setLoopRange ({ 0, 1000 });
    // The loop is limited to the sample range in use, not to the whole content. With true, the
    // result is counted from the start of that range: 10 to 100 becomes 0 to 90.
    EXPECT_EQ (b->getLoopRange(), juce::Range<int> (10, 100));
    EXPECT_EQ (b->getLoopRange (true), juce::Range<int> (0, 90));
}

// The loop is set once and then just read under changing sample ranges. Clipping happens on
// reading, so a narrow range must not alter the stored 20 to 80.
TEST (MultiChannelAudioBuffer, TheLoopRangeOutlivesANarrowerSampleRange)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:100"));
    b->setLoopRange ({ 20, 80 });

    const struct
    {
        juce::Range<int> range, loop;
    } cases[] = {
        { { 50, 100 }, { 50, 80 } }, // clipped while read
        { { 0, 100 }, { 20, 80 } },  // and whole again once the range is
        { { 90, 100 }, { 90, 90 } }, // a loop wholly before the range: empty, at the range's start
        { { 80, 100 }, { 80, 80 } }, // also one that ends where the range starts
        { { 0, 10 }, { 0, 10 } },    // one that starts after the range: the range
        { { 0, 20 }, { 0, 20 } },    // or at its end
        { { 0, 100 }, { 20, 80 } },
    };

    // All rows run on the same buffer in turn, so a loop cut for good by one row would show up in
    // a later one, at the latest in the last row.
    for (const auto& c : cases)
    {
        b->setRange (c.range);
        EXPECT_EQ (b->getLoopRange(), c.loop) << c.range.getStart() << " " << c.range.getEnd();
    }
}

TEST (MultiChannelAudioBuffer, AFileWithoutLoopPointsLeavesNoLoopForALaterInternalBuffer)
{
    const struct
    {
        const char* file;
        juce::Range<int> loopAfterFile, loopAfterBuffer;
    } cases[] = {
        { "len:100", { 0, 100 }, { 0, 300 } },          // no loop: the whole of whatever comes next
        { "len:100@20-80", { 20, 80 }, { 20, 80 } },    // the file's loop stays for a buffer without one
        { "len:100@50-500", { 50, 100 }, { 50, 100 } }, // clamped into the file
    };

    // The file is loaded first and then an internal buffer without loop points. The lengths
    // differ, 100 and 300, so a whole-content loop of the file that had been stored would show as
    // 100.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        RampProvider* p = nullptr;
        auto b = withProvider (p);
        ASSERT_TRUE (b->fromBase64String (c.file));
        EXPECT_EQ (b->getLoopRange(), c.loopAfterFile);

        b->loadBuffer (juce::AudioBuffer<float> (1, 300), 44100.0, {});
        // In the third row, the loop of 50 to 500 was cut to 100 when the file was loaded. The
        // longer buffer does not bring the rest back: it stays at 100, not 300.
        EXPECT_EQ (b->getLoopRange(), c.loopAfterBuffer);
    }
}

TEST (MultiChannelAudioBuffer, ALoopRangeChangeIsStoredAndAnnouncedToNoOne)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:100"));

    // Counts both kinds of message, so neither a load nor a modification can go unnoticed.
    struct Heard : public MultiChannelAudioBuffer::Listener
    {
        void bufferWasLoaded() override { ++events; }
        void bufferWasModified() override { ++events; }
        int events = 0;
    } heard;

    // Added after the load, whose own message would otherwise be counted.
    b->addListener (&heard);
    b->setLoopRange ({ 20, 80 });
    EXPECT_EQ (b->getLoopRange(), juce::Range<int> (20, 80));
    EXPECT_EQ (heard.events, 0);
    EXPECT_EQ (b->getUpdater().getPendingType(), ComplexDataUIUpdaterBase::EventType::Idle)
        << "nothing waits for the next tick either";
    // The listener is destroyed before the buffer, so it has to be taken off first.
    b->removeListener (&heard);
}

TEST (MultiChannelAudioBuffer, LoadsAnnounceOnceAndAMissingReferenceKeepsItsText)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    Redirects r;
    b->addListener (&r);

    EXPECT_TRUE (b->fromBase64String ("len:64"));
    EXPECT_EQ (r.loaded, 1);
    EXPECT_EQ (b->getTotalRange(), juce::Range<int> (0, 64));
    EXPECT_EQ (b->getSampleRate(), 48000.0);

    // False means that nothing was loaded, which covers both a failure and a reference the buffer
    // already holds.
    EXPECT_FALSE (b->fromBase64String ("len:64")) << "the loaded reference again changes nothing";
    EXPECT_EQ (r.loaded, 1);
    EXPECT_EQ (p->loads, 1);

    // The provider answers null for this text. The buffer drops its samples but stores the
    // reference, so a project with a missing file does not lose its name.
    EXPECT_FALSE (b->fromBase64String ("{PROJECT_FOLDER}missing.wav"));
    EXPECT_TRUE (b->isEmpty());
    EXPECT_EQ (b->getCurrentRange(), juce::Range<int>());
    EXPECT_EQ (b->toBase64String(), "{PROJECT_FOLDER}missing.wav") << "kept for export";
    // Emptying the buffer is announced like a load, so listeners learn that the old samples are
    // gone.
    EXPECT_EQ (r.loaded, 2);

    EXPECT_FALSE (b->fromBase64String ("{PROJECT_FOLDER}missing.wav"));
    // The two loads are "len:64" and the first try of the missing file; the retry does not reach
    // the provider.
    EXPECT_EQ (p->loads, 2) << "the reference it holds, loaded or not, is not read again";
    EXPECT_EQ (r.loaded, 2) << "and sends nothing";

    // Samples handed over directly have no file behind them, so the missing reference gives way to
    // the internal marker.
    b->loadBuffer (juce::AudioBuffer<float> (1, 10), 44100.0);
    EXPECT_EQ (b->toBase64String(), "{INTERNAL}");
    EXPECT_EQ (b->getTotalRange().getLength(), 10);

    b->removeListener (&r);
}

TEST (MultiChannelAudioBuffer, ALoadThatFailsAnswersFalseAndKeepsNoOldSamplesUnderTheNewReference)
{
    struct Case
    {
        const char* reference;
        bool withProvider;
        const char* error;
    };

    // The two rows fail in different places: in the first, the provider returns a failed sample
    // reference; in the second, there is no provider to ask. The error texts differ accordingly.
    const Case cases[] = {
        { "fail:cab.wav", true, "fail:cab.wav not found" },
        { "len:10", false, "Can't load len:10" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference);
        RampProvider* p = nullptr;
        auto b = withProvider (p);
        // A successful load comes first, so there are old samples, a range and a rate that the
        // failed one has to clear.
        ASSERT_TRUE (b->fromBase64String ("len:64"));

        if (!c.withProvider)
            b->setProvider (nullptr);

        Redirects r;
        b->addListener (&r);
        EXPECT_FALSE (b->fromBase64String (c.reference));
        EXPECT_TRUE (b->isEmpty());
        EXPECT_EQ (b->getTotalRange(), juce::Range<int>());
        EXPECT_EQ (b->getSampleRate(), 0.0);
        EXPECT_EQ (b->toBase64String(), c.reference);
        EXPECT_EQ (b->getLastError(), c.error);
        // One message goes out although the load failed, because the content did change.
        EXPECT_EQ (r.loaded, 1);
        b->removeListener (&r);
    }
}

// Runs with and without a provider: the buffer must end up empty either way, and no error text may
// be left.
TEST (MultiChannelAudioBuffer, AnEmptyReferenceEmptiesTheBufferAndAnswersFalse)
{
    for (const bool keepProvider : { true, false })
    {
        SCOPED_TRACE (keepProvider);
        RampProvider* p = nullptr;
        auto b = withProvider (p);
        ASSERT_TRUE (b->fromBase64String ("len:64"));
        // Copied now, because the provider may no longer be read after setProvider (nullptr).
        const int loadsBefore = p->loads;

        if (!keepProvider)
            b->setProvider (nullptr);
        else
            p->loads = 0;

        Redirects r;
        b->addListener (&r);
        EXPECT_FALSE (b->fromBase64String ({})) << "nothing was loaded";
        EXPECT_TRUE (b->isEmpty());
        EXPECT_EQ (b->toBase64String(), juce::String());
        EXPECT_EQ (b->getLastError(), juce::String());
        EXPECT_EQ (r.loaded, 1);

        if (keepProvider)
            EXPECT_EQ (p->loads, 1) << "the provider is asked";
        else
            EXPECT_EQ (loadsBefore, 1);

        b->removeListener (&r);
    }
}

// A wrapper shares the samples it was made from, so a script that still has one can go on reading
// after the buffer has loaded something else.
TEST (MultiChannelAudioBuffer, AChannelWrapperKeepsItsSamplesThroughTheNextLoad)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:1000"));
    b->setRange ({ 100, 200 });

    // True wraps the whole content of 1000 samples, false just the range in use, here samples 100
    // to 199.
    const auto full = b->getChannelBuffer (0, true);
    const auto range = b->getChannelBuffer (1, false);
    // The content has two channels, so index 2 gives an undefined value and no wrapper.
    EXPECT_TRUE (b->getChannelBuffer (2, true).isUndefined());

    ASSERT_TRUE (b->fromBase64String ("len:10")); // frees the old content but for the wrappers

    auto* f = VariantBuffer::fromVar (full);
    auto* r = VariantBuffer::fromVar (range);
    ASSERT_NE (f, nullptr);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (f->size(), 1000);
    EXPECT_EQ (f->getReadPointer()[999], 999.0f);
    EXPECT_EQ (r->size(), 100);
    // The first sample of the range is number 100 of channel 1, which the ramp stores as -100.
    EXPECT_EQ (r->getReadPointer()[0], -100.0f);
}

TEST (MultiChannelAudioBuffer, LoadsCanBeUndone)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    juce::UndoManager um;
    b->setUndoManager (&um);
    b->setUseUndoManager (true);

    EXPECT_TRUE (b->fromBase64String ("len:10"));
    // Starts a separate step, so the undo below takes back the second load and leaves the first.
    um.beginNewTransaction();
    EXPECT_TRUE (b->fromBase64String ("len:20"));
    EXPECT_EQ (b->getTotalRange().getLength(), 20);

    um.undo();
    EXPECT_EQ (b->toBase64String(), "len:10");
    EXPECT_EQ (b->getTotalRange().getLength(), 10);
}

TEST (MultiChannelAudioBuffer, TheUndoHistoryKeepsTheBufferAndAnUnloadableReferenceIsUndoable)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    juce::UndoManager um;
    b->setUndoManager (&um);
    b->setUseUndoManager (true);
    ASSERT_TRUE (b->fromBase64String ("len:10"));

    // The reference is taken though its file is missing; undo brings the old one back.
    um.beginNewTransaction();
    // The result is not checked here: the reference changes whether or not samples arrive, and
    // that change is what the undo step records.
    b->fromBase64String ("{PROJECT_FOLDER}missing.wav");
    EXPECT_EQ (b->toBase64String(), "{PROJECT_FOLDER}missing.wav");
    ASSERT_TRUE (um.canUndo());
    um.undo();
    EXPECT_EQ (b->toBase64String(), "len:10");
    EXPECT_EQ (b->getTotalRange().getLength(), 10);

    // The step holds the buffer: with every other reference gone, redo still reaches it.
    juce::WeakReference<ComplexDataUIBase> watched (b.get());
    // Drops the test's own reference. What keeps the buffer alive now is the undone step, which
    // waits in the history for a redo.
    b = nullptr;
    ASSERT_NE (watched.get(), nullptr);
    EXPECT_TRUE (um.redo());
    EXPECT_EQ (watched->toBase64String(), "{PROJECT_FOLDER}missing.wav");

    // Clearing the history releases the last reference, so the buffer is destroyed and the weak
    // reference reads null.
    um.clearUndoHistory();
    EXPECT_EQ (watched.get(), nullptr);

    // A step without a buffer reports failure instead of dereferencing null.
    EXPECT_FALSE (UndoableBufferLoad (nullptr, "a", "b").perform());
}

TEST (MultiChannelAudioBuffer, TheDataPointersWriteTheRangeCopy)
{
    RampProvider* p = nullptr;
    auto b = withProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:100"));

    // The pointers lead into the range copy itself, so a write through them shows up in
    // getBuffer() without a further call.
    auto* const* channels = b->getDataPtrs();
    ASSERT_NE (channels, nullptr);
    channels[0][3] = 42.0f;
    EXPECT_EQ (b->getBuffer().getSample (0, 3), 42.0f);
    // JUCE marks a cleared buffer and may then treat it as silence. With that mark left on,
    // samples written through these pointers could be skipped by later operations.
    EXPECT_FALSE (b->getBuffer().hasBeenCleared());
}

// Owns one pool and hands out the same one on each call. Tests compare host addresses to see for
// whom a provider was made.
struct TestHost : public MultiChannelAudioBuffer::XYZHost
{
    MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() override { return pool; }
    MultiChannelAudioBuffer::XYZPool::Ptr pool{ new MultiChannelAudioBuffer::XYZPool() };
};

// Makes one item per note named in the rest of the reference; "bad" throws.
struct NoteListProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
    NoteListProvider (MultiChannelAudioBuffer::XYZPool::Ptr p, TestHost& h) : XYZProviderBase (std::move (p)), host (&h)
    {
    }

    juce::Identifier getId() const override { return "NoteList"; }
    // Null, since the items are built from note numbers alone and carry no samples.
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return nullptr; }

    // Reads the text after the closing brace as a comma-separated list: "60,64" gives two items.
    // An exception on "bad" leaves the method at once, so items added before it do not count as a
    // finished set.
    bool parse (const juce::String& ref, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override
    {
        for (const auto& t : juce::StringArray::fromTokens (ref.fromFirstOccurrenceOf ("}", false, false), ",", ""))
        {
            if (t == "bad")
                loadSampleReference ("bad.wav"); // throws: nothing has it

            MultiChannelAudioBuffer::XYZItem item;
            item.root = t.getIntValue();
            // juce::Range excludes its end, so this covers a single key, and the velocities below
            // run from 1 to 127.
            item.keyRange = { t.getIntValue(), t.getIntValue() + 1 };
            item.veloRange = { 1, 128 };
            items.add (item);
        }

        return true;
    }

    TestHost* host;
};

TEST (MultiChannelAudioBuffer, XYZProvidersAreMadeForTheBuffersOwnHost)
{
    MultiChannelAudioBuffer::Ptr b (new MultiChannelAudioBuffer());
    // The id is found even without a closing brace, while a reference that does not name a set
    // gives a null id.
    EXPECT_TRUE (MultiChannelAudioBuffer::parseXYZProviderId ("{XYZ::SFZ").toString() == "SFZ");
    EXPECT_TRUE (MultiChannelAudioBuffer::parseXYZProviderId ("{PROJECT_FOLDER}a.wav").isNull());

    std::vector<TestHost*> madeFor;
    // Records the host passed to the creator, so the test can see which buffer's host was used and
    // how often.
    MultiChannelAudioBuffer::registerXYZProvider ("NoteList",
                                                  [&madeFor] (MultiChannelAudioBuffer::XYZHost& h)
                                                  {
                                                      auto& host = dynamic_cast<TestHost&> (h);
                                                      madeFor.push_back (&host);
                                                      return new NoteListProvider (h.getXYZPool(), host);
                                                  });
    // A second creator under the same id is ignored. If it replaced the first, the loads below
    // would get a null provider and fail.
    MultiChannelAudioBuffer::registerXYZProvider ("NoteList", [] (MultiChannelAudioBuffer::XYZHost&)
                                                  { return (MultiChannelAudioBuffer::XYZProviderBase*) nullptr; });

    EXPECT_FALSE (b->fromBase64String ("{XYZ::NoteList}60")) << "no host: no provider";

    TestHost first, second;
    b->setXYZHost (&first);
    EXPECT_FALSE (b->fromBase64String ("{XYZ::NoteList}60")) << "the reference it holds is not read again";
    EXPECT_TRUE (madeFor.empty());
    // Different notes make it a new reference, so it is read, now with a host in place.
    EXPECT_TRUE (b->fromBase64String ("{XYZ::NoteList}60,64"));
    EXPECT_TRUE (b->isXYZ());
    ASSERT_EQ (b->getXYZItems().size(), 2);
    // Item 1 comes from "64" and covers that key alone, so 65 does not match.
    EXPECT_TRUE (b->getXYZItems()[1].matches (64, 100, 1));
    EXPECT_FALSE (b->getXYZItems()[1].matches (65, 100, 1));

    MultiChannelAudioBuffer::Ptr other (new MultiChannelAudioBuffer());
    other->setXYZHost (&second);
    EXPECT_TRUE (other->fromBase64String ("{XYZ::NoteList}48"));
    // Compared before the loads that follow, as a further load of this id could add another entry.
    EXPECT_EQ (madeFor, (std::vector<TestHost*>{ &first, &second })) << "each buffer's own host, the first creator";

    // The creator works here; it is parsing that throws on "bad", and the buffer turns this into a
    // plain false.
    EXPECT_FALSE (other->fromBase64String ("{XYZ::NoteList}48,bad")) << "a sample that cannot load";
    EXPECT_FALSE (b->fromBase64String ("{XYZ::Unknown}1"));
    // An id without a provider leaves the buffer no longer counted as holding a set, although the
    // load before it had worked.
    EXPECT_FALSE (b->isXYZ());

    // Disabling belongs to one buffer: the other still offers the provider, so the shared registry
    // is untouched.
    b->setDisabledXYZProviders ({ "NoteList" });
    EXPECT_FALSE (b->getAvailableXYZProviders().contains ("NoteList"));
    EXPECT_TRUE (other->getAvailableXYZProviders().contains ("NoteList"));
}

TEST (MultiChannelAudioBuffer, AnXYZSetThatCannotBeMadeKeepsItsReference)
{
    MultiChannelAudioBuffer::Ptr b (new MultiChannelAudioBuffer());
    int parses = 0;

    // Counts the calls and leaves the parsing to the base. The counter is a reference to the
    // test's variable, since the provider is made inside the creator and the test has no pointer
    // to it.
    struct CountingProvider : public NoteListProvider
    {
        CountingProvider (MultiChannelAudioBuffer::XYZPool::Ptr p, TestHost& h, int& n)
            : NoteListProvider (std::move (p), h), count (n)
        {
        }

        bool parse (const juce::String& ref, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override
        {
            ++count;
            return NoteListProvider::parse (ref, items);
        }

        int& count;
    };

    MultiChannelAudioBuffer::registerXYZProvider (
        "CountedNotes", [&parses] (MultiChannelAudioBuffer::XYZHost& h)
        { return new CountingProvider (h.getXYZPool(), dynamic_cast<TestHost&> (h), parses); });

    TestHost host;
    b->setXYZHost (&host);
    auto* p = new RampProvider();
    b->setProvider (p);
    ASSERT_TRUE (b->fromBase64String ("len:10")) << "file content first: the buffer is not empty";
    // This is the first parse, the 1 from which the totals in the table start.
    ASSERT_TRUE (b->fromBase64String ("{XYZ::CountedNotes}60"));
    ASSERT_EQ (b->getXYZItems().size(), 1);

    const struct
    {
        const char* reference;
        // A running total after both tries. The first row stays at 1, and the second goes to 2,
        // not 3, because its retry is not parsed.
        int parsesAfterRetry;
    } cases[] = {
        { "{XYZ::Unregistered}60", 1 },     // no provider: nothing parses
        { "{XYZ::CountedNotes}48,bad", 2 }, // a sample that cannot load, not tried again
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (b->fromBase64String (c.reference));
        EXPECT_EQ (b->toBase64String(), c.reference) << "kept for export";
        // The one item is still note 60 from the earlier load: a failed set changes the reference
        // but not the items.
        EXPECT_EQ (b->getXYZItems().size(), 1) << "the set there was stays";

        EXPECT_FALSE (b->fromBase64String (c.reference));
        EXPECT_EQ (parses, c.parsesAfterRetry) << c.reference;
    }

    EXPECT_TRUE (b->fromBase64String ("{XYZ::CountedNotes}48,50"));
    EXPECT_EQ (b->getXYZItems().size(), 2);
    // The totals are 1 for the first set, 2 with the failed one and 3 here. The failure before
    // does not block a new reference.
    EXPECT_EQ (parses, 3);

    // The set it holds again is not read again.
    EXPECT_FALSE (b->fromBase64String ("{XYZ::CountedNotes}48,50"));
    EXPECT_EQ (parses, 3);
}

TEST (MultiChannelAudioBuffer, TheRegistryGoesWithTheLastBuffer)
{
    // Other buffers may be alive in the process, so the test compares with this count instead of
    // expecting 0.
    const int before = MultiChannelAudioBuffer::getNumRegistryUsers();

    {
        MultiChannelAudioBuffer a, b;
        EXPECT_EQ (MultiChannelAudioBuffer::getNumRegistryUsers(), before + 2);
    }

    EXPECT_EQ (MultiChannelAudioBuffer::getNumRegistryUsers(), before);

    // The registry ends only when no buffer is left. If others were alive before, providers
    // registered by other tests may rightly still be there.
    if (before == 0)
    {
        MultiChannelAudioBuffer c;
        EXPECT_TRUE (c.getAvailableXYZProviders().isEmpty()) << "a new registry starts empty";
    }
}

// Weak references to a buffer read null from the first step of its end: a provider that goes
// with the buffer finds no half-destroyed buffer behind its reference.
TEST (MultiChannelAudioBuffer, WeakReferencesAreNullWhileItsMembersGo)
{
    // The destructor is the probe: it runs while the buffer is taking its members down, and notes
    // whether the weak reference still reaches it.
    struct WatchingProvider : public RampProvider
    {
        explicit WatchingProvider (bool& seen) : sawBuffer (seen) {}
        ~WatchingProvider() override { sawBuffer = watched.get() != nullptr; }

        bool& sawBuffer;
        juce::WeakReference<ComplexDataUIBase> watched;
    };

    // Starts as true, so the test passes only if the destructor ran and wrote false.
    bool sawBuffer = true;

    {
        MultiChannelAudioBuffer::Ptr b (new MultiChannelAudioBuffer());
        auto* p = new WatchingProvider (sawBuffer);
        // A weak reference does not keep the buffer alive, so the end of the block really destroys
        // it.
        p->watched = b.get();
        b->setProvider (p);
        // Shows that the reference works while the buffer lives; otherwise a null at the end would
        // prove nothing.
        ASSERT_NE (p->watched.get(), nullptr);
    }

    EXPECT_FALSE (sawBuffer);
}

} // namespace
} // namespace vezu
