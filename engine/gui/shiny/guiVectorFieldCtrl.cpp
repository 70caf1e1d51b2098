/*
 * Fills a warp grid with a swirl, queues screen copies on ticks and paints a faint tint over the
 * control's bounds. The grid and the test texture live from onAdd to onRemove, and resize writes
 * the swirl into the grid only within that span. The copy's region is set in onAdd and again by
 * each such resize. Rendering uses neither the grid nor the copy.
 */
#include "gui/shiny/guiVectorFieldCtrl.h"

#include <algorithm>
#include <cmath>

#include "dgl/glDispatch.h"
#include "dgl/gSurface.h"
#include "gui/shiny/guiShinySupport.h"

IMPLEMENT_CONOBJECT(GuiVectorFieldCtrl);

namespace
{
/// The swirl's turn per grid step of distance from the centre (pi / 64).
constexpr F64 TurnPerStep = 0.04908738521234052;
} // namespace

void GuiVectorFieldCtrl::swirl(S32 i, S32 j, VectorField* field, F32, F32, Point2F& vector)
{
   const Point2I& size = field->getSize();
   const F64 dx = F64(i) - F64(size.x) * 0.5;
   const F64 dy = F64(j) - F64(size.y) * 0.5;
   // Distance is measured in grid steps, so the turn grows outwards. For a 16 by 21 grid, point
   // (0, 0) lies 8 and 10.5 steps from the centre, a distance of about 13.2, and turns by about
   // 0.648 radians (37 degrees).
   const F64 angle = std::sqrt(dx * dx + dy * dy) * TurnPerStep;
   const F32 c = F32(std::cos(angle));
   const F32 s = F32(std::sin(angle));
   // The second line turns with the already turned x, as the grid was designed.
   const F32 x = (vector.x - 0.5f) * c - (vector.y - 0.5f) * s;
   const F32 y = (vector.y - 0.5f) * c + x * s;
   vector = {x + 0.5f, y + 0.5f};
}

bool GuiVectorFieldCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mWarpGrid = std::make_unique<VectorField>(Point2I{GridColumns, GridRows}, 1.0f, 1.0f);
   mTestTexture = std::make_unique<TextureRef>(TestTextureName, TextureType::Bitmap, false);
   mScreenCopy.setRegion(guiShiny::captureRegion(mPosition, mExtent));
   const F32 blend[4] = {1, 0, 0, 1};
   std::copy(blend, blend + 4, mBlendColor);
   return true;
}

void GuiVectorFieldCtrl::onRemove()
{
   mWarpGrid.reset();
   mTestTexture.reset();
   Parent::onRemove();
}

void GuiVectorFieldCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // The bounds can change before onAdd or after onRemove. This one test also covers mTestTexture,
   // dereferenced below, because both are made and released together.
   if (!mWarpGrid)
      return;
   mScreenCopy.setRegion(guiShiny::captureRegion(newPosition, newExtent));
   const Point2F used = guiShiny::usedTextureFraction(mTestTexture->getObject());
   mWarpGrid->fill(used.x, used.y, 0, swirl);
}

void GuiVectorFieldCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_BLEND);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   GL::TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, mBlendColor);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::BlendEquationEXT(GL_FUNC_ADD);
   GL::BlendColorEXT(0.1f, 0.1f, 0.1f, 0.0f);
   // Adds a tenth of the source colour to what is already there: green 128 of 255 becomes about
   // 0.05 of full brightness. The constant's zero alpha leaves the stored alpha unchanged.
   GL::BlendFunc(GL_CONSTANT_COLOR, GL_ONE);
   GL::Color4ub(0, 128, 0, 255);
   // The tint is a plain fill: a texture left bound would be sampled without coordinates.
   GL::Disable(GL_TEXTURE_2D);
   // The corner is cut to whole pixels, while the size added to it below keeps its fraction.
   const F32 left = F32(S32(offset.x)), top = F32(S32(offset.y)), z = GSurface::get2DDepth();
   GL::Begin(GL_QUADS);
   GL::Vertex3f(left, top, z);
   GL::Vertex3f(left, top + mExtent.y, z);
   GL::Vertex3f(left + mExtent.x, top + mExtent.y, z);
   GL::Vertex3f(left + mExtent.x, top, z);
   GL::End();
   GL::Disable(GL_BLEND);
}

void GuiVectorFieldCtrl::processTick() { mScreenCopy.addToPendingList(); }
