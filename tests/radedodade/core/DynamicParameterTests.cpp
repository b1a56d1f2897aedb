// Dynamic targets: the plain target and the holder whose inner target can be exchanged.

#include "radedodade/core/DynamicChain.h"
#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <utility>
#include <vector>

namespace radedodade::parameter
{
namespace
{

struct Receiver
{
    static void set (void* o, double v) { static_cast<Receiver*> (o)->values.push_back (v); }
    std::vector<double> values;
};

TEST (DynamicParameterTest, APlainTargetPassesValuesUnchangedAndReadsItsRangeFromTrees)
{
    dynamic_base empty;
    empty.call (3.0);
    EXPECT_EQ (empty.getDisplayValue(), 3.0);

    Receiver r;
    dynamic_base target (&r, Receiver::set);
    target.call (0.25);
    EXPECT_EQ (r.values, std::vector<double> ({ 0.25 }));

    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::MinValue, 20.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, 20000.0, nullptr);
    target.updateRange (p);
    EXPECT_EQ (target.getRange().range.end, 20000.0);
    EXPECT_FALSE (target.getRange().identity);

    juce::ValueTree unit (PropertyIds::Parameter);
    target.updateRange (unit);
    EXPECT_TRUE (target.getRange().identity);
}

TEST (DynamicParameterTest, TheHolderCarriesItsValueToANewTargetAndSkipsForwardingHolders)
{
    Receiver first, second;
    dynamic_base_holder::Ptr holder (new dynamic_base_holder());

    // Without a target the value is only stored.
    holder->call (0.3);
    EXPECT_EQ (holder->getDisplayValue(), 0.3);

    dynamic_base::Ptr a (new dynamic_base (&first, Receiver::set));
    holder->setParameter (nullptr, a);
    EXPECT_EQ (first.values, std::vector<double> ({ 0.3 }));

    // A direct call of the target shows through the holder.
    a->call (0.9);
    EXPECT_EQ (holder->getDisplayValue(), 0.9);

    // A holder that only forwards is replaced by its own target.
    dynamic_base_holder::Ptr forwarding (new dynamic_base_holder());
    dynamic_base::Ptr b (new dynamic_base (&second, Receiver::set));
    forwarding->base = b;
    holder->setParameter (nullptr, forwarding.get());
    EXPECT_EQ (holder->getInnerTarget(), b);
    EXPECT_EQ (second.values, std::vector<double> ({ 0.9 }));

    holder->call (0.5);
    EXPECT_EQ (first.values.size(), 2u);
    EXPECT_EQ (second.values.back(), 0.5);

    // To none: the value stays, nothing is sent.
    holder->setParameter (nullptr, nullptr);
    holder->call (0.7);
    EXPECT_EQ (holder->getDisplayValue(), 0.7);
    EXPECT_EQ (second.values.size(), 2u);
}

TEST (DynamicParameterTest, TheHolderPassesRangesOnOnlyWhenAskedTo)
{
    dynamic_base_holder holder;
    dynamic_base::Ptr inner (new dynamic_base());
    holder.setParameter (nullptr, inner);

    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::MaxValue, 10.0, nullptr);

    holder.updateRange (p);
    EXPECT_EQ (inner->getRange().range.end, 1.0);

    holder.ignoreRangeUpdates = false;
    holder.updateRange (p);
    EXPECT_EQ (inner->getRange().range.end, 10.0);
    EXPECT_EQ (holder.getRange().range.end, 10.0);
    EXPECT_EQ (holder.range.range.end, 1.0);
}

TEST (DynamicParameterTest, ExchangingWhileAnotherThreadCallsNeverReachesAReleasedTarget)
{
    struct Counting : public dynamic_base
    {
        void call (double) override { ++calls; }
        std::atomic<int> calls{ 0 };
    };

    dynamic_base_holder::Ptr holder (new dynamic_base_holder());
    std::atomic<bool> stop{ false };

    std::thread caller (
        [&]
        {
            while (!stop)
                holder->call (0.5);
        });

    for (int i = 0; i < 2000; ++i)
        holder->setParameter (nullptr, new Counting());

    stop = true;
    caller.join();
    EXPECT_GT (static_cast<Counting*> (holder->getInnerTarget().get())->calls.load(), 0);
}

