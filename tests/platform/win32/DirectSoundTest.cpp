/*
 * Tests a DirectSound COM object and its buffers: creation through COM, the order of set-up calls,
 * refused buffers, Lock and Unlock, the play cursor, volume, and release while playing. The
 * DirectSound fixture initialises COM in the multithreaded apartment for each test and selects the
 * virtual device. Create only makes the object; Ready also calls Initialize and
 * SetCooperativeLevel, and ObjectSetUp shows both must happen before any buffer is made.
 * DirectSoundAlsa adds an ALSA device choice, and DirectSoundQueued adds a record of what a queued
 * device played. Most tests end by checking that the last Release returns 0.
 */
#include "platform/win32/DirectSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/SoundDevices.h"
#include "tests/support/VirtualSoundRecord.h"
#include "tests/support/Wait.h"

namespace {

// Any non-null handle works here, since SetCooperativeLevel refuses only a null window.
HWND SomeWindow() { return reinterpret_cast<HWND>(0x10); }

// Each test runs in the multithreaded apartment on the virtual device.
class DirectSound : public ::testing::Test {
 protected:
  // COM initialisation belongs to a thread, so SetUp and TearDown run on the test's own thread.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT can only be used in a void function. On
  // failure this returns null, which callers check.
  IDirectSound* Create() {
    IDirectSound* sound = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                               reinterpret_cast<void**>(&sound)),
              S_OK);
    return sound;
  }
  // Initialize with null selects the default device. The priority level is what buffer creation
  // demands; without it the result is DSERR_PRIOLEVELNEEDED.
  IDirectSound* Ready() {
    IDirectSound* sound = Create();
    if (sound == nullptr) return nullptr;
    EXPECT_EQ(sound->Initialize(nullptr), DS_OK);
    EXPECT_EQ(sound->SetCooperativeLevel(SomeWindow(), DSSCL_PRIORITY), DS_OK);
    return sound;
  }
  // format is this call's own copy, and the descriptor points at it only for the length of
  // CreateSoundBuffer. The default flags include the volume control that the Volume test relies
  // on.
  HRESULT MakeBuffer(IDirectSound* sound, DWORD bytes, WAVEFORMATEX format,
                     IDirectSoundBuffer** buffer,
                     DWORD flags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    return sound->CreateSoundBuffer(&desc, buffer, nullptr);
  }
  // Lets a buffer of 40 ms of 8 kHz mono that should stand still have its chance to move: plays
  // a second one like it from its start until its cursor has passed two of the player's 10 ms
  // pieces, in which time a playing buffer's cursor moves on by one piece at least.
  void LetAPlayingBufferMove(IDirectSound* sound) {
    IDirectSoundBuffer* witness = nullptr;
    ASSERT_EQ(MakeBuffer(sound, 320, Pcm(1, 8000, 8), &witness), DS_OK);
    ASSERT_EQ(witness->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_TRUE(WaitFor([&] {
      DWORD at = 0;
      witness->GetCurrentPosition(&at, nullptr);
      return at >= 160;
    }));
    EXPECT_EQ(witness->Stop(), DS_OK);
    // Release must reach 0, so the witness is freed and no second buffer keeps playing into the
    // caller's next check.
    EXPECT_EQ(witness->Release(), 0u);
  }

  // Built with the fixture before SetUp runs, and held for the whole test.
  SoundDeviceChoice device_{"virtual"};
};

// Each part runs on its own thread because COM initialisation belongs to a thread. The first
// thread never initialises COM; the second does and also tries the device choice "none".
TEST(DirectSoundClass, NeedsComAndADevice) {
  SoundDeviceChoice device("virtual");
  std::thread([] {
    IDirectSound* sound = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                               reinterpret_cast<void**>(&sound)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(sound, nullptr);
  }).join();
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      SoundDeviceChoice none("none");
      IDirectSound* sound = nullptr;
      ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                                 reinterpret_cast<void**>(&sound)),
                S_OK);
      // Without a device the object cannot be initialised, so it makes no buffers.
      EXPECT_EQ(sound->Initialize(nullptr), DSERR_NODRIVER);
      // A failed Initialize leaves the object uninitialised, so the next call is refused with
      // DSERR_UNINITIALIZED.
      EXPECT_EQ(sound->SetCooperativeLevel(SomeWindow(), DSSCL_PRIORITY), DSERR_UNINITIALIZED);
      EXPECT_EQ(sound->Release(), 0u);
    }
    IUnknown* unknown = nullptr;
    // The class gives out no buffer interface; buffers are made through CreateSoundBuffer instead.
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDirectSoundBuffer, reinterpret_cast<void**>(&unknown)),
              E_NOINTERFACE);
    CoUninitialize();
  }).join();
}

