// The shape writer's text description: one statement a line, "#" starts a
// comment. See `shapewriter --help` (descriptionHelp) for the statements;
// each is one row of the table Statements (shapeDescription.cpp).
#pragma once

#include <string>

#include "shapeWriter.h"

namespace shapeWriter
{
/// The statements, for --help.
const std::string& descriptionHelp();

/// Fills desc from the text; false with "line N: what" in error.
bool parseDescription(const std::string& text, ShapeDesc& desc, std::string& error);

/// Rewrites a shape built for the newest layout into what a file of its
/// version can hold (skins stored apart before 23); false with the reason
/// when the version cannot hold something the shape has.
bool prepareForVersion(ShapeDesc& desc, std::string& error);
} // namespace shapeWriter
