// GuiFlash: the control that plays a Flash movie inside the game's screens
// (cutscenes, minigames, menus), through the player of engine/swf.
//
// Concepts:
// - The host (gui/game/flashHost.h) binds the player to the engine once per
//   entry point (the player's loads, the cache builder): file opener, command
//   handler, log, mouse hide and show, the render and sound handlers, the
//   clock and the text-to-number hook.
// - A movie loads with its cache file when that is fresh (else one is written
//   after the load), and is then loaded and stopped. It advances only while
//   it is drawn: each drawn frame takes the real time since the last one (the
//   GUI's real clock, GuiCanvas::smRealMilliseconds, which a test run pins
//   to the frames), at most half a second, times the program's playback speed.
// - A playing movie finishes when "_root.done" becomes true, or, unless it
//   loops, when its frame number falls (it wrapped): it stops, its sounds
//   stop, and the control calls "onFinished" on itself once.
// - The movie is drawn inset by 1.6 pixels left and right and 1 pixel top
//   and bottom, in a y-down projection; keys reach it by the Flash key table
//   (flashKeyCode); the pointer in movie pixels.
// - Texts handed to script come from a ring of 16 buffers of 256 bytes:
//   each stays valid until sixteen more have been handed out.
// - Scripts in a movie ("script" and "agency" commands) run only for movies
//   of the shipped data (working directory or archive, not the user folder).
//
// Rules: main thread only; a load failure leaves the control empty with
// "movieName" empty; operations on an empty control do nothing.
#pragma once

#include "dgl/glResourceListeners.h"
#include "gui/core/guiControl.h"
#include "swf/gameswf.h"

class GuiFlash : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// Texts kept for script: a ring of this many buffers.
   static constexpr U32 ReturnedStringCount = 16;
   static constexpr U32 ReturnedStringSize = 256;
   /// The longest frame time one advance takes, in seconds.
   static constexpr F32 MaxAdvanceSeconds = 0.5f;
   /// The Flash code of space (SpaceBarPressed).
   static constexpr S32 FlashSpaceKey = 32;

   // ---- fields ("Flash") ----
   StringTableEntry mMovieName;
   F32 mBackgroundAlpha = 1.0f;
   bool mLoopMovie = false;

   GuiFlash();
   ~GuiFlash() override;

   // ---- operations (the console methods of the same meaning) ----
   void loadMovie(const char* path);
   void unloadMovie();
   void playMovie();
   void stopMovie();
   /// A movie is loaded and playing (and looping, or its own play state is running).
   bool isPlaying() const;
   void restartMovie();
   void setPaused(bool paused) { mPaused = paused; }
   bool isPaused() const { return mPaused; }
   void setLooping(bool loop) { mLoopMovie = loop; }
   void setBackgroundAlpha(F32 alpha);
   void gotoFrame(S32 frame);
   void gotoLabeledFrame(const char* label);
   void setFlashVariable(const char* path, const char* value);
   /// The variable's text (at most 255 characters) in a kept buffer; "" without a movie.
   const char* getFlashVariable(const char* path);
   /// Calls a movie function with the format's argument types; its text in a kept buffer.
   const char* callMethod(const char* name, const char* format, S32 argc, const char* const* argv);
   void sendKey(S32 flashKey, bool pressed);
   /// The "-createCache" builder: loads the movie and writes its cache unless it is up to date.
   void buildFlashCache(const char* path);

   bool hasMovie() const { return mMovieRoot != nullptr; }
   gameswf::movie_root* movieRoot() const { return mMovieRoot; }
   gameswf::movie_definition* movieDefinition() const { return mMovieDefinition; }
   bool isMovieFromShippedData() const { return mShippedMovie; }
   S32 getMovieWidth() const { return mMovieWidth; }
   S32 getMovieHeight() const { return mMovieHeight; }
   Point2F getScale() const { return {mScaleX, mScaleY}; }
   S32 getMouseButtons() const { return mMouseButtons; }
   Point2I getMousePoint() const { return {mMouseX, mMouseY}; }

   // ---- GuiControl ----
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onSleep() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   bool onKeyUp(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFlash);

private:
   /// Loads path (the cache builder asks for no cache and a report of failures).
   bool load(const char* path, bool forCacheBuilder);
   /// One drawn frame's advance and its end test.
   void advanceMovie(F32 seconds);
   void finish();
   void drawMovie(Point2F offset, const RectF& updateRect);
   void updateScale();
   void mousePoint(const GuiEvent& event);
   /// A kept copy of text (at most 255 characters).
   const char* keep(const char* text);
   static void onGLResurrect(void* self);

   gameswf::movie_definition* mMovieDefinition = nullptr;
   gameswf::movie_root* mMovieRoot = nullptr;
   GLResourceListeners::Handle mTextureListener = 0;
   char mReturnedStrings[ReturnedStringCount][ReturnedStringSize] = {};
   U32 mNextReturnedString = 0;
   U32 mLastAdvanceTime = 0;
   S32 mLastFrame = 0;
   S32 mMovieWidth = 0, mMovieHeight = 0;
   S32 mMouseX = 0, mMouseY = 0;
   S32 mMouseButtons = 0;
   F32 mScaleX = 1.0f, mScaleY = 1.0f;
   bool mPlaying = false;
   bool mPaused = false;
   bool mShippedMovie = false;
};

/// The Flash key code of an engine key code, 0 when the key has none.
S32 flashKeyCode(U32 engineKey);

/// "r g b" of 0..1 each (a missing part is 0) as r·65536 + g·256 + b, each × 255 truncated.
U32 convertColorFToHex(const char* text);
/// "r g b" integers as r·65536 + g·256 + b, unclamped.
U32 convertColorIToHex(const char* text);
/// value as "%06x" (cut to six characters when asked), every "e" made "d".
void formatHexColor(U32 value, bool cutToSix, char* out, U32 size);
