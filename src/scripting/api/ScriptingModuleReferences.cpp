#include "scripting/api/ScriptingModuleReferences.h"

namespace vezu::ScriptingObjects
{

ModuleReference::ModuleReference (JavascriptProcessor* p, Processor* m)
    : ConstScriptingObject (p, 0), module (m), hadModule (m != nullptr)
{
    addFunction0 ("exists", [] (ApiClass* o) { return juce::var (static_cast<ModuleReference*> (o)->objectExists()); });
    addFunction0 ("getId",
                  [] (ApiClass* o)
                  {
                      auto* m = static_cast<ModuleReference*> (o)->getModule();
                      return juce::var (m != nullptr ? m->getId() : juce::String());
                  });
}

} // namespace vezu::ScriptingObjects
