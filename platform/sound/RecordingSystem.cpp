// A sound system that plays nothing and writes down every call, for the tests above this layer.
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/os/Clock.h"
#include "platform/sound/SoundLocal.h"

namespace sound {
namespace {

// The only provider id this system hands out; OpenProvider, CloseProvider, OpenListener and
// Allocate3DSample turn down any other id.
constexpr uint32_t kProviderId = 1;

// Pins a volume into [0, 1]: 1.5 gives 1, -0.2 gives 0, and 0.4 stays 0.4. NaN fails the >= test,
// so it becomes 0.
float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }

// Formats with %g so logged lines stay short. For example, 0.5 prints as "0.5", 1.0 as "1" and
// 1e-7 as "1e-07". A 32-byte buffer holds any %g output of a double.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Status starts as Done, so a newly allocated sample reads as finished until StartSample finds an
// image and sets it to Playing.
struct RecordedSample {
    bool positional = false;
    bool hasImage = false;
    uint32_t loops = 1;
    float volume = 1.0f;
    detail::Motion motion;
    Status status = Status::Done;
};

// The stream owns its decoder, so erasing its map entry in CloseStream or CloseAll destroys the
// decoder too.
struct RecordedStream {
    std::unique_ptr<detail::Decoder> decoder;
    uint32_t loops = 1;
    float left = 1.0f;
    float right = 1.0f;
    Status status = Status::Done;
};

// Queued samples only ever accumulate, interleaved by channel, so a test can read back everything
// that was queued.
struct RecordedFeed {
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    bool started = false;
    bool closed = false;     // kept for GetFeedSamples
    uint32_t startedAt = 0;  // os::GetMilliseconds
};

}  // namespace

// Driver, listener, sample, stream and feed ids all come from one counter, so handles of different
// kinds never share an id until the counter wraps.
struct RecordingSystem::State {
    // Counts Startup calls not yet matched by Shutdown; OpenDigitalDriver refuses to open while it
    // is zero.
    int starts = 0;
    // Zero means no driver is open; the listener field uses zero the same way, matching the zero
    // handle that failed opens return.
    uint32_t driver = 0;
    bool providerOpen = false;
    uint32_t listener = 0;
    uint32_t lastId = 0;
    std::map<uint32_t, RecordedSample> samples;
    std::map<uint32_t, RecordedStream> streams;
    std::map<uint32_t, RecordedFeed> feeds;
    double feedSpeed = 1.0;
    // Holds one line per recorded call, in call order. Getters and the test hooks (FinishSample,
    // SetFeedSpeed, the Get calls) add nothing.
    std::vector<std::string> calls;

    // Pre-increments and skips 0 on wrap, because 0 is the failure handle: after 0xFFFFFFFF the
    // next id is 1.
    uint32_t NewId() {
        if (++lastId == 0) ++lastId;
        return lastId;
    }
    void Record(std::string line) { calls.push_back(std::move(line)); }
    // The pointer refers into a std::map node, so it survives later insertions but not an erase of
    // that id.
    RecordedSample* FindSample(Sample sample) {
        auto it = samples.find(sample.id);
        return it == samples.end() ? nullptr : &it->second;
    }
    RecordedStream* FindStream(Stream stream) {
        auto it = streams.find(stream.id);
        return it == streams.end() ? nullptr : &it->second;
    }
    // Once a feed is closed, every feed call that goes through here treats it as missing.
    // GetFeedSamples searches the map directly, so it can still read the feed.
    RecordedFeed* FindFeed(Feed feed) {
        auto it = feeds.find(feed.id);
        return it == feeds.end() || it->second.closed ? nullptr : &it->second;
    }
    // lastId and the call log are left alone, so ids are not reused after a close and the log
    // keeps the history.
    void CloseAll() {
        samples.clear();
        streams.clear();
        feeds.clear();
        providerOpen = false;
        listener = 0;
        driver = 0;
    }
};

RecordingSystem::RecordingSystem() : m_state(std::make_unique<State>()) {}
RecordingSystem::~RecordingSystem() = default;

// The reference stays valid for the system's lifetime. Iterators taken from it can go stale once
// another call is recorded.
const std::vector<std::string>& RecordingSystem::Calls() const { return m_state->calls; }
void RecordingSystem::ClearCalls() { m_state->calls.clear(); }

