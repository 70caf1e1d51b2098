// Journal recording and playback of the application object.
//
// The file is a plain concatenation of items with no header and no tags:
// event records as posted, value items (one u32) and byte blocks (their
// length travels in a value item before them). The reader knows what comes
// next because it makes the same calls in the same order as the recorder.
#include "console/console.h"
#include "core/fileStream.h"
#include "math/mRandom.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{
/// Closed until recording or playback starts.
FileStream gJournalStream;

/// Playback reads each record into this buffer; it holds any record the
/// size field can describe.
alignas(8) U8 gJournalRecord[MaxEventRecordSize];

U32 bytesLeft(FileStream& stream)
{
   const U32 size = stream.getStreamSize();
   const U32 position = stream.getPosition();
   return position < size ? size - position : 0;
}

/// The global random seed's view of the journal: the application object's
/// mode and value items, whichever application object is current.
class GameSeedJournal : public RandomSeedJournal
{
public:
   bool isRecording() const override { return Game && Game->isJournalWriting(); }
   bool isPlaying() const override { return Game && Game->isJournalReading(); }
   bool readSeed(U32& seed) override { return Game && Game->journalRead(&seed); }
   void writeSeed(U32 seed) override
   {
      if (Game)
         Game->journalWrite(seed);
   }
};

GameSeedJournal gSeedJournal;
} // namespace

FileStream& GameInterface::getJournalStream() { return gJournalStream; }

bool GameInterface::journalRecord(const char* fileName)
{
   mJournalMode = JournalSave;
   return gJournalStream.open(fileName, File::FileWrite);
}

bool GameInterface::journalPlay(const char* fileName, bool breakAtEnd)
{
   mJournalMode = JournalPlay;
   mJournalBreak = breakAtEnd;
   return gJournalStream.open(fileName, File::FileRead);
}

void GameInterface::endJournalPlayback()
{
   // Nothing more comes from the file: later reads in this pass find no
   // journal rather than failing again. With break-at-end the run ends after
   // this pass; otherwise live input takes over.
   gJournalStream.close();
   mJournalMode = JournalOff;
   if (mJournalBreak)
      mRunning = false;
}

void GameInterface::failJournalPlayback(const char* problem, U32 detail)
{
   Con::errorf("Journal playback ends: %s (%u).", problem, detail);
   endDamagedJournalPlayback();
}

void GameInterface::endDamagedJournalPlayback()
{
   // A run that was to end with the journal fails, whatever the scripts set
   // while the pass ends.
   if (mJournalBreak)
   {
      mExitStatus = DamagedJournalStatus;
      mJournalDamaged = true;
   }
   endJournalPlayback();
}

void GameInterface::journalProcess()
{
   if (mJournalMode != JournalPlay)
      return;

   Event& record = *reinterpret_cast<Event*>(gJournalRecord);
   // A clean end of the file ends playback quietly; anything cut short is damage.
   const U32 left = bytesLeft(gJournalStream);
   if (left == 0)
   {
      endJournalPlayback();
      return;
   }
   if (left < sizeof(Event) || !gJournalStream.read(sizeof(Event), gJournalRecord))
   {
      failJournalPlayback("a record header goes beyond the end of the file, bytes left", left);
      return;
   }
   if (record.size < sizeof(Event))
   {
      failJournalPlayback("a record's size is below the record header", record.size);
      return;
   }
   const U32 bodySize = record.size - sizeof(Event);
   if (bodySize > bytesLeft(gJournalStream) || !gJournalStream.read(bodySize, gJournalRecord + sizeof(Event)))
   {
      failJournalPlayback("a record goes beyond the end of the file, record size", record.size);
      return;
   }
   if (const char* fault = findEventRecordFault(record))
   {
      Con::errorf("Journal playback ends: a record of type %u is malformed: %s.", U32(record.type), fault);
      endDamagedJournalPlayback();
      return;
   }

   // Break-at-end stops a debugger at the last record; without one the run
   // simply ends after it (the next step finds the end of the file), with
   // the status the scripts set.
   if (bytesLeft(gJournalStream) == 0 && mJournalBreak && Platform::isDebuggerPresent())
      Platform::debugBreak();
   processEvent(&record);
}

bool GameInterface::journalRead(U32* value)
{
   *value = 0;
   if (bytesLeft(gJournalStream) < sizeof(U32) || !gJournalStream.read(value))
   {
      *value = 0;
      failJournalPlayback("a value item goes beyond the end of the file, position", gJournalStream.getPosition());
      return false;
   }
   return true;
}

// Every item reaches the file at once (records are flushed as they are
// written, in processEvents), so a run that crashes or is killed leaves
// a journal that plays up to that point.
void GameInterface::journalWrite(U32 value)
{
   gJournalStream.write(value);
   gJournalStream.flush();
}

bool GameInterface::journalReadBytes(U32 count, void* buffer)
{
   if (count > bytesLeft(gJournalStream))
   {
      failJournalPlayback("a byte block goes beyond the end of the file, block length", count);
      return false;
   }
   if (!gJournalStream.read(count, buffer))
   {
      failJournalPlayback("a byte block could not be read, block length", count);
      return false;
   }
   return true;
}

bool GameInterface::journalWriteBytes(U32 count, const void* buffer)
{
   return gJournalStream.write(count, buffer) && gJournalStream.flush();
}

void installRandomSeedJournal() { setRandomSeedJournal(&gSeedJournal); }

void removeRandomSeedJournal() { setRandomSeedJournal(nullptr); }
