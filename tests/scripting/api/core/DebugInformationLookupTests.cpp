// Finding the debug entry of an object in a provider's tree: depth-first, the first entry in
// that order wins, and empty entries are passed over.

#include "scripting/api/core/ApiProviderBase.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
struct Thing : public DebugableObjectBase
{
    explicit Thing (const char* n) : name (n) {}
    juce::Identifier getObjectTypeName() const override { return "Thing"; }
    juce::String getInstanceName() const override { return name; }
    juce::String name;
};

/** An entry standing for an object (or none) with given children; null children allowed. */
struct Node : public DebugInformationBase
{
    explicit Node (DebugableObjectBase* o = nullptr) : object (o) {}
    DebugableObjectBase* getObject() const override { return object; }
    DebugableObjectBase* getValueObject() override { return valueObject; }
    int getNumChildElements() const override { return children.size(); }
    Ptr getChildElement (int i) override { return children[i]; }
    juce::String getTextForName() const override { return label; }

    Node* add (Node* child)
    {
        children.add (child);
        return child;
    }

    DebugableObjectBase* object;
    DebugableObjectBase* valueObject = object;
    juce::ReferenceCountedArray<DebugInformationBase> children;
    juce::String label;
};

struct Provider : public ApiProviderBase
{
    int getNumEntries() override { return entries.size(); }
    DebugInformationBase::Ptr getEntry (int i) override { return entries[i]; }
    juce::ReferenceCountedArray<DebugInformationBase> entries;
};

TEST (DebugInformationLookup, FindsTheFirstEntryDepthFirst)
{
    Thing target ("target"), other ("other");
    Provider p;
    EXPECT_EQ (findDebugInformationForObject (p, &target), nullptr);

    // Entry 0: no object, a null child, then a child whose grandchild stands for the target.
    auto* first = new Node();
    first->children.add (nullptr);
    auto* middle = first->add (new Node (&other));
    auto* deep = middle->add (new Node (&target));
    deep->label = "deep";
    p.entries.add (first);
    p.entries.add (nullptr);

    // Entry 2 stands for the target too, but comes later.
    auto* top = new Node (&target);
    top->label = "top";
    p.entries.add (top);

    auto found = findDebugInformationForObject (p, &target);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getTextForName(), "deep");

    // An entry standing for the object wins over its own children.
    DebugInformationBase::Ptr parent (new Node (&other));
    auto* parentNode = static_cast<Node*> (parent.get());
    parentNode->label = "parent";
    parentNode->add (new Node (&other));
    EXPECT_EQ (findDebugInformationInTree (parent, &other)->getTextForName(), "parent");

    Thing absent ("absent");
    EXPECT_EQ (findDebugInformationForObject (p, &absent), nullptr);

    // The provider's lookup by token reads the entries' objects.
    EXPECT_EQ (p.findDebugObject ("target"), &target);
    EXPECT_EQ (p.findDebugObject ("absent"), nullptr);
    EXPECT_EQ (p.findDebugObject (""), nullptr);
}

TEST (DebugInformationLookup, AValueEntryStandsForItsValueAndAValueHoldingItselfEndsTheSearch)
{
    // An entry for a value that holds itself: every child is made anew and holds it again.
    struct SelfHolding : public DebugInformationBase
    {
        explicit SelfHolding (DebugableObjectBase* v) : value (v) {}
        DebugableObjectBase* getValueObject() override { return value; }
        int getNumChildElements() const override { return 1; }
        Ptr getChildElement (int) override { return new SelfHolding (value); }
        DebugableObjectBase* value;
    };

    Thing held ("held"), absent ("absent"), target ("target");
    Provider p;
    p.entries.add (new SelfHolding (&held));
    auto* value = new Node();
    value->valueObject = &target;
    value->label = "value";
    p.entries.add (value);

    EXPECT_EQ (findDebugInformationForObject (p, &absent), nullptr);
    ASSERT_NE (findDebugInformationForObject (p, &target), nullptr);
    EXPECT_EQ (findDebugInformationForObject (p, &target)->getTextForName(), "value");
    EXPECT_NE (findDebugInformationForObject (p, &held), nullptr);
}

TEST (DebugInformationLookup, ATokenFindsTheValueObjectByTypeNameThenInstanceNameAndSkipsInternalOnes)
{
    struct Kind : public Thing
    {
        Kind (const char* type, const char* instance, bool internal)
            : Thing (instance), typeName (type), hidden (internal)
        {
        }

        juce::Identifier getObjectTypeName() const override { return typeName; }
        juce::String getDebugName() const override { return "debug name"; }
        bool isInternalObject() const noexcept override { return hidden; }
        juce::Identifier typeName;
        bool hidden;
    };

    Kind internalSynth ("Synth", "one", true), synth ("Synth", "two", false), named ("Knob", "Synth", false),
        shown ("Panel", "panel1", false);
    Provider p;

    // Entry 0 stands for the panel but shows no value object; the others show theirs.
    auto* standsFor = new Node (&shown);
    standsFor->valueObject = nullptr;
    p.entries.add (standsFor);

    for (auto* o : { &internalSynth, &named, &synth })
        p.entries.add (new Node (o));

    struct Case
    {
        const char* token;
        DebugableObjectBase* expected;
    };

    const Case cases[] = {
        { "Synth", &named },   // the internal one is passed over; the first other match wins
        { "two", &synth },     // the instance name
        { "Knob", &named },    // the type name
        { "panel1", nullptr }, // no value object
        { "debug name", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.findDebugObject (c.token), c.expected) << c.token;
}
} // namespace
} // namespace vezu
