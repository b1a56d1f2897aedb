// The runtime-target mechanism: what a connection's functions decide, which sources an indexable
// target takes and what it holds.
#include "control/RuntimeTargets.h"
#include "control/SignalSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vezu::runtime_target
{
namespace
{

enum class ConnectFunction
{
    empty,
    accepts,
    refuses
};

// A source whose hash, type and connect function are free to choose, so a case can miss a target's
// kind by a single value, such as hash 8 for a target that takes 7.
struct PlainSource final : public source_base
{
    PlainSource (int h, int t, ConnectFunction f = ConnectFunction::empty) : hash (h), type (t), function (f) {}

    int getRuntimeHash() const override { return hash; }
    int getType() const override { return type; }

    connection createConnection() override
    {
        // The base's connection is kept and at most its connect function is replaced, so a source
        // made with "empty" hands out exactly what the base builds.
        auto c = source_base::createConnection();

        if (function == ConnectFunction::accepts)
            c.connectFunction = [] (source_base*, target_base*) { return true; };
        else if (function == ConnectFunction::refuses)
            c.connectFunction = [] (source_base*, target_base*) { return false; };

        return c;
    }

    int hash, type;
    ConnectFunction function;
};

// Takes hash 7 and type 3 with int values, and records the callbacks so that a test can tell how
// many arrived and in what order the values came.
struct CountingTarget final : public indexable_target<indexers::fix_hash<7>, 3, int>
{
    // Disconnecting here, while the object is still a CountingTarget, lets the callbacks reach the
    // overrides and members below; from a base class destructor they no longer would.
    ~CountingTarget() override { disconnectFromSource(); }
    void onValue (const int& v) override { values.push_back (v); }
    void onConnectionChange() override { ++numChanges; }

    std::vector<int> values;
    int numChanges = 0;
};

TEST (RuntimeTargets, AnEmptyConnectFunctionCountsAsSuccessAndOnlyTheTargetsKindIsTaken)
{
    struct Case
    {
        const char* name;
        int hash, type;
        ConnectFunction function;
        bool connected;
    };

    // Each row after the first differs from it in one field, so a wrong outcome points at that
    // field alone.
    const Case cases[] = {
        { "empty functions", 7, 3, ConnectFunction::empty, true },
        { "a connect function that accepts", 7, 3, ConnectFunction::accepts, true },
        { "a connect function that refuses", 7, 3, ConnectFunction::refuses, false },
        { "another type", 7, 4, ConnectFunction::empty, false },
        { "another hash", 8, 3, ConnectFunction::empty, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The source is declared before the target and so is destroyed after it: the target's
        // destructor still finds a living source to disconnect from.
        PlainSource source (c.hash, c.type, c.function);
        CountingTarget target;

        target.connectToRuntimeTarget (true, source.createConnection());
        EXPECT_EQ (target.getConnectedSource() != nullptr, c.connected);

        if (!c.connected)
            continue;

        EXPECT_EQ (target.getCurrentConnection().getHash(), 7);
        EXPECT_EQ (target.numChanges, 1);

        // The empty disconnect function counts as success as well: the target lets go.
        target.connectToRuntimeTarget (false, source.createConnection());
        EXPECT_EQ (target.getConnectedSource(), nullptr);
        // The list holds a single entry, so connecting delivered no value; the zero is the
        // value-initialised int that arrives when the target lets go.
        EXPECT_EQ (target.values, std::vector<int> ({ 0 })) << "an empty value after the source";
        EXPECT_EQ (target.numChanges, 2);
    }
}

TEST (RuntimeTargets, ASecondSourceOfTheHashIsIgnoredWhileOneIsConnected)
{
    // Both sources match the target in hash and type, so only the order of connecting decides
    // which one it keeps.
    PlainSource first (7, 3), second (7, 3);
    CountingTarget target;

    target.connectToRuntimeTarget (true, first.createConnection());
    target.connectToRuntimeTarget (true, second.createConnection());
    EXPECT_EQ (target.getConnectedSource(), &first);
    EXPECT_EQ (target.numChanges, 1);

    target.connectToRuntimeTarget (false, second.createConnection());
    EXPECT_EQ (target.getConnectedSource(), &first) << "taking back another source changes nothing";
}

TEST (RuntimeTargets, ARecordWithoutASourceAndATargetOfAnotherKind)
{
    connection none;
    EXPECT_EQ (none.getHash(), -1);
    EXPECT_EQ (none.getType(), 0);
    EXPECT_TRUE (none.connect (nullptr)) << "no functions: nothing to refuse";

    PlainSource plain (7, 3);
    auto c = plain.createConnection();
    // Data is filled by hand so that clear() has something to reset besides the source.
    c.data = { &plain, nullptr };
    c.clear();
    EXPECT_FALSE (c.hasSource());
    EXPECT_EQ (c.data[0], nullptr);

    // A signal source's functions take only readers of signal tables.
    struct Tables final : public signal_source_list
    {
        // Hash 7 and type 3 are what CountingTarget takes, so the refusals below can only come
        // from the connection's functions, not from a mismatch of kind.
        int getRuntimeHash() const override { return 7; }
        int getType() const override { return 3; }
    } tables;

    CountingTarget other;
    const auto record = tables.createConnection();
    EXPECT_FALSE (record.connect (&other));
    EXPECT_FALSE (record.disconnect (&other));
    EXPECT_EQ (tables.getNumTargets(), 0);

    other.connectToRuntimeTarget (true, record);
    EXPECT_EQ (other.getConnectedSource(), nullptr) << "a refused connect leaves none";
}

TEST (RuntimeTargets, ASourceThatGoesLeavesItsTargetsWithAnEmptyValue)
{
    struct Reader final : public indexable_target<indexers::fix_hash<1>, 4, radedodade::modulation::SignalSource>
    {
        ~Reader() override { disconnectFromSource(); }
        void onValue (const radedodade::modulation::SignalSource& t) override { rates.push_back (t.sampleRate); }
        void onConnectionChange() override { ++numChanges; }

        std::vector<double> rates;
        int numChanges = 0;
    } reader;

    struct Tables final : public signal_source_list
    {
        int getRuntimeHash() const override { return 1; }
        int getType() const override { return 4; }
    };

    // Held by pointer so that the source can be destroyed while the reader, declared before it,
    // lives on.
    auto tables = std::make_unique<Tables>();
    radedodade::modulation::SignalSource table;
    // Set before the reader connects, because the rate is expected as the first value the reader
    // receives.
    table.sampleRate = 48000.0;
    tables->setTable (table);

    reader.connectToRuntimeTarget (true, tables->createConnection());
    ASSERT_EQ (reader.getConnectedSource(), tables.get());
    EXPECT_EQ (tables->getNumTargets(), 1);

    tables.reset();
    EXPECT_EQ (reader.getConnectedSource(), nullptr);
    // 48000 came with the connection; -1 is the sample rate of the empty SignalSource delivered
    // when the source was destroyed.
    EXPECT_EQ (reader.rates, std::vector<double> ({ 48000.0, -1.0 }));
    EXPECT_EQ (reader.numChanges, 2);
}

TEST (RuntimeTargets, ADynamicIndexTakesNothingBeforeItIsSetThenOnlyItsHash)
{
    struct Chooser final : public indexable_target<indexers::dynamic, 3, int>
    {
        ~Chooser() override { disconnectFromSource(); }
        void onValue (const int&) override {}
        void choose (int hash) { indexer.setIndex (hash); }
    } chooser;

    PlainSource seven (7, 3), eight (8, 3);
    chooser.connectToRuntimeTarget (true, seven.createConnection());
    EXPECT_EQ (chooser.getConnectedSource(), nullptr) << "no index yet";

    chooser.choose (7);
    // With index 7 the source of hash 8 is passed over and leaves the target free, so the next
    // call can still connect hash 7.
    chooser.connectToRuntimeTarget (true, eight.createConnection());
    chooser.connectToRuntimeTarget (true, seven.createConnection());
    EXPECT_EQ (chooser.getConnectedSource(), &seven);

    // Another index: the source of that hash replaces the connected one.
    chooser.choose (8);
    // No disconnect comes first: a changed index lets a new source take over, whereas a second
    // source of the same hash is ignored.
    chooser.connectToRuntimeTarget (true, eight.createConnection());
    EXPECT_EQ (chooser.getConnectedSource(), &eight);
}

} // namespace
} // namespace vezu::runtime_target
