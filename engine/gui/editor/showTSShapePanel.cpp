// The shape viewer's panel (the thread and sequence lists, the thread
// position, the detail slider) and the show* console functions.
#include <cmath>

#include "console/console.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "gui/editor/showTSShape.h"
#include "math/mMathFn.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// Panel rows are this tall.
constexpr F32 RowHeight = 16;

// May be none, so callers test the result before they use it.
ShowTSShape* current() { return ShowTSShape::viewer().currentShape; }

/// The selected row of the thread list as a thread of the shape, or none.
TSAnimThread* selectedThread(ShowTSShape* shape, GuiTextListCtrl* threads)
{
   // A returned thread also proves that shape and threads are non-null, which callers rely on. An
   // unselected list gives a negative row, which getThread has to answer with none.
   return shape && threads ? shape->getThread(threads->getSelectedRow()) : nullptr;
}

// The width is cut to whole units, so an extent of 180.7 gives cells 180 wide. Both fill functions
// call this on each update, so the rows follow a resized list.
void setRowCells(GuiTextListCtrl* list) { list->setCellSize({F32(S32(list->getExtent().x)), RowHeight}); }

/// The thread list: one row a thread; a selection while there are rows.
void fillThreadList(GuiTextListCtrl* list, const ShowTSShape* shape)
{
   setRowCells(list);
   const U32 count = shape->getThreadCount();
   // Comparing counts is enough because a row's text is only its own index. When the count is
   // unchanged the rows stay untouched, and so does the user's selection.
   if (list->getRowCount() != count)
   {
      list->clear();
      for (U32 i = 0; i < count; i++)
      {
         char text[16];
         dSprintf(text, sizeof(text), "%i", S32(i));
         list->addEntry(S32(i), text);
      }
   }
   // This runs after any rebuild: an existing selection is kept, and otherwise row 0 is chosen, so
   // a shape with threads has a selected one for the rest of the panel.
   if (list->getRowCount() == 0)
      list->clearSelection();
   else if (list->getSelectedRow() < 0)
      list->setSelectedRow(0);
}

/// The sequence list: the rows that name the shape's sequences in order are
/// kept, the rest replaced by the remaining names.
void fillSequenceList(GuiTextListCtrl* list, const TSShape* shape)
{
   setRowCells(list);
   const U32 count = U32(shape->sequences.size());
   // Counts the leading rows that already match. With rows "run, walk, jump" and sequences "run,
   // idle", kept ends at 1, two rows are removed and "idle" is added as row 1. Row numbers must
   // stay equal to sequence indices, because showSelectSequence uses the selected row as an index.
   U32 kept = 0;
   while (kept < count && kept < list->getRowCount() &&
          dStrcmp(list->getRow(kept).text, shape->getName(shape->sequences[kept].names[0])) == 0)
      kept++;
   while (list->getRowCount() > kept)
      list->removeEntry(S32(list->getRowCount() - 1));
   for (U32 i = kept; i < count; i++)
      list->addEntry(S32(i), shape->getName(shape->sequences[i].names[0]));
}

/// Whether a mode text asks to orbit the shape ("t...", "T..." or "1...").
bool orbitsShape(const char* mode) { return mode[0] == 't' || mode[0] == 'T' || mode[0] == '1'; }

/// Plays or stops the thread named by argv[1], or every thread without one.
void setPlaying(S32 argc, const char** argv, bool playing)
{
   ShowTSShape* shape = current();
   if (!shape)
      return;
   // argv[0] is the function's own name, so a thread argument exists only from argc 2 on.
   if (argc < 2)
   {
      for (U32 i = 0; i < shape->getThreadCount(); i++)
         shape->setPlaying(S32(i), playing);
      return;
   }
   // The index is tested here because ShowTSShape::setPlaying indexes its vector unchecked.
   const S32 index = dAtoi(argv[1]);
   if (shape->isThreadIndex(index))
      shape->setPlaying(index, playing);
}
} // namespace

// ---- the panel ----------------------------------------------------------------------------------------

