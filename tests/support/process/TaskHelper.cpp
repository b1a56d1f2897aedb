// A small program the background task's tests run as their external process:
//   lines         writes "a", CR, LF, "b" (no final line end) and exits with 0
//   exit N        writes "ending" and a line feed and exits with N
//   hang [FILE]   creates FILE when given (a sign that it runs), writes "waiting" and a line
//                 feed, then sleeps (at most 60 s)
//   flood N       writes N numbered lines as fast as it can, then exits with 0
//   paced N       writes "first" and a line feed, a blank line 200 ms later, and after 200 ms
//                 more N numbered lines as fast as it can, then exits with 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 100;

    const char* mode = argv[1];

    if (std::strcmp (mode, "lines") == 0)
    {
        std::fputs ("a\r\nb", stdout);
        return 0;
    }

    if (std::strcmp (mode, "exit") == 0 && argc > 2)
    {
        std::puts ("ending");
        return std::atoi (argv[2]);
    }

    if (std::strcmp (mode, "hang") == 0)
    {
        if (argc > 2)
        {
            if (auto* marker = std::fopen (argv[2], "w"))
                std::fclose (marker);
        }

        std::puts ("waiting");
        std::fflush (stdout);
        std::this_thread::sleep_for (std::chrono::seconds (60));
        return 0;
    }

    if (std::strcmp (mode, "paced") == 0 && argc > 2)
    {
        for (const char* line : { "first\n", "   \n" })
        {
            std::fputs (line, stdout);
            std::fflush (stdout);
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }
    }

    if ((std::strcmp (mode, "flood") == 0 || std::strcmp (mode, "paced") == 0) && argc > 2)
    {
        const int n = std::atoi (argv[2]);

        for (int i = 0; i < n; ++i)
            std::printf ("line %d\n", i);

        return 0;
    }

    return 101;
}
