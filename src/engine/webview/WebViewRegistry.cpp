/*
 * Keeps a process-wide table from each main controller's address to its list of web view data,
 * found by id. Lookups create a missing object on first request, and loading a tree replaces a
 * controller's whole list. One lock guards the table, and lists being dropped are moved out under
 * it and destroyed after it is released.
 */
#include "engine/webview/WebViewRegistry.h"

#include "engine/MainController.h"
#include "engine/files/FrontendHandler.h"
#include "engine/webview/WebViewData.h"

#include <map>
#include <utility>
#include <vector>

namespace vezu
{

namespace
{

using Entries = std::vector<std::pair<juce::String, WebViewData::Ptr>>;

struct Registry
{
    juce::CriticalSection lock;
    std::map<const MainController*, Entries> instances;
};

Registry& getRegistry()
{
    static Registry r;
    return r;
}

juce::String getRootFolderPath (const MainController& mc)
{
    if (const auto* handler = mc.getFrontendHandler())
        return handler->getRootFolder().getFullPathName();

    return {};
}

} // namespace

void webview::releaseWebViewData (MainController& mc)
{
    Entries released;

    {
        auto& r = getRegistry();
        const juce::ScopedLock sl (r.lock);

        if (auto it = r.instances.find (&mc); it != r.instances.end())
        {
            released = std::move (it->second);
            r.instances.erase (it);
        }
    }

    // Outside the lock: a data object's server waits for its threads when it goes.
    released.clear();
}

WebViewData& MainController::getOrCreateWebViewData (const juce::String& id)
{
    auto& r = getRegistry();
    const juce::ScopedLock sl (r.lock);
    auto& entries = r.instances[this];

    // Entries hold pointers, so a reference returned earlier survives the vector growing; it ends
    // when the list is released or reloaded.
    for (auto& [entryId, data] : entries)
        if (entryId == id)
            return *data;

    entries.emplace_back (id, new WebViewData (getRootFolderPath (*this)));
    return *entries.back().second;
}

void MainController::loadWebViewResources (const juce::ValueTree& webViewResources)
{
    Entries released;

    {
        auto& r = getRegistry();
        const juce::ScopedLock sl (r.lock);
        released = std::move (r.instances[this]);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        r.instances[this].clear();
    }

    released.clear();

    // Runs without the lock, which each lookup takes itself. Children sharing an ID restore into
    // the same object, in tree order.
    for (const auto& child : webViewResources)
        getOrCreateWebViewData (child.getProperty ("ID").toString()).restoreFromValueTree (child);
}

} // namespace vezu
