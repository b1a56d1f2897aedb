// A child process whose standard output and error arrive through one pipe that is read without
// blocking. JUCE's ChildProcess reads until it has the bytes it asked for or the end of the
// output, so a silent process blocks its reader (and an abort waits with it), and it reports a
// command that cannot run as started. Here the start fails for such a command, a read takes only
// what has arrived, and waiting for output has a time limit. Programs that go on by themselves
// (a browser, a file manager) start through startDetached. None of them passes through a shell.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace vezu
{

class PipedProcess
{
public:
    PipedProcess() = default;

    /** Kills a process still running (with its process group) and collects it. */
    ~PipedProcess();

    /** Starts arguments[0] (searched in PATH unless it holds a slash) with the other entries as
        its arguments; standard input reads nothing. False when the command is not found or
        cannot be run; nothing is started then. */
    bool start (const juce::StringArray& arguments);

    /** Appends what the pipe holds now (at most maxBytes) and gives the count; 0 when nothing
        has arrived, -1 once the output has ended. Never blocks. */
    int readAvailable (juce::MemoryBlock& destination, size_t maxBytes = 65536);

    /** Waits until output arrives, the output ends or the time passes. */
    void waitForOutput (int milliseconds);

    /** False once the process has ended (its exit code is then known). */
    bool isRunning();

    /** Ends the process and its process group at once (SIGKILL) and collects it. */
    void kill();

    /** The exit status of a process that ended normally; 128 + the signal number for one that
        a signal ended; -1 while it runs or when none was started. */
    int getExitCode() const noexcept { return exitCode; }

    /** Starts a program that goes on by itself (a browser, a file manager): in a session of its
        own, with standard input and output on /dev/null, never handed to a shell. It is not
        waited for; one that has ended is collected by a later call. False when the command is
        not found or cannot be run. Any thread. */
    static bool startDetached (const juce::StringArray& arguments);

    /** Splits a command line into a program and its arguments at spaces and tabs, keeping what
        double or single quotes enclose together (without the quotes). Nothing in it is expanded:
        the parts are handed to the program as they stand. */
    static juce::StringArray splitCommandLine (const juce::String& commandLine);

private:
    void collect (bool block);

    pid_t pid = 0;
    int readEnd = -1;
    int exitCode = -1;
    bool outputEnded = false;

    JUCE_DECLARE_NON_COPYABLE (PipedProcess)
};

} // namespace vezu
