#include "semantic.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "api_client.h"
#include "ast_json.h"
#include "auth.h"
#include "i18n.h"
#include "secure_memory.h"
#include "term.h"
#include "utf8.h"

namespace {

// What the remote model is asked to do with the model that follows.
const char kInstrucaoAuditoria[] =
    "Você é um auditor semântico de especificações de software escritas em KOVRA.\n"
    "\n"
    "Analise a especificação abaixo (em formato JSON interno) e identifique problemas semânticos.\n"
    "Responda APENAS em JSON, com a seguinte estrutura:\n"
    "\n"
    "{\n"
    "  \"gaps\": [\"descrição do gap encontrado\"],\n"
    "  \"contradicoes\": [\"descrição da contradição\"],\n"
    "  \"refs_mortas\": [\"descrição da referência morta\"],\n"
    "  \"entidades_orfas\": [\"nome da entidade sem endpoint que a escreva\"],\n"
    "  \"cobertura_buracos\": [\"endpoint sem resposta de erro adequada\"],\n"
    "  \"sugestoes\": [\"sugestão de melhoria opcional\"]\n"
    "}\n"
    "\n"
    "Se não houver problemas em uma categoria, use array vazio [].\n"
    "\n"
    "O que detectar em cada categoria:\n"
    "\n"
    "GAPS: entidades com campo 'status' sem regra que governe transições; campos obrigatórios sem validação declarada; fluxos incompletos.\n"
    "\n"
    "CONTRADIÇÕES: duas regras com comportamentos conflitantes; autenticação declarada de formas incompatíveis; campos declarados como únicos mas sem regra de unicidade.\n"
    "\n"
    "REFS_MORTAS: endpoints referenciando regras não declaradas; telas navegando para rotas não declaradas; relacionamentos apontando para entidades inexistentes.\n"
    "\n"
    "ENTIDADES_ORFAS: entidades declaradas sem nenhum endpoint POST/PUT que as crie ou atualize.\n"
    "\n"
    "COBERTURA_BURACOS: endpoint com parâmetro de ID sem resposta 404; endpoint de criação sem resposta 400 para dados inválidos.\n"
    "\n"
    "SUGESTOES: melhorias opcionais que o arquiteto pode considerar (não são erros).\n"
    "\n"
    "Especificação KOVRA:\n";


// A finding is one line of the entry file: the lines of a finding that holds
// line breaks are joined with single spaces, white space at their edges and
// empty lines dropped. A finding without a line break is kept as it came.
std::string juntarLinhas(std::string_view s) {
  if (s.find_first_of("\r\n") == std::string_view::npos) return std::string(s);
  std::string out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t fim = s.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) fim = s.size();
    std::string_view linha = ApararEspacosETabs(s.substr(i, fim - i));
    if (!linha.empty()) {
      if (!out.empty()) out += ' ';
      out += linha;
    }
    i = fim + 1;
  }
  return out;
}

}  // namespace

std::string construirPromptAuditoria(std::string_view astJSON) {
  std::string p(kInstrucaoAuditoria, sizeof kInstrucaoAuditoria - 1);
  p += astJSON;
  return p;
}

RelatorioSemantico parsearRelatorio(std::string_view resposta) {
  RelatorioSemantico rel;
  size_t ini = resposta.find('{');
  size_t fim = resposta.rfind('}');
  if (ini == std::string_view::npos || fim == std::string_view::npos || ini >= fim) {
    rel.Erro = std::string(M->SemErrNoJSON);
    return rel;
  }
  struct Destino {
    const char* nome;
    std::vector<std::string> RelatorioSemantico::*lista;
  };
  static const Destino kDestinos[] = {
      {"gaps", &RelatorioSemantico::Gaps},
      {"contradicoes", &RelatorioSemantico::Contradicoes},
      {"refs_mortas", &RelatorioSemantico::RefsMortas},
      {"entidades_orfas", &RelatorioSemantico::EntidadesOrfas},
      {"cobertura_buracos", &RelatorioSemantico::CoberturaBuracos},
      {"sugestoes", &RelatorioSemantico::Sugestoes},
  };
  try {
    nlohmann::json j = nlohmann::json::parse(resposta.substr(ini, fim - ini + 1));
    // Every member must have the right shape, known or not: a reply that
    // strays from the asked format is not trusted in part.
    for (const auto& [nome, v] : j.items()) {
      bool ok = v.is_null() || v.is_array();
      if (ok && v.is_array())
        for (const auto& x : v) ok = ok && x.is_string();
      if (!ok) {
        rel.Erro = std::string(M->SemErrParseFmt) + "member \"" + nome +
                   "\" is not an array of texts (" + v.type_name() + ")";
        return rel;
      }
    }
    for (const Destino& d : kDestinos) {
      auto it = j.find(d.nome);
      if (it == j.end() || it->is_null()) continue;
      auto& lista = rel.*(d.lista);
      lista.reserve(it->size());
      for (const auto& x : *it) lista.push_back(juntarLinhas(x.get_ref<const std::string&>()));
    }
  } catch (const std::exception& e) {
    rel = RelatorioSemantico{};
    rel.Erro = std::string(M->SemErrParseFmt) + e.what();
  }
  return rel;
}

RelatorioSemantico AuditarSemantica(const ArquivoKovra& ast, const AvisoAuditoria& aviso) {
  RelatorioSemantico rel;
  ChaveAPI chave = ObterChaveAPI();
  if (!chave.err.empty() || chave.chave.empty()) {
    rel.Erro = std::string(M->SemanticNoKey);
    return rel;
  }
  // The environment variable needs no mention; any other source is named.
  if (chave.origem != OrigemChave::Ambiente) {
    aviso("  " + cor("34", "\xE2\x84\xB9\xEF\xB8\x8F") + " " +
          ccinza(Fmt(M->InfoUsingSource, chave.fonte)) + "\n");
  }
  aviso("  " + ccinza(M->SemanticRunning));

  const std::string prompt = construirPromptAuditoria(serializarAST(ast));
  // The wait shows as dots on the running line, through the same hand as
  // the lines around it.
  RespostaAPI resp = chamarAPI(chave.chave, prompt, kPrazoAPIms, [&aviso] { aviso("."); });
  LimparSegredo(&chave.chave);
  aviso("\n");

  if (!resp.erro.empty()) {
    rel.Erro = Fmt(M->SemAPIErrWrap, resp.erro);
    return rel;
  }
  return parsearRelatorio(resp.texto);
}
