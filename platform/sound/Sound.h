#pragma once
// The sound system beneath the game's sound managers: one 44.1 kHz 16-bit stereo mix that plays
// plain (2D) samples, positional (3D) samples around one listener, and streamed music.
// Kept: counted start and stop; one digital driver; one positional provider, listed under the
// name the managers look for; loop counts (0 = forever, n = n times); samples and streams that
// answer Done whenever idle; every file read through the caller's callbacks; three kinds of sound
// file (PCM WAV, IMA or MS ADPCM WAV, MPEG layer 3), the compressed ones decoded to PCM WAV.
// Also: 3D samples that move along a velocity by themselves (with OpenAL's Doppler shift), and
// feeds: voices that play 16-bit sound the caller hands over piece by piece, with the count of
// frames heard so far as a clock.
// Not kept: plug-in folders, exit hooks, pans other than the centre, other file kinds (refused
// even where the decoder could read them), and reads from other threads: streams are refilled
// by Update, on the caller's thread, so the callbacks run nowhere else.
// Checked: every image and file is read through bounded readers and refused with LastError set
// when bad; a stale or unknown handle does nothing. Positions and orientations arrive in a
// left-handed space (z negated by the callers); the layer negates z once more for OpenAL.
// Attenuation of 3D samples: inverse distance clamped at one listener unit, gain = 1 / max(d, 1).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

// Typed handles; 0 is none. A handle names its object until the object is released or closed,
// and is never given again after that.
template <class Tag>
struct Handle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Handle&) const = default;
};
using Driver = Handle<struct DriverTag>;
using Provider = Handle<struct ProviderTag>;
using Listener = Handle<struct ListenerTag>;
using Sample = Handle<struct SampleTag>;
using Stream = Handle<struct StreamTag>;
using Feed = Handle<struct FeedTag>;

// Invalid: no such handle. Done: idle (never started, ended, or played to its end).
// Paused: stopped by the caller and not resumed.
enum class Status { Invalid, Done, Playing, Paused };

// What a sound file image holds, by the numbers the data's loaders test.
enum FileType : int32_t {
    kFileTypeUnknown = 0,
    kFileTypePcmWav = 1,    // RIFF WAVE, PCM, 8-bit unsigned or 16-bit signed, mono or stereo
    kFileTypeAdpcmWav = 2,  // RIFF WAVE, IMA ADPCM or MS ADPCM, mono or stereo
    kFileTypeMp3 = 13,      // MPEG layer 3 frames, after an optional ID3v2 tag
};

// The only positional provider, under the name the 3D manager chooses.
inline constexpr char kPositionalProviderName[] = "Miles Fast 2D Positional Audio";

struct ProviderInfo {
    std::string name;
    Provider provider;
};

// How the layer reads files: the caller's table (the game reads through its packs). Handles are
// the caller's own numbers. Seek origins: 0 from the beginning, 1 from the current position,
// 2 from the end; the answer is the new position. Read answers the bytes copied, which is less
// than asked at the end of the file. The layer only ever seeks to (0, 2) for the size and to
// absolute positions (origin 0). Without a table no file opens.
struct FileCallbacks {
    bool (*open)(const char* name, uint32_t* handle) = nullptr;
    void (*close)(uint32_t handle) = nullptr;
    uint32_t (*seek)(uint32_t handle, int32_t offset, uint32_t origin) = nullptr;
    uint32_t (*read)(uint32_t handle, void* buffer, uint32_t count) = nullptr;
};
void SetFileCallbacks(const FileCallbacks& callbacks);

// The reason of the last failure, as text ("" when nothing failed yet).
const char* LastError();

// The whole file through the callbacks, in memory the layer allocates; with withSize the image
// is preceded by its size as a 4-byte little-endian word. Null when the file cannot be opened or
// read, or is larger than kMaxFileBytes. Free it with FreeMemory.
inline constexpr uint32_t kMaxFileBytes = 256u << 20;
void* ReadWholeFile(const char* name, bool withSize, uint32_t* size);

// The kind of a file image (kFileTypeUnknown for anything but the three kinds above, including
// a WAV whose format fields cannot be played).
FileType GetFileType(const void* image, uint32_t size);

// Decodes an ADPCM WAV or MP3 image into a 16-bit PCM WAV image of the same rate and channels,
// in memory the layer allocates (free it with FreeMemory). False for any other image, a damaged
// one that yields no sound, or one that decodes to more than kMaxDecodedBytes.
inline constexpr uint32_t kMaxDecodedBytes = 128u << 20;
bool DecodeToPcmWav(const void* image, uint32_t size, void** pcmImage, uint32_t* pcmSize);

// Frees memory from ReadWholeFile or DecodeToPcmWav (null is ignored).
void FreeMemory(void* memory);

// The calls the sound managers make. Every call comes from one thread (the main loop).
class System {
public:
    virtual ~System() = default;

    // Counted: the first Startup starts the system, the Shutdown that balances it closes every
    // driver, provider, listener, sample and stream still open. Extra Shutdowns do nothing.
    virtual void Startup() = 0;
    virtual void Shutdown() = 0;

