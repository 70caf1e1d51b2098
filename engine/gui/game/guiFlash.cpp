/*
 * Plays a Flash movie inside a GUI control through the gameswf library. loadMovie creates a
 * definition, from the cache file when that is fresh, and an instance that starts stopped;
 * playMovie sets it running, and onRender then passes on the mouse, advances the movie by real
 * time and draws it. The run ends in finish, whose script callback may unload the movie, so
 * mMovieRoot has to be tested again afterwards. The library's play state and the control's
 * mPlaying and mPaused are kept side by side, and time moves on only while mPlaying is set and
 * mPaused is not.
 */
#include "gui/game/guiFlash.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/startupServices.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/flashCache.h"
#include "gui/game/flashHost.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiFlash);

namespace
{
/// Engine keys with a Flash code: a run of keys from first to last maps to
/// flash, flash + 1, ...
struct FlashKeyRun
{
   // Both ends belong to the run.
   U32 first, last;
   S32 flash;
};
// Runs longer than one key rely on the engine's codes being consecutive and in Flash's order:
// KEY_A + 2 becomes 65 + 2 = 67.
const FlashKeyRun FlashKeyRuns[] = {
   {KEY_BACKSPACE, KEY_BACKSPACE, 8},
   {KEY_TAB, KEY_TAB, 9},
   {KEY_RETURN, KEY_RETURN, 13},
   {KEY_CONTROL, KEY_CONTROL, 17},
   {KEY_ALT, KEY_ALT, 18},
   {KEY_SHIFT, KEY_SHIFT, 16},
   {KEY_CAPSLOCK, KEY_CAPSLOCK, 20},
   {KEY_ESCAPE, KEY_ESCAPE, 27},
   {KEY_SPACE, KEY_SPACE, 32},
   {KEY_PAGE_UP, KEY_PAGE_UP, 33},
   {KEY_PAGE_DOWN, KEY_PAGE_DOWN, 34},
   {KEY_END, KEY_END, 35},
   {KEY_HOME, KEY_HOME, 36},
   {KEY_LEFT, KEY_DOWN, 37},
   {KEY_INSERT, KEY_HELP, 45},
   {KEY_0, KEY_0 + 9, 48},
   {KEY_A, KEY_Z, 65},
   {KEY_MINUS, KEY_MINUS, 189},
   {KEY_EQUALS, KEY_EQUALS, 187},
   {KEY_LBRACKET, KEY_LBRACKET, 219},
   {KEY_RBRACKET, KEY_RBRACKET, 221},
   {KEY_BACKSLASH, KEY_BACKSLASH, 220},
   {KEY_SEMICOLON, KEY_SEMICOLON, 186},
   {KEY_APOSTROPHE, KEY_APOSTROPHE, 222},
   {KEY_SLASH, KEY_SLASH, 191},
   {KEY_NUMPAD0, KEY_NUMPAD0 + 9, 96},
   {KEY_NUMPADENTER, KEY_NUMPADENTER, 108},
   {KEY_F1, KEY_F1 + 14, 112},
   {KEY_NUMLOCK, KEY_NUMLOCK, 144},
};

// A NaN fails the first comparison and so becomes 0.
F32 clampAlpha(F32 alpha) { return alpha > 0 ? (alpha < 1 ? alpha : 1) : 0; }

// Silences the whole sound handler, not just one movie's sounds, so callers first check that their
// own movie is playing.
void stopSounds()
{
   if (gameswf::sound_handler* sound = gameswf::get_sound_handler())
      sound->stop_all_sounds();
}

/// "-createCache": one control builds every cache of the run and keeps the
/// last movie loaded until the program ends.
void buildCacheWithControl(const char* moviePath)
{
   static GuiFlash* builder = new GuiFlash;
   builder->buildFlashCache(moviePath);
}

// The comma expression stores the builder during static initialisation; the constant exists only
// to make that happen.
const bool gCacheBuilderInstalled = (gFlashCacheBuilder = buildCacheWithControl, true);
} // namespace

