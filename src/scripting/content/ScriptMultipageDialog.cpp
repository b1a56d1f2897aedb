/*
 * Collects the pages and elements of a scripted dialog as plain objects and joins them with the
 * component's properties and bound functions into the tree a dialog is built from. The running
 * side sits behind a Framework set from outside, which supplies the legal names and creates the
 * dialog state; without it, values are kept locally and navigation does nothing. Elements are
 * addressed by their index in one flat list that a reset empties. Showing, refreshing and closing
 * travel as asynchronous messages, and the component listens to them itself to keep "visible"
 * right and to stop jobs on a close.
 */
#include "scripting/content/ScriptMultipageDialog.h"

#include "runtime/ProjectInfo.h"
#include "runtime/text/JSONReader.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/drawing/MarkdownObject.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using MultipageDialog = Content::ScriptMultipageDialog;

namespace
{
// One holder serves the whole program. As a function-local static it is built on first use, so
// setFramework can be called before this file's own globals would be ready.
std::unique_ptr<MultipageDialog::Framework>& multipageFramework()
{
    static std::unique_ptr<MultipageDialog::Framework> f;
    return f;
}

// Maps each name to itself, so a script reads a constant whose value is its own name. add() also
// uses these objects as sets, testing names with hasProperty.
juce::var makeMultipageNameObject (const juce::StringArray& names)
{
    auto* obj = new juce::DynamicObject();

    for (const auto& n : names)
        obj->setProperty (n, n);

    return juce::var (obj);
}

// Returns the child object under this id, creating it if the value is missing or no object. The
// parent keeps a reference as well, so the raw pointer callers take from the returned temporary
// stays valid as long as the parent holds the child.
juce::var multipageChildObject (juce::DynamicObject& parent, const juce::Identifier& id)
{
    auto v = parent.getProperty (id);

    if (!v.isObject())
    {
        v = juce::var (new juce::DynamicObject());
        parent.setProperty (id, v);
    }

    return v;
}
} // namespace

// Takes ownership; a framework set before is destroyed, and a null pointer leaves the program
// without one.
void MultipageDialog::setFramework (std::unique_ptr<Framework> f)
{
    multipageFramework() = std::move (f);
}

MultipageDialog::Framework* MultipageDialog::getFramework()
{
    return multipageFramework().get();
}

// ValueCallback -----------------------------------------------------------------------------

MultipageDialog::ValueCallback::ValueCallback (ScriptMultipageDialog& owner, const juce::String& i,
                                               const juce::var& function, int type)
    : id (i), callback (std::make_unique<WeakCallbackHolder> (
                  dynamic_cast<JavascriptProcessor*> (owner.getContent().getScriptProcessor()), nullptr, function, 2)),
      dispatchType (type)
{
    callback->incRefCount();
    callback->setThisObject (&owner);
    callback->addAsSource (&owner, id);
}

// Defined here, where WeakCallbackHolder is a complete type, as deleting the held object requires.
MultipageDialog::ValueCallback::~ValueCallback() = default;

juce::var MultipageDialog::ValueCallback::operator() (const juce::var::NativeFunctionArgs& args)
{
    // Only the asynchronous type is queued; any other dispatch type calls the function before
    // returning. The script function's own result is not passed on in either case.
    if (dispatchType == dispatch::sendNotificationAsync)
        callback->call (args);
    else
        callback->callSync (args);

    return juce::var::undefined();
}

// ScriptMultipageDialog ---------------------------------------------------------------------

