/*
 * Builds sound effects and one stereo music track from seeded random numbers and sine tones, then
 * encodes audio as 16-bit WAV. Each effect fills a buffer of float samples, adding noise shaped by
 * filters, short tones or both, and scales it to a chosen peak. The noise ambiences then pass
 * through makeLoop so they can repeat, while the animal calls are left as single shots. The music
 * is mixed dry in mono, and two reverbs with different delays turn it into left and right. Filters
 * and generators are local to each call, so no state carries over from one sound to the next.
 */
#include "Synth.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace samplegen {
namespace {

constexpr float kPi = 3.14159265358979f;

// Gives a fractional sample count; callers cut it to a whole number with size_t.
float sec(float s)
{
    return s * float(kRate);
}

// ---- building blocks -----------------------------------------------------------

struct OnePole {
    // The coefficient a starts at 0, so low() returns 0 until setCutoff has been called. z is the
    // previous output.
    float a = 0, z = 0;
    // For a positive cutoff the result lies between 0 and 1, which keeps the filter stable. z is
    // left alone, so lapping() and waves() can change the cutoff at every sample without a jump in
    // the output.
    void setCutoff(float hz) { a = 1 - std::exp(-2 * kPi * hz / float(kRate)); }
    float low(float x) { return z += a * (x - z); }
};

// Band-pass biquad (constant peak gain).
struct BandPass {
    // There is no b1 because this band-pass has a zero coefficient for x1; x1 is kept only to
    // become x2 on the next call.
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Replaces the coefficients but keeps the sample history, so wind() can retune a running
    // filter. Needs a non-zero q and a frequency below half the sample rate.
    void set(float hz, float q)
    {
        const float w = 2 * kPi * hz / float(kRate);
        const float alpha = std::sin(w) / (2 * q);
        const float a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float run(float x)
    {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must move first; setting x1 before x2 would lose a sample of history.
        // The same holds for y1 and y2.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Pink noise (Paul Kellet's economy filter).
struct Pink {
    // A fixed seed makes the engine repeat its sequence, so a sound comes out the same on each run
    // with the same standard library.
    std::mt19937 rng;
    std::uniform_real_distribution<float> u{-1, 1};
    float b0 = 0, b1 = 0, b2 = 0;
    explicit Pink(uint32_t seed) : rng(seed) {}
    float white() { return u(rng); }
    float next()
    {
        // One white sample feeds all three smoothers and the direct term; separate draws would
        // change the spectrum.
        const float w = white();
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        return (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
    }
};

// Scales by the largest absolute sample: with a maximum of 1.4 and a peak of 0.7, everything is
// halved. A silent or empty buffer is left as it is, which avoids dividing by zero.
void normalise(std::vector<float> &s, float peak)
{
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float &v : s)
            v *= peak / m;
}

// Cross-fades the tail into the head so the sound loops without a click.
std::vector<float> makeLoop(std::vector<float> s, size_t fade)
{
    // The result is shorter by the fade: 11 s with a 1 s fade gives 10 s. fade must not exceed the
    // buffer size, or this unsigned subtraction wraps.
    const size_t n = s.size() - fade;
    for (size_t i = 0; i < fade; ++i) {
        // At i = 0 the output is exactly s[n], the sample that originally followed the last one
        // kept, so the wrap is continuous. The squares of the two weights add up to 1, which holds
        // the loudness of unrelated noise steady through the fade.
        const float t = float(i) / float(fade);
        s[i] = s[i] * std::sqrt(t) + s[n + i] * std::sqrt(1 - t);
    }
    s.resize(n);
    return s;
}

// Linear ramps that reach zero at the very first and last sample. With in = 3, the sample at 1.5 s
// is halved. A length of zero skips that ramp, and one longer than the buffer stops at its end.
void fadeEnds(std::vector<float> &s, float in, float out)
{
    const size_t a = size_t(sec(in)), b = size_t(sec(out));
    for (size_t i = 0; i < a && i < s.size(); ++i)
        s[i] *= float(i) / float(a);
    for (size_t i = 0; i < b && i < s.size(); ++i)
        s[s.size() - 1 - i] *= float(i) / float(b);
}

// A sine tone whose frequency follows f(t) (t in seconds from the tone's start),
// added into s at 'start' with the envelope env(t).
template <class F, class E>
void tone(std::vector<float> &s, float start, float length, F freq, E env, float harmonic2 = 0.1f)
{
    // The phase is summed step by step so that a changing frequency bends the pitch without a
    // break in the wave. Double precision keeps the small increments accurate over long tones.
    double phase = 0;
    const size_t i0 = size_t(sec(start));
    const size_t n = size_t(sec(length));
    // A tone that runs past the end of the buffer is cut there, so callers may start notes near
    // the end.
    for (size_t i = 0; i < n && i0 + i < s.size(); ++i) {
        const float t = float(i) / float(kRate);
        phase += 2.0 * double(kPi) * double(freq(t)) / double(kRate);
        s[i0 + i] += env(t) * (std::sin(float(phase)) + harmonic2 * std::sin(2 * float(phase)));
    }
}

float bell(float t, float attack, float length)
{
    // A linear rise, then a squared fall. With attack 0.01 and length 2.5, t = 1.255 is halfway
    // down and gives 0.25. The max with 0 matters because the square would grow again beyond
    // length.
    if (t < attack)
        return t / attack;
    return std::max(0.0f, 1 - (t - attack) / (length - attack)) * std::max(0.0f, 1 - (t - attack) / (length - attack));
}

// ---- effects ---------------------------------------------------------------------

Audio waterfall()
{
    Pink p(1);
    OnePole lp, lp2, rum;
    lp.setCutoff(2800);
    lp2.setCutoff(5000);
    rum.setCutoff(180);
    std::vector<float> s(size_t(sec(11)));
    float brown = 0;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1, 1);
    float swell = 0;
    OnePole sw;
    sw.setCutoff(0.7f);
    for (float &v : s) {
        // A leaky random walk: the factor 0.998 pulls it back towards zero and the clamp bounds
        // it, giving low-heavy noise for the rumble.
        brown = std::clamp(brown * 0.998f + u(rng) * 0.04f, -1.0f, 1.0f);
        // So low a cutoff removes nearly all of the noise's level, hence the factor 6 on the
        // input.
        swell = sw.low(u(rng) * 6);
        v = lp2.low(lp.low(p.next())) * (0.8f + 0.2f * swell) + rum.low(brown) * 1.6f;
    }
    // Scaling comes before the loop fade, whose two weights add up to at most about 1.41. A peak
    // of 0.7 can therefore reach at most 0.99, still within full scale.
    normalise(s, 0.7f);
    return {1, makeLoop(std::move(s), size_t(sec(1)))};
}

Audio stream()
{
    Pink p(3);
    BandPass bp;
    bp.set(1200, 0.7f);
    std::vector<float> s(size_t(sec(11)));
    for (float &v : s)
        v = bp.run(p.next()) * 0.25f;
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(0, 1);
    // bubbles: short tones that rise quickly as they die away
    for (float t = 0; t < 10.8f; t += 0.02f + 0.09f * u(rng)) {
        // Multiplying two draws favours small values, so most bubbles sit nearer 500 Hz than the
        // 1800 Hz limit.
        const float f0 = 500 + 1300 * u(rng) * u(rng);
        const float len = 0.02f + 0.05f * u(rng);
        const float amp = 0.08f + 0.22f * u(rng);
        // The pitch is 15% higher after 0.05 s. The envelope's min() ramps in over half a
        // millisecond, so the bubble does not start with a click.
        tone(s, t, len, [=](float x) { return f0 * (1 + 3 * x); },
             [=](float x) { return amp * std::exp(-x / (len * 0.35f)) * std::min(1.0f, x * 2000); }, 0);
    }
    normalise(s, 0.6f);
    return {1, makeLoop(std::move(s), size_t(sec(0.8f)))};
}

Audio lapping()
{
    Pink p(5);
    OnePole lp;
    std::vector<float> s(size_t(sec(13)));
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(0, 1);
    // The base of 0.05 keeps some water audible between waves.
    std::vector<float> env(s.size(), 0.05f);
    for (float t = 0.2f; t < 12.5f; t += 1.3f + 1.4f * u(rng)) {
        const float amp = 0.5f + 0.5f * u(rng);
        for (size_t i = size_t(sec(t)); i < s.size() && i < size_t(sec(t + 1.4f)); ++i) {
            const float x = float(i) / float(kRate) - t;
            // Each wave rises for 0.25 s and then decays, falling to about 2% when it is cut at
            // 1.4 s. New waves may start after 1.3 s, so they are added rather than assigned.
            env[i] += amp * (x < 0.25f ? x / 0.25f : std::exp(-(x - 0.25f) / 0.3f));
        }
    }
    for (size_t i = 0; i < s.size(); ++i) {
        // Brightness follows loudness: 345 Hz at the resting level, up to 1200 Hz once the
        // envelope reaches 1.
        lp.setCutoff(300 + 900 * std::min(1.0f, env[i]));
        s[i] = lp.low(p.next()) * env[i];
    }
    for (float t = 0; t < 12.8f; t += 0.15f + 0.5f * u(rng)) {
        const float f0 = 350 + 500 * u(rng);
        tone(s, t, 0.06f, [=](float x) { return f0 * (1 + 2 * x); },
             [](float x) { return 0.03f * std::exp(-x / 0.02f); }, 0);
    }
    normalise(s, 0.6f);
    return {1, makeLoop(std::move(s), size_t(sec(1)))};
}

Audio waves()
{
    Pink p(7);
    OnePole lp, lp2;
    const float period = 7.0f;
    // The extra second is used up by the loop fade, leaving 14 s, exactly two swells. The faded
    // tail is the start of a third swell, which lines up with the first.
    std::vector<float> s(size_t(sec(2 * period + 1)));
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(0, 1);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / float(kRate);
        const int k = int(t / period);
        const float x = t - float(k) * period;
        // the swell rises, breaks at 2.6 s, then washes out
        float e = x < 2.6f ? std::pow(x / 2.6f, 2.0f) : std::exp(-(x - 2.6f) / 1.6f);
        // Odd swells are weaker, so neighbours differ. The one blended into the head has k = 2 and
        // is at full strength, like k = 0.
        e = 0.08f + e * (k % 2 ? 0.85f : 1.0f);
        lp.setCutoff(250 + 3500 * e * e);
        lp2.setCutoff(200);
        const float n = p.next();
        s[i] = lp.low(n) * e + lp2.low(n) * 0.6f;
    }
    normalise(s, 0.7f);
    return {1, makeLoop(std::move(s), size_t(sec(1)))};
}

Audio wind()
{
    Pink p(9);
    BandPass bp, bp2;
    OnePole slow, slow2;
    slow.setCutoff(0.15f);
    slow2.setCutoff(0.4f);
    std::mt19937 rng(10);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> s(size_t(sec(13)));
    float level = 0.5f, pitch = 0.5f;
    for (size_t i = 0; i < s.size(); ++i) {
        level = std::clamp(slow.low(u(rng) * 40) + 0.55f, 0.15f, 1.0f);
        pitch = std::clamp(slow2.low(u(rng) * 30) + 0.5f, 0.0f, 1.0f);
        // Coefficients need sines and cosines, so they are refreshed only every 64 samples. Index
        // 0 is included, which sets both filters before their first run.
        if (i % 64 == 0) {
            bp.set(280 + 500 * pitch, 1.8f);
            bp2.set(700 + 900 * pitch, 3.0f);
        }
        const float n = p.next();
        s[i] = (bp.run(n) + 0.4f * bp2.run(n)) * level;
    }
    normalise(s, 0.6f);
    return {1, makeLoop(std::move(s), size_t(sec(1.5f)))};
}

Audio bird1()
{
    std::vector<float> s(size_t(sec(2.4f)), 0.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    float t = 0.05f;
    // a few rising chirps, then a quick trill
    for (int i = 0; i < 4; ++i) {
        const float f0 = 3100 + 400 * u(rng), f1 = 4800 + 600 * u(rng), len = 0.09f + 0.04f * u(rng);
        // The pitch glides from f0 to f1 with a 45 Hz warble. The half-sine envelope is zero at
        // both ends, so chirps start and stop without clicks.
        tone(s, t, len, [=](float x) { return f0 + (f1 - f0) * x / len + 250 * std::sin(2 * kPi * 45 * x); },
             [=](float x) { return 0.5f * std::sin(kPi * x / len); }, 0.08f);
        t += len + 0.07f + 0.05f * u(rng);
    }
    t += 0.1f;
    for (int i = 0; i < 9; ++i) {
        const float len = 0.045f;
        tone(s, t, len, [=](float x) { return 5200 - 1800 * x / len; },
             [=](float x) { return 0.45f * std::sin(kPi * x / len); }, 0.05f);
        // The step is longer than the 0.045 s note, leaving 20 ms of silence that separates the
        // trill's notes.
        t += 0.065f;
    }
    tone(s, t + 0.05f, 0.25f, [](float x) { return 4200 - 900 * x + 300 * std::sin(2 * kPi * 30 * x); },
         [](float x) { return 0.5f * std::sin(kPi * x / 0.25f); }, 0.08f);
    normalise(s, 0.8f);
    return {1, s};
}

Audio bird2()
{
    std::vector<float> s(size_t(sec(2.6f)), 0.0f);
    // a fluting phrase: glides between a few notes
    const float notes[][3] = {{0.05f, 0.28f, 2000}, {0.38f, 0.22f, 2450}, {0.66f, 0.34f, 2200},
                              {1.10f, 0.18f, 2900}, {1.34f, 0.5f, 2600}, {1.95f, 0.3f, 1900}};
    for (const auto &n : notes) {
        // Each row holds start time, length and base frequency. The glide arches up by 8% at
        // mid-note, so 2000 Hz peaks near 2160 Hz, with a slight 7 Hz vibrato on top.
        const float f = n[2], len = n[1];
        tone(s, n[0], len, [=](float x) { return f * (1 + 0.08f * std::sin(kPi * x / len)) + 40 * std::sin(2 * kPi * 7 * x); },
             [=](float x) { return 0.5f * std::pow(std::sin(kPi * x / len), 0.7f); }, 0.15f);
    }
    normalise(s, 0.8f);
    return {1, s};
}

Audio gull()
{
    std::vector<float> s(size_t(sec(2.2f)), 0.0f);
    BandPass nasal;
    nasal.set(2200, 1.2f);
    const float starts[] = {0.05f, 0.55f, 1.0f, 1.4f};
    std::vector<float> raw(s.size(), 0.0f);
    for (int k = 0; k < 4; ++k) {
        const float len = k == 0 ? 0.42f : 0.32f;
        const float f0 = 1350 - 60 * float(k);
        double ph = 0;
        for (size_t i = 0; i < size_t(sec(len)); ++i) {
            const float x = float(i) / float(kRate);
            // The first cry starts at 1650 Hz, loses the extra 300 Hz within 50 ms, and falls to
            // about 878 Hz by its end.
            const float f = f0 * (1.0f - 0.35f * x / len) + (x < 0.05f ? 300 * (1 - x / 0.05f) : 0);
            ph += 2.0 * double(kPi) * double(f) / double(kRate);
            float v = 0;
            // Eight harmonics weighted by 1/h approximate a sawtooth, giving the band-pass enough
            // overtones to shape.
            for (int h = 1; h <= 8; ++h)
                v += std::sin(float(h) * float(ph)) / float(h);
            // Start plus length must stay inside the buffer, as there is no bounds check here as
            // in tone(). The last cry ends at 1.72 s of 2.2 s.
            raw[size_t(sec(starts[k])) + i] += v * std::sin(kPi * x / len);
        }
    }
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = nasal.run(raw[i]) * 0.8f + raw[i] * 0.15f;
    normalise(s, 0.7f);
    return {1, s};
}

Audio owl()
{
    std::vector<float> s(size_t(sec(3.2f)), 0.0f);
    const float hoots[][3] = {{0.1f, 0.45f, 420}, {0.85f, 0.25f, 400}, {1.25f, 0.9f, 410}};
    for (const auto &h : hoots) {
        const float f = h[2], len = h[1];
        tone(s, h[0], len, [=](float x) { return f * (1 - 0.06f * x / len); },
             [=](float x) { return 0.6f * std::min(1.0f, x / 0.06f) * std::exp(-x / (len * 0.7f)); }, 0.25f);
    }
    // a little breath
    Pink p(12);
    // The faint noise is spread over the whole buffer, including the gaps between hoots.
    OnePole lp;
    lp.setCutoff(900);
    for (float &v : s)
        v += lp.low(p.next()) * 0.004f;
    normalise(s, 0.7f);
    return {1, s};
}

// ---- music ---------------------------------------------------------------------------

// Simple stereo reverb: four combs and two all-passes per side.
struct Reverb {
    struct Comb {
        std::vector<float> buf;
        size_t i = 0;
        float fb, damp, z = 0;
        Comb(size_t n, float f, float d) : buf(n, 0.0f), fb(f), damp(d) {}
        float run(float x)
        {
            // The slot is read before it is overwritten, so the delay equals the buffer length.
            const float y = buf[i];
            // Smoothing inside the feedback path makes high frequencies die away sooner than low
            // ones. fb must stay below 1 or the echoes would grow.
            z = y * (1 - damp) + z * damp;
            buf[i] = x + z * fb;
            i = (i + 1) % buf.size();
            return y;
        }
    };
    struct AllPass {
        std::vector<float> buf;
        size_t i = 0;
        explicit AllPass(size_t n) : buf(n, 0.0f) {}
        float run(float x)
        {
            const float b = buf[i];
            // Stores the input plus half the delayed value, which smears the echoes in time and
            // makes the tail denser.
            buf[i] = x + b * 0.5f;
            i = (i + 1) % buf.size();
            return b - x;
        }
    };
    std::vector<Comb> combs;
    std::vector<AllPass> passes;
    // spread lengthens every delay by the same number of samples. makeMusic() uses 0 and 23 so
    // that the two sides echo differently and the mono mix gains width.
    explicit Reverb(size_t spread)
    {
        for (size_t n : {1557, 1617, 1491, 1422, 1277, 1356})
            combs.emplace_back(n + spread, 0.84f, 0.25f);
        passes.emplace_back(556 + spread);
        passes.emplace_back(441 + spread);
    }
    float run(float x)
    {
        float y = 0;
        for (Comb &c : combs)
            y += c.run(x);
        // Dividing by the comb count keeps the level steady if the list of delays changes.
        y /= float(combs.size());
        for (AllPass &a : passes)
            y = a.run(y);
        return y;
    }
};

// Note 69 is 440 Hz and each 12 notes double the frequency, so 57 gives 220 Hz.
float midiHz(int note)
{
    return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f);
}

} // namespace

// Each name here is accepted by makeEffect(); a new effect has to be added in both places.
std::vector<QString> effectNames()
{
    return {QStringLiteral("Bird1"), QStringLiteral("Bird2"), QStringLiteral("Gull"), QStringLiteral("Owl"),
            QStringLiteral("Water"), QStringLiteral("Stream"), QStringLiteral("Waterfall"), QStringLiteral("Waves"),
            QStringLiteral("Wind")};
}

// Names must match exactly, including case. "Water" selects lapping(), and an unknown name throws
// rather than returning silence.
Audio makeEffect(const QString &name)
{
    if (name == QLatin1String("Bird1"))
        return bird1();
    if (name == QLatin1String("Bird2"))
        return bird2();
    if (name == QLatin1String("Gull"))
        return gull();
    if (name == QLatin1String("Owl"))
        return owl();
    if (name == QLatin1String("Water"))
        return lapping();
    if (name == QLatin1String("Stream"))
        return stream();
    if (name == QLatin1String("Waterfall"))
        return waterfall();
    if (name == QLatin1String("Waves"))
        return waves();
    if (name == QLatin1String("Wind"))
        return wind();
    throw std::invalid_argument("unknown effect " + name.toStdString());
}

Audio makeMusic()
{
    // Four slow chords in D major, each held four seconds: Dmaj7, Bm7, Gmaj7, Asus4 -> A.
    const std::vector<std::vector<int>> chords = {
        {50, 57, 61, 64, 66}, {47, 54, 57, 62, 66}, {43, 50, 54, 59, 62}, {45, 52, 57, 62, 64}};
    const float chordLen = 4.0f;
    const int cycles = 5;
    // 4 s × 4 chords × 5 cycles + 6 s = 86 s. The added seconds leave room for the last notes and
    // the reverb to die away.
    const float total = chordLen * float(chords.size()) * float(cycles) + 6.0f;
    std::vector<float> dry(size_t(sec(total)), 0.0f), left(dry.size(), 0.0f), right(dry.size(), 0.0f);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(0, 1);

    // pads: soft sines that swell in and out, one voice per chord note
    for (int c = 0; c < cycles; ++c) {
        for (size_t k = 0; k < chords.size(); ++k) {
            // Chord 1 of cycle 2, for instance, starts at (2 × 4 + 1) × 4 = 36 s.
            const float start = (float(c) * float(chords.size()) + float(k)) * chordLen;
            for (size_t v = 0; v < chords[k].size(); ++v) {
                const float f = midiHz(chords[k][v]);
                const float amp = v == 0 ? 0.22f : 0.09f;
                // The pad outlasts its chord by 1.5 s, so its release overlaps the next chord's
                // 1.2 s rise and no gap is heard.
                const float len = chordLen + 1.5f;
                // The pitch drifts by 0.2% either way, and the offset v puts each voice at a
                // different point of that drift, so the chord does not sound static.
                tone(dry, start, len, [=](float x) { return f * (1 + 0.002f * std::sin(2 * kPi * 0.3f * x + float(v))); },
                     [=](float x) { return amp * std::min(1.0f, x / 1.2f) * std::min(1.0f, (len - x) / 1.5f); }, 0.2f);
            }
        }
    }
    // melody: a bell-like voice wandering over the D major pentatonic scale
    const int scale[] = {62, 64, 66, 69, 71, 74, 76, 78, 81, 83};
    int pos = 4;
    float t = 2.0f;
    const float end = chordLen * float(chords.size()) * float(cycles) - 2;
    while (t < end) {
        const int chordIndex = int(t / chordLen) % int(chords.size());
        // Moves at most two scale steps either way and stays within the ten entries of scale.
        pos = std::clamp(pos + int(std::lround((u(rng) - 0.5f) * 4)), 0, 9);
        // lean towards notes of the current chord
        for (int tries = 0; tries < 3; ++tries) {
            // Comparing modulo 12 ignores the octave: 78 and 66 both give 6, so they count as the
            // same chord note.
            const int n = scale[pos] % 12;
            bool inChord = false;
            for (int cn : chords[size_t(chordIndex)])
                inChord = inChord || cn % 12 == n;
            if (inChord)
                break;
            // After three nudges the note is used even if it is still outside the chord, which
            // allows some passing notes.
            pos = std::clamp(pos + (u(rng) < 0.5f ? -1 : 1), 0, 9);
        }
        const float f = midiHz(scale[pos]);
        const float len = 2.5f;
        const float amp = 0.12f + 0.06f * u(rng);
        tone(dry, t, len, [=](float) { return f; }, [=](float x) { return amp * bell(x, 0.01f, len); }, 0.05f);
        // A partial at 2.76 times the pitch is not a harmonic, which gives the metallic strike. It
        // fades in 0.8 s while the main tone rings for 2.5 s.
        tone(dry, t, 0.8f, [=](float) { return f * 2.76f; }, [=](float x) { return amp * 0.15f * bell(x, 0.005f, 0.8f); },
             0.0f);
        const float steps[] = {0.5f, 1.0f, 1.0f, 1.0f, 1.5f, 2.0f};
        // The factor 5.99 keeps the index within 0 to 5. Half of the entries are 1.0, so that is
        // the commonest gap.
        t += steps[int(u(rng) * 5.99f)];
    }
    Reverb rl(0), rr(23);
    for (size_t i = 0; i < dry.size(); ++i) {
        const float d = dry[i];
        left[i] = d * 0.7f + rl.run(d) * 0.9f;
        right[i] = d * 0.7f + rr.run(d) * 0.9f;
    }
    Audio a;
    a.channels = 2;
    a.samples.resize(dry.size() * 2);
    for (size_t i = 0; i < dry.size(); ++i) {
        // Samples are interleaved, left then right, which is the order writeWav() passes on to the
        // file.
        a.samples[2 * i] = left[i];
        a.samples[2 * i + 1] = right[i];
    }
    // Both channels share one scale factor, which preserves the balance between them.
    normalise(a.samples, 0.7f);
    // fade in and out (on both channels)
    std::vector<float> env(dry.size(), 1.0f);
    // The fades are shaped on one value per left-right pair. Run directly on the interleaved
    // samples, the 3 s fade would last only 1.5 s.
    fadeEnds(env, 3, 6);
    for (size_t i = 0; i < dry.size(); ++i) {
        a.samples[2 * i] *= env[i];
        a.samples[2 * i + 1] *= env[i];
    }
    return a;
}

void writeWav(const QString &path, const Audio &audio)
{
    QByteArray out;
    // Bytes are written lowest first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(uint16_t(audio.channels));
    u32(kRate);
    // Bytes per second: the sample rate times the channels times 2 bytes per sample.
    u32(uint32_t(kRate * audio.channels * 2));
    u16(uint16_t(audio.channels * 2));
    u16(16);
    out.append("data");
    u32(dataBytes);
    for (float v : audio.samples) {
        // Limits values beyond full scale instead of letting them wrap: -1.2 becomes -39320 and is
        // held at -32768.
        const int s = std::clamp(int(std::lround(v * 32767.0f)), -32768, 32767);
        u16(uint16_t(int16_t(s)));
    }
    // The whole file is built in memory first, so the save is a single call with complete
    // contents.
    kv::saveFileAtomically(path, out);
}

} // namespace samplegen
