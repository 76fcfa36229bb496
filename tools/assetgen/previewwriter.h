#pragma once

#include <QImage>
#include <QString>

// Enlarged PNG sheets of the pictures, for looking them over.
class PreviewWriter
{
public:
    explicit PreviewWriter(const QString &folder);

    bool write();
    QString errorString() const { return m_error; }

private:
    bool save(const QImage &sheet, const QString &name);
    QImage faces() const;
    QImage arrows() const;
    QImage icon() const;
    QImage animation() const;

    QString m_folder;
    QString m_error;
};
