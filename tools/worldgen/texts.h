#pragma once

// Titles and guide texts of the sample markers, in English, Chinese and French. Every text is
// built from the place's type, its number within the type, its district and a few seeded
// choices of landmark and hint, so that the three languages say the same thing.

#include <string>

#include "content.h"
#include "random.h"

namespace kmap::worldgen {

struct PlaceTexts {
    std::string titleEn, titleZh, titleFr;
    std::string descEn, descZh, descFr;
};

// `number` counts from 1 within the type; `zone` is where the place actually lies.
PlaceTexts placeTexts(const PlaceType& type, int number, const District& district, Zone zone,
                      Random& random);

}  // namespace kmap::worldgen