    // The one digital driver: the audio device at the rate, mixing 16-bit stereo (bits 16 and
    // channels 2; anything else is refused). Null when not started, already open, or when no
    // audio device opens: then every sample and stream stays silent (none can be allocated).
    virtual Driver OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) = 0;
    // Releases the driver's samples, streams, provider and listener too.
    virtual void CloseDigitalDriver(Driver driver) = 0;

    // The positional providers (one, kPositionalProviderName), whether a driver is open or not.
    virtual std::vector<ProviderInfo> EnumerateProviders() = 0;
    // Opens a provider on the open driver; false (LastError says why) without a driver.
    virtual bool OpenProvider(Provider provider) = 0;
    // Releases its 3D samples and its listener too.
    virtual void CloseProvider(Provider provider) = 0;
    // The one listener of an open provider, at the origin facing 0, 0, 1 (z negated) with y up.
    virtual Listener OpenListener(Provider provider) = 0;
    virtual void CloseListener(Listener listener) = 0;
    virtual void SetListenerPosition(Listener listener, float x, float y, float z) = 0;
    virtual void SetListenerOrientation(Listener listener, float frontX, float frontY, float frontZ, float upX,
                                        float upY, float upZ) = 0;

    // A plain sample plays at the listener, its channels as they are (centre pan, full volume);
    // a 3D sample plays a stereo image mixed down to mono, at its position (the origin at
    // first). Both start idle, with a loop count of 1 and volume 1. Null when the driver or
    // provider is not open.
    virtual Sample AllocateSample(Driver driver) = 0;
    virtual Sample Allocate3DSample(Provider provider) = 0;
    virtual void ReleaseSample(Sample sample) = 0;
    // Ends the sample and gives it a PCM WAV image (copied; the caller keeps its memory). On a
    // refusal (not kFileTypePcmWav, no sound data) the sample holds nothing and stays silent.
    virtual bool SetSampleImage(Sample sample, const void* image, uint32_t size) = 0;
    // 0 plays forever, n plays n times; used by the next StartSample.
    virtual void SetSampleLoopCount(Sample sample, uint32_t loops) = 0;
    // Plays the image from its beginning (nothing without an image).
    virtual void StartSample(Sample sample) = 0;
    // Pauses a playing sample; ResumeSample goes on where it paused.
    virtual void StopSample(Sample sample) = 0;
    virtual void ResumeSample(Sample sample) = 0;
    // Stops at once: the sample is Done and keeps its image.
    virtual void EndSample(Sample sample) = 0;
    virtual float GetSampleVolume(Sample sample) = 0;
    // Clamped to 0..1 (not a number counts as 0).
    virtual void SetSampleVolume(Sample sample, float volume) = 0;
    virtual Status GetSampleStatus(Sample sample) = 0;
    // 3D samples only, in listener units; plain samples ignore it.
    virtual void SetSamplePosition(Sample sample, float x, float y, float z) = 0;
    // 3D samples only, in listener units per millisecond (z negated by the callers, like
    // positions): from now on each Update moves the sample along it by the time passed, and its
    // pitch follows it. Zero stops the motion; so does a new image.
    virtual void SetSampleVelocity(Sample sample, float x, float y, float z) = 0;

    // A file opened through the callbacks for streaming (any of the three kinds); it stays open
    // until CloseStream. Null (LastError says why) without the open driver, when the file does
    // not open or is of another kind.
    virtual Stream OpenStream(Driver driver, const char* name) = 0;
    virtual void CloseStream(Stream stream) = 0;
    // 0 plays forever, n plays n times; used by the next StartStream.
    virtual void SetStreamLoopCount(Stream stream, uint32_t loops) = 0;
    // Plays from the beginning, with about one second decoded ahead.
    virtual void StartStream(Stream stream) = 0;
    // True pauses, false resumes.
    virtual void PauseStream(Stream stream, bool pause) = 0;
    virtual void GetStreamVolumeLevels(Stream stream, float* left, float* right) = 0;
    // Each clamped to 0..1. The louder level applies at once; the balance between the two
    // applies to the sound decoded from then on.
    virtual void SetStreamVolumeLevels(Stream stream, float left, float right) = 0;
    // Done once the last loop has been heard. A stream whose decoded sound ran out before the
    // next Update (a long frame) is still Playing and goes on at that Update.
    virtual Status GetStreamStatus(Stream stream) = 0;

    // A voice that plays what its caller queues, 16-bit interleaved at the rate with 1 or 2
    // channels (kMinRate..kMaxRate), at the listener and full volume. Null (LastError says why)
    // without the open driver or for another format.
    virtual Feed OpenFeed(Driver driver, uint32_t rate, uint32_t channels) = 0;
    virtual void CloseFeed(Feed feed) = 0;
    // Appends frames after what is queued; false (nothing queued) for an unknown feed, no frames,
    // more than kMaxFeedFrames at once, or more than kMaxFeedPieces pieces waiting to be heard.
    virtual bool QueueFeed(Feed feed, const int16_t* samples, uint32_t frames) = 0;
    // Plays what is queued and, after a gap (nothing queued in time), what is queued later.
    virtual void StartFeed(Feed feed) = 0;
    // The frames heard since the start: the feed's clock. It stands still while nothing is queued.
    virtual uint64_t GetFeedPlayedFrames(Feed feed) = 0;

    // Once a frame: refills the streams and the samples that loop a counted number of times, and
    // moves the samples that have a velocity.
    virtual void Update() = 0;
};

