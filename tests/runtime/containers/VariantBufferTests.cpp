// Sample buffers held by script values: checked access, in-place arithmetic, views, the factory's
// pool of views and the text and NaN guards.

#include "runtime/containers/VariantBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using vezu::VariantBuffer;

namespace
{
// Buffer errors are thrown as plain juce::String values, so the message itself is caught and
// returned for comparison. An exception of another type passes through and fails the test, and the
// fixed "no error" text makes a missing throw show up as a mismatch.
juce::String errorOf (const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const juce::String& e)
    {
        return e;
    }

    return "no error";
}

// Calls a method the way a script does: it is looked up as a property and run with object as its
// this-object. The object must be a DynamicObject that has the method, since neither is checked
// here.
juce::var call (const juce::var& object, const char* method, juce::Array<juce::var> args = {})
{
    auto* d = object.getDynamicObject();
    // NativeFunctionArgs keeps only a pointer to the arguments, so args is taken by value and
    // lives until the call returns.
    juce::var::NativeFunctionArgs a (object, args.getRawDataPointer(), args.size());
    return d->getProperty (method).getNativeFunction() (a);
}
} // namespace

TEST (VariantBuffer, AccessOutsideTheSamplesThrowsItsDescription)
{
    VariantBuffer b (4);
    // Taken once while all samples are 0. The rejected accesses below change nothing, so the same
    // text prefixes each of their errors.
    const auto description = b.getDebugDescription();
    EXPECT_EQ (description, "Buffer (size: 4), Max: 0.000, RMS: 0.000");

    // Index 4 is the first one past a buffer of four samples, and -1 the first one before it.
    EXPECT_EQ (errorOf ([&] { b.setSample (4, 1.0f); }), description + " Error: Invalid set sample index: 4");
    EXPECT_EQ (errorOf ([&] { b.setSample (-1, 1.0f); }), description + " Error: Invalid set sample index: -1");
    EXPECT_EQ (errorOf ([&] { b.getSampleAsVar (4); }), description + " Error: Invalid get sample index: 4");
    EXPECT_EQ (errorOf ([&] { b.getSampleRef (9); }), description + " Error: Invalid sample index: 9");

    // Values that would spoil later processing are stored as 0 by setSample, the smallest denormal
    // included.
    for (float odd : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::denorm_min() })
    {
        b.setSample (0, odd);
        EXPECT_EQ (b.getReadPointer()[0], 0.0f);
    }

    // A negative size counts as 0, and an empty buffer leaves the level figures out of its
    // description.
    VariantBuffer empty (-5);
    EXPECT_EQ (empty.size(), 0);
    EXPECT_EQ (empty.getDebugDescription(), "Buffer (size: 0)");
}

TEST (VariantBuffer, ArithmeticNamesTheSizeInItsErrors)
{
    // Eight samples against four and sixteen: a shorter operand is refused, a longer one is
    // accepted. The multiplyBy message names the argument's size, 4, while the others name 8, the
    // size of a.
    VariantBuffer a (8), shorter (4), longer (16);
    shorter.fill (2.0f);
    longer.fill (3.0f);

    EXPECT_EQ (errorOf ([&] { a.multiplyBy (shorter); }), "second buffer too small: 4");
    EXPECT_EQ (errorOf ([&] { a.add (shorter); }), "second buffer too small: 8");
    EXPECT_EQ (errorOf ([&] { a.subtract (shorter); }), "second buffer too small: 8");
    EXPECT_EQ (errorOf ([&] { a.copyFrom (shorter); }), "second buffer too small: 8");
    EXPECT_EQ (errorOf ([&] { a.copyInto (shorter); }), "destination buffer too small: 8");

    // Only the eight samples that fit are copied, so index 7 is the last one written.
    a.copyFrom (longer);
    EXPECT_EQ (a.getReadPointer()[7], 3.0f);

    // An infinite scalar leaves the sample at 3.0, as if 0 had been added, and the doubling below
    // then gives 6.0.
    a.add (std::numeric_limits<float>::infinity());
    EXPECT_EQ (a.getReadPointer()[0], 3.0f);
    a.multiplyBy (2.0f);
    EXPECT_EQ (a.getReadPointer()[0], 6.0f);
    // The unsanitised fill is the one way shown here to get infinity into the samples.
    a.fillUnsanitised (std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isinf (a.getReadPointer()[0]));
}