void ShowTSShape::updateThreadControl()
{
   GuiTextListCtrl* threads = ShowPanel::find<GuiTextListCtrl>("threadList");
   GuiTextListCtrl* sequences = ShowPanel::find<GuiTextListCtrl>("sequenceList");
   if (!threads || !sequences)
      return;
   ShowTSShape* shape = current();
   if (!shape || !shape->mInstance)
   {
      // Without a shape or an instance, both lists are emptied so that no rows of an earlier shape
      // can still be picked.
      threads->clear();
      sequences->clear();
      return;
   }
   fillThreadList(threads, shape);
   fillSequenceList(sequences, shape->mInstance->getShape());
   // Has to follow fillThreadList, which may have rebuilt the rows and chosen the selection read
   // here.
   TSAnimThread* thread = selectedThread(shape, threads);
   if (!thread)
      sequences->clearSelection();
   else
   {
      // The thread decides which sequence is highlighted. A row picked in the list but not yet
      // applied by showSelectSequence is therefore overridden by this update.
      const S32 sequence = shape->mInstance->getThreadSequence(thread);
      if (sequences->getSelectedRow() != sequence)
         sequences->setSelectedRow(sequence);
   }
   // Shows the selected thread's scale, such as "time = 1.50" for 1.5. Without a thread the text
   // keeps its last content.
   if (GuiTextCtrl* text = ShowPanel::find<GuiTextCtrl>("showScaleValue"))
      if (thread)
      {
         char line[32];
         dSprintf(line, sizeof(line), "time = %2.2f", shape->getTimeScale(threads->getSelectedRow()));
         text->setText(line);
      }
}

void ShowTSShape::updateThreadPanel()
{
   ShowTSShape* shape = current();
   GuiTextListCtrl* threads = ShowPanel::find<GuiTextListCtrl>("threadList");
   GuiControl* position = ShowPanel::find<GuiControl>("threadPosition");
   // A missing or sleeping slider counts as no thread, so a hidden panel neither moves threads nor
   // is moved by them.
   TSAnimThread* thread = position && position->isAwake() ? selectedThread(shape, threads) : nullptr;
   GuiTextCtrl* signal = ShowPanel::find<GuiTextCtrl>("transitionSignal");
   if (!thread)
   {
      if (signal)
         signal->setText(" ");
      return;
   }
   const F32 value = ShowPanel::value(position);
   // The slider holds a fraction of the sequence: with a duration of 2 seconds, 0.25 gives 500 ms.
   const S32 ms = S32(thread->getDuration() * value * 1000);
   // Control runs one way at a time. A playing thread moves the slider, while a stopped thread is
   // put where the slider stands, which lets the user scrub it by hand.
   if (shape->isPlaying(threads->getSelectedRow()))
      ShowPanel::setValue(position, shape->mInstance->getThreadPos(thread));
   else
      shape->mInstance->setThreadPos(thread, value);
   if (GuiTextCtrl* frame = ShowPanel::find<GuiTextCtrl>("showFrameNumber"))
   {
      char text[64];
      dSprintf(text, sizeof(text), "%%: %g,  ms: %d", value, ms);
      frame->setText(text);
   }
   if (signal)
      signal->setText(shape->mInstance->isThreadInTransition(thread) ? "T" : " ");
}

void ShowTSShape::setDetailSlider()
{
   ShowTSShape* shape = current();
   GuiControl* slider = ShowPanel::find<GuiControl>("showDetailSlider");
   if (!shape || !shape->mInstance || !slider)
      return;
   const S32 details = shape->mInstance->getNumDetails();
   char text[32];
   // The upper end stays just below the count, so its whole part is the last detail index: 3
   // details give "0 2.99", and 2.99 cuts to 2.
   dSprintf(text, sizeof(text), "0 %g", F32(details) - 0.01f);
   slider->setDataField(StringTable::insert("range"), nullptr, text);
   dSprintf(text, sizeof(text), "%i", details);
   slider->setDataField(StringTable::insert("ticks"), nullptr, text);
   // Written as a field, not through ShowPanel::setValue, because setting a slider's script value
   // runs its command.
   dSprintf(text, sizeof(text), "%i", shape->mInstance->getCurrentDetail());
   slider->setDataField(StringTable::insert("value"), nullptr, text);
}

// ---- console functions ----------------------------------------------------------------------------------

ConsoleFunction(showShapeLoad, void, 2, 3, "(fileName) Shows a shape in the viewer, 20 units in front of the camera.")
{
   ShowTSShape::load(argv[1]);
}

