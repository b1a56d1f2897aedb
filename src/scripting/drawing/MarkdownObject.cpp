/*
 * Connects script calls to a shared markdown draw action and holds the way such an action is
 * created. Each script method fetches the action, skips the work when it is null, and otherwise
 * calls it under the action's lock, because drawing uses the same renderer and area from another
 * thread.
 */
#include "scripting/drawing/MarkdownObject.h"
#include "runtime/threading/InstalledFunction.h"

#include "scripting/api/core/VarConversions.h"

namespace vezu::DrawActions
{

void MarkdownAction::setFactory (Factory f)
{
    InstalledFunction<MarkdownAction, Factory>::install (std::move (f));
}

MarkdownAction::Ptr MarkdownAction::create (MainController* mc)
{
    // The function is fetched once and tested, so a missing factory gives a null action instead of
    // a call through an empty function.
    const auto f = InstalledFunction<MarkdownAction, Factory>::get();
    return f ? f (mc) : nullptr;
}

} // namespace vezu::DrawActions

namespace vezu::ScriptingObjects
{

// A null action is accepted; the object then reports that it does not exist.
MarkdownObject::MarkdownObject (JavascriptProcessor* p, DrawActions::MarkdownAction::Ptr a)
    : ConstScriptingObject (p, 0), action (std::move (a))
{
    addFunction1 ("setText",
                  [] (ApiClass* o, const juce::var& text)
                  {
                      if (auto* a = static_cast<MarkdownObject*> (o)->action.get())
                      {
                          const juce::ScopedLock sl (a->lock);
                          a->setText (text.toString());
                      }

                      return juce::var::undefined();
                  });
    addFunction1 ("setStyleData",
                  [] (ApiClass* o, const juce::var& style)
                  {
                      if (auto* a = static_cast<MarkdownObject*> (o)->action.get())
                      {
                          const juce::ScopedLock sl (a->lock);
                          a->setStyleData (style);
                      }

                      return juce::var::undefined();
                  });
    addFunction1 ("setTextBounds",
                  [] (ApiClass* o, const juce::var& area) -> juce::var
                  {
                      auto* a = static_cast<MarkdownObject*> (o)->action.get();

                      if (a == nullptr)
                          return 0.0;

                      juce::String error;
                      // Converted before the lock is taken, so drawing does not wait for it. An
                      // area that cannot be converted becomes empty and is measured with width 0.
                      auto r = VarConversions::toRectangleFloat (area, &error);

                      if (error.isNotEmpty())
                          r = {};

                      // The area is stored and measured under one lock, so a draw cannot come
                      // between the two. For an area 300 wide and 50 high, only the 300 is passed
                      // to the measurement.
                      const juce::ScopedLock sl (a->lock);
                      a->area = r;
                      return a->getHeightForWidth (r.getWidth());
                  });
    addFunction0 ("getStyleData",
                  [] (ApiClass* o) -> juce::var
                  {
                      auto* a = static_cast<MarkdownObject*> (o)->action.get();

                      if (a == nullptr)
                          return {};

                      const juce::ScopedLock sl (a->lock);
                      return a->getStyleData();
                  });
    addFunction1 ("setImageProvider",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      if (auto* a = static_cast<MarkdownObject*> (o)->action.get())
                      {
                          const juce::ScopedLock sl (a->lock);
                          a->setImageProvider (data);
                      }

                      return juce::var::undefined();
                  });
}

MarkdownObject::~MarkdownObject()
{
    // Weak references become null here, before the action member is released.
    masterReference.clear();
}

MarkdownObject* MarkdownObject::fromVar (const juce::var& value)
{
    // A value that holds no object, or one of another type, gives null.
    return dynamic_cast<MarkdownObject*> (value.getObject());
}

} // namespace vezu::ScriptingObjects
