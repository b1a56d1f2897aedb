/*
 * Maps controller, pitch bend and aftertouch events onto processor attributes, macros or custom
 * slots, using a table of assignment lists addressed by channel and controller number. A row
 * enters the table either by learning, where a pending target waits for a controller key, or by
 * restoring from a value tree. During rendering an event selects its lists, and the rows in them
 * scale the value and pass it to their targets. A flag lets events leave early when nothing is
 * assigned, so code that edits the table has to keep it current. Learning, removal and edits by
 * index take the audio lock; a separate read/write lock guards a tree held back for later.
 */
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "pools/ids/SharedIdentifiers.h"

#include "control/ModuleHost.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier controllerId ("Controller");
const juce::Identifier channelId ("Channel");
const juce::Identifier processorId ("Processor");
const juce::Identifier macroIndexId ("MacroIndex");
const juce::Identifier startId ("Start");
const juce::Identifier endId ("End");
const juce::Identifier fullStartId ("FullStart");
const juce::Identifier fullEndId ("FullEnd");
const juce::Identifier skewId ("Skew");
const juce::Identifier intervalId ("Interval");
const juce::Identifier converterId ("Converter");
const juce::Identifier attributeId ("Attribute");
const juce::Identifier invertedId ("Inverted");

// Stored numbers may be infinite or NaN, and one of those in a range would spread through every
// later conversion, so it is swapped for the fallback here.
double finiteOr (const juce::var& v, double fallback)
{
    const auto d = (double) v;
    return std::isfinite (d) ? d : fallback;
}

// The range fields are set directly: stored ranges may be empty (0 to 0), which the checked
// constructor would assert on.
juce::NormalisableRange<double> makeRange (double start, double end, double interval, double skew)
{
    juce::NormalisableRange<double> r;
    r.start = start;
    r.end = end;
    // Both tests are written so that NaN fails them too. An interval of 0 means no stepping, and a
    // skew of 1 is linear; a skew of 0 or less could not be used in the power curve.
    r.interval = interval >= 0.0 ? interval : 0.0;
    r.skew = skew > 0.0 ? skew : 1.0;
    return r;
}

