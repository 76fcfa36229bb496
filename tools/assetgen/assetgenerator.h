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
    static LaughStyle clipStyle(int clip); // clip 1 to 5

    bool writeResources(const QString &folder);
    bool writePreviews(const QString &folder);
    QString errorString() const { return m_error; }

private:
    bool save(const QString &path, const QByteArray &bytes);

    QString m_error;
};
