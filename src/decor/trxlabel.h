#pragma once

#include <QWidget>

// One line of text with a one-pixel highlight shadow up and to the left.
class TRxLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TRxLabel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &text) { m_caption = text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