// Tells a stored attribute name from a stored index: "Knob1" and "_x" pass, while "12", "-1" and
// an empty string fail and are read as numbers by the caller.
bool isIdentifierLike (const juce::String& s)
{
    if (s.isEmpty() || !(juce::CharacterFunctions::isLetter (s[0]) || s[0] == '_'))
        return false;

    for (auto c : s)
        if (!(juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'))
            return false;

    return true;
}

// Returns null for a missing host, an empty id or a missing main chain, so a restore can run
// without a host and simply ends up with no processor.
Processor* findModule (ModuleHost* host, const juce::String& id)
{
    if (host == nullptr || id.isEmpty())
        return nullptr;

    auto* chain = host->getMainSynthChain();
    return chain != nullptr ? ProcessorHelpers::findProcessorById (chain, id) : nullptr;
}

// Uses the same defaults as the restore (controller 1, channel -1), so the console message shows
// the values that were really tried.
juce::String describe (const juce::ValueTree& v)
{
    return "controller " + v.getProperty (controllerId, 1).toString() + ", channel " +
           v.getProperty (channelId, -1).toString();
}

} // namespace

// The tag written on export and required on restore; a tree of another type is ignored.
const juce::Identifier MidiControllerAutomationHandler::typeId (UserPresetIds::MidiAutomation);

// AutomationData ---------------------------------------------------------------------------------

juce::ValueTree MidiControllerAutomationHandler::AutomationData::exportAsValueTree() const
{
    juce::ValueTree v (controllerId);
    v.setProperty (controllerId, (int) key.controller, nullptr);
    // Channels are counted from 0 in the key and from 1 in the tree: key channel 0 is stored as 1
    // and 15 as 16. Values of 16 and up, such as the any-channel marker, become -1.
    v.setProperty (channelId, key.channel < 16 ? (int) key.channel + 1 : -1, nullptr);
    v.setProperty (processorId, processor != nullptr ? processor->getId() : juce::String(), nullptr);
    v.setProperty (macroIndexId, macroIndex, nullptr);
    v.setProperty (startId, parameterRange.start, nullptr);
    v.setProperty (endId, parameterRange.end, nullptr);
    v.setProperty (fullStartId, fullRange.start, nullptr);
    v.setProperty (fullEndId, fullRange.end, nullptr);
    v.setProperty (skewId, parameterRange.skew, nullptr);
    v.setProperty (intervalId, parameterRange.interval, nullptr);
    v.setProperty (converterId, converter.toString(), nullptr);

    juce::String attributeName;

    // The attribute is stored by name rather than index. A slot name wins when the index lies
    // within the custom slots; otherwise the processor's own parameter identifier is used.
    if (auto* slots = customTarget.get();
        slots != nullptr && juce::isPositiveAndBelow (attribute, slots->getNumCustomAutomationSlots()))
        attributeName = slots->getCustomAutomationSlotId (attribute);
    else if (processor != nullptr)
        attributeName = processor->getIdentifierForParameterIndex (attribute).toString();

    v.setProperty (attributeId, attributeName, nullptr);
    v.setProperty (invertedId, inverted, nullptr);
    return v;
}

// Fills the row from one child tree. customTarget and mainController must already be set, because
// the module lookup, the name lookup and the range limits read them. The order inside matters as
// well: processor, macroIndex and attribute are settled before the ranges are limited against
// them.
void MidiControllerAutomationHandler::AutomationData::restoreFromValueTree (const juce::ValueTree& v)
{
    // 1 ... 16 are the channels; -1 (and 0, as stored by older versions) any channel. Anything
    // else keeps no channel, so the handler refuses it.
    const auto c = (int) v.getProperty (channelId, -1);
    key.channel = (c == -1 || c == 0) ? ControllerKey::anyChannel
                                      : (c >= 1 && c <= 16 ? (uint8_t) (c - 1) : ControllerKey::noController);

    const auto n = (int) v.getProperty (controllerId, 1);
    // Clamped before narrowing to 16 bits, since a plain cast would wrap: 65543 would turn into
    // controller 7 and land in a valid cell. Clamped, it becomes 32767 instead.
    key.controller = (int16_t) juce::jlimit (-1, 32767, n);

    const auto moduleId = v.getProperty (processorId).toString();
    auto* module = findModule (mainController, moduleId);
    processor = module;

    macroIndex = (int) v.getProperty (macroIndexId, 0);

    // With no stored attribute the current index is turned into text and read back as a number, so
    // it stays the same.
    const auto s = v.getProperty (attributeId, juce::String (attribute)).toString().trim();

    // Names with digits or "_" are names too: script controls are called "Knob1", and the
    // export writes them as such.
    if (isIdentifierLike (s))
    {
        auto* slots = customTarget.get();

        // Once the custom target has slots, names are looked up there alone and the module's
        // parameters are not tried. A name without a match leaves attribute unchanged.
        if (slots != nullptr && slots->getNumCustomAutomationSlots() > 0)
        {
            for (int i = 0; i < slots->getNumCustomAutomationSlots(); ++i)
                if (slots->getCustomAutomationSlotId (i) == s)
                {
                    attribute = i;
                    break;
                }
        }
        else if (module != nullptr)
        {
            for (int i = 0; i < module->getNumParameters(); ++i)
                if (module->getIdentifierForParameterIndex (i).toString() == s)
                {
                    attribute = i;
                    break;
                }
        }
    }
    else
    {
        attribute = s.getIntValue();
    }

    // Missing start and end values give an empty range from 0 to 0, whereas missing skew and
    // interval values keep what the row already had.
    const auto start = finiteOr (v.getProperty (startId, 0.0), 0.0);
    const auto end = finiteOr (v.getProperty (endId, 0.0), 0.0);
    const auto skew = finiteOr (v.getProperty (skewId, parameterRange.skew), 1.0);
    const auto interval = finiteOr (v.getProperty (intervalId, parameterRange.interval), 0.0);

    converter = ValueToTextConverter::fromString (v.getProperty (converterId).toString());

    // Trees without a full range fall back to the parameter range, so the full range is never left
    // unset.
    const auto fullStart = finiteOr (v.getProperty (fullStartId, start), start);
    const auto fullEnd = finiteOr (v.getProperty (fullEndId, end), end);

    parameterRange = makeRange (start, end, interval, skew);
    fullRange = makeRange (fullStart, fullEnd, interval, skew);
    limitRangesToParameter();

    used = true;
    inverted = (bool) v.getProperty (invertedId, false);
}

// Clips both ranges to what the processor reports for this attribute. Macro rows and rows on a
// custom data model are left alone, since their values do not go to the processor's attribute.
// Processors that report no range are left alone too.
void MidiControllerAutomationHandler::AutomationData::limitRangesToParameter()
{
    auto* slots = customTarget.get();
    auto* source = dynamic_cast<const AttributeRangeSource*> (processor.get());

    if (source == nullptr || macroIndex >= 0 || (slots != nullptr && slots->isUsingCustomDataModel()))
        return;

    // A stored or edited range beyond the parameter's own drives it where its control never goes.
    if (const auto limits = source->getAttributeRange (attribute))
    {
        fullRange.start = limits->clipValue (fullRange.start);
        fullRange.end = limits->clipValue (fullRange.end);

        // Clipping can collapse the range: with limits 0 to 1, a stored 2 to 5 becomes 1 to 1.
        // Empty, reversed and NaN ranges all fail this test and take the full limits, which also
        // gives the clamps below ordered bounds.
        if (!(fullRange.start < fullRange.end))
        {
            fullRange.start = limits->getStart();
            fullRange.end = limits->getEnd();
        }

        // Limited to the full range just corrected, not to the raw limits. With a full range of 0
        // to 1, a parameter range of 0.2 to 5 becomes 0.2 to 1.
        parameterRange.start = juce::jlimit (fullRange.start, fullRange.end, parameterRange.start);
        parameterRange.end = juce::jlimit (fullRange.start, fullRange.end, parameterRange.end);
    }
}

void MidiControllerAutomationHandler::AutomationData::clear()
{
    processor = nullptr;
    attribute = -1;
    parameterRange = {};
    fullRange = {};
    macroIndex = -1;
    key = {};
    inverted = false;
    used = false;
    converter = {};
}

// Sends one controller value to the row's target. Returns false if the row is unused or its
// processor is gone; otherwise it returns consume, even when the value was unchanged and nothing
// was set.
bool MidiControllerAutomationHandler::AutomationData::applyControllerValue (int controllerValue, bool consume) noexcept
{
    auto* p = processor.get();

    if (!used || p == nullptr)
        return false;

    // Lives until the function returns, so it covers the macro branch as well as the attribute
    // branch.
    const ModuleHost::ScopedHostParameterFeedbackOff feedbackOff (p->getModuleHost());

    // A macro gets the controller value as it came, 0 to 127; range, inversion and the lastValue
    // check apply to attribute and slot targets only. An index past the last macro sets nothing.
    if (macroIndex >= 0)
    {
        auto* chain = mainController != nullptr ? mainController->getMainSynthChain() : nullptr;

        if (chain != nullptr && macroIndex < MacroControlBroadcaster::numMacros)
            chain->setMacroControl (macroIndex, (float) controllerValue, dispatch::sendNotification);

        return consume;
    }

    auto a = (double) controllerValue / 127.0;

    if (inverted)
        a = 1.0 - a;

    // Example with range 0 to 10, interval 1 and skew 1: value 32 gives 32/127 = 0.252, then 2.52,
    // which snaps to 3. Inverted it gives 0.748, then 7.48, which snaps to 7.
    const auto v =
        (float) parameterRange.snapToLegalValue (parameterRange.convertFrom0to1 (juce::jlimit (0.0, 1.0, a)));

    // With a coarse interval many controller steps snap to the same value; comparing after
    // snapping keeps those repeats from reaching the target.
    if (v != lastValue)
    {
        auto* slots = customTarget.get();

        if (slots != nullptr && slots->isUsingCustomDataModel())
            slots->setCustomAutomationValue (attribute, v);
        else
            p->setAttribute (attribute, v, juce::sendNotificationAsync);

        lastValue = v;
    }

    return consume;
}

// Handler ----------------------------------------------------------------------------------------

MidiControllerAutomationHandler::MidiControllerAutomationHandler (ModuleHost* h)
    : SafeChangeBroadcaster ("MidiAutomation"), host (h), pendingLearn (h), mpeData (std::make_unique<MPEData> (h))
{
    clear();
}

MidiControllerAutomationHandler::~MidiControllerAutomationHandler()
{
    removeAllChangeListeners();
}

juce::ValueTree MidiControllerAutomationHandler::exportAsValueTree() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (stateLock);

    // A tree still waiting to be applied is the current state, not the table, so saving before it
    // is applied loses nothing. The copy is needed because ValueTree objects share their data, and
    // a caller could otherwise change the pending one.
    if (pendingState.isValid())
        return pendingState.createCopy();

    juce::ValueTree v (typeId);

    // Every row: restored channel assignments are written back, never lost on the next save.
    Table::AutomationTableIterator (assignments)
        .forEachList (
            [&] (const ControllerKey&, std::vector<AutomationData>& list)
            {
                // Rows whose processor no longer exists are left out of the saved tree.
                for (const auto& a : list)
                    if (a.used && a.processor != nullptr)
                        v.addChild (a.exportAsValueTree(), -1, nullptr);

                return true;
            });

    return v;
}

