/*
 * Backs a script object with native code and lets widgets paint through the functions a script has
 * registered on it. A paint looks its function up by name, runs it in the script engine so that it
 * records drawing actions into a Graphics object kept per widget and function name, and then
 * replays that recording. registryLock guards the registry, images, font, style sheet code and
 * drawing cache, and is released before script code is called. The compile lock keeps paint calls
 * and compilations apart. Where both are held, the compile lock is taken first.
 */
#include "scripting/api/content/ScriptingLookAndFeel.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "control/FontProvider.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/pools/PoolCollection.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
// Accepts null because it runs in the constructor's initialiser list, before the body has tested
// p.
ModuleHost* scriptingLookAndFeelHostOf (JavascriptProcessor* p)
{
    return p != nullptr ? hostOf (p->getScriptMainController()) : nullptr;
}

// Judged by the type of the held object: a number or string has no object, so the cast gets a null
// pointer and the answer is false.
bool isCallableFunction (const juce::var& v)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (v.getObject()) != nullptr;
}

// Script methods with no result return undefined, which is distinct from the void var that
// getFunction() uses for "not found".
juce::var undefinedResult()
{
    return juce::var::undefined();
}
} // namespace

// The registry object is made in the initialiser list, so registerFunction() has somewhere to
// store from the start. Without a processor the weak reference stays null, and getEngine() then
// answers null.
ScriptedLookAndFeel::ScriptedLookAndFeel (JavascriptProcessor* p, bool isGlobal)
    : ConstScriptingObject (p, 0), ControlledObject (scriptingLookAndFeelHostOf (p), true),
      globalFont (juce::Font().withHeight (14.0f)), functions (new juce::DynamicObject())
{
    if (p != nullptr)
    {
        // This weak reference goes null when the processor is destroyed, which is how getEngine()
        // notices.
        processorTarget = static_cast<ScriptJobTarget*> (p);
        // Marks the functions registered from now on as belonging to this compilation;
        // beginCompilation() compares against it.
        registeredInCompilation = p->getNumCompilations();
    }

    // The wrappers capture nothing: each gets its object back as the first argument, casts it to
    // this class and converts the script values to native types.
    addFunction2 ("registerFunction",
                  [] (ApiClass* o, const juce::var& name, const juce::var& f)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).registerFunction (name, f);
                      return undefinedResult();
                  });
    addFunction2 ("setGlobalFont",
                  [] (ApiClass* o, const juce::var& name, const juce::var& size)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).setGlobalFont (name.toString(), (float) (double) size);
                      return undefinedResult();
                  });
    addFunction2 ("loadImage",
                  [] (ApiClass* o, const juce::var& file, const juce::var& name)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).loadImage (file.toString(), name.toString());
                      return undefinedResult();
                  });
    addFunction0 ("unloadAllImages",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).unloadAllImages();
                      return undefinedResult();
                  });
    addFunction1 ("isImageLoaded", [] (ApiClass* o, const juce::var& name)
                  { return juce::var (ApiClass::as<ScriptedLookAndFeel> (o).isImageLoaded (name.toString())); });
    addFunction1 ("setInlineStyleSheet",
                  [] (ApiClass* o, const juce::var& code)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).setInlineStyleSheet (code.toString());
                      return undefinedResult();
                  });
    addFunction1 ("setStyleSheet",
                  [] (ApiClass* o, const juce::var& file)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).setStyleSheet (file.toString());
                      return undefinedResult();
                  });
    addFunction3 ("setStyleSheetProperty",
                  [] (ApiClass* o, const juce::var& id, const juce::var& value, const juce::var& type)
                  {
                      ApiClass::as<ScriptedLookAndFeel> (o).setStyleSheetProperty (id.toString(), value,
                                                                                   type.toString());
                      return undefinedResult();
                  });

    // Done last, so that the broadcaster receives an object whose script methods are all in place.
    // Without a host, a global object is not announced.
    if (isGlobal)
        if (auto* host = getModuleHost())
            host->getScriptCompileBroadcaster().setCurrentScriptLookAndFeel (this);
}

