// The source model: the in-memory form of one parsed KOVRA file. Built once by
// the front end, then only read. Field order matches the model's JSON form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

// Maps of texts carry no order of their own in the language; std::map gives
// the ascending byte order the JSON form needs for free.
using MapaTexto = std::map<std::string, std::string>;

struct Pos {
  int64_t Linha = 0;
  int64_t Coluna = 0;
  std::string Arquivo;

  // "arquivo:linha", or "linha N" when the path is empty.
  std::string String() const;
};

struct Stack {
  std::string Frontend;
  std::string Backend;
  std::string Banco;
  std::string Autenticacao;
  std::string Agente;
  MapaTexto Extras;
};

struct Convencoes {
  std::string IdiomaDoCodigo;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Skills {
  std::vector<std::string> Declaradas;
  ::Pos Pos;
};

struct Projeto {
  std::string Nome;
  std::string Versao;
  std::string Descricao;
  std::unique_ptr<::Stack> Stack;
  std::unique_ptr<::Convencoes> Convencoes;
  std::unique_ptr<::Skills> Skills;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct ConfigDB {
  std::string Multitenancy;
  std::string Escopo;
  std::string Migracao;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Campo {
  std::string Nome;
  std::string Tipo;
  std::vector<std::string> Modificadores;
  std::string ValorPadrao;
  ::Pos Pos;

  // True when any modifier equals any of `nomes` exactly (canonical names).
  bool TemMod(std::initializer_list<std::string_view> nomes) const;
};

struct Relacionamento {
  std::string CampoOrigem;
  std::string EntidadeDestino;
  std::string CampoDestino;
  ::Pos Pos;
};

struct Entidade {
  std::string Nome;
  bool EstruturaRecomendar = false;
  std::vector<Campo> Campos;
  std::vector<Relacionamento> Relacionamentos;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Regra {
  std::string Nome;
  std::string Contexto;
  std::string Condicao;
  std::vector<std::string> Acoes;
  std::string Excecao;
  std::string Motivo;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct CampoHTTP {
  std::string Nome;
  std::string Tipo;
  std::vector<std::string> Modificadores;
  ::Pos Pos;
};

struct Endpoint {
  std::string Nome;
  std::string Rota;
  std::string Autenticacao;
  std::vector<CampoHTTP> Request;
  std::vector<CampoHTTP> Response;
  std::vector<std::string> Acoes;
  MapaTexto Respostas;
  std::vector<std::string> Regras;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Componente {
  std::string Tipo;
  std::string Nome;
  MapaTexto Propriedades;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Tela {
  std::string Nome;
  std::string Rota;
  std::string Autenticacao;
  std::string Layout;
  bool LayoutAdaptar = false;
  MapaTexto Wireframes;
  bool WireframeAdaptar = false;
  std::vector<Componente> Componentes;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Servico {
  std::string Nome;
  std::string Periodicidade;
  std::string Horario;
  std::vector<std::string> Acoes;
  std::vector<std::string> Regras;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

struct Seguranca {
  std::string Acesso;
  std::vector<std::string> Privacidade;
  std::vector<std::string> Protecoes;
  std::vector<std::string> Instrucoes;
  ::Pos Pos;
};

// A list that nothing was added to is empty; the JSON form writes it as null.
struct ArquivoKovra {
  std::unique_ptr<::Projeto> Projeto;
  std::unique_ptr<::ConfigDB> ConfigDB;
  std::vector<Entidade> Entidades;
  std::vector<Regra> Regras;
  std::vector<Endpoint> Endpoints;
  std::vector<Tela> Telas;
  std::vector<Servico> Servicos;
  std::unique_ptr<::Seguranca> Seguranca;
  std::string Arquivo;
};