// Stands in for a sample running out, without logging. A status of Invalid is left as it is.
void RecordingSystem::FinishSample(Sample sample) {
    RecordedSample* s = m_state->FindSample(sample);
    if (s && s->status != Status::Invalid) s->status = Status::Done;
}

void RecordingSystem::FinishStream(Stream stream) {
    if (RecordedStream* s = m_state->FindStream(stream)) s->status = Status::Done;
}

// Reads the map directly and returns 0 for an unknown id; nothing is logged.
uint32_t RecordingSystem::GetSampleLoopCount(Sample sample) const {
    auto it = m_state->samples.find(sample.id);
    return it == m_state->samples.end() ? 0 : it->second.loops;
}

// An unknown id yields the origin. All three out pointers are written unconditionally, so none may
// be null.
void RecordingSystem::GetSamplePosition(Sample sample, float* x, float* y, float* z) const {
    auto it = m_state->samples.find(sample.id);
    const float* position = it == m_state->samples.end() ? nullptr : it->second.motion.position;
    *x = position ? position[0] : 0.0f;
    *y = position ? position[1] : 0.0f;
    *z = position ? position[2] : 0.0f;
}

void RecordingSystem::Startup() {
    m_state->Record("Startup");
    ++m_state->starts;
}

void RecordingSystem::Shutdown() {
    m_state->Record("Shutdown");
    // Shutdown without a Startup only logs. Otherwise only the call that brings the count to zero
    // closes everything: after Startup, Startup, Shutdown the state remains, and a second Shutdown
    // clears it.
    if (m_state->starts == 0 || --m_state->starts > 0) return;
    m_state->CloseAll();
}

Driver RecordingSystem::OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) {
    m_state->Record("OpenDigitalDriver " + std::to_string(rate) + " " + std::to_string(bits) + " " +
                    std::to_string(channels));
    // Opens only when started, with no driver already open, 16-bit stereo and a rate inside
    // kMinRate..kMaxRate. A second open fails because driver is nonzero.
    if (m_state->starts == 0 || m_state->driver || bits != 16 || channels != 2 || rate < detail::kMinRate ||
        rate > detail::kMaxRate) {
        detail::SetLastError("the digital driver does not open");
        return {};
    }
    m_state->driver = m_state->NewId();
    return Driver{m_state->driver};
}

void RecordingSystem::CloseDigitalDriver(Driver driver) {
    m_state->Record("CloseDigitalDriver " + std::to_string(driver.id));
    // Closing the current driver drops everything, as the last Shutdown does. A stale or zero id
    // is logged and ignored.
    if (!m_state->driver || driver.id != m_state->driver) return;
    m_state->CloseAll();
}

std::vector<ProviderInfo> RecordingSystem::EnumerateProviders() {
    m_state->Record("EnumerateProviders");
    return {ProviderInfo{kPositionalProviderName, Provider{kProviderId}}};
}

bool RecordingSystem::OpenProvider(Provider provider) {
    m_state->Record("OpenProvider " + std::to_string(provider.id));
    // The provider needs an open digital driver as well as the right id.
    if (provider.id != kProviderId || !m_state->driver) {
        detail::SetLastError("the provider does not open");
        return false;
    }
    m_state->providerOpen = true;
    return true;
}

void RecordingSystem::CloseProvider(Provider provider) {
    m_state->Record("CloseProvider " + std::to_string(provider.id));
    if (provider.id != kProviderId || !m_state->providerOpen) return;
    // Only positional samples and the listener go; samples from AllocateSample survive the
    // provider closing.
    std::erase_if(m_state->samples, [](const auto& entry) { return entry.second.positional; });
    m_state->listener = 0;
    m_state->providerOpen = false;
}

Listener RecordingSystem::OpenListener(Provider provider) {
    m_state->Record("OpenListener " + std::to_string(provider.id));
    // One listener at a time: a second OpenListener returns the zero handle until CloseListener
    // clears the first.
    if (provider.id != kProviderId || !m_state->providerOpen || m_state->listener) return {};
    m_state->listener = m_state->NewId();
    return Listener{m_state->listener};
}

