// DOT laid out and drawn as SVG in this process, by Graphviz's own library:
// the picture is the one `dot -Tsvg` would draw, with no program to find.
#pragma once

#include <string>
#include <string_view>

// The SVG of the graph `dot`; false with Graphviz's reason in `*err` when it
// cannot read or lay it out.
bool DesenharSvg(std::string_view dot, std::string* svg, std::string* err);
