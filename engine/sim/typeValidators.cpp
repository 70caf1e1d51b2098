/*
 * Checks a freshly written field through an untyped pointer and corrects it in place. The pointer
 * must address an F32 for the float validator and an S32 for the integer ones, since validateType
 * casts without checking. A value in range passes silently; otherwise validatorConsoleError prints
 * the allowed bounds and a bound is stored.
 */
#include "sim/typeValidators.h"

#include <cstdarg>

#include "console/console.h"
#include "platform/platform.h"
#include "sim/simObject.h"

namespace
{
constexpr U32 MessageSize = 1024;

const char* validatedFieldName(const TypeValidator* validator, SimObject* object)
{
   const AbstractClassRep::FieldList& fields = object->getFieldList();
   const S32 index = validator->fieldIndex;
   return index >= 0 && U32(index) < fields.size() ? fields[U32(index)].name : "";
}

/// The integer range check shared by both integer validators.
void clampInteger(const TypeValidator* validator, SimObject* object, S32& value, S32 minV, S32 maxV,
                  const char* format)
{
   if (value >= minV && value <= maxV)
      return;
   validatorConsoleError(validator, object, format, minV, maxV);
   value = value < minV ? minV : maxV;
}
} // namespace

void validatorConsoleError(const TypeValidator* validator, SimObject* object, const char* format, ...)
{
   char message[MessageSize];
   va_list args;
   va_start(args, format);
   dVsprintf(message, sizeof(message), format, args);
   va_end(args);
   Con::warnf("%s - %s(%d) - invalid value for %s: %s", object->getClassName(),
              object->getName() ? object->getName() : "unnamed", S32(object->getId()),
              validatedFieldName(validator, object), message);
}

void FRangeValidator::validateType(SimObject* object, void* typePtr)
{
   F32& value = *static_cast<F32*>(typePtr);
   // Written as an acceptance test so that a NaN, which fails both comparisons, is reported; the
   // value < minV test below fails too, leaving maxV.
   if (value >= minV && value <= maxV)
      return;
   validatorConsoleError(this, object, "Must be between %g and %g", F64(minV), F64(maxV));
   value = value < minV ? minV : maxV;
}

void IRangeValidator::validateType(SimObject* object, void* typePtr)
{
   clampInteger(this, object, *static_cast<S32*>(typePtr), minV, maxV, "Must be between %d and %d");
}

void IRangeValidatorScaled::validateType(SimObject* object, void* typePtr)
{
   // The quotient replaces the written value, so validating twice divides twice. With factor 10
   // and range 0 to 5, writing 70 gives 7, which warns and stores 5.
   S32& value = *static_cast<S32*>(typePtr);
   // A zero factor, or the one quotient that does not fit, would trap.
   if (factor != 0 && !(factor == -1 && value == S32_MIN))
      value /= factor;
   clampInteger(this, object, value, minV, maxV, "Scaled value must be between %d and %d");
}
