/*
 * Plays a shape's sequences: a thread turns elapsed time into a position from 0 to 1, picks the
 * two keyframes around it and fires the triggers it passes. advanceThread scales seconds to a
 * share of the duration and advancePosition does the rest. A thread can also blend from one
 * sequence to another; the instance keeps the blending threads and the union of their nodes, which
 * blendToSequence extends and endTransition rebuilds. Changes of sequence should go through the
 * instance, which also updates the pose, the dirty bits and those shared sets.
 */
#include "ts/tsAnimThread.h"

#include <algorithm>
#include <cmath>

#include "ts/tsAnimKeys.h"
#include "ts/tsShapeInstance.h"

TSAnimThread::TSAnimThread(TSShapeInstance* ownerInstance) : owner(ownerInstance) {}

S32 TSAnimThread::sequenceIndex() const
{
   // The sequence pointer points into the shape's vector, so its distance from the start is the
   // index. It holds only as long as that vector is not reallocated.
   return S32(sequence - owner->getShape()->sequences.data());
}

// With 11 keyframes and position 0.55, t is 5.5, so the keys are 5 and 6 with a keyPosition of
// 0.5. At position 1 both keys are 10, except that a cyclic sequence goes round to 0. The clamps
// give key 0 twice if there are no keyframes.
void TSAnimThread::pickKeyframes()
{
   const S32 n = sequence->numKeyframes - 1;
   const F32 t = F32(n) * position;
   const S32 k = S32(t);
   keyPosition = t - F32(k);
   firstKey = std::max(0, std::min(k, n));
   if (isCyclic() && firstKey == n)
      firstKey = 0;
   secondKey = std::max(0, std::min(firstKey + 1, n));
}

// The index is not checked here; it must lie within the shape's sequences.
void TSAnimThread::setSequence(S32 index, F32 pos)
{
   sequence = &owner->getShape()->sequences[size_t(index)];
   priority = sequence->priority;
   position = pos;
   tracksPath = sequence->flags & TSShape::Sequence::MakePath;
   // On a cyclic sequence position 1 is the start of the next round, and pickKeyframes would jump
   // to key 0. Staying just below shows the end of the loop instead.
   if (isCyclic() && position > 0.9999f)
      position = 0.9999f;
   pickKeyframes();
}

void TSAnimThread::startSequence(S32 index, F32 pos)
{
   // Must run before the switch: with several blends active it updates the pose, which still has
   // to see the old sequence.
   owner->endTransition(this);
   setSequence(index, pos);
}

void TSAnimThread::beginTransition(S32 index, F32 pos, F32 duration, bool keepPlaying)
{
   // A blend begun during another adds the nodes of the sequence now being left to those already
   // blending, so nodes from the earlier one are not dropped halfway. All this reads the old
   // sequence and so comes before setSequence.
   if (transitioning)
   {
      priorRotationNodes.overlap(sequence->animatedRotations);
      priorTranslationNodes.overlap(sequence->animatedTranslations);
      priorScaleNodes.overlap(sequence->animatedScales);
   }
   else
   {
      priorRotationNodes = sequence->animatedRotations;
      priorTranslationNodes = sequence->animatedTranslations;
      priorScaleNodes = sequence->animatedScales;
   }
   priorSequence = sequenceIndex();
   priorPosition = position;
   transitionPosition = 0;
   transitionDuration = duration;
   // Steps carry the sign of timeScale, so multiplying by this makes the blend go forward even for
   // a thread played in reverse. If the time scale changes sign later, the blend runs back.
   transitionDirection = timeScale > 0 ? 1.0f : -1.0f;
   transitioning = true;
   // At 0 the new sequence is held at pos until the blend is over; at 1 it plays during the blend.
   transitionSpeed = keepPlaying ? 1.0f : 0.0f;
   setSequence(index, pos);
}

