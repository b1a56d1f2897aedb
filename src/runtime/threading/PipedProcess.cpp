/*
 * Runs a child process and polls it through a non-blocking pipe, or launches a program and lets go
 * of it. For a piped child, start sets pid and readEnd, which then live separately: pid falls back
 * to 0 once the child is collected, while readEnd stays open until destruction, so output left in
 * the pipe can still be read after the process has ended. isRunning and kill both reap through
 * collect, which records the exit code. Detached children share only a static list of process ids.
 */
#include "runtime/threading/PipedProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace vezu
{

namespace
{
struct SpawnArguments
{
    explicit SpawnArguments (const juce::StringArray& arguments)
    {
        for (const auto& a : arguments)
            storage.push_back (a.toStdString());

        // Pointers are taken only after the last string is stored: a growing vector moves its
        // strings, and pointers taken earlier could dangle. The object must outlive the spawn call
        // for the same reason.
        for (auto& s : storage)
            argv.push_back (s.data());

        argv.push_back (nullptr);
    }

    std::vector<std::string> storage;
    std::vector<char*> argv;
};
} // namespace

PipedProcess::~PipedProcess()
{
    if (pid > 0)
        kill();

    if (readEnd >= 0)
        ::close (readEnd);
}

bool PipedProcess::start (const juce::StringArray& arguments)
{
    if (pid > 0 || arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    int fds[2];

    // Close-on-exec keeps both ends out of other programs started meanwhile, where a stray write
    // end would hold back the end of the output. The dup2 copies on the child's standard output
    // and error do not carry the flag.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);

    // A group of its own, so that an abort also ends what the command started.
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);

    SpawnArguments spawn (arguments);

    // The C library reports a command that is missing or cannot be executed as a failed start.
    pid_t child = 0;
    const auto error = posix_spawnp (&child, spawn.argv[0], &actions, &attributes, spawn.argv.data(), environ);

    // The parent's write end is closed on success and failure alike: while it stayed open, a read
    // could never report the end of the output.
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (fds[1]);

    if (error != 0)
    {
        ::close (fds[0]);
        return false;
    }

    pid = child;
    readEnd = fds[0];
    ::fcntl (readEnd, F_SETFL, ::fcntl (readEnd, F_GETFL) | O_NONBLOCK);
    exitCode = -1;
    outputEnded = false;
    return true;
}

int PipedProcess::readAvailable (juce::MemoryBlock& destination, size_t maxBytes)
{
    if (readEnd < 0 || outputEnded)
        return -1;

    char buffer[4096];
    size_t total = 0;

    while (total < maxBytes)
    {
        // With maxBytes at 5000, a full pipe gives 4096 bytes first and at most 904 in the next
        // round.
        const auto n = ::read (readEnd, buffer, juce::jmin (sizeof (buffer), maxBytes - total));

        if (n > 0)
        {
            destination.append (buffer, (size_t) n);
            total += (size_t) n;
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        if (n == 0)
            outputEnded = true;

        break; // nothing more now (EAGAIN), the end, or an error
    }

    // When data and the end arrive in one call, the count is returned now and -1 only by the next
    // call, so the last bytes are not lost.
    return total > 0 ? (int) total : (outputEnded ? -1 : 0);
}

void PipedProcess::waitForOutput (int milliseconds)
{
    if (readEnd < 0 || outputEnded)
    {
        // Polling a pipe whose writers are gone returns at once; sleeping instead keeps a caller's
        // wait loop from spinning.
        juce::Thread::sleep (milliseconds);
        return;
    }

    pollfd p{ readEnd, POLLIN, 0 };
    ::poll (&p, 1, milliseconds);
}

bool PipedProcess::isRunning()
{
    if (pid <= 0)
        return false;

    // Ending is noticed only here or in kill, so the exit code stays -1 until one of them has run.
    collect (false);
    return pid > 0;
}

void PipedProcess::kill()
{
    if (pid <= 0)
        return;

    ::kill (-pid, SIGKILL);
    ::kill (pid, SIGKILL);
    // The negative id above addresses the group, whose number equals pid because start made the
    // child its leader. SIGKILL cannot be caught or ignored, so the blocking wait follows a
    // certain end.
    collect (true);
}

void PipedProcess::collect (bool block)
{
    int status = 0;
    pid_t result;

    do
        result = ::waitpid (pid, &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);

    // With WNOHANG, 0 means that the child still runs, so pid must stay.
    if (result == 0)
        return;

    if (result == pid)
    {
        // An exit with status 3 gives 3; an end by SIGKILL (9) gives 137. If waitpid fails, the
        // code keeps its earlier value.
        if (WIFEXITED (status))
            exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            exitCode = 128 + WTERMSIG (status);
    }

    // A collected id may be given to another process, so it is dropped before any later kill could
    // signal it.
    pid = 0;
}

bool PipedProcess::startDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // Started programs are collected once they end, so that no zombie stays while the host runs.
    static std::mutex startedLock;
    static std::vector<pid_t> started;

    // Held to the end of the call, so the sweep, the spawn and the new entry are one step for
    // other threads.
    const std::lock_guard<std::mutex> lock (startedLock);

    started.erase (std::remove_if (started.begin(), started.end(),
                                   [] (pid_t p)
                                   {
                                       int status = 0;
                                       pid_t r;

                                       do
                                           r = ::waitpid (p, &status, WNOHANG);
                                       while (r < 0 && errno == EINTR);

                                       return r != 0; // ended, or no child of ours any more
                                   }),
                   started.end());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // A session of its own: the host's terminal and its signals to its group do not reach it.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    SpawnArguments spawn (arguments);
    pid_t child = 0;
    const auto error = posix_spawnp (&child, spawn.argv[0], &actions, &attributes, spawn.argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    if (error != 0)
        return false;

    started.push_back (child);
    return true;
}

juce::StringArray PipedProcess::splitCommandLine (const juce::String& commandLine)
{
    juce::StringArray arguments;
    // Quotes group text but stay in the token until the loop below: play "my file.wav" gives two
    // parts. Since empty strings are removed before the unquoting, an argument written as ""
    // survives as an empty one.
    arguments.addTokens (commandLine, " \t", "\"'");
    arguments.trim();
    arguments.removeEmptyStrings();

    for (auto& a : arguments)
        a = a.unquoted();

    return arguments;
}

} // namespace vezu
