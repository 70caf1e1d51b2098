// The OpenGL window, its modes, the clipboard and the message box on a
// private Xvfb with Mesa's software OpenGL.
#include "displayTestSupport.h"

#include <X11/Xatom.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/platformAlerts.h"
#include "platform/platformGL.h"
#include "support/testSupport.h"

using namespace videoTest;

namespace
{
// Runs the game's window, clipboard and alert code against a real X server and checks it from both
// sides: through script commands and printed lines, and through outside clients such as xdotool,
// xclip or a second X connection. This fixture opens an 800x600 game window for each test. Calls
// that need an answer from elsewhere are paired with a helper: a child process while the window's
// events are pumped, or a thread while an alert blocks the caller. The second fixture shows alerts
// without a game window.
class OpenGLWindowTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Quorl Window Test")) << SDL_GetError();
   }
   // Under CI the boxes would answer by themselves; these tests click them.
   testSupport::ScopedEnvironment attended{"CI", nullptr};
   // Declared after attended, so the CI setting is already changed when the window is constructed
   // and stays so until it has been destroyed.
   GameWindow window;
};

TEST_F(OpenGLWindowTest, OpensAn800x600WindowAndReportsTheDriver)
{
   // Width, height and colour depth; the desktop size on the next line is that of the virtual
   // screen.
   EXPECT_EQ(call({"getRes"}), "800 600 32");
   EXPECT_EQ(call({"getDesktopResolution"}), "1280 1024 32");
   EXPECT_EQ(Platform::getWindowSize(), (Point2I{800, 600}));
   EXPECT_NE(window.platform.state.window, 0u);
   EXPECT_EQ(Con::getVariable("$pref::Video::displayDevice"), std::string("OpenGL"));

   const std::string text = prints.joined();
   // Each text is searched for on its own, so their order is not checked. Parts that vary with the
   // driver, such as the vendor's name, are left out.
   for (const char* line : {"Activating the OpenGL display device...", "Setting screen mode: window 800x600x32",
                            "  > Setting actual display mode: window 800x600x32", "  > Trying 4x multisample video mode.",
                            "  > OpenGL display mode attributes:", "  > OpenGL driver information:", "     Vendor: ",
                            "  > Intializing glew.", "  > Testing OpenGL extensions.", "  > Enabled extensions:",
                            "     ARB_multitexture (Max Texture Units: ", "  > Disabled extensions:",
                            "  > Clearing front and back buffers."})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
   EXPECT_EQ(text.find("  ! Missing"), std::string::npos) << text;
   EXPECT_TRUE(gGLCapabilities.multitexture);
   EXPECT_TRUE(gGLCapabilities.textureEdgeClamp);

   const std::string info = call({"getVideoDriverInfo"});
   // Three tabs separate four fields.
   EXPECT_EQ(std::count(info.begin(), info.end(), '\t'), 3) << "vendor, renderer, version, extensions";
   EXPECT_NE(info.find("GL_ARB_multitexture"), std::string::npos);

   // The X window carries the caption.
   const std::string found = xvfbTest::commandOutput("xdotool search --name 'Quorl Window Test' 2>/dev/null");
   EXPECT_FALSE(found.empty());
}

