/*
 * Calls the math methods through callApi and compares the text that describe makes of each result,
 * so a change from int to double fails as surely as a wrong number. Methods with a second form
 * over ScriptNumber are run both ways and must agree, first over a grid of values and then in
 * small scripts. Range conversions are tried with script objects, read by property name, and with
 * native objects, whose floats are read by layout hash.
 */
#include "BuiltinTestSupport.h"
#include "scripting/eval/EvalTestSupport.h"
#include "scripting/builtins/ValueRangeReader.h"

namespace vezu::test
{

using builtins::MathClass;

namespace
{
juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    return o;
}

// A native range object for the tests: the hash tells the reader how to take the floats, which lie
// in one packed block.
struct FixedLayout : public juce::ReferenceCountedObject, public builtins::FixedLayoutData
{
    FixedLayout (juce::uint32 h, std::vector<float> d) : hash (h), data (std::move (d)) {}

    juce::uint32 getLayoutHash() const override { return hash; }
    const void* getLayoutData() const override { return data.data(); }
    // The size is in bytes: five floats give 20, not 5.
    size_t getLayoutDataSize() const override { return data.size() * sizeof (float); }
    juce::String toJSONText() const override { return "{\"a\": 1}"; }

    juce::uint32 hash;
    std::vector<float> data;
};
} // namespace

