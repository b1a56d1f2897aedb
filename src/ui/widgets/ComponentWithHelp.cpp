/*
 * Keeps the handler's list in step with component lifetimes: constructor and destructor add and
 * remove the entry, and since both sides hold weak references, openHelp returns false once the
 * handler is gone.
 */
#include "ui/widgets/ComponentWithHelp.h"

namespace vezu
{

ComponentWithHelp::GlobalHandler::~GlobalHandler()
{
    masterReference.clear();
    registered.clear();
}

void ComponentWithHelp::GlobalHandler::addHelpComponent (ComponentWithHelp* c)
{
    if (c != nullptr)
        registered.addIfNotAlreadyThere (c);
}

void ComponentWithHelp::GlobalHandler::removeHelpComponent (ComponentWithHelp* c)
{
    // Dead entries go too: their components died while this handler was not told.
    registered.removeIf ([c] (const juce::WeakReference<ComponentWithHelp>& r) { return r == nullptr || r == c; });
}

ComponentWithHelp::ComponentWithHelp (GlobalHandler* h) : handler (h)
{
    if (h != nullptr)
        h->addHelpComponent (this);
}

ComponentWithHelp::~ComponentWithHelp()
{
    if (auto* h = handler.get())
        h->removeHelpComponent (this);

    // References still held elsewhere turn null here, before the members are destroyed.
    masterReference.clear();
}

bool ComponentWithHelp::openHelp()
{
    if (auto* h = handler.get())
    {
        h->showHelp (this);
        return true;
    }

    return false;
}

} // namespace vezu
