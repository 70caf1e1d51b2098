// StringBuffer: a growable UTF-16 text for editing (GUI text entry), turned
// back into UTF-8 on demand.
//
// The array always ends with a 0 unit, so an empty buffer holds one unit and
// the text length is the array size - 1. Ranges given to getChar, substring,
// cut and getCopy16 are clamped to the text, so a bad range never reads or
// writes outside it.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"

class StringBuffer
{
 public:
   StringBuffer();
   explicit StringBuffer(const UTF8* text);
   explicit StringBuffer(const UTF16* text);

   /// Replaces the text with the conversion of text (null or empty gives an empty buffer).
   void set(const UTF8* text);
   /// Copies other's text.
   void assign(const StringBuffer& other);

   U32 length() const { return mBuffer.size() - 1; }
   /// The unit at index; 0 at or beyond the length.
   UTF16 getChar(U32 index) const;
   /// The terminated UTF-16 text.
   const UTF16* getPtr() const { return mBuffer.address(); }
   /// The text as UTF-8 in a buffer of size bytes (whole characters, terminated).
   void getUTF8(UTF8* buffer, U32 size) const;
   /// Copies at most n units, the last being a 0 unit (n 0 writes nothing).
   void getCopy16(UTF16* buffer, U32 n) const;

   void append(const StringBuffer& other);
   /// Inserts other before index; at or beyond the length it appends.
   void insert(U32 index, const StringBuffer& other);
   /// Inserts count units (not a part of this buffer) before index; at or beyond the length it appends.
   void insert(U32 index, const UTF16* units, U32 count);
   /// Removes count units from start (clamped).
   void remove(U32 start, U32 count);
   /// Overwrites the text with zeros, then empties it (for a secret).
   void wipe();
   /// count units from start (clamped to the text) as a new buffer.
   StringBuffer substring(U32 start, U32 count) const;
   /// Removes count units from start (clamped) and returns them.
   StringBuffer cut(U32 start, U32 count);

 private:
   /// Clamps count so that start + count stays within the text; start beyond it gives 0.
   U32 clampCount(U32 start, U32 count) const;

   DynamicArray<UTF16> mBuffer;
};