void RecordingSystem::CloseListener(Listener listener) {
    m_state->Record("CloseListener " + std::to_string(listener.id));
    if (m_state->listener && listener.id == m_state->listener) m_state->listener = 0;
}

// The listener's position and orientation are only logged, never stored, and the listener id is
// not checked.
void RecordingSystem::SetListenerPosition(Listener listener, float x, float y, float z) {
    m_state->Record("SetListenerPosition " + std::to_string(listener.id) + " " + Number(x) + " " + Number(y) + " " +
                    Number(z));
}

void RecordingSystem::SetListenerOrientation(Listener listener, float frontX, float frontY, float frontZ, float upX,
                                             float upY, float upZ) {
    m_state->Record("SetListenerOrientation " + std::to_string(listener.id) + " " + Number(frontX) + " " +
                    Number(frontY) + " " + Number(frontZ) + " " + Number(upX) + " " + Number(upY) + " " + Number(upZ));
}

Sample RecordingSystem::AllocateSample(Driver driver) {
    m_state->Record("AllocateSample " + std::to_string(driver.id));
    if (!m_state->driver || driver.id != m_state->driver) return {};
    const uint32_t id = m_state->NewId();
    // Assigning a fresh record gives it the default state: not positional, no image, one loop,
    // full volume, Done.
    m_state->samples[id] = RecordedSample{};
    return Sample{id};
}

Sample RecordingSystem::Allocate3DSample(Provider provider) {
    m_state->Record("Allocate3DSample " + std::to_string(provider.id));
    if (provider.id != kProviderId || !m_state->providerOpen) return {};
    const uint32_t id = m_state->NewId();
    // operator[] default-constructs the record before it is marked positional.
    m_state->samples[id].positional = true;
    return Sample{id};
}

void RecordingSystem::ReleaseSample(Sample sample) {
    m_state->Record("ReleaseSample " + std::to_string(sample.id));
    // Erasing an unknown id does nothing, but the call is still logged.
    m_state->samples.erase(sample.id);
}

// Only the image size is logged. Status resets to Done even while playing, and positional samples
// have their velocity zeroed at the current time.
bool RecordingSystem::SetSampleImage(Sample sample, const void* image, uint32_t size) {
    m_state->Record("SetSampleImage " + std::to_string(sample.id) + " " + std::to_string(size));
    RecordedSample* s = m_state->FindSample(sample);
    if (!s) {
        detail::SetLastError("no such sample");
        return false;
    }
    s->status = Status::Done;
    if (s->positional) s->motion.SetVelocity(0.0f, 0.0f, 0.0f, os::GetMilliseconds());
    detail::PcmView view;
    // The parsed view is discarded; only success counts. A bad image also clears the flag left by
    // an earlier good one.
    s->hasImage = detail::ParsePcmImage(image, size, &view);
    return s->hasImage;
}

void RecordingSystem::SetSampleLoopCount(Sample sample, uint32_t loops) {
    m_state->Record("SetSampleLoopCount " + std::to_string(sample.id) + " " + std::to_string(loops));
    if (RecordedSample* s = m_state->FindSample(sample)) s->loops = loops;
}

void RecordingSystem::StartSample(Sample sample) {
    m_state->Record("StartSample " + std::to_string(sample.id));
    RecordedSample* s = m_state->FindSample(sample);
    // With an image, any status becomes Playing, including Paused; without one, nothing changes.
    if (s && s->hasImage) s->status = Status::Playing;
}

void RecordingSystem::StopSample(Sample sample) {
    m_state->Record("StopSample " + std::to_string(sample.id));
    RecordedSample* s = m_state->FindSample(sample);
    // Stop only pauses a sample that is playing, and ResumeSample below only restarts one that is
    // paused.
    if (s && s->status == Status::Playing) s->status = Status::Paused;
}

void RecordingSystem::ResumeSample(Sample sample) {
    m_state->Record("ResumeSample " + std::to_string(sample.id));
    RecordedSample* s = m_state->FindSample(sample);
    if (s && s->status == Status::Paused) s->status = Status::Playing;
}

void RecordingSystem::EndSample(Sample sample) {
    m_state->Record("EndSample " + std::to_string(sample.id));
    if (RecordedSample* s = m_state->FindSample(sample)) s->status = Status::Done;
}