ConsoleFunction(showSequenceLoad, void, 2, 2, "(fileNames) Imports sequence files into the current shape.")
{
   if (ShowTSShape* shape = current())
      shape->importSequences(argv[1]);
}

ConsoleFunction(showSelectSequence, void, 1, 1, "() Puts the selected thread on the selected sequence.")
{
   GuiTextListCtrl* threads = ShowPanel::find<GuiTextListCtrl>("threadList");
   GuiTextListCtrl* sequences = ShowPanel::find<GuiTextListCtrl>("sequenceList");
   ShowTSShape* shape = current();
   TSAnimThread* thread = selectedThread(shape, threads);
   // This test covers the shape and the thread list too, since selectedThread gives none without
   // them.
   if (!thread || !sequences)
      return;
   TSShapeInstance* instance = shape->getInstance();
   const S32 sequence = sequences->getSelectedRow();
   const TSShape* data = instance->getShape();
   // The row is negative when nothing is selected, and it can exceed the sequences when the list
   // was filled for another shape.
   if (sequence < 0 || size_t(sequence) >= data->sequences.size())
      return;
   // Sequences flagged Blend skip the transition and are set directly, even with $showTransition
   // on.
   const bool blend = data->sequences[size_t(sequence)].flags & TSShape::Sequence::Blend;
   if (Con::getBoolVariable("$showTransition") && !blend)
   {
      GuiControl* target = ShowPanel::find<GuiControl>("transitionPosition");
      // Synched, the new sequence starts at the thread's present position; otherwise it starts
      // where the transitionPosition slider stands. Without that slider there is no position to
      // read, so the thread's own is used.
      const bool synched = Con::getBoolVariable("$showTransitionSynched", true) || !target;
      instance->blendToSequence(thread, sequence,
                                synched ? instance->getThreadPos(thread) : ShowPanel::value(target),
                                Con::getFloatVariable("$showTransitionDuration", 0.2f),
                                Con::getBoolVariable("$showTransitionTargetPlay", true));
   }
   else
      instance->setThreadSequence(thread, sequence, instance->getThreadPos(thread));
   // The slider has to take the thread's position now: for a stopped thread, updateThreadPanel
   // copies the slider's value back into the thread on the next frame.
   GuiControl* position = ShowPanel::find<GuiControl>("threadPosition");
   if (position && position->getRoot())
      ShowPanel::setValue(position, instance->getThreadPos(thread));
   ShowTSShape::updateThreadControl();
}

ConsoleFunction(showSetDetailSlider, void, 1, 1, "() The detail slider's range, ticks and value from the current shape.")
{
   ShowTSShape::setDetailSlider();
}

ConsoleFunction(showUpdateThreadControl, void, 1, 1, "() The thread and sequence lists follow the current shape.")
{
   ShowTSShape::updateThreadControl();
}

ConsoleFunction(showPlay, void, 1, 2, "([thread]) Plays a thread, or every thread.") { setPlaying(argc, argv, true); }

ConsoleFunction(showStop, void, 1, 2, "([thread]) Stops a thread, or every thread.") { setPlaying(argc, argv, false); }

ConsoleFunction(showSetScale, void, 3, 3, "(thread, scale) A thread's time scale.")
{
   ShowTSShape* shape = current();
   const S32 index = dAtoi(argv[1]);
   // setTimeScale indexes its vector unchecked, so a bad index has to stop here.
   if (!shape || !shape->isThreadIndex(index))
      return;
   shape->setTimeScale(index, F32(dAtof(argv[2])));
   ShowTSShape::updateThreadControl();
}

ConsoleFunction(showSetPos, void, 3, 3, "(thread, position) A thread's position, 0 to 1.")
{
   ShowTSShape* shape = current();
   // getThread filters the index, so an unknown thread number does nothing.
   if (TSAnimThread* thread = shape ? shape->getThread(dAtoi(argv[1])) : nullptr)
      shape->getInstance()->setThreadPos(thread, F32(dAtof(argv[2])));
}

ConsoleFunction(showNewThread, void, 1, 1, "() A new thread on the current shape.")
{
   if (ShowTSShape* shape = current())
   {
      shape->addThread();
      // advanceViewer refreshes the position panel but not the lists, so a function that adds or
      // removes threads has to update them itself.
      ShowTSShape::updateThreadControl();
   }
}

