// The engine's standard message boxes: a message, an OK/Cancel question and a name prompt, each
// an alert window with the message beside its icon, in the engine's alert look-and-feel.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{
class MainController;
class MessageWithIcon;
} // namespace vezu

namespace vezu::AlertHelpers
{

/** Message thread. The instance whose look-and-feel alert windows take; it sets itself when it
    is built and clears itself (only if it is still the one) when it goes. Clearing gives the
    windows still open that took its look the plain alert look, so none draws through it after. */
void setMainController (MainController* mc);
void clearMainController (MainController* mc);
MainController* getMainController();

/** Message thread. An alert window with the message beside its icon, in the engine's alert
    look-and-feel, before it is shown. The look-and-feel outlives the window and the message. */
struct Window
{
    Window (const juce::String& title, const juce::String& message, int iconType);
    ~Window();

    void addOkButton();
    void addCancelButton();

    /** Draws the window in the plain alert look from now on, without its instance. */
    void dropInstanceLook();

    MainController* owner;
    std::unique_ptr<juce::LookAndFeel> laf;
    std::unique_ptr<MessageWithIcon> content;
    std::unique_ptr<juce::AlertWindow> window;
};

/** Any thread: off the message thread the window opens later and the call returns at once. */
void showMessageWindow (const juce::String& title, const juce::String& message, int iconType);

/** Message thread; blocks until answered. True when "OK" was chosen. */
bool showOkCancelWindow (const juce::String& title, const juce::String& message, int iconType);

/** On the message thread, or with the message manager locked, the question window's answer.
    Elsewhere, or before a message manager exists, true without asking. */
bool askOnMessageThread (const juce::String& title, const juce::String& message);

/** Message thread; returns at once. The window stays open until answered, then answer gets true
    for "OK" (Return) and false for "Cancel" (Escape). */
void showOkCancelWindowAsync (const juce::String& title, const juce::String& message, int iconType,
                              std::function<void (bool)> answer);

/** Message thread; returns at once. closed runs once the window was answered. */
void showMessageWindowAsync (const juce::String& title, const juce::String& message, int iconType,
                             std::function<void()> closed = {});

/** Message thread; blocks until answered. The entered text, or empty when cancelled. */
juce::String askForName (const juce::String& typeName, const juce::String& customMessage = {});

/** The title and message the name prompt shows. */
std::pair<juce::String, juce::String> getNamePromptTexts (const juce::String& typeName,
                                                          const juce::String& customMessage);

} // namespace vezu::AlertHelpers
