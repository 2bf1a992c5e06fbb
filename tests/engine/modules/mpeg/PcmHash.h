// A hash of the PCM the decoder core makes of a whole stream, with one kernel table at one
// rate: what bench/PcmHashes lists and what the fixtures' recorded hashes pin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/modules/mpeg/DecodeHarness.h"

namespace mpegtest {

// 64-bit FNV-1a of the samples' little-endian bytes.
inline uint64_t PcmHash(const std::vector<int16_t>& samples) {
  uint64_t h = 14695981039346656037ull;
  for (const int16_t s : samples) {
    const auto v = static_cast<uint16_t>(s);
    for (const uint8_t byte : {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}) {
      h ^= byte;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// A stream the decoder reads, by its file name.
inline bool IsMpegStream(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".bit" || extension == ".mp1" || extension == ".mp2" || extension == ".mp3";
}

struct HashedRun {
  uint64_t Hash = 0;
  size_t Samples = 0;
  int Failure = -1;  // the code of a failure that ended the run
};

// Every kernel table by the name the listings give it. A processor need not run them all
// (mpeg::ProcessorRuns).
struct KernelTable {
  mpeg::KernelForms Forms;
  const char* Name;
};
inline constexpr KernelTable KernelTables[] = {{mpeg::KernelForms::Sse2, "sse2"},
                                               {mpeg::KernelForms::Avx2, "avx2"},
                                               {mpeg::KernelForms::Avx512, "avx512"}};

// GoogleTest prints a table by its name.
inline void PrintTo(const KernelTable& table, std::ostream* out) { *out << table.Name; }

// The whole stream decoded with the kernel table of `forms`, at the full rate (level 0) or half
// of it (1).
inline HashedRun HashRun(const std::string& path, mpeg::KernelForms forms, int level) {
  DecoderSettings settings;
  settings.DownsampleLevel = level;
  settings.Kernels = forms;
  MpegDecoder decoder;
  RunResult run;
  try {
    run = DecodeAll(decoder, FileSource(path), settings);
  } catch (const ModuleFailure& failure) {
    run.Failure = failure.Code;
  }
  return {PcmHash(run.Samples), run.Samples.size(), run.Failure};
}

}  // namespace mpegtest
