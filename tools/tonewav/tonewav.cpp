// tonewav: writes a short sound of sine tones as a 16-bit mono WAV file,
// for the demo's sound events and for tests.
//
//   tonewav [--rate HZ] [--volume V] [--fade MS] NOTE... OUTPUT.wav
//
// Each NOTE is FREQUENCY:MILLISECONDS (frequency 0 is a rest); the notes
// follow one another. Every note fades in and out over --fade milliseconds
// (default 5) so it starts and ends without a click; --volume (0 to 1,
// default 0.5) is the peak level; --rate (8000 to 96000, default 22050) the
// sample rate. Exit status: 0 written, 1 the file could not be written,
// 2 wrong arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wavFile.h"

namespace
{
constexpr U32 MaxTotalMs = 60 * 1000;

struct Note
{
   double frequency;
   U32 milliseconds;
};

int usage(FILE* out)
{
   std::fprintf(out, "usage: tonewav [--rate HZ] [--volume V] [--fade MS] FREQUENCY:MILLISECONDS... OUTPUT.wav\n"
                     "  Writes the notes one after another as a 16-bit mono WAV file.\n"
                     "  FREQUENCY 0 is a rest. --rate 8000..96000 (22050), --volume 0..1 (0.5),\n"
                     "  --fade MS at each end of a note (5). At most 60 seconds in all.\n");
   return out == stdout ? 0 : 2;
}

int fail(const char* what, const char* value)
{
   std::fprintf(stderr, "tonewav: %s: '%s'\n", what, value);
   return 2;
}

/// A whole number or decimal within [low, high].
bool parseNumber(const char* text, double low, double high, double& out)
{
   char* end = nullptr;
   const double value = std::strtod(text, &end);
   if (end == text || *end || !std::isfinite(value) || value < low || value > high)
      return false;
   out = value;
   return true;
}

bool parseNote(const char* text, Note& note)
{
   const char* colon = std::strchr(text, ':');
   double ms = 0;
   if (!colon || !parseNumber(colon + 1, 1, MaxTotalMs, ms))
      return false;
   const std::string frequency(text, colon);
   if (!parseNumber(frequency.c_str(), 0, 20000, note.frequency))
      return false;
   note.milliseconds = U32(ms);
   return true;
}

std::vector<S16> render(const std::vector<Note>& notes, U32 rate, double volume, double fadeMs)
{
   std::vector<S16> samples;
   for (const Note& note : notes)
   {
      const U32 frames = U32(U64(note.milliseconds) * rate / 1000);
      const double fadeFrames = std::max(1.0, std::min(fadeMs * rate / 1000.0, frames / 2.0));
      for (U32 i = 0; i < frames; i++)
      {
         const double edge = std::min(1.0, std::min(i, frames - 1 - i) / fadeFrames);
         const double wave = std::sin(2.0 * M_PI * note.frequency * i / rate);
         samples.push_back(S16(std::lround(32767.0 * volume * edge * wave)));
      }
   }
   return samples;
}
} // namespace

int main(int argc, char** argv)
{
   double rate = 22050, volume = 0.5, fade = 5;
   std::vector<Note> notes;
   const char* output = nullptr;
   U64 totalMs = 0;
   for (int i = 1; i < argc; i++)
   {
      const char* arg = argv[i];
      if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))
         return usage(stdout);
      double* option = !std::strcmp(arg, "--rate") ? &rate : !std::strcmp(arg, "--volume") ? &volume
                                                          : !std::strcmp(arg, "--fade")     ? &fade
                                                                                            : nullptr;
      if (option)
      {
         const double low = option == &rate ? 8000 : 0, high = option == &rate ? 96000 : option == &volume ? 1 : 1000;
         if (i + 1 >= argc || !parseNumber(argv[i + 1], low, high, *option))
            return fail("a value out of range follows", arg);
         i++;
      }
      else if (arg[0] == '-')
         return fail("unknown option", arg);
      else if (i == argc - 1)
         output = arg;
      else
      {
         Note note;
         if (!parseNote(arg, note))
            return fail("a note is FREQUENCY:MILLISECONDS (0 to 20000 Hz, 1 to 60000 ms)", arg);
         notes.push_back(note);
         totalMs += note.milliseconds;
      }
   }
   if (!output || notes.empty())
      return usage(stderr);
   if (totalMs > MaxTotalMs)
      return fail("the notes last longer than 60 seconds", std::to_string(totalMs).c_str());

   const std::vector<S16> samples = render(notes, U32(rate), volume, fade);
   const std::vector<U8> file = wavFile::write(U32(rate), 1, samples.data(), U32(samples.size()));
   FILE* out = std::fopen(output, "wb");
   bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
   if (out && std::fclose(out) != 0)
      written = false;
   if (!written)
   {
      std::fprintf(stderr, "tonewav: cannot write '%s'\n", output);
      return 1;
   }
   return 0;
}
