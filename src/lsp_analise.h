// What the front end worked out from one open document, kept from one edit
// to the next, so that an edit inside one record's block (a table, a rule,
// an endpoint, a screen, a service) re-reads that block alone and splices
// its record, lines and notes into the rest. The checks over the whole model
// still run on every edit: they are a small part of the cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ast.h"
#include "findings.h"
#include "lexer.h"
#include "lsp_document.h"

// A line the lexer could not read: its number and where its text lies in
// the document (without the line break, as the lexer hands it over). The
// finding is made again from the text when it is reported, so a source of
// junk keeps 24 bytes a line, not a finding.
struct LinhaIlegivel {
  int64_t linha;
  size_t inicio;
  size_t tamanho;
};

struct AnaliseFonte {
  std::unique_ptr<ArquivoKovra> modelo;
  // False when the text had too many unreadable lines or notes to keep them
  // (a source of junk): the next edit reads the whole text again, and the
  // lists below are empty.
  bool reutilizavel = false;
  std::vector<LinhaIlegivel> ilegiveis;              // in line order
  std::vector<Finding> notas;                        // the parser's, as it gave them
  std::vector<std::pair<TipoItem, int64_t>> titulos;  // every heading, in line order
  // The stores of the records spliced in since the last full reading; a few
  // of them, then the next edit reads the whole text again, so memory stays
  // flat however many edits come.
  std::vector<std::unique_ptr<ArmazemTextos>> emprestados;
};

// Reads the whole of `texto`, handing each unreadable line to `ilegivel`
// as it is met.
AnaliseFonte AnalisarFonte(std::string_view texto,
                           const std::function<void(const LinhaIlegivel&)>& ilegivel);

// Frees the lists of `a` when they are too long to be worth keeping.
void AparaAnalise(AnaliseFonte* a);

// After the lexer lines [de, ateAntes] (1-based) of the text `a` was read
// from were replaced by what now occupies lines [de, ateDepois] of `t`,
// brings `a` up to date by reading the one record block that held the
// change, when the change stays inside it and adds or removes no heading;
// the lines past the block move. False, with `a` untouched, when it
// cannot: the caller then reads the whole text. The result equals
// AnalisarFonte(t.Texto()) in everything the diagnostics and the model show.
// `delta` is the new size of the text less the old one.
bool ReanalisarBloco(AnaliseFonte* a, const DocumentoTexto& t, int64_t de, int64_t ateAntes,
                     int64_t ateDepois, int64_t delta);

// The finding of an unreadable line of `texto`.
Finding AchadoIlegivel(const LinhaIlegivel& l, std::string_view texto);
