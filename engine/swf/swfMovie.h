// A running movie: the root clip and the sprite clips placed in it, each
// with its timeline position, play state, display list and variables.
//
// Timing: the root advances in frames of 1 / frame rate seconds; each frame
// step moves every playing clip to its next frame (wrapping to the first,
// whose display list is built afresh) and runs the tags of that frame:
// placing and removing display objects, starting sounds and queueing its
// actions. Queued actions run at the end of each advance, in order. A clip
// of one frame stays on it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "swf/swfAction.h"
#include "swf/swfDefinition.h"

namespace gameswf::detail
{
class MovieClip;

struct DisplayObject
{
   U16 depth = 0;
   CharacterDef* character = nullptr;
   matrix m;
   cxform cx;
   U16 clipDepth = 0;
   std::string name;
   /// A sprite's running clip.
   std::unique_ptr<MovieClip> clip;
};

class MovieClip
{
public:
   MovieClip(MovieRootImpl& root, MovieClip* parent, const Timeline& timeline, std::string name);
   ~MovieClip();
   MovieClip(const MovieClip&) = delete;
   MovieClip& operator=(const MovieClip&) = delete;

   MovieRootImpl& root() const { return mRoot; }
   MovieClip* parent() const { return mParent; }
   const std::string& name() const { return mName; }
   U32 serial() const { return mSerial; }
   S32 frameCount() const { return S32(mTimeline.frames.size()); }
   S32 currentFrame() const { return mCurrentFrame; }
   play_state state() const { return mState; }
   void setState(play_state state) { mState = state; }
   const Timeline& timeline() const { return mTimeline; }

   /// Runs the first frame's tags (once, when the clip starts).
   void start();
   /// Empties the display list.
   void clear();
   /// One frame step: this clip when it plays, then its child clips.
   void stepFrame();
   /// Jumps to frame (ignored outside the timeline); its actions are queued or run now.
   void gotoFrame(S32 frame, bool runActionsNow);
   /// Draws the display list through the handler (only prepares without one).
   void display(render_handler* handler, const matrix& m, const cxform& cx);

   MovieClip* findChild(const std::string& name) const;
   /// The variable of that name (letter case ignored), or none.
   Value* findVariable(const std::string& name);
   void setVariable(const std::string& name, const Value& value);

private:
   /// The frame's tags; with displayOnly only placing and removing.
   void executeFrame(S32 frame, bool displayOnly);
   void place(const PlaceRecord& place);
   void remove(U16 depth);
   void startSound(const SoundStart& sound);
   DisplayObject* objectAt(U16 depth);
   void displayObject(DisplayObject& object, render_handler* handler, const matrix& m, const cxform& cx);

   MovieRootImpl& mRoot;
   MovieClip* mParent;
   const Timeline& mTimeline;
   std::string mName;
   U32 mSerial;
   S32 mCurrentFrame = 0;
   play_state mState = PLAY;
   bool mStarted = false;
   /// Sorted by depth.
   std::vector<DisplayObject> mDisplayList;
   std::vector<std::pair<std::string, Value>> mVariables;
};

class MovieRootImpl : public movie_root
{
public:
   explicit MovieRootImpl(MovieDefinitionImpl* def);
   ~MovieRootImpl() override;

   MovieDefinitionImpl& definition() const { return *mDef; }
   MovieClip& rootClip() { return *mRoot; }
   ActionRunner& runner() { return mRunner; }

   // ---- what the clips and the runner use ----
   U32 registerClip(MovieClip* clip);
   void forgetClip(MovieClip* clip);
   MovieClip* clipBySerial(U32 serial) const;
   size_t clipCount() const { return mClips.size(); }
   void queueActions(MovieClip* target, const std::vector<U8>& actions);
   /// Runs the queued actions in order (those queued meanwhile too).
   void runQueuedActions();
   /// Milliseconds since the movie started, by the host's clock.
   U32 elapsedMs() const;
   bool isKeyDown(S32 key) const;
   S32 lastKey() const { return mLastKey; }
   S32 mouseX() const { return mMouseX; }
   S32 mouseY() const { return mMouseY; }
   /// The clip a dotted path ("_root.a.b") leads to, from start; none when a part is missing.
   MovieClip* resolveClip(MovieClip* start, const std::string& path) const;
   /// Splits "clip.path.name" (or "clip/path:name") into its clip and variable name.
   MovieClip* resolveVariablePath(MovieClip* start, const std::string& path, std::string& name) const;
   void setBackground(const rgba& color) { mBackground = color; }

   // ---- movie_root ----
   movie_definition* get_movie_definition() const override { return mDef; }
   void advance(F32 seconds) override;
   void display() override;
   S32 get_current_frame() const override { return mRoot->currentFrame(); }
   void goto_frame(S32 frame, bool run_actions_now, play_state state) override;
   bool goto_labeled_frame(const char* label, bool run_actions_now, play_state state) override;
   play_state get_play_state() const override { return mRoot->state(); }
   void set_play_state(play_state state) override { mRoot->setState(state); }
   void set_background_alpha(F32 alpha) override;
   F32 get_background_alpha() const override { return mBackgroundAlpha; }
   void set_display_viewport(F32 x, F32 y, F32 width, F32 height) override;
   void notify_mouse_state(S32 x, S32 y, S32 buttons) override;
   void notify_key_event(S32 key, bool down) override;
   void set_variable(const char* path, const char* value) override;
   const char* get_variable(const char* path) override;
   const char* call_method(const char* name, const char* format, S32 argc, const char* const* argv) override;
   void pre_release() override;
   void set_userdata(void* data) override { mUserData = data; }
   void* get_userdata() const override { return mUserData; }

private:
   struct QueuedActions
   {
      MovieClip* target;
      const std::vector<U8>* actions;
   };

   MovieDefinitionImpl* mDef;
   ActionRunner mRunner;
   std::unordered_map<U32, MovieClip*> mClips;
   U32 mNextSerial = 1;
   std::unique_ptr<MovieClip> mRoot;
   std::vector<QueuedActions> mQueue;
   bool mRunningQueue = false;
   F32 mTimeRemainder = 0;
   U32 mStartMs = 0;
   rgba mBackground;
   F32 mBackgroundAlpha = 1;
   F32 mViewport[4] = {0, 0, 0, 0};
   S32 mMouseX = 0, mMouseY = 0, mMouseButtons = 0;
   std::vector<S32> mKeysDown;
   S32 mLastKey = 0;
   void* mUserData = nullptr;
   std::string mText;
};
} // namespace gameswf::detail