TEST_F(DirectSound, ObjectSetUp) {
  IDirectSound* sound = Create();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  // Each step is refused until the one before it is done: no buffer before Initialize, no second
  // Initialize, and no buffer before the cooperative level is set.
  EXPECT_EQ(MakeBuffer(sound, 4096, Pcm(2, 44100, 16), &buffer), DSERR_UNINITIALIZED);
  const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // An unknown device GUID gives DSERR_NODRIVER and still leaves the object open to a later
  // Initialize with null.
  EXPECT_EQ(sound->Initialize(&other), DSERR_NODRIVER);
  EXPECT_EQ(sound->Initialize(nullptr), DS_OK);
  EXPECT_EQ(sound->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  EXPECT_EQ(MakeBuffer(sound, 4096, Pcm(2, 44100, 16), &buffer), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  // An unrecognised level value is refused just like a null window.
  EXPECT_EQ(sound->SetCooperativeLevel(SomeWindow(), 9), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(SomeWindow(), DSSCL_PRIORITY), DS_OK);

  IUnknown* unknown = nullptr;
  // QueryInterface for IUnknown returns the same pointer and adds a reference, so the two Releases
  // count down from 1 to 0.
  ASSERT_EQ(sound->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(sound));
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(DirectSound, BuffersItRefuses) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  struct Case {
    const char* name;
    DWORD bytes;
    WAVEFORMATEX format;
    DWORD flags;
    HRESULT expected;
  };
  WAVEFORMATEX wrongAlign = Pcm(2, 44100, 16);
  wrongAlign.nBlockAlign = 3;
  const Case cases[] = {
      {"primary", 4096, Pcm(2, 44100, 16), DSBCAPS_PRIMARYBUFFER, DSERR_UNSUPPORTED},
      {"pan control", 4096, Pcm(2, 44100, 16), DSBCAPS_CTRLPAN, DSERR_CONTROLUNAVAIL},
      {"too small", 2, Pcm(2, 44100, 16), 0, DSERR_INVALIDPARAM},
      {"too large", DSBSIZE_MAX + 1, Pcm(2, 44100, 16), 0, DSERR_INVALIDPARAM},
      {"rate below 100 Hz", 4096, Pcm(2, 50, 16), 0, DSERR_BADFORMAT},
      {"block alignment", 4096, wrongAlign, 0, DSERR_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The out pointer starts non-null, so the check below proves that a refusal writes null.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(MakeBuffer(sound, c.bytes, c.format, &buffer, c.flags), c.expected);
    EXPECT_EQ(buffer, nullptr);
  }
  DSBUFFERDESC desc{};
  // A size one byte short is refused. With the right size but no format and zero bytes, the call
  // is still refused.
  desc.dwSize = sizeof(desc) - 1;
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);  // no format
  EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(DirectSound, LockGivesOneOrTwoRegionsOfSilence) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  for (WORD bits : {8, 16}) {
    SCOPED_TRACE(bits);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(MakeBuffer(sound, 1000, Pcm(2, 22050, bits), &buffer), DS_OK);
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 1000u);
    EXPECT_TRUE(caps.dwFlags & DSBCAPS_CTRLVOLUME);

    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    // Past the end: the rest comes from the start.
    ASSERT_EQ(buffer->Lock(900, 300, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    // Locking 300 bytes at offset 900 of 1000 gives 100 bytes up to the end and 200 from the
    // start. first minus second being 900 shows that second is the start of the buffer.
    EXPECT_EQ(firstBytes, 100u);
    EXPECT_EQ(secondBytes, 200u);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), 900);
    // 8-bit PCM is unsigned, so its silence is 0x80; 16-bit PCM is signed, so its silence is 0.
    const uint8_t silence = bits == 8 ? 0x80 : 0;
    for (DWORD i = 0; i < firstBytes; ++i) ASSERT_EQ(static_cast<uint8_t*>(first)[i], silence);
    for (DWORD i = 0; i < secondBytes; ++i) ASSERT_EQ(static_cast<uint8_t*>(second)[i], silence);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DS_OK);

    ASSERT_EQ(buffer->Lock(0, 1000, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_EQ(firstBytes, 1000u);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondBytes, 0u);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DS_OK);

    // These are all refused: an offset equal to the size, a length over the size, a wrapping lock
    // with no place for a second region, and unlocking a pointer the buffer never gave out.
    EXPECT_EQ(buffer->Lock(1000, 4, &first, &firstBytes, &second, &secondBytes, 0),
              DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 1001, &first, &firstBytes, &second, &secondBytes, 0),
              DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(900, 200, &first, &firstBytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    int elsewhere = 0;
    EXPECT_EQ(buffer->Unlock(&elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Release(), 0u);
  }
  EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(DirectSound, LoopingPlayCursorGoesRoundAndStops) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  // 40 ms of 8 kHz mono: the cursor goes round quickly.
  ASSERT_EQ(MakeBuffer(sound, 320, Pcm(1, 8000, 8), &buffer), DS_OK);
  // While stopped, the play and write cursors stand together at the set position. An offset of
  // 320, the size itself, is out of range.
  ASSERT_EQ(buffer->SetCurrentPosition(160), DS_OK);
  DWORD play = 0;
  DWORD write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 160u);
  EXPECT_EQ(write, 160u);
  EXPECT_EQ(buffer->SetCurrentPosition(320), DSERR_INVALIDPARAM);

  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The cursor moves on and comes round past the start.
  DWORD last = 160;
  bool wrapped = false;
  // Any reading below the previous one counts as the wrap. The wait ends once the cursor has
  // wrapped and then reached 80 bytes, one 10 ms piece past the start.
  ASSERT_TRUE(WaitFor([&] {
    DWORD now = 0;
    buffer->GetCurrentPosition(&now, nullptr);
    if (now < last) wrapped = true;
    last = now;
    return wrapped && now >= 80;
  }));
  ASSERT_EQ(buffer->Stop(), DS_OK);
  // The stopped position is read, another buffer plays long enough for a playing one to move, and
  // then the position must be unchanged and the status 0.
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  LetAPlayingBufferMove(sound);
  DWORD after = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&after, nullptr), DS_OK);
  EXPECT_EQ(after, play);
  ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);

  // Without looping it plays to the end once and stops.
  ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
  // Without DSBPLAY_LOOPING, the buffer plays to its end and clears its status to 0 by itself.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  ASSERT_TRUE(WaitFor([&] {
    DWORD s = 0;
    buffer->GetStatus(&s);
    return s == 0;
  }));
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(sound->Release(), 0u);
}

