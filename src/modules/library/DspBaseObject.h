// The interface of the small DSP modules that scripts create by name from a library and run on
// their own buffers. Libraries loaded from files implement it too, so the order of the virtual
// operations is part of the library interface and must not change; the defaults stay inline, as
// a library module is built from this header alone.
#pragma once

#include <cstddef>
#include <cstring>

namespace vezu
{

class DspBaseObject
{
public:
    virtual ~DspBaseObject() {}

    /** Allocation happens here, never in processBlock(). */
    virtual void prepareToPlay (double sampleRate, int blockSize) = 0;

    /** In place, on at most two channels. */
    virtual void processBlock (float** data, int numChannels, int numSamples) = 0;

    virtual int getNumParameters() const = 0;
    virtual float getParameter (int index) const = 0;
    virtual void setParameter (int index, float newValue) = 0;

    /** UTF-8 text owned by the module, its length in bytes in textLength; null when none. */
    virtual const char* getStringParameter (int /*index*/, size_t& /*textLength*/) { return nullptr; }

    /** UTF-8 text of textLength bytes (not necessarily zero-terminated). */
    virtual void setStringParameter (int /*index*/, const char* /*text*/, size_t /*textLength*/) {}

    virtual int getNumConstants() const { return 0; }

    /** Copies the zero-terminated name into the caller's 64-byte buffer, its length into size.
        Named as the DSP library interface's own description names it; the legacy object base's
        and the script DSP modules' descriptions say getIdForConstant. A library file binds only
        the slot order, so the name changes nothing outside. */
    virtual void getConstantId (int /*index*/, char* /*name*/, int& /*size*/) const noexcept {}

    /** A constant that is the module's own sample data (not copied by the caller). */
    virtual bool getConstant (int /*index*/, float*& /*data*/, int& /*size*/) noexcept { return false; }

    /** A text constant copied into the caller's 512-byte buffer, its length in bytes in size.
        A size_t, as the DSP library interface's own description gives it, like the text
        parameter's length above; the legacy object base's description says int. */
    virtual bool getConstant (int /*index*/, char* /*text*/, size_t& /*size*/) const noexcept { return false; }

    /** By default every parameter index is a constant of that value: named constants then stand
        for the parameter of the same index. */
    virtual bool getConstant (int index, int& value) const noexcept
    {
        if (index < getNumParameters())
        {
            value = index;
            return true;
        }

        return false;
    }

    virtual bool getConstant (int /*index*/, float& /*value*/) const noexcept { return false; }

    /** Writes a name the way getConstantId() promises. */
    static void copyConstantName (const char* source, char* name, int& size) noexcept
    {
        constexpr size_t capacity = 64;
        const auto length = ::strnlen (source, capacity - 1);
        std::memcpy (name, source, length);
        name[length] = 0;
        size = static_cast<int> (length);
    }
};

} // namespace vezu