MultipageDialog::ScriptMultipageDialog (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptMultipageDialog", n, properties)
{
    // createDialogData and the rebuild list in the property setter look these up by name, so a
    // renamed id has to change there too.
    addPropertyIds ({ { "Font", "Default" },
                      { "FontSize", 16.0 },
                      { "EnableConsoleOutput", false },
                      { "DialogWidth", 500 },
                      { "DialogHeight", 400 },
                      { "UseViewport", true },
                      { "StyleSheet", "Dark" },
                      { "ConfirmClose", false } });

    setDefaultValue (width, 600);
    setDefaultValue (height, 500);
    setDefaultValue (saveInPreset, false);
    // 0xFFFFFFFF is 4294967295, more than a signed 32-bit int can hold, hence the 64-bit type.
    setDefaultValue (textColour, (juce::int64) 0xFFFFFFFF);
    setDefaultValue (bgColour, (juce::int64) 0x88111111);
    setDefaultValue (itemColour, (juce::int64) 0xFF90FFB1);
    collectDeactivatedProperties();

    if (auto* f = getFramework())
    {
        typesConstant = makeMultipageNameObject (f->getTypeNames());
        idsConstant = makeMultipageNameObject (f->getPropertyIds());
    }
    else
    {
        // With empty constants, add() finds no type and no property name known and reports each
        // one.
        typesConstant = juce::var (new juce::DynamicObject());
        idsConstant = juce::var (new juce::DynamicObject());
    }

    // The qualified call goes straight to DynamicObject and skips any override of setProperty
    // further down, so the constants are stored as plain object members.
    juce::DynamicObject::setProperty ("types", typesConstant);
    juce::DynamicObject::setProperty ("ids", idsConstant);

    // clang-format off
    setMethod ("resetDialog", [this] (const Args&) -> juce::var { resetDialog(); return juce::var::undefined(); });
    setMethod ("addPage", [this] (const Args&) -> juce::var { return addPage(); });
    setMethod ("addModalPage", [this] (const Args&) -> juce::var { return addModalPage(); });
    setMethod ("add", [this] (const Args& a) -> juce::var { return add ((int) arg (a, 0), arg (a, 1).toString(), arg (a, 2)); });
    setMethod ("bindCallback", [this] (const Args& a) -> juce::var { return bindCallback (arg (a, 0).toString(), arg (a, 1), arg (a, 2)); });
    setMethod ("setOnFinishCallback", [] (const Args&) -> juce::var { return juce::var::undefined(); });
    setMethod ("setOnPageLoadCallback", [] (const Args&) -> juce::var { return juce::var::undefined(); });
    setMethod ("show", [this] (const Args& a) -> juce::var { show ((bool) arg (a, 0)); return juce::var::undefined(); });
    setMethod ("showModalPage", [this] (const Args& a) -> juce::var { showModalPage ((int) arg (a, 0), arg (a, 1), arg (a, 2)); return juce::var::undefined(); });
    setMethod ("navigate", [this] (const Args& a) -> juce::var { navigate ((int) arg (a, 0), (bool) arg (a, 1)); return true; });
    setMethod ("cancel", [this] (const Args&) -> juce::var { cancel(); return juce::var::undefined(); });
    setMethod ("setElementProperty", [this] (const Args& a) -> juce::var { setElementProperty ((int) arg (a, 0), arg (a, 1).toString(), arg (a, 2)); return juce::var::undefined(); });
    setMethod ("setElementValue", [this] (const Args& a) -> juce::var { setElementValue ((int) arg (a, 0), arg (a, 1)); return juce::var::undefined(); });
    // The component's own description gives undefined (its method table belongs to the interface
    // content); the global namespaces' list of its methods says the void value.
    setMethod ("getElementProperty", [] (const Args&) -> juce::var { return juce::var::undefined(); });
    setMethod ("getState", [this] (const Args&) -> juce::var { return getState(); });
    setMethod ("loadFromDataFile", [this] (const Args& a) -> juce::var { loadFromDataFile (arg (a, 0)); return juce::var::undefined(); });
    setMethod ("exportAsMonolith", [this] (const Args& a) -> juce::var { juce::var r; exportAsMonolith (arg (a, 0), r); return r; });
    setMethod ("sendRepaintMessage", [this] (const Args&) -> juce::var { sendRepaintMessage(); return juce::var::undefined(); });
    // clang-format on

    backdropBroadcaster.addListener (
        &ownListener, [] (OwnListener& l, int message) { l.dialog.onBackdropMessage (message); }, false);
}

MultipageDialog::~ScriptMultipageDialog()
{
    // The listeners go first, so messages sent while the dialog is taken down reach none of them.
    backdropBroadcaster.removeAllListeners();
    resetDialog();
    // Destroyed by hand after the reset, while the element lists and the other members still
    // exist.
    state = nullptr;
}

// Creates the state on first demand. Without a framework the result is null, so each caller tests
// it and either works on globalState or does nothing.
MultipageDialog::DialogState* MultipageDialog::getOrCreateState()
{
    if (state == nullptr)
        if (auto* f = getFramework())
        {
            // From here on getState() hands out the state's own object. Local values are copied
            // into it and win over a value of the same name that it already had.
            state = f->createState (juce::var());

            // What the script set before the framework side existed carries over.
            if (auto* local = globalState.getDynamicObject())
                if (auto* shared = state->getGlobalState().getDynamicObject())
                    for (const auto& p : local->getProperties())
                        shared->setProperty (p.name, p.value);
        }

    return state.get();
}

void MultipageDialog::collectDeactivatedProperties()
{
    clearDeactivatedIds();

    for (const auto index :
         { (int) isPluginParameter, (int) saveInPreset, (int) macroControl, (int) min, (int) max, (int) locked,
           (int) itemColour2, (int) defaultValue, (int) pluginParameterName, (int) tooltip, (int) useUndoManager,
           (int) processorId, (int) parameterId, (int) isMetaParameter, (int) linkedTo, (int) automationID })
        addDeactivatedId (getBaseId (index));
}

void MultipageDialog::sendMessage (MessageType m)
{
    backdropBroadcaster.sendMessage (juce::sendNotificationAsync, (int) m);
}

void MultipageDialog::onBackdropMessage (int message)
{
    // Any message except the close counts as shown, a refresh included.
    const bool shown = message != (int) MessageType::CloseDialog;

    // Calls the base class directly: this class's own setter answers "visible" = true with another
    // ShowDialog message, which would come back here. The comparison also avoids storing and
    // announcing a value that has not changed.
    if ((bool) getPropertyValue (getBaseId (visible)) != shown)
        ScriptComponent::setScriptObjectPropertyWithChangeMessage (getBaseId (visible), shown, true);

    // Every close stops the jobs, also of a dialog hidden through "visible" before: else a
    // cancel of a hidden dialog would be ignored while its jobs (downloads, file writes) go on.
    // The state itself stays: its values and bound callbacks serve the dialog shown again.
    // The close fires no "onFinish": the dialog's own finish and cancel paths fire it before
    // they ask for the close, so firing it here as well would call the script's finish
    // function twice for one close.
    if (!shown && state != nullptr)
        state->stopJobs();
}

// Empties the dialog for a fresh build by the script; the destructor and cancelPendingCallbacks
// use it too. The state object is reset but kept, so it can serve the next dialog.
void MultipageDialog::resetDialog()
{
    // First: the state's reset calls what is still bound.
    valueCallbacks.clear();

    if (state != nullptr)
        state->reset();

    // A new object instead of a cleared one: a script still holding the earlier object keeps its
    // values, but no longer writes into this dialog.
    globalState = juce::var (new juce::DynamicObject());
    pages.clear();
    // Indexes handed out before are void from here on, as the next page starts again at 0.
    elements.clear();
    backdropBroadcaster.sendMessage (juce::dontSendNotification, 0);
}

// Makes an empty list page and files it twice, both entries referring to the same object. What
// add() later puts into it through the flat list therefore shows up in the page list as well.
juce::var MultipageDialog::createPage (bool modal)
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("Type", "List");
    obj->setProperty ("Children", juce::Array<juce::var>());
    const juce::var page (obj);

    (modal ? modalPages : pages).add (page);
    // Pages share the index range of the elements, so a page's index can be passed to add() as the
    // parent. Modal pages stay out of the normal page list, which becomes the "Children" of the
    // dialog.
    elements.add (page);
    return page;
}

