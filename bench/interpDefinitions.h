// The definitions program of bench_interp: the top level of a script file
// that defines 1,000 data blocks and 200 GUI controls (as a game's start-up
// files do), and its Lua twin, written out by the benchmark itself rather
// than kept as 10,000 lines in bench/interp.
#pragma once

#include <string>

struct DefinitionsProgram
{
   /// Run once before everything: the engine's GUI profile the controls
   /// name; Lua's stand-ins for the engine's classes, name dictionary and
   /// groups (the engine has them built in).
   std::string scriptSetup;
   std::string luaSetup;
   /// The file's top level in each language.
   std::string script;
   std::string lua;
   /// Run after each timed run, untimed: every object defined is deleted,
   /// so each run defines them anew.
   std::string scriptReset;
   std::string luaReset;
};

/// The program; the same text every time.
DefinitionsProgram makeDefinitionsProgram();