TEST_F(OpenGLWindowTest, ModeListAndResolutionSteps)
{
   const std::string list = call({"getResolutionList", "OpenGL"});
   // Only the beginning of the list is fixed; further modes may follow.
   EXPECT_EQ(list.rfind("640 480 32\t800 600 32\t1024 768 32\t1152 864 32\t1280 1024 32", 0), 0u) << list;
   DisplayDevice* device = Video::getDevice();
   for (size_t i = 1; i < device->mResolutionList.size(); ++i)
   {
      const Resolution& a = device->mResolutionList[i - 1];
      const Resolution& b = device->mResolutionList[i];
      // The list must rise strictly in width * 100 + height, which also rules out duplicates:
      // 800x600 gives 80600 and 1024x768 gives 103168.
      EXPECT_LT(a.w * 100 + a.h, b.w * 100 + b.h);
   }

   EXPECT_EQ(call({"nextResolution"}), "1");
   EXPECT_EQ(call({"getRes"}), "1024 768 32");
   EXPECT_NEAR(dAtof(call({"getResolutionScale"}).c_str()), 0.8f, 1e-5f);
   EXPECT_EQ(Con::getVariable("$pref::Video::resolution"), std::string("1024 768 32"));
   EXPECT_EQ(call({"prevResolution"}), "1");
   EXPECT_EQ(call({"getRes"}), "800 600 32");

   // A window larger than the desktop records the nearest entry below it.
   EXPECT_EQ(call({"setScreenMode", "1600", "1200", "32", "0"}), "1");
   // The two answers differ on purpose: getRes gives the recorded list entry, getWindowSize the
   // real size of the window.
   EXPECT_EQ(call({"getRes"}), "1152 864 32");
   EXPECT_EQ(Platform::getWindowSize(), (Point2I{1600, 1200}));

   // The same mode again changes nothing.
   prints.clear();
   EXPECT_EQ(call({"setScreenMode", "1600", "1200", "32", "0"}), "1");
   // Just the announcement is printed; the "Setting actual display mode" line is absent because no
   // mode was set.
   EXPECT_EQ(prints.joined(), "Setting screen mode: window 1600x1200x32");
}

// Stands in for SDL_SetVideoMode. The first two calls, the 4x and 2x attempts, fail with a known
// error; the third resets the counter for a later use and passes the request on to SDL.
SDL_Surface* refuseMultisampled(int w, int h, int bpp, Uint32 flags)
{
   static int calls = 0;
   if (++calls <= 2)
   {
      SDL_SetError("no multisampled visual");
      return nullptr;
   }
   calls = 0;
   return SDL_SetVideoMode(w, h, bpp, flags);
}

TEST_F(OpenGLWindowTest, FallsBackFromMultisampling)
{
   OpenGLDevice::smSetVideoMode = refuseMultisampled;
   prints.clear();
   const bool set = Video::getDevice()->setScreenMode(1024, 768, 32, false, true, false, false);
   OpenGLDevice::smSetVideoMode = SDL_SetVideoMode;
   ASSERT_TRUE(set);
   const std::string text = prints.joined();
   // One search for the whole passage proves the order of the attempts and that nothing is printed
   // between them.
   const size_t four = text.find("  > Trying 4x multisample video mode.\n  ! Failed. SDL error: no multisampled visual\n"
                                 "  > Trying 2x multisample video mode.\n  ! Failed. SDL error: no multisampled visual\n"
                                 "  > Trying standard video mode.\n  > OpenGL display mode attributes:");
   EXPECT_NE(four, std::string::npos) << text;
   EXPECT_EQ(call({"getRes"}), "1024 768 32");
   // Three attempts were made, yet the textures go through a single kill and resurrect.
   EXPECT_EQ(window.game.kills, 1) << "the window was open: textures killed and resurrected";
   EXPECT_EQ(window.game.resurrects, 1);
}

TEST_F(OpenGLWindowTest, VerticalSyncAndGamma)
{
   // Xvfb's software GLX may refuse the swap interval; the flag follows the answer.
   const std::string applied = call({"setVerticalSync", "1"});
   // Compared with the command's answer instead of "1", because the driver may refuse.
   EXPECT_EQ(call({"getVerticalSync"}), applied);
   if (!gGLCapabilities.swapControl)
      EXPECT_EQ(applied, "0");
   F32 gamma = 0.0f;
   // Xvfb may have no gamma ramp; either way the answer is a plain bool.
   if (Video::getGammaCorrection(gamma))
      EXPECT_GT(gamma, 0.0f);
   else
      EXPECT_NE(prints.joined().find("getGammaCorrection error: "), std::string::npos);
}

// ---- clipboard ----------------------------------------------------------------------------------

