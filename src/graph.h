// Pictures of a model: the data (tables, their fields and keys, the
// relationships with their cardinality) and the use (endpoints, screens and
// services linked to the tables and rules they use), as Mermaid or DOT text.
// Pure functions of the model; graph_svg.h lays DOT out into SVG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ast.h"

enum class VistaGrafo : uint8_t { Dados, Uso };
enum class FormatoGrafo : uint8_t { Mermaid, Dot, Svg };

// "data", "usage"; "mermaid", "dot", "svg". False for any other word.
bool LerVistaGrafo(std::string_view nome, VistaGrafo* out);
bool LerFormatoGrafo(std::string_view nome, FormatoGrafo* out);

// A Mermaid `erDiagram` (Dados) or `flowchart LR` (Uso), ending in a line
// break. Names are given as labels of generated identifiers, so spaces,
// accents and quotes never reach Mermaid's syntax.
std::string GrafoMermaid(const ArquivoKovra& m, VistaGrafo vista);

// The same as a DOT `digraph`, every name in a quoted or HTML-escaped label.
std::string GrafoDot(const ArquivoKovra& m, VistaGrafo vista);

// The Markdown block that `compile --diagrams` adds to the data module: a
// ```mermaid fence around the data diagram. Empty when there is no table.
std::string BlocoDiagramaDados(const ArquivoKovra& m);
