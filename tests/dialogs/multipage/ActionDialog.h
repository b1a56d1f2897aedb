// A dialog for the tests of actions and constant providers: pages built from small JSON texts
// over a state whose log is recorded, in a scratch folder under a temporary home.
#pragma once

#include "dialogs/multipage/Actions.h"
#include "dialogs/multipage/Dialog.h"

#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vezu::test
{

class ActionDialog
{
public:
    using MessageType = multipage::MessageType;

    /** The dialog's "Properties": the project folder is Company / ProjectName below ~/.config. */
    static juce::String defaultProperties()
    {
        return R"({ "Header": "Test", "Company": "TestCompany", "ProjectName": "TestProject", "Version": "1.2.3" })";
    }

    using Preparation = std::function<void (const juce::File& scratchFolder)>;

    /** Pages are JSON texts of one "List" each; "$dir" in the texts is the scratch folder. The
        preparation runs under the temporary home before the dialog is built. */
    explicit ActionDialog (const std::vector<juce::String>& pageChildren, const juce::String& globalState = "{}",
                           const juce::String& properties = defaultProperties(), const Preparation& prepare = {})
    {
        juce::StringArray pages;

        for (const auto& children : pageChildren)
            pages.add (R"({ "Type": "List", "Children": [ )" + children + " ] }");

        const auto json = R"({ "Properties": )" + properties +
                          R"(, "LayoutData": { "ConfirmClose": false }, "GlobalState": )" + globalState +
                          R"(, "Children": [ )" + pages.joinIntoString (", ") + " ] }";

        description = juce::JSON::parse (json.replace ("$dir", folder.getFullPathName()));
        EXPECT_TRUE (description.isObject()) << json;

        folder.createDirectory();

        if (prepare)
            prepare (folder);

        state = new multipage::State (description);
        state->eventLogger.addListener (
            &recorder,
            [] (Recorder& r, MessageType t, juce::String text) {
                r.lines.push_back ({ t, text });
            },
            false);

        dialog = std::make_unique<multipage::Dialog> (description, *state);
        dialog->loadStyleFromPositionInfo();
        dialog->animator.stopTimer();
        dialog->refreshCurrentPage();
    }

    ~ActionDialog()
    {
        dialog.reset();
        state->eventLogger.removeAllListeners();
    }

    multipage::PageBase* findById (const juce::String& id) const
    {
        return multipage::Dialog::findPageBaseById (dialog.get(), id);
    }

    template <class T> T* find (const juce::String& id) const { return dynamic_cast<T*> (findById (id)); }

    /** The first element of the type on the current page. */
    template <class T> T* first() const
    {
        T* found = nullptr;
        multipage::Dialog::visitPageElements (dialog.get(),
                                              [&found] (multipage::PageBase* e)
                                              {
                                                  found = dynamic_cast<T*> (e);
                                                  return found != nullptr;
                                              });
        return found;
    }

    /** Every element of the type on the current page, in order. */
    template <class T> std::vector<T*> all() const
    {
        std::vector<T*> found;
        multipage::Dialog::visitPageElements (dialog.get(),
                                              [&found] (multipage::PageBase* e)
                                              {
                                                  if (auto* t = dynamic_cast<T*> (e))
                                                      found.push_back (t);
                                                  return false;
                                              });
        return found;
    }

    juce::var value (const juce::String& key) const { return state->globalState[juce::Identifier (key)]; }
    bool hasValue (const juce::String& key) const { return state->globalState.hasProperty (juce::Identifier (key)); }

    /** The texts logged with the type, in order. */
    juce::StringArray lines (MessageType type) const
    {
        juce::StringArray texts;

        for (const auto& [t, text] : recorder.lines)
            if (t == type)
                texts.add (text);

        return texts;
    }

    void clearLog() { recorder.lines.clear(); }

    /** Delivers what was posted to the message thread. */
    static void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    int currentPageIndex() const { return state->currentPageIndex; }

    ScopedTemporaryHome home;
    const juce::File folder{ home.home.getChildFile ("scratch") };
    juce::var description;
    multipage::State::Ptr state;
    std::unique_ptr<multipage::Dialog> dialog;

private:
    struct Recorder
    {
        std::vector<std::pair<MessageType, juce::String>> lines;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Recorder)
    } recorder;

    JUCE_DECLARE_NON_COPYABLE (ActionDialog)
};

} // namespace vezu::test
