// The per-sample core of the amp engine. All arithmetic in double; state lives in the image and
// is held in locals for the length of a block.
#include "effects/amps/QorAmpModelBase.h"
#include "effects/amps/AmpFastExp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor
{
namespace
{
using namespace AmpSlot;

inline double clip (double v) noexcept { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

// The same limit written as the two comparisons the processor's minimum and maximum instructions
// make (a NaN operand gives the second one, so NaN still passes), with no branch: for the
// preamp clipper, which a driven amp holds at its limits for long, unpredictable stretches. The
// recursive filters keep the branch, which costs their loops no latency while it predicts.
inline double clipDriven (double v) noexcept
{
    const double low = -1.0 > v ? -1.0 : v;
    return 1.0 < low ? 1.0 : low;
}

// Direct-form-I sections. Their coefficients are the image's words, read once at the start of a
// block as the targets of their glides (the image is handed over at block start like every
// cross-thread value); c points at b0, b1, a1 of a first-order section and at b0, b1, b2, a1,
// a2 of a second-order one among the gliding words.
inline double section2 (const double* c, double x, double x1, double x2, double y1, double y2) noexcept
{
    return c[0] * x + c[1] * x1 + c[2] * x2 + c[3] * y1 + c[4] * y2;
}

inline double section1 (const double* c, double x, double x1, double y1) noexcept
{
    return c[0] * x + c[1] * x1 + c[2] * y1;
}

// Where each section and value lies among the gliding voicing words.
constexpr int kCouplingWords = 0, kInterstageWords = 3, kPowerShelfWords = 6, kPresenceShelfWords = 9;
constexpr int kPreEq1Words = 12, kPreEq2Words = 17;
constexpr int kPowerEq1Words = 22, kPowerEq2Words = 27, kPowerEq3Words = 32, kPowerEq4Words = 37;
constexpr int kBrightCapWord = 42, kDriveWord = 43, kScaleWord = 44;

// A voicing word this close to its target takes it: the glide ends (and costs nothing more)
// instead of creeping by rounding steps for good.
constexpr double kVoicingSettled = 1.0e-10;

/** One glide step of every voicing word. Returns whether any is still on its way.  // [audio] */
inline bool glideVoicing (double* current, const double* targets, int count, double step) noexcept
{
    bool moving = false;
    for (int i = 0; i < count; ++i)
    {
        const double t = targets[i];
        double c = current[i];
        if (c == t)
            continue;
        c += step * (t - c);
        if (std::abs (t - c) <= kVoicingSettled)
            c = t;
        else
            moving = true;
        current[i] = c;
    }
    return moving;
}

// The smoothing coefficient's copy in the common head.
constexpr int kDecayOffset = 192;

inline float single (double v) noexcept { return (float) v; }
} // namespace

struct QorAmpModelBase::ToneState
{
    double aIn1, aIn2, aOut1, aOut2, bIn1, bOut1, cIn1, cOut1;
    double middleWeight = 0.0, trebleWeight = 0.0;   // the glides' current values
    ToneCoefficients coefficients {};                // the sections' gliding coefficients
    ToneCoefficients targets {};                     // the image's words, when hoisted
    bool sumAll = false;                             // the image's sum flag, when hoisted
    bool hoisted = false;                            // targets and sumAll read for this block
};

namespace
{
// Section A's five words, then B's and C's three, as image offsets.
constexpr int kToneWords[QorAmpModelBase::kToneCoefficientCount] = {
    AmpSlot::toneSectionA + AmpSlot::kB0, AmpSlot::toneSectionA + AmpSlot::kB1, AmpSlot::toneSectionA + AmpSlot::kB2,
    AmpSlot::toneSectionA + AmpSlot::kA1, AmpSlot::toneSectionA + AmpSlot::kA2,
    AmpSlot::toneSectionB + AmpSlot::kB0, AmpSlot::toneSectionB + AmpSlot::kB1, AmpSlot::toneSectionB + AmpSlot::kA1,
    AmpSlot::toneSectionC + AmpSlot::kB0, AmpSlot::toneSectionC + AmpSlot::kB1, AmpSlot::toneSectionC + AmpSlot::kA1,
};
} // namespace

void QorAmpModelBase::readToneTargets (const AmpImage& img, ToneCoefficients& targets) noexcept
{
    for (int i = 0; i < kToneCoefficientCount; ++i)
        targets[(size_t) i] = img.f32 (kToneWords[i]);
}

void QorAmpModelBase::readVoicingTargets (const AmpImage& img, VoicingWords& targets) const noexcept
{
    auto* t = targets.data();
    auto first = [&img, t] (int at, int base) {
        t[at] = img.f32 (base + kB0);
        t[at + 1] = img.f32 (base + kB1);
        t[at + 2] = img.f32 (base + kA1);
    };
    auto second = [&img, t] (int at, int base) {
        t[at] = img.f32 (base + kB0);
        t[at + 1] = img.f32 (base + kB1);
        t[at + 2] = img.f32 (base + kB2);
        t[at + 3] = img.f32 (base + kA1);
        t[at + 4] = img.f32 (base + kA2);
    };
    first (kCouplingWords, couplingHighPass);
    first (kInterstageWords, interstageHighPass);
    first (kPowerShelfWords, powerShelf);
    first (kPresenceShelfWords, presenceShelf);
    second (kPreEq1Words, preEqBand1);
    second (kPreEq2Words, preEqBand2);
    second (kPowerEq1Words, powerEqBand1);
    second (kPowerEq2Words, powerEqBand2);
    second (kPowerEq3Words, powerEqBand3);
    second (kPowerEq4Words, powerEqBand4);
    t[kBrightCapWord] = img.f32 (brightCapCoefficient);
    t[kDriveWord] = dspValue (37);
    t[kScaleWord] = dspValue (38);
}

double QorAmpModelBase::processToneStage (double x, ToneState& s, const AmpImage& img) noexcept
{
    if (toneStack != nullptr)
        return toneStack->circuitIndex == 0 ? x : toneStack->processSampleUnlocked (x);

    // A knob turn moves the sections' coefficients over about 20 ms instead of in one step.
    // Each stable first- and second-order design lies in a convex region of coefficients, so
    // every point on the way is a stable filter too.
    ToneCoefficients read;
    if (! s.hoisted)
        readToneTargets (img, read);
    const auto& targets = s.hoisted ? s.targets : read;
    auto& c = s.coefficients;
    const double step = 1.0 - glideCoefficient;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] += step * (targets[i] - c[i]);

    const double A = clip (c[0] * x + c[1] * s.aIn1 + c[2] * s.aIn2 + c[3] * s.aOut1 + c[4] * s.aOut2);
    const double B = clip (c[5] * x + c[6] * s.bIn1 + c[7] * s.bOut1);
    const double C = clip (c[8] * x + c[9] * s.cIn1 + c[10] * s.cOut1);
    s.aIn2 = s.aIn1; s.aIn1 = x; s.aOut2 = s.aOut1; s.aOut1 = A;
    s.bIn1 = x; s.bOut1 = B;
    s.cIn1 = x; s.cOut1 = C;

    if (s.hoisted ? s.sumAll : img.i32 (toneSumFlag) != 0)
        return clip (A + B + C);
    return clip (A + s.middleWeight * B + s.trebleWeight * C);
}

void QorAmpModelBase::processCore (const float* const* in, float* const* out, int numSamples) noexcept
{
    const auto img = getImage();
    if (numSamples <= 0 || ! img.isValid())
        return;

    levelSmoother.update();

    // Values read once per block.
    const double gainTargetValue = img.f32 (gainTarget);
    const double masterTargetValue = img.f32 (masterTarget);
    const double trimTarget = img.f32 (powerInputTrim);
    const double outGainTarget = img.f32 (outputGain);
    const double presenceTarget = img.f32 (presenceAmount);
    const double middleTarget = img.f32 (middleWeight), trebleTarget = img.f32 (trebleWeight);
    VoicingWords voicingTargets;
    readVoicingTargets (img, voicingTargets);
    if (! glides.primed)
    {
        glides = { outGainTarget, trimTarget, presenceTarget, middleTarget, trebleTarget, {}, true, voicingTargets };
        readToneTargets (img, glides.tone);
    }
    const double glideK = glideCoefficient;
    const double voicingStep = 1.0 - voicingGlideCoefficient;
    double outGain = glides.output, trim = glides.trim, presence = glides.presence;
    const double gainExp = img.f32 (gainExponent);
    const int tonePosition = img.i32 (toneStackPosition);
    float decay;
    std::memcpy (&decay, getMemoryBlock() + kDecayOffset, sizeof decay);
    const double k = decay;
    // The gliding voicing words: each sample's filters, bright cap, drive and scale.
    VoicingWords voicing = glides.voicing;
    // The power shelf and the coupling high-pass step at the block start as before: a step of
    // either does not zip (the shelf's output is clipped at once, the high-pass moves only low
    // frequencies), while in a driven model a glide moves the clippers' harmonics through
    // settings that sound unlike either end (measured: the shelf's gain at full boost, the
    // high-pass's frequency in the high-gain models).
    for (const int first : { kPowerShelfWords, kCouplingWords })
        std::copy (voicingTargets.begin() + first, voicingTargets.begin() + first + 3, voicing.begin() + first);
    bool voicingMoving = voicing != voicingTargets;
    const double* const v = voicing.data();

    // State into locals.
    double gPre = smoothedGains[0], gMaster = smoothedGains[1];
    double K = img.f64 (brightCapState);
    // The single-precision state words come back as the double values they were stored from.
    const auto& carry = carriedStates;
    double L1 = carry.load (img, brightCapOut), M1 = carry.load (img, couplingOut1), M2 = carry.load (img, couplingOut2);
    double N1 = img.f64 (preEq1Out1), N2 = img.f64 (preEq1Out2), O1 = img.f64 (preEq2Out1), O2 = img.f64 (preEq2Out2);
    ToneState tone { carry.load (img, toneAIn1), carry.load (img, toneAIn2), img.f64 (toneAOut1),
                     img.f64 (toneAOut2), carry.load (img, toneBIn1), img.f64 (toneBOut1),
                     carry.load (img, toneCIn1), img.f64 (toneCOut1),
                     glides.middle, glides.treble, glides.tone };
    double P1 = img.f64 (clipperIn1), P2 = img.f64 (clipperIn2), P3 = img.f64 (clipperIn3);
    double uHist[4][4];   // [k][p]: phase p of the k-th previous sample (k = 0 is the current one)
    for (int p = 0; p < 4; ++p)
        for (int kk = 1; kk < 4; ++kk)
            uHist[kk][p] = carry.load (img, clipperHistory + 16 * p + 4 * kk);
    double is1x = carry.load (img, interstageIn1), is1y = carry.load (img, interstageOut1);
    double w1 = carry.load (img, powerSection1State), w2 = carry.load (img, powerSection1State + 4);
    double v1 = carry.load (img, powerSection2State), v2 = carry.load (img, powerSection2State + 4);
    double lastC = carry.load (img, powerLastOut);
    double lp = carry.load (img, feedbackLowPassState), fbPrev = carry.load (img, feedbackPrevious),
           hp = carry.load (img, feedbackHighPassState);
    double oHist[4][4];   // [k][p]: output phase p of the k-th previous sample
    for (int kk = 1; kk < 4; ++kk)
        for (int p = 0; p < 4; ++p)
            oHist[kk][p] = carry.load (img, powerHistory + 16 * (kk - 1) + 4 * p);
    double r1 = carry.load (img, powerDecimatedOut1), A1 = carry.load (img, powerShelfOut1);
    double s1 = carry.load (img, powerEq1In1), s2 = carry.load (img, powerEq1In2);
    double e1a = img.f64 (powerEq1Out1), e1b = img.f64 (powerEq1Out2);
    double e2a = carry.load (img, powerEq2Out1), e2b = carry.load (img, powerEq2Out2);
    double e3a = carry.load (img, powerEq3Out1), e3b = carry.load (img, powerEq3Out2);
    double e4a = carry.load (img, powerEq4Out1), e4b = carry.load (img, powerEq4Out2);
    double pres1x = carry.load (img, presenceIn1), pres1y = carry.load (img, presenceOut1);

    const double* const couplingHighPassC = v + kCouplingWords;
    const double* const interstageHighPassC = v + kInterstageWords;
    const double* const powerShelfC = v + kPowerShelfWords;
    const double* const presenceShelfC = v + kPresenceShelfWords;
    const double* const preEqBand1C = v + kPreEq1Words;
    const double* const preEqBand2C = v + kPreEq2Words;
    const double* const powerEqBand1C = v + kPowerEq1Words;
    const double* const powerEqBand2C = v + kPowerEq2Words;
    const double* const powerEqBand3C = v + kPowerEq3Words;
    const double* const powerEqBand4C = v + kPowerEq4Words;
    const double k0 = img.f32 (powerSection1), k1 = img.f32 (powerSection1 + 4),
                 k2 = img.f32 (powerSection1 + 8), k3 = img.f32 (powerSection1 + 12);
    const double k4 = img.f32 (powerSection2), k5 = img.f32 (powerSection2 + 4),
                 k6 = img.f32 (powerSection2 + 8), k7 = img.f32 (powerSection2 + 12);
    const double feedbackPole = img.f32 (feedbackLowPassPole);
    const double feedbackHighPass = img.f32 (feedbackHighPassCoefficient);
    const bool interstageOn = img.i32 (interstageBypass) == 0;
    const bool feedbackOn = std::nearbyint (dspValue (36)) != 0.0;
    const bool feedbackHighPassOn = std::nearbyint (dspValue (35)) != 0.0;
    const bool asymmetricPower = std::nearbyint (dspValue (34)) != 0.0;
    const double driveFactor = AmpCoefficientDesign::clipperDriveFactor (gainExp);

    // The tone sections' targets and their sum flag, once per block as well.
    readToneTargets (img, tone.targets);
    tone.sumAll = img.i32 (toneSumFlag) != 0;
    tone.hoisted = true;

    double h1c[16], h2c[16], g[16];
    for (int j = 0; j < 16; ++j)
    {
        h1c[j] = img.f32 (interpolationFir + 4 * j);
        h2c[j] = img.f32 (decimationFir + 4 * j);
    }
    for (int j = 0; j < 8; ++j)
        g[j] = g[15 - j] = img.f32 (powerFir + 4 * j);


    for (int n = 0; n < numSamples; ++n)
    {
        double x = in[0][n];
        if (x > -1.2e-38 && x < 1.2e-38)
            x = 0.0;

        const double step = 1.0 - glideK;   // written as steps, a settled glide stays exact
        outGain += step * (outGainTarget - outGain);
        trim += step * (trimTarget - trim);
        presence += step * (presenceTarget - presence);
        tone.middleWeight += step * (middleTarget - tone.middleWeight);
        tone.trebleWeight += step * (trebleTarget - tone.trebleWeight);

        gPre = k * gPre + (1.0 - k) * gainTargetValue;
        gMaster = k * gMaster + (1.0 - k) * masterTargetValue;

        if (voicingMoving)
            voicingMoving = glideVoicing (voicing.data(), voicingTargets.data(), kVoicingWordCount, voicingStep);
        const double brightC = v[kBrightCapWord], drive = v[kDriveWord], scale = v[kScaleWord];

        // Input stage: bright cap and coupling high-pass.
        K = clip ((1.0 - brightC) * x + brightC * K);
        const double L = clip (0.5 * (x - (1.0 - gPre) * K));
        const double M = clip (section1 (couplingHighPassC, L, L1, M1));
        L1 = L;

        // Pre-EQ: each band's input history is the previous stage's output history.
        const double N = clip (section2 (preEqBand1C, M, M1, M2, N1, N2));
        M2 = M1; M1 = M;
        const double O = clip (section2 (preEqBand2C, N, N1, N2, O1, O2));
        N2 = N1; N1 = N;
        O2 = O1; O1 = O;

        double P = clip (2.0 * O);
        if (tonePosition == 0)
            P = processToneStage (P, tone, img);

        // Preamp clipper at the fourfold rate.
        for (int p = 0; p < 4; ++p)
        {
            const double y = clipDriven (h1c[p] * P + h1c[p + 4] * P1 + h1c[p + 8] * P2 + h1c[p + 12] * P3);
            const double z = clipDriven ((y * gPre) * driveFactor);
            uHist[0][p] = z * (2.0 - std::abs (z));
        }
        P3 = P2; P2 = P1; P1 = P;

        double q = 0.0;
        for (int j = 0; j < 16; ++j)
            q += h2c[j] * uHist[j / 4][3 - (j % 4)];
        q = clipDriven (q);
        for (int kk = 3; kk > 0; --kk)
            for (int p = 0; p < 4; ++p)
                uHist[kk][p] = uHist[kk - 1][p];

        double a = clipDriven (q * gMaster);
        if (tonePosition == 1)
            a = processToneStage (a, tone, img);

        if (interstageOn)
        {
            const double y = clip (section1 (interstageHighPassC, a, is1x, is1y));
            is1x = a;
            is1y = y;
            a = y;
        }

        // Power stage at the fourfold rate.
        history[(size_t) historyIndex] = a;
        const double x0 = a, x1 = history[(size_t) ((historyIndex + 3) & 3)],
                     x2 = history[(size_t) ((historyIndex + 2) & 3)], x3 = history[(size_t) ((historyIndex + 1) & 3)];
        historyIndex = (historyIndex + 1) & 3;

        for (int p = 0; p < 4; ++p)
        {
            const double vp = g[p] * x0 + g[p + 4] * x1 + g[p + 8] * x2 + g[p + 12] * x3;
            double t = vp * 6.0 * (2.0 * drive);

            if (feedbackOn)
            {
                const double Cp = 0.065113001 * lastC;
                lp = Cp + feedbackPole * (lp - Cp);
                const double fb = Cp + 0.82664001 * (lp - Cp);
                if (feedbackHighPassOn)
                {
                    const double hc = feedbackHighPass;
                    hp = hc * hp + 0.5 * (hc + 1.0) * (fb - fbPrev);
                    fbPrev = fb;
                    t -= hp;
                }
                else
                    t -= fb;
            }

            // The curve's two halves share one exponential: both arguments are formed and the
            // sign picks one (6 t and -6 |t| are the same number for negative t).
            const bool negative = t < 0.0;
            double exponent, halfScale;
            if (asymmetricPower)
            {
                const double tt = t * t;
                const double below = 5.0 * (t - tt), above = -4.5 * (tt + t);
                exponent = negative ? below : above;
                halfScale = negative ? -0.8325 : 0.8;
            }
            else
            {
                exponent = -6.0 * std::abs (t);
                halfScale = negative ? -0.765 : 0.755;
            }
            const double T = halfScale * (1.0 - AmpFastExp::evaluate (exponent));

            const double w = T - k1 * w1 + k3 * w2;
            const double y = k0 * w + k1 * w1 + k2 * w2;
            w2 = w1; w1 = w;

            const double wv = y - k5 * v1 + k7 * v2;
            const double C = clip (k4 * wv + k5 * v1 + k6 * v2);
            v2 = v1; v1 = wv;

            oHist[0][p] = C;
            lastC = C;
        }

        double r = 0.0;
        for (int j = 0; j < 16; ++j)
            r += g[j] * oHist[j / 4][3 - (j % 4)];
        r *= 0.5;
        for (int kk = 3; kk > 0; --kk)
            for (int p = 0; p < 4; ++p)
                oHist[kk][p] = oHist[kk - 1][p];

        const double A = clip (section1 (powerShelfC, r, r1, A1));
        r1 = r;
        A1 = A;

        // Output scaling and the power-section EQ.
        const double s = clip (0.5 * A * scale * outGain * trim);
        const double e1 = clip (section2 (powerEqBand1C, s, s1, s2, e1a, e1b));
        s2 = s1; s1 = s;
        const double e2 = clip (section2 (powerEqBand2C, e1, e1a, e1b, e2a, e2b));
        e1b = e1a; e1a = e1;
        const double e3 = clip (section2 (powerEqBand3C, e2, e2a, e2b, e3a, e3b));
        e2b = e2a; e2a = e2;
        const double e = clip (section2 (powerEqBand4C, e3, e3a, e3b, e4a, e4b));
        e3b = e3a; e3a = e3;
        e4b = e4a; e4a = e;

        // Presence: the high-shelved difference added back.
        const double H = clip (section1 (presenceShelfC, e, pres1x, pres1y));
        pres1x = e;
        pres1y = H;
        const double d = clip (H - e);
        const double f = clip (4.0 * (e + presence * d));

        const double lambda = levelSmoother.getNext();
        out[0][n] = single (f * lambda * 0.70794576);
    }

    // State back into the image.
    smoothedGains = { gPre, gMaster };
    glides = { outGain, trim, presence, tone.middleWeight, tone.trebleWeight, tone.coefficients, true, voicing };
    img.setF64 (brightCapState, K);
    carriedStates.store (img, brightCapOut, L1);
    carriedStates.store (img, couplingOut1, M1);
    carriedStates.store (img, couplingOut2, M2);
    img.setF64 (preEq1Out1, N1);
    img.setF64 (preEq1Out2, N2);
    img.setF64 (preEq2Out1, O1);
    img.setF64 (preEq2Out2, O2);
    carriedStates.store (img, toneAIn1, tone.aIn1);
    carriedStates.store (img, toneAIn2, tone.aIn2);
    img.setF64 (toneAOut1, tone.aOut1);
    img.setF64 (toneAOut2, tone.aOut2);
    carriedStates.store (img, toneBIn1, tone.bIn1);
    img.setF64 (toneBOut1, tone.bOut1);
    carriedStates.store (img, toneCIn1, tone.cIn1);
    img.setF64 (toneCOut1, tone.cOut1);
    img.setF64 (clipperIn1, P1);
    img.setF64 (clipperIn2, P2);
    img.setF64 (clipperIn3, P3);
    for (int p = 0; p < 4; ++p)
    {
        carriedStates.store (img, clipperHistory + 16 * p, uHist[1][p]);
        for (int kk = 1; kk < 4; ++kk)
            carriedStates.store (img, clipperHistory + 16 * p + 4 * kk, uHist[kk][p]);
    }
    carriedStates.store (img, interstageIn1, is1x);
    carriedStates.store (img, interstageOut1, is1y);
    carriedStates.store (img, powerSection1State, w1);
    carriedStates.store (img, powerSection1State + 4, w2);
    carriedStates.store (img, powerSection2State, v1);
    carriedStates.store (img, powerSection2State + 4, v2);
    carriedStates.store (img, powerLastOut, lastC);
    carriedStates.store (img, feedbackLowPassState, lp);
    carriedStates.store (img, feedbackPrevious, fbPrev);
    carriedStates.store (img, feedbackHighPassState, hp);
    for (int kk = 1; kk < 4; ++kk)
        for (int p = 0; p < 4; ++p)
            carriedStates.store (img, powerHistory + 16 * (kk - 1) + 4 * p, oHist[kk][p]);
    carriedStates.store (img, powerDecimatedOut1, r1);
    carriedStates.store (img, powerShelfOut1, A1);
    carriedStates.store (img, powerEq1In1, s1);
    carriedStates.store (img, powerEq1In2, s2);
    img.setF64 (powerEq1Out1, e1a);
    img.setF64 (powerEq1Out2, e1b);
    carriedStates.store (img, powerEq2Out1, e2a);
    carriedStates.store (img, powerEq2Out2, e2b);
    carriedStates.store (img, powerEq3Out1, e3a);
    carriedStates.store (img, powerEq3Out2, e3b);
    carriedStates.store (img, powerEq4Out1, e4a);
    carriedStates.store (img, powerEq4Out2, e4b);
    carriedStates.store (img, presenceIn1, pres1x);
    carriedStates.store (img, presenceOut1, pres1y);

}
} // namespace qor
