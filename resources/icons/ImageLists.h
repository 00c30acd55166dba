#pragma once
// The add-in's three picture lists (the data module keeps one copy of each), 16 x 16 pixels each,
// drawn in code so that the pictures are our own and need no image files:
//   DrawObjectImages   one per object kind (0-15), the linked table (16), all kinds together (17)
//   DrawCommandImages one per command number (0-36), for command-bar buttons and dialog headers
//   DrawPropertyImages one per property context (0-7)
// The pixel at column 0, row 15 of every picture is left as background (fully transparent),
// so that code that needs a transparent colour can take it from there.
#include <QImage>
#include <vector>

namespace tavro::resources {

inline constexpr int kImageSize = 16;
inline constexpr int kLinkedTableImage = 16;
inline constexpr int kAllKindsImage = 17;

std::vector<QImage> DrawObjectImages();
std::vector<QImage> DrawCommandImages();
std::vector<QImage> DrawPropertyImages();

}  // namespace tavro::resources