// Returns the index in the flat list, not the page number. On an empty dialog the first page is 0,
// an element added to it is 1, and the second page is 2.
int MultipageDialog::addPage()
{
    createPage (false);
    return elements.size() - 1;
}

int MultipageDialog::addModalPage()
{
    createPage (true);
    return elements.size() - 1;
}

// Adds a copy of the properties below the parent and returns its index, or -1 if the parent index
// or the properties are unusable. That -1 is itself refused as a parent, so children of a failed
// element fail the same way.
int MultipageDialog::add (int parentIndex, const juce::String& type, const juce::var& properties)
{
    if (!typesConstant.hasProperty (type))
        reportError ("Illegal type " + type);

    if (!juce::isPositiveAndBelow (parentIndex, elements.size()) || !properties.isObject() ||
        !elements[parentIndex].isObject())
        return -1;

    auto* parent = elements[parentIndex].getDynamicObject();

    // A parent that had no children yet has no array; without this the getArray() below would give
    // null and be dereferenced.
    if (!parent->getProperty ("Children").isArray())
        parent->setProperty ("Children", juce::Array<juce::var>());

    // Copying lets a script use one properties object for several elements without them
    // overwriting each other. The copy is shallow: nested objects stay shared.
    auto* clone = new juce::DynamicObject();

    for (const auto& p : properties.getDynamicObject()->getProperties())
        clone->setProperty (p.name, p.value);

    const juce::var element (clone);

    // A function cannot stand in the tree as it is, so it is bound under its own name and replaced
    // by a text reference. A function named onSave turns into "Code" with the value
    // "{BIND::onSave}". Values that are not callable stay under "Callback".
    if (const auto f = clone->getProperty ("Callback"); f.isObject())
    {
        if (auto* callable = dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()))
        {
            const auto name = callable->getName().toString();
            const auto code =
                bindCallback (name, f, ApiHelpers::getVarFromDispatchType (dispatch::sendNotificationAsync));
            // f is a copy that holds its own reference, so the function does not go away with the
            // property.
            clone->removeProperty ("Callback");
            clone->setProperty ("Code", code);
        }
    }

    // Set after the copying, so the type argument wins over a "Type" among the properties.
    clone->setProperty ("Type", type);

    // Checks the finished element, so "Type" and a "Code" made from a function are tested along
    // with the script's own names.
    for (const auto& p : clone->getProperties())
        if (!idsConstant.hasProperty (p.name))
            reportError ("unknown ID " + p.name.toString());

    parent->getProperty ("Children").getArray()->add (element);
    elements.add (element);
    return elements.size() - 1;
}

