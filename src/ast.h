// The source model: the in-memory form of one parsed KOVRA file. Built once by
// the front end, then only read. Field order matches the model's JSON form.
//
// Every text of the model is a view. A parsed model keeps the bytes in its
// own store (ArquivoKovra::Textos), so a model of a large source costs a few
// bump allocations instead of one heap string per value; a model built by
// hand may point at any text that outlives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>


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
  // Guardar for a text that may well repeat (a type, a modifier, a short
  // value): a short text stored recently is handed back again instead.
  std::string_view GuardarRepetido(std::string_view s);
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
  // A short text stored under each hash slot, with bits of its hash that
  // settle most misses without reading the text. The table is small enough
  // to stay in cache and never grows: a slot goes to a new text only once
  // misses have worn down the hits of the one it holds, so texts that repeat
  // keep their slots and names seen once pass through.
  struct Recente {
    const char* dados;
    uint32_t marca;
    uint16_t tamanho;
    uint16_t usos;
  };
  std::unique_ptr<Recente[]> recentes_;
};

// A list of texts of the model, in 16 bytes. Its elements are on the heap
// (a list still growing, or one made by hand) or in the model's store, where
// the parser puts each list once it is complete: a large model has hundreds
// of thousands of short lists, and none of them then costs a heap block. A
// stored list moves to the heap the first time it changes.
class ListaTextos {
 public:
  using value_type = std::string_view;
  using const_iterator = const std::string_view*;
  using iterator = const_iterator;
  using size_type = size_t;

  ListaTextos() = default;
  ListaTextos(std::initializer_list<std::string_view> l) { anexar(l.begin(), l.size()); }
  ListaTextos(const ListaTextos& o) { anexar(o.begin(), o.size()); }
  ListaTextos(ListaTextos&& o) noexcept : ptr_(o.ptr_), tamanho_(o.tamanho_) {
    o.ptr_ = 0;
    o.tamanho_ = 0;
  }
  ListaTextos& operator=(const ListaTextos& o) {
    if (this != &o) *this = ListaTextos(o);
    return *this;
  }
  ListaTextos& operator=(ListaTextos&& o) noexcept {
    if (this != &o) {
      liberar();
      ptr_ = o.ptr_;
      tamanho_ = o.tamanho_;
      o.ptr_ = 0;
      o.tamanho_ = 0;
    }
    return *this;
  }
  ~ListaTextos() { liberar(); }

  // A list of the `n` texts at `ini`, with its room in `armazem`.
  static ListaTextos Guardada(ArmazemTextos* armazem, const std::string_view* ini, size_t n);

  void push_back(std::string_view s);
  void clear() {
    liberar();
    tamanho_ = 0;
  }

  size_t size() const { return tamanho_; }
  bool empty() const { return tamanho_ == 0; }
  const_iterator begin() const { return dados(); }
  const_iterator end() const { return dados() + tamanho_; }
  const std::string_view& operator[](size_t i) const { return dados()[i]; }
  const std::string_view& front() const { return dados()[0]; }
  const std::string_view& back() const { return dados()[tamanho_ - 1]; }

  friend bool operator==(const ListaTextos& a, const ListaTextos& b);

 private:
  // Set in ptr_ when the room is in a store. Heap room always holds the
  // least power of two not below the size, so no capacity is kept.
  static constexpr uintptr_t kGuardada = 1;

  std::string_view* dados() const {
    return reinterpret_cast<std::string_view*>(ptr_ & ~kGuardada);
  }
  void anexar(const std::string_view* ini, size_t n);
  void liberar();

  uintptr_t ptr_ = 0;
  size_t tamanho_ = 0;
};

// Maps of texts carry no order of their own in the language; std::map gives
// the ascending byte order the JSON form needs for free.
using MapaTexto = std::map<std::string_view, std::string_view>;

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
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Skills {
  ListaTextos Declaradas;
  ::Pos Pos;
};

struct Projeto {
  std::string_view Nome;
  std::string_view Versao;
  std::string_view Descricao;
  std::unique_ptr<::Stack> Stack;
  std::unique_ptr<::Convencoes> Convencoes;
  std::unique_ptr<::Skills> Skills;
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct ConfigDB {
  std::string_view Multitenancy;
  std::string_view Escopo;
  std::string_view Migracao;
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Campo {
  std::string_view Nome;
  std::string_view Tipo;
  ListaTextos Modificadores;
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
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Regra {
  std::string_view Nome;
  std::string_view Contexto;
  std::string_view Condicao;
  ListaTextos Acoes;
  std::string_view Excecao;
  std::string_view Motivo;
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct CampoHTTP {
  std::string_view Nome;
  std::string_view Tipo;
  ListaTextos Modificadores;
  ::Pos Pos;
};

struct Endpoint {
  std::string_view Nome;
  std::string_view Rota;
  std::string_view Autenticacao;
  std::vector<CampoHTTP> Request;
  std::vector<CampoHTTP> Response;
  ListaTextos Acoes;
  MapaTexto Respostas;
  ListaTextos Regras;
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Componente {
  std::string_view Tipo;
  std::string_view Nome;
  MapaTexto Propriedades;
  ListaTextos Instrucoes;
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
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Servico {
  std::string_view Nome;
  std::string_view Periodicidade;
  std::string_view Horario;
  ListaTextos Acoes;
  ListaTextos Regras;
  ListaTextos Instrucoes;
  ::Pos Pos;
};

struct Seguranca {
  std::string_view Acesso;
  ListaTextos Privacidade;
  ListaTextos Protecoes;
  ListaTextos Instrucoes;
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
