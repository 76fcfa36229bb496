#pragma once

#include <QByteArray>
#include <QString>

#include "laughsynth.h"

// Makes every picture, clip and animation the program carries, always the
// same bytes, in the folder layout of the program's resources.
class AssetGenerator
{
public:
    static constexpr int ClipCount = 5;
    // The icon theme's copies of the icon are named after the application id.
    static constexpr char AppId[] = "io.github.glimo.Glimo";
    static constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    static LaughStyle clipStyle(int clip); // clip 1 to 5

    bool writeResources(const QString &folder);
    bool writePreviews(const QString &folder);
    QString errorString() const { return m_error; }

private:
    bool save(const QString &path, const QByteArray &bytes);

    QString m_error;
};
