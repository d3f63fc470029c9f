// The sound system over OpenAL Soft: one device and context, a source per sample, stream and
// feed.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cfloat>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "platform/os/Clock.h"
#include "platform/sound/SoundLocal.h"

namespace sound {
namespace {

// A sample that loops n times has at most this many passes queued; Update queues the rest.
constexpr uint32_t kQueuedLoops = 64;
// Streams keep four quarter-second buffers: about one second decoded ahead.
constexpr int kStreamBuffers = 4;
// A stream chunk is the rate divided by this: 11025 frames at 44100 Hz.
constexpr uint32_t kStreamBuffersPerSecond = 4;
// The id of the only provider, the positional one that EnumerateProviders lists.
constexpr uint32_t kProviderId = 1;

// Keeps volumes between 0 and 1; a NaN fails the comparison and becomes 0.
float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }

// A sample has one source and one buffer holding the whole image. loops of 0 plays without end;
// otherwise loopsToQueue counts the passes still to be queued. started and paused drive
// GetSampleStatus.
struct AlSample {
    ALuint source = 0;
    ALuint buffer = 0;
    bool positional = false;
    uint32_t loops = 1;
    float volume = 1.0f;
    bool hasImage = false;
    bool started = false;
    bool paused = false;
    uint32_t loopsToQueue = 0;
    detail::Motion motion;
};

// A stream decodes into its kStreamBuffers buffers in turn. left and right are its balance,
// applied while decoding, and decoded and stereo are scratch space kept from one chunk to the
// next.
struct AlStream {
    std::unique_ptr<detail::Decoder> decoder;
    ALuint source = 0;
    ALuint buffers[kStreamBuffers] = {};
    std::vector<ALuint> idle;  // buffers not in the source's queue
    uint32_t loops = 1;
    uint32_t loopsPlayed = 0;
    // Frames decoded since the last rewind; a pass that ends with none stops the loop, since an
    // empty stream would otherwise rewind without end.
    uint64_t framesThisPass = 0;
    float left = 1.0f;
    float right = 1.0f;
    bool started = false;
    bool paused = false;
    bool finished = false;  // the last loop is decoded
    std::vector<int16_t> decoded;
    std::vector<int16_t> stereo;
};

// A feed's source plays its pieces in order, one buffer each; the buffers it has played go
// back to idle and their frames to heard.
struct AlFeed {
    // Pieces are queued in the feed's own format and rate, set when it opens.
    ALuint source = 0;
    ALenum format = AL_FORMAT_MONO16;
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::deque<std::pair<ALuint, uint32_t>> queued;  // buffer, frames: in the source's queue
    std::vector<ALuint> idle;
    // Frames of the pieces already played and taken off the queue; GetFeedPlayedFrames adds the
    // offset within the piece now playing.
    uint64_t heard = 0;
    bool started = false;
};

// OpenAL counts speeds per second; the callers count them per millisecond.
constexpr float kMillisecondsPerSecond = 1000.0f;

// The state starts at AL_INITIAL, which is what is answered if the query sets nothing.
ALint SourceState(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Takes the finished buffers off a source's queue; answers them.
std::vector<ALuint> UnqueueProcessed(ALuint source) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // A negative count from a failed query is taken as none.
    std::vector<ALuint> buffers(static_cast<size_t>(std::max(processed, 0)));
    if (!buffers.empty()) alSourceUnqueueBuffers(source, static_cast<ALsizei>(buffers.size()), buffers.data());
    return buffers;
}

ALint QueuedCount(ALuint source) {
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

// Stops a source and empties its queue and buffer.
void Detach(ALuint source) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
}

// The only mix accepted: 16-bit stereo at a rate from kMinRate to kMaxRate.
bool IsMixFormat(uint32_t rate, uint32_t bits, uint32_t channels) {
    return bits == 16 && channels == 2 && rate >= detail::kMinRate && rate <= detail::kMaxRate;
}

// An audio device (OpenAL Soft's loopback device when asked) and a mixing context on it at the
// rate; the context is null when the device refuses one, the device null when none opens.
struct OpenedDevice {
    bool tried = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// For the loopback device both extension functions are looked up by name, and the device opens
// only when both exist. Its context must be told the channels, the sample type and the rate, and
// HRTF is turned off so that what is rendered stays plain stereo. Both attribute lists end in 0.
OpenedDevice OpenDevice(uint32_t rate, bool loopback) {
    OpenedDevice opened;
    opened.tried = true;
    const ALCint rateAttribute = static_cast<ALCint>(rate);
    std::vector<ALCint> attributes;
    if (loopback) {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        opened.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (open && opened.render) opened.device = open(nullptr);
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_SHORT_SOFT,
                      ALC_FREQUENCY,
                      rateAttribute,
                      ALC_HRTF_SOFT,
                      ALC_FALSE,
                      0};
    } else {
        opened.device = alcOpenDevice(nullptr);
        attributes = {ALC_FREQUENCY, rateAttribute, 0};
    }
    // Making a context starts the mixer: tens of milliseconds, which Prepare spends on a worker.
    if (opened.device) opened.context = alcCreateContext(opened.device, attributes.data());
    return opened;
}

// The System interface over OpenAL. Handles are ids in the maps; each method checks its id and
// does nothing, or reports an error, when the id is not known. Every source call needs the
// driver's context to be current, and Update must be called regularly to queue further sample
// loops and stream chunks and to move the 3D samples.
class OpenALSystem final : public System {
public:
    // Closing on destruction covers both an open driver and a device that Prepare opened but no
    // one took.
    ~OpenALSystem() override { CloseEverything(); }

