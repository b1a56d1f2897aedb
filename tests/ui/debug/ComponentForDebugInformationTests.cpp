// The base of the development tools' object views: after its object is gone it finds the
// object again by the expression it was opened with, at any depth of the script's entries, and
// titles itself by the object's name and that expression.

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"
#include "ui/debug/ComponentForDebugInformation.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

struct ExpiringObject : public DebugableObjectBase
{
    juce::Identifier getObjectTypeName() const override { return "Expiring"; }
};

struct CountingDebugView : public ComponentForDebugInformation
{
    using ComponentForDebugInformation::ComponentForDebugInformation;
    void objectWasFound (DebugableObjectBase* o) override { found.add (o); }
    juce::Array<DebugableObjectBase*> found;
};

TEST (ComponentForDebugInformation, AViewFindsItsObjectAgainAtAnyDepthAndTitlesItself)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    compileScript (module, "const var b = Engine.createBroadcaster({\"id\": \"deep\", \"args\": [\"x\"]});\n"
                           "var outer = { middle: { inner: { leaf: b } } };\n");

    // The code tokens of the entries and their depth below the top-level entries.
    std::vector<std::pair<juce::String, int>> tokens;
    std::function<void (DebugInformationBase&, int)> collect = [&] (DebugInformationBase& e, int depth)
    {
        tokens.emplace_back (e.getCodeToken(), depth);

        if (depth < 6)
            for (int i = 0; i < e.getNumChildElements(); ++i)
                if (auto child = e.getChildElement (i))
                    collect (*child, depth + 1);
    };

    for (int i = 0; i < module.getNumDebugObjects(); ++i)
        if (auto entry = module.getDebugInformation (i))
            collect (*entry, 0);

    struct Case
    {
        juce::String expression;
        bool found;
    };

    // The broadcaster as a member three levels below outer, and at the top.
    std::vector<Case> cases{ { "notInTheScript", false }, { "b", true } };

    for (const auto& [token, depth] : tokens)
        if (token == "outer.middle.inner.leaf")
            cases.push_back ({ token, depth >= 3 });

    ASSERT_EQ (cases.size(), 3u) << "the deep member is an entry";

    for (const auto& c : cases)
    {
        auto gone = std::make_unique<ExpiringObject>();
        gone->setCurrentExpression (c.expression);
        CountingDebugView view (gone.get(), &module, nullptr);
        EXPECT_EQ (view.getTitle(), "Expiring: " + c.expression);
        gone = nullptr;
        EXPECT_EQ (view.getTitle(), c.expression) << "the object is gone";

        auto* o = view.search();
        EXPECT_EQ (o != nullptr, c.found) << c.expression;
        EXPECT_EQ (view.found.size(), c.found ? 1 : 0) << c.expression;

        if (o != nullptr)
        {
            EXPECT_EQ (view.getTitle(), o->getDebugName() + ": " + c.expression);
        }
    }
}

} // namespace
} // namespace vezu::test
