// The sound effects, made in code, and the player of the session's cues.
#include "session/SoundEffects.h"

#include <algorithm>
#include <cmath>

namespace mirelvon {

namespace {

constexpr double Pi = 3.14159265358979323846;

enum class TWave { Sine, Square, Triangle };

// One note: a frequency gliding from `fromHz` to `toHz` over `ms`, at
// `level` of full scale, that starts in 3 ms (no click) and dies away
// towards its end as a struck note does.
struct TNote {
    double FromHz, ToHz, Ms, Level;
    TWave Wave;
};

double Wave(TWave wave, double phase) {
    const double s = std::sin(2 * Pi * phase);
    switch (wave) {
    case TWave::Sine:
        return s;
    case TWave::Square:
        // Rounded edges: an arcade's square wave without its harsh buzz.
        return std::tanh(4 * s) / std::tanh(4.0);
    case TWave::Triangle:
        return 2 / Pi * std::asin(s);
    }
    return s;
}

void AddNote(std::vector<double>& out, const TNote& note) {
    const std::size_t n = static_cast<std::size_t>(note.Ms * SoundRate / 1000);
    const double attack = 0.003 * SoundRate;
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double hz = note.FromHz + (note.ToHz - note.FromHz) * t;
        const double env = std::min(1.0, static_cast<double>(i) / attack) * (1 - t * t);
        out.push_back(note.Level * env * Wave(note.Wave, phase));
        phase += hz / SoundRate;
        phase -= std::floor(phase);
    }
}

std::vector<double> Notes(std::initializer_list<TNote> notes) {
    std::vector<double> out;
    for (const TNote& note : notes)
        AddNote(out, note);
    return out;
}

// The wall: a burst of noise, darkened so it thuds rather than hisses,
// over a low knock, dying away fast. The noise is the same in every game.
std::vector<double> Crash() {
    const std::size_t n = 180 * SoundRate / 1000;
    std::vector<double> out;
    std::uint32_t noise = 0x2545F491u;
    double dark = 0, phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double white = static_cast<double>(noise) / 2147483648.0 - 1;
        dark += 0.35 * (white - dark);
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double env = std::min(1.0, static_cast<double>(i) / (0.002 * SoundRate)) *
                           std::exp(-5 * t) * (1 - t);
        out.push_back(env * (0.9 * dark + 0.35 * std::sin(2 * Pi * phase)));
        phase += (110 - 50 * t) / SoundRate;
    }
    return out;
}

std::vector<std::int16_t> ToSamples(const std::vector<double>& wave) {
    std::vector<std::int16_t> out;
    out.reserve(wave.size());
    for (const double v : wave) {
        const double s = std::clamp(v, -1.0, 1.0) * 32767;
        out.push_back(static_cast<std::int16_t>(std::lround(s)));
    }
    return out;
}

} // namespace

TSoundBank::TSoundBank() {
    const auto set = [this](TSoundCue cue, const std::vector<double>& wave) {
        effects_[static_cast<std::size_t>(cue)] = ToSamples(wave);
    };
    // Levels leave room below full scale: the front ends play a sound as
    // it is, with nothing to limit it.
    set(TSoundCue::Go,
        Notes({{523, 523, 70, 0.35, TWave::Square}, {784, 784, 150, 0.35, TWave::Square}}));
    set(TSoundCue::Wall, Crash());
    set(TSoundCue::TimeOut, Notes({{440, 110, 550, 0.4, TWave::Triangle}}));
    set(TSoundCue::Goal, Notes({{523, 523, 70, 0.3, TWave::Square},
                                {659, 659, 70, 0.3, TWave::Square},
                                {784, 784, 70, 0.3, TWave::Square},
                                {1047, 1047, 180, 0.3, TWave::Square}}));
    set(TSoundCue::Second, Notes({{1500, 1500, 35, 0.3, TWave::Sine}}));
    set(TSoundCue::Move, Notes({{990, 990, 25, 0.2, TWave::Square}}));
    set(TSoundCue::Ranked, Notes({{784, 784, 90, 0.3, TWave::Square},
                                  {988, 988, 90, 0.3, TWave::Square},
                                  {1175, 1175, 90, 0.3, TWave::Square},
                                  {1568, 1568, 280, 0.3, TWave::Square}}));
}

std::vector<std::int16_t> TSoundBank::AtVolume(TSoundCue cue, std::int32_t volume) const {
    const std::int32_t v = std::clamp<std::int32_t>(volume, 0, MaxSoundVolume);
    std::vector<std::int16_t> out = Samples(cue);
    for (std::int16_t& s : out)
        s = static_cast<std::int16_t>(s * v / MaxSoundVolume);
    return out;
}

TSoundPlayer::TSoundPlayer(TWindowSettings& remembered, ISoundOut* out)
    : remembered_(&remembered), out_(out) {
    if (out_) bank_.emplace_back();
}

std::int32_t TSoundPlayer::Volume() const {
    return remembered_->SoundOff ? 0 : remembered_->Sound;
}

void TSoundPlayer::Cue(const TCue& cue) {
    if (!out_ || Volume() <= 0) return;
    out_->Play(bank_.front().AtVolume(cue.Cue, Volume()));
}

void TSoundPlayer::ToggleMute() {
    if (remembered_->Sound <= 0) {
        remembered_->Sound = FirstVolume;
        remembered_->SoundOff = false;
    } else {
        remembered_->SoundOff = !remembered_->SoundOff;
    }
    if (!remembered_->SoundOff) Cue({TSoundCue::Move, 0});
}

void TSoundPlayer::SetVolume(std::int32_t volume) {
    remembered_->Sound = std::clamp<std::int32_t>(volume, 0, MaxSoundVolume);
    remembered_->SoundOff = false;
}

} // namespace mirelvon
