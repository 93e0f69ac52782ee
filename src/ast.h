// The source model: the in-memory form of one parsed KOVRA file. Built once by
// the front end, then only read. Field order matches the model's JSON form,
// which leaves out the ranges (`Range`) of names in their lines.
//
// Every text of the model is a view. A parsed model keeps the bytes in its
// own store (ArquivoKovra::Textos), so a model of a large source costs a few
// bump allocations instead of one heap string per value; a model built by
// hand may point at any text that outlives it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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

// A list of plain values of the model (texts, pairs of texts) in 16 bytes.
// Its elements are on the heap (a list still growing, or one made by hand)
// or in the model's store, where the parser puts each list once it is
// complete: a large model has hundreds of thousands of short lists, and none
// of them then costs a heap block. A stored list moves to the heap the first
// time it grows.
template <class T>
class ListaCompacta {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const_iterator;
  using size_type = size_t;

  ListaCompacta() = default;
  ListaCompacta(std::initializer_list<T> l) { anexar(l.begin(), l.size()); }
  ListaCompacta(const ListaCompacta& o) { anexar(o.begin(), o.size()); }
  ListaCompacta(ListaCompacta&& o) noexcept : ptr_(o.ptr_), tamanho_(o.tamanho_) {
    o.ptr_ = 0;
    o.tamanho_ = 0;
  }
  ListaCompacta& operator=(const ListaCompacta& o) {
    if (this != &o) *this = ListaCompacta(o);
    return *this;
  }
  ListaCompacta& operator=(ListaCompacta&& o) noexcept {
    if (this != &o) {
      liberar();
      ptr_ = o.ptr_;
      tamanho_ = o.tamanho_;
      o.ptr_ = 0;
      o.tamanho_ = 0;
    }
    return *this;
  }
  ~ListaCompacta() { liberar(); }

  // A list of the `n` values at `ini`, with its room in `armazem`.
  static ListaCompacta stored(ArmazemTextos* armazem, const T* ini, size_t n) {
    ListaCompacta l;
    if (n == 0) return l;
    char* espaco = armazem->Reservar(n * sizeof(T));
    std::memcpy(espaco, static_cast<const void*>(ini), n * sizeof(T));
    l.ptr_ = reinterpret_cast<uintptr_t>(espaco) | kGuardada;
    l.tamanho_ = n;
    return l;
  }

  // By value: `v` may be an element of this list, which growing frees.
  void push_back(T v) { anexar(&v, 1); }
  // `v` before the element at `i` (i <= size()).
  void insert(size_t i, T v) {
    anexar(&v, 1);
    T* d = dados();
    std::memmove(static_cast<void*>(d + i + 1), d + i, (tamanho_ - 1 - i) * sizeof(T));
    d[i] = v;
  }
  void clear() {
    liberar();
    tamanho_ = 0;
  }

  size_t size() const { return tamanho_; }
  bool empty() const { return tamanho_ == 0; }
  const_iterator begin() const { return dados(); }
  const_iterator end() const { return dados() + tamanho_; }
  const T& operator[](size_t i) const { return dados()[i]; }
  // Stored room belongs to this list alone, so changing an element in place
  // is safe wherever it is.
  T& operator[](size_t i) { return dados()[i]; }
  const T& front() const { return dados()[0]; }
  const T& back() const { return dados()[tamanho_ - 1]; }

  friend bool operator==(const ListaCompacta& a, const ListaCompacta& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // Set in ptr_ when the room is in a store. Heap room always holds the
  // least power of two not below the size, so no capacity is kept.
  static constexpr uintptr_t kGuardada = 1;

  T* dados() const { return reinterpret_cast<T*>(ptr_ & ~kGuardada); }

  void anexar(const T* ini, size_t n) {
    if (n == 0) return;
    const size_t novo = tamanho_ + n;
    const bool cabe = ptr_ != 0 && !(ptr_ & kGuardada) && std::bit_ceil(tamanho_) >= novo;
    if (!cabe) {
      auto* espaco = static_cast<T*>(::operator new(std::bit_ceil(novo) * sizeof(T)));
      if (tamanho_ > 0) std::memcpy(static_cast<void*>(espaco), dados(), tamanho_ * sizeof(T));
      liberar();
      ptr_ = reinterpret_cast<uintptr_t>(espaco);
    }
    std::memcpy(static_cast<void*>(dados() + tamanho_), static_cast<const void*>(ini),
                n * sizeof(T));
    tamanho_ = novo;
  }

  void liberar() {
    if (ptr_ != 0 && !(ptr_ & kGuardada)) ::operator delete(dados());
    ptr_ = 0;
  }

  uintptr_t ptr_ = 0;
  size_t tamanho_ = 0;
};

using ListaTextos = ListaCompacta<std::string_view>;

struct ParTextos {
  std::string_view Chave;
  std::string_view Valor;
  friend bool operator==(const ParTextos&, const ParTextos&) = default;
};

// Maps of texts carry no order of their own in the language; the pairs are
// kept in ascending byte order of their keys, the order the JSON form needs,
// one pair per key, in one flat list.
class MapaTexto {
 public:
  using value_type = ParTextos;
  using const_iterator = const ParTextos*;
  using iterator = const_iterator;
  using size_type = size_t;

