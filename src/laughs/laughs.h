#pragma once

#include <QtGlobal>

#include <array>

// The panel's laughs, in the order of its face buttons: face n plays laugh n (counted from 1),
// whose clip is compiled in as :/clips/<n>.wav. The names are the laughs' own, in English;
// where they are shown or spoken they go through the translation context "Laughs".
namespace Laughs {

inline constexpr std::array Names{
    QT_TRANSLATE_NOOP("Laughs", "Belly laugh"),
    QT_TRANSLATE_NOOP("Laughs", "Giggle"),
    QT_TRANSLATE_NOOP("Laughs", "Cackle"),
    QT_TRANSLATE_NOOP("Laughs", "Chuckle"),
    QT_TRANSLATE_NOOP("Laughs", "Wheezing laugh"),
};
inline constexpr int Count = int(Names.size());

// Where laugh n's clip is compiled in.
inline constexpr char ClipPath[] = ":/clips/%1.wav";

} // namespace Laughs
