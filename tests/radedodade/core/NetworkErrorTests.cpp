/*
 * Checks how errors of a node network are worded, thrown, stored per node, announced to listeners
 * and repaired. An error is a record of a code and two values; the handler keeps such records by
 * node, and its message, count and listener calls are read back after adding and removing them.
 * Listener calls arrive later than the change that caused them, so those tests run the shared
 * ticks before they count. The last tests leave the stored list aside and ask whether a node
 * stands in a valid MIDI context, which depends on its parents and its network.
 */
#include "support/radedodade/TestNodes.h"

#include "radedodade/core/NetworkErrorHandler.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace radedodade
{
namespace
{

using testing::makeNodeTree;
using testing::TestContainer;
using testing::TestNode;

TEST (NetworkError, MessagesFollowTheirCodeTable)
{
    struct Case
    {
        Error error;
        const char* text;
    };

    // The braces hold code, expected value and actual value, while the texts print the actual one
    // first: { 2, 5, 7 } reads `7` (expected: `5`). Code 14 picks its text by the actual value and
    // has none for 3. Code 21 packs inputs and outputs as thousands and units, so 1002 is 1 in and
    // 2 out. Code 22 packs a version the same way with millions in front: 2054000 is 2.54.0 and
    // 1002003 is 1.2.3. Codes 2, 24 and 99 print both values under an empty title.
    const Case cases[] = {
        { { 1, 0, 0 }, "Can't find suitable parent node" },
        { { 2, 5, 7 }, "****:  \n`7` (expected: `5`)" },
        { { 3, 2, 1 }, "**Channel amount mismatch**:  \n`1` (expected: `2`)" },
        { { 4, 512, 64 }, "**Blocksize mismatch**:  \n`64` (expected: `512`)" },
        { { 5, 0, 0 }, "**Can't be used in frame processing context" },
        { { 6, 0, 17 }, "**Illegal block size: 17" },
        { { 7, 44100, 48000 }, "**Samplerate mismatch**:  \n`48000` (expected: `44100`)" },
        { { 9, 2, 3 }, "**Number of child nodes (3) exceed channels (2)." },
        { { 10, 4, 5 }, "**Number of modulation sources (5) exceed limit (4)." },
        { { 11, 12, 5 }, "**Compilation error** at Line 12, Column 5" },
        { { 14, 0, 1 }, "The OpType is not SetValue\n(use control.pma instead)" },
        { { 14, 0, 2 }, "The Converter is not identity\n(use the control.xfader instead)" },
        { { 14, 0, 3 }, "" },
        { { 17, 0, 0 }, "Use a `container.soft_bypass` node" },
        { { 21, 2, 1002 },
          "**Faust node channel mismatch. Expected channels: `2`  \nActual input channels: `1`  \nActual output "
          "channels: `2`" },
        { { 22, 2054000, 1002003 }, "**Your Faust version is too old (1.2.3). Min required version: 2.54.0. " },
        { { 24, 1, 2 }, "****:  \n`2` (expected: `1`)" },
        { { 25, 0, 0 }, "**Unscaled mod range mismatch.  \n> Copy range to source" },
        { { 27, 0, 0 }, "No global routing manager present." },
        { { 99, 1, 2 }, "****:  \n`2` (expected: `1`)" },
    };

    // The code is printed on a mismatch because the loop gives no other hint which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (Error::getErrorMessage (c.error), juce::String (c.text)) << "code " << c.error.code;
}

TEST (NetworkError, ThrownRecordCarriesItsValues)
{
    try
    {
        // The named code and the two values must arrive unchanged as { 3, 2, 1 }. Should the call
        // return, FAIL ends the test, so a missing throw can't pass unnoticed.
        Error::throwError (Error::ChannelMismatch, 2, 1);
        FAIL();
    }
    catch (const Error& e)
    {
        EXPECT_EQ (e, (Error{ 3, 2, 1 }));
    }
}

struct Listener
{
    // Calls in order of arrival. The node is a plain pointer that keeps nothing alive, and it is
    // null when the last error has gone.
    std::vector<std::pair<NodeBase*, Error>> calls;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
};

// The error broadcaster delivers at the ticks of the shared updater.
void runMessages()
{
    // A failed pump is recorded without ending the test, so the count checked after it may fail as
    // well.
    EXPECT_TRUE (vezu::test::pumpSharedTicks());
}

// Three nodes without a network, held by the fixture's counting pointers. The handler is declared
// before them and is therefore destroyed after the fixture has let go of its nodes.
struct ErrorHandlerTest : public ::testing::Test
{
    NetworkErrorHandler handler;
    NodeBase::Ptr a = new TestNode (nullptr, makeNodeTree ("a"));
    NodeBase::Ptr b = new TestNode (nullptr, makeNodeTree ("b"));
    NodeBase::Ptr c = new TestNode (nullptr, makeNodeTree ("c"));
};

TEST_F (ErrorHandlerTest, RemovingAllClearableCodesKeepsModeAndBypassErrors)
{
    // The three codes are 14, 3 and 17. Of these AllClearable covers 3 alone.
    handler.addError (a.get(), { Error::IllegalMode, 0, 1 });
    handler.addError (b.get(), { Error::ChannelMismatch, 2, 1 });
    handler.addError (c.get(), { Error::IllegalBypassConnection, 0, 0 });

    // A null node stands for all nodes here, so b's entry goes although b isn't named.
    handler.removeError (nullptr, Error::AllClearable);

    EXPECT_EQ (handler.getNumErrors(), 2);
    EXPECT_EQ (handler.getErrorForNode (a.get()).code, 14);
    // A node without an entry answers with code 0, which means no error.
    EXPECT_EQ (handler.getErrorForNode (b.get()).code, 0);
    EXPECT_EQ (handler.getErrorForNode (c.get()).code, 17);
    // The current node is that of the latest entry left: c now, and a once c's entry is removed
    // below.
    EXPECT_EQ (handler.getCurrentNode(), c.get());

    // A code given exactly removes only that code, and only for the node given.
    handler.removeError (a.get(), Error::IllegalBypassConnection);
    // The code belongs to c and a holds 14, so neither entry matches both the node and the code.
    EXPECT_EQ (handler.getNumErrors(), 2);
    handler.removeError (c.get(), Error::IllegalBypassConnection);
    EXPECT_EQ (handler.getNumErrors(), 1);
    EXPECT_EQ (handler.getCurrentNode(), a.get());
}

TEST_F (ErrorHandlerTest, EachEntryKeepsItsOwnCustomText)
{
    // A text passed along takes the place of the table's text. c passes none and gets the wording
    // built from its code and values.
    handler.addError (a.get(), { Error::InitialisationError, 0, 0 }, "a failed");
    handler.addError (b.get(), { Error::CloneMismatch, 0, 0 }, "clone doesn't match");
    handler.addError (c.get(), { Error::ChannelMismatch, 2, 1 });

    EXPECT_EQ (handler.getErrorMessageForNode (a.get()), "a - a failed");
    EXPECT_EQ (handler.getErrorMessageForNode (b.get()), "b - clone doesn't match");
    EXPECT_EQ (handler.getErrorMessageForNode (c.get()), "c - **Channel amount mismatch**:  \n`1` (expected: `2`)");
    // With a null node the message is that of the first entry, whereas getCurrentNode goes by the
    // last one.
    EXPECT_EQ (handler.getErrorMessageForNode (nullptr), "a - a failed");

    // Removing one entry leaves the others' texts alone.
    handler.removeError (b.get());
    EXPECT_EQ (handler.getErrorMessageForNode (a.get()), "a - a failed");
}

TEST_F (ErrorHandlerTest, NodesAreNamedByTheIdTheyWereBuiltWith)
{
    handler.addError (a.get(), { Error::InitialisationError, 0, 0 });
    // getId follows the tree and changes at once, but the message keeps the prefix "a" from
    // construction.
    a->getValueTree().setProperty (PropertyIds::ID, "renamed", nullptr);

    EXPECT_EQ (a->getId(), "renamed");
    EXPECT_EQ (handler.getErrorMessageForNode (a.get()), "a - Initialisation error");
}

TEST_F (ErrorHandlerTest, ListenersHearWhenAStoredErrorChanges)
{
    Listener l;
    // The callback captures nothing: the listener is handed to it as its first argument.
    handler.addErrorListener (
        &l,
        [] (Listener& x, NodeBase* n, Error e) {
            x.calls.push_back ({ n, e });
        },
        false);

    handler.addError (a.get(), { Error::ChannelMismatch, 2, 1 });
    // Adding stores the error at once, but the listener hears of it during the pump. A count read
    // before that would still be the old one.
    runMessages();
    ASSERT_EQ (l.calls.size(), 1u);

    // The same error again changes nothing and tells nobody.
    handler.addError (a.get(), { Error::ChannelMismatch, 2, 1 });
    runMessages();
    EXPECT_EQ (l.calls.size(), 1u);

    // A different error for the same node replaces the entry and is announced.
    handler.addError (a.get(), { Error::SampleRateMismatch, 44100, 48000 });
    runMessages();
    ASSERT_EQ (l.calls.size(), 2u);
    EXPECT_EQ (l.calls.back().first, a.get());
    EXPECT_EQ (l.calls.back().second.code, Error::SampleRateMismatch);
    EXPECT_EQ (handler.getCurrentError().code, Error::SampleRateMismatch);
    // A node has one entry at a time, so the new error took the old one's place instead of joining
    // it.
    EXPECT_EQ (handler.getNumErrors(), 1);

    handler.removeError (a.get());
    runMessages();
    ASSERT_EQ (l.calls.size(), 3u);
    // Once the list is empty, listeners get a null node with code 0, which is their sign that the
    // errors are gone.
    EXPECT_EQ (l.calls.back().first, nullptr);
    EXPECT_EQ (l.calls.back().second.code, 0);
}

TEST_F (ErrorHandlerTest, EntriesOfDeletedNodesGoAtTheNextRemoval)
{
    handler.addError (a.get(), { Error::ChannelMismatch, 2, 1 });
    handler.addError (b.get(), { Error::IllegalMode, 0, 1 });
    // This was the last reference, so the node is deleted while its entry stays in the list.
    a = nullptr;

    // The first entry still belongs to the deleted node. It gives an empty text, and b's message
    // doesn't move up in its place.
    EXPECT_EQ (handler.getErrorMessageForNode (nullptr), "");

    // b holds IllegalMode, so nothing matches this code. The call still sweeps out the entry of
    // the deleted node, which takes the count from 2 to 1.
    handler.removeError (b.get(), Error::ChannelMismatch);
    EXPECT_EQ (handler.getNumErrors(), 1);
    EXPECT_EQ (handler.getCurrentNode(), b.get());
}

TEST_F (ErrorHandlerTest, AnEditorMayReadTheListWhileAnotherThreadPreparesNodes)
{
    // The first flag lets the writer start, the second tells the reader to stop.
    std::atomic<bool> reading{ false }, done{ false };

    std::thread preparing (
        [&]
        {
            // Without this the writer can finish before the reader's first look.
            while (!reading)
                std::this_thread::yield();

            for (int i = 0; i < 2000; ++i)
            {
                // The changing i makes this a new error in each round, so the writer really alters
                // the list instead of repeating what is stored. A round ends with a removed and b
                // left.
                handler.addError (a.get(), { Error::ChannelMismatch, 2, i });
                handler.addError (b.get(), { Error::BlockSizeMismatch, 512, i });
                handler.removeError (a.get());
            }

            done = true;
        });

    int reads = 0;
    reading = true;

    // The body runs before done is looked at, so there is at least one read however fast the
    // writer is.
    do
    {
        const auto text = handler.getErrorMessageForNode (nullptr);
        // The reader may meet the list empty or with either node in front, but must get a whole
        // message with its node's name.
        EXPECT_TRUE (text.isEmpty() || text.startsWith ("a - ") || text.startsWith ("b - "));
        ++reads;
    } while (!done);

    // The thread uses locals of this test by reference, so it has to end before they do. After the
    // join the final count is stable: b's entry alone.
    preparing.join();
    EXPECT_GT (reads, 0);
    EXPECT_EQ (handler.getNumErrors(), 1);
}

TEST_F (ErrorHandlerTest, OnlyParentAndCompileErrorsAreFixable)
{
    // The loop includes 0, the code for no error, which must not count as fixable either.
    for (int code = 0; code <= 28; ++code)
        EXPECT_EQ (NetworkErrorHandler::isFixable (code), code == 1 || code == 18 || code == 19) << code;
}

TEST (NetworkErrorHandlerFix, CompileErrorsSetTheNetworkFlagAndAreRemoved)
{
    // Declared before the node that receives its address, so the node's pointer here is released
    // first.
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto& handler = network.getExceptionHandler();
    NodeBase::Ptr n = new TestNode (&network, makeNodeTree ("n"));

    handler.addError (n.get(), { Error::CompilationRequired, 0, 0 });
    // Handles the node's errors without being told a code. For CompilationRequired it switches
    // AllowCompilation on and drops the entry.
    handler.fixErrors (n.get());
    EXPECT_TRUE ((bool) network.getValueTree()[PropertyIds::AllowCompilation]);
    EXPECT_EQ (handler.getNumErrors(), 0);

    handler.addError (n.get(), { Error::CompilationForbidden, 0, 0 });
    // The opposite error, fixed by naming its code: the flag set above goes back to false, and
    // true reports that a fix was made.
    EXPECT_TRUE (handler.fixError (n.get(), Error::CompilationForbidden));
    EXPECT_FALSE ((bool) network.getValueTree()[PropertyIds::AllowCompilation]);

    handler.addError (n.get(), { Error::ChannelMismatch, 2, 1 });
    // A channel mismatch has no automatic fix, so its entry must survive the call.
    handler.fixErrors (n.get());
    EXPECT_EQ (handler.getNumErrors(), 1);
}

TEST (MidiContext, ANoMidiContainerAboveAMidiChainStillFails)
{
    NodeBase::Ptr outer = new TestContainer (nullptr, makeNodeTree ("outer", "container.no_midi"));
    NodeBase::Ptr chain = new TestContainer (nullptr, makeNodeTree ("chain", "container.midichain"));
    NodeBase::Ptr node = new TestNode (nullptr, makeNodeTree ("node", "envelope.ahdsr"));

    // Turns the check's outcome into a number that can be compared: the code of the thrown error,
    // or 0 if the check returned normally.
    const auto codeOf = [] (NodeBase* n)
    {
        try
        {
            NetworkErrorHandler::checkMidiContext (n);
            return 0;
        }
        catch (const Error& e)
        {
            return e.code;
        }
    };

    // No parent and no network: nothing provides MIDI yet.
    EXPECT_EQ (codeOf (node.get()), Error::NoMatchingParent);

    dynamic_cast<TestContainer*> (chain.get())->add (node.get());
    EXPECT_EQ (codeOf (node.get()), 0);

    // The direct parent is still the MIDI chain. The check must look further up than the first
    // match, since the container above it cuts MIDI off.
    dynamic_cast<TestContainer*> (outer.get())->add (chain.get());
    EXPECT_EQ (codeOf (node.get()), Error::NoMatchingParent);
}

TEST (MidiContext, APolyphonicNetworkIsAMidiContext)
{
    // The last argument makes the network polyphonic, which alone satisfies the check for a node
    // without a parent.
    DspNetwork poly (juce::ValueTree (PropertyIds::Network), nullptr, true);
    NodeBase::Ptr node = new TestNode (&poly, makeNodeTree ("node"));
    EXPECT_NO_THROW (NetworkErrorHandler::checkMidiContext (node.get()));

    NodeBase::Ptr noMidi = new TestContainer (&poly, makeNodeTree ("outer", "container.no_midi"));
    dynamic_cast<TestContainer*> (noMidi.get())->add (node.get());
    // The container outweighs the network: inside it the node fails although the network is
    // polyphonic.
    EXPECT_THROW (NetworkErrorHandler::checkMidiContext (node.get()), Error);
}

} // namespace
} // namespace radedodade
