#include "compositing/colourprofile.h"

#include "compositing/lcmshandles.h"

#include <QCryptographicHash>
#include <QHash>

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Profiles outside these classes describe no picture's pixels.
bool describesPictures(cmsProfileClassSignature deviceClass)
{
    return deviceClass == cmsSigInputClass || deviceClass == cmsSigDisplayClass || deviceClass == cmsSigOutputClass
           || deviceClass == cmsSigColorSpaceClass;
}

ProfileKind kindOf(cmsHPROFILE profile)
{
    if (!profile || !describesPictures(cmsGetDeviceClass(profile)))
        return ProfileKind::Unusable;
    switch (cmsGetColorSpace(profile)) {
    case cmsSigRgbData: return ProfileKind::Rgb;
    case cmsSigGrayData: return ProfileKind::Grey;
    case cmsSigCmykData: return ProfileKind::Cmyk;
    default: return ProfileKind::Unusable;
    }
}

// Every colour of a coarse grid through the profile into sRGB: within a level everywhere, the
// profile is sRGB under another name (most "sRGB IEC61966-2.1" profiles cameras and editors write).
bool convertsLikeSrgb(cmsHPROFILE profile)
{
    const ProfileHandle srgb(cmsCreate_sRGBProfile());
    const TransformHandle transform(
        cmsCreateTransform(profile, TYPE_RGB_8, srgb.get(), TYPE_RGB_8, ConversionIntent, ConversionFlags | cmsFLAGS_NOCACHE));
    if (!transform)
        return false;
    constexpr int steps = 18; // 0, 15, 30 ... 255
    std::vector<uchar> grid;
    grid.reserve(steps * steps * steps * 3);
    for (int r = 0; r < steps; ++r)
        for (int g = 0; g < steps; ++g)
            for (int b = 0; b < steps; ++b)
                grid.insert(grid.end(), {uchar(r * 15), uchar(g * 15), uchar(b * 15)});
    std::vector<uchar> converted(grid.size());
    cmsDoTransform(transform.get(), grid.data(), converted.data(), cmsUInt32Number(grid.size() / 3));
    for (size_t i = 0; i < grid.size(); ++i) {
        if (std::abs(int(grid[i]) - int(converted[i])) > 1)
            return false;
    }
    return true;
}

struct ProfileFacts {
    ProfileKind kind = ProfileKind::Unusable;
    bool srgb = false;
};

// A picture's profile is asked about several times while it is loaded and composed; the answers
// are kept by the profile's digest.
ProfileFacts factsOf(const QByteArray &icc)
{
    if (icc.isEmpty())
        return {ProfileKind::Rgb, true};
    static std::mutex mutex;
    static QHash<QByteArray, ProfileFacts> known;
    const QByteArray digest = QCryptographicHash::hash(icc, QCryptographicHash::Sha256);
    {
        const std::lock_guard lock(mutex);
        const auto found = known.constFind(digest);
        if (found != known.constEnd())
            return *found;
    }
    const ProfileHandle profile = OpenProfile(icc);
    ProfileFacts facts;
    facts.kind = kindOf(profile.get());
    facts.srgb = facts.kind == ProfileKind::Rgb && convertsLikeSrgb(profile.get());
    const std::lock_guard lock(mutex);
    // A handful of profiles in any real run; the bound only stops a hostile stream of them.
    if (known.size() > 256)
        known.clear();
    known.insert(digest, facts);
    return facts;
}

struct Primaries {
    cmsCIExyY red, green, blue, white;
};

constexpr cmsCIExyY d65{0.3127, 0.3290, 1.0};

// ITU-T H.273's colour primaries, by code point; false for the ones left unspecified or reserved.
bool primariesFor(int code, Primaries &primaries)
{
    switch (code) {
    case 1: primaries = {{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}, d65}; return true;   // BT.709, sRGB
    case 4: primaries = {{0.67, 0.33, 1}, {0.21, 0.71, 1}, {0.14, 0.08, 1}, {0.310, 0.316, 1}}; return true; // BT.470 M
    case 5: primaries = {{0.64, 0.33, 1}, {0.29, 0.60, 1}, {0.15, 0.06, 1}, d65}; return true;          // BT.601 625
    case 6:
    case 7: primaries = {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}, d65}; return true;    // BT.601 525
    case 8: primaries = {{0.681, 0.319, 1}, {0.243, 0.692, 1}, {0.145, 0.049, 1}, {0.310, 0.316, 1}}; return true; // film
    case 9: primaries = {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}, d65}; return true;    // BT.2020
    case 10: primaries = {{1, 0, 1}, {0, 1, 1}, {0, 0, 1}, {1.0 / 3, 1.0 / 3, 1}}; return true;         // CIE XYZ
    case 11: primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, {0.314, 0.351, 1}}; return true; // DCI-P3
    case 12: primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, d65}; return true;   // Display P3
    case 22: primaries = {{0.630, 0.340, 1}, {0.295, 0.605, 1}, {0.155, 0.077, 1}, d65}; return true;   // EBU 3213
    default: return false;
    }
}

// The transfer function as a parametric curve of Little CMS (type 4: a power segment with a linear
// toe); false for the ones left unspecified, and for PQ and HLG, which need tone mapping.
bool curveFor(int code, std::array<double, 5> &parameters, int &type)
{
    switch (code) {
    case 1:
    case 6:
    case 14:
    case 15: // BT.709 and the curves equal to it at 8 bits
        type = 4;
        parameters = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        return true;
    case 4: type = 1; parameters = {2.2, 0, 0, 0, 0}; return true;
    case 5: type = 1; parameters = {2.8, 0, 0, 0, 0}; return true;
    case 8: type = 1; parameters = {1.0, 0, 0, 0, 0}; return true;
    case 13: // sRGB
        type = 4;
        parameters = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return true;
    default: return false;
    }
}

} // namespace

ProfileKind KindOfProfile(const QByteArray &icc)
{
    return factsOf(icc).kind;
}

bool IsSrgbProfile(const QByteArray &icc)
{
    return factsOf(icc).srgb;
}

bool SameColourSpace(const QByteArray &a, const QByteArray &b)
{
    return a == b || (IsSrgbProfile(a) && IsSrgbProfile(b));
}

QByteArray UsableProfile(const QByteArray &icc)
{
    const ProfileFacts facts = factsOf(icc);
    return facts.srgb || facts.kind == ProfileKind::Unusable ? QByteArray() : icc;
}

QByteArray ProfileFromCodePoints(int primariesCode, int transferCode)
{
    Primaries primaries;
    const bool knownPrimaries = primariesFor(primariesCode, primaries);
    if (!knownPrimaries)
        primariesFor(1, primaries);
    std::array<double, 5> parameters{};
    int type = 0;
    const bool knownCurve = curveFor(transferCode, parameters, type);
    if (!knownCurve)
        curveFor(13, parameters, type);
    if ((!knownPrimaries || primariesCode == 1) && (!knownCurve || transferCode == 13))
        return {};
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, type, parameters.data());
    if (!curve)
        return {};
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE triple{primaries.red, primaries.green, primaries.blue};
    const ProfileHandle profile(cmsCreateRGBProfile(&primaries.white, &triple, curves));
    cmsFreeToneCurve(curve);
    if (!profile)
        return {};
    cmsUInt32Number bytes = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &bytes))
        return {};
    QByteArray icc(qsizetype(bytes), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile.get(), icc.data(), &bytes))
        return {};
    return icc;
}
