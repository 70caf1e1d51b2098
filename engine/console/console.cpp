#include "console/console.h"

#include <vector>

#include "platform/platform.h"

namespace
{
std::vector<ConsumerCallback>& consumers()
{
   static std::vector<ConsumerCallback> list;
   return list;
}
} // namespace

namespace Con
{
void _printf(ConsoleLogLevel level, ConsoleLogType type, const char* format, va_list args)
{
   char buffer[PrintBufferSize];
   dVsprintf(buffer, sizeof(buffer), format, args);
   // Copy the list: a consumer may add or remove consumers while printing.
   const std::vector<ConsumerCallback> current = consumers();
   for (ConsumerCallback consumer : current)
      consumer(U32(level), buffer);
}

void printf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelNormal, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void warnf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelWarning, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void errorf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelError, ConsoleTypeGeneral, format, args);
   va_end(args);
}

void warnf(ConsoleLogType type, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelWarning, type, format, args);
   va_end(args);
}

void errorf(ConsoleLogType type, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   _printf(ConsoleLevelError, type, format, args);
   va_end(args);
}

void addConsumer(ConsumerCallback consumer) { consumers().push_back(consumer); }

void removeConsumer(ConsumerCallback consumer)
{
   auto& list = consumers();
   for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == consumer)
      {
         list.erase(it);
         return;
      }
}
} // namespace Con
