// The decoding engine's places: damage in the first, a middle or the last packet of a file
// (bytes zeroed, bits flipped, in a packet's header or its payloads) either fails the reading,
// or gives the clean decode's length with every frame outside the damaged packets equal to
// the clean decode's at the same place. A single flipped bit anywhere in the first bytes of a
// packet (its header, its time, its first payload's header and data) is held to the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wmasdk/AudioDecoder.h"
#include "tests/platform/wmasdk/SdkFixtures.h"
#include "tests/support/CaseName.h"

namespace {

// A fixture's layout (see wma-places/make-fixtures.sh).
struct Layout {
  int64_t dataStart = 0;
  int64_t packetSize = 0;
  int packets = 0;
  size_t frameSamples = 0;
  std::vector<int> packetOfFrame;  // the packet each decoded frame came from
};

Layout ReadLayout(const std::string& name) {
  std::ifstream in(FixturePath("wma-places/" + name + ".layout"));
  Layout layout;
  in >> layout.dataStart >> layout.packetSize >> layout.packets >> layout.frameSamples;
  for (int packet; in >> packet;) layout.packetOfFrame.push_back(packet);
  return layout;
}

struct Decoded {
  bool failed = false;
  std::vector<uint8_t> pcm;
};

Decoded DecodeFile(const std::string& path) {
  Decoded decoded;
  AudioDecoder decoder;
  if (!decoder.Open(path)) {
    decoded.failed = true;
    return decoded;
  }
  std::vector<uint8_t> block;
  uint32_t time = 0;
  AudioDecoder::Step step;
  while ((step = decoder.Next(block, time)) == AudioDecoder::Step::Block) {
    decoded.pcm.insert(decoded.pcm.end(), block.begin(), block.end());
  }
  decoded.failed = step == AudioDecoder::Step::Failed;
  return decoded;
}

enum class Damage { Zeros, Bit };

struct DamageKind {
  const char* name;
  Damage damage;
  int64_t offset;  // from the packet's start
  int amount;      // bytes zeroed, or the bit flipped
};

const DamageKind Kinds[] = {
    {"header zeroed", Damage::Zeros, 0, 24},
    {"header length flags bit", Damage::Bit, 1, 0x04},
    {"header send time bit", Damage::Bit, 5, 0x10},
    {"payload zeroed", Damage::Zeros, 200, 400},
    {"payload bit", Damage::Bit, 100, 0x01},
    {"payload bit further in", Damage::Bit, 1000, 0x10},
    {"2000 bytes from the packet's start", Damage::Zeros, 0, 2000},
};

// A fixture of wma-places/ as the case names it: the file, its clean decode and its layout.
class PlacesTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    name = GetParam();
    layout = ReadLayout(name);
    file = ReadBytes(FixturePath("wma-places/" + name + ".wma"));
    clean = ReadBytes(FixturePath("wma-places/" + name + ".pcm"));
    const size_t channels = name.find("stereo") != std::string::npos ? 2 : 1;
    frameBytes = layout.frameSamples * channels * 2;
    ASSERT_EQ(clean.size(), layout.packetOfFrame.size() * frameBytes);
  }

  std::string name;
  Layout layout;
  std::vector<uint8_t> file;
  std::vector<uint8_t> clean;
  size_t frameBytes = 0;
  TempFolder folder;
};

class DamagedPacket : public PlacesTest {};