inline constexpr uint32_t kMaxFeedFrames = 1u << 20;
inline constexpr uint32_t kMaxFeedPieces = 256;

// The system the managers use: the OpenAL one unless a test set another.
System& GetSystem();
// Tests: the system GetSystem answers from now on (not owned); null gives back the OpenAL one.
void SetSystem(System* system);

// Starts opening the audio device and its mixing context for OpenDigitalDriver(rate, bits,
// channels) on a worker thread, since a mixing context takes tens of milliseconds to make. The
// next OpenDigitalDriver waits for the worker and takes what it opened when asked for the same
// rate and output (else closes it and opens anew); it reports a failure as it would have opening
// the device itself. Does nothing while a test's system is set, a driver is open, or what an
// earlier call opened has not been taken.
void PrepareDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels);

// The OpenAL system opens its next driver on OpenAL Soft's loopback device instead of the audio
// device: nothing is heard, and the mix advances only when RenderLoopback asks for it.
void SetLoopbackOutput(bool loopback);
// Mixes the next frameCount frames of the open loopback driver into frames (left, right, ...).
// False when no loopback driver is open.
bool RenderLoopback(int16_t* frames, uint32_t frameCount);

// A system that plays nothing and keeps every call as a line of text ("StartSample 3",
// "SetSampleVolume 3 0.5"), for the tests of the layers above. Images and files are checked as
// the OpenAL system checks them; a started sample or stream plays until the test finishes it.
class RecordingSystem final : public System {
public:
    RecordingSystem();
    ~RecordingSystem() override;

    const std::vector<std::string>& Calls() const;
    void ClearCalls();
    // A started sample or stream reaches its end (it is Done).
    void FinishSample(Sample sample);
    void FinishStream(Stream stream);
    // The last loop count and position a sample was given (moved by its velocity at Update).
    uint32_t GetSampleLoopCount(Sample sample) const;
    void GetSamplePosition(Sample sample, float* x, float* y, float* z) const;
    // Every sample a feed was given, in order (also once it is closed, until the driver closes).
    std::vector<int16_t> GetFeedSamples(Feed feed) const;
    // A started feed is heard at this many times real time (os::GetMilliseconds); 1 at first.
    void SetFeedSpeed(double speed);

    void Startup() override;
    void Shutdown() override;
    Driver OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) override;
    void CloseDigitalDriver(Driver driver) override;
    std::vector<ProviderInfo> EnumerateProviders() override;
    bool OpenProvider(Provider provider) override;
    void CloseProvider(Provider provider) override;
    Listener OpenListener(Provider provider) override;
    void CloseListener(Listener listener) override;
    void SetListenerPosition(Listener listener, float x, float y, float z) override;
    void SetListenerOrientation(Listener listener, float frontX, float frontY, float frontZ, float upX, float upY,
                                float upZ) override;
    Sample AllocateSample(Driver driver) override;
    Sample Allocate3DSample(Provider provider) override;
    void ReleaseSample(Sample sample) override;
    bool SetSampleImage(Sample sample, const void* image, uint32_t size) override;
    void SetSampleLoopCount(Sample sample, uint32_t loops) override;
    void StartSample(Sample sample) override;
    void StopSample(Sample sample) override;
    void ResumeSample(Sample sample) override;
    void EndSample(Sample sample) override;
    float GetSampleVolume(Sample sample) override;
    void SetSampleVolume(Sample sample, float volume) override;
    Status GetSampleStatus(Sample sample) override;
    void SetSamplePosition(Sample sample, float x, float y, float z) override;
    void SetSampleVelocity(Sample sample, float x, float y, float z) override;
    Stream OpenStream(Driver driver, const char* name) override;
    void CloseStream(Stream stream) override;
    void SetStreamLoopCount(Stream stream, uint32_t loops) override;
    void StartStream(Stream stream) override;
    void PauseStream(Stream stream, bool pause) override;
    void GetStreamVolumeLevels(Stream stream, float* left, float* right) override;
    void SetStreamVolumeLevels(Stream stream, float left, float right) override;
    Status GetStreamStatus(Stream stream) override;
    Feed OpenFeed(Driver driver, uint32_t rate, uint32_t channels) override;
    void CloseFeed(Feed feed) override;
    bool QueueFeed(Feed feed, const int16_t* samples, uint32_t frames) override;
    void StartFeed(Feed feed) override;
    uint64_t GetFeedPlayedFrames(Feed feed) override;
    void Update() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sound
