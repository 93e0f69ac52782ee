// Memory advice for large models and outputs. Building a large model or
// module is mostly first touches of fresh memory, at one page fault per
// 4 KiB; huge pages take one fault per 2 MiB. Everything here is advice:
// where the platform lacks it, nothing changes but the speed.
#pragma once

#include <cstddef>

// Asks for huge pages for the whole 2 MiB pages inside [p, p + n). Worth it
// only for memory not touched yet.
void AconselharPaginasGrandes(void* p, size_t n);

// While alive, the heap grows by about what a model of a `bytesFonte`-byte
// source needs, in one step, on huge pages; malloc's defaults come back when
// it ends. Does nothing for a small source.
class HeapParaModelo {
 public:
  explicit HeapParaModelo(size_t bytesFonte);
  ~HeapParaModelo();
  HeapParaModelo(const HeapParaModelo&) = delete;
  HeapParaModelo& operator=(const HeapParaModelo&) = delete;

 private:
  bool ativo_ = false;
};