// Rounding takes ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The order of min's
// arguments matters with nan: min(nan, 1) is nan, while min(1, nan) is 1, as a comparison with nan
// is false and the first argument then stays.
TEST (MathClass, MethodsGiveTheirResultsWithTheirValueKinds)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Each row holds a method, its arguments and the described result. abs of the smallest int
    // stays -2147483648, as its positive counterpart does not fit an int. fmod keeps the sign of
    // the dividend, so -7 and 5 give -2, while wrap moves that up by 5 to 3. A step takes a range
    // value down: 0.5 of 0 to 10 is 5, and a step of 3 leaves 3. An argument that to0To1 cannot
    // read as a range hands the value back, so 0.3 stays 0.3.
    const std::tuple<const char*, juce::Array<juce::var>, const char*> cases[] = {
        { "abs", { -3 }, "int 3" },
        { "abs", { -3.5 }, "double 3.5" },
        { "abs", { true }, "double 1" },
        { "abs", { std::numeric_limits<int>::min() }, "int -2147483648" },
        { "round", { 2.5 }, "int 2" },
        { "round", { 3.5 }, "int 4" },
        { "round", { -0.5 }, "int 0" },
        { "round", { -2.5 }, "int -2" },
        { "round", { 7 }, "int 7" },
        { "round", { "2.7" }, "int 3" },
        { "min", { 2, 3.5 }, "double 2" },
        { "min", { 2, 3 }, "int 2" },
        { "min", { nan, 1 }, "double nan" },
        { "min", { 1, nan }, "double 1" },
        { "max", { 2, 3 }, "int 3" },
        { "max", { 2, 3.5 }, "double 3.5" },
        { "range", { 15, 0, 10 }, "int 10" },
        { "range", { -1, 0, 10 }, "int 0" },
        { "range", { 0.5, 1, 2 }, "double 1" },
        { "range", { 1.5, 1, 2 }, "double 1.5" },
        { "randInt", { 5, 5 }, "int 5" },
        { "randInt", { 5, 1 }, "int 5" },
        { "sign", { -0.0 }, "double 0" },
        { "sign", { -7 }, "int -1" },
        { "sign", { 0 }, "int 0" },
        { "sign", { 2.5 }, "double 1" },
        { "sign", { nan }, "double 0" },
        { "toDegrees", { 3.141592653589793 }, "double 180" },
        { "toRadians", { 180 }, "double 3.141593" },
        { "sin", { 0 }, "double 0" },
        { "exp", { 0 }, "double 1" },
        { "log10", { 1000 }, "double 3" },
        { "pow", { 2, 10 }, "double 1024" },
        { "sqr", { 3 }, "double 9" },
        { "sqrt", { -1 }, "double nan" },
        { "ceil", { 1.2 }, "double 2" },
        { "floor", { -1.2 }, "double -2" },
        { "fmod", { -7, 5 }, "double -2" },
        { "fmod", { 1, 0 }, "double nan" },
        { "smoothstep", { 0.5, 0, 1 }, "double 0.5" },
        { "smoothstep", { 0.5, 1, 1 }, "double 0" },
        { "smoothstep", { 7, 1, 1 }, "double 0" },
        { "smoothstep", { 2, 0, 1 }, "double 1" },
        { "smoothstep", { -2, 0, 1 }, "double 0" },
        { "smoothstep", { 0.5, 0, juce::var::undefined() }, "double 0" },
        { "smoothstep", { 0.5, array ({}), 1 }, "double 0" },
        { "wrap", { 7, 5 }, "double 2" },
        { "wrap", { -7, 5 }, "double 3" },
        { "wrap", { -1, 5 }, "double 4" },
        { "wrap", { -5, 5 }, "double 0" },
        { "wrap", { nan, 5 }, "double nan" },
        { "wrap", { 3, 0 }, "double nan" },
        { "skew", { 0, 1, 0.5 }, "double 1" },
        { "skew", { 20, 20000, 1000 }, "double 0.229905" },
        { "isinf", { -inf }, "bool true" },
        { "isinf", { 1e308 }, "bool false" },
        { "isnan", { nan }, "bool true" },
        { "isnan", { "x" }, "bool false" },
        { "sanitize", { 1e-310 }, "double 0" },
        { "sanitize", { 1e-300 }, nullptr },
        { "sanitize", { inf }, "double 0" },
        { "sanitize", { nan }, "double 0" },
        { "sanitize", { -2.5 }, "double -2.5" },
        { "to0To1", { 50, objectWith ({ { "min", 0 }, { "max", 100 } }) }, "double 0.5" },
        { "from0To1", { 0.5, objectWith ({ { "min", 0 }, { "max", 100 }, { "middlePosition", 10 } }) }, "double 10" },
        { "from0To1",
          { 0.25, objectWith ({ { "MinValue", 0 }, { "MaxValue", 1 }, { "Inverted", true } }) },
          "double 0.75" },
        { "from0To1", { 0.5, objectWith ({ { "MinValue", 0 }, { "MaxValue", 10 }, { "StepSize", 3 } }) }, "double 3" },
        { "to0To1", { 3, objectWith ({ { "Start", 0 }, { "End", 10 }, { "StepSize", 2 } }) }, "double 0.2" },
        { "to0To1", { 25, objectWith ({ { "Start", 0 }, { "End", 100 }, { "Skew", 0.5 } }) }, "double 0.5" },
        { "to0To1", { 0.3, 7 }, "double 0.3" },
        { "to0To1", { 0.3, array ({ 0, 10 }) }, "double 0.3" },
        { "to0To1", { 0.3, objectWith ({ { "something", 10 } }) }, "double 0.3" },
    };

    MathClass math;

    for (const auto& [name, arguments, expected] : cases)
    {
        const auto result = describe (callApi (math, name, arguments));

        // A row without an expected text is called but not compared here. Its value is checked
        // exactly after the loop, since describe shortens digits, as the 3.141593 above shows.
        if (expected != nullptr)
        {
            EXPECT_EQ (result, expected) << name << " " << describe (juce::var (arguments));
        }
    }

    // 1e-310 lies below the smallest normal double and became 0 above; 1e-300 is still a normal
    // number and has to come back unchanged.
    EXPECT_EQ ((double) callApi (math, "sanitize", { 1e-300 }), 1e-300);
    // Comparing with == cannot tell -0.0 from 0.0, so the sign bit is read.
    EXPECT_EQ (std::signbit ((double) callApi (math, "sanitize", { -0.0 })), false) << "-0.0 gives +0.0";
}

