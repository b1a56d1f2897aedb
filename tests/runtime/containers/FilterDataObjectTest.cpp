// The filter data object: its list of filters, the display index it posts, and the refresh that
// pulls every filter's record.
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/FilterDataObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vezu
{
namespace
{

using EventType = ComplexDataUIUpdaterBase::EventType;

// The marker travels in the first coefficient, so a record read back from the list tells which
// filter it came from. The request counter shows when the list asked for it.
struct TestFilter : public FilterDataObject::Broadcaster
{
    explicit TestFilter (float id) : marker (id) {}

    FilterDataObject::CoefficientRecord getDisplayCoefficients() const override
    {
        FilterDataObject::CoefficientRecord r;
        r.coefficients.coefficients[0] = marker;
        // One stage sets this record apart from an empty one, which has 0 stages and reads as off.
        r.numStages = 1;
        ++numRequests;
        return r;
    }

    float marker;
    // Mutable because the const getter counts its own calls.
    mutable int numRequests = 0;
};

// Gives each test an empty list and three unlisted filters with the markers 1, 2 and 3. Members go
// in reverse order, so the filters are destroyed before the data object that may still list them.
struct FilterDataObjectTest : public ::testing::Test
{
    FilterDataObjectTest()
    {
        for (int i = 0; i < 3; ++i)
            filters.push_back (std::make_unique<TestFilter> (static_cast<float> (i + 1)));
    }

    float markerAt (int index) const { return data->getCoefficients (index).coefficients.coefficients[0]; }

    FilterDataObject::Ptr data = new FilterDataObject();
    std::vector<std::unique_ptr<TestFilter>> filters;
};

TEST_F (FilterDataObjectTest, ListsEachFilterOnceAndPostsItsIndex)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (data->addFilter (filters[(size_t) i].get()));
        // Adding posts the index of the new entry as the display position: 0, 1, then 2. Nothing
        // delivers it here, so the event stays pending.
        EXPECT_EQ (data->getUpdater().getLastDisplayPosition(), (float) i);
        EXPECT_EQ (data->getUpdater().getPendingType(), EventType::DisplayPosition);
    }

    EXPECT_FALSE (data->addFilter (filters[1].get())) << "already listed";
    EXPECT_EQ (data->getNumFilters(), 3);
    EXPECT_TRUE (data->getCoefficients (0).isOff()) << "a new entry has an empty record";
    EXPECT_TRUE (data->getCoefficients (3).isOff()) << "an index past the list reads as a filter that is off";
    EXPECT_EQ (data->getCoefficients (3).numStages, 0);

    // Removing entry 0 moves the last entry into its place.
    EXPECT_TRUE (data->removeFilter (filters[0].get()));
    EXPECT_FALSE (data->removeFilter (filters[0].get()));
    EXPECT_EQ (data->getNumFilters(), 2);
    // From the order 0, 1, 2, removing the first leaves 2, 1. An index is therefore not a lasting
    // handle to a filter: it has to be looked up again after a removal.
    EXPECT_EQ (data->indexOf (filters[2].get()), 0);
    EXPECT_EQ (data->indexOf (filters[1].get()), 1);
}

// The static overloads take the base type, so a caller can pass whatever data object it has. A
// wrong kind or a null object answers false, and the right kind goes through to the list.
TEST_F (FilterDataObjectTest, OtherDataObjectsAreIgnored)
{
    // The smallest concrete data object that is not a filter list.
    struct OtherData : public ComplexDataUIBase
    {
        bool fromBase64String (const juce::String&) override { return true; }
        juce::String toBase64String() const override { return {}; }
    };

    ComplexDataUIBase::Ptr other = new OtherData();
    EXPECT_FALSE (FilterDataObject::addFilter (filters[0].get(), other.get()));
    EXPECT_FALSE (FilterDataObject::removeFilter (filters[0].get(), other.get()));
    EXPECT_FALSE (FilterDataObject::addFilter (filters[0].get(), nullptr));
    EXPECT_TRUE (FilterDataObject::addFilter (filters[0].get(), data.get()));
    EXPECT_TRUE (FilterDataObject::removeFilter (filters[0].get(), data.get()));
}

