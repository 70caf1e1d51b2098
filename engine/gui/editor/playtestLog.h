// The playtest and file-access logs: two optional text files in the user
// folder that record one run of the game for its testers.
//
// Concepts:
// - The playtest log ("playtest%d-%d-%d-%02d-%02d-%02d.xml", named once from
//   the local time when initPlaytestLog runs) is an XML record of the run:
//   its start and end, each dialogue and battle with their times, and the
//   events of each battle. Scripts write it through the 17 console
//   functions of PlaytestOperations (PlaytestBegin ... PlaytestCombatItemUsed),
//   engine code through playtestLog; each writes only while
//   "$quorl::playtestLog" is set. The first line of a run replaces a file of
//   the same name, later lines append; the lines are written in call order,
//   begin and end pairs unchecked.
// - The file-access log ("access%d-%d-%d-%02d-%02d-%02d.xml") lists the
//   compiled script files the script engine reads, one a line, while
//   "$quorl::logFileAccess" is set; a new file starts with its header line.
//   Paths are relative to the game folder: the user folder's path (which
//   names the account) is never written.
//
// Rules:
// - Names are escaped for XML (&, <, >, ") and every element line is at
//   most LineLength characters: a long name is cut (never inside an escape
//   or a UTF-8 character), never the line's closing tag.
// - Every write makes the whole new text of its log in a temporary file
//   beside it and moves that over the log, so a failed write never leaves a
//   half-written log. A log that cannot be written is skipped silently.
// - Main thread only.
#pragma once

#include "platform/platform.h"

/// The longest element line of the playtest log.
constexpr U32 PlaytestLineLength = 127;

/// The playtest log's operations, in the order of PlaytestOperations.
enum class PlaytestEvent : U8
{
   Begin,
   End,
   BeginDialog,
   EndDialog,
   CombatBegin,
   CombatEnd,
   CombatFailed,
   SuccessfulBlock,
   MissedBlock,
   PartialBlock,
   CounterAttack,
   SpecialAttackFullDmg,
   SpecialAttackPartialDmg,
   Attack,
   SpecialAttack,
   AttackEnd,
   CombatItemUsed,
   Count
};

/// What one line of an operation inserts into its format's one "%s".
enum class PlaytestInsert : U8
{
   Nothing,
   Name,
   /// The local date and time, "%d/%d/%d %02d:%02d:%02d" (month, day, year, hour, minute, second).
   Time,
};

struct PlaytestLineFormat
{
   const char* format;
   PlaytestInsert insert;
};

/// One operation: its console function, whether it takes a name, its lines
/// (each written on its own), and the operation whose lines follow them.
struct PlaytestOperation
{
   const char* function;
   bool takesName;
   PlaytestLineFormat lines[2];
   PlaytestEvent then;
};
extern const PlaytestOperation PlaytestOperations[U32(PlaytestEvent::Count)];

/// Binds "$quorl::logFileAccess", names the access log from the local time
/// and routes the compiled-script reader's reads to logFileAccess.
void initFileAccessLog();
/// Binds "$quorl::playtestLog", names the playtest log from the local time
/// and registers the Playtest console functions.
void initPlaytestLog();
/// One line of the access log (text made relative to the game folder), while its switch is on.
void logFileAccess(const char* text);
/// The playtest log's writer: text and "\r\n", replacing the file at the run's first write.
void writePlaytestLine(const char* text);
/// The lines of one operation, while the playtest switch is on; name is
/// used by the operations that take one.
void playtestLog(PlaytestEvent event, const char* name = "");
/// The operation the game's shutdown runs.
inline void PlaytestEnd() { playtestLog(PlaytestEvent::End); }

/// The clock both logs read (Platform::getLocalTime until set; none puts it back).
void setPlaytestClock(void (*clock)(LocalTime& out));
/// The file names formatted by the inits ("" before them).
const char* getPlaytestLogName();
const char* getFileAccessLogName();
/// The switches (tests; scripts set "$quorl::playtestLog" and "$quorl::logFileAccess").
bool& playtestLogSwitch();
bool& fileAccessLogSwitch();
/// Forgets the run's first write: the next playtest line starts the file again (tests).
void restartPlaytestLog();