// Keeps the function here and returns the placeholder text that refers to it by id. The dialog
// state learns of it only when createDialogData runs, so a function bound later has to wait for
// the next build.
juce::String MultipageDialog::bindCallback (const juce::String& id, const juce::var& function,
                                            const juce::var& notification)
{
    const auto type = (int) ApiHelpers::getDispatchType (notification, false);
    valueCallbacks.push_back (std::make_shared<ValueCallback> (*this, id, function, type));
    return "{BIND::" + id + "}";
}

// The message is asynchronous, so the call can return before the dialog appears. Clearing drops
// the values entered so far but leaves pages, elements and bound functions alone.
void MultipageDialog::show (bool clearState)
{
    if (clearState)
    {
        if (auto* s = getOrCreateState())
            s->clearGlobalState();
        else
            globalState = juce::var (new juce::DynamicObject());
    }

    sendMessage (MessageType::ShowDialog);
}

void MultipageDialog::cancel()
{
    sendMessage (MessageType::CloseDialog);
}

// Values live in the global state under the element's "ID", not in the element. One without an ID
// stores nothing and is merely refreshed; an index out of range is ignored.
void MultipageDialog::setElementValue (int elementIndex, const juce::var& value)
{
    if (!juce::isPositiveAndBelow (elementIndex, elements.size()))
        return;

    const auto id = elements[elementIndex]["ID"].toString();

    if (auto* s = getState().getDynamicObject(); s != nullptr && id.isNotEmpty())
        s->setProperty (id, value);

    // Tested after getState(), which may have just created the state.
    if (state != nullptr)
        state->refreshElement (elements[elementIndex], {});
}

// Writes into the object the page tree refers to, so the next build includes the change even if no
// dialog state exists. Unlike setElementValue, this does not create a state.
void MultipageDialog::setElementProperty (int elementIndex, const juce::Identifier& id, const juce::var& value)
{
    if (!juce::isPositiveAndBelow (elementIndex, elements.size()) || !id.isValid())
        return;

    if (auto* o = elements[elementIndex].getDynamicObject())
        o->setProperty (id, value);

    if (state != nullptr)
        state->refreshElement (elements[elementIndex], id);
}

// Returns the live object, so what a script writes into it changes the dialog's values directly.
// Without a framework the local object plays that part until a state takes its values over.
juce::var MultipageDialog::getState()
{
    if (auto* s = getOrCreateState())
        return s->getGlobalState();

    if (!globalState.isObject())
        globalState = juce::var (new juce::DynamicObject());

    return globalState;
}

void MultipageDialog::navigate (int pageIndex, bool submit)
{
    if (auto* s = getOrCreateState())
    {
        s->setCurrentPage (pageIndex);
        s->navigate (pageIndex, submit);
    }
}