TEST_F (FilterDataObjectTest, AFullListRefusesAnotherFilterInsteadOfOverwritingTheLast)
{
    // The vector owns the filters and keeps them alive through the test. Dead ones would be
    // cleared out to make room, and the list would no longer be full.
    std::vector<std::unique_ptr<TestFilter>> many;
    for (int i = 0; i < FilterDataObject::maxFilters; ++i)
    {
        many.push_back (std::make_unique<TestFilter> ((float) i));
        ASSERT_TRUE (data->addFilter (many.back().get())) << i;
    }

    EXPECT_FALSE (data->addFilter (filters[0].get()));
    EXPECT_EQ (data->getNumFilters(), FilterDataObject::maxFilters);
    // The last slot still belongs to the last filter that was accepted, and the refused one has no
    // index at all.
    EXPECT_EQ (data->indexOf (many.back().get()), FilterDataObject::maxFilters - 1);
    EXPECT_EQ (data->indexOf (filters[0].get()), -1);
}

TEST_F (FilterDataObjectTest, ADisplayEventPullsEveryLiveFiltersRecord)
{
    for (auto& f : filters)
        data->addFilter (f.get());

    filters[1].reset(); // a filter that has gone is dropped, so no graph draws it

    // The dead filter still has its entry at this point, so the third filter posts position 2.
    // Posting does not clean the list; the delivery below does.
    ASSERT_TRUE (data->postDisplayUpdate (filters[2].get()));
    EXPECT_EQ (data->getUpdater().getLastDisplayPosition(), 2.0f);
    EXPECT_EQ (data->getUpdater().getPendingType(), EventType::DisplayPosition);

    // The tick would deliver it on the message thread; deliver it here.
    data->sendDisplayPositionMessage (2.0f, juce::sendNotificationSync, true);
    EXPECT_EQ (data->getNumFilters(), 2);
    EXPECT_EQ (markerAt (0), 1.0f);
    EXPECT_EQ (markerAt (1), 3.0f) << "the last entry moved into the dead one's place";
    // Adding and posting ask for no record. The single request comes from the delivery.
    EXPECT_EQ (filters[0]->numRequests, 1);

    // Other events change no record.
    filters[0]->marker = 9.0f;
    // The marker is now 9, but the stored record still reads 1, since a value change does not pull
    // the records again.
    data->onComplexDataEvent (EventType::ValueChange, 0);
    EXPECT_EQ (markerAt (0), 1.0f);

    TestFilter stranger (7.0f);
    EXPECT_FALSE (data->postDisplayUpdate (&stranger)) << "a filter that is not listed posts nothing";
}

