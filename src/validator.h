// Diagnostics and the structural / cross-reference checks of a source model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "findings.h"
#include "i18n.h"

struct ResultadoValidacao {
  std::vector<Diagnostico> Diags;

  // A finding made by hand, without a row of its own (its code is Nenhum).
  void add(NivelDiag nivel, std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void add(Finding f) { Diags.push_back(std::move(f)); }
  void Erro(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void Aviso(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void Info(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void OK(std::string msg);

  bool TemErros() const;
  std::vector<Diagnostico> Erros() const;
  std::vector<Diagnostico> Avisos() const;
  std::vector<Diagnostico> Infos() const;
};

// Runs every check in order. Always returns a result; the model is unchanged.
ResultadoValidacao Validar(const ArquivoKovra& ast);

// True when `s` contains any of `substrs` (case-sensitive).
bool containsAny(std::string_view s, std::initializer_list<std::string_view> substrs);