// Replaces the whole table with the rows of the tree. The type check comes before the clear, so a
// tree of the wrong type leaves the existing assignments untouched. Several children with the same
// key are appended to one list in tree order.
void MidiControllerAutomationHandler::restoreFromValueTree (const juce::ValueTree& v)
{
    if (!v.hasType (typeId))
        return;

    clear();

    for (const auto& child : v)
    {
        AutomationData a (host);
        // Has to be set before the row reads its tree, because slot names are resolved through it.
        a.customTarget = customTarget;
        a.restoreFromValueTree (child);

        auto* list = assignments.getAutomationVectorForWriting (a.key);

        // A null list means the key has no cell in the table, for instance after a stored channel
        // of 17. Only that row is skipped; the rest are still restored.
        if (list == nullptr)
        {
            if (host != nullptr)
                host->writeToConsole ("MIDI learn: the assignment of " + describe (child) +
                                          " lies outside the controller table and was not restored",
                                      1);
            continue;
        }

        list->push_back (std::move (a));
    }

    sendChangeForRestore();
    refreshAnyUsedState();
}

void MidiControllerAutomationHandler::sendChangeForRestore()
{
    // A host state restore's listeners hear of it at once when it runs on the message thread.
    if (auto* t = customTarget.get(); t != nullptr && t->isInternalPresetLoad())
        sendChangeMessage();
    else
        sendAsyncChangeMessage();
}

