// A script DSP library file for the library tests: one module "gain" with a text parameter and a
// constant of every kind. Built from the module interface alone, as a library made elsewhere is.

#include "modules/library/DspBaseObject.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class Gain final : public vezu::DspBaseObject
{
public:
    // One entry of 0.5 per sample of a block: a block size of 512 replaces the four initial zeros
    // with 512 entries. This can move the storage, so a table pointer fetched earlier must be
    // fetched again.
    void prepareToPlay (double, int blockSize) override { table.assign ((size_t) blockSize, 0.5f); }

    void processBlock (float** data, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                data[c][i] *= gain;
    }

    int getNumParameters() const override { return 1; }
    float getParameter (int) const override { return gain; }
    void setParameter (int, float newValue) override { gain = newValue; }

    const char* getStringParameter (int, size_t& textLength) override
    {
        // The length travels with the pointer, which stays valid until the text is next set.
        textLength = text.size();
        return text.data();
    }

    void setStringParameter (int, const char* newText, size_t textLength) override
    {
        text.assign (newText, textLength);
    }

    int getNumConstants() const override { return 4; }

    void getConstantId (int index, char* name, int& size) const noexcept override
    {
        // The position here is the index the getConstant overloads test: 1 the table, 2 the label,
        // 3 the ratio. An index outside 0 to 3 leaves name and size untouched.
        static const char* const names[] = { "Gain", "Table", "Label", "Ratio" };

        if (index >= 0 && index < 4)
            copyConstantName (names[index], name, size);
    }

    bool getConstant (int index, float*& data, int& size) noexcept override
    {
        if (index != 1)
            return false;

        // Hands out the module's own storage, not a copy, so a write through it changes the table.
        data = table.data();
        size = (int) table.size();
        return true;
    }

    bool getConstant (int index, char* label, size_t& size) const noexcept override
    {
        if (index != 2)
            return false;

        std::strcpy (label, "fixed gain");
        size = (int) std::strlen (label);
        return true;
    }

    bool getConstant (int index, float& value) const noexcept override
    {
        if (index != 3)
            return false;

        value = 0.25f;
        return true;
    }

    using DspBaseObject::getConstant;

private:
    float gain = 1.0f;
    std::string text;
    std::vector<float> table = std::vector<float> (4, 0.0f);
};

} // namespace

extern "C"
{
    // "v1" is the version this library is; any other argument does not match.
    __attribute__ ((visibility ("default"))) int initialise (const char* argument)
    {
        // Zero reports success; "v2", for example, gives 4.
        return std::strcmp (argument, "v1") == 0 ? 0 : 4;
    }

    __attribute__ ((visibility ("default"))) vezu::DspBaseObject* createDspObject (const char* name)
    {
        // The caller owns the object and returns it through destroyDspObject(); an unknown name
        // gives null.
        return std::strcmp (name, "gain") == 0 ? new Gain() : nullptr;
    }

    __attribute__ ((visibility ("default"))) void destroyDspObject (vezu::DspBaseObject* object)
    {
        // Deleted in the library that allocated it, so both use the same allocator.
        delete object;
    }

    __attribute__ ((visibility ("default"))) const char* const* getModuleList()
    {
        // The null entry ends the list, as no count is returned; static storage keeps it valid
        // after the call.
        static const char* const list[] = { "gain", nullptr };
        return list;
    }
}
