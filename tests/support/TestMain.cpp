// Test entry point: every test runs with a JUCE message manager on the main thread, so
// timers, async updaters and message-thread assertions behave as they do in a host.

#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// A program whose tests open windows or load fonts needs an X display; run outside xvfb-run (a
// plain ctest) it starts a virtual one of its own, which ends with the program. The number is
// looked for from 99 up, as xvfb-run -a does, never 0: JUCE connects a program without DISPLAY to
// ":0.0", so a server of ours there would be joined by every display-less test program beside it,
// and each would die with it. A taken number (its lock file held) makes Xvfb exit at once, and the
// next is tried.
class OwnDisplay
{
public:
    OwnDisplay() = default;
    OwnDisplay (const OwnDisplay&) = delete;
    OwnDisplay& operator= (const OwnDisplay&) = delete;

    ~OwnDisplay()
    {
        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }
    }

    /** Starts Xvfb and points DISPLAY at it; false when that fails. */
    bool start()
    {
        for (int number = 99; number < 99 + 200 && !unavailable; ++number)
            if (startOn (number))
                return true;

        return false;
    }

    /** Xvfb on display :number; true once it serves it. Started as xvfb-run starts it: the server
        takes the display's lock file, so an xvfb-run -a beside this program passes the number by
        (Xvfb's -displayfd would skip the lock, and a later server there would take over the
        display's socket path under the tests), and tells its parent it is ready with SIGUSR1,
        which it sends when it finds that signal ignored. */
    bool startOn (int number)
    {
        sigset_t ready, previous;
        sigemptyset (&ready);
        sigaddset (&ready, SIGUSR1);

        // Held until it is waited for below; the program has no other thread yet.
        if (::sigprocmask (SIG_BLOCK, &ready, &previous) != 0)
            return false;

        server = ::fork();

        if (server == 0)
        {
            // The server goes when this program does, also after a crash.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            ::signal (SIGUSR1, SIG_IGN);
            ::sigprocmask (SIG_SETMASK, &previous, nullptr);

            if (const int devNull = ::open ("/dev/null", O_WRONLY); devNull >= 0)
            {
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            const auto name = ":" + std::to_string (number);
            ::execlp ("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      static_cast<char*> (nullptr));
            ::_exit (127);
        }

        bool serving = false;

        if (server > 0)
        {
            // A taken number makes the server exit at once, with nothing sent.
            const timespec step{ 0, 50 * 1000 * 1000 };
            int status = 0;
            bool exited = false;

            for (int waited = 0; waited < 20000 / 50 && !serving && !exited; ++waited)
            {
                serving = ::sigtimedwait (&ready, nullptr, &step) == SIGUSR1;
                exited = !serving && ::waitpid (server, &status, WNOHANG) == server;
            }

            if (!serving)
            {
                if (!exited)
                {
                    ::kill (server, SIGTERM);
                    ::waitpid (server, &status, 0);
                }

                unavailable = WIFEXITED (status) && WEXITSTATUS (status) == 127; // no Xvfb to run
                server = -1;

                // A server that became ready as it was stopped must not end this program when
                // the signal is let through.
                const timespec none{ 0, 0 };
                while (::sigtimedwait (&ready, nullptr, &none) == SIGUSR1)
                {
                }
            }
        }

        ::sigprocmask (SIG_SETMASK, &previous, nullptr);

        if (serving)
            ::setenv ("DISPLAY", (":" + std::to_string (number)).c_str(), 1);

        return serving;
    }

private:
    pid_t server = -1;
    bool unavailable = false;
};

bool hasDisplay()
{
    const auto* d = std::getenv ("DISPLAY");
    return d != nullptr && *d != 0;
}

// The tests share one X server. An error about a window that another test program has just
// destroyed (JUCE walks the whole window tree) would end this one through Xlib's default handler:
// JUCE installs its own handler, which ignores such errors, only in stand-alone applications, and
// a host has its own.
int ignoreXError (void*, void*)
{
    return 0;
}

// JUCE only looks up the window-manager atoms that exist; on a display without a window manager
// (a bare Xvfb) they do not, and a window that JUCE puts on the desktop (every alert window does
// at construction) fails with BadAtom. Creating them first, as a window manager would, lets such
// windows be built. The connection stays open: the server forgets its atoms with its last client.
void prepareDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;

    auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (lib == nullptr)
        return;

    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (lib, "XSetErrorHandler")))
        setErrorHandler (ignoreXError);

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (lib, "XInternAtom"));
    auto sync = reinterpret_cast<Sync> (dlsym (lib, "XSync"));

    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    for (auto* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
           "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        internAtom (display, name, 0);

    sync (display, 0);
}

// A failure's message can be buried between thousands of lines a hosted plug-in prints: each
// one is printed again, with its test, when the program ends.
class FailuresRepeatedAtTheEnd final : public testing::EmptyTestEventListener
{
public:
    // The test's name is kept here: gtest holds its own lock while it reports a result.
    void OnTestStart (const testing::TestInfo& test) override
    {
        current = std::string (test.test_suite_name()) + "." + test.name();
    }

    void OnTestEnd (const testing::TestInfo&) override { current = "(outside a test)"; }

    void OnTestPartResult (const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;

        std::ostringstream line;
        line << current << "\n"
             << (result.file_name() != nullptr ? result.file_name() : "?") << ":" << result.line_number() << ": "
             << result.message();
        failures.push_back (line.str());
    }

    void OnTestProgramEnd (const testing::UnitTest&) override
    {
        if (failures.empty())
            return;

        std::printf ("\nThe failures of this run, again:\n");

        for (const auto& f : failures)
            std::printf ("%s\n\n", f.c_str());

        std::fflush (stdout);
    }

private:
    std::string current = "(outside a test)";
    std::vector<std::string> failures;
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append (new FailuresRepeatedAtTheEnd());

    // Outlives JUCE, whose windows live on it.
    OwnDisplay ownDisplay;

    if (std::string (vezu::test::paths::needsDisplay()) == "yes" && !hasDisplay() && !ownDisplay.start())
    {
        // The test script installs Xvfb and asks for it: its tests must not pass as skipped.
        if (std::getenv ("VEZU_TEST_DISPLAY_REQUIRED") != nullptr)
        {
            std::printf ("%s: these tests open windows, and Xvfb could not be started for them\n",
                         argc > 0 ? argv[0] : "test");
            return 1;
        }

        // ctest reads this code as a skipped test (SKIP_RETURN_CODE), not a failure.
        std::printf ("%s: these tests open windows and need an X display, but DISPLAY is not set and Xvfb could "
                     "not be started (install xvfb, or run under xvfb-run -a): skipped\n",
                     argc > 0 ? argv[0] : "test");
        return 77;
    }

    prepareDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
