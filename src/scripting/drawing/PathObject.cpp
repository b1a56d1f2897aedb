#include "scripting/drawing/PathObject.h"

#include "scripting/api/VarConversions.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

struct PathMethods
{
    static juce::Path& p (ApiClass* o) { return static_cast<PathObject*> (o)->path; }

    static float f (const juce::var& v)
    {
        const auto x = (float) (double) v;
        return std::isfinite (x) ? x : 0.0f;
    }

    static juce::var none() { return juce::var::undefined(); }
};

PathObject::PathObject (JavascriptProcessor* proc) : ConstScriptingObject (proc, 0)
{
    using M = PathMethods;

    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      M::p (o).clear();
                      return M::none();
                  });
    addFunction2 ("startNewSubPath",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).startNewSubPath (M::f (x), M::f (y));
                      return M::none();
                  });
    addFunction2 ("lineTo",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).lineTo (M::f (x), M::f (y));
                      return M::none();
                  });
    addFunction4 ("quadraticTo",
                  [] (ApiClass* o, const juce::var& cx, const juce::var& cy, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).quadraticTo (M::f (cx), M::f (cy), M::f (x), M::f (y));
                      return M::none();
                  });
    addFunction0 ("closeSubPath",
                  [] (ApiClass* o)
                  {
                      M::p (o).closeSubPath();
                      return M::none();
                  });
    addFunction1 ("addRectangle",
                  [] (ApiClass* o, const juce::var& a)
                  {
                      M::p (o).addRectangle (VarConversions::toRectangleFloat (a));
                      return M::none();
                  });
    addFunction1 ("addEllipse",
                  [] (ApiClass* o, const juce::var& a)
                  {
                      M::p (o).addEllipse (VarConversions::toRectangleFloat (a));
                      return M::none();
                  });
    addFunction2 ("addRoundedRectangle",
                  [] (ApiClass* o, const juce::var& a, const juce::var& corner)
                  {
                      M::p (o).addRoundedRectangle (VarConversions::toRectangleFloat (a), M::f (corner));
                      return M::none();
                  });
    addFunction1 ("getBounds",
                  [] (ApiClass* o, const juce::var& scale)
                  {
                      const auto b = M::p (o).getBoundsTransformed (juce::AffineTransform::scale (M::f (scale)));
                      return VarConversions::rectangleToVar (b);
                  });
    addFunction1 ("contains", [] (ApiClass* o, const juce::var& point)
                  { return juce::var (M::p (o).contains (VarConversions::toPointFloat (point))); });
}

PathObject::~PathObject()
{
    masterReference.clear();
}

const PathObject* PathObject::fromVar (const juce::var& value)
{
    return dynamic_cast<const PathObject*> (value.getObject());
}

} // namespace vezu::ScriptingObjects
