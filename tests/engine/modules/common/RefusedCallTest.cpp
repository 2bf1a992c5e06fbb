// A call that a module refuses changes nothing, in both modules: every export in every mode in
// which it does not act, and every call that fails on its arguments before it acts (a bad
// handle, a handle the module no longer serves, a missing callback, an input or output that
// cannot be used). For each row the module is brought to the mode, what a host can see is
// noted, the call is made and must fail with its code; then the host must see the same, the
// run the call came into must write the whole stream, and so must the runs that follow: the
// next one from where the call left the module, and one over the input opened again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/PluginInterface.h"
#include "tests/engine/modules/common/BothModules.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/SoundDevices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "tests/support/WavFile.h"

namespace {

struct ModuleCase {
  const char* name;
  const char* module;
  const char* fixture;
  const char* inputName;  // the copy the test converts
  // Bytes behind the pointer QVGetInfo2 gives: the ID3v1 block, or the seven metadata slots.
  size_t textBytes;
  bool hasEqualizer;
  // An ID3v1 block to append to the copy (MPEG): QVGetInfo2 then has a text to lose.
  bool addTag;
};

// Short streams, so that every row runs them to the end. The MPEG stream is of 48000 Hz, which
// the wave device takes at half rate.
const ModuleCase Modules[] = {
    {"teskdec", TESKDEC_PATH, "layer3/m1_48k_joint.mp3", "in.mp3", 128, true, true},
    {"teskwma", TESKWMA_PATH, "wma/v1-22k-mono.wma", "in.wma", 7 * 512, false, false},
};

struct Block {
  int32_t bits, channels, rate, size;
  bool operator==(const Block&) const = default;
};

// What an output callback run delivered: each block's format and size, the samples, and the
// start and end reports.
struct Delivered {
  std::vector<Block> blocks;
  std::string data;
  int opens = 0;
  int closes = 0;
  bool operator==(const Delivered&) const = default;
};

std::string Describe(const Delivered& d) {
  std::ostringstream text;
  text << d.blocks.size() << " blocks, " << d.data.size() << " bytes, " << d.opens << " opens, "
       << d.closes << " closes";
  if (!d.blocks.empty()) {
    const Block& b = d.blocks.front();
    text << ", first " << b.bits << " bit " << b.channels << " ch " << b.rate << " Hz " << b.size
         << " bytes";
  }
  return text.str();
}

// The host's output callbacks. A gated recorder holds the run inside its first block until the
// test lets it go: the run is then in progress and stands still.
class Recorder {
 public:
  static QVBool WINAPI Data(void* samples, int32_t bits, int32_t channels, int32_t rate,
                            int32_t size, QVUserValue user) {
    auto* self = reinterpret_cast<Recorder*>(user);
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      self->delivered_.blocks.push_back({bits, channels, rate, size});
      self->delivered_.data.append(static_cast<const char*>(samples), static_cast<size_t>(size));
    }
    if (self->gated_.load() && !self->entered_.exchange(true))
      WaitFor([self] { return self->released_.load(); }, std::chrono::seconds(10));
    return TRUE;
  }
  static QVBool WINAPI Action(QVByteBool init, QVUserValue user) {
    auto* self = reinterpret_cast<Recorder*>(user);
    std::lock_guard<std::mutex> guard(self->lock_);
    (init != 0 ? self->delivered_.opens : self->delivered_.closes) += 1;
    return TRUE;
  }

  QVUserValue User() { return reinterpret_cast<QVUserValue>(this); }
  // The next run stops in its first block.
  void Gate() {
    released_ = false;
    entered_ = false;
    gated_ = true;
  }
  bool Entered() const { return entered_.load(); }
  void Release() {
    gated_ = false;
    released_ = true;
  }
  size_t Blocks() {
    std::lock_guard<std::mutex> guard(lock_);
    return delivered_.blocks.size();
  }
  // What was delivered since the last call.
  Delivered Take() {
    std::lock_guard<std::mutex> guard(lock_);
    Delivered taken = std::move(delivered_);
    delivered_ = {};
    return taken;
  }

 private:
  std::mutex lock_;
  Delivered delivered_;
  std::atomic<bool> gated_{false};
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
};