float RecordingSystem::GetSampleVolume(Sample sample) {
    const RecordedSample* s = m_state->FindSample(sample);
    return s ? s->volume : 0.0f;
}

void RecordingSystem::SetSampleVolume(Sample sample, float volume) {
    m_state->Record("SetSampleVolume " + std::to_string(sample.id) + " " + Number(volume));
    // The log keeps the raw value but the stored value is clamped: SetSampleVolume(2) logs "2",
    // and GetSampleVolume then returns 1.
    if (RecordedSample* s = m_state->FindSample(sample)) s->volume = ClampVolume(volume);
}

Status RecordingSystem::GetSampleStatus(Sample sample) {
    const RecordedSample* s = m_state->FindSample(sample);
    return s ? s->status : Status::Invalid;
}

void RecordingSystem::SetSamplePosition(Sample sample, float x, float y, float z) {
    m_state->Record("SetSamplePosition " + std::to_string(sample.id) + " " + Number(x) + " " + Number(y) + " " +
                    Number(z));
    RecordedSample* s = m_state->FindSample(sample);
    // Non-positional samples keep their position, though the call is still logged.
    if (!s || !s->positional) return;
    s->motion.position[0] = x;
    s->motion.position[1] = y;
    s->motion.position[2] = z;
}

void RecordingSystem::SetSampleVelocity(Sample sample, float x, float y, float z) {
    m_state->Record("SetSampleVelocity " + std::to_string(sample.id) + " " + Number(x) + " " + Number(y) + " " +
                    Number(z));
    RecordedSample* s = m_state->FindSample(sample);
    // The velocity is stamped with the current time, which the Advance calls in Update then work
    // from.
    if (s && s->positional) s->motion.SetVelocity(x, y, z, os::GetMilliseconds());
}

Stream RecordingSystem::OpenStream(Driver driver, const char* name) {
    // A null name is logged as an empty string.
    m_state->Record("OpenStream " + std::to_string(driver.id) + " " + (name ? name : ""));
    if (!m_state->driver || driver.id != m_state->driver) {
        detail::SetLastError("no digital driver is open");
        return {};
    }
    std::unique_ptr<detail::CallbackSource> file = detail::CallbackSource::Open(name);
    std::unique_ptr<detail::Decoder> decoder = file ? detail::Decoder::Open(std::move(file)) : nullptr;
    // If the file or the decoder fails to open, the zero handle comes back and this function sets
    // no error of its own.
    if (!decoder) return {};
    // The id is taken only after decoding succeeds, so failed opens use up no ids.
    const uint32_t id = m_state->NewId();
    m_state->streams[id].decoder = std::move(decoder);
    return Stream{id};
}

void RecordingSystem::CloseStream(Stream stream) {
    m_state->Record("CloseStream " + std::to_string(stream.id));
    m_state->streams.erase(stream.id);
}

void RecordingSystem::SetStreamLoopCount(Stream stream, uint32_t loops) {
    m_state->Record("SetStreamLoopCount " + std::to_string(stream.id) + " " + std::to_string(loops));
    if (RecordedStream* s = m_state->FindStream(stream)) s->loops = loops;
}

void RecordingSystem::StartStream(Stream stream) {
    m_state->Record("StartStream " + std::to_string(stream.id));
    // Any status becomes Playing, including Done and Paused.
    if (RecordedStream* s = m_state->FindStream(stream)) s->status = Status::Playing;
}

void RecordingSystem::PauseStream(Stream stream, bool pause) {
    m_state->Record("PauseStream " + std::to_string(stream.id) + (pause ? " 1" : " 0"));
    RecordedStream* s = m_state->FindStream(stream);
    if (!s) return;
    // Pausing works only from Playing and unpausing only from Paused, so a repeated call changes
    // nothing.
    if (pause && s->status == Status::Playing) s->status = Status::Paused;
    if (!pause && s->status == Status::Paused) s->status = Status::Playing;
}

void RecordingSystem::GetStreamVolumeLevels(Stream stream, float* left, float* right) {
    const RecordedStream* s = m_state->FindStream(stream);
    // A null out pointer is skipped; an unknown stream reports both levels as 0.
    if (left) *left = s ? s->left : 0.0f;
    if (right) *right = s ? s->right : 0.0f;
}

