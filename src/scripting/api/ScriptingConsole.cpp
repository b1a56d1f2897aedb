/*
 * Turns the value given to the script's print function into text and passes it to the output
 * function chosen at construction.
 */
#include "scripting/api/ScriptingConsole.h"
#include "scripting/engine/ReferenceCheck.h"

namespace vezu
{

ScriptingConsole::ScriptingConsole (Output o) : ApiClass (0), output (std::move (o))
{
    addFunction1 ("print",
                  [] (ApiClass* c, const juce::var& value) -> juce::var
                  {
                      // Without an output the text isn't built either, so an unprintable value
                      // then raises no error.
                      if (auto& out = static_cast<ScriptingConsole*> (c)->output)
                          out (toPrintedText (value));

                      return juce::var::undefined();
                  });
}

juce::Identifier ScriptingConsole::getObjectTypeName() const
{
    static const juce::Identifier id ("Console");
    return id;
}

juce::String ScriptingConsole::toPrintedText (const juce::var& value)
{
    if (value.isObject() || value.isArray())
    {
        // Checked before writing, since the JSON writer follows nested values and would not come
        // back from a cycle.
        if (const auto reason = ReferenceCheckState::findUnwritableReference (value, "value"); reason.isNotEmpty())
            throw juce::String ("Console.print: the value cannot be printed (" + reason + ")");

        return juce::JSON::toString (value, true, 15);
    }

    if (value.isUndefined())
        return "undefined";

    return value.toString();
}

} // namespace vezu