// Input callbacks that are never called: the modules read the files named here.
QVBool WINAPI NoOpen(QVUserValue, QVStream*, QVByteBool*) { return FALSE; }
QVBool WINAPI NoClose(QVUserValue, QVStream) { return FALSE; }
QVBool WINAPI NoSize(QVUserValue, QVStream, int32_t*) { return FALSE; }
QVBool WINAPI NoSeek(QVUserValue, QVStream, int32_t*, int32_t) { return FALSE; }
QVBool WINAPI NoRead(QVUserValue, QVStream, void*, int32_t, int32_t*) { return FALSE; }

// A host stream that opens, clears "can set position", and then cannot tell its size.
QVBool WINAPI OpenUnpositionable(QVUserValue, QVStream* stream, QVByteBool* canSetPos) {
  *stream = 1;
  *canSetPos = 0;
  return TRUE;
}

// What a row's calls may name.
struct Context {
  std::string input;      // the stream every run converts
  std::string wav;        // the WAV file the output name gives
  std::string otherWav;   // a WAV file no call may make the module write
  std::string missing;    // a name with no file
  std::string directory;  // a folder
  std::string fifo;       // a FIFO
  std::string tooLong;    // a name longer than a file name may be
  Recorder* recorder;     // the output callbacks installed
  Recorder* stranger;     // callbacks no call may install
};

using Invoke = std::function<int32_t(const QVExports&, QVHandle, Context&)>;
using Step = std::function<void(const QVExports&, QVHandle, Context&)>;

struct Call {
  const char* name;
  Invoke invoke;
  int32_t failure;  // FALSE, or -1 for the calls that give a number
};

// Where the calls below put what they query.
StreamInfo info1Record;
const char* info2Text;

// Every export that takes a handle, with arguments it would act on where it acts.
const Call Calls[] = {
    {"QVDeInitModule", [](const QVExports& q, QVHandle h, Context&) { return q.QVDeInitModule(h); },
     FALSE},
    {"QVOpen", [](const QVExports& q, QVHandle h, Context&) { return q.QVOpen(h); }, FALSE},
    {"QVClose", [](const QVExports& q, QVHandle h, Context&) { return q.QVClose(h); }, FALSE},
    {"QVInitStream", [](const QVExports& q, QVHandle h, Context&) { return q.QVInitStream(h); },
     FALSE},
    {"QVPlay", [](const QVExports& q, QVHandle h, Context&) { return q.QVPlay(h); }, FALSE},
    {"QVPause", [](const QVExports& q, QVHandle h, Context&) { return q.QVPause(h); }, FALSE},
    {"QVResume", [](const QVExports& q, QVHandle h, Context&) { return q.QVResume(h); }, FALSE},
    {"QVStop", [](const QVExports& q, QVHandle h, Context&) { return q.QVStop(h); }, FALSE},
    {"QVSetPos", [](const QVExports& q, QVHandle h, Context&) { return q.QVSetPos(h, 500); },
     FALSE},
    {"QVSetInputMode",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetInputMode(h, imCallback); },
     FALSE},
    {"QVSetInputName",
     [](const QVExports& q, QVHandle h, Context& c) {
       return q.QVSetInputName(h, c.missing.c_str());
     },
     FALSE},
    {"QVSetOutputMode",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetOutputMode(h, omFile); }, FALSE},
    {"QVSetOutputName",
     [](const QVExports& q, QVHandle h, Context& c) {
       return q.QVSetOutputName(h, c.otherWav.c_str());
     },
     FALSE},
    {"QVSetOutputDev",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetOutputDev(h, 3); }, FALSE},
    {"QVSetDevNum", [](const QVExports& q, QVHandle h, Context&) { return q.QVSetDevNum(h, 3); },
     FALSE},
    {"QVSetBuffers",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetBuffers(h, 2, 4096); }, FALSE},
    {"QVSetPriority",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetPriority(h, 1); }, FALSE},
    // An end limit of 0 with a start: one frame, or the first block.
    {"QVSetLimits",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetLimits(h, 300, 0); }, FALSE},
    {"QVSetWindow",
     [](const QVExports& q, QVHandle h, Context&) {
       return q.QVSetWindow(h, reinterpret_cast<HWND>(1));
     },
     FALSE},
    {"QVUseOutCB", [](const QVExports& q, QVHandle h, Context&) { return q.QVUseOutCB(h, TRUE); },
     FALSE},
    {"QVSetOutCB",
     [](const QVExports& q, QVHandle h, Context& c) {
       return q.QVSetOutCB(h, Recorder::Data, Recorder::Action, c.stranger->User());
     },
     FALSE},
    {"QVSetInCB",
     [](const QVExports& q, QVHandle h, Context&) {
       return q.QVSetInCB(h, NoOpen, NoClose, NoSize, NoSeek, NoRead, 7);
     },
     FALSE},
    {"QVSetExtras", [](const QVExports& q, QVHandle h, Context&) { return q.QVSetExtras(h, 1); },
     FALSE},
    {"QVGetPlayerMode",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVGetPlayerMode(h); }, -1},
    {"QVGetPos", [](const QVExports& q, QVHandle h, Context&) { return q.QVGetPos(h); }, -1},
    {"QVGetSize", [](const QVExports& q, QVHandle h, Context&) { return q.QVGetSize(h); }, -1},
    {"QVCanSetPos", [](const QVExports& q, QVHandle h, Context&) { return q.QVCanSetPos(h); },
     FALSE},
    {"QVCanPause", [](const QVExports& q, QVHandle h, Context&) { return q.QVCanPause(h); }, FALSE},
    {"QVGetInfo1",
     [](const QVExports& q, QVHandle h, Context&) {
       uint32_t size = sizeof(StreamInfo);
       return q.QVGetInfo1(h, &info1Record, &size);
     },
     FALSE},
    {"QVGetInfo2",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVGetInfo2(h, &info2Text); }, FALSE},
    {"QVLastError", [](const QVExports& q, QVHandle h, Context&) { return q.QVLastError(h); }, -1},
    {"QVGetVolume",
     [](const QVExports& q, QVHandle h, Context&) {
       uint32_t volume = 0;
       return q.QVGetVolume(h, &volume);
     },
     FALSE},
    {"QVSetVolume",
     [](const QVExports& q, QVHandle h, Context&) { return q.QVSetVolume(h, 0x40004000u); }, FALSE},
    {"QVCanSetVolume",
     [](const QVExports& q, QVHandle h, Context&) {
       QVByteBool separate = 0;
       return q.QVCanSetVolume(h, &separate);
     },
     FALSE},
    {"QVHasEQ",
     [](const QVExports& q, QVHandle h, Context&) {
       QVByteBool has = 1;
       return q.QVHasEQ(h, &has);
     },
     FALSE},
    {"QVUseEQ", [](const QVExports& q, QVHandle h, Context&) { return q.QVUseEQ(h, TRUE); }, FALSE},
    {"QVEQ",
     [](const QVExports& q, QVHandle h, Context&) {
       double* gains = nullptr;
       int32_t channels = 0, bands = 0;
       return q.QVEQ(h, &gains, &channels, &bands);
     },
     FALSE},
};