void RecordingSystem::SetStreamVolumeLevels(Stream stream, float left, float right) {
    m_state->Record("SetStreamVolumeLevels " + std::to_string(stream.id) + " " + Number(left) + " " + Number(right));
    RecordedStream* s = m_state->FindStream(stream);
    if (!s) return;
    s->left = ClampVolume(left);
    s->right = ClampVolume(right);
}

Status RecordingSystem::GetStreamStatus(Stream stream) {
    const RecordedStream* s = m_state->FindStream(stream);
    return s ? s->status : Status::Invalid;
}

Feed RecordingSystem::OpenFeed(Driver driver, uint32_t rate, uint32_t channels) {
    m_state->Record("OpenFeed " + std::to_string(driver.id) + " " + std::to_string(rate) + " " +
                    std::to_string(channels));
    if (!m_state->driver || driver.id != m_state->driver) {
        detail::SetLastError("no digital driver is open");
        return {};
    }
    // A format that fails the check returns the zero handle, after the call has been logged.
    if (!detail::CheckFeedFormat(rate, channels)) return {};
    const uint32_t id = m_state->NewId();
    RecordedFeed& feed = m_state->feeds[id];
    feed.rate = rate;
    feed.channels = channels;
    return Feed{id};
}

void RecordingSystem::CloseFeed(Feed feed) {
    m_state->Record("CloseFeed " + std::to_string(feed.id));
    // The feed is only flagged, not erased, and closing it twice changes nothing.
    if (RecordedFeed* f = m_state->FindFeed(feed)) f->closed = true;
}

bool RecordingSystem::QueueFeed(Feed feed, const int16_t* samples, uint32_t frames) {
    m_state->Record("QueueFeed " + std::to_string(feed.id) + " " + std::to_string(frames));
    RecordedFeed* f = m_state->FindFeed(feed);
    if (!f) {
        detail::SetLastError("no such feed");
        return false;
    }
    // Nothing is heard here, so no piece waits.
    if (!detail::CheckFeedPiece(samples, frames, 0)) return false;
    // Appends frames times channels values: 100 stereo frames add 200 int16s. The size_t cast
    // keeps the product out of 32-bit arithmetic.
    f->samples.insert(f->samples.end(), samples, samples + static_cast<size_t>(frames) * f->channels);
    return true;
}

void RecordingSystem::StartFeed(Feed feed) {
    m_state->Record("StartFeed " + std::to_string(feed.id));
    RecordedFeed* f = m_state->FindFeed(feed);
    // A second StartFeed keeps the first start time.
    if (!f || f->started) return;
    f->started = true;
    f->startedAt = os::GetMilliseconds();
}

uint64_t RecordingSystem::GetFeedPlayedFrames(Feed feed) {
    const RecordedFeed* f = m_state->FindFeed(feed);
    if (!f || !f->started) return 0;
    // The played count comes from the clock: elapsed ms times speed times rate over 1000. At 48000
    // Hz and speed 1, 500 ms gives 24000 frames; at speed 2 it gives 48000.
    const double heard =
        static_cast<double>(os::GetMilliseconds() - f->startedAt) * m_state->feedSpeed * f->rate / 1000.0;
    // The count is capped at the frames queued so far, so with only 10000 queued the 24000 above
    // reads 10000.
    return std::min(static_cast<uint64_t>(heard), static_cast<uint64_t>(f->samples.size() / f->channels));
}

std::vector<int16_t> RecordingSystem::GetFeedSamples(Feed feed) const {
    auto it = m_state->feeds.find(feed.id);
    // Returns a copy, closed feeds included; an unknown id gives an empty vector.
    return it == m_state->feeds.end() ? std::vector<int16_t>() : it->second.samples;
}

// Not logged. It scales GetFeedPlayedFrames for every feed, including feeds already started.
void RecordingSystem::SetFeedSpeed(double speed) { m_state->feedSpeed = speed; }

void RecordingSystem::Update() {
    m_state->Record("Update");
    const uint32_t now = os::GetMilliseconds();
    // Every sample's motion is advanced to the same timestamp, whether or not the sample is
    // positional.
    for (auto& [id, sample] : m_state->samples) sample.motion.Advance(now);
}

}  // namespace sound
