// The model as JSON: the semantic audit's wire form, and the whole picture of
// a model that tests compare.
#pragma once

#include <string>
#include <string_view>

#include "ast.h"

// Appends `s` to `*out` as a JSON string. "<", ">" and "&" are escaped so the
// text can sit in HTML unharmed, U+2028/U+2029 so it can sit in JavaScript; a
// byte that is not valid UTF-8 becomes U+FFFD, so the output is always valid.
void EscreverTextoJSON(std::string_view s, std::string* out);

// The model as indented JSON, members in the model's field order: an absent
// record and a list nothing was added to are null.
std::string serializarAST(const ArquivoKovra& ast);

// One record in the model's JSON form, members as serializarAST writes them
// inside the whole model: for the MCP server, which hands out one item at a time.
std::string RegistroJSON(const Projeto& r);
std::string RegistroJSON(const Entidade& r);
std::string RegistroJSON(const Regra& r);
std::string RegistroJSON(const Endpoint& r);
std::string RegistroJSON(const Tela& r);
std::string RegistroJSON(const Servico& r);
std::string RegistroJSON(const Seguranca& r);