// 0 means the key has no Flash code, and the key handlers then send nothing to the movie.
S32 flashKeyCode(U32 engineKey)
{
   for (const FlashKeyRun& run : FlashKeyRuns)
      if (engineKey >= run.first && engineKey <= run.last)
         return run.flash + S32(engineKey - run.first);
   return 0;
}

// ---- the control --------------------------------------------------------------------------------

GuiFlash::GuiFlash() : mMovieName(StringTable::EmptyString)
{
   GLResourceListener listener;
   listener.onResurrect = onGLResurrect;
   listener.userData = this;
   mTextureListener = GLResourceListeners::add(listener);
}

GuiFlash::~GuiFlash()
{
   // The listener holds a bare pointer to this control, so it must be gone before the control is.
   GLResourceListeners::remove(mTextureListener);
   unloadMovie();
}

void GuiFlash::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Flash");
   addField("movieName", TypeCaseString, Offset(mMovieName, GuiFlash));
   addField("backgroundAlpha", TypeF32, Offset(mBackgroundAlpha, GuiFlash));
   addField("loopMovie", TypeBool, Offset(mLoopMovie, GuiFlash));
   endGroup("Flash");
}

void GuiFlash::onGLResurrect(void* self)
{
   // The textures went with the old GL objects: they are made again from the kept images when next drawn.
   gameswf::movie_definition* def = static_cast<GuiFlash*>(self)->mMovieDefinition;
   if (!def)
      return;
   for (S32 i = 0; i < def->get_bitmap_info_count(); i++)
      if (gameswf::bitmap_info* bitmap = def->get_bitmap_info(i))
         bitmap->release_texture();
}

// Copies text into the next buffer of a ring, so a returned pointer holds only until
// ReturnedStringCount further results have been kept. Unloading a movie starts the ring over. Null
// becomes an empty string.
const char* GuiFlash::keep(const char* text)
{
   char* buffer = mReturnedStrings[mNextReturnedString];
   mNextReturnedString = (mNextReturnedString + 1) % ReturnedStringCount;
   dStrcpyBounded(buffer, ReturnedStringSize, text ? text : "");
   return buffer;
}

// Movie pixels per control pixel, used to convert the mouse: an 800 wide movie in a 400 wide
// control gives 2, so local x 100 becomes 200. An empty extent gives 1 instead of a division by
// zero.
void GuiFlash::updateScale()
{
   mScaleX = mExtent.x > 0 ? F32(mMovieWidth) / mExtent.x : 1.0f;
   mScaleY = mExtent.y > 0 ? F32(mMovieHeight) / mExtent.y : 1.0f;
}

// Replaces the current movie. The old one is unloaded before the new one is tried, so a failure
// leaves the control without a movie.
bool GuiFlash::load(const char* path, bool forCacheBuilder)
{
   registerFlashHost(forCacheBuilder ? FlashHostUser::CacheBuilder : FlashHostUser::Player);
   unloadMovie();
   // The player's failures are printed only for the cache builder.
   auto refuse = [forCacheBuilder, path](const char* format) {
      if (forCacheBuilder)
      {
         std::printf(format, path);
         std::fflush(stdout);
      }
      return false;
   };
   S32 version = 0;
   gameswf::get_movie_info(path, &version, &mMovieWidth, &mMovieHeight, nullptr, nullptr);
   // The version keeps its initial 0 when no information could be read, which serves as the
   // failure sign.
   if (version == 0)
      return refuse("Can't get info about '%s'\n");
   const std::string cache = flashCachePath(path);
   bool cacheUsed = false;
   // The cache builder skips this and always reads the movie itself, since its purpose is to write
   // a new cache.
   if (!forCacheBuilder && !cache.empty() && isFlashCacheFresh(cache.c_str(), path))
   {
      mMovieDefinition = gameswf::create_movie(path, cache.c_str());
      // A cache the player refused is written again, as a stale one is.
      cacheUsed = mMovieDefinition && mMovieDefinition->is_cache_loaded();
   }
   if (!mMovieDefinition)
      mMovieDefinition = gameswf::create_movie(path);
   if (!mMovieDefinition)
      return refuse("Can't create movie definition for '%s'\n");
   mMovieRoot = mMovieDefinition->create_instance();
   // The definition is given back here, so that a failed load never leaves a definition without an
   // instance.
   if (!mMovieRoot)
   {
      mMovieDefinition->drop_ref();
      mMovieDefinition = nullptr;
      return refuse("Can't create movie interface for '%s'\n");
   }
   mMovieRoot->set_userdata(this);
   mShippedMovie = isShippedDataFile(path);
   gameswf::set_current_root(mMovieRoot);
   if (forCacheBuilder || !cacheUsed)
      writeFlashCache(mMovieDefinition, cache.c_str());
   return true;
}

