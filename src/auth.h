// The API key: discovery in its sources, the interactive prompt, saving.
#pragma once

#include <string>

struct ChaveAPI {
  std::string chave;
  std::string fonte;  // label of the source that gave the key
  std::string err;    // empty when a key was found
};

// Tries the environment, the coding agent's credentials, the saved key file
// and finally the interactive prompt, in that order.
ChaveAPI ObterChaveAPI();

// The key with its middle hidden, for display.
std::string mascarar(const std::string& chave);

// Prints the key-source block of the info command.
void ExibirFonteAuth();
