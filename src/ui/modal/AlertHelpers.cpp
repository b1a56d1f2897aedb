/*
 * Builds alert windows from a title, a message and an icon type, then runs them either blocking or
 * asynchronously. Both ways start with a Window, which takes its look from the instance currently
 * stored in one process-wide atomic pointer, and add buttons whose return values are 1 for OK and
 * 0 for Cancel. The asynchronous path also notes each window that has an owner in a list, so that
 * clearing an instance can find its open windows and give them a plain look. That list has no lock
 * and relies on being touched from the message thread alone.
 */
#include "ui/modal/AlertHelpers.h"

#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/modal/MessageWithIcon.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vezu::AlertHelpers
{

namespace
{
// Instances are built and destroyed on whatever thread the host uses.
std::atomic<MainController*>& currentMainController()
{
    static std::atomic<MainController*> mc{ nullptr };
    return mc;
}

// The asynchronous windows still open, with the instance whose look each took. Message thread.
struct OpenAlertWindow
{
    // Serves as an identity to compare with and is not dereferenced through this list.
    MainController* owner;
    // Weak, so the list does not keep a closed window alive; the modal callback holds the owning
    // reference.
    std::weak_ptr<Window> parts;
};

std::vector<OpenAlertWindow>& openAlertWindows()
{
    static std::vector<OpenAlertWindow> list;
    return list;
}

// The pointer is only compared: the instance may be gone already.
void dropLookOfInstance (MainController* mc)
{
    // Also sweeps out entries whose window has gone. With one open window of A, one of B and one
    // expired entry, a call for A restyles and removes the first, keeps the second and removes the
    // third.
    auto& list = openAlertWindows();

    for (auto it = list.begin(); it != list.end();)
    {
        auto parts = it->parts.lock();

        if (parts != nullptr && it->owner != mc)
        {
            ++it;
            continue;
        }

        if (parts != nullptr)
            parts->dropInstanceLook();

        // erase returns the following element, which is why the loop header does not advance the
        // iterator itself.
        it = list.erase (it);
    }
}

int runModal (juce::AlertWindow& w)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    return w.runModalLoop();
#else
    // Without modal loops nothing is shown and the result is 0, the same value as Cancel, so
    // callers take it as a refusal.
    juce::ignoreUnused (w);
    return 0;
#endif
}
} // namespace

void setMainController (MainController* mc)
{
    // Replaces whatever instance was set before, so the latest one set provides the look of new
    // windows.
    currentMainController() = mc;
}

void clearMainController (MainController* mc)
{
    // Works on a copy because a failed exchange writes the current value into it. If B has
    // replaced A by the time A clears itself, the exchange fails and B stays set, while A's open
    // windows are still restyled below.
    auto expected = mc;
    currentMainController().compare_exchange_strong (expected, nullptr);

    // A window left open past its instance would draw through the instance's look-and-feel,
    // which reads the instance's scripts.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
    {
        if (mm->isThisTheMessageThread())
            dropLookOfInstance (mc);
        else
            juce::MessageManager::callAsync ([mc] { dropLookOfInstance (mc); });
    }
}

MainController* getMainController()
{
    return currentMainController().load();
}

// The initialisers depend on the member order in the header: the look is created from owner, and
// the content takes the look's pointer. The alert window gets an empty message and no icon of its
// own, since the content component shows both.
Window::Window (const juce::String& title, const juce::String& message, int iconType)
    : owner (getMainController()), laf (createAlertWindowLookAndFeel (owner)),
      content (std::make_unique<MessageWithIcon> (iconType, laf.get(), message)),
      window (std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon))
{
    window->setLookAndFeel (laf.get());
    window->addCustomComponent (content.get());
}

Window::~Window()
{
    // The window goes before the content it displays, and the look-and-feel follows with the
    // remaining members, after its users.
    window.reset();
    content.reset();
}

void Window::dropInstanceLook()
{
    auto plain = std::make_unique<AlertWindowLookAndFeel>();

    if (window != nullptr)
        window->setLookAndFeel (plain.get());

    // The old look is destroyed by this assignment, so the window has to be switched to the new
    // one first.
    laf = std::move (plain);
    owner = nullptr;
}