ScriptedLookAndFeel::~ScriptedLookAndFeel()
{
    {
        // Waits for running paint calls; a compilation on this thread holds it already.
        std::unique_ptr<SimpleReadWriteLock::ScopedWriteLock> sl;

        // Taken before registryLock, as elsewhere. In the opposite order, a paint holding the read
        // side and waiting for registryLock could deadlock with this thread.
        if (auto* l = getCompileLock(); l != nullptr && !l->writeAccessIsLockedByCurrentThread())
            sl = std::make_unique<SimpleReadWriteLock::ScopedWriteLock> (*l);

        const juce::ScopedLock rl (registryLock);
        functions = juce::var();

        // Graphics objects are reference-counted and are passed to script functions, so one may
        // outlive this object. It must not keep pointing here for its images.
        for (auto& e : graphicsCache)
            e.graphics->clearImageProvider();

        graphicsCache.clear();
        loadedImages.clear();
    }

    // From here on, weak references such as the ones in the debugger's value lambdas give null
    // instead of an object whose members are being destroyed.
    masterReference.clear();
}

void ScriptedLookAndFeel::shutdown()
{
    // getEngine() and getCompileLock() test this flag and answer null from now on. Paints then
    // only replay their last recording, and value functions give undefined.
    controllerGone = true;
}

VezuJavascriptEngine* ScriptedLookAndFeel::getEngine() const
{
    auto* p = getScriptProcessor();
    // Null means that no script can run, and callers must check for it. The processor is asked for
    // its engine only while the weak reference shows that it still exists.
    return processorTarget != nullptr && p != nullptr && !controllerGone ? p->getScriptEngine() : nullptr;
}

SimpleReadWriteLock* ScriptedLookAndFeel::getCompileLock() const
{
    // Tested before the host is touched, since the host may be gone after shutdown(). Callers take
    // null as "nothing to lock" and go on without it.
    if (controllerGone)
        return nullptr;

    // The cast only serves to call getModuleHost() from a const method; nothing is changed here.
    auto* host = const_cast<ScriptedLookAndFeel*> (this)->getModuleHost();
    return host != nullptr ? &host->getJavascriptThreadPool().getCompileLock() : nullptr;
}

// Script methods -----------------------------------------------------------------------------------

void ScriptedLookAndFeel::registerFunction (const juce::var& functionName, const juce::var& function)
{
    const auto name = functionName.toString();

    // Any name but the empty one: an identifier cannot be empty.
    if (!isCallableFunction (function) || name.isEmpty())
        return;

    if (auto* p = getScriptProcessor())
        p->registerCallableObject (function.getObject());

    // The debugger lists the registered functions below this object.
    addDebugChildObject (function);

    // Taken only now, so that the calls into the processor and the debugger's list run without it.
    const juce::ScopedLock sl (registryLock);

    if (auto* registry = functions.getDynamicObject())
    {
        hasFunctions = true;
        // An existing entry is overwritten: registering "drawToggleButton" twice keeps the second
        // function and the child count stays 1. Names are not compared with getAllFunctionNames(),
        // so an unlisted one is stored too.
        registry->setProperty (juce::Identifier (name), function);
    }
}

void ScriptedLookAndFeel::beginCompilation (int compilation)
{
    // The cached graphics go: no paint call may hold one meanwhile.
    std::unique_ptr<SimpleReadWriteLock::ScopedWriteLock> wl;

    if (auto* l = getCompileLock(); l != nullptr && l->isEnabled() && !l->writeAccessIsLocked())
        wl = std::make_unique<SimpleReadWriteLock::ScopedWriteLock> (*l);

    const juce::ScopedLock sl (registryLock);

    // An object made in compilation 3 keeps its functions when called with 3. A call with 4 stores
    // 4 and empties the registry, and a second call with 4 returns here, so functions registered
    // in between survive. Images, font and style sheet are kept in either case.
    if (compilation == registeredInCompilation)
        return;

    registeredInCompilation = compilation;
    functions = new juce::DynamicObject();
    hasFunctions = false;

    // Script variables may still hold these Graphics objects after the cache lets go of them, so
    // they are detached first.
    for (auto& e : graphicsCache)
        e.graphics->clearImageProvider();

    graphicsCache.clear();
}

void ScriptedLookAndFeel::setGlobalFont (const juce::String& fontName, float fontSize)
{
    const auto* host = getModuleHost();
    // Resolved before the lock is taken, so that a paint calling getGlobalFont() does not wait for
    // the lookup. Without a host the name goes straight to juce::Font, where 0 is the plain style.
    const auto f = host != nullptr ? host->getFontProvider().getFontFromString (fontName, fontSize)
                                   : juce::Font (fontName, fontSize, 0);

    const juce::ScopedLock sl (registryLock);
    globalFont = f;
}

