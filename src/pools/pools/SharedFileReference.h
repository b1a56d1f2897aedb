// A shared handle to one pooled MIDI file or text: copies share one object, so a reload in
// place is seen by every holder.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

template <typename DataType> class SharedFileReference
{
public:
    struct SharedObject : public juce::ReferenceCountedObject
    {
        DataType data;
        juce::String id; // empty until someone names the item
    };

    using ObjectPtr = juce::ReferenceCountedObjectPtr<SharedObject>;

    SharedFileReference() : object (new SharedObject()) {}

    DataType* getFile() const noexcept { return object != nullptr ? &object->data : nullptr; }
    DataType& getData() const noexcept { return object->data; }

    const juce::String& getId() const noexcept { return object->id; }
    void setId (const juce::String& newId) { object->id = newId; }

    SharedObject* getObject() const noexcept { return object.get(); }

private:
    ObjectPtr object;
};

} // namespace vezu