// Drops the assignments in all rows, channel rows included, and any target still waiting to be
// learned. The flag goes down first, so events arriving afterwards leave before they look at the
// table.
void MidiControllerAutomationHandler::clear()
{
    anyUsed.store (false);
    assignments.clear();
    pendingLearn = AutomationData (host);
    sendAsyncChangeMessage();
}

void MidiControllerAutomationHandler::setPendingTree (const juce::ValueTree& v)
{
    const SimpleReadWriteLock::ScopedWriteLock sl (stateLock);
    pendingState = v;
}

void MidiControllerAutomationHandler::applyPendingAutomationData()
{
    const SimpleReadWriteLock::ScopedWriteLock sl (stateLock);

    if (pendingState.isValid())
    {
        // This second handle keeps the tree's data alive once pendingState is reset, and the reset
        // makes a second call do nothing.
        const auto tree = pendingState;
        pendingState = {};
        restoreFromValueTree (tree);
    }
}

bool MidiControllerAutomationHandler::hasPendingState() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (stateLock);
    return pendingState.isValid();
}

bool MidiControllerAutomationHandler::handleList (std::vector<AutomationData>* list, int value) noexcept
{
    if (list == nullptr)
        return false;

    // The call stands before the "||" in the loop below so that every row receives the value. The
    // other way round, the first row that returned true would stop the rest from being updated.
    bool handled = false;
    const auto consume = consumeAutomatedControllers.load();

    // The lists are only resized under the audio lock, which the caller's render holds.
    for (auto& a : *list)
        handled = a.applyControllerValue (value, consume) || handled;

    return handled;
}