namespace
{
/// The position's whole part taken away, brought into 0..1.
F32 wrapCyclic(F32 position)
{
   // floor, not a cast to int: a position past the int range stays defined.
   position -= std::floor(position);
   if (position < 0)
      position += 1;
   // A tiny negative position such as -1e-9 has floor -1, and adding 1 rounds to exactly 1.0,
   // which must become 0. Ordinary values need only the floor: -0.25 gives 0.75 and 2.3 gives 0.3.
   if (position >= 1)
      position -= 1;
   return position;
}

/// Beyond this many loops a step has no meaning; the cast to a loop count stays defined.
constexpr F32 MaxPathLoops = 1.0e6f;
} // namespace

void TSAnimThread::advancePosition(F32 delta)
{
   // A non-finite step (a time scale or duration made from bad data) leaves the thread where it is.
   if (!std::isfinite(delta))
      return;
   if (std::fabs(delta) > 0.00001f)
      owner->setDirty(sequence->animates | (transitioning ? U32(TSShapeInstance::TransformDirty) : 0u));

   if (transitioning)
   {
      transitionPosition += delta * transitionDirection;
      if (transitionPosition < 0 || transitionPosition >= 1)
      {
         // Noted before endTransition; a blend that ran back past its start returns to the
         // sequence and position it came from.
         const bool backwards = transitionPosition < 0;
         owner->endTransition(this);
         if (backwards)
            owner->setThreadSequence(this, priorSequence, priorPosition);
      }
      // Until here delta was a share of the blend; now it becomes a share of the sequence. With a
      // 0.5 second blend, a 2 second sequence and a delta of 0.2, that is 0.1 seconds or 0.05. A
      // sequence without duration does not move.
      delta = sequence->duration != 0 ? delta * transitionDuration * transitionSpeed / sequence->duration : 0;
   }

   if (tracksPath)
   {
      pathStart = position;
      position = std::clamp(position + delta, -MaxPathLoops, MaxPathLoops);
      if (isCyclic())
      {
         // The cast cuts towards zero, so negative positions need one more loop taken off: -0.25
         // casts to 0, becomes loop -1 and ends at 0.75.
         pathLoops = S32(position);
         if (position < 0)
            pathLoops--;
         position -= F32(pathLoops);
         if (position < 0)
            position += 1;
         if (position >= 1)
            position -= 1;
      }
      else
      {
         pathLoops = 0;
         position = std::clamp(position, 0.0f, 1.0f);
      }
      pathEnd = position;
      fireTriggersAlongPath();
   }
   else
   {
      position += delta;
      position = isCyclic() ? wrapCyclic(position) : std::clamp(position, 0.0f, 1.0f);
   }
   pickKeyframes();
}

// From 0.8 a step of 0.5 gives one loop and an end of 0.3, so 0.8 to 1 and then 0 to 0.3 are
// fired. A step of 1.5 makes two loops; then one full round is fired, 0.3 to 1 and 0 to 0.3, so
// that the triggers nearest the end set the final states.
void TSAnimThread::fireTriggersAlongPath()
{
   if (sequence->numTriggers <= 0)
      return;
   const F32 s = pathStart, e = pathEnd;
   if (pathLoops == 0)
      fireTriggersBetween(s, e);
   else if (pathLoops == 1)
   {
      fireTriggersBetween(s, 1);
      fireTriggersBetween(0, e);
   }
   else if (pathLoops == -1)
   {
      fireTriggersBetween(s, 0);
      fireTriggersBetween(1, e);
   }
   else if (pathLoops > 1)
   {
      fireTriggersBetween(e, 1);
      fireTriggersBetween(0, e);
   }
   else
   {
      fireTriggersBetween(e, 0);
      fireTriggersBetween(1, e);
   }
}

