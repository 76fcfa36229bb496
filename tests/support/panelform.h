#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

// What the tests check the panel against: its form at the design density (96 dpi), in one place.
namespace PanelForm {

inline constexpr QPoint Place{573, 31};
inline constexpr QSize Size{138, 97};
inline constexpr QRect Rect{Place, Size};
inline constexpr QRgb Colour = 0xff62b0ff; // 98, 176, 255

// The controls in panel coordinates, from the bottom of the stack up.
inline constexpr QRect Animation{4, 18, 100, 61};
inline constexpr QRect CreditLabel{22, 78, 99, 13}; // as stored; the panel fits it to its text
inline constexpr int CreditPixelSize = 11;
inline constexpr QRgb CreditColour = 0xff0000ff;
inline constexpr char CreditText[] = "by Brocadelli - 2001";
// The five faces, then the exit button.
inline constexpr QRect Buttons[6] = {{6, 6, 23, 22},  {32, 6, 23, 22},  {58, 6, 23, 22},
                                     {84, 6, 23, 22}, {110, 6, 23, 22}, {110, 38, 23, 22}};
// The buttons' bevel, as wide on every side; a button's focus mark runs just inside it.
inline constexpr int ButtonFrame = 2;

} // namespace PanelForm
