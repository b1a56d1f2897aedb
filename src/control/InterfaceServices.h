// What the areas above the module tree use of their instance beside the module host, for files
// that know the main controller only by its declaration: each function forwards to the main
// controller.
#pragma once

#include "runtime/clock/MasterClock.h"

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
template <typename... Args> class LambdaBroadcaster;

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

/** The sample rate and block size that the host passed to its last prepare (0 before). */
double hostSampleRateOf (const MainController& mc) noexcept;
int hostBlockSizeOf (const MainController& mc) noexcept;

/** Tells every module that renders differently offline the new mode, under the audio lock.
    Never the audio thread. */
void sendNonRealtimeStateOf (MainController& mc, bool isNonRealtime);

/** Applies the callstack setting to every script module. */
void updateCallstackSettingOf (MainController& mc);

/** Starts, stops or re-times the autosave after its settings changed. */
void updateAutoSavingOf (MainController& mc);

/** Audio thread: tells the tempo and pulse listeners what changed against the last block. */
void sendTransportToListenersOf (MainController& mc, const MasterClock::PositionInfo& info,
                                 const MasterClock::GridInfo& grid);

/** (processing sample rate, internal block size), sent by every preparation. */
LambdaBroadcaster<double, int>& processingSpecBroadcasterOf (MainController& mc) noexcept;

/** The applied non-realtime state, sent on the thread that switches it. */
LambdaBroadcaster<bool>& nonRealtimeBroadcasterOf (MainController& mc) noexcept;

} // namespace vezu
