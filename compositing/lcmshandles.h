#pragma once
// Little CMS handles that close themselves, for the colour code.

#include <QByteArray>

#include <lcms2.h>

#include <memory>

struct ProfileCloser {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// The profile in icc, or Little CMS's sRGB for an empty one; null when the bytes are no profile.
inline ProfileHandle OpenProfile(const QByteArray &icc)
{
    if (icc.isEmpty())
        return ProfileHandle(cmsCreate_sRGBProfile());
    return ProfileHandle(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// How every picture is converted: relative colorimetric with black-point compensation, so white
// stays white and the darkest black of one profile meets the other's.
inline constexpr cmsUInt32Number ConversionIntent = INTENT_RELATIVE_COLORIMETRIC;
inline constexpr cmsUInt32Number ConversionFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;
