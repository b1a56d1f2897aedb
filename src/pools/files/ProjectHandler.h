// The settings folder, and what hears of the project's root folder moving elsewhere.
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

    /** The settings folder, created when missing: the user's application-data folder, then the
        maker's "Quorvane" and the product's "Orvallis" (or the folder a test set). Empty when the
        system gives no application-data folder. */
    static juce::File getAppDataDirectory();

    /** The same folder without creating it. */
    static juce::File getAppDataDirectoryPath();

    /** Tests and stand-alone shells: the folder to use instead; an empty file gives the user's
        again. Message thread. */
    static void setAppDataDirectoryForTesting (const juce::File& folder);
};

} // namespace vezu
