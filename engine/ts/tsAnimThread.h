// TSAnimThread: one sequence playing on one shape instance: a position from 0
// to 1 along the sequence, a time scale, the two keyframes around the
// position and, while it blends into a new sequence, the transition state.
//
// Rules:
// - Threads are made, driven and deleted through their TSShapeInstance; node
//   and object-state animation read the fields below.
// - An advance marks the instance's sub-shapes with the sequence's
//   `animates` bits (nothing for steps of 1e-5 or less), fires the triggers
//   it passes (path-tracking sequences only) and ends a transition that
//   leaves 0..1.
#pragma once

#include "math/mMatrix.h"
#include "ts/tsIntegerSet.h"
#include "ts/tsShape.h"

class TSShapeInstance;

class TSAnimThread
{
public:
   explicit TSAnimThread(TSShapeInstance* owner);

   S32 priority = 0;
   TSShapeInstance* owner;
   const TSShape::Sequence* sequence = nullptr;
   F32 position = 0;
   F32 timeScale = 1;
   S32 firstKey = 0;
   S32 secondKey = 0;
   F32 keyPosition = 0;
   bool noBlend = false;
   bool transitioning = false;
   F32 transitionDuration = 0;
   F32 transitionPosition = 0;
   F32 transitionDirection = 1;
   F32 transitionSpeed = 0;
   TSIntegerSet priorRotationNodes;
   TSIntegerSet priorTranslationNodes;
   TSIntegerSet priorScaleNodes;
   S32 priorSequence = 0;
   F32 priorPosition = 0;
   F32 pathStart = 0;
   F32 pathEnd = 0;
   S32 pathLoops = 0;
   bool tracksPath = false;

   /// The index of `sequence` in the owner's shape.
   S32 sequenceIndex() const;
   bool isCyclic() const { return sequence->flags & TSShape::Sequence::Cyclic; }
   bool isBlend() const { return sequence->flags & TSShape::Sequence::Blend; }
   /// `transitionDuration` while transitioning, else the sequence's duration.
   F32 getDuration() const { return transitioning ? transitionDuration : sequence->duration; }

   /// Ends the owner's transition of this thread, then plays the sequence from position.
   void startSequence(S32 sequenceIndex, F32 position);
   /// Remembers what played (nodes, sequence, position) and starts blending into the sequence.
   void beginTransition(S32 sequenceIndex, F32 position, F32 duration, bool keepPlaying);
   /// Moves by delta sequence positions (see the header's rules).
   void advancePosition(F32 delta);
   /// The two keys around `position` and the fraction between them.
   void pickKeyframes();
   /// Sets the trigger states of the triggers between positions a and b.
   void fireTriggersBetween(F32 a, F32 b);
   /// The triggers passed by the last advance (`pathStart`, `pathEnd`, `pathLoops`).
   void fireTriggersAlongPath();
   /// The ground frame transform at position p (identity before the first frame).
   void groundTransformAt(F32 p, Matrix4F& result) const;

private:
   void setSequence(S32 sequenceIndex, F32 position);
};