void ScriptedLookAndFeel::loadImage (const juce::String& imageFile, const juce::String& prettyName)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    // The hash of this reference is what tells a repeated load from a new file under the same
    // name.
    const auto ref = ScriptingApi::ScriptControlHelpers::projectImageReference (*mc, imageFile);
    auto load = [&] { return ScriptingApi::ScriptControlHelpers::loadProjectImage (*mc, ref); };

    {
        // A first look under a short lock: if both name and reference match, the loading is
        // skipped altogether.
        const juce::ScopedLock sl (registryLock);

        for (auto& entry : loadedImages)
            if (entry.prettyName == prettyName && entry.referenceHash == ref.getHashCode())
                return;
    }

    // Loaded outside the lock: paints only wait for the swap.
    auto handle = load();
    const juce::ScopedLock sl (registryLock);

    // Searched again, because the list may have changed while the lock was free during loading. A
    // match by name alone means that the reference differed, or that another call stored it
    // meanwhile.
    for (auto& entry : loadedImages)
    {
        if (entry.prettyName == prettyName)
        {
            entry.image = handle;
            entry.referenceHash = ref.getHashCode();
            return;
        }
    }

    // A failed load adds no entry under a new name, so a later call with the same file tries
    // again.
    if (handle)
        loadedImages.add ({ handle, prettyName, ref.getHashCode() });
}

void ScriptedLookAndFeel::unloadAllImages()
{
    const juce::ScopedLock sl (registryLock);
    loadedImages.clear();
}

bool ScriptedLookAndFeel::isImageLoaded (const juce::String& prettyName) const
{
    const juce::ScopedLock sl (registryLock);

    for (const auto& entry : loadedImages)
        if (entry.prettyName == prettyName)
            return true;

    return false;
}

// The returned juce::Image shares its pixels by reference count, so it stays usable after the lock
// is released and even after the script unloads its images. An entry without data is passed over,
// which ends in the null image.
juce::Image ScriptedLookAndFeel::getLoadedImage (const juce::String& prettyName) const
{
    const juce::ScopedLock sl (registryLock);

    for (const auto& entry : loadedImages)
        if (entry.prettyName == prettyName)
            if (auto* image = entry.image ? entry.image.getData() : nullptr)
                return *image;

    return {};
}

void ScriptedLookAndFeel::setInlineStyleSheet (const juce::String& cssCode)
{
    {
        // The block ends before setStyleSheetCode() is called, which takes the compile lock first.
        // Holding registryLock across that call would reverse the lock order.
        const juce::ScopedLock sl (registryLock);
        // Equal code gets an equal name. The unsigned cast keeps a minus sign out of it: a hash of
        // -1 gives "inline_18446744073709551615".
        styleSheetName = "inline_" + juce::String ((juce::uint64) cssCode.hashCode64());
    }

    setStyleSheetCode (cssCode);
}

void ScriptedLookAndFeel::setStyleSheet (const juce::String& fileName)
{
    // Without a host the code is empty, so the previous style sheet is dropped and
    // hasStyleSheetCode() turns false.
    auto* host = getModuleHost();
    // The project's script files, as includes read them ("{DEVICE}" resolved there).
    const auto code = host != nullptr ? host->getEmbeddedScriptContent (fileName) : juce::String();

    {
        const juce::ScopedLock sl (registryLock);
        styleSheetName = fileName;
    }

    setStyleSheetCode (code);
}

void ScriptedLookAndFeel::setStyleSheetCode (const juce::String& code)
{
    // The interface layer parses the code for every widget it styles (this layer has no parser).
    std::unique_ptr<SimpleReadWriteLock::ScopedWriteLock> wl;

    if (auto* l = getCompileLock(); l != nullptr && l->isEnabled() && !l->writeAccessIsLocked())
        wl = std::make_unique<SimpleReadWriteLock::ScopedWriteLock> (*l);

    const juce::ScopedLock sl (registryLock);
    styleSheetCode = code;

    // Recordings made under the earlier style go with it; the next paint of each widget starts
    // with a new Graphics object.
    for (auto& e : graphicsCache)
        e.graphics->clearImageProvider();

    graphicsCache.clear();
}

void ScriptedLookAndFeel::setStyleSheetProperty (const juce::String& variableId, const juce::var& value,
                                                 const juce::String& type)
{
    // A value tree holds any non-empty name; only an empty one cannot be a property.
    if (variableId.isEmpty())
        return;

    // The type selects the conversion. An empty one is replaced by "value", because an identifier
    // cannot be empty.
    const auto stored =
        VarConversions::toSerialisableValue (juce::Identifier (type.isNotEmpty() ? type : "value"), value);

    // The null argument is the undo manager: these changes cannot be undone.
    additionalProperties.setProperty (juce::Identifier (variableId), stored, nullptr);
}