void Window::addOkButton()
{
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
}

void Window::addCancelButton()
{
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
}

void showMessageWindow (const juce::String& title, const juce::String& message, int iconType)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || !mm->isThisTheMessageThread())
    {
        // The strings are captured by value, since the caller's references may be gone when the
        // message runs.
        juce::MessageManager::callAsync ([title, message, iconType] { showMessageWindow (title, message, iconType); });
        return;
    }

    Window parts (title, message, iconType);
    parts.addOkButton();
    runModal (*parts.window);
}

bool showOkCancelWindow (const juce::String& title, const juce::String& message, int iconType)
{
    // Entered at once on the message thread; elsewhere it waits until the message manager can be
    // locked.
    const juce::MessageManagerLock lock;

    Window parts (title, message, iconType);
    parts.addOkButton();
    parts.addCancelButton();
    return runModal (*parts.window) == 1;
}

bool askOnMessageThread (const juce::String& title, const juce::String& message)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Turns away threads that would otherwise have to wait for the message manager lock inside
    // showOkCancelWindow.
    if (mm == nullptr || !(mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager()))
        return true;

    return showOkCancelWindow (title, message, MessageWithIcon::Question);
}

namespace
{
// The window's parts live until its answer has run; they go on the next message, as the modal
// manager is still busy with the window when it calls back.
void runAsync (std::shared_ptr<Window> parts, std::function<void (int)> done)
{
    // A window without an owner has no instance look to lose, so it needs no entry.
    if (parts->owner != nullptr)
        openAlertWindows().push_back ({ parts->owner, parts });

    auto* w = parts->window.get();
    // The final false tells JUCE not to delete the window on dismissal, because parts owns it. The
    // copy of parts captured in the callback keeps everything alive while the window is open.
    w->enterModalState (true,
                        juce::ModalCallbackFunction::create (
                            [parts, done] (int result) mutable
                            {
                                if (done)
                                    done (result);

                                juce::MessageManager::callAsync ([p = std::move (parts)]() mutable { p.reset(); });
                            }),
                        false);
}
} // namespace

void showOkCancelWindowAsync (const juce::String& title, const juce::String& message, int iconType,
                              std::function<void (bool)> answer)
{
    auto parts = std::make_shared<Window> (title, message, iconType);
    parts->addOkButton();
    parts->addCancelButton();
    runAsync (parts,
              [answer] (int result)
              {
                  if (answer)
                      answer (result == 1);
              });
}

void showMessageWindowAsync (const juce::String& title, const juce::String& message, int iconType,
                             std::function<void()> closed)
{
    auto parts = std::make_shared<Window> (title, message, iconType);
    parts->addOkButton();
    runAsync (parts,
              [closed] (int)
              {
                  if (closed)
                      closed();
              });
}

std::pair<juce::String, juce::String> getNamePromptTexts (const juce::String& typeName,
                                                          const juce::String& customMessage)
{
    // For the type "Preset", a custom message gives the title "Enter Preset" above that message;
    // without one the title is "Enter name for Preset" above the standard text.
    if (customMessage.isNotEmpty())
        return { "Enter " + typeName, customMessage };

    return { "Enter name for " + typeName,
             "Enter the unique Name for the " + typeName + ".\nCamelCase is recommended." };
}

juce::String askForName (const juce::String& typeName, const juce::String& customMessage)
{
    const auto [title, message] = getNamePromptTexts (typeName, customMessage);

    Window parts (title, message, MessageWithIcon::Question);
    auto& w = *parts.window;
    // The type name is the initial text, and selecting it all on focus lets the first keystroke
    // replace it.
    w.addTextEditor ("Name", typeName, {});
    parts.addOkButton();
    parts.addCancelButton();

    if (auto* editor = w.getTextEditor ("Name"))
    {
        editor->setSelectAllWhenFocused (true);
        editor->grabKeyboardFocus();
    }

    // Cancelling returns an empty string, and so does OK on an emptied field, so the caller cannot
    // tell the two apart.
    if (runModal (w) == 0)
        return {};

    return w.getTextEditorContents ("Name");
}

} // namespace vezu::AlertHelpers
