// The forms of the decoder's arithmetic kernels: the AVX-512 forms where the processor has
// AVX-512 as well as AVX2 and FMA, the AVX2 and FMA forms where it has those, else the SSE2
// forms that every x86-64 processor runs. The decoder chooses them once, at set-up, into a
// table of functions it holds and hands to its stages; the tests ask for every table the
// processor runs, so that each form is checked.
#pragma once

#include <cstdint>

namespace mpeg {

struct BitCursor;
struct GranuleInfo;
struct Layer3State;
struct Layer3Tables;

struct DecoderKernels {
  // Dct32Pair (Dct32.h).
  void (*Dct32Pair)(double* outA0, double* outB0, double* outA1, double* outB1,
                    const double (*cosine)[16], const double* samples0, const double* samples1);
  // The synthesis window (PolyphaseSynthesis.cpp): one channel's sums, both channels' sums,
  // and the 16-bit interleaved frames of two channels' windowed values.
  void (*WindowSums)(const double* plane, const double* alternating, const double* middle,
                     const double* reversed, double* y);
  void (*WindowSumsPair)(const double* plane0, const double* plane1, const double* alternating,
                         const double* middle, const double* reversed, double* y0, double* y1);
  void (*StoreFrames)(const double* left, const double* right, int frames, uint8_t* out);
  // The Layer III butterflies over `boundaries` subband boundaries, and the hybrid synthesis
  // (Layer3Hybrid.h).
  void (*Antialias)(const Layer3Tables& tables, double* spectrum, int boundaries);
  void (*HybridSynthesis)(Layer3State& state, double* spectrum, int channel,
                          const GranuleInfo& info, double (*slots)[32]);
  // The Layer III Huffman decoding and requantisation of a granule, plain and middle/side
  // (Layer3Requantise.h); the AVX2 forms also need BMI2.
  int (*Requantise)(const Layer3Tables& tables, BitCursor& reader, double* left, double* out,
                    const int32_t* scalefac, GranuleInfo& info, int rateIndex, int scaleBits);
  int (*RequantiseMiddleSide)(const Layer3Tables& tables, BitCursor& reader, double* left,
                              double* out, const int32_t* scalefac, GranuleInfo& info,
                              int rateIndex, int scaleBits);
};

// A table of kernels: the best the processor runs, or one form. The AVX-512 table holds the
// AVX2 forms of the kernels that gain nothing from wider vectors; every table gives the same
// samples.
enum class KernelForms : int8_t { Best, Sse2, Avx2, Avx512 };

// Whether the processor runs the table of `forms` (Best and Sse2: always).
bool ProcessorRuns(KernelForms forms);
// The table of `forms`, or the best one the processor runs where it does not run those.
DecoderKernels ChooseKernels(KernelForms forms);
// The best table the processor runs, or the SSE2 one (`baseline`).
DecoderKernels ChooseKernels(bool baseline);

// Each kernel file fills its entries with the forms it has of `forms` (never Best), the next
// narrower ones where it has none.
void ChooseDct32Kernels(DecoderKernels& kernels, KernelForms forms);
void ChooseSynthesisKernels(DecoderKernels& kernels, KernelForms forms);
void ChooseHybridKernels(DecoderKernels& kernels, KernelForms forms);
void ChooseRequantiseKernels(DecoderKernels& kernels, KernelForms forms);

}  // namespace mpeg
