// The shipped game's start-up as a whole process: quorl_ep1 started in a
// copy of build/ship (the start-up script and the archives, nothing loose)
// on a private X server, until the splash screen is shown: the start-up
// script prints "Demo: window open" right after showing it, and the main
// loop's first frame draws it next. Counters per start (milliseconds since
// the program was started; the console reaches standard output once the
// start-up script turns it on):
//   scripts: the first of the screens' scripts executed: the platform and
//            the libraries started (the processor's clock measurement, a
//            750 ms spin against the real-time clock, among them), the
//            window open;
//   splash:  the splash shown (the figure the goal is about).
// The program is killed there; each start has a fresh user folder and lock
// folder, so no start finds another's files.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/platform/xvfbServer.h"

namespace fs = std::filesystem;

namespace
{
typedef std::chrono::steady_clock Clock;

struct Marks
{
   double scripts = -1;
   double splash = -1;
};

/// A fresh folder under the temporary folder.
std::string freshFolder(const char* name)
{
   const fs::path folder = fs::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
   fs::remove_all(folder);
   fs::create_directories(folder);
   return folder.string();
}

/// Starts the program in game with its output on a pipe; the child's pid, its read end in readEnd.
pid_t startGame(const std::string& game, const std::string& home, int& readEnd)
{
   int ends[2];
   if (pipe(ends) != 0)
      return -1;
   const pid_t child = fork();
   if (child == 0)
   {
      dup2(ends[1], 1);
      dup2(ends[1], 2);
      close(ends[0]);
      close(ends[1]);
      if (chdir(game.c_str()) != 0)
         _exit(127);
      setenv("HOME", home.c_str(), 1);
      setenv("TMPDIR", home.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(QUORL_EP1_PATH, QUORL_EP1_PATH, static_cast<char*>(nullptr));
      _exit(127);
   }
   close(ends[1]);
   readEnd = ends[0];
   return child;
}

/// Reads the program's output until the splash is shown (or 30 s pass), noting when each mark appeared.
Marks watch(int readEnd, Clock::time_point start)
{
   Marks marks;
   std::string pending;
   char buffer[4096];
   auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
   while (marks.splash < 0 && since() < 30000)
   {
      pollfd wait = {readEnd, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0)
         continue;
      const ssize_t got = read(readEnd, buffer, sizeof(buffer));
      if (got <= 0)
         break;
      pending.append(buffer, size_t(got));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos)
      {
         const std::string line = pending.substr(0, end);
         pending.erase(0, end + 1);
         if (marks.scripts < 0 && line.find("Executing startScreen.cs") != std::string::npos)
            marks.scripts = since();
         if (line.find("Demo: window open") != std::string::npos)
            marks.splash = since();
      }
   }
   return marks;
}

void BM_StartupToSplash(benchmark::State& state)
{
   std::string why;
   if (!xvfbTest::startServer(&why))
   {
      state.SkipWithError(("no Xvfb: " + why).c_str());
      return;
   }
   const std::string game = freshFolder("startup_bench_game");
   for (const fs::directory_entry& file : fs::directory_iterator(GAME_SHIP_DIR))
      fs::copy_file(file.path(), game + "/" + file.path().filename().string());
   Marks total{0, 0};
   for (auto _ : state)
   {
      const std::string home = freshFolder("startup_bench_home");
      int readEnd = -1;
      const Clock::time_point start = Clock::now();
      const pid_t child = startGame(game, home, readEnd);
      if (child < 0)
      {
         state.SkipWithError("the program could not be started");
         break;
      }
      const Marks marks = watch(readEnd, start);
      state.SetIterationTime(marks.splash / 1000.0);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      close(readEnd);
      fs::remove_all(home);
      if (marks.splash < 0)
      {
         state.SkipWithError("the splash was not shown within 30 s");
         break;
      }
      total.scripts += marks.scripts;
      total.splash += marks.splash;
   }
   fs::remove_all(game);
   const double starts = double(state.iterations());
   state.counters["scripts_ms"] = starts ? total.scripts / starts : 0;
   state.counters["splash_ms"] = starts ? total.splash / starts : 0;
}
BENCHMARK(BM_StartupToSplash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