    void SetLoopback(bool loopback) { m_loopbackRequested = loopback; }

    // Works only while a loopback device is open; it then mixes frameCount stereo frames into the
    // caller's buffer.
    bool Render(int16_t* frames, uint32_t frameCount) {
        if (!m_device || !m_loopbackDevice || !m_render) return false;
        m_render(m_device, frames, static_cast<ALCsizei>(frameCount));
        return true;
    }

    // Startup and Shutdown are counted; only the last Shutdown closes everything.
    void Startup() override { ++m_starts; }

    // Opens the device and context on a worker ahead of OpenDigitalDriver. It does nothing while a
    // device is open, a worker exists, a result waits, or the format is not the mix. The rate and
    // the output asked for are recorded so that TakePrepared can tell whether the result fits.
    void Prepare(uint32_t rate, uint32_t bits, uint32_t channels) {
        if (m_device || m_preparing.joinable() || m_prepared.tried || !IsMixFormat(rate, bits, channels)) return;
        const bool loopback = m_loopbackRequested;
        try {
            m_preparing = std::thread([this, rate, loopback] { m_prepared = OpenDevice(rate, loopback); });
        } catch (...) {
            return;  // no thread to be had: OpenDigitalDriver opens the device itself
        }
        m_preparedRate = rate;
        m_preparedLoopback = loopback;
    }

    void Shutdown() override {
        // A Shutdown without a Startup is ignored, so the count never goes below 0.
        if (m_starts == 0) return;
        if (--m_starts == 0) CloseEverything();
    }

    // Checks in order that the system is started, that no driver is open and that the format fits.
    // It then takes the prepared device, or opens one here when none was prepared or it was for
    // another rate or output.
    Driver OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) override {
        const std::string args =
            " [" + std::to_string(rate) + ", " + std::to_string(bits) + ", " + std::to_string(channels) + "]";
        if (m_starts == 0) {
            detail::ReportError("sound::OpenDigitalDriver: the sound system is not started" + args);
            return {};
        }
        if (m_device) {
            detail::ReportError("sound::OpenDigitalDriver: a digital driver is already open" + args);
            return {};
        }
        if (!IsMixFormat(rate, bits, channels)) {
            detail::ReportError("sound::OpenDigitalDriver: the mix is 16-bit stereo at 1000 to 192000 Hz" + args);
            return {};
        }
        OpenedDevice opened = TakePrepared(rate);
        if (!opened.tried) opened = OpenDevice(rate, m_loopbackRequested);
        // The render function is kept as the open found it, but Render also needs the device, so
        // it stays unused when none opened.
        m_render = opened.render;
        if (!opened.device) {
            detail::ReportError("sound::OpenDigitalDriver: no audio device opens, so no sound plays" + args);
            return {};
        }
        ALCdevice* device = opened.device;
        ALCcontext* context = opened.context;
        // Without a current context nothing can play, so the device is closed again and no driver
        // is returned.
        if (!context || !alcMakeContextCurrent(context)) {
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            detail::ReportError("sound::OpenDigitalDriver: the audio device refuses a mixing context" + args);
            return {};
        }
        m_device = device;
        m_context = context;
        m_loopbackDevice = m_loopbackRequested;
        // Together with the reference distance and rolloff of 1 that CreateSample sets, 3D samples
        // get quieter in inverse proportion to their distance.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Known only once the context is current; SetPlainSource uses it for the sources made from
        // now on.
        m_directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
        m_driverId = NewId();
        return Driver{m_driverId};
    }