ConsoleFunction(showDeleteThread, void, 2, 2, "(thread) Deletes a thread of the current shape.")
{
   if (ShowTSShape* shape = current())
   {
      // The index goes through unchecked because deleteThread ignores one outside the lists.
      shape->deleteThread(dAtoi(argv[1]));
      ShowTSShape::updateThreadControl();
   }
}

ConsoleFunction(showToggleRoot, void, 1, 1, "() Whether the current shape follows its root motion.")
{
   if (ShowTSShape* shape = current())
      shape->mRoot = !shape->mRoot;
}

ConsoleFunction(showToggleStick, void, 1, 1, "() Flips the current shape's stick flag.")
{
   if (ShowTSShape* shape = current())
      shape->mStick = !shape->mStick;
}

ConsoleFunction(showSetCamera, void, 2, 2, "(mode) \"t\" or \"1\" orbits the current shape; anything else the origin.")
{
   ShowViewerState& state = ShowTSShape::viewer();
   ShowTSShape* shape = current();
   // Without a shape the origin is used whatever the mode; the distance and its floor stay as they
   // were.
   if (!shape || !orbitsShape(argv[1]))
   {
      state.orbitCentre = {0, 0, 0};
      return;
   }
   // The floor is a tenth of the radius, so a shape of radius 5 can be approached to 0.5.
   state.minOrbitDistance = state.orbitDistance = shape->getRadius() * 0.1f;
   state.orbitCentre = shape->getCentre();
   // Keeps the camera's depth along its view. From (0, 0, 0) looking along +y at a centre of (3,
   // 12, 0), along is 12, and updateOrbitCamera then places the camera at (3, 0, 0). The absolute
   // value keeps the distance positive for a centre behind the camera.
   const F32 along = std::fabs(mDot(state.forward(), state.orbitCentre - state.cameraPosition));
   state.orbitDistance = std::max(state.orbitDistance, along);
}

ConsoleFunction(showTurnLeft, void, 2, 2, "(speed) The current shape's spin to the left.")
{
   // The speed holds until it is set again, so a script stops the spin by passing 0.
   // updateOrbitCamera uses right minus left, so equal speeds cancel out. At time scale 1, a 40 ms
   // frame gives dt 1, and speed 1 then turns the shape by 0.1 radians.
   ShowTSShape::viewer().turnLeftSpeed = F32(dAtof(argv[1]));
}

ConsoleFunction(showTurnRight, void, 2, 2, "(speed) The current shape's spin to the right.")
{
   ShowTSShape::viewer().turnRightSpeed = F32(dAtof(argv[1]));
}

ConsoleFunction(showSetLightDirection, void, 1, 1, "() The light shines along the camera's view.")
{
   ShowViewerState& state = ShowTSShape::viewer();
   // A directional light's vector points towards the light, hence the negation: a camera looking
   // along +y gives (0, -1, 0, 0). The direction is copied once and doesn't follow later camera
   // moves.
   const Point3F forward = state.forward();
   state.lightDirection = {-forward.x, -forward.y, -forward.z, 0};
}

ConsoleFunction(showResetCamera, void, 0, 0, "() The orbit returns to the current shape's centre.")
{
   ShowViewerState& state = ShowTSShape::viewer();
   if (ShowTSShape* shape = current())
   {
      // Only the centre and distance change, and the angles stay. The distance becomes the
      // smallest allowed, so the camera ends up close to the centre.
      state.orbitCentre = shape->getCentre();
      state.orbitDistance = state.minOrbitDistance;
   }
}

ConsoleFunction(showDeleteShape, void, 0, 0, "() Deletes the loaded shape.")
{
   ShowViewerState& state = ShowTSShape::viewer();
   if (ShowTSShape* shape = state.loadedShape)
      shape->deleteObject();
   // With currentShape cleared, the functions above do nothing to a shape, and updateOrbitCamera
   // lets the zoom input fly the camera instead.
   state.loadedShape = nullptr;
   state.currentShape = nullptr;
}

ConsoleFunction(showToggleRenderSkeleton, void, 0, 0, "() Draws the node axes instead of the shape, or back.")
{
   // The flag belongs to the viewer's shared state, not to one shape.
   ShowTSShape::viewer().renderSkeleton = !ShowTSShape::viewer().renderSkeleton;
}
