// GuiMessageVectorCtrl: shows a MessageVector in a scroll control, wrapped
// to its width with indented continuation lines, links of its allowed
// schemes coloured and underlined and reported when clicked. See
// guiControls.h.
#pragma once

#include <vector>

#include "gui/core/guiControl.h"

class MessageVector;

class GuiMessageVectorCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr U32 MaxMatches = 16;
   /// How much of an allowed scheme is compared.
   static constexpr U32 MatchCompareLength = 499;

   /// A link found in a message: the scheme's index and its characters [first, last].
   struct LinkRange
   {
      S32 scheme = 0;
      U32 first = 0, last = 0;
   };
   /// A run of one physical line inside or outside one link.
   struct Chunk
   {
      U32 first = 0;
      S32 last = -1;
      S32 link = -1;
   };
   /// A physical line: the message's characters [first, last] and its chunks.
   struct PhysicalLine
   {
      U32 first = 0;
      S32 last = -1;
      U32 firstChunk = 0, chunkCount = 0;
   };
   /// What the control keeps of each line of the vector.
   struct MessageLayout
   {
      std::vector<UTF16> text;
      std::vector<LinkRange> links;
      std::vector<PhysicalLine> lines;
      std::vector<Chunk> chunks;
      U32 firstPhysicalLine = 0;
   };

   // ---- fields ----
   S32 mLineSpacing = 0;         ///< "lineSpacing"
   S32 mLineContinuationIndent = 10; ///< "lineContinuedIndex"
   StringTableEntry mAllowedMatches[MaxMatches]; ///< "allowedMatches": link schemes
   ColorI mSpecialColor{0, 0, 255, 255};         ///< "matchColor"
   S32 mMaxColorIndex = 9;       ///< "maxColorIndex": kept, not used

   GuiMessageVectorCtrl();
   ~GuiMessageVectorCtrl() override;

   /// Shows vector; false when the control is asleep.
   bool attach(MessageVector* vector);
   /// Stops showing the vector (warning when there is none).
   void detach();
   bool isAttached() const { return mMessageVector != nullptr; }
   MessageVector* getAttached() const { return mMessageVector; }

   const std::vector<MessageLayout>& getMessages() const { return mMessages; }
   U32 getPhysicalLineCount() const;
   /// Font height + lineSpacing.
   F32 getLineHeight() const;
   /// The message and link under a point in control coordinates (-1, -1 for none).
   void hitTest(const Point2F& local, S32& message, S32& link) const;

   // ---- overrides ----
   void parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// Fails without a profile font.
   bool onWake() override;
   void onSleep() override;
   void onRemove() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;

   // ---- what the vector tells ----
   virtual void lineInserted(U32 index);
   virtual void lineDeleted(U32 index);
   virtual void vectorDeleted();

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMessageVectorCtrl);

private:
   static void spectatorCallback(void* userData, S32 message, U32 index);
   /// Unregisters without a word.
   void detachQuietly();
   void findLinks(MessageLayout& message) const;
   void breakLines(MessageLayout& message) const;
   void splitChunks(MessageLayout& message) const;
   /// The first physical line of every message, then the control's height.
   void renumber();
   /// The longest prefix of count units from first whose precise width fits width (at least one).
   U32 fittingPrefix(const UTF16* units, U32 count, F32 width) const;

   MessageVector* mMessageVector = nullptr;
   std::vector<MessageLayout> mMessages;
   bool mMouseDown = false;
   S32 mMouseMessage = -1;
   S32 mMouseLink = -1;
};
