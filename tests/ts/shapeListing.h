// A text listing of a read shape (counts, links, details with polygon counts
// and fades, materials with flags and shaders, sequences with their flags):
// what the shape dump will show, compared with golden text in the tests.
#pragma once

#include <string>

class TSShape;

namespace shapeFixtures
{
std::string listShape(const TSShape& shape);
}
