#pragma once
// The add-in's icon image list: one 16 by 16 picture per CommandId (0-36), drawn on an opaque
// background whose colour is the bottom-left pixel (the transparent colour of the list).
#include <QImage>

namespace resources {

inline constexpr int kCommandIconSize = 16;
inline constexpr int kCommandIconCount = 37;

// The picture of a CommandId; a null image for a number outside the list.
QImage CommandIcon(int commandId);

}  // namespace resources
