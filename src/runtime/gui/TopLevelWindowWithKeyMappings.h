// Named keyboard shortcuts of a top-level window. Components anywhere below such a window ask it
// whether a key press is one of a shortcut's keys; below a window without them nothing matches.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class TopLevelWindowWithKeyMappings
{
public:
    TopLevelWindowWithKeyMappings();
    virtual ~TopLevelWindowWithKeyMappings();

    /** A window registers its shortcuts here (addShortcut) before calling the base, which only
        marks the mappings as set up. */
    virtual void initialiseAllKeyPresses();

    /** The file in which the window keeps its mappings. */
    virtual juce::File getKeyPressSettingFile() const = 0;

    bool isInitialised() const noexcept { return initialised; }

    /** Registers a shortcut with its default key press (an invalid one gives it no key). The
        command number is the shortcut's index plus 1. An id that is registered already (or empty)
        only gets the key press added. Message thread. */
    void addShortcut (const juce::Identifier& shortcutId, const juce::String& description,
                      const juce::KeyPress& defaultKeyPress);

    /** Message thread. */
    juce::KeyPressMappingSet& getKeyMappings() noexcept { return keyMappings; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    /** 0 for an id that is not registered. */
    juce::CommandID getCommandId (const juce::Identifier& shortcutId) const noexcept;

    // Lookups from any component (message thread) -------------------------------------------

    /** The component itself when it is such a window, else its nearest ancestor that is one. */
    static TopLevelWindowWithKeyMappings* findParent (const juce::Component* c);

    /** True when the key press is one of the shortcut's keys in the window above c. The
        window's own description names it so; the network editor's summary, matchesKeyMapping. */
    static bool matches (const juce::Component* c, const juce::KeyPress& k, const juce::Identifier& shortcutId);

    /** The shortcut's first key press, or an empty one. */
    static juce::KeyPress getFirstKeyPress (const juce::Component* c, const juce::Identifier& shortcutId);

    /** "" gives no key press, "$name" the first key press of the shortcut name (every "$" is
        dropped), anything else the key description ("ctrl + K", "F5"). The window's own
        description names this and getFirstKeyPress so; the floating tiles' summary calls them
        keyPressFromText and keyPressForCommand. */
    static juce::KeyPress getKeyPressFromString (const juce::Component* c, const juce::String& text);

private:
    bool initialised = false;
    juce::Array<juce::Identifier> shortcutIds;
    juce::ApplicationCommandManager commandManager;
    juce::KeyPressMappingSet keyMappings{ commandManager };

    JUCE_DECLARE_NON_COPYABLE (TopLevelWindowWithKeyMappings)
};

} // namespace vezu
