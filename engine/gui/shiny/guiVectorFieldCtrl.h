// GuiVectorFieldCtrl: a swirl warp grid tried inside a GUI. See guiShiny.h.
#pragma once

#include <memory>

#include "dgl/renderTexture.h"
#include "dgl/vectorField.h"
#include "gui/shiny/guiTickCtrl.h"

class GuiVectorFieldCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   /// The grid's points: columns by rows.
   static constexpr S32 GridColumns = 16;
   static constexpr S32 GridRows = 21;
   /// The name of the texture the grid is tried on.
   static constexpr const char* TestTextureName = "common/TestMap";

   /// The swirl: each grid point turned about (0.5, 0.5) by pi/64 per grid
   /// step of its distance from the grid's centre.
   static void swirl(S32 i, S32 j, VectorField* field, F32 extentX, F32 extentY, Point2F& vector);

   /// Makes the grid and loads the test texture once the control is added.
   bool onAdd() override;
   void onRemove() override;
   /// The capture region follows the bounds; the grid is refilled with the swirl.
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   /// A faint additive green over the bounds.
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// Queues the screen copy; the canvas copies it at the end of the frame.
   void processTick() override;

   const VectorField* getWarpGrid() const { return mWarpGrid.get(); }
   const TextureRef* getTestTexture() const { return mTestTexture.get(); }
   const RenderTexture& getScreenCopy() const { return mScreenCopy; }

   DECLARE_CONOBJECT(GuiVectorFieldCtrl);

private:
   std::unique_ptr<VectorField> mWarpGrid;
   RenderTexture mScreenCopy;
   F32 mBlendColor[4] = {};
   std::unique_ptr<TextureRef> mTestTexture;
};
