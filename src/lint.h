// What a model says that the checks of the language let pass, and a reader
// would want to know: names declared twice, relationships to fields that no
// table declares, an agent the compiler does not know. Reported beside the
// parser's notes: always in the reports and the editor, on the console only
// under --lint.
#pragma once

#include <vector>

#include "ast.h"
#include "findings.h"

// The findings of `ast`, in the order of its blocks; in the active language.
std::vector<Finding> Lint(const ArquivoKovra& ast);

// Everything --lint adds for a parsed source: the parser's `notas` and
// Lint(ast), merged in line order (a finding without a line first).
std::vector<Finding> AchadosDeLint(std::vector<Finding> notas, const ArquivoKovra& ast);
