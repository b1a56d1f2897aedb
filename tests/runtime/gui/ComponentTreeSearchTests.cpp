// The search of a component tree for one type: a component before its children, children in
// order, stopping at the first true.

#include "runtime/gui/ComponentTreeSearch.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Builds a small tree and records the buttons that the callback sees, which shows the order of the
// visits and the place where the search stops. The panel is no button, yet the search has to pass
// through it to reach b.
TEST (ComponentTreeSearch, VisitsParentsFirstAndStopsAtTheFirstTrue)
{
    // Declared first so that it is destroyed last: JUCE has to be running for as long as any
    // component exists.
    juce::ScopedJuceInitialiser_GUI gui;

    // root (button "a") > [ panel > [button "b", edge], button "c" ]
    juce::TextButton root ("a"), b ("b"), c ("c");
    juce::Component panel;
    juce::ResizableEdgeComponent edge (&panel, nullptr, juce::ResizableEdgeComponent::rightEdge);
    // addChildComponent leaves the child invisible, so these searches also show that hidden
    // components are visited. Children are visited in the order they are added here.
    root.addChildComponent (panel);
    panel.addChildComponent (b);
    panel.addChildComponent (edge);
    root.addChildComponent (c);

    struct Case
    {
        juce::String stopAt, expectedVisits;
        bool expectedResult;
    };

    // No button has an empty name, so the first case walks the whole tree and returns false. In
    // the last case the true comes from inside the panel and has to end the search in root as
    // well, or c would be visited.
    for (const auto& t : { Case{ "", "a b c", false }, Case{ "a", "a", true }, Case{ "b", "a b", true } })
    {
        juce::StringArray visits;
        const auto result = callRecursive<juce::Button> (&root,
                                                         [&] (juce::Button* button)
                                                         {
                                                             visits.add (button->getName());
                                                             return button->getName() == t.stopAt;
                                                         });
        EXPECT_EQ (result, t.expectedResult) << t.stopAt;
        EXPECT_EQ (visits.joinIntoString (" "), t.expectedVisits) << t.stopAt;
    }

    int edges = 0;
    // The edge is counted once and the result is still false: it says whether a callback returned
    // true, not whether the type was found.
    EXPECT_FALSE (callRecursive<juce::ResizableEdgeComponent> (&root,
                                                               [&] (juce::ResizableEdgeComponent*)
                                                               {
                                                                   ++edges;
                                                                   return false;
                                                               }));
    EXPECT_EQ (edges, 1);

    bool called = false;
    // The callback assigns and returns true, so a single wrong call would show both in the result
    // and in the flag.
    EXPECT_FALSE (callRecursive<juce::Button> (&edge, [&] (juce::Button*) { return called = true; }));
    EXPECT_FALSE (called) << "a tree without buttons";
}

} // namespace vezu::test
