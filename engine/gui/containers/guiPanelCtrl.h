// GuiPanelCtrl and GuiPanelTemplate: a container drawn from a nine-piece
// skin (background, four edges, four corners), and the profile that lets
// many panels share one skin. See guiContainers.h.
#pragma once

#include "gui/core/guiControl.h"

/// The skin settings a panel draws with and a template hands on whole.
struct PanelSkin
{
   enum DrawOrder : S32
   {
      FrameOff = 0,
      FrameBeforeChildren = 1,
      FrameAfterChildren = 2,
   };

   ColorI edgeColor{255, 255, 255, 255};
   ColorI backgroundColor{255, 255, 255, 255};
   Point2F edgeSize{16, 16};
   Point2F cornerSize{16, 16};
   S32 foregroundDrawOrder = FrameBeforeChildren;
   bool edgeScaling = false;
   RectF background{{16, 16}, {32, 32}};
   RectF topEdge{{16, 0}, {32, 16}};
   RectF bottomEdge{{16, 48}, {32, 16}};
   RectF leftEdge{{0, 16}, {16, 32}};
   RectF rightEdge{{48, 16}, {16, 32}};
   RectF topLeftCorner{{0, 0}, {16, 16}};
   RectF topRightCorner{{48, 0}, {16, 16}};
   RectF bottomLeftCorner{{0, 48}, {16, 16}};
   RectF bottomRightCorner{{48, 48}, {16, 16}};

   /// The skin's script fields, at offsets from base within the owning class.
   static void addFields(U32 base);
};

/// The names of PanelSkin::DrawOrder ("Off", "BeforeChildren", "AfterChildren"),
/// shared by every skinned control that draws a layer before or after its children.
extern EnumTable gGuiDrawOrderTable;

class GuiPanelTemplate : public GuiControlProfile
{
   typedef GuiControlProfile Parent;

public:
   PanelSkin mSkin;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPanelTemplate);
};

class GuiPanelCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   StringTableEntry mBitmapName;
   PanelSkin mSkin;
   TextureRef mSkinTexture;

   GuiPanelCtrl();

   /// Loads the named skin (clamped edges) or, for an empty name, drops it; redraws.
   void setBitmap(const char* name);
   /// Shares an already loaded texture as the skin; redraws.
   void setBitmapHandle(const TextureRef& texture);
   Point2F getEdgeSize() const { return mSkin.edgeSize; }
   void setEdgeSize(const Point2F& size) { mSkin.edgeSize = size; }
   Point2F getCornerSize() const { return mSkin.cornerSize; }
   void setCornerSize(const Point2F& size) { mSkin.cornerSize = size; }

   /// A template profile's texture and skin replace the panel's own.
   bool onWake() override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPanelCtrl);

private:
   void drawFrame(const RectF& bounds);
   void drawPiece(const RectF& destination, const RectF& source, const ColorI& tint);
};