// Native side -----------------------------------------------------------------------------------

juce::var ScriptedLookAndFeel::getFunction (const juce::Identifier& functionName) const
{
    const juce::ScopedLock sl (registryLock);
    // The var is copied under the lock and shares ownership of the function, so a caller can still
    // run it after the script has replaced or cleared the entry.
    auto f = functions.getProperty (functionName, juce::var());
    return isCallableFunction (f) ? f : juce::var();
}

bool ScriptedLookAndFeel::isFunctionRegistered (const juce::Identifier& functionName) const
{
    return !getFunction (functionName).isVoid();
}

GraphicsObject* ScriptedLookAndFeel::getGraphicsFor (const juce::Identifier& functionName,
                                                     const juce::Component* component)
{
    const juce::ScopedLock sl (registryLock);

    // The key is the pair of widget and name: two buttons drawn by one function have two
    // recordings, and one button drawn by two functions also has two. A null component is a valid
    // key, shared by all paints of that name without a widget.
    for (auto& e : graphicsCache)
        if (e.component == component && e.functionName == functionName)
            return e.graphics.get();

    GraphicsObject::Ptr g = new GraphicsObject (getScriptProcessor(), this);
    graphicsCache.add ({ g, functionName, component });
    return g.get();
}

void ScriptedLookAndFeel::addComponentProperties (juce::DynamicObject& properties, const juce::Component& component)
{
    static const juce::Identifier parentName ("parentName");

    // Written first and without a check, so it replaces a "parentName" already present, and the
    // widget's own entry of that name is then skipped below.
    if (auto* parent = component.getParentComponent())
        properties.setProperty (parentName, parent->getName());

    const auto& own = component.getProperties();

    for (int i = 0; i < own.size(); ++i)
    {
        const auto id = own.getName (i);

        // JUCE keeps a component's colours in the same set under names beginning with "jcclr". The
        // other entries only fill gaps: if the paint override set "text" to "A" and the widget
        // holds "B", the script sees "A".
        if (!id.toString().contains ("jcclr") && !properties.hasProperty (id))
            properties.setProperty (id, own.getValueAt (i));
    }
}

bool ScriptedLookAndFeel::runPaintFunction (juce::Graphics& g, const juce::Identifier& functionName,
                                            const juce::var& properties, juce::Component* component)
{
    // One failed paint call stops the calls of every paint function of this object, so a script
    // error is not repeated at each repaint. False tells the caller that nothing was drawn.
    if (getLastError().isNotEmpty())
        return false;

    const auto function = getFunction (functionName);

    if (function.isVoid())
        return false;

    // Held for the call: the function may drop the script's last reference to this object.
    const Ptr keepAlive (this);
    auto* graphics = getGraphicsFor (functionName, component);
    // The cache may drop its entry while the script runs; this reference keeps the recording alive
    // until it has been drawn.
    const GraphicsObject::Ptr keepGraphics (graphics);

    auto* lock = getCompileLock();
    std::unique_ptr<SimpleReadWriteLock::ScopedTryReadLock> rl;

    if (lock != nullptr)
        rl = std::make_unique<SimpleReadWriteLock::ScopedTryReadLock> (*lock);

    // The function may run if there is no lock, if the read side was obtained, if this very thread
    // is the one compiling, or if locking is switched off. Otherwise the call is skipped and the
    // old recording is drawn. The first test also protects the second, since rl is only created
    // when there is a lock.
    const bool mayRun =
        lock == nullptr || rl->holdsLock() || lock->writeAccessIsLockedByCurrentThread() || !lock->isEnabled();
    auto* engine = getEngine();

    if (mayRun && engine != nullptr)
    {
        // The var refers to the object rather than holding a copy, so the entries added here reach
        // the script through the properties argument.
        if (component != nullptr)
            if (auto* object = properties.getDynamicObject())
                addComponentProperties (*object, *component);

        auto& handler = graphics->getDrawHandler();
        // Leftover actions would otherwise end up in front of those that this call records.
        handler.clearPendingActions();

        // The script function receives the Graphics object and the properties, with this
        // look-and-feel as its "this".
        const juce::var args[] = { juce::var (graphics), properties };
        auto result = juce::Result::ok();
        // Declared before the call and alive until the block ends, so it spans the whole run of
        // the script function.
        const EngineTimeoutGuard guard (engine);
        engine->callExternalFunction (function, juce::var::NativeFunctionArgs (juce::var (this), args, 2), &result);

        // On success the new actions become the recording that is drawn below. On failure they are
        // discarded, so this paint still shows the last good drawing, and the next one returns
        // false at the top.
        if (result.wasOk())
        {
            handler.flush();
        }
        else
        {
            handler.clearPendingActions();
            const juce::ScopedLock sl (registryLock);
            lastError = result.getErrorMessage();
        }
    }

    // Given back before drawing: the replay needs no engine, and a waiting compilation can start
    // sooner.
    if (rl != nullptr)
        rl->release();

    // With a widget the layers can draw on what lies under it and shaders know where it is.
    if (component != nullptr)
        graphics->getDrawHandler().draw (g, *component);
    else
        graphics->getDrawHandler().draw (g);

    // Also true when the call was skipped or has just failed, since the recording was replayed in
    // both cases.
    return true;
}