TEST (DynamicParameterTest, AValueSentBackIntoASendingHolderIsDroppedButAnotherThreadsSendPasses)
{
    // The target sends back into its own holder, as a ring of control nodes does; on the first
    // send it also has another thread send through the holder while this one is still inside.
    struct Echo
    {
        static void set (void* o, double v)
        {
            auto& e = *static_cast<Echo*> (o);
            e.values.push_back (v);
            e.holder->call (v + 1.0);

            if (std::exchange (e.sendFromAnotherThread, false))
                std::thread ([&e] { e.holder->call (5.0); }).join();
        }

        dynamic_base_holder* holder = nullptr;
        bool sendFromAnotherThread = false;
        std::vector<double> values;
    };

    Echo echo;
    dynamic_base_holder::Ptr holder (new dynamic_base_holder());
    echo.holder = holder.get();
    holder->setParameter (nullptr, new dynamic_base (&echo, Echo::set));
    ASSERT_EQ (echo.values, std::vector<double> ({ 0.0 })) << "the exchange sends once, its echo is dropped";

    echo.values.clear();
    echo.sendFromAnotherThread = true;
    holder->call (1.0);
    EXPECT_EQ (echo.values, std::vector<double> ({ 1.0, 5.0 }));

    // The holder is free again once the send is over.
    holder->call (2.0);
    EXPECT_EQ (echo.values, std::vector<double> ({ 1.0, 5.0, 2.0 }));
}

TEST (DynamicParameterTest, PathsThatMeetAtOneTargetEachDeliverInListOrder)
{
    // a -> b, a -> c, b -> d.p, c -> d.p: b passes on twice its value, c three times; d.p
    // takes b's value, then c's, which stays.
    struct Node
    {
        static void set (void* o, double v)
        {
            auto& n = *static_cast<Node*> (o);
            n.values.push_back (v);

            if (n.output != nullptr)
                n.output->call (v * n.factor);
        }

        dynamic_base_holder::Ptr output;
        double factor = 1.0;
        std::vector<double> values;
    };

    Node b, c, d;
    b.factor = 2.0;
    c.factor = 3.0;
    dynamic_base::Ptr bIn (new dynamic_base (&b, Node::set)), cIn (new dynamic_base (&c, Node::set)),
        dIn (new dynamic_base (&d, Node::set));

    b.output = new dynamic_base_holder();
    c.output = new dynamic_base_holder();
    b.output->setParameter (nullptr, dIn);
    c.output->setParameter (nullptr, dIn);

    dynamic_chain<0>::Ptr fan (new dynamic_chain<0>());
    fan->addParameter (bIn, false);
    fan->addParameter (cIn, false);
    dynamic_base_holder::Ptr a (new dynamic_base_holder());
    a->setParameter (nullptr, fan.get());
    d.values.clear();

    a->call (1.0);
    EXPECT_EQ (d.values, std::vector<double> ({ 2.0, 3.0 }));
    EXPECT_EQ (dIn->getDisplayValue(), 3.0);
}

TEST (DynamicParameterTest, ANetworkWhereEveryNodeDrivesEveryOtherStopsAtTheBudgetAndCountsTheCutOnce)
{
    // Twelve stand-ins for control nodes: each input passes its value on through the node's
    // output, a holder with a chain into the inputs of all the others. Sent along every path,
    // a value would make 11! calls; past the cap a node stops sending, so a fault fails fast.
    constexpr int numNodes = 12;
    constexpr int cap = 1000000;
    int totalCalls = 0;

    struct Node
    {
        static void set (void* o, double v)
        {
            auto& n = *static_cast<Node*> (o);
            ++n.calls;
            n.last = v;

            if (++*n.total < cap)
                n.output->call (v);
        }

        dynamic_base_holder::Ptr output{ new dynamic_base_holder() };
        dynamic_base::Ptr input;
        int* total = nullptr;
        int calls = 0;
        double last = 0.0;
    };

    std::array<Node, numNodes> nodes;

    for (auto& n : nodes)
    {
        n.input = new dynamic_base (&n, Node::set);
        n.total = &totalCalls;
    }

    for (int i = 0; i < numNodes; ++i)
    {
        dynamic_chain<0>::Ptr chain (new dynamic_chain<0>());

        for (int j = 0; j < numNodes; ++j)
            if (j != i)
                chain->addParameter (nodes[(size_t) j].input, false);

        nodes[(size_t) i].output->setParameter (nullptr, chain.get());
    }

    // Each send through a macro is a send of its own, cut once.
    dynamic_base_holder::Ptr macro (new dynamic_base_holder());
    macro->setParameter (nullptr, nodes[3].input);

    for (auto value : { 0.75, 0.25 })
    {
        totalCalls = 0;
        const auto cutsBefore = send_scope::getNumCutSends();
        macro->call (value);

        EXPECT_LT (totalCalls, cap);
        EXPECT_GT (totalCalls, numNodes * (numNodes - 1));
        EXPECT_EQ (send_scope::getNumCutSends(), cutsBefore + 1);

        for (auto& n : nodes)
            EXPECT_EQ (n.last, value);
    }

    EXPECT_TRUE (send_scope::takeCutReport());
    EXPECT_FALSE (send_scope::takeCutReport());

    // A send along a short way is not cut.
    const auto cutsBefore = send_scope::getNumCutSends();
    dynamic_base_holder::Ptr single (new dynamic_base_holder());
    dynamic_base::Ptr plain (new dynamic_base());
    single->setParameter (nullptr, plain);
    single->call (0.5);
    EXPECT_EQ (send_scope::getNumCutSends(), cutsBefore);
}

} // namespace
} // namespace radedodade::parameter
