// The semantic audit: the model goes to a remote language model for review.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "semantic_report.h"


// Takes each progress line of the audit as it happens, for the caller to
// show at once: the line that announces the request has its line break only
// once the reply is in, and meanwhile gets a "." every 500 ms, from another
// thread (never while the audit itself calls it).
using AvisoAuditoria = std::function<void(std::string_view)>;

// Runs the whole audit, telling `aviso` how it goes. Every failure ends up in
// the report's Erro.
RelatorioSemantico AuditarSemantica(const ArquivoKovra& ast, const AvisoAuditoria& aviso);

// The instruction text sent to the remote model, followed directly by the
// serialised model.
std::string construirPromptAuditoria(std::string_view astJSON);

// The findings in the model's answer: the object between its first "{" and
// its last "}", every member an array of texts; a finding's lines are joined
// into one. Failures land in Erro.
RelatorioSemantico parsearRelatorio(std::string_view resposta);