  MapaTexto() = default;
  // Where keys repeat, the first pair is kept.
  MapaTexto(std::initializer_list<ParTextos> l);

  // The map of `pares`, given in any order, with its room in `armazem`.
  // Where keys repeat the last pair wins, as if each were assigned in turn.
  // Leaves `pares` empty, with its room.
  static MapaTexto stored(ArmazemTextos* armazem, std::vector<ParTextos>* pares);

  // The value under `chave`, added empty when the key is new.
  std::string_view& operator[](std::string_view chave);

  const_iterator find(std::string_view chave) const;
  size_t count(std::string_view chave) const { return find(chave) != end() ? 1 : 0; }
  size_t size() const { return pares_.size(); }
  bool empty() const { return pares_.empty(); }
  const_iterator begin() const { return pares_.begin(); }
  const_iterator end() const { return pares_.end(); }
  void clear() { pares_.clear(); }

  friend bool operator==(const MapaTexto& a, const MapaTexto& b) { return a.pares_ == b.pares_; }

 private:
  // The index of the first pair whose key is not below `chave`.
  size_t limite(std::string_view chave) const;

  ListaCompacta<ParTextos> pares_;
};

struct Pos {
  int64_t Linha = 0;
  int64_t Coluna = 0;
  std::string_view Arquivo;

  // "arquivo:linha", or "linha N" when the path is empty.
  std::string String() const;
};

// Where a token lies: its line (1-based; 0 when there is no position) and
// its span on that line, [Coluna, ColunaFim) in bytes from the line's start
// and [Caractere, CaractereFim) in Unicode characters (an invalid byte counts
// as one). Reports show characters; the language server turns bytes into
// UTF-16 units against its own copy of the text. A source is at most 1 GiB,
// so 32 bits hold any column.
struct Range {
  int64_t Linha = 0;
  uint32_t Coluna = 0;
  uint32_t ColunaFim = 0;
  uint32_t Caractere = 0;
  uint32_t CaractereFim = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// The span of `token`, a view into `linha` (line number `numero`); the
// whole trimmed line when `token` is empty or no part of it.
Range FaixaNaLinha(std::string_view linha, int64_t numero, std::string_view token);

struct Stack {
  std::string_view Frontend;
  std::string_view Backend;
  std::string_view Banco;
  std::string_view Autenticacao;
  std::string_view Agente;
  MapaTexto Extras;
  ::Range FaixaAgente;  // the agent's value on its line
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
  ::Range Faixa;  // the heading's name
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
  ::Range FaixaOrigem;        // the source field's name
  ::Range FaixaDestino;       // the target table's name
  ::Range FaixaCampoDestino;  // the target field's name; Linha 0 when absent
};

struct Entidade {
  std::string_view Nome;
  bool EstruturaRecomendar = false;
  std::vector<Campo> Campos;
  std::vector<Relacionamento> Relacionamentos;
  ListaTextos Instrucoes;
  ::Pos Pos;
  ::Range Faixa;  // the heading's name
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
  ::Range Faixa;  // the heading's name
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
  ::Range Faixa;  // the heading's name
  // The span of each name of Regras, in the same order, on its own line.
  ListaCompacta<::Range> FaixasRegras;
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
  ::Range Faixa;  // the heading's name
};

struct Servico {
  std::string_view Nome;
  std::string_view Periodicidade;
  std::string_view Horario;
  ListaTextos Acoes;
  ListaTextos Regras;
  ListaTextos Instrucoes;
  ::Pos Pos;
  ::Range Faixa;  // the heading's name
  // The span of each name of Regras, in the same order, on its own line.
  ListaCompacta<::Range> FaixasRegras;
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