void MultipageDialog::showModalPage (int elementIndex, const juce::var& data, const juce::var& finishFunction)
{
    if (!juce::isPositiveAndBelow (elementIndex, elements.size()))
        return;

    const auto page = elements[elementIndex];

    // Objects in a var compare by identity, so a page counts as modal only if it is the very
    // object addModalPage stored, not one with equal content.
    if (!modalPages.contains (page))
    {
        reportError (juce::String (elementIndex) + " is not a modal page");
        return;
    }

    // The member is the owner and the dialog gets a weak pointer. Opening another modal page
    // replaces the callback, and a late finish of the earlier one then finds nothing to call.
    modalFinishCallback =
        std::make_shared<ValueCallback> (*this, "onModalFinish", finishFunction, (int) dispatch::sendNotificationAsync);

    if (auto* s = getOrCreateState())
    {
        std::weak_ptr<ValueCallback> weakCallback = modalFinishCallback;

        s->showModalPage (page, data,
                          [weakCallback, elementIndex, data]
                          {
                              if (auto cb = weakCallback.lock())
                              {
                                  // The script function receives the index of the modal page and
                                  // the data it was opened with.
                                  juce::var args[] = { elementIndex, data };
                                  (*cb) (juce::var::NativeFunctionArgs (juce::var(), args, 2));
                              }
                          });
    }
}

// A script file as the target gets the bytes written to it and leaves the result an empty string;
// any other target gets the bytes back as text. The empty string is also what remains after a
// failure or without a framework.
void MultipageDialog::exportAsMonolith (const juce::var& target, juce::var& result)
{
    result = juce::var (juce::String());
    auto* s = getOrCreateState();

    if (s == nullptr)
        return;

    if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*> (target.getObject()))
    {
        // The stream would append behind an existing file's content: the monolith replaces it.
        const auto file = f->getFile();
        file.deleteFile();
        juce::FileOutputStream output (file, 16384);

        // Exporting is tried only on a stream that opened, so a file that can't be written gives
        // one message and not two.
        if (!output.openedOk())
            reportError ("Can't write " + file.getFullPathName());
        else if (const auto r = s->exportAsMonolith (output); r.failed())
            reportError (r.getErrorMessage());

        return;
    }

    juce::MemoryOutputStream output;

    if (const auto r = s->exportAsMonolith (output); r.failed())
    {
        reportError (r.getErrorMessage());
        return;
    }

    // This is JUCE's own encoding with the size in front, not standard Base64, so it has to be
    // read back with MemoryBlock::fromBase64Encoding.
    result = output.getMemoryBlock().toBase64Encoding();
}

void MultipageDialog::sendRepaintMessage()
{
    // A refresh counts as shown in onBackdropMessage, so sending one after a close would make the
    // component visible again.
    if (getCurrentMessage() != MessageType::CloseDialog)
        sendMessage (MessageType::RefreshDialog);
}

// Only remembers the path. The file is read on each build, so its content at that time is what
// counts; a value that is no script file leaves the earlier path in place.
void MultipageDialog::loadFromDataFile (const juce::var& file)
{
    if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*> (file.getObject()))
        dataFile = f->getFile().getFullPathName();
}