void TSAnimThread::fireTriggersBetween(F32 a, F32 b)
{
   const std::vector<TSShape::Trigger>& triggers = owner->getShape()->triggers;
   const S32 first = sequence->firstTrigger;
   // A count that runs past the trigger table (a constructor slot added to
   // file triggers) is cut at its end.
   const S32 count = first < 0 ? 0 : std::min(sequence->numTriggers, S32(triggers.size()) - first);
   if (count <= 0)
      return;
   S32 aIndex = count, bIndex = count;
   F32 last = -1;
   for (S32 i = 0; i < count; i++)
   {
      const F32 p = triggers[size_t(first + i)].position;
      if (a > last && a <= p)
         aIndex = i;
      if (b > last && b <= p)
         bIndex = i;
      last = p;
   }
   // If the count was cut, the last trigger in reach is not the sequence's last and must not be
   // marked as such.
   const bool lastIsOurs = count == sequence->numTriggers;
   if (aIndex < bIndex)
      for (S32 i = aIndex; i < bIndex; i++)
      {
         const TSShape::Trigger& t = triggers[size_t(first + i)];
         owner->setTriggerState(U32(t.state), t.on);
         if (lastIsOurs && i == count - 1)
            owner->markLastTriggerPassed();
      }
   else if (aIndex > bIndex)
      for (S32 i = aIndex - 1; i >= bIndex; i--)
      {
         const TSShape::Trigger& t = triggers[size_t(first + i)];
         // Passing a trigger backwards can undo it: one that switches its state on then switches
         // it off, if it asks for that.
         owner->setTriggerState(U32(t.state), t.invertWhenReversed ? !t.on : bool(t.on));
      }
}

void TSAnimThread::groundTransformAt(F32 p, Matrix4F& result) const
{
   const TSShape& shape = *owner->getShape();
   const S32 frames = sequence->numGroundFrames;
   // The factor keeps p = 1 inside the last frame. With 4 frames, p = 1 gives f just under 4, so k
   // is 3 and u nearly 1; p = 0.625 gives k = 2 and u about 0.5, halfway between stored frames 1
   // and 2.
   const F32 f = F32(frames) * p * 0.999999f;
   const S32 k = std::clamp(S32(f), 0, std::max(frames - 1, 0));
   const F32 u = f - F32(S32(f));
   QuaternionF startRotation, endRotation;
   Point3F startTranslation, endTranslation;
   const S32 base = sequence->firstGroundFrame;
   // Frame 0 has no stored frame before it, so its start keeps the default rotation and
   // translation.
   if (k > 0)
   {
      startRotation = tsKeys::valueOr(tsKeys::at(shape.groundRotations, S64(base) + k - 1), Quat16()).getQuat();
      startTranslation = tsKeys::valueOr(tsKeys::at(shape.groundTranslations, S64(base) + k - 1), Point3F());
   }
   endRotation = tsKeys::valueOr(tsKeys::at(shape.groundRotations, S64(base) + k), Quat16()).getQuat();
   endTranslation = tsKeys::valueOr(tsKeys::at(shape.groundTranslations, S64(base) + k), Point3F());
   QuaternionF q;
   interpolateRotation(startRotation, endRotation, u, q);
   q.toMatrix(result);
   result.setPosition(startTranslation + (endTranslation - startTranslation) * u);
}

// ---- the instance's thread operations ---------------------------------------------------------

TSAnimThread* TSShapeInstance::createThread()
{
   // startSequence below needs a sequence 0 to point at.
   if (mShape->sequences.empty())
      return nullptr;
   TSAnimThread* thread = new TSAnimThread(this);
   threads.push_back(thread);
   thread->startSequence(0, 0);
   setDirty(AllDirtyMask);
   return thread;
}

void TSShapeInstance::deleteThread(TSAnimThread* thread)
{
   if (!thread)
      return;
   // Takes the thread out of transitionThreads, which would otherwise keep a pointer to deleted
   // memory. groundThread is cleared for the same reason.
   endTransition(thread);
   std::erase(threads, thread);
   if (groundThread == thread)
      groundThread = nullptr;
   delete thread;
   setDirty(AllDirtyMask);
   scaleAnimated = true;
}

void TSShapeInstance::setThreadSequence(TSAnimThread* thread, S32 sequence, F32 position)
{
   // While any blend runs, the pose is updated before the switch, so the update still sees the old
   // sequence.
   if (!transitionThreads.empty())
      updateNodeTransforms(true);
   thread->startSequence(sequence, position);
   setDirty(AllDirtyMask);
   groundThread = nullptr;
   if (thread->sequence->scaleKind())
      scaleAnimated = true;
   captureTransitionReferences();
}