const Call& CallNamed(const std::string& name) {
  for (const Call& call : Calls)
    if (name == call.name) return call;
  ADD_FAILURE() << "no call " << name;
  return Calls[0];
}

// Which module a row is for.
enum class For { Both, Mpeg, Wma };

// Who makes the call: the player itself, a value that is no handle, or a handle the module
// served before a later QVInitModule took it over.
enum class Caller { Player, BadHandle, FormerHandle };

struct Row {
  const char* what;  // the call's name, or what makes it fail
  std::vector<int32_t> modes;
  int32_t code;
  For module = For::Both;
  Caller caller = Caller::Player;
  // A call of its own where the row's is not in the table (it fails on what `arrange` set,
  // which `restore` sets back as it was).
  Invoke invoke = nullptr;
  Step arrange = nullptr;
  Step restore = nullptr;
};

const std::vector<int32_t> Stopped = {pmClosed, pmOpen, pmReady, pmFinished};
const std::vector<int32_t> Running = {pmPlaying, pmPaused};
const std::vector<int32_t> NotClosed = {pmOpen, pmReady, pmPlaying, pmPaused, pmFinished};
const std::vector<int32_t> Every = {pmClosed, pmOpen, pmReady, pmPlaying, pmPaused, pmFinished};

// Each export in every mode in which it does not act.
const Row ModeRows[] = {
    {"QVOpen", NotClosed, qvIncorrectMode},
    {"QVInitStream", {pmClosed, pmReady, pmPlaying, pmPaused, pmFinished}, qvIncorrectMode},
    {"QVPlay", {pmClosed, pmOpen, pmPlaying, pmPaused, pmFinished}, qvIncorrectMode},
    {"QVPause", Stopped, qvIncorrectMode},
    {"QVResume", Stopped, qvIncorrectMode},
    {"QVStop", {pmClosed, pmOpen, pmReady}, qvIncorrectMode},
    {"QVSetPos", Stopped, qvIncorrectMode},
    {"QVSetInputMode", NotClosed, qvIncorrectMode, For::Mpeg},
    {"QVSetInputMode", Every, qvNotImplemented, For::Wma},
    {"QVSetInputName", NotClosed, qvIncorrectMode},
    {"QVSetInCB", NotClosed, qvIncorrectMode},
    {"QVSetOutputDev", NotClosed, qvIncorrectMode},
    {"QVSetOutputMode", Running, qvIncorrectMode},
    {"QVSetOutputName", Running, qvIncorrectMode},
    {"QVSetDevNum", Running, qvIncorrectMode},
    {"QVSetBuffers", Running, qvIncorrectMode},
    {"QVSetWindow", Running, qvIncorrectMode},
    {"QVUseOutCB", Running, qvIncorrectMode},
    {"QVSetOutCB", Running, qvIncorrectMode},
    {"QVGetPos", {pmClosed, pmOpen, pmReady}, qvIncorrectMode},
    {"QVGetSize", {pmClosed, pmOpen}, qvIncorrectMode},
    {"QVCanSetPos", {pmClosed}, qvIncorrectMode},
    {"QVGetInfo1", {pmClosed, pmOpen}, qvIncorrectMode},
    {"QVGetInfo2", {pmClosed}, qvIncorrectMode},
    {"QVSetPriority", Every, qvNotImplemented, For::Wma},
    {"QVUseEQ", Every, qvNotImplemented, For::Wma},
    {"QVEQ", Every, qvNotImplemented, For::Wma},
};

