/*
 * Feeds the cs parser its tokens and reports syntax errors, both from one shared scan state.
 * setScanBuffer loads a text, nextToken advances through it, and reportSyntaxError takes the file
 * name, line and read position from the same state. A text must therefore stay loaded until its
 * errors are reported.
 */
#include "console/csScanner.h"

#include "console/console.h"
#include "console/scriptScanner.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
ScanText gScan;

void reportOpenComment() { reportSyntaxError("unexpected end of file found in comment"); }
} // namespace

// ---- the scanner interface ----

namespace CsScanner
{
void setScanBuffer(const char* text, const char* fileName) { gScan.reset(text, fileName); }

// Moves pos back in step with readPos; the line count is left alone.
void restart() { gScan.pos = gScan.readPos; }

const char* getCurrentFile() { return gScan.fileName; }
S32 getCurrentLine() { return gScan.line; }
U32 getReadPosition() { return gScan.readPos; }

S32 nextToken(CsTokenValue& value)
{
   // Block comments, ".5" floats, floats rounded to single precision.
   static const ScanRules rules = {csTokenRules(rwCASEOR, rwNAMESPACE), false, true, true, reportOpenComment};
   return scanToken(gScan, rules, value, nullptr);
}

// The result may be a fixed text instead of buffer, which is filled for single-character tokens
// alone, so callers must use the returned pointer.
const char* tokenName(S32 kind, char* buffer, U32 size)
{
   if (kind == TOK_END)
      return "END";
   if (kind > 0 && kind < CsTokenFirst)
   {
      dSprintf(buffer, size, "%c", char(kind));
      return buffer;
   }
   if (kind >= CsTokenFirst && kind < CsTokenEnd)
      return csTokenRules(kind, kind).rows[0].text;
   return "?";
}
} // namespace CsScanner

// ---- the syntax-error report ----

namespace
{
constexpr U32 ContextLimit = 1015;      ///< bytes of context around the error
constexpr U32 ContextLineReach = 256;   ///< line ends nearer than this don't stop the context
constexpr U32 ContextFollowLimit = 511; ///< most bytes taken after the error position
U32 gScriptErrorHash = 1000;

/// The text around the read position with "##" on both sides of its byte.
void buildErrorContext(char* out, U32 outSize)
{
   const char* text = gScan.text;
   const U32 length = gScan.length;
   // Held at the end of the text, where there is no byte to mark and a single "##" is printed.
   const U32 p = gScan.readPos < length ? gScan.readPos : length;

   U32 before = 0;
   while (before < p && before < ContextLimit)
   {
      const U32 i = p - 1 - before;
      // Near line ends are kept as context. With p at 1000, one at 800 is passed over, while one
      // at 700 stops the walk and the context starts at 701.
      if (isScanLineEnd(U8(text[i])) && p - i > ContextLineReach)
         break;
      before++;
   }
   U32 after = 0;
   if (before < ContextLimit && p < length)
   {
      for (U32 j = p + 1; j < length; j++)
      {
         if (after >= ContextFollowLimit || before + 1 + after >= ContextLimit)
            break;
         if (isScanLineEnd(U8(text[j])) && j - p > ContextLineReach)
            break;
         after++;
      }
   }

   U32 o = 0;
   auto put = [&](char c) {
      if (o + 1 < outSize)
         out[o++] = c;
   };
   for (U32 i = p - before; i < p; i++)
      put(text[i]);
   put('#');
   put('#');
   if (p < length)
   {
      put(text[p]);
      put('#');
      put('#');
      for (U32 j = p + 1; j <= p + after; j++)
         put(text[j]);
   }
   // The loop below looks one byte ahead, so the terminator must be in place first.
   out[o] = 0;
   // A carriage return not followed by a line feed reads as a line break.
   for (U32 i = 0; i < o; i++)
      if (out[i] == '\r' && out[i + 1] != '\n')
         out[i] = '\n';
}
} // namespace

void reportSyntaxError(const char* format, ...)
{
   // Set ahead of the early return, so errors in a text without a file name count too.
   syntaxErrorSeen = true;

   char message[1024];
   va_list args;
   va_start(args, format);
   dVsprintf(message, sizeof(message), format, args);
   va_end(args);

   if (!gScan.fileName)
   {
      Con::errorf(ConsoleTypeScript, "%s", message);
      return;
   }
   const S32 line = gScan.line;
   Con::errorf(ConsoleTypeScript, "%s Line: %d - %s", gScan.fileName, line, message);

   // At most 1016 text bytes, four "#" and the terminator are written, 1021 of these 1023.
   char context[ContextLimit + 8];
   buildErrorContext(context, sizeof(context));
   Con::warnf(ConsoleTypeScript, ">>> Advanced script error report.  Line %d.", line);
   Con::warnf(ConsoleTypeScript, ">>> Some error context, with ## on sides of error halt:");
   Con::errorf(ConsoleTypeScript, "%s", context);
   Con::warnf(ConsoleTypeScript, ">>> Error report complete.\n");

   char record[1024];
   // Reports add up, one per line, until the record is full; the earliest are the ones kept.
   const char* previous = Con::getVariable("$ScriptError");
   if (previous && previous[0])
      dSprintf(record, sizeof(record), "%s\n%s Line: %d - Syntax error.", previous, gScan.fileName, line);
   else
      dSprintf(record, sizeof(record), "%s Line: %d - Syntax error.", gScan.fileName, line);
   Con::setVariable("$ScriptError", record);
   Con::setIntVariable("$ScriptErrorHash", S32(gScriptErrorHash++));
}