    // Closes the provider first, then every sample, stream and feed while the context is still
    // current, since their sources and buffers belong to it; only then the context and the device.
    // Each loop takes begin() again, because each release erases its entry.
    void CloseDigitalDriver(Driver driver) override {
        if (!m_driverId || driver.id != m_driverId) return;
        CloseProvider(Provider{kProviderId});
        while (!m_samples.empty()) ReleaseSample(Sample{m_samples.begin()->first});
        while (!m_streams.empty()) CloseStream(Stream{m_streams.begin()->first});
        while (!m_feeds.empty()) CloseFeed(Feed{m_feeds.begin()->first});
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
        m_context = nullptr;
        m_device = nullptr;
        m_loopbackDevice = false;
        m_driverId = 0;
    }

    std::vector<ProviderInfo> EnumerateProviders() override {
        return {ProviderInfo{kPositionalProviderName, Provider{kProviderId}}};
    }

    // A provider can be opened only while a driver is open.
    bool OpenProvider(Provider provider) override {
        if (provider.id != kProviderId) {
            detail::ReportError("sound::OpenProvider: no such provider [" + std::to_string(provider.id) + "]");
            return false;
        }
        if (!m_device) {
            detail::ReportError("sound::OpenProvider: no digital driver is open");
            return false;
        }
        m_providerOpen = true;
        return true;
    }

    // Only the positional samples go; plain ones stay. The next iterator is saved before a release
    // erases the current entry. The listener is forgotten as well.
    void CloseProvider(Provider provider) override {
        if (provider.id != kProviderId || !m_providerOpen) return;
        for (auto it = m_samples.begin(); it != m_samples.end();) {
            auto next = std::next(it);
            if (it->second.positional) ReleaseSample(Sample{it->first});
            it = next;
        }
        m_listenerId = 0;
        m_providerOpen = false;
    }

    Listener OpenListener(Provider provider) override {
        if (provider.id != kProviderId || !m_providerOpen) {
            detail::ReportError("sound::OpenListener: the provider is not open");
            return {};
        }
        if (m_listenerId) {
            detail::ReportError("sound::OpenListener: the listener is already open");
            return {};
        }
        // The listener starts at the origin, facing along -z with +y up.
        const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        alListenerfv(AL_ORIENTATION, orientation);
        m_listenerId = NewId();
        return Listener{m_listenerId};
    }

    void CloseListener(Listener listener) override {
        if (m_listenerId && listener.id == m_listenerId) m_listenerId = 0;
    }

    void SetListenerPosition(Listener listener, float x, float y, float z) override {
        if (!m_listenerId || listener.id != m_listenerId) return;
        // z is negated here, in PlaceSource and in SetVelocity alike, so the callers' z axis runs
        // opposite to OpenAL's.
        alListener3f(AL_POSITION, x, y, -z);
        alGetError();  // a position that is not a number is ignored
    }

    void SetListenerOrientation(Listener listener, float frontX, float frontY, float frontZ, float upX, float upY,
                                float upZ) override {
        if (!m_listenerId || listener.id != m_listenerId) return;
        const ALfloat orientation[6] = {frontX, frontY, -frontZ, upX, upY, -upZ};
        alListenerfv(AL_ORIENTATION, orientation);
        alGetError();
    }

    Sample AllocateSample(Driver driver) override {
        if (!m_driverId || driver.id != m_driverId) {
            detail::SetLastError("no digital driver is open");
            return {};
        }
        // The id of a failed CreateSample is the empty handle.
        return CreateSample(false);
    }

    Sample Allocate3DSample(Provider provider) override {
        if (provider.id != kProviderId || !m_providerOpen) {
            detail::SetLastError("the positional provider is not open");
            return {};
        }
        return CreateSample(true);
    }

    void ReleaseSample(Sample sample) override {
        auto it = m_samples.find(sample.id);
        if (it == m_samples.end()) return;
        // The source is stopped and emptied before it and the buffer are deleted.
        Detach(it->second.source);
        alDeleteSources(1, &it->second.source);
        alDeleteBuffers(1, &it->second.buffer);
        m_samples.erase(it);
    }

