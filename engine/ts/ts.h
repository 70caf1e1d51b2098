// 3D shapes: the shared shape data read from ".dts" files.
//
// Concepts:
// - TSShape (tsShape.h): one shape file's nodes, objects, decals, details,
//   sequences, keyframe pools, names and material list; a resource shared by
//   every object that shows the shape.
// - TSMesh and its kinds (tsMesh.h): geometry in the shape's data block.
// - TSMaterialList (tsMaterialList.h): the shape's materials and shaders.
// - TSIntegerSet (tsIntegerSet.h): the 640-member sets of sequences.
// - Quat16 and interpolateRotation (tsTransform.h): packed rotations and the
//   one rotation blend of shape animation.
// - ViewFrustum (tsViewFrustum.h): the current GL view's planes in model-view
//   space, for culling mesh boxes.
// - TSShapePart (tsShapePart.h): a piece of an instance split apart for
//   debris, with its own bounds and detail choice.
// - TSShapeInstance (tsShapeInstance.h): one object's pose, object states,
//   materials and skin, detail choice, motion trails and hierarchy dump;
//   TSAnimThread (tsAnimThread.h): one sequence playing on an instance.
// - Sequence files (TSShape::importSequences) add sequences to a loaded
//   shape; TSShapeConstructor (tsShapeConstruct.h) is the data block naming
//   them, with labelled animation triggers.
//
// Rules:
// - Shape files are outside input: every count and index is checked, a bad
//   file is refused with an error and leaves an empty shape.
// - Loading is single-threaded (one process-wide assembly buffer).
// - Our own shapes are made by tools/shapewriter, for every version the
//   reader takes; it also writes sequence files and prints a pose
//   ("--pose").
#pragma once

#include "ts/tsIntegerSet.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsAnimThread.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsTransform.h"
#include "ts/tsShapePart.h"
#include "ts/tsViewFrustum.h"