// Three ways to clean up must leave the same list, and a full list must clean itself when a filter
// is added.
TEST_F (FilterDataObjectTest, DeadFiltersNeitherCountNorTakeRoom)
{
    struct Case
    {
        const char* name;
        std::function<void (FilterDataObject&)> cleanUp;
    };

    // A holder with one filter data object, as a module or a network host has.
    struct OneFilterHolder : public diza::ExternalDataHolder
    {
        // The holder shares ownership through its Ptr. The temporary holder in the second case
        // does not destroy the object when it goes, because the loop below has a Ptr of its own.
        explicit OneFilterHolder (FilterDataObject* d) : filter (d) {}
        int getNumDataObjects (DataType t) const override { return t == DataType::Filter ? 1 : 0; }
        Table* getTable (int) override { return nullptr; }
        SliderPackData* getSliderPack (int) override { return nullptr; }
        MultiChannelAudioBuffer* getAudioFile (int) override { return nullptr; }
        FilterDataObject* getFilterData (int index) override { return index == 0 ? filter.get() : nullptr; }
        SimpleRingBuffer* getDisplayBuffer (int) override { return nullptr; }
        FilterDataObject::Ptr filter;
    };

    // The first case also checks the returned count of two dead filters; the other two reach the
    // clean-up indirectly and give no count.
    const Case cases[] = {
        { "removeDeadFilters", [] (FilterDataObject& d) { EXPECT_EQ (d.removeDeadFilters(), 2); } },
        { "the holder's clean-up", [] (FilterDataObject& d) { OneFilterHolder (&d).removeDeadFilterSources(); } },
        { "a display event",
          [] (FilterDataObject& d) { d.sendDisplayPositionMessage (0.0f, juce::sendNotificationSync, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilterDataObject::Ptr d = new FilterDataObject();
        std::vector<std::unique_ptr<TestFilter>> live;

        for (int i = 0; i < 3; ++i)
        {
            live.push_back (std::make_unique<TestFilter> ((float) (i + 1)));
            d->addFilter (live.back().get());
        }

        // Two dead entries in a row at the front: the live filter has to come from index 2 to
        // index 0, and no dead entry may be skipped when another takes its place.
        live[0].reset();
        live[1].reset();
        c.cleanUp (*d);

        EXPECT_EQ (d->getNumFilters(), 1);
        EXPECT_EQ (d->indexOf (live[2].get()), 0);
        EXPECT_EQ (d->getCoefficients (1).numStages, 0) << "nothing left past the live entry";
        // A second clean-up finds nothing, so the first one was complete.
        EXPECT_EQ (d->removeDeadFilters(), 0);
    }

    // A list full of filters that have gone takes new ones instead of refusing them.
    std::vector<std::unique_ptr<TestFilter>> many;
    for (int i = 0; i < FilterDataObject::maxFilters; ++i)
    {
        many.push_back (std::make_unique<TestFilter> ((float) i));
        ASSERT_TRUE (data->addFilter (many.back().get()));
    }

    // Destroys all listed filters without removing them. The next add has to drop the whole dead
    // list first, which is why the new filter lands at index 0.
    many.clear();
    EXPECT_TRUE (data->addFilter (filters[0].get()));
    EXPECT_EQ (data->getNumFilters(), 1);
    EXPECT_EQ (data->indexOf (filters[0].get()), 0);
}

TEST_F (FilterDataObjectTest, AChangedSampleRateRefreshesTheRecords)
{
    // A rate of -1 marks an object that has not been given one yet.
    EXPECT_EQ (data->getSampleRate(), -1.0);
    data->addFilter (filters[0].get());
    // Adding the filter left a display event pending. Sending Idle at once clears it, so the event
    // found below can only come from the rate change.
    data->getUpdater().postComplexDataEvent (EventType::Idle, {}, juce::sendNotificationSync, true); // take the pending

    data->setSampleRate (48000.0);
    EXPECT_EQ (data->getSampleRate(), 48000.0);
    EXPECT_EQ (data->getUpdater().getPendingType(), EventType::DisplayPosition);
    // After a rate change the position carries the rate itself, 48000, not the index of a filter.
    EXPECT_EQ (data->getUpdater().getLastDisplayPosition(), 48000.0f);

    data->getUpdater().postComplexDataEvent (EventType::Idle, {}, juce::sendNotificationSync, true);
    data->setSampleRate (48000.0);
    EXPECT_EQ (data->getUpdater().getPendingType(), EventType::Idle) << "an unchanged rate posts nothing";
}

TEST (FilterDataObjectRecord, BiquadMagnitudeIsRaisedToTheStageCount)
{
    FilterDataObject::CoefficientRecord r;
    // With a Q of 1 / sqrt(2), a low-pass has a magnitude of about 0.707 at its cutoff and 1 at
    // zero frequency.
    r.coefficients = juce::IIRCoefficients::makeLowPass (44100.0, 1000.0, 1.0 / std::sqrt (2.0));
    r.numStages = 1;
    // The frequency is passed as a fraction of the sample rate: 1000 / 44100, about 0.023.
    EXPECT_NEAR (r.getMagnitude (1000.0 / 44100.0), 1.0 / std::sqrt (2.0), 1e-3);
    EXPECT_NEAR (r.getMagnitude (0.0), 1.0, 1e-5);
    r.numStages = 2;
    // Two equal stages multiply: 0.707 * 0.707 = 0.5.
    EXPECT_NEAR (r.getMagnitude (1000.0 / 44100.0), 0.5, 1e-3);
}

} // namespace
} // namespace vezu
