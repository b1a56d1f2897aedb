// The interface content of a script module: the components its "onInit" creates, their
// property data, and the control values a module state keeps ("Content" with "Control"
// children).
//
// Threads: components are created while a compilation defines them (the compiling thread);
// values are read and set from the message, scripting and audio threads as single values.
#pragma once

#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "processors/core/RestorableObject.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ValueTreeUpdateWatcher.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vezu
{

class Processor;
class ProcessorWithScriptingContent;

namespace ScriptingApi
{

class Content : public ScriptingObject,
                public juce::DynamicObject,
                public RestorableObject,
                private ValueTreeUpdateWatcher::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Content>;

    class ScriptComponent;

    /** The main controller's custom automation slots and global cables as the component setter
        and the control dispatch reach them. The managers of both implement it and set it on
        the content; without one, "automationID" and cable ids connect to nothing. */
    struct ConnectionProvider
    {
        virtual ~ConnectionProvider();

        virtual juce::StringArray getCustomAutomationIds() const = 0;
        virtual juce::StringArray getCableIds() const = 0;

        /** The slot takes the value and calls its connections. Any thread. */
        virtual void setCustomAutomationValue (const juce::String& slotId, float newValue) = 0;

        /** From now on the component's setValue hears each new value of the slot (never its
            control callback). Message or scripting thread. */
        virtual void addCustomAutomationListener (const juce::String& slotId, ScriptComponent& c) = 0;
        virtual void removeCustomAutomationListener (const juce::String& slotId, ScriptComponent& c) = 0;

        /** While no slot exists: the component looks its slot up again once the slots are
            defined (held weakly). */
        virtual void connectWhenSlotsAreDefined (ScriptComponent&) {}

        /** A component's place on one cable; leaves the cable when deleted. */
        struct CableLink
        {
            virtual ~CableLink() = default;

            /** The cable takes the value clamped to 0..1 and sends it to its targets but this
                link. Any thread. */
            virtual void send (double newValue) = 0;
        };

        /** Joins the component to the cable of that id (made when missing); null when there is
            none to join. Message or scripting thread. */
        virtual std::unique_ptr<CableLink> connectToCable (const juce::String& cableId, ScriptComponent& c) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ConnectionProvider)
    };

    /** One control of the interface: its property tree with the base ids and their defaults,
        its value (numbers lock-free, other values under a short lock), the control callback
        path through the update dispatcher, links and style-sheet state. Debuggable, so the
        watch table shows it and the callbacks it holds can name it as their source. */
    class ScriptComponent : public juce::DynamicObject,
                            public AssignableObject,
                            public SafeChangeBroadcaster,
                            public EditableScriptComponent,
                            public DebugableObjectBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ScriptComponent>;

        /** The base property ids, in list order (subclass ids follow them). */
        enum Properties
        {
            text = 0,
            visible,
            enabled,
            locked,
            x,
            y,
            width,
            height,
            min,
            max,
            defaultValue,
            tooltip,
            bgColour,
            itemColour,
            itemColour2,
            textColour,
            macroControl,
            saveInPreset,
            isPluginParameter,
            pluginParameterName,
            pluginParameterGroup,
            deferControlCallback,
            isMetaParameter,
            linkedTo,
            automationID,
            useUndoManager,
            parentComponent,
            processorId,
            parameterId,
            numBaseProperties
        };

        static const juce::Identifier& getBaseId (int index);

        /** Builds, once for the process, the ids whose stored values become numbers when
            interface data is read; the first Content's constructor calls it. */
        static const juce::Array<juce::Identifier>& initNumericPropertyIds();

        /** The list initNumericPropertyIds built. */
        static const juce::Array<juce::Identifier>& getNumericPropertyIds();

        ScriptComponent (Content& parent, const juce::Identifier& type, const juce::Identifier& name,
                         juce::ValueTree properties);
        ~ScriptComponent() override;

        const juce::Identifier& getName() const noexcept { return name; }

        /** "ScriptSlider", "ScriptButton" ... as the exported "Control" entries name them. */
        const juce::Identifier& getObjectName() const noexcept { return type; }

        juce::Identifier getObjectTypeName() const override { return type; }
        juce::String getDebugName() const override { return name.toString(); }
        juce::String getDebugValue() const override { return getValue().toString(); }

        /** Where the script created it (the call that added it). */
        Location getLocation() const override { return creationLocation; }
        int getIndex() const;
        Content& getContent() const noexcept { return parent; }

        // Properties -----------------------------------------------------------------------------

        /** The tree's value, else the default, else void. */
        juce::var getPropertyValue (const juce::Identifier& id) const override;
        juce::var getPropertyValueByIndex (int index) const { return getPropertyValue (getIdFor (index)); }
        juce::var getScriptObjectProperty (const juce::Identifier& id) const { return getPropertyValue (id); }

        int getNumIds() const noexcept { return propertyIds.size(); }
        juce::Identifier getIdFor (int index) const { return propertyIds[index]; }
        bool hasProperty (const juce::Identifier& id) const override { return propertyIds.contains (id); }
        static bool isPositionProperty (const juce::Identifier& id);

        /** Appends an id with its default (the subclass part of a component). */
        void addPropertyId (const juce::Identifier& id, const juce::var& defaultValue);
        void addPropertyIds (std::initializer_list<std::pair<const char*, juce::var>> idsWithDefaults);
        void setDefaultValue (int index, const juce::var& v);
        bool isDeactivated (const juce::Identifier& id) const { return deactivatedIds.contains (id); }

        /** The plain write: a default value leaves the tree (positions stay). */
        void setScriptObjectProperty (int index, const juce::var& v, bool notify);

        /** The setter with the handling of the connecting properties. */
        virtual void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                               bool notify = true);
        void setScriptObjectProperty (const juce::Identifier& id, const juce::var& v)
        {
            setScriptObjectPropertyWithChangeMessage (id, v, true);
        }

        /** Applies an object's properties that are ids of this component, priority ids first. */
        void setPropertiesFromJSON (const juce::var& object);

        virtual juce::StringArray getOptionsForProperty (const juce::Identifier& id) const;

        juce::ValueTree getPropertyValueTree() const { return propertyTree; }

        bool isSavedInPreset() const { return (bool) getPropertyValue (getBaseId (saveInPreset)); }
        virtual bool isShowing (bool checkParents) const;

        /** Stops the component's own timers (a panel's); others have none. The component's own
            description names it stopComponentTimer; the content's summary says stopTimers. */
        virtual void stopComponentTimer() {}

        ScriptComponent* getParentScriptComponent() const;

        /** The components that took this one as their parent component, as weak references:
            one joins when its "parentComponent" places it below this one. */
        const juce::Array<juce::WeakReference<ScriptComponent>>& getChildReferences() const noexcept
        {
            return childReferences;
        }

        /** Drops every reference to the child from the child list (the last first): the child
            is destroyed or gets another parent. */
        void removeChildReference (ScriptComponent* child);

        // What the edit selection reaches -------------------------------------------------------

        juce::ReferenceCountedObject* getComponentObject() override { return static_cast<juce::DynamicObject*> (this); }
        ScriptComponent* getParentScriptComponent() override
        {
            return std::as_const (*this).getParentScriptComponent();
        }
        Processor* getOwningProcessor() override;
        void setPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                           int notificationKind) override
        {
            setScriptObjectPropertyWithChangeMessage (id, v, notificationKind != 0);
        }
        void setComponentValue (const juce::var& v) override { setValue (v); }
        void clearControlCallback() override { setControlCallback ({}); }
        void updatePropertiesFromValue (const juce::var& v, juce::UndoManager* um) override;
        std::shared_ptr<void> holdBackTreeUpdates() override;

        /** The content replaced this component's node: its properties are read from the new one. */
        void adoptPropertyTree (const juce::ValueTree& newTree) { propertyTree = newTree; }

        // Member access (k.text) reaches the properties before the object's own members.
        const juce::var& getProperty (const juce::Identifier& id) const override;
        void setProperty (const juce::Identifier& id, const juce::var& v) override;

        // AssignableObject: member and subscript access reach the properties.
        void assignByIndex (int index, const juce::var& newValue) override;
        juce::var getByIndex (int index) const override { return getPropertyValueByIndex (index); }
        int getIndexForKey (const juce::var& key) const override;

        // Value ----------------------------------------------------------------------------------

        /** Any thread. Numbers are read without a lock. */
        virtual juce::var getValue() const;

        /** Any thread. Followers take the value too, and the change listeners (the shown
            widgets) hear of it at the dispatcher's next tick; never runs the control callback. */
        virtual void setValue (const juce::var& newValue);

        /** The numbers a value may take where the component has a numeric range (a slider's
            min ... max): setValue limits numbers to it. Without one numbers are kept as they
            come; a non-finite number becomes the default value either way. */
        virtual std::optional<juce::Range<double>> getValueLimits() const { return std::nullopt; }

        virtual void resetValueToDefault() { setValue (0); }

        /** Any thread: the shown widgets look at the component again at the dispatcher's next
            tick, though its value is the same (a panel shown or closed as popup). */
        void sendViewUpdate();

        /** The value in 0..1 as the component's range reads it (the plain value here). */
        virtual double getValueNormalized() const { return (double) getValue(); }
        virtual void setValueNormalized (double normalised) { setValue (normalised); }

        /** Whether a host parameter can drive this component. The component's own description
            names it isAutomatable; the content's summary says hasAutomatableValue. */
        virtual bool isAutomatable() const { return false; }

        /** How the host shows this component's value (plain numbers here). */
        virtual ValueToTextConverter getValueToTextConverter() const { return {}; }

        /** The component as a script object value. */
        virtual juce::var getThisAsVar() { return juce::var (this); }

        /** The script value that stands for an on-screen component below this one's: this
            component, unless a kind of component shows parts with references of their own. */
        virtual juce::var getReferenceForComponent (juce::Component* onScreen);

        /** Whether the on-screen control takes input. */
        virtual bool isEnabled() const { return (bool) getPropertyValue (getBaseId (enabled)); }

        /** Asks the on-screen side to read this component again, at the dispatcher's next tick
            (repeated requests coalesce). Any thread. */
        void sendRefreshMessage();

        struct RefreshListener
        {
            virtual ~RefreshListener() = default;

            /** Message thread. */
            virtual void componentNeedsRefresh (ScriptComponent& c) = 0;
        };

        void addRefreshListener (RefreshListener* l) { refreshListeners.add (l); }
        void removeRefreshListener (RefreshListener* l) { refreshListeners.remove (l); }

        /** After onInit: runs the control callback, at once on the scripting thread (see
            ProcessorWithScriptingContent::runChangedCallback), else on the message thread at the
            dispatcher's next tick (repeated calls coalesce); a panel repaints after it. During
            onInit: a report, nothing else. */
        virtual void changed();

        /** Only an inline function of two parameters, or void (clears it). */
        void setControlCallback (const juce::var& f);

        /** The script's own callback of this component; null when it has none. Set while a
            compilation runs, read by the dispatch between compilations. */
        WeakCallbackHolder* getCustomControlCallback() const noexcept { return customControlCallback.get(); }

        ScriptComponent* getLinkedComponent() const { return linkedComponent.get(); }

        // Links the control dispatch follows ----------------------------------------------------

        int macroIndex = -1;

        /** The "deferControlCallback" property as its setter last wrote it: an own control
            callback runs as a scripting job rather than at once. */
        bool deferControlCallbackJob = false;

        /** Set while the component sets its macro: a macro that drives this component's own
            attribute calls the dispatch again, which must not set the macro once more. */
        bool settingMacro = false;

        juce::WeakReference<Processor> connectedProcessor;
        int connectedParameterIndex = -1;

        /** The slot "automationID" connected to; empty while none. */
        /** Takes the current value of the module attribute the component is connected to. */
        void updateValueFromProcessorConnection();

        const juce::String& getCustomAutomationId() const noexcept { return customAutomationId; }

        /** The slots were defined: an "automationID" that found none connects now. */
        void retryCustomAutomationLookup();

        // Script-change tracking ------------------------------------------------------------------

        /** A script call sets the property: while tracking, the id joins the list (once), or,
            when it is the searched property, throws "Here..." so the script stops at that call. */
        void recordScriptChangedProperty (const juce::Identifier& id);

        const juce::Array<juce::Identifier>& getScriptChangedProperties() const noexcept
        {
            return scriptChangedProperties;
        }
        void clearScriptChangedProperties() { scriptChangedProperties.clearQuick(); }

        /** A development tool asks where the script sets this property (empty: nobody asks). */
        void setSearchedProperty (const juce::Identifier& id) { searchedProperty = id; }

        /** Tracking is off while it lives (a component built from interface data). */
        struct ScopedScriptChangeTrackingPause
        {
            explicit ScopedScriptChangeTrackingPause (ScriptComponent& c) : component (c), was (c.trackScriptChanges)
            {
                c.trackScriptChanges = false;
            }
            ~ScopedScriptChangeTrackingPause() { component.trackScriptChanges = was; }

            ScriptComponent& component;
            const bool was;
        };

        /** The cable the component sends to while "processorId" is "GlobalCable"; empty while
            none. */
        juce::String getConnectedCableId() const;
        bool hasGlobalCableConnection() const noexcept { return cableConnection != nullptr; }

        /** False when no slot is connected; otherwise the slot takes the value. */
        bool sendValueToCustomAutomation (const juce::var& v);

        /** False when no cable is connected; otherwise the cable takes the value (non-finite
            as 0). */
        bool sendValueToGlobalCable (const juce::var& v);

        /** Drops the callback still waiting to run (its engine has gone) and the local look.
            The component base's own description names it so; the summaries of the interface
            components call it cancelScriptCallbacks. */
        virtual void cancelPendingCallbacks();
        bool hasPendingCallback() const noexcept { return pendingCallback.load(); }
        void setPendingCallback (bool b) noexcept { pendingCallback.store (b); }

        /** Numbers a queued callback; only the one numbered last runs, with the latest value. */
        juce::uint32 nextCallbackSerial() noexcept { return ++callbackSerial; }
        bool isLatestCallback (juce::uint32 serial) const noexcept { return callbackSerial.load() == serial; }
        bool isControlCallbackPending() const;

        // User preset state ------------------------------------------------------------------------

        /** "Control" with "type", "id" and "value" (objects and arrays as "JSON" + text). */
        virtual juce::ValueTree exportState();

        /** Sets the value stored in a "Control" tree; runs no callback. */
        virtual void restoreState (const juce::ValueTree& v);

        // Look and style sheets -------------------------------------------------------------------

        void setLocalLookAndFeel (const juce::var& laf);
        juce::var getLocalLookAndFeel() const { return localLookAndFeel; }
        void setStyleSheetClass (const juce::String& classIds);
        void setStyleSheetProperty (const juce::Identifier& variableId, const juce::var& v, const juce::String& type);
        /** The pseudo-class flags (simple_css::PseudoClassType) of the texts the states name. */
        void setStyleSheetPseudoState (const juce::String& pseudoState);
        int getStyleSheetPseudoState() const noexcept { return pseudoStates; }
        juce::ValueTree getStyleSheetProperties() const { return styleSheetProperties; }

        /** Readies the component for a style-sheet look: makes the style-sheet properties, keeps
            the four colours in the property tree (defaults too, from now on) where the sheet reads
            them, and gives it the class of its type when it has none. Message thread. */
        juce::ValueTree prepareStyleSheetProperties();

        // Geometry, colours and on-screen requests ----------------------------------------------

        juce::Rectangle<int> getPosition() const;

        /** Relative to the interface: summed up the parent chain. */
        int getGlobalPositionX() const;
        int getGlobalPositionY() const;

        /** [r, r, width - 2r, height - 2r], the sizes not below 0. */
        juce::var getLocalBounds (float reduceAmount) const;

        /** The content's components whose trees lie below this one's, in content order. */
        juce::Array<ScriptComponent*> getChildComponents() const;

        /** 0 bgColour, 1 itemColour, 2 itemColour2, 3 textColour; others do nothing. */
        void setColour (int colourId, const juce::var& colour);
        void setPosition (int x, int y, int w, int h);

        /** Asks the on-screen widgets to repaint. */
        virtual void sendRepaintMessage();

        /** Sets visible and asks the wrappers to fade; nothing when it already is so. */
        void fadeComponent (bool shouldBeVisible, int fadeTimeMs);

        /** Performs the change through the main controller's control undo manager. */
        void setValueWithUndo (const juce::var& newValue);

        /** Told true by every repaint request; the wrappers repaint. */
        LambdaBroadcaster<bool> repaintBroadcaster;

        /** (shouldBeVisible, fade time in ms). */
        LambdaBroadcaster<bool, int> fadeBroadcaster;

        // Value listener ---------------------------------------------------------------------------

        /** A script object hearing this component's value; told at once. */
        void setValueListener (WeakCallbackHolder::CallableObject* listener);

        /** Calls the listener with (component, value); from the audio thread it is moved to the
            message thread. */
        void notifyValueListener();

        bool hasProcessorConnection() const { return connectedProcessor != nullptr && connectedParameterIndex != -1; }

        // Mouse listeners ----------------------------------------------------------------------

        struct MouseListenerData
        {
            juce::WeakReference<WeakCallbackHolder::CallableObject> listener;
            int callbackLevel = 0;
            std::function<bool (int)> tickedFunction, enabledFunction;
            std::function<juce::var (int)> textFunction;
            std::function<juce::StringArray()> itemsFunction;
            int menuModifiers = 0;
            int delayMs = 0;
        };

        /** Drops the entries whose listener is gone, then appends this one. */
        void addMouseListener (const MouseListenerData& entry);
        void removeMouseListener (WeakCallbackHolder::CallableObject* listener);
        const std::vector<MouseListenerData>& getMouseListeners() const noexcept { return mouseListeners; }

        // Keys, focus, z-level and sub-components ------------------------------------------------

        /** The wrapper's side of the stacking order and keyboard focus. */
        struct ZLevelListener
        {
            virtual ~ZLevelListener();
            virtual void zLevelChanged (int newLevel) = 0;
            virtual void wantsToLoseFocus() {}
            virtual void wantsToGrabFocus() {}

            JUCE_DECLARE_WEAK_REFERENCEABLE (ZLevelListener)
        };

        /** The wrapper of a panel hears the child panels it gains or loses at run time. */
        struct SubComponentListener
        {
            virtual ~SubComponentListener();
            virtual void subComponentAdded (ScriptComponent* c) = 0;
            virtual void subComponentRemoved (ScriptComponent* c) = 0;

            JUCE_DECLARE_WEAK_REFERENCEABLE (SubComponentListener)
        };

        enum KeyMode
        {
            ConsumedKeysOnly = 0,
            AllKeys,
            AllKeysNonExclusive
        };

        /** "Back", "Default", "Front", "AlwaysOnTop". */
        static const juce::StringArray& getZLevelNames();

        /** A name that is none of them gives -1. Listeners hear every change. */
        void setZLevel (const juce::String& levelName);
        int getZLevel() const noexcept { return zLevel; }

        /** An array of keys, "all", "all_nonexclusive" or one key. */
        void setConsumedKeyPresses (const juce::var& keys);
        void setKeyPressCallback (const juce::var& keyboardFunction);

        /** A key callback was set and its function and engine still live. */
        bool hasKeyPressCallback() const;
        int getKeyMode() const noexcept { return keyMode; }
        const juce::Array<juce::KeyPress>& getConsumedKeys() const noexcept { return consumedKeys; }

        /** Message thread: queues the key event for the script; answers whether it is consumed. */
        bool handleKeyPress (const juce::KeyPress& key);

        /** Message thread: the key callback hears the change at once. */
        void handleFocusChange (bool hasFocus);

        void grabFocus();
        void loseFocus();

        void addZLevelListener (ZLevelListener* l);
        void removeZLevelListener (ZLevelListener* l);
        void addSubComponentListener (SubComponentListener* l);
        void removeSubComponentListener (SubComponentListener* l);

        /** Any thread; the listeners hear it on the message thread, in order. */
        void addSubComponentChange (ScriptComponent* c, bool added);

    protected:
        /** The ids hidden from scripts and listings (the base hides "isPluginParameter"). The
            component base's own description gives this name; the component descriptions call
            it initDeactivatedProperties. */
        virtual void collectDeactivatedProperties();
        void addDeactivatedId (const juce::Identifier& id) { deactivatedIds.addIfNotAlreadyThere (id); }
        void clearDeactivatedIds() { deactivatedIds.clearQuick(); }

        /** The properties a linked component copies (void) or sets (a value), in order. */
        virtual std::vector<std::pair<juce::Identifier, juce::var>> getLinkedProperties() const;

        /** The tree's value for an id, else its default. */
        juce::var getPropertyFromTreeOrDefault (const juce::Identifier& id) const { return getPropertyValue (id); }

        /** For the constructors of the kinds whose setter does more than store: passes the
            property's present value (the tree's, else the default) through the setter again,
            without notification. With onlyMark the value is left as it is. */
        void reapplyPropertyValue (int index, bool onlyMark = false);

        juce::Array<juce::Identifier> priorityIds;

        /** Writes the stored value alone: no limits, followers or notices. */
        void storeValue (const juce::var& v);

        /** A subclass's addition to the ids scripts cannot reach. */
        void addDeactivatedProperty (const juce::Identifier& id) { deactivatedIds.addIfNotAlreadyThere (id); }

    private:
        struct AsyncControlCallbackSender;
        struct AsyncRefreshSender;
        struct AsyncViewSender;
        struct GlobalCableConnection;
        struct AsyncValueUpdater;
        struct SubComponentNotifier;

        void addScriptMethods();
        void setLinkedTo (const juce::String& target);
        void applyLinkedProperties();
        bool setParentComponent (const juce::String& parentName);
        /** An empty id clears the parameter too, always with a change message. */
        void setProcessorId (const juce::String& id);
        void setParameterId (const juce::String& id);
        void runControlCallbackNow();
        void repaintIfPanel();
        juce::var limitedValue (const juce::var& v) const;
        void setCustomAutomationId (const juce::String& id);
        void setProcessorIdAndCable (const juce::String& id);
        juce::ValueTree& getOrCreateStyleSheetProperties();

        /** Writes the base property's default into the property tree when the tree lacks it. */
        void storeDefaultInPropertyTree (int index);

        Content& parent;
        const juce::Identifier type, name;
        const Location creationLocation;
        juce::ValueTree propertyTree;

        juce::Array<juce::Identifier> propertyIds, deactivatedIds;
        juce::NamedValueSet defaults;
        bool removeDefaultValues = true;

        // The value: a number lives in numberBits (kind 1..3), anything else in objectValue under
        // the lock (kind 0). Strings are copied by reference count, so the lock is held briefly.
        enum ValueKind
        {
            VarValue = 0,
            DoubleValue,
            IntValue,
            BoolValue
        };
        std::atomic<int> valueKind{ DoubleValue };
        std::atomic<std::int64_t> numberBits{ 0 };
        mutable juce::SpinLock valueLock;
        juce::var objectValue;
        std::atomic<bool> pendingCallback{ false };
        std::atomic<juce::uint32> callbackSerial{ 0 };
        std::unique_ptr<AsyncControlCallbackSender> sender;
        bool controlCallbackThroughDispatcher = false;
        std::unique_ptr<AsyncRefreshSender> refreshSender;
        std::unique_ptr<AsyncViewSender> viewSender;
        bool viewThroughDispatcher = false;
        std::unique_ptr<WeakCallbackHolder> customControlCallback;
        juce::String customAutomationId;
        bool waitsForAutomationSlots = false;
        bool trackScriptChanges = true;
        juce::Array<juce::Identifier> scriptChangedProperties;
        juce::Identifier searchedProperty;
        juce::WeakReference<ConnectionProvider> automationProvider;
        std::unique_ptr<GlobalCableConnection> cableConnection;
        juce::ListenerList<RefreshListener> refreshListeners;

        juce::WeakReference<ScriptComponent> linkedComponent;
        juce::Array<juce::WeakReference<ScriptComponent>> followers;

        // The parent whose child list holds this component: the destructor cannot ask the
        // content, which may be gone by then.
        juce::WeakReference<ScriptComponent> joinedParent;
        juce::Array<juce::WeakReference<ScriptComponent>> childReferences;

        mutable juce::var lastPropertyRead;
        juce::var localLookAndFeel;
        juce::ValueTree styleSheetProperties;
        int pseudoStates = 0;

        juce::WeakReference<WeakCallbackHolder::CallableObject> valueListener;
        std::unique_ptr<AsyncValueUpdater> valueUpdater;
        std::vector<MouseListenerData> mouseListeners;

        bool consumedKeysSet = false;
        int keyMode = AllKeys;
        juce::Array<juce::KeyPress> consumedKeys;
        std::unique_ptr<WeakCallbackHolder> keyCallback;
        int zLevel = 1;
        juce::Array<juce::WeakReference<ZLevelListener>> zLevelListeners;
        juce::Array<juce::WeakReference<SubComponentListener>> subComponentListeners;
        std::unique_ptr<SubComponentNotifier> subComponentNotifier;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptComponent)
    };

    // The component classes; a type without one of its own is made as the plain base.
    class ScriptButton;
    class ScriptSlider;
    class ScriptLabel;
    class ScriptComboBox;
    class ComplexDataScriptComponent;
    class ScriptTable;
    class ScriptImage;
    class ScriptedViewport;
    class ScriptPanel;
    class ScriptAudioWaveform;
    class ScriptSliderPack;
    class ScriptFloatingTile;
    class ScriptMultipageDialog;
    class ScriptWebView;
    class ScriptDynamicContainer;

    /** Makes a component of one type on its property tree. */
    using ComponentCreator = ScriptComponent* (*) (Content&, const juce::Identifier& name, juce::ValueTree properties);

    /** The creator registered for a type name; null when the type has no class of its own. */
    static ComponentCreator getCreatorFor (const juce::Identifier& type);

    explicit Content (ProcessorWithScriptingContent* host);
    ~Content() override;

    /** The content's host. It hides the script-object part's accessor, which gives the same
        module as a script processor (weakly held; none for a host that runs no script). */
    ProcessorWithScriptingContent* getScriptProcessor() const noexcept { return host; }

    /** Held weakly; null disconnects nothing already connected. */
    void setConnectionProvider (ConnectionProvider* p) { connectionProvider = p; }
    ConnectionProvider* getConnectionProvider() const { return connectionProvider.get(); }

    // Components -------------------------------------------------------------------------------

    int getNumComponents() const noexcept { return components.size(); }
    /** Null outside the list (and for -1). */
    ScriptComponent* getComponentByIndex (int index) const { return components[index].get(); }
    ScriptComponent* getComponent (const juce::Identifier& name) const;

    /** The position of the first component of that name, -1 when none. */
    int getComponentIndex (const juce::Identifier& name) const;

    /** The position of that very component, -1 when it is not in the list. */
    int indexOfComponent (const ScriptComponent* component) const;

    /** ".*" gives every component; any other pattern those whose name holds a match. */
    juce::Array<ScriptComponent*> getAllComponents (const juce::String& pattern) const;

    /** The node whose "id" is the name, depth first; invalid when none. */
    juce::ValueTree getValueTreeForComponent (const juce::Identifier& name) const;

    /** Puts a node built from the script object (its properties, its "childComponents" as child
        nodes) in place of the named component's node, at the same index, through the undo manager;
        the components of the new nodes read their properties from them. */
    void replaceComponentTree (const juce::Identifier& name, const juce::var& object, juce::UndoManager* um);

    /** Holds the update watcher's notices back while the returned object lives. */
    std::shared_ptr<void> holdBackTreeUpdates();

    /** The id with the first free number (Knob0 gives Knob1, Knob3 itself while free). */
    juce::Identifier createUniqueComponentId (const juce::String& id) const;

    const juce::String& getInterfaceName() const noexcept { return interfaceName; }
    void setName (const juce::String& newName) { interfaceName = newName; }

    /** The content's own colour (a built-in processor's panel); 0xff777777 until set. */
    juce::Colour getContentColour() const noexcept { return contentColour; }
    void setContentColour (juce::Colour c) noexcept { contentColour = c; }
    const juce::String& getTooltip() const noexcept { return tooltip; }

    /** Returns the component of that name moved to (x, y), else a new one; null while no
        compilation defines components. The content's saved value goes to a new one. */
    ScriptComponent* addComponent (const juce::Identifier& type, const juce::Identifier& name, int x, int y);

    // Definition -------------------------------------------------------------------------------

    /** The start of a compilation: the components are kept but let go of the old script's
        objects (or are made anew from restored interface data), components may be made, and
        the update watcher goes until the end. */
    void beginInitialization();

    /** The end of a compilation, whatever its outcome: a new update watcher watches the tree. */
    void endInitialization();

    /** Whether an update watcher watches the component tree (outside a compilation). */
    bool isWatchingComponentTree() const noexcept { return treeWatcher != nullptr; }

    bool isDefining() const noexcept { return defining; }
    bool isReady() const noexcept { return ready; }

    /** Releases the components and their callbacks (the host goes, or a compilation starts). */
    void releaseScriptObjects();

    /** Lets every component go of the script (as a rebuild prepares them), then empties the
        list: the host goes, so components that scripts or views still hold keep nothing of it. */
    void clearComponents();

    /** Every component drops the callback work it still waits for. */
    void cancelPendingCallbacks();

    // Property data ----------------------------------------------------------------------------

    juce::ValueTree getComponentTree() const { return contentProperties; }

    /** Takes the tree as the property data and empties the component list; a rebuild makes the
        components it describes at once, else the next compilation does. */
    void setContentProperties (const juce::ValueTree& tree, bool rebuildComponents);

    /** Makes the component list anew from the property data, keeping the values of components
        of the same name. Re-entrant calls do nothing. */
    void rebuildComponentListFromValueTree();

    /** At every depth, the properties of ScriptComponent::getNumericPropertyIds() become their number as a 32-bit
        float (infinite, not-a-number and denormal values 0); every other property stays. */
    static void sanitizeNumberProperties (juce::ValueTree tree);

    // Size and front interface -----------------------------------------------------------------

    int getContentWidth() const noexcept { return width; }
    int getContentHeight() const noexcept { return height; }

    /** Sets the size and makes the host the front interface (only a MIDI script processor can
        be one: others throw the reason). */
    void makeFrontInterface (int newWidth, int newHeight);

    /** The default display size (1024 x 768), told to nobody; then as makeFrontInterface. */
    void makeFullScreenInterface();

    /** The dispatcher every component of this content sends its update requests through
        (null without a main controller). It delivers only once the script made this the front
        interface; until then the requests wait. */
    UpdateDispatcher* getUpdateDispatcher() const noexcept { return updateDispatcher.get(); }

    /** Starts the dispatcher's 30 ms timer (again); from another thread on the message thread. */
    void startUpdateDispatcher();

    /** Each sends (width, height) once both are set, when the value changed. */
    void setWidth (int newWidth);
    void setHeight (int newHeight);

    /** (width, height) of the interface, on the message thread. */
    LambdaBroadcaster<int, int> interfaceSizeBroadcaster;

    /** The look of the value popups, as the script set it. */
    const juce::var& getValuePopupData() const noexcept { return valuePopupData; }
    bool usesHighResolutionForPanels() const noexcept { return highResolutionPanels; }

    // The on-screen side ------------------------------------------------------------------------

    /** The shown interfaces: told of rebuilds and asked the queries scripts make of the screen. */
    struct RebuildListener
    {
        virtual ~RebuildListener();

        virtual void contentWasRebuilt() = 0;
        virtual void contentRebuildStateChanged (bool /*isRebuilding*/) {}

        enum DragAction
        {
            StartInternalDrag = 0,
            RefreshDragImage = 2,
            ComponentUnderDrag = 3
        };

        /** A drag request of a script: StartInternalDrag drags the source with the data,
            RefreshDragImage draws the drag image again, ComponentUnderDrag writes the name of the
            component under the drag into the data. True when this listener took it. The Content
            owns the hook, so its description's name holds; the interface view's summary calls it
            handleInternalDrag. */
        virtual bool onDragAction (int /*kind*/, ScriptComponent* /*source*/, juce::var& /*data*/) { return false; }

        JUCE_DECLARE_WEAK_REFERENCEABLE (RebuildListener)
    };

    void addRebuildListener (RebuildListener* l);
    void removeRebuildListener (RebuildListener* l);

    /** Any thread: an interface shows this content (a rebuild listener is there). */
    bool hasShownInterface() const noexcept { return numShownInterfaces.load() > 0; }

    /** The first answer of a listener, in order; undefined when none answers. */
    juce::var queryRebuildListeners (int query) const;

    /** Asks the listeners in order until one starts the drag; false when none does. */
    bool startInternalDrag (ScriptComponent* source, const juce::var& dragData);

    /** A one-line text entry a script asked for; the shown interface calls show with the host
        component of the editor. */
    struct TextInputDataBase : juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<TextInputDataBase>;

        explicit TextInputDataBase (const juce::String& parentComponentId) : parentId (parentComponentId) {}

        virtual void show (juce::Component& parent) = 0;

        bool done = false;
        const juce::String parentId;
    };

    /** Replaces (and so releases) the current request and tells the shown interfaces. */
    void showModalTextInput (TextInputDataBase::Ptr input);
    TextInputDataBase::Ptr getCurrentTextInput() const { return currentTextInput; }

    /** The request to show, on the message thread. */
    LambdaBroadcaster<TextInputDataBase::Ptr> textInputBroadcaster;

    /** The state isMouseDown gives: 1 left button, 2 right button, else 0. */
    static int getMouseDownState();

    // Keys, guides and screenshots -------------------------------------------------------------

    /** A callable replaces the callback of an equal key (or is appended); anything else removes
        that key's callback. A bad key description goes to the console. */
    void setKeyPressCallback (const juce::var& keyDescription, const juce::var& callback);
    int getNumKeyPressCallbacks() const noexcept { return keyPressCallbacks.size(); }

    /** Message thread: a key with a callback of the same code and modifiers queues it with the
        key event and is consumed (true). */
    bool handleKeyPress (const juce::KeyPress& key);

    /** Lines and rectangles the shown interface draws over the components. */
    struct VisualGuide
    {
        enum Kind
        {
            HorizontalLine = 0,
            VerticalLine,
            Rectangle
        };

        juce::Rectangle<float> area;
        juce::uint32 colour = 0;
        int kind = HorizontalLine;
    };

    /** [x, 0] a vertical line, [0, y] a horizontal one, [x, y, w, h] a rectangle; anything
        that is no array removes every guide. */
    void addVisualGuide (const juce::var& data, const juce::var& colour);

    /** Any thread: a copy (scripts change the guides on their thread while interfaces paint). */
    juce::Array<VisualGuide> getVisualGuides() const;

    /** The shown interfaces (and shaders) that make screenshots and draw the guides. The Content
        owns this interface, so its description's names hold (prepareScreenshot,
        waitForScreenshot, visualGuidesChanged); the interface view's summary calls its two
        repaints repaintForScreenshot and repaintAsync. */
    struct ScreenshotListener
    {
        virtual ~ScreenshotListener();

        virtual void makeScreenshot (const juce::File& target, juce::Rectangle<float> area) = 0;
        virtual void prepareScreenshot() {}
        virtual void waitForScreenshot() {}
        virtual void visualGuidesChanged() {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (ScreenshotListener)
    };

    /** Message thread (the processor's suspension): the script's suspend callback hears the
        flag, and every panel's timer stops or resumes with its interval. */
    void suspendPanelTimers (bool shouldBeSuspended);

    void addScreenshotListener (ScreenshotListener* l);
    void removeScreenshotListener (ScreenshotListener* l);

    /** The area (or a component's global bounds) to "name.png" in the folder (a script file
        object; made when missing). Nothing without listeners or with another folder value. */
    void createScreenshot (const juce::var& areaOrComponent, const juce::var& folder, const juce::String& name);

    // Presets by file name ---------------------------------------------------------------------

    /** Writes this processor's "Content" (with "Processor") into the "Preset" file, replacing
        its earlier one; a relative name lies in the user-preset folder. A file that is no XML is
        left alone and reported. */
    void storeAllControlsAsPreset (const juce::String& fileName, const juce::ValueTree& extraTree);

    /** The last "Content" of this processor among the main controller's preset collection
        entries of that "FileName"; "Preset ID not found" goes to the console when there is none. */
    void restoreAllControlsFromPreset (const juce::String& fileName);

    // Popups and rebuild notices -----------------------------------------------------------------

    /** Appends the panel to the open popups (closing the others first when asked). */
    void addPanelPopup (ScriptComponent* panel, bool closeOthers);
    const juce::ReferenceCountedArray<ScriptComponent>& getOpenPopups() const noexcept { return openPopups; }

    /** Tells the live rebuild listeners the state. */
    void sendRebuildStateMessage (bool isRebuilding);

    /** The component list is complete again: every live rebuild listener gets contentWasRebuilt
        on the message thread (at once there, else once for every request made meanwhile). */
    void sendRebuildMessage();
    bool isInitialising() const noexcept { return !ready; }

    /** Around a recompilation of the whole tree, on the thread that compiles: while held, the
        update watcher (also one made meanwhile) keeps its notices back; the release sends one
        notice when any came in between. Nothing is held without a watcher. */
    void holdTreeUpdatesUntilReleased();
    void releaseTreeUpdates();

    /** Before a recompilation of the whole tree: every component lets go of the old script
        (deferred callback, control callback, script-set properties, local look; panels their
        timers and callbacks), the content counts as initialising again and the interface is
        told to rebuild. The components stay, with their values, for the new script to find. */
    void prepareForRecompile();

    // State ------------------------------------------------------------------------------------

    /** "Content" with one "Control" ("type", "id", "value") per component saved in presets. */
    juce::ValueTree exportAsValueTree() const override;

    /** Each saved component takes the value its "Control" holds, or its default without one. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The same, then each saved component's value goes through the processor (so its
        control callback runs) and a coupled macro follows its normalised value. */
    void restoreAllControlsFromPreset (const juce::ValueTree& v);

    /** A stored "value" as the component gets it: the JSON after a leading "JSON" (void when it
        is none), the text itself with keepText, else the number as a 32-bit float (0 for an
        infinite, not-a-number or denormal one). */
    static juce::var convertStoredValue (const juce::var& stored, bool keepText);

    /** The choices of "macroControl" as the first component offers them ("No MacroControl",
        then "Macro 1" to "Macro 8"); empty without components. */
    juce::StringArray getMacroOptionList() const;

    /** The console line of refused unsafe input (stored data past the reader's limits, a text
        that is no snapshot), which the user must see, unlike the error report. */
    void reportFailure (const juce::String& message) const;

private:
    struct AsyncRebuildMessageBroadcaster;

    struct KeyPressCallback
    {
        juce::KeyPress key;
        std::shared_ptr<WeakCallbackHolder> callback;
    };

    void addScriptMethods();
    void addServiceMethods();

    /** Registers the methods again in their published order, each refusing another this. */
    void orderScriptMethods();

    /** Drops what each component holds of the script: callbacks, looks, a panel's routines and
        data. The content is not ready again until the next definition ends. */
    void prepareComponentsForRebuild();

    /** The error report: it neither stops the call nor shows the text. */
    void reportScriptError (const juce::String& message) const;
    void watchContentProperties();
    void valueTreeNeedsUpdate() override;

    /** The component one "Component" node describes; null for a type without a class of its
        own or a node without a name. */
    ScriptComponent* createComponentFromValueTree (const juce::ValueTree& node);

    /** Makes the components a node and the nodes below it describe (types with a class only). */
    void createComponentsFromValueTree (const juce::ValueTree& node);
    void createComponentsFromValueTree (const juce::ValueTree& node, juce::Array<juce::ValueTree>& visited);

    ProcessorWithScriptingContent* const host;
    std::unique_ptr<UpdateDispatcher> updateDispatcher; // outlives the components
    juce::ReferenceCountedArray<ScriptComponent> components;
    juce::ValueTree contentProperties{ "ContentProperties" };
    bool defining = false;
    bool ready = false;
    bool rebuildFromTreePending = false;
    bool rebuildingList = false;
    int width = 600;
    int height = 50;
    juce::String interfaceName, tooltip;
    juce::Colour contentColour{ 0xff777777 };
    juce::var valuePopupData;
    bool highResolutionPanels = false;
    juce::Array<juce::WeakReference<RebuildListener>> rebuildListeners;
    std::atomic<int> numShownInterfaces{ 0 };
    TextInputDataBase::Ptr currentTextInput;
    std::unique_ptr<WeakCallbackHolder> suspendTimerCallback;
    juce::WeakReference<ConnectionProvider> connectionProvider;
    juce::Array<KeyPressCallback> keyPressCallbacks;
    juce::Array<VisualGuide> visualGuides;
    mutable juce::SpinLock guideLock;
    juce::Array<juce::WeakReference<ScreenshotListener>> screenshotListeners;
    juce::ReferenceCountedArray<ScriptComponent> openPopups;
    std::unique_ptr<ValueTreeUpdateWatcher> treeWatcher;
    std::unique_ptr<ValueTreeUpdateWatcher::ScopedDelayer> treeUpdateDelay;
    bool holdingTreeUpdates = false;
    std::unique_ptr<AsyncRebuildMessageBroadcaster> rebuildNotifier;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
    JUCE_DECLARE_NON_COPYABLE (Content)
};

} // namespace ScriptingApi
} // namespace vezu
