/*
 * Holds editable UTF-16 text in one array whose last element is a zero unit, and each edit keeps
 * that terminator in place. Indexes and counts are in UTF-16 units, so an edit can split a
 * surrogate pair. UTF-8 is converted on the way in and out. Appending is an insert at the end, and
 * cutting is a substring followed by a remove. Ranges reaching past the end are shortened, not
 * refused.
 */
#include "core/stringBuffer.h"

#include "core/unicode.h"

StringBuffer::StringBuffer() { mBuffer.push_back(0); }

StringBuffer::StringBuffer(const UTF8* text) : StringBuffer() { set(text); }

StringBuffer::StringBuffer(const UTF16* text)
{
   if (!text)
   {
      mBuffer.push_back(0);
      return;
   }
   // The extra unit is the terminator, which the copy below brings along.
   const U32 units = lengthUTF16(text) + 1;
   mBuffer.setSize(units);
   dMemcpy(mBuffer.address(), text, units * sizeof(UTF16));
}

void StringBuffer::set(const UTF8* text)
{
   if (!text || !*text)
   {
      mBuffer.setSize(1);
      mBuffer[0] = 0;
      return;
   }
   // A text never has more units than bytes: convert straight into the array,
   // then trim it to what was written.
   const U32 bytes = U32(dStrlen(text));
   mBuffer.setSize(bytes + 1);
   const U32 units = convertUTF8toUTF16(text, mBuffer.address(), bytes);
   mBuffer.setSize(units + 1);
}

void StringBuffer::assign(const StringBuffer& other) { mBuffer = other.mBuffer; }

UTF16 StringBuffer::getChar(U32 index) const { return index < length() ? mBuffer[index] : 0; }

void StringBuffer::getUTF8(UTF8* buffer, U32 size) const { convertUTF16toUTF8(mBuffer.address(), buffer, size); }

void StringBuffer::getCopy16(UTF16* buffer, U32 n) const
{
   if (n == 0)
      return;
   // n includes the terminator: with n = 4, a text of 5 units gives 3 units and a zero.
   const U32 units = n - 1 < length() ? n - 1 : length();
   dMemcpy(buffer, mBuffer.address(), units * sizeof(UTF16));
   buffer[units] = 0;
}

void StringBuffer::append(const StringBuffer& other) { insert(length(), other); }

void StringBuffer::insert(U32 index, const StringBuffer& other)
{
   // Copy first: other may be this buffer, whose storage moves when it grows.
   const DynamicArray<UTF16> source = other.mBuffer;
   // The length is read before anything grows, so "ab" inserted into itself at 1 gives "aabb".
   insert(index, source.address(), other.length());
}

// units must not point into this buffer, because growing may move the storage before they are
// copied.
void StringBuffer::insert(U32 index, const UTF16* units, U32 count)
{
   if (index > length())
      index = length();
   if (count == 0 || !units)
      return;
   const U32 oldCount = mBuffer.size();
   mBuffer.increment(count);
   // If the array did not grow in full, stop before the move below writes past its end.
   if (mBuffer.size() != oldCount + count)
      return;
   UTF16* text = mBuffer.address();
   // The units from index on, terminator included, move right to make the gap.
   dMemmove(text + index + count, text + index, (oldCount - index) * sizeof(UTF16));
   dMemcpy(text + index, units, count * sizeof(UTF16));
}

void StringBuffer::remove(U32 start, U32 count)
{
   count = clampCount(start, count);
   if (count == 0)
      return;
   UTF16* units = mBuffer.address();
   // Removing 2 units at 1 from "abcde" moves 6 - 1 - 2 = 3 units: d, e and the terminator.
   const U32 oldCount = mBuffer.size();
   // The rest, terminator included, moves left over the removed units.
   dMemmove(units + start, units + start + count, (oldCount - start - count) * sizeof(UTF16));
   mBuffer.setSize(oldCount - count);
}

U32 StringBuffer::clampCount(U32 start, U32 count) const
{
   if (start >= length())
      return 0;
   // Subtracting avoids start + count, which could overflow for a huge count.
   const U32 available = length() - start;
   return count < available ? count : available;
}

void StringBuffer::wipe()
{
   // Zero before shrinking, while the size still spans the whole text.
   dMemset(mBuffer.address(), 0, mBuffer.size() * sizeof(UTF16));
   mBuffer.setSize(1);
}

StringBuffer StringBuffer::substring(U32 start, U32 count) const
{
   StringBuffer result;
   count = clampCount(start, count);
   if (count == 0)
      return result;
   result.mBuffer.setSize(count + 1);
   dMemcpy(result.mBuffer.address(), mBuffer.address() + start, count * sizeof(UTF16));
   result.mBuffer[count] = 0;
   return result;
}

StringBuffer StringBuffer::cut(U32 start, U32 count)
{
   StringBuffer result = substring(start, count);
   // The result's length is the count already clamped, so exactly the copied units go.
   remove(start, result.length());
   return result;
}