TEST_P(DamagedPacket, FailsOrKeepsEveryOtherPacketInPlace) {
  ASSERT_GE(layout.packets, 2);
  const Decoded whole = DecodeFile(FixturePath("wma-places/" + name + ".wma").string());
  ASSERT_FALSE(whole.failed);
  ASSERT_EQ(whole.pcm, clean);

  const std::set<int> packets = {0, layout.packets / 2, layout.packets - 1};
  for (const int packet : packets) {
    for (const DamageKind& kind : Kinds) {
      SCOPED_TRACE(name + ", packet " + std::to_string(packet) + ", " + kind.name);
      std::vector<uint8_t> damaged = file;
      const auto at =
          static_cast<size_t>(layout.dataStart + packet * layout.packetSize + kind.offset);
      ASSERT_LT(at, damaged.size());
      if (kind.damage == Damage::Zeros)
        std::fill_n(damaged.begin() + static_cast<ptrdiff_t>(at),
                    std::min<size_t>(static_cast<size_t>(kind.amount), damaged.size() - at), 0);
      else
        damaged[at] ^= static_cast<uint8_t>(kind.amount);
      const std::string path = folder.File("damaged.wma");
      WriteBytes(path, damaged);
      const auto last = static_cast<int>(
          (std::min(at + static_cast<size_t>(kind.damage == Damage::Zeros ? kind.amount : 1),
                    damaged.size()) -
           1 - static_cast<size_t>(layout.dataStart)) /
          static_cast<size_t>(layout.packetSize));

      const Decoded decoded = DecodeFile(path);
      ASSERT_EQ(decoded.pcm.size() % frameBytes, 0u);
      if (!decoded.failed) {
        EXPECT_EQ(decoded.pcm.size(), clean.size()) << "no failure, not whole";
      }
      // The frames of the damaged packets may differ, and the two after them: a block begun
      // in a damaged packet ends in the next, and the frame after a lost one lacks its
      // overlap (after a lost first packet, the decoder gives nothing for its first two).
      std::set<int> touched;
      for (size_t frame = 0; frame < layout.packetOfFrame.size(); ++frame) {
        const int owner = layout.packetOfFrame[frame];
        if (owner >= packet && owner <= last) touched.insert(static_cast<int>(frame));
      }
      if (!touched.empty()) touched.insert({*touched.rbegin() + 1, *touched.rbegin() + 2});
      const size_t frames = std::min(decoded.pcm.size(), clean.size()) / frameBytes;
      for (size_t frame = 0; frame < frames; ++frame) {
        if (touched.count(static_cast<int>(frame)) != 0) continue;
        const auto from = static_cast<ptrdiff_t>(frame * frameBytes);
        EXPECT_TRUE(std::equal(decoded.pcm.begin() + from,
                               decoded.pcm.begin() + from + static_cast<ptrdiff_t>(frameBytes),
                               clean.begin() + from))
            << "frame " << frame << " of packet " << layout.packetOfFrame[frame];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, DamagedPacket,
                         testing::Values("8k-mono", "8k-stereo", "8k-mono-1s", "22k-mono",
                                         "22k-stereo", "44k-mono", "44k-stereo"),
                         [](const auto& info) { return CaseName(info.param); });

// Where a clean packet's header, its send time and duration and its first payload's header
// lie (a packet as ffmpeg writes it: error correction data, then the flags).
struct PacketBytes {
  size_t timesStart = 0;  // the send time, then the duration
  size_t dataStart = 0;   // the first payload's data: its header and the times lie before it
};

size_t FieldSize(int type) { return type == 3 ? 4 : static_cast<size_t>(type); }

PacketBytes ReadPacketBytes(const uint8_t* packet) {
  PacketBytes bytes;
  const uint8_t lengthFlags = packet[3];
  const uint8_t property = packet[4];
  size_t at = 5 + FieldSize(lengthFlags >> 5 & 3) + FieldSize(lengthFlags >> 1 & 3) +
              FieldSize(lengthFlags >> 3 & 3);
  bytes.timesStart = at;
  at += 6;
  int payloadLengthType = 0;
  if ((lengthFlags & 1) != 0) payloadLengthType = packet[at++] >> 6;
  at += 1 + FieldSize(property >> 4 & 3) + FieldSize(property >> 2 & 3);
  size_t replicated = 0;
  for (size_t i = 0; i < FieldSize(property & 3); ++i)
    replicated |= size_t{packet[at + i]} << (8 * i);
  at += FieldSize(property & 3) + replicated + FieldSize(payloadLengthType);
  bytes.dataStart = at;
  return bytes;
}

// The first bytes of a packet that each copy has one bit of flipped: every byte, with every
// bit of the times and the payload's header, and two bits (a different pair in each packet)
// of the others.
constexpr size_t FlippedBytes = 34;

class FlippedBit : public PlacesTest {};

TEST_P(FlippedBit, FailsOrKeepsEverySampleTwoPacketsOnInPlace) {
  ASSERT_GE(layout.packets, 3);
  const std::string path = folder.File("flipped.wma");

  const std::set<int> packets = {0, 1, layout.packets / 2, layout.packets - 1};
  for (const int packet : packets) {
    const auto start = static_cast<size_t>(layout.dataStart + packet * layout.packetSize);
    ASSERT_LE(start + FlippedBytes, file.size());
    const PacketBytes bytes = ReadPacketBytes(file.data() + start);
    ASSERT_GT(bytes.dataStart, bytes.timesStart);
    ASSERT_LT(bytes.dataStart, FlippedBytes);
    for (size_t byte = 0; byte < FlippedBytes; ++byte) {
      std::vector<int> bits;
      if (byte >= bytes.timesStart && byte < bytes.dataStart) {
        bits = {0, 1, 2, 3, 4, 5, 6, 7};
      } else {
        const int first = static_cast<int>(byte + static_cast<size_t>(packet)) % 4;
        bits = {first, first + 4};
      }
      for (const int bit : bits) {
        std::vector<uint8_t> damaged = file;
        damaged[start + byte] ^= static_cast<uint8_t>(1 << bit);
        WriteBytes(path, damaged);
        const Decoded decoded = DecodeFile(path);
        if (decoded.failed) continue;
        const std::string copy = name + ", packet " + std::to_string(packet) + ", byte " +
                                 std::to_string(byte) + ", bit " + std::to_string(bit);
        if (decoded.pcm.size() != clean.size()) {
          ADD_FAILURE() << copy << ": no failure, and " << decoded.pcm.size() << " bytes, not "
                        << clean.size();
          continue;
        }
        // The frames of the damaged packet and the next may differ: a block begun in one ends
        // in the next, and the frame after a lost one lacks its overlap.
        for (size_t frame = 0; frame < layout.packetOfFrame.size(); ++frame) {
          const int owner = layout.packetOfFrame[frame];
          if (owner == packet || owner == packet + 1) continue;
          const auto from = static_cast<ptrdiff_t>(frame * frameBytes);
          if (!std::equal(decoded.pcm.begin() + from,
                          decoded.pcm.begin() + from + static_cast<ptrdiff_t>(frameBytes),
                          clean.begin() + from)) {
            ADD_FAILURE() << copy << ": frame " << frame << " of packet " << owner
                          << " differs from the clean decode";
            break;
          }
        }
      }
    }
  }
}

// wmav2, and wmav1 (v1-...), at 8, 22.05 and 44.1 kHz, mono and stereo.
INSTANTIATE_TEST_SUITE_P(Rates, FlippedBit,
                         testing::Values("8k-mono", "8k-stereo", "22k-mono", "22k-stereo",
                                         "44k-mono", "44k-stereo", "v1-8k-mono", "v1-8k-stereo",
                                         "v1-22k-mono", "v1-22k-stereo", "v1-44k-mono",
                                         "v1-44k-stereo"),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
