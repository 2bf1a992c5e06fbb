#include "engine/modules/mpeg/KernelChoice.h"

namespace mpeg {

namespace {

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The AVX-512 forms use 512-bit vectors of doubles and their lane masks (F), and the 256-bit
// forms of the same instructions (VL, DQ).
bool ProcessorHasAvx512() {
  return ProcessorHasAvx2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

}  // namespace

bool ProcessorRuns(KernelForms forms) {
  switch (forms) {
    case KernelForms::Avx2: return ProcessorHasAvx2();
    case KernelForms::Avx512: return ProcessorHasAvx512();
    default: return true;
  }
}

DecoderKernels ChooseKernels(KernelForms forms) {
  if (forms == KernelForms::Best || !ProcessorRuns(forms)) {
    forms = ProcessorHasAvx512() ? KernelForms::Avx512
            : ProcessorHasAvx2() ? KernelForms::Avx2
                                 : KernelForms::Sse2;
  }
  DecoderKernels kernels{};
  ChooseDct32Kernels(kernels, forms);
  ChooseSynthesisKernels(kernels, forms);
  ChooseHybridKernels(kernels, forms);
  ChooseRequantiseKernels(kernels, forms);
  return kernels;
}

DecoderKernels ChooseKernels(bool baseline) {
  return ChooseKernels(baseline ? KernelForms::Sse2 : KernelForms::Best);
}

}  // namespace mpeg