TEST (MathClass, NumberFormsGiveWhatTheVarFormsGive)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // The grid holds ints at both limits, int64 values of which one fits an int and one does not,
    // a negative zero, a number below the normal range, nan and both infinities.
    const juce::var values[] = { 0,
                                 -3,
                                 7,
                                 std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(),
                                 (juce::int64) 50000000000LL,
                                 (juce::int64) -3,
                                 2.5,
                                 -2.5,
                                 -0.0,
                                 0.5,
                                 3.0,
                                 1e308,
                                 1e-310,
                                 nan,
                                 inf,
                                 -inf };
    constexpr int numValues = (int) std::size (values);

    MathClass math;
    int numForms = 0;

    for (const auto& name : math.argumentOnlyMethods)
    {
        int slot = -1, numArguments = -1;
        ASSERT_TRUE (math.findFunction (name, slot, numArguments));
        const auto form = math.findNumberForm (numArguments, slot);

        if (form == nullptr)
            continue;

        ++numForms;
        int count = 1;

        for (int i = 0; i < numArguments; ++i)
            count *= numValues;

        for (int k = 0; k < count; ++k)
        {
            juce::Array<juce::var> arguments;
            ScriptNumber numbers[builtins::NumberForms::maxFormArguments];

            // k is read as a number in base 17, the count of values, whose digits pick the
            // arguments, lowest first. With two arguments, k = 20 gives 20 % 17 = 3 and then 20 /
            // 17 = 1, so the smallest int and -3.
            for (int i = 0, rest = k; i < numArguments; ++i, rest /= numValues)
            {
                arguments.add (values[rest % numValues]);
                numbers[i] = ScriptNumber::fromVar (arguments.getLast());
                // A form is to be called only with arguments that takesArgument accepts, so this
                // must hold before form is run.
                ASSERT_TRUE (builtins::NumberForms::takesArgument (numbers[i]));
            }

            const auto expected = ScriptNumber::fromVar (callApi (math, name.toString(), arguments));
            const auto got = form (numbers);
            const auto context = name.toString() + " " + describe (juce::var (arguments));

            // The kind decides which field holds the value, so a mismatch ends the test before the
            // values are compared.
            ASSERT_EQ ((int) got.kind, (int) expected.kind) << context;

            if (got.isFloating())
            {
                juce::uint64 a, b;
                // The bits are compared and not the numbers, so 0.0 against -0.0 fails. Two nans
                // pass whatever their bits, as nan never equals itself.
                std::memcpy (&a, &got.d, sizeof (a));
                std::memcpy (&b, &expected.d, sizeof (b));
                EXPECT_TRUE (a == b || (std::isnan (got.d) && std::isnan (expected.d))) << context;
            }
            else
            {
                EXPECT_EQ (got.i, expected.i) << context;
            }
        }
    }

    // argumentOnlyMethods has 37 names, so three of them have no number form and are skipped
    // above. The count keeps that skip from hiding a form that is no longer found.
    EXPECT_EQ (numForms, 34) << "every method over numbers alone";
}

TEST (MathClass, CallsWithArgumentsNoNumberFormTakesGiveTheVarFormsResults)
{
    // Each call as written (the number form's path, handing over to the var form at the first
    // argument it does not take) and through the method as a value (the var form alone).
    const char* const calls[] = { "max(\"3\", 2)",     "max(2, \"3\")", "max(2.5, true)",
                                  "abs(undefined)",    "abs(h)",        "range(5, \"1\", 3)",
                                  "range(5, 1, [3])",  "pow(2, n)",     "min(h, 1)",
                                  "fmod(7.5, \"2\")",  "skew(1, 2, o)", "isnan(\"x\")",
                                  "abs(sin(0.5) - 1)", "max(4, 1 + 2)" };

    for (const auto* call : calls)
    {
        const juce::String text (call);
        const auto name = text.upToFirstOccurrenceOf ("(", false, false);
        const auto setUp = juce::String ("var h; var n = null; var o = {}; var s = Math.sin; ");
        const auto direct = setUp + "var r = Math." + text.replace ("sin(", "Math.sin(") + ";";
        // For abs(sin(0.5) - 1) the script reads var f = Math.abs; var r = f(s(0.5) - 1), so the
        // inner call goes through a value too. The closing semicolon is added where the script is
        // run.
        const auto asValue = setUp + "var f = Math." + name + "; var r = f(" +
                             text.fromFirstOccurrenceOf ("(", false, false).replace ("sin(", "s(");

        EvalFixture first, second;
        first.data().addApiClass (new MathClass());
        second.data().addApiClass (new MathClass());
        const auto got = first.run (direct);
        // Without this check, two runs that fail with the same error would count as agreement.
        EXPECT_FALSE (got.startsWith ("error")) << direct << ": " << got;
        EXPECT_EQ (got, second.run (asValue + ";")) << call;
    }
}

