// Shortcut lookups from components: the nearest window with key mappings answers, a window
// without them matches nothing, and "$name" texts name a shortcut's first key press.

#include "runtime/converters/DeviceSimulator.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
// The smallest window with key mappings. The empty File names no settings file on disk.
struct MappedWindow : juce::Component, TopLevelWindowWithKeyMappings
{
    juce::File getKeyPressSettingFile() const override { return {}; }
};

const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 0);
// JUCE's command modifier is the Ctrl modifier except on Apple systems, so Shift is what keeps
// this key distinct from ctrlS elsewhere.
const juce::KeyPress cmdS ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress f5 (juce::KeyPress::F5Key);
} // namespace

// Registers shortcuts, then looks them up from components at several depths, before and after the
// mapping set is changed.
TEST (TopLevelWindowWithKeyMappings, TheNearestMappedWindowAnswersForItsComponents)
{
    MappedWindow window;
    window.addShortcut ("save", "Save", ctrlS);
    window.addShortcut ("save", "Save", cmdS); // a second key of the same shortcut
    window.addShortcut ("compile", "Compile", f5);
    // A shortcut without a valid key still takes an index. The repeated "save" does not, so
    // "compile" has index 1, and this one has index 2 and command number 3. The number 0 is left
    // to mean an unknown id.
    window.addShortcut ("unbound", "No key", {});
    EXPECT_FALSE (window.isInitialised());
    window.initialiseAllKeyPresses();
    EXPECT_TRUE (window.isInitialised());

    // The command number of a shortcut is its index plus 1.
    EXPECT_EQ (window.getCommandId ("save"), 1);
    EXPECT_EQ (window.getCommandId ("unbound"), 3);
    EXPECT_EQ (window.getCommandId ("unknown"), 0);

    // The components are added without being shown, since the lookup goes by parents and not by
    // visibility.
    juce::Component outer, inner;
    window.addChildComponent (outer);
    outer.addChildComponent (inner);
    juce::Component plainWindow, plainChild;
    plainWindow.addChildComponent (plainChild);

    EXPECT_EQ (TopLevelWindowWithKeyMappings::findParent (&inner), &window);
    // The search starts at the component itself, so a mapped window finds itself; null is accepted
    // and finds nothing.
    EXPECT_EQ (TopLevelWindowWithKeyMappings::findParent (&window), &window);
    EXPECT_EQ (TopLevelWindowWithKeyMappings::findParent (&plainChild), nullptr);
    EXPECT_EQ (TopLevelWindowWithKeyMappings::findParent (nullptr), nullptr);

    // Any key of a shortcut matches it. An invalid key does not match a shortcut without keys,
    // although neither has a key.
    const struct
    {
        const juce::Component* component;
        const char* id;
        juce::KeyPress key;
        bool matches;
    } cases[] = {
        { &inner, "save", ctrlS, true },
        { &inner, "save", cmdS, true },
        { &window, "save", ctrlS, true },
        { &inner, "save", f5, false },
        { &inner, "compile", f5, true },
        { &inner, "compile", ctrlS, false },
        { &inner, "unbound", juce::KeyPress(), false },
        { &inner, "unknown", ctrlS, false },
        // No window with key mappings above: nothing matches.
        { &plainChild, "save", ctrlS, false },
        { nullptr, "save", ctrlS, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TopLevelWindowWithKeyMappings::matches (c.component, c.key, c.id), c.matches)
            << c.id << " " << c.key.getTextDescription();

    // "save" has two keys; the one added first is returned.
    EXPECT_EQ (TopLevelWindowWithKeyMappings::getFirstKeyPress (&inner, "save"), ctrlS);
    EXPECT_EQ (TopLevelWindowWithKeyMappings::getFirstKeyPress (&inner, "compile"), f5);

    for (const auto* id : { "unbound", "unknown" })
        EXPECT_FALSE (TopLevelWindowWithKeyMappings::getFirstKeyPress (&inner, id).isValid()) << id;

    for (const auto* id : { "save", "compile" })
        EXPECT_FALSE (TopLevelWindowWithKeyMappings::getFirstKeyPress (&plainChild, id).isValid()) << id;

    // The user changes the key: lookups follow the mapping set.
    window.getKeyMappings().clearAllKeyPresses (window.getCommandId ("save"));
    // Clearing the command removed both keys of "save", so ctrlS must stop matching even though
    // addShortcut() registered it.
    const juce::KeyPress altF5 (juce::KeyPress::F5Key, juce::ModifierKeys::altModifier, 0);
    window.getKeyMappings().addKeyPress (window.getCommandId ("save"), altF5);
    EXPECT_FALSE (TopLevelWindowWithKeyMappings::matches (&inner, ctrlS, "save"));
    EXPECT_TRUE (TopLevelWindowWithKeyMappings::matches (&inner, altF5, "save"));

    // Detached from the inside out, so that no component is still a child when it is destroyed.
    outer.removeChildComponent (&inner);
    window.removeChildComponent (&outer);
    plainWindow.removeChildComponent (&plainChild);
}

// Text with a "$" is looked up as a shortcut name; other text is parsed as a key description. The
// lookup works here without a call to initialiseAllKeyPresses().
TEST (TopLevelWindowWithKeyMappings, KeyTextsNameShortcutsOrDescribeKeys)
{
    MappedWindow window;
    window.addShortcut ("save", "Save", ctrlS);
    juce::Component child, alone;
    window.addChildComponent (child);

    // "$$sa$ve" is reduced to "save", and a lone "$" to an empty name, which gives an invalid key.
    // Without a mapped window above it, alone cannot resolve "$save", but "F5" needs no window.
    // "ctrl + S" equals ctrlS because juce::KeyPress compares letters without regard to case.
    const struct
    {
        const juce::Component* component;
        const char* text;
        juce::KeyPress expected;
    } cases[] = {
        { &child, "", {} },   { &child, "$save", ctrlS },    { &child, "$$sa$ve", ctrlS }, // every "$" goes
        { &child, "$", {} },  { &child, "$unknown", {} },    { &alone, "$save", {} },
        { &alone, "F5", f5 }, { &child, "ctrl + S", ctrlS },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TopLevelWindowWithKeyMappings::getKeyPressFromString (c.component, c.text), c.expected) << c.text;

    window.removeChildComponent (&child);
}

// Types outside 0 to 4 give an empty name, except -1, which stands for the current type.
TEST (DeviceSimulator, DeviceNamesByTypeAndOfTheCurrentType)
{
    const struct
    {
        int type;
        const char* name;
    } cases[] = { { 0, "Desktop" },    { 1, "iPad" }, { 2, "iPadAUv3" }, { 3, "iPhone" },
                  { 4, "iPhoneAUv3" }, { 5, "" },     { -2, "" } };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceSimulator::getDeviceName (c.type), c.name) << c.type;

    // The current type is static state, so this expects that no earlier test left another type
    // set.
    EXPECT_EQ (DeviceSimulator::getDeviceName(), "Desktop");
    DeviceSimulator::setDeviceType (DeviceSimulator::iPhone);
    EXPECT_EQ (DeviceSimulator::getDeviceName (-1), "iPhone");
    // Puts the shared type back for the tests that run later in this process.
    DeviceSimulator::setDesktop();
}

} // namespace vezu::test
