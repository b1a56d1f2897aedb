// "Rec.add(name, a, b)": a script-visible recorder of what script callbacks received, on
// whichever thread they ran.
#pragma once

#include "runtime/scripting/ApiClass.h"

#include <mutex>
#include <vector>

namespace vezu::test
{

/** "Rec.add(name, a, b)" keeps what the script callbacks received. */
class ScriptCallRecorder final : public ApiClass
{
public:
    ScriptCallRecorder() : ApiClass (0)
    {
        addFunction3 ("add",
                      [] (ApiClass* o, const juce::var& name, const juce::var& a, const juce::var& b)
                      {
                          auto& self = *static_cast<ScriptCallRecorder*> (o);
                          const std::lock_guard<std::mutex> lg (self.mutex);
                          self.calls.push_back ({ name.toString(), a, b });
                          return juce::var();
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Rec"; }

    struct Call
    {
        juce::String name;
        juce::var a, b;
    };

    std::vector<Call> get (const juce::String& name) const
    {
        const std::lock_guard<std::mutex> lg (mutex);
        std::vector<Call> result;

        for (const auto& c : calls)
            if (c.name == name)
                result.push_back (c);

        return result;
    }

    mutable std::mutex mutex;
    std::vector<Call> calls;
};

} // namespace vezu::test
