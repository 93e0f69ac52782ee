// Diagnostics and the structural / cross-reference checks of a source model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "i18n.h"

enum NivelDiag : int {
  NivelErro = 0,
  NivelAviso = 1,
  NivelInfo = 2,
  NivelOK = 3,
};

// The level label from the active catalogue; "?" for an unknown level.
std::string Icone(NivelDiag n);

struct Diagnostico {
  NivelDiag Nivel = NivelErro;
  std::string Msg;
  std::string Detalhe;
  std::optional<::Pos> Pos;  // none for findings about the whole file
  // The catalogue key of the message: the finding's code, the same in every
  // language (NomeDaChave gives its name). Null for findings made by hand.
  const char* Messages::*Chave = nullptr;
};

struct ResultadoValidacao {
  std::vector<Diagnostico> Diags;

  void add(NivelDiag nivel, std::string msg, std::string detalhe,
           std::optional<::Pos> pos, const char* Messages::*chave = nullptr);
  void Erro(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void Aviso(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void Info(std::string msg, std::string detalhe, std::optional<::Pos> pos);
  void OK(std::string msg, const char* Messages::*chave = nullptr);

  bool TemErros() const;
  std::vector<Diagnostico> Erros() const;
  std::vector<Diagnostico> Avisos() const;
  std::vector<Diagnostico> Infos() const;
};

// Runs every check in order. Always returns a result; the model is unchanged.
ResultadoValidacao Validar(const ArquivoKovra& ast);

// True when `s` contains any of `substrs` (case-sensitive).
bool containsAny(std::string_view s, std::initializer_list<std::string_view> substrs);