// Runs an event through the per-channel list, if that mode is on, and then through the any-channel
// list. The result is true only if consumption is switched on and at least one row had a live
// target.
bool MidiControllerAutomationHandler::handleControllerMessage (const VezuEvent& e) noexcept
{
    if (!anyUsed.load())
        return false;

    int number = -1;

    if (e.isPitchBend())
        number = VezuEvent::pitchBendControllerNumber;
    else if (e.isAftertouch())
        number = VezuEvent::aftertouchControllerNumber;
    else if (e.isController())
        number = e.getControllerNumber();

    // Pitch bend and aftertouch are learned for any channel only.
    if (number < 0 || number >= Table::numAnyChannelControllers)
        return false;

    const auto value = juce::jlimit (0, 127, e.getValue());
    bool handled = false;

    if (perChannelMode.load())
    {
        // Event channels count from 1 and key channels from 0, so channel 1 looks in row 0. A
        // channel outside 1 to 16 skips this step but still reaches the any-channel list.
        const auto channel = e.getChannel() - 1;

        if (juce::isPositiveAndBelow (channel, 16) && number < Table::numControllers)
            handled =
                handleList (assignments.getAutomationVectorForWriting ({ (uint8_t) channel, (int16_t) number }), value);
    }

    // Called before "handled" is tested, so the any-channel rows are driven even if a channel row
    // has already taken the event.
    return handleList (assignments.getAutomationVectorForWriting ({ ControllerKey::anyChannel, (int16_t) number }),
                       value) ||
           handled;
}

// Removes every any-channel row for this parameter, whichever controller it sits on; one parameter
// may be assigned several times. The inner scope releases the audio lock before the flag is
// recomputed and listeners are told.
void MidiControllerAutomationHandler::removeMidiControlledParameter (Processor* p, int attributeIndex,
                                                                     juce::NotificationType n)
{
    {
        LockHelper audioLock (host, LockHelpers::Type::AudioLock);

        Table::AutomationTableIterator (assignments, true)
            .forEachList (
                [&] (const ControllerKey&, std::vector<AutomationData>& list)
                {
                    list.erase (std::remove_if (list.begin(), list.end(),
                                                [&] (const AutomationData& a)
                                                { return a.processor.get() == p && a.attribute == attributeIndex; }),
                                list.end());
                    return true;
                });
    }

    refreshAnyUsedState();

    // Only sendNotification asks for the change message.
    if (n == juce::sendNotification)
        sendAsyncChangeMessage();
}

// Recomputes the flag from the table. Call it after removing or restoring rows; if the flag stayed
// false, events would be ignored and the index functions would report nothing.
void MidiControllerAutomationHandler::refreshAnyUsedState()
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);
    bool any = false;

    // Only the any-channel row counts, as for counting and index access.
    Table::AutomationTableIterator (assignments, true)
        .forEachList (
            [&] (const ControllerKey&, std::vector<AutomationData>& list)
            {
                for (const auto& a : list)
                    any = any || a.used;

                // Returning false ends the walk, so it stops after the first list that holds a
                // used row.
                return !any;
            });

    anyUsed.store (any);
}

// Returns the key of the first match in table order, or a default key if the parameter is not
// assigned in the any-channel row.
MidiControllerAutomationHandler::ControllerKey
MidiControllerAutomationHandler::getControllerKeyForParameter (const Processor* p, int attributeIndex) const
{
    ControllerKey result;

    if (!anyUsed.load())
        return result;

    Table::AutomationTableIterator (assignments, true)
        .forEachList (
            [&] (const ControllerKey&, std::vector<AutomationData>& list)
            {
                for (const auto& a : list)
                    if (a.processor.get() == p && a.attribute == attributeIndex)
                    {
                        result = a.key;
                        return false;
                    }

                return true;
            });

    return result;
}

int MidiControllerAutomationHandler::getNumActiveConnections() const
{
    return anyUsed.load() ? Table::AutomationTableIterator (assignments, true).getNumAssignments() : 0;
}

// The index runs over the same any-channel rows that getNumActiveConnections counts. The pointer
// leads into the vector itself and goes stale once that list is resized or cleared, which is why
// the setters below hold the audio lock from lookup to last write.
MidiControllerAutomationHandler::AutomationData* MidiControllerAutomationHandler::getAtIndex (int index) const
{
    AutomationData* found = nullptr;

    if (anyUsed.load())
        Table::AutomationTableIterator (assignments, true)
            .callForIndex (index,
                           [&] (AutomationData& a)
                           {
                               found = &a;
                               return true;
                           });

    return found;
}

