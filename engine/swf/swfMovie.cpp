/*
 * Plays a parsed movie as a tree of clips under one root. A clip runs the control tags of its
 * timeline's frames to keep a display list in depth order. Advancing turns elapsed time into frame
 * steps; placing and removing take effect at once, while action blocks wait in a queue on the root
 * that runs after the step. Display walks the same tree, combining matrices and colours on the way
 * down. Clips register with the root when made and unregister when destroyed, which keeps queued
 * blocks from running on a clip that is gone.
 */
#include "swf/swfMovie.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "swf/swfShape.h"

namespace gameswf::detail
{
namespace
{
/// Clips in one movie, and sprites nested in sprites: a movie that places
/// itself in itself stops there.
constexpr size_t MaxClips = 4096;
constexpr U32 MaxNesting = 16;
/// Frame steps one advance may take, and queued action blocks one run may take.
constexpr U32 MaxFramesPerAdvance = 64;
constexpr size_t MaxQueuedPerRun = 1024;

bool sameName(const std::string& a, const std::string& b)
{
   if (a.size() != b.size())
      return false;
   for (size_t i = 0; i < a.size(); i++)
      if (std::tolower(U8(a[i])) != std::tolower(U8(b[i])))
         return false;
   return true;
}

// Counts the clip itself and its ancestors: 1 for the root clip, 2 for a sprite placed on it, 0
// for null.
U32 nestingOf(const MovieClip* clip)
{
   U32 depth = 0;
   for (; clip; clip = clip->parent())
      depth++;
   return depth;
}
} // namespace

// ---- clips --------------------------------------------------------------------------------------

MovieClip::MovieClip(MovieRootImpl& root, MovieClip* parent, const Timeline& timeline, std::string name)
   : mRoot(root), mParent(parent), mTimeline(timeline), mName(std::move(name)), mSerial(root.registerClip(this))
{
}

// Children are destroyed first and unregister themselves while this clip is still registered.
MovieClip::~MovieClip()
{
   mDisplayList.clear();
   mRoot.forgetClip(this);
}

// Runs the first frame once; later calls do nothing. It is separate from the constructor, so the
// clip is complete before its tags place children or queue actions.
void MovieClip::start()
{
   if (mStarted)
      return;
   mStarted = true;
   executeFrame(0, false);
}

void MovieClip::clear() { mDisplayList.clear(); }

void MovieClip::stepFrame()
{
   // Children placed before this step move on; those this frame places start at their first frame.
   for (size_t i = 0; i < mDisplayList.size(); i++)
      if (MovieClip* child = mDisplayList[i].clip.get())
         child->stepFrame();
   // A clip with one frame never steps, so its display list stays and its actions are not queued
   // again. Children have already moved on, even when this clip is stopped.
   if (mState != PLAY || frameCount() <= 1)
      return;
   S32 next = mCurrentFrame + 1;
   if (next >= frameCount())
   {
      // Looping back rebuilds the display from nothing, so sprites placed again by the first frame
      // are new clips that start over.
      next = 0;
      mDisplayList.clear();
   }
   executeFrame(next, false);
}

// A frame out of range or the current frame changes nothing and runs no actions. Skipped frames
// are replayed for their display changes only; the target frame also queues its actions and starts
// its sounds.
void MovieClip::gotoFrame(S32 frame, bool runActionsNow)
{
   if (frame < 0 || frame >= frameCount() || frame == mCurrentFrame)
      return;
   if (frame < mCurrentFrame)
   {
      // Display lists cannot be undone, so going back means a replay from the start: from frame 7
      // to 3 it clears, replays 0, 1 and 2, then runs 3. Going from 2 to 6 replays only 3, 4 and 5
      // before running 6.
      mDisplayList.clear();
      for (S32 f = 0; f < frame; f++)
         executeFrame(f, true);
   }
   else
      for (S32 f = mCurrentFrame + 1; f < frame; f++)
         executeFrame(f, true);
   executeFrame(frame, false);
   if (runActionsNow)
      mRoot.runQueuedActions();
}

// Runs the tags in file order. With displayOnly set, actions and sounds are skipped, while
// placing, removing and background changes still apply.
void MovieClip::executeFrame(S32 frame, bool displayOnly)
{
   if (frame < 0 || frame >= frameCount())
      return;
   mCurrentFrame = frame;
   for (const ControlTag& tag : mTimeline.frames[size_t(frame)].tags)
      switch (tag.kind)
      {
      case TagKind::Place: place(tag.place); break;
      case TagKind::Remove: remove(tag.depth); break;
      case TagKind::Actions:
         // Queued, not run: a block could change the display list or jump to another frame while
         // this loop is still at work.
         if (!displayOnly)
            mRoot.queueActions(this, tag.actions);
         break;
      case TagKind::StartSound:
         if (!displayOnly)
            startSound(tag.sound);
         break;
      case TagKind::Background:
         // Only the root clip has no parent, so a sprite's timeline cannot change the movie's
         // background.
         if (!mParent)
            mRoot.setBackground(tag.color);
         break;
      }
}

DisplayObject* MovieClip::objectAt(U16 depth)
{
   for (DisplayObject& object : mDisplayList)
      if (object.depth == depth)
         return &object;
   return nullptr;
}

// Keeps the display list sorted by depth with at most one object per depth, which objectAt,
// display and the insertion below rely on.
void MovieClip::place(const PlaceRecord& place)
{
   DisplayObject* existing = objectAt(place.depth);
   // A move that names no character, or the one already there, edits the object in place, so a
   // sprite keeps its clip and its current frame. Any other character replaces the object.
   if (place.move && existing && (!place.hasCharacter || existing->character->id == place.characterId))
   {
      if (place.hasMatrix)
         existing->m = place.m;
      if (place.hasCxform)
         existing->cx = place.cx;
      if (place.hasName)
         existing->name = place.name;
      if (place.hasClipDepth)
         existing->clipDepth = place.clipDepth;
      return;
   }
   // Without a character there is nothing to create, as when a move finds its depth empty.
   if (!place.hasCharacter)
      return;
   // Only shapes, texts and sprites can stand on the display list; an unknown id or another kind
   // leaves the list as it was.
   CharacterDef* character = mRoot.definition().find(place.characterId);
   if (!character || (character->kind != CharacterKind::Shape && character->kind != CharacterKind::Text &&
                      character->kind != CharacterKind::Sprite))
      return;
   DisplayObject object;
   object.depth = place.depth;
   object.character = character;
   // A replaced character keeps what the move does not give.
   if (existing)
   {
      // These copies must come before remove, which erases the object that existing points to.
      object.m = existing->m;
      object.cx = existing->cx;
      object.name = existing->name;
      object.clipDepth = existing->clipDepth;
      remove(place.depth);
   }
   if (place.hasMatrix)
      object.m = place.m;
   if (place.hasCxform)
      object.cx = place.cx;
   if (place.hasName)
      object.name = place.name;
   if (place.hasClipDepth)
      object.clipDepth = place.clipDepth;
   if (character->kind == CharacterKind::Sprite)
   {
      // The new clip would lie one level below this one, so a clip at level 16 can still place
      // shapes and texts but no further sprites.
      if (nestingOf(this) >= MaxNesting || mRoot.clipCount() >= MaxClips)
         return;
      // The clip lives on the heap, so its address stays the same when the display object is moved
      // into the list. The root's table and queue hold that address.
      object.clip = std::make_unique<MovieClip>(mRoot, this, static_cast<SpriteDef*>(character)->timeline, object.name);
      object.clip->start();
   }
   // Finds the first object that is not below the new depth. With depths 1, 4 and 9, a new object
   // at 6 goes in before 9.
   auto at = std::lower_bound(mDisplayList.begin(), mDisplayList.end(), object.depth,
                              [](const DisplayObject& o, U16 depth) { return o.depth < depth; });
   mDisplayList.insert(at, std::move(object));
}

void MovieClip::remove(U16 depth)
{
   mDisplayList.erase(std::remove_if(mDisplayList.begin(), mDisplayList.end(),
                                     [depth](const DisplayObject& o) { return o.depth == depth; }),
                      mDisplayList.end());
}

// Does nothing when the id is not a sound, the sound has no handle or no sound handler is set.
void MovieClip::startSound(const SoundStart& sound)
{
   SoundDef* def = mRoot.definition().findAs<SoundDef>(sound.soundId, CharacterKind::Sound);
   sound_handler* handler = get_sound_handler();
   if (!def || def->handle < 0 || !handler)
      return;
   if (sound.stop)
      handler->stop_sound(def->handle);
   else
      handler->play_sound(def->handle, sound.loops);
}

// Draws from the lowest depth up. Without a handler the walk still goes on and passes null down to
// the drawing functions.
void MovieClip::display(render_handler* handler, const matrix& m, const cxform& cx)
{
   bool masking = false;
   U16 maskEnd = 0;
   for (DisplayObject& object : mDisplayList)
   {
      // A mask at depth 3 with clip depth 5 covers depths 4 and 5; the object at depth 6 switches
      // it off before it is drawn.
      if (masking && object.depth > maskEnd)
      {
         if (handler)
            handler->disable_mask();
         masking = false;
      }
      // The parent's transform comes first and the object's own is joined to it; both are copies,
      // so siblings are not affected.
      matrix world = m;
      world.concatenate(object.m);
      cxform color = cx;
      color.concatenate(object.cx);
      if (object.clipDepth == 0)
      {
         displayObject(object, handler, world, color);
         continue;
      }
      // A mask: what lies up to its clip depth shows only where it is drawn.
      if (handler)
      {
         // A new mask ends the one before it, even if that one reached further up.
         if (masking)
            handler->disable_mask();
         handler->begin_submit_mask();
      }
      displayObject(object, handler, world, color);
      if (handler)
         handler->end_submit_mask();
      masking = true;
      maskEnd = object.clipDepth;
   }
   // A mask whose clip depth lies above the last object is still on here and must not carry over
   // to what is drawn next.
   if (masking && handler)
      handler->disable_mask();
}

void MovieClip::displayObject(DisplayObject& object, render_handler* handler, const matrix& m, const cxform& cx)
{
   switch (object.character->kind)
   {
   case CharacterKind::Shape:
      displayShape(static_cast<ShapeDef&>(*object.character), mRoot.definition(), handler, m, cx);
      break;
   case CharacterKind::Text:
      displayText(static_cast<TextDef&>(*object.character), mRoot.definition(), handler, m, cx);
      break;
   case CharacterKind::Sprite:
      if (object.clip)
         object.clip->display(handler, m, cx);
      break;
   default: break;
   }
}

// Only sprites have clips, so a named shape or text is passed over. With equal names, the lowest
// depth wins.
MovieClip* MovieClip::findChild(const std::string& name) const
{
   for (const DisplayObject& object : mDisplayList)
      if (object.clip && sameName(object.name, name))
         return object.clip.get();
   return nullptr;
}

Value* MovieClip::findVariable(const std::string& name)
{
   for (auto& entry : mVariables)
      if (sameName(entry.first, name))
         return &entry.second;
   return nullptr;
}

// Names match whatever their letter case, and the first spelling is kept: setting "Score" after
// "score" changes the same variable.
void MovieClip::setVariable(const std::string& name, const Value& value)
{
   if (Value* existing = findVariable(name))
      *existing = value;
   else
      mVariables.emplace_back(name, value);
}

// ---- the root --------------------------------------------------------------------------------------

MovieRootImpl::MovieRootImpl(MovieDefinitionImpl* def) : mDef(def), mRunner(*this), mBackground(def->background)
{
   // Display objects and queued blocks point into the definition, so the root holds a reference
   // for its whole life.
   mDef->add_ref();
   const clock_hooks& clock = get_clock_hooks();
   mStartMs = clock.get_ticks_ms ? clock.get_ticks_ms() : 0;
   mRoot = std::make_unique<MovieClip>(*this, nullptr, def->timeline, "_root");
   // The first frame is placed right here, but its actions only wait in the queue until something
   // runs it, such as the first advance.
   mRoot->start();
}

MovieRootImpl::~MovieRootImpl()
{
   // The clips go first: they forget themselves in the tables below.
   mRoot.reset();
   if (get_current_root() == this)
      set_current_root(nullptr);
   // Dropped after the clips are gone, because this may be the last reference to the characters
   // they point to.
   mDef->drop_ref();
}

// Called while the clip is still being constructed, so it may store the pointer but must not use
// the clip.
U32 MovieRootImpl::registerClip(MovieClip* clip)
{
   const U32 serial = mNextSerial++;
   mClips[serial] = clip;
   return serial;
}

// Queue entries are blanked, not erased, because runQueuedActions may be walking the queue by
// index at this moment.
void MovieRootImpl::forgetClip(MovieClip* clip)
{
   mClips.erase(clip->serial());
   for (QueuedActions& queued : mQueue)
      if (queued.target == clip)
         queued.target = nullptr;
}

// A serial kept from a clip that has since been destroyed finds nothing, which a kept pointer
// could not tell.
MovieClip* MovieRootImpl::clipBySerial(U32 serial) const
{
   auto it = mClips.find(serial);
   return it == mClips.end() ? nullptr : it->second;
}

// Only the address of the bytes is kept, so they must outlive the run. executeFrame passes bytes
// that belong to the definition.
void MovieRootImpl::queueActions(MovieClip* target, const std::vector<U8>& actions)
{
   if (!actions.empty())
      mQueue.push_back(QueuedActions{target, &actions});
}

void MovieRootImpl::runQueuedActions()
{
   // A block that asks for the queue to run comes back here and returns; the outer loop picks up
   // what it queued.
   if (mRunningQueue)
      return;
   mRunningQueue = true;
   for (size_t i = 0; i < mQueue.size() && i < MaxQueuedPerRun; i++)
   {
      // Copied, because running a block can queue more and move the vector's storage. The size is
      // read again each round, so those new blocks run in this same pass.
      const QueuedActions queued = mQueue[i];
      if (queued.target)
         mRunner.runBlock(queued.target, queued.actions->data(), U32(queued.actions->size()));
   }
   if (mQueue.size() > MaxQueuedPerRun)
      logError("a movie queued more than %u action blocks in one go; the rest are dropped", U32(MaxQueuedPerRun));
   mQueue.clear();
   mRunningQueue = false;
}

// Milliseconds since this instance was made, or 0 without a clock hook.
U32 MovieRootImpl::elapsedMs() const
{
   const clock_hooks& clock = get_clock_hooks();
   return clock.get_ticks_ms ? clock.get_ticks_ms() - mStartMs : 0;
}

bool MovieRootImpl::isKeyDown(S32 key) const
{
   return std::find(mKeysDown.begin(), mKeysDown.end(), key) != mKeysDown.end();
}

// Walks the path part by part, with '.' and '/' both as separators. "/menu/button" goes to the
// root, then to its child menu, then to button. An empty path gives the start clip; a missing
// child, or _parent of the root, gives null.
MovieClip* MovieRootImpl::resolveClip(MovieClip* start, const std::string& path) const
{
   MovieClip* clip = start;
   size_t at = 0;
   bool first = true;
   // The comparison includes the end of the path so that an empty path or last part is still
   // handled; the step past the end then stops the loop.
   while (at <= path.size() && clip)
   {
      size_t end = path.find_first_of("./", at);
      if (end == std::string::npos)
         end = path.size();
      const std::string part = path.substr(at, end - at);
      if (part.empty())
      {
         // A path that begins with '/' starts at the root.
         if (first && end < path.size() && path[end] == '/')
            clip = mRoot.get();
      }
      else if (sameName(part, "_root") || sameName(part, "_level0"))
         clip = mRoot.get();
      else if (sameName(part, "_parent"))
         clip = clip->parent();
      else if (!sameName(part, "this"))
         clip = clip->findChild(part);
      first = false;
      at = end + 1;
   }
   return clip;
}

// Splits at the last ':' if there is one, else at the last '.': "a/b:x" and "a.b.x" both mean x in
// clip b of a. A plain name belongs to the start clip.
MovieClip* MovieRootImpl::resolveVariablePath(MovieClip* start, const std::string& path, std::string& name) const
{
   size_t split = path.rfind(':');
   if (split == std::string::npos)
      split = path.rfind('.');
   if (split == std::string::npos)
   {
      name = path;
      return start;
   }
   name = path.substr(split + 1);
   return resolveClip(start, path.substr(0, split));
}

// Time left over is carried to the next call: at 10 frames a second, 0.25 seconds takes two steps
// and keeps 0.05.
void MovieRootImpl::advance(F32 seconds)
{
   const F32 frameTime = 1.0f / mDef->frameRate;
   // Ten advances of a tenth of a second are one second: sums of float times fall short by a little.
   const F32 due = frameTime * (1.0f - 1e-4f);
   if (seconds > 0 && std::isfinite(seconds))
      mTimeRemainder += seconds;
   U32 steps = 0;
   while (mTimeRemainder >= due && steps < MaxFramesPerAdvance)
   {
      mTimeRemainder -= frameTime;
      mRoot->stepFrame();
      // Runs after every step, so a frame's actions see that frame's display and can stop or jump
      // before the next step.
      runQueuedActions();
      steps++;
   }
   // A step may begin slightly before a full frame time has built up, which leaves a tiny negative
   // rest.
   if (mTimeRemainder < 0)
      mTimeRemainder = 0;
   // Time beyond what one advance may take is dropped, not owed.
   if (mTimeRemainder >= due)
      mTimeRemainder = 0;
   // Also runs when no step was due, for blocks queued by the constructor or by a jump that did
   // not run them.
   runQueuedActions();
}

void MovieRootImpl::display()
{
   render_handler* handler = get_render_handler();
   if (handler)
   {
      rgba background = mBackground;
      // The product is cut, not rounded: 255 at half alpha gives 127.
      background.m_a = U8(F32(background.m_a) * mBackgroundAlpha);
      const rect& frame = mDef->frameRect;
      handler->begin_display(background, mViewport[0], mViewport[1], mViewport[2], mViewport[3], frame.m_x_min,
                             frame.m_x_max, frame.m_y_min, frame.m_y_max);
   }
   mRoot->display(handler, matrix(), cxform());
   if (handler)
      handler->end_display();
}

void MovieRootImpl::goto_frame(S32 frame, bool run_actions_now, play_state state)
{
   // Set before the jump, so the play state changes even when the frame is out of range or already
   // current.
   mRoot->setState(state);
   mRoot->gotoFrame(frame, run_actions_now);
}

bool MovieRootImpl::goto_labeled_frame(const char* label, bool run_actions_now, play_state state)
{
   const S32 frame = mDef->timeline.findLabel(label);
   // The state is applied even when the label is unknown and the call returns false.
   mRoot->setState(state);
   if (frame < 0)
      return false;
   mRoot->gotoFrame(frame, run_actions_now);
   return true;
}

void MovieRootImpl::set_background_alpha(F32 alpha)
{
   // Limits the value to 0 through 1; a NaN fails the first comparison and becomes 0.
   mBackgroundAlpha = alpha > 0 ? (alpha < 1 ? alpha : 1) : 0;
}

void MovieRootImpl::set_display_viewport(F32 x, F32 y, F32 width, F32 height)
{
   mViewport[0] = x, mViewport[1] = y, mViewport[2] = width, mViewport[3] = height;
}

void MovieRootImpl::notify_mouse_state(S32 x, S32 y, S32 buttons)
{
   mMouseX = x, mMouseY = y, mMouseButtons = buttons;
}

// A repeated press is stored once, so a single release clears it. Releasing a key leaves mLastKey
// as it was.
void MovieRootImpl::notify_key_event(S32 key, bool down)
{
   auto it = std::find(mKeysDown.begin(), mKeysDown.end(), key);
   if (down)
   {
      if (it == mKeysDown.end())
         mKeysDown.push_back(key);
      mLastKey = key;
   }
   else if (it != mKeysDown.end())
      mKeysDown.erase(it);
}

void MovieRootImpl::set_variable(const char* path, const char* value)
{
   std::string name;
   MovieClip* clip = path ? resolveVariablePath(mRoot.get(), path, name) : nullptr;
   if (clip && !name.empty())
      clip->setVariable(name, Value::makeString(value ? value : ""));
}

const char* MovieRootImpl::get_variable(const char* path)
{
   std::string name;
   MovieClip* clip = path ? resolveVariablePath(mRoot.get(), path, name) : nullptr;
   const Value* value = clip ? clip->findVariable(name) : nullptr;
   // The text is kept in mText, so the returned pointer holds only until the next get_variable or
   // call_method on this root.
   mText = value ? toText(*value) : std::string();
   return mText.c_str();
}

namespace
{
/// The value of one host argument by the type its format gives.
Value hostArgument(char type, const char* text)
{
   switch (type)
   {
   case 'd':
   case 'i':
   case 'f':
   case 'g':
   case 'e':
   {
      F64 number = 0;
      if (!string_to_number(text, &number))
         number = 0;
      // Integer types drop the fraction towards zero, so "-2.7" becomes -2. Text that is no number
      // has already become 0.
      if (type == 'd' || type == 'i')
         number = std::trunc(number);
      return Value::makeNumber(number);
   }
   // Only the exact text "true" or a number other than zero counts as true: "0.5" does, "yes" does
   // not.
   case 'b': return Value::makeBool(std::strcmp(text, "true") == 0 || std::atof(text) != 0);
   default: return Value::makeString(text);
   }
}
} // namespace

// Returns an empty text when the name leads to no function. The result shares mText with
// get_variable, so the next such call replaces it.
const char* MovieRootImpl::call_method(const char* name, const char* format, S32 argc, const char* const* argv)
{
   mText.clear();
   std::string function;
   MovieClip* clip = name ? resolveVariablePath(mRoot.get(), name, function) : nullptr;
   const Value* found = clip ? clip->findVariable(function) : nullptr;
   if (!found || found->type != Value::Object || found->object->kind != AsObject::Function)
      return mText.c_str();
   // Holds the function alive while it runs, even if its own code gives the variable another
   // value.
   const std::shared_ptr<AsObject> callee = found->object;
   // The format only names the arguments' types: "%d %s" is an integer, then a text.
   std::vector<char> types;
   // Takes the single character after each '%' and skips everything else.
   for (const char* c = format ? format : ""; *c; c++)
      if (*c == '%' && c[1])
         types.push_back(*++c);
   std::vector<Value> args;
   // Arguments beyond the listed types are passed as text, and a null one as an empty text.
   for (S32 i = 0; i < argc; i++)
      args.push_back(hostArgument(size_t(i) < types.size() ? types[size_t(i)] : 's', argv[i] ? argv[i] : ""));
   mText = toText(mRunner.callFunction(clip, *callee, args));
   return mText.c_str();
}

// Empties the queue and the display list but keeps the root clip itself, which goes with the
// destructor.
void MovieRootImpl::pre_release()
{
   mQueue.clear();
   mRoot->clear();
   if (get_current_root() == this)
      set_current_root(nullptr);
}

movie_root* MovieDefinitionImpl::create_instance() { return new MovieRootImpl(this); }
} // namespace gameswf::detail