// a and b write their letter to log when they are evaluated. The four calls must add ab, ab, aba
// and aba, which makes abababaaba; an argument evaluated again when a call changes to the var form
// would add a letter too many.
TEST (MathClass, CallsEvaluateEachArgumentOnceInOrderOnEitherPath)
{
    EvalFixture f;
    f.data().addApiClass (new MathClass());
    EXPECT_EQ (f.run ("var log = \"\"; function a(v) { log = log + \"a\"; return v; }"
                      " function b(v) { log = log + \"b\"; return v; }"
                      " var x = [Math.max(a(1), b(2.5)), Math.max(a(1), b(\"7\")), Math.range(a(1.5), b(true), a(3)),"
                      " Math.range(a(\"9\"), b(1), a(3))]; var r = [x, log];"),
               "array [array [double 2.5, double 7, double 1.5, double 3], string abababaaba]");
}

TEST (MathClass, RandomNumbersStayInTheirRanges)
{
    MathClass math;

    for (int i = 0; i < 1000; ++i)
    {
        const auto r = (double) callApi (math, "random");
        EXPECT_TRUE (r >= 0.0 && r < 1.0);

        const auto n = callApi (math, "randInt", { 0, 2 });
        EXPECT_TRUE (n.isInt() && ((int) n == 0 || (int) n == 1));
    }

    // The extremes of the generator output reach both ends, and no more.
    EXPECT_EQ (MathClass::randIntFrom (-3, 3, 0), -3);
    EXPECT_EQ (MathClass::randIntFrom (-3, 3, 0xffffffffu), 2);
    // The distance between these ends is 4294967295, more than an int holds, so the span must not
    // be computed in int arithmetic.
    EXPECT_EQ (MathClass::randIntFrom (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0xffffffffu),
               std::numeric_limits<int>::max() - 1);
}

TEST (MathClass, ConstantsAndConstantFoldableMethods)
{
    MathClass math;
    const std::pair<const char*, double> constants[] = {
        { "PI", 3.141592653589793 },       { "E", 2.718281828459045 },       { "SQRT2", 1.4142135623730951 },
        { "SQRT1_2", 0.7071067811865476 }, { "LN2", 0.6931471805599453 },    { "LN10", 2.302585092994046 },
        { "LOG2E", 1.4426950408889634 },   { "LOG10E", 0.4342944819032518 },
    };

    ASSERT_EQ (math.getNumConstants(), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (math.getConstantName (i).toString(), constants[i].first);
        EXPECT_DOUBLE_EQ ((double) math.getConstantValue (i), constants[i].second);
    }

    EXPECT_EQ (math.getObjectTypeName().toString(), "Math");
    EXPECT_EQ (math.argumentOnlyMethods.size(), 37);
    // random and randInt draw from a generator, so their result does not follow from the
    // arguments; taken as a constant, one number would be repeated.
    EXPECT_FALSE (math.argumentOnlyMethods.contains ("random"));
    EXPECT_FALSE (math.argumentOnlyMethods.contains ("randInt"));
    EXPECT_TRUE (math.argumentOnlyMethods.contains ("sanitize"));
}

