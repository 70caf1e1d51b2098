// FileObject: the text file scripts read and write line by line.
//
// Reading takes the whole file into memory at once (through the resource
// manager, so entries of loaded archives are found too) and hands out its
// lines one per call; lines may end in CR LF, CR or LF. Writing goes
// through a FileStream into the user folder. One file is open at a time:
// every open closes what was open before. Names are expanded against the
// running script (Con::expandScriptFilename); writes are refused, with the
// platform's console error, outside the folders scripts may write to.
#pragma once

#include "core/fileStream.h"
#include "sim/simObject.h"

class FileObject : public SimObject
{
   typedef SimObject Parent;

public:
   FileObject() = default;
   ~FileObject() override;

   /// Reads the whole file into memory; false when it cannot be opened or read.
   bool readMemory(const char* fileName);
   /// Opens for writing (truncating) or appending; false when refused or not opened.
   bool openForWrite(const char* fileName, bool append = false);
   /// True when every line has been read, or nothing is open for reading.
   bool isEOF() const { return mCurrentPos == mBufferSize; }
   /// The next line without its line end; "" at the end or when nothing is
   /// open for reading. The text stays valid until the file is closed or reopened.
   const char* readLine();
   /// The text's bytes and "\r\n"; nothing is written unless open for writing.
   void writeLine(const char* text);
   /// prefix (none writes "\r\n"), the object's script definition, "\r\n".
   void writeObject(SimObject* object, const char* prefix = nullptr);
   /// Closes the written file (flushing it) and drops the read contents.
   void close();

   DECLARE_CONOBJECT(FileObject);

private:
   char* mFileBuffer = nullptr; ///< the read contents and one 0 byte
   U32 mBufferSize = 0;
   U32 mCurrentPos = 0;
   FileStream mStream;
};
