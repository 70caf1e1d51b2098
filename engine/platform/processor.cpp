// Processor identification from CPUID's answers, shared by the platforms.
#include "platform/processor.h"

#include "platform/platform.h"

// identify below returns a record of its own and does not write to this one.
ProcessorInfo gProcessorInfo;

// The length 4 is repeated in the header's extern declaration, so a new line here means changing
// both. ProcessorTimeStampCounter has no entry, so this table gives no line for it.
const ProcessorFeatureLine ProcessorFeatureLines[4] = {{ProcessorFPU, "   FPU detected"},
                                                       {ProcessorMMX, "   MMX detected"},
                                                       {Processor3DNow, "   3DNow detected"},
                                                       {ProcessorSSE, "   SSE detected"}};

namespace
{
/// Matches any family, model or signature.
constexpr S32 Any = -1;

// A row matches only when vendor, family, model range and signature all agree; a field set to Any
// is not compared.
struct ProcessorTypeRow
{
   const char* vendor;
   S32 family;
   // Both ends are inclusive. Any in modelLow switches the whole range off, and modelHigh is then
   // not read.
   S32 modelLow, modelHigh;
   /// Cyrix parts are told apart by their whole signature.
   S32 signature;
   S32 type;
   const char* name;
};

/// The first row that matches wins, so each vendor's catch-all comes last.
const ProcessorTypeRow ProcessorTypeTable[] = {
   {"GenuineIntel", 4, Any, Any, Any, 2, "Intel 486 class"},
   {"GenuineIntel", 5, 1, 3, Any, 3, "Intel Pentium"},
   {"GenuineIntel", 5, 4, 4, Any, 4, "Intel Pentium MMX"},
   {"GenuineIntel", 5, Any, Any, Any, 3, "Intel (unknown, Pentium family)"},
   {"GenuineIntel", 6, 1, 1, Any, 5, "Intel Pentium Pro"},
   {"GenuineIntel", 6, 3, 3, Any, 6, "Intel Pentium II"},
   {"GenuineIntel", 6, 5, 5, Any, 6, "Intel Pentium II"},
   {"GenuineIntel", 6, 6, 6, Any, 7, "Intel Pentium Celeron"},
   {"GenuineIntel", 6, 7, 8, Any, 8, "Intel Pentium III"},
   {"GenuineIntel", 6, 10, 11, Any, 8, "Intel Pentium III"},
   {"GenuineIntel", 6, Any, Any, Any, 5, "Intel (unknown, Pentium Pro/II/III family)"},
   {"GenuineIntel", 15, Any, Any, Any, 9, "Intel Pentium 4"},
   {"GenuineIntel", Any, Any, Any, Any, 1, "Intel (unknown)"},
   {"AuthenticAMD", 5, 0, 3, Any, 12, "AMD K5"},
   {"AuthenticAMD", 5, 4, 7, Any, 10, "AMD K6"},
   {"AuthenticAMD", 5, 8, 8, Any, 11, "AMD K6-2"},
   {"AuthenticAMD", 5, Any, Any, Any, 12, "AMD K6-3"},
   {"AuthenticAMD", 6, Any, Any, Any, 13, "AMD Athlon"},
   {"AuthenticAMD", Any, Any, Any, Any, 14, "AMD (unknown)"},
   {"CyrixInstead", Any, Any, Any, 0x440, 16, "Cyrix Media GX"},
   {"CyrixInstead", Any, Any, Any, 0x520, 15, "Cyrix 6x86"},
   {"CyrixInstead", Any, Any, Any, 0x540, 18, "Cyrix GXm"},
   {"CyrixInstead", Any, Any, Any, 0x600, 17, "Cyrix 6x86mx/MII"},
   {"CyrixInstead", Any, Any, Any, Any, 19, "Cyrix (unknown)"},
};

// Splits the signature into family and model: 0x673 gives family 6 and model 7, which first fits
// the 7 to 8 row, "Intel Pentium III" with type 8. The signature field is compared whole, so a
// Cyrix 0x541 misses the 0x540 row and falls to "Cyrix (unknown)".
bool matches(const ProcessorTypeRow& row, const char* vendor, U32 signature)
{
   // Only four bits are kept for each of family and model; bits above them affect only a row that
   // names a whole signature.
   const S32 family = S32((signature >> 8) & 0xF);
   const S32 model = S32((signature >> 4) & 0xF);
   return dStrcasecmp(row.vendor, vendor) == 0 && (row.family == Any || row.family == family) &&
          (row.modelLow == Any || (model >= row.modelLow && model <= row.modelHigh)) &&
          (row.signature == Any || row.signature == S32(signature));
}
} // namespace

ProcessorInfo Processor::identify(const char* vendor, U32 signature, U32 features)
{
   // The defaults already hold type 0, the unknown name and ProcessorPlainC, so the feature bits
   // are ORed in and a processor without a row still gives a usable record.
   ProcessorInfo info;
   if (features & (1u << 0))
      info.properties |= ProcessorFPU;
   if (features & (1u << 4))
      info.properties |= ProcessorTimeStampCounter;
   if (features & (1u << 23))
      info.properties |= ProcessorMMX;
   const bool intel = dStrcasecmp(vendor, "GenuineIntel") == 0;
   const bool amd = dStrcasecmp(vendor, "AuthenticAMD") == 0;
   // Bit 25 counts only for these two vendors; from another vendor it is ignored.
   if ((intel || amd) && (features & (1u << 25)))
      info.properties |= ProcessorSSE;
   if (amd && (features & (1u << 31)))
      info.properties |= Processor3DNow;

   // Order decides here: an Intel 0x543 fits both the model 4 row and the later family 5
   // catch-all, and the break keeps "Intel Pentium MMX".
   for (const ProcessorTypeRow& row : ProcessorTypeTable)
      if (matches(row, vendor, signature))
      {
         info.type = row.type;
         info.name = row.name;
         break;
      }
   return info;
}