// Unlike a paint, a value function has no earlier result to fall back on, so this waits for the
// read side of the compile lock instead of only trying it. Callers must be ready for undefined.
juce::var ScriptedLookAndFeel::callFunctionForValue (const juce::Identifier& functionName, const juce::var& argument)
{
    const auto function = getFunction (functionName);
    auto* engine = getEngine();

    if (function.isVoid() || engine == nullptr)
        return juce::var::undefined();

    // As in a paint, the script may drop its last reference to this object during the call.
    const Ptr keepAlive (this);
    std::unique_ptr<SimpleReadWriteLock::ScopedReadLock> rl;

    if (auto* lock = getCompileLock())
        rl = std::make_unique<SimpleReadWriteLock::ScopedReadLock> (*lock);

    auto result = juce::Result::ok();
    const EngineTimeoutGuard guard (engine);
    // The single argument is passed by its address as an array of length 1.
    auto value = engine->callExternalFunction (function, juce::var::NativeFunctionArgs (juce::var (this), &argument, 1),
                                               &result);

    // The error is not kept in lastError, so a failing value function does not stop the paint
    // functions.
    return result.wasOk() ? value : juce::var::undefined();
}

juce::Array<juce::Identifier> ScriptedLookAndFeel::getAllFunctionNames()
{
    // Built once, at the first call, which C++ makes thread-safe for a local static; later calls
    // copy the finished list.
    static const juce::Array<juce::Identifier> names = []
    {
        juce::Array<juce::Identifier> list;

        for (auto* n : { "drawAlertWindow",
                         "getAlertWindowMarkdownStyleData",
                         "drawAlertWindowIcon",
                         "drawPopupMenuBackground",
                         "drawPopupMenuItem",
                         "drawToggleButton",
                         "drawRotarySlider",
                         "drawLinearSlider",
                         "drawDialogButton",
                         "drawComboBox",
                         "drawNumberTag",
                         "createPresetBrowserIcons",
                         "drawPresetBrowserBackground",
                         "drawPresetBrowserDialog",
                         "drawPresetBrowserColumnBackground",
                         "drawPresetBrowserListItem",
                         "drawPresetBrowserSearchBar",
                         "drawPresetBrowserTag",
                         "drawWavetableBackground",
                         "drawWavetablePath",
                         "drawTableBackground",
                         "drawTablePath",
                         "drawTablePoint",
                         "drawTableRuler",
                         "drawScrollbar",
                         "drawMidiDropper",
                         "drawThumbnailBackground",
                         "drawThumbnailText",
                         "drawThumbnailPath",
                         "drawThumbnailRange",
                         "drawThumbnailRuler",
                         "getThumbnailRenderOptions",
                         "drawAhdsrBackground",
                         "drawAhdsrBall",
                         "drawAhdsrPath",
                         "drawKeyboardBackground",
                         "drawWhiteNote",
                         "drawBlackNote",
                         "drawSliderPackBackground",
                         "drawSliderPackFlashOverlay",
                         "drawSliderPackRightClickLine",
                         "drawSliderPackTextPopup",
                         "getIdealPopupMenuItemSize",
                         "drawTableRowBackground",
                         "drawTableCell",
                         "drawTableHeaderBackground",
                         "drawTableHeaderColumn",
                         "drawFilterDragHandle",
                         "drawFilterBackground",
                         "drawFilterPath",
                         "drawFilterGridLines",
                         "drawAnalyserBackground",
                         "drawAnalyserPath",
                         "drawAnalyserGrid",
                         "drawMatrixPeakMeter",
                         "getModulatorDragData",
                         "drawModulationDragBackground",
                         "drawModulationDragger",
                         "drawFlexAhdsrBackground",
                         "drawFlexAhdsrCurvePoint",
                         "drawFlexAhdsrFullPath",
                         "drawFlexAhdsrPosition",
                         "drawFlexAhdsrSegment",
                         "drawFlexAhdsrText" })
            list.add (juce::Identifier (n));

        return list;
    }();

    return names;
}