Step InputName(std::string Context::*name) {
  return [name](const QVExports& q, QVHandle h, Context& c) {
    ASSERT_TRUE(q.QVSetInputName(h, (c.*name).c_str()));
  };
}

Step WavOutput(std::string Context::*name) {
  return [name](const QVExports& q, QVHandle h, Context& c) {
    ASSERT_TRUE(q.QVSetOutputMode(h, omFile));
    ASSERT_TRUE(q.QVSetOutputName(h, name != nullptr ? (c.*name).c_str() : nullptr));
  };
}

Step OutputMode(int32_t mode) {
  return
      [mode](const QVExports& q, QVHandle h, Context&) { ASSERT_TRUE(q.QVSetOutputMode(h, mode)); };
}

void BackToCallbacks(const QVExports& q, QVHandle h, Context& c) {
  ASSERT_TRUE(q.QVSetOutputMode(h, omCallback));
  ASSERT_TRUE(q.QVSetOutputName(h, c.wav.c_str()));
  ASSERT_TRUE(q.QVSetOutCB(h, Recorder::Data, Recorder::Action, c.recorder->User()));
}

// A QVOpen from pmClosed that fails on what `arrange` set, which `restore` sets back.
Row OpenFails(const char* what, int32_t code, For module, Step arrange,
              Step restore = InputName(&Context::input)) {
  const Invoke open = [](const QVExports& q, QVHandle h, Context&) { return q.QVOpen(h); };
  return {what, {pmClosed}, code, module, Caller::Player, open, arrange, restore};
}

// A QVPlay from pmReady that fails on the output `arrange` set; the callbacks come back after.
Row PlayFails(const char* what, int32_t code, Step arrange) {
  const Invoke play = [](const QVExports& q, QVHandle h, Context&) { return q.QVPlay(h); };
  return {what, {pmReady}, code, For::Both, Caller::Player, play, arrange, BackToCallbacks};
}

void InputModeCallback(const QVExports& q, QVHandle h, Context&) {
  ASSERT_TRUE(q.QVSetInputMode(h, imCallback));
}

void InputModeFile(const QVExports& q, QVHandle h, Context&) {
  ASSERT_TRUE(q.QVSetInputMode(h, imFile));
}

