/*
 * Keeps a window's named shortcuts as JUCE commands, so that a key mapping set can hold the keys
 * of each name. Shortcuts are registered per window; the static lookups start at a component,
 * climb to the nearest such window and ask its mappings. Without a window or a registered name
 * they answer with false or an empty key press.
 */
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"

namespace vezu
{

TopLevelWindowWithKeyMappings::TopLevelWindowWithKeyMappings() = default;
TopLevelWindowWithKeyMappings::~TopLevelWindowWithKeyMappings() = default;

void TopLevelWindowWithKeyMappings::initialiseAllKeyPresses()
{
    initialised = true;
}

void TopLevelWindowWithKeyMappings::addShortcut (const juce::Identifier& shortcutId, const juce::String& description,
                                                 const juce::KeyPress& defaultKeyPress)
{
    if (shortcutId.isNull())
        return;

    auto commandId = getCommandId (shortcutId);

    if (commandId == 0)
    {
        shortcutIds.add (shortcutId);
        // Taken after the add, so the first id becomes command 1. Ids are only ever appended,
        // which keeps the numbers stable.
        commandId = shortcutIds.size();

        // The mapping set only takes keys for commands that the manager knows.
        juce::ApplicationCommandInfo info (commandId);
        info.setInfo (shortcutId.toString(), description, "Shortcuts", 0);

        // The command info carries the default for a reset of the mappings; the key only becomes
        // active through addKeyPress() below.
        if (defaultKeyPress.isValid())
            info.addDefaultKeypress (defaultKeyPress.getKeyCode(), defaultKeyPress.getModifiers());

        commandManager.registerCommand (info);
    }

    if (defaultKeyPress.isValid())
        keyMappings.addKeyPress (commandId, defaultKeyPress);
}

juce::CommandID TopLevelWindowWithKeyMappings::getCommandId (const juce::Identifier& shortcutId) const noexcept
{
    // indexOf() gives -1 for an unknown id, which turns into 0, a number no shortcut has.
    return shortcutIds.indexOf (shortcutId) + 1;
}

TopLevelWindowWithKeyMappings* TopLevelWindowWithKeyMappings::findParent (const juce::Component* c)
{
    // The window class is not a juce::Component itself, hence the dynamic cast at each level. A
    // null component skips the loop and finds nothing.
    for (auto* p = const_cast<juce::Component*> (c); p != nullptr; p = p->getParentComponent())
        if (auto* w = dynamic_cast<TopLevelWindowWithKeyMappings*> (p))
            return w;

    return nullptr;
}

bool TopLevelWindowWithKeyMappings::matches (const juce::Component* c, const juce::KeyPress& k,
                                             const juce::Identifier& shortcutId)
{
    auto* w = findParent (c);

    if (w == nullptr)
        return false;

    const auto commandId = w->getCommandId (shortcutId);
    return commandId != 0 && w->keyMappings.containsMapping (commandId, k);
}

juce::KeyPress TopLevelWindowWithKeyMappings::getFirstKeyPress (const juce::Component* c,
                                                                const juce::Identifier& shortcutId)
{
    auto* w = findParent (c);

    if (w == nullptr)
        return {};

    const auto commandId = w->getCommandId (shortcutId);

    if (commandId == 0)
        return {};

    const auto keys = w->keyMappings.getKeyPressesAssignedToCommand (commandId);
    return keys.isEmpty() ? juce::KeyPress() : keys.getFirst();
}

juce::KeyPress TopLevelWindowWithKeyMappings::getKeyPressFromString (const juce::Component* c, const juce::String& text)
{
    if (text.isEmpty())
        return {};

    if (text.startsWithChar ('$'))
    {
        const auto name = text.removeCharacters ("$");
        // A lone "$" leaves no name, and a juce::Identifier must not be built from an empty
        // string.
        return name.isEmpty() ? juce::KeyPress() : getFirstKeyPress (c, juce::Identifier (name));
    }

    return juce::KeyPress::createFromDescription (text);
}

} // namespace vezu