void GuiFlash::loadMovie(const char* path)
{
   if (!path || !*path)
      return;
   if (!load(path, false))
      return;
   // A new instance knows nothing of the control's settings. It starts stopped, and with the
   // variable that advanceMovie polls set to false, so it does not finish on its first step.
   mMovieRoot->set_background_alpha(mBackgroundAlpha);
   mMovieRoot->set_play_state(gameswf::STOP);
   mMovieRoot->set_variable("_root.done", "false");
   updateScale();
   // The name can be stored only now, because load clears it through unloadMovie.
   mMovieName = StringTable::insert(path, true);
}

void GuiFlash::buildFlashCache(const char* path)
{
   if (!path || !*path)
      return;
   const std::string cache = flashCachePath(path);
   FileTime movieTime{}, cacheTime{};
   // A movie no newer than its cache needs no work; equal times count as fresh.
   if (Platform::isFile(path) && Platform::isFile(cache.c_str()) &&
       Platform::getFileTimes(path, nullptr, &movieTime) && Platform::getFileTimes(cache.c_str(), nullptr, &cacheTime) &&
       Platform::compareFileTimes(&movieTime, &cacheTime) <= 0)
      return;
   load(path, true);
}

// Returns the control to its empty state, the instance going before the definition it was made
// from. With nothing loaded it only resets the fields.
void GuiFlash::unloadMovie()
{
   if (mMovieRoot && mMovieRoot->get_play_state() == gameswf::PLAY)
   {
      stopSounds();
      mMovieRoot->set_play_state(gameswf::STOP);
   }
   mPlaying = false;
   mPaused = false;
   mNextReturnedString = 0;
   if (mMovieRoot)
   {
      mMovieRoot->pre_release();
      mMovieRoot->drop_ref();
      mMovieRoot = nullptr;
   }
   if (mMovieDefinition)
   {
      mMovieDefinition->pre_release();
      mMovieDefinition->drop_ref();
      mMovieDefinition = nullptr;
   }
   mShippedMovie = false;
   mMovieName = StringTable::EmptyString;
}

void GuiFlash::playMovie()
{
   if (mMovieRoot && mMovieRoot->get_play_state() == gameswf::STOP)
   {
      mMovieRoot->set_play_state(gameswf::PLAY);
      // Time and frame are taken afresh, so the stopped period is not played and the wrap check
      // starts from here.
      mLastAdvanceTime = GuiCanvas::smRealMilliseconds();
      mLastFrame = mMovieRoot->get_current_frame();
   }
   mPlaying = true;
   mPaused = false;
}

void GuiFlash::stopMovie()
{
   if (mMovieRoot && mMovieRoot->get_play_state() == gameswf::PLAY)
   {
      stopSounds();
      mMovieRoot->set_play_state(gameswf::STOP);
   }
   mPlaying = false;
   mPaused = false;
}

bool GuiFlash::isPlaying() const
{
   // A looping movie counts as playing even when the library reports it stopped.
   return mMovieRoot && mPlaying && (mLoopMovie || mMovieRoot->get_play_state() == gameswf::PLAY);
}