// Registers the bound functions, takes the tree from the data file or else from the script's
// pages, then writes the component's properties over it. The caller's style text has priority over
// the sheet of the local script look.
juce::var MultipageDialog::createDialogData (const juce::String& styleText)
{
    if (!valueCallbacks.empty())
        if (auto* s = getOrCreateState())
            for (const auto& cb : valueCallbacks)
            {
                // The state may outlive the binding: after a reset the weak pointer is empty, and
                // a call through the state returns undefined.
                std::weak_ptr<ValueCallback> weakCallback = cb;
                s->setNativeFunction (cb->id,
                                      [weakCallback] (const juce::var::NativeFunctionArgs& args)
                                      {
                                          if (auto c = weakCallback.lock())
                                              return (*c) (args);

                                          return juce::var::undefined();
                                      });
            }

    juce::var root;

    if (dataFile.isNotEmpty() && juce::File (dataFile).existsAsFile())
    {
        const juce::File file (dataFile);

        juce::String error;

        // The state's own reader is preferred; the plain JSON parser steps in if there is no
        // framework.
        if (auto* s = getOrCreateState())
            root = s->readDescription (file, error);
        else if (const auto outcome = JSONReader::parseFile (file, root); outcome.failed())
            error = outcome.message;

        if (error.isNotEmpty())
            reportError (dataFile + ": " + error);

        // Checks the three sections only on a description read without error. The first one
        // missing is reported and the whole file is dropped, so the script's pages are used
        // instead.
        for (const auto* key : { "Properties", "LayoutData", "StyleData" })
            if (error.isEmpty() && !root[key].isObject())
            {
                reportError (dataFile + ": the description lacks \"" + juce::String (key) + "\"");
                root = juce::var();
                break;
            }
    }

    // Reached if no data file is set, it does not exist, or reading it gave no usable object.
    if (!root.isObject())
    {
        // The default markdown style; a build without the markdown renderer has none to give.
        auto* host = getContent().getScriptProcessor();
        const auto markdown =
            DrawActions::MarkdownAction::create (host != nullptr ? host->getMainControllerOfContent() : nullptr);
        const auto style = markdown != nullptr ? markdown->getStyleData() : juce::var();

        auto* obj = new juce::DynamicObject();
        obj->setProperty ("StyleData", style.isObject() ? style : juce::var (new juce::DynamicObject()));
        obj->setProperty ("Properties", juce::var (new juce::DynamicObject()));
        obj->setProperty ("LayoutData", juce::var (new juce::DynamicObject()));
        // The array is copied but its pages are shared objects: a later property change shows in
        // this tree, while a page added later needs a new build.
        obj->setProperty ("Children", pages);
        root = juce::var (obj);
    }

    // From here root is sure to be an object, either from the file or made above. The values below
    // replace those of the same name in a data file; its other keys stay.
    auto& r = *root.getDynamicObject();
    auto* properties = multipageChildObject (r, "Properties").getDynamicObject();
    properties->setProperty ("Header", getPropertyValue (getBaseId (text)));
    properties->setProperty ("Company", project::makerName);
    properties->setProperty ("ProjectName", project::productName);
    properties->setProperty ("Version", project::productVersion);
    properties->setProperty ("UseGlobalAppData", false);

    auto* layout = multipageChildObject (r, "LayoutData").getDynamicObject();
    auto sheetCode = styleText;

    // Shown on screen, the dialog takes the sheet of its local script look.
    if (sheetCode.isEmpty())
        if (auto* laf = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*> (getLocalLookAndFeel().getObject()))
            sheetCode = laf->getStyleSheetCode();

    // With no sheet from either source, a "Style" already in the layout data is kept.
    if (sheetCode.isNotEmpty())
        layout->setProperty ("Style", sheetCode);

    for (const auto* id : { "DialogWidth", "DialogHeight", "ConfirmClose", "UseViewport", "StyleSheet" })
        layout->setProperty (id, getPropertyValue (id));

    auto* style = multipageChildObject (r, "StyleData").getDynamicObject();
    style->setProperty ("textColour", getPropertyValue (getBaseId (textColour)));
    // The component's item colour becomes the colour of the headlines.
    style->setProperty ("headlineColour", getPropertyValue (getBaseId (itemColour)));
    style->setProperty ("Font", getPropertyValue ("Font"));
    style->setProperty ("FontSize", getPropertyValue ("FontSize"));
    return root;
}

juce::StringArray MultipageDialog::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == juce::Identifier ("StyleSheet"))
        return { "None", "Property Editor", "RawHTML", "Dark", "Bright", "ModalPopup" };

    if (id == juce::Identifier ("Font"))
    {
        auto names = getFontNameOptions (getContent());
        names.removeString ("Default");
        return names;
    }

    return ScriptComponent::getOptionsForProperty (id);
}

void MultipageDialog::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                                bool notify)
{
    // Besides the background colour, these are the properties createDialogData copies into the
    // tree. One added there belongs here as well, or changing it would not rebuild an open dialog.
    static const juce::Identifier rebuildIds[] = {
        getBaseId (text), getBaseId (textColour), getBaseId (itemColour), getBaseId (bgColour), "Font",      "FontSize",
        "DialogWidth",    "DialogHeight",         "UseViewport",          "ConfirmClose",       "StyleSheet"
    };

    // Making the component visible opens the dialog. Setting it to false sends nothing, as
    // "visible" is not among the rebuild ids either.
    if (id == getBaseId (visible) && (bool) v)
        sendMessage (MessageType::ShowDialog);
    else if (getCurrentMessage() != MessageType::CloseDialog &&
             std::find (std::begin (rebuildIds), std::end (rebuildIds), id) != std::end (rebuildIds))
        sendMessage (MessageType::ShowDialog);

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

void MultipageDialog::cancelPendingCallbacks()
{
    ScriptComponent::cancelPendingCallbacks();
    // Also drops pages, elements and bound functions, so the script has to build the dialog again
    // after this.
    resetDialog();
}

} // namespace vezu::ScriptingApi
