// The slider pack's values: edits at and past its ends, counts and preallocated storage, the
// events listeners hear, undo, the text forms (bad text from outside included) and the
// audio thread's reads and writes.

#include "runtime/containers/ComplexDataTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Writes the callbacks down in the order they arrive, so a test can compare both their kind and
// their number. It has to be removed from the pack before it goes out of scope.
struct Recorder final : SliderPackData::Listener
{
    void sliderPackChanged (SliderPackData* d, int index) override
    {
        EXPECT_NE (d, nullptr);
        events.push_back ("changed " + std::to_string (index));
    }

    void sliderAmountChanged (SliderPackData*) override { events.push_back ("amount"); }

    std::vector<std::string> events;
};

std::vector<float> valuesOf (const SliderPackData& d)
{
    juce::Array<float> a;
    d.writeToFloatArray (a);
    return { a.begin(), a.end() };
}

// Builds the expected text independently of the pack: the raw bytes of the floats in JUCE's own
// form, which puts the byte count and a dot before the characters.
juce::String floatsToBase64 (std::vector<float> values)
{
    return juce::MemoryBlock (values.data(), sizeof (float) * values.size()).toBase64Encoding();
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr auto sync = juce::sendNotificationSync;

TEST (SliderPackData, EditsGiveTheseValuesAndEvents)
{
    // numSliders is applied before the recorder is attached, so events lists just what edit itself
    // causes.
    struct Case
    {
        const char* name;
        int numSliders;
        std::function<void (SliderPackData&)> edit;
        std::vector<float> expected;
        std::vector<std::string> events;
    };

    const Case cases[] = {
        { "index -1 is ignored but still posted",
          3,
          [] (auto& d) { d.setValue (-1, 0.5f, sync); },
          { 1.0f, 1.0f, 1.0f },
          { "changed -1" } },
        { "index 16 of 16 is ignored",
          16,
          [] (auto& d) { d.setValue (16, 0.5f, sync); },
          std::vector<float> (16, 1.0f),
          { "changed 16" } },
        { "NaN, infinity and denormals are stored as 0, values past the range stay",
          4,
          [] (auto& d)
          {
              d.setValue (0, nan, sync);
              d.setValue (1, -inf, sync);
              d.setValue (2, 1.0e-40f, sync);
              d.setValue (3, 7.5f, sync);
          },
          { 0.0f, 0.0f, 0.0f, 7.5f },
          { "changed 0", "changed 1", "changed 2", "changed 3" } },
        { "growing keeps the values and adds the default",
          4,
          [] (auto& d)
          {
              d.setValue (3, 0.25f, juce::dontSendNotification);
              // The default is applied only when sliders are added: the four present ones keep
              // their values and the two new ones take 0.5.
              d.setDefaultValue (0.5);
              d.setNumSliders (6);
          },
          { 1.0f, 1.0f, 1.0f, 0.25f, 0.5f, 0.5f },
          { "amount" } },
        { "shrinking keeps the first values",
          4,
          [] (auto& d)
          {
              d.setValue (1, 0.25f, juce::dontSendNotification);
              d.setNumSliders (2);
          },
          { 1.0f, 0.25f },
          { "amount" } },
        { "counts of 0, -3 and the same change nothing",
          4,
          [] (auto& d)
          {
              d.setNumSliders (0);
              d.setNumSliders (-3);
              d.setNumSliders (4);
          },
          { 1.0f, 1.0f, 1.0f, 1.0f },
          {} },
        { "an array of three on eight changes the first three",
          8,
          [] (auto& d) {
              // One call makes one event for the whole pack, with -1 for the index, and the
              // sliders past the array keep their 1.
              d.setFromFloatArray ({ 0.1f, nan, 0.3f }, sync);
          },
          { 0.1f, 0.0f, 0.3f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
          { "changed -1" } },
        { "preallocated 64, then 40 sliders: storage beyond the old count is zero",
          4,
          [] (auto& d)
          {
              d.setValue (2, 0.75f, juce::dontSendNotification);
              // Both calls count as an amount change. Storage is zeroed beyond the four values in
              // use, so sliders 4 to 39 appear as 0 and not as the default of 1.
              d.setPreallocatedLength (64);
              d.setNumSliders (40);
          },
          []
          {
              std::vector<float> v (40, 0.0f);
              v[0] = v[1] = v[3] = 1.0f;
              v[2] = 0.75f;
              return v;
          }(),
          { "amount", "amount" } },
        { "a count past the preallocated length stops at it",
          4,
          [] (auto& d)
          {
              d.setPreallocatedLength (6);
              d.setNumSliders (100);
          },
          { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
          { "amount", "amount" } },
        { "an array var is sanitised, then installed silently",
          4,
          [] (auto& d) {
              // 1.0e300 does not fit a float and "x" is no number, so both become 0; -2 lies
              // outside the range but stays.
              d.setFromVar (juce::Array<juce::var>{ 0.5, 1.0e300, "x", -2 });
          },
          { 0.5f, 0.0f, 0.0f, -2.0f },
          {} },
        { "a var that is no array or buffer changes nothing",
          4,
          [] (auto& d) { d.setFromVar (3.0); },
          { 1.0f, 1.0f, 1.0f, 1.0f },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SliderPackData d;
        d.setNumSliders (c.numSliders);

        Recorder r;
        d.addListener (&r);
        c.edit (d);

        EXPECT_EQ (valuesOf (d), c.expected);
        EXPECT_EQ (d.getNumSliders(), (int) c.expected.size());
        EXPECT_EQ (r.events, c.events);
        d.removeListener (&r);
    }
}

TEST (SliderPackData, ANewPackAndReadsPastItsEnd)
{
    SliderPackData d;
    EXPECT_EQ (valuesOf (d), std::vector<float> (16, 1.0f));
    EXPECT_EQ (d.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (d.getStepSize(), 0.01);
    EXPECT_TRUE (d.isFlashActive());
    EXPECT_TRUE (d.isValueOverlayShown());

    // Differs from the stored 1, so the reads below prove that an index past either end returns
    // the default value.
    d.setDefaultValue (0.25);

    for (int index : { -1, 16, 17, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
        EXPECT_EQ (d.getValue (index), 0.25f) << index;

    // An end below the start is raised to it, so the range becomes empty at 2 and the two limits
    // are not swapped.
    d.setRange (2.0, -1.0, 0.5);
    EXPECT_EQ (d.getRange(), juce::Range<double> (2.0, 2.0));
    EXPECT_EQ (d.getStepSize(), 0.5);
}

TEST (SliderPackData, PreallocatedStorageIsKeptAndLeftAgainWithTheValues)
{
    SliderPackData d;
    d.setPreallocatedLength (64);
    d.setNumSliders (40);
    const auto* storage = d.getCachedData();

    d.setNumSliders (8);
    d.setValue (7, 0.5f, juce::dontSendNotification);
    // Growing back within the storage brings old contents into view: slider 5 still has the 1 it
    // got when the pack was created, while 17 shows a plain zero.
    d.setNumSliders (20);
    EXPECT_EQ (d.getCachedData(), storage) << "resizing inside the storage allocates nothing";
    EXPECT_EQ (d.getValue (7), 0.5f);
    EXPECT_EQ (d.getValue (5), 1.0f) << "the storage keeps what it held";
    EXPECT_EQ (d.getValue (17), 0.0f) << "past the first sixteen the storage was never written";

    // A bigger buffer is cut to the storage.
    d.swapBuffer (new VariantBuffer (100), true);
    // The contents go into the existing storage instead of the new buffer being adopted, so the
    // address stays and the count is 64, not 100.
    EXPECT_EQ (d.getNumSliders(), 64);
    EXPECT_EQ (d.getCachedData(), storage);

    d.setValue (3, 0.75f, juce::dontSendNotification);
    // A length of 0 leaves preallocated mode: the 64 values move to a buffer of the pack's own,
    // and the old limit no longer applies.
    d.setPreallocatedLength (0);
    EXPECT_NE (d.getCachedData(), storage);
    EXPECT_EQ (d.getNumSliders(), 64);
    EXPECT_EQ (d.getValue (3), 0.75f);

    d.setNumSliders (70);
    EXPECT_EQ (d.getNumSliders(), 70) << "an own buffer grows past the old storage";
}

TEST (SliderPackData, ABufferVarIsSharedAndTheHighlightedIndexWaitsForTheTick)
{
    SliderPackData d;
    VariantBuffer::Ptr b (new VariantBuffer (3));
    // The pack adopts this very buffer, so a sample set through b shows up in the pack without
    // another call to it.
    d.setFromVar (juce::var (b.get()));

    EXPECT_EQ (VariantBuffer::fromVar (d.getDataArray()), b.get());
    b->setSample (1, 0.5f);
    EXPECT_EQ (d.getValue (1), 0.5f) << "the buffer is shared, not copied";

    Recorder r;
    d.addListener (&r);
    // The index is left with the updater as a pending display position, so displays learn of it
    // later and the listener is not called here.
    d.setHighlightedIndex (2);
    EXPECT_EQ (d.getHighlightedIndex(), 2);
    EXPECT_TRUE (r.events.empty()) << "never a synchronous call";
    EXPECT_EQ (d.getUpdater().getPendingType(), ComplexDataUIUpdaterBase::EventType::DisplayPosition);
    EXPECT_EQ ((int) d.getUpdater().getLastValue(), 2);
    d.removeListener (&r);
}

TEST (SliderPackData, ChangesAreUndoneInOneStepAndFailOnceThePackHasGone)
{
    juce::UndoManager um;
    SliderPackData::Ptr d (new SliderPackData());
    d->setNumSliders (4);
    d->setUndoManager (&um);

    um.beginNewTransaction();
    d->setValue (1, 0.25f, sync, true);
    // A new transaction separates the two edits; otherwise a single undo would revert both.
    um.beginNewTransaction();
    d->setFromFloatArray ({ 0.1f, 0.2f, 0.3f, 0.4f }, sync, true);
    EXPECT_EQ (valuesOf (*d), (std::vector<float>{ 0.1f, 0.2f, 0.3f, 0.4f }));

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (valuesOf (*d), (std::vector<float>{ 1.0f, 0.25f, 1.0f, 1.0f }));
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (valuesOf (*d), std::vector<float> (4, 1.0f));
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (d->getValue (1), 0.25f);

    // Built by hand while the pack still exists. Neither action keeps it alive: once the last
    // reference is dropped below, they report failure instead of touching it.
    SliderPackData::SliderPackAction single (d.get(), 2, 1.0f, 0.5f, sync);
    SliderPackData::SliderPackAction all (d.get(), { 0.0f }, sync);
    d->setUndoManager (nullptr);
    um.clearUndoHistory();
    d = nullptr;

    EXPECT_FALSE (single.perform());
    EXPECT_FALSE (single.undo());
    EXPECT_FALSE (all.undo());
}

TEST (SliderPackData, TextFormsKeepTheFloatsAndBadTextChangesNothing)
{
    SliderPackData d;
    d.setNumSliders (2);
    d.setFromFloatArray ({ 0.0f, 1.0f });

    const auto text = d.toBase64();
    EXPECT_EQ (text, floatsToBase64 ({ 0.0f, 1.0f }));
    EXPECT_EQ (d.toBase64String(), text);

    struct Case
    {
        juce::String text;
        std::vector<float> expected;
    };

    // Also tells the loop below which cases must stay silent: an expected result equal to this one
    // means no event, any other means exactly one.
    const std::vector<float> unchanged{ 0.25f, 0.5f, 0.75f };
    std::vector<float> many (1500, 0.5f);

    float abcd;
    // Copying the bytes gives the float this machine reads from them, so the expected value fits
    // either byte order.
    std::memcpy (&abcd, "abcd", sizeof (abcd));

    const Case cases[] = {
        { text, { 0.0f, 1.0f } },
        { "", unchanged },
        { "not base64 !!", unchanged },
        { juce::MemoryBlock ("abc", 3).toBase64Encoding(), unchanged },
        { "-5.AAAAAAAA", unchanged },         // a negative count would wrap to a huge allocation
        { "2000000000.AAAA", unchanged },     // more bytes than the characters can hold
        { "99999999999999.AAAA", unchanged }, // past an int
        { floatsToBase64 ({ 0.5f, nan, inf }), { 0.5f, 0.0f, 0.0f } },
        { juce::MemoryBlock ("abcdefg", 7).toBase64Encoding(), { abcd } }, // a partial float is ignored
        { floatsToBase64 (many), many },                                   // no cap on the count
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 40));
        SliderPackData p;
        p.setNumSliders (3);
        p.setFromFloatArray ({ 0.25f, 0.5f, 0.75f });

        Recorder r;
        p.addListener (&r);
        // The result tells whether the pack has sliders, not whether the text was usable, so bad
        // text on three sliders still returns true.
        EXPECT_TRUE (p.fromBase64String (c.text)) << "a pack with sliders reports success";

        EXPECT_EQ (valuesOf (p), c.expected);
        EXPECT_EQ (r.events.size(), c.expected == unchanged ? 0u : 1u);
        p.removeListener (&r);
    }

    SliderPackData empty;
    // An empty array does bring the count to 0, which setNumSliders refuses to do.
    empty.setFromVar (juce::Array<juce::var>());
    EXPECT_EQ (empty.getNumSliders(), 0);
    EXPECT_FALSE (empty.fromBase64String ("not base64 !!")) << "no sliders at all";

    // The static helpers share the form.
    const juce::var array (juce::Array<juce::var>{ 0.5, -1.0, 2 });
    const auto encoded = SliderPackData::varArrayToBase64 (array);
    EXPECT_EQ (encoded, floatsToBase64 ({ 0.5f, -1.0f, 2.0f }));
    const auto decoded = SliderPackData::base64ToVarArray (encoded);
    ASSERT_TRUE (decoded.isArray());
    EXPECT_EQ (decoded.size(), 3);
    EXPECT_EQ ((double) decoded[1], -1.0);
    // A var that is no array is encoded like an empty one, and a negative byte count decodes to an
    // empty array.
    EXPECT_EQ (SliderPackData::varArrayToBase64 ("no array"), floatsToBase64 ({}));
    EXPECT_EQ (SliderPackData::base64ToVarArray ("-1.AAAA").size(), 0);
}

TEST (SliderPackData, AudioReadsAndWritesTellTheUpdaterAndWaitForNoOne)
{
    SliderPackData pack;
    pack.setNumSliders (4);
    pack.setRange (-1.0, 0.25, 0.05);

    const float written[] = { -3.0f, 0.1f, nan, 0.2f, 0.7f };
    // -3 stays although the range starts at -1, NaN is stored as 0, and the fifth value is dropped
    // without growing the pack.
    ASSERT_TRUE (pack.setValuesWithoutWaiting (written, 5)); // the fifth is past the pack
    EXPECT_EQ (pack.getNumSliders(), 4);

    float read[8] = {};
    // The return value is the number of values copied: four when there is room for eight, two when
    // there is room for two. The -1 further down means the lock was taken.
    ASSERT_EQ (pack.getValuesWithoutWaiting (read, 8), 4);
    const float expected[] = { -3.0f, 0.1f, 0.0f, 0.2f }; // not limited to the range

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (read[i], expected[i]) << i;

    EXPECT_EQ (pack.getValuesWithoutWaiting (read, 2), 2);

    // The last changed index is posted for the displays; a write that changes nothing posts
    // nothing.
    EXPECT_EQ (pack.getUpdater().getPendingType(), ComplexDataUIUpdaterBase::EventType::ValueChange);
    EXPECT_EQ ((int) pack.getUpdater().getLastValue(), 3);

    // Only slider 1 differs from what is stored, 0.15 against 0.1, so index 1 is posted. The 0 at
    // index 2 matches the cleaned NaN and is no change.
    const float second[] = { -3.0f, 0.15f, 0.0f, 0.2f };
    pack.setValuesWithoutWaiting (second, 4);
    EXPECT_EQ ((int) pack.getUpdater().getLastValue(), 1);
    pack.setValuesWithoutWaiting (second, 4);
    EXPECT_EQ ((int) pack.getUpdater().getLastValue(), 1);

    // While another thread replaces the buffer, the audio thread gives up at once.
    std::atomic<bool> locked{ false }, release{ false };
    std::thread writer (
        [&]
        {
            const SimpleReadWriteLock::ScopedWriteLock wl (pack.getDataLock());
            // Set inside the lock, so the main thread tries its access only while the lock is
            // surely held; release has to come before the join, or the writer would spin forever.
            locked = true;

            while (!release)
                std::this_thread::yield();
        });

    while (!locked)
        std::this_thread::yield();

    EXPECT_EQ (pack.getValuesWithoutWaiting (read, 4), -1);
    EXPECT_FALSE (pack.setValuesWithoutWaiting (second, 4));
    release = true;
    writer.join();
}

} // namespace
} // namespace vezu
