// The game's sound through waveOut.
#include "platform/win32/WaveSound.h"

namespace mirelvon::platform {

// Plays one sound at a time on a device that the first non-empty sound opens and the destructor
// closes. While prepared_ is true the driver may be reading header_ and playing_, so Stop must run
// before either changes and before the device is closed.
TWaveSound::~TWaveSound() {
    if (device_ == nullptr) return;
    Stop();
    waveOutClose(device_);
}

bool TWaveSound::Open() {
    // A failed open counts as tried too, so later sounds give up here at once.
    if (tried_) return device_ != nullptr;
    tried_ = true;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = SoundRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = SoundRate * 2;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        device_ = nullptr;
    return device_ != nullptr;
}

void TWaveSound::Stop() {
    if (!prepared_) return;
    // The reset hands back a queued buffer, which could not be unprepared before that.
    waveOutReset(device_);
    waveOutUnprepareHeader(device_, &header_, sizeof(header_));
    prepared_ = false;
}

void TWaveSound::Play(const std::vector<std::int16_t>& samples) {
    if (samples.empty() || !Open()) return;
    // The newest sound cuts what is left of the last.
    Stop();
    playing_ = samples;
    header_ = {};
    header_.lpData = reinterpret_cast<LPSTR>(playing_.data());
    header_.dwBufferLength = static_cast<DWORD>(playing_.size() * sizeof(playing_[0]));
    if (waveOutPrepareHeader(device_, &header_, sizeof(header_)) != MMSYSERR_NOERROR) return;
    prepared_ = true;
    if (waveOutWrite(device_, &header_, sizeof(header_)) != MMSYSERR_NOERROR) Stop();
}

} // namespace mirelvon::platform