/// Runs a command in the background and pumps the window's events until it ends.
int runWhilePumping(GameWindow& window, const std::string& command, std::string* output)
{
   // The child's standard output comes back through this pipe. The window's events must be handled
   // meanwhile: with the X clipboard the owner delivers the text on request, so xclip would get
   // nothing from a game that merely waits.
   int fds[2];
   if (pipe(fds) != 0)
      return -1;
   const pid_t child = fork();
   if (child == 0)
   {
      dup2(fds[1], 1);
      close(fds[0]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only if the shell could not be started. _exit skips the exit handlers and buffered
      // output inherited from the test program.
      _exit(127);
   }
   // While the parent kept its copy of the write end, the read loop below would never see the end
   // of the output.
   close(fds[1]);
   int status = -1;
   bool ended = false;
   window.pumpUntil(10000, [&] {
      // WNOHANG returns at once while the child still runs, so pumping goes on between checks.
      ended = waitpid(child, &status, WNOHANG) == child;
      return ended;
   });
   // After ten seconds without an end, the child is killed and then waited for, so that no zombie
   // remains.
   if (!ended)
   {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
   }
   char buffer[256];
   ssize_t n;
   // Read only after the child is gone, so the output has to fit into the pipe's buffer; the short
   // texts used here do.
   while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
      output->append(buffer, size_t(n));
   close(fds[0]);
   // A timeout or death by a signal gives -1, just as a failed pipe does; otherwise the result is
   // the command's exit code.
   return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OpenGLWindowTest, TextCopiedInTheGameIsPastedByXclip)
{
   ASSERT_TRUE(Platform::setClipboard("copied in the game: \"quotes\" & more"));
   std::string pasted;
   EXPECT_EQ(runWhilePumping(window, "xclip -o -selection clipboard", &pasted), 0);
   EXPECT_EQ(pasted, "copied in the game: \"quotes\" & more");
   // The game pastes its own text too.
   EXPECT_STREQ(Platform::getClipboard(), "copied in the game: \"quotes\" & more");
   // Another target than STRING is answered with STRING data.
   pasted.clear();
   EXPECT_EQ(runWhilePumping(window, "xclip -o -selection clipboard -t UTF8_STRING", &pasted), 0);
   EXPECT_EQ(pasted, "copied in the game: \"quotes\" & more");
}

TEST_F(OpenGLWindowTest, TextCopiedByXclipIsPastedInTheGame)
{
   // The trailing & lets the shell return before xclip necessarily owns the clipboard, hence the
   // polling below. With -loops 1, xclip leaves after serving one paste.
   ASSERT_EQ(xvfbTest::runCommand("printf 'from xclip\\tline' | xclip -i -selection clipboard -t STRING -loops 1 &"), 0);
   const char* text = "";
   for (int i = 0; i < 100 && !*text; ++i)
   {
      usleep(50000);
      text = Platform::getClipboard();
   }
   EXPECT_STREQ(text, "from xclip\tline");
}

TEST_F(OpenGLWindowTest, SilentOwnerTimesOut)
{
   // A separate process with its own X connection, since a connection can't be shared across a
   // fork.
   const pid_t child = fork();
   if (child == 0)
   {
      // Owns the clipboard and never answers.
      Display* d = XOpenDisplay(nullptr);
      Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
      XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
      XSync(d, False);
      // Keeps the connection open: the X server drops a selection's owner when its client
      // disconnects.
      pause();
      _exit(0);
   }
   Display* d = XOpenDisplay(nullptr);
   const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
   // Waits in two steps of up to two seconds each, first until the game's window is not the owner,
   // then until there is an owner. Without this, getClipboard could run before the child has taken
   // the clipboard, and no timeout would occur.
   for (int i = 0; i < 100 && XGetSelectionOwner(d, clipboard) == window.platform.state.window; ++i)
      usleep(20000);
   for (int i = 0; i < 100 && XGetSelectionOwner(d, clipboard) == 0; ++i)
      usleep(20000);
   XCloseDisplay(d);
   const U32 start = Platform::getRealMilliseconds();
   // Giving up yields an empty text, not a null pointer.
   EXPECT_STREQ(Platform::getClipboard(), "");
   const U32 waited = Platform::getRealMilliseconds() - start;
   kill(child, SIGKILL);
   waitpid(child, nullptr, 0);
   // The wait is about five seconds; the upper bound leaves room for a slow machine.
   EXPECT_GE(waited, 5000u);
   EXPECT_LT(waited, 7000u);
   EXPECT_NE(prints.joined().find("XClipboard: waited too long for owner to convert selection"), std::string::npos);
}

// ---- message box ---------------------------------------------------------------------------------

/// Waits for the window with that title and runs the xdotool commands on it ("%W" is its id).
std::thread driveWindow(const std::string& title, const std::string& actions)
{
   // Runs on its own thread because the alert blocks the caller until a button is chosen. The
   // strings are captured by value, since the thread outlives this call.
   return std::thread([title, actions] {
      std::string id;
      for (int i = 0; i < 200 && id.empty(); ++i)
      {
         // ^ and $ demand the exact title, so a window that merely contains it is not clicked.
         id = xvfbTest::commandOutput("xdotool search --name '^" + title + "$' 2>/dev/null | head -n 1");
         if (id.empty())
            usleep(50000);
      }
      std::string command = actions;
      // Replaces each "%W" in turn; the loop ends because the inserted id contains none itself.
      for (size_t at; (at = command.find("%W")) != std::string::npos;)
         command.replace(at, 2, id);
      usleep(200000); // let the box map and draw
      xvfbTest::runCommand(command);
   });
}

TEST_F(OpenGLWindowTest, AlertOverTheGameWindowUsesSdlsDisplay)
{
   // The point 185, 51 is relative to the box and is the middle of OK: x 155..215, y 40..62.
   std::thread driver = driveWindow("Quorl Over", "xdotool mousemove --window %W 185 51 click 1");
   const bool ok = Platform::showAlertOKCancel("Quorl Over", "Network Error");
   // Joined before the checks, as destroying a thread that was not joined ends the program.
   driver.join();
   EXPECT_TRUE(ok);
   // The alert must leave the game's video mode as it was.
   EXPECT_EQ(call({"getRes"}), "800 600 32");
}

// Shows alerts with no game window open, so the message box can't borrow SDL's display. SetUp
// marks the X display as available by hand, since no window start-up does it here.
class MessageBoxDisplayTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      platform.state.xDisplayAvailable = true;
   }
   testSupport::ScopedEnvironment attended{"CI", nullptr};
   PlatformStateScope platform;
};

