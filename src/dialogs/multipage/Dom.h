// "document": what dialog scripts use to find and create elements, to read and set the markdown
// style, the clipboard and text files, to move between pages, call actions, bind host callbacks
// and keep global listeners.
#pragma once

#include "dialogs/multipage/ScriptObjects.h"

namespace vezu::multipage
{

class Dialog;

class Dom : public ApiObject
{
public:
    explicit Dom (State& s);
    ~Dom() override;

    /** The element objects the script looked up by id, kept for later lookups. */
    const juce::Array<juce::var>& getElementCache() const noexcept { return elementCache; }

private:
    /** The first dialog of the state, null when there is none (or it is gone). */
    Dialog* getFirstDialog() const;

    /** Element objects of the shown page's descriptions (or page elements) with the id. */
    void searchCurrentPage (const juce::String& id, juce::Array<juce::var>& results);

    juce::var getElementById (const juce::String& id);
    juce::var navigate (const juce::var::NativeFunctionArgs& args);
    void callAction (const juce::var::NativeFunctionArgs& args);
    juce::var bindCallback (const juce::var::NativeFunctionArgs& args);

    juce::Array<juce::var> elementCache;
};

} // namespace vezu::multipage