void GuiFlash::restartMovie()
{
   if (!mMovieName || !*mMovieName)
      return;
   // Both strings are copied because unloadMovie clears the name and the variable's text sits in
   // the ring. The new instance would otherwise start without its _root.crapID.
   const std::string saved = getFlashVariable("_root.crapID");
   const std::string movie = mMovieName;
   unloadMovie();
   loadMovie(movie.c_str());
   if (mMovieRoot)
   {
      mMovieRoot->set_variable("_root.crapID", saved.c_str());
      playMovie();
   }
   mPlaying = true;
   mPaused = false;
}

void GuiFlash::setBackgroundAlpha(F32 alpha)
{
   // Kept even without a movie, since loadMovie applies it to the next one.
   mBackgroundAlpha = clampAlpha(alpha);
   if (mMovieRoot)
      mMovieRoot->set_background_alpha(mBackgroundAlpha);
}

void GuiFlash::gotoFrame(S32 frame)
{
   if (mMovieRoot)
      mMovieRoot->goto_frame(frame, false, gameswf::STOP);
}

void GuiFlash::gotoLabeledFrame(const char* label)
{
   if (mMovieRoot)
      mMovieRoot->goto_labeled_frame(label, false, gameswf::STOP);
}

void GuiFlash::setFlashVariable(const char* path, const char* value)
{
   if (mMovieRoot)
      mMovieRoot->set_variable(path, value);
}

const char* GuiFlash::getFlashVariable(const char* path)
{
   return mMovieRoot ? keep(mMovieRoot->get_variable(path)) : "";
}

const char* GuiFlash::callMethod(const char* name, const char* format, S32 argc, const char* const* argv)
{
   return mMovieRoot ? keep(mMovieRoot->call_method(name, format, argc, argv)) : "";
}

void GuiFlash::sendKey(S32 flashKey, bool pressed)
{
   if (mMovieRoot)
      mMovieRoot->notify_key_event(flashKey, pressed);
}

// ---- the frame -----------------------------------------------------------------------------------

void GuiFlash::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mMovieRoot)
      return;
   // The time is taken on every drawn frame, so a resumed movie goes on without a jump.
   const U32 now = GuiCanvas::smRealMilliseconds();
   // The unsigned difference stays right when the millisecond counter wraps. The cap keeps a long
   // stall from skipping a large part of the movie.
   F32 seconds = F32(now - mLastAdvanceTime) / 1000.0f;
   if (seconds > MaxAdvanceSeconds)
      seconds = MaxAdvanceSeconds;
   mLastAdvanceTime = now;
   mMovieRoot->notify_mouse_state(mMouseX, mMouseY, mMouseButtons);
   if (mPlaying && !mPaused)
      advanceMovie(seconds * gFlashPlaybackSpeed);
   // "onFinished" may have unloaded the movie.
   if (!mMovieRoot || Con::getIntVariable("$pref::Video::noNIS", 0) != 0)
      return;
   // With the preference set, the movie still advances and can finish; only the drawing is left
   // out.
   drawMovie(offset, updateRect);
}

void GuiFlash::advanceMovie(F32 seconds)
{
   // For a movie that does not loop, going from frame 120 to frame 0 ends it, while staying on the
   // same frame does not. The frame is held in a local because finish may release the instance.
   mMovieRoot->advance(seconds);
   const S32 frame = mMovieRoot->get_current_frame();
   const bool done = dAtob(mMovieRoot->get_variable("_root.done"));
   // Falling back to an earlier frame is wrapping round, unless the movie loops.
   if (done || (!mLoopMovie && frame < mLastFrame))
      finish();
   mLastFrame = frame;
}