// What is written between Lock and Unlock reaches the player whole: it takes no piece while a
// region is locked.
TEST_F(DirectSound, PlayerWaitsForLockedRegions) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(MakeBuffer(sound, 320, Pcm(1, 8000, 8), &buffer), DS_OK);
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0;
  DWORD secondBytes = 0;
  // Two regions locked at once; the cursor moves only once both are unlocked.
  ASSERT_EQ(buffer->Lock(0, 80, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
  void* other = nullptr;
  DWORD otherBytes = 0;
  ASSERT_EQ(buffer->Lock(160, 80, &other, &otherBytes, nullptr, nullptr, 0), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  LetAPlayingBufferMove(sound);
  // Seeded with 1, so reading 0 proves the cursor was written and has not moved.
  DWORD play = 1;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  // second and secondBytes are still null and 0, so this unlocks only the first region. The lock
  // at 160 still holds the player back.
  ASSERT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DS_OK);
  // A refused unlock counts for nothing.
  int elsewhere = 0;
  EXPECT_EQ(buffer->Unlock(&elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
  LetAPlayingBufferMove(sound);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  // Releasing the last lock lets the player take pieces, and the cursor leaves 0.
  ASSERT_EQ(buffer->Unlock(other, otherBytes, nullptr, 0), DS_OK);
  EXPECT_TRUE(WaitFor([&] {
    buffer->GetCurrentPosition(&play, nullptr);
    return play != 0;
  }));
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(DirectSound, Volume) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(MakeBuffer(sound, 4096, Pcm(2, 44100, 16), &buffer), DS_OK);
  LONG volume = 1;
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  // A new buffer starts at DSBVOLUME_MAX, which is 0. Values in between, such as -5000 and -4999,
  // read back exactly with no rounding.
  EXPECT_EQ(volume, DSBVOLUME_MAX);
  for (LONG set : {DSBVOLUME_MIN, -5000, -4999, DSBVOLUME_MAX}) {
    ASSERT_EQ(buffer->SetVolume(set), DS_OK);
    ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, set);
  }
  // A value below DSBVOLUME_MIN or above DSBVOLUME_MAX is refused, and so is a null out pointer.
  EXPECT_EQ(buffer->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->GetVolume(nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Release(), 0u);

  // Without the volume control there is no volume.
  ASSERT_EQ(MakeBuffer(sound, 4096, Pcm(2, 44100, 16), &buffer, DSBCAPS_GLOBALFOCUS), DS_OK);
  EXPECT_EQ(buffer->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(buffer->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(sound->Release(), 0u);
}

// The same object on the ALSA device.
class DirectSoundAlsa : public DirectSound {
 protected:
  // Constructed after the base's device_, so the ALSA choice is made last and undone first.
  SoundDeviceChoice alsa_{"alsa"};
};

TEST_F(DirectSoundAlsa, BufferPlaysThroughTheAlsaDevice) {
  NullAlsaDevice null;
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  // 17640 bytes of 16-bit stereo at 44100 Hz, 4 bytes per frame, is 100 ms. Passing only
  // DSBCAPS_CTRLVOLUME also covers a buffer without global focus.
  ASSERT_EQ(MakeBuffer(sound, 17640, Pcm(2, 44100, 16), &buffer, DSBCAPS_CTRLVOLUME), DS_OK);
  ASSERT_EQ(buffer->SetVolume(-600), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD last = 0;
  bool wrapped = false;
  // A reading lower than the last one shows the cursor has gone round the looping buffer at least
  // once.
  EXPECT_TRUE(WaitFor([&] {
    DWORD now = 0;
    buffer->GetCurrentPosition(&now, nullptr);
    wrapped = wrapped || now < last;
    last = now;
    return wrapped;
  }));
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(sound->Release(), 0u);
}

// A device that cannot be opened: no buffer, and the object releases as usual.
TEST_F(DirectSoundAlsa, ADeviceThatCannotBeOpenedGivesNoBuffer) {
  UnopenableAlsaDevice missing;
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  // Seeded non-null, so the check proves the refusal writes null; the object itself still releases
  // to 0.
  IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
  EXPECT_EQ(MakeBuffer(sound, 17640, Pcm(2, 44100, 16), &buffer, DSBCAPS_CTRLVOLUME),
            DSERR_ALLOCATED);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(DirectSound, ReleasedWhilePlaying) {
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(MakeBuffer(sound, 1764, Pcm(2, 44100, 16), &buffer), DS_OK);
  // AddRef and Release report the counts 2 and then 1, so the buffer is held once when Play
  // starts. The last Release then frees it while it is still playing, before the object is
  // released.
  EXPECT_EQ(buffer->AddRef(), 2u);
  EXPECT_EQ(buffer->Release(), 1u);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(sound->Release(), 0u);
}

// A device with a queue of its own, as a card has: it holds a quarter of a second that it plays
// out in real time.
class DirectSoundQueued : public DirectSound {
 protected:
  VirtualSoundRecord record_{250};
};

// The play cursor stands at the sound being heard: what lies behind it has been heard, and the
// device is given little more than that. A released buffer is silent at once.
TEST_F(DirectSoundQueued, ThePlayCursorFollowsWhatIsHeard) {
  using Clock = std::chrono::steady_clock;
  // One second in bytes: 44100 frames of 16-bit stereo at 4 bytes each, which is 176400.
  constexpr DWORD Second = 44100 * 4;
  IDirectSound* sound = Ready();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(MakeBuffer(sound, Second, Pcm(2, 44100, 16), &buffer), DS_OK);
  void* first = nullptr;
  DWORD firstBytes = 0;
  ASSERT_EQ(buffer->Lock(0, Second, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
  // Fills the whole second with a non-zero byte, unlike the 0 a fresh 16-bit buffer holds, before
  // playing starts.
  std::memset(first, 0x11, firstBytes);
  ASSERT_EQ(buffer->Unlock(first, firstBytes, nullptr, 0), DS_OK);
  struct Reading {
    Clock::time_point at;
    DWORD play, write;
  };
  std::vector<Reading> readings;
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // A third of the buffer, which does not wrap round.
  while (readings.empty() || readings.back().play < Second / 3) {
    Reading r{};
    ASSERT_EQ(buffer->GetCurrentPosition(&r.play, &r.write), DS_OK);
    r.at = Clock::now();
    readings.push_back(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(buffer->Stop(), DS_OK);
  EXPECT_EQ(buffer->Release(), 0u);
  // Taken after the buffer's Release and before the object's, so the sound must have ended by the
  // time the buffer itself was released.
  const Clock::time_point released = Clock::now();
  EXPECT_EQ(sound->Release(), 0u);
  const PlayedSound played = record_.Played();
  // 50 ms: the player's pieces of 10 ms, two of them ahead, and a late wake-up.
  constexpr DWORD Few = Second / 20;
  // Few is 8820 bytes. The heard sound may run up to 50 ms ahead of the play cursor, but never
  // behind it, and the write cursor may run up to 100 ms past the play cursor.
  for (const Reading& r : readings) {
    const auto heard = static_cast<DWORD>(played.HeardBy(r.at).size());
    EXPECT_LE(r.play, heard) << "the cursor passed what had not been heard";
    EXPECT_LE(heard, r.play + Few) << "the cursor lags behind the sound";
    EXPECT_LE(r.write, r.play + Few + Few) << "the device was given more than a few pieces";
  }
  EXPECT_LE(played.End(), released) << "the released buffer went on sounding";
}

}  // namespace
