// What hears of the project's root folder moving elsewhere.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct ProjectHandler
{
    /** Held weakly by whoever tells of the change, so a listener may go at any time. */
    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** Message thread: the project's root folder is now the given one. */
        virtual void projectChanged (const juce::File& newRootDirectory) = 0;

    private:
        friend class juce::WeakReference<Listener>;
        juce::WeakReference<Listener>::Master masterReference;
    };
};

} // namespace vezu