// One line: a 450-pixel box; OK at x 155..215, Cancel at 235..295, both at y 40..62.
TEST_F(MessageBoxDisplayTest, ClickingOKChoosesIt)
{
   std::thread driver = driveWindow("Quorl OK", "xdotool mousemove --window %W 185 51 click 1");
   const bool ok = Platform::showAlertOKCancel("Quorl OK", "Network Error");
   driver.join();
   EXPECT_TRUE(ok);
}

TEST_F(MessageBoxDisplayTest, ReleasingOutsideChoosesNothingThenCancel)
{
   // Presses on OK, releases at 20, 5 outside both buttons, then clicks the middle of Cancel at
   // 265, 51. Had the drag counted as OK, the answer would be true; false shows the box was still
   // open for the second click.
   std::thread driver = driveWindow("Quorl Drag", "xdotool mousemove --window %W 185 51 mousedown 1 "
                                               "mousemove --window %W 20 5 mouseup 1 sleep 0.3 "
                                               "mousemove --window %W 265 51 click 1");
   const bool ok = Platform::showAlertOKCancel("Quorl Drag", "Network Error");
   driver.join();
   EXPECT_FALSE(ok) << "the drag chose nothing, the box stayed and Cancel was clicked";
}

TEST_F(MessageBoxDisplayTest, ClosingThroughTheWindowManagerMeansNoRetry)
{
   // Plays the window manager's part on its own X connection while the alert blocks the main
   // thread.
   std::thread closer([] {
      Display* d = XOpenDisplay(nullptr);
      std::string id;
      for (int i = 0; i < 200 && id.empty(); ++i)
      {
         id = xvfbTest::commandOutput("xdotool search --name '^Quorl Close$' 2>/dev/null | head -n 1");
         if (id.empty())
            usleep(50000);
      }
      XEvent e = {};
      e.xclient.type = ClientMessage;
      // xdotool prints the id as a decimal number. If no window was found, "0" is used, because
      // std::stoul throws on an empty string and an exception leaving the thread would end the
      // program.
      e.xclient.window = Window(std::stoul(id.empty() ? "0" : id));
      e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
      // Format 32 means that the data is read as longs, so the atom goes into data.l.
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
      XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
      XFlush(d);
      XCloseDisplay(d);
   });
   const bool retry = Platform::showAlertRetry("Quorl Close", "Assertion failed");
   closer.join();
   // Closing the box without choosing a button counts as declining the retry.
   EXPECT_FALSE(retry);
}
} // namespace
