// The application object: the one object that drives the engine.
//
// Concepts:
// - Platform code posts event records (platform/event.h) to the application
//   object from any thread; once per main-loop pass the main thread drains
//   the queue and hands each record to the handler of its type. Records
//   posted while a queue is being drained (by handlers too) wait for the
//   next pass: there are two queues, and the drain swaps them.
// - The journal records everything that enters the game from outside (the
//   event records and a few values such as random seeds and socket results)
//   into a file, so that a run can be replayed. While playing, the journal is
//   the only source of events and the same call sites read their values back
//   from the file. Journal files are outside input: every record, value and
//   byte block is checked against what the file holds, and a fault ends the
//   playback with a console error. Every item is flushed as it is written,
//   so a recording that crashes or is killed plays back up to that point.
// - GameInterface's handlers do nothing; the game (DemoGame) supplies them.
//
// Rules: postEvent may be called from any thread; everything else runs on
// the main thread. The queue mutex is held only for posting and for the
// swap, so handlers may post without deadlock.
#pragma once

#include "core/dynamicArray.h"
#include "platform/event.h"

class FileStream;
struct InputEvent;
struct MouseMoveEvent;

class GameInterface
{
public:
   enum JournalMode : U32
   {
      JournalOff = 0,
      JournalSave = 1,
      JournalPlay = 2,
   };

   /// Becomes the game pointer; the first one creates the queue mutex.
   GameInterface();
   virtual ~GameInterface();

   GameInterface(const GameInterface&) = delete;
   GameInterface& operator=(const GameInterface&) = delete;

   virtual S32 main(S32 argc, const char** argv);
   virtual void textureKill();
   virtual void textureResurrect();
   virtual void refreshWindow();

   /// Queues a copy of the record (any thread). During playback every record
   /// but a QuitEvent is dropped.
   virtual void postEvent(const Event& event);
   /// Drains the records posted so far, in posting order (main thread);
   /// while recording, each is written to the journal just before it is
   /// handled, so the values its handler records follow it.
   virtual void processEvents();
   /// Hands one record to the handler of its type; nothing while not running,
   /// while an assertion is being handled, or for unknown types.
   virtual void processEvent(const Event* event);

   virtual void processPacketReceiveEvent(const PacketReceiveEvent* event);
   virtual void processMouseMoveEvent(const MouseMoveEvent* event);
   virtual void processInputEvent(const InputEvent* event);
   /// Clears running: the main loop ends after the current pass.
   virtual void processQuitEvent();
   /// The frame.
   virtual void processTimeEvent(const TimeEvent* event);
   virtual void processConsoleEvent(const ConsoleEvent* event);
   virtual void processConnectedAcceptEvent(const ConnectedAcceptEvent* event);
   virtual void processConnectedReceiveEvent(const ConnectedReceiveEvent* event);
   virtual void processConnectedNotifyEvent(const ConnectedNotifyEvent* event);
   virtual void processScriptEvent(const ScriptEvent* event);

   bool isRunning() const { return mRunning; }
   void setRunning(bool running) { mRunning = running; }
   /// The status the program ends with after an orderly shutdown (the scripts' quit sets it).
   S32 getExitStatus() const { return mExitStatus; }
   /// Ignored once a journal played with break-at-end was found damaged.
   void setExitStatus(S32 status)
   {
      if (!mJournalDamaged)
         mExitStatus = status;
   }

   // ---- journal ----------------------------------------------------------
   JournalMode getJournalMode() const { return mJournalMode; }
   bool isJournalWriting() const { return mJournalMode == JournalSave; }
   bool isJournalReading() const { return mJournalMode == JournalPlay; }
   bool getJournalBreak() const { return mJournalBreak; }

   /// Starts recording into file (truncated); false when it cannot be opened
   /// (recording then writes nothing).
   bool journalRecord(const char* fileName);
   /// Starts playback from file; false when it cannot be opened (playback
   /// then ends on its first step).
   bool journalPlay(const char* fileName, bool breakAtEnd);
   /// One playback step: reads the next record and processes it at once.
   /// The end of the file, or a malformed record, ends playback (with
   /// break-at-end it also clears running, and a damaged journal makes the
   /// exit status DamagedJournalStatus for good). With break-at-end and a
   /// debugger attached, the last record first breaks into it.
   void journalProcess();
   /// Reads one value item; false (value 0, playback ended with an error)
   /// when the file holds no whole value.
   bool journalRead(U32* value);
   /// Writes one value item, flushed to the file at once (as every record is).
   void journalWrite(U32 value);
   /// Reads a block of count bytes; false (nothing read, playback ended with
   /// an error) when count goes beyond the file.
   bool journalReadBytes(U32 count, void* buffer);
   /// Writes a byte block, flushed at once; false when the file refused it.
   bool journalWriteBytes(U32 count, const void* buffer);
   static FileStream& getJournalStream();

   /// Records waiting for the next processEvents (for tests and diagnostics).
   U32 getPendingEventCount();

private:
   /// Ends playback as the end of the file does.
   void endJournalPlayback();
   /// Ends playback with a console error about a damaged journal.
   void failJournalPlayback(const char* problem, U32 detail);
   /// Ends playback after its error was printed; with break-at-end the run
   /// ends with DamagedJournalStatus.
   void endDamagedJournalPlayback();

   JournalMode mJournalMode = JournalOff;
   bool mRunning = true;
   S32 mExitStatus = 0;
   bool mJournalBreak = false;
   bool mJournalDamaged = false;
   DynamicArray<Event*> mEventQueues[2];
   DynamicArray<Event*>* mPostingQueue = &mEventQueues[0];

   static void* smEventQueueMutex;
};

/// The exit status of a run whose journal, played with break-at-end, was damaged.
constexpr S32 DamagedJournalStatus = 1;

/// The one application object (the most recently constructed), or none.
extern GameInterface* Game;

/// The time manager pass: posts a TimeEvent with the real time elapsed since
/// the previous one, when at least 1 ms has passed.
void TimeManagerProcess();
/// Sets the time manager's last time (main records the clock at start-up).
void setTimeManagerLastTime(U32 realMs);

/// Routes the global random seed (math/mRandom.h) through the application
/// object's journal: recorded when set, read back during playback. Start-up
/// installs it once the math library is up; shutdown removes it.
void installRandomSeedJournal();
void removeRandomSeedJournal();