// Hands out a copy, so changes to it reach the table only through setDataFromIndex. An index
// without a row gives a fresh, unassigned entry.
MidiControllerAutomationHandler::AutomationData MidiControllerAutomationHandler::getDataFromIndex (int index) const
{
    if (auto* a = getAtIndex (index))
        return *a;

    return AutomationData (host);
}

bool MidiControllerAutomationHandler::setDataFromIndex (int index, const AutomationData& data)
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);

    if (auto* a = getAtIndex (index))
    {
        // An assignment stays in its cell.
        const auto key = a->key;
        *a = data;
        // The assignment above also overwrote the key with the one in data. If that stayed, the
        // row would sit in one cell while naming another, and key lookups and exports would report
        // the wrong controller.
        a->key = key;
        // The incoming ranges may have been edited, so they are limited again for the attribute
        // now in the row.
        a->limitRangesToParameter();
        return true;
    }

    return false;
}

bool MidiControllerAutomationHandler::setInvertedFromIndex (int index, bool shouldBeInverted)
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);

    if (auto* a = getAtIndex (index))
    {
        a->inverted = shouldBeInverted;
        return true;
    }

    return false;
}

bool MidiControllerAutomationHandler::setParameterRangeAtIndex (int index, const juce::NormalisableRange<double>& range)
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);

    if (auto* a = getAtIndex (index))
    {
        a->parameterRange = range;
        // The new range is clamped to the row's full range, which this call does not widen.
        a->limitRangesToParameter();
        return true;
    }

    return false;
}

const std::vector<MidiControllerAutomationHandler::AutomationData>&
MidiControllerAutomationHandler::getAutomationVector (const ControllerKey& k) const
{
    return assignments.getAutomationVector (k);
}

int MidiControllerAutomationHandler::removeAssignmentsForKey (const ControllerKey& k)
{
    int removed = 0;

    {
        LockHelper audioLock (host, LockHelpers::Type::AudioLock);
        // Restored channel rows are kept (and saved again); only a clear takes them.
        removed = Table::AutomationTableIterator (assignments, true).removeMatching (k);
    }

    // Takes the audio lock itself, so it runs after the scope above has ended. The change message
    // goes out only if something was removed.
    refreshAnyUsedState();

    if (removed > 0)
        sendAsyncChangeMessage();

    return removed;
}

juce::String MidiControllerAutomationHandler::getPrettyNameForAutomatedParameter (const AutomationData& data)
{
    auto* p = data.processor.get();

    if (p == nullptr)
        return {};

    // The slot name is used only while the custom data model is active; otherwise the processor
    // supplies the display name.
    if (auto* slots = data.customTarget.get(); slots != nullptr && slots->isUsingCustomDataModel())
        return slots->getCustomAutomationSlotId (data.attribute);

    return ProcessorHelpers::getParameterDisplayName (p, data.attribute);
}

// Prepares the row that the next accepted controller will complete. It starts from a fresh
// AutomationData so that nothing from an earlier target carries over.
void MidiControllerAutomationHandler::setPendingLearnTarget (Processor* p, int attributeIndex,
                                                             juce::NormalisableRange<double> range, int macroIndex,
                                                             const ValueToTextConverter& converter)
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);

    pendingLearn = AutomationData (host);
    pendingLearn.customTarget = customTarget;
    pendingLearn.processor = p;
    pendingLearn.attribute = attributeIndex;
    pendingLearn.macroIndex = macroIndex;
    pendingLearn.converter = converter;
    pendingLearn.parameterRange = range;
    pendingLearn.fullRange = range;
    // Comes after the fields above because it reads the processor, attribute, macro index and
    // custom target to decide whether and how to limit.
    pendingLearn.limitRangesToParameter();
    pendingLearn.used = true;
}

bool MidiControllerAutomationHandler::isPendingLearnTarget (const Processor* p, int attributeIndex) const
{
    return pendingLearn.processor.get() == p && pendingLearn.attribute == attributeIndex;
}

