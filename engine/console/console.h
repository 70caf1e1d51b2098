// The console: the engine's output channel and its entry to the script system.
//
// Concepts:
// - Every message has a level (0 normal, 1 warning, 2 error) and a message
//   type (0 general, 2 script problems). Con::printf / warnf / errorf all go
//   through Con::_printf, which formats once and hands the text to every
//   registered consumer in registration order.
// - Consumers are plain callbacks taking (level, text); the terminal, console
//   loggers and the GUI console are consumers.
#pragma once

#include <cstdarg>

#include "platform/types.h"

enum ConsoleLogLevel
{
   ConsoleLevelNormal = 0,
   ConsoleLevelWarning = 1,
   ConsoleLevelError = 2,
};

enum ConsoleLogType
{
   ConsoleTypeGeneral = 0,
   ConsoleTypeAssert = 1,
   ConsoleTypeScript = 2,
};

typedef void (*ConsumerCallback)(U32 level, const char* text);

namespace Con
{
/// Size of the formatting buffer; longer messages are cut.
constexpr U32 PrintBufferSize = 4096;

void _printf(ConsoleLogLevel level, ConsoleLogType type, const char* format, va_list args);
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warnf(ConsoleLogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void errorf(ConsoleLogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

void addConsumer(ConsumerCallback consumer);
/// Removes the first entry equal to consumer.
void removeConsumer(ConsumerCallback consumer);
} // namespace Con
