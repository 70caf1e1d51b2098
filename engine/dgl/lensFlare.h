// FlareSet: a lens flare, a chain of sprites along the line from a light
// through the middle of the view.
//
// Each FlareElement sits at its own place on that line (0 one unit behind
// the view centre, 0.5 at it, 1 one unit toward the light) with its own
// texture, colour and size in window pixels. Elements are projected with
// GL's current matrices and drawn as flat sprites in array order; the
// caller enables texturing and blending. An element whose point cannot be
// projected is skipped.
#pragma once

#include <vector>

#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

struct FlareElement
{
   ColorF color = {1, 1, 1, 1};
   TextureRef texture;
   /// Sprite side in window pixels.
   F32 size = 0;
   /// Place on the flare line (see above).
   F32 position = 0;
};

class FlareSet
{
public:
   /// Appends a copy (with its own texture reference).
   void add(const FlareElement& element) { mElements.push_back(element); }
   /// Releases every element and its texture.
   void clear() { mElements.clear(); }
   U32 size() const { return U32(mElements.size()); }

   /// The chain for a view transform (its translation plus its second row is
   /// the view centre) and a light position.
   void render(const Matrix4F& view, const Point3F& light) const;
   /// One sprite at the projection of a world point.
   static void renderElement(const Point3F& point, const FlareElement& element);

private:
   std::vector<FlareElement> mElements;
};