    // Playback is ended first, so no source holds the buffer while it gets new data. hasImage
    // stays false until the data is taken, so a failed image leaves the sample unable to start.
    bool SetSampleImage(Sample sample, const void* image, uint32_t size) override {
        AlSample* s = Find(sample);
        if (!s) {
            detail::SetLastError("no such sample");
            return false;
        }
        EndSample(sample);
        s->hasImage = false;
        // A new image starts a 3D sample at rest.
        if (s->positional) SetVelocity(*s, 0.0f, 0.0f, 0.0f);
        detail::PcmView view;
        if (!detail::ParsePcmImage(image, size, &view)) return false;
        // 3D sources are positioned as mono only; plain ones play a mono image in both channels.
        const bool mono = s->positional;
        std::vector<int16_t> samples = detail::ToPcm16(view, mono);
        // Each mono sample is written twice: [a, b] becomes [a, a, b, b].
        if (!mono && view.channels == 1) {
            std::vector<int16_t> both(samples.size() * 2);
            for (size_t i = 0; i < samples.size(); ++i) both[2 * i] = both[2 * i + 1] = samples[i];
            samples.swap(both);
        }
        // Old errors are cleared so that the check below sees only this upload's.
        alGetError();
        alBufferData(s->buffer, mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), static_cast<ALsizei>(view.rate));
        if (alGetError() != AL_NO_ERROR) {
            detail::SetLastError("OpenAL refuses the sound data");
            return false;
        }
        s->hasImage = true;
        return true;
    }

    void SetSampleLoopCount(Sample sample, uint32_t loops) override {
        if (AlSample* s = Find(sample)) s->loops = loops;
    }

    // loops of 0 plays the attached buffer with OpenAL's looping. Otherwise the same buffer is
    // queued once per pass, at most kQueuedLoops times: 100 loops queue 64 passes and leave 36 for
    // RefillSample.
    void StartSample(Sample sample) override {
        AlSample* s = Find(sample);
        if (!s || !s->hasImage) return;
        Detach(s->source);
        if (s->loops == 0) {
            alSourcei(s->source, AL_LOOPING, AL_TRUE);
            alSourcei(s->source, AL_BUFFER, static_cast<ALint>(s->buffer));
            s->loopsToQueue = 0;
        } else {
            alSourcei(s->source, AL_LOOPING, AL_FALSE);
            const uint32_t queued = std::min(s->loops, kQueuedLoops);
            const std::vector<ALuint> passes(queued, s->buffer);
            alSourceQueueBuffers(s->source, static_cast<ALsizei>(queued), passes.data());
            s->loopsToQueue = s->loops - queued;
        }
        alSourcePlay(s->source);
        s->started = true;
        s->paused = false;
    }

    void StopSample(Sample sample) override {
        AlSample* s = Find(sample);
        // Stopping pauses the source, so ResumeSample can go on from where it stopped; a sample
        // that is not playing is left as it is.
        if (!s || GetSampleStatus(sample) != Status::Playing) return;
        alSourcePause(s->source);
        s->paused = true;
    }

    void ResumeSample(Sample sample) override {
        AlSample* s = Find(sample);
        if (!s || !s->paused) return;
        s->paused = false;
        // A sample can count as playing with its source already stopped (passes still to queue);
        // the pause had no effect on that source, so RefillSample queues more and plays it.
        if (SourceState(s->source) == AL_PAUSED)
            alSourcePlay(s->source);
        else
            RefillSample(*s);
    }

    void EndSample(Sample sample) override {
        AlSample* s = Find(sample);
        if (!s) return;
        Detach(s->source);
        s->started = false;
        s->paused = false;
        s->loopsToQueue = 0;
    }

    float GetSampleVolume(Sample sample) override {
        const AlSample* s = Find(sample);
        return s ? s->volume : 0.0f;
    }

    void SetSampleVolume(Sample sample, float volume) override {
        AlSample* s = Find(sample);
        if (!s) return;
        // The clamped volume is kept for GetSampleVolume and given to the source as its gain.
        s->volume = ClampVolume(volume);
        alSourcef(s->source, AL_GAIN, s->volume);
    }

    Status GetSampleStatus(Sample sample) override {
        const AlSample* s = Find(sample);
        if (!s) return Status::Invalid;
        if (!s->started) return Status::Done;
        if (s->paused) return Status::Paused;
        // A source that ran out of queued passes before Update queued more is still playing.
        if (SourceState(s->source) == AL_PLAYING || s->loopsToQueue > 0) return Status::Playing;
        return Status::Done;
    }

    void SetSamplePosition(Sample sample, float x, float y, float z) override {
        AlSample* s = Find(sample);
        // Plain samples play at the listener and ignore positions.
        if (!s || !s->positional) return;
        s->motion.position[0] = x;
        s->motion.position[1] = y;
        s->motion.position[2] = z;
        PlaceSource(*s);
    }

    void SetSampleVelocity(Sample sample, float x, float y, float z) override {
        AlSample* s = Find(sample);
        if (s && s->positional) SetVelocity(*s, x, y, z);
    }

    Stream OpenStream(Driver driver, const char* name) override {
        const std::string shown = name ? name : "";
        if (!m_driverId || driver.id != m_driverId) {
            detail::ReportError("sound::OpenStream: no digital driver is open [" + shown + "]");
            return {};
        }
        // A name that cannot be opened and a file that does not decode both leave their reason in
        // LastError, which the report includes.
        std::unique_ptr<detail::CallbackSource> file = detail::CallbackSource::Open(name);
        std::unique_ptr<detail::Decoder> decoder = file ? detail::Decoder::Open(std::move(file)) : nullptr;
        if (!decoder) {
            detail::ReportError(std::string("sound::OpenStream: ") + LastError() + " [" + shown + "]");
            return {};
        }
        AlStream stream;
        alGetError();
        // If no source can be made the decoder is freed along with the local stream; if the
        // buffers fail the source is deleted too.
        alGenSources(1, &stream.source);
        if (alGetError() != AL_NO_ERROR) {
            detail::ReportError("sound::OpenStream: OpenAL has no source left [" + shown + "]");
            return {};
        }
        alGenBuffers(kStreamBuffers, stream.buffers);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &stream.source);
            detail::ReportError("sound::OpenStream: OpenAL has no buffer left [" + shown + "]");
            return {};
        }
        SetPlainSource(stream.source);
        stream.decoder = std::move(decoder);
        const uint32_t id = NewId();
        // The stream is moved into the map, and the decoder with it, only once every OpenAL object
        // exists.
        m_streams.emplace(id, std::move(stream));
        return Stream{id};
    }

    void CloseStream(Stream stream) override {
        auto it = m_streams.find(stream.id);
        if (it == m_streams.end()) return;
        Detach(it->second.source);
        alDeleteSources(1, &it->second.source);
        alDeleteBuffers(kStreamBuffers, it->second.buffers);
        m_streams.erase(it);
    }

    void SetStreamLoopCount(Stream stream, uint32_t loops) override {
        if (AlStream* s = FindStream(stream)) s->loops = loops;
    }

    // The source is emptied before all buffers are marked idle, so none of them is still queued. A
    // failed rewind marks the stream finished at once. The first fill decodes up to one chunk per
    // buffer, and the source plays only when something was queued.
    void StartStream(Stream stream) override {
        AlStream* s = FindStream(stream);
        if (!s) return;
        Detach(s->source);
        s->idle.assign(std::begin(s->buffers), std::end(s->buffers));
        s->loopsPlayed = 0;
        s->framesThisPass = 0;
        s->started = true;
        s->paused = false;
        s->finished = !s->decoder->Rewind();
        FillStream(*s);
        if (QueuedCount(s->source) > 0) alSourcePlay(s->source);
    }

    void PauseStream(Stream stream, bool pause) override {
        AlStream* s = FindStream(stream);
        if (!s || !s->started) return;
        if (pause && !s->paused) {
            s->paused = true;
            alSourcePause(s->source);
        } else if (!pause && s->paused) {
            s->paused = false;
            if (SourceState(s->source) == AL_PAUSED)
                alSourcePlay(s->source);
            else
                RefillStream(*s);
        }
    }

    void GetStreamVolumeLevels(Stream stream, float* left, float* right) override {
        const AlStream* s = FindStream(stream);
        if (left) *left = s ? s->left : 0.0f;
        if (right) *right = s ? s->right : 0.0f;
    }

    // The gain is the louder side, and DecodeChunk scales the other side by its share: left 0.5
    // and right 1.0 give gain 1.0 and left samples times 0.5. Chunks already queued keep their old
    // balance.
    void SetStreamVolumeLevels(Stream stream, float left, float right) override {
        AlStream* s = FindStream(stream);
        if (!s) return;
        s->left = ClampVolume(left);
        s->right = ClampVolume(right);
        alSourcef(s->source, AL_GAIN, std::max(s->left, s->right));
    }

    Status GetStreamStatus(Stream stream) override {
        const AlStream* s = FindStream(stream);
        if (!s) return Status::Invalid;
        if (!s->started) return Status::Done;
        if (s->paused) return Status::Paused;
        // A stream still counts as playing while decoding is not finished, even if its source ran
        // dry before the next Update.
        if (SourceState(s->source) == AL_PLAYING || !s->finished) return Status::Playing;
        return Status::Done;
    }

    Feed OpenFeed(Driver driver, uint32_t rate, uint32_t channels) override {
        if (!m_driverId || driver.id != m_driverId) {
            detail::SetLastError("no digital driver is open");
            return {};
        }
        if (!detail::CheckFeedFormat(rate, channels)) return {};
        AlFeed feed;
        alGetError();
        alGenSources(1, &feed.source);
        if (alGetError() != AL_NO_ERROR) {
            detail::SetLastError("OpenAL has no source left");
            return {};
        }
        SetPlainSource(feed.source);
        // Feeds use 16-bit samples: mono or stereo after the checked channel count.
        feed.format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        feed.rate = rate;
        feed.channels = channels;
        const uint32_t id = NewId();
        m_feeds.emplace(id, std::move(feed));
        return Feed{id};
    }

    void CloseFeed(Feed feed) override {
        auto it = m_feeds.find(feed.id);
        if (it == m_feeds.end()) return;
        AlFeed& f = it->second;
        Detach(f.source);
        alDeleteSources(1, &f.source);
        // The queued buffers are taken off along with the source and deleted together with the
        // idle ones.
        for (const auto& [buffer, frames] : f.queued) f.idle.push_back(buffer);
        if (!f.idle.empty()) alDeleteBuffers(static_cast<ALsizei>(f.idle.size()), f.idle.data());
        m_feeds.erase(it);
    }

    bool QueueFeed(Feed feed, const int16_t* samples, uint32_t frames) override {
        AlFeed* f = FindFeed(feed);
        if (!f) {
            detail::SetLastError("no such feed");
            return false;
        }
        // Played pieces come off first, so they count neither against the kMaxFeedPieces limit nor
        // as waiting, and their buffers can be reused.
        ReclaimFeed(*f);
        if (!detail::CheckFeedPiece(samples, frames, f->queued.size())) return false;
        alGetError();
        ALuint buffer = 0;
        if (f->idle.empty()) {
            alGenBuffers(1, &buffer);
        } else {
            buffer = f->idle.back();
            f->idle.pop_back();
        }
        alBufferData(buffer, f->format, samples, static_cast<ALsizei>(frames * f->channels * sizeof(int16_t)),
                     static_cast<ALsizei>(f->rate));
        // The buffer is queued only if its data was taken; the check after it catches a failure of
        // either call, and the buffer is then deleted.
        if (alGetError() == AL_NO_ERROR) alSourceQueueBuffers(f->source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            if (buffer) alDeleteBuffers(1, &buffer);
            detail::SetLastError("OpenAL refuses the sound data");
            return false;
        }
        f->queued.emplace_back(buffer, frames);
        // A started feed whose source stopped, because it ran out of pieces, goes on with this
        // one.
        if (f->started && SourceState(f->source) != AL_PLAYING) Restart(*f, buffer);
        return true;
    }

    void StartFeed(Feed feed) override {
        AlFeed* f = FindFeed(feed);
        // Starting twice is ignored. A feed started with nothing queued plays from its first
        // piece, through Restart in QueueFeed.
        if (!f || f->started) return;
        f->started = true;
        if (!f->queued.empty()) alSourcePlay(f->source);
    }

    uint64_t GetFeedPlayedFrames(Feed feed) override {
        AlFeed* f = FindFeed(feed);
        if (!f) return 0;
        ReclaimFeed(*f);
        ALint offset = 0;
        // Played pieces are taken off first, so the source's offset counts frames within the piece
        // now playing; a source that is not playing adds nothing.
        if (SourceState(f->source) == AL_PLAYING) alGetSourcei(f->source, AL_SAMPLE_OFFSET, &offset);
        return f->heard + static_cast<uint64_t>(std::max(offset, 0));
    }

    // Queues further passes of the counted samples and further chunks of the streams. It then
    // moves each 3D sample by its velocity, with one clock reading for all of them.
    void Update() override {
        for (auto& [id, sample] : m_samples) RefillSample(sample);
        for (auto& [id, stream] : m_streams) RefillStream(stream);
        const uint32_t now = os::GetMilliseconds();
        for (auto& [id, sample] : m_samples)
            if (sample.motion.Advance(now)) PlaceSource(sample);
    }

