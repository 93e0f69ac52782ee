#include "options.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "i18n.h"
#include "test_util.h"

namespace {

std::string juntar(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// Every spelling of a row, its name first.
std::vector<std::string> grafias(const LinhaOpcao& l) {
  std::vector<std::string> out{std::string(l.nome)};
  for (std::string_view a : l.apelidos)
    if (!a.empty()) out.emplace_back(a);
  return out;
}

std::vector<std::string> dividir(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    size_t fim = s.find(sep, i);
    out.emplace_back(s.substr(i, fim == std::string_view::npos ? fim : fim - i));
    if (fim == std::string_view::npos) return out;
    i = fim + 1;
  }
}

std::vector<std::string> palavras(std::string_view s) {
  std::vector<std::string> out;
  for (std::string& w : dividir(s, ' '))
    if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// A shell word list: blanks separate, single quotes keep blanks.
std::vector<std::string> palavrasShell(std::string_view s) {
  std::vector<std::string> out;
  std::string atual;
  bool aspas = false, tem = false;
  for (char c : s) {
    if (c == '\'') {
      aspas = !aspas;
      tem = true;
    } else if (c == ' ' && !aspas) {
      if (tem) out.push_back(atual);
      atual.clear();
      tem = false;
    } else {
      atual += c;
      tem = true;
    }
  }
  if (tem) out.push_back(atual);
  return out;
}

// The data of one completion script: its command lines (the words of one
// command) and option lines (the command, or "*", and the spellings).
struct DadosCompletar {
  std::vector<std::vector<std::string>> comandos;
  std::vector<std::pair<std::string, std::vector<std::string>>> opcoes;
};

// bash and zsh: one quoted "FIELD;FIELD;..." a line inside an array.
DadosCompletar lerTabelas(const std::string& texto, std::string_view comandos,
                          std::string_view opcoes) {
  DadosCompletar d;
  std::string_view dentro;
  for (const std::string& bruta : dividir(texto, '\n')) {
    std::string_view linha = bruta;
    if (linha == comandos || linha == opcoes) {
      dentro = linha;
      continue;
    }
    if (dentro.empty()) continue;
    if (linha == ")") {
      dentro = {};
      continue;
    }
    while (!linha.empty() && linha.front() == ' ') linha.remove_prefix(1);
    if (linha.size() < 2) continue;
    std::vector<std::string> f = dividir(linha.substr(1, linha.size() - 2), ';');
    if (dentro == comandos) d.comandos.push_back(palavras(f[0]));
    else if (f.size() > 1) d.opcoes.emplace_back(f[0], palavras(f[1]));
  }
  return d;
}

// fish: one call of __zararudad_command or __zararudad_option a line.
DadosCompletar lerFish(const std::string& texto) {
  DadosCompletar d;
  for (const std::string& linha : dividir(texto, '\n')) {
    std::vector<std::string> w = palavrasShell(linha);
    if (w.size() > 1 && w[0] == "__zararudad_command") d.comandos.push_back(palavras(w[1]));
    if (w.size() > 2 && w[0] == "__zararudad_option") d.opcoes.emplace_back(w[1], palavras(w[2]));
  }
  return d;
}

// True when `w` stands in `texto` with no letter, digit or "-" touching it.
bool comoPalavra(std::string_view texto, std::string_view w) {
  auto parte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  for (size_t i = texto.find(w); i != std::string_view::npos; i = texto.find(w, i + 1)) {
    size_t fim = i + w.size();
    if ((i == 0 || !parte(texto[i - 1])) && (fim == texto.size() || !parte(texto[fim])))
      return true;
  }
  return false;
}

// The same words, whatever their order.
bool mesmas(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

}  // namespace

TEST(Opcoes, ReadsTheCommandLine) {
  struct Caso {
    std::vector<std::string> args;
    std::optional<Comando> comando;
    std::string arquivo, saida;
    std::optional<std::string> agentes, formato;
    bool semantic = false, estrito = false, ajuda = false, dica = false;
  };
  const Caso casos[] = {
      {{}, std::nullopt, "", "", {}, {}, false, false, true},
      {{"COMPILAR", "a.kovra", "-o", "out", "--agents", "claude", "--semantic"},
       Comando::Compile, "a.kovra", "out", "claude", {}, true},
      // Options anywhere; a third positional word is ignored.
      {{"--strict", "--format", "json", "Verificar", "a.kovra", "b.kovra"},
       Comando::Check, "a.kovra", "", {}, "json", false, true},
      // A trailing -o is dropped; a trailing --agents or --format is kept empty.
      {{"compile", "a.kovra", "-o"}, Comando::Compile, "a.kovra"},
      {{"compile", "a.kovra", "--agents"}, Comando::Compile, "a.kovra", "", ""},
      {{"info", "a.kovra", "--format"}, Comando::Info, "a.kovra", "", {}, ""},
      // -o takes the next word whatever it is.
      {{"compile", "-o", "a.kovra"}, Comando::Compile, "", "a.kovra"},
      // Options only: the help.
      {{"-o", "out", "--semantic"}, std::nullopt, "", "out", {}, {}, true, false, true},
      // A source as first word: compiled, with a hint.
      {{"Loja.KOVRA", "x"}, Comando::Compile, "Loja.KOVRA", "", {}, {}, false, false, false, true},
      // An unknown option is an ordinary word, here the unknown command.
      {{"--PT-BR"}, std::nullopt},
      {{"lsp"}, Comando::Lsp},
      // The MCP server's argument is a directory as well as a source.
      {{"mcp", "specs"}, Comando::Mcp, "specs"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(juntar(c.args));
    const Options op = LerOpcoes(c.args);
    EXPECT_EQ(op.comando, c.comando);
    EXPECT_EQ(op.arquivo, c.arquivo);
    EXPECT_EQ(op.saida, c.saida);
    EXPECT_EQ(op.agentes, c.agentes);
    EXPECT_EQ(op.formato, c.formato);
    EXPECT_EQ(op.semantic, c.semantic);
    EXPECT_EQ(op.estrito, c.estrito);
    EXPECT_EQ(op.ajuda, c.ajuda);
    EXPECT_EQ(op.dica, c.dica);
    EXPECT_FALSE(op.versao);
  }
  EXPECT_EQ(LerOpcoes({"--PT-BR"}).palavra, "--PT-BR");

  // A word like an option that is none is refused with the nearest spelling.
  struct Recusa {
    std::vector<std::string> args;
    std::string palavra, sugestao;
  };
  const Recusa recusas[] = {
      {{"check", "a.kovra", "--stric"}, "--stric", "--strict"},
      {{"--outptu", "x", "compile", "a.kovra"}, "--outptu", "--output"},
      {{"compile", "--semantics"}, "--semantics", "--semantic"},
      {{"info", "-O2"}, "-O2", "-o"},
  };
  for (const Recusa& c : recusas) {
    SCOPED_TRACE(juntar(c.args));
    const Options op = LerOpcoes(c.args);
    EXPECT_EQ(op.opcaoDesconhecida, c.palavra);
    EXPECT_EQ(op.sugestao, c.sugestao);
    EXPECT_FALSE(op.comando);
  }
  EXPECT_TRUE(LerOpcoes({"check", "-"}).opcaoDesconhecida.empty());

  // Later words that name sources are sources too, in order; others are not.
  const Options varias = LerOpcoes({"check", "a.kovra", "x", "B.KOVRA", "-", "--stdin-name", "e.kovra"});
  EXPECT_EQ(varias.arquivos, (std::vector<std::string>{"a.kovra", "B.KOVRA", "-"}));
  EXPECT_EQ(varias.nomeEntrada, "e.kovra");
  EXPECT_EQ(LerOpcoes({"a.kovra", "b.kovra"}).arquivos,
            (std::vector<std::string>{"a.kovra", "b.kovra"}));
  EXPECT_TRUE(LerOpcoes({"new", "a", "b.kovra"}).arquivos.empty());
}

TEST(Opcoes, LanguageAnywhereAndTheFirstOfHelpOrVersionDecides) {
  // "-h" wins even as the value of -o; the language is read all the same.
  Options op = LerOpcoes({"compile", "a.kovra", "-o", "-h", "--pt-br"});
  EXPECT_TRUE(op.ajuda);
  EXPECT_FALSE(op.versao);
  EXPECT_TRUE(op.ptBr);
  EXPECT_FALSE(op.comando);
  op = LerOpcoes({"-v", "--help"});
  EXPECT_TRUE(op.versao);
  EXPECT_FALSE(op.ajuda);
  EXPECT_FALSE(op.ptBr);
}

TEST(Opcoes, TableIsConsistent) {
  std::map<std::string, const LinhaOpcao*> vistas;
  for (const LinhaOpcao& l : TabelaOpcoes()) {
    SCOPED_TRACE(l.nome);
    for (const std::string& g : grafias(l)) {
      // A spelling in two rows is one flag with a help line for each of
      // its commands: the same member, no command in common.
      const auto [antes, nova] = vistas.emplace(g, &l);
      if (nova) continue;
      EXPECT_EQ(l.tipo, TipoLinha::Marca) << g;
      EXPECT_EQ(antes->second->tipo, TipoLinha::Marca) << g;
      EXPECT_TRUE(l.marca == antes->second->marca) << g;
      EXPECT_EQ(l.comandos & antes->second->comandos, 0) << g;
    }
    ASSERT_NE(l.ajuda, nullptr);
    EXPECT_NE(l.comandos & kTodosComandos, 0);
    if (l.tipo == TipoLinha::Palavra) {
      EXPECT_NE(l.executar, nullptr);
      EXPECT_EQ(LinhaDoComando(l.comando), &l);
      EXPECT_EQ(l.comandos, Bit(l.comando));
    } else {
      EXPECT_EQ(l.nome.substr(0, 2), "--");
      const int destinos = (l.marca != nullptr) + (l.texto != nullptr) + (l.opcional != nullptr) +
                           (l.lista != nullptr);
      EXPECT_EQ(destinos, 1);
      EXPECT_EQ(TomaValor(l), l.marca == nullptr);
    }
  }
}

// The help lines already in --help are there word for word; the others are
// what AjudaDasExtensoes renders, in both languages.
TEST(Opcoes, HelpLinesOfTheTable) {
  const Messages* antes = M;
  for (const Messages* m : {&messagesEN, &messagesPT}) {
    M = m;
    const std::string ajuda = TextoDeAjuda();
    const std::string extensoes = AjudaDasExtensoes();
    std::string esperado;
    for (const LinhaOpcao& l : TabelaOpcoes()) {
      const std::string linha = std::string("    ") + m->*(l.ajuda) + "\n";
      EXPECT_EQ(ajuda.find(linha) != std::string::npos, !l.extensao) << linha;
      if (l.extensao) esperado += linha;
    }
    EXPECT_EQ(extensoes, esperado);
    EXPECT_NE(extensoes.find("--strict"), std::string::npos);
  }
  M = antes;
}

// The man page and the three completion scripts name every command word and
// every option of the table, and the scripts offer each option under the
// commands that take it.
TEST(Opcoes, ManPageAndCompletionsNameTheWholeTable) {
  std::string man = LerArquivo(CaminhoFonte("man/zararudad.1"));
  for (size_t i; (i = man.find("\\-")) != std::string::npos;) man.erase(i, 1);
  ASSERT_FALSE(man.empty());

  struct Script {
    const char* nome;
    DadosCompletar dados;
  };
  const Script scripts[] = {
      {"bash", lerTabelas(LerArquivo(CaminhoFonte("completions/zararudad.bash")),
                          "_zararudad_commands=(", "_zararudad_options=(")},
      {"zsh", lerTabelas(LerArquivo(CaminhoFonte("completions/_zararudad")),
                         "local -a zr_commands=(", "local -a zr_options=(")},
      {"fish", lerFish(LerArquivo(CaminhoFonte("completions/zararudad.fish")))},
  };

  std::set<std::string> daTabela;
  for (const LinhaOpcao& l : TabelaOpcoes()) {
    SCOPED_TRACE(l.nome);
    const std::vector<std::string> gs = grafias(l);
    daTabela.insert(gs.begin(), gs.end());
    for (const std::string& g : gs) EXPECT_TRUE(comoPalavra(man, g)) << "man page: " << g;

    for (const Script& s : scripts) {
      SCOPED_TRACE(s.nome);
      if (l.tipo == TipoLinha::Palavra) {
        bool achou = false;
        for (const auto& c : s.dados.comandos) achou = achou || mesmas(c, gs);
        EXPECT_TRUE(achou) << "command line missing: " << juntar(gs);
        continue;
      }
      // An option of every command stands once under "*".
      std::vector<std::string> sob;
      if (l.comandos == kTodosComandos) {
        sob.push_back("*");
      } else {
        for (const LinhaOpcao& c : TabelaOpcoes())
          if (c.tipo == TipoLinha::Palavra && (l.comandos & Bit(c.comando)))
            sob.emplace_back(c.nome);
      }
      for (const std::string& comando : sob) {
        bool achou = false;
        for (const auto& [c, spellings] : s.dados.opcoes)
          achou = achou || (c == comando && mesmas(spellings, gs));
        EXPECT_TRUE(achou) << "option line missing: " << comando << ";" << juntar(gs);
      }
    }
  }

  // Nor do the scripts offer a word the program does not know.
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.nome);
    EXPECT_FALSE(s.dados.comandos.empty());
    EXPECT_FALSE(s.dados.opcoes.empty());
    for (const auto& c : s.dados.comandos)
      for (const std::string& w : c) EXPECT_TRUE(daTabela.count(w)) << w;
    for (const auto& [c, spellings] : s.dados.opcoes) {
      EXPECT_TRUE(c == "*" || daTabela.count(c)) << c;
      for (const std::string& w : spellings) EXPECT_TRUE(daTabela.count(w)) << w;
    }
  }
}