// The calls that fail on what they are given before they act.
const Row ArgumentRows[] = {
    OpenFails("QVOpen of a name with no file", qvInputFailure, For::Both,
              InputName(&Context::missing)),
    OpenFails("QVOpen of a folder", qvInputFailure, For::Both, InputName(&Context::directory)),
    OpenFails("QVOpen of a FIFO", qvInputFailure, For::Both, InputName(&Context::fifo)),
    OpenFails("QVOpen of a name longer than a file name may be", qvInputFailure, For::Mpeg,
              InputName(&Context::tooLong)),
    // The name does not fit the room the SDK takes.
    OpenFails("QVOpen of a name longer than a file name may be", qvInternalError, For::Wma,
              InputName(&Context::tooLong)),
    OpenFails("QVOpen without an input name", qvInputFailure, For::Both,
              [](const QVExports& q, QVHandle h, Context&) {
                ASSERT_TRUE(q.QVSetInputName(h, nullptr));
              }),
    OpenFails("QVOpen of the host's stream without its callbacks", qvInputFailure, For::Mpeg,
              InputModeCallback, InputModeFile),
    // Its open callback clears "can set position" before the open fails.
    OpenFails(
        "QVOpen of a host's stream that cannot tell its size", qvInputFailure, For::Mpeg,
        [](const QVExports& q, QVHandle h, Context& c) {
          InputModeCallback(q, h, c);
          ASSERT_TRUE(q.QVSetInCB(h, OpenUnpositionable, NoClose, NoSize, NoSeek, NoRead, 0));
        },
        InputModeFile),
    PlayFails("QVPlay without the output data callback", qvCallbackMissing,
              [](const QVExports& q, QVHandle h, Context& c) {
                ASSERT_TRUE(q.QVSetOutCB(h, nullptr, Recorder::Action, c.recorder->User()));
              }),
    PlayFails("QVPlay without the output action callback", qvCallbackMissing,
              [](const QVExports& q, QVHandle h, Context& c) {
                ASSERT_TRUE(q.QVSetOutCB(h, Recorder::Data, nullptr, c.recorder->User()));
              }),
    PlayFails("QVPlay into the input", qvOutputFailure, WavOutput(&Context::input)),
    PlayFails("QVPlay into a folder", qvOutputFailure, WavOutput(&Context::directory)),
    PlayFails("QVPlay into a FIFO", qvOutputFailure, WavOutput(&Context::fifo)),
    PlayFails("QVPlay into a WAV file without a name", qvOutputFailure, WavOutput(nullptr)),
    // No sound device here. The MPEG stream's rate is one the wave device takes at half rate.
    PlayFails("QVPlay on a wave device that cannot open", qvOutputFailure, OutputMode(omMMSystem)),
    PlayFails("QVPlay on DirectSound with no sound device", qvOutputFailure,
              OutputMode(omDirectSound)),
};

// Every call with a value that is no handle: false or -1, and no code. The Windows Media Audio
// module's calls that check no handle are the mode rows' code 1.
std::vector<Row> BadHandleRows() {
  std::vector<Row> rows;
  for (const Call& call : Calls) {
    const std::string name = call.name;
    const bool checksNoHandleInWma = name == "QVSetInputMode" || name == "QVSetPriority" ||
                                     name == "QVHasEQ" || name == "QVUseEQ" || name == "QVEQ";
    rows.push_back({call.name,
                    {pmReady, pmPlaying, pmPaused},
                    0,
                    checksNoHandleInWma ? For::Mpeg : For::Both,
                    Caller::BadHandle});
  }
  return rows;
}

// Every call that acts on the module, with the handle of a player the module served before a
// later QVInitModule took it over: code 2. The calls that only read the handle's own fields,
// free it or take no handle are not among them.
std::vector<Row> FormerHandleRows() {
  std::vector<Row> rows;
  for (const Call& call : Calls) {
    const std::string name = call.name;
    if (name == "QVDeInitModule" || name == "QVClose" || name == "QVSetExtras" ||
        name == "QVGetPlayerMode" || name == "QVCanPause" || name == "QVLastError" ||
        name == "QVHasEQ")
      continue;
    const bool takenWithoutHandleInWma =
        name == "QVSetInputMode" || name == "QVSetPriority" || name == "QVUseEQ" || name == "QVEQ";
    rows.push_back({call.name,
                    {pmReady, pmPlaying, pmPaused},
                    qvIncorrectMode,
                    takenWithoutHandleInWma ? For::Mpeg : For::Both,
                    Caller::FormerHandle});
  }
  return rows;
}

template <class Value>
void Note(std::ostringstream& text, const char* what, Value value, const QVExports& q, QVHandle h) {
  text << what << " " << value << " (code " << q.QVLastError(h) << ")\n";
}

const char* ModeName(int32_t mode) {
  const char* const names[] = {"pmClosed",   "pmOpen",    "pmReady",
                               "pmFinished", "pmPlaying", "pmPaused"};
  return mode >= 0 && mode < 6 ? names[mode] : "no mode";
}

