// The "Threads" API class: which engine thread a script runs on, whether audio runs, who holds
// the locks (snapshots of the kill-state handler, read without locking), and a function run with
// the voices killed, under the script lock.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

namespace vezu::ScriptingApi
{

class Threads final : public ScriptingObject, public ApiClass
{
public:
    /** The script's thread ids; 3 is the iterator thread, which has no constant. They also name
        the five lock kinds, in their order, for 0 ... 4. */
    enum Id
    {
        UI = 0,
        Scripting = 1,
        Loading = 2,
        Iterator = 3,
        Audio = 4,
        Unknown = 5,
        Free = 6
    };

    explicit Threads (JavascriptProcessor* processor);
    ~Threads() override;

    juce::Identifier getObjectTypeName() const override;

    /** Between the kill-state handler's thread kinds and the script's ids (-1 for a kind of neither). */
    static int getIdForKind (int threadKind) noexcept;
    static int getKindForId (int id) noexcept;

    /** 0, 1, 2, 4 and 6 stay; everything else is Unknown. */
    static int normaliseThreadId (int id) noexcept;
    static juce::String getThreadName (int id);

private:
    void registerMethods();

    JUCE_DECLARE_WEAK_REFERENCEABLE (Threads)
};

} // namespace vezu::ScriptingApi
