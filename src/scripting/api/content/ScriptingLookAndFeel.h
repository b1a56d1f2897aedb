// The look-and-feel object scripts restyle widgets with: a registry of script functions under
// fixed widget-method names, images, a global font and style-sheet code. The juce::LookAndFeel
// classes that draw through it (Laf, LocalLaf, CombinedLaf, CSSLaf) are declared here and defined
// by the interface layer (ui/look/ScriptedLookAndFeel.h), which this layer may not include.
//
// Threads: scripts change the registry and the images on the scripting thread while widgets
// paint on the message thread; both sides take registryLock. A paint function runs synchronously
// on the message thread, under the read side of the scripting pool's compile lock taken without
// waiting: while a compilation holds it, widgets show their last recorded drawing.
#pragma once

#include "control/ControlledObject.h"
#include "engine/scripting/ScriptJobTarget.h"
#include "pools/pools/SharedPool.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/drawing/GraphicsObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class VezuJavascriptEngine;

namespace dummy
{
/** The empty base of every look-and-feel that draws through a script object. */
class DummyProfiledLookAndFeel
{
};
} // namespace dummy
} // namespace vezu

namespace vezu::ScriptingObjects
{

class ScriptedLookAndFeel final : public ConstScriptingObject,
                                  public ControlledObject,
                                  public GraphicsObject::ImageProvider,
                                  public LookAndFeelFunctionNames
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptedLookAndFeel>;

    /** What every look-and-feel drawing through a script object answers. */
    class LafBase : public dummy::DummyProfiledLookAndFeel
    {
    public:
        virtual ~LafBase() = default;

        /** The script object this look-and-feel draws with, or null (then it draws by default). */
        virtual ScriptedLookAndFeel* get() = 0;

        /** The style-sheet look-and-feel standing behind this one, or null. */
        virtual juce::LookAndFeel* getFallbackLaf() { return nullptr; }
    };

    // Defined in ui/look/ScriptedLookAndFeel.h.
    class Laf;
    class LocalLaf;
    class CombinedLaf;
    class CSSLaf;

    /** A global object becomes the main controller's current script look-and-feel. */
    ScriptedLookAndFeel (JavascriptProcessor* p, bool isGlobal);
    ~ScriptedLookAndFeel() override;

    juce::Identifier getObjectTypeName() const override { return "ScriptLookAndFeel"; }

    // Debugger view: one child per registered function, named "%PARENT%." + the function name;
    // the object is located where its first registered function with a known place was defined.
    int getNumChildElements() const override;
    DebugInformationBase::Ptr getChildElement (int index) override;
    Location getLocation() const override;

    /** What completion offers after the object's name: the 64 function names. */
    juce::StringArray getLookAndFeelFunctionNames() const override;

    /** The main controller goes first when it holds the global object: nothing reaches it after. */
    void shutdown() override;
    bool objectExists() const override { return true; }

    // Script methods (scripting thread) ----------------------------------------------------------

    /** Stores a callable under the name (replacing an entry); anything else is ignored. */
    void registerFunction (const juce::var& functionName, const juce::var& function);

    /** A global object handed to a new compilation of its script forgets what the earlier
        compilation registered (and the drawings recorded by it); the same compilation keeps it. */
    void beginCompilation (int compilation);
    void setGlobalFont (const juce::String& fontName, float fontSize);

    /** Loads from the image pool (or the expansion the reference names); the same reference
        under the same name loads once, another one replaces the image. Missing files add nothing. */
    void loadImage (const juce::String& imageFile, const juce::String& prettyName);
    void unloadAllImages();
    bool isImageLoaded (const juce::String& prettyName) const;

    void setInlineStyleSheet (const juce::String& cssCode);
    void setStyleSheet (const juce::String& fileName);
    void setStyleSheetProperty (const juce::String& variableId, const juce::var& value, const juce::String& type);

    // Native side (message thread) ---------------------------------------------------------------

    /** Whether the registry holds a callable script function under the name. */
    bool isFunctionRegistered (const juce::Identifier& functionName) const;

    /** Runs the paint function with the Graphics object kept for (component, name) and replays its
        drawing into g. False (nothing drawn) once a call has failed, or when the function is missing;
        while a compilation runs the last recorded drawing is replayed without a call. */
    bool runPaintFunction (juce::Graphics& g, const juce::Identifier& functionName, const juce::var& properties,
                           juce::Component* component);

    /** The result of a value function, or undefined (missing function, script error). */
    juce::var callFunctionForValue (const juce::Identifier& functionName, const juce::var& argument);

    /** A null image when nothing of that name is loaded. Any thread. */
    juce::Image getLoadedImage (const juce::String& prettyName) const override;

    /** The 64 names the look-and-feels ask for, in a fixed order. */
    static juce::Array<juce::Identifier> getAllFunctionNames();

    juce::Font getGlobalFont() const;
    bool hasRegisteredFunctions() const noexcept { return hasFunctions; }
    bool hasStyleSheetCode() const;
    juce::String getStyleSheetCode() const;
    juce::String getStyleSheetName() const;
    const juce::ValueTree& getAdditionalProperties() const noexcept { return additionalProperties; }

    /** Empty while working; the error of the first failed paint call afterwards. */
    juce::String getLastError() const;
    int getNumCachedGraphics() const;

    /** The widget's state object: the properties the override set, then "parentName" and every
        entry of the widget's own property set it lacks (colour entries excepted). */
    static void addComponentProperties (juce::DynamicObject& properties, const juce::Component& component);

private:
    struct GraphicsCacheEntry
    {
        GraphicsObject::Ptr graphics;
        juce::Identifier functionName;
        const juce::Component* component = nullptr; // compared only, never followed
    };

    struct LoadedImageEntry
    {
        PoolEntryHandle<juce::Image> image;
        juce::String prettyName;
        juce::int64 referenceHash = 0;
    };

    juce::var getFunction (const juce::Identifier& functionName) const;
    static Location locationOf (const juce::var& function);
    GraphicsObject* getGraphicsFor (const juce::Identifier& functionName, const juce::Component* component);
    void setStyleSheetCode (const juce::String& code);
    SimpleReadWriteLock* getCompileLock() const;

    /** The engine of the processor while both exist. */
    VezuJavascriptEngine* getEngine() const;

    juce::Font globalFont;
    juce::Array<GraphicsCacheEntry> graphicsCache;
    juce::String styleSheetCode, styleSheetName;
    juce::var functions;
    juce::Array<LoadedImageEntry> loadedImages;
    juce::String lastError;
    juce::ValueTree additionalProperties{ "additionalProperties" };
    bool hasFunctions = false;
    int registeredInCompilation = -1;
    std::atomic<bool> controllerGone{ false };
    juce::WeakReference<ScriptJobTarget> processorTarget;

    mutable juce::CriticalSection registryLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptedLookAndFeel)
    JUCE_DECLARE_NON_COPYABLE (ScriptedLookAndFeel)
};

} // namespace vezu::ScriptingObjects
