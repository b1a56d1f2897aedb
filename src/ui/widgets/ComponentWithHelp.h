// Components that offer a help text register with one global handler, which shows the help of
// the component asked for. Either side may go first: a component leaves the handler's list when
// it dies, and a dying handler lets go of every component it listed.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class ComponentWithHelp
{
public:
    class GlobalHandler
    {
    public:
        virtual ~GlobalHandler();

        /** Shows the component's help. */
        virtual void showHelp (ComponentWithHelp* c) = 0;

        void addHelpComponent (ComponentWithHelp* c);
        void removeHelpComponent (ComponentWithHelp* c);
        int getNumHelpComponents() const noexcept { return registered.size(); }

    private:
        juce::Array<juce::WeakReference<ComponentWithHelp>> registered;

        JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalHandler)
    };

    /** Registers with the handler when there is one. */
    explicit ComponentWithHelp (GlobalHandler* h);
    virtual ~ComponentWithHelp();

    /** The help text of the component, as markdown. */
    virtual juce::String getMarkdownHelpUrl() const = 0;

    GlobalHandler* getHandler() const noexcept { return handler.get(); }

    /** Asks the handler to show this component's help; false without a handler. */
    bool openHelp();

private:
    juce::WeakReference<GlobalHandler> handler;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComponentWithHelp)
};

} // namespace vezu