juce::Font ScriptedLookAndFeel::getGlobalFont() const
{
    const juce::ScopedLock sl (registryLock);
    return globalFont;
}

bool ScriptedLookAndFeel::hasStyleSheetCode() const
{
    return getStyleSheetCode().isNotEmpty();
}

juce::String ScriptedLookAndFeel::getStyleSheetCode() const
{
    const juce::ScopedLock sl (registryLock);
    return styleSheetCode;
}

juce::String ScriptedLookAndFeel::getStyleSheetName() const
{
    const juce::ScopedLock sl (registryLock);
    return styleSheetName;
}

juce::String ScriptedLookAndFeel::getLastError() const
{
    const juce::ScopedLock sl (registryLock);
    return lastError;
}

int ScriptedLookAndFeel::getNumCachedGraphics() const
{
    const juce::ScopedLock sl (registryLock);
    return graphicsCache.size();
}

// Debugger view -------------------------------------------------------------------------------------

int ScriptedLookAndFeel::getNumChildElements() const
{
    // Gives the number of valid indices for getChildElement(): with three functions these are 0 to
    // 2.
    const juce::ScopedLock sl (registryLock);
    auto* registry = functions.getDynamicObject();
    return registry != nullptr ? registry->getProperties().size() : 0;
}

DebugInformationBase::Ptr ScriptedLookAndFeel::getChildElement (int index)
{
    static constexpr int callbackType = 5;

    // Fixed in the returned item now, unlike the value. An index out of range leaves it a null
    // identifier.
    juce::Identifier name;

    {
        const juce::ScopedLock sl (registryLock);

        if (auto* registry = functions.getDynamicObject())
            if (juce::isPositiveAndBelow (index, registry->getProperties().size()))
                name = registry->getProperties().getName (index);
    }

    // Read when the debugger asks: the function may be replaced or the object gone by then.
    const juce::WeakReference<ScriptedLookAndFeel> weakThis (this);

    // Captures the index and a weak reference, not the function, so an open debugger view does not
    // keep the function alive. The index is checked again on each call: 2 is valid with three
    // functions, but gives a void var once a new compilation has registered only one.
    auto value = [weakThis, index]() -> juce::var
    {
        if (auto* laf = weakThis.get())
        {
            const juce::ScopedLock sl (laf->registryLock);

            if (auto* registry = laf->functions.getDynamicObject())
                if (juce::isPositiveAndBelow (index, registry->getProperties().size()))
                    return registry->getProperties().getValueAt (index);
        }

        return juce::var();
    };

    // value() is called once here to find the place of definition; the lambda itself is passed on
    // for later reads.
    return new LambdaValueInformation (value, name, "%PARENT%", callbackType, locationOf (value()));
}

DebugableObjectBase::Location ScriptedLookAndFeel::locationOf (const juce::var& function)
{
    // The debug interface is asked first, then the callable's own record of its definition. A var
    // without an object fails both casts and gets an empty location.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (function.getObject()))
        return d->getLocation();

    if (auto* c = dynamic_cast<WeakCallbackHolder::CallableObject*> (function.getObject()))
        return c->getDefinitionLocation();

    return {};
}

DebugableObjectBase::Location ScriptedLookAndFeel::getLocation() const
{
    const juce::ScopedLock sl (registryLock);

    // Entries are visited in the order they were first registered, and the first known place wins.
    // Character 0 without a file name counts as unknown, while character 0 in a named file is
    // accepted.
    if (auto* registry = functions.getDynamicObject())
        for (const auto& p : registry->getProperties())
            if (const auto l = locationOf (p.value); l.charNumber != 0 || l.fileName.isNotEmpty())
                return l;

    return {};
}

juce::StringArray ScriptedLookAndFeel::getLookAndFeelFunctionNames() const
{
    juce::StringArray names;

    for (const auto& n : getAllFunctionNames())
        names.add (n.toString());

    return names;
}

} // namespace vezu::ScriptingObjects
