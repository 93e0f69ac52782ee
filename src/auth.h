// The API key: discovery in its sources, the interactive prompt, saving.
// A source that cannot be read simply has no key.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// The sources a key can come from, in the order they are tried.
enum class OrigemChave { Nenhuma, Ambiente, CredenciaisAgente, ArquivoSalvo, Prompt };

struct ChaveAPI {
  std::string chave;
  std::string fonte;  // label of the source that gave the key, for display
  std::string err;    // empty when a key was found
  OrigemChave origem = OrigemChave::Nenhuma;  // the source that gave the key
};

// Tries the environment, the coding agent's credentials, the saved key file
// and finally the interactive prompt, in that order. `err` is set (and the
// other fields are empty) when no source gave a non-empty key.
ChaveAPI ObterChaveAPI();

// The key from the coding agent's credentials files in the home directory,
// tried in their fixed order; empty when none holds one.
std::string lerCredenciaisClaudeCode();

// The key from one credentials file: the named top-level members first, then
// any key-like text in nested objects. Empty when unreadable or not a JSON object.
std::string extrairChaveDeCreds(const std::string& caminho);

// The first key-like text found among the values of `m` and of the objects
// nested in it (arrays are not searched); empty when there is none.
std::string buscarChaveRecursivo(const nlohmann::json& m);

// The saved key file's content without surrounding white space; empty on any
// failure.
std::string lerCredenciaisKovra();

// Writes `chave` as the whole saved key file, owner read/write only. False
// with the cause in `*err`.
bool salvarCredenciaisKovra(const std::string& chave, std::string* err);

// Asks the user for a key on the console (hidden when standard input is a
// terminal) and offers to save it. Returns the trimmed key, possibly empty.
std::string promptChaveAPI();

// The key with its middle hidden, for display: "***" for 12 bytes or fewer.
std::string mascarar(const std::string& chave);

// The key-source block of the info command, with the key masked (never asks
// the user).
std::string TextoFonteAuth();

// The label of the source that would give the key, found as TextoFonteAuth
// finds it; empty when none has one. Neither the key nor a part of it.
std::string RotuloFonteChave();
