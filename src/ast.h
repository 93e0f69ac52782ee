// The source model: the in-memory form of one parsed KOVRA file. Built once by
// the front end, then only read. Field order matches the model's JSON form.
//
// Every text of the model is a view. A parsed model keeps the bytes in its
// own store (ArquivoKovra::Textos), so a model of a large source costs a few
// bump allocations instead of one heap string per value; a model built by
// hand may point at any text that outlives it.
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
using MapaTexto = std::map<std::string_view, std::string_view>;

// Append-only storage for the texts of one model. Texts never move once
// stored, so views of them stay valid until the store is destroyed.
class ArmazemTextos {
 public:
  ArmazemTextos() = default;
  ~ArmazemTextos();
  ArmazemTextos(const ArmazemTextos&) = delete;
  ArmazemTextos& operator=(const ArmazemTextos&) = delete;

  // A stored copy of `s`.
  std::string_view Guardar(std::string_view s);
  // Room for `n` bytes that the caller fills; aligned for any scalar.
  char* Reservar(size_t n);

 private:
  struct Bloco {
    char* dados;
    size_t tamanho;
  };
  std::vector<Bloco> blocos_;
  char* livre_ = nullptr;
  size_t resta_ = 0;
};

struct Pos {
  int64_t Linha = 0;
  int64_t Coluna = 0;
  std::string_view Arquivo;

  // "arquivo:linha", or "linha N" when the path is empty.
  std::string String() const;
};

struct Stack {
  std::string_view Frontend;
  std::string_view Backend;
  std::string_view Banco;
  std::string_view Autenticacao;
  std::string_view Agente;
  MapaTexto Extras;
};

struct Convencoes {
  std::string_view IdiomaDoCodigo;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Skills {
  std::vector<std::string_view> Declaradas;
  ::Pos Pos;
};

struct Projeto {
  std::string_view Nome;
  std::string_view Versao;
  std::string_view Descricao;
  std::unique_ptr<::Stack> Stack;
  std::unique_ptr<::Convencoes> Convencoes;
  std::unique_ptr<::Skills> Skills;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct ConfigDB {
  std::string_view Multitenancy;
  std::string_view Escopo;
  std::string_view Migracao;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Campo {
  std::string_view Nome;
  std::string_view Tipo;
  std::vector<std::string_view> Modificadores;
  std::string_view ValorPadrao;
  ::Pos Pos;

  // True when any modifier equals any of `nomes` exactly (canonical names).
  bool TemMod(std::initializer_list<std::string_view> nomes) const;
};

struct Relacionamento {
  std::string_view CampoOrigem;
  std::string_view EntidadeDestino;
  std::string_view CampoDestino;
  ::Pos Pos;
};

struct Entidade {
  std::string_view Nome;
  bool EstruturaRecomendar = false;
  std::vector<Campo> Campos;
  std::vector<Relacionamento> Relacionamentos;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Regra {
  std::string_view Nome;
  std::string_view Contexto;
  std::string_view Condicao;
  std::vector<std::string_view> Acoes;
  std::string_view Excecao;
  std::string_view Motivo;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct CampoHTTP {
  std::string_view Nome;
  std::string_view Tipo;
  std::vector<std::string_view> Modificadores;
  ::Pos Pos;
};

struct Endpoint {
  std::string_view Nome;
  std::string_view Rota;
  std::string_view Autenticacao;
  std::vector<CampoHTTP> Request;
  std::vector<CampoHTTP> Response;
  std::vector<std::string_view> Acoes;
  MapaTexto Respostas;
  std::vector<std::string_view> Regras;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Componente {
  std::string_view Tipo;
  std::string_view Nome;
  MapaTexto Propriedades;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Tela {
  std::string_view Nome;
  std::string_view Rota;
  std::string_view Autenticacao;
  std::string_view Layout;
  bool LayoutAdaptar = false;
  MapaTexto Wireframes;
  bool WireframeAdaptar = false;
  std::vector<Componente> Componentes;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Servico {
  std::string_view Nome;
  std::string_view Periodicidade;
  std::string_view Horario;
  std::vector<std::string_view> Acoes;
  std::vector<std::string_view> Regras;
  std::vector<std::string_view> Instrucoes;
  ::Pos Pos;
};

struct Seguranca {
  std::string_view Acesso;
  std::vector<std::string_view> Privacidade;
  std::vector<std::string_view> Protecoes;
  std::vector<std::string_view> Instrucoes;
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
  std::string_view Arquivo;
  // Owns the bytes of the views above when the parser built the model.
  std::unique_ptr<ArmazemTextos> Textos;
};
