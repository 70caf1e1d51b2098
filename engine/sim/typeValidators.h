// Field validators: range checks run after every write of a field by name.
//
// A value out of range is reported as a warning naming the object and the
// field, and clamped; a write is never refused.
#pragma once

#include "console/consoleObject.h"

/// Prints "Class - name(id) - invalid value for field: message" as a warning
/// for the field validated by validator (the message is formatted).
void validatorConsoleError(const TypeValidator* validator, SimObject* object, const char* format, ...)
   PRINTF_FORMAT(3, 4);

/// A 32-bit float kept within [min, max]; a value that is not a number becomes max.
class FRangeValidator : public TypeValidator
{
public:
   FRangeValidator(F32 minValue, F32 maxValue) : minV(minValue), maxV(maxValue) {}
   void validateType(SimObject* object, void* typePtr) override;

   F32 minV;
   F32 maxV;
};

/// A 32-bit integer kept within [min, max].
class IRangeValidator : public TypeValidator
{
public:
   IRangeValidator(S32 minValue, S32 maxValue) : minV(minValue), maxV(maxValue) {}
   void validateType(SimObject* object, void* typePtr) override;

   S32 minV;
   S32 maxV;
};

/// A 32-bit integer divided by factor after every write, then kept within [min, max].
class IRangeValidatorScaled : public IRangeValidator
{
public:
   IRangeValidatorScaled(S32 scaleFactor, S32 minValue, S32 maxValue)
       : IRangeValidator(minValue, maxValue), factor(scaleFactor)
   {
   }
   void validateType(SimObject* object, void* typePtr) override;

   S32 factor;
};
