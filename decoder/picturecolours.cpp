/*
 * Applies a grey profile to the pixels, then keeps only a profile the program can use.
 */
#include "decoder/picturecolours.h"

#include "compositing/colourconversion.h"
#include "compositing/colourprofile.h"

DecodedPicture InUsableColours(DecodedPicture picture)
{
    if (KindOfProfile(picture.iccProfile) == ProfileKind::Grey) {
        picture.image = ConvertColours(std::move(picture.image), picture.iccProfile, {});
        // Cleared before UsableProfile, so it gets an empty profile for the converted pixels.
        picture.iccProfile.clear();
    }
    picture.iccProfile = UsableProfile(picture.iccProfile);
    return picture;
}