// The conversions are the engine's value range's, so a value on a step stays on it (the binary
// remainder of 6 by 0.1 would take a whole step off); the range object is read as written.
TEST (MathClass, RangeConversionsAreTheEnginesValueRanges)
{
    const auto tenthSteps = objectWith ({ { "MinValue", 0 }, { "MaxValue", 10 }, { "StepSize", 0.1 } });

    // 6.05 lies between the steps 6.0 and 6.1 and goes down to 6.0, which is 0.6 of the range.
    // With the ends 10 and 0, 2.5 gives (2.5 - 10) / (0 - 10) = 0.75.
    const std::tuple<const char*, juce::Array<juce::var>, const char*> cases[] = {
        { "from0To1", { 0.6, tenthSteps }, "double 6" },
        { "to0To1", { 6, tenthSteps }, "double 0.6" },
        { "to0To1", { 6.05, tenthSteps }, "double 0.6" },
        // Ends above one another stay so, and no step is limited to 1.
        { "to0To1", { 2.5, objectWith ({ { "MinValue", 10 }, { "MaxValue", 0 } }) }, "double 0.75" },
        { "from0To1", { 0.5, objectWith ({ { "Start", 0 }, { "End", 10 }, { "StepSize", 4 } }) }, "double 4" },
    };

    MathClass math;

    for (const auto& [name, arguments, expected] : cases)
        EXPECT_EQ (describe (callApi (math, name, arguments)), expected) << name << " " << (double) arguments[0];
}

TEST (MathClass, FixedLayoutObjectsGiveTheirRanges)
{
    struct Case
    {
        // Selects how the floats are read: the third of three floats is a skew, a middle position
        // or an interval, depending on the hash.
        juce::uint32 hash;
        std::vector<float> data;
        double value;
        double expectedTo0To1;
    };

    // Worked from the rows: inverted, 2 of 10 gives 1 - 0.2 = 0.8; with a skew of 0.5, 25 of 100
    // gives 0.25 to the power 0.5, which is 0.5; with an interval of 2, 3 goes down to 2 and gives
    // 0.2.
    const Case cases[] = {
        { 0x47F98D7Fu, { 0.0f, 10.0f, 1.0f, 0.0f, 0.0f }, 5.0, 0.5 },
        { 0xD35F0993u, { 0.0f, 10.0f, 1.0f, 0.0f, 1.0f }, 2.0, 0.8 },    // inverted
        { 0xAB6A7484u, { 0.0f, 100.0f, 10.0f, 0.0f, 0.0f }, 10.0, 0.5 }, // middle position
        { 0x7F7B7A55u, { 0.0f, 100.0f, 0.5f }, 25.0, 0.5 },
        { 0xDDB21FBBu, { 0.0f, 4.0f, 1.0f }, 1.0, 0.25 },
        { 0x578D4868u, { 0.0f, 100.0f, 10.0f }, 10.0, 0.5 },
        { 0x5FF76414u, { 0.0f, 10.0f, 2.0f }, 3.0, 0.2 }, // interval
        { 0xA2903FC5u, { 0.0f, 10.0f, 0.0f }, 3.0, 0.3 },
        { 0xBCDEF417u, { 10.0f, 20.0f, 0.0f }, 15.0, 0.5 },
    };

    MathClass math;

    for (const auto& c : cases)
    {
        const juce::var range (new FixedLayout (c.hash, c.data));
        EXPECT_NEAR ((double) callApi (math, "to0To1", { c.value, range }), c.expectedTo0To1, 1e-6)
            << std::hex << c.hash;
    }

    // The first object has a hash that is in no row above, the second a hash from the first row
    // with one float where that row has five.
    for (const auto& unknown :
         { new FixedLayout (0x12345678u, { 0.0f, 1.0f, 1.0f }), new FixedLayout (0x47F98D7Fu, { 0.0f }) })
    {
        const juce::var range (unknown);

        try
        {
            callApi (math, "from0To1", { 0.5, range });
            ADD_FAILURE() << "no error";
        }
        catch (const juce::String& message)
        {
            EXPECT_EQ (message, "unknown type layout {\"a\": 1}");
        }
    }
}

} // namespace vezu::test
