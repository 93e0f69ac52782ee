// The semantic audit: the model goes to a remote language model for review.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "semantic_report.h"


// Runs the whole audit. Every failure ends up in the report's Erro.
RelatorioSemantico AuditarSemantica(const ArquivoKovra& ast);

// The instruction text sent to the remote model, followed directly by the
// serialised model.
std::string construirPromptAuditoria(std::string_view astJSON);

// The findings in the model's answer: the object between its first "{" and
// its last "}", every member an array of texts; a finding's lines are joined
// into one. Failures land in Erro.
RelatorioSemantico parsearRelatorio(std::string_view resposta);
