#include "scriptCompiler.h"

int main(int argc, const char** argv) { return runScriptCompiler(argc, argv); }
