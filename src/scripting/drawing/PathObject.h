// The "Path" object: a juce::Path that scripts build and hand to the Graphics object.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

#include <juce_graphics/juce_graphics.h>

namespace vezu::ScriptingObjects
{

class PathObject final : public ConstScriptingObject
{
public:
    explicit PathObject (JavascriptProcessor* p);
    ~PathObject() override;

    juce::Identifier getObjectTypeName() const override { return "Path"; }
    bool objectExists() const override { return true; }
    juce::String getDebugName() const override { return "Path"; }

    /** The bounding box: left, top, width and height. */
    juce::String getDebugValue() const override { return path.getBounds().toString(); }

    juce::Path& getPath() noexcept { return path; }
    const juce::Path& getPath() const noexcept { return path; }

    /** The path a value holds, or null when it holds no Path object. */
    static const PathObject* fromVar (const juce::var& value);

private:
    friend struct PathMethods;

    void addMoreMethods();

    juce::Path path;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PathObject)
};

} // namespace vezu::ScriptingObjects
