// What the tests that run alike against teskdec.dll and teskwma.dll share: how a module is
// loaded, how a case of the table is named, the samples a run hands to the output callbacks
// and the wait for a run's end.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/PluginInterface.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/Wait.h"

// Kept mapped after dlclose: the SDK's libraries keep allocations of their own start-up in
// their static data, which the leak checker must still see.
inline constexpr int ModuleLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

// A case of a table of modules, named by its module (a `name` member).
template <class Case>
std::string ModuleCaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The samples a run hands to the output callbacks.
struct CallbackPcm {
  static QVBool WINAPI Data(void* samples, int32_t, int32_t, int32_t, int32_t size,
                            QVUserValue user) {
    auto* self = reinterpret_cast<CallbackPcm*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    const auto* bytes = static_cast<const uint8_t*>(samples);
    self->pcm.insert(self->pcm.end(), bytes, bytes + size);
    return TRUE;
  }
  static QVBool WINAPI Action(QVByteBool, QVUserValue) { return TRUE; }

  std::mutex lock;
  std::vector<uint8_t> pcm;
};

// The mode in which the run ended; fails the test when it does not end in time.
inline int32_t WaitForTheRunEnd(const QVExports& qv, QVHandle h) {
  int32_t mode = pmPlaying;
  EXPECT_TRUE(WaitFor([&] {
    mode = qv.QVGetPlayerMode(h);
    return mode != pmPlaying && mode != pmPaused;
  })) << "the run did not end";
  return mode;
}