void TSShapeInstance::blendToSequence(TSAnimThread* thread, S32 sequence, F32 position, F32 duration,
                                      bool keepPlaying)
{
   updateNodeTransforms(true);
   thread->beginTransition(sequence, position, duration, keepPlaying);
   setDirty(AllDirtyMask);
   groundThread = nullptr;
   if (thread->sequence->scaleKind())
      scaleAnimated = true;
   // beginTransition has just filled the prior sets and switched the sequence, so these unions
   // cover the nodes of both sides of the blend.
   transitionRotationNodes.overlap(thread->priorRotationNodes);
   transitionRotationNodes.overlap(thread->sequence->animatedRotations);
   transitionTranslationNodes.overlap(thread->priorTranslationNodes);
   transitionTranslationNodes.overlap(thread->sequence->animatedTranslations);
   transitionScaleNodes.overlap(thread->priorScaleNodes);
   transitionScaleNodes.overlap(thread->sequence->animatedScales);
   // A thread that was already blending is in the list and must not be entered twice.
   if (std::find(transitionThreads.begin(), transitionThreads.end(), thread) == transitionThreads.end())
      transitionThreads.push_back(thread);
   captureTransitionReferences();
}

void TSShapeInstance::endTransition(TSAnimThread* thread)
{
   if (!thread->transitioning)
      return;
   if (transitionThreads.size() > 1)
      updateNodeTransforms(true);
   thread->transitioning = false;
   std::erase(transitionThreads, thread);
   // Other blends may share nodes with the one that ended, so its nodes cannot simply be taken
   // out. The sets are emptied and rebuilt from the threads that remain.
   transitionRotationNodes.clearAll();
   transitionTranslationNodes.clearAll();
   transitionScaleNodes.clearAll();
   for (const TSAnimThread* t : transitionThreads)
   {
      transitionRotationNodes.overlap(t->priorRotationNodes);
      transitionRotationNodes.overlap(t->sequence->animatedRotations);
      transitionTranslationNodes.overlap(t->priorTranslationNodes);
      transitionTranslationNodes.overlap(t->sequence->animatedTranslations);
      transitionScaleNodes.overlap(t->priorScaleNodes);
      transitionScaleNodes.overlap(t->sequence->animatedScales);
   }
   setDirty(ThreadDirty);
   captureTransitionReferences();
}

void TSShapeInstance::advanceThread(TSAnimThread* thread, F32 seconds)
{
   const F32 duration = thread->getDuration();
   // With 0.1 seconds, a time scale of 2 and a duration of 4 the step is 0.05. A zero duration
   // gives a step of 0 instead of a division by zero.
   thread->advancePosition(duration != 0 ? seconds * thread->timeScale / duration : 0);
}

void TSShapeInstance::advanceAllThreads(F32 seconds)
{
   // An advance may end a transition but never adds or removes threads.
   for (size_t i = 0; i < threads.size(); i++)
      advanceThread(threads[i], seconds);
}

void TSShapeInstance::setThreadPos(TSAnimThread* thread, F32 position)
{
   // Moves by the difference instead of storing the position, so triggers on the way are fired for
   // a sequence that tracks its path. During a blend it is the blend's position that moves.
   thread->advancePosition(position - getThreadPos(thread));
}

F32 TSShapeInstance::getThreadPos(const TSAnimThread* thread) const
{
   return thread->transitioning ? thread->transitionPosition : thread->position;
}

F32 TSShapeInstance::getThreadTime(const TSAnimThread* thread) const
{
   return thread->transitioning ? thread->transitionDuration * thread->transitionPosition
                                : thread->sequence->duration * thread->position;
}

F32 TSShapeInstance::getThreadScaledDuration(const TSAnimThread* thread) const
{
   // Reverse play gives the same positive length; with a time scale of 0 the result is not finite.
   return thread->getDuration() / std::fabs(thread->timeScale);
}

bool TSShapeInstance::isThreadAtEnd(const TSAnimThread* thread) const
{
   // advancePosition clamps a non-cyclic position to exactly 1, so the comparison is reached. A
   // cyclic thread has no end.
   return !thread->isCyclic() && thread->position >= 1.0f;
}