TEST (VariantBuffer, ViewsStayInsideAndKeepTheirSourceAlive)
{
    VariantBuffer::Ptr source (new VariantBuffer (100));
    // Sample i holds i + 1, so the first sample of a view reveals its real offset: offset 10 must
    // show 11.
    for (int i = 0; i < 100; ++i)
        source->setSample (i, (float) i + 1.0f);

    struct Case
    {
        // A count of -1 means up to the end: offset 10 gives 100 - 10 = 90. A count of 50 at
        // offset 95 is cut to 5, offset -3 is moved to 0 with its count of 2 kept, and offset 200
        // gives an empty view.
        int offset, count, expectedSize;
        float firstSample;
    };

    for (const auto& c : { Case{ 10, -1, 90, 11.0f }, Case{ 10, 5, 5, 11.0f }, Case{ 95, 50, 5, 96.0f },
                           Case{ -3, 2, 2, 1.0f }, Case{ 200, -1, 0, 0.0f } })
    {
        VariantBuffer view (0);
        view.referToBuffer (*source, c.offset, c.count);
        EXPECT_EQ (view.size(), c.expectedSize) << c.offset << " " << c.count;

        // An empty view has no first sample to read.
        if (c.expectedSize > 0)
        {
            EXPECT_EQ (view.getReadPointer()[0], c.firstSample);
        }
    }

    VariantBuffer::Ptr view (new VariantBuffer (0));
    view->referToBuffer (*source, 10);
    // Views share memory with their source, so index 0 of this view is index 10 of the source.
    view->setSample (0, -1.0f);
    EXPECT_EQ (source->getReadPointer()[10], -1.0f);

    // The test drops its own reference here, so the read below is valid only because the view
    // holds a counted one. Index 89 of the view is sample 99 of the source, which holds 100.
    source = nullptr; // the view holds it
    EXPECT_EQ (view->getReadPointer()[89], 100.0f);
}

TEST (VariantBuffer, FactoryLendsAtMostSixtyFourViews)
{
    juce::var factory (new VariantBuffer::Factory());
    juce::var source (new VariantBuffer (16));

    // Each stored var keeps its pooled view referenced. Without this array every view would be
    // free again at once and the pool would never run out.
    juce::Array<juce::var> views;

    for (int i = 0; i < VariantBuffer::Factory::poolSize; ++i)
        views.add (call (factory, "referTo", { source }));

    EXPECT_EQ (errorOf ([&] { call (factory, "referTo", { source }); }), "Buffer stack size reached!");

    // Kept only to compare addresses. Removing the array entry drops the last outside reference,
    // which makes this the one free view, so the next referTo must hand it out again.
    auto* released = views[5].getObject();
    views.remove (5);
    auto again = call (factory, "referTo", { source, 4, 2 });
    EXPECT_EQ (again.getObject(), released);
    EXPECT_EQ (VariantBuffer::fromVar (again)->size(), 2);

    // All views are lent out again at this point, so getting this message shows that the argument
    // is checked before the pool.
    EXPECT_EQ (errorOf ([&] { call (factory, "referTo", { 5 }); }), "Referenced object is not a buffer");
    EXPECT_EQ (errorOf (
                   [&]
                   {
                       // The factory's own method is called with a plain object as this-object,
                       // which throws instead of answering a default.
                       juce::var other (new juce::DynamicObject());
                       juce::var::NativeFunctionArgs a (other, &source, 1);
                       factory.getDynamicObject()->getProperty ("referTo").getNativeFunction() (a);
                   }),
               "Factory Object is wrong");

    // create takes exactly one argument; with two it answers an empty buffer, not one of 3
    // samples.
    EXPECT_EQ (VariantBuffer::fromVar (call (factory, "create", { 3, 4 }))->size(), 0);
    EXPECT_EQ (VariantBuffer::fromVar (call (factory, "create", { 3 }))->size(), 3);
}