private:
    // Ids are never 0, which is the empty handle; after a wrap, 0 is skipped. Samples, streams,
    // feeds, the driver and the listener share one counter.
    uint32_t NewId() {
        if (++m_lastId == 0) ++m_lastId;
        return m_lastId;
    }

    AlSample* Find(Sample sample) {
        auto it = m_samples.find(sample.id);
        return it == m_samples.end() ? nullptr : &it->second;
    }

    AlStream* FindStream(Stream stream) {
        auto it = m_streams.find(stream.id);
        return it == m_streams.end() ? nullptr : &it->second;
    }

    AlFeed* FindFeed(Feed feed) {
        auto it = m_feeds.find(feed.id);
        return it == m_feeds.end() ? nullptr : &it->second;
    }

    // Takes the pieces the feed has played off its queue and counts them heard.
    static void ReclaimFeed(AlFeed& f) {
        for (ALuint buffer : UnqueueProcessed(f.source)) {
            if (f.queued.empty()) break;
            f.heard += f.queued.front().second;
            f.queued.pop_front();
            f.idle.push_back(buffer);
        }
    }

    // A feed that ran dry stopped; it goes on with its newest piece. A stopped source counts
    // its whole queue as played, that piece too, and would play it all again from the start:
    // what came before the piece is taken off as heard, the piece queued again.
    static void Restart(AlFeed& f, ALuint newest) {
        std::vector<ALuint> done = UnqueueProcessed(f.source);
        const bool newestTaken = !done.empty() && done.back() == newest;
        if (newestTaken) done.pop_back();
        for (ALuint buffer : done) {
            if (f.queued.size() <= 1) break;
            f.heard += f.queued.front().second;
            f.queued.pop_front();
            f.idle.push_back(buffer);
        }
        if (newestTaken) alSourceQueueBuffers(f.source, 1, &newest);
        alSourcePlay(f.source);
    }

    static void PlaceSource(const AlSample& s) {
        const float* p = s.motion.position;
        alSource3f(s.source, AL_POSITION, p[0], p[1], -p[2]);
        // z is negated as for the listener.
        alGetError();  // a position that is not a number is ignored
    }

    // Motion keeps the velocity per millisecond for Advance, and OpenAL gets it per second for the
    // Doppler effect: 0.002 units per millisecond becomes 2 units per second.
    static void SetVelocity(AlSample& s, float x, float y, float z) {
        s.motion.SetVelocity(x, y, z, os::GetMilliseconds());
        const float* v = s.motion.velocity;
        alSource3f(s.source, AL_VELOCITY, v[0] * kMillisecondsPerSecond, v[1] * kMillisecondsPerSecond,
                   -v[2] * kMillisecondsPerSecond);
    }

    // A source that plays at the listener with its channels as they are.
    void SetPlainSource(ALuint source) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        if (m_directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }

    // Plain samples are set up like streams and feeds. 3D ones are absolute, with a reference
    // distance and rolloff of 1 and no maximum distance, so the gain is 1/d from distance 1 on: a
    // quarter at distance 4. The sample is copied into the map under a new id.
    Sample CreateSample(bool positional) {
        AlSample sample;
        sample.positional = positional;
        alGetError();
        alGenSources(1, &sample.source);
        if (alGetError() != AL_NO_ERROR) {
            detail::ReportError("sound::AllocateSample: OpenAL has no source left");
            return {};
        }
        alGenBuffers(1, &sample.buffer);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &sample.source);
            detail::ReportError("sound::AllocateSample: OpenAL has no buffer left");
            return {};
        }
        if (positional) {
            alSourcei(sample.source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(sample.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(sample.source, AL_REFERENCE_DISTANCE, 1.0f);
            alSourcef(sample.source, AL_ROLLOFF_FACTOR, 1.0f);
            alSourcef(sample.source, AL_MAX_DISTANCE, FLT_MAX);
        } else {
            SetPlainSource(sample.source);
        }
        const uint32_t id = NewId();
        m_samples.emplace(id, sample);
        return Sample{id};
    }

    // Queues more passes of a sample that loops a counted number of times.
    void RefillSample(AlSample& s) {
        if (!s.started || s.paused || s.loopsToQueue == 0) return;
        const std::vector<ALuint> played = UnqueueProcessed(s.source);
        const uint32_t queued = std::min(static_cast<uint32_t>(played.size()), s.loopsToQueue);
        if (queued > 0) {
            alSourceQueueBuffers(s.source, static_cast<ALsizei>(queued), played.data());
            s.loopsToQueue -= queued;
        }
        if (SourceState(s.source) != AL_PLAYING && QueuedCount(s.source) > 0) alSourcePlay(s.source);
    }

    // A paused stream is not refilled, so its queue is not restarted behind the pause.
    void RefillStream(AlStream& s) {
        if (!s.started || s.paused) return;
        FillStream(s);
        if (SourceState(s.source) != AL_PLAYING && QueuedCount(s.source) > 0) alSourcePlay(s.source);
    }

    // Decodes into every buffer the source has finished with and queues them.
    void FillStream(AlStream& s) {
        for (ALuint buffer : UnqueueProcessed(s.source)) s.idle.push_back(buffer);
        while (!s.idle.empty() && !s.finished) {
            const uint32_t frames = DecodeChunk(s);
            if (frames == 0) break;
            const ALuint buffer = s.idle.back();
            alBufferData(buffer, AL_FORMAT_STEREO16, s.stereo.data(),
                         static_cast<ALsizei>(frames * 2 * sizeof(int16_t)), static_cast<ALsizei>(s.decoder->Rate()));
            alSourceQueueBuffers(s.source, 1, &buffer);
            s.idle.pop_back();
        }
    }

    // A quarter second of the stream, across loop ends, as stereo at the stream's balance.
    uint32_t DecodeChunk(AlStream& s) {
        const uint32_t channels = s.decoder->Channels();
        const uint32_t wanted = std::max<uint32_t>(1, s.decoder->Rate() / kStreamBuffersPerSecond);
        s.decoded.resize(static_cast<size_t>(wanted) * channels);
        uint32_t got = 0;
        while (got < wanted && !s.finished) {
            const uint32_t frames =
                s.decoder->Read(s.decoded.data() + static_cast<size_t>(got) * channels, wanted - got);
            if (frames > 0) {
                got += frames;
                s.framesThisPass += frames;
                continue;
            }
            // The end of one pass: another, unless that was the last or it held no sound.
            const bool lastPass = s.loops != 0 && ++s.loopsPlayed >= s.loops;
            if (lastPass || s.framesThisPass == 0 || !s.decoder->Rewind()) {
                s.finished = true;
                break;
            }
            s.framesThisPass = 0;
        }
        const float loudest = std::max(s.left, s.right);
        const float leftScale = loudest > 0.0f ? s.left / loudest : 1.0f;
        const float rightScale = loudest > 0.0f ? s.right / loudest : 1.0f;
        s.stereo.resize(static_cast<size_t>(got) * 2);
        for (uint32_t i = 0; i < got; ++i) {
            const int16_t left = s.decoded[static_cast<size_t>(i) * channels];
            // The last channel is the right one: channel 1 in stereo, and the single channel again
            // in mono, so mono plays in both channels.
            const int16_t right = s.decoded[static_cast<size_t>(i) * channels + channels - 1];
            // Both scales are at most 1, so scaling only makes samples quieter and never
            // overflows.
            s.stereo[2 * i] = static_cast<int16_t>(left * leftScale);
            s.stereo[2 * i + 1] = static_cast<int16_t>(right * rightScale);
        }
        return got;
    }

    // Closes the driver, then any device Prepare opened that no driver took. TakePrepared also
    // joins the worker, which must happen before a std::thread that can still be joined is
    // destroyed.
    void CloseEverything() {
        if (m_driverId) CloseDigitalDriver(Driver{m_driverId});
        OpenedDevice unused = TakePrepared(m_preparedRate);
        if (unused.context) alcDestroyContext(unused.context);
        if (unused.device) alcCloseDevice(unused.device);
    }

    // What the worker of Prepare opened, once it has finished; nothing tried when it opened for
    // another rate or output than asked now, which it then closes.
    OpenedDevice TakePrepared(uint32_t rate) {
        if (m_preparing.joinable()) m_preparing.join();
        OpenedDevice prepared = m_prepared;
        m_prepared = {};
        if (prepared.tried && (rate != m_preparedRate || m_loopbackRequested != m_preparedLoopback)) {
            if (prepared.context) alcDestroyContext(prepared.context);
            if (prepared.device) alcCloseDevice(prepared.device);
            prepared = {};
        }
        return prepared;
    }

    // The number of Startup calls not yet matched by a Shutdown.
    int m_starts = 0;
    // The output the next device opens with; SetLoopbackOutput sets it at any time, and it reaches
    // only devices opened afterwards.
    bool m_loopbackRequested = false;
    // Prepare's worker and what it opened (read only after it was joined).
    std::thread m_preparing;
    OpenedDevice m_prepared;
    uint32_t m_preparedRate = 0;
    bool m_preparedLoopback = false;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    // Whether the open device is the loopback one; Render needs it.
    bool m_loopbackDevice = false;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
    bool m_directChannels = false;
    // 0 while no driver is open; the sample, stream and feed calls check it.
    uint32_t m_driverId = 0;
    bool m_providerOpen = false;
    uint32_t m_listenerId = 0;
    uint32_t m_lastId = 0;
    std::map<uint32_t, AlSample> m_samples;
    std::map<uint32_t, AlStream> m_streams;
    std::map<uint32_t, AlFeed> m_feeds;
};

// A function-local static, made on first use and destroyed at exit, which closes everything still
// open.
OpenALSystem& TheOpenALSystem() {
    static OpenALSystem system;
    return system;
}

// A replacement system set through SetSystem; while it is null the OpenAL system is used.
System* g_system = nullptr;

}  // namespace

System& GetSystem() { return g_system ? *g_system : TheOpenALSystem(); }

void SetSystem(System* system) { g_system = system; }

// Preparing is only for the OpenAL system, so it is skipped while a replacement is set.
void PrepareDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) {
    if (!g_system) TheOpenALSystem().Prepare(rate, bits, channels);
}

// Applies to the next device opened; a device already prepared for the other output is closed by
// TakePrepared.
void SetLoopbackOutput(bool loopback) { TheOpenALSystem().SetLoopback(loopback); }

bool RenderLoopback(int16_t* frames, uint32_t frameCount) { return TheOpenALSystem().Render(frames, frameCount); }

}  // namespace sound