void MidiControllerAutomationHandler::cancelLearning()
{
    LockHelper audioLock (host, LockHelpers::Type::AudioLock);
    pendingLearn = AutomationData (host);
}

// Completes learning by placing the pending row in the cell of the given key. A key that is not
// allowed or not valid returns early with the target still pending, so another controller can be
// tried.
void MidiControllerAutomationHandler::learnPendingTarget (ControllerKey k)
{
    if (!isControllerNumberAllowed (k.controller) || !Table::isValid (k))
        return;

    {
        LockHelper audioLock (host, LockHelpers::Type::AudioLock);

        auto* list = assignments.getAutomationVectorForWriting (k);
        // The row carries its own key, which lookups and exports read, so it is set before the row
        // is copied into the list.
        pendingLearn.key = k;

        // Exclusive mode replaces whatever this cell held; otherwise the new row joins the others
        // and one controller drives them all.
        if (exclusiveMode.load())
            list->clear();

        list->push_back (pendingLearn);
        pendingLearn = AutomationData (host);
        anyUsed.store (true);
    }

    sendAsyncChangeMessage();
}

void MidiControllerAutomationHandler::setControllerNames (const juce::String& label, const juce::StringArray& names)
{
    const juce::ScopedLock sl (nameLock);
    controllerLabel = label;
    controllerNames = names;
}

// Falls back to a generic name such as "CC#74" when no custom name exists for the index.
juce::String MidiControllerAutomationHandler::getControllerName (int index) const
{
    {
        const juce::ScopedLock sl (nameLock);

        if (juce::isPositiveAndBelow (index, controllerNames.size()))
            return controllerNames[index];
    }

    return "CC#" + juce::String (index);
}

juce::String MidiControllerAutomationHandler::getHandlerName() const
{
    const juce::ScopedLock sl (nameLock);
    return controllerLabel;
}

// Packs the 128 flags into two 64-bit words and stores them as one value, so a reader never sees
// half of an old selection with half of a new one. Controller 70 is bit 6 of the second word.
void MidiControllerAutomationHandler::setAllowedControllers (const std::bitset<128>& allowed) noexcept
{
    uint64_t words[2] = { 0, 0 };

    for (size_t i = 0; i < 128; ++i)
        if (allowed.test (i))
            words[i / 64] |= uint64_t (1) << (i % 64);

    allowedControllers.store ({ words[0], words[1] });
}

bool MidiControllerAutomationHandler::hasSelectedControllers() const noexcept
{
    const auto [low, high] = allowedControllers.load();
    return low != 0 || high != 0;
}

bool MidiControllerAutomationHandler::isControllerNumberAllowed (int controllerNumber) const noexcept
{
    const auto [low, high] = allowedControllers.load();

    // An empty selection means no restriction, so every number passes, even those of 128 and
    // above. Once something is selected, numbers outside 0 to 127 are refused.
    if (low == 0 && high == 0)
        return true;

    if (!juce::isPositiveAndBelow (controllerNumber, 128))
        return false;

    const auto bits = controllerNumber < 64 ? low : high;
    return ((bits >> (controllerNumber % 64)) & 1u) != 0;
}

// Tells whether a controller can be offered for a new assignment. Without exclusive mode the
// number only has to be in range and allowed; with it, the any-channel cell and all sixteen
// channel cells must be empty.
bool MidiControllerAutomationHandler::isMappable (int controllerNumber) const
{
    if (!juce::isPositiveAndBelow (controllerNumber, Table::numControllers))
        return false;

    if (!isControllerNumberAllowed (controllerNumber))
        return false;

    if (!exclusiveMode.load())
        return true;

    const auto n = (int16_t) controllerNumber;

    if (!assignments.getAutomationVector ({ ControllerKey::anyChannel, n }).empty())
        return false;

    for (int c = 0; c < 16; ++c)
        if (!assignments.getAutomationVector ({ (uint8_t) c, n }).empty())
            return false;

    return true;
}

// Rows receive this target when they are restored or prepared for learning, so it has to be set
// before either; rows already in the table keep the one they have.
void MidiControllerAutomationHandler::setCustomAutomationTarget (CustomAutomationTarget* t)
{
    customTarget = t;
}

} // namespace vezu