void GuiFlash::finish()
{
   if (mMovieRoot && mMovieRoot->get_play_state() == gameswf::PLAY)
   {
      stopSounds();
      mMovieRoot->set_play_state(gameswf::STOP);
   }
   // The flags are cleared before the callback, so a script that starts another movie in
   // onFinished keeps it playing.
   mPlaying = false;
   mPaused = false;
   callIfDefined("onFinished");
}

void GuiFlash::drawMovie(Point2F offset, const RectF& updateRect)
{
   const Point2I window = Platform::getWindowSize();
   // OpenGL counts y from the bottom of the window: in a 600 high window, a control at y 100 and
   // 200 high gets its viewport at 600 - 300 + 1 = 301, with height 198.
   const F32 height = F32(window.y);
   const RectI clip = GSurface::getClipRect();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   GLState::setOrtho(-1, 1, 1, -1, -1, 1);
   GLState::setMatrixMode(GL_MODELVIEW);
   // The movie sits 1.6 pixels in from the left and right edges and 1 pixel from the top and bottom.
   mMovieRoot->set_display_viewport(offset.x + 1.6f, height - (offset.y + mExtent.y) + 1.0f, mExtent.x - 3.2f,
                                    mExtent.y - 2.0f);
   GL::Enable(GL_SCISSOR_TEST);
   GL::Scissor(GLint(updateRect.point.x + 1.6f), GLint(height - (updateRect.point.y + updateRect.extent.y) + 1.0f),
               GLsizei(updateRect.extent.x - 3.2f), GLsizei(updateRect.extent.y - 2.0f));
   mMovieRoot->display();
   // Scissor, texture generation, line width and matrices are put back here, because the controls
   // drawn next share this OpenGL state.
   GL::Scissor(0, 0, window.x, window.y);
   GL::Disable(GL_SCISSOR_TEST);
   GL::Disable(GL_TEXTURE_GEN_S);
   GL::Disable(GL_TEXTURE_GEN_T);
   GL::LineWidth(1);
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GSurface::resetRenderState();
   // The canvas goes on drawing in its clip rectangle.
   GSurface::setClipRect(clip, false);
}

// ---- input and layout ------------------------------------------------------------------------------

void GuiFlash::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   // The parent goes first, as updateScale reads the new extent.
   Parent::resize(newPosition, newExtent);
   if (mMovieRoot)
      updateScale();
}

void GuiFlash::onSleep()
{
   Parent::onSleep();
   // This also clears the movie name, so restartMovie does nothing after a sleep until loadMovie
   // is called again.
   unloadMovie();
}

void GuiFlash::mousePoint(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   mMouseX = S32(mScaleX * local.x);
   mMouseY = S32(mScaleY * local.y);
}

void GuiFlash::onMouseMove(const GuiEvent& event) { mousePoint(event); }
void GuiFlash::onMouseDragged(const GuiEvent& event) { mousePoint(event); }

void GuiFlash::onMouseDown(const GuiEvent&)
{
   // Bit 1 is the left button and bit 2 the right; the movie receives them with the next drawn
   // frame.
   mMouseButtons |= 1;
   callIfDefined("onMouseDown");
}

void GuiFlash::onMouseUp(const GuiEvent&)
{
   mMouseButtons &= ~1;
   callIfDefined("onMouseUp");
}

void GuiFlash::onRightMouseDown(const GuiEvent&) { mMouseButtons |= 2; }
void GuiFlash::onRightMouseUp(const GuiEvent&) { mMouseButtons &= ~2; }

bool GuiFlash::onKeyDown(const GuiEvent& event)
{
   // The movie and the parent both get the key, and the parent alone decides whether it counts as
   // handled.
   if (const S32 code = flashKeyCode(event.keyCode))
      sendKey(code, true);
   GuiControl* parent = getParent();
   return parent ? parent->onKeyDown(event) : false;
}

bool GuiFlash::onKeyUp(const GuiEvent& event)
{
   if (const S32 code = flashKeyCode(event.keyCode))
      sendKey(code, false);
   GuiControl* parent = getParent();
   return parent ? parent->onKeyUp(event) : false;
}