TEST (VariantBuffer, TextFormsAndGuards)
{
    juce::var b (new VariantBuffer (512));
    EXPECT_EQ (juce::JSON::toString (b, true), "buffer[512]");

    // More characters than samples, and an empty buffer, both finish.
    EXPECT_EQ (call (b, "toCharString", { 100000 }).toString().length(), 1024);
    EXPECT_EQ (call (juce::var (new VariantBuffer (0)), "toCharString").toString(), "");

    // Methods on something that is not a buffer return their defaults.
    juce::var notABuffer (new juce::DynamicObject());
    juce::var::NativeFunctionArgs a (notABuffer, nullptr, 0);
    auto* d = b.getDynamicObject();
    EXPECT_EQ ((int) d->getProperty ("indexOfPeak").getNativeFunction() (a), 0);
    EXPECT_EQ (d->getProperty ("getPeakRange").getNativeFunction() (a).size(), 2);
    EXPECT_TRUE (d->getProperty ("trim").getNativeFunction() (a).isVoid());

    // A single NaN clears the whole left channel, its good samples included, while the right one
    // keeps its values.
    float left[4] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f };
    float right[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float* channels[] = { left, right };
    VariantBuffer::clearNaNChannels (channels, 2, 4);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (right[0], 1.0f);
}

TEST (VariantBuffer, MethodsCalledOnSomethingElseReturnTheirDefaults)
{
    // A method value can be called with another this-object: it answers its default, not an error.
    juce::var buffer (new VariantBuffer (4));
    auto* methods = buffer.getDynamicObject();
    const juce::var notABuffer (new juce::DynamicObject());

    struct Case
    {
        const char* method;
        // An empty initialiser is a void var, which stands for no return value and differs from
        // the int 0.
        juce::var expected;
    };

    const Case cases[] = {
        { "normalise", 0 },    { "toCharString", {} }, { "detectPitch", 0 }, { "applyMedianFilter", {} },
        { "decompose", {} },   { "indexOfPeak", 0 },   { "toBase64", 0 },    { "fromBase64", 0 },
        { "getMagnitude", 0 }, { "getRMSLevel", 0 },   { "trim", {} },       { "getSlice", {} },
        { "resample", {} },
    };

    juce::var args[] = { 1, 2 };

    for (const auto& c : cases)
    {
        // Runs each method without arguments and with two, so the outcome is the same whichever
        // check comes first, argument count or this-object.
        for (int numArgs : { 0, 2 })
        {
            juce::var::NativeFunctionArgs a (notABuffer, args, numArgs);
            const auto result = methods->getProperty (c.method).getNativeFunction() (a);
            // Voidness is compared as well as the value, so that 0 cannot pass for a void default,
            // or the other way round.
            EXPECT_TRUE (result.isVoid() == c.expected.isVoid() && result == c.expected)
                << c.method << " with " << numArgs << " arguments gave " << result.toString();
        }
    }

    // Without a start there is no crossing, buffer or not.
    for (const auto& [numArgs, expected] : { std::pair{ 0, -1 }, std::pair{ 2, 0 } })
    {
        juce::var::NativeFunctionArgs z (notABuffer, args, numArgs);
        const auto result = methods->getProperty ("getNextZeroCrossing").getNativeFunction() (z);
        // The type is checked first because casting a void result to int would also give 0.
        EXPECT_TRUE (result.isInt());
        EXPECT_EQ ((int) result, expected) << numArgs;
    }

    juce::var::NativeFunctionArgs a (notABuffer, args, 2);
    const auto range = methods->getProperty ("getPeakRange").getNativeFunction() (a);
    // Indexing below needs an array, so the test stops here if it is none.
    ASSERT_TRUE (range.isArray());
    EXPECT_EQ (range.size(), 2);
    EXPECT_EQ ((double) range[0], 0.0);
    EXPECT_EQ ((double) range[1], 0.0);
}
