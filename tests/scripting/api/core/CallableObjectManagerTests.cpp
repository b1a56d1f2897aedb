// The registry of live callable objects: one entry per object, removal by object or of the
// entries whose objects are gone.

#include "scripting/api/core/WeakCallbackHolder.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
// Registers callables in a manager and checks which entries remain after removal, where null has a
// meaning of its own: ignored when added, a sweep of dead entries when removed. The stub supplies
// just a name and a realtime flag.
struct TestCallable : public WeakCallbackHolder::CallableObject
{
    bool isRealtimeSafe() const override { return false; }
    juce::Identifier getName() const override { return "f"; }
};

TEST (CallableObjectRegistry, KeepsOneEntryPerObjectAndRemovesByObject)
{
    WeakCallbackHolder::CallableObjectManager m;
    TestCallable a, b;

    m.addCallableObject (&a);
    m.addCallableObject (&a);
    m.addCallableObject (nullptr);
    m.addCallableObject (&b);
    // Four calls leave two entries, as the second &a and the null add nothing.
    EXPECT_EQ (m.getNumRegistryEntries(), 2);

    m.removeCallableObject (&a);
    EXPECT_EQ (m.getRegisteredCallables(), juce::Array<WeakCallbackHolder::CallableObject*> ({ &b }));

    m.removeCallableObject (&b);
    EXPECT_EQ (m.getNumRegistryEntries(), 0);
}

TEST (CallableObjectRegistry, RemovingNullDropsExactlyTheEntriesOfGoneObjects)
{
    WeakCallbackHolder::CallableObjectManager m;
    TestCallable kept1, kept2;
    auto gone1 = std::make_unique<TestCallable>();
    auto gone2 = std::make_unique<TestCallable>();

    // The casts give the list a single element type, which the loop needs; kept and gone objects
    // alternate, so the sweep has to remove from the middle too.
    for (WeakCallbackHolder::CallableObject* c :
         { (WeakCallbackHolder::CallableObject*) &kept1, (WeakCallbackHolder::CallableObject*) gone1.get(),
           (WeakCallbackHolder::CallableObject*) &kept2, (WeakCallbackHolder::CallableObject*) gone2.get() })
        m.addCallableObject (c);

    gone1.reset();
    gone2.reset();
    // Destroying a callable does not shrink the registry; its entry stays until the null call
    // below.
    EXPECT_EQ (m.getNumRegistryEntries(), 4);

    m.removeCallableObject (nullptr);
    EXPECT_EQ (m.getNumRegistryEntries(), 2);
    // The survivors keep the order in which they were added.
    EXPECT_EQ (m.getRegisteredCallables(), juce::Array<WeakCallbackHolder::CallableObject*> ({ &kept1, &kept2 }));
}
} // namespace
} // namespace vezu
