// A stand-in for the external ONNX runtime library: the loader's entry points with behaviour the
// tests can steer through the model bytes ("fail-run", "silent-error", "long-error"), and counters the tests
// read back. Built once with every export and once without "runModel".

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Model
{
    std::string bytes, error;
    std::vector<float> outputs;
};

// A failed load returns no model to hold its error, so the text waits here until getError is
// called with a null model.
std::string lastLoadError;
// Nothing here sets these back to zero, so they add up over all models.
int numDestroyed = 0, numRuns = 0;

// Cuts the text at 2047 bytes and ends it with a zero, so the buffer needs room for 2048; a
// 3000-byte text gives a length of 2047, the zero not counted. The result is false because
// getError passes it on, where false means there is an error.
bool copyError (const std::string& text, char* buffer, std::uint64_t* length)
{
    const auto n = text.size() < 2047 ? text.size() : 2047;
    std::memcpy (buffer, text.data(), n);
    buffer[n] = 0;
    *length = n;
    return false;
}
} // namespace

extern "C"
{
    __attribute__ ((visibility ("default"))) void* loadModel (const void* data, std::uint64_t numBytes)
    {
        if (numBytes == 0)
        {
            lastLoadError = "the model is empty";
            return nullptr;
        }

        lastLoadError.clear();
        // The bytes are copied, and the caller owns the model until destroyModel.
        return new Model{ std::string (static_cast<const char*> (data), (size_t) numBytes), {}, {} };
    }

#ifndef VEZU_NO_RUN_MODEL
    __attribute__ ((visibility ("default"))) bool runModel (void* m, const void* png, std::uint64_t numBytes,
                                                            std::uint64_t numOutputs, bool flag)
    {
        auto* model = static_cast<Model*> (m);
        // Counted before the checks, so failed runs count too.
        ++numRuns;
        model->error.clear();

        if (model->bytes == "fail-run")
        {
            model->error = "the run failed";
            return false;
        }

        // The size is tested first so that memcmp can't read past a shorter input.
        if (numBytes < 8 || std::memcmp (png, "\x89PNG\r\n\x1a\n", 8) != 0)
        {
            model->error = "not a PNG image";
            return false;
        }

        // Three outputs with the flag set become 0.5, 1.5 and 2.5. A failed run returns earlier
        // and keeps the previous outputs.
        model->outputs.assign ((size_t) numOutputs, 0.0f);
        for (size_t i = 0; i < model->outputs.size(); ++i)
            model->outputs[i] = (float) i + (flag ? 0.5f : 0.0f);
        return true;
    }
#endif

    __attribute__ ((visibility ("default"))) void getOutput (void* m, float* outputs)
    {
        auto* model = static_cast<Model*> (m);
        // Writes as many values as the last successful run was asked for, none before one.
        for (size_t i = 0; i < model->outputs.size(); ++i)
            outputs[i] = model->outputs[i];
    }

    __attribute__ ((visibility ("default"))) bool getError (void* m, char* buffer, std::uint64_t* length)
    {
        auto* model = static_cast<Model*> (m);

        if (model == nullptr)
            return lastLoadError.empty() ? true : copyError (lastLoadError, buffer, length);

        // Reports an error but leaves buffer and length untouched.
        if (model->bytes == "silent-error")
            return false;

        // Fills the whole buffer without an end and claims far more.
        if (model->bytes == "long-error")
        {
            std::memset (buffer, 'x', 2048);
            *length = 1u << 20;
            return false;
        }

        return model->error.empty() ? true : copyError (model->error, buffer, length);
    }

    __attribute__ ((visibility ("default"))) void destroyModel (void* m)
    {
        // Counts calls, including one with null.
        ++numDestroyed;
        delete static_cast<Model*> (m);
    }

    __attribute__ ((visibility ("default"))) int testNumDestroyed()
    {
        return numDestroyed;
    }

    __attribute__ ((visibility ("default"))) int testNumRuns()
    {
        return numRuns;
    }
}
