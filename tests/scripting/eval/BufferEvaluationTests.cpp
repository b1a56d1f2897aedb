// Buffer arithmetic, copies and fills, their size errors, sample access and the buffer lock.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace vezu::test
{

namespace
{
// Scripts run arithmetic, copies, fills and sample access on native buffers, and the tests then
// read the samples directly. A table covers the operators: each row sets the size and start value
// of buffers a and b, runs one script, and states its result and the samples left behind. The
// separate tests cover copied infinities, text operands, the cleared mark, out-of-range samples,
// iteration and locking. Buffers are added to the fixture before the script that names them runs.
struct BufferCase
{
    const char* name;
    int sizeA;
    float valueA;
    int sizeB;
    float valueB;
    const char* code;
    const char* expected; // the script's r
    float expectedA0;     // a's first sample afterwards
    float expectedB0;     // b's first sample afterwards
};

class BufferOperations : public ::testing::TestWithParam<BufferCase>
{
};

TEST_P (BufferOperations, ChangeTheBuffersInPlace)
{
    EvalFixture f;
    const auto& c = GetParam();
    auto& a = f.addBuffer ("a", c.sizeA, c.valueA);
    auto& b = f.addBuffer ("b", c.sizeB, c.valueB);
    a.getWritePointer();
    b.getWritePointer();

    EXPECT_EQ (f.run (c.code), c.expected) << c.name;
    EXPECT_FLOAT_EQ (a.getReadPointer()[0], c.expectedA0) << c.name;
    // The last sample must match the first, which shows that the operation covered a to its end
    // or, after an error, left both ends alone.
    EXPECT_FLOAT_EQ (a.getReadPointer()[c.sizeA - 1], c.expectedA0) << c.name;
    EXPECT_FLOAT_EQ (b.getReadPointer()[0], c.expectedB0) << c.name;
}

// Operators work on a itself: 1 + 2 leaves 3 in a and 2 in b. Copying with >> accepts a longer
// destination, 8 into 16, while << refuses unequal sizes either way. Messages are compared in
// full, and the number in them differs: for 512 and 256 samples, + and - report 512 but * reports
// 256. Rows that expect an error repeat the start values, since a refused operation must change
// nothing.
const BufferCase bufferCases[] = {
    { "buffer plus buffer", 512, 1.0f, 512, 2.0f, "var r = a + b;", "buffer", 3.0f, 2.0f },
    { "buffer minus buffer", 512, 1.0f, 512, 2.0f, "var r = a - b;", "buffer", -1.0f, 2.0f },
    { "buffer times buffer", 512, 3.0f, 512, 2.0f, "var r = a * b;", "buffer", 6.0f, 2.0f },
    { "a longer second buffer is used up to the first's size", 256, 1.0f, 512, 2.0f, "a += b; var r = a;", "buffer",
      3.0f, 2.0f },
    { "plus a scalar", 8, 1.0f, 8, 0.0f, "var r = a + 0.5;", "buffer", 1.5f, 0.0f },
    { "minus a scalar", 8, 1.0f, 8, 0.0f, "var r = a - 0.25;", "buffer", 0.75f, 0.0f },
    { "times zero silences", 8, 1.0f, 8, 0.0f, "var r = a * 0;", "buffer", 0.0f, 0.0f },
    { "times one leaves it", 8, 0.7f, 8, 0.0f, "var r = a * 1;", "buffer", 0.7f, 0.0f },
    { "an infinity is added as zero", 8, 1.0f, 8, 0.0f, "var r = a + (0 / 0);", "buffer", 1.0f, 0.0f },
    { "fill with <<", 8, 1.0f, 8, 0.0f, "var r = a << 0.5;", "buffer", 0.5f, 0.0f },
    { "fill with >>", 8, 1.0f, 8, 0.0f, "var r = 0.5 >> a;", "double 0.5", 0.5f, 0.0f },
    { "copy with >>", 8, 0.25f, 16, 0.0f, "var r = a >> b;", "buffer", 0.25f, 0.25f },
    { "copy with <<", 8, 0.0f, 8, 0.75f, "var r = a << b;", "buffer", 0.75f, 0.75f },
    { "a number on the left gives void", 8, 1.0f, 8, 2.0f, "var r = 1 + b;", "void", 1.0f, 2.0f },
    { "second buffer too small for +", 512, 1.0f, 256, 2.0f, "var r = a + b;", "error: second buffer too small: 512",
      1.0f, 2.0f },
    { "second buffer too small for -", 512, 1.0f, 256, 2.0f, "var r = a - b;", "error: second buffer too small: 512",
      1.0f, 2.0f },
    { "second buffer too small for *", 512, 1.0f, 256, 2.0f, "var r = a * b;", "error: second buffer too small: 256",
      1.0f, 2.0f },
    { "copy into a shorter buffer", 8, 1.0f, 4, 2.0f, "var r = a >> b;", "error: destination buffer too small: 8", 1.0f,
      2.0f },
    { "copy from a longer buffer", 4, 1.0f, 8, 2.0f, "var r = a << b;", "error: second buffer too small: 4", 1.0f,
      2.0f },
    { "copy from a shorter buffer", 16, 1.0f, 8, 2.0f, "var r = a << b;", "error: second buffer too small: 16", 1.0f,
      2.0f },
};

// Without a name generator GoogleTest numbers these cases by position, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P (Evaluation, BufferOperations, ::testing::ValuesIn (bufferCases));

TEST (BufferEvaluation, CopyBetweenBuffersOfOneSizeCleansTheSamples)
{
    EvalFixture f;
    auto& a = f.addBuffer ("a", 8, 0.0f);
    auto& b = f.addBuffer ("b", 8, 0.0f);

    for (int i = 0; i < 8; ++i)
        b.getWritePointer()[i] = (float) i;

    // Must follow the loop, which would otherwise overwrite sample 3 with 3.
    b.getWritePointer()[3] = std::numeric_limits<float>::infinity();
    EXPECT_EQ (f.run ("var r = a << b;"), "buffer");
    EXPECT_FLOAT_EQ (a.getReadPointer()[7], 7.0f);
    EXPECT_FLOAT_EQ (a.getReadPointer()[3], 0.0f) << "sanitised";
}

// Only a text on the left makes a text; with the buffer on the left the result stays a buffer.
TEST (BufferEvaluation, TextLiteralMeetsABufferAsATextANameHoldsDoes)
{
    EvalFixture f;
    f.addBuffer ("a", 4, 0.5f);
    EXPECT_EQ (f.run ("var t = 'x'; var r = [('x' + a) == (t + a), typeof ('x' + a), typeof (t + a)];"),
               "array [bool true, string string, string string]");
    EXPECT_EQ (f.run ("var t = 'x'; var r = [a + 'x', a + t];"), "array [buffer, buffer]");
}

// Zero times two is still zero, so the mark may stay. The addition comes second because it puts
// real samples in and ends the mark.
TEST (BufferEvaluation, TimesOnAClearedBufferWritesNothing)
{
    EvalFixture f;
    auto& a = f.addBuffer ("a", 4, 0.0f);
    EXPECT_TRUE (a.isMarkedClear());
    f.run ("a * 2;");
    EXPECT_TRUE (a.isMarkedClear());
    f.run ("a + 1;");
    EXPECT_FALSE (a.isMarkedClear());
}

// 1.0e40 is beyond the largest float, about 3.4e38, and 1.0e-40 is below the smallest normal one,
// about 1.2e-38, so both read back as 0. Sample 2 is never written and keeps its 1.
TEST (BufferEvaluation, SampleWritesDropValuesThatAreNoNormalFloats)
{
    EvalFixture f;
    auto& a = f.addBuffer ("a", 4, 1.0f);
    EXPECT_EQ (f.run ("a[3] = 1.0e40; a[0] = 1.0e-40; a[1] = 0.5; var r = [a[0], a[1], a[3], a.length];"),
               "array [double 0, double 0.5, double 0, int 4]");
    EXPECT_FLOAT_EQ (a.getReadPointer()[2], 1.0f);
}

TEST (BufferEvaluation, ForInVisitsTheSamplesAndWritesThem)
{
    EvalFixture f;
    auto& a = f.addBuffer ("a", 3, 0.5f);
    // Each sample is added before it is replaced, giving 3 * 0.5 = 1.5; the other order would give
    // 6.
    EXPECT_EQ (f.run ("var r = 0.0; for (s in a) { r += s; s = 2.0; }"), "double 1.5");
    EXPECT_FLOAT_EQ (a.getReadPointer()[1], 2.0f);
}

TEST (BufferEvaluation, OperationsWaitForTheLockAnotherThreadHolds)
{
    EvalFixture f;
    auto& a = f.addBuffer ("a", 64, 1.0f);
    std::atomic<bool> holding{ false }, released{ false };

    std::thread other (
        [&]
        {
            const juce::SpinLock::ScopedLockType sl (a.lock);
            holding = true;
            juce::Thread::sleep (100);
            // Set while the lock is still held, so whoever gets the lock next is sure to see it.
            released = true;
        });

    // Without this wait the script could take the lock before the other thread does, and nothing
    // would be tested.
    while (!holding)
        std::this_thread::yield();

    f.run ("a += 1;");
    // Checked before join(), after which the flag would be true whether or not the script had
    // waited.
    EXPECT_TRUE (released.load());
    other.join();
    EXPECT_FLOAT_EQ (a.getReadPointer()[0], 2.0f);
}

} // namespace
} // namespace vezu::test
