#include "ui/modal/AlertHelpers.h"

#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/modal/MessageWithIcon.h"

namespace vezu::AlertHelpers
{

namespace
{
// The look-and-feel is declared first so that it outlives the window and the message.
struct AlertParts
{
    AlertParts (const juce::String& title, const juce::String& message, int iconType)
        : laf (createAlertWindowLookAndFeel()),
          content (std::make_unique<MessageWithIcon> (iconType, laf.get(), message)),
          window (std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon))
    {
        window->setLookAndFeel (laf.get());
        window->addCustomComponent (content.get());
    }

    ~AlertParts()
    {
        window.reset();
        content.reset();
    }

    std::unique_ptr<juce::LookAndFeel> laf;
    std::unique_ptr<MessageWithIcon> content;
    std::unique_ptr<juce::AlertWindow> window;
};

int runModal (juce::AlertWindow& w)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    return w.runModalLoop();
#else
    juce::ignoreUnused (w);
    return 0;
#endif
}
} // namespace

void showMessageWindow (const juce::String& title, const juce::String& message, int iconType)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || !mm->isThisTheMessageThread())
    {
        juce::MessageManager::callAsync ([title, message, iconType] { showMessageWindow (title, message, iconType); });
        return;
    }

    AlertParts parts (title, message, iconType);
    parts.window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    runModal (*parts.window);
}

bool showOkCancelWindow (const juce::String& title, const juce::String& message, int iconType)
{
    const juce::MessageManagerLock lock;

    AlertParts parts (title, message, iconType);
    parts.window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    parts.window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return runModal (*parts.window) == 1;
}

std::pair<juce::String, juce::String> getNamePromptTexts (const juce::String& typeName,
                                                          const juce::String& customMessage)
{
    if (customMessage.isNotEmpty())
        return { "Enter " + typeName, customMessage };

    return { "Enter name for " + typeName,
             "Enter the unique Name for the " + typeName + ".\nCamelCase is recommended." };
}

juce::String askForName (const juce::String& typeName, const juce::String& customMessage)
{
    const auto [title, message] = getNamePromptTexts (typeName, customMessage);

    AlertParts parts (title, message, MessageWithIcon::Question);
    auto& w = *parts.window;
    w.addTextEditor ("Name", typeName, {});
    w.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    w.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* editor = w.getTextEditor ("Name"))
    {
        editor->setSelectAllWhenFocused (true);
        editor->grabKeyboardFocus();
    }

    if (runModal (w) == 0)
        return {};

    return w.getTextEditorContents ("Name");
}

} // namespace vezu::AlertHelpers