// The bytes as text, a run of zeros as its length.
std::string Bytes(const char* at, size_t count) {
  std::string text;
  for (size_t i = 0; i < count;) {
    const unsigned char c = static_cast<unsigned char>(at[i]);
    size_t zeros = 0;
    while (i + zeros < count && at[i + zeros] == 0) ++zeros;
    if (zeros > 0) {
      text.append("{").append(std::to_string(zeros)).append(" zeros}");
      i += zeros;
      continue;
    }
    if (c >= 0x20 && c < 0x7F)
      text += static_cast<char>(c);
    else
      text.append("{").append(std::to_string(c)).append("}");
    ++i;
  }
  return text;
}

class RefusedCalls : public testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.Loaded());
    ASSERT_FALSE(folder_.path().empty());
    std::vector<uint8_t> bytes = ReadBytes(FixturePath(GetParam().fixture));
    ASSERT_FALSE(bytes.empty());
    if (GetParam().addTag) {
      std::vector<uint8_t> tag(128, 0);
      const char title[] = "TAGRefusals change nothing";
      std::memcpy(tag.data(), title, sizeof title - 1);
      bytes.insert(bytes.end(), tag.begin(), tag.end());
    }
    context_.input = folder_.File(GetParam().inputName);
    WriteBytes(context_.input, bytes);
    context_.wav = folder_.File("out.wav");
    context_.otherWav = folder_.File("other.wav");
    context_.missing = folder_.File("missing.mp3");
    context_.directory = folder_.File("folder");
    context_.fifo = folder_.File("fifo");
    context_.tooLong = folder_.File(std::string(4000, 'x') + ".mp3");
    ASSERT_TRUE(std::filesystem::create_directory(context_.directory));
    ASSERT_EQ(mkfifo(context_.fifo.c_str(), 0600), 0);
    context_.recorder = &recorder_;
    context_.stranger = &stranger_;
    ASSERT_NO_FATAL_FAILURE(Reference());
  }
  void TearDown() override {
    // A row that failed may have left a run inside its first block.
    recorder_.Release();
    EndPlayer();
  }

  // A new player with the settings every run uses: the input, output callbacks, a WAV name.
  void NewPlayer() {
    h_ = qv_->QVInitModule();
    ASSERT_NE(h_, 0u);
    ASSERT_TRUE(qv_->QVSetInputName(h_, context_.input.c_str()));
    ASSERT_TRUE(qv_->QVSetOutputMode(h_, omCallback));
    ASSERT_TRUE(qv_->QVSetOutputName(h_, context_.wav.c_str()));
    ASSERT_TRUE(qv_->QVSetOutCB(h_, Recorder::Data, Recorder::Action, recorder_.User()));
    ASSERT_TRUE(qv_->QVSetBuffers(h_, 4, 8192));
  }
  void EndPlayer() {
    if (h_ != 0) {
      EXPECT_TRUE(qv_->QVDeInitModule(h_));
    }
    h_ = 0;
    if (former_ != 0) {
      EXPECT_TRUE(qv_->QVDeInitModule(former_));
    }
    former_ = 0;
  }

  // Waits until no run is in progress, without reading the mode (which would turn pmFinished
  // into pmOpen): a setting that keeps the values it has is refused only while one runs.
  bool RunEnds() {
    return WaitFor([&] {
      if (QVTrue(qv_->QVSetBuffers(h_, 0, 0))) return true;
      qv_->QVLastError(h_);
      return false;
    });
  }

  // From pmClosed to the mode; a run in progress stands still inside its first block.
  void Reach(int32_t mode) {
    if (mode == pmClosed) return;
    ASSERT_TRUE(qv_->QVOpen(h_));
    if (mode == pmOpen) return;
    ASSERT_TRUE(qv_->QVInitStream(h_));
    if (mode == pmReady) return;
    if (mode != pmFinished) recorder_.Gate();
    ASSERT_TRUE(qv_->QVPlay(h_));
    if (mode == pmFinished) {
      ASSERT_TRUE(RunEnds());
      ASSERT_EQ(qv_->QVLastError(h_), 0);
      recorder_.Take();
      return;
    }
    ASSERT_TRUE(WaitFor([&] { return recorder_.Entered(); }));
    if (mode == pmPaused) {
      ASSERT_TRUE(qv_->QVPause(h_));
    }
    ASSERT_EQ(qv_->QVGetPlayerMode(h_), mode);
  }

  // What a host can see of the player without changing it: the stream's record and text, the
  // position, the duration, whether it can seek, the volume and the equaliser, each with the
  // code it leaves; the mode last, and not in pmFinished (reading it would end it).
  std::string Look(bool withMode) {
    const QVExports& q = *qv_;
    std::ostringstream text;
    StreamInfo info{};
    uint32_t size = sizeof info;
    const QVBool hasInfo = q.QVGetInfo1(h_, &info, &size);
    Note(text, "QVGetInfo1", hasInfo, q, h_);
    text << "  " << info.Field1 << " " << info.Field2 << " " << info.Field3 << " " << info.Field4
         << " size " << size << "\n";
    const char* tag = "unset";
    const QVBool hasText = q.QVGetInfo2(h_, &tag);
    Note(text, "QVGetInfo2", hasText, q, h_);
    if (hasText && tag != nullptr)
      text << "  " << Bytes(tag, GetParam().textBytes) << "\n";
    else
      text << "  " << (tag == nullptr ? "no text" : "unset") << "\n";
    Note(text, "QVGetPos", q.QVGetPos(h_), q, h_);
    Note(text, "QVGetSize", q.QVGetSize(h_), q, h_);
    Note(text, "QVCanSetPos", q.QVCanSetPos(h_), q, h_);
    QVByteBool separate = 9;
    Note(text, "QVCanSetVolume", q.QVCanSetVolume(h_, &separate), q, h_);
    uint32_t volume = 9;
    Note(text, "QVGetVolume", q.QVGetVolume(h_, &volume), q, h_);
    text << "  separate " << int{separate} << " volume " << volume << "\n";
    if (GetParam().hasEqualizer) {
      double* gains = nullptr;
      int32_t channels = 0, bands = 0;
      Note(text, "QVEQ", q.QVEQ(h_, &gains, &channels, &bands), q, h_);
      for (int i = 0; gains != nullptr && i < channels * bands; ++i) text << gains[i] << " ";
      text << "\n";
    }
    if (withMode) text << "mode " << q.QVGetPlayerMode(h_) << "\n";
    return text.str();
  }

  // Whether the run, let go from its first block, delivers another one in the time that it
  // takes to decode a few: a paused run holds. Nothing tells that it would not later.
  bool DeliversAgain() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) {
      if (recorder_.Blocks() > 1) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return recorder_.Blocks() > 1;
  }

  // A run from pmReady to its end.
  Delivered RunToEnd() {
    EXPECT_TRUE(qv_->QVPlay(h_));
    EXPECT_TRUE(RunEnds());
    EXPECT_EQ(qv_->QVLastError(h_), 0);
    EXPECT_EQ(qv_->QVGetPlayerMode(h_), pmFinished);
    return recorder_.Take();
  }

  // The whole stream as a run without refused calls delivers it, and what the host sees after.
  void Reference() {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(Reach(pmReady));
    whole_ = RunToEnd();
    reopened_ = Look(true);
    EndPlayer();
    ASSERT_GT(whole_.data.size(), 10000u);
    ASSERT_EQ(whole_.opens, 1);
    ASSERT_EQ(whole_.closes, 1);
  }

  void ExpectWhole(const Delivered& delivered, const char* run) {
    EXPECT_TRUE(delivered == whole_)
        << run << ": " << Describe(delivered) << "; the whole stream: " << Describe(whole_);
  }

  void Check(const Row& row, int32_t mode) {
    const QVExports& q = *qv_;
    if (row.caller == Caller::FormerHandle) {
      former_ = q.QVInitModule();
      ASSERT_NE(former_, 0u);
    }
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(Reach(mode));
    if (row.arrange) {
      ASSERT_NO_FATAL_FAILURE(row.arrange(q, h_, context_));
    }
    const bool finished = mode == pmFinished;
    const std::string before = Look(!finished);

    alignas(16) static unsigned char noHandle[512] = {};
    const QVHandle caller = row.caller == Caller::Player      ? h_
                            : row.caller == Caller::BadHandle ? reinterpret_cast<QVHandle>(noHandle)
                                                              : former_;
    const Call* call = row.invoke ? nullptr : &CallNamed(row.what);
    const int32_t result =
        row.invoke ? row.invoke(q, caller, context_) : call->invoke(q, caller, context_);
    EXPECT_EQ(result, call != nullptr ? call->failure : FALSE);
    EXPECT_EQ(q.QVLastError(h_), row.code);
    EXPECT_EQ(Look(!finished), before);
    if (finished) {
      EXPECT_EQ(q.QVGetPlayerMode(h_), pmFinished);
    }
    if (row.restore) {
      ASSERT_NO_FATAL_FAILURE(row.restore(q, h_, context_));
    }

    // The run the call came into goes on to its end; a paused one only once it is resumed.
    if (mode == pmPlaying || mode == pmPaused) {
      recorder_.Release();
      if (mode == pmPaused) {
        EXPECT_FALSE(DeliversAgain()) << "a paused run delivers";
        EXPECT_EQ(q.QVGetPlayerMode(h_), pmPaused);
        EXPECT_TRUE(q.QVResume(h_));
      }
      EXPECT_TRUE(RunEnds());
      EXPECT_EQ(q.QVLastError(h_), 0);
      EXPECT_EQ(q.QVGetPlayerMode(h_), pmFinished);
      ExpectWhole(recorder_.Take(), "the run in progress");
    }
    // The next run, from where the call left the module.
    const int32_t now = q.QVGetPlayerMode(h_);
    if (now == pmClosed) {
      EXPECT_TRUE(q.QVOpen(h_));
    }
    if (now == pmClosed || now == pmOpen) {
      EXPECT_TRUE(q.QVInitStream(h_));
    }
    ExpectWhole(RunToEnd(), "the next run");
    // A run over the input opened again.
    EXPECT_TRUE(q.QVClose(h_));
    EXPECT_TRUE(q.QVOpen(h_));
    EXPECT_TRUE(q.QVInitStream(h_));
    ExpectWhole(RunToEnd(), "the run after the input is opened again");
    EXPECT_EQ(Look(true), reopened_);
    // The WAV file goes where the name said, in the stream's format.
    EXPECT_TRUE(q.QVInitStream(h_));
    EXPECT_TRUE(q.QVSetOutputMode(h_, omFile));
    EXPECT_TRUE(q.QVPlay(h_));
    EXPECT_TRUE(q.QVStop(h_));
    const WavFile wav = ReadWavFile(context_.wav);
    EXPECT_TRUE(wav.valid);
    EXPECT_EQ(wav.sampleRate, static_cast<uint32_t>(whole_.blocks.front().rate));
    EXPECT_EQ(wav.channels, whole_.blocks.front().channels);
    EXPECT_FALSE(std::filesystem::exists(context_.otherWav));
    EXPECT_TRUE(stranger_.Take() == Delivered{});
    // The next row's WAV file is its own (the name lies in the test's folder).
    std::filesystem::remove(context_.wav);
    recorder_.Take();
    EndPlayer();
  }

  void CheckRows(const std::vector<Row>& rows) {
    const For self = std::string(GetParam().name) == "teskdec" ? For::Mpeg : For::Wma;
    for (const Row& row : rows) {
      if (row.module != For::Both && row.module != self) continue;
      for (const int32_t mode : row.modes) {
        SCOPED_TRACE(testing::Message() << row.what << " in " << ModeName(mode));
        Check(row, mode);
        if (HasFatalFailure()) return;
      }
    }
  }

  SoundDeviceChoice noDevices_{"none"};
  LoadedModule module_{GetParam().module, ModuleLoadFlags};
  const QVExports* qv_ = &*module_;
  TempFolder folder_;
  Recorder recorder_;
  Recorder stranger_;
  Context context_;
  QVHandle h_ = 0;
  QVHandle former_ = 0;
  Delivered whole_;
  std::string reopened_;
};

TEST_P(RefusedCalls, AnExportInAModeInWhichItDoesNotActChangesNothing) {
  CheckRows({std::begin(ModeRows), std::end(ModeRows)});
}

TEST_P(RefusedCalls, ACallThatFailsOnWhatItIsGivenChangesNothing) {
  CheckRows({std::begin(ArgumentRows), std::end(ArgumentRows)});
}

TEST_P(RefusedCalls, ACallWithABadHandleChangesNothing) { CheckRows(BadHandleRows()); }

TEST_P(RefusedCalls, ACallWithAHandleTheModuleNoLongerServesChangesNothing) {
  CheckRows(FormerHandleRows());
}

INSTANTIATE_TEST_SUITE_P(BothModules, RefusedCalls, testing::ValuesIn(Modules),
                         ModuleCaseName<ModuleCase>);

}  // namespace
