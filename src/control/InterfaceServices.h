// What the interface reads of its instance beside the module host, for files that know the main
// controller only by its declaration: each function forwards to the main controller.
#pragma once

namespace juce
{
class Component;
class LookAndFeel;
} // namespace juce

namespace vezu
{

class MainController;
class CustomKeyboardState;
class MarkdownDatabaseHolder;

/** The look-and-feel of the instance's widgets; null while none is set. Message thread. */
juce::LookAndFeel* mainLookAndFeelOf (const MainController& mc) noexcept;

/** The on-screen keyboards' state; its notes go into the keyboard MIDI input. */
CustomKeyboardState& keyboardStateOf (MainController& mc) noexcept;

/** The last block's CPU usage in percent. Any thread. */
float cpuUsageOf (const MainController& mc) noexcept;

/** Whether MIDI input arrived since the last call, clearing the flag. Any thread. */
bool takeMidiInputFlagOf (MainController& mc) noexcept;

/** The documentation browser shown last (held weakly); null when it is gone. Message thread. */
juce::Component* currentMarkdownPreviewOf (const MainController& mc);

/** Remembers the documentation browser shown last (held weakly). Message thread. */
void setCurrentMarkdownPreviewOf (MainController& mc, juce::Component* preview);

/** The project's documentation, made on first use; null without a maker. Message thread. */
MarkdownDatabaseHolder* projectDocHolderOf (MainController& mc);

/** Re-applies every sound generator's voice limit with the current multiplier setting. */
void updateVoiceLimitsOf (MainController& mc);

} // namespace vezu
