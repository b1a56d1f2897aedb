// The "Graphics" object a paint routine receives: every drawing call is converted and recorded
// as a draw action into the object's handler; nothing is drawn while the script runs. The code
// that ran the paint function publishes the recording with the handler's flush.
//
// Threads: used by one thread at a time (the one running the paint function); recording takes
// no lock.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/drawing/DrawActions.h"

namespace vezu::ScriptingObjects
{

class GraphicsObject final : public ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GraphicsObject>;

    /** Where drawImage finds images by name (a panel's loaded images). */
    class ImageProvider
    {
    public:
        virtual ~ImageProvider() = default;

        /** An invalid image when nothing of that name is loaded. */
        virtual juce::Image getLoadedImage (const juce::String& displayName) const = 0;

        /** The painted component's area (addNoise covers it); empty when there is none. */
        virtual juce::Rectangle<int> getPaintedArea() const { return {}; }
    };

    GraphicsObject (JavascriptProcessor* p, ImageProvider* imageProvider);
    ~GraphicsObject() override;

    juce::Identifier getObjectTypeName() const override { return "Graphics"; }
    bool objectExists() const override { return true; }

    DrawActions::Handler& getDrawHandler() noexcept { return handler; }

    /** The owner goes: drawImage finds nothing from now on. */
    void clearImageProvider() noexcept { images = nullptr; }

private:
    friend struct GraphicsMethods;

    void record (DrawActions::ActionBase* a) { handler.addDrawAction (a); }

    ImageProvider* images;
    DrawActions::Handler handler;

    // What the last setFont left, for getStringWidth and the text shadows.
    juce::Font currentFont;
    juce::String currentFontName;
    float currentFontSize = 13.0f;
    float currentKerning = 0.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GraphicsObject)
};

} // namespace vezu::ScriptingObjects
